// The grid's properties, counts, sizes, structure changes and errors.
#include "tests/kit/GridTestSupport.h"

using gridtest::ErrorOf;
using gridtest::RecordingGrid;

namespace {

// With one fixed column and one fixed row, (1, 1) is the first scrollable cell, so the current
// cell, anchor and top-left start there. The starting size is counts times default extents, 320 by
// 120, with nothing added for grid lines.
TEST(GridModel, NewGridDefaults)
{
    RecordingGrid grid;
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.DefaultColWidth(), 64);
    EXPECT_EQ(grid.DefaultRowHeight(), 24);
    EXPECT_EQ(grid.GridLineWidth(), 1);
    EXPECT_EQ(grid.Options(), DefaultGridOptions);
    EXPECT_EQ(grid.ScrollBars(), ssBoth);
    EXPECT_EQ(grid.BorderStyle(), bsSingle);
    EXPECT_TRUE(grid.DefaultDrawing());
    EXPECT_TRUE(grid.SaveCellExtents());
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Current(), (TGridCoord{1, 1}));
    EXPECT_EQ(grid.Anchor(), (TGridCoord{1, 1}));
    EXPECT_EQ(grid.TopLeft(), (TGridCoord{1, 1}));
    EXPECT_EQ(grid.size(), QSize(5 * 64, 5 * 24));
    EXPECT_EQ(grid.focusPolicy(), Qt::StrongFocus);
}

// Low counts are raised to 1 instead of being refused, and each fixed count is cut to stay below
// its count, so at least one scrollable cell remains.
TEST(GridModel, CountsBelowOneAndFixedCountsFollowTheCounts)
{
    RecordingGrid grid;
    grid.SetColCount(0);
    EXPECT_EQ(grid.ColCount(), 1);
    EXPECT_EQ(grid.FixedCols(), 0);
    grid.SetRowCount(-3);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.FixedRows(), 0);

    RecordingGrid other;
    other.SetColCount(8);
    other.SetFixedCols(3);
    // Three fixed columns no longer fit in three, so the fixed count drops to 2 and the current
    // cell moves to column 2, the only scrollable one left.
    other.SetColCount(3);
    EXPECT_EQ(other.FixedCols(), 2);
    EXPECT_EQ(other.ColCount(), 3);
    EXPECT_EQ(other.Current(), (TGridCoord{2, 1}));
}

TEST(GridModel, FixedCountsRefuseBadValuesAndKeepTheOldOnes)
{
    RecordingGrid grid;
    grid.SetFixedCols(2);
    // The limit is the count less one: with 5 columns, 4 is the largest fixed count allowed. A
    // negative value fails with the index message instead.
    EXPECT_EQ(ErrorOf([&] { grid.SetFixedCols(5); }), "Fixed column count must be less than column count");
    EXPECT_EQ(ErrorOf([&] { grid.SetFixedRows(5); }), "Fixed row count must be less than row count");
    EXPECT_EQ(ErrorOf([&] { grid.SetFixedCols(-1); }), "Grid index out of range");
    EXPECT_EQ(grid.FixedCols(), 2);
    EXPECT_EQ(grid.FixedRows(), 1);

    // A new fixed count sends the current cell, anchor and top-left to the first scrollable cell.
    grid.SetFixedRows(3);
    EXPECT_EQ(grid.Current(), (TGridCoord{2, 3}));
    EXPECT_EQ(grid.TopLeft(), (TGridCoord{2, 3}));
}

TEST(GridModel, ColumnWidthsSurviveCountChangesOnlyWhileTheColumnExists)
{
    RecordingGrid grid;
    grid.SetColCount(3);
    grid.SetColWidths(2, 100);
    grid.SetColCount(5);
    EXPECT_EQ(grid.ColWidths(2), 100);
    EXPECT_EQ(grid.ColWidths(3), 64);
    EXPECT_EQ(grid.ColWidths(4), 64);
    // Dropping column 2 forgets its width, so the column that comes back starts from the default.
    grid.SetColCount(2);
    grid.SetColCount(3);
    EXPECT_EQ(grid.ColWidths(2), 64);

    grid.SetColWidths(1, 30);
    // A new default replaces the individual widths too: column 1 goes from 30 to 50 and nothing is
    // left to store.
    grid.SetDefaultColWidth(50);
    EXPECT_EQ(grid.ColWidths(1), 50);
    EXPECT_FALSE(grid.ColWidthsStored());

    // Setters refuse an index outside the grid, so 3 fails with three columns. The getters below
    // do not check and answer with the default, even for column 1000.
    EXPECT_EQ(ErrorOf([&] { grid.SetColWidths(3, 10); }), "Grid index out of range");
    EXPECT_EQ(ErrorOf([&] { grid.SetRowHeights(5, 10); }), "Grid index out of range");
    EXPECT_EQ(ErrorOf([&] { grid.SetColWidths(-1, 10); }), "Grid index out of range");
    EXPECT_EQ(grid.ColWidths(3), 50);
    EXPECT_EQ(grid.ColWidths(1000), 50);
}

TEST(GridModel, OptionsNeverKeepRowSelect)
{
    RecordingGrid grid;
    grid.SetOptions(goVertLine | goRowSelect | goTabs);
    EXPECT_EQ(grid.Options(), TGridOptions(goVertLine | goTabs));
}

TEST(GridModel, ColumnResizeIsReported)
{
    RecordingGrid grid;
    int resized = 0;
    grid.OnColResize = [&](QObject *sender) {
        EXPECT_EQ(sender, &grid);
        ++resized;
    };
    grid.SetColWidths(1, 80);
    grid.SetColWidths(1, 80);
    EXPECT_EQ(resized, 1);
    // Changing the default raises one event for the whole grid, not one for each column.
    grid.SetDefaultColWidth(70);
    EXPECT_EQ(resized, 2);
}

TEST(GridModel, TooLargeSizeChangeLeavesTheGridAsItWas)
{
    RecordingGrid grid;
    // One individual width creates the stored list that has to grow with the column count. That
    // list is what makes the size change below fail.
    grid.SetColWidths(2, 90);
    grid.SetCol(3);
    grid.events.clear();
    EXPECT_EQ(ErrorOf([&] { grid.SetColCount(TGridExtents::TooLarge); }), "Grid too large for operation");
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.ColWidths(2), 90);
    EXPECT_EQ(grid.Col(), 3);
    EXPECT_TRUE(grid.events.empty());

    // Without individual widths no list grows with the count.
    RecordingGrid plain;
    plain.SetColCount(TGridExtents::TooLarge);
    EXPECT_EQ(plain.ColCount(), TGridExtents::TooLarge);
    EXPECT_EQ(plain.Layout().ColWidths.StoredElements(), 0);
}

TEST(GridModel, ShrinkingMovesTheCurrentCellInside)
{
    RecordingGrid grid;
    grid.SetColCount(8);
    grid.SetRowCount(8);
    grid.MoveCurrent(6, 7, true, false);
    grid.MoveAnchor({3, 4});
    grid.events.clear();
    // Row 7 no longer exists, so the current cell moves to row 4 and keeps column 6. The anchor
    // (3, 4) would still fit, but it collapses onto the current cell. The event carries the old
    // counts.
    grid.SetRowCount(5);
    EXPECT_EQ(grid.Current(), (TGridCoord{6, 4}));
    EXPECT_EQ(grid.Anchor(), grid.Current());
    EXPECT_EQ(grid.events, std::vector<QString>{"SizeChanged 8 8"});
}

TEST(GridModel, MovingColumnsCarriesWidthsAndTheSelection)
{
    RecordingGrid grid;
    grid.SetColCount(6);
    for (int i = 0; i < 6; ++i)
        grid.SetColWidths(i, 40 + i);
    grid.events.clear();
    grid.MoveCurrent(4, 1, true, false);
    grid.MoveAnchor({2, 2});
    // Column 4 lands on index 1 and columns 1 to 3 shift right by one. The current cell travels
    // with its column from 4 to 1, and the anchor goes from 2 to 3.
    grid.MoveColumn(4, 1);
    EXPECT_EQ(grid.WriteColWidths(), (QList<int>{40, 44, 41, 42, 43, 45}));
    EXPECT_EQ(grid.Current(), (TGridCoord{1, 1}));
    EXPECT_EQ(grid.Anchor(), (TGridCoord{3, 2}));
    // Moving right shifts the columns between the other way: 2 to 5 each go down by one, which
    // takes the anchor from 3 back to 2.
    grid.MoveColumn(1, 5);
    EXPECT_EQ(grid.WriteColWidths(), (QList<int>{40, 41, 42, 43, 45, 44}));
    EXPECT_EQ(grid.Current(), (TGridCoord{5, 1}));
    EXPECT_EQ(grid.Anchor(), (TGridCoord{2, 2}));
    EXPECT_EQ(grid.events, (std::vector<QString>{"ColumnMoved 4 1", "ColumnMoved 1 5"}));

    // Takes out the column of width 42 and the later ones close up. With 5 columns left, index 5
    // is then out of range as a target.
    grid.DeleteColumn(2);
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.WriteColWidths(), (QList<int>{40, 41, 43, 45, 44}));
    EXPECT_EQ(ErrorOf([&] { grid.MoveColumn(0, 5); }), "Grid index out of range");
}

TEST(GridModel, MovingRowsCarriesHeights)
{
    RecordingGrid grid;
    grid.SetRowHeights(3, 50);
    grid.MoveCurrent(1, 3, true, false);
    grid.MoveRow(3, 1);
    EXPECT_EQ(grid.WriteRowHeights(), (QList<int>{24, 50, 24, 24, 24}));
    EXPECT_EQ(grid.Row(), 1);
    grid.DeleteRow(1);
    EXPECT_EQ(grid.WriteRowHeights(), (QList<int>{24, 24, 24, 24}));
    EXPECT_EQ(grid.events.front(), "RowMoved 3 1");
}

TEST(GridModel, CellExtentsAreKeptOnlyWhenSet)
{
    RecordingGrid grid;
    EXPECT_FALSE(grid.ColWidthsStored());
    EXPECT_FALSE(grid.RowHeightsStored());
    grid.SetColWidths(3, 99);
    ASSERT_TRUE(grid.ColWidthsStored());
    // Once one width is set, the list has an entry for each column, with the default written out
    // for the others. ReadColWidths takes the same form back.
    const QList<int> widths = grid.WriteColWidths();
    EXPECT_EQ(widths, (QList<int>{64, 64, 64, 99, 64}));

    RecordingGrid copy;
    copy.ReadColWidths(widths);
    EXPECT_EQ(copy.WriteColWidths(), widths);
    grid.SetSaveCellExtents(false);
    EXPECT_FALSE(grid.ColWidthsStored());
}

TEST(GridModel, AdjustSizeInsertsAndRemovesAtAnIndex)
{
    RecordingGrid grid;
    grid.SetRowCount(6);
    grid.SetRowHeights(4, 40);
    grid.MoveCurrent(1, 4, true, false);
    // Two rows go in before index 2, so the current row 4 becomes 6 and the count goes from 6 to
    // 8.
    grid.AdjustSize(2, 2, true);
    EXPECT_EQ(grid.RowCount(), 8);
    EXPECT_EQ(grid.Row(), 6);
    EXPECT_EQ(grid.RowHeights(4), 24); // every height from the index on starts again from the default
    grid.AdjustSize(5, -3, true);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.Row(), 4); // it lay among the removed rows, and the last one went too
    // Two rows from index 4 would need rows 4 and 5, but row 4 is the last. The count stays 5, so
    // nothing is removed in part.
    EXPECT_EQ(ErrorOf([&] { grid.AdjustSize(4, -2, true); }), "Too many rows or columns deleted");
    EXPECT_EQ(grid.RowCount(), 5);
}

TEST(GridModel, MoveCurrentChecksTheCellAndAsksSelectCell)
{
    RecordingGrid grid;
    EXPECT_EQ(ErrorOf([&] { grid.MoveCurrent(5, 1, true, false); }), "Grid index out of range");
    EXPECT_EQ(ErrorOf([&] { grid.MoveCurrent(1, -1, true, false); }), "Grid index out of range");
    // A refused cell is not an error: the move is dropped quietly and the current cell stays where
    // it was.
    grid.selectable = [](int col, int) { return col != 3; };
    grid.MoveCurrent(3, 2, true, false);
    EXPECT_EQ(grid.Current(), (TGridCoord{1, 1}));
    grid.MoveCurrent(2, 2, true, false);
    EXPECT_EQ(grid.Current(), (TGridCoord{2, 2}));
}

TEST(GridModel, AnchorExtendsTheSelectionOnlyWithRangeSelect)
{
    RecordingGrid grid;
    grid.MoveAnchor({3, 3});
    EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 3, 3}));
    EXPECT_EQ(grid.Current(), (TGridCoord{1, 1}));

    // With goEditing there is no range to extend, so moving the anchor takes the current cell
    // along and the selection stays one cell.
    grid.SetOptions(grid.Options() | goEditing);
    grid.MoveAnchor({2, 4});
    EXPECT_EQ(grid.Current(), (TGridCoord{2, 4}));
    EXPECT_EQ(grid.Selection(), (TGridRect{2, 4, 2, 4}));

    // Starting from the defaults also drops goEditing, so the result depends on the missing
    // goRangeSelect alone.
    grid.SetOptions(DefaultGridOptions & ~TGridOptions(goRangeSelect));
    grid.MoveAnchor({3, 2});
    EXPECT_EQ(grid.Selection(), (TGridRect{3, 2, 3, 2}));
    // Without range selection the anchor always follows the current cell.
    grid.MoveCurrent(1, 1, false, false);
    EXPECT_EQ(grid.Anchor(), (TGridCoord{1, 1}));
}

TEST(GridModel, EditorModeFollowsOptionsAndCanEditCell)
{
    RecordingGrid grid;
    grid.SetOptions(grid.Options() | goEditing | goAlwaysShowEditor);
    EXPECT_TRUE(grid.EditorMode());
    grid.SetOptions(grid.Options() & ~TGridOptions(goAlwaysShowEditor));
    EXPECT_TRUE(grid.EditorMode()); // only an editor that is off follows the option
    grid.SetEditorMode(false);
    grid.editable = false;
    grid.SetEditorMode(true);
    EXPECT_FALSE(grid.EditorMode());
}

} // namespace
