#include "platform/db/DbQueryDataSet.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbText.h"

#include <QRegularExpression>
#include <QStringBuilder>

#include <climits>

// The table that edits go to, once known.
struct DbQueryDataSet::Target {
    enum class Status { Pending, Resolved } status = Status::Pending;
    bool writable = false;
    QString database, table;
    std::vector<int> fields; // the table's fields, each column once
    std::vector<int> key;
    int autoInc = -1;
    // The table the result's columns come from, also when it has no key to edit rows by (then
    // rows can only be added, by statements of the caller's own): the writable table when there
    // is one, else the first whose keys could be read.
    QString sourceDatabase, sourceTable;
    std::vector<int> sourceFields;
};

DbQueryDataSet::DbQueryDataSet(DbSession *session) : m_session(session) {}

DbQueryDataSet::~DbQueryDataSet()
{
    Close();
}

void DbQueryDataSet::SetSession(DbSession *session)
{
    if (session == m_session)
        return;
    Close();
    m_session = session;
}

void DbQueryDataSet::SetSQL(const QString &sql)
{
    m_sql = sql;
    if (m_paramCheck)
        m_params.ParseSQL(sql);
}

void DbQueryDataSet::SetParamCheck(bool check)
{
    m_paramCheck = check;
    if (check)
        m_params.ParseSQL(m_sql);
}

QString DbQueryDataSet::SqlToRun() const
{
    if (m_paramsAsIs || m_params.Count() == 0)
        return m_sql;
    return DbSubstituteParams(m_sql, m_params, m_session);
}

bool DbQueryDataSet::IsSharedSession() const
{
    return m_session && m_session->Connection() && &m_session->Connection()->Session() == m_session;
}

namespace {
void Connect(DbSession *session)
{
    if (!session)
        throw EDatabaseError(QStringLiteral("The data set has no session"));
    if (!session->Connected() && !session->Connect())
        throw EDatabaseError(QStringLiteral("Login cancelled"));
}
} // namespace

// ---- reading --------------------------------------------------------------------------------

void DbQueryDataSet::DoOpen()
{
    Connect(m_session);
    // The rows are taken from the connection as they come, also when all of them are read now:
    // the client library's own copy of a whole result would double the memory.
    // A unidirectional result is streamed whatever else is asked: it is never held whole.
    const bool all = !UniDirectional() && (m_storeResult || m_fetchAll || IsSharedSession());
    if (m_prepared) {
        m_query = std::move(m_prepared);
    } else {
        m_query = std::make_unique<DbQuery>(m_session);
        m_query->Open(SqlToRun(), DbQuery::Fetch::Streamed);
    }
    m_rowsAffected = m_query->AffectedRows();
    for (const DbColumn &column : m_query->Columns())
        AddField(column);
    m_rowPending = !m_query->Eof();
    m_fetched = 0;
    m_query->SetReleaseHandler([this] { ReadRest(); });
    m_target = std::make_unique<Target>();
    ReadRows(all ? INT_MAX : m_fetchBatch);
    if (UniDirectional()) {
        // Never edited, so its keys are not looked up.
        m_target->status = Target::Status::Resolved;
        for (int i = 0; i < FieldCount(); ++i)
            Field(i)->SetReadOnly(true);
    } else {
        ResolveTarget(!m_query);
    }
}

void DbQueryDataSet::DoClose()
{
    m_query.reset();
    m_rowPending = false;
    m_target.reset();
}

int DbQueryDataSet::ReadRows(int max)
{
    if (!m_query || !m_query->Active()) {
        // The session closed the result under rows not read yet (a disconnect): what was read
        // is not the whole result.
        const bool cutOff = m_rowPending;
        EndQuery();
        if (cutOff)
            throw EDatabaseError(QStringLiteral("The connection was closed before every row of the result was read"));
        return 0;
    }
    const int count = m_query->FieldCount();
    std::vector<const char *> data(static_cast<size_t>(count));
    std::vector<unsigned long> lengths(static_cast<size_t>(count));
    int read = 0;
    m_reading = true;
    try {
        while (m_rowPending && read < max) {
            for (int i = 0; i < count; ++i) {
                data[size_t(i)] = m_query->Data(i);
                lengths[size_t(i)] = static_cast<unsigned long>(m_query->Length(i));
            }
            AddRow(DbRow(count, data.data(), lengths.data()));
            ++read;
            const bool cancel = FetchProgress(++m_fetched);
            m_rowPending = m_query->Next() && !cancel;
        }
    } catch (...) {
        m_reading = false;
        EndQuery();
        throw;
    }
    m_reading = false;
    if (!m_rowPending)
        EndQuery();
    return read;
}

void DbQueryDataSet::EndQuery()
{
    // Closing a streamed query reads past its rest, which frees the session.
    m_query.reset();
    m_rowPending = false;
}

bool DbQueryDataSet::DoCanFetchMore() const
{
    // A query that its session closed (a disconnect) still owes its rows: reading them says so.
    return m_rowPending && m_query;
}

int DbQueryDataSet::DoFetchMore(int count)
{
    if (m_reading)
        return 0;
    const int read = ReadRows(count);
    // The keys wait for the end of the result when no session was free for them at open; inside a
    // release another statement is about to run, so they wait for the next edit instead.
    if (!m_query && !m_releasing && m_target && m_target->status == Target::Status::Pending)
        ResolveTarget(true);
    return read;
}

void DbQueryDataSet::ReadRest()
{
    if (m_reading)
        return;
    m_releasing = true;
    try {
        if (Active())
            FetchAll();
        else
            ReadRows(INT_MAX);
    } catch (...) {
        m_releasing = false;
        throw;
    }
    m_releasing = false;
}

// ---- the table that edits go to -------------------------------------------------------------

namespace {
struct Key {
    QString name;
    bool unique = false;
    bool usable = true; // every column named and NOT NULL
    QStringList columns;
};

// The keys of a table as SHOW KEYS lists them; false when the server refuses (a view, no right).
bool ReadKeys(DbSession *session, const QString &database, const QString &table, std::vector<Key> *keys)
{
    DbQuery q(session, DbQuery::ErrorMode::Quiet);
    if (!q.Open(QStringLiteral("SHOW KEYS FROM %1 FROM %2").arg(DbQuoteIdentifier(table), DbQuoteIdentifier(database))))
        return false;
    const int name = q.FieldIndex(QStringLiteral("Key_name")), nonUnique = q.FieldIndex(QStringLiteral("Non_unique")),
              column = q.FieldIndex(QStringLiteral("Column_name")), null = q.FieldIndex(QStringLiteral("Null"));
    if (name < 0 || nonUnique < 0 || column < 0)
        return false;
    for (bool row = !q.Eof(); row; row = q.Next()) {
        const QString keyName = q.AsString(name);
        if (keys->empty() || keys->back().name != keyName)
            keys->push_back(Key{keyName, q.AsString(nonUnique) == QLatin1String("0"), true, {}});
        Key &key = keys->back();
        if (q.IsNull(column) || (null >= 0 && q.AsString(null).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0))
            key.usable = false;
        else
            key.columns << q.AsString(column);
    }
    return true;
}
} // namespace

void DbQueryDataSet::ResolveTarget(bool ownSessionFree)
{
    Target &t = *m_target;
    t = Target();
    // The result's tables, each by database, table and alias (a self-join has two).
    struct Candidate {
        QString database, table, alias;
    };
    std::vector<Candidate> candidates;
    auto sameTable = [](const DbColumn &c, const Candidate &k) {
        return c.Database == k.database && c.OrgTable == k.table && c.Table == k.alias;
    };
    for (int i = 0; i < FieldCount(); ++i) {
        const DbColumn &c = Field(i)->Column();
        if (c.OrgName.isEmpty() || c.OrgTable.isEmpty() || c.Database.isEmpty())
            continue;
        bool known = false;
        for (const Candidate &k : candidates)
            known = known || sameTable(c, k);
        if (!known)
            candidates.push_back({c.Database, c.OrgTable, c.Table});
    }

    // The keys are read on this session when it is free, else on the connection's own session.
    DbSession *session = ownSessionFree ? m_session : nullptr;
    if (!session && !candidates.empty() && m_session->Connection() && m_session->Connection()->Connected())
        session = &m_session->Connection()->Session();

    for (const Candidate &k : candidates) {
        std::vector<Key> keys;
        if (!session || !ReadKeys(session, k.database, k.table, &keys)) {
            if (!ownSessionFree)
                return; // tried again when the result is read to its end
            continue;
        }
        // The table's fields, a column named twice counting once.
        std::vector<int> fields;
        auto fieldOf = [&](const QString &column) {
            for (int f : fields)
                if (Field(f)->Column().OrgName.compare(column, Qt::CaseInsensitive) == 0)
                    return f;
            return -1;
        };
        for (int i = 0; i < FieldCount(); ++i)
            if (sameTable(Field(i)->Column(), k) && fieldOf(Field(i)->Column().OrgName) < 0)
                fields.push_back(i);
        const Key *chosen = nullptr;
        if (t.sourceTable.isEmpty()) {
            t.sourceDatabase = k.database;
            t.sourceTable = k.table;
            t.sourceFields = fields;
        }
        for (const Key &key : keys)
            if (key.name == QLatin1String("PRIMARY") && key.usable)
                chosen = &key;
        for (const Key &key : keys)
            if (!chosen && key.unique && key.usable) {
                bool all = !key.columns.isEmpty();
                for (const QString &column : key.columns)
                    all = all && fieldOf(column) >= 0;
                if (all)
                    chosen = &key;
            }
        if (!chosen)
            continue;
        std::vector<int> keyFields;
        for (const QString &column : chosen->columns)
            keyFields.push_back(fieldOf(column));
        if (std::find(keyFields.begin(), keyFields.end(), -1) != keyFields.end())
            continue; // the primary key is not wholly in the result
        t.writable = true;
        t.database = t.sourceDatabase = k.database;
        t.table = t.sourceTable = k.table;
        t.fields = t.sourceFields = fields;
        t.key = keyFields;
        for (int f : fields)
            if (Field(f)->Column().IsAutoIncrement())
                t.autoInc = f;
        break;
    }
    t.status = Target::Status::Resolved;
    for (int i = 0; i < FieldCount(); ++i)
        Field(i)->SetReadOnly(std::find(t.fields.begin(), t.fields.end(), i) == t.fields.end());
    if (Active())
        Notify(DbDataEvent::StateChanged, RecNo() - 1, 1);
}

bool DbQueryDataSet::DoCanModify() const
{
    return m_target && m_target->status == Target::Status::Resolved && m_target->writable;
}

void DbQueryDataSet::PrepareModify()
{
    if (!m_target || m_target->status != Target::Status::Pending)
        return;
    if (m_query)
        ReadRest();
    ResolveTarget(true);
}

QString DbQueryDataSet::UpdateTable() const
{
    return DoCanModify() ? QuotedTable() : QString();
}

QStringList DbQueryDataSet::KeyFields() const
{
    QStringList out;
    if (DoCanModify())
        for (int f : m_target->key)
            out << Field(f)->FieldName();
    return out;
}

bool DbQueryDataSet::UpdateTarget(QString *database, QString *table) const
{
    if (!DoCanModify())
        return false;
    *database = m_target->database;
    *table = m_target->table;
    return true;
}

bool DbQueryDataSet::SourceTable(QString *database, QString *table, std::vector<int> *fields) const
{
    if (!m_target || m_target->status != Target::Status::Resolved || m_target->sourceTable.isEmpty())
        return false;
    *database = m_target->sourceDatabase;
    *table = m_target->sourceTable;
    *fields = m_target->sourceFields;
    return true;
}

QString DbQueryDataSet::QuotedTable() const
{
    return DbQuoteIdentifier(m_target->database) + QLatin1Char('.') + DbQuoteIdentifier(m_target->table);
}

// ---- writing --------------------------------------------------------------------------------

QString DbQueryDataSet::Literal(int field, const DbValue &value) const
{
    if (!value)
        return QStringLiteral("NULL");
    const DbFieldType type = Field(field)->DataType();
    if (DbIsBinaryFieldType(type))
        return DbHexLiteral(*value);
    if (DbIsNumericFieldType(type) && DbIsNumberText(QByteArrayView(*value)))
        return QString::fromLatin1(*value);
    if (m_session && m_session->Connected())
        // The bytes are in the session's set already: escaped as they are and decoded once.
        return QLatin1Char('\'') % m_session->Decode(DbEscapeBytes(*value, m_session)) % QLatin1Char('\'');
    return DbQuoteString(TextOf(*value), m_session);
}

template <class Get>
QString DbQueryDataSet::KeyCondition(Get value) const
{
    QStringList parts;
    for (int f : m_target->key) {
        const DbValue v = value(f);
        if (!v)
            throw EDatabaseError(QStringLiteral("The record has no value in its key field '%1'").arg(Field(f)->FieldName()));
        parts << DbQuoteIdentifier(Field(f)->Column().OrgName) + QStringLiteral(" = ") + Literal(f, v);
    }
    return parts.join(QStringLiteral(" AND "));
}

namespace {
// The rows that an UPDATE found, whether it changed them or not.
quint64 RowsMatched(const DbQuery &q)
{
    static const QRegularExpression matched(QStringLiteral("Rows matched:\\s*(\\d+)"));
    const QRegularExpressionMatch m = matched.match(q.Info());
    return m.hasMatch() ? m.captured(1).toULongLong() : q.AffectedRows();
}

const QString kRowChanged = QStringLiteral("Row changed or deleted by another user");
} // namespace

void DbQueryDataSet::DoPost(const DbRow *old, std::vector<DbValue> &values, const std::vector<bool> &assigned)
{
    if (!DoCanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only data set"));
    Connect(m_session);
    const Target &t = *m_target;
    DbQuery q(m_session);
    q.SetChangeTag(m_changeTag);
    if (!old) {
        QStringList columns, literals;
        for (int f : t.fields)
            if (assigned[size_t(f)]) {
                columns << DbQuoteIdentifier(Field(f)->Column().OrgName);
                literals << Literal(f, values[size_t(f)]);
            }
        q.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(QuotedTable(), columns.join(QStringLiteral(", ")), literals.join(QStringLiteral(", "))));
        if (t.autoInc >= 0 && q.InsertId() != 0) {
            const DbValue &v = values[size_t(t.autoInc)];
            if (!v || *v == "0" || !assigned[size_t(t.autoInc)])
                values[size_t(t.autoInc)] = QByteArray::number(q.InsertId());
        }
    } else {
        QStringList sets;
        for (int f : t.fields)
            if (values[size_t(f)] != old->Get(f))
                sets << DbQuoteIdentifier(Field(f)->Column().OrgName) + QStringLiteral(" = ") + Literal(f, values[size_t(f)]);
        if (sets.isEmpty())
            return;
        q.Execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                      .arg(QuotedTable(), sets.join(QStringLiteral(", ")),
                           KeyCondition([old](int f) { return old->Get(f); })));
        if (RowsMatched(q) != 1)
            throw EDatabaseError(kRowChanged);
    }
    if (m_refreshAfterPost)
        ReadBack(values);
}

void DbQueryDataSet::ReadBack(std::vector<DbValue> &values)
{
    const Target &t = *m_target;
    for (int f : t.key)
        if (!values[size_t(f)])
            return; // a key the server filled in otherwise: the row cannot be found again
    QStringList columns;
    for (int f : t.fields)
        columns << DbQuoteIdentifier(Field(f)->Column().OrgName);
    DbQuery q(m_session);
    q.Open(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
               .arg(columns.join(QStringLiteral(", ")), QuotedTable(),
                    KeyCondition([&values](int f) { return values[size_t(f)]; })));
    if (q.Eof())
        return;
    for (size_t i = 0; i < t.fields.size(); ++i)
        values[size_t(t.fields[i])] = q.IsNull(int(i)) ? DbValue() : DbValue(q.Bytes(int(i)));
}

void DbQueryDataSet::DoDelete(const DbRow &row)
{
    if (!DoCanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only data set"));
    Connect(m_session);
    DbQuery q(m_session);
    q.SetChangeTag(m_changeTag);
    q.Execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuotedTable(), KeyCondition([&row](int f) { return row.Get(f); })));
    if (q.AffectedRows() != 1)
        throw EDatabaseError(kRowChanged);
}

// ---- the rest -------------------------------------------------------------------------------

quint64 DbQueryDataSet::ExecSQL()
{
    Close();
    Connect(m_session);
    DbQuery query(m_session);
    query.SetChangeTag(m_changeTag);
    query.Execute(SqlToRun());
    m_rowsAffected = query.AffectedRows();
    return m_rowsAffected;
}

void DbQueryDataSet::Refresh()
{
    if (!Active()) {
        Open();
        return;
    }
    if (!CheckBrowseMode())
        return;
    // The current record is found again by its key, else by its number.
    QStringList keyNames = KeyFields();
    QVariantList keyValues;
    if (!IsEmpty())
        for (const QString &name : keyNames)
            keyValues << FieldByName(name).Value();
    if (IsEmpty())
        keyNames.clear();
    const int recNo = RecNo(), sortField = SortField();
    const DbSortOrder order = SortOrder();
    // The statement runs before the rows go: when the server refuses it or cannot be reached,
    // the rows read before stay.
    Connect(m_session);
    auto prepared = std::make_unique<DbQuery>(m_session);
    prepared->Open(SqlToRun(), DbQuery::Fetch::Streamed);
    m_prepared = std::move(prepared);
    try {
        Open();
    } catch (...) {
        m_prepared.reset();
        throw;
    }
    RestoreSort(sortField, order);
    if (!keyNames.isEmpty() && Locate(keyNames.join(QLatin1Char(';')), keyValues.size() == 1 ? keyValues.first() : QVariant(keyValues)))
        return;
    if (recNo > 0)
        SetRecNo(recNo);
}
