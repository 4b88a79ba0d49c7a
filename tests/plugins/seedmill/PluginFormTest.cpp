// The generator window against the test server through the host's own routines: what it offers,
// how a column's settings are shown and stored, and the runs it starts under its progress dialog.
#include "kit/SohoBtns.h"
#include "model/MySQLRepository.h"
#include "plugins/seedmill/PluginF.h"
#include "plugins/seedmill/ProgressF.h"
#include "shell/PluginProcs.h"
#include "tests/plugins/seedmill/SeedmillFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using seedmillfixtures::AddRegistration;
using tidewell::test::TestDatabase;

// Runs after every statement the window sends, so a test can act between rows.
std::function<void()> gAfterExec;
TPluginExecQueryProc gRealExec = nullptr;

int32_t execThenHook(void *Query)
{
    const int32_t result = gRealExec(Query);
    if (gAfterExec)
        gAfterExec();
    return result;
}

void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct PluginFormTest : ::testing::Test {
    void SetUp() override
    {
        db.exec(QStringLiteral("CREATE TABLE t (i INT, v VARCHAR(20), d DATE, dt DATETIME, f DOUBLE, tm TIME,"
                               " e ENUM('a','b'), y YEAR NULL, b BLOB, s SET('x','y') NULL) ENGINE=InnoDB"));
        db.exec(QStringLiteral("CREATE TABLE u (id TINYINT PRIMARY KEY) ENGINE=InnoDB"));
        sales = AddRegistration(repository, QStringLiteral("Sales"), db.name());
        AddRegistration(repository, QStringLiteral("Offline"), db.name());
        TMyDatabase *bare = AddRegistration(repository, QStringLiteral("Bare"), empty.name());
        ASSERT_TRUE(sales->Connect());
        ASSERT_TRUE(bare->Connect());
        FillPluginProcs(procs);
        gRealExec = reinterpret_cast<TPluginExecQueryProc>(procs.Words[tpwExecQuery]);
        procs.Words[tpwExecQuery] = reinterpret_cast<void *>(&execThenHook);
        form = std::make_unique<TPluginForm>(nullptr, procs);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        gAfterExec = nullptr;
        form.reset();
        FlushDeletes();
        EXPECT_FALSE(GenerationProgressExists());
        EXPECT_EQ(PluginObjectCount(), 0) << "handles left in the host";
        FreePluginObjects();
    }

    int row(const QString &Column) const
    {
        for (int r = 0; r < form->lv->rowCount(); ++r)
            if (form->lv->item(r, 0)->text() == Column)
                return r;
        ADD_FAILURE() << Column.toStdString();
        return -1;
    }
    TTestField *field(const QString &Column) const { return form->Field(row(Column)); }
    // Clicks the column's type cell, as a user picks a row without ticking it.
    void select(const QString &Column)
    {
        QTableWidgetItem *item = form->lv->item(row(Column), 1);
        form->lv->scrollToItem(item);
        QTest::mouseClick(form->lv->viewport(), Qt::LeftButton, {}, form->lv->visualItemRect(item).center());
        ASSERT_EQ(form->SelectedField(), field(Column));
    }
    void tick(const QString &Column) { form->lv->item(row(Column), 0)->setCheckState(Qt::Checked); }
    QStringList visibleGroups() const
    {
        QStringList shown;
        for (QGroupBox *box : {form->rgGenType, form->gbDatCon, form->gbList, form->gbFltCon, form->gbIntCon,
                               form->gbTimeCon, form->gbStrCon})
            if (box->isVisible())
                shown << box->objectName();
        return shown;
    }
    // Types Text into an editor that has the focus and leaves it with Tab.
    static void typeAndLeave(QWidget *Editor, const QString &Text, bool LeaveNow = true)
    {
        // A message box may have taken the activation, and with it the focus events.
        Editor->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Editor->window()));
        Editor->setFocus();
        QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Editor, Text);
        if (LeaveNow)
            QTest::keyClick(Editor, Qt::Key_Tab);
    }
    template <class Run>
    static QStringList boxes(int Result, Run &&Work)
    {
        return shellfixtures::AnswerMessageBoxes(Result, std::forward<Run>(Work));
    }
    QStringList generate(int Count, int Answer = mrOk)
    {
        form->seNumGen->setValue(Count);
        return boxes(Answer, [&] { form->buGenerate->click(); });
    }
    int rows(const QString &Table) { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + Table).toInt(); }
    // Table u, every row the same key: the second and later rows of a run are refused.
    void refuseEveryRowButTheFirst()
    {
        form->cb->setCurrentIndex(1);
        form->cbChange();
        tick(QStringLiteral("id"));
        select(QStringLiteral("id"));
        typeAndLeave(form->seMinInt, QStringLiteral("7"));
        typeAndLeave(form->seMaxInt, QStringLiteral("7"));
    }

    TestDatabase db;
    TestDatabase empty;
    TMyRepository repository;
    shellfixtures::RegisteredScope registered{repository.Databases()};
    TMyDatabase *sales = nullptr;
    TPluginProcs procs{};
    std::unique_ptr<TPluginForm> form;
};

TEST_F(PluginFormTest, OffersConnectedDatabasesAndTheFirstTablesColumns)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Test Seedmill"));
    EXPECT_EQ(form->size(), QSize(649, 420));
    ASSERT_EQ(form->cbDatabases->count(), 2);
    EXPECT_EQ(form->cbDatabases->itemText(0), QStringLiteral("Sales [%1]").arg(db.name()));
    EXPECT_EQ(form->cbDatabases->itemText(1), QStringLiteral("Bare [%1]").arg(empty.name()));
    EXPECT_EQ(form->DatabaseIndex(), 0);
    EXPECT_EQ(form->cb->currentText(), QStringLiteral("t"));
    EXPECT_EQ(form->lFields->text(), QStringLiteral("t"));
    ASSERT_EQ(form->lv->rowCount(), 10);
    EXPECT_EQ(form->lv->item(0, 0)->text(), QStringLiteral("i"));
    EXPECT_EQ(form->lv->item(0, 1)->text(), QStringLiteral("int(11)"));
    EXPECT_EQ(form->lv->item(6, 1)->text(), QStringLiteral("enum('a','b')"));
    EXPECT_EQ(form->lv->item(0, 0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(form->buGenerate->isEnabled());
    EXPECT_EQ(form->cbStartChar->count(), 224);
    EXPECT_EQ(form->cbStartChar->itemText(65 - 32), QStringLiteral("A (65)"));
    EXPECT_EQ(form->cbEndChar->itemText(223), QString(QChar(255)) + QStringLiteral(" (255)"));
    EXPECT_TRUE(visibleGroups().isEmpty());

    // A database without tables leaves no columns and nothing to generate into.
    form->cbDatabases->setCurrentIndex(1);
    form->cbDatabasesChange();
    EXPECT_EQ(form->cb->count(), 0);
    EXPECT_EQ(form->lv->rowCount(), 0);
    EXPECT_EQ(form->lFields->text(), QStringLiteral("No fields"));
    EXPECT_FALSE(form->buGenerate->isEnabled());
    form->cbDatabases->setCurrentIndex(0);
    form->cbDatabasesChange();
    EXPECT_EQ(form->lv->rowCount(), 10);
    EXPECT_TRUE(form->buGenerate->isEnabled());
}

TEST_F(PluginFormTest, ShowsTheGroupsOfTheColumnsTypeAndGenerationType)
{
    // An ENUM first: its list, and the generation type stays hidden.
    select(QStringLiteral("e"));
    EXPECT_EQ(visibleGroups(), QStringList{QStringLiteral("gbList")});
    EXPECT_EQ(form->lvList->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("t.e - enum('a','b')"));

    struct TCase {
        const char *Column;
        QStringList Groups;
    };
    const QString gen = QStringLiteral("rgGenType");
    const TCase cases[] = {
        {"i", {gen, QStringLiteral("gbIntCon")}},
        {"v", {gen, QStringLiteral("gbStrCon")}},
        {"d", {gen, QStringLiteral("gbDatCon")}},
        {"dt", {gen, QStringLiteral("gbDatCon")}},
        {"f", {gen, QStringLiteral("gbFltCon")}},
        {"tm", {gen, QStringLiteral("gbTimeCon")}},
        // Shown once, the generation type stays for an ENUM.
        {"e", {gen, QStringLiteral("gbList")}},
        {"y", {gen}},
        {"b", {gen}},
        {"s", {gen}},
    };
    for (const TCase &c : cases) {
        select(QLatin1String(c.Column));
        EXPECT_EQ(visibleGroups(), c.Groups) << c.Column;
    }
    select(QStringLiteral("d"));
    EXPECT_FALSE(form->deIncludeTime->isEnabled()) << "a DATE has no time to include";
    select(QStringLiteral("dt"));
    EXPECT_TRUE(form->deIncludeTime->isEnabled());

    // From the list: the list alone, for any type.
    select(QStringLiteral("i"));
    form->rbFromList->click();
    EXPECT_EQ(field(QStringLiteral("i"))->GenType, TTestField::gtFromList);
    EXPECT_EQ(visibleGroups(), (QStringList{gen, QStringLiteral("gbList")}));
    select(QStringLiteral("v"));
    EXPECT_TRUE(form->rbRandom->isChecked());
    select(QStringLiteral("i"));
    EXPECT_TRUE(form->rbFromList->isChecked());
    form->rbRandom->click();
    EXPECT_EQ(visibleGroups(), (QStringList{gen, QStringLiteral("gbIntCon")}));

    // Fixed decides whether digits and precision can be edited, and is kept per column.
    select(QStringLiteral("f"));
    EXPECT_TRUE(form->fltFixed->isChecked());
    EXPECT_FALSE(form->fltDigits->isEnabled());
    EXPECT_FALSE(form->fltPrecision->isEnabled());
    form->fltFixed->click();
    EXPECT_TRUE(form->fltDigits->isEnabled());
    EXPECT_TRUE(form->fltPrecision->isEnabled());
    EXPECT_FALSE(field(QStringLiteral("f"))->Fixed);
    select(QStringLiteral("i"));
    select(QStringLiteral("f"));
    EXPECT_FALSE(form->fltFixed->isChecked());
    EXPECT_TRUE(form->fltDigits->isEnabled());
}

TEST_F(PluginFormTest, EditorsStoreOnLeavingAndShowingStoresNothing)
{
    // Every record as loaded, then every row shown twice: nothing changes.
    const auto snapshot = [&] {
        QStringList out;
        for (int r = 0; r < form->lv->rowCount(); ++r) {
            const TTestField &f = *form->Field(r);
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                       .arg(f.MinInt).arg(f.MaxInt).arg(f.MinLength).arg(f.MaxLength).arg(f.StartChar)
                       .arg(f.EndChar).arg(f.Digits).arg(f.Precision).arg(f.GenType)
                << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(f.MinDate).arg(f.MaxDate).arg(f.MinTime).arg(f.MaxTime).arg(f.Fixed).arg(f.IncludeTime);
        }
        return out;
    };
    const QStringList before = snapshot();
    for (int pass = 0; pass < 2; ++pass)
        for (const char *column : {"i", "v", "d", "dt", "f", "tm", "e", "y", "b", "s"})
            select(QLatin1String(column));
    EXPECT_EQ(snapshot(), before);

    // Typed bounds reach the record only once the editor is left.
    select(QStringLiteral("i"));
    TTestField *i = field(QStringLiteral("i"));
    typeAndLeave(form->seMinInt, QStringLiteral("5"), false);
    EXPECT_EQ(i->MinInt, std::numeric_limits<int32_t>::min());
    QTest::keyClick(form->seMinInt, Qt::Key_Tab);
    EXPECT_EQ(i->MinInt, 5);
    typeAndLeave(form->seMaxInt, QStringLiteral("9"));
    EXPECT_EQ(i->MaxInt, 9);

    // The list: one value a line, a final line break adding none.
    form->rbFromList->click();
    typeAndLeave(form->lvList, QStringLiteral("1"), false);
    QTest::keyClick(form->lvList, Qt::Key_Return);
    QTest::keyClicks(form->lvList, QStringLiteral("x"));
    QTest::keyClick(form->lvList, Qt::Key_Return);
    QTest::keyClick(form->lvList, Qt::Key_Tab);
    EXPECT_EQ(i->ValueList, (QStringList{QStringLiteral("1"), QStringLiteral("x")}));

    // Dates without their time are whole days.
    select(QStringLiteral("d"));
    form->deMinDate->setFocus();
    form->deMinDate->setDateTime(QDateTime(QDate(2020, 1, 2), QTime(13, 0)));
    form->deMaxDate->setFocus(); // Tab moves between the date's sections
    EXPECT_EQ(field(QStringLiteral("d"))->MinDate, DateToDays(QDate(2020, 1, 2)));

    // Start and end characters push each other.
    select(QStringLiteral("v"));
    TTestField *v = field(QStringLiteral("v"));
    form->cbStartChar->setCurrentIndex(40);
    form->cbStartCharChange();
    EXPECT_EQ(form->cbEndChar->currentIndex(), 95) << "an end above the start stays";
    form->cbEndChar->setCurrentIndex(33);
    form->cbEndCharChange();
    EXPECT_EQ(form->cbStartChar->currentIndex(), 33);
    EXPECT_EQ(v->StartChar, 'A');
    EXPECT_EQ(v->EndChar, 'A');
    form->cbStartChar->setCurrentIndex(50);
    form->cbStartCharChange();
    EXPECT_EQ(form->cbEndChar->currentIndex(), 50);
    EXPECT_EQ(v->EndChar, 82);

    // Another table and back: the settings are gone.
    form->cb->setCurrentIndex(1);
    form->cbChange();
    EXPECT_EQ(form->lv->rowCount(), 1);
    EXPECT_TRUE(visibleGroups().isEmpty());
    form->cb->setCurrentIndex(0);
    form->cbChange();
    EXPECT_EQ(field(QStringLiteral("i"))->MinInt, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(field(QStringLiteral("v"))->StartChar, 32);
}

TEST_F(PluginFormTest, GeneratesTheTickedColumnsWithinTheirBounds)
{
    // Nothing ticked: the host's error box, and nothing is sent.
    EXPECT_EQ(generate(10), QStringList{QStringLiteral("There are no any fields selected!")});
    EXPECT_EQ(form->LastResult, TGenerationResult::NoFields);
    EXPECT_FALSE(GenerationProgressExists());

    tick(QStringLiteral("i"));
    tick(QStringLiteral("v"));
    select(QStringLiteral("i"));
    typeAndLeave(form->seMinInt, QStringLiteral("10"));
    typeAndLeave(form->seMaxInt, QStringLiteral("20"));
    EXPECT_EQ(field(QStringLiteral("i"))->MinInt, 10);
    EXPECT_EQ(field(QStringLiteral("i"))->MaxInt, 20);
    EXPECT_TRUE(generate(50).isEmpty());
    EXPECT_EQ(form->LastResult, TGenerationResult::Completed);
    EXPECT_EQ(rows(QStringLiteral("t")), 50);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT MIN(i) >= 10 AND MAX(i) <= 19 AND COUNT(v) = 50 AND COUNT(d) = 0 FROM t")),
              QStringLiteral("1"));
    // The window is whole again; the dialog stays for the user.
    EXPECT_TRUE(form->paClient->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    TfmProgressDlg *dialog = GenerationProgressDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), form.get());
    EXPECT_EQ(dialog->laStateValue->text(), QStringLiteral("Done"));

    // A second run finds the dialog open: it starts over and inserts its rows.
    EXPECT_TRUE(generate(30).isEmpty());
    EXPECT_EQ(form->LastResult, TGenerationResult::Completed);
    EXPECT_EQ(rows(QStringLiteral("t")), 80);
    EXPECT_EQ(GenerationProgressDialog(), dialog);
    EXPECT_EQ(dialog->laGeneratedValue->text(), QStringLiteral("30"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Generated!"));
}

TEST_F(PluginFormTest, CancelBetweenRowsCommitsWhatWasSent)
{
    tick(QStringLiteral("i"));
    // Cancel is pressed while the dialog shows the first row, as the user would between rows:
    // the press is delivered when the run next lets events through.
    QString shownAtCancel;
    gAfterExec = [&] {
        gAfterExec = nullptr;
        QTimer::singleShot(0, [&] {
            TfmProgressDlg *dialog = GenerationProgressDialog();
            shownAtCancel = dialog->laGeneratedValue->text();
            dialog->buCancel->click();
        });
    };
    EXPECT_TRUE(generate(3).isEmpty());
    EXPECT_EQ(shownAtCancel, QStringLiteral("1"));
    EXPECT_EQ(form->LastResult, TGenerationResult::Interrupted);
    EXPECT_EQ(rows(QStringLiteral("t")), 1);
    TfmProgressDlg *dialog = GenerationProgressDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->laStateValue->text(), QStringLiteral("Interrupted!"));
    EXPECT_EQ(dialog->buCancel->text(), QStringLiteral("Close"));
    dialog->buCancel->click();
    FlushDeletes();
    EXPECT_FALSE(GenerationProgressExists());

    // Closing the dialog from its title bar in the middle of a run interrupts it too.
    gAfterExec = [&] {
        gAfterExec = nullptr;
        QTimer::singleShot(0, [] { GenerationProgressDialog()->close(); });
    };
    EXPECT_TRUE(generate(3).isEmpty());
    EXPECT_EQ(form->LastResult, TGenerationResult::Interrupted);
    EXPECT_EQ(rows(QStringLiteral("t")), 2);
    EXPECT_TRUE(form->paClient->isEnabled());
}

TEST_F(PluginFormTest, DecliningAfterARefusedRowKeepsTheDialogWithWhatWasKeptAndCommitsNothing)
{
    refuseEveryRowButTheFirst();
    const QStringList asked = generate(5, mrNo);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral("Continue?"))) << asked[0].toStdString();
    EXPECT_EQ(form->LastResult, TGenerationResult::Declined);
    FlushDeletes();
    // The box stays and says that nothing was kept (it closed without a word).
    ASSERT_TRUE(GenerationProgressExists());
    EXPECT_EQ(GenerationProgressDialog()->laStateValue->text(), QStringLiteral("Stopped, nothing kept"));
    EXPECT_EQ(GenerationProgressDialog()->laGeneratedValue->text(), QStringLiteral("0 of 5 kept: 1 undone, 1 refused"));
    GenerationProgressDialog()->buCancelClick();
    FlushDeletes();
    EXPECT_FALSE(GenerationProgressExists());
    EXPECT_EQ(rows(QStringLiteral("u")), 0);
    EXPECT_TRUE(form->paClient->isEnabled());
}

TEST_F(PluginFormTest, EveryQuestionOfARunStandsOnTheProgressBox)
{
    refuseEveryRowButTheFirst();
    // A question's parent is the window it is kept above: on the plugin's window it would hide the
    // box below that window.
    QList<QWidget *> questionParents;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *question = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!question || question == form.get() || !question->isVisible())
            return;
        questionParents << question->parentWidget();
        question->done(mrYes);
    });
    answer.start(5);
    // A new box, then the box left open by the first run after the user went back to the plugin's
    // window.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        questionParents.clear();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->seNumGen->setValue(3);
        form->buGenerate->click();
        TfmProgressDlg *dialog = GenerationProgressDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(questionParents, (QList<QWidget *>{dialog, dialog}));
        EXPECT_EQ(dialog->laGeneratedValue->text(), QStringLiteral("1 of 3 written, 2 refused"));
        db.exec(QStringLiteral("DELETE FROM u"));
    }
}

} // namespace
