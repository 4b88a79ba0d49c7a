#pragma once

#include <QPoint>
#include <QRect>
#include <QTransform>

// The one mapping between diagram units and window pixels of the designer's work area. Objects
// keep positions and sizes in diagram units; the window shows them at Zoom percent, scrolled by the
// scroll positions, which are diagram units too. Painting, the conversions and the hit tests all
// go through this object so that they agree to the pixel.
struct TvQDMapping {
    int Zoom = 100;    // percent, 10..1000
    int ScrollX = 0;   // horizontal scroll position, diagram units
    int ScrollY = 0;   // vertical scroll position, diagram units

    // A diagram coordinate as a window pixel: (x - position) x Zoom / 100, rounded to nearest.
    int ToPixelX(int X) const { return ScaleToPixels(X - ScrollX); }
    int ToPixelY(int Y) const { return ScaleToPixels(Y - ScrollY); }
    QPoint ToPixels(const QPoint &P) const { return {ToPixelX(P.x()), ToPixelY(P.y())}; }
    // A rectangle given by its edges (right and bottom exclusive) mapped edge by edge.
    QRect ToPixels(const QRect &R) const;

    // A window pixel as the mouse handlers read it: position + x x 100 div Zoom (truncating).
    QPoint MouseToDiagram(const QPoint &P) const
    {
        return {ScrollX + P.x() * 100 / Zoom, ScrollY + P.y() * 100 / Zoom};
    }
    // The inverse of ToPixels, rounded to nearest (what a device context's inverse mapping gives).
    QPoint ToDiagram(const QPoint &P) const { return {ScrollX + ScaleToUnits(P.x()), ScrollY + ScaleToUnits(P.y())}; }
    QRect ToDiagram(const QRect &R) const;

    // A distance in diagram units as pixels, and back, rounded to nearest.
    int ScaleToPixels(int Units) const;
    int ScaleToUnits(int Pixels) const;

    // The painter transform that draws diagram units at this mapping.
    QTransform Transform() const;
};
