#pragma once

#include "shell/ExplorerDrag.h"
#include "shell/ExplorerTree.h"
#include "shell/FormHost.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSplitter>
#include <QWidget>

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMovie;
class QTabWidget;
class QTimer;
class TfmChild;
class TfmDBDepend;
class TAction;
class TActionList;
class TBar;
class TBarContainerItem;
class TDockSplitter;
class TBarManager;
class TFormStorage;
class TMyDatabase;
class TfmRegisterHost;
class Registry;

// The tree levels of the Databases tree; the host level is -1 while hosts are hidden, 0 while
// they are shown (SetLevelConstants derives the others).
extern int LevelHost;
extern int LevelDatabase;
extern int LevelGroup;
extern int LevelObject;
extern int LevelSubGroup;
extern int LevelSubObject;
void SetLevelConstants();

// Adds the "Fields" and "Indices" folders of a table node with the table's columns and indices
// as its collection holds them (nothing when table sub-objects are not shown or the table is not
// in the database's collection).
void FillTableSubNodes(TExplorerTree *Tree, TExplorerNode *TableNode, TMyDatabase *Database);

// The caption used for lookups: for folders, user items and nodes without a record the text
// before its first "[", otherwise the record's caption.
QString GetNodeCaption(const TExplorerNode *Node);
// The text of S before its first "[" (all of S without one), not trimmed.
QString TextBeforeBracket(const QString &S);

// The user's project folders of a connected database, kept under PROJECTS_KEY by alias: loading
// replaces DatabaseNode's children, saving replaces the database's own subkey only.
void LoadDatabaseProjects(TMyDatabase *Database, TExplorerNode *DatabaseNode);
void SaveDatabaseProjects(TMyDatabase *Database, TExplorerNode *DatabaseNode);

// The database explorer: the registered databases and their objects (Databases tree), the user's
// folders per database (Project tree), the open windows and the recently opened objects.
class TfmDBExplorer : public QWidget, public IExplorerHost
{
    Q_OBJECT
public:
    explicit TfmDBExplorer(QWidget *Parent = nullptr);
    ~TfmDBExplorer() override;

    QTabWidget *pcMain = nullptr;
    TExplorerTree *tlObjects = nullptr;
    TExplorerTree *tlProjects = nullptr;
    TExplorerTree *tlWindows = nullptr;
    TExplorerTree *tlRecent = nullptr;
    QSplitter *spRight = nullptr;
    QWidget *paProcess = nullptr;
    QLabel *laProcess = nullptr;
    QLabel *ProgressAnimation = nullptr;
    QTimer *ChangeTimer = nullptr;
    QTimer *Refresh = nullptr;

    QAction *aShowHosts = nullptr;
    QAction *aHideDisconnected = nullptr;
    QAction *miSortByAlias = nullptr;
    QAction *aShowTblSubObjs = nullptr;

    QMenu *pmOperations = nullptr;
    QMenu *pmProjects = nullptr;
    QMenu *pmWindows = nullptr;
    QDialog *dlgFind = nullptr;
    QLineEdit *edFind = nullptr;
    TBarManager *bmDBExplorer = nullptr;
    TActionList *alDBExplorer = nullptr;
    TAction *aEditObject = nullptr, *aRenameObject = nullptr, *aDropObject = nullptr, *aNewObject = nullptr;
    TAction *aGrants = nullptr, *aDeleteObject = nullptr, *aObjProps = nullptr, *aConnectToDb = nullptr;
    TAction *aDisconnectFromDB = nullptr, *aUnregisterDb = nullptr, *aRefresh = nullptr;
    TAction *aRegistrationInfo = nullptr, *aUnregisterHost = nullptr, *aNewFolder = nullptr;
    TAction *aNewSubFolder = nullptr, *aRenameFolder = nullptr, *aEditObjects = nullptr;
    TAction *aDropObjects = nullptr, *aExportData = nullptr, *aExportAsInsert = nullptr;
    TAction *aImportData = nullptr, *aLoadData = nullptr, *aCloseWindow = nullptr;
    TAction *aCloseAllDBWindows = nullptr, *aCloseAll = nullptr, *aToggleSQLA = nullptr;
    TAction *aToggleToolbar = nullptr, *aRegisterDB = nullptr, *aRegisterHost = nullptr;
    TAction *aShowFields = nullptr, *aShowIndices = nullptr, *aShowTableStatus = nullptr;
    TAction *aJumpToTables = nullptr, *aJumpToUDFs = nullptr, *aFind = nullptr, *aPageMode = nullptr;
    TAction *aResize = nullptr, *aEditItem = nullptr, *aCreateUserItem = nullptr, *aCopyUserItem = nullptr;
    TAction *bbDBs = nullptr;
    QAction *miDuplicate = nullptr;

    bool HideDisconnected = false;
    bool SortByAlias = false;
    bool LanguageChanging = false;

    void BuildDatabaseTree();
    void AddDatabaseToTree(TMyDatabase *Database);
    TExplorerNode *FindDatabaseNode(TExplorerTree *Tree, TMyDatabase *Database) const;
    TExplorerNode *FindHostNode(TExplorerTree *Tree, TMyDatabase *Database) const;
    TExplorerNode *FindGroupNode(TMyDatabase *Database, int TypeCode) const;
    void SetHideDisconnected(bool Hide);
    void LoadDatabaseObjects(TMyDatabase *Database);
    void LoadObjectGroup(int TypeCode, TMyDatabase *Database, bool HideProgress);
    void InsertObjectNode(const QString &Name, int TypeCode, TMyDatabase *Database);
    void RefreshTableSubObjects(const QString &TableName, TMyDatabase *Database);
    // Records an object change: the child windows of the current database hear of it once the
    // Refresh timer runs out. Changes of different objects are each delivered, in order; repeats
    // of one object collapse into its last notice.
    void ScheduleExplorerSync(const QString &Name, int TypeCode, int ChangeKind);
    void AddRecentObject(TfmDBDepend *Window);
    void AddRecentObject(TMyDatabase *Database, const QString &Name, int TypeCode);
    void RemoveRecentEntries(TMyDatabase *Database);
    void RelabelGroupNodes();
    void ApplySortMode();
    // The localizer's language-changed event.
    void LanguageChanged();

    // ---- operations on nodes ----
    // Opens the editor of a table, function, field or index node after checking that the object
    // is still on the server; a vanished object is reported, its editor closed, its node removed.
    void OpenObjectEditor(TExplorerNode *Node);
    // The table editor of the table Name of Database (nullptr: the current database), else the
    // function editor of the function of that name; nothing when neither exists.
    void OpenObjectByName(const QString &Name, TMyDatabase *Database);
    // Type code 1 opens the table editor, 2 the function editor.
    void OpenObjectByType(const QString &Name, TMyDatabase *Database, int TypeCode);
    // Focuses the first node (Project tree first, then Databases) whose lookup caption is Caption.
    void FocusNodeByCaption(const QString &Caption);
    void ShowExplorer(bool Show);
    void ActivatePageByIndex(int Index);
    // Drops the object of a node (asking first when Ask and drops are confirmed); True when the
    // node was freed on the way (its object was gone from the model).
    bool DropObjectNode(TExplorerNode *Node, bool Ask);
    // 1: the Project tree beside the Databases tree on one page; 0: each on its page.
    void SetPageMode(int Mode);
    int PageMode() const { return m_pageMode; }
    // Pings the server; when that fails, reconnects and tells the user once that the session was
    // lost. False when reconnecting failed (the error was shown and the database disconnected).
    bool CheckDatabaseConnection(TMyDatabase *Database);

    // ---- connecting and registering ----
    // Connects a registered database from the explorer (tunnel, login, groups, current database,
    // Project folders, its desktop); True when it is or already was connected.
    bool ConnectDatabase(TMyDatabase *Database);
    // Closes the database's windows, saves its Project folders, disconnects it and resets its
    // nodes; False for none, when the model refused, or when one of its windows stayed open
    // (the windows are asked first: a Cancel in one leaves every window, the connection and the
    // trees as they were).
    bool DisconnectDatabase(TMyDatabase *Database);
    // The registration dialog for a new registration, preset from Template (nullptr: none).
    void RegisterDatabase(TMyDatabase *Template);
    // Removes a registration, its nodes and its entries; False when the user said No, or kept a
    // window of it (then nothing is removed).
    bool UnregisterDatabase(TMyDatabase *Database, bool Ask);
    // Every registration on Host and Port (exact text); the windows of all of them are asked
    // before the first goes.
    void UnregisterHost(const QString &Host, const QString &Port, bool Ask);
    void aRegistrationInfoExecute();
    void aRegisterHostExecute();
    // Registers the rows of a finished register-host wizard, asking about aliases in use.
    void RegisterHostRows(TfmRegisterHost *Wizard);
    // Writes the registrations to the settings store now, so a crash does not lose a change.
    static void StoreRegistrations();
    // The connected databases registered under a host node of the Databases tree (none for other nodes).
    QList<TMyDatabase *> ConnectedUnderHost(TExplorerNode *Node) const;
    void aUnregisterHostExecute();
    // The alias question (ShowAliasActionDialog by default).
    std::function<int(QString &Alias, bool AskForAll)> AskAliasAction;

    // ---- tree interaction and pages ----
    // The Databases or Project tree the commands act on.
    TExplorerTree *ActiveTree() const { return m_currentTree; }
    QString EditOldName;
    bool DragArmed = false;
    TExplorerNode *HintNode = nullptr;
    // Rebuilds the Windows page when it is shown, focusing FocusWindow's node on the way.
    void RefreshWindowsPage(TfmChild *FocusWindow);
    void ShowWindowsPage();
    // The window interface's part: the explorer's own window (floating style), its Windows page.
    QWidget *ExplorerWindow() const override;
    bool WindowsPageShown() const override;
    void RefreshWindowsPage() override;
    // Focuses the Tables (1) or UDFs (2) group of the focused database.
    void JumpToGroup(int TypeCode);
    void MoveNodeBeside(TExplorerTree *Tree, TExplorerNode *Node, TExplorerNode *Target);
    // The focus handlers of the two trees.
    void tlObjectsChangeNode();
    void tlProjectsChangeNode();
    // Double click (or Enter) on a node of each tree; Enter answers whether it took the key.
    void tlObjectsDblClick(TExplorerNode *Node);
    bool tlObjectsEnter(TExplorerNode *Node);
    void tlProjectsDblClick(TExplorerNode *Node);
    void tlWindowsDblClick(TExplorerNode *Node);
    void tlRecentDblClick(TExplorerNode *Node);
    // The connection hint for the node at Pos of the Databases tree's viewport.
    void tlObjectsMouseMove(const QPoint &Pos);
    QString ConnectionHint(TMyDatabase *Database) const;
    // Ends an in-place rename of Node's table; the Project tree's folders only change caption.
    void tlObjectsEdited(TExplorerNode *Node, const QString &NewText);
    void aRenameObjectExecute();
    void aRenameFolderExecute();
    // Whether a drag may drop on Target of Tree, and the drop (Source: the dragging tree).
    bool AcceptsDrop(TExplorerTree *Tree, TExplorerTree *Source, TExplorerNode *Target) const;
    void DropOn(TExplorerTree *Tree, TExplorerTree *Source, TExplorerNode *Target);
    // The quick-jump menu, rebuilt as it opens, and a choice from it.
    QMenu *pmDB = nullptr;
    void pmDBPopup();
    void JumpToDatabase(int Index);
    // How a node is drawn: bold, and the count shown after its caption (0: none).
    void NodeStyle(const TExplorerNode *Node, bool &Bold, int &Count) const;

    // The tree the commands act on: the Databases or Project tree that last had the focus.
    TExplorerTree *CurrentTree() const { return m_currentTree; }
    void SetCurrentTree(TExplorerTree *Tree) { m_currentTree = Tree; }

    // ---- commands on objects ----
    // Duplicate Object: the focused table or function of the Databases tree copied under a name
    // the user gives; the copy's editor opened and its group reloaded.
    void DuplicateObjectExecute();
    // Object Properties of the focused table of the current tree; Grants for Object of the
    // focused table of the Databases tree.
    void aObjPropsExecute();
    void aGrantsExecute();
    // The data commands of the focused table (0 export, 1 export as INSERT, 2 import, 3 load
    // data), run by that table's own editor; another object's editor only opens.
    void RunTableDataCommand(int Kind);
    // The SQL Assistant's commands on its selected items.
    void aEditObjectsExecute();
    void aDropObjectsExecute();

    // ---- layout ----
    // The explorer's placement storage (FORMS_KEY, section "DBExplorer").
    TFormStorage *FormStorage = nullptr;
    // When made: placed below the main window, placement restored, the bars' stored layout
    // loaded (floating style, this program file's layout only), the main window's buttons set.
    void LoadBarLayout();
    // When freed (floating style only): placement and bar layout stored.
    void SaveBarLayout();
    // Floating style: the window's top 2 pixels below the main window, its left at the work
    // area's left edge, the Databases page shown.
    void PlaceBelowMainWindow();
    // MDI style: the progress panel and the SQL Assistant go into the main window's explorer
    // container (the assistant below a splitter) and the main window's "Database" bar takes the
    // view-mode and refresh buttons. Floating style: they come back into the explorer.
    void ApplyEnvironmentStyle();
    // The splitter above the assistant in the main window's explorer container (MDI style), or
    // nullptr.
    QSplitter *AssistantSplitter() const { return m_assistantSplitter; }
    // The explorer's own toolbar and its SQL Assistant shown, and showing or hiding them.
    bool ToolBarVisible() const override;
    void SetToolBarVisible(bool Visible) override;
    bool AssistantVisible() const override;
    void SetAssistantVisible(bool Visible) override;

    // ---- the handlers ----
    void pmOperationsPopup();
    void ActionListUpdate();
    // What a drag of Node tells a drop target: an object, a field or index, or something else.
    TExplorerDragLevel DragLevelOf(const TExplorerNode *Node) const;
    void aNewObjectExecute();
    void aDropObjectExecute();
    void aRefreshExecute();
    void aFindExecute();
    void dlgFindFind();
    void aResizeExecute();
    void NewFolder(bool SubFolder);
    void aEditItemExecute();
    void aDeleteObjectExecute();
    void aToggleToolbarExecute();
    // The text the find dialog starts with, kept for the whole run.
    static QString FindText;

    // The explorer of the running program, or nullptr.
    static TfmDBExplorer *Instance();

    // The timers' handlers.
    void RefreshTimer();
    // Tells the open windows of Database that its tables were read again.
    void TablesReread(TMyDatabase *Database);
    // Tells the open windows of Database of a change to one of its objects.
    static void NotifyWindowsOf(TMyDatabase *Database, const QString &Name, int TypeCode, int ChangeKind);
    void ChangeTimerTimer();

    // ---- the SQL Assistant ----
    // The bar "SQL Assistant" (bottom dock) holds paAssistant: the header paObjects with the
    // focused node's path, and the list tlAssistant of what the node holds (or the DDL frame of a
    // function). The list's view code names its column layout. In the MDI style it lives in the
    // main window's container, which may delete it before the explorer.
    QPointer<QWidget> paAssistant;
    QLabel *paObjects = nullptr;
    TExplorerTree *tlAssistant = nullptr;
    QMenu *pmAssistant = nullptr;
    QMenu *miTablesDetails = nullptr;
    TBarContainerItem *bccSQLAssistant = nullptr;
    TDockSplitter *spTop = nullptr;
    TDockSplitter *spBottom = nullptr;
    // The frame showing a selected function's CREATE text; nullptr when none.
    QWidget *DDLFrame = nullptr;
    // The bars "Tool Bar" and "SQL Assistant".
    TBar *GetToolBar() const;
    TBar *GetSQLAssistantBar() const;
    // The view code of the layout the list shows (0: none yet).
    int AssistantViewCode() const;
    void FillAssistant(TExplorerTree *Tree, QTreeWidget *List, int Kind, TExplorerNode *Node);
    void SetupAssistantColumns(int ViewCode, int IsProject);
    // Widens the first column of a filled list to its longest text, leaving the other columns their
    // captions' room.
    void FitAssistantFirstColumn(QTreeWidget *List);
    void ShowNodePath(TExplorerNode *Node);
    void pcInspectorChange();
    void aToggleSQLAExecute();
    void PlaceAssistantSplitters();
    // When the assistant bar is docked: the panel takes its dock's width less 12 pixels.
    void FitAssistantWidth();
    void spTopCanResize(int &NewSize, bool &Accept);
    void spBottomCanResize(int &NewSize, bool &Accept);
    void bmBarVisibleChange(TBar *Bar);
    // The details a table node shows (fields, indices, status), stored as the setting.
    void SetTableDetails(int Details);

private:
    struct TPendingChange {
        QString Name;
        int Type = 0;
        int Kind = 0;
    };

    TExplorerNode *AddHostNode(TMyDatabase *Database);
    TExplorerNode *NewDatabaseNode(TMyDatabase *Database) const;
    TExplorerNode *NewObjectNode(const QString &Name, int Image, TMyDatabase *Database) const;
    void DeleteNode(TExplorerNode *Node);
    void RefreshProjectTableNodes(TExplorerNode *Node, TMyDatabase *Database);
    void ShowProgress(const QString &Caption);
    void CreateActions();
    void CreateMenus();
    void CreateBars();
    void CreateFindDialog();
    void CreateAssistant();
    // Whether the server still has the object of a table or function node (one name asked).
    bool ObjectOnServer(TMyDatabase *Database, int Kind, const QString &Name) const;
    void FreeAssistantDDLFrame();
    void EnableCommand(TAction *Action, bool Enabled, bool Available = true);
    void RemoveNode(TExplorerNode *Node);
    void CreateInteraction();
    // Disconnects the connected tunnel databases whose tunnel differs from Database's, asking
    // once; False when the user said No.
    bool DropOtherTunnels(TMyDatabase *Database);
    // Every window of the program that shows Database (open ones only).
    bool HasOpenWindowOf(TMyDatabase *Database) const;
    TExplorerNode *CopyNode(const TExplorerNode *Node) const;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void CreateLayoutStorage();
    void CreateObjectCommands();
    // Opens the editor of a node; a table through OpenTable when given.
    void OpenObjectEditor(TExplorerNode *Node, const std::function<void(const QString &, TMyDatabase *)> &OpenTable);
    // The first selected item of the SQL Assistant, or nullptr.
    TExplorerNode *FirstAssistantSelection() const;
    // The table whose fields or indices the assistant lists: the Databases tree's focused node
    // when it is a table; empty otherwise.
    QString AssistantTable() const;
    // Whether the assistant lives in the main window's explorer container (MDI style).
    bool AssistantHostedOutside() const { return m_assistantSplitter != nullptr; }
    // The main window's buttons follow the bars.
    void MirrorBarsInMainWindow();

    QPointer<TExplorerTree> m_currentTree;
    QPointer<QSplitter> m_assistantSplitter;
    // Bars hidden or moved by the style step, not by the user.
    bool m_styling = false;
    bool m_layoutRestored = false;
    // Nodes can go while the find dialog is open: held by persistent index.
    QPersistentModelIndex m_findStart;
    QPersistentModelIndex m_lastFound;
    int m_pageMode = 0;

    QList<TPendingChange> m_pending;
    qint64 m_lastProgress = 0;
};

// Installs the explorer's openers (making the explorer, its Recent page) in the shell's table.
void InstallExplorerOpeners();
