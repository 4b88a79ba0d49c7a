// F2 opens the editor of the focused cell in every window with an editable grid, as it does in
// any grid; a table window's description is saved by F2 on its Description page, where it is
// typed, and there only.
#include "tests/app/UnpostedEditFixture.h"

#include "platform/bars/ActionList.h"

#include <QPlainTextEdit>

namespace {

using namespace unpostedfixtures;

enum class Grid { SQLEditorResult, TableData, TableDataWithUnsavedDescription };

struct GridCase {
    const char *name;
    Grid grid;
};

void PrintTo(const GridCase &Case, std::ostream *Out)
{
    *Out << Case.name;
}

class GridF2EditTest : public UnpostedEditFixture, public ::testing::WithParamInterface<GridCase>
{
protected:
    // The table window of orders on its Data page; with Description, a comment typed first on
    // its Description page and not saved.
    TfmTableView *tableData(const QString &Description)
    {
        TfmTableView *w = openOrders();
        if (!w)
            return nullptr;
        if (!Description.isEmpty()) {
            w->Pages->setCurrentIndex(TfmTableView::pgDescription);
            settle();
            w->mmDesc->setFocus();
            QTest::keyClicks(w->mmDesc, Description);
        }
        w->Pages->setCurrentIndex(TfmTableView::pgData);
        settle();
        return w;
    }
    QString comment()
    {
        return m_db.scalar(QStringLiteral("SELECT TABLE_COMMENT FROM information_schema.TABLES "
                                          "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'orders'"));
    }
};

} // namespace

TEST_P(GridF2EditTest, F2OpensTheFocusedCellsEditor)
{
    const GridCase &c = GetParam();
    const QString description = c.grid == Grid::TableDataWithUnsavedDescription ? QStringLiteral("typed") : QString();
    TDataFrame *frame = nullptr;
    TfmTableView *table = nullptr;
    QWidget *window = nullptr;
    if (c.grid == Grid::SQLEditorResult) {
        TfmSQLEditor *w = sqlEditorResult(QStringLiteral("SELECT id, customer_id FROM orders"));
        ASSERT_TRUE(w);
        frame = w->DataFrame;
        window = w->Frame()->window();
    } else {
        table = tableData(description);
        ASSERT_TRUE(table);
        frame = table->DataFrame;
        window = table->Frame()->window();
    }

    // The commands as the idle pass shows them to the user (Save Description enabled while a
    // typed description is unsaved).
    UpdateActionListsNow();
    if (table)
        ASSERT_EQ(table->aSaveDesc->isEnabled(), !description.isEmpty());
    // F2 on the focused cell opens its editor, and what is typed goes into it.
    ASSERT_TRUE(typeUnposted(frame, window, QStringLiteral("77")));

    if (!table)
        return;
    // The description typed stays unsaved while the grid has the key; on its own page F2 saves it.
    EXPECT_EQ(table->DescriptionSaved(), description.isEmpty());
    EXPECT_EQ(comment(), "");
    if (description.isEmpty())
        return;
    table->Pages->setCurrentIndex(TfmTableView::pgDescription);
    settle();
    table->mmDesc->setFocus();
    QTest::keyClick(table->mmDesc, Qt::Key_F2);
    EXPECT_TRUE(table->DescriptionSaved());
    EXPECT_EQ(comment(), description);
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, GridF2EditTest,
                         ::testing::Values(GridCase{"SQLEditorResult", Grid::SQLEditorResult},
                                           GridCase{"TableData", Grid::TableData},
                                           GridCase{"TableDataWithUnsavedDescription",
                                                    Grid::TableDataWithUnsavedDescription}),
                         [](const ::testing::TestParamInfo<GridCase> &Info) { return std::string(Info.param.name); });
