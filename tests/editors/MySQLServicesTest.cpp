/*
 * Checks the SQL that the table maintenance and load-data services build, and what their runs send
 * and say on a live server. The statement tests need no server: they set up a service and compare
 * what its statement builders, setters and version checks return, often as whole strings with
 * spaces included. The server tests share a fixture holding a database, a connection and a
 * session; a test there typically fills a service, binds it to the fixture, attaches a RunLog and
 * only then calls Run. RunLog collects the service's messages and the statements the monitor
 * reports for that session, so the order of steps can be compared with the expected one.
 */
#include "editors/MySQLServices.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "tests/editors/ScratchFile.h"
#include "tests/support/DbTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// ---- statements as a function of the settings and the server version --------------------------

struct StatementCase {
    const char *what;
    // Called inside the test loop, under the case's trace, so each service is built fresh and
    // shares no settings with another case.
    std::function<std::unique_ptr<TMyTableService>()> make;
    int version;
    QStringList expected; // lock, flush before, main, flush after, unlock (empty: no step)
};

// Builds a service of the concrete type and returns it through the base pointer. The tables are
// assigned before the callback runs, so a callback may still change them; an omitted callback is
// an empty std::function, which would throw if it were called.
template <class T>
std::unique_ptr<TMyTableService> Make(QStringList tables, std::function<void(T &)> set = {})
{
    auto s = std::make_unique<T>();
    s->Tables = std::move(tables);
    if (set)
        set(*s);
    return s;
}

// Flattens the statements into the order in which StatementCase lists them. Joining the main
// statements with a newline leaves a single one unchanged, while an unexpected second one would
// show up as an extra line and fail the comparison.
QStringList Steps(const TMyServiceStatements &st)
{
    return {st.Lock, st.FlushBefore, st.Main.join('\n'), st.FlushAfter, st.Unlock};
}

// Each case compares all five steps at once, so a step that should be absent is checked too: it
// must come out as an empty string.
TEST(TableServiceStatements, FollowTheSettingsAndTheServerVersion)
{
    const QString unlock = QStringLiteral("UNLOCK TABLES;"), flush = QStringLiteral("FLUSH TABLES;");
    const StatementCase cases[] = {
        {"backup on 4.0, folder with backslashes", [] {
             // The C++ literal holds one backslash, and the expected statement has a forward slash
             // in its place: C:\backup becomes 'C:/backup'.
             return Make<TMyBackupService>({"a", "b"}, [](TMyBackupService &s) { s.SetDirectory("C:\\backup"); });
         },
         40000, {"LOCK TABLES `a` READ, `b` READ;", flush, "BACKUP TABLE `a`, `b` TO 'C:/backup';", "", unlock}},
        {"backup folder with a quote is an escaped literal", [] {
             // The quote in the folder name must come out as \' inside the SQL literal, otherwise
             // the literal would end after /srv/o.
             return Make<TMyBackupService>({"a"}, [](TMyBackupService &s) { s.SetDirectory("/srv/o'k"); });
         },
         40000, {"LOCK TABLES `a` READ;", flush, "BACKUP TABLE `a` TO '/srv/o\\'k';", "", unlock}},
        {"restore has no lock", [] {
             return Make<TMyRestoreService>({"a"}, [](TMyRestoreService &s) { s.SetDirectory("/b"); });
         },
         40000, {"", "", "RESTORE TABLE `a` FROM '/b';", "", ""}},
        {"check without options: no space before the semicolon", [] { return Make<TMyCheckService>({"a"}); },
         40000, {"LOCK TABLES `a` READ;", "", "CHECK TABLE `a`;", "", unlock}},
        {"check with QUICK and CHANGED", [] {
             // The options are switched on as CHANGED, then QUICK, yet the statement must read
             // QUICK CHANGED: the order of the words is fixed and does not follow the order of the
             // calls.
             return Make<TMyCheckService>({"a", "b"}, [](TMyCheckService &s) {
                 s.SetOption(coChanged, true);
                 s.SetOption(coQuick, true);
             });
         },
         40000, {"LOCK TABLES `a` READ, `b` READ;", "", "CHECK TABLE `a`, `b` QUICK CHANGED;", "", unlock}},
        {"analyze", [] { return Make<TMyAnalyzeService>({"a"}); },
         40000, {"LOCK TABLES `a` READ;", "", "ANALYZE TABLE `a`;", "", unlock}},
        {"repair without flags", [] { return Make<TMyRepairService>({"a"}); },
         40000, {"LOCK TABLES `a` WRITE;", "FLUSH TABLES `a`;", "REPAIR TABLE `a`;", "FLUSH TABLES `a`;", unlock}},
        {"repair with both flags", [] {
             return Make<TMyRepairService>({"a"}, [](TMyRepairService &s) { s.Extended = s.Quick = true; });
         },
         40000, {"LOCK TABLES `a` WRITE;", "FLUSH TABLES `a`;", "REPAIR TABLE `a` QUICK EXTENDED;", "FLUSH TABLES `a`;", unlock}},
        {"names stay bare below 32306; empty entries are left out", [] {
             // The empty entry must vanish without leaving a stray comma: "a", "", "b" gives a, b
             // in the lock, the flushes and the main statement alike.
             return Make<TMyOptimizeService>({"a", "", "b"});
         },
         32305, {"LOCK TABLES a WRITE, b WRITE;", "FLUSH TABLES a, b;", "OPTIMIZE TABLE a, b;", "FLUSH TABLES a, b;", unlock}},
        {"embedded backticks are doubled", [] { return Make<TMyAnalyzeService>({"we`ird", "x"}); },
         101106, {"LOCK TABLES `we``ird` READ, `x` READ;", "", "ANALYZE TABLE `we``ird`, `x`;", "", unlock}},
        {"load data with every option off", [] {
             // The two double spaces in the expected text are deliberate: one is where the
             // priority and LOCAL words would stand, the other where REPLACE or IGNORE would. The
             // comparison is exact, so tidying the spacing in the builder breaks this case.
             return Make<TMyLoadDataService>({"t"}, [](TMyLoadDataService &s) {
                 s.SetFileName("C:\\data\\t.txt");
                 s.Fields.Columns = QStringList{"a", "b"};
             });
         },
         40000,
         {"LOCK TABLES `t` WRITE;", "FLUSH TABLES `t`;", "LOAD DATA  INFILE 'C:/data/t.txt'  INTO TABLE `t` (`a`, `b`);",
          "FLUSH TABLES `t`;", unlock}},
    };
    for (const StatementCase &c : cases) {
        SCOPED_TRACE(c.what);
        const auto service = c.make();
        EXPECT_EQ(Steps(service->Statements(c.version)), c.expected);
    }
}

// The statements of the whole list; a run sends them once for each group of the main statement.
TEST(TableServiceStatements, LongListsAreSplitAcrossMainStatements)
{
    // Two tables more than one batch holds, so the second main statement gets exactly two names.
    // The options must be repeated on both statements, which is why FAST is expected at the end of
    // each.
    TMyCheckService check;
    for (int i = 0; i < TMyTableService::MainBatch + 2; ++i)
        check.Tables << QStringLiteral("t%1").arg(i);
    check.SetOption(coFast, true);
    const TMyServiceStatements st = check.Statements(101106);
    // Fatal on a mismatch, because the checks below index both entries.
    ASSERT_EQ(st.Main.size(), 2);
    EXPECT_TRUE(st.Main[0].startsWith("CHECK TABLE `t0`, `t1`, "));
    EXPECT_TRUE(st.Main[0].endsWith(QStringLiteral("`t%1` FAST;").arg(TMyTableService::MainBatch - 1)));
    EXPECT_EQ(st.Main[1], QStringLiteral("CHECK TABLE `t%1`, `t%2` FAST;")
                              .arg(TMyTableService::MainBatch)
                              .arg(TMyTableService::MainBatch + 1));
    // Unlike the main statement, the lock is not split here: it names the whole list, and each
    // table contributes one " READ".
    EXPECT_EQ(st.Lock.count(" READ"), TMyTableService::MainBatch + 2);
}

// Versions are encoded as major * 10000 + minor * 100 + patch, so 32325 means 3.23.25 and 101106
// means 10.11.6. The backup gate is tested on both sides of its lower bound, 32324 and 32325.
TEST(TableServiceStatements, VersionGates)
{
    TMyBackupService backup;
    TMyRestoreService restore;
    TMyCheckService check;
    EXPECT_FALSE(backup.SupportedOn(32324));
    EXPECT_TRUE(backup.SupportedOn(32325));
    EXPECT_TRUE(restore.SupportedOn(40100));
    // Removed from the servers in 5.5: current servers answer a syntax error.
    EXPECT_FALSE(backup.SupportedOn(50500));
    EXPECT_FALSE(restore.SupportedOn(101106));
    EXPECT_FALSE(check.SupportedOn(32312));
    EXPECT_TRUE(check.SupportedOn(101106));
    // Even version 0 is accepted, so loading data has no lower bound; old servers are handled by
    // leaving parts out of the statement instead.
    EXPECT_TRUE(TMyLoadDataService().SupportedOn(0));
}

// Sets the table and file shared by the clause cases, then lets the callback add to or override
// them before the statement is built for the given version.
QString LoadSQL(int version, const std::function<void(TMyLoadDataService &)> &set)
{
    TMyLoadDataService s;
    s.Tables = QStringList{"t"};
    s.SetFileName("/d/t.txt");
    set(s);
    return s.LoadDataSQL(version);
}

// The cases pin both the order of the clauses and their spacing. With no column list the statement
// ends in a space before the semicolon; with one, the bracketed list takes that place. The first
// two cases also show bare table names, as their versions lie below 32306.
TEST(TableServiceStatements, LoadDataClauses)
{
    const struct {
        const char *what;
        int version;
        std::function<void(TMyLoadDataService &)> set;
        QString expected;
    } cases[] = {
        {"LOCAL is left out at 32205", 32205, [](TMyLoadDataService &s) { s.Local = true; },
         "LOAD DATA  INFILE '/d/t.txt'  INTO TABLE t ;"},
        {"LOCAL from 32206", 32206, [](TMyLoadDataService &s) { s.Local = true; },
         "LOAD DATA LOCAL INFILE '/d/t.txt'  INTO TABLE t ;"},
        {"fields clause ends with one space", 40000,
         [](TMyLoadDataService &s) {
             s.Fields.TerminatedBy = ",";
             s.Fields.EnclosedBy = "#";
             // Only adds the word OPTIONALLY in front of ENCLOSED BY; the enclosing character
             // itself still comes from EnclosedBy.
             s.Fields.Optionally = true;
         },
         "LOAD DATA  INFILE '/d/t.txt'  INTO TABLE `t` FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '#' ;"},
        {"escape, lines and ignore clauses; priority and duplicates", 40000,
         [](TMyLoadDataService &s) {
             s.SetConcurrent(true);
             s.Local = true;
             s.SetReplace(true);
             s.Fields.EscapedBy = "";
             // Four typed characters, backslash r backslash n, not a real line break. They must
             // reach the statement unchanged so that the server decodes them as an escape
             // sequence.
             s.LinesTerminatedBy = "\\r\\n";
             s.IgnoreLines = 1;
             s.Fields.Columns = QStringList{"a"};
         },
         "LOAD DATA CONCURRENT LOCAL INFILE '/d/t.txt' REPLACE INTO TABLE `t` FIELDS ESCAPED BY '' LINES "
         "TERMINATED BY '\\r\\n' IGNORE 1 LINES (`a`);"},
        {"typed quotes and trailing backslashes cannot end a literal", 40000,
         [](TMyLoadDataService &s) {
             s.Fields.EnclosedBy = "'";
             // Typed as a semicolon and one backslash. A lone backslash at the end would escape
             // the closing quote of the literal, so it has to be doubled: the expected clause is
             // ';\\'.
             s.Fields.TerminatedBy = ";\\";
             // The quote after x must be escaped so that the rest of the text stays part of the
             // separator and does not start a second statement.
             s.LinesTerminatedBy = "x';DROP TABLE t;--";
             s.SetLowPriority(true);
             s.SetIgnore(true);
         },
         "LOAD DATA LOW_PRIORITY INFILE '/d/t.txt' IGNORE INTO TABLE `t` FIELDS TERMINATED BY ';\\\\' ENCLOSED BY "
         "'\\'' LINES TERMINATED BY 'x\\';DROP TABLE t;--' ;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadSQL(c.version, c.set), c.expected);
    }
}

TEST(TableServiceStatements, SeparatorLiteralsAndFileNames)
{
    const struct {
        QString typed;
        // Stands for the mode in which a backslash is an ordinary character in a literal. A quote
        // must then be escaped by doubling it, giving '''', and a single backslash stays single.
        bool noBackslashEscapes;
        QString literal;
    } cases[] = {
        {"\\t", false, "'\\t'"},  {"\\\\", false, "'\\\\'"}, {"\\", false, "'\\\\'"},
        {"'", false, "'\\''"},    {"\\'", false, "'\\''"},   {"a\\", false, "'a\\\\'"},
        {"'", true, "''''"},      {"\\", true, "'\\'"},      {"", false, "''"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LoadDataSeparatorLiteral(c.typed, c.noBackslashEscapes), c.literal) << c.typed.toStdString();

    TMyLoadDataService s;
    // The name holds one backslash and one quote. Without Local it reads back with a forward
    // slash, since the server accepts that form on any platform.
    s.SetFileName("/tmp/a\\b it's.txt");
    EXPECT_EQ(s.FileName(), "/tmp/a/b it's.txt");
    // Set after the file name on purpose: the original spelling must survive the slash conversion,
    // so that the result depends on Local when it is read and not on the order of the two
    // assignments.
    s.Local = true; // a local name is sent as picked
    EXPECT_EQ(s.FileName(), "/tmp/a\\b it's.txt");
    // The backslash is kept as part of the name and therefore doubled in the literal, and the
    // quote is escaped: a\b it's becomes a\\b it\'s.
    EXPECT_TRUE(s.LoadDataSQL(101106).contains("INFILE '/tmp/a\\\\b it\\'s.txt'"));
}

// LOW_PRIORITY and CONCURRENT exclude each other in the statement, as do REPLACE and IGNORE.
// Switching one on must switch its partner off, whichever was set first.
TEST(TableServiceStatements, LoadDataSettersExcludeEachOther)
{
    TMyLoadDataService s;
    s.SetLowPriority(true);
    s.SetConcurrent(true);
    EXPECT_TRUE(s.Concurrent());
    EXPECT_FALSE(s.LowPriority());
    // LowPriority was cleared two calls earlier and must not come back when Concurrent is switched
    // off.
    s.SetConcurrent(false); // off touches only itself
    EXPECT_FALSE(s.LowPriority());
    s.SetReplace(true);
    s.SetIgnore(true);
    EXPECT_TRUE(s.Ignore());
    EXPECT_FALSE(s.Replace());
    s.SetReplace(true);
    EXPECT_FALSE(s.Ignore());
}

// ---- runs on the server ---------------------------------------------------------------------

// Records what a run says and what its session sent.
struct RunLog {
    QStringList messages;
    QStringList statements;
    // A refused statement is listed here and in statements as well, so the sequence that was sent
    // stays complete.
    QStringList failures; // the statements the server refused
    int monitorId = 0;

    // Attach the log before calling Run, or the first lines are missed. Both callbacks capture
    // this, so the log must stay in place, neither moved nor copied, and must be alive for as long
    // as the service runs.
    explicit RunLog(TMyBaseService &service, const DbSession *session)
    {
        service.OnMessage = [this](TMyBaseService *, const QString &msg) { messages << msg; };
        monitorId = DbMonitor::Instance().Subscribe([this, session](const DbMonitorEvent &e) {
            // Other sessions report to the same monitor, so events are filtered by session. The
            // connect and disconnect events are dropped to leave only SQL in the list.
            if (e.Session != session || e.Sql == "CONNECT" || e.Sql == "DISCONNECT")
                return;
            statements << e.Sql;
            if (!e.Ok)
                failures << e.Sql;
        });
    }
    // The monitor is shared and outlives this log, so a callback left subscribed would write into
    // a destroyed object.
    ~RunLog() { DbMonitor::Instance().Unsubscribe(monitorId); }
};

// GoogleTest creates a new fixture for each test, so every test starts with its own database,
// connection and session, and tables with the same name do not collide.
class TableServicesOnServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so without a server the tests
        // fail here instead of using an unset db.
        ASSERT_TRUE(tidewell::test::HaveServer());
        db = std::make_unique<tidewell::test::TestDatabase>();
        tidewell::test::ConfigureConnection(connection, db->name());
        session.SetConnection(&connection);
    }

    // The service on this fixture's connection and its own session.
    void Bind(TMyBaseService &service)
    {
        service.SetConnection(&connection);
        service.SetTransaction(&session);
    }

    // Declared first and so destroyed last: the session and then the connection go away before the
    // database they use.
    std::unique_ptr<tidewell::test::TestDatabase> db;
    DbConnection connection;
    DbSession session;
};

// Each name breaks a different kind of careless quoting: a backtick ends a quoted identifier, a
// single quote ends a string literal, and a space splits a bare name.
const QStringList kOddNames{"we`ird", "it's", "two words"};

TEST_F(TableServicesOnServer, MaintenanceOfTablesWithOddNames)
{
    for (const QString &name : kOddNames)
        db->exec(QStringLiteral("CREATE TABLE `%1` (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=MyISAM")
                     .arg(QString(name).replace("`", "``")));
    // Only the backtick is doubled inside a quoted identifier; the single quote and the space need
    // nothing more than the surrounding backticks.
    const QString list = "`we``ird`, `it's`, `two words`";
    // The default wait, as no case here sets LockWaitTimeout. It is sent ahead of the lock it is
    // meant to limit.
    const QString set = "SET SESSION lock_wait_timeout = 10;";
    const struct {
        TMyTableServiceClass cls;
        QString lockMode;
        // One flag covers both flushes: the services that take a WRITE lock flush before and after
        // the main statement, those with a READ lock do neither.
        bool flush;
        QString main;
        QString progress;
        QString op;
    } cases[] = {
        {TMyTableServiceClass::Check, "READ", false, "CHECK TABLE " + list + ";", "Check in progress...", "check"},
        {TMyTableServiceClass::Analyze, "READ", false, "ANALYZE TABLE " + list + ";", "Analyze in progress...",
         "analyze"},
        {TMyTableServiceClass::Repair, "WRITE", true, "REPAIR TABLE " + list + ";", "Repair in progress...", "repair"},
        {TMyTableServiceClass::Optimize, "WRITE", true, "OPTIMIZE TABLE " + list + ";", "Optimize in progress...",
         "optimize"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.main.toStdString());
        auto service = TMyTableService::Create(c.cls);
        service->Tables = kOddNames;
        QStandardItemModel view;
        service->ListView = &view;
        service->RebuildColumns = true;
        Bind(*service);
        RunLog log(*service, &session);
        service->Run();

        const QString lock = "LOCK TABLES `we``ird` " + c.lockMode + ", `it's` " + c.lockMode + ", `two words` " +
                             c.lockMode + ";";
        // The expected lists are built in the order of the run. A check sends four statements and
        // logs eight lines; a repair, with its two flushes, sends six and logs twelve. The SET
        // statement has no message of its own.
        QStringList statements{set, lock};
        QStringList messages{"Operation started!", "Locking tables...", "Done!"};
        if (c.flush) {
            statements << "FLUSH TABLES " + list + ";";
            messages << "Flushing tables..." << "Done!";
        }
        statements << c.main;
        messages << c.progress << "Done!";
        if (c.flush) {
            statements << "FLUSH TABLES " + list + ";";
            messages << "Flushing tables..." << "Done!";
        }
        statements << "UNLOCK TABLES;";
        messages << "Unlocking tables..." << "Done!" << "End of operation!";
        EXPECT_EQ(log.statements, statements);
        EXPECT_EQ(log.messages, messages);
        EXPECT_TRUE(log.failures.isEmpty()) << log.failures.join('\n').toStdString();

        // One row for each table, in the order of the list. The check is fatal because the loop
        // below reads the rows by index.
        ASSERT_EQ(service->ResultCount(), 3);
        for (int i = 0; i < 3; ++i) {
            const TMyResultRow &row = service->ResultRows(i);
            // The server reports the database and table joined by a dot and unquoted, so the odd
            // names must come back exactly as they were typed.
            EXPECT_EQ(row.Table, db->name() + "." + kOddNames[i]);
            EXPECT_EQ(row.Op, c.op);
            // The wording depends on the server and the operation, so only the presence of a text
            // is checked.
            EXPECT_FALSE(row.MsgType.isEmpty());
            EXPECT_FALSE(row.MsgText.isEmpty());
        }
        // The model was created empty, so its four columns and their headers come from the run.
        EXPECT_EQ(view.columnCount(), 4);
        EXPECT_EQ(view.headerData(3, Qt::Horizontal).toString(), "Msg_text");
        ASSERT_EQ(view.rowCount(), 3);
        EXPECT_EQ(view.item(1, 0)->text(), db->name() + ".it's");
        EXPECT_FALSE(session.Connected()); // the run's session ends with it
    }
}

TEST_F(TableServicesOnServer, LongListsRunTheSequenceInGroupsAndKeepEveryRow)
{
    TMyCheckService check;
    // Creates one full batch and three more tables; with the missing one added below, the second
    // group holds four names.
    for (int i = 0; i < TMyTableService::MainBatch + 3; ++i) {
        check.Tables << QStringLiteral("t%1").arg(i);
        db->exec(QStringLiteral("CREATE TABLE t%1 (id INT) ENGINE=MyISAM").arg(i));
    }
    check.Tables << "missing";
    QStandardItemModel view;
    check.ListView = &view;
    Bind(check);
    RunLog log(check, &session);
    check.Run();
    // Each group is locked, checked and unlocked on its own; the missing table fails only the
    // second group's lock, whose checks go on and report it in a row of their own. The log
    // keeps one line per step.
    EXPECT_EQ(log.messages, (QStringList{"Operation started!", "Locking tables...", "Done!", "Check in progress...",
                                         "Failed: Table '" + db->name() + ".missing' doesn't exist", "Done!",
                                         "Unlocking tables...", "Done!", "End of operation!"}));
    QStringList kinds;
    // Keeps the first two words of each statement. UNLOCK TABLES; retains its semicolon because
    // nothing follows the second word. The expected list shows the wait time being set once for
    // the run, not once for each group.
    for (const QString &sql : log.statements)
        kinds << sql.section(QLatin1Char(' '), 0, 1);
    EXPECT_EQ(kinds, (QStringList{"SET SESSION", "LOCK TABLES", "CHECK TABLE", "UNLOCK TABLES;", "LOCK TABLES",
                                  "CHECK TABLE", "UNLOCK TABLES;"}));
    // One SET and three statements for each of the two groups. Index 4 is therefore the lock of
    // the second group, after the SET at 0 and the first group at 1 to 3.
    ASSERT_EQ(log.statements.size(), 7);
    EXPECT_EQ(log.statements[4], QStringLiteral("LOCK TABLES `t%1` READ, `t%2` READ, `t%3` READ, `missing` READ;")
                                     .arg(TMyTableService::MainBatch)
                                     .arg(TMyTableService::MainBatch + 1)
                                     .arg(TMyTableService::MainBatch + 2));
    // A lower bound, because the server may answer for the missing table with more than one row.
    ASSERT_GE(check.ResultCount(), TMyTableService::MainBatch + 4);
    EXPECT_EQ(check.ResultRows(0).Table, db->name() + ".t0");
    // The rows of the second group are appended to those of the first, so its first table sits at
    // index MainBatch.
    EXPECT_EQ(check.ResultRows(TMyTableService::MainBatch).Table,
              db->name() + QStringLiteral(".t%1").arg(TMyTableService::MainBatch));
    EXPECT_EQ(view.rowCount(), check.ResultCount());
    EXPECT_EQ(check.Tables.size(), TMyTableService::MainBatch + 4); // the caller's list is left as it was
}

TEST_F(TableServicesOnServer, RemovedServicesSendNothing)
{
    db->exec("CREATE TABLE t (id INT)");
    TMyBackupService backup;
    backup.Tables = QStringList{"t"};
    // The folder is set so that the version check is what stops this run; the restore below shows
    // the different outcome when the folder is missing.
    backup.SetDirectory(tidewell::test::ScratchDir());
    Bind(backup);
    RunLog log(backup, &session);
    backup.Run();
    // Not even the lock wait setting is sent, so the version is checked before the first
    // statement. This expects a test server of a version that no longer has BACKUP TABLE.
    EXPECT_TRUE(log.statements.isEmpty()) << log.statements.join('\n').toStdString();
    EXPECT_EQ(log.messages, (QStringList{"Operation started!",
                                         "Failed: This service is not supported by this version of MySQL server!",
                                         "End of operation!"}));

    // Without a folder nothing starts at all.
    TMyRestoreService restore;
    restore.Tables = QStringList{"t"};
    Bind(restore);
    RunLog quiet(restore, &session);
    restore.Run();
    EXPECT_EQ(quiet.messages, (QStringList{"Operation started!", "End of operation!"}));
    EXPECT_TRUE(quiet.statements.isEmpty());
}

TEST_F(TableServicesOnServer, LoadDataFromOddPathsAndEnclosures)
{
    db->exec("CREATE TABLE `it's a t` (id INT, name VARCHAR(20))");
    // The second row has the field separator inside its quotes. If the enclosure were not
    // honoured, the name would be cut at the comma.
    const QString path = WriteFile("it's a file.csv", "1,'Ann'\n2,'Bo, b'\n");
    // Without LOCAL the server opens the file itself, so it must be able to read the scratch
    // folder; with LOCAL the client sends the contents.
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "on the server host");
        // Empties the table so that the second pass cannot succeed on the rows left by the first.
        db->exec("DELETE FROM `it's a t`");
        TMyLoadDataService load;
        load.Tables = QStringList{"it's a t"};
        load.SetFileName(path);
        load.Local = local;
        load.Fields.TerminatedBy = ",";
        load.Fields.EnclosedBy = "'";
        load.Fields.Columns = QStringList{"id", "name"};
        Bind(load);
        RunLog log(load, &session);
        load.Run();
        EXPECT_TRUE(log.failures.isEmpty()) << log.failures.join('\n').toStdString();
        EXPECT_TRUE(log.messages.contains("Loading data...")) << log.messages.join('\n').toStdString();
        EXPECT_EQ(db->column("SELECT CONCAT(id, '=', name) FROM `it's a t` ORDER BY id"),
                  (QStringList{"1=Ann", "2=Bo, b"}));
        // The permission to send a file must not outlast the run, or later statements on the
        // session could still use it.
        EXPECT_TRUE(session.LocalInfileFile().isEmpty());
    }
}

// Locking a table that a foreign key ties to others read-locks those too; every step must still
// succeed, the flushes included.
TEST_F(TableServicesOnServer, WriteLockedRunsOnATableWithForeignKeyRelativesLogNoFailure)
{
    db->exec("CREATE TABLE parent (id INT PRIMARY KEY) ENGINE=InnoDB");
    db->exec("CREATE TABLE child (id INT PRIMARY KEY, parent_id INT, "
             "FOREIGN KEY (parent_id) REFERENCES parent (id)) ENGINE=InnoDB");
    db->exec("INSERT INTO parent VALUES (1)");
    db->exec("INSERT INTO child VALUES (1, 1)");
    const QString path = WriteFile("parents.txt", "2\n3\n");
    // Runs from both ends of the foreign key, since either table can draw the other into the lock.
    for (const bool onChild : {false, true}) {
        const QString table = onChild ? "child" : "parent";
        SCOPED_TRACE(table.toStdString());
        TMyOptimizeService optimize;
        optimize.Tables = QStringList{table};
        Bind(optimize);
        RunLog optimized(optimize, &session);
        optimize.Run();
        EXPECT_TRUE(optimized.failures.isEmpty()) << optimized.failures.join('\n').toStdString();
        EXPECT_FALSE(optimized.messages.join('\n').contains("Failed:")) << optimized.messages.join('\n').toStdString();
    }
    TMyLoadDataService load;
    load.Tables = QStringList{"parent"};
    load.SetFileName(path);
    load.Local = true;
    Bind(load);
    RunLog loaded(load, &session);
    load.Run();
    EXPECT_TRUE(loaded.failures.isEmpty()) << loaded.failures.join('\n').toStdString();
    EXPECT_FALSE(loaded.messages.join('\n').contains("Failed:")) << loaded.messages.join('\n').toStdString();
    // Confirms that the flush was really sent and names only the loaded table; the absence of
    // failures alone would also hold if the step were skipped.
    EXPECT_TRUE(loaded.statements.contains("FLUSH TABLES `parent`;")) << loaded.statements.join('\n').toStdString();
    // Row 1 was inserted above, rows 2 and 3 come from the file.
    EXPECT_EQ(db->column("SELECT id FROM parent ORDER BY id"), (QStringList{"1", "2", "3"}));
}

TEST_F(TableServicesOnServer, ALocalSessionSendsOnlyTheGrantedFile)
{
    db->exec("CREATE TABLE t (v VARCHAR(40))");
    const QString granted = WriteFile("granted.txt", "granted\n");
    const QString other = WriteFile("secret.txt", "secret\n");
    DbQuery query(&session, DbQuery::ErrorMode::Quiet);

    // The grant is in place before Connect, and it is changed below only after Disconnect, so each
    // connection has one fixed permission.
    session.SetLocalInfileFile(granted);
    ASSERT_TRUE(session.Connect());
    // The path goes between the quotes without escaping, so the file names used here must contain
    // no quote or backslash.
    const auto load = [&](const QString &file) {
        return query.Execute(QStringLiteral("LOAD DATA LOCAL INFILE %1 INTO TABLE t").arg("'" + file + "'"));
    };
    EXPECT_FALSE(load(other));
    EXPECT_TRUE(query.ErrorText().contains("refused")) << query.ErrorText().toStdString();
    EXPECT_TRUE(load(granted)) << query.ErrorText().toStdString();
    session.Disconnect();

    // A session without a grant answers no request for a file at all.
    session.SetLocalInfileFile(QString());
    ASSERT_TRUE(session.Connect());
    EXPECT_FALSE(load(granted));
    // A single row proves both refusals: neither the other file nor the second attempt at the
    // granted one added anything.
    EXPECT_EQ(db->column("SELECT v FROM t"), QStringList{"granted"});
}

TEST_F(TableServicesOnServer, AHeldTransactionEndsTheLockWaitWithAFailureLine)
{
    db->exec("CREATE TABLE t (id INT) ENGINE=InnoDB");
    MYSQL *other = tidewell::test::ConnectRaw(db->name());
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(mysql_query(other, "START TRANSACTION"), 0);
    // The uncommitted insert holds a metadata lock on t until the transaction ends, and that is
    // what the service's LOCK TABLES has to wait for.
    ASSERT_EQ(mysql_query(other, "INSERT INTO t VALUES (1)"), 0);

    TMyAnalyzeService analyze;
    analyze.Tables = QStringList{"t"};
    // Shortens the wait to one second, so the run gives up while the other connection still holds
    // its lock.
    analyze.LockWaitTimeout = 1;
    Bind(analyze);
    RunLog log(analyze, &session);
    analyze.Run();
    // Ends the transaction and closes the connection before any fatal check, since a failed ASSERT
    // returns at once and would leave the table locked.
    mysql_query(other, "ROLLBACK");
    mysql_close(other);

    ASSERT_GE(log.messages.size(), 3);
    EXPECT_EQ(log.messages[1], "Locking tables...");
    EXPECT_TRUE(log.messages[2].startsWith("Failed: Lock wait timeout exceeded")) << log.messages[2].toStdString();
    EXPECT_EQ(log.statements.first(), "SET SESSION lock_wait_timeout = 1;");
    // The unlock is sent even though the lock was not obtained, so a failed lock does not cut the
    // sequence short.
    EXPECT_EQ(log.statements.last(), "UNLOCK TABLES;");
    EXPECT_EQ(log.messages.last(), "End of operation!");
}

TEST_F(TableServicesOnServer, AnAccountWithoutReloadLogsTheRefusedFlush)
{
    // The upper bound is included, which makes one table more than a batch and so forces a second
    // group later.
    for (int i = 0; i <= TMyTableService::MainBatch; ++i)
        db->exec(QStringLiteral("CREATE TABLE t%1 (id INT) ENGINE=MyISAM").arg(i));
    // At most 15 characters, within the 16 that older MySQL servers allow for a user name.
    const QString user = "o1_" + db->name().right(12);
    // Both hosts are needed because the server prefers the more specific match: an anonymous
    // localhost account, if there is one, would win over '%'.
    for (const char *host : {"localhost", "%"}) {
        db->exec(QStringLiteral("CREATE USER '%1'@'%2' IDENTIFIED BY 'pw'").arg(user, host));
        // Enough to lock and repair the tables, but without RELOAD, a global privilege that FLUSH
        // TABLES requires.
        db->exec(QStringLiteral("GRANT SELECT, INSERT, LOCK TABLES ON `%1`.* TO '%2'@'%3'")
                     .arg(db->name(), user, host));
    }
    // Accounts belong to the server and would survive the test database. The guard drops them on
    // every exit from the test, a failed ASSERT included.
    const auto dropUser = qScopeGuard([&] {
        for (const char *host : {"localhost", "%"})
            db->exec(QStringLiteral("DROP USER '%1'@'%2'").arg(user, host));
    });
    connection.SetLogin(user);
    connection.SetPassword("pw");

    // One table, and a list of two groups: the closing flush of the last group also tells the
    // refusals of the earlier groups' closing flushes.
    for (const int tables : {1, TMyTableService::MainBatch + 1}) {
        SCOPED_TRACE(tables);
        TMyRepairService repair;
        for (int i = 0; i < tables; ++i)
            repair.Tables << QStringLiteral("t%1").arg(i);
        Bind(repair);
        RunLog log(repair, &session);
        repair.Run();
        const int groups = tables > TMyTableService::MainBatch ? 2 : 1;

        // Two lines whatever the number of groups, because repeated steps share one line in the
        // log.
        EXPECT_EQ(log.messages.count("Flushing tables..."), 2);
        const qsizetype flush = log.messages.indexOf("Flushing tables...");
        ASSERT_GE(flush, 0) << log.messages.join('\n').toStdString();
        EXPECT_TRUE(log.messages[flush + 1].startsWith("Failed: ")) << log.messages[flush + 1].toStdString();
        EXPECT_TRUE(log.messages[flush + 1].contains("RELOAD")) << log.messages[flush + 1].toStdString();
        const qsizetype closing = log.messages.lastIndexOf("Flushing tables...");
        const qsizetype unlock = log.messages.indexOf("Unlocking tables...");
        // Counts the lines between the closing flush and the unlock. With one table the flush line
        // is at index 7 and the unlock at 9, so 9 - 7 - 1 = 1 refusal; with two groups there must
        // be two.
        ASSERT_EQ(unlock - closing - 1, groups) << log.messages.join('\n').toStdString();
        for (qsizetype i = closing + 1; i < unlock; ++i)
            EXPECT_TRUE(log.messages[i].contains("RELOAD")) << log.messages[i].toStdString();
        EXPECT_EQ(log.messages[unlock + 1], "Done!");
        // Each group is refused twice, at its opening and its closing flush, so two groups make
        // four failure lines and no other step may add one.
        EXPECT_EQ(log.messages.filter(QRegularExpression("^Failed: ")).size(), 2 * groups);
        // A refused flush must not stop the run: every group still gets its repair.
        EXPECT_EQ(log.statements.filter(QRegularExpression("^REPAIR TABLE ")).size(), groups);
        EXPECT_EQ(log.statements.last(), "UNLOCK TABLES;");
    }
}

// A missing database name stops the run earlier than a missing folder does: not even the start and
// end lines are logged, and the session is not left connected.
TEST_F(TableServicesOnServer, NothingRunsWithoutADatabaseName)
{
    connection.SetDatabase(QString());
    TMyCheckService check;
    check.Tables = QStringList{"t"};
    Bind(check);
    RunLog log(check, &session);
    check.Run();
    EXPECT_TRUE(log.messages.isEmpty());
    EXPECT_FALSE(session.Connected());
}

} // namespace
