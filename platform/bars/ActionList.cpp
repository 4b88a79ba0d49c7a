/*
 * Runs named commands and refreshes their state when the application goes idle. Lists enter
 * themselves in a global list when built; the dispatcher's aboutToBlock signal walks it and
 * updates the actions of visible windows. A triggered action goes through RunCommand to Execute,
 * which calls the start handlers, then the list's handler and, unless that handled it, the
 * action's own. For a key that several actions claim, the widgets from the focus outwards decide
 * which is triggered. The shared lists are plain statics without locks, so all of this belongs to
 * the GUI thread.
 */
#include "platform/bars/ActionList.h"

#include "platform/classes/Application.h"
#include "platform/classes/ImageSource.h"
#include "platform/classes/RunCommand.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QShortcutEvent>
#include <QCoreApplication>
#include <QWidget>

namespace {

QList<QPointer<TActionList>> &allLists()
{
    static QList<QPointer<TActionList>> lists;
    return lists;
}

// The idle pass: the event loop is about to wait for the next event.
void hookIdle()
{
    static QPointer<QAbstractEventDispatcher> hooked;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // Without a dispatcher nothing is hooked, and the next list built tries again. The QPointer
    // turns null when a dispatcher is destroyed, so a new one gets its own connection, while the
    // same one is not connected twice.
    if (!dispatcher || dispatcher == hooked)
        return;
    hooked = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [] {
        // An update handler may run a nested event loop, such as a dialog, which would raise
        // aboutToBlock again; the flag keeps the pass from entering itself.
        static bool running = false;
        if (running)
            return;
        running = true;
        UpdateActionListsNow();
        running = false;
    });
}

struct TCommandStartHandler {
    QPointer<QObject> owner;
    std::function<void()> handler;
};

QList<TCommandStartHandler> &commandStartHandlers()
{
    static QList<TCommandStartHandler> handlers;
    return handlers;
}

QWidget *ownerWidget(const QObject *List)
{
    // The search starts at the list's parent and takes the nearest widget; a list without a widget
    // above it gets null.
    for (QObject *o = List ? List->parent() : nullptr; o; o = o->parent())
        if (o->isWidgetType())
            return static_cast<QWidget *>(o);
    return nullptr;
}

} // namespace

// ---- TAction ----

TAction::TAction(TActionList *List, const QString &Name) : QAction(List), m_list(List)
{
    setObjectName(Name);
    setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut with this context works only through a widget the action was added to, so without
    // this step the key would do nothing.
    if (QWidget *owner = ownerWidget(List))
        owner->addAction(this);
    connect(this, &QAction::triggered, this, [this] { RunCommand([this] { Execute(); }); });
    RefreshImage();
}

void TAction::SetImageIndex(int Value)
{
    m_imageIndex = Value;
    RefreshImage();
}

void TAction::RefreshImage()
{
    QIcon icon = ImageSourceIcon(m_list ? m_list->Images() : nullptr, m_imageIndex);
    // A command without an image of its own shows the program's picture of that command.
    if (icon.isNull())
        icon = CommandIcon(objectName());
    setIcon(icon);
}

bool TAction::event(QEvent *Event)
{
    return HandleAmbiguousShortcut(this, Event) || QAction::event(Event);
}

bool TAction::runHandlers(const TListHandler &ListHandler, const std::function<void(TAction *)> &OwnHandler)
{
    bool handled = false;
    if (ListHandler)
        ListHandler(this, handled);
    // Handled starts as false and only the list's handler can set it. If it does, the action's own
    // handler is skipped; otherwise the own handler runs and its mere presence counts as handled.
    if (handled)
        return true;
    if (OwnHandler) {
        OwnHandler(this);
        return true;
    }
    return false;
}

bool TAction::Execute()
{
    // This check comes before the start handlers, so a disabled or suspended command does not end
    // an edit in progress.
    if (!isEnabled() || (m_list && m_list->Suspended()))
        return false;
    NotifyCommandStart();
    return runHandlers(m_list ? m_list->OnExecute : TListHandler(), OnExecute);
}

bool TAction::Update()
{
    return runHandlers(m_list ? m_list->OnUpdate : TListHandler(), OnUpdate);
}

// ---- TActionList ----

TActionList::TActionList(QObject *Owner, const QString &Name) : QObject(Owner)
{
    setObjectName(Name);
    allLists() << this;
    hookIdle();
}

TActionList::~TActionList()
{
    // The QPointer still matches here; it turns null only later, in the QObject destructor, and a
    // null entry could no longer be found by address.
    allLists().removeAll(this);
}

QList<TAction *> TActionList::Actions() const
{
    return findChildren<TAction *>(QString(), Qt::FindDirectChildrenOnly);
}

TAction *TActionList::ActionByName(const QString &Name) const
{
    for (TAction *action : Actions())
        if (action->objectName().compare(Name, Qt::CaseInsensitive) == 0)
            return action;
    return nullptr;
}

TAction *TActionList::AddAction(const QString &Name, const QString &Caption, const QKeySequence &ShortCut,
                                int ImageIndex)
{
    auto *action = new TAction(this, Name);
    action->setText(Caption);
    action->setShortcut(ShortCut);
    action->SetImageIndex(ImageIndex);
    return action;
}

void TActionList::SetImages(IImageSource *Value)
{
    m_images = Value;
    // An image source that is also a QObject is watched, so Images() answers null once it is
    // freed. Any other source must outlive the list.
    m_imagesObject = dynamic_cast<QObject *>(Value);
    m_imagesIsObject = m_imagesObject != nullptr;
    for (TAction *action : Actions())
        action->RefreshImage();
}

void TActionList::UpdateActions()
{
    if (m_suspended)
        return;
    for (TAction *action : Actions())
        RunGuarded([action] { action->Update(); });
}

bool TActionList::WindowVisible() const
{
    QWidget *owner = ownerWidget(this);
    return !owner || owner->isVisible();
}

void UpdateActionListsNow()
{
    // A handler may free lists or make new ones: walk a copy.
    const QList<QPointer<TActionList>> lists = allLists();
    for (const QPointer<TActionList> &list : lists)
        if (list && list->WindowVisible())
            list->UpdateActions();
}

void AddCommandStartHandler(QObject *Owner, std::function<void()> Handler)
{
    if (Owner && Handler)
        commandStartHandlers().append({Owner, std::move(Handler)});
}

void NotifyCommandStart()
{
    QList<TCommandStartHandler> &handlers = commandStartHandlers();
    // Dead entries are dropped first. The owner is still checked again in the walk below, because
    // one handler may free the owner of a later one.
    handlers.removeIf([](const TCommandStartHandler &H) { return !H.owner; });
    // A handler may add others: walk a copy.
    const QList<TCommandStartHandler> current = handlers;
    for (const TCommandStartHandler &h : current)
        if (h.owner)
            h.handler();
}

bool HandleAmbiguousShortcut(QAction *Receiver, QEvent *Event)
{
    if (Event->type() != QEvent::Shortcut || !static_cast<QShortcutEvent *>(Event)->isAmbiguous())
        return false;
    // No window on the focus's way has the key: a command that works in every window runs
    // (keys that two of those share are the user's doing; one of them is better than none).
    if (!TriggerInnermostShortcut(static_cast<QShortcutEvent *>(Event)) && Receiver
        && Receiver->shortcutContext() == Qt::ApplicationShortcut && Receiver->isEnabled())
        Receiver->trigger();
    // The event counts as handled even when no command ran, so it goes no further.
    return true;
}

bool TriggerInnermostShortcut(const QShortcutEvent *Event)
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        // Only enabled actions are considered, so a disabled one on an inner widget leaves the key
        // to an outer widget.
        for (QAction *action : w->actions())
            if (action->isEnabled() && action->shortcuts().contains(Event->key())) {
                action->trigger();
                return true;
            }
        // The walk ends with the window itself, whose actions have been tried by now; a parent
        // window behind a dialog is not asked.
        if (w->isWindow())
            break;
    }
    return false;
}
