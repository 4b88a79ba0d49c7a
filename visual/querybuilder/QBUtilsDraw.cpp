// The geometry and drawing routines of QBUtils.h.
#include "visual/querybuilder/QBUtils.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <cmath>
#include <cstdlib>

// Moves points through an affine transform, finds the segment of a polyline that lies near a
// point, and copies images through a mask. The hit test passes each pair of neighbouring points to
// a segment test, which halves its way to the nearest spot on the line. Both image overloads end
// in one template, where the mask becomes a clip region of the painter.
void TransformPoints(QPoint *Points, int Count, const TQBPointTransform &T)
{
    if (!Points)
        return;
    // 32-bit arithmetic that wraps like the original integer code instead of overflowing.
    auto wrap = [](qint64 v) { return qint32(quint32(quint64(v))); };
    for (int i = 0; i < Count; ++i) {
        const qint64 x = Points[i].x();
        const qint64 y = Points[i].y();
        Points[i] = QPoint(wrap(qint64(T.M11) * x + qint64(T.M21) * y + T.Dx),
                           wrap(qint64(T.M12) * x + qint64(T.M22) * y + T.Dy));
    }
}

namespace {
bool Between(qint64 v, qint64 a, qint64 b)
{
    return a <= b ? (v >= a && v <= b) : (v >= b && v <= a);
}

// Distance on a sloped segment is city-block: steps along the major axis plus steps across it. On
// an upright or level segment P must lie between the ends, and Tolerance counts only across the
// line.
bool SegmentHit(const QPoint &A, const QPoint &B, const QPoint &P, double Tolerance)
{
    if (A.x() == B.x())
        return Between(P.y(), A.y(), B.y()) && std::abs(qint64(A.x()) - P.x()) <= Tolerance;
    if (A.y() == B.y())
        return Between(P.x(), A.x(), B.x()) && std::abs(qint64(A.y()) - P.y()) <= Tolerance;

    // Neither difference is zero here, since the branches above took those cases, so both
    // divisions below are defined.
    const double dx = double(A.x()) - B.x();
    const double dy = double(A.y()) - B.y();
    // u runs along the major axis, v is the minor coordinate of the segment's point at u.
    const bool majorY = std::abs(dx / dy) < std::abs(dy / dx);
    const qint64 aU = majorY ? A.y() : A.x();
    const qint64 bU = majorY ? B.y() : B.x();
    const qint64 bV = majorY ? B.x() : B.y();
    const qint64 pU = majorY ? P.y() : P.x();
    const qint64 pV = majorY ? P.x() : P.y();
    const double k = majorY ? dx / dy : dy / dx;
    // Halves go to the even neighbour (the default rounding mode).
    auto distance = [&](qint64 u) {
        const double v = std::nearbyint(double(u - bU) * k + double(bV));
        return double(std::llabs(u - pU)) + std::abs(v - double(pV));
    };
    qint64 lo = std::min(aU, bU);
    qint64 hi = std::max(aU, bU);
    double d2 = 0;
    // Halving follows the smaller of two neighbouring distances. From (0,0) to (10,4) with P
    // (5,4), m is 5, v is 2 and the distance 2. hi stays above lo, so m + 1 never passes the
    // segment's end.
    for (;;) {
        const qint64 m = lo + (hi - lo) / 2;
        const bool last = m == lo;
        const double d1 = distance(m);
        if (d1 <= Tolerance)
            return true;
        d2 = distance(m + 1);
        if (d2 < d1)
            lo = m;
        else
            hi = m;
        if (last)
            break;
    }
    // The last step tested only m against Tolerance; this covers its neighbour m + 1, which may be
    // the segment's end.
    return d2 <= Tolerance;
}

template <class Source>
bool DrawMasked(QPainter &Dest, int X, int Y, int Width, int Height, const Source &Src, int SrcX, int SrcY,
                const QBitmap &Mask, int MaskX, int MaskY)
{
    if (Width <= 0 || Height <= 0)
        return true;
    // The black (color1) pixels of the mask inside the rectangle, placed at the destination.
    const QRegion clip = (QRegion(Mask).translated(-MaskX, -MaskY) & QRegion(0, 0, Width, Height)).translated(X, Y);
    Dest.save();
    Dest.setClipRegion(clip, Qt::IntersectClip);
    // Source mode replaces the destination pixel, alpha included, instead of blending.
    Dest.setCompositionMode(QPainter::CompositionMode_Source);
    if constexpr (std::is_same_v<Source, QImage>)
        Dest.drawImage(QPoint(X, Y), Src, QRect(SrcX, SrcY, Width, Height));
    else
        Dest.drawPixmap(QPoint(X, Y), Src, QRect(SrcX, SrcY, Width, Height));
    Dest.restore();
    return true;
}
} // namespace

int PointOnPolyline(const QList<QPoint> &Points, const QPoint &P, double Tolerance)
{
    // Fewer than two points give -1; at a shared corner the earlier segment wins.
    for (qsizetype i = 0; i + 1 < Points.size(); ++i)
        if (SegmentHit(Points.at(i), Points.at(i + 1), P, Tolerance))
            return int(i);
    return -1;
}

bool DrawTransparentBitmap(QPainter &Dest, int X, int Y, int Width, int Height, const QImage &Source, int SrcX,
                           int SrcY, const QBitmap &Mask, int MaskX, int MaskY)
{
    return DrawMasked(Dest, X, Y, Width, Height, Source, SrcX, SrcY, Mask, MaskX, MaskY);
}

bool DrawTransparentBitmap(QPainter &Dest, int X, int Y, int Width, int Height, const QPixmap &Source, int SrcX,
                           int SrcY, const QBitmap &Mask, int MaskX, int MaskY)
{
    return DrawMasked(Dest, X, Y, Width, Height, Source, SrcX, SrcY, Mask, MaskX, MaskY);
}
