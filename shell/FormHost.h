#pragma once

#include <QRect>
#include <QString>
#include <optional>

class QAction;
class QMdiArea;
class QWidget;
class TBar;
class TBaseForm;
class TDockControl;

// What the program's windows need of the main window and of the database explorer, which
// install their parts here when they are made. Until then a child window sees no main window: it
// places itself on the screen's work area.

// The environment style the program runs in: child windows inside the main window (MDI) or
// floating windows under a main window strip. Fixed at start-up from the MDIStyle option by the
// main window; a change of the option takes effect at the next start. False until set.
bool RunningMDIStyle();
void SetRunningMDIStyle(bool MDI);

// The style chosen in the options dialog during this run, stored as the MDIStyle option when the
// main window closes; none while nothing was chosen.
std::optional<bool> PendingMDIStyle();
void SetPendingMDIStyle(std::optional<bool> MDI);

// The main window's parts.
class IMainFormHost
{
public:
    virtual ~IMainFormHost() = default;
    // The main window.
    virtual QWidget *MainForm() const = 0;
    // The area child windows live in (MDI style); nullptr in the floating style.
    virtual QMdiArea *MdiArea() const = 0;
    // The "DBExplorer" bar (MDI style only), or nullptr.
    virtual TBar *ExplorerBar() const = 0;
    // The main window's dock of toolbars, dcMain.
    virtual TDockControl *MainDock() const = 0;
    // The View menu's toolbar command that database-bound windows caption and check for their
    // own toolbar; nullptr when there is none.
    virtual QAction *ViewToolbarAction() const { return nullptr; }
    // The View menu's "Object Explorer" command (a check action) that windows with an object
    // explorer caption and check for their pane; nullptr when there is none.
    virtual QAction *ViewObjExplorerAction() const { return nullptr; }
    // The View menu's to-do command (a check action), unchecked when the to-do window goes;
    // nullptr when there is none.
    virtual QAction *ToDoAction() const { return nullptr; }
    // The panel of the "DBExplorer" bar that the explorer fills (MDI style), or nullptr.
    virtual QWidget *ExplorerPanel() const { return nullptr; }
    // Captions the table and function toolbar buttons after the ControlBtnsAction option; nothing
    // for a main window without them.
    virtual void UpdateControlButtonCaptions() {}
    // A bar of the main window by name ("Database", "Tools", ...), or nullptr.
    virtual TBar *MainBar(const QString &Name) const
    {
        Q_UNUSED(Name)
        return nullptr;
    }
    // The explorer mirrors its state in the main window's buttons: the explorer window shown
    // (the DB Explorer button), its own toolbar shown (the explorer-toolbar button) and its SQL
    // Assistant shown (the SQL Assistant button). Nothing for a main window without them.
    virtual void SetExplorerDown(bool Down) { Q_UNUSED(Down) }
    virtual void SetExplorerToolBarDown(bool Down) { Q_UNUSED(Down) }
    virtual void SetAssistantDown(bool Down) { Q_UNUSED(Down) }
};

// The explorer's parts.
class IExplorerHost
{
public:
    virtual ~IExplorerHost() = default;
    // The explorer's own window (floating style), or nullptr.
    virtual QWidget *ExplorerWindow() const = 0;
    // Whether the explorer shows its Windows page.
    virtual bool WindowsPageShown() const = 0;
    virtual void RefreshWindowsPage() = 0;
    // The explorer's own toolbar and its SQL Assistant: shown or not, and showing or hiding them
    // (the main window's explorer-toolbar and SQL Assistant buttons call these).
    virtual bool ToolBarVisible() const { return false; }
    virtual void SetToolBarVisible(bool Visible) { Q_UNUSED(Visible) }
    virtual bool AssistantVisible() const { return false; }
    virtual void SetAssistantVisible(bool Visible) { Q_UNUSED(Visible) }
};

// nullptr removes the host.
void SetMainFormHost(IMainFormHost *Host);
IMainFormHost *MainFormHost();
void SetExplorerHost(IExplorerHost *Host);
IExplorerHost *ExplorerHost();

// The desktop without the task bar: the main window's screen, else the primary screen.
QRect WorkArea();
// The frame rectangle of a window (its child-window frame inside the main window, its own frame
// on the desktop); an empty rectangle for nullptr.
QRect FrameRect(const QWidget *Window);
// Whether Widget lies in a child window of the one-main-window area that is not the area's active
// one: the focus given there would bring that window to the front.
bool InBackgroundChild(const QWidget *Widget);

// The rectangle a floating window takes when maximised, by the ZoomOptions setting: the whole
// work area (zooFullScreen); the work area below the main window (zooMainForm); and right of the
// explorer too (zooMainInspector).
QRect FloatingZoomRect();

// A shell window that is no child window class of its own (news, to-do list) follows the running
// style: a child window of the main window in the MDI style, else a top-level window. The window
// manager lists it for the Window List and Close All.
void ApplyToolWindowStyle(TBaseForm *Form);

// Refreshes the explorer's Windows page when the explorer shows it.
void RefreshWindowsPageIfShown();
