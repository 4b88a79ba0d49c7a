#pragma once

// The columns of a MySQL table: how they are read from the server, the column definition text
// every CREATE and ALTER of a column uses, and the ALTER TABLE statements a column's change log
// gives.

#include "model/BaseMeta.h"
#include "model/MySQLHelpers.h"

#include <QList>

class TMyDatabase;
class TMyTable;
class DbQuery;

// One column as a listing of the server describes it: a row of SHOW COLUMNS or of
// information_schema.COLUMNS, read by TMyColumnReader.
struct TMyColumnRow {
    QString Name;
    QString Type;      // the type text: "int(10) unsigned", "enum('a','b')"
    QString Default;   // the default's value, or its expression text
    bool DefaultNull = false;       // NULL, or no default at all
    bool DefaultExpression = false; // Default is an expression (CURRENT_TIMESTAMP, b'1', (1 + 2))
    // Only where the listing has them:
    QString Charset;
    QString Collation;
    QString Comment;
    QString Extra;      // auto_increment, on update ..., VIRTUAL GENERATED, INVISIBLE
    QString Generation; // the expression of a generated column
    // What information_schema says of keys and nulls; the flags then come from the row itself.
    bool HasFlags = false;
    bool Nullable = true;
    QString Key; // PRI, UNI, MUL
};

// A column. DefaultValue is the default as text; the one-character text of character 0
// (NullDefault()) stands for a NULL default, an empty text for no DEFAULT clause, unless
// EmptyStringDefault() says the default is the empty string (as the server reported, or as set).
//
// Besides the type, size and flags, a column keeps what current servers add to its definition
// (character set and collation, comment, an expression default, ON UPDATE, a generation
// expression, INVISIBLE), so a MODIFY of one attribute changes nothing else.
class TMyField : public TMetaField
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(quint32 Flags READ FlagBits WRITE SetFlagBits)
    Q_PROPERTY(MyTypes::TMyFieldType FieldType READ FieldType WRITE SetFieldType)
    Q_PROPERTY(QString DefaultValue READ DefaultValue WRITE SetDefaultValue)
    Q_PROPERTY(bool UseDimension READ UseDimension WRITE SetUseDimension)
    Q_PROPERTY(QString Values READ Values WRITE SetValues)
    Q_PROPERTY(QString PureValues READ GetPureValues)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(int Precision READ Precision WRITE SetPrecision)
public:
    using TMetaField::TMetaField;

    static QString NullDefault() { return QString(QChar(0)); }

    // Every value of another column, logging nothing.
    void Assign(const TPersistent *source) override;

    // The column definition: quoted name, type, attributes, default, keys.
    QString GetCreateSQL() const override;
    // The same without an inline PRIMARY KEY or UNIQUE, as MODIFY and CHANGE write it (keys belong
    // to the table's indices).
    QString GetDefinition(bool withPrimaryKey, bool withUnique) const;
    // The ALTER TABLE statements of the change log, joined by CRLF; MODIFY COLUMN when the log is
    // empty. Empty without a parent table and a MySQL database.
    QString GetAlterSQL() const override;
    void Apply() override;

    QString GetTypeName() const override { return FieldTypeName(m_fieldType); }
    QString GetNativeType() const override { return m_nativeType; }
    // The flag may appear in the definition of a column of this type.
    bool FlagAllowed(TMyFieldFlag flag) const;
    // The value list in plain form: ('a','b c') gives a,b c.
    QString GetPureValues() const;

    TMyFieldType FieldType() const { return m_fieldType; }
    // Also decides whether the type is written with a length (UseDimension).
    void SetFieldType(TMyFieldType value);
    TMyFieldFlags Flags() const { return m_flags; }
    // NOT NULL drops a NULL default. Switching BINARY on a CHAR or VARCHAR column of a known
    // character set switches its collation to that set's binary one, or back to the set's default.
    void SetFlags(TMyFieldFlags value);
    quint32 FlagBits() const { return m_flags.Bits(); }
    void SetFlagBits(quint32 bits) { SetFlags(TMyFieldFlags::FromBits(bits)); }
    QString DefaultValue() const { return m_defaultValue; }
    // A default set here is a value unless it is CURRENT_TIMESTAMP (or NOW(), ...) on a TIMESTAMP
    // or DATETIME column; SetDefaultExpression marks it an expression.
    void SetDefaultValue(const QString &value);
    bool DefaultExpression() const { return m_defaultExpression; }
    // DEFAULT '' as opposed to no default: both have an empty DefaultValue.
    bool EmptyStringDefault() const { return m_emptyStringDefault; }
    void SetEmptyStringDefault();
    void SetDefaultExpression(bool value) { ChangeProperty(m_defaultExpression, value); }
    QString Values() const { return m_values; }
    void SetValues(const QString &value) { ChangeProperty(m_values, value); }
    QString NativeType() const { return m_nativeType; }

    QString Charset() const { return m_charset; }
    void SetCharset(const QString &value) { ChangeProperty(m_charset, value); }
    QString Collation() const { return m_collation; }
    void SetCollation(const QString &value) { ChangeProperty(m_collation, value); }
    QString Comment() const { return m_comment; }
    void SetComment(const QString &value) { ChangeProperty(m_comment, value); }
    // The ON UPDATE expression ("current_timestamp()"), empty for none.
    QString OnUpdate() const { return m_onUpdate; }
    void SetOnUpdate(const QString &value) { ChangeProperty(m_onUpdate, value); }
    // A generated column: its expression and how it is kept (VIRTUAL, STORED, PERSISTENT).
    QString Generation() const { return m_generation; }
    void SetGeneration(const QString &value) { ChangeProperty(m_generation, value); }
    QString GenerationKind() const { return m_generationKind; }
    void SetGenerationKind(const QString &value) { ChangeProperty(m_generationKind, value); }
    bool Invisible() const { return m_invisible; }
    void SetInvisible(bool value) { ChangeProperty(m_invisible, value); }
    // What the type text holds beyond the type, its length and UNSIGNED or ZEROFILL, as the server
    // wrote it ("/*M!100301 COMPRESSED*/"); a new type drops it.
    QString TypeAttributes() const { return m_typeAttributes; }
    // The attributes the model has no property for, as the server's CREATE TABLE text writes them
    // (CHECK (...), WITHOUT SYSTEM VERSIONING, an engine's own attribute); written back after the
    // others, the column's own name in them following a rename.
    QString ServerAttributes() const { return m_serverAttributes; }
    // Takes them from the CREATE TABLE text read under the column's present name; logs nothing.
    void ReadServerAttributes(const QString &text);
    // A table without a primary key: the listing's PRI of a column of a NOT NULL unique key (which
    // the server uses in its place) is that unique key. Logs nothing.
    void ReadNoPrimaryKey();
    // A row start or row end column of a system-versioned table.
    bool IsRowPeriodColumn() const;

    TMyDatabase *MyDatabase() const;
    TMyTable *ParentTable() const;

    // Fills the column from a listing's row (names only: nothing).
    void ReadRow(const TMyColumnRow &row);
    // Size, decimals and flags from the client library's description of the column in a result.
    void ReadResultColumn(unsigned long length, unsigned decimals, unsigned flags);

protected:
    // mkLoaded, then the column's own row of the listing.
    void DoLoad() override;

private:
    QString TypeText(int version) const;
    QString DefaultClause(const TMyDatabase *db) const;
    QString CharsetClause() const;
    QString GenerationClause() const;
    QString ServerAttributesText(const TMyDatabase *db) const;
    // The column is a part of the table's primary key, by its flags or the table's indices.
    bool InPrimaryKey() const;

    TMyFieldType m_fieldType = myftUnknown;
    TMyFieldFlags m_flags;
    // The server has a unique key on the column (as last read or applied): a MODIFY then carries no
    // UNIQUE, which would add one more index.
    bool m_uniqueOnServer = false;
    QString m_nativeType;
    QString m_defaultValue;
    QString m_values;
    QString m_charset;
    QString m_collation;
    QString m_comment;
    QString m_onUpdate;
    QString m_generation;
    QString m_generationKind;
    QString m_typeAttributes;
    QString m_serverAttributes;
    QString m_serverAttributesName; // the name the attributes were read under
    bool m_defaultExpression = false;
    bool m_emptyStringDefault = false;
    bool m_invisible = false;
};

// A table's columns; names compare without regard to case.
class TMyFields : public TMetaFields
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMyFields(PublishedObject owner, ItemFactory itemClass = ItemClass<TMyField>())
        : TMetaFields(owner, std::move(itemClass)) {}

    bool CaseSensitive() const override { return false; }
    TMyField *Add() { return static_cast<TMyField *>(TCollection::Add()); }
    TMyField *Insert(int index) { return static_cast<TMyField *>(TCollection::Insert(index)); }
    TMyField *GetItem(int index) const { return static_cast<TMyField *>(Items(index)); }
    TMyField *FindByName(const QString &name) const { return FindByNameAs<TMyField>(name); }

    TMyDatabase *MyDatabase() const;
    TMyTable *Table() const;

    // A full load from rows another loader read (the whole database's listing in one query):
    // the same steps as Load, without a statement of its own.
    void LoadFromRows(const QList<TMyColumnRow> &rows);

protected:
    void DoLoad() override { LoadFields(false); }
    void DoLoadNames() override { LoadFields(true); }

private:
    void LoadFields(bool namesOnly);
    // Puts the columns in the rows' order: existing ones kept or moved (as copies), new ones made,
    // the rest deleted without drop; fills in the details unless only names are read.
    void MergeRows(const QList<TMyColumnRow> &rows, bool namesOnly);
    // Size, decimals and flags from an empty result of the table.
    void ReadResultColumns(DbQuery &query);

    const QList<TMyColumnRow> *m_givenRows = nullptr;
};

// Reads column rows from a listing: SHOW [FULL] COLUMNS, or information_schema.COLUMNS (one
// table's or a whole database's, whose rows also name their table).
class TMyColumnReader
{
public:
    // The query stands on its first row; the database decides how defaults are written.
    TMyColumnReader(const DbQuery &query, const TMyDatabase *db);
    bool FromSchema() const { return m_schema; }
    // The row the query stands on.
    TMyColumnRow Read() const;
    // The table the row belongs to (information_schema only).
    QString TableName() const;

private:
    QString Text(int index) const;

    const DbQuery &m_query;
    bool m_schema = false;
    bool m_quotedDefaults = false;
    int m_table = -1, m_name = -1, m_type = -1, m_default = -1, m_null = -1, m_key = -1, m_extra = -1,
        m_collation = -1, m_charset = -1, m_comment = -1, m_generation = -1;
};

// The statement that lists columns of information_schema for one table (or every table of the
// database with an empty table name, or one column), in their order.
QString ColumnsSchemaSQL(const TMyDatabase *db, const QString &table, const QString &column = QString());
// Whether the database's columns are read from information_schema (else by SHOW COLUMNS).
bool ReadsColumnsSchema(const TMyDatabase *db);
