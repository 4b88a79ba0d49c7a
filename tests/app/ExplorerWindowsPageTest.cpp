// The explorer's Windows page shown by the main window's Window List (its key or its toolbar
// button) and left again for the Databases page, in both window styles: the Databases tree is as
// the user left it, its nodes expanded, its table focused and selected, scrolled where it was.
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "shell/DBDependF.h"
#include "shell/ExplorerTree.h"
#include "tests/app/ProgramStart.h"
#include "tests/support/RealClick.h"
#include "tests/support/TestSupport.h"

#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

class ExplorerWindowsPageTest : public ::testing::TestWithParam<bool>
{
protected:
    bool MDIStyle() const { return GetParam(); }

    void SetUp() override
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        // More tables than the tree shows at once.
        for (int i = 0; i < 60; ++i)
            m_db.exec(QStringLiteral("CREATE TABLE t%1 (id INT PRIMARY KEY)").arg(i, 2, 10, QLatin1Char('0')));
        m_database = StartProgramInStyle(m_languages.path(), m_db.name(), MDIStyle());
        ASSERT_TRUE(m_database);
        m_explorer = TfmDBExplorer::Instance();
        settle();
    }

    void TearDown() override
    {
        shellfixtures::CloseProgramWindows();
        shellfixtures::EndProgram();
    }

    TExplorerTree *tree() const { return m_explorer->tlObjects; }

    QTemporaryDir m_languages;
    tidewell::test::TestDatabase m_db;
    TfmDBExplorer *m_explorer = nullptr;
    TMyDatabase *m_database = nullptr;
};

TEST_P(ExplorerWindowsPageTest, TheDatabasesTreeIsAsItWasAfterTheWindowsPage)
{
    TExplorerNode *tables = m_explorer->FindGroupNode(m_database, otTable);
    ASSERT_TRUE(tables);
    TExplorerNode *database = tables->ParentNode();
    TExplorerNode *host = database->ParentNode();
    ASSERT_TRUE(host) << "hosts are shown";
    ASSERT_EQ(host->Record()->Kind, NODE_KIND_HOST);

    struct Way {
        const char *what;
        std::function<void()> show;
    };
    const Way ways[] = {
        {"Ctrl+0",
         [this] { QTest::keyClick(tree()->window()->windowHandle(), Qt::Key_0, Qt::ControlModifier); }},
        {"the Window List button",
         [] {
             QToolBar *bar = fmMain->GetBar(QStringLiteral("Windows"))->ToolBar();
             QToolButton *button = nullptr;
             for (QAction *item : bar->actions()) {
                 auto *link = qobject_cast<TBarButton *>(item);
                 if (item == fmMain->aWindowList || (link && link->Action() == fmMain->aWindowList))
                     button = qobject_cast<QToolButton *>(bar->widgetForAction(item));
             }
             ASSERT_TRUE(button && button->isVisible());
             RealClick(button, button->rect().center());
         }},
    };
    for (const Way &way : ways) {
        // The user's place: the Tables group open, a table far down focused, the tree scrolled
        // so that it stands in the middle.
        tables->setExpanded(true);
        settle();
        TExplorerNode *table = tables->Child(40);
        ASSERT_TRUE(table);
        RealClick(tree()->viewport(), tree()->visualItemRect(tables->Child(0)).center());
        tree()->FocusNode(table);
        tree()->scrollToItem(table, QAbstractItemView::PositionAtCenter);
        settle();
        const int scrolled = tree()->verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0) << way.what << ": the tree is long enough to scroll";

        way.show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_explorer->WindowsPageShown(); }, 5000)) << way.what;
        settle();
        // Back to the Databases page by its tab.
        QTabBar *tabs = m_explorer->pcMain->tabBar();
        RealClick(tabs, tabs->tabRect(0).center());
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_explorer->pcMain->currentIndex() == 0; }, 5000)) << way.what;
        settle();

        EXPECT_TRUE(host->isExpanded()) << way.what;
        EXPECT_TRUE(database->isExpanded()) << way.what;
        EXPECT_TRUE(tables->isExpanded()) << way.what;
        EXPECT_EQ(m_explorer->FindGroupNode(m_database, otTable), tables) << way.what << ": the same nodes";
        EXPECT_EQ(tree()->FocusedNode(), table) << way.what;
        EXPECT_TRUE(table->isSelected()) << way.what;
        EXPECT_EQ(tree()->selectedItems().size(), 1) << way.what;
        EXPECT_EQ(tree()->verticalScrollBar()->value(), scrolled) << way.what;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowStyles, ExplorerWindowsPageTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &Info) { return Info.param ? "MDI" : "Floating"; });

} // namespace
