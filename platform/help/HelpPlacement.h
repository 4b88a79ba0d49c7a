#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Where the help window goes: beside the window that asked for it, so that both stay usable and
// help covers neither that window's buttons nor its menus and toolbars. Rectangles are window
// frames in global coordinates.

// The frame for help of size Wanted on the available Screen: right of the Opener's frame, else
// left of it, else below or above it, where it fits whole; otherwise on the side with the most
// room when that leaves at least Least, shrunk to it. When the opener leaves no such room (a main
// window across the screen), the same beside KeepClear, the part of the opener help must not
// cover. Help is aligned with the opener's top (beside it) or its right edge (below or above).
// Last, the screen's bottom right corner.
QRect PlaceBeside(const QRect &Screen, const QRect &Opener, const QRect &KeepClear, QSize Wanted, QSize Least);

// The part of Window that help must not cover, in global coordinates: its menu bar and toolbars,
// or else its push buttons (a dialog's OK, Cancel and Help); its whole frame without either.
QRect KeepClearOf(const QWidget *Window);
