/*
 * Turns Qt's enter and leave events into two optional callbacks, with a flag that drops repeated
 * enters and unmatched leaves.
 */
#include "shell/VPanel.h"

#include <QEnterEvent>

TVPanel::TVPanel(QWidget *Parent) : QFrame(Parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TVPanel::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TVPanel::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TVPanel::enterEvent(QEnterEvent *Event)
{
    QFrame::enterEvent(Event);
    if (m_mouseInside)
        return;
    MouseEnter();
    // Set after the callback, which therefore still sees MouseInside() as false.
    m_mouseInside = true;
}

void TVPanel::leaveEvent(QEvent *Event)
{
    QFrame::leaveEvent(Event);
    if (!m_mouseInside)
        return;
    MouseLeave();
    m_mouseInside = false;
}
