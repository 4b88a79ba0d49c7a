// The dBASE table export, read back by python3-dbfread and checked byte by byte where the layout
// itself is the point.
#include "TestSourceDir.h"
#include "export/ZorbexDBF.h"
#include "tests/export/TextExportFixtures.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "platform/ini/IniFile.h"
#include "tests/support/DbTestSupport.h"

#include <QFileInfo>
#include <QTreeWidget>
#include <QJsonObject>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

struct DbfTable {
    int version = 0;
    QString dbversion;
    QString encoding;
    QStringList fields; // NAME:T:length:decimals
    QList<QStringList> records;
};

DbfTable ReadDbf(const QString &Path)
{
    const ToolRun r = RunTool(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/export/read-dbf"), Path});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    DbfTable t;
    t.version = o[QStringLiteral("version")].toInt();
    t.dbversion = o[QStringLiteral("dbversion")].toString();
    t.encoding = o[QStringLiteral("encoding")].toString();
    for (const QJsonValue &f : o[QStringLiteral("fields")].toArray()) {
        const QJsonArray a = f.toArray();
        t.fields << QStringLiteral("%1:%2:%3:%4")
                        .arg(a[0].toString(), a[1].toString())
                        .arg(a[2].toInt())
                        .arg(a[3].toInt());
    }
    for (const QJsonValue &r : o[QStringLiteral("records")].toArray()) {
        QStringList values;
        for (const QJsonValue &v : r.toArray())
            values << v.toString();
        t.records << values;
    }
    return t;
}

quint32 U32At(const QByteArray &Bytes, int Offset)
{
    return qFromLittleEndian<quint32>(Bytes.constData() + Offset);
}

// The bytes of field Index (0-based, offsets from the descriptors) in record Record.
QByteArray FieldAt(const QByteArray &File, int Record, int Index)
{
    const int headerLength = qFromLittleEndian<quint16>(File.constData() + 8);
    const int recordLength = qFromLittleEndian<quint16>(File.constData() + 10);
    const char *d = File.constData() + 32 + 32 * Index;
    const int offset = int(U32At(File, 32 + 32 * Index + 12));
    return File.mid(headerLength + Record * recordLength + 1 + offset, quint8(d[16]));
}

QString Export(TZorbexDBF &E, const QString &Folder, const QString &Name = QStringLiteral("t.dbf"))
{
    return ExportInto(E, FreshDir(Folder), Name);
}

} // namespace

TEST(DbfExport, ServerTableReadsBackWithTypesValuesAndNulls)
{
    TestDatabase db;
    DbConnection connection;
    ConfigureConnection(connection, db.name());
    DbSession session{&connection};
    DbQueryDataSet set{&session};
    db.exec(QStringLiteral(
        "CREATE TABLE v (i INT, bu BIGINT UNSIGNED, de DECIMAL(12,4), dbl DOUBLE, d DATE, dt DATETIME, t TIME, "
        "c CHAR(3), s VARCHAR(40), long_s VARCHAR(300), tx TEXT, bl BLOB) DEFAULT CHARSET utf8mb4"));
    const QString longText = QString(290, QLatin1Char('x')) + QStringLiteral("end");
    db.exec(QString::fromUtf8("INSERT INTO v VALUES "
                              "(-2147483648, 18446744073709551615, -12345678.5, 3.5, '2024-03-02', "
                              "'1999-12-31 23:59:59', '-838:59:59', 'abc', 'Null é ß', '%1', 'memo é', "
                              "x'81ff000d0a41'), "
                              "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
                              "(0, 0, 0, 0, '0000-00-00', '0000-00-00 00:00:00', '00:00:00', '', '', '', '', '')")
                .arg(longText));
    set.SetSQL(QStringLiteral("SELECT * FROM v"));
    set.Open();

    TZorbexDBF e;
    e.SetDataSet(&set);
    TStringList all({"i", "bu", "de", "dbl", "d", "dt", "t", "c", "s", "long_s", "tx", "bl"});
    e.SetExportedFields(&all);
    const QString path = Export(e, QStringLiteral("dbf-server"));
    EXPECT_TRUE(QFileInfo::exists(e.MemoFileName()));

    const DbfTable t = ReadDbf(path);
    EXPECT_EQ(t.version, 0x83);
    EXPECT_TRUE(t.dbversion.contains(QStringLiteral("memo"))) << t.dbversion.toStdString();
    EXPECT_EQ(t.encoding, QStringLiteral("cp1252"));
    // A DECIMAL's field holds its every digit, a DOUBLE's the digits its values need; a DATETIME
    // keeps its time as text.
    EXPECT_EQ(t.fields, QStringList({"I:N:11:0", "BU:N:20:0", "DE:N:15:4", "DBL:N:3:1", "D:D:8:0", "DT:C:19:0",
                                     "T:C:10:0", "C:C:3:0", "S:C:40:0", "LONG_S:M:10:0", "TX:M:10:0", "BL:M:10:0"}));
    ASSERT_EQ(t.records.size(), 3);
    // A time stays its text; a value "Null" is a value; TEXT and a long VARCHAR are memos in the
    // code page, BLOB bytes as they are.
    EXPECT_EQ(t.records[0],
              QStringList({"-2147483648", "18446744073709551615", "-12345678.5", "3.5", "2024-03-02",
                           "\"1999-12-31 23:59:59\"",
                           "\"-838:59:59\"", "\"abc\"", QString::fromUtf8("\"Null é ß\""),
                           QStringLiteral("\"%1\"").arg(longText), QString::fromUtf8("\"memo é\""), "0x81ff000d0a41"}));
    // NULL is blank in every kind of field (a character field reads as "", a number as None);
    // zero dates name no day.
    EXPECT_EQ(t.records[1], QStringList({"None", "None", "None", "None", "None", "\"\"", "\"\"", "\"\"", "\"\"",
                                         "None", "None", "None"}));
    EXPECT_EQ(t.records[2], QStringList({"0", "0", "0.0", "0.0", "None", "\"0000-00-00 00:00:00\"", "\"00:00:00\"", "\"\"", "\"\"",
                                         "None", "None", "None"}));
}

TEST(DbfExport, CodePageIsDeclaredAndEveryTextConverted)
{
    struct Case {
        int codePage;
        const char *text;
        quint8 driver;
        const char *encoding;
    };
    for (const Case &c : {Case{1252, "é ß", 0x03, "cp1252"}, Case{1251, "Ж ж", 0xC9, "cp1251"},
                          Case{1250, "ł ő", 0xC8, "cp1250"}, Case{866, "Ж ж", 0x65, "cp866"},
                          Case{1253, "λ Ω", 0xCB, "cp1253"}}) {
        SCOPED_TRACE(c.codePage);
        DbMemDataSet set;
        set.AddFieldDef(QString::fromUtf8(c.text).left(1) + QStringLiteral("name"), DbFieldType::String, 10);
        set.AddFieldDef(QStringLiteral("memo"), DbFieldType::Memo);
        set.Open();
        set.AppendRecord({QString::fromUtf8(c.text), QString::fromUtf8(c.text)});
        TZorbexDBF e;
        e.SetDataSet(&set);
        TStringList all({set.Field(0)->FieldName(), "memo"});
        e.SetExportedFields(&all);
        e.SetCodePage(c.codePage);
        const QString path = Export(e, QStringLiteral("dbf-cp"));
        EXPECT_EQ(quint8(ReadAll(path).at(29)), c.driver);
        const DbfTable t = ReadDbf(path);
        EXPECT_EQ(t.encoding, QString::fromLatin1(c.encoding));
        EXPECT_EQ(t.fields.value(0), set.Field(0)->FieldName().toUpper() + QStringLiteral(":C:10:0"));
        const QString quoted = QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.text));
        EXPECT_EQ(t.records.value(0), QStringList({quoted, quoted}));
    }

    // A character the code page lacks names its column, and no file is left.
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("city"), DbFieldType::String, 10);
    set.Open();
    set.AppendRecord({QStringLiteral("Paris")});
    set.AppendRecord({QString::fromUtf8("Жуков")});
    TZorbexDBF e;
    e.SetDataSet(&set);
    const QString folder = FreshDir(QStringLiteral("dbf-cp-bad"));
    e.SetFileName(folder + QStringLiteral("/t.dbf"));
    try {
        e.Execute();
        ADD_FAILURE() << "no error";
    } catch (const Exception &x) {
        EXPECT_TRUE(x.Message().contains(QStringLiteral("column \"city\""))) << x.Message().toStdString();
        EXPECT_TRUE(x.Message().contains(QStringLiteral("1252"))) << x.Message().toStdString();
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

    // A code page a table cannot declare is refused before anything is written.
    e.SetCodePage(1258);
    set.First();
    EXPECT_THROW(e.Execute(), Exception);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

// UTF-8 has no language-driver byte: the table leaves it 0, the run's log names the encoding, and a
// reader told the encoding reads every text back. A character field holds the bytes of its characters (four each at most);
// longer text goes to the memo file whole, and a value cut to a list's length is cut between
// characters.
TEST(DbfExport, UTF8TablesHoldEveryCharacter)
{
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("имя"), DbFieldType::String, 10);
    set.AddFieldDef(QStringLiteral("long"), DbFieldType::String, 70);
    set.Open();
    const QString name = QStringLiteral("Жук 中文 😀");
    const QString text = QStringLiteral("Привет, мир! ") + QString(50, QChar(0x4E2D));
    set.AppendRecord({name, text});
    set.AppendRecord({QStringLiteral("ЖЖЖЖЖЖЖЖЖЖ"), QVariant()});
    TZorbexDBF e;
    e.SetDataSet(&set);
    e.SetCodePage(65001);
    const QString path = Export(e, QStringLiteral("dbf-utf8"));
    EXPECT_EQ(quint8(ReadAll(path).at(29)), 0);
    EXPECT_EQ(e.Notes(), QStringList{QStringLiteral("The dBASE format has no mark for UTF-8: the table's language byte stays "
                                                    "0, which readers take for their own code page. Open the table (and its "
                                                    "memo file) as UTF-8.")});
    const ToolRun r = RunTool(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/export/read-dbf"), path,
                               QStringLiteral("encoding=utf-8")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    QStringList fields, values;
    for (const QJsonValue &f : o[QStringLiteral("fields")].toArray())
        fields << QStringLiteral("%1:%2:%3").arg(f.toArray()[0].toString(), f.toArray()[1].toString()).arg(f.toArray()[2].toInt());
    for (const QJsonValue &rec : o[QStringLiteral("records")].toArray())
        for (const QJsonValue &v : rec.toArray())
            values << v.toString();
    // "имя" is six bytes, within the ten of a name.
    EXPECT_EQ(fields, QStringList({QStringLiteral("ИМЯ:C:40"), QStringLiteral("LONG:M:10")}));
    EXPECT_EQ(values, QStringList({QLatin1Char('"') + name + QLatin1Char('"'), QLatin1Char('"') + text + QLatin1Char('"'),
                                   QStringLiteral("\"ЖЖЖЖЖЖЖЖЖЖ\""), QStringLiteral("None")}));

    // A list-view source's length cuts between characters, never inside one.
    TStringList lengths({"имя=3"});
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("имя")});
    new QTreeWidgetItem(&list, QStringList{QStringLiteral("Жук")});
    TZorbexDBF l;
    l.SetExportSource(esListView);
    l.SetListView(&list);
    l.SetColumnsLength(&lengths);
    l.SetCodePage(65001);
    const QByteArray bytes = ReadAll(Export(l, QStringLiteral("dbf-utf8"), QStringLiteral("l.dbf")));
    EXPECT_EQ(FieldAt(bytes, 0, 0), QByteArray("\xD0\x96\xD1\x83\xD0\xBA") + QByteArray(6, ' '));
}

// FLOAT and DOUBLE fields declare the decimals their values need and hold them in fixed notation,
// so that a reader going by the declaration loses nothing; values beyond what a field can hold so
// (1e308 beside 1e-10) keep their own shortest text. python3-dbfread and ssconvert read every
// value back.
TEST(DbfExport, FloatFieldsDeclareTheDecimalsTheirValuesNeed)
{
    TestDatabase db;
    DbConnection connection;
    ConfigureConnection(connection, db.name());
    DbSession session{&connection};
    DbQueryDataSet set{&session};
    db.exec(QStringLiteral("CREATE TABLE f (id INT, small DOUBLE, wide DOUBLE, fixed FLOAT(7,3))"));
    db.exec(QStringLiteral("INSERT INTO f VALUES (1, -0.000000000325, 1.7976931348623157e308, 1.5), "
                           "(2, 123456.25, -0.000000000325, -2.125), (3, 3.5, NULL, NULL), (4, 0, 3.5, 0)"));
    set.SetSQL(QStringLiteral("SELECT * FROM f ORDER BY id"));
    set.Open();
    TZorbexDBF e;
    e.SetDataSet(&set);
    const QString path = Export(e, QStringLiteral("dbf-floats"));
    const DbfTable t = ReadDbf(path);
    EXPECT_EQ(t.fields, QStringList({"ID:N:11:0", "SMALL:N:19:12", "WIDE:N:24:12", "FIXED:N:6:3"}));
    const QByteArray file = ReadAll(path);
    EXPECT_EQ(FieldAt(file, 0, 1), QByteArray("    -0.000000000325"));
    EXPECT_EQ(FieldAt(file, 1, 1), QByteArray("123456.250000000000"));
    EXPECT_EQ(FieldAt(file, 0, 2), QByteArray("  1.7976931348623157e308"));
    EXPECT_EQ(FieldAt(file, 1, 3), QByteArray("-2.125"));
    const QList<QStringList> values = {{"1", "-3.25e-10", "1.7976931348623157e+308", "1.5"},
                                       {"2", "123456.25", "-3.25e-10", "-2.125"},
                                       {"3", "3.5", "None", "None"},
                                       {"4", "0.0", "3.5", "0.0"}};
    EXPECT_EQ(t.records, values);
    // ssconvert reads the same numbers (and a blank number field as 0).
    const QString csv = path + QStringLiteral(".csv");
    const ToolRun r = RunTool(QStringLiteral("ssconvert"), {QStringLiteral("-T"), QStringLiteral("Gnumeric_stf:stf_assistant"),
                                                            QStringLiteral("-O"), QStringLiteral("separator=, format=raw"),
                                                            path, csv});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(CrLfLines(QString::fromUtf8(ReadAll(csv)).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))),
              QStringList({"ID,SMALL,WIDE,FIXED", "1,-3.25e-10,1.7976931348623157e+308,1.5", "2,123456.25,-3.25e-10,-2.125",
                           "3,3.5,0,0", "4,0,3.5,0"}));
}

TEST(DbfExport, MemoValuesTakeWholeBlocksAndReadBackExactly)
{
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    set.AddFieldDef(QStringLiteral("note"), DbFieldType::Memo);
    set.Open();
    const QList<int> sizes = {510, 511, 70000};
    for (int i = 0; i < sizes.size(); ++i)
        set.AppendRecord({i, QString(sizes[i] - 1, QChar(u'a' + i)) + QStringLiteral("z")});
    TZorbexDBF e;
    e.SetDataSet(&set);
    TStringList all({"id", "note"});
    e.SetExportedFields(&all);
    const QString path = Export(e, QStringLiteral("dbf-memo"), QStringLiteral("notes.DBF"));
    EXPECT_EQ(e.MemoFileName(), QFileInfo(path).absolutePath() + QStringLiteral("/notes.dbt"));

    // One, two and 137 blocks after block 0: first blocks 1, 2 and 4, next free block 141.
    const QByteArray file = ReadAll(path);
    EXPECT_EQ(FieldAt(file, 0, 1), QByteArray("         1"));
    EXPECT_EQ(FieldAt(file, 1, 1), QByteArray("         2"));
    EXPECT_EQ(FieldAt(file, 2, 1), QByteArray("         4"));
    const QByteArray memo = ReadAll(e.MemoFileName());
    EXPECT_EQ(memo.size(), 141 * 512);
    EXPECT_EQ(U32At(memo, 0), 141u);
    EXPECT_EQ(memo.mid(512 + 510, 2), QByteArray("\x1A\x1A"));
    EXPECT_EQ(memo.mid(2 * 512 + 511, 3), QByteArray("\x1A\x1A\0", 3));

    const DbfTable t = ReadDbf(path);
    ASSERT_EQ(t.records.size(), 3);
    for (int i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(t.records[i].value(1),
                  QStringLiteral("\"%1z\"").arg(QString(sizes[i] - 1, QChar(u'a' + i))));
}

TEST(DbfExport, HeaderDescriptorsAndFieldBytes)
{
    // Two records of one integer field, without memo: version $03, no memo file.
    DbMemDataSet ints;
    ints.AddFieldDef(QStringLiteral("n"), DbFieldType::Integer);
    ints.Open();
    ints.AppendRecord({7});
    ints.AppendRecord({-8});
    TZorbexDBF e;
    e.SetDataSet(&ints);
    const QString path = Export(e, QStringLiteral("dbf-bytes"));
    const QByteArray file = ReadAll(path);
    const QDate today = QDate::currentDate();
    QByteArray header("\x03", 1);
    header += char(today.year() - 1900);
    header += char(today.month());
    header += char(today.day());
    // Two records, header length 65, record length 12; the language driver of 1252 at 29.
    header += QByteArray("\x02\0\0\0\x41\0\x0C\0\0\0", 10);
    header += QByteArray(15, '\0') + QByteArray("\x03\0\0", 3);
    EXPECT_EQ(file.left(32).toHex(' '), header.toHex(' '));
    // Name, type, offset 0, length 11, no decimals.
    EXPECT_EQ(file.mid(32, 32), QByteArray("N\0\0\0\0\0\0\0\0\0\0N\0\0\0\0\x0B", 17) + QByteArray(15, '\0'));
    EXPECT_EQ(file.mid(64), QByteArray("\x0D") + ' ' + QByteArray("7").rightJustified(11) + ' ' +
                                QByteArray("-8").rightJustified(11) + '\x1A');
    EXPECT_FALSE(QFileInfo::exists(e.MemoFileName()));

    // The date bytes of a fixed day.
    TZorbexDBFWriter w(&e, nullptr);
    w.AddField("A", 'C', 1, 0);
    EXPECT_EQ(w.BuildHeader(QDate(2004, 3, 2), 0, 3).left(4), QByteArray("\x03\x68\x03\x02"));

    // Floats with their every digit in fixed notation with the decimals the values need, NULL
    // blank; Boolean texts; names cut to ten bytes stay unique.
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("customer_name_long"), DbFieldType::Float);
    set.AddFieldDef(QStringLiteral("customer_name_short"), DbFieldType::Boolean);
    set.AddFieldDef(QStringLiteral("customer_n"), DbFieldType::String, 4);
    set.Open();
    set.AppendRecord({3.5, true, QStringLiteral("Null")});
    set.AppendRecord({QVariant(), false, QVariant()});
    set.AppendRecord({-12345.67891, QVariant(), QStringLiteral("abc")});
    e.SetDataSet(&set);
    const QByteArray out = ReadAll(Export(e, QStringLiteral("dbf-bytes")));
    EXPECT_EQ(out.mid(32, 11), QByteArray("CUSTOMER_N\0", 11));
    EXPECT_EQ(out.mid(64, 11), QByteArray("CUSTOMER_1\0", 11));
    EXPECT_EQ(out.mid(96, 11), QByteArray("CUSTOMER_2\0", 11));
    EXPECT_EQ(out.mid(32 + 16, 2), QByteArray("\x0C\x05"));
    EXPECT_EQ(FieldAt(out, 0, 0), QByteArray("3.50000").rightJustified(12));
    EXPECT_EQ(FieldAt(out, 1, 0), QByteArray(12, ' '));
    EXPECT_EQ(FieldAt(out, 2, 0), QByteArray("-12345.67891"));
    EXPECT_EQ(FieldAt(out, 0, 1) + FieldAt(out, 1, 1) + FieldAt(out, 2, 1), QByteArray("TF "));
    EXPECT_EQ(FieldAt(out, 0, 2), QByteArray("Null"));
}

TEST(DbfExport, ValuesThatDoNotFitRaiseNamingColumnAndValue)
{
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("note"), DbFieldType::Memo);
    set.AddFieldDef(QStringLiteral("amount"), DbFieldType::BCD);
    set.Open();
    set.AppendRecord({QStringLiteral("first"), QStringLiteral("9999999999.9999")});
    set.AppendRecord({QStringLiteral("second"), QStringLiteral("+1234567890123456789012345.5")});
    TZorbexDBF e;
    e.SetDataSet(&set);
    TStringList all({"note", "amount"});
    e.SetExportedFields(&all);
    const QString folder = FreshDir(QStringLiteral("dbf-wide"));
    e.SetFileName(folder + QStringLiteral("/t.dbf"));
    // The table and its memo file from an earlier run are kept whole when a run fails.
    WriteFile(e.FileName(), "old table");
    WriteFile(e.MemoFileName(), "old memo");
    try {
        e.Execute();
        ADD_FAILURE() << "no error";
    } catch (const EConvertError &x) {
        // The text that did not fit, as it was to be written.
        EXPECT_EQ(x.Message(), QStringLiteral("The value '1234567890123456789012345.5' of column \"amount\" is wider "
                                              "than its field of 21 characters"));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"t.dbf", "t.dbt"}));
    EXPECT_EQ(ReadAll(e.FileName()), QByteArray("old table"));
    EXPECT_EQ(ReadAll(e.MemoFileName()), QByteArray("old memo"));

    // Grid text guessed as integers by the first row must stay integers.
    TsohoStringGrid grid;
    grid.SetColCount(1);
    grid.SetRowCount(3);
    grid.SetCells(0, 0, QStringLiteral("n"));
    grid.SetCells(0, 1, QStringLiteral("12"));
    grid.SetCells(0, 2, QStringLiteral("1e3"));
    grid.SetFixedRows(1);
    grid.SetRow(1);
    TZorbexDBF g;
    g.SetExportSource(esStringGrid);
    g.SetStringGrid(&grid);
    g.SetCaptionRow(0);
    g.SetAutoCalcStrType(true);
    g.SetFileName(folder + QStringLiteral("/g.dbf"));
    EXPECT_THROW(g.Execute(), EConvertError);

    // Records longer than the 16-bit record length are refused before anything is written.
    grid.SetColCount(260);
    grid.SetCells(0, 2, QStringLiteral("3"));
    g.SetAutoCalcStrType(false);
    EXPECT_THROW(g.Execute(), Exception);
    grid.SetColCount(250);
    g.Execute();
    EXPECT_EQ(qFromLittleEndian<quint16>(ReadAll(g.FileName()).constData() + 10), 1 + 250 * 254);
}

TEST(DbfExport, StringGridTypesAndLengths)
{
    TsohoStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(4);
    const char *cells[4][3] = {{"flag", "when", "name"}, {"True", "2024-03-02", "abcdef"}, {"false", "", "x"},
                               {"", "1999-12-31", ""}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            grid.SetCells(c, r, QString::fromLatin1(cells[r][c]));
    grid.SetFixedRows(1);
    grid.SetRow(1);
    TZorbexDBF e;
    e.SetExportSource(esStringGrid);
    e.SetStringGrid(&grid);
    e.SetCaptionRow(0);
    e.SetAutoCalcStrType(true);
    TStringList lengths({"2=4"});
    e.SetColumnsLength(&lengths);
    const DbfTable t = ReadDbf(Export(e, QStringLiteral("dbf-grid")));
    EXPECT_EQ(t.version, 0x03);
    EXPECT_EQ(t.fields, QStringList({"0:L:1:0", "1:D:8:0", "2:C:4:0"}));
    EXPECT_EQ(t.records, QList<QStringList>({{"True", "2024-03-02", "\"abcd\""},
                                             {"False", "None", "\"x\""},
                                             {"None", "1999-12-31", "\"\""}}));
}

// Into a stream an aborted run still ends as a complete table of the rows written; into a file
// it writes nothing.
TEST(DbfExport, AbortedRunLeavesACompleteTable)
{
    DbMemDataSet set;
    FillNumbered(set, 10);
    TZorbexDBF e;
    e.SetDataSet(&set);
    e.OnExportedRecord = [&e](QObject *, int RecNo) {
        if (RecNo == 2)
            e.Abort();
    };
    const QString path = Export(e, QStringLiteral("dbf-abort"));
    EXPECT_TRUE(e.Aborted());
    EXPECT_FALSE(QFileInfo::exists(path));
    {
        const QByteArray bytes = ExportToBytes(e);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    EXPECT_TRUE(e.Aborted());
    const DbfTable t = ReadDbf(path);
    EXPECT_EQ(t.records, QList<QStringList>({{"1", "\"r1\""}, {"2", "\"r2\""}, {"3", "\"r3\""}}));
    EXPECT_EQ(U32At(ReadAll(path), 4), 3u);
}

TEST(DbfExport, SettingsKeepLengthsAndCodePage)
{
    const QString file = FreshDir(QStringLiteral("dbf-ini")) + QStringLiteral("/s.exp");
    TZorbexDBF e;
    TStringList lengths({"name=30", "city=12"});
    e.SetColumnsLength(&lengths);
    e.SetCodePage(1251);
    e.SetFileName(QStringLiteral("/data/out.dbf"));
    {
        TMemIniFile ini(file);
        e.SaveProperties(ini);
        ini.UpdateFile();
    }
    const QString text = QString::fromUtf8(ReadAll(file));
    EXPECT_TRUE(text.contains(QStringLiteral("[LENGTH]\r\nline0=name=30\r\nline1=city=12\r\n")) ||
                text.contains(QStringLiteral("[LENGTH]\nline0=name=30\nline1=city=12\n")))
        << text.toStdString();
    TZorbexDBF back;
    TMemIniFile ini(file);
    back.LoadProperties(ini);
    EXPECT_EQ(back.ColumnsLength()->Text(), lengths.Text());
    EXPECT_EQ(back.CodePage(), 1251);
    EXPECT_EQ(back.FileName(), QStringLiteral("/data/out.dbf"));
}
