// The import progress window: what each posted kind shows, the running time, and its one button.
#include "import/widgets/fuZorbin2ProgressDlg.h"
#include "kit/SohoBtns.h"
#include "tests/import/BareImport.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void post(TfmZorbin2ProgressDlg &Dialog, int Kind, int Value)
{
    PostZorbin2Progress(&Dialog, Kind, Value);
    QCoreApplication::sendPostedEvents(&Dialog);
}

struct Shown {
    int state;
    const char *status;
    const char *processed, *inserted, *updated, *deleted, *errors, *commited;
    const char *button;
    bool timer;
    bool bar;
    const char *percent;
};

void expectShown(const TfmZorbin2ProgressDlg &D, const Shown &S)
{
    EXPECT_EQ(D.State(), S.state);
    EXPECT_EQ(D.laStatusValue->text(), S.status);
    EXPECT_EQ(D.laProcessedValue->text(), S.processed);
    EXPECT_EQ(D.laInsertedValue->text(), S.inserted);
    EXPECT_EQ(D.laUpdatedValue->text(), S.updated);
    EXPECT_EQ(D.laDeletedValue->text(), S.deleted);
    EXPECT_EQ(D.laErrorsValue->text(), S.errors);
    EXPECT_EQ(D.laCommitedValue->text(), S.commited);
    EXPECT_EQ(D.bCancel->text(), S.button);
    EXPECT_EQ(D.Timer->isActive(), S.timer);
    EXPECT_EQ(D.prbImport->isVisibleTo(&D), S.bar);
    EXPECT_EQ(D.prbImport->isEnabled(), S.bar);
    EXPECT_EQ(D.laPercent->isVisibleTo(&D), S.bar);
    EXPECT_EQ(D.laPercent->text(), S.percent);
}

} // namespace

TEST(ImportProgress, EachKindRenewsWhatItShows)
{
    BareImport importer;
    TfmZorbin2ProgressDlg dialog(nullptr, &importer);
    EXPECT_EQ(dialog.size(), QSize(341, 224));
    EXPECT_EQ(dialog.windowTitle(), "Importing...");
    EXPECT_EQ(dialog.Timer->interval(), 1000);
    EXPECT_EQ(dialog.Importer(), &importer);
    const QLabel *captions[] = {dialog.laProcessed, dialog.laStatus, dialog.laTime, dialog.laCommited,
                                dialog.laInserted, dialog.laUpdated, dialog.laDeleted, dialog.laErrors};
    QStringList texts;
    for (const QLabel *caption : captions)
        texts << caption->text();
    EXPECT_EQ(texts, QStringList({"Processed", "Status", "Time", "Committed", "Inserted", "Updated", "Deleted", "Errors"}));
    expectShown(dialog, {0, "Preparing...", "0", "0", "0", "0", "0", "0", "Cancel", true, false, "0%"});

    const struct {
        int kind, value;
        Shown shown;
    } steps[] = {
        {1, 0, {0, "Preparing...", "0", "0", "0", "0", "0", "0", "Cancel", true, false, "0%"}},
        {1, 1, {1, "Importing...", "0", "0", "0", "0", "0", "0", "Cancel", true, false, "0%"}},
        {6, 8, {1, "Importing...", "0", "0", "0", "0", "0", "0", "Cancel", true, true, "0%"}},
        {3, iaInsert, {1, "Importing...", "1", "1", "0", "0", "0", "0", "Cancel", true, true, "12%"}},
        {3, iaUpdate, {1, "Importing...", "2", "1", "1", "0", "0", "0", "Cancel", true, true, "25%"}},
        // A row that changed nothing counts as processed only.
        {3, iaNone, {1, "Importing...", "3", "1", "1", "0", "0", "0", "Cancel", true, true, "38%"}},
        {4, 0, {1, "Importing...", "3", "1", "1", "0", "0", "2", "Cancel", true, true, "38%"}},
        // Three errors in one notice step the bar once.
        {2, 3, {1, "Importing...", "6", "1", "1", "0", "3", "2", "Cancel", true, true, "50%"}},
        // Only the low byte of the value is the action.
        {3, 0x100 | iaDelete, {1, "Importing...", "7", "1", "1", "1", "3", "2", "Cancel", true, true, "62%"}},
        {7, 1, {1, "Importing...", "7", "1", "1", "1", "3", "2", "Cancel", true, true, "62%"}},
        {0, 1, {1, "Importing...", "7", "1", "1", "1", "3", "2", "Cancel", true, true, "62%"}},
        {1, 4, {4, "Paused", "7", "1", "1", "1", "3", "2", "Cancel", false, true, "62%"}},
        {1, 5, {5, "Importing...", "7", "1", "1", "1", "3", "2", "Cancel", true, true, "62%"}},
        {5, 0, {5, "Importing...", "7", "1", "1", "1", "3", "2", "OK", false, true, "62%"}},
        {1, 3, {3, "Finished", "7", "1", "1", "1", "3", "2", "OK", false, true, "62%"}},
        {1, 2, {2, "Aborted", "7", "1", "1", "1", "3", "2", "OK", false, true, "62%"}},
        {1, 9, {9, "", "7", "1", "1", "1", "3", "2", "OK", false, true, "62%"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(testing::Message() << "kind " << step.kind << " value " << step.value);
        post(dialog, step.kind, step.value);
        expectShown(dialog, step.shown);
    }
    EXPECT_EQ(dialog.windowTitle(), "Import finished");
    EXPECT_EQ(dialog.prbImport->maximum(), 8);
    EXPECT_EQ(dialog.prbImport->value(), 5);
    EXPECT_EQ(dialog.OtherCount(), 1);
    EXPECT_EQ(dialog.TotalCount(), 8);

    // A new run on the same window turns the button back into Cancel.
    post(dialog, 1, 1);
    EXPECT_EQ(dialog.bCancel->text(), "Cancel");
    EXPECT_EQ(dialog.windowTitle(), "Importing...");
}

TEST(ImportProgress, UnknownTotalKeepsTheBarHiddenWhileRowsCount)
{
    TfmZorbin2ProgressDlg dialog(nullptr, nullptr);
    post(dialog, 1, 1);
    post(dialog, 6, 0);
    for (int i = 0; i < 3; ++i)
        post(dialog, 3, iaInsert);
    expectShown(dialog, {1, "Importing...", "3", "3", "0", "0", "0", "0", "Cancel", true, false, "0%"});

    // A total shows the bar, a total of 0 hides it again.
    post(dialog, 6, 4);
    EXPECT_TRUE(dialog.prbImport->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.laPercent->text(), "0%");
    post(dialog, 3, iaInsert);
    EXPECT_EQ(dialog.laPercent->text(), "25%");
    post(dialog, 6, 0);
    EXPECT_FALSE(dialog.prbImport->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.laPercent->isVisibleTo(&dialog));

    // More rows than expected keep the bar full instead of starting it over.
    post(dialog, 6, 2);
    for (int i = 0; i < 4; ++i)
        post(dialog, 3, iaUpdate);
    EXPECT_EQ(dialog.prbImport->value(), 2);
    EXPECT_EQ(dialog.laPercent->text(), "100%");
    EXPECT_EQ(dialog.laProcessedValue->text(), "8");
}

// Deferred rows are counted at once but drawn only by ShowProgress or by the next other notice,
// so a batch of rows draws once and the window is exact after it.
TEST(ImportProgress, DeferredRowsDrawOnceABatch)
{
    TfmZorbin2ProgressDlg dialog(nullptr, nullptr);
    dialog.SetDeferRows(true);
    post(dialog, 1, 1);
    post(dialog, 6, 4);
    for (int i = 0; i < 2; ++i)
        post(dialog, 3, iaInsert);
    EXPECT_EQ(dialog.InsertedCount(), 2);
    EXPECT_EQ(dialog.laProcessedValue->text(), "0");
    EXPECT_EQ(dialog.prbImport->value(), 0);
    dialog.ShowProgress();
    expectShown(dialog, {1, "Importing...", "2", "2", "0", "0", "0", "0", "Cancel", true, true, "50%"});
    EXPECT_EQ(dialog.prbImport->value(), 2);

    // Another kind draws the rows before it: a commit counts them all, the end shows them.
    post(dialog, 3, iaUpdate);
    post(dialog, 4, 0);
    expectShown(dialog, {1, "Importing...", "3", "2", "1", "0", "0", "3", "Cancel", true, true, "75%"});
    post(dialog, 3, iaDelete);
    post(dialog, 5, 0);
    post(dialog, 1, 3);
    expectShown(dialog, {3, "Finished", "4", "2", "1", "1", "0", "3", "OK", false, true, "100%"});
}

// A row notice may stand for several rows that did the same (above its lowest 8 bits): they count
// as that many notices would, drawn at once or deferred, and the bar stops at the total.
TEST(ImportProgress, ANoticeCountsTheRowsItStandsFor)
{
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "drawn at once");
        TfmZorbin2ProgressDlg dialog(nullptr, nullptr);
        dialog.SetDeferRows(deferred);
        post(dialog, 1, 1);
        post(dialog, 6, 10);
        post(dialog, 3, iaInsert | (4 << 8));
        post(dialog, 3, iaUpdate | (3 << 8));
        post(dialog, 3, iaNone | (2 << 8));
        dialog.ShowProgress();
        expectShown(dialog, {1, "Importing...", "9", "4", "3", "0", "0", "0", "Cancel", true, true, "90%"});
        post(dialog, 3, iaDelete | (5 << 8));
        post(dialog, 4, 0);
        expectShown(dialog, {1, "Importing...", "14", "4", "3", "5", "0", "12", "Cancel", true, true, "100%"});
        EXPECT_EQ(dialog.prbImport->value(), 10);
        EXPECT_EQ(dialog.OtherCount(), 2);
    }
}

TEST(ImportProgress, PercentRoundsHalvesToEven)
{
    const struct {
        int rows, total;
        const char *percent;
    } cases[] = {{1, 8, "12%"}, {3, 8, "38%"}, {5, 8, "62%"}, {7, 8, "88%"}, {1, 3, "33%"}, {2, 3, "67%"},
                 {1, 200, "0%"}, {3, 200, "2%"}, {8, 8, "100%"}};
    for (const auto &c : cases) {
        TfmZorbin2ProgressDlg dialog(nullptr, nullptr);
        post(dialog, 6, c.total);
        for (int i = 0; i < c.rows; ++i)
            post(dialog, 3, iaInsert);
        EXPECT_EQ(dialog.laPercent->text(), c.percent) << c.rows << " of " << c.total;
    }
}

TEST(ImportProgress, TimeFollowsTheClockOverRunningStates)
{
    TfmZorbin2ProgressDlg dialog(nullptr, nullptr);
    qint64 now = 0;
    dialog.SetClock([&] { return now; });
    EXPECT_EQ(dialog.laTimeValue->text(), "0:00:00");
    post(dialog, 1, 1);
    for (int i = 0; i < 75; ++i) {
        now += 1000;
        dialog.TimerTimer();
    }
    EXPECT_EQ(dialog.laTimeValue->text(), "0:01:15");
    EXPECT_NEAR(dialog.ElapsedTime(), 75.0 / 86400, 1e-12);

    // A statement that held the thread for ten seconds: one late tick counts all of it.
    now += 10000;
    dialog.TimerTimer();
    EXPECT_EQ(dialog.laTimeValue->text(), "0:01:25");

    // Half a second into the next second, then the question stops the clock for a minute.
    now += 500;
    post(dialog, 1, 4);
    now += 60000;
    dialog.TimerTimer();
    EXPECT_EQ(dialog.laTimeValue->text(), "0:01:25");
    post(dialog, 1, 5);
    now += 600;
    dialog.TimerTimer();
    EXPECT_EQ(dialog.laTimeValue->text(), "0:01:26") << "the half second before the pause still counts";

    // The end stops the clock with the time up to that moment.
    now += 1900;
    post(dialog, 5, 0);
    EXPECT_EQ(dialog.laTimeValue->text(), "0:01:28");
    now += 5000;
    dialog.TimerTimer();
    EXPECT_EQ(dialog.laTimeValue->text(), "0:01:28");
}

TEST(ImportProgress, TheRealTimerRenewsTheTime)
{
    TfmZorbin2ProgressDlg dialog(nullptr, nullptr);
    qint64 now = 0;
    dialog.SetClock([&] { return now; });
    dialog.Timer->setInterval(5);
    now = 3000;
    QTRY_COMPARE_WITH_TIMEOUT(dialog.laTimeValue->text(), QStringLiteral("0:00:03"), 2000);
}

TEST(ImportProgress, CancelRequestsAndOkEnds)
{
    BareImport importer;
    TfmZorbin2ProgressDlg dialog(nullptr, &importer);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    post(dialog, 1, 1);

    QTest::mouseClick(dialog.bCancel, Qt::LeftButton);
    EXPECT_TRUE(importer.Canceled());
    EXPECT_TRUE(dialog.isVisible()) << "a cancel press only asks the run to stop";
    EXPECT_EQ(dialog.ModalResult(), int(mrCancel));
    EXPECT_EQ(finished.count(), 0);

    // The question pauses the run; the user goes on.
    post(dialog, 1, 4);
    post(dialog, 1, 5);
    EXPECT_EQ(dialog.bCancel->text(), "Cancel");

    post(dialog, 5, 0);
    post(dialog, 1, 2);
    QTest::mouseClick(dialog.bCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.ModalResult(), int(mrOk));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(mrOk));
}

TEST(ImportProgress, TitleBarCloseCancelsDuringTheRunAndEndsAfterIt)
{
    BareImport importer;
    TfmZorbin2ProgressDlg dialog(nullptr, &importer);
    dialog.show();
    post(dialog, 1, 1);
    EXPECT_FALSE(dialog.close());
    EXPECT_TRUE(importer.Canceled());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.ModalResult(), int(mrOk));

    // Escape is the button as well.
    BareImport other;
    TfmZorbin2ProgressDlg second(nullptr, &other);
    second.show();
    QTest::keyClick(&second, Qt::Key_Escape);
    EXPECT_TRUE(other.Canceled());
    EXPECT_TRUE(second.isVisible());

    post(dialog, 5, 1);
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.ModalResult(), int(mrOk)) << "the wizard waiting for OK goes on";
}

TEST(ImportProgress, OwnedByTheWizardWindow)
{
    QWidget wizard;
    auto *dialog = new TfmZorbin2ProgressDlg(&wizard, nullptr);
    EXPECT_EQ(dialog->parentWidget(), &wizard);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_FALSE(dialog->isModal());
}

// Return does nothing to a running import (the button cancels then) and closes the window once the
// run has ended, as its OK button does.
TEST(ImportProgress, ReturnClosesTheEndedWindowOnly)
{
    BareImport importer;
    TfmZorbin2ProgressDlg dialog(nullptr, &importer);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    post(dialog, 1, 1);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_FALSE(importer.Canceled());
    EXPECT_TRUE(dialog.isVisible());

    post(dialog, 5, 0);
    post(dialog, 1, 3);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.ModalResult(), int(mrOk));
}
