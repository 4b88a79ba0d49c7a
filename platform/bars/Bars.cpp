/*
 * Builds toolbars, menu bars and container bars on a QMainWindow that lives inside a form. The
 * manager owns the bars; each bar wraps one Qt widget and a list of links to items, which are
 * QActions, and a changed link list refills the widget through Rebuild. placeBar moves the widget
 * and applyRules limits where the user may drag it. Setters, Qt signals and the event filter all
 * report to barStateMaybeChanged, which raises events only for real differences and is silent
 * while m_loading or m_deleting is set. Layouts are saved as one byte stream, and the design
 * layout is kept for a reset.
 */
#include "platform/bars/Bars.h"

#include "platform/bars/ActionList.h"

#include "platform/classes/ControlLook.h"
#include "platform/registry/Registry.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDataStream>
#include <QDockWidget>
#include <QEvent>
#include <QHash>
#include <QIODevice>
#include <QIcon>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

Qt::ToolBarArea toolBarArea(TDockingStyle Side)
{
    switch (Side) {
    case dsLeft:
        return Qt::LeftToolBarArea;
    case dsRight:
        return Qt::RightToolBarArea;
    case dsBottom:
        return Qt::BottomToolBarArea;
    case dsTop:
        return Qt::TopToolBarArea;
    case dsNone:
        break;
    }
    return Qt::NoToolBarArea;
}

Qt::DockWidgetArea dockWidgetArea(TDockingStyle Side)
{
    switch (Side) {
    case dsLeft:
        return Qt::LeftDockWidgetArea;
    case dsRight:
        return Qt::RightDockWidgetArea;
    case dsBottom:
        return Qt::BottomDockWidgetArea;
    case dsTop:
        return Qt::TopDockWidgetArea;
    case dsNone:
        break;
    }
    return Qt::NoDockWidgetArea;
}

TDockingStyle sideOf(Qt::ToolBarArea Area)
{
    switch (Area) {
    case Qt::LeftToolBarArea:
        return dsLeft;
    case Qt::RightToolBarArea:
        return dsRight;
    case Qt::TopToolBarArea:
        return dsTop;
    case Qt::BottomToolBarArea:
        return dsBottom;
    default:
        return dsNone;
    }
}

TDockingStyle sideOf(Qt::DockWidgetArea Area)
{
    switch (Area) {
    case Qt::LeftDockWidgetArea:
        return dsLeft;
    case Qt::RightDockWidgetArea:
        return dsRight;
    case Qt::TopDockWidgetArea:
        return dsTop;
    case Qt::BottomDockWidgetArea:
        return dsBottom;
    default:
        return dsNone;
    }
}

// The bar widgets publish their Caption, so the form localizer translates it.
class BarToolBar : public QToolBar
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle)
public:
    using QToolBar::QToolBar;
};

class BarDockWidget : public QDockWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle)
public:
    using QDockWidget::QDockWidget;
};

class BarMenuBar : public QMenuBar
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle)
public:
    using QMenuBar::QMenuBar;
};

// Removes the actions a container shows and the separators made for it, then shows the visible
// links again; Added is told of every item placed.
void fillContainer(QWidget *Container, const TBarItemLinks &Links, QList<QAction *> &Separators,
                   const std::function<void(QAction *)> &Added)
{
    // actions() returns a copy, so removing inside the loop does not disturb it. The items are
    // only detached; the separators were made here and are deleted below.
    for (QAction *a : Container->actions())
        Container->removeAction(a);
    qDeleteAll(Separators);
    Separators.clear();
    bool any = false;
    for (int i = 0; i < Links.Count(); ++i) {
        const TBarItemLink &link = Links[i];
        if (!link.Item || !link.Visible)
            continue;
        // A group line is drawn only after something has been placed, so the container never
        // starts with one. With A hidden and B and C both beginning a group, the only separator
        // stands between B and C.
        if (link.BeginGroup && any) {
            auto *separator = new QAction(Container);
            separator->setSeparator(true);
            Container->addAction(separator);
            Separators << separator;
        }
        Container->addAction(link.Item);
        any = true;
        if (Added)
            Added(link.Item);
    }
}

// LoadLayout refuses a stream that does not begin with this magic number, and restoreState refuses
// a state saved under another version. Changing either constant makes layouts already stored
// unreadable.
constexpr quint32 kLayoutMagic = 0x54574231; // "TWB1"
constexpr int kStateVersion = 1;

} // namespace

// ---- TDockControl -------------------------------------------------------------------------------

TDockControl::TDockControl(TBarManager *Manager, const QString &Name, TDockingStyle Align, bool AllowDocking)
    : QObject(Manager), m_manager(Manager), m_align(Align), m_allowDocking(AllowDocking)
{
    setObjectName(Name);
}

QList<TBar *> TDockControl::Bars() const
{
    QList<TBar *> bars;
    for (int i = 0; i < m_manager->BarCount(); ++i) {
        TBar *bar = m_manager->Bars(i);
        if (bar->Visible() && bar->DockControl() == this)
            bars << bar;
    }
    // Bars are ordered by row and then along the row: top before left on horizontal docks, left
    // before top on vertical ones. Bars at (left 0, top 26), (200, 0) and (0, 0) on a top dock
    // come out as (0, 0), (200, 0), (0, 26). Equal positions keep the manager's order.
    const bool horizontal = m_align == dsTop || m_align == dsBottom;
    std::stable_sort(bars.begin(), bars.end(), [horizontal](TBar *a, TBar *b) {
        const QRect ra = a->Geometry(), rb = b->Geometry();
        return horizontal ? std::pair(ra.top(), ra.left()) < std::pair(rb.top(), rb.left())
                          : std::pair(ra.left(), ra.top()) < std::pair(rb.left(), rb.top());
    });
    return bars;
}

// A dock has no widget of its own, so its rectangle is the union of its visible bars. An empty
// dock gets a strip of zero thickness at its side of the host.
QRect TDockControl::Geometry() const
{
    QRect r;
    for (TBar *bar : Bars())
        r = r.isNull() ? bar->Geometry() : r.united(bar->Geometry());
    if (!r.isNull())
        return r;
    const QRect host = m_manager->Host()->rect();
    // QRect::bottom() is the last row inside the rectangle, hence the 1. A fixed area 25 high at
    // the top has bottom 24 and gives 25; in a host 600 high the empty left dock then starts at 25
    // and is 575 high.
    const int menuBottom = m_manager->m_menuArea ? m_manager->m_menuArea->geometry().bottom() + 1 : 0;
    switch (m_align) {
    case dsTop:
        return QRect(0, m_allowDocking ? menuBottom : 0, host.width(), 0);
    case dsBottom:
        return QRect(0, host.height(), host.width(), 0);
    case dsLeft:
        return QRect(0, menuBottom, 0, host.height() - menuBottom);
    case dsRight:
        return QRect(host.width(), menuBottom, 0, host.height() - menuBottom);
    case dsNone:
        break;
    }
    return QRect();
}

// ---- TBarItemLinks ------------------------------------------------------------------------------

void TBarItemLinks::changed()
{
    // Links without an item are dropped before the owner is told, so the rebuild that follows sees
    // only live ones.
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(), [](const TBarItemLink &l) { return !l.Item; }),
                  m_links.end());
    if (m_changed)
        m_changed();
}

void TBarItemLinks::Add(QAction *Item, bool BeginGroup)
{
    Insert(Count(), Item, BeginGroup);
}

void TBarItemLinks::Insert(int Index, QAction *Item, bool BeginGroup)
{
    if (!Item)
        return;
    // An index out of range is moved to the nearest end: 99 in a list of three appends, and -1
    // puts the item first.
    Index = std::clamp(Index, 0, Count());
    m_links.insert(m_links.begin() + Index, TBarItemLink{Item, BeginGroup, true});
    // A freed item leaves every list it stands in.
    if (!m_watched.contains(Item)) {
        // Each item is connected once, however often it is linked. Deleting a link leaves both the
        // watch and the connection in place, so linking the item again does not connect it a
        // second time.
        m_watched << Item;
        // By the time destroyed is emitted the object is no longer a QAction, so the captured
        // pointer serves only as a value to remove. The connection also ends with m_context.
        QObject::connect(Item, &QObject::destroyed, m_context, [this, Item] {
            m_watched.removeAll(Item);
            changed();
        });
    }
    changed();
}

void TBarItemLinks::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    m_links.erase(m_links.begin() + Index);
    changed();
}

// Takes out every link to the item, not just the first, and reports a change only if there was
// one.
void TBarItemLinks::Remove(QAction *Item)
{
    const auto before = m_links.size();
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(), [Item](const TBarItemLink &l) { return l.Item == Item; }),
                  m_links.end());
    if (m_links.size() != before)
        changed();
}

void TBarItemLinks::Clear()
{
    m_links.clear();
    changed();
}

int TBarItemLinks::IndexOf(const QAction *Item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_links[std::size_t(i)].Item == Item)
            return i;
    return -1;
}

// To is the index the link has afterwards. In A, B, C, D, moving 0 to 2 first leaves B, C, D and
// then inserts at 2, which gives B, C, A, D.
void TBarItemLinks::Move(int From, int To)
{
    if (From < 0 || From >= Count() || To < 0 || To >= Count() || From == To)
        return;
    TBarItemLink link = m_links[std::size_t(From)];
    m_links.erase(m_links.begin() + From);
    m_links.insert(m_links.begin() + To, link);
    changed();
}

void TBarItemLinks::SetBeginGroup(int Index, bool Value)
{
    // An unchanged value returns early, because each reported change refills the whole bar.
    if (Index < 0 || Index >= Count() || m_links[std::size_t(Index)].BeginGroup == Value)
        return;
    m_links[std::size_t(Index)].BeginGroup = Value;
    changed();
}

void TBarItemLinks::SetVisible(int Index, bool Value)
{
    if (Index < 0 || Index >= Count() || m_links[std::size_t(Index)].Visible == Value)
        return;
    m_links[std::size_t(Index)].Visible = Value;
    changed();
}

// Hidden links are included; a caller that wants only what is shown must check each link's
// Visible.
QList<QAction *> TBarItemLinks::Items() const
{
    QList<QAction *> items;
    for (const TBarItemLink &link : m_links)
        if (link.Item)
            items << link.Item;
    return items;
}

// ---- TBar ---------------------------------------------------------------------------------------

TBar::TBar(TBarManager *Manager, const QString &Name, const QString &Caption, TDockControl *Dock,
           const TBarOptions &Options)
    : m_manager(Manager), m_kind(Options.Kind), m_designDock(Dock), m_notDocking(Options.NotDocking),
      m_allowClose(Options.AllowClose), m_oneOnRow(Options.OneOnRow || Options.WholeRow), m_wholeRow(Options.WholeRow),
      m_showMark(Options.ShowMark), m_links(nullptr, [this] { Rebuild(); })
{
    QWidget *host = Manager->Host();
    switch (m_kind) {
    case TBarKind::ToolBar: {
        auto *bar = new BarToolBar(Caption, host);
        bar->setIconSize(QSize(16, 16));
        m_widget = bar;
        break;
    }
    case TBarKind::Container: {
        auto *dock = new BarDockWidget(Caption, host);
        m_widget = dock;
        break;
    }
    case TBarKind::MainMenu:
        m_widget = new BarMenuBar(host);
        m_widget->setWindowTitle(Caption);
        break;
    }
    m_widget->setObjectName(Name);
    // The link list was constructed before the widget existed, so it gets its context only now.
    // This must come before any link is added, since Insert uses the context for its connections.
    m_links.m_context = m_widget;
    // Through this filter the manager learns of shows, hides, moves and resizes that do not come
    // from the setters of the bar.
    m_widget->installEventFilter(Manager);
    Manager->ApplyLook(m_widget);
    if (auto *dock = DockWidget())
        QObject::connect(dock, &QDockWidget::topLevelChanged, Manager, [this] { m_manager->barStateMaybeChanged(this); });
    // The signal comes from the bar's own widget, which the bar deletes in its destructor, so the
    // captured pointer does not outlive the connection.
    if (auto *bar = ToolBar())
        QObject::connect(bar, &QToolBar::topLevelChanged, Manager, [this] { m_manager->barStateMaybeChanged(this); });
}

TBar::~TBar()
{
    delete m_widget;
}

QString TBar::Name() const
{
    return m_widget ? m_widget->objectName() : QString();
}

QString TBar::Caption() const
{
    return m_widget ? m_widget->windowTitle() : QString();
}

void TBar::SetCaption(const QString &Value)
{
    if (m_widget)
        m_widget->setWindowTitle(Value);
}

QToolBar *TBar::ToolBar() const
{
    return qobject_cast<QToolBar *>(m_widget);
}

QDockWidget *TBar::DockWidget() const
{
    return qobject_cast<QDockWidget *>(m_widget);
}

QMenuBar *TBar::MenuBar() const
{
    return qobject_cast<QMenuBar *>(m_widget);
}

// The dock is worked out from where Qt has the widget now, not from a stored value, so a bar
// dragged by the user answers correctly. A floating bar has none.
TDockControl *TBar::DockControl() const
{
    if (!m_widget)
        return nullptr;
    // Bars in the fixed area are unknown to the host's dock and toolbar areas, so they are
    // recognised by their parent. The first dock control that allows no docking stands for that
    // area.
    if (m_manager->m_menuArea && m_widget->parentWidget() == m_manager->m_menuArea) {
        for (TDockControl *dock : m_manager->m_docks)
            if (!dock->AllowDocking())
                return dock;
        return nullptr;
    }
    TDockingStyle side = dsNone;
    if (auto *bar = ToolBar()) {
        if (bar->isFloating())
            return nullptr;
        side = sideOf(m_manager->Host()->toolBarArea(bar));
    } else if (auto *dock = DockWidget()) {
        if (dock->isFloating())
            return nullptr;
        side = sideOf(m_manager->Host()->dockWidgetArea(dock));
    }
    // With two docks on the same side, the one added first is the answer.
    for (TDockControl *dock : m_manager->m_docks)
        if (dock->AllowDocking() && dock->Align() == side)
            return dock;
    return nullptr;
}

TDockingStyle TBar::DockingStyle() const
{
    TDockControl *dock = DockControl();
    return dock ? dock->Align() : dsNone;
}

void TBar::SetDockControl(TDockControl *Dock, bool NewRow)
{
    m_manager->placeBar(this, Dock, NewRow);
    m_manager->barStateMaybeChanged(this);
}

void TBar::SetNotDocking(TDockingStyles Value)
{
    m_notDocking = Value;
    applyRules();
}

void TBar::SetAllowClose(bool Value)
{
    m_allowClose = Value;
    applyRules();
}

bool TBar::Visible() const
{
    // isHidden() tells whether the bar itself was hidden, so a bar counts as visible even while
    // its form is not yet shown.
    return m_widget && !m_widget->isHidden();
}

void TBar::SetVisible(bool Value)
{
    if (!m_widget)
        return;
    m_widget->setVisible(Value);
    // Qt sends no show event to a child of a window that is not visible, so the change is reported
    // here as well. If the event filter has already reported it, the comparison with the last
    // state finds nothing new.
    m_manager->barStateMaybeChanged(this);
}

QRect TBar::Geometry() const
{
    if (!m_widget)
        return QRect();
    QRect r = m_widget->geometry();
    // Bars in the fixed area have coordinates relative to that area and are mapped to the host, so
    // that they can be compared with the others. A floating bar is a window and keeps its screen
    // position.
    if (m_widget->parentWidget() && m_widget->parentWidget() != m_manager->Host() && !m_widget->isWindow())
        r.moveTopLeft(m_widget->parentWidget()->mapTo(m_manager->Host(), r.topLeft()));
    return r;
}

int TBar::DockedLeft() const
{
    // The offset is measured from the dock's left edge; a floating bar has no dock and gives 0.
    TDockControl *dock = DockControl();
    return dock ? Geometry().left() - dock->Left() : 0;
}

int TBar::DockedTop() const
{
    TDockControl *dock = DockControl();
    return dock ? Geometry().top() - dock->Top() : 0;
}

int TBar::FloatClientHeight() const
{
    if (!m_widget)
        return 0;
    // For a container the height of the inner control counts, without the dock widget's title; an
    // empty container falls back to its full height.
    if (auto *dock = DockWidget())
        return dock->widget() ? dock->widget()->height() : dock->height();
    return m_widget->height();
}

void TBar::Rebuild()
{
    // While the manager is being destroyed its bars are taken apart one by one, and refilling them
    // then would be wasted and would touch items on their way out.
    if (!m_widget || m_manager->m_deleting)
        return;
    switch (m_kind) {
    case TBarKind::ToolBar:
    case TBarKind::MainMenu:
        // The callback styles only toolbar buttons; in a menu bar ToolBar() is null and the items
        // are just added.
        fillContainer(m_widget, m_links, m_separators, [this](QAction *item) {
            if (auto *bar = ToolBar())
                if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(item))) {
                    m_manager->ApplyLook(button);
                    // The bar's own buttons (not an item's widget of its own) show their picture
                    // alone unless the item asks for its caption beside it.
                    const auto *captioned = qobject_cast<TBarButton *>(item);
                    if (button->defaultAction() == item)
                        button->setToolButtonStyle(captioned && captioned->ShowCaption() ? Qt::ToolButtonTextBesideIcon
                                                                                         : Qt::ToolButtonIconOnly);
                    // With DropDownOnClick any click opens the menu; without it the button runs
                    // its command and only the arrow opens the menu. A sub item opens its menu on
                    // any click.
                    if (auto *b = qobject_cast<TBarButton *>(item); b && b->ButtonStyle() == TBarButtonStyle::DropDown)
                        button->setPopupMode(b->DropDownOnClick() ? QToolButton::InstantPopup
                                                                  : QToolButton::MenuButtonPopup);
                    else if (qobject_cast<TBarSubItem *>(item))
                        button->setPopupMode(QToolButton::InstantPopup);
                }
        });
        break;
    case TBarKind::Container: {
        // A container shows one control: that of the first visible container item that has one.
        // Items of other kinds and container items without a control are passed over.
        QWidget *control = nullptr;
        for (int i = 0; i < m_links.Count() && !control; ++i)
            if (auto *item = qobject_cast<TBarContainerItem *>(m_links.Item(i)); item && m_links[i].Visible)
                control = item->Control();
        auto *dock = DockWidget();
        if (dock->widget() != control)
            dock->setWidget(control);
        break;
    }
    }
}

// Turns the docking rules into Qt's allowed areas and features. It has to run again whenever a
// rule, a dock control or the bar's place changes, as nothing here is updated by itself.
void TBar::applyRules()
{
    if (!m_widget)
        return;
    // A bar in the fixed area gets no allowed area and cannot float, so it also loses its drag
    // handle.
    const bool fixed = m_manager->m_menuArea && m_widget->parentWidget() == m_manager->m_menuArea;
    Qt::ToolBarAreas toolAreas;
    Qt::DockWidgetAreas dockAreas;
    int places = 0;
    if (!fixed)
        for (TDockControl *dock : m_manager->m_docks)
            if (dock->AllowDocking() && m_manager->CanDock(this, dock)) {
                toolAreas |= toolBarArea(dock->Align());
                dockAreas |= dockWidgetArea(dock->Align());
                ++places;
            }
    const bool floatable = !fixed && m_manager->CanDock(this, nullptr);
    if (auto *bar = ToolBar()) {
        bar->setAllowedAreas(toolAreas);
        bar->setFloatable(floatable);
        // Dragging makes sense only with somewhere else to go. A bar that may dock on top alone
        // and may not float has one place and stays put; with a second side allowed it becomes
        // movable.
        bar->setMovable(places > 1 || floatable);
        bar->toggleViewAction()->setEnabled(m_allowClose);
    } else if (auto *dock = DockWidget()) {
        dock->setAllowedAreas(dockAreas);
        QDockWidget::DockWidgetFeatures features;
        if (m_allowClose)
            features |= QDockWidget::DockWidgetClosable;
        if (floatable)
            features |= QDockWidget::DockWidgetFloatable;
        if (places > 1 || floatable)
            features |= QDockWidget::DockWidgetMovable;
        dock->setFeatures(features);
        // Qt's own show and hide command for the bar is disabled too, so a bar that may not be
        // closed cannot be hidden through a context menu.
        dock->toggleViewAction()->setEnabled(m_allowClose);
    }
}

// ---- items --------------------------------------------------------------------------------------

TBarItem::TBarItem(TBarManager *Manager, const QString &Name) : QWidgetAction(Manager), m_manager(Manager)
{
    setObjectName(Name);
    setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Shortcuts work wherever the focus is in the form (a child window's own only in it).
    if (Manager->Form())
        Manager->Form()->addAction(this);
    // The start handlers run before Click, so an edit in place is finished before the command
    // looks at the data.
    connect(this, &QAction::triggered, this, [this] {
        NotifyCommandStart();
        Click();
    });
    RefreshImage();
}

TBarItem::~TBarItem() = default;

void TBarItem::SetHint(const QString &Value)
{
    setToolTip(Value);
    setStatusTip(Value);
}

void TBarItem::SetImageIndex(int Value)
{
    m_imageIndex = Value;
    RefreshImage();
}

void TBarItem::SetGlyph(const QImage &Value)
{
    m_glyph = Value;
    RefreshImage();
}

void TBarItem::RefreshImage()
{
    // A glyph wins over the image index; setting a null glyph brings the indexed image back.
    QIcon icon = m_glyph.isNull() ? ImageSourceIcon(m_manager->Images(), m_imageIndex) : QIcon(QPixmap::fromImage(m_glyph));
    // A command without an image of its own shows the program's picture of that command.
    if (icon.isNull())
        icon = CommandIcon(objectName());
    setIcon(icon);
}

bool TBarItem::event(QEvent *Event)
{
    return HandleAmbiguousShortcut(this, Event) || QWidgetAction::event(Event);
}

void TBarItem::Click()
{
    if (OnClick)
        OnClick(this);
}

TBarButton::TBarButton(TBarManager *Manager, const QString &Name) : TBarItem(Manager, Name) {}

void TBarButton::SetButtonStyle(TBarButtonStyle Value)
{
    m_style = Value;
    // The style decides whether the button can be checked and overrides what SetGroupIndex did, so
    // a group index belongs after the style.
    setCheckable(Value == TBarButtonStyle::Checked);
    // The action carries its menu only in the drop-down style. SetDropDownMenu remembers the menu
    // in any style, so the two may be set in either order.
    setMenu(Value == TBarButtonStyle::DropDown ? static_cast<QMenu *>(m_dropDown.data()) : nullptr);
    for (TBar *bar : Manager()->BarsLinking(this))
        bar->Rebuild();
}

void TBarButton::SetGroupIndex(int Value)
{
    m_groupIndex = Value;
    // The button leaves its old group first; an index of 0 or less then leaves it in none.
    if (actionGroup())
        actionGroup()->removeAction(this);
    if (Value <= 0)
        return;
    // Buttons with the same index find their group by this name among the manager's children. The
    // first button with index 3 creates qt_group_3, later ones join it, and checking one of them
    // unchecks the others.
    const QString name = QStringLiteral("qt_group_%1").arg(Value);
    auto *group = Manager()->findChild<QActionGroup *>(name, Qt::FindDirectChildrenOnly);
    if (!group) {
        group = new QActionGroup(Manager());
        group->setObjectName(name);
        group->setExclusive(true);
    }
    setCheckable(true);
    group->addAction(this);
}

void TBarButton::SetDropDownMenu(TBarPopupMenu *Value)
{
    m_dropDown = Value;
    if (m_style == TBarButtonStyle::DropDown)
        setMenu(Value);
}

void TBarButton::SetShowCaption(bool Value)
{
    m_showCaption = Value;
    for (TBar *bar : Manager()->BarsLinking(this))
        bar->Rebuild();
}

void TBarButton::SetDropDownOnClick(bool Value)
{
    m_dropDownOnClick = Value;
    for (TBar *bar : Manager()->BarsLinking(this))
        bar->Rebuild();
}

// The button takes over caption, hints, icon and visibility from the action, besides its enabled
// and checked state.
void TBarButton::SetAction(QAction *Value)
{
    bind(Value, true);
}

// Only the enabled and checked state follow the action; the button keeps its own caption, hints
// and picture.
void TBarButton::BindCommand(QAction *Value)
{
    bind(Value, false);
}

void TBarButton::bind(QAction *Value, bool FollowLook)
{
    // The previous action must be cut off first, or its changes would go on driving this button.
    // Binding null ends here, and the button keeps the look it last had.
    disconnect(m_actionChanged);
    m_action = Value;
    m_followLook = FollowLook;
    if (Value) {
        m_actionChanged = connect(Value, &QAction::changed, this, [this] { followAction(); });
        followAction();
    }
}

void TBarButton::followAction()
{
    if (!m_action)
        return;
    setEnabled(m_action->isEnabled());
    if (m_followLook) {
        setText(m_action->text());
        setToolTip(m_action->toolTip());
        setStatusTip(m_action->statusTip());
        // An action without an icon leaves the button's own picture in place.
        if (!m_action->icon().isNull())
            setIcon(m_action->icon());
        setVisible(m_action->isVisible());
    }
    if (m_action->isCheckable()) {
        setCheckable(true);
        setChecked(m_action->isChecked());
    }
}

void TBarButton::Click()
{
    // The bound action runs first and OnClick after it. If the action is a TAction, its Execute
    // calls the start handlers again, so they must bear being called twice for one click.
    if (m_action)
        m_action->trigger();
    TBarItem::Click();
}

TBarPopupMenu::TBarPopupMenu(TBarManager *Manager, const QString &Name)
    : QMenu(Manager->Form()), m_manager(Manager), m_links(this, [this] { rebuild(); })
{
    setObjectName(Name);
    Manager->ApplyLook(this);
    // OnPopup comes before the rebuild, so links that a handler adds or hides are already right
    // when the menu opens.
    connect(this, &QMenu::aboutToShow, this, [this] {
        if (OnPopup)
            OnPopup(this);
        rebuild();
    });
}

void TBarPopupMenu::rebuild()
{
    fillContainer(this, m_links, m_separators, nullptr);
}

TBarSubItem::TBarSubItem(TBarManager *Manager, const QString &Name)
    : TBarItem(Manager, Name), m_menu(new QMenu(Manager->Form())), m_links(this, [this] { rebuild(); })
{
    Manager->ApplyLook(m_menu);
    setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        if (OnPopup)
            OnPopup(this);
        rebuild();
    });
    // The menu is a child of the form, not of this item, so without this connection it would stay
    // behind until the form goes.
    connect(this, &QObject::destroyed, m_menu, &QObject::deleteLater);
}

void TBarSubItem::rebuild()
{
    if (m_menu)
        fillContainer(m_menu, m_links, m_separators, nullptr);
}

TBarCombo::TBarCombo(TBarManager *Manager, const QString &Name) : TBarItem(Manager, Name) {}

void TBarCombo::SetItems(const QStringList &Value)
{
    m_items = Value;
    // An index beyond the new list becomes -1: index 4 does not survive a list of three. The text
    // stays as it was, and OnChange is not raised.
    if (m_itemIndex >= m_items.size())
        m_itemIndex = -1;
    syncAll();
}

void TBarCombo::SetItemIndex(int Value)
{
    if (Value < -1 || Value >= m_items.size())
        Value = -1;
    // Without a selected item an editable combo keeps what was typed, while a fixed one has its
    // text cleared.
    const QString text = Value >= 0 ? m_items[Value] : (m_editable ? m_text : QString());
    if (Value == m_itemIndex && text == m_text)
        return;
    m_itemIndex = Value;
    m_text = text;
    syncAll();
    // OnChange is raised for changes made from code as well as by the user; the early return above
    // stops a handler that sets the same value again from looping.
    changed();
}

void TBarCombo::SetText(const QString &Value)
{
    if (Value == m_text)
        return;
    m_text = Value;
    // The index follows the text: the first equal item, or -1 when the text is not in the list.
    m_itemIndex = int(m_items.indexOf(Value));
    syncAll();
    changed();
}

void TBarCombo::SetEditable(bool Value)
{
    m_editable = Value;
    syncAll();
}

void TBarCombo::SetWidth(int Value)
{
    m_width = Value;
    syncAll();
}

// Qt calls this for each bar or menu that shows the item, so several combo boxes may exist at
// once. The item's own fields are the master copy: a change in one box is stored there and syncAll
// carries it to the rest.
QWidget *TBarCombo::createWidget(QWidget *Parent)
{
    auto *combo = new QComboBox(Parent);
    combo->setFocusPolicy(Qt::ClickFocus);
    combo->installEventFilter(this);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo](int index) {
        if (m_syncing)
            return;
        m_itemIndex = index;
        m_text = combo->currentText();
        syncAll();
        changed();
    });
    connect(combo, &QComboBox::editTextChanged, this, [this](const QString &text) {
        // A text that equals the stored one is already known, so it is not reported again.
        if (m_syncing || text == m_text)
            return;
        m_text = text;
        m_itemIndex = int(m_items.indexOf(text));
        syncAll();
        changed();
    });
    // The signals are already connected, and adding items to an empty combo box selects the first
    // one. Without the flag that would overwrite the stored index before it is applied.
    m_syncing = true;
    combo->setEditable(m_editable);
    combo->addItems(m_items);
    showImages(combo);
    // The index can be set only once the items are there, and the typed text comes last because
    // selecting an item replaces the edit text.
    combo->setCurrentIndex(m_itemIndex);
    if (m_editable)
        combo->setEditText(m_text);
    combo->setFixedWidth(m_width);
    m_syncing = false;
    return combo;
}

void TBarCombo::showImages(QComboBox *Combo)
{
    if (!OnGetItemIcon)
        return;
    for (int i = 0; i < Combo->count(); ++i)
        Combo->setItemIcon(i, OnGetItemIcon(this, i));
}

void TBarCombo::RefreshItemImages()
{
    for (QWidget *w : createdWidgets())
        if (auto *combo = qobject_cast<QComboBox *>(w))
            showImages(combo);
}

bool TBarCombo::eventFilter(QObject *Watched, QEvent *Event)
{
    // The item filters events of its combo boxes only to notice that the focus leaves; the event
    // itself goes on to the base class.
    if (Event->type() == QEvent::FocusOut && OnExit)
        OnExit(this);
    return TBarItem::eventFilter(Watched, Event);
}

void TBarCombo::syncAll()
{
    // Every setter call below may emit a change signal; the flag makes the handlers from
    // createWidget ignore them, which would otherwise call back into this method.
    m_syncing = true;
    for (QWidget *w : createdWidgets()) {
        auto *combo = qobject_cast<QComboBox *>(w);
        if (!combo)
            continue;
        combo->setEditable(m_editable);
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        // The list is refilled only when it differs, since clearing it drops the selection and
        // every icon.
        if (shown != m_items) {
            combo->clear();
            combo->addItems(m_items);
            showImages(combo);
        }
        combo->setCurrentIndex(m_itemIndex);
        // Setting the text moves the cursor to the end, so the box the user is typing in, which
        // already has the text, must be left alone.
        if (m_editable && combo->currentText() != m_text)
            combo->setEditText(m_text);
        combo->setFixedWidth(m_width);
    }
    m_syncing = false;
}

void TBarCombo::changed()
{
    if (OnChange)
        OnChange(this);
}

TBarContainerItem::TBarContainerItem(TBarManager *Manager, const QString &Name) : TBarItem(Manager, Name) {}

void TBarContainerItem::SetControl(QWidget *Value)
{
    if (m_control == Value)
        return;
    m_control = Value;
    // A container bar picks its control during Rebuild, so the bars that show this item have to
    // look again.
    for (TBar *bar : Manager()->BarsLinking(this))
        bar->Rebuild();
}

// ---- TBarManager --------------------------------------------------------------------------------

TBarManager::TBarManager(QWidget *Form, const QString &Name) : QObject(Form), m_form(Form)
{
    setObjectName(Name);
    m_host = new QMainWindow(Form);
    // A main window is always made a window of its own; the host lives inside the form.
    m_host->setWindowFlags(Qt::Widget);
    m_host->setObjectName(QStringLiteral("qt_bar_host"));
    m_host->setDockNestingEnabled(true);
    // An empty client area is set from the start, so ClientArea() has a widget to give before
    // SetClientArea is called.
    auto *client = new QWidget(m_host);
    client->setObjectName(QStringLiteral("qt_client_area"));
    m_host->setCentralWidget(client);
    if (Form) {
        QLayout *layout = Form->layout();
        // A layout the form already has is used as it is; only a form without one gets a layout
        // without margins, which the host then fills.
        if (!layout) {
            layout = new QVBoxLayout(Form);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        layout->addWidget(m_host);
    }
    m_host->installEventFilter(this);
    applyStyle();
}

TBarManager::~TBarManager()
{
    // From here on rebuilds and state events are suppressed, so no handler is called about a
    // half-destroyed set of bars.
    m_deleting = true;
    // One by one out of the list before each goes: the host's events while a bar goes look the
    // list through, which must hold only whole bars (clear() leaves the freed ones there, null).
    while (!m_bars.empty()) {
        const std::unique_ptr<TBar> bar = std::move(m_bars.back());
        m_bars.pop_back();
    }
}

QWidget *TBarManager::ClientArea() const
{
    return m_host->centralWidget();
}

void TBarManager::SetClientArea(QWidget *Client)
{
    // QMainWindow deletes the client it had before, so a pointer taken earlier from ClientArea()
    // must not be used after this call.
    m_host->setCentralWidget(Client);
}

TDockControl *TBarManager::AddDockControl(const QString &Name, TDockingStyle Align, bool AllowDocking)
{
    auto *dock = new TDockControl(this, Name, Align, AllowDocking);
    m_docks << dock;
    // The first dock control that allows no docking creates the fixed area above all toolbars, as
    // the host's menu widget. Further ones share that same area.
    if (!AllowDocking && !m_menuArea) {
        m_menuArea = new QWidget(m_host);
        m_menuArea->setObjectName(QStringLiteral("qt_fixed_dock"));
        auto *layout = new QVBoxLayout(m_menuArea);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_host->setMenuWidget(m_menuArea);
    }
    // Another dock can open another side, so the allowed areas of all existing bars are worked out
    // again.
    UpdateDockingRules();
    return dock;
}

TDockControl *TBarManager::DockControlByName(const QString &Name) const
{
    for (TDockControl *dock : m_docks)
        if (dock->objectName().compare(Name, Qt::CaseInsensitive) == 0)
            return dock;
    return nullptr;
}

TBar *TBarManager::AddBar(const QString &Name, const QString &Caption, TDockControl *Dock, const TBarOptions &Options)
{
    m_bars.push_back(std::unique_ptr<TBar>(new TBar(this, Name, Caption, Dock, Options)));
    TBar *bar = m_bars.back().get();
    // The bar is placed before its visibility is set, because placing restores the hidden state it
    // found.
    placeBar(bar, Dock, Options.NewRow);
    bar->m_widget->setVisible(Options.Visible);
    // F10 is taken only when a menu bar exists, so the setting is applied again now that there is
    // one.
    if (Options.Kind == TBarKind::MainMenu)
        SetUseF10(m_useF10);
    bar->applyRules();
    // The state the bar starts with is recorded as its last one, so the next comparison reports
    // only what changes after this point.
    bar->m_lastVisible = bar->Visible();
    bar->m_lastDock = bar->DockControl();
    // Until the host is first shown, a new bar belongs to the design, so an earlier snapshot
    // without it is thrown away.
    if (!m_shown)
        m_design.clear();
    return bar;
}

void TBarManager::placeBar(TBar *Bar, TDockControl *Dock, bool NewRow)
{
    QWidget *w = Bar->m_widget;
    // Changing the parent or the area can show or hide a widget, so the state is kept here and
    // restored at the end.
    const bool wasHidden = w->isHidden();
    // A main menu goes to the fixed area whichever dock it was given, as long as that area exists.
    const bool toFixed = (Dock && !Dock->AllowDocking()) || Bar->Kind() == TBarKind::MainMenu;
    if (toFixed && m_menuArea) {
        if (auto *bar = Bar->ToolBar())
            m_host->removeToolBar(bar);
        w->setParent(m_menuArea);
        m_menuArea->layout()->addWidget(w);
    } else if (auto *bar = Bar->ToolBar()) {
        // A toolbar without a dock control is put on the top side; only dock widgets are made to
        // float below.
        const Qt::ToolBarArea area = toolBarArea(Dock ? Dock->Align() : dsTop);
        TBar *last = nullptr;
        for (auto &other : m_bars)
            if (other.get() != Bar && other->ToolBar() && other->ToolBar()->parentWidget() == m_host
                && m_host->toolBarArea(other->ToolBar()) == area)
                last = other.get();
        // The break starts a new row when the caller asks for it or when either neighbour wants a
        // row to itself. If the last bar on top is OneOnRow, a new bar goes below it even with
        // NewRow false.
        if (last && (NewRow || Bar->OneOnRow() || last->OneOnRow()))
            m_host->addToolBarBreak(area);
        m_host->addToolBar(area, bar);
    } else if (auto *dock = Bar->DockWidget()) {
        if (Dock) {
            dock->setFloating(false);
            m_host->addDockWidget(dockWidgetArea(Dock->Align()), dock);
        } else {
            // The host has to know a dock widget before it floats, so one without an area is first
            // entered on the left.
            if (m_host->dockWidgetArea(dock) == Qt::NoDockWidgetArea)
                m_host->addDockWidget(Qt::LeftDockWidgetArea, dock);
            dock->setFloating(true);
        }
    }
    w->setHidden(wasHidden);
    Bar->applyRules();
}

void TBarManager::DeleteBar(TBar *Bar)
{
    // A bar that is not in this manager's list is left alone.
    auto it = std::find_if(m_bars.begin(), m_bars.end(), [Bar](const auto &b) { return b.get() == Bar; });
    if (it == m_bars.end())
        return;
    if (auto *bar = Bar->ToolBar())
        m_host->removeToolBar(bar);
    else if (auto *dock = Bar->DockWidget())
        m_host->removeDockWidget(dock);
    // Out of the list before it goes, as in the destructor.
    const std::unique_ptr<TBar> gone = std::move(*it);
    m_bars.erase(it);
    if (!m_shown)
        m_design.clear();
}

TBar *TBarManager::BarByName(const QString &Name) const
{
    for (const auto &bar : m_bars)
        if (bar->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return bar.get();
    return nullptr;
}

TBar *TBarManager::BarOfWidget(const QWidget *Widget) const
{
    for (const auto &bar : m_bars)
        if (bar->Widget() == Widget)
            return bar.get();
    return nullptr;
}

// Only direct links of bars count; an item that stands in a popup menu or a sub item does not
// bring in the bar above it.
QList<TBar *> TBarManager::BarsLinking(const QAction *Item) const
{
    QList<TBar *> bars;
    for (const auto &bar : m_bars)
        if (bar->ItemLinks().IndexOf(Item) >= 0)
            bars << bar.get();
    return bars;
}

int TBarManager::AddCategory(const QString &Name)
{
    // Adding a name twice gives the same index, so callers may ask for a category without
    // checking; the comparison is case-sensitive, unlike that of bar and item names.
    const int index = int(m_categories.indexOf(Name));
    if (index >= 0)
        return index;
    m_categories << Name;
    return int(m_categories.size()) - 1;
}

QList<TBarItem *> TBarManager::Items() const
{
    return findChildren<TBarItem *>(QString(), Qt::FindDirectChildrenOnly);
}

TBarItem *TBarManager::ItemByName(const QString &Name) const
{
    for (TBarItem *item : Items())
        if (item->objectName().compare(Name, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

TBarButton *TBarManager::AddButton(const QString &Name, const QString &Caption, int Category, int ImageIndex)
{
    auto *button = AddItem<TBarButton>(Name, Category);
    button->SetCaption(Caption);
    button->SetImageIndex(ImageIndex);
    return button;
}

TBarPopupMenu *TBarManager::AddPopupMenu(const QString &Name)
{
    return new TBarPopupMenu(this, Name);
}

void TBarManager::SetImages(IImageSource *Value)
{
    m_images = Value;
    // A list that is a QObject may be freed before the manager.
    m_imagesObject = dynamic_cast<QObject *>(Value);
    m_imagesIsObject = m_imagesObject != nullptr;
    RefreshImages();
}

void TBarManager::RefreshImages()
{
    for (TBarItem *item : Items())
        item->RefreshImage();
}

bool TBarManager::CanDock(TBar *Bar, TDockControl *Dock) const
{
    if (!Bar)
        return false;
    // A null dock asks whether the bar may float. The bar's own rules give the first answer and
    // OnDocking may overturn it. applyRules asks this for every possible place, so the handler is
    // being asked about a place, not told of a move.
    bool allow = Dock ? Dock->AllowDocking() && !Bar->NotDocking().contains(Dock->Align()) : Bar->AllowFloat();
    if (OnDocking)
        OnDocking(const_cast<TBarManager *>(this), Bar, Dock, allow);
    return allow;
}

void TBarManager::UpdateDockingRules()
{
    for (auto &bar : m_bars)
        bar->applyRules();
}

// Several sources may report the same change, so the present state is compared with the last one
// reported. The new state is stored before the event is raised, so a handler that touches the bar
// does not get the same event again.
void TBarManager::barStateMaybeChanged(TBar *Bar)
{
    if (m_deleting || m_loading || !Bar || !Bar->m_widget)
        return;
    const bool visible = Bar->Visible();
    TDockControl *dock = Bar->DockControl();
    const bool floating = Bar->m_widget->isWindow();
    if (visible != Bar->m_lastVisible) {
        Bar->m_lastVisible = visible;
        if (OnBarVisibleChange)
            OnBarVisibleChange(this, Bar);
    }
    if (dock != Bar->m_lastDock || floating != Bar->m_lastFloating) {
        Bar->m_lastDock = dock;
        Bar->m_lastFloating = floating;
        if (OnBarDockingStyleChange)
            OnBarDockingStyleChange(this, Bar);
    }
}

bool TBarManager::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == m_host) {
        if (Event->type() == QEvent::Show && !m_shown) {
            // The design is the arrangement at the moment the host is first shown, so it is
            // recorded before the user can move anything.
            recordDesign();
            m_shown = true;
            UpdateDockingRules();
        }
        // The filter only watches: false lets the event go on to its widget.
        return false;
    }
    switch (Event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::ParentChange:
        // The filter is installed only on the host and on bar widgets, so the cast holds. A widget
        // without an entry in the list, such as one still being built, is ignored.
        if (TBar *bar = BarOfWidget(static_cast<QWidget *>(Watched)))
            barStateMaybeChanged(bar);
        break;
    case QEvent::Resize:
        if (TBar *bar = BarOfWidget(static_cast<QWidget *>(Watched))) {
            barStateMaybeChanged(bar);
            if (TDockControl *dock = bar->DockControl(); dock && dock->OnResize)
                dock->OnResize(dock);
        }
        break;
    default:
        break;
    }
    return false;
}

// ---- look ----

void TBarManager::SetStyle(TBarManagerStyle Value)
{
    m_style = Value;
    applyStyle();
}

void TBarManager::SetSunkenBorder(bool Value)
{
    m_sunkenBorder = Value;
    applyStyle();
}

void TBarManager::SetUseF10(bool Value)
{
    m_useF10 = Value;
    // Only a form with a menu bar takes the key: on any other it would hide its main window's.
    const bool hasMenu = std::any_of(m_bars.begin(), m_bars.end(), [](const auto &Bar) { return Bar->Kind() == TBarKind::MainMenu; });
    // The key's action is created once; later calls only enable or disable it.
    if (Value && !m_f10 && m_form && hasMenu) {
        m_f10 = new QAction(this);
        m_f10->setObjectName(QStringLiteral("MenuKey"));
        m_f10->setShortcut(Qt::Key_F10);
        m_f10->setShortcutContext(Qt::WindowShortcut);
        m_form->addAction(m_f10);
        connect(m_f10, &QAction::triggered, this, [this] {
            // The key goes to the first visible menu bar that has entries: it gets the focus and
            // its first entry is activated.
            for (auto &bar : m_bars)
                if (QMenuBar *menu = bar->MenuBar(); menu && bar->Visible() && !menu->actions().isEmpty()) {
                    menu->setFocus(Qt::MenuBarFocusReason);
                    menu->setActiveAction(menu->actions().constFirst());
                    return;
                }
        });
    }
    if (m_f10)
        m_f10->setEnabled(Value);
}

void TBarManager::ApplyLook(QWidget *Widget) const
{
    if (!Widget)
        return;
    ControlLook::Panel panel = ControlLook::Panel::Default;
    switch (m_style) {
    case TBarManagerStyle::Flat:
        panel = ControlLook::Panel::Flat;
        break;
    case TBarManagerStyle::Standard:
    case TBarManagerStyle::Enhanced:
        panel = ControlLook::Panel::Raised;
        break;
    // Every other style keeps the default panel.
    default:
        break;
    }
    if (qobject_cast<QToolButton *>(Widget)) {
        // Tool buttons are drawn by the look of their bar.
        Widget->setStyle(ControlLook::Style());
        return;
    }
    ControlLook::SetPanel(Widget, panel);
}

void TBarManager::applyStyle()
{
    for (auto &bar : m_bars) {
        ApplyLook(bar->m_widget);
        // Buttons are widgets of their own and do not take the bar's look with it, so they are
        // gone through one by one.
        if (auto *toolBar = bar->ToolBar())
            for (QAction *a : toolBar->actions())
                if (QWidget *w = toolBar->widgetForAction(a))
                    ApplyLook(w);
    }
    // Popup menus and the menus of sub items are children of the form, which is why they are
    // looked for there and not under the manager.
    for (QMenu *menu : m_form ? m_form->findChildren<QMenu *>() : QList<QMenu *>())
        ApplyLook(menu);
    if (m_menuArea)
        m_menuArea->setStyleSheet(m_sunkenBorder ? QStringLiteral("#qt_fixed_dock { border-bottom: 1px solid palette(mid); }")
                                                 : QString());
}

// ---- layout ----

void TBarManager::recordDesign() const
{
    // The first snapshot stays. Only AddBar and DeleteBar clear it, and only before the first
    // show.
    if (m_design.isEmpty())
        m_design = SaveLayout();
}

QByteArray TBarManager::SaveLayout() const
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // The stream version is fixed on both sides, so a layout written under one Qt 6 release reads
    // the same under a later one.
    s.setVersion(QDataStream::Qt_6_0);
    s << kLayoutMagic;
    // Bars of the fixed dock are not in the main window's state: their visibility is.
    QList<QPair<QString, bool>> fixed;
    for (const auto &bar : m_bars)
        if (m_menuArea && bar->m_widget && bar->m_widget->parentWidget() == m_menuArea)
            fixed.append({bar->Name(), bar->Visible()});
    // The order is magic, count, that many pairs of name and visibility, then the main window
    // state. LoadLayout reads exactly this order, so the two have to change together.
    s << qint32(fixed.size());
    for (const auto &[name, visible] : fixed)
        s << name << visible;
    s << m_host->saveState(kStateVersion);
    return out;
}

bool TBarManager::LoadLayout(const QByteArray &Layout)
{
    recordDesign();
    // From now on AddBar and DeleteBar keep the recorded design; otherwise it would be taken anew
    // from the loaded layout.
    m_shown = true;
    QDataStream s(Layout);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    qint32 fixedCount = 0;
    s >> magic >> fixedCount;
    // The count comes from stored data, so it is limited to 0 to 1000 before the loop relies on
    // it.
    if (s.status() != QDataStream::Ok || magic != kLayoutMagic || fixedCount < 0 || fixedCount > 1000)
        return false;
    QList<QPair<QString, bool>> fixed;
    for (int i = 0; i < fixedCount; ++i) {
        QString name;
        bool visible = true;
        s >> name >> visible;
        fixed.append({name, visible});
    }
    QByteArray state;
    s >> state;
    if (s.status() != QDataStream::Ok)
        return false;
    // Restoring moves many bars in turn. Events are held back until all of them are in place, and
    // then each bar is compared once with its last reported state.
    m_loading = true;
    const bool restored = m_host->restoreState(state, kStateVersion);
    // Visibility in the fixed area is applied only when Qt accepted the state, so a refused layout
    // leaves it alone. Names that no longer exist are skipped.
    if (restored)
        for (const auto &[name, visible] : fixed)
            if (TBar *bar = BarByName(name))
                bar->m_widget->setVisible(visible);
    m_loading = false;
    if (!restored)
        return false;
    for (auto &bar : m_bars)
        barStateMaybeChanged(bar.get());
    return true;
}

void TBarManager::ResetToDesign()
{
    // If no design has been recorded yet, the present layout becomes the design and loading it
    // changes nothing.
    recordDesign();
    LoadLayout(m_design);
}

void TBarManager::SaveToRegistry(const QString &Path) const
{
    recordDesign();
    Registry reg;
    if (reg.openKey(Path, true))
        reg.writeBinaryData(QString::fromLatin1(LAYOUT_VALUE), SaveLayout());
}

bool TBarManager::LoadFromRegistry(const QString &Path)
{
    Registry reg;
    if (!reg.openKey(Path, false))
        return false;
    const std::optional<QByteArray> layout = reg.tryReadBinary(QString::fromLatin1(LAYOUT_VALUE));
    // A missing value answers false and leaves the bars as they are, the same as a layout that is
    // refused.
    return layout && LoadLayout(*layout);
}

// A restored layout can hide a bar whose show command is disabled, which the user could not bring
// back; call this after loading.
void TBarManager::ShowHiddenNonClosableBars()
{
    for (auto &bar : m_bars)
        if (!bar->AllowClose() && !bar->Visible())
            bar->SetVisible(true);
}

// ---- free helpers -------------------------------------------------------------------------------

int GetBarDockExtent(const TBar *Bar)
{
    if (!Bar || !Bar->Visible())
        return 0;
    TDockControl *dock = Bar->DockControl();
    // A floating bar has no neighbouring rows, so its client height is taken instead.
    if (!dock)
        return Bar->FloatClientHeight();
    const bool horizontal = dock->Align() == dsTop || dock->Align() == dsBottom;
    // Rows are counted away from the dock's edge: by top offset on horizontal docks and by left
    // offset on vertical ones.
    auto position = [horizontal](const TBar *b) { return horizontal ? b->DockedTop() : b->DockedLeft(); };
    const int own = position(Bar);
    int next = own;
    for (TBar *other : dock->Bars()) {
        if (other == Bar)
            continue;
        const int p = position(other);
        // Looks for the nearest row beyond the bar's own; next equal to own means none has been
        // found yet. With rows at 0, 26 and 54, a bar at 26 finds 54 and gets 28. Bars in the same
        // row have p equal to own and are ignored.
        if (p > own && (next == own || p < next))
            next = p;
    }
    return next != own ? next - own : own;
}

int CountDockedBars(const TDockControl *Dock)
{
    // Bars() leaves out hidden and floating bars, so only those now visible in the dock are
    // counted; a null dock counts as empty.
    return Dock ? int(Dock->Bars().size()) : 0;
}

#include "Bars.moc"
