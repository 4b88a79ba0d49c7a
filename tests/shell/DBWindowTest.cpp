// Database-bound windows against the test server: caption, database list, object selector,
// commands, the reopen flag, desktop restore and tool windows.
#include "kit/KitImages.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/registry/Registry.h"
#include "shell/QLocalSource.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/DBWindowFixtures.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace dbwindowfixtures;
using namespace formfixtures;
using shellfixtures::SettingsScope;

namespace {

using Tool0 = TestToolWindow<0>;
using Tool1 = TestToolWindow<1>;

// Runs each test against its own test database, one connected registration named Sales and a shown
// main window. The members are destroyed in reverse order, so the saved openers come back first
// and the settings scope goes last. The test windows are closed earlier still, in TearDown, while
// the manager, the frame and the module all exist.
struct DBWindowTest : ::testing::Test {
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        // Both tables are created before Connect and GetTables(true), so the table list loaded
        // below already holds them. Creating one later in a test would need another
        // GetTables(true) before a window could list it.
        db.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY)"));
        db.exec(QStringLiteral("CREATE TABLE customers (id INT PRIMARY KEY)"));
        // Register takes its databases from module->Repository, so the module has to exist before
        // the first registration.
        module = std::make_unique<TdmGlobal>();
        sales = Register(QStringLiteral("Sales"));
        ASSERT_TRUE(sales->Connect());
        sales->GetTables(true);
        frame.showMDI(QRect(0, 0, 900, 650));
    }
    // The order matters: windows keep pointers to databases that came from the module's
    // repository, and closing a window only schedules its deletion. The deferred deletions are
    // therefore run before the module is destroyed, or a window's destructor could still reach a
    // database that is gone.
    void TearDown() override
    {
        manager.CloseAll();
        FlushDeletes();
        module.reset();
        shellfixtures::ClearProductKey();
    }

    // Gives back a registration that is not connected yet; the caller decides whether to call
    // Connect. Each one is configured with db.name(), so Sales and Spare are two registrations of
    // the same server database and both contain orders and customers.
    TMyDatabase *Register(const QString &Alias)
    {
        TMyDatabase *database = module->Repository->AddDatabase();
        database->SetAlias(Alias);
        ConfigureRegistration(database, db.name());
        return database;
    }
    // A registration of a server that is never reached.
    TMyDatabase *RegisterElsewhere(const QString &Alias, const QString &Host, const QString &Port)
    {
        TMyDatabase *database = module->Repository->AddDatabase();
        database->SetAlias(Alias);
        database->SetHost(Host);
        database->SetPort(Port);
        // The name is derived from the alias, so Archive becomes archive_db and the menu entry
        // reads "Archive [archive_db]".
        database->SetName(Alias.toLower() + QStringLiteral("_db"));
        return database;
    }
    // Returns only once the window is exposed, so tests can check visibility and activate it
    // straight away. The wait uses EXPECT_TRUE because the ASSERT macros return without a value
    // and cannot be used in a function that returns a pointer.
    TestDBWindow *Open(const QString &Name, TMyDatabase *Database, int TypeCode = otTable)
    {
        auto *window = CreateForm<TestDBWindow>(TypeCode);
        window->OpenObject(Name, Database);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->Frame()));
        return window;
    }
    // Gives the host caption that the database list is expected to show for the test server: the
    // bare host on port 3306, otherwise host and port, so "localhost" on 3310 becomes
    // "localhost:3310".
    QString SandboxHost() const
    {
        const auto s = tidewell::test::Server();
        return s.port == 3306 ? s.host : s.host + QLatin1Char(':') + QString::number(s.port);
    }

    SettingsScope scope;
    tidewell::test::TestDatabase db;
    TdmImages images;
    std::unique_ptr<TdmGlobal> module;
    TMyDatabase *sales = nullptr;
    MainFrameWithView frame;
    TqdWindowsManager manager;
    OpenersScope openers;
};

// Each case checks the caption with the object name alone, then with the database added. The four
// object kinds replace the title set beforehand, while the SQL editor kind keeps it in both
// states, which is why its two expected strings are equal.
TEST_F(DBWindowTest, CaptionNamesKindObjectAndDatabaseAndFollowsTheLanguage)
{
    const struct {
        int type;
        const char *withDatabase;
        const char *without;
    } cases[] = {
        {otTable, "Table - [orders] - [Sales]", "Table - [orders]"},
        {otUDF, "Function - [orders] - [Sales]", "Function - [orders]"},
        {otIndex, "Index - [orders] - [Sales]", "Index - [orders]"},
        {otField, "Field - [orders] - [Sales]", "Field - [orders]"},
        {otSQLEditor, "Own caption", "Own caption"},
    };
    for (const auto &c : cases) {
        std::unique_ptr<TestDBWindow> window(CreateForm<TestDBWindow>(c.type));
        window->setWindowTitle(QStringLiteral("Own caption"));
        window->SetObjectName(QStringLiteral("orders"));
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(c.without)) << c.type;
        window->SetDatabase(sales);
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(c.withDatabase)) << c.type;
        EXPECT_EQ(window->ToolBar->Caption(), window->windowTitle()) << "the toolbar follows";
    }

    langfixtures::LanguageFolder folder;
    // The file offers two competing texts: a word for the kind, and a whole caption for the form
    // name fmTestDB, which the TestDBWindow constructor sets. If the caption entry won, the title
    // would be "Uebersetzt" and the object and database would be lost from it.
    const QString german = folder.write(QStringLiteral("de.lng"), "[Message Strings]\r\nsTable=\"Tabelle\"\r\n"
                                                                  "[fmTestDB]\r\nCaption=\"Uebersetzt\"\r\n");
    TQLanguageSource &source = *module->LangSource;
    langfixtures::SetLanguages(source, {QStringLiteral("Deutsch=") + german});
    source.SetActiveLanguage(-1); // the language chosen at start-up; later changes are announced
    std::unique_ptr<TestDBWindow> window(CreateForm<TestDBWindow>(otTable));
    // Here the database is set before the object name, the reverse of the loop above; the caption
    // must come out the same either way.
    window->SetDatabase(sales);
    window->SetObjectName(QStringLiteral("orders"));
    // Index 0 is the Deutsch entry, the only one in the list. The window already exists at this
    // point, so the check covers a running window being retitled, not just one created under the
    // new language.
    source.SetActiveLanguage(0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tabelle - [orders] - [Sales]"))
        << "built again, not taken from the language file";
    EXPECT_EQ(window->ToolBar->Caption(), window->windowTitle());
    source.SetActiveLanguage(-1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Table - [orders] - [Sales]"));
}

TEST_F(DBWindowTest, DatabaseListIsBuiltOnEachOpeningFromTheRegistrations)
{
    // With both settings off the menu is flat and includes disconnected databases. They are set
    // explicitly because the expectations below depend on them.
    scope.settings.SetShowHosts(false);
    scope.settings.SetShowConnectedDBs(false);
    TestDBWindow *window = Open(QStringLiteral("orders"), sales);
    // The button's enabled state is worked out in UpdateObjectActions, so the test calls it after
    // the window opens and again after the registrations change.
    window->UpdateObjectActions();
    EXPECT_FALSE(window->bbDBList->isEnabled()) << "one registered database";

    TMyDatabase *archive = RegisterElsewhere(QStringLiteral("Archive"), QStringLiteral("backup.local"), QStringLiteral("3306"));
    RegisterElsewhere(QStringLiteral("Remote"), QStringLiteral("far.local"), QStringLiteral("3307"));
    window->UpdateObjectActions();
    EXPECT_TRUE(window->bbDBList->isEnabled());

    auto captions = [](const QList<QAction *> &items) {
        QStringList out;
        for (QAction *a : items)
            out << a->text();
        return out;
    };
    const QImage connected = dmImages->ImageList->GetImage(ObjectImage::DatabaseConnected);
    const QImage disconnected = dmImages->ImageList->GetImage(ObjectImage::DatabaseDisconnected);
    // If both glyphs were the same image, the comparisons by connection state further down would
    // pass without proving anything.
    ASSERT_NE(connected, disconnected);

    // Opening the menu builds it: flat, in registration order, glyph by connection.
    window->pmDBList->popup(QPoint(0, 0));
    // The popup is hidden at once, as only the building of the list matters; the items stay in the
    // menu afterwards and can be read.
    window->pmDBList->hide();
    const QString salesEntry = QStringLiteral("Sales [%1]").arg(db.name());
    EXPECT_EQ(captions(window->pmDBList->ItemLinks().Items()),
              QStringList({salesEntry, "Archive [archive_db]", "Remote [remote_db]"}));
    QList<TBarItem *> items = window->DBListItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->Glyph(), connected);
    EXPECT_EQ(items[1]->Glyph(), disconnected);

    // Host submenus, "host:port" only off the default port; and rebuilt at the next opening.
    scope.settings.SetShowHosts(true);
    window->pmDBList->popup(QPoint(0, 0));
    window->pmDBList->hide();
    const QList<QAction *> hosts = window->pmDBList->ItemLinks().Items();
    EXPECT_EQ(captions(hosts), QStringList({SandboxHost(), "backup.local", "far.local:3307"}));
    ASSERT_EQ(hosts.size(), 3);
    // The cast gives null if the entry is a plain item and not a submenu, so the assertion after
    // it also guards the reads of its contents.
    auto *archiveHost = qobject_cast<TBarSubItem *>(hosts[1]);
    ASSERT_NE(archiveHost, nullptr);
    EXPECT_EQ(captions(archiveHost->ItemLinks().Items()), QStringList({"Archive [archive_db]"}));
    EXPECT_EQ(archiveHost->Glyph(), dmImages->ImageList->GetImage(ObjectImage::Host));
    // DBListItems counts the database entries, not the host submenus. Items left over from the
    // flat list would make this six.
    EXPECT_EQ(window->DBListItems().size(), 3) << "the old items were freed";

    // Spare shares the test server's host but is not connected, so it must be missing from that
    // host's submenu. The hosts of Archive and Remote have no connected database and must vanish
    // entirely, leaving one submenu with one entry.
    Register(QStringLiteral("Spare"));
    scope.settings.SetShowConnectedDBs(true);
    window->BuildDBList();
    EXPECT_EQ(captions(window->pmDBList->ItemLinks().Items()), QStringList({SandboxHost()}));
    ASSERT_EQ(window->DBListItems().size(), 1);
    EXPECT_EQ(window->DBListItems()[0]->text(), salesEntry) << "only connected databases";
    (void)archive;
}

TEST_F(DBWindowTest, ChoosingADisconnectedDatabaseAsksFirst)
{
    // Registered after Sales, so it is entry 1 of the list and Sales is entry 0. It also has an
    // orders table, which lets the window keep its object when it switches.
    TMyDatabase *spare = Register(QStringLiteral("Spare"));
    TestDBWindow *window = Open(QStringLiteral("orders"), sales);
    const QString caption = window->windowTitle();
    int connects = 0;
    // Stands in for the explorer's connect command: it counts the calls, connects and loads the
    // tables. The count shows that answering No never reaches it and that answering Yes calls it
    // once.
    ShellOpeners().ConnectDatabase = [&](TMyDatabase *database) {
        ++connects;
        ASSERT_TRUE(database->Connect());
        database->GetTables(true);
    };
    window->BuildDBList();
    ASSERT_EQ(window->DBListItems().size(), 2);

    QString question;
    AnswerMessages({[&](QDialog *d) {
                       if (auto *label = d->findChild<QLabel *>(QStringLiteral("Message")))
                           question = label->text();
                       d->done(mrNo);
                   }},
                   [&] {
                       window->DBListItems()[1]->trigger();
                       return 0;
                   });
    // The question names the server database, db.name(), and not the alias Spare.
    EXPECT_EQ(question, QStringLiteral("The database '%1' is not active. Do you wish to connect to this database "
                                       "right now?").arg(db.name()));
    EXPECT_EQ(window->GetDatabase(), sales) << "No leaves the window as it was";
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_EQ(connects, 0);
    EXPECT_FALSE(spare->GetConnected());

    // Opening the window may already have refreshed it, so the count is compared with a snapshot
    // and not with a fixed number.
    const int refreshes = window->refreshes;
    AnswerMessages({[](QDialog *d) { d->done(mrYes); }}, [&] {
        window->DBListItems()[1]->trigger();
        return 0;
    });
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(window->GetDatabase(), spare) << "connected through the explorer, then switched";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Table - [orders] - [Spare]"));
    EXPECT_EQ(window->refreshes, refreshes + 1) << "the same object name refreshes the object";

    // A connected database switches without a question.
    AnswerMessages({}, [&] {
        window->DBListItems()[0]->trigger();
        return 0;
    });
    EXPECT_EQ(window->GetDatabase(), sales);
}

TEST_F(DBWindowTest, ObjectSelectorShowsTheDatabasesObjectsOfTheWindowsKind)
{
    TestDBWindow *window = Open(QStringLiteral("orders"), sales);
    EXPECT_TRUE(window->bcbObject->isVisible());
    EXPECT_TRUE(window->bcbObject->isEnabled());
    // The list has customers first although orders was created first. The steps below rely on
    // this: index 0 is customers and index 1 is orders.
    EXPECT_EQ(window->bcbObject->Items(), QStringList({"customers", "orders"}));
    EXPECT_EQ(window->bcbObject->Text(), QStringLiteral("orders"));

    // A name that is not among the objects: the first object is shown, the window keeps its own.
    window->SetObjectName(QStringLiteral("vanished"));
    window->FillObjectCombo();
    EXPECT_EQ(window->bcbObject->Text(), QStringLiteral("customers"));
    EXPECT_EQ(window->GetObjectName(), QStringLiteral("vanished"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Table - [vanished] - [Sales]"));

    // Choosing an object opens it.
    window->bcbObject->SetItemIndex(1);
    EXPECT_EQ(window->GetObjectName(), QStringLiteral("orders"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Table - [orders] - [Sales]"));

    // An empty database shows nothing.
    TMyDatabase *empty = Register(QStringLiteral("Empty"));
    tidewell::test::TestDatabase emptyDb;
    // Register pointed the registration at the fixture's database, which has tables. The name is
    // changed before Connect so that the connection goes to the second, empty one.
    empty->SetName(emptyDb.name());
    ASSERT_TRUE(empty->Connect());
    empty->GetTables(true);
    window->SetDatabase(empty);
    EXPECT_TRUE(window->bcbObject->Items().isEmpty());
    EXPECT_EQ(window->bcbObject->Text(), QString());
    EXPECT_EQ(window->GetObjectName(), QStringLiteral("orders"));

    // Other kinds do not show it; a new object cannot choose.
    TestDBWindow *index = Open(QStringLiteral("PRIMARY"), sales, otIndex);
    EXPECT_FALSE(index->bcbObject->isVisible());
    auto *fresh = CreateForm<TestDBWindow>(otTable);
    fresh->OpenNewObject(QStringLiteral("new_table"), sales);
    EXPECT_TRUE(fresh->NewObject());
    EXPECT_FALSE(fresh->ObjectExists());
    EXPECT_FALSE(fresh->bcbObject->isEnabled());
}

TEST_F(DBWindowTest, CommandsStateAndToolbarCommandOfTheMainWindow)
{
    QStringList recent;
    // Installed before the windows open so that it sees both openings. An entry reads
    // alias/name/type, so "Sales/orders/1" is the table window, and the index window opened after
    // it must add nothing.
    ShellOpeners().AddRecentObject = [&](TMyDatabase *database, const QString &name, int type) {
        recent << QStringLiteral("%1/%2/%3").arg(database->Alias(), name).arg(type);
    };
    TestDBWindow *window = Open(QStringLiteral("orders"), sales);
    Open(QStringLiteral("PRIMARY"), sales, otIndex);
    EXPECT_EQ(recent, QStringList({"Sales/orders/1"})) << "tables and functions go to the Recent page";

    EXPECT_EQ(window->aCompile->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F9));
    EXPECT_EQ(window->aSaveDesc->shortcut(), QKeySequence(Qt::Key_F2));
    window->aCompile->trigger();
    window->SetCompileLocked(true);
    window->aCompile->trigger();
    EXPECT_EQ(window->compiles, 1) << "not while the compile lock is set";
    window->aPrint->trigger();
    window->aSQLHelp->trigger();
    EXPECT_EQ(window->prints, 1);
    EXPECT_EQ(window->sqlHelps, 1);

    EXPECT_FALSE(window->aSaveDesc->isEnabled());
    window->SetDescriptionSaved(false);
    // The action is refreshed by hand after the description becomes unsaved. Two lines on, setting
    // it back to saved must disable the action without such a call.
    window->ObjectActions()->UpdateActions();
    EXPECT_TRUE(window->aSaveDesc->isEnabled());
    window->SetDescriptionSaved(true);
    EXPECT_FALSE(window->aSaveDesc->isEnabled());

    const int refreshes = window->refreshes;
    // Two near misses: the first differs only in the case of the name, the second only in the
    // kind. Neither may refresh the window, so a change has to match both exactly, as the third
    // call does.
    window->ObjectChanged(QStringLiteral("ORDERS"), otTable, CHANGE_FIELDS);
    window->ObjectChanged(QStringLiteral("orders"), otUDF, CHANGE_OBJECT);
    EXPECT_EQ(window->refreshes, refreshes);
    window->ObjectChanged(QStringLiteral("orders"), otTable, CHANGE_FIELDS);
    EXPECT_EQ(window->refreshes, refreshes + 1);

    // The index window was opened last, so the table window is made active first; the main
    // window's command takes its text and check mark from the active window.
    frame.area->setActiveSubWindow(window->MDISubWindow());
    EXPECT_EQ(frame.view->text(), QStringLiteral("Toolbar - \"orders\""));
    EXPECT_TRUE(frame.view->isChecked());
    window->ToolBar->SetVisible(false);
    EXPECT_FALSE(frame.view->isChecked()) << "follows the toolbar's visibility";
}

// Save Description's F2 works only while the page where the description is typed is shown, even
// while there is one to save: on the other pages F2 opens the focused grid cell's editor.
TEST_F(DBWindowTest, SaveDescriptionKeyWorksWhileTheDescriptionPageShows)
{
    TestDBWindow *window = Open(QStringLiteral("orders"), sales);
    auto *pages = new QTabWidget;
    auto *grid = new QTableWidget(1, 1);
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("cell")));
    auto *page = new QWidget;
    auto *text = new QPlainTextEdit(page);
    pages->addTab(grid, QStringLiteral("Data"));
    pages->addTab(page, QStringLiteral("Description"));
    (new QVBoxLayout(window->bm->ClientArea()))->addWidget(pages);
    // The layout shows what it was given once events run.
    QCoreApplication::processEvents();
    int saves = 0;
    // Replaces the save with a counter. As nothing marks the description as saved, the action
    // stays enabled throughout, and only the page shown can decide whether F2 saves.
    window->aSaveDesc->OnExecute = [&saves](TAction *) { ++saves; };
    window->SetDescriptionSaved(false);
    ASSERT_TRUE(window->aSaveDesc->isEnabled());
    // Key shortcuts and QApplication::focusWidget() depend on the active window, so the key
    // presses below would be unreliable without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.main.get()));
    // F2 on the grid's cell: whether its editor opened (closed again).
    const auto cellEditorOpens = [&] {
        pages->setCurrentWidget(grid);
        grid->setFocus();
        grid->setCurrentCell(0, 0);
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget *focus = QApplication::focusWidget();
        // An open cell editor is a child of the grid's viewport and takes the focus, so a focus
        // widget with that parent means F2 reached the grid. Escape then closes it, leaving the
        // grid ready for the next call.
        const bool open = focus && focus->parentWidget() == grid->viewport();
        if (open)
            QTest::keyClick(focus, Qt::Key_Escape);
        return open;
    };
    const auto pressF2InText = [&] {
        pages->setCurrentWidget(page);
        text->setFocus();
        QTest::keyClick(text, Qt::Key_F2);
    };

    // A window without a description page leaves F2 to its controls.
    EXPECT_TRUE(cellEditorOpens());
    pressF2InText();
    EXPECT_EQ(saves, 0);

    // With one, F2 saves on it and edits the cell on the other page.
    window->SetDescriptionPage(page);
    pressF2InText();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(cellEditorOpens());
    EXPECT_EQ(saves, 1);
    pressF2InText();
    EXPECT_EQ(saves, 2);
}

TEST_F(DBWindowTest, IsActiveRecordsWhetherTheWindowReopens)
{
    const QString key = DatabaseDesktopKey(sales) + QStringLiteral("\\Tables\\");
    // Reads the stored flag of a table window: -2 if its key does not exist, -1 if the key has no
    // IsActive value, otherwise the value. An expected 0 therefore proves that the flag was
    // written, not merely that it is absent.
    auto isActive = [&](const QString &table) {
        Registry reg;
        return reg.openKey(key + table, false) ? reg.tryReadInteger(QStringLiteral("IsActive")).value_or(-1) : -2;
    };
    TestDBWindow *byHand = Open(QStringLiteral("orders"), sales);
    byHand->SetReopenOnConnect(true);
    byHand->SetReopenOnConnect(false);
    byHand->CloseForm();
    FlushDeletes();
    EXPECT_EQ(isActive(QStringLiteral("orders")), 0) << "closed by hand";

    Open(QStringLiteral("orders"), sales);
    Open(QStringLiteral("customers"), sales);
    manager.AddWindow(FindObjectWindow(QStringLiteral("orders"), otTable, sales));
    manager.AddWindow(FindObjectWindow(QStringLiteral("customers"), otTable, sales));
    // The second argument decides what is stored: true leaves 1 for both windows so that they
    // reopen. The later call with false must overwrite the 1 kept for orders with 0.
    manager.CloseDatabaseWindows(sales, true);
    FlushDeletes();
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(isActive(QStringLiteral("orders")), 1);
    EXPECT_EQ(isActive(QStringLiteral("customers")), 1);

    manager.AddWindow(Open(QStringLiteral("orders"), sales));
    manager.CloseDatabaseWindows(sales, false);
    FlushDeletes();
    EXPECT_EQ(isActive(QStringLiteral("orders")), 0);
}

TEST_F(DBWindowTest, DesktopRestoresActiveObjectsInKindOrderPassingOverFailures)
{
    const QString desktop = DatabaseDesktopKey(sales);
    const struct {
        const char *key;
        int active;
    } store[] = {
        {"\\Tables\\gone", 1},    {"\\Tables\\orders", 1},          {"\\Tables\\customers", 0},
        {"\\UDFs\\tax", 1},       {"\\DBTools\\SQLEditor", 1},      {"\\DBTools\\SQLBuilder", 0},
        {"\\DBTools\\VisualDD", 1},
    };
    for (const auto &entry : store)
        WriteRegistryBool(desktop + QLatin1String(entry.key), QStringLiteral("IsActive"), entry.active != 0);
    // A key without any IsActive value; it must not be opened, just like the entries stored as 0.
    shellfixtures::MakeKey(desktop + QStringLiteral("\\UDFs\\unmarked"));

    QStringList opened;
    // Throws for the first stored table, so the restore has to carry on past a failed opener to
    // reach orders, the function and the tools.
    ShellOpeners().OpenTableEditor = [&](const QString &name, TMyDatabase *database) {
        EXPECT_EQ(database, sales);
        if (name == QLatin1String("gone"))
            throw std::runtime_error("no such table");
        opened << QStringLiteral("table ") + name;
    };
    ShellOpeners().OpenUDFEditor = [&](const QString &name, TMyDatabase *) { opened << QStringLiteral("function ") + name; };
    // Two distinct tool classes are used so that each window can be found by its class afterwards.
    // SQLBuilder gets no opener, and its stored flag is 0.
    ShellOpeners().SQLEditor = DBToolClassOf<Tool0>();
    ShellOpeners().VisualDD = DBToolClassOf<Tool1>();
    manager.RestoreDatabaseDesktop(sales);
    EXPECT_EQ(opened, QStringList({"table orders", "function tax"}));
    auto *editor = FindFormByClass<Tool0>();
    auto *designer = FindFormByClass<Tool1>();
    ASSERT_NE(editor, nullptr) << "the SQL Editor reopened";
    ASSERT_NE(designer, nullptr) << "the designer reopened";
    EXPECT_EQ(editor->GetDatabase(), sales);

    // Nothing for no database, or for a database without a stored desktop.
    opened.clear();
    manager.RestoreDatabaseDesktop(nullptr);
    manager.RestoreDatabaseDesktop(Register(QStringLiteral("Bare")));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(DBWindowTest, ToolWindowsOpenForTheToolDatabase)
{
    const TDBToolClass tool = DBToolClassOf<Tool0>();
    EXPECT_EQ(OpenDBToolWindow(TDBToolClass(), false), nullptr) << "a kind nobody provides";

    // Without a connected database nothing opens.
    ASSERT_TRUE(sales->Disconnect());
    EXPECT_EQ(GetToolDatabase(), nullptr);
    EXPECT_EQ(OpenDBToolWindow(tool, false), nullptr);
    EXPECT_EQ(FindFormByClass<Tool0>(), nullptr);

    TMyDatabase *spare = Register(QStringLiteral("Spare"));
    // Spare is connected before Sales, yet Sales is expected as the tool database: first means
    // first in registration order, not first to connect.
    ASSERT_TRUE(spare->Connect());
    ASSERT_TRUE(sales->Connect());
    EXPECT_EQ(GetToolDatabase(), sales) << "the first connected one";
    TfmDBDepend *first = OpenDBToolWindow(tool, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDatabase(), sales);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(first->Frame()));

    // An open one is switched to the current database and brought up.
    module->SetCurrentDatabase(spare);
    EXPECT_EQ(OpenDBToolWindow(tool, false), first);
    EXPECT_EQ(first->GetDatabase(), spare);
    EXPECT_EQ(frame.area->activeSubWindow(), first->MDISubWindow());

    // The existing window already shows Spare and would be reused with false; passing true must
    // create a second one for the same database.
    TfmDBDepend *second = OpenDBToolWindow(tool, true);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first) << "AlwaysNew makes another";
    EXPECT_EQ(second->GetDatabase(), spare);
}

} // namespace
