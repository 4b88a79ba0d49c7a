// The generation progress dialog on its own: counts, percentages, the end states, the clock and a
// dialog that a new run finds still open.
#include "kit/SohoMessageDlg.h"
#include "plugins/seedmill/ProgressF.h"
#include "tests/support/CaptionsFit.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct ProgressDialogTest : ::testing::Test {
    void TearDown() override
    {
        CloseGenerationProgress();
        FlushDeletes();
        EXPECT_FALSE(GenerationProgressExists());
    }
    TfmProgressDlg *show(qint64 Count)
    {
        ShowGenerationProgress(nullptr, Count);
        TfmProgressDlg *dialog = GenerationProgressDialog();
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }
};

TEST_F(ProgressDialogTest, CountsUpToCompleteAndStopsTheClock)
{
    TfmProgressDlg *dialog = show(200);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Generating..."));
    EXPECT_EQ(dialog->laStateValue->text(), QStringLiteral("Generating..."));
    EXPECT_EQ(dialog->buCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->laTimeValue->text(), QStringLiteral("0:00:00"));
    EXPECT_TRUE(dialog->Timer->isActive());
    EXPECT_EQ(dialog->Timer->interval(), 1000);
    // The designed size, or what its rows need at their fonts, and every caption whole.
    EXPECT_EQ(dialog->size(), QSize(302, 150).expandedTo(dialog->minimumSizeHint()));
    EXPECT_TRUE(ClippedCaptions(dialog).isEmpty()) << ClippedCaptions(dialog).join('\n').toStdString();
    EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint));

    dialog->SetProgress(50);
    EXPECT_EQ(dialog->laGeneratedValue->text(), QStringLiteral("50"));
    EXPECT_EQ(dialog->laPercent->text(), QStringLiteral("25 %"));
    EXPECT_EQ(dialog->prGenerator->value(), 50);
    EXPECT_FALSE(dialog->IsComplete());

    dialog->SetProgress(200);
    EXPECT_TRUE(dialog->IsComplete());
    EXPECT_EQ(dialog->laGeneratedValue->text(), QStringLiteral("200"));
    EXPECT_EQ(dialog->laPercent->text(), QStringLiteral("100 %"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Generated!"));
    EXPECT_EQ(dialog->laStateValue->text(), QStringLiteral("Done"));
    EXPECT_EQ(dialog->buCancel->text(), QStringLiteral("Close"));
    EXPECT_FALSE(dialog->Timer->isActive());

    // Close frees it.
    QPointer<TfmProgressDlg> guard(dialog);
    dialog->buCancel->click();
    FlushDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(GenerationProgressExists());
}

TEST_F(ProgressDialogTest, CancelInterruptsThenASecondPressFreesIt)
{
    TfmProgressDlg *dialog = show(3);
    dialog->SetProgress(1);
    QPointer<TfmProgressDlg> guard(dialog);
    // Escape is the button's first press.
    QTest::keyClick(dialog, Qt::Key_Escape);
    FlushDeletes();
    ASSERT_FALSE(guard.isNull()) << "the first press only interrupts";
    EXPECT_TRUE(dialog->Cancelled());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Generated!"));
    EXPECT_EQ(dialog->laStateValue->text(), QStringLiteral("Interrupted!"));
    EXPECT_EQ(dialog->buCancel->text(), QStringLiteral("Close"));
    EXPECT_FALSE(dialog->Timer->isActive());
    dialog->buCancel->click();
    FlushDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(GenerationProgressDialog(), nullptr);
}

TEST_F(ProgressDialogTest, ClockShowsHoursMinutesAndSeconds)
{
    TfmProgressDlg *dialog = show(10);
    for (int tick = 0; tick < 75; ++tick)
        dialog->TimerTimer();
    EXPECT_EQ(dialog->laTimeValue->text(), QStringLiteral("0:01:15"));
    EXPECT_EQ(TfmProgressDlg::FormatElapsed(3600 * 12 + 61), QStringLiteral("12:01:01"));
    // The real timer ticks too.
    dialog->Timer->setInterval(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->laTimeValue->text() != QStringLiteral("0:01:15"); }, 5000));
}

TEST_F(ProgressDialogTest, PercentageHoldsForCountsBeyondTwentyOneMillion)
{
    TfmProgressDlg *dialog = show(2147483647);
    dialog->SetProgress(2147483646);
    EXPECT_EQ(dialog->laPercent->text(), QStringLiteral("99 %"));
    dialog->SetProgress(30000000);
    EXPECT_EQ(dialog->laPercent->text(), QStringLiteral("1 %"));
}

TEST_F(ProgressDialogTest, ANewRunRestartsTheDialogLeftOpen)
{
    TfmProgressDlg *dialog = show(5);
    dialog->SetProgress(5);
    for (int tick = 0; tick < 3; ++tick)
        dialog->TimerTimer();
    ASSERT_TRUE(dialog->IsComplete());

    ShowGenerationProgress(nullptr, 8);
    EXPECT_EQ(GenerationProgressDialog(), dialog) << "one dialog at a time";
    EXPECT_FALSE(dialog->IsComplete());
    EXPECT_FALSE(dialog->Cancelled());
    EXPECT_EQ(dialog->MaxValue(), 8);
    EXPECT_EQ(dialog->laGeneratedValue->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Generating..."));
    EXPECT_EQ(dialog->laStateValue->text(), QStringLiteral("Generating..."));
    EXPECT_EQ(dialog->buCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->laTimeValue->text(), QStringLiteral("0:00:00"));
    EXPECT_TRUE(dialog->Timer->isActive());

    // Interrupted ones start over as well.
    dialog->Interrupt();
    ShowGenerationProgress(nullptr, 2);
    EXPECT_FALSE(dialog->Cancelled());
}

TEST_F(ProgressDialogTest, TheRunSeesAClosedDialogAsInterrupted)
{
    TGenerationProgressLink link(nullptr);
    link.ShowGenerationProgress(4);
    link.SetProgress(1, 0);
    EXPECT_FALSE(link.Cancelled());
    EXPECT_EQ(GenerationProgressDialog()->laGeneratedValue->text(), QStringLiteral("1"));
    // Closed from the title bar (Alt+F4) in the middle of the run.
    GenerationProgressDialog()->close();
    FlushDeletes();
    EXPECT_FALSE(GenerationProgressExists());
    EXPECT_TRUE(link.Cancelled());
    EXPECT_FALSE(link.IsComplete());
    link.SetProgress(2, 0); // nothing to update, and no crash
    link.RunUndone(2, 1);
}

TEST_F(ProgressDialogTest, TheBoxIsTheActiveWindowBeforeTheRunSendsItsFirstRow)
{
    // The plugin's window, active, as when Generate is pressed in it.
    QDialog owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    // A new box, then the box left open by the run before after the user went back to the plugin's
    // window.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ShowGenerationProgress(&owner, 5);
        // The run goes on at once: nothing may have to happen first for the box to be in front.
        TfmProgressDlg *dialog = GenerationProgressDialog();
        ASSERT_TRUE(dialog && dialog->isVisible());
        EXPECT_EQ(QApplication::activeWindow(), dialog);
        // The question about a refused row stands on the box, not on the plugin's window above it.
        const std::unique_ptr<TMessageForm> question(
            BuildMessageDialog(QStringLiteral("Continue?"), mtConfirmation, {mbYes, mbNo}));
        EXPECT_EQ(question->parentWidget(), dialog);
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    }
}

} // namespace
