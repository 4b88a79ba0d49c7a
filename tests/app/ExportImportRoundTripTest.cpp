// A table carried out of the program and back in: exported by the XML export with its own
// defaults and imported by the XML packet reader into an empty copy, the copy holds the same rows
// value for value (CHECKSUM TABLE), NULL told apart from the empty text in every column.
#include "export/ZorbexXML.h"
#include "import/Zorbin2XML.h"
#include "platform/db/DbQueryDataSet.h"
#include "tests/platform/DbFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class ExportImportRoundTrip : public DbFixture
{
protected:
    QString Checksum(const QString &Table)
    {
        DbSession check(&connection);
        check.Connect();
        DbQuery q(&check);
        q.Open(QStringLiteral("CHECKSUM TABLE %1").arg(Table));
        return q.AsString(1);
    }

    struct Outcome {
        QString Errors;
        int Imported = 0;
    };

    // Exports every column of src to an XML packet and imports the packet into dst.
    Outcome RoundTrip()
    {
        DbSession session(&connection);
        const QString path = tidewell::test::ScratchDir() + QStringLiteral("/round-trip.xml");

        DbQueryDataSet source(&session);
        source.SetSQL(QStringLiteral("SELECT * FROM src ORDER BY id"));
        source.Open();
        TZorbexXML exporter;
        exporter.SetDataSet(&source);
        // Every column, the TEXT one named as the user ticks it (left out unless named).
        for (int i = 0; i < source.FieldCount(); ++i)
            exporter.ExportedFields()->Add(source.Field(i)->FieldName());
        exporter.SetFileName(path);
        exporter.Execute();
        source.Close();

        DbQueryDataSet copy(&session);
        copy.SetSQL(QStringLiteral("SELECT * FROM dst"));
        copy.Open();
        TZorbin2XML importer;
        importer.SetDataSet(&copy);
        importer.SetFileName(path);
        importer.SetErrorLog(true);
        for (int i = 0; i < copy.FieldCount(); ++i)
            importer.Map().Add(copy.Field(i)->FieldName() + QLatin1Char('=') + copy.Field(i)->FieldName());
        importer.Execute();
        return {importer.Errors().Text(), importer.ImportedCount()};
    }

    // Each column's values by id, as the server writes them, in both tables.
    void ExpectSameColumns(std::initializer_list<const char *> Columns)
    {
        for (const char *column : Columns) {
            const QString sql = QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id, ':', IFNULL(CONCAT('[', %1, ']'), 'NULL')) "
                                               "ORDER BY id SEPARATOR ',') FROM %2")
                                    .arg(QLatin1String(column));
            EXPECT_EQ(db.scalar(sql.arg(QStringLiteral("dst"))), db.scalar(sql.arg(QStringLiteral("src")))) << column;
        }
    }
};

TEST_F(ExportImportRoundTrip, AnXMLPacketKeepsEveryNullAndEveryEmptyText)
{
    db.exec(QStringLiteral(
        "CREATE TABLE src (id INT NOT NULL PRIMARY KEY, i INT, big BIGINT, amount DECIMAL(14,4), dbl DOUBLE, "
        "d DATE, dt DATETIME, t TIME, flag TINYINT(1), vc VARCHAR(40), ch CHAR(6), txt TEXT, en ENUM('a','b c'), "
        "uni VARCHAR(20)) DEFAULT CHARSET utf8mb4 ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE dst LIKE src"));
    db.exec(QStringLiteral(
        "INSERT INTO src VALUES "
        // NULL in every nullable column.
        "(1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        // The empty text where a text can be empty, beside NULLs.
        "(2, 0, NULL, 0, NULL, NULL, NULL, '00:00:00', 0, '', '', '', NULL, ''),"
        "(3, -7, -9223372036854775808, -1234.5678, 0.1, '2024-02-29', '2024-12-31 23:59:59', '12:30:01', 1, "
        "'say \"hi\" & <go>', 'ab', CONCAT('line1', CHAR(10), 'line2', CHAR(9), 'tab'), 'b c', 'Привет 😀'),"
        "(4, NULL, 9223372036854775807, NULL, -2.5e-7, '1000-01-01', NULL, NULL, NULL, '  blanks  ', NULL, ' ', 'a', NULL)"));
    const Outcome outcome = RoundTrip();
    EXPECT_EQ(outcome.Errors, QString());
    EXPECT_EQ(outcome.Imported, 4);

    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM dst")), QStringLiteral("4"));
    EXPECT_EQ(Checksum(QStringLiteral("dst")), Checksum(QStringLiteral("src")));
    // Column by column, where a difference would hide in a checksum.
    ExpectSameColumns({"i", "big", "amount", "dbl", "d", "dt", "t", "flag", "vc", "ch", "txt", "en", "uni"});
}

// Every date and time the server holds comes back as it was: the whole range of years, the zero
// date, fractions of seconds to the microsecond, and TIME values below zero and beyond a day.
TEST_F(ExportImportRoundTrip, AnXMLPacketKeepsEveryDateAndTimeTheServerHolds)
{
    db.exec(QStringLiteral("CREATE TABLE src (id INT NOT NULL PRIMARY KEY, d DATE, dt6 DATETIME(6), ts3 TIMESTAMP(3) NULL, "
                           "t TIME, t3 TIME(3), t6 TIME(6)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE dst LIKE src"));
    db.exec(QStringLiteral(
        "INSERT INTO src VALUES "
        "(1, '1000-01-01', '1000-01-01 00:00:00.000001', '2001-02-03 04:05:06.789', '-12:30:01', '-00:00:00.500', "
        "'-838:59:59.000000'),"
        "(2, '9999-12-31', '9999-12-31 23:59:59.999999', '2038-01-19 03:14:07.999', '838:59:59', '100:00:00.001', "
        "'23:59:59.999999'),"
        "(3, '0000-00-00', '2024-02-29 12:00:00.123456', NULL, '24:00:00', '00:00:00.000', '-00:00:00.000001'),"
        "(4, NULL, NULL, NULL, NULL, NULL, NULL)"));
    const Outcome outcome = RoundTrip();
    EXPECT_EQ(outcome.Errors, QString());
    EXPECT_EQ(outcome.Imported, 4);
    EXPECT_EQ(Checksum(QStringLiteral("dst")), Checksum(QStringLiteral("src")));
    ExpectSameColumns({"d", "dt6", "ts3", "t", "t3", "t6"});
}

} // namespace
