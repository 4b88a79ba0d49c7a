#pragma once

// The kit's grid control: a rectangle of cells in columns of individual widths and rows of
// individual heights, whose first columns and rows can be fixed titles that never scroll.
// TsohoCustomGrid holds what every grid shares: the model and layout (SoGridLayout.h), the current
// cell and the selection, scrolling, painting of cells, lines and focus, and keyboard and mouse
// input with resizing and moving of columns and rows. A descendant paints the cells (DrawCell).

#include "kit/SoGridLayout.h"
#include "platform/classes/Controls.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QRegion>

#include <array>
#include <functional>

class QPainter;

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
    virtual void ShowEditorChar(QChar Ch);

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

    // The in-place editor's side of the grid: load and place the editor over the current cell,
    // hide it writing its text back, and follow a scrolled cell. The editor comes with a
    // descendant; without one these do nothing.
    virtual void UpdateEdit();
    virtual void HideEdit();
    virtual void UpdateEditLocation();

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
    QPointer<QWidget> m_inplaceEdit;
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
