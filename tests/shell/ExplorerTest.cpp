// The explorer's trees against the test server: hosts shown and hidden, hidden disconnected
// databases, group loading and new objects, change notices and the Recent page.
#include "kit/KitImages.h"
#include "shell/InspF.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/DBWindowFixtures.h"

#include <QAction>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace dbwindowfixtures;
using namespace formfixtures;
using shellfixtures::SettingsScope;

namespace {

struct ExplorerTest : ::testing::Test {
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        db.exec(QStringLiteral("CREATE TABLE a (id INT PRIMARY KEY, note TEXT, KEY by_note (note(10)))"));
        db.exec(QStringLiteral("CREATE TABLE c (id INT PRIMARY KEY)"));
        module = std::make_unique<TdmGlobal>();
        sales = Register(QStringLiteral("Sales"));
        frame.showMDI(QRect(0, 0, 900, 650));
    }
    void TearDown() override
    {
        manager.CloseAll();
        FlushDeletes();
        explorer.reset();
        module.reset();
        shellfixtures::ClearProductKey();
    }
    TMyDatabase *Register(const QString &Alias)
    {
        TMyDatabase *database = module->Repository->AddDatabase();
        database->SetAlias(Alias);
        ConfigureRegistration(database, db.name());
        return database;
    }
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
    TfmDBExplorer *Make()
    {
        explorer = std::make_unique<TfmDBExplorer>();
        return explorer.get();
    }
    static QStringList Captions(const TExplorerTree *Tree, const TExplorerNode *Parent = nullptr)
    {
        QStringList out;
        const int n = Parent ? Parent->childCount() : Tree->TopCount();
        for (int i = 0; i < n; ++i) {
            const TExplorerNode *node = Parent ? Parent->Child(i) : Tree->Top(i);
            out << node->Caption();
        }
        return out;
    }

    SettingsScope scope;
    tidewell::test::TestDatabase db;
    TdmImages images;
    std::unique_ptr<TdmGlobal> module;
    TMyDatabase *sales = nullptr;
    MainFrameWithView frame;
    TqdWindowsManager manager;
    std::unique_ptr<TfmDBExplorer> explorer;
};

TEST_F(ExplorerTest, HostsShownAndHiddenKeepDatabaseOrderAndImages)
{
    TMyDatabase *far = RegisterElsewhere(QStringLiteral("Far"), QStringLiteral("far.example"), true);
    TMyDatabase *stock = Register(QStringLiteral("Stock"));
    ASSERT_EQ(RegisteredDatabases()->Count(), 3);
    TfmDBExplorer *e = Make();
    EXPECT_EQ(Captions(e->tlObjects), QStringList({"Sales", "Far", "Stock"}));
    EXPECT_EQ(Captions(e->tlProjects), QStringList({"Sales", "Far", "Stock"}));
    EXPECT_EQ(LevelHost, -1);
    EXPECT_EQ(e->FindDatabaseNode(e->tlObjects, far)->Level(), LevelDatabase);

    e->aShowHosts->trigger();
    EXPECT_TRUE(scope.settings.GetShowHosts());
    EXPECT_EQ(LevelHost, 0);
    EXPECT_EQ(LevelObject, 3);
    ASSERT_EQ(e->tlObjects->TopCount(), 2);
    TExplorerNode *local = e->FindHostNode(e->tlObjects, sales);
    TExplorerNode *remote = e->FindHostNode(e->tlObjects, far);
    ASSERT_TRUE(local && remote);
    EXPECT_EQ(local->ImageIndex(), 11);
    EXPECT_EQ(remote->ImageIndex(), 25);
    EXPECT_EQ(remote->Record()->Kind, NODE_KIND_HOST);
    EXPECT_EQ(remote->Record()->Caption, QStringLiteral("far.example"));
    EXPECT_EQ(remote->Record()->Port, QStringLiteral("3306"));
    EXPECT_EQ(Captions(e->tlObjects, local), QStringList({"Sales", "Stock"}));
    EXPECT_EQ(e->FindDatabaseNode(e->tlObjects, stock)->Level(), LevelDatabase);
    EXPECT_EQ(e->FindDatabaseNode(e->tlObjects, stock)->ImageIndex(), 1);

    e->aShowHosts->trigger();
    EXPECT_FALSE(scope.settings.GetShowHosts());
    EXPECT_EQ(LevelHost, -1);
    EXPECT_EQ(Captions(e->tlObjects), QStringList({"Sales", "Stock", "Far"}));
    for (int i = 0; i < e->tlObjects->TopCount(); ++i)
        EXPECT_EQ(e->tlObjects->Top(i)->Record()->Kind, NODE_KIND_DATABASE);

    e->miSortByAlias->trigger();
    EXPECT_EQ(Captions(e->tlObjects), QStringList({"Far", "Sales", "Stock"}));
}

TEST_F(ExplorerTest, HiddenDisconnectedDatabasesAndNoNewHostsWhileHidden)
{
    RegisterElsewhere(QStringLiteral("Far"), QStringLiteral("far.example"), false);
    ASSERT_TRUE(sales->Connect());
    TfmDBExplorer *e = Make();
    e->SetHideDisconnected(true);
    EXPECT_EQ(Captions(e->tlObjects), QStringList({"Sales"}));
    EXPECT_EQ(Captions(e->tlProjects), QStringList({"Sales"}));
    // Hosts switched on while disconnected ones are hidden: no host node is made.
    e->aShowHosts->trigger();
    EXPECT_EQ(Captions(e->tlObjects), QStringList({"Sales"}));
    EXPECT_EQ(e->tlObjects->Top(0)->Record()->Kind, NODE_KIND_DATABASE);
    e->aShowHosts->trigger();
    e->SetHideDisconnected(false);
    EXPECT_EQ(Captions(e->tlObjects), QStringList({"Sales", "Far"}));
    EXPECT_EQ(e->tlObjects->Top(0)->ImageIndex(), 1) << "the node was made before the connection";
}

TEST_F(ExplorerTest, GroupsLoadKeepTheirExpansionAndTakeNewObjectsInOrdinalOrder)
{
    ASSERT_TRUE(sales->Connect());
    scope.settings.SetShowTableSubobjs(true);
    TfmDBExplorer *e = Make();
    e->LoadDatabaseObjects(sales);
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
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_EQ(Captions(e->tlObjects, a->Child(0)), QStringList({"id", "note"}));
    EXPECT_EQ(Captions(e->tlObjects, a->Child(1)), QStringList({"PRIMARY", "by_note"}));
    EXPECT_EQ(a->Child(1)->Child(1)->Level(), LevelSubObject);

    e->InsertObjectNode(QStringLiteral("b"), otTable, sales);
    e->InsertObjectNode(QStringLiteral("B"), otTable, sales);
    EXPECT_EQ(Captions(e->tlObjects, tables), QStringList({"B", "a", "b", "c"}));
    EXPECT_EQ(e->tlObjects->FocusedNode()->Caption(), QStringLiteral("B"));

    db.exec(QStringLiteral("CREATE TABLE d (id INT)"));
    tables->setExpanded(false);
    e->LoadObjectGroup(otTable, sales, true);
    EXPECT_FALSE(e->FindGroupNode(sales, otTable)->isExpanded());
    EXPECT_EQ(Captions(e->tlObjects, tables), QStringList({"a", "c", "d"}));
    tables->setExpanded(true);
    e->LoadObjectGroup(otTable, sales, true);
    EXPECT_TRUE(e->FindGroupNode(sales, otTable)->isExpanded());

    // A language change relabels groups and folders.
    tables->SetCaption(QStringLiteral("x"));
    tables->Child(0)->Child(1)->SetCaption(QStringLiteral("y"));
    e->LanguageChanged();
    EXPECT_EQ(tables->Caption(), QStringLiteral("Tables"));
    EXPECT_EQ(tables->Child(0)->Child(1)->Caption(), QStringLiteral("Indices"));
}

TEST_F(ExplorerTest, ChangeNoticesCollapseRepeatsButReachEveryObject)
{
    ASSERT_TRUE(sales->Connect());
    sales->GetTables(true);
    module->SetCurrentDatabase(sales);
    TfmDBExplorer *e = Make();
    auto *first = CreateForm<TestDBWindow>(otTable);
    first->OpenObject(QStringLiteral("a"), sales);
    auto *second = CreateForm<TestDBWindow>(otTable);
    second->OpenObject(QStringLiteral("c"), sales);
    const int a0 = first->refreshes, c0 = second->refreshes;

    for (int i = 0; i < 3; ++i)
        e->ScheduleExplorerSync(QStringLiteral("a"), otTable, i);
    QTRY_VERIFY(!e->Refresh->isActive());
    EXPECT_EQ(first->refreshes - a0, 1);
    EXPECT_EQ(second->refreshes - c0, 0);

    e->ScheduleExplorerSync(QStringLiteral("a"), otTable, 0);
    e->ScheduleExplorerSync(QStringLiteral("c"), otTable, 0);
    QTRY_VERIFY(!e->Refresh->isActive());
    EXPECT_EQ(first->refreshes - a0, 2);
    EXPECT_EQ(second->refreshes - c0, 1);

    // Without a current database nothing is recorded.
    module->SetCurrentDatabase(nullptr);
    e->ScheduleExplorerSync(QStringLiteral("a"), otTable, 0);
    EXPECT_FALSE(e->Refresh->isActive());
}

TEST_F(ExplorerTest, RecentKeepsTheNewestAndLeavesListedObjectsInPlace)
{
    scope.settings.SetRecentCount(3);
    TfmDBExplorer *e = Make();
    for (const char *name : {"t1", "t2", "t3", "t4"})
        e->AddRecentObject(sales, QLatin1String(name), otTable);
    EXPECT_EQ(Captions(e->tlRecent), QStringList({"t4", "t3", "t2"}));
    e->AddRecentObject(sales, QStringLiteral("t3"), otTable);
    EXPECT_EQ(Captions(e->tlRecent), QStringList({"t4", "t3", "t2"}));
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
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    int asked = 0;
    e->tlObjects->OnEditing = [&](TExplorerNode *) { return ++asked > 1; };
    e->tlObjects->editItem(node);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(e->tlObjects->viewport()->findChild<QLineEdit *>(), nullptr);
    e->tlObjects->editItem(node);
    EXPECT_EQ(asked, 2);
    EXPECT_NE(e->tlObjects->viewport()->findChild<QLineEdit *>(), nullptr);
}

} // namespace
