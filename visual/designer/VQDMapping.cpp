/*
 * Converts lengths and rectangles between diagram units and window pixels with one integer
 * rounding helper, and builds the painter transform for the same zoom and scroll.
 */
#include "visual/designer/VQDMapping.h"

#include <cmath>

namespace {
// a x b / c rounded half away from zero, in 64 bits.
int MulDivRound(qint64 A, qint64 B, qint64 C)
{
    const qint64 n = A * B;
    const qint64 q = (std::llabs(n) * 2 + C) / (2 * C);
    return int(n < 0 ? -q : q);
}
} // namespace

int TvQDMapping::ScaleToPixels(int Units) const
{
    return MulDivRound(Units, Zoom, 100);
}

int TvQDMapping::ScaleToUnits(int Pixels) const
{
    return MulDivRound(Pixels, 100, Zoom);
}

QRect TvQDMapping::ToPixels(const QRect &R) const
{
    // Edges are mapped and the size is taken from them, so touching boxes still touch. At Zoom
    // 150, unscrolled, left 1 and width 1 give edges 2 and 3, a width of 1.
    const int l = ToPixelX(R.left());
    const int t = ToPixelY(R.top());
    const int r = ToPixelX(R.left() + R.width());
    const int b = ToPixelY(R.top() + R.height());
    return QRect(l, t, r - l, b - t);
}

QRect TvQDMapping::ToDiagram(const QRect &R) const
{
    const QPoint tl = ToDiagram(R.topLeft());
    const QPoint br = ToDiagram(QPoint(R.left() + R.width(), R.top() + R.height()));
    return QRect(tl.x(), tl.y(), br.x() - tl.x(), br.y() - tl.y());
}

QTransform TvQDMapping::Transform() const
{
    const double s = Zoom / 100.0;
    return QTransform(s, 0, 0, s, -ScrollX * s, -ScrollY * s);
}
