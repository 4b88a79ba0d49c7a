/*
 * Runs server rows through a query data set into recording exports and compares column types, cell
 * texts and captions with literal expectations. The fixture is built anew for each test, so each
 * starts with the same three rows: low extremes, high extremes mixed with zero dates and empty
 * values, and a row of NULLs around one odd date. A test sets the SQL and opens the set before it
 * names columns, because the names are read from the fields of the open set.
 */
#include "tests/export/ExportFixtures.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "tests/support/DbTestSupport.h"

#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

// Server values of every kind through the export, in a fresh database.
class ExportValues : public ::testing::Test
{
protected:
    ExportValues()
    {
        ConfigureConnection(connection, db.name());
        db.exec(QStringLiteral(
            "CREATE TABLE every (id INT PRIMARY KEY, ti TINYINT, i INT, iu INT UNSIGNED, bi BIGINT, bu BIGINT UNSIGNED, "
            "de DECIMAL(30,10), db DOUBLE, d DATE, dt DATETIME(6), tm TIME, vc VARCHAR(40), en ENUM('a','b'), "
            "tx TEXT, js JSON, bl BLOB, vb VARBINARY(8), bt BIT(4)) DEFAULT CHARSET utf8mb4"));
        // The zero dates and the date with month 0 arrive unchanged only under an SQL mode that
        // permits them. The text values carry leading blanks, tabs and line ends so that trimming
        // would show.
        db.exec(QStringLiteral(
            "INSERT INTO every VALUES "
            "(1, -128, -2147483648, 4294967295, -9223372036854775808, 18446744073709551615, "
            "12345678901234567890.1234567890, 0.1, '2024-05-01', '2024-05-01 12:30:45.123456', '-12:30:00', ' a', "
            "'b', 'line1\\r\\nline2', '{\"k\": 1}', x'00FF', x'0102', b'1010'), "
            "(2, 127, 2147483647, 2147483648, 9223372036854775807, 0, -0.5, -1.5e20, '0000-00-00', "
            "'0000-00-00 00:00:00', '100:00:00', 'b\\t', 'a', 'c\\r\\n', '[]', x'', x'', b'0'), "
            "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '2024-00-10', NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL)"));
    }

    // Every column named, so that TEXT and BLOB columns come too.
    void NameEveryColumn(TZorbex &e)
    {
        TStringList names;
        for (int i = 0; i < set.FieldCount(); ++i)
            names.Add(set.Field(i)->FieldName());
        e.SetExportedFields(&names);
    }

    // The order of these members matters: the session points to the connection and the set to the
    // session. Destruction runs in reverse, so each goes before what it points to, and the
    // database object goes last.
    TestDatabase db;
    DbConnection connection;
    DbSession session{&connection};
    DbQueryDataSet set{&session};
};

// The export comes by reference, so a test can still read its captions, row and log after the run.
QStringList RunToRows(TRecordingExport &e)
{
    e.SetFileName(FreshDir(QStringLiteral("values")) + QStringLiteral("/out.txt"));
    e.Execute();
    return e.rows;
}

} // namespace

TEST_F(ExportValues, TypesOfServerColumns)
{
    db.exec(QStringLiteral("CREATE TABLE big_auto (k BIGINT AUTO_INCREMENT PRIMARY KEY, n INT)"));
    db.exec(QStringLiteral("CREATE TABLE int_auto (k INT AUTO_INCREMENT PRIMARY KEY)"));
    // Both auto tables are empty, so this cross join returns no rows and the types must come from
    // column metadata alone. The aliases keep the two k columns apart when columns are picked by
    // name.
    set.SetSQL(QStringLiteral("SELECT e.*, b.k AS bk, a.k AS ak FROM every e, big_auto b, int_auto a"));
    set.Open();
    TRecordingExport e;
    e.SetDataSet(&set);
    NameEveryColumn(e);
    e.Columns().Fill(false);
    QStringList types;
    for (int i = 0; i < e.Columns().Count(); ++i) {
        const TZorbexColumn &c = *e.Columns().Items(i);
        // One word per column, such as vc=String/40 or tx=String/memo/254. Memo is tested before
        // blob, so a column with both flags shows as memo.
        types << c.Name + QLatin1Char('=') + ColTypeName(c.ColType) + (c.ColType == ctLargeInt ? QStringLiteral("64") : QString()) +
                     (c.IsMemo ? QStringLiteral("/memo") : c.IsBlob ? QStringLiteral("/blob") : QString()) +
                     (c.IsString ? QStringLiteral("/%1").arg(c.Length) : QString());
    }
    // VARBINARY(8) has length 18 because its text is 0x and two hex digits per byte: 2 + 2 * 8.
    // INT UNSIGNED needs 64 bits, since 4294967295 does not fit a signed 32-bit integer.
    EXPECT_EQ(types.join(QLatin1Char(' ')),
              QStringLiteral("id=Integer ti=Integer i=Integer iu=Integer64 bi=Integer64 bu=Integer64 de=Float db=Float "
                             "d=Date dt=DateTime tm=Time vc=String/40 en=String/1 tx=String/memo/254 js=String/memo/254 "
                             "bl=String/blob/254 vb=String/18 bt=Integer64 bk=Integer64 ak=Integer"));
    // Without names the TEXT, JSON and BLOB columns stay out.
    e.SetExportedFields(nullptr);
    e.Columns().Fill(false);
    EXPECT_EQ(e.Columns().IndexOfName(QStringLiteral("tx")), -1);
    EXPECT_EQ(e.Columns().IndexOfName(QStringLiteral("bl")), -1);
    // vb is at index 16 when every column is named; tx, js and bl before it drop out, which leaves
    // 13.
    EXPECT_EQ(e.Columns().IndexOfName(QStringLiteral("vb")), 16 - 3);
}

TEST_F(ExportValues, CellTextsByDefaultAndWithoutFormats)
{
    set.SetSQL(QStringLiteral("SELECT * FROM every ORDER BY id"));
    set.Open();
    TRecordingExport formatted;
    formatted.SetDataSet(&set);
    NameEveryColumn(formatted);
    formatted.Formats()->SetNullString(QStringLiteral("NULL"));
    const QStringList rows = RunToRows(formatted);
    ASSERT_EQ(rows.size(), 3);
    // The largest BIGINT UNSIGNED keeps all its digits, which a trip through a double would lose.
    // The BIT value b'1010' shows as decimal 10.
    EXPECT_EQ(rows[0], QStringLiteral("1|-128|-2,147,483,648|4,294,967,295|-9,223,372,036,854,775,808|"
                                      "18,446,744,073,709,551,615|12,345,678,901,234,567,890.12|0.10|5/1/2024|"
                                      "5/1/2024 12:30 PM|-12:30:00| a|b|line1\r\nline2|{\"k\": 1}|0x00FF|0x0102|10"));
    // A DOUBLE its float format would spread wider than its column: in exponent form.
    EXPECT_EQ(rows[1], QStringLiteral("2|127|2,147,483,647|2,147,483,648|9,223,372,036,854,775,807|0|-0.50|"
                                      "-1.5E+20|0000-00-00|0000-00-00 00:00:00.000000|100:00:00|b\t|a|c\r\n|[]|||0"));
    // 2024-00-10 is no calendar date, so the server's text passes through the date format
    // untouched, and it is not taken for NULL.
    EXPECT_EQ(rows[2], QStringLiteral("3|NULL|NULL|NULL|NULL|NULL|NULL|NULL|2024-00-10|NULL|NULL|NULL|NULL|NULL|NULL|"
                                      "NULL|NULL|NULL"));

    // A class without published Formats: every value exactly as the server wrote it.
    TRecordingMemory plain;
    // The set has already been read by the first export, so this run also shows that an export
    // starts again at the first row.
    plain.SetDataSet(&set);
    NameEveryColumn(plain);
    plain.Execute();
    EXPECT_EQ(plain.rows[0],
              QStringLiteral("1\t-128\t-2147483648\t4294967295\t-9223372036854775808\t18446744073709551615\t"
                             "12345678901234567890.1234567890\t0.1\t2024-05-01\t2024-05-01 12:30:45.123456\t-12:30:00\t a\tb\t"
                             "line1\r\nline2\t{\"k\": 1}\t0x00FF\t0x0102\t10"));
    // 18 columns give 17 tabs, so NULL cells still hold their places.
    EXPECT_EQ(plain.rows[2].count(QLatin1Char('\t')), 17) << "NULL is the empty null text";
}

TEST_F(ExportValues, TwoColumnsOfOneNameKeepTheirOwnValues)
{
    db.exec(QStringLiteral("CREATE TABLE a (id INT, b_id INT)"));
    db.exec(QStringLiteral("CREATE TABLE b (id INT, name VARCHAR(10))"));
    db.exec(QStringLiteral("INSERT INTO a VALUES (1, 10), (2, 20)"));
    db.exec(QStringLiteral("INSERT INTO b VALUES (10, 'ten'), (20, 'twenty')"));
    set.SetSQL(QStringLiteral("SELECT a.id, b.id, b.name FROM a JOIN b ON b.id = a.b_id ORDER BY a.id"));
    set.Open();
    TRecordingExport e;
    e.SetDataSet(&set);
    // Values must be fetched by position: a lookup by the name id would give 1|1|ten for the first
    // row.
    EXPECT_EQ(RunToRows(e), (QStringList{"1|10|ten", "2|20|twenty"}));
    EXPECT_EQ(TRecordingExport::CaptionText(e), QStringLiteral("id|id|name"));
    // The lookup ignores case and answers the first of the two columns.
    EXPECT_EQ(e.Row().IndexOfName(QStringLiteral("ID")), 0);
}

TEST_F(ExportValues, AForwardOnlySourceRunsButRefusesAPreScan)
{
    set.SetUniDirectional(true);
    set.SetSQL(QStringLiteral("SELECT id, vc FROM every ORDER BY id"));
    set.Open();
    TRecordingExport e;
    e.SetDataSet(&set);
    e.Formats()->SetNullString(QStringLiteral("-"));
    EXPECT_EQ(RunToRows(e), (QStringList{"1| a", "2|b\t", "3|-"}));

    // Column widths need a second pass: the run fails before any row, and no file is left.
    set.Open();
    // The successful run above filled both lists; cleared, they show only what the failing run
    // adds.
    e.rows.clear();
    e.log.clear();
    e.SetAutoCalcColWidth(true);
    const QString dir = FreshDir(QStringLiteral("forward"));
    e.SetFileName(dir + QStringLiteral("/out.txt"));
    EXPECT_THROW(e.Execute(), EDatabaseError);
    EXPECT_EQ(e.log.join(QLatin1Char(' ')), QStringLiteral("Begin"));
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
    // The exception must not leave the set with its controls disabled.
    EXPECT_FALSE(set.ControlsDisabled());
}
