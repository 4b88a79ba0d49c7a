#pragma once

#include <QStringList>

class QWidget;

// The captions that Window's shown controls cut off at their fonts (labels, buttons, check boxes,
// group box titles, tab rows, the kit's own captions), each as its control's name and text; empty
// when every text fits its room.
QStringList ClippedCaptions(const QWidget *Window);
