#include "tests/visual/QBScanTools.h"
#include "tests/visual/QBScannerFuzzBody.h"
#include "visual/querybuilder/QBUtils.h"

#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {
struct StreamCase {
    const char *text; // UTF-8
    const char *stream;
};

void ExpectStreams(bool mysql, const std::vector<StreamCase> &cases)
{
    for (const StreamCase &c : cases) {
        auto s = NewScanner(mysql);
        EXPECT_EQ(Stream(*s, QString::fromUtf8(c.text)), QString::fromUtf8(c.stream)) << c.text;
    }
}
} // namespace

// Entries are token|kinds|line:column after the token|depth; "!code@line:column" is a parser error.
TEST(QBScanner, GenericTokenStreams)
{
    ExpectStreams(false, {
        {"SELECT a", "SELECT|kw|1:7|0 a|id|1:9|0 |end|1:9|0"},
        {"x;y", "x|id|1:2|0 ;|end|1:3|0"},
        // A doubled quote is one quote; two marks are an empty text after which the scan goes on.
        {"'it''s'", "it's|str|1:7|0 |end|1:8|0"},
        {"'' x", "|str|1:2|0 x|id|1:5|0 |end|1:5|0"},
        {"12.5", "12.5|flt|1:5|0 |end|1:5|0"},
        {"12.x", "12|int|1:3|0 .|dl|1:4|0 x|id|1:5|0 |end|1:5|0"},
        {".5", ".|dl|1:2|0 5|int|1:3|0 |end|1:3|0"},
        {"1.5\n", "1.5|flt|1:4|0 |end|2:1|0"},
        {"a<>b", "a|id|1:2|0 <>|dl+cmp|1:4|0 b|id|1:5|0 |end|1:5|0"},
        {"a!=b", "a|id|1:2|0 !|dl|1:3|0 =|dl+cmp|1:4|0 b|id|1:5|0 |end|1:5|0"},
        {"a*b", "a|id|1:2|0 *|dl+ar|1:3|0 b|id|1:4|0 |end|1:4|0"},
        // CR LF, a lone LF and a lone CR each end a line.
        {"a\r\nb", "a|id|1:2|0 b|id|2:2|0 |end|2:2|0"},
        {"a\nb", "a|id|1:2|0 b|id|2:2|0 |end|2:2|0"},
        {"a\rb\n\nc", "a|id|1:2|0 b|id|2:2|0 c|id|4:2|0 |end|4:2|0"},
        // Double quotes make a string that is also a name, unless it holds a dot and a blank.
        {"\"a b\" \"a.b c\"", "a b|str+id|1:5|0 a.b c|str|1:13|0 |end|1:14|0"},
        {"(a+(b))", "(|dl|1:2|1 a|id|1:3|1 +|dl+ar|1:4|1 (|dl|1:5|2 b|id|1:6|2 )|dl|1:7|1 )|dl|1:8|0 |end|1:8|0"},
        {"'(' (", "(|str|1:3|0 (|dl|1:6|1 |end|1:6|1"},
        // A quoted text is a value, never an operator.
        {"'+'", "+|str|1:3|0 |end|1:4|0"},
        {"'abc", "abc|id|1:5|0 !3@1:2"},
        {"'", "!3@1:1"},
        // A string over two lines keeps the line count right.
        {"'a\nb' c", "a\\nb|str|2:2|0 c|id|2:5|0 |end|2:5|0"},
        {"True false", "True|bool|1:5|0 false|bool|1:11|0 |end|1:11|0"},
        {"X'41' b'01' N'x' 1e5 1E-5 2.5E+3 1.e2",
         "X'41'|lit|1:6|0 b'01'|lit|1:12|0 N'x'|lit|1:17|0 1e5|lit|1:21|0 1E-5|lit|1:26|0 2.5E+3|lit|1:33|0 "
         "1.e2|lit|1:38|0 |end|1:38|0"},
        {"1e5x 1e-", "1e5x||1:5|0 1e||1:8|0 -|dl+ar|1:9|0 |end|1:9|0"},
        {"1abc", "1abc||1:5|0 |end|1:5|0"},
    });
}

TEST(QBScanner, MySQLTokenStreams)
{
    ExpectStreams(true, {
        {"SELECT a\r\nFROM t", "SELECT|kw|1:7|0 a|id|1:9|0 FROM|kw|2:5|0 t|id|2:7|0 |end|2:7|0"},
        // Back quotes make names (a doubled one is one), double quotes strings.
        {"`my table` `a``b` \"x\"", "my table|id|1:10|0 a`b|id|1:17|0 x|str|1:21|0 |end|1:22|0"},
        {"'a\\'b' 'it''s'", "a'b|str|1:6|0 it's|str|1:14|0 |end|1:15|0"},
        // An escaped backslash does not escape the closing mark.
        {"'a\\\\' x", "a\\|str|1:5|0 x|id|1:8|0 |end|1:8|0"},
        {"'ab\\'", "ab\\'||1:6|0 !3@1:2"},
        {"'ab''", "ab''||1:6|0 !3@1:2"},
        // Inside back quotes a backslash is a character.
        {"`a\\` x", "a\\|id|1:4|0 x|id|1:7|0 |end|1:7|0"},
        {"0x41 0b01 _utf8mb4'x' _latin1\"y\" X'41' N'z' N\"z\"",
         "0x41|lit|1:5|0 0b01|lit|1:10|0 _utf8mb4'x'|lit|1:22|0 _latin1\"y\"|lit|1:33|0 X'41'|lit|1:39|0 "
         "N'z'|lit|1:44|0 N|id|1:46|0 z|str|1:48|0 |end|1:49|0"},
        {"X'41", "!3@1:1"},
        {"TRUE false", "TRUE|bool|1:5|0 false|bool|1:11|0 |end|1:11|0"},
        {"café $x _a a$ 1abc", "café|id|1:5|0 $x|id|1:8|0 _a|id|1:11|0 a$|id|1:14|0 1abc||1:19|0 |end|1:19|0"},
        // Keywords and functions; a word on both lists has both kinds.
        {"left union count(*)",
         "left|kw+fn|1:5|0 union|kw|1:11|0 count|fn|1:17|0 (|dl|1:18|1 *|dl+ar|1:19|1 )|dl|1:20|0 |end|1:20|0"},
        // Comments are skipped like blanks.
        {"a # x\nb -- y\r\nc/* z\n */d", "a|id|1:2|0 b|id|2:2|0 c|id|3:2|0 d|id|4:5|0 |end|4:5|0"},
        {"a--b -- c", "a|id|1:2|0 -|dl+ar|1:3|0 -|dl+ar|1:4|0 b|id|1:5|0 |end|1:10|0"},
        {"a#", "a|id|1:2|0 |end|1:3|0"},
        // A comment the server runs is refused where it starts; so is an unterminated one.
        {"SELECT /*!50000 1 */", "SELECT|kw|1:7|0 !1@1:8"},
        {"a\n /*M!100000 b */", "a|id|1:2|0 !1@2:2"},
        {"a /* b", "a|id|1:2|0 !5@1:3"},
        {"a ';' ; 'x", "a|id|1:2|0 ;|str|1:5|0 ;|end|1:8|0"},
    });
}

TEST(QBScanner, TokenCarriesItsStartForMessages)
{
    TQBMySQLScanner s;
    s.SetText(QStringLiteral("a\n  'x\\'y' b"));
    QString t;
    s.NextToken(t);
    EXPECT_EQ(t, QStringLiteral("x'y"));
    EXPECT_EQ(s.TokenLineNo(), 2);
    EXPECT_EQ(s.TokenLinePos(), 4); // the first inner character
    EXPECT_EQ(s.BlanksBefore(), 3); // the line break and two blanks
    s.NextToken(t);
    EXPECT_EQ(s.TokenLinePos(), 10);
    EXPECT_EQ(s.BlanksBefore(), 1);
}

TEST(QBScanner, EscapesOfTheServerAreDecoded)
{
    TQBMySQLScanner s;
    s.SetText(QStringLiteral("'\\0\\'\\\"\\b\\n\\r\\t\\Z\\\\\\%\\_\\x\\é'"));
    const QString expected = QString(QChar(0)) + QStringLiteral("'\"") + QChar(8) + QChar(10) + QChar(13) +
                             QChar(9) + QChar(26) + QStringLiteral("\\\\%\\_xé");
    EXPECT_EQ(s.Token(), expected);
    EXPECT_TRUE(s.Kind().contains(qtkString));
    // Quoting writes a literal the scanner reads back as the same value.
    TQBSQLScanner generic;
    for (TQBSQLScanner *scanner : {static_cast<TQBSQLScanner *>(&s), &generic}) {
        const QString literal = scanner->QuoteString(expected);
        scanner->SetText(literal);
        EXPECT_EQ(scanner->Token(), expected) << literal.toStdString();
    }
}

TEST(QBScanner, SemicolonEndsTheStatementForGood)
{
    TQBSQLScanner s;
    s.SetText(QStringLiteral("x;'y"));
    QString t;
    s.NextToken(t);
    EXPECT_TRUE(s.Kind().contains(qtkEnd));
    for (int i = 0; i < 2; ++i) {
        s.NextToken(t);
        EXPECT_TRUE(t.isEmpty());
        EXPECT_EQ(s.Kind(), TQBTokenKinds{qtkEnd});
        EXPECT_EQ(s.Position(), 3);
    }
    // Stepping back reads the ";" again, and still nothing after it.
    s.MoveBy(-1);
    s.NextToken(t);
    EXPECT_EQ(s.Kind(), TQBTokenKinds{qtkEnd});
    s.NextToken(t);
    EXPECT_EQ(s.Position(), 3);
}

// Peek leaves every field as it was and sees exactly the token that NextToken reads next.
TEST(QBScanner, PeekChangesNothing)
{
    const char *texts[] = {"SELECT a.b, 'x''y' FROM t -- c\n WHERE (a <> 1)",
                           "`q``r`.`s t` /* c */ + 2.5e3;", "  'it\\'s'\n\r\"z\" 0x1F", "'open"};
    for (bool mysql : {false, true})
        for (const char *text : texts)
            EXPECT_EQ(CheckScanner(QString::fromUtf8(text), mysql, true, false), QString()) << text;
}

// Moving to any place the scan passed gives the state the scan had there, in both directions, and
// the same tokens after it: across quoted texts with doubled and escaped marks, comments, brackets and
// lines.
TEST(QBScanner, MoveByAcrossQuotedText)
{
    const char *texts[] = {"a 'x(y' (b) `q``r` c",
                           "SELECT 'it''s', \"a\\\"(\" FROM `t(`\r\n WHERE (x = '')",
                           "f('a\nb', (c)) -- (\n + d /* ( */ )",
                           "'' '' `` x",
                           "'unterminated ( text"};
    for (bool mysql : {false, true})
        for (const char *text : texts)
            EXPECT_EQ(CheckScanner(QString::fromUtf8(text), mysql, false, true), QString()) << text;
}

TEST(QBScanner, MoveByDetails)
{
    TQBMySQLScanner s;
    const QString text = QStringLiteral("a /* (x) */ 'b(' c");
    s.SetText(text);
    QString t;
    while (!s.Kind().contains(qtkEnd))
        s.NextToken(t);
    // Inside a comment: to its start going back, past its end going forward.
    s.MoveBy(5 - s.Position());
    EXPECT_EQ(s.Position(), 3);
    s.MoveBy(2);
    EXPECT_EQ(s.Position(), 12);
    // Into a quoted text: the rest of its value is read, brackets inside do not count.
    s.MoveBy(15 - s.Position());
    EXPECT_TRUE(s.InQuote());
    EXPECT_EQ(s.Depth(), 0);
    s.NextToken(t);
    EXPECT_EQ(t, QStringLiteral("("));
    EXPECT_TRUE(s.Kind().contains(qtkString));
    // Clamped at both ends of the text; the end is the end.
    s.MoveBy(-100);
    EXPECT_EQ(s.Position(), 1);
    EXPECT_TRUE(s.Kind().isEmpty());
    s.MoveBy(100);
    EXPECT_EQ(s.Position(), text.size() + 1);
    EXPECT_EQ(s.Kind(), TQBTokenKinds{qtkEnd});
    EXPECT_TRUE(s.Token().isEmpty());
}

TEST(QBScanner, NamesNeedingQuotes)
{
    struct Case {
        const char *name;
        bool generic, mysql;
    };
    const Case cases[] = {
        {"*", false, false},      {"abc_1", false, false},    {"1abc", true, true},
        {"a b", true, true},      {"`a b`", true, false},     {"\"a b\"", false, true},
        {"", false, false},       {"   ", false, false},      {"café", false, false},
        {"_a", false, false},     {"$x", true, false},        {"a-b", true, true},
        // Words of the keyword and function lists and reserved words of the server.
        {"order", true, true},    {"status", false, true},    {"count", true, true},
        {"offset", true, true},   {"union", true, true},      {"name", false, false},
        {"user", false, true},    {"true", true, true},       {"a\t`b`", true, false},
        {"\x03\n", true, true},   {"\t", true, true},        {"`a`b`", true, true},
        {"``b", true, true},      {"`a`\tb", true, false},    {"x`\t`y", true, true},
    };
    for (const Case &c : cases) {
        TQBSQLScanner g;
        TQBMySQLScanner m;
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(g.NeedsQuoting(name), c.generic) << c.name;
        EXPECT_EQ(m.NeedsQuoting(name), c.mysql) << c.name;
    }
}

TEST(QBScanner, QuoteNameQuotesEachPartThatNeedsIt)
{
    struct Case {
        const char *name, *mysql, *generic;
    };
    const Case cases[] = {
        {"t.f", "t.f", "t.f"},
        {"order", "`order`", "\"order\""},
        {"t.status", "t.`status`", "t.status"},
        {"db.t.c", "db.t.c", "db.t.c"},
        {"my table.my field", "`my table`.`my field`", "\"my table\".\"my field\""},
        {"select.from.where", "`select`.`from`.`where`", "\"select\".\"from\".\"where\""},
        {"a\tb", "`a.b`", "\"a.b\""},
        {"a\tb.c", "`a.b`.c", "\"a.b\".c"},
        {"`x.y`.z", "`x.y`.z", "\"`x\".\"y`\".z"},
        {"t.*", "t.*", "t.*"},
        {"a`b", "`a``b`", "\"a`b\""},
        {"``b.c", "`````b`.c", "\"``b\".c"},
        {"x\"y", "`x\"y`", "\"x\"\"y\""},
        {"café.$x", "café.$x", "café.\"$x\""},
        {"", "", ""},
    };
    for (bool quoting : {true, false}) {
        for (const Case &c : cases) {
            TQBMySQLScanner m;
            TQBSQLScanner g;
            m.SetQuoteIdentifiers(quoting);
            g.SetQuoteIdentifiers(quoting);
            const QString name = QString::fromUtf8(c.name);
            EXPECT_EQ(m.QuoteName(name), QString::fromUtf8(c.mysql)) << c.name << " quoting " << quoting;
            EXPECT_EQ(g.QuoteName(name), QString::fromUtf8(c.generic)) << c.name << " quoting " << quoting;
        }
    }
    // The quoting flag decides only whether aliases are quoted in this dialect.
    TQBMySQLScanner m;
    EXPECT_TRUE(m.QuoteAliases());
    m.SetQuoteIdentifiers(false);
    EXPECT_FALSE(m.QuoteAliases());
    EXPECT_FALSE(TQBSQLScanner().QuoteAliases());
}

TEST(QBScanner, NormalizeAndUnquoteNames)
{
    TQBMySQLScanner m;
    struct Case {
        const char *in, *normalized;
    };
    const Case cases[] = {
        {"`a`.`b c`", "a.`b c`"}, {"`a.b`.c", "`a.b`.c"}, {"`order`", "`order`"},
        {"`x``y`", "`x``y`"},     {"a.b", "a.b"},         {"``", "``"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(m.NormalizeName(QString::fromUtf8(c.in)), QString::fromUtf8(c.normalized)) << c.in;
    EXPECT_EQ(m.UnquoteName(QStringLiteral("`a``b`")), QStringLiteral("a`b"));
    EXPECT_EQ(m.UnquoteName(QStringLiteral("`a")), QStringLiteral("`a"));
    EXPECT_EQ(m.UnquoteName(QStringLiteral("`a`b`")), QStringLiteral("`a`b`"));
    EXPECT_EQ(m.UnquoteName(QStringLiteral("\"a\"")), QStringLiteral("\"a\""));
}

// Every name QuoteName writes reads back as one identifier token holding that name; in particular
// every word of the builder's own keyword and function lists.
TEST(QBScanner, QuotedNamesReadBack)
{
    TQBMySQLScanner m;
    QStringList names = m.Keywords().List() + m.Functions().List();
    names << QStringLiteral("my table") << QStringLiteral("a`b") << QStringLiteral("a.b") << QStringLiteral("1e5")
          << QStringLiteral("0x41") << QStringLiteral("x'y") << QStringLiteral("_utf8mb4") << QStringLiteral("N")
          << QStringLiteral("it's \"q\"") << QStringLiteral("a -- b") << QStringLiteral("#") << QStringLiteral("/*")
          << QStringLiteral("x;y") << QStringLiteral("line\nbreak") << QStringLiteral("café") << QStringLiteral("$")
          << QStringLiteral(" lead") << QStringLiteral("true") << QStringLiteral("_latin1");
    for (const QString &name : names) {
        const QString text = QStringLiteral("t.") + m.QuoteName(DotsToTabs(name));
        m.SetText(text);
        QString t;
        m.NextToken(t);
        m.NextToken(t);
        EXPECT_EQ(t, name) << text.toStdString();
        EXPECT_EQ(m.Kind(), TQBTokenKinds{qtkIdentifier}) << text.toStdString();
        m.NextToken(t);
        EXPECT_TRUE(m.Kind().contains(qtkEnd)) << text.toStdString();
    }
}

TEST(QBScanner, SortedListsAreSearchedWithoutCase)
{
    TQBMySQLScanner m;
    EXPECT_EQ(m.Keywords().Count(), 229 + 91);
    EXPECT_EQ(m.Functions().Count(), 139 + 8); // LOCATE twice, as listed
    int locate = 0;
    for (const QString &f : m.Functions().List())
        locate += f == QLatin1String("LOCATE");
    EXPECT_EQ(locate, 2);
    EXPECT_TRUE(m.IsKeyword(QStringLiteral("sElEcT")));
    EXPECT_TRUE(m.IsFunction(QStringLiteral("group_concat")));
    EXPECT_FALSE(m.IsKeyword(QStringLiteral("SQL_BUFFER_RESULT")));
    // Replacing a list sorts it again, whatever order it comes in.
    m.Keywords().SetList({QStringLiteral("zeta"), QStringLiteral("Alpha"), QStringLiteral("mid")});
    EXPECT_EQ(m.Keywords().List(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("mid"), QStringLiteral("zeta")}));
    EXPECT_TRUE(m.IsKeyword(QStringLiteral("ZETA")));
    EXPECT_FALSE(m.IsKeyword(QStringLiteral("select")));
    m.Keywords().Add(QStringLiteral("BETA"));
    EXPECT_EQ(m.Keywords()[1], QStringLiteral("BETA"));
    m.SetText(QStringLiteral("select beta"));
    EXPECT_EQ(m.Kind(), TQBTokenKinds{qtkIdentifier});
    QString t;
    m.NextToken(t);
    EXPECT_EQ(m.Kind(), TQBTokenKinds{qtkKeyword});
}

// A dialect's lists are in place before anything reads them, also when the first call replaces one.
TEST(QBScanner, ListsAreLoadedOnFirstUse)
{
    TQBMySQLScanner m;
    m.Functions().SetCommaText(QStringLiteral("FOO"));
    m.SetText(QStringLiteral("foo union"));
    EXPECT_EQ(m.Kind(), TQBTokenKinds{qtkFunction});
    QString t;
    m.NextToken(t);
    EXPECT_EQ(m.Kind(), TQBTokenKinds{qtkKeyword});
    EXPECT_EQ(m.TrueLiteral(), QStringLiteral("TRUE"));
}

TEST(QBScanner, ParserErrorMessages)
{
    struct Case {
        int code;
        const char *token, *message;
    };
    const Case cases[] = {
        {1, "SELEC", "Invalid token 'SELEC' at position 3 of line 2."},
        {1, "%2x", "Invalid token '%2x' at position 3 of line 2."},
        {2, "", "Unexpected end of statement."},
        {3, "abc", "Unterminated string."},
        {4, "f", "Field 'f' not found."},
        {5, "/*", "Unterminated comment."},
        {9, "x", "Unknown error (#9)."},
    };
    for (const Case &c : cases) {
        const EQBParserError e(c.code, QString::fromUtf8(c.token), 2, 3);
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        EXPECT_EQ(e.ErrorCode(), c.code);
        EXPECT_EQ(e.Token(), QString::fromUtf8(c.token));
        EXPECT_EQ(e.LineNo(), 2);
        EXPECT_EQ(e.LinePos(), 3);
    }
}
