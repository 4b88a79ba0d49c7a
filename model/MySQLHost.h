#pragma once

// A server as a whole, apart from any registered database: its own connection, and on it the
// server's accounts, variables, status values and process list.

#include "platform/classes/Classes.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbSession.h"

#include <QString>
#include <memory>

class THost;
class TMyHost;
class TMyUsers;

// ---- accounts ----

// The account list of a host. The accounts model (users and privileges) derives the MySQL list
// from it and makes it in TMyHost::CreateUsers.
class TMetaUsers : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    TMetaUsers(THost *owner, ItemFactory itemClass) : TCollection(std::move(itemClass)), m_owner(owner) {}

    THost *Owner() const { return m_owner; }
    bool Loading() const { return m_loading; }
    // Reloads the accounts from the server, Loading set meanwhile.
    void Load();

protected:
    virtual void DoLoad() = 0;

private:
    THost *m_owner;
    bool m_loading = false;
};

// ---- variables and status values ----

class TVariable : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
public:
    using TCollectionItem::TCollectionItem;
    void Assign(const TPersistent *source) override;

    QString Value;
    QString Name;
};

class TMyVariable : public TVariable
{
    Q_GADGET
    TW_GADGET
public:
    using TVariable::TVariable;
};

// Variables and status values share one list; status values follow the variables.
class TVariables : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    TVariables(THost *owner, ItemFactory itemClass) : TCollection(std::move(itemClass)), m_owner(owner) {}

    THost *Owner() const { return m_owner; }
    virtual void Load() = 0;

    TVariable *Add() { return static_cast<TVariable *>(TCollection::Add()); }
    TVariable *Items(int index) const { return static_cast<TVariable *>(TCollection::Items(index)); }
    // The first entry whose trimmed name matches without regard to case; -1 when none.
    int IndexOfName(const QString &name) const;

private:
    THost *m_owner;
};

class TMyVariables : public TVariables
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMyVariables(THost *owner, ItemFactory itemClass = ItemClass<TMyVariable>())
        : TVariables(owner, std::move(itemClass)) {}

    // The server's variables, then its status values: the global ones where the server has them.
    // Empty when the host is not connected; a statement the server refuses adds nothing.
    void Load() override;

    TMyVariable *Add() { return static_cast<TMyVariable *>(TCollection::Add()); }
    TMyVariable *Items(int index) const { return static_cast<TMyVariable *>(TCollection::Items(index)); }
};

// ---- process list ----

class TProcess : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
public:
    using TCollectionItem::TCollectionItem;
};

// One row of the server's process list.
class TMyProcess : public TProcess
{
    Q_GADGET
    TW_GADGET
public:
    using TProcess::TProcess;
    void Assign(const TPersistent *source) override;

    int Time = 0;
    qint64 Id = 0; // the server's connection ids are 64-bit
    QString Db;
    QString User;
    QString Host;
    QString State;
    QString Command;
    QString Info; // the statement running, on one line
};

class TProcesses : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    TProcesses(THost *owner, ItemFactory itemClass) : TCollection(std::move(itemClass)), m_owner(owner) {}

    THost *Owner() const { return m_owner; }
    virtual void Load() = 0;

    TProcess *Add() { return static_cast<TProcess *>(TCollection::Add()); }
    TProcess *Items(int index) const { return static_cast<TProcess *>(TCollection::Items(index)); }

private:
    THost *m_owner;
};

class TMyProcesses : public TProcesses
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMyProcesses(THost *owner, ItemFactory itemClass = ItemClass<TMyProcess>())
        : TProcesses(owner, std::move(itemClass)) {}

    // The server's process list. Empty when the host is not connected or the server refuses; a
    // non-numeric Id or Time raises EConvertError.
    void Load() override;

    TMyProcess *Add() { return static_cast<TMyProcess *>(TCollection::Add()); }
    TMyProcess *Items(int index) const { return static_cast<TMyProcess *>(TCollection::Items(index)); }
};

// ---- hosts ----

// The connection parameters of a server and its account list. Plain object, not stored: whoever
// makes one sets its parameters and frees it.
class THost
{
public:
    THost() = default;
    virtual ~THost();
    THost(const THost &) = delete;
    THost &operator=(const THost &) = delete;

    virtual QString GetLogin() const { return m_login; }
    virtual QString GetHost() const { return m_host; }
    virtual QString GetPassword() const { return m_password; }
    virtual bool GetLoginPrompt() const { return m_loginPrompt; }
    virtual void SetLogin(const QString &value);
    virtual void SetHost(const QString &value);
    virtual void SetPassword(const QString &value);
    virtual void SetLoginPrompt(bool value);

    // With LoginPrompt set, asks for login and password through the shared login dialog (the host
    // as caption); a cancelled dialog changes nothing.
    virtual void Connect();
    // Empties the account list.
    virtual void Disconnect();
    virtual bool GetConnected() const = 0;
    virtual void SetConnected(bool value) = 0;
    // Reloads the accounts.
    virtual void Refresh();

    // Made on first use by CreateUsers; nullptr while no account list is supplied.
    TMetaUsers *Users() const;

protected:
    virtual std::unique_ptr<TMetaUsers> CreateUsers() = 0;

    QString m_host;
    QString m_login;
    QString m_password;
    bool m_loginPrompt = false;

private:
    mutable std::unique_ptr<TMetaUsers> m_users;
    mutable bool m_usersMade = false;
};

// A MySQL server reached through its own connection (Connection) and session (Transaction).
// Changing host, login, password or port of a connected host reconnects it at once with the new
// value; the SSL option takes effect at the next connect.
class TMyHost : public THost
{
public:
    TMyHost();
    ~TMyHost() override;

    QString GetLogin() const override { return m_connection.Login(); }
    QString GetHost() const override { return m_connection.Host(); }
    QString GetPassword() const override { return m_connection.Password(); }
    bool GetLoginPrompt() const override { return m_connection.LoginPrompt(); }
    void SetLogin(const QString &value) override;
    void SetHost(const QString &value) override;
    void SetPassword(const QString &value) override;
    void SetLoginPrompt(bool value) override;
    QString GetPort() const { return m_connection.Port(); }
    void SetPort(const QString &value);
    bool GetSSL() const { return m_connection.HasClientFlag(dbcfSSL); }
    // Encrypted and with the server's certificate verified, from the next connect.
    void SetSSL(bool value) { m_connection.SetClientFlag(dbcfSSL, value); }

    // Opens the connection (its own login prompt asks when LoginPrompt is set) and the session.
    // The server's refusal raises EDatabaseError with its text.
    void Connect() override;
    // Empties the three lists and closes the session and the connection.
    void Disconnect() override;
    bool GetConnected() const override { return m_connection.Connected(); }
    void SetConnected(bool value) override;
    // Reloads the accounts, the variables and the process list.
    void Refresh() override;

    // The packed version and the version text of the server; 0 and empty when not connected.
    int GetServerVersion() const;
    QString GetServerInfo() const;

    // Ends another connection of the server (KILL); the server's refusal raises EDatabaseError.
    void KillProcess(qint64 id);

    // The account list (accounts and privileges of the server).
    TMyUsers *Users() const;
    TMyVariables *Variables() const;
    TMyProcesses *Processes() const;
    DbConnection &Connection() { return m_connection; }
    DbSession &Transaction() { return m_transaction; }
    const DbSession &Transaction() const { return m_transaction; }

protected:
    std::unique_ptr<TMetaUsers> CreateUsers() override;
    virtual std::unique_ptr<TMyVariables> CreateVariables();
    virtual std::unique_ptr<TMyProcesses> CreateProcesses();

private:
    // Stores a connection parameter; a connected host is disconnected first and connected again.
    template <class Store>
    void Reconnecting(Store store);

    DbConnection m_connection;
    DbSession m_transaction{&m_connection};
    mutable std::unique_ptr<TMyVariables> m_variables;
    mutable std::unique_ptr<TMyProcesses> m_processes;
};
