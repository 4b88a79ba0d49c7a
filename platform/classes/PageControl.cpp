#include "platform/classes/PageControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

TPageControl::TPageControl(QWidget *Parent) : QTabWidget(Parent)
{
    tabBar()->installEventFilter(this);
    installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, [this](int) {
        if (OnChange)
            OnChange(this);
    });
}

bool TPageControl::AllowChange()
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    return allow;
}

bool TPageControl::eventFilter(QObject *Watched, QEvent *Event)
{
    // The tab bar changes the page on a press, a wheel turn or a key; each is asked about first.
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (Watched == tabBar()) {
            auto *e = static_cast<QMouseEvent *>(Event);
            const int index = tabBar()->tabAt(e->position().toPoint());
            if (e->button() == Qt::LeftButton && index >= 0 && index != currentIndex() && !AllowChange())
                return true;
        }
        break;
    case QEvent::Wheel:
        if (Watched == tabBar() && !AllowChange())
            return true;
        break;
    case QEvent::KeyPress: {
        auto *e = static_cast<QKeyEvent *>(Event);
        const bool ctrlTab = (e->modifiers() & Qt::ControlModifier) &&
                             (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab ||
                              e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown);
        const bool barKey = Watched == tabBar() &&
                            (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right || e->key() == Qt::Key_Home ||
                             e->key() == Qt::Key_End);
        if ((ctrlTab || barKey) && !AllowChange())
            return true;
        break;
    }
    default:
        break;
    }
    return QTabWidget::eventFilter(Watched, Event);
}
