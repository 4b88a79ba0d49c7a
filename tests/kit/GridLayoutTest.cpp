// The grid's layout arithmetic and size lists, driven without a window.
#include "kit/SoGridLayout.h"
#include "tests/kit/GridTestSupport.h"

#include <functional>
#include <string>
#include <vector>

using gridtest::ErrorOf;

namespace {

// Reads the list through Count() and Value(), so the tests below compare whole lists. They pass 0
// as the default although the fill is another number: the expected 64s must then come from the
// fill given to Update, not from this argument.
std::vector<int> Elements(const TGridExtents &extents, int defaultValue)
{
    std::vector<int> values;
    for (int i = 0; i < extents.Count(); ++i)
        values.push_back(extents.Value(i, defaultValue));
    return values;
}

TEST(GridExtents, GrowingKeepsElementsAndShrinkingDropsTheTail)
{
    TGridExtents widths;
    // A list that was not yet sized counts as absent and answers with the caller's default, here
    // 64 for an index it does not hold.
    EXPECT_FALSE(widths.IsPresent());
    EXPECT_EQ(widths.Value(2, 64), 64);

    widths.Update(3, 64);
    widths.Set(2, 100);
    // Growing from 3 to 5 appends two elements with the fill and leaves the 100 at index 2 alone.
    widths.Update(5, 64);
    EXPECT_EQ(Elements(widths, 0), (std::vector<int>{64, 64, 100, 64, 64}));

    // Shrinking to 2 cuts off the 100 at index 2 for good: growing back to 4 yields the fill
    // there, not the old value.
    widths.Update(2, 64);
    widths.Update(4, 64);
    EXPECT_EQ(Elements(widths, 0), (std::vector<int>{64, 64, 64, 64}));

    // Size 0 returns the list to the absent state it started in, in which Value falls back to the
    // caller's default.
    widths.Update(0, 64);
    EXPECT_FALSE(widths.IsPresent());
}

TEST(GridExtents, ModifyResetsEveryElementFromTheIndexOn)
{
    TGridExtents widths;
    widths.Update(5, 10);
    widths.Set(1, 20);
    widths.Set(3, 30);
    // The list is 10, 20, 10, 30, 10 before this. One element is added at index 2, and the 30 at
    // index 3 is not shifted to index 4 but reset to the fill along with the rest of the tail.
    // Sizes set beyond the index are therefore lost.
    widths.Modify(2, 1, 10);
    EXPECT_EQ(Elements(widths, 0), (std::vector<int>{10, 20, 10, 10, 10, 10}));

    // A different fill for the new elements leaves the kept ones as they were.
    widths.Modify(6, 2, 7);
    EXPECT_EQ(Elements(widths, 0), (std::vector<int>{10, 20, 10, 10, 10, 10, 7, 7}));
}

TEST(GridExtents, MoveShiftsTheElementsBetween)
{
    TGridExtents widths;
    widths.Update(5, 0);
    // Distinct values 1 to 5 make each element's new place visible after a move.
    for (int i = 0; i < 5; ++i)
        widths.Set(i, i + 1);
    // The 1 is taken out, the elements at 1 to 3 move down by one, and it lands at index 3; the 5
    // beyond the target stays put.
    widths.Move(0, 3);
    EXPECT_EQ(Elements(widths, 0), (std::vector<int>{2, 3, 4, 1, 5}));
    // Moving down works the other way: the 5 goes from index 4 to 1 and pushes 3, 4 and 1 up by
    // one.
    widths.Move(4, 1);
    EXPECT_EQ(Elements(widths, 0), (std::vector<int>{2, 5, 3, 4, 1}));

    TGridExtents absent;
    // Moving within an absent list does nothing: it neither raises an error nor creates elements.
    absent.Move(0, 3);
    EXPECT_FALSE(absent.IsPresent());
}

TEST(GridExtents, RefusesBadChangesAndKeepsItsElements)
{
    TGridExtents widths;
    widths.Update(3, 64);
    widths.Set(0, 5);
    // With three elements, index 4 is past the end. An index equal to the count is accepted, as
    // the append at index 6 in the test above shows.
    EXPECT_EQ(ErrorOf([&] { widths.Modify(4, 1, 64); }), "Grid index out of range");
    EXPECT_EQ(ErrorOf([&] { widths.Modify(-1, 1, 64); }), "Grid index out of range");
    // Taking four from three elements would leave a negative count, so the change is refused as a
    // whole.
    EXPECT_EQ(ErrorOf([&] { widths.Modify(0, -4, 64); }), "Too many rows or columns deleted");
    EXPECT_EQ(ErrorOf([&] { widths.Update(TGridExtents::TooLarge, 64); }), "Grid too large for operation");
    // TooLarge itself is the first refused count, so one less must still pass. ErrorOf answers
    // "<no error>" when nothing was raised.
    EXPECT_EQ(ErrorOf([&] { widths.Update(TGridExtents::TooLarge - 1, 64); }), "<no error>");
    // The 5 set at the start survives the four refused calls and the one huge growth that
    // succeeded.
    EXPECT_EQ(widths.Value(0, 64), 5);
}

TEST(GridExtents, HoldsOnlyTheElementsThatDifferFromTheFill)
{
    TGridExtents heights;
    heights.Update(1000000, 24);
    heights.Set(500000, 40);
    // Setting an element to the value of the fill stores nothing, so the 40 remains the one stored
    // element.
    heights.Set(10, 24);
    EXPECT_EQ(heights.StoredElements(), 1);
    // The stored 40 travels with its index to 999999, and the 24 that followed it moves into
    // 500000. A move over half a million elements must not turn fill values into stored ones.
    heights.Move(500000, 999999);
    EXPECT_EQ(heights.Value(999999, 24), 40);
    EXPECT_EQ(heights.Value(500000, 24), 24);
    EXPECT_EQ(heights.StoredElements(), 1);
}

// 5 x 5 cells of 64 x 24 with one fixed column and row and 1-pixel lines, as a new grid has.
TsohoGridLayout NewLayout()
{
    return TsohoGridLayout();
}

TEST(GridLayout, DrawInfoOfEachAxis)
{
    struct Case
    {
        std::string name;
        std::function<void(TsohoGridLayout &)> setup;
        int width;
        bool horizontal;
        TGridAxisDrawInfo expected; // only the computed fields are compared
    };
    // Arguments follow the order of the table columns: line width, end of the fixed cells, end of
    // the drawn grid, client extent, last whole cell, where that cell ends with its line, and
    // first scrolled cell.
    auto axis = [](int line, int fixed, int grid, int extent, int lastFull, int fullVis, int first) {
        TGridAxisDrawInfo info;
        info.EffectiveLineWidth = line;
        info.FixedBoundary = fixed;
        info.GridBoundary = grid;
        info.GridExtent = extent;
        info.LastFullVisibleCell = lastFull;
        info.FullVisBoundary = fullVis;
        info.FirstGridCell = first;
        return info;
    };
    // A default column takes 64 + 1 pixels, so columns start at 0, 65, 130 and 195. At width 200,
    // column 2 is the last whole one, ending at 195, and column 3 is cut at 200. A cell counts as
    // whole even if its line falls outside: at 194, column 2 ends exactly at the edge, yet
    // FullVisBoundary is 195. With lines of 3, it ends at 198 and its line at 201.
    const std::vector<Case> cases = {
        {"partly visible last column", [](TsohoGridLayout &) {}, 200, true, axis(1, 65, 200, 200, 2, 195, 1)},
        {"whole grid fits", [](TsohoGridLayout &) {}, 400, true, axis(1, 65, 325, 400, 4, 325, 1)},
        {"cell and its line fill the extent exactly", [](TsohoGridLayout &) {}, 194, true,
         axis(1, 65, 194, 194, 2, 195, 1)},
        {"rows", [](TsohoGridLayout &) {}, 100, false, axis(1, 25, 100, 100, 3, 100, 1)},
        {"scrolled", [](TsohoGridLayout &l) { l.TopLeft = {3, 1}; }, 200, true, axis(1, 65, 195, 200, 4, 195, 3)},
        {"no vertical lines", [](TsohoGridLayout &l) { l.Options = goHorzLine | goFixedHorzLine; }, 200, true,
         axis(0, 64, 200, 200, 2, 192, 1)},
        {"only the fixed lines still count", [](TsohoGridLayout &l) { l.Options = goFixedVertLine; }, 200, true,
         axis(1, 65, 200, 200, 2, 195, 1)},
        {"thick lines", [](TsohoGridLayout &l) { l.GridLineWidth = 3; }, 200, true,
         axis(3, 67, 200, 200, 2, 201, 1)},
        {"zero-width column takes only its line",
         [](TsohoGridLayout &l) {
             // The list has to be sized before Set can address column 2. The column then takes 130
             // to 131, so column 3 ends at 196 and becomes the last whole one.
             l.ColWidths.Update(5, 64);
             l.ColWidths.Set(2, 0);
         },
         200, true, axis(1, 65, 200, 200, 3, 196, 1)},
        {"fixed cells wider than the client", [](TsohoGridLayout &l) { l.FixedCols = 4; l.TopLeft.X = 4; }, 200,
         true, axis(1, 260, 200, 200, 4, 260, 4)},
        {"no fixed cells", [](TsohoGridLayout &l) { l.FixedCols = 0; l.TopLeft.X = 0; }, 200, true,
         axis(1, 0, 200, 200, 2, 195, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TsohoGridLayout layout = NewLayout();
        c.setup(layout);
        // The extent under test goes to the axis the case names; the other axis gets 400, wide
        // enough for the whole default grid.
        const TGridDrawInfo info = layout.CalcDrawInfoXY(c.horizontal ? c.width : 400, c.horizontal ? 400 : c.width);
        const TGridAxisDrawInfo &got = c.horizontal ? info.Horz : info.Vert;
        EXPECT_EQ(got.EffectiveLineWidth, c.expected.EffectiveLineWidth);
        EXPECT_EQ(got.FixedBoundary, c.expected.FixedBoundary);
        EXPECT_EQ(got.GridBoundary, c.expected.GridBoundary);
        EXPECT_EQ(got.GridExtent, c.expected.GridExtent);
        EXPECT_EQ(got.LastFullVisibleCell, c.expected.LastFullVisibleCell);
        EXPECT_EQ(got.FullVisBoundary, c.expected.FullVisBoundary);
        EXPECT_EQ(got.FirstGridCell, c.expected.FirstGridCell);
    }
}

TEST(GridLayout, CellRectanglesOnTheScreen)
{
    struct Case
    {
        std::string name;
        std::function<void(TsohoGridLayout &)> setup;
        TGridRect cells;
        // Adds the trailing line on the right and at the bottom: cell 1,1 grows from 64 x 24 to 65
        // x 25.
        bool includeLine;
        QRect expected;
    };
    auto zeroColumn2 = [](TsohoGridLayout &l) {
        l.ColWidths.Update(5, 64);
        l.ColWidths.Set(2, 0);
    };
    auto scrolled = [](TsohoGridLayout &l) { l.TopLeft = {3, 2}; };
    // The client is 200 x 100. Lines between the cells of a block count, the last one does not:
    // columns 1 to 4 are cut at 200, giving 135, and rows 1 to 2 give 24 + 1 + 24 = 49. Row 4
    // starts exactly at 100 and yields height 0 in its place, while column 4, past the cut one,
    // yields an empty rectangle. When scrolled to 3,2, a block starting at 1,1 begins at the first
    // shown cell.
    const std::vector<Case> cases = {
        {"fixed corner", {}, {0, 0, 0, 0}, false, QRect(0, 0, 64, 24)},
        {"first scrollable cell", {}, {1, 1, 1, 1}, false, QRect(65, 25, 64, 24)},
        {"with its lines", {}, {1, 1, 1, 1}, true, QRect(65, 25, 65, 25)},
        {"column title", {}, {2, 0, 2, 0}, false, QRect(130, 0, 64, 24)},
        {"row title", {}, {0, 3, 0, 3}, false, QRect(0, 75, 64, 24)},
        {"partly visible column is cut at the client edge", {}, {3, 1, 3, 1}, false, QRect(195, 25, 5, 24)},
        {"partly visible row is cut at the client edge", {}, {1, 4, 1, 4}, false, QRect(65, 100, 64, 0)},
        {"column past the partly visible one", {}, {4, 1, 4, 1}, false, QRect()},
        {"block reaching past the client", {}, {1, 1, 4, 2}, false, QRect(65, 25, 135, 49)},
        {"block from a title into the data", {}, {0, 0, 2, 2}, false, QRect(0, 0, 194, 74)},
        {"empty block", {}, {2, 1, 1, 1}, false, QRect()},
        {"scrolled: cell shown", scrolled, {3, 2, 3, 2}, false, QRect(65, 25, 64, 24)},
        {"scrolled: cell scrolled away", scrolled, {1, 1, 1, 1}, false, QRect()},
        {"scrolled: block starting before the top-left", scrolled, {1, 1, 4, 2}, false, QRect(65, 25, 129, 24)},
        {"scrolled: title of a scrolled-away column", scrolled, {2, 0, 2, 0}, false, QRect()},
        {"scrolled: titles keep their place", scrolled, {0, 2, 0, 2}, false, QRect(0, 25, 64, 24)},
        {"zero-width column", zeroColumn2, {2, 1, 2, 1}, false, QRect(130, 25, 0, 24)},
        {"zero-width column with its line", zeroColumn2, {2, 1, 2, 1}, true, QRect(130, 25, 1, 25)},
        {"column after a zero-width one", zeroColumn2, {3, 1, 3, 1}, false, QRect(131, 25, 64, 24)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TsohoGridLayout layout = NewLayout();
        // Cases written with {} hold an empty std::function, and calling one would throw.
        if (c.setup)
            c.setup(layout);
        const TGridDrawInfo info = layout.CalcDrawInfoXY(200, 100);
        const QRect got = layout.GridRectToScreenRect(c.cells, info, c.includeLine);
        // An invisible block must give the default QRect(), all zeros. A zero-width column
        // differs: it keeps its position 130,25 and its height of 24.
        EXPECT_EQ(got.x(), c.expected.x());
        EXPECT_EQ(got.y(), c.expected.y());
        EXPECT_EQ(got.width(), c.expected.width());
        EXPECT_EQ(got.height(), c.expected.height());
    }
}

TEST(GridLayout, HitTests)
{
    struct Case
    {
        std::string name;
        std::function<void(TsohoGridLayout &)> setup;
        QPoint point;
        TGridCoord expected;
    };
    auto zeroColumn2 = [](TsohoGridLayout &l) {
        l.ColWidths.Update(5, 64);
        l.ColWidths.Set(2, 0);
    };
    auto scrolled = [](TsohoGridLayout &l) { l.TopLeft = {3, 2}; };
    // Column 1 owns pixels 65 to 129, the last being its line, and row 1 owns 25 to 49. Each axis
    // is resolved by itself, so a miss on one gives -1 there while the other still names its cell:
    // 70,400 is column 1 and no row.
    const std::vector<Case> cases = {
        {"fixed corner", {}, {10, 10}, {0, 0}},
        {"first data pixel", {}, {65, 25}, {1, 1}},
        {"a cell's trailing line belongs to it", {}, {129, 49}, {1, 1}},
        {"pixel after the line", {}, {130, 50}, {2, 2}},
        {"partly visible cells", {}, {199, 99}, {3, 3}},
        {"below the last row", {}, {70, 400}, {1, -1}},
        {"right of the last column", {[](TsohoGridLayout &l) { l.ColCount = 3; }}, {300, 30}, {-1, 1}},
        {"scrolled data", scrolled, {70, 30}, {3, 2}},
        {"scrolled column title", scrolled, {140, 5}, {4, 0}},
        {"scrolled row title", scrolled, {5, 60}, {0, 3}},
        {"zero-width column owns only its line", zeroColumn2, {130, 30}, {2, 1}},
        {"column after the zero-width one", zeroColumn2, {131, 30}, {3, 1}},
        {"no fixed cells: left of everything", {[](TsohoGridLayout &l) {
             l.FixedCols = 0;
             l.TopLeft.X = 0;
         }},
         {-3, 30}, {-1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TsohoGridLayout layout = NewLayout();
        if (c.setup)
            c.setup(layout);
        // The draw info has to be computed after the setup, from the same layout, or its
        // boundaries would not match the sizes and scroll position.
        const TGridCoord got = layout.CalcCoordFromPoint(c.point.x(), c.point.y(), layout.CalcDrawInfoXY(200, 100));
        EXPECT_EQ(got.X, c.expected.X);
        EXPECT_EQ(got.Y, c.expected.Y);
    }
}

TEST(GridLayout, LargestTopLeftShowsTheCellWhole)
{
    TsohoGridLayout layout;
    layout.ColCount = 10;
    layout.RowCount = 20;
    const TGridDrawInfo info = layout.CalcDrawInfoXY(200, 100);
    const TGridCoord last = layout.CalcMaxTopLeft({9, 19}, info);
    EXPECT_EQ(last.X, 8); // columns 8 and 9 fit right of the title column
    // Of the 100 pixels, 75 remain below the title row, which hold three rows of 25: 17, 18 and
    // 19.
    EXPECT_EQ(last.Y, 17);
    // A cell larger than the client is its own largest top-left.
    layout.ColWidths.Update(10, 64);
    layout.ColWidths.Set(9, 500);
    // The draw info is taken anew because the widths changed. Column 9 cannot fit the 135 pixels
    // right of the titles, and the answer is still 9 rather than a column beyond it.
    EXPECT_EQ(layout.CalcMaxTopLeft({9, 19}, layout.CalcDrawInfoXY(200, 100)).X, 9);
    // Never into the fixed cells.
    EXPECT_EQ(layout.CalcMaxTopLeft({2, 1}, layout.CalcDrawInfoXY(1000, 1000)).X, 1);
}

TEST(GridLayout, SizingEdges)
{
    struct Case
    {
        std::string name;
        QPoint point;
        TGridOptions options;
        TGridState state;
        int index;
        int pos;
        // Pos minus the mouse coordinate: 129 - 126 = 3 left of the line, 129 - 133 = -4 right of
        // it.
        int offset;
    };
    const TGridOptions both = DefaultGridOptions | goColSizing | goRowSizing;
    // The zone around the line at 129 runs from 126 to 133 and exists in the title row for columns
    // and in the title column for rows. The cut column 3 can be sized at the client edge, with Pos
    // 200 instead of its real end. The fixed column's own line at 64 gives no sizing.
    const std::vector<Case> cases = {
        {"on a column's line in the titles", {129, 10}, both, gsColSizing, 1, 129, 0},
        {"left end of the zone", {126, 10}, both, gsColSizing, 1, 129, 3},
        {"right end of the zone", {133, 10}, both, gsColSizing, 1, 129, -4},
        {"just outside the zone", {125, 10}, both, gsNormal, -1, 0, 0},
        {"inside the next column", {150, 10}, both, gsNormal, -1, 0, 0},
        {"edge of the partly visible column at the client border", {199, 10}, both, gsColSizing, 3, 200, 1},
        {"column line in the data area", {129, 40}, both, gsNormal, -1, 0, 0},
        {"without column sizing", {129, 10}, DefaultGridOptions | goRowSizing, gsNormal, -1, 0, 0},
        {"on a row's line in the titles", {10, 49}, both, gsRowSizing, 1, 49, 0},
        {"row line in the data area", {70, 49}, both, gsNormal, -1, 0, 0},
        {"fixed corner", {64, 24}, both, gsNormal, -1, 0, 0},
    };
    // The options under test are passed to CalcSizingState, so one constant layout serves all the
    // cases.
    const TsohoGridLayout layout;
    const TGridDrawInfo info = layout.CalcDrawInfoXY(200, 100);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TGridSizing got = layout.CalcSizingState(c.point.x(), c.point.y(), info, c.options);
        EXPECT_EQ(got.State, c.state);
        EXPECT_EQ(got.Index, c.index);
        // Without sizing, just the state and the index -1 are checked; the zeros for Pos and
        // Offset in those rows are fillers.
        if (c.state != gsNormal) {
            EXPECT_EQ(got.Pos, c.pos);
            EXPECT_EQ(got.Offset, c.offset);
        }
    }
}

TEST(GridLayout, MillionRowsCostOnlyWhatShows)
{
    TsohoGridLayout layout;
    layout.ColCount = 50;
    layout.RowCount = 1000000;
    layout.RowHeights.Update(layout.RowCount, layout.DefaultRowHeight);
    layout.RowHeights.Set(999998, 50);
    const TGridCoord largest = layout.CalcMaxTopLeft({49, 999999}, layout.CalcDrawInfoXY(400, 300));
    // The ten rows take 51 + 225 = 276 pixels, one more than there is. They still fit because the
    // last row's line may fall outside.
    EXPECT_EQ(largest.Y, 999999 - 9); // 275 pixels below the titles: row 999998 (51) + 9 rows of 25
    layout.TopLeft = {1, largest.Y};
    const TGridDrawInfo info = layout.CalcDrawInfoXY(400, 300);
    // Scrolled to the largest top-left, the draw info must agree that the last row shows whole.
    EXPECT_EQ(info.Vert.LastFullVisibleCell, 999999);
    // Eight rows, 999990 to 999997, lie between the titles and the tall row, which puts it at 225.
    EXPECT_EQ(layout.GridRectToScreenRect({1, 999998, 1, 999998}, info, false), QRect(65, 25 + 8 * 25, 64, 50));
    // The last row starts at 225 + 51 = 276, so 299, the bottom pixel of the client, belongs to
    // it.
    EXPECT_EQ(layout.CalcCoordFromPoint(70, 299, info).Y, 999999);
    // Measuring, scrolling and hit testing must leave the height list as it was, with the tall row
    // as its one stored element.
    EXPECT_EQ(layout.RowHeights.StoredElements(), 1);
    // A jump over almost every row is measured only as far as it matters.
    EXPECT_LE(TsohoGridLayout::ScrollDistance(info.Vert, 1, 999990, 300), 325);
}

} // namespace
