/*
 * Lets the user drag the gap between a dock and the central widget, and sets how deep a docked
 * container bar is. The splitter filters the host's mouse events: a left press inside
 * SeparatorRect starts a drag, and each move and the release go through DragTo, which turns the
 * pointer position into a dock size and offers it to OnCanResize. The splitter resizes nothing
 * itself. The free functions at the end do the resizing through QMainWindow::resizeDocks, at once
 * or after the host's first showing.
 */
#include "platform/bars/DockSplitter.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTimer>

TDockSplitter::TDockSplitter(TBarManager *Manager, TDockControl *Dock, const QString &Name)
    : QObject(Manager), m_manager(Manager), m_dock(Dock)
{
    setObjectName(Name);
    // Never removed by hand: the splitter dies with its manager, whose members are gone by then,
    // and Qt drops the filter of a deleted object itself.
    if (m_manager->Host())
        m_manager->Host()->installEventFilter(this);
}

bool TDockSplitter::Vertical() const
{
    return m_dock && (m_dock->Align() == dsLeft || m_dock->Align() == dsRight);
}

// The gap between the central widget and the dock, in host coordinates. QRect's bottom() and
// right() are the last pixel inside, hence the ones: with a central bottom of 399 and a bottom
// dock's top at 406, the gap starts at 400 and is 406 - 399 - 1 = 6 high.
QRect TDockSplitter::SeparatorRect() const
{
    QMainWindow *host = m_manager->Host();
    QWidget *central = host ? host->centralWidget() : nullptr;
    if (!m_visible || !central || !m_dock)
        return QRect();
    const QRect c = central->geometry(), d = m_dock->Geometry();
    switch (m_dock->Align()) {
    case dsBottom:
        return QRect(0, c.bottom() + 1, host->width(), d.top() - c.bottom() - 1);
    case dsTop:
        return QRect(0, d.bottom() + 1, host->width(), c.top() - d.bottom() - 1);
    case dsLeft:
        return QRect(d.right() + 1, 0, c.left() - d.right() - 1, host->height());
    case dsRight:
        return QRect(c.right() + 1, 0, d.left() - c.right() - 1, host->height());
    default:
        return QRect();
    }
}

// To is a host coordinate, x for a side dock and y otherwise. The size runs from the dock's outer
// edge to To: a bottom dock whose last row is 599, dragged to 450, gives 599 + 1 - 450 = 150. It
// may be zero or negative when To passes that edge.
bool TDockSplitter::DragTo(int To)
{
    // Runs before the checks, so they see whatever the callback changes.
    if (OnBeforeDrag)
        OnBeforeDrag(this);
    if (!m_visible || !m_dock)
        return false;
    const QRect area = m_dock->Geometry();
    int size = 0;
    switch (m_dock->Align()) {
    case dsBottom:
        size = area.bottom() + 1 - To;
        break;
    case dsTop:
        size = To - area.top();
        break;
    case dsLeft:
        size = To - area.left();
        break;
    case dsRight:
        size = area.right() + 1 - To;
        break;
    default:
        return false;
    }
    // Without OnCanResize every size counts as accepted.
    bool accept = true;
    if (OnCanResize)
        OnCanResize(this, size, accept);
    return accept;
}

bool TDockSplitter::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != m_manager->Host())
        return QObject::eventFilter(Watched, Event);
    const auto at = [this](QEvent *E) {
        const QPoint p = static_cast<QMouseEvent *>(E)->position().toPoint();
        return Vertical() ? p.x() : p.y();
    };
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(Event);
        if (OnBeforeDrag)
            OnBeforeDrag(this);
        const QRect r = SeparatorRect();
        if (e->button() == Qt::LeftButton && r.isValid() && r.contains(e->position().toPoint())) {
            m_dragging = true;
            // Consuming the press keeps QMainWindow from starting its own separator drag.
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            DragTo(at(Event));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            DragTo(at(Event));
            m_dragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
}

namespace {

void applyDockExtent(TBar *Bar, QDockWidget *dock, TDockControl *side, int Size)
{
    const bool across = side->Align() == dsLeft || side->Align() == dsRight;
    QWidget *content = dock->widget();
    // The dock's title row (or column) comes on top of the content.
    const int extra = content ? qMax(0, across ? dock->width() - content->width() : dock->height() - content->height()) : 0;
    // Size means the content alone, so the title's share is added: a dock 220 high with content
    // 200 high, asked for 150, is resized to 170.
    Bar->Manager()->Host()->resizeDocks({dock}, {qMax(0, Size) + extra}, across ? Qt::Horizontal : Qt::Vertical);
}

// Sets a dock's extent once its window has been shown and laid out: before that the window's
// layout gives the docks their contents' preferred sizes and drops an extent set earlier.
class TDeferredDockExtent : public QObject
{
public:
    TDeferredDockExtent(TBar *Bar, QWidget *Host, int Size) : QObject(Host), m_bar(Bar), m_size(Size)
    {
        Host->installEventFilter(this);
    }

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Show) {
            Watched->removeEventFilter(this);
            // A zero timer runs once control returns to the event loop, after the show event has
            // been handled. The bar may have been hidden or floated meanwhile, so its state is
            // read again.
            QTimer::singleShot(0, this, [this] {
                QDockWidget *dock = m_bar->DockWidget();
                TDockControl *side = m_bar->DockControl();
                if (dock && side && m_bar->Visible() && !dock->isFloating())
                    applyDockExtent(m_bar, dock, side, m_size);
                deleteLater();
            });
        }
        return false;
    }

    TBar *Bar() const { return m_bar; }

private:
    TBar *m_bar;
    int m_size;
};

} // namespace

void SetBarDockExtent(TBar *Bar, int Size)
{
    QDockWidget *dock = Bar ? Bar->DockWidget() : nullptr;
    TDockControl *side = Bar ? Bar->DockControl() : nullptr;
    if (!dock || !side || !Bar->Visible() || dock->isFloating())
        return;
    QMainWindow *host = Bar->Manager()->Host();
    if (host->isHidden()) {
        // A window still being built: the extent waits for its first showing. A later call for
        // the same bar before then wins.
        for (auto *pending : host->findChildren<TDeferredDockExtent *>(Qt::FindDirectChildrenOnly))
            if (pending->Bar() == Bar)
                delete pending;
        new TDeferredDockExtent(Bar, host, Size);
        return;
    }
    applyDockExtent(Bar, dock, side, Size);
}

bool ResizeBarInDock(TBar *Bar, TDockControl *Dock, int NewSize, int Shared, int Alone)
{
    if (!Bar || !Bar->Visible())
        return false;
    const int docked = CountDockedBars(Dock);
    if (docked == 2) {
        SetBarDockExtent(Bar, NewSize - Shared);
        return true;
    }
    // The one docked bar may not be Bar, so its dock is compared too. With NewSize 300 and Alone
    // 40, the content gets 260.
    if (docked == 1 && Bar->DockControl() == Dock) {
        SetBarDockExtent(Bar, NewSize - Alone);
        return true;
    }
    // With no bars or more than two in the dock, nothing is resized.
    return false;
}
