#pragma once

#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QWidget;

// Where the pointer is with respect to a target while a drag passes over it.
enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };

// Drags inside the program, in the class library's protocol: a control whose drag mode is
// automatic starts a drag when the left button is pressed on it and the mouse moves a few pixels;
// while the mouse moves, the control under it is asked whether it accepts the source (DragOver);
// releasing over a control that accepts drops there (DragDrop); the source hears the end
// (EndDrag, with the target or nullptr). Built on plain mouse events of the source (Qt sends the
// moves and the release of a press to the pressed widget), so a test's press, moves and release
// drive a whole drag. QDrag and MIME data are for drags that leave the program.
//
// A target hears DragOver with dsDragEnter when the pointer comes onto it, dsDragMove while it
// moves there and dsDragLeave when it goes off it or the button is released; the source shows
// DragCursor while the target under the pointer accepts, a refusing cursor otherwise.
class TDragControl : public QObject
{
    Q_OBJECT
public:
    // The drag side of Control; its mouse events come from EventSource (a scroll area's
    // viewport), Control itself when nullptr. Owned by Control.
    static TDragControl *Attach(QWidget *Control, QWidget *EventSource = nullptr);
    // The one attached to Control, or nullptr.
    static TDragControl *Of(const QWidget *Control);

    QWidget *Control() const { return m_control; }

    // Whether a press and move on the control starts a drag by itself.
    bool DragAutomatic = false;

    // Positions are in the receiving control's coordinates.
    // The source: a drag begins.
    std::function<void(QWidget *Sender)> OnStartDrag;
    // The cursor the source shows over a target that accepts.
    QCursor DragCursor = QCursor(Qt::DragMoveCursor);

    // A target: whether it takes Source at Pos (False when not assigned; the answer to a leave
    // is not used).
    std::function<void(QWidget *Sender, QWidget *Source, const QPoint &Pos, TDragState State, bool &Accept)>
        OnDragOver;
    // A target that accepted: the drop.
    std::function<void(QWidget *Sender, QWidget *Source, const QPoint &Pos)> OnDragDrop;
    // The source: the drag ended over Target (nullptr when nothing took it).
    std::function<void(QWidget *Sender, QWidget *Target, const QPoint &Pos)> OnEndDrag;

    // Starts a drag by code (the next moves and the release of the mouse drive it).
    void BeginDrag();
    bool Dragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TDragControl(QWidget *Control, QWidget *EventSource);
    // The attached control under GlobalPos that takes the drag (nullptr when none does), and the
    // position in its coordinates.
    TDragControl *controlAt(const QPoint &GlobalPos) const;
    // Moves the drag to GlobalPos: leave and enter when the control under it changed, else move.
    void dragTo(const QPoint &GlobalPos);
    void leaveTarget(const QPoint &GlobalPos);
    void endDrag(const QPoint &GlobalPos);

    QPointer<QWidget> m_control;
    QPointer<QWidget> m_eventSource;
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_dragging = false;
    // The control the pointer is over during the drag, and whether it accepted last.
    QPointer<TDragControl> m_over;
    bool m_accepted = false;
};
