// Numbers and date-times of server columns through the spreadsheet-like targets (DIF, SYLK and the
// workbook), read back by ssconvert and xlrd: a number a double cannot hold whole keeps every
// digit as a text cell, and the last moment of a day never becomes the next day.
#include "export/ZorbexASCII.h"
#include "export/ZorbexXLS.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "tests/export/TextExportFixtures.h"
#include "tests/export/XlsExportFixtures.h"
#include "tests/support/DbTestSupport.h"

#include <gtest/gtest.h>

using namespace tidewell::test;
using namespace tidewell::test::xlsout;

namespace {

class SpreadsheetCells : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureConnection(connection, db.name());
        db.exec(QStringLiteral("CREATE TABLE n (id INT, b BIGINT, ub BIGINT UNSIGNED, de DECIMAL(30,10), d DOUBLE, "
                               "at DATETIME(6))"));
        db.exec(QStringLiteral(
            "INSERT INTO n VALUES "
            "(1, -9223372036854775808, 18446744073709551615, 99999999999999999999.9999999999, 0.1, "
            "'9999-12-31 23:59:59.999999'), "
            "(2, 9223372036854775807, 9007199254740993, -12345678901234567890.1234567890, -1.5e20, "
            "'2024-01-15 10:30:45.700000'), "
            "(3, 9007199254740992, 0, 2.5, 1.7976931348623157e308, '2024-01-15 23:59:59.600000')"));
        set.SetSQL(QStringLiteral("SELECT * FROM n ORDER BY id"));
        set.Open();
        folder = FreshDir(QStringLiteral("spreadsheet-cells"));
    }

    TestDatabase db;
    DbConnection connection;
    DbSession session{&connection};
    DbQueryDataSet set{&session};
    QString folder;
};

// xlrd's cell types of ssconvert's own workbook of a file, row by row: 1 text, 2 number.
QStringList CellTypes(const QString &Path)
{
    const QString xls = Path + QStringLiteral(".xls");
    EXPECT_EQ(RunTool(QStringLiteral("ssconvert"), {Path, xls}).code, 0);
    QStringList rows;
    for (const QJsonValue &v : Xlrd(xls)[QStringLiteral("sheets")].toArray()[0].toObject()[QStringLiteral("cells")].toArray()) {
        const QJsonArray c = v.toArray();
        while (rows.size() <= c[0].toInt())
            rows << QString();
        rows[c[0].toInt()] += QString::number(c[2].toInt());
    }
    return rows;
}

} // namespace

TEST_F(SpreadsheetCells, DIFAndSYLKKeepEveryDigitOfBigNumbers)
{
    const QList<QStringList> expected = {
        {"id", "b", "ub", "de", "d"},
        {"1", "-9223372036854775808", "18446744073709551615", "99999999999999999999.9999999999", "0.1"},
        {"2", "9223372036854775807", "9007199254740993", "-12345678901234567890.1234567890", "-150000000000000000000"},
        {"3", "9007199254740992", "0", "2.5", "1.7976931348623157E+308"},
    };
    TStringList fields({"id", "b", "ub", "de", "d"});
    for (TZorbexASCIIType type : {etDIF, etSYLK}) {
        SCOPED_TRACE(int(type));
        TZorbexASCII e;
        set.First();
        e.SetDataSet(&set);
        e.SetExportType(type);
        e.SetExportedFields(&fields);
        const QString path = ExportInto(e, folder, type == etDIF ? QStringLiteral("n.dif") : QStringLiteral("n.slk"));
        // LibreOffice shows the text cells of the numbers a double cannot hold (b, ub and de of
        // the first two rows) by their digits alone, no mark of typed text before them.
        const QList<QStringList> shown = LibreOfficeRows(path, FreshDir(QStringLiteral("spreadsheet-cells-lo")));
        ASSERT_EQ(shown.size(), expected.size());
        for (int row = 1; row <= 2; ++row)
            EXPECT_EQ(shown[row].mid(1, 3), expected[row].mid(1, 3)) << "row " << row;
        if (type == etDIF)
            continue; // gnumeric reads a DIF text as typed input: digits become a number again
        const QString csv = path + QStringLiteral(".csv");
        const ToolRun r = RunTool(QStringLiteral("ssconvert"), {path, csv});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(ReadCsv(csv, QStringLiteral(","), QStringLiteral("\"")), expected);
        // What a double holds whole stays a number cell (2^53 too); the rest are text cells.
        EXPECT_EQ(CellTypes(path), (QStringList{"11111", "21112", "21112", "22222"}));
    }
}

TEST_F(SpreadsheetCells, TheLastMomentOfADayStaysInItsDay)
{
    // Readers round a time to what they show; the serial is cut to it, as the other targets cut.
    // A format that shows seconds shows the fraction the source holds, as every target does; one
    // of more digits than the workbook shows makes a text cell.
    const struct {
        const char *format;
        QStringList texts;
        bool firstIsText;
    } cases[] = {
        {"yyyy-MM-dd HH:mm:ss",
         {"9999-12-31 23:59:59.999999", "2024-01-15 10:30:45.700", "2024-01-15 23:59:59.600"}, true},
        {"yyyy-MM-dd HH:mm:ss.zzz",
         {"9999-12-31 23:59:59.999", "2024-01-15 10:30:45.700", "2024-01-15 23:59:59.600"}, false},
        {"yyyy-MM-dd HH:mm", {"9999-12-31 23:59", "2024-01-15 10:30", "2024-01-15 23:59"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        TZorbexXLS xls;
        set.First();
        xls.SetDataSet(&set);
        TStringList fields({"at"});
        xls.SetExportedFields(&fields);
        xls.Formats()->SetDateTimeFormat(QString::fromLatin1(c.format));
        const QString path = ExportInto(xls, folder, QStringLiteral("at.xls"));
        const QString csv = path + QStringLiteral(".csv");
        const ToolRun r = RunTool(QStringLiteral("ssconvert"),
                                  {QStringLiteral("-T"), QStringLiteral("Gnumeric_stf:stf_assistant"), QStringLiteral("-O"),
                                   QStringLiteral("separator=, format=preserve"), path, csv});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QStringList texts;
        for (const QStringList &row : ReadCsv(csv, QStringLiteral(","), QStringLiteral("\"")).mid(1))
            texts << row.value(0);
        EXPECT_EQ(texts, c.texts);
        // Date cells, each in its own day.
        const auto cells = XlrdCells(Xlrd(path)[QStringLiteral("sheets")].toArray()[0].toObject());
        for (int row = 1; row <= 3; ++row) {
            ASSERT_EQ(cells.count({row, 0}), 1u);
            EXPECT_EQ(cells.at({row, 0})[2].toInt(), row == 1 && c.firstIsText ? 1 : 3) << "a date cell in row " << row;
        }
        if (!c.firstIsText)
            EXPECT_LT(cells.at({1, 0})[3].toDouble(), 2958466.0) << "within 31 December 9999";
    }
}

namespace {

// A date and time text with its fraction of a second written out to six digits ("10:30:00.5"
// gives "10:30:00.500000"; no fraction gives ".000000").
QString SixDigits(const QString &Text)
{
    const QString t = Text.trimmed();
    const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
    const QString whole = dot > 0 && t.indexOf(QLatin1Char(':')) >= 0 ? t.left(dot) : t;
    const QString fraction = dot > 0 && t.indexOf(QLatin1Char(':')) >= 0 ? t.mid(dot + 1) : QString();
    return whole + QLatin1Char('.') + (fraction + QStringLiteral("000000")).left(6);
}

} // namespace

// A workbook cell keeps a date and time's fraction of a second to every digit its column holds:
// a date cell whose format shows it where the workbook can (three digits), else a text cell of
// the value. python3-xlrd and LibreOffice read back the source's values.
TEST_F(SpreadsheetCells, EveryDigitOfAFractionOfASecondReachesTheWorkbook)
{
    db.exec(QStringLiteral("CREATE TABLE fr (id INT, t DATETIME(6), tm TIME(3), ts TIMESTAMP(6) NULL)"));
    db.exec(QStringLiteral("INSERT INTO fr VALUES "
                           "(1, '2024-01-02 03:04:05.123456', '03:04:05.123', '2024-01-02 03:04:05.123456'), "
                           "(2, '1999-12-31 23:59:59.500000', '23:59:59.500', '1999-12-31 23:59:59.500000'), "
                           "(3, '2024-07-04 13:45:30.000250', '13:45:30.007', '2024-07-04 13:45:30.000250'), "
                           "(4, '2024-07-04 13:45:30.000000', '00:00:00.000', '2024-07-04 13:45:30.000000')"));
    DbQueryDataSet fr(&session);
    fr.SetSQL(QStringLiteral("SELECT t, tm, ts FROM fr ORDER BY id"));
    fr.Open();
    QList<QStringList> source;
    for (fr.First(); !fr.Eof(); fr.Next())
        source << QStringList{SixDigits(fr.Field(0)->AsString()), SixDigits(fr.Field(1)->AsString()),
                              SixDigits(fr.Field(2)->AsString())};
    ASSERT_EQ(source.size(), 4);
    ASSERT_EQ(source[0][0], QStringLiteral("2024-01-02 03:04:05.123456"));

    TZorbexXLS xls;
    xls.SetDataSet(&fr);
    xls.Formats()->SetDateTimeFormat(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    xls.Formats()->SetTimeFormat(QStringLiteral("hh:nn:ss"));
    fr.First();
    const QString path = ExportInto(xls, folder, QStringLiteral("fractions.xls"));

    // xlrd: a date cell's number as a date and time (to the microsecond), a text cell's text.
    const ToolRun r = RunTool(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, xlrd\n"
                        "b = xlrd.open_workbook(sys.argv[1])\n"
                        "s = b.sheet_by_index(0)\n"
                        "for r in range(1, s.nrows):\n"
                        "    out = []\n"
                        "    for c in s.row(r):\n"
                        "        if c.ctype == xlrd.XL_CELL_DATE:\n"
                        "            d = xlrd.xldate.xldate_as_datetime(c.value, b.datemode)\n"
                        "            out.append(d.strftime('%H:%M:%S.%f') if c.value < 1 else d.strftime('%Y-%m-%d %H:%M:%S.%f'))\n"
                        "        else:\n"
                        "            out.append('text ' + str(c.value))\n"
                        "    print('|'.join(out))\n"),
         path});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    for (int row = 0; row < 4; ++row) {
        QStringList cells = lines[row].split(QLatin1Char('|'));
        ASSERT_EQ(cells.size(), 3);
        // Dates and times of a date are date cells unless they have more digits than the
        // workbook shows; times of day are text, as ever.
        for (int c = 0; c < 3; ++c) {
            const bool text = cells[c].startsWith(QStringLiteral("text "));
            EXPECT_EQ(text, row == 0 || row == 2 || c == 1) << "row " << row << " column " << c << ": " << lines[row].toStdString();
            if (text)
                cells[c] = cells[c].mid(5);
            cells[c] = SixDigits(cells[c]);
        }
        EXPECT_EQ(cells, source[row]) << "xlrd, row " << row;
    }

    // LibreOffice shows every cell with the source's value.
    const QList<QStringList> shown = LibreOfficeRows(path, FreshDir(QStringLiteral("spreadsheet-cells-lo")));
    ASSERT_EQ(shown.size(), 5);
    for (int row = 0; row < 4; ++row) {
        QStringList cells = shown[row + 1];
        for (QString &cell : cells)
            cell = SixDigits(cell);
        EXPECT_EQ(cells, source[row]) << "LibreOffice, row " << row;
    }
}
