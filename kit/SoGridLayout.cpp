/*
 * Works out where the cells of a scrolling grid with fixed leading columns and rows lie on the
 * screen, with the same code for both axes. The size lists hold one fill value plus the elements
 * that differ from it. CalcDrawInfoXY turns the layout's current fields into a draw info, and hit
 * testing, cell rectangles, scroll limits and line dragging work from that. The info is a snapshot
 * that points into the layout's own size lists, so it must be calculated again after a change of
 * sizes, counts or scroll position and must not outlive the layout.
 */
#include "kit/SoGridLayout.h"

#include <algorithm>
#include <vector>

// Never returns, so the checks that call it simply carry on below with valid values.
void InvalidGridOperation(const char *text)
{
    throw EInvalidGridOperation(QString::fromLatin1(text));
}

// ---------------------------------------------------------------------------------------------
// Size lists

int TGridExtents::Value(int index, int defaultValue) const
{
    // Reading is lenient where Set is strict: an absent list or an index outside it yields the
    // caller's default instead of an exception.
    if (!m_present || index < 0 || index >= m_count)
        return defaultValue;
    const auto it = m_values.find(index);
    return it == m_values.end() ? m_fill : it->second;
}

void TGridExtents::Set(int index, int value)
{
    if (!m_present || index < 0 || index >= m_count)
        InvalidGridOperation(sGridIndexOutOfRange);
    // The map never holds a value equal to the fill. Setting an element back to the fill therefore
    // removes its entry; Modify and Move keep the same rule.
    if (value == m_fill)
        m_values.erase(index);
    else
        m_values[index] = value;
}

// Inserts (positive amount) or deletes (negative) at index. Elements from index on all take the
// fill, also those that stood there before: with 5 elements, Modify(2, 1, 64) gives 6, of which 0
// and 1 keep their sizes and 2 to 5 are 64.
void TGridExtents::Modify(int index, int amount, int fill)
{
    if (amount == 0)
        return;
    const int oldSize = Count();
    if (index < 0 || index > oldSize)
        InvalidGridOperation(sGridIndexOutOfRange);
    // Added in 64 bits so that a huge amount cannot overflow before the range checks.
    const qint64 newSize = qint64(oldSize) + amount;
    if (newSize < 0)
        InvalidGridOperation(sGridTooManyDeleted);
    if (newSize >= TooLarge)
        InvalidGridOperation(sGridTooLarge);
    if (newSize == 0) {
        Clear();
        return;
    }
    if (!m_present) {
        m_present = true;
        m_count = int(newSize);
        m_fill = fill;
        m_values.clear();
        return;
    }
    // A deletion can reach below index: 10 elements, index 8 and amount -5 leave 5, so only 5 are
    // kept.
    const int kept = std::min(index, int(newSize));
    if (fill != m_fill) {
        // The kept elements that carried the old fill now have to be held individually.
        for (int i = 0; i < kept; ++i)
            m_values.try_emplace(i, m_fill);
        m_fill = fill;
        for (auto it = m_values.begin(); it != m_values.end();)
            it = it->second == m_fill ? m_values.erase(it) : std::next(it);
    }
    m_values.erase(m_values.lower_bound(kept), m_values.end());
    m_count = int(newSize);
}

void TGridExtents::Move(int from, int to)
{
    if (!m_present || from == to)
        return;
    if (from < 0 || to < 0 || from >= m_count || to >= m_count)
        InvalidGridOperation(sGridIndexOutOfRange);
    // Read before the loop below erases the entry.
    const int moved = Value(from, m_fill);
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    const int shift = from < to ? -1 : 1;
    std::vector<std::pair<int, int>> between;
    // Entries in the range are taken out first and put back afterwards; shifting them in place
    // could hit keys not yet visited. Move(1, 3) turns entries 2 and 3 into 1 and 2, and the moved
    // value lands at 3.
    for (auto it = m_values.lower_bound(low); it != m_values.end() && it->first <= high;) {
        if (it->first != from)
            between.emplace_back(it->first + shift, it->second);
        it = m_values.erase(it);
    }
    for (const auto &[index, value] : between)
        m_values.emplace(index, value);
    if (moved != m_fill)
        m_values[to] = moved;
}

void TGridExtents::Clear()
{
    m_values.clear();
    m_count = 0;
    m_fill = 0;
    m_present = false;
}

// ---------------------------------------------------------------------------------------------
// Layout

void TsohoGridLayout::CalcAxis(TGridAxisDrawInfo &axis, bool horizontal, int extent) const
{
    const TGridOptions lineOptions = horizontal ? TGridOptions(goFixedVertLine | goVertLine)
                                                : TGridOptions(goFixedHorzLine | goHorzLine);
    // One line option of the pair is enough to give the whole axis its line width, fixed and
    // scrolling cells alike.
    axis.EffectiveLineWidth = (Options & lineOptions) ? GridLineWidth : 0;
    axis.Extents = horizontal ? &ColWidths : &RowHeights;
    axis.DefaultExtent = horizontal ? DefaultColWidth : DefaultRowHeight;
    axis.FixedCellCount = horizontal ? FixedCols : FixedRows;
    axis.FirstGridCell = horizontal ? TopLeft.X : TopLeft.Y;
    axis.GridCellCount = horizontal ? ColCount : RowCount;

    const int line = axis.EffectiveLineWidth;
    axis.FixedBoundary = 0;
    for (int i = 0; i < axis.FixedCellCount; ++i)
        axis.FixedBoundary += axis.GetExtent(i) + line;

    axis.GridExtent = extent;
    axis.GridBoundary = axis.FixedBoundary;
    axis.FullVisBoundary = axis.FixedBoundary;
    // Stays at the first scrolling cell even when that cell does not fit completely.
    axis.LastFullVisibleCell = axis.FirstGridCell;
    for (int i = axis.FirstGridCell; i < axis.GridCellCount; ++i) {
        axis.GridBoundary += axis.GetExtent(i) + line;
        // The line after a cell may fall just outside the extent. With extent 101, three cells of
        // 33 and lines of 1 end at 102 and still count as fully visible; with extent 100 the third
        // is cut off and the boundary becomes 100.
        if (axis.GridBoundary > axis.GridExtent + line) {
            axis.GridBoundary = axis.GridExtent;
            break;
        }
        axis.LastFullVisibleCell = i;
        axis.FullVisBoundary = axis.GridBoundary;
    }
}

TGridDrawInfo TsohoGridLayout::CalcDrawInfoXY(int width, int height) const
{
    TGridDrawInfo info;
    CalcAxis(info.Horz, true, width);
    CalcAxis(info.Vert, false, height);
    return info;
}

namespace {

int CoordOnAxis(const TGridAxisDrawInfo &axis, int pos)
{
    int line = 0;
    int cell = 0;
    int limit = axis.FixedCellCount;
    if (pos >= axis.FixedBoundary) {
        line = axis.FixedBoundary;
        cell = axis.FirstGridCell;
        limit = axis.GridCellCount;
    }
    for (; cell < limit; ++cell) {
        // The line counts as part of the cell before it, so a position on a line yields that cell.
        // Past the last cell the result is -1.
        line += axis.GetExtent(cell) + axis.EffectiveLineWidth;
        if (line > pos)
            return cell;
    }
    return -1;
}

// The pixel where a cell starts; 0 when it lies in the scrolled-away part or past the extent.
int LinePos(const TGridAxisDrawInfo &axis, int cell)
{
    int result = 0;
    int from = 0;
    if (cell >= axis.FixedCellCount) {
        if (cell >= axis.FirstGridCell)
            result = axis.FixedBoundary;
        from = axis.FirstGridCell;
    }
    for (int i = from; i < cell; ++i) {
        result += axis.GetExtent(i) + axis.EffectiveLineWidth;
        if (result > axis.GridExtent)
            return 0;
    }
    return result;
}

// One axis of a cell block on the screen; false when none of it shows.
bool BlockOnAxis(const TGridAxisDrawInfo &axis, int start, int end, bool includeLine, int &startPixel, int &endPixel)
{
    if (start >= axis.FixedCellCount && start < axis.FirstGridCell) {
        if (end < axis.FirstGridCell)
            return false;
        start = axis.FirstGridCell;
    }
    if (end > axis.LastFullVisibleCell) {
        // The end is cut back to the partly visible cell after the last full one, or to the full
        // one if LinePos finds no room for the next.
        if (axis.LastFullVisibleCell + 1 < axis.GridCellCount) {
            end = axis.LastFullVisibleCell + 1;
            if (LinePos(axis, end) == 0)
                --end;
        } else {
            end = axis.GridCellCount - 1;
        }
    }
    startPixel = LinePos(axis, start);
    const int endPos = LinePos(axis, end);
    // A position of 0 can also be the true start of the first cell shown; the block then consists
    // of that cell alone, so the start cell's extent gives the right edge.
    endPixel = endPos == 0 ? startPixel + axis.GetExtent(start) : endPos + axis.GetExtent(end);
    endPixel = std::min(endPixel, axis.GridExtent);
    if (includeLine)
        endPixel += axis.EffectiveLineWidth;
    return true;
}

int MaxFirstCell(const TGridAxisDrawInfo &axis, int cell)
{
    // Walks back from cell to find the smallest first cell that still shows it completely. The
    // extra line width matches the tolerance in CalcAxis: extent 100, no fixed cells, sizes of 24
    // and lines of 1 give 6 for cell 9, since cells 6 to 9 take 100 pixels.
    int line = axis.GridExtent + axis.EffectiveLineWidth;
    int result = cell;
    for (int i = cell; i >= axis.FixedCellCount; --i) {
        line -= axis.GetExtent(i) + axis.EffectiveLineWidth;
        if (line < axis.FixedBoundary)
            break;
        result = i;
    }
    return result;
}

} // namespace

TGridCoord TsohoGridLayout::CalcCoordFromPoint(int x, int y, const TGridDrawInfo &info) const
{
    return {CoordOnAxis(info.Horz, x), CoordOnAxis(info.Vert, y)};
}

QRect TsohoGridLayout::GridRectToScreenRect(const TGridRect &rect, const TGridDrawInfo &info, bool includeLine) const
{
    // One cell past the last full one is let through because it may be partly visible.
    if (rect.IsEmpty() || rect.Left > info.Horz.LastFullVisibleCell + 1 ||
        rect.Top > info.Vert.LastFullVisibleCell + 1)
        return {};
    int left = 0, right = 0, top = 0, bottom = 0;
    if (!BlockOnAxis(info.Horz, rect.Left, rect.Right, includeLine, left, right) ||
        !BlockOnAxis(info.Vert, rect.Top, rect.Bottom, includeLine, top, bottom))
        return {};
    return QRect(left, top, right - left, bottom - top);
}

TGridCoord TsohoGridLayout::CalcMaxTopLeft(const TGridCoord &coord, const TGridDrawInfo &info) const
{
    return {MaxFirstCell(info.Horz, coord.X), MaxFirstCell(info.Vert, coord.Y)};
}

TGridSizing TsohoGridLayout::CalcSizingState(int x, int y, const TGridDrawInfo &info, TGridOptions options) const
{
    TGridSizing sizing;
    const TGridAxisDrawInfo *axis = nullptr;
    int pos = 0;
    // Columns are dragged by their lines within the fixed rows, and rows by their lines within the
    // fixed columns.
    if (x > info.Horz.FixedBoundary && y < info.Vert.FixedBoundary && options.testFlag(goColSizing)) {
        sizing.State = gsColSizing;
        axis = &info.Horz;
        pos = x;
    } else if (y > info.Vert.FixedBoundary && x < info.Horz.FixedBoundary && options.testFlag(goRowSizing)) {
        sizing.State = gsRowSizing;
        axis = &info.Vert;
        pos = y;
    } else {
        return sizing;
    }

    const int lineWidth = axis->EffectiveLineWidth;
    const int range = std::max(lineWidth, 7);
    // Widens thin lines to an easier grip. A line of width 1 at 100 gives back 3 and range 7, so
    // positions 97 to 104 catch it.
    const int back = lineWidth < 7 ? (7 - lineWidth) / 2 : 0;
    int line = axis->FixedBoundary;
    for (int i = axis->FirstGridCell; i < axis->GridCellCount; ++i) {
        line += axis->GetExtent(i);
        if (line > axis->GridBoundary)
            break;
        if (pos >= line - back && pos <= line - back + range) {
            sizing.Index = i;
            sizing.Pos = line;
            // The distance from the mouse to the line, so a drag can keep it: caught at 98, a line
            // at 100 gives 2.
            sizing.Offset = line - pos;
            return sizing;
        }
        line += lineWidth;
    }
    // The edge of the cell cut off by the client's border can be caught just before that border.
    if (axis->GridBoundary == axis->GridExtent && axis->LastFullVisibleCell + 1 < axis->GridCellCount &&
        pos >= axis->GridExtent - back && pos < axis->GridExtent) {
        sizing.Index = axis->LastFullVisibleCell + 1;
        sizing.Pos = axis->GridExtent;
        sizing.Offset = axis->GridExtent - pos;
        return sizing;
    }
    // A fresh result, because State was already set above although no line was hit.
    return {};
}

int TsohoGridLayout::ScrollDistance(const TGridAxisDrawInfo &axis, int from, int to, int limit)
{
    // Counts the same in both directions and stops once the limit is passed, so a result above
    // limit only means too far: with steps of 25 and limit 100 it never exceeds 125.
    int distance = 0;
    for (int i = std::min(from, to); i < std::max(from, to) && distance <= limit; ++i)
        distance += axis.GetExtent(i) + axis.EffectiveLineWidth;
    return distance;
}
