#include "platform/classes/DragDrop.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace {
QList<QPointer<TDragControl>> &attached()
{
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
    m_dragging = true;
    if (OnStartDrag)
        OnStartDrag(m_control);
}

TDragControl *TDragControl::targetAt(const QPoint &GlobalPos, QPoint &Local) const
{
    // The last attached control that contains the point wins: controls made later lie on top.
    auto &list = attached();
    list.removeAll(nullptr);
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        TDragControl *d = *it;
        QWidget *w = d->m_control;
        if (!w || !w->isVisible() || w->window() != m_control->window())
            continue;
        const QPoint p = w->mapFromGlobal(GlobalPos);
        if (!w->rect().contains(p))
            continue;
        bool accept = false;
        if (d->OnDragOver)
            d->OnDragOver(w, m_control, p, accept);
        if (!accept)
            return nullptr;
        Local = p;
        return d;
    }
    return nullptr;
}

void TDragControl::endDrag(const QPoint &GlobalPos)
{
    m_dragging = false;
    QPoint local;
    TDragControl *target = targetAt(GlobalPos, local);
    QPointer<TDragControl> self(this);
    if (target && target->OnDragDrop)
        target->OnDragDrop(target->m_control, m_control, local);
    if (self && OnEndDrag)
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
        if (!m_dragging && m_pressed && DragAutomatic
            && (global - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
            BeginDrag();
        if (m_dragging) {
            QPoint local;
            const bool over = targetAt(global, local) != nullptr;
            m_control->setCursor(over ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
            return true; // the source does not rubber-band select while dragging
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(Event);
        m_pressed = false;
        if (m_dragging && e->button() == Qt::LeftButton) {
            m_control->unsetCursor();
            endDrag(e->globalPosition().toPoint());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
