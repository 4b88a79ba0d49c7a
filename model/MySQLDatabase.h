#pragma once

// A registered MySQL database: its registration settings, its own connection and session, the
// server version found on connect, its tables and user-defined functions, and the road by which
// every change reaches the server (ExecSQL, ExecScript).

#include "model/BaseMeta.h"
#include "model/MySQLHelpers.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbSession.h"

#include <QList>
#include <QStringList>

class TMyHost;
class TMyTables;
class TMyTable;
class TMyFields;
class TMyField;
class TMyUDFs;
class TMyUDF;
class TMyIndices;
class TMyIndex;
class TMyForeignKeys;

using TMyFlushOptions = TEnumSet<TMyFlushOption>;

// Host, port, database name, login, password, login prompt, client flags live in Connection; the
// published properties read and write them there. The passwords (Password, SSHPassword) are not
// published: the repository keeps them in the password store under SecretKey.
//
// Transaction is the session on which statements run. It works without auto-commit, inside a
// transaction when the server has transactional tables; ExecSQL and ExecScript end their work
// with a commit (a rollback when the server refuses), and a loader that reads tables on it should
// commit too, so that no metadata lock outlives the load.
class TMyDatabase : public TManagerDatabase, public IMyDatabaseTraits
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString Port READ GetPort WRITE SetPort)
    Q_PROPERTY(MyTypes::TEncodingType Charset READ GetCharset WRITE SetCharset)
    Q_PROPERTY(bool SSL READ GetSSL WRITE SetSSL)
    Q_PROPERTY(bool Compress READ GetCompress WRITE SetCompress)
    Q_PROPERTY(bool Interactive READ GetInteractive WRITE SetInteractive)
    Q_PROPERTY(bool AutoCommit MEMBER AutoCommit)
    Q_PROPERTY(bool UseQuotes MEMBER UseQuotes)
    Q_PROPERTY(bool KeepAlive MEMBER KeepAlive)
    Q_PROPERTY(bool SSHEnabled MEMBER SSHEnabled)
    Q_PROPERTY(QString SSHLogin MEMBER SSHLogin)
    Q_PROPERTY(QString SSHRemoteHost MEMBER SSHRemoteHost)
    Q_PROPERTY(int SSHRemotePort MEMBER SSHRemotePort)
    Q_PROPERTY(QString SSHForwardHost MEMBER SSHForwardHost)
    Q_PROPERTY(QString SecretKey MEMBER SecretKey)
public:
    explicit TMyDatabase(TCollection *collection);
    ~TMyDatabase() override;

    // Every setting of another registration (its connection is closed meanwhile and opened again).
    void Assign(const TPersistent *source) override;
    bool IsModified() const override;
    void ClearChanges(bool skip) override;
    // "CREATE DATABASE <name>;"
    QString GetCreateSQL() const override;
    // The statements of the own log (create, drop, pending SQL), then those of every changed table
    // and function, joined by CRLF.
    QString GetAlterSQL() const override;
    // Creates the database on the server for a database made outside the registrations, else runs
    // GetAlterSQL as one script.
    void Apply() override;

    QString GetName() const override;
    // The database opened at connect; a name also sets "connect with database", none clears it.
    void SetName(const QString &name) override;
    QString GetHost() const override { return m_connection.Host(); }
    void SetHost(const QString &value) override;
    QString GetLogin() const override { return m_connection.Login(); }
    void SetLogin(const QString &value) override;
    // The registration's password (the connection may hold one typed at the login prompt instead).
    void SetPassword(const QString &value) override;
    bool GetLoginPrompt() const override { return m_connection.LoginPrompt(); }
    void SetLoginPrompt(bool value) override { m_connection.SetLoginPrompt(value); }
    QString GetPort() const { return m_connection.Port(); }
    void SetPort(const QString &value);
    // Encrypted, with the server's certificate verified.
    bool GetSSL() const { return m_connection.HasClientFlag(dbcfSSL); }
    void SetSSL(bool value) { m_connection.SetClientFlag(dbcfSSL, value); }
    bool GetCompress() const { return m_connection.HasClientFlag(dbcfCompress); }
    void SetCompress(bool value) { m_connection.SetClientFlag(dbcfCompress, value); }
    bool GetInteractive() const { return m_connection.HasClientFlag(dbcfInteractive); }
    void SetInteractive(bool value) { m_connection.SetClientFlag(dbcfInteractive, value); }
    // The character set stored with the registration; the connection talks it (etNone: utf8mb4),
    // and the server converts to and from the tables' own sets.
    TEncodingType GetCharset() const { return m_charset; }
    void SetCharset(TEncodingType value);
    QString GetCharsetName() const { return CharsetName(m_charset); }
    // The font character set that suits the stored character set (204 Cyrillic, 0, 1 default).
    int GetFontCharset() const;

    bool GetConnected() const override { return m_connection.Connected(); }
    // True for the server's own databases: "mysql", "performance_schema" and "sys" exactly so
    // written, "information_schema" in any letter case (the server reads it so).
    bool IsSystemDatabase() const override;

    // Runs one statement as it is, or a script statement by statement, on Transaction: the
    // connection and the session are opened for the call when they are not, the server is pinged
    // first when KeepAlive is set, and the work is committed at the end. The server's refusal
    // raises EDatabaseError with its text (in a script, with the statement's number).
    void ExecSQL(const QString &sql) override;
    void ExecScript(const QString &script) override;
    // Runs the FLUSH statements of the options in enumeration order; nothing for none.
    void Flush(TMyFlushOptions options);
    // CREATE DATABASE and DROP DATABASE of this database's name, on a connection to the server
    // that selects no database (the database's own when it is connected).
    void CreateDatabase();
    void DropDatabase();

    // Asks the server to answer (on Transaction, opened for the call when needed); raises
    // EDatabaseError when it does not. CheckConnection is the same without the error.
    void Ping();
    void CheckConnection();
    // Asks the server to shut down; the server's refusal raises EDatabaseError.
    void ShutdownServer();
    // Gives the host this database's host, login, password and port, reconnecting a connected host.
    void AssignToHost(TMyHost *host);

    // The tables as the MySQL classes (the base accessors answer the same objects).
    TMyTables *Tables() const;
    TMyTable *FindTable(const QString &name, bool load);
    TMyTables *GetTables(bool load);
    TMyFields *GetTableFields(const QString &tableName, bool load);
    TMyIndices *GetTableIndices(const QString &tableName, bool load);
    TMyField *FindField(const QString &tableName, const QString &fieldName, bool load);
    TMyIndex *FindIndex(const QString &tableName, const QString &indexName, bool load);
    // The named table's foreign keys (looked up without loading), reloaded first with load; nullptr
    // when there is no such table.
    TMyForeignKeys *GetTableForeignKeys(const QString &tableName, bool load);

    // Nesting of the schema loaders running on this database (TMyLoadScope): the outermost one
    // pings the server and ends the session's transaction.
    int LoadDepth() const { return m_loadDepth; }
    void EnterLoad() { ++m_loadDepth; }
    void LeaveLoad() { --m_loadDepth; }

    // The user-defined functions (TMyUDFs made by CreateUDFs).
    TMyUDFs *UDFs() const;
    TMyUDF *FindUDF(const QString &name, bool load);
    TMyUDFs *GetUDFs(bool load);
    void GetUDFNames(TStrings *list, bool refresh);

    // What the SQL text routines read.
    bool GetUseQuotes() const override { return UseQuotes; }
    int GetServerVersion() const override { return m_serverVersion; }

    // Found on connect; 0, empty and False while not connected.
    int ServerVersion() const { return m_serverVersion; }
    QString ServerVersionText() const { return m_serverVersionText; }
    bool LowerCaseNames() const { return m_lowerCaseNames; }
    bool IsMariaDB() const { return ::IsMariaDB(m_serverVersionText); }

    // Capabilities by the packed server version.
    bool SupportsMinMaxRows() const { return m_serverVersion >= MyVersion::MinMaxRows; }
    bool SupportsCheckSum() const { return m_serverVersion >= MyVersion::CheckSum; }
    bool SupportsTableComment() const { return m_serverVersion >= MyVersion::TableComment; }
    bool SupportsMyISAM() const { return m_serverVersion >= MyVersion::MyISAM; }
    bool SupportsPackKeys() const { return m_serverVersion >= MyVersion::PackKeys; }
    bool SupportsTableStatus() const { return m_serverVersion >= MyVersion::TableStatus; }
    bool SupportsTemporaryTables() const { return m_serverVersion >= MyVersion::TemporaryTables; }
    bool SupportsDelayKeyWrite() const { return m_serverVersion >= MyVersion::DelayKeyWrite; }
    bool SupportsQuotes() const { return m_serverVersion >= MyVersion::Quotes; }
    bool SupportsRowFormat() const { return m_serverVersion >= MyVersion::RowFormat; }
    bool SupportsBerkeleyDB() const
    {
        return m_serverVersion >= MyVersion::BerkeleyDB && m_serverVersion < MyVersion::BerkeleyDBRemoved;
    }
    bool SupportsShowCreateTable() const { return m_serverVersion >= MyVersion::ShowCreateTable; }
    bool SupportsMerge() const { return m_serverVersion >= MyVersion::Merge; }
    bool SupportsGemini() const { return m_serverVersion >= MyVersion::Gemini && m_serverVersion < MyVersion::GeminiRemoved; }
    bool SupportsInnoDB() const { return m_serverVersion >= MyVersion::InnoDB; }
    bool SupportsForeignKeys() const { return m_serverVersion >= MyVersion::ForeignKeys; }
    bool SupportsOnDelete() const { return m_serverVersion >= MyVersion::OnDelete; }
    bool SupportsReferenceQuotes() const { return m_serverVersion >= MyVersion::ReferenceQuotes; }
    bool SupportsCreateTableForeignKeys() const { return m_serverVersion >= MyVersion::CreateTableForeignKeys; }
    bool SupportsUnsignedFloat() const { return m_serverVersion >= MyVersion::UnsignedFloat; }
    bool SupportsOnUpdate() const { return m_serverVersion >= MyVersion::OnUpdate; }
    bool SupportsDropForeignKey() const { return MyVersion::SupportsDropForeignKey(m_serverVersion); }
    bool SupportsForeignKeyNames() const { return MyVersion::SupportsDropForeignKey(m_serverVersion); }
    bool SupportsGeometry() const { return m_serverVersion >= MyVersion::Geometry; }
    bool SupportsTransactions() const { return SupportsBerkeleyDB() || SupportsInnoDB() || SupportsGemini(); }
    // Forms that later servers added, renamed or removed.
    bool SupportsEngineClause() const { return MyVersion::SupportsEngineClause(m_serverVersion); }
    bool SupportsTypeClause() const { return m_serverVersion > 0 && m_serverVersion < MyVersion::TypeClauseRemoved; }
    bool SupportsShowEngines() const { return m_serverVersion >= MyVersion::ShowEngines; }
    bool SupportsEngineColumn() const { return m_serverVersion >= MyVersion::ShowEngines; }
    // The storage engines the server offers: from SHOW ENGINES where the server has it, else
    // those the version gates allow. Empty while not connected.
    const QStringList &Engines() const { return m_engines; }
    // Whether the server offers the engine (HEAP and MEMORY, BDB and BerkeleyDB are one each).
    bool HasEngine(const QString &name) const;
    // Whether the server says the engine keeps transactions (SHOW ENGINES' Transactions column;
    // on older servers the known transactional types). False for an engine it does not offer.
    bool EngineIsTransactional(const QString &name) const;

    DbConnection &Connection() { return m_connection; }
    const DbConnection &Connection() const { return m_connection; }
    DbSession &Transaction() { return m_transaction; }
    const DbSession &Transaction() const { return m_transaction; }

    bool AutoCommit = false;
    bool UseQuotes = true;
    // The server is pinged before each statement and each load.
    bool KeepAlive = true;
    bool SSHEnabled = false;
    int SSHRemotePort = 3306;
    QString SSHRemoteHost;
    QString SSHPassword;
    QString SSHForwardHost = QStringLiteral("localhost");
    QString SSHLogin;
    // Names the registration's entries in the password store; given by the repository on save.
    QString SecretKey;

protected:
    // The tables collection: TMyTables of TMyTable.
    std::unique_ptr<TMetaTables> CreateTables() override;
    // The functions collection: TMyUDFs of TMyUDF.
    virtual std::unique_ptr<TMetaUDFs> CreateUDFs();
    // For a descendant that must present another server version than the one found on connect
    // (a server behind a proxy that reports its own, or the texts of an older server).
    void OverrideServerVersion(int version) { m_serverVersion = version; }
    // The login prompt, the server's version and lower_case_table_names through a short-lived
    // host connection, then the database's own connection and session.
    bool DoConnect() override;
    void UsePromptPassword(const QString &Password) override;
    bool DoDisconnect() override;
    // The tables, then the functions.
    void DoLoad() override;

private:
    // The statement road of ExecSQL and ExecScript.
    template <class Run>
    void RunStatements(Run run);
    // Runs a statement on the server with no database selected.
    void RunOnServer(const QString &sql);
    bool ConnectToServer();
    void ReadServerFacts(TMyHost &host);
    void ReadEngines();
    void ForgetServerFacts();
    // The connection's database follows the name (also after a revert restored it).
    void StoreNameInConnection();
    QString CreateDatabaseSQL() const;
    QString DropDatabaseSQL() const;

    DbConnection m_connection;
    DbSession m_transaction{&m_connection};
    mutable std::unique_ptr<TMetaUDFs> m_udfs;
    TEncodingType m_charset = etNone;
    int m_serverVersion = 0;
    QString m_serverVersionText;
    bool m_lowerCaseNames = false;
    QStringList m_engines;
    QStringList m_transactionalEngines;
    int m_loadDepth = 0;
};

// The registered databases.
class TMyDatabases : public TManagerDatabases
{
    Q_GADGET
    TW_GADGET
    // Kept as the option "Encrypted passwords" is set; passwords never reach the registry.
    Q_PROPERTY(bool Encrypted MEMBER Encrypted)
public:
    explicit TMyDatabases(PublishedObject owner, ItemFactory itemClass = ItemClass<TMyDatabase>())
        : TManagerDatabases(owner, std::move(itemClass)) {}

    TMyDatabase *Add() { return static_cast<TMyDatabase *>(TCollection::Add()); }
    TMyDatabase *GetItem(int index) const { return static_cast<TMyDatabase *>(Items(index)); }
    TMyDatabase *FindByAlias(const QString &alias) const
    {
        return static_cast<TMyDatabase *>(TManagerDatabases::FindByAlias(alias));
    }
    TMyDatabase *FindByName(const QString &name) const { return FindByNameAs<TMyDatabase>(name); }

    // The distinct servers of the registrations in order: the host alone when its port is "3306"
    // and withPort is false, else host, ":" and port. ports receives each entry's port number
    // (3306 when the port text is no number).
    void GetServerList(TStrings *list, bool withPort, QList<int> *ports = nullptr) const;

protected:
    // Loads every registered database in turn.
    void DoLoad() override;
};
