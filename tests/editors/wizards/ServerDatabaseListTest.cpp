// Listing a typed server's databases for the wizards' destination boxes.
#include "editors/wizards/ServerDatabaseList.h"

#include "platform/db/DbConnection.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct ServerDatabaseListTest : ::testing::Test {
    // A fatal failure in SetUp makes gtest skip the test body, so without a server nothing below
    // is run.
    void SetUp() override { ASSERT_TRUE(tidewell::test::HaveServer()); }
    tidewell::test::TestDatabase db;
    DbConnection connection;
};

TEST_F(ServerDatabaseListTest, ListsWithoutOpeningADatabaseAndDisconnects)
{
    const tidewell::test::ServerSettings s = tidewell::test::Server();
    // With the flag set, a login would try to open this missing database and fail. A filled list
    // therefore proves that the call dropped the flag first.
    connection.SetDatabase(QStringLiteral("no_such_database_here"));
    connection.SetClientFlag(dbcfConnectWithDb, true);
    const QStringList names = ListServerDatabases(connection, s.host, QString::number(s.port), s.user, s.password);
    EXPECT_TRUE(names.contains(db.name())) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("information_schema")));
    EXPECT_FALSE(connection.HasClientFlag(dbcfConnectWithDb)) << "a missing database name must not fail the list";
    EXPECT_FALSE(connection.Connected());
}

TEST_F(ServerDatabaseListTest, AFailedLoginGivesAnEmptyListAndLongTextsAreCut)
{
    const tidewell::test::ServerSettings s = tidewell::test::Server();
    // The old entry shows that the empty list was returned by the call and was not simply left
    // from the start.
    QStringList names{QStringLiteral("stale")};
    EXPECT_NO_THROW(names = ListServerDatabases(connection, s.host, QString::number(s.port), s.user,
                                                s.password + QStringLiteral("-wrong")));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(connection.Connected());

    // Each of the four texts has 300 characters and must arrive in the connection as 255. They can
    // be read there even though the login failed.
    const QString longText(300, QLatin1Char('x'));
    names = ListServerDatabases(connection, longText, longText, longText, longText);
    EXPECT_TRUE(names.isEmpty());
    for (const QString &text : {connection.Host(), connection.Port(), connection.Login(), connection.Password()})
        EXPECT_EQ(text.size(), 255);
}

} // namespace
