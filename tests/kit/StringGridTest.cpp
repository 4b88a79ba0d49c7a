// The string grid: cell storage, row and column views, moves and deletions, alignments,
// highlighting, fixed-cell buttons, rows continued to the edge, keeping cells with a form,
// fonts, and what a large sparse grid costs.
#include "tests/kit/GridTestSupport.h"

#include "kit/SoGrids.h"
#include "platform/classes/Classes.h"

#include <QLineEdit>

using gridtest::CellCentre;
using gridtest::ShowGrid;

namespace {

// The select colour the tests expect from a grid on which no select colour was set.
const QColor Aqua(0x00, 0xFF, 0xFF);
const QColor Silver(0xC0, 0xC0, 0xC0);

// Turns an exception into its text so that it can be compared. An action that raises nothing gives
// a text no list error has, so a missing exception fails the comparison; exceptions of other types
// pass through to the test framework.
QString ListErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EListError &error) {
        return error.Message();
    }
    return QStringLiteral("<no error>");
}

// Every cell (c, r) of the grid gets the text "c,r".
void FillNumbered(TsohoStringGrid &grid, int cols = 0, int rows = 0)
{
    // Without arguments the grid keeps its own size; rows counts only when cols is above 0.
    if (cols > 0) {
        grid.SetColCount(cols);
        grid.SetRowCount(rows);
    }
    for (int col = 0; col < grid.ColCount(); ++col)
        for (int row = 0; row < grid.RowCount(); ++row)
            grid.SetCells(col, row, QStringLiteral("%1,%2").arg(col).arg(row));
}

// Goes through Cells for as many rows as the grid has now, so after a deletion the list is shorter
// and a comparison checks the row count too.
QStringList ColumnTexts(TsohoStringGrid &grid, int col)
{
    QStringList texts;
    for (int row = 0; row < grid.RowCount(); ++row)
        texts << grid.Cells(col, row);
    return texts;
}

QStringList RowTexts(TsohoStringGrid &grid, int row)
{
    QStringList texts;
    for (int col = 0; col < grid.ColCount(); ++col)
        texts << grid.Cells(col, row);
    return texts;
}

TEST(StringGridCells, OnlyWrittenCellsAreKept)
{
    TsohoStringGrid grid;
    int object = 0;
    EXPECT_EQ(grid.Cells(3, 3), "");
    EXPECT_EQ(grid.Objects(3, 3), nullptr);
    EXPECT_EQ(grid.Cells(400, 9000), ""); // beyond the counts: nothing there either

    grid.SetCells(3, 3, QStringLiteral("x"));
    grid.SetObjects(1, 3, &object);
    EXPECT_EQ(grid.Cells(3, 3), "x");
    EXPECT_EQ(grid.Objects(1, 3), &object);
    EXPECT_EQ(grid.Cells(1, 3), "");
    // Two cells, (3,3) with a text and (1,3) with just an object, but both lie in row 3, so a
    // single data row is allocated.
    EXPECT_EQ(grid.StoredCellCount(), 2);
    EXPECT_EQ(grid.AllocatedDataRows(), 1);

    // An empty text without object removes the cell; with an object the cell stays.
    grid.SetCells(3, 3, QString());
    grid.SetCells(1, 3, QString());
    EXPECT_EQ(grid.StoredCellCount(), 1);
    EXPECT_EQ(grid.Objects(1, 3), &object);
    // Clearing cells that were never written makes no row.
    grid.SetCells(2, 4, QString());
    grid.SetObjects(2, 4, nullptr);
    EXPECT_EQ(grid.AllocatedDataRows(), 1);
}

TEST(StringGridCells, NegativeIndexesNameTheIndex)
{
    TsohoStringGrid grid;
    struct Case
    {
        const char *name;
        std::function<void()> action;
        const char *text;
    };
    // The actions capture the one grid by reference and run later, in the loop. The last case is a
    // write to a row too high for the storage to index: it raises, while a read beyond the counts
    // just gives an empty text.
    const Case cases[] = {
        {"read column", [&] { grid.Cells(-1, 0); }, "List index out of bounds (-1)"},
        {"read row", [&] { grid.Cells(0, -5); }, "List index out of bounds (-5)"},
        {"write column", [&] { grid.SetCells(-2, 0, "x"); }, "List index out of bounds (-2)"},
        {"object row", [&] { grid.Objects(0, -3); }, "List index out of bounds (-3)"},
        {"row view", [&] { grid.Rows(-1); }, "List index out of bounds (-1)"},
        {"column view", [&] { grid.Cols(-4); }, "List index out of bounds (-4)"},
        {"view position", [&] { grid.Rows(1)->Strings(-7); }, "List index out of bounds (-7)"},
        {"beyond the rows kept", [&] { grid.SetCells(0, 2000000, "x"); }, "List index out of bounds (2000000)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListErrorOf(c.action), c.text);
    }
    // None of the refused writes left a cell behind.
    EXPECT_EQ(grid.StoredCellCount(), 0);
}

TEST(StringGridCells, TextsAndObjectsMoveWithTheirColumnsAndRows)
{
    TsohoStringGrid grid;
    FillNumbered(grid, 4, 4);
    int a = 0;
    int b = 0;
    // The objects mark two cells of row 2 independently of their texts, so the moves below must
    // carry both parts of a cell.
    grid.SetObjects(1, 2, &a);
    grid.SetObjects(3, 2, &b);
    grid.SetColAlign(1, taRightJustify);
    grid.SetColAlign(3, taCenter);
    std::vector<QString> events;
    grid.OnColumnMoved = [&](QObject *, int from, int to) { events.push_back(QStringLiteral("col %1>%2").arg(from).arg(to)); };
    grid.OnRowMoved = [&](QObject *, int from, int to) { events.push_back(QStringLiteral("row %1>%2").arg(from).arg(to)); };

    // Column 1 is taken out and put in at 3, so the old columns 2 and 3 step left. Object a goes
    // from column 1 to 3 and b from 3 to 2; the alignments go with them, and the old column 2
    // brings its left alignment to 1.
    grid.MoveColumn(1, 3);
    EXPECT_EQ(RowTexts(grid, 0), (QStringList{"0,0", "2,0", "3,0", "1,0"}));
    EXPECT_EQ(grid.Objects(3, 2), &a);
    EXPECT_EQ(grid.Objects(2, 2), &b);
    EXPECT_EQ(grid.GetColAlign(3), taRightJustify);
    EXPECT_EQ(grid.GetColAlign(2), taCenter);
    EXPECT_EQ(grid.GetColAlign(1), taLeftJustify);

    // The other direction: row 3 comes in at 1 and rows 1 and 2 step down, which takes object a
    // from row 2 to row 3.
    grid.MoveRow(3, 1);
    EXPECT_EQ(ColumnTexts(grid, 0), (QStringList{"0,0", "0,3", "0,1", "0,2"}));
    EXPECT_EQ(grid.Objects(3, 3), &a);
    EXPECT_EQ(events, (std::vector<QString>{"col 1>3", "row 3>1"}));
}

TEST(StringGridCells, DeletingAColumnShiftsItsTextsOnly)
{
    TsohoStringGrid grid;
    FillNumbered(grid, 4, 3);
    int object = 0;
    grid.SetObjects(1, 1, &object);
    grid.SetColWidths(1, 90);
    grid.SetColAlign(1, taRightJustify);
    grid.SetColAlign(2, taCenter);

    // The texts of columns 2 and 3 step left to 1 and 2, so row 2 reads 0,2 then 2,2 then 3,2.
    grid.DeleteColumn(1);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(RowTexts(grid, 2), (QStringList{"0,2", "2,2", "3,2"}));
    // Objects, widths and alignments stay where they were.
    EXPECT_EQ(grid.Objects(1, 1), &object);
    EXPECT_EQ(grid.ColWidths(1), 90);
    EXPECT_EQ(grid.GetColAlign(1), taRightJustify);
    EXPECT_EQ(grid.GetColAlign(2), taCenter);

    // A column added again starts empty: the texts that moved left are not there twice.
    grid.SetColCount(4);
    EXPECT_EQ(ColumnTexts(grid, 3), (QStringList{"", "", ""}));
}

TEST(StringGridCells, DeletingARowClosesTheGap)
{
    TsohoStringGrid grid;
    FillNumbered(grid, 2, 5);
    int object = 0;
    grid.SetObjects(1, 3, &object);

    // Unlike DeleteColumn, this takes the objects along with the texts: the object of row 3 is
    // found in row 2 afterwards.
    grid.DeleteRow(2);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(ColumnTexts(grid, 1), (QStringList{"1,0", "1,1", "1,3", "1,4"}));
    EXPECT_EQ(grid.Objects(1, 2), &object);
    // The deleted row does not come back as a new last row.
    grid.SetRowCount(5);
    EXPECT_EQ(RowTexts(grid, 4), (QStringList{"", ""}));
    // Five rows were filled and one was deleted. Raising the row count again allocates nothing, as
    // the new row has no cells.
    EXPECT_EQ(grid.AllocatedDataRows(), 4);
}

TEST(StringGridCells, AlignmentsFollowTheColumnCount)
{
    TsohoStringGrid grid;
    grid.SetColCount(3);
    grid.SetColAlign(0, taCenter);
    grid.SetColAlign(2, taRightJustify);
    grid.SetColCount(5);
    // The two added columns start left aligned, and the three before them keep what they had.
    EXPECT_EQ(grid.WriteColAligns(), (QList<int>{taCenter, taLeftJustify, taRightJustify, taLeftJustify, taLeftJustify}));
    // With five columns the valid indexes are 0 to 4, so 5 is the first one refused.
    EXPECT_EQ(gridtest::ErrorOf([&] { grid.GetColAlign(5); }), "Grid index out of range");
    EXPECT_EQ(gridtest::ErrorOf([&] { grid.SetColAlign(-1, taCenter); }), "Grid index out of range");
}

TEST(StringGridCells, ViewsOfRowsAndColumns)
{
    TsohoStringGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(3);
    int object = 0;
    TsohoStringGridStrings *row = grid.Rows(1);
    // Asking again gives the same view object, so the pointer can be kept while the grid is
    // changed through other calls.
    EXPECT_EQ(grid.Rows(1), row);
    EXPECT_EQ(row->Count(), 4);
    EXPECT_EQ(grid.Cols(2)->Count(), 3);

    grid.SetCells(0, 1, QStringLiteral("a"));
    // Add fills the first free position instead of growing the row: a stands at 0, so b goes to 1.
    EXPECT_EQ(row->Add(QStringLiteral("b")), 1);
    row->SetStrings(3, QStringLiteral("d"));
    row->SetObjects(3, &object);
    EXPECT_EQ(RowTexts(grid, 1), (QStringList{"a", "b", "", "d"}));
    EXPECT_EQ(grid.Cols(3)->Strings(1), "d");
    EXPECT_EQ(grid.Cols(3)->Objects(1), &object);
    // With d already at 3, the gap at 2 is filled next. After that the row of four is full and Add
    // returns -1.
    EXPECT_EQ(row->Add(QStringLiteral("c")), 2);
    EXPECT_EQ(row->Add(QStringLiteral("e")), -1);

    // The length of a view is the column or row count of its grid, so a view can change cells but
    // cannot insert or delete positions.
    EXPECT_EQ(gridtest::ErrorOf([&] { row->Insert(0, "x"); }), "Cannot insert or delete rows from grid");
    EXPECT_EQ(gridtest::ErrorOf([&] { grid.Cols(0)->Delete(0); }), "Cannot insert or delete rows from grid");

    // Assigning copies position by position, up to the shorter of the two.
    grid.Cols(0)->Assign(*grid.Cols(3));
    EXPECT_EQ(ColumnTexts(grid, 0), (QStringList{"", "d", ""}));
    EXPECT_EQ(grid.Objects(0, 1), &object);
    // Five texts for four columns: t has no cell and is dropped.
    grid.Rows(2)->Assign(TStringList({"p", "q", "r", "s", "t"}));
    EXPECT_EQ(RowTexts(grid, 2), (QStringList{"p", "q", "r", "s"}));

    // Clearing a line takes texts and objects.
    row->Clear();
    EXPECT_EQ(RowTexts(grid, 1), (QStringList{"", "", "", ""}));
    EXPECT_EQ(grid.Objects(3, 1), nullptr);
    grid.Cols(1)->Clear();
    EXPECT_EQ(RowTexts(grid, 2), (QStringList{"p", "", "r", "s"}));
    // What is left is p, r and s in row 2. Row 1 was cleared as a whole, and clearing column 1
    // removed q.
    EXPECT_EQ(grid.StoredCellCount(), 3);
}

TEST(StringGridCells, CellsAndAlignmentsSurviveWritingAndReading)
{
    TsohoStringGrid saved;
    FillNumbered(saved, 3, 4);
    // A text with a line break and a cell that is not stored are the cases where the written form
    // could go wrong. The grid keeps 3 * 4 - 1 = 11 cells.
    saved.SetCells(1, 2, QStringLiteral("two\nlines"));
    saved.SetCells(2, 3, QString());
    saved.SetColAlign(0, taRightJustify);
    saved.SetColAlign(1, taCenter);

    TsohoStringGrid loaded;
    // The size is set first because the reading keeps to the grid's own counts and does not
    // enlarge it, as the smaller grid below shows.
    loaded.SetColCount(3);
    loaded.SetRowCount(4);
    loaded.ReadGridCells(saved.WriteGridCells());
    loaded.ReadColAligns(saved.WriteColAligns());
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(ColumnTexts(loaded, col), ColumnTexts(saved, col)) << col;
    EXPECT_EQ(loaded.WriteColAligns(), saved.WriteColAligns());
    EXPECT_EQ(loaded.StoredCellCount(), saved.StoredCellCount());

    // A smaller grid takes what fits.
    TsohoStringGrid smaller;
    smaller.SetColCount(2);
    smaller.SetRowCount(2);
    smaller.ReadGridCells(saved.WriteGridCells());
    // Of the 11 cells saved, the four with column and row below 2 fit.
    EXPECT_EQ(smaller.StoredCellCount(), 4);
    EXPECT_EQ(smaller.Cells(1, 1), "1,1");
}

TEST(StringGridCells, ALargeSparseGridStaysSmall)
{
    TsohoStringGrid grid;
    grid.SetColCount(20);
    grid.SetRowCount(10000);
    ShowGrid(grid, 330, 125);
    // 100 cells spread over the whole grid, one per row.
    for (int i = 0; i < 100; ++i)
        grid.SetCells(i % 20, i * 97 % 10000, QStringLiteral("cell %1").arg(i));
    EXPECT_EQ(grid.StoredCellCount(), 100);
    EXPECT_EQ(grid.AllocatedDataRows(), 100);
    // At most a section of the row directory and one of the row per cell (and one for the
    // view used below); a list per row with every row filled would take 10,000 row lists and
    // more than 20,000 sections.
    TsohoStringGridStrings *column = grid.Cols(7);
    // The column view is created before this count is taken, so that a section made for the view
    // is not mistaken for one allocated by the reading below.
    const int sections = grid.AllocatedSections();
    // 100 sections for the rows of the cells, 100 at most for the row directory and 1 for the
    // view.
    EXPECT_LE(sections, 201);

    // Reading every cell, painting and scrolling through, and clearing cells allocate nothing.
    int texts = 0;
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col)
            texts += grid.Cells(col, row).isEmpty() ? 0 : 1;
    EXPECT_EQ(texts, 100);
    grid.viewport()->grab();
    grid.SetTopRow(5000);
    grid.viewport()->grab();
    // Column 7 got the cells of i = 7, 27, 47, 67 and 87, so 100 - 5 = 95 remain. The five rows
    // emptied by this stay allocated, which is why the row count below is still 100.
    column->Clear();
    EXPECT_EQ(grid.StoredCellCount(), 95);
    EXPECT_EQ(grid.AllocatedDataRows(), 100);
    EXPECT_EQ(grid.AllocatedSections(), sections);
    EXPECT_EQ(grid.Cells(19, 9 * 97 % 10000 + 0), ""); // i = 9 went to column 9, not 19
    EXPECT_EQ(grid.Cells(9, 9 * 97 % 10000), "cell 9");
}

// ---------------------------------------------------------------------------------------------
// Editing a string grid

class StringGridEdit : public ::testing::Test
{
protected:
    // The order matters: the cells are filled before the focus moves, so the editor opens with the
    // text of (2, 1), and the events are processed so that it is in place when a test begins.
    void SetUp() override
    {
        grid.SetOptions(grid.Options() | goEditing | goAlwaysShowEditor);
        FillNumbered(grid);
        ShowGrid(grid, 330, 125);
        grid.FocusCell(2, 1, true);
        QApplication::processEvents();
    }

    // Sends the keys to whatever widget has the focus, so a test also fails when the editor has
    // lost it. The characters go through Latin-1, so the text must stay within that set.
    void Type(const QString &text)
    {
        for (const QChar ch : text) {
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
            QApplication::processEvents();
        }
    }

    TsohoStringGrid grid;
};

TEST_F(StringGridEdit, AnOpenEditorFollowsItsCellThroughMovesAndDeletions)
{
    TsohoInplaceEdit *editor = grid.InplaceEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), "2,1");

    // The current cell goes with its column, and the open editor has to be laid over the new
    // place.
    grid.MoveColumn(2, 4);
    EXPECT_EQ(grid.Col(), 4);
    EXPECT_EQ(editor->geometry(), grid.CellRect(4, 1));
    grid.MoveRow(1, 3);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(editor->geometry(), grid.CellRect(4, 3));
    // Puts the caret behind the text without a selection, so that the typed character is appended
    // and does not replace the text.
    editor->end(false);
    Type("!");
    EXPECT_EQ(grid.Cells(4, 3), "2,1!");
    // The old column 3 now stands at 2, and the old row 1 at 3. Its text shows that the editor
    // wrote to the moved cell and not to the place it left.
    EXPECT_EQ(grid.Cells(2, 3), "3,1");

    // Deleting a column left of the editor shifts the texts under it: the editor shows the
    // cell's new text and writes there.
    grid.DeleteColumn(1);
    EXPECT_EQ(grid.Col(), 3);
    EXPECT_EQ(editor->text(), "2,1!");
    grid.FocusCell(2, 3, true);
    EXPECT_EQ(editor->text(), "4,1");
    // This time the current column stays at 2 and the text under it changes from 4,1 to 2,1!, so
    // the editor must load the new text.
    grid.DeleteColumn(0);
    EXPECT_EQ(grid.Cells(2, 3), "2,1!");
    EXPECT_EQ(editor->text(), "2,1!");
    editor->end(false);
    Type("?");
    EXPECT_EQ(grid.Cells(2, 3), "2,1!?");
    // The neighbour keeps its text: the editor did not write its earlier content or the new
    // character there.
    EXPECT_EQ(grid.Cells(1, 3), "4,1");
}

TEST_F(StringGridEdit, TheEditorWearsTheSelectColours)
{
    TsohoInplaceEdit *editor = grid.InplaceEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->palette().color(QPalette::Base), Aqua);
    QFont bold = grid.font();
    bold.setBold(true);
    // A select font is a font together with a colour. The editor is already open and must take
    // over both, and the new background, without being opened again.
    grid.SetSelectFont({bold, Qt::darkBlue});
    grid.SetSelectColor(Qt::yellow);
    EXPECT_EQ(editor->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(editor->palette().color(QPalette::Text), QColor(Qt::darkBlue));
    EXPECT_TRUE(editor->font().bold());
}

// ---------------------------------------------------------------------------------------------
// Painting

// 5 x 5 cells of 64 x 24 in a 330 x 125 viewport; the current cell is (1, 1).
class StringGridPaint : public ::testing::Test
{
protected:
    // The cells are a line apart, so five columns take 5 * 65 = 325 pixels and five rows 5 * 25 =
    // 125; the whole grid is in view without scrolling.
    void SetUp() override { ShowGrid(grid, 330, 125); }

    // grab paints the viewport on the spot, so the picture shows the current state without waiting
    // for a paint event.
    QImage Picture() { return grid.viewport()->grab().toImage(); }
    // The style's focus frame tints the focused cell a little.
    static bool Near(const QColor &a, const QColor &b)
    {
        // Adds up the differences of the three channels. The limit of 40 lets a light tint pass,
        // while white against Aqua differs by 255.
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 40;
    }
    // The middle of an empty cell, clear of its frame and focus frame.
    QColor Background(const QImage &image, int col, int row)
    {
        return image.pixelColor(grid.CellRect(col, row).center());
    }
    // The leftmost and rightmost columns of pixels in a cell that differ from its background.
    std::pair<int, int> Ink(const QImage &image, int col, int row)
    {
        const QRect rect = grid.CellRect(col, row).adjusted(1, 1, -1, -1);
        // The corner pixel stands for the background, so the text of a measured cell must not
        // reach the bottom right corner.
        const QRgb background = image.pixel(rect.right(), rect.bottom());
        // Both limits start outside the cell on the wrong side. A cell without ink therefore
        // returns left greater than right, which the caller can test.
        int left = rect.right() + 1;
        int right = rect.left() - 1;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixel(x, y) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return {left, right};
    }

    TsohoStringGrid grid;
};

TEST_F(StringGridPaint, TextsFollowTheColumnAlignment)
{
    grid.SetCells(2, 2, QStringLiteral("ab"));
    grid.SetCells(3, 2, QStringLiteral("ab"));
    grid.SetCells(4, 2, QStringLiteral("ab"));
    grid.SetColAlign(3, taRightJustify);
    grid.SetColAlign(4, taCenter);
    const QImage image = Picture();
    const auto [leftL, rightL] = Ink(image, 2, 2);
    const auto [leftR, rightR] = Ink(image, 3, 2);
    const auto [leftC, rightC] = Ink(image, 4, 2);
    const QRect cellL = grid.CellRect(2, 2);
    const QRect cellR = grid.CellRect(3, 2);
    const QRect cellC = grid.CellRect(4, 2);
    // Makes sure there is ink at all before its position is judged.
    ASSERT_LT(leftL, rightL);
    EXPECT_LE(leftL - cellL.left(), 4);
    EXPECT_LE(cellR.right() - rightR, 4);
    EXPECT_GT(leftR - cellR.left(), 20);
    EXPECT_LE(std::abs((leftC + rightC) / 2 - cellC.center().x()), 2);
    // The same text is used in the three cells, so its ink must be equally wide wherever it is
    // placed.
    EXPECT_EQ(rightL - leftL, rightR - leftR);
}

TEST_F(StringGridPaint, TheCurrentRowShowsInTheSelectColour)
{
    QImage image = Picture();
    // The comparison is loose just for the focused cell, where the focus frame is drawn; the
    // others in the row must match exactly.
    EXPECT_TRUE(Near(Background(image, 1, 1), Aqua));
    for (int col = 2; col < 5; ++col)
        EXPECT_EQ(Background(image, col, 1), Aqua) << col;
    EXPECT_EQ(Background(image, 2, 2), grid.Color());
    EXPECT_EQ(Background(image, 0, 1), grid.FixedColor());

    // Also without the focus.
    grid.clearFocus();
    image = Picture();
    EXPECT_EQ(Background(image, 3, 1), Aqua);

    grid.SetSelectRow(false);
    image = Picture();
    // The focus is gone by now, so the current cell can be compared exactly too.
    EXPECT_EQ(Background(image, 1, 1), Aqua);
    EXPECT_EQ(Background(image, 3, 1), grid.Color());
}

TEST_F(StringGridPaint, CellColoursComeFromTheEventExceptForTheHighlight)
{
    std::vector<TGridCoord> asked;
    // Painting asks this handler for cell colours. It records who asked and answers red, so a cell
    // that is not red got its colour elsewhere.
    grid.OnCalcCellColors = [&](QObject *, int col, int row, TsohoGridFont &, QColor &color, TGridDrawState) {
        asked.push_back({col, row});
        color = Qt::red;
    };
    const QImage image = Picture();
    EXPECT_EQ(Background(image, 2, 2), QColor(Qt::red));
    EXPECT_EQ(Background(image, 2, 1), Aqua);
    EXPECT_EQ(Background(image, 2, 0), grid.FixedColor());
    // Without a single call the loop below would have nothing to check and would pass.
    ASSERT_FALSE(asked.empty());
    for (const TGridCoord &cell : asked)
        EXPECT_TRUE(cell.X >= grid.FixedCols() && cell.Y >= grid.FixedRows()) << cell.X << "," << cell.Y;
}

TEST_F(StringGridPaint, FixedCellsActAsButtons)
{
    grid.SetFixedButtons(true);
    std::vector<TGridCoord> clicked;
    grid.OnButtonClick = [&](QObject *, int col, int row) { clicked.push_back({col, row}); };
    const QPoint title = CellCentre(grid, 2, 0);
    QTest::mouseMove(grid.viewport(), title);
    EXPECT_EQ(grid.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(grid.viewport(), CellCentre(grid, 2, 2));
    EXPECT_NE(grid.viewport()->cursor().shape(), Qt::PointingHandCursor);

    const QRect rect = grid.CellRect(2, 0);
    // The press shows the cell sunken but neither moves the current cell nor reports a click yet.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, title);
    QImage image = Picture();
    EXPECT_EQ(image.pixelColor(rect.topLeft()), grid.FixShadow()); // sunken
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_TRUE(clicked.empty());

    // Released anywhere, the button clicks and comes up again.
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 3, 3));
    // The click is reported for (2, 0), where the button was pressed, not for (3, 3), where it was
    // released.
    EXPECT_EQ(clicked, (std::vector<TGridCoord>{{2, 0}}));
    image = Picture();
    EXPECT_EQ(image.pixelColor(rect.topLeft()), grid.FixHighLight());
    EXPECT_EQ(grid.Col(), 1);
}

TEST_F(StringGridPaint, RowsContinueToTheEdge)
{
    grid.SetColCount(3); // the columns end at x = 195
    QImage image = Picture();
    EXPECT_EQ(image.pixelColor(260, 36), grid.Color());

    // At x = 260 the points lie right of the last column. Rows are 24 pixels high with a line
    // below: y = 12, 36 and 60 are the middles of rows 0, 1 and 2, and 24 and 74 are the lines
    // under rows 0 and 2.
    grid.SetSmashColumn(true);
    image = Picture();
    EXPECT_EQ(image.pixelColor(260, 12), grid.FixedColor());
    EXPECT_EQ(image.pixelColor(260, 36), Aqua); // the current row
    EXPECT_EQ(image.pixelColor(260, 60), grid.Color());
    EXPECT_EQ(image.pixelColor(260, 24), QColor(Qt::black)); // below the titles
    EXPECT_EQ(image.pixelColor(260, 74), Silver);
    // The title row's filler is a raised button.
    EXPECT_EQ(image.pixelColor(200, 0), grid.FixHighLight());
    EXPECT_EQ(image.pixelColor(260, 23), grid.FixShadow());
}

// ---------------------------------------------------------------------------------------------
// Fonts

TEST(StringGridFonts, SelectAndFixedFontsFollowTheParentUntilChosen)
{
    QWidget parent;
    TsohoStringGrid grid(&parent);
    EXPECT_TRUE(grid.ParentFont());
    QFont font = parent.font();
    font.setPointSize(20);
    parent.setFont(font);
    EXPECT_EQ(grid.font().pointSize(), 20);
    EXPECT_EQ(grid.SelectFont().Font.pointSize(), 20);
    EXPECT_EQ(grid.FixedFont().Font.pointSize(), 20);

    QFont bold = grid.font();
    bold.setBold(true);
    // Choosing a select font ends ParentFont for the whole grid, so the parent's change to 30
    // below reaches neither the grid's own font nor the fixed font.
    grid.SetSelectFont({bold, Qt::red});
    EXPECT_FALSE(grid.ParentFont());
    font.setPointSize(30);
    parent.setFont(font);
    EXPECT_EQ(grid.font().pointSize(), 20);
    EXPECT_TRUE(grid.SelectFont().Font.bold());
    EXPECT_EQ(grid.FixedFont().Font.pointSize(), 20);

    // Following the parent again takes its present size at once, but the chosen colour of the
    // select font survives.
    grid.SetParentFont(true);
    EXPECT_EQ(grid.font().pointSize(), 30);
    EXPECT_EQ(grid.FixedFont().Font.pointSize(), 30);
    EXPECT_EQ(grid.SelectFont().Color, QColor(Qt::red));
}

} // namespace
