#pragma once

// The indices of a MySQL table: the primary key and the named unique, full-text, spatial and plain
// indices with their ordered parts, read from SHOW INDEX (or information_schema.STATISTICS for every
// table at once), written into CREATE TABLE texts and carried to the server as ALTER TABLE
// statements. The server cannot alter an index in place: a changed index is dropped and added again
// in one ALTER TABLE statement, so a refused definition leaves the old index where it was.

#include "model/BaseMeta.h"
#include "model/MySQLHelpers.h"

#include <QList>
#include <memory>

class TMyDatabase;
class TMyTable;
class TMyIndex;
class DbQuery;
struct TMyCreateIndex;

// One row of an index listing (SHOW INDEX, or information_schema.STATISTICS whose rows also name
// their table), as text.
struct TMyIndexRow {
    QString Table;
    QString Name;
    QString NonUnique;
    QString Column;
    QString Collation; // "A", "D" (descending), or empty
    QString Cardinality;
    QString SubPart;
    QString IndexType; // BTREE, HASH, FULLTEXT, SPATIAL, RTREE
    QString Comment;   // the server's note (older servers name full-text indices here)
    QString IndexComment;
    bool Ignored = false; // IGNORED (MariaDB) or not visible (MySQL)
};

// Reads index rows from either listing; the query stands on its first row.
class TMyIndexReader
{
public:
    explicit TMyIndexReader(const DbQuery &query);
    TMyIndexRow Read() const;

private:
    QString Text(int index) const;

    const DbQuery &m_query;
    int m_table = -1, m_name = -1, m_nonUnique = -1, m_column = -1, m_collation = -1, m_cardinality = -1,
        m_subPart = -1, m_type = -1, m_comment = -1, m_indexComment = -1, m_ignored = -1, m_visible = -1;
};

// One column of an index with an optional prefix length. Changes made while the index is not
// loading are marked in Changed (bit 0 FieldName, 1 Cardinality, 2 SubPart, 3 Descending).
class TMyIndexPart : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(qint64 Cardinality READ Cardinality WRITE SetCardinality)
    Q_PROPERTY(int SubPart READ SubPart WRITE SetSubPart)
    Q_PROPERTY(bool Descending READ Descending WRITE SetDescending)
    Q_PROPERTY(bool NotNull READ NotNull)
public:
    using TCollectionItem::TCollectionItem;

    // From another part: the values, nothing marked.
    void Assign(const TPersistent *source) override;

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &value) { Change(m_fieldName, value, 0); }
    // The server's estimate of distinct values.
    qint64 Cardinality() const { return m_cardinality; }
    void SetCardinality(qint64 value) { Change(m_cardinality, value, 1); }
    // The prefix length; 0 for the whole column.
    int SubPart() const { return m_subPart; }
    void SetSubPart(int value) { Change(m_subPart, value, 2); }
    // Sorted in descending order (written where the server keeps it).
    bool Descending() const { return m_descending; }
    void SetDescending(bool value) { Change(m_descending, value, 3); }
    // The column, as the model of the index's table knows it, is NOT NULL.
    bool NotNull() const;

    // The owning index, or nullptr for a part outside an index's parts.
    TMyIndex *GetIndex() const;
    quint8 Changed() const { return m_changed; }
    void MarkChanged(int property);
    bool IsModified() const { return m_changed != 0; }
    void ClearChanges(bool skip);

    // The part's values from a listing row; marks nothing.
    void ReadRow(const TMyIndexRow &row);

private:
    template <class T>
    void Change(T &field, const T &value, int property)
    {
        if (field == value)
            return;
        field = value;
        MarkChanged(property);
    }

    qint64 m_cardinality = 0;
    int m_subPart = 0;
    QString m_fieldName;
    bool m_descending = false;
    quint8 m_changed = 0;
};

// The parts of an index, owned by it. Adding, removing or moving a part outside a load marks the
// list as rearranged, which makes the index modified like a changed part does.
class TMyIndexParts : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMyIndexParts(TMyIndex *index);

    TPersistent *GetOwner() const override;
    TMyIndex *Index() const { return m_index; }
    TMyIndexPart *Add() { return static_cast<TMyIndexPart *>(TCollection::Add()); }
    TMyIndexPart *Insert(int index) { return static_cast<TMyIndexPart *>(TCollection::Insert(index)); }
    TMyIndexPart *GetItem(int index) const { return static_cast<TMyIndexPart *>(Items(index)); }
    bool IsModified() const;
    bool Rearranged() const { return m_rearranged; }
    void SetRearranged(bool value) { m_rearranged = value; }
    // With skip false: every part's marks and the rearranged mark are emptied.
    void ClearChanges(bool skip);

protected:
    void Update(TCollectionItem *item) override;

private:
    TMyIndex *m_index;
    bool m_rearranged = false;
};

// True for "PRIMARY" in any letter case, with or without surrounding blanks.
bool IsPrimaryIndexName(const QString &name);

// An index. Besides the kind (primary key, Unique, FullText, or an IndexType of SPATIAL) it keeps
// what current servers add to a definition (the index type, a comment, descending parts, IGNORED),
// so that dropping and adding it again for another change keeps them.
class TMyIndex : public TMetaIndex
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(MyTypes::TMyIndexCollation Collation READ Collation WRITE SetCollation)
    Q_PROPERTY(TMyIndexParts *Parts READ Parts)
    Q_PROPERTY(bool FullText READ FullText WRITE SetFullText)
    Q_PROPERTY(bool Unique READ Unique WRITE SetUnique)
    Q_PROPERTY(QString IndexType READ IndexType WRITE SetIndexType)
    Q_PROPERTY(QString Comment READ Comment WRITE SetComment)
    Q_PROPERTY(bool Ignored READ Ignored WRITE SetIgnored)
public:
    explicit TMyIndex(TCollection *collection);
    ~TMyIndex() override;

    // From another index: the parts, kind, collation, type, comment, ignored flag, then name and
    // Unique; logs nothing.
    void Assign(const TPersistent *source) override;
    // The definition inside a CREATE TABLE: "PRIMARY KEY (...)", "UNIQUE KEY `n` (...)", ...
    QString GetCreateSQL() const override;
    bool IsModified() const override;
    // The ALTER TABLE statements of the change log, joined by CRLF; a changed or renamed index is
    // one statement that drops it and adds it again. Empty without a parent table and a database.
    QString GetAlterSQL() const override;
    // Refuses a primary key over a column that may be NULL before anything is sent.
    void Apply() override;
    void ClearChanges(bool skip) override;
    // The quoted columns with their prefix lengths, joined with ", ".
    QString GetFieldList() const override;

    bool IsPrimaryKey() const { return IsPrimaryIndexName(m_name); }
    bool FullText() const { return m_fullText; }
    void SetFullText(bool value) { ChangeProperty(m_fullText, value); }
    // The collation enters no statement: setting it logs nothing.
    TMyIndexCollation Collation() const { return m_collation; }
    void SetCollation(TMyIndexCollation value) { m_collation = value; }
    TMyIndexParts *Parts() const { return m_parts.get(); }
    // Takes the content of another parts list and logs a change.
    void SetParts(const TMyIndexParts *parts);
    // The index type as the server names it (upper case); empty for the server's default.
    QString IndexType() const { return m_indexType; }
    void SetIndexType(const QString &value) { ChangeProperty(m_indexType, value.trimmed().toUpper()); }
    bool Spatial() const { return m_indexType == QLatin1String("SPATIAL"); }
    QString Comment() const { return m_comment; }
    void SetComment(const QString &value) { ChangeProperty(m_comment, value); }
    bool Ignored() const { return m_ignored; }
    void SetIgnored(bool value) { ChangeProperty(m_ignored, value); }
    // The index options the model has no property for, as the server's CREATE TABLE text writes
    // them (KEY_BLOCK_SIZE=8), written back after the others.
    QString ServerOptions() const { return m_serverOptions; }
    // The period of a unique key WITHOUT OVERLAPS, written after the parts; empty for none.
    QString Period() const { return m_period; }
    // The index has a part on that column (names compare without regard to case).
    bool HasPart(const QString &fieldName) const;
    // What the server's CREATE TABLE text says of the index beyond the listing: the options kept,
    // and the period of a key WITHOUT OVERLAPS, whose two columns the listing gives as parts.
    void ReadCreateText(const TMyCreateIndex &index);

    // "ADD PRIMARY KEY (...)", "ADD UNIQUE `n` (...)", "ADD FULLTEXT ...", "ADD SPATIAL ...",
    // "ADD INDEX `n` (...)", with the index options.
    QString GetAddClause() const;
    // "DROP PRIMARY KEY" for the primary key (or when name is PRIMARY), else "DROP INDEX `dropped`".
    QString GetDropClause(const QString &name, const QString &dropped) const;
    // Whether every part's column is NOT NULL, the table's columns read from the server first
    // (unless the table or its columns carry changes not yet committed, which a reload would lose).
    bool AllPartsNotNull() const;

    TMyDatabase *MyDatabase() const;
    TMyTable *ParentTable() const;

    // The index's rows of a listing: the parts anew and the kind from the rows; marks nothing.
    void ReadRows(const QList<const TMyIndexRow *> &rows);

protected:
    // mkLoaded, then the index's own rows of SHOW INDEX.
    void DoLoad() override;

private:
    // The CREATE TABLE definition, or with add the ADD clause.
    QString Definition(bool add) const;
    QString Options(const TMyDatabase *db) const;
    QString NameText(const TMyDatabase *db) const;

    std::unique_ptr<TMyIndexParts> m_parts;
    bool m_fullText = false;
    bool m_ignored = false;
    TMyIndexCollation m_collation = icAscending;
    QString m_indexType;
    QString m_comment;
    QString m_serverOptions;
    QString m_period;
    bool m_typeNamed = false; // the server's text names the index type, the engine's default too
};

// A table's indices; names compare without regard to case.
class TMyIndices : public TMetaIndices
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMyIndices(PublishedObject owner, ItemFactory itemClass = ItemClass<TMyIndex>())
        : TMetaIndices(owner, std::move(itemClass)) {}

    bool CaseSensitive() const override { return false; }
    TMyIndex *Add() { return static_cast<TMyIndex *>(TCollection::Add()); }
    TMyIndex *GetItem(int index) const { return static_cast<TMyIndex *>(Items(index)); }
    TMyIndex *FindByName(const QString &name) const { return FindByNameAs<TMyIndex>(name); }
    // The first index whose column list is exactly these columns in this order (an index with
    // prefix lengths or descending parts never matches); nullptr for no or an empty list.
    TMyIndex *FindByFields(const TStrings *fields) const;
    // The first index that begins with these columns in this order, each whole and ascending (what
    // a foreign key needs of an index over its columns); not FULLTEXT or SPATIAL. Names compare
    // without regard to case. nullptr for no or an empty list.
    TMyIndex *FindBeginningWith(const TStrings *fields) const;

    TMyDatabase *MyDatabase() const;
    TMyTable *Table() const;

    // A full load from rows another loader read (every table's listing in one query).
    void LoadFromRows(const QList<TMyIndexRow> &rows);

protected:
    void DoLoad() override { LoadIndices(false); }
    void DoLoadNames() override { LoadIndices(true); }

private:
    void LoadIndices(bool namesOnly);
    // The listing's indices in its order: existing ones kept or moved, new ones made, the rest
    // deleted without drop; the parts and kind read anew unless only names are read.
    void MergeRows(const QList<TMyIndexRow> &rows, bool namesOnly);

    const QList<TMyIndexRow> *m_givenRows = nullptr;
};

// The statement that lists information_schema.STATISTICS for every table of the database.
QString IndicesSchemaSQL(const TMyDatabase *db);
