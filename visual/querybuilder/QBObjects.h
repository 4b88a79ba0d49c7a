#pragma once

#include "platform/db/DbField.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QVariant>
#include <functional>

class DbQuery;
class QMenu;
class QMouseEvent;
class QPainter;
class TQBWorkArea;
class TQBTable;
class TQBJoinDef;

// What the query builder knows of a table's column or a procedure's parameter: a box's lines are
// made from these. Kind is 1 input, 2 output (a result column), 3 input/output.
struct TQBColumn {
    QString Name;
    DbFieldType DataType = DbFieldType::Unknown;
    quint8 Kind = 2;
    QVariant Value;
    bool IsNull = true;

    bool IsInput() const { return Kind == 1 || Kind == 3; }
};
using TQBColumns = QList<TQBColumn>;

// The result columns of an open query (SELECT * FROM t LIMIT 0 gives a table's columns).
TQBColumns QBColumnsOf(const DbQuery &Query);

class TQBJoinDefs;
// The join item from SourceField to TargetField of TargetTable; field names compare as the server
// compares column names (without regard to case).
TQBJoinDef *QBFindJoinItem(const TQBJoinDefs *Joins, const QString &SourceField, const QString &TargetTable,
                           const QString &TargetField);

// The groups of field types a line's type mark and the link rule go by.
enum class TQBTypeGroup { Float, Integer, String, Date, Other };
TQBTypeGroup QBTypeGroup(DbFieldType Type);

// What a box or a link answers at a point of the work area.
enum TQBHitCode : quint8 {
    hcNone = 0,
    hcLeft = 1,
    hcTop = 2,
    hcRight = 3,
    hcBottom = 4,
    hcTopLeft = 5,
    hcBottomLeft = 6,
    hcTopRight = 7,
    hcBottomRight = 8,
    hcCaption = 9,
    hcLines = 10, // a box's line area; the line of a link
    hcLinkEnd = 11,
    hcBendPoint = 12,
    hcButtons = 13,
    hcCheckBox = 14,
};

// Anything that floats on the work area: a box or a link.
class TQBFloatObject
{
public:
    using TMouseEvent = std::function<void(TQBFloatObject *Sender, Qt::MouseButton Button, Qt::MouseButtons Buttons,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;
    using TMouseMoveEvent =
        std::function<void(TQBFloatObject *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y)>;
    using TKeyEvent = std::function<void(TQBFloatObject *Sender, int &Key, Qt::KeyboardModifiers Shift)>;

    explicit TQBFloatObject(TQBWorkArea *WorkArea);
    virtual ~TQBFloatObject();
    TQBFloatObject(const TQBFloatObject &) = delete;
    TQBFloatObject &operator=(const TQBFloatObject &) = delete;

    TQBWorkArea *WorkArea() const { return m_workArea; }
    bool Selected() const { return m_selected; }
    // Selecting a box brings it to the front.
    virtual void SetSelected(bool Value);
    virtual QString GetHint() const = 0;
    // Paints the object in client coordinates.
    virtual void Paint(QPainter &DC) = 0;
    // The hit code at a client point.
    virtual int HitTest(const QPoint &P) const = 0;
    // Fills the emptied popup menu for a right click at client (X, Y) with HitCode.
    virtual void BuildPopupMenu(QMenu *Menu, int X, int HitCode, int Y) = 0;
    // The mouse and key steps the work area passes on; the base raises the events.
    virtual void MouseDown(const QMouseEvent &Event, int HitCode);
    virtual void MouseMove(const QMouseEvent &Event, int HitCode);
    virtual void MouseUp(const QMouseEvent &Event, int HitCode);
    virtual void KeyDown(int &Key, Qt::KeyboardModifiers Shift);
    virtual void KeyUp(int &Key, Qt::KeyboardModifiers Shift);
    virtual void MouseLeave(const QMouseEvent &Event, int HitCode);

    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;

protected:
    TQBWorkArea *m_workArea;
    bool m_selected = false;
};

// One line of a box: a column (Kind 2) or an input parameter of a procedure (Kind 1).
class TQBListItem
{
public:
    enum : quint8 { KindParam = 1, KindColumn = 2 };

    TQBListItem(TQBTable *Box, quint8 Kind, DbFieldType DataType, const QString &Name, const QString &FieldName);

    TQBTable *Table() const { return m_table; }
    const QString &Name() const { return m_name; }
    const QString &FieldName() const { return m_fieldName; }
    quint8 Kind() const { return m_kind; }
    DbFieldType DataType() const { return m_dataType; }
    const QVariant &Value() const { return m_value; }
    void SetValue(const QVariant &Value) { m_value = Value; }
    bool IsNull() const { return m_isNull; }
    void SetIsNull(bool Value) { m_isNull = Value; }
    bool Checked() const { return m_checked; }
    bool LinkMark() const { return m_linkMark; }
    bool Busy() const { return m_busy; }
    void SetBusy(bool Value) { m_busy = Value; }

    // The line's anchor rectangle in its box (work-area coordinates).
    QRect GetRect() const;
    // "Float", "Integer", "String", "Date" ... by the line's type.
    QString GetTypeName() const;
    // Checks or unchecks with the notifications: a parameter line first asks for its value, a
    // column line reports the change to the work area.
    void SetChecked(bool Value);
    // Checks or unchecks without notifications; the box's caption state follows.
    void UpdateCheck(bool Value);
    void SetLinkMark(bool Value);

    // State bits of Draw.
    enum : int { dsCurrent = 1, dsBoxSelected = 2, dsDropTarget = 4 };
    // Draws the line into R (client coordinates of DC); Fill paints the box's background first.
    void Draw(QPainter &DC, QRect R, bool Fill, int State) const;

private:
    TQBTable *m_table;
    QString m_name;
    QVariant m_value;
    DbFieldType m_dataType;
    quint8 m_kind;
    bool m_checked = false;
    bool m_linkMark = false;
    bool m_isNull = true;
    bool m_busy = false;
    QString m_fieldName;
};

// A table box: a caption with the box's name and one line per column.
class TQBTable : public TQBFloatObject
{
public:
    // Columns: the table's columns (nullptr: a box without lines).
    TQBTable(TQBWorkArea *WorkArea, const QString &TableName, const TQBColumns *Columns);
    ~TQBTable() override;

    const QString &TableName() const { return m_tableName; }
    const QString &Alias() const { return m_alias; }
    void SetAlias(const QString &Value) { m_alias = Value; }
    // The alias when it is not blank, else the table name.
    QString GetName() const;
    // The table name, with the alias in brackets when there is one.
    QString GetCaption() const;
    QString GetHint() const override;
    void SetSelected(bool Value) override;
    void Paint(QPainter &DC) override;
    int HitTest(const QPoint &P) const override;
    // On the caption: "Delete table" and "Rename table"; nothing elsewhere.
    void BuildPopupMenu(QMenu *Menu, int X, int HitCode, int Y) override;
    void MouseDown(const QMouseEvent &Event, int HitCode) override;
    void MouseMove(const QMouseEvent &Event, int HitCode) override;
    void MouseUp(const QMouseEvent &Event, int HitCode) override;
    void MouseLeave(const QMouseEvent &Event, int HitCode) override;
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    virtual void DblClick(const QMouseEvent &Event, int HitCode);
    // Lays the work area's rename field over the caption.
    void BeginRename();
    // The search field's key-up: the first line starting with its text gets the focus.
    void SearchStep(int Key);
    // The hint the last mouse move prepared.
    QString Hint;

    // Caption buttons: 0 collapse and expand, 1 unlink, 2 close; -1 none. The painting shows the
    // pressed one in state 0 and the hot one in state 2.
    int PressedButton = -1;
    int HotButton = -1;
    // The line with the focus; nullptr when none.
    TQBListItem *FocusedLine = nullptr;
    // The caption button at client x; states: 0 pressed, 1 normal, 2 hot.
    int ButtonAt(int X) const;
    void DrawButton(QPainter &DC, int Index, int State) const;
    // The box's rectangle in client coordinates.
    QRect ClientBounds() const;

    const QList<TQBListItem *> &Lines() const { return m_lines; }
    TQBListItem *FindLine(const QString &Name) const;
    // As FindLine, without regard to case (the server names columns that way).
    TQBListItem *FindLineNoCase(const QString &Name) const;
    // The line at client point Y among the visible ones; nullptr when none.
    TQBListItem *LineAt(int X, int Y) const;
    // As LineAt, the partly visible line after the visible ones included.
    TQBListItem *LineUnderMouse(int Y) const;

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetLeft(int X);
    void SetTop(int Y);
    void Move(int DX, int DY);
    void SetWidth(int W);
    void SetHeight(int H);
    void ResizeLeft(int DX);
    void ResizeTop(int DY);
    bool Expanded() const { return m_expanded != 0; }
    void SetExpanded(bool Value);
    int TopRow() const { return m_topRow; }
    void ScrollTo(int NewTop);
    int VisibleRows() const { return m_visibleRows; }
    int MinWidth() const { return m_captionHeight + m_buttonsWidth + 20; }
    int MinHeight() const { return 2 * m_rowHeight + m_captionHeight + 4; }

    int CaptionHeight() const { return m_captionHeight; }
    int RowHeight() const { return m_rowHeight; }
    int ButtonsWidth() const { return m_buttonsWidth; }
    int Border() const { return m_border; }
    int Margin() const { return m_margin; }
    int ScrollBarWidth() const { return m_scrollBarWidth; }

    // Rectangles in work-area coordinates (the line rectangle in client coordinates).
    QRect BoundsRect() const;
    QRect CaptionTextRect() const;
    QRect ButtonRect() const;
    QRect ListRect() const;
    QRect LineRect(int Index) const;
    QRect CheckBoxRect() const;
    QRect CheckBoxHitRect() const;
    // Where links to line Index end.
    QRect GetLineAnchorRect(int Index) const;

    // 0 no column checked, 1 some, 2 all.
    int SelectState() const { return m_selectState; }
    void SetSelectState(int State);
    void SetAllChecked(int State);
    bool Closing() const { return m_closing; }
    // Unchecks every line, reports the removal and asks the work area to close the box.
    void Close();
    // Removes every link of the box.
    void Unlink();
    // Shows or hides the shared scroll bar inside the selected box; True when shown.
    bool PlaceScrollBar();
    // The palette's colour of the list area.
    virtual QColor GetClientColor() const;

    int IndexOfLine(const TQBListItem *Line) const { return int(m_lines.indexOf(const_cast<TQBListItem *>(Line))); }

protected:
    void AppendLine(TQBListItem *Line) { m_lines.append(Line); }
    void ComputeHeight();
    // Toggles a line's check with the notifications.
    void ToggleCheck(TQBListItem *Line);
    // Moves the focus to line Index, scrolling it into view.
    void FocusLine(int Index);
    void InvalidateLine(const TQBListItem *Line) const;
    // Whether client point P lies on caption button Button.
    bool OnButton(const QPoint &P, int Button) const;
    // The event's point relative to the box, for the events.
    QMouseEvent Local(const QMouseEvent &Event) const;
    void SetVisibleRows(int Value) { m_visibleRows = Value; }
    // Repaints the box's rectangle (work-area coordinates).
    void InvalidateRect(const QRect &R) const;
    void Moved();
    void Resized();
    void RedoRows();

private:
    QString m_tableName;
    QString m_alias;
    int m_selectState = 0;
    int m_expanded = -1;
    bool m_closing = false;
    int m_captionHeight = 20;
    int m_buttonsWidth = 40;
    int m_border = 2;
    int m_margin = 2;
    int m_scrollBarWidth = 16;
    int m_left = 0;
    int m_top = 0;
    int m_width = 100;
    int m_height = 0;
    int m_rowHeight = 16;
    int m_topRow = 0;
    int m_visibleRows = 0;
    QList<TQBListItem *> m_lines;
    // Whether the last press on the lines was right of the check mark column: only such a press
    // may start a column drag.
    bool m_pressBeyondMark = false;
};

// A stored-procedure box: its result columns and then one line per parameter.
class TQBStoredProc : public TQBTable
{
public:
    TQBStoredProc(TQBWorkArea *WorkArea, const TQBColumns &Params, const QString &ProcName, const TQBColumns *Columns);

    const TQBColumns &Params() const { return m_params; }
    QColor GetClientColor() const override;

private:
    TQBColumns m_params;
};

// The join of two boxes; every link between them shares it. Kind: 0 inner, 1 every row of the
// first box's table (left outer), 2 of the second's (right outer), 3 both.
class TQBJoin
{
public:
    TQBJoin(TQBWorkArea *Owner, TQBTable *Table1, TQBTable *Table2);
    virtual ~TQBJoin() = default;

    quint8 Kind = 0;
    TQBTable *Table1() const { return m_table1; }
    TQBTable *Table2() const { return m_table2; }
    TQBWorkArea *Owner() const { return m_owner; }
    TQBTable *GetTable(int Index) const;
    QString GetTableName(int Index) const;

private:
    TQBWorkArea *m_owner;
    TQBTable *m_table1;
    TQBTable *m_table2;
};

// One join condition drawn from a line of one box to a line of another.
class TQBLink : public TQBFloatObject
{
public:
    // The comparisons a link offers, by ConditionIndex.
    static const QStringList &Conditions();

    TQBLink(TQBWorkArea *WorkArea, TQBJoin *Join, TQBListItem *Line1, TQBListItem *Line2);
    ~TQBLink() override;

    TQBJoin *Join() const { return m_join; }
    TQBListItem *Line1() const { return m_line1; }
    TQBListItem *Line2() const { return m_line2; }
    // Index into Conditions(); -1 for a comparison not listed.
    int ConditionIndex = 0;
    int DragPoint = -1;
    QPoint ClickPoint;

    // Recomputes the four end points from the boxes (bend points stay) and the extent.
    void Recalc();
    QRect Recalc(QRect &Extent);
    // Point Index in client coordinates; out of range raises.
    QPoint GetPoint(int Index) const;
    void SetPoint(int Index, const QPoint &P);
    int GetPointCount() const { return int(m_points.size()); }
    // Points in work-area coordinates.
    const QList<QPoint> &Points() const { return m_points; }
    // Replaces every point (at least four), then recomputes the end points.
    void SetPoints(const QList<QPoint> &Points);
    QRect GetExtent() const { return m_extent; }
    void SetExtent(const QRect &R) { m_extent = R; }
    // The key of the link in a stored diagram: table_field-table_field.
    QString LinkName() const;
    QString GetHint() const override;
    void SetSelected(bool Value) override;
    void Paint(QPainter &DC) override;
    int HitTest(const QPoint &P) const override;
    // Code 10: "Insert point", code 12: "Delete point"; then "Delete link" and "Property".
    void BuildPopupMenu(QMenu *Menu, int X, int HitCode, int Y) override;
    void MouseDown(const QMouseEvent &Event, int HitCode) override;
    void MouseMove(const QMouseEvent &Event, int HitCode) override;
    void MouseUp(const QMouseEvent &Event, int HitCode) override;

    // Part 0: the whole link, 1 its start (two segments), 2 its end (the last two); client
    // coordinates.
    QRegion GetRegion(int Part) const;
    // Repaints the region of Part (with room for a selected link's wider pen).
    void InvalidatePart(int Part) const;
    // A bend point at ClickPoint (client) on a segment between the stubs.
    void InsertPoint();
    // The bend point within 3 pixels of ClickPoint (client).
    void DeletePoint();
    // Asks, and unless the answer is No has the work area delete the link once the menu closed.
    void DeleteWithConfirmation();
    // The link properties dialog for this link; the link is repainted after OK.
    void ShowProperties();
    // The comparison from Line1 to Line2: the listed one at ConditionIndex, else the model's.
    QString Comparison() const;
    // Whether a dragged bend point's segments are to be drawn (inverted) at ClickPoint.
    bool Rubber() const { return m_rubber; }

    // The model's join item this link made or found: owned by the join's second box when
    // ItemReversed, else by its first.
    bool ItemReversed() const { return m_itemReversed; }
    void SetItemReversed(bool Value) { m_itemReversed = Value; }
    TQBJoinDef *JoinItem() const;

private:
    TQBJoin *m_join;
    TQBListItem *m_line1;
    TQBListItem *m_line2;
    QRect m_extent;
    QList<QPoint> m_points;
    bool m_itemReversed = false;
    bool m_rubber = false;
};

// A comparison seen from its other side: a < b is b > a. Others come back unchanged.
QString QBMirrorOperator(const QString &Op);
