#pragma once

// The item list below a box's caption: rows of a fixed height, an optional header with resizable
// columns, and two scroll bars, all drawn and operated by the list itself (they are not widgets).
// The list keeps the row selection and the focused row, handles keys and the mouse on its parts,
// and asks the work area's owner to add, edit or drop items.
//
// Every point and rectangle here is in the box's own coordinates (diagram units relative to the
// box's top-left corner); the list lies in the box's client rectangle.
//
// Layout inside the client rectangle: the vertical bar takes the right 16 units when shown, the
// header the top 16 when visible (display mode 2), the horizontal bar the bottom 16 when shown
// (only with the header); the rows fill the rest, RowHeight each, from the vertical bar's position.

#include <QList>
#include <QRect>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class QBrush;
class QImage;
class QPainter;
class TvQDFloatObject;
class TvQDList;
class TvQDListPlotObject;
struct TvQDMouseMsg;

class TvQDListItem
{
public:
    explicit TvQDListItem(TvQDList *List) : m_list(List) {}
    virtual ~TvQDListItem() = default;

    TvQDList *List() const { return m_list; }
    bool Selected() const { return m_selected; }
    bool Visible() const { return m_visible; }
    // Store and invalidate the row when the value differs.
    void SetSelected(bool Value);
    void SetVisible(bool Value);

    virtual QString GetCaption() const { return {}; }
    virtual QImage GetImage() const;
    // Full mode: the row's cells.
    virtual void PaintColumns(QPainter &DC, const QBrush &Brush, const QRect &Rect) = 0;
    // Short mode: icon square (when the work area shows icons), background, grid lines, caption.
    virtual void PaintShort(QPainter &DC, const QBrush &Brush, const QRect &Rect);
    virtual QString GetColumnText(int Column) const;

protected:
    // The outline of a cell when printing, else the grid lines along its right and bottom edges
    // when the work area shows the grid.
    void DrawCellLines(QPainter &DC, const QRect &Cell) const;

private:
    TvQDList *m_list;
    bool m_selected = false;
    bool m_visible = true;
};

struct TvQDHeaderItem {
    // The caption was cut at the last paint.
    bool Truncated = false;
    QString Caption;
    int Width() const { return m_width; }
    // Never below 16.
    void SetWidth(int Value) { m_width = Value < 16 ? 16 : Value; }

private:
    int m_width = 16;
};

class TvQDHeader
{
public:
    explicit TvQDHeader(TvQDList *List) : m_list(List) {}
    TvQDList *List() const { return m_list; }
    std::vector<std::unique_ptr<TvQDHeaderItem>> Items;
    // The rectangle of the last layout.
    QRect Bounds;
    // The column under the mouse, -1.
    int CurrentIndex = -1;
    // Shown exactly in mode 2.
    bool Visible = false;

    int Count() const { return int(Items.size()); }
    TvQDHeaderItem *Add(const QString &Caption, int Width);
    // The sum of the column widths.
    int TotalWidth() const;

private:
    TvQDList *m_list;
};

class TvQDScrollBar
{
public:
    TvQDScrollBar(TvQDList *List, bool Vertical) : m_list(List), m_vertical(Vertical) {}

    bool Vertical() const { return m_vertical; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    int PageSize() const { return m_pageSize; }
    // The flat look of the work area's Flat option.
    bool DrawState = false;

    // Ignored when equal or negative; the page shrinks to it and the position stays below it.
    void SetMax(int V);
    // Clamped to 0 .. Max - PageSize.
    void SetPosition(int V);
    // Ignored when equal or below 1; at most Max.
    void SetPageSize(int V);
    // Max >= 1 and Max > PageSize.
    bool Shown() const { return m_max >= 1 && m_max > m_pageSize; }

private:
    friend class TvQDList;
    void Changed();

    TvQDList *m_list;
    bool m_vertical;
    quint16 m_max = 0;
    quint16 m_position = 0;
    quint16 m_pageSize = 20;
};

class TvQDList
{
public:
    // Owner must be a list object, else Exception "Invalid parent for list object!". The header
    // is made by the owner right after (CreateHeader).
    explicit TvQDList(TvQDFloatObject *Owner);
    virtual ~TvQDList();
    TvQDList(const TvQDList &) = delete;
    TvQDList &operator=(const TvQDList &) = delete;

    TvQDListPlotObject *Owner() const { return m_owner; }
    TvQDHeader *Header() const { return m_header.get(); }
    TvQDScrollBar *HScroll() const { return m_hScroll.get(); }
    TvQDScrollBar *VScroll() const { return m_vScroll.get(); }
    // Hit code where the left button went down; 0 after release.
    int PressedPart() const { return m_pressedPart; }
    int StartX() const { return m_startX; }
    int StartY() const { return m_startY; }
    // The full caption of a header column whose caption is cut, when the mouse is over it.
    const QString &Hint() const { return m_hint; }
    // The auto-repeat of a pressed arrow or page area runs.
    bool TimerActive() const { return m_timer.isActive(); }
    int Mode() const { return m_mode; }
    void SetMode(int Mode);

    // The rows (owned).
    std::vector<std::unique_ptr<TvQDListItem>> Items;
    int Count() const { return int(Items.size()); }
    TvQDListItem *Item(int Index) const;
    // Frees every row (the focused row with them).
    void ClearItems();
    int IndexOf(const TvQDListItem *Item) const;
    TvQDListItem *FocusedItem() const { return m_focusedItem; }
    void SetFocusedItem(TvQDListItem *Item);

    // Empties the header.
    virtual void CreateHeader();
    virtual bool IsReadOnly() const { return false; }
    virtual void Paint(QPainter &DC);
    // Ask the work area's owner; a reload follows when it asks for one, and after an add or a
    // drop the box fits its size.
    virtual void AddItem();
    virtual void DropItem();
    virtual void EditItem();
    // Scroll ranges and header widths from the rows; the box fits itself when auto-sized.
    virtual void Reload();
    // The first visible row whose bottom lies below the point.
    virtual TvQDListItem *ItemAtPoint(int X, int Y) const;
    virtual QRect GetItemRect(const TvQDListItem *Item) const;
    // The list's code at P (10 the rows).
    virtual int HitTest(const QPoint &P);

    // After the box's size changed: ranges and pages of both bars.
    void UpdateScrollBars();
    void MouseDown(TvQDMouseMsg &Msg, int Hit);
    void MouseMove(TvQDMouseMsg &Msg, int Hit);
    void MouseUp(TvQDMouseMsg &Msg, int Hit);
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift);
    // Invalidates the owner box, or one row of it.
    void Invalidate() const;
    void InvalidateItem(const TvQDListItem *Item) const;

    // The layout: client rectangle, bars, header, rows area.
    QRect ClientRect() const;
    QRect VScrollRect() const;
    QRect HScrollRect() const;
    QRect HeaderRect() const;
    QRect RowsRect() const;
    // Columns and cells are scaled by Available / Total (the header's total width and the larger of
    // it and the rows' width) and shifted left by the horizontal position: column Index's left and
    // right edges inside Area.
    QPair<int, int> ColumnEdges(int Index, const QRect &Area) const;

protected:
    // Column widths grow to the widest of their caption and their cells' texts.
    void FitColumns();
    // One auto-repeat step of the pressed part.
    void TimerStep();
    void StartTimer();
    void StopTimer();
    int ScrollBarHit(const TvQDScrollBar *Bar, const QRect &R, const QPoint &P) const;
    void PaintScrollBar(QPainter &DC, const TvQDScrollBar *Bar, const QRect &R);
    void PaintHeader(QPainter &DC, const QRect &R);
    void PaintRow(QPainter &DC, TvQDListItem *Item, const QRect &R);

private:
    TvQDListPlotObject *m_owner;
    std::unique_ptr<TvQDHeader> m_header;
    std::unique_ptr<TvQDScrollBar> m_hScroll;
    std::unique_ptr<TvQDScrollBar> m_vScroll;
    TvQDListItem *m_focusedItem = nullptr;
    QTimer m_timer;
    QString m_hint;
    QPoint m_mouse;
    int m_pressedPart = 0;
    int m_startX = 0;
    int m_startY = 0;
    int m_mode = 1;
    // The column whose divider is dragged.
    int m_dragColumn = -1;
};
