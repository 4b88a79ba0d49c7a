// The builder's "Criteria" and "Grouping criteria" pages: the condition rows loaded from the model,
// the mouse, keys, menus, in-place editor, field picker and field drops, and the model's statement
// after each gesture.
#include "tests/visual/QBPanelFixture.h"

#include "platform/classes/Graphics.h"
#include "tests/kit/ModalDriver.h"
#include "visual/querybuilder/QBCriteria.h"
#include "visual/querybuilder/QBParser.h"

#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTreeWidget>

namespace {

// Adds to the panel fixture a way to name any area of a condition row by the row's path and an
// index: 0 is the number button, 1 the left aggregate or a group's caption, 2 the left text, 3 the
// operator, 4 the right aggregate, 5 and 6 the values. Tests load a statement, click such an area
// at its real place in the viewport, use the menu or editor that opens, and compare the statement
// the builder then gives.
class QBCriteria : public QBPanelTest
{
protected:
    // The WHERE page with the statement loaded.
    TQBCriterionPanel *load(const QString &Sql, int Page = 0)
    {
        // The statement is set before the page is shown. Page 0 gives the WHERE panel and any
        // other number the HAVING panel, for which the tests pass 2.
        b.SetSQL(Sql);
        page(Page);
        return Page == 0 ? static_cast<TQBCriterionPanel *>(where()) : having();
    }
    static TQBCriterionRow *row(TQBCriterionPanel *P, const QString &Path)
    {
        // Looks through the visible rows alone, so a child of a collapsed group counts as missing.
        // The path must match exactly: numbered rows end in a dot, as in "2.1.", and the top row's
        // path is a single blank.
        for (TQBCriterionRow *r : P->VisibleRows())
            if (r->Path() == Path)
                return r;
        ADD_FAILURE() << "no row " << Path.toStdString();
        return nullptr;
    }
    static TQBControl *spot(TQBCriterionPanel *P, const QString &Path, int Index)
    {
        // A missing row has already been reported by row(), so null is just handed on to the
        // caller here.
        TQBCriterionRow *r = row(P, Path);
        return r ? r->Control(Index) : nullptr;
    }
    // The texts of a row's shown areas from index 1 on.
    static QStringList texts(const TQBCriterionRow *Row)
    {
        // Index 0 is left out because it is the number button. Areas without width are skipped, so
        // "t.id = 1" on the WHERE page gives t.id, = and 1, although its row also holds two
        // aggregate areas.
        QStringList list;
        for (size_t i = 1; i < Row->Controls.size(); ++i)
            if (Row->Controls[i]->Width > 0)
                list << Row->Controls[i]->Text();
        return list;
    }
    static void click(TQBCriterionPanel *P, TQBControl *Area)
    {
        // The rectangle is asked for at the moment of the click, since collapsing, scrolling or a
        // longer text moves the areas. It is in viewport coordinates, which is why the events go
        // to the viewport and not to the panel.
        const QPoint at = P->AreaRect(Area).center();
        QTest::mouseMove(P->viewport(), at);
        QTest::mouseClick(P->viewport(), Qt::LeftButton, {}, at);
    }
    static QStringList items(QMenu *Menu)
    {
        // A menu that is not showing gives an empty list, so comparing this list with the expected
        // items also checks that the click opened the menu.
        QStringList list;
        if (Menu->isVisible())
            for (QAction *a : Menu->actions())
                list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    }
    static void choose(QMenu *Menu, const QString &Text)
    {
        // The text must match whole, and a disabled item fails the test instead of being
        // triggered. The menu is hidden first because triggering an action from code does not
        // close its menu, which would then stay open over the editor or question box that follows.
        for (QAction *a : Menu->actions())
            if (a->text() == Text) {
                ASSERT_TRUE(a->isEnabled()) << Text.toStdString();
                Menu->hide();
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no menu item " << Text.toStdString();
    }
    QString whereText() const
    {
        // Takes what follows the keyword up to the end of the statement, so "SELECT * FROM t WHERE
        // (t.id = 1)" gives "(t.id = 1)". The 7 is the length of the keyword with its two blanks;
        // without a WHERE the result is empty.
        const QString s = sql();
        const qsizetype at = s.indexOf(" WHERE ");
        return at < 0 ? QString() : s.mid(at + 7);
    }
    QString havingText() const
    {
        // Works as whereText() does, with 8 as the length of " HAVING ".
        const QString s = sql();
        const qsizetype at = s.indexOf(" HAVING ");
        return at < 0 ? QString() : s.mid(at + 8);
    }
    // Answers the next question box and reports what it asked.
    static void answer(QMessageBox::StandardButton Button, QString *Asked = nullptr)
    {
        // Has to be called before the gesture that opens the box, because the gesture does not
        // return until the box is closed. Asked is written while the box is open, so the string it
        // points to must live until then.
        modaldriver::OnNextModal<QMessageBox>([Button, Asked](QMessageBox *box) {
            if (Asked)
                *Asked = box->windowTitle() + ": " + box->text();
            box->button(Button)->click();
        });
    }
};

TEST_F(QBCriteria, LoadsConditionsAsRows)
{
    // Three top conditions joined by AND give the rows "1." to "3."; the bracketed OR becomes a
    // group whose caption reads "Any" and whose own conditions are "3.1." and "3.2.". The list of
    // IN is one area and loses its blanks: "1,2,3".
    TQBCriterionPanel *p = load("SELECT * FROM t WHERE t.id IN (1, 2, 3) AND t.name IS NULL AND "
                                "(t.Cost BETWEEN 1 AND 5 OR t.city LIKE 'a%')");
    EXPECT_EQ(texts(row(p, " ")), QStringList{"All"});
    EXPECT_EQ(texts(row(p, "1.")), (QStringList{"t.id", "IN", "1,2,3"}));
    // IS NULL has no value areas.
    EXPECT_EQ(row(p, "2.")->Controls.size(), 5u);
    // BETWEEN in row "3.1." shows two value areas and no "AND", since that word is no area of its
    // own.
    EXPECT_EQ(texts(row(p, "2.")), (QStringList{"t.name", "IS NULL"}));
    EXPECT_EQ(texts(row(p, "3.")), QStringList{"Any"});
    EXPECT_EQ(texts(row(p, "3.1.")), (QStringList{"t.Cost", "BETWEEN", "1", "5"}));
    EXPECT_EQ(texts(row(p, "3.2.")), (QStringList{"t.city", "LIKE", "'a%'"}));
    // Children stand one indent right of their parent's number button.
    EXPECT_EQ(row(p, "3.1.")->Control(0)->Left, row(p, "3.")->Control(0)->Left + 15);
    EXPECT_EQ(row(p, " ")->Control(0)->Left, 15);

    TQBCriterionPanel *h = load("SELECT t.city FROM t GROUP BY t.city HAVING SUM(t.amount) > SUM(t.Cost)", 2);
    TQBCriterionRow *r = row(h, "1.");
    EXPECT_EQ(r->LeftAggregate, "SUM");
    // Under an aggregate the left text drops its table name while the value on the right keeps it.
    // The table is not lost: AggregatesOfTheHavingPage expects t.amount again in the written
    // statement.
    EXPECT_EQ(r->LeftText, "amount");
    EXPECT_EQ(r->RightAggregate, "SUM");
    EXPECT_EQ(r->Values, QStringList{"t.Cost"});
    EXPECT_EQ(texts(r), (QStringList{"SUM", "amount", ">", "SUM", "t.Cost"}));

    // A text of 60 characters shows 50 and "..."; the editor shows all of it.
    const QString long60(58, QLatin1Char('x'));
    // 58 letters and two quotes make the 60 characters. The 50 that are shown are the opening
    // quote and 49 letters, hence left(49) in the expected text.
    p = load("SELECT * FROM t WHERE t.name = '" + long60 + "'");
    TQBControl *value = spot(p, "1.", 5);
    EXPECT_EQ(value->Text(), "'" + long60.left(49) + "...");
    click(p, value);
    ASSERT_TRUE(p->Editor()->isVisible());
    EXPECT_EQ(p->Editor()->toPlainText(), "'" + long60 + "'");
    // Esc leaves the condition as it was.
    QTest::keyClicks(p->Editor(), "1");
    QTest::keyClick(p->Editor(), Qt::Key_Escape);
    EXPECT_FALSE(p->Editor()->isVisible());
    EXPECT_EQ(whereText(), "(t.name = '" + long60 + "')");
}

TEST_F(QBCriteria, EveryOperatorFromTheMenu)
{
    // Stands in the order of the parser's operator list, because the loop uses one index for both.
    // A new or moved operator needs its text at the same place here. The value is written as
    // typed, so LIKE gets a bare 1, and IN puts brackets around it.
    const char *expected[] = {
        "(t.id = 1)", "(t.id <> 1)", "(t.id < 1)", "(t.id > 1)", "(t.id <= 1)", "(t.id >= 1)", "(t.id LIKE 1)",
        "(t.id NOT LIKE 1)", "(t.id IN (1))", "(t.id NOT IN (1))", "(t.id BETWEEN 1 AND 7)",
        "(t.id NOT BETWEEN 1 AND 7)", "(t.id IS NULL)", "(t.id IS NOT NULL)",
    };
    const TQBOperators *ops = b.Parser()->Operators();
    // Checked with ASSERT because the loops below read the items 0 to 13 without looking at the
    // count again.
    ASSERT_EQ(ops->Count(), 14);
    for (int i = 0; i < 14; ++i) {
        // Loaded anew on each turn so that it starts from "=" with the one value 1. Otherwise the
        // turn after IS NULL would meet a row without value areas, and the one after BETWEEN a
        // second value left over.
        TQBCriterionPanel *p = load("SELECT * FROM t WHERE t.id = 1");
        click(p, spot(p, "1.", 3));
        QStringList captions;
        for (int k = 0; k < 14; ++k)
            captions << ops->Items(k)->Caption;
        ASSERT_EQ(items(p->OperatorMenu()), captions);
        choose(p->OperatorMenu(), ops->Items(i)->Caption);
        TQBCriterionRow *r = row(p, "1.");
        // Five areas are there for any operator, and its Count says how many values follow: 5 for
        // IS NULL, 6 for "=", 7 for BETWEEN.
        EXPECT_EQ(int(r->Controls.size()), 5 + ops->Items(i)->Count) << i;
        if (ops->Items(i)->Count == 2) {
            // The second value is blank until typed; "AND" stands between the two.
            EXPECT_EQ(r->Values.value(1), "         ");
            // Area 6 is the second value. Typing 7 into it replaces the blanks, which gives
            // "BETWEEN 1 AND 7".
            click(p, r->Control(6));
            QTest::keyClicks(p->Editor(), "7");
            QTest::keyClick(p->Editor(), Qt::Key_Return);
        }
        EXPECT_EQ(whereText(), QString(expected[i])) << i;
    }
}

TEST_F(QBCriteria, GroupKindsFromTheCaptionMenu)
{
    const struct {
        const char *Kind, *Where;
    } cases[] = {
        {"Any", "(t.id = 1) OR (t.Cost = 2)"},
        {"None", "NOT ((t.id = 1) OR (t.Cost = 2))"},
        {"Not all", "NOT ((t.id = 1) AND (t.Cost = 2))"},
        {"Not", "NOT ((t.id = 1) AND (t.Cost = 2))"},
        {"All", "(t.id = 1) AND (t.Cost = 2)"},
    };
    TQBCriterionPanel *p = load("SELECT * FROM t WHERE t.id = 1 AND t.Cost = 2");
    // The turns build on each other: each kind is chosen from the one before it, and "All" comes
    // last to show that the group finds its way back to the plain AND.
    for (const auto &c : cases) {
        click(p, spot(p, " ", 1));
        EXPECT_EQ(items(p->KindMenu()), (QStringList{"All", "Any", "None", "Not all", "Not"}));
        choose(p->KindMenu(), c.Kind);
        // "Not all" and "Not" write the same statement, so the caption is what tells these two
        // apart.
        EXPECT_EQ(texts(row(p, " ")), QStringList{c.Kind});
        EXPECT_EQ(whereText(), QString(c.Where)) << c.Kind;
    }
}

TEST_F(QBCriteria, RowMenuOperations)
{
    // One panel serves the whole test, and later paths depend on the earlier steps. Three
    // conditions become four, the first turns into a group of two, and at the end that group is
    // deleted.
    TQBCriterionPanel *p = load("SELECT * FROM t WHERE t.id = 1 AND t.Cost = 2 AND t.city = 'x'");
    // The top row's menu: nothing but adding.
    click(p, spot(p, " ", 0));
    EXPECT_EQ(items(p->RowMenu()), (QStringList{"Add condition", "Make compose condition", "Delete condition", "-",
                                                "Collapse condition"}));
    // Reads the enabled state straight from the actions, whether or not the menu is showing.
    // Separators are passed over since they count as actions too.
    const auto enabled = [&] {
        QStringList on;
        for (QAction *a : p->RowMenu()->actions())
            if (!a->isSeparator() && a->isEnabled())
                on << a->text();
        return on;
    };
    EXPECT_EQ(enabled(), QStringList{"Add condition"});
    p->RowMenu()->hide();

    // Adding on the second of three appends a fourth after the third.
    click(p, spot(p, "2.", 0));
    // A simple row can be composed but not collapsed. For a group it is the other way round, as
    // the same check shows once row "1." has been composed.
    EXPECT_EQ(enabled(), (QStringList{"Add condition", "Make compose condition", "Delete condition"}));
    choose(p->RowMenu(), "Add condition");
    EXPECT_EQ(texts(row(p, "4.")), (QStringList{"         ", "=", "         "}));
    // The model has its fourth item as soon as the row is added, even while both sides are still
    // blank.
    EXPECT_EQ(b.Parser()->WhereItems()->Count(), 4);
    click(p, spot(p, "4.", 2));
    QTest::keyClicks(p->Editor(), "t.name");
    QTest::keyClick(p->Editor(), Qt::Key_Return);
    click(p, spot(p, "4.", 5));
    QTest::keyClicks(p->Editor(), "'y'");
    QTest::keyClick(p->Editor(), Qt::Key_Return);
    EXPECT_EQ(whereText(), "(t.id = 1) AND (t.Cost = 2) AND (t.city = 'x') AND (t.name = 'y')");

    // Compose: the row becomes a group holding a copy of itself.
    click(p, spot(p, "1.", 0));
    choose(p->RowMenu(), "Make compose condition");
    EXPECT_EQ(texts(row(p, "1.")), QStringList{"All"});
    EXPECT_EQ(texts(row(p, "1.1.")), (QStringList{"t.id", "=", "1"}));
    click(p, spot(p, "1.", 0));
    EXPECT_EQ(enabled(), (QStringList{"Add condition", "Delete condition", "Collapse condition"}));
    choose(p->RowMenu(), "Add condition");
    click(p, spot(p, "1.2.", 2));
    QTest::keyClicks(p->Editor(), "t.id");
    QTest::keyClick(p->Editor(), Qt::Key_Return);
    click(p, spot(p, "1.2.", 3));
    choose(p->OperatorMenu(), "IS NULL");
    click(p, spot(p, "1.", 1));
    choose(p->KindMenu(), "Any");
    // The group keeps its brackets inside the statement, and its OR binds only its own two
    // conditions; the outer row still joins with AND.
    EXPECT_EQ(whereText(), "((t.id = 1) OR (t.id IS NULL)) AND (t.Cost = 2) AND (t.city = 'x') AND (t.name = 'y')");

    // Collapsing hides the children; a click on the caption expands again.
    click(p, spot(p, "1.", 0));
    choose(p->RowMenu(), "Collapse condition");
    // Expanded there are seven rows: the top row, "1." to "4.", and the two children "1.1." and
    // "1.2.". Collapsing takes away the two children and leaves five.
    EXPECT_EQ(p->VisibleRows().size(), 5);
    // A collapsed group's caption is a single blank in place of its kind. It still has width, so
    // it appears in the list and can be clicked.
    EXPECT_EQ(texts(row(p, "1.")), QStringList{" "});
    click(p, spot(p, "1.", 1));
    EXPECT_EQ(p->VisibleRows().size(), 7);

    // Deleting asks; No keeps the condition, Yes removes it with its model item.
    QString asked;
    // The answer is set up before the menu item is chosen, since choosing it opens the question
    // box.
    answer(QMessageBox::No, &asked);
    click(p, spot(p, "2.", 0));
    choose(p->RowMenu(), "Delete condition");
    EXPECT_EQ(asked, "Confirmation: Are you sure you want to delete current condition(s)?");
    // Four, because the count covers the top level and the group with its two conditions is one
    // item there.
    EXPECT_EQ(b.Parser()->WhereItems()->Count(), 4);
    answer(QMessageBox::Yes);
    click(p, spot(p, "1.", 0));
    choose(p->RowMenu(), "Delete condition");
    EXPECT_EQ(whereText(), "(t.Cost = 2) AND (t.city = 'x') AND (t.name = 'y')");
    // The numbers close up after the deletion: the condition that was "2." is now found as "1.".
    EXPECT_EQ(texts(row(p, "1.")), (QStringList{"t.Cost", "=", "2"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(QBCriteria, RefusalsShowTheirTexts)
{
    TQBCriterionPanel *p = load("SELECT * FROM t WHERE t.id = 1 AND (t.Cost = 2 OR t.Cost = 3)");
    // Calls the operation directly instead of by mouse or key, so that its exception reaches the
    // test and not the application's error box. SetClickedControl takes the place of the click. An
    // operation that does not refuse gives an empty string, which matches none of the expected
    // texts.
    const auto refusal = [&](TQBControl *Clicked, void (TQBCriterionPanel::*Operation)()) {
        p->SetClickedControl(Clicked);
        try {
            (p->*Operation)();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    };
    using P = TQBCriterionPanel;
    EXPECT_EQ(refusal(nullptr, &P::AddCondition), "There is no active button");
    EXPECT_EQ(refusal(nullptr, &P::MakeComposeCondition), "There is no active button");
    EXPECT_EQ(refusal(nullptr, &P::DeleteCondition), "There is no active button");
    EXPECT_EQ(refusal(nullptr, &P::ToggleCondition), "There is no active button");
    EXPECT_EQ(refusal(spot(p, "2.", 1), &P::MakeComposeCondition), "Selected condition is already composed");
    EXPECT_EQ(refusal(spot(p, " ", 1), &P::DeleteCondition), "Can't delete first row");
    EXPECT_EQ(refusal(spot(p, " ", 1), &P::ToggleCondition), "Can't collapse first condition");
    EXPECT_EQ(refusal(spot(p, "1.", 2), &P::ToggleCondition), "Can't expand/collapse simple condition");
    p->SetClickedControl(spot(p, "1.", 2));
    // Row "1." is a simple condition and has no kind to choose, so this must throw as well.
    EXPECT_THROW(p->ChooseKind(1), Exception);

    // Through the keys the application's error box shows them and nothing changes.
    const QString before = sql();
    // The click makes the top row's caption the active area, which is what both keys then act on.
    click(p, spot(p, " ", 1));
    QTest::keyClick(p, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(p, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(errors, (QStringList{"Can't delete first row", "Can't collapse first condition"}));
    EXPECT_EQ(sql(), before);
}

TEST_F(QBCriteria, Keys)
{
    TQBCriterionPanel *p = load("SELECT * FROM t WHERE t.id BETWEEN 1 AND 2 AND (t.Cost = 2 OR t.Cost = 3)");
    click(p, spot(p, "1.", 2));
    // A walk in which each step starts where the last one ended, beginning at the left text of
    // "1."; a step put in or taken out shifts what follows. Number buttons are no stops: Right
    // from the last value of "1." lands on area 1 of "2.", not on its area 0.
    const struct {
        int Key;
        Qt::KeyboardModifiers Mods;
        const char *Path;
        int Index;
    } moves[] = {
        {Qt::Key_Right, {}, "1.", 3},  {Qt::Key_Right, {}, "1.", 5},  // the hidden right aggregate is passed
        {Qt::Key_Right, {}, "1.", 6},  {Qt::Key_Right, {}, "2.", 1},  // on to the group's caption
        {Qt::Key_Right, {}, "2.1.", 2}, {Qt::Key_Left, {}, "2.", 1},   // areas without width are passed
        {Qt::Key_Down, {}, "2.1.", 2}, // area 1 of a WHERE row has no width: on as Right
        {Qt::Key_Right, {}, "2.1.", 3}, {Qt::Key_Down, {}, "2.2.", 3}, {Qt::Key_Up, {}, "2.1.", 3},
        {Qt::Key_Up, {}, "2.", 1},     {Qt::Key_Up, {}, "1.", 2},     {Qt::Key_Left, {}, " ", 1},
        {Qt::Key_Up, {}, " ", 1},      {Qt::Key_Left, {}, " ", 1},    // nothing before the top row
    };
    for (const auto &m : moves) {
        QTest::keyClick(p, Qt::Key(m.Key), m.Mods);
        ASSERT_NE(p->ActiveControl(), nullptr);
        EXPECT_EQ(p->ActiveControl()->Row()->Path(), QString(m.Path)) << m.Key << " to " << m.Path << m.Index;
        EXPECT_EQ(p->ActiveControl()->Index(), m.Index) << m.Key << " to " << m.Path << m.Index;
    }
    EXPECT_TRUE(errors.isEmpty());

    // Ctrl+Left and Ctrl+Right collapse and expand the group of the active caption.
    click(p, spot(p, "2.", 1));
    p->KindMenu()->hide();
    QTest::keyClick(p, Qt::Key_Left, Qt::ControlModifier);
    // Five rows are visible at first: the top row, "1.", "2.", "2.1." and "2.2.". Collapsing "2."
    // leaves three.
    EXPECT_EQ(p->VisibleRows().size(), 3);
    QTest::keyClick(p, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(p->VisibleRows().size(), 5);
    // Enter activates: the kind menu on an expanded caption, the editor on a value.
    QTest::keyClick(p, Qt::Key_Return);
    EXPECT_FALSE(items(p->KindMenu()).isEmpty());
    p->KindMenu()->hide();
    // Insert on a group adds to it; Insert on a simple row adds beside it; Ctrl+Insert composes.
    QTest::keyClick(p, Qt::Key_Insert);
    EXPECT_NE(row(p, "2.3."), nullptr);
    click(p, spot(p, "1.", 2));
    QTest::keyClick(p, Qt::Key_Insert);
    EXPECT_NE(row(p, "3."), nullptr);
    // The row added by the plain Insert did not become the active one: Ctrl+Insert still composes
    // "1.", which then holds the BETWEEN condition as "1.1.".
    QTest::keyClick(p, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(texts(row(p, "1.")), QStringList{"All"});
    EXPECT_EQ(texts(row(p, "1.1.")), (QStringList{"t.id", "BETWEEN", "1", "2"}));
    // Ctrl+Delete removes the active area's row after the question.
    click(p, spot(p, "3.", 2));
    answer(QMessageBox::Yes);
    QTest::keyClick(p, Qt::Key_Delete, Qt::ControlModifier);
    // Left are the two groups "1." and "2."; the added simple row is the one that was deleted.
    EXPECT_EQ(b.Parser()->WhereItems()->Count(), 2);
    click(p, spot(p, "1.1.", 5));
    QTest::keyClick(p, Qt::Key_Return);
    EXPECT_TRUE(p->Editor()->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(QBCriteria, EditorAndFieldPicker)
{
    // High enough for the picker to open below the editor; further down the height is cut to 170
    // to force it above. Two tables are loaded so that the picker has two top items.
    b.SetTabHeight(400);
    TQBCriterionPanel *p = load("SELECT * FROM t, u WHERE t.id = 1");
    click(p, spot(p, "1.", 5));
    TQBConditionEditor *editor = p->Editor();
    // The opened editor takes typed text in place of the old value, so the 1 is gone and "x + y"
    // stands alone.
    QTest::keyClicks(editor, "x + y");
    // Ctrl+Enter breaks the line; the area shows it as a blank.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(editor, "z");
    EXPECT_EQ(editor->toPlainText(), "x + y\nz");
    EXPECT_GT(editor->height(), 2 * editor->fontMetrics().lineSpacing());
    // Shift+Enter opens the picker below the editor; the field replaces the selection.
    QTextCursor c = editor->textCursor();
    // Selects the "x" alone: the anchor goes to 0 and the caret to 1. Replacing it with "t.name"
    // gives "t.name + y" with the caret at 6, just behind the six inserted characters.
    c.setPosition(0);
    c.setPosition(1, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    QTreeWidget *picker = p->FieldPicker();
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->parentWidget(), &b);
    // The picker is a child of the builder, not of the panel, so the editor's lower edge has to be
    // mapped into the builder's coordinates before the two can be compared.
    EXPECT_GE(picker->y(), editor->mapTo(&b, QPoint(0, editor->height())).y());
    ASSERT_EQ(picker->topLevelItemCount(), 2);
    EXPECT_EQ(picker->topLevelItem(0)->text(0), "t");
    // The picker is filled anew each time the editor opens.
    const auto field = [picker](const QString &Name) -> QTreeWidgetItem * {
        for (int i = 0; i < picker->topLevelItem(0)->childCount(); ++i)
            if (picker->topLevelItem(0)->child(i)->text(0) == Name)
                return picker->topLevelItem(0)->child(i);
        return nullptr;
    };
    // Good until the editor is opened again, as refilling the picker replaces its items. That is
    // why the field is looked up a second time further down.
    QTreeWidgetItem *name = field("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(picker->topLevelItem(0)->child(0)->text(0), "amount") << "sorted";
    // The page stays while the picker shows.
    QTabBar *tabs = b.PageCtrl()->tabBar();
    // The click on the other tab closes the picker and does no more: the page index stays 0 and
    // the editor can open the picker again.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(b.PageCtrl()->currentIndex(), 0);
    EXPECT_FALSE(picker->isVisible());
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    picker->setCurrentItem(name);
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->toPlainText(), "t.name + y\nz");
    EXPECT_EQ(editor->textCursor().position(), 6);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(whereText(), "(t.id = t.name + y z)");
    EXPECT_EQ(spot(p, "1.", 5)->Text(), "t.name + y z");

    // Esc in the picker inserts nothing; the whole text after the selection stays.
    const QString tail(1500, QLatin1Char('q'));
    click(p, spot(p, "1.", 5));
    editor->setPlainText("a" + tail);
    c = editor->textCursor();
    c.setPosition(0);
    c.setPosition(1, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_EQ(editor->toPlainText(), "a" + tail);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    name = field("name");
    picker->setCurrentItem(name);
    // Brings the item into view first, since the mouse point is taken from its rectangle and must
    // lie inside the picker's viewport.
    picker->scrollToItem(name, QAbstractItemView::PositionAtCenter);
    const QPoint onName = picker->visualItemRect(name).center();
    QTest::mouseClick(picker->viewport(), Qt::LeftButton, {}, onName);
    QTest::mouseDClick(picker->viewport(), Qt::LeftButton, {}, onName);
    EXPECT_EQ(editor->toPlainText(), "t.name" + tail);
    QTest::keyClick(editor, Qt::Key_Escape);

    // A row near the panel's bottom opens the picker above the editor.
    b.SetTabHeight(170);
    // The new height has to reach the panel before the scroll ranges are worked out, and both must
    // be done before the click asks for the area's place.
    QApplication::processEvents();
    p->UpdateScrollRanges();
    click(p, spot(p, "1.", 5));
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->y() + picker->height(), editor->mapTo(&b, QPoint(0, 0)).y());
    QTest::keyClick(picker, Qt::Key_Escape);
    QTest::keyClick(editor, Qt::Key_Escape);

    // New statement text while the editor is open: the old conditions are gone, nothing is written.
    click(p, spot(p, "1.", 5));
    QTest::keyClicks(editor, "42");
    // The text typed but not confirmed belongs to a condition that no longer exists, so the 42
    // must not turn up in the new statement.
    b.SetSQL("SELECT * FROM u WHERE u.rate > 1");
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(sql(), "SELECT * FROM u WHERE (u.rate > 1)");
}

TEST_F(QBCriteria, FieldsDroppedOnConditionAreas)
{
    TQBCriterionPanel *p = load("SELECT * FROM t, u WHERE t.id = 1");
    TQBTable *u = box("u");
    QWidget *vp = p->viewport();
    // Refused on the operator: nothing changes.
    startFieldDrag(u, "t_id");
    dropOn(vp, p->AreaRect(spot(p, "1.", 3)).center());
    EXPECT_EQ(whereText(), "(t.id = 1)");
    // Taken on a value and on the left text, as a quoted qualified reference.
    startFieldDrag(u, "t_id");
    const QPoint value = p->AreaRect(spot(p, "1.", 5)).center();
    // The drag began on a box, so its moves are sent to the work area's viewport. The point over
    // the criteria page is therefore mapped through global coordinates into that widget.
    QTest::mouseMove(area()->viewport(), area()->viewport()->mapFromGlobal(vp->mapToGlobal(value)));
    EXPECT_EQ(p->DropTarget(), spot(p, "1.", 5));
    dropOn(vp, value);
    EXPECT_EQ(p->DropTarget(), nullptr);
    EXPECT_EQ(whereText(), "(t.id = u.t_id)");
    // An alias with a blank in it has to be quoted to be valid, while the plain u.t_id above is
    // written without quotes.
    b.SetSQL("SELECT * FROM t, u `my u` WHERE t.id = 1");
    page(0);
    TQBTable *mine = box("my u");
    ASSERT_NE(mine, nullptr);
    startFieldDrag(mine, "label");
    dropOn(vp, p->AreaRect(spot(p, "1.", 2)).center());
    EXPECT_EQ(whereText(), "(`my u`.label = 1)");
}

TEST_F(QBCriteria, AggregatesOfTheHavingPage)
{
    TQBCriterionPanel *h = load("SELECT t.city FROM t GROUP BY t.city HAVING SUM(t.amount) > 5", 2);
    // On this page an aggregate that is not set still shows as nine blanks. It has width and can
    // be clicked, unlike on the WHERE page.
    EXPECT_EQ(texts(row(h, "1.")), (QStringList{"SUM", "amount", ">", "         ", "5"}));
    click(h, spot(h, "1.", 4));
    const QStringList menu = items(h->AggregateMenu());
    ASSERT_FALSE(menu.isEmpty());
    // The empty first entry is the way to remove an aggregate again; choosing it below turns
    // MAX(t.amount) into t.amount.
    EXPECT_EQ(menu.first(), "");
    EXPECT_TRUE(menu.contains("AVG"));
    choose(h->AggregateMenu(), "AVG");
    EXPECT_EQ(havingText(), "(SUM(t.amount) > AVG(5))");
    click(h, spot(h, "1.", 1));
    choose(h->AggregateMenu(), "MAX");
    EXPECT_EQ(havingText(), "(MAX(t.amount) > AVG(5))");
    click(h, spot(h, "1.", 1));
    choose(h->AggregateMenu(), "");
    EXPECT_EQ(havingText(), "(t.amount > AVG(5))");
    // The value under an aggregate is written as its argument.
    click(h, spot(h, "1.", 5));
    QTest::keyClicks(h->Editor(), "t.Cost");
    QTest::keyClick(h->Editor(), Qt::Key_Return);
    EXPECT_EQ(havingText(), "(t.amount > AVG(t.Cost))");
    // The WHERE page shows no aggregate areas.
    TQBCriterionPanel *w = load("SELECT * FROM t WHERE t.id = 1");
    EXPECT_EQ(spot(w, "1.", 1)->Width, 0);
    EXPECT_EQ(spot(w, "1.", 4)->Width, 0);
}

TEST_F(QBCriteria, RowsFollowAReplacedOperatorList)
{
    TQBCriterionPanel *p = load("SELECT * FROM t WHERE t.id = 1 AND t.Cost <> 2");
    // Taken before the list changes, because a row's Operator points at an item of that list.
    // After the restore each row points into the changed list again.
    b.SaveConditionOperators();
    // The list loses "=": its row falls back to the first operator, the other keeps its own.
    b.Parser()->Operators()->Delete(0);
    b.RestoreConditionOperators();
    EXPECT_EQ(texts(row(p, "1.")), (QStringList{"t.id", "<>", "1"}));
    EXPECT_EQ(texts(row(p, "2.")), (QStringList{"t.Cost", "<>", "2"}));
    // Compares the pointers, not the captions: the row must use the list's own item, which has
    // moved from place 1 to 0.
    EXPECT_EQ(row(p, "2.")->Operator, b.Parser()->Operators()->Items(0));
}

TEST_F(QBCriteria, LooksOfButtonsRowsAndTheActiveArea)
{
    // A pale yellow unlike the other colours tested below, so that one pixel is enough to tell the
    // active row's band.
    b.Palette()->SetActiveCondition(QColorToColor(QColor(255, 255, 192)));
    TQBCriterionPanel *p = load("SELECT * FROM t WHERE t.id = 1 AND t.Cost = 2");
    click(p, spot(p, "2.", 2));
    // Paints the viewport as it is now and returns the picture for the pixel checks; a copy is
    // saved under the given name.
    const auto grab = [&](const char *Name) {
        const QImage image = p->viewport()->grab().toImage();
        image.save(QString("/tmp/qb-criteria-%1.png").arg(Name));
        return image;
    };
    TQBControl *number = spot(p, "1.", 0);
    const QRect r = p->AreaRect(number);
    // The upper and the lower edge of the number button, at its middle.
    const QPoint upper(r.center().x(), r.top() + 1);
    const QPoint lower(r.center().x(), r.bottom() - 1);
    // Flat buttons have the same gray at both edges. The other two styles are mirror images of
    // each other: one is white above and black below, the other black above and white below.
    const struct {
        TQBButtonStyle Style;
        const char *Name;
        QRgb Upper, Lower;
    } looks[] = {
        {qbsFlat, "flat", qRgb(128, 128, 128), qRgb(128, 128, 128)},
        {qbs3DLook, "3d", qRgb(255, 255, 255), qRgb(0, 0, 0)},
        {qbsRaise, "raise", qRgb(0, 0, 0), qRgb(255, 255, 255)},
    };
    for (const auto &look : looks) {
        b.Style()->SetButtonStyle(look.Style);
        QApplication::processEvents();
        const QImage image = grab(look.Name);
        // The mask drops the alpha byte, so that only red, green and blue are compared.
        EXPECT_EQ(image.pixel(upper) & 0xFFFFFF, look.Upper & 0xFFFFFF) << look.Name;
        EXPECT_EQ(image.pixel(lower) & 0xFFFFFF, look.Lower & 0xFFFFFF) << look.Name;
    }
    // Pressing a 3D button shows it sunken until the release.
    b.Style()->SetButtonStyle(qbs3DLook);
    QTest::mousePress(p->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(grab("pressed").pixel(upper) & 0xFFFFFF, qRgb(0, 0, 0) & 0xFFFFFF);
    QTest::mouseRelease(p->viewport(), Qt::LeftButton, {}, r.center());
    // Releasing the number button opens its row menu, which is closed before the next picture is
    // taken.
    p->RowMenu()->hide();
    EXPECT_EQ(grab("released").pixel(upper) & 0xFFFFFF, qRgb(255, 255, 255) & 0xFFFFFF);

    // The active row's band in the palette's colour, framed; the active area sunken.
    const QImage image = grab("active");
    const int activeTop = p->RowTop(row(p, "2."));
    // 20 pixels in from the right edge lies beyond the texts and 10 below the row's top lies
    // inside its frame, so the pixel shows the band's own colour. The press on row 1's number
    // button did not move the active area: the band is still expected on row 2.
    const QPoint band(p->viewport()->width() - 20, activeTop + 10);
    EXPECT_EQ(image.pixel(band) & 0xFFFFFF, qRgb(255, 255, 192) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(band.x(), activeTop) & 0xFFFFFF, 0u);
    EXPECT_NE(image.pixel(band.x(), p->RowTop(row(p, "1.")) + 10) & 0xFFFFFF, qRgb(255, 255, 192) & 0xFFFFFF);
    const QRect active = p->AreaRect(spot(p, "2.", 2));
    EXPECT_EQ(image.pixel(active.center().x(), active.top()) & 0xFFFFFF, qRgb(128, 128, 128) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(active.center().x(), active.bottom()) & 0xFFFFFF, qRgb(255, 255, 255) & 0xFFFFFF);
    // Without the option only the area shows it.
    b.SetOptions({});
    p->viewport()->update();
    EXPECT_NE(grab("plain").pixel(band) & 0xFFFFFF, qRgb(255, 255, 192) & 0xFFFFFF);
}

TEST_F(QBCriteria, AreasAreAsWideAsTheirTexts)
{
    // Measured once per text, numbers by their characters: as wide as the font sets them.
    TQBCriterionPanel *w = load("SELECT t.id FROM t WHERE t.id = 12345 AND (t.amount = -3.25 OR t.name = 'Ann') "
                                "AND t.Cost IN (1, 11, 111)");
    // The same face, weight and underline as the panel's rows have to be set here, or the widths
    // could not agree to the pixel.
    QFont bold(QStringLiteral("Arial"));
    bold.setBold(true);
    bold.setUnderline(true);
    const QFontMetrics metrics(bold);
    int checked = 0;
    for (const TQBCriterionRow *r : w->VisibleRows()) {
        // The number button is one row height wider than its path, so it grows with the depth of
        // the row.
        EXPECT_EQ(r->Controls[0]->Width, w->RowHeight + metrics.horizontalAdvance(r->Path())) << r->Path().toStdString();
        for (size_t i = 1; i < r->Controls.size(); ++i)
            if (r->Controls[i]->Width > 0) {
                EXPECT_EQ(r->Controls[i]->Width, metrics.horizontalAdvance(r->Controls[i]->Text()))
                    << r->Controls[i]->Text().toStdString();
                ++checked;
            }
    }
    // The statement shows 14 areas: two captions and three areas for each of four conditions. The
    // lower bound keeps the test from passing when the loop finds hardly anything to measure.
    EXPECT_GE(checked, 12);
}

} // namespace
