// The main window's commands: the actions that open other modules' windows, the server commands
// (drop database, ping, shutdown, flush), the table and function buttons, the new-object and
// create-database commands and the Help menu's links.
#include "shell/Main.h"

#include "kit/SohoMessageDlg.h"
#include "kit/SoUtils.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLMeta.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "platform/db/DbError.h"
#include "shell/ChildF.h"
#include "shell/ChildWithExplorerF.h"
#include "shell/CommonFuncs.h"
#include "shell/DBDependF.h"
#include "shell/GlobalDm.h"
#include "shell/InspF.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "shell/SplashF.h"
#include "shell/WindowsManager.h"

#include <memory>

const char TIDEWELL_HOME_PAGE[] = "https://tidewell.example/";
// Goes into the mailto link of BugReportLink as it stands, without percent-encoding, so it may
// hold no character that a mailto address has to escape.
const char TIDEWELL_SUPPORT_ADDRESS[] = "support@tidewell.example";

namespace {

using localized::msg;

// Null covers two cases, no dmGlobal and no current database, so callers need a single test.
TMyDatabase *CurrentDatabase()
{
    return dmGlobal ? dmGlobal->CurrentDatabase() : nullptr;
}

// A missing registration list counts as zero, which is what lets the loop in AnyConnected do
// without a null test of its own.
int RegisteredCount()
{
    TMyDatabases *databases = RegisteredDatabases();
    return databases ? databases->Count() : 0;
}

// Looks at every registration until one is connected, not at the current database, so the metadata
// commands that use it can be enabled while the current database is disconnected.
bool AnyConnected()
{
    for (int i = 0; i < RegisteredCount(); ++i)
        if (RegisteredDatabases()->GetItem(i)->GetConnected())
            return true;
    return false;
}

// The object type codes of the table and function editors, by button tag.
int ObjectTypeOfKind(int Kind)
{
    // Only 2 selects the UDF editors. The 1 used for the table buttons, like any other number,
    // gives otTable.
    return Kind == 2 ? otUDF : otTable;
}

// Yields a predicate for the window manager's searches. The type code is captured by value, so the
// predicate may outlive this call. The cast is tested first: a null window, or one that is no
// TfmDBDepend, gives false before its type code is asked for.
TWindowClass EditorClassOfKind(int Kind)
{
    const int type = ObjectTypeOfKind(Kind);
    return [type](const TfmChild *Window) {
        return dynamic_cast<const TfmDBDepend *>(Window) && Window->GetObjectTypeCode() == type;
    };
}

// The flush items: caption and the option each sends.
struct TFlushItem {
    const char *Caption;
    TMyFlushOption Option;
};
// The position in this table is the button's Tag: createServerMenus stores the index and
// FlushServer looks the option up by it, so Logs is 1 and the read lock is 4. Both sides read the
// same table, so an entry can be added or moved here without changing either method.
constexpr TFlushItem kFlushItems[] = {
    {"Hosts", myfoHosts},   {"Logs", myfoLogs}, {"Privileges", myfoPrivileges}, {"Tables", myfoTables},
    {"Tables with read lock", myfoTablesWithReadLock}, {"Status", myfoStatus},
};

} // namespace

QString BugReportLink(const QString &FileVersion)
{
    const QString subject = QStringLiteral("Korvane Tidewell ") + FileVersion + QStringLiteral(": Bugs and Suggestions");
    // Both places are filled by one arg call, in a single pass, so nothing inserted for one is
    // searched for the placeholder of the other.
    return QStringLiteral("mailto:%1?subject=%2").arg(QLatin1String(TIDEWELL_SUPPORT_ADDRESS), PercentEncode(subject));
}

QString ReferenceManualUrl(const TMyDatabase *Database)
{
    // The server kind and version are read only from a connected database; null or disconnected
    // gets the general documentation page.
    if (Database && Database->GetConnected()) {
        if (Database->IsMariaDB())
            return QStringLiteral("https://mariadb.com/kb/en/documentation/");
        // The manuals of 5.7 and later are on line by major and minor version.
        const int version = Database->GetServerVersion();
        // The version is one number, major * 10000 + minor * 100 + patch. 80036 gives 80036 /
        // 10000 = 8 and 80036 / 100 % 100 = 0, hence 8.0; 50744 gives 5.7. 50651 is below the
        // limit and falls through to the general page.
        if (version >= 50700)
            return QStringLiteral("https://dev.mysql.com/doc/refman/%1.%2/en/").arg(version / 10000).arg(version / 100 % 100);
    }
    return QStringLiteral("https://dev.mysql.com/doc/");
}

// ---- the actions ----

void TfmMain::createCommands()
{
    // Enabled by the rule and only while the module behind it has installed its window.
    const auto rule = [](TAction *Action, std::function<bool()> Enabled) {
        // The condition is kept in the closure and evaluated at each update, so it has to be cheap
        // and must read the state of that moment, not values saved while the actions are made.
        Action->OnUpdate = [Enabled = std::move(Enabled)](TAction *Sender) { Sender->setEnabled(Enabled()); };
    };
    const auto current = [] { return CurrentDatabase() != nullptr; };
    // The null test has to come first, as GetConnected needs a database to ask.
    const auto currentConnected = [] { return CurrentDatabase() && CurrentDatabase()->GetConnected(); };
    const auto registered = [] { return RegisteredCount() > 0; };

    aPrintMetadata = newAction("aPrintMetadata", QStringLiteral("Print Metadata"), {},
                               [](TAction *) { ShellOpeners().ShowPrintMetadata(GetToolDatabase()); });
    // One connected registration is enough here, whichever it is; the database to print is chosen
    // by GetToolDatabase at the click.
    rule(aPrintMetadata, [] { return AnyConnected() && bool(ShellOpeners().ShowPrintMetadata); });
    aExtractMetaData = newAction("aExtractMetaData", QStringLiteral("Extract Metadata..."), {},
                                 [](TAction *) { ShellOpeners().ShowExtractMetadataWizard(); });
    rule(aExtractMetaData, [] { return AnyConnected() && bool(ShellOpeners().ShowExtractMetadataWizard); });
    aUserManager = newAction("aUserManager", QStringLiteral("User Manager"), {},
                             [](TAction *) { ShellOpeners().ShowUserManager(CurrentDatabase()); });
    // No database is required, so the opener can be handed null when none is current.
    rule(aUserManager, [] { return bool(ShellOpeners().ShowUserManager); });
    aGrantManager = newAction("aGrantManager", QStringLiteral("Grant Manager"), {},
                              [](TAction *) { ShellOpeners().ShowGrantManager(CurrentDatabase()); });
    rule(aGrantManager, [current] { return current() && bool(ShellOpeners().ShowGrantManager); });
    aHTMLReport = newAction("aHTMLReport", QStringLiteral("HTML Report"), {},
                            [](TAction *) { OpenDBToolWindow(ShellOpeners().HTMLReport, false); });
    rule(aHTMLReport, [current] { return current() && bool(ShellOpeners().HTMLReport); });
    aVisualDD = newAction("aVisualDD", QStringLiteral("Visual Database Designer"), {},
                          [](TAction *) { OpenDBToolWindow(ShellOpeners().VisualDD, false); });
    rule(aVisualDD, [current] { return current() && bool(ShellOpeners().VisualDD); });
    aReportDesigner = newAction("aReportDesigner", QStringLiteral("Report Designer"), {},
                                [](TAction *) { ShellOpeners().ShowReportDesigner(); });
    rule(aReportDesigner, [] { return bool(ShellOpeners().ShowReportDesigner); });
    aTransferDB = newAction("aTransferDB", QStringLiteral("Transfer Database..."), {},
                            [](TAction *) { ShellOpeners().ShowTransferDatabaseWizard(); });
    rule(aTransferDB, [current] { return current() && bool(ShellOpeners().ShowTransferDatabaseWizard); });

    aNewObject = newAction("aNewObject", QStringLiteral("New Object..."), {},
                           [this](TAction *) { NewOrDuplicateObject(false); });
    rule(aNewObject, [currentConnected] { return currentConnected() && bool(ShellOpeners().ShowNewObjectDialog); });
    aDuplObject = newAction("aDuplObject", QStringLiteral("Duplicate Object..."), {},
                            [this](TAction *) { NewOrDuplicateObject(true); });
    rule(aDuplObject, [currentConnected] {
        // Duplicating depends on two modules, the dialog and the copying function. New Object
        // requires only the dialog here, because NewOrDuplicateObject tests for the editors
        // itself.
        return currentConnected() && bool(ShellOpeners().ShowNewObjectDialog) && bool(ShellOpeners().DuplicateObject);
    });
    aDropDB = newAction("aDropDB", QStringLiteral("Drop Database"), {}, [this](TAction *) { DropDatabase(); });
    // Tests the current database, whereas DropDatabase acts on the focused explorer node and
    // therefore checks for a system database again.
    rule(aDropDB, [currentConnected] { return currentConnected() && !CurrentDatabase()->IsSystemDatabase(); });

    // The service wizards and the server's properties, each for the current database.
    const struct {
        // The address of the member that receives the new action, since the actions do not exist
        // yet when the table is filled.
        TAction **Action;
        const char *Name;
        const char *Caption;
        // Points to the opener member instead of copying its value. A module may install its
        // window after this table is built, and both the click and the rule then find it through
        // the pointer.
        std::function<void(TMyDatabase *)> TShellOpeners::*Opener;
    } services[] = {
        {&aBackup, "aBackup", "Backup Tables...", &TShellOpeners::ShowBackupWizard},
        {&aRestore, "aRestore", "Restore Tables...", &TShellOpeners::ShowRestoreWizard},
        {&aAnalyze, "aAnalyze", "Analyze Tables...", &TShellOpeners::ShowAnalyzeTablesWizard},
        {&aCheck, "aCheck", "Check Tables...", &TShellOpeners::ShowCheckTablesWizard},
        {&aRepair, "aRepair", "Repair Tables...", &TShellOpeners::ShowRepairTablesWizard},
        {&aOptimize, "aOptimize", "Optimize Tables...", &TShellOpeners::ShowOptimizeTablesWizard},
        {&aServerProperties, "aServerProperties", "Server Properties...", &TShellOpeners::ShowServerProperties},
    };
    for (const auto &s : services) {
        // Copied out of the table because the closures below outlive the local array; a captured
        // reference to s would dangle after this method.
        const auto opener = s.Opener;
        *s.Action = newAction(s.Name, QLatin1String(s.Caption), {},
                              [opener](TAction *) { (ShellOpeners().*opener)(GetToolDatabase()); });
        // Any registration enables these commands, even with no current database. The handler
        // calls the opener without a test, so this rule is what keeps an empty std::function from
        // being called, which would throw.
        rule(*s.Action, [registered, opener] { return registered() && bool(ShellOpeners().*opener); });
    }

    aPingServer = newAction("aPingServer", QStringLiteral("Ping Server"), {}, [this](TAction *) { PingServer(); });
    // A current database is enough, connected or not; a failed ping is reported by PingServer.
    rule(aPingServer, current);
    aShutdownServer = newAction("aShutdownServer", QStringLiteral("Shutdown Server"), {},
                                [this](TAction *) { ShutdownServer(); });
    rule(aShutdownServer, current);

    aWindowList = newAction("aWindowList", QStringLiteral("Window List"), QKeySequence(Qt::CTRL | Qt::Key_0), [](TAction *) {
        if (TfmDBExplorer *explorer = TfmDBExplorer::Instance())
            explorer->ShowWindowsPage();
    });
    rule(aWindowList, [] { return TfmDBExplorer::Instance() != nullptr; });
    aSetDefaults = newAction("aSetDefaults", QStringLiteral("Set Defaults To All Child Windows"),
                             QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), [](TAction *) {
                                 if (WindowsManager)
                                     WindowsManager->SetDefaults();
                             });

    // The items that are no actions of the list are enabled in the same idle pass, with the
    // always enabled first action.
    aDBExplorer->OnUpdate = [this](TAction *) { UpdateMainCommands(); };
}

void TfmMain::UpdateMainCommands()
{
    // Items such as siFlush, siClose and bbTable come from createServerMenus, which therefore has
    // to run before the first update: they are used here without a null test.
    const bool current = CurrentDatabase() != nullptr;
    siClose->setEnabled(WindowsManager && WindowsManager->Count() > 0);
    siFlush->setEnabled(current);
    for (TBarButton *item : std::as_const(FlushItems))
        item->setEnabled(current);
    // With this setting a click only looks for open editors and needs no opener. Otherwise
    // CreateOrOpenObject calls the opener, so the button is enabled only if one is installed.
    const bool showLast = AppSettings().GetControlBtnsAction() == bacShowLast;
    bbTable->setEnabled(current && (showLast || bool(ShellOpeners().CreateNewTable)));
    bbUDF->setEnabled(current && (showLast || bool(ShellOpeners().OpenNewUDFEditor)));
    siExternalTools->setEnabled(siExternalTools->ItemLinks().Count() > 0);
    bbNewQueryBuilder->setEnabled(aQueryBuilder->isEnabled());
    bbCreateDB->setEnabled(bool(ShellOpeners().CreateDatabaseWizard));
    // The object explorer command is there while the active window has such a pane.
    aViewObjExplorer->setVisible(
        dynamic_cast<TfmChildWithExplorer *>(WindowsManager ? WindowsManager->ActiveWindow() : nullptr) != nullptr);
}

// ---- the table and function buttons ----

void TfmMain::UpdateControlButtonCaptions()
{
    // The captions are stored, while the click and the popup menu read the setting afresh. This
    // method therefore has to run again whenever the setting changes, or the button would announce
    // something other than what it does.
    const bool showLast = AppSettings().GetControlBtnsAction() == bacShowLast;
    bbTable->SetCaption(showLast ? msg("sOpenLastTable", "Open last table") : msg("sCreateNewTable", "Create new table"));
    bbUDF->SetCaption(showLast ? msg("sOpenLastUDF", "Open last UDF") : msg("sCreateNewUDF", "Create new UDF"));
    // Read back from the caption, so the caption must be set first or the hint would show the
    // previous text.
    bbTable->SetHint(bbTable->Caption());
    bbUDF->SetHint(bbUDF->Caption());
}

void TfmMain::CreateOrOpenObject(int Kind)
{
    // Serves both the click on the button and the last entry of its popup menu, with the same Kind
    // numbers as ObjectTypeOfKind. Without a current database it ends silently.
    TMyDatabase *database = CurrentDatabase();
    if (!database)
        return;
    if (AppSettings().GetControlBtnsAction() == bacShowLast) {
        if (WindowsManager)
            WindowsManager->ShowNextObjectWindow(database, EditorClassOfKind(Kind));
        // Returns even without a window manager, so this mode never falls through to creating an
        // object.
        return;
    }
    if (Kind == 2) {
        if (ShellOpeners().OpenNewUDFEditor)
            ShellOpeners().OpenNewUDFEditor(database);
    } else if (ShellOpeners().CreateNewTable) {
        ShellOpeners().CreateNewTable(database, true);
    }
}

void TfmMain::BuildObjectsMenu(int Kind)
{
    // The menu is rebuilt at each popup, so windows opened, closed or renamed in between need no
    // tracking.
    TBarPopupMenu *menu = Kind == 2 ? pmUDFObjects : pmObjects;
    // The buttons made for the previous popup, slot 1 for UDFs and slot 0 for tables. A QPointer
    // becomes null when its button is destroyed elsewhere, so the deletion below cannot free the
    // same button twice.
    QList<QPointer<TBarButton>> &items = m_objectItems[Kind == 2 ? 1 : 0];
    // The links go before the buttons they lead to are deleted, so the menu is not left with links
    // to destroyed items.
    menu->ItemLinks().Clear();
    for (const QPointer<TBarButton> &old : std::as_const(items))
        delete old.data();
    items.clear();
    // The old entries are already gone at this point, so without a current database the menu stays
    // empty.
    if (!CurrentDatabase())
        return;
    const auto add = [&](const QString &Caption, std::function<void()> Click, bool BeginGroup) {
        // The suffix is the number of entries so far, giving Item0, Item1 and so on. The count
        // restarts at each rebuild, so the same names return; the earlier buttons have been
        // deleted by then.
        TBarButton *item = bmMain->AddButton(QStringLiteral("%1Item%2").arg(menu->objectName()).arg(items.size()),
                                             Caption, bmMain->AddCategory(QStringLiteral("Default")));
        item->OnClick = [Click = std::move(Click)](TBarItem *) { RunGuarded(Click); };
        menu->ItemLinks().Add(item, BeginGroup);
        items.append(item);
    };
    // Every open editor of the kind, whatever its database.
    const TWindowClass editor = EditorClassOfKind(Kind);
    // Without a window manager the loop does not run, yet the last entry is still added below.
    for (int i = 0; WindowsManager && i < WindowsManager->Count(); ++i) {
        // The click handler keeps this guarded pointer. A window closed between the popup and the
        // click leaves it null, and the click then does nothing.
        QPointer<TfmChild> window = WindowsManager->Items(i);
        if (!editor(window))
            continue;
        add(window->GetObjectName(), [window] {
            if (window && WindowsManager)
                WindowsManager->SetActiveWindow(window);
        }, false);
    }
    const bool showLast = AppSettings().GetControlBtnsAction() == bacShowLast;
    // Stands in a group of its own after the windows and takes the same path as a click on the
    // button, where the setting is read again.
    add(showLast ? msg("sShowNext", "Show next...") : msg("sCreateNew", "Create new..."),
        [this, Kind] { CreateOrOpenObject(Kind); }, true);
}

// ---- new objects and databases ----

void TfmMain::NewOrDuplicateObject(bool Duplicate)
{
    const TShellOpeners &open = ShellOpeners();
    if (!open.ShowNewObjectDialog)
        return;
    int kind = otTable;
    // The dialog is given this copy, and the branch below goes by its value afterwards, so the
    // choice in the dialog counts and not the command that opened it.
    bool duplicate = Duplicate;
    QString source;
    QString name;
    TMyDatabase *database = CurrentDatabase();
    // The database is tested after the dialog has run: the dialog opens even with none current,
    // but without one nothing is made.
    if (!open.ShowNewObjectDialog(kind, duplicate, source, name, database) || !database)
        return;
    if (!duplicate) {
        // Only otUDF is told apart; any other kind leads to the table editor.
        if (kind == otUDF) {
            if (open.OpenNewUDFEditor)
                open.OpenNewUDFEditor(database);
        } else if (open.CreateNewTable) {
            open.CreateNewTable(database, true);
        }
        return;
    }
    if (!open.DuplicateObject)
        return;
    const bool made = open.DuplicateObject(kind, source, name, database);
    TfmDBExplorer *explorer = TfmDBExplorer::Instance();
    // Tested after the copying, so the copy is made without an explorer too; only opening its
    // editor and selecting its node are then left out.
    if (!database || !explorer)
        return;
    if (!made) {
        // A script refused part-way made objects before the refusal: the tree shows them.
        explorer->LoadObjectGroup(kind, database, true);
        return;
    }
    // The copy's editor, and its node among the reloaded objects of its group.
    explorer->OpenObjectByType(name, database, kind);
    // The reload has to precede the search below, since the children loaded earlier may not
    // include the new copy.
    explorer->LoadObjectGroup(kind, database, true);
    if (TExplorerNode *group = explorer->FindGroupNode(database, kind))
        for (int i = 0; i < group->childCount(); ++i)
            if (group->Child(i)->Caption() == name) {
                // Captions are compared exactly and the first match ends the search. If the tree
                // shows the name differently, say orders for Orders, nothing matches and the focus
                // stays where it was.
                explorer->tlObjects->FocusNode(group->Child(i));
                break;
            }
}

void TfmMain::CreateDatabase()
{
    if (!ShellOpeners().CreateDatabaseWizard)
        return;
    // A database object of no registration, freed in every case.
    const TItemPtr<TMyDatabase> owned(CreateMetaObject<TMyDatabase>());
    // A borrowed pointer: owned keeps the object and destroys it when this method ends, also after
    // an exception and also after RegisterDatabase was given the pointer.
    TMyDatabase *database = owned.get();
    bool registerAfter = false;
    if (!ShellOpeners().CreateDatabaseWizard(database, registerAfter))
        return;
    // The message appears only when no registration follows; otherwise the explorer takes over and
    // nothing is shown from here.
    if (!registerAfter) {
        ShowInfoBox(msg("sDBCreated", "New Database has been created."));
        return;
    }
    if (TfmDBExplorer *explorer = TfmDBExplorer::Instance())
        explorer->RegisterDatabase(database);
}

// ---- server commands ----

void TfmMain::DropDatabase()
{
    // The target is the database of the focused node in the active explorer tree, not
    // CurrentDatabase(). If the explorer, the tree, the focus, the node's record or its database
    // is absent, the command ends silently.
    TfmDBExplorer *explorer = TfmDBExplorer::Instance();
    TExplorerTree *tree = explorer ? explorer->ActiveTree() : nullptr;
    TExplorerNode *node = tree ? tree->FocusedNode() : nullptr;
    TMyDatabase *database = node && node->Record() ? node->Record()->Database : nullptr;
    if (!database)
        return;
    // Repeated here because the action's rule looked at the current database, which need not be
    // the focused one.
    if (database->IsSystemDatabase()) {
        ShowInfoBox(msg("sDroppingSysDBNotAllowed", "Dropping the system database is not allowed!"));
        return;
    }
    // The alias alone may not say which of the server's databases goes.
    const QString named = database->GetName() == database->Alias()
                              ? database->Alias()
                              : database->Alias() + QStringLiteral(" [") + database->GetName() + QLatin1Char(']');
    // With alias and name both shop the question says shop; with the alias Live for the database
    // shop it says Live [shop].
    if (!ConfirmDestructive(FormatMessage(msg("sSureToDropBase", "Are you sure you want to drop the Database \"%s\"?"), {named}),
                            {mbOK, mbCancel}))
        return;
    // The database's windows are asked before the drop: an edit the user posts goes in first,
    // and a window the user keeps (Cancel) keeps the database too. Then each step runs only when
    // the one before it succeeded; a refused disconnect has been told by the explorer.
    const TCloseQuestion question(WindowsManager ? WindowsManager->DatabaseWindows(database) : QList<TfmChild *>());
    if (!question.Agreed())
        return;
    try {
        database->DropDatabase();
        // A disconnect function that is not installed counts like a refusal: the registration
        // stays in the explorer although the database has been dropped.
        if (!ShellOpeners().DisconnectDatabase || !ShellOpeners().DisconnectDatabase(database))
            return;
        explorer->UnregisterDatabase(database, true);
    } catch (const Exception &e) {
        // Failures of the drop, the disconnect and the unregistering all arrive here, so an error
        // in one step skips those after it.
        ShowErrorBox(e.Message());
    } catch (const std::exception &e) {
        ShowErrorBox(QString::fromLocal8Bit(e.what()));
    }
}

void TfmMain::PingServer()
{
    TMyDatabase *database = CurrentDatabase();
    if (!database)
        return;
    // Only database errors are turned into a box; other exceptions pass to the caller. The success
    // message stands after the try and is reached only if Ping did not throw.
    try {
        database->Ping();
    } catch (const EDatabaseError &e) {
        ShowErrorBox(e.Message());
        return;
    }
    ShowInfoBox(msg("sConnectionAlive", "Success! Connection is alive."));
}

void TfmMain::ShutdownServer()
{
    TMyDatabase *database = CurrentDatabase();
    if (!database)
        return;
    // Built once, before the shutdown, so the question and the final message name the server
    // identically.
    const QString caption = FormatHostAndPort(database->GetHost(), database->GetPort());
    if (!ConfirmDestructive(FormatMessage(msg("sCloseAllConnections", "This operation will close all connections to host '%s'. Continue?"),
                                    {caption})))
        return;
    // Copies, so that matching the other registrations does not depend on the state of this
    // database object after the shutdown.
    const QString host = database->GetHost();
    const QString port = database->GetPort();
    // Every connected registration of that server, in registration order.
    TMyDatabases *databases = RegisteredDatabases();
    const auto onServer = [&host, &port](const TMyDatabase *Other) {
        return Other->GetConnected() && Other->GetHost() == host && Other->GetPort() == port;
    };
    // Their windows are asked while the server still answers: a row the user posts reaches it,
    // and a window the user keeps keeps the server running.
    const TCloseQuestion question(WindowsManager ? WindowsManager->DatabaseWindows(onServer) : QList<TfmChild *>());
    if (!question.Agreed())
        return;
    try {
        database->ShutdownServer();
    } catch (const EDatabaseError &e) {
        // A refused shutdown returns before the loop below, leaving the registrations connected.
        ShowErrorBox(e.Message());
        return;
    }
    // The current database has no special treatment: it is disconnected in this loop like the
    // others on its server.
    for (int i = 0; databases && i < databases->Count(); ++i) {
        TMyDatabase *other = databases->GetItem(i);
        // The result is ignored, unlike in DropDatabase: the server is already down, and one
        // refusal must not keep the remaining registrations from being disconnected.
        if (onServer(other) && ShellOpeners().DisconnectDatabase)
            ShellOpeners().DisconnectDatabase(other);
    }
    ShowInfoBox(FormatMessage(msg("sServerShutDown", "Server on host '%s' has been successfully shut down!"), {caption}));
}

void TfmMain::FlushServer(int Tag)
{
    TMyDatabase *database = CurrentDatabase();
    // Tag indexes kFlushItems. With its six entries 0 to 5 pass, while -1 or 6 returns before the
    // table is read.
    if (!database || Tag < 0 || Tag >= int(std::size(kFlushItems)))
        return;
    const TMyFlushOption option = kFlushItems[Tag].Option;
    try {
        database->Flush(TMyFlushOptions{option});
    } catch (const EDatabaseError &e) {
        ShowErrorBox(e.Message());
        return;
    }
    // The other flushes leave nothing to undo and end here without a message.
    if (option != myfoTablesWithReadLock)
        return;
    // The global read lock blocks every write on the server while the session holds it: it is
    // held until the user lets it go.
    ShowInfoBox(msg("sTablesReadLocked", "The tables are flushed and locked for reading: writes on the server wait "
                                         "until the lock is released.\r\nPress OK to unlock the tables."));
    // Relies on ShowInfoBox returning only once the user has closed it; otherwise the lock would
    // be released at once. The statement goes through the same database object because UNLOCK
    // TABLES frees only locks held by its own session.
    try {
        database->ExecSQL(QStringLiteral("UNLOCK TABLES"));
    } catch (const EDatabaseError &e) {
        ShowErrorBox(e.Message());
    }
}

void TfmMain::createServerMenus()
{
    siFlush = bmMain->AddItem<TBarSubItem>(QStringLiteral("siFlush"));
    siFlush->SetCaption(QStringLiteral("Flush"));
    for (int i = 0; i < int(std::size(kFlushItems)); ++i) {
        TBarButton *item = bmMain->AddButton(QStringLiteral("bbFlush%1").arg(i), QLatin1String(kFlushItems[i].Caption));
        // The index travels with the button and is read back from the sender, so the handler does
        // not depend on the loop variable.
        item->setProperty("Tag", i);
        item->OnClick = [this](TBarItem *Sender) {
            const int tag = Sender->property("Tag").toInt();
            RunGuarded([this, tag] { FlushServer(tag); });
        };
        siFlush->ItemLinks().Add(item);
        // Collected so that UpdateMainCommands can enable and disable the entries together with
        // their submenu.
        FlushItems.append(item);
    }

    siClose = bmMain->AddItem<TBarSubItem>(QStringLiteral("siClose"));
    siClose->SetCaption(QStringLiteral("&Close"));
    bbCloseTables = bmMain->AddButton(QStringLiteral("bbCloseTables"), QStringLiteral("&Tables"));
    bbCloseUDFs = bmMain->AddButton(QStringLiteral("bbCloseUDFs"), QStringLiteral("&UDFs"));
    for (TBarButton *item : {bbCloseTables, bbCloseUDFs}) {
        // The kind numbers of ObjectTypeOfKind, 1 for tables and 2 for UDFs.
        const int kind = item == bbCloseUDFs ? 2 : 1;
        item->OnClick = [kind](TBarItem *) {
            RunGuarded([kind] {
                if (WindowsManager)
                    WindowsManager->CloseWindowsOfClass(nullptr, EditorClassOfKind(kind));
            });
        };
        siClose->ItemLinks().Add(item);
    }

    // The table and function buttons: a click creates or opens, the arrow lists the open editors.
    pmObjects = bmMain->AddPopupMenu(QStringLiteral("pmObjects"));
    // Both menus have to exist before the loop below, which hands each button its own.
    pmUDFObjects = bmMain->AddPopupMenu(QStringLiteral("pmUDFObjects"));
    bbTable = bmMain->AddButton(QStringLiteral("bbTable"), QString());
    bbUDF = bmMain->AddButton(QStringLiteral("bbUDF"), QString());
    for (TBarButton *button : {bbTable, bbUDF}) {
        const int kind = button == bbUDF ? 2 : 1;
        TBarPopupMenu *menu = kind == 2 ? pmUDFObjects : pmObjects;
        button->setProperty("Tag", kind);
        button->SetButtonStyle(TBarButtonStyle::DropDown);
        button->SetDropDownMenu(menu);
        button->OnClick = [this, kind](TBarItem *) { RunGuarded([this, kind] { CreateOrOpenObject(kind); }); };
        // The entries are made when the arrow is pressed; until the first popup the menu is empty.
        menu->OnPopup = [this, kind](TBarPopupMenu *) { RunGuarded([this, kind] { BuildObjectsMenu(kind); }); };
    }
    // The two buttons were made with empty captions. This call fills them and needs both to exist.
    UpdateControlButtonCaptions();

    bbCreateDB = bmMain->AddButton(QStringLiteral("bbCreateDB"), QStringLiteral("Cr&eate Database..."));
    bbCreateDB->OnClick = [this](TBarItem *) { RunGuarded([this] { CreateDatabase(); }); };

    // Run by the explorer's commands once it is made (BindExplorerItems).
    const struct {
        TBarButton **Item;
        const char *Name;
        const char *Caption;
        QKeySequence Key;
    } explorerItems[] = {
        {&bbRegister, "bbRegister", "Register Database...", QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_R)},
        {&bbUnregister, "bbUnregister", "Unregister Database", QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_U)},
        {&bbRegistrationInfo, "bbRegistrationInfo", "Database Registration Info...", {}},
        {&bbRegHost, "bbRegHost", "Register Host...", {}},
        {&bbUnregHost, "bbUnregHost", "Unregister Host", {}},
        {&bbConnect, "bbConnect", "Connect to Database", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        {&bbDisconnect, "bbDisconnect", "Disconnect from Database", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)},
        {&bbInspectorTB, "bbInspectorTB", "DB &Explorer", {}},
        {&bbDBAssistant, "bbDBAssistant", "&SQL Assistant", {}},
    };
    // There is no command behind these buttons yet, so they start disabled. BindExplorerItems
    // connects them later, and passes over a button whose action is null.
    for (const auto &e : explorerItems) {
        *e.Item = bmMain->AddButton(QLatin1String(e.Name), QLatin1String(e.Caption));
        (*e.Item)->SetShortCut(e.Key);
        (*e.Item)->setEnabled(false);
    }
    // These two are later bound to the explorer's toggle commands, so they show an on or off state
    // instead of merely running something.
    bbInspectorTB->SetButtonStyle(TBarButtonStyle::Checked);
    bbDBAssistant->SetButtonStyle(TBarButtonStyle::Checked);
}

void TfmMain::BindExplorerItems()
{
    // Needs the buttons of createServerMenus and a living explorer. Called before the explorer
    // exists it changes nothing, so it has to be called once that is made.
    TfmDBExplorer *explorer = TfmDBExplorer::Instance();
    if (!explorer)
        return;
    const std::pair<TBarButton *, TAction *> pairs[] = {
        {bbRegister, explorer->aRegisterDB},       {bbUnregister, explorer->aUnregisterDb},
        {bbRegistrationInfo, explorer->aRegistrationInfo}, {bbRegHost, explorer->aRegisterHost},
        {bbUnregHost, explorer->aUnregisterHost},   {bbConnect, explorer->aConnectToDb},
        {bbDisconnect, explorer->aDisconnectFromDB}, {bbInspectorTB, explorer->aToggleToolbar},
        {bbDBAssistant, explorer->aToggleSQLA},
    };
    // Each item keeps its own caption and shortcut, follows the command's state and runs it.
    for (const auto &[item, action] : pairs)
        if (action)
            item->BindCommand(action);
}
