#pragma once

#include <QCalendarWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVector>

class DbDataSet;
class DbField;
class DbTableModel;
enum class DbFieldType;
class QTableView;
class TAppSettings;
class TMyDatabase;
class TMyFields;

// How a grid column shows and edits its field.
enum class TGridColumnKind { Plain, Spin, Check, Currency, Date, Time, Blob, Memo, Enum };

// The members of an ENUM or SET type text as the server reports it ("enum('a','b')"): each quoted
// member whole, doubled quotes and backslash escapes undone, so a member holding a comma or a
// quote stays one member.
QStringList FillEnumItems(const QString &TypeText);

// The columns of the browsed table (TableName on Database), read from the server; nullptr in query
// mode or when the table cannot be read.
TMyFields *BrowsedTableFields(TMyDatabase *Database, const QString &TableName);
// The column kind of a field; a text field that is an ENUM column of TableFields is a drop-down
// list whose members EnumItems (when not null) receives.
TGridColumnKind GridColumnKind(const DbField *Field, const TMyFields *TableFields, QStringList *EnumItems = nullptr);

// Display formats and widths of every field from the grid settings.
void ApplyFieldDisplayFormats(DbDataSet *DataSet, const TAppSettings &Settings);
// The display format the grid settings give Field: the float format for FLOAT and DOUBLE, the
// integer format for the small integer types, the date, time or date-time format; empty for the
// fields the grid shows as the server writes them (DECIMAL and BIGINT with every digit, YEAR,
// texts).
QString GridDisplayFormat(const DbField &Field, const TAppSettings &Settings);

// The text the data grid shows for Field's value in the record the field reads (the current one,
// or a DbRecordScope's): the NullText setting for NULL (nothing for a NULL BLOB), "(BLOB)" for a
// BLOB, otherwise the field's display text. The printed grid prints it too.
QString GridCellText(const DbField &Field);
// The same for a cell of the grid's model; empty outside its rows.
QString GridCellText(const DbTableModel *Model, const QModelIndex &Index);

// Fits every column of View to the header and the rows on screen, and widens it to at least
// min(display width, 50) times the width of "0".
void FitGridColumns(QTableView *View, DbTableModel *Model);

// The grid's header: the focused column's caption is bold.
class TDataGridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TDataGridHeader(QWidget *Parent = nullptr);
    int FocusedSection() const { return m_focused; }
    void SetFocusedSection(int Section);

protected:
    void paintSection(QPainter *Painter, const QRect &Rect, int LogicalIndex) const override;
    void initStyleOptionForIndex(QStyleOptionHeader *Option, int LogicalIndex) const override;

private:
    int m_focused = -1;
};

// Draws the cells (NULL text and colour, stripes, the focused row's colours) and makes the editor
// of each column kind. Spin editors step with Up and Down, or only with Ctrl held when the
// UseCtrlInc setting is on (plain Up and Down then move through the rows).
class TDataGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct TColumn {
        TGridColumnKind Kind = TGridColumnKind::Plain;
        QStringList Items;
    };

    TDataGridDelegate(QTableView *View, DbTableModel *Model);

    QVector<TColumn> Columns;
    TGridColumnKind KindAt(int Column) const;

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override;
    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override;
    void updateEditorGeometry(QWidget *Editor, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QTableView *m_view;
    DbTableModel *m_model;
};


// The grid's editor of a date, date-time or time cell: the value as text in the server's form,
// so that every value the column holds (its whole range, the zero date, negative times and times
// beyond a day, fractions of seconds to the microsecond) is shown and written back as it is, and
// empty for NULL. Text that cannot become such a value is not taken; a button (or F4, Alt+Down)
// drops down a calendar for the date of a date or date-time.
class TDateTimeCellEdit : public QLineEdit
{
    Q_OBJECT
public:
    // Type: Date, DateTime or Time.
    TDateTimeCellEdit(DbFieldType Type, QWidget *Parent = nullptr);
    DbFieldType Type() const { return m_type; }
    // The typed value in the server's form; empty for none (NULL) or while it is incomplete.
    QString Value() const;
    // Drops the calendar down below the editor.
    void ShowCalendar();
    QCalendarWidget *Calendar() const { return m_calendar; }
    // Why the text is not taken as a value (the form the column's values take); empty when it is.
    // With ValueNeeded (the form's "Null" unticked) empty text is refused too.
    QString Refusal(bool ValueNeeded = false) const;
    // Says Refusal in a tip below the editor, which stays open for the text to be mended.
    void ShowRefusal(bool ValueNeeded = false);

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void PickDate(const QDate &Date);
    DbFieldType m_type;
    QPointer<QCalendarWidget> m_calendar;
};

// After a pop-up of the data view closed: the control under the mouse is told where the mouse is.
// While the pop-up held the pointer that control saw no move, and until the mouse moved it took
// a click as aimed at where the mouse had been before (a window's X answered only the third click).
void RefreshHoverAfterPopup();

// Whether a cell editor of the data grid holds another value than the one it was opened with (an
// editor the grid's delegate did not open counts as changed).
bool CellEditorChanged(const QWidget *Editor);

// Steps the number in a spin editor (a line edit holding a whole or decimal number) by Delta.
void StepSpinText(QWidget *Editor, int Delta);
