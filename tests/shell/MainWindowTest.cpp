// The main window and the start-up forms: command line, first run and language choice, the two
// environment styles with their bars and docks, the stored layout, the dynamic menus, settings
// saved at exit and the exit sequence.
#include "kit/SohoCheckBox.h"
#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/FormStorage.h"
#include "platform/classes/Application.h"
#include "platform/help/HtmlHelpAPI.h"
#include "platform/registry/Registry.h"
#include "shell/AppStart.h"
#include "shell/ChildF.h"
#include "shell/EnvPrefsF.h"
#include "shell/AddExtToolF.h"
#include "shell/ExtToolsF.h"
#include "shell/FormHost.h"
#include "shell/OptionsExportF.h"
#include "shell/RegControls.h"
#include "shell/GlobalDm.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/OkCancelFr.h"
#include "shell/PluginManager.h"
#include "shell/PluginsF.h"
#include "shell/ShellOpeners.h"
#include "tests/kit/ModalDriver.h"
#include "tests/support/ShortcutDoubles.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/FormFixtures.h"

#include <QDir>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/classes/RadioGroup.h"

using shellfixtures::AnswerDialogs;
using shellfixtures::PressKey;

namespace {

// The smallest child window the tests can create. It reports no bar manager, so whether it ends up
// inside the MDI area or as a window of its own depends on TfmChild and the running style alone.
class PlainChild : public TfmChild
{
public:
    using TfmChild::TfmChild;
    TBarManager *GetBarManager() const override { return nullptr; }
};

void FlushDeletes()
{
    // Qt carries out deleteLater() only once control is back in a suitable event loop, and a test
    // body has none running after a close. A null receiver with the DeferredDelete type delivers
    // these deletions for all objects now, so a following check sees whether a window is really
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A settings object read afresh from the registry.
std::unique_ptr<TAppSettings> StoredSettings()
{
    // A second object, separate from AppSettings(), so a check on it shows what was written to the
    // registry and not what the running program still holds in memory.
    auto settings = std::make_unique<TAppSettings>();
    settings->SetRootKey(HKEY_CURRENT_USER);
    settings->SetKey(QLatin1String(PRODUCT_KEY));
    settings->Load();
    return settings;
}

// Each test starts with an empty product key, fresh settings and no openers. A test usually
// changes AppSettings() first, then calls MakeMain, which saves those changes, and then CloseMain,
// after which StoredSettings shows what the exit wrote.
struct MainWindowTest : ::testing::Test {
    void SetUp() override
    {
        // The stored key goes before the settings object is replaced, so nothing an earlier test
        // saved can reach the new object.
        shellfixtures::ClearProductKey();
        FreeAppSettings();
        CreateAppSettings();
        TfmMain::SetRegisterFileType(false);
        ShellOpeners() = TShellOpeners{};
        AppSettings().SetShowSplash(false);
        // With an empty set of confirmations the main window closes without a question. CloseMain
        // relies on this: a question box would wait for an answer that nobody gives.
        AppSettings().SetConfirmations({});
        // No language files unless a test puts some here.
        AppSettings().SetLanguageDefaultDir(languages.path());
    }
    void TearDown() override
    {
        FreeApplicationForms();
        FlushDeletes();
        // Tests put lambdas here that capture their own locals by reference. Those locals end with
        // the test body, so the openers must not survive into the next test.
        ShellOpeners() = TShellOpeners{};
        // An empty value means that no style was chosen during the run. A value left behind would
        // be saved at the next test's exit in place of that test's own setting.
        SetPendingMDIStyle(std::nullopt);
        // The running style is kept outside the main window and outlives it, so closing the window
        // does not reset it.
        SetRunningMDIStyle(false);
        shellfixtures::ClearProductKey();
    }

    // The main window as start-up makes it after the first run, in the given style.
    TfmMain *MakeMain(bool MDI)
    {
        // Without this flag CreateApplicationForms shows the first-run dialog, which would wait
        // for an answer.
        AppSettings().LangSelected = true;
        AppSettings().SetMDIStyle(MDI);
        // Saves the whole settings object, so whatever a test set before this call (tools,
        // confirmations, delay) is stored as well, as if an earlier run had left it.
        EXPECT_TRUE(AppSettings().Save());
        CreateApplicationForms();
        // Sizes and visibility are checked right after this call, so the window has to be on the
        // screen first. Exposure comes through the event loop and not with the show itself.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(fmMain));
        return fmMain;
    }

    // Closes the main window (answering no question) and lets it go.
    void CloseMain()
    {
        ASSERT_TRUE(fmMain);
        fmMain->close();
        // Delivers any deletion the close has put off, so that fmMain can be null for the check
        // below and a following MakeMain does not meet the old window.
        FlushDeletes();
        ASSERT_EQ(fmMain, nullptr);
    }

    // The fixture is built anew for each test, so a language file written here by one test is gone
    // before the next. The folder is removed after TearDown has run.
    QTemporaryDir languages;
};

// ---- command line ----

TEST_F(MainWindowTest, CommandLineOpensTheFirstSqlFileOnlyAndRestoresTheWindow)
{
    TfmMain *main = MakeMain(true);
    QStringList opened;
    ShellOpeners().OpenScriptFile = [&](const QString &File) { opened << File; };
    // Only the first argument counts and its extension is compared without regard to case:
    // "/tmp/B.SQL" opens and the "c.sql" after it is ignored, while "a.txt" in front keeps "b.sql"
    // from opening. The word "sql" without a dot is no script name, and an empty list opens
    // nothing.
    const struct {
        QStringList Arguments;
        QStringList Opened;
    } cases[] = {
        {{QStringLiteral("a.sql")}, {QStringLiteral("a.sql")}},
        {{QStringLiteral("/tmp/B.SQL"), QStringLiteral("c.sql")}, {QStringLiteral("/tmp/B.SQL")}},
        {{QStringLiteral("a.txt"), QStringLiteral("b.sql")}, {}},
        {{QStringLiteral("sql")}, {}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        // The opener appends to one list shared by all the cases, so it has to be emptied or the
        // names of earlier cases would be counted again.
        opened.clear();
        main->ProcessCommandLine(c.Arguments);
        EXPECT_EQ(opened, c.Opened) << c.Arguments.join(QLatin1Char(' ')).toStdString();
    }

    main->showMinimized();
    ASSERT_TRUE(modaldriver::WaitUntil([&] { return main->isMinimized(); }));
    // An empty argument list leaves the window minimized. A list with an argument brings it back,
    // even for "notes.txt", which opens no script: restoring does not depend on the file type.
    main->ProcessCommandLine({});
    EXPECT_TRUE(main->isMinimized());
    main->ProcessCommandLine({QStringLiteral("notes.txt")});
    EXPECT_FALSE(main->isMinimized());
}

TEST_F(MainWindowTest, SqlArgumentWithoutTheScriptWindowSaysSo)
{
    TfmMain *main = MakeMain(true);
    QString message;
    // SetUp left OpenScriptFile empty, so the command line ends in a message box. The handler runs
    // while that box is open and takes its text before accept() ends it.
    formfixtures::AnswerMessages({[&](QDialog *Box) {
                                     message = Box->findChild<QLabel *>(QStringLiteral("Message"))->text();
                                     Box->accept();
                                 }},
                                 [&] {
                                     main->ProcessCommandLine({QStringLiteral("a.sql")});
                                     return 0;
                                 });
    EXPECT_TRUE(message.contains(QLatin1String("not built yet"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("a.sql")));
}

// ---- first run and language choice ----

TEST_F(MainWindowTest, FirstRunWithoutLanguageFilesOffersTheDefaultRowAndStoresTheChoice)
{
    // The settings are fresh and LangSelected was never set, so creating the forms opens this
    // dialog first. An ASSERT inside the handler leaves only the handler, not the test.
    AnswerDialogs({[](QDialog *Dialog) {
                      auto *prefs = qobject_cast<TfmEnvPrefs *>(Dialog);
                      ASSERT_TRUE(prefs);
                      EXPECT_EQ(prefs->windowTitle(), QStringLiteral("Welcome to Tidewell!"));
                      ASSERT_EQ(prefs->lbLangs->count(), 1);
                      EXPECT_EQ(prefs->lbLangs->item(0)->text(), QStringLiteral("Default - no localization (English)"));
                      // Entry 0 of the group is the MDI style and entry 1 the floating one. OK
                      // with entry 0 untouched therefore gives the MDI area checked after the
                      // dialog.
                      EXPECT_EQ(prefs->rgEnvStyle->ItemIndex(), 0);
                      prefs->buOK->click();
                  }},
                  [] {
                      CreateApplicationForms();
                      return 0;
                  });
    ASSERT_TRUE(fmMain);
    EXPECT_TRUE(RunningMDIStyle());
    EXPECT_TRUE(fmMain->MdiArea());
    const auto stored = StoredSettings();
    EXPECT_TRUE(stored->LangSelected);
    // The stored language is the list row minus one: row 0, the default, is stored as -1, and row
    // 1 is language 0.
    EXPECT_EQ(stored->GetActiveLanguage(), -1);
    EXPECT_TRUE(stored->GetMDIStyle());
}

TEST_F(MainWindowTest, FirstRunEscapeAsksAgainNextTimeAndTheSecondStyleFloatsAtOnce)
{
    // Escape cancels the choice but not the start: the main window is still created, which
    // CloseMain below requires, and LangSelected stays false in the registry, so the next start
    // asks again.
    AnswerDialogs({[](QDialog *Dialog) { PressKey(Dialog, Qt::Key_Escape); }}, [] {
        CreateApplicationForms();
        return 0;
    });
    EXPECT_FALSE(StoredSettings()->LangSelected);
    CloseMain();

    // A language file is listed beside the default row; the second style is chosen.
    QFile lng(languages.filePath(QStringLiteral("deutsch.lng")));
    ASSERT_TRUE(lng.open(QIODevice::WriteOnly));
    // The list shows the LanguageName value and not the file name, hence "Deutsch" with a capital
    // for deutsch.lng.
    lng.write("[General Settings]\r\nLanguageName=Deutsch\r\n");
    // QFile buffers its writes; closing puts the text on the disk before the start-up code looks
    // into the folder.
    lng.close();
    AnswerDialogs({[](QDialog *Dialog) {
                      auto *prefs = qobject_cast<TfmEnvPrefs *>(Dialog);
                      ASSERT_TRUE(prefs);
                      ASSERT_EQ(prefs->lbLangs->count(), 2);
                      EXPECT_EQ(prefs->lbLangs->item(1)->text(), QStringLiteral("Deutsch"));
                      // Row 1 is the first language and is stored as index 0. Style entry 1 is the
                      // floating one, and it applies to the main window made in this same start,
                      // without a restart.
                      prefs->lbLangs->setCurrentRow(1);
                      prefs->rgEnvStyle->SetItemIndex(1);
                      prefs->buOK->click();
                  }},
                  [] {
                      CreateApplicationForms();
                      return 0;
                  });
    ASSERT_TRUE(fmMain);
    EXPECT_FALSE(RunningMDIStyle());
    EXPECT_EQ(fmMain->MdiArea(), nullptr);
    EXPECT_EQ(fmMain->GetExplorerBar(), nullptr);
    const auto stored = StoredSettings();
    EXPECT_TRUE(stored->LangSelected);
    EXPECT_EQ(stored->GetActiveLanguage(), 0);
    EXPECT_FALSE(stored->GetMDIStyle());
}

TEST_F(MainWindowTest, SelectLanguagePresetsTheActiveRowAndChangesOnlyOnOk)
{
    // The entry is added straight to the settings and has index 0. No such file is written, since
    // the dialog only needs the name for its list.
    TAppLanguage *language = AppSettings().GetLanguages()->Add();
    language->Name = QStringLiteral("Deutsch");
    language->FileName = languages.filePath(QStringLiteral("deutsch.lng"));
    // Sets the active language, opens the dialog, lets Act work on it and hands back the result of
    // ShowSelectLanguage, which AnswerDialogs passes through: true after OK, false after Escape.
    const auto run = [](int Active, std::function<void(TfmSelectLanguage *)> Act) {
        AppSettings().SetActiveLanguage(Active);
        return AnswerDialogs({[Act](QDialog *Dialog) {
                                 auto *select = qobject_cast<TfmSelectLanguage *>(Dialog);
                                 ASSERT_TRUE(select);
                                 Act(select);
                             }},
                             [] { return ShowSelectLanguage(); });
    };
    // Out of range: the default row.
    for (int active : {5, 1, -2}) {
        // Starts at a value no preset row has, so a handler that never ran would fail the check
        // for row 0. With one language only index 0 is in range: 5 and 1 lie past the end and -2
        // lies below the default's -1.
        int row = -1;
        EXPECT_FALSE(run(active, [&](TfmSelectLanguage *Dialog) {
            row = Dialog->lbLangs->currentRow();
            PressKey(Dialog, Qt::Key_Escape);
        }));
        EXPECT_EQ(row, 0) << active;
        // Escape leaves the setting exactly as it was, even an index out of range; the dialog does
        // not correct it on the way.
        EXPECT_EQ(AppSettings().GetActiveLanguage(), active);
    }
    int row = -1;
    // Index 0 presets row 1. Choosing row 0 and pressing OK then turns the setting from 0 into -1.
    EXPECT_TRUE(run(0, [&](TfmSelectLanguage *Dialog) {
        row = Dialog->lbLangs->currentRow();
        Dialog->lbLangs->setCurrentRow(0);
        Dialog->findChild<QPushButton *>(QStringLiteral("buOK"))->click();
    }));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(AppSettings().GetActiveLanguage(), -1);
}

// ---- the two styles ----

TEST_F(MainWindowTest, MdiStyleHasTheBarsTheExplorerDockAndChildWindowsInside)
{
    TfmMain *main = MakeMain(true);
    for (const char *name : {"MainMenu", "Database", "Options", "Tools", "Windows", "Control", "DBExplorer"})
        EXPECT_TRUE(main->GetBar(QLatin1String(name))) << name;
    TBar *explorer = main->GetExplorerBar();
    ASSERT_TRUE(explorer);
    EXPECT_EQ(explorer->DockControl(), main->dcLeft);
    // The start timer shows it.
    ASSERT_TRUE(modaldriver::WaitUntil([&] { return !main->Timer->isActive(); }));
    EXPECT_TRUE(explorer->Visible());
    // The explorer docks at either side only; the toolbars at the top or floating.
    TBarManager *bars = main->bmMain;
    EXPECT_FALSE(bars->CanDock(explorer, main->dcMain));
    EXPECT_FALSE(bars->CanDock(explorer, main->dcMenu));
    // A null dock control stands for floating. The explorer refuses it, while the toolbars accept
    // it further down.
    EXPECT_FALSE(bars->CanDock(explorer, nullptr));
    EXPECT_TRUE(bars->CanDock(explorer, main->dcRight));
    TBar *tools = main->GetBar(QStringLiteral("Tools"));
    EXPECT_TRUE(bars->CanDock(tools, main->dcMain));
    EXPECT_TRUE(bars->CanDock(tools, nullptr));
    EXPECT_FALSE(bars->CanDock(tools, main->dcLeft));
    EXPECT_FALSE(bars->CanDock(tools, main->dcRight));
    // Until the explorer exists its place says so.
    auto *note = main->ExplorerPanel()->findChild<QLabel *>(QStringLiteral("laExplorerNote"));
    // SetUp cleared the openers and this test does not install the explorer's, so the panel holds
    // only its note.
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QLatin1String("not built yet")));

    // CreateForm reads the running style: in MDI style the child is wrapped in a sub-window of the
    // main window's area, while the same class in the floating style becomes a top-level window.
    PlainChild *child = CreateForm<PlainChild>();
    child->show();
    EXPECT_TRUE(child->IsMDIChild());
    EXPECT_EQ(child->MDISubWindow()->mdiArea(), main->MdiArea());
    child->close();

    // F11 and the toolbar switches show and hide their bars, and the checks follow.
    main->aDBExplorer->trigger();
    // The bar was visible before, so the first trigger hides it and the second shows it again. The
    // check on the button has to agree after each step.
    EXPECT_FALSE(explorer->Visible());
    EXPECT_FALSE(main->bbDBInspector->Down());
    main->aDBExplorer->trigger();
    EXPECT_TRUE(explorer->Visible());
    main->bbToolsTB->trigger();
    EXPECT_FALSE(tools->Visible());
    EXPECT_FALSE(main->bbToolsTB->Down());
    // Here the bar itself is changed and not its switch. The check must follow this way too, since
    // a bar can be shown or hidden without the menu.
    tools->SetVisible(true);
    EXPECT_TRUE(main->bbToolsTB->Down());
}

TEST_F(MainWindowTest, FloatingStyleIsAStripOfLockedHeightWithoutTheExplorerDock)
{
    TfmMain *main = MakeMain(false);
    EXPECT_EQ(main->GetExplorerBar(), nullptr);
    EXPECT_EQ(main->MdiArea(), nullptr);
    // Equal minimum and maximum heights are what lock the height in Qt; only the width can still
    // be changed.
    EXPECT_EQ(main->minimumHeight(), main->maximumHeight());
    EXPECT_EQ(main->height(), main->minimumHeight());
    // The bound of 120 only tells a strip of bars from a full window. The exact height depends on
    // the bars and the style, so it is not fixed here.
    EXPECT_LT(main->height(), 120);
    EXPECT_GT(main->height(), 0);
    PlainChild *child = CreateForm<PlainChild>();
    child->show();
    EXPECT_FALSE(child->IsMDIChild());
    EXPECT_TRUE(child->isWindow());
    child->close();
}

// A floating window with a text field.
class KeyChild : public TfmChild
{
public:
    // The field gives the window a real focus target, so a key press goes first to an editing
    // widget and must still reach the shortcuts. It belongs to the window as its child and is
    // deleted with it.
    KeyChild()
    {
        edit = new QLineEdit(this);
        (new QVBoxLayout(this))->addWidget(edit);
    }
    TBarManager *GetBarManager() const override { return nullptr; }
    QLineEdit *edit;
};

TEST_F(MainWindowTest, FloatingStyleTheMainWindowsKeysWorkInEveryWindowAWindowsOwnFirst)
{
    int monitors = 0;
    // Must come before the main window is made, because the explorer is brought up by the start
    // timer, and that is waited for below.
    InstallExplorerOpeners();
    // Assigned after InstallExplorerOpeners, so that nothing set by that call can replace the
    // counter.
    ShellOpeners().ShowSQLMonitor = [&] { ++monitors; };
    TfmMain *main = MakeMain(false);
    ASSERT_TRUE(modaldriver::WaitUntil([&] { return !main->Timer->isActive(); }));
    TfmDBExplorer *explorer = TfmDBExplorer::Instance();
    ASSERT_TRUE(explorer && explorer->window() != main && explorer->isVisible());
    KeyChild *plain = CreateForm<KeyChild>();
    plain->show();
    // A window with a command of its own on the main window's key.
    KeyChild *own = CreateForm<KeyChild>();
    int owns = 0;
    auto *ownActions = new TActionList(own, QStringLiteral("alOwn"));
    // The same keys, Ctrl+Shift+M, as the main window's monitor command. Pressed in this window
    // they must run the own command once and leave the monitor count alone.
    ownActions->AddAction(QStringLiteral("aOwn"), QStringLiteral("Own"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M))
        ->OnExecute = [&](TAction *) { ++owns; };
    own->show();
    // Brings the enabled states up to date at once. Qt ignores the shortcut of a disabled action,
    // so with stale states the key presses below would do nothing.
    UpdateActionListsNow();
    ASSERT_TRUE(main->aSQLMonitor->isEnabled());

    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // The expected counts are running totals, so the order of the cases matters. The first three
    // presses raise monitors to 1, 2 and 3, the fourth raises only owns to 1, and Alt+F4 leaves
    // both at 3 and 1.
    const struct {
        const char *where;
        QWidget *focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int monitors, owns;
    } cases[] = {
        {"a floating window", plain->edit, Qt::Key_M, ctrlShift, 1, 0},
        {"the floating explorer", explorer->tlObjects, Qt::Key_M, ctrlShift, 2, 0},
        {"the main window", main, Qt::Key_M, ctrlShift, 3, 0},
        {"a window with its own key", own->edit, Qt::Key_M, ctrlShift, 3, 1},
        // Alt+F4 closes the window it is pressed in, never the program from another window.
        {"Alt+F4 in a floating window", plain->edit, Qt::Key_F4, Qt::AltModifier, 3, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        QWidget *window = c.focus->window();
        // Qt matches shortcuts against the active window and the focus widget, so the window has
        // to be active before the field gets the focus and the key is sent.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        c.focus->setFocus();
        QTest::keyClick(c.focus, c.key, c.modifiers);
        EXPECT_EQ(monitors, c.monitors);
        EXPECT_EQ(owns, c.owns);
        // Matters most for the Alt+F4 case: the main window must still exist before its visibility
        // is read. It is an ASSERT because main would otherwise be a dangling pointer.
        ASSERT_EQ(fmMain, main);
        EXPECT_TRUE(main->isVisible());
    }
    // One command for each key of the main window's, and in the explorer's window.
    EXPECT_EQ(tidewell::test::DoubleShortcuts(main), QStringList());
    EXPECT_EQ(tidewell::test::DoubleShortcuts(explorer->window()), QStringList());
    plain->close();
    own->close();
}

TEST_F(MainWindowTest, FirstStartCoversTheWorkAreaAndAStoredPlacementComesBack)
{
    for (const bool mdi : {true, false}) {
        SCOPED_TRACE(mdi ? "MDI" : "floating");
        // Removes the stored placement, so each style is tried as on a first start. Otherwise the
        // second round would find what the first one stored at its close.
        Registry().deleteKey(QLatin1String(FORMS_KEY));
        TfmMain *main = MakeMain(mdi);
        const QRect work = WorkArea();
        // Sizes only: where a frame goes is the window system's business.
        if (mdi)
            EXPECT_EQ(main->size(), QSize(work.width() - 2, work.height() - 2));
        EXPECT_EQ(main->width(), work.width() - 2); // floating: the height stays the bars' own
        // The floating style is checked for its first size only; its height is locked, so the
        // placement used below could not be applied to it.
        if (!mdi) {
            CloseMain();
            continue;
        }
        // Differs clearly from the first-start size. For a work area of 800 by 600 the first size
        // is 798 by 598, and this one is 760 by 300, so the size found after the restart can only
        // come from the stored placement.
        const QRect placed(work.x() + 10, work.y() + 20, work.width() - 40, work.height() / 2);
        main->setGeometry(placed);
        CloseMain();
        main = MakeMain(mdi);
        EXPECT_EQ(main->size(), placed.size());
        CloseMain();
    }
}

TEST_F(MainWindowTest, BarLayoutRoundTripsUnlessAnotherProgramFileStoredIt)
{
    TfmMain *main = MakeMain(true);
    // Visible is the default for this bar, so a hidden one after the restart proves that the
    // layout was read back.
    main->GetBar(QStringLiteral("Tools"))->SetVisible(false);
    CloseMain();

    main = MakeMain(true);
    EXPECT_FALSE(main->GetBar(QStringLiteral("Tools"))->Visible());
    EXPECT_FALSE(main->bbToolsTB->Down());
    CloseMain();

    const QString barsKey = QLatin1String(FORMS_KEY) + QStringLiteral("\\MainForm\\Bars");
    const std::optional<qint32> age = ProgramFileAge();
    ASSERT_TRUE(age);
    {
        // The block ends the registry object, and with it the open key, before the main window is
        // created and reads the same values.
        Registry reg;
        ASSERT_TRUE(reg.openKey(barsKey, false));
        EXPECT_EQ(reg.readInteger(QLatin1String(BAR_AGE_VALUE)), *age);
        // The layout is stored together with the age of the program file. One less than the real
        // age makes it look like another program's, so the hidden Tools bar is ignored and comes
        // back in its default, visible state.
        reg.writeInteger(QLatin1String(BAR_AGE_VALUE), *age - 1);
    }
    main = MakeMain(true);
    EXPECT_TRUE(main->GetBar(QStringLiteral("Tools"))->Visible());
    EXPECT_TRUE(main->bbToolsTB->Down());
}

// ---- what the creation sets up ----

TEST_F(MainWindowTest, CodeCompletionDelayOfZeroBecomesOneMillisecond)
{
    AppSettings().SetCodeCompletion(true);
    for (int delay : {0, 750}) {
        AppSettings().SetCodeDelay(delay);
        MakeMain(true);
        // A QTimer with interval 0 fires on every pass of the event loop. The set-up therefore
        // turns 0 into 1, while 750 goes through unchanged.
        EXPECT_EQ(dmGlobal->SmartTimer->interval(), delay == 0 ? 1 : delay);
        CloseMain();
    }
}

TEST_F(MainWindowTest, ExternalToolsBecomeButtonsAndAreStoredBackAtExit)
{
    TExtTools &tools = AppSettings().GetExternalTools()->Items;
    tools.Clear();
    TExtTool *shell = tools.Add();
    shell->Name = QStringLiteral("Shell");
    shell->ProgramFile = QStringLiteral("/bin/sh");
    shell->Params = QStringLiteral("-c true");
    shell->WorkDir = QStringLiteral("/tmp");
    const TShortCut hotKey = KeySequenceToShortCut(QKeySequence(QStringLiteral("Ctrl+Shift+F5")));
    shell->ShortCut = hotKey;
    // A tool with a name but no program still gets its button, which stays disabled, and it is
    // stored back with its empty program at exit.
    TExtTool *empty = tools.Add();
    empty->Name = QStringLiteral("Nothing yet");

    TfmMain *main = MakeMain(true);
    ASSERT_EQ(main->siExternalTools->ItemLinks().Count(), 2);
    // The buttons are named by their place in the list, counting from 1, so the first tool is
    // bbExtTool1.
    auto *first = qobject_cast<TetdxBarButton *>(main->bmMain->ItemByName(QStringLiteral("bbExtTool1")));
    auto *second = qobject_cast<TetdxBarButton *>(main->bmMain->ItemByName(QStringLiteral("bbExtTool2")));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
    EXPECT_EQ(first->Caption(), QStringLiteral("Shell"));
    EXPECT_EQ(first->ShortCut(), QKeySequence(QStringLiteral("Ctrl+Shift+F5")));
    EXPECT_TRUE(main->siExternalTools->isEnabled());
    // The user's list lives in the menu while the program runs: a changed button is what is stored.
    first->Params = QStringLiteral("-c false");
    CloseMain();

    const auto stored = StoredSettings();
    const TExtTools &back = stored->GetExternalTools()->Items;
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(0)->Name, QStringLiteral("Shell"));
    EXPECT_EQ(back.Items(0)->ProgramFile, QStringLiteral("/bin/sh"));
    EXPECT_EQ(back.Items(0)->Params, QStringLiteral("-c false"));
    EXPECT_EQ(back.Items(0)->WorkDir, QStringLiteral("/tmp"));
    EXPECT_EQ(back.Items(0)->ShortCut, hotKey);
    EXPECT_EQ(back.Items(1)->Name, QStringLiteral("Nothing yet"));
    EXPECT_TRUE(back.Items(1)->ProgramFile.isEmpty());
}

namespace {
// Writes its working folder and then its arguments after the first, one a line, to the file
// named by the first.
int toolArgsChild(const QStringList &args)
{
    // value(0) gives an empty string when there are no arguments. Opening then fails and the child
    // ends with code 1, without an index out of range.
    QFile out(args.value(0));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write((QStringList{QDir::currentPath()} + args.mid(1)).join(QLatin1Char('\n')).toUtf8());
    return 0;
}
// Registers the function under the name toolArgs. The test program started with "--tidewell-child
// toolArgs" and further arguments runs it in place of the tests.
TIDEWELL_TEST_CHILD(toolArgs, toolArgsChild);

QByteArray readAll(const QString &Path)
{
    QFile f(Path);
    // A file that cannot be opened reads as empty, so a caller that polls can treat "not there
    // yet" and "nothing written yet" alike.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST_F(MainWindowTest, AToolAddedInOptionsRunsFromTheToolsMenuWithoutAShell)
{
    AppSettings().GetExternalTools()->Items.Clear();
    TfmMain *main = MakeMain(true);
    QTemporaryDir work;
    const QString out = work.filePath(QStringLiteral("args.txt"));
    // The quotes keep the path and "c d" in one piece each. The ; and $(id) are there because a
    // shell would act on them, whereas a direct start passes them on as plain arguments.
    const QString params = QStringLiteral("--tidewell-child toolArgs \"%1\" a \"c d\" ; touch x $(id)").arg(out);
    modaldriver::OnNextModal<TfmExternalTools>([&](TfmExternalTools *d) {
        // The inner handler has to be set before buAdd is clicked: the click opens the second
        // dialog modally and returns only once that one is closed.
        modaldriver::OnNextModal<TfmAddExtTool>([&](TfmAddExtTool *f) {
            f->edTitle->setText(QStringLiteral("Args"));
            f->edProgram->setText(tidewell::test::TestProgram());
            f->edWorkDir->setText(work.path());
            f->edParams->setText(params);
            f->buOK->click();
        });
        d->buAdd->click();
        d->buOK->click();
    });
    main->aExtTools->trigger();

    ASSERT_EQ(main->siExternalTools->ItemLinks().Count(), 1);
    EXPECT_TRUE(main->siExternalTools->isEnabled());
    auto *button = qobject_cast<TetdxBarButton *>(main->siExternalTools->ItemLinks().Item(0));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->objectName(), QStringLiteral("bbExtTool1"));
    button->trigger();
    // The child creates the file before it writes to it, so existence alone is not enough; reading
    // too early would give an empty text.
    ASSERT_TRUE(modaldriver::WaitUntil([&] { return QFile::exists(out) && !readAll(out).isEmpty(); }, 10000));
    // The child reports its working folder with links resolved, so the expected path is made
    // canonical. The temporary folder may itself be reached through a link.
    EXPECT_EQ(QString::fromUtf8(readAll(out)).split(QLatin1Char('\n')),
              QStringList({QDir(work.path()).canonicalPath(), "a", "c d", ";", "touch", "x", "$(id)"}));
    // The work folder is the tool's current folder, so a shell running "touch x" would have left
    // the file x right here.
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("x")))) << "nothing ran the text as a command";

    // Save Settings exports the tools as edited in this run, not those of the last start.
    const QString script = work.filePath(QStringLiteral("settings.reg"));
    modaldriver::OnNextModal<TfmOptionsExport>([&](TfmOptionsExport *w) {
        w->edFileName->setText(script);
        w->chDBRegInfo->setChecked(false);
        w->buFinish->click();
        // The first click writes the file and turns the button into Close. The second click is
        // what ends the dialog and lets the trigger below return.
        EXPECT_EQ(w->buFinish->text(), QStringLiteral("Close"));
        w->buFinish->click();
    });
    main->aSaveSettings->trigger();
    const QString text = QString::fromUtf8(readAll(script));
    EXPECT_TRUE(text.contains(QStringLiteral("\\Preferences\\ExtTools"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("=\"Args\""))) << text.toStdString();
    // Saving also brings the tools in the settings object up to date from the menu, while the
    // program is still running.
    ASSERT_EQ(AppSettings().GetExternalTools()->Items.Count(), 1);
    EXPECT_EQ(AppSettings().GetExternalTools()->Items.Items(0)->Params, params);
}

TEST_F(MainWindowTest, AdditionalHelpAndPluginMenusAreDisabledWhileEmpty)
{
    TfmMain *main = MakeMain(true);
    // Nothing beside the test program.
    EXPECT_FALSE(main->siAdditionalHelp->isEnabled());
    EXPECT_FALSE(main->siPlugins->isEnabled());

    QTemporaryDir help;
    for (const char *name : {"tuning.htm", "backup.htm", "readme.txt"}) {
        QFile f(help.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Only the .htm files become entries, without their extension and in alphabetical order:
    // tuning was created first but backup is listed first, and readme.txt is left out.
    main->BuildAdditionalHelpMenu(help.path());
    EXPECT_TRUE(main->siAdditionalHelp->isEnabled());
    QStringList captions;
    for (QAction *item : main->siAdditionalHelp->ItemLinks().Items())
        captions << item->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("backup"), QStringLiteral("tuning")}));
    QTemporaryDir none;
    // Building again replaces the old entries: the two from before must be gone and the submenu
    // disabled, not merely left without additions.
    main->BuildAdditionalHelpMenu(none.path());
    EXPECT_FALSE(main->siAdditionalHelp->isEnabled());
    EXPECT_EQ(main->siAdditionalHelp->ItemLinks().Count(), 0);

    // The stub adds no entry and only returns 2. The submenu is enabled all the same, so its state
    // follows the returned count and not the number of its links.
    ShellOpeners().BuildMainPluginMenus = [](QWidget *, TBarSubItem *, TBar *, TBarSubItem *) { return 2; };
    main->BuildPluginMenus();
    EXPECT_TRUE(main->siPlugins->isEnabled());
}

TEST_F(MainWindowTest, StartUpLoadsTheStoredPluginsIntoThePluginsMenuToolsBarAndOptions)
{
    {
        // A manager of its own plays the earlier run that registered the plugin. It is gone at the
        // end of the block, so the main window can learn of the plugin only from the registry.
        TMyPluginManager stored;
        ASSERT_TRUE(stored.AddPlugin(QCoreApplication::applicationDirPath() +
                                     QStringLiteral("/testplugins/twtestplugin_full.so")));
        // The menu path becomes a submenu: the plugin's entry is then found inside a "Data" folder
        // and not directly in the plugins menu.
        stored.Registration(0)->MenuPath = QStringLiteral("Data");
        stored.SaveToRegistry();
    }
    TfmMain *main = MakeMain(true);
    ASSERT_NE(PluginManager(), nullptr);
    EXPECT_EQ(PluginManager()->Procs.Words[TIDEWELL_PLUGIN_APPLICATION_WORD], main);
    EXPECT_TRUE(main->siPlugins->isEnabled());
    ASSERT_EQ(main->siPlugins->ItemLinks().Count(), 1);
    auto *folder = dynamic_cast<TBarSubItem *>(main->siPlugins->ItemLinks().Item(0));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->Caption(), QStringLiteral("Data"));
    ASSERT_EQ(folder->ItemLinks().Count(), 1);
    EXPECT_EQ(folder->ItemLinks().Item(0)->text(), QStringLiteral("F&ull &Tool"));

    QStringList tools;
    // The Tools bar also holds the program's own buttons, so the plugin's are picked out by the
    // prefix of their object name.
    for (QAction *item : main->GetBar(QStringLiteral("Tools"))->ItemLinks().Items())
        if (item->objectName().startsWith(QLatin1String(PLUGIN_ITEM_PREFIX)))
            tools << item->toolTip();
    EXPECT_EQ(tools, QStringList{QStringLiteral("Full Tool")});
    const QList<QAction *> options = main->siOptions->ItemLinks().Items();
    ASSERT_FALSE(options.isEmpty());
    EXPECT_EQ(options.last()->objectName(), QStringLiteral("Twplugin_0"));
    EXPECT_TRUE(main->siOptions->ItemLinks()[options.size() - 1].BeginGroup);

    // Nothing registered: the submenu stays disabled.
    CloseMain();
    FreeApplicationForms();
    // Cleared after the close, because the exit writes settings; clearing earlier could let the
    // registered plugin be stored again.
    shellfixtures::ClearProductKey();
    main = MakeMain(true);
    EXPECT_FALSE(main->siPlugins->isEnabled());
}

TEST_F(MainWindowTest, PluginsOptionsAddsAPluginThatItsMenuEntryRuns)
{
    TfmMain *main = MakeMain(true);
    EXPECT_FALSE(main->siPlugins->isEnabled());
    const QString plugin = QCoreApplication::applicationDirPath() + QStringLiteral("/testplugins/twtestplugin_procs.so");
    AnswerDialogs({[&](QDialog *Dialog) {
                      auto *shown = qobject_cast<TfmPlugins *>(Dialog);
                      ASSERT_TRUE(shown);
                      // Stands in for the file dialog and must be set before buAdd is clicked,
                      // since the click asks for the files at once.
                      shown->ChooseFiles = [&](QWidget *) { return QStringList{plugin}; };
                      shown->buAdd->click();
                      shown->frClose->buOK->click();
                  }},
                  [&] {
                      main->aPlugOptions->Execute();
                      return 0;
                  });
    // The menu is filled as soon as the options dialog closes, without a restart of the program.
    ASSERT_TRUE(main->siPlugins->isEnabled());
    ASSERT_EQ(main->siPlugins->ItemLinks().Count(), 1);
    QAction *entry = main->siPlugins->ItemLinks().Item(0);
    EXPECT_EQ(entry->text(), QStringLiteral("Database &Summary"));

    // The plugin reads the registered databases through the host's routines and shows them.
    QStringList shown;
    formfixtures::AnswerMessages({[&](QDialog *Box) {
                                     shown << Box->findChild<QLabel *>(QStringLiteral("Message"))->text();
                                     Box->done(mrOk);
                                 }},
                                 [&] {
                                     entry->trigger();
                                     return 0;
                                 });
    ASSERT_EQ(shown.size(), 1);
    // The number is taken from the registered list at run time, so the check holds however many
    // databases there are.
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Registered databases: %1").arg(RegisteredDatabases()->Count())))
        << shown[0].toStdString();
}

TEST_F(MainWindowTest, HelpRequestsOpenTheTopicPageAndTheCaptionFollowsTheCurrentDatabase)
{
    BindHtmlHelp();
    TfmMain *main = MakeMain(true);
    // The context number becomes part of the page name: 740 opens hs740.htm.
    EXPECT_TRUE(ApplicationHelpContext(740));
    ASSERT_TRUE(HelpViewer());
    EXPECT_TRUE(HelpViewer()->Address().endsWith(QLatin1String("::/hs740.htm"))) << HelpViewer()->Address().toStdString();
    ReleaseHtmlHelp();

    // Lets the start timer finish first, so that its work cannot change the caption between the
    // checks.
    ASSERT_TRUE(modaldriver::WaitUntil([&] { return !main->Timer->isActive(); }));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Korvane Tidewell"));
    TMyDatabase *database = dmGlobal->Repository->AddDatabase();
    database->SetAlias(QStringLiteral("Shop"));
    database->SetName(QStringLiteral("shop"));
    dmGlobal->SetCurrentDatabase(database);
    EXPECT_EQ(main->windowTitle(), dmGlobal->MainCaption());
    EXPECT_TRUE(main->windowTitle().contains(QLatin1String("Shop")));
    dmGlobal->SetCurrentDatabase(nullptr);
}

// ---- settings at exit ----

TEST_F(MainWindowTest, SavedStyleIsTheOneChosenDuringTheRunNotTheRunningOne)
{
    // Nothing chosen: the stored style stays.
    MakeMain(true);
    // The window runs in MDI style and nothing is pending. If the exit wrote the running style,
    // the value read back would be true instead of this false.
    AppSettings().SetMDIStyle(false);
    CloseMain();
    EXPECT_FALSE(StoredSettings()->GetMDIStyle());

    // The options dialog chose the floating style while the program runs in the MDI style.
    MakeMain(true);
    // MakeMain has just stored true, and the pending false has to win over it at exit. The running
    // style stays true, as the choice only counts from the next start.
    SetPendingMDIStyle(false);
    CloseMain();
    EXPECT_FALSE(StoredSettings()->GetMDIStyle());
    EXPECT_TRUE(RunningMDIStyle());
}

// ---- exit ----

TEST_F(MainWindowTest, ExitAsksWhileConfirmedAndTheTickedBoxStopsAsking)
{
    // Two confirmations are set so the end of the test can tell removing the one for the exit from
    // clearing the whole set.
    AppSettings().SetConfirmations({encAppExit, encDropObject});
    TfmMain *main = MakeMain(true);
    QString question;
    formfixtures::AnswerMessages({[&](QDialog *Box) {
                                     question = Box->findChild<QLabel *>(QStringLiteral("Message"))->text();
                                     Box->findChild<QPushButton *>(QStringLiteral("Cancel"))->click();
                                 }},
                                 [&] { return main->close(); });
    EXPECT_EQ(question, QStringLiteral("Are you sure you wish to quit Tidewell?"));
    // Done even though the close was refused: a deletion wrongly queued by it would take effect
    // here and show as a null fmMain.
    FlushDeletes();
    ASSERT_TRUE(fmMain);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(AppSettings().GetConfirmations().contains(encAppExit));

    formfixtures::AnswerMessages({[&](QDialog *Box) {
                                     // The box only counts together with OK: the window closes and
                                     // encAppExit is taken out of the set before the settings are
                                     // stored.
                                     Box->findChild<TsohoCheckBox *>(QStringLiteral("CHECK"))->SetChecked(true);
                                     Box->findChild<QPushButton *>(QStringLiteral("OK"))->click();
                                 }},
                                 [&] { return main->close(); });
    FlushDeletes();
    EXPECT_EQ(fmMain, nullptr);
    const TEnvConfirmations stored = StoredSettings()->GetConfirmations();
    EXPECT_FALSE(stored.contains(encAppExit));
    EXPECT_TRUE(stored.contains(encDropObject));
}

TEST_F(MainWindowTest, ARefusedDisconnectCancelsTheExit)
{
    tidewell::test::TestDatabase db;
    TfmMain *main = MakeMain(true);
    QList<TMyDatabase *> asked;
    QList<TMyDatabase *> databases;
    for (const char *alias : {"First", "Second", "Third"}) {
        TMyDatabase *database = dmGlobal->Repository->AddDatabase();
        database->SetAlias(QLatin1String(alias));
        // All three registrations point at the same test database, but each has a connection of
        // its own, so they can be disconnected one by one.
        ConfigureRegistration(database, db.name());
        databases << database;
    }
    ASSERT_TRUE(databases[0]->Connect());
    ASSERT_TRUE(databases[1]->Connect());
    ASSERT_TRUE(databases[2]->Connect());
    // The second refuses: the first is disconnected already, the third is not asked.
    ShellOpeners().DisconnectDatabase = [&](TMyDatabase *Database) {
        // Recorded before the answer is decided, so the database that refuses is in the list too.
        asked << Database;
        if (Database == databases[1])
            return false;
        Database->Disconnect();
        return true;
    };
    main->close();
    FlushDeletes();
    ASSERT_TRUE(fmMain);
    EXPECT_EQ(asked, (QList<TMyDatabase *>{databases[0], databases[1]}));
    EXPECT_FALSE(databases[0]->GetConnected());
    EXPECT_TRUE(databases[2]->GetConnected());

    asked.clear();
    ShellOpeners().DisconnectDatabase = [&](TMyDatabase *Database) {
        asked << Database;
        Database->Disconnect();
        return true;
    };
    main->close();
    FlushDeletes();
    EXPECT_EQ(fmMain, nullptr);
    // Only databases still connected are asked. The first was disconnected by the cancelled exit
    // and stays so, which leaves the second and the third.
    EXPECT_EQ(asked, (QList<TMyDatabase *>{databases[1], databases[2]}));
}

} // namespace
