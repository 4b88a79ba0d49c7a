/*
 * Draws a box's item list and turns hits, drags and keys into scrolling, selection and column
 * widths. The layout methods derive every part's rectangle from the owner's client rectangle and
 * from which bars and header are shown, and both painting and hit testing start from those
 * rectangles, so the two agree. A press stores its hit code, which then steers the auto-repeat
 * timer, the drag and the release. Setters on rows and bars invalidate the affected area
 * themselves when a value changes. Items is a plain public vector, so after adding or removing
 * rows Reload must run to bring the focus, scroll ranges and column widths back in line.
 */
#include "visual/designer/VQDLists.h"

#include "platform/Exception.h"
#include "visual/designer/VQDDraw.h"
#include "visual/designer/VQDObjects.h"
#include "visual/designer/VQDWorkArea.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// Thickness of both scroll bars, length of their arrow buttons and height of the header, in
// diagram units.
constexpr int kBar = 16;

// Builds a rectangle from exclusive right and bottom edges. Crossed edges give a zero size instead
// of a negative one, so a box too small for its parts yields empty rectangles, which callers test
// with isEmpty.
QRect Edges(int L, int T, int R, int B)
{
    return QRect(L, T, std::max(0, R - L), std::max(0, B - T));
}

// QRect::right() is left + width - 1, so a rectangle from 0 with width 100 reports 99; this gives
// 100, the exclusive edge that Edges expects.
int RightOf(const QRect &R)
{
    return R.left() + R.width();
}

int BottomOf(const QRect &R)
{
    return R.top() + R.height();
}

// Depends on the numeric order of the hit codes: everything from htUpArrow through htPageRight
// repeats while held. A code inserted in that range would repeat too, and TimerStep needs a case
// for it.
bool IsRepeatPart(int Part)
{
    return Part >= vqd::htUpArrow && Part <= vqd::htPageRight;
}

bool IsArrow(int Part)
{
    return Part >= vqd::htUpArrow && Part <= vqd::htRightArrow;
}
} // namespace

// ---- rows ----

void TvQDListItem::SetSelected(bool Value)
{
    if (Value == m_selected)
        return;
    m_selected = Value;
    m_list->InvalidateItem(this);
}

// Hiding a row does not remove it from the layout: it keeps its index and height, is drawn in the
// gray text colour on screen and is left blank when printing.
void TvQDListItem::SetVisible(bool Value)
{
    if (Value == m_visible)
        return;
    m_visible = Value;
    m_list->InvalidateItem(this);
}

QImage TvQDListItem::GetImage() const
{
    return {};
}

// Saves and restores the painter around its own pen, because PaintShort draws the caption
// afterwards with the text pen set by PaintRow.
void TvQDListItem::DrawCellLines(QPainter &DC, const QRect &Cell) const
{
    const TvQDWorkArea *wa = m_list->Owner()->WorkArea();
    if (wa->Printing) {
        DC.save();
        DC.setPen(QPen(Qt::black, 0));
        DC.setBrush(Qt::NoBrush);
        // An outline drawn with drawRect reaches one unit past the rectangle's width and height,
        // hence the -1 to stay inside the cell.
        DC.drawRect(Cell.adjusted(0, 0, -1, -1));
        DC.restore();
    } else if (wa->Options()->GetShowGrid()) {
        DC.save();
        DC.setPen(QPen(QColor(192, 192, 192), 0));
        const int r = RightOf(Cell) - 1;
        const int b = BottomOf(Cell) - 1;
        DC.drawLine(r, Cell.top(), r, b);
        DC.drawLine(Cell.left(), b, r, b);
        DC.restore();
    }
}

QString TvQDListItem::GetColumnText(int) const
{
    return {};
}

void TvQDListItem::PaintShort(QPainter &DC, const QBrush &Brush, const QRect &Rect)
{
    const TvQDWorkArea *wa = m_list->Owner()->WorkArea();
    const TvQDWorkAreaOptions *o = wa->Options();
    QRect textArea = Rect;
    if (o->GetShowIcons() && !wa->Printing) {
        // The icon square is as wide as the row is high and is filled even when the row has no
        // image; the image is drawn unscaled, one unit in.
        const QRect square(Rect.left(), Rect.top(), Rect.height(), Rect.height());
        DC.fillRect(square, QColor(128, 128, 128));
        const QImage image = GetImage();
        if (!image.isNull())
            DC.drawImage(square.topLeft() + QPoint(1, 1), image);
        textArea.setLeft(square.left() + square.width());
    }
    DC.fillRect(textArea, Brush);
    DrawCellLines(DC, Rect);
    // Leaves 2 units free on each side; FitColumns allows for the same margin in its + 4. In a
    // very narrow row the width goes negative, so it is raised to 0 before eliding.
    const QRect text = textArea.adjusted(2, 0, -2, 0);
    DC.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                DC.fontMetrics().elidedText(GetCaption(), Qt::ElideRight, std::max(0, text.width())));
}

// ---- header ----

TvQDHeaderItem *TvQDHeader::Add(const QString &Caption, int Width)
{
    auto item = std::make_unique<TvQDHeaderItem>();
    item->Caption = Caption;
    item->SetWidth(Width);
    Items.push_back(std::move(item));
    return Items.back().get();
}

int TvQDHeader::TotalWidth() const
{
    int total = 0;
    for (const auto &item : Items)
        total += item->Width();
    return total;
}

// ---- scroll bars ----

void TvQDScrollBar::SetMax(int V)
{
    // An emptied list takes its bar away: 0 is a valid maximum.
    if (V == m_max || V < 0)
        return;
    m_max = quint16(V);
    if (m_pageSize > m_max)
        m_pageSize = m_max;
    if (m_position >= m_max)
        m_position = quint16(m_max > 0 ? m_max - 1 : 0);
    Changed();
}

void TvQDScrollBar::SetPosition(int V)
{
    // The upper limit comes first, so that a limit of 0 still ends at 0. With Max 10 and PageSize
    // 4 the last position is 6, which shows the final four rows.
    V = std::min(V, m_max - m_pageSize);
    V = std::max(V, 0);
    if (V == m_position)
        return;
    m_position = quint16(V);
    Changed();
}

void TvQDScrollBar::SetPageSize(int V)
{
    if (V == m_pageSize || V < 1)
        return;
    // The page is capped by the current maximum, so callers must set a new maximum first. The
    // second comparison avoids a repaint when the cap leads back to the present value.
    V = std::min(V, int(m_max));
    if (V == m_pageSize)
        return;
    m_pageSize = quint16(V);
    Changed();
}

void TvQDScrollBar::Changed()
{
    m_list->Invalidate();
}

// ---- the list ----

TvQDList::TvQDList(TvQDFloatObject *Owner)
{
    // A null owner fails the cast as well and ends in the same exception.
    m_owner = dynamic_cast<TvQDListPlotObject *>(Owner);
    if (!m_owner)
        throw Exception(QStringLiteral("Invalid parent for list object!"));
    m_header = std::make_unique<TvQDHeader>(this);
    m_hScroll = std::make_unique<TvQDScrollBar>(this, false);
    m_vScroll = std::make_unique<TvQDScrollBar>(this, true);
    // The owner is still making this list: set the bars without repainting it.
    const QRect client = m_owner->GetClientRect();
    const bool flat = m_owner->WorkArea()->Options()->Flat;
    m_vScroll->m_max = 0;
    m_vScroll->m_pageSize = quint16(std::max(0, client.height() / std::max<int>(1, m_owner->RowHeight())));
    m_hScroll->m_max = quint16(std::max(0, m_header->TotalWidth()));
    m_hScroll->m_pageSize = quint16(std::max(0, client.width()));
    m_vScroll->DrawState = flat;
    m_hScroll->DrawState = flat;
    m_timer.setInterval(100);
    // The timer is a member, so it and this connection end with the list and the captured pointer
    // cannot outlive it.
    m_timer.callOnTimeout([this] { TimerStep(); });
}

TvQDList::~TvQDList() = default;

TvQDListItem *TvQDList::Item(int Index) const
{
    return Index >= 0 && Index < Count() ? Items.at(size_t(Index)).get() : nullptr;
}

int TvQDList::IndexOf(const TvQDListItem *Item) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items.at(size_t(i)).get() == Item)
            return i;
    return -1;
}

// Drops the focus before the rows are freed, so m_focusedItem never dangles. The bars keep their
// old ranges until Reload.
void TvQDList::ClearItems()
{
    m_focusedItem = nullptr;
    Items.clear();
}

// Repaints both the row losing the focus and the one gaining it; null clears the focus. The list
// does not take ownership, so the row must be one of Items.
void TvQDList::SetFocusedItem(TvQDListItem *Item)
{
    if (Item == m_focusedItem)
        return;
    if (m_focusedItem)
        InvalidateItem(m_focusedItem);
    m_focusedItem = Item;
    if (m_focusedItem)
        InvalidateItem(m_focusedItem);
}

void TvQDList::CreateHeader()
{
    m_header->Items.clear();
    m_header->CurrentIndex = -1;
}

void TvQDList::Invalidate() const
{
    m_owner->WorkArea()->InvalidateDiagramRect(m_owner->GetBounds(), 1);
}

// A row that is not in the list has an empty rectangle and is ignored. The others are moved from
// box coordinates to diagram coordinates by the box's position.
void TvQDList::InvalidateItem(const TvQDListItem *Item) const
{
    const QRect r = GetItemRect(Item);
    if (!r.isEmpty())
        m_owner->WorkArea()->InvalidateDiagramRect(r.translated(m_owner->Left(), m_owner->Top()), 1);
}

// ---- layout ----

QRect TvQDList::ClientRect() const
{
    return m_owner->GetClientRect();
}

// Stops above the horizontal bar when that is shown, which leaves a corner square that belongs to
// neither bar; Paint fills it.
QRect TvQDList::VScrollRect() const
{
    if (!m_vScroll->Shown())
        return {};
    const QRect c = ClientRect();
    const int bottom = BottomOf(c) - (m_header->Visible && m_hScroll->Shown() ? kBar : 0);
    return Edges(RightOf(c) - kBar, c.top(), RightOf(c), bottom);
}

QRect TvQDList::HScrollRect() const
{
    if (!m_header->Visible || !m_hScroll->Shown())
        return {};
    const QRect c = ClientRect();
    const int right = RightOf(c) - (m_vScroll->Shown() ? kBar : 0);
    return Edges(c.left(), BottomOf(c) - kBar, right, BottomOf(c));
}

QRect TvQDList::HeaderRect() const
{
    if (!m_header->Visible)
        return {};
    const QRect c = ClientRect();
    const int right = RightOf(c) - (m_vScroll->Shown() ? kBar : 0);
    return Edges(c.left(), c.top(), right, c.top() + kBar);
}

// Must subtract the same strips as the bar and header rectangles above, otherwise rows would be
// painted or hit beneath them.
QRect TvQDList::RowsRect() const
{
    const QRect c = ClientRect();
    const int top = c.top() + (m_header->Visible ? kBar : 0);
    const int right = RightOf(c) - (m_vScroll->Shown() ? kBar : 0);
    const int bottom = BottomOf(c) - (m_header->Visible && m_hScroll->Shown() ? kBar : 0);
    return Edges(c.left(), top, right, bottom);
}

// Widths are stretched when the columns are narrower than the area: widths 30 and 70 in an area of
// 200 become 60 and 140. Wider columns keep their size and the horizontal position shifts them.
// Division rounds down, so the last edge can fall slightly short of the area. An index outside the
// header gives an empty span after the last column.
QPair<int, int> TvQDList::ColumnEdges(int Index, const QRect &Area) const
{
    const int total = m_header->TotalWidth();
    const int available = std::max(total, Area.width());
    int left = Area.left() - m_hScroll->Position();
    for (int i = 0; i < m_header->Count(); ++i) {
        const int right = left + (total > 0 ? m_header->Items.at(size_t(i))->Width() * available / total : 0);
        if (i == Index)
            return {left, right};
        left = right;
    }
    return {left, left};
}

// The result is not clipped to the rows area. With position 3 and row height 16, row 5 starts 32
// units below the top of the area, while row 2 lies 16 units above it.
QRect TvQDList::GetItemRect(const TvQDListItem *Item) const
{
    const int i = IndexOf(Item);
    if (i < 0)
        return {};
    const QRect rows = RowsRect();
    const int rh = m_owner->RowHeight();
    return QRect(rows.left(), rows.top() + (i - m_vScroll->Position()) * rh, rows.width(), rh);
}

// Walks down from the first scrolled row and ignores X. With the rows starting at 16, height 16
// and position 2, Y 40 passes row 2 (16 to 32) and returns row 3 (32 to 48). A point above the
// rows or below the last one gives null.
TvQDListItem *TvQDList::ItemAtPoint(int, int Y) const
{
    const QRect rows = RowsRect();
    const int rh = m_owner->RowHeight();
    for (int i = m_vScroll->Position(); i < Count(); ++i) {
        const int top = rows.top() + (i - m_vScroll->Position()) * rh;
        if (top >= BottomOf(rows))
            break;
        if (top + rh > Y)
            return Y >= rows.top() ? Items.at(size_t(i)).get() : nullptr;
    }
    return nullptr;
}

// ---- scroll ranges ----

void TvQDList::FitColumns()
{
    const QFontMetrics fm(m_owner->WorkArea()->ItemFontHandle(), m_owner->WorkArea()->viewport());
    for (int c = 0; c < m_header->Count(); ++c) {
        TvQDHeaderItem *column = m_header->Items.at(size_t(c)).get();
        // The caption is drawn 3 units in, the cells 2 units in.
        int width = fm.horizontalAdvance(column->Caption) + 6;
        for (const auto &row : Items)
            width = std::max(width, fm.horizontalAdvance(row->GetColumnText(c)) + 4);
        if (width > column->Width())
            column->SetWidth(width);
    }
    // Wider columns change the horizontal range (and with it the rows' page).
    if (m_header->Visible)
        UpdateScrollBars();
}

void TvQDList::Reload()
{
    // IndexOf compares addresses only, so this check also works when the focused row has already
    // been freed.
    if (m_focusedItem && IndexOf(m_focusedItem) < 0)
        m_focusedItem = nullptr;
    const QRect client = ClientRect();
    const int rh = std::max<int>(1, m_owner->RowHeight());
    // The maximum goes before the page size, because SetPageSize caps the page at Max. After an
    // empty list the other order would leave the page at 0.
    m_vScroll->SetMax(Count());
    m_vScroll->SetPageSize((client.height() - (m_header->Visible ? kBar : 0)) / rh);
    m_hScroll->SetPageSize(client.width());
    m_hScroll->DrawState = m_owner->WorkArea()->Options()->Flat;
    // With a header, FitColumns goes on to UpdateScrollBars, which recomputes the row page set
    // above once it is known whether the horizontal bar is shown.
    if (m_header->Visible)
        FitColumns();
    if (m_owner->AutoSize())
        m_owner->TuneSize();
    Invalidate();
}

void TvQDList::UpdateScrollBars()
{
    const QRect client = ClientRect();
    const int rh = std::max<int>(1, m_owner->RowHeight());
    // The horizontal bar is settled first because whether it is shown decides the height left for
    // the rows' page.
    if (m_header->Visible) {
        m_hScroll->SetMax(m_header->TotalWidth());
        m_hScroll->SetPageSize(client.width());
        // Setting a bar to its own position clamps it again to the new range: with Max 300 and
        // position 150, widening the box to a page of 200 moves it to 100.
        m_hScroll->SetPosition(m_hScroll->Position());
        m_vScroll->SetPageSize((client.height() - (m_hScroll->Shown() ? 3 * kBar : kBar)) / rh);
    } else {
        m_vScroll->SetPageSize(client.height() / rh);
    }
    m_vScroll->SetPosition(m_vScroll->Position());
}

// Mode 0 paints nothing, 1 draws rows with PaintShort and 2 draws columns under a header.
void TvQDList::SetMode(int Mode)
{
    if (Mode == m_mode)
        return;
    TvQDWorkArea *wa = m_owner->WorkArea();
    // Taken before SizeChanged, so the area the box covered earlier is repainted even if the box
    // shrinks.
    const QRect old = m_owner->GetBounds();
    m_mode = Mode;
    // The columns are rebuilt on each switch to mode 2, so widths set by dragging are lost.
    // CreateHeader is virtual and has to fill the header before FitColumns measures it below.
    if (Mode == 2)
        CreateHeader();
    m_header->Visible = Mode == 2;
    wa->DoChange();
    m_owner->SizeChanged();
    wa->InvalidateDiagramRect(old, 1);
    wa->ObjectMoved(m_owner);
    if (m_header->Visible)
        FitColumns();
    if (m_owner->AutoSize())
        m_owner->TuneSize();
}

// ---- items through the work area ----

void TvQDList::AddItem()
{
    TvQDWorkArea *wa = m_owner->WorkArea();
    if (wa->DoAddItem(m_owner, this)) {
        Reload();
        // Fits the box even when it is not auto-sized; Reload by itself does so only with
        // AutoSize.
        m_owner->TuneSize();
    }
}

void TvQDList::DropItem()
{
    if (IsReadOnly())
        return;
    TvQDWorkArea *wa = m_owner->WorkArea();
    if (wa->DoDropItem(m_owner, this)) {
        Reload();
        m_owner->TuneSize();
    }
}

void TvQDList::EditItem()
{
    if (IsReadOnly())
        return;
    if (m_owner->WorkArea()->DoEditItem(m_owner, this))
        Reload();
}

// ---- hit tests ----

int TvQDList::ScrollBarHit(const TvQDScrollBar *Bar, const QRect &R, const QPoint &P) const
{
    const bool v = Bar->Vertical();
    const int along = v ? P.y() - R.top() : P.x() - R.left();
    const int length = v ? R.height() : R.width();
    // A bar too short for two full arrows is split between them: length 20 gives two arrows of 10.
    const int arrow = length < 2 * kBar ? length / 2 : kBar;
    if (along < arrow)
        return v ? vqd::htUpArrow : vqd::htLeftArrow;
    if (along >= length - arrow)
        return v ? vqd::htDownArrow : vqd::htRightArrow;
    const int track = length - 2 * kBar;
    // Keeps the divisions below from dividing by zero when the range is empty.
    const int max = std::max(1, Bar->Max());
    const int t0 = kBar + Bar->Position() * track / max;
    const int t1 = kBar + (Bar->Position() + Bar->PageSize()) * track / max;
    if (along < t0)
        return v ? vqd::htPageUp : vqd::htPageLeft;
    if (along >= t1)
        return v ? vqd::htPageDown : vqd::htPageRight;
    return v ? vqd::htVThumb : vqd::htHThumb;
}

// Besides returning the code, it stores the header's bounds and the column under the point in
// CurrentIndex, which MouseDown and MouseMove read afterwards. Points outside the bars and header,
// the corner square included, count as rows.
int TvQDList::HitTest(const QPoint &P)
{
    if (m_vScroll->Shown()) {
        const QRect r = VScrollRect();
        if (r.contains(P))
            return ScrollBarHit(m_vScroll.get(), r, P);
    }
    if (m_header->Visible) {
        const QRect r = HeaderRect();
        m_header->Bounds = r;
        if (r.contains(P)) {
            const int n = m_header->Count();
            // Dividers are tried before columns, since the 3 units on each side of an edge also
            // lie inside a column. The last column's right edge is left out and cannot be dragged.
            for (int i = 0; i + 1 < n; ++i) {
                const int edge = ColumnEdges(i, r).second;
                if (std::abs(P.x() - edge) <= 3) {
                    m_header->CurrentIndex = i;
                    return vqd::htHeaderDivider;
                }
            }
            // Stays -1 when the point is in the header but beyond the last column; the code
            // returned is still htHeaderColumn.
            m_header->CurrentIndex = -1;
            for (int i = 0; i < n; ++i) {
                const auto [left, right] = ColumnEdges(i, r);
                if (P.x() >= left && P.x() < right)
                    m_header->CurrentIndex = i;
            }
            return vqd::htHeaderColumn;
        }
    }
    if (m_header->Visible && m_hScroll->Shown()) {
        const QRect r = HScrollRect();
        if (r.contains(P))
            return ScrollBarHit(m_hScroll.get(), r, P);
    }
    return vqd::htRows;
}

// ---- mouse ----

void TvQDList::StartTimer()
{
    m_timer.start();
    TimerStep();
}

void TvQDList::StopTimer()
{
    m_timer.stop();
}

void TvQDList::TimerStep()
{
    // SetPosition clamps each step, so stepping at either end of the range changes nothing.
    switch (m_pressedPart) {
    case vqd::htUpArrow: m_vScroll->SetPosition(m_vScroll->Position() - 1); break;
    case vqd::htDownArrow: m_vScroll->SetPosition(m_vScroll->Position() + 1); break;
    case vqd::htLeftArrow: m_hScroll->SetPosition(m_hScroll->Position() - 1); break;
    case vqd::htRightArrow: m_hScroll->SetPosition(m_hScroll->Position() + 1); break;
    case vqd::htPageUp: m_vScroll->SetPosition(m_vScroll->Position() - m_vScroll->PageSize()); break;
    case vqd::htPageDown: m_vScroll->SetPosition(m_vScroll->Position() + m_vScroll->PageSize()); break;
    case vqd::htPageLeft: m_hScroll->SetPosition(m_hScroll->Position() - m_hScroll->PageSize()); break;
    case vqd::htPageRight: m_hScroll->SetPosition(m_hScroll->Position() + m_hScroll->PageSize()); break;
    default: StopTimer(); return;
    }
    // A page step can bring the thumb under the mouse: the repeat ends there.
    if (HitTest(m_mouse) != m_pressedPart)
        StopTimer();
}

void TvQDList::MouseDown(TvQDMouseMsg &Msg, int Hit)
{
    const QPoint p = Msg.Pos;
    // The pressed part and mouse point must be stored before StartTimer below, whose immediate
    // step reads both.
    m_pressedPart = Hit;
    m_startX = p.x();
    m_startY = p.y();
    m_mouse = p;
    StopTimer();
    if (Hit == vqd::htHeaderDivider)
        m_dragColumn = m_header->CurrentIndex;
    if (IsRepeatPart(Hit)) {
        // Repaints the arrow as pressed even when the bar is at its end and the step moves
        // nothing.
        if (IsArrow(Hit))
            Invalidate();
        StartTimer();
    } else if (Hit == vqd::htRows) {
        TvQDListItem *item = ItemAtPoint(p.x(), p.y());
        // A plain click leaves only the clicked row selected; with Ctrl the row is added and the
        // others stay. A plain click below the last row clears both selection and focus.
        if (!(Msg.Modifiers & Qt::ControlModifier))
            for (const auto &row : Items)
                if (row.get() != item)
                    row->SetSelected(false);
        if (item)
            item->SetSelected(true);
        SetFocusedItem(item);
    }
    Msg.Handled = true;
}

void TvQDList::MouseMove(TvQDMouseMsg &Msg, int)
{
    const QPoint p = Msg.Pos;
    m_mouse = p;
    Msg.Handled = true;
    if (m_pressedPart == vqd::htHeaderDivider && (Msg.Buttons & Qt::LeftButton)) {
        if (TvQDHeaderItem *column = m_dragColumn >= 0 && m_dragColumn < m_header->Count()
                                         ? m_header->Items.at(size_t(m_dragColumn)).get()
                                         : nullptr) {
            // Adds only the distance since the previous move, as m_startX follows the mouse: width
            // 80, start 200 and mouse at 207 give 87, and the next move counts from 207. SetWidth
            // keeps the column at 16 or more.
            column->SetWidth(column->Width() - m_startX + p.x());
            UpdateScrollBars();
            Invalidate();
        }
        m_startX = p.x();
        m_startY = p.y();
        return;
    }
    if (IsRepeatPart(m_pressedPart)) {
        // Leaving the pressed part pauses the repeat; coming back to it with the button still down
        // starts it again with an immediate step.
        if (HitTest(p) != m_pressedPart)
            StopTimer();
        else if (!m_timer.isActive())
            StartTimer();
        return;
    }
    // The hit test has to run before CurrentIndex is read, as it is what updates it.
    const int over = HitTest(p);
    const int current = m_header->CurrentIndex;
    if (over == vqd::htHeaderColumn && current >= 0 && current < m_header->Count() &&
        m_header->Items.at(size_t(current))->Truncated)
        m_hint = m_header->Items.at(size_t(current))->Caption;
    else
        m_hint.clear();
}

void TvQDList::MouseUp(TvQDMouseMsg &Msg, int)
{
    const QPoint p = Msg.Pos;
    m_mouse = p;
    // The thumb does not follow the drag; it moves on release, and only if the mouse is still over
    // it. The distance is added directly to the position, so 5 units down from position 2 asks for
    // row 7, subject to clamping.
    if (m_pressedPart == vqd::htVThumb && HitTest(p) == vqd::htVThumb)
        m_vScroll->SetPosition(m_vScroll->Position() + (p.y() - m_startY));
    // The horizontal thumb moves by the distance dragged, like the vertical one.
    if (m_pressedPart == vqd::htHThumb && HitTest(p) == vqd::htHThumb)
        m_hScroll->SetPosition(m_hScroll->Position() + (p.x() - m_startX));
    if (IsArrow(m_pressedPart))
        Invalidate();
    m_pressedPart = 0;
    m_dragColumn = -1;
    StopTimer();
    Msg.Handled = true;
}

// ---- keys ----

void TvQDList::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    const bool ctrl = Shift & Qt::ControlModifier;
    const bool shift = Shift & Qt::ShiftModifier;
    if (Key == Qt::Key_Space && ctrl) {
        if (m_focusedItem)
            m_focusedItem->SetSelected(!m_focusedItem->Selected());
        return;
    }
    const int count = Count();
    const int page = m_vScroll->PageSize();
    // Without a focused row, movement counts from row 0, so Down goes to row 1.
    const int old = m_focusedItem ? IndexOf(m_focusedItem) : 0;
    int index = 0;
    switch (Key) {
    case Qt::Key_Right:
    case Qt::Key_Down: index = old + 1; break;
    case Qt::Key_Left:
    case Qt::Key_Up: index = old - 1; break;
    // A page step moves one row less than the page, so one row stays in view as overlap: with page
    // 10, PageDown from row 4 goes to row 13 and PageUp from row 4 is clamped to 0.
    case Qt::Key_PageUp: index = old + (1 - page); break;
    case Qt::Key_PageDown: index = old + (page - 1); break;
    case Qt::Key_Home: index = 0; break;
    case Qt::Key_End: index = count - 1; break;
    default: return;
    }
    // Must precede the clamp, whose upper bound would be -1 for an empty list; std::clamp requires
    // bounds in order.
    if (count == 0)
        return;
    index = std::clamp(index, 0, count - 1);
    // Without Ctrl the keys start a new selection (with Shift: the range from the old row).
    if (!ctrl)
        for (const auto &row : Items)
            row->SetSelected(false);
    // Scrolls just far enough to show the new row: with page 5 and position 0, row 7 sets position
    // 3, showing rows 3 to 7.
    const int pos = m_vScroll->Position();
    if (index < pos)
        m_vScroll->SetPosition(index);
    else if (page > 0 && index >= pos + page)
        m_vScroll->SetPosition(index - page + 1);
    if (shift)
        for (int i = std::min(old, index); i <= std::max(old, index); ++i)
            Items.at(size_t(i))->SetSelected(true);
    TvQDListItem *item = Items.at(size_t(index)).get();
    // With Ctrl alone only the focus moves and the selection stays; Ctrl+Space can then toggle the
    // focused row.
    if (!ctrl)
        item->SetSelected(true);
    SetFocusedItem(item);
}

// ---- painting ----

void TvQDList::PaintScrollBar(QPainter &DC, const TvQDScrollBar *Bar, const QRect &R)
{
    const bool v = Bar->Vertical();
    const int length = v ? R.height() : R.width();
    const int arrow = length < 2 * kBar ? length / 2 : kBar;
    const QRect first = v ? QRect(R.left(), R.top(), R.width(), arrow) : QRect(R.left(), R.top(), arrow, R.height());
    const QRect last = v ? QRect(R.left(), BottomOf(R) - arrow, R.width(), arrow)
                         : QRect(RightOf(R) - arrow, R.top(), arrow, R.height());
    const int firstCode = v ? vqd::htUpArrow : vqd::htLeftArrow;
    const int lastCode = v ? vqd::htDownArrow : vqd::htRightArrow;
    const QColor glyph = ColorToQColor(clBtnText);
    DrawPushButton(DC, first, m_pressedPart == firstCode, Bar->DrawState || m_pressedPart == firstCode);
    DrawArrowGlyph(DC, first, v ? 1 : 0, glyph);
    DrawPushButton(DC, last, m_pressedPart == lastCode, Bar->DrawState || m_pressedPart == lastCode);
    DrawArrowGlyph(DC, last, v ? 3 : 2, glyph);
    const QRect track = v ? Edges(R.left(), R.top() + arrow, RightOf(R), BottomOf(R) - arrow)
                          : Edges(R.left() + arrow, R.top(), RightOf(R) - arrow, BottomOf(R));
    DC.fillRect(track, QColor(224, 224, 224));
    if (Bar->Max() == 0 && Bar->PageSize() == 0)
        return;
    const int span = length - 2 * kBar;
    if (span <= 0)
        return;
    const int max = std::max(1, Bar->Max());
    const int t0 = kBar + Bar->Position() * span / max;
    // The end is capped at Max because SetMax can leave a position whose page reaches past the
    // range; without it the thumb would be drawn over the last arrow.
    const int t1 = kBar + std::min(Bar->Max(), Bar->Position() + Bar->PageSize()) * span / max;
    const QRect thumb = v ? Edges(R.left(), R.top() + t0, RightOf(R), R.top() + t1)
                          : Edges(R.left() + t0, R.top(), R.left() + t1, BottomOf(R));
    DrawPushButton(DC, thumb, false, Bar->DrawState);
}

void TvQDList::PaintHeader(QPainter &DC, const QRect &R)
{
    const TvQDWorkArea *wa = m_owner->WorkArea();
    m_header->Bounds = R;
    DC.save();
    // Scrolled columns can start left of the header or end beyond it, so they are clipped;
    // intersecting keeps whatever clip the caller already had.
    DC.setClipRect(R, Qt::IntersectClip);
    DC.fillRect(R, ButtonFace());
    for (int i = 0; i < m_header->Count(); ++i) {
        TvQDHeaderItem *column = m_header->Items.at(size_t(i)).get();
        const auto [left, right] = ColumnEdges(i, R);
        const QRect cell = Edges(left, R.top(), right, BottomOf(R));
        QRect face;
        if (wa->Printing) {
            DC.setPen(QPen(Qt::black, 0));
            DC.setBrush(Qt::NoBrush);
            DC.drawRect(cell.adjusted(0, 0, -1, -1));
            face = cell;
        } else {
            face = DrawPushButton(DC, cell, false, wa->Options()->Flat);
        }
        const QRect text = Edges(cell.left() + 3, cell.top(), RightOf(cell) - 3, BottomOf(cell));
        const QString shown = DC.fontMetrics().elidedText(column->Caption, Qt::ElideRight, std::max(0, text.width()));
        // Remembered for MouseMove, which offers the full caption as a hint only for columns cut
        // at this paint.
        column->Truncated = shown != column->Caption;
        DC.setPen(ColorToQColor(clBtnText));
        DC.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        (void)face;
    }
    DC.restore();
}

void TvQDList::PaintRow(QPainter &DC, TvQDListItem *Item, const QRect &R)
{
    TvQDWorkArea *wa = m_owner->WorkArea();
    // Skips rows outside the painter's clip, unless the work area is drawing everything.
    if (!wa->DrawingAll && DC.hasClipping() && !DC.clipBoundingRect().intersects(QRectF(R)))
        return;
    if (!Item->Visible() && wa->Printing)
        return;
    const TvQDWorkAreaOptions *o = wa->Options();
    // Selected rows get the active colours only while the box itself is selected; otherwise they
    // look like the rest but keep their selection.
    const bool active = Item->Selected() && m_owner->Selected();
    const QBrush brush = active ? wa->ItemActiveBrush() : wa->ItemBrush();
    QColor text;
    if (!Item->Visible())
        text = ColorToQColor(clGrayText);
    else
        text = ColorToQColor(active ? o->ItemActiveFontColor : o->ItemFontColor);
    DC.save();
    DC.setPen(text);
    if (m_mode == 1)
        Item->PaintShort(DC, brush, R);
    else
        Item->PaintColumns(DC, brush, R);
    DC.restore();
    // The focus frame appears only when this box is the single selected object.
    if (Item == m_focusedItem && wa->SingleSelected() == m_owner)
        DrawFocusFrame(DC, R.adjusted(0, 0, 0, -1));
}

void TvQDList::Paint(QPainter &DC)
{
    if (m_mode == 0)
        return;
    TvQDWorkArea *wa = m_owner->WorkArea();
    DC.save();
    // Set before any part is painted, because captions are measured and elided with the painter's
    // own font.
    DC.setFont(wa->ItemFontHandle());
    const QRect vbar = VScrollRect();
    const QRect header = HeaderRect();
    const QRect hbar = HScrollRect();
    if (!vbar.isEmpty())
        PaintScrollBar(DC, m_vScroll.get(), vbar);
    if (!header.isEmpty())
        PaintHeader(DC, header);
    if (!hbar.isEmpty())
        PaintScrollBar(DC, m_hScroll.get(), hbar);
    if (!vbar.isEmpty() && !header.isEmpty() && !hbar.isEmpty())
        DC.fillRect(QRect(vbar.left(), hbar.top(), kBar, kBar), ButtonFace());

    const QRect rows = RowsRect();
    // Applied only after the bars and header are drawn, since they lie outside the rows area and
    // would be clipped away.
    DC.setClipRect(rows, Qt::IntersectClip);
    const int rh = m_owner->RowHeight();
    int top = rows.top();
    // At most one page of rows is painted, and never past the end: 20 rows at position 15 with
    // page 8 stop at 20, not 23. The space left below is filled with the normal row background.
    const int last = std::min(Count(), m_vScroll->Position() + std::max(0, m_vScroll->PageSize()));
    for (int i = m_vScroll->Position(); i < last && top < BottomOf(rows); ++i, top += rh)
        PaintRow(DC, Items.at(size_t(i)).get(), QRect(rows.left(), top, rows.width(), rh));
    if (top < BottomOf(rows))
        DC.fillRect(Edges(rows.left(), top, RightOf(rows), BottomOf(rows)), wa->ItemBrush());
    DC.restore();
}
