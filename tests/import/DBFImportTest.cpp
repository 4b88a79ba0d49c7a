/*
 * Checks the dBASE and FoxPro table import against files from two origins: tables written by
 * Python libraries, with a manifest of the values they should give, and tables put together here
 * byte by byte. The hand-made ones go through a small builder that computes a correct header and
 * lets a test replace single numbers in it, which is how damaged files are produced. The fixture
 * writes each table to disk, maps its fields and fixes the date formats; the import then runs and
 * its rows, counts and messages are compared. A few tests drive the low-level reader on its own to
 * pin down its order of reading and its file lookup.
 */
#include "import/DBFFile.h"
#include "import/Zorbin2Common.h"
#include "import/Zorbin2DBF.h"
#include "platform/ini/IniFile.h"
#include "tests/import/ReaderFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QtEndian>
#include <optional>

using namespace tidewell::test;

namespace {

// ---- tables made by hand ----------------------------------------------------------------------

struct Field {
    // The name is copied to the start of a descriptor whose type byte sits at offset 11, so it
    // must stay shorter than that.
    const char *name;
    char type;
    // Stored in a single byte, so 255 is the largest length that survives.
    int length;
};

// The lowest byte comes first: 129 in two bytes is 0x81 0x00. Size must not exceed 4, since a
// 32-bit value cannot be shifted further, and higher bytes that do not fit are dropped.
QByteArray Le(quint32 Value, int Size)
{
    QByteArray b(Size, '\0');
    for (int i = 0; i < Size; ++i)
        b[i] = char(Value >> (8 * i));
    return b;
}

// The ".fpt" memo file stores its numbers highest byte first, unlike the table and the ".dbt"
// file: 64 in two bytes is 0x00 0x40.
QByteArray Be(quint32 Value, int Size)
{
    QByteArray b = Le(Value, Size);
    std::reverse(b.begin(), b.end());
    return b;
}

// A dBASE table as writers lay it out; the optional numbers replace what the fields give.
struct Table {
    Table(std::vector<Field> Fields = {}, std::vector<QByteArray> Records = {}, quint8 Version = 0x03,
          quint8 CodePage = 0x03)
        : version(Version), codePage(CodePage), fields(std::move(Fields)), records(std::move(Records))
    {
    }

    quint8 version;
    quint8 codePage;
    std::vector<Field> fields;
    // The deletion mark, then each field's bytes.
    std::vector<QByteArray> records;
    // When set, these three go into the header as they are, while the real fields and records are
    // still written, so the header can contradict the file.
    std::optional<quint32> recordCount;
    std::optional<quint16> headerLength;
    std::optional<quint16> recordLength;
    // Leaving out the terminator does not lower the computed header length, which still counts
    // that byte.
    bool terminator = true;

    QByteArray Bytes() const
    {
        // The count starts at 1 for the deletion mark that precedes the fields in each record.
        int length = 1;
        for (const Field &f : fields)
            length += f.length;
        QByteArray h(32, '\0');
        h[0] = char(version);
        // The date of the last update, as year since 1900, month and day. The reader refuses a
        // table whose date is impossible, so these bytes must hold a real one.
        h[1] = char(124), h[2] = 1, h[3] = 2;
        h.replace(4, 4, Le(recordCount.value_or(quint32(records.size())), 4));
        // One 32-byte block, 32 bytes for each field and the terminator: a table of one field
        // gives 65. The number has 16 bits, so 2046 fields (65505 bytes) are the most that fit.
        h.replace(8, 2, Le(headerLength.value_or(quint16(32 + 32 * fields.size() + 1)), 2));
        // Cut to 16 bits when the fields are too wide, which one of the damaged tables below
        // relies on.
        h.replace(10, 2, Le(recordLength.value_or(quint16(length)), 2));
        h[29] = char(codePage);
        for (const Field &f : fields) {
            QByteArray d(32, '\0');
            d.replace(0, int(qstrlen(f.name)), f.name);
            d[11] = f.type;
            d[16] = char(f.length);
            h += d;
        }
        if (terminator)
            h += '\r';
        for (const QByteArray &r : records)
            h += r;
        return h + '\x1A';
    }
};

// A ".dbt" memo file: the header block, then the blocks given (each padded to 512 bytes but the
// last).
QByteArray DbtFile(const std::vector<QByteArray> &Blocks)
{
    // The header fills block 0, so the first memo given here is block 1, and that is the number a
    // record's memo field must hold.
    QByteArray file = Le(quint32(Blocks.size() + 1), 4) + QByteArray(508, '\0');
    // The last block keeps its own length because a memo file may end in the middle of a block,
    // and the reader has to cope with that.
    for (size_t i = 0; i < Blocks.size(); ++i)
        file += i + 1 < Blocks.size() ? Blocks[i].leftJustified(512, '\0', true) : Blocks[i];
    return file;
}

// A ".fpt" memo file with 64-byte blocks: the header, then at block 8 one memo of the type and
// the length given, followed by Text.
QByteArray FptFile(quint16 BlockSize, quint32 Type, quint32 Length, const QByteArray &Text)
{
    // The header is 4 + 2 + 2 + 504 = 512 bytes, which puts the memo at block 8 when blocks are 64
    // bytes. Length is passed separately from Text so that it can claim more than is there.
    QByteArray file = Be(9, 4) + QByteArray(2, '\0') + Be(BlockSize, 2) + QByteArray(504, '\0');
    return file + Be(Type, 4) + Be(Length, 4) + Text;
}

class DBFImport : public ::testing::Test
{
protected:
    // Writes Name (and its memo file) into a folder of its own; the table's path.
    QString Write(const QString &Name, const QByteArray &TableBytes, const QString &MemoName = QString(),
                  const QByteArray &Memo = QByteArray())
    {
        // A folder for each call lets several tables share the name t.dbf without picking up each
        // other's memo files. The counter belongs to the fixture object, which googletest builds
        // anew for each test, so the number is unique only within one test.
        const QString folder = ScratchDir() + QStringLiteral("/dbf-%1").arg(++m_folders);
        QDir().mkpath(folder);
        WriteBytes(folder + QLatin1Char('/') + Name, TableBytes);
        if (!MemoName.isEmpty())
            WriteBytes(folder + QLatin1Char('/') + MemoName, Memo);
        return folder + QLatin1Char('/') + Name;
    }

    // Maps each field to a column of the same name, so a value's position in a row equals the
    // field's position in the list. Earlier map lines are dropped first.
    static void MapAll(TZorbin2 &Import, const QStringList &Fields)
    {
        Import.Map().Clear();
        for (const QString &f : Fields)
            Import.Map().Add(f + QLatin1Char('=') + f);
    }

    // Date values come out as text in the run's formats. Fixing them makes 29 February 2024 read
    // "2024-02-29" whatever the machine's settings are.
    static void IsoFormats(TZorbin2 &Import)
    {
        Import.Formats().SetShortDateFormat(QStringLiteral("yyyy-MM-dd"));
        Import.Formats().SetDateSeparator(QLatin1Char('-'));
        Import.Formats().SetLongTimeFormat(QStringLiteral("hh:mm:ss"));
    }

    int m_folders = 0;
};

// ---- tables of other writers ------------------------------------------------------------------

// A value as we import it equals the value written: texts trimmed, numbers by value, logicals as
// the values true and false, nothing as the empty text.
bool Matches(const QJsonValue &Expected, const QString &Actual)
{
    switch (Expected.type()) {
    case QJsonValue::Null:
        return Actual.isEmpty();
    case QJsonValue::Bool:
        return Actual == (Expected.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    case QJsonValue::Double: {
        bool ok = false;
        const double value = Actual.toDouble(&ok), e = Expected.toDouble();
        // The tolerance grows with the number: 1e-9 for values up to 1, but 0.001 for one million.
        // A text that is no number, the empty one included, does not match.
        return ok && qAbs(value - e) <= 1e-9 * qMax(1.0, qAbs(e));
    }
    default:
        // Only the expected text is trimmed, so blanks the import left at the end of a value count
        // as a difference.
        return Actual == ZorbinTrim(Expected.toString());
    }
}

TEST_F(DBFImport, TablesOfPythonDbfReadAsWrittenAndAsDbfreadReadsThem)
{
    const PythonSources &sources = WrittenSources();
    ASSERT_TRUE(sources.Error.isEmpty()) << sources.Error.toStdString();
    const QJsonObject tables = sources.Manifest.value(QStringLiteral("dbf")).toObject();
    const std::map<QString, TDBFMemoKind> memos = {
        {"db3.dbf", dmkDBT}, {"clp.dbf", dmkDBT}, {"cyrillic.dbf", dmkDBT}, {"fp.dbf", dmkFPT},
        {"vfp.dbf", dmkFPT}, {"deleted.dbf", dmkNone},
    };
    for (const auto &[name, memo] : memos) {
        SCOPED_TRACE(name.toStdString());
        const QJsonObject table = tables.value(name).toObject();
        const QString path = sources.Folder + QLatin1Char('/') + name;
        QStringList fields;
        for (const QJsonValue &f : table.value("fields").toArray())
            fields << f.toString();
        {
            // The descriptors end at their terminator, not at the header length.
            const TDBFRead reader(path);
            // Shows which memo file the reader found, before the import hides that behind plain
            // values.
            EXPECT_EQ(reader.MemoKind(), memo);
            EXPECT_EQ(reader.FieldCount(), fields.size());
        }

        TZorbin2DBF import;
        import.SetFileName(path);
        import.SetSkipDeleted(false);
        // Deleted records are kept as well, so that row r of the import lines up with record r of
        // the manifest.
        IsoFormats(import);
        MapAll(import, fields);
        const std::vector<QStringList> rows = RunUserDefined(import);
        const QJsonArray written = table.value("written").toArray(), read = table.value("dbfread").toArray();
        // Must stop the test on a mismatch, because the loop below indexes the rows by the
        // manifest's count.
        ASSERT_EQ(rows.size(), size_t(written.size()));
        for (int r = 0; r < written.size(); ++r)
            for (int f = 0; f < fields.size(); ++f) {
                // Each value is compared twice, with what was written and with what a second
                // library read back. A failure in only one of them tells whether the import or
                // that library departs from the source.
                const QJsonValue w = written[r].toArray()[f], d = read[r].toArray()[f];
                EXPECT_TRUE(Matches(w, rows[size_t(r)][f]))
                    << "record " << r + 1 << " " << fields[f].toStdString() << ": "
                    << rows[size_t(r)][f].left(40).toStdString() << " written "
                    << QJsonDocument(QJsonArray{w}).toJson(QJsonDocument::Compact).left(60).toStdString();
                EXPECT_TRUE(Matches(d, rows[size_t(r)][f])) << "record " << r + 1 << " " << fields[f].toStdString();
            }
    }
}

TEST_F(DBFImport, DeletedAndFirstRecordsAreNotImported)
{
    const PythonSources &sources = WrittenSources();
    ASSERT_TRUE(sources.Error.isEmpty()) << sources.Error.toStdString();
    const QString path = sources.Folder + QStringLiteral("/deleted.dbf"); // records 1 and 2 deleted, IDs 1..9

    const auto ids = [](const std::vector<QStringList> &rows) {
        QStringList out;
        for (const QStringList &r : rows)
            out << r.value(0);
        return out;
    };
    {
        TableImport<TZorbin2DBF> import;
        import.Columns = QStringList{"ID", "NAME"};
        import.SetFileName(path);
        import.Map().Add(QStringLiteral("ID=id"));
        import.Map().Add(QStringLiteral("NAME=Name"));
        import.SetImportRecCount(5);
        import.Execute();
        // The limit of five counts imported records only: the two deleted ones are passed over
        // without using it up, so IDs 3 to 7 arrive and not 3 to 5.
        EXPECT_EQ(ids(import.Rows), (QStringList{"3", "4", "5", "6", "7"}));
        EXPECT_EQ(import.Rows[0][1], QStringLiteral("rec3"));
        EXPECT_EQ(import.TotalCount(), 5);
        EXPECT_EQ(import.ImportedCount(), 5);
    }
    {
        TableImport<TZorbin2DBF> import;
        import.Columns = QStringList{"ID"};
        import.SetFileName(path);
        import.Map().Add(QStringLiteral("ID=ID"));
        import.SetSkipDeleted(false);
        import.SetSkipFirstRows(2);
        import.Execute();
        // With deleted records allowed, it is the skip of two that removes IDs 1 and 2 here. The
        // total still counts all nine records, skipped ones included.
        EXPECT_EQ(ids(import.Rows), (QStringList{"3", "4", "5", "6", "7", "8", "9"}));
        EXPECT_EQ(import.TotalCount(), 9);
    }
    {
        // A user-defined destination skips them too.
        TZorbin2DBF import;
        import.SetFileName(path);
        import.Map().Add(QStringLiteral("ID=ID"));
        EXPECT_EQ(ids(RunUserDefined(import)).first(), QStringLiteral("3"));
    }
}

TEST_F(DBFImport, EveryMapLineNamingAFieldGetsItsValue)
{
    // The first blank is the deletion mark; "Ann  " then fills the five bytes of the field, and
    // its padding is gone from the imported value.
    const QString path = Write(QStringLiteral("t.dbf"), Table({{"NAME", 'C', 5}}, {" Ann  "}).Bytes());
    TZorbin2DBF import;
    import.SetFileName(path);
    // Field names match in either case, and two lines may name the same field. The unknown name
    // gives an empty value and no error.
    for (const char *line : {"A=name", "B=NAME", "C=nope"})
        import.Map().Add(QString::fromLatin1(line));
    EXPECT_EQ(RunUserDefined(import), (std::vector<QStringList>{{"Ann", "Ann", ""}}));
}

TEST_F(DBFImport, ReaderOpensTheDbfOfAnyNameAndReadsFieldsInOrder)
{
    const PythonSources &sources = WrittenSources();
    ASSERT_TRUE(sources.Error.isEmpty()) << sources.Error.toStdString();
    // ".dat" becomes ".DBF", found as "db3.dbf"; its memo file "db3.dbt" likewise.
    TDBFRead table(sources.Folder + QStringLiteral("/DB3.dat"));
    ASSERT_TRUE(table.Active());
    EXPECT_TRUE(table.FileName().endsWith(QLatin1String("/db3.dbf")));
    EXPECT_EQ(table.MemoKind(), dmkDBT);
    EXPECT_EQ(table.FieldCount(), 5);
    EXPECT_EQ(table.FieldName(4), QStringLiteral("NOTES"));
    EXPECT_EQ(table.FieldType(2), QChar(QLatin1Char('D')));
    EXPECT_EQ(table.FieldLength(0), 20);
    // An index outside the fields gives an empty name or a null type, so a caller may probe one
    // step too far.
    EXPECT_EQ(table.FieldName(5), QString());
    EXPECT_TRUE(table.FieldType(-1).isNull());
    EXPECT_EQ(table.RecordCount(), 4u);

    QString text;
    table.ReadField(0, text);
    // The reader hands out the field at its full width, padding included; trimming is left to the
    // import.
    EXPECT_EQ(text, QStringLiteral("Ann").leftJustified(20));
    table.ReadField(2, text);
    EXPECT_EQ(text, QStringLiteral("20010203"));
    table.ReadField(4, text);
    EXPECT_EQ(text.size(), 700); // two blocks
    EXPECT_EQ(table.RecNo(), 1u);
    // Fields are read forwards only. Asking for field 0 after field 4 moves on to the next record,
    // so three more calls arrive at record 4. End of file is already reported while that last
    // record is the current one.
    for (int r = 2; r <= 4; ++r)
        table.ReadField(0, text);
    EXPECT_EQ(text, QStringLiteral("Dee Dee").leftJustified(20));
    EXPECT_TRUE(table.Eof());

    // Only a dot in the last part of the path starts an extension, so the folder "b.c" is left
    // alone and ".DBF" is appended. A name that already ends in ".dbf" keeps its case.
    EXPECT_EQ(TDBFRead::TableFileName(QStringLiteral("/a/b.c/name")), QStringLiteral("/a/b.c/name.DBF"));
    EXPECT_EQ(TDBFRead::TableFileName(QStringLiteral("x.dbf")), QStringLiteral("x.dbf"));
}

TEST_F(DBFImport, MappingAFieldThatGivesNoTextIsRefusedAtTheStart)
{
    const PythonSources &sources = WrittenSources();
    ASSERT_TRUE(sources.Error.isEmpty()) << sources.Error.toStdString();
    TZorbin2DBF import;
    import.SetFileName(sources.Folder + QStringLiteral("/nulls.dbf"));
    import.Map().Add(QStringLiteral("N=NAME"));
    import.Map().Add(QStringLiteral("X=_NullFlags"));
    bool started = false;
    import.OnBeforeImport = [&](TZorbin2 *) { started = true; };
    // The message gives the field's name as the table has it, in capitals, and not as the map line
    // spells it.
    EXPECT_EQ(MessageOf([&] { RunUserDefined(import); }), QStringLiteral("Field _NULLFLAGS of type 0 cannot be imported"));
    // The refusal comes before the before-import handler, so a caller has not prepared anything
    // for the run yet.
    EXPECT_FALSE(started);

    // The same table without that field mapped imports.
    import.Map().Delete(1);
    // Map lines count from 0, so the line removed was the one for _NullFlags; the remaining one
    // imports both records.
    EXPECT_EQ(RunUserDefined(import), (std::vector<QStringList>{{"a"}, {"b"}}));
}

TEST_F(DBFImport, DamagedOrImpossibleTablesEndTheRunWithTheirMessage)
{
    const std::vector<Field> one = {{"A", 'C', 2}};
    Table full(one, {" ab", " cd"});
    full.recordCount = 0xFFFFFFFFu;
    Table cutRecord(one, {" ab", " cd"});
    Table noHeader(one, {" ab"});
    noHeader.headerLength = 0;
    Table farHeader(one, {" ab"});
    farHeader.headerLength = 65535;
    Table wide;
    // The fields add up to 2046 * 255 + 1 = 521731 bytes, of which the 16-bit record length keeps
    // 62979. The reader has to add up the fields itself to notice.
    for (int i = 0; i < 2046; ++i)
        wide.fields.push_back({"F", 'C', 255});
    Table cut(one);
    // The header promises 129 bytes, but the file ends after 32 + 32 bytes and the end mark, at
    // 65.
    cut.headerLength = 32 + 3 * 32 + 1; // three descriptors promised, one there
    cut.terminator = false;
    Table unknownVersion(one, {" ab"}, 0x99);
    Table noType({{"A", 'Z', 2}}, {" ab"});
    Table unended(one, {" ab"});
    // The header length still includes the missing byte, so the first record begins where the
    // terminator should stand.
    unended.terminator = false;
    const std::vector<Field> memoField = {{"NOTES", 'M', 10}};
    Table dbtTable(memoField, {"  4294967295"}, 0x83);
    // The memo field is ten characters wide and points to block 8, where the ".fpt" helper places
    // its memo.
    Table fptTable(memoField, {"          8"}, 0xF5);

    struct Case {
        const char *name;
        QString path;
        QString message;
        int rows;
        // TotalCount when the run started; -1 when it did not.
        int total;
    };
    // Damage in the header is refused before the run starts, which leaves the total at -1. A file
    // that merely lacks records delivers those present and then ends with the message: two rows
    // for the first case, one for the second, whose last record lost a byte together with the end
    // mark.
    const Case cases[] = {
        {"record count 0xFFFFFFFF", Write("t.dbf", full.Bytes()),
         "File is shorter than its header claims: 2 of 4294967295 records present", 2, 2},
        {"last record cut", Write("t.dbf", cutRecord.Bytes().chopped(2)),
         "File is shorter than its header claims: 1 of 2 records present", 1, 1},
        {"header length 0", Write("t.dbf", noHeader.Bytes()),
         "Table file is invalid! (a header of 0 bytes holds no field descriptors)", 0, -1},
        {"header length 65535", Write("t.dbf", farHeader.Bytes()),
         "Table file is invalid! (the header claims 65535 bytes, the file has 69)", 0, -1},
        {"2,046 fields of 255 bytes", Write("t.dbf", wide.Bytes()),
         "Table file is invalid! (the fields take 521731 bytes of a record of 62979)", 0, -1},
        {"descriptors cut by the end", Write("t.dbf", cut.Bytes()),
         "Table file is invalid! (the header claims 129 bytes, the file has 65)", 0, -1},
        {"shorter than a header", Write("t.dbf", full.Bytes().left(20)), "Table file is invalid!", 0, -1},
        // What is no table at all is refused by its header before a field is listed.
        {"a CSV file named .dbf", Write("t.dbf", QByteArray("123,\"QUOTE \"\"x\"\"\",5\r\n").repeated(4000)),
         "Table file is invalid! (the date of the last update is no date)", 0, -1},
        {"an unknown version byte", Write("t.dbf", unknownVersion.Bytes()),
         "Table file is invalid! (version byte 0x99 is none of a dBASE III to V or FoxPro table)", 0, -1},
        {"a field of no type", Write("t.dbf", noType.Bytes()), "Table file is invalid! (field A has no field type: byte 0x5a)",
         0, -1},
        {"descriptors without their end", Write("t.dbf", unended.Bytes()),
         "Table file is invalid! (the field descriptors do not end where the header says)", 0, -1},
        {"empty file", Write("t.dbf", QByteArray()), "(none)", 0, 0},
        {"no such file", ScratchDir() + QStringLiteral("/none.dbf"), "File open error", 0, -1},
        {".dbt block 0xFFFFFFFF", Write("t.dbf", dbtTable.Bytes(), "t.dbt", DbtFile({"text\x1A\x1A"})),
         "Memo is damaged! (record 1, field NOTES)", 0, 1},
        {".fpt length 0xFFFFFFFF", Write("t.dbf", fptTable.Bytes(), "t.fpt", FptFile(64, 1, 0xFFFFFFFFu, "text")),
         "Memo is damaged! (record 1, field NOTES)", 0, 1},
        {".fpt block size 0", Write("t.dbf", fptTable.Bytes(), "t.fpt", FptFile(0, 1, 4, "text")),
         "Memo is damaged! (record 1, field NOTES)", 0, 1},
    };
    for (const Case &c : cases) {
        TZorbin2DBF import;
        // CheckProperties wants the named file; "no such file" names a ".dat" that exists.
        QString name = c.path;
        // The reader replaces ".dat" by ".DBF" when it opens the table, so the named file passes
        // the check while the table itself is missing, and the open error is reached.
        if (!QFile::exists(name)) {
            name = ScratchDir() + QStringLiteral("/none.dat");
            WriteBytes(name, "x");
        }
        import.SetFileName(name);
        import.Map().Add(QStringLiteral("A=A"));
        import.Map().Add(QStringLiteral("N=NOTES"));
        // The total is set only by the before-import handler, so -1 proves that the run was
        // refused earlier. Rows are counted separately, since a memo can fail after the start.
        int rows = 0, total = -1;
        import.SetImportDestination(zidUserDefined);
        import.OnBeforeImport = [&](TZorbin2 *sender) { total = sender->TotalCount(); };
        import.OnUserDefinedImport = [&](TZorbin2 *, TZorbinRow &) { ++rows; };
        EXPECT_EQ(MessageOf([&] { import.Execute(); }), c.message) << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_EQ(total, c.total) << c.name;
    }
}

TEST_F(DBFImport, FieldValuesOfEachKind)
{
    // Dates as values (ISO 8601), none for one that does not exist; logicals as true or false,
    // none for "?"; memos by their rules: a single
    // 0x1A goes on in the next block unless a pair follows in the same block, a short last block
    // ends at 0x1A 0x1A, 0x8D before a line feed is a line break; a block of 0 or none is an
    // empty memo.
    Table t({{"D", 'D', 8}, {"L", 'L', 1}, {"M", 'M', 10}, {"C", 'C', 2}}, {}, 0x83, 0xC9);
    // Each record is the deletion mark, eight bytes of date, one logical, a ten-wide memo block
    // number and two bytes of text. The first points to block 1, the second to block 3, the third
    // holds block 0 and the last leaves the number blank.
    t.records = {
        QByteArray(" 20240229T         1") + "\x8D\xC0",
        QByteArray(" 20240230?         3") + "ab",
        QByteArray(" 2024ab01Y         0") + "  ",
        QByteArray("         F          ") + "  ",
    };
    // Four bytes and 508 fillers make exactly one block. Its lone 0x1A has no pair after it, so
    // the text stops there, the fillers are dropped and reading goes on in block 2.
    const QByteArray block1 = QByteArray("one\x1A") + QByteArray(508, 'z');
    // The single 0x1A inside "three" stays in the text because a pair follows in the same block;
    // that pair ends the memo and "rest" is left out.
    const QByteArray block2 = QByteArray("two\x8D\nth\x1Aree\x1A\x1Arest");
    const QByteArray block3 = QByteArray("\xCC\xE8\xF0\x1A\x1A"); // "Мир" in windows-1251, short last block
    const QString path = Write("T.DBF", t.Bytes(), "t.DBT", DbtFile({block1, block2, block3}));

    TZorbin2DBF import;
    import.SetFileName(path);
    import.SetSkipDeleted(false);
    IsoFormats(import);
    MapAll(import, {"D", "L", "M", "C"});
    // The memo and the text field are both decoded with the table's code page: mark 0xC9 turns the
    // bytes 0x8D 0xC0 into two Cyrillic letters.
    const std::vector<QStringList> expected = {
        {"2024-02-29", "true", QStringLiteral("onetwo\r\nth\x1Aree"), "ЌА"},
        {"", "", "Мир", "ab"},
        {"", "true", "", ""},
        {"", "false", "", ""},
    };
    EXPECT_EQ(RunUserDefined(import), expected);

    // Without its memo file the memo is empty.
    QFile::remove(QFileInfo(path).dir().filePath(QStringLiteral("t.DBT")));
    // The same component runs a second time on the changed folder, and a lost memo file does not
    // stop it.
    EXPECT_EQ(RunUserDefined(import).at(0).at(2), QString());
}

TEST_F(DBFImport, TextIsReadInTheCodePageOfHeaderByte29)
{
    // The same two bytes, 0x9B and 0xC0, are used throughout because the code pages disagree about
    // them: 0x01 reads a cent sign and a box corner, 0x03 a quotation mark and an accented A.
    const std::pair<quint8, QString> cases[] = {
        {0x01, QStringLiteral("¢└")}, {0x02, QStringLiteral("ø└")}, {0x03, QStringLiteral("›À")},
        {0x57, QStringLiteral("›À")}, {0x64, QStringLiteral("Ť└")}, {0x65, QStringLiteral("Ы└")},
        {0xC8, QStringLiteral("›Ŕ")}, {0xC9, QStringLiteral("›А")}, {0x00, QStringLiteral("›À")},
        // The marks the export writes for its other code pages; a multi-byte set (0x7B, Shift_JIS)
        // is read as windows-1252.
        {0xCB, QStringLiteral("›ΐ")}, {0xCC, QStringLiteral("›Ą")}, {0x96, QStringLiteral("Ыј")},
        {0x04, QStringLiteral("õ¿")}, {0x7B, QStringLiteral("›À")},
    };
    for (const auto &[mark, text] : cases) {
        Table t({{"C", 'C', 2}}, {QByteArray(" \x9B\xC0")}, 0x03, mark);
        TZorbin2DBF import;
        import.SetFileName(Write(QStringLiteral("cp.dbf"), t.Bytes()));
        MapAll(import, {"C"});
        EXPECT_EQ(RunUserDefined(import).at(0).at(0), text) << int(mark);
    }

    // A table without the mark is read in the character set the run names; its bytes that are
    // no text in that set fail the record, naming it. A marked table keeps its mark's page.
    const struct {
        quint8 mark;
        const char *encoding;
        QString text; // empty: the record failed
    } chosen[] = {
        {0x00, "KOI8-R", QStringLiteral("⌡ю")}, {0x00, "windows-1251", QStringLiteral("›А")},
        {0x00, "UTF-8", QString()},              {0xC9, "UTF-8", QStringLiteral("›А")},
    };
    // Only a mark of 0 leaves the choice to the run: UTF-8 is applied to the unmarked table and
    // ignored for the one marked 0xC9.
    for (const auto &c : chosen) {
        Table t({{"C", 'C', 2}}, {QByteArray(" \x9B\xC0")}, 0x03, c.mark);
        TZorbin2DBF import;
        import.SetFileName(Write(QStringLiteral("cp.dbf"), t.Bytes()));
        import.SetEncoding(QLatin1String(c.encoding));
        import.SetErrorLog(true);
        import.SetErrorLogFileName(QString());
        MapAll(import, {"C"});
        const std::vector<QStringList> rows = RunUserDefined(import);
        if (c.text.isEmpty()) {
            // 0x9B cannot begin a UTF-8 character, so the record is left out and its error is
            // collected in the log, while the run itself goes through without an exception.
            EXPECT_TRUE(rows.empty()) << c.encoding;
            EXPECT_TRUE(import.Errors().Text().contains(QStringLiteral("Record 1: bytes that are not valid UTF-8 text")))
                << import.Errors().Text().toStdString();
        } else {
            EXPECT_EQ(rows.at(0).at(0), c.text) << c.encoding;
        }
    }
}

TEST_F(DBFImport, OptionsSectionHoldsTheSkippedRecords)
{
    TZorbin2DBF saved;
    saved.SetSkipFirstRows(4);
    TMemIniFile ini{QString()};
    saved.SaveConfiguration(ini);
    // Reads the key directly, since a round trip alone would not notice a changed section or key
    // name. The setting is stored as SkipLines, and the default of 0 makes a missing key fail.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DBF_OPTIONS"), QStringLiteral("SkipLines"), 0), 4);
    TZorbin2DBF loaded;
    loaded.LoadConfiguration(ini);
    EXPECT_EQ(loaded.SkipFirstRows(), 4);
}

} // namespace
