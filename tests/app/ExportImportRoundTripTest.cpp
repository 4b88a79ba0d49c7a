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
    EXPECT_EQ(importer.Errors().Text(), QString());
    EXPECT_EQ(importer.ImportedCount(), 4);

    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM dst")), QStringLiteral("4"));
    EXPECT_EQ(Checksum(QStringLiteral("dst")), Checksum(QStringLiteral("src")));
    // Column by column, where a difference would hide in a checksum.
    for (const char *column : {"i", "big", "amount", "dbl", "d", "dt", "t", "flag", "vc", "ch", "txt", "en", "uni"}) {
        const QString sql = QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id, ':', IFNULL(CONCAT('[', %1, ']'), 'NULL')) ORDER BY id "
                                           "SEPARATOR ',') FROM %2")
                                .arg(QLatin1String(column));
        EXPECT_EQ(db.scalar(sql.arg(QStringLiteral("dst"))), db.scalar(sql.arg(QStringLiteral("src")))) << column;
    }
}

} // namespace
