/*
 * Builds the explorer panel with its Databases, Project, Windows and Recent trees, and keeps the
 * nodes in step with the registered databases and their loaded objects. Nodes are found again by
 * the database in their record or by their image index, and the depth at which a database stands
 * depends on whether host nodes are shown. LoadDatabaseObjects fills a connected database through
 * LoadObjectGroup, which then refreshes the table nodes of the Project tree and the combos of open
 * object windows. Changes reported by editors wait in m_pending until the Refresh timer passes
 * them to the windows of the current database. The rest of the shell reaches the one explorer
 * through gExplorer, by way of the openers installed at the end.
 */
#include "shell/InspF.h"

#include "kit/KitImages.h"
#include "model/MySQLMeta.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Application.h"
#include "platform/classes/Ownership.h"
#include "shell/CommonFuncs.h"
#include "shell/DBDependF.h"
#include "shell/FormHost.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// These start values are those of a tree without host nodes: databases are the top level, so
// LevelHost is -1 and matches no node.
int LevelHost = -1;
int LevelDatabase = 0;
int LevelGroup = 1;
int LevelObject = 2;
int LevelSubGroup = 3;
int LevelSubObject = 4;

// Derives every deeper level from LevelHost, which the caller sets first. With LevelHost at 0 the
// database is level 1, a group 2, an object 3, a subgroup 4 and a subobject 5; with -1 each is one
// less.
void SetLevelConstants()
{
    LevelDatabase = LevelHost + 1;
    LevelGroup = LevelDatabase + 1;
    LevelObject = LevelGroup + 1;
    LevelSubGroup = LevelObject + 1;
    LevelSubObject = LevelSubGroup + 1;
}

namespace {

// A QPointer, so it turns null by itself when Qt deletes the explorer together with its parent.
QPointer<TfmDBExplorer> gExplorer;
// How often a group load repaints its progress caption.
constexpr qint64 kProgressStepMs = 30;

// The caption goes both to the visible node and to its record, so code that renames a node has to
// set both.
TExplorerNode *NewNode(const QString &Caption, int Image, int Kind, TMyDatabase *Database)
{
    return new TExplorerNode(Caption, Image, NewExplorerRecord(Caption, Kind, Database));
}

// FindHostNode compares this text with the node captions, so a host node must be created with the
// same format.
QString HostCaption(const TMyDatabase *Database)
{
    return FormatHostAndPort(Database->GetHost(), Database->GetPort());
}

// A null Parent means the top level, which is where a database goes while host nodes are hidden.
void AppendChild(TExplorerTree *Tree, TExplorerNode *Parent, TExplorerNode *Node)
{
    if (Parent)
        Parent->addChild(Node);
    else
        Tree->addTopLevelItem(Node);
}

TMyDatabases *Databases()
{
    return RegisteredDatabases();
}

} // namespace

namespace {

// The Fields and Indices folders of a table node filled from Table's collections.
void FillSubNodesOf(TExplorerNode *TableNode, const TMyTable *Table, TMyDatabase *Database)
{
    // The two folders are made only on a node without children, so that index 0 stays Fields and
    // index 1 Indices. The fill calls below and RelabelGroupNodes address them by that position.
    if (TableNode->childCount() == 0)
        for (int i = 0; i < 2; ++i)
            TableNode->addChild(NewNode(GetSubGroupCaption(i), IMAGE_FOLDER, IMAGE_FOLDER, Database));
    // Replaces the content of one folder but keeps the folder node itself, so its place and its
    // open state survive a refresh. Null Items leaves the folder empty.
    const auto fill = [&](int Index, int Image, const TMetaItemsCollection *Items) {
        if (TableNode->childCount() <= Index)
            return;
        TExplorerNode *folder = TableNode->Child(Index);
        const bool expanded = folder->isExpanded();
        // takeChildren only detaches the nodes and hands over their ownership, so they have to be
        // deleted here.
        qDeleteAll(folder->takeChildren());
        QList<QTreeWidgetItem *> children;
        for (int i = 0; Items && i < Items->Count(); ++i)
            children.append(NewNode(Items->Items(i)->GetName(), Image, Image, Database));
        folder->addChildren(children);
        if (expanded)
            folder->setExpanded(true);
    };
    // The columns and indices as the table's collection holds them: a group load brings them
    // with the tables, editors update them as they apply changes.
    fill(0, IMAGE_FIELD, Table->Fields());
    fill(1, IMAGE_INDEX, Table->Indices());
}

} // namespace

// Finds the table by the node's caption in the database's collection. Nothing changes when the
// node is not a table, the option for table sub-objects is off, or the collection has no table of
// that name; a caller that wants old children gone in those cases removes them first, as
// RefreshProjectTableNodes does.
void FillTableSubNodes(TExplorerTree *Tree, TExplorerNode *TableNode, TMyDatabase *Database)
{
    if (!TableNode || !Database || TableNode->ImageIndex() != IMAGE_TABLE || !AppSettings().GetShowTableSubobjs())
        return;
    TMyTables *tables = Database->Tables();
    TMyTable *table = tables ? tables->FindByName(TableNode->Caption()) : nullptr;
    if (!table)
        return;
    if (Tree)
        Tree->BeginUpdate();
    FillSubNodesOf(TableNode, table, Database);
    if (Tree)
        Tree->EndUpdate();
}

// The order of construction matters: the trees and timers come first, then the Create calls, and
// BuildDatabaseTree last, because it reads aShowHosts and fills both database trees.
TfmDBExplorer::TfmDBExplorer(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("fmDBExplorer"));
    bmDBExplorer = new TBarManager(this, QStringLiteral("bmDBExplorer"));
    bmDBExplorer->SetImages(dmImages ? dmImages->MenuImages : nullptr);
    auto *layout = new QVBoxLayout(bmDBExplorer->ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pcMain = new QTabWidget(bmDBExplorer->ClientArea());
    pcMain->setObjectName(QStringLiteral("pcInspector"));
    pcMain->setTabPosition(QTabWidget::South);
    pcMain->setDocumentMode(true);
    // Every page's tab shows whole: the explorer is never narrower than its row of tabs (with
    // scroll buttons a narrow explorer hid its last tabs behind them).
    pcMain->tabBar()->setUsesScrollButtons(false);
    pcMain->setElideMode(Qt::ElideNone);
    layout->addWidget(pcMain);
    // The Databases page is a splitter: in the side-by-side mode the Project tree joins it.
    spRight = new QSplitter(Qt::Horizontal, pcMain);
    spRight->setObjectName(QStringLiteral("spRight"));
    spRight->setChildrenCollapsible(false);
    tlObjects = new TExplorerTree(spRight);
    tlObjects->setObjectName(QStringLiteral("tlObjects"));
    spRight->addWidget(tlObjects);
    pcMain->addTab(spRight, GetLocalizedMessage(QStringLiteral("sDatabases"), QStringLiteral("Data&bases")));
    auto *projectPage = new QWidget(pcMain);
    projectPage->setObjectName(QStringLiteral("tsProject"));
    auto *projectLayout = new QVBoxLayout(projectPage);
    projectLayout->setContentsMargins(0, 0, 0, 0);
    tlProjects = new TExplorerTree(projectPage);
    tlProjects->setObjectName(QStringLiteral("tlProjects"));
    projectLayout->addWidget(tlProjects);
    pcMain->addTab(projectPage, GetLocalizedMessage(QStringLiteral("sProject"), QStringLiteral("Pro&ject")));
    tlWindows = new TExplorerTree(pcMain);
    tlWindows->setObjectName(QStringLiteral("tlWindows"));
    pcMain->addTab(tlWindows, GetLocalizedMessage(QStringLiteral("sWindows"), QStringLiteral("W&indows")));
    tlRecent = new TExplorerTree(pcMain);
    tlRecent->setObjectName(QStringLiteral("tlRecent"));
    pcMain->addTab(tlRecent, GetLocalizedMessage(QStringLiteral("sRecent"), QStringLiteral("&Recent")));
    for (TExplorerTree *tree : {tlObjects, tlProjects}) {
        tree->installEventFilter(this);
        tree->setDragEnabled(true);
    }

    paProcess = new QWidget(bmDBExplorer->ClientArea());
    paProcess->setObjectName(QStringLiteral("paProcess"));
    paProcess->setAutoFillBackground(true);
    paProcess->setBackgroundRole(QPalette::Base);
    auto *processLayout = new QVBoxLayout(paProcess);
    laProcess = new QLabel(paProcess);
    laProcess->setAlignment(Qt::AlignCenter);
    processLayout->addWidget(laProcess);
    layout->addWidget(paProcess);
    paProcess->hide();

    // Single shot and restarted by each change, so a burst of changes leads to one
    // ChangeTimerTimer call, 50 ms after the last of them.
    ChangeTimer = new QTimer(this);
    ChangeTimer->setObjectName(QStringLiteral("ChangeTimer"));
    ChangeTimer->setInterval(50);
    ChangeTimer->setSingleShot(true);
    connect(ChangeTimer, &QTimer::timeout, this, [this] { RunGuarded([this] { ChangeTimerTimer(); }); });
    // Collects the notices queued by ScheduleExplorerSync: they go out once no new one has arrived
    // for 100 ms.
    Refresh = new QTimer(this);
    Refresh->setObjectName(QStringLiteral("Refresh"));
    Refresh->setInterval(100);
    Refresh->setSingleShot(true);
    connect(Refresh, &QTimer::timeout, this, [this] {
        RunGuarded([this] {
            // Notices that failed once are not delivered again.
            struct Clear {
                // A reference to m_pending itself, so the destructor empties the real queue
                // however RefreshTimer ends, by return or by exception.
                QList<TPendingChange> &Pending;
                ~Clear() { Pending.clear(); }
            } clear{m_pending};
            RefreshTimer();
        });
    });

    CreateActions();
    CreateMenus();
    CreateBars();
    CreateFindDialog();
    CreateInteraction();
    CreateAssistant();
    CreateObjectCommands();
    CreateLayoutStorage();

    gExplorer = this;
    SetExplorerHost(this);
    // The editors and dialogs report their changes through the shared road; the explorer serves it
    // (unless another handler already does) and passes them on to the open windows.
    if (!HasExplorerSyncHandler())
        SetExplorerSyncHandler([](const QString &Name, int TypeCode, int ChangeKind) {
            // The handler looks the explorer up at each call instead of capturing this: it stays
            // installed after this explorer is gone and then does nothing.
            if (TfmDBExplorer *explorer = TfmDBExplorer::Instance())
                explorer->ScheduleExplorerSync(Name, TypeCode, ChangeKind);
        });
    LevelHost = -1;
    SetLevelConstants();
    BuildDatabaseTree();
}

// Notes which database tree has the focus, forwards mouse moves, and turns Return or Enter into
// the action of the tree. Only a key that was taken ends here with true; the other events go on to
// QWidget.
bool TfmDBExplorer::eventFilter(QObject *Watched, QEvent *Event)
{
    // m_currentTree is the tree the commands act on. It is not cleared when the focus leaves, so a
    // command started from a menu or a bar still has its tree.
    if (Event->type() == QEvent::FocusIn && (Watched == tlObjects || Watched == tlProjects))
        m_currentTree = static_cast<TExplorerTree *>(Watched);
    // A scroll area gets its mouse events on the viewport, not on the tree widget, and the
    // position is in viewport coordinates.
    if (Event->type() == QEvent::MouseMove && Watched == tlObjects->viewport())
        RunGuarded([&] { tlObjectsMouseMove(static_cast<QMouseEvent *>(Event)->position().toPoint()); });
    if (Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        // Null when the watched object is no explorer tree, a viewport for instance; the key is
        // then left alone.
        auto *tree = qobject_cast<TExplorerTree *>(Watched);
        // An open in-place editor keeps its keys.
        if (tree && (key == Qt::Key_Return || key == Qt::Key_Enter) && !tree->Editing()) {
            TExplorerNode *node = tree->FocusedNode();
            // Starts as true because the handlers of the Project and Windows trees give no answer:
            // Return counts as used there. tlObjectsEnter decides for itself, and a tree without a
            // handler lets the key pass.
            bool taken = true;
            RunGuarded([&] {
                if (tree == tlObjects)
                    taken = tlObjectsEnter(node);
                else if (tree == tlProjects)
                    tlProjectsDblClick(node);
                else if (tree == tlWindows)
                    tlWindowsDblClick(node);
                else
                    taken = false;
            });
            if (taken)
                return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

TfmDBExplorer::~TfmDBExplorer()
{
    // The assistant may live in the main window's container: it goes with the explorer. It is not
    // moved back here, since that container may be half torn down already (the explorer is then
    // being deleted as one of its children); a container that goes first deletes it itself.
    if (paAssistant && !isAncestorOf(paAssistant))
        paAssistant->deleteLater();
    // Saved at this point because the bars and trees still exist; an explorer whose layout was not
    // restored saves none.
    if (m_layoutRestored)
        RunGuarded([this] { SaveBarLayout(); });
    // Cleared only when it still points here, so that an explorer registered since is not lost;
    // the same holds for gExplorer below.
    if (ExplorerHost() == this)
        SetExplorerHost(nullptr);
    if (gExplorer == this)
        gExplorer = nullptr;
    // The trees, tabs and timers' handlers are bound to the explorer: cut them before QWidget's
    // destructor deletes those children and closes the window (the focus leaving commits an open
    // in-place edit), the trees' own events included.
    DisconnectFromOwned(this);
    // paAssistant is visited on its own because it may sit outside the explorer's child tree. When
    // it sits inside, its trees are met twice, which only sets the same handlers to null again.
    for (QWidget *holder : {static_cast<QWidget *>(this), paAssistant.data()})
        if (holder)
            for (TExplorerTree *tree : holder->findChildren<TExplorerTree *>()) {
                tree->OnEditing = nullptr;
                tree->OnStartDrag = nullptr;
                tree->OnEdited = nullptr;
                tree->OnDragOver = nullptr;
                tree->OnDragDrop = nullptr;
                tree->OnNodeStyle = nullptr;
            }
}

TfmDBExplorer *TfmDBExplorer::Instance()
{
    return gExplorer;
}

// Image 0 marks a connected database and 1 a disconnected one; connecting and disconnecting switch
// between the two later.
TExplorerNode *TfmDBExplorer::NewDatabaseNode(TMyDatabase *Database) const
{
    return NewNode(Database->Alias(), Database->GetConnected() ? 0 : 1, NODE_KIND_DATABASE, Database);
}

// The image index serves as the record's kind too, so an object node carries its type in both
// places.
TExplorerNode *TfmDBExplorer::NewObjectNode(const QString &Name, int Image, TMyDatabase *Database) const
{
    return NewNode(Name, Image, Image, Database);
}

// Image 25 marks a host reached through SSH and 11 a direct one; FindHostNode accepts both. The
// image comes from the database that caused the node and is not changed by later ones on the same
// host. The record has no database, since several may share the host.
TExplorerNode *TfmDBExplorer::AddHostNode(TMyDatabase *Database)
{
    auto *node = new TExplorerNode(HostCaption(Database), Database->SSHEnabled ? 25 : 11,
                                   NewExplorerRecord(Database->GetHost(), NODE_KIND_HOST, nullptr));
    // The record keeps the bare host and the port apart, while the visible caption joins them.
    // RegisterDatabase copies the two from here into a new registration.
    node->Record()->Port = Database->GetPort();
    tlObjects->addTopLevelItem(node);
    return node;
}

// Null is allowed. Deleting a tree item also takes it out of its tree and deletes its children, so
// a host node goes with the databases under it.
void TfmDBExplorer::DeleteNode(TExplorerNode *Node)
{
    delete Node;
}

// Only the Databases tree has host nodes. The image is checked as well as the caption because
// database nodes can stand at the top level during a rebuild, and an alias may read the same as a
// host and port.
TExplorerNode *TfmDBExplorer::FindHostNode(TExplorerTree *Tree, TMyDatabase *Database) const
{
    if (Tree != tlObjects || !Database)
        return nullptr;
    const QString caption = HostCaption(Database);
    for (int i = 0; i < Tree->TopCount(); ++i) {
        TExplorerNode *node = Tree->Top(i);
        if (node->Caption() == caption && (node->ImageIndex() == 11 || node->ImageIndex() == 25))
            return node;
    }
    return nullptr;
}

// Searches the second level when hosts are shown and the tree is tlObjects, otherwise the top
// level. The stored setting decides, not the present shape of the tree, which is why
// BuildDatabaseTree has to run before that setting changes.
TExplorerNode *TfmDBExplorer::FindDatabaseNode(TExplorerTree *Tree, TMyDatabase *Database) const
{
    if (AppSettings().GetShowHosts() && Tree == tlObjects) {
        // Found by the registration it stands for, not by its host's caption: a registration
        // whose host or port was just changed still stands under the node of the old ones.
        for (int h = 0; h < Tree->TopCount(); ++h) {
            TExplorerNode *host = Tree->Top(h);
            for (int i = 0; i < host->childCount(); ++i)
                if (host->Child(i)->Record()->Database == Database)
                    return host->Child(i);
        }
        return nullptr;
    }
    // The kind is compared too, so a top-level node of another kind that belongs to the same
    // database is not taken for the database itself.
    for (int i = 0; i < Tree->TopCount(); ++i)
        if (Tree->Top(i)->Record()->Database == Database && Tree->Top(i)->Record()->Kind == NODE_KIND_DATABASE)
            return Tree->Top(i);
    return nullptr;
}

// A group is recognised by its image. Null comes back both when the database has no node and when
// this group has not been created yet.
TExplorerNode *TfmDBExplorer::FindGroupNode(TMyDatabase *Database, int TypeCode) const
{
    TExplorerNode *node = FindDatabaseNode(tlObjects, Database);
    const int image = ObjectTypeToImageIndex(TypeCode);
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->Child(i)->ImageIndex() == image)
            return node->Child(i);
    return nullptr;
}

// Brings both trees in line with the registrations and with the host mode chosen in aShowHosts,
// adding missing nodes and moving misplaced ones. While disconnected databases are hidden it
// creates no node in tlObjects, connected or not.
void TfmDBExplorer::BuildDatabaseTree()
{
    tlObjects->BeginUpdate();
    tlProjects->BeginUpdate();
    TMyDatabases *list = Databases();
    const int count = list ? list->Count() : 0;
    // The tree is rebuilt each time the explorer is shown (coming back from its Windows page
    // too): only what is out of place moves, and a host node only a rebuild makes starts
    // collapsed, so that the tree keeps what the user opened, focused and scrolled to.
    if (aShowHosts->isChecked()) {
        LevelHost = 0;
        SetLevelConstants();
        // Per host, how many of its databases stand in the registered order so far.
        QHash<TExplorerNode *, int> placed;
        for (int i = 0; i < count; ++i) {
            TMyDatabase *database = list->GetItem(i);
            // Still the old structure: the setting changes after the rebuild (while hosts were
            // hidden the database sits at the top level).
            TExplorerNode *node = FindDatabaseNode(tlObjects, database);
            TExplorerNode *host = FindHostNode(tlObjects, database);
            if (!host && !HideDisconnected)
                host = AddHostNode(database);
            // No host node is made while disconnected databases are hidden: the node stays.
            if (!host)
                continue;
            // The slot this database should take under its host. With A and C on one host and B on
            // another, registered as A, B, C, the slots are 0 for A, 0 for B and 1 for C. The
            // reference lets the increments below update the hash.
            int &at = placed[host];
            if (node) {
                if (host->indexOfChild(node) != at)
                    tlObjects->MoveNode(node, host, at);
                ++at;
            } else if (!HideDisconnected) {
                host->insertChild(at++, NewDatabaseNode(database));
                tlProjects->addTopLevelItem(NewDatabaseNode(database));
            }
        }
    } else {
        LevelHost = -1;
        SetLevelConstants();
        for (int i = 0; i < count; ++i) {
            TMyDatabase *database = list->GetItem(i);
            TExplorerNode *node = FindDatabaseNode(tlObjects, database);
            // A node that still has a parent comes from the time hosts were shown. It moves to the
            // top level, and its host node goes once the last database has left it.
            if (node && node->parent()) {
                TExplorerNode *host = node->ParentNode();
                host->setExpanded(true);
                tlObjects->MoveNode(node, nullptr, -1);
                if (host->childCount() == 0)
                    DeleteNode(host);
            } else if (!node && !HideDisconnected) {
                tlObjects->addTopLevelItem(NewDatabaseNode(database));
                tlProjects->addTopLevelItem(NewDatabaseNode(database));
            }
        }
    }
    // The Project tree holds every shown database once.
    for (int i = 0; i < count; ++i) {
        TMyDatabase *database = list->GetItem(i);
        if (!FindDatabaseNode(tlProjects, database) && FindDatabaseNode(tlObjects, database))
            tlProjects->addTopLevelItem(NewDatabaseNode(database));
    }
    ApplySortMode();
    tlProjects->EndUpdate();
    tlObjects->EndUpdate();
}

// Expects the database to be in the registered list already, as its last item: the place in the
// Project tree is worked out from the item before it.
void TfmDBExplorer::AddDatabaseToTree(TMyDatabase *Database)
{
    tlObjects->BeginUpdate();
    TExplorerNode *host = nullptr;
    if (AppSettings().GetShowHosts()) {
        host = FindHostNode(tlObjects, Database);
        if (!host)
            host = AddHostNode(Database);
    }
    TExplorerNode *node = NewDatabaseNode(Database);
    AppendChild(tlObjects, host, node);
    if (host)
        host->setExpanded(true);
    tlObjects->FocusNode(node);
    tlObjects->EndUpdate();

    tlProjects->BeginUpdate();
    TExplorerNode *project = NewDatabaseNode(Database);
    TMyDatabases *list = Databases();
    // The new project node goes right behind the registration before it. With four registrations
    // the new one is item 3, so item 2 is looked up; if that stands at top-level index 5, the new
    // node is inserted at 6. Without such a node, at stays -1 and the node is appended.
    int at = -1;
    if (list && list->Count() >= 2) {
        if (TExplorerNode *previous = FindDatabaseNode(tlProjects, list->GetItem(list->Count() - 2)))
            at = tlProjects->indexOfTopLevelItem(previous) + 1;
    }
    if (at >= 0)
        tlProjects->insertTopLevelItem(at, project);
    else
        tlProjects->addTopLevelItem(project);
    if (isVisible())
        tlProjects->FocusNode(project);
    tlProjects->EndUpdate();
}

void TfmDBExplorer::SetHideDisconnected(bool Hide)
{
    if (Hide == HideDisconnected)
        return;
    // Set before BuildDatabaseTree runs below, which reads it to decide whether missing nodes may
    // be made.
    HideDisconnected = Hide;
    aHideDisconnected->setChecked(Hide);
    if (Hide) {
        TMyDatabases *list = Databases();
        for (int i = 0; list && i < list->Count(); ++i) {
            TMyDatabase *database = list->GetItem(i);
            if (database->GetConnected())
                continue;
            if (TExplorerNode *node = FindDatabaseNode(tlObjects, database)) {
                TExplorerNode *host = node->ParentNode();
                // A host with no other database goes as a whole, so that no empty host node is
                // left. ParentNode is null when hosts are not shown, and then just the database
                // node goes.
                if (host && host->childCount() == 1)
                    DeleteNode(host);
                else
                    DeleteNode(node);
            }
            DeleteNode(FindDatabaseNode(tlProjects, database));
        }
    } else {
        BuildDatabaseTree();
    }
    ChangeTimer->stop();
    ChangeTimer->start();
}

void TfmDBExplorer::ApplySortMode()
{
    // The focused nodes stay focused: sorting moves them with the rest, and every showing of the
    // explorer comes here (it lost the user's place in both trees).
    tlObjects->SetSorted(SortByAlias);
    tlProjects->SetSorted(SortByAlias);
    tlObjects->Resort();
}

// repaint draws at once. A mere update would wait for the event loop, which does not run while a
// load is blocking.
void TfmDBExplorer::ShowProgress(const QString &Caption)
{
    laProcess->setText(Caption);
    laProcess->repaint();
}

// Tables are loaded before UDFs, so on a fresh database node the table group is child 0 and the
// UDF group child 1. RelabelGroupNodes relies on that order.
void TfmDBExplorer::LoadDatabaseObjects(TMyDatabase *Database)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    paProcess->show();
    const bool animate = !AppSettings().GetMDIStyle() || (MainFormHost() && MainFormHost()->ExplorerBar());
    if (animate) {
        ProgressAnimation = new QLabel(QStringLiteral("…"), paProcess);
        ProgressAnimation->setObjectName(QStringLiteral("ProgressAnimation"));
        ProgressAnimation->setAlignment(Qt::AlignCenter);
        paProcess->layout()->addWidget(ProgressAnimation);
    }
    ShowProgress(QString());
    // Run on success and on failure alike. Override cursors form a stack, so each one set needs
    // its own restore; ConnectDatabase and LoadObjectGroup push and pop theirs separately.
    const auto done = [this] {
        delete ProgressAnimation;
        ProgressAnimation = nullptr;
        paProcess->hide();
        QApplication::restoreOverrideCursor();
    };
    try {
        // HideProgress is false so that the panel stays up between the two groups; done hides it
        // after both.
        LoadObjectGroup(otTable, Database, false);
        LoadObjectGroup(otUDF, Database, false);
    } catch (...) {
        done();
        throw;
    }
    done();
}

// Reloads one group of a connected database: the group node is found or made, its children are
// dropped, the collection is loaded and new nodes are added. The group node itself is reused,
// which keeps its position. A load that throws leaves the group empty.
void TfmDBExplorer::LoadObjectGroup(int TypeCode, TMyDatabase *Database, bool HideProgress)
{
    if (!Database || !Database->GetConnected())
        return;
    bool expanded = false;
    tlObjects->BeginUpdate();
    TExplorerNode *group = FindGroupNode(Database, TypeCode);
    if (group) {
        expanded = group->isExpanded();
    } else if (TExplorerNode *dbNode = FindDatabaseNode(tlObjects, Database)) {
        group = NewNode(GetObjectGroupCaption(ObjectTypeToImageIndex(TypeCode)), ObjectTypeToImageIndex(TypeCode),
                        NODE_KIND_GROUP, Database);
        dbNode->addChild(group);
    }
    // Ends the update before the early return below, so that BeginUpdate and EndUpdate stay paired
    // on that way out.
    tlObjects->EndUpdate();
    if (!group)
        return;
    if (paProcess->isHidden())
        paProcess->show();
    paProcess->raise();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorScope {
        ~CursorScope() { QApplication::restoreOverrideCursor(); }
    } cursor;

    tlObjects->BeginUpdate();
    // Loading can throw. As a destructor, EndUpdate still runs then, and the tree does not stay
    // stuck in its update.
    struct UpdateScope {
        TExplorerTree *Tree;
        ~UpdateScope() { Tree->EndUpdate(); }
    } update{tlObjects};
    qDeleteAll(group->takeChildren());
    TMetaItemsCollection *items = nullptr;
    const bool tables = TypeCode == otTable;
    if (tables) {
        TMyTables *collection = Database->Tables();
        // Columns and indices of the sub-nodes come with the tables in one bulk load.
        if (AppSettings().GetShowTableSubobjs())
            collection->Load();
        else
            collection->LoadNames();
        items = collection;
    } else {
        TMyUDFs *collection = Database->UDFs();
        collection->LoadNames();
        items = collection;
    }
    const int image = ObjectTypeToImageIndex(TypeCode);
    const bool subObjects = AppSettings().GetShowTableSubobjs();
    const QString groupCaption = group->Caption().toLower();
    const QString progress = GetLocalizedMessage(QStringLiteral("sLoadingObject"), QStringLiteral("Loading %s... (%d)"));
    QList<QTreeWidgetItem *> nodes;
    nodes.reserve(items->Count());
    // Milliseconds on the clock started just below, at the last repaint; it has to go back to 0
    // with each new clock or the first captions would be held back.
    m_lastProgress = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < items->Count(); ++i) {
        auto *node = NewObjectNode(items->Items(i)->GetName(), image, Database);
        // The table at hand, not looked up by name: a lookup per table is quadratic.
        if (tables && subObjects)
            FillSubNodesOf(node, static_cast<TMyTable *>(items->Items(i)), Database);
        nodes.append(node);
        // The caption and the animation move about every 30 ms, not once per object.
        if (clock.elapsed() - m_lastProgress >= kProgressStepMs || i == items->Count() - 1) {
            m_lastProgress = clock.elapsed();
            if (!LanguageChanging) {
                QString text = progress;
                text.replace(QStringLiteral("%s"), groupCaption).replace(QStringLiteral("%d"), QString::number(i));
                ShowProgress(text);
            }
            // Lets painting and timers run during a long load, but holds back clicks and keys, so
            // the user cannot start a command on a half-filled tree.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    // The nodes are added in one call after the loop, which spares the tree a change notice for
    // each object.
    group->addChildren(nodes);
    if (WindowsManager) {
        // Windows are matched by object type alone, so those of other databases refill their
        // combos as well.
        for (int i = 0; i < WindowsManager->Count(); ++i)
            if (auto *window = dynamic_cast<TfmDBDepend *>(WindowsManager->Items(i)))
                if (window->GetObjectTypeCode() == TypeCode)
                    window->FillObjectCombo();
    }
    if (expanded)
        group->setExpanded(true);

    // The Project tree shows the same tables, and their folders are filled from the collections
    // just loaded, so this has to follow the load.
    tlProjects->BeginUpdate();
    if (TExplorerNode *project = FindDatabaseNode(tlProjects, Database))
        RefreshProjectTableNodes(project, Database);
    tlProjects->EndUpdate();
    if (HideProgress)
        paProcess->hide();
}

// Walks down through folders to table nodes at any depth. Each table node is emptied first, so one
// whose table is gone, or any of them when the sub-object option is off, ends up without children.
void TfmDBExplorer::RefreshProjectTableNodes(TExplorerNode *Node, TMyDatabase *Database)
{
    for (int i = 0; i < Node->childCount(); ++i) {
        TExplorerNode *child = Node->Child(i);
        if (child->ImageIndex() == IMAGE_TABLE) {
            qDeleteAll(child->takeChildren());
            FillTableSubNodes(tlProjects, child, Database);
        } else {
            RefreshProjectTableNodes(child, Database);
        }
    }
}

// Adds a node for one object without reloading its group. If the database has no node, or the
// group was not created yet, nothing happens.
void TfmDBExplorer::InsertObjectNode(const QString &Name, int TypeCode, TMyDatabase *Database)
{
    TExplorerNode *dbNode = FindDatabaseNode(tlObjects, Database);
    if (!dbNode)
        return;
    const int image = ObjectTypeToImageIndex(TypeCode);
    TExplorerNode *group = nullptr;
    for (int i = 0; !group && i < dbNode->childCount(); ++i)
        if (dbNode->Child(i)->ImageIndex() == image)
            group = dbNode->Child(i);
    if (!group)
        return;
    // Appending is the default; the loop finds the first caption that sorts after Name. With items
    // and users present, orders goes to index 1. The comparison is case-sensitive, so Zeta comes
    // before alpha, and it expects the group to be in that order already.
    int at = group->childCount();
    for (int i = 0; i < group->childCount(); ++i) {
        const int order = QString::compare(group->Child(i)->Caption(), Name, Qt::CaseSensitive);
        // One node per object: a node of that name (one that stood for an object dropped elsewhere
        // and made anew) now stands for the new one.
        if (order == 0) {
            tlObjects->FocusNode(group->Child(i));
            return;
        }
        if (order > 0) {
            at = i;
            break;
        }
    }
    tlObjects->BeginUpdate();
    TExplorerNode *node = NewObjectNode(Name, image, Database);
    group->insertChild(at, node);
    if (TypeCode == otTable)
        FillTableSubNodes(tlObjects, node, Database);
    tlObjects->EndUpdate();
    tlObjects->FocusNode(node);
}

// Refreshes the first node with exactly this caption. The fresh read has to come before
// FillTableSubNodes, which takes its names from the table's collections and does not ask the
// server itself.
void TfmDBExplorer::RefreshTableSubObjects(const QString &TableName, TMyDatabase *Database)
{
    TExplorerNode *group = FindGroupNode(Database, otTable);
    for (int i = 0; group && i < group->childCount(); ++i) {
        TExplorerNode *node = group->Child(i);
        if (node->Caption() == TableName) {
            tlObjects->BeginUpdate();
            // The table changed on the server: its columns and indices are read again.
            if (AppSettings().GetShowTableSubobjs()) {
                Database->GetTableFields(TableName, true);
                Database->GetTableIndices(TableName, true);
            }
            FillTableSubNodes(tlObjects, node, Database);
            tlObjects->EndUpdate();
            return;
        }
    }
}

// Queues a change for the open windows; without a current database it is dropped. If table t is
// reported twice before the timer fires, one entry is left, at the end of the queue and with the
// second kind.
void TfmDBExplorer::ScheduleExplorerSync(const QString &Name, int TypeCode, int ChangeKind)
{
    if (!dmGlobal || !dmGlobal->CurrentDatabase())
        return;
    // A repeat of an object already waiting takes its place with the newer kind.
    for (int i = 0; i < m_pending.size(); ++i)
        if (m_pending[i].Name == Name && m_pending[i].Type == TypeCode) {
            m_pending.removeAt(i);
            break;
        }
    m_pending.append({Name, TypeCode, ChangeKind});
    // Stopping and starting begins the interval anew, so the windows are told when the changes
    // pause and not once for each.
    Refresh->stop();
    Refresh->start();
    ChangeTimer->stop();
    ChangeTimer->start();
}

void TfmDBExplorer::RefreshTimer()
{
    Refresh->stop();
    // The queue is emptied before anyone is told, so a window that reports a change of its own
    // does not alter the list being walked.
    const QList<TPendingChange> changes = std::exchange(m_pending, {});
    // The changes go to the windows of the database that is current when the timer fires. Without
    // one, or without a window manager, they are dropped.
    TMyDatabase *current = dmGlobal ? dmGlobal->CurrentDatabase() : nullptr;
    if (!current || !WindowsManager)
        return;
    for (const TPendingChange &change : changes)
        NotifyWindowsOf(current, change.Name, change.Type, change.Kind);
}

// Tells only the windows of this database; each pointer is tested just before use, since an
// earlier window's reaction may have closed a later one.
void TfmDBExplorer::NotifyWindowsOf(TMyDatabase *Database, const QString &Name, int TypeCode, int ChangeKind)
{
    if (!Database || !WindowsManager)
        return;
    // A window may close while it hears of the change.
    QList<QPointer<TfmChild>> windows;
    for (int i = 0; i < WindowsManager->Count(); ++i)
        windows.append(WindowsManager->Items(i));
    for (const QPointer<TfmChild> &window : windows)
        if (window && window->GetDatabase() == Database)
            window->ObjectChanged(Name, TypeCode, ChangeKind);
}

void TfmDBExplorer::AddRecentObject(TfmDBDepend *Window)
{
    if (Window)
        AddRecentObject(Window->GetDatabase(), Window->GetObjectName(), Window->GetObjectTypeCode());
}

// An object is the same when database, type image and name agree. One already listed keeps its
// place; a new one goes on top.
void TfmDBExplorer::AddRecentObject(TMyDatabase *Database, const QString &Name, int TypeCode)
{
    const int image = ObjectTypeToImageIndex(TypeCode);
    for (int i = 0; i < tlRecent->TopCount(); ++i) {
        TExplorerNode *node = tlRecent->Top(i);
        if (node->Record()->Database == Database && node->ImageIndex() == image && node->Caption() == Name)
            return;
    }
    tlRecent->BeginUpdate();
    tlRecent->insertTopLevelItem(0, NewObjectNode(Name, image, Database));
    // Trims from the end to the configured number. With a limit of 10 and 11 entries, index 10 is
    // deleted and the loop stops at 9; a limit of 0 removes the entry just added too.
    for (int i = tlRecent->TopCount() - 1; i > AppSettings().GetRecentCount() - 1 && i >= 0; --i)
        delete tlRecent->Top(i);
    tlRecent->EndUpdate();
}

// A null Database clears the whole list. UnregisterDatabase calls this before it frees a
// registration, as the entries hold its pointer.
void TfmDBExplorer::RemoveRecentEntries(TMyDatabase *Database)
{
    tlRecent->BeginUpdate();
    // The index moves on only past an entry that stays, because a deletion shifts the next one
    // into the same position.
    for (int i = 0; i < tlRecent->TopCount();) {
        if (!Database || tlRecent->Top(i)->Record()->Database == Database)
            delete tlRecent->Top(i);
        else
            ++i;
    }
    tlRecent->EndUpdate();
}

// Sets new captions on the existing nodes by position, tables at 0 and UDFs at 1, so a change of
// language needs no reload and open nodes stay open. Disconnected databases are passed over, since
// disconnecting removes their groups.
void TfmDBExplorer::RelabelGroupNodes()
{
    TMyDatabases *list = Databases();
    for (int d = 0; list && d < list->Count(); ++d) {
        TMyDatabase *database = list->GetItem(d);
        if (!database->GetConnected())
            continue;
        TExplorerNode *node = FindDatabaseNode(tlObjects, database);
        if (!node || node->childCount() == 0)
            continue;
        TExplorerNode *tables = node->Child(0);
        tables->SetCaption(GetObjectGroupCaption(IMAGE_TABLE));
        if (node->childCount() > 1)
            node->Child(1)->SetCaption(GetObjectGroupCaption(IMAGE_UDF));
        for (int i = 0; i < tables->childCount(); ++i) {
            TExplorerNode *table = tables->Child(i);
            if (table->childCount() > 0)
                table->Child(0)->SetCaption(GetSubGroupCaption(0));
            if (table->childCount() > 1)
                table->Child(1)->SetCaption(GetSubGroupCaption(1));
        }
    }
}

void TfmDBExplorer::LanguageChanged()
{
    // While this is set, LoadObjectGroup leaves the progress caption alone. ChangeTimerTimer is
    // therefore called directly here, as a run started through the timer would come after the flag
    // is cleared.
    LanguageChanging = true;
    RelabelGroupNodes();
    ChangeTimerTimer();
    LanguageChanging = false;
}

// Gives the shell its entry points to the explorer as stored functions. Each tests gExplorer when
// called, so they can be installed before an explorer exists and stay usable after it is gone.
void InstallExplorerOpeners()
{
    ShellOpeners().CreateExplorer = [] {
        // There is one explorer at a time; a second request leaves the present one as it is.
        if (gExplorer)
            return;
        QWidget *panel = MainFormHost() ? MainFormHost()->ExplorerPanel() : nullptr;
        if (panel) {
            auto *explorer = new TfmDBExplorer(panel);
            if (panel->layout())
                panel->layout()->addWidget(explorer);
            explorer->ApplyEnvironmentStyle();
            explorer->LoadBarLayout();
            explorer->show();
            return;
        }
        // The floating style: a window of its own beside the main window.
        auto *explorer = new TfmDBExplorer(MainFormHost() ? MainFormHost()->MainForm() : nullptr);
        // Makes the widget a window of its own although it has a parent. Changing window flags
        // hides a widget, so this has to come before show.
        explorer->setWindowFlag(Qt::Tool);
        explorer->setWindowTitle(GetLocalizedMessage(QStringLiteral("sDBExplorer"), QStringLiteral("DB Explorer")));
        explorer->ApplyEnvironmentStyle();
        explorer->LoadBarLayout();
        explorer->show();
    };
    ShellOpeners().ConnectDatabase = [](TMyDatabase *Database) {
        if (gExplorer)
            gExplorer->ConnectDatabase(Database);
    };
    ShellOpeners().DisconnectDatabase = [](TMyDatabase *Database) {
        // Without an explorer nothing is disconnected, and the caller gets the same false as for a
        // refused disconnect.
        return gExplorer ? gExplorer->DisconnectDatabase(Database) : false;
    };
    ShellOpeners().AddRecentObject = [](TMyDatabase *Database, const QString &Name, int TypeCode) {
        if (gExplorer)
            gExplorer->AddRecentObject(Database, Name, TypeCode);
    };
}
