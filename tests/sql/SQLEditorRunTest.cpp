/*
 * Runs statements from the SQL editor against a test database and checks what each run leaves
 * behind: the rows in the grid, the log, the message, the marked lines and the text stored for the
 * tab. A test opens a window, passes text to Run and reads the outcome back through helpers such
 * as ResultColumn, Message and Hint. Settings that steer a run are made before the run they
 * affect. Where an action's enabled state matters, UpdateActions comes first, since the state is
 * only brought up to date there.
 */
#include "tests/sql/SQLEditorFixtures.h"

#include "platform/bars/ActionList.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "sql/DataFm.h"
#include "sql/DataViews.h"
#include "sql/InsightList.h"
#include "shell/GlobalDm.h"
#include "tests/sql/MemoFixtures.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>

using sqleditorfixtures::SQLEditorTest;

// The same two SELECTs run twice. With the setting off one Run reaches the end and only the last
// result is seen; with it on the text needs a second RunQuery to finish.
TEST_F(SQLEditorTest, TwoSelectsRunTheFirstAsAStatementUnlessEachResultShows)
{
    TfmSQLEditor *w = Open();
    // The conditions pick different rows and columns, ids 1 and 2 against names d and e, so the
    // grid's content alone tells which SELECT was shown.
    Run(w, QStringLiteral("SELECT id FROM t WHERE id < 3;\nSELECT name FROM t WHERE id > 3;"));
    const QString log = w->LogText();
    // The first SELECT is only executed; the second opens.
    EXPECT_TRUE(log.contains(QStringLiteral("SELECT id FROM t WHERE id < 3;\r\n"))) << log.toStdString();
    // Count and time are left open, as they are not what is tested; the wording proves that the
    // SELECT was logged like a statement without rows.
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("Result : \"Query OK, \\d+ rows affected \\(\\d+\\.\\d\\d sec\\)\""))));
    EXPECT_EQ(ResultColumn(w), QStringList({"d", "e"}));
    EXPECT_TRUE(ResultsShown(w));
    EXPECT_EQ(w->Pages->currentWidget(), w->tsResults);
    // Anchored at both ends, so the message may hold nothing but the count and the time, which can
    // be padded with blanks.
    EXPECT_TRUE(Message(w).contains(QRegularExpression(QStringLiteral("^2 rows fetched \\( *\\d+\\.\\d\\d sec\\)$"))))
        << Message(w).toStdString();
    memofixtures::SaveShot(w->grab().toImage(), QStringLiteral("sql-editor-results.png"));

    // Each result shown: the run pauses on the first and goes on behind it.
    AppSettings().SetShowEachResult(true);
    Run(w, QStringLiteral("SELECT id FROM t WHERE id < 3;\nSELECT name FROM t WHERE id > 3;"));
    EXPECT_EQ(ResultColumn(w), QStringList({"1", "2"}));
    EXPECT_EQ(w->Editor()->HighlightLine(), 1);
    EXPECT_EQ(Hint(w), "Continue Batch Execution");
    EXPECT_EQ(w->DebugPlugin()->MarkedLine(), 1);
    // RunQuery takes no text. It resumes behind the statement the run paused on, so d and e appear
    // instead of 1 and 2 again.
    w->RunQuery();
    EXPECT_EQ(ResultColumn(w), QStringList({"d", "e"}));
    // A line of -1 means that nothing is marked. Highlight, debug mark and hint must all fall back
    // together, or the next F9 would look like a continuation.
    EXPECT_EQ(w->Editor()->HighlightLine(), -1);
    EXPECT_EQ(Hint(w), "Execute");
    EXPECT_EQ(w->DebugPlugin()->MarkedLine(), -1);
    // The run stored the text under the tab.
    EXPECT_EQ(StoredText(database, "1"), w->frmEdit->GetEditorText());
}

TEST_F(SQLEditorTest, PausedRunGoesOnAmongStatementsOfOneLine)
{
    AppSettings().SetShowEachResult(true);
    TfmSQLEditor *w = Open();
    Run(w, QStringLiteral("SELECT 'one'; SELECT 'two';\nSELECT 'three';"));
    EXPECT_EQ(ResultColumn(w), QStringList({"one"}));
    EXPECT_EQ(w->Editor()->HighlightLine(), 1);
    w->RunQuery();
    EXPECT_EQ(ResultColumn(w), QStringList({"two"}));
    // Still 1 and not 2: the highlight stays on the statement whose result is shown, not on the
    // one that runs next.
    EXPECT_EQ(w->Editor()->HighlightLine(), 1);
    w->RunQuery();
    EXPECT_EQ(ResultColumn(w), QStringList({"three"}));
    EXPECT_EQ(w->Editor()->HighlightLine(), -1);
}

// Follows one change from pending to committed. The UPDATE stays in the data view's transaction as
// long as the result is shown, and the next statement without rows ends both.
TEST_F(SQLEditorTest, StatementsWithoutRowsLogTheirCountAndEndTheShownResult)
{
    TfmSQLEditor *w = Open();
    // An uncommitted change on the data view's session, then a result.
    Run(w, QStringLiteral("UPDATE t SET name = 'x' WHERE id <= 3  ;\nSELECT * FROM t WHERE id < 0"));
    const QString log = w->LogText();
    // The blanks typed before the semicolon are gone in the log, "<= 3  ;" becomes "<= 3;".
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nUPDATE t SET name = 'x' WHERE id <= 3;\r\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("/\\* Result : \"Query OK, 3 rows affected \\(\\d+\\.\\d\\d sec\\)\" \\*/"))));
    // No id is below 0, so the result has no rows. It still counts as a result: the page opens and
    // the message says so.
    EXPECT_TRUE(Message(w).contains(QRegularExpression(QStringLiteral("^Empty set \\(\\d+\\.\\d\\d sec\\)$")))) << Message(w).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("/* Result : \"") + Message(w) + QStringLiteral("\" */")));
    EXPECT_TRUE(ResultsShown(w));
    // db reads from outside the view's transaction, so 0 means that the three updated rows are not
    // committed yet. The same query gives 3 after DO 1.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM t WHERE name = 'x'"), "0");
    w->ObjectActions()->UpdateActions();
    EXPECT_TRUE(w->aCommit->isEnabled());

    // A statement without rows commits the view's transaction and drops the result.
    Run(w, QStringLiteral("DO 1"));
    EXPECT_FALSE(ResultsShown(w));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM t WHERE name = 'x'"), "3");
}

TEST_F(SQLEditorTest, ServerErrorEndsTheRunOnTheFailingStatement)
{
    TfmSQLEditor *w = Open();
    Run(w, QStringLiteral("UPDATE t SET name = 'p' WHERE id = 1;\nUPDATE t SET name = 'q' WHERE id = 2;\nDROP TABLE\n  no_such_table;\n"
                          "UPDATE t SET name = 'r' WHERE id = 3;\nSELECT 5;"));
    const QString log = w->LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("name = 'q'")));
    EXPECT_FALSE(log.contains(QStringLiteral("name = 'r'")));
    // The error is the last entry, with the same text as the message, so nothing was logged after
    // it.
    EXPECT_TRUE(log.endsWith(QStringLiteral("/* Error : \"") + Message(w) + QStringLiteral("\" */\r\n\r\n"))) << log.toStdString();
    EXPECT_TRUE(Message(w).contains(QStringLiteral("no_such_table")));
    EXPECT_EQ(w->Editor()->ErrorLine(), 3);
    EXPECT_EQ(w->Editor()->GetCaretLine(), 3);
    EXPECT_EQ(w->Editor()->HighlightLine(), -1);
    ASSERT_TRUE(w->ErrorImage);
    EXPECT_FALSE(w->ErrorImage->pixmap().isNull());
    EXPECT_EQ(w->DebugPlugin()->MarkedLine(), 3);
    memofixtures::SaveShot(w->grab().toImage(), QStringLiteral("sql-editor-error.png"));

    // The next run clears the error.
    Run(w, QStringLiteral("SELECT 1"));
    EXPECT_EQ(w->ErrorImage, nullptr);
    EXPECT_EQ(w->Editor()->ErrorLine(), -1);
}

TEST_F(SQLEditorTest, AStatementRunFromTheKeyboardWithinTheTypingPauseOpensNoCompletionAfterwards)
{
    // Completion opens by itself after a pause; F9 pressed within it used to leave the pending
    // request running, so a failed run opened the list at the error's position.
    settingsScope.settings.SetCodeCompletion(true);
    // A pause of 30 ms keeps the test short; the wait of 150 ms further down is five times as
    // long, enough for a request left running to show its list.
    settingsScope.settings.SetCodeDelay(30);
    // The module holds the completion timer, so it has to exist before the typing starts.
    auto module = std::make_unique<TdmGlobal>();
    module->SetCurrentDatabase(database);
    TfmSQLEditor *w = Open();
    w->Editor()->setFocus();
    QTest::keyClicks(w->Editor(), QStringLiteral("SELECT nope FROM t"));
    // Without a pending request at this point the checks after F9 would pass without proving
    // anything.
    ASSERT_TRUE(module->SmartTimer->isActive());
    QTest::keyClick(w->Editor(), Qt::Key_F9);
    EXPECT_EQ(w->Editor()->ErrorLine(), 1) << Message(w).toStdString();
    EXPECT_FALSE(module->SmartTimer->isActive());
    QTest::qWait(150);
    const TInsightListF *list = ExistingInsightList();
    // The list may never have been created, so a null pointer counts as not visible.
    EXPECT_FALSE(list && list->isVisible());

    // Without a command in between the list still comes after the pause.
    QTest::keyClick(w->Editor(), Qt::Key_End);
    QTest::keyClicks(w->Editor(), QStringLiteral(" WHERE na"));
    EXPECT_TRUE(QTest::qWaitFor([] { return ExistingInsightList() && ExistingInsightList()->isVisible(); }, 2000));
    if (TInsightListF *shown = ExistingInsightList())
        shown->hide();
    // The module is destroyed when the test body ends, so the window is closed here while the
    // module still exists.
    w->close();
}

TEST_F(SQLEditorTest, ServerErrorPositionsOfCurrentServers)
{
    struct Case {
        const char *text;
        int line;
        int column;
    } cases[] = {
        // 1064 in the second line of a three-line statement that starts in line 2.
        {"SELECT 1;\nSELECT id,\n  FROM t\n  WHERE id = 1;", 3, 3},
        // 1054: the unknown column where the statement names it.
        {"SELECT 1;\nSELECT id,\n  nope FROM t;", 3, 3},
        // 1146: the table after the statement's FROM.
        {"SELECT id\nFROM t;\nSELECT id\n  FROM  missing;", 4, 9},
    };
    // One window serves all cases, so each run after the first also has to replace the position of
    // the error before it.
    TfmSQLEditor *w = Open();
    for (const Case &c : cases) {
        Run(w, QString::fromUtf8(c.text));
        EXPECT_EQ(w->Editor()->ErrorLine(), c.line) << c.text << " " << Message(w).toStdString();
        EXPECT_EQ(w->Editor()->GetCaretLine(), c.line) << c.text;
        EXPECT_EQ(w->Editor()->GetCaretColumn(), c.column) << c.text;
    }
}

TEST_F(SQLEditorTest, CancelledParametersEndTheRunWithoutStoring)
{
    AppSettings().SetAllowParams(true);
    TfmSQLEditor *w = Open();
    // The parameter dialog blocks inside Run, so its answer has to be set up beforehand; the
    // handler rejects it while Run is still waiting.
    shellfixtures::AnswerDialogs({[](QDialog *d) { d->reject(); }},
                                 [&] {
                                     Run(w, QStringLiteral("UPDATE t SET name = 'z' WHERE id = 1;\nSELECT * FROM t WHERE id = :wanted"));
                                     return 0;
                                 });
    EXPECT_FALSE(ResultsShown(w));
    // A finished run stores the text under its tab, a cancelled one must not.
    EXPECT_TRUE(Stored(database).isEmpty());
    // The statement before ran and was logged; the cancelled one got its header only.
    EXPECT_TRUE(w->LogText().contains(QStringLiteral("Query OK, 1 rows affected")));
    EXPECT_FALSE(w->LogText().contains(QStringLiteral("rows fetched")));
}

TEST_F(SQLEditorTest, SelectedTextRunsWithItsOwnLineNumbers)
{
    AppSettings().SetShowEachResult(true);
    TfmSQLEditor *w = Open();
    QString text;
    for (int i = 1; i <= 9; ++i)
        text += QStringLiteral("SELECT %1;\n").arg(i);
    text += QStringLiteral("SELECT 'ten';\nSELECT 'eleven';");
    w->frmEdit->SetEditorText(text);
    TMySQLMemo *e = w->Editor();
    const int start = e->CharOffsetOf(10, 1);
    // Column 16 is just behind the closing quote of SELECT 'eleven', which has 15 characters, so
    // the selection ends before the last semicolon.
    e->SelectCharRange(start, e->CharOffsetOf(11, 16) - start);
    w->ObjectActions()->UpdateActions();
    ASSERT_TRUE(w->aRunSelected->isEnabled());
    QTest::keyClick(e, Qt::Key_F9, Qt::AltModifier);
    EXPECT_EQ(ResultColumn(w), QStringList({"ten"}));
    // The selection's first line is line 1 of the run.
    EXPECT_EQ(e->HighlightLine(), 1);
}

// The plan is an extra: a statement that can be explained shows it in place of the message, and
// one that cannot must run as if the option were off.
TEST_F(SQLEditorTest, ExplainShowsThePlanAndStaysSilentWhenRefused)
{
    AppSettings().SetSQLEditorOptions(TEnvSQLEditorOptions{sqleExplainQuery});
    TfmSQLEditor *w = Open();
    Run(w, QStringLiteral("SELECT * FROM t WHERE id = 2"));
    ASSERT_TRUE(w->ExplainTree);
    EXPECT_EQ(w->ExplainLabel->text(), "EXPLAIN :");
    EXPECT_EQ(w->ExplainTree->headerItem()->text(1), "select_type");
    EXPECT_EQ(w->ExplainTree->topLevelItemCount(), 1);
    EXPECT_FALSE(w->mmMessage->isVisible());

    // SHOW TABLES cannot be explained. The old tree has to go, and the refusal may leave no trace
    // in the image, the message or the log.
    Run(w, QStringLiteral("SHOW TABLES"));
    EXPECT_EQ(w->ExplainTree, nullptr);
    EXPECT_EQ(w->ErrorImage, nullptr);
    EXPECT_TRUE(Message(w).startsWith(QStringLiteral("1 rows fetched")));
    EXPECT_FALSE(w->LogText().contains(QStringLiteral("Error")));
}

TEST_F(SQLEditorTest, LogMasksPasswordsOnThePageAndInTheLogFile)
{
    database->SQLLog = true;
    database->SQLLogFile = shellfixtures::Scratch(QStringLiteral("editor-sql.log"));
    // Entries are appended, so a file left by an earlier run would break the comparison with the
    // log page at the end.
    QFile::remove(database->SQLLogFile);
    TfmSQLEditor *w = Open();
    Run(w, QStringLiteral("SELECT PASSWORD('hush-hush') AS p"));
    const QByteArray file = shellfixtures::ReadFile(database->SQLLogFile);
    EXPECT_TRUE(w->LogText().contains(QStringLiteral("SELECT PASSWORD(")));
    EXPECT_FALSE(w->LogText().contains(QStringLiteral("hush-hush")));
    EXPECT_TRUE(file.contains("SELECT PASSWORD("));
    EXPECT_FALSE(file.contains("hush-hush"));
    // Entries are appended to the file as they come, the log page reloads it.
    EXPECT_EQ(QString::fromUtf8(file), w->LogText());
}

TEST_F(SQLEditorTest, CompileSendsTheWholeText)
{
    TfmSQLEditor *w = Open();
    w->frmEdit->SetEditorText(QStringLiteral("UPDATE t SET name = 'c1' WHERE id = 1;\nUPDATE t SET name = 'c2' WHERE id = 2;"));
    EXPECT_TRUE(w->CompileText());
    // Sent on the database's own session, in its transaction.
    DbQuery q(&database->Transaction());
    ASSERT_TRUE(q.Open(QStringLiteral("SELECT GROUP_CONCAT(name ORDER BY id) FROM t WHERE id < 3")));
    // Both names changed, so both statements were sent and not just the first.
    EXPECT_EQ(q.AsString(0), "c1,c2");
    q.Close();
    // Undoes the two updates. The query is closed before its transaction ends.
    database->Transaction().Rollback();
    EXPECT_TRUE(w->LogText().isEmpty());
    w->frmEdit->SetEditorText(QStringLiteral("UPDATE nowhere SET x = 1"));
    EXPECT_FALSE(w->CompileText());
    EXPECT_TRUE(w->ErrorImage);
    EXPECT_TRUE(Message(w).contains(QStringLiteral("nowhere")));
}

TEST_F(SQLEditorTest, ExportCommandsSendTheShownResultToTheExportOpeners)
{
    TfmSQLEditor *w = Open();
    // The openers are shared by all data views, so they are copied here and put back at the end.
    // The handler set below refers to locals of this test and must not stay behind.
    const TDataViewOpeners saved = DataViewOpeners();
    TDataFrame *exported = nullptr;
    QString title;
    DataViewOpeners().ExportData = [&](TDataFrame *Frame, const QString &Title) { exported = Frame; title = Title; };
    // Without a handler the command stays disabled even while a result is shown.
    DataViewOpeners().ExportDataAsInsert = nullptr;
    w->ObjectActions()->UpdateActions();
    // Nothing shown yet: nothing to export.
    EXPECT_FALSE(w->aExportData->isEnabled());
    Run(w, QStringLiteral("SELECT name FROM t WHERE id > 3;"));
    w->ObjectActions()->UpdateActions();
    EXPECT_TRUE(w->aExportData->isEnabled());
    EXPECT_FALSE(w->aExportAsInsert->isEnabled());
    w->aExportData->trigger();
    EXPECT_EQ(exported, w->DataFrame);
    // Needed beside the comparison above, which would also hold if both pointers were null.
    EXPECT_NE(exported, nullptr);
    EXPECT_EQ(title, w->DataFrame->Title());
    DataViewOpeners() = saved;
}
