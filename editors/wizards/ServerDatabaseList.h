#pragma once

#include <QStringList>

class DbConnection;

// Lists the databases of a server typed into a wizard (one that need not be registered): the
// host, port, login and password (each cut to 255 characters) go to Connection, which connects
// without opening a database, runs SHOW DATABASES and disconnects again. A failure to connect or
// to list is not reported: the list holds what was read before it.
QStringList ListServerDatabases(DbConnection &Connection, const QString &Host, const QString &Port,
                                const QString &Login, const QString &Password);
