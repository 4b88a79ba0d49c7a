/*
 * Drives the values list widget through its buttons, its editor and a mouse drag, then the modal
 * dialog around it. A list goes in as comma-separated text through LoadValues and comes back
 * through GetValues, so order and content are checked in one string. Button states are read
 * between steps because they depend on the focused row and the editor text. For the dialog a
 * handler is registered first, since it has to press OK or Cancel while ShowValuesEditor is still
 * running.
 */
#include "editors/ValuesEditorF.h"
#include "shell/OkCancelFr.h"
#include "tests/kit/ModalDriver.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QStringList Rows(const TValuesFrame &f)
{
    QStringList out;
    for (int i = 0; i < f.tlValues->topLevelItemCount(); ++i)
        out << f.tlValues->topLevelItem(i)->text(0);
    return out;
}

// Row must exist: topLevelItem gives null past the end, and a null current item leaves no row
// focused.
void Focus(TValuesFrame &f, int Row)
{
    f.tlValues->setCurrentItem(f.tlValues->topLevelItem(Row));
}

TEST(ValuesFrame, UpDownAndDragMoveTheFocusedValue)
{
    TValuesFrame f;
    f.LoadValues("a,b,c");
    ASSERT_EQ(Rows(f), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(f.tlValues->currentItem()->text(0), "a");
    EXPECT_FALSE(f.buUp->isEnabled());

    Focus(f, 2);
    EXPECT_FALSE(f.buDown->isEnabled());
    // The focus has to travel with the value for the second click to move it again: a,b,c becomes
    // a,c,b and then c,a,b.
    f.buUp->click();
    f.buUp->click();
    EXPECT_EQ(f.GetValues(), "c,a,b");
    EXPECT_EQ(f.tlValues->currentItem()->text(0), "c");
    EXPECT_FALSE(f.buUp->isEnabled());

    // The second-to-last value moved down is last.
    Focus(f, 1);
    f.buDown->click();
    EXPECT_EQ(f.GetValues(), "c,b,a");

    // A drag of the first row onto the last puts it there.
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QWidget *view = f.tlValues->viewport();
    // Both points are in viewport coordinates, as the mouse events need, and are taken before the
    // press while the rows still stand in their old order.
    const QPoint from = f.tlValues->visualItemRect(f.tlValues->topLevelItem(0)).center();
    const QPoint to = f.tlValues->visualItemRect(f.tlValues->topLevelItem(2)).center();
    Focus(f, 0);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, from + QPoint(0, 8));
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    // Taking "c" out of c,b,a and putting it last gives b,a,c; a plain swap of the two rows would
    // give a,b,c.
    EXPECT_EQ(f.GetValues(), "b,a,c");
    EXPECT_EQ(f.tlValues->currentItem()->text(0), "c");
}

TEST(ValuesFrame, AddTakesOnlyANewNonEmptyValueAndReplaceAndRemoveWorkOnTheFocusedRow)
{
    TValuesFrame f;
    f.LoadValues("a,b");
    struct Case {
        QString text;
        bool add, replace;
    };
    // The focused row is "a".
    const Case cases[] = {{"", false, false}, {"a", false, false}, {"b", false, true}, {"B", true, true}, {"c", true, true}};
    // "b" is already in the other row, so Add is off, yet it differs from the focused "a", so
    // Replace is on. "B" counts as new because case matters.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        f.SetEditorText(c.text);
        EXPECT_EQ(f.buAdd->isEnabled(), c.add);
        EXPECT_EQ(f.buReplace->isEnabled(), c.replace);
    }
    f.SetEditorText("B");
    f.buAdd->click();
    EXPECT_EQ(f.GetValues(), "a,b,B");
    EXPECT_EQ(f.EditorText(), "");
    EXPECT_FALSE(f.buAdd->isEnabled());

    Focus(f, 1);
    EXPECT_EQ(f.EditorText(), "b"); // the focused value comes into the editor
    f.SetEditorText("x");
    f.buReplace->click();
    EXPECT_EQ(f.GetValues(), "a,x,B");
    // Replace leaves the focus on row 1, so Remove takes "x".
    f.buRemove->click();
    EXPECT_EQ(f.GetValues(), "a,B");

    // Quoted lists come and go with their quotes.
    f.Quoted = true;
    f.LoadValues("'it''s','b'");
    EXPECT_EQ(Rows(f), (QStringList{"it's", "b"}));
    EXPECT_EQ(f.GetValues(), "'it''s','b'");
}

TEST(ValuesFrame, TheValueKindChoosesTheEditor)
{
    TValuesFrame f;
    f.SetValueKind(6);
    auto *list = qobject_cast<QComboBox *>(f.ValueEditor());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 0); // an empty pick list gives an empty drop-down
    // The combo box fetched earlier is checked again, so the pick list must fill the existing
    // editor, not one made anew.
    f.SetPickList({"x", "y"});
    EXPECT_EQ(list->count(), 2);
    EXPECT_FALSE(list->isEditable());

    const struct {
        int kind;
        const char *editor;
        QString value;
    } kinds[] = {{0, "QSpinBox", "42"}, {1, "QSpinBox", "-7"}, {2, "QDateEdit", "2024-02-29"},
                 {4, "QDateEdit", "1999-12-31"}, {3, "QTimeEdit", "13:45:10"}, {5, "QLineEdit", "text"},
                 {9, "QLineEdit", "other"}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        f.SetValueKind(k.kind);
        EXPECT_STREQ(f.ValueEditor()->metaObject()->className(), k.editor);
        // Each value must come back in the same spelling. A QSpinBox starts with the range 0 to
        // 99, so "-7" survives only where the editor has widened it.
        f.SetEditorText(k.value);
        EXPECT_EQ(f.EditorText(), k.value);
    }
}

TEST(ValuesEditor, OkReturnsTheEditedListAndCancelTheOneGiven)
{
    QString result;
    modaldriver::OnNextModal<TfmValuesEditor>([](TfmValuesEditor *d) {
        EXPECT_EQ(d->windowTitle(), "Values List");
        Focus(*d->fmValues, 2);
        d->fmValues->buUp->click();
        d->fmValues->buUp->click();
        d->fmButtons->buOK->click();
    });
    EXPECT_TRUE(ShowValuesEditor("a,b,c", "", "Value", "Values", "Values List", 5, false, 12, result));
    EXPECT_EQ(result, "c,a,b");

    modaldriver::OnNextModal<TfmValuesEditor>([](TfmValuesEditor *d) {
        // The pick list fills the drop-down of kind 6.
        auto *list = qobject_cast<QComboBox *>(d->fmValues->ValueEditor());
        EXPECT_EQ(list ? list->count() : -1, 3);
        d->fmValues->SetEditorText("t3");
        d->fmValues->buAdd->click();
        d->fmButtons->buCancel->click();
    });
    EXPECT_FALSE(ShowValuesEditor("t1", "t1,t2,t3", "Union Table", "Union Tables", "Union Tables List", 6, false, 2, result));
    // result still held "c,a,b" from the first dialog, so "t1" shows that Cancel writes the given
    // list back, without the added "t3".
    EXPECT_EQ(result, "t1");
}

} // namespace
