#include "tests/platform/DbFixture.h"

#include "platform/db/DbText.h"

class DbTextTest : public DbFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(session.Connect()); }
    DbSession session{&connection};
};

TEST(DbText, ReservedWordsAreNeverPlainIdentifiers)
{
    struct Case {
        const char *name;
        bool reserved, plain;
    };
    const Case cases[] = {
        {"order", true, false},  {"Select", true, false}, {"OFFSET", true, false},
        {"key", true, false},    {"values", true, false}, {"row_number", true, false},
        {"status", false, true}, {"name", false, true},   {"orders", false, true},
        {"t1", false, true},     {"1t", false, false},    {"a b", false, false},
        {"", false, false},      {"café", false, false},  {"_latin1", false, false},
        {"_utf8MB4", false, false}, {"_latin", false, true},
        // Upper-cased, a long s is an S: such a word is still taken for the keyword.
        {"\u017Felect", true, false},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(DbIsReservedWord(name), c.reserved) << c.name;
        EXPECT_EQ(DbIsPlainIdentifier(name), c.plain) << c.name;
    }
}

// Every keyword the server itself lists that it refuses as a bare column name is in the list, so a
// name the program writes bare is never refused for being a keyword.
TEST_F(DbTextTest, EveryWordTheServerRefusesBareIsReserved)
{
    DbQuery words(&session);
    words.Open(QStringLiteral("SELECT WORD FROM information_schema.KEYWORDS"));
    ASSERT_FALSE(words.Eof());
    QStringList refused, missing;
    for (; !words.Eof(); words.Next()) {
        const QString word = words.AsString(0);
        if (!DbIsPlainIdentifier(word.toLower()) && !DbIsReservedWord(word))
            continue; // not an identifier shape at all ("<=", "&&")
        DbQuery create(&session, DbQuery::ErrorMode::Quiet);
        const bool bare = create.Execute(QStringLiteral("CREATE TEMPORARY TABLE kw (%1 INT)").arg(word));
        if (bare)
            DbQuery(&session).Execute(QStringLiteral("DROP TEMPORARY TABLE kw"));
        else
            refused << word;
        if (!bare && !DbIsReservedWord(word))
            missing << word;
        // Quoted, every word is a good name.
        DbQuery quoted(&session, DbQuery::ErrorMode::Quiet);
        EXPECT_TRUE(quoted.Execute(
            QStringLiteral("CREATE TEMPORARY TABLE kq (%1 INT)").arg(DbQuoteIdentifier(word))))
            << word.toStdString();
        DbQuery(&session).Execute(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS kq"));
    }
    EXPECT_GT(refused.size(), 100);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
}
