// The splash and About window, and the program's version strings.
#include "shell/SplashF.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Tests the version strings and the splash window, which ShowSplash opens as the start-up splash
// (false) or as the About box (true). The tests fetch the window through Splash() and hold it in a
// QPointer, which turns null once the window is freed. Start-up steps go through SplashStep and
// the window ends with CloseSplash, while the About box ends itself on a click. OpenSplashes
// counts the visible windows of the type, so a duplicate is noticed even when Splash() returns the
// expected one.
int OpenSplashes()
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TfmSplash *>(w) && w->isVisible())
            ++count;
    return count;
}

void Click(QWidget *Widget)
{
    QTest::mouseClick(Widget, Qt::LeftButton);
    QTest::qWait(5);
    // Carries out pending deleteLater calls (a null receiver means every object), so a QPointer
    // checked after Click tells whether the window was freed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(VersionStrings, FileVersionIsFourNumbersAndUnknownNamesAreEmpty)
{
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(GetAppFileVersion()).hasMatch())
        << GetAppFileVersion().toStdString();
    for (const char *name : {"ProductVersion", "ProductName", "CompanyName", "FileDescription", "LegalCopyright",
                             "InternalName", "OriginalFilename"})
        EXPECT_FALSE(GetVersionString(QLatin1String(name)).isEmpty()) << name;
    EXPECT_EQ(GetVersionString(QStringLiteral("ProductName")), QStringLiteral("Tidewell"));
    EXPECT_EQ(GetVersionString(QStringLiteral("Comments")), QString());
    EXPECT_EQ(GetVersionString(QStringLiteral("fileversion")), QString()) << "names are exact";
}

TEST(Splash, StartUpSplashShowsEditionVersionAndGaugeAndIgnoresClicks)
{
    ShowSplash(false);
    QPointer<TfmSplash> splash = Splash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->laVersion->text(), QStringLiteral("Professional Edition ") + GetAppFileVersion());
    EXPECT_TRUE(splash->gaCaption->isVisible());
    EXPECT_EQ(splash->gaCaption->maximum(), 5);
    EXPECT_FALSE(splash->laPowered->isVisible());
    EXPECT_EQ(splash->height(), splash->imSplash->height() + splash->gaCaption->height());
    const QRect screen = splash->screen()->availableGeometry();
    // Centres are whole pixels, so an odd width on an even screen can be off by one.
    EXPECT_LE(std::abs(splash->geometry().center().x() - screen.center().x()), 1) << "centred";

    SplashStep(QStringLiteral("Loading settings"));
    SplashStep(QStringLiteral("Creating windows"));
    // Each step adds one to the gauge and replaces the text, so two steps give 2 and the second
    // caption.
    EXPECT_EQ(splash->gaCaption->value(), 2);
    EXPECT_EQ(splash->laGauge->text(), QStringLiteral("Creating windows"));
    SetSplashMax(7);
    EXPECT_EQ(splash->gaCaption->maximum(), 7);

    Click(splash->imSplash);
    EXPECT_FALSE(splash.isNull()) << "a click on the start-up splash does nothing";
    EXPECT_TRUE(splash->isVisible());

    CloseSplash();
    EXPECT_TRUE(splash.isNull());
    EXPECT_EQ(Splash(), nullptr);
    // With no splash left, a step and a second close must simply return.
    SplashStep(QStringLiteral("after"));
    CloseSplash();
}

TEST(Splash, AboutBoxShowsThePictureOnlyIsRaisedAgainAndClosesOnAClick)
{
    ShowSplash(true);
    QPointer<TfmSplash> about = Splash();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->AboutMode());
    EXPECT_FALSE(about->gaCaption->isVisible());
    EXPECT_FALSE(about->laGauge->isVisible());
    EXPECT_EQ(about->height(), about->imSplash->height()) << "only the picture and the version";
    EXPECT_TRUE(about->laVersion->isVisible());

    ShowSplash(true);
    EXPECT_EQ(Splash(), about.data()) << "the open one comes to the front";
    EXPECT_EQ(OpenSplashes(), 1);

    Click(about->imSplash);
    EXPECT_TRUE(about.isNull()) << "closed and freed";
    EXPECT_EQ(OpenSplashes(), 0);
}

} // namespace
