// The explorer's tree interaction: focus and the tree the commands act on, double click and
// Enter, the connection hint, drawing, renaming, dragging, the Windows and Recent pages, the
// quick-jump menu and the close commands.
#include "shell/InspF.h"

#include "kit/KitImages.h"
#include "kit/SohoInputQuery.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/Exception.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "shell/DBDependF.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"

#include <QKeyEvent>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

namespace {

using localized::msg;

// Accepts a null node and a node without a record. Both give nullptr, so callers can pass
// FocusedNode() straight in and test just the result.
TMyDatabase *DatabaseOf(const TExplorerNode *Node)
{
    return Node && Node->Record() ? Node->Record()->Database : nullptr;
}

// The window a Windows-page node stands for (nullptr for database nodes).
constexpr int WindowRole = Qt::UserRole + 1;

// The role holds the window as a QObject pointer, and the cast turns it back into a form. A node
// on which the role was not set yields an empty variant and so nullptr.
TBaseForm *WindowOf(const TExplorerNode *Node)
{
    return Node ? qobject_cast<TBaseForm *>(Node->data(0, WindowRole).value<QObject *>()) : nullptr;
}

// The walk starts at Node itself, so a node counts as being below itself. AcceptsDrop relies on
// this to refuse a folder dropped on itself as well as on one of its subfolders.
bool IsBelow(const QTreeWidgetItem *Node, const QTreeWidgetItem *Ancestor)
{
    for (const QTreeWidgetItem *p = Node; p; p = p->parent())
        if (p == Ancestor)
            return true;
    return false;
}

// A top-level item has no parent item, so its position comes from the tree instead. The const_cast
// only satisfies Qt's signatures, as neither lookup changes the item.
int IndexInParent(const TExplorerTree *Tree, const QTreeWidgetItem *Node)
{
    return Node->parent() ? Node->parent()->indexOfChild(const_cast<QTreeWidgetItem *>(Node))
                          : Tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(Node));
}

// A folder name becomes a registry key name: the path separator would put it somewhere else.
bool ValidFolderName(const QString &Name)
{
    if (!Name.isEmpty() && !Name.contains(QLatin1Char('\\')))
        return true;
    // The message is shown here, so callers just stop when they get false and report nothing more.
    ShowErrorBox(msg("sBadFolderName", "A folder name must not be empty or contain a backslash (\\)."));
    return false;
}

// The longest name the server takes for a table, in characters.
constexpr int MaxTableNameLength = 64;

// Why Database's table OldName cannot be renamed to Name, in a message for the user; empty when
// the server would take the name as far as the explorer knows (the name of another table is found
// as the server compares names, with or without their case).
QString TableNameProblem(TMyDatabase *Database, const QString &OldName, const QString &Name)
{
    // Names made only of blanks end here, so the next test sees only names with something in front
    // of the last blank, such as "orders ".
    if (Name.trimmed().isEmpty())
        return msg("sEmptyTableName", "A table's name cannot be empty or only blanks.");
    if (Name.endsWith(QLatin1Char(' ')))
        return FormatMessage(msg("sTableNameEndsWithBlank", "The table name \"%s\" ends with a blank, which a table's name cannot."),
                             {Name});
    // Counted in code points, not in QString's UTF-16 units. A character beyond 0xFFFF takes two
    // units but is one entry here, which lets the test below find it as a single value.
    const QList<uint> characters = Name.toUcs4();
    if (std::any_of(characters.begin(), characters.end(), [](uint C) { return C == 0 || C > 0xFFFF; }))
        return FormatMessage(msg("sTableNameBadCharacter", "The table name \"%s\" holds a character that a table's name cannot hold."),
                             {Name});
    // A name of 64 characters passes and one of 65 is refused.
    if (characters.size() > MaxTableNameLength)
        return FormatMessage(msg("sTableNameTooLong", "The table name \"%s\" has %d characters; a table's name can have at most %d."),
                             {Name, QString::number(characters.size()), QString::number(MaxTableNameLength)});
    TMyTables *tables = Database->Tables();
    // Without a table list there is nothing to compare with, so the name passes and any refusal is
    // left to the rename itself.
    if (!tables)
        return {};
    // Finding the table being renamed is no clash. Where case is ignored, changing "orders" to
    // "Orders" finds the same table under both names and is let through. Views are kept in a
    // separate list, so they need their own comparison with the same case rule.
    const TMyTable *other = tables->FindByName(Name);
    const Qt::CaseSensitivity cs = tables->CaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if ((other && other != tables->FindByName(OldName)) || tables->ViewNames().contains(Name, cs))
        return FormatMessage(msg("sObjAlreadyExists", "Object \"%s\" already exists!"), {Name});
    return {};
}

} // namespace

// Wires up the trees, the actions and the quick-jump menu. The trees, pcMain and the actions must
// exist by now, because they are used directly. Slots that may open windows or reach the server go
// through RunGuarded.
void TfmDBExplorer::CreateInteraction()
{
    connect(tlObjects, &QTreeWidget::currentItemChanged, this, [this] { RunGuarded([this] { tlObjectsChangeNode(); }); });
    connect(tlProjects, &QTreeWidget::currentItemChanged, this,
            [this] { RunGuarded([this] { tlProjectsChangeNode(); }); });
    // An unchecked cast: it holds as long as these trees contain nothing but TExplorerNode items.
    const auto node = [](QTreeWidgetItem *Item) { return static_cast<TExplorerNode *>(Item); };
    connect(tlObjects, &QTreeWidget::itemDoubleClicked, this,
            [=, this](QTreeWidgetItem *Item) { RunGuarded([&] { tlObjectsDblClick(node(Item)); }); });
    connect(tlProjects, &QTreeWidget::itemDoubleClicked, this,
            [=, this](QTreeWidgetItem *Item) { RunGuarded([&] { tlProjectsDblClick(node(Item)); }); });
    connect(tlWindows, &QTreeWidget::itemDoubleClicked, this,
            [=, this](QTreeWidgetItem *Item) { RunGuarded([&] { tlWindowsDblClick(node(Item)); }); });
    connect(tlRecent, &QTreeWidget::itemDoubleClicked, this,
            [=, this](QTreeWidgetItem *Item) { RunGuarded([&] { tlRecentDblClick(node(Item)); }); });
    // The Windows page is not kept up to date while hidden, since RefreshWindowsPage returns early
    // then. Switching to the page therefore has to rebuild it.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        RunGuarded([this] {
            if (pcMain->currentWidget() == tlWindows)
                RefreshWindowsPage(WindowsManager ? WindowsManager->ActiveWindow() : nullptr);
        });
    });
    for (TExplorerTree *tree : {tlWindows, tlRecent})
        tree->installEventFilter(this);
    // Without tracking, Qt reports mouse moves only while a button is held, and the connection
    // hint has to follow a plain hover.
    tlObjects->setMouseTracking(true);
    tlObjects->viewport()->installEventFilter(this);

    // Decides whether an in-place edit may start, and notes the name before it. tlObjectsEdited
    // needs EditOldName to find the table and to restore the caption, so it must be set before the
    // text changes.
    tlObjects->OnEditing = [this](TExplorerNode *Node) {
        if (Node->Level() != LevelObject || !Node->Record() || Node->Record()->Kind != IMAGE_TABLE)
            return false;
        EditOldName = Node->Caption();
        return true;
    };
    tlObjects->OnEdited = [this](TExplorerNode *Node, const QString &Text) {
        RunGuarded([&] { tlObjectsEdited(Node, Text); });
    };
    tlProjects->OnEditing = [](TExplorerNode *Node) {
        return Node->ImageIndex() == IMAGE_FOLDER || Node->ImageIndex() == 9;
    };
    // Renaming here touches only the node and its record. A refused folder name returns before
    // SetCaption, so the old caption stays. The backslash rule applies to folders, not to the
    // other editable nodes.
    tlProjects->OnEdited = [](TExplorerNode *Node, const QString &Text) {
        if (Node->ImageIndex() == IMAGE_FOLDER && !ValidFolderName(Text))
            return;
        Node->SetCaption(Text);
        if (Node->Record())
            Node->Record()->Caption = Text;
    };
    // One pair of handlers serves both trees: each closure keeps the tree it was made for, and
    // AcceptsDrop and DropOn tell the two apart by that pointer.
    for (TExplorerTree *tree : {tlObjects, tlProjects}) {
        tree->setAcceptDrops(true);
        tree->viewport()->setAcceptDrops(true);
        tree->setDropIndicatorShown(true);
        tree->OnDragOver = [this, tree](TExplorerTree *Source, TExplorerNode *Target) {
            return AcceptsDrop(tree, Source, Target);
        };
        tree->OnDragDrop = [this, tree](TExplorerTree *Source, TExplorerNode *Target) {
            RunGuarded([&] { DropOn(tree, Source, Target); });
        };
    }
    for (TExplorerTree *tree : {tlObjects, tlProjects, tlWindows, tlRecent})
        tree->OnNodeStyle = [this](const TExplorerNode *Node, bool &Bold, QString &Suffix) {
            // NodeStyle leaves the count at 0 for the Recent page, whose suffix is the alias
            // instead, as in "[shop]". In the other trees a count of 12 becomes "(12)", and 0 adds
            // nothing.
            int count = 0;
            NodeStyle(Node, Bold, count);
            if (Node->treeWidget() == tlRecent) {
                const TMyDatabase *database = DatabaseOf(Node);
                Suffix = database ? QLatin1Char('[') + database->Alias() + QLatin1Char(']') : QString();
            } else if (count > 0) {
                Suffix = QStringLiteral("(%1)").arg(count);
            }
        };

    // Adapts a handler without parameters to the action's callback. The closure is moved into the
    // action, so it lives as long as OnExecute holds it.
    const auto run = [](TAction *Action, std::function<void()> Handler) {
        Action->OnExecute = [Handler = std::move(Handler)](TAction *) { Handler(); };
    };
    // Only a node with image 1 connects. Image 0 is what NodeStyle counts as connected, so the
    // command does nothing on such a node.
    run(aConnectToDb, [this] {
        TExplorerNode *node = m_currentTree ? m_currentTree->FocusedNode() : nullptr;
        if (node && node->ImageIndex() == 1 && DatabaseOf(node))
            ConnectDatabase(DatabaseOf(node));
    });
    // Works from any node whose record names a database, so a focused table disconnects the
    // database it belongs to.
    run(aDisconnectFromDB, [this] {
        TExplorerNode *node = m_currentTree ? m_currentTree->FocusedNode() : nullptr;
        if (TMyDatabase *database = DatabaseOf(node))
            DisconnectDatabase(database);
    });
    run(aRegisterDB, [this] { RegisterDatabase(nullptr); });
    run(aUnregisterDb, [this] {
        TExplorerNode *node = m_currentTree ? m_currentTree->FocusedNode() : nullptr;
        UnregisterDatabase(DatabaseOf(node), true);
    });
    run(aRegistrationInfo, [this] { aRegistrationInfoExecute(); });
    run(aRegisterHost, [this] { aRegisterHostExecute(); });
    run(aUnregisterHost, [this] { aUnregisterHostExecute(); });
    run(aRenameObject, [this] { aRenameObjectExecute(); });
    run(aRenameFolder, [this] { aRenameFolderExecute(); });
    run(aJumpToTables, [this] { JumpToGroup(otTable); });
    run(aJumpToUDFs, [this] { JumpToGroup(otUDF); });
    run(aCloseWindow, [this] {
        if (TBaseForm *window = WindowOf(tlWindows->FocusedNode()))
            window->CloseForm();
    });
    run(aCloseAllDBWindows, [this] {
        TExplorerNode *node = tlWindows->FocusedNode();
        // An alias node carries its database in its record. A window node has no record, so its
        // window is asked instead; a tool form is no TfmChild, and the command then does nothing.
        TMyDatabase *database = DatabaseOf(node);
        if (auto *child = qobject_cast<TfmChild *>(WindowOf(node)); !database && child)
            database = child->GetDatabase();
        if (database && WindowsManager)
            WindowsManager->CloseDatabaseWindows(database, false);
    });
    run(aCloseAll, [] {
        if (WindowsManager)
            WindowsManager->CloseAll();
    });

    // The menu starts empty and is filled in aboutToShow, so each opening shows the databases and
    // their connection state of that moment.
    pmDB = new QMenu(this);
    pmDB->setObjectName(QStringLiteral("pmDB"));
    bbDBs->setMenu(pmDB);
    run(bbDBs, [this] { pmDB->popup(QCursor::pos()); });
    connect(pmDB, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { pmDBPopup(); }); });
}

// ---- focus --------------------------------------------------------------------------------------

void TfmDBExplorer::tlObjectsChangeNode()
{
    TExplorerNode *node = tlObjects->FocusedNode();
    // Qt starts an in-place edit only on items with ItemIsEditable, so the flag is settled when a
    // node gets the focus: set for a table, cleared for everything else.
    if (node)
        node->setFlags(node->Level() == LevelObject && node->Record() && node->Record()->Kind == IMAGE_TABLE
                           ? node->flags() | Qt::ItemIsEditable
                           : node->flags() & ~Qt::ItemIsEditable);
    TMyDatabase *database = DatabaseOf(node);
    // Focusing a database that is not connected leaves the previous current database in place.
    if (database && database->GetConnected() && dmGlobal)
        dmGlobal->SetCurrentDatabase(database);
    const QString caption = database ? database->GetName() : msg("sDBExplorer", "DB Explorer");
    // An embedded explorer has no title bar of its own, so only a top-level one changes its title.
    // The property is set in both cases.
    if (isWindow())
        setWindowTitle(caption);
    setProperty("Caption", caption);
    // m_currentTree is the tree the commands act on. It changes only while this page is in front,
    // so focus moving in the hidden tree does not redirect them.
    if (pcMain->currentIndex() == 0)
        m_currentTree = tlObjects;
    // Restarting the timer begins the wait anew, so moving quickly through the nodes puts off the
    // timer's work until the focus rests.
    ChangeTimer->stop();
    ChangeTimer->start();
}

void TfmDBExplorer::tlProjectsChangeNode()
{
    if (TExplorerNode *node = tlProjects->FocusedNode()) {
        const bool editable = node->ImageIndex() == IMAGE_FOLDER || node->ImageIndex() == 9;
        node->setFlags(editable ? node->flags() | Qt::ItemIsEditable : node->flags() & ~Qt::ItemIsEditable);
    }
    // The page mode is tested as well as the tab index, so in mode 1 this tree becomes the current
    // one whatever index the tab widget reports.
    if (pcMain->currentIndex() == 1 || m_pageMode == 1)
        m_currentTree = tlProjects;
    ChangeTimer->stop();
    ChangeTimer->start();
}

// ---- double click and Enter ---------------------------------------------------------------------

void TfmDBExplorer::tlObjectsDblClick(TExplorerNode *Node)
{
    DragArmed = false;
    if (!Node)
        return;
    const int level = Node->Level();
    if (level == LevelObject || level == LevelSubObject) {
        OpenObjectEditor(Node);
    } else if (level == LevelDatabase) {
        // The action takes no node: its handler reads the focused node of m_currentTree. The tree
        // must therefore be set before the call, or the command could act on another page.
        m_currentTree = tlObjects;
        aConnectToDb->OnExecute(aConnectToDb);
    }
}

// The result tells whether the key was used up. A group node returns false, leaving Enter to the
// caller. Other nodes return true, even at a level where nothing is opened.
bool TfmDBExplorer::tlObjectsEnter(TExplorerNode *Node)
{
    if (!Node || Node->Level() == LevelGroup)
        return false;
    const int level = Node->Level();
    if (level == LevelDatabase) {
        m_currentTree = tlObjects;
        aConnectToDb->OnExecute(aConnectToDb);
    } else if (level > LevelGroup) {
        OpenObjectEditor(Node);
    }
    return true;
}

void TfmDBExplorer::tlProjectsDblClick(TExplorerNode *Node)
{
    if (!Node)
        return;
    const int image = Node->ImageIndex();
    const TExplorerNode *parent = Node->ParentNode();
    // Folders, connected databases, the children of a table and other nodes with children open no
    // editor. A table is exempt from the child test, so one with its fields listed below it still
    // opens. A database with child nodes stops here too, before the connect branch.
    if (image == IMAGE_FOLDER || image == 0 || (parent && parent->ImageIndex() == IMAGE_TABLE)
        || (Node->childCount() > 0 && image != IMAGE_TABLE))
        return;
    if (image == 1) {
        ConnectDatabase(DatabaseOf(Node));
        return;
    }
    OpenObjectEditor(Node);
}

void TfmDBExplorer::tlWindowsDblClick(TExplorerNode *Node)
{
    // Alias nodes stand for no window, so a double click on them ends at the null test.
    TBaseForm *window = WindowOf(Node);
    if (!window)
        return;
    // Either the form or its frame may be the minimized one. It is restored first, because raising
    // a minimized window does not restore it.
    if (window->isMinimized() || window->Frame()->isMinimized())
        window->SetWindowState(wsNormal);
    window->BringToFront();
    window->setFocus();
}

void TfmDBExplorer::tlRecentDblClick(TExplorerNode *Node)
{
    TMyDatabase *database = DatabaseOf(Node);
    if (!database)
        return;
    // The editor needs a live connection, so the database is connected first. If that fails,
    // nothing is opened.
    if (!database->GetConnected() && !ConnectDatabase(database))
        return;
    const int image = Node->ImageIndex();
    // The openers are hooks that may be unset, so each is tested before its call. A node with
    // another image opens nothing.
    if (image == IMAGE_TABLE && ShellOpeners().OpenTableEditor)
        ShellOpeners().OpenTableEditor(Node->Caption(), database);
    else if (image == IMAGE_UDF && ShellOpeners().OpenUDFEditor)
        ShellOpeners().OpenUDFEditor(Node->Caption(), database);
}

// ---- the connection hint ------------------------------------------------------------------------

QString TfmDBExplorer::ConnectionHint(TMyDatabase *Database) const
{
    // Builds one line with a leading blank, for example " Host: localhost". The label is looked up
    // by key, with the English text passed along.
    const auto line = [](const char *Key, const char *Label, const QString &Value) {
        return QLatin1Char(' ') + msg(Key, Label) + QStringLiteral(": ") + Value;
    };
    // One line each, the line break of this platform after the blank.
    return QStringList{line("sAlias", "Alias", Database->Alias()),
                       line("sDBName", "Database Name", Database->GetName()),
                       line("sHost", "Host", Database->GetHost()),
                       line("sPort", "Port", Database->GetPort()),
                       line("sLogin", "Login", Database->GetLogin()),
                       line("sCharset", "Charset", Database->GetCharsetName()),
                       line("sServer", "Server", Database->ServerVersionText())}
        .join(QStringLiteral(" \n"));
}

// Shows the hint as soon as the pointer reaches a database node, and removes it on leaving.
// HintNode serves here only for comparison and is not dereferenced.
void TfmDBExplorer::tlObjectsMouseMove(const QPoint &Pos)
{
    auto *node = static_cast<TExplorerNode *>(tlObjects->itemAt(Pos));
    // Moves within the same node keep the hint as it is; without this test it would be hidden and
    // shown again at each step. Empty space gives a null node and goes on to the clearing below.
    if (node == HintNode && node)
        return;
    QToolTip::hideText();
    HintNode = node;
    TMyDatabase *database = DatabaseOf(node);
    // Only images 0 and 1, the two states of a database, get a hint. The tree's tool tip is
    // emptied for the rest, or Qt would show the last database's text over them.
    if (!node || node->ImageIndex() >= 2 || !database) {
        tlObjects->setToolTip(QString());
        return;
    }
    // Stored as the tree's tool tip and also shown at once, without waiting for Qt's hover delay.
    tlObjects->setToolTip(ConnectionHint(database));
    QToolTip::showText(tlObjects->viewport()->mapToGlobal(Pos), tlObjects->toolTip(), tlObjects->viewport());
}

// ---- drawing ------------------------------------------------------------------------------------

void TfmDBExplorer::NodeStyle(const TExplorerNode *Node, bool &Bold, int &Count) const
{
    // Both results are reset first, because several paths below return early. The Recent page
    // takes one of them and gets neither bold text nor a count.
    Bold = false;
    Count = 0;
    const QTreeWidget *tree = Node->treeWidget();
    const int level = Node->Level();
    const int image = Node->ImageIndex();
    const int children = Node->childCount();
    if (tree == tlWindows) {
        // On this page only alias nodes have children. One with three windows below it is bold and
        // shows "(3)"; a window placed at the top level stays plain.
        Bold = level == 0 && children > 0;
        Count = Bold ? children : 0;
        return;
    }
    if (tree == tlObjects)
        Bold = ((level == LevelGroup || level == LevelSubGroup) && children > 0)
               || (image == 0 && level == LevelDatabase);
    else if (tree == tlProjects)
        Bold = (image == IMAGE_FOLDER && children > 0) || (image == 0 && level == 0);
    else
        return;
    // The count belongs to groups, hosts and folders that have children. Other nodes keep the bold
    // setting found above and a count of 0.
    if (children == 0 || !(level == LevelGroup || level == LevelHost || image == IMAGE_FOLDER))
        return;
    if (level == LevelHost) {
        // A host counts connected databases, not children. With five databases of which two have
        // image 0, the collapsed host is bold and shows "(2)". Expanded, it stays bold but drops
        // the number, as the databases can be seen.
        int connected = 0;
        for (int i = 0; i < children; ++i)
            connected += Node->Child(i)->ImageIndex() == 0;
        Bold = connected >= 1;
        Count = Node->isExpanded() ? 0 : connected;
        return;
    }
    Count = children;
}

// ---- renaming -----------------------------------------------------------------------------------

void TfmDBExplorer::tlObjectsEdited(TExplorerNode *Node, const QString &NewText)
{
    // Ends here when the text was not changed, so no window is closed and nothing is sent.
    // EditOldName must already hold the name from before the edit, set by OnEditing or by
    // aRenameObjectExecute.
    if (NewText == EditOldName || !Node->Record())
        return;
    try {
        TMyDatabase *database = DatabaseOf(Node);
        if (!database)
            return;
        // A name the table cannot take is refused before its window closes and before anything
        // is sent; the node keeps its caption.
        if (const QString problem = TableNameProblem(database, EditOldName, NewText); !problem.isEmpty()) {
            ShowErrorBox(problem);
            return;
        }
        // The table's window closes (and lets the table go); it is freed from the event loop: the
        // edit may end inside that very window's activation, which must not lose it under way. A
        // window the user keeps open (an edit to go back to) keeps the table's name.
        if (TfmDBDepend *window = FindObjectWindow(EditOldName, otTable, database); window && !window->close()) {
            Node->SetCaption(EditOldName);
            return;
        }
        // The caption is read back from the table after the commit, so the node shows the name the
        // table object holds. If SetName or Commit throws, this line is skipped and the handler
        // below restores the old name.
        if (TMyTable *table = database->FindTable(EditOldName, false)) {
            table->SetName(NewText);
            table->Commit();
            Node->SetCaption(table->GetName());
        }
        // The record follows the node's caption, whether that is the new name or, when no table
        // was found, the unchanged one.
        Node->Record()->Caption = Node->Caption();
        ChangeTimer->start();
    } catch (const Exception &error) {
        ShowErrorBox(error.Message());
        if (TExplorerNode *focused = tlObjects->FocusedNode())
            focused->SetCaption(EditOldName);
    }
}

void TfmDBExplorer::aRenameObjectExecute()
{
    TExplorerNode *node = tlObjects->FocusedNode();
    if (!node || node->ImageIndex() != IMAGE_TABLE || node->Level() != LevelObject)
        return;
    // The dialog bypasses OnEditing, so the old name has to be noted here before tlObjectsEdited
    // compares with it.
    EditOldName = node->Caption();
    // Goes in as the text offered for editing and comes back as the user's answer.
    QString name = EditOldName;
    if (!ShowInputQuery(msg("sRenameObject", "Rename Object..."),
                        FormatMessage(msg("sRenameObjectPrompt", "Enter new name for the table '%s':"), {name}), name))
        return;
    tlObjectsEdited(node, name);
}

void TfmDBExplorer::aRenameFolderExecute()
{
    // The command acts only while the projects tree is the current one; a folder focused there
    // earlier is ignored when the user works in another tree.
    TExplorerNode *node = m_currentTree == tlProjects ? tlProjects->FocusedNode() : nullptr;
    if (!node || node->ImageIndex() != IMAGE_FOLDER)
        return;
    QString name = node->Caption();
    // The query is evaluated first, so cancelling it does not bring up the message about a bad
    // folder name.
    if (!ShowInputQuery(msg("sRename", "Rename"), msg("sNewFolderName", "New folder name"), name)
        || !ValidFolderName(name))
        return;
    node->SetCaption(name);
    if (node->Record())
        node->Record()->Caption = name;
}

// ---- dragging -----------------------------------------------------------------------------------

void TfmDBExplorer::MoveNodeBeside(TExplorerTree *Tree, TExplorerNode *Node, TExplorerNode *Target)
{
    // A database may have no node in one of the trees, so null nodes are accepted and nothing
    // moves. Node and Target must be siblings, since the index is taken in Target's parent and
    // used in Node's. Among A, B, C, D, dropping A on C (index 2) gives B, C, A, D; dropping D on
    // B (index 1) gives A, D, B, C.
    if (!Node || !Target || Node == Target)
        return;
    Tree->BeginUpdate();
    // Before Target when it stood before Node, else right after it (Target moves up by one once
    // Node is out): in both cases at Target's present index.
    Tree->MoveNode(Node, Node->ParentNode(), IndexInParent(Tree, Target));
    Tree->EndUpdate();
}

// Answers for the pointer's present position, without changing anything. The dragged node is the
// source tree's focused one, the same that DropOn will take.
bool TfmDBExplorer::AcceptsDrop(TExplorerTree *Tree, TExplorerTree *Source, TExplorerNode *Target) const
{
    if (!Source || !Target)
        return false;
    TExplorerNode *dragged = Source->FocusedNode();
    if (!dragged)
        return false;
    // Within the objects tree a drop only reorders databases under the same parent, which is what
    // MoveNodeBeside needs for its index.
    if (Tree == tlObjects)
        return Source == tlObjects && dragged != Target && dragged->parent() == Target->parent()
               && dragged->Level() == LevelDatabase;
    if (Tree != tlProjects || (Source != tlProjects && Source != tlObjects))
        return false;
    // The projects tree takes drops on folders alone, and an index node cannot be dragged there.
    if (Target->ImageIndex() != IMAGE_FOLDER || dragged->ImageIndex() == IMAGE_INDEX)
        return false;
    // Moving a folder below itself would cut that branch off from the tree.
    if (Source == tlProjects && IsBelow(Target, dragged))
        return false;
    // From the objects tree only nodes deeper than the group level can be copied, so neither
    // hosts, databases nor whole groups.
    if (Source == tlObjects && dragged->Level() <= LevelGroup)
        return false;
    const TMyDatabase *from = DatabaseOf(dragged);
    const TMyDatabase *to = DatabaseOf(Target);
    // Refused only when both databases are known and differ. A folder that belongs to no database
    // takes objects from any of them.
    return !(from && to && from != to);
}

// Copies a node with its whole subtree. Each copy owns a record of its own, so renaming it in the
// projects tree leaves the original's record alone. The caller owns the result until it is
// inserted into a tree.
TExplorerNode *TfmDBExplorer::CopyNode(const TExplorerNode *Node) const
{
    std::unique_ptr<TExplorerObject> record;
    if (Node->Record())
        record = std::make_unique<TExplorerObject>(*Node->Record());
    auto *copy = new TExplorerNode(Node->Caption(), Node->ImageIndex(), std::move(record));
    for (int i = 0; i < Node->childCount(); ++i)
        copy->addChild(CopyNode(Node->Child(i)));
    return copy;
}

void TfmDBExplorer::DropOn(TExplorerTree *Tree, TExplorerTree *Source, TExplorerNode *Target)
{
    TExplorerNode *dragged = Source ? Source->FocusedNode() : nullptr;
    if (!dragged || !Target)
        return;
    // Reordering databases has to reach three places: this tree, the projects tree and the
    // registered list. Missing one would leave the orders different.
    if (Tree == tlObjects) {
        TMyDatabase *moved = DatabaseOf(dragged);
        TMyDatabase *beside = DatabaseOf(Target);
        MoveNodeBeside(tlObjects, dragged, Target);
        TMyDatabases *list = RegisteredDatabases();
        if (!moved || !beside || !list)
            return;
        list->BeginUpdate();
        // A database without a node in the projects tree gives a null here, which MoveNodeBeside
        // ignores.
        MoveNodeBeside(tlProjects, FindDatabaseNode(tlProjects, moved), FindDatabaseNode(tlProjects, beside));
        // The same rule as for the nodes: the moved database takes the present index of the one it
        // was dropped on.
        moved->SetIndex(list->IndexOf(beside));
        list->EndUpdate();
        // Moving takes the node out of the tree for a moment, which can shift the focus, so it is
        // set again.
        tlObjects->FocusNode(dragged);
        return;
    }
    Target->setExpanded(true);
    const QString caption = dragged->Caption();
    // Finds the place that keeps the folder in case-sensitive order, appending by default.
    // Dropping "d" on a folder with "a", "c", "e" stops at "e" and gives 2. The search for an
    // equal caption ends there too, so it relies on the children being in order.
    int at = Target->childCount();
    for (int i = 0; i < Target->childCount(); ++i) {
        // The dragged node may already be in this folder and must not count as its own duplicate.
        if (Target->Child(i) == dragged)
            continue;
        // A folder holds a caption once: the existing node is focused and the dragged one stays
        // where it was.
        if (Target->Child(i)->Caption() == caption) {
            tlProjects->FocusNode(Target->Child(i));
            Target->Child(i)->setSelected(true);
            return;
        }
        if (QString::compare(Target->Child(i)->Caption(), caption, Qt::CaseSensitive) >= 0) {
            at = i;
            break;
        }
    }
    TExplorerNode *node = nullptr;
    if (Source == tlObjects) {
        node = CopyNode(dragged);
    } else {
        node = dragged;
        QTreeWidgetItem *parent = node->parent();
        // Taking the node out moves later siblings up by one. In "b", "d", "f", dragging "d" onto
        // its own folder finds index 2 at "f"; it is lowered to 1, and "d" returns to its place.
        if (parent == Target && parent->indexOfChild(node) < at)
            --at;
        // The take functions detach the node without deleting it. This has to come first, because
        // insertChild ignores an item that still has a parent.
        if (parent)
            parent->takeChild(parent->indexOfChild(node));
        else
            tlProjects->takeTopLevelItem(tlProjects->indexOfTopLevelItem(node));
    }
    Target->insertChild(at, node);
    tlProjects->FocusNode(node);
    node->setSelected(true);
}

// ---- the Windows page, quick jump, groups -------------------------------------------------------

void TfmDBExplorer::RefreshWindowsPage(TfmChild *FocusWindow)
{
    // Skipped while another page is in front; the page is rebuilt when it is switched to.
    if (pcMain->currentWidget() != tlWindows || !WindowsManager)
        return;
    tlWindows->BeginUpdate();
    // Deletes the nodes only. The windows they refer to are held as plain pointers in the item
    // data and are not affected.
    tlWindows->clear();
    TExplorerNode *activeNode = nullptr;
    for (int i = 0; i < WindowsManager->Count(); ++i) {
        TfmChild *window = WindowsManager->Items(i);
        auto *bound = dynamic_cast<TfmDBDepend *>(window);
        TMyDatabase *database = bound ? bound->GetDatabase() : nullptr;
        TExplorerNode *parent = nullptr;
        if (bound && database) {
            // Windows of one database share a node, found by its alias. The WindowOf test keeps a
            // top-level window whose title happens to equal the alias from being taken for it.
            for (int t = 0; t < tlWindows->TopCount() && !parent; ++t)
                if (tlWindows->Top(t)->Caption() == database->Alias() && !WindowOf(tlWindows->Top(t)))
                    parent = tlWindows->Top(t);
            if (!parent) {
                // The record carries the database, which lets the command that closes a database's
                // windows work from this node.
                parent = new TExplorerNode(database->Alias(), 0,
                                           NewExplorerRecord(database->Alias(), NODE_KIND_DATABASE, database));
                tlWindows->addTopLevelItem(parent);
                parent->setExpanded(true);
            }
        }
        // A window bound to a database shows its object's name, as the alias is already on the
        // parent; others show their title.
        auto *node = new TExplorerNode(bound ? window->GetObjectName() : window->windowTitle(),
                                       ObjectTypeToImageIndex(window->GetObjectTypeCode()), nullptr);
        node->setData(0, WindowRole, QVariant::fromValue<QObject *>(window));
        if (parent) {
            parent->addChild(node);
            parent->setExpanded(true);
        } else {
            tlWindows->addTopLevelItem(node);
        }
        if (window == FocusWindow)
            tlWindows->FocusNode(node);
        if (window == WindowsManager->ActiveWindow())
            activeNode = node;
    }
    // The to-do list and the news window, after the child windows.
    for (TBaseForm *form : WindowsManager->ToolForms()) {
        auto *node = new TExplorerNode(form->windowTitle(), IMAGE_OTHER, nullptr);
        node->setData(0, WindowRole, QVariant::fromValue<QObject *>(form));
        tlWindows->addTopLevelItem(node);
    }
    // Comes after the loop, so the active window's node wins over FocusWindow's whenever it is
    // listed.
    if (activeNode)
        tlWindows->FocusNode(activeNode);
    tlWindows->EndUpdate();
}

void TfmDBExplorer::ShowWindowsPage()
{
    ShowExplorer(true);
    // The page must be in front before the refresh, which otherwise does nothing. The explicit
    // refresh is needed when it was already in front, since currentChanged is not emitted then.
    pcMain->setCurrentWidget(tlWindows);
    RefreshWindowsPage(WindowsManager ? WindowsManager->ActiveWindow() : nullptr);
    tlWindows->setFocus();
    if (!RunningMDIStyle() && window()->isWindow())
        window()->raise();
}

bool TfmDBExplorer::WindowsPageShown() const
{
    return pcMain->currentWidget() == tlWindows;
}

// Gives nullptr when the explorer is embedded in another window, where it has no window of its
// own.
QWidget *TfmDBExplorer::ExplorerWindow() const
{
    return isWindow() ? const_cast<TfmDBExplorer *>(this) : nullptr;
}

void TfmDBExplorer::RefreshWindowsPage()
{
    RefreshWindowsPage(WindowsManager ? WindowsManager->ActiveWindow() : nullptr);
}

void TfmDBExplorer::pmDBPopup()
{
    // Also deletes the actions of the last opening, which the menu owns, together with their
    // connections.
    pmDB->clear();
    TMyDatabases *list = RegisteredDatabases();
    for (int i = 0; list && i < list->Count(); ++i) {
        TMyDatabase *database = list->GetItem(i);
        QAction *item = pmDB->addAction(database->Alias() + QStringLiteral(" - [") + database->GetName()
                                        + QLatin1Char(']'));
        item->setObjectName(QStringLiteral("bbDB%1").arg(i));
        item->setData(i);
        if (dmImages && dmImages->MenuImages) {
            const int image = database->GetConnected() ? 3 : 99;
            // The icon is optional: an image list too short for the index leaves the entry with
            // text alone.
            if (image < dmImages->MenuImages->Count())
                item->setIcon(QIcon(QPixmap::fromImage(dmImages->MenuImages->GetImage(image))));
        }
        // Captures the position, not the database. It matches the list as it was when the menu
        // opened, and JumpToDatabase checks the range again.
        connect(item, &QAction::triggered, this, [this, i] { RunGuarded([&] { JumpToDatabase(i); }); });
    }
}

void TfmDBExplorer::JumpToDatabase(int Index)
{
    // Remembered because the focus handlers may set m_currentTree on the way; it is put back at
    // the end, so the commands stay with the tree the jump began in.
    TExplorerTree *tree = m_currentTree;
    TMyDatabases *list = RegisteredDatabases();
    if ((tree != tlObjects && tree != tlProjects) || !list || Index < 0 || Index >= list->Count())
        return;
    TMyDatabase *database = list->GetItem(Index);
    // Disconnected databases must be made visible before the search, or there would be no visible
    // node to focus.
    if (!database->GetConnected() && HideDisconnected)
        SetHideDisconnected(false);
    if (TExplorerNode *node = FindDatabaseNode(tree, database))
        tree->FocusNode(node);
    m_currentTree = tree;
}

void TfmDBExplorer::JumpToGroup(int TypeCode)
{
    if (m_currentTree != tlObjects)
        return;
    TExplorerNode *node = tlObjects->FocusedNode();
    TMyDatabase *database = DatabaseOf(node);
    if (!database)
        return;
    // When the database has no such group in the tree, the focus stays where it is.
    if (TExplorerNode *group = FindGroupNode(database, TypeCode))
        tlObjects->FocusNode(group);
}
