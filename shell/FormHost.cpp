/*
 * Holds the process-wide window style and the pointers to the main window's and the explorer's
 * hosts, and works out window placement from them. The setters only store their argument, and the
 * routines here test the host pointers before use, so geometry can be asked for before a host is
 * installed. WorkArea and FrameRect supply the rectangles that FloatingZoomRect trims.
 */
#include "shell/FormHost.h"

#include "shell/BaseF.h"
#include "shell/ChildF.h"

#include "shell/CommonFuncs.h"
#include "shell/OptClasses.h"
#include "shell/WindowsManager.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

namespace {
bool gRunningMDI = false;
std::optional<bool> gPendingMDI;
// Neither host is owned here; whoever installs one must set it back to nullptr before destroying
// it.
IMainFormHost *gMainHost = nullptr;
IExplorerHost *gExplorerHost = nullptr;
} // namespace

bool RunningMDIStyle()
{
    return gRunningMDI;
}

void SetRunningMDIStyle(bool MDI)
{
    gRunningMDI = MDI;
}

std::optional<bool> PendingMDIStyle()
{
    return gPendingMDI;
}

void SetPendingMDIStyle(std::optional<bool> MDI)
{
    gPendingMDI = MDI;
}

void SetMainFormHost(IMainFormHost *Host)
{
    gMainHost = Host;
}

IMainFormHost *MainFormHost()
{
    return gMainHost;
}

void SetExplorerHost(IExplorerHost *Host)
{
    gExplorerHost = Host;
}

IExplorerHost *ExplorerHost()
{
    return gExplorerHost;
}

QRect WorkArea()
{
    QWidget *main = gMainHost ? gMainHost->MainForm() : nullptr;
    QScreen *screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect FrameRect(const QWidget *Window)
{
    if (!Window)
        return QRect();
    // A child window's geometry is relative to its parent inside the area, not to the screen as a
    // top-level frame is.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(Window->parentWidget()))
        return sub->geometry();
    return Window->isWindow() ? Window->frameGeometry() : Window->geometry();
}

bool InBackgroundChild(const QWidget *Widget)
{
    for (const QWidget *w = Widget; w; w = w->parentWidget())
        if (const auto *sub = qobject_cast<const QMdiSubWindow *>(w))
            return sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub;
    return false;
}

QRect FloatingZoomRect()
{
    QRect r = WorkArea();
    const TEnvZoomOptions zoom = AppSettings().GetZoomOptions();
    if (zoom == zooFullScreen)
        return r;
    // QRect::bottom() is the last row inside the rectangle: a main window at top 0 and 100 high
    // has bottom 99, so the free area starts at 100. The lower edge of r stays put.
    if (const QRect main = FrameRect(gMainHost ? gMainHost->MainForm() : nullptr); !main.isNull()) {
        // Below the main window strip.
        r.setTop(main.bottom() + 1);
    }
    if (zoom == zooMainInspector) {
        QWidget *explorer = gExplorerHost ? gExplorerHost->ExplorerWindow() : nullptr;
        if (explorer)
            r.setLeft(FrameRect(explorer).right() + 1);
    }
    return r;
}

void RefreshWindowsPageIfShown()
{
    if (gExplorerHost && gExplorerHost->WindowsPageShown())
        gExplorerHost->RefreshWindowsPage();
}

void ApplyToolWindowStyle(TBaseForm *Form)
{
    // Without a host or an area the form becomes top-level even in the MDI style.
    QMdiArea *area = RunningMDIStyle() && MainFormHost() ? MainFormHost()->MdiArea() : nullptr;
    if (area)
        Form->MakeMDIChild(area);
    else
        Form->MakeTopLevel();
    // The Window List shows it and Close All closes it.
    if (WindowsManager)
        WindowsManager->AddToolForm(Form);
}
