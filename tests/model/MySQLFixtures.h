/*
 * Shared helpers for the MySQL model tests. The Configure functions copy the test server's address
 * and account into a registration or host object, without connecting. The classes undo in their
 * destructors what their constructors set up, so a test that leaves early on a failed assertion
 * still cleans up.
 */
#pragma once

#include "model/MySQLMeta.h"
#include "platform/db/DbMonitor.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <functional>
#include <ostream>

// Fills a registration with the test server's address and account.
inline void ConfigureRegistration(TMyDatabase *db, const QString &database, const tidewell::test::ServerSettings &s)
{
    db->SetHost(s.host);
    db->SetPort(QString::number(s.port));
    db->SetLogin(s.user);
    db->SetPassword(s.password);
    db->SetName(database);
}

// Takes the settings from the test server itself, where the overload above is handed them. Without
// a database argument the name is set to an empty string.
inline void ConfigureRegistration(TMyDatabase *db, const QString &database = QString())
{
    const tidewell::test::ServerSettings s = tidewell::test::Server();
    db->SetHost(s.host);
    db->SetPort(QString::number(s.port));
    db->SetLogin(s.user);
    db->SetPassword(s.password);
    db->SetName(database);
}

inline void ConfigureHost(TMyHost &host)
{
    const tidewell::test::ServerSettings s = tidewell::test::Server();
    host.SetHost(s.host);
    host.SetPort(QString::number(s.port));
    host.SetLogin(s.user);
    host.SetPassword(s.password);
}

// The statements the monitor sees while the object lives.
class MonitorLog
{
public:
    MonitorLog()
    {
        // The callback holds this object's address, which is why copying is deleted and the
        // destructor must unsubscribe.
        m_id = DbMonitor::Instance().Subscribe([this](const DbMonitorEvent &e) { statements << e.Sql; });
    }
    ~MonitorLog() { DbMonitor::Instance().Unsubscribe(m_id); }
    MonitorLog(const MonitorLog &) = delete;
    MonitorLog &operator=(const MonitorLog &) = delete;

    // The statements that are not session operations.
    QStringList Sent() const
    {
        // Compared as whole texts: "COMMIT" is left out, while a longer statement containing that
        // word stays.
        static const QStringList operations{"CONNECT", "DISCONNECT", "BEGIN", "COMMIT", "ROLLBACK"};
        QStringList out;
        for (const QString &s : statements)
            if (!operations.contains(s))
                out << s;
        return out;
    }

    QStringList statements;

private:
    int m_id = 0;
};

// Installs a login dialog for one test and removes it again.
struct LoginDialogScope {
    explicit LoginDialogScope(TLoginDialog dialog) { SetLoginDialog(std::move(dialog)); }
    // Sets an empty dialog and does not restore an earlier one, so scopes should not be nested.
    ~LoginDialogScope() { SetLoginDialog({}); }
};

// An account of the test server made for one test and dropped after it.
class TestAccount
{
public:
    TestAccount(tidewell::test::TestDatabase &db, const QString &suffix, const QString &password)
        : m_db(db), m_name(db.name() + suffix), m_password(password)
    {
        db.exec(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%2'").arg(m_name, m_password));
    }
    ~TestAccount() { m_db.exec(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(m_name)); }
    TestAccount(const TestAccount &) = delete;
    TestAccount &operator=(const TestAccount &) = delete;

    const QString &name() const { return m_name; }
    const QString &password() const { return m_password; }

private:
    // Used again by the destructor, so the database object must outlive the account.
    tidewell::test::TestDatabase &m_db;
    QString m_name;
    QString m_password;
};
