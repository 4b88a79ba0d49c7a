// The explorer's object commands with the real editors and dialogs on the test server: Duplicate
// Object makes the copy and opens its editor, Load Data fills the table through its editor, and a
// data command reaches the editor of the table it was given for, not the active one.
#include "editors/DuplicateF.h"
#include "editors/EditorOpeners.h"
#include "editors/FieldsAddFr.h"
#include "editors/GrantManagerF.h"
#include "editors/LoadDataF.h"
#include "editors/TableEditorOpeners.h"
#include "editors/TblViewF.h"
#include "kit/MyDualList.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/PageControl.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/OkCancelFr.h"
#include "shell/RegControls.h"
#include "sql/DataFm.h"
#include "sql/DataViews.h"
#include "sql/SQLScriptF.h"
#include "tests/editors/ScratchFile.h"
#include "tests/kit/ModalDriver.h"
#include "tests/shell/ExplorerFixtures.h"
#include "tests/sql/DataViewFixtures.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Two tables go onto the server first, only items holding rows, and the editor openers are
// installed last. Each test then starts with Make, which connects an explorer, and reaches the
// commands through Focus.
struct ExplorerObjectCommands : explorerfixtures::ExplorerFixture {
    void SetUp() override
    {
        db.exec("CREATE TABLE items (id INT PRIMARY KEY, title VARCHAR(40)) ENGINE=InnoDB");
        db.exec("INSERT INTO items VALUES (1, 'one'), (2, 'two')");
        db.exec("CREATE TABLE other (id INT PRIMARY KEY) ENGINE=InnoDB");
        ExplorerFixture::SetUp();
        scope.settings.SetShowHosts(false);
        scope.settings.SetShowTableSubobjs(true);
        // Installing changes the shared openers, which outlive the test. The member initialisers
        // below copied them when the fixture was constructed, and construction comes before SetUp,
        // so the copies hold the state to go back to.
        InstallEditorOpeners();
    }
    void TearDown() override
    {
        ExplorerFixture::TearDown();
        // The accessors return references, so these assignments write the shared openers
        // themselves. That also drops any opener a test replaced with a lambda over its own
        // locals.
        DataViewOpeners() = savedViewOpeners;
        TableEditorOpeners() = savedEditorOpeners;
    }
    TfmDBExplorer *Make()
    {
        TfmDBExplorer *e = MakeConnected();
        module->SetCurrentDatabase(sales);
        return e;
    }
    // Stands in for a right click on the node: no menu is shown, so the action update and the
    // popup handler are called directly to bring visibility and enabled states up to date. A
    // failed assertion leaves only this function, not the test that called it.
    void Focus(TExplorerNode *Node)
    {
        ASSERT_TRUE(Node);
        explorer->SetCurrentTree(explorer->tlObjects);
        explorer->tlObjects->FocusNode(Node);
        explorer->alDBExplorer->UpdateActions();
        explorer->pmOperationsPopup();
    }
    // Finds the first open table editor whose object name equals Table, case included. Other kinds
    // of window fail the cast and are passed over; without a window manager or a match the result
    // is null, so callers assert on it.
    static TfmTableView *EditorOf(const QString &Table)
    {
        for (int i = 0; WindowsManager && i < WindowsManager->Count(); ++i)
            if (auto *w = dynamic_cast<TfmTableView *>(WindowsManager->Items(i)); w && w->GetObjectName() == Table)
                return w;
        return nullptr;
    }

    dataviewfixtures::GridSettingsScope grid;
    // The editors' openers this test installs go again after it.
    TDataViewOpeners savedViewOpeners = DataViewOpeners();
    TTableEditorOpeners savedEditorOpeners = TableEditorOpeners();
};

TEST_F(ExplorerObjectCommands, DuplicateFromThePopupCopiesTheTableAndOpensTheCopysEditor)
{
    TfmDBExplorer *e = Make();
    Focus(Table(e, "items"));
    ASSERT_TRUE(e->miDuplicate->isVisible());
    ASSERT_TRUE(e->miDuplicate->isEnabled());
    // The popup also offers the table's properties and grants.
    EXPECT_TRUE(e->aObjProps->isEnabled());
    // The grants command may be enabled only when an opener for it is registered, so the
    // expectation is read from the openers rather than fixed.
    EXPECT_EQ(e->aGrants->isEnabled(), bool(ShellOpeners().ShowObjectGrants));

    QString proposed;
    // The handlers answer the dialogs in the order they appear: first the prompt for the new name,
    // then the duplicate dialog. The proposed name has to be read before done() ends the prompt.
    shellfixtures::AnswerDialogs({[&](QDialog *d) {
                                     proposed = d->findChild<QLineEdit *>(QStringLiteral("Edit"))->text();
                                     d->done(mrOk);
                                 },
                                  [&](QDialog *d) {
                                      auto *f = qobject_cast<TfmDuplicate *>(d);
                                      ASSERT_TRUE(f);
                                      f->frmOkCancel->buOK->click();
                                  }},
                                 [&] {
                                     e->miDuplicate->trigger();
                                     return 0;
                                 });
    EXPECT_EQ(proposed, "items_new");
    // The first result column of SHOW COLUMNS is the field name, so the list compares the copy's
    // columns and their order.
    EXPECT_EQ(db.column("SHOW COLUMNS FROM items_new"), (QStringList{"id", "title"}));
    TfmTableView *copy = EditorOf("items_new");
    ASSERT_TRUE(copy) << "the copy's editor is open";
    ASSERT_TRUE(Table(e, "items_new")) << "the group was reloaded";
    EXPECT_EQ(e->tlObjects->FocusedNode(), Table(e, "items_new"));
    copy->close();
}

TEST_F(ExplorerObjectCommands, LoadDataFromThePopupLoadsTheFileThroughTheTablesEditor)
{
    // The ids continue after the two rows from SetUp, so no line of the file collides with the
    // primary key.
    const QString path = WriteFile("explorer load.csv", "3,three\n4,four\n");
    TfmDBExplorer *e = Make();
    Focus(Table(e, "items"));
    ASSERT_TRUE(e->aLoadData->isEnabled());
    QString table;
    QStringList log;
    shellfixtures::AnswerDialogs({[&](QDialog *d) {
                                     auto *w = qobject_cast<TfmLoadData *>(d);
                                     ASSERT_TRUE(w);
                                     table = w->TableName();
                                     // The fields are added in the order of the file's columns:
                                     // "3,three" gives id 3 and title "three".
                                     for (const char *c : {"id", "title"})
                                         w->frmFields->dlFieldsList->AddItemByText(QLatin1String(c));
                                     w->edFileName->setText(path);
                                     w->chLocal->setChecked(true);
                                     w->edFieldsTerm->setText(",");
                                     // The first click produces the output that the next line
                                     // copies into log. Nothing else in this handler ends the
                                     // dialog, so the second click has to, and the log must be
                                     // taken before it.
                                     w->buFinish->click();
                                     log = w->mmOutput->toPlainText().split('\n', Qt::SkipEmptyParts);
                                     w->buFinish->click();
                                 }},
                                 [&] {
                                     e->aLoadData->trigger();
                                     return 0;
                                 });
    EXPECT_EQ(table, "items");
    EXPECT_TRUE(log.filter("Failed").isEmpty()) << log.join('\n').toStdString();
    // This reads the table through the test's own connection, so it checks what reached the server
    // and not what the editor shows.
    EXPECT_EQ(db.column("SELECT title FROM items ORDER BY id"), (QStringList{"one", "two", "three", "four"}));
    TfmTableView *w = EditorOf("items");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Pages->currentIndex(), TfmTableView::pgData);
    ASSERT_TRUE(w->DataFrame);
    // Two rows from SetUp and two from the file make four. A data page opened before the load and
    // not refreshed would still count two.
    EXPECT_EQ(w->DataFrame->Query()->RecordCount(), 4) << "the data page shows the loaded rows";
    w->close();
}

TEST_F(ExplorerObjectCommands, ImportDataGoesToTheEditorOfTheFocusedTableWhileAnotherIsActive)
{
    TfmDBExplorer *e = Make();
    QList<TDataFrame *> frames;
    QStringList titles;
    // A recorder takes the place of the import opener, so no import window comes up and the frame
    // and title handed over can be compared. It captures locals by reference and is valid only
    // until the test ends; TearDown replaces it.
    DataViewOpeners().ImportData = [&](TDataFrame *Frame, const QString &Title) {
        frames << Frame;
        titles << Title;
    };
    e->OpenObjectEditor(Table(e, "other"));
    e->OpenObjectEditor(Table(e, "items"));
    TfmTableView *items = EditorOf("items");
    TfmTableView *other = EditorOf("other");
    ASSERT_TRUE(items && other);
    // The editor of items is opened last and raised, and the short wait lets the window events
    // run. The command below is then given for other while items is in front.
    items->BringToFront();
    QTest::qWait(20);

    Focus(Table(e, "other"));
    ASSERT_TRUE(e->aImportData->isEnabled());
    e->aImportData->trigger();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(titles, QStringList{"other"});
    // Both editors show a table, so only the identity of the frame tells whether the command
    // reached the right one.
    EXPECT_EQ(frames.first(), other->DataFrame);
    EXPECT_EQ(other->Pages->currentIndex(), TfmTableView::pgData);
    EXPECT_NE(items->Pages->currentIndex(), TfmTableView::pgData) << "the active editor was left alone";
    items->close();
    other->close();
}

TEST_F(ExplorerObjectCommands, AnOpenGrantManagerLetsATableDroppedInTheExplorerGo)
{
    TfmDBExplorer *e = Make();
    TfmGrantManager *gm = ShowGrantManager(sales);
    // The open windows of the current database hear of changes once they were activated.
    ASSERT_TRUE(modaldriver::WaitUntil([&] { return manager.IndexOf(gm) >= 0; }));
    QStandardItem *databaseNode = gm->btvDatabases->Selected();
    ASSERT_TRUE(databaseNode && databaseNode->parent());
    // The grid and the tree of the grant manager are read separately, since a dropped table has to
    // leave both of them.
    const auto rows = [gm] {
        QStringList names;
        for (int i = 0; i < gm->md->Count(); ++i)
            names << gm->md->Row(i).ObjectName;
        return names;
    };
    const auto tableNodes = [databaseNode] {
        QStringList names;
        for (int i = 0; i < databaseNode->rowCount(); ++i)
            names << databaseNode->child(i)->text();
        return names;
    };
    ASSERT_EQ(rows(), QStringList({"items", "other"}));
    ASSERT_EQ(tableNodes(), QStringList({"items", "other"}));

    // The database picked: the table's row and node go.
    e->DropObjectNode(Table(e, "other"), false);
    // The drop reaches the grant manager as a change notice, so the rows are polled instead of
    // being read straight after the call.
    ASSERT_TRUE(modaldriver::WaitUntil([&] { return rows() == QStringList({"items"}); })) << rows().join(',').toStdString();
    EXPECT_EQ(tableNodes(), QStringList({"items"}));

    // The dropped table itself picked: its database is picked instead.
    gm->btvDatabases->SetSelected(databaseNode->child(0));
    // Level 2 confirms that a table node is picked. Without that, the second drop would only
    // repeat the first case, where the database was selected.
    ASSERT_EQ(gm->NodeLevel(), 2);
    e->DropObjectNode(Table(e, "items"), false);
    // The wait ends when the selection has moved up to the parent, the same node as at the start,
    // so databaseNode must stay valid through both drops.
    ASSERT_TRUE(modaldriver::WaitUntil([&] { return gm->btvDatabases->Selected() == databaseNode; }));
    EXPECT_EQ(rows(), QStringList());
    EXPECT_EQ(tableNodes(), QStringList());
    // With no rows left the heading still tells the views apart: it shows that the grid went back
    // to listing the database's tables.
    EXPECT_EQ(gm->md->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Tables"));
    gm->close();
}

} // namespace
