/*
 * Drives a data view over a small table on the test server and checks what the grid, its menu
 * commands, the form page and the server each hold afterwards. The cases share a fixture that
 * creates and fills the table before a view is opened on it. A case typically puts the cursor on a
 * cell, refreshes the command states, runs a command or types into an editor, and then reads the
 * grid's model. Changes to rows are committed before they are checked by a query on the server.
 * Application settings are process-wide, so cases that change them need the value saved
 * beforehand.
 */
#include "tests/sql/DataViewFixtures.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Graphics.h"
#include "platform/classes/StatusBar.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbNavigator.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbTableModel.h"
#include "sql/BlobEditF.h"
#include "sql/DataGrid.h"
#include "sql/DataViews.h"
#include "sql/SetFilterF.h"
#include "shell/OptionsF.h"
#include "tests/kit/ModalDriver.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRadioButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using dataviewfixtures::DataViewTest;

namespace {

// The cast is unchecked: it relies on Views() of these frames being a TDataFrameViews.
TDataFrameViews *views(TDataFrame *f)
{
    return static_cast<TDataFrameViews *>(f->Views());
}

// The rows of a column as the grid shows them, joined by ",".
QString gridColumn(TDataFrame *f, int column)
{
    // Follows the model's current order, after sorting and filtering, so one comparison covers
    // both which rows are shown and how they are ordered. A NULL contributes an empty piece:
    // "4095," is 4095 followed by a NULL.
    QStringList out;
    for (int r = 0; r < f->DS->rowCount(); ++r)
        out << f->DS->index(r, column).data(Qt::DisplayRole).toString();
    return out.join(QLatin1Char(','));
}

// Rows and columns count from 0 in the grid, while record numbers and the ids in the test table
// start at 1, so row 0 is id 1. The commands take their column from this current cell, even when
// several rows are selected.
void focusCell(TDataFrame *f, int row, int column)
{
    f->dgData->setCurrentIndex(f->DS->index(row, column));
}

// Runs a command as the menu does: its state brought up to date first.
void run(TDataFrame *f, TAction *action)
{
    // A disabled action does not trigger, so a state left over from the previous cell could turn
    // the command into a silent no-op.
    static_cast<TDataFrameViews *>(f->Views())->UpdateActions();
    action->trigger();
}

// Which way the sort mark of a header section points, from the pixels that differ between the
// section drawn with the mark and without, in the section's right quarter where the mark stands
// (the caption moves aside for it): a mark pointing up widens from its tip downwards. 0: no mark.
int markDirection(const QImage &Marked, const QImage &Plain)
{
    // Holds one entry for each pixel row that differs at all, from top to bottom; rows the mark
    // does not touch are left out, so front() and back() are the mark's own first and last rows.
    std::vector<int> widths;
    for (int y = 0; y < Marked.height(); ++y) {
        int width = 0;
        // For a section 100 pixels wide this scans x from 75 to 99, which keeps the shifted
        // caption out of the count.
        for (int x = Marked.width() * 3 / 4; x < Marked.width(); ++x)
            width += Marked.pixel(x, y) != Plain.pixel(x, y);
        if (width > 0)
            widths.push_back(width);
    }
    // A single row or equal ends show no direction. Widths 1, 3, 5 give 1 (up), and 5, 3, 1 give
    // -1 (down).
    if (widths.size() < 2 || widths.front() == widths.back())
        return 0;
    return widths.front() < widths.back() ? 1 : -1;
}

// A braced list cannot be deduced as a template argument, so the default type is what lets
// selectRows(f, {0, 1, 2}) compile; a std::vector is deduced as usual.
template <class Rows = std::initializer_list<int>>
void selectRows(TDataFrame *f, const Rows &rows)
{
    auto *sel = f->dgData->selectionModel();
    // clearSelection() keeps the current index, so a cell focused beforehand still names the
    // column the command works on.
    sel->clearSelection();
    for (int r : rows)
        sel->select(f->DS->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace

// A comma inside quotes does not split a member, a doubled quote and a backslash escape are
// resolved, an empty member is kept, and blanks around the type are ignored.
TEST(DataGridEnum, MembersAreReadAsQuotedTexts)
{
    // Two levels of escaping meet here: the source text 'back\\\\slash' reaches the parser as
    // back\\slash and has to come out with a single backslash.
    struct Case {
        const char *type;
        QStringList items;
    } cases[] = {
        {"enum('a','b','c')", {"a", "b", "c"}},
        {"enum('a,b','it''s')", {"a,b", "it's"}},
        {"  set('x y','')  ", {"x y", ""}},
        {"enum('back\\\\slash','q\\'uote')", {"back\\slash", "q'uote"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FillEnumItems(QString::fromLatin1(c.type)), c.items) << c.type;
}

// Fixture with table v of four rows, whose ids 1 to 4 match grid rows 0 to 3 while the view is
// unsorted and unfiltered. The grid columns are 0 id, 1 name, 2 kind, 3 born, 4 note and 5 data;
// the cases address them by these numbers.
class DataViewsTest : public DataViewTest
{
protected:
    // The base class goes first because it registers and connects the database the view works on.
    void SetUp() override
    {
        DataViewTest::SetUp();
        db.exec(QStringLiteral("CREATE TABLE v (id INT PRIMARY KEY, name VARCHAR(300), kind ENUM('a,b','it''s','c'), "
                               "born DATE NULL, note VARCHAR(20) NULL, data BLOB) ENGINE=InnoDB"));
        // The values are picked for the cases below: a quote in a name, a comma and a quote in
        // enum members, and NULLs in kind, born, note and data. born is NULL in rows 2 and 4, note
        // in rows 1 and 4.
        db.exec(QStringLiteral("INSERT INTO v VALUES (1,'bob','c','2020-01-02',NULL,NULL), (2,'O''Brien','a,b',NULL,'x',x'00ff'), "
                               "(3,'amy','it''s','2021-05-06','y',NULL), (4,'cy',NULL,NULL,NULL,NULL)"));
        AppSettings().SetRowMultiSelect(true);
    }
    void TearDown() override
    {
        // The setting is put back before the base class frees the frame and disconnects;
        // GridSettingsScope does not cover this one.
        AppSettings().SetRowMultiSelect(m_multi);
        DataViewTest::TearDown();
    }
    // Opens v in the fixture's frame, which TearDown frees. The window is not shown here; cases
    // that need painting, focus or real mouse and key input call show() themselves.
    TDataFrame *OpenTable()
    {
        TDataFrame *f = MakeFrame();
        f->resize(900, 500);
        f->SetTableName(QStringLiteral("v"));
        f->OpenData();
        return f;
    }
    // Ends the view's transaction so that the checks made through db can see its changes. With no
    // transaction active there is nothing to end.
    void Commit(TDataFrame *f)
    {
        if (f->IsTransactionActive())
            f->CommitTransaction();
    }
    // Initialized when the fixture is constructed, so it captures the user's value before SetUp
    // switches multiple selection on.
    bool m_multi = AppSettings().GetRowMultiSelect();
};

// Clicks on one header cycle the sort state 1 (ascending), 2 (descending), 0 (the order as
// loaded).
TEST_F(DataViewsTest, HeaderClicksSortUpDownAndBack)
{
    TDataFrame *f = OpenTable();
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    QHeaderView *header = f->dgData->horizontalHeader();
    // Five pixels into the section, away from its left edge, where a press could begin resizing a
    // column instead of clicking the header.
    const int x = header->sectionViewportPosition(1) + 5;
    struct Step {
        int state;
        const char *names;
    } steps[] = {{1, "amy,bob,cy,O'Brien"}, {2, "O'Brien,cy,bob,amy"}, {0, "bob,O'Brien,amy,cy"}};
    for (const Step &s : steps) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        EXPECT_EQ(views(f)->SortState(), s.state);
        // The field name stays "name" even in state 0, so the state, not an empty name, tells
        // whether a sort applies.
        EXPECT_EQ(views(f)->SortFieldName(), QStringLiteral("name"));
        EXPECT_EQ(gridColumn(f, 1), QString::fromUtf8(s.names));
        // In state 0 the indicator section is -1, which is Qt's way of having no section marked.
        EXPECT_EQ(header->sortIndicatorSection(), s.state == 0 ? -1 : 1);
        EXPECT_EQ(header->toolTip().isEmpty(), s.state == 0);
    }
    // The mark is drawn, pointing up for an ascending sort and down for a descending one.
    const QRect section(header->sectionViewportPosition(1), 0, header->sectionSize(1), header->height());
    // The loop above ended in state 0, so this picture shows the section without a mark and serves
    // as the baseline for both comparisons.
    const QImage plain = header->viewport()->grab(section).toImage();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    ASSERT_EQ(views(f)->SortState(), 1);
    const QImage ascending = header->viewport()->grab(section).toImage();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    ASSERT_EQ(views(f)->SortState(), 2);
    const QImage descending = header->viewport()->grab(section).toImage();
    EXPECT_EQ(markDirection(ascending, plain), 1) << "an ascending sort's mark points up";
    EXPECT_EQ(markDirection(descending, plain), -1) << "a descending sort's mark points down";
}

// The filter is followed through its text, the rows left in the grid and the status panel.
TEST_F(DataViewsTest, QuickFiltersOnNullAndQuotedValues)
{
    TDataFrame *f = OpenTable();
    TDataFrameViews *v = views(f);
    // A NULL cell: "=" and "<>" select by IS NULL, the ordering comparisons are not offered.
    focusCell(f, 0, 4);
    v->UpdateActions();
    EXPECT_TRUE(v->aQFilterEquals->isEnabled());
    EXPECT_FALSE(v->aQFilterSmaller->isEnabled());
    EXPECT_FALSE(v->aQFilterGreaterEquals->isEnabled());
    EXPECT_TRUE(QuickFilterText(f->Query()->Field(4), qfSmaller, database).isEmpty());
    // Row 0 has a NULL note, so the filter keeps ids 1 and 4. Row 0 of the filtered grid is again
    // id 1 with its NULL, which is why the same cell can serve for "<>" next.
    run(f, v->aQFilterEquals);
    EXPECT_EQ(f->Query()->Filter(), QStringLiteral("`note` IS NULL"));
    EXPECT_EQ(gridColumn(f, 0), QStringLiteral("1,4"));
    EXPECT_EQ(f->stData->PanelText(2), QStringLiteral("Filtered"));

    focusCell(f, 0, 4);
    // The new condition replaces the previous one. Joined to it by AND, the two would contradict
    // each other and leave no rows instead of 2 and 3.
    run(f, v->aQFilterNotEquals);
    EXPECT_EQ(f->Query()->Filter(), QStringLiteral("NOT (`note` IS NULL)"));
    EXPECT_EQ(gridColumn(f, 0), QStringLiteral("2,3"));

    // A quote in the value is escaped by the session.
    run(f, v->aDisableFilter);
    EXPECT_FALSE(f->Query()->Filtered());
    EXPECT_TRUE(f->stData->PanelText(2).isEmpty());
    focusCell(f, 1, 1);
    run(f, v->aQFilterEquals);
    // Both ways of writing a quote inside an SQL literal are accepted, since the session decides
    // which one applies.
    EXPECT_TRUE(f->Query()->Filter().contains(QStringLiteral("O\\'Brien")) || f->Query()->Filter().contains(QStringLiteral("O''Brien")))
        << f->Query()->Filter().toStdString();
    EXPECT_EQ(gridColumn(f, 0), QStringLiteral("2"));
    // The grid now holds just O'Brien, so row 0 is id 2, and "<>" on it brings back the other
    // three rows.
    focusCell(f, 0, 1);
    run(f, v->aQFilterNotEquals);
    EXPECT_EQ(gridColumn(f, 0), QStringLiteral("1,3,4"));
}

// Conditions are entered through the dialog's own controls, and its text is then applied to the
// view; the dialog is never run modally.
TEST_F(DataViewsTest, SetFilterDialogWritesEscapedConditions)
{
    TDataFrame *f = OpenTable();
    TfmSetFilter dialog(f->Query());
    dialog.FieldBox(0)->setCurrentText(QStringLiteral("name"));
    dialog.OperatorBox(0)->setCurrentText(QStringLiteral(">="));
    dialog.ValueEdit(0)->setText(QStringLiteral("b'"));
    const int second = dialog.AddRow({QStringLiteral("born"), QStringLiteral("IS NULL"), {}});
    // IS NULL takes no operand, so the row's value box is disabled and nothing follows the
    // operator in the text.
    EXPECT_FALSE(dialog.ValueEdit(second)->isEnabled());
    const QString text = dialog.FilterText();
    EXPECT_EQ(text, QStringLiteral("(name >= 'b\\'') AND (born IS NULL)"));
    views(f)->ApplyFilter(text);
    // bob and cy pass the first condition, but bob has a date. O'Brien has no date either, yet is
    // left out, so this comparison ranks a capital O before b, unlike the header sort, which
    // ignores case.
    EXPECT_EQ(gridColumn(f, 0), QStringLiteral("4"));
    // With "any" the conditions are joined by OR: row 1 comes in through its name, row 2 through
    // its NULL date and row 4 through both; amy meets neither.
    dialog.rbAny->setChecked(true);
    views(f)->ApplyFilter(dialog.FilterText());
    EXPECT_EQ(gridColumn(f, 0), QStringLiteral("1,2,4"));
}

// With rows selected the command writes the current column in those rows; with no selection it
// falls back to the current row.
TEST_F(DataViewsTest, SetToNullOnSelectedRowsOrTheCurrentOne)
{
    TDataFrame *f = OpenTable();
    TDataFrameViews *v = views(f);
    focusCell(f, 0, 1);
    selectRows(f, {0, 1, 2});
    v->UpdateActions();
    ASSERT_TRUE(v->aSetToNull->isEnabled());
    run(f, v->aSetToNull);
    Commit(f);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM v WHERE name IS NULL")), QStringLiteral("3"));

    f->dgData->selectionModel()->clearSelection();
    focusCell(f, 3, 3);
    // Moving the current cell may select it as well, so the selection is cleared again to leave
    // nothing but the current cell to act on.
    f->dgData->selectionModel()->clearSelection();
    run(f, v->aSetToNow);
    Commit(f);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT born = CURDATE() FROM v WHERE id = 4")), QStringLiteral("1"));
    // Rows 2 and 4 started with a NULL date. Row 4 now has today's date, so a count of 1 shows
    // that no other row was written.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM v WHERE born IS NULL")), QStringLiteral("1"));

    // The empty text is for text fields only.
    focusCell(f, 3, 3);
    v->UpdateActions();
    EXPECT_FALSE(v->aSetToEmptyString->isEnabled());
    focusCell(f, 3, 4);
    v->UpdateActions();
    EXPECT_TRUE(v->aSetToEmptyString->isEnabled());
    // The note of row 4 is NULL already, so there is nothing for Set To NULL to change, while the
    // empty text is still a different value.
    EXPECT_FALSE(v->aSetToNull->isEnabled());
}

// A BLOB has no in-place editor, but Set To NULL works on it. Row 2 is the one row of v with data,
// so the change shows both on the server and in the cell.
TEST_F(DataViewsTest, SetToNullClearsABlobCell)
{
    TDataFrame *f = OpenTable();
    TDataFrameViews *v = views(f);
    f->dgData->selectionModel()->clearSelection();
    focusCell(f, 1, 5);
    v->UpdateActions();
    ASSERT_TRUE(v->aSetToNull->isEnabled());
    run(f, v->aSetToNull);
    Commit(f);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT data IS NULL FROM v WHERE id = 2")), QStringLiteral("1"));
    EXPECT_TRUE(f->DS->index(1, 5).data(Qt::DisplayRole).toString().isEmpty());
}

TEST_F(DataViewsTest, ColumnKindsWidthsAndEnumItems)
{
    AppSettings().SetStrFldsWidth(0);
    TDataFrame *f = OpenTable();
    TDataFrameViews *v = views(f);
    // In the table's column order: id, name, kind, born, note, data.
    const TGridColumnKind expected[] = {TGridColumnKind::Spin, TGridColumnKind::Plain, TGridColumnKind::Enum,
                                        TGridColumnKind::Date, TGridColumnKind::Plain, TGridColumnKind::Blob};
    ASSERT_EQ(v->Delegate->Columns.size(), 6);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(v->Delegate->KindAt(c), expected[c]) << c;
    // The members come from the column's type with their quoting resolved, so the comma in "a,b"
    // does not make two choices.
    EXPECT_EQ(v->Delegate->Columns[2].Items, (QStringList{"a,b", "it's", "c"}));
    // A 300-character text is shown 150 wide; the column takes at least 50 "0"s.
    EXPECT_EQ(f->Query()->Field(1)->DisplayWidth(), 150);
    EXPECT_GE(f->dgData->columnWidth(1), 50 * f->dgData->fontMetrics().horizontalAdvance(QLatin1Char('0')));
    // BLOB cells are not edited in place.
    EXPECT_EQ(v->Delegate->createEditor(f->dgData->viewport(), {}, f->DS->index(1, 5)), nullptr);
}

// The option picks the key that steps the number. When it is off, both Up and Ctrl+Up step: 41,
// 42, 43. When it is on, plain Up leaves 41 and Ctrl+Up makes it 42.
TEST_F(DataViewsTest, SpinEditorStepsWithCtrlWhenAsked)
{
    const bool saved = AppSettings().GetUseCtrlInc();
    TDataFrame *f = OpenTable();
    TDataFrameViews *v = views(f);
    QWidget *editor = v->Delegate->createEditor(f->dgData->viewport(), {}, f->DS->index(0, 0));
    ASSERT_NE(editor, nullptr);
    // A view installs the delegate as event filter on the editors it opens. This editor is created
    // directly, so it has to be done by hand or the delegate would not see the keys.
    editor->installEventFilter(v->Delegate);
    auto *line = qobject_cast<QLineEdit *>(editor);
    line->setText(QStringLiteral("41"));
    for (bool ctrlInc : {false, true}) {
        // The option changes while the editor exists, so the delegate has to read it at the key
        // press and not when it creates the editor.
        AppSettings().SetUseCtrlInc(ctrlInc);
        line->setText(QStringLiteral("41"));
        QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &up);
        EXPECT_EQ(line->text(), ctrlInc ? QStringLiteral("41") : QStringLiteral("42"));
        QKeyEvent ctrlUp(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
        QCoreApplication::sendEvent(editor, &ctrlUp);
        EXPECT_EQ(line->text(), ctrlInc ? QStringLiteral("42") : QStringLiteral("43"));
    }
    delete editor;
    AppSettings().SetUseCtrlInc(saved);
}

// Writing through the model puts the row in edit, and the status panel follows that state in both
// directions. The edit is cancelled, so nothing is written to the table.
TEST_F(DataViewsTest, ModifiedMarkFollowsTheEdit)
{
    TDataFrame *f = OpenTable();
    EXPECT_TRUE(f->stData->PanelText(1).isEmpty());
    f->DS->setData(f->DS->index(0, 1), QStringLiteral("bobby"));
    EXPECT_EQ(f->stData->PanelText(1), QStringLiteral("Modified"));
    f->Query()->Cancel();
    EXPECT_TRUE(f->stData->PanelText(1).isEmpty());
}

TEST_F(DataViewsTest, FormViewNullBoxesAndPostedEdits)
{
    TDataFrame *f = OpenTable();
    f->show();
    // Record numbers start at 1, so this is id 2, O'Brien: a NULL date next to a name that is set,
    // which gives one checked and one unchecked box.
    f->Query()->SetRecNo(2);
    // Page 1 is the form. Its controls exist while that page is shown, so the boxes and editors
    // are fetched after the switch.
    f->Pages->setCurrentIndex(1);
    TDataFrameViews *v = views(f);
    ASSERT_NE(v->FormContent(), nullptr);
    QCheckBox *bornNull = v->NullBox(QStringLiteral("born"));
    ASSERT_NE(bornNull, nullptr);
    EXPECT_TRUE(bornNull->isChecked());
    EXPECT_FALSE(v->NullBox(QStringLiteral("name"))->isChecked());
    // Unchecking a date's box puts the row in edit and leaves the date to be typed: a date has no
    // empty value of its own.
    bornNull->setChecked(false);
    EXPECT_TRUE(f->Query()->IsEditing());
    EXPECT_TRUE(f->Query()->FieldByName(QStringLiteral("born")).IsNull());
    auto *born = qobject_cast<QLineEdit *>(v->FormEditor(QStringLiteral("born")));
    ASSERT_NE(born, nullptr);
    EXPECT_TRUE(born->text().isEmpty());
    QTest::keyClicks(born, QStringLiteral("2001-02-03"));
    // An edit typed into the form is posted to the server.
    auto *note = qobject_cast<QPlainTextEdit *>(v->FormEditor(QStringLiteral("note")));
    ASSERT_NE(note, nullptr);
    note->setPlainText(QStringLiteral("typed"));
    ASSERT_TRUE(f->Query()->Post());
    Commit(f);
    // CONCAT gives NULL if either part is NULL, so this one comparison fails if the note or the
    // date did not arrive.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT(note, ' ', born) FROM v WHERE id = 2")), QStringLiteral("typed 2001-02-03"));
    // Checking a box sets NULL; leaving the page frees the form.
    v->NullBox(QStringLiteral("note"))->setChecked(true);
    EXPECT_TRUE(f->Query()->FieldByName(QStringLiteral("note")).IsNull());
    // Drops the NULL just set, so the row is not left in edit when the page changes and the form
    // goes away.
    f->Query()->Cancel();
    f->Pages->setCurrentIndex(0);
    EXPECT_EQ(v->FormContent(), nullptr);
}

// A foreign key makes the server refuse one of three deletions: rows 1 and 2 go, row 3 stays
// because child refers to it, and the user is told so in a second box.
TEST_F(DataViewsTest, NavigatorDeleteReportsRowsTheServerKept)
{
    db.exec(QStringLiteral("CREATE TABLE child (id INT PRIMARY KEY, v_id INT, FOREIGN KEY (v_id) REFERENCES v (id)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO child VALUES (1, 3)"));
    TDataFrame *f = OpenTable();
    f->show();
    focusCell(f, 0, 0);
    selectRows(f, {0, 1, 2});
    QStringList shown;
    modaldriver::ModalAnswerer<TMessageForm> answer([&shown](TMessageForm *box) {
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("Message")))
            shown << label->text();
        // The same handler answers both boxes: the question has a Yes button, while the report has
        // none and is closed with OK. It must be in place before the click, which does not return
        // until the boxes are closed.
        box->done(box->findChild<TsohoBitBtn *>(QStringLiteral("Yes")) ? mrYes : mrOk);
    });
    f->DBNavigator->ButtonAt(DbNavigator::nbDelete)->click();
    Commit(f);
    EXPECT_EQ(db.column(QStringLiteral("SELECT id FROM v ORDER BY id")), (QStringList{"3", "4"}));
    ASSERT_EQ(shown.size(), 2) << shown.join('|').toStdString();
    EXPECT_EQ(shown.at(0), QStringLiteral("Delete 3 records?"));
    EXPECT_TRUE(shown.at(1).contains(QStringLiteral("could not be deleted")) && shown.at(1).contains(QStringLiteral("foreign key")))
        << shown.at(1).toStdString();
}

namespace {

// The three routes to the same deletion: the navigator's button, the key in the grid and the item
// of the grid's menu.
enum class DeleteWay { Navigator, CtrlDel, Menu };

struct DeleteCase {
    const char *name;
    DeleteWay way;
    std::vector<int> rows; // selected grid rows; the first is the current one
    int answer;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in
// failure messages instead of its raw bytes.
void PrintTo(const DeleteCase &Case, std::ostream *Out)
{
    *Out << Case.name;
}

class DeletingRows : public DataViewsTest, public ::testing::WithParamInterface<DeleteCase>
{
};

} // namespace

// Every way of deleting rows from a data view asks first, naming how many rows, with No as the
// default; on No nothing reaches the server, on Yes exactly the chosen rows go.
TEST_P(DeletingRows, AskFirstAndDeleteOnlyOnYes)
{
    const DeleteCase &c = GetParam();
    TDataFrame *f = OpenTable();
    f->show();
    QApplication::setActiveWindow(f);
    // Sets the current row first. A one-row case makes no explicit selection and so deletes the
    // current row.
    focusCell(f, c.rows.front(), 1);
    if (c.rows.size() > 1)
        selectRows(f, c.rows);
    f->dgData->setFocus();
    QStringList sent;
    // Subscribed once the view is open, so the statements that loaded the table are not among
    // those collected.
    const int subscription = DbMonitor::Instance().Subscribe([&sent](const DbMonitorEvent &e) { sent << e.Sql; });
    QStringList asked;
    bool noIsDefault = false;
    modaldriver::ModalAnswerer<TMessageForm> answer([&](TMessageForm *box) {
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("Message")))
            asked << label->text();
        auto *no = box->findChild<TsohoBitBtn *>(QStringLiteral("No"));
        // Stays false if the box has no No button, so a missing button fails the check as well.
        noIsDefault = no && no->Default();
        box->done(c.answer);
    });
    switch (c.way) {
    case DeleteWay::Navigator:
        f->DBNavigator->ButtonAt(DbNavigator::nbDelete)->click();
        break;
    case DeleteWay::CtrlDel:
        QTest::keyClick(f->dgData, Qt::Key_Delete, Qt::ControlModifier);
        break;
    case DeleteWay::Menu: {
        // The states are refreshed by hand because the menu is not popped up here; the item is
        // looked up among its actions by object name.
        views(f)->UpdateActions();
        QAction *item = nullptr;
        for (QAction *a : views(f)->pmData->actions())
            if (a->objectName() == QLatin1String("aDeleteRecords"))
                item = a;
        ASSERT_TRUE(item && item->isEnabled());
        EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
        item->trigger();
        break;
    }
    }
    DbMonitor::Instance().Unsubscribe(subscription);
    Commit(f);

    const int count = int(c.rows.size());
    // Exactly one box: the question. A second would be a failure report.
    ASSERT_EQ(asked.size(), 1) << asked.join('|').toStdString();
    EXPECT_EQ(asked.front(), count == 1 ? QStringLiteral("Delete 1 record?") : QStringLiteral("Delete %1 records?").arg(count));
    EXPECT_TRUE(noIsDefault);
    const QStringList deletes = sent.filter(QRegularExpression(QStringLiteral("^\\s*DELETE"), QRegularExpression::CaseInsensitiveOption));
    // Grid row r holds id r + 1. For rows {0, 1, 3} and Yes, ids 1, 2 and 4 go, "3" is kept, and
    // three DELETE statements are expected, one for each row.
    QStringList kept{"1", "2", "3", "4"};
    if (c.answer == mrYes)
        for (int r : c.rows)
            kept.removeAll(QString::number(r + 1));
    EXPECT_EQ(db.column(QStringLiteral("SELECT id FROM v ORDER BY id")), kept);
    EXPECT_EQ(deletes.size(), c.answer == mrYes ? count : 0) << deletes.join('\n').toStdString();
    EXPECT_EQ(f->DS->rowCount(), kept.size());
}

// Crosses the three routes with one or three rows and with No or Yes, which makes twelve cases.
// The lambda makes the case name part of the test name, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    EveryWay, DeletingRows,
    ::testing::Values(DeleteCase{"NavigatorOneNo", DeleteWay::Navigator, {1}, mrNo},
                      DeleteCase{"NavigatorOneYes", DeleteWay::Navigator, {1}, mrYes},
                      DeleteCase{"NavigatorThreeNo", DeleteWay::Navigator, {0, 1, 3}, mrNo},
                      DeleteCase{"NavigatorThreeYes", DeleteWay::Navigator, {0, 1, 3}, mrYes},
                      DeleteCase{"CtrlDelOneNo", DeleteWay::CtrlDel, {2}, mrNo},
                      DeleteCase{"CtrlDelOneYes", DeleteWay::CtrlDel, {2}, mrYes},
                      DeleteCase{"CtrlDelThreeNo", DeleteWay::CtrlDel, {1, 2, 3}, mrNo},
                      DeleteCase{"CtrlDelThreeYes", DeleteWay::CtrlDel, {1, 2, 3}, mrYes},
                      DeleteCase{"MenuOneNo", DeleteWay::Menu, {3}, mrNo},
                      DeleteCase{"MenuOneYes", DeleteWay::Menu, {3}, mrYes},
                      DeleteCase{"MenuThreeNo", DeleteWay::Menu, {0, 2, 3}, mrNo},
                      DeleteCase{"MenuThreeYes", DeleteWay::Menu, {0, 2, 3}, mrYes}),
    [](const ::testing::TestParamInfo<DeleteCase> &Info) { return std::string(Info.param.name); });

// A read-only view still opens the BLOB, but as a viewer: the command's caption changes, and the
// window it opens is read-only too.
TEST_F(DataViewsTest, ReadOnlyViewOffersViewBlob)
{
    TDataFrame *f = OpenTable();
    f->SetReadOnly(true);
    TDataFrameViews *v = views(f);
    focusCell(f, 1, 5);
    v->UpdateActions();
    EXPECT_TRUE(v->aEditBlob->isEnabled());
    EXPECT_EQ(v->aEditBlob->text(), QStringLiteral("&View BLOB..."));
    EXPECT_FALSE(v->aSetToNull->isEnabled());
    run(f, v->aEditBlob);
    TfmBlobEdit *w = BlobEditor();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->ReadOnly());
    EXPECT_EQ(w->FieldName(), QStringLiteral("data"));
    EXPECT_EQ(w->BlobBuffer(), QByteArray::fromHex("00ff"));
    // Passes the fixture's own pointer and not the local copy, since that is the one TearDown
    // looks at. Freeing the view must also close the BLOB window that belongs to it.
    FreeDataFrame(frame);
    // The window may go only when events are next processed, so its end is waited for instead of
    // tested at once.
    EXPECT_TRUE(modaldriver::WaitUntil([] { return BlobEditor() == nullptr; }));
}

TEST_F(DataViewsTest, CopySelectedCopiesTheSelectedCells)
{
    TDataFrame *f = OpenTable();
    focusCell(f, 0, 0);
    selectRows(f, {0, 2});
    run(f, views(f)->aClipCopySelected);
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("1\tbob\tc\t"))) << text.toStdString();
    // Two rows need one line break: it separates the rows and does not follow the last one.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1);
    // The suites' commands wait for their openers.
    views(f)->UpdateActions();
    EXPECT_EQ(views(f)->aExportData->isEnabled(), bool(DataViewOpeners().ExportData));
}

TEST_F(DataViewsTest, CellsShowNullsStripesAndTheFocusedColumn)
{
    TAppSettings &s = AppSettings();
    const TColor nullColor = s.GetNullColor(), stripy = s.GetStripyColor();
    const bool wasStripy = s.GetStripyGrid();
    const QString nullText = s.GetNullText();
    s.SetNullColor(clRed);
    // TColor keeps red in the lowest byte, so 0x00FFFF is red 255, green 255, blue 0. The pixel
    // checks below therefore look for QColor(255, 255, 0).
    s.SetStripyColor(0x00FFFF); // yellow
    s.SetStripyGrid(true);
    s.SetNullText(QStringLiteral("<null>"));
    TDataFrame *f = OpenTable();
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    // The cursor is put on record 1 to keep its highlight off records 2 to 4, whose colours are
    // examined.
    focusCell(f, 0, 1);
    EXPECT_EQ(views(f)->Header->FocusedSection(), 1);
    const QImage shot = f->dgData->viewport()->grab().toImage();
    // Tells whether at least one pixel of the cell has exactly the given colour; one is enough
    // because text covers little of a cell. The border pixels are left out, and positions are
    // scaled by the device pixel ratio because the picture is in physical pixels.
    auto cellHas = [&](int row, int column, const QColor &colour) {
        const QRect r = f->dgData->visualRect(f->DS->index(row, column)).adjusted(1, 1, -1, -1);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (QColor(shot.pixel(x * shot.devicePixelRatio(), y * shot.devicePixelRatio())) == colour)
                    return true;
        return false;
    };
    // Record 3 is odd and not focused: striped; record 2 is not.
    EXPECT_TRUE(cellHas(2, 1, QColor(255, 255, 0)));
    EXPECT_FALSE(cellHas(1, 1, QColor(255, 255, 0)));
    // The NULL "note" of record 4 is written in the NULL colour, the text of record 2 is not.
    EXPECT_TRUE(cellHas(3, 4, QColor(255, 0, 0)));
    EXPECT_FALSE(cellHas(1, 4, QColor(255, 0, 0)));
    s.SetNullColor(nullColor);
    s.SetStripyColor(stripy);
    s.SetStripyGrid(wasStripy);
    s.SetNullText(nullText);
}

namespace {

// A table editor's window as the data view sees it: a child window of the table type with a
// placement key and section.
class TableHost : public TfmChild
{
public:
    TableHost() { bm = new TBarManager(this, QStringLiteral("bm")); }
    TBarManager *GetBarManager() const override { return bm; }
    int GetObjectTypeCode() const override { return otTable; }
    QString GetStorageKey() const override { return QStringLiteral("\\Software\\Test\\Tables"); }
    QString GetStorageSection() const override { return QStringLiteral("v"); }
    TBarManager *bm;
};

} // namespace

// Column width and sort must survive closing and reopening the data when the view belongs to a
// table editor and the option is on.
TEST_F(DataViewsTest, TableEditorKeepsTheGridLayoutAndSort)
{
    const bool saved = AppSettings().GetSaveGridView();
    AppSettings().SetSaveGridView(true);
    TableHost host;
    // Built directly, not through MakeFrame, because the host window has to be the owner: it
    // supplies the key and section that make up the layout key.
    frame = new TDataFrame(&host);
    frame->SetDatabase(database);
    frame->SetTableName(QStringLiteral("v"));
    frame->OpenData();
    TDataFrameViews *v = views(frame);
    EXPECT_EQ(v->GridLayoutKey(), QStringLiteral("\\Software\\Test\\Tables\\v\\Grid"));
    frame->dgData->setColumnWidth(1, 333);
    // Two clicks lead from no sort through ascending to descending, the state 2 expected after
    // reopening.
    v->HeaderClick(1);
    v->HeaderClick(1);
    frame->CloseData();
    frame->OpenData();
    EXPECT_EQ(frame->dgData->columnWidth(1), 333);
    EXPECT_EQ(v->SortState(), 2);
    EXPECT_EQ(gridColumn(frame, 1), QStringLiteral("O'Brien,cy,bob,amy"));
    // The re-applied sort is marked in the header, as a click's is.
    QHeaderView *header = frame->dgData->horizontalHeader();
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_TRUE(header->toolTip().contains(QStringLiteral("only the rows shown"))) << header->toolTip().toStdString();
    // The cursor stands on the first record of the sorted order and does not stay with the row
    // that was first before sorting.
    EXPECT_EQ(frame->Query()->RecNo(), 1);
    // Freed while the host window still exists; the host is a local that is gone by the time
    // TearDown runs.
    FreeDataFrame(frame);
    // Outside a table editor nothing is stored.
    EXPECT_TRUE(views(OpenTable())->GridLayoutKey().isEmpty());
    AppSettings().SetSaveGridView(saved);
}

// A changed integer format shows in a grid that is already open, without reloading the table.
TEST_F(DataViewsTest, NewDisplayFormatsReachTheGridsOfOpenWindows)
{
    InstallDataFrameOptionHooks();
    TDataFrame *f = OpenTable();
    EXPECT_EQ(gridColumn(f, 0), QStringLiteral("1,2,3,4"));
    TBaseForm form;
    form.setObjectName(QStringLiteral("fmProbe"));
    // The frame is placed in a window so that the option notice, which goes to open windows, can
    // reach it.
    f->setParent(&form);
    const QString saved = AppSettings().GetGridIntFormat();
    AppSettings().SetGridIntFormat(QStringLiteral("000"));
    NotifyOptionsChanged();
    EXPECT_EQ(gridColumn(f, 0), QStringLiteral("001,002,003,004"));
    AppSettings().SetGridIntFormat(saved);
    // A Qt parent deletes its children, and form is destroyed when the test returns. The frame has
    // to be taken out first, because TearDown frees it.
    f->setParent(nullptr);
}

TEST_F(DataViewsTest, DecimalsShowTheirOwnScaleAndFloatsTheFloatFormat)
{
    db.exec(QStringLiteral("CREATE TABLE prices (id INT PRIMARY KEY, price DECIMAL(10,2), big DECIMAL(30,10), "
                           "ratio DOUBLE) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO prices VALUES (1, 9.99, 12345678901234567890.0123456789, 9.99), "
                           "(2, -1234.50, 0, 2.5)"));
    const QString saved = AppSettings().GetGridFloatFormat();
    AppSettings().SetGridFloatFormat(QStringLiteral("#,###,##0.000"));
    TDataFrame *f = MakeFrame();
    f->resize(900, 500);
    f->SetTableName(QStringLiteral("prices"));
    f->OpenData();
    // A DECIMAL is exact: the server's digits, neither rounded through a float nor padded.
    EXPECT_EQ(gridColumn(f, 1), QStringLiteral("9.99,-1234.50"));
    // Thirty digits are more than a double can hold, so any detour through a float would show in
    // the last ones. The zero carries the ten decimals of the column's scale.
    EXPECT_EQ(gridColumn(f, 2), QStringLiteral("12345678901234567890.0123456789,0.0000000000"));
    EXPECT_EQ(gridColumn(f, 3), QStringLiteral("9.990,2.500"));
    AppSettings().SetGridFloatFormat(saved);
}

// A FLOAT comes from the server rounded to 6 significant digits, ending at its last digit other
// than 0, and a DOUBLE as the shortest text that reads back to it: the grid shows no digit past
// those, so no digit the server did not send (the float format's decimals are not added to a
// FLOAT's "123457" nor to its "0.1"; a FLOAT whose integer digits the text does not hold is written
// in exponent form); a DOUBLE's text is its value and takes the format whole. The printed page
// shows the grid's text.
TEST_F(DataViewsTest, FloatsShowNoDigitTheStoredValueLacks)
{
    db.exec(QStringLiteral("CREATE TABLE fd (id INT PRIMARY KEY, f FLOAT NULL, d DOUBLE NULL) ENGINE=InnoDB"));
    // A null stored value marks a number too large for FLOAT, whose column then gets NULL.
    // 16777217 is 2^24 + 1, the first whole number a FLOAT cannot hold: it is stored as 16777216
    // and shown from six digits as 1.67772E+7, while the DOUBLE keeps the last 7.
    struct Case {
        const char *typed;
        const char *stored; // the FLOAT's value as a double holds it exactly
        const char *floatShown;
        const char *doubleShown;
    } cases[] = {
        {"123456.7", "123456.703125", "123,457", "123,456.700"},
        {"0.1", "0.10000000149011612", "0.1", "0.100"},
        {"1e-30", "1.0000000031710769e-30", "1E-30", "1E-30"},
        {"3.4028234e38", "3.4028234663852886e38", "3.40282E+38", "3.4028234E+38"},
        {"-0.0", "0", "0", "0.000"},
        {"16777217", "16777216", "1.67772E+7", "16,777,217.000"},
        {"1.7976931348623157e308", nullptr, "", "1.7976931348623157E+308"},
    };
    int id = 0;
    for (const Case &c : cases)
        db.exec(QStringLiteral("INSERT INTO fd VALUES (%1, %2, %3)")
                    .arg(++id)
                    .arg(c.stored ? QLatin1String(c.typed) : QLatin1String("NULL"), QLatin1String(c.typed)));
    const QString saved = AppSettings().GetGridFloatFormat();
    AppSettings().SetGridFloatFormat(QStringLiteral("#,##0.000"));
    TDataFrame *f = MakeFrame();
    f->resize(900, 500);
    f->SetTableName(QStringLiteral("fd"));
    f->OpenData();
    // Adding 0 makes the server compute in DOUBLE, which brings out the exact value stored in the
    // FLOAT instead of its text of six digits.
    const QStringList stored = db.rows(QStringLiteral("SELECT f + 0 FROM fd ORDER BY id"));
    for (int r = 0; r < int(std::size(cases)); ++r) {
        const Case &c = cases[r];
        if (c.stored)
            EXPECT_EQ(stored.value(r), QLatin1String(c.stored)) << c.typed;
        // GridCellText gives the text as painted, including the NULL text, where the model's
        // display role gives an empty string for a NULL.
        EXPECT_EQ(GridCellText(f->DS, f->DS->index(r, 1)), c.stored ? QLatin1String(c.floatShown) : AppSettings().GetNullText())
            << "FLOAT " << c.typed;
        EXPECT_EQ(GridCellText(f->DS, f->DS->index(r, 2)), QLatin1String(c.doubleShown)) << "DOUBLE " << c.typed;
    }
    AppSettings().SetGridFloatFormat(saved);
}

// Month and day may be typed with one digit: 2025-2-3 is stored as 2025-02-03.
TEST_F(DataViewsTest, DatesAndTimesTypedAsTextReachTheRowAsTyped)
{
    // The columns are added before the view opens the table and land at the end, as grid columns 6
    // and 7.
    db.exec(QStringLiteral("ALTER TABLE v ADD COLUMN at DATETIME NULL, ADD COLUMN t TIME NULL"));
    TDataFrame *f = OpenTable();
    f->show();
    QApplication::setActiveWindow(f);
    struct Case {
        int column;
        const char *typed;
        const char *field;
        const char *stored;
    } cases[] = {
        {3, "2025-02-28", "born", "2025-02-28"},
        {3, "2025-2-3", "born", "2025-02-03"},
        {3, "2024-11-5", "born", "2024-11-05"},
        {6, "2025-02-28 10:11:12", "at", "2025-02-28 10:11:12"},
        {7, "23:05:09", "t", "23:05:09"},
    };
    for (const Case &c : cases) {
        // The first key opens the cell's editor, as in the grid; the rest goes to that editor.
        const QString typed = QString::fromLatin1(c.typed);
        f->dgData->setFocus();
        focusCell(f, 3, c.column);
        QTest::keyClicks(f->dgData, typed.left(1));
        auto *editor = f->dgData->viewport()->findChild<TDateTimeCellEdit *>();
        ASSERT_NE(editor, nullptr) << c.typed;
        QTest::keyClicks(editor, typed.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // A closed editor is deleted later, and processEvents() alone need not do that. Without
        // this step the next findChild() could return the previous cell's editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(f->Query()->FieldByName(QString::fromLatin1(c.field)).AsString(), QString::fromLatin1(c.stored)) << c.typed;
        // Each value is posted before the next one is typed, so a refused value is reported with
        // its own case.
        ASSERT_TRUE(f->Query()->Post()) << c.typed;
    }
    Commit(f);
    // The three dates went into the same cell one after the other, so the last of them, 2024-11-5,
    // is the one that remains.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|', born, at, t) FROM v WHERE id = 4")),
              QStringLiteral("2024-11-05|2025-02-28 10:11:12|23:05:09"));
}

// A BIT column is shown as an unsigned number: 165 is 10100101 in eight bits, and 4095 is 2^12 -
// 1, all twelve bits set. The NULL is shown empty.
TEST_F(DataViewsTest, BitValuesAreShownAndTypedAsTheirNumbers)
{
    db.exec(QStringLiteral("CREATE TABLE flags (id INT PRIMARY KEY, one BIT(1), eight BIT(8), wide BIT(12)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO flags VALUES (1, 1, 165, 4095), (2, 0, 0, NULL)"));
    TDataFrame *f = MakeFrame();
    f->resize(900, 500);
    f->SetTableName(QStringLiteral("flags"));
    f->OpenData();
    f->show();
    QApplication::setActiveWindow(f);
    EXPECT_EQ(gridColumn(f, 1), QStringLiteral("1,0"));
    EXPECT_EQ(gridColumn(f, 2), QStringLiteral("165,0"));
    EXPECT_EQ(gridColumn(f, 3), QStringLiteral("4095,"));

    // Typed into the cell's editor as a number, written back as those bits.
    const auto type = [&](int row, int column, const QString &text) {
        f->dgData->setFocus();
        focusCell(f, row, column);
        QTest::keyClick(f->dgData, Qt::Key_F2);
        // An editor closed earlier may still be a child of the viewport, so the visible one is
        // taken.
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : f->dgData->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr) << text.toStdString();
        EXPECT_EQ(editor->text(), f->DS->index(row, column).data().toString()) << "the editor starts from the number shown";
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Row 1 is id 2. The three cells belong to the same record, so a single Post sends them
    // together; the last one replaces a NULL.
    type(1, 1, QStringLiteral("1"));
    type(1, 2, QStringLiteral("200"));
    type(1, 3, QStringLiteral("7"));
    ASSERT_TRUE(f->Query()->Post());
    Commit(f);
    // Adding 0 turns a BIT into a number; without it the server would return the raw bytes.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|', one + 0, eight + 0, wide + 0) FROM flags WHERE id = 2")),
              QStringLiteral("1|200|7"));
    EXPECT_EQ(gridColumn(f, 2), QStringLiteral("165,200"));

    // A number the column cannot hold is refused before it reaches the server.
    f->Query()->Edit();
    // Eight bits hold 0 to 255, so 256 is the first number too large. The conversion throws while
    // the field is being set, before anything is posted.
    EXPECT_THROW(f->Query()->FieldByName(QStringLiteral("eight")).SetAsString(QStringLiteral("256")), EConvertError);
    EXPECT_THROW(f->Query()->FieldByName(QStringLiteral("one")).SetAsString(QStringLiteral("x")), EConvertError);
    f->Query()->Cancel();
}
