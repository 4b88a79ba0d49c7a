#pragma once

// What the server windows (server properties, user manager) share: the list of servers they
// offer, how their own host object is pointed at one and whether it must ask for the login, and
// the SSH tunnel of a registration that reaches its server through one.

#include <QIcon>
#include <functional>
#include <QString>
#include <QStringList>

class TMyDatabase;
class TMyHost;

// "(Select the server)" (localized), then the servers of the registered databases (the host alone
// for port 3306 unless the ShowDefPort option is on).
QStringList ServerChoiceItems();
// The picture of a server entry: the host image for every entry but the first.
QIcon ServerChoiceIcon(int Index);
// The entry of a database's server in such a list: FormatHostAndPort of its host and port.
QString ServerAddressOf(const TMyDatabase *Database);

// Database while it is still registered, else nullptr (a window outlives a registration deleted
// meanwhile).
TMyDatabase *RegisteredOrNull(TMyDatabase *Database);

// Host, port, login and password of Database copied into Host (disconnecting it first).
void CopyLoginToHost(const TMyDatabase *Database, TMyHost &Host);
// Host's host and port from a server entry ("host" or "host:port", port 3306 when none).
void PointHostAt(TMyHost &Host, const QString &Address);
// True when Database has exactly the host, port, login and password Host holds: the window may
// then connect with them unasked.
bool SameServerLogin(const TMyDatabase *Database, const TMyHost &Host);

// The registration through whose SSH tunnel a server entry is reached: Preferred when it uses a
// tunnel and is of that entry, else the first registered database of that entry that uses one;
// nullptr when the entry is reached directly.
TMyDatabase *TunnelRegistration(const QString &Address, TMyDatabase *Preferred);

// Makes Host's connection reach its server through the tunnel of the registration that Resolve
// names at each connect (none: directly): the tunnel is taken (ConnectSSH with the registration's
// values) before the connection opens and given back when it closes or fails to open. Its host
// and port alone may name another server on this machine, which would then get the login.
void BindServerTunnel(TMyHost &Host, std::function<TMyDatabase *()> Resolve);
