// The explorer's commands: opening, finding, dropping, folders, the popup captions and the rules
// that enable its actions.
#include "shell/InspF.h"

#include "kit/KitImages.h"
#include "kit/SoClass.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Application.h"
#include "platform/db/DbError.h"
#include "platform/registry/Registry.h"
#include "shell/DBDependF.h"
#include "shell/ExplorerDrag.h"
#include "shell/FormHost.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

// Runs the explorer's commands on the focused node of one of its trees. CreateActions binds
// handlers to the actions, the action list's update calls ActionListUpdate to switch them on or
// off, and a handler then finds the node, takes the database from the node's record and passes the
// work to a function in ShellOpeners(), which may be unset and is therefore tested before the
// call. The trees and the bar manager must exist first, and CreateActions must come before
// CreateMenus and CreateBars, which link the action pointers it fills in. m_currentTree says
// whether the Databases or the Project tree is acted on, while the object commands read tlObjects
// directly. The search keeps its text in this static string and its place in two persistent
// indexes shared by aFindExecute, dlgFindFind and RemoveNode.
QString TfmDBExplorer::FindText;

namespace {

using localized::msg;

// Accepts a null node and a node without a record, so callers can pass FocusedNode() straight in
// and test just the result.
TMyDatabase *DatabaseOf(const TExplorerNode *Node)
{
    return Node && Node->Record() ? Node->Record()->Database : nullptr;
}

// Equal but for the case of ASCII letters (other letters must match exactly).
bool SameTextAscii(const QString &A, const QString &B)
{
    // Equal lengths let one index walk both strings below.
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i) {
        const QChar a = A[i], b = B[i];
        if (a == b)
            continue;
        // Only differing pairs get this far. "Orders" matches "oRDERS", but two forms of an
        // accented or Cyrillic letter fail on the 128 limit, even though toLower() would make them
        // equal.
        if (a.unicode() >= 128 || b.unicode() >= 128 || a.toLower() != b.toLower())
            return false;
    }
    return true;
}

// The popup's ellipsis and the question in DropObjectNode both read this, so the caption promises
// a question exactly when the setting asks for one.
bool DropsConfirmed()
{
    return AppSettings().GetConfirmations().contains(OptTypes::encDropObject);
}

// The text of a node's grandparent (a field or index node's table), empty without one.
QString GrandparentText(const TExplorerNode *Node)
{
    // Each step up accepts null, so a node too near the root gives an empty string. DropObjectNode
    // takes that as a reason to stop.
    const TExplorerNode *parent = Node ? Node->ParentNode() : nullptr;
    const TExplorerNode *grand = parent ? parent->ParentNode() : nullptr;
    return grand ? grand->Caption() : QString();
}

} // namespace

QString TextBeforeBracket(const QString &S)
{
    // The cut is made at the bracket itself, so a space before it stays: "orders [12]" gives
    // "orders " and "[12]" gives an empty string. Text without a bracket comes back whole.
    const qsizetype at = S.indexOf(QLatin1Char('['));
    return at < 0 ? S : S.left(at);
}

// The name to compare or search by, as opposed to the text on screen. Folders, image 9 items and
// nodes without a record have their shown text cut at the bracket; other nodes answer with the
// caption kept in their record, whatever the tree displays.
QString GetNodeCaption(const TExplorerNode *Node)
{
    if (!Node)
        return QString();
    const int image = Node->ImageIndex();
    if (image == IMAGE_FOLDER || image == 9 || !Node->Record())
        return TextBeforeBracket(Node->Caption());
    return Node->Record()->Caption;
}

// ---- project folders ----------------------------------------------------------------------

namespace {

// A folder key and what it holds, below Path; the new node, nullptr when the key is missing.
TExplorerNode *LoadProjectFolder(TExplorerNode *ParentNode, const QString &Path, const QString &KeyName,
                                 TMyDatabase *Database)
{
    // Subkeys become folders and values become items, the value's name being the caption and its
    // integer the image. The function calls itself for each subkey with the full path built so
    // far, so nesting in the store turns into nesting in the tree.
    Registry reg;
    const QString path = Path + QLatin1Char('\\') + KeyName;
    // Opened before the node is made, so a key that cannot be opened leaves no empty folder in the
    // tree.
    if (!reg.openKey(path, false))
        return nullptr;
    auto *node = new TExplorerNode(KeyName, IMAGE_FOLDER, NewExplorerRecord(KeyName, IMAGE_FOLDER, Database));
    ParentNode->addChild(node);
    // Subfolders are added ahead of the items. NewFolder counts on that order when it looks for
    // the place of a new folder.
    for (const QString &sub : reg.getKeyNames())
        LoadProjectFolder(node, path, sub, Database);
    for (const QString &name : reg.getValueNames()) {
        // A value that cannot be read as an integer still yields an item, with image 9, the one
        // the Project tree treats as a user item.
        const int image = reg.tryReadInteger(name).value_or(9);
        auto *item = new TExplorerNode(name, image, NewExplorerRecord(name, image, Database));
        node->addChild(item);
        // SaveProjectNode stores a table as one value without its children, so its fields and
        // indices have to be filled in again here.
        if (image == IMAGE_TABLE)
            FillTableSubNodes(nullptr, item, Database);
    }
    return node;
}

// The counterpart of LoadProjectFolder. Nodes with image 0, image 1 or the folder image become
// keys and are walked recursively; anything else becomes an integer value in the key open in Reg,
// with the caption as its name and the image as its data. Children of such an item are not
// written.
void SaveProjectNode(const TExplorerNode *Node, Registry &Reg, const QString &Path)
{
    const int image = Node->ImageIndex();
    if (image == 0 || image == 1 || image == IMAGE_FOLDER) {
        const QString path = Path + QLatin1Char('\\') + Node->Caption();
        // The old key goes first, so that items no longer in the tree do not survive among the new
        // ones.
        Reg.deleteKey(path);
        Registry sub;
        if (!sub.openKey(path, true))
            return;
        for (int i = 0; i < Node->childCount(); ++i)
            SaveProjectNode(Node->Child(i), sub, path);
        return;
    }
    Reg.writeInteger(Node->Caption(), image);
}

// A key name cannot hold the path separator: such a folder would land somewhere else.
bool SafeKeyName(const QString &Name)
{
    // An empty name is refused too: the path would end in the separator and name no key of its
    // own, and SaveDatabaseProjects deletes the path it builds before writing to it.
    return !Name.isEmpty() && !Name.contains(QLatin1Char('\\'));
}

} // namespace

// Rebuilds the project folders under a database's node from the store. For a null argument or a
// closed database the node is left as it stands.
void LoadDatabaseProjects(TMyDatabase *Database, TExplorerNode *DatabaseNode)
{
    if (!Database || !DatabaseNode || !Database->GetConnected())
        return;
    // The old children go before the store is looked at, so a repeated load does not double the
    // folders, and a database with nothing stored ends up with an empty node. takeChildren()
    // detaches them first, which leaves the node consistent while they are deleted.
    qDeleteAll(DatabaseNode->takeChildren());
    const QString path = QLatin1String(PROJECTS_KEY) + QLatin1Char('\\') + Database->Alias();
    Registry reg;
    if (!SafeKeyName(Database->Alias()) || !reg.openKey(path, false))
        return;
    for (const QString &folder : reg.getKeyNames())
        LoadProjectFolder(DatabaseNode, path, folder, Database);
}

// Writes the folders under a database's node back as a whole. A closed database is refused because
// LoadDatabaseProjects fills the node just for a connected one: saving without a connection could
// replace the stored folders with those of a node that was not filled.
void SaveDatabaseProjects(TMyDatabase *Database, TExplorerNode *DatabaseNode)
{
    if (!Database || !DatabaseNode || !Database->GetConnected() || !SafeKeyName(Database->Alias()))
        return;
    Registry reg;
    if (!reg.openKey(QLatin1String(PROJECTS_KEY), true))
        return;
    // The key is the alias, whatever the node shows.
    const QString path = QLatin1String(PROJECTS_KEY) + QLatin1Char('\\') + Database->Alias();
    // The tree is the full truth at this point, so the stored branch is dropped and written anew
    // instead of being merged.
    reg.deleteKey(path);
    Registry sub;
    if (!sub.openKey(path, true))
        return;
    for (int i = 0; i < DatabaseNode->childCount(); ++i) {
        const TExplorerNode *child = DatabaseNode->Child(i);
        // A folder called "a\b" would be written as key "a" holding key "b" and come back as two
        // nested folders, so it is left out.
        if (child->ImageIndex() == IMAGE_FOLDER && !SafeKeyName(child->Caption()))
            continue;
        SaveProjectNode(child, sub, path);
    }
}

// ---- opening ------------------------------------------------------------------------------

void TfmDBExplorer::RemoveNode(TExplorerNode *Node)
{
    // Forgetting the last match makes the next Find Next take its fallback and start again from
    // the top of the tree, instead of going on from a position that is being removed.
    if (m_lastFound.isValid() && Node->treeWidget() == m_currentTree)
        m_lastFound = QPersistentModelIndex();
    // The node's children go with it. Callers that still need the caption or the database must
    // have copied them before this call, as OpenObjectEditor and DropObjectNode do.
    delete Node;
}

// Without an opener from the caller, a table goes to the table editor registered in
// ShellOpeners().
void TfmDBExplorer::OpenObjectEditor(TExplorerNode *Node)
{
    OpenObjectEditor(Node, nullptr);
}

// Opens the editor that fits the node's kind. Tables and UDFs are first looked up in the
// database's list of names; fields and indices go straight to their editor together with the name
// of their table. OpenTable, when given, replaces the registered opener for tables and has no
// effect on the other kinds.
void TfmDBExplorer::OpenObjectEditor(TExplorerNode *Node,
                                     const std::function<void(const QString &, TMyDatabase *)> &OpenTable)
{
    if (!Node)
        return;
    // A group in the Databases tree carries the same image as the objects in it, so the kind alone
    // could not tell the group of tables from a table. The level rules such nodes out.
    if (Node->treeWidget() == tlObjects) {
        const int level = Node->Level();
        if (level == LevelDatabase || level == LevelGroup || level == LevelSubGroup)
            return;
    }
    TMyDatabase *database = DatabaseOf(Node);
    if (!database)
        return;
    // A copy, because RemoveNode below may delete the node and the caption is needed up to that
    // moment.
    const QString caption = Node->Record()->Caption;
    const int kind = Node->Record()->Kind;
    // Opens the object if its name is still in the list that ReadNames fills. If it is not, the
    // user is told, the object's open window is closed and the outdated node is taken out. A
    // failed connection check ends the command before that, so a lost connection is not mistaken
    // for a dropped object.
    const auto openChecked = [&](int TypeCode, const std::function<void(TStrings *)> &ReadNames,
                                 const std::function<void(const QString &, TMyDatabase *)> &Open) {
        if (!CheckDatabaseConnection(database))
            return;
        TStringList names;
        ReadNames(&names);
        if (names.IndexOf(caption) >= 0) {
            if (Open)
                Open(caption, database);
            return;
        }
        ShowInfoBox(FormatMessage(msg("sObjectUnavailable", "%s '%s' is unavailable in the database. Push the "
                                                            "Refresh button or F5 key to refresh the database tree."),
                                  {GetObjectKindCaption(kind), caption}));
        // RemoveNode comes last because it deletes the node; nothing after it may touch Node.
        if (TfmDBDepend *window = FindObjectWindow(caption, TypeCode, database))
            window->close();
        RemoveNode(Node);
    };
    switch (kind) {
    case IMAGE_TABLE:
        openChecked(otTable, [&](TStrings *List) { database->GetTableNames(List, true); },
                    OpenTable ? OpenTable : ShellOpeners().OpenTableEditor);
        break;
    case IMAGE_UDF:
        openChecked(otUDF, [&](TStrings *List) { database->GetUDFNames(List, true); }, ShellOpeners().OpenUDFEditor);
        break;
    case IMAGE_FIELD:
    case IMAGE_INDEX: {
        // A field or index hangs under a folder, and the folder under its table. Both steps up
        // must exist, or there is no table name to hand to the editor.
        const TExplorerNode *parent = Node->ParentNode();
        if (!parent || !parent->ParentNode())
            return;
        const QString table = GrandparentText(Node);
        if (kind == IMAGE_FIELD && ShellOpeners().EditTableField)
            ShellOpeners().EditTableField(table, caption, database);
        else if (kind == IMAGE_INDEX && ShellOpeners().EditTableIndex)
            ShellOpeners().EditTableIndex(table, caption, database);
        break;
    }
    default:
        break;
    }
}

// Opens a table or UDF known by name alone, in the current database when none is given. Tables are
// searched first, so a UDF that shares its name with a table is reached just when no table
// matches. An unknown name does nothing.
void TfmDBExplorer::OpenObjectByName(const QString &Name, TMyDatabase *Database)
{
    if (!Database && dmGlobal)
        Database = dmGlobal->CurrentDatabase();
    if (!Database)
        return;
    const auto lookup = [&](const TMetaCollection *Collection, int TypeCode) {
        const int at = Collection ? Collection->IndexOfName(Name) : -1;
        // The name is taken from the item that was found, so the editor gets the spelling the
        // collection holds and not the one the caller typed.
        if (at >= 0)
            OpenObjectByType(Collection->Items(at)->GetName(), Database, TypeCode);
        return at >= 0;
    };
    if (!lookup(Database->Tables(), otTable))
        lookup(Database->UDFs(), otUDF);
}

// Does nothing for another type code or while the opener in question is not set.
void TfmDBExplorer::OpenObjectByType(const QString &Name, TMyDatabase *Database, int TypeCode)
{
    if (TypeCode == otTable && ShellOpeners().OpenTableEditor)
        ShellOpeners().OpenTableEditor(Name, Database);
    else if (TypeCode == otUDF && ShellOpeners().OpenUDFEditor)
        ShellOpeners().OpenUDFEditor(Name, Database);
}

// ---- finding and showing --------------------------------------------------------------------

void TfmDBExplorer::ActivatePageByIndex(int Index)
{
    // When the page does change, Qt emits currentChanged here and the explicit signal below
    // follows, so the handler runs twice and has to tolerate that.
    pcMain->setCurrentIndex(Index);
    // The page control's change handler runs even when the page was already active.
    Q_EMIT pcMain->currentChanged(pcMain->currentIndex());
}

// Brings the explorer up with the first node of that caption in focus. The Project tree is
// searched first, and the Databases tree just when that finds nothing, so an object filed in a
// project folder is shown there.
void TfmDBExplorer::FocusNodeByCaption(const QString &Caption)
{
    const auto search = [&](TExplorerTree *Tree, int Page) {
        TExplorerNode *found = nullptr;
        Tree->ForEachNode([&](TExplorerNode *Node) {
            // ForEachNode has no early stop here, so the test on found keeps the first match from
            // being overwritten by a later one.
            if (!found && SameTextAscii(GetNodeCaption(Node), Caption))
                found = Node;
        });
        if (!found)
            return false;
        ShowExplorer(true);
        ActivatePageByIndex(Page);
        // The ancestors are opened so that the node is not hidden inside a collapsed branch when
        // it gets the focus.
        for (QTreeWidgetItem *p = found->parent(); p; p = p->parent())
            p->setExpanded(true);
        Tree->FocusNode(found);
        return true;
    };
    if (!search(tlProjects, 1))
        search(tlObjects, 0);
}

void TfmDBExplorer::ShowExplorer(bool Show)
{
    // Inside the main window the explorer is the "DBExplorer" bar; floating it is a window.
    const bool mdi = RunningMDIStyle();
    // The top-level window around the explorer: its own when floating, the main window when docked
    // in it. That is why hiding it below is tied to the floating case; otherwise the main window
    // itself would disappear.
    QWidget *window = this->window();
    if (window->isVisible() && Show) {
        window->raise();
        window->activateWindow();
    }
    if (!Show && !mdi)
        window->hide();
    if (!window->isVisible() && Show && !mdi) {
        window->setWindowTitle(msg("sDBExplorer", "DB Explorer"));
        window->show();
        window->raise();
    } else if (mdi && MainFormHost()) {
        // In the main window, visibility belongs to the bar that holds the explorer, and this is
        // set on each call, for showing and hiding alike.
        if (TBar *bar = MainFormHost()->ExplorerBar())
            bar->SetVisible(Show);
    }
    aShowHosts->setChecked(AppSettings().GetShowHosts());
    BuildDatabaseTree();
}

// ---- popup captions and action rules ----------------------------------------------------------

void TfmDBExplorer::pmOperationsPopup()
{
    // Hidden before the early return, so the item cannot linger from an earlier popup when no node
    // has the focus.
    miDuplicate->setVisible(false);
    TExplorerNode *node = tlObjects->FocusedNode();
    if (!node)
        return;
    // Message keys with their English defaults, in the order of the items array below: new, edit,
    // drop, rename, properties. The loop pairs them by position, so both orders must be changed
    // together.
    struct TCaptions {
        const char *Keys[5];
        const char *Defaults[5];
    };
    static const QMap<int, TCaptions> byImage = {
        {IMAGE_TABLE,
         {{"sNewTable", "sEditTable", "sDropTable", "sRenameTable", "sTableProps"},
          {"New Table...", "Edit Table %s...", "Drop Table %s", "Rename Table %s...", "Table Properties..."}}},
        {IMAGE_UDF,
         {{"sNewUDF", "sEditUDF", "sDropUDF", "sRenameUDF", "sUDFProps"},
          {"New UDF...", "Edit UDF %s...", "Drop UDF %s", "Rename UDF %s...", "UDF Properties..."}}},
        {IMAGE_FIELD,
         {{"sNewField", "sEditField", "sDropField", "sRenameField", "sFieldProps"},
          {"New Field...", "Edit Field %s...", "Drop Field %s", "Rename Field %s...", "Field Properties..."}}},
        {IMAGE_INDEX,
         {{"sNewIndex", "sEditIndex", "sDropIndex", "sRenameIndex", "sIndexProps"},
          {"New Index...", "Edit Index %s...", "Drop Index %s", "Rename Index %s...", "Index Properies..."}}},
    };
    QAction *items[5] = {aNewObject, aEditObject, aDropObject, aRenameObject, aObjProps};
    const int level = node->Level();
    const int image = node->ImageIndex();
    const auto generic = [&] {
        aEditObject->setText(msg("sEditObject", "Edit Object..."));
        aDropObject->setText(msg("sDropObject", "Drop Object"));
        aRenameObject->setText(msg("sRenameObject", "Rename Object..."));
        aObjProps->setText(msg("sObjectProps", "Object Properties..."));
    };
    // Objects and their fields or indices name the node itself: for a table "orders" the second
    // caption becomes "Edit Table orders...". The "New ..." and properties texts have no
    // placeholder and come out the same for any caption.
    if (level == LevelObject || level == LevelSubObject) {
        miDuplicate->setVisible(image == IMAGE_TABLE || image == IMAGE_UDF);
        const auto it = byImage.find(image);
        if (it != byImage.end())
            for (int i = 0; i < 5; ++i)
                items[i]->setText(FormatMessage(GetLocalizedMessage(QLatin1String(it->Keys[i]),
                                                                    QLatin1String(it->Defaults[i])),
                                                {node->Caption()}));
    } else if (level == LevelGroup) {
        // On a group the kind is known but no object is chosen, so just the "New" caption is
        // specific; generic() resets the other four commands to neutral texts.
        const auto it = byImage.find(image);
        if (it != byImage.end())
            aNewObject->setText(GetLocalizedMessage(QLatin1String(it->Keys[0]), QLatin1String(it->Defaults[0])));
        generic();
    } else {
        aNewObject->setText(msg("sNewObject", "New Object..."));
        generic();
    }
    // With the setting on, "Drop Table orders" becomes "Drop Table orders...", as a question will
    // follow. This has to come after the branches above, which replace the text.
    if (DropsConfirmed())
        aDropObject->setText(aDropObject->text() + QStringLiteral("..."));
}

// Tells the drop target whether the node is an object or a part of one. In the Databases tree the
// depth settles it. Project folders can be nested to any depth, so there the image is used
// instead. Node must not be null; the drag handler in CreateMenus checks that.
TExplorerDragLevel TfmDBExplorer::DragLevelOf(const TExplorerNode *Node) const
{
    if (Node->treeWidget() == tlObjects) {
        if (Node->Level() == LevelObject)
            return TExplorerDragLevel::Object;
        if (Node->Level() == LevelSubObject)
            return TExplorerDragLevel::SubObject;
        return TExplorerDragLevel::Other;
    }
    switch (Node->ImageIndex()) {
    case IMAGE_TABLE:
    case IMAGE_UDF:
        return TExplorerDragLevel::Object;
    case IMAGE_FIELD:
    case IMAGE_INDEX:
        return TExplorerDragLevel::SubObject;
    default:
        return TExplorerDragLevel::Other;
    }
}

// Enabled is the rule drawn from the selection and Available says whether the needed opener is
// set. The action's own handler is checked in here, so the callers' rules need not mention it.
void TfmDBExplorer::EnableCommand(TAction *Action, bool Enabled, bool Available)
{
    // A command whose handler or opener another part of the program brings stays off until it is
    // there.
    Action->setEnabled(Enabled && Available && bool(Action->OnExecute));
}

// Sets the state of the commands in one pass. It works from three selections: the focus in the
// Databases tree for the object commands, the focus in m_currentTree for project, connection and
// data commands, and the focus in the list of windows. The handlers rely on these rules but still
// make their own null checks.
void TfmDBExplorer::ActionListUpdate()
{
    TExplorerNode *node = tlObjects->FocusedNode();
    const int level = node ? node->Level() : -100;
    const int image = node ? node->ImageIndex() : -1;
    const TExplorerNode *parent = node ? node->ParentNode() : nullptr;
    // Asking for a parent with the table image separates a table from the group above it, which
    // shows the same image itself.
    const bool tableInGroup = image == IMAGE_TABLE && parent && parent->ImageIndex() == IMAGE_TABLE;
    const bool objectLevel = node && (level == LevelObject || level == LevelSubObject);

    TExplorerTree *current = m_currentTree;
    TExplorerNode *currentNode = current ? current->FocusedNode() : nullptr;
    TMyDatabase *currentDatabase = DatabaseOf(currentNode);
    const int currentImage = currentNode ? currentNode->ImageIndex() : -1;
    // Holds a truth value, not the node: it is true when the Project tree is the current one and
    // has a focused node, so rules that test it first may use currentNode freely.
    const bool inProject = current == tlProjects && currentNode;

    const TShellOpeners &open = ShellOpeners();
    EnableCommand(aEditObject, objectLevel,
                  (image == IMAGE_TABLE && open.OpenTableEditor) || (image == IMAGE_UDF && open.OpenUDFEditor)
                      || (image == IMAGE_FIELD && open.EditTableField) || (image == IMAGE_INDEX && open.EditTableIndex));
    EnableCommand(aRenameObject, tableInGroup);
    EnableCommand(aDropObject, objectLevel);
    // A folder under a table may hold fields or indices, so either opener is enough to switch the
    // command on; aNewObjectExecute then decides by the folder's position.
    EnableCommand(aNewObject,
                  node && (level == LevelGroup || level == LevelObject || level == LevelSubGroup || level == LevelSubObject),
                  (image == IMAGE_TABLE && open.CreateNewTable) || (image == IMAGE_UDF && open.OpenNewUDFEditor)
                      || ((image == IMAGE_FIELD || image == IMAGE_FOLDER) && open.AddTableField)
                      || ((image == IMAGE_INDEX || image == IMAGE_FOLDER) && open.AddTableIndex));
    EnableCommand(aGrants, tableInGroup, bool(open.ShowObjectGrants));
    miDuplicate->setEnabled(bool(open.DuplicateObject));
    aGrants->setText(tableInGroup ? FormatMessage(msg("sGrantsForTable", "Grants for Table %s..."), {node->Caption()})
                                  : msg("sGrants", "Grants..."));

    // Nodes with image 0 or 1 and indices stay in the Project tree; folders, tables, UDFs, fields
    // and user items can be taken out.
    const bool removable = inProject && currentImage != 0 && currentImage != 1 && currentImage != IMAGE_INDEX;
    EnableCommand(aDeleteObject, removable);
    if (removable) {
        static const QMap<int, QPair<const char *, const char *>> removeTexts = {
            {IMAGE_TABLE, {"sRemoveTable", "Remove Table %s"}},
            {IMAGE_UDF, {"sRemoveUDF", "Remove UDF %s"}},
            {IMAGE_FIELD, {"sRemoveField", "Remove Field %s"}},
            {IMAGE_FOLDER, {"sRemoveFolder", "Remove Folder %s"}},
            {9, {"sRemoveUserItem", "Remove User Item %s"}},
        };
        const auto it = removeTexts.find(currentImage);
        // The caption is put in quotes: a folder Work gives Remove Folder "Work". An image without
        // a text of its own falls back to the general one.
        aDeleteObject->setText(it == removeTexts.end()
                                   ? msg("sRemoveObject", "Remove Object")
                                   : FormatMessage(GetLocalizedMessage(QLatin1String(it->first), QLatin1String(it->second)),
                                                   {QLatin1Char('"') + currentNode->Caption() + QLatin1Char('"')}));
    } else {
        aDeleteObject->setText(msg("sRemoveObject", "Remove Object"));
    }

    EnableCommand(aObjProps,
                  currentNode && currentNode->treeWidget() == tlObjects && currentNode->Level() == LevelObject
                      && currentImage == IMAGE_TABLE,
                  bool(open.EditTableProperties));
    // Connecting is ruled by the node's image and disconnecting by the connection itself.
    EnableCommand(aConnectToDb, currentDatabase && currentImage == 1);
    EnableCommand(aDisconnectFromDB, currentDatabase && currentDatabase->GetConnected());
    EnableCommand(aUnregisterDb, current == tlObjects && currentDatabase);
    // A connected database is enough, and so is a host with at least one connected database under
    // it. ConnectedUnderHost accepts a null node, so this needs no test of its own.
    EnableCommand(aRefresh, current == tlObjects
                                && ((currentDatabase && currentDatabase->GetConnected())
                                    || !ConnectedUnderHost(currentNode).isEmpty()));
    EnableCommand(aRegistrationInfo, node && level >= LevelDatabase);
    EnableCommand(aUnregisterHost, currentNode);
    EnableCommand(aNewFolder, inProject && (currentNode->Level() > 0 || currentImage == 0));
    EnableCommand(aNewSubFolder, inProject && currentImage == IMAGE_FOLDER && currentNode->Level() > 0);
    EnableCommand(aRenameFolder, inProject && currentImage == IMAGE_FOLDER);

    const bool tableData = current == tlObjects && currentNode && currentNode->Level() == LevelObject
                           && currentImage == IMAGE_TABLE;
    for (TAction *a : {aExportData, aExportAsInsert, aImportData, aLoadData})
        EnableCommand(a, tableData, bool(open.ExecuteTableDataAction));

    const TExplorerNode *windowNode = tlWindows->FocusedNode();
    const bool windowsFocusable = tlWindows->isEnabled() && tlWindows->isVisible();
    EnableCommand(aCloseWindow, windowsFocusable && windowNode && windowNode->ImageIndex() != 0);
    EnableCommand(aCloseAllDBWindows,
                  windowsFocusable && windowNode && (windowNode->ImageIndex() == 0 || windowNode->Level() > 0));
    EnableCommand(aCloseAll, tlWindows->TopCount() > 0);

    // The assistant's selection stands for objects of a group or for a table's fields or indices.
    const int selected = tlAssistant ? int(tlAssistant->selectedItems().size()) : 0;
    // What the assistant lists for a focused table depends on this setting, so the same selection
    // can stand for fields, for indices or for status lines.
    const TEnvTableDetails details = AppSettings().GetTableDetails();
    const bool groupFocused = currentNode && currentNode->Level() == LevelGroup;
    const bool tableFocused = currentImage == IMAGE_TABLE;
    // For a group any number of selected objects can be edited. For a table exactly one line must
    // be selected, and the list must not be showing the status.
    EnableCommand(aEditObjects, (groupFocused && selected > 0)
                                    || (tableFocused && details != OptTypes::tdStatus && selected == 1));
    // The test on selected comes first and also protects the use of tlAssistant further on, since
    // a null tlAssistant gives 0. Fields need more than one line in the list because MySQL does
    // not let a table lose its last column: with one field listed the command is off, with three
    // listed and one selected it is on.
    EnableCommand(aDropObjects, selected > 0
                                    && (groupFocused
                                        || (tableFocused
                                            && (details == OptTypes::tdIndices
                                                || (details == OptTypes::tdFields && tlAssistant->topLevelItemCount() > 1)))));

    // Read back from the bars on each pass, so the check marks follow a bar however it was shown
    // or hidden.
    aToggleToolbar->setChecked(ToolBarVisible());
    aToggleSQLA->setChecked(AssistantVisible());
    aHideDisconnected->setChecked(HideDisconnected);
    TMyDatabases *list = RegisteredDatabases();
    // Jumping between databases makes sense from the second registered one on.
    EnableCommand(bbDBs, list && list->Count() > 1);
    // Commands without a rule of their own are on as soon as their handler is there.
    for (TAction *a : {aRegisterDB, aRegisterHost, aShowFields, aShowIndices, aShowTableStatus, aJumpToTables,
                       aJumpToUDFs, aToggleSQLA})
        EnableCommand(a, true);
}

// ---- handlers -------------------------------------------------------------------------------

void TfmDBExplorer::aDropObjectExecute()
{
    // The result is ignored on purpose: false covers a cancelled question and a completed drop
    // alike. The timer is restarted in either case, so its full interval runs from now.
    DropObjectNode(tlObjects->FocusedNode(), true);
    ChangeTimer->stop();
    ChangeTimer->start();
}

// Creates an object of the same kind as the focused node. On a group or object that is a new table
// or UDF; on a field, an index or one of a table's folders it is a new field or index for the
// table it belongs to.
void TfmDBExplorer::aNewObjectExecute()
{
    TExplorerNode *node = tlObjects->FocusedNode();
    if (!node || node->Level() == LevelDatabase)
        return;
    TMyDatabase *database = DatabaseOf(node);
    tlObjects->BeginUpdate();
    // Ends the update from its destructor, so the tree does not stay frozen when a branch returns
    // early or an opener throws.
    struct Resume {
        TExplorerTree *Tree;
        ~Resume() { Tree->EndUpdate(); }
    } resume{tlObjects};
    const TShellOpeners &open = ShellOpeners();
    switch (node->ImageIndex()) {
    case IMAGE_TABLE:
        if (open.CreateNewTable)
            open.CreateNewTable(database, true);
        break;
    case IMAGE_UDF:
        if (open.OpenNewUDFEditor)
            open.OpenNewUDFEditor(database);
        break;
    case IMAGE_FIELD:
        if (open.AddTableField)
            open.AddTableField(GrandparentText(node), database, -1);
        break;
    case IMAGE_INDEX:
        if (open.AddTableIndex)
            open.AddTableIndex(GrandparentText(node), QString(), database);
        break;
    case IMAGE_FOLDER: {
        const TExplorerNode *table = node->ParentNode();
        if (!table)
            break;
        // The two folders of a table share one image, so position tells them apart: the first
        // child holds the fields, a later one the indices. Changing the order of a table's folders
        // would swap the two commands.
        if (table->indexOfChild(node) == 0) {
            if (open.AddTableField)
                open.AddTableField(table->Caption(), database, -1);
        } else if (open.AddTableIndex) {
            open.AddTableIndex(table->Caption(), QString(), database);
        }
        break;
    }
    default:
        break;
    }
}

// The connected databases under a host of the Databases tree; empty for a null node, another tree
// or another level. ActionListUpdate uses it as a condition and aRefreshExecute as its list of
// work.
QList<TMyDatabase *> TfmDBExplorer::ConnectedUnderHost(TExplorerNode *Node) const
{
    QList<TMyDatabase *> out;
    if (!Node || Node->treeWidget() != tlObjects || Node->Level() != LevelHost)
        return out;
    for (int i = 0; i < Node->childCount(); ++i)
        if (TMyDatabase *database = DatabaseOf(Node->Child(i)); database && database->GetConnected())
            out << database;
    return out;
}

// The level of the focused node sets how much is read again: on a host the connected databases
// under it, below a database just the group the node belongs to, otherwise the whole database. The
// timer is started once the reading is done.
void TfmDBExplorer::aRefreshExecute()
{
    TExplorerNode *node = tlObjects->FocusedNode();
    if (!node)
        return;
    // A connection the server ended is made again first (and the user told so), as opening an
    // object does: reading on the lost one would only fail again.
    if (node->Level() == LevelHost) {
        // The list holds databases and not nodes, so reloading one does not disturb the loop. A
        // database whose check fails is skipped and the others are still refreshed.
        for (TMyDatabase *database : ConnectedUnderHost(node))
            if (CheckDatabaseConnection(database)) {
                LoadDatabaseObjects(database);
                TablesReread(database);
            }
        ChangeTimer->start();
        return;
    }
    TMyDatabase *database = DatabaseOf(node);
    if (database && database->GetConnected() && !CheckDatabaseConnection(database))
        return;
    if (node->Level() > LevelDatabase) {
        TExplorerNode *group = node;
        // Climbs to the group: from an index through its folder and its table to the group of
        // tables, whose image then gives the type to load.
        while (group->Level() > LevelGroup)
            group = group->ParentNode();
        const int type = ImageIndexToObjectType(group->ImageIndex());
        LoadObjectGroup(type, database, true);
        // Just the tables are announced to the open windows; a refreshed group of UDFs sends no
        // notice from here.
        if (type == otTable)
            TablesReread(database);
    } else {
        LoadDatabaseObjects(database);
        TablesReread(database);
    }
    ChangeTimer->start();
}

void TfmDBExplorer::TablesReread(TMyDatabase *Database)
{
    // Tables another client made or dropped reach the open windows' lists (the designer's table
    // list among them): a notice of the tables that names none.
    if (Database && Database->GetConnected())
        NotifyWindowsOf(Database, QString(), otTable, CHANGE_OBJECT);
}

// Opens the search with the focused node as both its start and its last match. Without a focused
// node there is no place to start from and the dialog stays closed.
void TfmDBExplorer::aFindExecute()
{
    TExplorerTree *tree = m_currentTree;
    TExplorerNode *node = tree ? tree->FocusedNode() : nullptr;
    if (!node)
        return;
    // Persistent indexes follow the node when rows are added or removed around it, which a node
    // pointer or a plain index would not survive. The dialog is not modal, so the tree may well
    // change between two searches.
    m_findStart = tree->PersistentIndex(node);
    m_lastFound = m_findStart;
    edFind->setText(FindText);
    dlgFind->show();
    dlgFind->raise();
}

// Moves to the next match after the last one, wrapping at the end of the tree, and closes the
// dialog once it is back at the start. With nodes A, B, C, D and a search begun on B, the order is
// C, D, A; reaching B ends it, so B itself is not tested.
void TfmDBExplorer::dlgFindFind()
{
    TExplorerTree *tree = m_currentTree;
    if (!tree)
        return;
    FindText = edFind->text();
    TExplorerNode *start = tree->NodeOf(m_findStart);
    TExplorerNode *cursor = tree->NodeOf(m_lastFound);
    if (!start || !cursor) {
        // The start node went away: search the whole tree once from the top.
        start = cursor = tree->Top(0);
        if (!start)
            return;
        m_findStart = tree->PersistentIndex(start);
    }
    const QString wanted = UpperCaseCyrillic(edFind->text());
    for (;;) {
        cursor = tree->NextNode(cursor);
        if (!cursor)
            cursor = tree->Top(0);
        // Checked before the text is compared. This is what ends the loop when nothing matches.
        if (cursor == start) {
            dlgFind->close();
            return;
        }
        // A match anywhere in the caption counts, and an empty search text matches each caption.
        // In the Databases tree just the objects qualify, so hosts, databases, groups and fields
        // are passed over; in the Project tree each node does.
        if (UpperCaseCyrillic(cursor->Caption()).contains(wanted)
            && ((tree == tlObjects && cursor->Level() == LevelObject) || tree == tlProjects))
            break;
    }
    if (cursor->Level() > LevelDatabase && cursor->parent())
        cursor->parent()->setExpanded(true);
    tree->FocusNode(cursor);
    // The next click continues from here, while m_findStart stays where the search began.
    m_lastFound = tree->PersistentIndex(cursor);
}

// Fits the explorer into the space under the main window and to the left of another visible window
// of the program. Without a main window or such a neighbour it changes nothing. The neighbour is
// the first one that Qt lists.
void TfmDBExplorer::aResizeExecute()
{
    QWidget *main = MainFormHost() ? MainFormHost()->MainForm() : nullptr;
    QWidget *self = window();
    QWidget *beside = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != main && w != self && w->isWindow()) {
            beside = w;
            break;
        }
    if (!beside || !main)
        return;
    const QRect mainFrame = main->frameGeometry();
    const int left = mainFrame.left();
    // Leaves a gap of 2 pixels below and beside. With the main frame at 0,0 and 100 high and the
    // neighbour starting at 300, the top is 102 and the width 300 - 2 - 0 = 298.
    const int top = mainFrame.top() + mainFrame.height() + 2;
    const int width = beside->frameGeometry().left() - 2 - left;
    const QScreen *screen = self->screen() ? self->screen() : QGuiApplication::primaryScreen();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: an available area of
    // rows 0 to 1039 and a top of 102 give a height of 938.
    const int height = screen->availableGeometry().bottom() + 1 - top;
    self->setGeometry(left, top, width, height);
}

// Adds a folder under the focused node for a subfolder, otherwise under the node of the database
// that the focused node belongs to. When SubFolder is set and nothing has the focus, parent stays
// null and the folder becomes a top-level node.
void TfmDBExplorer::NewFolder(bool SubFolder)
{
    TExplorerTree *tree = m_currentTree;
    if (!tree)
        return;
    TExplorerNode *focused = tree->FocusedNode();
    TExplorerNode *parent = nullptr;
    if (SubFolder) {
        parent = focused;
    } else {
        if (!focused || !focused->Record())
            return;
        parent = FindDatabaseNode(tree, focused->Record()->Database);
        if (!parent)
            return;
    }
    const QString base = msg("sprjNewFolder", "New Folder");
    QString name = base;
    const int count = parent ? parent->childCount() : tree->TopCount();
    // Without a later sibling to stand before, the folder goes to the end.
    int at = count;
    int n = 0;
    // Finds the position and a free name in one pass, relying on folders standing first and in
    // ascending order. With "Alpha", "New Folder", "New Folder 1" and "Zeta", the second raises
    // the name to "New Folder 1", the third to "New Folder 2", and "Zeta" sorts after that, so the
    // folder is inserted at 3.
    for (int i = 0; i < count; ++i) {
        TExplorerNode *child = parent ? parent->Child(i) : tree->Top(i);
        if (child->ImageIndex() != IMAGE_FOLDER || child->Caption().compare(name, Qt::CaseInsensitive) > 0) {
            at = i;
            break;
        }
        if (child->Caption().compare(name, Qt::CaseInsensitive) == 0)
            name = base + QLatin1Char(' ') + QString::number(++n);
    }
    TMyDatabase *database = parent ? DatabaseOf(parent) : nullptr;
    auto *node = new TExplorerNode(name, IMAGE_FOLDER, NewExplorerRecord(name, IMAGE_FOLDER, database));
    if (parent) {
        parent->insertChild(at, node);
        if (SubFolder)
            parent->setExpanded(true);
    } else {
        tree->insertTopLevelItem(at, node);
    }
    tree->FocusNode(node);
    tree->viewport()->update();
}

void TfmDBExplorer::aEditItemExecute()
{
    // The caption of the focused node of the tree the commands act on: a table's name in the
    // Databases tree (its editing rule refuses other nodes), a folder or user item in the Project tree.
    TExplorerTree *tree = m_currentTree;
    TExplorerNode *node = tree ? tree->FocusedNode() : nullptr;
    if (!node || (tree != tlObjects && tree != tlProjects))
        return;
    if (tree == tlProjects) {
        if (node->ImageIndex() != IMAGE_FOLDER && node->ImageIndex() != 9)
            return;
        // Qt opens an editor just for an item with this flag. It is set at the moment of editing,
        // after the image test has turned away tables, UDFs and the other nodes.
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    }
    tree->editItem(node);
}

// Takes a node out of the tree and leaves the database untouched. The question is asked whatever
// the setting for dropping objects says, and a folder takes its contents with it.
void TfmDBExplorer::aDeleteObjectExecute()
{
    TExplorerTree *tree = m_currentTree;
    TExplorerNode *node = tree ? tree->FocusedNode() : nullptr;
    if (!node)
        return;
    const QString question = node->ImageIndex() == IMAGE_FOLDER
                                 ? msg("sDeleteProjectFolder", "Are you sure you wish to delete folder \"%s\"?")
                                 : msg("sRemoveProjectObject",
                                       "Are you sure you wish to remove object \"%s\" from Project View?");
    if (ConfirmOkCancel(FormatMessage(question, {node->Caption()})))
        RemoveNode(node);
}

void TfmDBExplorer::aToggleToolbarExecute()
{
    // Goes by the bar and not by the action's check mark, which Qt has already flipped by the time
    // a click on a checkable action gets here.
    SetToolBarVisible(!ToolBarVisible());
}

// ---- dropping, page mode, the connection check ------------------------------------------------

bool TfmDBExplorer::DropObjectNode(TExplorerNode *Node, bool Ask)
{
    // Drops the node's object in the database, or removes the node if the object is already gone.
    // True means just the latter; a cancelled question, an error and a completed drop all return
    // false. The caller must not use Node afterwards, since removing it or reloading its group can
    // delete it.
    TMyDatabase *database = DatabaseOf(Node);
    if (!database)
        return false;
    const int image = Node->ImageIndex();
    QString word;
    QString table;
    TMetaCollection *collection = nullptr;
    switch (image) {
    case IMAGE_TABLE:
        word = QStringLiteral("table");
        collection = database->Tables();
        break;
    case IMAGE_UDF:
        word = QStringLiteral("udf");
        collection = database->UDFs();
        break;
    case IMAGE_FIELD:
    case IMAGE_INDEX: {
        word = image == IMAGE_FIELD ? QStringLiteral("field") : QStringLiteral("index");
        // In the Databases tree the table is two steps up. A node from another tree does not have
        // that structure, so the table focused in the Databases tree is taken, and without one
        // nothing is dropped.
        if (Node->treeWidget() == tlObjects) {
            table = GrandparentText(Node);
        } else {
            const TExplorerNode *focused = tlObjects->FocusedNode();
            if (!focused || focused->ImageIndex() != IMAGE_TABLE)
                return false;
            table = focused->Caption();
        }
        if (table.isEmpty())
            return false;
        if (image == IMAGE_FIELD)
            collection = database->GetTableFields(table, false);
        else
            collection = database->GetTableIndices(table, false);
        break;
    }
    default:
        return false;
    }
    // Copied now because it is still needed after the node may have been deleted, for the notice
    // and for finding the open window.
    const QString caption = Node->Caption();
    if (Ask && DropsConfirmed()
        && !ConfirmDestructive(FormatMessage(msg("sAreYouSureDropObj", "Are you sure to drop %s %s?"), {word, caption})))
        return false;
    // Looked up after the question has been answered, so the index is used right away and not kept
    // while the dialog is open.
    const int at = collection ? collection->IndexOfName(caption) : -1;
    // Fields and indices send no such notice; their table is refreshed at the end instead.
    const auto dropped = [&] {
        // The open windows of the database let the object go (the grant manager's rows).
        if (image == IMAGE_TABLE || image == IMAGE_UDF)
            ScheduleExplorerSync(caption, image == IMAGE_TABLE ? otTable : otUDF, CHANGE_DROPPED);
    };
    if (at < 0) {
        // The tree was out of date.
        RemoveNode(Node);
        dropped();
        return true;
    }
    bool done = false;
    try {
        // The deletion and the commit share one try, so done is set just when both went through.
        // After an error the message is shown and the reload below still runs, which brings the
        // tree back in line with the server.
        collection->DeleteItem(at, true);
        database->Commit();
        done = true;
    } catch (const Exception &error) {
        ShowErrorBox(error.Message());
    }
    if (image == IMAGE_TABLE || image == IMAGE_UDF) {
        const int type = image == IMAGE_TABLE ? otTable : otUDF;
        if (TfmDBDepend *window = FindObjectWindow(caption, type, database)) {
            window->close();
            // Lets the events posted by closing the window run before the group is read again.
            QCoreApplication::processEvents();
        }
        LoadObjectGroup(type, database, true);
        if (done)
            dropped();
    } else {
        RefreshTableSubObjects(table, database);
    }
    return false;
}

// Mode 1 puts the Project tree beside the Databases tree on the first page; another mode gives it
// back its own page. It is one and the same widget moved between two parents, so its nodes and
// focus are kept. Asking for the mode already set does nothing.
void TfmDBExplorer::SetPageMode(int Mode)
{
    if (Mode == m_pageMode)
        return;
    m_pageMode = Mode;
    QWidget *databasesPage = pcMain->widget(0);
    if (Mode == 1) {
        // Measured before the second tree joins the splitter and takes part of the space. The odd
        // pixel goes to the left side: 401 is divided into 201 and 200.
        const int width = tlObjects->width();
        // The tab is hidden and not removed, so widget(1) still finds the page when the tree moves
        // back.
        pcMain->setTabVisible(1, false);
        // The cast is not checked: the first page must be a QSplitter.
        auto *splitter = static_cast<QSplitter *>(databasesPage);
        splitter->addWidget(tlProjects);
        tlProjects->show();
        splitter->setSizes({width - width / 2, width / 2});
        pcMain->setCurrentIndex(0);
    } else {
        // Adding the tree to this layout also takes it out of the splitter. The second page must
        // have a layout.
        pcMain->widget(1)->layout()->addWidget(tlProjects);
        pcMain->setTabVisible(1, true);
        pcMain->setCurrentIndex(0);
    }
    // Keeps the menu's mark right when the mode was set by a call and not by the action.
    aPageMode->setChecked(Mode == 1);
}

// ---- the form's actions, menus, bars and find dialog ------------------------------------------

void TfmDBExplorer::CreateActions()
{
    // Creates the actions and ties handlers to those whose work is done in this class. An action
    // that gets no OnExecute stays disabled through EnableCommand until a handler is assigned to
    // it.
    alDBExplorer = new TActionList(this, QStringLiteral("alDBExplorer"));
    alDBExplorer->SetImages(dmImages ? dmImages->MenuImages : nullptr);
    // Stores the new action in the member passed by reference and also returns it, so a handler
    // can be assigned in the same statement.
    const auto add = [&](TAction *&Action, const char *Name, const char *Caption, const QKeySequence &Key = {}) {
        Action = alDBExplorer->AddAction(QLatin1String(Name), QLatin1String(Caption), Key);
        return Action;
    };
    const auto run = [this](TAction *Action, void (TfmDBExplorer::*Handler)()) {
        Action->OnExecute = [this, Handler](TAction *) { (this->*Handler)(); };
    };
    add(aEditObject, "aEditObject", "Edit Object...", QKeySequence(Qt::CTRL | Qt::Key_O))->OnExecute =
        [this](TAction *) { OpenObjectEditor(tlObjects->FocusedNode()); };
    add(aNewObject, "aNewObject", "New Object...", QKeySequence(Qt::CTRL | Qt::Key_N));
    run(aNewObject, &TfmDBExplorer::aNewObjectExecute);
    add(aRenameObject, "aRenameObject", "Rename Object...", QKeySequence(Qt::CTRL | Qt::Key_R));
    add(aDropObject, "aDropObject", "Drop Object", QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    run(aDropObject, &TfmDBExplorer::aDropObjectExecute);
    add(aObjProps, "aObjProps", "Object Properties...");
    add(aGrants, "aGrants", "Grants for Object...");
    add(aFind, "aFind", "Find Item...", QKeySequence(Qt::CTRL | Qt::Key_F));
    run(aFind, &TfmDBExplorer::aFindExecute);
    add(aRefresh, "aRefresh", "Refresh", QKeySequence(Qt::Key_F5));
    run(aRefresh, &TfmDBExplorer::aRefreshExecute);
    add(aConnectToDb, "aConnectToDb", "Connect to Database", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    add(aDisconnectFromDB, "aDisconnectFromDB", "Disconnect from Database",
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    add(aRegisterDB, "aRegisterDB", "Register Database...", QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_R));
    add(aUnregisterDb, "aUnregisterDb", "Unregister Database", QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_U));
    add(aRegistrationInfo, "aRegistrationInfo", "Database Registration Info...");
    add(aRegisterHost, "aRegisterHost", "Register Host...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    add(aUnregisterHost, "aUnregisterHost", "Unregister Host", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    add(aNewFolder, "aNewFolder", "New Folder", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F))->OnExecute =
        [this](TAction *) { NewFolder(false); };
    // Ctrl+Shift+S is the main window's SQL Script, which works in the explorer too.
    add(aNewSubFolder, "aNewSubFolder", "New SubFolder")->OnExecute =
        [this](TAction *) { NewFolder(true); };
    add(aRenameFolder, "aRenameFolder", "Rename Folder...");
    add(aDeleteObject, "aDeleteObject", "Remove Object", QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    run(aDeleteObject, &TfmDBExplorer::aDeleteObjectExecute);
    // Shift+Del drops in the Databases tree and removes from the Project tree: each key is its tree's.
    for (const auto &[action, tree] : {std::pair{aDropObject, tlObjects}, std::pair{aDeleteObject, tlProjects}}) {
        // Two actions with the same key on one widget are ambiguous to Qt, and neither would be
        // triggered. Each is therefore taken off the form and put on its own tree.
        removeAction(action);
        tree->addAction(action);
    }
    add(aEditItem, "aEditItem", "Edit Item...", QKeySequence(Qt::Key_F2));
    run(aEditItem, &TfmDBExplorer::aEditItemExecute);
    add(aEditObjects, "aEditObjects", "Edit Objects");
    add(aDropObjects, "aDropObjects", "Drop Objects");
    add(aExportData, "aExportData", "Export Data...");
    add(aExportAsInsert, "aExportAsInsert", "Export Data As INSERT...");
    add(aImportData, "aImportData", "Import Data...");
    add(aLoadData, "aLoadData", "Load Data...");
    add(aCloseWindow, "aCloseWindow", "Close");
    add(aCloseAllDBWindows, "aCloseAllDBWindows", "Close all database windows");
    add(aCloseAll, "aCloseAll", "Close all windows");
    add(aToggleSQLA, "aToggleSQLA", "View SQL Assistant", QKeySequence(Qt::CTRL | Qt::Key_A));
    add(aToggleToolbar, "aToggleToolbar", "View Tool Bar", QKeySequence(Qt::CTRL | Qt::Key_T));
    aToggleToolbar->setCheckable(true);
    run(aToggleToolbar, &TfmDBExplorer::aToggleToolbarExecute);
    add(aShowFields, "aShowFields", "Show Fields");
    add(aShowIndices, "aShowIndices", "Show Indices");
    add(aShowTableStatus, "aShowTableStatus", "Show Table Status");
    add(aJumpToTables, "aJumpToTables", "Jump To Tables", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
    add(aJumpToUDFs, "aJumpToUDFs", "Jump To UDFs", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U));
    add(aPageMode, "aPageMode", "&Pages Mode", QKeySequence(Qt::CTRL | Qt::Key_P))->OnExecute =
        [this](TAction *) { SetPageMode(m_pageMode == 1 ? 0 : 1); };
    aPageMode->setCheckable(true);
    add(aResize, "aResize", "Resize", QKeySequence(Qt::Key_F7));
    run(aResize, &TfmDBExplorer::aResizeExecute);
    add(aCreateUserItem, "aCreateUserItem", "Create User Item from Clipboard...", QKeySequence(Qt::CTRL | Qt::Key_V));
    add(aCopyUserItem, "aCopyUserItem", "Copy User Item to Clipboard", QKeySequence(Qt::CTRL | Qt::Key_C));
    // Both stay hidden and disabled, as ActionListUpdate has no rule that would switch them on.
    // Being disabled, they do not react to Ctrl+V and Ctrl+C.
    for (TAction *a : {aCreateUserItem, aCopyUserItem}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    add(bbDBs, "bbDBs", "Quick Jump To Database");
    aConnectToDb->SetImageIndex(MenuImage::DatabaseConnected);
    aDisconnectFromDB->SetImageIndex(MenuImage::DatabaseDisconnected);
    aRefresh->SetImageIndex(MenuImage::Refresh);
    aFind->SetImageIndex(MenuImage::Find);
    for (TAction *a : {aShowFields, aShowIndices, aShowTableStatus})
        a->setCheckable(true);
    const TEnvTableDetails details = AppSettings().GetTableDetails();
    aShowFields->setChecked(details == OptTypes::tdFields);
    aShowIndices->setChecked(details == OptTypes::tdIndices);
    aShowTableStatus->setChecked(details == OptTypes::tdStatus);

    // Creates a checkable option held as a plain QAction. These have no OnExecute and no rule
    // through EnableCommand; their work hangs on the signals connected below.
    const auto toggle = [&](QAction *&Action, const char *Name, const char *Caption, bool Checked) {
        Action = alDBExplorer->AddAction(QLatin1String(Name), QLatin1String(Caption));
        Action->setCheckable(true);
        Action->setChecked(Checked);
    };
    toggle(aShowHosts, "aShowHosts", "Show &Hosts", AppSettings().GetShowHosts());
    toggle(aHideDisconnected, "aHideDisconnected", "Hide Disconnected Databases", false);
    toggle(miSortByAlias, "miSortByAlias", "Sort by Aliases", false);
    toggle(aShowTblSubObjs, "aShowTblSubObjs", "Show Table &Subobjects", AppSettings().GetShowTableSubobjs());
    // triggered, unlike toggled, is not emitted by setChecked, so the marks set by ShowExplorer
    // and ActionListUpdate do not start another rebuild.
    connect(aShowHosts, &QAction::triggered, this, [this](bool Checked) {
        RunGuarded([&] {
            BuildDatabaseTree();
            // Stored after the tree is built: if building throws, the setting keeps its old value.
            AppSettings().SetShowHosts(Checked);
        });
    });
    connect(aHideDisconnected, &QAction::triggered, this,
            [this](bool Checked) { RunGuarded([&] { SetHideDisconnected(Checked); }); });
    connect(miSortByAlias, &QAction::triggered, this, [this](bool Checked) {
        RunGuarded([&] {
            SortByAlias = Checked;
            BuildDatabaseTree();
        });
    });
    connect(aShowTblSubObjs, &QAction::triggered, this, [this](bool Checked) {
        RunGuarded([&] {
            AppSettings().SetShowTableSubobjs(Checked);
            TMyDatabases *list = RegisteredDatabases();
            // Closed databases are skipped, and a null list ends the loop at once.
            for (int i = 0; list && i < list->Count(); ++i)
                if (list->GetItem(i)->GetConnected())
                    LoadObjectGroup(otTable, list->GetItem(i), true);
        });
    });

    // One pass sets every state; the list calls its handler once per action.
    alDBExplorer->OnUpdate = [this](TAction *Action, bool &Handled) {
        // aEditObject serves merely as the signal for the whole pass. If it left the list, no
        // state would be updated any more; calling ActionListUpdate for each action would repeat
        // the same work many times.
        if (Action == aEditObject)
            ActionListUpdate();
        Handled = true;
    };
}

void TfmDBExplorer::CreateMenus()
{
    // Not part of the action list: pmOperationsPopup decides whether it is seen and
    // ActionListUpdate whether it is enabled.
    miDuplicate = new QAction(QStringLiteral("D&uplicate Object..."), this);
    miDuplicate->setObjectName(QStringLiteral("miDuplicate"));
    miDuplicate->setEnabled(false);
    miDuplicate->setVisible(false);
    pmOperations = new QMenu(this);
    pmOperations->setObjectName(QStringLiteral("pmOperations"));
    auto *data = new QMenu(QStringLiteral("Data Manipulation"), pmOperations);
    data->setObjectName(QStringLiteral("miDataManipulation"));
    data->addActions({aExportData, aExportAsInsert, aImportData, aLoadData});
    pmOperations->addActions({aNewObject, aEditObject, aRenameObject, aDropObject, miDuplicate});
    pmOperations->addSeparator();
    pmOperations->addMenu(data);
    pmOperations->addSeparator();
    pmOperations->addActions({aObjProps, aGrants});
    pmOperations->addSeparator();
    pmOperations->addAction(aFind);
    pmOperations->addSeparator();
    pmOperations->addAction(aRefresh);
    pmOperations->addSeparator();
    pmOperations->addActions({aConnectToDb, aDisconnectFromDB});
    pmOperations->addSeparator();
    pmOperations->addActions({aRegisterDB, aUnregisterDb, aRegistrationInfo, aShowHosts, miSortByAlias});
    pmOperations->addSeparator();
    pmOperations->addActions({aRegisterHost, aUnregisterHost});
    pmOperations->addSeparator();
    pmOperations->addActions({aToggleToolbar, aToggleSQLA});
    pmOperations->addSeparator();
    pmOperations->addAction(aHideDisconnected);

    pmProjects = new QMenu(this);
    pmProjects->setObjectName(QStringLiteral("pmProjects"));
    pmProjects->addActions({aNewFolder, aNewSubFolder, aRenameFolder});
    pmProjects->addSeparator();
    pmProjects->addAction(aDeleteObject);
    pmProjects->addSeparator();
    pmProjects->addAction(aFind);
    pmProjects->addSeparator();
    pmProjects->addActions({aCreateUserItem, aCopyUserItem});
    pmProjects->addSeparator()->setVisible(false);
    pmProjects->addActions({aToggleToolbar, aToggleSQLA});
    pmProjects->addSeparator();
    pmProjects->addAction(aHideDisconnected);

    pmWindows = new QMenu(this);
    pmWindows->setObjectName(QStringLiteral("pmWindows"));
    pmWindows->addActions({aCloseWindow, aCloseAllDBWindows, aCloseAll});

    // Wires a tree to its context menu. The order matters: the tree becomes the current one, the
    // node under the mouse gets the focus, the states are updated, the captions are set, and just
    // then does the menu appear. Otherwise it would describe the node that had the focus before
    // the click.
    const auto popup = [this](TExplorerTree *Tree, QMenu *Menu, bool Operations) {
        Tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(Tree, &QWidget::customContextMenuRequested, this, [=, this](const QPoint &Pos) {
            RunGuarded([&] {
                // The list of windows does not become the current tree, so commands such as Find
                // go on working with whichever of the other two was used last.
                if (Tree == tlObjects || Tree == tlProjects)
                    m_currentTree = Tree;
                // A click on empty space leaves the focus where it was, and the menu then refers
                // to that node.
                if (QTreeWidgetItem *item = Tree->itemAt(Pos))
                    Tree->setCurrentItem(item);
                alDBExplorer->UpdateActions();
                if (Operations)
                    pmOperationsPopup();
                // For a scrolling view Qt reports the position relative to the viewport, so the
                // viewport has to do the conversion.
                Menu->popup(Tree->viewport()->mapToGlobal(Pos));
            });
        });
    };
    // A drag carries the node to the SQL editors, which write its name (a table's columns too).
    for (TExplorerTree *tree : {tlObjects, tlProjects})
        tree->OnStartDrag = [this, tree](TExplorerNode *Node) {
            if (!Node)
                return false;
            // Qt disposes of the drag object after the drag, and the drag owns its mime data, so
            // neither is deleted here. Copy is the sole action offered, so the node itself stays
            // in place.
            auto *drag = new QDrag(tree);
            drag->setMimeData(new TExplorerDragData(ExplorerDragNodeOf(tree, DragLevelOf(Node), Node->Record())));
            drag->exec(Qt::CopyAction);
            return false;
        };
    popup(tlObjects, pmOperations, true);
    popup(tlProjects, pmProjects, false);
    popup(tlWindows, pmWindows, false);

}

// Builds the explorer's docks and tool bar. It must run before CreateLayoutStorage, which looks up
// "dcTop" and "dcBottom" by name to set the docking rules.
void TfmDBExplorer::CreateBars()
{
    TDockControl *top = bmDBExplorer->AddDockControl(QStringLiteral("dcTop"), dsTop);
    bmDBExplorer->AddDockControl(QStringLiteral("dcBottom"), dsBottom);
    for (const char *category : {"Default", "Database", "Service", "Databases", "View Mode", "SQL Assistant"})
        bmDBExplorer->AddCategory(QLatin1String(category));
    TBar *bar = bmDBExplorer->AddBar(QStringLiteral("Tool Bar"), QStringLiteral("Tool Bar"), top);
    TBarItemLinks &links = bar->ItemLinks();
    links.Add(bbDBs);
    links.Add(aRegisterDB, true);
    links.Add(aUnregisterDb);
    links.Add(aRegisterHost, true);
    links.Add(aUnregisterHost);
    links.Add(aConnectToDb, true);
    links.Add(aDisconnectFromDB);
    links.Add(aRefresh, true);
    // ApplyEnvironmentStyle finds this submenu by the name "siViewMode" to link it into the main
    // window's "Database" bar and to remove it again. Its entries are the same actions the popup
    // menus use, so a check mark changes in both places.
    auto *viewMode = bmDBExplorer->AddItem<TBarSubItem>(QStringLiteral("siViewMode"), 4);
    viewMode->SetCaption(QStringLiteral("View Mode"));
    viewMode->ItemLinks().Add(aShowHosts);
    viewMode->ItemLinks().Add(miSortByAlias);
    viewMode->ItemLinks().Add(aShowTblSubObjs);
    viewMode->ItemLinks().Add(aHideDisconnected, true);
    viewMode->ItemLinks().Add(aPageMode, true);
    links.Add(viewMode, true);
}

// Builds the search dialog once; aFindExecute fills in the text and shows it again each time.
void TfmDBExplorer::CreateFindDialog()
{
    dlgFind = new QDialog(this);
    dlgFind->setObjectName(QStringLiteral("dlgFind"));
    dlgFind->setWindowTitle(QStringLiteral("Find"));
    // Not modal, so the trees stay usable and Find Next can be pressed repeatedly with the match
    // in view.
    dlgFind->setModal(false);
    auto *layout = new QHBoxLayout(dlgFind);
    layout->addWidget(new QLabel(QStringLiteral("Fi&nd what:"), dlgFind));
    edFind = new QLineEdit(dlgFind);
    edFind->setObjectName(QStringLiteral("edFind"));
    layout->addWidget(edFind, 1);
    auto *next = new QPushButton(QStringLiteral("&Find Next"), dlgFind);
    next->setObjectName(QStringLiteral("btFindNext"));
    // Enter in the text field then works as Find Next.
    next->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dlgFind);
    layout->addWidget(next);
    layout->addWidget(cancel);
    connect(next, &QPushButton::clicked, this, [this] { RunGuarded([this] { dlgFindFind(); }); });
    // Closing just hides the dialog, as it is not set to delete itself, so the pointer stays valid
    // for the next search.
    connect(cancel, &QPushButton::clicked, dlgFind, &QDialog::close);
}
