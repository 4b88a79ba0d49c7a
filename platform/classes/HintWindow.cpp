/*
 * Fits a label to its wrapped text, then moves and shows it.
 */
#include "platform/classes/HintWindow.h"

#include <QFontMetrics>
#include <QLabel>

void ActivateHint(QLabel *Window, const QString &Hint, const QPoint &At, int MaxWidth)
{
    Window->setText(Hint);
    const QFontMetrics fm(Window->font());
    const QRect text = fm.boundingRect(QRect(0, 0, MaxWidth, 10000), Qt::TextWordWrap, Hint);
    // Margin and frame lie on both sides: margin 2 and frame 1 give 2 * 3 + 2 = 8.
    const int frame = 2 * (Window->margin() + Window->frameWidth()) + 2;
    Window->resize(text.width() + frame, text.height() + frame);
    Window->move(At);
    Window->show();
}
