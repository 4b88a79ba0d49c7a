#pragma once

#include "platform/db/DbQuery.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <functional>
#include <memory>
#include <vector>

class DbSession;
class DbDataSet;

// The kind of a data-set field, chosen from the result column's description.
enum class DbFieldType {
    Unknown,
    String,   // CHAR, VARCHAR, ENUM, SET and other text
    Smallint, // TINYINT, SMALLINT, YEAR
    Word,     // SMALLINT UNSIGNED
    Integer,  // MEDIUMINT, INT
    Largeint, // INT UNSIGNED, BIGINT
    AutoInc,  // an AUTO_INCREMENT integer
    Float,    // FLOAT, DOUBLE
    BCD,      // DECIMAL (exact)
    Date,
    Time,
    DateTime, // DATETIME, TIMESTAMP
    Memo,     // TEXT types
    Blob,     // BLOB types, GEOMETRY
    Bytes,    // BINARY, VARBINARY, BIT
};
DbFieldType DbFieldTypeOf(const DbColumn &column);
// The kinds whose values are numbers: Smallint, Word, Integer, Largeint, AutoInc, Float, BCD.
bool DbIsNumericFieldType(DbFieldType type);
// The kinds whose values are bytes rather than text: Blob, Bytes.
bool DbIsBinaryFieldType(DbFieldType type);

// The values of one record: exact bytes with their lengths, or NULL.
class DbRow
{
public:
    int Count() const { return int(m_ends.size()); }
    bool IsNull(int field) const { return m_nulls[size_t(field)]; }
    QByteArrayView Value(int field) const;
    void Append(const char *data, qsizetype length); // data nullptr appends NULL
    // Replaces one value (nullptr: NULL).
    void Set(int field, const QByteArray *value);

private:
    QByteArray m_data;
    std::vector<qsizetype> m_ends;
    std::vector<bool> m_nulls;
};

// A position in a data set that survives moving around (and, later, rows added or removed).
struct DbBookmark {
    quint64 Id = 0;
    qsizetype Hint = -1;
    bool IsValid() const { return Id != 0; }
};

// What a data set tells the controls linked to it.
enum class DbDataEvent { Opened, Closed, Scrolled, DataChanged };

// One column of an open data set, reading the current record's value.
class DbField
{
public:
    DbDataSet *DataSet() const { return m_dataSet; }
    int Index() const { return m_index; }
    const QString &FieldName() const { return m_column.Name; }
    DbFieldType DataType() const { return m_type; }
    const DbColumn &Column() const { return m_column; }
    // The column's display length.
    qint64 Size() const { return qint64(m_column.Length); }

    bool IsNull() const;
    // The exact bytes; empty for NULL.
    QByteArray AsBytes() const;
    // The value as text (UTF-8); empty for NULL.
    QString AsString() const;
    // Conversions answer 0 or an invalid value (and *ok false) when the text does not convert.
    qint64 AsLargeInt(bool *ok = nullptr) const;
    double AsFloat(bool *ok = nullptr) const;
    QDate AsDate() const;
    // The time of day of a TIME or date-time value (TIME values outside one day give an invalid time).
    QTime AsTime() const;
    // A date-time value as written, without time-zone conversion (the result is in UTC form).
    QDateTime AsDateTime() const;
    // The digits after the seconds' decimal point of a time or date-time value ("" when none).
    QString SecondFraction() const;

private:
    friend class DbDataSet;
    DbField(DbDataSet *dataSet, int index, const DbColumn &column);
    QByteArrayView Raw(bool *isNull) const;

    DbDataSet *m_dataSet;
    int m_index;
    DbColumn m_column;
    DbFieldType m_type;
};

// The read side of a query data set: runs a statement, holds its rows in memory, navigates them.
// Fields are typed from the result's column descriptions. Controls linked to the data set listen
// for DbDataEvent; DisableControls() holds the events back until the matching EnableControls(),
// which then sends one DataChanged when anything happened meanwhile.
//
// Navigation follows the usual data-set rules: RecNo() counts from 1 (0 for an empty set); Next() on
// the last record sets Eof(), Prior() on the first sets Bof(), Last() sets Eof().
//
// An editable descendant keeps its edit buffer by overriding CurrentValue() and changes the rows
// through the protected members.
class DbDataSet
{
public:
    explicit DbDataSet(DbSession *session = nullptr);
    virtual ~DbDataSet();
    DbDataSet(const DbDataSet &) = delete;
    DbDataSet &operator=(const DbDataSet &) = delete;

    DbSession *Session() const { return m_session; }
    // Closes the data set when the session changes.
    void SetSession(DbSession *session);
    const QString &SQL() const { return m_sql; }
    void SetSQL(const QString &sql) { m_sql = sql; }
    // Whole result transferred at once (true) or read row by row while the set fills.
    bool StoreResult() const { return m_storeResult; }
    void SetStoreResult(bool store) { m_storeResult = store; }

    std::function<void(DbDataSet &)> BeforeOpen;
    std::function<void(DbDataSet &)> AfterOpen;
    std::function<void(DbDataSet &)> AfterClose;
    // During Open, after each record read: the records so far; setting cancel keeps those and stops.
    std::function<void(DbDataSet &, quint64 position, bool &cancel)> OnFetchProgress;

    // Connects the session when needed and runs SQL(); raises EDatabaseError when refused.
    void Open();
    void Close();
    bool Active() const { return m_active; }
    // Runs SQL() as a statement without result; gives the rows affected.
    quint64 ExecSQL();
    quint64 RowsAffected() const { return m_rowsAffected; }

    int FieldCount() const { return int(m_fields.size()); }
    DbField *Field(int index) const;
    // Compared without regard to case; nullptr when there is none.
    DbField *FindField(const QString &name) const;
    // Raises EDatabaseError when there is none.
    DbField &FieldByName(const QString &name) const;

    int RecordCount() const { return int(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }
    int RecNo() const { return m_rows.empty() ? 0 : m_cursor + 1; }
    void SetRecNo(int recNo);
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }

    DbBookmark GetBookmark() const;
    // Raises EDatabaseError for a bookmark whose record is gone.
    void GotoBookmark(const DbBookmark &bookmark);
    bool BookmarkValid(const DbBookmark &bookmark) const { return FindBookmark(bookmark) >= 0; }

    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    int AddListener(std::function<void(DbDataEvent)> listener);
    void RemoveListener(int id);

    // Any record's value (0-based record), for views that show many records at once; false for NULL.
    bool ValueAt(int record, int field, QByteArrayView *value) const;

protected:
    struct Row {
        quint64 Id;
        DbRow Values;
    };
    // The current record's value; false for NULL.
    virtual bool CurrentValue(int field, QByteArrayView *value) const;
    std::vector<Row> &Rows() { return m_rows; }
    const std::vector<Row> &Rows() const { return m_rows; }
    int Cursor() const { return m_cursor; }
    void SetCursor(int cursor);
    quint64 NewRowId() { return ++m_lastRowId; }
    void Notify(DbDataEvent event);

private:
    friend class DbField;
    void ConnectSession();
    qsizetype FindBookmark(const DbBookmark &bookmark) const;
    void Scrolled();

    DbSession *m_session = nullptr;
    QString m_sql;
    bool m_storeResult = true;
    bool m_active = false;
    quint64 m_rowsAffected = 0;
    std::vector<std::unique_ptr<DbField>> m_fields;
    std::vector<Row> m_rows;
    quint64 m_lastRowId = 0;
    int m_cursor = 0;
    bool m_eof = true;
    bool m_bof = true;
    int m_disableCount = 0;
    bool m_pendingChange = false;
    struct Listener {
        int id;
        std::function<void(DbDataEvent)> fn;
    };
    std::vector<Listener> m_listeners;
    int m_nextListener = 1;
};
