#include "visual/designer/VQDWorkArea.h"

#include "platform/Exception.h"
#include "visual/designer/IndexedPicture.h"
#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDObjects.h"
#include "visual/designer/VQDTable.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

#include "kit/SoUtils.h"

// At file scope: the resource's initialiser is declared where the macro stands.
static void InitDesignerResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(designer);
        return true;
    }();
    (void)done;
}

namespace {

QFont MakeArial(bool Bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    f.setBold(Bold);
    return f;
}

// A font as drawn: "Default" (any case) names the system's default family.
QFont FontHandle(const QFont &Font)
{
    QFont f = Font;
    if (f.family().compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0)
        f.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    return f;
}

// Whether what the object paints can reach Area (diagram units): boxes stay within their bounds,
// links within their points and key symbol; an object of another kind may paint anywhere.
bool PaintReaches(const TvQDFloatObject *Obj, const QRect &Area)
{
    // Pens and frames may stand a little outside the geometry.
    constexpr int margin = 8;
    const QRect reach = Area.adjusted(-margin, -margin, margin, margin);
    if (const auto *box = dynamic_cast<const TvQDPlotObject *>(Obj))
        return box->GetBounds().intersects(reach);
    const auto *link = dynamic_cast<const TvQDLink *>(Obj);
    if (!link)
        return true;
    if (link->Points.isEmpty())
        return false;
    QRect bounds = TvQDLink::KeySymbolRect(link->Points.first(), link->FromSide);
    for (const QPoint &p : link->Points)
        bounds |= QRect(p, QSize(1, 1));
    return bounds.intersects(reach);
}
} // namespace

TvQDPicture LoadDesignerPicture(const QString &Name)
{
    InitDesignerResources();
    TvQDPicture picture;
    const QImage image(QStringLiteral(":/designer/") + Name);
    if (image.isNull())
        return picture;
    picture.Image = image.convertToFormat(QImage::Format_RGB32);
    picture.Mask = QBitmap::fromImage(picture.Image.createMaskFromColor(picture.Image.pixel(0, 0), Qt::MaskInColor));
    return picture;
}

// ---- options ----

TvQDWorkAreaOptions::TvQDWorkAreaOptions(TvQDWorkArea *WorkArea)
    : m_workArea(WorkArea), m_objectFont(MakeArial(true)), m_itemFont(MakeArial(false))
{
}

void TvQDWorkAreaOptions::SetShowGrid(bool Value)
{
    m_showGrid = Value;
    if (m_workArea)
        m_workArea->viewport()->update();
}

void TvQDWorkAreaOptions::SetShowIcons(bool Value)
{
    m_showIcons = Value;
    if (m_workArea)
        m_workArea->viewport()->update();
}

void TvQDWorkAreaOptions::SetObjectFont(const QFont &Value)
{
    m_objectFont = Value;
    if (OnFontChange)
        OnFontChange(this);
}

void TvQDWorkAreaOptions::SetItemFont(const QFont &Value)
{
    m_itemFont = Value;
    if (OnFontChange)
        OnFontChange(this);
}

// ---- the work area ----

TvQDWorkArea::TvQDWorkArea(QWidget *Parent)
    : QAbstractScrollArea(Parent), m_options(std::make_unique<TvQDWorkAreaOptions>(this)),
      m_printOptions(std::make_unique<TvQDPrintOptions>())
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    m_objectMenu = new QMenu(this);
    m_hintWindow = new QLabel(this, Qt::ToolTip);
    m_hintWindow->setAutoFillBackground(true);
    QPalette hint = m_hintWindow->palette();
    hint.setColor(QPalette::Window, ColorToQColor(clInfoBk));
    hint.setColor(QPalette::WindowText, ColorToQColor(clInfoText));
    m_hintWindow->setPalette(hint);
    m_hintWindow->setMargin(2);
    m_hintWindow->setWordWrap(true);
    m_hintWindow->hide();
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    // The thumb's release repaints the whole window, as the end of a scroll does.
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, viewport(), qOverload<>(&QWidget::update));
    LoadPictures();
    UpdateScrollBars(3, false);
    SetupInput();
}

TvQDWorkArea::~TvQDWorkArea()
{
    Destroying = true;
    HotObject = nullptr;
    Selection.clear();
    const QList<TvQDFloatObject *> links = std::exchange(Links, {});
    qDeleteAll(links);
    const QList<TvQDPlotObject *> boxes = std::exchange(Tables, {});
    qDeleteAll(boxes);
}

void TvQDWorkArea::LoadPictures()
{
    m_btn3 = LoadDesignerPicture(QStringLiteral("BTN3"));
    m_tableIcon = LoadDesignerPicture(QStringLiteral("TABLEICON"));
    // The row icons are drawn as they are (without masks).
    m_fieldBmp = LoadDesignerPicture(QStringLiteral("FIELDBMP"));
    m_fieldBmp.Mask = QBitmap();
    m_fieldKey = LoadDesignerPicture(QStringLiteral("FIELDKEY"));
    m_fieldKey.Mask = QBitmap();
}

QCursor TvQDWorkArea::Cursor(int Id)
{
    if (Id == crZoomIn || Id == crZoomOut) {
        InitDesignerResources();
        static QHash<int, QCursor> cache;
        auto it = cache.find(Id);
        if (it == cache.end()) {
            const std::optional<QCursor> c =
                LoadCursorResource(Id == crZoomIn ? QStringLiteral("ZOOMIN_CURSOR") : QStringLiteral("ZOOMOUT_CURSOR"));
            it = cache.insert(Id, c ? *c : QCursor(Qt::ArrowCursor));
        }
        return *it;
    }
    if (Id < 0 || Id > Qt::LastCursor)
        return QCursor(Qt::ArrowCursor);
    return QCursor(Qt::CursorShape(Id));
}

// ---- events ----

bool TvQDWorkArea::DoSetPrimaryKey(TvQDTable *Table)
{
    bool created = false;
    if (OnSetPrimaryKey) {
        QString name, pkFields, fkFields;
        OnSetPrimaryKey(this, name, Table, nullptr, pkFields, fkFields, created);
    }
    return created;
}

void TvQDWorkArea::DoGetLinkColor(TvQDLink *Link, TColor &AColor)
{
    if (OnGetLinkColor)
        OnGetLinkColor(this, Link, AColor);
}

bool TvQDWorkArea::DoCreateTable(QString &ObjName)
{
    bool created = false;
    if (OnCreateTable)
        OnCreateTable(this, ObjName, created);
    return created;
}

bool TvQDWorkArea::DoCreateLink(QString &LinkName, TvQDTable *PkTable, TvQDTable *FkTable, QString &PkFields,
                                QString &FkFields)
{
    bool created = false;
    if (OnCreateLink)
        OnCreateLink(this, LinkName, PkTable, FkTable, PkFields, FkFields, created);
    return created;
}

bool TvQDWorkArea::DoDropObjectList()
{
    bool allowed = true;
    if (OnDropObjectList)
        OnDropObjectList(this, Selection, allowed);
    return allowed;
}

bool TvQDWorkArea::DoDropObject(TvQDFloatObject *Obj)
{
    bool allowed = false;
    if (OnDropObject)
        OnDropObject(this, Obj, allowed);
    return allowed;
}

void TvQDWorkArea::DoEditObject(TvQDFloatObject *Obj)
{
    if (OnEditObject)
        OnEditObject(this, Obj);
}

bool TvQDWorkArea::DoAddItem(TvQDListPlotObject *Obj, TvQDList *List)
{
    bool refresh = false;
    if (OnAddItem)
        OnAddItem(this, Obj, List, refresh);
    return refresh;
}

bool TvQDWorkArea::DoDropItem(TvQDListPlotObject *Obj, TvQDList *List)
{
    bool refresh = false;
    if (OnDropItem)
        OnDropItem(this, Obj, List, refresh);
    return refresh;
}

bool TvQDWorkArea::DoEditItem(TvQDListPlotObject *Obj, TvQDList *List)
{
    bool refresh = false;
    if (OnEditItem)
        OnEditItem(this, Obj, List, refresh);
    return refresh;
}

void TvQDWorkArea::DoChange()
{
    if (OnChange)
        OnChange(this);
}

void TvQDWorkArea::DoError(const QString &Text)
{
    if (OnError)
        OnError(this, Text);
}

// ---- look ----

void TvQDWorkArea::SetColor(TColor Value)
{
    if (Value == m_color)
        return;
    m_color = Value;
    viewport()->update();
}

QFont TvQDWorkArea::ObjectFontHandle() const
{
    return FontHandle(m_options->ObjectFont());
}

QFont TvQDWorkArea::ItemFontHandle() const
{
    return FontHandle(m_options->ItemFont());
}

quint16 TvQDWorkArea::ObjectTextHeight() const
{
    return quint16(QFontMetrics(ObjectFontHandle(), viewport()).height());
}

quint16 TvQDWorkArea::ItemTextHeight() const
{
    return quint16(QFontMetrics(ItemFontHandle(), viewport()).height());
}

QBrush TvQDWorkArea::ItemBrush() const
{
    return QBrush(ColorToQColor(m_options->ItemColor));
}

QBrush TvQDWorkArea::ItemActiveBrush() const
{
    return QBrush(ColorToQColor(m_options->ItemActiveColor));
}

// ---- lists ----

void TvQDWorkArea::BringToFront(TvQDPlotObject *Box)
{
    const qsizetype i = Tables.indexOf(Box);
    if (i > 0)
        Tables.move(i, 0);
}

TvQDPlotObject *TvQDWorkArea::GetObject(int Index) const
{
    return Index >= 0 && Index < Tables.size() ? Tables.at(Index) : nullptr;
}

TvQDPlotObject *TvQDWorkArea::GetSelected(int Index) const
{
    return Index >= 0 && Index < Selection.size() ? Selection.at(Index) : nullptr;
}

TvQDPlotObject *TvQDWorkArea::SingleSelected() const
{
    return Selection.size() == 1 ? Selection.first() : nullptr;
}

// ---- zoom and scrolling ----

void TvQDWorkArea::SetZoom(int Value)
{
    if (Value == m_mapping.Zoom || Value < MinZoom || Value > 1000)
        return;
    m_mapping.Zoom = Value;
    for (TvQDPlotObject *box : std::as_const(Tables))
        box->SizeChanged();
    UpdateScrollBars(3, true);
    if (OnZoomChange)
        OnZoomChange(this);
    viewport()->update();
}

int TvQDWorkArea::HorzPosition() const
{
    return horizontalScrollBar()->value();
}

int TvQDWorkArea::VertPosition() const
{
    return verticalScrollBar()->value();
}

void TvQDWorkArea::SetScrollPosition(Qt::Orientation Bar, int Position)
{
    (Bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar())->setValue(Position);
}

void TvQDWorkArea::ScrollToBoxNearestOrigin()
{
    // A little room before the box, as the grid's own margin.
    const int margin = 20;
    // The view keeps its top left through zoom changes, so the box is taken among those the bars
    // can bring to the top left even at the least zoom (the largest page): then it stays in view
    // at every zoom. A box past that reach is taken only when no box is within it.
    const QSize client = viewport()->size();
    const int reachX = std::max(0, m_diagramWidth - client.width() * 100 / MinZoom);
    const int reachY = std::max(0, m_diagramHeight - client.height() * 100 / MinZoom);
    const TvQDPlotObject *nearest = nullptr;
    bool nearestReached = false;
    for (const TvQDPlotObject *box : std::as_const(Tables)) {
        const bool reached = box->Left() - margin <= reachX && box->Top() - margin <= reachY;
        if (!nearest || (reached && !nearestReached) ||
            (reached == nearestReached && qint64(box->Left()) + box->Top() < qint64(nearest->Left()) + nearest->Top())) {
            nearest = box;
            nearestReached = reached;
        }
    }
    if (!nearest)
        return;
    SetScrollPosition(Qt::Horizontal, std::max(0, nearest->Left() - margin));
    SetScrollPosition(Qt::Vertical, std::max(0, nearest->Top() - margin));
}

void TvQDWorkArea::SyncScrollPositions()
{
    m_mapping.ScrollX = horizontalScrollBar()->value();
    m_mapping.ScrollY = verticalScrollBar()->value();
}

void TvQDWorkArea::scrollContentsBy(int DX, int DY)
{
    // DX, DY are the bars' changes in diagram units; the window scrolls by the same distance in
    // pixels when that is a whole number of them, else repaints (a rounded shift would leave seams).
    const TvQDMapping old = m_mapping;
    SyncScrollPositions();
    if (m_settingBars)
        return;
    const qint64 px = qint64(DX) * m_mapping.Zoom;
    const qint64 py = qint64(DY) * m_mapping.Zoom;
    if (px % 100 == 0 && py % 100 == 0 && (old.ScrollX != m_mapping.ScrollX || old.ScrollY != m_mapping.ScrollY))
        viewport()->scroll(int(px / 100), int(py / 100));
    else
        viewport()->update();
}

void TvQDWorkArea::wheelEvent(QWheelEvent *Event)
{
    // The wheel does not scroll the diagram.
    Event->accept();
}

void TvQDWorkArea::ClientToDiagram(QPoint *Points, int Count) const
{
    for (int i = 0; Points && i < Count; ++i)
        Points[i] = m_mapping.ToDiagram(Points[i]);
}

QRect TvQDWorkArea::ClientRect() const
{
    return viewport()->rect();
}

void TvQDWorkArea::InvalidateDiagramRect(const QRect &R, int Grow)
{
    viewport()->update(DiagramToClient(R).adjusted(-Grow, -Grow, Grow, Grow));
}

void TvQDWorkArea::UpdateScrollBars(int Bars, bool Redraw)
{
    if (m_updating)
        return;
    const QSize client = viewport()->size();
    m_settingBars = true;
    auto apply = [&](QScrollBar *bar, int extent, int pixels) {
        const int page = pixels * 100 / m_mapping.Zoom;
        bar->setPageStep(std::max(1, page));
        bar->setRange(0, std::max(0, extent - page));
    };
    if (Bars & 1)
        apply(verticalScrollBar(), m_diagramHeight, client.height());
    if (Bars & 2)
        apply(horizontalScrollBar(), m_diagramWidth, client.width());
    m_settingBars = false;
    SyncScrollPositions();
    if (Redraw)
        viewport()->update();
}

void TvQDWorkArea::SetDiagramWidth(int Value)
{
    const int old = m_diagramWidth;
    m_diagramWidth = Value;
    const int page = viewport()->width() * 100 / m_mapping.Zoom;
    if ((old > page && Value < page) || Value > page) {
        UpdateScrollBars(2, true);
        viewport()->update();
    }
}

void TvQDWorkArea::SetDiagramHeight(int Value)
{
    const int old = m_diagramHeight;
    m_diagramHeight = Value;
    const int page = viewport()->height() * 100 / m_mapping.Zoom;
    if ((old > page && Value < page) || Value > page) {
        UpdateScrollBars(1, true);
        viewport()->update();
    }
}

void TvQDWorkArea::UpdateExtent()
{
    if (m_updating)
        return;
    int right = 0;
    int bottom = 0;
    for (const TvQDPlotObject *box : std::as_const(Tables)) {
        right = std::max(right, box->Left() + box->Width());
        bottom = std::max(bottom, box->Top() + box->GetHeight());
    }
    // A box's loop to itself lies beside the box: pictures and scrolling reach it too, with room
    // beyond it.
    for (const TvQDFloatObject *obj : std::as_const(Links))
        if (const auto *link = dynamic_cast<const TvQDLink *>(obj); link && link->FromTable && link->FromTable == link->ToTable)
            for (const QPoint &p : link->Points) {
                right = std::max(right, p.x() + 1 + TvQDLink::SelfLinkReach);
                bottom = std::max(bottom, p.y() + 1 + TvQDLink::SelfLinkReach);
            }
    if (right > m_diagramWidth || ShrinkExtent)
        SetDiagramWidth(right);
    if (bottom > m_diagramHeight || ShrinkExtent)
        SetDiagramHeight(bottom);
    ShrinkExtent = false;
}

void TvQDWorkArea::BeginUpdate()
{
    m_updating = true;
}

void TvQDWorkArea::EndUpdate()
{
    m_updating = false;
    ShrinkExtent = true;
    UpdateExtent();
    // The bars were frozen meanwhile: zoom and extent may both have changed under them.
    UpdateScrollBars(3, false);
    viewport()->update();
}

void TvQDWorkArea::SetDragOutline(bool Value)
{
    if (Value == m_dragOutline)
        return;
    m_dragOutline = Value;
    viewport()->update();
    const QList<TvQDPlotObject *> selected = Selection;
    for (TvQDPlotObject *box : selected)
        if (auto *table = dynamic_cast<TvQDTable *>(box))
            RefreshLinks(table);
}

// ---- painting ----

bool TvQDWorkArea::viewportEvent(QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::Resize: {
        const auto *e = static_cast<QResizeEvent *>(Event);
        int bars = 0;
        if (e->oldSize().width() != e->size().width())
            bars |= 2;
        if (e->oldSize().height() != e->size().height())
            bars |= 1;
        if (bars)
            UpdateScrollBars(bars, true);
        return false;
    }
    case QEvent::Wheel:
        Event->accept();
        return true;
    default:
        return QAbstractScrollArea::viewportEvent(Event);
    }
}

void TvQDWorkArea::PaintDiagram(QPainter &P, const QRect &Area, bool OnlyReaching)
{
    P.fillRect(Area, ColorToQColor(m_color));
    // Over the background, under the links and boxes; never in a picture or a print.
    if (m_printOptions->ShowPageBounds && !DrawingAll && !Printing)
        DrawPageBounds(P);
    // Links pass under the boxes; the boxes paint from the bottom one up to index 0.
    for (TvQDFloatObject *link : std::as_const(Links))
        if (!OnlyReaching || PaintReaches(link, Area))
            link->Paint(P);
    for (qsizetype i = Tables.size() - 1; i >= 0; --i)
        if (!OnlyReaching || PaintReaches(Tables.at(i), Area))
            Tables.at(i)->Paint(P);
}

void TvQDWorkArea::paintEvent(QPaintEvent *Event)
{
    if (m_updating)
        return;
    QElapsedTimer clock;
    clock.start();
    {
        QPainter p(viewport());
        p.setClipRect(Event->rect());
        p.setTransform(m_mapping.Transform());
        PaintDiagram(p, m_mapping.ToDiagram(Event->rect()).adjusted(-1, -1, 1, 1));
        // Outlines of the boxes dragged lie over everything else.
        if (m_dragOutline)
            for (qsizetype i = Selection.size() - 1; i >= 0; --i)
                Selection.at(i)->Paint(p);
    }
    if (Dragging && clock.elapsed() > OutlineDelay)
        SetDragOutline(true);
}

void TvQDWorkArea::DrawToPainter(QPainter &P)
{
    DrawingAll = true;
    try {
        PaintDiagram(P, QRect(QPoint(0, 0), PictureSize()));
    } catch (...) {
        DrawingAll = false;
        throw;
    }
    DrawingAll = false;
}

void TvQDWorkArea::DrawToGraphic(QImage *Image)
{
    // Strips of about 16 MB: few enough that links crossing many of them cost little.
    const qint64 rowBytes = std::max<qint64>(qint64(PictureSize().width()) * 4, 1);
    DrawToGraphicInStrips(Image, int(std::max<qint64>((qint64(16) << 20) / rowBytes, 1)));
}

void TvQDWorkArea::DrawToGraphicInStrips(QImage *Image, int StripRows)
{
    if (!Image)
        return;
    const int w = PictureSize().width();
    const int h = PictureSize().height();
    const auto noMemory = [w, h] {
        return Exception(QStringLiteral("Not enough memory for a picture of %1 x %2 pixels").arg(w).arg(h));
    };
    // Each strip is painted through a device of the whole picture's size (below), and the painter
    // reaches a device's pixels by 32-bit offsets: past them it would write outside the strip.
    if (qint64(w) * h > std::numeric_limits<int>::max())
        throw Exception(QStringLiteral("A picture of %1 x %2 pixels is too large to be drawn as one image").arg(w).arg(h));
    QImage picture(w, h, QImage::Format_Indexed8);
    if (picture.isNull())
        throw noMemory();
    StripRows = std::clamp(StripRows, 1, h);
    QImage strip(w, StripRows, QImage::Format_RGB32);
    if (strip.isNull())
        throw noMemory();
    const qsizetype bpl = strip.bytesPerLine();
    TIndexedPicture converter(picture);
    DrawingAll = true;
    try {
        for (int top = 0; top < h; top += StripRows) {
            const QRect painted(0, top, w, std::min(StripRows, h - top));
            {
                // The painter draws a line cut at its device's border, and the pixel where it meets
                // the next, apart from the same line drawn whole. So the strip is painted through a
                // view of the whole picture's size whose rows top.. are the strip's, clipped to
                // them: lines are cut where the whole canvas cuts them and the clip only drops
                // pixels. The view's origin lies before the strip, but no other row is touched.
                auto *origin = reinterpret_cast<uchar *>(quintptr(strip.bits()) - quintptr(top) * quintptr(bpl));
                QImage view(origin, w, h, bpl, QImage::Format_RGB32);
                QPainter p(&view);
                if (!p.isActive())
                    throw Exception(QStringLiteral("Cannot draw a picture of %1 x %2 pixels").arg(w).arg(h));
                p.setClipRect(painted);
                PaintDiagram(p, painted, true);
            }
            converter.AddRows(strip, painted.height());
        }
    } catch (...) {
        DrawingAll = false;
        throw;
    }
    DrawingAll = false;
    converter.Finish();
    *Image = std::move(picture);
}

// ---- reports from the objects ----

void TvQDWorkArea::ObjectMoved(TvQDFloatObject *Obj)
{
    if (auto *box = dynamic_cast<TvQDTable *>(Obj))
        RefreshLinks(box);
    UpdateExtent();
    DoChange();
}

void TvQDWorkArea::ObjectChanged(TvQDFloatObject *Obj)
{
    if (auto *box = dynamic_cast<TvQDTable *>(Obj))
        RefreshLinks(box);
    UpdateExtent();
    DoChange();
}

void TvQDWorkArea::ForgetObject(TvQDFloatObject *Obj)
{
    // Called from the object's destructor, where its own type is gone: compare as the base.
    auto same = [Obj](TvQDPlotObject *Box) { return static_cast<TvQDFloatObject *>(Box) == Obj; };
    Tables.removeIf(same);
    Selection.removeIf(same);
    Links.removeAll(Obj);
    if (HotObject == Obj)
        HotObject = nullptr;
    if (LinkTarget == Obj)
        LinkTarget = nullptr;
}

TvQDFloatObject *TvQDWorkArea::FindBySerial(quint64 Serial) const
{
    for (TvQDPlotObject *box : Tables)
        if (box->Serial() == Serial)
            return box;
    for (TvQDFloatObject *link : Links)
        if (link->Serial() == Serial)
            return link;
    return nullptr;
}

void TvQDWorkArea::PostReloadTable(TvQDTable *Box)
{
    // The call names the box by its serial number: by the time it runs the box may be gone and
    // its address taken by another.
    const quint64 serial = Box->Serial();
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (auto *box = dynamic_cast<TvQDTable *>(FindBySerial(serial)))
                ReloadTable(box);
        },
        Qt::QueuedConnection);
}

void TvQDWorkArea::ReloadTable(TvQDTable *Box)
{
    RemoveTableLinks(Box);
    LoadTableLinks(Box);
    DoChange();
    viewport()->repaint();
}

void TvQDWorkArea::PostCloseObject(TvQDFloatObject *Obj)
{
    const quint64 serial = Obj->Serial();
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (TvQDFloatObject *obj = FindBySerial(serial))
                CloseObject(obj);
        },
        Qt::QueuedConnection);
}

void TvQDWorkArea::CloseObject(TvQDFloatObject *Obj)
{
    if (auto *box = dynamic_cast<TvQDPlotObject *>(Obj); box && Tables.contains(box))
        InvalidateDiagramRect(box->GetBounds(), 1);
    else if (!Links.contains(Obj))
        return;
    DeleteObject(Obj);
    ShrinkExtent = true;
    UpdateExtent();
    DoChange();
}
