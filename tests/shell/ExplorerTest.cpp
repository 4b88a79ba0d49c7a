// The explorer against the test server: hosts shown and hidden, hidden disconnected databases,
// group loading and new objects, change notices, the Recent page, and the commands on nodes
// (opening, popup captions, action rules, folders, finding, dropping, the connection check).
#include "kit/KitImages.h"
#include "shell/ExplorerTree.h"
#include "shell/InspF.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/DBWindowFixtures.h"
#include "tests/shell/ExplorerFixtures.h"

#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/registry/Registry.h"
#include "shell/ShellOpeners.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QSplitter>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace dbwindowfixtures;
using namespace formfixtures;
using shellfixtures::SettingsScope;

namespace {

// SetUp connects nothing itself, so a test that needs live objects calls Connect or goes through
// MakeLoaded. The names a and c leave a gap where the group test later inserts b.
struct ExplorerTest : explorerfixtures::ExplorerFixture {
    void SetUp() override
    {
        // db is a member and exists before SetUp runs, so the tables can be made ahead of the data
        // module. The key on note needs its length of 10 because MySQL indexes a TEXT column only
        // by a prefix.
        db.exec(QStringLiteral("CREATE TABLE a (id INT PRIMARY KEY, note TEXT, KEY by_note (note(10)))"));
        db.exec(QStringLiteral("CREATE TABLE c (id INT PRIMARY KEY)"));
        // The override replaces the base version, so it has to be called by name; without it
        // module and sales would stay null.
        ExplorerFixture::SetUp();
    }
    // Adds a registration on a host the tests never connect to. It goes through module, so the
    // base SetUp must have run. The port is fixed because the host test reads "3306" back from the
    // host node's record.
    TMyDatabase *RegisterElsewhere(const QString &Alias, const QString &Host, bool Tunnel)
    {
        TMyDatabase *database = module->Repository->AddDatabase();
        database->SetAlias(Alias);
        database->SetHost(Host);
        database->SetPort(QStringLiteral("3306"));
        database->SetName(Alias.toLower());
        database->SSHEnabled = Tunnel;
        return database;
    }
    // The new explorer is built before the assignment destroys the one held so far. Explorer and
    // node pointers from an earlier call are dead afterwards and must be fetched again.
    TfmDBExplorer *Make()
    {
        explorer = std::make_unique<TfmDBExplorer>();
        return explorer.get();
    }
    // Connected with its objects loaded, hosts shown or hidden.
    TfmDBExplorer *MakeLoaded(bool Hosts)
    {
        // Tests call this several times within one run to compare settings, and the connection
        // from the first pass is still there on the next.
        if (!sales->GetConnected())
            EXPECT_TRUE(sales->Connect());
        // Both settings are written before Make, so the new explorer is built with them in place
        // and needs no later switch.
        scope.settings.SetShowTableSubobjs(true);
        scope.settings.SetShowHosts(Hosts);
        TfmDBExplorer *e = Make();
        e->LoadDatabaseObjects(sales);
        return e;
    }
    // The text of the message box Run shows, answered with Result.
    template <class Run>
    QString MessageOf(int Result, Run &&run)
    {
        QString text;
        // One handler stands for one expected box. The text has to be read before done closes the
        // dialog, and it stays empty if no box comes up, so a comparison with the expected wording
        // also proves that a box was shown.
        AnswerMessages({[&](QDialog *d) {
                           if (auto *label = d->findChild<QLabel *>(QStringLiteral("Message")))
                               text = label->text();
                           d->done(Result);
                       }},
                       [&] {
                           run();
                           // Run may return nothing, so the wrapper hands back a value of its own,
                           // which is not used here.
                           return 0;
                       });
        return text;
    }

};

// Far is registered between two databases that share the test server's host. Grouping by host
// therefore gives Sales, Stock, Far, which differs from the registration order Sales, Far, Stock,
// and a wrong order cannot pass unnoticed.
TEST_F(ExplorerTest, HostsShownAndHiddenKeepDatabaseOrderAndImages)
{
    TMyDatabase *far = RegisterElsewhere(QStringLiteral("Far"), QStringLiteral("far.example"), true);
    TMyDatabase *stock = Register(QStringLiteral("Stock"));
    ASSERT_EQ(RegisteredDatabases()->Count(), 3);
    scope.settings.SetShowHosts(false);
    TfmDBExplorer *e = Make();
    EXPECT_EQ(Captions(e->tlObjects), QStringList({"Sales", "Far", "Stock"}));
    EXPECT_EQ(Captions(e->tlProjects), QStringList({"Sales", "Far", "Stock"}));
    // The level variables move with the setting. With hosts hidden a database is a top node and
    // there is no host level, hence -1; with hosts shown the host takes 0 and the levels below it
    // shift down by one.
    EXPECT_EQ(LevelHost, -1);
    EXPECT_EQ(e->FindDatabaseNode(e->tlObjects, far)->Level(), LevelDatabase);

    // Triggering the action both stores the setting and rebuilds the trees, so nodes are looked up
    // afresh after each switch.
    e->aShowHosts->trigger();
    EXPECT_TRUE(scope.settings.GetShowHosts());
    EXPECT_EQ(LevelHost, 0);
    EXPECT_EQ(LevelObject, 3);
    // Three registrations on two hosts make two top nodes.
    ASSERT_EQ(e->tlObjects->TopCount(), 2);
    TExplorerNode *local = e->FindHostNode(e->tlObjects, sales);
    TExplorerNode *remote = e->FindHostNode(e->tlObjects, far);
    ASSERT_TRUE(local && remote);
    EXPECT_EQ(local->ImageIndex(), 11);
    EXPECT_EQ(remote->ImageIndex(), 25);
    EXPECT_EQ(remote->Record()->Kind, NODE_KIND_HOST);
    EXPECT_EQ(remote->Record()->Caption, QStringLiteral("far.example"));
    EXPECT_EQ(remote->Record()->Port, QStringLiteral("3306"));
    // Stock joins Sales under the shared host although Far was registered before it.
    EXPECT_EQ(Captions(e->tlObjects, local), QStringList({"Sales", "Stock"}));
    EXPECT_EQ(e->FindDatabaseNode(e->tlObjects, stock)->Level(), LevelDatabase);
    EXPECT_EQ(e->FindDatabaseNode(e->tlObjects, stock)->ImageIndex(), 1);

    e->aShowHosts->trigger();
    EXPECT_FALSE(scope.settings.GetShowHosts());
    EXPECT_EQ(LevelHost, -1);
    // Far has to return to the middle. Lifting the databases out of their host nodes one host
    // after another would leave it last.
    EXPECT_EQ(Captions(e->tlObjects), QStringList({"Sales", "Far", "Stock"})) << "registration order";
    for (int i = 0; i < e->tlObjects->TopCount(); ++i)
        EXPECT_EQ(e->tlObjects->Top(i)->Record()->Kind, NODE_KIND_DATABASE);

    // Sorting by alias moves Far ahead of Sales, which neither the registration order nor the host
    // grouping would do.
    e->miSortByAlias->trigger();
    EXPECT_EQ(Captions(e->tlObjects), QStringList({"Far", "Sales", "Stock"}));
}

TEST_F(ExplorerTest, HiddenDisconnectedDatabasesAndNoNewHostsWhileHidden)
{
    RegisterElsewhere(QStringLiteral("Far"), QStringLiteral("far.example"), false);
    // Sales connects before the explorer exists, which leaves Far as the one disconnected
    // registration to hide.
    ASSERT_TRUE(sales->Connect());
    scope.settings.SetShowHosts(false);
    TfmDBExplorer *e = Make();
    e->SetHideDisconnected(true);
    EXPECT_EQ(Captions(e->tlObjects), QStringList({"Sales"}));
    EXPECT_EQ(Captions(e->tlProjects), QStringList({"Sales"}));
    // Hosts switched on while disconnected ones are hidden: no host node is made.
    e->aShowHosts->trigger();
    EXPECT_EQ(Captions(e->tlObjects), QStringList({"Sales"}));
    EXPECT_EQ(e->tlObjects->Top(0)->Record()->Kind, NODE_KIND_DATABASE);
    // The second trigger switches hosts off again before the hidden database returns, so both are
    // expected back as top nodes.
    e->aShowHosts->trigger();
    e->SetHideDisconnected(false);
    EXPECT_EQ(Captions(e->tlObjects), QStringList({"Sales", "Far"}));
    // Image 0 marks a connected database and 1 a disconnected one; the Project tree uses 0 the
    // same way.
    EXPECT_EQ(e->tlObjects->Top(0)->ImageIndex(), 0) << "a connected database shows so";
    EXPECT_EQ(e->tlObjects->Top(1)->ImageIndex(), 1);
}

// Follows one Tables group through loading, single inserts, forced reloads and relabelling. The
// pointer tables is kept across the reloads, so the test also relies on the group node itself
// surviving while its children are replaced.
TEST_F(ExplorerTest, GroupsLoadKeepTheirExpansionAndTakeNewObjectsInOrdinalOrder)
{
    ASSERT_TRUE(sales->Connect());
    scope.settings.SetShowTableSubobjs(true);
    TfmDBExplorer *e = Make();
    e->LoadDatabaseObjects(sales);
    // The progress panel must be gone once loading has returned.
    EXPECT_TRUE(e->paProcess->isHidden());
    TExplorerNode *tables = e->FindGroupNode(sales, otTable);
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->Caption(), QStringLiteral("Tables"));
    EXPECT_EQ(tables->Level(), LevelGroup);
    EXPECT_EQ(tables->Record()->Kind, NODE_KIND_GROUP);
    ASSERT_TRUE(e->FindGroupNode(sales, otUDF));
    EXPECT_EQ(Captions(e->tlObjects, tables), QStringList({"a", "c"}));
    // The sub-nodes come from the tables' one load.
    TExplorerNode *a = tables->Child(0);
    // A table node has two folders in a fixed order, fields at 0 and indices at 1. The other tests
    // reach sub-nodes by these positions.
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_EQ(Captions(e->tlObjects, a->Child(0)), QStringList({"id", "note"}));
    EXPECT_EQ(Captions(e->tlObjects, a->Child(1)), QStringList({"PRIMARY", "by_note"}));
    EXPECT_EQ(a->Child(1)->Child(1)->Level(), LevelSubObject);

    e->InsertObjectNode(QStringLiteral("b"), otTable, sales);
    e->InsertObjectNode(QStringLiteral("B"), otTable, sales);
    // Ordinal order compares character codes: 'B' is 66 and 'a' is 97, so B comes first, while b
    // falls between a and c. The two spellings count as different names and neither replaces the
    // other.
    EXPECT_EQ(Captions(e->tlObjects, tables), QStringList({"B", "a", "b", "c"}));
    // The node inserted last takes the focus.
    EXPECT_EQ(e->tlObjects->FocusedNode()->Caption(), QStringLiteral("B"));

    // The table is made through the fixture's own session, so the explorer learns of it only by
    // the reload below.
    db.exec(QStringLiteral("CREATE TABLE d (id INT)"));
    tables->setExpanded(false);
    e->LoadObjectGroup(otTable, sales, true);
    EXPECT_FALSE(e->FindGroupNode(sales, otTable)->isExpanded());
    // The forced reload takes the server's word: b and B were nodes without tables and disappear,
    // while d comes in.
    EXPECT_EQ(Captions(e->tlObjects, tables), QStringList({"a", "c", "d"}));
    tables->setExpanded(true);
    // The second round starts expanded, so keeping the state is checked both ways and not just as
    // a default.
    e->LoadObjectGroup(otTable, sales, true);
    EXPECT_TRUE(e->FindGroupNode(sales, otTable)->isExpanded());

    // A language change relabels groups and folders.
    tables->SetCaption(QStringLiteral("x"));
    // This is the indices folder of table a. Both captions are spoiled first so that the
    // relabelling has something to put right.
    tables->Child(0)->Child(1)->SetCaption(QStringLiteral("y"));
    e->LanguageChanged();
    EXPECT_EQ(tables->Caption(), QStringLiteral("Tables"));
    EXPECT_EQ(tables->Child(0)->Child(1)->Caption(), QStringLiteral("Indices"));
}

// Two windows stand on different tables and count their refreshes. Notices are gathered while the
// Refresh timer runs and handed out when it fires, so the test compares counts only after the
// timer has stopped.
TEST_F(ExplorerTest, ChangeNoticesCollapseRepeatsButReachEveryObject)
{
    ASSERT_TRUE(sales->Connect());
    sales->GetTables(true);
    // A notice carries a name and a kind but no database; it is taken to belong to the current
    // one, which must therefore be set first.
    module->SetCurrentDatabase(sales);
    TfmDBExplorer *e = Make();
    auto *first = CreateForm<TestDBWindow>(otTable);
    first->OpenObject(QStringLiteral("a"), sales);
    auto *second = CreateForm<TestDBWindow>(otTable);
    second->OpenObject(QStringLiteral("c"), sales);
    // Opening an object may already count as a refresh, so the checks below use differences from
    // these starting values.
    const int a0 = first->refreshes, c0 = second->refreshes;

    // The last argument differs in each call, 0, 1 and 2, yet the three notices for table a must
    // still end in a single refresh.
    for (int i = 0; i < 3; ++i)
        e->ScheduleExplorerSync(QStringLiteral("a"), otTable, i);
    // This keeps the event loop running until the timer has stopped; a plain check would look
    // before the timer could fire.
    QTRY_VERIFY(!e->Refresh->isActive());
    EXPECT_EQ(first->refreshes - a0, 1);
    EXPECT_EQ(second->refreshes - c0, 0);

    e->ScheduleExplorerSync(QStringLiteral("a"), otTable, 0);
    e->ScheduleExplorerSync(QStringLiteral("c"), otTable, 0);
    QTRY_VERIFY(!e->Refresh->isActive());
    // Two notices within one wait concern different tables, so neither may swallow the other: a
    // rises from 1 to 2 and c from 0 to 1.
    EXPECT_EQ(first->refreshes - a0, 2);
    EXPECT_EQ(second->refreshes - c0, 1);

    // Without a current database nothing is recorded.
    module->SetCurrentDatabase(nullptr);
    e->ScheduleExplorerSync(QStringLiteral("a"), otTable, 0);
    EXPECT_FALSE(e->Refresh->isActive());
}

// With a limit of three, t4 pushes out t1, the oldest entry. The newest stands on top.
TEST_F(ExplorerTest, RecentKeepsTheNewestAndLeavesListedObjectsInPlace)
{
    scope.settings.SetRecentCount(3);
    TfmDBExplorer *e = Make();
    for (const char *name : {"t1", "t2", "t3", "t4"})
        e->AddRecentObject(sales, QLatin1String(name), otTable);
    EXPECT_EQ(Captions(e->tlRecent), QStringList({"t4", "t3", "t2"}));
    // An entry already listed is not moved up, so t3 stays second and nothing is pushed out.
    e->AddRecentObject(sales, QStringLiteral("t3"), otTable);
    EXPECT_EQ(Captions(e->tlRecent), QStringList({"t4", "t3", "t2"}));
    // Name and kind together identify an entry. The function t3 is new beside the table t3, goes
    // on top and pushes out t2.
    e->AddRecentObject(sales, QStringLiteral("t3"), otUDF);
    EXPECT_EQ(Captions(e->tlRecent), QStringList({"t3", "t4", "t3"}));
    EXPECT_EQ(e->tlRecent->Top(0)->ImageIndex(), IMAGE_UDF);
    e->RemoveRecentEntries(sales);
    EXPECT_EQ(e->tlRecent->TopCount(), 0);
}

TEST_F(ExplorerTest, EditVetoRefusesInPlaceEditing)
{
    TfmDBExplorer *e = Make();
    e->show();
    TExplorerNode *node = e->tlObjects->Top(0);
    // Qt opens no editor on an item without this flag, so without it the test would pass its first
    // half for the wrong reason.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    int asked = 0;
    // The handler returns false on the first call (1 > 1) and true on the second (2 > 1), so the
    // same node is first refused and then allowed.
    e->tlObjects->OnEditing = [&](TExplorerNode *) { return ++asked > 1; };
    e->tlObjects->editItem(node);
    EXPECT_EQ(asked, 1);
    // An item view places its editor as a child of the viewport, so a missing line edit there
    // means that editing never began.
    EXPECT_EQ(e->tlObjects->viewport()->findChild<QLineEdit *>(), nullptr);
    e->tlObjects->editItem(node);
    EXPECT_EQ(asked, 2);
    EXPECT_NE(e->tlObjects->viewport()->findChild<QLineEdit *>(), nullptr);
}

TEST_F(ExplorerTest, EditObjectOpensObjectsOnlyAndReportsVanishedOnes)
{
    QStringList opened;
    // The stubs record what would have been opened. They hold a reference to the local list, and
    // TearDown puts the saved openers back.
    ShellOpeners().OpenTableEditor = [&](const QString &Name, TMyDatabase *) { opened << Name; };
    ShellOpeners().EditTableField = [&](const QString &T, const QString &F, TMyDatabase *) {
        opened << T + "." + F;
        return true;
    };
    for (bool hosts : {false, true}) {
        SCOPED_TRACE(hosts ? "hosts shown" : "hosts hidden");
        TfmDBExplorer *e = MakeLoaded(hosts);
        TExplorerNode *database = e->FindDatabaseNode(e->tlObjects, sales);
        TExplorerNode *a = Table(e, QStringLiteral("a"));
        ASSERT_TRUE(database && a);
        // The expected number is written out, not taken from LevelObject, so a wrong level
        // variable cannot hide a wrong tree.
        EXPECT_EQ(a->Level(), hosts ? 3 : 2);
        // Databases, groups and the two folders under a table have no editor; opening them must do
        // nothing, whatever level they stand on.
        QList<TExplorerNode *> inert = {database, e->FindGroupNode(sales, otTable), e->FindGroupNode(sales, otUDF),
                                        a->Child(0), a->Child(1)};
        if (hosts)
            inert << e->FindHostNode(e->tlObjects, sales);
        for (TExplorerNode *node : inert)
            e->OpenObjectEditor(node);
        EXPECT_TRUE(opened.isEmpty()) << opened.join(',').toStdString();
        e->OpenObjectEditor(a);
        e->OpenObjectEditor(a->Child(0)->Child(1));
        // A field reaches its opener together with its table: the second field of a arrives as
        // "a.note".
        EXPECT_EQ(opened, QStringList({"a", "a.note"}));
        // The list is emptied for the next pass, and the last check of the test needs it empty
        // too.
        opened.clear();
    }

    // Another session drops c while its editor is open.
    TfmDBExplorer *e = explorer.get();
    auto *window = CreateForm<TestDBWindow>(otTable);
    window->OpenObject(QStringLiteral("c"), sales);
    // The window may be deleted when it closes; QPointer turns null then, where a plain pointer
    // would dangle.
    QPointer<TestDBWindow> watch(window);
    // The explorer's model still lists c after this, so its node is there to be opened and the
    // loss shows only on the attempt.
    db.exec(QStringLiteral("DROP TABLE c"));
    const QString text = MessageOf(mrOk, [&] { e->OpenObjectEditor(Table(e, QStringLiteral("c"))); });
    EXPECT_EQ(text, QStringLiteral("Table 'c' is unavailable in the database. Push the Refresh button or F5 key to "
                                   "refresh the database tree."));
    // Runs the pending deletions, so the closed window may really be gone before watch is read.
    FlushDeletes();
    EXPECT_TRUE(watch.isNull() || !watch->isVisible()) << "its editor closed";
    // The stale node leaves the tree as well, and the editor's opener was never reached.
    EXPECT_EQ(Table(e, QStringLiteral("c")), nullptr);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ExplorerTest, PopupCaptionsFollowTheFocusedNode)
{
    struct Case {
        QString node;
        QStringList captions; // New, Edit, Drop, Rename, Properties
        bool duplicate;
    };
    // An object or sub-object puts its kind and name into the captions. A group names its kind in
    // New alone, and a database falls back to the word Object throughout.
    const QList<Case> cases = {
        {"a", {"New Table...", "Edit Table a...", "Drop Table a", "Rename Table a...", "Table Properties..."}, true},
        {"note", {"New Field...", "Edit Field note...", "Drop Field note", "Rename Field note...", "Field Properties..."}, false},
        {"by_note", {"New Index...", "Edit Index by_note...", "Drop Index by_note", "Rename Index by_note...", "Index Properies..."}, false},
        {"Tables", {"New Table...", "Edit Object...", "Drop Object", "Rename Object...", "Object Properties..."}, false},
        {"Sales", {"New Object...", "Edit Object...", "Drop Object", "Rename Object...", "Object Properties..."}, false},
    };
    for (bool hosts : {false, true})
        for (bool confirm : {false, true}) {
            SCOPED_TRACE(QStringLiteral("hosts %1 confirm %2").arg(hosts).arg(confirm).toStdString());
            // The only effect expected from the confirmation setting is the "..." after Drop, the
            // sign that a question will follow.
            scope.settings.SetConfirmations(confirm ? TEnvConfirmations{OptTypes::encDropObject} : TEnvConfirmations());
            TfmDBExplorer *e = MakeLoaded(hosts);
            TExplorerNode *a = Table(e, QStringLiteral("a"));
            // The map is built inside the loops because MakeLoaded replaces the explorer, and its
            // nodes with it, on each pass.
            const QMap<QString, TExplorerNode *> nodes = {
                {"a", a}, {"note", a->Child(0)->Child(1)}, {"by_note", a->Child(1)->Child(1)},
                {"Tables", e->FindGroupNode(sales, otTable)}, {"Sales", e->FindDatabaseNode(e->tlObjects, sales)}};
            for (const Case &c : cases) {
                e->tlObjects->FocusNode(nodes[c.node]);
                e->pmOperationsPopup();
                QStringList expected = c.captions;
                // Position 2 is the Drop caption in the order listed in Case.
                if (confirm)
                    expected[2] += "...";
                EXPECT_EQ(QStringList({e->aNewObject->text(), e->aEditObject->text(), e->aDropObject->text(),
                                       e->aRenameObject->text(), e->aObjProps->text()}),
                          expected)
                    << c.node.toStdString();
                EXPECT_EQ(e->miDuplicate->isVisible(), c.duplicate) << c.node.toStdString();
            }
            // Without a focused node the captions stay as they were.
            e->tlObjects->setCurrentItem(nullptr);
            e->pmOperationsPopup();
            // The captions checked here are the ones left by the last case, Sales. Putting another
            // case last would change the expected text.
            EXPECT_EQ(e->aNewObject->text(), QStringLiteral("New Object..."));
            EXPECT_EQ(e->pmOperations->actions().first(), e->aNewObject);
        }
}

TEST_F(ExplorerTest, ActionRulesFollowTheFocusedNodesAndTheOpeners)
{
    TfmDBExplorer *e = MakeLoaded(false);
    TExplorerNode *a = Table(e, QStringLiteral("a"));
    TExplorerNode *tables = e->FindGroupNode(sales, otTable);
    // Actions work on the focused node of the current tree, so the tree is chosen first and the
    // rules are run last, by a direct call.
    const auto update = [&](TExplorerTree *Tree, TExplorerNode *Node) {
        e->SetCurrentTree(Tree);
        Tree->FocusNode(Node);
        e->ActionListUpdate();
    };
    struct Case {
        TExplorerNode *node;
        bool edit, drop, newObject, exportData;
    };
    // A command is offered only where its opener is present. New Table, Edit Table and Edit Field
    // get stubs; the creation of a field gets none, which is why New stays disabled on the field
    // node.
    ShellOpeners().CreateNewTable = [](TMyDatabase *, bool) {};
    ShellOpeners().OpenTableEditor = [](const QString &, TMyDatabase *) {};
    ShellOpeners().EditTableField = [](const QString &, const QString &, TMyDatabase *) { return true; };
    for (const Case &c : {Case{a, true, true, true, true}, Case{tables, false, false, true, false},
                          Case{a->Child(0)->Child(0), true, true, false, false},
                          Case{e->FindDatabaseNode(e->tlObjects, sales), false, false, false, false}}) {
        update(e->tlObjects, c.node);
        SCOPED_TRACE(c.node->Caption().toStdString());
        EXPECT_EQ(e->aEditObject->isEnabled(), c.edit);
        EXPECT_EQ(e->aDropObject->isEnabled(), c.drop);
        EXPECT_EQ(e->aNewObject->isEnabled(), c.newObject) << "a field needs the field editor's opener";
        // Export needs the table editor's command.
        EXPECT_FALSE(e->aExportData->isEnabled());
        EXPECT_TRUE(e->aRefresh->isEnabled());
        // Sales is already connected, so there is nothing to connect.
        EXPECT_FALSE(e->aConnectToDb->isEnabled());
    }
    update(e->tlObjects, a->Child(1)->Child(0));
    EXPECT_FALSE(e->aEditObject->isEnabled()) << "no index editor yet";
    EXPECT_TRUE(e->aRegisterDB->isEnabled());
    update(e->tlObjects, a);
    EXPECT_EQ(e->aGrants->text(), QStringLiteral("Grants for Table a..."));
    EXPECT_FALSE(e->aGrants->isEnabled()) << "no grant manager yet";
    ShellOpeners().DisconnectDatabase = [](TMyDatabase *) { return true; };
    // Installing an opener does not touch the actions; their state changes only when the rules run
    // again.
    e->ActionListUpdate();
    EXPECT_TRUE(e->aDisconnectFromDB->isEnabled());
    update(e->tlObjects, tables);
    // The caption must drop the table's name when the focus moves to a group.
    EXPECT_EQ(e->aGrants->text(), QStringLiteral("Grants..."));

    // The Project tree: remove captions and folder commands.
    TExplorerNode *project = e->FindDatabaseNode(e->tlProjects, sales);
    update(e->tlProjects, project);
    EXPECT_TRUE(e->aNewFolder->isEnabled());
    // A subfolder needs a folder as its parent, and the focus is still on the database node.
    EXPECT_FALSE(e->aNewSubFolder->isEnabled());
    EXPECT_FALSE(e->aDeleteObject->isEnabled());
    EXPECT_FALSE(e->aRefresh->isEnabled()) << "the Project tree is current";
    // The new folder takes the focus, which is why the next update allows a subfolder and names
    // the folder in the remove caption without any call to FocusNode.
    e->NewFolder(false);
    e->ActionListUpdate();
    EXPECT_TRUE(e->aNewSubFolder->isEnabled());
    EXPECT_EQ(e->aDeleteObject->text(), QStringLiteral("Remove Folder \"New Folder\""));
    EXPECT_FALSE(e->aCloseAll->isEnabled());
}

TEST_F(ExplorerTest, ProjectFoldersAreNamedInOrderSavedLoadedAndRemoved)
{
    ASSERT_TRUE(sales->Connect());
    scope.settings.SetShowTableSubobjs(true);
    sales->GetTables(true);
    TfmDBExplorer *e = Make();
    TExplorerNode *project = e->FindDatabaseNode(e->tlProjects, sales);
    ASSERT_EQ(project->ImageIndex(), 0);
    e->SetCurrentTree(e->tlProjects);
    for (int i = 0; i < 3; ++i) {
        // The focus returns to the database node each round, since making a folder moves it to the
        // new one.
        e->tlProjects->FocusNode(project);
        e->NewFolder(false);
    }
    // A taken name gets the next free number: the first folder has none, the second gets 1, the
    // third 2.
    EXPECT_EQ(Captions(e->tlProjects, project), QStringList({"New Folder", "New Folder 1", "New Folder 2"}));
    TExplorerNode *folder = project->Child(1);
    EXPECT_EQ(folder->Record()->Kind, IMAGE_FOLDER);
    EXPECT_EQ(folder->Record()->Database, sales);
    e->tlProjects->FocusNode(folder);
    e->NewFolder(true);
    // Names need to differ only among siblings, so inside another folder the plain name is free
    // again.
    EXPECT_EQ(Captions(e->tlProjects, folder), QStringList({"New Folder"}));
    folder->addChild(new TExplorerNode(QStringLiteral("a"), IMAGE_TABLE, nullptr));
    // The subfolder already stands at 0, so the table just added is Child(1). Its sub-nodes are
    // filled in to see that saving passes them over.
    FillTableSubNodes(e->tlProjects, folder->Child(1), sales);

    SaveDatabaseProjects(sales, project);
    Registry reg;
    // A folder is stored as a key under its parent's key and a table as an integer value holding
    // its image index. The only subkey is the subfolder, so the table's fields and indices are not
    // stored.
    ASSERT_TRUE(reg.openKey(QStringLiteral("%1\\Sales\\New Folder 1").arg(QLatin1String(PROJECTS_KEY)), false));
    EXPECT_EQ(reg.readInteger(QStringLiteral("a")), IMAGE_TABLE);
    EXPECT_EQ(reg.getKeyNames(), QStringList({"New Folder"}));

    LoadDatabaseProjects(sales, project);
    // Loading replaces the children and does not add to them: three folders, not six. The earlier
    // folder pointer is dead from here on, so the node is searched for by its caption.
    ASSERT_EQ(project->childCount(), 3);
    folder = nullptr;
    for (int i = 0; i < 3; ++i)
        if (project->Child(i)->Caption() == QStringLiteral("New Folder 1"))
            folder = project->Child(i);
    ASSERT_TRUE(folder);
    EXPECT_EQ(Captions(e->tlProjects, folder), QStringList({"New Folder", "a"}));
    TExplorerNode *table = folder->Child(1);
    EXPECT_EQ(table->Record()->Kind, IMAGE_TABLE);
    // The sub-nodes were not saved, so they are filled again from the table's description in the
    // model.
    ASSERT_EQ(table->childCount(), 2) << "a table comes back with its sub-nodes";
    EXPECT_EQ(Captions(e->tlProjects, table->Child(0)), QStringList({"id", "note"}));

    // One question removes a folder with everything in it.
    e->tlProjects->FocusNode(folder);
    const QString question = MessageOf(mrOk, [&] { e->aDeleteObjectExecute(); });
    EXPECT_EQ(question, QStringLiteral("Are you sure you wish to delete folder \"New Folder 1\"?"));
    // The folder held a subfolder and a table, yet one answer removes them all and leaves its two
    // siblings.
    EXPECT_EQ(project->childCount(), 2);
    e->tlProjects->FocusNode(project->Child(0));
    // Cancel leaves the folder where it is.
    MessageOf(mrCancel, [&] { e->aDeleteObjectExecute(); });
    EXPECT_EQ(project->childCount(), 2);
}

TEST_F(ExplorerTest, FindMatchesObjectNodesOnlyAndFocusNodeByCaptionPrefersTheProject)
{
    TfmDBExplorer *e = MakeLoaded(true);
    TExplorerNode *database = e->FindDatabaseNode(e->tlObjects, sales);
    e->SetCurrentTree(e->tlObjects);
    e->tlObjects->FocusNode(database);
    // The find dialog stays open without blocking, so the test can type into it and start the
    // search by a direct call.
    e->aFindExecute();
    ASSERT_TRUE(e->dlgFind->isVisible());
    // Only a field is called "id": nothing is found and the dialog closes.
    e->edFind->setText(QStringLiteral("id"));
    e->dlgFindFind();
    EXPECT_FALSE(e->dlgFind->isVisible());
    // A search without a match leaves the focus where it was.
    EXPECT_EQ(e->tlObjects->FocusedNode(), database);
    EXPECT_EQ(TfmDBExplorer::FindText, QStringLiteral("id"));

    e->aFindExecute();
    EXPECT_EQ(e->edFind->text(), QStringLiteral("id")) << "the text is kept for the run";
    // The capital letter shows that case is ignored. The match lies inside the Tables group, which
    // has to open to show it.
    e->edFind->setText(QStringLiteral("C"));
    e->dlgFindFind();
    EXPECT_EQ(e->tlObjects->FocusedNode(), Table(e, QStringLiteral("c")));
    EXPECT_TRUE(e->FindGroupNode(sales, otTable)->isExpanded());
    EXPECT_TRUE(e->dlgFind->isVisible()) << "open for the next search";

    // FocusNodeByCaption: the Project tree first, folders by their text before "[".
    TExplorerNode *project = e->FindDatabaseNode(e->tlProjects, sales);
    auto *folder = new TExplorerNode(QStringLiteral("c [3]"), IMAGE_FOLDER, nullptr);
    project->addChild(folder);
    e->FocusNodeByCaption(QStringLiteral("zz"));
    EXPECT_EQ(e->pcMain->currentIndex(), 0) << "no match: nothing changes";
    // The folder "c [3]" counts as "c " up to its bracket, blank included. "C " therefore matches
    // the folder, while "C" below does not and goes on to the table c in the other tree.
    e->FocusNodeByCaption(QStringLiteral("C "));
    EXPECT_EQ(e->pcMain->currentIndex(), 1);
    EXPECT_EQ(e->tlProjects->FocusedNode(), folder);
    EXPECT_TRUE(project->isExpanded());
    e->FocusNodeByCaption(QStringLiteral("C"));
    EXPECT_EQ(e->pcMain->currentIndex(), 0);
    EXPECT_EQ(e->tlObjects->FocusedNode(), Table(e, QStringLiteral("c")));
    EXPECT_EQ(GetNodeCaption(folder), QStringLiteral("c "));
}

TEST_F(ExplorerTest, DropObjectNodeDropsTablesFieldsAndForgetsStaleNodes)
{
    // With this confirmation on, the second argument of DropObjectNode decides whether the user is
    // asked: true brings the question, false drops at once.
    scope.settings.SetConfirmations(TEnvConfirmations{OptTypes::encDropObject});
    TfmDBExplorer *e = MakeLoaded(false);
    const auto tableNames = [&] {
        TStringList names;
        sales->GetTableNames(&names, true);
        QStringList out;
        for (int i = 0; i < names.Count(); ++i)
            out << names[i];
        return out;
    };
    // No keeps everything; the question names the kind and the object.
    const QString question = MessageOf(mrNo, [&] { e->DropObjectNode(Table(e, QStringLiteral("c")), true); });
    // The tables are still both there after No; the same call answered with Yes removes c from the
    // server and from the tree.
    EXPECT_EQ(question, QStringLiteral("Are you sure to drop table c?"));
    EXPECT_EQ(tableNames(), QStringList({"a", "c"}));

    MessageOf(mrYes, [&] { e->DropObjectNode(Table(e, QStringLiteral("c")), true); });
    EXPECT_EQ(tableNames(), QStringList({"a"}));
    EXPECT_EQ(Captions(e->tlObjects, e->FindGroupNode(sales, otTable)), QStringList({"a"}));

    TExplorerNode *a = Table(e, QStringLiteral("a"));
    // This is the field note. MySQL also drops the index by_note with it, as the index has no
    // other column.
    e->DropObjectNode(a->Child(0)->Child(1), false);
    sales->GetTableFields(QStringLiteral("a"), true);
    // The call before this one reloads the field list; this one reads the result, in which only id
    // is left.
    EXPECT_EQ(sales->GetTableFields(QStringLiteral("a"), false)->Count(), 1);
    EXPECT_EQ(Captions(e->tlObjects, Table(e, QStringLiteral("a"))->Child(0)), QStringList({"id"}));

    // A node whose object is gone from the model goes without a word.
    e->InsertObjectNode(QStringLiteral("ghost"), otTable, sales);
    e->DropObjectNode(Table(e, QStringLiteral("ghost")), false);
    EXPECT_EQ(Table(e, QStringLiteral("ghost")), nullptr);
    // Dropping the ghost must not touch the real table.
    EXPECT_EQ(tableNames(), QStringList({"a"}));
}

TEST_F(ExplorerTest, ConnectionCheckReconnectsAndTellsAndPageModeMovesTheProjectTree)
{
    ASSERT_TRUE(sales->Connect());
    TfmDBExplorer *e = Make();
    sales->Ping();
    // The server's number for this session is what KILL needs, and comparing it later shows
    // whether the session is a new one.
    const unsigned long id = sales->Transaction().ThreadId();
    // The fixture's own session ends the explorer's one, so sales still believes it is connected
    // until the check finds out.
    db.exec(QStringLiteral("KILL %1").arg(id));
    // The user hears once that the session is new.
    const QString told = MessageOf(mrOk, [&] { EXPECT_TRUE(e->CheckDatabaseConnection(sales)); });
    EXPECT_TRUE(told.startsWith(QStringLiteral("The connection to Sales was lost and has been made again."))) << told.toStdString();
    EXPECT_TRUE(sales->GetConnected());
    EXPECT_NO_THROW(sales->Ping());
    EXPECT_NE(sales->Transaction().ThreadId(), id);
    // Without a database there is nothing to check, and that counts as success.
    EXPECT_TRUE(e->CheckDatabaseConnection(nullptr));

    e->resize(400, 500);
    e->show();
    // Mode 1 moves the Project tree itself into the splitter beside the other and hides its tab;
    // it is the same widget, so mode 0 has to move it back and show the tab again.
    e->SetPageMode(1);
    EXPECT_EQ(e->tlProjects->parentWidget(), e->spRight);
    EXPECT_FALSE(e->pcMain->isTabVisible(1));
    EXPECT_TRUE(e->aPageMode->isChecked());
    e->SetPageMode(0);
    EXPECT_NE(e->tlProjects->parentWidget(), e->spRight);
    EXPECT_TRUE(e->pcMain->isTabVisible(1));
    EXPECT_EQ(e->pcMain->currentIndex(), 0);
    EXPECT_FALSE(e->aPageMode->isChecked());
}

} // namespace

namespace {
// Clicks on a tree's nodes with a clock of the test's own, as the window system stamps them.
struct TimedClicks {
    TExplorerTree *tree;
    quint64 time = 100000;
    // The parameter after is the time in milliseconds since the previous event sent, whichever
    // helper sent it.
    void Send(QEvent::Type type, const QPoint &at, quint64 after)
    {
        time += after;
        // Qt reports the buttons still down after the event: none once the left one is released,
        // the left one otherwise.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        e.setTimestamp(time);
        // Item views get their mouse events through the viewport, and at is in its coordinates.
        // sendEvent returns when the event has been handled, so the tree's state can be checked at
        // once.
        QApplication::sendEvent(tree->viewport(), &e);
    }
    void Click(const QPoint &at, quint64 after)
    {
        Send(QEvent::MouseButtonPress, at, after);
        Send(QEvent::MouseButtonRelease, at, 20);
    }
    // Qt sends press, release, double click, release; the double click event stands in place of
    // the second press. With after = 500 the four events fall at 500, 520, 560 and 580 ms.
    void DoubleClick(const QPoint &at, quint64 after)
    {
        Click(at, after);
        Send(QEvent::MouseButtonDblClick, at, 40);
        Send(QEvent::MouseButtonRelease, at, 20);
    }
    QPoint At(QTreeWidgetItem *node) const { return tree->visualItemRect(node).center(); }
};
} // namespace

TEST(ExplorerTreeRename, OnlyASlowSecondClickOnTheSelectedNodeRenamesIt)
{
    TExplorerTree tree;
    tree.SetSorted(true);
    // Makes an editable node without a database and sorts the tree again at once, so each call may
    // move the nodes already there.
    const auto add = [&](const char *caption) {
        auto *node = new TExplorerNode(QString::fromLatin1(caption), -1, NewExplorerRecord(QString::fromLatin1(caption), otTable, nullptr));
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        tree.addTopLevelItem(node);
        tree.Resort(); // as the explorer does after adding objects
        return node;
    };
    TExplorerNode *b = add("b");
    TExplorerNode *d = add("d");
    tree.resize(300, 200);
    tree.show();
    QApplication::setActiveWindow(&tree);
    tree.setFocus();
    // Keyboard focus and an active window are preconditions for the editor, so the test stops here
    // if the window system does not grant them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
    ASSERT_TRUE(tree.hasFocus());
    // Both gaps depend on the double click interval of the platform: at 400 ms, slow is 500 and
    // lies beyond it, while 50 lies well within.
    const quint64 slow = QApplication::doubleClickInterval() + 100, fast = 50;
    TimedClicks mouse{&tree};

    mouse.Click(mouse.At(b), slow);
    EXPECT_EQ(tree.FocusedNode(), b);
    EXPECT_FALSE(tree.RenamePending()) << "a first click selects";
    mouse.Click(mouse.At(b), fast);
    EXPECT_FALSE(tree.RenamePending()) << "a quick second click";
    mouse.Click(mouse.At(b), slow);
    EXPECT_TRUE(tree.RenamePending()) << "a slow second click";
    // From here on real time counts, since the tree's own delay before editing has to pass. The
    // minute is only an upper limit; the wait ends as soon as the editor opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.Editing(); }, 60000));
    auto *editor = tree.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "b");
    // Escape closes the editor without taking over its text, so b keeps its name and its place in
    // the order.
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_FALSE(tree.Editing());
    // The focus is given back to the tree so that the next clicks meet the same conditions as the
    // first.
    tree.setFocus();

    // A double click on another node, and a click soon after it.
    mouse.DoubleClick(mouse.At(d), slow);
    EXPECT_EQ(tree.FocusedNode(), d);
    EXPECT_FALSE(tree.RenamePending());
    mouse.Click(mouse.At(d), fast);
    EXPECT_FALSE(tree.RenamePending()) << "a click right after a double click";
    // A double click on the selected node opens it, it renames nothing.
    mouse.DoubleClick(mouse.At(d), slow);
    EXPECT_FALSE(tree.RenamePending());

    // A node added sorts before the selected one: what is under the mouse now is another node.
    const QPoint wasD = mouse.At(d);
    add("c");
    ASSERT_NE(tree.itemAt(wasD), d);
    mouse.Click(wasD, slow);
    EXPECT_NE(tree.FocusedNode(), d);
    EXPECT_FALSE(tree.RenamePending()) << "the click selects the node now there";
    // And a re-sort while a rename waits takes it away.
    mouse.Click(wasD, slow);
    ASSERT_TRUE(tree.RenamePending());
    // The new node sorts to the top and pushes c down a row; a rename still waiting would then
    // open for a click whose target has moved.
    add("a");
    EXPECT_FALSE(tree.RenamePending());
    EXPECT_FALSE(tree.Editing());
}
