/*
 * Checks the data frame, the grid view over a table or a statement, mostly against a live server.
 * A test sets a table name or statement text, opens the data, and then compares the paging state,
 * status panels, buttons and query with each other. By default the frame works on a session of its
 * own, so its edits stay hidden from the fixture's admin connection until they are committed.
 * Settings that shape the frame are changed before it is created. The last tests need no server
 * and cover translation, the host form's wheel handlers, and the look of the grid.
 */
#include "tests/sql/DataViewFixtures.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/Exception.h"
#include "platform/classes/StatusBar.h"
#include "platform/db/DbNavigator.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbTableModel.h"
#include "shell/LocalizedMessage.h"
#include "shell/QLocalSource.h"
#include "tests/kit/ModalDriver.h"
#include "tests/shell/LanguageFixtures.h"
#include "tests/sql/MemoFixtures.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using dataviewfixtures::DataViewTest;

namespace {

QString statusText(TDataFrame *f, int panel)
{
    // Panel 0 carries the fetched-rows text and panel 3 the LIMIT of the page, which is blank when
    // everything was read at once.
    return f->stData->PanelText(panel);
}

// Which paging buttons are enabled, as "FPNL" with "-" for a disabled one.
QString pagingButtons(TDataFrame *f)
{
    // The order is fixed, so the right two characters are always Next and Last.
    QString out;
    out += f->sbFirst->isEnabled() ? 'F' : '-';
    out += f->sbPrev->isEnabled() ? 'P' : '-';
    out += f->sbNext->isEnabled() ? 'N' : '-';
    out += f->sbLast->isEnabled() ? 'L' : '-';
    return out;
}

// The tests expect 10 for an editable result and 5 for a read-only one.
int visibleNavigatorButtons(TDataFrame *f)
{
    int n = 0;
    for (int b = 0; b < DbNavigator::ButtonCount; ++b)
        n += f->DBNavigator->IsButtonVisible(DbNavigator::Button(b)) ? 1 : 0;
    return n;
}

} // namespace

TEST_F(DataViewTest, TablePagesByLimitAndCountsTheRows)
{
    struct Case {
        const char *table;
        int rows;
        // The last page starts at the greatest multiple of 1000 below the row count: 2500 rows
        // give 2000 with 500 rows left. 2000 rows give 1000, not 2000, which would open an empty
        // page. An empty table stays at 0.
        int lastStart;
        int lastPageRows;
        const char *firstPageButtons;
    };
    const Case cases[] = {
        {"t2500", 2500, 2000, 500, "--NL"},
        {"t2000", 2000, 1000, 1000, "--NL"},
        {"t0", 0, 0, 0, "----"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        MakeTable(QString::fromLatin1(c.table), c.rows);
        TDataFrame *f = MakeFrame();
        f->SetTableName(QString::fromLatin1(c.table));
        f->OpenData();
        EXPECT_EQ(f->TotalCount(), c.rows);
        EXPECT_EQ(f->FetchedCount(), std::min(c.rows, 1000));
        EXPECT_EQ(f->PageOffset(), 0);
        EXPECT_EQ(f->SQLText(), QStringLiteral("SELECT * FROM `%1` LIMIT 0, 1000;").arg(QLatin1String(c.table)));
        EXPECT_EQ(pagingButtons(f), QLatin1String(c.firstPageButtons));
        EXPECT_EQ(f->sbLast->toolTip(), QStringLiteral("LIMIT %1, 1000").arg(c.lastStart));
        // The hint is the offset plus the page size even where the button is disabled, as for the
        // empty table.
        EXPECT_EQ(f->sbNext->toolTip(), QStringLiteral("LIMIT 1000, 1000"));
        EXPECT_EQ(statusText(f, 3), QStringLiteral("LIMIT 0, 1000"));
        EXPECT_EQ(f->DS->rowCount(), std::min(c.rows, 1000));
        if (c.rows == 2500) {
            f->resize(640, 360);
            f->show();
            memofixtures::SaveShot(f->grab().toImage(), QStringLiteral("data-frame.png"));
        }

        // The handler is called directly, so it also runs for t0, whose button is disabled; the
        // page must then stay at 0.
        f->sbLastClick();
        EXPECT_EQ(f->PageOffset(), c.lastStart);
        EXPECT_EQ(f->FetchedCount(), c.lastPageRows);
        EXPECT_EQ(statusText(f, 3), QStringLiteral("LIMIT %1, 1000").arg(c.lastStart));
        // On the last page there is nothing further; back is possible once past the first.
        EXPECT_EQ(pagingButtons(f).right(2), QStringLiteral("--"));
        EXPECT_EQ(f->sbFirst->isEnabled(), c.lastStart > 0);
        if (c.rows > 0) {
            // The ids count up from 1, so the first row at offset 2000 is id 2001. This shows that
            // the server really returned that page, beyond the frame's own figures.
            EXPECT_EQ(f->Query()->FieldByName(QStringLiteral("id")).AsInteger(), c.lastStart + 1);
            f->sbFirstClick();
            EXPECT_EQ(f->PageOffset(), 0);
            EXPECT_EQ(f->Query()->FieldByName(QStringLiteral("id")).AsInteger(), 1);
        }
        // The fixture's pointer is the same frame as f, so f is dangling from here on. Each round
        // starts with a new frame.
        FreeDataFrame(frame);
    }
}

TEST_F(DataViewTest, RefreshTakesTheTableTotalAgain)
{
    MakeTable(QStringLiteral("grows"), 150);
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("grows"));
    f->OpenData();
    EXPECT_EQ(statusText(f, 0), QStringLiteral("Records fetched: 150/150"));
    // Rows arrive from outside the grid, as a Load Data run adds them (on the view's own session,
    // whose open transaction would not see another session's rows yet).
    DbQuery(f->Transact()).Execute(QStringLiteral("INSERT INTO grows SELECT seq, 'new', NULL, 0 FROM seq_151_to_152"));
    // The sequence table supplies the two values 151 and 152. A total kept from the first opening
    // would still be 150, beside 152 fetched rows.
    f->RefreshData();
    EXPECT_EQ(f->TotalCount(), 152);
    EXPECT_EQ(f->FetchedCount(), 152);
    EXPECT_EQ(statusText(f, 0), QStringLiteral("Records fetched: 152/152"));
}

TEST_F(DataViewTest, WithoutCountingLastSelectsAllAndNextFollowsTheRowsFetched)
{
    // With counting off the frame does not ask for the total and has to judge from the rows it
    // received.
    settings.s().SetDoNotRecCount(true);
    MakeTable(QStringLiteral("t"), 2500);
    MakeTable(QStringLiteral("empty"), 0);
    TDataFrame *f = MakeFrame();

    f->SetTableName(QStringLiteral("empty"));
    f->OpenData();
    // -1 stands for an unknown total and must stay distinct from 0, even though this table is in
    // fact empty.
    EXPECT_EQ(f->TotalCount(), -1);
    EXPECT_EQ(f->sbLast->toolTip(), QStringLiteral("Select All"));
    EXPECT_EQ(pagingButtons(f), QStringLiteral("----"));

    f->SetTableName(QStringLiteral("t"));
    f->OpenData();
    EXPECT_EQ(f->TotalCount(), -1);
    EXPECT_EQ(f->FetchedCount(), 1000);
    // A page that came back full, 1000 rows for a limit of 1000, may have more behind it, so Next
    // and Last are offered. The empty result above offers neither.
    EXPECT_EQ(pagingButtons(f), QStringLiteral("--NL"));
    EXPECT_EQ(f->DS->headerData(0, Qt::Vertical).toInt(), 1);
    f->sbNextClick();
    EXPECT_EQ(f->PageOffset(), 1000);
    EXPECT_EQ(pagingButtons(f), QStringLiteral("FPNL"));
    // The rows are numbered from the page's start.
    EXPECT_EQ(f->DS->headerData(0, Qt::Vertical).toInt(), 1001);

    // Without a total there is no last page to work out, so Last reads the whole table with no
    // LIMIT. All rows are then present, row numbers start at 1 again, and paging and the limit
    // edit are switched off.
    f->sbLastClick();
    EXPECT_EQ(f->FetchedCount(), 2500);
    EXPECT_EQ(f->DS->headerData(0, Qt::Vertical).toInt(), 1);
    EXPECT_EQ(f->SQLText(), QStringLiteral("SELECT * FROM `t`;"));
    EXPECT_EQ(pagingButtons(f), QStringLiteral("----"));
    EXPECT_FALSE(f->edLimit->isEnabled());
    EXPECT_EQ(statusText(f, 3), QString());
}

TEST_F(DataViewTest, SelectAllSettingReadsTheWholeTableAsOnePage)
{
    // This has to precede MakeFrame, because the new frame already hides its limit panel before
    // anything is opened.
    settings.s().SetSelectAll(true);
    MakeTable(QStringLiteral("t"), 1500);
    TDataFrame *f = MakeFrame();
    EXPECT_FALSE(f->ShowLimitPanel());
    EXPECT_EQ(f->PageLimit(), 0);
    f->SetTableName(QStringLiteral("t"));
    f->OpenData();
    EXPECT_EQ(f->FetchedCount(), 1500);
    EXPECT_EQ(f->TotalCount(), 1500);
    // The page size is 0 until the data is open and then takes the number of rows, so the whole
    // table counts as one page.
    EXPECT_EQ(f->PageLimit(), 1500);
    EXPECT_EQ(f->SQLText(), QStringLiteral("SELECT * FROM `t`;"));
}

TEST_F(DataViewTest, PageSizeEditAndPreviousKeepTheirBounds)
{
    MakeTable(QStringLiteral("t"), 30);
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("t"));
    f->OpenData();

    // Previous on the first page stays at the first row.
    f->sbPrevClick();
    EXPECT_EQ(f->PageOffset(), 0);
    EXPECT_EQ(f->FetchedCount(), 30);

    // Sizes below 1 are raised to 1, and the corrected value is written back into the edit.
    for (const char *typed : {"0", "-3"}) {
        SCOPED_TRACE(typed);
        f->edLimit->setText(QString::fromLatin1(typed));
        f->ApplyLimitEdit();
        EXPECT_EQ(f->edLimit->text(), QStringLiteral("1"));
        EXPECT_EQ(f->PageLimit(), 1);
        EXPECT_EQ(f->FetchedCount(), 1);
    }
    f->edLimit->setText(QStringLiteral("10"));
    f->ApplyLimitEdit();
    f->sbNextClick();
    f->sbNextClick();
    // Two steps of 10 rows lead to offset 20, and Previous would go back to 20 - 10 = 10.
    EXPECT_EQ(f->PageOffset(), 20);
    EXPECT_EQ(f->sbPrev->toolTip(), QStringLiteral("LIMIT 10, 10"));
    // The page start stays when the size changes.
    f->edLimit->setText(QStringLiteral("7"));
    f->ApplyLimitEdit();
    EXPECT_EQ(f->PageOffset(), 20);
    EXPECT_EQ(f->FetchedCount(), 7);
    // Previous is worked out with the new size: 20 - 7 = 13. Seven of the ten rows after offset 20
    // fit on the page.
    EXPECT_EQ(f->sbPrev->toolTip(), QStringLiteral("LIMIT 13, 7"));

    f->edLimit->setText(QStringLiteral("ten"));
    // Text that is no number raises before anything is changed, so the old size of 7 remains in
    // force.
    EXPECT_THROW(f->ApplyLimitEdit(), EConvertError);
    EXPECT_EQ(f->PageLimit(), 7);

    // The same value again changes nothing, not even the edit's text.
    f->edLimit->setText(QStringLiteral("typed"));
    f->SetLimit(7);
    EXPECT_EQ(f->edLimit->text(), QStringLiteral("typed"));
    // A negative offset is raised to 0, since LIMIT accepts no negative start.
    f->SetOffset(-5);
    EXPECT_EQ(f->PageOffset(), 0);
}

TEST(DataViewText, EditabilityRuleOfTheStatementText)
{
    // Only the text is judged here, without a server. A space or line break after WHERE keeps a
    // statement editable, while a bracket or tab directly after it does not, although SQL treats
    // them alike. Lists of tables, joins and a subquery after FROM are refused. UNION and COUNT
    // pass at this stage; the result itself rules them out later.
    const std::pair<const char *, bool> cases[] = {
        {"SELECT * FROM t1 WHERE (a=1)", true},
        {"SELECT * FROM t1 WHERE(a=1)", false},
        {"SELECT * FROM t1 WHERE\t(a=1)", false},
        {"SELECT * FROM t1\r\nWHERE\r\n(a=1)", true},
        {"SELECT * FROM t1, t2", false},
        {"SELECT * FROM t1 JOIN t2 ON t1.a = t2.a", false},
        {"select * from t1 left join t2 using (a)", false},
        {"SELECT * FROM t1 ORDER BY f(a)", true},
        {"SHOW TABLES", false},
        {"select fromdate from t", true},
        {"SELECT a FROM t UNION SELECT a FROM u", true},
        {"SELECT COUNT(*) FROM t", true},
        {"SELECT * FROM (SELECT 1) x", false},
    };
    for (const auto &[sql, editable] : cases)
        EXPECT_EQ(SQLTextAllowsEditing(QString::fromLatin1(sql)), editable) << sql;
}

TEST_F(DataViewTest, ResultIsEditableOnlyWhenTheTextAndTheResultAllowIt)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, a INT) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE u (id INT PRIMARY KEY, a INT) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE nokey (a INT, b INT) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, 10), (2, 20)"));
    db.exec(QStringLiteral("INSERT INTO u VALUES (1, 30)"));
    db.exec(QStringLiteral("INSERT INTO nokey VALUES (1, 1), (1, 1)"));
    // One frame serves all the cases, so its state must follow each new statement and not keep the
    // answer of the previous one.
    TDataFrame *f = MakeFrame(false);
    struct Case {
        const char *sql;
        // The text rule alone decides IsReadOnly, while CanEdit also needs a result whose rows can
        // be written back. The two columns differ for UNION, for COUNT, and for the table without
        // a key, whose two equal rows could not be told apart in an UPDATE.
        bool textAllows;
        bool editable;
    };
    const Case cases[] = {
        {"SELECT * FROM t WHERE (id=1)", true, true},
        {"SELECT * FROM t WHERE(id=1)", false, false},
        {"SELECT * FROM t, u", false, false},
        {"SELECT a FROM t UNION SELECT a FROM u", true, false},
        {"SELECT COUNT(*) FROM t", true, false},
        {"SELECT * FROM nokey", true, false},
        {"SHOW TABLES", false, false},
        {"select * from t", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        f->SetSQLText(QString::fromLatin1(c.sql));
        f->OpenData();
        EXPECT_EQ(f->IsReadOnly(), !c.textAllows);
        EXPECT_EQ(f->CanEdit(), c.editable);
        EXPECT_EQ(visibleNavigatorButtons(f), c.editable ? 10 : 5);
        // Each button is 24 wide, so the bar shrinks with the hidden ones: 10 x 24 = 240 and 5 x
        // 24 = 120.
        EXPECT_EQ(f->DBNavigator->width(), c.editable ? 240 : 120);
        // Every statement in the list returns at least one row, so the first cell exists. An
        // invalid index would never be editable and would prove nothing.
        const QModelIndex cell = f->DS->index(0, 0);
        EXPECT_EQ(bool(f->DS->flags(cell) & Qt::ItemIsEditable), c.editable);
        EXPECT_EQ(f->Query()->CanModify(), c.editable);
    }
    // Read-only by hand stays so whatever the result.
    f->SetReadOnly(true);
    // The last case left an editable result in place, so only the manual setting can be what
    // blocks editing here.
    EXPECT_FALSE(f->CanEdit());
    EXPECT_EQ(visibleNavigatorButtons(f), 5);
}

TEST_F(DataViewTest, EscapeDuringALongFetchKeepsTheRowsRead)
{
    // The table is large so that the fetch is still running when the key arrives.
    MakeTable(QStringLiteral("big"), 200000);
    TDataFrame *f = MakeFrame(false);
    f->resize(600, 400);
    f->show();
    f->SetSQLText(QStringLiteral("SELECT * FROM big"));
    // Escape is pressed once the fetch is under way: it waits among the pending events that the
    // frame processes every hundred rows.
    bool sawFetching = false;
    // A zero timer fires the first time events are processed, which happens inside OpenData. The
    // flag records that, so a key that only arrived after the fetch would not pass for an
    // interruption.
    QTimer::singleShot(0, f, [f, &sawFetching] {
        sawFetching = f->Fetching();
        // postEvent takes ownership of the event, so it has to be on the heap and must not be
        // deleted here.
        QKeyEvent *press = new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::postEvent(f->dgData, press);
    });
    f->OpenData();
    EXPECT_TRUE(sawFetching);
    EXPECT_FALSE(f->Fetching());
    EXPECT_GT(f->FetchedCount(), 0);
    // Fewer rows than the table holds proves that the fetch stopped early. The query and the grid
    // model must then agree with the frame on the shortened count.
    EXPECT_LT(f->FetchedCount(), 200000);
    EXPECT_EQ(f->Query()->RecordCount(), f->FetchedCount());
    EXPECT_EQ(f->DS->rowCount(), f->FetchedCount());
    EXPECT_TRUE(statusText(f, 0).startsWith(QStringLiteral("Records fetched: ")));
    // The session is free again for the next statement.
    f->SetSQLText(QStringLiteral("SELECT COUNT(*) FROM big"));
    // A MySQL connection refuses a new statement while rows of the previous result are still
    // waiting. This opening works only if the interrupted fetch has cleared them.
    f->OpenData();
    EXPECT_EQ(f->Query()->Field(0)->AsInteger(), 200000);
}

TEST_F(DataViewTest, FreeingTheViewCommitsItsPendingEdits)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, 'old')"));
    TDataFrame *f = MakeFrame(false);
    EXPECT_TRUE(f->IsTransactSafe());
    // Without the shared-connection setting the view runs on its own session, which is why its
    // posted edit can stay hidden from others.
    EXPECT_EQ(f->GetTransaction(), f->Transact());
    f->SetSQLText(QStringLiteral("SELECT * FROM t"));
    f->OpenData();
    ASSERT_TRUE(f->Query()->Edit());
    f->Query()->FieldByName(QStringLiteral("v")).SetAsString(QStringLiteral("new"));
    ASSERT_TRUE(f->Query()->Post());
    EXPECT_TRUE(f->IsTransactionActive());
    // Not committed yet: another session still reads the old value.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t")), QStringLiteral("old"));
    // The pending transaction is committed before the frame goes, and the caller's pointer is set
    // to null.
    FreeDataFrame(frame);
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t")), QStringLiteral("new"));
}

TEST_F(DataViewTest, SharedConnectionUsesTheDatabasesSession)
{
    settings.s().SetSharedConnection(true);
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"));
    TDataFrame *f = MakeFrame(false);
    EXPECT_EQ(f->GetTransaction(), &database->Transaction());
    f->SetSQLText(QStringLiteral("SELECT CONNECTION_ID()"));
    f->OpenData();
    // The server's own connection id shows which session ran the statement, a stronger check than
    // comparing the pointers above.
    EXPECT_EQ(f->Query()->Field(0)->AsString(), QString::number(database->Transaction().ThreadId()));
    // Null does not leave the view without a session; it falls back to its own.
    f->SetTransaction(nullptr);
    EXPECT_EQ(f->GetTransaction(), f->Transact());
}

TEST_F(DataViewTest, CommitAndPingOnADisconnectedTransactionRaise)
{
    TDataFrame *f = MakeFrame(false);
    f->SetSQLText(QStringLiteral("SELECT 1"));
    f->OpenData();
    EXPECT_NO_THROW(f->PingConnection());
    // Up to here the ping succeeds. Once the data and transaction are closed, commit, rollback and
    // ping must each raise, so a caller learns that nothing was carried out.
    f->CloseDataAndTransaction();
    EXPECT_FALSE(f->IsDataActive());
    EXPECT_FALSE(f->IsTransactionActive());
    EXPECT_THROW(f->CommitTransaction(), EDatabaseError);
    EXPECT_THROW(f->RollbackTransaction(), EDatabaseError);
    EXPECT_THROW(f->PingConnection(), EDatabaseError);
}

TEST_F(DataViewTest, RefusedPostShowsTheErrorAndKeepsTheRowInEdit)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20) NOT NULL UNIQUE) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, 'a'), (2, 'b')"));
    TDataFrame *f = MakeFrame(false);
    f->SetSQLText(QStringLiteral("SELECT * FROM t ORDER BY id"));
    f->OpenData();
    ASSERT_TRUE(f->Query()->Edit());
    // Row 2 already holds 'b', so the UNIQUE key makes the server refuse this value for row 1.
    f->Query()->FieldByName(QStringLiteral("v")).SetAsString(QStringLiteral("b"));
    QString shown;
    // The handler must be in place before Post, because the error box is modal and Post returns
    // only after it is closed. Reading the label and calling done happen while Post is still
    // waiting.
    modaldriver::OnNextModal<TMessageForm>([&shown](TMessageForm *box) {
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("Message")))
            shown = label->text();
        box->done(mrOk);
    });
    EXPECT_FALSE(f->Query()->Post());
    EXPECT_TRUE(shown.contains(QStringLiteral("Duplicate entry"))) << shown.toStdString();
    // The typed value survives the refusal, so the user can correct it or cancel. A failed Post
    // must therefore not leave edit mode.
    EXPECT_EQ(f->Query()->State(), DbDataSetState::Edit);
    EXPECT_EQ(f->Query()->FieldByName(QStringLiteral("v")).AsString(), QStringLiteral("b"));
    f->Query()->Cancel();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t WHERE id = 1")), QStringLiteral("a"));
}

TEST_F(DataViewTest, QueryModeTitleAndServices)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, body BLOB) ENGINE=InnoDB"));
    TDataFrame *f = MakeFrame(false);
    f->SetTableName(QStringLiteral("t"));
    EXPECT_EQ(f->Title(), QStringLiteral("t"));
    f->SetSQLText(QStringLiteral("INSERT INTO t VALUES (1, NULL), (2, 'x')"));
    // Setting statement text drops the table name, so the title can no longer come from it and
    // changes to the fixed one.
    EXPECT_EQ(f->TableName(), QString());
    EXPECT_EQ(f->Title(), QStringLiteral("Query_Result"));
    // INSERT returns no rows, so it is executed rather than opened, and the affected count of 2 is
    // its only outcome.
    f->ExecuteSQL();
    EXPECT_EQ(f->RowsAffected(), 2u);
    f->SetSQLText(QStringLiteral("SELECT * FROM t"));
    // The statement has no parameters, so the request succeeds without any input.
    EXPECT_TRUE(f->RequestParams());
    f->OpenData();
    EXPECT_TRUE(f->HasBlobFields());
    EXPECT_GE(f->ElapsedMs(), 0);
    EXPECT_EQ(f->FetchedCount(), 2);
}

TEST(DataViewLanguage, FrameTranslatesUnderItsOwnNameAndBackAgain)
{
    langfixtures::LanguageFolder folder;
    // Captions and hints are looked up in the section named DataFrame, while the message formats
    // have a section of their own. The ampersand in a caption marks the shortcut key and has to
    // survive translation.
    const QString german = folder.write(QStringLiteral("de.lng"), "[Message Strings]\r\n"
                                                                  "sRecordsFetched=\"Zeilen: %d\"\r\n"
                                                                  "[DataFrame]\r\n"
                                                                  "edLimit.Hint=\"Zeilen je Seite\"\r\n"
                                                                  "tsGrid.Caption=\"&Gitter\"\r\n");
    TQLanguageSource source;
    langfixtures::SetLanguages(source, {QStringLiteral("Deutsch=") + german});
    SetLocalizedMessageSource(&source);
    source.SetActiveLanguage(0);
    {
        // The frame is created with German already active, so it must translate itself while being
        // built. The inner block destroys it before the language source is detached.
        TDataFrame f;
        EXPECT_EQ(f.edLimit->toolTip(), QStringLiteral("Zeilen je Seite"));
        EXPECT_EQ(f.Pages->tabText(0), QStringLiteral("&Gitter"));
        EXPECT_EQ(f.FetchedFormat(), QStringLiteral("Zeilen: %d"));
        // Index -1 selects no language. The existing frame has to return to its built-in texts,
        // without being created again.
        source.SetActiveLanguage(-1);
        EXPECT_EQ(f.edLimit->toolTip(), QStringLiteral("Limit Count"));
        EXPECT_EQ(f.Pages->tabText(0), QStringLiteral("&Grid View"));
    }
    // The source is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    SetLocalizedMessageSource(nullptr);
}

TEST(DataViewHost, HostFormGetsItsWheelHandlersBack)
{
    std::unique_ptr<TBaseForm> host(CreateForm<TBaseForm>(nullptr));
    int own = 0;
    // The host has a handler for wheel up and none for wheel down, so both a set and an empty
    // handler have to be restored.
    host->OnMouseWheelUp = [&own](QObject *, Qt::KeyboardModifiers, const QPoint &, bool &) { ++own; };
    auto *f = new TDataFrame(host.get());
    EXPECT_EQ(f->HostForm(), host.get());
    // Both handlers are altered while the frame lives. Its destructor must put back what it found
    // when it was created: the counting handler for up and nothing for down.
    host->OnMouseWheelUp = nullptr;
    host->OnMouseWheelDown = [](QObject *, Qt::KeyboardModifiers, const QPoint &, bool &Handled) { Handled = true; };
    delete f;
    ASSERT_TRUE(bool(host->OnMouseWheelUp));
    EXPECT_FALSE(bool(host->OnMouseWheelDown));
    bool handled = false;
    host->OnMouseWheelUp(host.get(), Qt::NoModifier, QPoint(), handled);
    // Calling the handler proves that it is the original one and not just any handler that is set.
    EXPECT_EQ(own, 1);
}

TEST(DataViewLook, GridTakesTheSystemFontAndTheGridColour)
{
    TAppSettings &s = AppSettings();
    // The settings belong to the whole process, so the old values are kept and put back at the
    // end. The checks in between do not stop the test on failure, so the restoring lines are still
    // reached.
    const TColor color = s.GetGridColor();
    const QString font = s.GetSysFontName();
    s.SetGridColor(0x00336699); // blue 0x33, green 0x66, red 0x99
    s.SetSysFontName(QStringLiteral("DejaVu Serif"));
    TDataFrame f;
    ApplyEnvironmentOptions(&f, nullptr);
    // TColor stores red in its lowest byte while QColor takes red first, so 0x336699 is expected
    // as 99, 66, 33.
    EXPECT_EQ(f.dgData->palette().color(QPalette::Base), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(f.dgData->font().family(), QStringLiteral("DejaVu Serif"));
    s.SetGridColor(color);
    s.SetSysFontName(font);
}
