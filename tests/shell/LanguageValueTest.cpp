#include "shell/QLocalUtils.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <gtest/gtest.h>

TEST(LanguageValue, EncodesAndReadsBack)
{
    struct Case {
        QString text;
        QString stored;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"OK", R"("OK")"},
        {"a\r\nb", R"("a"#13#10"b")"},
        {"end\r", R"("end"#13"")"},         // a control character at the end
        {"\tstart", R"(""#9"start")"},      // and at the start
        {"say \"hi\"", R"("say ""hi""")"},  // doubled quotes
        {"a\"#b", R"("a""#b")"},            // a quote right before the escape character
        {"\"#13", R"("""#13")"},
        {"\"\r\"", R"(""""#13"""")"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EncodeLanguageValue(c.text), c.stored) << c.text.toStdString();
        EXPECT_EQ(DecodeLanguageValue(c.stored), c.text) << c.stored.toStdString();
    }
}

TEST(LanguageValue, ReadsHandWrittenValues)
{
    struct Case {
        QString stored;
        QString text;
    };
    const Case cases[] = {
        {"OK", "OK"},                                // Caption=OK written by hand
        {R"("Quoted")", "Quoted"},                   // a quoted value loses its quotes
        {R"("Hello" world)", "Hello"},               // the text after the closing quote is dropped
        {"a#13", "a#13"},                            // an escape outside any quoted run is text
        {R"("a"#321"b")", "aAb"},                    // escape codes above 255 wrap to their low byte
        {R"("x"#abc"y")", "xy"},                     // an escape that is no number adds nothing
        {R"("a"#13#"b")", "a\rb"},                   // an empty number in a run is skipped
        {R"(Hello "x"#13)", "Hello \"x\r"},          // a run inside unquoted text
        {R"("open)", "open"},                        // no closing quote
        {R"(")", R"(")"},                            // a lone quote is too short to unquote
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeLanguageValue(c.stored), c.text) << c.stored.toStdString();
}

TEST(LanguageValue, EveryTextReadsBackAsWritten)
{
    // Texts made of the characters that take part in the encoding.
    const QChar alphabet[] = {u'a', u'"', u'#', u'1', u'3', u'\r', u'\n', u'\t', u' ', QChar(0x0416), QChar(0)};
    QRandomGenerator random(20240611);
    for (int round = 0; round < 5000; ++round) {
        QString text;
        const int length = random.bounded(9);
        for (int i = 0; i < length; ++i)
            text += alphabet[random.bounded(int(std::size(alphabet)))];
        const QString stored = EncodeLanguageValue(text);
        ASSERT_TRUE(stored.startsWith(QLatin1Char('"')));
        ASSERT_EQ(DecodeLanguageValue(stored), text) << "stored as " << stored.toStdString();
    }
}

TEST(LanguageValue, UnquoteString)
{
    EXPECT_EQ(UnquoteString(R"("a""b" rest)"), R"(a"b)");
    EXPECT_EQ(UnquoteString("'it''s'", QLatin1Char('\'')), "it's");
    EXPECT_EQ(UnquoteString("plain"), "plain");
    EXPECT_EQ(UnquoteString(R"(")"), R"(")");
    EXPECT_EQ(UnquoteString(R"("")"), "");
}

TEST(LanguageValue, CharacterSetNames)
{
    EXPECT_EQ(CharsetFromName("russian_charset"), 204);
    EXPECT_EQ(CharsetFromName("EastEurope_Charset"), 238);
    EXPECT_EQ(CharsetFromName("ANSI_CHARSET"), 0);
    EXPECT_EQ(CharsetFromName("KLINGON_CHARSET"), 1);
    EXPECT_EQ(CharsetFromName(""), 1);
    EXPECT_EQ(CharsetToName(204), "RUSSIAN_CHARSET");
    EXPECT_EQ(CharsetToName(255), "OEM_CHARSET");
    EXPECT_EQ(CharsetToName(5), "DEFAULT_CHARSET");

    // Every character set names a code page this machine can read.
    for (int code : {0, 1, 2, 77, 128, 129, 130, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238, 255}) {
        EXPECT_EQ(CharsetFromName(CharsetToName(code)), code);
        EXPECT_TRUE(QStringDecoder(CharsetCodePage(code)).isValid()) << CharsetCodePage(code);
    }
}
