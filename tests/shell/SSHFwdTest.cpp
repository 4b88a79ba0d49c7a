#include "model/MySQLMeta.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "shell/SSHFwd.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/shell/SshServerFixture.h"
#include "tests/support/DbTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace sshfixtures;
using shellfixtures::ReadFile;
using tidewell::test::Server;

namespace {

const QString kCantConnect2SSH = QStringLiteral(
    "Can't connect to several SSH hosts at once. \r\nPlease disconnect from all databases those use \r\n"
    "SSH connection and try again.");

// The SSH server, the tunnel settings pointed at it, and a host-key question that records what it
// was shown and answers Answer. Every share is given back at the end.
class SshTunnelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        qunsetenv("SSH_AUTH_SOCK"); // the keys of the fixture only
        sshd.Start(QStringLiteral("host_a"));
        SetSSHPort(sshd.Port());
        SetSSHClientDir(sshd.ClientDir());
        SetSSHTimeout(10);
        SetSSHHostKeyQuestion([this](const TSshHostKeyInfo &Info) {
            asked.push_back(Info);
            return answer;
        });
        localPort = FreePort();
    }
    void TearDown() override
    {
        while (SSHUseCount() > 0)
            DisconnectSSH();
        SetSSHHostKeyQuestion(nullptr);
        SetSSHClientDir(QString());
        SetSSHPort(22);
    }

    void Connect(const QString &Password = QString(), int LocalPort = 0)
    {
        ConnectSSH(QStringLiteral("127.0.0.1"), sshd.Port(), LocalPort ? LocalPort : localPort, Server().host,
                   int(Server().port), UserName(), Password, HKEY_CURRENT_USER, QString::fromLatin1(SSH_KEY));
    }
    // The message of a ConnectSSH that must fail.
    template <class Call>
    QString FailureOf(Call &&call)
    {
        try {
            call();
        } catch (const Exception &e) {
            return e.Message();
        }
        ADD_FAILURE() << "no error";
        return QString();
    }
    QString KnownHosts() const { return sshd.ClientDir() + QStringLiteral("/known_hosts"); }

    // The port of the server that answers on 127.0.0.1:Port, through a session of its own.
    struct Session {
        explicit Session(int Port)
        {
            tidewell::test::ConfigureConnection(connection);
            connection.SetHost(QStringLiteral("127.0.0.1"));
            connection.SetPort(QString::number(Port));
            connection.Connect();
        }
        unsigned ServerPort()
        {
            DbQuery q(&connection.Session());
            q.Open(QStringLiteral("SELECT @@port"));
            return q.AsString(0).toUInt();
        }
        DbConnection connection;
    };

    SshServer sshd;
    std::vector<TSshHostKeyInfo> asked;
    bool answer = true;
    int localPort = 0;
};

TEST_F(SshTunnelTest, FirstContactAsksSharesOneTunnelAndTheLastShareClosesIt)
{
    // No: nothing is written and nothing runs.
    answer = false;
    const QString refused = FailureOf([&] { Connect(); });
    EXPECT_TRUE(refused.contains(sshd.Fingerprint("host_a"))) << refused.toStdString();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Host, QStringLiteral("[127.0.0.1]:%1").arg(sshd.Port()));
    EXPECT_EQ(asked[0].KeyType, QStringLiteral("ssh-ed25519"));
    EXPECT_EQ(asked[0].Fingerprint, sshd.Fingerprint("host_a"));
    EXPECT_TRUE(asked[0].NoKnownHostsFile);
    EXPECT_EQ(SSHUseCount(), 0);
    EXPECT_EQ(SSHTunnel(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(KnownHosts()));
    EXPECT_FALSE(Accepts(localPort));

    // Yes: the key is remembered, readable by the user only, and the port reaches the server.
    answer = true;
    Connect();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(SSHUseCount(), 1);
    EXPECT_TRUE(QString::fromUtf8(ReadFile(KnownHosts()))
                    .startsWith(QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 ").arg(sshd.Port())));
    EXPECT_EQ(QFileInfo(KnownHosts()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                       QFile::WriteOther),
              QFile::Permissions());
    const SshTunnel *tunnel = SSHTunnel();
    ASSERT_NE(tunnel, nullptr);
    EXPECT_EQ(tunnel->ListenAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(tunnel->ListenPort(), localPort);

    // The same values again: no question, one tunnel, two shares; two sessions query in turn.
    Connect();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(SSHUseCount(), 2);
    EXPECT_EQ(SSHTunnel(), tunnel);
    {
        Session first(localPort), second(localPort);
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(first.ServerPort(), Server().port);
            EXPECT_EQ(second.ServerPort(), Server().port);
        }
    }

    DisconnectSSH();
    EXPECT_EQ(SSHUseCount(), 1);
    EXPECT_EQ(Session(localPort).ServerPort(), Server().port);
    DisconnectSSH();
    EXPECT_EQ(SSHUseCount(), 0);
    EXPECT_EQ(SSHTunnel(), nullptr);
    EXPECT_FALSE(Accepts(localPort));
    DisconnectSSH(); // without a tunnel: nothing
    EXPECT_EQ(SSHUseCount(), 0);
}

// Any of the seven values differing, even in case, is another tunnel, refused while one is up.
TEST_F(SshTunnelTest, OtherValuesWhileUpAreRefusedAndLeaveTheTunnelAlone)
{
    Connect(QStringLiteral("secret"));
    const SshTunnel *tunnel = SSHTunnel();
    const QString host = QStringLiteral("127.0.0.1"), user = UserName();
    const int port = sshd.Port(), fwdPort = int(Server().port);
    const QString fwd = Server().host;
    const struct {
        const char *what;
        std::function<void()> call;
    } cases[] = {
        {"password", [&] { ConnectSSH(host, port, localPort, fwd, fwdPort, user, "Secret", HKEY_CURRENT_USER, ""); }},
        {"login", [&] { ConnectSSH(host, port, localPort, fwd, fwdPort, user.toUpper() + "x", "secret", HKEY_CURRENT_USER, ""); }},
        {"SSH host", [&] { ConnectSSH("localhost", port, localPort, fwd, fwdPort, user, "secret", HKEY_CURRENT_USER, ""); }},
        {"SSH port", [&] { ConnectSSH(host, port + 1, localPort, fwd, fwdPort, user, "secret", HKEY_CURRENT_USER, ""); }},
        {"local port", [&] { ConnectSSH(host, port, localPort + 1, fwd, fwdPort, user, "secret", HKEY_CURRENT_USER, ""); }},
        {"forward host", [&] { ConnectSSH(host, port, localPort, fwd + " ", fwdPort, user, "secret", HKEY_CURRENT_USER, ""); }},
        {"forward port", [&] { ConnectSSH(host, port, localPort, fwd, fwdPort + 1, user, "secret", HKEY_CURRENT_USER, ""); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FailureOf(c.call), kCantConnect2SSH);
        EXPECT_EQ(SSHUseCount(), 1);
        EXPECT_EQ(SSHTunnel(), tunnel);
    }
    // Root key and settings key are not compared.
    ConnectSSH(host, port, localPort, fwd, fwdPort, user, "secret", HKEY_LOCAL_MACHINE, "elsewhere");
    EXPECT_EQ(SSHUseCount(), 2);
    EXPECT_EQ(Session(localPort).ServerPort(), Server().port);
}

TEST_F(SshTunnelTest, AnotherHostKeyIsRefusedWithoutAQuestion)
{
    Connect();
    DisconnectSSH();
    ASSERT_EQ(asked.size(), 1u);
    const QByteArray known = ReadFile(KnownHosts());

    const struct {
        const char *key;
        const char *says;
    } cases[] = {{"host_b", "changed"}, {"host_ecdsa", "another type"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        sshd.Start(QLatin1String(c.key));
        const QString message = FailureOf([&] { Connect(); });
        EXPECT_TRUE(message.contains(QLatin1String(c.says))) << message.toStdString();
        EXPECT_TRUE(message.contains(sshd.Fingerprint(QLatin1String(c.key)))) << message.toStdString();
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(SSHUseCount(), 0);
        EXPECT_FALSE(Accepts(localPort));
        EXPECT_EQ(ReadFile(KnownHosts()), known);
    }
}

// A share held over a dead SSH connection does not block the next connect with the same values.
TEST_F(SshTunnelTest, ADeadTunnelIsStartedAgainByTheNextShare)
{
    Connect();
    sshd.Start(QStringLiteral("host_a")); // ends the connection's processes too
    const SshTunnel *tunnel = SSHTunnel();
    for (int i = 0; i < 100 && tunnel->Alive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(tunnel->Alive());
    EXPECT_FALSE(Accepts(localPort));

    Connect();
    EXPECT_EQ(SSHUseCount(), 2);
    ASSERT_NE(SSHTunnel(), nullptr);
    EXPECT_TRUE(SSHTunnel()->Alive());
    EXPECT_EQ(Session(localPort).ServerPort(), Server().port);
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(SshTunnelTest, FailuresLeaveNoTunnel)
{
    // No key the server takes, and a wrong password; the client folder does not exist yet.
    const QString fresh = sshd.Path(QStringLiteral("fresh/.ssh"));
    SetSSHClientDir(fresh);
    const QString denied = FailureOf([&] { Connect(QStringLiteral("not the password")); });
    // The key accepted on the way is kept, in a folder and file of the user only.
    EXPECT_EQ(QFileInfo(fresh).permissions() & 0077, QFile::Permissions());
    EXPECT_EQ(QFileInfo(fresh + QStringLiteral("/known_hosts")).permissions() & 0077, QFile::Permissions());
    EXPECT_TRUE(QFileInfo(fresh + QStringLiteral("/known_hosts")).size() > 0);
    EXPECT_TRUE(denied.contains(QLatin1String("authentication"), Qt::CaseInsensitive)) << denied.toStdString();
    EXPECT_FALSE(denied.contains(QLatin1String("not the password")));
    EXPECT_EQ(SSHUseCount(), 0);
    EXPECT_EQ(SSHTunnel(), nullptr);
    EXPECT_FALSE(Accepts(localPort));

    // The local port in use.
    SetSSHClientDir(sshd.ClientDir());
    asked.clear();
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const QString taken = FailureOf([&] { Connect(QString(), holder.serverPort()); });
    EXPECT_TRUE(taken.contains(QString::number(holder.serverPort()))) << taken.toStdString();
    EXPECT_EQ(SSHUseCount(), 0);
    EXPECT_TRUE(asked.empty()) << "the port is tried before anybody is asked";

    // Nobody listening at the SSH port.
    const int sshPort = sshd.Port();
    sshd.Stop();
    const QString unreachable = FailureOf([&] { Connect(); });
    EXPECT_TRUE(unreachable.contains(QString::number(sshPort))) << unreachable.toStdString();
    EXPECT_EQ(SSHUseCount(), 0);
    EXPECT_FALSE(Accepts(localPort));
}

// Values larger than the channel window and the client backlog, both ways, on two sessions at once.
TEST_F(SshTunnelTest, LargeValuesCrossTheTunnelBothWays)
{
    Connect();
    Session first(localPort), second(localPort);
    const QString big(3 * 1024 * 1024, QLatin1Char('y'));
    for (Session *s : {&first, &second}) {
        DbQuery q(&s->connection.Session());
        q.Open(QStringLiteral("SELECT REPEAT('x', 6000000), LENGTH('%1')").arg(big));
        EXPECT_EQ(q.Length(0), 6000000);
        EXPECT_EQ(q.AsString(1).toInt(), big.size());
    }
}

// A registration on "localhost" with SSH on reaches the far server through the port, not the local
// socket.
TEST_F(SshTunnelTest, LocalhostRegistrationConnectsThroughTheTunnel)
{
    TItemPtr<TMyDatabase> db(CreateMetaObject<TMyDatabase>());
    db->SetHost(QStringLiteral("localhost"));
    db->SetPort(QString::number(localPort));
    db->SetLogin(Server().user);
    db->SetPassword(Server().password);
    db->SSHEnabled = true;
    db->SSHRemoteHost = QStringLiteral("127.0.0.1");
    db->SSHForwardHost = Server().host;
    db->SSHRemotePort = int(Server().port);
    db->SSHLogin = UserName();
    ConnectDatabaseSSH(db.get());
    EXPECT_EQ(SSHUseCount(), 1);
    ASSERT_TRUE(db->Connect());
    DbQuery q(&db->Transaction());
    q.Open(QStringLiteral("SELECT @@port"));
    EXPECT_EQ(q.AsString(0).toUInt(), Server().port);
    q.Close();
    db->Disconnect();
    DisconnectSSH();
    EXPECT_FALSE(Accepts(localPort));
}

} // namespace
