/*
 * Drives the script engine through its callbacks and compares what it reports with fixed
 * expectations. The tests without a fixture hand it a script through EditorText and tick its timer
 * to read back the explorer tree and the statuses, or call its text helpers directly. The tests on
 * ScriptRun send scripts to the test database, from a string or a file, while the fixture's
 * callbacks collect statuses, log lines, error boxes and finished batches. They compare those
 * lists, the engine's messages and the table contents, so a lost or repeated status shows up as a
 * wrong list size.
 */
#include "sql/SQLScriptEngine.h"

#include "platform/db/DbScript.h"
#include "tests/platform/DbFixture.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

// The explorer as indented lines: caption, image, and "@line" of the statement a node carries.
void Render(const std::vector<TScriptExplorerNode> &nodes, int depth, QStringList &out)
{
    for (const TScriptExplorerNode &n : nodes) {
        QString line = QString(depth * 2, QLatin1Char(' ')) + n.Caption + QStringLiteral(" [%1]").arg(n.ImageIndex);
        // Groups and most names carry no statement and get no "@", so an expected tree also pins
        // the level at which the statement hangs.
        if (n.Statement)
            line += QStringLiteral(" @%1").arg(n.Statement->Line);
        out << line;
        Render(n.Children, depth + 1, out);
    }
}

// One timer tick is enough to parse the script and build the tree. The other callbacks stay unset,
// so the engine has to work without them.
QStringList Explorer(const QString &script)
{
    TSQLScriptEngine engine;
    engine.EditorText = [&] { return script; };
    engine.TimerTimer();
    QStringList out;
    Render(engine.Explorer(), 0, out);
    return out;
}

// Takes the index of the last group that has children and returns the headings after it: 1 is
// Tables, which leaves UDFs, Indices, Miscellaneous and Unknown. The groups appear even when
// empty, so the expected trees must list them.
QStringList EmptyGroupsAfter(int group)
{
    const QStringList all{"Database [0]", "Tables [2]", "UDFs [3]", "Indices [5]", "Miscellaneous [9]", "Unknown [19]"};
    return all.mid(group + 1);
}

} // namespace

TEST(ScriptExplorer, GroupsStatementsByObjectUnderTheirVerbs)
{
    const struct {
        const char *script;
        // Nodes are merged only between neighbours of the same spelling after the sort. In the
        // third case the order a, A, a gives three nodes, while the two statements on a in the
        // first case share one. A statement naming two tables appears under both.
        QStringList tree;
    } cases[] = {
        {"CREATE TABLE a (id INT);\r\nINSERT INTO a VALUES (1);\r\nSELECT * FROM b",
         QStringList{"Database [0]", "Tables [2]", "  a [2]", "    Create a [18] @1", "    Insert into a [18] @2", "  b [2]",
                     "    Select from b [18] @3"} + EmptyGroupsAfter(1)},
        {"DROP TABLE a, b",
         QStringList{"Database [0]", "Tables [2]", "  a [2]", "    Drop a, b [18] @1", "  b [2]", "    Drop a, b [18] @1"} +
             EmptyGroupsAfter(1)},
        // Names sort without regard to case; equal names keep the script's order.
        {"INSERT INTO B VALUES (1);\nCREATE TABLE a (x INT);\nINSERT INTO b VALUES (2);\nSELECT * FROM A;\nDELETE FROM a",
         QStringList{"Database [0]", "Tables [2]", "  a [2]", "    Create a [18] @2", "  A [2]", "    Select from A [18] @4",
                     "  a [2]", "    Delete from a [18] @5", "  B [2]", "    Insert into B [18] @1", "  b [2]",
                     "    Insert into b [18] @3"} +
             EmptyGroupsAfter(1)},
        // Kinds without a verb hang the statement on the name; statements without names go by text.
        {"USE d;\nLOCK TABLES t READ;\nCREATE INDEX i ON t (a);\nSHOW TABLES;\nSET a = 1,\r\n  b = 2;\n"
         "/*!40101 SET NAMES utf8 */;\nFLUSH TABLES",
         {"Database [0]", "  d [0]", "    Use d [18] @1", "Tables [2]", "  t [18] @2", "UDFs [3]", "Indices [5]", "  i [5]",
          "    Create i [18] @3", "Miscellaneous [9]", "  FLUSH TABLES [18] @8", "  SET a = 1, b = 2 [18] @5",
          "  SHOW TABLES [18] @4", "Unknown [19]", "  /*!40101 SET NAMES utf8 */ [18] @7"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Explorer(QString::fromUtf8(c.script)), c.tree);
    }
}

TEST(ScriptExplorer, ParsesOnlyWhenTheScriptChangedAndParsingIsOn)
{
    QString script = QStringLiteral("SELECT * FROM a");
    QStringList statuses;
    int rebuilt = 0;
    TSQLScriptEngine engine;
    // The script is captured by reference, so assigning to it below changes what the engine reads
    // at its next parse.
    engine.EditorText = [&] { return script; };
    engine.OnStatus = [&](const QString &s) { statuses << s; };
    engine.OnExplorerChanged = [&] { ++rebuilt; };
    engine.Localize = [](const QString &key, const QString &def) {
        return key == QLatin1String("sTables") ? QStringLiteral("Tabellen") : def;
    };
    engine.TimerTimer();
    // The empty status takes the parsing text away again once the tick is done.
    EXPECT_EQ(statuses, (QStringList{"Parsing script...", ""}));
    EXPECT_EQ(engine.Explorer().at(1).Caption, QStringLiteral("Tabellen"));
    EXPECT_EQ(engine.Explorer().at(1).Children.size(), 1u);

    engine.TimerTimer(); // parsed already
    EXPECT_EQ(rebuilt, 1);

    // Parsing off: the explorer is rebuilt from the statements parsed before.
    script = QStringLiteral("SELECT * FROM a; SELECT * FROM b");
    // ScriptChanged marks the earlier parse as stale. With parsing off the next tick still
    // rebuilds the tree, but from the one old statement, and Parsed stays false so that the new
    // text is picked up once parsing is on again.
    engine.ScriptChanged();
    engine.ParsingEnabled = false;
    engine.TimerTimer();
    EXPECT_EQ(rebuilt, 2);
    EXPECT_EQ(engine.Parser.Count(), 1);
    EXPECT_FALSE(engine.Parsed);
    engine.ParsingEnabled = true;
    engine.TimerTimer();
    EXPECT_EQ(engine.Parser.Count(), 2);
    EXPECT_TRUE(engine.Parsed);
}

TEST(ScriptTexts, TimesNamesAndProgress)
{
    // Hours appear only from one hour on and are neither padded nor wrapped at a day: 65043 ms is
    // 1 min 5 s 43 ms, "01:05.043", while 36000000 * 30 ms is 300 hours, "300:00:00.000".
    const struct {
        qint64 ms;
        const char *text;
    } times[] = {
        {65043, "! (01:05.043)"}, {0, "! (00:00.000)"}, {999, "! (00:00.999)"}, {600000, "! (10:00.000)"},
        {3661001, "! (1:01:01.001)"}, {36000000 * 30, "! (300:00:00.000)"},
    };
    for (const auto &t : times)
        EXPECT_EQ(TSQLScriptEngine::TimeText(t.ms), QString::fromUtf8(t.text)) << t.ms;
    EXPECT_EQ(TSQLScriptEngine::TwoDigits(7), QStringLiteral("07"));
    EXPECT_EQ(TSQLScriptEngine::TwoDigits(42), QStringLiteral("42"));
    // A blank name is joined as it is, without backquotes, which leaves two spaces between the
    // commas.
    EXPECT_EQ(TSQLScriptEngine::JoinObjectNames({"a", " ", "b c"}, true), QStringLiteral("`a`,  , `b c`"));
    EXPECT_EQ(TSQLScriptEngine::JoinObjectNames({"a", "b"}, false), QStringLiteral("a, b"));

    TSQLScriptEngine engine;
    // The names come from the parsed statement: an index statement reports the index and not its
    // table, and a DROP of two tables quotes both. A kind without a text of its own, such as
    // SELECT, falls back to the general one.
    const struct {
        const char *sql;
        const char *progress;
    } progress[] = {
        {"CREATE DATABASE d", "Creating database `d`"},
        {"USE d", "Connecting to `d`"},
        {"CREATE TABLE t (a INT)", "Creating table `t`"},
        {"ALTER TABLE t ADD b INT", "Altering table `t`"},
        {"DROP TABLE a, b", "Dropping table `a`, `b`"},
        {"INSERT INTO t VALUES (1)", "Inserting data into `t`"},
        {"UPDATE t SET a = 1", "Updating data for `t`"},
        {"DELETE FROM t", "Deleting data from `t`"},
        {"CREATE INDEX i ON t (a)", "Creating index `i`"},
        {"DROP INDEX i ON t", "Dropping index `i`"},
        {"COMMIT", "Commiting changes"},
        {"SELECT * FROM t", "Executing the query"},
    };
    for (const auto &p : progress) {
        TMyStatement s;
        s.SetText(QString::fromUtf8(p.sql));
        EXPECT_EQ(engine.ProgressText(&s), QString::fromUtf8(p.progress)) << p.sql;
    }
    EXPECT_EQ(engine.ProgressText(nullptr), QStringLiteral("Executing the query"));
    // A translated text keeps %s as the place for the quoted names, so a language may put them in
    // the middle of the sentence.
    engine.Localize = [](const QString &key, const QString &def) {
        return key == QLatin1String("sInsertingData") ? QStringLiteral("Daten in %s einfügen") : def;
    };
    TMyStatement insert;
    insert.SetText(QStringLiteral("INSERT INTO t VALUES (1)"));
    EXPECT_EQ(engine.ProgressText(&insert), QStringLiteral("Daten in `t` einfügen"));
}

// Records what the engine reports during a run. The lists are declared before the engine, so they
// are built before it and destroyed after it, and its callbacks never point at a dead list.
class ScriptRun : public DbFixture
{
protected:
    ScriptRun()
    {
        engine.EditorText = [this] { return editor; };
        engine.OnStatus = [this](const QString &s) {
            // Parsing ends with an empty status; dropping it keeps the list at one entry for each
            // visible text, which the size checks and indexes below count on.
            if (!s.isEmpty())
                statuses << s;
        };
        engine.OnResultLogCleared = [this] { log.clear(); };
        engine.OnResultLog = [this](const QString &lines) { log << lines; };
        engine.OnErrorBox = [this](const QString &m) { errorBoxes << m; };
        engine.OnBatchDone = [this] { ++batches; };
    }

    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        // The database name in the path keeps files of different test databases apart. The file is
        // closed when f goes out of scope, so the caller gets a path whose bytes are written.
        const QString path = tidewell::test::ScratchDir() + QLatin1Char('/') + db.name() + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QString editor;
    QStringList statuses, log, errorBoxes;
    int batches = 0;
    TSQLScriptEngine engine;
    DbSession session{&connection};
};

TEST_F(ScriptRun, AFailingStatementIsAMessageAndTheRunGoesOnUnlessAbortOnError)
{
    editor = QStringLiteral("CREATE TABLE t (n INT);\r\n"
                            "INSERT INTO t VALUES (1);\r\n"
                            "\r\n  INSERT INTO nowhere VALUES (2);\r\n"
                            "INSERT INTO t VALUES (3);\r\n"
                            "SELECT * FROM t");
    engine.ResultLogEnabled = true;
    ASSERT_TRUE(engine.ExecuteScript(session, editor));
    ASSERT_EQ(engine.Messages().size(), 1u);
    const TScriptMessage &m = engine.Messages().front();
    EXPECT_EQ(m.StatementNumber, 3);
    EXPECT_EQ(m.Message, QStringLiteral("Table '%1.nowhere' doesn't exist").arg(db.name()));
    ASSERT_TRUE(m.Position.has_value());
    // Positions count from 1. The first line takes 25 characters with its line end and the second
    // statement 25 more, so its ";" is character 50 and the next statement starts at 51. Blank
    // space before the statement belongs to the range, yet Line is that of its first word, 4.
    EXPECT_EQ(m.Position->StartPos, 51); // the CR after the previous ";"
    EXPECT_EQ(m.Position->EndPos, 87);
    EXPECT_EQ(m.Position->Line, 4);
    EXPECT_EQ(editor.mid(m.Position->EndPos - 1, 1), QStringLiteral(";"));
    EXPECT_EQ(db.column(QStringLiteral("SELECT n FROM t ORDER BY n")), (QStringList{"1", "3"}));
    EXPECT_TRUE(errorBoxes.isEmpty());
    EXPECT_EQ(batches, 1);
    // One parsing status, five statements and the closing line make seven.
    ASSERT_EQ(statuses.size(), 7);
    EXPECT_EQ(statuses[0], QStringLiteral("Parsing script..."));
    EXPECT_EQ(statuses[1], QStringLiteral("Creating table `t`... (0/5)"));
    EXPECT_EQ(statuses[3], QStringLiteral("Inserting data into `nowhere`... (2/5)"));
    EXPECT_EQ(statuses[5], QStringLiteral("Executing the query... (4/5)"));
    EXPECT_TRUE(statuses[6].startsWith(QStringLiteral("Done with errors! (00:0"))) << statuses[6].toStdString();
    // The log takes a statement without its ";" and then a blank line; a failure puts its quoted
    // message between the two.
    EXPECT_EQ(log.mid(0, 7), (QStringList{"CREATE TABLE t (n INT)", "", "INSERT INTO t VALUES (1)", "",
                                          "INSERT INTO nowhere VALUES (2)",
                                          QStringLiteral("\"%1\"").arg(m.Message), ""}));

    // Abort on error: the run stops at statement 3 with the error box.
    db.exec(QStringLiteral("DROP TABLE t"));
    statuses.clear();
    engine.AbortOnError = true;
    engine.ResultLogEnabled = false;
    ASSERT_TRUE(engine.ExecuteScript(session, editor));
    ASSERT_EQ(engine.Messages().size(), 1u);
    EXPECT_EQ(engine.Messages().front().StatementNumber, 3);
    EXPECT_EQ(errorBoxes, QStringList{engine.Messages().front().Message});
    EXPECT_EQ(db.column(QStringLiteral("SELECT n FROM t")), QStringList{"1"});
    // Three statements and the closing line. The editor text is unchanged since the first run, so
    // no parsing status comes first.
    EXPECT_EQ(statuses.size(), 4);
    EXPECT_TRUE(statuses.last().startsWith(QStringLiteral("Done with errors! ("))) << statuses.last().toStdString();
    EXPECT_EQ(batches, 2);
}

TEST_F(ScriptRun, ProgressCountsFromZeroAndTheRunEndsDone)
{
    editor = QStringLiteral("CREATE TABLE t (n INT);");
    for (int i = 1; i < 10; ++i)
        editor += QStringLiteral("\nINSERT INTO t VALUES (%1);").arg(i);
    ASSERT_TRUE(engine.ExecuteScript(session, editor));
    EXPECT_TRUE(engine.Messages().empty());
    // Parsing, ten statements and the closing line. The counter shows how many statements are
    // done, so the tenth reads 9/10 and 10/10 never appears.
    ASSERT_EQ(statuses.size(), 12);
    EXPECT_EQ(statuses.mid(0, 2), (QStringList{"Parsing script...", "Creating table `t`... (0/10)"}));
    EXPECT_EQ(statuses[10], QStringLiteral("Inserting data into `t`... (9/10)"));
    EXPECT_TRUE(statuses[11].startsWith(QStringLiteral("Done! (00:"))) << statuses[11].toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("9"));

    // With parsing off a run does not parse: the progress keeps the statements parsed before.
    statuses.clear();
    engine.ParsingEnabled = false;
    engine.ScriptChanged();
    // The text that runs and the parsed statements differ here. The DELETE runs, as the empty
    // table shows, but its progress is looked up by position in the old list and reads "Creating
    // table".
    ASSERT_TRUE(engine.ExecuteScript(session, QStringLiteral("DELETE FROM t; SELECT 1")));
    EXPECT_EQ(statuses.mid(0, 3), (QStringList{"Parsing script...", "Creating table `t`... (0/10)",
                                               "Inserting data into `t`... (1/10)"}));
    EXPECT_EQ(engine.Parser.Count(), 10);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("0"));
}

TEST_F(ScriptRun, AFileRunsWithItsOwnProgressAndMasksPasswordsInTheResultFile)
{
    // Accounts belong to the whole server and not to the test database, so the name carries the
    // database name and the script's last statement drops the user again.
    const QString user = QStringLiteral("tw_q2_%1").arg(db.name());
    editor = QStringLiteral("SELECT 1"); // another script in the editor
    // The ";" inside the quoted password must not end the statement. The third statement fails on
    // BOGUS, and the server's message quotes the text from there on, password clause included, so
    // the message needs masking as well.
    const QString script = WriteFile(QStringLiteral("grants.sql"),
                                     QStringLiteral("CREATE TABLE g (n INT);\n"
                                                    "GRANT SELECT ON `%1`.* TO '%2'@'localhost' IDENTIFIED BY 'Sec;ret1';\n"
                                                    "GRANT SELECT ON `%1`.g TO '%2'@'localhost' BOGUS IDENTIFIED BY 'Sec;ret1';\n"
                                                    "DROP USER '%2'@'localhost';\n")
                                         .arg(db.name(), user)
                                         .toUtf8());
    const QString results = tidewell::test::ScratchDir() + QStringLiteral("/") + db.name() + QStringLiteral("results.txt");
    engine.ResultLogEnabled = true;
    ASSERT_TRUE(engine.ExecuteScriptFile(session, script, results));
    ASSERT_EQ(engine.Messages().size(), 1u);
    EXPECT_EQ(engine.Messages().front().StatementNumber, 3);
    EXPECT_FALSE(engine.Messages().front().Position.has_value()) << "a file's statement is not in the editor";
    // A file is read as it runs, so its progress has a count but no total.
    EXPECT_EQ(statuses.mid(0, 3),
              (QStringList{"Parsing script...", "Creating table `g`... (0)", "Executing the query... (1)"}));
    EXPECT_EQ(engine.Parser.Count(), 1) << "the editor's script was parsed for the explorer";

    QFile file(results);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(written.contains(QLatin1String("Sec;ret1"))) << written.toStdString();
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QLatin1String("Sec;ret1")));
    EXPECT_EQ(written.count(QLatin1String("IDENTIFIED BY '***'")), 3) << written.toStdString(); // two statements, one message
    EXPECT_TRUE(written.startsWith(QStringLiteral("CREATE TABLE g (n INT)\nGRANT SELECT ON")));
    EXPECT_TRUE(written.contains(QStringLiteral("\n\"You have an error in your SQL syntax"))) << written.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM mysql.user WHERE User = '%1'").arg(user)), QStringLiteral("0"));

    // A result file that cannot be created ends the command before the batch.
    EXPECT_THROW(engine.ExecuteScriptFile(session, script, QStringLiteral("/nonexistent-dir/r.txt")), EFCreateError);
}

TEST_F(ScriptRun, ADumpWithATriggerAndAProcedureLoadsFromItsFile)
{
    // Rows that are hard to split: quotes, "--", ";" and backslashes inside strings, line breaks,
    // NULLs and binary data. The rows go in before the trigger exists, so audit starts empty.
    db.exec(QStringLiteral(
        "CREATE TABLE parent (id INT PRIMARY KEY, name VARCHAR(40), born DATE, note TEXT) ENGINE=InnoDB;"
        "CREATE TABLE child (id INT PRIMARY KEY, parent_id INT, data BLOB, amount DECIMAL(10,2), at DATETIME,"
        " FOREIGN KEY (parent_id) REFERENCES parent (id)) ENGINE=InnoDB;"
        "CREATE TABLE audit (n INT AUTO_INCREMENT PRIMARY KEY, what VARCHAR(80)) ENGINE=InnoDB;"
        "INSERT INTO parent SELECT seq, CONCAT('it''s \"', seq, '\"; --'), '1999-12-31' + INTERVAL seq DAY,"
        " IF(seq % 3 = 0, NULL, CONCAT('line\\r\\n', REPEAT('x;\\\\', seq % 7))) FROM seq_1_to_300;"
        "INSERT INTO child SELECT seq, IF(seq % 4 = 0, NULL, seq % 300 + 1), IF(seq % 5 = 0, NULL,"
        " UNHEX(SHA2(seq, 512))), seq / 7, '2024-02-29 23:59:59' - INTERVAL seq HOUR FROM seq_1_to_500;"
        "CREATE TRIGGER parent_ai AFTER INSERT ON parent FOR EACH ROW BEGIN"
        " INSERT INTO audit (what) VALUES (CONCAT('parent ', NEW.id)); SET @last = NEW.id; END;"
        "CREATE PROCEDURE add_parent(IN n INT) BEGIN INSERT INTO parent (id, name) VALUES (n, 'p;');"
        " SELECT COUNT(*) FROM audit; END"));
    // Fires the trigger once through the procedure, so audit has a row to compare too.
    db.exec(QStringLiteral("CALL add_parent(1000)"));

    const tidewell::test::ServerSettings s = tidewell::test::Server();
    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), s.password);
    dump.setProcessEnvironment(env);
    const QString path = tidewell::test::ScratchDir() + QLatin1Char('/') + db.name() + QStringLiteral("dump.sql");
    dump.setStandardOutputFile(path);
    // --no-defaults has to be the first option. The small net buffer splits the 500 child rows
    // over several INSERT statements, which the status check below relies on.
    dump.start(QStringLiteral("mariadb-dump"),
               {QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"), QStringLiteral("--host=") + s.host,
                QStringLiteral("--port=%1").arg(s.port), QStringLiteral("--user=") + s.user, QStringLiteral("--routines"),
                QStringLiteral("--triggers"), QStringLiteral("--net-buffer-length=4096"), db.name()});
    ASSERT_TRUE(dump.waitForFinished(120000));
    ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();

    tidewell::test::TestDatabase copy;
    DbConnection target;
    tidewell::test::ConfigureConnection(target, copy.name());
    DbSession targetSession(&target);
    ASSERT_TRUE(engine.ExecuteScriptFile(targetSession, path));
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(engine.Messages().empty()) << engine.Messages().front().Message.toStdString();
    EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), [](const QString &t) {
        return t.startsWith(QLatin1String("Creating table `child`... ("));
    }));
    EXPECT_GT(statuses.filter(QStringLiteral("Inserting data into `child`")).size(), 1) << "several blocks of rows";
    EXPECT_TRUE(statuses.last().startsWith(QStringLiteral("Done! ("))) << statuses.last().toStdString();

    for (const char *table : {"parent", "child", "audit"}) {
        SCOPED_TRACE(table);
        const QString sql = QStringLiteral("CHECKSUM TABLE `%1`.`") + QLatin1String(table) + QLatin1Char('`');
        DbQuery a(&targetSession), b(&targetSession);
        a.Open(sql.arg(db.name()));
        b.Open(sql.arg(copy.name()));
        // CHECKSUM TABLE yields NULL for a table it cannot read; without this check two NULLs
        // could pass as equal.
        EXPECT_FALSE(a.IsNull(1));
        EXPECT_EQ(a.AsString(1), b.AsString(1));
    }
    // Every fifth of the 500 rows has NULL data, which leaves 400.
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT COUNT(*) FROM child WHERE data IS NOT NULL")), QStringLiteral("400"));
    // The trigger and the procedure came along and work.
    copy.exec(QStringLiteral("CALL add_parent(2000)"));
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT what FROM audit ORDER BY n DESC LIMIT 1")), QStringLiteral("parent 2000"));
}
