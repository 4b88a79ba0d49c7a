#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct sqlite3;

// The SQLite file behind Registry: one connection per process, reopened when TIDEWELL_REGISTRY
// names another file. Keys are rows with a parent; the roots are fixed rows.
class RegistryStore
{
public:
    static RegistryStore &instance();

    struct Value {
        int type = 0;
        QByteArray data;
    };

    // Key ids: 0 means "none". Root ids equal the RegistryRoot numbers.
    qint64 childKey(qint64 parent, const QString &name) const;
    qint64 createChildKey(qint64 parent, const QString &name);
    bool keyAlive(qint64 id) const;
    void deleteKey(qint64 id);
    // Gives the key another parent and name in one step, replacing a key of that name there. False
    // when the new parent is the key itself or lies below it.
    bool moveKey(qint64 id, qint64 parent, const QString &name);
    QStringList childNames(qint64 parent) const;
    QStringList valueNames(qint64 key) const;
    std::optional<Value> value(qint64 key, const QString &name) const;
    void setValue(qint64 key, const QString &name, int type, const QByteArray &data);
    bool deleteValue(qint64 key, const QString &name);

    QString fileName() const { return m_fileName; }
    static QString defaultFileName();

private:
    RegistryStore() = default;
    ~RegistryStore();
    void ensureOpen() const;
    void open(const QString &fileName) const;
    void closeDb() const;

    mutable sqlite3 *m_db = nullptr;
    mutable QString m_fileName;
};
