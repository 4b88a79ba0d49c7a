/*
 * Runs statements through the MySQL client library and hands out their rows, keeping the
 * connection ready for the next statement. A run goes through Begin, which clears the previous
 * state and sends the text; then ReadPastResults discards the rows, or Open keeps the first result
 * and FetchRow steps through it. A streamed result or a started statement marks the session busy
 * with this query, and EndStream or ReadPending takes the mark off. Failures of a run pass through
 * Record, which keeps them, and Fail then throws or returns false by the error mode.
 */
#include "platform/db/DbQuery.h"
#include "platform/db/DbMonitor.h"

#include "platform/db/DbSession.h"

#include <mysql.h>

bool DbColumn::IsNotNull() const
{
    return Flags & NOT_NULL_FLAG;
}

bool DbColumn::IsPrimaryKey() const
{
    return Flags & PRI_KEY_FLAG;
}

bool DbColumn::IsUniqueKey() const
{
    return Flags & UNIQUE_KEY_FLAG;
}

bool DbColumn::IsUnsigned() const
{
    return Flags & UNSIGNED_FLAG;
}

bool DbColumn::IsAutoIncrement() const
{
    return Flags & AUTO_INCREMENT_FLAG;
}

bool DbColumn::IsWideInteger() const
{
    // INT UNSIGNED reaches 4294967295, past the 2147483647 that a signed 32-bit integer holds.
    return Type == MYSQL_TYPE_LONGLONG || (Type == MYSQL_TYPE_LONG && IsUnsigned());
}

bool DbColumn::IsNumeric() const
{
    // BIT is left out: its value arrives as raw bytes, not as digits, so IsBinary answers for it.
    switch (Type) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_YEAR:
        return true;
    default:
        return false;
    }
}

bool DbColumn::IsBinary() const
{
    switch (Type) {
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
        return true;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
        // The type alone cannot tell text from bytes: TEXT and BLOB columns both arrive as a BLOB
        // type, and only the character set separates them.
        return CharsetNr == 63;
    default:
        return false;
    }
}

DbQuery::DbQuery(DbSession *session, ErrorMode mode) : m_session(session), m_mode(mode)
{
    if (m_session)
        m_session->AddQuery(this);
}

DbQuery::~DbQuery()
{
    // Closing comes before the query leaves the session's list, since it may still have to read an
    // answer or remaining rows from that session.
    Close();
    if (m_session)
        m_session->RemoveQuery(this);
}

void DbQuery::ResetState()
{
    // Close goes first: reading a pending answer may itself set the error and the counts, which
    // the lines below then clear.
    Close();
    m_failed = false;
    m_errorCode = 0;
    m_errorText.clear();
    m_sqlState.clear();
    m_affected = 0;
    m_insertId = 0;
    m_info.clear();
}

EDatabaseError DbQuery::Record(const EDatabaseError &failure)
{
    // The server's message may quote the statement: a password in it is masked there too.
    EDatabaseError error = failure;
    QStringList secrets;
    DbMaskPasswords(m_sql, &secrets);
    if (!secrets.isEmpty())
        error.SetMessage(DbMaskSecrets(error.Message(), secrets));
    m_failed = true;
    m_errorCode = error.ErrorCode();
    m_errorText = error.Message();
    m_sqlState = error.SqlState();
    return error;
}

bool DbQuery::Fail(const EDatabaseError &failure)
{
    const EDatabaseError error = Record(failure);
    // The state is already recorded here, so Failed() and ErrorText() hold in both modes.
    if (m_mode == ErrorMode::Raise)
        throw error;
    return false;
}

bool DbQuery::FailFromSession()
{
    return Fail(EDatabaseError(m_session->LastError(), m_session->LastErrorCode(), m_session->LastSqlState()));
}

void DbQuery::Report(bool ok)
{
    m_session->Report(m_reportText.isEmpty() ? m_sql : m_reportText, ok);
}

bool DbQuery::Begin(const QByteArray *bytes, bool wait)
{
    ResetState();
    if (!m_session)
        return Fail(EDatabaseError(QStringLiteral("The query has no session")));
    bool sent = false;
    if (!(bytes ? m_session->SendBytes(*bytes, this, &sent, wait) : m_session->Send(m_sql, this, &sent, wait))) {
        // A statement that never went out is not reported to the monitor.
        if (sent)
            Report(false);
        return FailFromSession();
    }
    return true;
}

bool DbQuery::Execute(const QString &sql)
{
    m_sql = sql;
    return Execute();
}

bool DbQuery::Execute()
{
    return Begin() && ReadPastResults();
}

bool DbQuery::ExecuteBytes(const QByteArray &sql, const QString &text)
{
    // Tests for null, not empty: an empty text that the caller passes on purpose is kept as given.
    m_sql = text.isNull() ? QString::fromUtf8(sql) : text;
    return Begin(&sql) && ReadPastResults();
}

bool DbQuery::Start(const QString &sql)
{
    m_sql = sql;
    if (!Begin(nullptr, false))
        return false;
    m_pending = true;
    m_session->SetBusy(this);
    return true;
}

void DbQuery::ReadPending()
{
    // Cleared before any early return, so that a later Finish() or Close() does not wait for the
    // same answer twice.
    m_pending = false;
    if (!m_session) {
        Record(EDatabaseError(QStringLiteral("The query has no session")));
        return;
    }
    if (m_session->Busy() == this)
        m_session->SetBusy(nullptr);
    MYSQL *h = m_session->Handle();
    if (!h) {
        Record(EDatabaseError(QStringLiteral("Not connected to the server")));
        return;
    }
    if (mysql_read_query_result(h) != 0) {
        Record(m_session->RecordHandleError());
        m_session->DrainResults();
        Report(false);
        return;
    }
    // ReadPastResults ends in FailFromSession, which would throw under Raise. Quiet makes it only
    // record the failure, and Finish() raises it later by the restored mode.
    const ErrorMode mode = m_mode;
    m_mode = ErrorMode::Quiet;
    ReadPastResults();
    m_mode = mode;
}

bool DbQuery::Finish()
{
    if (m_pending)
        ReadPending();
    // The failure stays until the next run resets it, so it is raised here even when Close() or
    // the session had read the answer before.
    if (m_failed && m_mode == ErrorMode::Raise)
        throw EDatabaseError(m_errorText, m_errorCode, m_sqlState);
    return !m_failed;
}

bool DbQuery::ReadPastResults()
{
    MYSQL *h = m_session->Handle();
    bool ok = true;
    if (MYSQL_RES *res = mysql_use_result(h)) {
        // Rows nobody asked for are read past, not kept.
        while (mysql_fetch_row(res)) {
        }
        // mysql_fetch_row gives null both at the end of the rows and on a broken transfer; only
        // the error number tells them apart.
        ok = mysql_errno(h) == 0;
        if (!ok)
            m_session->RecordHandleError();
        mysql_free_result(res);
    } else if (mysql_field_count(h) != 0) {
        m_session->RecordHandleError();
        ok = false;
    } else {
        // Read before DrainResults moves on to further results, which would replace these values
        // on the handle.
        m_affected = mysql_affected_rows(h);
        m_insertId = mysql_insert_id(h);
        if (const char *info = mysql_info(h))
            m_info = QString::fromLatin1(info);
        m_session->NoteChanges(m_changeTag);
    }
    // Results after a failed one are read past too, so the session stays in step.
    ok = m_session->DrainResults() && ok;
    Report(ok);
    return ok ? true : FailFromSession();
}

bool DbQuery::Open(const QString &sql, Fetch fetch)
{
    m_sql = sql;
    return Open(fetch);
}

bool DbQuery::Open(Fetch fetch)
{
    if (!Begin())
        return false;
    MYSQL *h = m_session->Handle();
    m_streamed = fetch == Fetch::Streamed;
    MYSQL_RES *res = m_streamed ? mysql_use_result(h) : mysql_store_result(h);
    if (!res) {
        // No result and no fields means a statement such as an UPDATE; no result but some fields
        // means that fetching the rows failed.
        bool ok = mysql_field_count(h) == 0;
        if (ok) {
            m_affected = mysql_affected_rows(h);
            m_insertId = mysql_insert_id(h);
            if (const char *info = mysql_info(h))
                m_info = QString::fromLatin1(info);
            m_session->NoteChanges(m_changeTag);
        } else {
            m_session->RecordHandleError();
        }
        ok = m_session->DrainResults() && ok;
        Report(ok);
        if (!ok)
            return FailFromSession();
        m_active = true;
        m_eof = true;
        return true;
    }

    m_res = res;
    const unsigned count = mysql_num_fields(res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(res);
    m_columns.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        const MYSQL_FIELD &f = fields[i];
        // The descriptions belong to the result, so they are copied: a streamed result is freed at
        // its last row, while the columns stay readable until Close().
        DbColumn c;
        c.Name = m_session->Decode(f.name, f.name_length);
        c.OrgName = m_session->Decode(f.org_name, f.org_name_length);
        c.Table = m_session->Decode(f.table, f.table_length);
        c.OrgTable = m_session->Decode(f.org_table, f.org_table_length);
        c.Database = m_session->Decode(f.db, f.db_length);
        c.Type = f.type;
        c.Length = f.length;
        c.Decimals = f.decimals;
        c.Flags = f.flags;
        c.CharsetNr = f.charsetnr;
        m_columns.append(c);
    }
    // Inserted from the last so that the first of two equal names wins.
    for (int i = int(count) - 1; i >= 0; --i)
        m_index.insert(m_columns.at(i).Name.toLower(), i);

    if (m_streamed) {
        m_session->SetBusy(this);
    } else if (!m_session->DrainResults()) {
        Report(false);
        const EDatabaseError e(m_session->LastError(), m_session->LastErrorCode(), m_session->LastSqlState());
        // The rows go before Fail, which may throw; the error was copied just above.
        Close();
        return Fail(e);
    }
    Report(true);
    m_active = true;
    m_recNo = 0;
    return FetchRow();
}

// Reaching the end also returns true, with m_eof set. False means a streamed transfer broke in
// Quiet mode.
bool DbQuery::FetchRow()
{
    m_row = mysql_fetch_row(m_res);
    if (m_row) {
        m_lengths = mysql_fetch_lengths(m_res);
        m_eof = false;
        ++m_fetched;
        return true;
    }
    m_lengths = nullptr;
    m_eof = true;
    // A stored result is kept after its last row, so that First() can rewind it.
    if (!m_streamed)
        return true;
    // The last row of a streamed result frees the session; a broken transfer shows here.
    MYSQL *h = m_session->Handle();
    const bool broken = mysql_errno(h) != 0;
    const EDatabaseError e = broken ? m_session->RecordHandleError() : EDatabaseError(QString());
    // Ends the stream before Fail can throw, so the session is not left busy; the error is copied
    // first because draining may overwrite it.
    EndStream();
    return broken ? Fail(e) : true;
}

void DbQuery::EndStream()
{
    if (!m_res)
        return;
    // For a streamed result this also reads the unread rows off the connection.
    mysql_free_result(m_res);
    m_res = nullptr;
    if (m_session && m_session->Busy() == this) {
        m_session->SetBusy(nullptr);
        m_session->DrainResults();
    }
}

void DbQuery::Close()
{
    // The session stays in step: the answer of a started statement is read first.
    if (m_pending)
        ReadPending();
    if (m_res) {
        if (m_streamed)
            EndStream();
        else
            mysql_free_result(m_res);
    }
    // The error state and the affected count are left alone here; ResetState clears them at the
    // next run.
    m_res = nullptr;
    m_row = nullptr;
    m_lengths = nullptr;
    m_active = false;
    m_eof = true;
    m_recNo = 0;
    m_fetched = 0;
    m_columns.clear();
    m_index.clear();
}

bool DbQuery::First()
{
    if (!m_active)
        throw EDatabaseError(QStringLiteral("The query is not open"));
    if (m_columns.isEmpty())
        return false;
    if (m_streamed) {
        // Open already stands on the first row, so First() works on a stream only until Next() is
        // called.
        if (m_recNo != 0)
            throw EDatabaseError(QStringLiteral("A streamed result is read forward only"));
        return !m_eof;
    }
    mysql_data_seek(m_res, 0);
    m_recNo = 0;
    FetchRow();
    return !m_eof;
}

bool DbQuery::Next()
{
    if (m_eof)
        return false;
    ++m_recNo;
    FetchRow();
    return !m_eof;
}

quint64 DbQuery::RowCount() const
{
    // m_fetched does not serve for a stored result, because First() counts a row again: with 3
    // rows, Open and one First() already make it 2.
    if (!m_streamed)
        return m_res ? mysql_num_rows(m_res) : 0;
    return m_fetched;
}

const DbColumn &DbQuery::Column(int index) const
{
    if (index < 0 || index >= m_columns.size())
        throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(index));
    // The reference is good until Close() or the next run clears the columns.
    return m_columns.at(index);
}

int DbQuery::FieldIndex(const QString &name) const
{
    // With columns id, name, ID, Open inserts "id" as 2 and then overwrites it with 0, so either
    // spelling finds field 0.
    return m_index.value(name.toLower(), -1);
}

int DbQuery::RequireField(const QString &name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return i;
}

void DbQuery::RequireRow(int index) const
{
    // Called only for its range check, which must come before m_row is indexed.
    Column(index);
    if (!m_row)
        throw EDatabaseError(QStringLiteral("The query has no current row"));
}

bool DbQuery::IsNull(int index) const
{
    RequireRow(index);
    return m_row[index] == nullptr;
}

const char *DbQuery::Data(int index) const
{
    RequireRow(index);
    // Points into the client library's row, so it must not be used after the next fetch or
    // Close().
    return m_row[index];
}

qsizetype DbQuery::Length(int index) const
{
    RequireRow(index);
    // Zero for NULL as well as for an empty string; IsNull tells them apart.
    return qsizetype(m_lengths[index]);
}

QByteArray DbQuery::Bytes(int index) const
{
    RequireRow(index);
    // A copy that outlives the row. NULL gives a null array, an empty string an empty one that is
    // not null.
    return m_row[index] ? QByteArray(m_row[index], qsizetype(m_lengths[index])) : QByteArray();
}

QString DbQuery::AsString(int index) const
{
    RequireRow(index);
    // Without a session there is no character set to decode by, so the answer is a null string, as
    // for NULL.
    return m_row[index] && m_session ? m_session->Decode(m_row[index], qsizetype(m_lengths[index])) : QString();
}
