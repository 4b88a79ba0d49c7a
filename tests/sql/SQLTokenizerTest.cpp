#include "sql/SQLTokenizer.h"

#include <gtest/gtest.h>

namespace {

// The tokens of Text as "kind:text" items, and the range the text leaves open.
QString Cut(const QString &Text, TSQLRange Start = rsNormal, TSQLRange *Left = nullptr)
{
    static const char *const names[] = {"sp", "com", "str", "key", "type", "num", "id", "sym", "bad"};
    TSQLTokenizer tokens(Text.constData(), int(Text.size()), Start);
    TSQLToken t;
    QStringList out;
    while (tokens.Next(t))
        out << QStringLiteral("%1:%2").arg(QLatin1String(names[int(t.Kind)]), Text.mid(t.Start, t.Length));
    if (Left)
        *Left = tokens.Range();
    return out.join(QLatin1Char('|'));
}

} // namespace

TEST(SQLTokenizer, CutsALineIntoTheKindsTheHighlighterColours)
{
    const struct {
        const char *text;
        const char *tokens;
    } cases[] = {
        {"select a1, `my tbl` from t1;",
         "key:select|sp: |id:a1|sym:,|sp: |id:`my tbl`|sp: |key:from|sp: |id:t1|sym:;"},
        // Column types are told apart from the other keywords; letter case does not count.
        {"Integer varchar Int NOT", "type:Integer|sp: |type:varchar|sp: |key:Int|sp: |key:NOT"},
        {"# note", "com:# note"},
        {"a -- note", "id:a|sp: |com:-- note"},
        {"a--", "id:a|com:--"},
        // Two dashes without a blank are two minus signs.
        {"1--2", "num:1|sym:-|sym:-|num:2"},
        {"/* c */x", "com:/* c */|id:x"},
        {"'it''s' \"a\\\"b\"", "str:'it''s'|sp: |str:\"a\\\"b\""},
        {"12 1.5 .5 1e10 2.5E-3 0x1F", "num:12|sp: |num:1.5|sp: |num:.5|sp: |num:1e10|sp: |num:2.5E-3|sp: |num:0x1F"},
        // Names may begin with digits; non-ASCII characters are name characters.
        {"1st_table täbelle", "id:1st_table|sp: |id:täbelle"},
        {"@v @@global.x", "id:@v|sp: |id:@@global|sym:.|id:x"},
        {"a\\[b]", "id:a|bad:\\|bad:[|id:b|bad:]"},
        {"x\r\ny", "id:x|sp:\r\n|id:y"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Cut(QString::fromUtf8(c.text)), QString::fromUtf8(c.tokens));
    }
}

TEST(SQLTokenizer, CarriesOpenCommentsStringsAndNamesOverLineBreaks)
{
    const struct {
        const char *text;
        TSQLRange start;
        const char *tokens;
        TSQLRange left;
    } cases[] = {
        {"a /* open", rsNormal, "id:a|sp: |com:/* open", rsComment},
        {"still */ b", rsComment, "com:still */|sp: |id:b", rsNormal},
        {"no end", rsComment, "com:no end", rsComment},
        {"'abc", rsNormal, "str:'abc", rsString},
        {"def' x", rsString, "str:def'|sp: |id:x", rsNormal},
        {"d\" \"e", rsDoubleString, "str:d\"|sp: |str:\"e", rsDoubleString},
        {"`a b", rsNormal, "id:`a b", rsQuotedName},
        // A line break inside an open comment keeps it open for the next line.
        {"/* a\nb */ c", rsNormal, "com:/* a|sp:\n|com:b */|sp: |id:c", rsNormal},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TSQLRange left = rsNormal;
        EXPECT_EQ(Cut(QString::fromUtf8(c.text), c.start, &left), QString::fromUtf8(c.tokens));
        EXPECT_EQ(left, c.left);
    }
}

TEST(SQLTokenizer, BytesOfUtf8TextAreCutLikeTheText)
{
    const QString text = QStringLiteral("select 'ä€' from `tä` where x=1 -- ü");
    const QByteArray bytes = text.toUtf8();
    TSQLTokenizer chars(text.constData(), int(text.size()));
    TSQLByteTokenizer raw(bytes.constData(), int(bytes.size()));
    TSQLToken a, b;
    while (chars.Next(a)) {
        ASSERT_TRUE(raw.Next(b));
        EXPECT_EQ(a.Kind, b.Kind);
        EXPECT_EQ(text.mid(a.Start, a.Length).toUtf8(), bytes.mid(b.Start, b.Length));
    }
    EXPECT_FALSE(raw.Next(b));
}

TEST(SQLTokenizer, TokenAtAColumnIsTheTokenHoldingThatCharacter)
{
    const QString line = QStringLiteral("select abc,def");
    const struct {
        int column;
        const char *token;
    } cases[] = {
        {0, "select"},  // before the line: the first token
        {1, "select"},
        {6, "select"},  // the last character of a token
        {7, " "},       // the blank after it
        {8, "abc"},
        {10, "abc"},
        {11, ","},
        {12, "def"},
        {14, "def"},
        {15, ""},       // past the last token
        {40, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(SQLTokenAt(line, c.column), QString::fromUtf8(c.token));
    }
    EXPECT_EQ(SQLTokenAt(QString(), 1), QString());
    EXPECT_EQ(SQLTokenAt(QString(300, QLatin1Char('x')), 1).size(), 255);
}
