// The New Object dialog: its database and lists, the name of a copy, and its result.
#include "editors/wizards/NewObjectF.h"

#include "kit/SohoEdit.h"
#include "platform/bars/Bars.h"
#include "shell/OkCancelFr.h"
#include "tests/editors/EditorDialogFixtures.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

using NewObjectTest = ConnectedDatabaseTest;

// Selects the entry of a list that carries Text.
void Choose(QListWidget *List, const QString &Text)
{
    // A failed ASSERT here returns from this helper only, not from the test, so the caller goes on
    // with its old selection. The exact match and the count of one refuse both a missing entry and
    // a doubled one.
    const auto found = List->findItems(Text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << Text.toStdString();
    // Qt keeps the current item and the selected items apart, so both are set; the code under test
    // may then read either.
    List->setCurrentItem(found.first());
    found.first()->setSelected(true);
}

QStringList Texts(const QListWidget *List)
{
    QStringList out;
    for (int i = 0; i < List->count(); ++i)
        out << List->item(i)->text();
    return out;
}

// An input-dialog step: checks the proposed name, then types Name and confirms (or cancels).
std::function<void(QDialog *)> Name(const QString &Proposed, const QString &Name, bool Confirm = true)
{
    // The texts are captured by value because the step runs later, when the dialog is open and the
    // arguments of this call are gone.
    return [Proposed, Name, Confirm](QDialog *Dialog) {
        auto *edit = Dialog->findChild<TsohoEdit *>(QStringLiteral("Edit"));
        ASSERT_NE(edit, nullptr) << Dialog->objectName().toStdString();
        EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("New Object..."));
        EXPECT_EQ(edit->text(), Proposed);
        edit->setText(Name);
        // The dialog is closed with the result code directly, so no button of the input box is
        // involved.
        Dialog->done(Confirm ? mrOk : mrCancel);
    };
}

std::function<void(QDialog *)> Message(const QString &Text)
{
    return [Text](QDialog *Dialog) {
        auto *label = Dialog->findChild<QLabel *>(QStringLiteral("Message"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), Text);
        Dialog->done(mrOk);
    };
}

TEST_F(NewObjectTest, NoConnectedDatabaseGivesEmptyListsAndFalse)
{
    // The disconnect must come before the dialog opens, as the lists are expected to be empty from
    // the start.
    database->Disconnect();
    int type = 0;
    bool duplicate = false;
    QString source, name;
    // Starting from a real database makes the null check at the end meaningful: the call itself
    // must have cleared it.
    TMyDatabase *chosen = database;
    const bool result = modaldriver::WhileModal<TfmNewObject>(
        [](TfmNewObject *Form) {
            EXPECT_EQ(Form->cbDatabases->count(), 0);
            EXPECT_EQ(Form->lvDupl->count(), 0);
            EXPECT_EQ(Texts(Form->lvNew), (QStringList{"Table", "User-definable function"}));
            EXPECT_EQ(Form->Pages->currentWidget(), Form->tsNew);
            Choose(Form->lvNew, QStringLiteral("Table"));
            // OK is pressed with an entry chosen, so the false result comes from having no
            // database and not from an empty choice.
            Form->frmOkCancel->buOK->click();
        },
        [&] { return ShowNewObjectDialog(type, duplicate, source, name, chosen); });
    EXPECT_FALSE(result);
    EXPECT_EQ(chosen, nullptr);
}

TEST_F(NewObjectTest, NewFunctionFromTheCurrentPage)
{
    int type = 0;
    // The flag starts as true, the opposite of the expected value, to prove that the dialog writes
    // it.
    bool duplicate = true;
    QString source, name;
    TMyDatabase *chosen = nullptr;
    const bool result = modaldriver::WhileModal<TfmNewObject>(
        [](TfmNewObject *Form) {
            EXPECT_EQ(Form->Pages->currentWidget(), Form->tsExisting) << "the duplicate page first";
            EXPECT_EQ(Form->cbDatabases->currentText(), QStringLiteral("ed [%1]").arg(Form->GetDatabase()->GetName()));
            // OK without a chosen entry does nothing.
            Form->Pages->setCurrentWidget(Form->tsNew);
            // The selection is cleared explicitly so that the first OK really has no chosen entry,
            // whatever the page selects by itself.
            Form->lvNew->clearSelection();
            Form->frmOkCancel->buOK->click();
            // The event loop runs for 20 ms, so a close that was merely queued would have happened
            // before the visibility check.
            QTest::qWait(20);
            EXPECT_TRUE(Form->isVisible());
            Choose(Form->lvNew, QStringLiteral("User-definable function"));
            Form->frmOkCancel->buOK->click();
        },
        [&] { return ShowNewObjectDialog(type, duplicate, source, name, chosen); });
    EXPECT_TRUE(result);
    // Functions are type 2; the copy test below gets 1 for a table.
    EXPECT_EQ(type, 2);
    EXPECT_FALSE(duplicate);
    EXPECT_EQ(chosen, database);
}

TEST_F(NewObjectTest, CopyNameIsProposedAgainAfterARejectedOne)
{
    db.exec("CREATE TABLE t1 (id INT)");
    db.exec("CREATE TABLE t2 (id INT)");
    // The form is not run modally here. The test calls the OK handler itself and reads the result
    // from the form's fields.
    TfmNewObject form;
    form.Create();
    form.Pages->setCurrentWidget(form.tsExisting);
    EXPECT_EQ(Texts(form.lvDupl), (QStringList{"t1", "t2"}));
    EXPECT_EQ(form.laObjType->text(), QStringLiteral("Tables"));
    Choose(form.lvDupl, QStringLiteral("t1"));

    // Cancel in the name box leaves the dialog as it was.
    shellfixtures::AnswerDialogs({Name("t1_new", "x", false)}, [&] {
        form.OkCancelFrame1OKClick();
        return 0;
    });
    EXPECT_EQ(form.ModalResult(), mrNone);
    // ObjectType still holds -1, so a cancelled name box has not stored a half-finished answer.
    EXPECT_EQ(form.ObjectType, -1);

    // A taken name is refused and the proposal starts again; a name differing only in case is taken.
    shellfixtures::AnswerDialogs({Name("t1_new", "t2"), Message("Object \"t2\" already exists!"), Name("t1_new", "T2")},
                                 [&] {
                                     // One call of the handler goes through all three dialogs: t2
                                     // is typed and refused with a message, then the box returns
                                     // with t1_new, not with the refused t2. T2 passes although t2
                                     // exists, so the comparison is case-sensitive.
                                     form.OkCancelFrame1OKClick();
                                     return 0;
                                 });
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_EQ(form.ObjectType, 1);
    EXPECT_TRUE(form.Duplicate);
    EXPECT_EQ(form.SourceName, QStringLiteral("t1"));
    EXPECT_EQ(form.NewName, QStringLiteral("T2"));
    EXPECT_EQ(form.ResultDatabase, database);
}

TEST_F(NewObjectTest, EachPressOfTablesReadsTheTablesAgain)
{
    db.exec("CREATE TABLE first_one (id INT)");
    // A view is never copied as a table.
    db.exec("CREATE VIEW a_view AS SELECT id FROM first_one");
    TfmNewObject form;
    form.Create();
    EXPECT_TRUE(form.bbTables->Down());
    EXPECT_EQ(form.ObjectsBar->DockingStyle(), dsLeft);
    EXPECT_FALSE(form.ObjectsBar->AllowClose());
    EXPECT_EQ(Texts(form.lvDupl), QStringList{"first_one"});

    // The monitor starts after Create, so the statements of the first listing are not in its log.
    MonitorLog monitor;
    form.bbUDFs->trigger();
    EXPECT_TRUE(form.bbUDFs->Down());
    EXPECT_FALSE(form.bbTables->Down()) << "one button of the group is down";
    EXPECT_TRUE(monitor.Sent().isEmpty()) << "functions are listed as loaded";
    EXPECT_EQ(form.laObjType->text(), QStringLiteral("UDFs"));

    db.exec("CREATE TABLE second_one (id INT)");
    // The first press switches back from the functions, the second hits a button that is already
    // down. Both must query the server.
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        // The log keeps growing, so each press is compared with the count taken just before it.
        const qsizetype before = monitor.Sent().size();
        form.bbTables->trigger();
        EXPECT_GT(monitor.Sent().size(), before) << "read from the server";
        // The table second_one was created without telling the form, so it can appear only through
        // a fresh read.
        EXPECT_EQ(Texts(form.lvDupl), (QStringList{"first_one", "second_one"}));
    }
}

} // namespace
