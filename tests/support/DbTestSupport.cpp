/*
 * Passes the test server's settings to a connection through its setters, without opening it.
 */
#include "tests/support/DbTestSupport.h"

#include "platform/db/DbConnection.h"
#include "tests/support/TestSupport.h"

namespace tidewell::test {

void ConfigureConnection(DbConnection &connection, const QString &database)
{
    const ServerSettings s = Server();
    connection.SetHost(s.host);
    connection.SetPort(QString::number(s.port));
    connection.SetLogin(s.user);
    connection.SetPassword(s.password);
    connection.SetDatabase(database);
    // Set both ways, so a reused connection without a database loses the flag.
    connection.SetClientFlag(dbcfConnectWithDb, !database.isEmpty());
}

} // namespace tidewell::test
