/*
 * Runs drags between widgets of one window from the plain mouse events of the source. Each
 * widget's drag object filters its event source and joins a shared list, which is searched on each
 * move for the target under the pointer. A press is remembered, a long enough move starts the
 * drag, further moves ask the target for its answer, and the left release settles the drop from
 * the last answer. The source's object keeps the drag's state; the target's object only supplies
 * handlers.
 */
#include "platform/classes/DragDrop.h"

#include "platform/classes/RunCommand.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace {
QList<QPointer<TDragControl>> &attached()
{
    // The list owns nothing: an entry turns null when its control takes the drag object down with
    // it.
    static QList<QPointer<TDragControl>> list;
    return list;
}
} // namespace

TDragControl::TDragControl(QWidget *Control, QWidget *EventSource)
    : QObject(Control), m_control(Control), m_eventSource(EventSource ? EventSource : Control)
{
    m_eventSource->installEventFilter(this);
    attached().append(this);
}

TDragControl *TDragControl::Attach(QWidget *Control, QWidget *EventSource)
{
    // A repeated call returns the first object and does not look at its EventSource.
    if (auto *existing = Of(Control))
        return existing;
    return new TDragControl(Control, EventSource);
}

TDragControl *TDragControl::Of(const QWidget *Control)
{
    for (const auto &d : attached())
        if (d && d->m_control == Control)
            return d;
    return nullptr;
}

void TDragControl::BeginDrag()
{
    if (m_dragging)
        return;
    // Set before the handler runs, so Dragging() is already true inside OnStartDrag.
    m_dragging = true;
    if (OnStartDrag)
        OnStartDrag(m_control);
}

TDragControl *TDragControl::controlAt(const QPoint &GlobalPos) const
{
    // The last attached control that contains the point wins: controls made later lie on top.
    auto &list = attached();
    // Without this purge the loop below would dereference null entries.
    list.removeAll(nullptr);
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        TDragControl *d = *it;
        QWidget *w = d->m_control;
        // The source itself is not excluded, so it can be its own target.
        if (!w || !w->isVisible() || w->window() != m_control->window())
            continue;
        if (w->rect().contains(w->mapFromGlobal(GlobalPos)))
            return d;
    }
    return nullptr;
}

void TDragControl::leaveTarget(const QPoint &GlobalPos)
{
    QPointer<TDragControl> over = m_over;
    // The state is cleared before the handler runs; the local pointer still reaches the old
    // target.
    m_over = nullptr;
    m_accepted = false;
    if (over && over->m_control && over->OnDragOver) {
        bool ignored = false;
        over->OnDragOver(over->m_control, m_control, over->m_control->mapFromGlobal(GlobalPos),
                         TDragState::dsDragLeave, ignored);
    }
}

void TDragControl::dragTo(const QPoint &GlobalPos)
{
    TDragControl *target = controlAt(GlobalPos);
    // Compared before leaveTarget, which resets m_over.
    const bool entering = target != m_over;
    if (entering)
        leaveTarget(GlobalPos);
    m_over = target;
    // Stays false without a target or handler, which means refusal.
    m_accepted = false;
    if (target && target->OnDragOver)
        target->OnDragOver(target->m_control, m_control, target->m_control->mapFromGlobal(GlobalPos),
                           entering ? TDragState::dsDragEnter : TDragState::dsDragMove, m_accepted);
    if (m_control) {
        if (m_accepted)
            m_control->setCursor(DragCursor);
        else
            m_control->setCursor(Qt::ForbiddenCursor);
    }
}

void TDragControl::endDrag(const QPoint &GlobalPos)
{
    // The release is one more move: the answer given there decides whether the drop happens.
    dragTo(GlobalPos);
    m_dragging = false;
    // Taken now because leaveTarget wipes m_over and m_accepted; the target therefore hears the
    // leave before the drop.
    QPointer<TDragControl> target = m_accepted ? m_over : nullptr;
    QPoint local;
    if (target)
        local = target->m_control->mapFromGlobal(GlobalPos);
    leaveTarget(GlobalPos);
    if (m_control)
        m_control->unsetCursor();
    // The drop handler may delete the source widget and this child with it, so members are read
    // afterwards only if self survives.
    QPointer<TDragControl> self(this);
    if (target && target->m_control && target->OnDragDrop)
        target->OnDragDrop(target->m_control, m_control, local);
    if (self && m_control && OnEndDrag)
        OnEndDrag(m_control, target ? target->m_control.data() : nullptr,
                  target ? local : m_control->mapFromGlobal(GlobalPos));
}

bool TDragControl::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != m_eventSource || !m_control)
        return false;
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(Event);
        if (e->button() == Qt::LeftButton) {
            m_pressed = true;
            m_pressPos = e->globalPosition().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(Event);
        const QPoint global = e->globalPosition().toPoint();
        // The distance is the sum of both axes: with a limit of 10, 6 across and 4 down is enough.
        if (!m_dragging && m_pressed && DragAutomatic
            && (global - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
            RunShowingErrors([this] { BeginDrag(); });
        // The move that starts a drag also lands here, as do moves after a BeginDrag by code,
        // which needs no press.
        if (m_dragging) {
            RunShowingErrors([this, global] { dragTo(global); });
            return true; // the source does not rubber-band select while dragging
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(Event);
        m_pressed = false;
        if (m_dragging && e->button() == Qt::LeftButton) {
            // A refused drop ends the drag all the same; the release is the drag's, not the source's.
            RunShowingErrors([this, e] { endDrag(e->globalPosition().toPoint()); });
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
