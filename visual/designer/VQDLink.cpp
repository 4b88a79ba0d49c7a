#include "visual/designer/VQDLink.h"

#include "visual/designer/VQDTable.h"
#include "visual/designer/VQDWorkArea.h"
#include "visual/querybuilder/QBUtils.h"

#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

struct BoxGeometry {
    int Left, Top, Width, H;
};

BoxGeometry Geometry(const TvQDTable *T)
{
    return {T->Left(), T->Top(), T->Width(), T->GetHeight()};
}

// The index of the smallest of four distances, the earlier one winning ties.
int Smallest(const int (&D)[4])
{
    int k = 0;
    for (int i = 1; i < 4; ++i)
        if (D[i] < D[k])
            k = i;
    return k;
}

// The middle of a box's side in floating point.
void SideMiddle(const BoxGeometry &B, quint8 Side, double &X, double &Y)
{
    switch (Side) {
    case vqd::sideLeft: X = B.Left; Y = B.Top + B.H / 2.0; break;
    case vqd::sideTop: X = B.Left + B.Width / 2.0; Y = B.Top; break;
    case vqd::sideRight: X = B.Left + B.Width; Y = B.Top + B.H / 2.0; break;
    default: X = B.Left + B.Width / 2.0; Y = B.Top + B.H; break;
    }
}

// The sort key of an end on Side, so that the ends of one side follow the direction of the box at
// the link's other end.
double OrderKey(quint8 Side, double AX, double AY, double BX, double BY)
{
    switch (Side) {
    case vqd::sideLeft: return (BY - AY) / (AX - BX);
    case vqd::sideTop: return (BX - AX) / (AY - BY);
    case vqd::sideRight: return (BY - AY) / (BX - AX);
    default: return (BX - AX) / (BY - AY);
    }
}

// Where a link end on Side of the box touches it.
QPoint EndPoint(const TvQDTable *T, const TvQDLink *Link, quint8 Side)
{
    const BoxGeometry B = Geometry(T);
    const int offset = T->LinkEndOffset(Link, Side);
    switch (Side) {
    case vqd::sideLeft: return {B.Left - 1, B.Top + offset};
    case vqd::sideRight: return {B.Left + B.Width, B.Top + offset};
    case vqd::sideTop: return {B.Left + offset, B.Top - 1};
    default: return {B.Left + offset, B.Top + B.H};
    }
}

bool Sideways(quint8 Side)
{
    return Side == vqd::sideLeft || Side == vqd::sideRight;
}

TQBPointTransform SideTransform(quint8 Side)
{
    TQBPointTransform t;
    switch (Side) {
    case vqd::sideRight: t.M11 = 1; t.M22 = 1; break;
    case vqd::sideLeft: t.M11 = -1; t.M22 = 1; break;
    // top: x' = y, y' = -x
    case vqd::sideTop: t.M21 = 1; t.M12 = -1; break;
    // bottom, and a side not chosen yet: x' = -y, y' = x
    default: t.M21 = -1; t.M12 = 1; break;
    }
    return t;
}

// A link from a box to itself: how far its loop reaches out of the box, and the order keys that
// put its two ends next to the corner it goes round among the other ends of those sides.
constexpr int kSelfLinkReach = TvQDLink::SelfLinkReach;
constexpr double kSelfLinkOrder = 1e9;

} // namespace

const QPoint TvQDLink::KeySymbol[16] = {{0, 0},  {2, -2},  {10, -2}, {10, -4}, {12, -5}, {14, -5},
                                        {16, -4}, {16, 4}, {14, 5},   {12, 5},   {10, 4},  {10, 2},
                                        {8, 2},  {6, 4},   {4, 2},    {2, 4}};

TvQDLink::TvQDLink(TvQDWorkArea *WorkArea, const QString &Name, TvQDTable *FromTable, TvQDTable *ToTable,
                   const QString &KeyFields, const QString &RefFields, bool ReadOnly)
    : TvQDFloatObject(WorkArea), FromTable(FromTable), ToTable(ToTable), KeyFields(KeyFields),
      RefFields(RefFields)
{
    SetName(Name);
    ChooseSides();
    BuildRoute();
    m_color = 0;
    this->ReadOnly = ReadOnly;
}

TvQDLink::~TvQDLink()
{
    // The boxes must not keep ends of a freed link.
    if (FromTable)
        FromTable->ForgetLink(this);
    if (ToTable && ToTable != FromTable)
        ToTable->ForgetLink(this);
}

void TvQDLink::TableGone(const TvQDTable *Table)
{
    if (FromTable == Table)
        FromTable = nullptr;
    if (ToTable == Table)
        ToTable = nullptr;
}

// ---- colour and region ----

void TvQDLink::SetColor(TColor Value)
{
    if (Value == m_color)
        return;
    m_color = Value;
    InvalidateRegion();
}

void TvQDLink::ChooseColor()
{
    TColor color = m_color;
    WorkArea()->DoGetLinkColor(this, color);
    SetColor(color);
}

QRegion TvQDLink::GetRegion() const
{
    if (Points.size() < 2)
        return {};
    const TvQDMapping &map = WorkArea()->Mapping();
    // The painter draws the one-pixel line and the key scaled, so below full size a line can land
    // on the pixel next to its mapped edge: one pixel round each rectangle holds what it painted.
    auto toDevice = [&map](const QRect &R) { return map.ToPixels(R).normalized().adjusted(-1, -1, 1, 1); };
    QRegion region;
    if (!WorkArea()->DragOutline())
        region += toDevice(KeySymbolRect(Points.first(), FromSide));
    for (qsizetype i = 0; i + 1 < Points.size(); ++i) {
        const QPoint &a = Points.at(i);
        const QPoint &b = Points.at(i + 1);
        // The spanned rectangle with its right and bottom edges one unit out.
        region += toDevice(QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))));
    }
    return region;
}

void TvQDLink::InvalidateRegion() const
{
    WorkArea()->viewport()->update(GetRegion());
}

// ---- routing ----

void TvQDLink::ChooseSides()
{
    if (!FromTable || !ToTable)
        return;
    if (FromTable == ToTable) {
        // A key on its own table: a loop from the right side round the top-right corner into the
        // top, its ends next to that corner, so that it shows beside the box and not under it.
        // A box too near the diagram's top edge for the loop and room above it (as arranged boxes
        // of the first row are) gets it round the bottom-right corner instead: a loop above would
        // lie outside the diagram, where neither scrolling nor a picture reaches.
        const bool above = FromTable->Top() - 1 - 2 * kSelfLinkReach >= 0;
        FromSideChosen = vqd::sideRight;
        ToSideChosen = above ? vqd::sideTop : vqd::sideBottom;
        FromTable->ForgetLink(this);
        FromTable->InsertLinkEnd(this, vqd::sideRight, above ? -kSelfLinkOrder : kSelfLinkOrder);
        FromTable->InsertLinkEnd(this, ToSideChosen, kSelfLinkOrder);
        return;
    }
    const BoxGeometry A = Geometry(FromTable);
    const BoxGeometry B = Geometry(ToTable);

    const int h[4] = {std::abs(A.Left - B.Left), std::abs(A.Left - (B.Left + B.Width)),
                      std::abs(A.Left + A.Width - B.Left), std::abs(A.Left + A.Width - (B.Left + B.Width))};
    const int k = Smallest(h);
    const quint8 hA = k <= 1 ? vqd::sideLeft : vqd::sideRight;
    const quint8 hB = k % 2 == 0 ? vqd::sideLeft : vqd::sideRight;
    const int v[4] = {std::abs(A.Top - B.Top), std::abs(A.Top - (B.Top + B.H)), std::abs(A.Top + A.H - B.Top),
                      std::abs(A.Top + A.H - (B.Top + B.H))};
    const int m = Smallest(v);
    const quint8 vA = m <= 1 ? vqd::sideTop : vqd::sideBottom;
    const quint8 vB = m % 2 == 0 ? vqd::sideTop : vqd::sideBottom;

    const int xA = hA == vqd::sideLeft ? A.Left - 1 : A.Left + A.Width;
    const int yA = vA == vqd::sideTop ? A.Top - 1 : A.Top + A.H;
    const int xB = hB == vqd::sideLeft ? B.Left - 1 : B.Left + B.Width;
    const int yB = vB == vqd::sideTop ? B.Top - 1 : B.Top + B.H;

    int mode;
    if (hA == hB || (hA == vqd::sideLeft && xA < xB) || (hA == vqd::sideRight && xB < xA))
        mode = 0;
    else if (vA == vB || (vA == vqd::sideTop && yA < yB) || (vA == vqd::sideBottom && yB < yA))
        mode = 1;
    else
        mode = A.H + B.Width < B.H + A.Width ? 2 : 3;

    switch (mode) {
    case 0:
        FromSideChosen = yB < yA ? vqd::sideTop : vqd::sideBottom;
        ToSideChosen = yB < yA ? vqd::sideBottom : vqd::sideTop;
        break;
    case 1:
        FromSideChosen = xB < xA ? vqd::sideLeft : vqd::sideRight;
        ToSideChosen = xB < xA ? vqd::sideRight : vqd::sideLeft;
        break;
    case 2:
        FromSideChosen = xB < xA ? vqd::sideLeft : vqd::sideRight;
        ToSideChosen = yB < yA ? vqd::sideBottom : vqd::sideTop;
        break;
    default:
        FromSideChosen = yB < yA ? vqd::sideTop : vqd::sideBottom;
        ToSideChosen = xB < xA ? vqd::sideRight : vqd::sideLeft;
        break;
    }

    double ax, ay, bx, by;
    SideMiddle(A, FromSideChosen, ax, ay);
    SideMiddle(B, ToSideChosen, bx, by);
    if (ax == bx)
        bx += 0.0001;
    if (ay == by)
        by += 0.0001;
    FromTable->AddLinkEnd(this, FromSideChosen, OrderKey(FromSideChosen, ax, ay, bx, by));
    ToTable->AddLinkEnd(this, ToSideChosen, OrderKey(ToSideChosen, ax, ay, bx, by));
}

void TvQDLink::BuildRoute()
{
    Dragging = false;
    Points.clear();
    if (!FromTable || !ToTable)
        return;
    const QPoint start = EndPoint(FromTable, this, FromSideChosen);
    const QPoint end = EndPoint(ToTable, this, ToSideChosen);
    Points << start;
    if (FromTable == ToTable && FromSideChosen == vqd::sideRight &&
        (ToSideChosen == vqd::sideTop || ToSideChosen == vqd::sideBottom)) {
        const int x = start.x() + kSelfLinkReach;
        const int y = ToSideChosen == vqd::sideTop ? end.y() - kSelfLinkReach : end.y() + kSelfLinkReach;
        Points << QPoint(x, start.y()) << QPoint(x, y) << QPoint(end.x(), y);
    } else if (Sideways(FromSideChosen) && Sideways(ToSideChosen)) {
        const int x = start.x() + (end.x() - start.x()) / 2;
        Points << QPoint(x, start.y()) << QPoint(x, end.y());
    } else if (Sideways(FromSideChosen)) {
        Points << QPoint(end.x(), start.y());
    } else if (!Sideways(ToSideChosen)) {
        const int y = start.y() + (end.y() - start.y()) / 2;
        Points << QPoint(start.x(), y) << QPoint(end.x(), y);
    } else {
        Points << QPoint(start.x(), end.y());
    }
    Points << end;
    FromSide = FromSideChosen;
    ToSide = ToSideChosen;
}

void TvQDLink::MoveSegment(int &Index, int Pos)
{
    const int n0 = int(Points.size());
    if (Index < 0 || Index + 1 >= n0)
        return;
    const int i0 = Index;
    const bool horizontal = Points.at(Index).x() != Points.at(Index + 1).x();
    // b reads and setB writes the coordinate along the segment (the one Pos does not set).
    auto b = [horizontal](const QPoint &P) { return horizontal ? P.x() : P.y(); };
    auto make = [horizontal](int B, int A) { return horizontal ? QPoint(B, A) : QPoint(A, B); };
    auto setB = [horizontal](QPoint &P, int V) { horizontal ? P.setX(V) : P.setY(V); };
    // A box's start and length across the segment (a) and along it (b).
    struct Span {
        int A0, ALen, B0, BLen;
    };
    auto span = [horizontal](const TvQDTable *T) {
        const BoxGeometry G = Geometry(T);
        return horizontal ? Span{G.Top, G.H, G.Left, G.Width} : Span{G.Left, G.Width, G.Top, G.H};
    };
    // The side reached across the segment's axis: before or after the box.
    const quint8 lowSide = horizontal ? vqd::sideTop : vqd::sideLeft;
    const quint8 highSide = horizontal ? vqd::sideBottom : vqd::sideRight;
    // The side reached along the segment's axis.
    const quint8 lowAlong = horizontal ? vqd::sideLeft : vqd::sideTop;
    const quint8 highAlong = horizontal ? vqd::sideRight : vqd::sideBottom;

    if (FromTable) {
        const Span s = span(FromTable);
        if (i0 == 0 && !(s.A0 <= Pos && Pos <= s.A0 + s.ALen)) {
            const bool low = Pos <= s.A0;
            const QPoint added = make(s.B0 + s.BLen / 2, low ? s.A0 : s.A0 + s.ALen);
            Points.insert(0, added);
            ++Index;
            setB(Points[Index], b(added));
            FromSide = low ? lowSide : highSide;
        } else if (i0 == 1 && s.A0 < Pos && Pos < s.A0 + s.ALen) {
            Points.removeFirst();
            --Index;
            const bool high = b(Points.at(Index + 1)) > s.B0;
            setB(Points[Index], high ? s.B0 + s.BLen : s.B0);
            FromSide = high ? highAlong : lowAlong;
        }
    }
    if (ToTable) {
        const Span s = span(ToTable);
        if (i0 == n0 - 2 && !(s.A0 <= Pos && Pos <= s.A0 + s.ALen)) {
            const bool low = Pos <= s.A0;
            const QPoint added = make(s.B0 + s.BLen / 2, low ? s.A0 : s.A0 + s.ALen);
            Points.append(added);
            setB(Points[Index + 1], b(added));
            ToSide = low ? lowSide : highSide;
        } else if (i0 == n0 - 3 && s.A0 < Pos && Pos < s.A0 + s.ALen && Points.size() > Index + 2) {
            Points.removeLast();
            const bool high = b(Points.at(Index)) > s.B0;
            setB(Points[Index + 1], high ? s.B0 + s.BLen : s.B0);
            ToSide = high ? highAlong : lowAlong;
        }
    }
    QPoint &p = Points[Index];
    QPoint &q = Points[Index + 1];
    if (horizontal) {
        p.setY(Pos);
        q.setY(Pos);
    } else {
        p.setX(Pos);
        q.setX(Pos);
    }
}

// ---- object operations ----

QString TvQDLink::GetHint() const
{
    const QString first = FromTable ? FromTable->Name() : QString();
    const QString second = ToTable ? ToTable->Name() : QString();
    QString s = QStringLiteral("%1 (%2) -> %3 (%4)").arg(first, KeyFields, second, RefFields);
    if (!Name().isEmpty())
        s = Name() + QStringLiteral(" - ") + s;
    return s;
}

QList<QPoint> TvQDLink::KeySymbolAt(const QPoint &Origin, quint8 Side)
{
    QList<QPoint> pts(std::begin(KeySymbol), std::end(KeySymbol));
    // Turned about the origin, then moved: diagram coordinates need not fit the transform's offset.
    TransformPoints(pts.data(), int(pts.size()), SideTransform(Side));
    for (QPoint &p : pts)
        p += Origin;
    return pts;
}

QRect TvQDLink::KeySymbolRect(const QPoint &Origin, quint8 Side)
{
    QPoint corners[2] = {{0, -5}, {16, 5}};
    TransformPoints(corners, 2, SideTransform(Side));
    const int left = std::min(corners[0].x(), corners[1].x());
    const int top = std::min(corners[0].y(), corners[1].y());
    // Two units larger to the right and bottom than the turned corners' span.
    const int width = std::abs(corners[1].x() - corners[0].x()) + 2;
    const int height = std::abs(corners[1].y() - corners[0].y()) + 2;
    return QRect(Origin.x() + left, Origin.y() + top, width, height);
}

void TvQDLink::Paint(QPainter &DC)
{
    if (Points.isEmpty())
        return;
    TvQDWorkArea *wa = WorkArea();
    QPen pen(ColorToQColor(m_color), 1);
    pen.setCosmetic(true);
    DC.save();
    DC.setPen(pen);
    DC.setBrush(Qt::NoBrush);
    DC.drawPolyline(Points.constData(), int(Points.size()));
    if (!wa->DragOutline() && Points.size() >= 2) {
        const QPoint origin = Points.first();
        DC.fillRect(KeySymbolRect(origin, FromSide), ColorToQColor(wa->GetColor()));
        DC.setBrush(wa->HighlightBrush());
        const QList<QPoint> key = KeySymbolAt(origin, FromSide);
        DC.drawPolygon(key.constData(), int(key.size()));
    }
    DC.restore();
}

void TvQDLink::DropObject()
{
    WorkArea()->DoDropObject(this);
}

int TvQDLink::HitTest(const QPoint &P)
{
    DragSegment = PointOnPolyline(Points, P, 3);
    if (DragSegment < 0 || DragSegment + 1 >= Points.size())
        return vqd::htNone;
    return Points.at(DragSegment).x() == Points.at(DragSegment + 1).x() ? vqd::htVertSegment : vqd::htHorzSegment;
}

void TvQDLink::KeyDown(int &, Qt::KeyboardModifiers)
{
    Edit();
}

void TvQDLink::MouseLeave(TvQDMouseMsg &, int)
{
    DragDC = false;
}

void TvQDLink::MouseUp(TvQDMouseMsg &, int)
{
    DragDC = false;
}

void TvQDLink::MouseDown(TvQDMouseMsg &, int Hit)
{
    if (Hit == vqd::htVertSegment || Hit == vqd::htHorzSegment) {
        DragDC = true;
        Dragging = true;
    }
}

void TvQDLink::MouseMove(TvQDMouseMsg &Msg, int Hit)
{
    if (!DragDC || DragSegment < 0)
        return;
    InvalidateRegion();
    MoveSegment(DragSegment, Hit == vqd::htVertSegment ? Msg.Pos.x() : Msg.Pos.y());
    InvalidateRegion();
    WorkArea()->DoChange();
}

void TvQDLink::FillMenu(QMenu *Menu, int X, int Y, int Hit)
{
    TvQDFloatObject::FillMenu(Menu, X, Y, Hit);
    QPointer<TvQDWorkArea> guard = WorkArea();
    // The menu can outlive the link: each command checks that it is still on the diagram.
    auto alive = [guard, this] { return guard && guard->Links.contains(this); };
    QAction *view = Menu->addAction(QStringLiteral("View link"));
    QObject::connect(view, &QAction::triggered, view, [alive, this] {
        if (alive())
            Edit();
    });
    if (!ReadOnly) {
        QAction *drop = Menu->addAction(QStringLiteral("Drop link"));
        QObject::connect(drop, &QAction::triggered, drop, [alive, this] {
            if (alive())
                DropObject();
        });
    }
    Menu->addSeparator();
    QAction *color = Menu->addAction(QStringLiteral("Set link color..."));
    QObject::connect(color, &QAction::triggered, color, [alive, this] {
        if (alive())
            ChooseColor();
    });
}
