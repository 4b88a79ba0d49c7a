#include "tests/import/ImportFixtures.h"
#include "tests/platform/DbFixture.h"

#include "platform/db/DbQueryDataSet.h"

namespace {
class ImportServer : public DbFixture
{
protected:
    DbSession session{&connection};
    DbQueryDataSet set{&session};
    tidewell::test::ListImport import;
};

// The field classes follow the server's own column descriptions: UNSIGNED, AUTO_INCREMENT, CHAR,
// BIT and DECIMAL reach the table exactly.
TEST_F(ImportServer, ColumnTextsReachTheTableExactly)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, big BIGINT UNSIGNED, "
                           "amount DECIMAL(30,10), price DOUBLE, born DATETIME, code CHAR(3), flags BIT(8), note TEXT)"));
    set.SetSQL(QStringLiteral("SELECT * FROM t"));
    set.Open();
    import.Formats().SetThousandSeparator(QLatin1Char(','));
    import.Formats().SetDecimalSeparator(QLatin1Char('.'));
    import.Formats().SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    import.Formats().SetDateSeparator(QLatin1Char('/'));
    const QStringList texts = {QStringLiteral("41"),
                               QStringLiteral("18446744073709551615"),
                               QStringLiteral("12,345,678,901,234,567,890.0123456789"),
                               QStringLiteral("-2.5e-3"),
                               QStringLiteral("15/01/2024 13:45:10"),
                               QStringLiteral("abc"),
                               QStringLiteral("5"),
                               QStringLiteral("Null")};
    set.Append();
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_TRUE(import.SetFieldValue(set.Field(i), texts[i], false)) << texts[i].toStdString();
    set.Post();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|', id, big, amount, price, born, code, flags + 0, "
                                       "ISNULL(note)) FROM t")),
              QStringLiteral("41|18446744073709551615|12345678901234567890.0123456789|-0.0025|2024-01-15 13:45:10|abc|5|1"));

    set.Append();
    EXPECT_THROW(import.SetFieldValue(set.Field(1), QStringLiteral("-1"), false), EZorbinConvertError);
    set.Cancel();
}
} // namespace
