#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// A hierarchical key store with DWORD, string and binary values, kept in one SQLite file.
// The file is named by the environment variable TIDEWELL_REGISTRY, else it is
// "registry.sqlite" in the user's configuration folder. Key and value names compare without
// regard to letter case; names are listed in name order. Every write is its own transaction.

class ERegistryException : public Exception
{
public:
    using Exception::Exception;
};

enum RegistryRoot : int {
    HKEY_CLASSES_ROOT = 1,
    HKEY_CURRENT_USER = 2,
    HKEY_LOCAL_MACHINE = 3,
};

enum class RegDataType { Unknown = 0, String = 1, Binary = 3, Integer = 4 };

class Registry
{
public:
    explicit Registry(RegistryRoot root = HKEY_CURRENT_USER);

    RegistryRoot rootKey() const { return m_root; }
    void setRootKey(RegistryRoot root);

    // A path beginning with a backslash is taken from the root, any other from the current key.
    // Returns false when the key does not exist (and create is false) or cannot be made.
    bool openKey(const QString &path, bool create);
    bool openKeyReadOnly(const QString &path) { return openKey(path, false); }
    void closeKey();
    bool hasCurrentKey() const { return m_current != 0; }
    // The current key's path from the root, beginning with a backslash ("\" for the root itself).
    QString currentPath() const { return m_currentPath; }

    bool keyExists(const QString &path) const;
    bool createKey(const QString &path);
    // Deletes the key with every subkey and value below it.
    bool deleteKey(const QString &path);
    // Moves the key with every subkey and value below it to the path to (its last part the new
    // name; a key there is replaced). False when from does not exist or is a root, or when to lies
    // below from.
    bool moveKey(const QString &from, const QString &to);

    QStringList getKeyNames() const;
    QStringList getValueNames() const;
    bool hasSubKeys() const;

    bool valueExists(const QString &name) const;
    RegDataType getDataType(const QString &name) const;
    bool deleteValue(const QString &name);

    // Writers raise ERegistryException when there is no current key or the store refuses.
    void writeInteger(const QString &name, qint32 value);
    void writeString(const QString &name, const QString &value);
    void writeBinaryData(const QString &name, const QByteArray &value);
    void writeBool(const QString &name, bool value) { writeInteger(name, value ? 1 : 0); }

    // Readers raise ERegistryException when the value is missing or has another kind.
    qint32 readInteger(const QString &name) const;
    QString readString(const QString &name) const;
    QByteArray readBinaryData(const QString &name) const;
    bool readBool(const QString &name) const { return readInteger(name) != 0; }

    // Non-raising readers: no value when missing or of another kind.
    std::optional<qint32> tryReadInteger(const QString &name) const;
    std::optional<QString> tryReadString(const QString &name) const;
    std::optional<QByteArray> tryReadBinary(const QString &name) const;

    // The file behind the store, as resolved now.
    static QString storeFileName();

private:
    qint64 resolve(const QString &path, bool create, QString *absPath) const;

    RegistryRoot m_root;
    qint64 m_current = 0;
    QString m_currentPath;
};
