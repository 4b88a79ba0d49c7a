#include "editors/TblViewF.h"
#include "platform/classes/PageControl.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "sql/DataFm.h"
#include "tests/editors/MessageBoxes.h"
#include "tests/shell/ExplorerFixtures.h"
#include "tests/sql/DataViewFixtures.h"

#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct TableEditorFromExplorer : explorerfixtures::ExplorerFixture {
    dataviewfixtures::GridSettingsScope grid;
};

TEST_F(TableEditorFromExplorer, DoubleClickOpensTheEditorOnFieldsAndClosingCommitsAChangedRow)
{
    db.exec("CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB");
    db.exec("INSERT INTO items VALUES (1, 'old')");
    InstallTableEditor();
    ASSERT_TRUE(sales->Connect());
    scope.settings.SetShowTableSubobjs(true);
    explorer = std::make_unique<TfmDBExplorer>();
    explorer->LoadDatabaseObjects(sales);
    TExplorerNode *node = Table(explorer.get(), "items");
    ASSERT_TRUE(node);
    explorer->tlObjectsDblClick(node);

    auto *w = FindFormByClass<TfmTableView>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Pages->currentIndex(), TfmTableView::pgFields);
    ASSERT_TRUE(w->FieldsFrame);
    // The pane opens at its designed width once the window is laid out, not at the width the
    // dock gives a tree before that.
    EXPECT_TRUE(QTest::qWaitFor([w] { return w->tlExplorer->width() == 170; }, 2000)) << w->tlExplorer->width();

    w->Pages->setCurrentIndex(TfmTableView::pgData);
    ASSERT_TRUE(w->DataFrame);
    DbQueryDataSet *q = w->DataFrame->Query();
    ASSERT_TRUE(q->Edit());
    q->FieldByName("name").SetAsString("changed");
    // The row is still in edit: closing asks first, and the user's Yes posts it before the commit.
    MessageBoxes boxes(mrYes);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(db.scalar("SELECT name FROM items WHERE id = 1"), "changed");
}

TEST_F(TableEditorFromExplorer, AChangeReportedByADialogReachesTheOpenEditorThroughTheExplorer)
{
    db.exec("CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB");
    db.exec("INSERT INTO items VALUES (1, 'one')");
    InstallTableEditor();
    ASSERT_TRUE(sales->Connect());
    explorer = std::make_unique<TfmDBExplorer>();
    explorer->LoadDatabaseObjects(sales);
    dmGlobal->SetCurrentDatabase(sales);
    explorer->tlObjectsDblClick(Table(explorer.get(), "items"));
    auto *w = FindFormByClass<TfmTableView>();
    ASSERT_TRUE(w);
    w->Pages->setCurrentIndex(TfmTableView::pgData);
    ASSERT_TRUE(w->DataFrame);
    EXPECT_EQ(w->DataFrame->Query()->RecordCount(), 1);

    // A row arrives and a dialog reports a change of the table, as the index dialog does: the
    // explorer passes the notice on and the editor shows the table afresh.
    db.exec("INSERT INTO items VALUES (2, 'two')");
    ScheduleExplorerSync(QStringLiteral("items"), otTable, CHANGE_INDICES);
    EXPECT_TRUE(QTest::qWaitFor([w] { return w->DataFrame && w->DataFrame->Query()->RecordCount() == 2; }, 3000));
    w->close();
}

} // namespace
