#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

class DbDataSet;
class DbField;
struct DbDataNotice;
class QItemSelectionModel;

// A Qt table model over a data set: one column per visible field (headers from the display
// labels), one row per record the data set holds. Records not read yet arrive in batches through
// canFetchMore/fetchMore; records the data set inserts, deletes or changes reach the views at
// once.
//
// Roles: DisplayRole gives the field's DisplayText (empty for NULL), EditRole its text in the
// server's form, ValueRole its typed value, NullRole whether it is NULL. setData (EditRole or
// ValueRole, or NullRole with true to set NULL) moves the data set to the row, puts it into edit
// mode and sets the field; the edit is posted when the current row changes (or by the data set's
// Post). Cells are editable while the data set can be modified and the field is not read-only.
// insertRows (one row) inserts or appends a record, removeRows deletes, and sort() sorts the data
// set (a negative column returns to the natural order).
//
// The current row follows the data set's cursor (currentRowChanged); SetCurrentRow moves the
// cursor, and BindSelectionModel keeps a view's current row and the cursor in step both ways. A
// refusal (a post that fails when the row changes) leaves the cursor, and the view's row, where
// they were, and is reported by errorOccurred (the data set's error events see it first).
class DbTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role { ValueRole = Qt::UserRole + 1, NullRole };

    explicit DbTableModel(DbDataSet *dataSet = nullptr, QObject *parent = nullptr);
    ~DbTableModel() override;

    DbDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(DbDataSet *dataSet);
    // Records read by each fetchMore (1000 by default).
    int FetchBatch() const { return m_batch; }
    void SetFetchBatch(int count) { m_batch = std::max(1, count); }

    // The text of a field's value as the DisplayRole gives it, for the record the field reads:
    // "(BLOB)" for a BLOB (nothing for NULL), else its DisplayText, cut where a cell shows no more.
    static QString DisplayText(const DbField &field);

    // The field shown in a column; nullptr outside.
    DbField *FieldAt(int column) const;
    // The column of a field; -1 when it is hidden.
    int ColumnOf(int fieldIndex) const;

    // The data set's current record as a row; -1 when it has none.
    int CurrentRow() const;
    // Moves the data set to the row; false when it refused (or the row is outside).
    bool SetCurrentRow(int row);
    void BindSelectionModel(QItemSelectionModel *selection);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void currentRowChanged(int row);
    void errorOccurred(const QString &message);

private:
    void OnNotice(const DbDataNotice &notice);
    void Reset();
    void SyncSelection();
    // Runs fn; an exception becomes errorOccurred and false.
    template <class Fn>
    bool Try(Fn fn);

    DbDataSet *m_dataSet = nullptr;
    int m_listener = 0;
    // The rows and columns the views know of (changed only between begin and end of a change).
    int m_rows = 0;
    std::vector<int> m_columns;
    int m_batch = 1000;
    QPointer<QItemSelectionModel> m_selection;
    bool m_syncing = false;
    // Between a notice that rows are about to change and the one that they did.
    bool m_changing = false;
};
