// The export progress window: counters, statuses, the clock and speed, and its one button.
#include "export/Zorbex.h"
#include "export/ZorbexDialogProgress.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Stands in for a real export: it counts each abort request, then still runs the base class's own
// Abort, so the tests can tell how often the window asked for one.
class RecordingExport : public TZorbex
{
public:
    int aborts = 0;
    void Abort() override
    {
        ++aborts;
        TZorbex::Abort();
    }
};

// Posting only queues the events, so they are delivered here before returning; the caller can
// check the labels on its next line without running an event loop.
void post(TZorbexDialogProgressF &Dialog, std::initializer_list<int> Kinds)
{
    for (int kind : Kinds)
        PostZorbexProgress(&Dialog, kind);
    QCoreApplication::sendPostedEvents(&Dialog);
}

} // namespace

TEST(ProgressDialog, CountsTimeAndSpeed)
{
    RecordingExport exp;
    TZorbexDialogProgressF dialog(nullptr, &exp);
    EXPECT_EQ(dialog.tmTimer->interval(), 1000);
    EXPECT_FALSE(dialog.tmTimer->isActive());
    EXPECT_EQ(dialog.laTimeValue->text(), "0:00:00");
    for (int i = 0; i < 100; ++i)
        PostZorbexProgress(&dialog, 4);
    QCoreApplication::sendPostedEvents(&dialog);
    EXPECT_TRUE(dialog.tmTimer->isActive());
    // The clock is driven by hand, one call per second of run time, so the test needs no real
    // waiting: five calls make 0:00:05, and 100 rows over 5 s give 20 rows/sec.
    for (int i = 0; i < 5; ++i)
        dialog.tmTimerTimer();
    EXPECT_EQ(dialog.laExportedValue->text(), "100");
    EXPECT_EQ(dialog.laExported->text(), "Exported");
    EXPECT_EQ(dialog.laStatusValue->text(), "Exporting...");
    EXPECT_EQ(dialog.laTimeValue->text(), "0:00:05");
    EXPECT_EQ(dialog.laSpeedValue->text(), "20 rows/sec");

    // Fetched and skipped rows count in the speed too: 100 + 2 + 3 over 5 s.
    post(dialog, {2, 2, 3, 3, 3});
    dialog.tmTimerTimer(); // 6 s
    // 105 rows over 6 s is 17.5; the fraction is dropped, not rounded up.
    EXPECT_EQ(dialog.laSpeedValue->text(), "17 rows/sec");
    // Elapsed is a fraction of a day, hence the division by the 86400 seconds in one.
    EXPECT_NEAR(dialog.Elapsed(), 6.0 / 86400, 1e-12);
}

TEST(ProgressDialog, LongRunsKeepCountingHours)
{
    TZorbexDialogProgressF dialog(nullptr, nullptr);
    // 90061 ticks are 25 h, 1 min and 1 s; the hours must run past 24 instead of wrapping to a new
    // day.
    for (int i = 0; i < 25 * 3600 + 61; ++i)
        dialog.tmTimerTimer();
    EXPECT_EQ(dialog.laTimeValue->text(), "25:01:01");
}

TEST(ProgressDialog, CounterLabelFollowsTheStatus)
{
    // One dialog takes all the steps, so their order matters: each kind keeps its own count, and
    // the label switches to the count of the latest one. Kinds 5 and 6 (pause and resume) add
    // nothing, so "Exported" stays at 1.
    TZorbexDialogProgressF dialog(nullptr, nullptr);
    const struct {
        int kind;
        const char *value;
        const char *label;
        const char *status;
    } steps[] = {
        {2, "1", "Fetched", "Fetching..."},
        {2, "2", "Fetched", "Fetching..."},
        {3, "1", "Skipped", "Skipping..."},
        {4, "1", "Exported", "Exporting..."},
        {5, "1", "Exported", "Pause"},
        {6, "1", "Exported", "Exporting..."},
    };
    for (const auto &s : steps) {
        post(dialog, {s.kind});
        EXPECT_EQ(dialog.laExportedValue->text(), s.value) << s.kind;
        EXPECT_EQ(dialog.laExported->text(), s.label) << s.kind;
        EXPECT_EQ(dialog.laStatusValue->text(), s.status) << s.kind;
    }
    // Pauses again after the resume in the last step, so the abort below arrives while the clock
    // is stopped.
    post(dialog, {5});
    EXPECT_FALSE(dialog.tmTimer->isActive());
    post(dialog, {7});
    EXPECT_EQ(dialog.laStatusValue->text(), "Aborted");
    EXPECT_EQ(dialog.bButton->text(), "OK");
    // Unknown kinds change nothing.
    post(dialog, {10, 0, -1});
    EXPECT_EQ(dialog.Status(), TZorbexDialogProgressF::psAborted);
    EXPECT_EQ(dialog.laExportedValue->text(), "1");
}

TEST(ProgressDialog, ButtonAbortsWhileRunningThenEndsTheModalLoopWithOK)
{
    RecordingExport exp;
    QWidget owner;
    owner.show();
    auto *dialog = new TZorbexDialogProgressF(&owner, &exp);
    EXPECT_EQ(dialog->parentWidget(), &owner);
    int result = -5;
    // Queued before exec() and run by its modal loop, since exec() blocks until the dialog is
    // closed.
    QTimer::singleShot(0, dialog, [&] {
        post(*dialog, {1, 4});
        EXPECT_EQ(dialog->bButton->text(), "Cancel");
        // The button stays live after the first click, and each click asks for another abort.
        // Asking does not close the window; only the end event posted below turns the button into
        // OK.
        QTest::mouseClick(dialog->bButton, Qt::LeftButton);
        QTest::mouseClick(dialog->bButton, Qt::LeftButton);
        EXPECT_EQ(exp.aborts, 2);
        EXPECT_TRUE(dialog->isVisible());
        // Escape and the window's close act as the button while the export runs.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_EQ(exp.aborts, 3);
        dialog->close();
        EXPECT_EQ(exp.aborts, 4);
        EXPECT_TRUE(dialog->isVisible());
        post(*dialog, {8});
        EXPECT_EQ(dialog->bButton->text(), "OK");
        EXPECT_EQ(dialog->laStatusValue->text(), "Finished");
        QTest::mouseClick(dialog->bButton, Qt::LeftButton);
    });
    // If the OK click fails to close the dialog, this ends the loop after 5 s with -1, so the test
    // fails instead of hanging.
    QTimer::singleShot(5000, dialog, [dialog] { dialog->done(-1); });
    result = dialog->exec();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(exp.aborts, 4);
    // Deleted while its owner is still alive, which also takes it off the owner's child list, so
    // it is not destroyed twice.
    delete dialog;
}

TEST(ProgressDialog, EscapeAfterTheEndAndKindNineClose)
{
    RecordingExport exp;
    {
        TZorbexDialogProgressF dialog(nullptr, &exp);
        QTimer::singleShot(0, &dialog, [&] {
            post(dialog, {4, 7});
            // After the end, Escape gives the OK result 1, not the 0 of a plain dialog rejection.
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        QTimer::singleShot(5000, &dialog, [&] { dialog.done(-1); });
        EXPECT_EQ(dialog.exec(), 1);
    }
    {
        TZorbexDialogProgressF dialog(nullptr, &exp);
        dialog.show();
        // Kind 9 closes the window by itself, with no click, and stops the clock.
        post(dialog, {4, 9});
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.tmTimer->isActive());
    }
    // Both dialogs share this export, so zero covers both ways of closing.
    EXPECT_EQ(exp.aborts, 0);
}

// Return does nothing while the export runs (it is no way to abort by chance); once the run has
// ended, OK is the default button and Return closes the window with it. The button cancels a run
// that is skipping records.
TEST(ProgressDialog, ReturnClosesTheWindowWithOkOnceTheRunEnded)
{
    for (const int end : {8, 7}) {
        SCOPED_TRACE(end);
        RecordingExport exp;
        TZorbexDialogProgressF dialog(nullptr, &exp);
        // Each flag starts at its failing value, so the checks after exec() also fail if the
        // lambda never runs.
        bool runningDefault = true, endDefault = false, visibleAfterReturn = false;
        QTimer::singleShot(0, &dialog, [&] {
            post(dialog, {1, 4});
            runningDefault = dialog.bButton->isDefault();
            QTest::keyClick(&dialog, Qt::Key_Return);
            visibleAfterReturn = dialog.isVisible();
            // While records are skipped the button cancels the run, as it does while they are
            // written.
            post(dialog, {3});
            runningDefault = runningDefault || dialog.bButton->isDefault();
            dialog.bButton->click();
            visibleAfterReturn = visibleAfterReturn && dialog.isVisible();
            post(dialog, {end});
            endDefault = dialog.bButton->isDefault();
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        QTimer::singleShot(5000, &dialog, [&] { dialog.done(-1); });
        EXPECT_EQ(dialog.exec(), 1);
        EXPECT_FALSE(runningDefault);
        EXPECT_TRUE(visibleAfterReturn);
        EXPECT_TRUE(endDefault);
        // The one abort comes from the click during skipping; neither press of Return adds to it.
        EXPECT_EQ(exp.aborts, 1);
    }
}
