#pragma once

// Table services: small objects without windows that carry out one maintenance operation on tables
// of one database (back up, restore, check, analyze, repair, optimize, load a text file) by a fixed
// sequence of statements. A run reports its progress as short lines through OnMessage and keeps the
// rows the server returns; it never raises to its caller.
//
// A service runs on the session handed in as its transaction: the wizards give it a session of its
// own on the database's connection, so that its LOCK TABLES, its local-file grant and its
// disconnect after the run never touch the session that the schema model and the data views use.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class DbConnection;
class DbQuery;
class DbSession;
class QStandardItemModel;

// One row of the answer of CHECK, ANALYZE, REPAIR, OPTIMIZE, BACKUP and RESTORE TABLE.
struct TMyResultRow {
    QString MsgText;
    QString Op;
    QString MsgType;
    QString Table;
};

// The statements of one run, in the order they are sent; an empty text is a step left out.
struct TMyServiceStatements {
    QString Lock;
    QString FlushBefore;
    // The main statement: one for every MainBatch tables (a server checks a long list in one
    // statement in time that grows with the square of its length). A run of such a list sends
    // the whole sequence once for each of those groups.
    QStringList Main;
    QString Progress; // the line logged before the main statements
    QString FlushAfter;
    QString Unlock;
};

class TMyBaseService
{
public:
    TMyBaseService();
    virtual ~TMyBaseService();
    TMyBaseService(const TMyBaseService &) = delete;
    TMyBaseService &operator=(const TMyBaseService &) = delete;

    std::function<void(TMyBaseService *Sender)> OnAfterExecute;
    std::function<void(TMyBaseService *Sender)> OnBeforeExecute;
    std::function<void(TMyBaseService *Sender, const QString &Msg)> OnMessage;

    DbConnection *Connection() const { return m_connection; }
    void SetConnection(DbConnection *Value);
    DbSession *Transaction() const { return m_transaction; }
    void SetTransaction(DbSession *Value);
    // Exists only during a run.
    DbQuery *Query() const { return m_query.get(); }

    // The run's own session always ends with the run; with this set, a connection that the run
    // had to open is closed again too (the database was not connected before).
    bool DisconnectAfterRun = false;
    // Seconds that LOCK TABLES waits for another session's locks (an open transaction on a table
    // would otherwise hold the run for the server's default of a day).
    int LockWaitTimeout = 10;

    // Runs the service once; the outcome is told through OnMessage and the result rows only.
    void Run();
    void DoMessage(const QString &Msg);

protected:
    virtual void BeforeExecute();
    // Connects the transaction.
    virtual void Execute();
    virtual void AfterExecute();

private:
    DbConnection *m_connection = nullptr;
    DbSession *m_transaction = nullptr;
    std::unique_ptr<DbQuery> m_query;
    bool m_openedConnection = false;
};

class TMyResultService : public TMyBaseService
{
public:
    // The rows of the last main statement also go here (not owned); a view shows it.
    QStandardItemModel *ListView = nullptr;
    // The list's columns are made anew from the result's fields.
    bool RebuildColumns = false;

    int ResultCount() const { return int(m_results.size()); }
    const TMyResultRow &ResultRows(int Index) const { return m_results.at(size_t(Index)); }

protected:
    void BeforeExecute() override;
    // The rows of an open result, fields 0 to 3 as table, op, type and text; with Append the rows
    // of an earlier statement of the same run stay.
    void ReadResults(DbQuery &Query, bool Append = false);
    void FillListView(DbQuery &Query, bool Append = false);

private:
    std::vector<TMyResultRow> m_results;
};

enum class TMyTableServiceClass { Table, Backup, Restore, Check, Analyze, Repair, Optimize };

class TMyTableService : public TMyResultService
{
public:
    // The service of the class (the table wizards choose it at run time).
    static std::unique_ptr<TMyTableService> Create(TMyTableServiceClass Class);

    // Plain names, unquoted; empty entries are left out.
    QStringList Tables;

    // The first server version that has the service, and the first that no longer has it (0: none).
    virtual int MinimumVersion() const { return 0; }
    virtual int MaximumVersion() const { return 0; }
    bool SupportedOn(int ServerVersion) const;
    // The statements of a run on a server of that version. Literals are escaped for the session
    // (nullptr: by the client library's default rules).
    virtual TMyServiceStatements Statements(int ServerVersion, const DbSession *Session = nullptr) const;

    // The table names quoted for the version and joined by ", "; with Lock, each followed by it.
    QString TableList(int ServerVersion, const QString &Lock = QString()) const;
    // Tables named by one main statement.
    static constexpr int MainBatch = 50;
    // Pattern with %1 put in for the table list of each batch, followed by Words when not empty.
    QStringList BatchStatements(const QString &Pattern, int ServerVersion, const QString &Words = QString()) const;
    // FLUSH TABLES naming the service's tables, for runs that hold them write-locked.
    QString FlushLockedTables(int ServerVersion) const;

protected:
    void Execute() override;
    // Connects and tests that the run can go on; false ends it silently.
    virtual bool Enter();
    // The statement sequence after the entry.
    void RunStatements();

private:
    // Runs a statement without a result: empty, or the server's refusal.
    QString Send(const QString &Sql);
    // One LOCK, FLUSH or UNLOCK step: its line, then "Done!" or the refusals (those of earlier
    // groups given in Failures, then its own).
    void RunStep(const QString &Sql, const QString &Msg, QStringList Failures = {});
    // The statements of the run, one set for each group of MainBatch tables when the main
    // statement is split, else the one set.
    std::vector<TMyServiceStatements> GroupStatements(int ServerVersion, const DbSession *Session);
};

// Backups and restores name a folder on the server host.
class TMyFolderService : public TMyTableService
{
public:
    const QString &Directory() const { return m_directory; }
    // Backslashes become slashes.
    void SetDirectory(const QString &Value);

    // Both statements were removed from the servers in 5.5.
    int MinimumVersion() const override;
    int MaximumVersion() const override;

protected:
    // Tests that there are tables and a folder, then connects.
    bool Enter() override;

private:
    QString m_directory;
};

class TMyBackupService : public TMyFolderService
{
public:
    TMyServiceStatements Statements(int ServerVersion, const DbSession *Session = nullptr) const override;
};

class TMyRestoreService : public TMyFolderService
{
public:
    // Create the target database before restoring.
    bool CreateDatabase = false;

    TMyServiceStatements Statements(int ServerVersion, const DbSession *Session = nullptr) const override;

protected:
    bool Enter() override;
};

enum TMyCheckOption { coQuick, coFast, coMedium, coExtended, coChanged };

class TMyCheckService : public TMyTableService
{
public:
    // A set of TMyCheckOption, bit n for member n.
    unsigned char Options = 0;
    void SetOption(TMyCheckOption Option, bool On);
    bool HasOption(TMyCheckOption Option) const { return Options & (1u << Option); }

    int MinimumVersion() const override;
    TMyServiceStatements Statements(int ServerVersion, const DbSession *Session = nullptr) const override;
};

class TMyAnalyzeService : public TMyTableService
{
public:
    int MinimumVersion() const override;
    TMyServiceStatements Statements(int ServerVersion, const DbSession *Session = nullptr) const override;
};

class TMyRepairService : public TMyTableService
{
public:
    bool Extended = false;
    bool Quick = false;

    int MinimumVersion() const override;
    TMyServiceStatements Statements(int ServerVersion, const DbSession *Session = nullptr) const override;
};

class TMyOptimizeService : public TMyTableService
{
public:
    int MinimumVersion() const override;
    TMyServiceStatements Statements(int ServerVersion, const DbSession *Session = nullptr) const override;
};

// The FIELDS part of LOAD DATA. Separators are kept as typed: "\t" is two characters that the
// server reads as a tab.
struct TMyLoadDataFields {
    bool Optionally = false;
    QString EnclosedBy;
    QString EscapedBy = QStringLiteral("\\\\");
    QString TerminatedBy = QStringLiteral("\\t");
    QStringList Columns;
};

class TMyLoadDataService : public TMyTableService
{
public:
    TMyLoadDataService();

    bool LowPriority() const { return m_lowPriority; }
    bool Ignore() const { return m_ignore; }
    bool Concurrent() const { return m_concurrent; }
    bool Replace() const { return m_replace; }
    // LOW_PRIORITY and CONCURRENT exclude each other, as REPLACE and IGNORE do: setting one on
    // sets the other off.
    void SetLowPriority(bool Value);
    void SetConcurrent(bool Value);
    void SetReplace(bool Value);
    void SetIgnore(bool Value);

    // The file is on the client: the run's session may send that file, and only that one.
    bool Local = false;
    int IgnoreLines = 0;
    QString LinesTerminatedBy = QStringLiteral("\\n");
    TMyLoadDataFields Fields;

    // The name as the statement carries it: a file on the server host with backslashes as slashes;
    // a local file exactly as picked (a Linux name may hold a backslash).
    QString FileName() const;
    void SetFileName(const QString &Value) { m_fileName = Value; }

    TMyServiceStatements Statements(int ServerVersion, const DbSession *Session = nullptr) const override;
    // The LOAD DATA statement alone.
    QString LoadDataSQL(int ServerVersion, const DbSession *Session = nullptr) const;

protected:
    void Execute() override;
    void AfterExecute() override;

private:
    bool m_lowPriority = false;
    bool m_ignore = false;
    bool m_concurrent = false;
    bool m_replace = false;
    QString m_fileName;
};

// A separator typed for LOAD DATA as a literal in single quotes: its escape sequences stay as the
// user typed them, but no character of it can end the literal (a bare quote is escaped, a lone
// backslash at its end doubled; with NoBackslashEscapes a quote is doubled instead).
QString LoadDataSeparatorLiteral(const QString &Text, bool NoBackslashEscapes = false);
