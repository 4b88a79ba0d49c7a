#pragma once

#include "platform/db/DbField.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class DbSession;
class DbFilterExpression;

// A position in a data set that survives moving around, sorting, filtering and records inserted or
// deleted elsewhere; it dies with its record and with the next Open.
struct DbBookmark {
    quint64 Id = 0;
    qsizetype Hint = -1;
    bool IsValid() const { return Id != 0; }
};

enum class DbDataSetState { Inactive, Browse, Edit, Insert };

// What an error handler decides: Fail raises the error to the caller, Abort ends the operation
// quietly (the call answers false and the record keeps its state).
enum class DbDataAction { Fail, Abort };

enum class DbSortOrder { Natural, Ascending, Descending };

enum DbLocateOption : unsigned { dbloCaseInsensitive = 1 };

// What a data set tells the controls linked to it. Row and Count are 0-based visible positions.
enum class DbDataEvent {
    Opened,        // fields and records are new
    Closed,
    Scrolled,      // the current record moved
    DataChanged,   // anything may have changed (sort, filter, or changes held back by DisableControls)
    FieldsChanged, // a field's visibility, caption, width, format or read-only flag changed
    RecordChanged, // the values of record Row changed (an edit, a post, a cancel)
    RowsInserting, // Count records are about to be inserted at Row (not sent for records read on)
    RowsInserted,  // Count records now stand from Row on (read on, inserted)
    RowsRemoving,  // the Count records from Row on are about to go
    RowsRemoved,   // they are gone (deleted, a cancelled insert)
    StateChanged,  // editing began or ended, or whether the data set can be modified changed
    Destroyed,
};
struct DbDataNotice {
    DbDataEvent Event;
    int Row = -1;
    int Count = 0;
};

// A data set: typed fields over records held in memory, navigation, bookmarks, editing through an
// edit buffer, an in-memory filter and sort, Locate, and linked controls. DbQueryDataSet fills it
// from a statement and writes edits back to the server; DbMemDataSet holds records made in code.
//
// Navigation follows the usual data-set rules: RecNo() counts from 1 (0 for an empty set); Next()
// on the last record sets Eof(), Prior() on the first sets Bof(), Last() sets Eof(). A data set may
// hold fewer records than its source still has (CanFetchMore): Next() past the last one read,
// Last(), SetRecNo() and Locate() read on as far as they need; RecordCount() counts those read. A
// read that fails is never the end of the data (FetchError).
//
// Editing: Edit() copies the current record into the edit buffer, Insert() adds an empty record
// before the current one (Append() after the last), the fields' setters change the buffer, Post()
// writes it and Cancel() drops it. Moving to another record posts a modified buffer first (and
// drops an unmodified one). Post, Edit and Delete report a refusal through OnPostError, OnEditError
// and OnDeleteError: with the action Fail (the default) the EDatabaseError reaches the caller,
// with Abort the call answers false; either way the record stays as it was, buffer included.
//
// Controls linked to the data set listen for notices; DisableControls() holds them back until the
// matching EnableControls(), which then sends one DataChanged when anything happened meanwhile.
//
// A unidirectional data set reads forward only and holds little: Next() frees the record it
// leaves, First() is allowed only before the first Next(), and going back (Prior, Last, SetRecNo
// to an earlier record), bookmarks, sorting, Locate, reading another record than the current one
// and editing raise EDatabaseError. RecNo() still counts every record passed; RecordCount() counts
// the records held. Views cannot show such a data set.
class DbDataSet
{
public:
    DbDataSet();
    virtual ~DbDataSet();
    DbDataSet(const DbDataSet &) = delete;
    DbDataSet &operator=(const DbDataSet &) = delete;

    // The session the values come from (its character set is theirs); none for a memory data set.
    virtual DbSession *Session() const { return nullptr; }
    // The one conversion of a stored text value to text and back.
    QString TextOf(QByteArrayView bytes) const;
    // The same into text, reusing its buffer where it can: for code that reads every value.
    void TextOf(QByteArrayView bytes, QString &text) const;
    QByteArray BytesOf(const QString &text) const;

    std::function<void(DbDataSet &)> BeforeOpen;
    std::function<void(DbDataSet &)> AfterOpen;
    std::function<void(DbDataSet &)> AfterClose;
    // While records are read: the number read so far; setting cancel keeps those and reads no more.
    std::function<void(DbDataSet &, quint64 position, bool &cancel)> OnFetchProgress;
    // Before the buffer is written; raising refuses the post (an EDatabaseError goes to
    // OnPostError, as a refusal of the server's does).
    std::function<void(DbDataSet &)> BeforePost;
    std::function<void(DbDataSet &)> BeforeCancel;
    std::function<void(DbDataSet &)> AfterCancel;
    std::function<void(DbDataSet &)> AfterInsert;
    using ErrorEvent = std::function<void(DbDataSet &, const EDatabaseError &, DbDataAction &)>;
    ErrorEvent OnPostError;
    ErrorEvent OnEditError;
    ErrorEvent OnDeleteError;
    // With Filtered on: whether the record that the fields read now passes (besides Filter()).
    std::function<bool(DbDataSet &)> OnFilterRecord;

    // Open() raises when the source refuses; the data set is closed then.
    void Open();
    // Drops an unposted edit without events.
    void Close();
    bool Active() const { return m_active; }
    DbDataSetState State() const { return m_state; }
    bool IsEditing() const { return m_state == DbDataSetState::Edit || m_state == DbDataSetState::Insert; }

    int FieldCount() const { return int(m_fields.size()); }
    // Raises EDatabaseError for an index out of range.
    DbField *Field(int index) const;
    // Compared without regard to case; nullptr when there is none.
    DbField *FindField(const QString &name) const;
    // Raises EDatabaseError when there is none.
    DbField &FieldByName(const QString &name) const;

    // Set only while the data set is closed (else EDatabaseError); see above.
    bool UniDirectional() const { return m_uniDirectional; }
    void SetUniDirectional(bool value);

    int RecordCount() const { return int(ViewOrder().size()); }
    bool IsEmpty() const { return ViewOrder().empty(); }
    int RecNo() const { return IsEmpty() ? 0 : int(m_passed) + m_cursor + 1; }
    void SetRecNo(int recNo);
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }

    // Records the source holds beyond those read so far.
    bool CanFetchMore() const { return m_active && DoCanFetchMore(); }
    // Reads up to count more records; the number read.
    int FetchMore(int count);
    void FetchAll();
    // The failure that ended the reading of the source before its end (the connection lost, the
    // statement killed), until the next Open: the records read before it stay, but they are not
    // the whole source. What would take their end for the end of the data raises it again
    // instead (Next() past the last of them, Last(), FetchAll(), a Locate that finds nothing).
    const EDatabaseError *FetchError() const { return m_fetchError.get(); }
    // Raises the failure above, saying how many records were read before it; nothing without one.
    void CheckFetchComplete() const;

    DbBookmark GetBookmark() const;
    // Raises EDatabaseError for a bookmark whose record is gone or filtered out.
    void GotoBookmark(const DbBookmark &bookmark);
    bool BookmarkValid(const DbBookmark &bookmark) const { return FindBookmark(bookmark) >= 0; }

    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    int AddListener(std::function<void(const DbDataNotice &)> listener);
    void RemoveListener(int id);

    // A read-only data set refuses every edit.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // Open, not read-only, and its source takes edits.
    bool CanModify() const { return m_active && !m_readOnly && !m_uniDirectional && DoCanModify(); }
    // A field was set since Edit or Insert.
    bool Modified() const { return m_modified; }
    // Each answers false when an error handler aborted it (see above).
    bool Edit();
    bool Insert();
    bool Append();
    bool Post();
    void Cancel();
    bool Delete();
    // Posts a modified buffer, drops an unmodified one; false when the post was aborted.
    bool CheckBrowseMode();
    // A field of the current record as it stands (in the edit buffer while editing): its value and
    // whether it was set. RestoreField puts it back into the buffer of the same edit, so that a
    // control can undo what was typed into it; the buffer stays modified only when another field
    // was set.
    struct FieldState {
        int Field = -1;
        DbValue Value;
        bool Assigned = false;
    };
    FieldState SaveField(int field) const;
    void RestoreField(const FieldState &state);
    // Reads the records from the source again, keeping filter, sort and (as far as it can) the
    // current record.
    virtual void Refresh();

    // A condition on the fields: a field compared with a literal in the form of an SQL value (=,
    // <>, !=, <, >, <=, >= against 'text', numbers, X'hex' or NULL), IS [NOT] NULL, NOT, AND, OR
    // and parentheses; names bare or in backticks. "= NULL" holds for NULL, "<> NULL"
    // for every other value; any other comparison with NULL does not hold. Text compares exactly,
    // numbers by value, dates and times by time; a literal is never a pattern. An expression that
    // does not read, or names no field of the data set, raises EDatabaseError when it is applied
    // (by SetFiltered, SetFilter while filtered, or Open).
    const QString &Filter() const { return m_filterText; }
    void SetFilter(const QString &filter);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);

    // Orders the records by one field (reading all of them first), or back in the order they came.
    // NULL comes first in ascending order. Open returns to the natural order.
    void SortBy(int field, DbSortOrder order);
    void SortBy(const QString &fieldName, DbSortOrder order) { SortBy(FieldByName(fieldName).Index(), order); }
    int SortField() const { return m_sortField; }
    DbSortOrder SortOrder() const { return m_sortOrder; }

    // Goes to the first record whose fields (names joined by ";") hold the values: one value, or a
    // QVariantList of one per field; an invalid QVariant matches NULL. Whole values are compared,
    // text by case only without dbloCaseInsensitive. False (and no move) when none matches.
    bool Locate(const QString &keyFields, const QVariant &keyValues, unsigned options = 0);

    // Any record's value (0-based visible position); false for NULL. The record being edited
    // gives the edit buffer.
    bool ValueAt(int record, int field, QByteArrayView *value) const;

protected:
    struct Row {
        quint64 Id;
        DbRow Values;
    };

    // Defines the fields (AddField) and adds the first records (AddRow); raises when the source
    // refuses.
    virtual void DoOpen() = 0;
    virtual void DoClose() {}
    virtual bool DoCanModify() const { return false; }
    virtual bool DoCanFetchMore() const { return false; }
    // Adds up to count records through AddRow; the number added. Runs only while DoCanFetchMore.
    virtual int DoFetchMore(int count);
    // Called before Edit, Insert, Append and Delete check CanModify.
    virtual void PrepareModify() {}
    // The values of a new record before the user sets any.
    virtual void InitRecord(std::vector<DbValue> &values) { Q_UNUSED(values); }
    // Writes a record: old is the stored record for an edit, nullptr for an insert; assigned marks
    // the fields that were set. May change values (refreshed from the source). Raises
    // EDatabaseError when the source refuses.
    virtual void DoPost(const DbRow *old, std::vector<DbValue> &values, const std::vector<bool> &assigned);
    virtual void DoDelete(const DbRow &row);

    DbField *AddField(const DbColumn &column, DbFieldType type);
    DbField *AddField(const DbColumn &column) { return AddField(column, DbFieldTypeOf(column)); }
    // Adds a record read from the source after the others; false when the filter hides it.
    bool AddRow(DbRow values);
    // Reports the number of records read so far; true when OnFetchProgress asks to stop.
    bool FetchProgress(quint64 position);
    void Notify(DbDataEvent event, int row = -1, int count = 0);
    // The current record's values and its 0-based visible position.
    const DbRow &CurrentRow() const;
    void FieldPropertyChanged();
    // Removes every record (an edit is dropped); the data set stays open.
    void RemoveAllRecords();
    // The sort to apply again after a new Open (Refresh).
    void RestoreSort(int field, DbSortOrder order);

private:
    friend class DbField;
    friend class DbRecordScope;
    bool CurrentValue(int field, QByteArrayView *value) const;
    void SetFieldValue(int field, const DbValue &value);
    void RequireActive() const;
    void RequireCanModify();
    template <class Fn>
    bool Guard(const ErrorEvent &handler, Fn fn);
    const std::vector<quint32> &ViewOrder() const { return m_ownView ? m_view : m_order; }
    std::vector<quint32> &ViewOrder() { return m_ownView ? m_view : m_order; }
    Row &SlotAt(int record) { return m_rows[ViewOrder()[size_t(record)]]; }
    const Row &SlotAt(int record) const { return m_rows[ViewOrder()[size_t(record)]]; }
    qsizetype FindBookmark(const DbBookmark &bookmark) const;
    void MoveTo(int record);
    bool InsertRecord(bool append);
    void RemoveRecord(int record);
    bool Passes(quint32 slot) const;
    void ApplyView();
    // The visible records were chosen anew: back to the first.
    void ViewChanged();
    void EndEdit();
    void ClearData();
    void RequireBidirectional() const;
    // Frees the record just left and, now and then, the slots of every record passed.
    void ReleasePassed();

    std::vector<std::unique_ptr<DbField>> m_fields;
    // Every record ever added, in slots that never move (a deleted one keeps Id 0 and no values).
    std::vector<Row> m_rows;
    // The live slots in their natural order, and, while filtered or sorted, the visible ones.
    std::vector<quint32> m_order;
    std::vector<quint32> m_view;
    bool m_ownView = false;
    quint64 m_lastRowId = 0;

    bool m_active = false;
    DbDataSetState m_state = DbDataSetState::Inactive;
    int m_cursor = 0;
    bool m_eof = true;
    bool m_bof = true;
    bool m_readOnly = false;
    bool m_uniDirectional = false;
    // Visible records a unidirectional data set has passed and dropped.
    qint64 m_passed = 0;

    std::unique_ptr<EDatabaseError> m_fetchError;
    // Records read from the source since Open.
    quint64 m_added = 0;

    std::vector<DbValue> m_buffer;
    std::vector<bool> m_assigned;
    bool m_modified = false;

    QString m_filterText;
    bool m_filtered = false;
    std::unique_ptr<DbFilterExpression> m_filter;
    int m_sortField = -1;
    DbSortOrder m_sortOrder = DbSortOrder::Natural;

    // What the fields read besides the current record: a record (DbRecordScope) or a slot being
    // filtered.
    mutable int m_readRecord = -1;
    mutable qint64 m_readSlot = -1;

    int m_disableCount = 0;
    bool m_pendingChange = false;
    struct Listener {
        int id;
        std::function<void(const DbDataNotice &)> fn;
    };
    std::vector<Listener> m_listeners;
    int m_nextListener = 1;
};

// While it lives, the fields of the data set read the given record (0-based visible position)
// instead of the current one; views that show many records at once read them so.
class DbRecordScope
{
public:
    DbRecordScope(const DbDataSet &dataSet, int record);
    ~DbRecordScope();
    DbRecordScope(const DbRecordScope &) = delete;
    DbRecordScope &operator=(const DbRecordScope &) = delete;

private:
    const DbDataSet &m_dataSet;
    int m_saved;
};
