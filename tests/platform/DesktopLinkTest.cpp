// Web and mail addresses handed to the desktop: a missing browser or mail program is said, with
// the address.
#include "platform/classes/Application.h"
#include "platform/classes/DesktopLink.h"
#include "tests/support/TestSupport.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The desktop's opener (xdg-open) replaced for one test by a script that leaves a mark and ends
// with Code, first on the search path.
class FakeOpener
{
public:
    explicit FakeOpener(int Code) : m_path(qEnvironmentVariable("PATH"))
    {
        const QString script = m_dir.path() + QStringLiteral("/xdg-open");
        tidewell::test::WriteFile(script, QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1/opened'\nexit %2\n")
                                              .arg(m_dir.path())
                                              .arg(Code)
                                              .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (m_dir.path() + QLatin1Char(':') + m_path).toUtf8());
    }
    ~FakeOpener() { qputenv("PATH", m_path.toUtf8()); }
    QString Opened() const
    {
        QFile file(m_dir.path() + QStringLiteral("/opened"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Collects what the error box would show while it lives.
struct ShownErrors {
    QStringList texts;
    ShownErrors()
    {
        SetApplicationErrorBox([this](const QString &Message) { texts << Message; });
    }
    ~ShownErrors() { SetApplicationErrorBox(nullptr); }
};

struct InstalledHandler {
    InstalledHandler() { InstallDesktopLinkHandler(); }
    ~InstalledHandler() { RemoveDesktopLinkHandler(); }
};

} // namespace

TEST(DesktopLink, AnOpenerThatFindsNoProgramIsSaidWithTheAddress)
{
    struct Case {
        const char *link;
        const char *message;
    } cases[] = {
        {"https://tidewell.example/", "No web browser could be started for https://tidewell.example/. Open the address in a browser yourself."},
        {"mailto:support@tidewell.example?subject=Bugs%20and%20Suggestions",
         "No mail program could be started to write to support@tidewell.example. Write to the address yourself."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        // xdg-open's answer when it has no method for the address.
        FakeOpener opener(3);
        InstalledHandler handler;
        ShownErrors errors;
        OpenDesktopLink(QUrl(QString::fromLatin1(c.link)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.texts.isEmpty(); }, 5000)) << "nothing was said";
        EXPECT_EQ(errors.texts, QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(opener.Opened(), QString::fromLatin1(c.link));
    }
}

TEST(DesktopLink, AnOpenedAddressSaysNothing)
{
    FakeOpener opener(0);
    InstalledHandler handler;
    ShownErrors errors;
    // Any part of the program that opens an address goes through the handler.
    EXPECT_TRUE(QDesktopServices::openUrl(QUrl(QStringLiteral("https://tidewell.example/news"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opener.Opened().isEmpty(); }, 5000));
    QTest::qWait(200);
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join('\n').toStdString();
    EXPECT_EQ(opener.Opened(), QStringLiteral("https://tidewell.example/news"));
}

TEST(DesktopLink, WithoutTheHandlerAPlatformThatOpensNothingIsSaidToo)
{
    // The offscreen platform opens no address, as a desktop without a browser.
    ShownErrors errors;
    OpenDesktopLink(QUrl(QStringLiteral("https://tidewell.example/")));
    EXPECT_EQ(errors.texts, QStringList{NoDesktopProgramText(QUrl(QStringLiteral("https://tidewell.example/")))});
    EXPECT_TRUE(errors.texts.value(0).contains(QStringLiteral("https://tidewell.example/")));
}
