/*
 * Keeps one shared SSH tunnel in a single state record and counts its holders. ConnectSSH compares
 * a request with the current target, starts or restarts the tunnel through StartTunnel and adds a
 * share; DisconnectSSH takes one off and drops the tunnel with the last. The setters change only
 * the record, so a new folder, time-out or question takes effect at the next start, not in a
 * running tunnel.
 */
#include "shell/SSHFwd.h"

#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "platform/db/DbSession.h"
#include "shell/LocalizedMessage.h"

#include <memory>

namespace {

struct TSSHState {
    int UseCount = 0;
    // The current tunnel's values, compared exactly (case-sensitive) with a new request's.
    TSshTunnelTarget Current;
    // Can be null while UseCount is above 0: a failed restart drops the object but leaves the
    // shares, and the next matching ConnectSSH tries again.
    std::unique_ptr<SshTunnel> Tunnel;
    int Port = 22;
    QString ClientDir;
    int Timeout = 20;
    TSshHostKeyQuestion Question;
};

TSSHState &State()
{
    static TSSHState state;
    return state;
}

bool AskHostKey(const TSshHostKeyInfo &Info)
{
    const QString pattern = GetLocalizedMessage(
        QStringLiteral("sSSHUnknownHostKey"),
        QStringLiteral("The SSH host %s is not known yet.\r\nIts %s key has the fingerprint\r\n%s\r\n\r\n"
                       "Do you trust this host and want its key remembered?"));
    return ConfirmYesNo(FormatMessage(pattern, {Info.Host, Info.KeyType, Info.Fingerprint}));
}

// A connection to the tunnel's local port goes on to the forward host: a failed one names it.
QString TunnelRoute(const QString &Host, unsigned Port)
{
    const TSSHState &st = State();
    const bool loopback = Host == QLatin1String("127.0.0.1") || Host == QLatin1String("localhost") ||
                          Host == QLatin1String("::1") || Host.isEmpty();
    // A direct connection gets an empty route. With local port 3307, localhost:3307 is described
    // as tunnelled and localhost:3306 is not.
    if (st.UseCount <= 0 || !loopback || int(Port) != st.Current.LocalPort)
        return {};
    return QStringLiteral("through the SSH tunnel of %1 to %2, port %3")
        .arg(st.Current.SshHost, st.Current.ForwardHost)
        .arg(st.Current.ForwardPort);
}

void StartTunnel(TSSHState &St, const TSshTunnelTarget &Target)
{
    SetConnectRoute(TunnelRoute);
    TSshTunnelParams p;
    static_cast<TSshTunnelTarget &>(p) = Target;
    p.SshDir = St.ClientDir;
    p.TimeoutSec = St.Timeout;
    if (!St.Tunnel)
        St.Tunnel = std::make_unique<SshTunnel>();
    try {
        St.Tunnel->Start(p, St.Question ? St.Question : TSshHostKeyQuestion(AskHostKey));
    } catch (...) {
        St.Tunnel.reset();
        throw;
    }
}

} // namespace

int SSHPort()
{
    return State().Port;
}

void SetSSHPort(int Port)
{
    State().Port = Port;
}

QString CantConnect2SSHMessage()
{
    return GetLocalizedMessage(QStringLiteral("sCantConnect2SSH"),
                               QStringLiteral("Can't connect to several SSH hosts at once. \r\nPlease disconnect "
                                              "from all databases those use \r\nSSH connection and try again."));
}

void ConnectSSH(const QString &SSHHost, int SSHPort, int LocalPort, const QString &ForwardHost, int ForwardPort,
                const QString &Login, const QString &Password, RegistryRoot RootKey, const QString &RegistryKey)
{
    Q_UNUSED(RootKey)
    Q_UNUSED(RegistryKey)
    TSSHState &st = State();
    const TSshTunnelTarget values{SSHHost, SSHPort, LocalPort, ForwardHost, ForwardPort, Login, Password};
    if (st.UseCount > 0) {
        if (!(values == st.Current))
            throw Exception(CantConnect2SSHMessage());
        // A dead shared tunnel would fail every database that uses it: start it again. On failure
        // the shares stay as they are, to be given back by their holders.
        if (!st.Tunnel || !st.Tunnel->Alive())
            StartTunnel(st, values);
        ++st.UseCount;
        return;
    }
    // Count and target are set only after the start succeeded: if StartTunnel throws, UseCount
    // stays 0 and the next request may name another target.
    StartTunnel(st, values);
    st.UseCount = 1;
    st.Current = values;
}

void DisconnectSSH()
{
    TSSHState &st = State();
    if (st.UseCount >= 2) {
        --st.UseCount;
        return;
    }
    // Counts 1 and 0 both end here, so a surplus call cannot push the count below zero.
    st.UseCount = 0;
    st.Current = TSshTunnelTarget{};
    st.Tunnel.reset();
}

void ConnectDatabaseSSH(const TMyDatabase *Database)
{
    bool ok = false;
    // Blanks around the number are dropped: " 3307 " gives 3307, an empty text gives 3306.
    int port = Database->GetPort().trimmed().toInt(&ok);
    if (!ok)
        port = 3306;
    // SSHRemoteHost is the SSH server, but SSHRemotePort is the port on the forward host; the
    // database's own port becomes the tunnel's local port.
    ConnectSSH(Database->SSHRemoteHost, SSHPort(), port, Database->SSHForwardHost, Database->SSHRemotePort,
               Database->SSHLogin, Database->SSHPassword, HKEY_CURRENT_USER, QString::fromLatin1(SSH_KEY));
}

int SSHUseCount()
{
    return State().UseCount;
}

const SshTunnel *SSHTunnel()
{
    return State().Tunnel.get();
}

void SetSSHHostKeyQuestion(TSshHostKeyQuestion Question)
{
    State().Question = std::move(Question);
}

void SetSSHClientDir(const QString &Dir)
{
    State().ClientDir = Dir;
}

void SetSSHTimeout(int Seconds)
{
    State().Timeout = Seconds;
}
