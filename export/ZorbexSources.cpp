/*
 * Lets an export walk a dataset, a DB grid, a list view or a string grid through one set of
 * functions that switch on Source.Kind. A DB grid is read through the dataset behind its model,
 * with columns counted as the user sees them. Datasets and string grids keep their own current
 * row, while a list view is read by Counter, so SourceNext must run once per row.
 * SourceCheckAssigned belongs before the rest, since many later calls use the source's pointers
 * untested. A bookmark taken before SourceFirst lets the caller return to the old row.
 */
#include "export/ZorbexSources.h"

#include <mysql.h>

#include "export/ZorbexColumns.h"
#include "kit/SoGrids.h"
#include "platform/db/DbField.h"
#include "platform/db/DbTableModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QTreeWidget>

QString SourceKindName(TZorbexSource Kind)
{
    switch (Kind) {
    case esDataSet:
        return QStringLiteral("DataSet");
    case esListView:
        return QStringLiteral("ListView");
    case esDBGrid:
        return QStringLiteral("DBGrid");
    case esStringGrid:
        return QStringLiteral("StringGrid");
    }
    return QString();
}

// ---- grids ----------------------------------------------------------------------------------

DbTableModel *GridModel(const QTableView *Grid)
{
    // Null for no grid, for a grid without a model and for a model of another class, a proxy
    // included.
    return Grid ? qobject_cast<DbTableModel *>(Grid->model()) : nullptr;
}

DbDataSet *GridDataSet(const QTableView *Grid)
{
    const DbTableModel *model = GridModel(Grid);
    return model ? model->DataSet() : nullptr;
}

// Counts the columns the user sees, so it matches the indexes GridModelColumn accepts: 0 up to
// this count less 1.
int GridColumnCount(const QTableView *Grid)
{
    if (!GridModel(Grid))
        return 0;
    const QHeaderView *header = Grid->horizontalHeader();
    int count = 0;
    for (int v = 0; v < header->count(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            ++count;
    return count;
}

// Turns a position among the shown columns, in the order they stand on screen, into the model's
// column. With the order 2, 0, 1 and column 0 hidden, Index 0 gives 2, Index 1 gives 1 and Index 2
// gives -1.
int GridModelColumn(const QTableView *Grid, int Index)
{
    if (!GridModel(Grid) || Index < 0)
        return -1;
    const QHeaderView *header = Grid->horizontalHeader();
    int shown = 0;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical))
            continue;
        if (shown++ == Index)
            return logical;
    }
    return -1;
}

DbField *GridField(const QTableView *Grid, int Index)
{
    const int column = GridModelColumn(Grid, Index);
    // The model needs no test here: GridModelColumn gives -1 when there is none.
    return column < 0 ? nullptr : GridModel(Grid)->FieldAt(column);
}

DbDataSet *SourceDataSet(const TZorbexSourceRefs &Source)
{
    switch (Source.Kind) {
    case esDataSet:
        return Source.DataSet;
    case esDBGrid:
        return GridDataSet(Source.DBGrid);
    default:
        return nullptr;
    }
}

// ---- operations -----------------------------------------------------------------------------

void SourceCheckAssigned(const TZorbexSourceRefs &Source)
{
    // A DB grid counts as assigned only when its model has a dataset, not merely when the grid is
    // there.
    bool assigned = false;
    switch (Source.Kind) {
    case esDataSet:
    case esDBGrid:
        assigned = SourceDataSet(Source) != nullptr;
        break;
    case esListView:
        assigned = !Source.ListView.isNull();
        break;
    case esStringGrid:
        assigned = !Source.StringGrid.isNull();
        break;
    }
    if (!assigned)
        throw Exception(QStringLiteral("Export source (%1) is not assigned").arg(SourceKindName(Source.Kind)));
}

bool SourceIsActive(const TZorbexSourceRefs &Source)
{
    if (Source.Kind == esDataSet || Source.Kind == esDBGrid) {
        const DbDataSet *dataSet = SourceDataSet(Source);
        return dataSet && dataSet->Active();
    }
    // A list view and a string grid have no closed state, so they count as active.
    return true;
}

// The source must be assigned. A string grid is empty when it has nothing but its fixed rows.
bool SourceIsEmpty(const TZorbexSourceRefs &Source)
{
    switch (Source.Kind) {
    case esDataSet:
    case esDBGrid:
        return SourceDataSet(Source)->IsEmpty();
    case esListView:
        return Source.ListView->topLevelItemCount() == 0;
    case esStringGrid:
        return Source.StringGrid->RowCount() == Source.StringGrid->FixedRows();
    }
    return true;
}

TZorbexBookmark SourceGetBookmark(const TZorbexSourceRefs &Source)
{
    TZorbexBookmark mark;
    switch (Source.Kind) {
    case esDataSet:
    case esDBGrid:
        mark.DataSetMark = SourceDataSet(Source)->GetBookmark();
        break;
    case esListView: {
        const QTreeWidget *view = Source.ListView;
        // 0 when nothing is current; a child item has the top-level index -1, which the next line
        // raises to 0 as well.
        mark.Index = view->currentItem() ? view->indexOfTopLevelItem(view->currentItem()) : 0;
        mark.Index = std::max(0, mark.Index);
        break;
    }
    case esStringGrid:
        mark.Index = Source.StringGrid->Row();
        break;
    }
    return mark;
}

void SourceGotoBookmark(TZorbexSourceRefs &Source, const TZorbexBookmark &Bookmark)
{
    switch (Source.Kind) {
    case esDataSet:
    case esDBGrid:
        // An invalid mark leaves the dataset on its present row.
        if (Bookmark.DataSetMark.IsValid())
            SourceDataSet(Source)->GotoBookmark(Bookmark.DataSetMark);
        break;
    case esListView:
        if (QTreeWidgetItem *item = Source.ListView->topLevelItem(Bookmark.Index))
            Source.ListView->setCurrentItem(item);
        break;
    case esStringGrid:
        Source.StringGrid->SetRow(Bookmark.Index);
        // Left set, the flag would make SourceEof report the end although the grid is back on a
        // row.
        Source.PastLastRow = false;
        break;
    }
}

void SourceFreeBookmark(const TZorbexSourceRefs &Source, TZorbexBookmark &Bookmark)
{
    Q_UNUSED(Source);
    Bookmark = TZorbexBookmark();
}

void SourceFirst(TZorbexSourceRefs &Source)
{
    switch (Source.Kind) {
    case esDataSet:
    case esDBGrid:
        if (DbDataSet *dataSet = SourceDataSet(Source); dataSet && dataSet->Active())
            dataSet->First();
        break;
    case esListView:
        if (QTreeWidgetItem *item = Source.ListView->topLevelItem(0))
            Source.ListView->setCurrentItem(item);
        break;
    case esStringGrid:
        // The row is set only when there is a data row to go to; the flag is cleared either way,
        // so a new run does not start at its end.
        if (Source.StringGrid->RowCount() > Source.StringGrid->FixedRows())
            Source.StringGrid->SetRow(Source.StringGrid->FixedRows());
        Source.PastLastRow = false;
        break;
    }
}

void SourceNext(TZorbexSourceRefs &Source, int &Counter)
{
    // Counts for every kind. For a list view this is the whole step, since SourceGetValue finds
    // the item from Counter.
    ++Counter;
    switch (Source.Kind) {
    case esDataSet:
    case esDBGrid:
        SourceDataSet(Source)->Next();
        break;
    case esListView:
        break;
    case esStringGrid: {
        TsohoStringGrid *grid = Source.StringGrid;
        // On the last row the grid cannot advance, so the flag tells SourceEof that this row has
        // been used.
        if (grid->Row() < grid->RowCount() - 1)
            grid->SetRow(grid->Row() + 1);
        else
            Source.PastLastRow = true;
        break;
    }
    }
}

// Steps over Count rows without looking for the end and reports each with the counter already
// raised. SourceGetValue and SourceEof take Counter as counted after the skipped rows, so for a
// list view it must be 0 again before reading starts.
void SourceSkip(TZorbexSourceRefs &Source, int Count, int &Counter, const TExportedRecordEvent &Event, QObject *Sender)
{
    for (int i = 0; i < Count; ++i) {
        SourceNext(Source, Counter);
        if (Event)
            Event(Sender, Counter);
    }
}

// A dataset and a DB grid answer with their own end and ignore Skip, Limit and Counter.
bool SourceEof(const TZorbexSourceRefs &Source, int Skip, int Limit, int Counter)
{
    int records = 0;
    switch (Source.Kind) {
    case esDataSet:
    case esDBGrid:
        return SourceDataSet(Source)->Eof();
    case esListView:
        records = Source.ListView->topLevelItemCount();
        break;
    case esStringGrid:
        // Started below the first row, the grid ends at its last row before the count does.
        if (Source.PastLastRow)
            return true;
        records = Source.StringGrid->RowCount() - Source.StringGrid->FixedRows();
        break;
    }
    // With 10 records, Skip 3 and Limit 5, left becomes 5; with Limit 0 it is 7. A Skip beyond the
    // records gives 0, and the run ends at once.
    int left = std::max(0, records - Skip);
    if (Limit > 0)
        left = std::max(0, std::min(Limit, records - Skip));
    return Counter >= left;
}

bool IsBitField(const DbField *Field)
{
    return Field && Field->Column().Type == MYSQL_TYPE_BIT;
}

bool IsBytesField(const DbField *Field)
{
    // BIT is left out, so that FieldText writes its number and not hex digits.
    return Field && DbIsBinaryFieldType(Field->DataType()) && !IsBitField(Field);
}

qint64 FieldTextSize(const DbField *Field)
{
    if (!Field)
        return 0;
    // Must match what FieldText writes: the prefix 0x and two digits for each byte, so 34
    // characters for 16 bytes.
    return IsBytesField(Field) ? 2 + 2 * Field->Size() : Field->Size();
}

int FieldTextWidth(const DbField *Field)
{
    if (!Field)
        return 0;
    // A BLOB keeps its display width: its values are laid out as far as the column shows them.
    const bool bytes = Field->DataType() == DbFieldType::Bytes && !IsBitField(Field);
    // The cap of 1048576 keeps the 64-bit size within an int.
    return bytes ? int(std::min<qint64>(FieldTextSize(Field), 1 << 20)) : Field->DisplayWidth();
}

DbField *SourceField(const TZorbexSourceRefs &Source, const TZorbexColumn &Column)
{
    if (Source.Kind == esDataSet)
        return Source.DataSet ? Source.DataSet->Field(Column.ColumnIndex) : nullptr;
    if (Source.Kind == esDBGrid)
        return GridField(Source.DBGrid, Column.ColumnIndex);
    return nullptr;
}

namespace {
QString FieldText(const DbField *Field)
{
    if (!Field || Field->IsNull())
        return QString();
    if (IsBitField(Field))
        return Field->AsString(); // the number the bits make
    if (IsBytesField(Field)) {
        const QByteArray bytes = Field->AsBytes();
        // Bytes 0A FF become 0x0AFF; an empty value becomes empty text without the prefix.
        return bytes.isEmpty() ? QString() : QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper());
    }
    return Field->AsString();
}
} // namespace

void SourceReadValue(const TZorbexSourceRefs &Source, const TZorbexColumn &Column, int Skip, int Counter, QString &Value)
{
    if (Source.Kind != esDataSet) {
        Value = SourceGetValue(Source, Column, Skip, Counter);
        return;
    }
    const DbField *field = Source.DataSet->Field(Column.ColumnIndex);
    QByteArrayView bytes;
    // Raw bytes of other types go straight through the dataset's TextOf. FieldText takes over for
    // binary types, which need hex digits or the bit number, and when RawValue returns false.
    if (!field->RawValue(bytes) || DbIsBinaryFieldType(field->DataType()))
        Value = FieldText(field);
    else
        Source.DataSet->TextOf(bytes, Value);
}

QString SourceGetValue(const TZorbexSourceRefs &Source, const TZorbexColumn &Column, int Skip, int Counter)
{
    switch (Source.Kind) {
    case esDataSet:
        return FieldText(Source.DataSet->Field(Column.ColumnIndex));
    case esDBGrid:
        return FieldText(GridField(Source.DBGrid, Column.ColumnIndex));
    case esListView: {
        // Counter starts after the skipped rows: Skip 3 and Counter 0 read the fourth item. Past
        // the end there is no item and the text is empty.
        const QTreeWidgetItem *item = Source.ListView->topLevelItem(Skip + Counter);
        return item ? item->text(Column.ColumnIndex) : QString();
    }
    case esStringGrid:
        return Source.StringGrid->Cells(Column.ColumnIndex, Source.StringGrid->Row());
    }
    return QString();
}

// Needs a matching SourceEnableControls even when the export fails, or a list view stays
// unpainted. A string grid is not frozen at all.
void SourceDisableControls(const TZorbexSourceRefs &Source)
{
    switch (Source.Kind) {
    case esDataSet:
    case esDBGrid:
        if (DbDataSet *dataSet = SourceDataSet(Source))
            dataSet->DisableControls();
        break;
    case esListView:
        Source.ListView->setUpdatesEnabled(false);
        break;
    case esStringGrid:
        break;
    }
}

void SourceEnableControls(const TZorbexSourceRefs &Source)
{
    switch (Source.Kind) {
    case esDataSet:
    case esDBGrid:
        if (DbDataSet *dataSet = SourceDataSet(Source))
            dataSet->EnableControls();
        break;
    case esListView:
        // Unlike in SourceDisableControls, a view that has gone by now is passed over.
        if (Source.ListView)
            Source.ListView->setUpdatesEnabled(true);
        break;
    case esStringGrid:
        break;
    }
}
