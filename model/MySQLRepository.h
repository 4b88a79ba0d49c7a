#pragma once

// The one object that holds the user's registered MySQL databases, stores them in the registry and
// raises the commit events of the schema model.

#include "model/MySQLDatabase.h"

#include <QHash>

// Registered databases under the key the owner gives (RootKey, Key), subkey "Databases". Passwords
// ("Password", "SSHPassword") never enter the registry: Save writes them to the password store
// under each registration's SecretKey (made on its first save), Load reads them back. A registry
// written by an older version may still hold them, in clear or scrambled (Encrypted): Load takes
// them from there, and the next Save moves them into the password store; the registry's
// "Databases" key is written anew on every save, so they are gone from it then.
//
// The storage events (OnSaveString, OnLoadString) never see the passwords, so a handler need not
// scramble them. KeyWords and FunctionNames are not stored.
class TMyRepository : public TMetaRepository
{
    Q_OBJECT
public:
    explicit TMyRepository(QObject *owner = nullptr);

    TMyDatabases *Databases() const { return static_cast<TMyDatabases *>(TMetaRepository::Databases()); }
    // Copies the given registrations.
    void SetDatabases(const TMyDatabases *list) { Databases()->Assign(list); }
    TMyDatabase *AddDatabase() { return static_cast<TMyDatabase *>(TMetaRepository::AddDatabase()); }

    // The key of a registration's password in the password store.
    static QString PasswordKey(const TMyDatabase *db);
    static QString SSHPasswordKey(const TMyDatabase *db);

protected:
    std::unique_ptr<TMetaDatabases> CreateDatabases() override;
    // A password store that refuses makes these answer false with the reason in LastError; Save
    // then leaves the registry as it was.
    bool DoLoad() override;
    bool DoSave() override;

private:
    void ReadStoredPasswords();
    void WritePasswords();

    // What the password store holds, as far as this repository wrote or read it.
    QHash<QString, QString> m_stored;
};

// The byte-wise scrambler with which older versions stored passwords when "Encrypted passwords"
// was on; the same transform scrambles and unscrambles.
QString ScramblePassword(const QString &value);

// The function names and the keywords that the code completion offers, in their order.
const QStringList &MyFunctionNames();
const QStringList &MyKeyWords();
