#pragma once

#include <QPoint>
#include <Qt>

class QWidget;

// A single click as the X server delivers it under a window manager, to a window that may not be
// the active one: the pointer enters the window and moves onto the point, the window manager
// activates the window, then the press and the release come. Every event goes through the window
// system's queue to the top-level window, which routes it to the widget under the pointer (mouse
// grabs, popups, modality and focus as in the running program), unlike a synthesized event sent
// straight to the widget. Pos is in Target's coordinates.
void RealClick(QWidget *Target, const QPoint &Pos, Qt::MouseButton Button = Qt::LeftButton,
               Qt::KeyboardModifiers Modifiers = Qt::NoModifier);

// Makes another top-level window the active one, so that the next click lands on a window that is
// not focused; it stays until the end of the test program.
void ActivateOtherWindow();
