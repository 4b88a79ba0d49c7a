/*
 * Loads, edits and writes back the accounts of a MySQL or MariaDB server with their grants,
 * passwords and hourly limits. Loading runs from the server's privilege tables through a catalog,
 * which turns column names and privilege names into ordinals, into users, their grant lists and
 * one grant per target. An edit outside a load changes the grant's current set and also notes the
 * difference as pending. Applying turns the pending differences into an ordered plan of
 * statements, runs them, and settles just the part that an accepted statement covers. The loading
 * flags of list, user and grants must therefore be set while rows are read, or loaded privileges
 * would count as edits.
 */
#include "model/MySQLUsers.h"

#include "model/SessionScope.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbText.h"

#include <QHash>
#include <QPair>
#include <algorithm>
#include <iterator>
#include <limits>

namespace {

// The built-in privileges: keyword, the server's name, the "mysql.user" and "mysql.db" columns and
// the name in "Table_priv" / "Column_priv" (nullptr where the privilege has none).
struct NamedPrivilege {
    // Compared with normalized text and written into statements as it stands, so it has to be
    // upper case with single blanks.
    const char *keyword;
    const char *name;
    const char *userColumn;
    // A nullptr keeps the database level out of NamedLevels; MapColumns may still add it when the
    // server's "mysql.db" turns out to have a column for the privilege.
    const char *dbColumn;
    const char *tableName;
    bool column; // grantable on a column
};

// The position in this table is the ordinal of the privilege: row 0 is SELECT, row 10 GRANT
// OPTION, row 20 REPLICATION CLIENT. The rows must keep the order of TMyPrivilege, because the
// table is indexed with the enum value and the masks of FullPrivilegeSet count on the same
// positions.
constexpr NamedPrivilege kNamed[] = {
    {"SELECT", "Select", "Select_priv", "Select_priv", "Select", true},
    {"INSERT", "Insert", "Insert_priv", "Insert_priv", "Insert", true},
    {"UPDATE", "Update", "Update_priv", "Update_priv", "Update", true},
    {"DELETE", "Delete", "Delete_priv", "Delete_priv", "Delete", false},
    {"CREATE", "Create", "Create_priv", "Create_priv", "Create", false},
    {"DROP", "Drop", "Drop_priv", "Drop_priv", "Drop", false},
    {"RELOAD", "Reload", "Reload_priv", nullptr, nullptr, false},
    {"SHUTDOWN", "Shutdown", "Shutdown_priv", nullptr, nullptr, false},
    {"PROCESS", "Process", "Process_priv", nullptr, nullptr, false},
    {"FILE", "File", "File_priv", nullptr, nullptr, false},
    {"GRANT OPTION", "Grant option", "Grant_priv", "Grant_priv", "Grant", false},
    {"REFERENCES", "References", "References_priv", "References_priv", "References", true},
    {"INDEX", "Index", "Index_priv", "Index_priv", "Index", false},
    {"ALTER", "Alter", "Alter_priv", "Alter_priv", "Alter", false},
    {"SHOW DATABASES", "Show databases", "Show_db_priv", nullptr, nullptr, false},
    {"SUPER", "Super", "Super_priv", nullptr, nullptr, false},
    {"CREATE TEMPORARY TABLES", "Create temporary tables", "Create_tmp_table_priv", "Create_tmp_table_priv", nullptr, false},
    {"LOCK TABLES", "Lock tables", "Lock_tables_priv", "Lock_tables_priv", nullptr, false},
    {"EXECUTE", "Execute", "Execute_priv", nullptr, nullptr, false},
    {"REPLICATION SLAVE", "Replication slave", "Repl_slave_priv", nullptr, nullptr, false},
    {"REPLICATION CLIENT", "Replication client", "Repl_client_priv", nullptr, nullptr, false},
};
constexpr int kNamedCount = int(std::size(kNamed));

// Guards every use of a privilege as an index into kNamed; the privileges registered at run time
// have ordinals outside the table.
bool IsNamed(TMyPrivilege p)
{
    return int(p) >= 0 && int(p) < kNamedCount;
}

// Written only for servers from 40008 on.
bool IsAdminPrivilege(TMyPrivilege p)
{
    return p >= myprShowDatabases && p <= myprReplicationClient;
}

// A version of 0 or below means the version is not known, and then nothing is held back. Version
// 40000 would hold back SUPER, while version 0 lets it through.
bool WrittenFor(TMyPrivilege p, int serverVersion)
{
    return !IsAdminPrivilege(p) || serverVersion <= 0 || serverVersion >= MyVersion::AdminPrivileges;
}

// The one form in which keywords are compared and registered: blanks trimmed and collapsed, then
// upper case, so " create  view" becomes "CREATE VIEW".
QString Normalized(const QString &keyword)
{
    return keyword.simplified().toUpper();
}

// The server's further privileges, numbered from MyFirstServerPrivilege in the order of first sight.
struct ServerPrivileges {
    // The two members are each other's inverse: keywords at index k belongs to ordinal
    // MyFirstServerPrivilege + k, and byKeyword leads from the keyword to that ordinal. They grow
    // together and nothing is taken out, since privilege sets hold the ordinals.
    QHash<QString, int> byKeyword;
    QStringList keywords;
};

// One registry for the whole program, built at first use, so an ordinal stands for the same
// keyword in the sets of different servers.
ServerPrivileges &KnownPrivileges()
{
    static ServerPrivileges registry;
    return registry;
}

// Current MariaDB lists REPLICATION CLIENT under its new name; the old keyword still grants it.
const QHash<QString, TMyPrivilege> &KeywordAliases()
{
    // Used for lookup only. PrivilegeKeyword goes by the ordinal, so a privilege read as BINLOG
    // MONITOR is written back as REPLICATION CLIENT.
    static const QHash<QString, TMyPrivilege> aliases{{QStringLiteral("BINLOG MONITOR"), myprReplicationClient}};
    return aliases;
}

// The column of a privilege the built-in table does not name: its name with "_" for blanks and
// "_priv" ("Create view" is "Create_view_priv").
QString ColumnOfName(const QString &name)
{
    return name.simplified().replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral("_priv");
}

// The levels follow from which names a row has: SELECT gets all four, DELETE lacks the column
// level, RELOAD is global only.
TMyGrantLevels NamedLevels(int i)
{
    TMyGrantLevels levels{myglGlobal};
    if (kNamed[i].dbColumn)
        levels.include(myglDatabase);
    if (kNamed[i].tableName)
        levels.include(myglTable);
    if (kNamed[i].column)
        levels.include(myglColumn);
    return levels;
}

// The built-in privileges a server of that version has.
QList<TMyPrivilegeInfo> BuiltInPrivileges(int serverVersion)
{
    QList<TMyPrivilegeInfo> list;
    for (int i = 0; i < kNamedCount; ++i) {
        // The ordinal stays i when a row is left out, so positions in the returned list are not
        // ordinals; look an entry up by its Privilege.
        if (!WrittenFor(TMyPrivilege(i), serverVersion))
            continue;
        TMyPrivilegeInfo info;
        info.Privilege = TMyPrivilege(i);
        info.Name = QString::fromLatin1(kNamed[i].name);
        info.Keyword = QString::fromLatin1(kNamed[i].keyword);
        info.Levels = NamedLevels(i);
        list << info;
    }
    return list;
}

QList<TMyPrivilegeInfo> AtLevel(const QList<TMyPrivilegeInfo> &list, TMyGrantLevel level)
{
    QList<TMyPrivilegeInfo> out;
    for (const TMyPrivilegeInfo &info : list)
        if (info.Levels.contains(level))
            out << info;
    return out;
}

QString Quoted(const QString &text, const DbSession *session)
{
    return DbQuoteString(text, session);
}

// 'name'@'host' of an account, or 'name' for a role, each an escaped literal.
QString AccountText(const QString &name, const QString &host, bool role, const DbSession *session)
{
    if (role)
        return Quoted(name, session);
    return Quoted(name, session) + QLatin1Char('@') + Quoted(host, session);
}

// The ON clause and the column list of a target, every name quoted as an identifier.
struct OnClause {
    QString on;
    QString columns;
};

// A column does not belong in the ON clause but behind each privilege, so it is returned apart.
// For shop.items.price the ON part names shop and items, and PrivilegeText later puts the quoted
// price in brackets after each keyword.
OnClause OnClauseOf(const TGrantTarget &target, int serverVersion)
{
    const auto q = [serverVersion](const QString &name) { return BacktickName(name, serverVersion); };
    switch (target.Level()) {
    case myglGlobal:
        return {QStringLiteral("*.*"), QString()};
    case myglDatabase:
        return {q(target.Database) + QStringLiteral(".*"), QString()};
    case myglTable:
        return {q(target.Database) + QLatin1Char('.') + q(target.Table), QString()};
    case myglColumn:
        return {q(target.Database) + QLatin1Char('.') + q(target.Table), q(target.Column)};
    }
    return {};
}

// Null both for a missing list and for one owned by something other than a TMyHost; the callers
// take null as "no server at hand".
TMyHost *HostOf(const TMetaUsers *users)
{
    return users ? dynamic_cast<TMyHost *>(users->Owner()) : nullptr;
}

// Null for a user that stands alone or in another kind of collection, which lets the text methods
// work without a list.
TMyUsers *UsersOf(const TMetaUser *user)
{
    return user ? dynamic_cast<TMyUsers *>(user->Collection()) : nullptr;
}

// The session statements of a list run on: the host's, when it is connected; else nullptr.
DbSession *ConnectedSession(const TMetaUsers *users)
{
    TMyHost *host = HostOf(users);
    return host && host->GetConnected() ? &host->Transaction() : nullptr;
}

// For text shown to the user: the server's version and a session to escape on, when there are.
int ShownVersion(const TMetaUsers *users)
{
    // The 0 of a list without a host reaches WrittenFor as an unknown version, so the shown text
    // leaves no privilege out.
    TMyHost *host = HostOf(users);
    return host ? host->GetServerVersion() : 0;
}

const DbSession *ShownSession(const TMetaUsers *users)
{
    TMyHost *host = HostOf(users);
    return host && host->Transaction().Connected() ? &host->Transaction() : nullptr;
}

// Reads 64 bits first and clamps afterwards, because an unsigned column can exceed an int:
// "4294967295" gives 2147483647, "-5" gives 0, and text that is no number gives 0 too.
int IntegerOr0(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    return int(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max()));
}

// Runs fn with flag set, clearing the flag again also when fn raises.
template <class Fn>
void WhileSet(bool &flag, Fn fn)
{
    // The former value is not kept, so runs on the same flag must not be nested: the inner one
    // would clear the flag while the outer is still at work.
    flag = true;
    try {
        fn();
    } catch (...) {
        flag = false;
        throw;
    }
    flag = false;
}

// Zeros are written as well, since 0 is how the server is told to lift a limit. The three numbers
// come as queries, updates, connections, the reverse of StoreLimits.
QString LimitsText(int questions, int updates, int connections)
{
    return QStringLiteral("MAX_QUERIES_PER_HOUR %1 MAX_UPDATES_PER_HOUR %2 MAX_CONNECTIONS_PER_HOUR %3")
        .arg(questions)
        .arg(updates)
        .arg(connections);
}

} // namespace

// ---- privileges ---------------------------------------------------------------------------

TMyPrivileges::TMyPrivileges(std::initializer_list<TMyPrivilege> members)
{
    for (TMyPrivilege p : members)
        include(p);
}

// Bit n stands for the privilege with ordinal n. The 32 bits reach only the low ordinals; later
// ones have to be added with include.
TMyPrivileges TMyPrivileges::FromBits(quint32 bits)
{
    TMyPrivileges s;
    s.m_bits = std::bitset<MyPrivilegeLimit>(bits);
    return s;
}

// Goes through the ordinals upwards, and this fixes the order of the keywords in a statement:
// SELECT comes before UPDATE however the set was filled.
QList<TMyPrivilege> TMyPrivileges::Members() const
{
    QList<TMyPrivilege> out;
    for (size_t i = 0; i < m_bits.size(); ++i)
        if (m_bits.test(i))
            out << TMyPrivilege(i);
    return out;
}

// Both masks have one bit per row of kNamed and leave out bit 10, the grant option. 0x3BFF is bits
// 0 to 13 without it, the privileges from before the administrative ones; 0x1FFBFF is bits 0 to 20
// without it. An unknown version gets the larger set.
TMyPrivileges FullPrivilegeSet(int serverVersion)
{
    const bool old = serverVersion > 0 && serverVersion < MyVersion::AdminPrivileges;
    return TMyPrivileges::FromBits(old ? 0x3BFFu : 0x1FFBFFu);
}

QString PrivilegeKeyword(TMyPrivilege privilege)
{
    if (IsNamed(privilege))
        return QString::fromLatin1(kNamed[privilege].keyword);
    // For a registered privilege this is its index in the keyword list. An ordinal that is in
    // neither range gives an empty string, which PrivilegeText passes over.
    const int k = int(privilege) - MyFirstServerPrivilege;
    const QStringList &keywords = KnownPrivileges().keywords;
    return k >= 0 && k < keywords.size() ? keywords.at(k) : QString();
}

// Looks in the built-in table, then the aliases, then the registry. RegisterPrivilege starts with
// this lookup, so an alias such as BINLOG MONITOR cannot receive an ordinal of its own.
std::optional<TMyPrivilege> PrivilegeFromKeyword(const QString &keyword)
{
    const QString key = Normalized(keyword);
    if (key.isEmpty())
        return std::nullopt;
    for (int i = 0; i < kNamedCount; ++i)
        if (key == QLatin1String(kNamed[i].keyword))
            return TMyPrivilege(i);
    if (const auto alias = KeywordAliases().constFind(key); alias != KeywordAliases().cend())
        return alias.value();
    const auto found = KnownPrivileges().byKeyword.constFind(key);
    if (found != KnownPrivileges().byKeyword.cend())
        return TMyPrivilege(found.value());
    return std::nullopt;
}

// Registering the same keyword again returns the ordinal it already has. Nothing is returned for a
// blank keyword or once the ordinals are used up, so callers have to check.
std::optional<TMyPrivilege> RegisterPrivilege(const QString &keyword)
{
    if (const auto known = PrivilegeFromKeyword(keyword))
        return known;
    const QString key = Normalized(keyword);
    ServerPrivileges &registry = KnownPrivileges();
    const int ordinal = MyFirstServerPrivilege + int(registry.keywords.size());
    // Tested before anything is stored, because an ordinal at the limit would lie outside the
    // bitset of TMyPrivileges.
    if (key.isEmpty() || ordinal >= MyPrivilegeLimit)
        return std::nullopt;
    registry.keywords << key;
    registry.byKeyword.insert(key, ordinal);
    return TMyPrivilege(ordinal);
}

// The part between GRANT or REVOKE and ON. SELECT and UPDATE with the column `price` give "SELECT
// (`price`), UPDATE (`price`)". The result is empty when the set holds only privileges the server
// version does not have, for example SUPER alone on version 40000; addRevokes relies on that to
// send no statement.
QString PrivilegeText(const TMyPrivileges &privileges, int serverVersion, const QString &columns, bool all)
{
    if (all)
        return QStringLiteral("ALL PRIVILEGES");
    TMyPrivileges withoutGrant = privileges;
    // The grant option is not written in the list: callers add it as WITH GRANT OPTION or revoke
    // it on its own. A set with nothing but the grant option therefore reads USAGE.
    withoutGrant.exclude(myprGrant);
    if (withoutGrant.isEmpty())
        return QStringLiteral("USAGE");
    QStringList parts;
    for (TMyPrivilege p : withoutGrant.Members()) {
        if (!WrittenFor(p, serverVersion))
            continue;
        const QString keyword = PrivilegeKeyword(p);
        if (keyword.isEmpty())
            continue;
        parts << (columns.isEmpty() ? keyword : keyword + QStringLiteral(" (") + columns + QLatin1Char(')'));
    }
    return parts.join(QStringLiteral(", "));
}

// ---- targets ------------------------------------------------------------------------------

TGrantTarget TGrantTarget::Parse(const QString &text)
{
    // Fields left empty stand for "everything below". "shop" and "shop.*" give the database alone,
    // "shop.items.price" fills all three, and "*" before the first dot makes the target global
    // whatever follows. The split is at the first two dots, so "a.b.c.d" has the column "c.d".
    TGrantTarget t;
    if (text.isEmpty() || text == QLatin1String("*") || text == QLatin1String("*.*"))
        return t;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString database = dot < 0 ? text : text.left(dot);
    const QString rest = dot < 0 ? QString() : text.mid(dot + 1);
    if (database == QLatin1String("*"))
        return t;
    t.Database = database;
    if (rest.isEmpty() || rest == QLatin1String("*"))
        return t;
    const qsizetype dot2 = rest.indexOf(QLatin1Char('.'));
    t.Table = dot2 < 0 ? rest : rest.left(dot2);
    if (dot2 >= 0)
        t.Column = rest.mid(dot2 + 1);
    return t;
}

// In a grant on a database the server reads "_" and "%" as wildcards, so a literal name needs them
// escaped: my_shop becomes my\_shop. Without this the grant would also cover a database called
// myxshop.
TGrantTarget TGrantTarget::OnDatabase(const QString &name)
{
    QString escaped;
    escaped.reserve(name.size() + 4);
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('%'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return TGrantTarget{escaped, {}, {}};
}

// The spelling that SetTarget stores for a target given in parts. Code that compares target texts,
// such as GetGlobalPrivileges, depends on "*.*" being exactly the text of the global level.
QString TGrantTarget::Text() const
{
    switch (Level()) {
    case myglGlobal:
        return QStringLiteral("*.*");
    case myglDatabase:
        return Database + QStringLiteral(".*");
    case myglTable:
        return Database + QLatin1Char('.') + Table;
    case myglColumn:
        return Database + QLatin1Char('.') + Table + QLatin1Char('.') + Column;
    }
    return QString();
}

// The first empty field decides, so a field after it has no effect: a target with a database and a
// column but no table counts as a database target.
TMyGrantLevel TGrantTarget::Level() const
{
    if (Database.isEmpty())
        return myglGlobal;
    if (Table.isEmpty())
        return myglDatabase;
    return Column.isEmpty() ? myglTable : myglColumn;
}

// ---- failures -----------------------------------------------------------------------------

namespace {
// A single refusal reads as the server's message with the statement indented below it; several get
// a heading with their number. The caller makes sure the list is not empty.
QString FailureText(const QList<EGrantError::Failure> &failures)
{
    QStringList lines;
    for (const EGrantError::Failure &f : failures)
        lines << f.Message + QStringLiteral("\n    ") + f.Statement;
    if (lines.size() == 1)
        return lines.first();
    return QStringLiteral("The server refused %1 statements:\n").arg(lines.size()) + lines.join(QLatin1Char('\n'));
}
} // namespace

// The base class is initialized before the member, so the text and the first error code are read
// from the list before it is moved away.
EGrantError::EGrantError(QList<Failure> failures)
    : EDatabaseError(FailureText(failures), failures.isEmpty() ? 0 : failures.first().ErrorCode),
      m_failures(std::move(failures))
{
}

namespace {

// Runs statements quietly on a session and keeps every refusal.
class StatementRunner
{
public:
    // The quiet mode matters here: a refused statement has to come back as a false result, so that
    // the ones after it can still run.
    explicit StatementRunner(DbSession &session) : m_query(&session, DbQuery::ErrorMode::Quiet) {}

    bool Run(const QString &sql)
    {
        if (m_query.Execute(sql)) {
            m_accepted = true;
            return true;
        }
        // The statement goes through DbMaskPasswords before it is kept, because its text becomes
        // part of the exception's message.
        m_failures.append({DbMaskPasswords(sql), m_query.ErrorText(), m_query.ErrorCode()});
        return false;
    }
    bool AnyAccepted() const { return m_accepted; }
    // Meant for the end of a run, when every statement has had its turn; one exception then
    // carries all the refusals.
    void RaiseFailures() const
    {
        if (!m_failures.isEmpty())
            throw EGrantError(m_failures);
    }

private:
    DbQuery m_query;
    QList<EGrantError::Failure> m_failures;
    bool m_accepted = false;
};

} // namespace

// ---- the server's privilege list ----------------------------------------------------------

struct TMyUsers::Catalog {
    // Together with fromServer this decides in EnsureCatalog whether the catalog can be used
    // again; a server of another version needs a new one.
    int version = 0;
    bool fromServer = false; // asked of the server (SHOW PRIVILEGES where it has it)
    QList<TMyPrivilegeInfo> list;

    static Catalog BuiltIn(int serverVersion)
    {
        Catalog c;
        c.version = serverVersion;
        c.list = BuiltInPrivileges(serverVersion);
        return c;
    }

    // The pointer leads into the list and holds only until the list grows, which Ensure may cause.
    // Use it at once and do not keep it. Null means this server's catalog lacks the privilege,
    // even if the program knows it from another server.
    TMyPrivilegeInfo *Find(TMyPrivilege p)
    {
        for (TMyPrivilegeInfo &info : list)
            if (info.Privilege == p)
                return &info;
        return nullptr;
    }

    // The entry of a further privilege the server names, added (grantable globally) when absent.
    TMyPrivilegeInfo *Ensure(const QString &name)
    {
        // The registry spans servers, the list does not: a keyword already registered through
        // another server keeps its ordinal but still gets a new entry here.
        const auto p = RegisterPrivilege(name);
        if (!p)
            return nullptr;
        if (TMyPrivilegeInfo *info = Find(*p))
            return info;
        TMyPrivilegeInfo info;
        info.Privilege = *p;
        info.Name = name.simplified();
        info.Keyword = PrivilegeKeyword(*p);
        info.Levels = TMyGrantLevels{myglGlobal};
        list << info;
        return &list.last();
    }

    // SHOW PRIVILEGES: the server's names, notes and further privileges. USAGE is no privilege and
    // PROXY is granted on accounts, not on objects.
    void ReadServerList(DbQuery &query)
    {
        // When the server refuses, the catalog simply keeps its built-in entries.
        if (!query.Open(QStringLiteral("SHOW PRIVILEGES;")))
            return;
        const int name = query.FieldIndex(QStringLiteral("Privilege"));
        const int context = query.FieldIndex(QStringLiteral("Context"));
        const int comment = query.FieldIndex(QStringLiteral("Comment"));
        if (name < 0)
            return;
        for (; !query.Eof(); query.Next()) {
            const QString serverName = query.AsString(name).simplified();
            const QString key = Normalized(serverName);
            if (key.isEmpty() || key == QLatin1String("USAGE") || key == QLatin1String("PROXY"))
                continue;
            const QString where = context < 0 ? QString() : query.AsString(context);
            const auto known = PrivilegeFromKeyword(key);
            // A built-in privilege is only looked up, not added, so one that was left out for the
            // server's version stays out. Anything else gets an entry through Ensure.
            TMyPrivilegeInfo *info = known && IsNamed(*known) ? Find(*known) : Ensure(serverName);
            if (!info)
                continue;
            info->Context = where;
            info->Comment = comment < 0 ? QString() : query.AsString(comment);
            // Built-in privileges have their levels from kNamed. For the others the context
            // decides: "Tables" adds the table and the database level, "Functions" just the
            // database level, and "Server Admin" leaves the privilege global.
            if (!IsNamed(info->Privilege)) {
                // Object privileges name the objects they apply to.
                const auto names = [&where](const char *word) { return where.contains(QLatin1String(word), Qt::CaseInsensitive); };
                if (names("Tables"))
                    info->Levels.include(myglTable);
                if (names("Tables") || names("Databases") || names("Functions") || names("Procedures"))
                    info->Levels.include(myglDatabase);
            }
        }
        query.Close();
    }

    // The privilege columns of the open result of "mysql.user" or "mysql.db": the built-in columns,
    // the column of EXECUTE where "mysql.db" has one, and those of the further privileges.
    QList<QPair<TMyPrivilege, int>> MapColumns(const DbQuery &query, bool dbTable)
    {
        // Pairs each privilege with its column index once per result, so that RowPrivileges can
        // read the rows by index. The query must already be open, and the indexes are good for
        // that result alone.
        QList<QPair<TMyPrivilege, int>> map;
        for (TMyPrivilegeInfo &info : list) {
            QString column;
            if (IsNamed(info.Privilege)) {
                const NamedPrivilege &named = kNamed[info.Privilege];
                const char *fixed = dbTable ? named.dbColumn : named.userColumn;
                // In "mysql.db" a built-in privilege without a fixed column is tried under its
                // derived name, so Execute is looked for as "Execute_priv". A name the table does
                // not have gives no index and is skipped below.
                column = fixed ? QString::fromLatin1(fixed) : dbTable ? ColumnOfName(info.Name) : QString();
            } else {
                column = ColumnOfName(info.Name);
            }
            const int index = column.isEmpty() ? -1 : query.FieldIndex(column);
            if (index < 0)
                continue;
            map.append({info.Privilege, index});
            // The existence of the column shows that the privilege can be granted on a database.
            // The catalog entry is widened here, and PrivilegesAt offers it at that level from
            // then on.
            if (dbTable)
                info.Levels.include(myglDatabase);
        }
        return map;
    }

    // Only a "Y", in either case, counts as granted; an empty or other value does not.
    static TMyPrivileges RowPrivileges(const DbQuery &query, const QList<QPair<TMyPrivilege, int>> &map)
    {
        TMyPrivileges out;
        for (const auto &[privilege, index] : map)
            if (query.AsString(index).toUpper() == QLatin1String("Y"))
                out.include(privilege);
        return out;
    }

    // The names of a "Table_priv" or "Column_priv" value: the built-in names exactly, the further
    // privileges by their server name; a name that matches none is passed over.
    TMyPrivileges NamedPrivileges(const QString &value, TMyGrantLevel level)
    {
        // A value is a comma-separated list such as "Select,Create View". Select is found in
        // kNamed by its exact name, Create View among the catalog's further privileges without
        // regard to case.
        TMyPrivileges out;
        for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString name = part.trimmed();
            std::optional<TMyPrivilege> p;
            for (int i = 0; i < kNamedCount && !p; ++i)
                if (kNamed[i].tableName && name == QLatin1String(kNamed[i].tableName))
                    p = TMyPrivilege(i);
            // The entry can be missing for a built-in privilege the catalog left out; the
            // privilege is still returned, and only the note of its level is dropped.
            TMyPrivilegeInfo *info = p ? Find(*p) : nullptr;
            if (!p) {
                // The server names DELETE HISTORY so in "Table_priv".
                const QString serverName = name.compare(QLatin1String("Delete versioning rows"), Qt::CaseInsensitive) == 0
                                               ? QStringLiteral("Delete history")
                                               : name;
                for (TMyPrivilegeInfo &candidate : list)
                    if (!IsNamed(candidate.Privilege) && candidate.Name.compare(serverName, Qt::CaseInsensitive) == 0)
                        info = &candidate;
                if (info)
                    p = info->Privilege;
            }
            if (!p)
                continue;
            out.include(*p);
            // Seeing the privilege in a row of this level proves it can be granted there, so the
            // entry gains the level.
            if (info)
                info->Levels.include(level);
        }
        return out;
    }

    // A privilege as information_schema names it; a further privilege joins the list.
    std::optional<TMyPrivilege> FromPrivilegeType(const QString &type)
    {
        const QString key = Normalized(type);
        if (key.isEmpty() || key == QLatin1String("USAGE"))
            return std::nullopt;
        // A further privilege is accepted here only if this catalog lists it. One known just from
        // another server goes on to Ensure, which adds it to this list under the same ordinal.
        if (const auto known = PrivilegeFromKeyword(key); known && (IsNamed(*known) || Find(*known)))
            return known;
        TMyPrivilegeInfo *info = Ensure(type);
        return info ? std::optional<TMyPrivilege>(info->Privilege) : std::nullopt;
    }
};

// ---- TMetaUsers ---------------------------------------------------------------------------

void TMetaUsers::Load()
{
    // The flag makes the grants filled by DoLoad take their privileges without noting pending
    // changes.
    WhileSet(m_loading, [this] { DoLoad(); });
}

// ---- TMetaGrant ---------------------------------------------------------------------------

TMetaGrants *TMetaGrant::Grants() const
{
    return dynamic_cast<TMetaGrants *>(Collection());
}

// A load can be started at three places, the grants, their user or the whole user list, and any of
// them counts. A grant outside a collection is not loading.
bool TMetaGrant::IsLoading() const
{
    const TMetaGrants *grants = Grants();
    if (!grants)
        return false;
    return grants->Loading() || (grants->User() && grants->User()->IsLoading());
}

void TMetaGrant::StoreTarget(const TGrantTarget &target, const QString &text)
{
    // Text and parts are compared together, because different texts can mean the same target:
    // changing "shop" to "shop.*" leaves the parts equal but is still stored.
    if (target == m_target && text == m_targetText)
        return;
    m_target = target;
    m_targetText = text;
    // Assigned rather than only set, so a target stored during a load also clears an earlier mark.
    m_modified = !IsLoading();
}

void TMetaGrant::SetTarget(const QString &value)
{
    StoreTarget(TGrantTarget::Parse(value), value);
}

void TMetaGrant::SetTarget(const TGrantTarget &value)
{
    StoreTarget(value, value.Text());
}

void TMetaGrant::Assign(const TPersistent *source)
{
    if (const auto *other = dynamic_cast<const TMetaGrant *>(source)) {
        // Written straight to the fields, past StoreTarget, so that the copy takes over the
        // modified state of its source instead of being marked by the copying.
        m_target = other->m_target;
        m_targetText = other->m_targetText;
        m_modified = other->IsModified();
        return;
    }
    TCollectionItem::Assign(source);
}

// ---- TMetaGrants --------------------------------------------------------------------------

void TMetaGrants::Apply()
{
    // The flag is set around DoApply and cleared even if a refused statement raises, so the grants
    // can be applied again afterwards.
    WhileSet(m_applying, [this] { DoApply(); });
}

void TMetaGrants::Load()
{
    WhileSet(m_loading, [this] { DoLoad(); });
}

QString TMetaGrants::GetSQL() const
{
    QStringList texts;
    for (int i = 0; i < Count(); ++i) {
        const QString text = Items(i)->GetSQL();
        if (!text.isEmpty())
            texts << text;
    }
    return texts.join(QStringLiteral("\r\n"));
}

template <class Match>
int TMetaGrants::IndexWhere(Match match) const
{
    for (int i = 0; i < Count(); ++i)
        if (match(Items(i)))
            return i;
    return -1;
}

// Compares the text as it was entered. A grant entered as "shop" is not found under "shop.*"; the
// overload taking parts finds it under both.
int TMetaGrants::IndexOfTarget(const QString &target) const
{
    return IndexWhere([&target](const TMetaGrant *g) { return g->Target() == target; });
}

int TMetaGrants::IndexOfTarget(const TGrantTarget &target) const
{
    return IndexWhere([&target](const TMetaGrant *g) { return g->TargetParts() == target; });
}

// ---- TMetaUser ----------------------------------------------------------------------------

TMetaUser::~TMetaUser() = default;

void TMetaUser::SetName(const QString &value)
{
    if (value == m_name)
        return;
    m_name = value;
    if (!m_loading)
        m_modified = true;
}

void TMetaUser::SetPassword(const QString &value)
{
    // An empty value is let through even when the stored password is empty too. Loading does not
    // read passwords, so an empty field says nothing about the server, and setting it to empty is
    // a request to remove the password.
    if (value == m_password && !value.isEmpty())
        return;
    m_password = value;
    m_passwordChanged = true;
    if (!m_loading)
        m_modified = true;
}

bool TMetaUser::IsLoading() const
{
    if (m_loading)
        return true;
    const auto *users = dynamic_cast<const TMetaUsers *>(Collection());
    return users && users->Loading();
}

// Created at the first call, when the object is complete, so that a derived class can supply its
// own list through CreateGrants. The user owns the list, and the pointer stays valid as long as
// the user does.
TMetaGrants *TMetaUser::Grants() const
{
    if (!m_grants)
        m_grants = const_cast<TMetaUser *>(this)->CreateGrants();
    return m_grants.get();
}

std::unique_ptr<TMetaGrants> TMetaUser::CreateGrants()
{
    return std::make_unique<TMetaGrants>(this, TCollection::ItemClass<TMetaGrant>());
}

void TMetaUser::Apply()
{
    WhileSet(m_applying, [this] {
        DoApply();
        // Reached only when DoApply returns. If it raises, the user stays modified, so the refused
        // part can be applied again.
        m_modified = false;
        m_passwordChanged = false;
    });
}

void TMetaUser::Assign(const TPersistent *source)
{
    if (const auto *other = dynamic_cast<const TMetaUser *>(source)) {
        if (other == this)
            return;
        // The fields are set directly, not through the setters, so copying does not mark the
        // password as changed.
        m_name = other->m_name;
        m_password = other->m_password;
        Grants()->Assign(other->Grants());
        return;
    }
    TCollectionItem::Assign(source);
}

// ---- TMyGrant -----------------------------------------------------------------------------

TMyGrants *TMyGrant::MyGrants() const
{
    return dynamic_cast<TMyGrants *>(Collection());
}

// Privileges is the state as seen by the user; Granted and Revoked hold what the server still has
// to be told. A privilege already held adds nothing. If SELECT was loaded, Revoke puts it into
// Revoked, and a following Grant moves it to Granted, so the plan repeats a GRANT the server
// already has and sends no REVOKE.
void TMyGrant::Grant(TMyPrivilege privilege)
{
    if (!IsLoading() && !Privileges.contains(privilege)) {
        Revoked.exclude(privilege);
        Granted.include(privilege);
        Changed = true;
    }
    Privileges.include(privilege);
}

void TMyGrant::Revoke(TMyPrivilege privilege)
{
    // Only a privilege that is held becomes a pending revoke. It leaves Granted at the same time,
    // so the two pending sets have no member in common.
    if (!IsLoading() && Privileges.contains(privilege)) {
        Revoked.include(privilege);
        Granted.exclude(privilege);
        Changed = true;
        // ALL PRIVILEGES does not include the grant option, so taking that away leaves the choice
        // of all intact; losing any other privilege ends it.
        if (privilege != myprGrant)
            m_allGranted = false;
    }
    Privileges.exclude(privilege);
}

void TMyGrant::GrantAll()
{
    const TMyGrantLevel level = TargetParts().Level();
    TMyGrants *grants = MyGrants();
    TMyUsers *users = grants ? UsersOf(grants->User()) : nullptr;
    // What the server offers at this level, or the whole built-in table when the grant belongs to
    // no user list.
    const QList<TMyPrivilegeInfo> offered = users ? users->PrivilegesAt(level) : AtLevel(BuiltInPrivileges(0), level);
    for (const TMyPrivilegeInfo &info : offered)
        if (info.Privilege != myprGrant)
            Grant(info.Privilege);
    // The server has no ALL PRIVILEGES for a column, so there the single privileges are written.
    // Elsewhere the choice is marked as a change even if every privilege was already held, and the
    // statement is sent.
    if (!IsLoading() && level != myglColumn) {
        m_allGranted = true;
        Changed = true;
    }
}

// Shows the full current state as one GRANT, built from Privileges, whereas PlanApply writes the
// pending differences.
QString TMyGrant::GetSQL() const
{
    const TMyGrants *grants = MyGrants();
    const TMyUser *user = grants ? grants->MyUser() : nullptr;
    const TMetaUsers *users = UsersOf(user);
    const int version = ShownVersion(users);
    const DbSession *session = ShownSession(users);
    const OnClause on = OnClauseOf(TargetParts(), version);
    const bool all = m_allGranted && TargetParts().Level() != myglColumn;

    QStringList limits;
    if (grants) {
        if (grants->MaxQuestionsPerHour() > 0)
            limits << QStringLiteral("MAX_QUERIES_PER_HOUR %1").arg(grants->MaxQuestionsPerHour());
        if (grants->MaxUpdatesPerHour() > 0)
            limits << QStringLiteral("MAX_UPDATES_PER_HOUR %1").arg(grants->MaxUpdatesPerHour());
        if (grants->MaxConnectionsPerHour() > 0)
            limits << QStringLiteral("MAX_CONNECTIONS_PER_HOUR %1").arg(grants->MaxConnectionsPerHour());
    }
    QString with;
    // One WITH introduces both the grant option and the limits: with the option and 100 queries it
    // reads "WITH GRANT OPTION MAX_QUERIES_PER_HOUR 100", without the option "WITH
    // MAX_QUERIES_PER_HOUR 100".
    if (Privileges.contains(myprGrant))
        with = QStringLiteral(" WITH GRANT OPTION") + (limits.isEmpty() ? QString() : QLatin1Char(' ') + limits.join(QLatin1Char(' ')));
    else if (!limits.isEmpty())
        with = QStringLiteral(" WITH ") + limits.join(QLatin1Char(' '));

    const QString account = user ? AccountText(user->GetName(), user->GetHost(), user->IsRole(), session)
                                 : AccountText(QString(), QString(), false, session);
    // All texts go into one call of arg, which replaces the placeholders in a single pass. With
    // chained calls a name or host containing "%1" would be taken for a placeholder itself.
    return QStringLiteral("GRANT %1 ON %2 TO %3%4;")
        .arg(PrivilegeText(Privileges, version, on.columns, all), on.on, account, with);
}

void TMyGrant::Assign(const TPersistent *source)
{
    TMetaGrant::Assign(source);
    // Only the current privileges are copied; the pending sets of this grant keep what they hold.
    if (const auto *other = dynamic_cast<const TMyGrant *>(source))
        Privileges = other->Privileges;
}

// ---- TMyGrants ----------------------------------------------------------------------------

TMyUser *TMyGrants::MyUser() const
{
    return dynamic_cast<TMyUser *>(User());
}

// Like the two setters below, this marks the limits as changed, and PlanApply then writes all
// three. Values read from the server go through StoreLimits instead.
void TMyGrants::SetMaxConnectionsPerHour(int value)
{
    if (value != m_maxConnections) {
        m_maxConnections = value;
        m_limitsChanged = true;
    }
}

void TMyGrants::SetMaxUpdatesPerHour(int value)
{
    if (value != m_maxUpdates) {
        m_maxUpdates = value;
        m_limitsChanged = true;
    }
}

void TMyGrants::SetMaxQuestionsPerHour(int value)
{
    if (value != m_maxQuestions) {
        m_maxQuestions = value;
        m_limitsChanged = true;
    }
}

// Leaves the changed mark alone, so limits that were merely loaded are not written back. The
// arguments are three plain ints in the order connections, updates, queries; the compiler will not
// notice a swap.
void TMyGrants::StoreLimits(int connections, int updates, int questions)
{
    m_maxConnections = connections;
    m_maxUpdates = updates;
    m_maxQuestions = questions;
}

QString TMyGrants::GetSQL() const
{
    const QString text = TMetaGrants::GetSQL();
    // Without a grant the account would have no text at all, so it is shown as a USAGE grant,
    // which gives it no privilege.
    if (!text.isEmpty())
        return text;
    const TMyUser *user = MyUser();
    const TMetaUsers *users = UsersOf(user);
    const QString account = user ? AccountText(user->GetName(), user->GetHost(), user->IsRole(), ShownSession(users))
                                 : AccountText(QString(), QString(), false, nullptr);
    return QStringLiteral("GRANT %1 ON %2 TO %3;").arg(QStringLiteral("USAGE"), QStringLiteral("*.*"), account);
}

void TMyGrants::Assign(const TPersistent *source)
{
    TMetaGrants::Assign(source);
    if (const auto *other = dynamic_cast<const TMyGrants *>(source); other && other != this) {
        StoreLimits(other->m_maxConnections, other->m_maxUpdates, other->m_maxQuestions);
        m_limitsChanged = other->m_limitsChanged;
    }
}

// One statement of an Apply and what its acceptance settles.
struct TMyGrants::Step {
    // Empty when the server's version has no words for the change; DoApply then settles the step
    // without sending anything.
    QString sql;
    // Not owned; it points into the grant list, so a plan is good only while that list stays
    // unchanged.
    TMyGrant *grant = nullptr;
    TMyPrivileges clearsGranted; // of grant's pending grants
    TMyPrivileges clearsRevoked; // of grant's pending revokes
    bool creates = false;        // the server has the account afterwards
    bool setsPassword = false;
    bool setsLimits = false;
    bool settlesAll = false;     // the choice of all privileges is written
    bool essential = false;      // nothing after a refusal can apply
    bool flush = false;          // sent only when an earlier statement was accepted
};

// Builds the statements without changing anything, which lets ApplySQL show the same plan that
// DoApply runs. There are two dialects: servers with account statements get CREATE USER, ALTER
// USER and separate GRANTs, older ones get everything through GRANT. An unknown version is treated
// as a current server.
std::vector<TMyGrants::Step> TMyGrants::PlanApply(int serverVersion, bool mariaDB, const DbSession *session) const
{
    std::vector<Step> steps;
    const TMyUser *user = MyUser();
    if (!user)
        return steps;
    const QString account = AccountText(user->GetName(), user->GetHost(), user->IsRole(), session);
    const QString password = user->GetPassword();
    const bool accountStatements = serverVersion <= 0 || serverVersion >= MyVersion::AccountStatements;
    const bool alterUser = serverVersion <= 0 || MyVersion::SupportsAlterUser(serverVersion, mariaDB);
    // Left out for an empty password, so it can create an account without one but cannot clear an
    // existing password. The statements for a changed password below write the empty literal
    // themselves.
    const QString identified = password.isEmpty() ? QString() : QStringLiteral(" IDENTIFIED BY ") + Quoted(password, session);

    // The pending revokes of a grant: the privileges, then the grant option on its own (which takes
    // no column list).
    const auto addRevokes = [&](TMyGrant *grant, const OnClause &on) {
        TMyPrivileges privileges = grant->Revoked;
        privileges.exclude(myprGrant);
        if (!privileges.isEmpty()) {
            const QString text = PrivilegeText(privileges, serverVersion, on.columns);
            Step step;
            step.grant = grant;
            step.clearsRevoked = privileges;
            // The text is empty when none of the revoked privileges exists on this version. The
            // step is still added, so that its pending revokes are cleared.
            if (!text.isEmpty())
                step.sql = QStringLiteral("REVOKE %1 ON %2 FROM %3;").arg(text, on.on, account);
            steps.push_back(step);
        }
        if (grant->Revoked.contains(myprGrant)) {
            Step step;
            step.grant = grant;
            step.clearsRevoked = {myprGrant};
            step.sql = QStringLiteral("REVOKE GRANT OPTION ON %1 FROM %2;").arg(on.on, account);
            steps.push_back(step);
        }
    };
    const auto grantText = [&](const TMyGrant *grant, const OnClause &on) {
        const bool all = grant->m_allGranted && grant->TargetParts().Level() != myglColumn;
        return PrivilegeText(grant->Granted, serverVersion, on.columns, all);
    };

    if (accountStatements) {
        // CREATE USER has to come first, since the statements after it name the account, and its
        // refusal ends the run. Roles are not created here and get no password.
        if (!user->ExistsOnServer() && !user->IsRole()) {
            Step step;
            step.sql = QStringLiteral("CREATE USER %1%2;").arg(account, identified);
            step.creates = step.setsPassword = step.essential = true;
            steps.push_back(step);
        } else if (user->PasswordChanged() && !user->IsRole()) {
            Step step;
            step.sql = alterUser ? QStringLiteral("ALTER USER %1 IDENTIFIED BY %2;").arg(account, Quoted(password, session))
                                 : QStringLiteral("SET PASSWORD FOR %1 = PASSWORD(%2);").arg(account, Quoted(password, session));
            step.setsPassword = true;
            steps.push_back(step);
        }
        for (int i = 0; i < Count(); ++i) {
            TMyGrant *grant = Items(i);
            const OnClause on = OnClauseOf(grant->TargetParts(), serverVersion);
            // Revokes are planned even if the grant has nothing to add, so they stand before the
            // test that skips it.
            addRevokes(grant, on);
            if (grant->Granted.isEmpty() && !grant->m_allGranted)
                continue;
            Step step;
            step.grant = grant;
            step.clearsGranted = grant->Granted;
            step.settlesAll = true;
            // If only the grant option is pending, the privilege text is USAGE, and the statement
            // becomes "GRANT USAGE ON ... WITH GRANT OPTION", which adds the option and nothing
            // else.
            step.sql = QStringLiteral("GRANT %1 ON %2 TO %3%4;")
                           .arg(grantText(grant, on), on.on, account,
                                grant->Granted.contains(myprGrant) ? QStringLiteral(" WITH GRANT OPTION") : QString());
            steps.push_back(step);
        }
        if (m_limitsChanged && !user->IsRole()) {
            Step step;
            const QString limits = LimitsText(m_maxQuestions, m_maxUpdates, m_maxConnections);
            step.sql = alterUser ? QStringLiteral("ALTER USER %1 WITH %2;").arg(account, limits)
                                 : QStringLiteral("GRANT USAGE ON *.* TO %1 WITH %2;").arg(account, limits);
            step.setsLimits = true;
            steps.push_back(step);
        }
        return steps;
    }

    // Older servers: accounts come with their first GRANT, passwords with IDENTIFIED BY.
    QStringList limitParts; // connections, updates, queries; all three when changed, so 0 resets
    if (m_limitsChanged || m_maxConnections > 0)
        limitParts << QStringLiteral("MAX_CONNECTIONS_PER_HOUR %1").arg(m_maxConnections);
    if (m_limitsChanged || m_maxUpdates > 0)
        limitParts << QStringLiteral("MAX_UPDATES_PER_HOUR %1").arg(m_maxUpdates);
    if (m_limitsChanged || m_maxQuestions > 0)
        limitParts << QStringLiteral("MAX_QUERIES_PER_HOUR %1").arg(m_maxQuestions);
    const QString limits = limitParts.join(QLatin1Char(' '));

    // With no grant to carry the account, a USAGE grant on everything creates it and takes the
    // password and changed limits along.
    if (Count() == 0) {
        Step step;
        step.sql = QStringLiteral("GRANT USAGE ON *.* TO %1%2%3;")
                       .arg(account, identified, m_limitsChanged ? QStringLiteral(" WITH ") + limits : QString());
        step.creates = true;
        step.setsPassword = !password.isEmpty();
        step.setsLimits = m_limitsChanged;
        steps.push_back(step);
    }
    for (int i = 0; i < Count(); ++i) {
        TMyGrant *grant = Items(i);
        const OnClause on = OnClauseOf(grant->TargetParts(), serverVersion);
        // A new password needs a statement of its own when the global grant has no new privilege
        // to carry it. The literal is written even when empty, which removes the password.
        if (grant->TargetParts().Level() == myglGlobal && user->PasswordChanged() && grant->Granted.isEmpty()) {
            Step step;
            step.sql = QStringLiteral("GRANT USAGE ON *.* TO %1 IDENTIFIED BY %2;").arg(account, Quoted(password, session));
            step.creates = step.setsPassword = true;
            steps.push_back(step);
        }
        addRevokes(grant, on);
        // Changed limits alone are reason enough to write the grant again; with no pending
        // privilege its text is then USAGE.
        if (grant->Granted.isEmpty() && !grant->m_allGranted && !m_limitsChanged)
            continue;
        QString with = limits;
        if (grant->Granted.contains(myprGrant))
            with = QStringLiteral("WITH GRANT OPTION") + (with.isEmpty() ? QString() : QLatin1Char(' ') + with);
        else if (!with.isEmpty())
            with = QStringLiteral("WITH ") + with;
        Step step;
        step.grant = grant;
        step.clearsGranted = grant->Granted;
        step.settlesAll = true;
        step.creates = true;
        // Each GRANT of this dialect repeats the password if there is one, so acceptance of any of
        // them settles the password change.
        step.setsPassword = !password.isEmpty();
        step.setsLimits = m_limitsChanged;
        step.sql = QStringLiteral("GRANT %1 ON %2 TO %3%4%5;")
                       .arg(grantText(grant, on), on.on, account, identified,
                            with.isEmpty() ? QString() : QLatin1Char(' ') + with);
        steps.push_back(step);
    }
    // Added last and only to a plan that has other steps.
    if (!steps.empty()) {
        Step step;
        step.sql = QStringLiteral("FLUSH PRIVILEGES;");
        step.flush = true;
        steps.push_back(step);
    }
    return steps;
}

// Works without a session, so it can be called with no connection. Steps without a statement are
// left out.
QStringList TMyGrants::ApplySQL(int serverVersion, bool mariaDB) const
{
    QStringList out;
    for (const Step &step : PlanApply(serverVersion, mariaDB, nullptr))
        if (!step.sql.isEmpty())
            out << step.sql;
    return out;
}

void TMyGrants::DoApply()
{
    TMyUser *user = MyUser();
    DbSession *session = ConnectedSession(UsersOf(user));
    if (!session)
        throw EDatabaseError(QStringLiteral("Not connected to the server"));
    const TConnectScope scope(*session);
    // The plan is complete before the first statement runs, so settling a step cannot alter the
    // later ones.
    const std::vector<Step> steps = PlanApply(ServerVersionNumber(session), IsMariaDB(session), session);

    StatementRunner runner(*session);
    for (const Step &step : steps) {
        if (step.flush && !runner.AnyAccepted())
            continue;
        // A statement with nothing to write settles its change at once.
        if (!step.sql.isEmpty() && !runner.Run(step.sql)) {
            // After a refused CREATE USER the rest would fail for want of the account. Any other
            // refusal leaves its change pending, and the run goes on.
            if (step.essential)
                break;
            continue;
        }
        if (step.creates)
            user->MarkOnServer();
        if (step.setsPassword)
            user->SetPasswordChanged(false);
        if (step.setsLimits)
            m_limitsChanged = false;
        // Only what this statement carried is cleared. If the GRANT on shop is accepted and the
        // one on stock refused, the next Apply on a server with account statements sends just the
        // one on stock.
        if (TMyGrant *grant = step.grant) {
            for (TMyPrivilege p : step.clearsGranted.Members())
                grant->Granted.exclude(p);
            for (TMyPrivilege p : step.clearsRevoked.Members())
                grant->Revoked.exclude(p);
            if (step.settlesAll)
                grant->m_allGranted = false;
        }
    }
    // Raised after the accepted steps are settled, so a repeated Apply starts from what the server
    // has really taken.
    runner.RaiseFailures();
}

void TMyGrants::DoLoad()
{
    TMyUser *user = MyUser();
    TMyUsers *users = UsersOf(user);
    DbSession *session = ConnectedSession(users);
    if (!session)
        return;
    const TConnectScope scope(*session);
    PingQuietly(*session);
    // Cleared only once a connection is certain; without one the grants keep what they had.
    Clear();
    const int version = ServerVersionNumber(session);
    // Reuses the catalog of the last load of the list if the version is the same, so loading one
    // user's grants need not ask for the privilege list again.
    TMyUsers::Catalog &catalog = users->EnsureCatalog(*session, version, false);
    const QString where = QStringLiteral("WHERE User = %1 AND Host = %2")
                              .arg(Quoted(user->GetName(), session), Quoted(user->GetHost(), session));
    // Adds a grant per row without looking for an existing one. Load has set the flag, so Grant
    // fills Privileges and leaves the pending sets empty.
    const auto newGrant = [this](const TGrantTarget &target, const TMyPrivileges &privileges) {
        TMyGrant *grant = Add();
        grant->SetTarget(target);
        for (TMyPrivilege p : privileges.Members())
            grant->Grant(p);
        return grant;
    };
    DbQuery query(session);

    query.Open(QStringLiteral("SELECT * FROM mysql.user %1 ORDER BY mysql.user.User, mysql.user.Host;").arg(where));
    {
        const auto columns = catalog.MapColumns(query, false);
        for (; !query.Eof(); query.Next()) {
            newGrant(TGrantTarget::Global(), TMyUsers::Catalog::RowPrivileges(query, columns));
            if (version >= MyVersion::AdminPrivileges) {
                const auto integer = [&query](const char *name) {
                    const int i = query.FieldIndex(QString::fromLatin1(name));
                    return i < 0 ? 0 : IntegerOr0(query.AsString(i));
                };
                StoreLimits(integer("max_connections"), integer("max_updates"), integer("max_questions"));
            }
        }
    }
    if (version >= MyVersion::AccountStatements && !user->IsRole()) {
        // Global privileges that have no column in "mysql.user" on current servers.
        DbQuery extra(session, DbQuery::ErrorMode::Quiet);
        // The server stores the grantee as one text with the quotes in it, such as 'app'@'%'. That
        // text is built here and then quoted once more as a literal for the comparison.
        const QString grantee = QLatin1Char('\'') + user->GetName() + QStringLiteral("'@'") + user->GetHost() + QLatin1Char('\'');
        if (extra.Open(QStringLiteral("SELECT PRIVILEGE_TYPE FROM information_schema.USER_PRIVILEGES WHERE GRANTEE = %1;")
                           .arg(Quoted(grantee, session)))) {
            for (; !extra.Eof(); extra.Next())
                if (const auto p = catalog.FromPrivilegeType(extra.AsString(0)))
                    user->GrantFor(TGrantTarget::Global())->Grant(*p);
        }
    }

    query.Open(QStringLiteral("SELECT * FROM mysql.db %1 ORDER BY User, Host;").arg(where));
    {
        const auto columns = catalog.MapColumns(query, true);
        const int db = query.FieldIndex(QStringLiteral("Db"));
        // The database name is kept as the table stores it, including escapes such as my\_shop,
        // since the server treats it as a pattern.
        for (; !query.Eof(); query.Next())
            newGrant({query.AsString(db), {}, {}}, TMyUsers::Catalog::RowPrivileges(query, columns));
    }

    query.Open(QStringLiteral("SELECT * FROM mysql.tables_priv %1 ORDER BY User, Host, Db, Table_name;").arg(where));
    {
        const int db = query.FieldIndex(QStringLiteral("Db")), table = query.FieldIndex(QStringLiteral("Table_name")),
                  names = query.FieldIndex(QStringLiteral("Table_priv"));
        for (; !query.Eof(); query.Next())
            newGrant({query.AsString(db), query.AsString(table), {}},
                     catalog.NamedPrivileges(query.AsString(names), myglTable));
    }

    query.Open(QStringLiteral("SELECT * FROM mysql.columns_priv %1 ORDER BY User, Host, Db, Table_name, Column_name;").arg(where));
    {
        const int db = query.FieldIndex(QStringLiteral("Db")), table = query.FieldIndex(QStringLiteral("Table_name")),
                  column = query.FieldIndex(QStringLiteral("Column_name")),
                  names = query.FieldIndex(QStringLiteral("Column_priv"));
        for (; !query.Eof(); query.Next())
            newGrant({query.AsString(db), query.AsString(table), query.AsString(column)},
                     catalog.NamedPrivileges(query.AsString(names), myglColumn));
    }
}

// ---- TMyUser ------------------------------------------------------------------------------

void TMyUser::SetHost(const QString &value)
{
    if (value == m_host)
        return;
    m_host = value;
    if (!Loading())
        MarkModified();
}

// Remembers the name and host under which the server has the account now. A later rename in the
// list leaves them alone, and DeleteUser drops the account by them.
void TMyUser::MarkOnServer()
{
    m_onServer = true;
    m_serverName = GetName();
    m_serverHost = m_host;
}

// A text is looked up by text and parts by parts, so mixing the two forms can give one target two
// grants. The returned grant belongs to the user's list.
template <class Target>
TMyGrant *TMyUser::FindOrAddGrant(const Target &target)
{
    TMyGrants *grants = Grants();
    const int index = grants->IndexOfTarget(target);
    if (index >= 0)
        return grants->Items(index);
    TMyGrant *grant = grants->Add();
    grant->SetTarget(target);
    return grant;
}

TMyGrant *TMyUser::GrantFor(const QString &target)
{
    return FindOrAddGrant(target);
}

TMyGrant *TMyUser::GrantFor(const TGrantTarget &target)
{
    return FindOrAddGrant(target);
}

void TMyUser::GrantPrivilege(TMyPrivilege privilege, const QString &target)
{
    GrantFor(target)->Grant(privilege);
}

void TMyUser::GrantPrivilege(TMyPrivilege privilege, const TGrantTarget &target)
{
    GrantFor(target)->Grant(privilege);
}

// Revoking something the grant does not hold leaves nothing pending, but a target without a grant
// still gets an empty one through GrantFor.
void TMyUser::RevokePrivilege(TMyPrivilege privilege, const QString &target)
{
    GrantFor(target)->Revoke(privilege);
}

void TMyUser::RevokePrivilege(TMyPrivilege privilege, const TGrantTarget &target)
{
    GrantFor(target)->Revoke(privilege);
}

TMyPrivileges TMyUser::GetGlobalPrivileges() const
{
    TMyPrivileges out;
    const TMyGrants *grants = Grants();
    // Joins the privileges of every grant whose text is "*.*"; a global grant entered as "*" is
    // not counted.
    for (int i = 0; i < grants->Count(); ++i)
        if (grants->Items(i)->Target() == QLatin1String("*.*"))
            out |= grants->Items(i)->Privileges;
    return out;
}

void TMyUser::LoadGrants()
{
    Grants()->Load();
}

void TMyUser::DoApply()
{
    // The grant list writes the account, the password and the limits too, because on older servers
    // they share statements with the grants.
    Grants()->Apply();
}

std::unique_ptr<TMetaGrants> TMyUser::CreateGrants()
{
    return std::make_unique<TMyGrants>(this);
}

void TMyUser::Assign(const TPersistent *source)
{
    TMetaUser::Assign(source);
    if (const auto *other = dynamic_cast<const TMyUser *>(source); other && other != this) {
        // The server's view of the account is copied as well, so the copy of an existing account
        // is not created again by Apply.
        m_host = other->m_host;
        m_isRole = other->m_isRole;
        m_onServer = other->m_onServer;
        m_serverName = other->m_serverName;
        m_serverHost = other->m_serverHost;
    }
}

// ---- TMyUsers -----------------------------------------------------------------------------

int TMyUsers::IndexOfUser(const QString &userName, const QString &host) const
{
    // Name and host must both match exactly, including case, as app at localhost and app at % are
    // different accounts.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->GetName() == userName && Items(i)->GetHost() == host)
            return i;
    return -1;
}

TMyUser *TMyUsers::FindUser(const QString &userName, const QString &host) const
{
    const int index = IndexOfUser(userName, host);
    return index < 0 ? nullptr : Items(index);
}

// Null for an unknown account. The list belongs to the user, so the pointer ends with the user,
// for example at the next load of the accounts. Without load it returns whatever the user holds
// now.
TMyGrants *TMyUsers::GetUserGrants(const QString &userName, const QString &host, bool load)
{
    TMyUser *user = FindUser(userName, host);
    if (!user)
        return nullptr;
    if (load)
        user->Grants()->Load();
    return user->Grants();
}

// The returned reference holds until a call replaces the catalog, either by a reload or for
// another version.
TMyUsers::Catalog &TMyUsers::EnsureCatalog(DbSession &session, int serverVersion, bool reload) const
{
    if (!reload && m_catalog && m_catalog->fromServer && m_catalog->version == serverVersion)
        return *m_catalog;
    // Starts from the built-in list, so there is something to map columns with even if the server
    // has no SHOW PRIVILEGES or refuses it.
    m_catalog = std::make_shared<Catalog>(Catalog::BuiltIn(serverVersion));
    if (serverVersion >= MyVersion::ShowPrivileges) {
        DbQuery query(&session, DbQuery::ErrorMode::Quiet);
        m_catalog->ReadServerList(query);
    }
    // Set after a refusal too, so the loads of single users do not ask in vain each time; a load
    // of the whole list asks again.
    m_catalog->fromServer = true;
    return *m_catalog;
}

QList<TMyPrivilegeInfo> TMyUsers::Privileges() const
{
    // The catalog is preferred because loading may have added privileges and levels to it. Before
    // the first load the built-in table has to do.
    if (m_catalog)
        return m_catalog->list;
    TMyHost *host = HostOf(this);
    return BuiltInPrivileges(host ? host->GetServerVersion() : 0);
}

QList<TMyPrivilegeInfo> TMyUsers::PrivilegesAt(TMyGrantLevel level) const
{
    return AtLevel(Privileges(), level);
}

void TMyUsers::DoLoad()
{
    // Cleared before the connection is looked at, so a load without a connection leaves an empty
    // list.
    Clear();
    DbSession *session = ConnectedSession(this);
    if (!session)
        return;
    const TConnectScope scope(*session);
    PingQuietly(*session);
    const int version = ServerVersionNumber(session);
    Catalog &catalog = EnsureCatalog(*session, version, true);
    DbQuery query(session, DbQuery::ErrorMode::Quiet);

    // Accounts by name and host, for the rows of the tables after "mysql.user".
    QHash<QPair<QString, QString>, TMyUser *> accounts;
    const auto account = [&](const QString &name, const QString &host) {
        // The reference is to the slot in the hash, so assigning to it stores the new user there
        // as well. An account that appears only in a later table, without a row in "mysql.user",
        // is added in the same way.
        TMyUser *&user = accounts[qMakePair(name, host)];
        if (!user) {
            user = Add();
            user->SetName(name);
            user->SetHost(host);
            user->MarkOnServer();
        }
        return user;
    };
    const auto rowAccount = [&query, &account](int userColumn, int hostColumn) {
        return account(query.AsString(userColumn), query.AsString(hostColumn));
    };

    // Without the accounts table there is no account to show: the server's refusal says why,
    // where an empty list would say there are none. The tables after it are passed over when
    // refused (the accounts are known by then).
    if (!query.Open(QStringLiteral("SELECT * FROM mysql.user ORDER BY User, Host;")))
        throw EDatabaseError(query.ErrorText(), query.ErrorCode(), query.SqlState());
    {
        const auto columns = catalog.MapColumns(query, false);
        const int user = query.FieldIndex(QStringLiteral("User")), host = query.FieldIndex(QStringLiteral("Host"));
        const int role = query.FieldIndex(QStringLiteral("is_role"));
        const int questions = query.FieldIndex(QStringLiteral("max_questions")),
                  updates = query.FieldIndex(QStringLiteral("max_updates")),
                  connections = query.FieldIndex(QStringLiteral("max_connections"));
        const auto integer = [&query](int i) { return i < 0 ? 0 : IntegerOr0(query.AsString(i)); };
        for (; !query.Eof(); query.Next()) {
            TMyUser *u = rowAccount(user, host);
            u->m_isRole = role >= 0 && query.AsString(role).toUpper() == QLatin1String("Y");
            const TMyPrivileges privileges = Catalog::RowPrivileges(query, columns);
            // An account without global privileges gets no global grant, unlike in the load of a
            // single user.
            if (!privileges.isEmpty()) {
                TMyGrant *grant = u->GrantFor(TGrantTarget::Global());
                for (TMyPrivilege p : privileges.Members())
                    grant->Grant(p);
            }
            // Limits read are no change of the user's.
            if (version >= MyVersion::AdminPrivileges)
                u->Grants()->StoreLimits(integer(connections), integer(updates), integer(questions));
        }
    }

    if (version >= MyVersion::AccountStatements) {
        // Global privileges that have no column in "mysql.user" on current servers; the grantee text
        // is the server's 'name'@'host', matched as it stands.
        QHash<QString, TMyUser *> grantees;
        // Built after the rows of "mysql.user", so it knows those accounts only; a grantee outside
        // them yields null and is skipped. One query serves the whole list this way.
        for (int i = 0; i < Count(); ++i)
            grantees.insert(QLatin1Char('\'') + Items(i)->GetName() + QStringLiteral("'@'") + Items(i)->GetHost() +
                                QLatin1Char('\''),
                            Items(i));
        if (query.Open(QStringLiteral("SELECT GRANTEE, PRIVILEGE_TYPE FROM information_schema.USER_PRIVILEGES;"))) {
            for (; !query.Eof(); query.Next()) {
                TMyUser *u = grantees.value(query.AsString(0));
                const auto p = u ? catalog.FromPrivilegeType(query.AsString(1)) : std::nullopt;
                if (p)
                    u->GrantFor(TGrantTarget::Global())->Grant(*p);
            }
        }
    }

    if (query.Open(QStringLiteral("SELECT * FROM mysql.db ORDER BY User, Host;"))) {
        const auto columns = catalog.MapColumns(query, true);
        const int user = query.FieldIndex(QStringLiteral("User")), host = query.FieldIndex(QStringLiteral("Host")),
                  db = query.FieldIndex(QStringLiteral("Db"));
        for (; !query.Eof(); query.Next()) {
            // Called before the test for privileges, so the account is listed even when its row
            // grants nothing.
            TMyUser *u = rowAccount(user, host);
            const TMyPrivileges privileges = Catalog::RowPrivileges(query, columns);
            if (privileges.isEmpty())
                continue;
            TMyGrant *grant = u->GrantFor(TGrantTarget{query.AsString(db), {}, {}});
            for (TMyPrivilege p : privileges.Members())
                grant->Grant(p);
        }
    }

    // Table and column grants: the privilege names of a set column.
    const auto readNamed = [&](const QString &sql, bool columnLevel) {
        if (!query.Open(sql))
            return;
        const int user = query.FieldIndex(QStringLiteral("User")), host = query.FieldIndex(QStringLiteral("Host")),
                  db = query.FieldIndex(QStringLiteral("Db")), table = query.FieldIndex(QStringLiteral("Table_name")),
                  column = columnLevel ? query.FieldIndex(QStringLiteral("Column_name")) : -1,
                  names = query.FieldIndex(columnLevel ? QStringLiteral("Column_priv") : QStringLiteral("Table_priv"));
        for (; !query.Eof(); query.Next()) {
            TMyUser *u = rowAccount(user, host);
            // Names the catalog does not know are passed over, so a row can end up empty; it then
            // adds no grant.
            const TMyPrivileges privileges =
                catalog.NamedPrivileges(query.AsString(names), columnLevel ? myglColumn : myglTable);
            if (privileges.isEmpty())
                continue;
            TMyGrant *grant = u->GrantFor(
                TGrantTarget{query.AsString(db), query.AsString(table), columnLevel ? query.AsString(column) : QString()});
            for (TMyPrivilege p : privileges.Members())
                grant->Grant(p);
        }
    };
    readNamed(QStringLiteral("SELECT * FROM mysql.tables_priv ORDER BY User, Host, Db, Table_name;"), false);
    readNamed(QStringLiteral("SELECT * FROM mysql.columns_priv ORDER BY User, Host, Db, Table_name, Column_name;"), true);
}

void TMyUsers::DeleteUser(int index, bool dropOnServer)
{
    TMyUser *user = Items(index); // an index outside the list raises EListError
    // An account that was never created on the server is only taken off the list, and no
    // connection is needed.
    if (dropOnServer && user->m_onServer) {
        DbSession *session = ConnectedSession(this);
        if (!session)
            throw EDatabaseError(QStringLiteral("Not connected to the server"));
        const TConnectScope scope(*session);
        const int version = ServerVersionNumber(session);
        // The account as the server knows it, even when renamed in the list since.
        const QString name = user->m_serverName, host = user->m_serverHost;
        StatementRunner runner(*session);
        if (version >= MyVersion::AccountStatements) {
            runner.Run(user->IsRole() ? QStringLiteral("DROP ROLE %1;").arg(Quoted(name, session))
                                      : QStringLiteral("DROP USER %1;").arg(AccountText(name, host, false, session)));
        } else {
            // Older servers have the account's rows deleted by hand, from the column grants up to
            // "mysql.user". The server works from its copy in memory, so the deletions take effect
            // with the FLUSH.
            const QString where = QStringLiteral("WHERE User = %1 AND Host = %2").arg(Quoted(name, session), Quoted(host, session));
            for (const char *table : {"mysql.columns_priv", "mysql.tables_priv", "mysql.db", "mysql.user"})
                runner.Run(QStringLiteral("DELETE FROM %1 %2;").arg(QLatin1String(table), where));
            runner.Run(QStringLiteral("FLUSH PRIVILEGES;"));
        }
        // Raises before the entry is deleted, so an account whose removal the server refused stays
        // in the list.
        runner.RaiseFailures();
    }
    Delete(index);
}
