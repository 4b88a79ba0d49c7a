/*
 * Keeps records in memory behind a cursor, with an edit buffer, a filter, a sort and notices to
 * listeners. Records live in m_rows and are addressed by slot; m_order lists the slots in natural
 * order, and m_view, in force while m_ownView is set, lists them filtered or sorted. Rows enter
 * through AddRow during DoOpen and DoFetchMore, and changes go out through DoPost and DoDelete.
 * Navigation, sorting and filter changes on an open data set first call CheckBrowseMode, which
 * settles a pending edit and may refuse.
 */
#include "platform/db/DbDataSet.h"

#include "platform/db/DbFilter.h"
#include "platform/db/DbSession.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace {
// Records read at a time when navigation passes the last one read.
constexpr int kFetchStep = 1000;
} // namespace

DbDataSet::DbDataSet() = default;

DbDataSet::~DbDataSet()
{
    // Held-back notices no longer matter, this one does.
    const std::vector<Listener> listeners = m_listeners;
    const DbDataNotice notice{DbDataEvent::Destroyed};
    for (const Listener &l : listeners)
        if (l.fn)
            l.fn(notice);
}

QString DbDataSet::TextOf(QByteArrayView bytes) const
{
    // The values came in the session's character set (a memory data set keeps UTF-8).
    const DbSession *session = Session();
    return session ? session->Decode(bytes) : QString::fromUtf8(bytes);
}

// Fills a string that the caller can use again for the next value. The short way is taken only for
// UTF-8 text, where bytes below 0x80 are ASCII; a single byte of 0x80 or more sends the whole
// value through the other TextOf.
void DbDataSet::TextOf(QByteArrayView bytes, QString &text) const
{
    const DbSession *session = Session();
    const qsizetype n = bytes.size();
    if (n > 0 && (!session || session->TextIsUtf8())) {
        // ASCII, the common case, widened in place.
        const char *d = bytes.data();
        qsizetype i = 0;
        while (i < n && uchar(d[i]) < 0x80)
            ++i;
        if (i == n) {
            text.resize(n);
            char16_t *out = reinterpret_cast<char16_t *>(text.data());
            for (qsizetype k = 0; k < n; ++k)
                out[k] = char16_t(uchar(d[k]));
            return;
        }
    }
    text = TextOf(bytes);
}

QByteArray DbDataSet::BytesOf(const QString &text) const
{
    const DbSession *session = Session();
    return session ? session->Encode(text) : text.toUtf8();
}

// ---- opening and closing --------------------------------------------------------------------

void DbDataSet::Open()
{
    // Reopening starts from a closed data set, so its Closed notice goes out before BeforeOpen
    // runs.
    Close();
    if (BeforeOpen)
        BeforeOpen(*this);
    // A sort does not outlive a reopen; Refresh saves it and puts it back. The filter text and its
    // switch do stay, and the text is parsed again against the new fields.
    m_sortField = -1;
    m_sortOrder = DbSortOrder::Natural;
    try {
        DoOpen();
        // AddRow looks at m_active: rows read by DoOpen go into m_order unchecked and ApplyView
        // filters them together, while rows fetched from here on are checked one by one.
        m_active = true;
        m_state = DbDataSetState::Browse;
        m_filter = m_filtered && !m_filterText.trimmed().isEmpty() ? DbFilterExpression::Parse(m_filterText, *this)
                                                                    : nullptr;
        ApplyView();
        // The filter may hide every record read so far: an empty view is only so at the end of
        // the source.
        while (IsEmpty() && DoCanFetchMore())
            if (DoFetchMore(kFetchStep) == 0)
                break;
    } catch (...) {
        // Listeners have not heard of this open yet, so the data is undone without a Closed notice
        // before the failure goes on to the caller.
        m_active = false;
        m_state = DbDataSetState::Inactive;
        DoClose();
        ClearData();
        throw;
    }
    m_cursor = 0;
    m_bof = true;
    m_eof = IsEmpty();
    Notify(DbDataEvent::Opened);
    if (AfterOpen)
        AfterOpen(*this);
}

void DbDataSet::Close()
{
    // Fields may exist while the data set is not active. They are cleared too, but only a data set
    // that was open sends Closed and runs AfterClose.
    if (!m_active && m_fields.empty())
        return;
    const bool wasActive = m_active;
    m_active = false;
    m_state = DbDataSetState::Inactive;
    DoClose();
    ClearData();
    if (wasActive) {
        Notify(DbDataEvent::Closed);
        if (AfterClose)
            AfterClose(*this);
    }
}

// m_lastRowId is not reset, so a bookmark from before a reopen cannot match a record read later.
// The filter text and the sort settings are left alone as well; Open deals with them.
void DbDataSet::ClearData()
{
    m_fields.clear();
    m_rows.clear();
    m_order.clear();
    m_view.clear();
    m_ownView = false;
    m_filter.reset();
    m_buffer.clear();
    m_assigned.clear();
    m_modified = false;
    m_cursor = 0;
    m_passed = 0;
    m_eof = m_bof = true;
    m_fetchError.reset();
    m_added = 0;
}

void DbDataSet::SetUniDirectional(bool value)
{
    if (value == m_uniDirectional)
        return;
    // ReleasePassed may already have freed records, so the direction is fixed while the data set
    // is open.
    if (m_active)
        throw EDatabaseError(QStringLiteral("Cannot change the direction of an open data set"));
    m_uniDirectional = value;
}

void DbDataSet::RequireBidirectional() const
{
    if (m_uniDirectional)
        throw EDatabaseError(QStringLiteral("Operation not allowed on a unidirectional data set"));
}

// Next calls this after moving on, so m_cursor is at least 1 and the record before it is the one
// just passed. Its values are freed at once, its slot only at the next compaction.
void DbDataSet::ReleasePassed()
{
    // Compacting costs the records held, so it waits until this many have been passed.
    constexpr int kCompactAfter = 256;
    const std::vector<quint32> &view = ViewOrder();
    m_rows[view[size_t(m_cursor - 1)]].Values = DbRow();
    if (m_cursor < kCompactAfter)
        return;
    // Slots are indexes into m_rows, so dropping the front lowers each slot kept by the same
    // amount. With a filter that shows only even slots, cursor 256 stands on slot 512: 512 rows
    // go, slot 512 becomes 0, and m_passed grows by 256, the number of records shown.
    const quint32 first = view[size_t(m_cursor)];
    m_rows.erase(m_rows.begin(), m_rows.begin() + first);
    const auto shift = [first](std::vector<quint32> &list) {
        list.erase(std::remove_if(list.begin(), list.end(), [first](quint32 s) { return s < first; }), list.end());
        for (quint32 &s : list)
            s -= first;
    };
    shift(m_order);
    if (m_ownView)
        shift(m_view);
    // The sum of m_passed and m_cursor stays the same, so the count of records gone by is not
    // lost.
    m_passed += m_cursor;
    m_cursor = 0;
}

void DbDataSet::RequireActive() const
{
    if (!m_active)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed data set"));
}

DbField *DbDataSet::AddField(const DbColumn &column, DbFieldType type)
{
    // The index is taken before the push, so it equals the field's place in m_fields, in the rows
    // and in the edit buffer.
    m_fields.push_back(std::unique_ptr<DbField>(new DbField(this, FieldCount(), column, type)));
    return m_fields.back().get();
}

// Answers whether the record shows. While m_order itself is the view, joining it is enough.
// m_added counts hidden records too, since CheckFetchComplete reports how many were read.
bool DbDataSet::AddRow(DbRow values)
{
    const quint32 slot = quint32(m_rows.size());
    m_rows.push_back(Row{++m_lastRowId, std::move(values)});
    m_order.push_back(slot);
    ++m_added;
    if (!m_active || !m_ownView)
        return true;
    if (!Passes(slot))
        return false;
    // A sorted view holds every record already (SortBy reads them all), so new ones go last.
    m_view.push_back(slot);
    return true;
}

// True asks the reading code to stop; without a handler the reading goes on.
bool DbDataSet::FetchProgress(quint64 position)
{
    bool cancel = false;
    if (OnFetchProgress)
        OnFetchProgress(*this, position, cancel);
    return cancel;
}

// Enough for a data set that has all its records after DoOpen; the 0 also ends the loops that
// fetch.
int DbDataSet::DoFetchMore(int count)
{
    Q_UNUSED(count);
    return 0;
}

int DbDataSet::FetchMore(int count)
{
    if (!CanFetchMore() || count <= 0)
        return 0;
    // RecordCount is that of the view, so the notice covers just the records that pass the filter:
    // if 1000 are read and 40 show, RowsInserted names 40 rows from this index on, and no notice
    // is sent when all are hidden.
    const int before = RecordCount();
    int added = 0;
    try {
        added = DoFetchMore(count);
    } catch (const EDatabaseError &e) {
        // The records read before the failure stay, marked as not the whole source.
        m_fetchError = std::make_unique<EDatabaseError>(e);
        if (RecordCount() > before)
            Notify(DbDataEvent::RowsInserted, before, RecordCount() - before);
        throw;
    }
    if (RecordCount() > before)
        Notify(DbDataEvent::RowsInserted, before, RecordCount() - before);
    return added;
}

void DbDataSet::FetchAll()
{
    // A read that fails now raises from FetchMore; one that failed in an earlier call raises from
    // CheckFetchComplete. Either way a caller does not take a cut-off set for the whole source.
    while (CanFetchMore())
        if (FetchMore(std::numeric_limits<int>::max()) == 0)
            break;
    CheckFetchComplete();
}

void DbDataSet::CheckFetchComplete() const
{
    if (!m_fetchError)
        return;
    // The stored failure is raised again with its error number and SQLSTATE, so handlers can tell
    // it apart as they could the first time.
    throw EDatabaseError(QStringLiteral("%1\nThe rows after the first %2 could not be read.")
                             .arg(m_fetchError->Message())
                             .arg(m_added),
                         m_fetchError->ErrorCode(), m_fetchError->SqlState());
}

// ---- fields ---------------------------------------------------------------------------------

DbField *DbDataSet::Field(int index) const
{
    // Other methods also call this purely as a range check and ignore the answer.
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(index));
    return m_fields[size_t(index)].get();
}

DbField *DbDataSet::FindField(const QString &name) const
{
    // The first match wins, so a second column whose name differs only in case, or not at all, is
    // reached by index alone.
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

void DbDataSet::FieldPropertyChanged()
{
    if (m_active)
        Notify(DbDataEvent::FieldsChanged);
}

// Chooses the record that a field reads from: the slot under test while OnFilterRecord runs, else
// the record of a DbRecordScope, else the cursor. Answers false for null.
bool DbDataSet::CurrentValue(int field, QByteArrayView *value) const
{
    // A slot under test may have no place in the view, so it is read straight from m_rows, past
    // the edit buffer.
    if (m_readSlot >= 0) {
        Field(field);
        const DbRow &row = m_rows[size_t(m_readSlot)].Values;
        *value = row.Value(field);
        return !row.IsNull(field);
    }
    return ValueAt(m_readRecord >= 0 ? m_readRecord : m_cursor, field, value);
}

// The bytes point into the edit buffer or the stored row, so they hold only until that record
// changes or the rows move.
bool DbDataSet::ValueAt(int record, int field, QByteArrayView *value) const
{
    if (record < 0 || record >= RecordCount())
        throw EDatabaseError(QStringLiteral("The data set has no current record"));
    if (record != m_cursor)
        RequireBidirectional();
    Field(field);
    // The record being edited shows its new values here, while the stored row keeps the old ones
    // until Post.
    if (IsEditing() && record == m_cursor) {
        const DbValue &v = m_buffer[size_t(field)];
        *value = v ? QByteArrayView(*v) : QByteArrayView();
        return v.has_value();
    }
    const DbRow &row = SlotAt(record).Values;
    *value = row.Value(field);
    return !row.IsNull(field);
}

// Answers the stored row even during an edit. Edit fills the buffer from it, and Delete hands it
// to DoDelete, so the source gets the values it knows.
const DbRow &DbDataSet::CurrentRow() const
{
    if (!m_active || IsEmpty())
        throw EDatabaseError(QStringLiteral("The data set has no current record"));
    return SlotAt(m_cursor).Values;
}

// ---- navigation -----------------------------------------------------------------------------

void DbDataSet::MoveTo(int record)
{
    // The range is the caller's concern, and so are m_bof and m_eof: they must be set first,
    // because listeners run inside Notify and may read them.
    m_cursor = record;
    Notify(DbDataEvent::Scrolled);
}

void DbDataSet::SetRecNo(int recNo)
{
    if (!m_active)
        return;
    if (m_uniDirectional) {
        // Records behind the cursor are freed, so going back raises.
        if (recNo < RecNo())
            RequireBidirectional();
        while (RecNo() < recNo && !m_eof)
            Next();
        return;
    }
    // Taken before CheckBrowseMode, which may drop an untouched new record. With a new one at
    // index 2 among 6 records, asking for record 5 means index 4; once the new one is gone that
    // record is at index 3, so recNo becomes 4.
    const bool inserting = m_state == DbDataSetState::Insert;
    const int before = RecordCount(), from = m_cursor;
    if (!CheckBrowseMode())
        return;
    // A new record that was dropped no longer stands before the one asked for.
    if (inserting && RecordCount() < before && recNo - 1 > from)
        --recNo;
    while (recNo > RecordCount() && CanFetchMore())
        if (FetchMore(kFetchStep) == 0)
            break;
    if (IsEmpty())
        return;
    m_bof = m_eof = false;
    // A number past the end of the source lands on the last record, one below 1 on the first.
    MoveTo(std::clamp(recNo - 1, 0, RecordCount() - 1));
}

void DbDataSet::First()
{
    if (!m_active || !CheckBrowseMode())
        return;
    // A unidirectional data set may still be asked for its first record while it stands there.
    if (m_passed > 0 || m_cursor > 0)
        RequireBidirectional();
    m_bof = true;
    m_eof = IsEmpty();
    MoveTo(0);
}

void DbDataSet::Next()
{
    if (!m_active || !CheckBrowseMode())
        return;
    // Records the filter hides are read past until one shows or the source ends.
    while (m_cursor + 1 >= RecordCount() && CanFetchMore())
        if (FetchMore(kFetchStep) == 0)
            break;
    m_bof = false;
    if (m_cursor + 1 < RecordCount()) {
        m_eof = false;
        MoveTo(m_cursor + 1);
        if (m_uniDirectional)
            ReleasePassed();
    } else {
        // A read that failed is not the end of the data.
        CheckFetchComplete();
        // The cursor stays on the last record and only the flag changes, without a Scrolled
        // notice.
        m_eof = true;
    }
}

void DbDataSet::Prior()
{
    RequireBidirectional();
    if (!m_active || !CheckBrowseMode())
        return;
    m_eof = false;
    if (m_cursor > 0) {
        m_bof = false;
        MoveTo(m_cursor - 1);
    } else {
        m_bof = true;
    }
}

void DbDataSet::Last()
{
    RequireBidirectional();
    if (!m_active || !CheckBrowseMode())
        return;
    // The last record is known only once the source has been read to its end.
    FetchAll();
    m_eof = true;
    m_bof = IsEmpty();
    MoveTo(std::max(0, RecordCount() - 1));
}

DbBookmark DbDataSet::GetBookmark() const
{
    RequireBidirectional();
    if (!m_active || IsEmpty())
        return DbBookmark();
    // The index is just a hint for FindBookmark; the id decides, so the bookmark survives sorting
    // and the removal of other records.
    return DbBookmark{SlotAt(m_cursor).Id, m_cursor};
}

qsizetype DbDataSet::FindBookmark(const DbBookmark &bookmark) const
{
    if (!bookmark.IsValid())
        return -1;
    // The hint is tried first and costs one comparison; if records have moved, the view is
    // searched from the front. A record that was deleted, or that the filter hides, gives -1.
    const std::vector<quint32> &view = ViewOrder();
    if (bookmark.Hint >= 0 && bookmark.Hint < qsizetype(view.size()) && m_rows[view[size_t(bookmark.Hint)]].Id == bookmark.Id)
        return bookmark.Hint;
    for (size_t i = 0; i < view.size(); ++i)
        if (m_rows[view[i]].Id == bookmark.Id)
            return qsizetype(i);
    return -1;
}

void DbDataSet::GotoBookmark(const DbBookmark &bookmark)
{
    RequireBidirectional();
    RequireActive();
    if (!CheckBrowseMode())
        return;
    const qsizetype i = FindBookmark(bookmark);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Record not found"));
    m_bof = m_eof = false;
    MoveTo(int(i));
}

// ---- linked controls ------------------------------------------------------------------------

void DbDataSet::EnableControls()
{
    // Calls beyond the matching disables are ignored, so the count cannot go below zero.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && m_pendingChange) {
        // One DataChanged stands for the notices held back meanwhile, so listeners have to reread
        // their data on it. The flag is cleared first, since a listener may disable the controls
        // again.
        m_pendingChange = false;
        Notify(DbDataEvent::DataChanged);
    }
}

int DbDataSet::AddListener(std::function<void(const DbDataNotice &)> listener)
{
    // Ids are not used again, so removing one twice cannot hit a later listener.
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

void DbDataSet::Notify(DbDataEvent event, int row, int count)
{
    // The event and its rows are not kept, just the fact that something changed.
    if (m_disableCount > 0) {
        m_pendingChange = true;
        return;
    }
    // A copy, since listeners may add or remove listeners while they are being called.
    const std::vector<Listener> listeners = m_listeners;
    const DbDataNotice notice{event, row, count};
    for (const Listener &l : listeners)
        if (l.fn)
            l.fn(notice);
}

// ---- editing --------------------------------------------------------------------------------

void DbDataSet::SetReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    if (m_active)
        Notify(DbDataEvent::StateChanged, m_cursor, 1);
}

void DbDataSet::RequireCanModify()
{
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only data set"));
}

// Runs one step of an edit and lets the handler decide about a database error. With no handler, or
// with the action left at Fail, the error goes on to the caller; another action gives false, and
// the calling method then gives up with false too. Other kinds of exception pass the handler by.
template <class Fn>
bool DbDataSet::Guard(const ErrorEvent &handler, Fn fn)
{
    try {
        fn();
        return true;
    } catch (const EDatabaseError &e) {
        DbDataAction action = DbDataAction::Fail;
        if (handler)
            handler(*this, e, action);
        if (action == DbDataAction::Fail)
            throw;
        return false;
    }
}

void DbDataSet::SetFieldValue(int field, const DbValue &value)
{
    RequireActive();
    DbField *f = Field(field);
    if (!IsEditing())
        throw EDatabaseError(QStringLiteral("The data set is not in edit or insert mode"));
    if (f->ReadOnly())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f->FieldName()));
    // Only the buffer changes. The mark in m_assigned tells DoPost which fields were set, even if
    // to the value they already had.
    m_buffer[size_t(field)] = value;
    m_assigned[size_t(field)] = true;
    m_modified = true;
    Notify(DbDataEvent::RecordChanged, m_cursor, 1);
}

bool DbDataSet::Edit()
{
    RequireActive();
    if (IsEditing())
        return true;
    // Without a record to edit, a new one is started instead.
    if (IsEmpty())
        return Insert();
    if (!Guard(OnEditError, [this] {
            PrepareModify();
            RequireCanModify();
        }))
        return false;
    // Editing works on a copy, so Cancel only has to drop it.
    m_buffer = CurrentRow().Values();
    m_assigned.assign(size_t(FieldCount()), false);
    m_modified = false;
    m_state = DbDataSetState::Edit;
    Notify(DbDataEvent::StateChanged, m_cursor, 1);
    return true;
}

bool DbDataSet::Insert()
{
    return InsertRecord(false);
}

bool DbDataSet::Append()
{
    return InsertRecord(true);
}

bool DbDataSet::InsertRecord(bool append)
{
    RequireActive();
    if (!CheckBrowseMode())
        return false;
    if (!Guard(OnEditError, [this] {
            PrepareModify();
            RequireCanModify();
        }))
        return false;
    // Records still unread would otherwise come in after the appended one.
    if (append)
        FetchAll();
    const int count = RecordCount();
    const int record = append || count == 0 ? count : m_cursor;
    // Sent before the lists change, with RowsInserted after, which is the order in which a Qt item
    // model has to announce new rows.
    Notify(DbDataEvent::RowsInserting, record, 1);
    // The row is stored at the end of m_rows whatever its place; m_order and m_view decide where
    // it appears. It joins the view without the filter being asked.
    const quint32 slot = quint32(m_rows.size());
    m_rows.push_back(Row{++m_lastRowId, DbRow::Nulls(FieldCount())});
    if (record >= count) {
        m_order.push_back(slot);
        if (m_ownView)
            m_view.push_back(slot);
    } else if (!m_ownView) {
        m_order.insert(m_order.begin() + record, slot);
    } else {
        // In natural order the new record stands before the one it was inserted before.
        m_order.insert(std::find(m_order.begin(), m_order.end(), m_view[size_t(record)]), slot);
        m_view.insert(m_view.begin() + record, slot);
    }
    m_cursor = record;
    m_bof = m_eof = false;
    m_buffer.assign(size_t(FieldCount()), std::nullopt);
    // Starting values do not count as changes: m_modified is false afterwards, so CheckBrowseMode
    // drops a new record that nobody touched.
    InitRecord(m_buffer);
    m_assigned.assign(size_t(FieldCount()), false);
    m_modified = false;
    m_state = DbDataSetState::Insert;
    Notify(DbDataEvent::RowsInserted, record, 1);
    Notify(DbDataEvent::StateChanged, record, 1);
    Notify(DbDataEvent::Scrolled);
    // Runs last, with the state already Insert, so the handler can set field values.
    if (AfterInsert)
        AfterInsert(*this);
    return true;
}

void DbDataSet::EndEdit()
{
    m_state = DbDataSetState::Browse;
    m_buffer.clear();
    m_assigned.clear();
    m_modified = false;
}

bool DbDataSet::Post()
{
    RequireActive();
    if (!IsEditing())
        return true;
    const bool inserting = m_state == DbDataSetState::Insert;
    // A copy: writing may read further records, which moves the stored ones.
    const DbRow old = inserting ? DbRow() : SlotAt(m_cursor).Values;
    std::vector<DbValue> values;
    // A value BeforePost refuses is refused as the server's refusals are.
    if (!Guard(OnPostError, [&] {
            if (BeforePost)
                BeforePost(*this);
            // Copied after BeforePost, which may still set fields. DoPost gets the copy by
            // reference, and what it leaves there is what gets stored; a refusal leaves m_buffer
            // and the edit in place.
            values = m_buffer;
            // A null old row tells DoPost to add a record instead of changing one.
            DoPost(inserting ? nullptr : &old, values, m_assigned);
        }))
        return false;
    // The record keeps its place even if its new values no longer fit the filter or the sort,
    // until the view is next rebuilt.
    SlotAt(m_cursor).Values = DbRow(values);
    // Editing ends before the notices, so that listeners read the stored row.
    EndEdit();
    Notify(DbDataEvent::RecordChanged, m_cursor, 1);
    Notify(DbDataEvent::StateChanged, m_cursor, 1);
    return true;
}

void DbDataSet::Cancel()
{
    if (!IsEditing())
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    const bool inserting = m_state == DbDataSetState::Insert;
    // BeforeCancel could still read the edited values; from here on reads give the stored row.
    EndEdit();
    const int record = m_cursor;
    if (inserting) {
        RemoveRecord(record);
    } else {
        Notify(DbDataEvent::RecordChanged, record, 1);
    }
    Notify(DbDataEvent::StateChanged, m_cursor, 1);
    // Removing the new record may have put the cursor on another one.
    if (inserting)
        Notify(DbDataEvent::Scrolled);
    if (AfterCancel)
        AfterCancel(*this);
}

bool DbDataSet::Delete()
{
    RequireActive();
    // A record that was never posted is unknown to the source, so DoDelete has no part in this.
    if (m_state == DbDataSetState::Insert) {
        Cancel();
        return true;
    }
    if (IsEmpty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty data set"));
    if (!Guard(OnDeleteError, [this] {
            PrepareModify();
            RequireCanModify();
            // A copy, so that the values last through DoDelete even if the stored rows change.
            const DbRow row = CurrentRow();
            DoDelete(row);
        }))
        return false;
    // An edit in progress is dropped only after the source has accepted the delete; a refusal
    // leaves it open.
    const bool editing = IsEditing();
    if (editing)
        EndEdit();
    RemoveRecord(m_cursor);
    if (editing)
        Notify(DbDataEvent::StateChanged, m_cursor, 1);
    Notify(DbDataEvent::Scrolled);
    return true;
}

void DbDataSet::RemoveRecord(int record)
{
    Notify(DbDataEvent::RowsRemoving, record, 1);
    const quint32 slot = ViewOrder()[size_t(record)];
    if (m_ownView) {
        m_view.erase(m_view.begin() + record);
        m_order.erase(std::find(m_order.begin(), m_order.end(), slot));
    } else {
        m_order.erase(m_order.begin() + record);
    }
    // The slot is emptied but stays, because erasing it would shift the slots that m_order and
    // m_view refer to.
    m_rows[slot] = Row{0, DbRow()};
    // The cursor lands on the record that followed, or on the new last one: removing index 4 of 5
    // gives 3.
    m_cursor = std::clamp(record, 0, std::max(0, RecordCount() - 1));
    if (IsEmpty())
        m_bof = m_eof = true;
    Notify(DbDataEvent::RowsRemoved, record, 1);
}

void DbDataSet::RemoveAllRecords()
{
    // The edit is dropped without the cancel events; ViewChanged then sends one DataChanged for
    // the whole change.
    if (IsEditing())
        EndEdit();
    m_rows.clear();
    m_order.clear();
    m_view.clear();
    m_passed = 0;
    ViewChanged();
}

// Together with RestoreField, lets a caller put a single field back, both its value and its
// assigned mark. Outside an edit the stored value is taken, and an empty data set gives a state
// without one.
DbDataSet::FieldState DbDataSet::SaveField(int field) const
{
    RequireActive();
    FieldState state;
    state.Field = Field(field)->Index();
    if (IsEditing()) {
        state.Value = m_buffer[size_t(field)];
        state.Assigned = m_assigned[size_t(field)];
    } else if (!IsEmpty()) {
        state.Value = CurrentRow().Get(field);
    }
    return state;
}

void DbDataSet::RestoreField(const FieldState &state)
{
    // A state that no longer fits is ignored without an error.
    if (!m_active || !IsEditing() || state.Field < 0 || state.Field >= FieldCount())
        return;
    m_buffer[size_t(state.Field)] = state.Value;
    m_assigned[size_t(state.Field)] = state.Assigned;
    // A field is marked assigned exactly when it was set, so the buffer is modified when any is.
    m_modified = std::find(m_assigned.begin(), m_assigned.end(), true) != m_assigned.end();
    Notify(DbDataEvent::RecordChanged, m_cursor, 1);
}

// Ends an edit before the cursor or the view changes: a modified record is posted, an untouched
// one cancelled, which removes it if it is new. False means the edit is still open and the caller
// must not go on. After true the record count and the cursor may have changed, so callers read
// them again.
bool DbDataSet::CheckBrowseMode()
{
    if (!IsEditing())
        return true;
    if (m_modified)
        return Post();
    Cancel();
    return true;
}

// The base class has no source to write to; a data set that allows changes has to replace this and
// DoDelete.
void DbDataSet::DoPost(const DbRow *old, std::vector<DbValue> &values, const std::vector<bool> &assigned)
{
    Q_UNUSED(old);
    Q_UNUSED(values);
    Q_UNUSED(assigned);
    throw EDatabaseError(QStringLiteral("Cannot modify a read-only data set"));
}

void DbDataSet::DoDelete(const DbRow &row)
{
    Q_UNUSED(row);
    throw EDatabaseError(QStringLiteral("Cannot modify a read-only data set"));
}

void DbDataSet::Refresh()
{
    RequireActive();
    if (!CheckBrowseMode())
        return;
    // Saved because Open resets both. The sort goes back before the position, since the number
    // counts in sorted order. It is the number that is restored, which may now belong to another
    // record.
    const int recNo = RecNo(), sortField = m_sortField;
    const DbSortOrder order = m_sortOrder;
    Open();
    RestoreSort(sortField, order);
    if (recNo > 0)
        SetRecNo(recNo);
}

void DbDataSet::RestoreSort(int field, DbSortOrder order)
{
    // The reopened source may have fewer fields; the records then stay in natural order.
    if (order != DbSortOrder::Natural && field >= 0 && field < FieldCount())
        SortBy(field, order);
}

// ---- filter, sort, locate -------------------------------------------------------------------

bool DbDataSet::Passes(quint32 slot) const
{
    // Both filters have to agree. The parsed one is tried first, so OnFilterRecord is asked only
    // about records that satisfy it.
    if (!m_filtered)
        return true;
    if (m_filter && !m_filter->Matches(m_rows[slot].Values))
        return false;
    if (OnFilterRecord) {
        // While m_readSlot is set, CurrentValue reads this slot, so the handler sees the tested
        // record as the current one. The old value is put back even after an exception, or later
        // reads would stay on this slot.
        const qint64 saved = m_readSlot;
        m_readSlot = slot;
        bool pass = false;
        try {
            pass = OnFilterRecord(const_cast<DbDataSet &>(*this));
        } catch (...) {
            m_readSlot = saved;
            throw;
        }
        m_readSlot = saved;
        return pass;
    }
    return true;
}

void DbDataSet::ApplyView()
{
    const bool filter = m_filtered && (m_filter || OnFilterRecord);
    const bool sort = m_sortOrder != DbSortOrder::Natural && m_sortField >= 0 && m_sortField < FieldCount();
    m_view.clear();
    m_ownView = false;
    // With m_ownView false, m_order serves as the view and no second list is kept.
    if (!filter && !sort) {
        m_view.shrink_to_fit();
        return;
    }
    m_view.reserve(m_order.size());
    for (quint32 slot : m_order)
        if (!filter || Passes(slot))
            m_view.push_back(slot);
    if (sort) {
        const DbField &field = *m_fields[size_t(m_sortField)];
        const int f = m_sortField;
        const int sign = m_sortOrder == DbSortOrder::Descending ? -1 : 1;
        const DbFieldType type = field.DataType();
        const bool text = type == DbFieldType::String || type == DbFieldType::Memo || type == DbFieldType::Unknown;
        if (text) {
            // Text is decoded once, not at every comparison.
            std::vector<QString> keys(m_rows.size());
            // Keys are placed by slot, because slots are what the comparison is given.
            for (quint32 slot : m_view)
                if (!m_rows[slot].Values.IsNull(f))
                    keys[slot] = TextOf(m_rows[slot].Values.Value(f));
            // Nulls come before values in ascending order and after them in descending. Texts that
            // differ only in case are ordered by the second comparison. The sign flips the result
            // instead of reversing the list, so equal records keep their natural order in both
            // directions.
            std::stable_sort(m_view.begin(), m_view.end(), [&](quint32 a, quint32 b) {
                const bool na = m_rows[a].Values.IsNull(f), nb = m_rows[b].Values.IsNull(f);
                int c;
                if (na || nb) {
                    c = na == nb ? 0 : na ? -1 : 1;
                } else {
                    c = keys[a].compare(keys[b], Qt::CaseInsensitive);
                    if (c == 0)
                        c = keys[a].compare(keys[b], Qt::CaseSensitive);
                }
                return sign * c < 0;
            });
        } else {
            std::stable_sort(m_view.begin(), m_view.end(), [&](quint32 a, quint32 b) {
                const DbRow &ra = m_rows[a].Values, &rb = m_rows[b].Values;
                const QByteArrayView va = ra.Value(f), vb = rb.Value(f);
                // A null value is passed as a null pointer, which keeps it apart from an empty
                // one.
                return sign * DbCompareValues(field, ra.IsNull(f) ? nullptr : &va, rb.IsNull(f) ? nullptr : &vb) < 0;
            });
        }
    }
    // Set last: if a filter handler raises above, the half-built m_view is not in force.
    m_ownView = true;
}

// An index into the old view means nothing in the new one, so the cursor starts again at the first
// record.
void DbDataSet::ViewChanged()
{
    ApplyView();
    m_cursor = 0;
    m_bof = true;
    m_eof = IsEmpty();
    Notify(DbDataEvent::DataChanged);
}

void DbDataSet::SetFilter(const QString &filter)
{
    if (filter == m_filterText)
        return;
    // With no filtered view to rebuild, the text is just stored; it is parsed when the data set
    // opens or the filter is switched on.
    if (!m_active || !m_filtered) {
        m_filterText = filter;
        return;
    }
    RequireBidirectional(); // a new view starts again at the first record
    if (!CheckBrowseMode())
        return;
    // Read first, so that a filter that does not read leaves the records as they were.
    std::unique_ptr<DbFilterExpression> parsed =
        filter.trimmed().isEmpty() ? nullptr : DbFilterExpression::Parse(filter, *this);
    m_filterText = filter;
    m_filter = std::move(parsed);
    ViewChanged();
}

void DbDataSet::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (!m_active) {
        m_filtered = filtered;
        return;
    }
    RequireBidirectional();
    if (!CheckBrowseMode())
        return;
    // Parsed while m_filtered still has its old value, so a text that does not read leaves the
    // switch as it was.
    std::unique_ptr<DbFilterExpression> parsed =
        filtered && !m_filterText.trimmed().isEmpty() ? DbFilterExpression::Parse(m_filterText, *this) : nullptr;
    m_filtered = filtered;
    m_filter = std::move(parsed);
    ViewChanged();
}

void DbDataSet::SortBy(int field, DbSortOrder order)
{
    RequireBidirectional();
    RequireActive();
    if (order != DbSortOrder::Natural)
        Field(field);
    if (!CheckBrowseMode())
        return;
    // A sort over part of the records would no longer hold once more came in.
    if (order != DbSortOrder::Natural)
        FetchAll();
    // The slot identifies the record across the rebuild, as ApplyView leaves m_rows alone. It is
    // taken after CheckBrowseMode and FetchAll, which can change what is current. Since 0 is also
    // a valid slot, hadRecord tells whether there was a record at all.
    const quint32 current = IsEmpty() ? 0 : ViewOrder()[size_t(m_cursor)];
    const bool hadRecord = !IsEmpty();
    m_sortField = order == DbSortOrder::Natural ? -1 : field;
    m_sortOrder = order;
    ApplyView();
    // The current record stays current in its new place.
    const std::vector<quint32> &view = ViewOrder();
    const auto it = hadRecord ? std::find(view.begin(), view.end(), current) : view.end();
    m_cursor = it == view.end() ? 0 : int(it - view.begin());
    m_bof = m_cursor == 0;
    m_eof = IsEmpty();
    Notify(DbDataEvent::DataChanged);
}

// Searches from the first record, not from the cursor, and fetches as it goes. Semicolons separate
// the key fields: "id;name" takes a list of two values, "id" a single value or a list of one. When
// nothing matches, the search itself does not move the cursor.
bool DbDataSet::Locate(const QString &keyFields, const QVariant &keyValues, unsigned options)
{
    RequireBidirectional();
    RequireActive();
    std::vector<const DbField *> fields;
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.push_back(&FieldByName(name.trimmed()));
    if (fields.empty())
        return false;
    QVariantList values;
    if (fields.size() == 1)
        values << (keyValues.typeId() == QMetaType::QVariantList && keyValues.toList().size() == 1 ? keyValues.toList().first()
                                                                                                   : keyValues);
    else
        values = keyValues.toList();
    if (values.size() != qsizetype(fields.size()))
        throw EDatabaseError(QStringLiteral("Locate needs %1 values").arg(fields.size()));
    // Keys are encoded into the stored form once, ahead of the loop, and before CheckBrowseMode,
    // so arguments that do not fit leave an open edit alone.
    std::vector<DbValue> keys;
    try {
        for (size_t i = 0; i < fields.size(); ++i)
            keys.push_back(fields[i]->Encode(values[qsizetype(i)]));
    } catch (const EConvertError &) {
        return false; // a value that no record of the field can hold
    }
    if (!CheckBrowseMode())
        return false;
    const Qt::CaseSensitivity cs = options & dbloCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int record = 0;; ++record) {
        // A loop, because the filter may hide all the records of one step.
        while (record >= RecordCount() && CanFetchMore())
            if (FetchMore(kFetchStep) == 0)
                break;
        if (record >= RecordCount()) {
            // Not found among the records read: the rest may hold it.
            CheckFetchComplete();
            return false;
        }
        bool match = true;
        for (size_t i = 0; i < fields.size() && match; ++i) {
            QByteArrayView v;
            const bool notNull = ValueAt(record, fields[i]->Index(), &v);
            const QByteArrayView k = keys[i] ? QByteArrayView(*keys[i]) : QByteArrayView();
            match = DbCompareValues(*fields[i], notNull ? &v : nullptr, keys[i] ? &k : nullptr, cs) == 0;
        }
        if (match) {
            m_bof = m_eof = false;
            MoveTo(record);
            return true;
        }
    }
}

// ---- reading another record -----------------------------------------------------------------

DbRecordScope::DbRecordScope(const DbDataSet &dataSet, int record) : m_dataSet(dataSet), m_saved(dataSet.m_readRecord)
{
    // Reads through CurrentValue now go to this index of the view, while the cursor stays and no
    // notice is sent. The view should not change during the scope, as the index would then mean
    // another record.
    m_dataSet.m_readRecord = record;
}

DbRecordScope::~DbRecordScope()
{
    // The earlier value goes back instead of a fixed one, so scopes can nest as long as they end
    // in reverse order.
    m_dataSet.m_readRecord = m_saved;
}
