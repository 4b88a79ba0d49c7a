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

namespace {

// The top of the arrangements and the height the main window takes above it.
struct ArrangeArea {
    QRect work;
    int top;
    int mainHeight;
};

ArrangeArea arrangeArea()
{
    ArrangeArea area{WorkArea(), 0, 0};
    QWidget *main = MainFormHost() ? MainFormHost()->MainForm() : nullptr;
    if (main) {
        const QRect frame = FrameRect(main);
        area.top = frame.y() + frame.height() + 2;
        area.mainHeight = frame.height() + 2;
    } else {
        area.top = area.work.y();
    }
    return area;
}

} // namespace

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

void TqdWindowsManager::Cascade()
{
    // In the MDI style every window of the frame, in the list's order first; minimised windows
    // stay where they are, a maximised one comes back into the cascade.
    QMdiArea *frame = RunningMDIStyle() && MainFormHost() ? MainFormHost()->MdiArea() : nullptr;
    QList<TBaseForm *> forms;
    for (int k = 0; k < Count(); ++k)
        forms << Items(k);
    if (frame)
        for (QMdiSubWindow *sub : frame->subWindowList())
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
    if (windows.isEmpty())
        return;
    QRect area;
    if (frame) {
        area = frame->viewport()->rect();
    } else {
        const ArrangeArea arrange = arrangeArea();
        area = QRect(QPoint(arrange.work.x(), arrange.top), arrange.work.bottomRight());
    }
    // The largest of the windows' least sizes, with their frames.
    QSize least;
    for (TBaseForm *window : windows)
        least = least.expandedTo(window->minimumSize() + (window->Bounds().size() - window->size()));
    const QList<QRect> bounds = CascadeBounds(area, int(windows.size()), CascadeStep(), least);
    for (int k = 0; k < windows.size(); ++k) {
        windows[k]->SetBounds(bounds[k]);
        // Each one before the one before it, so that every caption shows.
        windows[k]->Frame()->raise();
    }
}

void TqdWindowsManager::MinimizeAll()
{
    for (int k = 0; k < Count(); ++k)
        Items(k)->SetWindowState(wsMinimized);
}

void TqdWindowsManager::TileHorizontal()
{
    const int count = Count();
    if (count == 0)
        return;
    const ArrangeArea area = arrangeArea();
    const int h = (area.work.height() - area.mainHeight) / count - 2;
    for (int k = 0; k < count; ++k)
        Items(k)->SetBounds(area.work.x(), area.top + k * (h + 2), area.work.width(), h);
}

void TqdWindowsManager::TileVertical()
{
    const int count = Count();
    if (count == 0)
        return;
    const ArrangeArea area = arrangeArea();
    const int w = area.work.width() / count - 2;
    const int bottom = area.work.y() + area.work.height();
    for (int k = 0; k < count; ++k)
        Items(k)->SetBounds(area.work.x() + k * (w + 2), area.top, w, bottom - area.top);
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

void TqdWindowsManager::CloseAll()
{
    int k = 0;
    while (k < Count())
        if (!closeAndProcess(Items(k)))
            ++k;
    for (TBaseForm *form : ToolForms()) {
        QPointer<TBaseForm> alive(form);
        form->CloseForm();
        QCoreApplication::processEvents();
        if (alive)
            toolFormsChanged();
    }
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

void TqdWindowsManager::CloseDatabaseWindows(TMyDatabase *Database, bool Reopen)
{
    if (!Database)
        return;
    int k = 0;
    while (k < Count()) {
        TfmChild *window = Items(k);
        if (window->GetDatabase() != Database) {
            ++k;
            continue;
        }
        if (auto *bound = dynamic_cast<TfmDBDepend *>(window))
            bound->SetReopenOnConnect(Reopen);
        if (!closeAndProcess(window))
            ++k;
    }
}

void TqdWindowsManager::CloseWindowsOfClass(TMyDatabase *Database, const TWindowClass &WindowClass)
{
    if (!WindowClass)
        return;
    int k = 0;
    while (k < Count()) {
        TfmChild *window = Items(k);
        if ((Database && window->GetDatabase() != Database) || !WindowClass(window)) {
            ++k;
            continue;
        }
        if (!closeAndProcess(window))
            ++k;
    }
}

void TqdWindowsManager::CloseNonDatabaseWindows()
{
    int k = 0;
    while (k < Count()) {
        TfmChild *window = Items(k);
        if (dynamic_cast<TfmDBDepend *>(window)) {
            ++k;
            continue;
        }
        if (!closeAndProcess(window))
            ++k;
    }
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
