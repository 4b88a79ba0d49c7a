/*
 * Shows a data set's records to Qt views and carries their edits, moves and sorting back to it.
 * The model stores no values: it keeps a row count and the indexes of the visible fields, and
 * reads each cell from the data set when asked. Requests such as setData or removeRows act on the
 * data set, whose notices come back through OnNotice, where the count changes and the views are
 * told. m_syncing marks the stretches in which a view's change of current row must not move the
 * cursor. Requests that alter the data set run through Try, which turns exceptions into
 * errorOccurred.
 */
#include "platform/db/DbTableModel.h"

#include "platform/db/DbDataSet.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>

namespace {
// Longer texts are cut for display: a view draws one line of a cell, not megabytes.
constexpr qsizetype kDisplayLimit = 4096;
} // namespace

DbTableModel::DbTableModel(DbDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent)
{
    SetDataSet(dataSet);
}

DbTableModel::~DbTableModel()
{
    // The listener captures this model, so it has to go first. A data set destroyed earlier has
    // already cleared m_dataSet through its Destroyed notice.
    if (m_dataSet)
        m_dataSet->RemoveListener(m_listener);
}

void DbTableModel::SetDataSet(DbDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Otherwise the old data set's notices would go on changing rows that now mirror the new one.
    if (m_dataSet)
        m_dataSet->RemoveListener(m_listener);
    m_dataSet = dataSet;
    m_listener = dataSet ? dataSet->AddListener([this](const DbDataNotice &n) { OnNotice(n); }) : 0;
    Reset();
    SyncSelection();
}

// True means that fn did not throw, not that it succeeded: a refusal by return value has to come
// out through a captured variable, as done in setData and deleted in removeRows.
template <class Fn>
bool DbTableModel::Try(Fn fn)
{
    try {
        fn();
        return true;
    } catch (const Exception &e) {
        emit errorOccurred(e.Message());
    } catch (const std::exception &e) {
        emit errorOccurred(QString::fromUtf8(e.what()));
    }
    return false;
}

void DbTableModel::Reset()
{
    // A view may change its current row during a reset, and that must not reach the cursor. The
    // old value returns at the end, so a SyncSelection after Reset can work.
    QScopedValueRollback<bool> quiet(m_syncing, true);
    beginResetModel();
    m_columns.clear();
    m_rows = 0;
    if (m_dataSet && m_dataSet->Active()) {
        // With fields 0, 1 and 2 and field 1 hidden, m_columns becomes {0, 2}.
        for (int i = 0; i < m_dataSet->FieldCount(); ++i)
            if (m_dataSet->Field(i)->Visible())
                m_columns.push_back(i);
        m_rows = m_dataSet->RecordCount();
    }
    endResetModel();
}

void DbTableModel::OnNotice(const DbDataNotice &n)
{
    switch (n.Event) {
    case DbDataEvent::Opened:
    case DbDataEvent::Closed:
    case DbDataEvent::DataChanged:
    case DbDataEvent::FieldsChanged:
        Reset();
        // Needed after each reset, since a reset leaves the selection model without a current
        // index.
        SyncSelection();
        emit currentRowChanged(CurrentRow());
        break;
    case DbDataEvent::Scrolled:
        SyncSelection();
        emit currentRowChanged(CurrentRow());
        break;
    case DbDataEvent::RecordChanged:
        if (n.Row >= 0 && n.Row < m_rows) {
            if (!m_columns.empty())
                emit dataChanged(index(n.Row, 0), index(n.Row, int(m_columns.size()) - 1));
            emit headerDataChanged(Qt::Vertical, n.Row, n.Row);
        }
        break;
    // While rows come and go the view keeps its own current row; the cursor is set after.
    case DbDataEvent::RowsInserting:
        m_syncing = true;
        m_changing = true;
        // Qt takes the first and last row, both included: Row 5 with Count 3 announces rows 5 to
        // 7.
        beginInsertRows(QModelIndex(), n.Row, n.Row + n.Count - 1);
        break;
    case DbDataEvent::RowsInserted:
        // Records read on come without a notice before: they go after the last row.
        if (!m_changing) {
            m_syncing = true;
            beginInsertRows(QModelIndex(), n.Row, n.Row + n.Count - 1);
        }
        // Raised before endInsertRows, because views may ask for rowCount as soon as that runs.
        m_rows += n.Count;
        endInsertRows();
        m_changing = m_syncing = false;
        break;
    case DbDataEvent::RowsRemoving:
        m_syncing = true;
        m_changing = true;
        beginRemoveRows(QModelIndex(), n.Row, n.Row + n.Count - 1);
        break;
    case DbDataEvent::RowsRemoved:
        m_rows -= n.Count;
        endRemoveRows();
        m_changing = m_syncing = false;
        break;
    case DbDataEvent::StateChanged:
        if (n.Row >= 0 && n.Row < m_rows)
            emit headerDataChanged(Qt::Vertical, n.Row, n.Row);
        break;
    case DbDataEvent::Destroyed:
        // Dropped without RemoveListener, as the data set is going away; Reset then empties the
        // model.
        m_dataSet = nullptr;
        m_listener = 0;
        Reset();
        break;
    }
}

QString DbTableModel::DisplayText(const DbField &field)
{
    if (field.DataType() == DbFieldType::Blob)
        return field.IsNull() ? QString() : QStringLiteral("(BLOB)");
    const QString text = field.DisplayText();
    // A text of 5000 characters shows its first 4096. EditRole does not pass here, so an editor
    // gets the text uncut.
    return text.size() > kDisplayLimit ? text.left(kDisplayLimit) : text;
}

DbField *DbTableModel::FieldAt(int column) const
{
    // The last test covers a column list that is older than the data set's fields, until a reset
    // rebuilds it.
    if (!m_dataSet || column < 0 || column >= int(m_columns.size()) || m_columns[size_t(column)] >= m_dataSet->FieldCount())
        return nullptr;
    return m_dataSet->Field(m_columns[size_t(column)]);
}

int DbTableModel::ColumnOf(int fieldIndex) const
{
    // The inverse of FieldAt: with m_columns {0, 2}, field 2 is column 1 and the hidden field 1
    // gives -1.
    const auto it = std::find(m_columns.begin(), m_columns.end(), fieldIndex);
    return it == m_columns.end() ? -1 : int(it - m_columns.begin());
}

int DbTableModel::CurrentRow() const
{
    // RecNo counts from 1 and rows from 0: record 5 is row 4.
    return m_dataSet && m_dataSet->Active() && !m_dataSet->IsEmpty() ? m_dataSet->RecNo() - 1 : -1;
}

bool DbTableModel::SetCurrentRow(int row)
{
    if (!m_dataSet || !m_dataSet->Active() || row < 0 || row >= m_dataSet->RecordCount())
        return false;
    // No move, so an edit in progress on this row goes on; setData relies on this when several
    // cells of a row are set in turn.
    if (m_dataSet->RecNo() == row + 1)
        return true;
    // A modified record that is still being edited afterwards was not posted.
    const bool pending = m_dataSet->IsEditing() && m_dataSet->Modified();
    const bool ok = Try([&] { m_dataSet->SetRecNo(row + 1); });
    return ok && !(pending && m_dataSet->IsEditing());
}

void DbTableModel::BindSelectionModel(QItemSelectionModel *selection)
{
    if (m_selection)
        disconnect(m_selection, nullptr, this, nullptr);
    m_selection = selection;
    if (!selection)
        return;
    connect(selection, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        // Under m_syncing the change came from the data set's side and must not be sent back to
        // it.
        if (m_syncing || !current.isValid())
            return;
        // The second test catches a move that was accepted but left the cursor on another row.
        if (!SetCurrentRow(current.row()) || current.row() != CurrentRow()) {
            // Refused: the view goes back to the data set's record.
            const int row = CurrentRow();
            if (row >= 0 && row < m_rows && m_selection) {
                QScopedValueRollback<bool> quiet(m_syncing, true);
                m_selection->setCurrentIndex(index(row, current.column()), QItemSelectionModel::ClearAndSelect);
            }
        }
    });
    SyncSelection();
}

void DbTableModel::SyncSelection()
{
    // A selection model can be given another model, to which an index made here would be foreign.
    if (!m_selection || m_syncing || m_selection->model() != this)
        return;
    const int row = CurrentRow();
    if (row < 0 || row >= m_rows)
        return;
    const QModelIndex current = m_selection->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    QScopedValueRollback<bool> quiet(m_syncing, true);
    // NoUpdate leaves the selected cells alone. The refusal path in BindSelectionModel uses
    // ClearAndSelect instead, because the view may already have selected the refused row.
    m_selection->setCurrentIndex(index(row, current.isValid() ? current.column() : 0), QItemSelectionModel::NoUpdate);
}

int DbTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DbTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DbTableModel::data(const QModelIndex &index, int role) const
{
    // Both counts are tested, as m_rows and the data set's own count can differ until a change has
    // been announced.
    if (!index.isValid() || !m_dataSet || !m_dataSet->Active() || index.row() >= m_rows ||
        index.row() >= m_dataSet->RecordCount())
        return QVariant();
    const DbField *field = FieldAt(index.column());
    if (!field)
        return QVariant();
    try {
        // The field is not tied to a row: the scope names the one to read and has to last until
        // the value is taken.
        const DbRecordScope scope(*m_dataSet, index.row());
        switch (role) {
        case Qt::DisplayRole:
            return DisplayText(*field);
        case Qt::EditRole:
            return field->AsString();
        case ValueRole:
            return field->Value();
        case NullRole:
            return field->IsNull();
        case Qt::TextAlignmentRole:
            return DbIsNumericFieldType(field->DataType()) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
        default:
            return QVariant();
        }
    } catch (const Exception &) {
        return QVariant();
    }
}

QVariant DbTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // A view of one page of a longer result numbers its rows from the page's start: the view sets
    // the number of its first row as the property "firstRowNumber".
    if (orientation == Qt::Vertical) {
        // With firstRowNumber 1001, section 4 is numbered 1005; without the property it is 5.
        const QVariant first = property("firstRowNumber");
        return section + (first.isValid() ? first.toInt() : 1);
    }
    const DbField *field = FieldAt(section);
    return field ? QVariant(field->DisplayLabel()) : QVariant();
}

Qt::ItemFlags DbTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const DbField *field = FieldAt(index.column());
    // FieldAt gives a field only when there is a data set, so m_dataSet needs no test here.
    if (field && m_dataSet->CanModify() && !field->ReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DbTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_dataSet || (role != Qt::EditRole && role != ValueRole && role != NullRole))
        return false;
    DbField *field = FieldAt(index.column());
    // The cursor moves before anything is written: leaving a record under edit may be refused, and
    // the value must not land in that one.
    if (!field || !SetCurrentRow(index.row()))
        return false;
    bool done = false;
    Try([&] {
        // An open edit is carried on. When Edit refuses without throwing, done stays false.
        if (!m_dataSet->IsEditing() && !m_dataSet->Edit())
            return;
        if (role != NullRole)
            field->SetValue(value);
        else if (value.toBool())
            field->Clear();
        done = true;
    });
    return done;
}

bool DbTableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataSet && m_dataSet->CanFetchMore();
}

void DbTableModel::fetchMore(const QModelIndex &parent)
{
    // The records read reach the views through OnNotice as RowsInserted, which makes the begin and
    // end calls.
    if (!parent.isValid() && m_dataSet)
        Try([&] { m_dataSet->FetchMore(m_batch); });
}

bool DbTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count != 1 || !m_dataSet || !m_dataSet->Active() || row < 0 || row > m_rows)
        return false;
    Try([&] {
        // Row m_rows lies behind the last record, so there is none to move to; row 0 of an empty
        // data set appends too.
        if (row == m_rows)
            m_dataSet->Append();
        else if (SetCurrentRow(row))
            m_dataSet->Insert();
    });
    return m_dataSet->State() == DbDataSetState::Insert;
}

bool DbTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || !m_dataSet || !m_dataSet->Active() || row < 0 || count < 1 || row + count > m_rows)
        return false;
    // The row stays the same because the next record moves up after each delete: row 3 with count
    // 2 deletes at row 3 twice. A refusal stops the loop, and records already deleted stay
    // deleted.
    for (int i = 0; i < count; ++i) {
        bool deleted = false;
        if (!SetCurrentRow(row) || !Try([&] { deleted = m_dataSet->Delete(); }) || !deleted)
            return false;
    }
    return true;
}

void DbTableModel::sort(int column, Qt::SortOrder order)
{
    if (!m_dataSet || !m_dataSet->Active())
        return;
    const DbField *field = FieldAt(column);
    Try([&] {
        // The field's own index is passed, not the column, since the two differ once a field
        // before it is hidden.
        if (!field)
            m_dataSet->SortBy(-1, DbSortOrder::Natural);
        else
            m_dataSet->SortBy(field->Index(), order == Qt::AscendingOrder ? DbSortOrder::Ascending : DbSortOrder::Descending);
    });
}
