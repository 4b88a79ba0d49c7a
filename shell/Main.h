#pragma once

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

protected:
    void changeEvent(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void createActions();
    void createBars();
    void createMenus();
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
    bool m_fixingHeight = false;
};

// The main window; nullptr before it is made and after it is freed.
extern TfmMain *fmMain;

// The side strip of the Database menu is this wide.
inline constexpr int SIDE_STRIP_WIDTH = 22;
