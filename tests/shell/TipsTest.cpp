// The tip-of-the-day component and window, and the main window's use of it.
#include "TestSourceDir.h"
#include "platform/classes/Application.h"
#include "platform/registry/Registry.h"
#include "shell/MainInfoServices.h"
#include "shell/NetDetector.h"
#include "shell/Tips.h"
#include "tests/shell/FormFixtures.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using shellfixtures::SettingsScope;

namespace {

// Tests the tip component TTips, its window TDailyTip and the way TMainInfoServices ties both to
// the settings. Tips come from a list, a file or the registry, and an index that starts at -1
// selects the one shown. Execute opens the window, Next advances the index in a circle, and
// closing releases the window while the component keeps the index. TMainInfoServices starts from
// the tip after LastTip and stores the new index and the check box state on closing, so several
// checks depend on what an earlier close left in the settings.
const QStringList kTips = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};

// A tips file of three tips, "one" to "three", in Dir.
QString ThreeTipsFile(const QTemporaryDir &Dir)
{
    return tidewell::test::WriteFile(Dir.filePath(QStringLiteral("tips.tps")), "one\ntwo\nthree\n");
}

QString ShownText(const TTips &Tips)
{
    // The marker keeps a missing window apart from an open one with an empty label, which is what
    // index -1 shows.
    return Tips.Window() ? Tips.Window()->TipLabel->text() : QStringLiteral("<no window>");
}

TEST(TipsTest, NewComponentAndIndexRules)
{
    TTips tips;
    EXPECT_EQ(tips.CurrentTip(), -1);
    EXPECT_EQ(tips.GlyphStyle(), gsLightBulb);
    EXPECT_TRUE(tips.ShowOnStartup());
    EXPECT_FALSE(tips.UseRegistry());

    tips.SetTips(kTips);
    tips.SetCurrentTip(2);
    tips.SetTips({QStringLiteral("only")});
    EXPECT_EQ(tips.CurrentTip(), 0) << "a shorter list moves the index to its last tip";
    tips.SetTips({});
    EXPECT_EQ(tips.CurrentTip(), -1);
    tips.SetTips(kTips);
    tips.SetCurrentTip(7);
    EXPECT_EQ(tips.CurrentTip(), 0) << "past the last tip is the first";
    // The same call that gave 0 above now keeps 7: the range check of SetCurrentTip is off while
    // loading.
    tips.SetLoading(true);
    tips.SetCurrentTip(7);
    EXPECT_EQ(tips.CurrentTip(), 7) << "kept while loading";
}

TEST(TipsTest, NextCyclesAndTheWindowIsOne)
{
    TTips tips;
    tips.SetTips(kTips);
    int nexts = 0;
    tips.OnNextTip = [&](TTips *) { ++nexts; };
    tips.Execute();
    ASSERT_NE(tips.Window(), nullptr);
    TDailyTip *window = tips.Window();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->size(), QSize(337, 266));
    EXPECT_EQ(ShownText(tips), QString()) << "-1 shows no text";
    QStringList seen;
    // From -1 the four clicks visit 0, 1, 2 and 0 again, so the first step out of the empty state
    // and the wrap at the end are both covered.
    for (int i = 0; i < 4; ++i) {
        window->NextButton->click();
        seen << ShownText(tips);
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
                                 QStringLiteral("first")}));
    EXPECT_EQ(nexts, 4);

    tips.Execute();
    EXPECT_EQ(tips.Window(), window) << "a second Execute only brings it to the front";
    const QWidgetList tops = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(tops.begin(), tops.end(),
                            [](QWidget *w) { return qobject_cast<TDailyTip *>(w) && w->isVisible(); }),
              1);

    // The check box acts on the component at once, without waiting for the window to close.
    window->CheckBox->setChecked(false);
    EXPECT_FALSE(tips.ShowOnStartup());
    int closes = 0;
    tips.OnCloseDialog = [&](TTips *) { ++closes; };
    // The plain pointer dangles once the window is released, so the later check needs a QPointer
    // taken beforehand.
    QPointer<TDailyTip> gone = window;
    QTest::keyClick(window, Qt::Key_Escape);
    // The window is freed by a deferred deletion, which has to be delivered before the QPointer
    // can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(tips.Window(), nullptr);
    EXPECT_TRUE(gone.isNull()) << "the window is released";
    EXPECT_EQ(tips.CurrentTip(), 0) << "the tip number survives the window";
}

TEST(TipsTest, PictureShowsTheStyleIconOrTheCustomGlyph)
{
    TTips tips;
    tips.SetTips(kTips);
    tips.Execute();
    TTipPaintBox *box = tips.Window()->PaintBox;
    QImage bulb = box->Render();
    EXPECT_EQ(bulb.size(), QSize(305, 169));
    EXPECT_EQ(bulb.pixelColor(0, 0), QColor(Qt::black)) << "the frame";
    // The picture is 305 by 169, so (304, 168) is its last pixel and the frame reaches the far
    // corner too.
    EXPECT_EQ(bulb.pixelColor(304, 168), QColor(Qt::black));
    EXPECT_EQ(bulb.pixelColor(150, 150), QColor(Qt::white));
    EXPECT_NE(bulb.pixelColor(8 + 16, 8 + 10), QColor(Qt::white)) << "the bulb from the resources";

    QPixmap red(32, 32);
    red.fill(Qt::red);
    // Setting a glyph changes the style to gsCustom by itself; no separate call is needed.
    tips.SetGlyph(QIcon(red));
    EXPECT_EQ(tips.GlyphStyle(), gsCustom);
    // The glyph is 32 pixels wide and starts at (8, 8), so (24, 24) is its middle.
    EXPECT_EQ(box->Render().pixelColor(8 + 16, 8 + 16), QColor(Qt::red));

    for (TGlyphStyle style : {gsLightBulb, gsClown, gsHelp, gsArrow, gsTorch})
        EXPECT_FALSE(QIcon(TipGlyphResource(style)).isNull()) << style;
}

TEST(TipsTest, FileAndRegistrySources)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tidewell.tps"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Mixes the line ends on purpose. The lone \r after "cr" ends that line, the \r\n behind it
    // ends an empty one, and "last" counts without a line end: five tips, one of them empty. The
    // file is opened without text mode, so the bytes are written as they stand.
    f.write("crlf\r\nlf\ncr\r\r\nlast");
    f.close();
    TTips tips;
    ASSERT_TRUE(tips.LoadFromFile(file));
    EXPECT_EQ(tips.Tips(), (QStringList{QStringLiteral("crlf"), QStringLiteral("lf"), QStringLiteral("cr"),
                                        QString(), QStringLiteral("last")}));
    EXPECT_FALSE(tips.LoadFromFile(dir.filePath(QStringLiteral("missing.tps"))));

    // Clears what an earlier test may have left, since extra values under the key would change the
    // lists compared below.
    shellfixtures::ClearProductKey();
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Korvane\\Tidewell\\TipsTest\\Section"), true));
        // The tips are the data of the values; the names "a" and "b" do not appear in the list.
        reg.writeString(QStringLiteral("a"), QStringLiteral("from registry"));
        reg.writeString(QStringLiteral("b"), QStringLiteral("second one"));
    }
    TTips fromRegistry;
    // Parent key and subkey together name the key written above, here without the leading
    // backslash.
    fromRegistry.SetRegParentKey(QStringLiteral("Software\\Korvane\\Tidewell\\TipsTest"));
    fromRegistry.SetRegSubKey(QStringLiteral("Section"));
    fromRegistry.SetUseRegistry(true);
    // With UseRegistry on, Loaded does the reading itself; the later change of the subkey needs an
    // explicit LoadFromRegistry.
    fromRegistry.Loaded();
    EXPECT_EQ(fromRegistry.Tips(), (QStringList{QStringLiteral("from registry"), QStringLiteral("second one")}));
    fromRegistry.SetRegSubKey(QStringLiteral("Missing"));
    fromRegistry.LoadFromRegistry();
    EXPECT_EQ(fromRegistry.Tips().size(), 2) << "a key that cannot be opened adds nothing";
    shellfixtures::ClearProductKey();
}

TEST(TipsTest, MainWindowShowsTipsBySettingOrForce)
{
    SettingsScope scope;
    QTemporaryDir dir;
    const QString file = ThreeTipsFile(dir);

    TMainInfoServices services(nullptr, file);
    EXPECT_EQ(services.Tips->HelpContext(), 740);
    EXPECT_EQ(services.NetDetector->Interval(), 30000);
    ASSERT_EQ(services.Tips->Tips().size(), 3);

    scope.settings.ShowTipsOnStartup = false;
    // Index 0 was shown last, so the next window opens on index 1, "two".
    scope.settings.LastTip = 0;
    services.ShowTips(false);
    EXPECT_EQ(services.Tips->Window(), nullptr) << "not asked for at start-up";
    services.TipsDayClick();
    ASSERT_NE(services.Tips->Window(), nullptr);
    EXPECT_EQ(services.Tips->Window()->TipLabel->text(), QStringLiteral("two")) << "the tip after LastTip";
    services.Tips->Window()->CheckBox->setChecked(true);
    // Next moves from index 1 to 2. Close then writes both the index and the ticked box to the
    // settings, which the next part relies on.
    services.Tips->Window()->NextButton->click();
    services.Tips->Window()->CloseButton->click();
    EXPECT_TRUE(scope.settings.ShowTipsOnStartup);
    EXPECT_EQ(scope.settings.LastTip, 2);

    // The same call that opened nothing before now opens the window, because the box was ticked.
    // LastTip is 2, the end of the list, so the index goes round to 0.
    services.ShowTips(false);
    ASSERT_NE(services.Tips->Window(), nullptr) << "asked for at start-up";
    EXPECT_EQ(services.Tips->Window()->TipLabel->text(), QStringLiteral("one")) << "after the last comes the first";
    services.Tips->Window()->CloseButton->click();

    TMainInfoServices empty(nullptr, dir.filePath(QStringLiteral("none.tps")));
    // Forced, so the missing tips and not the start-up setting must be what keeps the window away.
    empty.ShowTips(true);
    EXPECT_EQ(empty.Tips->Window(), nullptr) << "no tips file: nothing";
}

// The keys of the window as the user presses them: F1 opens the topic its Help button opens, Enter
// (either key) closes it as Close does, whichever button has the focus; Space presses the
// focused button.
TEST(TipsTest, F1OpensTheTopicAndEnterCloses)
{
    SettingsScope scope;
    QTemporaryDir dir;
    const QString file = ThreeTipsFile(dir);
    QList<int> topics;
    // Records only the HELP_CONTEXT topics; true reports each request as handled.
    SetApplicationHelpHandler([&](int Command, int Topic) {
        if (Command == HELP_CONTEXT)
            topics << Topic;
        return true;
    });
    TMainInfoServices services(nullptr, file);

    const auto open = [&]() -> TDailyTip * {
        // With -1 the window opens on index 0, "one", so every call of open starts from the same
        // tip whatever the previous window stored.
        scope.settings.LastTip = -1;
        services.TipsDayClick();
        TDailyTip *window = services.Tips->Window();
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        return window;
    };

    TDailyTip *window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->CloseButton->isDefault());
    EXPECT_TRUE(window->NextButton->hasFocus());
    // The key goes to the native window and not to a chosen widget, so it takes the user's path
    // through the focus widget and the shortcuts.
    QTest::keyClick(window->windowHandle(), Qt::Key_F1);
    EXPECT_EQ(topics, QList<int>({740})) << "F1 with the focus on Next";
    window->HelpButton->click();
    EXPECT_EQ(topics, QList<int>({740, 740})) << "the Help button opens the same topic";
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    EXPECT_EQ(window->TipLabel->text(), QStringLiteral("two")) << "Space presses Next, which has the focus";
    window->CloseButton->click();
    EXPECT_EQ(services.Tips->Window(), nullptr);

    struct {
        const char *key;
        Qt::Key code;
        // The keypad Enter arrives with KeypadModifier set, so a handler that accepts only
        // unmodified keys would miss it.
        Qt::KeyboardModifiers modifiers;
    } const enters[] = {{"Return", Qt::Key_Return, Qt::NoModifier}, {"Enter", Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto &e : enters) {
        for (const char *focus : {"NextButton", "CheckBox", "HelpButton"}) {
            window = open();
            ASSERT_NE(window, nullptr) << e.key;
            // Enter frees the window, after which only this guarded pointer may be tested.
            QPointer<TDailyTip> alive(window);
            auto *control = window->findChild<QWidget *>(QLatin1String(focus));
            ASSERT_TRUE(control);
            control->setFocus();
            window->CheckBox->setChecked(false);
            QTest::keyClick(window->windowHandle(), e.code, e.modifiers);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(services.Tips->Window(), nullptr) << e.key << " with the focus on " << focus;
            EXPECT_FALSE(alive) << e.key << " with the focus on " << focus << ": the window is released";
            EXPECT_FALSE(scope.settings.ShowTipsOnStartup) << e.key << ": closed the way of Close, the state kept";
            // open set LastTip to -1, so 0 shows that the index of the first tip was stored again
            // in this round.
            EXPECT_EQ(scope.settings.LastTip, 0) << e.key;
            // After a failed check the window would still be open; closing it lets the next focus
            // case start with a new one.
            if (services.Tips->Window())
                services.Tips->Window()->CloseButton->click();
        }
    }
    EXPECT_EQ(topics.size(), 2) << "Enter opened no help";
    // The handler refers to the local list topics, so it must be removed before the test returns.
    SetApplicationHelpHandler(nullptr);
}

TEST(TipsTest, NewsPollIsDueOnlyOnLineWithAutoPollAfterTheInterval)
{
    SettingsScope scope;
    scope.settings.SetPollInterval(7);
    scope.settings.SetLastUpdate(100.0);
    scope.settings.SetAutoPoll(true);
    // The limit is inclusive: last update 100 plus interval 7 makes 107.0 due and 106.9 not yet.
    EXPECT_TRUE(TMainInfoServices::NewsPollDue(true, 107.0));
    EXPECT_FALSE(TMainInfoServices::NewsPollDue(true, 106.9));
    EXPECT_FALSE(TMainInfoServices::NewsPollDue(false, 200.0)) << "going off line does nothing";
    scope.settings.SetAutoPoll(false);
    // 200 is long past the limit, so here the AutoPoll setting alone decides, as the on-line flag
    // does above.
    EXPECT_FALSE(TMainInfoServices::NewsPollDue(true, 200.0));
}

} // namespace

namespace {

TEST(TipsTest, ShippedTipsFileLoads)
{
    TTips tips;
    ASSERT_TRUE(tips.LoadFromFile(QStringLiteral(TIDEWELL_SOURCE_DIR "/resources/tidewell.tps")));
    EXPECT_GE(tips.Tips().size(), 10);
    // An empty line in the file loads as an empty tip, and the user would see a blank window for
    // it.
    for (const QString &tip : tips.Tips())
        EXPECT_FALSE(tip.trimmed().isEmpty());
}

} // namespace
