/*
 * Gives the server windows the steps they share for choosing a server and pointing a TMyHost at
 * it. Entries are address text made by ServerAddressOf, and the same text is compared later to
 * find the registration whose tunnel leads there. CopyLoginToHost supplies a login, PointHostAt
 * changes only the address, and SameServerLogin then tells whether the two still belong together.
 * BindServerTunnel hooks the connection so that a tunnel share is taken before connecting and
 * given back afterwards.
 */
#include "editors/server/ServerHost.h"

#include "model/MySQLMeta.h"
#include "shell/CommonFuncs.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/SSHFwd.h"

#include <memory>

QStringList ServerChoiceItems()
{
    // The prompt takes index 0, so an index above 0 means a real server.
    QStringList items{FormatMessage(QStringLiteral("(%s)"),
                                    {GetLocalizedMessage(QStringLiteral("sSelectTheServer"), QStringLiteral("Select the server"))})};
    if (const TMyDatabases *databases = RegisteredDatabases()) {
        TStringList servers;
        databases->GetServerList(&servers, AppSettings().GetShowDefPort());
        for (int i = 0; i < servers.Count(); ++i)
            items << servers[i];
    }
    return items;
}

QIcon ServerChoiceIcon(int Index)
{
    return Index > 0 ? ObjectImageIcon(ObjectImage::Host) : QIcon();
}

QString ServerAddressOf(const TMyDatabase *Database)
{
    return Database ? FormatHostAndPort(Database->GetHost(), Database->GetPort()) : QString();
}

TMyDatabase *RegisteredOrNull(TMyDatabase *Database)
{
    const TMyDatabases *databases = RegisteredDatabases();
    // Only pointer values are compared, so Database itself is not read and may point to a
    // registration that is already gone.
    for (int i = 0; Database && databases && i < databases->Count(); ++i)
        if (databases->GetItem(i) == Database)
            return Database;
    return nullptr;
}

void CopyLoginToHost(const TMyDatabase *Database, TMyHost &Host)
{
    Host.Disconnect();
    Host.SetHost(Database->GetHost());
    Host.SetPort(Database->GetPort());
    Host.SetLogin(Database->GetLogin());
    Host.SetPassword(Database->ConnectPassword());
}

// Login and password stay as they were, so SameServerLogin can then test them against the new
// address.
void PointHostAt(TMyHost &Host, const QString &Address)
{
    Host.SetHost(ExtractHostName(Address));
    Host.SetPort(ExtractHostPort(Address));
}

bool SameServerLogin(const TMyDatabase *Database, const TMyHost &Host)
{
    // A blank port counts as the default: "" and " 3306 " both compare as "3306".
    const auto port = [](const QString &Port) { return Port.trimmed().isEmpty() ? QStringLiteral("3306") : Port.trimmed(); };
    return Database && Database->GetHost() == Host.GetHost() && port(Database->GetPort()) == port(Host.GetPort())
           && Database->GetLogin() == Host.GetLogin() && Database->ConnectPassword() == Host.GetPassword();
}

TMyDatabase *TunnelRegistration(const QString &Address, TMyDatabase *Preferred)
{
    if (Address.isEmpty())
        return nullptr;
    // This must come before the first read through Preferred, which may have been deleted
    // meanwhile.
    Preferred = RegisteredOrNull(Preferred);
    if (Preferred && Preferred->SSHEnabled && ServerAddressOf(Preferred) == Address)
        return Preferred;
    const TMyDatabases *databases = RegisteredDatabases();
    for (int i = 0; databases && i < databases->Count(); ++i) {
        TMyDatabase *database = databases->GetItem(i);
        if (database->SSHEnabled && ServerAddressOf(database) == Address)
            return database;
    }
    return nullptr;
}

void BindServerTunnel(TMyHost &Host, std::function<TMyDatabase *()> Resolve)
{
    // Both handlers share this flag, which outlives the call and records whether this connection
    // holds a tunnel share.
    auto taken = std::make_shared<bool>(false);
    DbConnection &connection = Host.Connection();
    connection.BeforeConnect = [taken, Resolve = std::move(Resolve)](DbConnection &Connection) {
        const TMyDatabase *registration = Resolve ? Resolve() : nullptr;
        // A forwarded port must be reached by TCP, never by the local socket of "localhost".
        Connection.SetForceTcp(registration != nullptr);
        if (!registration)
            return;
        // A failing tunnel raises here and takes no share; the connection then does not open.
        ConnectDatabaseSSH(registration);
        *taken = true;
    };
    connection.AfterDisconnect = [taken](DbConnection &) {
        // The flag is cleared as it is read, so a repeated disconnect notice gives the share back
        // only once.
        if (std::exchange(*taken, false))
            DisconnectSSH();
    };
}
