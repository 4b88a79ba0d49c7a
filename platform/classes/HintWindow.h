#pragma once

#include <QPoint>
#include <QString>

class QLabel;

// Shows Hint in the hint window Window (a top-level label), wrapped at MaxWidth pixels of text,
// with its top-left corner at the global point At.
void ActivateHint(QLabel *Window, const QString &Hint, const QPoint &At, int MaxWidth);
