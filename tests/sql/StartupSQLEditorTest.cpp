// The running program's road from a registered database to rows on the SQL Editor's Results page:
// start-up makes the main window and the explorer, a double click on the database connects it,
// the SQL Editor opens for it through the shell's opener and runs a SELECT.
#include "platform/db/DbField.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/AppStart.h"
#include "shell/GlobalDm.h"
#include "shell/InspF.h"
#include "shell/Main.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"
#include "sql/DataFm.h"
#include "sql/EditFm.h"
#include "sql/SQLEditorF.h"
#include "sql/SQLScriptF.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/sql/StartupFixtures.h"

#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct StartupSQLEditorTest : StartedProgramTest {
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        ASSERT_TRUE(AppSettings().Save());
        db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))"));
        db.exec(QStringLiteral("INSERT INTO t VALUES (1,'a'),(2,'b'),(3,'c')"));
        InstallSQLScriptOpeners();
    }
};

TEST_F(StartupSQLEditorTest, ADoubleClickedDatabaseConnectsAndItsSQLEditorShowsRows)
{
    CreateApplicationForms();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fmMain));
    TfmDBExplorer *explorer = TfmDBExplorer::Instance();
    ASSERT_TRUE(explorer && dmGlobal);
    // As the registration dialog leaves a new registration.
    TMyDatabase *database = static_cast<TMyDatabase *>(dmGlobal->Repository->AddDatabase());
    database->SetAlias(QStringLiteral("Sample"));
    ConfigureRegistration(database, db.name());
    explorer->AddDatabaseToTree(database);

    TExplorerNode *node = explorer->FindDatabaseNode(explorer->tlObjects, database);
    ASSERT_TRUE(node);
    // The main window's start timer shows the explorer's bar.
    for (int i = 0; i < 100 && !explorer->tlObjects->isVisible(); ++i)
        QTest::qWait(20);
    ASSERT_TRUE(explorer->tlObjects->isVisible());
    ASSERT_FALSE(explorer->tlObjects->visualItemRect(node).isEmpty());
    // The tree's double-click signal, as a user's double click on the node raises it.
    explorer->tlObjects->FocusNode(node);
    emit explorer->tlObjects->itemDoubleClicked(node, 0);
    ASSERT_TRUE(database->GetConnected());
    EXPECT_EQ(node->ImageIndex(), 0);
    EXPECT_EQ(dmGlobal->CurrentDatabase(), database);
    TExplorerNode *tables = explorer->FindGroupNode(database, otTable);
    ASSERT_TRUE(tables);
    ASSERT_EQ(tables->childCount(), 1);
    EXPECT_EQ(tables->Child(0)->Caption(), QStringLiteral("t"));

    ASSERT_TRUE(ShellOpeners().OpenSQLEditor);
    ShellOpeners().OpenSQLEditor(database);
    auto *editor = dynamic_cast<TfmSQLEditor *>(WindowsManager ? WindowsManager->ActiveWindow() : nullptr);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->GetDatabase(), database);
    editor->frmEdit->SetEditorText(QStringLiteral("SELECT id, name FROM t ORDER BY id"));
    editor->RunQuery();
    EXPECT_EQ(editor->Pages->currentWidget(), editor->tsResults);
    DbQueryDataSet *query = editor->DataFrame->Query();
    ASSERT_TRUE(query && query->Active());
    QStringList names;
    for (query->First(); !query->Eof(); query->Next())
        names << query->Field(1)->AsString();
    EXPECT_EQ(names, QStringList({"a", "b", "c"}));

    // Closing the program disconnects through the explorer.
    fmMain->close();
    QTest::qWait(5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(database->GetConnected());
}

} // namespace
