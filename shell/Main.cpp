/*
 * Builds and runs the program's main window, from its commands, bars and menus to its start,
 * stored settings and close. The constructor only makes the pieces; FormCreate then applies the
 * style, settings and stored layout and starts a timer, whose handler finishes the start once the
 * event loop runs. RunningMDIStyle() splits much of the code: either child windows and a docked
 * explorer live inside this frame, or the frame is a low strip of bars above free windows.
 * Features in other parts of the program are reached through the ShellOpeners() hooks, and an
 * empty hook leaves its command disabled or its step skipped. Closing runs from the questions in
 * FormCloseQuery through the saving in FormClose to the destructor, which clears the global
 * pointers.
 */
#include "shell/Main.h"

#include "kit/KitImages.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "kit/SoUtils.h"
#include "model/MySQLDatabase.h"
#include "shell/DBDependF.h"
#include "shell/InspF.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/FormStorage.h"
#include "platform/classes/Application.h"
#include "platform/classes/DesktopLink.h"
#include "platform/help/HtmlHelpAPI.h"
#include "platform/help/TW_Help.h"
#include "platform/registry/Registry.h"
#include "shell/CommonFuncs.h"
#include "shell/EnvPrefsF.h"
#include "shell/ExtToolsF.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/MainInfoServices.h"
#include "shell/NetDetector.h"
#include "shell/QLocalSource.h"
#include "shell/ChildF.h"
#include "shell/ChildWithExplorerF.h"
#include "shell/OptClasses.h"
#include "shell/OptionsExportF.h"
#include "shell/OptionsF.h"
#include "shell/VisualOptionsF.h"
#include "shell/PluginsF.h"
#include "shell/ShellOpeners.h"
#include "shell/SplashF.h"
#include "shell/WindowsManager.h"

#include <QActionEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QDir>
#include <QDockWidget>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// Set by the constructor and cleared by the destructor, so it is null before the main window
// exists and after it is gone.
TfmMain *fmMain = nullptr;

namespace {

// A window whose frame (title bar and borders, once the window system knows them) would reach
// out of Area is made smaller and moved inside it; a maximised one is the window system's business.
void keepFrameIn(QWidget *Window, const QRect &Area)
{
    if (Window->isMaximized() || Window->isFullScreen())
        return;
    // An empty area gives nothing to fit into, and a frame already inside is left alone, so
    // calling this again does not move a window that fits.
    const QRect frame = Window->frameGeometry();
    if (Area.isEmpty() || Area.contains(frame))
        return;
    // What the title bar and borders add to the window's own size. It is zero while the window
    // system has not framed the window yet, which is why TimerTimer repeats the check after
    // start-up.
    const QSize border = frame.size() - Window->size();
    // Only shrinks, never enlarges: in an area of 1920 x 1040 with a border of 2 x 30, a window of
    // 1920 x 1040 becomes 1918 x 1010, while one of 800 x 600 keeps its size.
    const QSize size(std::min(Window->width(), Area.width() - border.width()),
                     std::min(Window->height(), Area.height() - border.height()));
    Window->resize(size);
    const QSize outer = size + border;
    // The inner min pulls the right and bottom edges in, the outer max then guards the left and
    // top, so the title bar wins if both cannot fit. With an area from 0 to 1920 and an outer
    // width of 800, a frame at x 1500 moves to 1120.
    Window->move(std::max(Area.x(), std::min(frame.x(), Area.x() + Area.width() - outer.width())),
                 std::max(Area.y(), std::min(frame.y(), Area.y() + Area.height() - outer.height())));
}

void keepFrameInWorkArea(QWidget *Window)
{
    keepFrameIn(Window, WorkArea());
}

} // namespace

namespace {

// Milliseconds between the end of FormCreate and TimerTimer.
constexpr int kStartDelay = 500;
// Pixels; used both for the panel and for the dock around it, see createExplorerBar.
constexpr int kExplorerWidth = 250;
constexpr int kMainHelpContext = 670;
constexpr int kWhatsNewTopic = 1220;
constexpr char kPlacementSection[] = "MainForm";
// The floating style's strip has a placement of its own: the frame's size is not the strip's.
constexpr char kFloatingPlacementSection[] = "MainFormFloating";
// Stands in the title bar until the data module supplies a caption, and is painted on the strip of
// the Database menu.
constexpr char kApplicationTitle[] = "Korvane Tidewell";
constexpr char kAdditionalHelpFolder[] = "Additional Help Files";

// Shared by the whole process and read once, in FormCreate; a change after that has no effect on
// the window already made.
bool gRegisterFileType = true;

// Both styles share this one key for the layout of the bars, although the window's placement has a
// section for each style.
QString barsKey()
{
    return QLatin1String(FORMS_KEY) + QLatin1Char('\\') + QLatin1String(kPlacementSection) + QLatin1String("\\Bars");
}

// The toolbar switches of the View menu and the bars they show.
struct TToolbarSwitch {
    // The name the switch's button is registered under; createMenus and updateToolbarChecks look
    // the button up by it.
    const char *Item;
    const char *Caption;
    // Must be the name given to AddBar in createBars, or the switch finds no bar and does nothing.
    const char *Bar;
};
// Item and bar names need not resemble each other: bbNavigationTB drives the bar "Windows". A new
// toolbar with a switch needs a row here as well as its AddBar call.
constexpr TToolbarSwitch kToolbarSwitches[] = {
    {"bbDatabaseTB", "&Database", "Database"}, {"bbToolsTB", "&Tools", "Tools"},
    {"bbNavigationTB", "&Windows", "Windows"},  {"bbControlTB", "Control", "Control"},
    {"bbOptionsTB", "Options", "Options"},
};

} // namespace

QIcon GetProgramIcon(const QString &FileName)
{
    // An empty name or a missing file gives a null icon, so callers can test the result with
    // isNull() instead of getting a generic picture.
    const QFileInfo info(FileName);
    if (FileName.isEmpty() || !info.exists())
        return QIcon();
    return QFileIconProvider().icon(info);
}

void TfmMain::SetRegisterFileType(bool Value)
{
    // Has to be called before FormCreate to keep the ".sql" association from being registered.
    gRegisterFileType = Value;
}

// ---- making ----

TfmMain::TfmMain(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    KeepOwnCaption();
    setWindowFlags(Qt::Window);
    // Set before the commands and menus are built below.
    fmMain = this;

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kStartDelay);
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, [this] { RunGuarded([this] { TimerTimer(); }); });

    FormStorage = new TFormStorage(this);
    FormStorage->SetVersion(1);
    // The path names a button that createMenus makes later. Through it the explorer's check mark
    // is stored with the window placement; LoadBars and TimerTimer read it back from the button.
    FormStorage->AddStoredProp(QStringLiteral("bbDBInspector.Down"));

    // The bar manager comes before the builders below, because even createActions adds buttons and
    // a popup menu to it.
    bmMain = new TBarManager(this, QStringLiteral("bmMain"));
    dcMenu = bmMain->AddDockControl(QStringLiteral("dcMenu"), dsTop, false);
    dcMain = bmMain->AddDockControl(QStringLiteral("dcMain"), dsTop);
    dcLeft = bmMain->AddDockControl(QStringLiteral("dcLeft"), dsLeft);
    dcRight = bmMain->AddDockControl(QStringLiteral("dcRight"), dsRight);
    // Made without a parent; adding it to the layout below hands it to the manager's client area,
    // which then owns it.
    m_mdiArea = new QMdiArea;
    m_mdiArea->setObjectName(QStringLiteral("MDIClient"));
    auto *layout = new QVBoxLayout(bmMain->ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mdiArea);

    // The order matters. createBars and createMenus link commands that the three calls before them
    // have made, and createMenus fills the "MainMenu" bar that createBars adds.
    createActions();
    createCommands();
    createServerMenus();
    createBars();
    createMenus();

    // A bar may go where its rules allow it: the top toolbar dock, a side dock or floating.
    bmMain->OnDocking = [this](TBarManager *, TBar *Bar, TDockControl *Dock, bool &Allow) {
        // A null dock means floating. A toolbar that excludes dsLeft and dsRight may therefore
        // float or sit in dcMain, while the explorer bar, which excludes dsNone, dsTop and
        // dsBottom, fits only the side docks. The menu's dock falls to the last branch and takes
        // no bar that is dragged.
        const TDockingStyles not_ = Bar->NotDocking();
        if (!Dock)
            Allow = !not_.contains(dsNone);
        else if (Dock == dcMain)
            Allow = !not_.contains(dsTop);
        else if (Dock == dcLeft)
            Allow = !not_.contains(dsLeft);
        else if (Dock == dcRight)
            Allow = !not_.contains(dsRight);
        else
            Allow = false;
    };
    // Called once the handler is set, since createBars added its bars before there was one to ask.
    bmMain->UpdateDockingRules();
    // Keeps the check marks true when a bar is hidden by other means than the View menu. Hiding
    // the explorer bar from code also unticks bbDBInspector through this handler, which LoadBars
    // has to allow for.
    bmMain->OnBarVisibleChange = [this](TBarManager *, TBar *Bar) {
        updateToolbarChecks();
        if (Bar && Bar == GetExplorerBar() && bbDBInspector->Down() != Bar->Visible())
            bbDBInspector->SetDown(Bar->Visible());
    };
    // The strip of the floating style follows the height of its bars.
    dcMain->OnResize = [this](TDockControl *) { FixFloatingHeight(); };
    dcMenu->OnResize = [this](TDockControl *) { FixFloatingHeight(); };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState State) {
        if (State != Qt::ApplicationActive)
            HideCodeInsight();
    });
}

TfmMain::~TfmMain()
{
    // What could still call into the window is stopped first; the globals are cleared afterwards.
    Timer->stop();
    if (Info && Info->NetDetector)
        Info->NetDetector->SetEnabled(false);
    // Deleted by hand and set to null at once, because the update handlers of the window commands
    // and FormCloseQuery test this global pointer.
    delete WindowsManager;
    WindowsManager = nullptr;
    // Here and for fmMain below, the global is cleared only if it still names this window, so a
    // main window registered in the meantime is not lost.
    if (MainFormHost() == this)
        SetMainFormHost(nullptr);
    SetApplicationHelpHandler(nullptr);
    if (fmMain == this)
        fmMain = nullptr;
}

void TfmMain::createActions()
{
    // Which list a command joins decides the reach of its shortcut: actionEvent makes those of
    // alMain work in the whole application and leaves those of alObjectView alone.
    alMain = new TActionList(this, QStringLiteral("alMain"));
    alObjectView = new TActionList(this, QStringLiteral("alObjectView"));
    aViewToolbar = alObjectView->AddAction(QStringLiteral("aViewToolbar"), QStringLiteral("Toolbar"));
    aViewObjExplorer = alObjectView->AddAction(QStringLiteral("aViewObjExplorer"), QStringLiteral("Object Explorer"));
    // Both start ticked but hidden; the accessors ViewToolbarAction and ViewObjExplorerAction hand
    // them to the code that shows them.
    for (TAction *a : {aViewToolbar, aViewObjExplorer}) {
        a->setCheckable(true);
        a->setChecked(true);
        a->setVisible(false);
    }
    // Shows or hides the object explorer pane of the active window.
    aViewObjExplorer->OnExecute = [](TAction *) { ToggleActiveObjExplorer(); };

    const auto add = [this](const char *Name, const QString &Caption, const QKeySequence &Key, auto Execute) {
        return newAction(Name, Caption, Key, Execute);
    };
    // Shared by the seven window commands, whose handlers use WindowsManager directly. The manager
    // is null until FormCreate makes it, so the test for null has to stay in front of the count.
    const auto managerHasWindows = [](TAction *Sender) { Sender->setEnabled(WindowsManager && WindowsManager->Count() > 0); };

    aDBExplorer = add("aDBExplorer", QStringLiteral("&DB Explorer"), QKeySequence(Qt::Key_F11), [this](TAction *) { dbExplorerExecute(); });
    aDBExplorer->setCheckable(true);
    aDBExplorer->setChecked(true);

    aToDo = add("aToDo", QStringLiteral("To-Do List"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
                [](TAction *Sender) { TMainInfoServices::ToDoExecute(Sender); });
    aToDo->setCheckable(true);
    aToDo->OnUpdate = [](TAction *Sender) { Sender->setEnabled(TMainInfoServices::ToDoEnabled()); };

    // The SQL windows come with their own part of the program; until then the commands wait.
    const auto sqlEditorUpdate = [](TAction *Sender) {
        // One connected database is enough, and the loop stops at the first. A null registry
        // counts as none connected.
        bool connected = false;
        if (TMyDatabases *databases = RegisteredDatabases())
            for (int i = 0; i < databases->Count() && !connected; ++i)
                connected = databases->GetItem(i)->GetConnected();
        // The hook is read anew at each update and each click, not captured, so a part that
        // installs its opener later enables the command without further work here.
        Sender->setEnabled(connected && bool(ShellOpeners().SQLEditor));
    };
    aSQLEditor = add("aSQLEditor", QStringLiteral("Show SQL Editor"), QKeySequence(Qt::Key_F12),
                     [](TAction *) { OpenDBToolWindow(ShellOpeners().SQLEditor, false); });
    aSQLEditor->OnUpdate = sqlEditorUpdate;
    aNewSQLEditor = add("aNewSQLEditor", QStringLiteral("New SQL Editor"), QKeySequence(Qt::SHIFT | Qt::Key_F12),
                        [](TAction *) { OpenDBToolWindow(ShellOpeners().SQLEditor, true); });
    aNewSQLEditor->OnUpdate = sqlEditorUpdate;
    // The sender's tag above 0 asks for a new window.
    const auto openQueryBuilder = [](QObject *Sender) {
        // bbNewQueryBuilder carries the tag 1, and 1 > 0 asks for a new window. A sender without
        // the property yields an invalid value that reads as 0, so the existing window is shown.
        OpenDBToolWindow(ShellOpeners().SQLBuilder, Sender && Sender->property("Tag").toInt() > 0);
    };
    aQueryBuilder = add("aQueryBuilder", QStringLiteral("Show Query Builder"), {},
                        [openQueryBuilder](TAction *Sender) { openQueryBuilder(Sender); });
    aQueryBuilder->OnUpdate = [](TAction *Sender) {
        // Stricter than the SQL editor's rule in one way and looser in another: a current database
        // is needed, but it need not be connected.
        Sender->setEnabled(dmGlobal && dmGlobal->CurrentDatabase() && bool(ShellOpeners().SQLBuilder));
    };
    bbNewQueryBuilder = bmMain->AddButton(QStringLiteral("bbNewQueryBuilder"), QStringLiteral("New Query Builder"));
    bbNewQueryBuilder->setProperty("Tag", 1);
    bbNewQueryBuilder->OnClick = [openQueryBuilder](TBarItem *Sender) { RunGuarded([&] { openQueryBuilder(Sender); }); };
    // Enabled with the command it stands beside.
    connect(aQueryBuilder, &QAction::changed, bbNewQueryBuilder,
            [this] { bbNewQueryBuilder->setEnabled(aQueryBuilder->isEnabled()); });
    pmQueryBuilder = bmMain->AddPopupMenu(QStringLiteral("pmQueryBuilder"));
    pmQueryBuilder->ItemLinks().Add(aQueryBuilder);
    pmQueryBuilder->ItemLinks().Add(bbNewQueryBuilder);
    // One button for the Tools bar with both commands behind it: the click runs aQueryBuilder, the
    // arrow drops pmQueryBuilder. The Tools menu lists the two commands separately instead.
    bbQueryBuilder = bmMain->AddButton(QStringLiteral("bbQueryBuilder"), QStringLiteral("Show Query Builder"));
    bbQueryBuilder->SetAction(aQueryBuilder);
    bbQueryBuilder->SetButtonStyle(TBarButtonStyle::DropDown);
    bbQueryBuilder->SetDropDownMenu(pmQueryBuilder);
    aSQLScript = add("aSQLScript", QStringLiteral("SQL Script"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                     [](TAction *) { ShellOpeners().OpenScriptFile(QString()); });
    aSQLScript->OnUpdate = [](TAction *Sender) { Sender->setEnabled(bool(ShellOpeners().OpenScriptFile)); };
    aSQLMonitor = add("aSQLMonitor", QStringLiteral("SQL Monitor"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M),
                      [](TAction *) { ShellOpeners().ShowSQLMonitor(); });
    aSQLMonitor->OnUpdate = [](TAction *Sender) { Sender->setEnabled(bool(ShellOpeners().ShowSQLMonitor)); };

    aSelectLanguage = add("aSelectLanguage", QStringLiteral("Select Program Language..."), {}, [](TAction *) {
        // The dialog runs in a statement of its own so that it opens whatever the flag says. The
        // flag only ever turns on here: cancelling after an earlier choice gives false || true and
        // keeps it.
        const bool chosen = ShowSelectLanguage();
        AppSettings().LangSelected = chosen || AppSettings().LangSelected;
    });
    aExtTools = add("aExtTools", QStringLiteral("External Tools..."), {}, [this](TAction *) {
        // The rebuilt buttons carry no launch yet.
        if (ShowExternalTools(siExternalTools))
            bindExtToolClicks();
    });
    aEnvOpt = add("aEnvOpt", QStringLiteral("Environment Options..."), {}, [](TAction *) { ShowEnvironmentOptions(0); });
    aVisualOptions = add("aVisualOptions", QStringLiteral("Visual Options..."), {}, [](TAction *) { ShowVisualOptions(); });
    aEditorOpt = add("aEditorOpt", QStringLiteral("Editor Options..."), {}, [](TAction *) { ShellOpeners().ShowEditorOptions(); });
    aEditorOpt->OnUpdate = [](TAction *Sender) { Sender->setEnabled(bool(ShellOpeners().ShowEditorOptions)); };
    aKeyTempl = add("aKeyTempl", QStringLiteral("Keyboard Templates..."), {}, [](TAction *) { ShellOpeners().ShowKeyTemplates(); });
    aKeyTempl->OnUpdate = [](TAction *Sender) { Sender->setEnabled(bool(ShellOpeners().ShowKeyTemplates)); };
    aSaveSettings = add("aSaveSettings", QStringLiteral("Save Settings..."), {}, [](TAction *) { ShowOptionsExport(); });
    aPlugOptions = add("aPlugOptions", QStringLiteral("Plugins Options..."), {}, [this](TAction *) {
        ShowPluginsDialog();
        // The dialog may have added, removed or moved plugins.
        BuildPluginMenus();
    });

    // With no language in the list there is nothing to choose from, so the command is disabled.
    aSelectLanguage->OnUpdate = [](TAction *Sender) { Sender->setEnabled(AppSettings().GetLanguages()->Count() > 0); };

    // The arrangements are the window manager's in both styles: the frame's own kept each
    // window's size in its cascade and let its tiles overlap and run out of the client area.
    aCascade = add("aCascade", QStringLiteral("Cascade"), {}, [](TAction *) { WindowsManager->Cascade(); });
    aMinimize = add("aMinimize", QStringLiteral("Minimize All"), {}, [](TAction *) { WindowsManager->MinimizeAll(); });
    aTileHor = add("aTileHor", QStringLiteral("Tile Horizontal"), {}, [](TAction *) { WindowsManager->TileHorizontal(); });
    aTileVert = add("aTileVert", QStringLiteral("Tile Vertical"), {}, [](TAction *) { WindowsManager->TileVertical(); });
    aCloseAll = add("aCloseAll", QStringLiteral("Close All"), {}, [](TAction *) { WindowsManager->CloseAll(); });
    aPrevWindow = add("aPrevWindow", QStringLiteral("Previous Window"), QKeySequence(Qt::CTRL | Qt::Key_F6),
                      [](TAction *) { WindowsManager->PreviousWindow(); });
    aNextWindow = add("aNextWindow", QStringLiteral("Next Window"), QKeySequence(Qt::Key_F6),
                      [](TAction *) { WindowsManager->NextWindow(); });
    for (TAction *a : {aCascade, aMinimize, aTileHor, aTileVert, aCloseAll, aPrevWindow, aNextWindow})
        a->OnUpdate = managerHasWindows;
}

TAction *TfmMain::newAction(const char *Name, const QString &Caption, const QKeySequence &Key,
                            std::function<void(TAction *)> Execute)
{
    TAction *a = alMain->AddAction(QLatin1String(Name), Caption, Key);
    // The tool tip is the caption without its menu marks: "&DB Explorer" becomes "DB Explorer" and
    // "External Tools..." becomes "External Tools".
    QString hint = Caption;
    hint.remove(QLatin1Char('&'));
    if (hint.endsWith(QLatin1String("...")))
        hint.chop(3);
    a->setToolTip(hint);
    a->OnExecute = std::move(Execute);
    return a;
}

void TfmMain::createBars()
{
    // The name is looked up again by createMenus and AltKeyNotTaken. Excluding all sides and
    // floating keeps the menu bar where it is made, and AllowClose = false keeps the user from
    // losing it.
    bmMain->AddBar(QStringLiteral("MainMenu"), QStringLiteral("Main Menu"), dcMenu,
                   {.Kind = TBarKind::MainMenu, .NotDocking = {dsNone, dsLeft, dsTop, dsRight, dsBottom},
                    .AllowClose = false, .WholeRow = true});
    // These bars may float or sit at the top, but not at the sides; OnDocking in the constructor
    // enforces it.
    const TBarOptions toolbar{.NotDocking = {dsLeft, dsRight}};
    bmMain->AddBar(QStringLiteral("Database"), QStringLiteral("Database"), dcMain, toolbar);
    bmMain->AddBar(QStringLiteral("Options"), QStringLiteral("Options"), dcMain, toolbar);
    TBar *tools = bmMain->AddBar(QStringLiteral("Tools"), QStringLiteral("Tools"), dcMain, toolbar);
    TBar *windows = bmMain->AddBar(QStringLiteral("Windows"), QStringLiteral("Windows"), dcMain, toolbar);
    bmMain->AddBar(QStringLiteral("Control"), QStringLiteral("Control"), dcMain, toolbar);
    // Bars are found by the name given to AddBar, and the result is used without a test, so a
    // renamed bar must be renamed here too.
    TBar *database = GetBar(QStringLiteral("Database"));
    database->ItemLinks().Add(bbRegister);
    database->ItemLinks().Add(bbUnregister);
    database->ItemLinks().Add(bbRegHost, true);
    database->ItemLinks().Add(bbUnregHost);
    database->ItemLinks().Add(bbConnect, true);
    database->ItemLinks().Add(bbDisconnect);
    database->ItemLinks().Add(bbCreateDB, true);
    TBar *options = GetBar(QStringLiteral("Options"));
    for (TAction *a : {aEnvOpt, aEditorOpt, aExtTools, aKeyTempl})
        options->ItemLinks().Add(a);
    tools->ItemLinks().Add(aSQLEditor);
    tools->ItemLinks().Add(aNewSQLEditor);
    tools->ItemLinks().Add(bbQueryBuilder, true);
    tools->ItemLinks().Add(aSQLMonitor, true);
    tools->ItemLinks().Add(aSQLScript);
    tools->ItemLinks().Add(aExtractMetaData, true);
    tools->ItemLinks().Add(aPrintMetadata);
    tools->ItemLinks().Add(aHTMLReport);
    tools->ItemLinks().Add(aReportDesigner);
    tools->ItemLinks().Add(aVisualDD, true);
    tools->ItemLinks().Add(aUserManager, true);
    tools->ItemLinks().Add(aGrantManager);
    windows->ItemLinks().Add(aWindowList);
    for (TAction *a : {aCascade, aTileHor, aTileVert, aCloseAll, aPrevWindow, aNextWindow})
        windows->ItemLinks().Add(a, a == aCascade || a == aCloseAll || a == aPrevWindow);
    TBar *control = GetBar(QStringLiteral("Control"));
    control->ItemLinks().Add(bbTable);
    control->ItemLinks().Add(bbUDF);
}

void TfmMain::createMenus()
{
    const auto sub = [this](const char *Name, const QString &Caption) {
        auto *item = bmMain->AddItem<TBarSubItem>(QLatin1String(Name));
        item->SetCaption(Caption);
        return item;
    };
    const auto button = [this](const char *Name, const QString &Caption, std::function<void()> Click) {
        TBarButton *b = bmMain->AddButton(QLatin1String(Name), Caption);
        // Click is copied into the handler and run through RunGuarded, so the handlers given to
        // this helper need no wrapper of their own.
        b->OnClick = [Click](TBarItem *) { RunGuarded(Click); };
        return b;
    };

    siDatabase = sub("siDatabase", QStringLiteral("&Database"));
    bbExit = button("bbExit", QStringLiteral("E&xit"), [this] { close(); });
    // The narrower context set below has to follow AddButton: actionEvent gives an item of this
    // manager the application-wide context as soon as it is added to the window, and a later call
    // is what overrides that.
    bbExit->SetShortCut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // Alt+F4 closes the window it is pressed in; only in the main window is that the program.
    bbExit->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    {
        TBarItemLinks &links = siDatabase->ItemLinks();
        links.Add(bbRegister);
        links.Add(bbUnregister);
        links.Add(bbRegistrationInfo);
        links.Add(bbRegHost, true);
        links.Add(bbUnregHost);
        links.Add(bbConnect, true);
        links.Add(bbDisconnect);
        links.Add(bbCreateDB, true);
        links.Add(aDropDB);
        links.Add(aNewObject, true);
        links.Add(aDuplObject);
        links.Add(bbExit, true);
    }

    siView = sub("siView", QStringLiteral("&View"));
    // Shares aDBExplorer, so the menu item and F11 both end in dbExplorerExecute.
    bbDBInspector = bmMain->AddItem<TBarButton>(QStringLiteral("bbDBInspector"));
    bbDBInspector->SetAction(aDBExplorer);
    siToolbars = sub("siToolbars", QStringLiteral("&Toolbars"));
    for (const TToolbarSwitch &s : kToolbarSwitches) {
        TBarButton *b = bmMain->AddButton(QLatin1String(s.Item), QString::fromLatin1(s.Caption));
        b->SetButtonStyle(TBarButtonStyle::Checked);
        b->SetDown(true);
        // The handler keeps a copy of the name, not a pointer to the bar, and setToolbarVisible
        // looks the bar up at each click; a bar that is gone is then simply skipped.
        const QString bar = QLatin1String(s.Bar);
        b->OnClick = [this, bar](TBarItem *Sender) { setToolbarVisible(bar, static_cast<TBarButton *>(Sender)->Down()); };
        siToolbars->ItemLinks().Add(b);
    }
    siToolbars->ItemLinks().Add(bbInspectorTB, true);
    // The members are fetched back by the names in kToolbarSwitches. The casts hold because the
    // loop above registered these names as TBarButton.
    bbDatabaseTB = static_cast<TBarButton *>(bmMain->ItemByName(QStringLiteral("bbDatabaseTB")));
    bbToolsTB = static_cast<TBarButton *>(bmMain->ItemByName(QStringLiteral("bbToolsTB")));
    bbNavigationTB = static_cast<TBarButton *>(bmMain->ItemByName(QStringLiteral("bbNavigationTB")));
    bbControlTB = static_cast<TBarButton *>(bmMain->ItemByName(QStringLiteral("bbControlTB")));
    bbOptionsTB = static_cast<TBarButton *>(bmMain->ItemByName(QStringLiteral("bbOptionsTB")));
    siView->ItemLinks().Add(bbDBInspector);
    siView->ItemLinks().Add(siToolbars);
    siView->ItemLinks().Add(bbDBAssistant);
    // The active window's object explorer pane: shown while that window has one.
    siView->ItemLinks().Add(aViewObjExplorer);
    siView->ItemLinks().Add(aToDo, true);

    siTools = sub("siTools", QStringLiteral("&Tools"));
    {
        TBarItemLinks &links = siTools->ItemLinks();
        links.Add(aSQLEditor);
        links.Add(aNewSQLEditor);
        links.Add(aQueryBuilder);
        links.Add(bbNewQueryBuilder);
        links.Add(aSQLMonitor, true);
        links.Add(aSQLScript);
        links.Add(aExtractMetaData, true);
        links.Add(aPrintMetadata);
        links.Add(aHTMLReport);
        links.Add(aReportDesigner);
        links.Add(aTransferDB, true);
        links.Add(aUserManager, true);
        links.Add(aGrantManager);
        links.Add(aVisualDD, true);
        // Made empty here. BuildExternalToolsMenu fills it from the settings, and SaveSettings
        // reads the tools back out of it.
        siExternalTools = sub("siExternalTools", QStringLiteral("External Tools"));
        links.Add(siExternalTools, true);
    }

    siServices = sub("siServices", QStringLiteral("&Services"));
    {
        TBarItemLinks &links = siServices->ItemLinks();
        links.Add(aBackup);
        links.Add(aRestore);
        links.Add(siFlush, true);
        links.Add(aAnalyze);
        links.Add(aCheck);
        links.Add(aRepair);
        links.Add(aOptimize);
        links.Add(aServerProperties, true);
        links.Add(aPingServer, true);
        links.Add(aShutdownServer);
    }

    // Left empty until BuildPluginMenus runs, at start-up and again after the plugins dialog.
    siPlugins = sub("siPlugins", QStringLiteral("&Plugins"));

    siOptions = sub("siOptions", QStringLiteral("&Options"));
    siOptions->ItemLinks().Add(aEnvOpt);
    siOptions->ItemLinks().Add(aEditorOpt);
    siOptions->ItemLinks().Add(aVisualOptions);
    siOptions->ItemLinks().Add(aExtTools);
    siOptions->ItemLinks().Add(aKeyTempl, true);
    siOptions->ItemLinks().Add(aPlugOptions, true);
    siOptions->ItemLinks().Add(aSaveSettings, true);
    siOptions->ItemLinks().Add(aSelectLanguage, true);

    siWindows = sub("siWindows", QStringLiteral("&Windows"));
    siWindows->ItemLinks().Add(aWindowList);
    siWindows->ItemLinks().Add(aCascade, true);
    siWindows->ItemLinks().Add(aMinimize);
    siWindows->ItemLinks().Add(aTileHor);
    siWindows->ItemLinks().Add(aTileVert);
    siWindows->ItemLinks().Add(aSetDefaults);
    siWindows->ItemLinks().Add(aCloseAll, true);
    siWindows->ItemLinks().Add(siClose);
    siWindows->ItemLinks().Add(aPrevWindow, true);
    siWindows->ItemLinks().Add(aNextWindow);

    siHelp = sub("siHelp", QStringLiteral("&Help"));
    bbTipsDay = button("bbTipsDay", QStringLiteral("Tip of the Day"), [this] { ShowTips(true); });
    bbWhatsNew = button("bbWhatsNew", QStringLiteral("&What's New?"), [] { ShowHelpTopic(kWhatsNewTopic); });
    bbContents = button("bbContents", QStringLiteral("&Contents"), [] { ShowHelpTopic(HELP_CONTENTS_TOPIC); });
    siAdditionalHelp = sub("siAdditionalHelp", QStringLiteral("Additional Help Files"));
    // The links open in the desktop's browser and mail program; without one the user is told
    // the address.
    const auto open = [](const QString &Link) { OpenDesktopLink(QUrl(Link, QUrl::StrictMode)); };
    // The address is worked out at each click, so it follows the database that is current then and
    // not the one at start-up.
    bbSQLReference = button("bbSQLReference", QStringLiteral("MySQL Reference"),
                            [open] { open(ReferenceManualUrl(GetToolDatabase())); });
    bbTidewellHome = button("bbTidewellHome", QStringLiteral("&Korvane Tidewell Home Page"),
                            [open] { open(QLatin1String(TIDEWELL_HOME_PAGE)); });
    bbTidewellDirect = button("bbTidewellDirect", QStringLiteral("Tidewell Direct"), [] { TMainInfoServices::TidewellDirectClick(); });
    bbSendBugReports = button("bbSendBugReports", QStringLiteral("&Send bug reports to..."),
                              [open] { open(BugReportLink(GetAppFileVersion())); });
    bbAbout = button("bbAbout", QStringLiteral("&About..."), [] { ShowSplash(true); });
    siHelp->ItemLinks().Add(bbTipsDay);
    siHelp->ItemLinks().Add(bbWhatsNew);
    siHelp->ItemLinks().Add(bbContents);
    siHelp->ItemLinks().Add(siAdditionalHelp);
    siHelp->ItemLinks().Add(bbSQLReference, true);
    siHelp->ItemLinks().Add(bbTidewellHome, true);
    siHelp->ItemLinks().Add(bbTidewellDirect);
    siHelp->ItemLinks().Add(bbSendBugReports);
    siHelp->ItemLinks().Add(bbAbout, true);

    TBar *menu = bmMain->BarByName(QStringLiteral("MainMenu"));
    for (TBarSubItem *s : {siDatabase, siView, siTools, siServices, siPlugins, siOptions, siWindows, siHelp})
        menu->ItemLinks().Add(s);

    // The Database menu carries the painted strip with the program's title at its left.
    if (QMenu *m = siDatabase->Menu()) {
        // The left margin keeps the items clear of the strip, and the event filter paints into the
        // space it leaves.
        m->setContentsMargins(SIDE_STRIP_WIDTH, 0, 0, 0);
        m->installEventFilter(this);
    }
    // An Alt+letter that no command took reaches no text (see AltKeyNotTaken).
    qApp->installEventFilter(this);
}

bool TfmMain::AltKeyNotTaken(QKeyEvent *Event)
{
    // A key that comes here passed every shortcut of its window. Alt with a letter is a menu's
    // letter wherever the focus is: the main menu's opens from another window too (the floating
    // style), and no text field takes it as text. AltGr is no Alt here.
    const Qt::KeyboardModifiers mods = Event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    // Shift and the keypad flag are masked out above, so Alt+Shift+D counts as Alt+D, while
    // Ctrl+Alt+D keeps its Ctrl and is passed on. Alt by itself has no text and is passed on too.
    // With a popup open the key is left to that popup.
    if (mods != Qt::AltModifier || Event->text().isEmpty() || !Event->text().at(0).isPrint() ||
        QApplication::activePopupWidget())
        return false;
    // Over a modal window the main menu stays shut; the key still types nothing.
    if (QApplication::activeModalWidget())
        return true;
    const TBar *menu = bmMain ? bmMain->BarByName(QStringLiteral("MainMenu")) : nullptr;
    QMenuBar *bar = menu ? menu->MenuBar() : nullptr;
    // Built in the form QKeySequence::mnemonic returns, so the two can be compared: the title
    // "&Database" gives Alt+D, which is what pressing Alt and D gives here.
    const QKeySequence pressed(Qt::AltModifier | Qt::Key(Event->key()));
    for (QAction *action : bar ? bar->actions() : QList<QAction *>()) {
        if (!action->menu() || !action->isVisible() || QKeySequence::mnemonic(action->text()) != pressed)
            continue;
        // A disabled menu or a hidden bar is not opened, but the search still ends and the key is
        // still used up. The bar's window is activated first because the key may have come from
        // another window.
        if (action->isEnabled() && bar->isVisible()) {
            bar->window()->activateWindow();
            bar->setActiveAction(action);
        }
        break;
    }
    // Reached also when no menu has this letter: the key is swallowed so that it does not end up
    // as text in the focused field.
    return true;
}

// ---- life cycle ----

void TfmMain::FormCreate()
{
    // Set before the base form's FormCreate, because applying the environment style there asks
    // RunningMDIStyle() whether to build the docked explorer or the floating strip.
    SetRunningMDIStyle(AppSettings().GetMDIStyle());
    SetMainFormHost(this);
    // 1. The base form: help context, scheme, environment style, fonts.
    TBaseForm::FormCreate();
    // 2. Help requests open the program's help.
    SetApplicationHelpHandler(ProgramHelpRequest);
    // 3. The work area's top left, its whole width.
    const QRect work = WorkArea();
    // A first position only; LoadBars below may replace it with a stored placement.
    move(work.topLeft());
    resize(work.width() - 2, height());
    // 4.
    LoadSettings();
    // 5. Behind the other windows until it is shown.
    lower();
    // 6.
    LoadBars();
    // 7. The window manager, then the explorer.
    if (!WindowsManager)
        WindowsManager = new TqdWindowsManager(this);
    // Comes after LoadBars and the window manager, so the explorer finds its bar restored and the
    // manager in place. The note that held its place in the panel goes once the real explorer is
    // there.
    if (ShellOpeners().CreateExplorer) {
        ShellOpeners().CreateExplorer();
        if (m_explorerNote)
            delete m_explorerNote;
    }
    BindExplorerItems();
    // 8. ".sql" files open with the program unless another program has claimed them.
    if (gRegisterFileType) {
        // Only std::exception and what derives from it is absorbed; the file association is a
        // convenience, and the steps after it have to run either way.
        try {
            RegisterFileType(QApplication::applicationFilePath(), QStringLiteral("Tidewell.Script"),
                             QStringLiteral("Tidewell SQL Script"), QStringLiteral("sql"), 0, false);
        } catch (const std::exception &) {
            // A desktop that cannot take the association does not stop the program.
        }
    }
    SplashStep(QString());
    // 10, 11.
    SetApplicationHelpFile(ProgramHelpFolder());
    // The data module may be absent; the steps that need it test for that one by one.
    if (dmGlobal)
        ApplyEditorColors(dmGlobal->SQLPars, AppSettings().GetEditorColors());
    // 12.
    UpdateControlButtonCaptions();
    // 13. The code-completion delay.
    if (dmGlobal && AppSettings().GetCodeCompletion())
        dmGlobal->SetSmartTimerDelay(AppSettings().GetCodeDelay());
    // 14.
    SplashStep(QString());
    BuildAdditionalHelpMenu();
    SplashStep(QString());
    // 15. The find dialog starts over the entire scope.
    FindSearchInfo = TSearchInfo{};
    FindSearchInfo.EntireScope = true;
    // 16.
    ApplyEnvironmentOptions(this, nullptr);
    SplashStep(QString());
    SplashStep(QString());
    // 17. The plugins.
    // A plugin list the program cannot read is reported; start-up goes on without it.
    if (ShellOpeners().LoadPlugins)
        RunGuarded(ShellOpeners().LoadPlugins);
    BuildPluginMenus();
    SplashStep(QString());
    // 18, 19, 21: the start timer, the tips and the news detector.
    Timer->start();
    // The timer is already started, but its timeout is delivered by the event loop, so it finds
    // Info set when TimerTimer asks for the tips.
    Info = new TMainInfoServices(this);
    Info->NetDetector->SetEnabled(true);
}

void TfmMain::FormShow()
{
    TBaseForm::FormShow();
    // Measures the strip again with the window on show; in the other style this only lifts the
    // height limits.
    FixFloatingHeight();
}

void TfmMain::TimerTimer()
{
    Timer->stop();
    // The window manager's frame is known by now: its size counts within the work area.
    keepFrameInWorkArea(this);
    // The splash window goes before the tips, connections or command line can open windows of
    // their own.
    CloseSplash();
    ApplyEnvironmentOptions(this, nullptr);
    // LoadBars hid the docked explorer and kept its check mark; here the mark is applied at last.
    // Without a bar the explorer may be a window of its own, which gets the same treatment.
    if (TBar *explorer = GetExplorerBar())
        explorer->SetVisible(bbDBInspector->Down());
    else if (QWidget *window = ExplorerHost() ? ExplorerHost()->ExplorerWindow() : nullptr) {
        window->setVisible(bbDBInspector->Down());
        // The floating explorer was placed before the main window had its frame (or where it was
        // stored): its caption stays clear of the main window's menu and toolbars.
        if (window->isWindow() && window != this) {
            QRect below = WorkArea();
            // Starts the free area below the main frame and keeps its lower edge. For a frame 100
            // pixels high from y 0, bottom() is 99 and the area begins at 102, leaving two rows
            // between the windows.
            below.setTop(FrameRect(this).bottom() + 3);
            keepFrameIn(window, below);
        }
    }
    setWindowTitle(dmGlobal ? dmGlobal->MainCaption() : QString::fromLatin1(kApplicationTitle));
    // From now on the caption names the current database.
    if (dmGlobal)
        connect(dmGlobal, &TdmGlobal::MainCaptionChanged, this, &QWidget::setWindowTitle, Qt::UniqueConnection);
    // The databases marked for it connect through the explorer, in registration order.
    if (TMyDatabases *databases = RegisteredDatabases(); databases && ShellOpeners().ConnectDatabase) {
        for (int i = 0; i < databases->Count(); ++i)
            if (databases->GetItem(i)->AutoConnect)
                ShellOpeners().ConnectDatabase(databases->GetItem(i));
    }
    ShowTips(false);
    // The first entry is the program's own path and is dropped, so ProcessCommandLine sees just
    // what the user passed. It comes last, after the marked databases had their turn to connect.
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    ProcessCommandLine(arguments);
}

void TfmMain::ProcessCommandLine(const QStringList &Arguments)
{
    if (Arguments.isEmpty())
        return;
    // Only the first argument is looked at.
    const QString file = Arguments.first();
    // suffix() takes what follows the last dot, and upper-casing makes the case irrelevant:
    // "my.dump.Sql" gives "SQL" and is opened as a script.
    if (QFileInfo(file).suffix().toUpper() == QLatin1String("SQL")) {
        if (ShellOpeners().OpenScriptFile)
            ShellOpeners().OpenScriptFile(file);
        else
            ShowInfoBox(QStringLiteral("The SQL Script window is not built yet: \"%1\" was not opened.").arg(file));
    }
    // Applies to any argument, a script or not; a start without arguments has returned above and
    // stays minimised if it was.
    if (isMinimized())
        showNormal();
}

void TfmMain::FormCloseQuery(bool &CanClose)
{
    TBaseForm::FormCloseQuery(CanClose);
    // Replaces whatever the base form answered; from here on the answer depends on the steps
    // below.
    CanClose = true;
    TEnvConfirmations confirmations = AppSettings().GetConfirmations();
    if (confirmations.contains(encAppExit)) {
        bool quietly = false;
        // FormatMessage puts the program's name in place of "%s", in the translated pattern as
        // well as in the English default, so a translation has to keep its "%s".
        const QString question = FormatMessage(
            GetLocalizedMessage(QStringLiteral("sQuit"), QStringLiteral("Are you sure you wish to quit %s?")),
            {QStringLiteral("Tidewell")});
        const int answer = ShowMessageDlgWithCheck(
            question, mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0,
            GetLocalizedMessage(QStringLiteral("sQuitWoQuestions"), QStringLiteral("Quit without questions")), quietly);
        // Anything but OK, closing the box included, counts as a refusal.
        CanClose = answer == mrOk;
        // The tick counts with either button: after Cancel the program stays open, but the next
        // close no longer asks.
        if (quietly) {
            confirmations.exclude(encAppExit);
            AppSettings().SetConfirmations(confirmations);
        }
    }
    if (!CanClose)
        return;
    // Every window is asked before any closes or any database disconnects: a window the user
    // keeps (Cancel) keeps the program as it was.
    const TCloseQuestion question(WindowsManager ? WindowsManager->AllWindows() : QList<TBaseForm *>());
    // The question object lives until the method returns and so spans the closing and
    // disconnecting below; it has to remain a named local.
    if (!question.Agreed()) {
        CanClose = false;
        return;
    }
    if (WindowsManager)
        WindowsManager->CloseNonDatabaseWindows();
    // Each connected database disconnects through the explorer; the first refusal keeps the program.
    TMyDatabases *databases = RegisteredDatabases();
    // With no databases or no hook to disconnect them there is nothing left that could refuse, and
    // the close goes ahead.
    if (!databases || !ShellOpeners().DisconnectDatabase)
        return;
    for (int i = 0; i < databases->Count(); ++i) {
        TMyDatabase *database = databases->GetItem(i);
        // Databases that are not connected are passed over without a call. A refusal ends the
        // loop, and those disconnected before it stay disconnected.
        if (database->GetConnected() && !ShellOpeners().DisconnectDatabase(database)) {
            CanClose = false;
            return;
        }
    }
}

void TfmMain::FormClose(TCloseAction &Action)
{
    TBaseForm::FormClose(Action);
    if (ShellOpeners().FreeSQLMonitor)
        ShellOpeners().FreeSQLMonitor();
    // Saving needs the menu and the bars alive, since SaveSettings reads the external tools from
    // the menu. It therefore happens here, before caFree lets the window go.
    SaveSettings();
    SaveBars();
    Action = caFree;
}

void TfmMain::changeEvent(QEvent *Event)
{
    TBaseForm::changeEvent(Event);
    // The state change is also reported for maximising and restoring, hence the second test.
    if (Event->type() == QEvent::WindowStateChange && isMinimized())
        HideCodeInsight();
}

// ---- settings ----

void TfmMain::LoadSettings()
{
    TAppSettings &settings = AppSettings();
    settings.Load();
    // FormCreate chose the style before this Load; if the loaded settings name the other one, the
    // window is switched over. Once the form is created the running style stays as it is until the
    // next start.
    if (RunningMDIStyle() != settings.GetMDIStyle() && !Created()) {
        SetRunningMDIStyle(settings.GetMDIStyle());
        ApplyEnvironmentStyle();
    }
    if (dmGlobal) {
        ApplyEditorColors(dmGlobal->SQLPars, settings.GetEditorColors());
        SyncLanguageSource(dmGlobal->LangSource, settings.GetLanguages(), settings.GetActiveLanguage());
    }
    ApplySchemeToStyleControllers(dmGlobal, settings.GetActiveScheme());
    // Comes after Load, as the menu is built from the tools just read.
    BuildExternalToolsMenu();
}

void TfmMain::SaveSettings()
{
    TAppSettings &settings = AppSettings();
    TExtTools &tools = settings.GetExternalTools()->Items;
    // The stored list is emptied and rebuilt from the External Tools menu, which holds the current
    // tools while the program runs. A change made only to this list would be lost here.
    tools.Clear();
    for (int i = 0; i < siExternalTools->ItemLinks().Count(); ++i) {
        // Only tool buttons carry a program; any other item in the menu is not stored.
        auto *button = qobject_cast<TetdxBarButton *>(siExternalTools->ItemLinks().Item(i));
        if (!button)
            continue;
        TExtTool *tool = tools.Add();
        tool->Name = button->Caption();
        tool->ProgramFile = button->ProgramFile;
        tool->Params = button->Params;
        tool->WorkDir = button->WorkDir;
        // The reverse of the conversion in BuildExternalToolsMenu, so a shortcut survives saving
        // and loading.
        tool->ShortCut = KeySequenceToShortCut(button->ShortCut());
    }
    // The style the options dialog chose wins; the running style is never written back.
    if (const std::optional<bool> pending = PendingMDIStyle())
        settings.SetMDIStyle(*pending);
    settings.Save();
}

// ---- placement and bars ----

void TfmMain::LoadBars()
{
    // The section differs by style, so a placement of the strip is never applied to the full frame
    // or the other way round.
    FormStorage->SetIniFileName(QLatin1String(FORMS_KEY));
    FormStorage->SetIniSection(QLatin1String(RunningMDIStyle() ? kPlacementSection : kFloatingPlacementSection));
    // Without a placement of this style the window keeps the work area (ApplyEnvironmentStyle).
    FormStorage->RestoreFormPlacement();
    // A layout stored by another build of the program does not fit its bars: the designed one stays.
    if (!IsBarLayoutStale(barsKey(), QLatin1String(BAR_AGE_VALUE)))
        bmMain->LoadFromRegistry(barsKey());
    // A restored layout can leave a bar hidden that the user has no means to bring back, such as
    // the main menu; those are shown again.
    bmMain->ShowHiddenNonClosableBars();
    if (RunningMDIStyle()) {
        if (m_mdiArea->height() <= 0 && isVisible())
            SetDefaultPlacement();
        if (TBar *explorer = GetExplorerBar()) {
            // Hidden until the start timer shows it as the stored check mark says.
            const bool shown = bbDBInspector->Down();
            // Hiding the bar runs OnBarVisibleChange, which unticks the button. That is why the
            // mark is read before this line and put back after it.
            explorer->SetVisible(false);
            bbDBInspector->SetDown(shown);
            // The bar is linked to its panel only if the restored layout left it empty, which
            // avoids a second link to the same item.
            if (explorer->ItemLinks().Count() == 0)
                explorer->ItemLinks().Add(m_explorerItem);
        }
    }
    updateToolbarChecks();
}

void TfmMain::SaveBars()
{
    // Restored first, so that the placement is stored from a normal window and not from a
    // minimised one.
    if (isMinimized())
        showNormal();
    FormStorage->SaveFormPlacement();
    bmMain->SaveToRegistry(barsKey());
    // Written beside the layout for the staleness test in LoadBars. If the age cannot be
    // determined, no new value is written.
    if (const std::optional<qint32> age = ProgramFileAge()) {
        Registry reg;
        if (reg.openKey(barsKey(), true))
            reg.writeInteger(QString::fromLatin1(BAR_AGE_VALUE), *age);
    }
}

void TfmMain::SetDefaultPlacement()
{
    const QRect work = WorkArea();
    // setGeometry does not count the frame: a work area of 1920 x 1040 gives an inner size of 1918
    // x 1038, and keepFrameInWorkArea then takes off what title bar and borders add.
    setGeometry(work.x(), work.y(), work.width() - 2, work.height() - 2);
    keepFrameInWorkArea(this);
    FixFloatingHeight();
}

void TfmMain::FixFloatingHeight()
{
    // Changing the height can resize the docks, whose OnResize calls this method again; the flag
    // ends that recursion at once.
    if (m_fixingHeight)
        return;
    m_fixingHeight = true;
    // The limits of an earlier fixed height are lifted first. Without this a window switched to
    // the other style would stay as low as the strip.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    if (!RunningMDIStyle()) {
        // The bars' own height: the host lays them out above an empty client area.
        QMainWindow *host = bmMain->Host();
        // The menu's height plus that of the tallest toolbar, as the toolbars are taken to share a
        // row: a menu of 24 with toolbars of 30 and 34 gives 58. A missing menu widget counts as
        // 0.
        int barsHeight = host->menuWidget() ? host->menuWidget()->sizeHint().height() : 0;
        int toolbars = 0;
        for (TBar *bar : dcMain->Bars())
            toolbars = std::max(toolbars, bar->Widget()->sizeHint().height());
        barsHeight += toolbars;
        setFixedHeight(barsHeight);
    }
    m_fixingHeight = false;
}

void TfmMain::ApplyEnvironmentStyle()
{
    TBaseForm::ApplyEnvironmentStyle();
    // The whole work area until a stored placement replaces it (LoadBars); without this a first start
    // kept the window's unlaid-out height, a strip over the top of the screen.
    FixFloatingHeight();
    SetDefaultPlacement();
    if (!RunningMDIStyle()) {
        // The child windows are taken out before the area is hidden, or they would vanish with it.
        // subWindowList() returns a copy, so the loop may remove windows as it goes.
        for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
            if (auto *form = qobject_cast<TBaseForm *>(sub->widget()))
                form->MakeTopLevel();
        removeExplorerBar();
        m_mdiArea->hide();
        // The explorer's own toolbar is a View item of the floating style only.
        bbInspectorTB->setVisible(true);
        // The bars have changed since the first call above, so the height is measured again.
        FixFloatingHeight();
        return;
    }
    m_mdiArea->show();
    createExplorerBar();
    bbInspectorTB->setVisible(false);
    FixFloatingHeight();
}

void TfmMain::createExplorerBar()
{
    // Makes the bar only once, so the style can be applied repeatedly without a second explorer.
    if (GetExplorerBar())
        return;
    const QString caption = GetLocalizedMessage(QStringLiteral("sDBExplorer"), QStringLiteral("DB Explorer"));
    // Has no parent at first; the container item places it, and removeExplorerBar is the one that
    // deletes it.
    m_explorerPanel = new QWidget;
    m_explorerPanel->setObjectName(QStringLiteral("paExplorer"));
    auto *layout = new QVBoxLayout(m_explorerPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_explorerPanel->resize(kExplorerWidth, m_explorerPanel->height());
    if (!ShellOpeners().CreateExplorer) {
        // Until the explorer is part of the program its place says so.
        m_explorerNote = new QLabel(QStringLiteral("The database explorer is not built yet."), m_explorerPanel);
        m_explorerNote->setObjectName(QStringLiteral("laExplorerNote"));
        m_explorerNote->setWordWrap(true);
        m_explorerNote->setAlignment(Qt::AlignCenter);
        m_explorerNote->setMargin(12);
        layout->addWidget(m_explorerNote);
    }
    m_explorerItem = bmMain->AddItem<TBarContainerItem>(QStringLiteral("bccDBExplorer"));
    m_explorerItem->SetCaption(caption);
    m_explorerItem->SetControl(m_explorerPanel);
    // LoadBars, TimerTimer and dbExplorerExecute all reach the explorer through this bar, and
    // GetExplorerBar finds it by this name.
    TBar *bar = bmMain->AddBar(QStringLiteral("DBExplorer"), caption, dcLeft,
                               {.Kind = TBarKind::Container, .NotDocking = {dsNone, dsTop, dsBottom},
                                .WholeRow = true, .ShowMark = false});
    bar->ItemLinks().Add(m_explorerItem);
    // A dock takes its width from the host's layout, so the width set on the panel above is not
    // enough by itself.
    if (QDockWidget *dock = bar->DockWidget())
        bmMain->Host()->resizeDocks({dock}, {kExplorerWidth}, Qt::Horizontal);
    bbDBInspector->SetDown(true);
}

void TfmMain::removeExplorerBar()
{
    if (m_explorerItem) {
        // The panel is detached before its item is deleted, so the item cannot take it along and
        // the delete at the end of the method is the only one.
        m_explorerItem->SetControl(nullptr);
        delete m_explorerItem;
        m_explorerItem = nullptr;
    }
    if (TBar *bar = GetExplorerBar())
        bmMain->DeleteBar(bar);
    delete m_explorerPanel;
}

TBar *TfmMain::GetBar(const QString &Name) const
{
    return bmMain->BarByName(Name);
}

TBar *TfmMain::GetExplorerBar() const
{
    return bmMain->BarByName(QStringLiteral("DBExplorer"));
}

QMdiArea *TfmMain::MdiArea() const
{
    // Null in the floating style even though the area object still exists; callers have to test
    // the result and treat null as "no frame to put windows in".
    return RunningMDIStyle() ? m_mdiArea : nullptr;
}

QAction *TfmMain::ViewToolbarAction() const
{
    return aViewToolbar;
}

QAction *TfmMain::ViewObjExplorerAction() const
{
    return aViewObjExplorer;
}

QAction *TfmMain::ToDoAction() const
{
    return aToDo;
}

void TfmMain::setToolbarVisible(const QString &Name, bool Visible)
{
    if (TBar *bar = GetBar(Name))
        bar->SetVisible(Visible);
    // The check marks are taken from the bars themselves, not from the requested state, so they
    // stay right if a bar is missing or did not change.
    updateToolbarChecks();
    FixFloatingHeight();
}

void TfmMain::updateToolbarChecks()
{
    for (const TToolbarSwitch &s : kToolbarSwitches) {
        auto *item = static_cast<TBarButton *>(bmMain->ItemByName(QLatin1String(s.Item)));
        TBar *bar = GetBar(QLatin1String(s.Bar));
        // Either may be missing: createBars adds the bars before createMenus makes the buttons,
        // and a visibility change in between must do no harm.
        if (item && bar)
            item->SetDown(bar->Visible());
    }
}

void TfmMain::SetExplorerDown(bool Down)
{
    // Only moves the check mark; QAction::setChecked does not emit triggered. It suits an explorer
    // that was shown or hidden by other means.
    aDBExplorer->setChecked(Down);
}

void TfmMain::dbExplorerExecute()
{
    // The action is checkable: its check mark has already turned.
    const bool show = aDBExplorer->isChecked();
    // The docked bar goes first; only without one is the explorer looked for as a window of its
    // own, which is also brought to the front when shown.
    if (TBar *bar = GetExplorerBar()) {
        bar->SetVisible(show);
        return;
    }
    if (QWidget *window = ExplorerHost() ? ExplorerHost()->ExplorerWindow() : nullptr) {
        window->setVisible(show);
        if (show) {
            window->raise();
            window->activateWindow();
        }
    }
}

// ---- tips and dynamic menus ----

void TfmMain::ShowTips(bool Force)
{
    // Info is made at the end of FormCreate; a call before that does nothing.
    if (Info)
        Info->ShowTips(Force);
}

void TfmMain::BuildExternalToolsMenu()
{
    // The old buttons go first, because the new ones use the same names, counted from bbExtTool1.
    ClearToolsMenu(siExternalTools);
    const int category = bmMain->AddCategory(GetLocalizedMessage(QStringLiteral("sExtTools"), QStringLiteral("External Tools")));
    const TExtTools &tools = AppSettings().GetExternalTools()->Items;
    for (int i = 0; i < tools.Count(); ++i) {
        const TExtTool *tool = tools.Items(i);
        auto *button = bmMain->AddItem<TetdxBarButton>(QStringLiteral("bbExtTool%1").arg(i + 1), category);
        button->SetCaption(tool->Name);
        button->ProgramFile = tool->ProgramFile;
        button->Params = tool->Params;
        button->WorkDir = tool->WorkDir;
        button->SetShortCut(ShortCutToKeySequence(tool->ShortCut));
        const int image = AddToolIcon(tool->ProgramFile);
        // A negative index means the program has no icon: no glyph is set, but the index is still
        // passed on below.
        if (image >= 0)
            button->SetGlyph(dmImages->ilTools->GetImage(image));
        button->SetImageIndex(image);
        button->SetHint(QString());
        // A tool without a program stays in the menu, so SaveSettings keeps it, but it cannot be
        // clicked.
        button->setEnabled(!tool->ProgramFile.isEmpty());
        siExternalTools->ItemLinks().Add(button);
    }
    bindExtToolClicks();
}

void TfmMain::bindExtToolClicks()
{
    // Goes over the links and not over the settings, so it also serves the buttons the External
    // Tools dialog has just rebuilt.
    for (int i = 0; i < siExternalTools->ItemLinks().Count(); ++i)
        if (auto *button = qobject_cast<TBarItem *>(siExternalTools->ItemLinks().Item(i)))
            button->OnClick = [this](TBarItem *Sender) { RunGuarded([this, Sender] { extToolClick(Sender); }); };
    siExternalTools->setEnabled(siExternalTools->ItemLinks().Count() > 0);
}

void TfmMain::extToolClick(TBarItem *Sender)
{
    auto *button = qobject_cast<TetdxBarButton *>(Sender);
    if (!button || button->ProgramFile.isEmpty())
        return;
    const QFileInfo file(button->ProgramFile);
    QString error;
    // An existing "notes.txt" without execute permission goes to the desktop, as does a folder.
    // Anything else is run as a program, including a bare command name that is not a file in the
    // current folder.
    if (file.isDir() || (file.exists() && !file.isExecutable()))
        // A document or folder: the desktop's application for it.
        ShellExecuteFile(button->ProgramFile, button->Params, SW_SHOWNORMAL, false, error);
    else
        // A program the user listed as a tool: its arguments as a list, no shell in between.
        ShellRunProgram(button->ProgramFile, button->Params, false, error, nullptr, button->WorkDir);
    // Both calls report failure through the same string; empty means there is nothing to tell the
    // user.
    if (!error.isEmpty())
        ShowErrorBox(error);
}

void TfmMain::BuildAdditionalHelpMenu(const QString &Folder)
{
    // Deleting an action also removes it from the menus that show it, so the method can be called
    // again, for another folder too, without leaving doubled entries.
    for (TBarButton *old : std::as_const(m_helpButtons))
        delete old;
    m_helpButtons.clear();
    const QString folder = Folder.isEmpty() ? GetAppFolder() + QLatin1String(kAdditionalHelpFolder) : Folder;
    QStringList files = QDir(folder).entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name);
    // With no matching file, or no such folder, the list is empty and the submenu is greyed out.
    siAdditionalHelp->setEnabled(!files.isEmpty());
    const int category = bmMain->AddCategory(
        GetLocalizedMessage(QStringLiteral("sAddHelpFiles"), QStringLiteral("Additional Help Files")));
    for (int i = 0; i < files.size(); ++i) {
        // completeBaseName cuts only the last extension, so "my.guide.htm" is listed as "my.guide"
        // and the path rebuilt below still names the same file.
        const QString caption = QFileInfo(files.at(i)).completeBaseName();
        TBarButton *button = bmMain->AddButton(QStringLiteral("miAddHelp%1").arg(i), caption, category);
        const QString path = QDir(folder).filePath(caption + QStringLiteral(".htm"));
        button->OnClick = [path](TBarItem *) {
            QString error;
            ShellExecuteFile(path, QString(), SW_SHOWNORMAL, false, error);
            if (!error.isEmpty())
                ShowErrorBox(error);
        };
        siAdditionalHelp->ItemLinks().Add(button);
        m_helpButtons.append(button);
    }
}

void TfmMain::BuildPluginMenus()
{
    // The plugins' buttons go on the Tools bar.
    const int entries = ShellOpeners().BuildMainPluginMenus
                            ? ShellOpeners().BuildMainPluginMenus(this, siPlugins, GetBar(QStringLiteral("Tools")), siOptions)
                            : 0;
    // Without the hook the count is 0 and the menu is disabled.
    siPlugins->setEnabled(entries > 0);
}

void TfmMain::actionEvent(QActionEvent *Event)
{
    TBaseForm::actionEvent(Event);
    // Removed and changed actions need nothing; the context is set once, on being added.
    if (Event->type() != QEvent::ActionAdded)
        return;
    QAction *action = Event->action();
    const auto *command = qobject_cast<TAction *>(action);
    const auto *item = qobject_cast<TBarItem *>(action);
    // Application-wide, so that these keys also work while another top-level window has the focus,
    // as in the floating style. Code that wants a narrower context has to set it afterwards, as
    // createMenus does for bbExit.
    if ((command && alMain && command->ActionList() == alMain) || (item && item->Manager() == bmMain))
        action->setShortcutContext(Qt::ApplicationShortcut);
}

// ---- the side strip of the Database menu ----

bool TfmMain::eventFilter(QObject *Watched, QEvent *Event)
{
    // Installed on the application, this sees the events of its other objects too, so the cheap
    // test of the type comes first. Key presses also pass through window objects that are not
    // widgets; only the widget's turn counts.
    if (Event->type() == QEvent::KeyPress && Watched->isWidgetType() && AltKeyNotTaken(static_cast<QKeyEvent *>(Event)))
        return true;
    if (Event->type() == QEvent::Paint && Watched == siDatabase->Menu()) {
        // The menu paints its items first, the strip goes over its left margin.
        static_cast<QObject *>(Watched)->event(Event);
        // The menu's event() was called directly above, not through sendEvent, so this filter is
        // not entered again for the same paint event. Returning true then keeps the menu from
        // painting once more over the strip.
        paintSideStrip(static_cast<QWidget *>(Watched));
        return true;
    }
    return TBaseForm::eventFilter(Watched, Event);
}

void TfmMain::paintSideStrip(QWidget *Menu)
{
    QPainter p(Menu);
    const QRect strip(0, 0, SIDE_STRIP_WIDTH, Menu->height());
    // 256 bands from black at the top to pure red at the bottom.
    for (int band = 0; band < 256; ++band) {
        // Each band starts where the last one ended, so no gaps appear: at a height of 300, band
        // 128 covers row 150 up to 151. Below 256 rows some bands come out empty and are drawn one
        // row high, to be painted over by the next.
        const int top = strip.height() * band / 256;
        const int bottom = strip.height() * (band + 1) / 256;
        p.fillRect(QRect(0, top, strip.width(), std::max(bottom - top, 1)), QColor(band, 0, 0));
    }
    // The title, white and bold, from the bottom upwards.
    QFont font = Menu->font();
    font.setPixelSize(SIDE_STRIP_WIDTH - 2);
    font.setWeight(QFont::ExtraBold);
    // Narrowed so that the whole title fits the strip's height.
    const QString title = QString::fromLatin1(kApplicationTitle);
    // Four pixels stay free at each end, matching the rectangle the title is drawn in.
    const int room = strip.height() - 8;
    const int natural = QFontMetrics(font).horizontalAdvance(title);
    // The stretch is a percentage: a title 240 wide with room for 180 gets 75. A title that fits
    // is left alone, and max keeps the value at 1 or more for a very low menu.
    if (natural > room && natural > 0)
        font.setStretch(std::max(1, 100 * room / natural));
    p.setFont(font);
    p.setPen(Qt::white);
    // Moving the origin to the lower left corner and turning by -90 degrees makes x run up the
    // strip and y run across it, so the text starts four pixels above the bottom and reads
    // upwards.
    p.translate(0, strip.height());
    p.rotate(-90);
    p.drawText(QRect(4, 0, strip.height() - 8, SIDE_STRIP_WIDTH), Qt::AlignLeft | Qt::AlignVCenter, title);
}
