/*
 * Reads a server's database names through a connection lent by the caller. Connection keeps the
 * given settings with dbcfConnectWithDb off, so a caller that needs a database opened must turn it
 * on again.
 */
#include "editors/wizards/ServerDatabaseList.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"

namespace {

constexpr int kMaxConnectionText = 255;

} // namespace

QStringList ListServerDatabases(DbConnection &Connection, const QString &Host, const QString &Port,
                                const QString &Login, const QString &Password)
{
    QStringList names;
    Connection.SetHost(Host.left(kMaxConnectionText));
    Connection.SetPort(Port.left(kMaxConnectionText));
    Connection.SetLogin(Login.left(kMaxConnectionText));
    Connection.SetPassword(Password.left(kMaxConnectionText));
    Connection.SetClientFlag(dbcfConnectWithDb, false);
    try {
        if (Connection.Connect()) {
            // Scoped to this block, so the query is gone before the connection closes.
            DbQuery query(&Connection.Session());
            for (query.Open(QStringLiteral("SHOW DATABASES;")); !query.Eof(); query.Next())
                names << query.AsString(0);
            query.Close();
        }
    } catch (...) {
        // The box offers what the server gave; a wrong login just leaves it short.
    }
    // A separate try, so a failed listing still disconnects and a failed disconnect keeps the
    // names.
    try {
        if (Connection.Connected())
            Connection.Disconnect();
    } catch (...) {
    }
    return names;
}
