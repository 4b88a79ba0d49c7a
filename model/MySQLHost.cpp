/*
 * Holds one connection and one session to a MySQL server and fills the host's collections from
 * them: accounts, variables with status values, and processes. A collection keeps a pointer to its
 * host, and the variable and process loaders get the session back through LoaderSession, so
 * loading them on a disconnected host just empties them. Collections are made on first access and
 * live as long as the host; disconnecting clears them but keeps the objects. Parameter setters
 * write to the base fields and to the connection, which the getters read, and an open connection
 * is closed and reopened around the change.
 */
#include "model/MySQLHost.h"

#include "model/BaseMeta.h"
#include "model/MySQLHelpers.h"
#include "model/MySQLUsers.h"
#include "model/SessionScope.h"
#include "platform/db/DbQuery.h"

#include <limits>

namespace {

// The connection parameters keep at most 255 characters. Passwords are not cut: a shortened
// password is a wrong one.
QString ShortText(const QString &value)
{
    return value.left(255);
}

// The session a loader of the host's lists works on: the host's, when the host is a connected
// MySQL host; nullptr otherwise, and the list stays empty.
DbSession *LoaderSession(THost *owner)
{
    // The cast also gives nullptr for a null owner. GetConnected looks at the connection alone, so
    // the session returned may itself still be closed.
    auto *host = dynamic_cast<TMyHost *>(owner);
    return host && host->GetConnected() ? &host->Transaction() : nullptr;
}

// The value of a column found by name without regard to case; empty when the result lacks it.
QString Column(const DbQuery &query, int index)
{
    return index < 0 ? QString() : query.AsString(index);
}

// Parses as 64 bits first and then checks the range of Int, so a large value raises instead of
// wrapping: "3000000000" passes for qint64 and fails for int. Empty text, which Column gives for a
// missing column, raises too.
template <class Int>
Int ToInteger(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return Int(value);
}

// Adds one entry per row of a statement: name from "Variable_name", value from "Value".
void ReadVariables(TVariables &list, DbQuery &query, const QString &sql)
{
    // A failed statement returns without touching the list, so TMyVariables::Load still goes on to
    // its second statement.
    if (!query.Open(sql))
        return;
    const int name = query.FieldIndex(QStringLiteral("Variable_name"));
    const int value = query.FieldIndex(QStringLiteral("Value"));
    for (; !query.Eof(); query.Next()) {
        TVariable *entry = list.Add();
        entry->Name = Column(query, name);
        entry->Value = Column(query, value);
    }
    // The caller runs its next statement on this same query object.
    query.Close();
}

} // namespace

// ---- variables ----

void TVariable::Assign(const TPersistent *source)
{
    if (const auto *other = dynamic_cast<const TVariable *>(source)) {
        Value = other->Value;
        Name = other->Name;
        return;
    }
    TCollectionItem::Assign(source);
}

// Trims the stored name but not the argument, so a search text with outer blanks finds nothing.
// Variables precede status values, so a name present in both gives the variable.
int TVariables::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TMyVariables::Load()
{
    // Cleared before the session check, so a load that cannot run leaves an empty list instead of
    // old values.
    Clear();
    DbSession *session = LoaderSession(Owner());
    if (!session)
        return;
    const TConnectScope scope(*session);
    PingQuietly(*session);
    // From 5.0.2 the plain statements give the values of this session only.
    const bool global = ServerVersionNumber(session) >= MyVersion::GlobalStatus;
    DbQuery query(session, DbQuery::ErrorMode::Quiet);
    // An unknown version is 0 and falls below 50002, so it takes the plain statements.
    ReadVariables(*this, query, global ? QStringLiteral("SHOW GLOBAL VARIABLES;") : QStringLiteral("SHOW VARIABLES;"));
    ReadVariables(*this, query, global ? QStringLiteral("SHOW GLOBAL STATUS;") : QStringLiteral("SHOW STATUS;"));
}

// ---- processes ----

void TMyProcess::Assign(const TPersistent *source)
{
    if (const auto *other = dynamic_cast<const TMyProcess *>(source)) {
        Time = other->Time;
        Id = other->Id;
        Db = other->Db;
        User = other->User;
        Host = other->Host;
        State = other->State;
        Command = other->Command;
        Info = other->Info;
        return;
    }
    TProcess::Assign(source);
}

void TMyProcesses::Load()
{
    Clear();
    DbSession *session = LoaderSession(Owner());
    if (!session)
        return;
    const TConnectScope scope(*session);
    DbQuery query(session, DbQuery::ErrorMode::Quiet);
    // Without FULL the server cuts Info to the first 100 characters of the statement.
    const bool full = ServerVersionNumber(session) >= MyVersion::FullProcessList;
    if (!query.Open(full ? QStringLiteral("SHOW FULL PROCESSLIST;") : QStringLiteral("SHOW PROCESSLIST;")))
        return;
    // Current servers name some columns in lower case ("db").
    const auto column = [&query](const char *name) { return query.FieldIndex(QString::fromLatin1(name)); };
    const int id = column("Id"), user = column("User"), host = column("Host"), db = column("Db"),
              command = column("Command"), time = column("Time"), state = column("State"), info = column("Info");
    for (; !query.Eof(); query.Next()) {
        // The entry joins the list before its numbers are parsed; if ToInteger raises, the rows
        // read so far and this partly filled one remain.
        TMyProcess *entry = Add();
        entry->Id = ToInteger<qint64>(Column(query, id));
        entry->User = Column(query, user);
        entry->Host = Column(query, host);
        entry->Db = Column(query, db);
        entry->Command = Column(query, command);
        entry->Time = ToInteger<int>(Column(query, time));
        entry->State = Column(query, state);
        // "SELECT 1\nFROM t" becomes "SELECT 1 FROM t"; only line feeds are replaced.
        entry->Info = Column(query, info).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
}

// ---- THost ----

THost::~THost() = default;

void THost::SetLogin(const QString &value)
{
    if (value != m_login)
        m_login = value;
}

void THost::SetHost(const QString &value)
{
    if (value != m_host)
        m_host = value;
}

void THost::SetPassword(const QString &value)
{
    if (value != m_password)
        m_password = value;
}

void THost::SetLoginPrompt(bool value)
{
    if (value != m_loginPrompt)
        m_loginPrompt = value;
}

void THost::Connect()
{
    if (!GetLoginPrompt())
        return;
    QString login = GetLogin();
    QString password;
    if (!ShowLoginDialog(GetHost(), login, password))
        return;
    // Both setters are virtual, so a derived host that uses this dialog receives the values
    // through its own overrides.
    SetLogin(login);
    SetPassword(password);
}

void THost::Disconnect()
{
    if (TMetaUsers *users = Users())
        users->Clear();
}

void THost::Refresh()
{
    if (TMetaUsers *users = Users())
        users->Load();
}

// The flag, not the pointer, records that CreateUsers has run, so a factory that gave nullptr is
// not asked again. Callers must therefore test the result.
TMetaUsers *THost::Users() const
{
    if (!m_usersMade) {
        m_users = const_cast<THost *>(this)->CreateUsers();
        m_usersMade = true;
    }
    return m_users.get();
}

// ---- TMyHost ----

TMyHost::TMyHost()
{
    // The connection's own login question: the host as caption, the password field empty.
    m_connection.OnLoginPrompt = [this](DbConnection &, QString &login, QString &password) {
        password.clear();
        return ShowLoginDialog(GetHost(), login, password);
    };
}

// The lists go first because they point back to this host, then the session before the connection
// it runs on. The account list belongs to THost and is destroyed later, when the session no longer
// exists, so its destructor must not use it.
TMyHost::~TMyHost()
{
    m_processes.reset();
    m_variables.reset();
    m_transaction.Disconnect();
    m_connection.Disconnect();
}

// Both states are read before disconnecting, since that closes the session as well. The session is
// reopened only if it was open and the connection came back; otherwise the host stays disconnected
// with the new value stored. The lists are not cleared here and keep their contents until the next
// load.
template <class Store>
void TMyHost::Reconnecting(Store store)
{
    const bool connected = m_connection.Connected();
    const bool transaction = m_transaction.Connected();
    if (connected)
        m_connection.Disconnect(); // takes the session down with it
    store();
    if (connected && m_connection.Connect() && transaction)
        m_transaction.Connect();
}

void TMyHost::SetLogin(const QString &value)
{
    THost::SetLogin(value);
    // Compares the shortened text, because that is what the connection holds. Comparing a
    // 300-character value in full would differ on each call and reconnect every time.
    if (ShortText(value) != m_connection.Login())
        Reconnecting([&] { m_connection.SetLogin(ShortText(value)); });
}

void TMyHost::SetHost(const QString &value)
{
    THost::SetHost(value);
    if (ShortText(value) != m_connection.Host())
        Reconnecting([&] { m_connection.SetHost(ShortText(value)); });
}

void TMyHost::SetPassword(const QString &value)
{
    THost::SetPassword(value);
    if (value != m_connection.Password())
        Reconnecting([&] { m_connection.SetPassword(value); });
}

void TMyHost::SetLoginPrompt(bool value)
{
    THost::SetLoginPrompt(value);
    // This reconnects an open host too, so switching the prompt on can bring up the login question
    // at once.
    if (value != m_connection.LoginPrompt())
        Reconnecting([&] { m_connection.SetLoginPrompt(value); });
}

void TMyHost::SetPort(const QString &value)
{
    if (ShortText(value) != m_connection.Port())
        Reconnecting([&] { m_connection.SetPort(ShortText(value)); });
}

// Opens just what is closed, so it can also complete a host whose connection is up but whose
// session is not.
void TMyHost::Connect()
{
    // The connection's own prompt asks for the login; the base's dialog is not used.
    if (!m_connection.Connected() && !m_connection.Connect())
        return;
    if (!m_transaction.Connected())
        m_transaction.Connect();
}

void TMyHost::Disconnect()
{
    THost::Disconnect();
    // The accessor makes the list if nobody has asked for it yet, so there is always an object to
    // clear.
    Variables()->Clear();
    Processes()->Clear();
    m_transaction.Disconnect();
    m_connection.Disconnect();
}

void TMyHost::SetConnected(bool value)
{
    // Compares with the connection's state alone: setting true while just the session is closed
    // does nothing, whereas Connect would open it.
    if (value == GetConnected())
        return;
    if (value)
        Connect();
    else
        Disconnect();
}

void TMyHost::Refresh()
{
    THost::Refresh();
    Variables()->Load();
    Processes()->Load();
}

int TMyHost::GetServerVersion() const
{
    return ServerVersionNumber(&m_transaction);
}

QString TMyHost::GetServerInfo() const
{
    return ServerInfoText(&m_transaction);
}

// The id is a TMyProcess::Id. The process list is not updated, so the ended connection stays in it
// until the next load.
void TMyHost::KillProcess(qint64 id)
{
    if (!GetConnected())
        throw EDatabaseError(QStringLiteral("Not connected to the server"));
    const TConnectScope scope(m_transaction);
    DbQuery(&m_transaction).Execute(QStringLiteral("KILL %1").arg(id));
}

// The static_cast relies on CreateUsers returning a TMyUsers; an override must return that type or
// one derived from it.
TMyUsers *TMyHost::Users() const
{
    return static_cast<TMyUsers *>(THost::Users());
}

std::unique_ptr<TMetaUsers> TMyHost::CreateUsers()
{
    return std::make_unique<TMyUsers>(this);
}

// Made once and then reused, so the pointer stays valid until the host is destroyed. An override
// of CreateVariables must not return nullptr, as Disconnect and Refresh use the result unchecked.
TMyVariables *TMyHost::Variables() const
{
    if (!m_variables)
        m_variables = const_cast<TMyHost *>(this)->CreateVariables();
    return m_variables.get();
}

TMyProcesses *TMyHost::Processes() const
{
    if (!m_processes)
        m_processes = const_cast<TMyHost *>(this)->CreateProcesses();
    return m_processes.get();
}

std::unique_ptr<TMyVariables> TMyHost::CreateVariables()
{
    return std::make_unique<TMyVariables>(this);
}

// The list gets this host as its owner, which LoaderSession casts back to TMyHost to reach the
// session.
std::unique_ptr<TMyProcesses> TMyHost::CreateProcesses()
{
    return std::make_unique<TMyProcesses>(this);
}
