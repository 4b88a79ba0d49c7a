// The explorer's connections and registrations: connecting (with the SSH tunnel), the connection
// check, disconnecting, registering and unregistering databases and hosts.
#include "shell/InspF.h"
#include "shell/SessionCheck.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "model/MySQLRepository.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbError.h"
#include "shell/AliasQuestF.h"
#include "shell/DBDependF.h"
#include "shell/GlobalDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/MySQLSyn.h"
#include "shell/OptClasses.h"
#include "shell/RegHostF.h"
#include "shell/RegisterDB.h"
#include "shell/SSHFwd.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QCheckBox>
#include <QTreeWidget>

namespace {

using localized::msg;

TMyDatabase *DatabaseOf(const TExplorerNode *Node)
{
    return Node && Node->Record() ? Node->Record()->Database : nullptr;
}

int PortNumber(const QString &Port)
{
    bool ok = false;
    const int port = Port.trimmed().toInt(&ok);
    return ok ? port : 3306;
}

// Whether two registrations reach their server through one tunnel.
bool SameTunnel(const TMyDatabase *A, const TMyDatabase *B)
{
    return PortNumber(A->GetPort()) == PortNumber(B->GetPort()) && A->SSHRemoteHost == B->SSHRemoteHost
           && A->SSHRemotePort == B->SSHRemotePort && A->SSHLogin == B->SSHLogin
           && A->SSHPassword == B->SSHPassword && A->SSHForwardHost == B->SSHForwardHost;
}

// The database of a node: a host node stands for nothing, a group or object for its database.
TExplorerNode *DatabaseLevelNode(TExplorerNode *Node)
{
    while (Node && Node->Level() > LevelDatabase)
        Node = Node->ParentNode();
    return Node && Node->Level() == LevelDatabase ? Node : nullptr;
}

// Database is no longer the current one (nor the highlighter's) when it was.
void ForgetCurrentDatabase(const TMyDatabase *Database)
{
    if (!dmGlobal || dmGlobal->CurrentDatabase() != Database)
        return;
    dmGlobal->SetCurrentDatabase(nullptr);
    if (dmGlobal->SQLPars)
        dmGlobal->SQLPars->SetLinks({});
}

} // namespace

bool TfmDBExplorer::DropOtherTunnels(TMyDatabase *Database)
{
    TMyDatabases *list = RegisteredDatabases();
    bool asked = false;
    for (int i = 0; list && i < list->Count(); ++i) {
        TMyDatabase *other = list->GetItem(i);
        if (other == Database || !other->GetConnected() || !other->SSHEnabled || SameTunnel(other, Database))
            continue;
        if (!asked) {
            asked = true;
            if (!ConfirmYesNo(msg("sPrevSSHActive", "Previous SSH connection is currently active. Do you want to drop it?")))
                return false;
        }
        // A window of it that the user kept keeps its tunnel: no second tunnel beside it.
        if (!DisconnectDatabase(other))
            return false;
    }
    return true;
}

bool TfmDBExplorer::ConnectDatabase(TMyDatabase *Database)
{
    // Filling the trees moves the focus: the tree the commands act on is put back on every way out.
    // With none yet (the databases marked for it connect at start-up, before any tree had the
    // focus) the tree that shows the connected node stays current, so its commands are on.
    const QPointer<TExplorerTree> active = m_currentTree;
    struct RestoreTree {
        TfmDBExplorer *Explorer;
        const QPointer<TExplorerTree> &Tree;
        ~RestoreTree()
        {
            if (Tree)
                Explorer->m_currentTree = Tree;
        }
    } restoreTree{this, active};
    if (!Database || !FindDatabaseNode(tlObjects, Database))
        return false;
    if (Database->GetConnected())
        return true;
    if (Database->SSHEnabled && !DropOtherTunnels(Database))
        return false;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Finally {
        TfmDBExplorer *Explorer;
        ~Finally()
        {
            Explorer->paProcess->hide();
            QApplication::restoreOverrideCursor();
        }
    } finally{this};
    paProcess->show();
    paProcess->raise();
    ShowProgress(FormatMessage(msg("sConnectingToDB", "Connecting to %s on %s..."),
                               {Database->GetName(), FormatHostAndPort(Database->GetHost(), Database->GetPort())}));

    bool tunnel = false;
    try {
        if (Database->SSHEnabled) {
            ConnectDatabaseSSH(Database);
            tunnel = true;
        }
        if (!Database->Connect()) {
            if (tunnel)
                DisconnectSSH();
            return false;
        }
    } catch (const std::exception &error) {
        // A refused login gives the tunnel's share back as a cancelled one does: else the tunnel
        // stays up and counted, and refuses every other tunnel until the program ends.
        if (tunnel)
            DisconnectSSH();
        const auto *own = dynamic_cast<const Exception *>(&error);
        ShowErrorBox(own ? own->Message() : QString::fromLocal8Bit(error.what()));
        return false;
    }

    LoadDatabaseObjects(Database);
    if (dmGlobal)
        dmGlobal->SetCurrentDatabase(Database);

    if (TExplorerNode *project = FindDatabaseNode(tlProjects, Database)) {
        project->SetImageIndex(0);
        tlProjects->FocusNode(project);
        tlProjects->BeginUpdate();
        LoadDatabaseProjects(Database, project);
        project->setExpanded(true);
        tlProjects->EndUpdate();
    }
    if (TExplorerNode *node = FindDatabaseNode(tlObjects, Database)) {
        node->SetImageIndex(0);
        if (TExplorerNode *host = node->ParentNode(); host && !host->isExpanded())
            host->setExpanded(true);
        node->setExpanded(true);
        tlObjects->FocusNode(node);
        if (!active)
            m_currentTree = tlObjects;
    }
    if (AppSettings().GetSaveDesktop() && WindowsManager)
        WindowsManager->RestoreDatabaseDesktop(Database);
    ChangeTimer->stop();
    ChangeTimer->start();
    return true;
}

bool TfmDBExplorer::CheckDatabaseConnection(TMyDatabase *Database)
{
    if (!Database)
        return true;
    // The sessions the server ended are made again, as a window's command does; a server that
    // cannot be reached leaves the database disconnected here.
    if (CheckDatabaseSessions(Database) != TSessionCheck::Failed)
        return true;
    DisconnectDatabase(Database);
    return false;
}

namespace {

// The tool windows that stay open without their database.
bool IsDetachableTool(const TfmChild *Window)
{
    const TShellOpeners &open = ShellOpeners();
    return (open.SQLScript && open.SQLScript(Window)) || (open.GrantManager && open.GrantManager(Window))
           || (open.SQLMonitor && open.SQLMonitor(Window));
}

} // namespace

bool TfmDBExplorer::HasOpenWindowOf(TMyDatabase *Database) const
{
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *child = qobject_cast<TfmChild *>(widget))
            if (child->GetDatabase() == Database && child->isVisible() && !IsDetachableTool(child))
                return true;
    return false;
}

bool TfmDBExplorer::DisconnectDatabase(TMyDatabase *Database)
{
    if (!Database)
        return false;
    // A window that refused to close (its user went back to an edit) still uses the connection:
    // nothing else changes.
    if (WindowsManager) {
        const bool closed = WindowsManager->CloseDatabaseWindows(Database, AppSettings().GetSaveDesktop());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!closed)
            return false;
    }
    if (HasOpenWindowOf(Database))
        return false;
    PruneObjectWindowStates(Database);
    SaveDatabaseProjects(Database, FindDatabaseNode(tlProjects, Database));
    bool result = false;
    try {
        if (WindowsManager)
            for (int i = 0; i < WindowsManager->Count(); ++i) {
                TfmChild *window = WindowsManager->Items(i);
                if (window->GetDatabase() == Database && IsDetachableTool(window))
                    window->SetDatabase(nullptr);
            }
        const bool connected = Database->GetConnected();
        result = Database->Disconnect();
        if (!result)
            return false;
        // Only a connection this explorer made holds a share of the tunnel.
        if (Database->SSHEnabled && connected && SSHUseCount() > 0)
            DisconnectSSH();
        ForgetCurrentDatabase(Database);
        for (TExplorerTree *tree : {tlObjects, tlProjects}) {
            TExplorerNode *node = FindDatabaseNode(tree, Database);
            if (!node)
                continue;
            tree->BeginUpdate();
            qDeleteAll(node->takeChildren());
            node->SetImageIndex(1);
            tree->EndUpdate();
        }
        ChangeTimerTimer();
    } catch (...) {
        // The trees are only the explorer's picture: the result is the model's.
    }
    return result;
}

void TfmDBExplorer::RegisterDatabase(TMyDatabase *Template)
{
    TMyDatabases *list = RegisteredDatabases();
    if (!dmGlobal || !list)
        return;
    auto *database = static_cast<TMyDatabase *>(dmGlobal->Repository->AddDatabase());
    if (AppSettings().GetShowHosts()) {
        TExplorerNode *node = tlObjects->FocusedNode();
        while (node && node->Level() > LevelHost)
            node = node->ParentNode();
        if (node && node->Level() == LevelHost && node->Record()) {
            database->SetHost(node->Record()->Caption);
            database->SetPort(node->Record()->Port);
        }
    }
    if (Template)
        database->Assign(Template);
    if (!RegisterDBDialog(database)) {
        list->DeleteItem(list->IndexOf(database), false);
        return;
    }
    AddDatabaseToTree(database);
    StoreRegistrations();
}

void TfmDBExplorer::StoreRegistrations()
{
    if (dmGlobal && dmGlobal->Repository)
        dmGlobal->Repository->Save();
}

bool TfmDBExplorer::UnregisterDatabase(TMyDatabase *Database, bool Ask)
{
    TMyDatabases *list = RegisteredDatabases();
    if (!Database || !list)
        return false;
    if (Ask && !ConfirmYesNo(FormatMessage(msg("sUnregisterDB", "Unregister database \"%s\"?"), {Database->Alias()})))
        return false;
    // The registration goes only when its windows went: a window the user kept (Cancel in its
    // question) still shows the database, and nothing is removed.
    if (Database->GetConnected() && !DisconnectDatabase(Database))
        return false;
    RemoveRecentEntries(Database);
    if (TExplorerNode *project = FindDatabaseNode(tlProjects, Database)) {
        tlProjects->BeginUpdate();
        RemoveNode(project);
        tlProjects->EndUpdate();
    }
    tlObjects->BeginUpdate();
    TExplorerNode *node = FindDatabaseNode(tlObjects, Database);
    TExplorerNode *host = node ? node->ParentNode() : nullptr;
    if (node)
        RemoveNode(node);
    if (WindowsManager) {
        const TShellOpeners &open = ShellOpeners();
        QList<QPointer<TfmChild>> close;
        for (int i = 0; i < WindowsManager->Count(); ++i) {
            TfmChild *window = WindowsManager->Items(i);
            if (!(open.SQLScript && open.SQLScript(window)) && !(open.GrantManager && open.GrantManager(window)))
                continue;
            if (window->GetDatabase() == Database)
                window->SetDatabase(nullptr);
            if (host && host->childCount() == 0 && open.DatabaseSelectorText
                && open.DatabaseSelectorText(window) == host->Caption())
                close << window;
        }
        for (const QPointer<TfmChild> &window : close)
            if (window)
                window->CloseForm();
    }
    if (host && host->childCount() == 0)
        RemoveNode(host);
    tlObjects->EndUpdate();
    // A registration disconnected without the explorer (the model's own disconnect) may still be
    // the current one: the main window's commands must not read it once it is freed.
    ForgetCurrentDatabase(Database);
    list->DeleteItem(list->IndexOf(Database), false);
    StoreRegistrations();
    return true;
}

void TfmDBExplorer::UnregisterHost(const QString &Host, const QString &Port, bool Ask)
{
    if (Ask
        && !ConfirmYesNo(FormatMessage(msg("sUnregisterDatabase", "Are you sure you want to unregister host '%s'?"),
                                       {FormatHostAndPort(Host, Port)})))
        return;
    TMyDatabases *list = RegisteredDatabases();
    const auto onHost = [&Host, &Port](const TMyDatabase *Database) {
        return Database->GetHost() == Host && Database->GetPort() == Port;
    };
    // The windows of every connected database of the host are asked before any registration goes.
    QList<TfmChild *> windows;
    if (WindowsManager)
        windows = WindowsManager->DatabaseWindows(
            [&onHost](const TMyDatabase *Database) { return Database->GetConnected() && onHost(Database); });
    const TCloseQuestion question(windows);
    if (!question.Agreed())
        return;
    for (int i = 0; list && i < list->Count();) {
        TMyDatabase *database = list->GetItem(i);
        if (!onHost(database))
            ++i;
        else if (!UnregisterDatabase(database, false))
            return;
    }
}

void TfmDBExplorer::aUnregisterHostExecute()
{
    TExplorerTree *tree = m_currentTree;
    TExplorerNode *node = tree ? tree->FocusedNode() : nullptr;
    if (!node)
        return;
    TMyDatabase *database = nullptr;
    if (tree == tlObjects && node->Level() == LevelHost) {
        if (node->childCount() == 0) {
            tree->BeginUpdate();
            RemoveNode(node);
            tree->EndUpdate();
            return;
        }
        database = DatabaseOf(node->Child(0));
    } else {
        database = DatabaseOf(node);
    }
    if (database)
        UnregisterHost(database->GetHost(), database->GetPort(), true);
}

void TfmDBExplorer::aRegistrationInfoExecute()
{
    TExplorerNode *node = DatabaseLevelNode(tlObjects->FocusedNode());
    TMyDatabase *database = DatabaseOf(node);
    if (!database)
        return;
    const QString hostCaption = FormatHostAndPort(database->GetHost(), database->GetPort());
    const QString alias = database->Alias();
    // The windows close before the dialog copies the registration back: they show tables that
    // the copy frees.
    if (!DBRegistrationInfoDialog(database, [this](TMyDatabase *Database) { return DisconnectDatabase(Database); }))
        return;
    MoveAliasKeys(alias, database->Alias());
    node = FindDatabaseNode(tlObjects, database);
    if (node) {
        node->SetCaption(database->Alias());
        node->Record()->Caption = database->Alias();
    }
    if (node && FormatHostAndPort(database->GetHost(), database->GetPort()) != hostCaption) {
        tlObjects->BeginUpdate();
        TExplorerNode *host = node->ParentNode();
        RemoveNode(host && host->childCount() == 1 ? host : node);
        tlObjects->EndUpdate();
        // The Project node stays where it is.
        TExplorerNode *project = FindDatabaseNode(tlProjects, database);
        const int at = project ? tlProjects->indexOfTopLevelItem(project) : -1;
        if (project)
            tlProjects->takeTopLevelItem(at);
        AddDatabaseToTree(database);
        if (project) {
            delete FindDatabaseNode(tlProjects, database);
            tlProjects->insertTopLevelItem(at, project);
        }
    }
    if (TExplorerNode *project = FindDatabaseNode(tlProjects, database)) {
        project->SetCaption(database->Alias());
        project->Record()->Caption = database->Alias();
    }
    StoreRegistrations();
    tlObjectsChangeNode();
}

void TfmDBExplorer::aRegisterHostExecute()
{
    std::unique_ptr<TfmRegisterHost> wizard(CreateForm<TfmRegisterHost>());
    if (wizard->ShowModal() != mrOk)
        return;
    RegisterHostRows(wizard.get());
}

void TfmDBExplorer::RegisterHostRows(TfmRegisterHost *Wizard)
{
    TMyDatabases *list = RegisteredDatabases();
    if (!dmGlobal || !list)
        return;
    // Also when the user aborts: the rows before it are registered.
    const auto store = qScopeGuard([] { StoreRegistrations(); });
    const auto ask = AskAliasAction ? AskAliasAction : std::function<int(QString &, bool)>(ShowAliasActionDialog);
    const QString yes = QStringLiteral("Yes");
    int lasting = 0; // aaReplaceAll or aaSkipAll once chosen
    bool askForAll = true;
    for (int r = 0; r < Wizard->tlDatabases->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *row = Wizard->tlDatabases->topLevelItem(r);
        QString alias = row->text(HostRow::Alias);
        TMyDatabase *database = nullptr;
        bool skip = false;
        for (;;) {
            TMyDatabase *existing = list->FindByAlias(alias);
            if (!existing)
                break;
            int answer = lasting;
            if (!answer) {
                answer = ask(alias, askForAll);
                if (answer == aaReplace || answer == aaSkip)
                    askForAll = false;
                if (answer == aaReplaceAll || answer == aaSkipAll)
                    lasting = answer;
            }
            if (answer == aaAbort)
                return;
            if (answer == aaSkip || answer == aaSkipAll) {
                skip = true;
                break;
            }
            if (answer == aaRename)
                continue; // the new alias is tried again
            database = existing;
            break;
        }
        if (skip)
            continue;
        const bool added = database == nullptr;
        if (added)
            database = static_cast<TMyDatabase *>(dmGlobal->Repository->AddDatabase());
        database->SetName(row->text(HostRow::Name));
        database->SetHost(Wizard->Database.Host());
        database->SetPort(Wizard->Database.Port());
        database->SetLogin(Wizard->Database.Login());
        database->SetPassword(Wizard->Database.Password());
        if (database->Alias() != alias)
            database->SetAlias(alias);
        const int charset = Wizard->cbCharset->findText(row->text(HostRow::Charset));
        database->SetCharset(TEncodingType(qMax(0, charset)));
        database->SetLoginPrompt(row->text(HostRow::LoginPrompt) == yes);
        database->MetaLog = row->text(HostRow::MetaLog) == yes;
        database->SQLLog = row->text(HostRow::SQLLog) == yes;
        database->SetSSL(row->text(HostRow::SSL) == yes);
        database->SetCompress(row->text(HostRow::Compress) == yes);
        database->SetInteractive(row->text(HostRow::Interactive) == yes);
        database->MetaDir = row->text(HostRow::MetaDir);
        database->ExportDir = row->text(HostRow::ExportDir);
        database->MetaLogFile = row->text(HostRow::MetaLogFile);
        database->SQLLogFile = row->text(HostRow::SQLLogFile);
        database->SSHEnabled = Wizard->chSSHEnabled->isChecked();
        database->SSHLogin = Wizard->edSSHLogin->text();
        database->SSHPassword = Wizard->edSSHPassword->text();
        database->SSHRemoteHost = Wizard->edSSHHost->text();
        database->SSHForwardHost = Wizard->edRemoteHost->text();
        database->SSHRemotePort = Wizard->edRemotePort->value();
        if (added)
            AddDatabaseToTree(database);
    }
}
