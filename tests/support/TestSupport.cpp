#include "tests/support/TestSupport.h"

#include <QFile>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tidewell::test {

QString TestProgram()
{
    return QCoreApplication::applicationFilePath();
}

// main sets this variable for a test run but returns earlier for a child process, so a child that
// inherits the environment works in its parent's folder.
QString ScratchDir()
{
    return qEnvironmentVariable("TIDEWELL_TEST_SCRATCH");
}

QString WriteFile(const QString &Path, const QByteArray &Bytes)
{
    QFile file(Path);
    // The flush belongs to the check: QFile buffers, so a full disk may show only when the bytes
    // leave the buffer. The path is returned even after a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(Bytes) != Bytes.size() || !file.flush())
        ADD_FAILURE() << "cannot write " << Path.toStdString() << ": " << file.errorString().toStdString();
    return Path;
}

ElsewhereWorkingFolder::ElsewhereWorkingFolder() : m_was(QDir::currentPath())
{
    if (!m_folder.isValid() || !QDir::setCurrent(m_folder.path()))
        ADD_FAILURE() << "cannot work in a new folder";
}

ElsewhereWorkingFolder::~ElsewhereWorkingFolder()
{
    // The members are destroyed after this body, so the process has left the temporary folder
    // before QTemporaryDir removes it.
    QDir::setCurrent(m_was);
}

QString ElsewhereWorkingFolder::Home()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt can name a documents folder that does not exist, hence the test on disk before it is
    // used.
    return QDir(QFileInfo(documents).isDir() ? documents : QDir::homePath()).absolutePath();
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
        // These settings still have port 0, which ConnectRaw takes as "no server" and answers with
        // nullptr.
        return s;
    }
    // The default is a numeric address because the MySQL client takes the name "localhost" to mean
    // the Unix socket and would then ignore the port.
    s.host = qEnvironmentVariable("TIDEWELL_TEST_HOST", QStringLiteral("127.0.0.1"));
    s.port = qEnvironmentVariable("TIDEWELL_TEST_PORT").toUInt();
    s.user = qEnvironmentVariable("TIDEWELL_TEST_USER");
    s.password = qEnvironmentVariable("TIDEWELL_TEST_PASSWORD");
    s.socket = qEnvironmentVariable("TIDEWELL_TEST_SOCKET");
    return s;
}

MYSQL *ConnectRaw(const QString &database)
{
    return ConnectRaw(Server(), database);
}

MYSQL *ConnectRaw(const ServerSettings &s, const QString &database)
{
    // Server() has already failed the test when it found no server, so no second failure is added
    // here.
    if (!s.port)
        return nullptr;
    MYSQL *m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // Named arrays keep the converted bytes alive for the whole connect call, which gets only
    // pointers into them.
    const QByteArray host = s.host.toUtf8(), user = s.user.toUtf8(), pass = s.password.toUtf8(),
                     db = database.toUtf8();
    // A null database name connects without selecting one. CLIENT_MULTI_STATEMENTS lets a single
    // exec() carry several statements separated by semicolons.
    if (!mysql_real_connect(m, host.constData(), user.constData(), pass.constData(),
                            database.isEmpty() ? nullptr : db.constData(), s.port, nullptr,
                            CLIENT_MULTI_STATEMENTS)) {
        // The error text belongs to the handle, so it is read before mysql_close frees it.
        ADD_FAILURE() << "Cannot connect to the test server: " << mysql_error(m);
        mysql_close(m);
        return nullptr;
    }
    return m;
}

namespace {
// Sends the text as one batch. The first check sees only a refusal of the first statement; those
// after it run, and can fail, while the results are being fetched.
void runAll(MYSQL *m, const QString &sql)
{
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), q.size()) != 0) {
        ADD_FAILURE() << "Statement refused: " << mysql_error(m) << "\n" << q.constData();
        return;
    }
    // Each result has to be fetched and freed, even if nobody wants it, or the next command on
    // this connection fails as out of sync.
    do {
        if (MYSQL_RES *r = mysql_store_result(m))
            mysql_free_result(r);
    } while (mysql_next_result(m) == 0);
    // mysql_next_result ends the loop both when nothing is left (-1) and on an error (above 0);
    // the error number tells the two apart.
    if (mysql_errno(m))
        ADD_FAILURE() << "Statement refused: " << mysql_error(m) << "\n" << q.constData();
}
} // namespace

TestDatabase::TestDatabase() : TestDatabase(Server()) {}

TestDatabase::TestDatabase(const ServerSettings &server) : m_server(server)
{
    static int counter = 0;
    // Yields names such as tw_4711_2_90210. The process id separates programs that run side by
    // side, the counter separates databases within one program, and the random part helps when a
    // process id comes round again.
    m_name = QStringLiteral("tw_%1_%2_%3")
                 .arg(::getpid())
                 .arg(++counter)
                 .arg(QRandomGenerator::global()->bounded(100000));
    // Connects without a database, since the new one does not exist yet; it is selected once it
    // has been created.
    m_mysql = ConnectRaw(server, QString());
    if (!m_mysql)
        return;
    runAll(m_mysql, QStringLiteral("CREATE DATABASE `%1`").arg(m_name));
    mysql_select_db(m_mysql, m_name.toUtf8().constData());
}

TestDatabase::~TestDatabase()
{
    if (!m_mysql)
        return;
    // IF EXISTS allows for a test that has dropped the database itself.
    runAll(m_mysql, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
    mysql_close(m_mysql);
}

// Replaces the handle, so a pointer taken from handle() earlier must not be used afterwards. If
// connecting fails the handle is null and the destructor drops nothing.
void TestDatabase::reconnect()
{
    if (m_mysql)
        mysql_close(m_mysql);
    m_mysql = ConnectRaw(m_server, m_name);
    if (!m_mysql)
        ADD_FAILURE() << "No connection to the test server again";
}

void TestDatabase::exec(const QString &sql)
{
    // A failed ASSERT returns from exec() only; the calling test runs on.
    ASSERT_NE(m_mysql, nullptr);
    runAll(m_mysql, sql);
}

namespace {
// The stored result of a query; nullptr when it has none, or when it was refused (the test fails
// with the server's text).
MYSQL_RES *StoredResult(MYSQL *m, const QString &sql)
{
    if (!m) {
        ADD_FAILURE() << "No connection";
        return nullptr;
    }
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), q.size()) != 0) {
        ADD_FAILURE() << "Query refused: " << mysql_error(m) << "\n" << q.constData();
        return nullptr;
    }
    // The caller owns the result and must free it.
    return mysql_store_result(m);
}
} // namespace

QStringList TestDatabase::column(const QString &sql)
{
    QStringList out;
    MYSQL_RES *r = StoredResult(m_mysql, sql);
    if (!r)
        return out;
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        // The lengths hold for the row just fetched, so they are asked for again each time. They
        // also keep values with zero bytes whole.
        unsigned long *len = mysql_fetch_lengths(r);
        // NULL becomes a null QString, which compares equal to an empty text; rows() keeps the two
        // apart.
        out << (row[0] ? QString::fromUtf8(row[0], int(len[0])) : QString());
    }
    mysql_free_result(r);
    return out;
}

// No row and a NULL value both come back as a null QString.
QString TestDatabase::scalar(const QString &sql)
{
    const QStringList c = column(sql);
    return c.isEmpty() ? QString() : c.first();
}

QStringList TestDatabase::rows(const QString &sql)
{
    QStringList out;
    MYSQL_RES *r = StoredResult(m_mysql, sql);
    if (!r)
        return out;
    const unsigned count = mysql_num_fields(r);
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        unsigned long *len = mysql_fetch_lengths(r);
        QStringList cells;
        for (unsigned i = 0; i < count; ++i)
            cells << (row[i] ? QString::fromUtf8(row[i], int(len[i])) : QStringLiteral("<NULL>"));
        out << cells.join(QLatin1Char('|'));
    }
    mysql_free_result(r);
    return out;
}

namespace {
// A backtick within the name is doubled: a`b becomes `a``b`.
QString Quoted(const QString &name)
{
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}
} // namespace

QStringList ObjectDefinitions(TestDatabase &database)
{
    // "kind|name" of every object, then the column of SHOW CREATE that holds its text.
    QStringList objects;
    // A row reads "orders|BASE TABLE" or "recent|VIEW" and turns into "TABLE|orders" or
    // "VIEW|recent".
    for (const QString &row : database.rows(QStringLiteral("SHOW FULL TABLES")))
        objects << (row.section(QLatin1Char('|'), 1) == QLatin1String("VIEW") ? QStringLiteral("VIEW|")
                                                                                : QStringLiteral("TABLE|"))
                       + row.section(QLatin1Char('|'), 0, 0);
    // These rows already have the wanted form, such as "PROCEDURE|name".
    objects << database.rows(QStringLiteral("SELECT ROUTINE_TYPE, ROUTINE_NAME FROM information_schema.ROUTINES"
                                            " WHERE ROUTINE_SCHEMA = DATABASE()"));
    for (const QString &name : database.column(QStringLiteral("SHOW TRIGGERS")))
        objects << QStringLiteral("TRIGGER|") + name;
    // The first column of SHOW EVENTS is the database, the second the event's name.
    for (const QString &row : database.rows(QStringLiteral("SHOW EVENTS")))
        objects << QStringLiteral("EVENT|") + row.section(QLatin1Char('|'), 1, 1);
    // Sorting makes two listings comparable whatever order the server answered in.
    objects.sort();

    // User and host may each be quoted in one of three ways or bare. The leading space goes too,
    // so "CREATE DEFINER=`u`@`h` VIEW" becomes "CREATE VIEW".
    static const QRegularExpression definer(QStringLiteral(" DEFINER=(`[^`]*`|'[^']*'|\"[^\"]*\"|\\S+)@(`[^`]*`|'[^']*'|\"[^\"]*\"|\\S+)"));
    QStringList out;
    for (const QString &object : std::as_const(objects)) {
        const QString kind = object.section(QLatin1Char('|'), 0, 0);
        const QString name = object.section(QLatin1Char('|'), 1);
        // Tables and views have their text right after the name. Routines and triggers have the
        // SQL mode in between, and events the time zone as well.
        const int column = kind == QLatin1String("TABLE") || kind == QLatin1String("VIEW") ? 1
                           : kind == QLatin1String("EVENT")                                  ? 3
                                                                                             : 2;
        QString text = QStringLiteral("<none>");
        if (MYSQL_RES *r = StoredResult(database.handle(), QStringLiteral("SHOW CREATE %1 %2").arg(kind, Quoted(name)))) {
            if (MYSQL_ROW row = mysql_fetch_row(r))
                text = row[column] ? QString::fromUtf8(row[column], int(mysql_fetch_lengths(r)[column])) : QStringLiteral("<NULL>");
            mysql_free_result(r);
        }
        out << QStringLiteral("%1 %2: %3").arg(kind, name, text.remove(definer));
    }
    return out;
}

QStringList TableChecksums(TestDatabase &database)
{
    QStringList out;
    // CHECKSUM TABLE answers "database.table|number", of which the part after the bar is kept.
    // Views are filtered out because they have no rows of their own. value(0) gives an empty text
    // when the query failed.
    for (const QString &table : database.column(QStringLiteral("SHOW FULL TABLES WHERE Table_type = 'BASE TABLE'")))
        out << table + QStringLiteral(": ")
                   + database.rows(QStringLiteral("CHECKSUM TABLE %1 EXTENDED").arg(Quoted(table))).value(0).section(QLatin1Char('|'), 1);
    return out;
}

namespace {
// Doubles single quotes, so O'Hara becomes 'O''Hara'. The parameter is taken by value because
// replace() changes it.
QString literal(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}
} // namespace

namespace {
// One lock file per test program, taken in the strongest mode any holder in it asks for: a test
// that holds the lock alone may still make stand-in rows of its own.
struct FunctionsLockFile {
    // Opened at first use and kept open until the program ends, when the system drops the lock
    // with it.
    int fd = -1;
    // Holders alive in this process, by mode; the file is locked or unlocked only when these
    // counts call for another mode.
    int shared = 0, exclusive = 0;

    void Set(int operation)
    {
        if (fd < 0) {
            // Beside the server's socket, so every test program of one server run meets the same file.
            const ServerSettings s = Server();
            const QString folder = s.socket.isEmpty() ? QDir::tempPath() : QFileInfo(s.socket).absolutePath();
            // The port keeps servers that share a folder apart.
            const QByteArray path = QDir(folder).filePath(QStringLiteral("tidewell-mysql-func-%1.lock").arg(s.port)).toLocal8Bit();
            // O_CLOEXEC keeps the descriptor out of programs started from here, which could
            // otherwise hold the lock after this one ends.
            fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) {
                ADD_FAILURE() << "Cannot open the lock file " << path.constData();
                return;
            }
        }
        int rc;
        // Without LOCK_NB the call waits for other programs, and a signal can interrupt that wait,
        // so it is then started again.
        do
            rc = ::flock(fd, operation);
        while (rc != 0 && errno == EINTR);
        if (rc != 0)
            ADD_FAILURE() << "Cannot lock the server's function table for the test";
    }
};
// One object per process matters: flock treats separately opened descriptors as rivals, so two of
// them here could block each other.
FunctionsLockFile &functionsLockFile()
{
    static FunctionsLockFile file;
    return file;
}
} // namespace

ServerFunctionsLock::ServerFunctionsLock(Mode mode) : m_mode(mode)
{
    FunctionsLockFile &f = functionsLockFile();
    // The first exclusive holder takes LOCK_EX, also over a shared lock this process has. A shared
    // holder that comes while an exclusive one lives is only counted, as LOCK_EX already covers
    // it.
    if (mode == Mode::Exclusive && f.exclusive++ == 0)
        f.Set(LOCK_EX);
    else if (mode == Mode::Shared && f.shared++ == 0 && f.exclusive == 0)
        f.Set(LOCK_SH);
}

ServerFunctionsLock::~ServerFunctionsLock()
{
    FunctionsLockFile &f = functionsLockFile();
    // If shared holders remain, the lock is lowered, not released. With one holder of each mode,
    // ending the exclusive one first leaves LOCK_SH, and ending the shared one first changes
    // nothing.
    if (m_mode == Mode::Exclusive && --f.exclusive == 0)
        f.Set(f.shared ? LOCK_SH : LOCK_UN);
    else if (m_mode == Mode::Shared && --f.shared == 0 && f.exclusive == 0)
        f.Set(LOCK_UN);
}

StandInFunction::StandInFunction(TestDatabase &db, const QString &name, int ret, const QString &library, const QString &type)
    : m_db(db), m_name(name)
{
    // Clears a row of that name left by a run that never reached the destructor, which would make
    // the insert fail. The shared lock is already held, since m_lock is initialised before this
    // body.
    m_db.exec(QStringLiteral("DELETE FROM mysql.func WHERE name = %1").arg(literal(m_name)));
    m_db.exec(QStringLiteral("INSERT INTO mysql.func (name, ret, dl, type) VALUES (%1, %2, %3, %4)")
                  .arg(literal(m_name))
                  .arg(ret)
                  .arg(literal(library), literal(type)));
}

StandInFunction::~StandInFunction()
{
    // Runs before m_lock is destroyed, so the row is gone before an exclusive holder can get in.
    // The TestDatabase must outlive this object.
    m_db.exec(QStringLiteral("DELETE FROM mysql.func WHERE name = %1").arg(literal(m_name)));
}

} // namespace tidewell::test
