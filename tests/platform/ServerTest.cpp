/*
 * Connects to the test server through the MySQL client API, checks that the connection runs over
 * TCP on the loopback address, and reads the server's version, which must name MariaDB.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(TestServer, AnswersOverTcpWithTheClientLibrary)
{
    ASSERT_TRUE(tidewell::test::HaveServer()) << "scripts/test starts the server these tests need";
    MYSQL *m = tidewell::test::ConnectRaw();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(mysql_get_host_info(m), std::string("127.0.0.1 via TCP/IP"));
    ASSERT_EQ(mysql_query(m, "SELECT VERSION()"), 0) << mysql_error(m);
    MYSQL_RES *r = mysql_store_result(m);
    ASSERT_NE(r, nullptr);
    MYSQL_ROW row = mysql_fetch_row(r);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(QString::fromUtf8(row[0]).contains("MariaDB")) << row[0];
    mysql_free_result(r);
    mysql_close(m);
}
