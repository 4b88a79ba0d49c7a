#include "shell/WindowsManager.h"

#include "model/MySQLMeta.h"
#include "platform/registry/Registry.h"
#include "shell/ChildF.h"
#include "shell/CommonFuncs.h"
#include "shell/DBDependF.h"
#include "shell/FormHost.h"
#include "shell/OptClasses.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

TqdWindowsManager *WindowsManager = nullptr;

TqdWindowsManager::TqdWindowsManager(QObject *Owner) : QObject(Owner)
{
    if (!WindowsManager)
        WindowsManager = this;
}

TqdWindowsManager::~TqdWindowsManager()
{
    if (WindowsManager == this)
        WindowsManager = nullptr;
}

void TqdWindowsManager::purge() const
{
    // A window freed without closing leaves no stale entry behind.
    m_windows.removeAll(QPointer<TfmChild>());
}

void TqdWindowsManager::AddWindow(TfmChild *Window)
{
    // A window that closed is not listed again by an activation that comes after.
    if (!Window || Window->GoingAway())
        return;
    if (IndexOf(Window) < 0) {
        m_windows.append(Window);
        emit Changed();
    }
    SetActiveWindow(Window);
}

void TqdWindowsManager::RemoveWindow(TfmChild *Window)
{
    const int index = IndexOf(Window);
    if (index >= 0)
        m_windows.removeAt(index);
    if (m_active == Window)
        m_active = nullptr;
    if (index >= 0)
        emit Changed();
}

void TqdWindowsManager::SetActiveWindow(TfmChild *Window)
{
    if (Window && Window->GoingAway())
        return;
    const bool changed = m_active != Window;
    m_active = Window;
    // Bringing it up hands it the focus: a handler that runs then may close it, which takes it
    // out of the list and out of m_active again.
    if (Window)
        Window->BringToFront();
    if (changed)
        emit Changed();
}

int TqdWindowsManager::Count() const
{
    purge();
    return int(m_windows.size());
}

TfmChild *TqdWindowsManager::Items(int Index) const
{
    purge();
    return Index >= 0 && Index < m_windows.size() ? m_windows.at(Index).data() : nullptr;
}

int TqdWindowsManager::IndexOf(const TfmChild *Window) const
{
    purge();
    for (int i = 0; i < m_windows.size(); ++i)
        if (m_windows.at(i) == Window)
            return i;
    return -1;
}

void TqdWindowsManager::activate(TfmChild *Window)
{
    SetActiveWindow(Window);
}

void TqdWindowsManager::PreviousWindow()
{
    const int count = Count();
    if (count == 0)
        return;
    const int i = m_active ? IndexOf(m_active) : -1;
    activate(Items(i > 0 ? i - 1 : count - 1));
}

void TqdWindowsManager::NextWindow()
{
    const int count = Count();
    if (count == 0)
        return;
    const int i = m_active ? IndexOf(m_active) : -1;
    activate(Items(i >= 0 && i < count - 1 ? i + 1 : 0));
}

int CascadeStep()
{
    return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

QList<QRect> CascadeBounds(const QRect &Area, int Count, int Step, const QSize &Least)
{
    QList<QRect> bounds;
    if (Count <= 0 || Area.isEmpty())
        return bounds;
    Step = std::max(Step, 1);
    const QSize floor = QSize(std::max(Area.width() / 2, Least.width()), std::max(Area.height() / 2, Least.height()))
                            .boundedTo(Area.size());
    const auto room = [&](int Windows) {
        return QSize(Area.width() - (Windows - 1) * Step, Area.height() - (Windows - 1) * Step);
    };
    int perRun = Count;
    while (perRun > 1 && (room(perRun).width() < floor.width() || room(perRun).height() < floor.height()))
        --perRun;
    const QSize size = room(perRun);
    for (int k = 0; k < Count; ++k) {
        const int offset = (k % perRun) * Step;
        bounds << QRect(Area.topLeft() + QPoint(offset, offset), size);
    }
    return bounds;
}

namespace {

// The windows an arrangement places: in the MDI style every window of the frame, in the list's
// order first; minimised windows stay where they are, a maximised one comes back into the
// arrangement.
QList<TBaseForm *> arrangedWindows(QMdiArea *Frame, const TqdWindowsManager &Manager)
{
    QList<TBaseForm *> forms;
    for (int k = 0; k < Manager.Count(); ++k)
        forms << Manager.Items(k);
    if (Frame)
        for (QMdiSubWindow *sub : Frame->subWindowList())
            if (auto *form = qobject_cast<TBaseForm *>(sub->widget()); form && !forms.contains(form))
                forms << form;
    QList<TBaseForm *> windows;
    for (TBaseForm *form : forms) {
        if (form->WindowState() == wsMinimized || !form->Frame()->isVisible())
            continue;
        if (form->WindowState() == wsMaximized)
            form->SetWindowState(wsNormal);
        windows << form;
    }
    return windows;
}

// Where the arrangements place the windows: the main window's client area in the MDI style,
// else the work area from two pixels below the main window.
QRect arrangeRect(QMdiArea *Frame)
{
    if (Frame)
        return Frame->viewport()->rect();
    QRect area = WorkArea();
    if (QWidget *main = MainFormHost() ? MainFormHost()->MainForm() : nullptr)
        area.setTop(FrameRect(main).bottom() + 3);
    return area;
}

// Where the tilings place windows: the arrangement's area, beside the floating explorer window
// when it shows (on its wider side), so that it stays in view.
QRect tileRect(QMdiArea *Frame)
{
    QRect area = arrangeRect(Frame);
    QWidget *explorer = !Frame && ExplorerHost() ? ExplorerHost()->ExplorerWindow() : nullptr;
    if (!explorer || !explorer->isVisible() || explorer->isMinimized())
        return area;
    const QRect shown = FrameRect(explorer);
    if (!shown.intersects(area))
        return area;
    QRect left = area, right = area;
    left.setRight(shown.left() - 3);
    right.setLeft(shown.right() + 3);
    const QRect &wider = right.width() >= left.width() ? right : left;
    return wider.width() > 0 ? wider : area;
}

QMdiArea *runningFrame()
{
    return RunningMDIStyle() && MainFormHost() ? MainFormHost()->MdiArea() : nullptr;
}

// The least size of a window with its frame: what its layout or its own minimum needs.
QSize leastBounds(TBaseForm *Window)
{
    const QSize client = Window->minimumSize().expandedTo(Window->minimumSizeHint());
    QSize least = client + (Window->Bounds().size() - Window->size());
    if (QWidget *frame = Window->Frame(); frame != Window)
        least = least.expandedTo(frame->minimumSize()).expandedTo(frame->minimumSizeHint());
    return least;
}

// Room shared out among windows that need Need each: as equal as the needs allow (a window that
// needs more than an equal share gets its need, the others share the rest equally); what the
// division leaves over stays unused. Empty when the needs exceed the room.
QList<int> shareOut(int Room, const QList<int> &Need)
{
    const int n = int(Need.size());
    long long needed = 0;
    for (int need : Need)
        needed += need;
    if (n == 0 || needed > Room)
        return {};
    QList<bool> fixed(n, false);
    int share = 0;
    for (bool changed = true; changed;) {
        changed = false;
        int room = Room, free = 0;
        for (int k = 0; k < n; ++k) {
            if (fixed[k])
                room -= Need[k];
            else
                ++free;
        }
        if (free == 0)
            break;
        share = room / free;
        for (int k = 0; k < n; ++k)
            if (!fixed[k] && Need[k] > share) {
                fixed[k] = true;
                changed = true;
            }
    }
    QList<int> sizes(n);
    for (int k = 0; k < n; ++k)
        sizes[k] = fixed[k] ? Need[k] : share;
    return sizes;
}

// Windows (their indices into Least) in rows of columns, the rows from the top of Area, the
// columns from its left, in the order given, each a Gap from its neighbours; the rows share the
// area's height and each row's windows its width (shareOut). Empty when their least sizes do not
// fit.
QList<QRect> placeRows(const QRect &Area, const QList<QSize> &Least, const QList<QList<int>> &Rows, int Gap)
{
    QList<QList<int>> widths;
    QList<int> rowNeeds;
    for (const QList<int> &row : Rows) {
        QList<int> needs;
        int height = 0;
        for (int k : row) {
            needs << Least[k].width() + Gap;
            height = std::max(height, Least[k].height());
        }
        // Each window is its share less the gap that follows it.
        const QList<int> shares = shareOut(Area.width(), needs);
        if (shares.isEmpty())
            return {};
        widths << shares;
        rowNeeds << height + Gap;
    }
    // The last row reaches the bottom edge: no gap follows it.
    const QList<int> heights = shareOut(Area.height() + Gap, rowNeeds);
    if (heights.isEmpty())
        return {};
    QList<QRect> bounds(Least.size());
    int top = Area.y();
    for (int r = 0; r < Rows.size(); ++r) {
        int left = Area.x();
        for (int c = 0; c < Rows[r].size(); ++c) {
            bounds[Rows[r][c]] = QRect(left, top, widths[r][c] - Gap, heights[r] - Gap);
            left += widths[r][c];
        }
        top += heights[r];
    }
    return bounds;
}

// Shelves of the first Count windows, the tallest first: each window on the first row with room
// for its width, a new row where none has; each row in the list's order, the rows in the order of
// their first windows.
QList<QList<int>> shelves(const QRect &Area, const QList<QSize> &Least, int Count, int Gap)
{
    QList<int> tallestFirst;
    for (int k = 0; k < Count; ++k)
        tallestFirst << k;
    std::stable_sort(tallestFirst.begin(), tallestFirst.end(),
                     [&](int A, int B) { return Least[A].height() > Least[B].height(); });
    QList<QList<int>> rows;
    QList<int> used;
    for (int k : tallestFirst) {
        const int need = Least[k].width() + Gap;
        int row = 0;
        while (row < rows.size() && used[row] + need > Area.width())
            ++row;
        if (row == rows.size()) {
            rows << QList<int>();
            used << 0;
        }
        rows[row] << k;
        used[row] += need;
    }
    for (QList<int> &row : rows)
        std::sort(row.begin(), row.end());
    std::sort(rows.begin(), rows.end(), [](const QList<int> &A, const QList<int> &B) { return A.first() < B.first(); });
    return rows;
}

// The first Count windows in as few rows of columns as their least sizes allow: in the list's
// order (the first rows one window more where the count does not divide), or as shelves where
// those take no more rows. Empty when no rows fit the area.
QList<QRect> columnsInRows(const QRect &Area, const QList<QSize> &Least, int Count, int Gap)
{
    const QList<QList<int>> packed = shelves(Area, Least, Count, Gap);
    for (int rows = 1; rows <= Count; ++rows) {
        QList<QList<int>> order;
        for (int row = 0, first = 0; row < rows; ++row) {
            const int inRow = Count / rows + (row < Count % rows ? 1 : 0);
            QList<int> members;
            for (int k = first; k < first + inRow; ++k)
                members << k;
            first += inRow;
            order << members;
        }
        if (QList<QRect> bounds = placeRows(Area, Least, order, Gap); !bounds.isEmpty())
            return bounds.mid(0, Count);
        if (packed.size() == rows)
            if (QList<QRect> bounds = placeRows(Area, Least, packed, Gap); !bounds.isEmpty())
                return bounds.mid(0, Count);
    }
    return {};
}

QRect transposed(const QRect &R)
{
    return QRect(R.y(), R.x(), R.height(), R.width());
}

} // namespace

QList<QRect> TileBounds(const QRect &Area, const QList<QSize> &Least, bool Columns, int Gap, int Step,
                        QList<int> *RaiseOrder)
{
    // The windows whose least size fits the area go into the grid, in the list's order; one that
    // does not fit is cascaded and takes none of the others with it.
    QList<int> order;
    for (int k = 0; k < Least.size(); ++k)
        if (Least[k].width() <= Area.width() && Least[k].height() <= Area.height())
            order << k;
    for (int k = 0; k < Least.size(); ++k)
        if (!order.contains(k))
            order << k;
    QList<QSize> least;
    for (const int k : order)
        least << Least[k].expandedTo(QSize(1, 1));
    // Rows are columns of the area turned on its diagonal.
    const auto grid = [&](bool InColumns, int Count) {
        if (InColumns)
            return columnsInRows(Area, least, Count, Gap);
        QList<QSize> turned;
        for (const QSize &size : least)
            turned << size.transposed();
        QList<QRect> bounds = columnsInRows(transposed(Area), turned, Count, Gap);
        for (QRect &r : bounds)
            r = transposed(r);
        return bounds;
    };
    // As many windows as a grid holds, the first of the list first: the grid asked for, else the
    // other one.
    const int count = int(least.size());
    QList<QRect> placed;
    int tiled = count;
    for (; tiled > 0; --tiled) {
        placed = grid(Columns, tiled);
        if (placed.isEmpty())
            placed = grid(!Columns, tiled);
        if (!placed.isEmpty())
            break;
    }
    // What the grid cannot hold is cascaded over it.
    if (tiled < count) {
        QSize rest;
        for (int k = tiled; k < count; ++k)
            rest = rest.expandedTo(least[k]);
        placed << CascadeBounds(Area, count - tiled, Step, rest);
    }
    QList<QRect> bounds(count);
    for (int i = 0; i < count; ++i)
        bounds[order[i]] = placed.value(i);
    if (RaiseOrder)
        *RaiseOrder = order;
    return bounds;
}

void TqdWindowsManager::Cascade()
{
    QMdiArea *frame = runningFrame();
    const QList<TBaseForm *> windows = arrangedWindows(frame, *this);
    if (windows.isEmpty())
        return;
    // The largest of the windows' least sizes, with their frames.
    QSize least;
    for (TBaseForm *window : windows)
        least = least.expandedTo(leastBounds(window));
    const QList<QRect> bounds = CascadeBounds(arrangeRect(frame), int(windows.size()), CascadeStep(), least);
    for (int k = 0; k < windows.size(); ++k) {
        windows[k]->SetBounds(bounds[k]);
        // Each one before the one before it, so that every caption shows.
        windows[k]->Frame()->raise();
    }
}

void TqdWindowsManager::tile(bool Columns)
{
    QMdiArea *frame = runningFrame();
    const QList<TBaseForm *> windows = arrangedWindows(frame, *this);
    if (windows.isEmpty())
        return;
    QList<QSize> least;
    for (TBaseForm *window : windows)
        least << leastBounds(window);
    QList<int> raiseOrder;
    const QList<QRect> bounds = TileBounds(tileRect(frame), least, Columns, kTileGap, CascadeStep(), &raiseOrder);
    for (int k = 0; k < windows.size(); ++k)
        windows[k]->SetBounds(bounds[k]);
    // A window cascaded over the grid stands before it.
    for (const int k : std::as_const(raiseOrder))
        windows[k]->Frame()->raise();
}

void TqdWindowsManager::MinimizeAll()
{
    for (int k = 0; k < Count(); ++k)
        Items(k)->SetWindowState(wsMinimized);
}

void TqdWindowsManager::TileHorizontal()
{
    tile(false);
}

void TqdWindowsManager::TileVertical()
{
    tile(true);
}

void TqdWindowsManager::ShowNextObjectWindow(TMyDatabase *Database, const TWindowClass &WindowClass)
{
    const int i = m_active ? IndexOf(m_active) : -1;
    if (i < 0 || !WindowClass)
        return;
    auto matches = [&](TfmChild *w) { return w && w->GetDatabase() == Database && WindowClass(w); };
    for (int k = i + 1; k < Count(); ++k)
        if (matches(Items(k))) {
            activate(Items(k));
            return;
        }
    // Wrapping round: the matching window nearest the start of the list, and only it, comes up.
    for (int k = 0; k < i; ++k)
        if (matches(Items(k))) {
            activate(Items(k));
            return;
        }
}

bool TqdWindowsManager::closeAndProcess(TfmChild *Window)
{
    const int index = IndexOf(Window);
    RemoveWindow(Window);
    QPointer<TfmChild> alive(Window);
    const bool closed = Window->close();
    // The closed window finishes its clean-up before the next one closes.
    QCoreApplication::processEvents();
    // A window that refused (the user kept an edit) is still open: it keeps its place in the list.
    if (!closed && alive && !alive->GoingAway()) {
        // (Its activation meanwhile may have listed it again at the end.)
        if (const int listed = IndexOf(alive); listed >= 0)
            m_windows.removeAt(listed);
        if (index >= 0)
            m_windows.insert(std::min(index, int(m_windows.size())), alive);
        emit Changed();
        return false;
    }
    return true;
}

bool TqdWindowsManager::closeListed(const std::function<bool(TfmChild *)> &Closes)
{
    QList<TfmChild *> windows;
    for (int k = 0; k < Count(); ++k)
        if (Closes(Items(k)))
            windows << Items(k);
    const TCloseQuestion question(windows);
    if (!question.Agreed())
        return false;
    // The list is read again after each close: a closing window may take others with it.
    bool all = true;
    int k = 0;
    while (k < Count()) {
        TfmChild *window = Items(k);
        if (!Closes(window)) {
            ++k;
        } else if (!closeAndProcess(window)) {
            all = false;
            ++k;
        }
    }
    return all;
}

bool TqdWindowsManager::CloseAll()
{
    // The tool forms are asked with the windows, and closed after them.
    const TCloseQuestion question(AllWindows());
    if (!question.Agreed())
        return false;
    bool all = closeListed([](TfmChild *) { return true; });
    for (TBaseForm *form : ToolForms()) {
        QPointer<TBaseForm> alive(form);
        form->CloseForm();
        QCoreApplication::processEvents();
        if (alive)
            toolFormsChanged();
        if (alive && alive->Frame()->isVisible())
            all = false;
    }
    return all;
}

QList<TBaseForm *> TqdWindowsManager::AllWindows() const
{
    QList<TBaseForm *> windows;
    for (int k = 0; k < Count(); ++k)
        windows << Items(k);
    return windows + ToolForms();
}

void TqdWindowsManager::AddToolForm(TBaseForm *Form)
{
    if (!Form || m_toolForms.contains(Form))
        return;
    m_toolForms.append(Form);
    // Shown or hidden (closing hides it before it is freed), inside the main window or not.
    QWidget *frame = Form->Frame();
    m_toolFrames.append(frame);
    frame->installEventFilter(this);
    connect(Form, &QObject::destroyed, this, [this](QObject *Gone) {
        m_toolForms.removeIf([Gone](const QPointer<QObject> &form) { return form.data() == Gone; });
        toolFormsChanged();
    });
    toolFormsChanged();
}

QList<TBaseForm *> TqdWindowsManager::ToolForms() const
{
    QList<TBaseForm *> out;
    for (const QPointer<QObject> &object : m_toolForms)
        if (auto *form = static_cast<TBaseForm *>(object.data()); form && form->Frame()->isVisible())
            out << form;
    return out;
}

bool TqdWindowsManager::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::Show || Event->type() == QEvent::Hide)
        for (const QPointer<QWidget> &frame : std::as_const(m_toolFrames))
            if (frame.data() == Watched) {
                toolFormsChanged();
                break;
            }
    return QObject::eventFilter(Watched, Event);
}

void TqdWindowsManager::toolFormsChanged()
{
    m_toolForms.removeAll(QPointer<QObject>());
    m_toolFrames.removeAll(QPointer<QWidget>());
    emit Changed();
    RefreshWindowsPageIfShown();
}

QList<TfmChild *> TqdWindowsManager::DatabaseWindows(TMyDatabase *Database) const
{
    return DatabaseWindows([Database](const TMyDatabase *Of) { return Of == Database; });
}

QList<TfmChild *> TqdWindowsManager::DatabaseWindows(const std::function<bool(const TMyDatabase *)> &Which) const
{
    QList<TfmChild *> windows;
    for (int k = 0; k < Count(); ++k)
        if (TMyDatabase *database = Items(k)->GetDatabase(); database && Which(database))
            windows << Items(k);
    return windows;
}

bool TqdWindowsManager::CloseDatabaseWindows(TMyDatabase *Database, bool Reopen)
{
    if (!Database)
        return true;
    const QList<TfmChild *> windows = DatabaseWindows(Database);
    const TCloseQuestion question(windows);
    if (!question.Agreed())
        return false;
    for (TfmChild *window : windows)
        if (auto *bound = dynamic_cast<TfmDBDepend *>(window))
            bound->SetReopenOnConnect(Reopen);
    return closeListed([Database](TfmChild *Window) { return Window->GetDatabase() == Database; });
}

bool TqdWindowsManager::CloseWindowsOfClass(TMyDatabase *Database, const TWindowClass &WindowClass)
{
    if (!WindowClass)
        return true;
    return closeListed([Database, &WindowClass](TfmChild *Window) {
        return (!Database || Window->GetDatabase() == Database) && WindowClass(Window);
    });
}

bool TqdWindowsManager::CloseNonDatabaseWindows()
{
    return closeListed([](TfmChild *Window) { return !dynamic_cast<TfmDBDepend *>(Window); });
}

void TqdWindowsManager::SetDefaults()
{
    for (int k = 0; k < Count(); ++k)
        Items(k)->SetDefaultBounds();
}

QString DatabaseDesktopKey(const TMyDatabase *Database)
{
    return QString::fromLatin1(FORMS_KEY) + QStringLiteral("\\DBForms\\") + Database->Alias();
}

void TqdWindowsManager::RestoreDatabaseDesktop(TMyDatabase *Database)
{
    if (!Database)
        return;
    const QString desktop = DatabaseDesktopKey(Database);
    const QString active = QString::fromLatin1(IS_ACTIVE_VALUE);
    Registry reg;
    auto isActive = [&reg, &active] { return reg.tryReadInteger(active).value_or(0) != 0; };

    using TEditorOpener = std::function<void(const QString &, TMyDatabase *)>;
    const struct {
        const char *key;
        TEditorOpener opener;
    } editors[] = {{"\\Tables", ShellOpeners().OpenTableEditor}, {"\\UDFs", ShellOpeners().OpenUDFEditor}};
    for (const auto &kind : editors) {
        const QString key = desktop + QLatin1String(kind.key);
        if (!kind.opener || !reg.openKey(key, false))
            continue;
        const QStringList names = reg.getKeyNames();
        for (const QString &name : names) {
            try {
                if (reg.openKey(key + QLatin1Char('\\') + name, false) && isActive())
                    kind.opener(name, Database);
            } catch (...) {
                // One broken entry or editor does not stop the others.
            }
            QCoreApplication::processEvents();
        }
    }

    const struct {
        const char *key;
        TDBTool tool;
    } tools[] = {{"\\DBTools\\SQLEditor", TDBTool::SQLEditor},
                 {"\\DBTools\\SQLBuilder", TDBTool::SQLBuilder},
                 {"\\DBTools\\VisualDD", TDBTool::VisualDD}};
    for (const auto &kind : tools) {
        try {
            if (reg.openKey(desktop + QLatin1String(kind.key), false) && isActive())
                OpenDBToolWindow(ShellOpeners().Tool(kind.tool), false);
        } catch (...) {
            // As above.
        }
        QCoreApplication::processEvents();
    }
}

TCloseQuestion::TCloseQuestion(const QList<TBaseForm *> &Windows)
{
    for (TBaseForm *window : Windows) {
        if (!window)
            continue;
        // A yes given to a question around this one stays that question's.
        if (window->CloseAnswered())
            continue;
        QPointer<TBaseForm> alive(window);
        if (!window->QueryClose()) {
            m_agreed = false;
            break;
        }
        // (A question may have let events in that took the window already.)
        if (alive)
            m_asked << alive;
    }
}

TCloseQuestion::TCloseQuestion(const QList<TfmChild *> &Windows)
    : TCloseQuestion(QList<TBaseForm *>(Windows.begin(), Windows.end()))
{
}

TCloseQuestion::~TCloseQuestion()
{
    for (const QPointer<TBaseForm> &window : std::as_const(m_asked))
        if (window && !window->GoingAway())
            window->ForgetCloseAnswer();
}

TfmDBDepend *FindObjectWindow(const QString &Name, int TypeCode, TMyDatabase *Database)
{
    if (!WindowsManager)
        return nullptr;
    for (int k = 0; k < WindowsManager->Count(); ++k) {
        auto *window = dynamic_cast<TfmDBDepend *>(WindowsManager->Items(k));
        if (window && window->GetObjectTypeCode() == TypeCode && window->GetObjectName() == Name
            && window->GetDatabase() == Database) {
            if (window->WindowState() == wsMinimized)
                window->SetWindowState(wsNormal);
            return window;
        }
    }
    return nullptr;
}

TfmDBDepend *OpenObjectEditor(const QString &Name, int TypeCode, TMyDatabase *Database,
                              const std::function<TfmDBDepend *()> &Create)
{
    if (TfmDBDepend *open = FindObjectWindow(Name, TypeCode, Database)) {
        open->BringToFront();
        return open;
    }
    TfmDBDepend *window = Create();
    window->OpenObject(Name, Database);
    LimitOpenEditors();
    return window;
}

void LimitOpenEditors()
{
    TAppSettings &settings = AppSettings();
    if (!WindowsManager || !settings.GetEditorsRestricted())
        return;
    const int over = WindowsManager->Count() - settings.GetEditorsCount();
    for (int k = 0; k < over && WindowsManager->Count() > 0; ++k)
        WindowsManager->Items(0)->CloseForm();
}
