#pragma once

#include "platform/db/DbError.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class DbSession;
typedef struct st_mysql_res MYSQL_RES;

// The client library's description of one result column.
struct DbColumn {
    QString Name;     // the column's name in the result (its alias)
    QString OrgName;  // the table column it comes from, empty for an expression
    QString Table;    // the table's name (or alias) in the statement
    QString OrgTable; // the table it comes from
    QString Database;
    int Type = 6;             // the client library's field type number (6: NULL)
    unsigned long Length = 0; // the display length in bytes of the result's character set
    unsigned Decimals = 0;
    unsigned Flags = 0;     // the client library's field flags (NOT NULL, primary key, unsigned ...)
    unsigned CharsetNr = 0; // 63 is binary

    bool IsNotNull() const;
    bool IsPrimaryKey() const;
    bool IsUniqueKey() const;
    bool IsUnsigned() const;
    bool IsAutoIncrement() const;
    bool IsNumeric() const;
    // An integer whose values need 64 bits: BIGINT, or INT UNSIGNED.
    bool IsWideInteger() const;
    // Bytes rather than text: a binary string or BLOB, or a BIT value.
    bool IsBinary() const;
};

// One statement on a session, with or without a result.
//
// Execute() runs a statement and reads past every result it gives, so the session stays ready for
// the next statement (a SELECT sent this way is simply discarded). Open() runs a statement and keeps
// its first result, positioned on the first row; Fetch::Stored transfers the whole result at once,
// Fetch::Streamed reads row by row (no other statement may run on the session until the last row is
// read or the query is closed; its rows are read forward only).
//
// Error modes: Raise throws EDatabaseError with the server's text, number and SQLSTATE; Quiet
// returns false, leaves the query without rows, and keeps the failure in ErrorCode() / ErrorText() /
// SqlState() (the session's LastError() holds it too). Wrong uses (no current row, an unknown field
// name) raise in both modes.
//
// Values are the exact bytes the server sent (NUL bytes included) with their lengths; text comes
// in the session's character set (AsString converts it, DbSession::Decode).
class DbQuery
{
public:
    enum class ErrorMode { Raise, Quiet };
    enum class Fetch { Stored, Streamed };

    explicit DbQuery(DbSession *session, ErrorMode mode = ErrorMode::Raise);
    ~DbQuery();
    DbQuery(const DbQuery &) = delete;
    DbQuery &operator=(const DbQuery &) = delete;

    DbSession *Session() const { return m_session; }
    ErrorMode Mode() const { return m_mode; }
    void SetMode(ErrorMode mode) { m_mode = mode; }

    const QString &SQL() const { return m_sql; }
    void SetSQL(const QString &sql) { m_sql = sql; }

    bool Execute();
    bool Execute(const QString &sql);
    // Runs a statement given as bytes that go to the server as they stand, whatever the session's
    // character set (a script file's own text). SQL() and the monitor see text: the bytes read as
    // UTF-8, or that reading when the caller has it already.
    bool ExecuteBytes(const QByteArray &sql, const QString &text = QString());
    // Sends a statement without a result set and returns without waiting for the server's answer,
    // so that the caller can work while the server runs it; Finish() reads the answer and gives
    // what Execute() gives. Until then the session is busy with it: any other statement or session
    // operation on it (a COMMIT ...) first reads the answer, which Finish() then reports. A send
    // that fails reports as Execute() does, at once. Close() and the destructor read the answer.
    bool Start(const QString &sql);
    bool Finish();
    bool Pending() const { return m_pending; }
    bool Open(Fetch fetch = Fetch::Stored);
    bool Open(const QString &sql, Fetch fetch = Fetch::Stored);
    void Close();
    // Open and holding a result (a statement without a result set opens with no fields and no rows).
    bool Active() const { return m_active; }

    // Row navigation; each answers whether it stands on a row.
    bool First();
    bool Next();
    bool Eof() const { return m_eof; }
    // Rows of a stored result; rows read so far of a streamed one.
    quint64 RowCount() const;
    // Of the last statement without a result set.
    quint64 AffectedRows() const { return m_affected; }
    quint64 InsertId() const { return m_insertId; }
    // The server's summary of the last statement without a result set ("Rows matched: 1  Changed: 0
    // Warnings: 0" after an UPDATE); empty when it gave none.
    const QString &Info() const { return m_info; }

    // For a streamed result: called when another statement or operation needs the session while
    // rows are still unread, so that the owner reads the rest (or closes the query) first. Without
    // it that statement fails with "commands out of sync".
    void SetReleaseHandler(std::function<void()> handler) { m_release = std::move(handler); }

    // Who runs the statements: rows they change in an open transaction are listed under it in
    // the session's ChangeHolders(). None by default.
    const void *ChangeTag() const { return m_changeTag; }
    void SetChangeTag(const void *tag) { m_changeTag = tag; }

    int FieldCount() const { return int(m_columns.size()); }
    const QList<DbColumn> &Columns() const { return m_columns; }
    const DbColumn &Column(int index) const;
    QString FieldName(int index) const { return Column(index).Name; }
    // The first field of that name, compared without regard to case; -1 when there is none.
    int FieldIndex(const QString &name) const;

    bool IsNull(int index) const;
    bool IsNull(const QString &name) const { return IsNull(RequireField(name)); }
    const char *Data(int index) const;
    qsizetype Length(int index) const;
    // The current row's values (null for NULL) and their lengths, in field order, for a reader
    // that walks every field of many rows; null when there is no current row.
    const char *const *RowValues() const { return m_row; }
    const unsigned long *RowLengths() const { return m_lengths; }
    QByteArray Bytes(int index) const;
    QByteArray Bytes(const QString &name) const { return Bytes(RequireField(name)); }
    QString AsString(int index) const;
    QString AsString(const QString &name) const { return AsString(RequireField(name)); }

    bool Failed() const { return m_failed; }
    unsigned ErrorCode() const { return m_errorCode; }
    const QString &ErrorText() const { return m_errorText; }
    const QString &SqlState() const { return m_sqlState; }

private:
    friend class DbSession;
    // Session operations report under their own name ("BEGIN") instead of the statement text.
    void SetReportText(const QString &text) { m_reportText = text; }
    void Unbind() { m_session = nullptr; }

    int RequireField(const QString &name) const;
    void RequireRow(int index) const;
    // wait false: sends without reading the answer (Start).
    bool Begin(const QByteArray *bytes = nullptr, bool wait = true);
    bool ReadPastResults();
    // Reads a started statement's answer; a failure is kept for Finish(), never raised.
    void ReadPending();
    // Keeps a failure (its password masked) in the query's error state.
    EDatabaseError Record(const EDatabaseError &error);
    bool FetchRow();
    void EndStream();
    void Report(bool ok);
    bool Fail(const EDatabaseError &error);
    bool FailFromSession();
    void ResetState();

    DbSession *m_session;
    ErrorMode m_mode;
    QString m_sql;
    QString m_reportText;
    MYSQL_RES *m_res = nullptr;
    char **m_row = nullptr; // the client library's row
    unsigned long *m_lengths = nullptr;
    bool m_streamed = false;
    bool m_pending = false;
    bool m_active = false;
    bool m_eof = true;
    quint64 m_recNo = 0;
    quint64 m_fetched = 0;
    quint64 m_affected = 0;
    quint64 m_insertId = 0;
    QString m_info;
    std::function<void()> m_release;
    const void *m_changeTag = nullptr;
    QList<DbColumn> m_columns;
    QHash<QString, int> m_index;
    bool m_failed = false;
    unsigned m_errorCode = 0;
    QString m_errorText;
    QString m_sqlState;
};
