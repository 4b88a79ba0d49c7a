#include "tests/import/ImportFixtures.h"
#include "tests/platform/DbFixture.h"

#include "import/Zorbin2ASCII.h"
#include "platform/db/DbQueryDataSet.h"

#include <QFile>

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

// A date or time text reaches its column whole: the server's own form first (a TIME below zero or
// beyond a day, microseconds, years before 1900), then the run's formats, whose time may carry a
// fraction of a second with every digit kept (a workbook writes days before 1900 so, in its
// column's format).
TEST_F(ImportServer, DateAndTimeTextsKeepEveryPart)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, t TIME, t3 TIME(3), dt DATETIME(6), d DATE)"));
    set.SetSQL(QStringLiteral("SELECT * FROM t"));
    set.Open();
    import.Formats().SetShortDateFormat(QStringLiteral("M/d/yyyy"));
    import.Formats().SetDateSeparator(QLatin1Char('/'));
    import.Formats().SetLongTimeFormat(QStringLiteral("h:mm:ss AP"));
    import.Formats().SetDecimalSeparator(QLatin1Char('.'));
    const struct Case {
        int Field;
        const char *Text;
        const char *Stored;
    } cases[] = {
        {1, "-838:59:59", "-838:59:59"},
        {1, "838:59:59", "838:59:59"},
        {1, "-00:00:01", "-00:00:01"},
        {1, "1:30:05 PM", "13:30:05"},
        {2, "13:45:30.5", "13:45:30.500"},
        {2, "1:45:30.125 PM", "13:45:30.125"},
        {3, "2024-02-29 12:00:00.5", "2024-02-29 12:00:00.500000"},
        {3, "1000-01-01 00:00:00.000001", "1000-01-01 00:00:00.000001"},
        {3, "12/31/1899 11:59:59.999999 PM", "1899-12-31 23:59:59.999999"},
        {3, "3/4/1850 5:06:07.123456 AM", "1850-03-04 05:06:07.123456"},
        {3, "1/1/1000 12:00:00.000000 AM", "1000-01-01 00:00:00.000000"},
        {3, "7/4/2025 1:45:30 PM", "2025-07-04 13:45:30.000000"},
        {4, "12/30/1899", "1899-12-30"},
        {4, "0001-01-01", "0001-01-01"},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        set.Append();
        set.Field(0)->SetValue(++id);
        EXPECT_TRUE(import.SetFieldValue(set.Field(c.Field), QString::fromUtf8(c.Text), false));
        set.Post();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT CAST(%1 AS CHAR) FROM t WHERE id = %2")
                                .arg(set.Field(c.Field)->FieldName())
                                .arg(id)),
                  QString::fromUtf8(c.Stored));
    }
    set.Append();
    EXPECT_THROW(import.SetFieldValue(set.Field(1), QStringLiteral("25:61:00 PM"), false), EZorbinConvertError);
    EXPECT_THROW(import.SetFieldValue(set.Field(3), QStringLiteral("12/31/1899 11:59:59.1234567 PM"), false),
                 EZorbinConvertError)
        << "more digits than a second has";
    set.Cancel();
}

// What an empty CSV field is, by what the file can tell: a file that quotes every value it holds
// (the program's own CSV: NULL is the only value left unquoted, nothing or a null marker) writes
// NULL as nothing and the empty text as "", and its quoted texts are texts whatever their words;
// in a file that leaves values unquoted an empty field is the empty text of a text column, as it
// always was, but no value of an ENUM or SET column that takes NULL (the strict server refuses an
// empty text that is no member of it). A "0x" text of hexadecimal digits is the bytes of a binary
// column, as every file of the program but its XML packet writes them.
TEST_F(ImportServer, EmptyFieldsOfACSVAreNoValueWhereTheFileSaysSo)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, e ENUM('a','b c','') NULL, e2 ENUM('a','b') NULL, "
                           "s SET('x','y') NULL, "
                           "txt VARCHAR(10) NULL, n INT NULL, d DATE NULL, bin VARBINARY(8) NULL, "
                           "nn VARCHAR(10) NOT NULL DEFAULT 'def') ENGINE=InnoDB"));
    const QString header = QStringLiteral("\"id\",\"e\",\"e2\",\"s\",\"txt\",\"n\",\"d\",\"bin\",\"nn\"\r\n");
    const QString rows = QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|', id, IFNULL(e, 'NULL'), IFNULL(e2, 'NULL'), IFNULL(s, 'NULL'), "
                                        "IFNULL(CONCAT('[', txt, ']'), 'NULL'), IFNULL(n, 'NULL'), IFNULL(d, 'NULL'), "
                                        "IFNULL(HEX(bin), 'NULL'), CONCAT('[', nn, ']')) ORDER BY id SEPARATOR ' ; ') FROM t");
    const struct Case {
        const char *Name;
        QString Lines;
        QString Rows;
    } cases[] = {
        {"every value quoted, NULL as nothing",
         QStringLiteral("\"1\",,,,,,,,\"\"\r\n"
                        "\"2\",\"\",\"a\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
                        "\"3\",\"b c\",\"b\",\"x,y\",\"Null\",\"7\",\"2024-02-29\",\"0x00FF3C\",\"x\"\r\n"),
         QStringLiteral("1|NULL|NULL|NULL|NULL|NULL|NULL|NULL|[] ; 2||a||[]|NULL|NULL||[] ; "
                        "3|b c|b|x,y|[Null]|7|2024-02-29|00FF3C|[x]")},
        {"every value quoted, NULL as the null marker Null",
         QStringLiteral("\"1\",Null,Null,Null,Null,Null,Null,Null,\"\"\r\n"
                        "\"2\",\"b c\",\"a\",\"y\",\"Null\",\"-1\",\"1899-12-31\",\"0x\",\"Null\"\r\n"),
         QStringLiteral("1|NULL|NULL|NULL|NULL|NULL|NULL|NULL|[] ; 2|b c|a|y|[Null]|-1|1899-12-31|3078|[Null]")},
        {"values unquoted where they need no quotes",
         QStringLiteral("1,,,,,,,,\r\n"
                        "2,\"\",a,\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
                        "3,b c,b,\"x,y\",Null,7,2024-02-29,0x00ff3c,\"  x \"\r\n"),
         QStringLiteral("1|NULL|NULL|NULL|[]|NULL|NULL||[] ; 2||a||[]|NULL|NULL||[] ; "
                        "3|b c|b|x,y|NULL|7|2024-02-29|00FF3C|[  x ]")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        db.exec(QStringLiteral("DELETE FROM t"));
        const QString path = tidewell::test::ScratchDir() + QStringLiteral("/empty-fields.csv");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((header + c.Lines).toUtf8());
        file.close();
        set.Close();
        set.SetSQL(QStringLiteral("SELECT * FROM t"));
        set.Open();
        TZorbin2ASCII csv;
        csv.SetDataSet(&set);
        csv.SetFileName(path);
        csv.SetComma(QLatin1Char(','));
        csv.SetSkipFirstRows(1);
        csv.SetErrorLog(true);
        csv.Formats().SetShortDateFormat(QStringLiteral("yyyy-MM-dd"));
        csv.Formats().SetDateSeparator(QLatin1Char('-'));
        for (const char *column : {"id", "e", "e2", "s", "txt", "n", "d", "bin", "nn"})
            csv.Map().Add(QStringLiteral("%1=%2").arg(QLatin1String(column)).arg(csv.Map().Count() + 1));
        csv.Execute();
        EXPECT_EQ(csv.Errors().Text(), QString());
        EXPECT_EQ(db.scalar(rows), c.Rows);
    }
}
} // namespace
