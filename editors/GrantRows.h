#pragma once

// The rows of the grant manager's grid: one per object below the picked server, database or
// table, with what the selected account holds on it per privilege, and the rules of its commands
// that need no window (which privileges a row kind takes, which menu items apply).

#include "model/MySQLUsers.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>
#include <array>

// The privilege fields of a row, in the order the commands number them.
enum TGrantField { gfAlter, gfDelete, gfDrop, gfIndex, gfInsert, gfReference, gfSelect, gfUpdate, gfCreate, gfTmp, gfLock };
constexpr int GrantFieldCount = 11;
// The privilege of a field.
TMyPrivilege GrantFieldPrivilege(int Field);
// The dataset's field name ("Alter", "Reference", "Tmp" ...) and the grid's caption ("ALT", "REF").
QString GrantFieldName(int Field);
QString GrantFieldCaption(int Field);

// What a row stands for.
enum TGrantObjectKind { gokDatabase = 0, gokTable = 1, gokColumn = 4 };

// Packed server versions of the grant manager's rules.
namespace GrantVersion {
constexpr int TmpAndLock = 40000;     // CREATE TEMPORARY TABLES and LOCK TABLES granted on databases
constexpr int TmpAndLockMenu = 40008; // the menu counts their cells from here
} // namespace GrantVersion

// The fields a command on all privileges of a row takes: on columns SELECT, INSERT, UPDATE and
// REFERENCES; on tables those and ALTER, DELETE, DROP, INDEX, CREATE; on databases also TMP and
// LOCK from TmpAndLock on.
QList<int> RowKindFields(TGrantObjectKind Kind, int ServerVersion);
// Whether a single field can be granted on a row of that kind (the four column privileges on a
// column row, TMP and LOCK only on database rows).
bool FieldAppliesTo(int Field, TGrantObjectKind Kind);

// One row: the record id, the kind, the name and a cell per field (0 not granted, 1 granted,
// 2 granted WITH GRANT OPTION).
struct TGrantRow {
    int RecId = 0;
    TGrantObjectKind Kind = gokDatabase;
    QString ObjectName;
    std::array<int, GrantFieldCount> Cells{};
    bool AnyGranted() const;
};

// The grid's columns in display order: "Object Name", then SEL, INS, UPD, DEL, CRT, DROP, REF,
// IND, ALT, TMP, LOCK.
constexpr int GrantObjectNameColumn = 0;
constexpr int GrantColumnCount = 1 + GrantFieldCount;
// The field of a grid column; -1 for the name column or a column outside the grid.
int GrantColumnField(int Column);
int GrantFieldColumn(int Field);

// The rows in memory, kept sorted by ObjectName. The cells show as their value ("0", "1", "2")
// under Qt::DisplayRole and Qt::EditRole; the name column is read-only and light yellow.
class TGrantRows : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Empties the rows (the dataset made again, empty).
    void Recreate();
    // Adds rows without sorting; EndFill sorts them and shows them.
    void BeginFill();
    void AddRow(TGrantObjectKind Kind, const QString &Name);
    void EndFill();
    // A new row in its sorted place; its index.
    int InsertRow(TGrantObjectKind Kind, const QString &Name);

    int Count() const { return int(m_rows.size()); }
    const TGrantRow &Row(int Index) const { return m_rows.at(std::size_t(Index)); }
    // Writes the cells of one row (one edit and post); reports the change.
    void SetCells(int Index, const std::array<int, GrantFieldCount> &Cells);
    // Sets every cell of every row to 0.
    void ClearCells();
    // Whether the cells can be edited (the grid's editors are off on column rows).
    void SetCellsEditable(bool Value) { m_cellsEditable = Value; }
    bool CellsEditable() const { return m_cellsEditable; }

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    // The caption of the name column ("Databases", "Tables" or "Fields" by the picked node).
    void SetNameCaption(const QString &Caption);

private:
    static bool Less(const TGrantRow &A, const TGrantRow &B);

    std::vector<TGrantRow> m_rows;
    int m_nextId = 1;
    bool m_filling = false;
    bool m_cellsEditable = true;
    QString m_nameCaption = QStringLiteral("Object Name");
};

// The rows the grid shows: with GrantedOnly those with a cell above 0, with a filter text those
// whose name begins with it (trimmed, in any letter case).
class TGrantFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetFilter(const QString &Text, bool GrantedOnly);

protected:
    bool filterAcceptsRow(int SourceRow, const QModelIndex &SourceParent) const override;

private:
    QString m_prefix;
    bool m_grantedOnly = false;
};

// The items of the grid's pop-up menu, in order.
enum TGrantMenuItem {
    gmGrant, gmRevoke, gmGrantAll, gmGrantAllWithOption, gmRevokeAll, gmGrantOnAll, gmGrantOnAllWithOption,
    gmRevokeOnAll, gmGrantAllOnAll, gmGrantAllOnAllWithOption, gmRevokeAllOnAll
};
constexpr int GrantMenuItemCount = 11;

// What the menu's states depend on: the number of rows shown, the current row's kind and cells,
// the focused field (-1 for the name column) and the server's version.
struct TGrantMenuContext {
    int RowCount = 0;
    TGrantObjectKind Kind = gokDatabase;
    std::array<int, GrantFieldCount> Cells{};
    int FocusedField = -1;
    int ServerVersion = 0;
};
std::array<bool, GrantMenuItemCount> GrantMenuStates(const TGrantMenuContext &Context);
