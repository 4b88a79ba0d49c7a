#include "platform/db/DbDataSet.h"

#include "platform/db/DbSession.h"

#include <mysql.h>

#include <algorithm>

DbFieldType DbFieldTypeOf(const DbColumn &c)
{
    const bool autoInc = c.IsAutoIncrement();
    switch (c.Type) {
    case MYSQL_TYPE_TINY:
        return autoInc ? DbFieldType::AutoInc : DbFieldType::Smallint;
    case MYSQL_TYPE_SHORT:
        return autoInc ? DbFieldType::AutoInc : c.IsUnsigned() ? DbFieldType::Word : DbFieldType::Smallint;
    case MYSQL_TYPE_INT24:
        return autoInc ? DbFieldType::AutoInc : DbFieldType::Integer;
    case MYSQL_TYPE_LONG:
        return autoInc ? DbFieldType::AutoInc : c.IsUnsigned() ? DbFieldType::Largeint : DbFieldType::Integer;
    case MYSQL_TYPE_LONGLONG:
        return autoInc ? DbFieldType::AutoInc : DbFieldType::Largeint;
    case MYSQL_TYPE_YEAR:
        return DbFieldType::Smallint;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return DbFieldType::Float;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return DbFieldType::BCD;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return DbFieldType::Date;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
        return DbFieldType::Time;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
        return DbFieldType::DateTime;
    case MYSQL_TYPE_BIT:
        return DbFieldType::Bytes;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
        return c.IsBinary() ? DbFieldType::Bytes : DbFieldType::String;
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        return DbFieldType::String;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
        return c.IsBinary() ? DbFieldType::Blob : DbFieldType::Memo;
    case MYSQL_TYPE_GEOMETRY:
        return DbFieldType::Blob;
    case MYSQL_TYPE_JSON:
        return DbFieldType::Memo;
    default:
        return DbFieldType::Unknown;
    }
}

bool DbIsNumericFieldType(DbFieldType type)
{
    switch (type) {
    case DbFieldType::Smallint:
    case DbFieldType::Word:
    case DbFieldType::Integer:
    case DbFieldType::Largeint:
    case DbFieldType::AutoInc:
    case DbFieldType::Float:
    case DbFieldType::BCD:
        return true;
    default:
        return false;
    }
}

bool DbIsBinaryFieldType(DbFieldType type)
{
    return type == DbFieldType::Blob || type == DbFieldType::Bytes;
}

// ---------------------------------------------------------------------------------------------

QByteArrayView DbRow::Value(int field) const
{
    const size_t i = size_t(field);
    const qsizetype start = i == 0 ? 0 : m_ends[i - 1];
    return QByteArrayView(m_data.constData() + start, m_ends[i] - start);
}

void DbRow::Append(const char *data, qsizetype length)
{
    if (data)
        m_data.append(data, length);
    m_ends.push_back(m_data.size());
    m_nulls.push_back(data == nullptr);
}

void DbRow::Set(int field, const QByteArray *value)
{
    DbRow rebuilt;
    for (int i = 0; i < Count(); ++i) {
        if (i == field) {
            rebuilt.Append(value ? value->constData() : nullptr, value ? value->size() : 0);
        } else {
            const QByteArrayView v = Value(i);
            rebuilt.Append(IsNull(i) ? nullptr : v.data(), v.size());
        }
    }
    *this = std::move(rebuilt);
}

// ---------------------------------------------------------------------------------------------

DbField::DbField(DbDataSet *dataSet, int index, const DbColumn &column)
    : m_dataSet(dataSet), m_index(index), m_column(column), m_type(DbFieldTypeOf(column))
{
}

QByteArrayView DbField::Raw(bool *isNull) const
{
    QByteArrayView v;
    *isNull = !m_dataSet->CurrentValue(m_index, &v);
    return v;
}

bool DbField::IsNull() const
{
    bool isNull;
    Raw(&isNull);
    return isNull;
}

QByteArray DbField::AsBytes() const
{
    bool isNull;
    return Raw(&isNull).toByteArray();
}

QString DbField::AsString() const
{
    bool isNull;
    const QByteArrayView v = Raw(&isNull);
    const DbSession *session = m_dataSet->Session();
    return session ? session->Decode(v) : QString::fromUtf8(v);
}

qint64 DbField::AsLargeInt(bool *ok) const
{
    bool isNull;
    const QByteArrayView v = Raw(&isNull);
    bool good = false;
    const qint64 n = isNull ? 0 : v.toByteArray().toLongLong(&good);
    if (ok)
        *ok = good;
    return good ? n : 0;
}

double DbField::AsFloat(bool *ok) const
{
    bool isNull;
    const QByteArrayView v = Raw(&isNull);
    bool good = false;
    const double d = isNull ? 0 : v.toByteArray().toDouble(&good);
    if (ok)
        *ok = good;
    return good ? d : 0;
}

namespace {
// "yyyy-MM-dd", "HH:mm:ss[.ffffff]" or both joined by a blank, as the server writes them.
bool SplitDateTime(const QString &text, QString *date, QString *time)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        *date = text.left(blank);
        *time = text.mid(blank + 1);
    } else if (text.contains(QLatin1Char(':'))) {
        *time = text;
    } else {
        *date = text;
    }
    return true;
}

QTime ParseTime(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QTime t = QTime::fromString(dot < 0 ? text : text.left(dot), QStringLiteral("HH:mm:ss"));
    if (t.isValid() && dot >= 0) {
        const QString digits = (text.mid(dot + 1) + QStringLiteral("000")).left(3);
        bool ok = false;
        const int ms = digits.toInt(&ok);
        if (ok)
            t = t.addMSecs(ms);
    }
    return t;
}
} // namespace

QDate DbField::AsDate() const
{
    QString date, time;
    SplitDateTime(AsString(), &date, &time);
    return QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
}

QTime DbField::AsTime() const
{
    QString date, time;
    SplitDateTime(AsString(), &date, &time);
    return ParseTime(time);
}

QDateTime DbField::AsDateTime() const
{
    QString date, time;
    SplitDateTime(AsString(), &date, &time);
    const QDate d = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return QDateTime();
    const QTime t = time.isEmpty() ? QTime(0, 0) : ParseTime(time);
    if (!t.isValid())
        return QDateTime();
    return QDateTime(d, t, Qt::UTC);
}

QString DbField::SecondFraction() const
{
    QString date, time;
    SplitDateTime(AsString(), &date, &time);
    const qsizetype dot = time.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString digits = time.mid(dot + 1);
    for (QChar c : digits)
        if (!c.isDigit())
            return QString();
    return digits;
}

// ---------------------------------------------------------------------------------------------

DbDataSet::DbDataSet(DbSession *session) : m_session(session) {}

DbDataSet::~DbDataSet() = default;

void DbDataSet::SetSession(DbSession *session)
{
    if (session == m_session)
        return;
    Close();
    m_session = session;
}

void DbDataSet::ConnectSession()
{
    if (!m_session)
        throw EDatabaseError(QStringLiteral("The data set has no session"));
    if (!m_session->Connected() && !m_session->Connect())
        throw EDatabaseError(QStringLiteral("Login cancelled"));
}

void DbDataSet::Open()
{
    Close();
    ConnectSession();
    if (BeforeOpen)
        BeforeOpen(*this);

    DbQuery query(m_session);
    query.Open(m_sql, m_storeResult ? DbQuery::Fetch::Stored : DbQuery::Fetch::Streamed);
    m_rowsAffected = query.AffectedRows();
    const int count = query.FieldCount();
    for (int i = 0; i < count; ++i)
        m_fields.push_back(std::unique_ptr<DbField>(new DbField(this, i, query.Column(i))));
    if (!query.Eof()) {
        if (m_storeResult)
            m_rows.reserve(size_t(query.RowCount()));
        quint64 position = 0;
        do {
            Row row{NewRowId(), DbRow()};
            for (int i = 0; i < count; ++i)
                row.Values.Append(query.Data(i), query.Length(i));
            m_rows.push_back(std::move(row));
            bool cancel = false;
            if (OnFetchProgress)
                OnFetchProgress(*this, ++position, cancel);
            if (cancel)
                break;
        } while (query.Next());
    }
    query.Close();

    m_active = true;
    m_cursor = 0;
    m_bof = true;
    m_eof = m_rows.empty();
    Notify(DbDataEvent::Opened);
    if (AfterOpen)
        AfterOpen(*this);
}

void DbDataSet::Close()
{
    if (!m_active && m_fields.empty())
        return;
    const bool wasActive = m_active;
    m_active = false;
    m_fields.clear();
    m_rows.clear();
    m_cursor = 0;
    m_eof = m_bof = true;
    if (wasActive) {
        Notify(DbDataEvent::Closed);
        if (AfterClose)
            AfterClose(*this);
    }
}

quint64 DbDataSet::ExecSQL()
{
    Close();
    ConnectSession();
    DbQuery query(m_session);
    query.Execute(m_sql);
    m_rowsAffected = query.AffectedRows();
    return m_rowsAffected;
}

DbField *DbDataSet::Field(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(index));
    return m_fields[size_t(index)].get();
}

DbField *DbDataSet::FindField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

DbField &DbDataSet::FieldByName(const QString &name) const
{
    DbField *f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return *f;
}

void DbDataSet::SetCursor(int cursor)
{
    m_cursor = std::clamp(cursor, 0, std::max(0, RecordCount() - 1));
}

void DbDataSet::SetRecNo(int recNo)
{
    if (m_rows.empty())
        return;
    SetCursor(recNo - 1);
    m_bof = m_eof = false;
    Scrolled();
}

void DbDataSet::First()
{
    SetCursor(0);
    m_bof = true;
    m_eof = m_rows.empty();
    Scrolled();
}

void DbDataSet::Next()
{
    if (m_cursor + 1 < RecordCount()) {
        ++m_cursor;
        m_eof = false;
        Scrolled();
    } else {
        m_eof = true;
    }
    m_bof = false;
}

void DbDataSet::Prior()
{
    if (m_cursor > 0) {
        --m_cursor;
        m_bof = false;
        Scrolled();
    } else {
        m_bof = true;
    }
    m_eof = false;
}

void DbDataSet::Last()
{
    SetCursor(RecordCount() - 1);
    m_eof = true;
    m_bof = m_rows.empty();
    Scrolled();
}

DbBookmark DbDataSet::GetBookmark() const
{
    if (m_rows.empty())
        return DbBookmark();
    return DbBookmark{m_rows[size_t(m_cursor)].Id, m_cursor};
}

qsizetype DbDataSet::FindBookmark(const DbBookmark &bookmark) const
{
    if (!bookmark.IsValid())
        return -1;
    if (bookmark.Hint >= 0 && bookmark.Hint < qsizetype(m_rows.size()) && m_rows[size_t(bookmark.Hint)].Id == bookmark.Id)
        return bookmark.Hint;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Id == bookmark.Id)
            return qsizetype(i);
    return -1;
}

void DbDataSet::GotoBookmark(const DbBookmark &bookmark)
{
    const qsizetype i = FindBookmark(bookmark);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Record not found"));
    m_cursor = int(i);
    m_bof = m_eof = false;
    Scrolled();
}

void DbDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && m_pendingChange) {
        m_pendingChange = false;
        Notify(DbDataEvent::DataChanged);
    }
}

int DbDataSet::AddListener(std::function<void(DbDataEvent)> listener)
{
    const int id = m_nextListener++;
    m_listeners.push_back({id, std::move(listener)});
    return id;
}

void DbDataSet::RemoveListener(int id)
{
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [id](const Listener &l) { return l.id == id; }),
                      m_listeners.end());
}

void DbDataSet::Notify(DbDataEvent event)
{
    if (m_disableCount > 0) {
        m_pendingChange = true;
        return;
    }
    const std::vector<Listener> listeners = m_listeners;
    for (const Listener &l : listeners)
        if (l.fn)
            l.fn(event);
}

void DbDataSet::Scrolled()
{
    Notify(DbDataEvent::Scrolled);
}

bool DbDataSet::CurrentValue(int field, QByteArrayView *value) const
{
    return ValueAt(m_cursor, field, value);
}

bool DbDataSet::ValueAt(int record, int field, QByteArrayView *value) const
{
    if (record < 0 || record >= RecordCount())
        throw EDatabaseError(QStringLiteral("The data set has no current record"));
    Field(field);
    const DbRow &row = m_rows[size_t(record)].Values;
    *value = row.Value(field);
    return !row.IsNull(field);
}
