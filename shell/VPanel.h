#pragma once

#include <QFrame>
#include <functional>

// A panel that tells its owner when the mouse enters and leaves it: each entry is reported once,
// and a leave only after an entry. It shows the hand cursor.
class TVPanel : public QFrame
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    explicit TVPanel(QWidget *Parent = nullptr);

    bool MouseInside() const { return m_mouseInside; }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    // Raise the events.
    virtual void MouseEnter();
    virtual void MouseLeave();

    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;

private:
    bool m_mouseInside = false;
};
