// The text export's four layouts: golden files, read back by Python's csv module and by ssconvert,
// the edge cases of the layouts, the DIF count, aborts and the settings section.
#include "export/ZorbexASCII.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "platform/ini/IniFile.h"
#include "tests/export/TextExportFixtures.h"
#include "tests/support/DbTestSupport.h"

#include <QDate>
#include <QFileInfo>
#include <QJsonObject>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

class TextExport : public ::testing::Test
{
protected:
    // Runs the export into a fresh file named after the layout; the file's bytes.
    QByteArray Run(TZorbexASCII &e)
    {
        static const char *ext[] = {"txt", "csv", "dif", "slk"};
        path = ExportInto(e, FreshDir(QStringLiteral("text")), QStringLiteral("out.") + ext[e.ExportType()]);
        return ReadAll(path);
    }
    QStringList RunLines(TZorbexASCII &e) { return CrLfLines(QString::fromUtf8(Run(e))); }

    QString path;
};

// A (string) and B (integer) with the records (a, 1) and (b, 1234).
void FillAB(DbMemDataSet &set)
{
    set.AddFieldDef(QStringLiteral("A"), DbFieldType::String, 1);
    set.AddFieldDef(QStringLiteral("B"), DbFieldType::Integer);
    set.Open();
    set.AppendRecord({QStringLiteral("a"), 1});
    set.AppendRecord({QStringLiteral("b"), 1234});
    set.First();
}

// One string column s holding Values, one record each.
void FillStrings(DbMemDataSet &set, const QStringList &values)
{
    set.AddFieldDef(QStringLiteral("s"), DbFieldType::String, 100);
    set.Open();
    for (const QString &v : values)
        set.AppendRecord({v});
    set.First();
}

} // namespace

TEST_F(TextExport, GoldenFilesOfTheFourLayouts)
{
    DbMemDataSet set;
    FillAB(set);
    for (TZorbexASCIIType type : {etTXT, etCSV, etDIF, etSYLK}) {
        SCOPED_TRACE(int(type));
        TZorbexASCII e;
        e.SetDataSet(&set);
        e.SetExportType(type);
        e.SetTitle(QStringLiteral("T"));
        TStringList header({"H"}), footer({"F"}), widths({"A=1", "B=1"});
        e.SetHeader(&header);
        e.SetFooter(&footer);
        e.SetColumnsWidth(&widths);
        e.SetAutoCalcColWidth(false);
        e.SetCSVComma(QLatin1Char(','));
        static const char *golden[] = {"ascii.txt", "ascii.csv", "ascii.dif", "ascii.slk"};
        // Exact values in every layout (no format was set); the fixed width of 1 does not cut 1234.
        EXPECT_EQ(Run(e), Golden(QString::fromLatin1(golden[type])));
    }
}

TEST_F(TextExport, PythonCsvReadsBackEveryValue)
{
    const QStringList values = {
        QStringLiteral("say \"hi\""), QStringLiteral("a,b;c\td"), QStringLiteral("line1\r\nline2"), QStringLiteral("lf\nonly"),
        QStringLiteral("  edge blanks  "), QStringLiteral("é"), QStringLiteral("Ж"), QStringLiteral("日本"),
        QStringLiteral("😀"), QStringLiteral("'single'"), QString(),
    };
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    set.AddFieldDef(QStringLiteral("value"), DbFieldType::String, 100);
    set.Open();
    for (int i = 0; i < values.size(); ++i)
        set.AppendRecord({i + 1, values[i].isNull() ? QVariant() : QVariant(values[i])});
    set.First();

    struct Case {
        QChar comma, quote;
    };
    for (const Case c : {Case{u',', u'"'}, Case{u';', u'"'}, Case{u'\t', u'"'}, Case{u',', u'\''}}) {
        SCOPED_TRACE(QStringLiteral("separator %1 quote %2").arg(c.comma).arg(c.quote).toStdString());
        TZorbexASCII e;
        e.SetDataSet(&set);
        e.SetExportType(etCSV);
        e.SetCSVComma(c.comma);
        e.SetCSVQuote(c.quote);
        e.Formats()->SetNullString(QStringLiteral("(null)"));
        const QByteArray bytes = Run(e);
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
        const QList<QStringList> rows = ReadCsv(path, c.comma, c.quote);
        ASSERT_EQ(rows.size(), values.size() + 1);
        EXPECT_EQ(rows[0], (QStringList{"id", "value"}));
        for (int i = 0; i < values.size(); ++i)
            EXPECT_EQ(rows[i + 1], (QStringList{QString::number(i + 1), values[i].isNull() ? QStringLiteral("(null)") : values[i]}));
    }

    // Without quoting the values are written bare: a separator inside one is not escaped.
    TZorbexASCII bare;
    bare.SetDataSet(&set);
    bare.SetExportType(etCSV);
    bare.SetCSVComma(QLatin1Char(','));
    bare.SetCSVQuoteStrings(false);
    bare.SetExportRecCount(2);
    EXPECT_EQ(Run(bare), QByteArray("id,value\r\n1,say \"hi\"\r\n2,a,b;c\td\r\n"));
    // A quote of #0 turns quoting off too.
    bare.SetCSVQuoteStrings(true);
    bare.SetCSVQuote(QChar(0));
    bare.SetExportRecCount(1);
    EXPECT_EQ(Run(bare), QByteArray("id,value\r\n1,say \"hi\"\r\n"));
}

TEST_F(TextExport, SsconvertReadsTheDIFAndSYLKCellTexts)
{
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("text"), DbFieldType::String, 40);
    set.AddFieldDef(QStringLiteral("int"), DbFieldType::Integer);
    set.AddFieldDef(QStringLiteral("float"), DbFieldType::Float);
    set.AddFieldDef(QStringLiteral("date"), DbFieldType::Date);
    set.AddFieldDef(QStringLiteral("null"), DbFieldType::Integer);
    set.Open();
    set.AppendRecord({QStringLiteral("café naïve Straße ©"), 1234, 1234.5, QDate(2004, 3, 22), QVariant()});
    set.AppendRecord({QStringLiteral("say \"hi\"; x;y"), -5, -0.25, QDate(1999, 12, 31), QVariant()});
    set.AppendRecord({QStringLiteral("two\r\nlines\nthree"), 0, 0.0, QDate(2024, 2, 29), QVariant()});
    set.First();

    for (TZorbexASCIIType type : {etDIF, etSYLK}) {
        SCOPED_TRACE(int(type));
        TZorbexASCII e;
        e.SetDataSet(&set);
        e.SetExportType(type);
        e.Formats()->SetDateFormat(QStringLiteral("dd.MM.yyyy"));
        e.Formats()->SetNullString(QStringLiteral("(null)"));
        const QByteArray bytes = Run(e);
        EXPECT_TRUE(bytes.contains("caf\xE9 na\xEFve Stra\xDF" "e \xA9")) << "code page 1252";
        const QString csv = path + QStringLiteral(".csv");
        const ToolRun r = RunTool(QStringLiteral("ssconvert"), {path, csv});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QList<QStringList> rows = ReadCsv(csv, QStringLiteral(","), QStringLiteral("\""));
        // Numbers go as their exact values (no number format was set); dates are strings in both
        // (ssconvert reads a DIF string that looks like a month-first date as one, so the days here
        // are beyond 12). DIF has a blank for a line break; SYLK's escaped line breaks are read by
        // LibreOffice (LineBreaksAreKeptInSYLKAndNamedInDIFAndFixedWidth), not by ssconvert.
        QList<QStringList> expected = {
            {"text", "int", "float", "date", "null"},
            {QStringLiteral("café naïve Straße ©"), "1234", "1234.5", "22.03.2004", "(null)"},
            {QStringLiteral("say \"hi\"; x;y"), "-5", "-0.25", "31.12.1999", "(null)"},
            {QStringLiteral("two lines three"), "0", "0", "29.02.2024", "(null)"},
        };
        if (type == etSYLK && rows.size() == expected.size())
            rows[3][0] = expected[3][0];
        EXPECT_EQ(rows, expected);

        // A character code page 1252 lacks raises, naming the column and the character.
        set.Last();
        set.Edit();
        set.FieldByName(QStringLiteral("text")).SetAsString(QStringLiteral("Жук"));
        set.Post();
        try {
            Run(e);
            ADD_FAILURE() << "no exception";
        } catch (const Exception &x) {
            EXPECT_EQ(x.Message(), QStringLiteral("The character \"Ж\" (U+0416) in column \"text\" cannot be written in code page 1252"));
        }
        set.Edit();
        set.FieldByName(QStringLiteral("text")).SetAsString(QStringLiteral("two\r\nlines\nthree"));
        set.Post();
        set.First();
    }
}

// A line break inside a text: SYLK carries it in its escape, which LibreOffice reads back as the
// line break; DIF and the fixed-width text cannot, and the run's log names the values changed.
TEST_F(TextExport, LineBreaksAreKeptInSYLKAndNamedInDIFAndFixedWidth)
{
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    set.AddFieldDef(QStringLiteral("note"), DbFieldType::String, 40);
    set.Open();
    set.AppendRecord({1, QStringLiteral("one line")});
    set.AppendRecord({2, QStringLiteral("two\r\nlines\nthree\rfour")});
    set.AppendRecord({3, QStringLiteral("semi;colon\nand\ttab")});
    set.First();

    {
        SCOPED_TRACE("SYLK");
        TZorbexASCII e;
        e.SetDataSet(&set);
        e.SetExportType(etSYLK);
        const QByteArray bytes = Run(e);
        EXPECT_TRUE(bytes.contains("C;X2;Y3;K\"two\x1b :lines\x1b :three\x1b :four\"\r\n")) << bytes.toStdString();
        EXPECT_TRUE(bytes.contains("C;X2;Y4;K\"semi;;colon\x1b :and\ttab\"\r\n")) << bytes.toStdString();
        EXPECT_EQ(e.Notes(), QStringList());
        const QList<QStringList> rows = LibreOfficeRows(path, FreshDir(QStringLiteral("text-lo")));
        EXPECT_EQ(rows, (QList<QStringList>{{"id", "note"},
                                            {"1", "one line"},
                                            {"2", "two\nlines\nthree\nfour"},
                                            {"3", "semi;colon\nand\ttab"}}));
    }
    {
        SCOPED_TRACE("DIF");
        TZorbexASCII e;
        e.SetDataSet(&set);
        e.SetExportType(etDIF);
        e.SetTitle(QStringLiteral("a\ntitle"));
        Run(e);
        const ToolRun r = RunTool(QStringLiteral("ssconvert"), {path, path + QStringLiteral(".csv")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(ReadCsv(path + QStringLiteral(".csv"), QStringLiteral(","), QStringLiteral("\"")).mid(2),
                  (QList<QStringList>{{"2", "two lines three four"}, {"3", "semi;colon and\ttab"}}));
        EXPECT_EQ(e.Notes(), (QStringList{QStringLiteral("DIF cannot hold a line break inside a text: the title is written with "
                                                         "a blank for each line break."),
                                          QStringLiteral("DIF cannot hold a line break inside a text: 2 values of column "
                                                         "\u201Cnote\u201D (row 2, row 3) are written with a blank for each "
                                                         "line break.")}));
    }
    {
        SCOPED_TRACE("fixed width");
        TZorbexASCII e;
        e.SetDataSet(&set);
        e.SetExportType(etTXT);
        QStringList lines = RunLines(e).mid(1);
        for (QString &line : lines)
            line = line.simplified();
        EXPECT_EQ(lines, (QStringList{"1 one line", "2 two lines three four", "3 semi;colon and tab"}));
        EXPECT_EQ(e.Notes(), QStringList{QStringLiteral("A fixed-width text cannot hold a line break or tab inside a value: 2 "
                                                        "values of column \u201Cnote\u201D (row 2, row 3) are written with a "
                                                        "blank for each line break and tab.")});
    }
}

// DIF and SYLK in the code page the user chooses: Cyrillic in windows-1251 reads back through
// ssconvert. Its DIF and SYLK readers take every byte as a Latin-1 character (they know no other
// code page), so its cells are taken back to their bytes and read in the code page written.
// SYLK numbers are number cells: ssconvert's own workbook of the file has them as numbers.
TEST_F(TextExport, CyrillicInTheChosenCodePageAndSYLKNumbersAsNumbers)
{
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("name"), DbFieldType::String, 40);
    set.AddFieldDef(QStringLiteral("qty"), DbFieldType::Largeint);
    set.AddFieldDef(QStringLiteral("price"), DbFieldType::Float);
    set.Open();
    set.AppendRecord({QStringLiteral("Привет, мир; «ёЁ»"), QStringLiteral("-9223372036854775808"), -0.000000000325});
    set.AppendRecord({QStringLiteral("Щука"), QStringLiteral("9223372036854775807"), 1.7976931348623157e308});
    set.AppendRecord({QStringLiteral("plain"), 1, 2.5});
    set.First();
    const QList<QStringList> expected = {
        {"name", "qty", "price"},
        {QStringLiteral("Привет, мир; «ёЁ»"), "-9223372036854775808", "-3.25E-10"},
        {QStringLiteral("Щука"), "9223372036854775807", "1.7976931348623157E+308"},
        {"plain", "1", "2.5"},
    };
    for (TZorbexASCIIType type : {etDIF, etSYLK}) {
        SCOPED_TRACE(int(type));
        TZorbexASCII e;
        e.SetDataSet(&set);
        e.SetExportType(type);
        e.SetCodePage(1251);
        EXPECT_EQ(e.CodePage(), 1251);
        const QByteArray bytes = Run(e);
        EXPECT_TRUE(bytes.contains("\xD9\xF3\xEA\xE0")) << "Щука in code page 1251";
        const QString csv = path + QStringLiteral(".csv");
        const ToolRun r = RunTool(QStringLiteral("ssconvert"), {path, csv});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QList<QStringList> rows;
        for (const QStringList &row : ReadCsv(csv, QStringLiteral(","), QStringLiteral("\""))) {
            QStringList cells;
            for (const QString &cell : row)
                cells << QStringDecoder("windows-1251").decode(cell.toLatin1());
            rows << cells;
        }
        // Numbers keep every digit: the BIGINT extremes, which a double cannot hold, as text.
        EXPECT_EQ(rows, expected);
    }

    // SYLK: numbers as number cells, texts (and numbers a double cannot hold) as text cells, in
    // the file and in ssconvert's workbook.
    TZorbexASCII e;
    e.SetDataSet(&set);
    e.SetExportType(etSYLK);
    e.SetCodePage(1251);
    const QStringList lines = CrLfLines(QString::fromLatin1(Run(e)));
    EXPECT_EQ(lines.mid(4, 3), (QStringList{QStringLiteral("C;X1;Y2;K\"") + QString::fromLatin1(QStringEncoder("windows-1251").encode(QStringLiteral("Привет, мир;; «ёЁ»"))) + QStringLiteral("\""),
                                           "C;X2;Y2;K\"-9223372036854775808\"", "C;X3;Y2;K-3.25e-10"}));
    const QString xls = path + QStringLiteral(".xls");
    ASSERT_EQ(RunTool(QStringLiteral("ssconvert"), {path, xls}).code, 0);
    const ToolRun read = RunTool(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/export/xlrd-book"), xls});
    ASSERT_EQ(read.code, 0) << read.err.toStdString();
    QStringList types;
    for (const QJsonValue &cell : QJsonDocument::fromJson(read.out)
                                      .object()[QStringLiteral("sheets")].toArray()[0].toObject()[QStringLiteral("cells")]
                                      .toArray())
        types << QStringLiteral("%1%2:%3").arg(cell.toArray()[0].toInt()).arg(cell.toArray()[1].toInt()).arg(cell.toArray()[2].toInt());
    // xlrd's types: 1 text, 2 number.
    EXPECT_EQ(types.join(QLatin1Char(' ')), QStringLiteral("00:1 01:1 02:1 10:1 11:1 12:2 20:1 21:1 22:2 30:1 31:2 32:2"));
}

TEST_F(TextExport, NumbersOfServerColumnsKeepEveryDigitInDIF)
{
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE n (bu BIGINT UNSIGNED, de DECIMAL(30,10), d DOUBLE, f DOUBLE, i INT)"));
    db.exec(QStringLiteral("INSERT INTO n VALUES (18446744073709551615, -12345678901234567890.1234567890, -1.5e20, 0.1, NULL)"));
    DbConnection connection;
    ConfigureConnection(connection, db.name());
    DbSession session(&connection);
    DbQueryDataSet set(&session);
    set.SetSQL(QStringLiteral("SELECT * FROM n"));
    set.Open();
    TZorbexASCII e;
    e.SetDataSet(&set);
    e.SetExportType(etDIF);
    e.SetAllowCaptions(false);
    const QStringList lines = RunLines(e);
    const QStringList tuple = lines.mid(12, 13);
    // A number a double cannot hold whole is a string of its digits alone; the others are numbers.
    EXPECT_EQ(tuple, (QStringList{"-1,0", "BOT", "1,0", "\"18446744073709551615\"", "1,0",
                                  "\"-12345678901234567890.1234567890\"", "0,-1.5e20", "V", "0,0.1", "V", "1,0", "\"\"",
                                  "-1,0"}));
}

TEST_F(TextExport, EdgeCasesOfTheLayouts)
{
    DbMemDataSet set;
    FillAB(set);
    TZorbexASCII e;
    e.SetDataSet(&set);

    // SYLK rows start at Y2 under the captions, at Y1 without them.
    e.SetExportType(etSYLK);
    EXPECT_EQ(RunLines(e).at(3), QStringLiteral("C;X1;Y2;K\"a\""));
    e.SetAllowCaptions(false);
    EXPECT_EQ(RunLines(e).at(1), QStringLiteral("C;X1;Y1;K\"a\""));
    e.SetAllowCaptions(true);

    // The DIF title line is "" without a title.
    e.SetExportType(etDIF);
    EXPECT_EQ(RunLines(e).mid(0, 3), (QStringList{"TABLE", "0,1", "\"\""}));

    // A run of another layout turns AutoCalcColWidth off; etTXT turns it on again.
    e.SetExportType(etTXT);
    EXPECT_TRUE(e.AutoCalcColWidth());
    e.SetExportType(etCSV);
    EXPECT_TRUE(e.AutoCalcColWidth());
    Run(e);
    EXPECT_FALSE(e.AutoCalcColWidth());
    e.SetExportType(etTXT);
    EXPECT_TRUE(e.AutoCalcColWidth());

    // Widths come from the longest caption or raw text; no spacing runs the columns together.
    set.Field(0)->SetDisplayWidth(0);
    set.Field(1)->SetDisplayWidth(0);
    e.SetTXTSpacing(0);
    EXPECT_EQ(RunLines(e), (QStringList{"A   B", "a   1", "b1234"}));
    e.SetTXTSpacing(2);
    TStringList align({"A=c", "B=Left"});
    e.SetColumnsAlign(&align);
    EXPECT_EQ(RunLines(e), (QStringList{"A  B     ", "a  1     ", "b  1234  "}));
}

TEST_F(TextExport, FixedWidthsCountCharacters)
{
    DbMemDataSet set;
    FillStrings(set, {QStringLiteral("日本"), QStringLiteral("😀x"), QStringLiteral("é"), QStringLiteral("😀😀😀")});
    set.Field(0)->SetDisplayWidth(0);
    TZorbexASCII e;
    e.SetDataSet(&set);
    e.SetTXTSpacing(1);
    TStringList align({"s=C"});
    e.SetColumnsAlign(&align);
    EXPECT_EQ(RunLines(e), (QStringList{QStringLiteral(" s  "), QStringLiteral("日本  "), QStringLiteral("😀x  "),
                                        QStringLiteral(" é  "), QStringLiteral("😀😀😀 ")}));
}

TEST_F(TextExport, TheDIFCountFollowsTheRunsRules)
{
    DbMemDataSet set;
    FillNumbered(set, 10);
    TZorbexASCII e;
    e.SetDataSet(&set);
    e.SetExportType(etDIF);
    e.SetSkipRecCount(2);
    e.SetExportRecCount(5);
    QStringList log;
    TRecordingExport::Listen(&e, log);
    QStringList lines = RunLines(e);
    EXPECT_EQ(lines.mid(6, 2), (QStringList{"TUPLES", "0,6"})) << "five records and the captions";
    EXPECT_EQ(log.join(QLatin1Char(' ')),
              QStringLiteral("Begin Skipped1 Skipped2 Fetched1 Fetched2 Fetched3 Fetched4 Fetched5 Skipped1 Skipped2 "
                             "Exported0 Exported1 Exported2 Exported3 Exported4 End"));
    EXPECT_EQ(lines.count(QStringLiteral("BOT")), 6);

    // Without the move to the first record the count starts where the run does, and returns
    // there: from record 7, two records are left after the skip.
    log.clear();
    set.SetRecNo(7);
    e.SetGoToFirstRecord(false);
    lines = RunLines(e);
    EXPECT_EQ(lines.mid(6, 2), (QStringList{"TUPLES", "0,3"}));
    EXPECT_EQ(log.join(QLatin1Char(' ')),
              QStringLiteral("Begin Skipped1 Skipped2 Fetched1 Fetched2 Skipped1 Skipped2 Exported0 Exported1 End"));
    EXPECT_EQ(lines.count(QStringLiteral("BOT")), 3);

    e.SetGoToFirstRecord(true);
    e.SetAllowCaptions(false);
    e.SetCurrentRecordOnly(true);
    EXPECT_EQ(RunLines(e).at(7), QStringLiteral("0,1"));
    e.SetCurrentRecordOnly(false);
    e.SetExportRecCount(0);
    EXPECT_EQ(RunLines(e).at(7), QStringLiteral("0,8"));

    // An abort while counting ends the document as a table without tuples (a file target then
    // writes no file); a handler that lets the export go on gets the whole count.
    log.clear();
    e.OnFetchedRecord = [&](QObject *, int n) {
        log << QStringLiteral("Fetched%1").arg(n);
        if (n == 3)
            e.Abort();
    };
    lines = CrLfLines(QString::fromUtf8(ExportToBytes(e)));
    EXPECT_EQ(lines.mid(6), (QStringList{"TUPLES", "0,0", "\"\"", "DATA", "0,0", "\"\"", "-1,0", "EOD"}));
    EXPECT_EQ(log.join(QLatin1Char(' ')), QStringLiteral("Begin Skipped1 Skipped2 Fetched1 Fetched2 Fetched3"));
    e.OnStopExport = [](QObject *, bool &CanContinue) { CanContinue = true; };
    EXPECT_EQ(RunLines(e).at(7), QStringLiteral("0,8"));
}

TEST_F(TextExport, AnAbortEndsEachLayoutOnce)
{
    DbMemDataSet set;
    FillNumbered(set, 5);
    for (TZorbexASCIIType type : {etTXT, etCSV, etDIF, etSYLK}) {
        SCOPED_TRACE(int(type));
        TZorbexASCII e;
        e.SetDataSet(&set);
        e.SetExportType(type);
        TStringList footer({"F"});
        e.SetFooter(&footer);
        e.OnExportedRecord = [&e](QObject *, int n) {
            if (n == 1)
                e.Abort();
        };
        // Into a stream the document is ended once; into a file, nothing is written.
        const QStringList lines = CrLfLines(QString::fromUtf8(ExportToBytes(e)));
        EXPECT_TRUE(e.Aborted());
        Run(e);
        EXPECT_TRUE(e.Aborted());
        EXPECT_FALSE(QFileInfo::exists(path));
        static const char *last[] = {"F", "F", "EOD", "E"};
        EXPECT_EQ(lines.last(), QString::fromLatin1(last[type]));
        EXPECT_EQ(lines.count(lines.last()), 1);
        // Two whole records went out, the third none of its cells.
        EXPECT_FALSE(lines.join(QLatin1Char('|')).contains(QStringLiteral("r3")));
        EXPECT_TRUE(lines.join(QLatin1Char('|')).contains(QStringLiteral("r2")));
    }
}

TEST(TextExportSettings, TheASCIISectionsRoundTrip)
{
    TZorbexASCII e;
    e.SetExportType(etCSV);
    e.SetCSVComma(QLatin1Char('\t'));
    e.SetCSVQuote(QChar(0));
    e.SetCSVQuoteStrings(false);
    e.SetTXTSpacing(3);
    e.SetAutoCalcColWidth(true);
    e.SetCodePage(1251);
    TStringList align({"id=R", "name=C"}), widths({"id=4"});
    e.SetColumnsAlign(&align);
    e.SetColumnsWidth(&widths);
    TMemIniFile ini(QString{});
    e.SaveProperties(ini);
    const QStringList lines = ini.Lines();
    const qsizetype at = lines.indexOf(QStringLiteral("[ASCII]"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines.mid(at), (QStringList{"[ASCII]", "ExportType=1", "Comma=#9", "Quote=#0", "QuoteStrings=0", "Spacing=3",
                                          "AutoCalcColWidth=1", "CodePage=1251", "", "[ALIGN]", "line0=id=R",
                                          "line1=name=C", "",
                                          "[WIDTH]", "line0=id=4", ""}));

    TZorbexASCII loaded;
    loaded.LoadProperties(ini);
    EXPECT_EQ(loaded.ExportType(), etCSV);
    EXPECT_EQ(loaded.CSVComma(), QLatin1Char('\t'));
    EXPECT_EQ(loaded.CSVQuote(), QChar(0));
    EXPECT_FALSE(loaded.CSVQuoteStrings());
    EXPECT_EQ(loaded.TXTSpacing(), 3);
    EXPECT_TRUE(loaded.AutoCalcColWidth());
    loaded.SetExportType(etDIF);
    EXPECT_EQ(loaded.CodePage(), 1251);
    EXPECT_EQ(loaded.ColumnsAlign()->List(), align.List());
    EXPECT_EQ(loaded.ColumnsWidth()->List(), widths.List());

    // The layout is read through its setter: etTXT turns AutoCalcColWidth on unless the file says
    // otherwise, and an ordinal beyond the layouts changes nothing.
    TMemIniFile txt(QString{});
    txt.SetLines({"[ASCII]", "ExportType=0", "Comma=;"});
    loaded.SetAutoCalcColWidth(false);
    loaded.LoadProperties(txt);
    EXPECT_EQ(loaded.ExportType(), etTXT);
    EXPECT_TRUE(loaded.AutoCalcColWidth());
    EXPECT_EQ(loaded.CSVComma(), QLatin1Char(';'));
    txt.SetLines({"[ASCII]", "ExportType=9"});
    loaded.LoadProperties(txt);
    EXPECT_EQ(loaded.ExportType(), etTXT);
}
