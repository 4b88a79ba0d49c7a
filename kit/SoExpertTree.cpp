/*
 * Draws a vertical list of steps as boxes with captions joined by lines, and lets the user move
 * between them by mouse or through up to four linked buttons. A mouse press goes through
 * StepAtPoint and a button click through NavButtonClick; both ask CanChangeTo before they call
 * SetItemIndex, while a direct SetItemIndex call skips that question. SetItemIndex then turns the
 * page of the linked stack, updates the buttons and raises OnChange. The buttons' enabled flags
 * are both a result of the current step and an input to CanChangeTo. The clickable areas are
 * filled in by painting, and the buttons and the stack are not owned.
 */
#include "kit/SoExpertTree.h"

#include "kit/SoUtils.h"

#include <QFontMetrics>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A pen line from From to To without its end point, as the classic canvas draws it; the lines
// here are all horizontal or vertical.
void LineTo(QPainter &Canvas, const QColor &Color, const QPoint &From, const QPoint &To)
{
    // The start pixel is painted and the end pixel is not, whichever way the line runs: from x 10
    // to x 5, left is 6 and the width 5, so pixels 6 to 10 are filled. Equal points draw nothing.
    if (From.y() == To.y() && From.x() != To.x()) {
        const int left = From.x() < To.x() ? From.x() : To.x() + 1;
        Canvas.fillRect(QRect(left, From.y(), std::abs(To.x() - From.x()), 1), Color);
    } else if (From.x() == To.x() && From.y() != To.y()) {
        const int top = From.y() < To.y() ? From.y() : To.y() + 1;
        Canvas.fillRect(QRect(From.x(), top, 1, std::abs(To.y() - From.y())), Color);
    }
}

// A rectangle given by its edges (right and bottom outside).
QRect Edges(int Left, int Top, int Right, int Bottom)
{
    return QRect(Left, Top, Right - Left, Bottom - Top);
}

// Qt sets this attribute when setEnabled(false) is called on the widget itself, so disabling a
// whole form does not turn into a veto in CanChangeTo.
bool OwnEnabled(const QWidget *Control)
{
    // The control's own Enabled flag, not the one it inherits from a disabled parent.
    return !Control->testAttribute(Qt::WA_ForceDisabled);
}

// The control's click signal: clicked() or clicked(bool); invalid when it has none.
QMetaMethod ClickSignal(const QObject *Control)
{
    // The signal is looked up by name, so any widget class with a matching signal can serve as a
    // button, not just QAbstractButton descendants.
    const QMetaObject *meta = Control->metaObject();
    int index = meta->indexOfSignal("clicked()");
    if (index < 0)
        index = meta->indexOfSignal("clicked(bool)");
    return index < 0 ? QMetaMethod() : meta->method(index);
}

} // namespace

TsohoExpertTree::TsohoExpertTree(QWidget *Parent) : QWidget(Parent)
{
    resize(133, 140);
    // Without tracking, move events arrive only while a mouse button is down, and the hand cursor
    // would not follow plain hovering.
    setMouseTracking(true);
    m_items.SetList({QStringLiteral("Expert tree"), QStringLiteral("Step one"), QStringLiteral("Step two"),
                     QStringLiteral("Step three"), QStringLiteral("Finish")});
}

TsohoExpertTree::~TsohoExpertTree()
{
    // The buttons keep their own receivers; only this control's connections go.
    for (const TNavLink &link : m_links) {
        // This has to happen before the members go: a button that is a child of this control is
        // deleted later, in the QWidget destructor, and its destroyed signal would then reach
        // buttonDestroyed with m_navButtons already gone.
        QObject::disconnect(link.Click);
        QObject::disconnect(link.Destroyed);
    }
}

// ---- Properties ----

void TsohoExpertTree::SetColor(const QColor &Value)
{
    if (Value == m_color)
        return;
    m_color = Value;
    update();
}

void TsohoExpertTree::SetFontColor(const QColor &Value)
{
    if (Value == m_fontColor)
        return;
    m_fontColor = Value;
    update();
}

// Takes over the strings, not the pointer, so the caller's list may go away afterwards; nullptr
// empties the tree. The buttons are updated because the number of steps decides whether there is a
// way forward.
void TsohoExpertTree::SetItems(const TStrings *Value)
{
    if (Value)
        m_items.SetList(Value->List());
    else
        m_items.Clear();
    update();
    UpdateNavButtons();
}

void TsohoExpertTree::SetItemList(const QStringList &Value)
{
    const TStringList list(Value);
    SetItems(&list);
}

void TsohoExpertTree::SetColorValue(int Index, const QColor &Value)
{
    // Indexes 0 and 1 have their own slots; any other value, negative ones included, lands in slot
    // 2. GetColorValue maps the same way, and the two must stay in step.
    QColor &slot = m_colors[std::size_t(Index == 0 || Index == 1 ? Index : 2)];
    if (slot == Value)
        return;
    slot = Value;
    update();
}

QColor TsohoExpertTree::GetColorValue(int Index) const
{
    return m_colors[std::size_t(Index == 0 || Index == 1 ? Index : 2)];
}

void TsohoExpertTree::SetMetric(int Index, int Value)
{
    // Indexes 0 to 4 map to themselves and everything else to slot 5, so -1 and 9 both address the
    // last metric. Values are stored without a range check.
    int &slot = m_metrics[std::size_t(Index >= 0 && Index <= 4 ? Index : 5)];
    if (slot == Value)
        return;
    slot = Value;
    update();
}

int TsohoExpertTree::GetMetric(int Index) const
{
    return m_metrics[std::size_t(Index >= 0 && Index <= 4 ? Index : 5)];
}

// ---- Current step ----

void TsohoExpertTree::SetItemIndex(int Value)
{
    // A negative index is refused, so the current step cannot be cleared through here. Setting the
    // current step again does nothing and raises no OnChange.
    if (Value < 0 || Value > m_items.Count() - 1 || Value == m_itemIndex)
        return;
    // The two steps change their look; the selected caption is bold, so its area is measured
    // again at once (a click before the next paint already finds the new area).
    const int old = m_itemIndex;
    // The size checks matter before the first paint, when there may be no areas yet to measure
    // again.
    if (old >= 0 && old < m_items.Count() && std::size_t(old) < m_stepRects.size())
        m_stepRects[std::size_t(old)] = measuredStep(old, false);
    m_itemIndex = Value;
    if (std::size_t(Value) < m_stepRects.size())
        m_stepRects[std::size_t(Value)] = measuredStep(Value, true);
    update();

    // The page is turned only when the stack has a page for every step; a shorter stack is left as
    // it is.
    if (m_notebook && m_notebook->count() >= m_items.Count())
        m_notebook->setCurrentIndex(m_itemIndex);
    // The buttons are updated before OnChange, so a handler that enables or disables one of them
    // has the last word until the next update.
    UpdateNavButtons();
    if (!(ComponentState(this) & csLoading))
        DoChange();
}

void TsohoExpertTree::DoChange()
{
    if (OnChange)
        OnChange(this);
}

// ---- Page stack ----

void TsohoExpertTree::SetNotebook(QStackedWidget *Value)
{
    if (Value == m_notebook)
        return;
    m_notebook = Value;
    // Outside design mode the stack is only stored: its pages stay untouched, and its current page
    // does not change until the step does.
    if (ComponentState(this) & csDesigning)
        SyncNotebookPages();
}

// Makes the page count match the steps by rebuilding everything: on a mismatch all existing pages
// are deleted with their contents and empty ones are added, named after the captions. With equal
// counts nothing happens, not even renaming.
void TsohoExpertTree::SyncNotebookPages()
{
    if (!m_notebook || m_notebook->count() == m_items.Count())
        return;
    while (m_notebook->count() > 0) {
        QWidget *page = m_notebook->widget(0);
        m_notebook->removeWidget(page);
        // removeWidget only takes the page out of the stack and leaves it alive, hence the
        // explicit delete.
        delete page;
    }
    for (const QString &caption : m_items.List()) {
        auto *page = new QWidget(m_notebook);
        page->setObjectName(caption);
        m_notebook->addWidget(page);
    }
}

// ---- Navigation buttons ----

QWidget *TsohoExpertTree::GetNavButton(int Index) const
{
    return Index >= 0 && Index < 4 ? m_navButtons[std::size_t(Index)] : nullptr;
}

void TsohoExpertTree::SetNavButton(int Index, QWidget *Button)
{
    if (Index < 0 || Index >= 4 || m_navButtons[std::size_t(Index)] == Button)
        return;
    QWidget *leaving = m_navButtons[std::size_t(Index)];
    // The slot is overwritten before unlinkButton runs, because that method keeps the link as long
    // as it finds the button in any slot.
    m_navButtons[std::size_t(Index)] = Button;
    if (leaving)
        unlinkButton(leaving);
    if (Button)
        linkButton(Button);
    UpdateNavButtons();
}

void TsohoExpertTree::linkButton(QWidget *Button)
{
    for (const TNavLink &link : m_links)
        if (link.Button == Button)
            return; // already linked through another slot: one click moves once
    // There is one link record per distinct button, however many slots hold it. At design time
    // Click stays an empty connection, which disconnect accepts.
    TNavLink link;
    link.Button = Button;
    link.Destroyed = connect(Button, &QObject::destroyed, this,
                             [this](QObject *Object) { buttonDestroyed(Object); });
    if (!(ComponentState(this) & csDesigning)) {
        const QMetaMethod signal = ClickSignal(Button);
        // The slot is found by its text at run time, so renaming navButtonClicked or changing its
        // parameters must be matched here; the compiler would not notice. Having no parameters, it
        // fits both forms of the click signal.
        const QMetaMethod slot =
            metaObject()->method(metaObject()->indexOfSlot("navButtonClicked()"));
        if (signal.isValid())
            link.Click = connect(Button, signal, this, slot);
    }
    m_links.push_back(link);
}

void TsohoExpertTree::unlinkButton(QObject *Button)
{
    for (QWidget *held : m_navButtons)
        if (held == Button)
            return; // still linked through another slot
    for (auto it = m_links.begin(); it != m_links.end(); ++it)
        if (it->Button == Button) {
            QObject::disconnect(it->Click);
            QObject::disconnect(it->Destroyed);
            m_links.erase(it);
            return;
        }
}

// The object is already past its QWidget destructor here, so it serves only as an address to
// compare.
void TsohoExpertTree::buttonDestroyed(QObject *Button)
{
    for (int i = 0; i < 4; ++i)
        if (m_navButtons[std::size_t(i)] == Button)
            SetNavButton(i, nullptr);
}

void TsohoExpertTree::UpdateNavButtons()
{
    const bool hasStep = m_itemIndex != -1;
    // With five steps, step 0 enables only the two forward buttons, step 4 only the two back
    // buttons, and steps 1 to 3 all four. Without a current step all are disabled.
    const bool back = hasStep && m_itemIndex != 0;
    const bool forward = hasStep && m_itemIndex < m_items.Count() - 1;
    const std::array<bool, 4> enabled{back, back, forward, forward};
    for (std::size_t i = 0; i < 4; ++i)
        if (m_navButtons[i])
            m_navButtons[i]->setEnabled(enabled[i]);
}

void TsohoExpertTree::navButtonClicked()
{
    NavButtonClick(sender());
}

void TsohoExpertTree::NavButtonClick(QObject *Sender)
{
    if (!Sender)
        return;
    for (int slot = 0; slot < 4; ++slot) {
        if (m_navButtons[std::size_t(slot)] != Sender)
            continue;
        int target = 0;
        switch (slot) {
        case nbFirst: target = 0; break;
        case nbPrior: target = m_itemIndex - 1; break;
        case nbNext: target = m_itemIndex + 1; break;
        default: target = m_items.Count() - 1; break;
        }
        // The range is tested again after CanChangeTo because the index is passed by reference and
        // may come back changed. Prior on step 0 gives -1, which CanChangeTo already refuses.
        if (CanChangeTo(target) && target >= 0 && target < m_items.Count())
            SetItemIndex(target);
    }
}

// ---- Veto and hit test ----

bool TsohoExpertTree::CanChangeTo(int &NewIndex)
{
    const int count = m_items.Count();
    if (NewIndex < 0 || NewIndex >= count || count == 0)
        return false;
    // Each rule that applies replaces the answer; an unlinked button allows.
    const auto allows = [this](int Slot) {
        const QWidget *button = m_navButtons[std::size_t(Slot)];
        return !button || OwnEnabled(button);
    };
    // The order of the rules decides: the neighbour rules come after those for the ends, so going
    // from step 1 to step 0 depends on the prior button, not the first one. A step that is neither
    // an end nor a neighbour depends on OnChanging alone.
    bool result = true;
    if (NewIndex == 0)
        result = allows(nbFirst);
    if (NewIndex == m_itemIndex - 1)
        result = allows(nbPrior);
    if (NewIndex == count - 1)
        result = allows(nbLast);
    if (NewIndex == m_itemIndex + 1)
        result = allows(nbNext);
    if (result && OnChanging)
        result = OnChanging(this, NewIndex);
    return result;
}

// Returns the step a press at P would select, or -1. The current step never counts as a hit. As
// mouseMoveEvent calls this too, OnChanging is also raised while the mouse merely hovers over a
// step, so a handler must not take the call for an actual change.
int TsohoExpertTree::StepAtPoint(const QPoint &P)
{
    int candidate = -1;
    for (std::size_t i = 0; i < m_stepRects.size(); ++i)
        if (int(i) != m_itemIndex && m_stepRects[i].Contains(P)) {
            candidate = int(i);
            break;
        }
    if (candidate < 0)
        return -1;
    return CanChangeTo(candidate) ? candidate : -1;
}

// ---- Mouse ----

void TsohoExpertTree::mousePressEvent(QMouseEvent *Event)
{
    QWidget::mousePressEvent(Event);
    const int step = StepAtPoint(Event->position().toPoint());
    if (step >= 0)
        SetItemIndex(step);
}

void TsohoExpertTree::mouseMoveEvent(QMouseEvent *Event)
{
    QWidget::mouseMoveEvent(Event);
    const bool hand = StepAtPoint(Event->position().toPoint()) >= 0;
    // The cursor is touched only when the answer flips, not on every move.
    if (hand == m_handCursor)
        return;
    m_handCursor = hand;
    if (hand)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

// ---- Painting ----

int TsohoExpertTree::stepTop(int Index) const
{
    // Each row is a box with VerticalSpace above and below. With a top margin of 10, a space of 4
    // and a box height of 12, the steps start at 14, 34, 54 and so on.
    return TopMargin() + VerticalSpace() + Index * (BoxHeight() + 2 * VerticalSpace());
}

// The first and last step stand in the outer column, the others one box and one space further
// right. With a left margin of 5, a space of 6 and a box width of 12 that gives 11 and 29.
int TsohoExpertTree::stepLeft(int Index) const
{
    const int h = HorizontalSpace();
    const bool outer = Index == 0 || Index == m_items.Count() - 1;
    return outer ? LeftMargin() + h : LeftMargin() + h + BoxWidth() + h;
}

int TsohoExpertTree::captionLeft(int Index) const
{
    int left = stepLeft(Index) + BoxWidth() + HorizontalSpace();
    if (Index == 0 || Index == m_items.Count() - 1)
        left += HorizontalSpace() + BoxWidth() / 2; // room for the connector and the trunk
    return left;
}

// Finds the step whose caption reaches furthest right, not the one with the longest text: inner
// captions start half a box further right than outer ones. Bold is measured because any step may
// become the selected one. The first wins a tie; an empty list gives -1.
int TsohoExpertTree::widestStep() const
{
    const QFontMetrics metrics(captionFont(true));
    int widest = -1, reach = 0;
    for (int i = 0; i < m_items.Count(); ++i) {
        const int right = captionLeft(i) + metrics.horizontalAdvance(m_items[i]);
        if (widest < 0 || right > reach) {
            widest = i;
            reach = right;
        }
    }
    return widest;
}

QSize TsohoExpertTree::CaptionTextSize() const
{
    const int step = widestStep();
    if (step < 0)
        return {};
    const QFontMetrics metrics(captionFont(true));
    return {metrics.horizontalAdvance(m_items[step]), metrics.height()};
}

QRect TsohoExpertTree::CaptionRect() const
{
    const int step = widestStep();
    if (step < 0)
        return {};
    // A caption may take its row: its box and the space above and below it.
    const int left = captionLeft(step);
    return {left, stepTop(step) - VerticalSpace(), width() - left, BoxHeight() + 2 * VerticalSpace()};
}

QFont TsohoExpertTree::captionFont(bool Selected) const
{
    QFont result = font();
    if (Selected)
        result.setBold(true);
    return result;
}

// Keeps the position stored for the step and works out only the extent anew, so Index must be
// valid both in m_items and in m_stepRects.
TStepRect TsohoExpertTree::measuredStep(int Index, bool Selected) const
{
    const TStepRect &r = m_stepRects[std::size_t(Index)];
    const int width = QFontMetrics(captionFont(Selected)).horizontalAdvance(m_items[Index]);
    return {r.Left, r.Top, r.Left + BoxWidth() + HorizontalSpace() + width, r.Top + BoxHeight()};
}

void TsohoExpertTree::SyncStepRects()
{
    m_stepRects.resize(std::size_t(std::max(0, m_items.Count())));
}

void TsohoExpertTree::DrawStep(QPainter &Canvas, int Index, bool Selected)
{
    if (Index < 0 || Index >= m_items.Count() || std::size_t(Index) >= m_stepRects.size())
        return;
    const int bw = BoxWidth();
    const int bh = BoxHeight();
    const TStepRect r = m_stepRects[std::size_t(Index)];

    Canvas.fillRect(Edges(r.Left, r.Top, r.Left + bw, r.Bottom), Selected ? SelectedBoxColor() : BoxColor());

    const QFont font = captionFont(Selected);
    Canvas.setFont(font);
    const int captionLeft = this->captionLeft(Index);
    // Clears the caption's background up to the control's right edge. It starts at the caption,
    // not at the box, so the connector lines between them survive.
    Canvas.fillRect(Edges(captionLeft, r.Top, width(), r.Bottom), m_color);

    const QFontMetrics metrics(font);
    const QString &caption = m_items[Index];
    // A font taller than the box gives a negative offset, which still centres the text: height 16
    // in a box of 12 starts 2 pixels above it. drawText expects the baseline, hence the added
    // ascent.
    const int textTop = r.Top + (bh - metrics.height()) / 2;
    Canvas.setPen(m_fontColor);
    Canvas.drawText(captionLeft, textTop + metrics.ascent(), caption);

    m_stepRects[std::size_t(Index)] = measuredStep(Index, Selected);
}

void TsohoExpertTree::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    const int h = HorizontalSpace();
    const int v = VerticalSpace();
    const int bh = BoxHeight();
    const int bw = BoxWidth();
    const int lm = LeftMargin();
    const int tm = TopMargin();
    const int n = m_items.Count();
    const QColor line = LineColor();

    // Must come before the loop, which writes one area per step by index.
    SyncStepRects();
    canvas.fillRect(rect(), m_color);

    for (int i = 0; i < n; ++i) {
        const int x = stepLeft(i);
        const int y = stepTop(i);
        const int width = QFontMetrics(canvas.font()).horizontalAdvance(m_items[i]);
        // DrawStep reads the position from here, so it has to be stored first; the right edge is
        // provisional, as DrawStep measures it again in the font it really uses.
        m_stepRects[std::size_t(i)] = {x, y, x + bw + h + width, y + bh};
        DrawStep(canvas, i, i == m_itemIndex);

        // The connector below the step; the boxes drawn later cover the ends that run into them.
        if (i == 0) {
            const QPoint start(x + bw, y + v);
            // The corner's x is the centre of the inner column's boxes, so the line drops straight
            // into the middle of the second box.
            const QPoint corner(x + h + bw + bw / 2, y + v);
            LineTo(canvas, line, start, corner);
            LineTo(canvas, line, corner, QPoint(corner.x(), stepTop(1) + v));
        } else if (i == n - 2) {
            const QPoint start(x + bw / 2, y + bh);
            const QPoint corner(x + bw / 2, stepTop(i + 1) + v);
            LineTo(canvas, line, start, corner);
            // Runs left into the last box, which is drawn in the next pass and hides the overlap.
            LineTo(canvas, line, corner, QPoint(x - bw - 1, corner.y()));
        } else if (i < n - 1) {
            LineTo(canvas, line, QPoint(x + bw / 2, y + bh), QPoint(x + bw / 2, stepTop(i + 1)));
        }
    }

    // The trunk from the bottom of the first box to the top of the last.
    const int trunkX = lm + h + bw / 2;
    // The end works out to stepTop(n - 1): with top margin 10, space 4, box height 12 and five
    // steps the line runs from 26 to 94, and 94 is where the last box starts.
    LineTo(canvas, line, QPoint(trunkX, tm + v + bh),
           QPoint(trunkX, tm + v + bh + 4 * v + bh * (n - 2) + 2 * v * (n - 3)));
}
