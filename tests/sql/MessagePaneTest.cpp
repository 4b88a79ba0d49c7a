/*
 * Exercises a form's message pane, the bar that docks it and the splitters beside the docks, then
 * the lookup of manual topics. Pane tests start from a freshly shown window whose message bar is
 * docked at the bottom; they hide or move a bar, let the event loop run for a few milliseconds,
 * and read back visibility, splitter positions and the pane's height. The manual test swaps the
 * global help function for one that records its calls, so no help viewer opens.
 */
#include "platform/bars/Bars.h"
#include "platform/help/HtmlHelpAPI.h"
#include "platform/help/TW_Help.h"
#include "sql/ChildWithErrorF.h"
#include "sql/ManualTopics.h"
#include "tests/shell/ShellFixtures.h"

#include <QDir>
#include <QDockWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Gives the form empty command bodies, so it can be created by itself with nothing to compile,
// print or look up.
class PaneWindow : public TfmChildWithError
{
public:
    void ShowSQLHelp() override {}
    void CompileObject() override {}
    void PrintObject() override {}
};

struct PaneTest : ::testing::Test {
    void SetUp() override
    {
        w = CreateForm<PaneWindow>();
        w->resize(600, 400);
        w->show();
        // A failed ASSERT here makes gtest skip the test body but still run TearDown, which then
        // deletes the window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w->Frame()));
        bar = w->GetMessageBar();
        ASSERT_TRUE(bar);
    }
    // The window is deleted here, while the settings member is still alive; members are destroyed
    // only after TearDown.
    void TearDown() override { delete w; }

    shellfixtures::SettingsScope settings;
    PaneWindow *w = nullptr;
    TBar *bar = nullptr;
};

} // namespace

TEST_F(PaneTest, TextWrittenIntoAHiddenPaneShowsItsBar)
{
    EXPECT_EQ(bar->DockControl(), w->dcBottom);
    EXPECT_FALSE(bar->AllowFloat());
    bar->SetVisible(false);
    QTest::qWait(5);
    EXPECT_FALSE(w->paMessage->isVisible());
    // Writing the text is the sole trigger: the test never shows the bar itself.
    w->mmMessage->setPlainText(QStringLiteral("Query OK"));
    QTest::qWait(5);
    EXPECT_TRUE(bar->Visible());
    EXPECT_TRUE(w->paMessage->isVisible());
    EXPECT_EQ(w->paMessage->parentWidget(), bar->DockWidget());
}

TEST_F(PaneTest, SplittersFollowTheDockOfTheMessageBar)
{
    w->PlaceSplitters();
    EXPECT_TRUE(w->spBottom->Visible());
    EXPECT_FALSE(w->spTop->Visible());
    // The bottom splitter lies 4 pixels above its dock; the same 4 pixels come off the height in
    // the drag tests.
    EXPECT_EQ(w->spBottom->Top(), w->dcBottom->Top() - 4);

    bar->SetDockControl(w->dcTop);
    QTest::qWait(5);
    EXPECT_FALSE(w->spBottom->Visible());
    EXPECT_TRUE(w->spTop->Visible());
    w->PlaceSplitters();
    EXPECT_EQ(w->spTop->Top(), w->dcTop->Top() + w->dcTop->Height() + 1);

    bar->SetVisible(false);
    QTest::qWait(5);
    EXPECT_FALSE(w->spTop->Visible());
    int size = 150;
    // Starts as true, so the false below must have been written by the handler.
    bool accept = true;
    w->spTopCanResize(size, accept);
    EXPECT_FALSE(accept);
}

TEST_F(PaneTest, DragSharedWithTheToolBarTakesItsExtentOff)
{
    int size = 150;
    bool accept = false;
    w->spBottomCanResize(size, accept);
    EXPECT_TRUE(accept);
    // 150 less the 4 pixels of the splitter.
    EXPECT_EQ(w->paMessage->PaneHeight(), 146);

    w->GetToolBar()->SetDockControl(w->dcBottom);
    QTest::qWait(5);
    ASSERT_EQ(CountDockedBars(w->dcBottom), 2);
    const int extent = GetBarDockExtent(w->GetToolBar());
    ASSERT_GT(extent, 0);
    size = 200;
    w->spBottomCanResize(size, accept);
    EXPECT_TRUE(accept);
    // The pane gets what the tool bar and the splitter leave: with a tool bar extent of 26, 200 -
    // 26 - 4 = 170.
    EXPECT_EQ(w->paMessage->PaneHeight(), 200 - extent - 4);

    // Only the tool bar docked there: the message pane is not the one resized.
    w->GetToolBar()->SetDockControl(w->dcTop);
    bar->SetDockControl(w->dcTop);
    QTest::qWait(5);
    w->GetToolBar()->SetDockControl(w->dcBottom);
    QTest::qWait(5);
    size = 120;
    w->spBottomCanResize(size, accept);
    EXPECT_FALSE(accept);
}

TEST_F(PaneTest, TheDockSeparatorDragsByTheRules)
{
    QMainWindow *host = w->bm->Host();
    QDockWidget *dock = bar->DockWidget();
    w->PlaceSplitters();
    // Halfway between the central widget's last row and the dock's first, so the press lands on
    // the separator whatever its thickness.
    const int separator = (host->centralWidget()->geometry().bottom() + dock->geometry().top()) / 2;
    const int target = separator - 60;
    QTest::mousePress(host, Qt::LeftButton, {}, QPoint(100, separator));
    QTest::mouseMove(host, QPoint(100, target));
    QTest::mouseRelease(host, Qt::LeftButton, {}, QPoint(100, target));
    QTest::qWait(20);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge; the
    // pane then reaches from there up to the target, less the splitter's 4 pixels.
    const int expected = w->dcBottom->Geometry().bottom() + 1 - target - 4;
    EXPECT_NEAR(w->paMessage->PaneHeight(), expected, 60);
    EXPECT_GT(w->paMessage->height(), 100);
}

TEST(ManualTopics, AnchorsAndTheInstalledCopy)
{
    QString anchor;
    GetManualTopicAnchor(2, anchor);
    EXPECT_EQ(anchor, "manual_Reference.html#Reference");
    GetManualTopicAnchor(256 + 3, anchor);
    EXPECT_EQ(anchor, "manual_Reference.html#SELECT");

    QStringList asked;
    const THtmlHelpFunc saved = HtmlHelpA;
    // The replacement refers to the local list, so the saved function has to be put back before
    // the test ends.
    HtmlHelpA = [&asked](QWidget *, const QString &File, int Command, quintptr) {
        asked << File + QLatin1Char('|') + QString::number(Command);
        return nullptr;
    };
    const QString folder = ProgramHelpFolder() + QStringLiteral("/manual");
    // Clears what an earlier run may have left, since the first lookup must find no manual.
    QDir(folder).removeRecursively();
    // Without the installed manual nothing happens.
    EXPECT_FALSE(ShowManualTopic(2));
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile page(folder + QStringLiteral("/manual_Reference.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><a name=\"Reference\">Reference</a></html>");
    // Closing flushes the page to disk before the lookup needs it.
    page.close();
    EXPECT_TRUE(ShowManualTopic(2));
    EXPECT_EQ(asked, QStringList({ProgramHelpFolder() + "/manual::/manual_Reference.html#Reference|0"}));
    // An unbound entry does nothing and raises nothing.
    HtmlHelpA = nullptr;
    EXPECT_FALSE(ShowManualTopic(2));
    HtmlHelpA = saved;
    QDir(folder).removeRecursively();
}
