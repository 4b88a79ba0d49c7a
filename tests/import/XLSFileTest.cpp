// The workbook reader: workbooks from real writers compared with what was written and with a
// second reader (python3-xlrd), hand-built streams for the cases writers seldom make, hostile
// length fields, and the lookups.
#include "import/XLSFile.h"
#include "platform/cfb/CompoundFile.h"
#include "tests/import/XlsFixtures.h"
#include "TestSourceDir.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <tuple>
#include <vector>

using namespace XLSFile;
using namespace tidewell::test::xls;

namespace {

// What python3-xlrd reads from the file.
QJsonObject Xlrd(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/import/xlrd-cells"), path});
    // The function returns a value, so the fatal ASSERT macros cannot be used. If the script
    // fails, an empty object goes back and the caller's comparisons fail as well.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A cell with only a time has the year 0 in its tuple. It is put on 30 December 1899, day 0 of
// TDateTime, where a value such as 0.5 lands too.
QDateTime TupleDateTime(const QJsonArray &t)
{
    const QDate date = t[0].toInt() == 0 ? QDate(1899, 12, 30) : QDate(t[0].toInt(), t[1].toInt(), t[2].toInt());
    return QDateTime(date, QTime(t[3].toInt(), t[4].toInt(), t[5].toInt()));
}

// Every cell that xlrd reads is there with the same value, and there are no others.
void ExpectSameAsXlrd(TxlsFile &file, const QString &path)
{
    const QJsonObject book = Xlrd(path);
    TxlsWorkbook &wb = *file.Workbook();
    EXPECT_EQ(wb.Globals()->Date1904(), book[QStringLiteral("datemode")].toInt() == 1);
    const QJsonArray sheets = book[QStringLiteral("sheets")].toArray();
    // A fatal failure leaves only this helper; the calling test goes on.
    ASSERT_EQ(wb.WorkSheetCount(), sheets.size());
    for (int s = 0; s < sheets.size(); ++s) {
        TxlsWorkSheet &sheet = *wb.WorkSheets(s);
        const QJsonObject expected = sheets[s].toObject();
        EXPECT_EQ(sheet.SheetName(), expected[QStringLiteral("name")].toString());
        // Equal counts, together with finding each of xlrd's cells below, prove that the reader
        // has no cell of its own invention.
        int ours = 0;
        for (int r = 0; r < sheet.RowCount(); ++r)
            ours += sheet.Rows(r).Count();
        const QJsonArray cells = expected[QStringLiteral("cells")].toArray();
        EXPECT_EQ(ours, cells.size()) << "sheet " << s;
        for (const QJsonValue &v : cells) {
            const QJsonArray c = v.toArray();
            // Each cell comes as row, column, type and value, and a date has its tuple as a fifth
            // element.
            const int row = c[0].toInt(), col = c[1].toInt(), type = c[2].toInt();
            const QJsonValue value = c[3];
            TbiffCell *cell = sheet.GetCell(row, col);
            ASSERT_NE(cell, nullptr) << "cell " << row << "," << col;
            const std::string where = cell->CellName().toStdString();
            // A formula's kind is 4 whatever its result, and typed reads such as AsFloat refuse
            // it, so its result is compared through the variant.
            const QVariant formulaValue = cell->IsFormula() ? cell->AsVariant() : QVariant();
            switch (type) {
            case 1: // text
                EXPECT_TRUE(cell->IsFormula() || cell->CellKind() == 0) << where;
                EXPECT_EQ(cell->AsString(), value.toString()) << where;
                break;
            case 2: // number
                if (cell->IsFormula()) {
                    EXPECT_EQ(formulaValue.toDouble(), value.toDouble()) << where;
                } else {
                    EXPECT_EQ(cell->CellKind(), 2) << where;
                    EXPECT_EQ(cell->AsFloat(), value.toDouble()) << where;
                }
                break;
            // There is no branch for formulas here: a seed compared this way must not hold a
            // formula that xlrd reports as a date.
            case 3: // date
                EXPECT_EQ(cell->CellKind(), 3) << where;
                EXPECT_EQ(ValueToDateTime(cell->AsDateTime()), TupleDateTime(c[4].toArray())) << where;
                break;
            case 4: // boolean
                if (cell->IsFormula()) {
                    EXPECT_EQ(formulaValue, QVariant(value.toInt() == 1)) << where;
                } else {
                    EXPECT_EQ(cell->CellKind(), 1) << where;
                    EXPECT_EQ(cell->AsBoolean(), value.toInt() == 1) << where;
                    EXPECT_EQ(cell->AsVariant(), QVariant(value.toInt() == 1)) << where;
                }
                break;
            case 5: // error: a formula's cached error has no value
                if (cell->IsFormula()) {
                    EXPECT_FALSE(formulaValue.isValid()) << where;
                } else {
                    // xlrd gives the numeric error code, while the cell's variant is the text of
                    // the error.
                    EXPECT_EQ(cell->AsVariant(), QVariant(ErrorCodeToText(value.toInt()))) << where;
                }
                break;
            case 6: // blank
                EXPECT_EQ(cell->CellKind(), 4) << where;
                EXPECT_FALSE(cell->IsFormula()) << where;
                break;
            default:
                ADD_FAILURE() << "xlrd type " << type;
            }
        }
    }
}

// The record identifiers of a compound file's workbook stream, in order, and what follows the
// last record that is not zero padding.
std::vector<quint16> RecordIds(const QString &path, QByteArray *padding = nullptr)
{
    const auto document = TCompoundFileReader::Open(path);
    const QByteArray stream = document->ReadStream(document->IndexOf(QStringLiteral("Workbook")));
    std::vector<quint16> ids;
    qsizetype pos = 0;
    // A record is a two-byte identifier, a two-byte length and that many bytes. Fewer than four
    // bytes left cannot hold a header, so the walk stops there.
    while (pos + 4 <= stream.size()) {
        const quint16 id = qFromLittleEndian<quint16>(stream.constData() + pos);
        // No record in these streams has the identifier 0, so the first zero marks the start of
        // the padding.
        if (id == 0)
            break;
        ids.push_back(id);
        // A length that runs past the end only ends the loop, and mid then gives an empty padding.
        pos += 4 + qFromLittleEndian<quint16>(stream.constData() + pos + 2);
    }
    if (padding)
        *padding = stream.mid(pos);
    return ids;
}

// The marker keeps a place without a cell apart from a blank cell or a formula error, whose text
// is empty.
QString Text(TxlsWorkSheet &sheet, int row, int col)
{
    TbiffCell *cell = sheet.GetCell(row, col);
    return cell ? cell->AsString() : QStringLiteral("<none>");
}

// ---- real writers ----

TEST(XlsRealWriters, SsconvertValuesAsWrittenAndAsXlrdReadsThem)
{
    Loader loader;
    const TFormatSettings formats = GermanFormats();
    const QString path = Seed("ssconvert-values.xls");
    auto file = loader.File(path, &formats);
    ASSERT_TRUE(file->Loaded());
    ExpectSameAsXlrd(*file, path);

    TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
    struct Case {
        int row, col;
        const char *text;
    };
    // The expected texts follow the German settings: a decimal comma, dates as day.month.year, and
    // no grouping in 10000000000.
    const Case cases[] = {
        {0, 1, "text"},      {1, 0, "1,5"},       {2, 0, "-42"},       {3, 0, "10000000000"},
        {4, 0, "0,1"},       {1, 1, "a, b"},      {2, 1, "say \"hi\""}, {3, 1, "Grüße"},
        {4, 1, "日本語"},    {1, 2, "01.03.2024"}, {2, 2, "01.03.2024 12:00:00"},
        {3, 2, "12:30:00"},  {1, 3, "true"},      {2, 3, "false"},
        // Formulas: a number, a text, an error (no value), a boolean.
        {1, 4, "3"},         {2, 4, "xa, b"},     {3, 4, ""},          {4, 4, "true"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Text(sheet, c.row, c.col), QString::fromUtf8(c.text)) << c.row << "," << c.col;
    // A place that the writer left out has no cell at all, not a blank one.
    EXPECT_EQ(sheet.GetCell(4, 2), nullptr);
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(sheet.GetCell(r, 4)->CellKind(), 4);
}

TEST(XlsRealWriters, SsconvertSharedStringsOverTwoContinueRecords)
{
    Loader loader;
    const QString path = Seed("ssconvert-sst.xls");
    // The table really is split: SST, then two CONTINUE records.
    const std::vector<quint16> ids = RecordIds(path);
    const auto sst = std::find(ids.begin(), ids.end(), quint16(0x00FC));
    ASSERT_LE(sst + 3, ids.end());
    // 0x00FC is SST, 0x003C CONTINUE, and 0x00FF the EXTSST that follows the table.
    EXPECT_EQ(std::vector<quint16>(sst, sst + 4), (std::vector<quint16>{0x00FC, 0x003C, 0x003C, 0x00FF}));

    auto file = loader.File(path);
    TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
    ASSERT_EQ(sheet.RowCount(), 401);
    for (int i = 0; i < 400; ++i) {
        const QString expected = QStringLiteral("Line %1 ").arg(i, 3, 10, QLatin1Char('0')) +
                                 QStringLiteral("abcdefghij").repeated(4) + (i % 7 == 0 ? QStringLiteral("日本") : QString());
        ASSERT_EQ(Text(sheet, i + 1, 1), expected) << i;
        ASSERT_EQ(sheet.GetCell(i + 1, 0)->AsFloat(), i);
    }
    // The 400 lines all differ, and two more texts stand in the table.
    EXPECT_EQ(file->Workbook()->Globals()->SST().size(), 402u);
    ExpectSameAsXlrd(*file, path);
}

TEST(XlsRealWriters, SsconvertLongTextsOverContinueRecords)
{
    // gnumeric fills every record and goes on inside a string, in 8-bit characters where they
    // serve: the long texts come back whole, as xlrd reads them.
    Loader loader;
    const QString path = Seed("ssconvert-long-texts.xls");
    QString words;
    for (int i = 0; i < 700; ++i)
        words += QStringLiteral("Ж%1 жж 中文 Α ").arg(i, 4, 10, QLatin1Char('0'));
    // The fourth text has 8200 narrow characters and then 100 Cyrillic ones, so its width has to
    // change close to the 8224 bytes that a record can hold. The last has 32767 characters, the
    // most that a cell can contain.
    const QString texts[] = {QStringLiteral("text"), QStringLiteral("abcdefghij").repeated(1000), words,
                             QString(8200, QLatin1Char('x')) + QString(100, QChar(0x0416)), QString(32767, QChar(0x4E2D))};
    const std::vector<quint16> ids = RecordIds(path);
    // Written at their narrowest widths, the five texts take about 103,500 bytes, which at 8224
    // bytes a record is nearly thirteen records: one SST and twelve CONTINUE.
    EXPECT_GE(std::count(ids.begin(), ids.end(), quint16(0x003C)), 12);
    auto file = loader.File(path);
    TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
    ASSERT_EQ(sheet.RowCount(), 5);
    // Compared inside EXPECT_TRUE so that a failure prints the row and the length and not tens of
    // thousands of characters.
    for (int r = 0; r < 5; ++r)
        EXPECT_TRUE(Text(sheet, r, 0) == texts[r]) << "row " << r << ": " << Text(sheet, r, 0).size() << " units";
    ExpectSameAsXlrd(*file, path);
}

TEST(XlsRealWriters, XlwtMulRecordsErrorsFormatsAndThe1904DateSystem)
{
    Loader loader;
    const TFormatSettings formats = GermanFormats();
    const QString path = Seed("xlwt-book.xls");
    // The writer's records of interest are there, and zeros pad the stream after the last EOF.
    QByteArray padding;
    const std::vector<quint16> ids = RecordIds(path, &padding);
    // MULRK, MULBLANK, BOOLERR and DATEMODE. Without them in the file the checks below would pass
    // by without testing what they are meant for.
    for (quint16 id : {0x00BD, 0x00BE, 0x0205, 0x0022})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
    EXPECT_EQ(ids.back(), 0x000A);
    EXPECT_FALSE(padding.isEmpty());
    EXPECT_EQ(padding, QByteArray(padding.size(), 0));

    auto file = loader.File(path, &formats);
    ExpectSameAsXlrd(*file, path);

    TxlsWorkbook &wb = *file->Workbook();
    EXPECT_TRUE(wb.Globals()->Date1904());
    EXPECT_EQ(SheetIndexByName(wb, QStringLiteral("texte")), 1);
    TxlsWorkSheet &numbers = *wb.WorkSheets(0);
    // MULRK row.
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(dynamic_cast<TbiffRK *>(numbers.GetCell(0, c)) != nullptr, true) << c;
    EXPECT_EQ(Text(numbers, 0, 2), QStringLiteral("3,5"));
    // The general form has no grouping separators, not even for a million.
    EXPECT_EQ(Text(numbers, 0, 4), QStringLiteral("1000000"));
    // BOOLERR: booleans, and errors read as their texts.
    EXPECT_EQ(Text(numbers, 1, 0), QStringLiteral("true"));
    EXPECT_EQ(Text(numbers, 1, 2), QStringLiteral("#DIV/0!"));
    EXPECT_EQ(Text(numbers, 1, 3), QStringLiteral("#N/A"));
    // A number format with a quoted "days" is no date; YYYY-MM-DD is, in the 1904 system;
    // h:mm:ss is a time; [Red] is a colour.
    EXPECT_EQ(numbers.GetCell(2, 0)->CellKind(), 2);
    EXPECT_EQ(Text(numbers, 2, 0), QStringLiteral("12,5"));
    EXPECT_EQ(Text(numbers, 2, 1), QStringLiteral("01.03.2024"));
    EXPECT_EQ(Text(numbers, 2, 2), QStringLiteral("12:30:00"));
    // The kind stays a number although [Red] contains the letter d.
    EXPECT_EQ(numbers.GetCell(2, 3)->CellKind(), 2);
    // MULBLANK.
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(dynamic_cast<TbiffBlank *>(numbers.GetCell(3, c)) != nullptr, true) << c;
    EXPECT_EQ(Text(*wb.WorkSheets(1), 1, 0), QStringLiteral("日本語"));
}

// ---- refusals ----

TEST(XlsFile, RefusesWhatItCannotRead)
{
    struct Case {
        const char *seed;
        QString message;
        bool readerError;
    };
    // Like the other messages about a file, it names the file.
    const auto invalid = [](const char *Name) {
        return QStringLiteral("Error reading Excel records. File invalid: %1").arg(Seed(Name));
    };
    const QString noRecord = QStringLiteral("Error reading record");
    // Rows and columns in the formula message count from 1. The file's name is part of some
    // messages only: a record that cannot be read and an unsupported formula are reported without
    // it.
    const Case cases[] = {
        {"ssconvert-biff7-book.xls", QStringLiteral("File %1 is not an Excel Workbook").arg(Seed("ssconvert-biff7-book.xls")), true},
        {"chart-sheet.bin", invalid("chart-sheet.bin"), true},
        {"embedded-chart.bin", invalid("embedded-chart.bin"), true},
        {"bof-0500.bin", QStringLiteral("File is saved with an invalid Excel version"), false},
        {"shrfmla-past-end.bin", QStringLiteral("Formula at Row 1, column 3 is not supported. Token Id: 0x00"), false},
        // Hostile length fields end with their message.
        {"sst-count.bin", noRecord, true},
        {"phonetic-size.bin", noRecord, true},
        {"continue-chain.bin", noRecord, true},
        // The compound-document layer drops a directory entry that claims almost 4 GB.
        {"stream-4gb.xls", QStringLiteral("File %1 is not an Excel Workbook").arg(Seed("stream-4gb.xls")), true},
    };
    Loader loader;
    for (const Case &c : cases) {
        // An empty result would mean that the file loaded, so this has to be fatal before the
        // message is taken from it.
        const auto failure = loader.Failure(Seed(c.seed));
        ASSERT_TRUE(failure.has_value()) << c.seed;
        EXPECT_EQ(failure->first, c.message) << c.seed;
        EXPECT_EQ(failure->second, c.readerError) << c.seed;
    }
}

TEST(XlsFile, FileNameAndExistence)
{
    TxlsFile file;
    try {
        file.Load();
        // Reached only when Load returns normally; it fails the test and leaves it at once.
        FAIL();
    } catch (const ExlsFileError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("File name is not defined"));
    }
    file.SetFileName(QStringLiteral("/nonexistent/book.xls"));
    try {
        file.Load();
        FAIL();
    } catch (const ExlsFileError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("File /nonexistent/book.xls does not exist"));
    }
    // A failed load must leave the file marked as not loaded.
    EXPECT_FALSE(file.Loaded());
}

TEST(XlsFile, RecordsShorterThanTheirFieldsAreInvalid)
{
    struct Case {
        const char *name;
        QByteArray record;
        QString message;
    };
    // Rebuilds a record with only the first bytes of its data and a header that states the new
    // length. The stream as a whole stays well formed and only the fields run out. The casts keep
    // identifier bytes such as 0xBD from turning negative.
    const auto cut = [](const QByteArray &rec, int size) {
        return Rec(quint16(uchar(rec[0]) | (uchar(rec[1]) << 8)), rec.mid(4, size));
    };
    // Most sizes are one byte below what the fields need: NUMBER takes 2 + 2 + 2 + 8 = 14 and a
    // FORMULA 22 before its tokens. The 24-byte FORMULA has room for two of the three token bytes
    // it states. The long MULRK starts at column 255 with two values, so its second one becomes an
    // RK in column 256, and the message names RK's identifier, 0x27E.
    const Case cases[] = {
        {"NUMBER 13", cut(Number(0, 0, 0, 1), 13), QStringLiteral("Record with ID 0x203 is invalid")},
        {"RK 9", cut(Rk(0, 0, 0, 2), 9), QStringLiteral("Record with ID 0x27E is invalid")},
        {"LABELSST 9", cut(LabelSst(0, 0, 0, 0), 9), QStringLiteral("Record with ID 0xFD is invalid")},
        {"BOOLERR 7", cut(BoolErr(0, 0, 1, false), 7), QStringLiteral("Record with ID 0x205 is invalid")},
        {"BLANK 5", cut(Blank(0, 0, 0), 5), QStringLiteral("Record with ID 0x201 is invalid")},
        {"row and column 3", cut(Blank(0, 0, 0), 3), QStringLiteral("Record with ID 0x201 is invalid")},
        {"FORMULA 21", cut(Formula(0, 0, 0, NumberResult(1)), 21), QStringLiteral("Record with ID 0x6 is invalid")},
        {"FORMULA tokens past the record", cut(Formula(0, 0, 0, NumberResult(1)), 24), QStringLiteral("Record with ID 0x6 is invalid")},
        {"MULRK 5", Rec(0x00BD, Bytes().u16(0).u16(0).u8(0)), QStringLiteral("Record with ID 0xBD is invalid")},
        {"MULRK past column 255", Rec(0x00BD, Bytes().u16(0).u16(255).u16(0).u32(2).u16(0).u32(6).u16(256)),
         QStringLiteral("Record with ID 0x27E is invalid")},
        {"cell in column 256", Number(0, 256, 0, 1), QStringLiteral("Record with ID 0x203 is invalid")},
    };
    Loader loader;
    for (const Case &c : cases) {
        Book book;
        book.sheets = {{QStringLiteral("S"), c.record}};
        const auto failure = loader.StreamFailure(book.Stream());
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->first, c.message) << c.name;
        EXPECT_TRUE(failure->second) << c.name;
    }

    // Globals records with their strings.
    const Case globals[] = {
        {"BOF 3", Rec(0x0809, QByteArray(3, 0)), QStringLiteral("Record with ID 0x809 is invalid")},
        {"XF 3", Rec(0x00E0, QByteArray(3, 0)), QStringLiteral("Record with ID 0xE0 is invalid")},
        {"FORMAT text past the record", Rec(0x041E, Bytes().u16(164).u16(10).u8(0).raw("abc")),
         QStringLiteral("Record with ID 0x41E is invalid")},
        {"BOUNDSHEET name past the record", Rec(0x0085, Bytes().u32(0).u16(0).u8(9).u8(0).raw("S")),
         QStringLiteral("Record with ID 0x85 is invalid")},
    };
    // These records stand alone between BOF and EOF, so no sheet is needed. The short BOF is
    // reported as an invalid record and not as a misplaced one, which shows that its length is
    // checked first. The FORMAT states ten characters and has three, the BOUNDSHEET nine and has
    // one.
    for (const Case &c : globals) {
        const auto failure = loader.StreamFailure(Bof(5) + c.record + Eof());
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->first, c.message) << c.name;
    }
}

TEST(XlsFile, StreamStructureFailures)
{
    const QString invalid = QStringLiteral("Error reading Excel records. File invalid");
    Book good;
    good.strings = {QStringLiteral("a")};
    good.sheets = {{QStringLiteral("S"), Number(0, 0, 0, 1)}};
    const QByteArray stream = good.Stream();
    // Each of these books is a copy of the good one with a single change, so the failure can only
    // come from that change. Here index 1 is asked of a table that has just entry 0.
    Book outOfRange = good;
    outOfRange.sheets[0].second = LabelSst(0, 0, 0, 1);
    Book noShared = good;
    // The token 1 (ptgExp) points to a shared formula at row 0, column 0, which the sheet does not
    // have.
    noShared.sheets[0].second = Formula(0, 0, 0, NumberResult(0), Bytes().u8(1).u16(0).u16(0));
    Book strayString = good;
    strayString.sheets[0].second = Number(0, 0, 0, 1) + StringRec(QStringLiteral("x"));
    // A formula replaced by a later cell leaves a STRING nothing to go to.
    Book replacedFormula = good;
    // The STRING would go to the formula read last, but a NUMBER has taken its place in the same
    // cell. The reader must have let go of the formula by then, even with a SHRFMLA record in
    // between.
    replacedFormula.sheets[0].second = Formula(0, 0, 0, SpecialResult(0)) + Number(0, 0, 0, 1) +
                                       Rec(0x04BC, QByteArray(10, 0)) + StringRec(QStringLiteral("x"));
    struct Case {
        const char *name;
        QByteArray stream;
        QString message;
        bool readerError;
    };
    // The stream ends with an EOF of four bytes, a header without data. Cutting four bytes removes
    // just that, while cutting six also takes two bytes from the NUMBER before it, so that
    // record's header states more than is left.
    const Case cases[] = {
        {"data shorter than its header", stream.left(stream.size() - 6), invalid, false},
        {"stream ending before EOF", stream.left(stream.size() - 4), invalid, true},
        {"empty stream", QByteArray(), invalid, true},
        {"first record not a BOF", Number(0, 0, 0, 1) + stream, invalid, true},
        {"unknown substream", Bof(0x0040) + Eof(), invalid, true},
        {"second globals", stream + Bof(5) + Eof(), invalid, true},
        {"BOF inside the globals", Bof(5) + Bof(5) + Eof(), invalid, true},
        {"shared-string index past the table", outOfRange.Stream(), invalid, true},
        {"STRING after a NUMBER", strayString.Stream(), invalid, true},
        {"STRING after a replaced formula", replacedFormula.Stream(), invalid, true},
        {"ptgExp without its shared formula", noShared.Stream(), QStringLiteral("Shared Formula not found"), false},
    };
    Loader loader;
    for (const Case &c : cases) {
        const QString path = loader.Write(c.stream);
        const auto failure = loader.Failure(path);
        ASSERT_TRUE(failure.has_value()) << c.name;
        // The file's name follows the records' failure, as it does the file's other messages.
        EXPECT_EQ(failure->first, c.message == invalid ? invalid + QStringLiteral(": ") + path : c.message) << c.name;
        EXPECT_EQ(failure->second, c.readerError) << c.name;
    }
    // The counterpart of the cases: the same stream without a change loads.
    EXPECT_FALSE(loader.StreamFailure(stream).has_value());
}

// ---- hand-built streams ----

TEST(XlsFile, SharedStringTurningWideAtTheSecondContinue)
{
    Loader loader;
    auto file = loader.File(Seed("sst-wide-continue.bin"));
    TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
    auto *cell = dynamic_cast<TbiffLabelSST *>(sheet.GetCell(0, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->AsString(), QStringLiteral("abcdef日本語ん"));
    // Once a later part needs 16-bit characters, the whole string is kept wide. The six narrow
    // characters read first are moved over and none stay behind: 6 + 4 = 10.
    EXPECT_TRUE(cell->Entry()->String.IsWide());
    EXPECT_TRUE(cell->Entry()->String.NarrowValue.isEmpty());
    EXPECT_EQ(cell->Entry()->String.CharCount, 10);
    // The next string reads correctly only if the reader stopped exactly at the end of the split
    // one.
    EXPECT_EQ(Text(sheet, 0, 1), QStringLiteral("z"));
}

TEST(XlsFile, SharedStringsSplitOverContinueRecordsAsWritersSplitThem)
{
    // One character on the screen but two UTF-16 units, so a record boundary can fall between
    // them.
    const QString emoji = QStringLiteral("😀");
    const auto wide = [](const QString &text) {
        Bytes b;
        for (QChar c : text)
            b.u16(c.unicode());
        return QByteArray(b);
    };
    // The start of a string: its length in characters and an option byte, where bit 0 means 16-bit
    // characters, 0x04 a phonetic block and 0x08 formatting runs.
    const auto head = [](int count, unsigned options) { return QByteArray(Bytes().u16(unsigned(count)).u8(options)); };
    const QByteArray counts2 = Bytes().u32(2).u32(2);
    // A CONTINUE record that goes on inside the characters starts with a new option byte, which
    // may change the width. In the first case five characters are stated, two come as 16-bit
    // units, and after the byte 0 the other three come as 8-bit ones. Between strings, or inside
    // runs and phonetic data, there is no such byte, and reading one there would shift all that
    // follows.
    const struct {
        const char *name;
        QByteArray table; // the SST record and its CONTINUE records
        QStringList texts;
    } cases[] = {
        {"16-bit characters going on as 8-bit ones",
         Rec(0x00FC, counts2 + head(5, 1) + wide(QStringLiteral("中文"))) + Rec(0x003C, Bytes().u8(0).raw("abc") + Bytes().str(QStringLiteral("z"))),
         {QStringLiteral("中文abc"), QStringLiteral("z")}},
        {"an emoji parted by the boundary, as the program's earlier workbooks have it",
         Rec(0x00FC, counts2 + head(4, 1) + wide(QStringLiteral("a") + emoji.left(1))) +
             Rec(0x003C, Bytes().u8(1).raw(wide(emoji.mid(1) + QStringLiteral("b"))) + Bytes().str(QStringLiteral("z"))),
         {QStringLiteral("a") + emoji + QStringLiteral("b"), QStringLiteral("z")}},
        {"a string moved whole into the next record, room left behind",
         Rec(0x00FC, counts2 + Bytes().str(QStringLiteral("first"))) + Rec(0x003C, Bytes().str(QStringLiteral("Жsecond"))),
         {QStringLiteral("first"), QStringLiteral("Жsecond")}},
        {"the first string in a CONTINUE record, the SST record holding its counts only",
         Rec(0x00FC, counts2) + Rec(0x003C, Bytes().str(QStringLiteral("one")) + Bytes().str(emoji)),
         {QStringLiteral("one"), emoji}},
        {"formatting runs and a phonetic block going on in the next record, without an option byte",
         Rec(0x00FC, counts2 + head(3, 0x0C) + Bytes().u16(2).u32(6) + QByteArray("abc") + Bytes().u16(0).u16(1)) +
             Rec(0x003C, Bytes().u16(2).u16(5) + QByteArray("phonet") + Bytes().str(QStringLiteral("z"))),
         {QStringLiteral("abc"), QStringLiteral("z")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Book book;
        book.extraGlobals = c.table;
        // The first cell shows the split string, the second whether the reader found the start of
        // the one after it.
        book.sheets = {{QStringLiteral("S"), LabelSst(0, 0, 0, 0) + LabelSst(1, 0, 0, 1)}};
        Loader loader;
        auto file = loader.Stream(book.Stream());
        TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
        EXPECT_EQ(Text(sheet, 0, 0), c.texts[0]);
        EXPECT_EQ(Text(sheet, 1, 0), c.texts[1]);
    }
}

TEST(XlsFile, SharedFormulaTokensMoveToEachCell)
{
    Loader loader;
    auto file = loader.File(Seed("shrfmla.bin"));
    TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
    // Both formula cells share a single definition.
    ASSERT_EQ(sheet.SharedFormulas().size(), 1u);
    // ptgRefN and ptgAreaN become ptgRef and ptgArea at the cell's row and columns A and B;
    // ptgStr, ptgTbl and ptgAdd are moved past unchanged.
    const auto expected = [](int row) {
        // In 0xC000 the two top bits mark row and column as relative and the rest is column 0;
        // 0xC001 is column 1. The tokens take 5 + 9 + 4 + 5 + 1 = 24 bytes.
        return QByteArray(Bytes().u8(0x24).u16(row).u16(0xC000).u8(0x25).u16(row).u16(row).u16(0xC000).u16(0xC001))
               + QByteArray("\x17\x01\x00x", 4) + QByteArray(Bytes().u8(0x02).u16(0).u16(2).u8(0x03));
    };
    for (int row : {0, 1}) {
        auto *formula = dynamic_cast<TbiffFormula *>(sheet.GetCell(row, 2));
        ASSERT_NE(formula, nullptr);
        EXPECT_EQ(formula->Tokens().toHex(), expected(row).toHex()) << row;
        // The record itself grows with the tokens put into it: 22 fixed bytes and 24 of tokens
        // make 46.
        EXPECT_EQ(formula->DataSize(), 22 + expected(row).size());
    }
}

TEST(XlsFile, UnsupportedTokenInASharedFormula)
{
    Loader loader;
    Book book;
    // The shared formula covers only row 4, column 1, and has three bytes of tokens. 0x1D with its
    // value byte is passed over, then 0x60 is not known. The message counts from 1, hence row 5,
    // column 2.
    book.sheets = {{QStringLiteral("S"), Formula(4, 1, 0, NumberResult(0), Bytes().u8(1).u16(4).u16(1)) +
                                             Rec(0x04BC, Bytes().u16(4).u16(4).u8(1).u8(1).u8(0).u8(1).u16(3).u8(0x1D).u8(1).u8(0x60))}};
    const auto failure = loader.StreamFailure(book.Stream());
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->first, QStringLiteral("Formula at Row 5, column 2 is not supported. Token Id: 0x60"));
}

TEST(XlsFile, MulRKExpandsIntoSingleCells)
{
    Loader loader;
    auto file = loader.File(Seed("mulrk.bin"));
    TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
    for (int c = 2; c <= 4; ++c) {
        auto *cell = dynamic_cast<TbiffRK *>(sheet.GetCell(4, c));
        ASSERT_NE(cell, nullptr) << c;
        EXPECT_EQ(cell->AsFloat(), c - 1);
        // Each value gets a record of its own in the RK layout: row, column, XF and the four-byte
        // value, 10 bytes in all.
        EXPECT_EQ(cell->DataSize(), 10);
    }
    EXPECT_EQ(sheet.GetCell(4, 1), nullptr);
    EXPECT_EQ(sheet.GetCell(4, 5), nullptr);
    // The counts are the highest used index plus one, so the empty rows 0 to 3 are included.
    EXPECT_EQ(sheet.RowCount(), 5);
    EXPECT_EQ(sheet.ColCount(), 5);
    const TxlsRow &row = sheet.Rows(4);
    EXPECT_EQ(row.Index, 4);
    EXPECT_EQ(row.MinIndex, 2);
    EXPECT_EQ(row.MaxIndex, 4);
    // An empty row or column can be asked for; it has the index -1 and no cells.
    EXPECT_EQ(sheet.Rows(3).Index, -1);
    EXPECT_EQ(sheet.Cols(3).Index, 3);
    // In a column the smallest and largest index are rows, in a row they are columns.
    EXPECT_EQ(sheet.Cols(3).MinIndex, 4);
    EXPECT_EQ(sheet.Cols(1).Count(), 0);
}

TEST(XlsFile, GetCellLimitsAndOrder)
{
    Loader loader;
    Book book;
    // Cells out of column order, and a second record for a place already filled.
    book.strings = {QStringLiteral("a"), QStringLiteral("b")};
    book.sheets = {{QStringLiteral("S"), Number(2, 5, 0, 5) + Number(2, 1, 0, 1) + LabelSst(2, 3, 0, 0) +
                                             Number(2, 3, 0, 3) + LabelSst(0, 0, 0, 1)}};
    auto file = loader.Stream(book.Stream());
    TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
    EXPECT_EQ(sheet.RowCount(), 3);
    EXPECT_EQ(sheet.GetCell(2, 1)->AsFloat(), 1);
    EXPECT_EQ(sheet.GetCell(2, 5)->AsFloat(), 5);
    // The later record wins, and the row below counts three cells, not four.
    EXPECT_EQ(sheet.GetCell(2, 3)->AsFloat(), 3);
    EXPECT_EQ(sheet.GetCell(2, 2), nullptr);
    EXPECT_EQ(sheet.Rows(2).Count(), 3);
    EXPECT_EQ(sheet.Cols(3).Count(), 1);
    EXPECT_EQ(sheet.Cols(3).Items(0), sheet.GetCell(2, 3));
    // The replaced string cell gave its reference back.
    EXPECT_EQ(file->Workbook()->Globals()->SST()[0]->RefCount, 0);
    EXPECT_EQ(file->Workbook()->Globals()->SST()[1]->RefCount, 1);
    // A place inside the sheet's limits but beyond the used cells gives null. Only indexes outside
    // 65536 rows and 256 columns throw, as the cases below check at both ends.
    EXPECT_EQ(sheet.GetCell(5, 0), nullptr);
    EXPECT_EQ(sheet.GetCell(0, 200), nullptr);
    EXPECT_EQ(sheet.GetCell(65535, 255), nullptr);

    struct Bad {
        int row, col;
        const char *message;
    };
    for (const Bad &b : {Bad{70000, 0, "Invalid Row (70000)"}, Bad{-1, 0, "Invalid Row (-1)"},
                         Bad{65536, 0, "Invalid Row (65536)"}, Bad{0, 256, "Invalid Column (256)"},
                         Bad{0, -1, "Invalid Column (-1)"}}) {
        try {
            sheet.GetCell(b.row, b.col);
            // Not fatal, so the remaining limits are still checked after one fails.
            ADD_FAILURE() << b.message;
        } catch (const ExlsFileError &e) {
            EXPECT_EQ(e.Message(), QLatin1String(b.message));
        }
    }
}

// ROW records announce a row's first and last column plus one; the reader takes them only as a
// hint for sizing the row, so wrong, short or lone ones change nothing that is read.
TEST(XlsFile, RowRecordsOnlyHintTheirCells)
{
    const auto row = [](int r, int first, int last) { return Rec(0x0208, Bytes().u16(r).u16(first).u16(last).raw(QByteArray(10, 0))); };
    Loader loader;
    Book book;
    // Row 0 announces only column 0 but has cells up to column 4; row 1 has its first column after
    // its last; the record of row 2 ends after the row number. Row 0's cells also come out of
    // column order.
    book.sheets = {{QStringLiteral("S"), row(0, 0, 1) + row(1, 9, 2) + Rec(0x0208, Bytes().u16(2)) + row(7, 0, 256) +
                                             Number(0, 4, 0, 4) + Number(0, 1, 0, 1) + Number(0, 0, 0, 0) + Number(0, 3, 0, 3) +
                                             Number(1, 2, 0, 12) + Number(2, 0, 0, 20)}};
    auto file = loader.Stream(book.Stream());
    TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
    // The ROW record of row 7, which has no cells, adds no row.
    EXPECT_EQ(sheet.RowCount(), 3);
    EXPECT_EQ(sheet.Rows(0).Count(), 4);
    for (const int c : {0, 1, 3, 4})
        EXPECT_EQ(sheet.GetCell(0, c)->AsFloat(), c);
    EXPECT_EQ(sheet.GetCell(0, 2), nullptr);
    EXPECT_EQ(sheet.GetCell(1, 2)->AsFloat(), 12);
    EXPECT_EQ(sheet.GetCell(2, 0)->AsFloat(), 20);
}

// Plain cells are kept as values and read in place; a record is made only when one is asked for,
// and from then on it is the cell.
TEST(XlsFile, CellsReadInPlaceUntilTheirRecordIsAskedFor)
{
    const TFormatSettings german = GermanFormats();
    Loader loader;
    Book book;
    book.xfs = {0, 14};
    // Sorted by the reader after the load; the cells keep the file's positions.
    book.strings = {QStringLiteral("b"), QStringLiteral("a")};
    // The MULRK holds 7 with XF 0 in column 2 and 8 with XF 1 in column 3. Under the date format,
    // serial 8 shows as 8 January 1900. The MULBLANK fills columns 5 and 6.
    book.sheets = {{QStringLiteral("S"),
                    Blank(0, 0, 0) + BoolErr(0, 1, 1, false) + BoolErr(0, 2, 7, true) + Number(0, 3, 0, 2.5) +
                        Rk(0, 4, 1, (45353u << 2) | 2) + LabelSst(0, 5, 0, 0) + LabelSst(0, 6, 0, 1) +
                        Rec(0x00BD, Bytes().u16(1).u16(2).u16(0).u32(7u << 2 | 2).u16(1).u32(8u << 2 | 2).u16(3)) +
                        Rec(0x00BE, Bytes().u16(1).u16(5).u16(0).u16(0).u16(6))}};
    auto file = loader.Stream(book.Stream(), &german);
    TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
    struct Expected {
        int row, col;
        quint16 id;
        int kind;
        const char *text;
    };
    const Expected cells[] = {
        {0, 0, biffBlank, 4, ""},      {0, 1, biffBoolErr, 1, "true"}, {0, 2, biffBoolErr, 1, "#DIV/0!"},
        {0, 3, biffNumber, 2, "2,5"},  {0, 4, biffRK, 3, "02.03.2024"}, {0, 5, biffLabelSST, 0, "b"},
        {0, 6, biffLabelSST, 0, "a"},  {1, 2, biffRK, 2, "7"},          {1, 3, biffRK, 3, "08.01.1900"},
        {1, 5, biffBlank, 4, ""},      {1, 6, biffBlank, 4, ""},
    };
    // Hands the function a cell that stands for the slot while the call lasts. The results are
    // therefore copied into a tuple, and no reference to the cell is kept. The place must be
    // filled, since the slot is used without a check.
    const auto inPlace = [&sheet](int row, int col) {
        const TxlsCellSlot *slot = sheet.FindSlot(row, col);
        return sheet.ReadCell(row, *slot, [](TbiffCell &cell) {
            return std::make_tuple(cell.Id(), cell.CellKind(), cell.AsString(), cell.AsVariant(), cell.CellName());
        });
    };
    TxlsGlobals &globals = *file->Workbook()->Globals();
    for (const Expected &e : cells) {
        const TxlsCellSlot *slot = sheet.FindSlot(e.row, e.col);
        ASSERT_NE(slot, nullptr) << e.row << "," << e.col;
        // The slot knows its identifier without a record; cells from a MULRK or MULBLANK have that
        // of the single RK or BLANK.
        EXPECT_EQ(slot->Id(), e.id) << e.row << "," << e.col;
        const auto [id, kind, text, variant, name] = inPlace(e.row, e.col);
        EXPECT_EQ(kind, e.kind) << e.row << "," << e.col;
        EXPECT_EQ(text, QString::fromUtf8(e.text)) << e.row << "," << e.col;
        EXPECT_EQ(name, ColumnLetters(e.col + 1) + QString::number(e.row + 1));
        EXPECT_EQ(slot->Record(), nullptr) << "reading in place makes no record";
    }
    // "b" was entry 0 in the file and is entry 1 after sorting, while the cell that refers to file
    // position 0 still reads "b".
    EXPECT_EQ(globals.SST()[1]->String.Value(), QStringLiteral("b"));
    EXPECT_EQ(globals.SST()[1]->RefCount, 1);

    // The records read as the cells did, and stay the cells'.
    for (const Expected &e : cells) {
        TbiffCell *cell = sheet.GetCell(e.row, e.col);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(std::make_tuple(cell->Id(), cell->CellKind(), cell->AsString(), cell->AsVariant(), cell->CellName()),
                  inPlace(e.row, e.col)) << e.row << "," << e.col;
        // The first GetCell makes the record and the slot keeps it, so the second call gives the
        // same pointer.
        EXPECT_EQ(sheet.FindSlot(e.row, e.col)->Record(), cell);
        EXPECT_EQ(sheet.GetCell(e.row, e.col), cell);
    }
    EXPECT_EQ(globals.SST()[1]->RefCount, 1) << "the record holds the reference the cell held";
    EXPECT_EQ(sheet.Rows(1).Count(), 4);

    // A write goes to the record, and reading in place then reads the record.
    sheet.GetCell(0, 3)->SetAsFloat(7.25);
    EXPECT_EQ(std::get<2>(inPlace(0, 3)), QStringLiteral("7,25"));
    sheet.GetCell(0, 5)->SetAsString(QStringLiteral("a"));
    EXPECT_EQ(std::get<2>(inPlace(0, 5)), QStringLiteral("a"));
    // The write moved the cell's reference from "b" to "a", which the cell next to it uses too.
    EXPECT_EQ(globals.SST()[1]->RefCount, 0);
    EXPECT_EQ(globals.SST()[0]->RefCount, 2);
    file->Clear();
}

// Cells far apart, out of order, and added after the load: rows and columns span them, and the
// column lists follow every change.
TEST(XlsFile, SparseCellsAndTheirColumns)
{
    Loader loader;
    Book book;
    // The far corner comes first, so rows and columns must cope with the largest index before any
    // smaller one.
    book.sheets = {{QStringLiteral("S"), Number(65535, 255, 0, 1) + Number(300, 128, 0, 2) + Number(0, 0, 0, 3) +
                                             Blank(300, 4, 0) + Number(300, 0, 0, 4)}};
    auto file = loader.Stream(book.Stream());
    TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
    EXPECT_EQ(sheet.RowCount(), 65536);
    EXPECT_EQ(sheet.ColCount(), 256);
    EXPECT_EQ(sheet.GetCell(65535, 255)->AsFloat(), 1);
    EXPECT_EQ(sheet.Rows(300).Count(), 3);
    EXPECT_EQ(sheet.Rows(300).MinIndex, 0);
    EXPECT_EQ(sheet.Rows(300).MaxIndex, 128);
    EXPECT_EQ(sheet.Rows(299).Count(), 0);
    EXPECT_EQ(sheet.GetCell(300, 127), nullptr);
    EXPECT_EQ(sheet.Cols(255).Count(), 1);
    // The row number can be read from the column without asking for the cell.
    EXPECT_EQ(sheet.Cols(255).RowOf(0), 65535);
    EXPECT_EQ(sheet.Cols(0).Count(), 2);
    EXPECT_EQ(sheet.Cols(0).MinIndex, 0);
    EXPECT_EQ(sheet.Cols(0).MaxIndex, 300);
    // A column lists its cells by row, not in file order: row 0 first, then row 300.
    EXPECT_EQ(sheet.Cols(0).Items(1), sheet.GetCell(300, 0));
    EXPECT_EQ(sheet.Cols(5).Count(), 0);
    EXPECT_EQ(sheet.Cols(5).Index, -1);

    // Makes a NUMBER cell from its 14 bytes of data. The cast holds because biffNumber is a cell
    // record, and release hands the ownership straight to the new pointer.
    const auto number = [&sheet](int row, int col, double value) {
        std::unique_ptr<TbiffRecord> record = CreateRecord(&sheet, biffNumber, Bytes().u16(row).u16(col).u16(0).f64(value).data);
        return std::unique_ptr<TbiffCell>(static_cast<TbiffCell *>(record.release()));
    };
    // A new cell before the others in its column; one that takes a made record's place.
    sheet.AddCell(number(2, 128, 5));
    // Asking for the cell makes its record, so the AddCell below has a record to replace and not
    // only a value. The pointer is not used after that.
    TbiffCell *replaced = sheet.GetCell(0, 0);
    ASSERT_NE(replaced, nullptr);
    sheet.AddCell(number(0, 0, 6));
    EXPECT_EQ(sheet.GetCell(0, 0)->AsFloat(), 6);
    EXPECT_EQ(sheet.Rows(0).Count(), 1);
    EXPECT_EQ(sheet.Cols(128).Count(), 2);
    // Row 2 was added after row 300 and still comes first in the column.
    EXPECT_EQ(sheet.Cols(128).RowOf(0), 2);
    EXPECT_EQ(sheet.Cols(128).Items(1)->AsFloat(), 2);
    EXPECT_EQ(sheet.Cols(0).Items(0)->AsFloat(), 6);
    EXPECT_EQ(sheet.Rows(2).Index, 2);
}

// The cells read the workbook stream's own bytes: writing one copies its bytes first, so its
// twin in the stream and a second load from the same bytes keep the value of the file.
TEST(XlsFile, WritingACellLeavesTheStreamAlone)
{
    Loader loader;
    Book book;
    // Two cells with equal values, so a write that reached shared bytes would show in the second
    // one.
    book.sheets = {{QStringLiteral("S"), Number(0, 0, 0, 2.5) + Number(0, 1, 0, 2.5)}};
    const QByteArray stream = book.Stream();
    auto file = loader.Stream(stream);
    TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
    sheet.GetCell(0, 0)->SetAsFloat(7);
    EXPECT_EQ(sheet.GetCell(0, 0)->AsFloat(), 7);
    EXPECT_EQ(sheet.GetCell(0, 1)->AsFloat(), 2.5);
    auto again = loader.Stream(stream);
    EXPECT_EQ(again->Workbook()->WorkSheets(0)->GetCell(0, 0)->AsFloat(), 2.5);
    // The first workbook goes first; the second still reads its cells.
    file.reset();
    EXPECT_EQ(again->Workbook()->WorkSheets(0)->GetCell(0, 1)->AsFloat(), 2.5);
}

// Records of every size share blocks given back and taken again: interleaved lifetimes must
// never hand one block to two records or mix up their sizes.
TEST(XlsFile, RecordsOfManySizesLiveSideBySide)
{
    std::vector<std::unique_ptr<TbiffRecord>> records;
    // Four layouts in turn: a NUMBER of 14 bytes, an RK of 10, a FORMULA of 22 without tokens, and
    // a plain record of an unknown identifier whose size runs from 3 to 299 bytes. Each carries i,
    // so the check can tell whose data it sees.
    const auto make = [](int i) -> std::unique_ptr<TbiffRecord> {
        switch (i % 4) {
        case 0:
            return CreateRecord(nullptr, biffNumber, Bytes().u16(i).u16(1).u16(0).f64(i).data);
        case 1:
            return CreateRecord(nullptr, biffRK, Bytes().u16(i).u16(2).u16(0).u32((quint32(i) << 2) | 2).data);
        case 2:
            return CreateRecord(nullptr, biffFormula, Bytes().u16(i).u16(3).u16(0).f64(i).u16(0).u32(0).u16(0).data);
        default:
            return CreateRecord(nullptr, 0x7777, QByteArray(i % 300, char(i)));
        }
    };
    const auto check = [](const TbiffRecord &record, int i) {
        switch (i % 4) {
        case 0:
        case 1:
            return static_cast<const TbiffCell &>(record).Row() == i && static_cast<const TbiffCell &>(record).AsFloat() == i;
        case 2:
            return static_cast<const TbiffFormula &>(record).Value() == QVariant(double(i));
        default:
            // The record is filled with the low byte of i, so its last byte shows both that the
            // size is right and that no neighbour has written over the end.
            return record.DataSize() == i % 300 && (i % 300 == 0 || record.Byte(i % 300 - 1) == quint8(i));
        }
    };
    for (int i = 0; i < 4000; ++i)
        records.push_back(make(i));
    // Steps of 3 against a cycle of 4 free records of each layout. All of them are freed before
    // the first is made again, so the new ones can take up the blocks given back.
    for (int i = 0; i < 4000; i += 3)
        records[size_t(i)].reset();
    for (int i = 0; i < 4000; i += 3)
        records[size_t(i)] = make(i);
    // The untouched two thirds are checked too, since a block handed out twice would spoil one of
    // those or a new one.
    for (int i = 0; i < 4000; ++i)
        ASSERT_TRUE(check(*records[size_t(i)], i)) << i;
}

TEST(XlsFile, ArrayFormulaMayStandBetweenAFormulaAndItsText)
{
    Loader loader;
    Book book;
    // The formula must go on waiting for its text while the ARRAY record (0x0221) passes.
    book.sheets = {{QStringLiteral("S"), Formula(0, 0, 0, SpecialResult(0)) + Rec(0x0221, QByteArray(14, 0)) +
                                             StringRec(QStringLiteral("abc"))}};
    auto file = loader.Stream(book.Stream());
    EXPECT_EQ(Text(*file->Workbook()->WorkSheets(0), 0, 0), QStringLiteral("abc"));
}

TEST(XlsFile, CompoundAndBareStreamsReadAlike)
{
    Loader loader;
    Book book;
    book.strings = {QStringLiteral("x")};
    book.sheets = {{QStringLiteral("One"), LabelSst(0, 0, 0, 0)}, {QStringLiteral("Two"), Number(1, 1, 0, 2.5)}};
    // Zeros after the last EOF stand for the padding that some writers leave; both forms of the
    // file have to ignore it.
    const QByteArray stream = book.Stream() + QByteArray(600, 0);
    const QString path = loader.Path(QStringLiteral("compound.xls"));
    {
        TCompoundFileWriter writer(path);
        // A stream of the older version beside the real one. Its BOF has version 0x0500, which the
        // reader refuses, so the test passes only if "Workbook" is the stream taken.
        writer.WriteStream(QStringLiteral("Book"), Bof(5, 0x0500) + Eof());
        writer.WriteStream(QStringLiteral("Workbook"), stream);
        writer.Commit();
    }
    for (const QString &p : {path, loader.Write(stream)}) {
        auto file = loader.File(p);
        TxlsWorkbook &wb = *file->Workbook();
        ASSERT_EQ(wb.WorkSheetCount(), 2);
        EXPECT_EQ(wb.WorkSheets(1)->SheetName(), QStringLiteral("Two"));
        EXPECT_EQ(wb.WorkSheets(1)->SheetIndex, 1);
        EXPECT_EQ(Text(*wb.WorkSheets(0), 0, 0), QStringLiteral("x"));
        EXPECT_EQ(wb.WorkSheets(1)->GetCell(1, 1)->AsFloat(), 2.5);
        // Sheet names are found without regard to case, unlike the stream name checked at the end.
        EXPECT_EQ(SheetIndexByName(wb, QStringLiteral("TWO")), 1);
        EXPECT_EQ(SheetIndexByName(wb, QStringLiteral("Three")), -1);
        file->Clear();
        EXPECT_FALSE(file->Loaded());
        // The workbook object outlives Clear and is filled again by Load under the same file name,
        // so the reference stays usable throughout.
        EXPECT_EQ(wb.WorkSheetCount(), 0);
        file->Load();
        EXPECT_EQ(wb.WorkSheetCount(), 2);
    }

    // The name is compared as written.
    const QString upper = loader.Path(QStringLiteral("upper.xls"));
    {
        TCompoundFileWriter writer(upper);
        writer.WriteStream(QStringLiteral("WORKBOOK"), stream);
        writer.Commit();
    }
    const auto failure = loader.Failure(upper);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->first, QStringLiteral("File %1 is not an Excel Workbook").arg(upper));
}

TEST(XlsFile, FormatsRenumberedAfterTheBuiltIns)
{
    Loader loader;
    Book book;
    // FORMAT records for 164 and for the built-in 8; XFs with those, a plain built-in, and an
    // index that no FORMAT record defines.
    book.formats = {{164, QStringLiteral("0.0")}, {8, QStringLiteral("$#,##0.00_);[Red]($#,##0.00)")}};
    book.xfs = {0, 164, 8, 14, 170};
    book.sheets = {{QStringLiteral("S"), QByteArray()}};
    auto file = loader.Stream(book.Stream());
    const TbiffXFList &xfs = file->Workbook()->Globals()->XFs();
    ASSERT_EQ(xfs.size(), 5u);
    // The formats that have FORMAT records are numbered from 50 in their order, so 164 becomes 50,
    // and 8 becomes 51 because its own record goes before the built-in one. 14 has no record and
    // keeps its number; 170 is defined nowhere and gives -1.
    const int numbers[] = {0, 50, 51, 14, -1};
    for (size_t i = 0; i < xfs.size(); ++i)
        EXPECT_EQ(xfs[i]->FormatNumber(), numbers[i]) << i;
    EXPECT_FALSE(file->Workbook()->Globals()->IsDateXF(2));
    EXPECT_TRUE(file->Workbook()->Globals()->IsDateXF(3));
    // There are five XFs, so index 5 lies just past the end; it counts as no date and does not
    // fail.
    EXPECT_FALSE(file->Workbook()->Globals()->IsDateXF(5));
}

// ---- helpers ----

TEST(XlsHelpers, ColumnLettersAndNumbers)
{
    // Columns count from 1 in base 26 without a zero digit: 702 is 26 * 26 + 26, or ZZ. Numbers
    // outside 1 to 702 have no letters, and since they share the empty text they are not read
    // back.
    const std::pair<int, const char *> letters[] = {{1, "A"},  {26, "Z"},  {27, "AA"}, {52, "AZ"},
                                                    {53, "BA"}, {256, "IV"}, {702, "ZZ"}, {0, ""},
                                                    {703, ""}};
    for (const auto &[n, text] : letters) {
        EXPECT_EQ(ColumnLetters(n), QLatin1String(text)) << n;
        if (*text) {
            EXPECT_EQ(ColumnNumber(QLatin1String(text)), n) << text;
        }
    }
    EXPECT_EQ(ColumnNumber(QString()), 0);
    // The digit adds nothing but still moves the A up one place: 1 * 26 + 0 = 26.
    EXPECT_EQ(ColumnNumber(QStringLiteral("A1")), 26);
    // A text too long for an int stops at the largest value and does not overflow.
    EXPECT_EQ(ColumnNumber(QStringLiteral("ZZZZZZZZZZZZZZZ")), INT_MAX);
}

TEST(XlsHelpers, ErrorCodesAndTexts)
{
    const std::pair<int, const char *> codes[] = {{0, "#NULL!"},  {7, "#DIV/0!"}, {15, "#VALUE!"}, {23, "#REF!"},
                                                  {29, "#NAME?"}, {36, "#NUM!"},  {42, "#N/A"}};
    for (const auto &[code, text] : codes) {
        EXPECT_EQ(ErrorCodeToText(code), QLatin1String(text));
        EXPECT_EQ(ErrorTextToCode(QLatin1String(text)), code);
    }
    // The two directions treat the unknown differently: a strange code falls back to #NULL!, while
    // a strange text throws.
    EXPECT_EQ(ErrorCodeToText(99), QStringLiteral("#NULL!"));
    try {
        ErrorTextToCode(QStringLiteral("#OOPS"));
        FAIL();
    } catch (const ExlsFileError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid cell error code: '#OOPS'"));
    }
}

} // namespace
