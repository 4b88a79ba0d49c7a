#pragma once

class QKeyEvent;

#include "platform/bars/Bars.h"
#include "shell/BaseF.h"
#include "shell/FormHost.h"

#include <QPointer>
#include <QStringList>

class QLabel;
class QMdiArea;
class QTimer;
class TAction;
class TActionList;
class TFormStorage;
class TMainInfoServices;
class TMyDatabase;

// A button of the "External Tools" submenu: the tool's program (or document), its parameters and
// its working folder; caption, shortcut and image are the item's own.
class TetdxBarButton : public TBarButton
{
    Q_OBJECT
public:
    using TBarButton::TBarButton;
    QString WorkDir;
    QString ProgramFile;
    QString Params;
};

// The icon of a program or document file as the desktop shows it; a null icon when it has none.
QIcon GetProgramIcon(const QString &FileName);

// The main window. In the MDI style it is the frame of the child windows and docks the database
// explorer at its left edge; in the floating style it is a strip of menus and toolbars whose height
// is locked, and every other window is a top-level window beneath it. It owns the menus and bars,
// the start timer that finishes start-up, the tips and news services, the dynamic menus (external
// tools, additional help files, plugins) and the exit sequence.
class TfmMain : public TBaseForm, public IMainFormHost
{
    Q_OBJECT
public:
    explicit TfmMain(QWidget *Owner = nullptr);
    ~TfmMain() override;

    // ---- components ----
    QTimer *Timer = nullptr;
    TActionList *alMain = nullptr;
    TActionList *alObjectView = nullptr;
    TAction *aViewToolbar = nullptr;
    TAction *aViewObjExplorer = nullptr;
    TFormStorage *FormStorage = nullptr;
    TBarManager *bmMain = nullptr;
    TDockControl *dcMenu = nullptr;
    TDockControl *dcMain = nullptr;
    TDockControl *dcLeft = nullptr;
    TDockControl *dcRight = nullptr;
    TMainInfoServices *Info = nullptr;

    // The commands that work so far.
    TAction *aDBExplorer = nullptr;
    TAction *aToDo = nullptr;
    TAction *aSQLEditor = nullptr;
    TAction *aNewSQLEditor = nullptr;
    // The query builder: the open one (a new one from an item tagged 1 or more, bbNewQueryBuilder).
    TAction *aQueryBuilder = nullptr;
    TBarButton *bbNewQueryBuilder = nullptr;
    TBarButton *bbQueryBuilder = nullptr;
    TBarPopupMenu *pmQueryBuilder = nullptr;
    TAction *aSQLScript = nullptr;
    TAction *aSQLMonitor = nullptr;
    TAction *aSelectLanguage = nullptr;
    TAction *aExtTools = nullptr;
    TAction *aPlugOptions = nullptr;
    TAction *aEnvOpt = nullptr;
    TAction *aVisualOptions = nullptr;
    TAction *aEditorOpt = nullptr;
    TAction *aKeyTempl = nullptr;
    TAction *aSaveSettings = nullptr;
    TAction *aCascade = nullptr;
    TAction *aMinimize = nullptr;
    TAction *aTileHor = nullptr;
    TAction *aTileVert = nullptr;
    TAction *aCloseAll = nullptr;
    TAction *aPrevWindow = nullptr;
    TAction *aNextWindow = nullptr;
    TAction *aWindowList = nullptr;
    TAction *aSetDefaults = nullptr;
    // The windows and wizards other modules install (ShellOpeners); each command waits for its
    // entry.
    TAction *aPrintMetadata = nullptr;
    TAction *aExtractMetaData = nullptr;
    TAction *aUserManager = nullptr;
    TAction *aGrantManager = nullptr;
    TAction *aHTMLReport = nullptr;
    TAction *aVisualDD = nullptr;
    TAction *aReportDesigner = nullptr;
    TAction *aTransferDB = nullptr;
    TAction *aNewObject = nullptr;
    TAction *aDuplObject = nullptr;
    TAction *aBackup = nullptr;
    TAction *aRestore = nullptr;
    TAction *aAnalyze = nullptr;
    TAction *aCheck = nullptr;
    TAction *aRepair = nullptr;
    TAction *aOptimize = nullptr;
    TAction *aServerProperties = nullptr;
    // The server commands the main window carries out itself.
    TAction *aDropDB = nullptr;
    TAction *aPingServer = nullptr;
    TAction *aShutdownServer = nullptr;

    TBarSubItem *siDatabase = nullptr;
    TBarSubItem *siView = nullptr;
    TBarSubItem *siToolbars = nullptr;
    TBarSubItem *siTools = nullptr;
    TBarSubItem *siPlugins = nullptr;
    TBarSubItem *siOptions = nullptr;
    TBarSubItem *siWindows = nullptr;
    TBarSubItem *siHelp = nullptr;
    TBarSubItem *siExternalTools = nullptr;
    TBarSubItem *siAdditionalHelp = nullptr;
    TBarSubItem *siServices = nullptr;
    // "Flush": bbFlush0 .. bbFlush5, tagged 0 to 5 (hosts, logs, privileges, tables, tables with
    // read lock, status).
    TBarSubItem *siFlush = nullptr;
    QList<TBarButton *> FlushItems;
    // "&Close": the table editors, the function editors.
    TBarSubItem *siClose = nullptr;
    TBarButton *bbCloseTables = nullptr;
    TBarButton *bbCloseUDFs = nullptr;
    // The Database menu's items that run the explorer's commands once it is made.
    TBarButton *bbRegister = nullptr;
    TBarButton *bbUnregister = nullptr;
    TBarButton *bbRegistrationInfo = nullptr;
    TBarButton *bbRegHost = nullptr;
    TBarButton *bbUnregHost = nullptr;
    TBarButton *bbConnect = nullptr;
    TBarButton *bbDisconnect = nullptr;
    TBarButton *bbCreateDB = nullptr;
    // The table (tag 1) and function (tag 2) buttons of the Control bar, with their drop-down.
    TBarButton *bbTable = nullptr;
    TBarButton *bbUDF = nullptr;
    TBarPopupMenu *pmObjects = nullptr;
    TBarPopupMenu *pmUDFObjects = nullptr;
    // The explorer's own toolbar (floating style) and its SQL Assistant.
    TBarButton *bbInspectorTB = nullptr;
    TBarButton *bbDBAssistant = nullptr;
    TBarButton *bbWhatsNew = nullptr;
    TBarButton *bbSQLReference = nullptr;
    TBarButton *bbTidewellHome = nullptr;
    TBarButton *bbSendBugReports = nullptr;
    TBarButton *bbExit = nullptr;
    TBarButton *bbDBInspector = nullptr;
    TBarButton *bbDatabaseTB = nullptr;
    TBarButton *bbToolsTB = nullptr;
    TBarButton *bbNavigationTB = nullptr;
    TBarButton *bbControlTB = nullptr;
    TBarButton *bbOptionsTB = nullptr;
    TBarButton *bbTipsDay = nullptr;
    TBarButton *bbContents = nullptr;
    TBarButton *bbTidewellDirect = nullptr;
    TBarButton *bbAbout = nullptr;

    // ---- life cycle ----
    void FormCreate() override;
    void FormShow() override;
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;
    void ApplyEnvironmentStyle() override;
    // The start timer: runs once, 500 ms after creation.
    void TimerTimer();

    // Loads the settings object and applies it (running style, editor colours, languages, visual
    // scheme, external tools).
    void LoadSettings();
    // Stores the external tools of the submenu and saves the settings object; the MDIStyle option
    // takes the style chosen in the options dialog during this run, if any.
    void SaveSettings();
    // Placement and bar layout (under FORMS_KEY, section "MainForm"; the layout only when stored by
    // this program file).
    void LoadBars();
    void SaveBars();
    // The whole work area.
    void SetDefaultPlacement();
    // In the floating style the window is exactly as high as its menu and toolbars.
    void FixFloatingHeight();

    void ShowTips(bool Force);
    void BuildExternalToolsMenu();
    // Folder: where the "*.htm" files are (default: "Additional Help Files" beside the program).
    void BuildAdditionalHelpMenu(const QString &Folder = QString());
    void BuildPluginMenus();
    // The files named on the command line (the program's arguments): a first argument ending in
    // ".sql" (any case) opens in the SQL Script window without running; any argument restores a
    // minimised main window.
    void ProcessCommandLine(const QStringList &Arguments);

    // ---- commands ----
    // The enabling rules that belong to no single action (the action list's update).
    void UpdateMainCommands();
    // Table (1) or function (2) button: opens the next editor of that kind of the current
    // database after the active window (ControlBtnsAction bacShowLast) or a new object.
    void CreateOrOpenObject(int Kind);
    // Refills pmObjects for the button whose drop-down opens.
    void BuildObjectsMenu(int Kind);
    // The New Object dialog, then a new table or function, or a copy of one.
    void NewOrDuplicateObject(bool Duplicate);
    // The Create Database wizard on a database no registration holds.
    void CreateDatabase();
    // Drops the database of the explorer's focused node after asking, then disconnects and
    // unregisters it.
    void DropDatabase();
    void PingServer();
    // Shuts the current database's server down after asking, then disconnects every registration
    // on its host and port.
    void ShutdownServer();
    // Flush item Tag (0 to 5) on the current database's server.
    void FlushServer(int Tag);
    // The explorer's commands behind the Database menu's items (after the explorer is made).
    void BindExplorerItems();

    // The bar of that name, or nullptr.
    TBar *GetBar(const QString &Name) const;
    TBar *GetExplorerBar() const;

    // Whether the file type ".sql" is registered for the program at creation (tests turn it off:
    // it writes the user's desktop associations).
    static void SetRegisterFileType(bool Value);

    // ---- IMainFormHost ----
    QWidget *MainForm() const override { return const_cast<TfmMain *>(this); }
    QMdiArea *MdiArea() const override;
    TBar *ExplorerBar() const override { return GetExplorerBar(); }
    TDockControl *MainDock() const override { return dcMain; }
    QAction *ViewToolbarAction() const override;
    QAction *ViewObjExplorerAction() const override;
    QAction *ToDoAction() const override;
    QWidget *ExplorerPanel() const override { return m_explorerPanel; }
    TBar *MainBar(const QString &Name) const override { return GetBar(Name); }
    void SetExplorerDown(bool Down) override;
    void UpdateControlButtonCaptions() override;

protected:
    void changeEvent(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // An Alt+letter key press that no shortcut took: opens the main menu of that letter (from any
    // window) and is taken, so that it types nothing. False for any other key.
    bool AltKeyNotTaken(QKeyEvent *Event);
    // The keys of the main window's commands work in every window of the program (a window's own
    // key first), as they do inside the main window: the menus' items and buttons, the external
    // tools and plugins added later too.
    void actionEvent(QActionEvent *Event) override;

private:
    void createActions();
    void createBars();
    void createMenus();
    void createCommands();
    void createServerMenus();
    // An action of alMain; its hint is the caption without "&" and the closing dots.
    TAction *newAction(const char *Name, const QString &Caption, const QKeySequence &Key,
                       std::function<void(TAction *)> Execute);
    void updateToolbarChecks();
    void setToolbarVisible(const QString &Name, bool Visible);
    void dbExplorerExecute();
    void extToolClick(TBarItem *Sender);
    // Every item of the External Tools submenu launches its tool; the submenu is enabled when it
    // has any.
    void bindExtToolClicks();
    void paintSideStrip(QWidget *Menu);
    void removeExplorerBar();
    void createExplorerBar();

    QMdiArea *m_mdiArea = nullptr;
    QPointer<QWidget> m_explorerPanel;
    QPointer<QLabel> m_explorerNote;
    TBarContainerItem *m_explorerItem = nullptr;
    QList<TBarButton *> m_helpButtons;
    // The items pmObjects and pmUDFObjects hold while open.
    QList<QPointer<TBarButton>> m_objectItems[2];
    bool m_fixingHeight = false;
};

// The Help menu's addresses: the program's home page, the support address, the link of "Send bug
// reports to..." for a file version ("mailto:" the address, the subject percent-encoded), and the
// online reference manual of a database's server (MariaDB's or MySQL's of its version; MySQL's
// index without a connected database).
extern const char TIDEWELL_HOME_PAGE[];
extern const char TIDEWELL_SUPPORT_ADDRESS[];
QString BugReportLink(const QString &FileVersion);
QString ReferenceManualUrl(const TMyDatabase *Database);

// The main window; nullptr before it is made and after it is freed.
extern TfmMain *fmMain;

// The side strip of the Database menu is this wide.
inline constexpr int SIDE_STRIP_WIDTH = 22;
