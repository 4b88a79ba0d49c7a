// Statements read into the query model: the model as text for each case, errors as code, token,
// line and column, and the statement the model writes.
#include "tests/visual/QBModelTools.h"
#include "tests/visual/QBParseTools.h"

#include "shell/QBStyles.h"

#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {
// A statement and the model expected from it, in the notation of DumpModel.
struct TModelCase {
    const char *sql;
    const char *model;
};

// All cases run through the same parser, so they also check that SetSQL clears the former model: a
// clause left over from one case would show up in the dump of the next. The checks are EXPECT, so
// one bad case does not hide those after it.
void CheckModels(TQBSelectParser &p, std::initializer_list<TModelCase> cases)
{
    for (const TModelCase &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(ParseError(p, sql), QString()) << c.sql;
        EXPECT_EQ(DumpModel(p), QString::fromUtf8(c.model)) << c.sql;
        EXPECT_TRUE(p.Valid()) << c.sql;
    }
}

// The expected error is written as code, token in quotes, line:column, both counted from 1. In the
// cases below, code 1 marks a token that does not fit, 2 a text that ends too early and 3 a string
// that is never closed.
struct TErrorCase {
    const char *sql;
    const char *error;
};

void CheckErrors(TQBSelectParser &p, std::initializer_list<TErrorCase> cases)
{
    for (const TErrorCase &c : cases) {
        EXPECT_EQ(ParseError(p, QString::fromUtf8(c.sql)), QString::fromUtf8(c.error)) << c.sql;
        // A failed parse must also leave the parser marked invalid, even when the case before it
        // was read without error.
        EXPECT_FALSE(p.Valid()) << c.sql;
    }
}
} // namespace

// With one table, an unqualified column simply belongs to it. With several, its owner is unknown:
// it is filed under the first table with an empty qualifier, as in a:col@. A qualified column goes
// to its own table, so the dump follows the tables and not the select list. What is more than a
// column, a literal or a plain function call is kept as text of kind expr. A dot inside a quoted
// table name is held as a tab, which keeps `a.b` apart from db.t.
TEST(QBParser, SelectListAndFrom)
{
    TQBMySelectParser p;
    CheckModels(p, {
        {"SELECT a", "[ ] a:col"},
        {"SELECT DISTINCT a, b FROM t", "[t t] a:col, b:col | DISTINCT"},
        {"SELECT t.a, b FROM t", "[t t] a:col, b:col"},
        // Without a qualifier a column of several tables is written as it stands.
        {"SELECT a FROM t1, t2", "[t1 t1] a:col@ | [t2 t2]"},
        {"SELECT a FROM t1 AS t, t2", "[t1 t] a:col@ | [t2 t2]"},
        {"SELECT a, b.c FROM t1 x JOIN t2 b ON b.k = x.k", "[t1 x] a:col@ {k = b.k 0} | [t2 b] c:col"},
        {"SELECT a FROM t1 AS t", "[t1 t] a:col"},
        {"SELECT * FROM t", "[t t] :none"},
        {"SELECT *, a FROM t", "[t t] *:col@, a:col"},
        {"SELECT t.* FROM t", "[t t] *:col@t"},
        {"SELECT SUM(t.a) AS s FROM t", "[t t] SUM:fn(a:col@t) AS s"},
        {"SELECT COUNT(*) FROM t", "[t t] COUNT:fn(*:col@)"},
        {"SELECT SUM(a + b) FROM t", "[t t] SUM:fn(a + b:expr)"},
        {"SELECT SUM(a) + 1 FROM t", "[t t] SUM(a) + 1:expr"},
        {"SELECT IF(a > 1, b, c) FROM t", "[t t] IF(a > 1, b, c):expr"},
        {"SELECT 'x', 1, 2.5, x'41', NULL FROM t", "[t t] x:str, 1:int, 2.5:float, x'41':expr, NULL:expr"},
        {"SELECT a b, c 'd e' FROM t", "[t t] a:col AS b, c:col AS d e"},
        {"SELECT CONCAT(t.a, u.b) FROM t, u", "[t t] CONCAT:fn(a:col@t, b:col@u) | [u u]"},
        {"SELECT SUM(w) FROM a, b", "[a a] SUM:fn(w:col@) | [b b]"},
        {"SELECT CAST(a AS SIGNED), COUNT(DISTINCT b) FROM t",
         "[t t] CAST(a AS SIGNED):expr, COUNT(DISTINCT b):expr"},
        {"SELECT t.status, year.x, user FROM t, year", "[t t] status:col, user:col@ | [year year] x:col"},
        {"SELECT `a.b`.`c d` FROM `a.b`", "[a\tb a\tb] c d:col"},
        {"SELECT x.a FROM t x, u AS y", "[t x] a:col | [u y]"},
        {"SELECT (SELECT MAX(`x`) FROM  u WHERE u.s = 'it''s') AS m FROM t",
         "[t t] (SELECT MAX(`x`) FROM u WHERE u.s = 'it''s'):expr AS m"},
        {"SELECT a FROM db.t", "[db.t db.t] a:col"},
    });
}

// Neighbouring plain strings merge into one value, so 'a' 'b' "c" gives abc. After a hex literal
// or a number the string is an alias instead, and strings with a character set prefix stay text.
// Interval units are keywords, not columns: day is held as DAY, and a quoted `MONTH` is refused.
TEST(QBParser, LiteralsSideBySideAndIntervalUnits)
{
    TQBMySelectParser p;
    CheckModels(p, {
        {"SELECT 'abc' '^' FROM t", "[t t] abc^:str"},
        {"SELECT 'a' 'b'\n\"c\" AS d, x'41' 'e', 1e3 'f' FROM t", "[t t] abc:str AS d, x'41':expr AS e, 1e3:expr AS f"},
        {"SELECT _utf8mb4'a' 'b', N'c' 'd' FROM t", "[t t] _utf8mb4'a' 'b':expr, N'c' 'd':expr"},
        {"SELECT a FROM t WHERE b = 'x' 'y'", "[t t] a:col | WHERE All[b:col@ = xy:str]"},
        {"SELECT TIMESTAMPDIFF(MONTH, a, b), TIMESTAMPADD(day, 1, a) FROM t",
         "[t t] TIMESTAMPDIFF:fn(MONTH:expr, a:col@, b:col@), TIMESTAMPADD:fn(DAY:expr, 1:int, a:col@)"},
        {"SELECT EXTRACT(YEAR_MONTH FROM t.a) FROM t", "[t t] EXTRACT(YEAR_MONTH FROM t.a):expr"},
        {"SELECT a + INTERVAL 1 DAY FROM t WHERE d > NOW() - INTERVAL -2 HOUR",
         "[t t] a + INTERVAL 1 DAY:expr | WHERE All[d:col@ > NOW() - INTERVAL -2 HOUR:expr]"},
    });
    // Units follow the format for keywords, so Month is written as month, while TIMESTAMPDIFF and
    // DATE_ADD keep their case because the format for functions is left alone.
    p.ScriptFormat()->KeywordsFormat = qfmLowerCase;
    p.SetSQL(QStringLiteral("SELECT TIMESTAMPDIFF(Month, a, b), DATE_ADD(a, INTERVAL 1 day_hour) FROM t"));
    EXPECT_EQ(p.GetSQL(), Lines("select |  TIMESTAMPDIFF(month, a, b),|  DATE_ADD(a, interval 1 day_hour)|from|  t|"));
    // The column of a quoted token is that of its first character after the quote: the backtick
    // before MONTH stands at 22, and the error says 23.
    CheckErrors(p, {
        {"SELECT TIMESTAMPDIFF(`MONTH`, a, b) FROM t", "1 'MONTH' 1:23"},
        {"SELECT EXTRACT(YEAR, a) FROM t", "1 ',' 1:20"},
        {"SELECT a FROM t WHERE d > INTERVAL 1 SECONDS", "1 'SECONDS' 1:38"},
        {"SELECT x'41' 'b' 'c' FROM t", "1 'b' 1:15"},
    });
}

// A join is stored with one table and names the other as its target, whichever way round the
// condition was written. Turning a condition round mirrors its operator, so b.y > a.x becomes x <
// b.y under a. Conditions linked by AND give one entry each, and CROSS JOIN gives none.
TEST(QBParser, Joins)
{
    TQBMySelectParser p;
    CheckModels(p, {
        {"SELECT a.x FROM a INNER JOIN b ON a.x = b.y", "[a a] x:col {x = b.y 0} | [b b]"},
        {"SELECT a.x FROM a LEFT JOIN b ON b.y = a.x", "[a a] x:col {x = b.y 1} | [b b]"},
        {"SELECT a.x FROM a RIGHT OUTER JOIN b ON b.y > a.x", "[a a] x:col {x < b.y 2} | [b b]"},
        {"SELECT a.x FROM a JOIN b ON (a.x = b.y AND a.z = b.w)", "[a a] x:col {x = b.y 0} {z = b.w 0} | [b b]"},
        {"SELECT a.x FROM a CROSS JOIN b", "[a a] x:col | [b b]"},
        {"SELECT p.id FROM t p JOIN t c ON c.parent = p.id JOIN u ON u.k = c.k",
         "[t p] id:col {id = c.parent 0} | [t c] {k = u.k 0} | [u u]"},
    });
}

// AND binds tighter than OR, so a mixed condition nests an All group inside Any, while a chain of
// one connective stays in a single group. NOT before a bracketed OR folds into None; before a
// single condition it makes a Not group, and a second NOT nests another. Brackets around one
// condition add no level. IN keeps one value per element, BETWEEN keeps two, and a repeated GROUP
// BY column is kept once.
TEST(QBParser, Conditions)
{
    TQBMySelectParser p;
    CheckModels(p, {
        {"SELECT a FROM t WHERE a = 1 AND b = 2 OR c = 3",
         "[t t] a:col | WHERE Any[All[a:col@ = 1:int; b:col@ = 2:int]; c:col@ = 3:int]"},
        {"SELECT a FROM t WHERE a = 1 AND b = 2 AND c = 3",
         "[t t] a:col | WHERE All[a:col@ = 1:int; b:col@ = 2:int; c:col@ = 3:int]"},
        {"SELECT a FROM t WHERE NOT (a = 1 OR b = 2)", "[t t] a:col | WHERE None[a:col@ = 1:int; b:col@ = 2:int]"},
        {"SELECT a FROM t WHERE NOT a = 1", "[t t] a:col | WHERE Not[a:col@ = 1:int]"},
        {"SELECT a FROM t WHERE NOT NOT a = 1", "[t t] a:col | WHERE Not[Not[a:col@ = 1:int]]"},
        {"SELECT a FROM t WHERE (a = 1)", "[t t] a:col | WHERE All[a:col@ = 1:int]"},
        {"SELECT a FROM t WHERE t.b LIKE 'x%' AND c IN (1, 2, 3) AND d BETWEEN 1 AND 5 AND e IS NOT NULL",
         "[t t] a:col | WHERE All[t.b:expr LIKE x%:str; c:col@ IN 1:int,2:int,3:int; d:col@ BETWEEN 1:int,5:int; "
         "e:col@ IS NOT NULL]"},
        {"SELECT a FROM t WHERE f NOT IN (SELECT g FROM h WHERE \"x\" = `y z`)",
         "[t t] a:col | WHERE All[f:col@ NOT IN SELECT g FROM h WHERE \"x\" = `y z`:expr]"},
        {"SELECT a FROM t WHERE a > -5 AND b = (SELECT MAX(c) FROM u)",
         "[t t] a:col | WHERE All[a:col@ > -5:expr; b:col@ = (SELECT MAX(c) FROM u):expr]"},
        {"SELECT a FROM t GROUP BY a, a, t.b HAVING COUNT(*) > 1 ORDER BY FIELD(a, 'x', 'y') DESC, b",
         "[t t] a:col | GROUP a, t.b | HAVING All[COUNT:fn(*:col@) > 1:int] | ORDER FIELD(a, 'x', 'y') DESC, b"},
    });
}

// DISTINCT is held apart from the other modifiers, so DISTINCT HIGH_PRIORITY comes back with
// HIGH_PRIORITY first. In LIMIT 5, 10 the offset stands first, which gives a count of 10 and an
// offset of 5. The largest count accepted is 18446744073709551615, the top of an unsigned 64-bit
// number; one more is an error in the Errors test.
TEST(QBParser, MySQLOptionsAndLimit)
{
    TQBMySelectParser p;
    CheckModels(p, {
        {"SELECT STRAIGHT_JOIN SQL_SMALL_RESULT DISTINCT a FROM t", "[t t] a:col | STRAIGHT_JOIN SQL_SMALL_RESULT DISTINCT"},
        {"SELECT DISTINCT HIGH_PRIORITY a FROM t", "[t t] a:col | HIGH_PRIORITY DISTINCT"},
        {"SELECT SQL_BUFFER_RESULT a FROM t", "[t t] a:col | SQL_BUFFER_RESULT"},
        {"SELECT DISTINCTROW a FROM t", "[t t] a:col | DISTINCTROW"},
        {"SELECT ALL a FROM t", "[t t] a:col | ALL"},
        {"SELECT a FROM t LIMIT 10", "[t t] a:col | LIMIT 10 OFFSET 0"},
        {"SELECT a FROM t LIMIT 5, 10", "[t t] a:col | LIMIT 10 OFFSET 5"},
        {"SELECT a FROM t LIMIT 10 OFFSET 20", "[t t] a:col | LIMIT 10 OFFSET 20"},
        {"SELECT a FROM t WHERE a = 1 LIMIT 0", "[t t] a:col | WHERE All[a:col@ = 1:int] | LIMIT 0 OFFSET 0"},
        {"SELECT a FROM t ORDER BY a LIMIT 18446744073709551615;", "[t t] a:col | ORDER a | LIMIT 18446744073709551615 OFFSET 0"},
    });
    // The last case has no DISTINCT, so the flag must not survive from the earlier cases read by
    // this parser.
    EXPECT_FALSE(p.GetDistinct());
}

// An early end is reported one past the last character: SELECT has six, so the error is at 1:7. A
// join condition needs a known table before both columns. An unknown one is reported at the start
// of the condition, so a.x = c.y points at a, not c. A minus sign is refused in the select list,
// although conditions accept a > -5.
TEST(QBParser, Errors)
{
    TQBMySelectParser p;
    CheckErrors(p, {
        {"SELEC a", "1 'SELEC' 1:1"},
        {"SELECT", "2 '' 1:7"},
        {"SELECT a FROM t WHERE a = 1)", "1 ')' 1:28"},
        {"SELECT a * -1 FROM t", "1 '-' 1:12"},
        {"SELECT -1 FROM t", "1 '-' 1:8"},
        {"SELECT HIGH_PRIORITY HIGH_PRIORITY a FROM t", "1 'HIGH_PRIORITY' 1:22"},
        {"SELECT DISTINCTROW STRAIGHT_JOIN a FROM t", "1 'STRAIGHT_JOIN' 1:20"},
        {"SELECT DISTINCTROW SQL_BUFFER_RESULT a FROM t", "1 'SQL_BUFFER_RESULT' 1:20"},
        {"SELECT SQL_NO_CACHE a FROM t", "1 'SQL_NO_CACHE' 1:8"},
        {"SELECT a FROM t LIMIT x", "1 'x' 1:23"},
        {"SELECT a FROM t LIMIT", "2 '' 1:22"},
        {"SELECT a FROM t LIMIT 18446744073709551616", "1 '18446744073709551616' 1:23"},
        {"SELECT a FROM t LIMIT 1 FOR UPDATE", "1 'FOR' 1:25"},
        {"SELECT a FROM t; DROP TABLE t", "1 'DROP' 1:18"},
        {"SELECT a FROM a STRAIGHT_JOIN b", "1 'STRAIGHT_JOIN' 1:17"},
        {"SELECT a FROM t GROUP a", "1 'a' 1:23"},
        {"SELECT a FROM t WHERE active", "2 '' 1:29"},
        {"SELECT a FROM t WHERE active AND b = 1", "1 'AND' 1:30"},
        {"SELECT a FROM t WHERE a = b COLLATE x", "1 'COLLATE' 1:29"},
        {"SELECT a FROM a FULL JOIN b ON a.x = b.y", "1 'FULL' 1:17"},
        {"SELECT a FROM a JOIN b ON a.x = b.y AND a.z > 5", "1 '5' 1:47"},
        {"SELECT a FROM a JOIN b ON a.x = c.y", "1 'a' 1:27"},
        {"SELECT a FROM a JOIN b ON x = y", "1 'x' 1:27"},
        {"SELECT u.a FROM t", "1 'u' 1:8"},
        {"SELECT a, FROM t", "1 'FROM' 1:11"},
        {"SELECT a FROM t,\n  u v w", "1 'w' 2:7"},
        {"SELECT 'abc FROM t", "3 'abc FROM t' 1:9"},
    });
}

TEST(QBParser, RefusalsOfValidStatements)
{
    TQBMySelectParser p;
    CheckErrors(p, {
        {"SELECT a FROM t UNION SELECT b FROM u", "1 'UNION' 1:17"},
        {"WITH c AS (SELECT 1) SELECT * FROM c", "1 'WITH' 1:1"},
        {"SELECT ROW_NUMBER() OVER (ORDER BY a) FROM t", "1 'ROW_NUMBER' 1:8"},
        {"SELECT SUM(a) OVER (ORDER BY a) FROM t", "1 'OVER' 1:15"},
        {"SELECT x.a FROM (SELECT a FROM t) x", "1 '(' 1:17"},
        {"SELECT a FROM t NATURAL JOIN u", "1 'NATURAL' 1:17"},
        {"SELECT a FROM t JOIN u USING (a)", "1 'USING' 1:24"},
        {"SELECT CASE WHEN a THEN 1 END FROM t", "1 'CASE' 1:8"},
        {"SELECT a FROM t WHERE EXISTS (SELECT 1 FROM u)", "1 'EXISTS' 1:23"},
        {"SELECT a FROM t WHERE a REGEXP 'x'", "1 'REGEXP' 1:25"},
        {"SELECT a FROM t WHERE a <=> b", "1 '<=' 1:25"},
        {"SELECT a FROM t WHERE a IS TRUE", "1 'TRUE' 1:28"},
        {"SELECT a FROM t GROUP BY a WITH ROLLUP", "1 'WITH' 1:28"},
        {"SELECT a FROM t ORDER BY a OFFSET 5 ROWS FETCH NEXT 5 ROWS ONLY", "1 'OFFSET' 1:28"},
        {"SELECT /*! STRAIGHT_JOIN */ a FROM t", "1 '/*!' 1:8"},
    });
}

// Nesting is limited to 1000 levels, which keeps the depth of the parse bounded whatever the
// input.
TEST(QBParser, DeepNestingIsRefusedAndLongChainsStayFlat)
{
    TQBMySelectParser p;
    const QString open(1001, QLatin1Char('(')), close(1001, QLatin1Char(')'));
    // The text before the brackets has 22 characters, so bracket 1001, the first one too many,
    // stands at column 22 + 1001 = 1023.
    EXPECT_EQ(ParseError(p, QStringLiteral("SELECT a FROM t WHERE ") + open + QStringLiteral("a = 1") + close),
              QStringLiteral("1 '(' 1:1023"));
    // Exactly 1000 levels still pass, here in the select list.
    const QString ok(1000, QLatin1Char('('));
    EXPECT_EQ(ParseError(p, QStringLiteral("SELECT ") + ok + QStringLiteral("a") + QString(1000, QLatin1Char(')')) +
                                QStringLiteral(" FROM t")),
              QString());
    QString nots;
    for (int i = 0; i < 1001; ++i)
        nots += QStringLiteral("NOT ");
    // Each "NOT " takes four characters, so number 1001 starts at 22 + 1000 * 4 + 1 = 4023.
    EXPECT_EQ(ParseError(p, QStringLiteral("SELECT a FROM t WHERE ") + nots + QStringLiteral("a = 1")),
              QStringLiteral("1 'NOT' 1:4023"));
    // Length is not depth: 20000 terms joined by OR must end up as children of one Any group and
    // never meet the nesting limit.
    QStringList terms;
    for (int i = 0; i < 20000; ++i)
        terms << QStringLiteral("a = %1").arg(i);
    ASSERT_EQ(ParseError(p, QStringLiteral("SELECT a FROM t WHERE ") + terms.join(QStringLiteral(" OR "))), QString());
    EXPECT_EQ(p.WhereItems()->GroupKind(), qgkAny);
    EXPECT_EQ(p.WhereItems()->Count(), 20000);
}

// With a handler set, SetSQL reports errors through it and does not throw, so this test calls
// SetSQL directly instead of using ParseError.
TEST(QBParser, ErrorHandlerEndsTheParse)
{
    TQBMySelectParser p;
    QStringList reports;
    p.OnParserError = [&](TPersistent *sender, const QString &message, const QString &token, int line, int column) {
        EXPECT_EQ(sender, &p);
        reports << QStringLiteral("%1|%2|%3:%4").arg(message, token).arg(line).arg(column);
    };
    // A stray ")" is the only report: parsing ends with it.
    p.SetSQL(QStringLiteral("SELECT a FROM t WHERE a = 1) AND b = ) OR"));
    // The second stray bracket, after b =, would add another report if parsing went on. The first
    // stands at column 28, after 22 characters of prefix and the five of a = 1.
    EXPECT_EQ(reports, QStringList{QStringLiteral("Invalid token ')' at position 28 of line 1.|)|1:28")});
    EXPECT_FALSE(p.Valid());
    // An error in the FROM list leaves no tables; one in WHERE keeps what was read.
    EXPECT_EQ(DumpModel(p), QStringLiteral("[t t] a:col"));
    // Here u is taken as the alias of t, which makes v the token that does not fit.
    p.SetSQL(QStringLiteral("SELECT a FROM t u v"));
    EXPECT_EQ(p.TableDefs()->Count(), 0);
    // A text of blanks and comments counts as valid and reports nothing, so the total stays at
    // two, one for each faulty statement above.
    p.SetSQL(QStringLiteral("  \r\n -- nothing\n"));
    EXPECT_TRUE(p.Valid());
    EXPECT_EQ(reports.size(), 2);
}

// The output is built from the model and not copied from the input. LEFT JOIN gains OUTER, the
// alias gains AS, and u.k = t.k is turned round because the join is stored with t.
TEST(QBParser, WritesWhatItRead)
{
    TQBMySelectParser p;
    // With this option off, the brackets in the WHERE clause are only those the meaning needs: NOT
    // (...) keeps its pair, and the LIKE condition gets none.
    p.ScriptFormat()->AlwaysBracketConditions = false;
    p.SetSQL(QStringLiteral("select distinctrow t.a, sum(b) s from t left join u on u.k = t.k "
                            "where t.a like 'x%' or not (b = 1 and c is null) group by t.a order by s desc limit 3, 4"));
    EXPECT_EQ(p.GetSQL(), Lines("SELECT DISTINCTROW |  t.a,|  sum(b) AS s|FROM|  t|  LEFT OUTER JOIN u ON (t.k = u.k)|"
                                "WHERE|  t.a LIKE 'x%' OR |  NOT (b = 1 AND |  c IS NULL)|GROUP BY|  t.a|ORDER BY|  s DESC|"
                                "LIMIT 3, 4"));
    // Keywords and function names have separate formats, so both are set to have MAX and IN
    // written in lower case.
    p.ScriptFormat()->KeywordsFormat = qfmLowerCase;
    p.ScriptFormat()->FunctionsFormat = qfmLowerCase;
    p.SetSQL(QStringLiteral("SELECT MAX(a) FROM t WHERE a IN (1, 2)"));
    EXPECT_EQ(p.GetSQL(), Lines("select |  max(a)|from|  t|where|  a in (1,2)|"));
}
