/*
 * Drives the dialog that adds or edits a table index against a live server, checking its controls
 * and the index the server ends up with. Tests of the controls alone show the form without a modal
 * run. Tests of a whole add or edit queue a callback with OnNextModal first, because the call that
 * opens the dialog blocks until it closes; the callback works the form, and the return value, the
 * server's catalogue and the notices are checked afterwards. Plain SQL goes through db while the
 * dialog works on database, so tables made by db need GetTables(true) before a dialog opens on
 * them.
 */
#include "editors/AddIndexF.h"
#include "editors/FieldsAddFr.h"
#include "shell/OkCancelFr.h"
#include "tests/editors/EditorDialogFixtures.h"
#include "tests/kit/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <memory>

namespace {

using modaldriver::OnNextModal;

class IndexDialogTest : public ConnectedDatabaseTest
{
protected:
    void SetUp() override
    {
        ConnectedDatabaseTest::SetUp();
        // The columns cover the cases the tests need: id is a number and the primary key, note is
        // text with a prefix index of 10 characters, and qty accepts NULL.
        db.exec("CREATE TABLE orders (id INT NOT NULL PRIMARY KEY, customer_id INT NOT NULL, note VARCHAR(40),"
                " qty INT NULL, KEY k_note (note(10))) ENGINE=InnoDB");
        db.exec("INSERT INTO orders VALUES (1, 7, 'same', 1), (2, 8, 'same', NULL)");
        database->GetTables(true);
    }

    // A dialog shown without a modal run, for the controls' own behaviour.
    std::unique_ptr<TfmAddIndex> Shown(const QString &Table)
    {
        // The caller owns the form through the returned pointer, so it has to keep that pointer
        // for as long as it uses the controls.
        std::unique_ptr<TfmAddIndex> form(CreateForm<TfmAddIndex>());
        form->SetDatabase(database);
        form->PrepareAdd(Table, QString());
        form->show();
        // EXPECT_ is used because the ASSERT_ macros need a function returning void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
    // The list stays owned by the form; the pointer is good only while the form lives.
    static TMyDualList *Chooser(TfmAddIndex *Form) { return Form->frmIndexFields->dlFieldsList; }
    // Sends key events as a user would, so the edit emits textEdited, which setText does not.
    // Select all and Delete clear the old text first, so Text replaces it and is not appended.
    static void Type(QLineEdit *Edit, const QString &Text)
    {
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
    }
};

TEST_F(IndexDialogTest, TheNameFollowsTheFirstColumnUntilTyped)
{
    auto form = Shown("orders");
    EXPECT_EQ(form->windowTitle(), "Add Index for orders");
    EXPECT_EQ(form->edName->text(), "");
    // The name follows whichever column is first on the right: customer_id here, then note once
    // customer_id is excluded below and note moves up to first place.
    Include(Chooser(form.get()), "customer_id");
    EXPECT_EQ(form->edName->text(), "customer_id");
    Include(Chooser(form.get()), "note");
    Include(Chooser(form.get()), "qty");
    EXPECT_EQ(form->edName->text(), "customer_id") << "more columns keep the name";
    Exclude(Chooser(form.get()), "customer_id");
    EXPECT_EQ(form->edName->text(), "note") << "the next column names the index";
    Exclude(Chooser(form.get()), "qty");
    EXPECT_EQ(form->edName->text(), "note") << "excluding a later column changes nothing";

    // Primary takes the name box over; unchecking gives the typed name back.
    Type(form->edName, "by_note");
    QTest::mouseClick(form->chPrimary, Qt::LeftButton);
    EXPECT_EQ(form->edName->text(), "PRIMARY");
    EXPECT_FALSE(form->edName->isEnabled());
    QTest::mouseClick(form->chPrimary, Qt::LeftButton);
    EXPECT_EQ(form->edName->text(), "by_note");
    EXPECT_TRUE(form->edName->isEnabled());

    // The server's identifier length, not 31.
    Type(form->edName, QString(70, QLatin1Char('n')));
    // 70 keys are sent and 64 characters stay, so the last six are refused by the edit.
    EXPECT_EQ(form->edName->text().size(), 64);
}

TEST_F(IndexDialogTest, KindBoxesExcludeEachOther)
{
    auto form = Shown("orders");
    struct Step {
        QCheckBox *click;
        bool unique, fulltext, primary; // enabled afterwards
    };
    // The steps build on each other, since each click toggles a box as the earlier rows left it;
    // they can't be reordered. After the third row Unique is off, yet Primary alone still keeps
    // Fulltext disabled; only the fourth, with both off, enables it again.
    const Step steps[] = {
        {form->chUnique, true, false, true},   // Unique on
        {form->chPrimary, true, false, true},  // Primary on too
        {form->chUnique, true, false, true},   // Unique off, Primary still on
        {form->chPrimary, true, true, true},   // both off
        {form->chFulltext, false, true, false}, // Fulltext on
        {form->chFulltext, true, true, true},  // off again
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        QTest::mouseClick(steps[i].click, Qt::LeftButton);
        EXPECT_EQ(form->chUnique->isEnabled(), steps[i].unique);
        EXPECT_EQ(form->chFulltext->isEnabled(), steps[i].fulltext);
        EXPECT_EQ(form->chPrimary->isEnabled(), steps[i].primary);
    }
}

TEST_F(IndexDialogTest, TheLengthBoxServesTextColumnsOnly)
{
    auto form = Shown("orders");
    Include(Chooser(form.get()), "id");
    Include(Chooser(form.get()), "note");
    // The right list and Parts share the order of inclusion: index 0 is id, index 1 is note.
    QTreeWidget *right = Chooser(form.get())->RightList();
    right->setCurrentItem(right->topLevelItem(0));
    EXPECT_FALSE(form->edLength->isEnabled()) << "INTEGER";
    EXPECT_FALSE(form->laLength->isEnabled());
    right->setCurrentItem(right->topLevelItem(1));
    EXPECT_TRUE(form->edLength->isEnabled()) << "VARCHAR";
    EXPECT_TRUE(form->laLength->isEnabled());
    form->edLength->setValue(12);
    // 12 goes in first so that -5 is a real change. The box clamps it to 0, and that 0 has to
    // reach the entry in Parts, not just the control.
    form->edLength->setValue(-5);
    EXPECT_EQ(form->edLength->value(), 0);
    EXPECT_EQ(form->Parts.at(1).Length, 0);
    // Selecting id must load the box with id's 0 without writing that 0 into note's entry;
    // otherwise the 12 would be lost on the way back.
    form->edLength->setValue(12);
    right->setCurrentItem(right->topLevelItem(0));
    EXPECT_EQ(form->edLength->value(), 0);
    right->setCurrentItem(right->topLevelItem(1));
    EXPECT_EQ(form->edLength->value(), 12) << "each column keeps its own length";
}

TEST_F(IndexDialogTest, OkNeedsANameAndAColumnThenCreatesTheIndex)
{
    // Created before the dialog opens, because each refusal shows a modal box that would hold up
    // the click until something answers it.
    MessageBoxes boxes(mrOk);
    OnNextModal<TfmAddIndex>([this, &boxes](TfmAddIndex *form) {
        // The last argument matches the total of texts collected by then. The texts are not
        // cleared between clicks, so the second refusal is read at index 1.
        ClickAndSettle(form->frmOkCancel->buOK, &boxes, 1);
        EXPECT_EQ(boxes.texts, QStringList{"Index must have a Name"});
        Type(form->edName, "by_qty");
        ClickAndSettle(form->frmOkCancel->buOK, &boxes, 2);
        EXPECT_EQ(boxes.texts.value(1), "You have to add at least one column to the index");
        Include(Chooser(form), "qty");
        Include(Chooser(form), "note");
        EXPECT_EQ(form->edName->text(), "by_qty") << "a typed name stays";
        QTreeWidget *right = Chooser(form)->RightList();
        // The length box edits the selected column, so note has to be selected before 5 is
        // entered.
        right->setCurrentItem(right->topLevelItem(1));
        form->edLength->setValue(5);
        QTest::mouseClick(form->frmOkCancel->buOK, Qt::LeftButton);
    });
    EXPECT_TRUE(AddTableIndex("orders", QString(), database));
    EXPECT_EQ(boxes.texts.size(), 2);
    // An entry reads name, then 1 for an index that allows duplicates or 0 for a unique one, then
    // the columns in index order.
    EXPECT_TRUE(ServerIndices("orders").contains("by_qty:1:qty,note"));
    // SUB_PART is the length of the indexed prefix, so the 5 entered in the dialog must come back
    // here.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT SUB_PART FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = '%1'"
                                       " AND INDEX_NAME = 'by_qty' AND COLUMN_NAME = 'note'")
                            .arg(db.name())),
              "5");
    EXPECT_EQ(notices, QStringList{"orders/1/3"});
}

TEST_F(IndexDialogTest, EditingShowsTheIndexAndARefusalKeepsTheOldOne)
{
    MessageBoxes boxes(mrOk);
    OnNextModal<TfmAddIndex>([&boxes](TfmAddIndex *form) {
        EXPECT_EQ(form->windowTitle(), "Edit Index k_note...");
        EXPECT_EQ(form->edName->text(), "k_note");
        EXPECT_TRUE(form->edName->isEnabled());
        EXPECT_EQ(Captions(Chooser(form)->RightList()), QStringList{"note"});
        EXPECT_EQ(form->Parts.at(0).Length, 10) << "the prefix length comes along";
        EXPECT_EQ(form->edLength->value(), 10);
        // The rows share a note: a unique index over them is refused.
        QTest::mouseClick(form->chUnique, Qt::LeftButton);
        ClickAndSettle(form->frmOkCancel->buOK, &boxes, 1);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains("Duplicate entry")) << boxes.texts[0].toStdString();
        EXPECT_TRUE(form->isVisible()) << "the dialog stays open";
        QTest::mouseClick(form->frmOkCancel->buCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(EditTableIndex("orders", "k_note", database));
    // After the refusal k_note is there and still not unique, and since nothing changed in the
    // end, no notice is sent.
    EXPECT_TRUE(ServerIndices("orders").contains("k_note:1:note"));
    EXPECT_TRUE(notices.isEmpty());
    // No callback is queued for this call: a dialog that did open would wait with nobody to close
    // it.
    EXPECT_FALSE(EditTableIndex("orders", "missing", database)) << "nothing shown for a missing index";
}

TEST_F(IndexDialogTest, ThePrimaryKeyAndANullableColumn)
{
    std::unique_ptr<TfmAddIndex> form(CreateForm<TfmAddIndex>());
    form->SetDatabase(database);
    // Fatal on failure, since the checks below would otherwise read a form that was never filled.
    ASSERT_TRUE(form->PrepareEdit("orders", "PRIMARY"));
    EXPECT_EQ(form->edName->text(), "PRIMARY");
    EXPECT_FALSE(form->edName->isEnabled());
    EXPECT_TRUE(form->chPrimary->isChecked());
    EXPECT_FALSE(form->chFulltext->isEnabled());

    db.exec("CREATE TABLE loose (a INT NULL)");
    database->GetTables(true);
    MessageBoxes boxes(mrOk);
    // Records the statements sent while the dialog runs. Finding no ALTER among them shows that
    // the NULL column is refused before the server is asked.
    MonitorLog log;
    OnNextModal<TfmAddIndex>([&boxes](TfmAddIndex *form) {
        Include(Chooser(form), "a");
        QTest::mouseClick(form->chPrimary, Qt::LeftButton);
        ClickAndSettle(form->frmOkCancel->buOK, &boxes, 1);
        EXPECT_EQ(boxes.texts, QStringList{"All parts of a PRIMARY KEY must be NOT NULL; If you need NULL in any key, "
                                           "use UNIQUE instead"});
        EXPECT_TRUE(form->isVisible());
        QTest::mouseClick(form->frmOkCancel->buCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(AddTableIndex("loose", QString(), database));
    for (const QString &sql : log.Sent())
        EXPECT_FALSE(sql.startsWith("ALTER")) << sql.toStdString();
    EXPECT_TRUE(ServerIndices("loose").isEmpty());
}

TEST_F(IndexDialogTest, AnOldIndexThatCannotBeCreatedAgainIsReported)
{
    // The column goes away between the dialog and its commit: the changed index is refused, and
    // so is the old one's re-creation.
    db.exec("CREATE TABLE t3 (a INT, b INT, KEY k (a))");
    database->GetTables(true);
    int commits = 0;
    // Runs before each commit. On the first it drops column a, and k goes with it, as a was its
    // only column. The changed index on a and b then fails, and so does re-creating k on a: two
    // commits, two message boxes, and no index left on t3.
    repository.OnBeforeCommit = [this, &commits](TMetaObject *, bool &) {
        if (commits++ == 0)
            database->ExecSQL("ALTER TABLE t3 DROP COLUMN a");
    };
    MessageBoxes boxes(mrOk);
    OnNextModal<TfmAddIndex>([&boxes](TfmAddIndex *form) {
        Include(Chooser(form), "b");
        ClickAndSettle(form->frmOkCancel->buOK, &boxes, 2);
        ASSERT_EQ(boxes.texts.size(), 2);
        EXPECT_TRUE(boxes.texts[1].startsWith("The index k was dropped and could not be created again:"))
            << boxes.texts[1].toStdString();
        QTest::mouseClick(form->frmOkCancel->buCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(EditTableIndex("t3", "k", database));
    EXPECT_EQ(commits, 2);
    EXPECT_TRUE(ServerIndices("t3").isEmpty());
}

TEST_F(IndexDialogTest, ParametersPresetANewIndex)
{
    OnNextModal<TfmAddIndex>([](TfmAddIndex *form) {
        EXPECT_EQ(Captions(Chooser(form)->RightList()), (QStringList{"note", "qty"}));
        EXPECT_EQ(form->edName->text(), "note");
        EXPECT_TRUE(form->chUnique->isChecked());
        EXPECT_FALSE(form->chFulltext->isEnabled());
        QTest::mouseClick(form->frmOkCancel->buOK, Qt::LeftButton);
    });
    QString name;
    // The column list is one string, split at the comma with the space dropped, so "note, qty"
    // preselects two columns in that order. The last flag ticks Unique, which disables Fulltext
    // just as a click does.
    const TIndexParams params{QStringLiteral("orders"), QStringLiteral("note, qty"), false, false, true};
    EXPECT_TRUE(AddIndexWithParams(name, database, params));
    // The caller's variable receives the name the index was created under, here the one taken from
    // the first column.
    EXPECT_EQ(name, "note");
    EXPECT_TRUE(ServerIndices("orders").contains("note:0:note,qty"));
    EXPECT_EQ(notices, QStringList{"orders/1/3"});
}

} // namespace
