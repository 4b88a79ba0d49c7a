/*
 * Answers the designer's questions about tables, columns and foreign keys from either a MySQL
 * database object or lists held in memory. Both sources copy what they find into the same plain
 * structures, so callers needn't know which one they have. An empty optional means that nothing
 * could be found for the table, while an empty list means a table without columns or keys. In
 * memory, a table must be added before its keys.
 */
#include "visual/designer/VQDSchema.h"

#include "model/MySQLMeta.h"

namespace {
QString QuotedList(const QStringList &Names)
{
    QStringList quoted;
    // Each name is taken by value because replace changes it in place. A backtick inside a name is
    // doubled: a`b becomes `a``b`.
    for (QString name : Names)
        quoted << QLatin1Char('`') + name.replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
    return quoted.join(QStringLiteral(", "));
}
} // namespace

// ---- the MySQL database ----

QString TvQDMySQLSchema::Alias() const
{
    return m_database ? m_database->Alias() : QString();
}

bool TvQDMySQLSchema::HasTable(const QString &Name) const
{
    return m_database && m_database->FindTable(Name, false);
}

std::optional<QList<TvQDSchemaColumn>> TvQDMySQLSchema::TableColumns(const QString &Table, bool Reload)
{
    // Without a database the answer is the same as for a table whose fields can't be had.
    const TMyFields *fields = m_database ? m_database->GetTableFields(Table, Reload) : nullptr;
    if (!fields)
        return std::nullopt;
    QList<TvQDSchemaColumn> columns;
    for (int i = 0; i < fields->Count(); ++i) {
        const TMyField *f = fields->GetItem(i);
        columns.append({f->GetName(), f->GetNativeType(), f->Flags().contains(myffPriKey)});
    }
    return columns;
}

std::optional<QList<TvQDSchemaForeignKey>> TvQDMySQLSchema::TableForeignKeys(const QString &Table, bool Reload)
{
    const TMyForeignKeys *keys = m_database ? m_database->GetTableForeignKeys(Table, Reload) : nullptr;
    if (!keys)
        return std::nullopt;
    QList<TvQDSchemaForeignKey> out;
    // Database names are compared by the server's letter case rule, so that a key into this same
    // database isn't marked foreign for its spelling alone. An empty reference database counts as
    // this one.
    const Qt::CaseSensitivity cs = m_database->LowerCaseNames() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int i = 0; i < keys->Count(); ++i) {
        const TMyForeignKey *k = keys->GetItem(i);
        const QString refDb = k->ReferenceDatabase();
        out.append({k->GetName(), k->Fields().List(), k->ReferenceTable(), k->ReferenceFields().List(),
                    k->GetFieldList(), k->GetReferenceFieldList(),
                    !refDb.isEmpty() && refDb.compare(m_database->GetName(), cs) != 0});
    }
    return out;
}

bool TvQDMySQLSchema::SupportsDropForeignKey() const
{
    return m_database && m_database->SupportsDropForeignKey();
}

bool TvQDMySQLSchema::NamesCaseSensitive() const
{
    // Without a database, names are taken as case sensitive.
    return !m_database || m_database->Tables()->CaseSensitive();
}

// ---- in memory ----

int TvQDMemorySchema::Find(const QString &Name) const
{
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < m_tables.size(); ++i)
        if (m_tables.at(i).Name.compare(Name, cs) == 0)
            return i;
    return -1;
}

void TvQDMemorySchema::AddTable(const QString &Name, const QList<TvQDSchemaColumn> &Columns)
{
    const int i = Find(Name);
    // Adding a table again replaces its columns but keeps its keys and the spelling it was first
    // added with.
    if (i >= 0)
        m_tables[i].Columns = Columns;
    else
        m_tables.append({Name, Columns, {}});
}

void TvQDMemorySchema::AddForeignKey(const QString &Table, TvQDSchemaForeignKey Key)
{
    const int i = Find(Table);
    // A key for an unknown table is dropped without notice.
    if (i < 0)
        return;
    // Texts the caller supplied are kept; only empty ones are built from the names.
    if (Key.FieldList.isEmpty())
        Key.FieldList = QuotedList(Key.Fields);
    if (Key.ReferenceFieldList.isEmpty())
        Key.ReferenceFieldList = QuotedList(Key.ReferenceFields);
    m_tables[i].Keys.append(std::move(Key));
}

void TvQDMemorySchema::RemoveTable(const QString &Name)
{
    const int i = Find(Name);
    // The reload count stays, so a table added again under the same name carries on from it.
    if (i >= 0)
        m_tables.removeAt(i);
}

std::optional<QList<TvQDSchemaColumn>> TvQDMemorySchema::TableColumns(const QString &Table, bool Reload)
{
    const int i = Find(Table);
    if (i < 0)
        return std::nullopt;
    // Counted under the stored spelling, so requests that differ only in letter case share one
    // count when CaseSensitive is off. A missing table counts nothing.
    if (Reload)
        ++m_reloads[m_tables.at(i).Name];
    return m_tables.at(i).Columns;
}

std::optional<QList<TvQDSchemaForeignKey>> TvQDMemorySchema::TableForeignKeys(const QString &Table, bool Reload)
{
    const int i = Find(Table);
    if (i < 0)
        return std::nullopt;
    // Shares its counter with TableColumns: reloading a table's columns and then its keys counts
    // 2.
    if (Reload)
        ++m_reloads[m_tables.at(i).Name];
    return m_tables.at(i).Keys;
}
