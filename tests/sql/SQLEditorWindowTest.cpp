/*
 * Checks what surrounds a run in the SQL editor window: query tabs and their stored texts, menus
 * and keys, file dialogs, focus, and the transaction left open by a run. Queries are stored per
 * database under the tab's number without its ampersand, and many tests put some there before
 * opening the window, then compare captions, editor text and stored text. Tests that meet a dialog
 * pass its answer together with the action, because the dialog blocks until it is answered.
 */
#include "tests/sql/SQLEditorFixtures.h"

#include "platform/bars/ActionList.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "tests/shell/FormFixtures.h"
#include "tests/sql/MemoFixtures.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

using sqleditorfixtures::SQLEditorTest;
using memofixtures::AnswerBox;

namespace {

// The text repeats the name it was stored under, so after tabs are renumbered or moved a test can
// still tell where a text came from. An open window does not show these queries until
// LoadQueryTabs is called.
void Store(TMyDatabase *Database, const QStringList &Names)
{
    for (const QString &name : Names)
        SaveEditorQuery(Database, name, QStringLiteral("text ") + name);
}

} // namespace

// The state before anything has run: one empty tab, no result, and no command enabled that needs a
// transaction, a selection or a result.
TEST_F(SQLEditorTest, WindowOfADatabase)
{
    TfmSQLEditor *w = Open();
    EXPECT_EQ(w->windowTitle(), "SQL Editor - [ed]");
    EXPECT_EQ(w->GetObjectName(), "SQL Editor");
    EXPECT_EQ(w->GetStorageSection(), "ed\\DBTools\\SQLEditor");
    EXPECT_EQ(w->TabCaptions(), QStringList({"&1"}));
    // Results and Script stay hidden until there is something to show.
    EXPECT_FALSE(ResultsShown(w));
    EXPECT_FALSE(w->Pages->isTabVisible(w->Pages->indexOf(w->tsScript)));
    EXPECT_EQ(w->aRunQuery->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(w->aNewQuery->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    w->ObjectActions()->UpdateActions();
    EXPECT_FALSE(w->aCommit->isEnabled());
    EXPECT_FALSE(w->aRunSelected->isEnabled());
    EXPECT_FALSE(w->aExportData->isEnabled());
    // The editor's menu starts with the run commands, the log's with Clear Logs.
    EXPECT_EQ(w->frmEdit->pmEdit->actions().value(0), w->aRunQuery);
    EXPECT_EQ(w->frmEdit->pmEdit->actions().value(1), w->aRunSelected);
    EXPECT_EQ(w->frmLog->pmEdit->actions().value(0), w->miClearLogs);
    EXPECT_TRUE(w->frmLog->ReadOnly());
    memofixtures::SaveShot(w->grab().toImage(), QStringLiteral("sql-editor.png"));
}

// The file dialogs open in the database's metadata folder, else in the user's documents, never on
// the bare list of drives that an empty folder gives.
TEST_F(SQLEditorTest, FileDialogsStartInTheMetadataFolderElseTheDocuments)
{
    TfmSQLEditor *w = Open();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A machine without a documents folder falls back to the home folder.
    const QString start = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    QTemporaryDir meta;
    for (const QString &folder : {QString(), meta.path()}) {
        database->MetaDir = folder;
        // The window is detached and attached again so that it takes up the folder just set.
        w->SetDatabase(nullptr);
        w->SetDatabase(database);
        for (QFileDialog *d : {w->frmEdit->dlgOpen, w->frmEdit->dlgSave})
            EXPECT_EQ(d->directory().absolutePath(), QDir(folder.isEmpty() ? start : folder).absolutePath())
                << d->objectName().toStdString() << " with the folder \"" << folder.toStdString() << '"';
    }
    // The temporary folder is removed when the test ends, so the database should not keep its
    // path.
    database->MetaDir.clear();
}

TEST_F(SQLEditorTest, NewQueryNumbersAfterTheLastTab)
{
    Store(database, {"1", "2", "5"});
    TfmSQLEditor *w = Open();
    ASSERT_EQ(w->TabCaptions(), QStringList({"&1", "&2", "&5"}));
    // Swapping the captions puts 2 last while 5 is still there. The new tab becomes &3, one more
    // than the last tab, and not &6, one more than the highest.
    w->tcHistory->setTabText(1, QStringLiteral("&5"));
    w->tcHistory->setTabText(2, QStringLiteral("&2"));
    EXPECT_EQ(w->frmEdit->GetEditorText(), "text 1");
    w->frmEdit->SetEditorText(QStringLiteral("edited 1"));
    QTest::keyClick(w->Editor(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(w->TabCaptions(), QStringList({"&1", "&5", "&2", "&3"}));
    EXPECT_EQ(w->tcHistory->currentIndex(), 3);
    EXPECT_TRUE(w->frmEdit->GetEditorText().isEmpty());
    // Leaving the tab stored its text; the new one is stored when it is left.
    EXPECT_EQ(StoredText(database, "1"), "edited 1");
    // Still the three from the start; the new tab has no stored text yet.
    EXPECT_EQ(Stored(database).size(), 3);

    w->tcHistory->setTabText(3, QStringLiteral("&mine"));
    w->NewQuery();
    // The last caption, &mine, holds no number to count from, so numbering starts again at 1, even
    // though a tab &1 exists already.
    EXPECT_EQ(w->TabCaptions().last(), "&1");
}

// Tab numbers and stored names have to stay in step. Deleting a tab moves every later query down
// by one, and the window is never left without a tab.
TEST_F(SQLEditorTest, DeletingTabsRenumbersTheStoredQueries)
{
    TfmSQLEditor *w = Open();
    SaveEditorQuery(database, "1", "only");
    // Deleting the only tab leaves an empty &1 and removes the stored text.
    w->DeleteQueryTab(0);
    EXPECT_EQ(w->TabCaptions(), QStringList({"&1"}));
    EXPECT_TRUE(w->frmEdit->GetEditorText().isEmpty());
    EXPECT_TRUE(Stored(database).isEmpty());

    Store(database, {"1", "2", "3", "4", "5"});
    w->LoadQueryTabs();
    // The 3 is not a tab index: with five tabs it ends on the fifth, as the next line shows, and
    // so selects the last tab.
    w->NavigateHistory(3);
    ASSERT_EQ(w->frmEdit->GetEditorText(), "text 5");
    // Index 2 is query 3. Queries 4 and 5 move to the names 3 and 4, and the name 5 must be gone,
    // or the next opening would bring back a fifth tab.
    w->DeleteQueryTab(2);
    EXPECT_EQ(w->TabCaptions(), QStringList({"&1", "&2", "&3", "&4"}));
    EXPECT_EQ(Stored(database).size(), 4);
    QStringList texts;
    for (const char *name : {"1", "2", "3", "4"})
        texts << StoredText(database, name);
    EXPECT_EQ(texts, QStringList({"text 1", "text 2", "text 4", "text 5"}));
    EXPECT_EQ(StoredText(database, "5"), "");
    // The tab before the deleted one is selected, although the last tab was current until then.
    EXPECT_EQ(w->tcHistory->currentIndex(), 1);
    EXPECT_EQ(w->frmEdit->GetEditorText(), "text 2");
}

TEST_F(SQLEditorTest, TabKeysAndRenamedTabsAfterReopening)
{
    Store(database, {"1", "2", "3"});
    TfmSQLEditor *w = Open();
    TMySQLMemo *e = w->Editor();
    e->setFocus();
    // With Ctrl+Alt, Up goes to the last tab, Left one back and Down to the first: from index 0 to
    // 2, then 1, then 0.
    QTest::keyClick(e, Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w->tcHistory->currentIndex(), 2);
    QTest::keyClick(e, Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w->tcHistory->currentIndex(), 1);
    EXPECT_EQ(w->frmEdit->GetEditorText(), "text 2");
    QTest::keyClick(e, Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w->tcHistory->currentIndex(), 0);
    QTest::keyClick(e, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w->Pages->currentWidget(), w->tsLogs);
    // The key is sent to the log's own memo, so the way back has to work from there and not only
    // from the editor.
    QTest::keyClick(w->frmLog->smmEdit, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w->Pages->currentWidget(), w->tsEdit);

    shellfixtures::AnswerDialogs({[](QDialog *d) {
                                     auto *edit = d->findChild<QLineEdit *>();
                                     // A failed ASSERT leaves only this handler, not the test, and
                                     // needs a lambda that returns void.
                                     ASSERT_TRUE(edit);
                                     edit->setText(QStringLiteral("&mine"));
                                     d->accept();
                                 }},
                                 [&] {
                                     w->aRenameTab->Execute();
                                     return 0;
                                 });
    EXPECT_EQ(w->TabCaptions().first(), "&mine");
    w->frmEdit->SetEditorText(QStringLiteral("mine"));
    w->close();
    // Lets the event loop finish the closing before the window is opened again.
    QTest::qWait(5);

    TfmSQLEditor *again = Open();
    // Only texts are stored, not captions: the renamed tab comes back as &1, with the text it had
    // when the window was closed.
    EXPECT_EQ(again->TabCaptions(), QStringList({"&1", "&2", "&3"}));
    EXPECT_EQ(again->frmEdit->GetEditorText(), "mine");
}

TEST_F(SQLEditorTest, SaveAllWritesEveryTabWithTheCurrentEdits)
{
    Store(database, {"1", "2"});
    TfmSQLEditor *w = Open();
    // Goes to the last tab, here the second, so the edit below belongs to &2 and is not stored
    // yet.
    w->NavigateHistory(3);
    w->frmEdit->SetEditorText(QStringLiteral("SELECT 'ünï'"));
    const QString file = shellfixtures::Scratch(QStringLiteral("all.sql"));
    w->SaveAllToFile(file);
    // Compared byte by byte: lines end in CR LF, the text is UTF-8 without a byte order mark, and
    // the second section holds the edited text instead of the stored "text 2".
    EXPECT_EQ(shellfixtures::ReadFile(file),
              QByteArray("# Korvane Tidewell\r\n#\r\n# SQL Editor queries \r\n\r\n"
                         "# DataFm.DataD from page &1\r\n\r\ntext 1\r\n\r\n"
                         "# DataFm.DataD from page &2\r\n\r\nSELECT '\xc3\xbcn\xc3\xaf'\r\n\r\n"));
}

TEST_F(SQLEditorTest, ClearAllHistoryAsksFirst)
{
    Store(database, {"1", "2", "3"});
    TfmSQLEditor *w = Open();
    // The answer No must leave all three tabs; only the second call, answered with Yes, clears
    // them.
    formfixtures::AnswerMessages({AnswerBox("No", "Are you sure to clear all History?")}, [&] {
        w->ClearHistory();
        return 0;
    });
    EXPECT_EQ(w->TabCaptions().size(), 3);
    formfixtures::AnswerMessages({AnswerBox("Yes")}, [&] {
        w->ClearHistory();
        return 0;
    });
    EXPECT_EQ(w->TabCaptions(), QStringList({"&1"}));
    EXPECT_TRUE(Stored(database).isEmpty());
    EXPECT_TRUE(w->frmEdit->GetEditorText().isEmpty());
}

TEST_F(SQLEditorTest, SwitchingDatabaseRollsBackByTheStoredChoice)
{
    // With the question switched off the stored default action decides, here a rollback, and no
    // dialog may appear.
    AppSettings().SetDisableTransactConfirm(true);
    AppSettings().SetTransactDefaultAction(tcRollback);
    database->SQLLog = true;
    database->SQLLogFile = shellfixtures::Scratch(QStringLiteral("switch.log"));
    QFile::remove(database->SQLLogFile);
    TMyDatabase *other = repository.AddDatabase();
    other->SetAlias(QStringLiteral("other"));
    // Both registrations point to the same server database, so only the alias and the stored
    // queries differ.
    ConfigureRegistration(other, db.name());
    ASSERT_TRUE(other->Connect());
    SaveEditorQuery(other, "1", "other's query");

    TfmSQLEditor *w = Open();
    Run(w, QStringLiteral("UPDATE t SET name = 'gone' WHERE id = 1;\nSELECT * FROM t"));
    // Without an open transaction the switch would have nothing to roll back.
    ASSERT_TRUE(w->DataFrame->IsTransactionActive());
    w->SetDatabase(other);
    // The file is read because the window's own log is emptied by the switch.
    EXPECT_TRUE(shellfixtures::ReadFile(database->SQLLogFile).endsWith(" --------*/\r\n\r\nROLLBACK;\r\n"));
    EXPECT_EQ(db.scalar("SELECT name FROM t WHERE id = 1"), "a");
    EXPECT_EQ(w->windowTitle(), "SQL Editor - [other]");
    EXPECT_EQ(w->frmEdit->GetEditorText(), "other's query");
    // The text was stored under the database it was typed for before the other one's query
    // replaced it in the editor.
    EXPECT_EQ(StoredText(database, "1"), "UPDATE t SET name = 'gone' WHERE id = 1;\nSELECT * FROM t");
    EXPECT_TRUE(w->LogText().isEmpty());
    EXPECT_FALSE(ResultsShown(w));
    other->Disconnect();
}

// Commit first gives up the paused run and then asks. No therefore keeps the transaction and the
// result but not the position; Yes commits and drops the result as well.
TEST_F(SQLEditorTest, CommitAnsweredNoOnlyResetsTheRunPosition)
{
    AppSettings().SetShowEachResult(true);
    TfmSQLEditor *w = Open();
    Run(w, QStringLiteral("UPDATE t SET name = 'k' WHERE id = 1;\nSELECT 1;\nSELECT 2;"));
    ASSERT_EQ(w->Editor()->HighlightLine(), 2);
    formfixtures::AnswerMessages({AnswerBox("No", "Commit transaction?")}, [&] {
        w->aCommit->Execute();
        return 0;
    });
    EXPECT_EQ(w->Editor()->HighlightLine(), -1);
    EXPECT_EQ(Hint(w), "Execute");
    // The caret goes back to the start, where the next run begins.
    EXPECT_EQ(w->Editor()->GetCaretLine(), 1);
    EXPECT_TRUE(ResultsShown(w));
    EXPECT_TRUE(w->DataFrame->IsTransactionActive());
    EXPECT_FALSE(w->LogText().contains(QStringLiteral("COMMIT;")));

    formfixtures::AnswerMessages({AnswerBox("Yes")}, [&] {
        w->aCommit->Execute();
        return 0;
    });
    EXPECT_TRUE(w->LogText().endsWith(QStringLiteral(" --------*/\r\n\r\nCOMMIT;\r\n")));
    EXPECT_EQ(db.scalar("SELECT name FROM t WHERE id = 1"), "k");
    EXPECT_FALSE(ResultsShown(w));
    EXPECT_EQ(w->Pages->currentWidget(), w->tsEdit);
}

TEST_F(SQLEditorTest, LostSessionSkipsThePendingTransactionQuestion)
{
    TfmSQLEditor *w = Open();
    Run(w, QStringLiteral("UPDATE t SET name = 'lost' WHERE id = 1;\nSELECT * FROM t"));
    ASSERT_TRUE(w->DataFrame->IsTransactionActive());
    // The session is ended from another connection, so the window does not know about it until it
    // next talks to the server.
    db.exec(QStringLiteral("KILL %1").arg(w->DataFrame->GetTransaction()->ThreadId()));
    QTest::qWait(50);
    // No question comes (AnswerDialogs would fail on another dialog); the UPDATE that the server
    // undid with the session is told, once.
    QString told;
    const auto tell = [&](QDialog *Box) {
        told = Box->findChild<QLabel *>(QStringLiteral("Message"))->text();
        Box->accept();
    };
    const bool asked = shellfixtures::AnswerDialogs({tell}, [&] { return w->AskPendingTransaction(); });
    // True means that the caller may go on: there is nothing left to commit or roll back.
    EXPECT_TRUE(asked);
    EXPECT_TRUE(told.contains(QLatin1String("was lost with changes not committed"))) << told.toStdString();
    EXPECT_EQ(db.scalar("SELECT name FROM t WHERE id = 1"), "a");
    // Closing goes on too: no question and no error box, even one shown after the close.
    AppSettings().SetDisableTransactConfirm(false);
    // QPointer becomes null if closing deletes the window, so the last check works whether it was
    // deleted or only hidden.
    QPointer<TfmSQLEditor> window = w;
    // The empty list expects no dialog. The wait is inside the action so that a box shown late is
    // caught too.
    const bool closed = shellfixtures::AnswerDialogs({}, [&] {
        const bool done = w->close();
        QTest::qWait(50);
        return done;
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(!window || !window->isVisible());
}

TEST_F(SQLEditorTest, TypingGoesToTheEditorAfterOpeningAndAfterNewQuery)
{
    // The focus may sit on a child of the editor, which counts as well.
    const auto editorHasFocus = [](TfmSQLEditor *w) {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == w->Editor() || w->Editor()->isAncestorOf(focus));
    };
    QPointer<TfmSQLEditor> w = OpenSQLEditor(database, true);
    ASSERT_TRUE(w);
    // Opened without the fixture's Open, so the window is added to the fixture's list by hand.
    windows << w;
    QApplication::setActiveWindow(w);
    // Qt reports a focus widget only for an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_TRUE(editorHasFocus(w));
    // A tool bar click leaves the focus elsewhere; the new tab takes it.
    QApplication::focusWidget()->clearFocus();
    // Makes sure that the last check cannot pass on the focus left from opening.
    ASSERT_FALSE(editorHasFocus(w));
    w->aNewQuery->trigger();
    EXPECT_EQ(w->TabCaptions().size(), 2);
    EXPECT_TRUE(editorHasFocus(w));
}
