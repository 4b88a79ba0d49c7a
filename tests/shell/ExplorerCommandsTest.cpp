// The explorer's commands on objects against the test server (duplicate, properties, grants, the
// data commands, the SQL Assistant's edit and drop) and its layout: the stored placement and bar
// layout, the docking rules, and where its panels go in each environment style.
#include "shell/InspF.h"

#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/bars/DockSplitter.h"
#include "platform/registry/Registry.h"
#include "shell/CommonFuncs.h"
#include "shell/OptClasses.h"
#include "tests/shell/ExplorerFixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace dbwindowfixtures;
using namespace formfixtures;

namespace {

// A table window that records the change notices it hears.
class NoticeWindow : public TestDBWindow
{
public:
    // Writes each notice as name:type:kind, so "keep:1:3" is table keep, type 1, change kind 3.
    // The call is then passed on, so the window still reacts as its base does.
    void ObjectChanged(const QString &Name, int TypeCode, int ChangeKind) override
    {
        notices << QStringLiteral("%1:%2:%3").arg(Name).arg(TypeCode).arg(ChangeKind);
        TestDBWindow::ObjectChanged(Name, TypeCode, ChangeKind);
    }
    QStringList notices;
};

// Sets up four like tables and a listed function, and lets a test select nodes in the tree and
// items in the assistant before it runs a command. Results are read from the server, from the
// tree, or from the notices an open window hears, depending on what the command should change.
struct ExplorerCommandsTest : explorerfixtures::ExplorerFixture {
    void SetUp() override
    {
        // Each table has two columns and two indices, PRIMARY and by_name. The tests select these
        // by caption, and the count of four appears in the checks of the Tables group.
        for (const char *t : {"t1", "t2", "t3", "keep"})
            db.exec(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, name VARCHAR(20), KEY by_name (name))")
                        .arg(QLatin1String(t)));
        // A row of mysql.func stands for a loaded function: listing it needs no library.
        standIn.emplace(db, Function(), 2, QStringLiteral("libtw_none.so"), QStringLiteral("function"));
        ExplorerFixture::SetUp();
        scope.settings.SetShowHosts(false);
        scope.settings.SetShowTableSubobjs(true);
        scope.settings.SetTableDetails(OptTypes::tdFields);
    }
    void TearDown() override
    {
        standIn.reset();
        ExplorerFixture::TearDown();
    }
    // The list of functions belongs to the whole server, so the name is built from the test
    // database's own: a database x gives x_fn, and two databases do not claim the same function.
    QString Function() const { return db.name() + QStringLiteral("_fn"); }
    // Optional so that SetUp decides when the row is made and TearDown when it goes, rather than
    // the fixture's own construction and destruction.
    std::optional<tidewell::test::StandInFunction> standIn;
    TfmDBExplorer *Make()
    {
        TfmDBExplorer *e = MakeConnected();
        module->SetCurrentDatabase(sales);
        return e;
    }
    // Focuses Node of the Databases tree and fills the assistant for it.
    void Select(TExplorerNode *Node)
    {
        // The order matters: the tree is made current, the node focused, and then the timer's
        // handler called directly, so the assistant is filled on return.
        explorer->SetCurrentTree(explorer->tlObjects);
        explorer->tlObjects->FocusNode(Node);
        explorer->ChangeTimerTimer();
    }
    // Selects the assistant's items of these captions, in this order.
    void SelectInAssistant(const QStringList &Captions)
    {
        QTreeWidget *list = explorer->tlAssistant;
        // Starts from an empty selection and adds the items one by one, so their order is that of
        // Captions. Each caption must match exactly one row in the first column. A failed ASSERT
        // leaves this helper only, and the test goes on.
        list->clearSelection();
        for (const QString &caption : Captions) {
            const QList<QTreeWidgetItem *> found = list->findItems(caption, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << caption.toStdString();
            found.first()->setSelected(true);
            // NoUpdate moves the current item without touching the selection built so far. The
            // last caption ends up current, which the double-click test uses.
            list->setCurrentItem(found.first(), 0, QItemSelectionModel::NoUpdate);
        }
    }
    // Asks the server rather than the tree, so a drop that merely removed the node would not pass.
    QStringList ServerTables() { return db.column(QStringLiteral("SHOW TABLES")); }
    NoticeWindow *OpenWindowOn(const QString &Table)
    {
        // Opened on a table of sales, so the window is one of those that should hear of changes
        // there. The tests close it themselves when they are done.
        auto *w = CreateForm<NoticeWindow>();
        w->OpenObject(Table, sales);
        return w;
    }
};

TEST_F(ExplorerCommandsTest, SeveralTablesDropWithOneQuestionAndNoneWithoutConfirmation)
{
    TfmDBExplorer *e = Make();
    TExplorerNode *tables = e->FindGroupNode(sales, otTable);
    scope.settings.SetConfirmations(TEnvConfirmations{OptTypes::encDropObject});
    Select(tables);
    // Selected in neither alphabetical nor creation order, so the names in the question can only
    // follow the selection.
    SelectInAssistant({"t2", "t1", "t3"});
    const QStringList asked = shellfixtures::AnswerMessageBoxes(mrYes, [&] { e->aDropObjectsExecute(); });
    EXPECT_EQ(asked, QStringList{"Are you sure to drop selected tables?\n\nt2\nt1\nt3"}) << "each named, as selected";
    EXPECT_EQ(ServerTables(), QStringList{"keep"});
    EXPECT_EQ(Captions(e->tlObjects, e->FindGroupNode(sales, otTable)), QStringList{"keep"}) << "the group is reloaded";
    // The running timer shows that the assistant will be filled again after the drop.
    EXPECT_TRUE(e->ChangeTimer->isActive());

    // No at the question keeps them all.
    db.exec("CREATE TABLE t1 (id INT)");
    db.exec("CREATE TABLE t2 (id INT)");
    // The tables were made directly on the server, so the group is loaded again to give them nodes
    // that the assistant can list.
    e->LoadObjectGroup(otTable, sales, true);
    Select(e->FindGroupNode(sales, otTable));
    SelectInAssistant({"t1", "t2"});
    EXPECT_EQ(shellfixtures::AnswerMessageBoxes(mrNo, [&] { e->aDropObjectsExecute(); }).size(), 1);
    EXPECT_EQ(ServerTables(), (QStringList{"keep", "t1", "t2"}));

    // Without the confirmation nothing is asked.
    scope.settings.SetConfirmations(TEnvConfirmations{});
    SelectInAssistant({"t1", "t2"});
    // No question is recorded, and the server check that follows shows that the tables went all
    // the same.
    EXPECT_TRUE(shellfixtures::AnswerMessageBoxes(mrYes, [&] { e->aDropObjectsExecute(); }).isEmpty());
    EXPECT_EQ(ServerTables(), QStringList{"keep"});
}

TEST_F(ExplorerCommandsTest, AssistantFieldsAndIndicesDropOnlyUnderTheirTableAndReportTheChange)
{
    TfmDBExplorer *e = Make();
    NoticeWindow *w = OpenWindowOn("keep");
    TExplorerNode *keep = Table(e, "keep");
    ASSERT_TRUE(keep);
    Select(keep);
    ASSERT_EQ(e->tlAssistant->topLevelItemCount(), 2);
    SelectInAssistant({"name"});
    // The focus moves to the database while the list still shows the fields: nothing happens.
    e->tlObjects->FocusNode(e->FindDatabaseNode(e->tlObjects, sales));
    // The focus moved without the node-change handling, so the list still offers keep's fields
    // while the focused node is the database. The command must compare the two and not trust the
    // list alone.
    e->aDropObjectsExecute();
    EXPECT_EQ(db.column("SHOW COLUMNS FROM keep"), (QStringList{"id", "name"}));

    scope.settings.SetTableDetails(OptTypes::tdIndices);
    // The new details setting reaches the list when the node is handled again, so keep is selected
    // once more.
    Select(keep);
    SelectInAssistant({"PRIMARY", "by_name"});
    // Notices from opening and selecting are dropped, so the list below holds what the command
    // caused.
    w->notices.clear();
    shellfixtures::AnswerMessageBoxes(mrYes, [&] { e->aDropObjectsExecute(); });
    // The statistics view has a row for each column of each index, so a count of 0 means that both
    // indices are gone.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = DATABASE() "
                        "AND table_name = 'keep'"),
              "0");
    // Two indices were dropped with one command, and the window hears one notice for the table. It
    // may come after the command returns, so the check polls.
    QTRY_COMPARE(w->notices, QStringList{"keep:1:3"});
    w->close();
}

TEST_F(ExplorerCommandsTest, RefreshTellsTheDatabasesWindowsThatItsTablesWereReread)
{
    // Tables made elsewhere (another client, the SQL Editor) reach open windows, such as a
    // designer's table list, when the user refreshes the database or its tables in the explorer.
    TfmDBExplorer *e = Make();
    NoticeWindow *w = OpenWindowOn("keep");
    // The two passes use different table names, so the second one also has a table that the tree
    // does not know yet.
    for (const bool onGroup : {false, true}) {
        SCOPED_TRACE(onGroup ? "the Tables group" : "the database");
        const QString made = onGroup ? QStringLiteral("made_later2") : QStringLiteral("made_later1");
        db.exec(QStringLiteral("CREATE TABLE %1 (id INT)").arg(made));
        w->notices.clear();
        Select(onGroup ? e->FindGroupNode(sales, otTable) : e->FindDatabaseNode(e->tlObjects, sales));
        e->aRefreshExecute();
        // One notice for each refresh: the name is empty, the type is the tables' and the kind is
        // -1. It is compared without polling, so it must arrive before the command returns.
        EXPECT_EQ(w->notices, QStringList{":1:-1"}) << "a notice of the tables, naming none";
        EXPECT_TRUE(Captions(e->tlObjects, e->FindGroupNode(sales, otTable)).contains(made));
    }
    // Refreshing another group of the database leaves the windows alone.
    w->notices.clear();
    // The check is made only if the database has a functions group; its refresh must not claim
    // that tables were read again.
    if (TExplorerNode *functions = e->FindGroupNode(sales, otUDF)) {
        Select(functions);
        e->aRefreshExecute();
        EXPECT_TRUE(w->notices.isEmpty());
    }
    w->close();
}

TEST_F(ExplorerCommandsTest, EditObjectsOpensTheSelectedInOrderAndAFieldEditReportsTheChange)
{
    TfmDBExplorer *e = Make();
    QStringList opened;
    ShellOpeners().OpenTableEditor = [&](const QString &Name, TMyDatabase *Database) {
        // A wrong database is written as "@?", so the mistake shows in the compared text.
        opened << Name + (Database == sales ? "@sales" : "@?");
    };
    bool applied = false;
    ShellOpeners().EditTableField = [&](const QString &Table, const QString &Field, TMyDatabase *) {
        opened << Table + "." + Field;
        return applied;
    };
    Select(e->FindGroupNode(sales, otTable));
    // Chosen against alphabetical order, to show that the editors open in the order of selection.
    SelectInAssistant({"t3", "t1"});
    e->alDBExplorer->UpdateActions();
    EXPECT_TRUE(e->aEditObjects->isEnabled());
    e->aEditObjects->trigger();
    EXPECT_EQ(opened, (QStringList{"t3@sales", "t1@sales"}));

    // A double click edits the same way.
    opened.clear();
    SelectInAssistant({"keep"});
    // The signal is sent by hand for the current item, which SelectInAssistant left on "keep".
    Q_EMIT e->tlAssistant->itemDoubleClicked(e->tlAssistant->currentItem(), 0);
    EXPECT_EQ(opened, QStringList{"keep@sales"});

    // A field of the focused table: its dialog, and on a change the table's windows hear of it.
    NoticeWindow *w = OpenWindowOn("t2");
    TExplorerNode *t2 = Table(e, "t2");
    ASSERT_TRUE(t2);
    Select(t2);
    SelectInAssistant({"name"});
    opened.clear();
    w->notices.clear();
    // Run twice: first the dialog reports no change, then a change. Both calls reach the opener,
    // yet a single notice is expected, so the first run must have sent none.
    e->aEditObjectsExecute();
    applied = true;
    e->aEditObjectsExecute();
    EXPECT_EQ(opened, (QStringList{"t2.name", "t2.name"}));
    QTRY_COMPARE(w->notices, QStringList{"t2:1:4"});
    w->close();
}

TEST_F(ExplorerCommandsTest, DuplicateProposesTheNameCopiesOpensTheCopyAndReloadsTheGroup)
{
    TfmDBExplorer *e = Make();
    QStringList calls;
    ShellOpeners().DuplicateObject = [&](int Type, const QString &Source, const QString &NewName, TMyDatabase *&Database) {
        calls << QStringLiteral("%1 %2 %3").arg(Type).arg(Source, NewName);
        db.exec(QStringLiteral("CREATE TABLE `%1` LIKE `%2`").arg(NewName, Source));
        return Database == sales;
    };
    ShellOpeners().OpenTableEditor = [&](const QString &Name, TMyDatabase *) { calls << "open " + Name; };
    TExplorerNode *t1 = Table(e, "t1");
    ASSERT_TRUE(t1);
    Select(t1);
    e->alDBExplorer->UpdateActions();
    // Called by hand because no menu is opened here; the item's visible and enabled states are
    // read right after it.
    e->pmOperationsPopup();
    EXPECT_TRUE(e->miDuplicate->isVisible());
    EXPECT_TRUE(e->miDuplicate->isEnabled());

    // Cancel leaves everything as it was.
    shellfixtures::AnswerDialogs({[](QDialog *d) { d->done(mrCancel); }}, [&] {
        e->miDuplicate->trigger();
        return 0;
    });
    // The opener is reached only after the name dialog is accepted, so a cancel leaves the server
    // untouched as well.
    EXPECT_TRUE(calls.isEmpty());

    QString title, proposed;
    shellfixtures::AnswerDialogs({[&](QDialog *d) {
                                     title = d->windowTitle();
                                     // The proposal is read from the dialog and accepted as it
                                     // stands: "t1" with "_new" added gives "t1_new".
                                     proposed = d->findChild<QLineEdit *>(QStringLiteral("Edit"))->text();
                                     d->done(mrOk);
                                 }},
                                 [&] {
                                     e->miDuplicate->trigger();
                                     return 0;
                                 });
    EXPECT_EQ(title, "Duplicate object [t1]");
    EXPECT_EQ(proposed, "t1_new");
    // The order is part of the check: the copy is made first and its editor opened after. The 1 is
    // the type code of a table.
    EXPECT_EQ(calls, (QStringList{"1 t1 t1_new", "open t1_new"}));
    EXPECT_EQ(Captions(e->tlObjects, e->FindGroupNode(sales, otTable)),
              (QStringList{"keep", "t1", "t1_new", "t2", "t3"}));
    ASSERT_TRUE(e->tlObjects->FocusedNode());
    // The focus moves from the source to its copy once the group is loaded again.
    EXPECT_EQ(e->tlObjects->FocusedNode()->Caption(), "t1_new");
    EXPECT_TRUE(e->paProcess->isHidden());

    // A script refused part-way (the dialog then cancelled): what ran before the refusal is in
    // the tree all the same; nothing is opened.
    ShellOpeners().DuplicateObject = [&](int, const QString &Source, const QString &NewName, TMyDatabase *&Database) {
        // The copy is made before the opener reports failure, like a script that stops after some
        // of its statements.
        db.exec(QStringLiteral("CREATE TABLE `%1` LIKE `%2`").arg(NewName, Source));
        return Database != sales; // False, Database naming where the statements ran
    };
    calls.clear();
    // The node is looked up again, since the reload after the first copy may have replaced the
    // group's nodes.
    Select(Table(e, "t2"));
    e->alDBExplorer->UpdateActions();
    e->pmOperationsPopup();
    shellfixtures::AnswerDialogs({[](QDialog *d) { d->done(mrOk); }}, [&] {
        e->miDuplicate->trigger();
        return 0;
    });
    EXPECT_TRUE(calls.isEmpty()) << calls.join('|').toStdString();
    // t2_new is in the tree although the opener answered false, so the reload does not depend on
    // success. Opening the editor does.
    EXPECT_EQ(Captions(e->tlObjects, e->FindGroupNode(sales, otTable)),
              (QStringList{"keep", "t1", "t1_new", "t2", "t2_new", "t3"}));
}

TEST_F(ExplorerCommandsTest, PropertiesGrantsAndDataCommandsReachTheirOpenersForTheFocusedObject)
{
    TfmDBExplorer *e = Make();
    QStringList calls;
    ShellOpeners().EditTableProperties = [&](const QString &Table, TMyDatabase *Database) {
        calls << "props " + Table + (Database == sales ? "@sales" : "@?");
        return true;
    };
    ShellOpeners().ShowObjectGrants = [&](TMyDatabase *Database, const QString &Table) {
        calls << "grants " + Table + (Database == sales ? "@sales" : "@?");
    };
    // One opener serves the four data commands, and the number tells them apart: 0 and 1 for the
    // two exports, 2 for import and 3 for load, as the list below expects.
    ShellOpeners().ExecuteTableDataAction = [&](const QString &Table, TMyDatabase *, int Action) {
        calls << QStringLiteral("data %1 %2").arg(Table).arg(Action);
    };
    ShellOpeners().OpenUDFEditor = [&](const QString &Name, TMyDatabase *) { calls << "udf " + Name; };
    Select(Table(e, "keep"));
    e->alDBExplorer->UpdateActions();
    e->pmOperationsPopup();
    // With a table focused all six commands must be enabled before they are triggered.
    for (TAction *a : {e->aObjProps, e->aGrants, e->aExportData, e->aExportAsInsert, e->aImportData, e->aLoadData})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    e->aObjProps->trigger();
    e->aGrants->trigger();
    for (TAction *a : {e->aExportData, e->aExportAsInsert, e->aImportData, e->aLoadData})
        a->trigger();
    EXPECT_EQ(calls, (QStringList{"props keep@sales", "grants keep@sales", "data keep 0", "data keep 1",
                                  "data keep 2", "data keep 3"}));

    // On a function the data commands only open its editor.
    calls.clear();
    TExplorerNode *udfs = e->FindGroupNode(sales, otUDF);
    TExplorerNode *function = nullptr;
    // The function is found by its caption because the server may hold others. The test on udfs
    // ends the loop at once when there is no group, and the ASSERT below then reports it.
    for (int i = 0; udfs && i < udfs->childCount(); ++i)
        if (udfs->Child(i)->Caption() == Function())
            function = udfs->Child(i);
    ASSERT_TRUE(function);
    Select(function);
    // Called directly, as the import action is disabled on a function. The number 2 asks for the
    // import, yet only the function's editor opens.
    e->RunTableDataCommand(2);
    EXPECT_EQ(calls, QStringList{"udf " + Function()});
    e->alDBExplorer->UpdateActions();
    EXPECT_FALSE(e->aImportData->isEnabled());
}

// ---- layout -------------------------------------------------------------------------------------

// The main window with its explorer container and its "Database" bar, recording its buttons.
struct ContainerFrame : MainFrameWithView {
    // The bar starts with a single button, so the explorer's additions can be counted: one link
    // grows to three in the MDI style and must return to one in the floating style.
    ContainerFrame()
    {
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        database = bars->AddBar(QStringLiteral("Database"), QStringLiteral("Database"), dcMain);
        database->ItemLinks().Add(bars->AddButton(QStringLiteral("bbConnect"), QStringLiteral("Connect")));
    }
    QWidget *ExplorerPanel() const override { return panel; }
    TBar *MainBar(const QString &Name) const override { return bars->BarByName(Name); }
    // The three setters press no button; they note the call and its state, so a test can check
    // which reports came and in what order.
    void SetExplorerToolBarDown(bool Down) override { buttons << QStringLiteral("toolbar %1").arg(Down); }
    void SetAssistantDown(bool Down) override { buttons << QStringLiteral("assistant %1").arg(Down); }
    void SetExplorerDown(bool Down) override { buttons << QStringLiteral("explorer %1").arg(Down); }
    TBar *database = nullptr;
    mutable QStringList buttons;
};

// The registry key where the explorer keeps its layout; the tests read it, change it or clear it
// to act as earlier runs.
QString ExplorerKey()
{
    return QLatin1String(FORMS_KEY) + QStringLiteral("\\DBExplorer");
}

TEST_F(ExplorerCommandsTest, TheStoredLayoutComesBackInTheFloatingStyleUnlessAnotherProgramFileStoredIt)
{
    SetRunningMDIStyle(false);
    // The age of the program file marks which build stored a bar layout, so the test needs it to
    // tell a matching mark from a foreign one.
    const std::optional<qint32> age = ProgramFileAge();
    ASSERT_TRUE(age);
    // Stands for one start of the program. The layout is stored when the explorer is destroyed, so
    // each part calls reset before it reads the registry or makes the next one.
    const auto make = [&] {
        explorer = std::make_unique<TfmDBExplorer>();
        explorer->LoadBarLayout();
        return explorer.get();
    };
    TfmDBExplorer *e = make();
    TDockControl *bottom = e->bmDBExplorer->DockControlByName(QStringLiteral("dcBottom"));
    // Size, toolbar dock and page are all moved off their starting values, so each one coming back
    // must have been stored.
    e->resize(333, 444);
    e->GetToolBar()->SetDockControl(bottom);
    e->pcMain->setCurrentIndex(3);
    explorer.reset();
    Registry reg;
    ASSERT_TRUE(reg.openKey(ExplorerKey(), false));
    EXPECT_EQ(reg.tryReadInteger(QStringLiteral("BarAge")).value_or(0), *age);
    // The page is stored by the name of its widget and not by its index, here "tlRecent" for page
    // 3.
    EXPECT_EQ(reg.tryReadString(QStringLiteral("pcInspector.ActivePage")).value_or(QString()), QStringLiteral("tlRecent"));

    e = make();
    EXPECT_EQ(e->size(), QSize(333, 444));
    // The dock is asked for again by name, because the earlier pointer belonged to the destroyed
    // explorer.
    EXPECT_EQ(e->GetToolBar()->DockControl(), e->bmDBExplorer->DockControlByName(QStringLiteral("dcBottom")));
    EXPECT_EQ(e->pcMain->currentIndex(), 3);
    explorer.reset();

    // A layout another build stored is passed over once; this build's age is stored.
    reg.writeInteger(QStringLiteral("BarAge"), *age + 1);
    e = make();
    EXPECT_EQ(e->GetToolBar()->DockControl(), e->bmDBExplorer->DockControlByName(QStringLiteral("dcTop")));
    EXPECT_EQ(e->size(), QSize(333, 444)) << "the placement is no bar layout";
    // Read before the explorer is destroyed, so the new age was written while loading and not on
    // closing.
    EXPECT_EQ(reg.tryReadInteger(QStringLiteral("BarAge")).value_or(0), *age);
    explorer.reset();
}

TEST_F(ExplorerCommandsTest, InTheMDIStyleNothingIsStoredAndThePanelsMoveIntoTheMainWindowAndBack)
{
    ContainerFrame host;
    SetRunningMDIStyle(true);
    host.main->resize(800, 600);
    host.main->show();
    // Removes what other runs may have left, so that the missing key further down proves that this
    // run stored nothing.
    DeleteRegistryKey(ExplorerKey());
    explorer = std::make_unique<TfmDBExplorer>(host.panel);
    TfmDBExplorer *e = explorer.get();
    host.panel->layout()->addWidget(e);
    // The style is applied first, so the bar layout is loaded when the panels are already in the
    // main window.
    e->ApplyEnvironmentStyle();
    e->LoadBarLayout();

    // The assistant below a splitter and the progress panel in the container; the explorer's own
    // bars are empty and hidden; the Database bar starts with refresh and ends with the view mode.
    QSplitter *splitter = e->AssistantSplitter();
    ASSERT_TRUE(splitter);
    EXPECT_EQ(splitter->parentWidget(), host.panel);
    EXPECT_EQ(splitter->widget(0), e);
    EXPECT_EQ(splitter->widget(1), e->paAssistant);
    EXPECT_EQ(e->paProcess->parentWidget(), host.panel);
    EXPECT_EQ(e->bccSQLAssistant->Control(), nullptr);
    EXPECT_FALSE(e->GetSQLAssistantBar()->Visible());
    EXPECT_FALSE(e->GetToolBar()->Visible());
    EXPECT_TRUE(e->AssistantVisible());
    const TBarItemLinks &links = host.database->ItemLinks();
    // Refresh, the frame's own Connect, then the view mode. Connect and the view mode each begin a
    // group, which sets the added items apart from the frame's.
    ASSERT_EQ(links.Count(), 3);
    EXPECT_EQ(links.Item(0), e->aRefresh);
    EXPECT_TRUE(links[1].BeginGroup);
    EXPECT_EQ(links.Item(2), e->bmDBExplorer->ItemByName(QStringLiteral("siViewMode")));
    EXPECT_TRUE(links[2].BeginGroup);

    // Its command (and the main window's button) hides and shows it there.
    host.buttons.clear();
    e->aToggleSQLA->trigger();
    EXPECT_TRUE(e->paAssistant->isHidden());
    EXPECT_EQ(e->paAssistant->parentWidget(), splitter) << "it stays in the main window";
    e->SetAssistantVisible(true);
    EXPECT_FALSE(e->paAssistant->isHidden());
    // In this style each change reports both buttons. The toolbar reads 0 both times, as the
    // explorer's own toolbar is hidden here, and the assistant goes from 0 to 1.
    EXPECT_EQ(host.buttons, (QStringList{"toolbar 0", "assistant 0", "toolbar 0", "assistant 1"}));

    // Its bar stays hidden, yet the node-change handling fills the list shown in the main window.
    ASSERT_TRUE(e->ConnectDatabase(sales));
    e->SetCurrentTree(e->tlObjects);
    e->tlObjects->FocusNode(e->FindGroupNode(sales, otTable));
    e->ChangeTimerTimer();
    EXPECT_EQ(e->AssistantViewCode(), 2002);
    // The four tables of the fixture: t1, t2, t3 and keep.
    EXPECT_EQ(e->tlAssistant->topLevelItemCount(), 4);
    e->SetAssistantVisible(false);
    // The database node has another view, so an unchanged code 2002 shows that the handler passed
    // over the hidden list.
    e->tlObjects->FocusNode(e->FindDatabaseNode(e->tlObjects, sales));
    e->ChangeTimerTimer();
    EXPECT_EQ(e->AssistantViewCode(), 2002) << "a hidden assistant is left as it was";
    e->SetAssistantVisible(true);

    // Destroyed here because storing happens at that point, and the key is looked up straight
    // after.
    explorer.reset();
    Registry reg;
    EXPECT_FALSE(reg.openKey(ExplorerKey(), false)) << "nothing stored in the MDI style";

    // The floating style brings them back into the explorer's own window.
    explorer = std::make_unique<TfmDBExplorer>(host.panel);
    e = explorer.get();
    host.panel->layout()->addWidget(e);
    // Applied once while the MDI style is still set, so the panels really are in the main window
    // before the switch below takes them back.
    e->ApplyEnvironmentStyle();
    SetRunningMDIStyle(false);
    e->ApplyEnvironmentStyle();
    EXPECT_EQ(e->AssistantSplitter(), nullptr);
    EXPECT_TRUE(e->isWindow());
    EXPECT_EQ(e->paProcess->parentWidget(), e->bmDBExplorer->ClientArea());
    EXPECT_EQ(e->bccSQLAssistant->Control(), e->paAssistant);
    EXPECT_TRUE(e->GetSQLAssistantBar()->Visible());
    EXPECT_TRUE(e->GetToolBar()->Visible());
    // Both added links are gone and Connect is left alone on the bar.
    EXPECT_EQ(host.database->ItemLinks().IndexOf(e->aRefresh), -1);
    EXPECT_EQ(host.database->ItemLinks().Count(), 1);
    // The explorer belongs to the fixture and would outlive host. It is a child of host's panel,
    // so it must go first, or the panel would delete a widget that the fixture still owns.
    explorer.reset();
}

TEST_F(ExplorerCommandsTest, BarsDockOnlyInTheExplorersDocksAsTheirRulesAllowAndTheMainWindowFollows)
{
    ContainerFrame host;
    SetRunningMDIStyle(false);
    explorer = std::make_unique<TfmDBExplorer>();
    TfmDBExplorer *e = explorer.get();
    TBarManager *bars = e->bmDBExplorer;
    TDockControl *top = bars->DockControlByName(QStringLiteral("dcTop"));
    TDockControl *bottom = bars->DockControlByName(QStringLiteral("dcBottom"));
    TBar *toolBar = e->GetToolBar();
    TBar *assistant = e->GetSQLAssistantBar();
    // One bar with its forbidden sides, and whether it may then go to the explorer's top dock, its
    // bottom dock, no dock at all, or a dock of the main window.
    struct Case {
        TBar *bar;
        TDockingStyles notDocking;
        bool top, bottom, floating, foreign;
    };
    // The forbidden sides alone make the difference. In the third row dsTop closes the top dock
    // and dsNone forbids floating, which leaves the bottom. The main window's dock is refused in
    // all four rows.
    const Case cases[] = {
        {toolBar, {}, true, true, true, false},
        {assistant, {dsLeft, dsRight}, true, true, true, false},
        {toolBar, {dsTop, dsNone}, false, true, false, false},
        {assistant, {dsBottom}, true, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bar->Name().toStdString());
        // Each row sets the whole set anew, so the toolbar's third row does not build on its
        // first.
        c.bar->SetNotDocking(c.notDocking);
        EXPECT_EQ(bars->CanDock(c.bar, top), c.top);
        EXPECT_EQ(bars->CanDock(c.bar, bottom), c.bottom);
        // A null dock stands for floating, the case that dsNone governs.
        EXPECT_EQ(bars->CanDock(c.bar, nullptr), c.floating);
        EXPECT_EQ(bars->CanDock(c.bar, host.dcLeft), c.foreign);
    }

    // The main window's buttons follow the bars.
    e->LoadBarLayout();
    EXPECT_EQ(host.buttons, (QStringList{"toolbar 1", "assistant 1"}));
    host.buttons.clear();
    e->SetToolBarVisible(false);
    e->SetAssistantVisible(false);
    // In the floating style each call reports its own button only, unlike the MDI style, where one
    // change reports both.
    EXPECT_EQ(host.buttons, (QStringList{"toolbar 0", "assistant 0"}));
    EXPECT_TRUE(e->paAssistant->isHidden());
    // Shown as a window it stands below the main window and the main window's button is down.
    host.main->setGeometry(10, 20, 700, 80);
    host.buttons.clear();
    e->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(e));
    EXPECT_EQ(host.buttons, QStringList{"explorer 1"});
    // bottom() is the last row inside the frame, so 1 leads to the first row below it and 2 more
    // is the gap. A main window whose last row is 99 puts the explorer's top at 102.
    EXPECT_EQ(e->frameGeometry().top(), FrameRect(host.main.get()).bottom() + 1 + 2);
    e->hide();
    // The list was not cleared after showing, so it holds both reports in order.
    EXPECT_EQ(host.buttons, (QStringList{"explorer 1", "explorer 0"}));
    explorer.reset();
}

} // namespace
