#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <unistd.h>

namespace tidewell::test {

QString TestProgram()
{
    return QCoreApplication::applicationFilePath();
}

QString ScratchDir()
{
    return qEnvironmentVariable("TIDEWELL_TEST_SCRATCH");
}

bool HaveServer()
{
    return !qEnvironmentVariableIsEmpty("TIDEWELL_TEST_PORT");
}

ServerSettings Server()
{
    ServerSettings s;
    if (!HaveServer()) {
        ADD_FAILURE() << "No test server: run the tests through scripts/test, which starts one";
        return s;
    }
    s.host = qEnvironmentVariable("TIDEWELL_TEST_HOST", QStringLiteral("127.0.0.1"));
    s.port = qEnvironmentVariable("TIDEWELL_TEST_PORT").toUInt();
    s.user = qEnvironmentVariable("TIDEWELL_TEST_USER");
    s.password = qEnvironmentVariable("TIDEWELL_TEST_PASSWORD");
    s.socket = qEnvironmentVariable("TIDEWELL_TEST_SOCKET");
    return s;
}

MYSQL *ConnectRaw(const QString &database)
{
    const ServerSettings s = Server();
    if (!s.port)
        return nullptr;
    MYSQL *m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray host = s.host.toUtf8(), user = s.user.toUtf8(), pass = s.password.toUtf8(),
                     db = database.toUtf8();
    if (!mysql_real_connect(m, host.constData(), user.constData(), pass.constData(),
                            database.isEmpty() ? nullptr : db.constData(), s.port, nullptr,
                            CLIENT_MULTI_STATEMENTS)) {
        ADD_FAILURE() << "Cannot connect to the test server: " << mysql_error(m);
        mysql_close(m);
        return nullptr;
    }
    return m;
}

namespace {
void runAll(MYSQL *m, const QString &sql)
{
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), q.size()) != 0) {
        ADD_FAILURE() << "Statement refused: " << mysql_error(m) << "\n" << q.constData();
        return;
    }
    do {
        if (MYSQL_RES *r = mysql_store_result(m))
            mysql_free_result(r);
    } while (mysql_next_result(m) == 0);
    if (mysql_errno(m))
        ADD_FAILURE() << "Statement refused: " << mysql_error(m) << "\n" << q.constData();
}
} // namespace

TestDatabase::TestDatabase()
{
    static int counter = 0;
    m_name = QStringLiteral("tw_%1_%2_%3")
                 .arg(::getpid())
                 .arg(++counter)
                 .arg(QRandomGenerator::global()->bounded(100000));
    m_mysql = ConnectRaw();
    if (!m_mysql)
        return;
    runAll(m_mysql, QStringLiteral("CREATE DATABASE `%1`").arg(m_name));
    mysql_select_db(m_mysql, m_name.toUtf8().constData());
}

TestDatabase::~TestDatabase()
{
    if (!m_mysql)
        return;
    runAll(m_mysql, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
    mysql_close(m_mysql);
}

void TestDatabase::exec(const QString &sql)
{
    ASSERT_NE(m_mysql, nullptr);
    runAll(m_mysql, sql);
}

QStringList TestDatabase::column(const QString &sql)
{
    QStringList out;
    if (!m_mysql) {
        ADD_FAILURE() << "No connection";
        return out;
    }
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m_mysql, q.constData(), q.size()) != 0) {
        ADD_FAILURE() << "Query refused: " << mysql_error(m_mysql) << "\n" << q.constData();
        return out;
    }
    MYSQL_RES *r = mysql_store_result(m_mysql);
    if (!r)
        return out;
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        unsigned long *len = mysql_fetch_lengths(r);
        out << (row[0] ? QString::fromUtf8(row[0], int(len[0])) : QString());
    }
    mysql_free_result(r);
    return out;
}

QString TestDatabase::scalar(const QString &sql)
{
    const QStringList c = column(sql);
    return c.isEmpty() ? QString() : c.first();
}

} // namespace tidewell::test
