/*
 * Compares the size of each caption in a window with the room its control has, and lists those
 * that do not fit with both sizes.
 */
#include "tests/support/CaptionsFit.h"

#include "platform/classes/FontFit.h"

#include <QWidget>

QStringList ClippedCaptions(const QWidget *Window)
{
    QStringList out;
    QList<const QWidget *> controls{Window};
    // isVisibleTo also holds before Window itself is shown; child windows are left out.
    for (const QWidget *w : Window->findChildren<QWidget *>())
        if (w->isVisibleTo(Window) && !w->isWindow())
            controls << w;
    for (const QWidget *w : controls) {
        const TCaptionRoom caption = CaptionRoom(w);
        if (caption.HasText() && !caption.Fits())
            out << QStringLiteral("%1: needs %2 x %3, has %4 x %5")
                       .arg(w->objectName())
                       .arg(caption.Text.width())
                       .arg(caption.Text.height())
                       .arg(caption.Room.width())
                       .arg(caption.Room.height());
    }
    return out;
}
