/*
 * Holds the rows behind the grant grid and decides which privileges and menu items apply to them.
 * A cell is stored by field number, while the grid shows the fields in another order, so
 * kColumnFields translates between the two. Rows arrive in bulk between BeginFill and EndFill or
 * singly through InsertRow, and both ways end in the order that Less defines. TGrantFilter sits on
 * top of the rows and reads them directly rather than through data(). GrantMenuStates works from a
 * context passed in and needs no model.
 */
#include "editors/GrantRows.h"

#include <QColor>
#include <QFont>
#include <algorithm>

namespace {

struct FieldInfo {
    TMyPrivilege Privilege;
    const char *Name;
    const char *Caption;
};

// Indexed by TGrantField, so the entries must stand in the enum's order: kFields[gfInsert] is
// entry 4, "Insert". A field added to the enum needs its entry at the same position here.
constexpr FieldInfo kFields[GrantFieldCount] = {
    {myprAlter, "Alter", "ALT"},          {myprDelete, "Delete", "DEL"},
    {myprDrop, "Drop", "DROP"},           {myprIndex, "Index", "IND"},
    {myprInsert, "Insert", "INS"},        {myprReferences, "Reference", "REF"},
    {myprSelect, "Select", "SEL"},        {myprUpdate, "Update", "UPD"},
    {myprCreate, "Create", "CRT"},        {myprCreateTemporaryTables, "Tmp", "TMP"},
    {myprLockTables, "Lock", "LOCK"},
};

// The grid's privilege columns after the name, as fields.
constexpr int kColumnFields[GrantFieldCount] = {gfSelect, gfInsert, gfUpdate, gfDelete, gfCreate, gfDrop,
                                                gfReference, gfIndex, gfAlter, gfTmp, gfLock};

// Shared by RowKindFields and FieldAppliesTo, so the commands on a whole row and on a single field
// agree about column rows.
constexpr int kColumnRowFields[] = {gfInsert, gfSelect, gfUpdate, gfReference};
constexpr int kTableRowFields[] = {gfAlter, gfDelete, gfDrop, gfIndex, gfCreate};

// The nine fields the menu counts on every server (all but TMP and LOCK).
bool IsNineField(int Field)
{
    // Relies on gfTmp and gfLock being the last two fields; a field inserted before gfTmp would be
    // counted as one of the nine.
    return Field >= 0 && Field < gfTmp;
}

bool ValidField(int Field)
{
    return Field >= 0 && Field < GrantFieldCount;
}

// The name background of the grid: a light yellow.
const QColor kNameColor(255, 255, 225);

} // namespace

TMyPrivilege GrantFieldPrivilege(int Field)
{
    // A field outside the table, such as -1 for the name column, yields myprSelect and not an
    // error, so a caller that must tell the two apart checks the field first.
    return ValidField(Field) ? kFields[Field].Privilege : myprSelect;
}

QString GrantFieldName(int Field)
{
    return ValidField(Field) ? QLatin1String(kFields[Field].Name) : QString();
}

QString GrantFieldCaption(int Field)
{
    return ValidField(Field) ? QLatin1String(kFields[Field].Caption) : QString();
}

// Puts the table fields first and the column fields last. A table row gives ALTER, DELETE, DROP,
// INDEX, CREATE, INSERT, SELECT, UPDATE, REFERENCES; a database row at version 40000 has TMP and
// LOCK between CREATE and INSERT, eleven in all.
QList<int> RowKindFields(TGrantObjectKind Kind, int ServerVersion)
{
    QList<int> fields;
    if (Kind != gokColumn) {
        fields.append(QList<int>(std::begin(kTableRowFields), std::end(kTableRowFields)));
        if (Kind == gokDatabase && ServerVersion >= GrantVersion::TmpAndLock)
            fields << gfTmp << gfLock;
    }
    fields.append(QList<int>(std::begin(kColumnRowFields), std::end(kColumnRowFields)));
    return fields;
}

bool FieldAppliesTo(int Field, TGrantObjectKind Kind)
{
    if (!ValidField(Field))
        return false;
    switch (Kind) {
    case gokColumn:
        return std::find(std::begin(kColumnRowFields), std::end(kColumnRowFields), Field) != std::end(kColumnRowFields);
    case gokTable:
        return Field != gfTmp && Field != gfLock;
    case gokDatabase:
        return true;
    }
    return false;
}

bool TGrantRow::AnyGranted() const
{
    return std::any_of(Cells.begin(), Cells.end(), [](int v) { return v > 0; });
}

int GrantColumnField(int Column)
{
    // Column 0 is the name, so the table is read one position lower: column 7 reads
    // kColumnFields[6], which is gfReference.
    return Column >= 1 && Column < GrantColumnCount ? kColumnFields[Column - 1] : -1;
}

// The inverse of GrantColumnField, found by search: gfAlter stands at position 8 and gives column
// 9. A field that is not in the table gives -1.
int GrantFieldColumn(int Field)
{
    for (int i = 0; i < GrantFieldCount; ++i)
        if (kColumnFields[i] == Field)
            return i + 1;
    return -1;
}

// ---- rows -------------------------------------------------------------------------------------

bool TGrantRows::Less(const TGrantRow &A, const TGrantRow &B)
{
    // Letter case decides only between names that are otherwise equal, so "Orders" comes before
    // "orders" and the order does not depend on how the rows arrived.
    const int folded = QString::compare(A.ObjectName, B.ObjectName, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : A.ObjectName < B.ObjectName;
}

void TGrantRows::Recreate()
{
    beginResetModel();
    m_rows.clear();
    m_nextId = 1;
    endResetModel();
}

void TGrantRows::BeginFill()
{
    // The reset stays open until EndFill, so the two calls must be paired. Existing rows and the
    // id counter are kept; a caller that wants a fresh list calls Recreate first.
    beginResetModel();
    m_filling = true;
}

void TGrantRows::AddRow(TGrantObjectKind Kind, const QString &Name)
{
    TGrantRow row;
    row.RecId = m_nextId++;
    row.Kind = Kind;
    row.ObjectName = Name;
    m_rows.push_back(std::move(row));
}

void TGrantRows::EndFill()
{
    // Sorting has to come before endResetModel, because views read the rows again at that point.
    // InsertRow's binary search also depends on this order.
    std::stable_sort(m_rows.begin(), m_rows.end(), Less);
    m_filling = false;
    endResetModel();
}

int TGrantRows::InsertRow(TGrantObjectKind Kind, const QString &Name)
{
    TGrantRow row;
    row.RecId = m_nextId++;
    row.Kind = Kind;
    row.ObjectName = Name;
    // Finds the place after any equal name. It is turned into an index before the insertion, since
    // inserting can invalidate the iterator.
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), row, Less);
    const int index = int(at - m_rows.begin());
    beginInsertRows(QModelIndex(), index, index);
    m_rows.insert(at, std::move(row));
    endInsertRows();
    return index;
}

void TGrantRows::SetCells(int Index, const std::array<int, GrantFieldCount> &Cells)
{
    if (Index < 0 || Index >= Count())
        return;
    // Cells are in field order, not column order, so the change is reported for the whole range of
    // privilege columns.
    m_rows[std::size_t(Index)].Cells = Cells;
    emit dataChanged(index(Index, 1), index(Index, GrantColumnCount - 1));
}

void TGrantRows::ClearCells()
{
    for (TGrantRow &row : m_rows)
        row.Cells.fill(0);
    // With no rows the last index would be row -1, so nothing is reported.
    if (!m_rows.empty())
        emit dataChanged(index(0, 1), index(Count() - 1, GrantColumnCount - 1));
}

int TGrantRows::rowCount(const QModelIndex &Parent) const
{
    // Reports no rows while a fill is open, because the rows are still unsorted then. A valid
    // parent has no children, as the model is a flat table.
    return Parent.isValid() || m_filling ? 0 : Count();
}

int TGrantRows::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : GrantColumnCount;
}

QVariant TGrantRows::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= Count())
        return {};
    const TGrantRow &row = Row(Index.row());
    if (Index.column() == GrantObjectNameColumn) {
        if (Role == Qt::DisplayRole || Role == Qt::EditRole)
            return row.ObjectName;
        if (Role == Qt::BackgroundRole)
            return kNameColor;
        if (Role == Qt::ForegroundRole)
            return QColor(Qt::black);
        return {};
    }
    const int field = GrantColumnField(Index.column());
    if (field >= 0 && (Role == Qt::DisplayRole || Role == Qt::EditRole))
        return row.Cells[std::size_t(field)];
    return {};
}

QVariant TGrantRows::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal)
        return {};
    // A section without a field passes -1 on to GrantFieldCaption, which answers with an empty
    // string.
    if (Role == Qt::DisplayRole)
        return Section == GrantObjectNameColumn ? m_nameCaption : GrantFieldCaption(GrantColumnField(Section));
    if (Role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

Qt::ItemFlags TGrantRows::flags(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Index.column() != GrantObjectNameColumn && m_cellsEditable)
        f |= Qt::ItemIsEditable;
    return f;
}

void TGrantRows::SetNameCaption(const QString &Caption)
{
    m_nameCaption = Caption;
    emit headerDataChanged(Qt::Horizontal, GrantObjectNameColumn, GrantObjectNameColumn);
}

// ---- filter -----------------------------------------------------------------------------------

void TGrantFilter::SetFilter(const QString &Text, bool GrantedOnly)
{
    m_prefix = Text.trimmed();
    m_grantedOnly = GrantedOnly;
    invalidateFilter();
}

bool TGrantFilter::filterAcceptsRow(int SourceRow, const QModelIndex &SourceParent) const
{
    Q_UNUSED(SourceParent)
    const auto *rows = qobject_cast<const TGrantRows *>(sourceModel());
    // A source model of another type hides its rows instead of being read as grant rows.
    if (!rows || SourceRow >= rows->Count())
        return false;
    const TGrantRow &row = rows->Row(SourceRow);
    if (m_grantedOnly && !row.AnyGranted())
        return false;
    // Both sides are raised to upper case, so "ord" finds "Orders" but not "MyOrders".
    return m_prefix.isEmpty() || row.ObjectName.toUpper().startsWith(m_prefix.toUpper());
}

// ---- menu ---------------------------------------------------------------------------------------

std::array<bool, GrantMenuItemCount> GrantMenuStates(const TGrantMenuContext &Context)
{
    std::array<bool, GrantMenuItemCount> on{};
    const bool rows = Context.RowCount > 0;
    // On a column row the focused field must be one of the four column privileges; DELETE there
    // counts as no focused privilege, which leaves the single-privilege items off.
    const bool privilegeFocused = ValidField(Context.FocusedField)
                                  && (Context.Kind != gokColumn || FieldAppliesTo(Context.FocusedField, gokColumn));
    const int cell = privilegeFocused ? Context.Cells[std::size_t(Context.FocusedField)] : 0;
    const bool laterFields = Context.ServerVersion >= GrantVersion::TmpAndLockMenu;
    // Below TmpAndLockMenu the TMP and LOCK cells are left out, so a 0 in them does not keep
    // "grant all" enabled once the other nine are granted.
    const auto anyCell = [&](auto test) {
        for (int f = 0; f < GrantFieldCount; ++f)
            if ((IsNineField(f) || laterFields) && test(Context.Cells[std::size_t(f)]))
                return true;
        return false;
    };
    on[gmGrant] = rows && privilegeFocused && cell == 0;
    on[gmRevoke] = rows && privilegeFocused && cell > 0;
    on[gmGrantAll] = rows && anyCell([](int v) { return v == 0; });
    // A cell at 1 still counts here, since it can be raised to 2. With the counted cells all at 1,
    // gmGrantAll is off and this item is on.
    on[gmGrantAllWithOption] = rows && Context.Kind != gokColumn && anyCell([](int v) { return v < 2; });
    on[gmRevokeAll] = rows && anyCell([](int v) { return v > 0; });
    // Needs at least two rows, since with one row the command would do the same as its single-row
    // form.
    on[gmGrantOnAll] = on[gmGrantOnAllWithOption] = on[gmRevokeOnAll] = Context.RowCount >= 2 && privilegeFocused;
    on[gmGrantAllOnAll] = on[gmGrantAllOnAllWithOption] = on[gmRevokeAllOnAll] = true;
    return on;
}
