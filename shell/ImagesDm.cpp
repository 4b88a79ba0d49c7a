/*
 * Draws the program's pictures in code and hands them out as icons. Small painter functions share
 * one 16 x 16 space; tables pair an image index with a painter, and fill() renders a table into an
 * image list in index order, each image with its mask. The TdmImages constructor builds the lists,
 * publishes itself through the global dmImages and registers CommandPicture as the lookup from
 * command name to icon; the destructor withdraws both. The index is the only link between
 * constant, table entry and list position, so all three must agree.
 */
#include "shell/ImagesDm.h"

#include "kit/KitImages.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

// Points to the first TdmImages constructed and does not own it. It is null before that object
// exists and again once it is destroyed, so readers here test it before use.
TdmImages *dmImages = nullptr;

// Gives the object image at Index as an icon. A missing data module, a missing list or an index
// outside 0 to Count() - 1 gives a null icon, so callers may pass an index without checking it
// first.
QIcon ObjectImageIcon(int Index)
{
    if (!dmImages || !dmImages->ImageList || Index < 0 || Index >= dmImages->ImageList->Count())
        return QIcon();
    return QIcon(QPixmap::fromImage(dmImages->ImageList->GetImage(Index)));
}

namespace {

// Pictures are drawn in a 16 x 16 space and scaled to the list's size.
using Picture = std::function<void(QPainter &)>;

// Shared palette. The painters take outlines and highlights from these through darker() and
// lighter(), so a change to one colour moves the edges and lids derived from it as well.
const QColor kInk(40, 40, 48);
const QColor kBlue(47, 96, 178);
const QColor kLightBlue(190, 214, 244);
const QColor kGold(232, 180, 40);
const QColor kGreen(46, 150, 62);
const QColor kRed(200, 40, 36);
const QColor kGrey(150, 150, 150);
const QColor kPaper(252, 252, 246);
const QColor kPurple(128, 60, 150);

// The width is in drawing units and grows with the painter's scale: a width of 1 covers one pixel
// in a 16 pixel image and two in a 32 pixel one. Round caps and joins replace Qt's square and
// bevel defaults, which would show as corners on such thick, short strokes.
QPen pen(const QColor &c, qreal w = 1.0)
{
    QPen p(c, w);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

// The body is one closed path: down the left side, round the lower half of the bottom ellipse, up
// the right side and back over the top. The lighter lid is drawn afterwards because it covers the
// upper part of the body.
void cylinder(QPainter &p, const QColor &body, qreal x = 3, qreal y = 1.5, qreal w = 10, qreal h = 13)
{
    const qreal cap = 3.5;
    QPainterPath path;
    path.moveTo(x, y + cap / 2);
    path.lineTo(x, y + h - cap / 2);
    // QPainterPath angles are in whole degrees and run counter-clockwise from three o'clock, so
    // 180 plus 180 goes from the left edge through the bottom to the right edge.
    path.arcTo(QRectF(x, y + h - cap, w, cap), 180, 180);
    path.lineTo(x + w, y + cap / 2);
    path.arcTo(QRectF(x, y, w, cap), 0, 180);
    p.setPen(pen(body.darker(170)));
    p.setBrush(body);
    p.drawPath(path);
    p.setBrush(body.lighter(130));
    p.drawEllipse(QRectF(x, y, w, cap));
    p.setBrush(Qt::NoBrush);
    // drawArc, unlike arcTo, counts in sixteenths of a degree, hence the factor 16. The brush is
    // cleared by habit of the other outlines; the arc itself is only the lower half of an ellipse
    // at mid height, which reads as a band round the body.
    p.drawArc(QRectF(x, y + h / 2 - cap / 2, w, cap), 180 * 16, 180 * 16);
}

// Rows are spaced from the top, so the height decides how many appear. The default rectangle runs
// from 2.5 to 13.5 and gets lines at 8 and 10.8, as 13.6 is past the end; a table 4.5 high gets
// none, because the first line would lie 5.5 below its top.
void table(QPainter &p, const QRectF &r = QRectF(1.5, 2.5, 13, 11))
{
    p.setPen(pen(kBlue.darker(130)));
    p.setBrush(kPaper);
    p.drawRect(r);
    // The header starts half a unit inside the frame so that the outline, which is one unit wide
    // and centred on the rectangle's edge, stays visible on the left and at the top.
    p.fillRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 0.5, 2.5), kBlue);
    p.setPen(pen(kGrey, 0.8));
    for (qreal y = r.top() + 5.5; y < r.bottom(); y += 2.8)
        p.drawLine(QPointF(r.left() + 1, y), QPointF(r.right() - 1, y));
    p.drawLine(QPointF(r.left() + r.width() / 2, r.top() + 3), QPointF(r.left() + r.width() / 2, r.bottom() - 0.5));
}

// The letter is centred in the full 16 x 16 space. The font size is in drawing units, so it scales
// with the painter, and a caller moves the letter by translating the painter first.
void function(QPainter &p, const QColor &c = kPurple)
{
    QFont f(QStringLiteral("Serif"));
    f.setPixelSize(14);
    f.setItalic(true);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("f"));
}

// A page with its upper right corner cut off by 3 units. Text lines start 4 below the top and stop
// 1 above the bottom: the default page, 1.5 to 14.5, gets lines at 5.5, 7.7, 9.9 and 12.1, while
// 14.3 would be too low.
void sheet(QPainter &p, const QRectF &r = QRectF(3, 1.5, 10, 13))
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(pen(kInk.lighter(150)));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.setPen(pen(kGrey, 0.8));
    for (qreal y = r.top() + 4; y < r.bottom() - 1; y += 2.2)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// The lens is a circle of diameter d at (x, y). The handle starts at 0.85 d, which is where the 45
// degree diagonal meets the rim (0.5 + 0.354), and ends at 1.6 d. A lens moved to the right
// therefore has to be smaller to keep its handle in the picture: 6 + 1.6 * 6 = 15.6.
void magnifier(QPainter &p, qreal x = 2, qreal y = 2, qreal d = 8)
{
    p.setPen(pen(kInk, 1.6));
    p.setBrush(kLightBlue);
    p.drawEllipse(QRectF(x, y, d, d));
    p.setPen(pen(kInk, 2.4));
    p.drawLine(QPointF(x + d * 0.85, y + d * 0.85), QPointF(x + d * 1.6, y + d * 1.6));
}

// The outline starts at the tip and goes round the shaft. The downward shape is the upward one
// mirrored at y = 8, so each y becomes 16 - y (2 and 14, 8.5 and 7.5); a change to one shape needs
// the same change in the other.
void arrow(QPainter &p, bool up, const QColor &c = kGreen)
{
    QPolygonF shape;
    if (up)
        shape << QPointF(8, 2) << QPointF(14, 8.5) << QPointF(10.5, 8.5) << QPointF(10.5, 14) << QPointF(5.5, 14)
              << QPointF(5.5, 8.5) << QPointF(2, 8.5);
    else
        shape << QPointF(8, 14) << QPointF(14, 7.5) << QPointF(10.5, 7.5) << QPointF(10.5, 2) << QPointF(5.5, 2)
              << QPointF(5.5, 7.5) << QPointF(2, 7.5);
    p.setPen(pen(c.darker(150)));
    p.setBrush(c);
    p.drawPolygon(shape);
}

// A head above a rounded body, both outlined in a darker shade of c. dx moves the figure sideways
// to free room for a second mark: at -2 the body spans 0.5 to 10.5 instead of 2.5 to 12.5.
void user(QPainter &p, qreal dx = 0, const QColor &c = kBlue)
{
    p.setPen(pen(c.darker(150)));
    p.setBrush(QColor(240, 200, 160));
    p.drawEllipse(QRectF(4.5 + dx, 1.5, 6, 6));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(2.5 + dx, 8.5, 10, 6.5), 3, 3);
}

void server(QPainter &p, const QColor &c = QColor(110, 120, 135))
{
    p.setPen(pen(c.darker(160)));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(3.5, 1.5, 9, 13), 1.5, 1.5);
    p.setPen(pen(QColor(220, 225, 235), 0.9));
    // The steps 4, 6 and 8 are exact in floating point, so the inclusive bound reliably draws the
    // third line. A fractional step could miss it.
    for (qreal y = 4; y <= 8; y += 2)
        p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen.lighter(140));
    p.drawEllipse(QRectF(9, 11, 2, 2));
}

void printer(QPainter &p)
{
    p.setPen(pen(kInk.lighter(140)));
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(170, 170, 178));
    // The body goes on after the upper sheet and before the lower one, so the first seems to enter
    // behind it and the second to come out in front.
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QRectF(11.5, 8, 1.6, 1.6));
}

// Leaves a white brush set, which the painter of the default size picture uses for the frame it
// adds. The title bar is always 2.5 high, however small r is.
void window(QPainter &p, const QRectF &r = QRectF(1.5, 2.5, 13, 11))
{
    p.setPen(pen(kInk.lighter(130)));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.fillRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 0.5, 2.5), kBlue);
}

// Two arcs of 150 degrees, from 30 to 180 and from 210 to 360, leave a gap of 30 degrees ahead of
// each start for an arrow head. The second head is the first turned by half a circle about (8, 8):
// (13.5, 1) becomes (2.5, 15).
void refresh(QPainter &p)
{
    p.setPen(pen(kGreen.darker(120), 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 150 * 16);
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen.darker(120));
    p.drawPolygon(QPolygonF({QPointF(13.5, 1), QPointF(14.5, 6.5), QPointF(9.5, 5)}));
    p.drawPolygon(QPolygonF({QPointF(2.5, 15), QPointF(1.5, 9.5), QPointF(6.5, 11)}));
}

// A cross that fills the 6 x 6 square whose upper left corner is (x, y), with bars 2 wide. At
// (9.5, 9.5) it ends at 15.5, just inside the picture.
void plus(QPainter &p, qreal x, qreal y)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawRect(QRectF(x + 2, y, 2, 6));
    p.drawRect(QRectF(x, y + 2, 6, 2));
}

// Two small tables joined by an elbow. The line leaves the first table's right edge, 0.5 + 7 =
// 7.5, at half its height and enters the second through its top edge at 8.5, so these end points
// must follow any change to the rectangles.
void link(QPainter &p)
{
    table(p, QRectF(0.5, 1.5, 7, 6));
    table(p, QRectF(8.5, 8.5, 7, 6));
    p.setPen(pen(kRed, 1.2));
    p.drawLine(QPointF(7.5, 4.5), QPointF(11.5, 4.5));
    p.drawLine(QPointF(11.5, 4.5), QPointF(11.5, 8.5));
}


// Small marks in the lower right corner over a picture.
enum class Badge { Plus, Minus, Cross, Star, Check };
// Call this after the main picture, as it paints over what is there. It sets its own pen, and a
// brush where it fills, and does not restore the painter's earlier state.
void badge(QPainter &p, Badge Kind)
{
    switch (Kind) {
    case Badge::Plus:
        plus(p, 9.5, 9.5);
        break;
    case Badge::Minus:
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawRect(QRectF(9.5, 11.5, 6, 2));
        break;
    case Badge::Cross:
        p.setPen(pen(kRed, 2));
        p.drawLine(QPointF(10, 10), QPointF(15, 15));
        p.drawLine(QPointF(15, 10), QPointF(10, 15));
        break;
    case Badge::Star: {
        QPolygonF star;
        // Ten corners, 36 degrees apart, alternate between radius 3.6 and 1.6 and so form five
        // points. The start angle of -90 degrees puts the first tip straight up, at (12.5, 8.4),
        // because y grows downwards.
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 ? 1.6 : 3.6;
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(12.5 + r * std::cos(a), 12 + r * std::sin(a));
        }
        p.setPen(pen(kGold.darker(160), 0.8));
        p.setBrush(kGold);
        p.drawPolygon(star);
        break;
    }
    case Badge::Check:
        p.setPen(pen(kGreen.darker(120), 2));
        // A polyline is never filled, so the brush left over from the picture below has no effect
        // here.
        p.drawPolyline(QPolygonF({QPointF(8.5, 11.5), QPointF(11, 14), QPointF(15, 8.5)}));
        break;
    }
}

// Sixteen corners, 22.5 degrees apart, alternate between radius 7 and 5 and give eight teeth. The
// wheel spans 1 to 15 on both axes; callers that want it small scale the painter rather than pass
// a size.
void gear(QPainter &p, const QColor &c = QColor(120, 120, 130))
{
    p.setPen(pen(c.darker(150)));
    p.setBrush(c);
    QPolygonF teeth;
    for (int i = 0; i < 16; ++i) {
        const qreal r = i % 2 ? 5 : 7;
        const qreal a = i * M_PI / 8;
        teeth << QPointF(8 + r * std::cos(a), 8 + r * std::sin(a));
    }
    p.drawPolygon(teeth);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
}

// The disc covers 1.5 to 14.5, so of a sheet drawn beforehand little more than the corners remains
// visible. The letter is centred in the same square, with a size that suits a single character.
void roundLetter(QPainter &p, const QString &Letter, const QColor &c)
{
    p.setPen(pen(c.darker(140)));
    p.setBrush(c);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, Letter);
}

// The two shapes mirror each other at x = 8, so each x becomes 16 - x. Both run nearly the full
// width and overlap whatever was drawn before them.
void sideArrow(QPainter &p, bool Right, const QColor &c = kBlue)
{
    QPolygonF shape;
    if (Right)
        shape << QPointF(14, 8) << QPointF(8, 2.5) << QPointF(8, 5.5) << QPointF(2, 5.5) << QPointF(2, 10.5)
              << QPointF(8, 10.5) << QPointF(8, 13.5);
    else
        shape << QPointF(2, 8) << QPointF(8, 2.5) << QPointF(8, 5.5) << QPointF(14, 5.5) << QPointF(14, 10.5)
              << QPointF(8, 10.5) << QPointF(8, 13.5);
    p.setPen(pen(c.darker(150)));
    p.setBrush(c);
    p.drawPolygon(shape);
}

void floppy(QPainter &p)
{
    p.setPen(pen(kBlue.darker(160)));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1, 1);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(220, 220, 220));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
}

void envelope(QPainter &p)
{
    p.setPen(pen(kInk.lighter(140)));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    // The flap is an open polyline, so only its two folds are drawn and the paper under it keeps
    // its colour.
    p.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)}));
}

void house(QPainter &p)
{
    p.setPen(pen(kRed.darker(140)));
    p.setBrush(kRed);
    // The roof spans 1 to 15 and its lower edge, y = 8, is also the top of the wall. The wall is
    // painted second, so its outline lies over the roof's edge.
    p.drawPolygon(QPolygonF({QPointF(1, 8), QPointF(8, 1.5), QPointF(15, 8)}));
    p.setPen(pen(kInk.lighter(140)));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 8, 9, 6.5));
    p.setBrush(kGold.darker(130));
    p.drawRect(QRectF(6.5, 10, 3, 4.5));
}

void keyboard(QPainter &p)
{
    p.setPen(pen(kInk.lighter(120)));
    p.setBrush(QColor(220, 220, 226));
    p.drawRoundedRect(QRectF(0.5, 4.5, 15, 8), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk.lighter(150));
    // Keys of 1.4 sit at a pitch of 2.2 across and 2.4 down: the last key of a row ends at 2 + 5 *
    // 2.2 + 1.4 = 14.4, inside the case that ends at 15.5. The second row ends at 9.8, above the
    // space bar at 10.8.
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 6; ++k)
            p.drawRect(QRectF(2 + k * 2.2, 6 + row * 2.4, 1.4, 1.4));
    p.drawRect(QRectF(4, 10.8, 8, 1.2));
}

// An overlay for the lower right half, with its tip at (8, 15). It is drawn after a sheet, table
// or floppy and leaves their upper left part visible.
void pencil(QPainter &p)
{
    p.setPen(pen(kGold.darker(150), 1.2));
    p.setBrush(kGold);
    p.drawPolygon(QPolygonF({QPointF(8, 15), QPointF(8.5, 12.5), QPointF(14, 7), QPointF(15.5, 8.5), QPointF(10, 14)}));
}

// Kind comes from fixed calls in menuPictures(). Any value other than 0 to 3 ends in the default
// branch and is drawn as columns.
void windows(QPainter &p, int Kind)
{
    // 0 list, 1 cascade, 2 minimized, 3 rows, 4 columns
    switch (Kind) {
    case 0:
        window(p);
        p.setPen(pen(kGrey.darker(120)));
        for (qreal y = 7; y < 13; y += 2)
            p.drawLine(QPointF(4, y), QPointF(12, y));
        break;
    case 1:
        // Back to front: each window covers part of the one before, and the offset of about 2.5 by
        // 3 keeps the title bars behind in view.
        window(p, QRectF(0.5, 0.5, 10, 8));
        window(p, QRectF(3, 3.5, 10, 8));
        window(p, QRectF(5.5, 6.5, 10, 8));
        break;
    case 2:
        window(p, QRectF(0.5, 11.5, 7, 3.5));
        window(p, QRectF(8.5, 11.5, 7, 3.5));
        break;
    case 3:
        window(p, QRectF(1.5, 1.5, 13, 6));
        window(p, QRectF(1.5, 8.5, 13, 6));
        break;
    default:
        window(p, QRectF(1.5, 1.5, 6, 13));
        window(p, QRectF(8.5, 1.5, 6, 13));
        break;
    }
}

void tree(QPainter &p)
{
    // The connecting lines come first so that the database and the two tables cover their ends.
    // Both tables are less than 5.5 high, so table() draws no row lines in them.
    p.setPen(pen(kInk.lighter(160)));
    p.drawLine(QPointF(3.5, 4), QPointF(3.5, 13.5));
    p.drawLine(QPointF(3.5, 8.5), QPointF(7, 8.5));
    p.drawLine(QPointF(3.5, 13.5), QPointF(7, 13.5));
    cylinder(p, kGold, 0.5, 0.5, 6, 5);
    table(p, QRectF(7.5, 6.5, 7, 4.5));
    table(p, QRectF(7.5, 11.5, 7, 4));
}

void plug(QPainter &p)
{
    p.setPen(pen(kInk.lighter(130)));
    p.setBrush(kGrey);
    p.drawRoundedRect(QRectF(3.5, 5.5, 9, 7), 2, 2);
    p.setPen(pen(kInk, 1.5));
    p.drawLine(QPointF(6, 1.5), QPointF(6, 5.5));
    p.drawLine(QPointF(10, 1.5), QPointF(10, 5.5));
    p.drawLine(QPointF(8, 12.5), QPointF(8, 15.5));
}

void palette(QPainter &p)
{
    p.setPen(pen(kGold.darker(170)));
    p.setBrush(kGold.lighter(150));
    p.drawEllipse(QRectF(1.5, 2.5, 13, 11));
    const QColor dots[] = {kRed, kGreen, kBlue, kPurple};
    const QPointF at[] = {{5, 6}, {8.5, 5}, {11.5, 7}, {10.5, 10.5}};
    p.setPen(Qt::NoPen);
    // The two arrays run in parallel, a colour and its centre. Another dot needs an entry in both
    // and a higher loop bound.
    for (int i = 0; i < 4; ++i) {
        p.setBrush(dots[i]);
        p.drawEllipse(at[i], 1.5, 1.5);
    }
}

void globe(QPainter &p)
{
    p.setPen(pen(kBlue.darker(150)));
    p.setBrush(kLightBlue);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
}

void power(QPainter &p)
{
    p.setPen(pen(kRed, 2));
    p.setBrush(Qt::NoBrush);
    // The arc starts at 120 degrees and runs 300, ending at 420, which is 60. That leaves an
    // opening of 60 degrees centred on the top, where the upright stroke passes through.
    p.drawArc(QRectF(2.5, 3, 11, 11), 120 * 16, 300 * 16);
    p.drawLine(QPointF(8, 1.5), QPointF(8, 8));
}

// A triangle 8 wide and 10 high, pointing right, with (x, y) as its upper left corner. The default
// gives (5, 3), (13, 8) and (5, 13).
void play(QPainter &p, qreal x = 5, qreal y = 3)
{
    p.setPen(pen(kGreen.darker(150)));
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({QPointF(x, y), QPointF(x + 8, y + 5), QPointF(x, y + 10)}));
}

void scissors(QPainter &p)
{
    p.setPen(pen(kInk, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.5, 10, 4, 4));
    p.drawEllipse(QRectF(10.5, 10, 4, 4));
    p.drawLine(QPointF(5, 10.5), QPointF(12, 1.5));
    p.drawLine(QPointF(11, 10.5), QPointF(4, 1.5));
}

// The arc is the upper half of an ellipse centred at (8, 8.5), so it ends at (3, 8.5) and (13,
// 8.5). The head goes on one of these ends, pointing down: the left one for Back, the right one
// otherwise.
void curvedArrow(QPainter &p, bool Back)
{
    p.setPen(pen(kBlue, 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(3, 4, 10, 9), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    if (Back)
        p.drawPolygon(QPolygonF({QPointF(0.5, 8.5), QPointF(5.5, 8.5), QPointF(3, 12.5)}));
    else
        p.drawPolygon(QPolygonF({QPointF(10.5, 8.5), QPointF(15.5, 8.5), QPointF(13, 12.5)}));
}

void zoom(QPainter &p, bool In)
{
    // A lens of 9 at 1.5 has its centre at (6, 6). The strokes of the minus and plus signs are
    // centred on that point, so they must move along with the lens.
    magnifier(p, 1.5, 1.5, 9);
    p.setPen(pen(kInk, 1.3));
    p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
    if (In)
        p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
}

// More menu pictures, for commands that only the table of command pictures names.
namespace MoreImages {
// These values share one list with the MenuImage constants. Each must be below MenuImage::Count,
// because fill() uses it as a vector index without a range check, and must differ from the other
// values in use, because of two entries with the same index the later one silently wins.
inline constexpr int SaveImage = 90;
inline constexpr int Errors = 91;
inline constexpr int Pointer = 92;
inline constexpr int PageSetup = 93;
inline constexpr int Arrange = 94;
inline constexpr int ReverseEngineer = 95;
inline constexpr int CreateTable = 96;
inline constexpr int EditObject = 97;
inline constexpr int CaptionsOnly = 98;
inline constexpr int ShortMode = 100;
inline constexpr int FullMode = 101;
inline constexpr int TuneSizes = 104;
inline constexpr int AutoSize = 105;
inline constexpr int ClearAutoSize = 106;
inline constexpr int Commit = 107;
inline constexpr int Rollback = 108;
inline constexpr int Clear = 109;
inline constexpr int Compile = 110;
} // namespace MoreImages

// A table box as the designer shows it, in one of its display modes: 0 caption only, 1 keys,
// 2 every column.
void box(QPainter &p, int Mode)
{
    // The height alone makes the mode visible. The row loop below stops at 1.5 + h: mode 0 ends at
    // 5.5 and gets no row, mode 1 ends at 9.5 and gets the row at 7, mode 2 ends at 14.5 and gets
    // rows at 7, 9.5 and 12. Values other than 0 and 1 count as 2.
    const qreal h = Mode == 0 ? 4 : Mode == 1 ? 8 : 13;
    p.setPen(pen(kBlue.darker(130)));
    p.setBrush(kPaper);
    p.drawRect(QRectF(2.5, 1.5, 11, h));
    p.fillRect(QRectF(3, 2, 10.5, 3), kBlue);
    p.setPen(pen(kGrey, 0.8));
    for (qreal y = 7; y < 1.5 + h; y += 2.5)
        p.drawLine(QPointF(4, y), QPointF(12, y));
}

// The designer's alignment pictures, Kind 0 to 7: left edges, right edges, tops, bottoms,
// horizontal and vertical centres, equal horizontal and vertical spacing.
void alignment(QPainter &p, int Kind)
{
    p.setPen(pen(kRed, 1.2));
    // True for the kinds whose two boxes are stacked one above the other; the boxes of the
    // remaining kinds stand side by side.
    const bool vertical = Kind == 0 || Kind == 1 || Kind == 4 || Kind == 7;
    switch (Kind) {
    case 0: p.drawLine(QPointF(2, 1), QPointF(2, 15)); break;
    case 1: p.drawLine(QPointF(14, 1), QPointF(14, 15)); break;
    case 2: p.drawLine(QPointF(1, 2), QPointF(15, 2)); break;
    case 3: p.drawLine(QPointF(1, 14), QPointF(15, 14)); break;
    case 4: p.drawLine(QPointF(8, 1), QPointF(8, 15)); break;
    case 5: p.drawLine(QPointF(1, 8), QPointF(15, 8)); break;
    // The two spacing kinds, 6 and 7, have no guide line, since they align nothing to an edge or
    // centre.
    default: break;
    }
    p.setPen(pen(kBlue.darker(130)));
    p.setBrush(kLightBlue);
    if (vertical) {
        // x1 and x2 are the left sides of the upper box, 6 wide, and the lower box, 10 wide. For
        // right edges these are 7 and 3, so both boxes end at 13; for left edges both start at 3.
        const qreal x1 = Kind == 1 ? 7 : Kind == 4 ? 4 : 3, x2 = Kind == 1 ? 3 : Kind == 4 ? 6 : 3;
        p.drawRect(QRectF(x1, 2.5, 6, 4));
        // Equal spacing uses a lower box of the same width as the upper one, shifted to the right,
        // so that no edge appears to be lined up.
        p.drawRect(QRectF(Kind == 7 ? 7 : x2, 9.5, Kind == 7 ? 6 : 10, 4));
    } else {
        // The same idea turned sideways: the left box is 6 high and the right one 10. For bottoms
        // the left box starts at 7 and the right one at 3, so both end at 13.
        const qreal y1 = Kind == 3 ? 7 : Kind == 5 ? 4 : 3;
        p.drawRect(QRectF(2.5, y1, 4, 6));
        p.drawRect(QRectF(9.5, Kind == 6 ? 3 : Kind == 3 ? 3 : Kind == 5 ? 3 : 3, 4, Kind == 6 ? 6 : 10));
    }
}

// The menu and toolbar glyphs.
std::vector<std::pair<int, Picture>> menuPictures()
{
    // Row order is free, because fill() places a picture by its index, and an index without a row
    // becomes a blank image. Within a picture, later calls paint over earlier ones, and a
    // translate or scale holds until the picture ends; fill() gives the next picture a new
    // painter. A helper can be named directly only if the painter is its sole parameter. Helpers
    // with default arguments, such as table, need a lambda, because defaults are not part of a
    // function's type.
    return {
        {MenuImage::DatabaseConnected, [](QPainter &p) { cylinder(p, kGold); }},
        {MenuImage::RegisterDatabase, [](QPainter &p) { cylinder(p, kGold); badge(p, Badge::Plus); }},
        {MenuImage::UnregisterDatabase, [](QPainter &p) { cylinder(p, kGold); badge(p, Badge::Minus); }},
        {MenuImage::RegistrationInfo, [](QPainter &p) { sheet(p); roundLetter(p, QStringLiteral("i"), kBlue); }},
        {MenuImage::RegisterHost, [](QPainter &p) { server(p); badge(p, Badge::Plus); }},
        {MenuImage::UnregisterHost, [](QPainter &p) { server(p); badge(p, Badge::Minus); }},
        {MenuImage::CreateDatabase, [](QPainter &p) { cylinder(p, kGold); badge(p, Badge::Star); }},
        {MenuImage::DropDatabase, [](QPainter &p) { cylinder(p, kGold); badge(p, Badge::Cross); }},
        {MenuImage::NewObject, [](QPainter &p) { sheet(p); badge(p, Badge::Star); }},
        {MenuImage::DuplicateObject,
         [](QPainter &p) {
             sheet(p, QRectF(1.5, 0.5, 9, 11));
             // Offset by 4 in both directions and painted second, so the copy lies in front and
             // the first page shows only at its upper left.
             sheet(p, QRectF(5.5, 4.5, 9, 11));
         }},
        {MenuImage::Exit,
         [](QPainter &p) {
             p.setPen(pen(kGold.darker(170)));
             p.setBrush(kGold.darker(120));
             p.drawRect(QRectF(2.5, 1.5, 7, 13));
             sideArrow(p, true, kRed);
         }},
        {MenuImage::Explorer, tree},
        {MenuImage::ToDo,
         [](QPainter &p) {
             sheet(p);
             badge(p, Badge::Check);
         }},
        {MenuImage::SQLEditor,
         [](QPainter &p) {
             sheet(p);
             QFont f(QStringLiteral("Sans"));
             f.setPixelSize(5);
             f.setBold(true);
             p.setFont(f);
             p.setPen(kBlue);
             p.drawText(QRectF(3, 4, 10, 6), Qt::AlignCenter, QStringLiteral("SQL"));
         }},
        {MenuImage::NewSQLEditor,
         [](QPainter &p) {
             // The sheet sits 1.5 further left than the default one, which leaves more of the plus
             // sign on clear ground.
             sheet(p, QRectF(1.5, 1.5, 10, 13));
             badge(p, Badge::Plus);
         }},
        {MenuImage::QueryBuilder, link},
        {MenuImage::NewQueryBuilder, [](QPainter &p) { link(p); badge(p, Badge::Plus); }},
        {MenuImage::SQLMonitor,
         [](QPainter &p) {
             p.setPen(pen(kInk));
             p.setBrush(QColor(20, 40, 30));
             p.drawRect(QRectF(1.5, 2.5, 13, 9));
             p.setPen(pen(QColor(90, 230, 110), 1.1));
             p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(6, 8), QPointF(7.5, 4.5), QPointF(9, 10),
                                       QPointF(10.5, 7), QPointF(13, 7)}));
             p.setPen(pen(kInk));
             p.drawLine(QPointF(5, 14), QPointF(11, 14));
         }},
        {MenuImage::SQLScript, [](QPainter &p) { sheet(p); play(p, 8, 8); }},
        {MenuImage::ExtractMetadata,
         [](QPainter &p) {
             cylinder(p, kGold, 0.5, 1.5, 7, 10);
             sheet(p, QRectF(8.5, 4.5, 7, 11));
         }},
        {MenuImage::HTMLReport,
         [](QPainter &p) {
             sheet(p);
             QFont f(QStringLiteral("Sans"));
             f.setPixelSize(6);
             f.setBold(true);
             p.setFont(f);
             p.setPen(kRed);
             p.drawText(QRectF(3, 5, 10, 7), Qt::AlignCenter, QStringLiteral("<>"));
         }},
        {MenuImage::ReportDesigner, [](QPainter &p) { sheet(p); pencil(p); }},
        {MenuImage::TransferDatabase,
         [](QPainter &p) {
             cylinder(p, kGold, 0.5, 1.5, 6, 9);
             cylinder(p, kGreen.lighter(130), 9.5, 5.5, 6, 9);
             p.setPen(pen(kBlue, 1.5));
             p.drawLine(QPointF(5, 13.5), QPointF(9, 13.5));
         }},
        {MenuImage::UserManager, [](QPainter &p) { user(p); }},
        {MenuImage::GrantManager,
         [](QPainter &p) {
             // Moved left by 2 so that the key, a ring with a narrow shaft below it, fits on the
             // right.
             user(p, -2);
             p.setPen(pen(kGold.darker(160)));
             p.setBrush(kGold);
             p.drawEllipse(QRectF(9.5, 8.5, 4, 4));
             p.drawRect(QRectF(11, 12, 1.5, 3.5));
         }},
        {MenuImage::VisualDesigner,
         [](QPainter &p) {
             link(p);
             p.setPen(pen(kPurple, 1.3));
             p.drawLine(QPointF(1, 15), QPointF(6, 10));
         }},
        {MenuImage::Backup, [](QPainter &p) { cylinder(p, kGold); floppy(p); }},
        {MenuImage::Restore,
         [](QPainter &p) {
             cylinder(p, kGold);
             curvedArrow(p, true);
         }},
        {MenuImage::Flush,
         [](QPainter &p) {
             table(p);
             p.setPen(pen(kGold.darker(160), 2));
             p.drawLine(QPointF(15, 1), QPointF(8, 10));
             p.setBrush(kGold);
             p.drawPolygon(QPolygonF({QPointF(8, 10), QPointF(4, 15), QPointF(11, 13)}));
         }},
        {MenuImage::Analyze, [](QPainter &p) { table(p); magnifier(p, 6, 6, 6); }},
        {MenuImage::Check, [](QPainter &p) { table(p); badge(p, Badge::Check); }},
        {MenuImage::Repair,
         [](QPainter &p) {
             table(p);
             p.setPen(pen(kGrey.darker(170), 2.2));
             p.drawLine(QPointF(6, 15), QPointF(13, 8));
             p.setBrush(Qt::NoBrush);
             // Starting at 200 degrees and running 250, the arc ends at 90. The open part, from
             // the top round to the left, forms the jaw at the end of the handle.
             p.drawArc(QRectF(11, 4, 5, 5), 200 * 16, 250 * 16);
         }},
        {MenuImage::Optimize,
         [](QPainter &p) {
             table(p);
             p.setPen(pen(kGold.darker(170)));
             p.setBrush(kGold);
             p.drawPolygon(QPolygonF({QPointF(11, 5), QPointF(7, 11), QPointF(10, 11), QPointF(8.5, 16),
                                      QPointF(14, 9), QPointF(11, 9), QPointF(13, 5)}));
         }},
        {MenuImage::ServerProperties,
         [](QPainter &p) {
             server(p);
             // Translate has to come before scale. In this order a point q lands at 6 + 0.6 q, so
             // the gear's span of 1 to 15 becomes 6.6 to 15, the lower right corner. With the
             // calls swapped the shift would shrink to 3.6.
             p.translate(6, 6);
             p.scale(0.6, 0.6);
             gear(p);
         }},
        {MenuImage::Ping,
         [](QPainter &p) {
             server(p);
             p.setPen(pen(kGreen.darker(120), 1.4));
             p.setBrush(Qt::NoBrush);
             // Both arcs have their centre at (12, 4), with radii 3 and 5, and cover the 60
             // degrees above and below the horizontal, so they spread to the right of the server.
             p.drawArc(QRectF(9, 1, 6, 6), -60 * 16, 120 * 16);
             p.drawArc(QRectF(7, -1, 10, 10), -60 * 16, 120 * 16);
         }},
        {MenuImage::Shutdown, power},
        {MenuImage::Preferences, [](QPainter &p) { gear(p); }},
        {MenuImage::EditorOptions, [](QPainter &p) { sheet(p); pencil(p); }},
        {MenuImage::VisualOptions, palette},
        {MenuImage::ExternalTools, [](QPainter &p) { gear(p, kBlue.lighter(130)); }},
        {MenuImage::KeyboardTemplates, keyboard},
        {MenuImage::Plugins, plug},
        {MenuImage::Save, floppy},
        {MenuImage::Language, globe},
        {MenuImage::WindowList, [](QPainter &p) { windows(p, 0); }},
        {MenuImage::Cascade, [](QPainter &p) { windows(p, 1); }},
        {MenuImage::MinimizeAll, [](QPainter &p) { windows(p, 2); }},
        {MenuImage::TileHorizontal, [](QPainter &p) { windows(p, 3); }},
        {MenuImage::TileVertical, [](QPainter &p) { windows(p, 4); }},
        {MenuImage::CloseWindow, [](QPainter &p) { window(p); badge(p, Badge::Cross); }},
        {MenuImage::PreviousWindow, [](QPainter &p) { sideArrow(p, false); }},
        {MenuImage::NextWindow, [](QPainter &p) { sideArrow(p, true); }},
        {MenuImage::Tip,
         [](QPainter &p) {
             p.setPen(pen(kGold.darker(170)));
             p.setBrush(QColor(255, 230, 90));
             p.drawEllipse(QRectF(3.5, 1, 9, 9));
             p.setBrush(kGrey);
             p.drawRect(QRectF(5.5, 10, 5, 4.5));
         }},
        {MenuImage::WhatsNew, [](QPainter &p) { sheet(p); badge(p, Badge::Star); }},
        {MenuImage::HelpContents, [](QPainter &p) { roundLetter(p, QStringLiteral("?"), kBlue); }},
        {MenuImage::Reference, globe},
        {MenuImage::HomePage, house},
        {MenuImage::News,
         [](QPainter &p) {
             sheet(p, QRectF(1.5, 1.5, 13, 13));
             p.fillRect(QRectF(3.5, 3.5, 5, 4), kBlue);
         }},
        {MenuImage::Mail, envelope},
        {MenuImage::About, [](QPainter &p) { roundLetter(p, QStringLiteral("i"), kBlue); }},
        {MenuImage::Open,
         [](QPainter &p) {
             p.setPen(pen(kGold.darker(160)));
             p.setBrush(kGold.lighter(120));
             p.drawRect(QRectF(1.5, 4.5, 13, 9));
             p.drawRect(QRectF(1.5, 2.5, 5, 2));
         }},
        {MenuImage::Execute, [](QPainter &p) { play(p, 4, 3); }},
        {MenuImage::Delete,
         [](QPainter &p) {
             p.setPen(pen(kRed, 2.6));
             p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
             p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
         }},
        {MenuImage::Copy,
         [](QPainter &p) {
             sheet(p, QRectF(1.5, 0.5, 9, 11));
             sheet(p, QRectF(5.5, 4.5, 9, 11));
         }},
        {MenuImage::Undo, [](QPainter &p) { curvedArrow(p, true); }},
        {MenuImage::Redo, [](QPainter &p) { curvedArrow(p, false); }},
        {MenuImage::Cut, scissors},
        {MenuImage::Paste,
         [](QPainter &p) {
             p.setPen(pen(kGold.darker(170)));
             p.setBrush(kGold.darker(110));
             p.drawRect(QRectF(2.5, 2.5, 10, 12));
             sheet(p, QRectF(6.5, 5.5, 8, 10));
         }},
        {MenuImage::SaveAs, [](QPainter &p) { floppy(p); pencil(p); }},
        {MenuImage::Stop,
         [](QPainter &p) {
             p.setPen(pen(kRed.darker(150)));
             p.setBrush(kRed);
             p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
         }},
        {MenuImage::Help, [](QPainter &p) { roundLetter(p, QStringLiteral("?"), kGreen); }},
        {MenuImage::ZoomIn, [](QPainter &p) { zoom(p, true); }},
        {MenuImage::ZoomOut, [](QPainter &p) { zoom(p, false); }},
        {MenuImage::Add,
         [](QPainter &p) {
             // The scale doubles the small plus sign: its square from 1 to 7 covers 2 to 14 and
             // fills the picture.
             p.scale(2, 2);
             plus(p, 1, 1);
         }},
        {MenuImage::SelectAll,
         [](QPainter &p) {
             // Built directly as a QPen, because pen() has no parameter for a dashed line.
             p.setPen(QPen(kInk, 1, Qt::DashLine));
             p.setBrush(kLightBlue);
             p.drawRect(QRectF(1.5, 2.5, 13, 11));
         }},
        {MenuImage::Export, [](QPainter &p) { table(p); sideArrow(p, true, kGreen); }},
        {MenuImage::Import, [](QPainter &p) { table(p); sideArrow(p, false, kGreen); }},
        {MoreImages::SaveImage,
         [](QPainter &p) {
             p.setPen(pen(kInk.lighter(140)));
             p.setBrush(kLightBlue);
             p.drawRect(QRectF(1.5, 1.5, 11, 9));
             p.setBrush(kGreen);
             p.drawPolygon(QPolygonF({QPointF(2, 10), QPointF(6, 5), QPointF(10, 10)}));
             // From here on everything is shrunk into the lower right corner. The floppy, 1.5 to
             // 14.5 in its own space, ends up between 6.9 and 14.7, so the landscape has to be
             // painted before this line.
             p.translate(6, 6);
             p.scale(0.6, 0.6);
             floppy(p);
         }},
        {MoreImages::Errors,
         [](QPainter &p) {
             p.setPen(pen(kGold.darker(170)));
             p.setBrush(kGold);
             p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(15, 14.5), QPointF(1, 14.5)}));
             p.setPen(pen(kInk, 1.6));
             p.drawLine(QPointF(8, 6), QPointF(8, 10));
             // With a round cap a point is painted as a disc of the pen's width, here 1.6. That is
             // the dot of the exclamation mark.
             p.drawPoint(QPointF(8, 12.5));
         }},
        {MoreImages::Pointer,
         [](QPainter &p) {
             p.setPen(pen(kInk));
             p.setBrush(Qt::white);
             p.drawPolygon(QPolygonF({QPointF(4, 1.5), QPointF(4, 13), QPointF(7, 10), QPointF(9.5, 15),
                                      QPointF(11, 14.2), QPointF(8.7, 9.5), QPointF(12.5, 9.5)}));
         }},
        {MoreImages::PageSetup, [](QPainter &p) { sheet(p); p.translate(6, 6); p.scale(0.6, 0.6); gear(p); }},
        {MoreImages::Arrange, [](QPainter &p) { windows(p, 1); }},
        {MoreImages::ReverseEngineer,
         [](QPainter &p) {
             cylinder(p, kGold, 0.5, 5.5, 6, 9);
             box(p, 1);
         }},
        {MoreImages::CreateTable, [](QPainter &p) { table(p); badge(p, Badge::Plus); }},
        {MoreImages::EditObject, [](QPainter &p) { table(p); pencil(p); }},
        {MoreImages::CaptionsOnly, [](QPainter &p) { box(p, 0); }},
        {MoreImages::ShortMode, [](QPainter &p) { box(p, 1); }},
        {MoreImages::FullMode, [](QPainter &p) { box(p, 2); }},
        {MoreImages::TuneSizes,
         [](QPainter &p) {
             box(p, 1);
             sideArrow(p, true, kGreen);
         }},
        {MoreImages::AutoSize, [](QPainter &p) { box(p, 2); badge(p, Badge::Check); }},
        {MoreImages::ClearAutoSize, [](QPainter &p) { box(p, 2); badge(p, Badge::Cross); }},
        {MoreImages::Commit, [](QPainter &p) { cylinder(p, kGold); badge(p, Badge::Check); }},
        {MoreImages::Rollback, [](QPainter &p) { cylinder(p, kGold); curvedArrow(p, true); }},
        {MoreImages::Clear,
         [](QPainter &p) {
             sheet(p);
             p.setPen(pen(kGold.darker(160), 2));
             p.drawLine(QPointF(15, 1), QPointF(8, 10));
             p.setBrush(kGold);
             p.drawPolygon(QPolygonF({QPointF(8, 10), QPointF(4, 15), QPointF(11, 13)}));
         }},
        {MoreImages::Compile, [](QPainter &p) { sheet(p); badge(p, Badge::Check); }},
        {MenuImage::DatabaseDisconnected, [](QPainter &p) { cylinder(p, kGrey); }},
        {MenuImage::ShowTables, [](QPainter &p) { table(p); }},
        {MenuImage::ShowUDFs, [](QPainter &p) { function(p); }},
        {MenuImage::ShowAll,
         [](QPainter &p) {
             table(p, QRectF(0.5, 0.5, 10, 8));
             // Moves the letter's centre from (8, 8) to (12, 12), so it lies across the lower
             // right corner of the small table.
             p.translate(4, 4);
             function(p);
         }},
        {MenuImage::Generate,
         [](QPainter &p) {
             sheet(p, QRectF(1.5, 1.5, 10, 13));
             p.setPen(pen(kGreen.darker(140)));
             p.setBrush(kGreen);
             p.drawPolygon(QPolygonF({QPointF(8.5, 7.5), QPointF(15, 11.25), QPointF(8.5, 15)}));
         }},
        {MenuImage::PrintPreview,
         [](QPainter &p) {
             sheet(p, QRectF(1.5, 1.5, 10, 13));
             magnifier(p, 6, 6, 6);
         }},
        {MenuImage::Print, printer},
        {MenuImage::Refresh, refresh},
        {MenuImage::Find, [](QPainter &p) { magnifier(p); }},
        {MenuImage::SearchAgain,
         [](QPainter &p) {
             magnifier(p, 1, 1, 7);
             p.setPen(pen(kGreen.darker(120), 1.6));
             p.drawLine(QPointF(9, 13), QPointF(14.5, 13));
             p.drawLine(QPointF(12, 10.5), QPointF(14.5, 13));
             p.drawLine(QPointF(12, 15.5), QPointF(14.5, 13));
         }},
        {MenuImage::Replace,
         [](QPainter &p) {
             magnifier(p, 1, 1, 7);
             QFont f(QStringLiteral("Sans"));
             f.setPixelSize(8);
             f.setBold(true);
             p.setFont(f);
             p.setPen(kBlue);
             p.drawText(QRectF(7, 7, 9, 9), Qt::AlignCenter, QStringLiteral("ab"));
         }},
        {MenuImage::MoveUp, [](QPainter &p) { arrow(p, true); }},
        {MenuImage::MoveDown, [](QPainter &p) { arrow(p, false); }},
        {MenuImage::DefaultSize,
         [](QPainter &p) {
             window(p);
             p.setPen(pen(kGreen.darker(120), 1.3));
             // The inner frame is filled with the white brush that window() left set; only the pen
             // is changed before it.
             p.drawRect(QRectF(4.5, 7.5, 7, 4));
         }},
        {MenuImage::ExtractUserGrants,
         [](QPainter &p) {
             sheet(p, QRectF(6.5, 1.5, 8, 12));
             // Scaling comes first here, so the following shift is scaled too: 6 units move the
             // figure down by 4.2. The body, 2.5 to 12.5 across, ends up between 1.75 and 8.75, in
             // front of the sheet's left edge.
             p.scale(0.7, 0.7);
             p.translate(0, 6);
             user(p);
         }},
        {MenuImage::ExtractAllGrants,
         [](QPainter &p) {
             sheet(p, QRectF(7.5, 1.5, 8, 12));
             p.scale(0.65, 0.65);
             p.translate(4, 6);
             // The green figure is drawn first and the blue one, 4 units further left before
             // scaling, partly covers it and so stands in front.
             user(p, 0, kGreen);
             user(p, -4);
         }},
        {MenuImage::AddUser,
         [](QPainter &p) {
             user(p, -1);
             plus(p, 9.5, 9.5);
         }},
        {MenuImage::EditUser,
         [](QPainter &p) {
             user(p, -1);
             p.setPen(pen(kGold.darker(150), 1.2));
             p.setBrush(kGold);
             p.drawPolygon(QPolygonF({QPointF(9, 15), QPointF(9.5, 12.5), QPointF(14, 8), QPointF(15.5, 9.5),
                                      QPointF(11, 14), QPointF(9, 15)}));
         }},
        {MenuImage::DeleteUser,
         [](QPainter &p) {
             user(p, -1);
             p.setPen(pen(kRed, 2));
             p.drawLine(QPointF(10, 10), QPointF(15, 15));
             p.drawLine(QPointF(15, 10), QPointF(10, 15));
         }},
    };
}

// The object images, also the icons of child windows.
std::vector<std::pair<int, Picture>> objectPictures()
{
    // The same scheme as menuPictures(), but indexed by ObjectImage and rendered into another
    // list. An equal number in the two tables does not mean the same picture, so an index must be
    // used with the list it belongs to.
    return {
        {ObjectImage::DatabaseConnected,
         [](QPainter &p) {
             cylinder(p, kGold);
             p.setPen(Qt::NoPen);
             p.setBrush(kGreen);
             // This green dot is what sets the connected database apart from the one in the menu
             // list, which is a plain gold cylinder.
             p.drawEllipse(QRectF(10, 10, 5.5, 5.5));
         }},
        {ObjectImage::DatabaseDisconnected, [](QPainter &p) { cylinder(p, kGrey); }},
        {ObjectImage::Table, [](QPainter &p) { table(p); }},
        {ObjectImage::UDF, [](QPainter &p) { function(p); }},
        {ObjectImage::Field,
         [](QPainter &p) {
             p.setPen(pen(kBlue.darker(130)));
             p.setBrush(kPaper);
             p.drawRect(QRectF(4.5, 1.5, 7, 13));
             p.fillRect(QRectF(5, 2, 6.5, 3), kBlue);
         }},
        {ObjectImage::Index,
         [](QPainter &p) {
             p.setPen(pen(kGold.darker(160), 1.2));
             p.setBrush(kGold);
             p.drawEllipse(QRectF(1.5, 4.5, 6.5, 6.5));
             p.drawRect(QRectF(7.5, 6.5, 7, 2.5));
             p.drawRect(QRectF(11.5, 9, 1.6, 2.5));
         }},
        {ObjectImage::Kind7,
         [](QPainter &p) {
             p.setPen(pen(kGrey.darker(140)));
             p.setBrush(kGrey.lighter(130));
             p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
         }},
        {ObjectImage::Folder,
         [](QPainter &p) {
             p.setPen(pen(kGold.darker(160)));
             p.setBrush(kGold.lighter(120));
             p.drawRect(QRectF(1.5, 4.5, 13, 9));
             p.drawRect(QRectF(1.5, 2.5, 5, 2));
         }},
        {ObjectImage::SQLEditor,
         [](QPainter &p) {
             sheet(p);
             QFont f(QStringLiteral("Sans"));
             f.setPixelSize(5);
             f.setBold(true);
             p.setFont(f);
             p.setPen(kBlue);
             p.drawText(QRectF(3, 4, 10, 6), Qt::AlignCenter, QStringLiteral("SQL"));
         }},
        {ObjectImage::User, [](QPainter &p) { user(p); }},
        {ObjectImage::Host, [](QPainter &p) { server(p); }},
        {ObjectImage::QueryBuilder, link},
        {ObjectImage::SQLMonitor,
         [](QPainter &p) {
             p.setPen(pen(kInk));
             p.setBrush(QColor(20, 40, 30));
             p.drawRect(QRectF(1.5, 2.5, 13, 9));
             p.setPen(pen(QColor(90, 230, 110), 1.1));
             p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(6, 8), QPointF(7.5, 4.5), QPointF(9, 10), QPointF(10.5, 7),
                                       QPointF(13, 7)}));
             p.setPen(pen(kInk));
             p.drawLine(QPointF(5, 14), QPointF(11, 14));
         }},
        {ObjectImage::GrantManager,
         [](QPainter &p) {
             user(p, -2);
             p.setPen(pen(kGold.darker(160)));
             p.setBrush(kGold);
             p.drawEllipse(QRectF(9.5, 8.5, 4, 4));
             p.drawRect(QRectF(11, 12, 1.5, 3.5));
         }},
        {ObjectImage::SQLScript,
         [](QPainter &p) {
             sheet(p);
             p.setPen(Qt::NoPen);
             p.setBrush(kGreen);
             p.drawPolygon(QPolygonF({QPointF(8, 8), QPointF(15, 11.5), QPointF(8, 15)}));
         }},
        {ObjectImage::BlobEditor,
         [](QPainter &p) {
             sheet(p);
             QFont f(QStringLiteral("Monospace"));
             f.setPixelSize(6);
             f.setBold(true);
             p.setFont(f);
             p.setPen(kRed);
             p.drawText(QRectF(3, 4, 10, 8), Qt::AlignCenter, QStringLiteral("01"));
         }},
        {ObjectImage::None, [](QPainter &p) { window(p); }},
        {ObjectImage::PrintMetadata, printer},
        {ObjectImage::HTMLReport,
         [](QPainter &p) {
             sheet(p);
             QFont f(QStringLiteral("Sans"));
             f.setPixelSize(6);
             f.setBold(true);
             p.setFont(f);
             p.setPen(kRed);
             p.drawText(QRectF(3, 5, 10, 7), Qt::AlignCenter, QStringLiteral("<>"));
         }},
        {ObjectImage::VisualDesigner,
         [](QPainter &p) {
             link(p);
             p.setPen(pen(kPurple, 1.3));
             p.drawLine(QPointF(1, 15), QPointF(6, 10));
         }},
        {ObjectImage::SSHHost,
         [](QPainter &p) {
             server(p);
             p.setPen(pen(kInk, 1.2));
             p.setBrush(Qt::NoBrush);
             // Only the upper half of the ellipse is drawn, as the shackle of a padlock. Its ends,
             // at y = 9, meet the top of the gold body painted next.
             p.drawArc(QRectF(9.5, 6.5, 4, 5), 0, 180 * 16);
             p.setBrush(kGold);
             p.drawRect(QRectF(9, 9.5, 5, 5));
         }},
    };
}

std::vector<std::pair<int, Picture>> largePictures()
{
    // These reuse the painters of the small pictures. The list is 32 x 32, so fill() scales by 2,
    // and the shapes are drawn at that size rather than enlarged from a 16 pixel image.
    return {
        {LargeImage::Table, [](QPainter &p) { table(p); }},
        {LargeImage::UDF, [](QPainter &p) { function(p); }},
    };
}

std::vector<std::pair<int, Picture>> gutterPictures()
{
    // The gutter list is 11 x 14, so fill() scales the axes differently, by 0.6875 across and
    // 0.875 down. The bookmark, 3 to 13 by 1.5 to 14.5 here, comes out about 6.9 pixels wide and
    // 11.4 high.
    return {
        {GutterImage::Bookmark,
         [](QPainter &p) {
             p.setPen(pen(kBlue.darker(150)));
             p.setBrush(kBlue);
             p.drawPolygon(QPolygonF({QPointF(3, 1.5), QPointF(13, 1.5), QPointF(13, 14.5), QPointF(8, 10.5),
                                      QPointF(3, 14.5)}));
         }},
        {GutterImage::RunMarker,
         [](QPainter &p) {
             p.setPen(pen(kGreen.darker(150)));
             p.setBrush(kGreen);
             p.drawPolygon(QPolygonF({QPointF(3, 2), QPointF(14, 8), QPointF(3, 14)}));
         }},
    };
}


// The desktop theme's standard names of the menu pictures that have one.
const std::pair<int, const char *> kThemeNames[] = {
    {MenuImage::RegistrationInfo, "document-properties"},
    {MenuImage::NewObject, "document-new"},
    {MenuImage::DuplicateObject, "edit-copy"},
    {MenuImage::Exit, "application-exit"},
    {MenuImage::SQLMonitor, "utilities-system-monitor"},
    {MenuImage::Shutdown, "system-shutdown"},
    {MenuImage::Preferences, "preferences-system"},
    {MenuImage::EditorOptions, "accessories-text-editor"},
    {MenuImage::VisualOptions, "preferences-desktop-theme"},
    {MenuImage::ExternalTools, "system-run"},
    {MenuImage::KeyboardTemplates, "preferences-desktop-keyboard"},
    {MenuImage::Save, "document-save"},
    {MenuImage::Language, "preferences-desktop-locale"},
    {MenuImage::CloseWindow, "window-close"},
    {MenuImage::PreviousWindow, "go-previous"},
    {MenuImage::NextWindow, "go-next"},
    {MenuImage::Tip, "dialog-information"},
    {MenuImage::HelpContents, "help-contents"},
    {MenuImage::Reference, "help-browser"},
    {MenuImage::HomePage, "go-home"},
    {MenuImage::Mail, "mail-message-new"},
    {MenuImage::About, "help-about"},
    {MenuImage::Open, "document-open"},
    {MenuImage::Execute, "media-playback-start"},
    {MenuImage::Delete, "edit-delete"},
    {MenuImage::Copy, "edit-copy"},
    {MenuImage::Undo, "edit-undo"},
    {MenuImage::Redo, "edit-redo"},
    {MenuImage::Cut, "edit-cut"},
    {MenuImage::Paste, "edit-paste"},
    {MenuImage::SaveAs, "document-save-as"},
    {MenuImage::Stop, "process-stop"},
    {MenuImage::Help, "help-contents"},
    {MenuImage::ZoomIn, "zoom-in"},
    {MenuImage::ZoomOut, "zoom-out"},
    {MenuImage::Add, "list-add"},
    {MenuImage::SelectAll, "edit-select-all"},
    {MenuImage::Print, "document-print"},
    {MenuImage::PrintPreview, "document-print-preview"},
    {MenuImage::Refresh, "view-refresh"},
    {MenuImage::Find, "edit-find"},
    {MenuImage::Replace, "edit-find-replace"},
    {MenuImage::MoveUp, "go-up"},
    {MenuImage::MoveDown, "go-down"},
    {MoreImages::Errors, "dialog-warning"},
    {MoreImages::PageSetup, "document-page-setup"},
};

// The pictures of commands by name, for the commands of every window that name no image of
// their own: the main window's, and those many windows share.
const QHash<QString, int> &commandImages()
{
    // Built on the first call and kept until the program ends, so later calls only return the
    // reference. Iterators from separate calls therefore belong to the same container, which
    // CommandPicture relies on.
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        const auto add = [&t](int Image, std::initializer_list<const char *> Names) {
            // insert() replaces the value of a name already present, so the last row naming a
            // command decides. aSQLHelp, bbLoad and bbSave are listed twice, with the same picture
            // both times. Names are matched with their exact case: aRegisterDB and aUnregisterDb
            // differ in the last letter's case and must be asked for just so.
            for (const char *name : Names)
                t.insert(QLatin1String(name), Image);
        };
        add(MenuImage::RegisterDatabase, {"bbRegister", "aRegisterDB"});
        add(MenuImage::UnregisterDatabase, {"bbUnregister", "aUnregisterDb"});
        add(MenuImage::RegistrationInfo, {"bbRegistrationInfo", "aRegistrationInfo", "aObjProps"});
        add(MenuImage::RegisterHost, {"bbRegHost", "aRegisterHost"});
        add(MenuImage::UnregisterHost, {"bbUnregHost", "aUnregisterHost"});
        add(MenuImage::DatabaseConnected, {"bbConnect"});
        add(MenuImage::DatabaseDisconnected, {"bbDisconnect"});
        add(MenuImage::CreateDatabase, {"bbCreateDB"});
        add(MenuImage::DropDatabase, {"aDropDB"});
        add(MenuImage::NewObject, {"aNewObject"});
        add(MenuImage::DuplicateObject, {"aDuplObject"});
        add(MenuImage::Exit, {"bbExit"});
        add(MenuImage::Explorer, {"aDBExplorer", "bbDBInspector"});
        add(MenuImage::ToDo, {"aToDo"});
        add(MenuImage::SQLEditor, {"aSQLEditor"});
        add(MenuImage::NewSQLEditor, {"aNewSQLEditor"});
        add(MenuImage::QueryBuilder, {"aQueryBuilder", "bbQueryBuilder"});
        add(MenuImage::NewQueryBuilder, {"bbNewQueryBuilder"});
        add(MenuImage::SQLMonitor, {"aSQLMonitor"});
        add(MenuImage::SQLScript, {"aSQLScript"});
        add(MenuImage::ExtractMetadata, {"aExtractMetaData"});
        add(MenuImage::Print, {"aPrintMetadata", "aPrint", "bbPrint", "actPrint"});
        add(MenuImage::PrintPreview, {"aPreview", "bbPreview"});
        add(MenuImage::HTMLReport, {"aHTMLReport"});
        add(MenuImage::ReportDesigner, {"aReportDesigner"});
        add(MenuImage::TransferDatabase, {"aTransferDB"});
        add(MenuImage::UserManager, {"aUserManager"});
        add(MenuImage::GrantManager, {"aGrantManager", "aGrants"});
        add(MenuImage::VisualDesigner, {"aVisualDD"});
        add(MenuImage::Backup, {"aBackup"});
        add(MenuImage::Restore, {"aRestore"});
        add(MenuImage::Flush, {"siFlush"});
        add(MenuImage::Analyze, {"aAnalyze"});
        add(MenuImage::Check, {"aCheck"});
        add(MenuImage::Repair, {"aRepair"});
        add(MenuImage::Optimize, {"aOptimize"});
        add(MenuImage::ServerProperties, {"aServerProperties"});
        add(MenuImage::Ping, {"aPingServer"});
        add(MenuImage::Shutdown, {"aShutdownServer"});
        add(MenuImage::Preferences, {"aEnvOpt"});
        add(MenuImage::EditorOptions, {"aEditorOpt"});
        add(MenuImage::VisualOptions, {"aVisualOptions"});
        add(MenuImage::ExternalTools, {"aExtTools", "siExternalTools"});
        add(MenuImage::KeyboardTemplates, {"aKeyTempl"});
        add(MenuImage::Plugins, {"aPlugOptions"});
        add(MenuImage::Save, {"aSaveSettings", "aSave", "bbSave", "actSave", "aSaveToFile"});
        add(MenuImage::SaveAs, {"aSaveAs", "bbSaveAs"});
        add(MenuImage::Language, {"aSelectLanguage"});
        add(MenuImage::WindowList, {"aWindowList"});
        add(MenuImage::Cascade, {"aCascade"});
        add(MenuImage::MinimizeAll, {"aMinimize"});
        add(MenuImage::TileHorizontal, {"aTileHor"});
        add(MenuImage::TileVertical, {"aTileVert"});
        add(MenuImage::DefaultSize, {"aSetDefaults", "aDefaultSize", "bbDefaultSize"});
        add(MenuImage::CloseWindow, {"aCloseAll", "siClose", "aClose"});
        add(MenuImage::ShowTables, {"bbCloseTables", "bbTable"});
        add(MenuImage::ShowUDFs, {"bbCloseUDFs", "bbUDF"});
        add(MenuImage::PreviousWindow, {"aPrevWindow"});
        add(MenuImage::NextWindow, {"aNextWindow"});
        add(MenuImage::Tip, {"bbTipsDay"});
        add(MenuImage::WhatsNew, {"bbWhatsNew"});
        add(MenuImage::HelpContents, {"bbContents", "siAdditionalHelp"});
        add(MenuImage::Reference, {"bbSQLReference"});
        add(MenuImage::HomePage, {"bbTidewellHome"});
        add(MenuImage::News, {"bbTidewellDirect"});
        add(MenuImage::Mail, {"bbSendBugReports"});
        add(MenuImage::About, {"bbAbout"});
        add(MenuImage::Open, {"aOpen", "aLoad", "bbLoad", "bbOpen", "aLoadFromFile"});
        add(MenuImage::Execute, {"aExecute", "aRun", "bbRun", "actGenerate"});
        add(MenuImage::Refresh, {"aRefresh", "bbRefresh"});
        add(MenuImage::Find, {"aFind"});
        add(MenuImage::Replace, {"aReplace"});
        add(MenuImage::Copy, {"aCopy"});
        add(MenuImage::Cut, {"aCut"});
        add(MenuImage::Paste, {"aPaste"});
        add(MenuImage::Undo, {"aUndo"});
        add(MenuImage::Redo, {"aRedo"});
        add(MenuImage::SelectAll, {"aSelectAll"});
        add(MenuImage::Delete, {"aDelete", "aDrop", "aDropObjects"});
        add(MenuImage::Stop, {"aStop", "aAbort"});
        add(MenuImage::Help, {"aHelp", "aSQLHelp"});
        add(MenuImage::ZoomIn, {"aZoomIn"});
        add(MenuImage::ZoomOut, {"aZoomOut"});
        add(MenuImage::Add, {"aAdd", "aNew"});
        add(MenuImage::Export, {"aExport", "aExportData"});
        add(MenuImage::Import, {"aImport", "aImportData"});
        // An image may appear in several rows. The command name is the key, so a further row for
        // the same image adds names and takes none away.
        add(MenuImage::NewObject, {"aNewDiagram", "bbNew"});
        add(MenuImage::Open, {"aOpenDiagram", "aLoadDiagram", "bbLoadDiagram", "aLoadQuery", "bbLoadSQL"});
        add(MenuImage::Save, {"aSaveDiagram", "bbSaveDiagram", "aSaveQuery", "bbSaveSQL"});
        add(MoreImages::SaveImage, {"aSaveAsImage", "bbSaveAsImage"});
        add(MoreImages::Errors, {"bbErrors"});
        add(MoreImages::Pointer, {"bbSelectMode"});
        add(MenuImage::ZoomIn, {"bbZoomIn"});
        add(MenuImage::ZoomOut, {"bbZoomOut"});
        add(MenuImage::ShowTables, {"bbTables"});
        add(MoreImages::PageSetup, {"aPrintSetup", "bbPrintSetup"});
        add(MoreImages::Arrange, {"aArrangeObjects", "bbArrange"});
        add(MoreImages::ReverseEngineer, {"aReverseEngineer", "bbReverseEngineer"});
        add(MenuImage::CloseWindow, {"aCloseObjects", "bbCloseObjects"});
        add(MoreImages::CreateTable, {"aCreateTable", "bbCreateTable"});
        add(MoreImages::EditObject, {"aEditObject", "bbEditObject", "bbEditActions"});
        add(MenuImage::Delete, {"bbDropObjects"});
        // The picture is drawn by link() and shows two joined tables, so the commands that create
        // a link share it with the query builder.
        add(MenuImage::QueryBuilder, {"aCreateLink", "bbCreateLink"});
        add(MoreImages::CaptionsOnly, {"aCaptionsOnly", "bbCaptions"});
        add(MoreImages::ShortMode, {"aShortMode", "bbShortMode", "bbDisplayMode"});
        add(MoreImages::FullMode, {"aFullMode", "bbFullMode"});
        add(MoreImages::TuneSizes, {"aTuneSizes", "bbTuneSizes"});
        add(MoreImages::AutoSize, {"aSetAutoSize", "bbSetAutoSize"});
        add(MoreImages::ClearAutoSize, {"aClearAutoSize", "bbClearAutoSize"});
        add(MenuImage::SelectAll, {"bbSelectAll"});
        add(MenuImage::ExtractMetadata, {"aExtract", "bbExtract"});
        add(MenuImage::VisualOptions, {"bbSetDefLinkColor"});
        add(MoreImages::Clear, {"aClearQuery", "aClear"});
        add(MenuImage::Help, {"aSQLHelp"});
        add(MenuImage::Open, {"bbLoad"});
        add(MenuImage::Save, {"bbSave"});
        add(MenuImage::Execute, {"aRunQuery"});
        add(MoreImages::Compile, {"aCompile"});
        add(MoreImages::Commit, {"aCommitTransaction", "aCommit"});
        add(MoreImages::Rollback, {"aRollbackTransaction", "aRollback"});
        add(MenuImage::Export, {"aExportAsInsert"});
        add(MenuImage::WindowList, {"bbView", "bbSwitch", "aAlwaysOnTop"});
        add(MenuImage::SQLScript, {"aExecuteFromFile", "bbExecuteFromFile"});
        add(MenuImage::Execute, {"bbExecute"});
        add(MenuImage::Explorer, {"bbShowHideTree", "aShowTree"});
        add(MenuImage::ToDo, {"bbResults"});
        add(MenuImage::Preferences, {"aOptions"});
        add(MenuImage::Stop, {"aKillProcess"});
        add(MenuImage::Copy, {"aCopyProcs", "aCopyVars"});
        add(MenuImage::Export, {"aExportProcs", "aExportVars"});
        add(MenuImage::Save, {"aSaveDesc"});
        add(MenuImage::DefaultSize, {"aResize"});
        add(MenuImage::EditUser, {"aEdit"});
        add(MenuImage::WindowList, {"siViewMode"});
        add(MenuImage::Save, {"aSaveAllToFile"});
        add(MenuImage::QueryBuilder, {"aVisualBuilder"});
        add(MenuImage::NewObject, {"aNewQuery"});
        add(MenuImage::Delete, {"aDeleteQuery"});
        add(MoreImages::Clear, {"aClearHistory"});
        add(MenuImage::Find, {"aFindText"});

        return t;
    }();
    return table;
}

// The program's icon: a database on a wave.
QImage programImage(int Size)
{
    // Draws the icon in the same 16 x 16 space as the other pictures, at Size x Size pixels. The
    // layers go on from back to front: blue tile, golden cylinder, then the wave across the lower
    // part.
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Without this the area outside the rounded tile would
    // show whatever was in memory.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The divisor is a floating point number on purpose: for Size 24 the factor is 1.5, where an
    // integer division would give 1 and leave a third of the image empty.
    p.scale(Size / 16.0, Size / 16.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 160));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    cylinder(p, kGold, 4, 1.5, 8, 10);
    p.setPen(pen(QColor(200, 230, 255), 1.4));
    p.setBrush(Qt::NoBrush);
    QPainterPath wave;
    wave.moveTo(1.5, 13.5);
    // Two curves that meet at (8, 13.5). The handle before the joint, (6, 16), and the one after
    // it, (10, 11), lie on one line through it at equal distance, so the wave passes without a
    // kink.
    wave.cubicTo(4, 11, 6, 16, 8, 13.5);
    wave.cubicTo(10, 11, 12, 16, 14.5, 13.5);
    p.drawPath(wave);
    return image;
}

// Renders Count images into List, one for each index from 0. Every index in Pictures must lie
// between 0 and Count - 1, as nothing checks it here. The images are added in index order, so a
// list position matches its constant only if the list was empty before, as it is for the lists the
// constructor has just made.
void fill(TCustomImageList *List, int Count, const std::vector<std::pair<int, Picture>> &Pictures)
{
    // One slot for each index, at first an empty std::function. The slots turn the freely ordered
    // table into index order, and one left empty marks an index without a picture.
    std::vector<Picture> pictures(static_cast<std::size_t>(Count));
    for (const auto &[index, picture] : Pictures)
        pictures[std::size_t(index)] = picture;
    for (const Picture &picture : pictures) {
        QImage image(List->Width(), List->Height(), QImage::Format_ARGB32_Premultiplied);
        // Clears the undefined pixels of the new image. For an index without a picture this is
        // also the final content.
        image.fill(Qt::transparent);
        // Only the painting is skipped for an empty slot. The transparent image is still added
        // below, otherwise the images after the gap would move down by one and no longer match
        // their constants. Calling an empty std::function would throw.
        if (picture) {
            // The painter lives in this block only, so it has finished with the image before the
            // mask is read from its pixels. A new painter for each picture also resets pen, brush,
            // font and transformation.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            // Each axis has its own factor, so a list that is not square stretches the pictures:
            // 11 x 14 gives 0.6875 and 0.875. The division is in floating point, as an integer one
            // would give 0 for sizes below 16.
            p.scale(List->Width() / 16.0, List->Height() / 16.0);
            picture(p);
        }
        // List images are opaque where their mask is not white: the mask keeps the picture's
        // mostly covered pixels, so edges stay crisp when drawn over any colour.
        QImage mask(image.size(), QImage::Format_RGB32);
        // Alpha runs from 0 to 255 and the limit is 110, about 43 percent cover: an edge pixel
        // with alpha 109 turns white in the mask and drops out, one with 110 turns black and
        // stays. An image without a picture gets a mask that is white throughout.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                mask.setPixel(x, y, qAlpha(image.pixel(x, y)) < 110 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        List->Add(image, mask);
    }
}

} // namespace

// Creates the lists with this object as their owner, fills them from the tables and only then
// publishes the object, so whoever reaches it through dmImages finds the pictures in place. The
// object names match the member names, so a list can be found by name among the children.
TdmImages::TdmImages(QObject *Owner) : QObject(Owner)
{
    setObjectName(QStringLiteral("dmImages"));
    MenuImages = new TCustomImageList(16, 16, this);
    MenuImages->setObjectName(QStringLiteral("MenuImages"));
    ImageList = new TCustomImageList(16, 16, this);
    ImageList->setObjectName(QStringLiteral("ImageList"));
    LargeObjects = new TCustomImageList(32, 32, this);
    LargeObjects->setObjectName(QStringLiteral("LargeObjects"));
    ilTools = new TCustomImageList(16, 16, this);
    ilTools->setObjectName(QStringLiteral("ilTools"));
    // The gutter marks are narrower than they are high, so this is the one list here whose
    // pictures are not scaled evenly.
    ilGutter = new TCustomImageList(11, 14, this);
    ilGutter->setObjectName(QStringLiteral("ilGutter"));
    // Count comes from the same group of constants as the table's indexes. Passing another group's
    // Count would give the list the wrong length or let an index run past the end.
    fill(MenuImages, MenuImage::Count, menuPictures());
    // Attaches a standard theme icon name to the menu images that have one; the remaining images
    // have only the drawn picture. Two images may share a name, as DuplicateObject and Copy do
    // with edit-copy.
    for (const auto &[index, name] : kThemeNames)
        MenuImages->SetThemeIconName(index, QLatin1String(name));
    fill(ImageList, ObjectImage::Count, objectPictures());
    fill(LargeObjects, LargeImage::Count, largePictures());
    fill(ilGutter, GutterImage::Count, gutterPictures());
    // The first object to be constructed becomes the global one. Any later one builds its own
    // lists but leaves dmImages alone, so icons keep coming from the first.
    if (!dmImages)
        dmImages = this;
    // Registering the same function again is harmless, since CommandPicture holds no object of its
    // own and reads the lists through dmImages at each call.
    SetCommandIconLookup(&CommandPicture);
}

TdmImages::~TdmImages()
{
    // Only the published object withdraws the global and the lookup, so the end of a second one
    // does not take the icons from the first. This body runs before the QObject base class deletes
    // child objects, so dmImages no longer points here by then. Afterwards both stay null until
    // another TdmImages is constructed.
    if (dmImages == this) {
        dmImages = nullptr;
        SetCommandIconLookup(nullptr);
    }
}

// Builds the icon without using dmImages, so it also works before a TdmImages exists.
QIcon ProgramIcon()
{
    QIcon icon;
    // Each size is drawn afresh instead of being scaled from one bitmap, which keeps the strokes
    // sharp. QIcon then picks the pixmap that suits the size asked for.
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(programImage(size)));
    return icon;
}

// Uses document-open as a probe: a theme that has this icon counts as usable and is kept. If
// neither fallback is installed, the function ends without changing the theme.
void UseDesktopIconTheme()
{
    // The desktop's own theme stays in charge; only where it lacks the standard pictures (a bare
    // window manager leaves Qt with "hicolor") does the distribution's free theme stand in.
    if (QIcon::hasThemeIcon(QStringLiteral("document-open")))
        return;
    // The theme is the outer loop, so Tango is looked for in every search path before Adwaita is
    // tried at all. Tango in the last directory still wins over Adwaita in the first.
    for (const QString &theme : {QStringLiteral("Tango"), QStringLiteral("Adwaita")}) {
        for (const QString &dir : QIcon::themeSearchPaths())
            if (QFileInfo::exists(dir + QLatin1Char('/') + theme + QStringLiteral("/index.theme"))) {
                // Sets the theme for the whole application, not for one window. The return ends
                // both loops, so the first match stands.
                QIcon::setThemeName(theme);
                return;
            }
    }
}

// Finds the picture for a command name in two steps: the alignment commands are painted on the
// spot and work even without a data module, and other names go through commandImages() to an index
// in the menu list. A name found in neither gives a null icon.
QIcon CommandPicture(const QString &Name)
{
    // The designer's alignments, painted as they are asked for.
    static const QStringList alignments = {
        QStringLiteral("bbAlignLeftEdges"),   QStringLiteral("bbAlignRightEdges"),  QStringLiteral("bbAlignTops"),
        QStringLiteral("bbAlignBottoms"),     QStringLiteral("bbAlignHorzCenters"), QStringLiteral("bbAlignVertCenters"),
        QStringLiteral("bbHorzSpaceEqually"), QStringLiteral("bbVertSpaceEqually")};
    // The position in the list above is passed on as the Kind of alignment(), so the order of the
    // names matters: bbAlignBottoms is at position 3, and kind 3 draws the bottoms. indexOf()
    // gives -1 for other names, which sends them on to the table.
    if (const int kind = int(alignments.indexOf(Name)); kind >= 0) {
        // At 16 x 16 pixels the image equals the drawing space, so the painter needs no scale. The
        // result is not stored, so each request paints it again.
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        alignment(p, kind);
        // Ends painting before the image is read. The painter is still in scope at the return
        // below, so its destructor would come too late for that.
        p.end();
        return QIcon(QPixmap::fromImage(image));
    }
    // Covers calls made before the first TdmImages is constructed or after it is gone.
    if (!dmImages || !dmImages->MenuImages)
        return QIcon();
    const auto found = commandImages().constFind(Name);
    // The iterator is dereferenced only after the comparison with cend(), as the end position
    // holds no value. A name that is found yields an index for MenuImages, not for the object
    // list.
    return found == commandImages().cend() ? QIcon() : ImageSourceIcon(dmImages->MenuImages, *found);
}
