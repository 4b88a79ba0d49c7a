#pragma once

// The tables of a registered MySQL database: status values as the server reports them, the engine,
// comment and table options, the columns, indices and foreign keys, the CREATE TABLE text the server
// gives, and the SQL that carries a table's change log to the server.

#include "model/BaseMeta.h"
#include "model/MySQLFields.h"
#include "model/MySQLForeignKeys.h"
#include "model/MySQLHelpers.h"
#include "model/MySQLIndices.h"

#include <QDateTime>
#include <memory>

class TMyDatabase;
class TMyTable;
class DbQuery;
struct TMyCreateOption;
struct TMyCreateText;

using TMyTableOptionKinds = TEnumSet<TMyTableOptionKind>;

// A table's options and the set of those changed since the last load or commit, so that an ALTER
// TABLE names only those.
class TMyTableOptions : public TPersistent, public IMyTableOptionValues
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(qint64 AutoIncrement READ AutoIncrement WRITE SetAutoIncrement)
    Q_PROPERTY(qint64 AvgRowLength READ AvgRowLength WRITE SetAvgRowLength)
    Q_PROPERTY(bool CheckSum READ GetCheckSum WRITE SetCheckSum)
    Q_PROPERTY(bool DelayKeyWrite READ GetDelayKeyWrite WRITE SetDelayKeyWrite)
    Q_PROPERTY(qint64 MaxRows READ GetMaxRows WRITE SetMaxRows)
    Q_PROPERTY(qint64 MinRows READ GetMinRows WRITE SetMinRows)
    Q_PROPERTY(bool PackKeys READ GetPackKeys WRITE SetPackKeys)
    Q_PROPERTY(QString Password READ Password WRITE SetPassword)
    Q_PROPERTY(MyTypes::TMyRowFormat RowFormat READ GetRowFormat WRITE SetRowFormat)
    Q_PROPERTY(QString Union READ GetUnion WRITE SetUnion)
    Q_PROPERTY(TMyTable *Table READ Table)
public:
    explicit TMyTableOptions(TMyTable *table = nullptr) : m_table(table) {}

    // From other options: every value and the changed set.
    void Assign(const TPersistent *source) override;
    TPersistent *GetOwner() const override;
    bool IsModified() const { return !m_changed.isEmpty(); }
    void ClearChanges(bool skip);

    // Every option the table's server knows, as CREATE TABLE writes them, joined by blanks.
    QString GetCreateOptions() const;
    // The changed options' clauses in kind order, joined by CRLF.
    QString GetChangedOptions() const;
    // The clauses of the options a new table is created with: those the server's CREATE TABLE text
    // named (a table built from a loaded one is the same table) and those changed, in kind order,
    // joined by blanks.
    QString GetCreateTableOptions() const;
    // One option's clause: TableOptionText, and AUTO_INCREMENT=n, AVG_ROW_LENGTH=n; the row format
    // by the name the server gave where the list of formats has none for it (COMPACT, PAGE).
    QString OptionText(TMyTableOptionKind kind) const;

    TMyTable *Table() const { return m_table; }
    TMyTableOptionKinds ChangedOptions() const { return m_changed; }
    // The options the server's CREATE TABLE text names, read with it.
    TMyTableOptionKinds PresentOptions() const { return m_present; }
    // The row format as the server named it when RowFormat has no value for it; else empty.
    QString RowFormatText() const { return m_rowFormatText; }
    // The values of the options the text names, and which those are; marks nothing.
    void ReadCreateText(const TMyCreateText &create);
    // The option's kind where the options object holds its value; false for any other option.
    static bool OptionKind(const TMyCreateOption &option, TMyTableOptionKind &kind);

    qint64 AutoIncrement() const { return m_autoIncrement; }
    void SetAutoIncrement(qint64 value) { Change(m_autoIncrement, value, mytoAutoIncrement); }
    qint64 AvgRowLength() const { return m_avgRowLength; }
    void SetAvgRowLength(qint64 value) { Change(m_avgRowLength, value, mytoAvgRowLength); }
    bool GetCheckSum() const override { return m_checkSum; }
    void SetCheckSum(bool value) { Change(m_checkSum, value, mytoCheckSum); }
    bool GetDelayKeyWrite() const override { return m_delayKeyWrite; }
    void SetDelayKeyWrite(bool value) { Change(m_delayKeyWrite, value, mytoDelayKeyWrite); }
    bool GetPackKeys() const override { return m_packKeys; }
    void SetPackKeys(bool value) { Change(m_packKeys, value, mytoPackKeys); }
    qint64 GetMinRows() const override { return m_minRows; }
    void SetMinRows(qint64 value) { Change(m_minRows, value, mytoMinRows); }
    qint64 GetMaxRows() const override { return m_maxRows; }
    void SetMaxRows(qint64 value) { Change(m_maxRows, value, mytoMaxRows); }
    QString GetUnion() const override { return m_union; }
    void SetUnion(const QString &value) { Change(m_union, value, mytoUnion); }
    // The table option PASSWORD (current servers accept and ignore it; it is never written).
    QString Password() const { return m_password; }
    void SetPassword(const QString &value) { Change(m_password, value, mytoPassword); }
    TMyRowFormat GetRowFormat() const override { return m_rowFormat; }
    void SetRowFormat(TMyRowFormat value);

private:
    template <class T>
    void Change(T &field, const T &value, TMyTableOptionKind kind)
    {
        if (field == value)
            return;
        field = value;
        Mark(kind);
    }
    // Marks the option changed, except while the table loads.
    void Mark(TMyTableOptionKind kind);

    TMyTable *m_table = nullptr;
    bool m_checkSum = false;
    bool m_delayKeyWrite = false;
    bool m_packKeys = false;
    qint64 m_autoIncrement = 0;
    qint64 m_avgRowLength = 0;
    qint64 m_minRows = 0;
    qint64 m_maxRows = 0;
    QString m_union;
    QString m_password;
    TMyTableOptionKinds m_changed;
    TMyTableOptionKinds m_present;
    TMyRowFormat m_rowFormat = myrfDefault;
    QString m_rowFormatText;
};

// One row of SHOW TABLE STATUS, as text.
struct TMyTableStatus {
    QString Name;
    QString Engine; // "Engine", or "Type" on servers before 4.1.2
    QString Rows, DataLength, MaxDataLength, IndexLength, DataFree;
    QString RowFormat, AutoIncrement, AvgRowLength, CreateOptions, Comment, Collation;
    QString CreateTime, UpdateTime, CheckTime;

    // The row the query stands on; the column of the engine is "Engine" where the server has it.
    static TMyTableStatus Read(const DbQuery &query, bool engineColumn);
};

// A table. Its children: Fields (TMyFields), Indices (TMyIndices), ForeignKeys (TMyForeignKeys) and
// Options. The engine is kept as the server names it (Engine); TableType
// is its place in the list of types the program knows (MEMORY is myttHeap, an engine not in the
// list counts as myttMyISAM). An ALTER names the engine only when it was changed, so changing a
// column never converts the table to another engine.
class TMyTable : public TMetaTable
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TMyFields *Fields READ Fields)
    Q_PROPERTY(TMyIndices *Indices READ Indices)
    Q_PROPERTY(TMyForeignKeys *ForeignKeys READ ForeignKeys)
    Q_PROPERTY(TMyTableOptions *Options READ Options)
    Q_PROPERTY(MyTypes::TMyTableType TableType READ TableType WRITE SetTableType)
    Q_PROPERTY(bool Temporary MEMBER Temporary)
public:
    explicit TMyTable(TCollection *collection);
    ~TMyTable() override;

    // Name, columns and indices; from another MySQL table also the options, status values, engine,
    // comment, character set and collation, what was kept of the server's CREATE text (constraints,
    // options the model has no name for), Temporary and the foreign keys (not the CREATE text).
    void Assign(const TPersistent *source) override;
    // The statement that creates the table as it stands: the server's CREATE TABLE text where the
    // server gives one, else one built from the columns, indices and options.
    QString GetCreateSQL() const override;
    bool IsModified() const override;
    // The statements of the change log (CREATE, RENAME AS, the alteration, DROP, statements of
    // dropped children and copies), or, with an empty log, the alteration of the changed children
    // and options; joined by CRLF.
    QString GetAlterSQL() const override;
    void Apply() override;
    void ClearChanges(bool skip) override;
    // Lower-cased when the server compares table names without case.
    void SetName(const QString &name) override;
    // The column names, quoted, joined with ", ".
    QString GetFieldList() const override;
    // Logs "INSERT INTO this (columns) SELECT columns FROM source;" to run with the next Apply.
    void CopyDataFrom(TMetaTable *source) override;

    TMyFields *Fields() const { return static_cast<TMyFields *>(TMetaTable::Fields()); }
    TMyIndices *Indices() const { return static_cast<TMyIndices *>(TMetaTable::Indices()); }
    TMyForeignKeys *ForeignKeys() const;
    TMyTableOptions *Options() const { return m_options.get(); }
    // Copy the content of other collections or options into the table's own, logging a change.
    void SetFields(const TMyFields *fields);
    void SetIndices(const TMyIndices *indices);
    void SetForeignKeys(const TMyForeignKeys *keys);
    void SetOptions(const TMyTableOptions *options);
    TMyField *FindField(const QString &name) const { return Fields()->FindByName(name); }

    TMyTableType TableType() const { return m_tableType; }
    void SetTableType(TMyTableType value);
    // The engine as the server names it (the type's name when none was read).
    QString Engine() const;
    void SetEngine(const QString &name);
    bool EngineChanged() const { return m_engineChanged; }
    bool IsTransactional() const { return IsTransactionalTableType(m_tableType); }
    QString GetTableTypeName() const { return TableTypeName(m_tableType); }
    QString Comment() const { return m_comment; }
    void SetComment(const QString &value);
    bool CommentChanged() const { return m_commentChanged; }
    // The table's default character set and collation (empty: the server's default).
    QString Charset() const { return m_charset; }
    void SetCharset(const QString &value);
    QString Collation() const { return m_collation; }
    void SetCollation(const QString &value);
    // What the server's CREATE TABLE text holds that the model has no property for, as written: the
    // CHECK constraints and PERIOD FOR clauses, and the table options (STATS_PERSISTENT=0,
    // `page_compressed`='1', WITH SYSTEM VERSIONING, a partitioning). A table created from this one
    // gets them; an alteration leaves them to the server.
    QStringList Constraints() const { return m_constraints; }
    QStringList ServerOptions() const { return m_serverOptions; }
    // The server's text of why the table could not be read (a MERGE table over a missing table);
    // empty for a readable table.
    QString LoadError() const { return m_loadError; }
    bool Unreadable() const { return !m_loadError.isEmpty(); }
    void SetLoadError(const QString &text) { m_loadError = text; }

    qint64 Rows() const { return m_rows; }
    double DataLength() const { return m_dataLength; }
    double MaxDataLength() const { return m_maxDataLength; }
    double IndexLength() const { return m_indexLength; }
    double DataFree() const { return m_dataFree; }
    // Null when the server gave none.
    QDateTime CreateTime() const { return m_createTime; }
    QDateTime UpdateTime() const { return m_updateTime; }
    QDateTime CheckTime() const { return m_checkTime; }
    // The text of SHOW CREATE TABLE as last read; empty when not read.
    QString CreateStatement() const { return m_createStatement; }

    // To be created as a temporary table; setting it logs nothing.
    bool Temporary = false;

    TMyDatabase *MyDatabase() const;

    // Re-reads the engine and the comment (editors); empties the CREATE text.
    void LoadStatus();
    // SHOW CREATE TABLE into CreateStatement, and from it what the listings leave out (the table's
    // character set, options and constraints, the columns' and indices' attributes); older servers
    // read the children.
    void LoadCreateStatement();
    void LoadForeignKeys() { ForeignKeys()->Load(); }
    // LoadCreateStatement, then the foreign keys: from that text where the server writes them
    // there, so it is read once.
    void LoadCreateStatementAndForeignKeys();
    // A row of SHOW TABLE STATUS into the status values, the engine, the comment and the options.
    void ReadStatus(const TMyTableStatus &status);
    // The engine of a server that reports none (before 3.23).
    void SetLoadedTableType(TMyTableType type);

protected:
    std::unique_ptr<TMetaFields> CreateFields() override;
    std::unique_ptr<TMetaIndices> CreateIndices() override;
    virtual std::unique_ptr<TMyForeignKeys> CreateForeignKeys();
    // The status, then columns, indices, the CREATE text and the foreign keys.
    void DoLoad() override;

private:
    // Copies another collection's or options object's content into the table's own and logs it.
    template <class Part>
    void TakeContent(Part *own, const Part *given);
    QString CreateTableSQL(const TMyDatabase *db) const;
    QString BuiltCreateSQL(const TMyDatabase *db) const;
    QString Alteration(const TMyDatabase *db, bool changeLogged) const;
    QString GetChildrenAlterSQL() const;
    QString EngineClause(const TMyDatabase *db) const;
    // Stores a changed value, logs the change and, outside a load, marks it for the alteration.
    void ChangeMarked(QString &field, const QString &value, bool &changed);
    QStringList CharsetClauses(const TMyDatabase *db) const;
    QString CommentClause(const TMyDatabase *db, const QString &comment) const;
    void ReadCreateText(const QString &text);

    double m_maxDataLength = 0;
    double m_indexLength = 0;
    double m_dataLength = 0;
    double m_dataFree = 0;
    qint64 m_rows = 0;
    QString m_comment;
    QDateTime m_updateTime;
    QDateTime m_createTime;
    QDateTime m_checkTime;
    std::unique_ptr<TMyTableOptions> m_options;
    TMyTableType m_tableType = myttMyISAM;
    QString m_engine;
    bool m_engineChanged = false;
    bool m_commentChanged = false;
    bool m_charsetChanged = false;
    QString m_charset;
    QString m_collation;
    QStringList m_constraints;
    QStringList m_serverOptions;
    QString m_loadError;
    QString m_createStatement;
    mutable std::unique_ptr<TMyForeignKeys> m_foreignKeys;
};

// The tables of a database, loaded from SHOW TABLE STATUS or SHOW TABLES; views are not tables and
// are left out (every list of tables is made from this collection), their names kept apart.
class TMyTables : public TMetaTables
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMyTables(PublishedObject owner, ItemFactory itemClass = ItemClass<TMyTable>())
        : TMetaTables(owner, std::move(itemClass)) {}

    // The collection; from other MySQL tables also CaseInsensitive.
    void Assign(const TPersistent *source) override;
    // False when the server compares table names without case.
    bool CaseSensitive() const override;

    TMyTable *Add() { return static_cast<TMyTable *>(TCollection::Add()); }
    TMyTable *Insert(int index) { return static_cast<TMyTable *>(TCollection::Insert(index)); }
    TMyTable *GetItem(int index) const { return static_cast<TMyTable *>(Items(index)); }
    TMyTable *FindByName(const QString &name) const { return FindByNameAs<TMyTable>(name); }
    TMyDatabase *MyDatabase() const;
    // The views the last listing found beside the tables, in the server's order.
    const QStringList &ViewNames() const { return m_viewNames; }

    // Table names compare without regard to case (set on connect from lower_case_table_names).
    bool CaseInsensitive = false;
    // A full load reads the columns and the indices of all tables at once (one listing each) and
    // takes the foreign keys from each table's CREATE text, where the server has information_schema;
    // off, table by table.
    bool LoadInBulk = true;

protected:
    void DoLoad() override { LoadTables(false); }
    void DoLoadNames() override { LoadTables(true); }

private:
    void LoadTables(bool namesOnly);
    void LoadChildrenInBulk(const QList<TMyTable *> &tables);

    QStringList m_viewNames;
};

// The text with the backticks taken from around names that need none (a name that is a plain word
// and stands apart from its neighbours); names that need them, literals and comments stay as they are.
QString StripBackticks(const QString &text);
