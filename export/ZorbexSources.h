#pragma once

// The four kinds of export source behind one family of operations: a data set, a grid over a
// data set (a QTableView whose model is a DbTableModel), a list view (QTreeWidget: columns are the
// header's, records the top-level items) and the kit's string grid. Each operation takes the kind
// and the references (TZorbexSourceRefs); only SourceCheckAssigned raises by itself, the others
// pass on what the source raises.

#include "export/ZorbexTypes.h"
#include "platform/db/DbDataSet.h"

#include <QPointer>
#include <QString>

class DbField;
class DbTableModel;
class QTableView;
class QTreeWidget;
class TsohoStringGrid;
class TZorbexColumn;

struct TZorbexSourceRefs {
    TZorbexSource Kind = esDataSet;
    DbDataSet *DataSet = nullptr;
    QPointer<QTableView> DBGrid;
    QPointer<QTreeWidget> ListView;
    QPointer<TsohoStringGrid> StringGrid;
    // A string grid whose last row was passed: its end, whatever the count says.
    bool PastLastRow = false;
};

// A position to come back to: the data set's bookmark, the list view's focused item, the string
// grid's current row.
struct TZorbexBookmark {
    DbBookmark DataSetMark;
    int Index = 0;
};

// A BIT column's field: its value is a number held as big-endian bytes, exported as that number.
bool IsBitField(const DbField *Field);
// A field whose values are bytes exported as "0x" and hexadecimal digits: binary strings and
// BLOBs (not BIT).
bool IsBytesField(const DbField *Field);
// The most characters of a field's exported text: for bytes "0x" and two hexadecimal digits a
// byte, else the field's size in characters.
qint64 FieldTextSize(const DbField *Field);
// A field's width in characters where the export lays its texts out: the width of a binary
// string's text, else the field's display width.
int FieldTextWidth(const DbField *Field);

// "DataSet", "ListView", "DBGrid" or "StringGrid"; empty for another value.
QString SourceKindName(TZorbexSource Kind);

// A grid's data set (its model's), or nullptr.
DbDataSet *GridDataSet(const QTableView *Grid);
DbTableModel *GridModel(const QTableView *Grid);
// The grid's columns are its shown header sections in visual order.
int GridColumnCount(const QTableView *Grid);
// The model column of grid column Index; -1 outside.
int GridModelColumn(const QTableView *Grid, int Index);
// The field of grid column Index; nullptr when it has none.
DbField *GridField(const QTableView *Grid, int Index);
// The data set the operations use: the data set, or the grid's; nullptr for the other kinds.
DbDataSet *SourceDataSet(const TZorbexSourceRefs &Source);
// The field of a column (data set and grid sources); nullptr for the other kinds.
DbField *SourceField(const TZorbexSourceRefs &Source, const TZorbexColumn &Column);

// Raises "Export source (%s) is not assigned" when the reference of the kind is missing (for a
// grid also when its model is no data-set model or has no data set).
void SourceCheckAssigned(const TZorbexSourceRefs &Source);
// A data set (a grid's too) is active when open; list views and string grids always are.
bool SourceIsActive(const TZorbexSourceRefs &Source);
bool SourceIsEmpty(const TZorbexSourceRefs &Source);
TZorbexBookmark SourceGetBookmark(const TZorbexSourceRefs &Source);
void SourceGotoBookmark(TZorbexSourceRefs &Source, const TZorbexBookmark &Bookmark);
void SourceFreeBookmark(const TZorbexSourceRefs &Source, TZorbexBookmark &Bookmark);
void SourceFirst(TZorbexSourceRefs &Source);
// Counter + 1 and the next record.
void SourceNext(TZorbexSourceRefs &Source, int &Counter);
// Count times SourceNext, each followed by Event(Sender, Counter) when it is set.
void SourceSkip(TZorbexSourceRefs &Source, int Count, int &Counter, const TExportedRecordEvent &Event, QObject *Sender);
// A data set's end-of-data flag; for list views and string grids, Counter has reached the records
// left after Skip (at most Limit when Limit > 0).
bool SourceEof(const TZorbexSourceRefs &Source, int Skip, int Limit, int Counter);
// The text of a column in the current record (list view: item Skip + Counter). A data-set value
// is its text in the server's form; bytes (binary strings, BLOBs, BIT) are "0x" and hexadecimal
// digits, as bytes cannot pass through text.
QString SourceGetValue(const TZorbexSourceRefs &Source, const TZorbexColumn &Column, int Skip, int Counter);
// The same into Value, reusing its buffer where it can.
void SourceReadValue(const TZorbexSourceRefs &Source, const TZorbexColumn &Column, int Skip, int Counter, QString &Value);
void SourceDisableControls(const TZorbexSourceRefs &Source);
void SourceEnableControls(const TZorbexSourceRefs &Source);

Q_DECLARE_METATYPE(DbDataSet *)
