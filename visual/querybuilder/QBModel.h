#pragma once

#include "platform/classes/Classes.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

// The query builder's model of one SELECT statement, table side: FROM items with their fields and
// joins, and the expression items that fields, arguments and condition operands are made of. The
// SELECT parser owns the tree; every item and collection knows that parser and reaches through it
// the scanner's name quoting and the script format's word case. Each item renders its own SQL text.
//
// Collections keep indexes of their items: the finders, alias checks and places answer without
// walking the tree, which keeps rendering and parsing linear. Items are freed by their collection
// (Delete, Clear) or by Free.
//
// Names: a field name, alias or qualifier is one identifier (a dot in it is part of the name); a table
// name is dotted: db.t is table t of database db, and a dot inside one part travels as TAB.

class TQBSelectParser;
class TQBFunctionDefs;
class TQBFieldDefs;
class TQBTableDef;
class TQBTableDefs;
class TQBJoinDef;
class TQBJoinDefs;

// What an expression item is.
enum TQBFunctionKind : quint8 {
    qfkNone = 0,
    qfkFunction = 1,   // a function call (its arguments in Args)
    qfkField = 2,      // a column, or * for every column
    qfkInteger = 3,
    qfkFloat = 4,
    qfkString = 5,     // Name holds the string's value, not its literal
    qfkExpression = 6, // SQL text written as it stands (boolean literals, free text, compound expressions)
    qfkParameter = 7,  // a parameter reference: a colon and a name
};

// Procedure parameter values: an invalid QVariant is Unassigned (written as a parameter reference),
// QBNull() is SQL NULL.
QVariant QBNull();
bool QBIsNull(const QVariant &Value);

// ---- base classes ----

class TQBCollectionItem : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
public:
    explicit TQBCollectionItem(TCollection *Collection);

    TQBSelectParser *Parser() const { return m_parser; }
    virtual void SetParser(TQBSelectParser *Parser);
    // The name as one SQL identifier: every dot in it belongs to the name.
    virtual QString QuoteIdentifier(const QString &Name) const;
    // A dotted table name (db.t), each part quoted as it needs.
    QString QuoteTableName(const QString &Name) const;
    QString FormatKeyword(const QString &Text) const;
    QString FormatFunctionName(const QString &Text) const;
    // Takes the source's parser only while this item has none: an item never moves to another
    // statement's parser by being copied.
    void Assign(const TPersistent *Source) override;

protected:
    // The text by which the statement names a table def: its table name when the qualifier is that
    // name (dotted), else one identifier.
    QString QuoteQualifier(const QString &Qualifier) const;
    // An alias as one identifier, quoted when the scanner quotes aliases and always when it cannot
    // stand bare.
    QString QuoteAliasText(const QString &Text) const;

private:
    TQBSelectParser *m_parser = nullptr;
};

class TQBCollection : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    explicit TQBCollection(ItemFactory Factory) : TCollection(std::move(Factory)) {}

    TQBSelectParser *Parser() const { return m_parser; }
    virtual void SetParser(TQBSelectParser *Parser);
    TQBCollectionItem *Add() { return static_cast<TQBCollectionItem *>(TCollection::Add()); }
    // The source's items, copied one by one; the parser as for items.
    void Assign(const TPersistent *Source) override;

private:
    TQBSelectParser *m_parser = nullptr;
};

// ---- expressions ----

class TQBFunctionDef : public TQBCollectionItem
{
    Q_GADGET
    TW_GADGET
public:
    explicit TQBFunctionDef(TCollection *Collection = nullptr);
    ~TQBFunctionDef() override;

    const QString &Name() const { return m_name; }
    virtual void SetName(const QString &Value);
    TQBFunctionKind Kind() const { return m_kind; }
    virtual void SetKind(TQBFunctionKind Value);
    // Made on first use: most items of a large statement never have arguments.
    TQBFunctionDefs *Args() const;
    bool HasArgs() const;

    // The qualifier written before a column: unset, a field of a table def is qualified by that table
    // def (an argument by the table def of the field it belongs to); set, this text alone, and an
    // empty text means none. A field * with a qualifier is written t.*.
    bool HasQualifier() const { return m_qualifier.has_value(); }
    QString Qualifier() const { return m_qualifier.value_or(QString()); }
    void SetQualifier(const QString &Value) { m_qualifier = Value; }
    void ClearQualifier() { m_qualifier.reset(); }
    // A column written without a qualifier where it may be any table's: it is written bare.
    bool IsBareColumn() const
    {
        return m_kind == qfkField && m_qualifier && m_qualifier->isEmpty() && m_name != QLatin1String("*");
    }

    virtual QString GetText() const;
    // As a column: the quoted name with its qualifier (t.a, `my t`.`a b`, t.*, *).
    QString FieldText() const;
    // The quoted qualifier of the column; empty when it has none.
    QString ColumnQualifier() const;
    // Name empty, kind none, no arguments, no own qualifier.
    virtual void Clear();
    void SetParser(TQBSelectParser *Parser) override;
    void Assign(const TPersistent *Source) override;

protected:
    // The table def whose field this item is or lies in, walking up argument lists.
    const TQBTableDef *OwningTableDef() const;
    // A string value as the dialect's literal.
    QString StringLiteral(const QString &Value) const;

private:
    QString m_name;
    TQBFunctionKind m_kind = qfkNone;
    mutable std::unique_ptr<TQBFunctionDefs> m_args;
    std::optional<QString> m_qualifier;
};

class TQBFunctionDefs : public TQBCollection
{
    Q_GADGET
    TW_GADGET
public:
    // Owner: the item these are the arguments or operands of (not owned).
    explicit TQBFunctionDefs(TPersistent *Owner, ItemFactory Factory = ItemClass<TQBFunctionDef>());
    ~TQBFunctionDefs() override;

    TPersistent *Owner() const { return m_owner; }
    TPersistent *GetOwner() const override { return m_owner; }
    TQBFunctionDef *Add() { return static_cast<TQBFunctionDef *>(TCollection::Add()); }
    TQBFunctionDef *Items(int Index) const { return static_cast<TQBFunctionDef *>(TCollection::Items(Index)); }
    // The items' texts joined by ", ".
    virtual QString GetSQL() const;

private:
    TPersistent *m_owner;
};

// ---- fields ----

class TQBFieldDef : public TQBFunctionDef
{
    Q_GADGET
    TW_GADGET
public:
    explicit TQBFieldDef(TCollection *Collection = nullptr);
    // Leaves the select list; the fields after it move up one place.
    ~TQBFieldDef() override;

    // The output name; empty or equal to Name means none.
    const QString &Alias() const { return m_alias; }
    void SetAlias(const QString &Value);
    // The place in the select list, counted across every table def of the statement.
    int Position() const { return m_position; }
    void SetPosition(int NewPos);
    // 1 input, 2 output (plain columns), 3 input/output.
    quint8 ParamType() const { return m_paramType; }
    void SetParamType(quint8 Value) { m_paramType = Value; }
    bool IsInputParam() const { return m_paramType == 1 || m_paramType == 3; }
    // The column's field type; 9 date, 10 time, 11 date-time decide how a date value is written.
    quint8 DataType() const { return m_dataType; }
    void SetDataType(quint8 Value) { m_dataType = Value; }
    const QVariant &Value() const { return m_value; }
    void SetValue(const QVariant &Value) { m_value = Value; }

    void SetName(const QString &Value) override;
    virtual QString MakeUniqueAlias(const QString &Base, bool Force) const;
    QString GetTableAlias() const;
    QString QuoteAlias(const QString &Text) const;
    // The value of an input parameter as an SQL literal.
    QString ValueText() const;

    QString GetText() const override;
    void Clear() override;
    void Assign(const TPersistent *Source) override;

    TQBTableDef *TableDef() const;

private:
    friend class TQBTableDefs;
    TQBFieldDefs *FieldDefs() const;
    TQBTableDefs *Places() const;

    QString m_alias;
    int m_position = -1;
    quint8 m_paramType = 2;
    quint8 m_dataType = 0;
    QVariant m_value;
};

class TQBFieldDefs : public TQBFunctionDefs
{
    Q_GADGET
    TW_GADGET
public:
    explicit TQBFieldDefs(TPersistent *Owner, ItemFactory Factory = ItemClass<TQBFieldDef>());
    ~TQBFieldDefs() override;

    TQBFieldDef *Add() { return static_cast<TQBFieldDef *>(TCollection::Add()); }
    TQBFieldDef *Items(int Index) const { return static_cast<TQBFieldDef *>(TCollection::Items(Index)); }
    // The first field of that output name (or name), compared exactly; nullptr when none.
    TQBFieldDef *FindByAlias(const QString &Text) const;
    TQBFieldDef *FindByName(const QString &Text) const;
    // Every field but the input parameters, one to a line.
    QString GetSQL() const override;
    void Clear() override;

private:
    friend class TQBFieldDef;
    using TIndex = QHash<QString, std::vector<TQBFieldDef *>>;
    TIndex m_byAlias;
    TIndex m_byName;
};

// ---- tables ----

class TQBTableDef : public TQBCollectionItem
{
    Q_GADGET
    TW_GADGET
public:
    explicit TQBTableDef(TCollection *Collection);
    // Frees the fields and joins, deletes the joins of other table defs that targeted it and the
    // ORDER BY lines qualified by its alias.
    ~TQBTableDef() override;

    // The name the statement refers to the item by.
    const QString &Alias() const { return m_alias; }
    // Renames: joins that target the old alias and ORDER BY lines qualified by it follow.
    void SetAlias(const QString &Value);
    const QString &TableName() const { return m_tableName; }
    // The alias follows when it was empty or the old table name.
    void SetTableName(const QString &Value);
    bool IsProcedure() const { return m_isProcedure; }
    void SetIsProcedure(bool Value) { m_isProcedure = Value; }
    TQBFieldDefs *FieldDefs() const { return m_fieldDefs.get(); }
    TQBJoinDefs *JoinDefs() const { return m_joinDefs.get(); }

    bool IsEmpty() const;
    QString QuoteAlias(const QString &Text) const;
    // How a column of this table def is qualified: the alias, or the table name when there is none.
    QString QualifierText() const;
    // The text a join target or a FROM item names the table by: the table name, procedure values
    // and the alias.
    QString ReferenceText() const;
    // The procedure's input values in brackets; empty without input parameters.
    QString GetParamsText() const;
    virtual QString GetText() const;

    void SetParser(TQBSelectParser *Parser) override;
    // Parser, alias, table name and fields; not the joins, not IsProcedure.
    void Assign(const TPersistent *Source) override;

    TQBTableDefs *TableDefs() const;

private:
    friend class TQBTableDefs;
    // Sets the two names without the effects of a rename.
    void StoreNames(const QString &Alias, const QString &TableName);
    // The names change; joins and ORDER BY lines that named the old alias follow.
    void Rename(const QString &OldAlias, const QString &OldTableName, const QString &NewAlias,
                const QString &NewTableName);
    void RenameOrderByLines(const QString &OldAlias, const QString &OldText, const QString &NewText);
    QString QualifierFor(const QString &Alias, const QString &TableName) const;

    QString m_alias;
    QString m_tableName;
    bool m_isProcedure = false;
    std::unique_ptr<TQBFieldDefs> m_fieldDefs;
    std::unique_ptr<TQBJoinDefs> m_joinDefs;
};

class TQBTableDefs : public TQBCollection
{
    Q_GADGET
    TW_GADGET
public:
    explicit TQBTableDefs(ItemFactory Factory = ItemClass<TQBTableDef>());
    ~TQBTableDefs() override;

    TQBTableDef *Add() { return static_cast<TQBTableDef *>(TCollection::Add()); }
    TQBTableDef *Items(int Index) const { return static_cast<TQBTableDef *>(TCollection::Items(Index)); }
    TQBTableDef *FindByAlias(const QString &Text) const;
    TQBTableDef *FindByName(const QString &Text) const;

    int GetFieldCount() const { return int(m_places.size()); }
    TQBFieldDef *FieldByPosition(int N) const;
    // Some field def of some table def has this output name.
    bool IsAliasUsed(const QString &Text) const;
    QString MakeUniqueAlias(const QString &Base, bool Force) const;
    // Some join of some table def targets this table def's alias.
    bool IsJoinTarget(const TQBTableDef *TableDef) const;
    void RenameJoinTarget(const QString &Old, const QString &New);
    // Deletes every join whose target names no table def, by alias or by table name.
    void RemoveDanglingJoins();
    // Gives a field whose name is another field's output name in the same table def a fresh alias.
    void MakeAliasesUnique();

    // The select list and the FROM clause.
    virtual QString GetSQL() const;

    void Clear() override;
    void EndUpdate() override;
    void Assign(const TPersistent *Source) override;
    bool Clearing() const { return m_clearing; }

private:
    friend class TQBTableDef;
    friend class TQBFieldDef;
    friend class TQBJoinDef;
    using TTableIndex = QHash<QString, std::vector<TQBTableDef *>>;

    // One FROM item: the root table def and the joins that reach out from it. Reached collects
    // every table def the item writes.
    QString FromItemText(const TQBTableDef *Root, QSet<const TQBTableDef *> *Reached) const;

    TTableIndex m_byAlias;
    TTableIndex m_byName;
    QHash<QString, int> m_fieldAliasCount;
    std::vector<TQBFieldDef *> m_places;
    QHash<QString, std::vector<TQBJoinDef *>> m_joinsByTarget;
    bool m_clearing = false;
};

// ---- joins ----

class TQBJoinDef : public TQBCollectionItem
{
    Q_GADGET
    TW_GADGET
public:
    explicit TQBJoinDef(TCollection *Collection);
    ~TQBJoinDef() override;

    // The comparison; "=" at creation.
    const QString &Operator() const { return m_operator; }
    void SetOperator(const QString &Value) { m_operator = Value; }
    // 0 inner, 1 left outer, 2 right outer, 3 full outer.
    quint8 JoinType() const { return m_joinType; }
    void SetJoinType(quint8 Value) { m_joinType = Value; }
    const QString &TargetField() const { return m_targetField; }
    void SetTargetField(const QString &Value) { m_targetField = Value; }
    // The alias (or table name) of the joined table def.
    const QString &TargetTable() const { return m_targetTable; }
    void SetTargetTable(const QString &Value);
    const QString &SourceField() const { return m_sourceField; }
    void SetSourceField(const QString &Value) { m_sourceField = Value; }
    // Joins are written in the order they were made.
    quint64 Serial() const { return m_serial; }

    TQBTableDef *GetOwnerTable() const;
    virtual QString GetText() const;
    virtual bool HasCondition() const { return m_joinType < 4; }
    // The condition alone, as a further join between two tables writes it: (a.x = b.y).
    QString ConditionText() const;

    // From another join the five fields (not the parser).
    void Assign(const TPersistent *Source) override;

private:
    TQBTableDefs *TableDefs() const;
    // The target table def in the owner's statement.
    const TQBTableDef *TargetDef() const;
    // How a join writes a field of a table def: its output name when it is one, else its name.
    QString FieldRef(const TQBTableDef *Table, const QString &Field) const;

    QString m_operator = QStringLiteral("=");
    quint8 m_joinType = 0;
    QString m_targetField;
    QString m_targetTable;
    QString m_sourceField;
    quint64 m_serial;
};

class TQBJoinDefs : public TQBCollection
{
    Q_GADGET
    TW_GADGET
public:
    explicit TQBJoinDefs(TQBTableDef *Owner, ItemFactory Factory = ItemClass<TQBJoinDef>());
    ~TQBJoinDefs() override;

    TQBTableDef *Owner() const { return m_owner; }
    TPersistent *GetOwner() const override { return m_owner; }
    TQBJoinDef *Add() { return static_cast<TQBJoinDef *>(TCollection::Add()); }
    TQBJoinDef *Items(int Index) const { return static_cast<TQBJoinDef *>(TCollection::Items(Index)); }
    TQBJoinDef *FindJoin(const QString &SourceField, const QString &TargetTable, const QString &TargetField) const;
    virtual QString GetSQL() const;

private:
    TQBTableDef *m_owner;
};
