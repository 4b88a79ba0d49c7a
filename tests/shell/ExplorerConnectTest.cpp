// The explorer's connections, registrations and tree interaction against the test server:
// connecting and its failures, disconnecting, (un)registering databases and hosts, the register-host
// alias answers, double click and Enter, the hint, renaming, drags and the pages.
#include "kit/KitImages.h"
#include "shell/InspF.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/DBWindowFixtures.h"
#include "tests/shell/ExplorerFixtures.h"
#include "tests/shell/ProgramFixtures.h"

#include "kit/SohoMessageDlg.h"
#include "model/MySQLRepository.h"
#include "shell/CommonFuncs.h"
#include "shell/KorvaneDirect.h"
#include "shell/ToDoF.h"
#include "platform/bars/ActionList.h"
#include "platform/registry/Registry.h"
#include "shell/AliasQuestF.h"
#include "shell/RegHostF.h"
#include "shell/RegisterDB.h"
#include "tests/shell/RegistrationFixtures.h"
#include "shell/SSHFwd.h"
#include "shell/ShellOpeners.h"
#include "tests/shell/SshServerFixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace dbwindowfixtures;
using namespace formfixtures;
using shellfixtures::SettingsScope;

namespace {

// Drives a real explorer form against a live test database. SetUp prepares the tables and
// settings, a test then calls Make to build the form, and the static helpers act through its
// trees, its actions and the dialogs it opens. Tests check the nodes, the registrations in memory,
// the stored settings and the server itself. Settings a test wants different are set before Make,
// or followed by a BuildDatabaseTree.
struct ExplorerConnectTest : explorerfixtures::ExplorerFixture {
    // The tables exist before any test connects, so "a" and "c" are what the Tables group shows.
    // With host nodes off, the databases are the top nodes of the tree; tests that need hosts turn
    // them on themselves. Table subobjects are on because the drag test counts and opens the nodes
    // under a table.
    void SetUp() override
    {
        db.exec(QStringLiteral("CREATE TABLE a (id INT PRIMARY KEY)"));
        db.exec(QStringLiteral("CREATE TABLE c (id INT PRIMARY KEY)"));
        ExplorerFixture::SetUp();
        scope.settings.SetShowHosts(false);
        scope.settings.SetShowTableSubobjs(true);
    }
    // The fixture owns the form, so the returned pointer holds until the next Make, which destroys
    // the one before. The wait for exposure matters: the tests send keys, take the focus and read
    // item rectangles, which need a window that is really on the screen.
    TfmDBExplorer *Make()
    {
        explorer = std::make_unique<TfmDBExplorer>();
        explorer->resize(400, 600);
        explorer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(explorer.get()));
        return explorer.get();
    }
    static QStringList StoredAliases() { return shellfixtures::StoredAliases(); }
    // The aliases come in the order of the registered list, not sorted, so the drag test can use
    // them to check that the registered order follows the tree. This is the state in memory;
    // StoredAliases stands for what was saved.
    static QStringList Aliases()
    {
        QStringList out;
        for (int i = 0; i < RegisteredDatabases()->Count(); ++i)
            out << RegisteredDatabases()->GetItem(i)->Alias();
        return out;
    }
    // A port nothing listens on: taken from the system, then given back.
    static quint16 ClosedPort()
    {
        // listen without a port lets the system choose a free one. The number is read while the
        // probe still listens; its destructor closes the socket on return, so a later connection
        // to that port finds no server.
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
        return probe.serverPort();
    }
    // The port of a registration changed in its Registration Info, from its node.
    static void SetPortInInfo(TfmDBExplorer *E, TMyDatabase *Database, quint16 Port)
    {
        ChangeInInfo(E, Database, [Port] { fmRegisterDB->edPort->setValue(Port); });
    }
    // A registration changed in its Registration Info, opened from its node and confirmed.
    static void ChangeInInfo(TfmDBExplorer *E, TMyDatabase *Database, const std::function<void()> &Change)
    {
        // The action takes no argument and works on the focused node of the current tree, so both
        // are set first.
        E->SetCurrentTree(E->tlObjects);
        E->tlObjects->FocusNode(E->FindDatabaseNode(E->tlObjects, Database));
        // Change runs inside the dialog step because fmRegisterDB is the open form only then. The
        // button is pressed after Change, so the confirmed values include the new one.
        EXPECT_TRUE(shellfixtures::AnswerDialogs({[&](QDialog *) {
                                       Change();
                                       regfixtures::ClickLater(fmRegisterDB->buRegister);
                                   }},
                                  [&] {
                                      E->aRegistrationInfoExecute();
                                      return true;
                                  }));
    }
    // The alias of a registration changed in its Registration Info, from its node.
    static void SetAliasInInfo(TfmDBExplorer *E, TMyDatabase *Database, const QString &Alias)
    {
        ChangeInInfo(E, Database, [&Alias] { fmRegisterDB->edAlias->setText(Alias); });
    }
    // The port the settings store holds for a registration.
    static QString StoredPort(const QString &Alias)
    {
        // A fresh repository is loaded from the settings store instead of asking
        // RegisteredDatabases, so the answer is what was written and not what is merely held in
        // memory. An unknown alias gives an empty string.
        TMyRepository stored;
        stored.SetRootKey(HKEY_CURRENT_USER);
        stored.SetKey(QLatin1String(REPOSITORY_KEY));
        stored.Load();
        TMyDatabase *database = stored.Databases()->FindByAlias(Alias);
        return database ? database->GetPort() : QString();
    }
    // The texts of the message boxes Run shows, each answered with Result.
    template <class Run>
    QStringList Boxes(int Count, int Result, Run &&run)
    {
        // The steps hold references to texts and Result, which is sound because AnswerMessages
        // uses them before this method returns. Boxes(1, mrNo, ...) for example closes one box
        // with No and returns its single text; Boxes(0, ...) prepares no answer and is used where
        // no question is expected.
        QStringList texts;
        std::vector<std::function<void(QDialog *)>> steps;
        for (int i = 0; i < Count; ++i)
            steps.push_back([&](QDialog *d) {
                // A box without a label named Message still adds an empty text, so the size of the
                // list equals the number of boxes answered.
                auto *label = d->findChild<QLabel *>(QStringLiteral("Message"));
                texts << (label ? label->text() : QString());
                d->done(Result);
            });
        AnswerMessages(std::move(steps), [&] {
            run();
            return 0;
        });
        return texts;
    }
    // A drag of Dragged (focused in Source) over and onto Onto of Target; whether the drop was taken.
    static bool Drag(TExplorerTree *Source, TExplorerNode *Dragged, TExplorerTree *Target, TExplorerNode *Onto)
    {
        // The events are built and sent by hand, in the order Qt delivers them: enter, move, drop.
        // A real QDrag would run its own loop and wait for the mouse.
        Source->FocusNode(Dragged);
        TExplorerDragData data(ExplorerDragNodeOf(Source, TExplorerDragLevel::Other, Dragged->Record()));
        // Scrolling comes before the rectangle is read, since it shifts the items and the position
        // is in viewport coordinates. The item's parents must be expanded already, or it has no
        // rectangle to aim at.
        Target->scrollToItem(Onto);
        const QPoint pos = Target->visualItemRect(Onto).center();
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Target->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Target->viewport(), &move);
        // Qt creates drag and drop events as ignored, so an accepted one was accepted by the tree.
        // After a refused move Qt would not deliver a drop either, hence the early return.
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(pos), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Target->viewport(), &drop);
        return drop.isAccepted();
    }

};

TEST_F(ExplorerConnectTest, ConnectFillsTheTreesAndMakesTheDatabaseCurrent)
{
    TfmDBExplorer *e = Make();
    // The Project tree is made current on purpose: connecting focuses a node of the other tree,
    // and the check of ActiveTree below shows that this does not change which tree the commands
    // act on.
    e->SetCurrentTree(e->tlProjects);
    ASSERT_TRUE(e->ConnectDatabase(sales));
    TExplorerNode *node = e->FindDatabaseNode(e->tlObjects, sales);
    // Image 0 marks a connected database and 1 a disconnected one; the tests below rely on the
    // same two numbers in both trees.
    EXPECT_EQ(node->ImageIndex(), 0);
    EXPECT_EQ(e->FindDatabaseNode(e->tlProjects, sales)->ImageIndex(), 0);
    EXPECT_EQ(Captions(e->tlObjects, node), QStringList({"Tables", "UDFs"}));
    EXPECT_EQ(Captions(e->tlObjects, e->FindGroupNode(sales, otTable)), QStringList({"a", "c"}));
    EXPECT_TRUE(node->isExpanded());
    EXPECT_EQ(e->tlObjects->FocusedNode(), node);
    EXPECT_EQ(module->CurrentDatabase(), sales);
    EXPECT_EQ(e->ActiveTree(), e->tlProjects) << "the tree the commands act on is put back";
    // The progress panel and the wait cursor must be gone after the call. The failing connections
    // below check the same two things, as an error path could easily leave them behind.
    EXPECT_TRUE(e->paProcess->isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(e->ConnectDatabase(sales)) << "connected already";

    // A hidden (disconnected) registration has no node: nothing happens.
    TMyDatabase *other = Register(QStringLiteral("Other"));
    e->SetHideDisconnected(true);
    EXPECT_FALSE(e->ConnectDatabase(other));
    EXPECT_FALSE(other->GetConnected());
}

TEST_F(ExplorerConnectTest, AConnectionBeforeAnyTreeHadTheFocusLeavesTheDatabasesTreeCurrent)
{
    // As at start-up, when the databases marked for it connect before the user touched a tree:
    // the connected database's node is focused, and its commands are on without a click.
    TfmDBExplorer *e = Make();
    // No tree is current until SetCurrentTree or a focus change sets one. This precondition is
    // what separates the test from the one above, where a current tree existed and had to be
    // restored.
    ASSERT_EQ(e->ActiveTree(), nullptr);
    ASSERT_TRUE(e->ConnectDatabase(sales));
    EXPECT_EQ(e->ActiveTree(), e->tlObjects);
    // The actions are updated by hand, so the enabled states can be read at once without waiting
    // for the event loop to do it.
    e->alDBExplorer->UpdateActions();
    EXPECT_TRUE(e->aDisconnectFromDB->isEnabled());
    EXPECT_TRUE(e->aUnregisterDb->isEnabled());
    EXPECT_TRUE(e->aRefresh->isEnabled());
    EXPECT_FALSE(e->aConnectToDb->isEnabled());
}

TEST_F(ExplorerConnectTest, RefreshOnAHostNodeReloadsItsConnectedDatabases)
{
    scope.settings.SetShowHosts(true);
    TfmDBExplorer *e = Make();
    e->aShowHosts->setChecked(true);
    e->BuildDatabaseTree();
    TExplorerNode *host = e->FindHostNode(e->tlObjects, sales);
    ASSERT_TRUE(host);
    // The host node is looked up anew on each call, so the helper does not depend on a node
    // pointer surviving the connect in between. ActionListUpdate then recomputes the enabled
    // states for the new focus.
    const auto focusHost = [&] {
        e->SetCurrentTree(e->tlObjects);
        e->tlObjects->FocusNode(e->FindHostNode(e->tlObjects, sales));
        e->ActionListUpdate();
    };
    focusHost();
    EXPECT_FALSE(e->aRefresh->isEnabled()) << "nothing under the host is connected";
    ASSERT_TRUE(e->ConnectDatabase(sales));
    // Created after the connection filled the tree, so the tree cannot know it yet. The check that
    // Table finds nothing proves that, and only then does finding it after the refresh say
    // anything about the refresh.
    db.exec(QStringLiteral("CREATE TABLE made_later (id INT)"));
    ASSERT_EQ(Table(e, QStringLiteral("made_later")), nullptr);
    focusHost();
    ASSERT_TRUE(e->aRefresh->isEnabled());
    e->aRefresh->trigger();
    EXPECT_NE(Table(e, QStringLiteral("made_later")), nullptr);
}

TEST_F(ExplorerConnectTest, ACancelledLoginAndARefusedPasswordLeaveTheDatabaseDisconnected)
{
    TfmDBExplorer *e = Make();
    sales->SetLoginPrompt(true);
    {
        // The handler stands in for the login dialog, and returning false means Cancel. The inner
        // block ends its scope before the second half, which connects with the prompt off and a
        // wrong stored password.
        LoginDialogScope cancel([](const QString &, QString &, QString &) { return false; });
        EXPECT_FALSE(e->ConnectDatabase(sales));
    }
    EXPECT_EQ(e->FindDatabaseNode(e->tlObjects, sales)->ImageIndex(), 1);
    EXPECT_FALSE(sales->GetConnected());

    sales->SetLoginPrompt(false);
    sales->SetPassword(QStringLiteral("not the password"));
    // Starts as true so that a false below must come from ConnectDatabase. If the callback never
    // ran, the expectation would fail instead of passing by chance.
    bool result = true;
    const QStringList boxes = Boxes(1, mrOk, [&] { result = e->ConnectDatabase(sales); });
    EXPECT_FALSE(result);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Access denied"))) << boxes[0].toStdString();
    EXPECT_EQ(e->FindDatabaseNode(e->tlObjects, sales)->ImageIndex(), 1);
    EXPECT_EQ(e->FindDatabaseNode(e->tlObjects, sales)->childCount(), 0);
    EXPECT_TRUE(e->paProcess->isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ExplorerConnectTest, APortWithoutAServerShowsTheConnectionsError)
{
    // As the explorer shows them, with and without host nodes; and a registration whose port was
    // changed in its Registration Info after the explorer had placed it.
    for (const bool hosts : {false, true}) {
        // Four passes, each with a new explorer. The registration still carries the closed port of
        // the pass before, so it is configured again first. The host setting is changed before
        // Make, so the tree is built with it.
        for (const bool changedInInfo : {false, true}) {
            SCOPED_TRACE(QStringLiteral("hosts %1, changed in the info %2").arg(hosts).arg(changedInInfo).toStdString());
            scope.settings.SetShowHosts(hosts);
            ConfigureRegistration(sales, db.name());
            TfmDBExplorer *e = Make();
            const quint16 closed = ClosedPort();
            // The dialog route changes the port after the explorer has placed the node, which with
            // hosts shown also affects the host node it belongs to. The direct route changes only
            // the registration object and leaves the tree as it is.
            if (changedInInfo)
                SetPortInInfo(e, sales, closed);
            else
                sales->SetPort(QString::number(closed));
            bool result = true;
            const QStringList boxes = Boxes(1, mrOk, [&] { result = e->ConnectDatabase(sales); });
            EXPECT_FALSE(result);
            ASSERT_EQ(boxes.size(), 1) << "the failure is said";
            // Only the beginning of the text is compared; the rest is shown when the check fails.
            EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Can't connect to server on '127.0.0.1'"))) << boxes[0].toStdString();
            EXPECT_FALSE(sales->GetConnected());
            EXPECT_EQ(e->FindDatabaseNode(e->tlObjects, sales)->ImageIndex(), 1);
            EXPECT_TRUE(e->paProcess->isHidden());
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        }
    }
}

TEST_F(ExplorerConnectTest, ARegistrationWhosePortChangesMovesUnderItsNewHost)
{
    scope.settings.SetShowHosts(true);
    TMyDatabase *other = Register(QStringLiteral("Other"));
    TfmDBExplorer *e = Make();
    ASSERT_TRUE(e->ConnectDatabase(sales));
    const QString oldHost = QStringLiteral("127.0.0.1:") + sales->GetPort();
    // Both registrations point to the test server, so one host node, named host:port, holds them
    // both.
    ASSERT_EQ(Captions(e->tlObjects), QStringList({oldHost}));
    // The port only has to differ from the server's, and a port nobody listens on must. Nothing
    // connects through it in this test.
    const quint16 port = ClosedPort();
    const QString newHost = QStringLiteral("127.0.0.1:%1").arg(port);

    // The first one moves under a host node made for it; the other stays.
    SetPortInInfo(e, sales, port);
    EXPECT_EQ(Captions(e->tlObjects), QStringList({oldHost, newHost}));
    EXPECT_EQ(Captions(e->tlObjects, e->tlObjects->Top(0)), QStringList({"Other"}));
    EXPECT_EQ(Captions(e->tlObjects, e->tlObjects->Top(1)), QStringList({"Sales"}));
    EXPECT_EQ(e->FindDatabaseNode(e->tlObjects, sales)->ParentNode(), e->tlObjects->Top(1));
    EXPECT_EQ(StoredPort(QStringLiteral("Sales")), QString::number(port));
    EXPECT_EQ(Captions(e->tlProjects), QStringList({"Sales", "Other"})) << "the Project nodes stay where they are";

    // The second one joins it; its old host, empty now, goes.
    SetPortInInfo(e, other, port);
    EXPECT_EQ(Captions(e->tlObjects), QStringList({newHost}));
    EXPECT_EQ(Captions(e->tlObjects, e->tlObjects->Top(0)), QStringList({"Sales", "Other"}));
    EXPECT_EQ(Captions(e->tlProjects), QStringList({"Sales", "Other"}));
}

TEST_F(ExplorerConnectTest, DisconnectClosesWindowsSavesFoldersAndResetsTheNodes)
{
    // With desktop saving on, disconnecting records the open windows of the database, which the
    // registry checks further down read.
    scope.settings.SetSaveDesktop(true);
    TfmDBExplorer *e = Make();
    ASSERT_TRUE(e->ConnectDatabase(sales));
    TExplorerNode *project = e->FindDatabaseNode(e->tlProjects, sales);
    // NewFolder, too, works on the focused node of the current tree, so the folder lands under
    // Sales in the Project tree.
    e->SetCurrentTree(e->tlProjects);
    e->tlProjects->FocusNode(project);
    e->NewFolder(false);
    auto *window = CreateForm<TestDBWindow>(otTable);
    window->OpenObject(QStringLiteral("a"), sales);
    window->show();
    // QPointer turns null when the window is deleted, so it can be asked after FlushDeletes, when
    // the raw pointer may no longer be used.
    QPointer<TestDBWindow> watch(window);

    ASSERT_TRUE(e->DisconnectDatabase(sales));
    FlushDeletes();
    // Either outcome counts as closed: the window object is gone, or it still exists but is
    // hidden.
    EXPECT_TRUE(watch.isNull() || !watch->isVisible());
    EXPECT_FALSE(sales->GetConnected());
    EXPECT_EQ(module->CurrentDatabase(), nullptr);
    for (TExplorerTree *tree : {e->tlObjects, e->tlProjects}) {
        EXPECT_EQ(e->FindDatabaseNode(tree, sales)->ImageIndex(), 1);
        EXPECT_EQ(e->FindDatabaseNode(tree, sales)->childCount(), 0);
    }
    Registry reg;
    // The folder is kept under the alias in the projects key and the window under Tables\a in the
    // database's desktop key. A missing IsActive reads as -1, so it cannot be taken for the
    // expected 1.
    EXPECT_TRUE(reg.openKey(QStringLiteral("%1\\Sales\\New Folder").arg(QLatin1String(PROJECTS_KEY)), false));
    EXPECT_TRUE(reg.openKey(DatabaseDesktopKey(sales) + QStringLiteral("\\Tables\\a"), false));
    EXPECT_EQ(reg.tryReadInteger(QStringLiteral("IsActive")).value_or(-1), 1);

    // The next connection brings the folder back.
    ASSERT_TRUE(e->ConnectDatabase(sales));
    EXPECT_EQ(Captions(e->tlProjects, e->FindDatabaseNode(e->tlProjects, sales)), QStringList({"New Folder"}));
    EXPECT_FALSE(e->DisconnectDatabase(nullptr));

    // A window that refuses to close keeps the database connected.
    auto *stubborn = CreateForm<TestDBWindow>(otTable);
    stubborn->OpenObject(QStringLiteral("c"), sales);
    stubborn->show();
    // The window refuses one close and accepts the next. DisconnectDatabase uses up the refusal
    // and gives up with the database still connected; the plain close at the end of the test then
    // goes through.
    stubborn->refusals = 1;
    EXPECT_FALSE(e->DisconnectDatabase(sales));
    EXPECT_TRUE(sales->GetConnected());
    EXPECT_EQ(e->FindDatabaseNode(e->tlObjects, sales)->ImageIndex(), 0);
    stubborn->close();
    FlushDeletes();
}

// What is kept per alias (the desktop, the SQL Editor's queries, the project folders) follows a
// new alias, also one that differs in case only, and nothing is left under the old one.
TEST_F(ExplorerConnectTest, ARenamedAliasKeepsItsDesktopQueriesAndFolders)
{
    scope.settings.SetSaveDesktop(true);
    TfmDBExplorer *e = Make();
    ASSERT_TRUE(e->ConnectDatabase(sales));
    e->SetCurrentTree(e->tlProjects);
    e->tlProjects->FocusNode(e->FindDatabaseNode(e->tlProjects, sales));
    e->NewFolder(false);
    // The name is saved with an ampersand and is expected back without it, as "Totals", once the
    // alias has changed.
    SaveEditorQuery(sales, QStringLiteral("&Totals"), QStringLiteral("SELECT 1"));
    auto *window = CreateForm<TestDBWindow>(otTable);
    window->OpenObject(QStringLiteral("a"), sales);
    window->show();
    // Disconnecting writes the desktop and the folder under the alias "Sales", so there is
    // something to move when the alias changes.
    ASSERT_TRUE(e->DisconnectDatabase(sales));
    FlushDeletes();

    // Sales becomes Shop, then Shop becomes SHOP. The second step is the delicate one: registry
    // key names on Windows ignore case, so both names mean the same key, and copying to the new
    // one and then deleting the old would remove the data itself.
    for (const QString &alias : {QStringLiteral("Shop"), QStringLiteral("SHOP")}) {
        const QString before = sales->Alias();
        SetAliasInInfo(e, sales, alias);
        ASSERT_EQ(sales->Alias(), alias);
        Registry reg;
        ASSERT_TRUE(reg.openKey(DatabaseDesktopKey(sales) + QStringLiteral("\\Tables\\a"), false)) << alias.toStdString();
        EXPECT_EQ(reg.tryReadInteger(QStringLiteral("IsActive")).value_or(-1), 1);
        ASSERT_TRUE(reg.openKey(QLatin1String(DBFORMS_KEY), false));
        // Comparing the whole list of keys checks two things at once: no key of the old alias
        // remains, and the key carries the new spelling, including its case.
        EXPECT_EQ(reg.getKeyNames(), QStringList{alias}) << "nothing is left under " << before.toStdString();
        ASSERT_TRUE(reg.openKey(QLatin1String(PROJECTS_KEY), false));
        EXPECT_EQ(reg.getKeyNames(), QStringList{alias});
        QStringList queries;
        GetEditorQueryNames(sales, queries);
        EXPECT_EQ(queries, QStringList{QStringLiteral("Totals")});
    }
    // The folder comes back through a normal connection, so the moved data is not only present but
    // also found under the new alias.
    ASSERT_TRUE(e->ConnectDatabase(sales));
    EXPECT_EQ(Captions(e->tlProjects, e->FindDatabaseNode(e->tlProjects, sales)), QStringList({"New Folder"}));
}

TEST_F(ExplorerConnectTest, RegisteringAndUnregisteringDatabasesAndHosts)
{
    scope.settings.SetShowHosts(true);
    TMyDatabase *far1 = Register(QStringLiteral("Far1"));
    TMyDatabase *far2 = Register(QStringLiteral("Far2"));
    TMyDatabase *near = Register(QStringLiteral("Near"));
    // The four registrations make three host nodes: Sales and Near on the test server, Far1 on
    // far.example with the port it was registered with, and Far2 on far.example with port 3307.
    // Same host, other port, means another node.
    for (TMyDatabase *d : {far1, far2})
        d->SetHost(QStringLiteral("far.example"));
    far2->SetPort(QStringLiteral("3307"));
    TfmDBExplorer *e = Make();
    e->aShowHosts->setChecked(true);
    e->BuildDatabaseTree();
    ASSERT_EQ(e->tlObjects->TopCount(), 3) << Captions(e->tlObjects).join(',').toStdString();

    // A cancelled registration leaves nothing behind.
    shellfixtures::AnswerDialogs({[](QDialog *d) { d->reject(); }}, [&] {
        // A null database asks for a new registration. Rejecting the dialog must leave the list as
        // it was, with no half-made entry in it.
        e->RegisterDatabase(nullptr);
        return 0;
    });
    EXPECT_EQ(Aliases(), QStringList({"Sales", "Far1", "Far2", "Near"}));

    // An accepted one gets its nodes, under the focused host's values.
    e->tlObjects->FocusNode(e->FindHostNode(e->tlObjects, far1));
    QString presetHost;
    shellfixtures::AnswerDialogs({[&](QDialog *) {
                                     // Read inside the step, before anything is typed, as this
                                     // shows what the dialog was opened with. Only the database
                                     // name and the alias are filled in; the host stays as preset,
                                     // and so the new node lands beside Far1.
                                     presetHost = fmRegisterDB->cbHost->currentText();
                                     fmRegisterDB->cbDBName->setEditText(QStringLiteral("shop"));
                                     fmRegisterDB->edAlias->setText(QStringLiteral("Shop"));
                                     regfixtures::ClickLater(fmRegisterDB->buRegister);
                                 }},
                                 [&] {
                                     e->RegisterDatabase(nullptr);
                                     return 0;
                                 });
    EXPECT_EQ(presetHost, QStringLiteral("far.example"));
    EXPECT_EQ(Aliases(), QStringList({"Sales", "Far1", "Far2", "Near", "Shop"}));
    TMyDatabase *shop = RegisteredDatabases()->FindByAlias(QStringLiteral("Shop"));
    ASSERT_TRUE(shop);
    EXPECT_EQ(e->FindDatabaseNode(e->tlObjects, shop)->ParentNode(), e->FindHostNode(e->tlObjects, far1));
    // Written when made, not when the program ends: a crash keeps it.
    EXPECT_TRUE(StoredAliases().contains(QStringLiteral("Shop")));
    // The last argument says whether to ask first. With false the registration goes at once, and
    // the store is expected to have lost it without a further save.
    e->UnregisterDatabase(shop, false);
    EXPECT_FALSE(StoredAliases().contains(QStringLiteral("Shop")));

    // Unregistering a host by port takes only that port's databases.
    // The question names the port: two servers on one host differ only by it.
    EXPECT_EQ(Boxes(1, mrYes, [&] { e->UnregisterHost(QStringLiteral("far.example"), QStringLiteral("3307"), true); }),
              QStringList{"Are you sure you want to unregister host 'far.example:3307'?"});
    EXPECT_EQ(Aliases(), QStringList({"Sales", "Far1", "Near"}));
    EXPECT_EQ(e->tlObjects->TopCount(), 2) << "the emptied host node went";

    // The last database of a host takes its host node with it.
    const QStringList asked = Boxes(1, mrYes, [&] { e->UnregisterDatabase(far1, true); });
    EXPECT_EQ(asked, QStringList({"Unregister database \"Far1\"?"}));
    EXPECT_EQ(Aliases(), QStringList({"Sales", "Near"}));
    EXPECT_EQ(e->tlObjects->TopCount(), 1);
    EXPECT_EQ(Captions(e->tlProjects), QStringList({"Sales", "Near"}));
    Boxes(1, mrNo, [&] { e->UnregisterDatabase(near, true); });
    EXPECT_EQ(Aliases(), QStringList({"Sales", "Near"}));
}

TEST_F(ExplorerConnectTest, RegisterHostAnswersReplaceAllAndAbort)
{
    TfmDBExplorer *e = Make();
    // The name "old" makes a replacement visible: a conflict that was answered with Replace gets
    // the name db_ plus its alias.
    for (const char *alias : {"x", "y", "z"})
        Register(QLatin1String(alias))->SetName(QStringLiteral("old"));
    // The wizard is never run. RegisterHostRows reads its Database for the host and port and its
    // list for the rows, so filling these two is enough.
    std::unique_ptr<TfmRegisterHost> wizard(CreateForm<TfmRegisterHost>());
    wizard->Database.SetHost(QStringLiteral("h2"));
    wizard->Database.SetPort(QStringLiteral("3310"));
    const auto rows = [&](const QStringList &Aliases) {
        wizard->tlDatabases->clear();
        for (const QString &alias : Aliases) {
            // Each column starts as "No", then name, alias and charset are set, so a row has a
            // value in all HostRow::Count columns.
            QStringList values(HostRow::Count, QStringLiteral("No"));
            values[HostRow::Name] = QStringLiteral("db_") + alias;
            values[HostRow::Alias] = alias;
            values[HostRow::Charset] = QStringLiteral("NONE");
            wizard->tlDatabases->addTopLevelItem(new QTreeWidgetItem(values));
        }
    };
    QList<bool> offered;
    int asked = 0;
    QList<int> answers;
    // Replaces the alias question: it records whether an answer for all was offered and hands out
    // the prepared answers in turn. The list must hold one answer for each question expected, as
    // takeFirst needs a list that is not empty.
    e->AskAliasAction = [&](QString &, bool AskForAll) {
        offered << AskForAll;
        ++asked;
        return answers.takeFirst();
    };
    // Here x conflicts and is answered with Replace All, "new" has no conflict and is added, and y
    // and z are replaced without a question. Replaced registrations keep their places and the
    // added one goes to the end, which gives Sales, x, y, z, new.
    rows({"x", "new", "y", "z"});
    answers = {aaReplaceAll};
    e->RegisterHostRows(wizard.get());
    EXPECT_EQ(asked, 1) << "Replace All answers the later conflicts";
    EXPECT_EQ(Aliases(), QStringList({"Sales", "x", "y", "z", "new"}));
    for (const char *alias : {"x", "y", "z"}) {
        TMyDatabase *d = RegisteredDatabases()->FindByAlias(QLatin1String(alias));
        EXPECT_EQ(d->GetName(), QStringLiteral("db_") + QLatin1String(alias));
        EXPECT_EQ(d->GetHost(), QStringLiteral("h2"));
        EXPECT_EQ(d->GetPort(), QStringLiteral("3310"));
    }
    EXPECT_NE(e->FindDatabaseNode(e->tlObjects, RegisteredDatabases()->FindByAlias(QStringLiteral("new"))), nullptr);
    EXPECT_TRUE(StoredAliases().contains(QStringLiteral("new")));

    // A single Skip stops offering "for all"; Abort keeps what was registered before it.
    asked = 0;
    offered.clear();
    // Here u is added, x is asked about with "for all" on offer and skipped, and y is asked about
    // without that offer and aborts the run. The row zz is never reached, so only u joins the
    // list.
    rows({"u", "x", "y", "zz"});
    answers = {aaSkip, aaAbort};
    e->RegisterHostRows(wizard.get());
    EXPECT_EQ(offered, QList<bool>({true, false}));
    EXPECT_EQ(Aliases(), QStringList({"Sales", "x", "y", "z", "new", "u"}));
    EXPECT_TRUE(StoredAliases().contains(QStringLiteral("u"))) << "rows before an abort are stored too";
}

TEST_F(ExplorerConnectTest, DoubleClickAndEnterByNodeKind)
{
    QStringList opened;
    // The opener is replaced by one that notes the table's name, so the test sees which tables
    // would be opened without creating an editor.
    ShellOpeners().OpenTableEditor = [&](const QString &Name, TMyDatabase *) { opened << Name; };
    TfmDBExplorer *e = Make();
    TExplorerNode *node = e->FindDatabaseNode(e->tlObjects, sales);
    e->tlObjects->FocusNode(node);
    e->tlObjects->setFocus();
    QTest::keyClick(e->tlObjects, Qt::Key_Return);
    ASSERT_TRUE(sales->GetConnected()) << "Enter on a database connects it";
    TExplorerNode *tables = e->FindGroupNode(sales, otTable);
    // Enter on a group must not reach the table editor. The group is collapsed first, so the key
    // meets a closed node with children.
    tables->setExpanded(false);
    e->tlObjects->FocusNode(tables);
    QTest::keyClick(e->tlObjects, Qt::Key_Return);
    EXPECT_TRUE(opened.isEmpty());
    e->tlObjectsDblClick(Table(e, QStringLiteral("c")));
    EXPECT_EQ(opened, QStringList({"c"}));

    // The Project tree: a disconnected database connects, folders do nothing.
    ASSERT_TRUE(e->DisconnectDatabase(sales));
    e->tlProjectsDblClick(e->FindDatabaseNode(e->tlProjects, sales));
    EXPECT_TRUE(sales->GetConnected());

    // The Recent page connects first, then opens the editor.
    e->AddRecentObject(sales, QStringLiteral("a"), otTable);
    ASSERT_TRUE(e->DisconnectDatabase(sales));
    e->tlRecentDblClick(e->tlRecent->Top(0));
    EXPECT_TRUE(sales->GetConnected());
    EXPECT_EQ(opened, QStringList({"c", "a"}));
}

TEST_F(ExplorerConnectTest, TheHintDescribesDatabasesAndClearsOverObjects)
{
    TfmDBExplorer *e = Make();
    ASSERT_TRUE(e->ConnectDatabase(sales));
    TExplorerNode *node = e->FindDatabaseNode(e->tlObjects, sales);
    // A node inside a collapsed group has no rectangle, so the group is expanded before the mouse
    // is moved over table "a".
    e->FindGroupNode(sales, otTable)->setExpanded(true);
    e->tlObjectsMouseMove(e->tlObjects->visualItemRect(node).center());
    // The lines of the hint are separated by a space and a line break and each begins with a
    // space, hence the expected texts with a leading blank.
    const QStringList lines = e->tlObjects->toolTip().split(QStringLiteral(" \n"));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral(" Alias: Sales"));
    EXPECT_EQ(lines[1], QStringLiteral(" Database Name: ") + db.name());
    EXPECT_EQ(lines[3], QStringLiteral(" Port: ") + sales->GetPort());
    EXPECT_EQ(lines[6], QStringLiteral(" Server: ") + sales->ServerVersionText());
    e->tlObjectsMouseMove(e->tlObjects->visualItemRect(Table(e, QStringLiteral("a"))).center());
    EXPECT_TRUE(e->tlObjects->toolTip().isEmpty());
    // Back on the database: shown again, once.
    e->tlObjectsMouseMove(e->tlObjects->visualItemRect(node).center());
    // A marker text replaces the real hint. Moving one pixel within the same node must leave it,
    // which shows that the hint is set when the node changes and not on each mouse move.
    e->tlObjects->setToolTip(QStringLiteral("kept"));
    e->tlObjectsMouseMove(e->tlObjects->visualItemRect(node).center() + QPoint(1, 0));
    EXPECT_EQ(e->tlObjects->toolTip(), QStringLiteral("kept")) << "the same node keeps its hint";
}

TEST_F(ExplorerConnectTest, RenamingTablesOnTheServerAndFolders)
{
    TfmDBExplorer *e = Make();
    ASSERT_TRUE(e->ConnectDatabase(sales));
    TExplorerNode *a = Table(e, QStringLiteral("a"));
    e->tlObjects->FocusNode(a);
    // In place: the editor's text goes to the server.
    e->tlObjects->editItem(a);
    // Qt makes the in-place editor a child of the tree's viewport, so it is found there once
    // editItem has opened it.
    auto *editor = e->tlObjects->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("a2"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over once control is back in the event loop.
    for (int i = 0; i < 200 && a->Caption() != QStringLiteral("a2"); ++i)
        QTest::qWait(10);
    EXPECT_EQ(a->Caption(), QStringLiteral("a2"));
    EXPECT_EQ(a->Record()->Caption, QStringLiteral("a2"));
    EXPECT_EQ(db.column(QStringLiteral("SHOW TABLES")), QStringList({"a2", "c"}));

    // Refused by the server: the old caption comes back after the error.
    e->EditOldName = QStringLiteral("a2");
    const QStringList error = Boxes(1, mrOk, [&] { e->tlObjectsEdited(a, QStringLiteral("c")); });
    ASSERT_EQ(error.size(), 1);
    EXPECT_TRUE(error[0].contains(QStringLiteral("exists"))) << error[0].toStdString();
    EXPECT_EQ(a->Caption(), QStringLiteral("a2"));
    // The same name does nothing (no statement, no box).
    e->tlObjectsEdited(a, QStringLiteral("a2"));
    EXPECT_EQ(a->Caption(), QStringLiteral("a2"));

    // Folders: a backslash is refused, it would split the registry key.
    TExplorerNode *project = e->FindDatabaseNode(e->tlProjects, sales);
    e->SetCurrentTree(e->tlProjects);
    e->tlProjects->FocusNode(project);
    e->NewFolder(false);
    TExplorerNode *folder = project->Child(0);
    // The C++ literal stands for x\y. As a registry path that would be a key y inside a key x, not
    // one folder name.
    Boxes(1, mrOk, [&] { e->tlProjects->OnEdited(folder, QStringLiteral("x\\y")); });
    EXPECT_EQ(folder->Caption(), QStringLiteral("New Folder"));
    e->tlProjects->OnEdited(folder, QStringLiteral("Mine"));
    EXPECT_EQ(folder->Caption(), QStringLiteral("Mine"));
}

TEST_F(ExplorerConnectTest, ACommandGivenWhileACaptionIsEditedEndsTheEditWithoutItsText)
{
    TfmDBExplorer *e = Make();
    ASSERT_TRUE(e->ConnectDatabase(sales));
    e->SetCurrentTree(e->tlObjects);
    TExplorerNode *a = Table(e, QStringLiteral("a"));
    e->tlObjects->FocusNode(a);
    e->tlObjects->setFocus();
    e->tlObjects->editItem(a);
    auto *editor = e->tlObjects->viewport()->findChild<QLineEdit *>();
    // Both parts are needed: the editor exists, and the tree itself says it is editing. Otherwise
    // the later check that editing has ended would prove nothing.
    ASSERT_TRUE(editor && e->tlObjects->Editing());
    editor->setText(QStringLiteral("typed"));
    // A command by its key, as the edit goes on: the edit ends without its text, and the focus
    // leaving the tree afterwards renames nothing.
    e->aToggleSQLA->Execute();
    EXPECT_FALSE(e->tlObjects->Editing());
    // A second window takes the focus, since losing the focus is what would normally make Qt's
    // item view commit an open editor. The short wait lets those events run before the caption and
    // the server's tables are compared.
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    elsewhere.setFocus();
    QTest::qWait(20);
    EXPECT_EQ(a->Caption(), QStringLiteral("a"));
    EXPECT_EQ(db.column(QStringLiteral("SHOW TABLES")), QStringList({"a", "c"}));
}

TEST_F(ExplorerConnectTest, DraggingReordersDatabasesAndCopiesIntoFolders)
{
    Register(QStringLiteral("B"));
    Register(QStringLiteral("C"));
    Register(QStringLiteral("D"));
    TfmDBExplorer *e = Make();
    const auto node = [&](const QString &Alias) {
        return e->FindDatabaseNode(e->tlObjects, RegisteredDatabases()->FindByAlias(Alias));
    };
    // Two places down lands after the target, up lands before it; the registered order follows.
    EXPECT_TRUE(Drag(e->tlObjects, node("Sales"), e->tlObjects, node("C")));
    EXPECT_EQ(Captions(e->tlObjects), QStringList({"B", "C", "Sales", "D"}));
    EXPECT_EQ(Aliases(), QStringList({"B", "C", "Sales", "D"}));
    EXPECT_EQ(Captions(e->tlProjects), QStringList({"B", "C", "Sales", "D"}));
    EXPECT_TRUE(Drag(e->tlObjects, node("D"), e->tlObjects, node("C")));
    EXPECT_EQ(Aliases(), QStringList({"B", "D", "C", "Sales"}));
    EXPECT_EQ(Captions(e->tlObjects), Aliases());

    // Tables into a Project folder: ordinal order, a second drop only focuses the copy.
    db.exec(QStringLiteral("CREATE TABLE b (id INT)"));
    // SetUp has made a table "c" already, so this needs a server that tells table names apart by
    // case.
    db.exec(QStringLiteral("CREATE TABLE C (id INT)"));
    ASSERT_TRUE(e->ConnectDatabase(sales));
    TExplorerNode *project = e->FindDatabaseNode(e->tlProjects, sales);
    e->SetCurrentTree(e->tlProjects);
    e->tlProjects->FocusNode(project);
    e->NewFolder(false);
    TExplorerNode *folder = project->Child(0);
    e->FindGroupNode(sales, otTable)->setExpanded(true);
    e->SetPageMode(1); // both trees on the screen
    // Dropped as b, C, a and expected as C, a, b. Ordinal order puts capitals first, so the result
    // matches neither the order of the drops nor an order that ignores case, which would be a, b,
    // C.
    for (const char *name : {"b", "C", "a"})
        ASSERT_TRUE(Drag(e->tlObjects, Table(e, QLatin1String(name)), e->tlProjects, folder)) << name;
    ASSERT_EQ(Captions(e->tlProjects, folder), QStringList({"C", "a", "b"}));
    EXPECT_EQ(folder->Child(1)->Record()->Database, sales);
    EXPECT_EQ(folder->Child(1)->childCount(), 2) << "its Fields and Indices come along";
    EXPECT_TRUE(Drag(e->tlObjects, Table(e, QStringLiteral("b")), e->tlProjects, folder));
    EXPECT_EQ(folder->childCount(), 3);
    // The copy of b is the third child, and the repeated drop moves the focus there. The drop
    // still counts as taken although the folder keeps its three children.
    EXPECT_EQ(e->tlProjects->FocusedNode(), folder->Child(2));

    // A field of another database is refused; so is a group.
    TMyDatabase *other = RegisteredDatabases()->FindByAlias(QStringLiteral("B"));
    ASSERT_TRUE(e->ConnectDatabase(other));
    TExplorerNode *otherTables = e->FindGroupNode(other, otTable);
    otherTables->setExpanded(true);
    // The path goes from the first table to its first group, the Fields, and from there to the
    // first field. Each level is expanded so that the dragged node is really shown.
    TExplorerNode *otherTable = otherTables->Child(0);
    otherTable->setExpanded(true);
    otherTable->Child(0)->setExpanded(true);
    EXPECT_FALSE(Drag(e->tlObjects, otherTable->Child(0)->Child(0), e->tlProjects, folder));
    EXPECT_FALSE(Drag(e->tlObjects, otherTables, e->tlProjects, folder));
    EXPECT_EQ(folder->childCount(), 3);
}

TEST_F(ExplorerConnectTest, WindowsPageGroupsByDatabaseAndQuickJumpShowsHiddenDatabases)
{
    TfmDBExplorer *e = Make();
    ASSERT_TRUE(e->ConnectDatabase(sales));
    for (const char *name : {"a", "c"}) {
        auto *window = CreateForm<TestDBWindow>(otTable);
        window->OpenObject(QLatin1String(name), sales);
        window->show();
        // The windows page lists what the window manager knows, so the test adds each window to it
        // by hand.
        manager.AddWindow(window);
    }
    e->pcMain->setCurrentWidget(e->tlWindows);
    ASSERT_EQ(e->tlWindows->TopCount(), 1);
    TExplorerNode *group = e->tlWindows->Top(0);
    EXPECT_EQ(group->Caption(), QStringLiteral("Sales"));
    EXPECT_EQ(Captions(e->tlWindows, group), QStringList({"a", "c"}));
    // Both start with values that differ from the expected ones, so NodeStyle has to set them. The
    // count is the number of windows under the group.
    bool bold = false;
    int count = 0;
    e->NodeStyle(group, bold, count);
    EXPECT_TRUE(bold);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(e->tlWindows->FocusedNode(), group->Child(1)) << "the active window";
    // The focus is moved to "a" first, as the close action works on the focused entry and not on
    // the active window, which is "c".
    e->tlWindows->FocusNode(group->Child(0));
    e->aCloseWindow->OnExecute(e->aCloseWindow);
    FlushDeletes();
    EXPECT_EQ(Captions(e->tlWindows, e->tlWindows->Top(0)), QStringList({"c"}));

    // Quick jump to a disconnected database while those are hidden shows them and focuses it.
    TMyDatabase *other = Register(QStringLiteral("Other"));
    e->SetHideDisconnected(true);
    ASSERT_EQ(e->FindDatabaseNode(e->tlObjects, other), nullptr);
    e->SetCurrentTree(e->tlObjects);
    e->pmDBPopup();
    // Both registrations are in the menu although one of them has no node at the moment. The
    // second entry is Other, in the order of registration.
    ASSERT_EQ(e->pmDB->actions().size(), 2);
    EXPECT_EQ(e->pmDB->actions()[1]->text(), QStringLiteral("Other - [") + db.name() + QLatin1Char(']'));
    e->pmDB->actions()[1]->trigger();
    EXPECT_FALSE(e->HideDisconnected);
    EXPECT_EQ(e->tlObjects->FocusedNode(), e->FindDatabaseNode(e->tlObjects, other));

    // Jumping to a group of the focused database.
    e->tlObjects->FocusNode(e->FindDatabaseNode(e->tlObjects, sales));
    e->JumpToGroup(otUDF);
    EXPECT_EQ(e->tlObjects->FocusedNode(), e->FindGroupNode(sales, otUDF));
}

TEST_F(ExplorerConnectTest, WindowListShowsTheToDoAndNewsWindowsAndCloseAllClosesThem)
{
    TfmDBExplorer *e = Make();
    ASSERT_TRUE(e->ConnectDatabase(sales));
    auto *editor = CreateForm<TestDBWindow>(otTable);
    editor->OpenObject(QStringLiteral("a"), sales);
    editor->show();
    manager.AddWindow(editor);
    ShowToDoWindow(sales);
    ShowNewsWindow(false);
    ASSERT_TRUE(ToDoWindow() && NewsWindow());
    e->ShowWindowsPage();
    EXPECT_EQ(Captions(e->tlWindows), QStringList({"Sales", "To Do Items", "Tidewell Direct"}));

    // Each closes from the list like the others; they belong to no database.
    e->tlWindows->FocusNode(e->tlWindows->Top(2));
    // The third entry belongs to no database. Closing the window itself is therefore possible,
    // while closing all windows of a database has nothing to act on and is disabled.
    e->alDBExplorer->UpdateActions();
    EXPECT_TRUE(e->aCloseWindow->isEnabled());
    EXPECT_FALSE(e->aCloseAllDBWindows->isEnabled());
    e->aCloseWindow->trigger();
    FlushDeletes();
    EXPECT_EQ(NewsWindow(), nullptr);
    EXPECT_EQ(Captions(e->tlWindows), QStringList({"Sales", "To Do Items"}));

    // Opened again so that Close All meets all three kinds at once: a database window, the To Do
    // window and the news window.
    ShowNewsWindow(false);
    QPointer<QWidget> editorGone(editor);
    e->aCloseAll->trigger();
    FlushDeletes();
    EXPECT_EQ(ToDoWindow(), nullptr);
    EXPECT_EQ(NewsWindow(), nullptr);
    EXPECT_TRUE(editorGone.isNull());
    EXPECT_EQ(e->tlWindows->TopCount(), 0) << "the page follows";
}

// Tunnelled registrations through a real sshd: sharing, the conflict question, a refused password.
struct ExplorerTunnelTest : ExplorerConnectTest {
    void SetUp() override
    {
        ExplorerConnectTest::SetUp();
        // Without this variable no running SSH agent is found, so the keys of whoever runs the
        // tests play no part in the login.
        qunsetenv("SSH_AUTH_SOCK");
        sshd.Start(QStringLiteral("host_a"));
        SetSSHPort(sshd.Port());
        SetSSHClientDir(sshd.ClientDir());
        SetSSHTimeout(10);
        // Accepts the host key of the test server without a dialog, which would otherwise wait for
        // an answer.
        SetSSHHostKeyQuestion([](const TSshHostKeyInfo &) { return true; });
    }
    void TearDown() override
    {
        // The databases are disconnected first, while the explorer still exists, as each gives its
        // share of the tunnel back. A test may end before Make, hence the check. The loop after it
        // drops shares that a failed test left over, so the next test starts from zero.
        for (int i = 0; i < RegisteredDatabases()->Count(); ++i)
            if (explorer)
                explorer->DisconnectDatabase(RegisteredDatabases()->GetItem(i));
        while (SSHUseCount() > 0)
            DisconnectSSH();
        SetSSHHostKeyQuestion(nullptr);
        SetSSHClientDir(QString());
        SetSSHPort(22);
        ExplorerConnectTest::TearDown();
    }
    // A registration that reaches the test server through the tunnel on LocalPort.
    TMyDatabase *Tunnelled(const QString &Alias, int LocalPort)
    {
        TMyDatabase *d = Register(Alias);
        d->SetHost(QStringLiteral("127.0.0.1"));
        d->SetPort(QString::number(LocalPort));
        d->SSHEnabled = true;
        d->SSHRemoteHost = QStringLiteral("127.0.0.1");
        d->SSHLogin = sshfixtures::UserName();
        d->SSHForwardHost = tidewell::test::Server().host;
        d->SSHRemotePort = int(tidewell::test::Server().port);
        return d;
    }
    sshfixtures::SshServer sshd;
};

TEST_F(ExplorerTunnelTest, EqualTunnelsShareAndADifferentOneAsksFirst)
{
    // T1 and T2 have the same settings including the local port, so they can share one tunnel. T3
    // differs in its local port alone, which is enough to make it another tunnel.
    const int port1 = sshfixtures::FreePort();
    TMyDatabase *first = Tunnelled(QStringLiteral("T1"), port1);
    TMyDatabase *second = Tunnelled(QStringLiteral("T2"), port1);
    TMyDatabase *third = Tunnelled(QStringLiteral("T3"), sshfixtures::FreePort());
    TfmDBExplorer *e = Make();
    ASSERT_TRUE(e->ConnectDatabase(first));
    EXPECT_EQ(SSHUseCount(), 1);
    EXPECT_TRUE(Boxes(0, mrOk, [&] { EXPECT_TRUE(e->ConnectDatabase(second)); }).isEmpty()) << "no question";
    EXPECT_EQ(SSHUseCount(), 2);

    // Another local port is another tunnel: one question for both; No changes nothing.
    const QString question = QStringLiteral("Previous SSH connection is currently active. Do you want to drop it?");
    // No keeps the two connections and their count of 2, and the third is not connected. Yes,
    // below, disconnects both users of the old tunnel before the new one is opened, so the count
    // goes from 2 to 1 and not to 3.
    EXPECT_EQ(Boxes(1, mrNo, [&] { EXPECT_FALSE(e->ConnectDatabase(third)); }), QStringList({question}));
    EXPECT_TRUE(first->GetConnected() && second->GetConnected());
    EXPECT_FALSE(third->GetConnected());
    EXPECT_EQ(SSHUseCount(), 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Boxes(1, mrYes, [&] { EXPECT_TRUE(e->ConnectDatabase(third)); }), QStringList({question}));
    EXPECT_FALSE(first->GetConnected());
    EXPECT_FALSE(second->GetConnected());
    EXPECT_EQ(e->FindDatabaseNode(e->tlObjects, first)->ImageIndex(), 1);
    EXPECT_TRUE(third->GetConnected());
    EXPECT_EQ(SSHUseCount(), 1);

    // A refused password gives the tunnel's share back.
    ASSERT_TRUE(e->DisconnectDatabase(third));
    EXPECT_EQ(SSHUseCount(), 0);
    third->SetPassword(QStringLiteral("not the password"));
    // The tunnel opens before the database refuses the password, so the failure has to release a
    // share already taken. A count of zero and no tunnel object show that it did.
    EXPECT_EQ(Boxes(1, mrOk, [&] { EXPECT_FALSE(e->ConnectDatabase(third)); }).size(), 1);
    EXPECT_EQ(SSHUseCount(), 0);
    EXPECT_EQ(SSHTunnel(), nullptr);
}

} // namespace
