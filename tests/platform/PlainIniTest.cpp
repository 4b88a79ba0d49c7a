// The plain INI reader that peeks into files: trimming, case, first key, quotes.
#include "platform/ini/PlainIni.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(PlainIni, ReadsTrimmedValuesWithoutTheirQuotes)
{
    const QString path = tidewell::test::ScratchDir() + QStringLiteral("/plain.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The section header has blanks outside and inside its brackets and must still match. The
    // literal is split after \xa7 because the "a" of "ais" would otherwise be read as another hex
    // digit.
    f.write("; a comment\r\n"
            "[Other]\r\n"
            "LanguageName=Wrong\r\n"
            "  [ General Settings ]  \r\n"
            "  languagename  =  \"Deutsch\"  \r\n"
            "LanguageName=Second\r\n"
            "Single='Fran\xc3\xa7" "ais'\r\n"
            "Unbalanced=\"open\r\n"
            "Inner=a \"b\" c\r\n"
            "Empty=\r\n"
            "OnlyQuotes=\"\"\r\n");
    f.close();
    const QString section = QStringLiteral("general settings");
    // Only a matching pair of quotes around the whole value is removed, so "Unbalanced" and
    // "Inner" keep theirs. An empty value is a found value and gives an empty string; the default
    // is for a missing key.
    struct Case {
        const char *key;
        QString expected;
    } cases[] = {
        {"LanguageName", QStringLiteral("Deutsch")},
        {"Single", QStringLiteral("Fran\u00e7ais")},
        {"Unbalanced", QStringLiteral("\"open")},
        {"Inner", QStringLiteral("a \"b\" c")},
        {"Empty", QString()},
        {"OnlyQuotes", QString()},
        {"Missing", QStringLiteral("<default>")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadPlainIniString(path, section, QString::fromLatin1(c.key), QStringLiteral("<default>")), c.expected)
            << c.key;
    // A file that does not exist gives the default too.
    EXPECT_EQ(ReadPlainIniString(path + QStringLiteral(".none"), section, QStringLiteral("LanguageName"),
                                 QStringLiteral("<default>")),
              QStringLiteral("<default>"));
}
