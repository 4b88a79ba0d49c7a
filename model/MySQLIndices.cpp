#include "model/MySQLIndices.h"

#include "model/MySQLCreateText.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLLoading.h"
#include "model/MySQLTables.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbText.h"

#include <QHash>

namespace {

bool IsBlobOrTextType(TMyFieldType t)
{
    return t >= myftTinyBlob && t <= myftLongText;
}

// Every type but numbers, dates and times, ENUM and SET takes a prefix length: strings, BLOB and
// TEXT, and the types the model has no name for (BINARY, VARBINARY, the geometry types).
bool TakesPrefix(TMyFieldType t)
{
    return t == myftChar || t == myftVarChar || IsBlobOrTextType(t) || t == myftGeometry || t == myftUnknown;
}

// MariaDB by its version text, or by a number only its versions reach.
bool IsMariaDBServer(const TMyDatabase *db)
{
    return db && (db->IsMariaDB() || db->ServerVersion() >= 100000);
}

// Descending parts are kept from MariaDB 10.8 and MySQL 8.0 on (earlier servers parse DESC and
// ignore it).
bool KeepsDescendingParts(const TMyDatabase *db)
{
    if (!db)
        return false;
    const int v = db->ServerVersion();
    return IsMariaDBServer(db) ? v >= MyVersion::MariaDBDescendingIndexes : v >= MyVersion::MySQLDescendingIndexes;
}

// The index type a table's engine gives when none is named.
QString DefaultIndexType(const TMyTable *table)
{
    const QString engine = table ? table->Engine().toUpper() : QString();
    return engine == QLatin1String("MEMORY") || engine == QLatin1String("HEAP") ? QStringLiteral("HASH")
                                                                                  : QStringLiteral("BTREE");
}

// Reloads the table's columns from the server, unless that would throw away what is not yet on the
// server: a new table, or new, changed or removed columns.
void ReloadColumns(TMyTable *table)
{
    if (!table || table->IsLoading() || (table->HasModifyList() && table->ModifyList().HasKind(mkCreated)))
        return;
    TMyFields *fields = table->Fields();
    for (int i = 0; i < fields->Count(); ++i)
        if (fields->GetItem(i)->IsModified())
            return;
    if (table->HasModifyList() && table->ModifyList().HasKind(mkPendingSQL))
        return; // a dropped column's DROP waits in the table's log
    fields->Load();
}

} // namespace

// ---- listing rows ----

TMyIndexReader::TMyIndexReader(const DbQuery &query) : m_query(query)
{
    // SHOW INDEX and information_schema.STATISTICS name most columns alike (lookups are case-blind).
    const auto at = [&query](const char *name) { return query.FieldIndex(QString::fromLatin1(name)); };
    m_table = at("TABLE_NAME");
    if (m_table < 0)
        m_table = at("Table");
    m_name = at("Key_name");
    if (m_name < 0)
        m_name = at("INDEX_NAME");
    m_nonUnique = at("Non_unique");
    m_column = at("Column_name");
    m_collation = at("Collation");
    m_cardinality = at("Cardinality");
    m_subPart = at("Sub_part");
    m_type = at("Index_type");
    m_comment = at("Comment");
    m_indexComment = at("Index_comment");
    m_ignored = at("Ignored");
    m_visible = at("Visible");
    if (m_visible < 0)
        m_visible = at("IS_VISIBLE");
}

QString TMyIndexReader::Text(int index) const
{
    return index < 0 ? QString() : m_query.AsString(index);
}

TMyIndexRow TMyIndexReader::Read() const
{
    TMyIndexRow row;
    row.Table = Text(m_table);
    row.Name = Text(m_name);
    row.NonUnique = Text(m_nonUnique);
    row.Column = Text(m_column);
    row.Collation = Text(m_collation);
    row.Cardinality = Text(m_cardinality);
    row.SubPart = Text(m_subPart);
    row.IndexType = Text(m_type);
    row.Comment = Text(m_comment);
    row.IndexComment = Text(m_indexComment);
    if (m_ignored >= 0)
        row.Ignored = Text(m_ignored).trimmed().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
    else if (m_visible >= 0)
        row.Ignored = Text(m_visible).trimmed().compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0;
    return row;
}

namespace {
// The table's rows of SHOW INDEX, read in a load of their own.
QList<TMyIndexRow> ShowIndexRows(TMyDatabase &db, const TMyTable &table)
{
    const TMyLoadScope scope(db);
    DbQuery query(&scope.Session());
    query.Open(QStringLiteral("SHOW INDEX FROM %1;").arg(QuoteName(table.GetName(), &db)));
    return ReadListing<TMyIndexReader>(query);
}
} // namespace

QString IndicesSchemaSQL(const TMyDatabase *db)
{
    // No ORDER BY: the server lists each table's indices in key order and their parts in order,
    // which is the order SHOW INDEX gives.
    return QStringLiteral("SELECT * FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = %1;")
        .arg(DbQuoteString(db ? db->GetName() : QString(), db ? &db->Transaction() : nullptr));
}

// ---- TMyIndexPart ----

void TMyIndexPart::Assign(const TPersistent *source)
{
    if (const auto *other = dynamic_cast<const TMyIndexPart *>(source)) {
        m_fieldName = other->m_fieldName;
        m_cardinality = other->m_cardinality;
        m_subPart = other->m_subPart;
        m_descending = other->m_descending;
        return;
    }
    TCollectionItem::Assign(source);
}

TMyIndex *TMyIndexPart::GetIndex() const
{
    const auto *parts = dynamic_cast<const TMyIndexParts *>(Collection());
    return parts ? parts->Index() : nullptr;
}

void TMyIndexPart::MarkChanged(int property)
{
    const TMyIndex *index = GetIndex();
    if (!index || index->IsLoading() || property < 0 || property > 7)
        return;
    m_changed = quint8(m_changed | (1u << property));
}

void TMyIndexPart::ClearChanges(bool skip)
{
    if (!skip)
        m_changed = 0;
}

bool TMyIndexPart::NotNull() const
{
    const TMyIndex *index = GetIndex();
    TMyDatabase *db = index ? index->MyDatabase() : nullptr;
    const TMyTable *table = index ? index->ParentTable() : nullptr;
    if (!db || !table)
        return false;
    const TMyField *field = db->FindField(table->GetName(), m_fieldName, false);
    return field && field->Flags().contains(myffNotNull);
}

void TMyIndexPart::ReadRow(const TMyIndexRow &row)
{
    m_fieldName = row.Column;
    m_cardinality = ListingInteger(row.Cardinality);
    m_subPart = int(ListingInteger(row.SubPart));
    m_descending = row.Collation.trimmed() == QLatin1String("D");
}

// ---- TMyIndexParts ----

TMyIndexParts::TMyIndexParts(TMyIndex *index) : TCollection(ItemClass<TMyIndexPart>()), m_index(index) {}

TPersistent *TMyIndexParts::GetOwner() const
{
    return m_index;
}

bool TMyIndexParts::IsModified() const
{
    if (m_rearranged)
        return true;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->IsModified())
            return true;
    return false;
}

void TMyIndexParts::ClearChanges(bool skip)
{
    if (skip)
        return;
    m_rearranged = false;
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->ClearChanges(false);
}

void TMyIndexParts::Update(TCollectionItem *item)
{
    // A part added, removed or moved (the list as a whole changed) outside a load.
    if (!item && m_index && !m_index->IsLoading())
        m_rearranged = true;
    TCollection::Update(item);
}

// ---- TMyIndex ----

bool IsPrimaryIndexName(const QString &name)
{
    return name.trimmed().compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0;
}

TMyIndex::TMyIndex(TCollection *collection)
    : TMetaIndex(collection), m_parts(std::make_unique<TMyIndexParts>(this))
{
}

TMyIndex::~TMyIndex()
{
    m_parts.reset();
}

TMyDatabase *TMyIndex::MyDatabase() const
{
    return dynamic_cast<TMyDatabase *>(GetDatabase());
}

TMyTable *TMyIndex::ParentTable() const
{
    return dynamic_cast<TMyTable *>(GetParentObject());
}

void TMyIndex::Assign(const TPersistent *source)
{
    if (const auto *other = dynamic_cast<const TMyIndex *>(source)) {
        // A copy marks nothing: the parts' own marks stay as they were.
        const bool rearranged = m_parts->Rearranged();
        m_parts->Assign(other->m_parts.get());
        m_parts->SetRearranged(rearranged);
        m_fullText = other->m_fullText;
        m_collation = other->m_collation;
        m_indexType = other->m_indexType;
        m_comment = other->m_comment;
        m_ignored = other->m_ignored;
        m_serverOptions = other->m_serverOptions;
        m_period = other->m_period;
        m_typeNamed = other->m_typeNamed;
    }
    TMetaIndex::Assign(source);
}

void TMyIndex::SetParts(const TMyIndexParts *parts)
{
    if (!parts || parts == m_parts.get())
        return;
    m_parts->Assign(parts);
    LogModification(mkChanged);
}

bool TMyIndex::IsModified() const
{
    return TMetaIndex::IsModified() || m_parts->IsModified();
}

void TMyIndex::ClearChanges(bool skip)
{
    TMetaIndex::ClearChanges(skip);
    m_parts->ClearChanges(skip);
}

QString TMyIndex::GetFieldList() const
{
    TMyTable *table = ParentTable();
    if (!table)
        return QString();
    const TMyDatabase *db = MyDatabase();
    const bool descending = KeepsDescendingParts(db);
    // A hash index holds whole values: a TEXT or BLOB column needs no prefix there. A spatial index
    // has none either (its listing reports one all the same).
    const bool hash = m_indexType == QLatin1String("HASH");
    const bool spatial = Spatial();
    QStringList parts;
    for (int i = 0; i < m_parts->Count(); ++i) {
        const TMyIndexPart *part = m_parts->GetItem(i);
        const TMyField *field = table->FindField(part->FieldName());
        if (!field) {
            ReloadColumns(table);
            field = table->FindField(part->FieldName());
        }
        if (!field)
            continue;
        QString text = QuoteName(field->GetName(), db);
        const TMyFieldType type = field->FieldType();
        if (TakesPrefix(type) && !spatial) {
            if (part->SubPart() > 0)
                text += QStringLiteral("(%1)").arg(part->SubPart());
            else if (IsBlobOrTextType(type) && !m_fullText && !hash)
                text += QStringLiteral("(1)");
        }
        if (descending && part->Descending())
            text += QStringLiteral(" DESC");
        parts << text;
    }
    if (!m_period.isEmpty())
        parts << QuoteName(m_period, db) + QStringLiteral(" WITHOUT OVERLAPS");
    return parts.join(QStringLiteral(", "));
}

bool TMyIndex::HasPart(const QString &fieldName) const
{
    for (int i = 0; i < m_parts->Count(); ++i)
        if (m_parts->GetItem(i)->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TMyIndex::ReadCreateText(const TMyCreateIndex &index)
{
    m_serverOptions = index.Kept;
    m_period = index.Period;
    m_typeNamed = !index.Using.isEmpty() && index.Using == m_indexType;
    // The listing gives a period's two columns as the key's last parts.
    if (!m_period.isEmpty() && m_parts->Count() > index.PartCount) {
        const bool rearranged = m_parts->Rearranged();
        while (m_parts->Count() > index.PartCount)
            m_parts->Delete(m_parts->Count() - 1);
        m_parts->SetRearranged(rearranged);
    }
}

QString TMyIndex::NameText(const TMyDatabase *db) const
{
    // An index without a name is named by the server.
    return m_name.isEmpty() ? QString() : QuoteName(m_name, db) + QLatin1Char(' ');
}

QString TMyIndex::Options(const TMyDatabase *db) const
{
    if (!db)
        return QString();
    const int v = db->ServerVersion();
    QString s;
    // The index type where it is not what the engine gives anyway (a B-tree on a MEMORY table, a
    // long unique hash on InnoDB), or where the server's text names it.
    if ((m_indexType == QLatin1String("BTREE") || m_indexType == QLatin1String("HASH"))
        && (m_typeNamed || m_indexType != DefaultIndexType(ParentTable())) && v >= MyVersion::IndexTypeAfterColumns)
        s += QStringLiteral(" USING ") + m_indexType;
    if (!m_comment.isEmpty() && v >= MyVersion::IndexComment)
        s += QStringLiteral(" COMMENT ") + DbQuoteString(m_comment, &db->Transaction());
    if (m_ignored && !IsPrimaryKey()) {
        if (IsMariaDBServer(db) && v >= MyVersion::MariaDBIgnoredIndexes)
            s += QStringLiteral(" IGNORED");
        else if (!IsMariaDBServer(db) && v >= MyVersion::MySQLDescendingIndexes)
            s += QStringLiteral(" INVISIBLE");
    }
    if (!m_serverOptions.isEmpty())
        s += QLatin1Char(' ') + m_serverOptions;
    return s;
}

QString TMyIndex::Definition(bool add) const
{
    const TMyDatabase *db = MyDatabase();
    // A CREATE TABLE body says "UNIQUE KEY `n`", an ADD clause "ADD UNIQUE `n`" ("KEY" and "ADD INDEX").
    QString kind;
    if (IsPrimaryKey())
        kind = QStringLiteral("PRIMARY KEY ");
    else if (m_unique || m_fullText || Spatial())
        kind = (m_unique ? QStringLiteral("UNIQUE") : m_fullText ? QStringLiteral("FULLTEXT") : QStringLiteral("SPATIAL"))
               + (add ? QStringLiteral(" ") : QStringLiteral(" KEY ")) + NameText(db);
    else
        kind = (add ? QStringLiteral("INDEX ") : QStringLiteral("KEY ")) + NameText(db);
    return (add ? QStringLiteral("ADD ") : QString()) + kind + QLatin1Char('(') + GetFieldList() + QLatin1Char(')')
           + Options(db);
}

QString TMyIndex::GetCreateSQL() const
{
    return Definition(false);
}

QString TMyIndex::GetAddClause() const
{
    return Definition(true);
}

QString TMyIndex::GetDropClause(const QString &name, const QString &dropped) const
{
    if (IsPrimaryKey() || IsPrimaryIndexName(name))
        return QStringLiteral("DROP PRIMARY KEY");
    return QStringLiteral("DROP INDEX ") + QuoteName(dropped, MyDatabase());
}

QString TMyIndex::GetAlterSQL() const
{
    const TMyTable *table = ParentTable();
    const TMyDatabase *db = MyDatabase();
    if (!table || !db)
        return QString();
    const auto statement = [table](const QString &clause) { return TableAlterStatement(table, clause); };
    // Dropping and adding in one statement: when the server refuses the new definition, the old
    // index stays.
    const auto replace = [&](const QString &name) {
        return statement(GetDropClause(name, name) + QStringLiteral(", ") + GetAddClause());
    };
    const auto add = [&] { return statement(GetAddClause()); };
    if (!HasModifyList() || ModifyList().Count() == 0)
        return m_parts->IsModified() ? replace(m_name) : add();
    return ChildAlterSQL(
        ModifyList(), add,
        [&](const QString &name) { return PendingTableAlter(table, GetDropClause(QString(), name)); }, replace);
}

bool TMyIndex::AllPartsNotNull() const
{
    ReloadColumns(ParentTable());
    for (int i = 0; i < m_parts->Count(); ++i)
        if (!m_parts->GetItem(i)->NotNull())
            return false;
    return true;
}

void TMyIndex::Apply()
{
    if (IsPrimaryKey() && !AllPartsNotNull())
        throw Exception(
            QStringLiteral("All parts of a PRIMARY KEY must be NOT NULL; If you need NULL in any key, use UNIQUE instead"));
    RunAlterScript(MyDatabase(), GetAlterSQL());
    TMetaIndex::Apply();
}

void TMyIndex::ReadRows(const QList<const TMyIndexRow *> &rows)
{
    ClearChanges(false);
    m_parts->Clear();
    for (const TMyIndexRow *row : rows) {
        m_unique = row->NonUnique.trimmed() == QLatin1String("0");
        m_fullText = row->Comment.contains(QLatin1String("fulltext"), Qt::CaseInsensitive)
                     || row->IndexType.contains(QLatin1String("fulltext"), Qt::CaseInsensitive);
        m_collation = row->Collation == QLatin1String("A") ? icAscending : icNotSorted;
        m_indexType = row->IndexType.trimmed().toUpper();
        m_comment = row->IndexComment;
        m_ignored = row->Ignored;
        m_parts->Add()->ReadRow(*row);
    }
    // A key WITHOUT OVERLAPS read from its CREATE text before: the last two rows are its period's.
    if (!m_period.isEmpty())
        for (int n = 0; n < 2 && m_parts->Count() > 0; ++n)
            m_parts->Delete(m_parts->Count() - 1);
    m_parts->ClearChanges(false);
}

void TMyIndex::DoLoad()
{
    TMyDatabase *db = MyDatabase();
    const TMyTable *table = ParentTable();
    if (!db || !table)
        return;
    TMetaIndex::DoLoad();
    const QList<TMyIndexRow> rows = ShowIndexRows(*db, *table);
    QList<const TMyIndexRow *> own;
    for (const TMyIndexRow &row : rows)
        if (row.Name.trimmed() == m_name)
            own << &row;
    if (own.isEmpty()) {
        // Not on the server: the kind stays, the parts go.
        m_parts->Clear();
        m_parts->ClearChanges(false);
        return;
    }
    ReadRows(own);
}

// ---- TMyIndices ----

TMyDatabase *TMyIndices::MyDatabase() const
{
    return dynamic_cast<TMyDatabase *>(GetDatabase());
}

TMyTable *TMyIndices::Table() const
{
    return dynamic_cast<TMyTable *>(GetOwner());
}

TMyIndex *TMyIndices::FindByFields(const TStrings *fields) const
{
    if (!fields || fields->Count() == 0)
        return nullptr;
    const TMyDatabase *db = MyDatabase();
    QStringList names;
    for (int i = 0; i < fields->Count(); ++i)
        names << QuoteName(fields->Strings(i), db);
    const QString wanted = names.join(QStringLiteral(", "));
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->GetFieldList() == wanted)
            return GetItem(i);
    return nullptr;
}

TMyIndex *TMyIndices::FindBeginningWith(const TStrings *fields) const
{
    if (!fields || fields->Count() == 0)
        return nullptr;
    for (int i = 0; i < Count(); ++i) {
        TMyIndex *index = GetItem(i);
        const TMyIndexParts *parts = index->Parts();
        if (index->FullText() || index->Spatial() || parts->Count() < fields->Count())
            continue;
        bool begins = true;
        for (int p = 0; begins && p < fields->Count(); ++p) {
            const TMyIndexPart *part = parts->GetItem(p);
            begins = part->SubPart() <= 0 && !part->Descending()
                     && part->FieldName().compare(fields->Strings(p), Qt::CaseInsensitive) == 0;
        }
        if (begins)
            return index;
    }
    return nullptr;
}

void TMyIndices::LoadFromRows(const QList<TMyIndexRow> &rows)
{
    LoadFromGiven(*this, m_givenRows, rows);
}

void TMyIndices::LoadIndices(bool namesOnly)
{
    TMyDatabase *db = MyDatabase();
    const TMyTable *table = Table();
    if (!db || !table)
        return;
    if (m_givenRows) {
        MergeRows(*m_givenRows, namesOnly);
        return;
    }
    MergeRows(ShowIndexRows(*db, *table), namesOnly);
}

void TMyIndices::MergeRows(const QList<TMyIndexRow> &rows, bool namesOnly)
{
    // The rows of one index follow each other; the indices come in the listing's order.
    QStringList names;
    QHash<QString, QList<const TMyIndexRow *>> byName;
    for (const TMyIndexRow &row : rows) {
        const QString key = row.Name.toCaseFolded();
        auto it = byName.find(key);
        if (it == byName.end()) {
            names << row.Name;
            it = byName.insert(key, {});
        }
        it->append(&row);
    }
    const TMyDatabase *db = MyDatabase();
    const bool cached = db && db->Cached;
    MergeListing<TMyIndex>(*this, names, [&](TMyIndex *index, int p) {
        if (!namesOnly || (cached && !index->Loaded()))
            index->ReadRows(byName.value(names.at(p).toCaseFolded()));
    });
}
