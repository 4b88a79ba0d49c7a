/*
 * Tests the life of a database session against a real server: connecting and being refused,
 * transactions, losing the server and waiting for a slow statement. A session works through a
 * DbConnection, which holds the parameters and has a session of its own; connecting a session
 * connects the connection first, and disconnecting the connection ends its sessions. The fixture's
 * db is a separate connection, used to see what others see and to kill sessions from outside. Much
 * of the code checks state the session keeps on the client side, such as uncommitted changes, the
 * last error and the loss of the server, and that this state agrees with what the server did.
 */
#include "tests/platform/DbFixture.h"

#include "platform/db/DbMonitor.h"
#include "platform/db/DbPrepare.h"
#include "platform/db/DbText.h"

#include <errmsg.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QScopeGuard>
#include <QStringList>
#include <QTcpServer>

#include <chrono>
#include <functional>
#include <thread>

using tidewell::test::Server;

// Adds one helper to the common fixture, for tests that need changes to stay open until they are
// committed or rolled back.
class DbSessionTest : public DbFixture
{
protected:
    // A table t and a session that works in transactions on it, connected.
    void ConnectInTransactions(DbSession &session)
    {
        // Created through db, so the table exists before the session begins its work. The engine
        // is named because a rollback needs one that supports transactions.
        db.exec(QStringLiteral("CREATE TABLE t (n INT) ENGINE=InnoDB"));
        // Both settings are needed: with auto-commit off but TransactSafe false, the server would
        // still commit each statement, as TransactionsCommitAndRollBack shows.
        session.SetAutoCommit(false);
        session.SetTransactSafe(true);
        // A fatal assertion works only in a function returning void, and it leaves this helper,
        // not the test that called it.
        ASSERT_TRUE(session.Connect());
    }
};

// The refusal comes while the connection itself is being connected, so neither object may count as
// connected afterwards. The error stays readable in the session after the exception is gone.
TEST_F(DbSessionTest, WrongPasswordRaisesTheServersRefusal)
{
    connection.SetPassword(QStringLiteral("not the password"));
    DbSession session(&connection);
    try {
        session.Connect();
        FAIL() << "connected with a wrong password";
    } catch (const EDatabaseError &e) {
        // 1045 with SQLSTATE 28000 is the server's answer to a failed login.
        EXPECT_EQ(e.ErrorCode(), 1045u);
        EXPECT_EQ(e.SqlState(), QStringLiteral("28000"));
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Access denied for user '") + Server().user))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(session.Connected());
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(session.LastErrorCode(), 1045u);
}

// A server that cannot be reached: the message keeps the client library's text and names the host
// and the port tried (the library names the host only, beside a system error number), and the
// way there that the program knows of; a connection by the local socket keeps the library's text,
// which names the socket.
TEST_F(DbSessionTest, ARefusedConnectionNamesTheHostAndPortItTried)
{
    QTcpServer probe;
    // Port 0 makes the system choose a free port. Once the probe is closed, a connect to that
    // number is refused at once instead of waiting for a timeout.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(probe.serverPort());
    probe.close(); // nothing listens there now
    // The route is set for the whole program, not for one connection, so it is taken back however
    // the test ends and cannot show up in later tests.
    const auto restore = qScopeGuard([] { SetConnectRoute(nullptr); });
    struct {
        const char *what;
        QString host;
        bool tcp;
        TConnectRoute route;
        QString named; // empty: the library's text alone
    } const cases[] = {
        {"an address", QStringLiteral("127.0.0.1"), false, {}, QStringLiteral("Host 127.0.0.1, port ") + port + "."},
        {"localhost by TCP", QStringLiteral("localhost"), true, {},
         QStringLiteral("Host localhost, port ") + port + "."},
        {"a known way there", QStringLiteral("127.0.0.1"), true,
         [](const QString &Host, unsigned Port) { return QStringLiteral("through %1:%2").arg(Host).arg(Port); },
         QStringLiteral("Host 127.0.0.1, port ") + port + ", through 127.0.0.1:" + port + "."},
        {"the local socket", QStringLiteral("localhost"), false, {}, QString()},
    };
    for (const auto &c : cases) {
        SetConnectRoute(c.route);
        // A new connection for each case, so no parameter or error is left from the case before.
        // The session is declared after it and is therefore destroyed first.
        DbConnection unreachable;
        tidewell::test::ConfigureConnection(unreachable, db.name());
        unreachable.SetHost(c.host);
        unreachable.SetPort(port);
        unreachable.SetForceTcp(c.tcp);
        DbSession session(&unreachable);
        try {
            session.Connect();
            ADD_FAILURE() << c.what << ": connected";
        } catch (const EDatabaseError &e) {
            const QString text = e.Message();
            // Error numbers of the client library begin at 2000; a lower one would mean that some
            // server had answered.
            EXPECT_GE(e.ErrorCode(), 2000u) << c.what << ": the client library's error, " << text.toStdString();
            EXPECT_TRUE(text.startsWith(QStringLiteral("Can't connect to"))) << c.what << ": " << text.toStdString();
            if (c.named.isEmpty()) {
                // The word "port" would be there if the line with host and port had been added for
                // a socket.
                EXPECT_FALSE(text.contains(QStringLiteral("port"))) << c.what << ": " << text.toStdString();
            } else {
                // The added part must be the last line, on its own, after the library's text.
                EXPECT_TRUE(text.endsWith(QLatin1Char('\n') + c.named)) << c.what << ": " << text.toStdString();
            }
            EXPECT_EQ(session.LastErrorCode(), e.ErrorCode()) << c.what;
        }
    }
}

// Covers both ways a connection can go: disconnected, it leaves its sessions bound but not
// connected; destroyed, it also unbinds them.
TEST_F(DbSessionTest, SessionsShareTheConnectionsParametersAndEndWithIt)
{
    DbSession a(&connection), b(&connection);
    ASSERT_TRUE(a.Connect()); // connects the connection first
    EXPECT_TRUE(connection.Connected());
    ASSERT_TRUE(b.Connect());
    // Each session is its own server session, in the connection's database.
    EXPECT_NE(a.ThreadId(), b.ThreadId());
    // Three server threads exist by now: those of a and b and that of the connection's own
    // session.
    EXPECT_NE(a.ThreadId(), connection.Session().ThreadId());
    EXPECT_EQ(Scalar(b, QStringLiteral("SELECT DATABASE()")), db.name());
    EXPECT_EQ(Scalar(a, QStringLiteral("SELECT @@character_set_client")), QStringLiteral("utf8mb4"));

    connection.Disconnect();
    EXPECT_FALSE(a.Connected());
    EXPECT_FALSE(b.Connected());

    // A connection destroyed first leaves its sessions unbound, not dangling.
    auto temporary = std::make_unique<DbConnection>();
    tidewell::test::ConfigureConnection(*temporary);
    DbSession orphan(temporary.get());
    ASSERT_TRUE(orphan.Connect());
    // The session now outlives its connection, so the connection has to clear the session's
    // pointer while it is being destroyed; the checks that follow would otherwise read freed
    // memory.
    temporary.reset();
    EXPECT_FALSE(orphan.Connected());
    EXPECT_EQ(orphan.Connection(), nullptr);
    // An unbound session raises the same exception type as a failed connect, so callers need no
    // separate check for it.
    EXPECT_THROW(orphan.Connect(), EDatabaseError);
}

// Whatever BeforeConnect sets up can be taken down in AfterDisconnect, which also runs when no
// connection came about.
TEST_F(DbSessionTest, BeforeConnectAndAfterDisconnectComeInPairs)
{
    QStringList events;
    connection.BeforeConnect = [&](DbConnection &) { events << QStringLiteral("before"); };
    connection.AfterDisconnect = [&](DbConnection &) { events << QStringLiteral("after"); };

    ASSERT_TRUE(connection.Connect());
    connection.Disconnect();
    EXPECT_EQ(events, (QStringList{"before", "after"}));

    // A refused connect still stops what BeforeConnect started.
    events.clear();
    connection.SetPassword(QStringLiteral("wrong"));
    EXPECT_THROW(connection.Connect(), EDatabaseError);
    EXPECT_EQ(events, (QStringList{"before", "after"}));

    // So does a cancelled login prompt; nothing is connected then.
    events.clear();
    connection.SetLoginPrompt(true);
    // Returning false cancels the login. Connect then returns false without raising, so callers
    // have three outcomes to handle: true, false and an exception.
    connection.OnLoginPrompt = [](DbConnection &, QString &, QString &) { return false; };
    EXPECT_FALSE(connection.Connect());
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(events, (QStringList{"before", "after"}));
}

// The handler gets the login and password by reference: the configured login is already filled in,
// and what it writes is used to connect.
TEST_F(DbSessionTest, LoginPromptSuppliesTheCredentials)
{
    connection.SetPassword(QString());
    connection.SetLoginPrompt(true);
    QString askedLogin;
    connection.OnLoginPrompt = [&](DbConnection &, QString &login, QString &password) {
        askedLogin = login;
        password = Server().password;
        return true;
    };
    DbSession session(&connection);
    ASSERT_TRUE(session.Connect());
    EXPECT_EQ(askedLogin, Server().user);
    // The password entered is kept in the connection.
    EXPECT_EQ(connection.Password(), Server().password);
}

// A silent reconnect would hide that the open transaction and the session's settings were gone.
// The unchanged thread id after the failed ping shows that no new server session was opened.
TEST_F(DbSessionTest, PingNeverReconnectsSilently)
{
    DbSession session(&connection);
    ASSERT_TRUE(session.Connect());
    EXPECT_NO_THROW(session.Ping());
    const unsigned long id = session.ThreadId();

    // KILL with a plain id ends the whole server session, and it is sent through db because the
    // session itself is to find out only when it next uses the connection.
    db.exec(QStringLiteral("KILL %1").arg(id));
    EXPECT_THROW(session.Ping(), EDatabaseError);
    EXPECT_EQ(session.ThreadId(), id);
    // Quiet mode turns the failure into a false return, so the dead session can be tried without
    // an exception.
    DbQuery q(&session, DbQuery::ErrorMode::Quiet);
    EXPECT_FALSE(q.Execute(QStringLiteral("SELECT 1")));

    // Reconnecting is the caller's decision.
    session.Disconnect();
    ASSERT_TRUE(session.Connect());
    EXPECT_NE(session.ThreadId(), id);
    EXPECT_NO_THROW(session.Ping());
}

// The session knows which rows a lost connection would take: rows changed in a transaction the
// server holds open, until it ends.
TEST_F(DbSessionTest, UncommittedChangesAreKnown)
{
    DbSession session(&connection);
    ConnectInTransactions(session);
    DbQuery q(&session);
    // The steps build on each other, so their order matters. The first INSERT leaves the row 1
    // open and Commit() ends that; the row 2 is committed by the SQL text COMMIT, which the
    // session has to notice as well; the DELETE finds that row and so counts as a change, unlike
    // the UPDATE, which met an empty table.
    const struct {
        const char *sql; // empty: Commit()
        bool uncommitted;
    } steps[] = {
        {"SELECT * FROM t", false},
        {"UPDATE t SET n = 2 WHERE n = 1", false}, // no row changed
        {"INSERT INTO t VALUES (1)", true},
        {"SELECT * FROM t", true},
        {"", false},
        {"INSERT INTO t VALUES (2)", true},
        {"COMMIT", false},
        {"DELETE FROM t WHERE n = 2", true},
        {"CREATE TABLE u (n INT)", false}, // committed by the server
    };
    for (const auto &step : steps) {
        const QString sql = QString::fromLatin1(step.sql);
        if (sql.isEmpty())
            session.Commit();
        else
            q.Execute(sql);
        EXPECT_EQ(session.HasUncommittedChanges(), step.uncommitted) << step.sql;
    }
    q.Execute(QStringLiteral("INSERT INTO t VALUES (4)"));
    // Switching auto-commit on commits the open INSERT, so nothing is left that a lost connection
    // could take.
    session.SetAutoCommit(true);
    EXPECT_FALSE(session.HasUncommittedChanges()) << "auto-commit on commits";
    q.Execute(QStringLiteral("INSERT INTO t VALUES (5)"));
    EXPECT_FALSE(session.HasUncommittedChanges()) << "committed as it ran";
}

// The session tells its listeners what happened to it, and which tagged statements changed rows
// in the transaction that ended.
TEST_F(DbSessionTest, TellsWhatHappenedToItAndWhoHeldChanges)
{
    DbSession session(&connection);
    ConnectInTransactions(session);
    QStringList told;
    const int listener = session.Subscribe([&](const DbSessionNotice &n) {
        // Indexed by the value of the event, so the names must stand in the same order as the
        // enumeration; a new event has to be added here at its place.
        static const char *const names[] = {"Committed", "RolledBack", "EndedByStatement", "Lost", "Reconnected", "Destroyed"};
        told << QString::fromLatin1(names[int(n.Event)]) + (n.HadChanges ? QStringLiteral("+") : QString());
    });
    // Their addresses serve as the tags; the values are not used.
    int first = 0, second = 0;
    DbQuery a(&session), b(&session);
    a.SetChangeTag(&first);
    b.SetChangeTag(&second);
    // Copies the holders into a vector so that they can be compared with a plain list.
    const auto holders = [&] { return std::vector<const void *>(session.ChangeHolders().begin(), session.ChangeHolders().end()); };

    a.Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    b.Execute(QStringLiteral("UPDATE t SET n = 2 WHERE n = 5")); // no row changed
    EXPECT_EQ(holders(), (std::vector<const void *>{&first}));
    // There is a row now, so this UPDATE changes it and b joins a as a holder; the same kind of
    // statement two lines earlier changed nothing and did not count.
    b.Execute(QStringLiteral("UPDATE t SET n = 2"));
    a.Execute(QStringLiteral("INSERT INTO t VALUES (3)"));
    EXPECT_EQ(holders(), (std::vector<const void *>{&first, &second}));
    session.Rollback();
    EXPECT_TRUE(holders().empty());
    session.Rollback(); // nothing changed since
    b.Execute(QStringLiteral("INSERT INTO t VALUES (4)"));
    session.Commit();
    a.Execute(QStringLiteral("INSERT INTO t VALUES (5)"));
    b.Execute(QStringLiteral("CREATE TABLE u (n INT)")); // the server commits
    EXPECT_TRUE(holders().empty());
    a.Execute(QStringLiteral("DELETE FROM t"));
    b.Execute(QStringLiteral("ROLLBACK"));
    a.Execute(QStringLiteral("INSERT INTO t VALUES (6)"));
    // In order: the first rollback with changes, the second without, Commit() with the row 4,
    // CREATE TABLE ending the transaction of the row 5, and the ROLLBACK sent as a statement,
    // undoing the DELETE. A plus marks an end that had changes.
    EXPECT_EQ(told, (QStringList{"RolledBack+", "RolledBack", "Committed+", "EndedByStatement+", "EndedByStatement+"}));
    // 4 was committed, 5 went with the CREATE TABLE, and the DELETE was undone. 6 is still open in
    // the session, so db does not see it.
    EXPECT_EQ(db.column(QStringLiteral("SELECT n FROM t ORDER BY n")), (QStringList{"4", "5"}));

    told.clear();
    // Killed while the row 6 is open, so there is a change to lose.
    db.exec(QStringLiteral("KILL %1").arg(session.ThreadId()));
    DbQuery q(&session, DbQuery::ErrorMode::Quiet);
    EXPECT_FALSE(q.Execute(QStringLiteral("SELECT 1")));
    // The holders stay known after the loss and after Disconnect, so their owners can still be
    // told what is gone; a new connect clears them.
    EXPECT_EQ(holders(), (std::vector<const void *>{&first})) << "what the server undid is known";
    session.Disconnect();
    EXPECT_EQ(holders(), (std::vector<const void *>{&first}));
    ASSERT_TRUE(session.Connect());
    EXPECT_TRUE(holders().empty());
    session.Disconnect();
    ASSERT_TRUE(session.Connect());
    // The first Connect follows a loss and is told; the second follows an ordinary Disconnect and
    // is not.
    EXPECT_EQ(told, (QStringList{"Lost+", "Reconnected+"})) << "a plain reconnect is no news";
    // The list told is declared after the session and so is destroyed before it; a listener still
    // subscribed then would write to a list that no longer exists.
    session.Unsubscribe(listener);
    EXPECT_LT(session.IdleMs(), 60000);
}

// Once a failure shows the connection lost, nothing more goes to the server: every statement and
// operation fails at once with that failure. A refusal of a live server is no loss.
TEST_F(DbSessionTest, ALostSessionIsNotTalkedToAgain)
{
    DbSession session(&connection);
    ConnectInTransactions(session);
    DbQuery q(&session, DbQuery::ErrorMode::Quiet);
    // The misspelt statement gets an error from a server that is alive, which must not be taken
    // for a lost connection.
    EXPECT_FALSE(q.Execute(QStringLiteral("SELEC 1")));
    EXPECT_FALSE(session.Lost()) << "a refused statement";
    ASSERT_TRUE(q.Execute(QStringLiteral("INSERT INTO t VALUES (1)")));

    QStringList sent;
    // Records what is sent. The statements of db do not pass through the monitor, so the KILL
    // below is not in the list.
    const int monitor = DbMonitor::Instance().Subscribe([&](const DbMonitorEvent &e) { sent << e.Sql; });
    // The monitor lives as long as the program while the subscriber refers to a local list, so the
    // guard unsubscribes even if a fatal assertion ends the test early.
    const auto unsubscribe = qScopeGuard([monitor] { DbMonitor::Instance().Unsubscribe(monitor); });
    db.exec(QStringLiteral("KILL %1").arg(session.ThreadId()));
    EXPECT_FALSE(q.Execute(QStringLiteral("SELECT 1")));
    // Which loss code comes first is left open; the test keeps the first code and text and expects
    // exactly these from every later attempt.
    const unsigned loss = q.ErrorCode();
    const QString text = q.ErrorText();
    ASSERT_TRUE(DbSession::IsConnectionLoss(loss)) << loss << " " << text.toStdString();
    EXPECT_TRUE(session.Lost());
    EXPECT_TRUE(session.Connected()) << "disconnecting is the caller's decision";
    EXPECT_EQ(sent, QStringList{"SELECT 1"});

    // One of each kind of use. SetAutoCommit comes last, and its new value is checked again after
    // the reconnect.
    const std::function<void()> attempts[] = {
        [&] { EXPECT_FALSE(q.Execute(QStringLiteral("SELECT 2"))); },
        [&] { session.Commit(); },
        [&] { session.Rollback(); },
        [&] { session.Ping(); },
        [&] { session.SetAutoCommit(true); },
    };
    for (const auto &attempt : attempts) {
        try {
            attempt();
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.ErrorCode(), loss);
            EXPECT_EQ(e.Message(), text);
        }
        // Checked outside the catch, so an attempt that returns without raising, like the quiet
        // query, must leave the same code.
        EXPECT_EQ(session.LastErrorCode(), loss);
    }
    EXPECT_EQ(sent, QStringList{"SELECT 1"}) << "nothing more went to the server";
    // Reading the answer also resets it, so one loss is reported to one caller.
    EXPECT_TRUE(session.TakeLostChanges()) << "the inserted row went with the session";
    EXPECT_FALSE(session.TakeLostChanges()) << "taken once";

    session.Disconnect();
    ASSERT_TRUE(session.Connect());
    EXPECT_FALSE(session.Lost());
    EXPECT_FALSE(session.HasUncommittedChanges());
    EXPECT_TRUE(session.AutoCommit()) << "the setting made while lost holds on the new session";
    // The server rolled the INSERT back when the session was killed.
    EXPECT_EQ(Scalar(session, QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("0"));
}

// The committed rows are counted after each step: the row 1 is rolled back, 2 is committed, 3 is
// committed as it runs, 4 is rolled back and 5 is committed by the server, so the count goes 0, 1,
// 2, 2, 3.
TEST_F(DbSessionTest, TransactionsCommitAndRollBack)
{
    db.exec(QStringLiteral("CREATE TABLE t (n INT) ENGINE=InnoDB"));
    // Counts through db, another connection, and so sees committed rows only; the session itself
    // would also count its open ones.
    auto count = [&] { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")); };

    DbSession session(&connection);
    EXPECT_THROW(session.Commit(), EDatabaseError); // not connected
    session.SetAutoCommit(false);
    session.SetTransactSafe(true);
    ASSERT_TRUE(session.Connect());
    DbQuery q(&session);
    q.Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    EXPECT_EQ(count(), QStringLiteral("0")); // not visible to others yet
    session.Rollback();
    EXPECT_EQ(Scalar(session, QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("0"));
    q.Execute(QStringLiteral("INSERT INTO t VALUES (2)"));
    session.Commit();
    EXPECT_EQ(count(), QStringLiteral("1"));

    // With auto-commit on, statements commit at once unless a transaction was started.
    session.SetAutoCommit(true);
    q.Execute(QStringLiteral("INSERT INTO t VALUES (3)"));
    EXPECT_EQ(count(), QStringLiteral("2"));
    // An explicit transaction suspends auto-commit until it ends.
    session.StartTransaction();
    EXPECT_TRUE(session.InTransaction());
    q.Execute(QStringLiteral("INSERT INTO t VALUES (4)"));
    EXPECT_EQ(count(), QStringLiteral("2"));
    session.Rollback();
    EXPECT_FALSE(session.InTransaction());
    EXPECT_EQ(count(), QStringLiteral("2"));

    // A session that is not transaction-safe lets the server commit every statement.
    session.SetAutoCommit(false);
    // Taken on a live session: the next INSERT must already be committed by the server, without a
    // reconnect.
    session.SetTransactSafe(false);
    q.Execute(QStringLiteral("INSERT INTO t VALUES (5)"));
    EXPECT_EQ(count(), QStringLiteral("3"));
}

// Before connecting, the version is 0 and the server text empty, so callers can ask at any time.
TEST_F(DbSessionTest, ServerInformationAndPackedVersion)
{
    DbSession session(&connection);
    EXPECT_EQ(session.ServerVersion(), 0);
    EXPECT_TRUE(session.ServerInfo().isEmpty());
    ASSERT_TRUE(session.Connect());
    EXPECT_TRUE(session.IsMariaDB()) << session.ServerInfo().toStdString();
    EXPECT_EQ(session.ServerVersion(), int(mysql_get_server_version(session.Handle())));
    // The packed number is major * 10000 + minor * 100 + patch, so a 10.11 server gives 1011 and
    // two digits for the patch; dividing by 100 drops these.
    EXPECT_EQ(session.ServerVersion() / 100, 1011); // the sandbox runs 10.11
}

TEST_F(DbSessionTest, SslIsRefusedWhenTheServerCannotProveItself)
{
    // The sandbox server offers no certificate the client could verify: an SSL connection must fail
    // rather than fall back to an unencrypted or unverified one.
    connection.SetClientFlag(dbcfSSL, true);
    DbSession session(&connection);
    EXPECT_THROW(session.Connect(), EDatabaseError);
    EXPECT_FALSE(session.Connected());
}

TEST_F(DbSessionTest, BadParametersAndUnprivilegedShutdownRaise)
{
    // The letter o makes this no number. Setting it is accepted and Connect raises, and it must
    // not read just the leading 33 and try that port.
    connection.SetPort(QStringLiteral("33o6"));
    EXPECT_THROW(connection.Connect(), EDatabaseError);

    const QString user = QStringLiteral("tw_noshut_%1").arg(db.name());
    // A new account has no privileges beyond logging in, so the server has to refuse its shutdown.
    db.exec(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY 'pw'").arg(user));
    DbConnection limited;
    tidewell::test::ConfigureConnection(limited);
    limited.SetLogin(user);
    limited.SetPassword(QStringLiteral("pw"));
    DbSession session(&limited);
    ASSERT_TRUE(session.Connect());
    try {
        session.Shutdown();
        ADD_FAILURE() << "an account without the privilege shut the server down";
    } catch (const EDatabaseError &e) {
        // 1227 is the server's error for a missing privilege, which shows that the request got as
        // far as the server and was turned down there.
        EXPECT_EQ(e.ErrorCode(), 1227u) << e.Message().toStdString();
    }
    // The refusal must leave both the server and this session working.
    EXPECT_NO_THROW(session.Ping());
    limited.Disconnect();
    db.exec(QStringLiteral("DROP USER '%1'@'%'").arg(user));
}

// While a statement's answer is waited for through a waiter, nothing else touches the client
// handle: every other use fails at once with the busy error, and the waiter's KILL QUERY (on a
// connection of its own) ends the statement with the server's "interrupted"; the session then goes
// on. An answer that comes at once never reaches the waiter.
TEST_F(DbSessionTest, AStatementWaitedForThroughAWaiterIsKilledOnAConnectionOfItsOwn)
{
    // A waiter stands between sending a statement and reading its answer, and may return once
    // Done() says that the answer is there. This one runs During first, while the statement is in
    // progress, and then polls every 5 milliseconds.
    struct Waiter : DbStatementWaiter {
        std::function<void(DbSession &)> During;
        int Calls = 0;
        void Wait(DbSession &Session, const std::function<bool()> &Done) override
        {
            ++Calls;
            if (During)
                During(Session);
            while (!Done())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } waiter;
    DbSession session(&connection);
    ASSERT_TRUE(session.Connect());
    const unsigned long id = session.ThreadId();
    // The session gets a pointer, so the waiter must live longer; it is declared first for that
    // reason.
    session.SetStatementWaiter(&waiter);

    EXPECT_EQ(Scalar(session, QStringLiteral("SELECT 6 * 7")), QStringLiteral("42"));
    EXPECT_EQ(waiter.Calls, 0) << "a quick answer is waited for without the waiter";

    QStringList refused;
    QStringList killedBy;
    // Runs inside Wait while the server is busy with SLEEP(30), so every use of the session in
    // here meets a handle that is taken.
    waiter.During = [&](DbSession &Running) {
        EXPECT_TRUE(Running.Running());
        EXPECT_EQ(Running.ThreadId(), id);
        const std::pair<const char *, std::function<void()>> uses[] = {
            {"a statement", [&] { DbQuery(&Running).Execute(QStringLiteral("SELECT 1")); }},
            {"a ping", [&] { Running.Ping(); }},
            {"an escape", [&] {
                 // Escaping can double each byte and adds a closing zero, so one byte needs 3 and
                 // the buffer of 8 is ample.
                 char out[8];
                 Running.Escape(out, "a", 1);
             }},
            {"a prepare", [&] { DbPrepareOnly(Running, QStringLiteral("SELECT 1")); }},
            {"auto-commit", [&] { Running.SetAutoCommit(false); }},
        };
        for (const auto &[what, use] : uses) {
            try {
                use();
            } catch (const EDatabaseError &e) {
                // A use that succeeds or fails with another error leaves no entry, and the
                // comparison of the list after the run then shows which one it was.
                if (e.ErrorCode() == CR_COMMANDS_OUT_OF_SYNC)
                    refused << what;
            }
        }
        EXPECT_TRUE(Running.AutoCommit()) << "a refused setting is not taken";
        const int subscription = DbMonitor::Instance().Subscribe([&](const DbMonitorEvent &e) {
            // Tells whether the KILL was sent by the running session or by another one; it has to
            // be another, since the running one cannot send anything until its answer is in.
            if (e.Sql.startsWith(QLatin1String("KILL")))
                killedBy << (e.Session == &Running ? QStringLiteral("same") : QStringLiteral("other")) + ' ' + e.Sql;
        });
        EXPECT_TRUE(Running.KillRunningStatement());
        DbMonitor::Instance().Unsubscribe(subscription);
    };
    QElapsedTimer clock;
    clock.start();
    try {
        DbQuery(&session).Execute(QStringLiteral("SELECT SLEEP(30)"));
        ADD_FAILURE() << "the killed statement reported success";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.ErrorCode(), 1317u) << e.Message().toStdString();
    }
    // The statement would take 30 seconds by itself, so ending within 10 shows that it was cut
    // short.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(waiter.Calls, 1);
    EXPECT_EQ(refused, QStringList({"a statement", "a ping", "an escape", "a prepare", "auto-commit"}));
    EXPECT_EQ(killedBy, QStringList{QStringLiteral("other KILL QUERY %1").arg(id)});
    EXPECT_FALSE(session.Running());
    EXPECT_FALSE(session.KillRunningStatement()) << "nothing runs now";
    // Takes away the killing step, so the check that follows could not be interrupted even if its
    // answer were slow.
    waiter.During = nullptr;
    // KILL QUERY ends the statement and not the session: the same server thread still answers.
    EXPECT_EQ(Scalar(session, QStringLiteral("SELECT CONNECTION_ID()")), QString::number(id));
}
