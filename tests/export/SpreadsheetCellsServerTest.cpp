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
    const struct {
        const char *format;
        QStringList texts;
    } cases[] = {
        {"yyyy-MM-dd HH:mm:ss",
         {"9999-12-31 23:59:59", "2024-01-15 10:30:45", "2024-01-15 23:59:59"}},
        {"yyyy-MM-dd HH:mm:ss.zzz",
         {"9999-12-31 23:59:59.999", "2024-01-15 10:30:45.700", "2024-01-15 23:59:59.600"}},
        {"yyyy-MM-dd HH:mm", {"9999-12-31 23:59", "2024-01-15 10:30", "2024-01-15 23:59"}},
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
            EXPECT_EQ(cells.at({row, 0})[2].toInt(), 3) << "a date cell in row " << row;
        }
        EXPECT_LT(cells.at({1, 0})[3].toDouble(), 2958466.0) << "within 31 December 9999";
    }
}
