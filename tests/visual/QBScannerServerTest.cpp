// The scanner against the real server: literal values and reserved words.
#include "tests/support/TestSupport.h"
#include "tests/visual/QBScanTools.h"
#include "platform/db/DbText.h"
#include "visual/querybuilder/QBUtils.h"

#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {
class QBScannerServer : public ::testing::Test
{
protected:
    // The first value of a statement's first row; ok is false when the server refuses it.
    QByteArray Query(const QString &sql, bool &ok)
    {
        ok = false;
        const QByteArray q = sql.toUtf8();
        if (mysql_real_query(db.handle(), q.constData(), q.size()) != 0)
            return QByteArray(mysql_error(db.handle()));
        MYSQL_RES *r = mysql_store_result(db.handle());
        if (!r)
            return QByteArray();
        QByteArray value;
        if (MYSQL_ROW row = mysql_fetch_row(r))
            value = row[0] ? QByteArray(row[0], qsizetype(mysql_fetch_lengths(r)[0])) : QByteArray();
        mysql_free_result(r);
        ok = true;
        return value;
    }
    bool Accepts(const QString &sql)
    {
        bool ok = false;
        Query(sql, ok);
        return ok;
    }

    TestDatabase db;
};
} // namespace

// The value the scanner hands out for a string literal is the value the server reads from it, and
// the literal QuoteString writes for that value reads back the same on the server.
TEST_F(QBScannerServer, LiteralValuesAreTheServers)
{
    ASSERT_NE(db.handle(), nullptr);
    const QString literals[] = {
        QStringLiteral("'it''s'"),
        QStringLiteral("'a\\'b'"),
        QStringLiteral("\"say \\\"hi\\\" and \"\"so\"\"\""),
        QStringLiteral("'\\0\\'\\\"\\b\\n\\r\\t\\Z\\\\\\%\\_\\x\\q'"),
        QStringLiteral("'line1\nline2\r\nline3\rend'"),
        QString::fromUtf8("'café ☕ \xF0\x9D\x84\x9E'"),
        QStringLiteral("'nul") + QChar(0) + QStringLiteral("byte'"),
        QStringLiteral("''"),
        QStringLiteral("'a''''b'"),
        QStringLiteral("'\\\\'"),
        QStringLiteral("'ends with \\\\\\\\'"),
        QStringLiteral("'\"'"),
        QStringLiteral("'#not -- a /* comment'"),
    };
    for (const QString &literal : literals) {
        TQBMySQLScanner s;
        s.SetText(QStringLiteral("SELECT ") + literal + QStringLiteral(" AS v"));
        QString value;
        s.NextToken(value);
        EXPECT_EQ(s.Kind(), TQBTokenKinds{qtkString}) << Visible(literal).toStdString();
        bool ok = false;
        const QByteArray expected = Query(QStringLiteral("SELECT HEX(") + literal + QStringLiteral(")"), ok);
        ASSERT_TRUE(ok) << expected.constData();
        EXPECT_EQ(value.toUtf8().toHex().toUpper(), expected) << Visible(literal).toStdString();
        const QByteArray again = Query(QStringLiteral("SELECT HEX(") + s.QuoteString(value) + QStringLiteral(")"), ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(again, expected) << Visible(s.QuoteString(value)).toStdString();
    }
}

// Each of these words fails as a bare alias and works as QuoteName writes it, alone and qualified.
TEST_F(QBScannerServer, ReservedWordsAreQuoted)
{
    ASSERT_NE(db.handle(), nullptr);
    const char *words[] = {"order", "select", "union", "offset", "key", "from", "group", "limit",  "interval",
                           "div",   "xor",    "true",  "over",   "except", "intersect", "recursive", "returning",
                           "collate", "row_number", "current_user"};
    TQBMySQLScanner s;
    for (bool quoting : {true, false}) {
        s.SetQuoteIdentifiers(quoting);
        for (const char *word : words) {
            const QString w = QString::fromLatin1(word);
            EXPECT_FALSE(Accepts(QStringLiteral("SELECT 1 AS %1").arg(w))) << word;
            EXPECT_TRUE(Accepts(QStringLiteral("SELECT 1 AS %1").arg(s.QuoteName(w)))) << word;
        }
    }
    db.exec(QStringLiteral("CREATE TABLE kw (`order` INT, `status` INT, `select` INT)"));
    db.exec(QStringLiteral("INSERT INTO kw VALUES (1, 2, 3)"));
    bool ok = false;
    EXPECT_EQ(Query(QStringLiteral("SELECT %1 + %2 + %3 FROM kw")
                        .arg(s.QuoteName(QStringLiteral("kw.order")), s.QuoteName(QStringLiteral("kw.status")),
                             s.QuoteName(QStringLiteral("kw.select"))),
                    ok),
              QByteArray("6"));
    EXPECT_TRUE(ok);
}

// Every word the server refuses as a bare alias needs quotes in both dialects and is a keyword (or a
// boolean literal) of the MySQL scanner, so that a statement using it fails at it.
TEST_F(QBScannerServer, EveryWordTheServerReservesIsKnown)
{
    ASSERT_NE(db.handle(), nullptr);
    const QStringList words = db.column(QStringLiteral("SELECT WORD FROM information_schema.KEYWORDS"));
    ASSERT_GT(words.size(), 100);
    TQBMySQLScanner m;
    TQBSQLScanner g;
    QStringList unknown;
    int refused = 0;
    for (const QString &word : words) {
        if (!m.IsIdentifier(word) || Accepts(QStringLiteral("SELECT 1 AS %1").arg(word)))
            continue;
        ++refused;
        const bool known = m.IsKeyword(word) || m.IsBoolean(word);
        if (!known || !m.NeedsQuoting(word) || !g.NeedsQuoting(word))
            unknown << word;
        EXPECT_TRUE(Accepts(QStringLiteral("SELECT 1 AS %1").arg(m.QuoteName(word)))) << word.toStdString();
    }
    EXPECT_GT(refused, 200);
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(QLatin1Char(' ')).toStdString();
}

// Names the scanner leaves bare are names on the server.
TEST_F(QBScannerServer, BareNamesWork)
{
    ASSERT_NE(db.handle(), nullptr);
    TQBMySQLScanner s;
    for (const char *name : {"café", "$x", "_a", "a$", "abc_1", "e1", "N", "X", "_utf8mb4x", "Ünïcödé"}) {
        const QString n = QString::fromUtf8(name);
        EXPECT_FALSE(s.NeedsQuoting(n)) << name;
        EXPECT_TRUE(Accepts(QStringLiteral("SELECT 1 AS %1").arg(n))) << name;
    }
}

// "_" and a character set name introduces a string on the server, so such a name is quoted.
TEST_F(QBScannerServer, CharacterSetIntroducersAreQuoted)
{
    ASSERT_NE(db.handle(), nullptr);
    QStringList names = db.column(QStringLiteral("SELECT CHARACTER_SET_NAME FROM information_schema.CHARACTER_SETS"));
    ASSERT_GT(names.size(), 20);
    names << QStringLiteral("utf8");
    TQBMySQLScanner s;
    for (const QString &charset : names) {
        const QString name = QLatin1Char('_') + charset;
        EXPECT_FALSE(Accepts(QStringLiteral("SELECT 1 AS %1").arg(name))) << name.toStdString();
        EXPECT_TRUE(s.NeedsQuoting(name)) << name.toStdString();
        EXPECT_FALSE(DbIsPlainIdentifier(name)) << name.toStdString();
        EXPECT_TRUE(Accepts(QStringLiteral("SELECT 1 AS %1").arg(s.QuoteName(name)))) << name.toStdString();
    }
}
