/*
 * Keeps a registration's settings in step with the connection that uses them, opens and closes
 * that connection, and sends changes to the server. Connecting first reads the server's version
 * and name rules over a temporary host connection, then opens the database's own connection and
 * session, then lists the engines; version checks and quoting rely on those facts, which are
 * dropped again on disconnect. Changes collected in the modification logs of the database, its
 * tables and its functions become one script. Such scripts, like single statements, run on the
 * shared session inside one wrapper that commits or rolls back. Creating or dropping the database
 * can instead use a separate connection that selects no database.
 */
#include "model/MySQLDatabase.h"

#include "model/MySQLHost.h"
#include "model/MySQLTables.h"
#include "model/MySQLUDFs.h"
#include "model/SessionScope.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbScript.h"

#include <iterator>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// The connection keeps at most 255 characters of host, port, database name and login. Passwords
// are not cut: a shortened password is a wrong one.
QString ShortText(const QString &value)
{
    // Both the setters and their comparisons use the shortened text. A host of 300 characters is
    // stored as its first 255, and setting the same host again compares 255 with 255 and counts as
    // unchanged.
    return value.left(255);
}

// The server, the account and the client settings of a connection; not the database it opens.
void CopyServerSettings(DbConnection &to, const DbConnection &from)
{
    // The client flags copied here include "connect with database". A caller that must not open a
    // database has to clear that flag afterwards, as RunOnServer does.
    to.SetHost(from.Host());
    to.SetPort(from.Port());
    to.SetLogin(from.Login());
    to.SetPassword(from.Password());
    to.SetLoginPrompt(from.LoginPrompt());
    to.SetClientFlags(from.ClientFlags());
    to.SetClientCharset(from.ClientCharset());
    to.SetSslCaFile(from.SslCaFile());
    to.SetForceTcp(from.ForceTcp());
}

// One name for an engine that servers have named two ways.
QString EngineKey(const QString &name)
{
    // Both sides of a comparison must pass through this function: " heap " and "Memory" both
    // become MEMORY and so match, while a name without a second form is only trimmed and put in
    // upper case.
    const QString key = name.trimmed().toUpper();
    if (key == QLatin1String("HEAP"))
        return QStringLiteral("MEMORY");
    if (key == QLatin1String("BDB"))
        return QStringLiteral("BERKELEYDB");
    return key;
}

} // namespace

// ---- TMyDatabase ----

TMyDatabase::TMyDatabase(TCollection *collection) : TManagerDatabase(collection)
{
    // Cautious starting values: whether the server has transactional engines is known only after
    // its version is read, so ConnectToServer sets TransactSafe again before it opens the session.
    m_transaction.SetAutoCommit(false);
    m_transaction.SetTransactSafe(false);
    // The handler captures this object, so any connection that borrows it, as the one in
    // RunOnServer does, must not outlive the database. Returning true lets the connect go on with
    // the login and password as they then stand.
    m_connection.OnLoginPrompt = [this](DbConnection &, QString &login, QString &password) {
        // Connect has asked already (the login step that comes first).
        if (Connecting())
            return true;
        // A connection made again in this run takes what the prompt was answered with.
        if (PromptAnswered()) {
            password = ConnectPassword();
            return true;
        }
        // The dialog starts with an empty password, so a stored one is not offered there; the
        // login is passed on as it came.
        password.clear();
        return ShowLoginDialog(GetName(), login, password);
    };
}

TMyDatabase::~TMyDatabase()
{
    // The functions go while the session still exists, and the session closes before the
    // connection it is bound to.
    m_udfs.reset();
    m_transaction.Disconnect();
    m_connection.Disconnect();
}

void TMyDatabase::Assign(const TPersistent *source)
{
    TManagerDatabase::Assign(source);
    const auto *other = dynamic_cast<const TMyDatabase *>(source);
    if (!other)
        return;
    // UDFs() creates a missing collection, so this is skipped when neither side has one. When only
    // the target has functions, the source's new empty collection is assigned over them.
    if (m_udfs || other->m_udfs)
        UDFs()->Assign(other->UDFs());

    // Both states are noted before the disconnect, because afterwards they could no longer be
    // told. A connection that was closed stays closed, and the session is reopened only if it was
    // open and the connection came back.
    const bool connected = m_connection.Connected();
    const bool session = m_transaction.Connected();
    if (connected)
        m_connection.Disconnect();
    CopyServerSettings(m_connection, other->m_connection);
    m_connection.SetDatabase(other->m_connection.Database());
    // Set directly and not through SetCharset, since CopyServerSettings has already brought over
    // the matching client character set.
    m_charset = other->m_charset;
    AutoCommit = other->AutoCommit;
    UseQuotes = other->UseQuotes;
    KeepAlive = other->KeepAlive;
    SSHEnabled = other->SSHEnabled;
    SSHLogin = other->SSHLogin;
    SSHPassword = other->SSHPassword;
    SSHRemoteHost = other->SSHRemoteHost;
    SSHRemotePort = other->SSHRemotePort;
    SSHForwardHost = other->SSHForwardHost;
    SecretKey = other->SecretKey;
    if (connected && m_connection.Connect() && session)
        m_transaction.Connect();
}

bool TMyDatabase::IsModified() const
{
    if (TManagerDatabase::IsModified())
        return true;
    // Reads m_udfs and not UDFs(), so that asking about changes does not create the collection.
    if (m_udfs)
        for (int i = 0; i < m_udfs->Count(); ++i)
            if (m_udfs->GetItem(i)->IsModified())
                return true;
    return false;
}

void TMyDatabase::ClearChanges(bool skip)
{
    TManagerDatabase::ClearChanges(skip);
    if (skip)
        return;
    // The functions' statements went with the database's script: they must not run again.
    if (m_udfs)
        for (int i = 0; i < m_udfs->Count(); ++i)
            if (m_udfs->GetItem(i)->IsModified())
                m_udfs->GetItem(i)->ClearChanges(false);
    // The base class may have changed m_name while clearing, and GetName answers from the
    // connection, so the two are brought together again.
    StoreNameInConnection();
}

QString TMyDatabase::CreateDatabaseSQL() const
{
    // Quoted on every server that has quotes, whatever UseQuotes says.
    return QStringLiteral("CREATE DATABASE %1;").arg(BacktickName(GetName(), ServerVersionNumber(&m_transaction)));
}

QString TMyDatabase::DropDatabaseSQL() const
{
    // Unlike CreateDatabaseSQL, this hands the database itself to the quoting routine, which can
    // thus read UseQuotes and the server version from it.
    return QStringLiteral("DROP DATABASE %1;").arg(QuoteName(GetName(), this));
}

QString TMyDatabase::GetCreateSQL() const
{
    return QStringLiteral("CREATE DATABASE %1;").arg(QuoteName(GetName(), this));
}

QString TMyDatabase::GetAlterSQL() const
{
    // The log is replayed in its own order, since a later entry may depend on an earlier one. The
    // children follow, as their statements may need the database that the log creates.
    QStringList own;
    if (HasModifyList()) {
        const TModifyList &log = ModifyList();
        for (int i = 0; i < log.Count(); ++i) {
            const TModifyItem &entry = log.Items(i);
            switch (entry.Kind) {
            case mkCreated:
                own << CreateDatabaseSQL();
                break;
            case mkDropped:
                own << DropDatabaseSQL();
                break;
            case mkPendingSQL:
                own << entry.Text;
                break;
            default:
                // Any other kind of entry adds an empty string and so only a line break. Two such
                // entries join to a bare CRLF, which is why Apply trims the script before deciding
                // whether there is anything to run.
                own << QString();
                break;
            }
        }
    }
    QStringList children;
    if (TMetaTables *tables = Tables())
        for (int i = 0; i < tables->Count(); ++i)
            if (tables->GetItem(i)->IsModified())
                children << tables->GetItem(i)->GetAlterSQL();
    if (m_udfs)
        for (int i = 0; i < m_udfs->Count(); ++i)
            if (m_udfs->GetItem(i)->IsModified())
                children << m_udfs->GetItem(i)->GetAlterSQL();
    const QString first = own.join(kCRLF);
    const QString second = children.join(kCRLF);
    if (!first.isEmpty() && !second.isEmpty())
        return first + kCRLF + second;
    return first.isEmpty() ? second : first;
}

void TMyDatabase::Apply()
{
    // Looks for the first creation entry that carries no text; it stays -1 when there is none, and
    // a creation entry with text goes the way of the script.
    int created = -1;
    if (HasModifyList()) {
        const TModifyList &log = ModifyList();
        for (int i = 0; i < log.Count() && created < 0; ++i)
            if (log.Items(i).Kind == mkCreated && log.Items(i).Text.isEmpty())
                created = i;
    }
    if (created >= 0) {
        // A database made outside the registrations: it is to be created on the server.
        CreateDatabase();
        // Removed only after CreateDatabase has returned. If the server refuses, the exception
        // leaves the entry in the log, and a later Apply tries the creation again.
        DeleteModification(created);
    } else if (const QString script = GetAlterSQL(); !script.trimmed().isEmpty()) {
        ExecScript(script);
    }
    // Reached only when the server work above raised nothing, so a refused script does not get as
    // far as the base class's step.
    TManagerDatabase::Apply();
}

QString TMyDatabase::GetName() const
{
    // The connection holds the name that counts, cut to 255 characters; m_name is only copied into
    // it by StoreNameInConnection.
    return m_connection.Database();
}

void TMyDatabase::SetName(const QString &name)
{
    TManagerDatabase::SetName(name);
    StoreNameInConnection();
}

void TMyDatabase::StoreNameInConnection()
{
    // The flag must follow the name: with an empty name the connection must not ask for a
    // database. When the name is already the same, both are left as they are.
    const QString value = ShortText(m_name);
    if (value == m_connection.Database())
        return;
    m_connection.SetDatabase(value);
    m_connection.SetClientFlag(dbcfConnectWithDb, !value.isEmpty());
}

void TMyDatabase::SetHost(const QString &value)
{
    TManagerDatabase::SetHost(value);
    if (ShortText(value) != m_connection.Host())
        m_connection.SetHost(ShortText(value));
}

void TMyDatabase::SetLogin(const QString &value)
{
    TManagerDatabase::SetLogin(value);
    if (ShortText(value) != m_connection.Login())
        m_connection.SetLogin(ShortText(value));
}

void TMyDatabase::SetPassword(const QString &value)
{
    TManagerDatabase::SetPassword(value);
    if (value != m_connection.Password())
        m_connection.SetPassword(value);
}

void TMyDatabase::UsePromptPassword(const QString &Password)
{
    // Goes to the connection alone and not through SetPassword, so the registration's own password
    // is not replaced by one typed at the prompt.
    m_connection.SetPassword(Password);
}

void TMyDatabase::SetPort(const QString &value)
{
    if (ShortText(value) != m_connection.Port())
        m_connection.SetPort(ShortText(value));
}

void TMyDatabase::SetCharset(TEncodingType value)
{
    m_charset = value;
    // The server's names of the registration's sets.
    static const char *const names[] = {"", "cp866", "koi8r", "koi8u", "cp1251", "latin2", "cp1250"};
    // The enumeration's number is the index into the table, so the table's order must follow the
    // enumeration. A value of 4 picks "cp1251"; 0 or a number outside the table gives an empty
    // name, which leaves the connection on its default.
    const int i = int(value);
    m_connection.SetClientCharset(i >= 0 && i < int(std::size(names)) ? QString::fromLatin1(names[i]) : QString());
}

int TMyDatabase::GetFontCharset() const
{
    switch (m_charset) {
    case et866:
    case etKoi8r:
    case etKoi8u:
    case etCp1251:
        return 204;
    case etIso88592:
    case etCp1250:
        return 0;
    default:
        return 1;
    }
}

bool TMyDatabase::IsSystemDatabase() const
{
    const QString name = GetName();
    return name == QLatin1String("mysql") || name == QLatin1String("performance_schema") || name == QLatin1String("sys")
           || name.compare(QLatin1String("information_schema"), Qt::CaseInsensitive) == 0;
}

// ---- connect and disconnect ----

bool TMyDatabase::DoConnect()
{
    // The result is checked against the connection's real state, so m_connected becomes true only
    // if the connection is still open once all steps are done.
    const bool connected = ConnectToServer();
    m_connected = connected && GetConnected();
    return m_connected;
}

bool TMyDatabase::ConnectToServer()
{
    // Comes first because it settles the login and password; ConnectPassword, used for the host
    // connection below, depends on it. On refusal nothing has been opened yet, so there is nothing
    // to undo.
    if (!TManagerDatabase::DoConnect())
        return false;
    // Through the tunnel the server is a local port: a "localhost" registration must not take
    // the local socket and reach a local server instead.
    m_connection.SetForceTcp(SSHEnabled);
    {
        // The server's facts come through a short-lived connection of their own.
        TMyHost host;
        host.SetHost(GetHost());
        host.SetPort(GetPort());
        host.SetLogin(GetLogin());
        host.SetPassword(ConnectPassword());
        host.SetSSL(GetSSL());
        // Set before Connect, like the same setting on the main connection, so that both reach the
        // same server through the tunnel.
        host.Connection().SetForceTcp(SSHEnabled);
        host.Connect();
        ReadServerFacts(host);
        host.Disconnect();
    }
    try {
        // The facts have already been read at this point, so a failed connect has to drop them;
        // otherwise the version checks would answer for a server that is not connected.
        if (!m_connection.Connect()) {
            ForgetServerFacts();
            return false;
        }
        // A server without quotes clears the flag for good (and it is saved so).
        UseQuotes = UseQuotes && SupportsQuotes();
        // Needs the version from ReadServerFacts and must precede the session's Connect.
        // ReadEngines comes last because it queries through that open session.
        m_transaction.SetTransactSafe(SupportsTransactions());
        m_transaction.Connect();
        ReadEngines();
    } catch (...) {
        // Undoes a half-made connection in reverse order of opening, then passes the error on, so
        // that the caller finds the database as fully disconnected.
        m_transaction.Disconnect();
        m_connection.Disconnect();
        ForgetServerFacts();
        m_connected = false;
        throw;
    }
    return true;
}

void TMyDatabase::ReadServerFacts(TMyHost &host)
{
    TMyVariables *variables = host.Variables();
    variables->Load();
    // Reset first, so a server that does not report the variable counts as case-sensitive and no
    // value from an earlier connection remains.
    m_lowerCaseNames = false;
    if (const int i = variables->IndexOfName(QStringLiteral("lower_case_table_names")); i >= 0) {
        const QString value = variables->Items(i)->Value.trimmed();
        m_lowerCaseNames = value == QLatin1String("1") || value.toUpper() == QLatin1String("ON");
    }
    m_serverVersion = host.GetServerVersion();
    m_serverVersionText = host.GetServerInfo();
    // Table names compare as the server compares them.
    if (auto *tables = dynamic_cast<TMyTables *>(TManagerDatabase::Tables()))
        tables->CaseInsensitive = m_lowerCaseNames;
}

void TMyDatabase::ReadEngines()
{
    // Emptied before any early return, so a refused or unusable listing leaves no engines instead
    // of those of an earlier server.
    m_engines.clear();
    m_transactionalEngines.clear();
    if (SupportsShowEngines()) {
        // In quiet mode a refusal shows as a false result of Open, so a failed listing does not
        // make the whole connect fail.
        DbQuery query(&m_transaction, DbQuery::ErrorMode::Quiet);
        if (!query.Open(QStringLiteral("SHOW ENGINES")))
            return;
        const int engine = query.FieldIndex(QStringLiteral("Engine"));
        const int support = query.FieldIndex(QStringLiteral("Support"));
        const int transactions = query.FieldIndex(QStringLiteral("Transactions"));
        if (engine < 0 || support < 0)
            return;
        for (; !query.Eof(); query.Next()) {
            // DEFAULT marks an engine that is available and is also the server's default, so it
            // counts like YES. Engines listed as NO or DISABLED are left out.
            const QString offered = query.AsString(support).toUpper();
            if (offered != QLatin1String("YES") && offered != QLatin1String("DEFAULT"))
                continue;
            m_engines << query.AsString(engine);
            // The Transactions column may be absent; the engines are then still listed, but none
            // counts as transactional.
            if (transactions >= 0 && query.AsString(transactions).toUpper() == QLatin1String("YES"))
                m_transactionalEngines << query.AsString(engine);
        }
        return;
    }
    // Older servers have no list: what their version allows.
    m_engines << QStringLiteral("ISAM") << QStringLiteral("HEAP");
    if (SupportsMyISAM())
        m_engines << QStringLiteral("MyISAM");
    if (SupportsMerge())
        m_engines << QStringLiteral("MRG_MyISAM");
    if (SupportsBerkeleyDB())
        m_engines << QStringLiteral("BerkeleyDB");
    if (SupportsInnoDB())
        m_engines << QStringLiteral("InnoDB");
    if (SupportsGemini())
        m_engines << QStringLiteral("Gemini");
    // The const view keeps the range loop from detaching the shared list, which would copy it.
    for (const QString &name : std::as_const(m_engines))
        if (IsTransactionalTableType(TableTypeFromName(name)))
            m_transactionalEngines << name;
}

bool TMyDatabase::HasEngine(const QString &name) const
{
    // The list keeps the server's spelling and only the comparison is normalised: with "HEAP" in
    // the list, asking for "memory" turns both into MEMORY and finds it.
    const QString key = EngineKey(name);
    for (const QString &engine : m_engines)
        if (EngineKey(engine) == key)
            return true;
    return false;
}

bool TMyDatabase::EngineIsTransactional(const QString &name) const
{
    const QString key = EngineKey(name);
    for (const QString &engine : m_transactionalEngines)
        if (EngineKey(engine) == key)
            return true;
    return false;
}

void TMyDatabase::ForgetServerFacts()
{
    // Version 0 makes the checks of the form "at least version n" answer false, so capabilities
    // are off while disconnected.
    m_serverVersion = 0;
    m_serverVersionText.clear();
    m_lowerCaseNames = false;
    m_engines.clear();
    m_transactionalEngines.clear();
}

bool TMyDatabase::DoDisconnect()
{
    m_transaction.Disconnect();
    m_connection.Disconnect();
    // Only the contents go; the collection object stays, so pointers obtained from UDFs() remain
    // valid, while pointers to single functions do not.
    if (m_udfs)
        m_udfs->Clear();
    ForgetServerFacts();
    m_connected = false;
    return TManagerDatabase::DoDisconnect();
}

void TMyDatabase::DoLoad()
{
    TManagerDatabase::DoLoad();
    UDFs()->Load();
}

// ---- statements ----

template <class Run>
void TMyDatabase::RunStatements(Run run)
{
    // The order of these two matters: the session needs an open connection, and as locals they are
    // destroyed in reverse, the session's scope first.
    const TConnectScope connection(m_connection);
    const TConnectScope session(m_transaction);
    if (KeepAlive)
        CheckConnection();
    try {
        run();
    } catch (...) {
        // What the refused call did before the refusal does not stay behind half done.
        try {
            // A rollback can itself fail, for instance on a lost connection. That second error is
            // swallowed so that the rethrow below reports the statement's own error.
            m_transaction.Rollback();
        } catch (...) {
        }
        throw;
    }
    // Committed whether or not the session was open before: work left in an open transaction
    // would be lost when the database disconnects.
    m_transaction.Commit();
}

void TMyDatabase::ExecSQL(const QString &sql)
{
    // The text goes as it is: line breaks belong to literals and end "--" comments.
    RunStatements([&] { DbQuery(&m_transaction).Execute(sql); });
}

void TMyDatabase::ExecScript(const QString &script)
{
    // The whole script runs inside one wrapper, with a single commit after its last statement.
    // MySQL commits by itself at statements such as CREATE or ALTER TABLE, so a rollback after a
    // later failure does not undo those.
    RunStatements([&] {
        DbScript runner(&m_transaction);
        runner.SetScript(script);
        runner.Execute();
    });
}

void TMyDatabase::Flush(TMyFlushOptions options)
{
    QString script;
    // Walks the enumeration by number, so an option added outside the range from myfoHosts to
    // myfoStatus would be passed over without notice.
    for (int i = myfoHosts; i <= myfoStatus; ++i)
        if (options.contains(TMyFlushOption(i)))
            script += FlushOptionSQL(TMyFlushOption(i)) + kCRLF;
    if (!script.isEmpty())
        ExecScript(script);
}

void TMyDatabase::RunOnServer(const QString &sql)
{
    if (m_connection.Connected()) {
        ExecSQL(sql);
        return;
    }
    // The database itself may not exist (yet): a connection that opens none.
    DbConnection server;
    CopyServerSettings(server, m_connection);
    // Must follow CopyServerSettings, which copies the flag along with the others. With the flag
    // set, connecting would fail for a database that is still to be created.
    server.SetClientFlag(dbcfConnectWithDb, false);
    server.SetForceTcp(SSHEnabled);
    // Borrowing the handlers gives this connection the same prompt answers and the same steps
    // before connecting and after disconnecting as the main one.
    server.OnLoginPrompt = m_connection.OnLoginPrompt;
    server.BeforeConnect = m_connection.BeforeConnect;
    server.AfterDisconnect = m_connection.AfterDisconnect;
    const TConnectScope scope(server);
    // No commit is needed for the statements sent this way, since MySQL commits CREATE DATABASE
    // and DROP DATABASE by itself.
    DbQuery(&server.Session()).Execute(sql);
}

void TMyDatabase::CreateDatabase()
{
    RunOnServer(CreateDatabaseSQL());
}

void TMyDatabase::DropDatabase()
{
    RunOnServer(DropDatabaseSQL());
}

void TMyDatabase::Ping()
{
    const TConnectScope connection(m_connection);
    const TConnectScope session(m_transaction);
    m_transaction.Ping();
}

void TMyDatabase::CheckConnection()
{
    // RunStatements calls this outside its try block, so an error let through here would stop the
    // statement before it was tried.
    try {
        Ping();
    } catch (...) {
        // A dead connection shows itself in the statement that follows.
    }
}

void TMyDatabase::ShutdownServer()
{
    const TConnectScope connection(m_connection);
    const TConnectScope session(m_transaction);
    m_transaction.Shutdown();
}

void TMyDatabase::AssignToHost(TMyHost *host)
{
    if (!host)
        return;
    // Noted before the disconnect, so that only a host that was connected is connected again; the
    // new settings are made while it is closed.
    const bool connected = host->GetConnected();
    host->Disconnect();
    host->SetHost(GetHost());
    host->SetLogin(GetLogin());
    host->SetPassword(ConnectPassword());
    host->SetPort(GetPort());
    host->Connection().SetForceTcp(SSHEnabled);
    if (connected)
        host->Connect();
}

// ---- tables ----

std::unique_ptr<TMetaTables> TMyDatabase::CreateTables()
{
    return std::make_unique<TMyTables>(this);
}

TMyTables *TMyDatabase::Tables() const
{
    // The unchecked cast relies on CreateTables making a TMyTables; a descendant that overrides it
    // must return that class or one derived from it.
    return static_cast<TMyTables *>(TManagerDatabase::Tables());
}

TMyTable *TMyDatabase::FindTable(const QString &name, bool load)
{
    return dynamic_cast<TMyTable *>(TManagerDatabase::FindTable(name, load));
}

TMyTables *TMyDatabase::GetTables(bool load)
{
    return static_cast<TMyTables *>(TManagerDatabase::GetTables(load));
}

TMyFields *TMyDatabase::GetTableFields(const QString &tableName, bool load)
{
    // Fields, indices and foreign keys share one lookup and differ only in the accessor passed to
    // it.
    return TableChildren(tableName, load, &TMyTable::Fields);
}

TMyIndices *TMyDatabase::GetTableIndices(const QString &tableName, bool load)
{
    return TableChildren(tableName, load, &TMyTable::Indices);
}

TMyField *TMyDatabase::FindField(const QString &tableName, const QString &fieldName, bool load)
{
    const TMyFields *fields = GetTableFields(tableName, load);
    // A table that is not found gives no collection, so a missing table and a missing field both
    // end in nullptr.
    return fields ? fields->FindByName(fieldName) : nullptr;
}

TMyIndex *TMyDatabase::FindIndex(const QString &tableName, const QString &indexName, bool load)
{
    const TMyIndices *indices = GetTableIndices(tableName, load);
    return indices ? indices->FindByName(indexName) : nullptr;
}

TMyForeignKeys *TMyDatabase::GetTableForeignKeys(const QString &tableName, bool load)
{
    return TableChildren(tableName, load, &TMyTable::ForeignKeys);
}

// ---- functions ----

TMyUDFs *TMyDatabase::UDFs() const
{
    // Built on first use, even from const methods, which is why m_udfs is mutable. CreateUDFs is
    // virtual, so a first call from this class's constructor would miss a descendant's version.
    // The cast below expects a TMyUDFs.
    if (!m_udfs)
        m_udfs = const_cast<TMyDatabase *>(this)->CreateUDFs();
    return static_cast<TMyUDFs *>(m_udfs.get());
}

std::unique_ptr<TMetaUDFs> TMyDatabase::CreateUDFs()
{
    return std::make_unique<TMyUDFs>(this);
}

TMyUDF *TMyDatabase::FindUDF(const QString &name, bool load)
{
    // Searches only the functions already in the collection; load refreshes the one found but does
    // not fetch the list, so a name not yet listed gives nullptr.
    TMyUDF *udf = UDFs()->FindByName(name);
    if (udf && load)
        udf->Load();
    return udf;
}

TMyUDFs *TMyDatabase::GetUDFs(bool load)
{
    if (load)
        UDFs()->Load();
    return UDFs();
}

void TMyDatabase::GetUDFNames(TStrings *list, bool refresh)
{
    if (!list)
        return;
    if (refresh)
        UDFs()->LoadNames();
    list->Clear();
    // Without refresh the collection may never have been built; the list then comes back empty,
    // and no collection is made for it.
    if (m_udfs)
        for (int i = 0; i < m_udfs->Count(); ++i)
            list->Add(m_udfs->GetItem(i)->GetName());
}

// ---- TMyDatabases ----

void TMyDatabases::GetServerList(TStrings *list, bool withPort, QList<int> *ports) const
{
    if (!list)
        return;
    list->Clear();
    if (ports)
        ports->clear();
    for (int i = 0; i < Count(); ++i) {
        const TMyDatabase *db = GetItem(i);
        const QString port = db->GetPort();
        // With withPort false, host "db" gives "db" for port 3306 and "db:3307" for port 3307;
        // with withPort true the first becomes "db:3306".
        const QString text = port == QLatin1String("3306") && !withPort ? db->GetHost()
                                                                         : db->GetHost() + QLatin1Char(':') + port;
        // The finished text decides what counts as the same server. Skipping before both additions
        // keeps ports in step with list, so entry i of one belongs to entry i of the other.
        if (list->IndexOf(text) >= 0)
            continue;
        list->Add(text);
        if (ports) {
            bool ok = false;
            const int number = port.trimmed().toInt(&ok);
            ports->append(ok ? number : 3306);
        }
    }
}

void TMyDatabases::DoLoad()
{
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->Load();
}
