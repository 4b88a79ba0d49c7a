#pragma once

#include "visual/querybuilder/QueryBuilder.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QFont>
#include <QPlainTextEdit>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QTreeWidget;
class TDragControl;
class TQBCriterion;
class TQBCriterionPanel;
class TQBCriterionRow;
class TQBCriterions;
class TQBOperator;
class TQBSelectParser;
enum class TDragState;

// One clickable text area of a condition row.
class TQBControl
{
public:
    TQBControl(TQBCriterionRow *Row, int Index) : m_row(Row), m_index(Index) {}
    TQBCriterionRow *Row() const { return m_row; }
    int Index() const { return m_index; }
    // The text as shown: nine blanks for an empty text, at most 50 characters and "...", line
    // breaks as blanks.
    const QString &Text() const { return m_text; }
    void SetText(const QString &Value);
    int Left = 0;
    // 0: not shown.
    int Width = 0;

private:
    TQBCriterionRow *m_row;
    int m_index;
    QString m_text;
};

// The rows of a group (or the panel's own list, which holds the top row).
class TQBCriterionRows
{
public:
    TQBCriterionRows(TQBCriterionPanel *Panel, TQBCriterionRow *ParentRow) : m_panel(Panel), m_parentRow(ParentRow) {}
    TQBCriterionPanel *Panel() const { return m_panel; }
    TQBCriterionRow *ParentRow() const { return m_parentRow; }
    int Count() const { return int(m_items.size()); }
    TQBCriterionRow *Items(int Index) const { return m_items[size_t(Index)].get(); }
    TQBCriterionRow *Add();
    void Delete(int Index);
    void Clear() { m_items.clear(); }
    int IndexOf(const TQBCriterionRow *Row) const;

private:
    TQBCriterionPanel *m_panel;
    TQBCriterionRow *m_parentRow;
    std::vector<std::unique_ptr<TQBCriterionRow>> m_items;
};

// One row: a simple condition (left text, operator, values) or a group (caption and child rows),
// linked to the condition of the model it shows.
class TQBCriterionRow
{
public:
    explicit TQBCriterionRow(TQBCriterionRows *Collection);
    virtual ~TQBCriterionRow();

    TQBCriterionRows *Collection() const { return m_collection; }
    TQBCriterionRows *Rows() const { return m_rows.get(); }
    TQBCriterionRow *ParentRow() const { return m_collection->ParentRow(); }
    int Index() const { return m_collection->IndexOf(this); }
    bool IsGroup() const { return !GroupCaption.isEmpty(); }
    bool IsTop() const { return !ParentRow(); }
    // The number button's text: the 1-based places below the top row, each followed by ".".
    QString Path() const;
    // Copies texts, operator, values and the expanded flag; lays the row out one indent right of
    // Source's number button.
    virtual void Assign(const TQBCriterionRow *Source);

    QString LeftText;
    QString LeftAggregate;
    QString RightAggregate;
    TQBOperator *Operator = nullptr;
    QStringList Values;
    bool Expanded = false;
    QString GroupCaption;
    TQBCriterion *Criterion = nullptr;
    // The operator's name while the builder's operator list is replaced.
    QString SavedOperator;

    std::vector<std::unique_ptr<TQBControl>> Controls;
    TQBControl *Control(int Index) const
    {
        return Index >= 0 && Index < int(Controls.size()) ? Controls[size_t(Index)].get() : nullptr;
    }

private:
    TQBCriterionRows *m_collection;
    std::unique_ptr<TQBCriterionRows> m_rows;
};

// The in-place editor of a text area: plain text without wrapping; Enter commits, Esc cancels.
class TQBConditionEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TQBConditionEditor(TQBCriterionPanel *Panel);

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;

private:
    TQBCriterionPanel *m_panel;
};

// A page of conditions: the WHERE or the HAVING conditions of the query model as a tree of rows
// the panel draws itself, edited with the mouse, the keys, menus, an in-place editor and field
// drops. Every change is written into the model at once.
class TQBCriterionPanel : public QAbstractScrollArea, public TQBPagePanel
{
    Q_OBJECT
public:
    static constexpr int RowHeight = 20;
    static constexpr int Indent = 15;

    TQBCriterionPanel(QWidget *Owner, bool Having);
    ~TQBCriterionPanel() override;

    bool Having() const { return m_having; }
    void SetQuery(TQBSelectParser *Query) { m_query = Query; }
    TQBSelectParser *Query() const { return m_query; }
    TCustomQueryBuilder *Builder() const;

    void Prepare();
    // The kind and aggregate menus from the builder's lists.
    void BuildMenus();
    virtual void LoadFromQuery();
    void Clear();
    virtual void UpdateScrollRanges();
    void RenameTable(const QString &OldName, const QString &NewName);
    void ReleaseOperators();
    void RestoreOperators();
    // False when the field picker was showing (it is hidden; the page must stay).
    bool CloseFieldTree() override;

    // The operations on the clicked area's row.
    void AddCondition();
    void MakeComposeCondition();
    void DeleteCondition();
    void ToggleCondition();
    void ChooseKind(int Kind);
    void ChooseAggregate(const QString &Name);
    void ChooseOperator(int Index);
    // Text T for a text area (the left text or a value), into the row and the model.
    void SetAreaText(TQBControl *Area, const QString &T);

    TQBCriterionRow *TopRow() const { return m_rows->Count() ? m_rows->Items(0) : nullptr; }
    TQBControl *ActiveControl() const { return m_active; }
    void SetActiveControl(TQBControl *Control);
    TQBControl *ClickedControl() const { return m_clicked; }
    void SetClickedControl(TQBControl *Control) { m_clicked = Control; }
    TQBControl *DropTarget() const { return m_dropTarget; }
    TQBConditionEditor *Editor() const { return m_editor; }
    QTreeWidget *FieldPicker() const { return m_picker; }
    QMenu *RowMenu() const { return m_rowMenu; }
    QMenu *KindMenu() const { return m_kindMenu; }
    QMenu *AggregateMenu() const { return m_aggregateMenu; }
    QMenu *OperatorMenu() const { return m_operatorMenu; }
    TDragControl *DragControl() const { return m_drag; }

    // Geometry, in viewport coordinates: the visible rows top to bottom, a row's top, the rectangle
    // of an area.
    QList<TQBCriterionRow *> VisibleRows() const;
    int RowTop(const TQBCriterionRow *Row) const;
    QRect AreaRect(const TQBControl *Area) const;
    // The area under a viewport point; nullptr when none.
    TQBControl *ControlAt(const QPoint &P) const;
    // Lays Row out with its number button at X (content coordinates), and its children.
    void Layout(TQBCriterionRow *Row, int X);
    void LayoutAll();
    // A text's width in the bold or the plain font, measured once (long condition lists repeat
    // their names and operators thousands of times).
    int TextWidth(const QString &Text, bool Bold) const;

    // The in-place editor opened over Area; its end.
    void Activate(TQBControl *Area);
    void CommitEditor();
    void CancelEditor();
    // Hides the editor without writing its text.
    void DropEditor();
    void FitEditor();
    void ShowFieldPicker();
    void ChooseField();
    void HideFieldPicker(bool FocusEditor);

    // TQBPagePanel
    void ClearPanel() override { Clear(); }
    void RefreshPanel() override { LoadFromQuery(); }
    void RepaintPanel() override { UpdateScrollRanges(); }
    void ReplaceTableName(const QString &OldName, const QString &NewName) override { RenameTable(OldName, NewName); }
    void SaveConditionOperators() override { ReleaseOperators(); }
    void RestoreConditionOperators() override { RestoreOperators(); }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    bool focusNextPrevChild(bool Next) override;
    bool event(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    bool viewportEvent(QEvent *Event) override;

private:
    bool filterEvent(QObject *Watched, QEvent *Event);
    friend class TQBConditionEditor;
    void CheckClicked() const;
    void ForEachSimpleRow(const std::function<void(TQBCriterionRow *)> &Do);
    TQBCriterions *ListOf(TQBCriterionRow *Row) const;
    void LoadRows(TQBCriterionRows *Rows, TQBCriterions *Conditions);
    void SetRowOperator(TQBCriterionRow *Row, TQBOperator *Op);
    void WriteLeft(TQBCriterionRow *Row);
    void WriteValue(TQBCriterionRow *Row, int I);
    bool ShowAggregates() const;
    void RowChanged(TQBCriterionRow *Row);
    void PaintRow(QPainter &P, TQBCriterionRow *Row, int Top);
    void PaintButton(QPainter &P, const QRect &R, const QString &Text, int Look);
    // Key handling from an area; answers the new area.
    TQBControl *Step(TQBControl *From, int Key, Qt::KeyboardModifiers Mods);
    void ScrollIntoView(TQBControl *Area);
    void DragOver(QWidget *Source, const QPoint &P, TDragState State, bool &Accept);
    void DragDrop(QWidget *Source, const QPoint &P);
    void SetDropTarget(TQBControl *Target);
    void PopupAt(QMenu *Menu, const QRect &Area);
    QString QuoteReference(const QString &Box, const QString &Field) const;

    bool m_having;
    TQBSelectParser *m_query = nullptr;
    std::unique_ptr<TQBCriterionRows> m_rows;
    TQBControl *m_active = nullptr;
    TQBControl *m_clicked = nullptr;
    TQBControl *m_hot = nullptr;
    TQBControl *m_pressedButton = nullptr;
    TQBControl *m_dropTarget = nullptr;
    TQBControl *m_edited = nullptr;
    bool m_editorBusy = false;
    TQBConditionEditor *m_editor;
    QTreeWidget *m_picker;
    QMenu *m_rowMenu;
    QMenu *m_kindMenu;
    QMenu *m_aggregateMenu;
    QMenu *m_operatorMenu;
    QAction *m_addAction;
    QAction *m_composeAction;
    QAction *m_deleteAction;
    QAction *m_expandAction;
    QFont m_font;
    QFont m_boldFont;
    mutable QHash<QString, int> m_widths[2];
    struct TNumberWidths {
        bool Known = false;
        bool Additive = false;
        qreal Width[12] = {};
    };
    mutable TNumberWidths m_numberWidths[2];
    TDragControl *m_drag;

    // Layout with the row's number known (its children's extend it).
    void LayoutRow(TQBCriterionRow *Row, int X, const QString &Path);
};

class TQBWherePanel : public TQBCriterionPanel
{
    Q_OBJECT
public:
    explicit TQBWherePanel(QWidget *Owner) : TQBCriterionPanel(Owner, false) {}
};

class TQBHavingPanel : public TQBCriterionPanel
{
    Q_OBJECT
public:
    explicit TQBHavingPanel(QWidget *Owner) : TQBCriterionPanel(Owner, true) {}
};
