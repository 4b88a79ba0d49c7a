// Painting of cells, lines and focus, and resizing and moving columns and rows with the mouse.
#include "tests/kit/GridTestSupport.h"

using gridtest::CellCentre;
using gridtest::RecordingGrid;
using gridtest::ShowGrid;

namespace {

// qRgb gives an opaque value, so these compare directly with what QImage::pixel returns for an
// opaque picture.
const QRgb Black = qRgb(0, 0, 0);
const QRgb Silver = qRgb(0xC0, 0xC0, 0xC0);
const QRgb Grey = qRgb(0x80, 0x80, 0x80);

// 5 x 5 cells of 64 x 24 in a 330 x 125 viewport: everything shows, with 5 pixels to spare on
// the right. Column lines lie at x = 64, 129, 194, 259, 324; row lines at y = 24, 49, 74, 99, 124.
class GridPaint : public ::testing::Test
{
protected:
    // Each cell takes its size plus one pixel of line: 5 x 65 = 325 of the 330 pixels across, and
    // 5 x 25 = 125 down, which leaves no spare row at the bottom. The pixel positions in the tests
    // depend on these numbers.
    void SetUp() override { ShowGrid(grid, 330, 125); }

    // True when every pixel of the cell has the one colour. QRect's right and bottom are the last
    // pixels inside, hence the <= in both loops; the grid lines beside the cell are not looked at.
    bool CellIsPlain(const QImage &image, int col, int row, const QColor &color)
    {
        const QRect rect = grid.CellRect(col, row);
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixel(x, y) != color.rgb())
                    return false;
        return true;
    }

    // googletest builds a new fixture for each test, so options, widths and focus changed in one
    // test do not reach the next.
    RecordingGrid grid;
};

TEST_F(GridPaint, EveryCellOnceWithItsState)
{
    // The current cell (2, 2) and the anchor (3, 3) are opposite corners of the selection, so (2,
    // 3) is selected although neither was put there.
    grid.MoveCurrent(2, 2, true, false);
    grid.MoveAnchor({3, 3});
    grid.Picture();
    EXPECT_EQ(grid.painted.size(), 25u);
    auto state = [&](int col, int row) { return grid.PaintedAt(col, row)->state; };
    EXPECT_EQ(state(2, 2), gdFocused | gdSelected);
    EXPECT_EQ(state(3, 3), TGridDrawState(gdSelected));
    EXPECT_EQ(state(2, 3), TGridDrawState(gdSelected));
    EXPECT_EQ(state(1, 1), TGridDrawState());
    EXPECT_EQ(state(0, 0), TGridDrawState(gdFixed));
    EXPECT_EQ(state(3, 0), TGridDrawState(gdFixed));
    EXPECT_EQ(state(0, 4), TGridDrawState(gdFixed));
    EXPECT_EQ(grid.PaintedAt(1, 1)->rect, QRect(65, 25, 64, 24));

    // Losing the focus takes away gdFocused only; the selection stays.
    grid.clearFocus();
    grid.Picture();
    EXPECT_EQ(state(2, 2), TGridDrawState(gdSelected));
}

TEST_F(GridPaint, LinesAndTheSpaceBeyondTheCells)
{
    // At y 40 a column line runs through data row 1, at y 10 through the titles. The same line at
    // x 129 or 194 is therefore silver lower down and black at the top. x 327 lies beyond the last
    // line at 324.
    QImage image = grid.Picture();
    EXPECT_EQ(image.pixel(129, 40), Silver);
    EXPECT_EQ(image.pixel(100, 49), Silver);
    EXPECT_EQ(image.pixel(64, 10), Black);
    EXPECT_EQ(image.pixel(10, 24), Black);
    EXPECT_EQ(image.pixel(194, 10), Black);
    EXPECT_EQ(image.pixel(327, 60), grid.Color().rgb());

    // Silver lines would vanish on a silver control, so the data lines turn grey.
    grid.SetColor(QColor(Silver));
    image = grid.Picture();
    EXPECT_EQ(image.pixel(129, 40), Grey);

    // Without data lines their pixels take the control colour, and the titles keep theirs.
    grid.SetColor(Qt::white);
    grid.SetOptions(goFixedVertLine | goFixedHorzLine);
    image = grid.Picture();
    EXPECT_EQ(image.pixel(129, 40), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(129, 10), Black);
}

TEST_F(GridPaint, ZeroWidthColumnKeepsItsLine)
{
    // Column 2 starts at 130 and has no pixels of its own, so its line falls on 130 and column 3
    // begins at 131 instead of 195. The empty cell is not painted at all.
    grid.SetColWidths(2, 0);
    const QImage image = grid.Picture();
    EXPECT_EQ(grid.PaintedAt(2, 1), nullptr);
    EXPECT_EQ(image.pixel(130, 40), Silver);
    EXPECT_EQ(image.pixel(130, 10), Black);
    EXPECT_EQ(image.pixel(131, 40), grid.Color().rgb());
    EXPECT_EQ(grid.PaintedAt(3, 1)->rect.left(), 131);
}

TEST_F(GridPaint, FixedCellsGetARaisedEdgeUnlessRefused)
{
    const QColor fixed(200, 100, 50);
    grid.SetFixedColor(fixed);
    const QColor light = grid.palette().color(QPalette::Light);
    const QColor dark = grid.palette().color(QPalette::Dark);
    // If the two colours were equal, the edge checks below could not tell a raised edge from a
    // flat cell.
    ASSERT_NE(light, fixed);
    // Column title 2 spans x 130..193, y 0..23.
    QImage image = grid.Picture();
    EXPECT_EQ(image.pixel(130, 10), light.rgb());
    EXPECT_EQ(image.pixel(150, 0), light.rgb());
    EXPECT_EQ(image.pixel(193, 10), dark.rgb());
    EXPECT_EQ(image.pixel(150, 23), dark.rgb());
    EXPECT_EQ(image.pixel(150, 10), fixed.rgb());

    grid.clearDrawFixed = true;
    image = grid.Picture();
    EXPECT_EQ(image.pixel(130, 10), fixed.rgb());
    EXPECT_EQ(image.pixel(193, 10), fixed.rgb());

    // Put back first, so that the flat edge in the next picture can only come from Ctl3D.
    grid.clearDrawFixed = false;
    grid.SetCtl3D(false);
    image = grid.Picture();
    EXPECT_EQ(image.pixel(130, 10), fixed.rgb());
}

TEST_F(GridPaint, FocusFrameAndHighlight)
{
    // The current cell is still (1, 1), as nothing has moved it; (2, 2) serves as the ordinary
    // cell to compare with.
    const QColor highlight = grid.palette().color(QPalette::Highlight);
    QImage image = grid.Picture();
    EXPECT_FALSE(CellIsPlain(image, 1, 1, grid.Color())); // the focus frame
    EXPECT_TRUE(CellIsPlain(image, 2, 2, grid.Color()));

    // The style's focus frame may tint the cell a little; the background is the highlight.
    grid.SetOptions(grid.Options() | goDrawFocusSelected);
    image = grid.Picture();
    const QColor centre = image.pixelColor(CellCentre(grid, 1, 1));
    EXPECT_LE(std::abs(centre.red() - highlight.red()) + std::abs(centre.green() - highlight.green()) +
                  std::abs(centre.blue() - highlight.blue()),
              12);

    // With the editor always shown no frame is drawn, even where the editor is refused.
    grid.editable = false;
    grid.SetOptions(DefaultGridOptions | goEditing | goAlwaysShowEditor);
    // With no editor open, a plain cell below means that no frame was painted, not that something
    // covers it.
    ASSERT_FALSE(grid.EditorMode());
    image = grid.Picture();
    EXPECT_TRUE(CellIsPlain(image, 1, 1, grid.Color()));

    // Without the focus the current cell is highlighted.
    grid.SetOptions(DefaultGridOptions);
    grid.clearFocus();
    image = grid.Picture();
    EXPECT_TRUE(CellIsPlain(image, 1, 1, highlight));
}

TEST_F(GridPaint, TheEditorCoversTheCurrentCell)
{
    grid.SetOptions(grid.Options() | goEditing);
    grid.SetEditorMode(true);
    grid.Picture();
    EXPECT_EQ(grid.PaintedAt(1, 1), nullptr);
    EXPECT_NE(grid.PaintedAt(2, 1), nullptr);
    grid.SetEditorMode(false);
    grid.Picture();
    ASSERT_NE(grid.PaintedAt(1, 1), nullptr);
    EXPECT_EQ(grid.PaintedAt(1, 1)->state, gdFocused | gdSelected);
}

class GridDrag : public GridPaint
{
};

// The size changes by the distance the mouse travels, not by where the line was. Pressing at 127
// and releasing at 150 gives 64 + 23 = 87, while the same release from 129 gives 85. A result of 1
// or less leaves the old size: 129 to 66 would be 64 - 63 = 1.
TEST_F(GridDrag, ResizingByDraggingAnEdge)
{
    struct Case
    {
        const char *name;
        TGridOptions options;
        QPoint press;
        QPoint release;
        bool columns;
        int index;
        int size;
    };
    const TGridOptions sizing = DefaultGridOptions | goColSizing | goRowSizing;
    const std::vector<Case> cases = {
        {"column edge dragged right", sizing, {129, 10}, {150, 10}, true, 1, 85},
        {"grabbed beside the line", sizing, {127, 10}, {150, 12}, true, 1, 87},
        {"next column", sizing, {195, 5}, {180, 5}, true, 2, 49},
        {"to a width of 1 is ignored", sizing, {129, 10}, {66, 10}, true, 1, 64},
        {"without column sizing nothing changes", DefaultGridOptions, {129, 10}, {150, 10}, true, 1, 64},
        {"row edge dragged down", sizing, {10, 49}, {10, 60}, false, 1, 35},
        {"row edge dragged up to 0 is ignored", sizing, {10, 49}, {10, 25}, false, 1, 24},
    };
    int resized = 0;
    grid.OnColResize = [&](QObject *) { ++resized; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.SetOptions(c.options);
        // Puts back the widths dragged in the case before; otherwise the second case would start
        // from 85 instead of 64.
        grid.SetDefaultColWidth(64);
        grid.SetDefaultRowHeight(24);
        // Cleared after the sizes are put back, so only the drag itself is counted.
        resized = 0;
        QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, c.press);
        QTest::mouseMove(grid.viewport(), c.release);
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, c.release);
        EXPECT_EQ(c.columns ? grid.ColWidths(c.index) : grid.RowHeights(c.index), c.size);
        // One event for a whole drag that changed a column, none for an ignored drag or for a row.
        EXPECT_EQ(resized, c.columns && c.size != 64 ? 1 : 0);
        EXPECT_EQ(grid.GridState(), gsNormal);
        EXPECT_EQ(grid.Current(), (TGridCoord{1, 1}));
    }
}

TEST_F(GridDrag, SizingLineFollowsTheMouse)
{
    grid.SetOptions(DefaultGridOptions | goColSizing);
    const QImage before = grid.Picture();
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, {129, 10});
    QTest::mouseMove(grid.viewport(), {160, 10});
    EXPECT_EQ(grid.GridState(), gsColSizing);
    const QImage during = grid.Picture();
    int changed = 0;
    for (int y = 0; y < 125; ++y)
        changed += during.pixel(160, y) != before.pixel(160, y);
    // The line is dotted, so only part of the 125 pixels in this column can differ.
    EXPECT_GT(changed, 10);
    EXPECT_EQ(during.pixel(170, 60), before.pixel(170, 60));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, {160, 10});
    // The dotted line is gone; in its place lies column 1's own line, which now ends there.
    const QImage after = grid.Picture();
    // The drag covers 160 - 129 = 31 pixels, and 64 + 31 = 95. Column 1 starts at 65, so its line
    // now lies at 65 + 95 = 160. Rows 30 to 44 are inside data row 1, clear of the black title
    // line and of the row lines.
    EXPECT_EQ(grid.ColWidths(1), 95);
    for (int y = 30; y < 45; ++y)
        EXPECT_EQ(after.pixel(160, y), Silver) << y;
}

TEST_F(GridDrag, CursorShowsTheSizingEdges)
{
    grid.SetOptions(DefaultGridOptions | goColSizing | goRowSizing);
    QTest::mouseMove(grid.viewport(), {129, 10});
    EXPECT_EQ(grid.viewport()->cursor().shape(), Qt::SplitHCursor);
    QTest::mouseMove(grid.viewport(), {10, 49});
    EXPECT_EQ(grid.viewport()->cursor().shape(), Qt::SplitVCursor);
    QTest::mouseMove(grid.viewport(), {100, 40});
    EXPECT_EQ(grid.viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(GridDrag, MovingColumnsAndRowsByTheirTitles)
{
    grid.SetOptions(DefaultGridOptions | goColMoving | goRowMoving);
    // The odd width marks the column, so the checks after the move can follow it to its new place.
    grid.SetColWidths(1, 80);
    grid.events.clear();

    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 1, 0));
    EXPECT_EQ(grid.GridState(), gsColMoving);
    QTest::mouseMove(grid.viewport(), CellCentre(grid, 2, 0));
    QTest::mouseMove(grid.viewport(), CellCentre(grid, 3, 0));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 3, 0));
    // Passing over column 2 reports nothing; the single event names the start and the column of
    // the release. The columns between shift down by one, which is why index 1 now has a width of
    // 64.
    EXPECT_EQ(grid.events, std::vector<QString>{"ColumnMoved 1 3"});
    EXPECT_EQ(grid.ColWidths(3), 80);
    EXPECT_EQ(grid.ColWidths(1), 64);
    EXPECT_EQ(grid.Current(), (TGridCoord{3, 1})); // the current cell moved with its column

    grid.events.clear();
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 2, 0));
    // Still inside the pressed title, so the release moves nothing and raises no event.
    QTest::mouseMove(grid.viewport(), CellCentre(grid, 2, 0) + QPoint(5, 2));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 2, 0) + QPoint(5, 2));
    EXPECT_TRUE(grid.events.empty());

    // The same towards lower indexes: row 4 is dropped on row 2.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 0, 4));
    EXPECT_EQ(grid.GridState(), gsRowMoving);
    QTest::mouseMove(grid.viewport(), CellCentre(grid, 0, 2));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 0, 2));
    EXPECT_EQ(grid.events, std::vector<QString>{"RowMoved 4 2"});
    EXPECT_EQ(grid.GridState(), gsNormal);
}

} // namespace
