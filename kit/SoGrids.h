#pragma once

// The kit's grid control: a rectangle of cells in columns of individual widths and rows of
// individual heights, whose first columns and rows can be fixed titles that never scroll.
// TsohoCustomGrid holds what every grid shares: the model and layout (SoGridLayout.h), the current
// cell and the selection, scrolling, painting of cells, lines and focus, and keyboard and mouse
// input with resizing and moving of columns and rows. A descendant paints the cells (DrawCell).
// TsohoInplaceEdit is the editor laid over the current cell; TsohoDrawGrid turns the hooks into
// events, and TsohoStringGrid keeps a text and an object per cell in sparse lists.

#include "kit/SoGridLayout.h"
#include "platform/classes/Controls.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QRegion>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QMenu;
class TSparseList;
class TStringSparseList;
class TStrings;
class TsohoCustomGrid;

// Directions in which the grid scrolls while the mouse selects beyond its edge.
enum TGridScrollDirection : unsigned char { sdLeft = 1, sdRight = 2, sdUp = 4, sdDown = 8 };
Q_DECLARE_FLAGS(TGridScrollDirections, TGridScrollDirection)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridScrollDirections)

// The edges of a fixed cell that receive the raised inner edge.
enum TGridFrameEdge : unsigned char { feLeft = 1, feTop = 2, feRight = 4, feBottom = 8 };
Q_DECLARE_FLAGS(TGridFrameEdges, TGridFrameEdge)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridFrameEdges)

// The commands of a scroll bar.
enum TGridScrollCode : int {
    scLineUp = 0,
    scLineDown = 1,
    scPageUp = 2,
    scPageDown = 3,
    scPosition = 4,
    scTrack = 5,
    scTop = 6,
    scBottom = 7,
};

// The editor a grid lays over its current cell: a borderless single-line edit with an optional
// input mask. It loads the cell's text from the grid, hands every change straight back to it and
// shares the keyboard with it: keys that move between cells go to the grid.
class TsohoInplaceEdit : public QLineEdit
{
    Q_OBJECT

public:
    // Made by the grid (CreateEditor), as a child of its viewport; hidden until placed.
    explicit TsohoInplaceEdit(TsohoCustomGrid *Owner);

    void SetGrid(TsohoCustomGrid *Grid) { m_grid = Grid; }
    TsohoCustomGrid *Grid() const { return m_grid; }

    // The limit the grid gave for the text: 0 for none, -1 when the text may not change at all.
    int MaxLength() const { return m_maxLength; }

    // Loads the input mask, the text and the limit of the grid's current cell, then raises the
    // grid's before-edit event.
    virtual void UpdateContents();
    // Places the editor on a cell rectangle and shows it, redrawn; an empty rectangle hides it.
    void Move(const QRect &ARect);
    // The same, without redrawing an editor that already shows (the grid scrolled).
    void UpdateLoc(const QRect &ARect);
    // Hides a visible editor, raising the grid's after-edit event; the grid keeps the focus.
    void Hide();
    // Nothing selected, the caret at the end.
    void Deselect();
    // The time of the last left press on the grid: a press here within the double-click time
    // after it acts as a double click.
    void SetClickTime(quint64 Time) { m_clickTime = Time; }
    // The usual edit menu, its modifying entries off while the grid refuses changes.
    QMenu *CreateEditMenu();

protected:
    // Called after every placement: the text area and the caret follow the new size.
    virtual void BoundsChanged();

    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void InternalMove(const QRect &rect, bool redraw);
    void Invalidate();
    bool KeyDownToGrid(int key, Qt::KeyboardModifiers shift);
    bool KeyPressAllowed(QChar &ch);
    void TypeChar(QChar ch);
    void DeliverChar(QChar ch);
    bool Modifies(QKeyEvent *e) const;

    TsohoCustomGrid *m_grid = nullptr;
    quint64 m_clickTime = 0;
    int m_maxLength = 0;
};

class TsohoCustomGrid : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Both scroll bars map the scrollable cells onto 0 .. ScrollRange.
    static constexpr int ScrollRange = 127;
    // The automatic scrolling of a drag runs at this interval (ms).
    static constexpr int ScrollTimerInterval = 60;

    explicit TsohoCustomGrid(QWidget *parent = nullptr);
    ~TsohoCustomGrid() override;

    // --- events --------------------------------------------------------------------------
    std::function<void(QObject *Sender, int Col, int Row)> OnBeforeCellEdit;
    std::function<void(QObject *Sender, int Col, int Row)> OnAfterCellEdit;
    std::function<void(QObject *Sender)> OnColResize;
    // The control's own events. A key handler may set Key to 0 to swallow the key.
    std::function<void(QObject *Sender)> OnClick;
    std::function<void(QObject *Sender)> OnDblClick;
    std::function<void(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    std::function<void(QObject *Sender, QChar &Key)> OnKeyPress;
    std::function<void(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)> OnKeyUp;
    std::function<void(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseDown;
    std::function<void(QObject *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseMove;
    std::function<void(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseUp;

    // --- properties ----------------------------------------------------------------------
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    int ColCount() const { return m_layout.ColCount; }
    void SetColCount(int value);
    int RowCount() const { return m_layout.RowCount; }
    void SetRowCount(int value);
    int DefaultColWidth() const { return m_layout.DefaultColWidth; }
    void SetDefaultColWidth(int value);
    int DefaultRowHeight() const { return m_layout.DefaultRowHeight; }
    void SetDefaultRowHeight(int value);
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool value) { m_defaultDrawing = value; }
    QColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(const QColor &value);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &value);
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool value);
    int FixedCols() const { return m_layout.FixedCols; }
    void SetFixedCols(int value);
    int FixedRows() const { return m_layout.FixedRows; }
    void SetFixedRows(int value);
    int GridLineWidth() const { return m_layout.GridLineWidth; }
    void SetGridLineWidth(int value);
    TGridOptions Options() const { return m_layout.Options; }
    void SetOptions(TGridOptions value);
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle value);
    bool SaveCellExtents() const { return m_saveCellExtents; }
    void SetSaveCellExtents(bool value) { m_saveCellExtents = value; }
    int VisibleColCount() const;
    int VisibleRowCount() const;

    int ColWidths(int Index) const { return m_layout.ColWidth(Index); }
    void SetColWidths(int Index, int Value);
    int RowHeights(int Index) const { return m_layout.RowHeight(Index); }
    void SetRowHeights(int Index, int Value);
    bool TabStops(int Index) const { return m_layout.TabStop(Index); }

    int Col() const { return m_current.X; }
    void SetCol(int value);
    int Row() const { return m_current.Y; }
    void SetRow(int value);
    int LeftCol() const { return m_layout.TopLeft.X; }
    void SetLeftCol(int value);
    int TopRow() const { return m_layout.TopLeft.Y; }
    void SetTopRow(int value);
    TGridCoord Anchor() const { return m_anchor; }
    // The cells spanned by the current cell and the anchor.
    TGridRect Selection() const;
    bool EditorMode() const { return m_editorMode; }
    void SetEditorMode(bool value);
    TGridState GridState() const { return m_gridState; }
    const TsohoGridLayout &Layout() const { return m_layout; }

    // --- layout --------------------------------------------------------------------------
    TGridDrawInfo CalcDrawInfo() const;
    QRect CellRect(int ACol, int ARow) const;
    QRect BoxRect(int ALeft, int ATop, int ARight, int ABottom) const;
    // The cell at a client point of the viewport; (-1, -1) when there is none.
    TGridCoord MouseCoord(int X, int Y) const;
    void MouseToCell(int X, int Y, int &ACol, int &ARow) const;

    void InvalidateCell(int ACol, int ARow);
    void InvalidateRow(int ARow);
    void InvalidateRect(const TGridRect &ARect);
    void InvalidateGrid();

    // --- structure -----------------------------------------------------------------------
    void MoveColumn(int FromIndex, int ToIndex);
    void MoveRow(int FromIndex, int ToIndex);
    virtual void DeleteColumn(int ACol);
    virtual void DeleteRow(int ARow);
    void ChangeSize(int NewColCount, int NewRowCount);
    void AdjustSize(int Index, int Amount, bool Rows);

    // --- selection and scrolling -----------------------------------------------------------
    void MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show);
    void MoveAnchor(const TGridCoord &NewAnchor);
    void FocusCell(int ACol, int ARow, bool MoveAnchor);
    void ClampInView(const TGridCoord &Coord);
    void MoveTopLeft(int ALeft, int ATop);
    void ModifyScrollBar(Qt::Orientation Bar, int ScrollCode, int Pos);

    // --- keeping the column widths and row heights with a form --------------------------
    // Stored only when the list exists (some size was set) and SaveCellExtents is on.
    bool ColWidthsStored() const { return m_saveCellExtents && m_layout.ColWidths.IsPresent(); }
    bool RowHeightsStored() const { return m_saveCellExtents && m_layout.RowHeights.IsPresent(); }
    QList<int> WriteColWidths() const;
    QList<int> WriteRowHeights() const;
    void ReadColWidths(const QList<int> &widths);
    void ReadRowHeights(const QList<int> &heights);

    // --- in-place editor ----------------------------------------------------------------
    void ShowEditor();
    void HideEditor();
    // Shows the editor and types Ch into it (replacing the text, which loads selected).
    virtual void ShowEditorChar(QChar Ch);
    // The editor, once made; nullptr before the first edit.
    TsohoInplaceEdit *InplaceEditor() const { return m_inplaceEdit; }

    // The grid's own key handling; the in-place editor hands keys it does not keep to these.
    virtual void KeyDown(int &Key, Qt::KeyboardModifiers Shift);
    virtual void KeyPress(QChar &Key);

protected:
    // --- hooks for descendants ----------------------------------------------------------
    virtual void ColumnMoved(int FromIndex, int ToIndex);
    virtual void RowMoved(int FromIndex, int ToIndex);
    virtual void SizeChanged(int OldColCount, int OldRowCount);
    virtual void TopLeftChanged();
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual bool CanEditAcceptKey(QChar Key);
    virtual bool CanGridAcceptKey(int Key, Qt::KeyboardModifiers Shift);
    virtual bool CanEditModify();
    virtual QString GetEditText(int ACol, int ARow);
    virtual void SetEditText(int ACol, int ARow, const QString &Value);
    virtual QString GetEditMask(int ACol, int ARow);
    virtual int GetEditLimit();
    virtual void TimedScroll(TGridScrollDirections Direction);

    virtual void DoBeforeCellEdit();
    virtual void DoAfterCellEdit();
    virtual void DrawFixedButtons(QPainter &painter);
    // Paints a block of cells starting with cell (ACol, ARow) at pixel (StartX, StartY), up to
    // pixel (StopX, StopY).
    virtual void DrawCells(QPainter &painter, int ACol, int ARow, int StartX, int StartY, int StopX, int StopY,
                           const QColor &Color, TGridDrawState IncludeDrawState, const TGridDrawInfo &DrawInfo,
                           const TGridRect &Sel, TGridFrameEdges Frame1, TGridFrameEdges Frame2, bool &DrawFixed);
    // Draws the grid lines of a block; CellBounds holds start X, start Y, stop X, stop Y.
    virtual void DrawLines(QPainter &painter, bool DoHorz, bool DoVert, int ACol, int ARow,
                           const std::array<int, 4> &CellBounds, const QColor &OnColor, const QColor &OffColor,
                           const TGridDrawInfo &DrawInfo);
    virtual bool CanEditShow();
    // Paints one cell. DrawFixed arrives True; clearing it keeps a fixed cell without its raised edge.
    virtual void DrawCell(QPainter &painter, int ACol, int ARow, const QRect &ARect, TGridDrawState AState,
                          bool &DrawFixed) = 0;
    virtual bool SelectCell(int ACol, int ARow);
    virtual bool CanEditCell(int ACol, int ARow);

    // The in-place editor's side of the grid: make, load and place the editor over the current
    // cell (only while CanEditShow), hide it writing its text back, and follow a scrolled cell.
    virtual void UpdateEdit();
    virtual void HideEdit();
    virtual void UpdateEditLocation();
    virtual TsohoInplaceEdit *CreateEditor();
    // Reloads the editor from the current cell (its text changed underneath).
    void InvalidateEditor();
    // Frees the editor first on destruction, before anything it reads from goes away.
    void FreeEditor();

    // Paints the whole grid (lines, cells, the space past the last cell) for the region being
    // painted, which DrawCells uses to skip untouched cells.
    virtual void Paint(QPainter &painter);
    const QRegion &PaintRegion() const { return m_paintRegion; }

    void Click();
    void DblClick();
    // Whether keyboard input of the grid's window goes to the grid (or its in-place editor).
    bool IsActiveControl() const;
    // Whether the window exists: layout-driven scrolling needs its real client size.
    bool HandleAllocated() const;
    int ClientWidth() const;
    int ClientHeight() const;
    void Initialize();
    void UpdateScrollPos();
    void UpdateScrollRange();

    // The grid's fields that the in-place editor shares.
    QPointer<TsohoInplaceEdit> m_inplaceEdit;
    TGridCoord m_editorCell{-1, -1};
    TGridCoord m_editedCell{-1, -1};
    bool m_canModify = true;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class TsohoInplaceEdit;
    void LoadEditor();
    // Hands the editor's text to SetEditText for the cell it was loaded for.
    void UpdateText();
    // The focus went from the grid (or its editor) to another control.
    void LeaveGrid();
    void ApplyFrame();
    void ApplyScrollBarPolicies();
    void ScrollCommand(Qt::Orientation bar, int code, int pos);
    void ScrollBarAction(Qt::Orientation bar, int action);
    void ScrollBarReleased(Qt::Orientation bar);
    int ScrollPosition(Qt::Orientation bar);
    void InvalidateSelectionChange(const TGridRect &oldSelection);
    void InvalidateSpan(bool columns, int from, int to);
    void ChangeSizeSteps(const TGridDrawInfo *oldInfo, int oldColCount, int oldRowCount);
    void SetFixedCount(bool columns, int value);

    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos, bool doubleClick);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, const QPoint &pos);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &pos);
    void MoveAndScroll(int mouse, int hit, TGridDrawInfo &info, bool columns);
    void ShowSizingLine(bool show);
    void SetSizingPos(int pos);
    void ShowMoveLine(bool show);
    QRect SizingLineRect(int pos) const;
    QRect MoveLineRect(int pos) const;
    void DrawDragLines(QPainter &painter);
    void UpdateCursor(const QPoint &pos);
    TGridFrameEdges FrameFlags(bool trailing) const;
    void DrawRaisedInnerEdge(QPainter &painter, const QRect &rect, TGridFrameEdges edges) const;
    void KeyDownNavigation(int Key, Qt::KeyboardModifiers Shift);

    TsohoGridLayout m_layout;
    TGridCoord m_anchor{1, 1};
    TGridCoord m_current{1, 1};
    TBorderStyle m_borderStyle = bsSingle;
    TScrollStyle m_scrollBars = ssBoth;
    QColor m_fixedColor;
    QColor m_color;
    bool m_ctl3D = true;
    bool m_defaultDrawing = true;
    bool m_saveCellExtents = true;
    bool m_editorMode = false;
    bool m_loadingEditor = false;
    bool m_focusFromEditor = false;
    int m_colOffset = 0;

    TGridState m_gridState = gsNormal;
    int m_sizingIndex = -1;
    int m_sizingPos = 0;
    int m_sizingOffset = 0;
    bool m_sizingLineShown = false;
    int m_moveIndex = -1;
    int m_movePos = -1;
    bool m_moveLineShown = false;
    QPoint m_hitTest;
    QPoint m_lastMouse;
    QBasicTimer m_scrollTimer;

    int m_wheelDelta = 0;
    bool m_updatingScrollRange = false;
    QRegion m_paintRegion;
};

// ---------------------------------------------------------------------------------------------
// The grids that forms place.

// A grid whose cells are painted, checked and edited through events.
class TsohoDrawGrid : public TsohoCustomGrid
{
    Q_OBJECT

public:
    explicit TsohoDrawGrid(QWidget *parent = nullptr);

    std::function<void(QObject *Sender, int FromIndex, int ToIndex)> OnColumnMoved;
    // Paints one cell on the painter the grid is painting with.
    std::function<void(QObject *Sender, QPainter &Canvas, int ACol, int ARow, const QRect &Rect, TGridDrawState State)>
        OnDrawCell;
    std::function<void(QObject *Sender, int ACol, int ARow, QString &Value)> OnGetEditMask;
    std::function<void(QObject *Sender, int ACol, int ARow, QString &Value)> OnGetEditText;
    std::function<void(QObject *Sender, int FromIndex, int ToIndex)> OnRowMoved;
    std::function<void(QObject *Sender, int ACol, int ARow, bool &CanSelect)> OnSelectCell;
    // Asked before the editor opens on a cell; CanEdit arrives True.
    std::function<void(QObject *Sender, int ACol, int ARow, bool &CanEdit)> OnCanEdit;
    std::function<void(QObject *Sender, int ACol, int ARow, const QString &Value)> OnSetEditText;
    std::function<void(QObject *Sender)> OnTopLeftChanged;

protected:
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void RowMoved(int FromIndex, int ToIndex) override;
    QString GetEditMask(int ACol, int ARow) override;
    QString GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const QString &Value) override;
    bool SelectCell(int ACol, int ARow) override;
    bool CanEditCell(int ACol, int ARow) override;
    void DrawCell(QPainter &painter, int ACol, int ARow, const QRect &ARect, TGridDrawState AState,
                  bool &DrawFixed) override;
    void TopLeftChanged() override;
};

// A font together with the colour its text is drawn in.
struct TsohoGridFont
{
    QFont Font;
    QColor Color;
    friend bool operator==(const TsohoGridFont &, const TsohoGridFont &) = default;
};

inline constexpr const char *sGridInsertDeleteLine = "Cannot insert or delete rows from grid";

class TsohoStringGrid;

// One row or one column of a string grid seen as a list of strings with objects. Writing goes
// to the grid's cells; the list's length is the grid's column (or row) count.
class TsohoStringGridStrings
{
public:
    // Index r + 1 is row r, -(c + 1) column c; 0 is no line.
    TsohoStringGridStrings(TsohoStringGrid *Grid, int Index) : m_grid(Grid), m_index(Index) {}

    int Count() const;
    QString Strings(int Index) const;
    void SetStrings(int Index, const QString &S);
    void *Objects(int Index) const;
    void SetObjects(int Index, void *AObject);
    // Writes S into the first empty position and returns it; -1 when every position has text.
    int Add(const QString &S);
    // Empties every position, texts and objects.
    void Clear();
    // A line of a grid has a fixed length: both raise EInvalidGridOperation.
    [[noreturn]] void Insert(int Index, const QString &S);
    [[noreturn]] void Delete(int Index);
    // Copies texts and objects position by position, up to the shorter length, repainting once.
    void Assign(const TsohoStringGridStrings &Source);
    // Copies the texts (without objects) the same way.
    void Assign(const TStrings &Source);
    // While an update is open, writes only note that the grid needs repainting; closing the
    // last one repaints it once.
    void BeginUpdate();
    void EndUpdate();

private:
    TsohoStringGrid *m_grid;
    int m_index;
    int m_updateCount = 0;
};

// A grid that keeps a text and an object (not owned) for every cell, draws the texts aligned
// per column, highlights the current cell or row with its own colour and font, and can show
// its fixed cells as buttons. Cells live in sparse lists: only rows that hold something cost
// memory, so a very large, mostly empty grid stays small.
class TsohoStringGrid : public TsohoDrawGrid
{
    Q_OBJECT

public:
    explicit TsohoStringGrid(QWidget *parent = nullptr);
    ~TsohoStringGrid() override;

    // Raised for every scrollable cell before it is painted; the highlight of the current
    // cell or row overrides what it chooses.
    std::function<void(QObject *Sender, int Col, int Row, TsohoGridFont &aFont, QColor &aColor, TGridDrawState State)>
        OnCalcCellColors;
    // Raised after a cell's text is drawn; clearing DrawFixed keeps a fixed cell flat.
    std::function<void(QObject *Sender, QPainter &Canvas, int Col, int Row, const QRect &Rect, TGridDrawState State,
                       bool &DrawFixed)>
        OnDrawDataCell;
    // A fixed cell shown as a button was pressed and released.
    std::function<void(QObject *Sender, int Col, int Row)> OnButtonClick;

    // '' and nullptr for a cell never written. A negative index raises EListError.
    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString &Value);
    void *Objects(int ACol, int ARow) const;
    void SetObjects(int ACol, int ARow, void *Value);
    // The views of a row and of a column, owned by the grid.
    TsohoStringGridStrings *Rows(int Index);
    TsohoStringGridStrings *Cols(int Index);

    TAlignment GetColAlign(int ACol) const;
    void SetColAlign(int ACol, TAlignment Value);

    bool FixedButtons() const { return m_fixedButtons; }
    void SetFixedButtons(bool value) { m_fixedButtons = value; }
    TsohoGridFont FixedFont() const { return m_fixedFont; }
    void SetFixedFont(const TsohoGridFont &value);
    bool SelectRow() const { return m_selectRow; }
    void SetSelectRow(bool value);
    QColor SelectColor() const { return m_selectColor; }
    void SetSelectColor(const QColor &value);
    TsohoGridFont SelectFont() const { return m_selectFont; }
    void SetSelectFont(const TsohoGridFont &value);
    QColor FixHighLight() const { return m_fixHighLight; }
    void SetFixHighLight(const QColor &value);
    QColor FixShadow() const { return m_fixShadow; }
    void SetFixShadow(const QColor &value);
    // Rows continue to the control's right edge past the last column.
    bool SmashColumn() const { return m_smashColumn; }
    void SetSmashColumn(bool value);
    // Whether the grid's font follows its parent's; while it does, the select and fixed fonts
    // follow the grid's font. Choosing either of them turns it off.
    bool ParentFont() const;
    void SetParentFont(bool value);

    // Shifts the texts right of ACol one column to the left (objects, widths and alignments
    // stay in place) and drops the last column.
    void DeleteColumn(int ACol) override;
    void DeleteRow(int ARow) override;
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift) override;

    // Keeping the cells with a form: one list of texts per column (rows 0 to the last), and
    // one alignment per column. Reading fills what the current counts hold.
    QList<QStringList> WriteGridCells() const;
    void ReadGridCells(const QList<QStringList> &columns);
    QList<int> WriteColAligns() const;
    void ReadColAligns(const QList<int> &aligns);

    // What the cell storage costs: the rows that carry a list, the cells held, and the
    // sections allocated in all the sparse lists.
    int AllocatedDataRows() const;
    int StoredCellCount() const;
    int AllocatedSections() const;

protected:
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void RowMoved(int FromIndex, int ToIndex) override;
    QString GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const QString &Value) override;
    void SizeChanged(int OldColCount, int OldRowCount) override;
    TsohoInplaceEdit *CreateEditor() override;
    void DrawCell(QPainter &painter, int ACol, int ARow, const QRect &ARect, TGridDrawState AState,
                  bool &DrawFixed) override;
    void DrawFixedButtons(QPainter &painter) override;
    void Paint(QPainter &painter) override;
    virtual void DrawSmashColumn(QPainter &painter);
    virtual void DrawCellText(QPainter &painter, int ACol, int ARow, const QRect &ARect);
    // Title buttons spanning several fixed cells (first column, first row, last column, last
    // row), drawn on top of the titles; empty unless a descendant adds some.
    std::vector<TGridRect> &SpanningButtons() { return m_spanningButtons; }

    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class TsohoStringGridStrings;
    TStringSparseList *DataRow(int ARow) const;
    void UpdateCell(int ACol, int ARow);
    void SetUpdateState(bool updating);
    void InvalidateCurrentRow();
    void ApplyEditorLook(TsohoInplaceEdit *edit);
    bool IsFixedCell(int ACol, int ARow) const;
    bool ButtonAt(const QPoint &pos, TGridCoord &cell) const;
    void DrawButtonFrame(QPainter &painter, const QRect &rect, bool sunken) const;
    TsohoStringGridStrings *View(TSparseList &views, int Index, int viewIndex);

    bool m_fixedButtons = false;
    TsohoGridFont m_fixedFont;
    bool m_buttonPressed = false;
    bool m_selectRow = true;
    QColor m_selectColor;
    TsohoGridFont m_selectFont;
    QColor m_fixHighLight;
    QColor m_fixShadow;
    bool m_smashColumn = false;
    bool m_fontChanging = false;
    TGridExtents m_colAligns;
    TGridCoord m_pressed{-1, -1};
    bool m_suppressText = false;
    std::vector<TGridRect> m_spanningButtons;
    std::unique_ptr<TSparseList> m_data;     // rows: TStringSparseList of cells by column
    std::unique_ptr<TSparseList> m_rowViews; // TsohoStringGridStrings by row
    std::unique_ptr<TSparseList> m_colViews; // TsohoStringGridStrings by column
    bool m_updating = false;
    bool m_needsUpdate = false;
    int m_editUpdate = 0;
};
