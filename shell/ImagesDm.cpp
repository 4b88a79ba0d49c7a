#include "shell/ImagesDm.h"

#include "kit/KitImages.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <utility>
#include <vector>

TdmImages *dmImages = nullptr;

QIcon ObjectImageIcon(int Index)
{
    if (!dmImages || !dmImages->ImageList || Index < 0 || Index >= dmImages->ImageList->Count())
        return QIcon();
    return QIcon(QPixmap::fromImage(dmImages->ImageList->GetImage(Index)));
}

namespace {

// Pictures are drawn in a 16 x 16 space and scaled to the list's size.
using Picture = std::function<void(QPainter &)>;

const QColor kInk(40, 40, 48);
const QColor kBlue(47, 96, 178);
const QColor kLightBlue(190, 214, 244);
const QColor kGold(232, 180, 40);
const QColor kGreen(46, 150, 62);
const QColor kRed(200, 40, 36);
const QColor kGrey(150, 150, 150);
const QColor kPaper(252, 252, 246);
const QColor kPurple(128, 60, 150);

QPen pen(const QColor &c, qreal w = 1.0)
{
    QPen p(c, w);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

void cylinder(QPainter &p, const QColor &body, qreal x = 3, qreal y = 1.5, qreal w = 10, qreal h = 13)
{
    const qreal cap = 3.5;
    QPainterPath path;
    path.moveTo(x, y + cap / 2);
    path.lineTo(x, y + h - cap / 2);
    path.arcTo(QRectF(x, y + h - cap, w, cap), 180, 180);
    path.lineTo(x + w, y + cap / 2);
    path.arcTo(QRectF(x, y, w, cap), 0, 180);
    p.setPen(pen(body.darker(170)));
    p.setBrush(body);
    p.drawPath(path);
    p.setBrush(body.lighter(130));
    p.drawEllipse(QRectF(x, y, w, cap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(x, y + h / 2 - cap / 2, w, cap), 180 * 16, 180 * 16);
}

void table(QPainter &p, const QRectF &r = QRectF(1.5, 2.5, 13, 11))
{
    p.setPen(pen(kBlue.darker(130)));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.fillRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 0.5, 2.5), kBlue);
    p.setPen(pen(kGrey, 0.8));
    for (qreal y = r.top() + 5.5; y < r.bottom(); y += 2.8)
        p.drawLine(QPointF(r.left() + 1, y), QPointF(r.right() - 1, y));
    p.drawLine(QPointF(r.left() + r.width() / 2, r.top() + 3), QPointF(r.left() + r.width() / 2, r.bottom() - 0.5));
}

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

void magnifier(QPainter &p, qreal x = 2, qreal y = 2, qreal d = 8)
{
    p.setPen(pen(kInk, 1.6));
    p.setBrush(kLightBlue);
    p.drawEllipse(QRectF(x, y, d, d));
    p.setPen(pen(kInk, 2.4));
    p.drawLine(QPointF(x + d * 0.85, y + d * 0.85), QPointF(x + d * 1.6, y + d * 1.6));
}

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
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QRectF(11.5, 8, 1.6, 1.6));
}

void window(QPainter &p, const QRectF &r = QRectF(1.5, 2.5, 13, 11))
{
    p.setPen(pen(kInk.lighter(130)));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.fillRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 0.5, 2.5), kBlue);
}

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

void plus(QPainter &p, qreal x, qreal y)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawRect(QRectF(x + 2, y, 2, 6));
    p.drawRect(QRectF(x, y + 2, 6, 2));
}

void link(QPainter &p)
{
    table(p, QRectF(0.5, 1.5, 7, 6));
    table(p, QRectF(8.5, 8.5, 7, 6));
    p.setPen(pen(kRed, 1.2));
    p.drawLine(QPointF(7.5, 4.5), QPointF(11.5, 4.5));
    p.drawLine(QPointF(11.5, 4.5), QPointF(11.5, 8.5));
}

// The menu and toolbar glyphs.
std::vector<std::pair<int, Picture>> menuPictures()
{
    return {
        {MenuImage::DatabaseConnected, [](QPainter &p) { cylinder(p, kGold); }},
        {MenuImage::DatabaseDisconnected, [](QPainter &p) { cylinder(p, kGrey); }},
        {MenuImage::ShowTables, [](QPainter &p) { table(p); }},
        {MenuImage::ShowUDFs, [](QPainter &p) { function(p); }},
        {MenuImage::ShowAll,
         [](QPainter &p) {
             table(p, QRectF(0.5, 0.5, 10, 8));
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
             p.drawRect(QRectF(4.5, 7.5, 7, 4));
         }},
        {MenuImage::ExtractUserGrants,
         [](QPainter &p) {
             sheet(p, QRectF(6.5, 1.5, 8, 12));
             p.scale(0.7, 0.7);
             p.translate(0, 6);
             user(p);
         }},
        {MenuImage::ExtractAllGrants,
         [](QPainter &p) {
             sheet(p, QRectF(7.5, 1.5, 8, 12));
             p.scale(0.65, 0.65);
             p.translate(4, 6);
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
    return {
        {ObjectImage::DatabaseConnected,
         [](QPainter &p) {
             cylinder(p, kGold);
             p.setPen(Qt::NoPen);
             p.setBrush(kGreen);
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
             p.drawArc(QRectF(9.5, 6.5, 4, 5), 0, 180 * 16);
             p.setBrush(kGold);
             p.drawRect(QRectF(9, 9.5, 5, 5));
         }},
    };
}

std::vector<std::pair<int, Picture>> largePictures()
{
    return {
        {LargeImage::Table, [](QPainter &p) { table(p); }},
        {LargeImage::UDF, [](QPainter &p) { function(p); }},
    };
}

std::vector<std::pair<int, Picture>> gutterPictures()
{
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

void fill(TCustomImageList *List, int Count, const std::vector<std::pair<int, Picture>> &Pictures)
{
    std::vector<Picture> pictures(static_cast<std::size_t>(Count));
    for (const auto &[index, picture] : Pictures)
        pictures[std::size_t(index)] = picture;
    for (const Picture &picture : pictures) {
        QImage image(List->Width(), List->Height(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (picture) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            p.scale(List->Width() / 16.0, List->Height() / 16.0);
            picture(p);
        }
        // List images are opaque where their mask is not white: the mask keeps the picture's
        // mostly covered pixels, so edges stay crisp when drawn over any colour.
        QImage mask(image.size(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                mask.setPixel(x, y, qAlpha(image.pixel(x, y)) < 110 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        List->Add(image, mask);
    }
}

} // namespace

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
    ilGutter = new TCustomImageList(11, 14, this);
    ilGutter->setObjectName(QStringLiteral("ilGutter"));
    fill(MenuImages, MenuImage::Count, menuPictures());
    fill(ImageList, ObjectImage::Count, objectPictures());
    fill(LargeObjects, LargeImage::Count, largePictures());
    fill(ilGutter, GutterImage::Count, gutterPictures());
    if (!dmImages)
        dmImages = this;
}

TdmImages::~TdmImages()
{
    if (dmImages == this)
        dmImages = nullptr;
}
