/*
 * Tests how SQL scripts are split, run and monitored. The first group needs no server: it feeds
 * text to the in-memory splitter, the chunked stream splitter and the password masker, and
 * compares the results with tables of expected output. The second group runs DbScript and DbQuery
 * on a session connected to a test database, records what the handlers and monitor subscribers are
 * told, and reads the outcome back through the fixture's db. The in-memory splitter also serves as
 * the reference for the stream splitter, so a change to one must be matched in the other.
 */
#include "tests/platform/DbFixture.h"

#include "platform/db/DbMonitor.h"
#include "platform/db/DbScanner.h"
#include "platform/db/DbScript.h"

#include <QBuffer>
#include <QFile>
#include <QStringList>

namespace {
// Drops positions and lines so that a whole split can be compared with a list of strings; the
// tests below that look at Start, Length and Line use the spans themselves.
QStringList Texts(const QString &script)
{
    QStringList out;
    for (const DbStatementSpan &s : DbSqlScanner::Split(script))
        out << s.Text;
    return out;
}
} // namespace

// The text of a statement leaves out its delimiter, the blanks around it and plain comments before
// it, but keeps comments that stand inside it. A piece holding nothing but blanks and plain
// comments gives no statement, while an executable comment counts as one. A literal that is never
// closed runs to the end of the script and takes the semicolon with it.
TEST(DbSqlScanner, SplitsOnlyAtSemicolonsOutsideLiteralsNamesAndComments)
{
    // The C++ escapes are undone before the scanner sees the text: 'back\\';slash' reaches it with
    // one backslash before the quote, so that quote does not close the literal and the semicolon
    // after it is still text.
    const struct {
        const char *script;
        QStringList statements;
    } cases[] = {
        {"SELECT 1;SELECT 2", {"SELECT 1", "SELECT 2"}},
        {"  SELECT 1 ;\r\n\r\n", {"SELECT 1"}},
        {"INSERT INTO t VALUES ('a;b', \"c;d\");", {"INSERT INTO t VALUES ('a;b', \"c;d\")"}},
        {"SELECT 'it''s;', 'back\\';slash';", {"SELECT 'it''s;', 'back\\';slash'"}},
        {"SELECT \"dq\\\";x\";", {"SELECT \"dq\\\";x\""}},
        {"CREATE TABLE `a;b``;c` (x INT);", {"CREATE TABLE `a;b``;c` (x INT)"}},
        {"SELECT 1 # a;b\n+ 1;", {"SELECT 1 # a;b\n+ 1"}},
        {"SELECT 1 -- a;b\r\n- 1;", {"SELECT 1 -- a;b\r\n- 1"}},
        {"SELECT 1 --1;SELECT 2", {"SELECT 1 --1", "SELECT 2"}}, // "--1" is no comment
        {"SELECT /* a;\nb */ 1;", {"SELECT /* a;\nb */ 1"}},
        {"-- heading\n/* note */ SELECT 1;", {"SELECT 1"}},
        {"SELECT 1; -- trailing\n/* only comments */ ; ;", {"SELECT 1"}},
        {"/*!40101 SET NAMES utf8 */;", {"/*!40101 SET NAMES utf8 */"}},
        {"SELECT 'unterminated;", {"SELECT 'unterminated;"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Texts(QString::fromUtf8(c.script)), c.statements);
    }
}

TEST(DbSqlScanner, GivesStartLengthAndLineOfEachStatement)
{
    const QString script = QStringLiteral("SELECT 1;\r\n-- two\r\nSELECT\r\n 2; SELECT 3;\nSELECT 4\r");
    const QList<DbStatementSpan> s = DbSqlScanner::Split(script);
    // Fatal on a wrong count, because the loop and the checks below index the list up to 3.
    ASSERT_EQ(s.size(), 4);
    const int lines[] = {1, 3, 4, 5};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Start and Length must cut exactly Text out of the script, so a caller can select or
        // replace the statement in place.
        EXPECT_EQ(script.mid(s[i].Start, s[i].Length), s[i].Text);
        EXPECT_EQ(s[i].Line, lines[i]);
    }
    EXPECT_EQ(s[1].Text, QStringLiteral("SELECT\r\n 2"));
    // A comment is replaced by one blank, so the words on both sides cannot run together: the
    // blank before it, its own and the one after it make three between a and b. The line break
    // that ends a "--" comment stays, and a # inside a literal starts no comment.
    EXPECT_EQ(DbStripComments(QStringLiteral("a /* x */ b -- y\nc '#no'")), QStringLiteral("a   b  \nc '#no'"));
}

// A DELIMITER line changes what ends the following statements and is not a statement itself. The
// word is matched in any letter case, a tab may follow it, and quotes around its argument are
// taken off: with 'x;' the text "SELECT 1 x; SELECT 2" splits at "x;". With no argument on its
// line the word is ordinary text, so "DELIMITER\nSELECT 1" comes out as one statement.
TEST(DbSqlScanner, HonoursTheClientsDelimiterCommand)
{
    const struct {
        const char *script;
        QStringList statements;
    } cases[] = {
        {"DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END$$\nDELIMITER ;\nSELECT 3;",
         {"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END", "SELECT 3"}},
        // A dump's trigger: the body is an executable comment, the delimiter ";;".
        {"delimiter ;;\r\n/*!50003 CREATE*/ /*!50003 TRIGGER t BEFORE INSERT ON a FOR EACH ROW SET NEW.x = 1; */;;\r\n"
         "DELIMITER ;\r\nSELECT 1;SELECT 2",
         {"/*!50003 CREATE*/ /*!50003 TRIGGER t BEFORE INSERT ON a FOR EACH ROW SET NEW.x = 1; */", "SELECT 1", "SELECT 2"}},
        // Inside literals, names and comments the delimiter is text; a lone ";" is text too.
        {"DELIMITER //\nSELECT '//', `a//b` /* // */; SELECT 2 //SELECT 3//", {"SELECT '//', `a//b` /* // */; SELECT 2", "SELECT 3"}},
        {"DELIMITER 'x;'\nSELECT 1 x; SELECT 2", {"SELECT 1", "SELECT 2"}},
        // Only a statement's first word is the command.
        {"SELECT delimiter FROM t; -- c\nDELIMITER\t;;\nSELECT 1;;", {"SELECT delimiter FROM t", "SELECT 1"}},
        {"DELIMITER\nSELECT 1;", {"DELIMITER\nSELECT 1"}},
        {"DELIMITER $$", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Texts(QString::fromUtf8(c.script)), c.statements);
    }
}

// The in-memory splitter gives the expected spans. Its positions count characters and the stream's
// count bytes; the two can be compared because the script is plain ASCII and fromLatin1 makes one
// character of each byte.
TEST(DbSqlStreamScanner, ReadsTheSameStatementsInChunksOfAnySize)
{
    const QByteArray script =
        "-- lead\r\n  \tSELECT 'a;b''c', \"d\\\";\", `e``;` # x;\n FROM t;;\n"
        "/* ; */ INSERT INTO t VALUES ('x\r\ny'), (0x3B) -- ;\r\n;\r\n"
        "DELIMITER $$\r\nCREATE PROCEDURE p() BEGIN SELECT ';$$'; END$$ \r\nSELECT 1 $$\r\n"
        "DELIMITER ;;;\nSELECT 2;;SELECT 3;;;\n  SELECT '--' --1;;;\r\n"
        "SELECT 'unterminated";
    const QList<DbStatementSpan> expected = DbSqlScanner::Split(QString::fromLatin1(script));
    // The seven are the SELECT with quoted semicolons, the INSERT, the procedure, SELECT 1, the
    // one containing ";;", the one with "--1" and the unterminated literal. The second semicolon
    // after "FROM t" encloses nothing and adds none.
    ASSERT_EQ(expected.size(), 7);
    // With ";;;" as the delimiter, two semicolons in a row are still text, so a scanner must see
    // the third before it may end the statement.
    EXPECT_EQ(expected[4].Text, QStringLiteral("SELECT 2;;SELECT 3"));
    for (const qsizetype chunk : {1, 2, 3, 4, 5, 7, 11, 64, 4096}) {
        SCOPED_TRACE(chunk);
        QBuffer buffer;
        buffer.setData(script);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        DbSqlStreamScanner scanner(&buffer, chunk);
        DbStatementSpan s;
        int i = 0;
        while (scanner.Next(s)) {
            // Ends the test if the stream gives more statements than expected, before the next
            // line would index past the list. Too few are caught by the count after the loop.
            ASSERT_LT(i, expected.size());
            const DbStatementSpan &e = expected[i++];
            EXPECT_EQ(s.Text, e.Text);
            // Bytes holds the statement as it stands in the input, beside the decoded Text;
            // running a file relies on that for literals that are not valid UTF-8.
            EXPECT_EQ(s.Bytes, script.mid(e.Start, e.Length));
            EXPECT_EQ(s.Start, e.Start);
            EXPECT_EQ(s.Length, e.Length);
            EXPECT_EQ(s.Line, e.Line);
            EXPECT_EQ(s.LeadStart, e.LeadStart);
        }
        EXPECT_EQ(i, expected.size());
    }

    // A byte-order mark before the script is not part of the first statement.
    const QList<DbStatementSpan> text = DbSqlScanner::Split(QChar(0xFEFF) + QStringLiteral("SELECT 1;\nSELECT 2"));
    ASSERT_EQ(text.size(), 2);
    EXPECT_EQ(text[0].Text, QStringLiteral("SELECT 1"));
    // In a QString the mark is the single character U+FEFF, so the statement starts at 1.
    EXPECT_EQ(text[0].Start, 1);
    for (const qsizetype chunk : {1, 4096}) {
        QBuffer buffer;
        // The escape \xBF ends at the S, which is no hexadecimal digit; a script beginning with a
        // letter from A to F would be drawn into the escape and change the byte.
        buffer.setData("\xEF\xBB\xBFSELECT 1;\nSELECT 2");
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        DbSqlStreamScanner scanner(&buffer, chunk);
        DbStatementSpan s;
        ASSERT_TRUE(scanner.Next(s));
        EXPECT_EQ(s.Bytes, QByteArray("SELECT 1"));
        // In UTF-8 the same mark is the three bytes EF BB BF, and stream positions count bytes, so
        // the statement starts at 3 here and at 1 in the text above.
        EXPECT_EQ(s.Start, 3);
        EXPECT_EQ(s.LeadStart, 3);
        ASSERT_TRUE(scanner.Next(s));
        EXPECT_EQ(s.Line, 2);
        EXPECT_FALSE(scanner.Next(s));
    }
}

// Two UTF-8 files joined: the second one's byte-order mark stands before a statement. Both
// splitters leave it out of that statement (the stream's chunk edge falls inside the mark), and
// keep one that stands inside a statement.
TEST(DbSqlScanner, AByteOrderMarkBeforeAnyStatementIsSkippedByBothSplitters)
{
    const QByteArray mark("\xEF\xBB\xBF");
    // One mark stands before the second statement, two after its semicolon, one inside the last
    // literal and one at the very end. Three statements must result: the final mark makes no
    // statement of its own.
    const QByteArray script = "SELECT 12345;\n " + mark + "SELECT 2;" + mark + mark + "\r\nSELECT '" + mark + "x';" + mark;
    const QStringList wanted = {QStringLiteral("SELECT 12345"), QStringLiteral("SELECT 2"),
                                QStringLiteral("SELECT '") + QChar(0xFEFF) + QStringLiteral("x'")};

    QStringList text;
    for (const DbStatementSpan &s : DbSqlScanner::Split(QString::fromUtf8(script)))
        text << s.Text;
    EXPECT_EQ(text, wanted);
    // "SELECT 12345;", the line break and the blank take 15 bytes, so with chunks of 16 the first
    // read ends after the first byte of the mark. 4096 covers the script read in one piece.
    for (const qsizetype chunk : {16, 4096}) {
        QBuffer buffer;
        buffer.setData(script);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        DbSqlStreamScanner scanner(&buffer, chunk);
        QStringList streamed;
        DbStatementSpan s;
        while (scanner.Next(s)) {
            streamed << s.Text;
            // Skipped marks still count in Start, so the position must keep pointing at the right
            // bytes of the original input.
            EXPECT_EQ(s.Bytes, script.mid(s.Start, s.Length)) << chunk;
            EXPECT_FALSE(s.Bytes.startsWith(mark)) << chunk;
        }
        EXPECT_EQ(streamed, wanted) << chunk;
    }
}

// Whether a literal is masked depends on the statement around it: "SET PASSWORD =" is a login, a
// column named password in an UPDATE is not. The mask keeps the kind of quote of the first piece,
// drops an introducer or prefix such as _utf8 or N, and stands once for adjoining pieces, so
// neither their number nor their length shows. A hexadecimal value gets single quotes.
TEST(DbMonitorMask, HidesPasswordLiteralsOnly)
{
    // In the case with two statements, the pieces after IDENTIFIED BY become one mask and the
    // literals after the semicolon stay, so the masking must not carry over from one statement to
    // the next.
    const struct {
        const char *sql;
        const char *masked;
    } cases[] = {
        {"GRANT ALL ON *.* TO 'u'@'h' IDENTIFIED BY 'se''cr;et'", "GRANT ALL ON *.* TO 'u'@'h' IDENTIFIED BY '***'"},
        {"CREATE USER 'u'@'%' IDENTIFIED BY \"pw\"", "CREATE USER 'u'@'%' IDENTIFIED BY \"***\""},
        {"ALTER USER u IDENTIFIED BY PASSWORD '*ABC'", "ALTER USER u IDENTIFIED BY PASSWORD '***'"},
        {"CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD('x') OR unix_socket",
         "CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD('***') OR unix_socket"},
        {"CREATE USER u IDENTIFIED WITH mysql_native_password AS '*HASH'",
         "CREATE USER u IDENTIFIED WITH mysql_native_password AS '***'"},
        {"SET PASSWORD FOR 'u'@'h' = PASSWORD('new')", "SET PASSWORD FOR 'u'@'h' = PASSWORD('***')"},
        {"set password = 'new'", "set password = '***'"},
        {"SELECT OLD_PASSWORD ( 'x' ), 'kept'", "SELECT OLD_PASSWORD ( '***' ), 'kept'"},
        {"CHANGE MASTER TO MASTER_USER='r', MASTER_PASSWORD='pw'", "CHANGE MASTER TO MASTER_USER='r', MASTER_PASSWORD='***'"},
        {"SELECT 'IDENTIFIED BY' AS x, 'by'", "SELECT 'IDENTIFIED BY' AS x, 'by'"},
        {"UPDATE t SET password = 'not a login'", "UPDATE t SET password = 'not a login'"},
        {"SELECT 1 /* IDENTIFIED BY */", "SELECT 1 /* IDENTIFIED BY */"},
        // A literal with its introducer or prefix, and the pieces the server joins into one.
        {"CREATE USER u IDENTIFIED BY _utf8mb4'pw'", "CREATE USER u IDENTIFIED BY '***'"},
        {"CREATE USER u IDENTIFIED BY N'pw'", "CREATE USER u IDENTIFIED BY '***'"},
        {"CREATE USER u IDENTIFIED BY 'p' 'w'; SELECT 'x' 'y'", "CREATE USER u IDENTIFIED BY '***'; SELECT 'x' 'y'"},
        {"CREATE USER u IDENTIFIED BY _latin1 \"p\" /* c */ 'w' COLLATE latin1_bin",
         "CREATE USER u IDENTIFIED BY \"***\" COLLATE latin1_bin"},
        {"CREATE USER u IDENTIFIED BY X'7077'", "CREATE USER u IDENTIFIED BY '***'"},
        {"CREATE USER u IDENTIFIED BY _binary 0x7077", "CREATE USER u IDENTIFIED BY '***'"},
        {"SET PASSWORD = PASSWORD(_utf8'x')", "SET PASSWORD = PASSWORD('***')"},
        {"SET PASSWORD FOR u = 'new' REPLACE 'old'", "SET PASSWORD FOR u = '***' REPLACE '***'"},
        {"ALTER USER u IDENTIFIED BY 'new' REPLACE N'old' RETAIN CURRENT PASSWORD",
         "ALTER USER u IDENTIFIED BY '***' REPLACE '***' RETAIN CURRENT PASSWORD"},
        {"CREATE USER u IDENTIFIED VIA ed25519 USING 'hash' OR unix_socket",
         "CREATE USER u IDENTIFIED VIA ed25519 USING '***' OR unix_socket"},
        // Statements the server runs from inside executable comments.
        {"/*!80000 CREATE USER u IDENTIFIED BY 'pw' */", "/*!80000 CREATE USER u IDENTIFIED BY '***' */"},
        {"CREATE USER u /*!IDENTIFIED BY 'pw'*/", "CREATE USER u /*!IDENTIFIED BY '***'*/"},
        {"/*M!100400 ALTER USER u IDENTIFIED VIA ed25519 USING PASSWORD(N'pw') */",
         "/*M!100400 ALTER USER u IDENTIFIED VIA ed25519 USING PASSWORD('***') */"},
        // Servers of the federated engines and replication sources.
        {"CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (HOST 'h', USER 'u', PASSWORD 'pw')",
         "CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (HOST 'h', USER 'u', PASSWORD '***')"},
        {"create or replace server s foreign data wrapper mysql options (password _utf8'pw')",
         "create or replace server s foreign data wrapper mysql options (password '***')"},
        {"ALTER SERVER s OPTIONS (PASSWORD 'a' 'b', PORT 3307)", "ALTER SERVER s OPTIONS (PASSWORD '***', PORT 3307)"},
        {"CHANGE MASTER TO MASTER_PASSWORD = _utf8'p' 'w', MASTER_HOST='h'",
         "CHANGE MASTER TO MASTER_PASSWORD = '***', MASTER_HOST='h'"},
        {"/*!50000 CHANGE MASTER TO MASTER_PASSWORD='pw' */", "/*!50000 CHANGE MASTER TO MASTER_PASSWORD='***' */"},
        {"CHANGE REPLICATION SOURCE TO SOURCE_PASSWORD='pw'", "CHANGE REPLICATION SOURCE TO SOURCE_PASSWORD='***'"},
        {"START SLAVE USER='r' PASSWORD='pw'", "START SLAVE USER='r' PASSWORD='***'"},
        // Statements that hold no password stay as they are.
        {"INSERT INTO t (password) VALUES (N'data', _utf8'more' 'text')",
         "INSERT INTO t (password) VALUES (N'data', _utf8'more' 'text')"},
        {"CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'password')",
         "CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'password')"},
        {"SELECT _utf8'password' /*! , 'identified' */", "SELECT _utf8'password' /*! , 'identified' */"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DbMaskPasswords(QString::fromUtf8(c.sql)), QString::fromUtf8(c.masked)) << c.sql;
}

// Gives each test a session already connected to the fixture's connection. The connection belongs
// to the base class, so it is built before the session and destroyed after it.
class DbScriptTest : public DbFixture
{
protected:
    // A fatal failure here makes the test framework skip the test body, so the bodies may take a
    // live session for granted.
    void SetUp() override { ASSERT_TRUE(session.Connect()); }
    DbSession session{&connection};
};

// Without an OnError handler a refused statement ends Execute with an exception. The number in it
// counts statements from 1 and ignores comments: the first line holds a semicolon but no
// statement, so the INSERT into the missing table is number 3. Statements before it keep their
// effect and those after it are not run.
TEST_F(DbScriptTest, StopsAtTheRefusedStatementAndNamesItsNumber)
{
    DbScript script(&session);
    script.SetScript(QStringLiteral(
        "-- setup; with a semicolon in a comment\r\n"
        "CREATE TABLE `odd;name` (v VARCHAR(40)) COMMENT 'a;b';\r\n"
        "INSERT INTO `odd;name` VALUES ('x;y'), (\"it\\'s; fine\") /* ; */;\r\n"
        "INSERT INTO missing VALUES (1);\r\n"
        "INSERT INTO `odd;name` VALUES ('never');\r\n"));
    try {
        script.Execute();
        FAIL() << "the third statement was not refused";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.StatementIndex(), 3);
        // 1146 is the server's error for a table that does not exist.
        EXPECT_EQ(e.ErrorCode(), 1146u);
        EXPECT_EQ(e.Message(), QStringLiteral("Table '%1.missing' doesn't exist").arg(db.name()));
    }
    // The list covers the whole script, including the fourth statement, which was never reached.
    EXPECT_EQ(script.Statements().size(), 4);
    EXPECT_TRUE(script.Stopped());
    // Both rows of the second statement are there and 'never' is not. The backslash in "it\'s;
    // fine" was resolved by the server, which shows that the literal reached it unaltered.
    EXPECT_EQ(db.column(QStringLiteral("SELECT v FROM `odd;name` ORDER BY v")),
              (QStringList{"it's; fine", "x;y"}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                       "DATABASE() AND TABLE_NAME = 'odd;name'")),
              QStringLiteral("a;b"));
}

// The handler decides through its stop argument. AfterStatement follows a failed statement if the
// run goes on, but not if it stops there; AfterExecute comes in both cases.
TEST_F(DbScriptTest, AnErrorHandlerMayGoOnAndSeesEveryEvent)
{
    QStringList log;
    DbScript script(&session);
    script.SetScript(QStringLiteral("CREATE TABLE t (n INT); INSERT INTO nope VALUES (1); INSERT INTO t VALUES (2)"));
    script.BeforeExecute = [&](DbScript &) { log << QStringLiteral("begin"); };
    script.BeforeStatement = [&](DbScript &, const DbStatementSpan &s, int n) { log << QStringLiteral("%1>%2").arg(n).arg(s.Text.left(6)); };
    script.AfterStatement = [&](DbScript &, const DbStatementSpan &, int n) { log << QStringLiteral("%1<").arg(n); };
    script.OnError = [&](DbScript &, const EDatabaseError &e, bool &stop) {
        // stop arrives as true, so a handler that does not touch it ends the run.
        EXPECT_TRUE(stop);
        log << QStringLiteral("error %1").arg(e.StatementIndex());
        stop = false;
    };
    script.AfterExecute = [&](DbScript &) { log << QStringLiteral("end"); };
    script.Execute();
    EXPECT_EQ(log, (QStringList{"begin", "1>CREATE", "1<", "2>INSERT", "error 2", "2<", "3>INSERT", "3<", "end"}));
    EXPECT_EQ(script.ErrorCount(), 1);
    EXPECT_FALSE(script.Stopped());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT n FROM t")), QStringLiteral("2"));

    // A handler that stops ends the run without raising.
    log.clear();
    // Replaces the error handler and keeps the other four callbacks. The script is still set, so
    // the next Execute runs it again from its first statement.
    script.OnError = [&](DbScript &, const EDatabaseError &, bool &) { log << QStringLiteral("stop"); };
    EXPECT_NO_THROW(script.Execute()); // t exists now: the first statement fails
    EXPECT_EQ(log, (QStringList{"begin", "1>CREATE", "stop", "end"}));
    EXPECT_TRUE(script.Stopped());
}

TEST_F(DbScriptTest, TheMonitorSeesEverySessionOperationInOrderWithPasswordsMasked)
{
    // SetUp has connected already. Disconnecting before anyone subscribes makes the log below
    // begin with the connects that this test causes.
    connection.Disconnect();
    struct Seen {
        QString sql, result;
        const DbSession *session;
    };
    // A copy of the fields to be checked later; the session pointer is compared with known
    // addresses and not followed.
    std::vector<Seen> first;
    QStringList second;
    DbMonitor &monitor = DbMonitor::Instance();
    const int a = monitor.Subscribe([&](const DbMonitorEvent &e) { first.push_back({e.Sql, e.Result, e.Session}); });
    const int b = monitor.Subscribe([&](const DbMonitorEvent &e) {
        second << e.Sql;
        // Subscribers are called in the order they subscribed.
        EXPECT_EQ(first.size(), size_t(second.size()));
    });

    // Accounts belong to the server and not to a database, so the name carries the database's name
    // to keep it apart, and the test drops the account itself.
    const QString user = QStringLiteral("tw_mon_%1").arg(db.name());
    DbSession work(&connection);
    work.SetAutoCommit(false);
    work.SetTransactSafe(true);
    ASSERT_TRUE(work.Connect());
    // In quiet mode the refused SELECT at the end returns false instead of raising, so the test
    // reaches the disconnect and the two calls that unsubscribe.
    DbQuery q(&work, DbQuery::ErrorMode::Quiet);
    q.Execute(QStringLiteral("CREATE TABLE t (n INT) ENGINE=InnoDB"));
    q.Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    work.Commit();
    q.Execute(QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY 'Secret;1'").arg(user));
    q.Execute(QStringLiteral("DROP USER '%1'@'localhost'").arg(user));
    q.Execute(QStringLiteral("SELECT * FROM nowhere"));
    // One call gives two DISCONNECT entries, because ending the connection also ends the session
    // bound to it.
    connection.Disconnect();
    monitor.Unsubscribe(a);
    monitor.Unsubscribe(b);

    QStringList sql;
    for (const Seen &s : first)
        sql << s.sql;
    const QStringList expected{
        "CONNECT", // the connection's own session
        "CONNECT",
        "CREATE TABLE t (n INT) ENGINE=InnoDB",
        "INSERT INTO t VALUES (1)",
        "COMMIT",
        QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY '***'").arg(user),
        QStringLiteral("DROP USER '%1'@'localhost'").arg(user),
        "SELECT * FROM nowhere",
        "DISCONNECT",
        "DISCONNECT",
    };
    EXPECT_EQ(sql, expected);
    EXPECT_EQ(second, expected);
    // Must be fatal: the checks below read fixed entries, up to index 8.
    ASSERT_EQ(first.size(), size_t(expected.size()));
    // Connecting work connects the connection first, which logs an entry for its own session
    // before that of work.
    EXPECT_EQ(first[0].session, &connection.Session());
    EXPECT_EQ(first[1].session, &work);
    EXPECT_EQ(first[4].result, QStringLiteral("OK"));
    // The monitor gets the server's refusal as the result even though the query that ran the
    // statement was quiet.
    EXPECT_EQ(first[7].result, QStringLiteral("Table '%1.nowhere' doesn't exist").arg(db.name()));
    EXPECT_EQ(first[8].session, &work); // bound sessions end before the connection's own
    EXPECT_FALSE(sql.join(QLatin1Char('\n')).contains(QStringLiteral("Secret")));
}

// One broken statement is run twice, because its error text leaves by three ways that must all be
// masked: the quiet query's ErrorText, the raised exception's message and the monitor's result.
TEST_F(DbScriptTest, AServerMessageQuotingAPasswordIsMaskedToo)
{
    QStringList results;
    DbMonitor &monitor = DbMonitor::Instance();
    const int id = monitor.Subscribe([&](const DbMonitorEvent &e) { results << e.Result; });
    // The syntax error makes the server quote the rest of the statement, password included.
    const QString sql = QStringLiteral("CREATE USER 'tw_nobody'@'localhost' BOGUS IDENTIFIED BY 'Hush;9'");
    DbQuery quiet(&session, DbQuery::ErrorMode::Quiet);
    EXPECT_FALSE(quiet.Execute(sql));
    // The rest of the server's text must survive, as it shows where the syntax error is.
    EXPECT_TRUE(quiet.ErrorText().contains(QLatin1String("BOGUS"))) << quiet.ErrorText().toStdString();
    EXPECT_FALSE(quiet.ErrorText().contains(QLatin1String("Hush"))) << quiet.ErrorText().toStdString();
    DbQuery raising(&session);
    try {
        raising.Execute(sql);
        // ADD_FAILURE lets the test go on to unsubscribe, whereas FAIL would return from it at
        // once.
        ADD_FAILURE() << "the server accepted a broken statement";
    } catch (const EDatabaseError &e) {
        EXPECT_FALSE(e.Message().contains(QLatin1String("Hush"))) << e.Message().toStdString();
    }
    monitor.Unsubscribe(id);
    // One event for each of the two runs; the session was connected in SetUp, so no CONNECT is
    // among them.
    ASSERT_EQ(results.size(), 2);
    for (const QString &r : results) {
        // Finding the mask proves that the server did quote the password; without this check, a
        // message that never contained it would pass too.
        EXPECT_TRUE(r.contains(QLatin1String("'***'"))) << r.toStdString();
        EXPECT_FALSE(r.contains(QLatin1String("Hush"))) << r.toStdString();
    }
}

// Statements from a file must reach the server byte for byte. Decoding them to text and encoding
// them again would replace the bytes that are not UTF-8 and spoil the BLOB.
TEST_F(DbScriptTest, RunsAFileAsTheBytesWrittenInIt)
{
    // Bytes that are not UTF-8 in a literal for a BLOB (as a dump without --hex-blob writes them),
    // and a procedure between DELIMITER lines.
    QByteArray sql = "CREATE TABLE b (v BLOB, t VARCHAR(10));\n"
                     "INSERT INTO b VALUES ('";
    sql += QByteArray::fromHex("80ff00fe");
    // A zero byte is written as backslash and 0, the form SQL literals use for it, so the literal
    // holds 80 FF, the two characters \0, and FE, which the server stores as 80FF00FE. The search
    // value is built with a length because a plain C string would end at the zero.
    sql.replace(QByteArray(1, '\0'), "\\0");
    // CALL returns the rows of the inner SELECT and then a final status, so the script has to take
    // in more than one result before the session can be used again.
    sql += "', 'caf\xc3\xa9');\n"
           "DELIMITER //\n"
           "CREATE PROCEDURE twice() BEGIN INSERT INTO b SELECT v, 'copy' FROM b; SELECT 1; END //\n"
           "DELIMITER ;\n"
           "CALL twice();\n";
    const QString path = tidewell::test::ScratchDir() + QStringLiteral("/bytes.sql");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sql);
    // Closing writes out what is still buffered, before the script opens the same path.
    file.close();

    DbScript script(&session);
    QStringList texts;
    // The texts are collected as the statements run, since a script run from a file leaves
    // Statements() empty.
    script.BeforeStatement = [&](DbScript &, const DbStatementSpan &s, int) { texts << s.Text.left(16); };
    script.SetScriptFile(path);
    script.Execute();
    // The two DELIMITER lines are carried out by the splitter and do not appear as statements.
    EXPECT_EQ(texts, (QStringList{"CREATE TABLE b (", "INSERT INTO b VA", "CREATE PROCEDURE", "CALL twice()"}));
    EXPECT_TRUE(script.Statements().isEmpty());
    // HEX shows the stored bytes themselves. The accented letter, two bytes in the file, must come
    // back as one character, so the text column was read as UTF-8.
    EXPECT_EQ(db.column(QStringLiteral("SELECT CONCAT(HEX(v), ' ', t) FROM b ORDER BY t")),
              (QStringList{"80FF00FE caf\u00e9", "80FF00FE copy"}));

    // Naming a file that does not exist is accepted here; the error comes when Execute opens it.
    script.SetScriptFile(path + QStringLiteral(".missing"));
    EXPECT_THROW(script.Execute(), EFOpenError);
}
