/*
 * Builds a database window's message pane, puts it in a dockable bar and replaces Qt's dragging of
 * the separator beside it. Mouse events on the bar host pass through eventFilter to DragSplitter,
 * which turns a row into a dock size; canResize turns that into a pane height, and the pane's
 * OnHeightChange callback resizes the dock. The splitter objects hold only flags and a position
 * and draw nothing. Bar notifications keep those flags, the pane's parent and its width in step,
 * so PlaceSplitters has to run before a splitter's Visible() is relied on.
 */
#include "sql/ChildWithErrorF.h"

#include "platform/bars/Bars.h"
#include "platform/bars/FormStorage.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QHBoxLayout>

namespace {

// AddBar and GetMessageBar both use this name; if they differed, the lookup would miss the bar,
// and the code here treats a null bar as hidden.
const char kMessageBar[] = "MessageWindow";

} // namespace

TMessagePane::TMessagePane(QWidget *Parent) : QWidget(Parent) {}

// Negative values become 0, so a drag past the pane's edge gives 0 rather than a negative height.
// The callback runs even when the value is unchanged, which lets a repeated call push the height
// to the dock again.
void TMessagePane::SetPaneHeight(int Value)
{
    m_height = qMax(0, Value);
    if (OnHeightChange)
        OnHeightChange(m_height);
}

TPaneSplitter::TPaneSplitter(QObject *Owner, const QString &Name, bool Bottom) : QObject(Owner), m_bottom(Bottom)
{
    setObjectName(Name);
}

TfmChildWithError::TfmChildWithError(QWidget *Owner) : TfmDBDepend(Owner)
{
    spBottom = new TPaneSplitter(this, QStringLiteral("spBottom"), true);
    spTop = new TPaneSplitter(this, QStringLiteral("spTop"), false);

    paMessage = new TMessagePane(this);
    paMessage->setObjectName(QStringLiteral("paMessage"));
    paMessage->setAutoFillBackground(true);
    paMessage->setBackgroundRole(QPalette::Base);
    auto *layout = new QHBoxLayout(paMessage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MessageColumn = new QVBoxLayout;
    MessageColumn->setContentsMargins(0, 0, 0, 0);
    MessageColumn->setSpacing(0);
    layout->addLayout(MessageColumn, 1);
    mmMessage = new QPlainTextEdit(paMessage);
    mmMessage->setObjectName(QStringLiteral("mmMessage"));
    mmMessage->setReadOnly(true);
    mmMessage->setFrameShape(QFrame::NoFrame);
    mmMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    mmMessage->setFont(font);
    MessageColumn->addWidget(mmMessage);
    connect(mmMessage, &QPlainTextEdit::textChanged, this, [this] { mmMessageChange(); });
    // From here on a height set on the pane, by a drag or by restored placement, reaches the dock
    // through applyPaneHeight.
    paMessage->OnHeightChange = [this](int Height) { applyPaneHeight(Height); };

    bccMessage = bm->AddItem<TBarContainerItem>(QStringLiteral("bccMessage"));
    bccMessage->SetCaption(QStringLiteral("Message"));
    bccMessage->SetHint(QStringLiteral("Message"));
    bccMessage->SetControl(paMessage);
    TBar *bar = bm->AddBar(QLatin1String(kMessageBar), QStringLiteral("Message"), dcBottom,
                           {.Kind = TBarKind::Container,
                            .NotDocking = {dsNone, dsLeft, dsRight},
                            .AllowClose = true,
                            .OneOnRow = true,
                            .ShowMark = false});
    bar->ItemLinks().Add(bccMessage);

    FormStorage()->AddStoredProp(QStringLiteral("paMessage.Height"));

    // The base watches its tool bar; the pane's bookkeeping comes after.
    auto visibleChange = bm->OnBarVisibleChange;
    bm->OnBarVisibleChange = [this, visibleChange](TBarManager *Sender, TBar *Bar) {
        if (visibleChange)
            visibleChange(Sender, Bar);
        bmBarVisibleChange(Bar);
    };
    auto dockingChange = bm->OnBarDockingStyleChange;
    bm->OnBarDockingStyleChange = [this, dockingChange](TBarManager *Sender, TBar *Bar) {
        if (dockingChange)
            dockingChange(Sender, Bar);
        bmBarDockingStyleChange(Bar);
    };
    bm->Host()->installEventFilter(this);
}

TfmChildWithError::~TfmChildWithError()
{
    // Taken off here so that the host sends no more events to this object while its base class is
    // being destroyed.
    if (bm && bm->Host())
        bm->Host()->removeEventFilter(this);
}

QHBoxLayout *TfmChildWithError::PaneLayout() const
{
    return static_cast<QHBoxLayout *>(paMessage->layout());
}

TBar *TfmChildWithError::GetMessageBar() const
{
    return bm ? bm->BarByName(QLatin1String(kMessageBar)) : nullptr;
}

// Only the splitter on the side where the visible bar is docked gets shown. With the bottom dock
// starting at row 500, spBottom is put at 500 - 3 - 1 = 496; with a top dock at row 0 and 30 high,
// spTop is put at 31.
void TfmChildWithError::PlaceSplitters()
{
    TBar *bar = GetMessageBar();
    const bool visible = bar && bar->Visible();
    spBottom->SetVisible(visible && bar->DockControl() == dcBottom);
    if (spBottom->Visible())
        spBottom->SetTop(dcBottom->Top() - spBottom->Height() - 1);
    spTop->SetVisible(visible && bar->DockControl() == dcTop);
    if (spTop->Visible())
        spTop->SetTop(dcTop->Top() + dcTop->Height() + 1);
}

void TfmChildWithError::FitMessagePanel()
{
    TBar *bar = GetMessageBar();
    if (!bar || !bar->DockControl())
        return;
    // A dock 640 wide gives a pane 628 wide; one narrower than 12 gives 0. The height is left as
    // it is.
    paMessage->resize(qMax(0, bar->DockControl()->Width() - 12), paMessage->height());
}

void TfmChildWithError::LoadWindowState()
{
    // The base restores the placement first. The height is then applied once more, because
    // applyPaneHeight does nothing while the bar is hidden or has no dock, and a height restored
    // at such a moment would have reached only the pane.
    TfmDBDepend::LoadWindowState();
    FitMessagePanel();
    TBar *bar = GetMessageBar();
    paMessage->setVisible(bar && bar->Visible());
    applyPaneHeight(paMessage->PaneHeight());
}

void TfmChildWithError::FormResize()
{
    TfmDBDepend::FormResize();
    FitMessagePanel();
}

// ---- splitters ----

void TfmChildWithError::canResize(TDockControl *Dock, int &NewSize, bool &Accept)
{
    TBar *bar = GetMessageBar();
    if (!bar || !bar->Visible()) {
        Accept = false;
        return;
    }
    // Two docked bars are taken as the tool bar plus the message bar: a size of 200 with a tool
    // bar extent of 26 leaves 200 - 26 - 4 = 170 for the pane. A message bar alone in the dock
    // gets 200 - 4 = 196. Other cases are refused and leave the height unchanged.
    const int docked = CountDockedBars(Dock);
    if (docked == 2) {
        paMessage->SetPaneHeight(NewSize - GetBarDockExtent(GetToolBar()) - 4);
        Accept = true;
    } else if (docked == 1 && bar->DockControl() == Dock) {
        paMessage->SetPaneHeight(NewSize - 4);
        Accept = true;
    } else {
        Accept = false;
    }
}

void TfmChildWithError::spTopCanResize(int &NewSize, bool &Accept)
{
    canResize(dcTop, NewSize, Accept);
}

void TfmChildWithError::spBottomCanResize(int &NewSize, bool &Accept)
{
    canResize(dcBottom, NewSize, Accept);
}

void TfmChildWithError::applyPaneHeight(int Height)
{
    TBar *bar = GetMessageBar();
    QDockWidget *dock = bar ? bar->DockWidget() : nullptr;
    if (!dock || !bar->Visible() || dock->isFloating())
        return;
    // The dock's title row comes on top of the pane.
    const int extra = dock->widget() ? qMax(0, dock->height() - dock->widget()->height()) : 0;
    bm->Host()->resizeDocks({dock}, {Height + extra}, Qt::Vertical);
}

// The separator is the gap between the central widget and the dock. If the central widget's last
// row is 399 and a bottom dock starts at 403, the strip starts at row 400 and is 3 high. A hidden
// splitter gives a null rectangle, which splitterAt skips.
QRect TfmChildWithError::separatorRect(const TPaneSplitter *Splitter) const
{
    TBar *bar = GetMessageBar();
    QDockWidget *dock = bar ? bar->DockWidget() : nullptr;
    QMainWindow *host = bm->Host();
    QWidget *central = host->centralWidget();
    if (!dock || !central || !Splitter->Visible())
        return QRect();
    const QRect c = central->geometry(), d = dock->geometry();
    if (Splitter->Bottom())
        return QRect(0, c.bottom() + 1, host->width(), d.top() - c.bottom() - 1);
    return QRect(0, d.bottom() + 1, host->width(), c.top() - d.bottom() - 1);
}

TPaneSplitter *TfmChildWithError::splitterAt(const QPoint &Pos) const
{
    for (TPaneSplitter *s : {spBottom, spTop}) {
        const QRect r = separatorRect(s);
        if (r.isValid() && r.contains(Pos))
            return s;
    }
    return nullptr;
}

bool TfmChildWithError::DragSplitter(TPaneSplitter *Splitter, int ToY)
{
    PlaceSplitters();
    bool accept = false;
    TDockControl *dock = Splitter->Bottom() ? dcBottom : dcTop;
    const QRect area = dock->Geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A bottom dock covering
    // rows 400 to 599 dragged to row 450 gets 600 - 450 = 150; a top dock is measured down from
    // its first row.
    int size = Splitter->Bottom() ? area.bottom() + 1 - ToY : ToY - area.top();
    if (Splitter->Bottom())
        spBottomCanResize(size, accept);
    else
        spTopCanResize(size, accept);
    if (accept)
        PlaceSplitters();
    return accept;
}

bool TfmChildWithError::eventFilter(QObject *Watched, QEvent *Event)
{
    // The separator of the message bar's dock follows the splitter rules rather than Qt's own.
    if (bm && Watched == bm->Host()) {
        switch (Event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(Event);
            // The visibility flags are refreshed before the hit test, since splitterAt ignores
            // splitters marked hidden.
            PlaceSplitters();
            if (e->button() == Qt::LeftButton)
                if (TPaneSplitter *s = splitterAt(e->position().toPoint())) {
                    m_dragging = s;
                    // Consuming the press keeps QMainWindow from starting its own separator drag.
                    // Until the release, m_dragging marks the drag and the moves are consumed as
                    // well.
                    return true;
                }
            break;
        }
        case QEvent::MouseMove:
            if (m_dragging) {
                DragSplitter(m_dragging, static_cast<QMouseEvent *>(Event)->position().toPoint().y());
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_dragging) {
                DragSplitter(m_dragging, static_cast<QMouseEvent *>(Event)->position().toPoint().y());
                m_dragging = nullptr;
                return true;
            }
            break;
        default:
            break;
        }
    }
    return TfmDBDepend::eventFilter(Watched, Event);
}

// ---- the bar's state ----

void TfmChildWithError::bmBarVisibleChange(TBar *Bar)
{
    if (!Bar)
        return;
    // The bar is recognised by the item it holds, so other bars pass through this loop without
    // touching the pane.
    for (int i = 0; i < Bar->ItemLinks().Count(); ++i) {
        if (Bar->ItemLinks().Item(i) != bccMessage)
            continue;
        if (!Bar->Visible()) {
            // The pane lives on while its bar is hidden.
            bccMessage->SetControl(nullptr);
            // A pane left without a parent would become a top-level window when shown, so the form
            // takes it until the bar comes back.
            if (!paMessage->parentWidget())
                paMessage->setParent(this);
        } else if (!bccMessage->Control()) {
            bccMessage->SetControl(paMessage);
        }
        paMessage->setVisible(Bar->Visible());
    }
    if (Bar != GetMessageBar())
        FitMessagePanel();
    PlaceSplitters();
}

void TfmChildWithError::bmBarDockingStyleChange(TBar *Bar)
{
    PlaceSplitters();
    if (Bar != GetMessageBar())
        FitMessagePanel();
}

// The signal also comes when text is removed, so emptying a filled pane brings a hidden bar back
// too.
void TfmChildWithError::mmMessageChange()
{
    TBar *bar = GetMessageBar();
    if (bar && !bar->Visible())
        bar->SetVisible(true);
}
