// Editing cells in place: opening the editor by keys, typing and clicks, what reaches the cell
// and when, the keys the editor hands to the grid, and the edit events.
#include "tests/kit/GridTestSupport.h"

#include "kit/SoGrids.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

using gridtest::CellCentre;
using gridtest::ShowGrid;

namespace {

// Keys go where the keyboard focus is, as they would from a real keyboard; characters the
// grid hands to its editor arrive once pending events are processed.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
    QApplication::processEvents();
}

void Type(const QString &text)
{
    for (const QChar ch : text) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, ch.toLatin1());
        QApplication::processEvents();
    }
}

// A string grid that can refuse changes to its texts (edit limit -1).
class LimitGrid : public TsohoStringGrid
{
public:
    int limit = 0;

protected:
    int GetEditLimit() override { return limit; }
};

// 5 x 8 cells of 64 x 24 in a 330 x 125 viewport: rows 1 to 4 show whole.
class GridEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.SetRowCount(8);
        grid.SetOptions(grid.Options() | goEditing);
        grid.SetCells(1, 1, QStringLiteral("alpha"));
        grid.SetCells(2, 1, QStringLiteral("beta"));
        grid.SetCells(1, 2, QStringLiteral("gamma"));
        grid.OnBeforeCellEdit = [this](QObject *, int col, int row) {
            events.push_back(QStringLiteral("before %1,%2").arg(col).arg(row));
        };
        grid.OnAfterCellEdit = [this](QObject *, int col, int row) {
            events.push_back(QStringLiteral("after %1,%2").arg(col).arg(row));
        };
        ShowGrid(grid, 330, 125);
    }

    TsohoInplaceEdit *Editor() const { return grid.InplaceEditor(); }
    bool EditorShows() const { return Editor() && Editor()->isVisible(); }
    TGridCoord Current() const { return {grid.Col(), grid.Row()}; }

    LimitGrid grid;
    std::vector<QString> events;
};

TEST_F(GridEdit, F2EditsAfterTheTextAndEnterKeepsIt)
{
    Press(Qt::Key_F2);
    ASSERT_TRUE(EditorShows());
    EXPECT_TRUE(grid.EditorMode());
    EXPECT_EQ(Editor()->geometry(), grid.CellRect(1, 1));
    EXPECT_EQ(QApplication::focusWidget(), Editor());
    EXPECT_EQ(Editor()->text(), "alpha");
    EXPECT_FALSE(Editor()->hasSelectedText());
    EXPECT_EQ(Editor()->cursorPosition(), 5);

    // Every change reaches the cell at once.
    Type("XY");
    EXPECT_EQ(grid.Cells(1, 1), "alphaXY");
    Press(Qt::Key_Backspace);
    EXPECT_EQ(grid.Cells(1, 1), "alphaX");

    Press(Qt::Key_Return);
    EXPECT_FALSE(EditorShows());
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(QApplication::focusWidget(), &grid);
    EXPECT_EQ(grid.Cells(1, 1), "alphaX");
    EXPECT_EQ(events, (std::vector<QString>{"before 1,1", "after 1,1"}));

    // Enter on the grid opens it again, the whole text selected.
    Press(Qt::Key_Return);
    ASSERT_TRUE(EditorShows());
    EXPECT_EQ(Editor()->selectedText(), "alphaX");
}

TEST_F(GridEdit, TypingReplacesTheTextAndEscapeKeepsWhatWasTyped)
{
    Type("z");
    ASSERT_TRUE(EditorShows());
    EXPECT_EQ(Editor()->text(), "z");
    EXPECT_EQ(grid.Cells(1, 1), "z");
    Type("ed");

    // Escape undoes nothing: the typed text is already in the cell, and the editor stays.
    Press(Qt::Key_Escape);
    EXPECT_TRUE(EditorShows());
    EXPECT_EQ(grid.Cells(1, 1), "zed");

    // Moving on leaves the editor, the cell keeps the text.
    Press(Qt::Key_Down);
    EXPECT_FALSE(EditorShows());
    EXPECT_EQ(Current(), (TGridCoord{1, 2}));
    EXPECT_EQ(grid.Cells(1, 1), "zed");
    EXPECT_EQ(grid.Cells(1, 2), "gamma");
    EXPECT_EQ(events, (std::vector<QString>{"before 1,1", "after 1,1"}));
}

TEST_F(GridEdit, ChangesReachTheCellThroughSetEditText)
{
    std::vector<QString> written;
    grid.OnSetEditText = [&](QObject *, int col, int row, const QString &value) {
        written.push_back(QStringLiteral("%1,%2 %3").arg(col).arg(row).arg(value));
    };
    Press(Qt::Key_F2);
    Type("!");
    Press(Qt::Key_Return);
    // One write per change, and the hide writes the same text back once more.
    EXPECT_EQ(written, (std::vector<QString>{"1,1 alpha!", "1,1 alpha!"}));
}

TEST_F(GridEdit, AlwaysShownEditorFollowsTheCurrentCell)
{
    grid.SetOptions(grid.Options() | goAlwaysShowEditor);
    ASSERT_TRUE(EditorShows());
    EXPECT_EQ(Editor()->selectedText(), "alpha");

    // Enter flips between all selected and nothing selected; the editor stays.
    Press(Qt::Key_Return);
    EXPECT_FALSE(Editor()->hasSelectedText());
    EXPECT_TRUE(EditorShows());
    Press(Qt::Key_Return);
    EXPECT_EQ(Editor()->selectedText(), "alpha");

    // With the caret at the right side, Right goes to the grid: after-edit for the old cell,
    // then before-edit for the new one.
    events.clear();
    Press(Qt::Key_Right);
    EXPECT_EQ(Current(), (TGridCoord{2, 1}));
    EXPECT_EQ(events, (std::vector<QString>{"after 1,1", "before 2,1"}));
    EXPECT_EQ(Editor()->text(), "beta");
    EXPECT_EQ(Editor()->geometry(), grid.CellRect(2, 1));
}

TEST_F(GridEdit, CaretKeysGoToTheGridOnlyWhenTheEditorIsAlwaysShown)
{
    struct Case
    {
        const char *name;
        bool always;
        int caret; // -1: the whole text selected
        int key;
        Qt::KeyboardModifiers modifiers;
        TGridCoord cell;
    };
    const Case cases[] = {
        {"ctrl+left, editor on demand", false, 2, Qt::Key_Left, Qt::ControlModifier, {3, 1}},
        {"ctrl+left, always shown", true, 2, Qt::Key_Left, Qt::ControlModifier, {1, 1}},
        {"left inside the text", true, 2, Qt::Key_Left, Qt::NoModifier, {3, 1}},
        {"left at the start", true, 0, Qt::Key_Left, Qt::NoModifier, {2, 1}},
        {"home with all selected", true, -1, Qt::Key_Home, Qt::NoModifier, {1, 1}},
        {"end inside the text", true, 1, Qt::Key_End, Qt::NoModifier, {3, 1}},
        {"right at the end", true, 4, Qt::Key_Right, Qt::NoModifier, {4, 1}},
        {"page down, editor on demand", false, 2, Qt::Key_PageDown, Qt::NoModifier, {3, 4}},
        {"down, editor on demand", false, 2, Qt::Key_Down, Qt::NoModifier, {3, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.SetOptions(DefaultGridOptions | goEditing | (c.always ? goAlwaysShowEditor : TGridOptions()));
        grid.SetCells(3, 1, QStringLiteral("four"));
        grid.FocusCell(3, 1, true);
        grid.setFocus();
        grid.SetEditorMode(true);
        QApplication::processEvents();
        ASSERT_TRUE(EditorShows());
        if (c.caret < 0)
            Editor()->selectAll();
        else
            Editor()->setCursorPosition(c.caret);
        Press(c.key, c.modifiers);
        EXPECT_EQ(Current(), c.cell);
        grid.SetEditorMode(false);
    }
}

TEST_F(GridEdit, TabMovesBetweenCellsWithGoTabs)
{
    grid.SetOptions(grid.Options() | goTabs);
    Press(Qt::Key_F2);
    ASSERT_TRUE(EditorShows());
    Press(Qt::Key_Tab);
    EXPECT_EQ(Current(), (TGridCoord{2, 1}));
    EXPECT_FALSE(EditorShows());
    EXPECT_EQ(QApplication::focusWidget(), &grid);
}

TEST_F(GridEdit, RefusedCellNeverOpensTheEditor)
{
    grid.OnCanEdit = [](QObject *, int col, int row, bool &canEdit) { canEdit = !(col == 1 && row == 1); };
    Press(Qt::Key_F2);
    Press(Qt::Key_Return);
    Type("q");
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 1, 1));
    QApplication::processEvents();
    EXPECT_FALSE(EditorShows());
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(grid.Cells(1, 1), "alpha");

    // The next cell may be edited.
    Press(Qt::Key_Right);
    Press(Qt::Key_F2);
    EXPECT_TRUE(EditorShows());
    EXPECT_EQ(events, (std::vector<QString>{"before 2,1"}));
}

TEST_F(GridEdit, NoLimitMeansNoChangeAtAll)
{
    grid.limit = -1;
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    Press(Qt::Key_F2);
    ASSERT_TRUE(EditorShows());
    Editor()->setCursorPosition(2);
    Type("xyz");
    Press(Qt::Key_Backspace);
    Press(Qt::Key_Delete);
    Press(Qt::Key_V, Qt::ControlModifier);
    Press(Qt::Key_Insert, Qt::ShiftModifier);
    Editor()->selectAll();
    Press(Qt::Key_X, Qt::ControlModifier);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Editor()->text(), "alpha");
    EXPECT_EQ(grid.Cells(1, 1), "alpha");
    // Copying is still allowed; the menu offers nothing that changes the text.
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha");
    std::unique_ptr<QMenu> menu(Editor()->CreateEditMenu());
    QStringList offered;
    for (const QAction *action : menu->actions())
        if (action->isEnabled() && !action->isSeparator())
            offered << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    EXPECT_EQ(offered, (QStringList{"Copy"})); // the whole text is selected already

    // A positive limit stops the text growing.
    Press(Qt::Key_Return);
    grid.limit = 6;
    Press(Qt::Key_F2);
    Type("123");
    EXPECT_EQ(grid.Cells(1, 1), "alpha1");
}

TEST_F(GridEdit, TheMaskComesFromTheGrid)
{
    grid.OnGetEditMask = [](QObject *, int col, int, QString &mask) {
        if (col == 2)
            mask = QStringLiteral("99");
    };
    grid.SetCells(2, 1, QStringLiteral("12"));
    grid.FocusCell(2, 1, true);
    Press(Qt::Key_F2);
    ASSERT_TRUE(EditorShows());
    Press(Qt::Key_Home);
    Type("a");
    EXPECT_EQ(grid.Cells(2, 1), "12");
    Type("7");
    EXPECT_EQ(grid.Cells(2, 1), "72");
}

TEST_F(GridEdit, ScrollingTheCellAwayHidesTheEditorUntilItComesBack)
{
    Press(Qt::Key_F2);
    ASSERT_TRUE(EditorShows());
    grid.SetTopRow(4);
    EXPECT_FALSE(EditorShows());
    EXPECT_TRUE(grid.EditorMode());
    EXPECT_EQ(events, (std::vector<QString>{"before 1,1", "after 1,1"}));

    grid.SetTopRow(1);
    EXPECT_TRUE(EditorShows());
    EXPECT_EQ(Editor()->geometry(), grid.CellRect(1, 1));
    EXPECT_EQ(events.size(), 2u); // no new before-edit: the text was never reloaded
    Type("!");
    EXPECT_EQ(grid.Cells(1, 1), "alpha!");
}

TEST_F(GridEdit, ClicksOpenTheEditorAndEndIt)
{
    int doubleClicks = 0;
    grid.OnDblClick = [&](QObject *) { ++doubleClicks; };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 2, 1));
    EXPECT_EQ(Current(), (TGridCoord{2, 1}));
    EXPECT_FALSE(EditorShows());

    // A click on the current cell opens the editor; a second press on the editor soon after
    // the one on the grid is a double click.
    const QPoint centre = CellCentre(grid, 2, 1);
    QMouseEvent press(QEvent::MouseButtonPress, centre, grid.viewport()->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    press.setTimestamp(100000);
    QApplication::sendEvent(grid.viewport(), &press);
    ASSERT_TRUE(EditorShows());
    EXPECT_EQ(Editor()->selectedText(), "beta");
    const QPoint inside(5, 5);
    QMouseEvent second(QEvent::MouseButtonPress, inside, Editor()->mapToGlobal(inside), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    second.setTimestamp(100000 + QApplication::doubleClickInterval() / 2);
    QApplication::sendEvent(Editor(), &second);
    EXPECT_EQ(doubleClicks, 1);

    Press(Qt::Key_End);
    Type("!");
    EXPECT_EQ(grid.Cells(2, 1), "beta!");
    // A press elsewhere on the grid ends the editing there.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 3, 3));
    EXPECT_FALSE(EditorShows());
    EXPECT_EQ(Current(), (TGridCoord{3, 3}));
    EXPECT_EQ(events, (std::vector<QString>{"before 2,1", "after 2,1"}));
}

TEST_F(GridEdit, ANewCellTextReloadsTheEditor)
{
    Press(Qt::Key_F2);
    grid.SetCells(1, 1, QStringLiteral("replaced"));
    ASSERT_TRUE(EditorShows());
    EXPECT_EQ(Editor()->text(), "replaced");
    EXPECT_EQ(events, (std::vector<QString>{"before 1,1", "after 1,1", "before 1,1"}));
}

// The grid beside another control in one window.
class GridEditInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(&grid);
        layout->addWidget(&other);
        grid.SetOptions(grid.Options() | goEditing);
        grid.SetCells(1, 1, QStringLiteral("alpha"));
        grid.OnAfterCellEdit = [this](QObject *, int col, int row) {
            events.push_back(QStringLiteral("after %1,%2").arg(col).arg(row));
        };
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        grid.setFocus();
        QApplication::processEvents();
    }

    QWidget window;
    TsohoStringGrid grid{&window};
    QLineEdit other{&window};
    std::vector<QString> events;
};

TEST_F(GridEditInWindow, LeavingTheGridEndsTheEditing)
{
    Press(Qt::Key_F2);
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    ASSERT_TRUE(grid.InplaceEditor()->isVisible());
    Type("2");
    // Without goTabs, Tab leaves the grid for the next control.
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &other);
    EXPECT_FALSE(grid.InplaceEditor()->isVisible());
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Cells(1, 1), "alpha2");
    EXPECT_EQ(events, (std::vector<QString>{"after 1,1"}));
}

TEST_F(GridEditInWindow, AFetchThatTakesTheFocusAwayLeavesTheCellAlone)
{
    // A handler that opens an editor of its own for the cell, as a picker does.
    grid.OnGetEditText = [this](QObject *, int, int, QString &) { other.setFocus(); };
    Press(Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), &other);
    EXPECT_EQ(grid.Cells(1, 1), "alpha");
    EXPECT_FALSE(grid.EditorMode());
}

// The draw grid keeps no texts: its editor reads and writes through events.
TEST(DrawGridEdit, TextsComeAndGoThroughEvents)
{
    TsohoDrawGrid grid;
    std::vector<QString> seen;
    grid.SetOptions(grid.Options() | goEditing);
    grid.OnGetEditText = [&](QObject *, int col, int row, QString &value) {
        value = QStringLiteral("cell %1,%2").arg(col).arg(row);
    };
    grid.OnSetEditText = [&](QObject *, int, int, const QString &value) { seen.push_back(value); };
    grid.OnSelectCell = [](QObject *, int col, int, bool &canSelect) { canSelect = col != 2; };
    int topLeftChanges = 0;
    grid.OnTopLeftChanged = [&](QObject *) { ++topLeftChanges; };
    std::vector<TGridCoord> drawn;
    grid.OnDrawCell = [&](QObject *, QPainter &, int col, int row, const QRect &, TGridDrawState) {
        drawn.push_back({col, row});
    };
    grid.SetRowCount(20);
    ShowGrid(grid, 330, 125);

    Press(Qt::Key_Right); // column 2 refuses the selection
    EXPECT_EQ(grid.Col(), 1);
    Press(Qt::Key_F2);
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    EXPECT_EQ(grid.InplaceEditor()->text(), "cell 1,1");
    Type("!");
    EXPECT_EQ(seen, (std::vector<QString>{"cell 1,1!"}));

    grid.SetTopRow(3);
    EXPECT_EQ(topLeftChanges, 1);
    grid.viewport()->grab();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), TGridCoord{3, 3}), drawn.end());
}

} // namespace
