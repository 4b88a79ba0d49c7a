// Moving the current cell and the selection by keys and mouse, and scrolling.
#include "tests/kit/GridTestSupport.h"

#include <QScrollBar>
#include <QWheelEvent>

using gridtest::CellCentre;
using gridtest::RecordingGrid;
using gridtest::ShowGrid;

namespace {

// 10 x 20 cells in a 330 x 125 viewport: columns 1-4 and rows 1-4 show whole, so a page is
// 3 cells; the largest top-left is (6, 16).
class GridKeys : public ::testing::Test
{
protected:
    // A column takes 64 pixels plus a 1-pixel line, so five fill 325 of the 330 and a strip of a
    // sixth shows. Rows take 24 + 1, and five fill the 125 exactly. The positions expected in the
    // fixture's tests rest on these numbers, so a change of size or counts here means working them
    // out again.
    void SetUp() override
    {
        grid.SetColCount(10);
        grid.SetRowCount(20);
        ShowGrid(grid, 330, 125);
    }
    RecordingGrid grid;
};

// Each case is a start state, one key and the state expected after it. Cell, anchor and top-left
// are all checked, since keys differ in which of them they move.
TEST_F(GridKeys, MovesByKeys)
{
    struct Case
    {
        const char *name;
        TGridCoord startCell;
        TGridCoord startTopLeft;
        int key;
        Qt::KeyboardModifiers modifiers;
        TGridCoord cell;
        TGridCoord anchor;
        TGridCoord topLeft;
        TGridOptions options = DefaultGridOptions;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const TGridOptions tabs = DefaultGridOptions | goTabs;
    // Page moves shift cell and view by the same 3 cells: page up from row 10 with row 8 on top
    // gives 7 and 5. The page keys with Ctrl leave the view alone, and since rows 8 to 11 are
    // whole, the cell goes to 11 or 8. Plain arrow moves scroll only as far as the new cell needs,
    // so row 5 brings row 2 to the top. Shift+Tab is tried both as Key_Backtab, which Qt sends for
    // it, and as Key_Tab with Shift.
    const std::vector<Case> cases = {
        {"down", {1, 1}, {1, 1}, Qt::Key_Down, none, {1, 2}, {1, 2}, {1, 1}},
        {"up stops at the titles", {1, 1}, {1, 1}, Qt::Key_Up, none, {1, 1}, {1, 1}, {1, 1}},
        {"right", {1, 1}, {1, 1}, Qt::Key_Right, none, {2, 1}, {2, 1}, {1, 1}},
        {"left stops at the titles", {1, 1}, {1, 1}, Qt::Key_Left, none, {1, 1}, {1, 1}, {1, 1}},
        {"down past the last whole row scrolls", {1, 4}, {1, 1}, Qt::Key_Down, none, {1, 5}, {1, 5}, {1, 2}},
        {"ctrl+down scrolls without moving the cell", {1, 1}, {1, 1}, Qt::Key_Down, ctrl, {1, 1}, {1, 1}, {1, 2}},
        {"ctrl+up at the top", {1, 1}, {1, 1}, Qt::Key_Up, ctrl, {1, 1}, {1, 1}, {1, 1}},
        {"ctrl+right moves a page", {2, 3}, {1, 1}, Qt::Key_Right, ctrl, {5, 3}, {5, 3}, {4, 1}},
        {"ctrl+left moves a page back", {6, 3}, {4, 1}, Qt::Key_Left, ctrl, {3, 3}, {3, 3}, {1, 1}},
        {"page down", {1, 1}, {1, 1}, Qt::Key_PageDown, none, {1, 4}, {1, 4}, {1, 4}},
        {"page up", {2, 10}, {1, 8}, Qt::Key_PageUp, none, {2, 7}, {2, 7}, {1, 5}},
        {"ctrl+page down goes to the last whole row", {2, 10}, {1, 8}, Qt::Key_PageDown, ctrl, {2, 11}, {2, 11}, {1, 8}},
        {"ctrl+page up goes to the top row", {2, 10}, {1, 8}, Qt::Key_PageUp, ctrl, {2, 8}, {2, 8}, {1, 8}},
        {"home", {3, 3}, {1, 1}, Qt::Key_Home, none, {1, 3}, {1, 3}, {1, 1}},
        {"end", {3, 3}, {1, 1}, Qt::Key_End, none, {9, 3}, {9, 3}, {6, 1}},
        {"ctrl+home", {5, 10}, {3, 8}, Qt::Key_Home, ctrl, {1, 1}, {1, 1}, {1, 1}},
        {"ctrl+end", {1, 1}, {1, 1}, Qt::Key_End, ctrl, {9, 19}, {9, 19}, {6, 16}},
        {"shift extends the selection", {1, 1}, {1, 1}, Qt::Key_Down, shift, {1, 2}, {1, 1}, {1, 1}},
        {"shift+ctrl+end selects to the last cell", {1, 1}, {1, 1}, Qt::Key_End, shift | ctrl, {9, 19}, {1, 1}, {6, 16}},
        {"shift without range selection", {1, 1}, {1, 1}, Qt::Key_Down, shift, {1, 2}, {1, 2}, {1, 1},
         DefaultGridOptions & ~TGridOptions(goRangeSelect)},
        {"tab", {3, 3}, {1, 1}, Qt::Key_Tab, none, {4, 3}, {4, 3}, {1, 1}, tabs},
        {"tab wraps to the next row", {9, 1}, {6, 1}, Qt::Key_Tab, none, {1, 2}, {1, 2}, {1, 1}, tabs},
        {"tab after the last cell", {9, 19}, {6, 16}, Qt::Key_Tab, none, {1, 1}, {1, 1}, {1, 1}, tabs},
        {"shift+tab before the first cell", {1, 1}, {1, 1}, Qt::Key_Backtab, shift, {9, 19}, {9, 19}, {6, 16}, tabs},
        {"shift+tab moves the anchor too", {5, 3}, {1, 1}, Qt::Key_Tab, shift, {4, 3}, {4, 3}, {1, 1}, tabs},
        {"ctrl+tab does nothing", {3, 3}, {1, 1}, Qt::Key_Tab, ctrl, {3, 3}, {3, 3}, {1, 1}, tabs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.SetOptions(c.options);
        // The first flag brings the anchor along, which drops a selection left by the case before.
        // The top-left is set after the cell, so the view starts where the case says even when the
        // cell is not whole in it, as with column 5 and left column 1.
        grid.MoveCurrent(c.startCell.X, c.startCell.Y, true, false);
        grid.MoveTopLeft(c.startTopLeft.X, c.startTopLeft.Y);
        QTest::keyClick(&grid, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(grid.Current(), c.cell);
        EXPECT_EQ(grid.Anchor(), c.anchor);
        EXPECT_EQ(grid.TopLeft(), c.topLeft);
    }
}

TEST_F(GridKeys, WithoutTabsTabLeavesTheGrid)
{
    QWidget window;
    RecordingGrid first(&window);
    QWidget second(&window);
    // A plain QWidget takes no focus by default, so without this Tab would have nowhere to go.
    second.setFocusPolicy(Qt::StrongFocus);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // hasFocus() is true only in an active window, so the test waits for activation before it
    // sends Tab.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first.setFocus();
    QTest::keyClick(&first, Qt::Key_Tab);
    EXPECT_EQ(first.Current(), (TGridCoord{1, 1}));
    EXPECT_TRUE(second.hasFocus());
}

TEST_F(GridKeys, KeyEventsComeFirstAndCanSwallowTheKey)
{
    std::vector<QString> seen;
    // The handler gets the key by reference. Setting it to 0 stops the grid's own handling, so
    // Right does not move to column 2, yet the key-up event still comes with the real key.
    grid.OnKeyDown = [&](QObject *, int &key, Qt::KeyboardModifiers) {
        seen.push_back(QStringLiteral("down %1").arg(key));
        if (key == Qt::Key_Right)
            key = 0;
    };
    grid.OnKeyPress = [&](QObject *, QChar &key) { seen.push_back(QStringLiteral("press %1").arg(key)); };
    grid.OnKeyUp = [&](QObject *, int &key, Qt::KeyboardModifiers) { seen.push_back(QStringLiteral("up %1").arg(key)); };
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.Current(), (TGridCoord{1, 1}));
    QTest::keyClick(&grid, Qt::Key_A);
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("down %1").arg(int(Qt::Key_Right)),
                                           QStringLiteral("up %1").arg(int(Qt::Key_Right)),
                                           QStringLiteral("down %1").arg(int(Qt::Key_A)), "press a",
                                           QStringLiteral("up %1").arg(int(Qt::Key_A))}));
}

TEST_F(GridKeys, EditorKeys)
{
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_TRUE(grid.EditorMode());
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_FALSE(grid.EditorMode());
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_TRUE(grid.EditorMode());
    // Moving the cell ends editing unless the editor is always shown.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_FALSE(grid.EditorMode());

    grid.SetOptions(grid.Options() | goEditing);
    QTest::keyClick(&grid, Qt::Key_Delete);
    EXPECT_FALSE(grid.EditorMode());
    QTest::keyClick(&grid, Qt::Key_X);
    EXPECT_TRUE(grid.EditorMode());
    // Closes the editor first, since the refusal has to be seen on opening: neither F2 nor a
    // character may turn it on now.
    grid.SetEditorMode(false);
    grid.editable = false;
    QTest::keyClick(&grid, Qt::Key_F2);
    QTest::keyClick(&grid, Qt::Key_X);
    EXPECT_FALSE(grid.EditorMode());
}

TEST_F(GridKeys, ClickEventForEveryMoveOfTheCurrentCell)
{
    int clicks = 0;
    grid.OnClick = [&](QObject *) { ++clicks; };
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Up);
    QTest::keyClick(&grid, Qt::Key_Up); // already at the top: nothing moves
    EXPECT_EQ(clicks, 2);
}

// Adds nothing to the fixture; the name only puts the mouse tests in a suite of their own, on the
// same grid and geometry.
class GridMouse : public GridKeys
{
};

TEST_F(GridMouse, DragSelectsARangeAndReportsInOrder)
{
    std::vector<QString> seen;
    grid.OnMouseDown = [&](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { seen.push_back("down"); };
    grid.OnMouseMove = [&](QObject *, Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {
        // Runs of moves are folded into one entry, so the expected order does not depend on how
        // many move events arrive.
        if (seen.empty() || seen.back() != "move")
            seen.push_back("move");
    };
    grid.OnMouseUp = [&](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { seen.push_back("up"); };
    grid.OnClick = [&](QObject *) { seen.push_back("click"); };

    // The pressed cell becomes current and stays so. Dragging moves only the anchor, from (2, 1)
    // to (4, 3), and the selection spans the two. The click is reported at release, just before
    // the up event.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 2, 1));
    EXPECT_EQ(grid.GridState(), gsSelecting);
    QTest::mouseMove(grid.viewport(), CellCentre(grid, 3, 2));
    QTest::mouseMove(grid.viewport(), CellCentre(grid, 4, 3));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 4, 3));
    EXPECT_EQ(grid.Current(), (TGridCoord{2, 1}));
    EXPECT_EQ(grid.Selection(), (TGridRect{2, 1, 4, 3}));
    EXPECT_EQ(grid.GridState(), gsNormal);
    EXPECT_EQ(seen, (std::vector<QString>{"down", "move", "click", "up"}));

    // Shift+click moves the anchor to (1, 4) and leaves the current cell at (2, 1). The rectangle
    // is put in order whichever corner is which: columns 1 to 2, rows 1 to 4.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(grid, 1, 4));
    EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 2, 4}));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 3, 3));
    EXPECT_EQ(grid.Selection(), (TGridRect{3, 3, 3, 3}));
}

TEST_F(GridMouse, TitlesAndRefusedCellsDoNotSelect)
{
    int downs = 0;
    int clicks = 0;
    grid.OnMouseDown = [&](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++downs; };
    grid.OnClick = [&](QObject *) { ++clicks; };
    grid.selectable = [](int col, int) { return col != 2; };
    // One click on a refused cell, one on a column title and one on a row title: each reports
    // mouse down, but none moves the cell or raises OnClick.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 2, 2));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 3, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 0, 3));
    EXPECT_EQ(grid.Current(), (TGridCoord{1, 1}));
    EXPECT_EQ(downs, 3);
    EXPECT_EQ(clicks, 0);

    grid.SetOptions(grid.Options() | goEditing);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 2, 2));
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(downs, 4);
}

TEST_F(GridMouse, EditingClicksMoveThenOpenTheEditor)
{
    int clicks = 0;
    int doubleClicks = 0;
    grid.OnClick = [&](QObject *) { ++clicks; };
    grid.OnDblClick = [&](QObject *) { ++doubleClicks; };
    grid.SetOptions(grid.Options() | goEditing);
    // With goEditing the first click only moves the cell, and no range selection is left running.
    // The editor opens on a click on the cell that is already current.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 3, 2));
    EXPECT_EQ(grid.Current(), (TGridCoord{3, 2}));
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.GridState(), gsNormal);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 3, 2));
    EXPECT_TRUE(grid.EditorMode());
    EXPECT_EQ(clicks, 2);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 3, 2));
    EXPECT_EQ(doubleClicks, 1);
}

TEST_F(GridMouse, DraggingPastTheEdgeKeepsScrolling)
{
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 1, 1));
    // y = 140 lies below the 125-pixel viewport and x = 90 lies in column 1. No further mouse move
    // follows, so the rows that come next are due to repeated scrolling alone.
    QTest::mouseMove(grid.viewport(), QPoint(90, 140));
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid.Anchor().Y >= 9; }, 5000));
    EXPECT_GE(grid.TopRow(), 6);
    EXPECT_EQ(grid.Current(), (TGridCoord{1, 1}));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(90, 140));
    const int anchorRow = grid.Anchor().Y;
    // Waits several timer intervals after the release, since a timer still running would move the
    // anchor on.
    QTest::qWait(4 * TsohoCustomGrid::ScrollTimerInterval);
    EXPECT_EQ(grid.Anchor().Y, anchorRow);
    EXPECT_EQ(grid.GridState(), gsNormal);
}

class GridScrolling : public GridKeys
{
};

TEST_F(GridScrolling, ScrollCommands)
{
    struct Case
    {
        const char *name;
        Qt::Orientation bar;
        TGridCoord start;
        int code;
        int pos;
        TGridCoord topLeft;
        TGridOptions options = DefaultGridOptions;
    };
    const Qt::Orientation v = Qt::Vertical;
    const Qt::Orientation h = Qt::Horizontal;
    // Bar positions run from 0 to 127 and map onto top rows 1 to 16: position 64 gives 1 +
    // round(64 * 15 / 127) = 1 + 8 = 9. scTrack counts only with goThumbTracking. Line commands
    // stop at both ends.
    const std::vector<Case> cases = {
        {"line down", v, {1, 1}, scLineDown, 0, {1, 2}},
        {"line up", v, {1, 2}, scLineUp, 0, {1, 1}},
        {"line up at the top", v, {1, 1}, scLineUp, 0, {1, 1}},
        {"line down at the bottom", v, {1, 16}, scLineDown, 0, {1, 16}},
        {"page down", v, {1, 1}, scPageDown, 0, {1, 4}},
        {"page up", v, {1, 16}, scPageUp, 0, {1, 13}},
        {"thumb at the end", v, {1, 1}, scPosition, 127, {1, 16}},
        {"thumb in the middle", v, {1, 1}, scPosition, 64, {1, 9}},
        {"thumb tracking is off", v, {1, 1}, scTrack, 127, {1, 1}},
        {"thumb tracking is on", v, {1, 1}, scTrack, 127, {1, 16}, DefaultGridOptions | goThumbTracking},
        {"top", v, {1, 10}, scTop, 0, {1, 1}},
        {"bottom", v, {1, 1}, scBottom, 0, {1, 16}},
        {"right to the end", h, {1, 1}, scBottom, 0, {6, 1}},
        {"page right", h, {1, 1}, scPageDown, 0, {4, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.SetOptions(c.options);
        grid.MoveTopLeft(c.start.X, c.start.Y);
        grid.ModifyScrollBar(c.bar, c.code, c.pos);
        EXPECT_EQ(grid.TopLeft(), c.topLeft);
    }
}

TEST_F(GridScrolling, WheelScrollsByLines)
{
    // An angle of 120 is one wheel notch in Qt, and the negative values used here scroll down or
    // right. sendEvent delivers at once, so the position can be read straight after.
    auto turn = [&](QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWheelEvent event(QPointF(100, 60), grid.viewport()->mapToGlobal(QPointF(100, 60)), QPoint(), angle,
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &event);
    };
    const int lines = QApplication::wheelScrollLines();
    turn({0, -120});
    // Holds while the system scrolls at most 15 lines a notch, as row 16 is the largest top. The
    // column check below is capped at 6 for the same reason.
    EXPECT_EQ(grid.TopRow(), 1 + lines);
    turn({0, 60});
    turn({0, 60}); // two half notches make one
    EXPECT_EQ(grid.TopRow(), 1);
    turn({-120, 0});
    EXPECT_EQ(grid.LeftCol(), std::min(1 + lines, 6));
    EXPECT_EQ(grid.Current(), (TGridCoord{1, 1}));
}

TEST_F(GridScrolling, ScrollingPaintsOnlyWhatCameIntoView)
{
    // Lets the first full paint finish, so the cleared list afterwards holds only what the scroll
    // painted.
    QApplication::processEvents();
    grid.painted.clear();
    grid.MoveTopLeft(1, 2);
    QApplication::processEvents();
    ASSERT_FALSE(grid.painted.empty());
    EXPECT_NE(grid.PaintedAt(0, 0), nullptr); // the fixed corner is painted after every move
    EXPECT_NE(grid.PaintedAt(1, 5), nullptr); // the row that came into view
    EXPECT_EQ(grid.PaintedAt(1, 3), nullptr); // rows that only moved are not painted again

    grid.painted.clear();
    grid.MoveTopLeft(1, 12);
    QApplication::processEvents();
    EXPECT_NE(grid.PaintedAt(1, 13), nullptr); // a jump past the visible rows repaints them all
    EXPECT_NE(grid.PaintedAt(1, 12), nullptr);
}

TEST(GridScrollBars, BarsFollowTheGrid)
{
    RecordingGrid grid;
    grid.SetColCount(10);
    grid.SetRowCount(20);
    ShowGrid(grid, 330, 150, ssBoth);
    QScrollBar *vertical = grid.verticalScrollBar();
    QScrollBar *horizontal = grid.horizontalScrollBar();
    EXPECT_EQ(vertical->maximum(), TsohoCustomGrid::ScrollRange);
    EXPECT_EQ(horizontal->maximum(), TsohoCustomGrid::ScrollRange);
    EXPECT_TRUE(vertical->isVisible());

    const TGridCoord largest = grid.Layout().CalcMaxTopLeft({9, 19}, grid.CalcDrawInfo());
    // One step moves one row, and the bar is then set to the place of that row in its range. With
    // a largest top of 16 that would be round(127 / 15) = 8.
    vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(grid.TopRow(), 2);
    EXPECT_EQ(vertical->value(), qRound(127.0 / (largest.Y - 1)));
    vertical->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(grid.TopRow(), largest.Y);
    EXPECT_EQ(vertical->value(), 127);
    horizontal->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_GT(grid.LeftCol(), 1);
    vertical->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(grid.TopRow(), 1);
    EXPECT_EQ(vertical->value(), 0);

    // Once everything fits, the bars go and the grid scrolls back to its first cells.
    grid.MoveTopLeft(largest.X, largest.Y);
    grid.resize(1200, 900);
    QApplication::processEvents();
    EXPECT_EQ(vertical->maximum(), 0);
    EXPECT_EQ(horizontal->maximum(), 0);
    EXPECT_EQ(grid.TopLeft(), (TGridCoord{1, 1}));
}

TEST(GridScrollBars, SingleColumnScrollsByPixels)
{
    RecordingGrid grid;
    // One column also means no fixed column, and no other column to scroll to. The bar therefore
    // counts pixels: its maximum is the part of the 1000 that does not fit, 670 for a viewport 330
    // wide.
    grid.SetColCount(1);
    grid.SetColWidths(0, 1000);
    ShowGrid(grid, 330, 150, ssBoth);
    QScrollBar *horizontal = grid.horizontalScrollBar();
    const int space = grid.viewport()->width();
    EXPECT_EQ(horizontal->maximum(), 1000 - space);

    grid.ModifyScrollBar(Qt::Horizontal, scLineDown, 0);
    const int zero = grid.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    EXPECT_EQ(horizontal->value(), zero);
    grid.ModifyScrollBar(Qt::Horizontal, scBottom, 0);
    EXPECT_EQ(horizontal->value(), 1000 - space);
    grid.ModifyScrollBar(Qt::Horizontal, scPageDown, 0);
    EXPECT_EQ(horizontal->value(), 1000 - space);

    grid.Picture();
    const gridtest::PaintedCell *cell = grid.PaintedAt(0, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->rect.left(), space - 1000); // the column's right end meets the client's edge
    grid.ModifyScrollBar(Qt::Horizontal, scTop, 0);
    EXPECT_EQ(horizontal->value(), 0);
}

TEST(GridScrollBars, MillionRowsScrollWithoutPerCellStorage)
{
    RecordingGrid grid;
    grid.SetColCount(50);
    grid.SetRowCount(1000000);
    ShowGrid(grid, 400, 300, ssBoth);

    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    const TGridCoord largest = grid.Layout().CalcMaxTopLeft({49, 999999}, grid.CalcDrawInfo());
    EXPECT_EQ(grid.Current(), (TGridCoord{49, 999999}));
    EXPECT_EQ(grid.TopLeft(), largest);
    EXPECT_EQ(grid.verticalScrollBar()->value(), 127);
    EXPECT_FALSE(grid.CellRect(49, 999999).isEmpty());

    QTest::keyClick(&grid, Qt::Key_PageUp);
    EXPECT_LT(grid.Row(), 999999);
    // 300 pixels hold at most 12 rows of 25, so one page cannot take the cell back as far as 19
    // rows.
    EXPECT_GT(grid.Row(), 999980);

    grid.ModifyScrollBar(Qt::Vertical, scPosition, 64);
    const int middle = 1 + qRound(64.0 * (largest.Y - 1) / 127.0);
    EXPECT_EQ(grid.TopRow(), middle);

    grid.SetRowHeights(middle + 2, 60);
    grid.Picture();
    const int lastRow = grid.CalcDrawInfo().Vert.LastFullVisibleCell;
    // Painting must touch only the title row and the rows in view; lastRow + 1 is the one cut off
    // at the bottom.
    for (const gridtest::PaintedCell &cell : grid.painted)
        EXPECT_TRUE(cell.row == 0 || (cell.row >= middle && cell.row <= lastRow + 1)) << cell.row;
    // At most 7 columns and 12 rows show even in part, 7 * 12 = 84 cells, so 200 leaves a margin.
    EXPECT_LT(grid.painted.size(), 200u);
    // One changed height stores one element, not a million, and with no width set there is no list
    // of widths.
    EXPECT_EQ(grid.Layout().RowHeights.StoredElements(), 1);
    EXPECT_FALSE(grid.Layout().ColWidths.IsPresent());

    grid.ModifyScrollBar(Qt::Vertical, scTop, 0);
    EXPECT_EQ(grid.TopRow(), 1);
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
}

} // namespace
