#pragma once

// The accounts of a MySQL server and what each may do: per account its grants (one per target: the
// whole server, a database, a table or a column) and its resource limits, read from the privilege
// tables. Changes are kept as pending grants and revokes per target until Apply writes them.

#include "model/MySQLHelpers.h"
#include "model/MySQLHost.h"
#include "platform/db/DbError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <bitset>
#include <memory>
#include <optional>

class DbQuery;
class DbSession;

// Packed server versions of the account statements.
namespace MyVersion {
constexpr int AdminPrivileges = 40008;  // SHOW DATABASES ... REPLICATION CLIENT and the resource limits
constexpr int ShowPrivileges = 40101;   // SHOW PRIVILEGES lists the server's privileges
constexpr int AccountStatements = 50002; // CREATE USER, DROP USER; information_schema
constexpr int AlterUserMariaDB = 100200; // ALTER USER ... IDENTIFIED BY / WITH limits
constexpr int AlterUserMySQL = 50706;
constexpr bool SupportsAlterUser(int version, bool mariaDB)
{
    return version >= (mariaDB ? AlterUserMariaDB : AlterUserMySQL);
}
} // namespace MyVersion

// ---- privileges ---------------------------------------------------------------------------

// The ordinal is the bit number in a privilege set. Ordinals from MyFirstServerPrivilege on stand
// for further privileges that a server lists (CREATE VIEW, EVENT ...), numbered in the order in which
// the program first meets their keywords.
enum TMyPrivilege : int {
    myprSelect, myprInsert, myprUpdate, myprDelete, myprCreate, myprDrop, myprReload, myprShutdown,
    myprProcess, myprFile, myprGrant, myprReferences, myprIndex, myprAlter, myprShowDatabases, myprSuper,
    myprCreateTemporaryTables, myprLockTables, myprExecute, myprReplicationSlave, myprReplicationClient
};
constexpr int MyFirstServerPrivilege = 32;
constexpr int MyPrivilegeLimit = 256;

// A set of privileges; an ordinal outside 0 .. MyPrivilegeLimit - 1 is ignored by every operation.
class TMyPrivileges
{
public:
    TMyPrivileges() = default;
    TMyPrivileges(std::initializer_list<TMyPrivilege> members);
    // Ordinals 0 to 31 from the bits of a mask.
    static TMyPrivileges FromBits(quint32 bits);

    bool contains(TMyPrivilege p) const { return Valid(p) && m_bits.test(size_t(p)); }
    void include(TMyPrivilege p)
    {
        if (Valid(p))
            m_bits.set(size_t(p));
    }
    void exclude(TMyPrivilege p)
    {
        if (Valid(p))
            m_bits.reset(size_t(p));
    }
    bool isEmpty() const { return m_bits.none(); }
    int count() const { return int(m_bits.count()); }
    // Ordinals 0 to 31 as a mask.
    quint32 Bits() const { return quint32((m_bits & std::bitset<MyPrivilegeLimit>(0xFFFFFFFFu)).to_ulong()); }
    // The members in ordinal order.
    QList<TMyPrivilege> Members() const;
    TMyPrivileges &operator|=(const TMyPrivileges &other)
    {
        m_bits |= other.m_bits;
        return *this;
    }
    bool operator==(const TMyPrivileges &) const = default;

private:
    static bool Valid(TMyPrivilege p) { return int(p) >= 0 && int(p) < MyPrivilegeLimit; }
    std::bitset<MyPrivilegeLimit> m_bits;
};

// The full privilege set of a server version: ordinals 0 to 9 and 11 to 13, and 14 to 20 from
// 40008 on (a version of 0, not known, counts as a current server). The grant option is never in it.
TMyPrivileges FullPrivilegeSet(int serverVersion);

// The keyword of a privilege in GRANT and REVOKE text ("SHOW DATABASES", "GRANT OPTION" for
// myprGrant); empty for an ordinal that names nothing.
QString PrivilegeKeyword(TMyPrivilege privilege);
// The privilege a keyword names, compared without regard to case and runs of blanks; the server's
// further privileges are known once registered. nullopt when the keyword names none.
std::optional<TMyPrivilege> PrivilegeFromKeyword(const QString &keyword);
// The ordinal of a server's further privilege, registered on first sight; the built-in privilege
// when the keyword names one. nullopt when the keyword is empty or no ordinal is left.
std::optional<TMyPrivilege> RegisterPrivilege(const QString &keyword);

// The privilege list of GRANT and REVOKE text: "USAGE" for no privilege (or the grant option
// alone); with all, "ALL PRIVILEGES" (only for a choice of all privileges: a set that merely
// equals the full set is written out, since current servers grant more under ALL); otherwise the
// keywords in ordinal order, 14 to 20 only from 40008 on (or for version 0), each followed by
// " (columns)" when columns is not empty, joined by ", ". Empty when no member is written for the
// version.
QString PrivilegeText(const TMyPrivileges &privileges, int serverVersion, const QString &columns = QString(),
                      bool all = false);

// Where a privilege can be granted.
enum TMyGrantLevel { myglGlobal, myglDatabase, myglTable, myglColumn };
using TMyGrantLevels = TEnumSet<TMyGrantLevel>;

// One privilege that a server offers.
struct TMyPrivilegeInfo {
    TMyPrivilege Privilege = myprSelect;
    QString Name;    // the server's own name ("Create view"), as in SHOW PRIVILEGES and Table_priv
    QString Keyword; // as written in GRANT and REVOKE
    QString Context; // the server's note on what it applies to; empty when the server has not said
    QString Comment;
    TMyGrantLevels Levels;
};

// ---- grant targets ------------------------------------------------------------------------

// The object a grant is on, its names kept apart: no database for the whole server, a database
// alone, a table of it, or a column of that table.
struct TGrantTarget {
    QString Database;
    QString Table;
    QString Column;

    static TGrantTarget Global() { return {}; }
    // A grant on exactly that database: the server reads "_" and "%" in a database-level target
    // as wildcards (and a backslash as their escape), so they are escaped here and the grant opens no
    // other database. The name is stored escaped, as the server's privilege table holds it.
    static TGrantTarget OnDatabase(const QString &name);
    // The target of a text: "*.*" (also "*" or empty) the whole server, "db.*" a database, "db.t" a
    // table, "db.t.c" a column. Names are split at the first dots; names that hold a dot need the
    // fields set directly.
    static TGrantTarget Parse(const QString &text);
    // "*.*", "db.*", "db.t" or "db.t.c" with the names as they stand.
    QString Text() const;
    TMyGrantLevel Level() const;
    bool operator==(const TGrantTarget &) const = default;
};

// ---- failures -----------------------------------------------------------------------------

// Statements of an account change that the server refused, every one of them: the statement (its
// passwords masked) and the server's text. Message() lists them; ErrorCode() is the first one's.
class EGrantError : public EDatabaseError
{
public:
    struct Failure {
        QString Statement;
        QString Message;
        unsigned ErrorCode = 0;
    };
    explicit EGrantError(QList<Failure> failures);
    const QList<Failure> &Failures() const { return m_failures; }

private:
    QList<Failure> m_failures;
};

// ---- generic accounts ---------------------------------------------------------------------

class TMetaGrants;
class TMetaUser;

class TMetaGrant : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
public:
    using TCollectionItem::TCollectionItem;

    QString Target() const { return m_targetText; }
    const TGrantTarget &TargetParts() const { return m_target; }
    // On change stores the target; Modified then tells whether this was a change by the user (not
    // while the grants or the account load).
    void SetTarget(const QString &value);
    void SetTarget(const TGrantTarget &value);
    bool Modified() const { return m_modified; }
    bool IsLoading() const;

    virtual bool IsModified() const { return m_modified; }
    // The statement that grants what this grant holds; empty here.
    virtual QString GetSQL() const { return QString(); }
    void Assign(const TPersistent *source) override;

    TMetaGrants *Grants() const;

private:
    void StoreTarget(const TGrantTarget &target, const QString &text);

    TGrantTarget m_target;
    QString m_targetText;
    bool m_modified = false;
};

class TMetaGrants : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    TMetaGrants(TMetaUser *user, ItemFactory itemClass) : TCollection(std::move(itemClass)), m_user(user) {}

    TMetaUser *User() const { return m_user; }
    bool Loading() const { return m_loading; }
    bool Applying() const { return m_applying; }

    // Writes the pending changes to the server, Applying set meanwhile.
    void Apply();
    // Reads the grants from the server, Loading set meanwhile.
    void Load();
    // The statements of all grants, one per line (CRLF between them).
    virtual QString GetSQL() const;

    // The first grant whose target text equals target exactly; -1 when none.
    int IndexOfTarget(const QString &target) const;
    // The first grant on that object; -1 when none.
    int IndexOfTarget(const TGrantTarget &target) const;
    TMetaGrant *Items(int index) const { return static_cast<TMetaGrant *>(TCollection::Items(index)); }

protected:
    virtual void DoApply() {}
    virtual void DoLoad() {}

private:
    template <class Match>
    int IndexWhere(Match match) const;

    TMetaUser *m_user;
    bool m_loading = false;
    bool m_applying = false;
};

class TMetaUser : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
public:
    using TCollectionItem::TCollectionItem;
    ~TMetaUser() override;

    QString GetName() const { return m_name; }
    void SetName(const QString &value);
    QString GetPassword() const { return m_password; }
    // Setting the password counts as a change unless it repeats a non-empty password: an empty one
    // always counts.
    void SetPassword(const QString &value);
    bool Modified() const { return m_modified; }
    bool PasswordChanged() const { return m_passwordChanged; }
    bool Applying() const { return m_applying; }
    // The account's own loading mark (the model never sets it; a caller may).
    bool Loading() const { return m_loading; }
    void SetLoading(bool value) { m_loading = value; }
    // The own mark, or the account list's.
    bool IsLoading() const;

    // Made on first use by CreateGrants.
    TMetaGrants *Grants() const;

    // Writes the pending changes. Modified and PasswordChanged are cleared when every statement was
    // accepted; a refusal passes to the caller with the changes that did not apply still pending.
    void Apply();
    virtual void LoadGrants() = 0;

    // From another account: name, password and copies of its grants (a list of its own).
    void Assign(const TPersistent *source) override;

protected:
    virtual void DoApply() = 0;
    virtual std::unique_ptr<TMetaGrants> CreateGrants();
    void SetPasswordChanged(bool value) { m_passwordChanged = value; }
    void MarkModified() { m_modified = true; }

private:
    QString m_name;
    QString m_password;
    bool m_applying = false;
    bool m_loading = false;
    bool m_modified = false;
    bool m_passwordChanged = false;
    mutable std::unique_ptr<TMetaGrants> m_grants;
};

// ---- MySQL accounts -----------------------------------------------------------------------

class TMyGrants;
class TMyUser;
class TMyUsers;

class TMyGrant : public TMetaGrant
{
    Q_GADGET
    TW_GADGET
public:
    using TMetaGrant::TMetaGrant;

    // What the account holds on the target, and the changes since the last Apply.
    TMyPrivileges Privileges;
    TMyPrivileges Granted;
    TMyPrivileges Revoked;
    bool Changed = false;

    // Adds a privilege; outside a load a privilege not held yet becomes a pending grant.
    void Grant(TMyPrivilege privilege);
    // Removes a privilege; outside a load a privilege held becomes a pending revoke.
    void Revoke(TMyPrivilege privilege);
    // The user's choice of all privileges: every privilege the server offers at this target's level
    // is granted, and the pending grant is written as ALL PRIVILEGES (not on a column, which has no
    // ALL). Revoking a privilege other than the grant option afterwards withdraws the choice.
    void GrantAll();
    bool AllGranted() const { return m_allGranted; }

    bool IsModified() const override { return TMetaGrant::IsModified() || Changed; }
    // "GRANT ... ON ... TO 'name'@'host'[ WITH ...];" of what the account holds.
    QString GetSQL() const override;
    // Target and Modified, then Privileges (not the pending sets).
    void Assign(const TPersistent *source) override;

    TMyGrants *MyGrants() const;

private:
    friend class TMyGrants;
    bool m_allGranted = false;
};

class TMyGrants : public TMetaGrants
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMyGrants(TMetaUser *user, ItemFactory itemClass = ItemClass<TMyGrant>())
        : TMetaGrants(user, std::move(itemClass)) {}

    TMyGrant *Add() { return static_cast<TMyGrant *>(TCollection::Add()); }
    TMyGrant *Items(int index) const { return static_cast<TMyGrant *>(TCollection::Items(index)); }
    TMyGrant *GetItem(int index) const { return Items(index); }
    TMyUser *MyUser() const;

    // Resource limits of the account; 0 means no limit. A change marks LimitsChanged.
    int MaxConnectionsPerHour() const { return m_maxConnections; }
    int MaxUpdatesPerHour() const { return m_maxUpdates; }
    int MaxQuestionsPerHour() const { return m_maxQuestions; }
    void SetMaxConnectionsPerHour(int value);
    void SetMaxUpdatesPerHour(int value);
    void SetMaxQuestionsPerHour(int value);
    bool LimitsChanged() const { return m_limitsChanged; }

    // With no grant: "GRANT USAGE ON *.* TO 'name'@'host';".
    QString GetSQL() const override;
    // The grants (see TMyGrant::Assign) and the limits of another account's list.
    void Assign(const TPersistent *source) override;

    // The statements that Apply would send to a server of that version, in order.
    QStringList ApplySQL(int serverVersion, bool mariaDB) const;

protected:
    // The pending changes: on current servers CREATE USER for an account the server does not have
    // yet, the password by ALTER USER or SET PASSWORD, REVOKE and GRANT per target, the limits; on
    // older servers GRANT with IDENTIFIED BY and FLUSH PRIVILEGES. Every statement is sent; each one
    // accepted clears its pending change. Refusals raise EGrantError with all of them. Without a
    // connected host it raises EDatabaseError and sends nothing.
    void DoApply() override;
    // This account's rows of the privilege tables; a refused statement raises EDatabaseError with
    // the grants read so far kept.
    void DoLoad() override;

private:
    friend class TMyUsers;
    struct Step;
    std::vector<Step> PlanApply(int serverVersion, bool mariaDB, const DbSession *session) const;
    void StoreLimits(int connections, int updates, int questions);

    int m_maxConnections = 0;
    int m_maxUpdates = 0;
    int m_maxQuestions = 0;
    bool m_limitsChanged = false;
};

class TMyUser : public TMetaUser
{
    Q_GADGET
    TW_GADGET
public:
    using TMetaUser::TMetaUser;

    QString GetHost() const { return m_host; }
    void SetHost(const QString &value);
    // A role (current MariaDB) rather than a login: named without a host in statements.
    bool IsRole() const { return m_isRole; }
    // Whether the server has this account under its present name and host (read from the server,
    // or created by Apply). An account it does not have is created by the next Apply.
    bool ExistsOnServer() const { return m_onServer && m_serverName == GetName() && m_serverHost == m_host; }

    TMyGrants *Grants() const { return static_cast<TMyGrants *>(TMetaUser::Grants()); }
    TMyGrant *GrantFor(const QString &target);
    TMyGrant *GrantFor(const TGrantTarget &target);
    // Finds or adds the grant of the target, then grants or revokes the privilege on it.
    void GrantPrivilege(TMyPrivilege privilege, const QString &target);
    void GrantPrivilege(TMyPrivilege privilege, const TGrantTarget &target);
    void RevokePrivilege(TMyPrivilege privilege, const QString &target);
    void RevokePrivilege(TMyPrivilege privilege, const TGrantTarget &target);
    // The privileges held on "*.*".
    TMyPrivileges GetGlobalPrivileges() const;

    void LoadGrants() override;
    // Also the host, the role mark and what the server knows of the account.
    void Assign(const TPersistent *source) override;

protected:
    void DoApply() override;
    std::unique_ptr<TMetaGrants> CreateGrants() override;

private:
    friend class TMyGrants;
    friend class TMyUsers;
    void MarkOnServer();
    template <class Target>
    TMyGrant *FindOrAddGrant(const Target &target);

    QString m_host;
    bool m_isRole = false;
    bool m_onServer = false;
    QString m_serverName;
    QString m_serverHost;
};

class TMyUsers : public TMetaUsers
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMyUsers(THost *owner, ItemFactory itemClass = ItemClass<TMyUser>())
        : TMetaUsers(owner, std::move(itemClass)) {}

    TMyUser *Add() { return static_cast<TMyUser *>(TCollection::Add()); }
    TMyUser *Items(int index) const { return static_cast<TMyUser *>(TCollection::Items(index)); }
    TMyUser *GetItem(int index) const { return Items(index); }

    // The first account with exactly that name and host; -1 / nullptr when none.
    int IndexOfUser(const QString &userName, const QString &host) const;
    TMyUser *FindUser(const QString &userName, const QString &host) const;
    // The account's grants, reloaded from the server first with load; nullptr when no such account.
    TMyGrants *GetUserGrants(const QString &userName, const QString &host, bool load);
    // Removes the account at index from the list; with dropOnServer it is first dropped on the server
    // (DROP USER, or on older servers DELETE from the privilege tables), unless the server never had
    // it. An index outside the list raises EListError; a refusal raises EDatabaseError (EGrantError)
    // and keeps the account in the list.
    void DeleteUser(int index, bool dropOnServer);

    // The privileges the server offers, in list order: the built-in ones for its version, then the
    // further ones it lists in SHOW PRIVILEGES (read with the accounts).
    QList<TMyPrivilegeInfo> Privileges() const;
    QList<TMyPrivilegeInfo> PrivilegesAt(TMyGrantLevel level) const;

protected:
    // Every account and grant of the privilege tables (and the global privileges that only
    // information_schema lists). Empty when the host is not connected; a refused statement reads
    // nothing and the next one runs.
    void DoLoad() override;

private:
    friend class TMyGrants;
    friend class TMyUser;
    struct Catalog;
    // The server's privilege list, read with SHOW PRIVILEGES when it is not known for this version.
    Catalog &EnsureCatalog(DbSession &session, int serverVersion, bool reload) const;

    mutable std::shared_ptr<Catalog> m_catalog;
};
