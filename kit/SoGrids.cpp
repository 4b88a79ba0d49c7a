// The grid's properties, structure changes, selection and scrolling.
#include "kit/SoGrids.h"

#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cstdlib>

namespace {

// a * b / c rounded to the nearest integer; 0 for an empty range.
int MulDiv(int a, int b, int c)
{
    // A zero c is the normal case in ScrollPosition when the whole axis fits, since the largest
    // top-left cell then equals the fixed count. The result 0 puts the thumb at the start.
    if (c == 0)
        return 0;
    // The product of two ints can pass the int range, so it is formed in 64 bits and only the
    // quotient is narrowed again.
    const qint64 product = qint64(a) * b;
    const qint64 half = std::abs(qint64(c)) / 2;
    // The sign is taken apart from the magnitude so that halves round away from zero in both
    // directions: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 * 1 / 2 gives -3.
    const bool negative = (product < 0) != (c < 0);
    const qint64 magnitude = (std::abs(product) + half) / std::abs(qint64(c));
    return int(negative ? -magnitude : magnitude);
}

// Shifts an index that a column or row move passes over; the moved one lands at to.
void AdjustForMove(int &value, int from, int to)
{
    // For a move from 1 to 3, index 1 becomes 3, 2 becomes 1, 3 becomes 2 and 4 stays. For a move
    // from 3 to 1, index 3 becomes 1, 1 becomes 2 and 2 becomes 3. Indexes outside the span
    // between the two are untouched.
    if (value == from)
        value = to;
    else if (from < to && value > from && value <= to)
        --value;
    else if (from > to && value >= to && value < from)
        ++value;
}

// How far each scroll command goes on one axis, in cells or (a single column) in pixels.
struct ScrollSteps
{
    // The steps are distances without a sign; ScrollTarget subtracts or adds them according to the
    // direction of the command.
    int line;
    int pageBack;
    int pageForward;
    int thumb;  // where the thumb position asks to go
    int top;    // the first value
    int bottom; // the largest value
};

// The value a scroll command asks for, clamped to top .. bottom.
int ScrollTarget(int code, int current, const ScrollSteps &steps, bool thumbTracking)
{
    int value = current;
    switch (code) {
    case scLineUp:
        value -= steps.line;
        break;
    case scLineDown:
        value += steps.line;
        break;
    case scPageUp:
        value -= steps.pageBack;
        break;
    case scPageDown:
        value += steps.pageForward;
        break;
    case scPosition:
        value = steps.thumb;
        break;
    case scTrack:
        // Without thumb tracking the value stays at current, so ScrollCommand sees no change. The
        // grid then jumps once, when ScrollBarReleased sends scPosition.
        if (thumbTracking)
            value = steps.thumb;
        break;
    case scTop:
        value = steps.top;
        break;
    case scBottom:
        value = steps.bottom;
        break;
    default:
        break;
    }
    // std::clamp requires that the lower bound is not above the upper one. Should bottom lie below
    // top, the inner max makes both equal and the result is top.
    return std::clamp(value, steps.top, std::max(steps.top, steps.bottom));
}

} // namespace

TsohoCustomGrid::TsohoCustomGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    // The colours start from the palette of the moment and are plain copies from then on; SetColor
    // and SetFixedColor replace them.
    m_color = palette().color(QPalette::Base);
    m_fixedColor = palette().color(QPalette::Button);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before a paint event, which avoids flicker but obliges the
    // paint code to fill every pixel it is asked for, including the space past the last cell.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    ApplyFrame();
    for (const Qt::Orientation bar : {Qt::Horizontal, Qt::Vertical}) {
        QScrollBar *scrollBar = bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
        scrollBar->setRange(0, 0);
        // Qt emits actionTriggered after it has worked out the new slider position but before it
        // becomes the value. ScrollBarAction can therefore still replace that position with the
        // one the grid really reached.
        connect(scrollBar, &QAbstractSlider::actionTriggered, this,
                [this, bar](int action) { ScrollBarAction(bar, action); });
        connect(scrollBar, &QAbstractSlider::sliderReleased, this, [this, bar] { ScrollBarReleased(bar); });
    }
    ApplyScrollBarPolicies();
    // The starting size covers the default cells alone: 5 * 64 = 320 by 5 * 24 = 120 pixels,
    // without grid lines or frame.
    resize(m_layout.ColCount * m_layout.DefaultColWidth, m_layout.RowCount * m_layout.DefaultRowHeight);
    Initialize();
}

TsohoCustomGrid::~TsohoCustomGrid()
{
    // The editor goes while the grid's own members are still alive. The QWidget base deletes
    // remaining children only after those members have been destroyed.
    FreeEditor();
}

void TsohoCustomGrid::Initialize()
{
    // The first scrollable cell becomes top-left, current and anchor at once, so the selection
    // shrinks to that one cell. This needs the fixed counts to be below the column and row counts,
    // or the cell would lie outside the grid.
    m_layout.TopLeft = {m_layout.FixedCols, m_layout.FixedRows};
    m_current = m_layout.TopLeft;
    m_anchor = m_current;
}

bool TsohoCustomGrid::HandleAllocated() const
{
    // The attribute is set once the widget has its window system resources. Until then
    // ClampInView, UpdateScrollPos and UpdateScrollRange do nothing, so counts and sizes can be
    // set freely before the grid is shown.
    return testAttribute(Qt::WA_WState_Created);
}

int TsohoCustomGrid::ClientWidth() const
{
    return viewport()->width();
}

int TsohoCustomGrid::ClientHeight() const
{
    return viewport()->height();
}

bool TsohoCustomGrid::IsActiveControl() const
{
    // focusWidget() names the child that has, or would get, the focus in its window, so the answer
    // can be true while another window is active. Descendants count as well, so focus in a child
    // widget of the grid keeps the grid active.
    const QWidget *top = window();
    const QWidget *focus = top ? top->focusWidget() : nullptr;
    return focus && (focus == this || isAncestorOf(focus));
}

void TsohoCustomGrid::Click()
{
    if (OnClick)
        OnClick(this);
}

void TsohoCustomGrid::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

// ---------------------------------------------------------------------------------------------
// Properties

void TsohoCustomGrid::ApplyFrame()
{
    if (m_borderStyle == bsNone) {
        setFrameStyle(QFrame::NoFrame);
    } else if (m_ctl3D) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    } else {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    }
}

void TsohoCustomGrid::ApplyScrollBarPolicies()
{
    const bool horz = m_scrollBars == ssHorizontal || m_scrollBars == ssBoth;
    const bool vert = m_scrollBars == ssVertical || m_scrollBars == ssBoth;
    setHorizontalScrollBarPolicy(horz ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // UpdateScrollRange sets ranges only for the enabled bars, so a bar being switched off has to
    // lose its old range here.
    if (!horz)
        horizontalScrollBar()->setRange(0, 0);
    if (!vert)
        verticalScrollBar()->setRange(0, 0);
}

void TsohoCustomGrid::SetBorderStyle(TBorderStyle value)
{
    if (value == m_borderStyle)
        return;
    m_borderStyle = value;
    ApplyFrame();
}

void TsohoCustomGrid::SetScrollBars(TScrollStyle value)
{
    if (value == m_scrollBars)
        return;
    m_scrollBars = value;
    ApplyScrollBarPolicies();
    UpdateScrollRange();
}

void TsohoCustomGrid::SetCtl3D(bool value)
{
    if (value == m_ctl3D)
        return;
    m_ctl3D = value;
    ApplyFrame();
    InvalidateGrid();
}

void TsohoCustomGrid::SetFixedColor(const QColor &value)
{
    if (value == m_fixedColor)
        return;
    m_fixedColor = value;
    InvalidateGrid();
}

void TsohoCustomGrid::SetColor(const QColor &value)
{
    if (value == m_color)
        return;
    m_color = value;
    InvalidateGrid();
}

void TsohoCustomGrid::SetGridLineWidth(int value)
{
    if (value == m_layout.GridLineWidth)
        return;
    m_layout.GridLineWidth = value;
    InvalidateGrid();
    UpdateScrollRange();
}

void TsohoCustomGrid::SetOptions(TGridOptions value)
{
    // Row selection is masked out before the comparison, so asking for it alone counts as no
    // change and the stored options never gain it through this setter.
    value &= ~TGridOptions(goRowSelect);
    if (value == m_layout.Options)
        return;
    m_layout.Options = value;
    if (!m_editorMode) {
        if (value.testFlag(goAlwaysShowEditor))
            ShowEditor();
        else
            HideEditor();
    }
    InvalidateGrid();
    UpdateScrollRange();
}

void TsohoCustomGrid::SetColCount(int value)
{
    if (value == m_layout.ColCount)
        return;
    value = std::max(value, 1);
    // The fixed count is lowered first, while ColCount still has its old value and the range check
    // in SetFixedCount passes. With 5 columns, 2 of them fixed, a new count of 2 leaves 1 fixed
    // column. SetFixedCount also puts the current cell and the scroll position back to the first
    // scrollable cell.
    if (value <= m_layout.FixedCols)
        SetFixedCols(value - 1);
    ChangeSize(value, m_layout.RowCount);
}

void TsohoCustomGrid::SetRowCount(int value)
{
    if (value == m_layout.RowCount)
        return;
    value = std::max(value, 1);
    if (value <= m_layout.FixedRows)
        SetFixedRows(value - 1);
    ChangeSize(m_layout.ColCount, value);
}

void TsohoCustomGrid::SetFixedCount(bool columns, int value)
{
    int &fixed = columns ? m_layout.FixedCols : m_layout.FixedRows;
    if (value == fixed)
        return;
    if (value < 0)
        InvalidGridOperation(sGridIndexOutOfRange);
    // At least one scrollable column and row must remain, so the valid range is 0 to count - 1.
    if (value >= (columns ? m_layout.ColCount : m_layout.RowCount))
        InvalidGridOperation(columns ? sGridFixedColsTooBig : sGridFixedRowsTooBig);
    fixed = value;
    // After the fixed count changes, the old top-left or current cell could lie among the fixed
    // cells, so both start again at the first scrollable one.
    Initialize();
    InvalidateGrid();
    UpdateScrollRange();
}

void TsohoCustomGrid::SetFixedCols(int value)
{
    SetFixedCount(true, value);
}

void TsohoCustomGrid::SetFixedRows(int value)
{
    SetFixedCount(false, value);
}

void TsohoCustomGrid::SetColWidths(int Index, int Value)
{
    if (Index < 0 || Index >= m_layout.ColCount)
        InvalidGridOperation(sGridIndexOutOfRange);
    // The first individual width creates the list, filled with the default for every column,
    // because Set only accepts an index inside a present list. The comparison below then reads
    // either an earlier width or that default.
    if (!m_layout.ColWidths.IsPresent())
        m_layout.ColWidths.Update(m_layout.ColCount, m_layout.DefaultColWidth);
    if (Value == ColWidths(Index))
        return;
    InvalidateGrid();
    m_layout.ColWidths.Set(Index, Value);
    ColWidthsChanged();
}

void TsohoCustomGrid::SetRowHeights(int Index, int Value)
{
    if (Index < 0 || Index >= m_layout.RowCount)
        InvalidGridOperation(sGridIndexOutOfRange);
    if (!m_layout.RowHeights.IsPresent())
        m_layout.RowHeights.Update(m_layout.RowCount, m_layout.DefaultRowHeight);
    if (Value == RowHeights(Index))
        return;
    InvalidateGrid();
    m_layout.RowHeights.Set(Index, Value);
    RowHeightsChanged();
}

void TsohoCustomGrid::SetDefaultColWidth(int value)
{
    // An absent list means that each column has the default, so clearing it drops all individual
    // widths. There is no test for an equal value: assigning the present default again still
    // resets the columns.
    m_layout.ColWidths.Clear();
    m_layout.DefaultColWidth = value;
    ColWidthsChanged();
    InvalidateGrid();
}

void TsohoCustomGrid::SetDefaultRowHeight(int value)
{
    // As with the column widths, the individual heights are dropped, even when the default itself
    // stays the same.
    m_layout.RowHeights.Clear();
    m_layout.DefaultRowHeight = value;
    RowHeightsChanged();
    InvalidateGrid();
}

void TsohoCustomGrid::SetCol(int value)
{
    // The move takes the anchor along, so a selected range shrinks to the new cell, and FocusCell
    // also runs Click as a mouse selection would. Setting the column it already has does neither.
    if (value != m_current.X)
        FocusCell(value, m_current.Y, true);
}

void TsohoCustomGrid::SetRow(int value)
{
    if (value != m_current.Y)
        FocusCell(m_current.X, value, true);
}

void TsohoCustomGrid::SetLeftCol(int value)
{
    // Any scrollable column is accepted, even one so far right that empty space follows the last
    // column. The next UpdateScrollRange pulls such a position back to the largest useful one.
    if (value < m_layout.FixedCols || value >= m_layout.ColCount)
        InvalidGridOperation(sGridIndexOutOfRange);
    MoveTopLeft(value, m_layout.TopLeft.Y);
}

void TsohoCustomGrid::SetTopRow(int value)
{
    if (value < m_layout.FixedRows || value >= m_layout.RowCount)
        InvalidGridOperation(sGridIndexOutOfRange);
    MoveTopLeft(m_layout.TopLeft.X, value);
}

int TsohoCustomGrid::VisibleColCount() const
{
    // Only scrollable cells that show whole are counted; fixed and cut-off ones are not. With
    // column 1 first and column 4 the last whole one, the result is 4 - 1 + 1 = 4.
    return CalcDrawInfo().Horz.LastFullVisibleCell - m_layout.TopLeft.X + 1;
}

int TsohoCustomGrid::VisibleRowCount() const
{
    return CalcDrawInfo().Vert.LastFullVisibleCell - m_layout.TopLeft.Y + 1;
}

TGridRect TsohoCustomGrid::Selection() const
{
    // The current cell and the anchor are opposite corners in any order. Current (4, 2) and anchor
    // (1, 5) give columns 1 to 4 and rows 2 to 5, so the rectangle is never empty.
    return {std::min(m_current.X, m_anchor.X), std::min(m_current.Y, m_anchor.Y), std::max(m_current.X, m_anchor.X),
            std::max(m_current.Y, m_anchor.Y)};
}

QList<int> TsohoCustomGrid::WriteColWidths() const
{
    QList<int> widths;
    widths.reserve(m_layout.ColCount);
    for (int i = 0; i < m_layout.ColCount; ++i)
        widths.append(ColWidths(i));
    return widths;
}

QList<int> TsohoCustomGrid::WriteRowHeights() const
{
    QList<int> heights;
    heights.reserve(m_layout.RowCount);
    for (int i = 0; i < m_layout.RowCount; ++i)
        heights.append(RowHeights(i));
    return heights;
}

void TsohoCustomGrid::ReadColWidths(const QList<int> &widths)
{
    // The list may be shorter than the column count, which leaves the remaining columns alone. A
    // longer one raises the index error at the first surplus entry, with the earlier widths
    // already applied.
    for (int i = 0; i < widths.size(); ++i)
        SetColWidths(i, widths[i]);
}

void TsohoCustomGrid::ReadRowHeights(const QList<int> &heights)
{
    for (int i = 0; i < heights.size(); ++i)
        SetRowHeights(i, heights[i]);
}

// ---------------------------------------------------------------------------------------------
// Layout queries and repainting

TGridDrawInfo TsohoCustomGrid::CalcDrawInfo() const
{
    return m_layout.CalcDrawInfoXY(ClientWidth(), ClientHeight());
}

QRect TsohoCustomGrid::BoxRect(int ALeft, int ATop, int ARight, int ABottom) const
{
    return m_layout.GridRectToScreenRect({ALeft, ATop, ARight, ABottom}, CalcDrawInfo(), false);
}

QRect TsohoCustomGrid::CellRect(int ACol, int ARow) const
{
    return BoxRect(ACol, ARow, ACol, ARow);
}

TGridCoord TsohoCustomGrid::MouseCoord(int X, int Y) const
{
    TGridCoord cell = m_layout.CalcCoordFromPoint(X, Y, CalcDrawInfo());
    // The layout reports a miss per axis, for example (3, -1) below the last row. Both are set to
    // -1 here, so callers may test either coordinate.
    if (cell.X == -1 || cell.Y == -1)
        cell = {-1, -1};
    return cell;
}

void TsohoCustomGrid::MouseToCell(int X, int Y, int &ACol, int &ARow) const
{
    const TGridCoord cell = MouseCoord(X, Y);
    ACol = cell.X;
    ARow = cell.Y;
}

void TsohoCustomGrid::InvalidateRect(const TGridRect &ARect)
{
    // The cells are turned into pixels with the layout as it is at the time of the call, so a
    // caller that also scrolls has to scroll first. The trailing grid lines are included and are
    // repainted with the cells.
    const QRect rect = m_layout.GridRectToScreenRect(ARect, CalcDrawInfo(), true);
    if (!rect.isEmpty())
        viewport()->update(rect);
}

void TsohoCustomGrid::InvalidateCell(int ACol, int ARow)
{
    InvalidateRect({ACol, ARow, ACol, ARow});
}

void TsohoCustomGrid::InvalidateRow(int ARow)
{
    // Every column of the row that shows, wherever the grid is scrolled to.
    InvalidateRect({0, ARow, m_layout.ColCount - 1, ARow});
}

void TsohoCustomGrid::InvalidateGrid()
{
    viewport()->update();
}

void TsohoCustomGrid::InvalidateSpan(bool columns, int from, int to)
{
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    if (columns)
        InvalidateRect({low, 0, high, m_layout.RowCount - 1});
    else
        InvalidateRect({0, low, m_layout.ColCount - 1, high});
}

void TsohoCustomGrid::InvalidateSelectionChange(const TGridRect &oldSelection)
{
    // Both rectangles are measured with the present layout, so this must run after any scrolling,
    // when the old selection's pixels have already moved. The exclusive-or leaves just the cells
    // whose state changed: growing from columns 1 to 3 to columns 1 to 4 repaints column 4 only.
    const TGridDrawInfo info = CalcDrawInfo();
    const QRegion before(m_layout.GridRectToScreenRect(oldSelection, info, true));
    const QRegion after(m_layout.GridRectToScreenRect(Selection(), info, true));
    const QRegion changed = before.xored(after);
    if (!changed.isEmpty())
        viewport()->update(changed);
}

// ---------------------------------------------------------------------------------------------
// Hooks

void TsohoCustomGrid::ColumnMoved(int, int) {}
void TsohoCustomGrid::RowMoved(int, int) {}
void TsohoCustomGrid::SizeChanged(int, int) {}

void TsohoCustomGrid::TopLeftChanged()
{
    if (m_editorMode)
        UpdateEditLocation();
}

void TsohoCustomGrid::ColWidthsChanged()
{
    // The scroll range comes first because it may move the top-left cell; the editor is updated
    // against the final layout, and the handler runs last, when the grid is consistent again.
    UpdateScrollRange();
    UpdateEdit();
    if (OnColResize)
        OnColResize(this);
}

void TsohoCustomGrid::RowHeightsChanged()
{
    UpdateScrollRange();
    UpdateEdit();
}

bool TsohoCustomGrid::CanEditAcceptKey(QChar)
{
    return true;
}

bool TsohoCustomGrid::CanGridAcceptKey(int, Qt::KeyboardModifiers)
{
    return true;
}

bool TsohoCustomGrid::CanEditModify()
{
    return m_canModify;
}

QString TsohoCustomGrid::GetEditText(int, int)
{
    return {};
}

void TsohoCustomGrid::SetEditText(int, int, const QString &) {}

QString TsohoCustomGrid::GetEditMask(int, int)
{
    return {};
}

int TsohoCustomGrid::GetEditLimit()
{
    return 0;
}

bool TsohoCustomGrid::SelectCell(int, int)
{
    return true;
}

bool TsohoCustomGrid::CanEditCell(int, int)
{
    return true;
}

void TsohoCustomGrid::DoBeforeCellEdit()
{
    if (OnBeforeCellEdit)
        OnBeforeCellEdit(this, m_current.X, m_current.Y);
}

void TsohoCustomGrid::DoAfterCellEdit()
{
    // The cell comes from m_editedCell and not from m_current, because MoveCurrent has already
    // stored the new current cell when it hides the editor.
    if (OnAfterCellEdit)
        OnAfterCellEdit(this, m_editedCell.X, m_editedCell.Y);
}

// ---------------------------------------------------------------------------------------------
// In-place editor mode

bool TsohoCustomGrid::CanEditShow()
{
    // An editor that is not always shown also needs the focus to be in the grid. With
    // goAlwaysShowEditor it shows regardless of focus, though still only in editor mode and on a
    // created widget.
    const TGridOptions options = m_layout.Options;
    return options.testFlag(goEditing) && m_editorMode && HandleAllocated() &&
           (options.testFlag(goAlwaysShowEditor) || IsActiveControl());
}

void TsohoCustomGrid::SetEditorMode(bool value)
{
    if (value) {
        ShowEditor();
        // Switched on from outside (or by F2) the editor starts with the caret after the text.
        if (m_inplaceEdit)
            m_inplaceEdit->Deselect();
    } else {
        HideEditor();
    }
}

void TsohoCustomGrid::ShowEditor()
{
    // A refusal by CanEditCell leaves the mode as it was; it does not close an editor that is
    // already on.
    if (!CanEditCell(m_current.X, m_current.Y))
        return;
    // The mode is set before UpdateEdit because CanEditShow answers false without it.
    m_editorMode = true;
    InvalidateCell(m_current.X, m_current.Y);
    UpdateEdit();
}

void TsohoCustomGrid::HideEditor()
{
    // The old mode is remembered so that the cell is repainted only if the editor was on.
    // MoveCurrent calls this on each move, mostly with nothing to hide.
    const bool wasOn = m_editorMode;
    m_editorMode = false;
    HideEdit();
    if (wasOn)
        InvalidateCell(m_current.X, m_current.Y);
}

// ---------------------------------------------------------------------------------------------
// Structure

void TsohoCustomGrid::MoveColumn(int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex)
        return;
    const int count = m_layout.ColCount;
    if (FromIndex < 0 || ToIndex < 0 || FromIndex >= count || ToIndex >= count)
        InvalidGridOperation(sGridIndexOutOfRange);
    // Without individual widths all columns are equally wide, so a move changes no pixel position
    // and neither the lists nor the scroll range need work.
    const bool sized = m_layout.ColWidths.IsPresent();
    if (sized) {
        m_layout.ColWidths.Move(FromIndex, ToIndex);
        m_layout.TabStops.Move(FromIndex, ToIndex);
    }
    // The current cell, the anchor and the editor's cell follow their columns, so the same content
    // stays selected and edited at its new index. They must be adjusted before ColumnMoved, whose
    // overrides may read them.
    AdjustForMove(m_current.X, FromIndex, ToIndex);
    AdjustForMove(m_anchor.X, FromIndex, ToIndex);
    AdjustForMove(m_editorCell.X, FromIndex, ToIndex);
    InvalidateSpan(true, FromIndex, ToIndex);
    ColumnMoved(FromIndex, ToIndex);
    if (sized)
        ColWidthsChanged();
    UpdateEdit();
}

void TsohoCustomGrid::MoveRow(int FromIndex, int ToIndex)
{
    const int count = m_layout.RowCount;
    if (FromIndex < 0 || ToIndex < 0 || FromIndex >= count || ToIndex >= count)
        InvalidGridOperation(sGridIndexOutOfRange);
    const bool sized = m_layout.RowHeights.IsPresent();
    m_layout.RowHeights.Move(FromIndex, ToIndex);
    AdjustForMove(m_current.Y, FromIndex, ToIndex);
    AdjustForMove(m_anchor.Y, FromIndex, ToIndex);
    AdjustForMove(m_editorCell.Y, FromIndex, ToIndex);
    if (sized)
        InvalidateSpan(false, FromIndex, ToIndex);
    RowMoved(FromIndex, ToIndex);
    if (sized)
        RowHeightsChanged();
    UpdateEdit();
}

void TsohoCustomGrid::DeleteColumn(int ACol)
{
    if (ACol < 0 || ACol >= m_layout.ColCount)
        InvalidGridOperation(sGridIndexOutOfRange);
    // The column is moved to the end and the last one is then cut off. Deleting column 1 of 5
    // turns columns 2, 3 and 4 into 1, 2 and 3 before the old column 1, now 4, is dropped.
    // Overrides see ColumnMoved and then SizeChanged, except for the last column, where no move is
    // needed. A single column remains, since SetColCount raises 0 to 1.
    MoveColumn(ACol, m_layout.ColCount - 1);
    SetColCount(m_layout.ColCount - 1);
}

void TsohoCustomGrid::DeleteRow(int ARow)
{
    if (ARow < 0 || ARow >= m_layout.RowCount)
        InvalidGridOperation(sGridIndexOutOfRange);
    MoveRow(ARow, m_layout.RowCount - 1);
    SetRowCount(m_layout.RowCount - 1);
}

void TsohoCustomGrid::ChangeSize(int NewColCount, int NewRowCount)
{
    NewColCount = std::max(NewColCount, 1);
    NewRowCount = std::max(NewRowCount, 1);
    // The copy is the whole undo state for the layout. It stays cheap for large grids because the
    // size lists store only the elements that differ from their fill value.
    const TsohoGridLayout saved = m_layout;
    const TGridCoord savedCurrent = m_current;
    const TGridCoord savedAnchor = m_anchor;
    const bool handle = HandleAllocated();
    // The old layout must be measured before the counts change; ChangeSizeSteps compares it with
    // the new one to limit the repaint.
    const TGridDrawInfo oldInfo = CalcDrawInfo();
    try {
        m_layout.ColCount = NewColCount;
        m_layout.RowCount = NewRowCount;
        if (m_layout.FixedCols >= NewColCount)
            m_layout.FixedCols = NewColCount - 1;
        if (m_layout.FixedRows >= NewRowCount)
            m_layout.FixedRows = NewRowCount - 1;
        // A null pointer says that the widget is not created yet, so there is no earlier picture
        // to compare with and the whole grid is invalidated.
        ChangeSizeSteps(handle ? &oldInfo : nullptr, saved.ColCount, saved.RowCount);
    } catch (...) {
        // Nothing of the failed change stays: the counts, sizes and cells are as they were.
        m_layout = saved;
        m_current = savedCurrent;
        m_anchor = savedAnchor;
        InvalidateGrid();
        UpdateScrollRange();
        throw;
    }
}

void TsohoCustomGrid::ChangeSizeSteps(const TGridDrawInfo *oldInfo, int oldColCount, int oldRowCount)
{
    TsohoGridLayout &layout = m_layout;
    // An absent list stays absent, since it already stands for the default at every index,
    // whatever the count.
    if (layout.ColWidths.IsPresent()) {
        layout.ColWidths.Update(layout.ColCount, layout.DefaultColWidth);
        layout.TabStops.Update(layout.ColCount, 1);
    }
    if (layout.RowHeights.IsPresent())
        layout.RowHeights.Update(layout.RowCount, layout.DefaultRowHeight);
    // The first scrollable cell shown must stay inside the grid.
    layout.TopLeft.X = std::clamp(layout.TopLeft.X, layout.FixedCols, layout.ColCount - 1);
    layout.TopLeft.Y = std::clamp(layout.TopLeft.Y, layout.FixedRows, layout.RowCount - 1);

    const TGridCoord inside{std::min(m_current.X, layout.ColCount - 1), std::min(m_current.Y, layout.RowCount - 1)};
    if (!(inside == m_current)) {
        // The move goes through MoveCurrent so that SelectCell is asked and the editor and view
        // follow. Unlike other moves, a refusal cannot stand when the old cell no longer exists.
        MoveCurrent(inside.X, inside.Y, true, true);
        if (m_current.X >= layout.ColCount || m_current.Y >= layout.RowCount)
            m_current = inside; // a refused cell cannot keep the current cell outside the grid
    }
    // Any size change ends with a single selected cell, even when the old range would still fit.
    if (!(m_anchor == m_current)) {
        const TGridRect oldSelection = Selection();
        m_anchor = m_current;
        InvalidateSelectionChange(oldSelection);
    }

    // With the same top-left cell, the cells before the end of the old or new grid keep their
    // pixels, and a partial repaint is enough. If the grid had to scroll back, everything moved.
    if (!oldInfo || oldInfo->Horz.FirstGridCell != layout.TopLeft.X || oldInfo->Vert.FirstGridCell != layout.TopLeft.Y) {
        InvalidateGrid();
    } else {
        const TGridDrawInfo info = CalcDrawInfo();
        // The smaller of the two last whole cells is the first place where old and new picture can
        // differ. Growing as well as shrinking is thus covered by repainting from that column to
        // the right and from that row down.
        const int col = std::min(oldInfo->Horz.LastFullVisibleCell, info.Horz.LastFullVisibleCell);
        const int row = std::min(oldInfo->Vert.LastFullVisibleCell, info.Vert.LastFullVisibleCell);
        const int x = layout.GridRectToScreenRect({col, 0, col, 0}, info, false).left();
        const int y = layout.GridRectToScreenRect({0, row, 0, row}, info, false).top();
        viewport()->update(QRect(x, 0, ClientWidth() - x, ClientHeight()));
        viewport()->update(QRect(0, y, ClientWidth(), ClientHeight() - y));
    }
    UpdateScrollRange();
    SizeChanged(oldColCount, oldRowCount);
    // An editor that stays on screen follows a current cell the size change moved.
    UpdateEdit();
}

void TsohoCustomGrid::AdjustSize(int Index, int Amount, bool Rows)
{
    if (Amount == 0)
        return;
    TsohoGridLayout &layout = m_layout;
    const int oldColCount = layout.ColCount;
    const int oldRowCount = layout.RowCount;
    int &count = Rows ? layout.RowCount : layout.ColCount;
    // Index may equal the count, which appends behind the last element.
    if (Index < 0 || Index > count)
        InvalidGridOperation(sGridIndexOutOfRange);
    // A large count plus a large amount could overflow an int, so the sum is checked in 64 bits
    // before it is narrowed.
    const qint64 newCount = qint64(count) + Amount;
    // A negative amount removes elements from Index on, so the ones before Index must survive, and
    // at least one in all. With 5 rows and Index 3, removing 2 leaves 3 and is accepted; removing
    // 3 would leave 2 and is refused.
    if (newCount < std::max(Index, 1))
        InvalidGridOperation(sGridTooManyDeleted);
    // Only lists that exist change; both column lists have the column count, so either both
    // accept the change or the first refuses it before anything changed.
    if (Rows) {
        if (layout.RowHeights.IsPresent())
            layout.RowHeights.Modify(Index, Amount, layout.DefaultRowHeight);
    } else {
        if (layout.ColWidths.IsPresent())
            layout.ColWidths.Modify(Index, Amount, layout.DefaultColWidth);
        if (layout.TabStops.IsPresent())
            layout.TabStops.Modify(Index, Amount, 1);
    }
    count = int(newCount);
    int &fixed = Rows ? layout.FixedRows : layout.FixedCols;
    // The fixed count is limited before the top-left cell, because the clamp below needs fixed to
    // be no greater than count - 1.
    fixed = std::min(fixed, count - 1);
    int &first = Rows ? layout.TopLeft.Y : layout.TopLeft.X;
    first = std::clamp(first, fixed, count - 1);

    auto shifted = [&](int value) {
        // Removing 3 elements at index 2 sends 3, a deleted one, to 2, and shifts 5 to 2 and 7 to
        // 4. Inserting 2 at index 2 shifts 2 to 4 and leaves 1 alone. The final clamp catches a
        // deletion at the very end, where Index itself is past the last element.
        if (value >= Index)
            value = (Amount < 0 && value < Index - Amount) ? Index : value + Amount;
        return std::clamp(value, 0, count - 1);
    };
    // The new current cell is only computed here. It is stored later through MoveCurrent, after
    // SizeChanged has told overrides of the new counts, so that SelectCell is asked about a grid
    // that already has its new size.
    TGridCoord current = m_current;
    (Rows ? current.Y : current.X) = shifted(Rows ? current.Y : current.X);
    (Rows ? m_anchor.Y : m_anchor.X) = shifted(Rows ? m_anchor.Y : m_anchor.X);

    InvalidateGrid();
    UpdateScrollRange();
    SizeChanged(oldColCount, oldRowCount);
    if (!(current == m_current)) {
        MoveCurrent(current.X, current.Y, true, true);
        // If SelectCell refused and the old cell is now outside the grid, the computed cell is
        // forced; a refusal is respected as long as the old cell still exists.
        if (!(m_current == current) && (m_current.X >= layout.ColCount || m_current.Y >= layout.RowCount))
            m_current = m_anchor = current;
    }
}

// ---------------------------------------------------------------------------------------------
// Selection

void TsohoCustomGrid::MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show)
{
    if (ACol < 0 || ARow < 0 || ACol >= m_layout.ColCount || ARow >= m_layout.RowCount)
        InvalidGridOperation(sGridIndexOutOfRange);
    // SelectCell may veto the move. Nothing has been changed at this point, so current cell,
    // anchor, editor and scroll position all stay.
    if (!SelectCell(ACol, ARow))
        return;
    const TGridRect oldSelection = Selection();
    const TGridCoord oldCurrent = m_current;
    m_current = {ACol, ARow};
    // An editor that is always shown stays on through the move; FocusCell then brings it to the
    // new cell with UpdateEdit.
    if (!m_layout.Options.testFlag(goAlwaysShowEditor))
        HideEditor();
    // Without goRangeSelect the anchor always joins the current cell, so the selection can never
    // span more than one.
    if (MoveAnchor || !m_layout.Options.testFlag(goRangeSelect))
        m_anchor = m_current;
    // Scrolling comes before the invalidations because they convert cells to pixels with the
    // layout of that moment.
    if (Show)
        ClampInView(m_current);
    InvalidateSelectionChange(oldSelection);
    // The old and new current cells are repainted separately since the selection difference can
    // miss them. When a range grows from column 1 to column 2, column 1 is selected before and
    // after, yet it is no longer the current cell.
    InvalidateCell(oldCurrent.X, oldCurrent.Y);
    InvalidateCell(ACol, ARow);
}

void TsohoCustomGrid::MoveAnchor(const TGridCoord &NewAnchor)
{
    // Only a grid that selects ranges and does not edit lets the anchor go alone, with the current
    // cell staying put. Otherwise the whole current cell moves, and the selection remains one
    // cell.
    if (m_layout.Options.testFlag(goRangeSelect) && !m_layout.Options.testFlag(goEditing)) {
        if (NewAnchor.X < 0 || NewAnchor.Y < 0 || NewAnchor.X >= m_layout.ColCount || NewAnchor.Y >= m_layout.RowCount)
            InvalidGridOperation(sGridIndexOutOfRange);
        const TGridRect oldSelection = Selection();
        m_anchor = NewAnchor;
        ClampInView(NewAnchor);
        InvalidateSelectionChange(oldSelection);
    } else {
        MoveCurrent(NewAnchor.X, NewAnchor.Y, true, true);
    }
}

void TsohoCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchor)
{
    MoveCurrent(ACol, ARow, MoveAnchor, true);
    // The editor is updated before Click, so a handler finds it at the new cell. Click runs even
    // when SelectCell refused the move.
    UpdateEdit();
    Click();
}

void TsohoCustomGrid::ClampInView(const TGridCoord &Coord)
{
    if (!HandleAllocated())
        return;
    const TGridDrawInfo info = CalcDrawInfo();
    const TGridCoord topLeft = m_layout.TopLeft;
    const bool right = Coord.X > info.Horz.LastFullVisibleCell;
    const bool below = Coord.Y > info.Vert.LastFullVisibleCell;
    if (!right && !below && Coord.X >= topLeft.X && Coord.Y >= topLeft.Y)
        return;
    // This is the largest top-left cell that still shows Coord whole, so going right or down
    // scrolls just far enough to bring it in at the far edge.
    const TGridCoord maxTopLeft = m_layout.CalcMaxTopLeft(Coord, info);
    TGridCoord newTopLeft = topLeft;
    // Going left or up makes Coord itself the first cell. A fixed column always shows but has an
    // index below the top-left one, so the max keeps the result scrollable: column 0 with 1 fixed
    // column gives 1.
    if (Coord.X < topLeft.X)
        newTopLeft.X = std::max(Coord.X, m_layout.FixedCols);
    else if (right)
        newTopLeft.X = maxTopLeft.X;
    if (Coord.Y < topLeft.Y)
        newTopLeft.Y = std::max(Coord.Y, m_layout.FixedRows);
    else if (below)
        newTopLeft.Y = maxTopLeft.Y;
    MoveTopLeft(newTopLeft.X, newTopLeft.Y);
}

// ---------------------------------------------------------------------------------------------
// Scrolling

void TsohoCustomGrid::MoveTopLeft(int ALeft, int ATop)
{
    const TGridCoord oldTopLeft = m_layout.TopLeft;
    if (ALeft == oldTopLeft.X && ATop == oldTopLeft.Y)
        return;
    const TGridDrawInfo oldInfo = CalcDrawInfo();
    m_layout.TopLeft = {ALeft, ATop};
    UpdateScrollPos();

    const TGridDrawInfo info = CalcDrawInfo();
    const int width = ClientWidth();
    const int height = ClientHeight();
    const int fixedX = info.Horz.FixedBoundary;
    const int fixedY = info.Vert.FixedBoundary;
    const int spanX = info.Horz.GridBoundary - fixedX;
    const int spanY = info.Vert.GridBoundary - fixedY;
    // The distance is counted only a little past the scrollable area's size. A result above spanX
    // means that no old pixel can be reused, however far the jump was.
    int dx = TsohoGridLayout::ScrollDistance(info.Horz, oldTopLeft.X, ALeft, spanX);
    int dy = TsohoGridLayout::ScrollDistance(info.Vert, oldTopLeft.Y, ATop, spanY);
    // Showing a later first column shifts the picture to the left, hence the negative distance;
    // the same holds for rows and upward.
    if (ALeft > oldTopLeft.X)
        dx = -dx;
    if (ATop > oldTopLeft.Y)
        dy = -dy;
    if (std::abs(dx) > spanX || std::abs(dy) > spanY) {
        InvalidateGrid();
    } else {
        QWidget *view = viewport();
        // On a move along one axis the headers of that axis scroll with the cells, so the
        // rectangle takes in the fixed rows for a horizontal move and the fixed columns for a
        // vertical one.
        if (dy == 0) {
            view->scroll(dx, 0, QRect(fixedX, 0, width - fixedX, height));
        } else if (dx == 0) {
            view->scroll(0, dy, QRect(0, fixedY, width, height - fixedY));
        } else {
            // On a diagonal move each area moves differently: the fixed rows only sideways, the
            // fixed columns only up or down, and the cells both ways. The corner where fixed rows
            // and columns meet does not move.
            view->scroll(dx, 0, QRect(fixedX, 0, width - fixedX, fixedY));
            view->scroll(0, dy, QRect(0, fixedY, fixedX, height - fixedY));
            view->scroll(dx, dy, QRect(fixedX, fixedY, width - fixedX, height - fixedY));
        }
        // The space past the last cell moved with the pixels; where the new layout ends
        // elsewhere, that strip is painted again.
        const int right = std::min(oldInfo.Horz.GridBoundary + dx, info.Horz.GridBoundary);
        const int bottom = std::min(oldInfo.Vert.GridBoundary + dy, info.Vert.GridBoundary);
        if (right < width)
            view->update(QRect(right, 0, width - right, height));
        if (bottom < height)
            view->update(QRect(0, bottom, width, height - bottom));
    }
    if (fixedX > 0 && fixedY > 0)
        viewport()->update(QRect(0, 0, fixedX, fixedY));
    TopLeftChanged();
}

int TsohoCustomGrid::ScrollPosition(Qt::Orientation bar)
{
    const TGridDrawInfo info = CalcDrawInfo();
    const TGridCoord maxTopLeft = m_layout.CalcMaxTopLeft({m_layout.ColCount - 1, m_layout.RowCount - 1}, info);
    // The top-left cell is expressed as a share of ScrollRange, not as an index. With 1 fixed row,
    // a largest top row of 101 and a present one of 51, the result is 50 / 100, half of the range.
    if (bar == Qt::Vertical)
        return MulDiv(m_layout.TopLeft.Y - m_layout.FixedRows, ScrollRange, maxTopLeft.Y - m_layout.FixedRows);
    if (m_layout.ColCount > 1)
        return MulDiv(m_layout.TopLeft.X - m_layout.FixedCols, ScrollRange, maxTopLeft.X - m_layout.FixedCols);
    const int space = ClientWidth() - info.Horz.FixedBoundary;
    // When the view grew or the column shrank, the pixel offset is pulled back so that no gap
    // opens at the right. A 500 pixel column in 400 pixels with offset 150 shows only 350, so the
    // offset becomes 100. This query can therefore change m_colOffset and ask for a repaint.
    if (m_colOffset > 0 && ColWidths(0) - m_colOffset < space) {
        m_colOffset = std::max(0, ColWidths(0) - space);
        InvalidateGrid();
    }
    return m_colOffset;
}

void TsohoCustomGrid::UpdateScrollPos()
{
    if (!HandleAllocated() || m_scrollBars == ssNone || m_updatingScrollRange)
        return;
    const bool horz = m_scrollBars == ssHorizontal || m_scrollBars == ssBoth;
    const bool vert = m_scrollBars == ssVertical || m_scrollBars == ssBoth;
    for (const Qt::Orientation bar : {Qt::Horizontal, Qt::Vertical}) {
        if (!(bar == Qt::Horizontal ? horz : vert))
            continue;
        QScrollBar *scrollBar = bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
        if (scrollBar->isSliderDown())
            continue; // the thumb follows the mouse until it is released
        const int pos = ScrollPosition(bar);
        // setValue does not emit actionTriggered, so moving the thumb from here does not come back
        // as a scroll command.
        if (scrollBar->value() != pos)
            scrollBar->setValue(pos);
    }
}

void TsohoCustomGrid::UpdateScrollRange()
{
    if (!HandleAllocated() || m_scrollBars == ssNone || m_updatingScrollRange)
        return;
    // While the flag is set, a nested call of this method or of UpdateScrollPos returns at once.
    // Changing a range can show or hide a bar and resize the viewport, and half-set ranges must
    // not be used then.
    m_updatingScrollRange = true;
    const bool horz = m_scrollBars == ssHorizontal || m_scrollBars == ssBoth;
    const bool vert = m_scrollBars == ssVertical || m_scrollBars == ssBoth;
    const TsohoGridLayout &layout = m_layout;
    const TGridCoord lastCell{layout.ColCount - 1, layout.RowCount - 1};

    // Decide with the space the viewport has without scroll bars, taking off a bar's thickness
    // once the other axis needs it.
    const QSize full = maximumViewportSize();
    int width = full.width();
    int height = full.height();
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    auto needsHorz = [&](int w) {
        if (layout.ColCount == 1)
            return ColWidths(0) > w;
        // If the last cell can only be shown whole with a top-left cell beyond the first
        // scrollable one, the cells do not all fit and a bar is needed.
        return layout.CalcMaxTopLeft(lastCell, layout.CalcDrawInfoXY(w, height)).X > layout.FixedCols;
    };
    auto needsVert = [&](int h) {
        return layout.CalcMaxTopLeft(lastCell, layout.CalcDrawInfoXY(width, h)).Y > layout.FixedRows;
    };
    bool showHorz = horz && needsHorz(width);
    if (showHorz)
        height -= barHeight;
    const bool showVert = vert && needsVert(height);
    if (showVert) {
        width -= barWidth;
        // The vertical bar may take the width the columns needed. With 300 pixels, columns of 290
        // and a bar of 16, only 284 remain and the horizontal bar is required after all. No third
        // pass is needed, since the vertical bar is already on.
        if (!showHorz && horz && needsHorz(width)) {
            showHorz = true;
            height -= barHeight;
        }
    }

    // The layout is computed from the decided space and not from the viewport, which may not have
    // its new size yet.
    const TGridDrawInfo info = layout.CalcDrawInfoXY(width, height);
    const TGridCoord maxTopLeft = layout.CalcMaxTopLeft(lastCell, info);
    if (horz) {
        QScrollBar *bar = horizontalScrollBar();
        if (layout.ColCount == 1) {
            // A single column scrolls by pixels, so the range is the part of its width that does
            // not fit, and bar values equal m_colOffset directly.
            bar->setRange(0, std::max(0, ColWidths(0) - width));
            bar->setPageStep(std::max(1, width));
            bar->setSingleStep(std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0'))));
        } else {
            // The range is the same for ten columns or a million; ScrollPosition and ScrollCommand
            // convert between it and cells. The page and single steps set here do not decide how
            // far the grid goes, as ScrollCommand works out its own distances.
            bar->setRange(0, showHorz ? ScrollRange : 0);
            bar->setPageStep(8);
            bar->setSingleStep(1);
        }
    }
    if (vert) {
        QScrollBar *bar = verticalScrollBar();
        bar->setRange(0, showVert ? ScrollRange : 0);
        bar->setPageStep(8);
        bar->setSingleStep(1);
    }
    // When the view grew or cells went away, the top-left cell is pulled back so that the last
    // cells fill the view: first row 7 with a largest useful one of 4 becomes 4. A single column
    // keeps its place and is handled through m_colOffset.
    TGridCoord topLeft = layout.TopLeft;
    if (layout.ColCount > 1)
        topLeft.X = std::min(topLeft.X, maxTopLeft.X);
    topLeft.Y = std::min(topLeft.Y, maxTopLeft.Y);
    // The flag must be off before the calls below, or UpdateScrollPos would return without setting
    // the thumbs.
    m_updatingScrollRange = false;

    if (topLeft == layout.TopLeft)
        UpdateScrollPos();
    else
        MoveTopLeft(topLeft.X, topLeft.Y);
}

void TsohoCustomGrid::ModifyScrollBar(Qt::Orientation Bar, int ScrollCode, int Pos)
{
    // Using a scroll bar gives the grid the focus, but only if it can be reached by Tab as well
    // and is visible and enabled.
    if (isVisible() && isEnabled() && (focusPolicy() & Qt::TabFocus) && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    ScrollCommand(Bar, ScrollCode, Pos);
}

void TsohoCustomGrid::ScrollCommand(Qt::Orientation bar, int code, int pos)
{
    const TsohoGridLayout &layout = m_layout;
    const TGridDrawInfo info = CalcDrawInfo();
    const bool tracking = layout.Options.testFlag(goThumbTracking);
    if (bar == Qt::Horizontal && layout.ColCount == 1) {
        // A single column scrolls by pixels: a line is the width of "0".
        const int page = ClientWidth() - info.Horz.FixedBoundary;
        const int line = fontMetrics().horizontalAdvance(QLatin1Char('0'));
        const int value =
            ScrollTarget(code, m_colOffset, {line, page, page, pos, 0, std::max(0, ColWidths(0) - page)}, tracking);
        if (value == m_colOffset)
            return;
        // A growing offset moves the picture to the left: from offset 10 to 30 the pixels shift by
        // -20. The scrolled area begins below the fixed rows, and these are repainted instead.
        const int delta = m_colOffset - value;
        m_colOffset = value;
        const int fixedY = info.Vert.FixedBoundary;
        viewport()->scroll(delta, 0, QRect(0, fixedY, ClientWidth(), ClientHeight() - fixedY));
        InvalidateRect({0, 0, 0, layout.FixedRows});
        UpdateScrollPos();
        return;
    }
    const bool horizontal = bar == Qt::Horizontal;
    const TGridCoord largestTopLeft = layout.CalcMaxTopLeft({layout.ColCount - 1, layout.RowCount - 1}, info);
    // Asking for the largest top-left cell that still shows the present one whole gives the page
    // before: the first cell now shown becomes the last. If row 10 is first and row 6 is the
    // result, the step back is 4.
    const TGridCoord pageBack = layout.CalcMaxTopLeft(layout.TopLeft, info);
    const int current = horizontal ? layout.TopLeft.X : layout.TopLeft.Y;
    const int fixed = horizontal ? layout.FixedCols : layout.FixedRows;
    const int largest = horizontal ? largestTopLeft.X : largestTopLeft.Y;
    const int lastFull = horizontal ? info.Horz.LastFullVisibleCell : info.Vert.LastFullVisibleCell;
    // Paging forward makes the last whole cell the first one, so one cell stays in sight. The max
    // with 1 keeps paging moving when a single cell fills the view and the distance would be 0.
    // The thumb position is scaled back from ScrollRange to cells, the reverse of ScrollPosition.
    const int value = ScrollTarget(code, current,
                                   {1, std::max(1, current - (horizontal ? pageBack.X : pageBack.Y)),
                                    std::max(1, lastFull - current), fixed + MulDiv(pos, largest - fixed, ScrollRange),
                                    fixed, largest},
                                   tracking);
    if (value != current)
        MoveTopLeft(horizontal ? value : layout.TopLeft.X, horizontal ? layout.TopLeft.Y : value);
}

void TsohoCustomGrid::ScrollBarAction(Qt::Orientation bar, int action)
{
    QScrollBar *scrollBar = bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = scLineUp;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = scLineDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = scPageUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = scPageDown;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = scTop;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = scBottom;
        break;
    case QAbstractSlider::SliderMove:
        // A slider move without the button held, as from the mouse wheel, counts as a final
        // position. Sent as scTrack it would have no effect in a grid without goThumbTracking.
        code = scrollBar->isSliderDown() ? scTrack : scPosition;
        break;
    default:
        return;
    }
    // At this point sliderPosition() is where the command would put the thumb, while value() still
    // holds the old position.
    ModifyScrollBar(bar, code, scrollBar->sliderPosition());
    // The bar shows where the grid went, not where the command alone would have put it; while
    // the thumb is dragged it stays under the mouse.
    if (!scrollBar->isSliderDown())
        scrollBar->setSliderPosition(ScrollPosition(bar));
}

void TsohoCustomGrid::ScrollBarReleased(Qt::Orientation bar)
{
    QScrollBar *scrollBar = bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    // The release applies the last thumb position whether or not the grid tracked the drag; if it
    // did, the target usually equals the present cell and nothing moves.
    ModifyScrollBar(bar, scPosition, scrollBar->sliderPosition());
    // The thumb then snaps to the position of the cell the grid really shows, since
    // UpdateScrollPos left it alone during the drag.
    scrollBar->setValue(ScrollPosition(bar));
}

void TsohoCustomGrid::scrollContentsBy(int, int)
{
    // The grid moves its contents itself (MoveTopLeft); the bars only report commands.
}
