#pragma once

// The database designer's diagram canvas: it owns the table boxes and the links between them and
// gives them what they share: the mapping between diagram units and window pixels (zoom and
// scrolling), the drawing order, the fonts, brushes and pictures they draw with, the diagram's
// extent, and the events through which they ask the designer window to act.
//
// Painting runs bottom-up with QPainter on the viewport: background, links, boxes from the last
// index of Tables to index 0 (so index 0 lies on top), and, while selected boxes are dragged as
// outlines, their outlines last. Boxes outside the exposed rectangle are skipped unless the whole
// diagram is being drawn into a picture. An object that must show a change at once invalidates its
// rectangle (InvalidateDiagramRect); nothing paints outside the paint event.

#include "platform/classes/Classes.h"
#include "platform/classes/Graphics.h"
#include "shell/OptTypes.h"
#include "visual/designer/VQDMapping.h"
#include "visual/designer/VQDObjects.h"
#include "visual/designer/VQDPrint.h"

#include <QAbstractScrollArea>
#include <QBitmap>
#include <QCursor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class IvQDSchema;
class QIODevice;
class QLabel;
class QRubberBand;
class QTimer;
class TDragControl;
enum class TDragState;
class TvQDFloatObject;
class TvQDLink;
class TvQDList;
class TvQDListPlotObject;
class TvQDPlotObject;
class TvQDTable;
class TvQDWorkArea;

// ---- events (raised by the diagram's contents and commands) ----

using TvQDNotifyEvent = std::function<void(QObject *Sender)>;
using TvQDCreateObjectEvent = std::function<void(QObject *Sender, QString &ObjName, bool &Created)>;
using TvQDConstraintEvent = std::function<void(QObject *Sender, QString &LinkName, TvQDTable *PkTable,
                                               TvQDTable *FkTable, QString &PkFields, QString &FkFields,
                                               bool &Created)>;
using TvQDDropObjectEvent = std::function<void(QObject *Sender, TvQDFloatObject *Obj, bool &Allowed)>;
using TvQDDropObjectListEvent =
    std::function<void(QObject *Sender, const QList<TvQDPlotObject *> &List, bool &Allowed)>;
using TvQDEditObjectEvent = std::function<void(QObject *Sender, TvQDFloatObject *Obj)>;
using TvQDListEvent =
    std::function<void(QObject *Sender, TvQDListPlotObject *Obj, TvQDList *List, bool &NeedRefresh)>;
using TvQDOnGetLinkColorEvent = std::function<void(QObject *Sender, TvQDLink *Link, TColor &AColor)>;
using TvQDLoadProgressEvent = std::function<void(QObject *Sender, QIODevice *Stream)>;
using TvQDErrorEvent = std::function<void(QObject *Sender, const QString &Text)>;
// A drag of another control over the work area, and its drop; X, Y in window pixels.
using TvQDDragOverEvent =
    std::function<void(QObject *Sender, QWidget *Source, int X, int Y, TDragState State, bool &Accept)>;
using TvQDDragDropEvent = std::function<void(QObject *Sender, QWidget *Source, int X, int Y)>;

// The look of the boxes. Published properties in this order; their setters only store, except
// ShowGrid and ShowIcons, which also repaint the work area.
class TvQDWorkAreaOptions : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool HideSelection MEMBER HideSelection)
    Q_PROPERTY(bool DragFieldName MEMBER DragFieldName)
    Q_PROPERTY(bool Flat MEMBER Flat)
    Q_PROPERTY(bool FlatCaptionBtns MEMBER FlatCaptionBtns)
    Q_PROPERTY(OptTypes::TBorderKind ObjectBorder MEMBER ObjectBorder)
    Q_PROPERTY(TColor ObjectColor MEMBER ObjectColor)
    Q_PROPERTY(TColor ObjectFontColor MEMBER ObjectFontColor)
    Q_PROPERTY(TColor ObjectActiveColor MEMBER ObjectActiveColor)
    Q_PROPERTY(TColor ObjectActiveFontColor MEMBER ObjectActiveFontColor)
    Q_PROPERTY(TColor ItemColor MEMBER ItemColor)
    Q_PROPERTY(TColor ItemFontColor MEMBER ItemFontColor)
    Q_PROPERTY(TColor ItemActiveColor MEMBER ItemActiveColor)
    Q_PROPERTY(TColor ItemActiveFontColor MEMBER ItemActiveFontColor)
    Q_PROPERTY(bool ShowGrid READ GetShowGrid WRITE SetShowGrid)
    Q_PROPERTY(bool ShowIcons READ GetShowIcons WRITE SetShowIcons)
public:
    explicit TvQDWorkAreaOptions(TvQDWorkArea *WorkArea);

    bool HideSelection = true;
    bool DragFieldName = false;
    bool Flat = false;
    bool FlatCaptionBtns = true;
    TBorderKind ObjectBorder = edgeEtched;
    TColor ObjectColor = clBtnFace;
    TColor ObjectFontColor = clBlack;
    TColor ObjectActiveColor = 0x808080;
    TColor ObjectActiveFontColor = clBlack;
    TColor ItemColor = clWhite;
    TColor ItemFontColor = clBlack;
    TColor ItemActiveColor = clAqua;
    TColor ItemActiveFontColor = clBlack;

    bool GetShowGrid() const { return m_showGrid; }
    void SetShowGrid(bool Value);
    bool GetShowIcons() const { return m_showIcons; }
    void SetShowIcons(bool Value);

    // The header font (bold) and the row font, both "Arial" at the size a new font has.
    const QFont &ObjectFont() const { return m_objectFont; }
    void SetObjectFont(const QFont &Value);
    const QFont &ItemFont() const { return m_itemFont; }
    void SetItemFont(const QFont &Value);
    // Raised whenever either font changes.
    TvQDNotifyEvent OnFontChange;

    TvQDWorkArea *WorkArea() const { return m_workArea; }

private:
    TvQDWorkArea *m_workArea;
    bool m_showGrid = true;
    bool m_showIcons = true;
    QFont m_objectFont;
    QFont m_itemFont;
};

// A picture of the program's resources with its mask: the pixels of the top-left pixel's colour
// are transparent (black mask pixels are drawn). Both are null when the resource is missing.
struct TvQDPicture {
    QImage Image;
    QBitmap Mask;
    bool IsNull() const { return Image.isNull(); }
};

class TvQDWorkArea : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Parent is the designer window, which owns the work area.
    explicit TvQDWorkArea(QWidget *Parent);
    ~TvQDWorkArea() override;

    // ---- state ----
    // 0 select, 1 zoom in, 2 zoom out.
    quint8 ToolMode = 0;
    // The left button went down on an object and is still held.
    bool Dragging = false;
    // A paint during a drag slower than this (ms) switches outline drawing on.
    qint32 OutlineDelay = 50;
    // The boxes in drawing order: index 0 is drawn on top of all others. The work area owns them.
    QList<TvQDPlotObject *> Tables;
    // The selected boxes in the order of their selection.
    QList<TvQDPlotObject *> Selection;
    // The link objects; owned.
    QList<TvQDFloatObject *> Links;
    QPoint LastMouse;
    QPoint DownPoint;
    quint8 HitCode = 0;
    TvQDFloatObject *HotObject = nullptr;
    TvQDPlotObject *LinkTarget = nullptr;
    // The window's menu for a right click outside every object (not owned).
    QPointer<QMenu> BackgroundMenu;
    bool Destroying = false;
    // Set while the print image is drawn.
    bool Printing = false;
    // Set while DrawToGraphic draws: boxes draw even outside the visible region.
    bool DrawingAll = false;
    // The next UpdateExtent sets the extent to the content even when that is smaller.
    bool ShrinkExtent = false;
    // Link name to colour, for links removed with their table.
    TStringList LinkColorMemory;
    TColor DefaultLinkColor = clBlack;

    // ---- events ----
    TvQDCreateObjectEvent OnCreateTable;
    TvQDCreateObjectEvent OnCreateProc;
    TvQDCreateObjectEvent OnCreateView;
    TvQDConstraintEvent OnCreateLink;
    TvQDConstraintEvent OnSetPrimaryKey;
    TvQDDropObjectEvent OnDropObject;
    TvQDDropObjectListEvent OnDropObjectList;
    TvQDEditObjectEvent OnEditObject;
    TvQDListEvent OnAddItem;
    TvQDListEvent OnDropItem;
    TvQDListEvent OnEditItem;
    TvQDOnGetLinkColorEvent OnGetLinkColor;
    TvQDNotifyEvent OnChange;
    TvQDNotifyEvent OnZoomChange;
    TvQDLoadProgressEvent OnLoadProgress;
    TvQDErrorEvent OnError;
    // Drags from other controls (a table list, the explorer); the work area's own field drag never
    // reaches them. Without OnDragOver nothing is accepted.
    TvQDDragOverEvent OnDragOver;
    TvQDDragDropEvent OnDragDrop;

    // Raising: each answers the default when no handler is assigned (drop object: not allowed;
    // list events: no refresh).
    bool DoDropObject(TvQDFloatObject *Obj);
    void DoEditObject(TvQDFloatObject *Obj);
    bool DoAddItem(TvQDListPlotObject *Obj, TvQDList *List);
    bool DoDropItem(TvQDListPlotObject *Obj, TvQDList *List);
    bool DoEditItem(TvQDListPlotObject *Obj, TvQDList *List);
    void DoChange();
    void DoError(const QString &Text);
    // OnSetPrimaryKey with Table as PkTable, no FkTable and empty texts; false without a handler.
    bool DoSetPrimaryKey(TvQDTable *Table);
    // OnGetLinkColor; AColor comes in with the link's colour and stays without a handler.
    void DoGetLinkColor(TvQDLink *Link, TColor &AColor);
    // OnCreateTable with ObjName as it comes; false without a handler.
    bool DoCreateTable(QString &ObjName);
    // OnCreateLink; false without a handler.
    bool DoCreateLink(QString &LinkName, TvQDTable *PkTable, TvQDTable *FkTable, QString &PkFields,
                      QString &FkFields);
    // OnDropObjectList with the selection; true without a handler.
    bool DoDropObjectList();

    // ---- options, schema, menus ----
    TvQDWorkAreaOptions *Options() const { return m_options.get(); }
    // How the diagram is printed; owned.
    TvQDPrintOptions *PrintOptions() const { return m_printOptions.get(); }
    // The schema of the database the diagram shows (not owned), or none.
    IvQDSchema *Database() const { return m_database; }
    void SetDatabase(IvQDSchema *Db) { m_database = Db; }
    // Emptied and filled by the object under a right click; owned.
    QMenu *ObjectMenu() const { return m_objectMenu; }
    // The hover hint's tool-tip window (hint colours), hidden until a hover shows it; owned.
    QLabel *HintWindow() const { return m_hintWindow; }

    // The diagram's background colour (the control's own colour; button face at creation).
    TColor GetColor() const { return m_color; }
    void SetColor(TColor Value);

    // ---- services for the boxes ----
    // The fonts as they are drawn: the options' fonts, the system's default family for a font
    // named "Default" (in any case).
    QFont ObjectFontHandle() const;
    QFont ItemFontHandle() const;
    // The fonts' text heights measured on this window.
    quint16 ObjectTextHeight() const;
    quint16 ItemTextHeight() const;
    QBrush ItemBrush() const;
    QBrush ItemActiveBrush() const;
    // Solid yellow.
    QBrush HighlightBrush() const { return QBrush(QColor(255, 255, 0)); }
    // The pictures: header buttons, box icon, field row icons (the last two without masks).
    const TvQDPicture &ButtonsPicture() const { return m_btn3; }
    const TvQDPicture &TableIcon() const { return m_tableIcon; }
    const TvQDPicture &FieldPicture() const { return m_fieldBmp; }
    const TvQDPicture &KeyFieldPicture() const { return m_fieldKey; }

    // Cursor numbers of the zoom tools in the designer's cursor table.
    static constexpr int crZoomIn = 15;
    static constexpr int crZoomOut = 16;
    // The designer's cursor Id: the zoom cursors for crZoomIn and crZoomOut (the arrow when their
    // pictures are missing), any other Id as a Qt cursor shape.
    static QCursor Cursor(int Id);

    // ---- lists ----
    // Moves the box to index 0 of Tables.
    void BringToFront(TvQDPlotObject *Box);
    int ObjectCount() const { return int(Tables.size()); }
    TvQDPlotObject *GetObject(int Index) const;
    int SelectedCount() const { return int(Selection.size()); }
    TvQDPlotObject *GetSelected(int Index) const;
    // The selected box when exactly one is selected.
    TvQDPlotObject *SingleSelected() const;

    // ---- coordinates, zoom and scrolling ----
    int Zoom() const { return m_mapping.Zoom; }
    // Ignores values outside 10..1000 and the current one; otherwise every box's SizeChanged
    // runs, both scroll bars are updated, OnZoomChange is raised and the window repainted.
    virtual void SetZoom(int Value);
    const TvQDMapping &Mapping() const { return m_mapping; }
    int HorzPosition() const;
    int VertPosition() const;
    // Sets a scroll bar's position (clamped to its range) and scrolls the window accordingly.
    void SetScrollPosition(Qt::Orientation Bar, int Position);
    // Scrolls so that the box nearest the diagram's origin is at the window's top left.
    void ScrollToBoxNearestOrigin();
    static constexpr int MinZoom = 10;
    QRect DiagramToClient(const QRect &R) const { return m_mapping.ToPixels(R); }
    void ClientToDiagram(QPoint *Points, int Count) const;
    // The window's client rectangle in pixels.
    QRect ClientRect() const;
    // Invalidates a rectangle given in diagram units (grown by Grow pixels on each side).
    void InvalidateDiagramRect(const QRect &R, int Grow = 0);

    // Bit 1 the vertical bar (range 0..DiagramHeight, page = client height x 100 div Zoom), bit 2 the
    // horizontal one; nothing while Updating.
    void UpdateScrollBars(int Bars, bool Redraw);
    int DiagramWidth() const { return m_diagramWidth; }
    int DiagramHeight() const { return m_diagramHeight; }
    void SetDiagramWidth(int Value);
    void SetDiagramHeight(int Value);
    // Grows the extent to the right-most and lowest box edges (shrinks too with ShrinkExtent).
    void UpdateExtent();

    bool Updating() const { return m_updating; }
    void BeginUpdate();
    void EndUpdate();

    bool DragOutline() const { return m_dragOutline; }
    void SetDragOutline(bool Value);

    // ---- contents ----
    // The box of the database's table Name, new and placed, with the links of its foreign keys.
    // A missing table raises OnError "Table <name> not found in <alias>"; a table already on the
    // diagram is selected and shown. Both answer nullptr.
    TvQDTable *AddTable(const QString &Name);
    // Fits the box, finds the first free place from 20 units right of and below where it stands
    // (from the point a menu was opened at, for a table created from that menu), moving right past
    // each box it would overlap, and puts it on top, selected.
    void PlaceNewTable(TvQDPlotObject *Box);
    // The box's foreign keys read afresh from the server, then a link for each key between boxes
    // of the diagram: from this box to the referenced ones, and from the others to this one.
    void LoadTableLinks(TvQDTable *Box);
    // Removes every link of the box, remembering non-default colours by link name.
    void RemoveTableLinks(TvQDTable *Box);
    TvQDLink *AddLink(const QString &Name, TvQDTable *First, TvQDTable *Second, const QString &FirstFields,
                      const QString &SecondFields);
    // The first link from the box named FirstName to the box named SecondName (exact names).
    TvQDLink *FindLink(const QString &FirstName, const QString &SecondName) const;
    // Re-routes the box's links and, unless outlines are dragged, those of its linked boxes.
    void RefreshLinks(TvQDTable *Box);
    void RemoveTable(TvQDTable *Box);
    void RemoveLink(TvQDLink *Link);
    // RemoveTable for a table box, RemoveLink for a link, else just frees a box of the diagram.
    void DeleteObject(TvQDFloatObject *Obj);
    // Every box with its links; the extent becomes 0 x 0.
    void Clear();
    // The colour remembered for a link of that name (names compared without case).
    bool RememberedLinkColor(const QString &Name, TColor &Color) const;
    // Whether a box's name is Name by the schema's rule for table names (exact without a schema).
    bool SameTableName(const QString &A, const QString &B) const;
    // The table box of that name, or nullptr.
    TvQDTable *FindTable(const QString &Name) const;

    // ---- commands ----
    void CreateTable();
    void CreateLink();
    void DropSelected();
    void SelectAll();
    void ClearSelection();
    // 0 left, 1 right, 2 top, 3 bottom edges, 4 horizontal, 5 vertical centres, to the first
    // selected box.
    void AlignSelection(int Kind);
    // 0 left edges, 1 top edges evenly spaced between the outermost ones.
    void SpaceEqually(int Direction);
    void ScrollIntoView(TvQDPlotObject *Box);
    // Links of the old default colour take the new one, which becomes the default.
    void SetLinkColor(TColor Colour);

    // ---- input ----
    // Codes with which a press on an object moves or resizes the selection: 1-9 and 11.
    static bool InDragSet(int Hit);
    // The cursor shown over a part with that hit code.
    static Qt::CursorShape HitCursor(int Hit);
    void UpdateCursor(int Hit);
    // The selected boxes' union in window pixels; empty when nothing is selected.
    QRect SelectionBounds() const;
    // DX, DY in window pixels.
    void MoveSelection(int DX, int DY);
    void StopAutoScroll();
    // The timers: 10 hover (500 ms, shows the hint), 11 hides the hint (2000 ms), 12 scrolls while
    // a selection is dragged past the window's edge (20 ms). Timer runs one tick of timer Id.
    QTimer *TimerOf(int Id) const;
    void Timer(int Id);
    // The band drawn from a press outside every object, while the button is held.
    QRubberBand *RubberBand() const { return m_rubberBand; }
    // The drag of a field row for a new link is on.
    bool FieldDragging() const;

    // ---- files and arrangement ----
    // Writes the diagram's layout as tagged little-endian records; raises EInOutError when the
    // device refuses a write.
    void SaveToStream(QIODevice *Stream);
    // Replaces the diagram with the one read from the stream's position: the tables are looked up
    // in the database and the stored layout applied. A damaged stream keeps what was read before
    // the damaged record and raises EDiagramFileError; the update bracket is closed either way.
    void LoadFromStream(QIODevice *Stream);
    // Lays out every table box anew (linked groups on a grid, unlinked tables packed beside them)
    // and zooms to fit. Pending events run between passes, with a progress window whose Abort
    // leaves every box where it was.
    void Arrange();

    // Draws the whole diagram at 100 % into Image: (DiagramWidth + 10) x (DiagramHeight + 10)
    // pixels of 8 bits, the background then every box and link. Nothing for nullptr. Raises
    // Exception naming the size when the picture cannot be allocated (Image is then unchanged).
    // It is drawn in 32-bit strips, each converted into the picture's rows at once (the colours
    // as converting the whole 32-bit picture would give them), so a huge diagram takes the
    // picture's memory and one strip's, not four times the picture's.
    void DrawToGraphic(QImage *Image);
    // DrawToGraphic in strips of StripRows rows; the picture is the same for any height.
    void DrawToGraphicInStrips(QImage *Image, int StripRows);
    // The whole diagram at 100 % onto any painter (a vector picture), DrawToGraphic's size.
    void DrawToPainter(QPainter &P);
    QSize PictureSize() const { return QSize(m_diagramWidth + 10, m_diagramHeight + 10); }

    // ---- printing ----
    // Prints the boxes (the selected ones with SelectedOnly and a selection) and every link on the
    // current printer, cut into pages with their header and footer. Raises Exception "Error
    // obtaining DC" when the printer cannot begin, and the margins' message when they leave no
    // room on the page; the background colour and Printing are restored however the print ends.
    void Print();
    // The print setup dialog on PrintOptions; on OK the window repaints (the page bounds may have
    // moved). Answers whether OK was chosen.
    bool PrintSetup();

    // ---- reports from the objects ----
    // A box or link moved, or changed its size: the extent follows and OnChange is raised.
    virtual void ObjectMoved(TvQDFloatObject *Obj);
    virtual void ObjectChanged(TvQDFloatObject *Obj);
    // Queues the removal of a box from the diagram; the call runs once the object's own
    // operation has returned and does nothing when no object has the box's serial number by then.
    void PostCloseObject(TvQDFloatObject *Obj);
    // Removes a box or a link from the diagram and frees it: its rectangle is invalidated, it
    // leaves the selection and the lists, the extent shrinks to the content, OnChange is raised.
    virtual void CloseObject(TvQDFloatObject *Obj);
    // Queues the rebuild of a box's links (ReloadTable), so that a box never has its links freed
    // while one of its own operations runs; nothing happens when the box has left meanwhile.
    void PostReloadTable(TvQDTable *Box);
    // The box or link of the diagram with that serial number, or nullptr.
    TvQDFloatObject *FindBySerial(quint64 Serial) const;

protected:
    // Removes the box's links and makes them again from the server's foreign keys, raises
    // OnChange and repaints.
    virtual void ReloadTable(TvQDTable *Box);
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void keyReleaseEvent(QKeyEvent *Event) override;
    // Tab stays in the work area, like the arrows and every other key.
    bool focusNextPrevChild(bool Next) override;
    void paintEvent(QPaintEvent *Event) override;
    bool viewportEvent(QEvent *Event) override;
    void scrollContentsBy(int DX, int DY) override;
    void wheelEvent(QWheelEvent *Event) override;
    // The diagram painted onto P in diagram units: background over Area, on the window the page
    // bounds, then links, boxes; with OnlyReaching only the links and boxes that can reach Area.
    void PaintDiagram(QPainter &P, const QRect &Area, bool OnlyReaching = false);
    // Dashed white lines where the printer's pages will be cut, in diagram units.
    void DrawPageBounds(QPainter &P);

private:
    friend class TvQDFloatObject;
    // An object being freed leaves every list and pointer of the work area.
    void ForgetObject(TvQDFloatObject *Obj);
    void LoadPictures();
    void SyncScrollPositions();
    void SetupInput();
    // The diagram point of a window pixel as the mouse handlers read it.
    TvQDMouseMsg MouseMsg(const QMouseEvent *Event) const;
    // The hover at the message's point: hit tests, the cursor, MouseLeave and MouseMove.
    void HoverAt(const TvQDMouseMsg &Msg);
    // The first box, then link, hit at the diagram point, with its code.
    TvQDFloatObject *ObjectAt(const QPoint &P, int &Hit) const;
    void HideHint();
    void FinishRubberBand(const QPoint &End, Qt::KeyboardModifiers Modifiers);
    void SelectInBand(const QRect &R, const QPoint &Start);
    void ZoomAt(const QRect &R);
    void RightClick(const QMouseEvent *Event);
    void FieldDragOver(const QPoint &Pixel, bool &Accept);
    void FieldDrop();
    void EndFieldDrag();
    // Sets the selection back to Saved (flags and order).
    void RestoreSelection(const QList<TvQDPlotObject *> &Saved);

    std::unique_ptr<TvQDWorkAreaOptions> m_options;
    std::unique_ptr<TvQDPrintOptions> m_printOptions;
    IvQDSchema *m_database = nullptr;
    QMenu *m_objectMenu = nullptr;
    // Where the last right click opened a menu (diagram units), while that menu is open.
    std::optional<QPoint> m_menuPoint;
    // Where the box being created goes, while CreateTable adds it.
    std::optional<QPoint> m_placeAt;
    QLabel *m_hintWindow = nullptr;
    TvQDMapping m_mapping;
    TColor m_color = clBtnFace;
    int m_diagramWidth = 300;
    int m_diagramHeight = 300;
    bool m_updating = false;
    bool m_dragOutline = false;
    bool m_settingBars = false;
    TvQDPicture m_btn3;
    TvQDPicture m_tableIcon;
    TvQDPicture m_fieldBmp;
    TvQDPicture m_fieldKey;
    QTimer *m_hoverTimer = nullptr;
    QTimer *m_hintTimer = nullptr;
    QTimer *m_scrollTimer = nullptr;
    QRubberBand *m_rubberBand = nullptr;
    QPoint m_bandOrigin;
    bool m_banding = false;
    TDragControl *m_drag = nullptr;
};

// Closes a BeginUpdate however the block is left, so that a failure never leaves the diagram
// unpainted.
class TvQDUpdateBlock
{
public:
    explicit TvQDUpdateBlock(TvQDWorkArea *WA) : m_wa(WA) { m_wa->BeginUpdate(); }
    ~TvQDUpdateBlock() { m_wa->EndUpdate(); }
    TvQDUpdateBlock(const TvQDUpdateBlock &) = delete;
    TvQDUpdateBlock &operator=(const TvQDUpdateBlock &) = delete;

private:
    TvQDWorkArea *m_wa;
};

// The picture of a resource ":/designer/<Name>" with its mask made from the top-left pixel's colour.
TvQDPicture LoadDesignerPicture(const QString &Name);
