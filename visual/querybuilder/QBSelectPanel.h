#pragma once

#include "kit/SoGrids.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class TDragControl;
class TQBSelectParser;

// The selection grid: one row per output column (output name, aggregate, source field) and an empty
// last row that takes a new field. It leaves the model to the builder: every change is reported
// through its four events.
class TQBSelectGrid : public TsohoStringGrid
{
    Q_OBJECT
public:
    enum { colName = 0, colAggregate = 1, colSource = 2 };

    // Owner must be a widget: the cell editors become its children.
    explicit TQBSelectGrid(QWidget *Owner);

    // What the combo box offers in the aggregate and source columns.
    QStringList Aggregates;
    QStringList Sources;

    // Source, Aggregate, OutputName, Flag (False when another row shows the same source without
    // aggregate, so the box's check mark must stay).
    using TFieldEvent = std::function<void(const QString &Source, const QString &Aggregate,
                                           const QString &OutputName, bool Flag)>;
    TFieldEvent OnFieldChanging;
    TFieldEvent OnFieldSet;
    TFieldEvent OnFieldDeleted;
    std::function<void(const QString &Source, const QString &OldName, QString &NewName)> OnOutputNameChange;

    // Back to the header and the empty last row.
    void ClearRows();
    // A data row above the empty last row.
    void AddRow(const QString &OutputName, const QString &Aggregate, const QString &Source);
    void AppendEmptyRow();
    bool IsLastRow(int Row) const { return Row == RowCount() - 1; }
    // Qualifiers OldName of the source column become NewName.
    void RenameTable(const QString &NewName, const QString &OldName);

    // The editor of the current cell: the edit box in the name column, the combo box elsewhere.
    void OpenEditor();
    // Closes the shown editor, committing its text unless Commit is False.
    void CloseEditor(bool Commit);
    // Deletes the current row; with Ask, after the question. Raises on the empty last row.
    void DeleteCurrentRow(bool Ask);
    // A field of a box dropped on row Row (the empty last row for a drop outside the rows).
    void DropField(const QString &BoxName, const QString &FieldName, int Row);
    // The grid row From moved to To, and the field def of its row with it.
    void DropRow(int From, int To);

    QComboBox *ComboBox() const { return m_combo; }
    QLineEdit *EditBox() const { return m_edit; }
    QMenu *PopupMenu() const { return m_menu; }
    TDragControl *DragControl() const { return m_drag; }
    // While the grid reports a change the builder may ask the page to reload; the panel waits until
    // the report is complete, so the grid does not lose the row it is reporting on.
    bool Reporting() const { return m_reporting > 0; }
    // The data row the event being reported is about (a deleted row's former place); -1 when none.
    int ReportRow() const { return m_reportRow; }
    std::function<void()> OnReported;
    // The model the own-row drops reorder.
    TQBSelectParser *Query = nullptr;

protected:
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The Flag of the events for Row: False when another row shows its source without aggregate.
    bool FlagFor(int Row) const;
    void FieldEvent(const TFieldEvent &Event, int Row, bool Flag) const;
    // The row under a viewport point; the empty last row below the rows.
    int DropRowAt(const QPoint &P) const;
    void DragOver(QWidget *Source, const QPoint &P, bool &Accept);
    void DragDrop(QWidget *Source, const QPoint &P);

    struct TReport {
        TReport(TQBSelectGrid *Grid, int Row);
        ~TReport();
        TQBSelectGrid *Grid;
        int OuterRow;
    };
    int m_reporting = 0;
    int m_reportRow = -1;
    QComboBox *m_combo;
    QLineEdit *m_edit;
    QMenu *m_menu;
    TDragControl *m_drag;
    // The cell the open editor edits.
    int m_editCol = -1;
    int m_editRow = -1;
    bool m_closing = false;
    QPoint m_pressPos;
    int m_pressRow = -1;
    int m_dragRow = -1;
};

// Whether the selection grid shows the entry (a bare star's empty place it does not).
bool QBShownInSelection(const TQBFieldDef *Field);
// What the grid's row of an entry shows.
struct TQBSelectionRow {
    QString OutputName;
    QString Aggregate;
    QString Source;
};
TQBSelectionRow QBSelectionRowOf(const TQBSelectParser *Query, const TQBFieldDef *Field);
// The entry the grid shows in its data row Index + 1, in select-list order; nullptr past the end.
TQBFieldDef *QBSelectionField(const TQBTableDefs *Defs, int Index);

// The "Selection" page: DISTINCT and the selection grid.
class TQBSelectPanel : public QWidget, public TQBPagePanel
{
    Q_OBJECT
public:
    explicit TQBSelectPanel(QWidget *Owner);

    void SetQuery(TQBSelectParser *Query);
    TQBSelectParser *Query() const { return m_query; }
    void Clear();
    void LoadFromQuery();

    TQBSelectGrid *Grid() const { return m_grid; }
    QCheckBox *DistinctBox() const { return m_distinct; }

    // TQBPagePanel
    void ClearPanel() override { Clear(); }
    void RefreshPanel() override { LoadFromQuery(); }
    void ReplaceTableName(const QString &OldName, const QString &NewName) override
    {
        m_grid->RenameTable(NewName, OldName);
    }
    void SetSelectableFields(const QStringList &Fields) override { m_grid->Sources = Fields; }
    void ShowOutputName(const QString &Name) override;

private:
    TQBSelectParser *m_query = nullptr;
    QCheckBox *m_distinct;
    TQBSelectGrid *m_grid;
    bool m_loading = false;
    bool m_reloadPending = false;
};
