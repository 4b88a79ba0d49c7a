/*
 * Checks the dialog that asks for a statement's parameter values, both shown directly and run
 * modally. The direct tests build a DbParams list, hand it to ShownDialog, drive the row editors
 * found by object name, and read the widgets or call WriteBack to see typed values land in that
 * same list. Tests that expect a modal run register their handler with OnNextModal before the call
 * that opens the dialog, because that call returns only once the handler has closed it. The last
 * test uses the database server and follows the entered values through RequestParams into the rows
 * a query fetches.
 */
#include "tests/sql/DataViewFixtures.h"

#include "kit/SohoBtns.h"
#include "kit/SohoCheckBox.h"
#include "kit/SohoEdit.h"
#include "kit/SohoMessageDlg.h"
#include "platform/db/DbParams.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/OkCancelFr.h"
#include "sql/InputParamsF.h"
#include "tests/kit/ModalDriver.h"
#include "tests/sql/MemoFixtures.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <memory>

using dataviewfixtures::DataViewTest;

namespace {

// The dialog for a parameter list, shown without a modal run so that a test can look at it.
struct ShownDialog {
    explicit ShownDialog(DbParams &params) : form(CreateForm<TfmInputParams>(nullptr))
    {
        // The dialog holds the list by address, so the caller's list must outlive this object;
        // declare it first, as the tests do. It is set before show, so that the dialog has its
        // parameters when it appears.
        form->Params = &params;
        form->show();
    }
    ~ShownDialog() { form->hide(); }

    // The row's zero-based index is part of the object name, as in cbNull2 or dte2. These lookups
    // give null when the row has no child of that name and type, so a test must know which editor
    // its parameter type gets.
    TsohoCheckBox *NullBox(int index) const { return form->Rows()->findChild<TsohoCheckBox *>(QStringLiteral("cbNull%1").arg(index)); }
    TsohoEdit *Edit(int index) const { return form->Rows()->findChild<TsohoEdit *>(QStringLiteral("edParam%1").arg(index)); }
    TfrmDateTime *DateTime(int index) const { return form->Rows()->findChild<TfrmDateTime *>(QStringLiteral("dte%1").arg(index)); }

    std::unique_ptr<TfmInputParams> form;
};

// One text value, one 64-bit integer and one date-time that has a type but no value. The tests
// rely on these standing at 0, 1 and 2, and append their own parameters from index 3 on.
DbParams threeParams()
{
    DbParams params;
    params.Add(QStringLiteral("name")).SetValue(QStringLiteral("ann"));
    params.Add(QStringLiteral("n")).SetValue(QVariant(qint64(5)));
    params.Add(QStringLiteral("at")).SetDataType(DbFieldType::DateTime);
    return params;
}

} // namespace

TEST(InputParams, NoParametersShowNoDialog)
{
    DbParams none;
    // A dialog would run its own event loop, where this timer would find it.
    QWidget *shown = nullptr;
    QTimer::singleShot(0, [&shown] {
        shown = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QDialog *>(shown))
            dialog->done(mrCancel);
    });
    EXPECT_TRUE(ShowInputParams(none));
    // The timer has to fire before the test ends, because its lambda writes to a local variable.
    // Running it here, after the call returned, finds no modal widget.
    QTest::qWait(20);
    EXPECT_EQ(shown, nullptr);
}

TEST(InputParams, RowsByTypeWithNullBoxesAndGeometry)
{
    DbParams params = threeParams();
    // With neither type nor value, this row gets a plain text editor and a ticked Null box.
    params.Add(QStringLiteral("a_much_longer_parameter_name"));
    ShownDialog d(params);
    TfmInputParams *f = d.form.get();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Input Parameters "));
    EXPECT_EQ(f->size(), QSize(535, 346));
    memofixtures::SaveShot(f->grab().toImage(), QStringLiteral("input-params.png"));

    // Name column: the longest name plus 10, whatever the others.
    const int longest = f->fontMetrics().horizontalAdvance(QStringLiteral("a_much_longer_parameter_name"));
    EXPECT_EQ(f->LabelWidth, longest + 10);
    // Direct children only, so that a label nested inside a row's editor would not be counted with
    // the four names.
    const QList<QLabel *> labels = f->Rows()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(labels.size(), 4);
    for (QLabel *label : labels)
        EXPECT_EQ(label->width(), longest + 10);

    // Editors by type: text, number (with the calculator), date-time frame, text.
    ASSERT_TRUE(d.Edit(0) && d.Edit(1) && d.DateTime(2) && d.Edit(3));
    EXPECT_TRUE(d.Edit(0)->isVisible() && d.NullBox(0)->isVisible() && labels[0]->isVisible());
    EXPECT_EQ(d.Edit(0)->ValueKind(), vkString);
    EXPECT_EQ(d.Edit(1)->ValueKind(), vkFloat);
    EXPECT_TRUE(d.Edit(1)->RightControl());
    EXPECT_EQ(d.Edit(0)->text(), QStringLiteral("ann"));
    EXPECT_EQ(d.Edit(1)->text(), QStringLiteral("5"));
    // The editor stands 10 to the right of its Null box.
    EXPECT_EQ(d.Edit(0)->x(), d.NullBox(0)->x() + d.NullBox(0)->width() + 10);
    EXPECT_EQ(d.Edit(0)->y(), d.NullBox(0)->y());

    // Values unchecked; parameters without a value checked, with an empty editor.
    EXPECT_FALSE(d.NullBox(0)->Checked());
    EXPECT_FALSE(d.NullBox(1)->Checked());
    EXPECT_TRUE(d.NullBox(2)->Checked());
    EXPECT_TRUE(d.NullBox(3)->Checked());
    EXPECT_EQ(d.DateTime(2)->GetDateTime(), 0.0);
    // The value alone reads 0.0 for an unset date, so the text is checked too: the box must be
    // blank, not show a date for zero.
    EXPECT_TRUE(d.DateTime(2)->DateEdit->text().isEmpty());
}

TEST(InputParams, EditorsAndNullBoxesFollowEachOther)
{
    DbParams params = threeParams();
    ShownDialog d(params);

    // Typing unchecks; checking empties the editor and stays checked.
    d.Edit(0)->setText(QStringLiteral("bob"));
    EXPECT_FALSE(d.NullBox(0)->Checked());
    d.NullBox(0)->SetChecked(true);
    // Ticking the box also changes the editor's text to empty. That change must not count as
    // typing, or the box would clear itself again.
    EXPECT_TRUE(d.NullBox(0)->Checked());
    EXPECT_EQ(d.Edit(0)->text(), QString());
    d.NullBox(0)->SetChecked(false);
    // Unticking does not bring the old text back; the row now stands for an empty string instead
    // of NULL.
    EXPECT_EQ(d.Edit(0)->text(), QString());

    // The same for a date-time row, from either box.
    TfrmDateTime *dt = d.DateTime(2);
    dt->DateEdit->SetAsDate(EncodeDate(2024, 3, 5));
    EXPECT_FALSE(d.NullBox(2)->Checked());
    d.NullBox(2)->SetChecked(true);
    EXPECT_TRUE(d.NullBox(2)->Checked());
    EXPECT_EQ(dt->GetDate(), 0.0);
    dt->TimeEdit->SetAsTime(0.5);
    // A time alone is enough to make the row non-null, although the date was emptied just before.
    EXPECT_FALSE(d.NullBox(2)->Checked());
}

TEST(InputParams, ThreeQuartersOfADayShowsSixInTheEvening)
{
    DbParams params;
    params.Add(QStringLiteral("at")).SetValue(QDateTime(QDate(2021, 6, 1), QTime(18, 0)));
    ShownDialog d(params);
    TfrmDateTime *dt = d.DateTime(0);
    ASSERT_TRUE(dt);
    EXPECT_EQ(ValueToDate(dt->GetDate()), QDate(2021, 6, 1));
    // The time box reads back as shown: six in the evening, in the locale's form.
    EXPECT_DOUBLE_EQ(dt->TimeEdit->AsTime(), 0.75);
    EXPECT_EQ(ValueToTime(dt->TimeEdit->AsTime()), QTime(18, 0));
    EXPECT_FALSE(dt->TimeEdit->text().isEmpty());
    EXPECT_FALSE(d.NullBox(0)->Checked());
}

TEST(InputParams, OkWritesTypedValuesBack)
{
    DbParams params = threeParams();
    params.Add(QStringLiteral("fresh"));
    params.Add(QStringLiteral("count")).SetDataType(DbFieldType::Integer);
    params.Add(QStringLiteral("gone")).SetValue(QStringLiteral("x"));
    ShownDialog d(params);
    d.Edit(0)->setText(QStringLiteral("carl"));
    d.Edit(1)->setText(QStringLiteral("7"));
    d.DateTime(2)->DateEdit->SetAsDate(EncodeDate(2024, 3, 5));
    d.DateTime(2)->TimeEdit->SetAsTime(TimeToValue(QTime(13, 30)));
    d.Edit(3)->setText(QStringLiteral("plain"));
    d.Edit(4)->setText(QStringLiteral("12"));
    // Row 5 held "x", so this covers a value being replaced by NULL, not a row that was empty from
    // the start.
    d.NullBox(5)->SetChecked(true);
    d.form->WriteBack();

    EXPECT_EQ(params.At(0).Value(), QVariant(QStringLiteral("carl")));
    // A number stays a number; a fresh numeric row gives one; a fresh date-time row a date-time.
    EXPECT_EQ(params.At(1).Value().typeId(), QMetaType::LongLong);
    // The parameter began as a qint64, and the typed text "7" must come back as that type, not as
    // a string.
    EXPECT_EQ(params.At(1).Value().toLongLong(), 7);
    EXPECT_EQ(params.At(2).Value(), QVariant(QDateTime(QDate(2024, 3, 5), QTime(13, 30))));
    EXPECT_EQ(params.At(2).SqlLiteral(nullptr), QStringLiteral("'2024-03-05 13:30:00'"));
    EXPECT_EQ(params.At(3).Value(), QVariant(QStringLiteral("plain")));
    EXPECT_EQ(params.At(4).SqlLiteral(nullptr), QStringLiteral("12"));
    // NULL chosen by the user counts as an assigned value, unlike a parameter that was never given
    // one.
    EXPECT_TRUE(params.At(5).IsAssigned());
    EXPECT_TRUE(params.At(5).IsNull());
}

TEST(InputParams, AFailedConversionChangesNothingAndKeepsTheDialogOpen)
{
    DbParams params = threeParams();
    {
        ShownDialog d(params);
        d.Edit(0)->setText(QStringLiteral("changed"));
        d.Edit(1)->setText(QStringLiteral("seven"));
        // Row 0 holds a good value and stands before the bad one. Storing row by row would already
        // have changed "ann" when "seven" fails, so every row must convert before any is stored.
        EXPECT_THROW(d.form->WriteBack(), EConvertError);
    }
    EXPECT_EQ(params.At(0).Value(), QVariant(QStringLiteral("ann")));
    EXPECT_EQ(params.At(1).Value().toLongLong(), 5);

    // Through OK: the error is shown, the dialog stays; Cancel then leaves every value.
    QString shown;
    bool stillOpen = false;
    modaldriver::OnNextModal<TfmInputParams>([&](TfmInputParams *f) {
        f->findChild<TsohoEdit *>(QStringLiteral("edParam0"))->setText(QStringLiteral("changed"));
        f->findChild<TsohoEdit *>(QStringLiteral("edParam1"))->setText(QStringLiteral("seven"));
        // The click ends the run from the event loop, after this step returned: f by value.
        modaldriver::OnNextModal<TMessageForm>([&shown, &stillOpen, f](TMessageForm *box) {
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("Message")))
                shown = label->text();
            box->done(mrOk);
            // The delay lets the dialog finish handling the closed message box before its
            // visibility is read. With f as context the timer is dropped if the dialog is
            // destroyed first, leaving stillOpen false. The Cancel click is what ends the modal
            // run and lets ShowInputParams return.
            QTimer::singleShot(50, f, [&stillOpen, f] {
                stillOpen = f->isVisible();
                f->frmButtons->buCancel->click();
            });
        });
        // Clicked last, when the handler for the error box is already in place.
        f->frmButtons->buOK->click();
    });
    EXPECT_FALSE(ShowInputParams(params));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(shown.contains(QStringLiteral("seven"))) << shown.toStdString();
    EXPECT_EQ(params.At(0).Value(), QVariant(QStringLiteral("ann")));
    EXPECT_EQ(params.At(1).Value().toLongLong(), 5);
    // The date-time was never filled in, and a cancelled run must not turn it into an assigned
    // NULL.
    EXPECT_FALSE(params.At(2).IsAssigned());
}

TEST_F(DataViewTest, ADateEnteredForAFreshParameterFindsItsRow)
{
    settings.s().SetAllowParams(true);
    db.exec(QStringLiteral("CREATE TABLE ev (id INT PRIMARY KEY, at DATETIME) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO ev VALUES (1, '2024-03-05 13:30:00'), (2, '2024-03-06 08:00:00')"));
    TDataFrame *f = MakeFrame(false);
    f->SetSQLText(QStringLiteral("SELECT id FROM ev WHERE at = :at LIMIT :n"));
    ASSERT_EQ(f->Query()->Params().Count(), 2);
    // The types decide which editor each row gets; the handler below looks for a date-time frame
    // at row 0 and a text editor at row 1, in the order the names stand in the statement.
    f->Query()->ParamByName(QStringLiteral("at")).SetDataType(DbFieldType::DateTime);
    f->Query()->ParamByName(QStringLiteral("n")).SetDataType(DbFieldType::Integer);
    modaldriver::OnNextModal<TfmInputParams>([](TfmInputParams *d) {
        auto *dt = d->findChild<TfrmDateTime *>(QStringLiteral("dte0"));
        dt->DateEdit->SetAsDate(EncodeDate(2024, 3, 5));
        dt->TimeEdit->SetAsTime(TimeToValue(QTime(13, 30)));
        d->findChild<TsohoEdit *>(QStringLiteral("edParam1"))->setText(QStringLiteral("5"));
        d->frmButtons->buOK->click();
    });
    ASSERT_TRUE(f->RequestParams());
    f->OpenData();
    // The limit of 5 exceeds the table's two rows, so the single row comes from the date
    // comparison: only id 1 has 13:30 on 5 March.
    EXPECT_EQ(f->FetchedCount(), 1);
    EXPECT_EQ(f->Query()->FieldByName(QStringLiteral("id")).AsInteger(), 1);

    // Cancel leaves the values of the last run and the statement does not run.
    modaldriver::OnNextModal<TfmInputParams>([](TfmInputParams *d) {
        d->findChild<TsohoEdit *>(QStringLiteral("edParam1"))->setText(QStringLiteral("9"));
        d->frmButtons->buCancel->click();
    });
    EXPECT_FALSE(f->RequestParams());
    // The 9 typed before Cancel is dropped and the 5 from the accepted run remains.
    EXPECT_EQ(f->Query()->ParamByName(QStringLiteral("n")).Value().toLongLong(), 5);
}
