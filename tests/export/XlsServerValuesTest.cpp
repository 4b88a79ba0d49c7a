// Values of server columns through the Excel export, as both readers see them.
#include "tests/export/XlsExportFixtures.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "tests/support/DbTestSupport.h"

using namespace tidewell::test;
using namespace tidewell::test::xlsout;

TEST(XlsServerValues, EveryKindReadsTheSameInBothReaders)
{
    TestDatabase db;
    DbConnection connection;
    ConfigureConnection(connection, db.name());
    DbSession session{&connection};
    DbQueryDataSet set{&session};
    db.exec(QStringLiteral(
        "CREATE TABLE v (id INT PRIMARY KEY, bu BIGINT UNSIGNED, de DECIMAL(20,4), d DATE, t TIME, dt DATETIME, "
        "s VARCHAR(40)) DEFAULT CHARSET utf8mb4"));
    db.exec(QString::fromUtf8(
        "INSERT INTO v VALUES "
        "(-7, 18446744073709551615, -1234.5678, '2024-05-01', '25:00:00', '2024-05-01 12:30:45', 'say \"hi\" it''s'), "
        "(2, 0, 0.0001, '0000-00-00', '-01:30:00', '1900-01-15 06:00:00', 'zł 中 😀'), "
        "(3, NULL, NULL, NULL, NULL, NULL, NULL)"));
    set.SetSQL(QStringLiteral("SELECT * FROM v ORDER BY id"));
    set.Open();

    const QString path = FreshDir(QStringLiteral("xls-server")) + QStringLiteral("/values.xls");
    TZorbexXLS x;
    x.SetFileName(path);
    x.SetDataSet(&set);
    x.Execute();

    const QJsonObject book = Xlrd(path);
    const QJsonObject sheet = book[QStringLiteral("sheets")].toArray()[0].toObject();
    QStringList cells;
    for (const QJsonValue &v : sheet[QStringLiteral("cells")].toArray()) {
        const QJsonArray c = v.toArray();
        cells << QStringLiteral("R%1C%2:%3:%4").arg(c[0].toInt()).arg(c[1].toInt()).arg(c[2].toInt()).arg(
                     c[3].isString() ? c[3].toString() : QString::number(c[3].toDouble(), 'g', 17));
    }
    // Type:value as xlrd reads it (1 text, 2 number, 3 date, 6 blank): an integer a double cannot
    // hold, a zero date, times outside a day and 15 January 1900 (a day readers of the 1900 date
    // system show differently) stay texts.
    EXPECT_EQ(cells.join(QLatin1Char(' ')),
              QString::fromUtf8("R0C0:1:id R0C1:1:bu R0C2:1:de R0C3:1:d R0C4:1:t R0C5:1:dt R0C6:1:s "
                                "R1C0:2:-7 R1C1:1:18446744073709551615 R1C2:2:-1234.5678 R1C3:3:45413 R1C4:1:25:00:00 "
                                "R1C5:3:45413.521354166667 R1C6:1:say \"hi\" it's "
                                "R2C0:2:2 R2C1:2:0 R2C2:2:0.0001 R2C3:1:0000-00-00 R2C4:1:-01:30:00 R2C5:1:1/15/1900 6:00 AM "
                                "R2C6:1:zł 中 😀 "
                                "R3C0:2:3 R3C1:6: R3C2:6: R3C3:6: R3C4:6: R3C5:6: R3C6:6:"));
    ExpectReadersAgree(path);
}
