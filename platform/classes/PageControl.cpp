/*
 * Puts a veto in front of the page changes a user makes, by filtering events before QTabWidget and
 * its tab bar act on them. The filter works out which page an event would lead to and AllowChange
 * puts that page to OnChanging. A refusal swallows the event; otherwise it travels on and Qt
 * itself changes the page, after which currentChanged runs OnChange.
 */
#include "platform/classes/PageControl.h"

#include "platform/classes/Application.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <QMouseEvent>
#include <QTabBar>

TPageControl::TPageControl(QWidget *Parent) : QTabWidget(Parent)
{
    tabBar()->installEventFilter(this);
    // The widget watches itself too: Ctrl+Tab pressed inside a page is handled by QTabWidget's own
    // key handler, not by the bar.
    installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, [this](int) {
        if (OnChange)
            OnChange(this);
    });
}

bool TPageControl::AllowChange(int NewIndex)
{
    bool allow = true;
    if (!OnChanging)
        return allow;
    m_newIndex = NewIndex;
    try {
        OnChanging(this, allow);
    } catch (const std::exception &e) {
        allow = false;
        ApplicationShowException(e);
    }
    // Reached after a caught exception as well, so NewPageIndex falls back to -1 either way.
    m_newIndex = -1;
    return allow;
}

int TPageControl::StepIndex(int Step, bool Wrap) const
{
    const int n = count();
    int i = currentIndex();
    // At most n steps, so a wrapping search ends even when no tab qualifies; without pages the
    // modulo by n is never reached.
    for (int k = 0; k < n; ++k) {
        i += Step;
        if (Wrap)
            i = (i + n) % n;
        // Only a search without wrapping gets here: with wrapping, stepping back from 0 among 4
        // pages gives (-1 + 4) % 4 = 3.
        if (i < 0 || i >= n)
            return -1;
        if (isTabVisible(i) && isTabEnabled(i))
            return i == currentIndex() ? -1 : i;
    }
    return -1;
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
            // A press beside the tabs or on the current one moves nowhere, so nobody is asked.
            if (e->button() == Qt::LeftButton && index >= 0 && index != currentIndex() && !AllowChange(index))
                return true;
        }
        break;
    case QEvent::Wheel:
        if (Watched == tabBar() && !AllowChange(StepIndex(static_cast<QWheelEvent *>(Event)->angleDelta().y() > 0 ? -1 : 1, false)))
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
        if (ctrlTab || barKey) {
            const bool back = e->key() == Qt::Key_Backtab || e->key() == Qt::Key_PageUp || e->key() == Qt::Key_Left
                              || (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ShiftModifier));
            // Ctrl combinations wrap round at the ends, plain arrows stop there.
            int target = StepIndex(back ? -1 : 1, ctrlTab);
            if (e->key() == Qt::Key_Home || e->key() == Qt::Key_End) {
                target = -1;
                for (int i = 0; i < count(); ++i) {
                    // End searches from the back: with 5 pages, i = 0 looks at page 4.
                    const int j = e->key() == Qt::Key_Home ? i : count() - 1 - i;
                    if (isTabVisible(j) && isTabEnabled(j)) {
                        target = j == currentIndex() ? -1 : j;
                        break;
                    }
                }
            }
            if (!AllowChange(target))
                return true;
        }
        break;
    }
    default:
        break;
    }
    return QTabWidget::eventFilter(Watched, Event);
}
