// Import into a data set over a server table: keyed statements of its own, and multi-row INSERTs
// for Insert All into a transactional table.
#include "tests/import/RowsImport.h"
#include "tests/platform/DbFixture.h"

#include "import/Zorbin2Consts.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbQueryDataSet.h"

#include <QScopeGuard>
#include <QThread>

#include <mysql.h>
#include <mysqld_error.h>
#include <thread>

using tidewell::test::RowsImport;

namespace {

class ImportServerTarget : public DbFixture
{
protected:
    ImportServerTarget()
    {
        m_monitor = DbMonitor::Instance().Subscribe([this](const DbMonitorEvent &e) {
            if (e.Sql.startsWith(QLatin1String("INSERT")))
                ++inserts;
        });
    }
    ~ImportServerTarget() override { DbMonitor::Instance().Unsubscribe(m_monitor); }

    void OpenSet(const QString &sql)
    {
        set.Close();
        set.SetSQL(sql);
        set.Open();
        import.SetDataSet(&set);
    }
    // Rows "1".."n" with the names "r1".."rn".
    static std::vector<QStringList> Numbered(int n)
    {
        std::vector<QStringList> rows;
        for (int i = 1; i <= n; ++i)
            rows.push_back({QString::number(i), QStringLiteral("r%1").arg(i)});
        return rows;
    }
    QString Rows(const QString &order, const QString &table = QStringLiteral("t"))
    {
        return db.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|', %1, name) ORDER BY %1 SEPARATOR ',') FROM %2")
                             .arg(order, table));
    }

    DbSession session{&connection};
    DbQueryDataSet set{&session};
    RowsImport import;
    int inserts = 0;

private:
    int m_monitor = 0;
};

TEST_F(ImportServerTarget, EveryModeOnKeyedTables)
{
    struct Case {
        TZorbinMode mode;
        const char *after; // with the key k written as 1, 2, 3
        std::vector<TImportAction> actions;
        int errors;
    };
    // The first row's key is there already: Insert All fails it with the server's refusal.
    const Case cases[] = {
        {zimInsertAll, "1|a,2|b,3|c", {iaInsert}, 1},
        {zimInsertNew, "1|a,2|b,3|c", {iaNone, iaInsert}, 0},
        {zimUpdate, "1|A1,2|b", {iaUpdate, iaNone}, 0},
        {zimUpdateOrInsert, "1|A1,2|b,3|c", {iaUpdate, iaInsert}, 0},
        {zimDelete, "2|b", {iaDelete, iaNone}, 0},
        {zimDeleteOrInsert, "2|b,3|c", {iaDelete, iaInsert}, 0},
    };
    // A primary key, and a NOT NULL unique text key that compares without case (K1 is k1).
    struct Table {
        const char *create;
        const char *key;
        QStringList keys; // existing 1, 2; imported 1 and 3
    };
    const Table tables[] = {
        {"CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))", "id", {"1", "2", "1", "3"}},
        {"CREATE TABLE t (code VARCHAR(10) COLLATE utf8mb4_general_ci NOT NULL UNIQUE, name VARCHAR(20))", "code",
         {"k1", "k2", "K1", "k3"}},
    };
    for (const Table &table : tables)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(table.key) + " mode " + std::to_string(int(c.mode)));
            db.exec(QStringLiteral("DROP TABLE IF EXISTS t"));
            db.exec(QString::fromLatin1(table.create));
            db.exec(QStringLiteral("INSERT INTO t VALUES ('%1', 'a'), ('%2', 'b')").arg(table.keys[0], table.keys[1]));
            OpenSet(QStringLiteral("SELECT * FROM t"));
            RowsImport run;
            run.SetDataSet(&set);
            run.MapColumns({QString::fromLatin1(table.key), QStringLiteral("name")});
            run.KeyColumns().Add(QString::fromLatin1(table.key));
            run.SetImportMode(c.mode);
            run.Rows = {{table.keys[2], QStringLiteral("A1")}, {table.keys[3], QStringLiteral("c")}};
            run.Execute();
            QString expected = QString::fromLatin1(c.after);
            if (table.keys[0] != QLatin1String("1")) {
                for (int i = 1; i <= 3; ++i)
                    expected.replace(QStringLiteral("%1|").arg(i), QStringLiteral("k%1|").arg(i));
                // The updated row takes the imported key's spelling.
                expected.replace(QStringLiteral("k1|A1"), table.keys[2] + QStringLiteral("|A1"));
            }
            EXPECT_EQ(Rows(QString::fromLatin1(table.key)), expected);
            EXPECT_EQ(run.Actions, c.actions);
            EXPECT_EQ(run.ErrorCount(), c.errors);
            EXPECT_EQ(run.ImportedCount(), 2 - c.errors);
        }
}

TEST_F(ImportServerTarget, RowsBeyondTheShownWindowAreFound)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))"));
    db.exec(QStringLiteral("INSERT INTO t WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 1000) "
                           "SELECT n, CONCAT('r', n) FROM s"));
    OpenSet(QStringLiteral("SELECT * FROM t ORDER BY id LIMIT 0, 10"));
    import.MapColumns({QStringLiteral("id"), QStringLiteral("name")});
    import.KeyColumns().Add(QStringLiteral("id"));
    import.SetImportMode(zimUpdateOrInsert);
    import.Rows = {{QStringLiteral("500"), QStringLiteral("new")}, {QStringLiteral("1001"), QStringLiteral("x")}};
    import.Execute();
    EXPECT_EQ(import.Actions, (std::vector<TImportAction>{iaUpdate, iaInsert}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("1001"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT name FROM t WHERE id = 500")), QStringLiteral("new"));
    EXPECT_EQ(set.RecordCount(), 10) << "the caller refreshes the set";
}

TEST_F(ImportServerTarget, InsertAllSendsOneInsertPerBlock)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name TEXT, qty INT DEFAULT 5) ENGINE=InnoDB"));
    session.SetTransactSafe(true);
    session.SetAutoCommit(false);
    OpenSet(QStringLiteral("SELECT * FROM t"));
    import.MapColumns({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("qty")});
    import.Rows = Numbered(250);
    const QString awkward = QStringLiteral("O'Brien, \"x\"\\\nline");
    import.Rows[6] = {QStringLiteral("7"), awkward, QStringLiteral("")};
    import.Rows[7] << QStringLiteral("8");
    // What the table's data view does at a commit: commit, and hold no rows.
    import.OnCommit([this] {
        session.Commit();
        OpenSet(QStringLiteral("SELECT * FROM `t` LIMIT 0"));
    });
    import.Execute();

    EXPECT_EQ(inserts, 3);
    EXPECT_EQ(import.ImportedCount(), 250);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("250"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT name FROM t WHERE id = 7")), awkward);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(qty ORDER BY id) FROM t WHERE id BETWEEN 6 AND 9")),
              QStringLiteral("5,5,8,5")) << "a number without text takes the column's default";
    // Each row's events after its block, in row order, before the commit that follows it.
    QStringList expected;
    for (int i = 1; i <= 250; ++i) {
        expected << QStringLiteral("row %1").arg(i);
        if (i % 100 == 0 || i == 250)
            expected << QStringLiteral("commit");
    }
    EXPECT_EQ(import.Events, expected);
}

// The server writes a block while the next rows are read: each commit still comes after the
// events of every row before it and makes exactly those rows visible, a block refused and sent
// again row by row included.
TEST_F(ImportServerTarget, EachCommitHoldsExactlyTheRowsBeforeIt)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (150, 'old')"));
    db.exec(QStringLiteral("COMMIT"));
    session.SetTransactSafe(true);
    session.SetAutoCommit(false);
    OpenSet(QStringLiteral("SELECT * FROM t"));
    import.MapColumns({QStringLiteral("id"), QStringLiteral("name")});
    import.Rows = Numbered(250);
    import.SetCommitRecCount(100);
    QStringList commits;
    import.OnCommit([&] {
        session.Commit();
        commits << QStringLiteral("%1+%2:%3").arg(import.ImportedCount()).arg(import.ErrorCount())
                       .arg(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")));
    });
    import.Execute();

    // The second block's refused row fails alone; the old row is the 150th seen.
    EXPECT_EQ(commits, (QStringList{"100+0:101", "199+1:200", "249+1:250"}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT name FROM t WHERE id = 150")), QStringLiteral("old"));
    EXPECT_EQ(import.Events.size(), 250 + 3);
    EXPECT_EQ(import.Events.indexOf(QStringLiteral("error 150")), 150);
    EXPECT_EQ(import.Events.indexOf(QStringLiteral("commit")), 100);
    EXPECT_EQ(import.Events.lastIndexOf(QStringLiteral("commit")), 252);
}

TEST_F(ImportServerTarget, RefusedRowsOfABlockFailAlone)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (4, 'old4'), (7, 'old7')"));
    OpenSet(QStringLiteral("SELECT * FROM t"));
    import.MapColumns({QStringLiteral("id"), QStringLiteral("name")});
    import.Rows = Numbered(10);
    import.SetErrorLog(true);
    import.SetErrorLogFileName(QString());
    // A row the handler does not accept stays out, and still counts as handled.
    import.OnBeforePost = [](TZorbin2 *, TZorbinRow &Row, bool &Accept) { Accept = Row[0].Value != QLatin1String("9"); };
    import.Execute();

    EXPECT_EQ(import.ErrorCount(), 2);
    EXPECT_EQ(import.ImportedCount(), 8);
    ASSERT_EQ(import.Errors().Count(), 2);
    // Each named by its place in the source.
    EXPECT_TRUE(import.Errors()[0].endsWith(QStringLiteral(" - Record 4: Duplicate entry '4' for key 'PRIMARY'")))
        << import.Errors()[0].toStdString();
    EXPECT_TRUE(import.Errors()[1].endsWith(QStringLiteral(" - Record 7: Duplicate entry '7' for key 'PRIMARY'")))
        << import.Errors()[1].toStdString();
    EXPECT_EQ(Rows(QStringLiteral("id")), QStringLiteral("1|r1,2|r2,3|r3,4|old4,5|r5,6|r6,7|old7,8|r8,10|r10"));
    EXPECT_EQ(import.Events, (QStringList{"row 1", "row 2", "row 3", "error 4", "row 5", "row 6", "error 7", "row 8",
                                          "row 9", "row 10"}));
    // The failed rows 4 and 7 reach no OnAfterPost: row 9 is the seventh.
    ASSERT_EQ(import.Actions.size(), 8u);
    EXPECT_EQ(import.Actions[6], iaNone) << "row 9 was left alone";
    EXPECT_EQ(import.Actions[5], iaInsert);
    // The block, then each of its eight rows again.
    EXPECT_EQ(inserts, 1 + 9);
}

// A row the server refuses is logged by its place in the source, never by the server's "at row 1"
// of the one-row statement it was sent in: from a block sent again row by row, from an UPDATE, and
// from an INSERT of its own.
TEST_F(ImportServerTarget, ARefusedRowIsLoggedByItsPlaceInTheSource)
{
    struct Case {
        const char *name;
        TZorbinMode mode;
        std::vector<QStringList> rows;
        QStringList logged;
        const char *after;
    };
    const Case cases[] = {
        {"a block sent again", zimInsertAll,
         {{"2", "ok"}, {"3", "too long"}, {"1", "dup"}, {"4", "ok"}},
         {"Record 2: Data too long for column 'name'", "Record 3: Duplicate entry '1' for key 'PRIMARY'"},
         "1|a,2|ok,4|ok"},
        {"an update and an insert", zimUpdateOrInsert,
         {{"1", "too long"}, {"5", "ok"}, {"6", "too long"}},
         {"Record 1: Data too long for column 'name'", "Record 3: Data too long for column 'name'"},
         "1|a,5|ok"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DROP TABLE IF EXISTS t"));
        db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(3) NOT NULL) ENGINE=InnoDB"));
        db.exec(QStringLiteral("INSERT INTO t VALUES (1, 'a')"));
        OpenSet(QStringLiteral("SELECT * FROM t"));
        RowsImport run;
        run.SetDataSet(&set);
        run.MapColumns({QStringLiteral("id"), QStringLiteral("name")});
        run.KeyColumns().Add(QStringLiteral("id"));
        run.SetImportMode(c.mode);
        run.SetErrorLog(true);
        run.SetErrorLogFileName(QString());
        run.Rows = c.rows;
        run.OnCommit([&] { session.Commit(); });
        run.Execute();
        QStringList logged;
        for (int i = 0; i < run.Errors().Count(); ++i)
            logged << run.Errors()[i].section(QStringLiteral(" - "), 1, -1);
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(Rows(QStringLiteral("id")), QLatin1String(c.after));
    }
}

TEST_F(ImportServerTarget, ConfirmedCancelWritesTheRowsReadBefore)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"));
    OpenSet(QStringLiteral("SELECT * FROM t"));
    import.MapColumns({QStringLiteral("id"), QStringLiteral("name")});
    import.Rows = Numbered(10);
    import.OnImportRowComplete = [](TZorbin2 *Sender, TZorbinRow &Row) {
        if (Row[0].Value == QLatin1String("5"))
            Sender->Cancel();
    };
    bool asked = false;
    import.OnImportCancel = [&asked](TZorbin2 *, bool &) { asked = true; };
    import.Execute();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(import.Canceled());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM t")), QStringLiteral("1,2,3,4"));
    EXPECT_EQ(import.Events, (QStringList{"row 1", "row 2", "row 3", "row 4"}));
}

TEST_F(ImportServerTarget, NonTransactionalTablesTakeRowsOneByOne)
{
    for (const char *engine : {"MyISAM", "Aria", "MEMORY"}) {
        SCOPED_TRACE(engine);
        db.exec(QStringLiteral("DROP TABLE IF EXISTS t"));
        db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=%1").arg(QString::fromLatin1(engine)));
        db.exec(QStringLiteral("INSERT INTO t VALUES (3, 'old')"));
        OpenSet(QStringLiteral("SELECT * FROM t"));
        RowsImport run;
        run.SetDataSet(&set);
        run.MapColumns({QStringLiteral("id"), QStringLiteral("name")});
        run.Rows = Numbered(5);
        inserts = 0;
        run.Execute();
        EXPECT_EQ(inserts, 5);
        EXPECT_EQ(run.ErrorCount(), 1);
        EXPECT_EQ(Rows(QStringLiteral("id")), QStringLiteral("1|r1,2|r2,3|old,4|r4,5|r5"));
    }
}

// The table's connection killed from another session mid-run: the row or block that meets it
// fails with the client's text and the run ends with it at once, without a commit, so that no row
// counts as committed that the server undid, and no further row is read to fail the same way.
TEST_F(ImportServerTarget, ALostConnectionEndsTheRunWithoutACommit)
{
    const struct Case {
        const char *Name;
        TZorbinMode Mode;
        int Rows;
        int KillAfter; // the row whose event kills the connection
        int LastEvent; // the row of the run's last event
        int Imported, Failed;
    } cases[] = {
        // Blocks of 1,000 rows in one transaction: the second block fails whole.
        {"insert all", zimInsertAll, 2500, 500, 2000, 1000, 1000},
        // Row by row: the next row's locate meets the lost connection.
        {"update", zimUpdate, 10, 3, 4, 3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        db.exec(QStringLiteral("DROP TABLE IF EXISTS t"));
        db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"));
        if (c.Mode == zimUpdate)
            db.exec(QStringLiteral("INSERT INTO t SELECT seq, 'old' FROM seq_1_to_%1").arg(c.Rows));
        session.Disconnect();
        session.SetTransactSafe(true);
        session.SetAutoCommit(false);
        OpenSet(QStringLiteral("SELECT * FROM t"));
        RowsImport run;
        run.SetDataSet(&set);
        run.MapColumns({QStringLiteral("id"), QStringLiteral("name")});
        run.KeyColumns().Add(QStringLiteral("id"));
        run.SetImportMode(c.Mode);
        run.SetCommitRecCount(0);
        run.SetErrorLog(true);
        run.SetErrorLogFileName(QString());
        run.Rows = Numbered(c.Rows);
        run.OnCommit([this] { session.Commit(); });
        const unsigned long id = session.ThreadId();
        run.OnImportRecord = [&](TZorbin2 *) {
            run.Events << QStringLiteral("row %1").arg(run.ImportedCount());
            if (run.ImportedCount() != c.KillAfter)
                return;
            db.exec(QStringLiteral("KILL %1").arg(id));
            for (int i = 0; i < 500 && db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                                 "WHERE ID = %1").arg(id)) != QLatin1String("0"); ++i)
                QThread::msleep(10);
        };
        QString ended;
        try {
            run.Execute();
        } catch (const EDatabaseError &e) {
            ended = e.Message();
        }
        EXPECT_FALSE(ended.isEmpty()) << "the run ends with the lost connection";
        EXPECT_EQ(run.ImportedCount(), c.Imported);
        EXPECT_EQ(run.ErrorCount(), c.Failed);
        ASSERT_EQ(run.Errors().Count(), c.Failed);
        EXPECT_TRUE(run.Errors()[0].endsWith(ended)) << run.Errors()[0].toStdString();
        EXPECT_FALSE(run.Events.contains(QStringLiteral("commit")));
        EXPECT_TRUE(run.Events.last().endsWith(QString::number(c.LastEvent))) << run.Events.last().toStdString();
        // The server undid everything since the last commit (here: the whole run).
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t WHERE name <> 'old'")), QStringLiteral("0"));
    }
}

// A deadlock with another session makes the server undo the run's whole transaction: as with a
// lost connection the run ends there, so that the rows updated before it are not reported as done
// while only the rows after them are committed.
TEST_F(ImportServerTarget, ADeadlockEndsTheRunWithoutACommit)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO t SELECT seq, 'old' FROM seq_1_to_10"));
    db.exec(QStringLiteral("CREATE TABLE ballast (id INT PRIMARY KEY, v INT) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO ballast SELECT seq, 0 FROM seq_1_to_2000"));
    MYSQL *other = tidewell::test::ConnectRaw(db.name());
    ASSERT_NE(other, nullptr);
    const auto closeOther = qScopeGuard([other] { mysql_close(other); });
    const auto otherRuns = [other](const char *Sql) { return mysql_query(other, Sql) == 0 ? 0u : mysql_errno(other); };
    // The other session holds row 5 and, having changed more rows, is not the one the server gives up.
    ASSERT_EQ(otherRuns("SET autocommit = 0"), 0u);
    ASSERT_EQ(otherRuns("UPDATE ballast SET v = 1"), 0u);
    ASSERT_EQ(otherRuns("UPDATE t SET name = 'other' WHERE id = 5"), 0u);

    session.SetTransactSafe(true);
    session.SetAutoCommit(false);
    OpenSet(QStringLiteral("SELECT * FROM t"));
    import.MapColumns({QStringLiteral("id"), QStringLiteral("name")});
    import.KeyColumns().Add(QStringLiteral("id"));
    import.SetImportMode(zimUpdate);
    import.SetCommitRecCount(0);
    import.SetErrorLog(true);
    import.SetErrorLogFileName(QString());
    import.Rows = Numbered(10);
    import.OnCommit([this] { session.Commit(); });
    // With rows 1 to 4 updated, the other session asks for row 1 while the run waits for row 5.
    std::thread waiter;
    unsigned waited = 0;
    import.OnImportRecord = [&](TZorbin2 *) {
        import.Events << QStringLiteral("row %1").arg(import.ImportedCount());
        if (import.ImportedCount() == 4)
            waiter = std::thread([&] { waited = otherRuns("UPDATE t SET name = 'other' WHERE id = 1"); });
    };
    unsigned ended = 0;
    try {
        import.Execute();
    } catch (const EDatabaseError &e) {
        ended = e.ErrorCode();
    }
    if (waiter.joinable())
        waiter.join();
    EXPECT_EQ(waited, 0u) << "the other session went on";
    EXPECT_EQ(otherRuns("ROLLBACK"), 0u);

    EXPECT_EQ(ended, unsigned(ER_LOCK_DEADLOCK));
    EXPECT_EQ(import.ImportedCount(), 4);
    ASSERT_EQ(import.Errors().Count(), 1);
    EXPECT_TRUE(import.Errors()[0].contains(QStringLiteral("Deadlock"))) << import.Errors()[0].toStdString();
    EXPECT_EQ(import.Events, (QStringList{"row 1", "row 2", "row 3", "row 4", "error 5"}));
    EXPECT_EQ(Rows(QStringLiteral("id")).count(QStringLiteral("|old")), 10) << Rows(QStringLiteral("id")).toStdString();
}

// A lock wait timeout undoes only the statement (the server's default): the block is sent again
// row by row, the row another session holds fails with the server's text, the others are in and
// counted, and the run goes on to its commit.
TEST_F(ImportServerTarget, ALockWaitTimeoutFailsOnlyItsRow)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB"));
    MYSQL *other = tidewell::test::ConnectRaw(db.name());
    ASSERT_NE(other, nullptr);
    const auto closeOther = qScopeGuard([other] { mysql_close(other); });
    ASSERT_EQ(mysql_query(other, "SET autocommit = 0"), 0);
    ASSERT_EQ(mysql_query(other, "INSERT INTO t VALUES (5, 'other')"), 0) << "row 5 stays locked";

    session.SetTransactSafe(true);
    session.SetAutoCommit(false);
    OpenSet(QStringLiteral("SELECT * FROM t"));
    DbQuery(&session).Execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"));
    import.MapColumns({QStringLiteral("id"), QStringLiteral("name")});
    import.SetErrorLog(true);
    import.SetErrorLogFileName(QString());
    import.Rows = Numbered(10);
    import.OnCommit([this] { session.Commit(); });
    import.Execute();
    mysql_query(other, "ROLLBACK");

    EXPECT_EQ(import.ImportedCount(), 9);
    ASSERT_EQ(import.Errors().Count(), 1);
    EXPECT_TRUE(import.Errors()[0].endsWith(QStringLiteral("Lock wait timeout exceeded; try restarting transaction")))
        << import.Errors()[0].toStdString();
    EXPECT_EQ(import.Events.last(), QStringLiteral("commit"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM t")), QStringLiteral("1,2,3,4,6,7,8,9,10"));
}

// Rows that each fit the server's packet limit but not together go in statements of their own
// (the server drops the connection on a statement over the limit); a row over the limit on its own
// fails with the server's text without being sent, and the run goes on.
TEST_F(ImportServerTarget, BlocksStayWithinThePacketLimit)
{
    const qint64 packet = db.scalar(QStringLiteral("SELECT @@max_allowed_packet")).toLongLong();
    if (packet > 64 * 1024 * 1024)
        GTEST_SKIP() << "rows near a packet limit of " << packet << " bytes would take too long";
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name LONGTEXT) CHARACTER SET utf8mb4 ENGINE=InnoDB"));
    session.SetTransactSafe(true);
    session.SetAutoCommit(false);
    OpenSet(QStringLiteral("SELECT * FROM t"));
    import.MapColumns({QStringLiteral("id"), QStringLiteral("name")});
    import.SetErrorLog(true);
    import.SetErrorLogFileName(QString());
    // A euro sign takes three bytes: a quarter of the limit in characters is three quarters in bytes.
    const QString fits(int(packet / 4) - 1000, QChar(0x20AC));
    const QString tooLong(int(packet / 2), QChar(0x20AC));
    import.Rows = {{QStringLiteral("1"), fits}, {QStringLiteral("2"), fits}, {QStringLiteral("3"), tooLong},
                   {QStringLiteral("4"), QStringLiteral("small")}};
    import.OnCommit([this] { session.Commit(); });
    import.Execute();

    EXPECT_EQ(import.ImportedCount(), 3);
    ASSERT_EQ(import.Errors().Count(), 1);
    EXPECT_TRUE(import.Errors()[0].endsWith(QStringLiteral("Got a packet bigger than 'max_allowed_packet' bytes")))
        << import.Errors()[0].left(200).toStdString();
    EXPECT_EQ(import.Events, (QStringList{"row 1", "row 2", "error 3", "row 4", "commit"}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(id, ':', CHAR_LENGTH(name)) ORDER BY id) FROM t")),
              QStringLiteral("1:%1,2:%1,4:5").arg(fits.size()));
}

TEST_F(ImportServerTarget, ASetThatCannotBeWrittenIsRefused)
{
    OpenSet(QStringLiteral("SELECT 1 AS id"));
    import.MapColumns({QStringLiteral("id")});
    try {
        import.Execute();
        ADD_FAILURE() << "a result of no table was accepted";
    } catch (const EZorbinError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The import destination cannot be modified"));
    }
}

// A table without a key (a staging table, the commonest target of an import) takes new rows, NULLs
// and every column as it comes, one by one and in multi-row INSERTs; the modes that update or
// delete the rows they find are refused before the run, naming the table that has no key.
TEST_F(ImportServerTarget, ATableWithoutAKeyTakesRows)
{
    for (const char *engine : {"InnoDB", "MyISAM"}) {
        SCOPED_TRACE(engine);
        db.exec(QStringLiteral("DROP TABLE IF EXISTS imp_target"));
        db.exec(QStringLiteral("CREATE TABLE imp_target (id INT, code VARCHAR(10), name VARCHAR(100), amount DECIMAL(12,3), "
                               "d DATE, note VARCHAR(20)) ENGINE=%1").arg(QLatin1String(engine)));
        db.exec(QStringLiteral("INSERT INTO imp_target (id, code) VALUES (1, 'a')"));
        OpenSet(QStringLiteral("SELECT * FROM imp_target"));
        ASSERT_FALSE(set.CanModify()) << "the view of a table without a key stays read-only";
        RowsImport run;
        run.SetDataSet(&set);
        run.MapColumns({QStringLiteral("id"), QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("amount"),
                        QStringLiteral("d"), QStringLiteral("note")});
        run.Rows = {{"1", "a", "one", "1.5", "2024-02-29", "x"},
                    {"2", "b", "O'Brien", "-0.001", "Null", "Null"},
                    {"2", "b", "again", "3", "1999-12-31", ""}};
        run.Formats().SetShortDateFormat(QStringLiteral("yyyy-MM-dd"));
        run.Formats().SetDateSeparator(QLatin1Char('-'));
        run.Execute();
        EXPECT_EQ(run.ErrorCount(), 0) << run.Errors().Text().toStdString();
        EXPECT_EQ(run.ImportedCount(), 3);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|', id, code, IFNULL(name, 'N'), IFNULL(amount, 'N'), "
                                           "IFNULL(d, 'N'), IFNULL(note, 'N')) ORDER BY id, name SEPARATOR ',') FROM imp_target")),
                  QStringLiteral("1|a|N|N|N|N,1|a|one|1.500|2024-02-29|x,2|b|again|3.000|1999-12-31|,2|b|O'Brien|-0.001|N|N"));

        // Insert New asks only whether the row is there.
        RowsImport fresh;
        fresh.SetDataSet(&set);
        fresh.MapColumns({QStringLiteral("id"), QStringLiteral("code")});
        fresh.KeyColumns().Add(QStringLiteral("code"));
        fresh.SetImportMode(zimInsertNew);
        fresh.Rows = {{"7", "b"}, {"8", "new"}};
        fresh.Execute();
        EXPECT_EQ(fresh.Actions, (std::vector<TImportAction>{iaNone, iaInsert}));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM imp_target WHERE code IN ('b', 'new')")),
                  QStringLiteral("2,2,8"));
    }

    const QString before = Rows(QStringLiteral("id, code"), QStringLiteral("imp_target"));
    for (TZorbinMode mode : {zimUpdate, zimUpdateOrInsert, zimDelete, zimDeleteOrInsert}) {
        SCOPED_TRACE(int(mode));
        RowsImport run;
        run.SetDataSet(&set);
        run.MapColumns({QStringLiteral("id"), QStringLiteral("name")});
        run.KeyColumns().Add(QStringLiteral("id"));
        run.SetImportMode(mode);
        run.Rows = {{"1", "changed"}, {"9", "new"}};
        try {
            run.Execute();
            ADD_FAILURE() << "a mode that needs a key ran";
        } catch (const EZorbinError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Table imp_target has no primary key, nor a unique key of NOT NULL "
                                                  "columns, which the import mode \"%1\" needs to name each row it "
                                                  "updates or deletes. Insert All needs no key. Insert New needs no "
                                                  "key of the table, but finds the rows already there by the key "
                                                  "columns chosen for the import (Import Options, Advanced: Key "
                                                  "Columns).")
                                       .arg(QString::fromLatin1(Zorbin2Consts::sImportModeNames[int(mode)])));
        }
        EXPECT_EQ(run.Events, QStringList()) << "nothing was read";
    }
    EXPECT_EQ(Rows(QStringLiteral("id, code"), QStringLiteral("imp_target")), before);

    // A table made read-only by its view's user is refused, key or no key.
    set.SetReadOnly(true);
    RowsImport run;
    run.SetDataSet(&set);
    run.MapColumns({QStringLiteral("id")});
    run.Rows = {{"5"}};
    EXPECT_THROW(run.Execute(), EZorbinError);
    set.SetReadOnly(false);
}

} // namespace
