// The builder's "Selection" and "Sorting" pages under the user's hands, on boxes of real tables,
// with the model's statement after each gesture.
#include "tests/visual/QBPanelFixture.h"

#include "platform/classes/DragDrop.h"
#include "platform/classes/FontFit.h"
#include "tests/support/CaptionsFit.h"
#include "tests/kit/ModalDriver.h"
#include "visual/querybuilder/QBPanelTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The helpers act through mouse and key events on the grid's viewport, so a test takes the same
// path as a user. Row 0 is the header, and columns 0, 1 and 2 hold the output name, the aggregate
// and the source.
class QBSelection : public QBPanelTest
{
protected:
    TQBSelectGrid *grid() const { return selection()->Grid(); }
    // The rows below the header as "name | aggregate | source".
    QStringList rows() const
    {
        // The empty last row is part of the result and reads " |  | ", so an expected list ends
        // with that entry as long as the grid keeps its spare row.
        QStringList texts;
        for (int r = 1; r < grid()->RowCount(); ++r)
            texts << grid()->Cells(0, r) + " | " + grid()->Cells(1, r) + " | " + grid()->Cells(2, r);
        return texts;
    }
    // The point is handed to viewport events as it stands, so it has to be in the viewport's
    // coordinates.
    QPoint cell(int Col, int Row) const { return grid()->CellRect(Col, Row).center(); }
    void clickCell(int Col, int Row)
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell(Col, Row));
    }
    // Opens the combo of a cell with Enter, types Text and commits with Enter.
    void choose(int Col, int Row, const QString &Text)
    {
        // The click makes the cell current; the Enter that follows opens the editor of whichever
        // cell is current.
        clickCell(Col, Row);
        QTest::keyClick(grid()->viewport(), Qt::Key_Return);
        // A failed ASSERT returns from this helper alone. The test that called it runs on, so
        // later failures there may only be a consequence of this one.
        ASSERT_TRUE(grid()->ComboBox()->isVisible());
        grid()->ComboBox()->setEditText(Text);
        // The key goes to the combo's line edit, not to the viewport: while the editor is open,
        // that is where Enter commits the text.
        QTest::keyClick(grid()->ComboBox()->lineEdit(), Qt::Key_Return);
        EXPECT_FALSE(grid()->ComboBox()->isVisible());
    }
};

TEST_F(QBSelection, RefusesAnOwnerThatIsNoWidget)
{
    // The exception has to come out of the constructor itself, since the statement does nothing
    // but declare a local object.
    EXPECT_THROW(TQBSelectGrid grid(nullptr), Exception);
    EXPECT_THROW(TQBOrderPanel panel(nullptr), Exception);
    EXPECT_THROW(TQBWherePanel panel(nullptr), Exception);
}

TEST_F(QBSelection, LoadsOutputNamesAggregatesAndSources)
{
    // Only an aggregate is split into the two right columns: SUM(t.amount) gives "SUM" and
    // "t.amount", while UPPER(t.name) stays whole as a source. Without an alias the name column
    // repeats the source, so COUNT(*) is named "*".
    struct Case {
        const char *Sql;
        QStringList Rows;
    } cases[] = {
        {"SELECT COUNT(*) FROM t", {"* | COUNT | *", " |  | "}},
        {"SELECT COUNT(*) AS n FROM t", {"n | COUNT | *", " |  | "}},
        {"SELECT t.id, SUM(t.amount) AS total, UPPER(t.name) AS nc FROM t GROUP BY t.id",
         {"t.id |  | t.id", "total | SUM | t.amount", "nc |  | UPPER(t.name)", " |  | "}},
        {"SELECT x.id AS k FROM t x", {"k |  | x.id", " |  | "}},
    };
    page(1);
    for (const Case &c : cases) {
        b.SetSQL(c.Sql);
        page(1);
        EXPECT_EQ(rows(), c.Rows) << c.Sql;
    }
    b.SetSQL("SELECT DISTINCT t.id FROM t");
    page(1);
    EXPECT_TRUE(selection()->DistinctBox()->isChecked());
    // The box is tied to the statement both ways: loading DISTINCT checked it, and now each click
    // must take the word out or put it back.
    selection()->DistinctBox()->click();
    EXPECT_EQ(sql(), "SELECT t.id FROM t");
    selection()->DistinctBox()->click();
    EXPECT_EQ(sql(), "SELECT DISTINCT t.id FROM t");
    // Clearing the builder unchecks the box and leaves the grid with its single empty row, not
    // with none.
    b.Clear();
    EXPECT_FALSE(selection()->DistinctBox()->isChecked());
    EXPECT_EQ(rows(), QStringList{" |  | "});
}

TEST_F(QBSelection, ColumnsTakeTheirShareOfTheWidth)
{
    page(1);
    // The first two columns take 40% and 10% of the viewport, and the third takes the rest less 2
    // pixels. A width of 500 gives 200, 50 and 248, which add up to 498.
    const int w = grid()->viewport()->width();
    EXPECT_EQ(grid()->ColWidths(0), qRound(0.4 * w));
    EXPECT_EQ(grid()->ColWidths(1), qRound(0.1 * w));
    EXPECT_EQ(grid()->ColWidths(0) + grid()->ColWidths(1) + grid()->ColWidths(2), w - 2);
    EXPECT_EQ(grid()->RowHeights(1), 20);
}

TEST_F(QBSelection, ComboEditsOnTheEmptyLastRow)
{
    add("t");
    page(1);
    // No field is selected yet, so the two rows are the header and the empty row.
    ASSERT_EQ(grid()->RowCount(), 2);
    EXPECT_TRUE(grid()->Sources.contains("t.name"));
    // A source on the empty last row appends another empty row; the field is selected.
    choose(TQBSelectGrid::colSource, 1, "t.name");
    // The three rows are now the header, t.name and the new empty row.
    EXPECT_EQ(grid()->RowCount(), 3);
    EXPECT_EQ(sql(), "SELECT t.name FROM t");
    // The grid and the box show the same selection, so a source chosen in the grid checks the
    // field's line in the box.
    EXPECT_TRUE(box("t")->FindLine("name")->Checked());
    // An aggregate there does not.
    choose(TQBSelectGrid::colAggregate, 2, "COUNT");
    // Row 2 still has no source after this, so it remains the last row and no further one is added
    // below it.
    EXPECT_EQ(grid()->RowCount(), 3);
    // Esc leaves the cell as it was.
    clickCell(TQBSelectGrid::colName, 1);
    QTest::keyClick(grid()->viewport(), Qt::Key_Return);
    ASSERT_TRUE(grid()->EditBox()->isVisible());
    grid()->EditBox()->setText("other");
    QTest::keyClick(grid()->EditBox(), Qt::Key_Escape);
    EXPECT_EQ(grid()->Cells(0, 1), "t.name");
    EXPECT_EQ(sql(), "SELECT t.name FROM t");
}

TEST_F(QBSelection, CountChosenForADroppedField)
{
    TQBTable *t = add("t");
    page(1);
    startFieldDrag(t, "id");
    // Row 1 is the empty last row here, because nothing has been selected yet.
    dropOn(grid()->viewport(), cell(TQBSelectGrid::colSource, 1));
    EXPECT_EQ(rows(), (QStringList{"t.id |  | t.id", " |  | "}));
    EXPECT_EQ(sql(), "SELECT t.id FROM t");
    choose(TQBSelectGrid::colAggregate, 1, "COUNT");
    // The aggregate gets a name of its own, not the field's.
    EXPECT_EQ(sql(), "SELECT COUNT(t.id) AS COUNT_id FROM t");
    // A check mark in the box stands for the plain field in the select list. Inside COUNT the
    // field is no longer selected plainly, so its mark goes.
    EXPECT_FALSE(t->FindLine("id")->Checked());
    // The output name follows the edit box.
    clickCell(TQBSelectGrid::colName, 1);
    QTest::keyClick(grid()->viewport(), Qt::Key_Return);
    grid()->EditBox()->setText("n");
    QTest::keyClick(grid()->EditBox(), Qt::Key_Return);
    EXPECT_EQ(sql(), "SELECT COUNT(t.id) AS n FROM t");
}

TEST_F(QBSelection, FieldsDroppedOnARowAndOnTheEmptyRow)
{
    // The alias equals the field's own name. The grid shows it as "id", but the statement expected
    // further down is written without AS.
    b.SetSQL("SELECT t.id AS id FROM t");
    TQBTable *t = box("t");
    page(1);
    // On the empty row: a new row above a new empty row.
    startFieldDrag(t, "name");
    dropOn(grid()->viewport(), cell(TQBSelectGrid::colName, 2));
    EXPECT_EQ(rows(), (QStringList{"id |  | t.id", "t.name |  | t.name", " |  | "}));
    EXPECT_EQ(sql(), "SELECT t.id, t.name FROM t");
    // On a row: the row's field gives way to the dropped one, in its place.
    startFieldDrag(t, "city");
    // The drop lands in the Aggregate column, yet the field becomes the row's source: the row
    // decides the target here, not the column. The name column changes along with it, from "id" to
    // "t.city".
    dropOn(grid()->viewport(), cell(TQBSelectGrid::colAggregate, 1));
    EXPECT_EQ(rows(), (QStringList{"t.city |  | t.city", "t.name |  | t.name", " |  | "}));
    EXPECT_EQ(sql(), "SELECT t.city, t.name FROM t");
    // The replaced field has left the select list, so its mark in the box is cleared too.
    EXPECT_FALSE(t->FindLine("id")->Checked());
    // Below the rows counts as the empty row.
    startFieldDrag(t, "Cost");
    // The point lies 3 pixels above the viewport's bottom edge. Rows 1 and 2 hold t.city and
    // t.name, so the dropped field must appear in row 3, which was the empty one.
    dropOn(grid()->viewport(), QPoint(10, grid()->viewport()->height() - 3));
    EXPECT_EQ(grid()->Cells(2, 3), "t.Cost");
}

TEST_F(QBSelection, RowDraggedUpReordersTheSelectList)
{
    b.SetSQL("SELECT t.id, t.name, t.city FROM t");
    page(1);
    QWidget *vp = grid()->viewport();
    const QPoint from = cell(TQBSelectGrid::colName, 3);
    const QPoint to = cell(TQBSelectGrid::colName, 1);
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    // A move of 2 pixels with the button held is already enough for the grid to start dragging the
    // row.
    QTest::mouseMove(vp, from + QPoint(0, -2));
    ASSERT_TRUE(grid()->DragControl()->Dragging());
    QTest::mouseMove(vp, to + QPoint(0, 2));
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    // The dragged row is inserted at the target and the others shift down: id, name, city with row
    // 3 dropped on row 1 becomes city, id, name.
    EXPECT_EQ(sql(), "SELECT t.city, t.id, t.name FROM t");
    EXPECT_EQ(rows().first(), "t.city |  | t.city");
    // The empty last row neither starts a drag nor takes one.
    const QPoint last = cell(TQBSelectGrid::colName, 4);
    QTest::mousePress(vp, Qt::LeftButton, {}, last);
    QTest::mouseMove(vp, last + QPoint(0, -3));
    EXPECT_FALSE(grid()->DragControl()->Dragging());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, last);
    // Now the other direction: a filled row is pressed, moved and released over the empty last
    // row, and the order must stay as it was.
    QTest::mousePress(vp, Qt::LeftButton, {}, cell(0, 1));
    QTest::mouseMove(vp, cell(0, 1) + QPoint(0, 3));
    QTest::mouseMove(vp, last);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, last);
    EXPECT_EQ(sql(), "SELECT t.city, t.id, t.name FROM t");
}

TEST_F(QBSelection, DeletingRows)
{
    b.SetSQL("SELECT t.id, t.name, t.city FROM t");
    page(1);
    // The menu deletes at once.
    clickCell(0, 2);
    // The action is kept in a variable because it is triggered again at the end, on the empty row.
    QAction *del = grid()->PopupMenu()->actions().first();
    EXPECT_EQ(del->text(), "Delete current row");
    del->trigger();
    EXPECT_EQ(sql(), "SELECT t.id, t.city FROM t");
    EXPECT_FALSE(box("t")->FindLine("name")->Checked());
    // Ctrl+Delete asks; No keeps the row, Yes deletes it.
    for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString asked;
        // The handler has to be registered before the key is sent. The dialog is modal, so the key
        // click does not return until the handler has pressed a button.
        modaldriver::OnNextModal<QMessageBox>([&](QMessageBox *box) {
            asked = box->windowTitle() + ": " + box->text();
            box->button(answer)->click();
        });
        clickCell(0, 1);
        QTest::keyClick(grid()->viewport(), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(asked, "Confirmation: Are you sure you want to delete current row?");
    }
    // Two rows, t.id and t.city, were left before the loop. Only the Yes pass may remove one, so
    // t.city alone remains; had No deleted as well, it would be gone too.
    EXPECT_EQ(sql(), "SELECT t.city FROM t");
    // The empty last row stays.
    clickCell(0, 2);
    // Row 2 is the empty row, below t.city in row 1. The refusal arrives as an entry in errors,
    // and the three rows are the header, t.city and the empty one.
    del->trigger();
    EXPECT_EQ(errors, QStringList{"Can't delete last row!"});
    EXPECT_EQ(grid()->RowCount(), 3);
}

TEST_F(QBSelection, MouseOnTheComboArrowAndTheMenuOfARightClickedRow)
{
    b.SetSQL("SELECT t.id, t.amount FROM t");
    page(1);
    QComboBox *combo = grid()->ComboBox();
    // The ASSERT inside leaves the lambda only, not the test, as in any function that returns
    // void.
    const auto openAggregate = [&](int Row) {
        clickCell(TQBSelectGrid::colAggregate, Row);
        QTest::keyClick(grid()->viewport(), Qt::Key_Return);
        ASSERT_TRUE(combo->isVisible());
    };
    // The combo opened and left by a click elsewhere changes nothing.
    openAggregate(1);
    clickCell(TQBSelectGrid::colSource, 2);
    EXPECT_FALSE(combo->isVisible());
    EXPECT_EQ(rows(), (QStringList{"t.id |  | t.id", "t.amount |  | t.amount", " |  | "}));
    EXPECT_EQ(sql(), "SELECT t.id, t.amount FROM t");

    // A click on the arrow opens the list; a click on SUM there and Enter set the row's aggregate.
    openAggregate(2);
    // The arrow is the combo's own part at its right end; the rest is its edit.
    const QPoint arrow(combo->width() - 4, combo->height() / 2);
    // A click is sent straight to the widget it names, so this makes sure that no child, such as
    // the line edit, covers the point meant for the arrow.
    ASSERT_EQ(combo->childAt(arrow), nullptr);
    QTest::mouseClick(combo, Qt::LeftButton, {}, arrow);
    QAbstractItemView *list = combo->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
    // Two fields and the empty row: opening the list must not add a row.
    EXPECT_EQ(rows().size(), 3);
    // The list ignores a release right after it opened, so SUM is chosen by keys there.
    QTest::keyClick(list, Qt::Key_Home);
    // Home goes to the first entry, so the number of Down keys equals the index of SUM: index 3
    // would take three. If SUM were not in the list, findText would return -1, no key would be
    // sent and the check of the current text would fail.
    for (int i = 0; i < combo->findText("SUM"); ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }));
    EXPECT_EQ(combo->currentText(), "SUM");
    // Enter in the list only put SUM into the combo; this second Enter, in the line edit, commits
    // it to the cell.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(rows(), (QStringList{"t.id |  | t.id", "SUM_amount | SUM | t.amount", " |  | "}));
    // A plain field now stands beside an aggregate, so the statement gains GROUP BY t.id without
    // the user asking for it.
    EXPECT_EQ(sql(), "SELECT t.id, SUM(t.amount) AS SUM_amount FROM t GROUP BY t.id");

    // The menu of a right-clicked row acts on that row, whatever row was current.
    clickCell(TQBSelectGrid::colName, 2);
    // Through the window, as the platform delivers it: the press also asks for the context menu.
    QWidget *vp = grid()->viewport();
    // The event goes to the native window, so the cell's centre is first mapped from the viewport
    // to window coordinates.
    QTest::mouseClick(vp->window()->windowHandle(), Qt::RightButton, {},
                      vp->mapTo(vp->window(), cell(TQBSelectGrid::colName, 1)));
    QMenu *menu = grid()->PopupMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    // The right click itself has to move the current row from 2 to 1, because the menu's action
    // deletes the current row.
    EXPECT_EQ(grid()->Row(), 1);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().first()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
    EXPECT_EQ(rows(), (QStringList{"SUM_amount | SUM | t.amount", " |  | "}));
    // With t.id gone no plain field is left beside the aggregate, and the GROUP BY clause goes
    // with it.
    EXPECT_EQ(sql(), "SELECT SUM(t.amount) AS SUM_amount FROM t");
    EXPECT_FALSE(box("t")->FindLine("id")->Checked());
}

TEST_F(QBSelection, DeletingARowDeletesItsEntryOnly)
{
    // The plain row and the aggregate's show the same output name; each deletes its own entry.
    for (const int row : {1, 2}) {
        // The statement is loaded anew for each pass, so both deletions start from the same two
        // entries.
        b.SetSQL("SELECT t.amount, SUM(t.amount) FROM t GROUP BY t.amount");
        page(1);
        ASSERT_EQ(rows(), (QStringList{"t.amount |  | t.amount", "t.amount | SUM | t.amount", " |  | "}));
        clickCell(TQBSelectGrid::colName, row);
        grid()->PopupMenu()->actions().first()->trigger();
        EXPECT_EQ(sql(), row == 1 ? "SELECT SUM(t.amount) FROM t GROUP BY t.amount"
                                  : "SELECT t.amount FROM t GROUP BY t.amount");
        // The mark follows the plain entry: it is cleared when row 1 is deleted and stays when
        // only the aggregate in row 2 goes.
        EXPECT_EQ(box("t")->FindLine("amount")->Checked(), row == 2);
        EXPECT_EQ(rows().size(), 2);
    }
    // A column no box holds, kept as written, is deleted as well.
    b.SetSQL("SELECT id, rate FROM t, u");
    page(1);
    // Names written without a qualifier get the box that has the field: id becomes t.id and rate
    // becomes u.rate.
    EXPECT_EQ(rows(), (QStringList{"t.id |  | t.id", "u.rate |  | u.rate", " |  | "}));
    b.SetSQL("SELECT nope, rate FROM t, u");
    page(1);
    // Neither box has a field "nope", so the name stays without a qualifier.
    EXPECT_EQ(rows(), (QStringList{"nope |  | nope", "u.rate |  | u.rate", " |  | "}));
    clickCell(TQBSelectGrid::colName, 1);
    grid()->PopupMenu()->actions().first()->trigger();
    EXPECT_EQ(sql(), "SELECT u.rate FROM t, u");
}

TEST_F(QBSelection, RenamingABoxRenamesWholeQualifiersOnly)
{
    // The alias "beta" ends in "a", so "beta.t_id" contains the text "a." as well. A plain text
    // replacement of "a." by "ba." would turn it into "betba.t_id".
    b.SetSQL("SELECT a.id, beta.t_id FROM t a, u beta WHERE a.id = a.Cost AND beta.rate = a.Cost");
    page(1);
    TQBTable *a = box("a");
    ASSERT_NE(a, nullptr);
    // Renaming happens in the area's shared alias edit; Enter there commits the new name to the
    // box.
    a->BeginRename();
    area()->AliasEdit()->setText("ba");
    QTest::keyClick(area()->AliasEdit(), Qt::Key_Return);
    ASSERT_EQ(a->GetName(), "ba");
    EXPECT_EQ(grid()->Cells(2, 1), "ba.id");
    EXPECT_EQ(grid()->Cells(2, 2), "beta.t_id");
    // The condition's value names the new qualifier in the statement too.
    EXPECT_EQ(sql(), "SELECT ba.id, beta.t_id FROM t ba, u beta WHERE (ba.id = ba.Cost) AND (beta.rate = ba.Cost)");
}

TEST(QBRenameQualifier, ReplacesWholeQualifiersBeforeADot)
{
    // A qualifier is replaced only as a whole name before a dot, so "data." and "ax." stay. It is
    // also left alone inside a string literal and behind another qualifier, as in db.a.x. Back
    // quotes around the old name are kept, and a new name with a space gets them: "a.x" with "my
    // t" gives "`my t`.x".
    struct Case {
        const char *Text, *Old, *New, *Expected;
    } cases[] = {
        {"a.x", "a", "ba", "ba.x"},
        {"data.x + a.y", "a", "ba", "data.x + ba.y"},
        {"`a`.x = a.y", "a", "ba", "`ba`.x = ba.y"},
        {"'a.x' = a.x", "a", "ba", "'a.x' = ba.x"},
        {"db.a.x", "a", "ba", "db.a.x"},
        {"`my t`.x", "`my t`", "`your t`", "`your t`.x"},
        {"my.x", "a", "my t", "my.x"},
        {"a.x", "a", "my t", "`my t`.x"},
        {"ax.y", "a", "ba", "ax.y"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QBRenameQualifier(c.Text, c.Old, c.New, QLatin1Char('`')), QString(c.Expected)) << c.Text;
}

// ---- sorting ----

class QBSorting : public QBPanelTest
{
protected:
    QStringList outputs() const
    {
        QStringList texts;
        for (int i = 0; i < order()->OutputList()->count(); ++i)
            texts << order()->OutputList()->item(i)->text();
        return texts;
    }
    QStringList sorted() const
    {
        // Column 0 is the output name and column 1 the direction in words, so an entry reads "t.id
        // Ascending".
        QStringList texts;
        for (int i = 0; i < order()->SortedList()->topLevelItemCount(); ++i)
            texts << order()->SortedList()->topLevelItem(i)->text(0) + " " +
                         order()->SortedList()->topLevelItem(i)->text(1);
        return texts;
    }
    // Enabled buttons as a word each: add, all, remove, none, order, up, down.
    QString states() const
    {
        // The order of the names is the index order of the picture buttons: 0 adds, 1 adds all, 2
        // removes, 3 removes all.
        QStringList on;
        const char *names[] = {"add", "all", "remove", "none"};
        for (int i = 0; i < 4; ++i)
            if (order()->PictureButton(i)->isEnabled())
                on << names[i];
        // The order button is reported by its caption, which names the direction a click would
        // set: Z..A while the selected line is ascending, A..Z once it is descending.
        if (order()->OrderButton()->isEnabled())
            on << order()->OrderButton()->text();
        if (order()->UpButton()->isEnabled())
            on << "up";
        if (order()->DownButton()->isEnabled())
            on << "down";
        return on.join(' ');
    }
    void selectOutput(const QString &Text)
    {
        // The text must be in the list: first() on an empty result is not allowed.
        const QRect r = order()->OutputList()->visualItemRect(order()->OutputList()->findItems(Text, Qt::MatchExactly).first());
        QTest::mouseClick(order()->OutputList()->viewport(), Qt::LeftButton, {}, r.center());
    }
    void selectSorted(int Index)
    {
        QTreeWidget *list = order()->SortedList();
        const QRect r = list->visualItemRect(list->topLevelItem(Index));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    // A drag from one list to the other by the mouse.
    void dragBetween(QAbstractItemView *From, const QRect &Item, QAbstractItemView *To)
    {
        // All events go to the source list's viewport, even over the other list, because the
        // widget that took the press keeps receiving the mouse until the release.
        QWidget *vp = From->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, Item.center());
        // The pointer first moves 10, 20 and 30 pixels down from the item's centre, so the drag is
        // under way before the jump to the other list.
        for (int step = 1; step <= 3; ++step)
            QTest::mouseMove(vp, Item.center() + QPoint(0, 10 * step));
        // The target is the point (20, 20) of the other viewport, expressed in the source
        // viewport's coordinates by way of the screen.
        const QPoint at = vp->mapFromGlobal(To->viewport()->mapToGlobal(QPoint(20, 20)));
        QTest::mouseMove(vp, at);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
    }
    QString orderBy() const
    {
        const QString s = sql();
        const qsizetype at = s.indexOf("ORDER BY");
        // "ORDER BY " is nine characters with its space, so "ORDER BY t.id DESC" yields "t.id
        // DESC". A statement without the clause yields an empty string.
        return at < 0 ? QString() : s.mid(at + 9);
    }
};

TEST_F(QBSorting, ButtonsListsAndTheOrderByClause)
{
    b.SetSQL("SELECT t.id, t.name FROM t");
    page(3);
    // The fields of the select list come first, followed by the table's other fields, which can be
    // sorted by without being selected.
    EXPECT_EQ(outputs(), (QStringList{"t.id", "t.name", "t.amount", "t.Cost", "t.city"}));
    // With nothing selected in either list and nothing sorted, only "add all" has something to do.
    EXPECT_EQ(states(), "all");

    // Each step starts from the state the one before it left, so the steps can't be reordered or
    // run alone. The three strings are the sorted lines joined by "|", the enabled buttons and the
    // ORDER BY text.
    struct Step {
        const char *What;
        std::function<void()> Do;
        const char *Sorted;
        const char *States;
        const char *OrderBy;
    };
    auto *f = this;
    // Removed lines return to the end of the output list. t.id is removed first and t.name second,
    // which is why "add all" later yields t.amount, t.Cost, t.city, t.id, t.name and not the order
    // of the start.
    const Step steps[] = {
        {"select t.name", [f] { f->selectOutput("t.name"); }, "", "add all", ""},
        {"add", [f] { f->order()->PictureButton(0)->click(); }, "t.name Ascending", "all none", "t.name"},
        {"double click t.id",
         [f] {
             QListWidget *l = f->order()->OutputList();
             const QPoint p = l->visualItemRect(l->findItems("t.id", Qt::MatchExactly).first()).center();
             QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, p);
             QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, p);
         },
         "t.name Ascending|t.id Ascending", "all none", "t.name, t.id"},
        {"select the second", [f] { f->selectSorted(1); }, "t.name Ascending|t.id Ascending", "all remove none Z..A up",
         "t.name, t.id"},
        {"z..a", [f] { f->order()->OrderButton()->click(); }, "t.name Ascending|t.id Descending",
         "all remove none A..Z up", "t.name, t.id DESC"},
        {"up", [f] { f->order()->UpButton()->click(); }, "t.id Descending|t.name Ascending", "all remove none A..Z down",
         "t.id DESC, t.name"},
        {"down", [f] { f->order()->DownButton()->click(); }, "t.name Ascending|t.id Descending",
         "all remove none A..Z up", "t.name, t.id DESC"},
        {"remove", [f] { f->order()->PictureButton(2)->click(); }, "t.name Ascending", "all none", "t.name"},
        {"double click sorted",
         [f] {
             QTreeWidget *l = f->order()->SortedList();
             const QPoint p = l->visualItemRect(l->topLevelItem(0)).center();
             QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, p);
             QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, p);
         },
         "", "all", ""},
        {"add all", [f] { f->order()->PictureButton(1)->click(); },
         "t.amount Ascending|t.Cost Ascending|t.city Ascending|t.id Ascending|t.name Ascending", "none",
         "t.amount, t.Cost, t.city, t.id, t.name"},
        {"remove all", [f] { f->order()->PictureButton(3)->click(); }, "", "all", ""},
        {"drag to sorted",
         [f] {
             QListWidget *l = f->order()->OutputList();
             f->dragBetween(l, l->visualItemRect(l->findItems("t.city", Qt::MatchExactly).first()), f->order()->SortedList());
         },
         "t.city Ascending", "all none", "t.city"},
        {"drag back",
         [f] {
             // The way back uses the same gesture with the lists exchanged, and dropping the line
             // on the output list removes it from the sorting.
             QTreeWidget *l = f->order()->SortedList();
             f->dragBetween(l, l->visualItemRect(l->topLevelItem(0)), f->order()->OutputList());
         },
         "", "all", ""},
    };
    // The label of the step is printed with each failure; the first failing step is the one to
    // look at, since those after it build on its result.
    for (const Step &s : steps) {
        s.Do();
        EXPECT_EQ(sorted().join('|'), QString(s.Sorted)) << s.What;
        EXPECT_EQ(states(), QString(s.States)) << s.What;
        EXPECT_EQ(orderBy(), QString(s.OrderBy)) << s.What;
    }
}

TEST_F(QBSorting, KeepsAnOrderLineThatIsNoOutputName)
{
    b.SetSQL("SELECT id FROM t ORDER BY id DESC, t.Cost");
    page(3);
    // The bare "id" stays as written and does not become t.id, and its direction is read from the
    // clause.
    EXPECT_EQ(sorted(), (QStringList{"id Descending", "t.Cost Ascending"}));
    // A field that is already sorted by is not offered a second time.
    EXPECT_FALSE(outputs().contains("t.Cost"));
    selectOutput("t.name");
    order()->PictureButton(0)->click();
    // Adding a line leaves the loaded ones untouched and puts the new one after them.
    EXPECT_EQ(orderBy(), "id DESC, t.Cost, t.name");
}

TEST_F(QBSorting, LaysItsPartsOutOnResize)
{
    page(3);
    // The width of 423 divides into two lists of 198, a button column of 23 and a gap of 2 on
    // either side of it: 198 + 2 + 23 + 2 + 198.
    order()->resize(423, 200);
    // The top row is 20 high, or as high as a caption's font needs; the lists start below it.
    const int row = order()->Label()->height();
    EXPECT_GE(row, 20);
    const int top = row + 2;
    EXPECT_EQ(order()->Label()->geometry(), QRect(0, 0, 200, row));
    // With a row of 20 the lists start at 22. The output list is then 158 high and ends one row
    // above the bottom, while the sorted list is 178 high and reaches it.
    EXPECT_EQ(order()->OutputList()->geometry(), QRect(0, top, 198, 200 - row - top));
    EXPECT_EQ(order()->PictureButton(2)->geometry(), QRect(200, top + 58, 23, 22));
    EXPECT_EQ(order()->SortedList()->geometry(), QRect(225, top, 198, 200 - top));
    // The buttons: their designed size, or what their captions need; Down beside Up, the order
    // button at the right edge.
    const struct {
        // right() is the last pixel inside a rectangle, so adding 3 leaves a gap of 2: an Up
        // button 35 wide at 225 ends at 259, and Down starts at 262. An order button 30 wide
        // starts at 391, 2 pixels short of the right edge.
        QPushButton *button;
        int designed, left;
    } buttons[] = {{order()->UpButton(), 35, 225},
                   {order()->DownButton(), 35, order()->UpButton()->geometry().right() + 3},
                   {order()->OrderButton(), 30, 423 - 2 - order()->OrderButton()->width()}};
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.button->text().toStdString());
        // The designed width is a minimum; a caption that needs more in the current font widens
        // its button, so the test does not depend on the font.
        const int width = std::max(b.designed, CaptionNeed(b.button).width());
        EXPECT_EQ(b.button->geometry(), QRect(b.left, 0, width, row));
        EXPECT_LE(CaptionNeed(b.button).height(), row);
    }
    EXPECT_TRUE(ClippedCaptions(order()).isEmpty()) << ClippedCaptions(order()).join('\n').toStdString();
}

} // namespace
