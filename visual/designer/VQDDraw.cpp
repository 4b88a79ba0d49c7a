/*
 * Paints the bevelled edges, button faces, arrows and focus frames of the designer's objects. The
 * rings all come from DrawBevel: DrawBorderEdge sets two inside each other, and DrawPushButton
 * uses either a single ring or that double edge. The bevel colours are read from the application
 * palette on each call, so a changed palette shows at the next paint. Routines that set a pen or
 * brush save and restore the painter, and no state is kept between calls.
 */
#include "visual/designer/VQDDraw.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

QColor BevelHighlight()
{
    return QGuiApplication::palette().color(QPalette::Light);
}

QColor BevelLight()
{
    return QGuiApplication::palette().color(QPalette::Midlight);
}

QColor BevelShadow()
{
    return QGuiApplication::palette().color(QPalette::Dark);
}

QColor BevelDarkShadow()
{
    return QGuiApplication::palette().color(QPalette::Shadow);
}

QColor ButtonFace()
{
    return QGuiApplication::palette().color(QPalette::Button);
}

void DrawBevel(QPainter &P, const QRect &R, const QColor &TopLeft, const QColor &BottomRight)
{
    if (R.width() <= 0 || R.height() <= 0)
        return;
    const int l = R.left();
    const int t = R.top();
    const int r = R.left() + R.width() - 1;
    const int b = R.top() + R.height() - 1;
    P.save();
    P.setPen(QPen(TopLeft, 0));
    P.drawLine(l, b, l, t);
    P.drawLine(l, t, r, t);
    // Drawn second, so the top right and bottom left corner pixels, which both pairs of lines
    // share, end up in BottomRight.
    P.setPen(QPen(BottomRight, 0));
    P.drawLine(r, t, r, b);
    P.drawLine(r, b, l, b);
    P.restore();
}

QRect DrawBorderEdge(QPainter &P, const QRect &R, TBorderKind Kind, bool Flat)
{
    const QRect inner = R.adjusted(1, 1, -1, -1);
    if (Flat) {
        DrawBevel(P, R, BevelShadow(), BevelShadow());
        DrawBevel(P, inner, BevelShadow(), BevelShadow());
        return R.adjusted(2, 2, -2, -2);
    }
    // A kind that neither test names is drawn sunken in both rings; DrawSunkenEdge relies on this.
    const bool outerRaised = Kind == edgeBump || Kind == edgeRaised;
    const bool innerRaised = Kind == edgeEtched || Kind == edgeRaised;
    if (outerRaised)
        DrawBevel(P, R, BevelLight(), BevelDarkShadow());
    else
        DrawBevel(P, R, BevelShadow(), BevelHighlight());
    if (innerRaised)
        DrawBevel(P, inner, BevelHighlight(), BevelShadow());
    else
        DrawBevel(P, inner, BevelDarkShadow(), BevelLight());
    return R.adjusted(2, 2, -2, -2);
}

QRect DrawSunkenEdge(QPainter &P, const QRect &R)
{
    return DrawBorderEdge(P, R, edgeSunken, false);
}

QRect DrawPushButton(QPainter &P, const QRect &R, bool Pressed, bool Flat)
{
    P.fillRect(R, ButtonFace());
    // Pressed takes precedence over Flat. Either one leaves a single ring, so a 20 by 20 button
    // has an 18 by 18 face, against 16 by 16 when raised.
    if (Flat || Pressed) {
        if (Pressed)
            DrawBevel(P, R, BevelShadow(), BevelShadow());
        else
            DrawBevel(P, R, BevelHighlight(), BevelShadow());
        return R.adjusted(1, 1, -1, -1);
    }
    return DrawBorderEdge(P, R, edgeRaised, false);
}

void DrawArrowGlyph(QPainter &P, const QRect &R, int Direction, const QColor &Color)
{
    // A quarter of the shorter side, but at least 1. In a 16 by 16 rectangle at (0, 0) the size is
    // 4 and the centre (7, 7), so a left arrow has its tip at (5, 7) and its base from (9, 3) to
    // (9, 11).
    const int size = std::max(1, std::min(R.width(), R.height()) / 4);
    const QPoint c = R.center();
    QPolygon tri;
    switch (Direction) {
    case 0: tri << QPoint(c.x() - size / 2, c.y()) << QPoint(c.x() + size / 2, c.y() - size) << QPoint(c.x() + size / 2, c.y() + size); break;
    case 1: tri << QPoint(c.x(), c.y() - size / 2) << QPoint(c.x() - size, c.y() + size / 2) << QPoint(c.x() + size, c.y() + size / 2); break;
    case 2: tri << QPoint(c.x() + size / 2, c.y()) << QPoint(c.x() - size / 2, c.y() - size) << QPoint(c.x() - size / 2, c.y() + size); break;
    default: tri << QPoint(c.x(), c.y() + size / 2) << QPoint(c.x() - size, c.y() - size / 2) << QPoint(c.x() + size, c.y() - size / 2); break;
    }
    P.save();
    P.setPen(Qt::NoPen);
    P.setBrush(Color);
    P.drawPolygon(tri);
    P.restore();
}

void DrawFocusFrame(QPainter &P, const QRect &R)
{
    if (R.width() <= 0 || R.height() <= 0)
        return;
    P.save();
    QPen pen(Qt::black, 0, Qt::DotLine);
    P.setPen(pen);
    // Keeps the caller's brush from filling the inside.
    P.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's width and
    // height, hence the shrinking.
    P.drawRect(R.adjusted(0, 0, -1, -1));
    P.restore();
}
