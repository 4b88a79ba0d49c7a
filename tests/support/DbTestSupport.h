#pragma once

#include <QString>

class DbConnection;

namespace tidewell::test {

// Fills a connection's parameters with the test server's address and account (database optional).
void ConfigureConnection(DbConnection &connection, const QString &database = QString());

} // namespace tidewell::test
