#pragma once

// The grid's data model and its layout arithmetic: cell coordinates and rectangles, the options,
// the per-column and per-row size lists, and the mapping between cells and client pixels. Nothing
// here paints or needs a window, so the layout can be checked directly.

#include "platform/Exception.h"

#include <QFlags>
#include <QRect>

#include <map>

// Every failure of a grid; the texts are the grid's own, fixed ones.
class EInvalidGridOperation : public Exception
{
public:
    using Exception::Exception;
};

inline constexpr const char *sGridIndexOutOfRange = "Grid index out of range";
inline constexpr const char *sGridTooManyDeleted = "Too many rows or columns deleted";
inline constexpr const char *sGridTooLarge = "Grid too large for operation";
inline constexpr const char *sGridFixedColsTooBig = "Fixed column count must be less than column count";
inline constexpr const char *sGridFixedRowsTooBig = "Fixed row count must be less than row count";

[[noreturn]] void InvalidGridOperation(const char *text);

// A cell: X is the column, Y the row.
struct TGridCoord
{
    int X = 0;
    int Y = 0;
    friend bool operator==(const TGridCoord &, const TGridCoord &) = default;
};

// A block of cells, all four bounds inclusive; left > right or top > bottom is empty.
struct TGridRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool IsEmpty() const { return Left > Right || Top > Bottom; }
    bool Contains(int col, int row) const
    {
        return col >= Left && col <= Right && row >= Top && row <= Bottom;
    }
    friend bool operator==(const TGridRect &, const TGridRect &) = default;
};

// The grid options, bit 0 first.
enum TGridOption : unsigned short {
    goFixedVertLine = 0x0001,
    goFixedHorzLine = 0x0002,
    goVertLine = 0x0004,
    goHorzLine = 0x0008,
    goRangeSelect = 0x0010,
    goDrawFocusSelected = 0x0020,
    goRowSizing = 0x0040,
    goColSizing = 0x0080,
    goRowMoving = 0x0100,
    goColMoving = 0x0200,
    goEditing = 0x0400,
    goTabs = 0x0800,
    goRowSelect = 0x1000,
    goAlwaysShowEditor = 0x2000,
    goThumbTracking = 0x4000,
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridOptions)

inline constexpr TGridOptions DefaultGridOptions{goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                                                 goRangeSelect};

// What the grid is doing with the mouse.
enum TGridState : unsigned char {
    gsNormal = 0,
    gsSelecting = 1,
    gsRowSizing = 2,
    gsColSizing = 3,
    gsRowMoving = 4,
    gsColMoving = 5,
};

// How one cell is to be painted.
enum TGridDrawStateFlag : unsigned char { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

// The sizes of the columns (or rows) of a grid, or another per-column value. An absent list means
// that every element has the default; a present one has exactly one element per column. Only the
// elements that differ from the value the list was filled with take memory, so a list over a
// million rows with a few changed heights stays small.
class TGridExtents
{
public:
    // A list reaching this many elements is refused.
    static constexpr int TooLarge = 134217726;

    bool IsPresent() const { return m_present; }
    // The number of elements; 0 for an absent list.
    int Count() const { return m_present ? m_count : 0; }
    // The element at index, or defaultValue when the list is absent or the index lies outside it.
    int Value(int index, int defaultValue) const;
    // Stores one element of a present list; the index must lie inside it.
    void Set(int index, int value);
    // Grows or shrinks the list by amount; every element from index on takes fill, the ones before
    // keep their values. A new size of 0 makes the list absent.
    void Modify(int index, int amount, int fill);
    // Brings the list to newSize: new elements take fill, elements at the end are dropped.
    void Update(int newSize, int fill) { Modify(Count(), newSize - Count(), fill); }
    // Takes the element at from out and puts it at to; the ones between shift toward the gap.
    void Move(int from, int to);
    // Makes the list absent.
    void Clear();
    // The elements held individually (for the memory check of very large grids).
    int StoredElements() const { return int(m_values.size()); }

private:
    std::map<int, int> m_values; // the elements that differ from m_fill
    int m_count = 0;
    int m_fill = 0;
    bool m_present = false;
};

// The layout of one axis for one client size; computed on demand, never stored.
struct TGridAxisDrawInfo
{
    int EffectiveLineWidth = 0; // the grid line width when the axis draws lines, else 0
    int FixedBoundary = 0;      // the pixel just past the fixed cells and their lines
    int GridBoundary = 0;       // the pixel just past the last cell drawn, at most GridExtent
    int GridExtent = 0;         // the pixels available
    int LastFullVisibleCell = 0;
    int FullVisBoundary = 0;    // the pixel just past the last fully visible cell and its line
    int FixedCellCount = 0;
    int FirstGridCell = 0;      // the first scrollable cell shown
    int GridCellCount = 0;
    const TGridExtents *Extents = nullptr;
    int DefaultExtent = 0;

    int GetExtent(int index) const { return Extents ? Extents->Value(index, DefaultExtent) : DefaultExtent; }
};

struct TGridDrawInfo
{
    TGridAxisDrawInfo Horz; // columns
    TGridAxisDrawInfo Vert; // rows
};

// Where a mouse press would start resizing a column or a row.
struct TGridSizing
{
    TGridState State = gsNormal; // gsNormal, gsRowSizing or gsColSizing
    int Index = -1;              // the column or row whose trailing edge moves
    int Pos = 0;                 // the pixel where that edge's line starts
    int Offset = 0;              // from the point to Pos
};

// The grid's sizes, counts, options and top-left cell, and every computation of the layout.
// The grid widget owns one and keeps it consistent; a test can fill one directly.
struct TsohoGridLayout
{
    int ColCount = 5;
    int RowCount = 5;
    int FixedCols = 1;
    int FixedRows = 1;
    int DefaultColWidth = 64;
    int DefaultRowHeight = 24;
    int GridLineWidth = 1;
    TGridOptions Options = DefaultGridOptions;
    TGridCoord TopLeft{1, 1};
    TGridExtents ColWidths;
    TGridExtents TabStops;
    TGridExtents RowHeights;

    int ColWidth(int index) const { return index < ColCount ? ColWidths.Value(index, DefaultColWidth) : DefaultColWidth; }
    int RowHeight(int index) const { return index < RowCount ? RowHeights.Value(index, DefaultRowHeight) : DefaultRowHeight; }
    bool TabStop(int index) const { return TabStops.Value(index, 1) != 0; }

    // The layout of both axes for a client of the given size.
    TGridDrawInfo CalcDrawInfoXY(int width, int height) const;
    // The cell under a client point, per axis; -1 on an axis where no cell lies under it.
    TGridCoord CalcCoordFromPoint(int x, int y, const TGridDrawInfo &info) const;
    // The client rectangle of a block of cells (all zeros when none of it shows); with includeLine
    // the grid lines after the last column and row belong to it.
    QRect GridRectToScreenRect(const TGridRect &rect, const TGridDrawInfo &info, bool includeLine) const;
    // The largest top-left cell that still shows the given cell whole, per axis.
    TGridCoord CalcMaxTopLeft(const TGridCoord &coord, const TGridDrawInfo &info) const;
    // Whether a client point lies on an edge that the mouse may drag to resize a column or row.
    TGridSizing CalcSizingState(int x, int y, const TGridDrawInfo &info, TGridOptions options) const;
    // The pixels between the starts of two scrollable cells (size plus line of each cell passed),
    // counted only up to limit + 1 so that a jump over a million rows costs no more than a page.
    static int ScrollDistance(const TGridAxisDrawInfo &axis, int from, int to, int limit);

private:
    void CalcAxis(TGridAxisDrawInfo &axis, bool horizontal, int extent) const;
};
