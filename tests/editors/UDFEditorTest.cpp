/*
 * Drives the function editor against a real server: the DDL preview of a new function, a refused
 * compile, opening a listed function, renaming by compiling, and the question asked when closing
 * with edits. A test hands its window to Keep, types through Fill, compiles or closes, and then
 * compares the window with the server's own row through FuncRow. Windows are held in QPointers
 * because closing one may destroy it in the middle of a test. What a test leaves behind is removed
 * in TearDown, whose order matters.
 */
#include "editors/UDFViewF.h"
#include "platform/bars/Bars.h"
#include "platform/classes/PageControl.h"
#include "shell/WindowsManager.h"
#include "sql/DDLFm.h"
#include "sql/EditFm.h"
#include "sql/MySQLMemo.h"
#include "tests/editors/EditorDialogFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace {

class UDFEditorTest : public ConnectedDatabaseTest
{
protected:
    // The tests make functions of the test library, whose names are fixed, on the whole server.
    const tidewell::test::ServerFunctionsLock functions{tidewell::test::ServerFunctionsLock::Mode::Exclusive};

    // The windows go first, while the database they work on still exists. The base class comes
    // last, because the steps before it still use db.
    void TearDown() override
    {
        // A window that is already gone reads as null here, and deleting null does nothing.
        for (QPointer<TfmUDFView> &w : windows)
            delete w.data();
        QTest::qWait(5);
        // Objects released with deleteLater are destroyed now, before the base class takes down
        // what they may refer to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Deleting a name that has no row is no error, so a test can list its names before it
        // creates anything.
        for (const QString &name : std::as_const(cleanup))
            db.exec(QStringLiteral("DELETE FROM mysql.func WHERE name = '%1'").arg(name));
        standIns.clear();
        ConnectedDatabaseTest::TearDown();
    }

    // Passes null straight through, so that the caller's ASSERT_TRUE reports a window that did not
    // open.
    TfmUDFView *Keep(TfmUDFView *w)
    {
        if (w) {
            windows << w;
            QApplication::setActiveWindow(w);
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        }
        return w;
    }
    // A function the server lists without a library behind it.
    QString FakeFunction(const QString &Type)
    {
        // The name comes from the test database's own name, cut to its last 20 characters, which
        // with the prefix makes at most 24.
        const QString name = QStringLiteral("twf_") + db.name().right(20);
        // The 1 is the return type, which the editor shows as REAL.
        standIns.push_back(std::make_unique<tidewell::test::StandInFunction>(db, name, 1, QStringLiteral("fake.so"), Type));
        return name;
    }
    // Returns is both the index in cbReturns and the value the server stores in ret: 0 is STRING,
    // 1 is REAL, 2 is INTEGER.
    static void Fill(TfmUDFView *w, const QString &Name, const QString &Library, int Returns, bool Aggregate)
    {
        w->Pages->setCurrentIndex(TfmUDFView::pgUDF);
        w->edName->setText(Name);
        w->edLibName->setText(Library);
        w->cbReturns->setCurrentIndex(Returns);
        w->chAggregate->setChecked(Aggregate);
    }
    // Leaves the window on the DDL page. Without a frame the marker text makes the comparison fail
    // instead of crashing the test.
    static QString DDLText(TfmUDFView *w)
    {
        w->Pages->setCurrentIndex(TfmUDFView::pgDDL);
        return w->DDLFrame ? w->DDLFrame->frmEdit->smmEdit->text() : QStringLiteral("<no frame>");
    }
    // Gives library, return type and kind in one string, such as "twtestudf.so/1/function", or an
    // empty string when the server has no such function.
    QString FuncRow(const QString &Name)
    {
        return db.scalar(QStringLiteral("SELECT CONCAT(dl, '/', ret, '/', type) FROM mysql.func WHERE name = '%1'").arg(Name));
    }

    TqdWindowsManager manager;
    QList<QPointer<TfmUDFView>> windows;
    QStringList cleanup;
    std::vector<std::unique_ptr<tidewell::test::StandInFunction>> standIns;
};

TEST_F(UDFEditorTest, TheDDLPageOfANewFunctionShowsWhatCompileSends)
{
    TfmUDFView *w = Keep(OpenNewUDFEditor(database));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->edName->text(), "new_udf");
    EXPECT_FALSE(w->ObjectExists());
    struct Case {
        QString name, library;
        int returns;
        bool aggregate;
        QString expected;
    };
    // The last case checks quoting: a backtick inside the name is doubled, and an apostrophe in
    // the library gets a backslash.
    const Case cases[] = {
        {"f", "lib.so", 1, true, "CREATE AGGREGATE FUNCTION `f` RETURNS REAL SONAME 'lib.so';"},
        {"f", "lib.so", 2, false, "CREATE FUNCTION `f` RETURNS INTEGER SONAME 'lib.so';"},
        {"we`ird", "it's.so", 0, false, "CREATE FUNCTION `we``ird` RETURNS STRING SONAME 'it\\'s.so';"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        Fill(w, c.name, c.library, c.returns, c.aggregate);
        EXPECT_EQ(DDLText(w), c.expected);
        // Back on the first page the typed values are still there.
        w->Pages->setCurrentIndex(TfmUDFView::pgUDF);
        EXPECT_EQ(w->edName->text(), c.name);
        EXPECT_EQ(w->chAggregate->isChecked(), c.aggregate);
    }
    // An index of -1 means the name is not in the list.
    EXPECT_EQ(database->UDFs()->IndexOfName("f"), -1) << "the preview touches no function of the database";
}

TEST_F(UDFEditorTest, ARefusedNewFunctionKeepsTheValuesAndLeavesNothing)
{
    TfmUDFView *w = Keep(OpenNewUDFEditor(database));
    ASSERT_TRUE(w);
    const QString name = QStringLiteral("twn_") + db.name().right(20);
    // Listed before the compile, so the row is removed even if the server should accept the
    // library.
    cleanup << name;
    Fill(w, name, "tw_no_such_library.so", 2, false);
    MessageBoxes boxes(mrOk);
    EXPECT_FALSE(w->Compile());
    // Asserted rather than expected, because the next line reads the first text.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains("shared library")) << boxes.texts[0].toStdString();
    EXPECT_EQ(w->edName->text(), name);
    EXPECT_EQ(w->edLibName->text(), "tw_no_such_library.so");
    EXPECT_EQ(w->cbReturns->currentIndex(), 2);
    EXPECT_FALSE(w->ObjectExists());
    EXPECT_EQ(database->UDFs()->IndexOfName(name), -1);
    // No notice goes out for a function that was not created.
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(UDFEditorTest, AListedFunctionOpensOnceAndAPendingToggleSurvivesAPageSwitch)
{
    const QString name = FakeFunction("aggregate");
    TfmUDFView *w = Keep(OpenUDFEditor(name, database));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->ObjectExists());
    EXPECT_EQ(w->edName->text(), name);
    EXPECT_EQ(w->edLibName->text(), "fake.so");
    EXPECT_EQ(w->cbReturns->currentText(), "REAL");
    EXPECT_TRUE(w->chAggregate->isChecked());
    EXPECT_TRUE(w->GetStorageSection().endsWith("ed\\UDFs\\" + name)) << w->GetStorageSection().toStdString();
    EXPECT_EQ(OpenUDFEditor(name, database), w) << "a second open brings the same window";
    EXPECT_EQ(OpenUDFEditor("twf_not_there", database), nullptr);

    // A real click near the left edge, at half height, lands on the box itself and takes the same
    // path as a user's click.
    QTest::mouseClick(w->chAggregate, Qt::LeftButton, {}, QPoint(6, w->chAggregate->height() / 2));
    EXPECT_FALSE(w->chAggregate->isChecked());
    // Unlike a new function, an existing one shows the stored definition, so AGGREGATE is still
    // there although the box is now off.
    EXPECT_EQ(DDLText(w), QStringLiteral("CREATE AGGREGATE FUNCTION `%1` RETURNS REAL SONAME 'fake.so';").arg(name))
        << "the server's definition";
    w->Pages->setCurrentIndex(TfmUDFView::pgUDF);
    EXPECT_FALSE(w->chAggregate->isChecked()) << "the toggle was not loaded over";
}

// Needs the test library in the server's plugin folder (scripts/test puts it there).
TEST_F(UDFEditorTest, CompilingFollowsARenameAndClosingAsksAboutEdits)
{
    cleanup << "twudf_one" << "twudf_two";
    TfmUDFView *w = Keep(OpenNewUDFEditor(database));
    ASSERT_TRUE(w);
    Fill(w, "twudf_one", "twtestudf.so", 2, false);
    {
        MessageBoxes boxes(mrOk);
        ASSERT_TRUE(w->Compile()) << boxes.texts.join(' ').toStdString();
    }
    EXPECT_TRUE(w->ObjectExists());
    // Calling the function proves that the server really loaded the library: 41 gives 42.
    EXPECT_EQ(db.scalar("SELECT twudf_one(41)"), "42");
    EXPECT_TRUE(notices.contains("twudf_one/2/-1"));

    // A new name: the window, its caption, selector and storage follow, and the next compile
    // finds the function again.
    w->edName->setText("twudf_two");
    ASSERT_TRUE(w->Compile());
    EXPECT_EQ(w->GetObjectName(), "twudf_two");
    EXPECT_TRUE(w->windowTitle().contains("[twudf_two]")) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->GetStorageSection().endsWith("UDFs\\twudf_two"));
    EXPECT_EQ(w->bcbObject->Text(), "twudf_two");
    EXPECT_EQ(FuncRow("twudf_one"), "");
    EXPECT_EQ(db.scalar("SELECT twudf_two(40)"), "42");
    // Changing the return type from 2 to 1 after the rename shows that the window now works on the
    // new name.
    w->cbReturns->setCurrentIndex(1);
    ASSERT_TRUE(w->Compile());
    EXPECT_EQ(FuncRow("twudf_two"), "twtestudf.so/1/function");

    // Closing with edits not compiled: 1 Commit, 2 Rollback, 3 Cancel, 0 the question closed.
    struct Case {
        const char *label;
        bool edit;
        int answer;
        QString library; // typed before closing
        bool closes;
        QString row;     // the server's function afterwards
    };
    // The order matters, since each case starts from the row and window the one before left.
    // Rollback keeps return type 1 although 2 was chosen, and Commit then turns 1 into 2. The
    // refused compile comes last because it leaves no function for a later case to open.
    const Case cases[] = {
        {"no edits: no question", false, 3, "", true, "twtestudf.so/1/function"},
        {"Cancel keeps the window", true, 3, "twtestudf.so", false, "twtestudf.so/1/function"},
        {"closing the question keeps it", true, 0, "twtestudf.so", false, "twtestudf.so/1/function"},
        {"Rollback closes without compiling", true, 2, "tw_other.so", true, "twtestudf.so/1/function"},
        {"Commit compiles, then closes", true, 1, "twtestudf.so", true, "twtestudf.so/2/function"},
        {"a refused compile keeps the window", true, 1, "tw_none.so", false, ""},
    };
    QPointer<TfmUDFView> view = w;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A window that was destroyed and one that is merely hidden both count as closed, and then
        // the function is opened again.
        if (!view || !view->isVisible())
            view = Keep(OpenUDFEditor("twudf_two", database));
        ASSERT_TRUE(view);
        if (c.edit) {
            view->edLibName->setText(c.library);
            view->cbReturns->setCurrentIndex(2);
        }
        MessageBoxes boxes(c.answer);
        view->close();
        QTest::qWait(1);
        EXPECT_EQ(!view || !view->isVisible(), c.closes);
        // The question appears exactly when something was edited.
        EXPECT_EQ(boxes.texts.isEmpty(), !c.edit);
        if (c.edit)
            EXPECT_TRUE(boxes.texts[0].endsWith(": Compile changes?")) << boxes.texts[0].toStdString();
        EXPECT_EQ(FuncRow("twudf_two"), c.row);
        // A window that stays open still holds the library typed into it.
        if (!c.closes)
            EXPECT_EQ(view->edLibName->text(), c.library);
    }
}

} // namespace
