// Awkward values of a server table through the HTML and XML exports, read back by outside parsers.
#include "export/ZorbexHTML.h"
#include "export/ZorbexXML.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "tests/export/MarkupExportFixtures.h"
#include "tests/support/DbTestSupport.h"

using namespace tidewell::test;

// Puts the values of MarkupValues() into a server table, exports one query over it first as XML
// and then as HTML, and compares what the outside readers get from each file with the expected
// strings. The loop index ties the parts together: it is the id, the key of the ORDER BY and so
// the place of a value in both outputs. Both exporters get the same null text and float format, so
// a row's number and null read alike in the two files.
TEST(MarkupServerValues, BothFormatsReadBackTheTable)
{
    TestDatabase db;
    DbConnection connection;
    ConfigureConnection(connection, db.name());
    DbSession session{&connection};
    DbQueryDataSet set{&session};
    // The space and the double quote in the column names are part of the test: XML must turn them
    // into Unit_Price and a_b, while the HTML captions keep them.
    db.exec(QStringLiteral("CREATE TABLE v (id INT PRIMARY KEY, `Unit Price` DECIMAL(8,2), `a\"b` VARCHAR(60)) "
                           "DEFAULT CHARSET utf8mb4"));
    const QList<MarkupValue> values = MarkupValues();
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i].value;
        // Hex keeps every byte as it is, control characters included.
        const QString literal = v.isValid() ? QStringLiteral("X'%1'").arg(QString::fromLatin1(v.toString().toUtf8().toHex()))
                                            : QStringLiteral("NULL");
        // Row 3 is sent as 3.5, stored as DECIMAL(8,2) and expected as 3.50 in both formats.
        // CONVERT gives the binary hex literal a character set.
        db.exec(QStringLiteral("INSERT INTO v VALUES (%1, %2.5, CONVERT(%3 USING utf8mb4))").arg(i).arg(i).arg(literal));
    }
    set.SetSQL(QStringLiteral("SELECT * FROM v ORDER BY id"));
    set.Open();
    const QString folder = FreshDir(QStringLiteral("markup-server"));

    TZorbexXML xml;
    xml.SetDataSet(&set);
    xml.Formats()->SetNullString(kNullText);
    xml.Formats()->SetFloatFormat(QStringLiteral("0.00"));
    const QString xmlPath = ExportInto(xml, folder, QStringLiteral("v.xml"));
    ExpectLintClean(xmlPath, false);
    const QJsonObject packet = ReadXml(xmlPath);
    QStringList fieldNames;
    // A field is a list of pairs, and the first and third are taken by position, so the order of
    // attributes counts.
    for (const QJsonValue &f : packet[QStringLiteral("fields")].toArray())
        fieldNames << f.toArray()[0].toArray()[1].toString() + QLatin1Char(':') + f.toArray()[2].toArray()[1].toString();
    EXPECT_EQ(fieldNames, QStringList({"id:Integer", "Unit_Price:Float", "a_b:String"}));
    const QJsonArray rows = packet[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), values.size());

    // Both exports read the same open set, so it goes back to its first record.
    set.First();
    TZorbexHTML html;
    html.SetDataSet(&set);
    html.Formats()->SetNullString(kNullText);
    html.Formats()->SetFloatFormat(QStringLiteral("0.00"));
    const QString htmlPath = ExportInto(html, folder, QStringLiteral("v.htm"));
    ExpectLintClean(htmlPath, true);
    const QJsonArray tables = ReadHtml(htmlPath)[QStringLiteral("tables")].toArray();
    ASSERT_EQ(tables.size(), 1);
    const QStringList cells = TableRows(tables[0].toArray());
    // The caption row comes first, hence record i is cells[i + 1].
    ASSERT_EQ(cells.size(), values.size() + 1);
    EXPECT_EQ(cells[0], QStringLiteral("ThRows:id|ThRows:Unit Price|ThRows:a\"b"));

    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].label);
        EXPECT_EQ(Pairs(rows[i].toArray()),
                  QStringList({QStringLiteral("id=%1").arg(i), QStringLiteral("Unit_Price=%1.50").arg(i),
                               QStringLiteral("a_b=") + values[i].xml}));
        const QString cls = i % 2 == 0 ? QStringLiteral("TrOdd:") : QStringLiteral("TrRows:");
        EXPECT_EQ(cells[i + 1], cls + QString::number(i) + QLatin1Char('|') + cls + QStringLiteral("%1.50").arg(i) +
                                    QLatin1Char('|') + cls + values[i].html);
    }
}
