#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <mysql.h>

#include <memory>
#include <optional>
#include <vector>

namespace tidewell::test {

// A function a test runs in a child process: "<test program> --tidewell-child NAME ARGS...".
using ChildMain = int (*)(const QStringList &args);
bool RegisterChild(const char *name, ChildMain fn);
#define TIDEWELL_TEST_CHILD(name, fn) \
    static const bool tidewell_child_##name = ::tidewell::test::RegisterChild(#name, fn)

// The path of the running test program, for starting children.
QString TestProgram();
// A folder private to this test program run, removed at its end.
QString ScratchDir();
// Writes Bytes to a new file at Path (the test fails when it cannot) and gives back the path.
QString WriteFile(const QString &Path, const QByteArray &Bytes);

// While alive, the process works in a new empty folder (the one it had comes back at the end), so a
// file dialog that opened in the working folder shows it. Home() is where a user's file dialogs
// start: the documents folder, the home folder without one.
class ElsewhereWorkingFolder
{
public:
    ElsewhereWorkingFolder();
    ~ElsewhereWorkingFolder();
    ElsewhereWorkingFolder(const ElsewhereWorkingFolder &) = delete;
    ElsewhereWorkingFolder &operator=(const ElsewhereWorkingFolder &) = delete;
    static QString Home();

private:
    QString m_was;
    QTemporaryDir m_folder;
};

// The private server that scripts/test starts. Without it the calling test fails.
struct ServerSettings {
    QString host;
    unsigned port = 0;
    QString user;
    QString password;
    QString socket;
};
bool HaveServer();
ServerSettings Server();

// A fresh database on the test server (or on another server) for one fixture, dropped again by the
// destructor.
class TestDatabase
{
public:
    TestDatabase();
    explicit TestDatabase(const ServerSettings &server);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    const QString &name() const { return m_name; }
    // Runs statements on the fixture's own administrative connection (database selected);
    // a refused statement fails the test with the server's text.
    void exec(const QString &sql);
    // The first column of every row of a query.
    QStringList column(const QString &sql);
    QString scalar(const QString &sql);
    // Every row of a query, its columns joined by "|" (NULL as "<NULL>").
    QStringList rows(const QString &sql);
    MYSQL *handle() const { return m_mysql; }
    // A new administrative connection, after the server was restarted under the old one.
    void reconnect();

private:
    MYSQL *m_mysql = nullptr;
    QString m_name;
    ServerSettings m_server;
};

// mysql.func is one table for the whole server, shared by every test program run against it. A
// test that copies every function of the server and creates them again must not meet another test's
// stand-in row, whose library does not exist: stand-in rows are made under the shared lock, such a
// copy holds it alone.
class ServerFunctionsLock
{
public:
    enum class Mode { Shared, Exclusive };
    explicit ServerFunctionsLock(Mode mode);
    ~ServerFunctionsLock();
    ServerFunctionsLock(const ServerFunctionsLock &) = delete;
    ServerFunctionsLock &operator=(const ServerFunctionsLock &) = delete;

private:
    Mode m_mode;
};

// A row of mysql.func standing for a loaded function whose library the server need not have (the
// server lists it without loading anything); removed again by the destructor.
class StandInFunction
{
public:
    StandInFunction(TestDatabase &db, const QString &name, int ret, const QString &library, const QString &type);
    ~StandInFunction();
    StandInFunction(const StandInFunction &) = delete;
    StandInFunction &operator=(const StandInFunction &) = delete;
    const QString &name() const { return m_name; }

private:
    ServerFunctionsLock m_lock{ServerFunctionsLock::Mode::Shared};
    TestDatabase &m_db;
    QString m_name;
};

// A plain client connection to the test server (no database selected); nullptr on failure.
MYSQL *ConnectRaw(const QString &database = QString());
MYSQL *ConnectRaw(const ServerSettings &server, const QString &database);

// Every object of the database as "KIND name: text", its CREATE text as the server shows it to a
// session in the database, DEFINER clauses left out: tables, views, stored routines, triggers and
// events, each kind by name.
QStringList ObjectDefinitions(TestDatabase &database);
// "table: checksum" of each table of the database (CHECKSUM TABLE ... EXTENDED).
QStringList TableChecksums(TestDatabase &database);

} // namespace tidewell::test
