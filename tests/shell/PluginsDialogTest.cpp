// The plugins dialog offscreen: installing libraries, the tree of common tools (submenus, moving,
// dropping), removing plugins, the object-tools check boxes, the options page and closing.
#include "kit/KitImages.h"
#include "kit/SoEnhTreeView.h"
#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "platform/classes/ShortCut.h"
#include "shell/OkCancelFr.h"
#include "shell/PluginManager.h"
#include "shell/PluginsF.h"
#include "tests/shell/FormFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/support/RealClick.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own manager, temporary directory and shown dialog. The manager is also
// installed as the global one, because ShowPluginsDialog() takes no manager as an argument and
// ClosingStoresEveryMenuPathAndSaves opens its dialog that way.
struct PluginsDialogTest : ::testing::Test {
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        // Read before the next line replaces it, so that TearDown can put the earlier manager
        // back.
        previous = PluginManager();
        SetPluginManager(&manager);
        dialog = std::make_unique<TfmPlugins>(&manager);
        dialog->Create();
        dialog->show();
        // A failed assertion here skips the test body, but TearDown still runs, so TearDown must
        // not assume that a test got anywhere.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void TearDown() override
    {
        // The dialog works on manager, so it goes while that manager is still the installed one.
        dialog.reset();
        // manager dies with the fixture. The comparison keeps its address from being installed
        // again, which would leave the global pointer dangling.
        SetPluginManager(previous == &manager ? nullptr : previous);
        shellfixtures::ClearProductKey();
    }
    // A copy of a test plugin under a name of its own.
    QString library(const char *Variant, const QString &Name)
    {
        // Variant picks the built plugin and Name only the file name of the copy: library("full",
        // "tool") copies twtestplugin_full.so to tool.so in dir. A Name used before gives the
        // existing file back, whatever Variant says, so different variants need different names.
        const QString path = dir.filePath(Name + QStringLiteral(".so"));
        // QFile::copy does not overwrite and returns false for an existing target, so a repeated
        // call would fail the expectation without this check.
        if (!QFile::exists(path))
            EXPECT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() +
                                        QStringLiteral("/testplugins/twtestplugin_%1.so").arg(QLatin1String(Variant)),
                                    path));
        return path;
    }
    QTreeWidgetItem *root() const { return dialog->RootNode(); }
    QTreeWidgetItem *selected() const { return dialog->tvPlugins->Selected(); }
    // The captions under Node, submenus with their children in brackets.
    static QString shape(const QTreeWidgetItem *Node)
    {
        QStringList parts;
        for (int i = 0; i < Node->childCount(); ++i) {
            const QTreeWidgetItem *child = Node->child(i);
            // The brackets are written for an empty submenu too, as in "Inner[]", so a submenu is
            // never mistaken for a plugin with the same caption.
            parts << (TfmPlugins::NodeKind(child) == TfmPlugins::nkSubmenu
                          ? child->text(0) + QStringLiteral("[") + shape(child) + QStringLiteral("]")
                          : child->text(0));
        }
        return parts.join(QLatin1Char(','));
    }
    // Adds a common tool under the selected node, its node captioned Caption.
    QTreeWidgetItem *addTool(const QString &Caption)
    {
        // Caption is also the file name, so each new caption makes a library path of its own. A
        // repeated caption would give a path that is already registered, and no second plugin.
        dialog->AddPlugins({library("full", Caption)});
        QTreeWidgetItem *node = selected();
        // Relies on AddPlugins leaving the new node selected. Only the node's text changes: the
        // plugin is still called "Full Tool", which is the name the removal question shows.
        node->setText(0, Caption);
        return node;
    }
    QTreeWidgetItem *addSubmenu(QTreeWidgetItem *Parent, const QString &Caption)
    {
        // The new submenu goes under the selected node, so the parent is selected first.
        // Afterwards the submenu itself is selected, and an addTool that follows directly lands
        // inside it.
        dialog->tvPlugins->SetSelected(Parent);
        dialog->aAddMenuExecute();
        selected()->setText(0, Caption);
        return selected();
    }
    // The texts of the message boxes Run shows, each answered with Result.
    template <class Run>
    QStringList boxes(std::vector<int> Results, Run &&Work)
    {
        // The steps below write here by reference. That holds because the boxes are answered
        // before AnswerMessages returns.
        QStringList texts;
        // One step for each result, in order: {mrYes, mrOk} answers the first box with Yes and the
        // second with OK.
        std::vector<std::function<void(QDialog *)>> steps;
        for (int result : Results)
            steps.push_back([&texts, result](QDialog *d) {
                // A box without this label still adds an empty string, so the list keeps one entry
                // for each answered box.
                auto *label = d->findChild<QLabel *>(QStringLiteral("Message"));
                texts << (label ? label->text() : QString());
                // Ends the box with the result directly instead of pressing a button, so this does
                // not show that the box offers such a button.
                d->done(result);
            });
        formfixtures::AnswerMessages(std::move(steps), [&] {
            Work();
            return 0;
        });
        return texts;
    }

    // Declared before manager, so the copied libraries stay on disk until the registrations are
    // gone.
    QTemporaryDir dir;
    TCustomImageList images{16, 16};
    TMyPluginManager manager;
    TMyPluginManager *previous = nullptr;
    // Declared after manager, and so destroyed before it.
    std::unique_ptr<TfmPlugins> dialog;
};

TEST_F(PluginsDialogTest, ALibraryAddedTwiceRegistersOnceAndEachKindFindsItsPage)
{
    // The same path comes twice in one list and then again in a later call, so both kinds of
    // duplicate have to end in the single registration asserted below.
    const QString tool = library("full", QStringLiteral("tool"));
    EXPECT_EQ(boxes({}, [&] { dialog->AddPlugins({tool, tool}); }), QStringList());
    dialog->AddPlugins({tool});
    ASSERT_EQ(manager.Items.Count(), 1);
    EXPECT_EQ(shape(root()), QStringLiteral("Full Tool"));
    EXPECT_EQ(NodeStateIndex(root()->child(0)), 1) << "added checked";
    EXPECT_EQ(dialog->SelectedRegistration(), manager.Registration(0));
    EXPECT_EQ(dialog->laPath->text(), tool);
    EXPECT_EQ(dialog->meDescription->toPlainText(), QStringLiteral("Every export, with an image"));

    // A plugin with pages in object windows goes to the other list, selected and checked.
    dialog->AddPlugins({library("controls", QStringLiteral("pages"))});
    // Registrations are numbered in the order of adding: 0 is the tool, 1 the plugin with pages.
    ASSERT_EQ(manager.Items.Count(), 2);
    EXPECT_EQ(dialog->pcPlugins->currentWidget(), dialog->tsObjects);
    ASSERT_EQ(dialog->clbPlugins->count(), 1);
    EXPECT_EQ(dialog->clbPlugins->currentItem()->checkState(), Qt::Checked);
    EXPECT_EQ(dialog->SelectedRegistration(), manager.Registration(1));
    // Such a plugin has a tab instead of a menu item, so the caption field is relabelled and the
    // menu shortcut cannot be edited.
    EXPECT_EQ(dialog->laMenuCaption->text(), QStringLiteral("Tab caption"));
    EXPECT_FALSE(dialog->hkMenu->isEnabled());
    EXPECT_EQ(shape(root()), QStringLiteral("Full Tool"));
}

// One real click on a plugin, in a dialog whose window was not active, shows its path, its
// description and its options, as selecting it with the keys does.
TEST_F(PluginsDialogTest, OneRealClickOnAPluginShowsItsRegistration)
{
    const QString tool = library("full", QStringLiteral("tool"));
    dialog->AddPlugins({tool});
    QTreeWidgetItem *plugin = root()->child(0);
    ASSERT_NE(plugin, nullptr);
    // Selecting the root empties the path, so the texts checked after the click can only come from
    // the click.
    dialog->tvPlugins->SetSelected(root());
    ASSERT_TRUE(dialog->laPath->text().isEmpty());
    // Takes the activation away from the dialog, so the one click has to activate the window and
    // select the node as well.
    ActivateOtherWindow();
    // The node's rectangle is used in the coordinates of the viewport, so the click goes to the
    // viewport and not to the tree widget around it.
    RealClick(dialog->tvPlugins->viewport(), dialog->tvPlugins->DisplayRect(plugin).center());
    EXPECT_EQ(selected(), plugin);
    EXPECT_EQ(dialog->laPath->text(), tool);
    EXPECT_EQ(dialog->meDescription->toPlainText(), QStringLiteral("Every export, with an image"));
    EXPECT_TRUE(dialog->gbOptions->isEnabled());
    EXPECT_FALSE(dialog->edMenuCaption->text().isEmpty());
}

TEST_F(PluginsDialogTest, SubmenusKeepTheirPluginsAndMovesFollowTreeOrder)
{
    QTreeWidgetItem *sub = addSubmenu(root(), QStringLiteral("Sub"));
    EXPECT_EQ(sub->text(0), QStringLiteral("Sub"));
    addTool(QStringLiteral("A"));
    // Sub's child A is selected at this point. The root is selected again so that B lands beside
    // Sub and not inside it.
    dialog->tvPlugins->SetSelected(root());
    QTreeWidgetItem *b = addTool(QStringLiteral("B"));
    EXPECT_EQ(shape(root()), QStringLiteral("Sub[A],B"));

    // Up from below a submenu's last child moves into the submenu, before that child.
    dialog->tvPlugins->SetSelected(b);
    // Refreshes the enabled states by hand for the new selection, instead of waiting for the event
    // loop to do it.
    dialog->alPlugins->UpdateActions();
    ASSERT_TRUE(dialog->aUp->isEnabled());
    // In tree order the nodes are Sub, A, B. The node above B is A, so B is put before A and
    // thereby enters Sub.
    dialog->aUpExecute();
    EXPECT_EQ(shape(root()), QStringLiteral("Sub[B,A]"));
    // Down moves the next node in tree order before the selection.
    dialog->aDownExecute();
    // B is still selected and A is next in tree order, so A moves before B, which restores the
    // order inside Sub.
    EXPECT_EQ(shape(root()), QStringLiteral("Sub[A,B]"));
    // The first node under the root cannot go up.
    dialog->tvPlugins->SetSelected(sub);
    dialog->alPlugins->UpdateActions();
    EXPECT_FALSE(dialog->aUp->isEnabled());
    EXPECT_TRUE(dialog->aRename->isEnabled());
    EXPECT_TRUE(dialog->aDeleteMenu->isEnabled());

    // Deleting a submenu asks; No keeps it, Yes moves its children to its parent.
    EXPECT_EQ(boxes({mrNo}, [&] { dialog->aDeleteMenuExecute(); }),
              QStringList({"Are you sure you want to delete selected submenu?\nSub"}));
    EXPECT_EQ(shape(root()), QStringLiteral("Sub[A,B]"));
    QTreeWidgetItem *inner = addSubmenu(sub, QStringLiteral("Inner"));
    dialog->tvPlugins->SetSelected(root());
    addTool(QStringLiteral("C"));
    EXPECT_EQ(shape(root()), QStringLiteral("Sub[A,B,Inner[]],C"));
    dialog->tvPlugins->SetSelected(sub);
    boxes({mrYes}, [&] { dialog->aDeleteMenuExecute(); });
    // The children are appended after what the parent already holds, in their old order, and not
    // put where the submenu stood: C comes first, then A, B and Inner. Inner moves as a whole.
    EXPECT_EQ(shape(root()), QStringLiteral("C,A,B,Inner[]"));
    // The selected submenu is gone, so the selection falls back to its parent. The pointer sub
    // must not be used from here on.
    EXPECT_EQ(selected(), root());
    EXPECT_EQ(manager.Items.Count(), 3) << "no plugin goes with its submenu";

    // A drop makes the node the target's first child; a plugin node takes no drop.
    QTreeWidgetItem *c = root()->child(0);
    // The first argument is the node being dragged, the second the target. C is a plugin node, so
    // it refuses Inner.
    EXPECT_FALSE(dialog->DropNode(inner, c));
    EXPECT_TRUE(dialog->DropNode(c, inner));
    // C has left the root, so child 0 is now A. It becomes Inner's first child, ahead of C, which
    // gives Inner[A,C].
    EXPECT_TRUE(dialog->DropNode(root()->child(0), inner));
    EXPECT_EQ(shape(root()), QStringLiteral("B,Inner[A,C]"));
    EXPECT_FALSE(dialog->DropNode(inner, inner->child(0))) << "not into its own subtree";
}

TEST_F(PluginsDialogTest, RemovingAToolDeletesItAndAPagePluginStaysUntilRestart)
{
    addTool(QStringLiteral("Tool"));
    dialog->AddPlugins({library("controls", QStringLiteral("pages"))});
    // Kept as a pointer, because the index changes from 1 to 0 once the tool is removed.
    TMyPluginRegistration *pages = manager.Registration(1);

    // Adding the plugin with pages brought its own list to the front. Removal works on the list
    // that is shown, so the test switches back first.
    dialog->pcPlugins->setCurrentWidget(dialog->tsCommon);
    dialog->tvPlugins->SetSelected(root()->child(0));
    // No keeps it.
    EXPECT_EQ(boxes({mrNo}, [&] { dialog->aRemoveExecute(); }), QStringList({"Remove plugin \"Full Tool\"?"}));
    EXPECT_EQ(manager.Items.Count(), 2);
    boxes({mrYes}, [&] { dialog->aRemoveExecute(); });
    EXPECT_EQ(manager.Items.Count(), 1);
    EXPECT_EQ(root()->childCount(), 0);

    dialog->pcPlugins->setCurrentWidget(dialog->tsObjects);
    dialog->clbPlugins->setCurrentRow(0);
    // Two boxes come here: the question, then the notice that the removal waits for a restart.
    // Hence two answers.
    const QStringList texts = boxes({mrYes, mrOk}, [&] { dialog->aRemoveExecute(); });
    EXPECT_EQ(texts, QStringList({"Remove plugin \"Controls\"?",
                                  "Plugin is an unloadable tool. It will be removed after Tidewell restart."}));
    // The registration stays until the restart and is only marked. Its entry is unchecked and
    // locked, so the mark cannot be undone by checking it again.
    ASSERT_EQ(manager.Items.Count(), 1);
    EXPECT_TRUE(pages->DeleteOnRestart);
    QListWidgetItem *entry = dialog->clbPlugins->item(0);
    EXPECT_EQ(entry->checkState(), Qt::Unchecked);
    EXPECT_FALSE(entry->flags() & Qt::ItemIsUserCheckable) << "its check box is disabled";
}

TEST_F(PluginsDialogTest, ObjectToolCheckBoxesSwitchActiveAndAPagePluginAsksFirst)
{
    dialog->AddPlugins({library("controls", QStringLiteral("pages")), library("full", QStringLiteral("tool"))});
    TMyPluginRegistration *pages = manager.Registration(0);
    // A common tool that is an object tool no more.
    TMyPluginRegistration *tool = manager.Registration(1);
    tool->IsCommonTool = false;
    // The flag was changed behind the dialog's back, so a new dialog is built to fill its lists
    // from it. make_unique finishes before the old dialog is deleted, so both exist for a moment.
    dialog = std::make_unique<TfmPlugins>(&manager);
    dialog->Create();
    ASSERT_EQ(dialog->clbPlugins->count(), 2);
    // Looks the entry up by its registration, so the test does not depend on the order of the
    // list.
    QListWidgetItem *toolEntry = dialog->FindEntry(tool);
    toolEntry->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(tool->Active);
    toolEntry->setCheckState(Qt::Checked);
    EXPECT_TRUE(tool->Active);

    QListWidgetItem *pagesEntry = dialog->FindEntry(pages);
    const QString question = QStringLiteral("Plugin is not a common tool.\nDo you want remove it after Tidewell restart?");
    // The box is already unchecked when the question comes. No has to put the check mark back and
    // leave Active and DeleteOnRestart as they were.
    EXPECT_EQ(boxes({mrNo}, [&] { pagesEntry->setCheckState(Qt::Unchecked); }), QStringList({question}));
    EXPECT_EQ(pagesEntry->checkState(), Qt::Checked);
    EXPECT_TRUE(pages->Active);
    EXPECT_FALSE(pages->DeleteOnRestart);
    // Yes marks the plugin for removal, switches it off at once and locks its check box.
    boxes({mrYes}, [&] { pagesEntry->setCheckState(Qt::Unchecked); });
    EXPECT_TRUE(pages->DeleteOnRestart);
    EXPECT_FALSE(pages->Active);
    EXPECT_FALSE(pagesEntry->flags() & Qt::ItemIsUserCheckable);
}

TEST_F(PluginsDialogTest, TheOptionsPageShowsAndWritesTheSelectedPlugin)
{
    addTool(QStringLiteral("Tool"));
    TMyPluginRegistration *tool = manager.Registration(0);
    // The caption comes from the plugin, with its ampersands for the mnemonics. The node text
    // "Tool" set by addTool has no effect on it.
    EXPECT_EQ(dialog->edMenuCaption->text(), QStringLiteral("F&ull &Tool"));
    EXPECT_EQ(KeySequenceToShortCut(dialog->hkMenu->keySequence()), TShortCut(scCtrl | 'U'));
    EXPECT_TRUE(dialog->hkOptions->isEnabled()) << "it has options";
    EXPECT_TRUE(dialog->cbCommonTool->isChecked());
    EXPECT_EQ(dialog->clbObjectEditors->item(0)->checkState(), Qt::Checked) << "Table";
    EXPECT_EQ(dialog->clbObjectEditors->item(1)->checkState(), Qt::Unchecked) << "Function";

    // The edits have to be on the visible page before one of them can take the focus and the typed
    // keys.
    dialog->pcMain->setCurrentWidget(dialog->tsOptions);
    dialog->edMenuCaption->setFocus();
    dialog->edMenuCaption->selectAll();
    QTest::keyClicks(dialog->edMenuCaption, QStringLiteral("Run it"));
    dialog->hkOptions->setKeySequence(QKeySequence(Qt::ALT | Qt::Key_K));
    // The opposite of the current value, because a check box signals only a real change and
    // setting the same state would write nothing.
    dialog->cbToolbar->setChecked(!tool->PlaceOnToolbar);
    EXPECT_EQ(tool->MenuCaption, QStringLiteral("Run it"));
    EXPECT_EQ(tool->OptionsMenuShortCut, TShortCut(scAlt | 'K'));
    EXPECT_EQ(tool->PlaceOnToolbar, dialog->cbToolbar->isChecked());

    // The root shows nothing and edits nothing.
    dialog->tvPlugins->SetSelected(root());
    // Emptying the edit for the root must not be taken for typing. Otherwise the caption of the
    // tool selected before would be erased, which the last expectation of this test checks.
    EXPECT_TRUE(dialog->edMenuCaption->text().isEmpty());
    EXPECT_FALSE(dialog->gbOptions->isEnabled());
    EXPECT_EQ(tool->MenuCaption, QStringLiteral("Run it"));
}

TEST_F(PluginsDialogTest, ClosingStoresEveryMenuPathAndSaves)
{
    // A tree made in one dialog...
    QTreeWidgetItem *sub = addSubmenu(root(), QStringLiteral("Data"));
    addSubmenu(sub, QStringLiteral("Fill"));
    addTool(QStringLiteral("Deep"));
    dialog->tvPlugins->SetSelected(root());
    addTool(QStringLiteral("Top"));
    // The dialog is destroyed below without being closed, so the paths are written to the
    // registrations explicitly here.
    dialog->ApplyMenuTree();
    dialog.reset();

    // ...closed through the command's dialog.
    TMyPluginManager *host = &manager;
    // Runs while ShowPluginsDialog is showing its dialog. A failed ASSERT leaves only this lambda,
    // not the test.
    shellfixtures::AnswerDialogs({[&](QDialog *d) {
                                     auto *shown = qobject_cast<TfmPlugins *>(d);
                                     ASSERT_TRUE(shown);
                                     QTreeWidgetItem *r = shown->RootNode();
                                     ASSERT_EQ(r->childCount(), 2);
                                     // The new dialog is built from the same manager, and its
                                     // nodes still carry the captions Deep and Top.
                                     EXPECT_EQ(shape(r), QStringLiteral("Data[Fill[Deep]],Top"));
                                     shown->frClose->buOK->click();
                                 }},
                                 [] {
                                     ShowPluginsDialog();
                                     return 0;
                                 });
    // A path holds the captions of the submenus above the plugin, outermost first, joined by one
    // backslash, without the plugin's own caption. Deep in Fill in Data gives Data\Fill, and Top,
    // directly under the root, gives an empty path.
    EXPECT_EQ(host->Registration(0)->MenuPath, QStringLiteral("Data\\Fill"));
    EXPECT_EQ(host->Registration(1)->MenuPath, QString());

    // The saved registrations give the same tree.
    TMyPluginManager loaded;
    // A second manager that shares nothing with the first in memory, so what it holds can only
    // come from the saved settings.
    loaded.LoadFromRegistry();
    ASSERT_EQ(loaded.Items.Count(), 2);
    EXPECT_EQ(loaded.Registration(0)->MenuPath, QStringLiteral("Data\\Fill"));
    // Declared after loaded, so the dialog is destroyed before the manager it works on.
    TfmPlugins again(&loaded);
    again.Create();
    // (A loaded tree names each plugin node after its plugin.)
    EXPECT_EQ(shape(again.RootNode()), QStringLiteral("Data[Fill[Full Tool]],Full Tool"));
}

TEST_F(PluginsDialogTest, CaptionHelpAndButtons)
{
    QTreeWidgetItem *sub = addSubmenu(root(), QStringLiteral("Data"));
    addTool(QStringLiteral("Filler"));
    dialog->tvPlugins->SetSelected(sub);
    // Pictures are saved only when this variable names a directory. They are not compared with
    // anything, and the expectations below hold with or without them.
    const QString shot = qEnvironmentVariable("TIDEWELL_SCREENSHOTS");
    if (!shot.isEmpty()) {
        dialog->grab().save(shot + QStringLiteral("/plugins-dialog.png"));
        dialog->pcMain->setCurrentWidget(dialog->tsOptions);
        dialog->tvPlugins->SetSelected(sub->child(0));
        dialog->grab().save(shot + QStringLiteral("/plugins-options.png"));
    }
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tidewell Plugins"));
    EXPECT_EQ(HelpContextOf(dialog.get()), 1060);
    EXPECT_EQ(dialog->buAddMenu->text(), QStringLiteral("&New submenu"));
}

} // namespace
