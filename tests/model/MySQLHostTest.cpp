/*
 * Runs a host object against the test server: its variable and process lists, killing a session,
 * reconnecting when login data changes, and the login prompt. The fixture only configures the
 * host, so each test decides when to connect and can look at the disconnected state first. A
 * second raw client connection plays the other session wherever an effect has to be seen from
 * outside the host. The last test needs no server and checks how list entries are copied and
 * found.
 */
#include "tests/model/MySQLFixtures.h"

#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"

#include <QThread>
#include <gtest/gtest.h>

using tidewell::test::TestDatabase;

namespace {

// Members are destroyed in reverse order, so the host goes before the test database it was used
// with.
class MyHostTest : public ::testing::Test
{
protected:
    MyHostTest() { ConfigureHost(host); }

    // The process of a connection id, reloading the list until it shows that process running a
    // statement (or no longer shows it).
    const TMyProcess *WaitForProcess(qint64 id, bool present)
    {
        // A hundred tries with 50 ms between them allow about five seconds plus the time for
        // loading. The list is a snapshot, and a statement or a kill takes a moment to show in it.
        for (int attempt = 0; attempt < 100; ++attempt) {
            host.Processes()->Load();
            const TMyProcess *found = nullptr;
            for (int i = 0; i < host.Processes()->Count(); ++i)
                if (host.Processes()->Items(i)->Id == id)
                    found = host.Processes()->Items(i);
            // The condition reads as: when waiting for presence, found and with a statement;
            // otherwise, not found. Null is thus the expected result when waiting for a process to
            // go, and a timeout is told apart by the failure added below.
            if (present ? found && !found->Info.isEmpty() : !found)
                return found;
            QThread::msleep(50);
        }
        ADD_FAILURE() << "process " << id << (present ? " never showed its statement" : " never went away");
        return nullptr;
    }

    TestDatabase db;
    TMyHost host;
};

} // namespace

TEST_F(MyHostTest, DisconnectedHostGivesEmptyListsAndSendsNothing)
{
    // Records statements from here on, so that the loads below can be shown to send nothing
    // without a connection.
    MonitorLog monitor;
    host.Variables()->Load();
    host.Processes()->Load();
    host.Refresh();
    EXPECT_EQ(host.Variables()->Count(), 0);
    EXPECT_EQ(host.Processes()->Count(), 0);
    ASSERT_NE(host.Users(), nullptr);
    EXPECT_EQ(host.Users()->Count(), 0);
    EXPECT_TRUE(monitor.statements.isEmpty()) << monitor.statements.join(" | ").toStdString();
    EXPECT_EQ(host.GetServerVersion(), 0);
    // Unlike the loads, which quietly give empty lists, a kill without a connection is an error.
    EXPECT_THROW(host.KillProcess(1), EDatabaseError);

    // The lists of a host that was connected are emptied by its disconnect.
    host.Connect();
    ASSERT_TRUE(host.GetConnected());
    host.Refresh();
    EXPECT_GT(host.Variables()->Count(), 0);
    host.Disconnect();
    EXPECT_FALSE(host.GetConnected());
    EXPECT_EQ(host.Variables()->Count(), 0);
    EXPECT_EQ(host.Processes()->Count(), 0);
}

// Both kinds of value share one list, and this checks their order and that the status part is
// server-wide.
TEST_F(MyHostTest, VariablesComeFirstThenTheGlobalStatus)
{
    // Selects of another session count in the server's global status only.
    MYSQL *other = tidewell::test::ConnectRaw();
    ASSERT_NE(other, nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(mysql_query(other, "SELECT 1"), 0);
        // The client library needs each result fetched and freed before the same connection can
        // send its next query.
        mysql_free_result(mysql_store_result(other));
    }

    host.Connect();
    ASSERT_TRUE(host.GetConnected());
    EXPECT_GE(host.GetServerVersion(), 101100);
    EXPECT_TRUE(host.GetServerInfo().contains(QLatin1String("MariaDB")));
    TMyVariables *list = host.Variables();
    list->Load();

    const int lowerCase = list->IndexOfName(QStringLiteral("lower_case_table_names"));
    const int version = list->IndexOfName(QStringLiteral("version"));
    const int uptime = list->IndexOfName(QStringLiteral("Uptime"));
    const int selects = list->IndexOfName(QStringLiteral("Com_select"));
    // These checks end the test if a name is missing, so that a negative index never reaches Items
    // below.
    ASSERT_GE(lowerCase, 0);
    ASSERT_GE(version, 0);
    ASSERT_GE(uptime, 0);
    ASSERT_GE(selects, 0);
    EXPECT_LT(lowerCase, uptime) << "variables first, status values after them";
    EXPECT_LT(version, selects);
    EXPECT_EQ(list->Items(version)->Value, db.scalar(QStringLiteral("SELECT @@version")));
    // At least three, from the selects sent above. The host's own session did not run them, so its
    // session status would not account for them.
    EXPECT_GE(list->Items(selects)->Value.toLongLong(), 3) << "the status values are the server's, not the session's";
    mysql_close(other);
}

// Keeps a statement running in a second session, finds it in the host's list, kills it and checks
// the result from both sides.
TEST_F(MyHostTest, ProcessListShowsAnotherSessionAndKillEndsIt)
{
    const QString marker = db.name() + QStringLiteral("_marker");
    MYSQL *other = tidewell::test::ConnectRaw(db.name());
    ASSERT_NE(other, nullptr);
    const qint64 otherId = qint64(mysql_thread_id(other));
    // A statement over two lines keeps running while the list is read.
    const QByteArray statement = QStringLiteral("SELECT SLEEP(30),\n'%1'").arg(marker).toUtf8();
    // Sends the statement without waiting for its result, otherwise the test would block for the
    // whole sleep. The result is collected after the kill.
    ASSERT_EQ(mysql_send_query(other, statement.constData(), static_cast<unsigned long>(statement.size())), 0);

    host.Connect();
    ASSERT_TRUE(host.GetConnected());
    const TMyProcess *process = WaitForProcess(otherId, true);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->User, tidewell::test::Server().user);
    EXPECT_EQ(process->Db, db.name()) << "the column is found whatever case the server gives its name";
    EXPECT_EQ(process->Command, QStringLiteral("Query"));
    EXPECT_GE(process->Time, 0);
    EXPECT_EQ(process->Info, QStringLiteral("SELECT SLEEP(30), '%1'").arg(marker)) << "line feeds become blanks";

    // The host's own session is in the list too, running the list's statement.
    const TMyProcess *own = WaitForProcess(qint64(host.Transaction().ThreadId()), true);
    // Loading the list is itself a statement of this session, which is why the host finds itself
    // busy.
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->Info.startsWith(QLatin1String("SHOW FULL PROCESSLIST"))) << own->Info.toStdString();

    host.KillProcess(otherId);
    EXPECT_NE(mysql_read_query_result(other), 0) << "the killed session's statement fails";
    EXPECT_EQ(WaitForProcess(otherId, false), nullptr);
    mysql_close(other);

    // Killing a connection that does not exist is the server's error.
    EXPECT_THROW(host.KillProcess(otherId), EDatabaseError);
}

TEST_F(MyHostTest, ChangedParametersReconnectAtOnceExceptSSL)
{
    const QString password = tidewell::test::Server().password;
    // The account shares the server's password, so that changing the login alone is enough to
    // connect.
    TestAccount account(db, QStringLiteral("_h"), password);
    host.Connect();
    ASSERT_TRUE(host.GetConnected());
    // The server gives each connection its own id, so an unchanged id means the session was kept
    // and a different one means a reconnect.
    const unsigned long first = host.Connection().Session().ThreadId();

    host.SetLogin(host.GetLogin());
    EXPECT_EQ(host.Connection().Session().ThreadId(), first) << "the same login does not reconnect";

    // Another login reconnects at once, the session included.
    host.SetLogin(account.name());
    ASSERT_TRUE(host.GetConnected());
    ASSERT_TRUE(host.Transaction().Connected());
    EXPECT_NE(host.Connection().Session().ThreadId(), first);
    DbQuery who(&host.Transaction());
    ASSERT_TRUE(who.Open(QStringLiteral("SELECT CURRENT_USER()")));
    EXPECT_TRUE(who.AsString(0).startsWith(account.name() + QLatin1Char('@')));
    who.Close();

    // A password the server refuses leaves the host disconnected with the server's error.
    EXPECT_THROW(host.SetPassword(QStringLiteral("wrong")), EDatabaseError);
    EXPECT_FALSE(host.GetConnected());

    // SSL waits for the next connect, where the sandbox cannot prove itself and is refused.
    host.SetPassword(password);
    host.Connect();
    ASSERT_TRUE(host.GetConnected());
    const unsigned long before = host.Connection().Session().ThreadId();
    // The setting is stored but the open connection stays as it is, as the unchanged id shows.
    host.SetSSL(true);
    EXPECT_TRUE(host.GetConnected());
    EXPECT_EQ(host.Connection().Session().ThreadId(), before);
    host.Disconnect();
    EXPECT_THROW(host.Connect(), EDatabaseError);
    EXPECT_FALSE(host.GetConnected());
}

TEST_F(MyHostTest, LoginPromptAsksThroughTheSharedDialog)
{
    int asked = 0;
    QString caption;
    {
        // The dialog receives the caption and fills in user and password by reference; returning
        // true accepts them.
        LoginDialogScope dialog([&](const QString &name, QString &user, QString &password) {
            ++asked;
            caption = name;
            EXPECT_TRUE(password.isEmpty());
            user = tidewell::test::Server().user;
            password = tidewell::test::Server().password;
            return true;
        });
        // A wrong stored password makes sure that the connection can only succeed with the one
        // from the dialog.
        host.SetPassword(QStringLiteral("wrong"));
        host.SetLoginPrompt(true);
        host.Connect();
    }
    EXPECT_TRUE(host.GetConnected());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(caption, tidewell::test::Server().host);

    // Without a dialog the prompt counts as cancelled: nothing connects, nothing fails.
    host.Disconnect();
    // The prompt is still switched on, but the dialog was removed at the end of the block above.
    host.Connect();
    EXPECT_FALSE(host.GetConnected());
}

TEST(MyHostLists, EntriesCopyEveryField)
{
    // The list is created without a host, which is enough for adding and copying entries.
    TMyProcesses list(nullptr);
    TMyProcess *a = list.Add();
    a->Time = 7;
    // Needs more than 32 bits, so a copy through a narrower integer would lose it.
    a->Id = qint64(1) << 40;
    a->Db = QStringLiteral("shop");
    a->User = QStringLiteral("ann");
    a->Host = QStringLiteral("10.0.0.1:5000");
    a->State = QStringLiteral("Sending data");
    a->Command = QStringLiteral("Query");
    a->Info = QStringLiteral("SELECT 1");
    TMyProcess *b = list.Add();
    b->Assign(a);
    EXPECT_EQ(b->Time, 7);
    EXPECT_EQ(b->Id, qint64(1) << 40);
    EXPECT_EQ(b->Db, a->Db);
    EXPECT_EQ(b->User, a->User);
    EXPECT_EQ(b->Host, a->Host);
    EXPECT_EQ(b->State, a->State);
    EXPECT_EQ(b->Command, a->Command);
    EXPECT_EQ(b->Info, a->Info);

    TMyVariables variables(nullptr);
    TMyVariable *v = variables.Add();
    // The blanks and capitals are kept by the copy, while IndexOfName ignores both. As the list
    // then holds the name twice, the lookup gives the first entry, 0.
    v->Name = QStringLiteral(" Lower_Case_Table_Names ");
    v->Value = QStringLiteral("1");
    variables.Add()->Assign(v);
    EXPECT_EQ(variables.Items(1)->Name, v->Name);
    EXPECT_EQ(variables.Items(1)->Value, QStringLiteral("1"));
    EXPECT_EQ(variables.IndexOfName(QStringLiteral("lower_case_table_names")), 0);
}
