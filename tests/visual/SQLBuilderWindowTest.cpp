// The query builder window on the sandbox server: runs, the session's commit and rollback, the SQL
// log, the pages kept in step, the table list, the stored diagram per database.
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLRepository.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/PageControl.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbField.h"
#include "platform/registry/Registry.h"
#include "shell/CommonFuncs.h"
#include "shell/OptionsF.h"
#include "shell/ShellOpeners.h"
#include "shell/WindowsManager.h"
#include "platform/db/DbError.h"
#include "sql/DataFm.h"
#include "sql/DataViews.h"
#include "sql/EditFm.h"
#include "sql/MySQLMemo.h"
#include "sql/SQLEditorF.h"
#include "tests/kit/ModalDriver.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/sql/DataViewFixtures.h"
#include "tests/sql/MemoFixtures.h"
#include "visual/querybuilder/QBCriteria.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"
#include "visual/querybuilder/SQLBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

using shellfixtures::AnswerMessageBoxes;

namespace {

// Each test starts with a new fixture: tables t and u joined by a foreign key, a connection
// registered under the alias qb, and an empty SQL log. Open() shows a window on that connection
// and remembers it, so that TearDown() can close whatever a test leaves open. Tests put statements
// on the Edit page with TypeText() and wrap whatever may raise a message box in
// AnswerMessageBoxes(), which answers it and returns the texts shown. The outcome is then read
// from the window, from the log file and from the server through db. Closed windows are deleted
// later, so a test that needs one gone flushes the deferred deletions first.
class SQLBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"));
        db.exec(QStringLiteral("INSERT INTO t VALUES (1,'a'),(2,'b'),(3,'c')"));
        db.exec(QStringLiteral("CREATE TABLE u (id INT PRIMARY KEY, t_id INT, label VARCHAR(20), "
                               "FOREIGN KEY (t_id) REFERENCES t (id)) ENGINE=InnoDB"));
        // Row 1 of t has two partners, row 3 has one and row 2 has none, so a join gives other
        // rows than t alone. With u.id > 10 the rows 11 and 12 remain, that is a|y and c|z.
        db.exec(QStringLiteral("INSERT INTO u VALUES (10,1,'x'),(11,1,'y'),(12,3,'z')"));
        database = Register(QStringLiteral("qb"), db.name());
        logFile = qEnvironmentVariable("TIDEWELL_TEST_SCRATCH") + QStringLiteral("/qb-sql.log");
        // The tests count log entries and look at the end of the file, so nothing may be left over
        // from an earlier test.
        QFile::remove(logFile);
        database->SQLLog = true;
        database->SQLLogFile = logFile;
    }
    void TearDown() override
    {
        // A window that ran a statement may ask about its transaction when it closes. These two
        // settings decide for it, and they come before the closing loop because nobody answers a
        // box here.
        AppSettings().SetDisableTransactConfirm(true);
        AppSettings().SetTransactDefaultAction(tcRollback);
        // The list holds guarded pointers: a window that a test already closed and had deleted
        // reads as null and is skipped.
        for (QPointer<TfmSQLBuilder> &w : windows)
            if (w)
                w->close();
        QTest::qWait(5);
        // Runs the pending deletions now, so that the closed windows are gone before their
        // databases disconnect below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int i = 0; i < repository.Databases()->Count(); ++i)
            repository.Databases()->GetItem(i)->Disconnect();
    }

    // Registers a connection under an alias. Two aliases may name the same server database, which
    // the diagram test uses to show that stored diagrams belong to the alias.
    TMyDatabase *Register(const QString &Alias, const QString &Name)
    {
        TMyDatabase *d = repository.AddDatabase();
        d->SetAlias(Alias);
        ConfigureRegistration(d, Name);
        EXPECT_TRUE(d->Connect());
        d->GetTables(true);
        // The window keeps its diagram under this key. Without the removal the first Open() could
        // come up with boxes stored by an earlier test.
        DeleteRegistryKey(QLatin1String(DBFORMS_KEY) + QLatin1Char('\\') + Alias);
        return d;
    }
    // Without an argument the window gets the fixture's own database. A stored text that does not
    // parse raises a box in here, so the caller must wrap the call when it expects one.
    TfmSQLBuilder *Open(TMyDatabase *Database = nullptr)
    {
        auto *w = CreateForm<TfmSQLBuilder>();
        w->SetDatabase(Database ? Database : database);
        w->show();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        windows << w;
        return w;
    }
    // Clicks a page's tab as the user does (the page control asks before it changes).
    static void ClickPage(TfmSQLBuilder *w, QWidget *Page)
    {
        QTabBar *bar = w->Pages->tabBar();
        // The change can be refused, in which case the old page stays in front. Callers that
        // depend on it check currentWidget() afterwards.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(w->Pages->indexOf(Page)).center());
        QApplication::processEvents();
    }
    // The modified mark is set by hand, as typing would leave it. It tells the user's text from
    // text the builder generated, which arrives unmarked.
    static void TypeText(TfmSQLBuilder *w, const QString &Text)
    {
        w->frmEdit->SetEditorText(Text);
        w->frmEdit->SetModified(true);
    }
    static bool ResultShown(TfmSQLBuilder *w) { return w->ResultTabShown(); }
    // Every row of the shown result, columns joined by "|".
    static QStringList Rows(TfmSQLBuilder *w)
    {
        // Walks the query's own cursor from the first row and leaves it at the end. It needs a
        // result: DataFrame is null once the transaction has ended.
        QStringList out;
        DbQueryDataSet *q = w->DataFrame->Query();
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList cells;
            for (int i = 0; i < q->FieldCount(); ++i)
                cells << q->Field(i)->AsString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QString Log() const
    {
        QFile f(logFile);
        // A log that was never written reads as an empty string, so tests may compare it without
        // checking for the file.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Refreshes the enabled states of the window's actions. Call it after a run or a page change
    // and before reading isEnabled().
    static void Update(TfmSQLBuilder *w) { w->ObjectActions()->UpdateActions(); }

    // Members are destroyed in reverse order: the repository goes before the test database, and
    // the settings scopes go last, after everything declared below them.
    shellfixtures::SettingsScope settingsScope;
    dataviewfixtures::GridSettingsScope grid;
    tidewell::test::TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
    QString logFile;
    QList<QPointer<TfmSQLBuilder>> windows;
};

// Pattern for the heading of a log entry: a line break, the comment line with any text between the
// dashes, then an empty line. The entry written when a window closes has no empty line after its
// heading, so this pattern does not match it.
const QString Stamp = QStringLiteral("\r\n/\\*------ [^\r\n]+ --------\\*/\r\n\r\n");

TEST_F(SQLBuilderTest, WindowHasItsPagesCommandsOperatorsAndTables)
{
    TfmSQLBuilder *w = Open();
    EXPECT_EQ(w->windowTitle(), "Query Builder - [qb]");
    EXPECT_EQ(w->GetObjectTypeCode(), 12);
    EXPECT_FALSE(ResultShown(w));
    EXPECT_EQ(w->Pages->currentWidget(), w->tsBuilder);
    struct Action {
        TAction *a;
        const char *caption, *hint;
        QKeySequence key;
    };
    // The element type is spelled out because a loop over nested braces cannot deduce it. An empty
    // last column is a check as well: that action must have no shortcut.
    for (const Action &a : std::initializer_list<Action>{
             {w->aRunQuery, "Execute", "Execute", QKeySequence(Qt::Key_F9)},
             {w->aCompile, "Compile...", "Compile", QKeySequence(Qt::CTRL | Qt::Key_F9)},
             {w->aCommitTransaction, "Commit", "Commit Transaction", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)},
             {w->aRollbackTransaction, "Rollback", "Rollback Transaction", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R)},
             {w->aExportData, "Export", "Export Data", QKeySequence(Qt::CTRL | Qt::Key_E)},
             {w->aExportAsInsert, "Export As Insert", "Export Data As INSERT Statements",
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E)},
             {w->aLoadQuery, "Load", "Load Query", {}},
             {w->aSaveQuery, "Save", "Save Query", {}},
             {w->aClearQuery, "Clear", "Clear Query", {}},
             {w->aLoadDiagram, "Load Diagram", "Load Diagram", {}},
             {w->aSaveDiagram, "Save Diagram", "Save Diagram", {}}}) {
        EXPECT_EQ(a.a->text(), a.caption);
        EXPECT_EQ(a.a->toolTip(), a.hint) << a.caption;
        EXPECT_EQ(a.a->shortcut(), a.key) << a.caption;
    }
    Update(w);
    // A new window can execute from the Builder page at once, while committing, clearing and
    // exporting need something to work on first.
    EXPECT_TRUE(w->aRunQuery->isEnabled());
    EXPECT_FALSE(w->aCommitTransaction->isEnabled());
    EXPECT_FALSE(w->aClearQuery->isEnabled());
    EXPECT_FALSE(w->aExportData->isEnabled());

    QStringList operators;
    for (int i = 0; i < w->qbBuilder->Operators()->Count(); ++i)
        operators << w->qbBuilder->Operators()->Items(i)->Caption;
    // The comparison covers the order too, since the operators are read by index.
    EXPECT_EQ(operators, QStringList({"=", "<>", "<", ">", "<=", ">=", "LIKE", "NOT LIKE", "IN", "NOT IN", "BETWEEN",
                                      "NOT BETWEEN", "IS NULL", "IS NOT NULL"}));

    QStringList tables;
    for (int i = 0; i < w->tlTables->topLevelItemCount(); ++i)
        tables << w->tlTables->topLevelItem(i)->text(0);
    EXPECT_EQ(tables, QStringList({"t", "u"}));
    EXPECT_TRUE(w->TableWindow->Visible());
    EXPECT_EQ(w->TableWindow->DockControl(), w->dcRight);
    // The View menu's item hides and shows the list's bar and follows it.
    w->SetTableListVisible(false);
    EXPECT_FALSE(w->TableWindow->Visible());
    EXPECT_FALSE(w->miViewTables->Down());
    // This time the bar is shown directly and not through the window's method, so the menu item
    // has to follow the bar itself.
    w->TableWindow->SetVisible(true);
    EXPECT_TRUE(w->miViewTables->Down());
}

TEST_F(SQLBuilderTest, OnlyOneSelectRunsAndEveryRunIsLogged)
{
    TfmSQLBuilder *w = Open();
    w->Pages->setCurrentWidget(w->tsEdit);
    struct Case {
        QString text;
        bool runs;
    };
    // The first two texts fail the check of how a statement starts: one has no blank after SELECT,
    // the other opens with a parenthesis. The third starts well enough and is refused by the
    // server. The last shows that leading white space and lower case are accepted. It stands last
    // so that no result of an earlier case can be on show while the refused ones are checked.
    for (const Case &c : std::initializer_list<Case>{
             {QStringLiteral("SELECT*FROM t"), false},
             {QStringLiteral("(SELECT id FROM t)"), false},
             {QStringLiteral("SELECT 1; DROP TABLE t"), false},
             {QStringLiteral("  \r\n\tselect id, name from t where id > 1 order by id"), true}}) {
        TypeText(w, c.text);
        const QStringList boxes = AnswerMessageBoxes(mrOk, [&] { w->RunQuery(); });
        EXPECT_EQ(ResultShown(w), c.runs) << c.text.toStdString();
        EXPECT_EQ(boxes.isEmpty(), c.runs) << c.text.toStdString();
        // The entry is written whether or not the statement ran, and holds the text exactly as
        // typed, leading blanks and line breaks included.
        EXPECT_TRUE(Log().endsWith(QStringLiteral(" --------*/\r\n\r\n") + c.text + QStringLiteral("\r\n")))
            << c.text.toStdString();
    }
    EXPECT_EQ(Rows(w), QStringList({"2|b", "3|c"}));
    EXPECT_EQ(w->Pages->currentWidget(), w->tsResult);
    // All three rows are still there, so the DROP after the semicolon was not carried out.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), "3");
    // The texts that did not start as one SELECT are named as such; the other was refused by the server.
    const QStringList refused = AnswerMessageBoxes(mrOk, [&] {
        w->Pages->setCurrentWidget(w->tsEdit);
        TypeText(w, QStringLiteral("SELECT*FROM t"));
        w->RunQuery();
    });
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("Only SELECT"))) << refused[0].toStdString();
    // Four cases in the loop and the repeated SELECT*FROM t make five headings; refused texts
    // count like the one that ran.
    EXPECT_EQ(Log().count(QRegularExpression(Stamp)), 5);

    // The shown rows go to the export wizard under the window's title.
    QString exported;
    // The openers are shared by the whole program. The replacement writes to a local variable by
    // reference, so the saved set goes back as soon as the export has been triggered.
    const TDataViewOpeners saved = DataViewOpeners();
    DataViewOpeners().ExportData = [&](TDataFrame *Frame, const QString &Title) {
        exported = Title + QLatin1Char(':') + Frame->SQLText();
    };
    w->Pages->setCurrentWidget(w->tsEdit);
    TypeText(w, QStringLiteral("SELECT name FROM t"));
    w->RunQuery();
    Update(w);
    ASSERT_TRUE(w->aExportData->isEnabled());
    w->aExportData->trigger();
    DataViewOpeners() = saved;
    // The title passed on is the plain window name, without the alias in brackets that
    // windowTitle() carries.
    EXPECT_EQ(exported, "Query Builder:SELECT name FROM t");

    // Execute is for the text pages only.
    w->Pages->setCurrentWidget(w->tsResult);
    Update(w);
    EXPECT_FALSE(w->aRunQuery->isEnabled());
    EXPECT_FALSE(w->aCompile->isEnabled());
    EXPECT_FALSE(w->aLoadQuery->isEnabled());

    // Without the database's log nothing is written.
    database->SQLLog = false;
    // Taken after the log is switched off and before the run, so that the comparison covers both
    // the statement and the commit that ends it.
    const QString before = Log();
    w->Pages->setCurrentWidget(w->tsEdit);
    TypeText(w, QStringLiteral("SELECT 1"));
    w->RunQuery();
    AnswerMessageBoxes(mrYes, [&] { w->EndTransaction(true); });
    EXPECT_EQ(Log(), before);
}

TEST_F(SQLBuilderTest, StatementRunsOnceAndCompileOnlyChecksIt)
{
    // A sequence counts executions, because each NEXTVAL that really runs draws a number. The run
    // shows 1, so the compile before it drew none. The direct query then gets 2, so the run drew
    // just one number and the second compile none.
    db.exec(QStringLiteral("CREATE SEQUENCE s"));
    TfmSQLBuilder *w = Open();
    w->Pages->setCurrentWidget(w->tsEdit);
    TypeText(w, QStringLiteral("SELECT NEXTVAL(s)"));
    EXPECT_TRUE(w->Compile());
    EXPECT_FALSE(ResultShown(w));
    w->RunQuery();
    EXPECT_EQ(Rows(w), QStringList({"1"}));
    // Compile leaves the Result page alone and runs nothing.
    w->Pages->setCurrentWidget(w->tsEdit);
    EXPECT_TRUE(w->Compile());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT NEXTVAL(s)")), "2");
    // A statement the server refuses: the error box, the result as it was.
    TypeText(w, QStringLiteral("SELECT nothing FROM t"));
    const QStringList boxes = AnswerMessageBoxes(mrOk, [&] { EXPECT_FALSE(w->Compile()); });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Unknown column"))) << boxes[0].toStdString();
    // The failed compile must not disturb the rows already shown, so they are read once more.
    EXPECT_EQ(Rows(w), QStringList({"1"}));
}

TEST_F(SQLBuilderTest, CommitAndRollbackEndTheRunsSession)
{
    TfmSQLBuilder *w = Open();
    w->Pages->setCurrentWidget(w->tsEdit);
    // Both ways of ending go through the same steps in one window, which also shows that a new run
    // works after the previous transaction has ended.
    for (bool commit : {true, false}) {
        TypeText(w, QStringLiteral("SELECT id FROM t"));
        w->RunQuery();
        Update(w);
        ASSERT_TRUE(w->aCommitTransaction->isEnabled());
        // No keeps everything.
        AnswerMessageBoxes(mrNo, [&] { w->EndTransaction(commit); });
        EXPECT_TRUE(ResultShown(w));
        const QStringList asked = AnswerMessageBoxes(mrYes, [&] { w->EndTransaction(commit); });
        EXPECT_EQ(asked, QStringList({commit ? "Commit transaction?" : "Rollback transaction?"}));
        EXPECT_FALSE(ResultShown(w));
        EXPECT_EQ(w->Pages->currentWidget(), w->tsBuilder);
        // The result frame belongs to the ended run. Code that reads DataFrame must expect null
        // from here until the next run.
        EXPECT_EQ(w->DataFrame, nullptr);
        Update(w);
        EXPECT_FALSE(w->aCommitTransaction->isEnabled());
        EXPECT_FALSE(w->aRollbackTransaction->isEnabled());
        // The pattern is anchored at the end, so the closing statement has to be the last entry,
        // under a full heading with its empty line.
        EXPECT_TRUE(QRegularExpression(Stamp + (commit ? "COMMIT;" : "ROLLBACK;") + "\r\n$").match(Log()).hasMatch())
            << Log().right(60).toStdString();
        // Ending the transaction brought the Builder page forward, so the next round has to return
        // to the Edit page.
        w->Pages->setCurrentWidget(w->tsEdit);
    }
}

TEST_F(SQLBuilderTest, ClosingAfterARunAsksUnlessSettingsOrADeadSessionDecide)
{
    AppSettings().SetDisableTransactConfirm(false);
    // A guarded pointer, so that the test can tell a window that was only hidden from one that was
    // deleted.
    QPointer<TfmSQLBuilder> w = Open();
    w->Pages->setCurrentWidget(w->tsEdit);
    TypeText(w, QStringLiteral("SELECT 1"));
    w->RunQuery();
    // Cancel keeps the window.
    const QStringList cancelled = AnswerMessageBoxes(3, [&] { w->close(); });
    // Unlike the question from EndTransaction(), this one begins with the window's title, which
    // tells the user which window is asking.
    EXPECT_EQ(cancelled, QStringList({"Query Builder - [qb]: Commit transaction?"}));
    EXPECT_TRUE(w->isVisible());
    // Answer 1 chooses the commit, as the log entry checked below confirms.
    AnswerMessageBoxes(1, [&] { w->close(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    // Committed on close: stamped with the time alone.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\r\n/\\*------ \\d\\d:\\d\\d:\\d\\d --------\\*/\r\nCOMMIT;\r\n$"))
                    .match(Log())
                    .hasMatch())
        << Log().right(60).toStdString();

    // The settings' choice asks nothing.
    AppSettings().SetDisableTransactConfirm(true);
    AppSettings().SetTransactDefaultAction(tcRollback);
    TfmSQLBuilder *w2 = Open();
    w2->Pages->setCurrentWidget(w2->tsEdit);
    TypeText(w2, QStringLiteral("SELECT 2"));
    w2->RunQuery();
    // The answer is there only in case a box does appear. The empty list is the real check: the
    // stored choice was applied without a question.
    EXPECT_TRUE(AnswerMessageBoxes(mrOk, [&] { w2->close(); }).isEmpty());
    EXPECT_TRUE(Log().endsWith(QStringLiteral("ROLLBACK;\r\n")));

    // A session the server dropped: nothing to ask, nothing logged.
    AppSettings().SetDisableTransactConfirm(false);
    TfmSQLBuilder *w3 = Open();
    w3->Pages->setCurrentWidget(w3->tsEdit);
    TypeText(w3, QStringLiteral("SELECT 3"));
    w3->RunQuery();
    db.exec(QStringLiteral("KILL %1").arg(w3->Tr.ThreadId()));
    // Read after the run, whose own entry is already in the log. Anything added later could only
    // come from the closing.
    const QString before = Log();
    // Answer 3 would keep the window open if the question came up, but the list has to stay empty.
    EXPECT_TRUE(AnswerMessageBoxes(3, [&] { w3->close(); }).isEmpty());
    EXPECT_EQ(Log(), before);
}

TEST_F(SQLBuilderTest, EditAndBuilderPagesStayInStep)
{
    TfmSQLBuilder *w = Open();
    ClickPage(w, w->tsEdit);
    const QString typed = QStringLiteral("SELECT t.name, u.label\nFROM t\n  INNER JOIN u ON (t.id = u.t_id)\nWHERE u.id > 10");
    TypeText(w, typed);
    // Leaving the Edit page makes the builder read the text. The two tables become boxes, the ON
    // condition becomes the one link, and the selected columns become ticked lines.
    ClickPage(w, w->tsBuilder);
    ASSERT_EQ(w->Pages->currentWidget(), w->tsBuilder);
    TQBWorkArea *area = w->qbBuilder->WorkArea();
    ASSERT_EQ(area->Tables().size(), 2);
    EXPECT_EQ(area->Links().size(), 1);
    EXPECT_TRUE(area->FindTable("t")->FindLine("name")->Checked());
    EXPECT_TRUE(area->FindTable("u")->FindLine("label")->Checked());
    ClickPage(w, w->tsEdit);
    const QString generated = w->frmEdit->GetEditorText();
    // The text now comes from the builder, so the editor no longer counts it as the user's own.
    EXPECT_FALSE(w->frmEdit->Modified());
    // The generated text need not look like the typed one. Running it shows that it still means
    // the same, including the WHERE condition.
    w->RunQuery();
    QStringList rows = Rows(w);
    // The statement has no ORDER BY, so the server may return the rows in either order.
    rows.sort();
    EXPECT_EQ(rows, QStringList({"a|y", "c|z"})) << generated.toStdString();

    // A column the table lacks: the Builder page stays out of reach, the text stays as typed.
    ClickPage(w, w->tsEdit);
    TypeText(w, QStringLiteral("SELECT t.nothing FROM t"));
    const QStringList errors = AnswerMessageBoxes(mrOk, [&] { ClickPage(w, w->tsBuilder); });
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(w->Pages->currentWidget(), w->tsEdit);
    EXPECT_EQ(w->frmEdit->GetEditorText(), "SELECT t.nothing FROM t");
    EXPECT_TRUE(w->frmEdit->Modified());
    // An exception in the page change keeps the page too.
    w->Pages->OnChanging = [](QObject *, bool &) { throw EDatabaseError(QStringLiteral("refused")); };
    const QStringList thrown = AnswerMessageBoxes(mrOk, [&] { ClickPage(w, w->tsBuilder); });
    EXPECT_EQ(thrown, QStringList({"refused"}));
    EXPECT_EQ(w->Pages->currentWidget(), w->tsEdit);
}

TEST_F(SQLBuilderTest, EditPageShowsTheTextFromItsStartAndFileDialogsStartInTheDocuments)
{
    TfmSQLBuilder *w = Open();
    // Reads how far the text is scrolled sideways; 0 means that the lines show from their first
    // column.
    const auto scrolled = [w] { return int(w->frmEdit->smmEdit->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET)); };
    // An error far right in a line scrolls the editor there.
    ClickPage(w, w->tsEdit);
    // The text before the blanks has 27 characters and 200 blanks follow, so the unreadable part
    // starts at column 227, counted from 0.
    TypeText(w, QStringLiteral("SELECT t.name FROM t WHERE ") + QString(200, QLatin1Char(' ')) + QStringLiteral("no pe"));
    EXPECT_EQ(AnswerMessageBoxes(mrOk, [&] { ClickPage(w, w->tsBuilder); }).size(), 1);
    // A precondition: if the error had not scrolled the editor, the check for 0 further down would
    // prove nothing.
    ASSERT_GT(scrolled(), 0);
    // The next statement from the builder shows from its start.
    TypeText(w, QStringLiteral("SELECT t.name FROM t"));
    ClickPage(w, w->tsBuilder);
    ASSERT_EQ(w->Pages->currentWidget(), w->tsBuilder);
    ClickPage(w, w->tsEdit);
    EXPECT_EQ(scrolled(), 0);
    EXPECT_EQ(w->frmEdit->smmEdit->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 0);

    // The documents folder (the home folder without one), never the program's working folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may name a documents folder that does not exist, hence the test for a real directory
    // before falling back to the home folder.
    const QString start = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    // The window and its editor frame each have their own pair of dialogs, and all four have to
    // start in the same folder.
    for (QFileDialog *d : {w->dlgOpen, w->dlgSave, w->frmEdit->dlgOpen, w->frmEdit->dlgSave})
        EXPECT_EQ(d->directory().absolutePath(), QDir(start).absolutePath()) << d->objectName().toStdString();
}

TEST_F(SQLBuilderTest, TablesComeFromTheListByDoubleClickOrDrop)
{
    database->UseQuotes = false;
    db.exec(QStringLiteral("CREATE TABLE `odd ``name` (v INT)"));
    // The table was created behind the connection's back, so the names are fetched again before
    // the window fills its list.
    database->GetTables(true);
    TfmSQLBuilder *w = Open();
    TQBWorkArea *area = w->qbBuilder->WorkArea();
    // Finds an entry by its exact text and returns null when there is none. Names appear in the
    // list unquoted, so the odd one is looked up with a single backtick.
    auto item = [w](const QString &Name) { return w->tlTables->findItems(Name, Qt::MatchExactly).value(0); };

    // A name with a blank and a backtick opens although quoting is off.
    w->tlTables->setCurrentItem(item("odd `name"));
    const QPoint odd = w->tlTables->visualItemRect(item("odd `name")).center();
    // A double click: a click, a second press and its release.
    QTest::mouseClick(w->tlTables->viewport(), Qt::LeftButton, {}, odd);
    QTest::mouseDClick(w->tlTables->viewport(), Qt::LeftButton, {}, odd);
    QTest::mouseRelease(w->tlTables->viewport(), Qt::LeftButton, {}, odd);
    ASSERT_EQ(area->Tables().size(), 1);
    EXPECT_EQ(area->Tables()[0]->TableName(), "odd `name");
    EXPECT_NE(area->Tables()[0]->FindLine("v"), nullptr);
    // Adding a box updates the Edit page's text at once, without a change of page.
    EXPECT_EQ(w->frmEdit->GetEditorText(), w->qbBuilder->GetSQL());

    // Dragged onto the work area, the box lands where it was dropped.
    QWidget *source = w->tlTables->viewport();
    const QPoint from = w->tlTables->visualItemRect(item("t")).center();
    const QPoint target(300, 200);
    // While the button is held, the mouse events go to the widget where it was pressed. The target
    // is therefore translated into the coordinates of the list.
    const QPoint to = source->mapFromGlobal(area->viewport()->mapToGlobal(target));
    QTest::mousePress(source, Qt::LeftButton, {}, from);
    // Two short moves take the pointer past the distance at which a press becomes a drag. The
    // later ones end exactly on the target, where the button is released.
    QTest::mouseMove(source, from + QPoint(10, 0));
    QTest::mouseMove(source, from + QPoint(20, 0));
    QTest::mouseMove(source, to + QPoint(0, 2));
    QTest::mouseMove(source, to);
    QTest::mouseRelease(source, Qt::LeftButton, {}, to);
    ASSERT_EQ(area->Tables().size(), 2);
    TQBTable *dropped = area->FindTable("t");
    ASSERT_NE(dropped, nullptr);
    // Box positions are in work area coordinates, while the drop point is in those of the visible
    // part, so it is converted before comparing.
    EXPECT_EQ(QPoint(dropped->Left(), dropped->Top()), area->ToWorkArea(target));

    // A drop point on the left edge leaves the box where the work area puts it.
    w->tlTables->setCurrentItem(item("u"));
    // With x at 0 the point does not count as a chosen place. The other tests pass QPoint(), which
    // is (0, 0), and so leave the placing to the work area too.
    w->AddTableFromList(QPoint(0, 150));
    TQBTable *placed = area->FindTable("u");
    ASSERT_NE(placed, nullptr);
    EXPECT_NE(placed->Left(), 0);
    EXPECT_TRUE(w->frmEdit->GetEditorText().contains(QStringLiteral("`odd ``name`")));
}

TEST_F(SQLBuilderTest, EachDatabaseKeepsItsDiagramBetweenSessions)
{
    TfmSQLBuilder *w = Open();
    TQBWorkArea *area = w->qbBuilder->WorkArea();
    w->tlTables->setCurrentItem(w->tlTables->findItems("t", Qt::MatchExactly).value(0));
    w->AddTableFromList(QPoint());
    // The same table a second time gives a second box. The two share a table name but have
    // different box names, which is how they are found again after reopening.
    w->AddTableFromList(QPoint());
    ASSERT_EQ(area->Tables().size(), 2);
    // The first box goes below and to the right of the second, so positions that were laid out
    // afresh instead of restored would not match.
    area->Tables()[0]->SetLeft(420);
    area->Tables()[0]->SetTop(260);
    area->Tables()[1]->SetLeft(40);
    area->Tables()[1]->SetTop(30);
    area->Tables()[1]->FindLine("name")->SetChecked(true);
    QList<QPoint> places;
    QStringList names;
    for (TQBTable *b : area->Tables()) {
        places << QPoint(b->Left(), b->Top());
        names << b->GetName();
    }
    const QString sql = w->qbBuilder->GetSQL();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TfmSQLBuilder *again = Open();
    TQBWorkArea *area2 = again->qbBuilder->WorkArea();
    ASSERT_EQ(area2->Tables().size(), 2);
    for (int i = 0; i < 2; ++i) {
        TQBTable *b = area2->FindTable(names[i]);
        ASSERT_NE(b, nullptr) << names[i].toStdString();
        EXPECT_EQ(QPoint(b->Left(), b->Top()), places[i]) << names[i].toStdString();
    }
    // Equal text shows that the ticked column came back along with the boxes.
    EXPECT_EQ(again->qbBuilder->GetSQL(), sql);
    EXPECT_EQ(again->frmEdit->GetEditorText(), sql);

    // Another database without boxes on the window: nothing asked, its stored diagram shown.
    TMyDatabase *other = Register(QStringLiteral("qb2"), db.name());
    TfmSQLBuilder *second = Open(other);
    second->tlTables->setCurrentItem(second->tlTables->findItems("u", Qt::MatchExactly).value(0));
    second->AddTableFromList(QPoint());
    const QString storedOther = second->qbBuilder->GetSQL();
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An empty work area is what makes the change of database silent; with boxes on it the window
    // asks first, as the next steps show.
    again->qbBuilder->Clear();
    EXPECT_TRUE(AnswerMessageBoxes(mrNo, [&] { again->SetDatabase(other); }).isEmpty());
    ASSERT_EQ(area2->Tables().size(), 1);
    EXPECT_EQ(area2->Tables()[0]->TableName(), "u");
    EXPECT_EQ(again->qbBuilder->GetSQL(), storedOther);
    EXPECT_EQ(again->windowTitle(), "Query Builder - [qb2]");

    // No to "Clear contents?" keeps the work; the stored diagram does not replace it.
    area2->Tables()[0]->FindLine("label")->SetChecked(true);
    const QString kept = again->qbBuilder->GetSQL();
    EXPECT_EQ(AnswerMessageBoxes(mrNo, [&] { again->SetDatabase(database); }), QStringList({"Clear contents?"}));
    EXPECT_EQ(again->qbBuilder->GetSQL(), kept);
    // Yes stores it for the database left and shows the next one's.
    EXPECT_EQ(AnswerMessageBoxes(mrYes, [&] { again->SetDatabase(other); }), QStringList({"Clear contents?"}));
    // The tick on label was made while qb2 was open, but answering No stored nothing for qb2. Its
    // diagram is therefore still the one without the tick.
    EXPECT_EQ(again->qbBuilder->GetSQL(), storedOther);
    Registry reg;
    ASSERT_TRUE(reg.openKey(QLatin1String(DBFORMS_KEY) + QStringLiteral("\\qb\\DBTools\\SQLBuilder"), false));
    // The statement is stored as UTF-8 bytes. It sits under qb because that was the window's
    // database when Yes was answered, although the boxes were made under qb2.
    EXPECT_EQ(QString::fromUtf8(reg.readBinaryData(QStringLiteral("SQL"))), kept);
}

TEST_F(SQLBuilderTest, TextTheBuilderCannotReadIsNeverCutShort)
{
    TfmSQLBuilder *w = Open();
    w->tlTables->setCurrentItem(w->tlTables->findItems("t", Qt::MatchExactly).value(0));
    // Gives the builder a valid statement of its own, which must not take the place of the broken
    // text typed next.
    w->AddTableFromList(QPoint());
    w->Pages->setCurrentWidget(w->tsEdit);
    const QString broken = QStringLiteral("SELECT t.id FROM t WHERE t.id = (");
    TypeText(w, broken);

    // Save Diagram saves nothing while the text does not parse.
    const QString file = qEnvironmentVariable("TIDEWELL_TEST_SCRATCH") + QStringLiteral("/broken.vqb");
    // A file from an earlier run would make the check that nothing was saved meaningless.
    QFile::remove(file);
    AnswerMessageBoxes(mrOk, [&] { EXPECT_FALSE(w->SaveDiagramFile(file)); });
    EXPECT_FALSE(QFile::exists(file));

    // Closing stores the text as typed; reopened, it comes back whole and still to be read.
    AnswerMessageBoxes(mrOk, [&] { w->close(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TfmSQLBuilder *again = nullptr;
    // The stored text is read as soon as the window gets its database, so the error box appears
    // while Open() is still running.
    const QStringList errors = AnswerMessageBoxes(mrOk, [&] { again = Open(); });
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(again->frmEdit->GetEditorText(), broken);
    EXPECT_TRUE(again->frmEdit->Modified());

    // Mended, the text reaches the builder and a diagram file.
    TypeText(again, QStringLiteral("SELECT t.id FROM t WHERE t.id = 2"));
    // Saving has the builder read the modified text first; no change of page is needed for that.
    EXPECT_TRUE(again->SaveDiagramFile(file));
    EXPECT_TRUE(QFile::exists(file));
    // Empties the window, so that whatever is there afterwards must have come from the diagram
    // file.
    again->ClearQuery();
    EXPECT_TRUE(again->qbBuilder->WorkArea()->Tables().isEmpty());
    EXPECT_TRUE(again->LoadDiagramFile(file));
    // White space is reduced to single blanks on both sides, so that line breaks and indentation
    // do not count as a difference.
    EXPECT_EQ(again->frmEdit->GetEditorText().simplified(), again->qbBuilder->GetSQL().simplified());
    EXPECT_TRUE(again->qbBuilder->GetSQL().contains(QStringLiteral("= 2")));
}

TEST_F(SQLBuilderTest, OpenersOptionsAndTheSQLEditorReachTheWindow)
{
    InstallSQLBuilder();
    ASSERT_TRUE(bool(ShellOpeners().SQLBuilder));
    shellfixtures::RegisteredScope registered(repository.Databases());
    // No database is passed in. The window is expected to open on the fixture's one, the only
    // database registered here.
    auto *opened = dynamic_cast<TfmSQLBuilder *>(OpenDBToolWindow(ShellOpeners().SQLBuilder, false));
    ASSERT_NE(opened, nullptr);
    // This window was not made by Open(), so it has to be added by hand for TearDown() to close
    // it.
    windows << opened;
    EXPECT_EQ(opened->GetDatabase(), database);

    // The SQL Editor's command brings the same window forward.
    auto *editor = CreateForm<TfmSQLEditor>();
    editor->SetDatabase(database);
    editor->show();
    editor->ObjectActions()->UpdateActions();
    EXPECT_TRUE(editor->aVisualBuilder->isEnabled());
    editor->aVisualBuilder->trigger();
    // Only visible builders count. Exactly one means that the command reused the open window and
    // did not create a second.
    int builders = 0;
    for (QWidget *f : QApplication::topLevelWidgets())
        builders += dynamic_cast<TfmSQLBuilder *>(f) && f->isVisible() ? 1 : 0;
    EXPECT_EQ(builders, 1);
    // The fixture keeps track of builder windows only, so the editor is closed here.
    editor->close();

    // The options loop reaches the builder.
    database->UseQuotes = false;
    NotifyOptionsChanged();
    EXPECT_FALSE(opened->qbBuilder->QuoteIdentifiers());
    database->UseQuotes = true;
    NotifyOptionsChanged();
    EXPECT_TRUE(opened->qbBuilder->QuoteIdentifiers());
    memofixtures::SaveShot(opened->grab().toImage(), QStringLiteral("query-builder.png"));
}

TEST_F(SQLBuilderTest, ReopensWithItsDiagramWhenTheDesktopIsRestored)
{
    InstallSQLBuilder();
    shellfixtures::RegisteredScope registered(repository.Databases());
    TfmSQLBuilder *w = Open();
    w->tlTables->setCurrentItem(w->tlTables->findItems("u", Qt::MatchExactly).value(0));
    w->AddTableFromList(QPoint());
    // As the window manager marks the windows of a database it disconnects.
    w->SetReopenOnConnect(true);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Makes sure that the window found after the restore is a new one and not the one just closed.
    ASSERT_EQ(FindFormByClass<TfmSQLBuilder>(), nullptr);

    // A manager created only now has seen none of the earlier windows, so what it reopens has to
    // come from what was stored at closing.
    TqdWindowsManager manager;
    manager.RestoreDatabaseDesktop(database);
    auto *back = FindFormByClass<TfmSQLBuilder>();
    ASSERT_NE(back, nullptr);
    windows << back;
    EXPECT_EQ(back->GetDatabase(), database);
    ASSERT_EQ(back->qbBuilder->WorkArea()->Tables().size(), 1);
    EXPECT_EQ(back->qbBuilder->WorkArea()->Tables()[0]->TableName(), "u");
}

} // namespace
