// The main window's commands on a running program: their enabling at idle, the table and
// function buttons, the server commands (ping, drop database, flush, shutdown) and the Help
// menu's links.
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "model/MySQLRepository.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "shell/AppStart.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "shell/SplashF.h"
#include "shell/WindowsManager.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/DBWindowFixtures.h"
#include "tests/shell/ProgramFixtures.h"
#include "tests/shell/UrlRecorder.h"
#include "tests/support/OwnServer.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QLabel>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using dbwindowfixtures::TestDBWindow;
using tidewell::test::OwnServer;

namespace {

// The text of a message box.
QString MessageText(QDialog *Dialog)
{
    // A box without such a label gives a readable marker instead of a null pointer, so the
    // comparison fails with a clear message.
    auto *label = Dialog->findChild<QLabel *>(QStringLiteral("Message"));
    return label ? label->text() : QStringLiteral("<no message>");
}

// A step of shellfixtures::AnswerDialogs that records the box's text and answers Result.
std::function<void(QDialog *)> Answer(QStringList &Texts, int Result)
{
    // The list is held by reference and must outlive the dialogs, while Result is copied. Calling
    // done closes the box and hands Result to the code that opened it.
    return [&Texts, Result](QDialog *Dialog) {
        Texts << MessageText(Dialog);
        Dialog->done(Result);
    };
}

// Runs the whole program inside the test process, once per test. A test may change openers first,
// then calls Start, and after that builds its databases with Register and Connect. TearDown ends
// the program again.
struct MainCommandsTest : ::testing::Test {
    void SetUp() override
    {
        // The language folder is an empty temporary one, so the program starts without languages,
        // as the check on aSelectLanguage expects.
        shellfixtures::PrepareProgramStart(languages.path());
        InstallExplorerOpeners();
    }
    void TearDown() override { shellfixtures::EndProgram(); }

    // The running program after its start timer.
    TfmMain *Start()
    {
        AppSettings().Save();
        CreateApplicationForms();
        // These are EXPECT checks because the ASSERT macros return without a value, which a
        // function with a result does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(fmMain));
        // Start returns once the main window's timer has stopped, so that no test triggers a
        // command in the middle of the start.
        EXPECT_TRUE(modaldriver::WaitUntil([] { return !fmMain->Timer->isActive(); }));
        return fmMain;
    }
    TfmDBExplorer *Explorer() const { return TfmDBExplorer::Instance(); }
    // A registration in the explorer's tree: database Name on the test server, or on Server.
    TMyDatabase *Register(const QString &Alias, const QString &Name, const OwnServer *Server = nullptr)
    {
        TMyDatabase *database = dmGlobal->Repository->AddDatabase();
        database->SetAlias(Alias);
        if (Server)
            Server->Configure(database, Name);
        else
            ConfigureRegistration(database, Name);
        // Focus looks the node up in this tree, so a database left out of it could not be made the
        // current one. Nothing is connected yet.
        Explorer()->AddDatabaseToTree(database);
        return database;
    }
    // Connects through the explorer and focuses the database's node (it becomes the current one).
    void Connect(TMyDatabase *Database)
    {
        // An ASSERT in a helper leaves only the helper. After a failed connection Focus is
        // skipped, but the calling test goes on to its next line.
        ASSERT_TRUE(Explorer()->ConnectDatabase(Database)) << Database->Alias().toStdString();
        Focus(Database);
    }
    void Focus(TMyDatabase *Database)
    {
        TExplorerNode *node = Explorer()->FindDatabaseNode(Explorer()->tlObjects, Database);
        ASSERT_TRUE(node);
        Explorer()->SetCurrentTree(Explorer()->tlObjects);
        Explorer()->tlObjects->FocusNode(node);
        // A database that is not connected is not made current here. The idle pass that follows
        // then sets the commands for the new state.
        if (Database->GetConnected())
            dmGlobal->SetCurrentDatabase(Database);
        Idle();
    }
    // The event loop waits once: its idle pass enables the commands.
    static void Idle()
    {
        // The loop has to run out of events to reach its idle pass, so it is kept going for 30 ms
        // and then ended by the timer.
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Every opener a main window command waits for, doing nothing.
    static void InstallEveryOpener()
    {
        // This is a reference to the program's own table, so the assignments replace openers for
        // the whole program and not for a copy.
        TShellOpeners &o = ShellOpeners();
        // The first function says that no window belongs to the tool and the second creates none,
        // so a command counts as installed without opening anything.
        const TDBToolClass tool{[](const TfmChild *) { return false; }, [] { return static_cast<TfmDBDepend *>(nullptr); }};
        o.SQLEditor = o.SQLBuilder = o.VisualDD = o.HTMLReport = tool;
        o.ShowPrintMetadata = o.ShowUserManager = o.ShowServerProperties = o.ShowBackupWizard = [](TMyDatabase *) {};
        o.ShowRestoreWizard = o.ShowAnalyzeTablesWizard = o.ShowCheckTablesWizard = [](TMyDatabase *) {};
        o.ShowRepairTablesWizard = o.ShowOptimizeTablesWizard = o.ShowGrantManager = [](TMyDatabase *) {};
        o.OpenNewUDFEditor = [](TMyDatabase *) {};
        o.ShowReportDesigner = o.ShowExtractMetadataWizard = o.ShowTransferDatabaseWizard = [] {};
        o.ShowSQLMonitor = o.ShowEditorOptions = o.ShowKeyTemplates = [] {};
        o.OpenScriptFile = [](const QString &) {};
        o.CreateNewTable = [](TMyDatabase *, bool) {};
        // Returning false here and in the next two openers reports that nothing was created, so
        // the command has nothing to go on with.
        o.ShowNewObjectDialog = [](int &, bool &, QString &, QString &, TMyDatabase *&) { return false; };
        o.DuplicateObject = [](int, const QString &, const QString &, TMyDatabase *&) { return false; };
        o.CreateDatabaseWizard = [](TMyDatabase *, bool &) { return false; };
    }

    QTemporaryDir languages;
    tidewell::test::TestDatabase db;
};

// ---- enabling ----

TEST_F(MainCommandsTest, EnablingAtIdleFollowsRegistrationsConnectionsTheCurrentDatabaseAndWindows)
{
    // A command without its opener stays disabled whatever the databases are, so all openers are
    // installed before the rules are checked.
    InstallEveryOpener();
    TfmMain *m = Start();
    // The rules name what a command waits for: nothing, a connection anywhere, a current database,
    // a current one that is no system database, a registration, or an open window.
    enum TRule { Always, AnyConnected, Current, CurrentConnected, DropRule, Registered, Windows };
    const struct {
        QAction *Item;
        TRule Rule;
    } commands[] = {
        {m->aSQLEditor, AnyConnected},      {m->aNewSQLEditor, AnyConnected},   {m->aPrintMetadata, AnyConnected},
        {m->aExtractMetaData, AnyConnected}, {m->aUserManager, Always},          {m->aReportDesigner, Always},
        {m->aSQLScript, Always},            {m->aSQLMonitor, Always},           {m->aWindowList, Always},
        {m->aSetDefaults, Always},          {m->aEnvOpt, Always},               {m->aEditorOpt, Always},
        {m->aVisualOptions, Always},        {m->aExtTools, Always},             {m->aKeyTempl, Always},
        {m->aPlugOptions, Always},          {m->aSaveSettings, Always},         {m->aDBExplorer, Always},
        {m->bbExit, Always},                {m->aGrantManager, Current},        {m->aQueryBuilder, Current},
        {m->bbNewQueryBuilder, Current},    {m->aHTMLReport, Current},          {m->aVisualDD, Current},
        {m->aTransferDB, Current},          {m->aPingServer, Current},          {m->aShutdownServer, Current},
        {m->siFlush, Current},              {m->bbTable, Current},              {m->bbUDF, Current},
        {m->aNewObject, CurrentConnected},  {m->aDuplObject, CurrentConnected}, {m->aToDo, CurrentConnected},
        {m->aDropDB, DropRule},             {m->aBackup, Registered},           {m->aRestore, Registered},
        {m->aAnalyze, Registered},          {m->aCheck, Registered},            {m->aRepair, Registered},
        {m->aOptimize, Registered},         {m->aServerProperties, Registered}, {m->aCascade, Windows},
        {m->aMinimize, Windows},            {m->aTileHor, Windows},             {m->aTileVert, Windows},
        {m->aCloseAll, Windows},            {m->aPrevWindow, Windows},          {m->aNextWindow, Windows},
        {m->siClose, Windows},
    };
    // The flags describe the state the test has just built. They are written by hand and not asked
    // from the program, so the expected result does not depend on it.
    struct TState {
        const char *What;
        bool Registered, Connected, Current, System, Windows;
    };
    const auto expect = [](TRule Rule, const TState &s) {
        switch (Rule) {
        case Always: return true;
        case AnyConnected: return s.Connected;
        // Both rules give the same answer because the current database is a connected one in every
        // state this test builds.
        case Current:
        case CurrentConnected: return s.Current;
        case DropRule: return s.Current && !s.System;
        case Registered: return s.Registered;
        case Windows: return s.Windows;
        }
        return false;
    };
    // Enabling is worked out when the program is idle, so the pass must run before the states are
    // compared.
    const auto check = [&](const TState &s) {
        Idle();
        for (const auto &c : commands)
            EXPECT_EQ(c.Item->isEnabled(), expect(c.Rule, s)) << s.What << ": " << c.Item->objectName().toStdString();
    };

    check({"nothing registered", false, false, false, false, false});
    TMyDatabase *sales = Register(QStringLiteral("Sales"), db.name());
    check({"registered, none connected", true, false, false, false, false});
    Connect(sales);
    check({"connected and current", true, true, true, false, false});
    TMyDatabase *system = Register(QStringLiteral("System"), QStringLiteral("mysql"));
    // Connecting also makes the mysql database current. The expected states differ from the step
    // before in one command, aDropDB, which goes off.
    Connect(system);
    check({"the current one is mysql", true, true, true, true, false});
    // Sales is made current again, so the window state below differs from the earlier connected
    // state by the open window alone.
    Focus(sales);
    auto *window = CreateForm<TestDBWindow>(otTable);
    window->OpenObject(QStringLiteral("t1"), sales);
    ASSERT_TRUE(modaldriver::WaitUntil([] { return WindowsManager->Count() == 1; }));
    check({"a window open", true, true, true, false, true});
    // No window is closed by hand, yet the next state expects none: the editor of t1 goes when its
    // database is disconnected.
    ASSERT_TRUE(Explorer()->DisconnectDatabase(sales));
    ASSERT_TRUE(Explorer()->DisconnectDatabase(system));
    // The current database is cleared here, because the last state expects the commands that need
    // one to be off.
    dmGlobal->SetCurrentDatabase(nullptr);
    check({"none connected again", true, false, false, false, false});

    // A command whose window is not installed stays disabled; the table button follows its opener
    // only for creating.
    Connect(sales);
    ShellOpeners().ShowUserManager = nullptr;
    ShellOpeners().ShowPrintMetadata = nullptr;
    ShellOpeners().CreateNewTable = nullptr;
    Idle();
    EXPECT_FALSE(m->aUserManager->isEnabled());
    EXPECT_FALSE(m->aPrintMetadata->isEnabled());
    EXPECT_FALSE(m->bbTable->isEnabled());
    // Showing an editor that is already open needs no CreateNewTable, so the button comes back on
    // although that opener is still null.
    AppSettings().SetControlBtnsAction(bacShowLast);
    Idle();
    EXPECT_TRUE(m->bbTable->isEnabled());

    // Languages and external tools.
    EXPECT_FALSE(m->aSelectLanguage->isEnabled());
    EXPECT_FALSE(m->siExternalTools->isEnabled());
    TAppLanguage *language = AppSettings().GetLanguages()->Add();
    language->Name = QStringLiteral("Test");
    TExtTool *tool = AppSettings().GetExternalTools()->Items.Add();
    tool->Name = QStringLiteral("Editor");
    tool->ProgramFile = QStringLiteral("/bin/true");
    // The external tools menu is built from the settings on request, so it is rebuilt after the
    // tool is added and before its enabling is checked.
    m->BuildExternalToolsMenu();
    Idle();
    EXPECT_TRUE(m->aSelectLanguage->isEnabled());
    EXPECT_TRUE(m->siExternalTools->isEnabled());
}

// ---- the table and function buttons ----

TEST_F(MainCommandsTest, TableAndFunctionButtonsCreateOrShowTheNextEditorOfTheCurrentDatabase)
{
    // The number is the object kind as CreateOrOpenObject and BuildObjectsMenu take it: 1 for
    // tables and 2 for functions.
    QList<QPair<int, TMyDatabase *>> created;
    ShellOpeners().CreateNewTable = [&](TMyDatabase *Database, bool Show) {
        EXPECT_TRUE(Show);
        created << qMakePair(1, Database);
    };
    ShellOpeners().OpenNewUDFEditor = [&](TMyDatabase *Database) { created << qMakePair(2, Database); };
    TfmMain *m = Start();
    EXPECT_EQ(m->bbTable->Caption(), QStringLiteral("Create new table"));
    EXPECT_EQ(m->bbUDF->Caption(), QStringLiteral("Create new UDF"));
    EXPECT_EQ(m->bbUDF->Hint(), m->bbUDF->Caption());

    // Nothing without a current database.
    m->CreateOrOpenObject(1);
    EXPECT_TRUE(created.isEmpty());
    TMyDatabase *sales = Register(QStringLiteral("Sales"), db.name());
    // Connecting makes Sales the current database, which is the one both openers must be handed.
    Connect(sales);
    Idle();
    m->bbTable->trigger();
    m->bbUDF->trigger();
    EXPECT_EQ(created, (QList<QPair<int, TMyDatabase *>>{{1, sales}, {2, sales}}));

    // The option changed in the options dialog captions the buttons again.
    AppSettings().SetControlBtnsAction(bacShowLast);
    m->UpdateControlButtonCaptions();
    EXPECT_EQ(m->bbTable->Caption(), QStringLiteral("Open last table"));
    EXPECT_EQ(m->bbUDF->Caption(), QStringLiteral("Open last UDF"));

    // Opens a test window of the given kind for Sales and waits until its frame is on screen, so
    // that the windows are registered one after another in the order of the calls.
    const auto open = [&](int Type, const QString &Name) {
        auto *window = CreateForm<TestDBWindow>(Type);
        window->OpenObject(Name, sales);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->Frame()));
        return window;
    };
    // The order is editor, t1, f1, t2. A function editor stands between the two table editors, so
    // a search for the next table has to go by kind and not just take the next window.
    TestDBWindow *editor = open(otSQLEditor, QStringLiteral("SQL Editor"));
    TestDBWindow *table1 = open(otTable, QStringLiteral("t1"));
    TestDBWindow *udf = open(otUDF, QStringLiteral("f1"));
    TestDBWindow *table2 = open(otTable, QStringLiteral("t2"));
    ASSERT_EQ(WindowsManager->Count(), 4);

    // No active window: nothing, even with table editors open.
    WindowsManager->SetActiveWindow(nullptr);
    m->bbTable->trigger();
    EXPECT_EQ(WindowsManager->ActiveWindow(), nullptr);
    // The SQL Editor active: the first table editor after it, then the next; functions likewise.
    WindowsManager->SetActiveWindow(editor);
    m->bbTable->trigger();
    EXPECT_EQ(WindowsManager->ActiveWindow(), table1);
    m->bbTable->trigger();
    EXPECT_EQ(WindowsManager->ActiveWindow(), table2);
    // The active window is t2, the last of the four. The function editor stands before it, so the
    // search has to go on from the start of the list to find f1.
    m->bbUDF->trigger();
    EXPECT_EQ(WindowsManager->ActiveWindow(), udf);
    // The two entries are those from the first part of the test, when the buttons were still set
    // to create.
    EXPECT_EQ(created.size(), 2) << "nothing created while showing the last";

    // The drop-down lists the open editors of its kind and then the button's own command.
    m->BuildObjectsMenu(1);
    QStringList captions;
    for (int i = 0; i < m->pmObjects->ItemLinks().Count(); ++i)
        captions << static_cast<TBarItem *>(m->pmObjects->ItemLinks().Item(i))->Caption();
    EXPECT_EQ(captions, (QStringList{"t1", "t2", "Show next..."}));
    // The active window is f1, and the next table after it would be t2. Getting t1 shows that an
    // entry activates its own window.
    static_cast<TBarItem *>(m->pmObjects->ItemLinks().Item(0))->trigger();
    EXPECT_EQ(WindowsManager->ActiveWindow(), table1);
    m->BuildObjectsMenu(2);
    // One open function editor and the button's own command make two entries.
    ASSERT_EQ(m->pmUDFObjects->ItemLinks().Count(), 2);
    EXPECT_EQ(static_cast<TBarItem *>(m->pmUDFObjects->ItemLinks().Item(0))->Caption(), QStringLiteral("f1"));

    // Close > Tables closes every table editor and nothing else.
    m->bbCloseTables->trigger();
    ASSERT_TRUE(modaldriver::WaitUntil([] { return WindowsManager->Count() == 2; }));
    EXPECT_GE(WindowsManager->IndexOf(editor), 0);
    EXPECT_GE(WindowsManager->IndexOf(udf), 0);
}

// ---- server commands on the shared test server ----

TEST_F(MainCommandsTest, PingAndRefusedShutdownShowTheServersAnswer)
{
    TfmMain *m = Start();
    TMyDatabase *sales = Register(QStringLiteral("Sales"), db.name());
    Connect(sales);
    QStringList texts;
    // AnswerDialogs runs a function that returns a value, and trigger gives none of use here, so
    // the comma expression supplies a 0.
    shellfixtures::AnswerDialogs({Answer(texts, mrOk)}, [&] { return m->aPingServer->trigger(), 0; });
    EXPECT_EQ(texts, QStringList{"Success! Connection is alive."});

    // An account without the privilege: the server's refusal, and nothing is disconnected.
    TestAccount account(db, QStringLiteral("_sd"), QStringLiteral("pw"));
    // SELECT on one database is enough to connect to it but does not allow a shutdown, so the
    // refusal comes from the server itself.
    db.exec(QStringLiteral("GRANT SELECT ON `%1`.* TO '%2'@'%'").arg(db.name(), account.name()));
    TMyDatabase *plain = Register(QStringLiteral("Plain"), db.name());
    // Register has filled in the test server's usual login. It is replaced before Connect, as the
    // connection is made with whatever is set by then.
    plain->SetLogin(account.name());
    plain->SetPassword(account.password());
    Connect(plain);
    texts.clear();
    // Two boxes come up in turn: the question, answered with yes, and then the server's refusal.
    shellfixtures::AnswerDialogs({Answer(texts, mrYes), Answer(texts, mrOk)},
                                 [&] { return m->aShutdownServer->trigger(), 0; });
    ASSERT_EQ(texts.size(), 2);
    const QString host = FormatHostAndPort(plain->GetHost(), plain->GetPort());
    EXPECT_EQ(texts[0], QStringLiteral("This operation will close all connections to host '%1'. Continue?").arg(host));
    // The privilege's name is looked for and not the whole sentence, so the check does not hang on
    // the server's exact wording.
    EXPECT_TRUE(texts[1].contains(QLatin1String("SHUTDOWN"))) << texts[1].toStdString();
    EXPECT_TRUE(plain->GetConnected());
    // Sales is registered on the same server, so a program that disconnected before knowing the
    // server's answer would be caught here.
    EXPECT_TRUE(sales->GetConnected());
}

TEST_F(MainCommandsTest, DropDatabaseAsksDropsDisconnectsAndUnregistersButNeverASystemDatabase)
{
    TfmMain *m = Start();
    // The scratch name is built from the test database's name, so dropping it leaves the database
    // the fixture works with alone.
    const QString scratch = db.name() + QStringLiteral("_drop");
    db.exec(QStringLiteral("CREATE DATABASE `%1`").arg(scratch));
    // Asks the server through the test's own connection, so the answer does not depend on what the
    // program believes it has dropped.
    const auto exists = [&] { return db.column(QStringLiteral("SHOW DATABASES")).contains(scratch); };
    TMyDatabases *list = RegisteredDatabases();

    // The system databases are refused whatever the command's state.
    for (const char *name : {"mysql", "information_schema"}) {
        TMyDatabase *system = Register(QLatin1String(name), QLatin1String(name));
        Connect(system);
        Idle();
        EXPECT_FALSE(m->aDropDB->isEnabled()) << name;
        QStringList texts;
        // The method is called directly because the action is disabled, and triggering a disabled
        // action does nothing. The refusal must therefore come from the method as well.
        shellfixtures::AnswerDialogs({Answer(texts, mrOk)}, [&] { return m->DropDatabase(), 0; });
        EXPECT_EQ(texts, QStringList{"Dropping the system database is not allowed!"}) << name;
        EXPECT_TRUE(system->GetConnected()) << name;
    }

    // A refused drop shows the server's text and goes no further.
    TestAccount account(db, QStringLiteral("_dd"), QStringLiteral("pw"));
    // The account can read the scratch database, which lets it connect, but it has no right to
    // drop it.
    db.exec(QStringLiteral("GRANT SELECT ON `%1`.* TO '%2'@'%'").arg(scratch, account.name()));
    TMyDatabase *refused = Register(QStringLiteral("Refused"), scratch);
    refused->SetLogin(account.name());
    refused->SetPassword(account.password());
    Connect(refused);
    QStringList texts;
    // The first answer confirms the drop and the second closes the box with the server's error. No
    // third box appears, so the unregister question is not reached.
    shellfixtures::AnswerDialogs({Answer(texts, mrOk), Answer(texts, mrOk)}, [&] { return m->aDropDB->trigger(), 0; });
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("Are you sure you want to drop the Database \"Refused [%1]\"?").arg(scratch));
    EXPECT_TRUE(texts[1].contains(QLatin1String("denied"))) << texts[1].toStdString();
    EXPECT_TRUE(refused->GetConnected());
    EXPECT_GE(list->IndexOf(refused), 0);
    EXPECT_TRUE(exists());

    // Cancel leaves everything as it was.
    TMyDatabase *scratchDb = Register(QStringLiteral("Scratch"), scratch);
    Connect(scratchDb);
    texts.clear();
    // One answer is enough, because cancelling the question ends the command without another box.
    shellfixtures::AnswerDialogs({Answer(texts, mrCancel)}, [&] { return m->aDropDB->trigger(), 0; });
    EXPECT_TRUE(exists());
    EXPECT_TRUE(scratchDb->GetConnected());

    // OK: dropped, disconnected, then unregistered after its own question.
    texts.clear();
    // The log is started just before the command, so that it holds this command's statements and
    // not those of the earlier attempts.
    MonitorLog monitor;
    // The second step checks the state while its box is still open. That fixes the order: the
    // database is dropped, then disconnected, and only then comes the question about the
    // registration.
    shellfixtures::AnswerDialogs({Answer(texts, mrOk), [&](QDialog *Dialog) {
                                      texts << MessageText(Dialog);
                                      EXPECT_FALSE(exists()) << "dropped before the unregister question";
                                      EXPECT_FALSE(scratchDb->GetConnected());
                                      Dialog->done(mrYes);
                                  }},
                                 [&] { return m->aDropDB->trigger(), 0; });
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Are you sure you want to drop the Database \"Scratch [%1]\"?").arg(scratch),
                                  "Unregister database \"Scratch\"?"}));
    EXPECT_EQ(monitor.Sent().filter(QStringLiteral("DROP DATABASE `%1`").arg(scratch)).size(), 1)
        << monitor.Sent().join(QLatin1Char('|')).toStdString();
    // Refused names the same database on the server but is a registration of its own, so it must
    // stay in the list.
    EXPECT_GE(list->IndexOf(refused), 0);
    // Scratch is looked for by its alias and not by its pointer, because the object may be gone
    // once it is unregistered.
    for (int i = 0; i < list->Count(); ++i)
        EXPECT_NE(list->GetItem(i)->Alias(), QStringLiteral("Scratch"));
}

// ---- flush and shutdown on a server of the test's own ----

TEST_F(MainCommandsTest, FlushItemsSendTheirStatementAndShutdownDisconnectsExactlyThatServer)
{
    // The test ends by shutting this server down, which would take the shared test server away
    // from other tests.
    OwnServer server;
    ASSERT_TRUE(server.Running());
    TfmMain *m = Start();
    TMyDatabase *first = Register(QStringLiteral("First"), QStringLiteral("mysql"), &server);
    TMyDatabase *other = Register(QStringLiteral("Other"), db.name());
    TMyDatabase *second = Register(QStringLiteral("Second"), QStringLiteral("information_schema"), &server);
    // Connecting also makes a database current, so First comes last in the list. The flush and
    // shutdown commands work on the current database and must reach the test's own server.
    for (TMyDatabase *database : {other, second, first})
        Connect(database);
    ASSERT_EQ(dmGlobal->CurrentDatabase(), first);

    // The position in this list is the item's index in FlushItems and the number in its object
    // name, so the order must match the menu.
    const QStringList statements{"FLUSH HOSTS", "FLUSH LOGS", "FLUSH PRIVILEGES", "FLUSH TABLES",
                                 "FLUSH TABLES WITH READ LOCK", "FLUSH STATUS"};
    ASSERT_EQ(m->FlushItems.size(), statements.size());
    for (int i = 0; i < statements.size(); ++i) {
        TBarButton *item = m->FlushItems[i];
        EXPECT_EQ(item->objectName(), QStringLiteral("bbFlush%1").arg(i));
        // A new log for each item means that Sent holds what this one item has sent and nothing
        // from the items before.
        MonitorLog monitor;
        QStringList texts;
        if (i == 4) {
            // The read lock is held while the box is open, and let go after it.
            shellfixtures::AnswerDialogs({[&](QDialog *Dialog) {
                                              texts << MessageText(Dialog);
                                              // With the box still open, the lock statement is all
                                              // that has been sent. UNLOCK TABLES follows once the
                                              // box is answered.
                                              EXPECT_EQ(monitor.Sent(), QStringList{statements[i]});
                                              Dialog->done(mrOk);
                                          }},
                                         [&] { return item->trigger(), 0; });
            EXPECT_TRUE(texts.value(0).contains(QLatin1String("unlock"))) << texts.value(0).toStdString();
            EXPECT_EQ(monitor.Sent(), (QStringList{statements[i], "UNLOCK TABLES"}));
        } else {
            // The other items show no box, so they are triggered without anyone to answer one.
            item->trigger();
            EXPECT_EQ(monitor.Sent(), QStringList{statements[i]}) << i;
        }
    }

    // The expected texts name host and port together, since the port is what sets this server
    // apart from others on the same machine.
    const QString host = FormatHostAndPort(QStringLiteral("127.0.0.1"), server.port);
    QStringList texts;
    MonitorLog monitor;
    shellfixtures::AnswerDialogs({Answer(texts, mrYes), Answer(texts, mrOk)}, [&] { return m->aShutdownServer->trigger(), 0; });
    EXPECT_EQ(texts, (QStringList{QStringLiteral("This operation will close all connections to host '%1'. Continue?").arg(host),
                                  QStringLiteral("Server on host '%1' has been successfully shut down!").arg(host)}));
    EXPECT_TRUE(monitor.Sent().contains(QStringLiteral("SHUTDOWN")));
    EXPECT_FALSE(first->GetConnected());
    // Second is not the current database. It is disconnected too because it was registered on the
    // same host and port as First.
    EXPECT_FALSE(second->GetConnected());
    EXPECT_TRUE(other->GetConnected()) << "another port of the same host";
}

// ---- Help ----

TEST_F(MainCommandsTest, HelpLinksOpenTheReferenceOfTheServerTheHomePageAndTheBugReportMail)
{
    EXPECT_EQ(BugReportLink(QStringLiteral("1.2.0.7")),
              QStringLiteral("mailto:support@tidewell.example?subject=Korvane%20Tidewell%201%2E2%2E0%2E7%3A%20Bugs%20and%20Suggestions"));
    // Without a database there is no server to go by, and the link leads to the MySQL
    // documentation.
    EXPECT_EQ(ReferenceManualUrl(nullptr), QStringLiteral("https://dev.mysql.com/doc/"));

    TfmMain *m = Start();
    // Takes over both kinds of address, so that the links are recorded and no browser or mail
    // program is started.
    UrlRecorder urls({QStringLiteral("https"), QStringLiteral("mailto")});
    m->bbTidewellHome->trigger();
    m->bbSendBugReports->trigger();
    // The reference link depends on the server of the current database, so one is connected before
    // the third link is triggered. The recorded addresses follow the order of the triggers.
    TMyDatabase *sales = Register(QStringLiteral("Sales"), db.name());
    Connect(sales);
    m->bbSQLReference->trigger();
    ASSERT_EQ(urls.opened.size(), 3);
    EXPECT_EQ(urls.opened[0], QStringLiteral("https://tidewell.example/"));
    const QUrl mail(urls.opened[1]);
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QStringLiteral("support@tidewell.example"));
    // The subject is compared in decoded form, so the running program's own version can be put
    // into the expected text as it is.
    EXPECT_EQ(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Korvane Tidewell ") + GetAppFileVersion() + QStringLiteral(": Bugs and Suggestions"));
    // The test server is a MariaDB server.
    ASSERT_TRUE(sales->IsMariaDB());
    EXPECT_EQ(urls.opened[2], QStringLiteral("https://mariadb.com/kb/en/documentation/"));
}

TEST_F(MainCommandsTest, HelpLinksWithoutABrowserOrMailProgramSayWhichAddress)
{
    // The offscreen desktop opens no address, as one without a browser or mail program.
    TfmMain *m = Start();
    // The mail entry expects the bare address, without the scheme or the subject. The reference
    // entry expects the MySQL address because no database is current in this test.
    struct Case {
        TBarButton *item;
        QString address;
    } cases[] = {
        {m->bbTidewellHome, QStringLiteral("https://tidewell.example/")},
        {m->bbSQLReference, QStringLiteral("https://dev.mysql.com/doc/")},
        {m->bbSendBugReports, QStringLiteral("support@tidewell.example")},
    };
    for (const Case &c : cases) {
        QStringList texts;
        // A link that cannot be opened shows one box, and the address in it lets the user go there
        // by hand.
        shellfixtures::AnswerDialogs({Answer(texts, mrOk)}, [&] { return c.item->trigger(), 0; });
        ASSERT_EQ(texts.size(), 1) << c.address.toStdString();
        EXPECT_TRUE(texts[0].contains(c.address)) << texts[0].toStdString();
    }
}

} // namespace
