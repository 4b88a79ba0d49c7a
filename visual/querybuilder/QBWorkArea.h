#pragma once

#include "visual/querybuilder/QBObjects.h"

#include <QAbstractScrollArea>
#include <QBitmap>
#include <QCursor>
#include <QFont>
#include <QLineEdit>
#include <QPen>
#include <QPixmap>
#include <QSet>
#include <climits>
#include <functional>

class QLabel;
class QMenu;
class QScrollBar;
class QTimer;
class TDragControl;
enum class TDragState;
class TfmLinkProp;
class TCustomQueryBuilder;
class TQBTableDef;

// An edit that always shows a thin border of its own, whatever its frame setting.
class TQBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TQBEdit(QWidget *Parent = nullptr);

protected:
    void paintEvent(QPaintEvent *Event) override;
};

// A picture drawn through its mask: the mask's set pixels are the picture's opaque ones.
struct TQBBitmap {
    QPixmap Image;
    QBitmap Mask;
    void Load(const QString &Resource);
    // Draws the picture at (X, Y) in its own size.
    void Draw(QPainter &DC, int X, int Y) const;
};

// The query builder's canvas: a 5000 x 5000 scrolling area on which table boxes and links float.
// It owns the boxes, the links and the joins behind them, names and places new boxes, keeps the
// query model's join items in step with the links and tells the builder what changed.
class TQBWorkArea : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int Extent = 5000;

    // Owner must be a query builder.
    explicit TQBWorkArea(QWidget *Owner);
    ~TQBWorkArea() override;

    TCustomQueryBuilder *Builder() const { return m_builder; }
    const QList<TQBJoin *> &Joins() const { return m_joins; }
    const QList<TQBLink *> &Links() const { return m_links; }
    // Index 0 is the front box.
    const QList<TQBTable *> &Tables() const { return m_tables; }

    TQBFloatObject *HotObject = nullptr;
    TQBFloatObject *SelectedObject = nullptr;
    quint8 HitCode = 0;
    // Hit codes with which pressing and dragging moves or resizes a box.
    QSet<int> DragCodes{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // While a column is dragged: the line it would be dropped on, the box under it and the line
    // drawn in drop colours.
    TQBListItem *DropLine = nullptr;
    TQBTable *DropBox = nullptr;
    TQBListItem *MarkedLine = nullptr;
    // Where the pressed object was taken, the last mouse position handled (client) and where the
    // mouse rested when the hint or a drag scroll timer started.
    QPoint GrabPoint;
    QPoint LastMouse{INT_MIN, INT_MIN};
    QPoint RestPoint;

    // A new box, named uniquely and placed where it overlaps none; nullptr when the builder refuses.
    TQBTable *AddTable(const QString &TableName, const QString &Alias, const TQBColumns *Columns);
    TQBTable *AddStoredProc(const QString &ProcName, const QString &Alias, const TQBColumns &Params,
                            const TQBColumns *Columns);
    // A link from Line1 of Box1 to Line2 of Box2 with the model's join item; nullptr when refused.
    TQBLink *AddLink(TQBTable *Box1, TQBTable *Box2, TQBListItem *Line1, TQBListItem *Line2);
    void RemoveLink(TQBLink *Link, int Index, bool Repaint);
    // Blank Name: the only box when there is exactly one.
    TQBTable *FindTable(const QString &Name) const;
    TQBJoin *FindPairJoin(TQBTable *Box1, TQBTable *Box2, bool &Reversed) const;
    bool LinkExists(TQBTable *Box1, TQBTable *Box2, TQBListItem *Line1, TQBListItem *Line2) const;
    // Lays every box out anew as the designer arranges a diagram: linked boxes in groups on a grid
    // of cells (columns and rows as large as their boxes, a group turned so that linked boxes
    // stand side by side), the others after them, in rows as wide as the visible area from its
    // top left corner, which the area then shows.
    void Arrange();
    // Frees every link, join and box without events and without touching the model.
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    bool Locked() const { return m_locked; }
    void BringToFront(TQBFloatObject *Box);
    void DeselectAll();
    const QFont &GetFont() const { return m_font; }
    bool IsDragFieldName() const;
    void EnterProcParameter(TQBTable *Box, TQBListItem *Line);
    void FieldCheckChanged(TQBTable *Box, TQBListItem *Line);
    void LinkSelectChanged(TQBListItem *Line1, TQBListItem *Line2, bool Selected);

    // What boxes and links report: a box moved or resized, a box to close or to unlink, a link to
    // delete (after the menu that asked has closed).
    void BoxMoved(TQBTable *Box);
    void BoxResized(TQBTable *Box);
    void CloseBox(TQBTable *Box);
    void UnlinkBox(TQBTable *Box);
    void PostDeleteLink(TQBLink *Link);

    // Hit testing at a client point: the boxes front first, then the links; nullptr and 0 when
    // nothing is there.
    TQBFloatObject *ObjectAt(const QPoint &P, int &Hit) const;
    // The cursor shape of a hit code.
    static Qt::CursorShape HitCursor(int Hit);
    // The timers by number: 1 and 2 scroll a drop target's lines up and down, 10 shows the hint,
    // 11 hides it. Timer runs one tick of timer Id.
    QTimer *TimerOf(int Id) const;
    void Timer(int Id);
    void HideHint();
    // A box asks to drag its focused column: the drag starts once the mouse has gone the drag
    // distance from where it was first asked (client point P).
    void BeginFieldDrag(const QPoint &P);
    bool FieldDragging() const;
    TDragControl *DragControl() const { return m_drag; }
    // The search field's key-up runs Box's search step from now on.
    void BindSearch(TQBTable *Box);
    // Hides the search field; the work area takes the focus back from it.
    void HideSearchEdit();
    // The work area's own start-of-drag event.
    std::function<void(QObject *Sender)> OnStartDrag;

    QScrollBar *ScrollBar() const { return m_scrollBar; }
    QLineEdit *AliasEdit() const { return m_aliasEdit; }
    TQBEdit *SearchEdit() const { return m_searchEdit; }
    // The hint window (a top-level tool tip) and the popup menu refilled at each right click.
    QLabel *HintWindow() const { return m_hintWindow; }
    QMenu *PopupMenu() const { return m_popupMenu; }
    // The link properties dialog every link of this work area uses.
    TfmLinkProp *LinkPropDialog() const { return m_linkProp; }
    QPen Pen;

    // The pictures of the caption buttons, the line marks and the caption check box.
    TQBBitmap ButtonBitmaps[3];
    TQBBitmap UncheckedBitmap;
    TQBBitmap CheckedBitmap;
    TQBBitmap ParamNullBitmap;
    TQBBitmap ParamSetBitmap;
    TQBBitmap BoxBitmaps[3];
    QCursor SavedDragCursor;
    QCursor DragCursor;
    QCursor FieldDragCursor;

    // Paints the whole work area as the paint event does, into DC over the client rectangle Clip.
    void PaintTo(QPainter &DC, const QRegion &Clip);
    // The ranges of both bars: the canvas less the viewport.
    void UpdateScrollRanges();
    // Work-area coordinates of a client point, and back.
    QPoint ToWorkArea(const QPoint &P) const;
    QPoint ToClient(const QPoint &P) const;
    // Repaints a rectangle given in work-area coordinates (nothing while locked).
    void InvalidateWorkRect(const QRect &R);

    std::function<void(QObject *Sender, TQBLink *Link)> OnLinkAdded;
    std::function<void(QObject *Sender, TQBLink *Link)> OnLinkRemoved;
    std::function<void(QObject *Sender, TQBTable *Box1, TQBTable *Box2, TQBListItem *Line1, TQBListItem *Line2,
                       bool Selected)>
        OnLinkSelected;
    std::function<void(TQBTable *Box, TQBListItem *Line)> OnFieldChecked;
    std::function<void(QObject *Sender, TQBTable *Box)> OnTableAdded;
    std::function<void(QObject *Sender, TQBTable *Box)> OnTableRemoved;
    std::function<void(TQBTable *Box, const QString &OldName)> OnTableRenamed;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void scrollContentsBy(int DX, int DY) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void keyReleaseEvent(QKeyEvent *Event) override;
    // Tab and the arrows stay with the work area.
    bool focusNextPrevChild(bool Next) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    bool viewportEvent(QEvent *Event) override;

private:
    bool filterEvent(QObject *Watched, QEvent *Event);
    void SetupInput();
    // The hover step of a mouse move without the left button.
    void HoverAt(const QMouseEvent &Event);
    void DragWithLeftButton(const QMouseEvent &Event);
    void RightButtonUp(const QMouseEvent &Event);
    void TabWalk(bool Shift);
    // The column drag: its start, the test over a target box, the marking, the end.
    void StartFieldDrag();
    void FieldDragOver(const QPoint &P, TDragState State, bool &Accept);
    void SetMarkedLine(TQBListItem *Line);
    void EndFieldDrag(QWidget *Target, const QPoint &Pos);
    // The rename field is left: the box takes the name typed.
    void AliasEditExit();
    void HideAliasEdit(bool Rename);
    void SearchEditKeyUp(int Key);
    void ScrollBarChange(int Value);

    TQBTable *PlaceNewBox(TQBTable *Box, int N, const QString &Name, bool AliasAlways);
    QString UniqueName(QString Name, const QString &Base, int &N) const;
    // The model's table def a box stands for.
    TQBTableDef *TableDefOf(const TQBTable *Box) const;
    // Whether a join item from Owner to Target would close a cycle of join targets.
    bool ClosesCycle(const TQBTableDef *Owner, const TQBTableDef *Target) const;
    void FreeLink(TQBLink *Link);

    TCustomQueryBuilder *m_builder;
    QList<TQBJoin *> m_joins;
    QList<TQBLink *> m_links;
    QList<TQBTable *> m_tables;
    QFont m_font;
    QScrollBar *m_scrollBar;
    QLineEdit *m_aliasEdit;
    TQBEdit *m_searchEdit;
    QLabel *m_hintWindow;
    QMenu *m_popupMenu;
    TfmLinkProp *m_linkProp;
    bool m_locked = false;
    QTimer *m_timers[4] = {nullptr, nullptr, nullptr, nullptr};
    TDragControl *m_drag = nullptr;
    // Where a box first asked to drag a column; the drag starts the drag distance from there.
    QPoint m_dragOrigin;
    bool m_dragAsked = false;
    TQBTable *m_searchBox = nullptr;
    // Off while the rename field hides without renaming.
    bool m_aliasExitAttached = true;
};
