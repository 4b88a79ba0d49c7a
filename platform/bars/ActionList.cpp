#include "platform/bars/ActionList.h"

#include "platform/classes/Application.h"
#include "platform/classes/ImageSource.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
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
    if (!dispatcher || dispatcher == hooked)
        return;
    hooked = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [] {
        static bool running = false;
        if (running)
            return;
        running = true;
        UpdateActionListsNow();
        running = false;
    });
}

QWidget *ownerWidget(const QObject *List)
{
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
    if (QWidget *owner = ownerWidget(List))
        owner->addAction(this);
    connect(this, &QAction::triggered, this, [this] { RunGuarded([this] { Execute(); }); });
}

void TAction::SetImageIndex(int Value)
{
    m_imageIndex = Value;
    RefreshImage();
}

void TAction::RefreshImage()
{
    IImageSource *images = m_list ? m_list->Images() : nullptr;
    if (!images || m_imageIndex < 0 || m_imageIndex >= images->ImageCount()) {
        setIcon(QIcon());
        return;
    }
    QIcon icon(QPixmap::fromImage(images->ImageAt(m_imageIndex)));
    icon.addPixmap(QPixmap::fromImage(images->DisabledImageAt(m_imageIndex)), QIcon::Disabled);
    setIcon(icon);
}

bool TAction::Execute()
{
    if (!isEnabled() || (m_list && m_list->Suspended()))
        return false;
    bool handled = false;
    if (m_list && m_list->OnExecute)
        m_list->OnExecute(this, handled);
    if (handled)
        return true;
    if (OnExecute) {
        OnExecute(this);
        return true;
    }
    return false;
}

bool TAction::Update()
{
    bool handled = false;
    if (m_list && m_list->OnUpdate)
        m_list->OnUpdate(this, handled);
    if (handled)
        return true;
    if (OnUpdate) {
        OnUpdate(this);
        return true;
    }
    return false;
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
