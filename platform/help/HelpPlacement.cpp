/*
 * Chooses a screen rectangle for the help frame that leaves the asking window usable. KeepClearOf
 * measures the part of that window to leave uncovered, and PlaceBeside falls back on that part
 * when the whole window leaves too little room. Both searches go through beside, which tries the
 * strips of screen around a rectangle. Nothing is moved here: the caller applies the result.
 */
#include "platform/help/HelpPlacement.h"

#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

enum class Side { Right, Left, Below, Above };
constexpr Side kSides[] = {Side::Right, Side::Left, Side::Below, Side::Above};

// The screen's room on one side of Around.
QRect roomBeside(const QRect &Screen, const QRect &Around, Side S)
{
    // QRect's right and bottom are the last pixels inside, hence the steps of one. An Around
    // ending at x 1919 on a screen that ends there too gives a strip from 1920, of width 0.
    switch (S) {
    case Side::Right:
        return QRect(QPoint(Around.right() + 1, Screen.top()), Screen.bottomRight());
    case Side::Left:
        return QRect(Screen.topLeft(), QPoint(Around.left() - 1, Screen.bottom()));
    case Side::Below:
        return QRect(QPoint(Screen.left(), Around.bottom() + 1), Screen.bottomRight());
    case Side::Above:
        break;
    }
    return QRect(Screen.topLeft(), QPoint(Screen.right(), Around.top() - 1));
}

// A frame of Size (as much of it as Room holds) in Room, next to Around: level with its top
// beside it, with its right edge below or above it.
QRect placeIn(const QRect &Room, const QRect &Around, Side S, QSize Size)
{
    // Cutting to the room keeps lastX and lastY from falling before its left and top, as
    // std::clamp needs ordered bounds. With Room.right() 1919 and width 640, lastX is 1280.
    Size = Size.boundedTo(Room.size());
    const int lastX = Room.right() - Size.width() + 1;
    const int lastY = Room.bottom() - Size.height() + 1;
    QPoint at;
    if (S == Side::Right || S == Side::Left)
        at = QPoint(S == Side::Right ? Room.left() : lastX, std::clamp(Around.top(), Room.top(), lastY));
    else
        at = QPoint(std::clamp(Around.right() - Size.width() + 1, Room.left(), lastX), S == Side::Below ? Room.top() : lastY);
    return QRect(at, Size);
}

std::optional<QRect> beside(const QRect &Screen, const QRect &Around, QSize Wanted, QSize Least)
{
    // The first side in kSides order that holds the whole frame wins, even if a later one is
    // larger.
    for (Side s : kSides) {
        const QRect room = roomBeside(Screen, Around, s);
        if (room.width() >= Wanted.width() && room.height() >= Wanted.height())
            return placeIn(room, Around, s, Wanted);
    }
    std::optional<QRect> best;
    for (Side s : kSides) {
        const QRect room = roomBeside(Screen, Around, s);
        const QSize size = Wanted.boundedTo(room.size());
        if (size.width() < Least.width() || size.height() < Least.height())
            continue;
        // The largest shrunk area wins and a tie keeps the earlier side. 64 bits keep the product
        // from overflowing an int.
        if (!best || qint64(size.width()) * size.height() > qint64(best->width()) * best->height())
            best = placeIn(room, Around, s, size);
    }
    return best;
}

// The rectangle of a control in global coordinates.
QRect globalRect(const QWidget *Control)
{
    return QRect(Control->mapToGlobal(QPoint(0, 0)), Control->size());
}

// Whether Control belongs to a child window inside Window (an MDI child's own bars and buttons).
bool inChildWindow(const QWidget *Control, const QWidget *Window)
{
    // The walk stops at Window, so the controls of a Window that is itself an MDI child still
    // count.
    for (const QWidget *w = Control->parentWidget(); w && w != Window; w = w->parentWidget())
        if (qobject_cast<const QMdiSubWindow *>(w))
            return true;
    return false;
}

} // namespace

QRect PlaceBeside(const QRect &Screen, const QRect &Opener, const QRect &KeepClear, QSize Wanted, QSize Least)
{
    Wanted = Wanted.boundedTo(Screen.size());
    // Keeps the minimum from exceeding a Wanted just cut to the screen.
    Least = Least.boundedTo(Wanted);
    if (const std::optional<QRect> r = beside(Screen, Opener, Wanted, Least))
        return *r;
    // An equal rectangle would only repeat the search that has just failed.
    if (!KeepClear.isEmpty() && KeepClear != Opener)
        if (const std::optional<QRect> r = beside(Screen, KeepClear, Wanted, Least))
            return *r;
    return QRect(Screen.bottomRight() - QPoint(Wanted.width() - 1, Wanted.height() - 1), Wanted);
}

QRect KeepClearOf(const QWidget *Window)
{
    if (!Window)
        return QRect();
    const QRect frame = Window->frameGeometry();
    QRect bars, buttons;
    for (const QWidget *w : Window->findChildren<QWidget *>()) {
        if (!w->isVisible() || inChildWindow(w, Window))
            continue;
        if (qobject_cast<const QMenuBar *>(w) || qobject_cast<const QToolBar *>(w))
            bars |= globalRect(w);
        else if (qobject_cast<const QPushButton *>(w))
            buttons |= globalRect(w);
    }
    if (!bars.isEmpty()) {
        // The band of the menus across the window, its title bar included.
        bars.setLeft(frame.left());
        bars.setRight(frame.right());
        bars.setTop(frame.top());
        return bars;
    }
    return buttons.isEmpty() ? frame : buttons;
}
