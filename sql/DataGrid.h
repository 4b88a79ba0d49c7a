#pragma once

#include <QHeaderView>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVector>

class DbDataSet;
class DbField;
class DbTableModel;
class QDateTimeEdit;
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

// Lets Editor take a date or time typed as text ("2025-02-28 10:11:12"): a separator typed right
// after a digit that filled its section (which moves on by itself) is dropped instead of skipping
// the next section too.
void AcceptTypedSeparators(QDateTimeEdit *Editor);

// Steps the number in a spin editor (a line edit holding a whole or decimal number) by Delta.
void StepSpinText(QWidget *Editor, int Delta);
