/*
 * Runs the Access reader against a sample database and checks table names, row stepping and the
 * exact wording of failures. A query is opened with a file and a statement, stands on the first
 * row at once, and is moved with Next until Eof; opening it again replaces the earlier result. The
 * failure cases compare whole messages, since these combine the program's own text with what the
 * library reports. That reporting involves standard error, so the last test also checks that the
 * descriptor is unchanged afterwards.
 */
#include "platform/mdb/MdbDatabase.h"
#include "tests/support/AccessFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

using namespace tidewell::test;

namespace {

// Turns the outcome of an action into text that can be compared. Only EMdbError is caught; another
// exception leaves the function and fails the test.
QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EMdbError &e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

TEST(MdbDatabase, ListsTheUserTables)
{
    ASSERT_TRUE(MdbAvailable());
    // The names come back in an order that is not alphabetical, and with blanks and slashes
    // unescaped.
    EXPECT_EQ(MdbTableNames(FruitMdb()),
              QStringList({"Fruit", "Fruit Salad", "Veggie Salad", "Muffin/Bread", "Dried"}));
}

TEST(MdbDatabase, QueryStepsThroughTheRows)
{
    TMdbQuery query;
    query.Open(FruitMdb(), MdbTableQuery(QStringLiteral("Fruit")));
    ASSERT_TRUE(query.Active());
    ASSERT_EQ(query.FieldCount(), 11);
    EXPECT_EQ(query.FieldName(5), QStringLiteral("Vit A"));
    // The lookup ignores letter case but needs the full name: "Vit" does not match "Vit A" and
    // gives -1.
    EXPECT_EQ(query.FieldIndex(QStringLiteral("vit a")), 5);
    EXPECT_EQ(query.FieldIndex(QStringLiteral("Vit")), -1);
    EXPECT_EQ(query.FieldKind(0), TMdbFieldKind::Text);
    EXPECT_EQ(query.FieldKind(5), TMdbFieldKind::Number);
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.AsString(0), QStringLiteral("Apple"));
    EXPECT_EQ(query.AsString(4), QStringLiteral("12"));
    query.Next();
    EXPECT_EQ(query.AsString(0), QStringLiteral("Apricot"));
    EXPECT_EQ(query.AsString(5), QStringLiteral("420"));
    // Apple and Apricot have been visited already, so the count starts at 2 and the loop steps
    // before it tests.
    int rows = 2;
    for (query.Next(); !query.Eof(); query.Next())
        ++rows;
    EXPECT_EQ(rows, 37);
    // Past the last row a field reads as empty and null, and a further Next stays at the end.
    EXPECT_EQ(query.AsString(0), QString());
    EXPECT_TRUE(query.IsNull(0));
    query.Next();
    EXPECT_TRUE(query.Eof());

    // A column list, TOP, and a bracketed name with a blank; the same object opens anew.
    query.Open(FruitMdb(), QStringLiteral("select top 2 [Vit A], Fruit\nfrom [Fruit]"));
    // Columns are numbered by the select list, not by the table: "Vit A" was column 5 above and is
    // column 0 here.
    EXPECT_EQ(query.FieldCount(), 2);
    EXPECT_EQ(query.FieldName(0), QStringLiteral("Vit A"));
    QStringList values;
    for (; !query.Eof(); query.Next())
        values << query.AsString(1) + QLatin1Char('=') + query.AsString(0);
    EXPECT_EQ(values, QStringList({"Apple=2", "Apricot=420"}));
    query.Close();
    EXPECT_FALSE(query.Active());
    // A closed query reports Eof, so a row loop over it ends without a pass.
    EXPECT_TRUE(query.Eof());
}

TEST(MdbDatabase, RefusalsSayWhatFailed)
{
    const QString fruit = FruitMdb();
    const QString text = ScratchDir() + QStringLiteral("/not-access.mdb");
    {
        // The block ends the life of f, which puts the 4096 bytes on disk before the file is
        // opened as a database.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    // Device and inode together identify what the descriptor points to; they are compared again at
    // the end of the test.
    struct stat before {};
    ASSERT_EQ(fstat(STDERR_FILENO, &before), 0);

    struct Case {
        const char *name;
        QString file;
        QString sql;
        QString message;
    };
    const Case cases[] = {
        {"no Access file", text, QStringLiteral("select * from x"),
         QStringLiteral("File %1 is not an Access database").arg(text)},
        {"missing file", QStringLiteral("/nonexistent/a.mdb"), QStringLiteral("select * from x"),
         QStringLiteral("File /nonexistent/a.mdb cannot be opened: No such file or directory")},
        {"empty statement", fruit, QStringLiteral(" \n "), QStringLiteral("Access query failed: the statement is empty")},
        {"join", fruit, QStringLiteral("select * from Fruit, Dried"), QStringLiteral("Access query failed: syntax error")},
        {"missing table", fruit, QStringLiteral("select * from [Nope]"),
         QStringLiteral("Access query failed: Nope is not a table in this database")},
        {"missing column", fruit, QStringLiteral("select Nope from Fruit"),
         QStringLiteral("Access query failed: Column Nope not found")},
        {"listing", fruit, QStringLiteral("list tables"),
         QStringLiteral("Access query failed: only SELECT statements can be run")},
        {"opening another file", fruit, QStringLiteral("connect to '$(touch /tmp/x)'"),
         QStringLiteral("Access query failed: only SELECT statements can be run")},
    };
    for (const Case &c : cases) {
        // A fresh query for each case, so that Active() tells about this failure and not about an
        // earlier one.
        TMdbQuery query;
        EXPECT_EQ(ErrorOf([&] { query.Open(c.file, c.sql); }), c.message) << c.name;
        EXPECT_FALSE(query.Active()) << c.name;
    }
    EXPECT_EQ(ErrorOf([&] { MdbTableNames(text); }), QStringLiteral("File %1 is not an Access database").arg(text));
    // A cut file whose catalog cannot be read is no database without tables: the library's reason,
    // or where it gives none, that the catalog cannot be read.
    QFile whole(fruit);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // Pages here are 4096 bytes (page 14 lies at offset 14 * 4096 = 57344), so the cuts keep 4, 6
    // and 8 pages. The reasons depend on which page is the first one missed, so a change of the
    // sample file or the library can change them.
    const struct {
        qsizetype size;
        const char *reason;
    } cuts[] = {
        {16384, "offset 24576 is beyond EOF; mdb_read_table: Unable to find page row 1536; Unable to read table MSysObjects"},
        {24576, "its catalog cannot be read"},
        {32768, "offset 57344 is beyond EOF; error: reading page 14 failed."},
    };
    for (const auto &cut : cuts) {
        const QString path = ScratchDir() + QStringLiteral("/cut-%1.mdb").arg(cut.size);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.left(cut.size));
        // Closing flushes the bytes; without it the reader could find a shorter file than the cut
        // intends.
        f.close();
        EXPECT_EQ(ErrorOf([&] { MdbTableNames(path); }),
                  QStringLiteral("File %1 cannot be read as an Access database: %2").arg(path, QString::fromUtf8(cut.reason)))
            << cut.size;
    }
    // A "]" would end the bracketed name early and turn the rest into SQL, so the name is refused
    // while the statement is built, before a file is involved.
    EXPECT_EQ(ErrorOf([] { MdbTableQuery(QStringLiteral("a]; drop")); }),
              QStringLiteral("Table name a]; drop is not valid: Access names cannot hold \"]\""));

    // Standard error is the program's own again after the library's messages were collected.
    struct stat after {};
    ASSERT_EQ(fstat(STDERR_FILENO, &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_dev, after.st_dev);
}

} // namespace
