/*
 * Keeps a tree of named keys and their typed values in SQLite, over one connection shared by the
 * process. Each operation on keys or values begins with ensureOpen, which opens the file on first
 * use and switches when the wanted name changes. Writers then run inside a WriteTxn, and prepared
 * statements go through Stmt, whose failures surface as ERegistryException. Keys refer to their
 * parents, and values to their keys, by cascading foreign keys, so removing one key row removes
 * its whole branch. The connection is opened without SQLite's own mutex, so two threads must not
 * use it at once.
 */
#include "platform/registry/RegistryStore.h"
#include "platform/registry/Registry.h"
#include "platform/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include <sqlite3.h>

namespace {

constexpr int kBusyTimeoutMs = 30000;

// The message is read from the connection, so this must run before another SQLite call on db
// replaces it.
[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    QString text = what;
    if (db)
        text += QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db));
    throw ERegistryException(text);
}

// A prepared statement that finalizes itself.
class Stmt
{
public:
    Stmt(sqlite3 *db, const char *sql) : m_db(db)
    {
        // On failure SQLite leaves m_stmt null, so nothing leaks although the destructor does not
        // run after a throwing constructor.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            fail(db, QStringLiteral("Registry store query failed"));
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    void bind(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    void bind(int i, const QString &s)
    {
        const QByteArray u = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because u is gone when
        // this returns. Parameters count from 1, result columns from 0.
        sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(int i, const QByteArray &b)
    {
        // A null pointer would bind SQL NULL, which the NOT NULL data column refuses, so an empty
        // array passes a non-null pointer with length 0.
        sqlite3_bind_blob(m_stmt, i, b.isEmpty() ? "" : b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(m_db, QStringLiteral("Registry store access failed"));
    }
    qint64 int64(int col) const { return sqlite3_column_int64(m_stmt, col); }
    QString text(int col) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col)),
                                 sqlite3_column_bytes(m_stmt, col));
    }
    QByteArray blob(int col) const
    {
        // The pointer is fetched before the size, the order SQLite asks for, and the bytes are
        // copied because the next step or the finalize invalidates them. A zero-length blob comes
        // back as a null pointer with size 0, giving an empty array.
        const void *p = sqlite3_column_blob(m_stmt, col);
        return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, col));
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

void exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        QString text = QString::fromUtf8(err ? err : "unknown error");
        // The message was allocated by SQLite and must go back through sqlite3_free, after text
        // has its copy and before the throw.
        sqlite3_free(err);
        throw ERegistryException(QStringLiteral("Registry store failed: ") + text);
    }
}

// One write transaction; rolled back unless committed.
class WriteTxn
{
public:
    // IMMEDIATE takes the write lock at once, so waiting for other processes happens here and what
    // the transaction reads cannot be changed by them before it writes. Declare a Stmt after the
    // WriteTxn, so that it is finalized before a rollback.
    explicit WriteTxn(sqlite3 *db) : m_db(db) { exec(db, "BEGIN IMMEDIATE"); }
    ~WriteTxn()
    {
        if (!m_done)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit()
    {
        exec(m_db, "COMMIT");
        // Set only after COMMIT succeeded; if it throws, the destructor still rolls back.
        m_done = true;
    }

private:
    sqlite3 *m_db;
    bool m_done = false;
};

} // namespace

RegistryStore &RegistryStore::instance()
{
    static RegistryStore store;
    return store;
}

RegistryStore::~RegistryStore()
{
    closeDb();
}

QString RegistryStore::defaultFileName()
{
    const QByteArray env = qgetenv("TIDEWELL_REGISTRY");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return UserConfigFolder() + QStringLiteral("/registry.sqlite");
}

void RegistryStore::closeDb() const
{
    if (m_db) {
        // Clearing m_db is what makes the next ensureOpen connect again.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void RegistryStore::ensureOpen() const
{
    // The name is worked out on every call, so a change of the environment variable takes effect
    // with the next operation.
    const QString wanted = defaultFileName();
    if (m_db && wanted == m_fileName)
        return;
    closeDb();
    open(wanted);
}

namespace {

// A failure that goes away when waited for: a lock another process holds, or the journal that
// the next opener after a crash recovers while others wait.
bool transient(int rc)
{
    // The low byte is the primary result code; extended codes carry their detail in the higher
    // bits.
    const int primary = rc & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_PROTOCOL;
}

// One attempt at opening the store, making its tables when they are missing: SQLITE_OK with *out
// set, or the failure's code with *error saying why.
int tryOpen(const QString &fileName, sqlite3 **out, QString *error)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // The write transaction reads the schema first, so a journal left by a crash is
        // recovered here, before the store is used.
        for (const char *sql :
             {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON", "BEGIN IMMEDIATE",
              "CREATE TABLE IF NOT EXISTS keys ("
              " id INTEGER PRIMARY KEY,"
              " parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
              " name TEXT NOT NULL COLLATE NOCASE,"
              " UNIQUE(parent, name));"
              "CREATE TABLE IF NOT EXISTS vals ("
              " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
              " name TEXT NOT NULL COLLATE NOCASE,"
              " type INTEGER NOT NULL,"
              " data BLOB NOT NULL,"
              " PRIMARY KEY(key, name)) WITHOUT ROWID;"
              "INSERT OR IGNORE INTO keys(id, parent, name) VALUES"
              " (1, NULL, 'HKEY_CLASSES_ROOT'), (2, NULL, 'HKEY_CURRENT_USER'), (3, NULL, 'HKEY_LOCAL_MACHINE');",
              "COMMIT"}) {
            rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK)
                break;
        }
    }
    if (rc == SQLITE_OK) {
        *out = db;
        return rc;
    }
    *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    // A failed open can still return a handle, which has to be closed; closing also rolls back a
    // transaction left open by the loop. The error text was copied first because it belongs to the
    // connection.
    sqlite3_close_v2(db);
    return rc;
}

} // namespace

void RegistryStore::open(const QString &fileName) const
{
    // SQLite creates a missing file but not the folders above it.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // After a crash the next start may find the journal being recovered or a lock still held
    // (another copy starting at the same time): it waits and tries again, within the busy timeout.
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 1;; ++attempt) {
        sqlite3 *db = nullptr;
        QString error;
        const int rc = tryOpen(fileName, &db, &error);
        if (rc == SQLITE_OK) {
            m_db = db;
            m_fileName = fileName;
            return;
        }
        // The time is checked only after a failed attempt, and an attempt can itself wait for
        // locks, so the total may exceed the timeout.
        if (!transient(rc) || waited.elapsed() >= kBusyTimeoutMs)
            throw ERegistryException(QStringLiteral("Cannot open the registry store %1: %2").arg(fileName, error));
        // The pause grows by 10 ms per attempt and stays at 200 ms from the twentieth on.
        QThread::msleep(std::min(10 * attempt, 200));
    }
}

qint64 RegistryStore::childKey(qint64 parent, const QString &name) const
{
    ensureOpen();
    // The name column's NOCASE collation makes this match regardless of ASCII letter case. Root
    // rows have a NULL parent, so no parent id finds them.
    Stmt s(m_db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
    s.bind(1, parent);
    s.bind(2, name);
    return s.step() ? s.int64(0) : 0;
}

qint64 RegistryStore::createChildKey(qint64 parent, const QString &name)
{
    ensureOpen();
    WriteTxn txn(m_db);
    {
        // An existing key of that name makes the insert a no-op, and the select below returns its
        // id, so creating twice gives the same key. A missing parent is not ignored: the foreign
        // key fails and the call throws.
        Stmt ins(m_db, "INSERT OR IGNORE INTO keys(parent, name) VALUES (?1, ?2)");
        ins.bind(1, parent);
        ins.bind(2, name);
        ins.step();
    }
    Stmt s(m_db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
    s.bind(1, parent);
    s.bind(2, name);
    const qint64 id = s.step() ? s.int64(0) : 0;
    txn.commit();
    return id;
}

bool RegistryStore::keyAlive(qint64 id) const
{
    ensureOpen();
    Stmt s(m_db, "SELECT 1 FROM keys WHERE id = ?1");
    s.bind(1, id);
    return s.step();
}

void RegistryStore::deleteKey(qint64 id)
{
    ensureOpen();
    WriteTxn txn(m_db);
    // The parent test keeps the root rows from being deleted; an unknown id deletes nothing.
    Stmt s(m_db, "DELETE FROM keys WHERE id = ?1 AND parent IS NOT NULL");
    s.bind(1, id);
    s.step();
    txn.commit();
}

bool RegistryStore::moveKey(qint64 id, qint64 parent, const QString &name)
{
    ensureOpen();
    WriteTxn txn(m_db);
    // Walks from the new parent up to a root, whose NULL parent reads as 0 and ends the loop.
    // Meeting id on the way means the key would become its own ancestor; the early return then
    // rolls the transaction back.
    for (qint64 up = parent; up;) {
        if (up == id)
            return false;
        Stmt s(m_db, "SELECT parent FROM keys WHERE id = ?1");
        s.bind(1, up);
        up = s.step() ? s.int64(0) : 0;
    }
    {
        // Clears the target name first, because UNIQUE(parent, name) would refuse the update.
        // Excluding id lets a key be renamed to another letter case of its own name without
        // deleting itself.
        Stmt del(m_db, "DELETE FROM keys WHERE parent = ?1 AND name = ?2 AND id <> ?3");
        del.bind(1, parent);
        del.bind(2, name);
        del.bind(3, id);
        del.step();
    }
    Stmt move(m_db, "UPDATE keys SET parent = ?1, name = ?2 WHERE id = ?3 AND parent IS NOT NULL");
    move.bind(1, parent);
    move.bind(2, name);
    move.bind(3, id);
    move.step();
    txn.commit();
    return true;
}

QStringList RegistryStore::childNames(qint64 parent) const
{
    ensureOpen();
    Stmt s(m_db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY name COLLATE NOCASE, name");
    s.bind(1, parent);
    QStringList names;
    while (s.step())
        names << s.text(0);
    return names;
}

QStringList RegistryStore::valueNames(qint64 key) const
{
    ensureOpen();
    Stmt s(m_db, "SELECT name FROM vals WHERE key = ?1 ORDER BY name COLLATE NOCASE, name");
    s.bind(1, key);
    QStringList names;
    while (s.step())
        names << s.text(0);
    return names;
}

std::optional<RegistryStore::Value> RegistryStore::value(qint64 key, const QString &name) const
{
    ensureOpen();
    Stmt s(m_db, "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
    s.bind(1, key);
    s.bind(2, name);
    if (!s.step())
        return std::nullopt;
    return Value{int(s.int64(0)), s.blob(1)};
}

void RegistryStore::setValue(qint64 key, const QString &name, int type, const QByteArray &data)
{
    ensureOpen();
    WriteTxn txn(m_db);
    {
        // Checked inside the transaction, so the key cannot vanish between this test and the
        // insert.
        Stmt alive(m_db, "SELECT 1 FROM keys WHERE id = ?1");
        alive.bind(1, key);
        if (!alive.step())
            throw ERegistryException(QStringLiteral("Failed to set data for '%1': the key was deleted").arg(name));
    }
    // Overwriting changes type and data but not the name, so a value first written as "Width"
    // keeps that spelling when "width" is written later.
    Stmt s(m_db, "INSERT INTO vals(key, name, type, data) VALUES (?1, ?2, ?3, ?4)"
                 " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    s.bind(1, key);
    s.bind(2, name);
    s.bind(3, type);
    s.bindBlob(4, data);
    s.step();
    txn.commit();
}

bool RegistryStore::deleteValue(qint64 key, const QString &name)
{
    ensureOpen();
    WriteTxn txn(m_db);
    Stmt s(m_db, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
    s.bind(1, key);
    s.bind(2, name);
    s.step();
    // Read before anything else runs on the connection, since the count belongs to the latest
    // insert, update or delete.
    const bool removed = sqlite3_changes(m_db) > 0;
    txn.commit();
    return removed;
}
