// The whole-diagram picture drawn in strips: the colour table and the pixels are those of the whole
// diagram drawn on one 32-bit canvas and converted at once, for any strip height and whether or
// not the diagram has more than 256 colours, and every picture file kind holds the same bytes as
// one written from that whole-canvas picture.
#include "tests/visual/DesignerTestObjects.h"

#include "platform/Exception.h"
#include "visual/designer/DiagramPictures.h"
#include "visual/designer/IndexedPicture.h"
#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDTable.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using PlacedTable = Placed<TvQDTable>;

// The picture as one 32-bit canvas of the whole diagram converted at once.
QImage WholeCanvasPicture(TvQDWorkArea &WA)
{
    QImage canvas(WA.PictureSize(), QImage::Format_RGB32);
    {
        QPainter p(&canvas);
        WA.DrawToPainter(p);
    }
    return canvas.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

// Empty when the two 8-bit pictures are the same, else what differs first.
std::string PictureDifference(const QImage &Actual, const QImage &Expected)
{
    if (Actual.format() != Expected.format() || Actual.size() != Expected.size())
        return "format or size differs";
    if (Actual.colorTable() != Expected.colorTable())
        return "colour tables differ: " + std::to_string(Actual.colorCount()) + " against "
               + std::to_string(Expected.colorCount()) + " entries";
    for (int y = 0; y < Actual.height(); ++y)
        for (int x = 0; x < Actual.width(); ++x)
            if (Actual.constScanLine(y)[x] != Expected.constScanLine(y)[x])
                return "first different pixel at " + std::to_string(x) + ", " + std::to_string(y) + ": "
                       + std::to_string(Actual.constScanLine(y)[x]) + " against "
                       + std::to_string(Expected.constScanLine(y)[x]);
    return {};
}

// Boxes with captions and columns and links between them whose routes, key symbols and texts
// cross the borders of strips of any height: a grid of boxes linked every way, and below it box
// pairs whose links turn a corner each way, one segment short and one long (a corner's pixel
// depends on how the painter cuts the long one). With Colourful every link has a colour of its
// own, which takes the picture past 256 colours.
struct Diagram {
    TvQDMemorySchema schema;
    TvQDWorkArea wa{nullptr};

    PlacedTable *Box(const QRect &R)
    {
        const QString name = QStringLiteral("table_%1").arg(wa.Tables.size());
        schema.AddTable(name, {{QStringLiteral("id"), QStringLiteral("int(11)"), true},
                               {QStringLiteral("name_%1").arg(wa.Tables.size()), QStringLiteral("varchar(40)"), false}});
        auto *box = new PlacedTable(&wa);
        box->SetName(name);
        box->Place(R.x(), R.y(), R.width(), R.height());
        wa.Tables.prepend(box);
        return box;
    }
    void Link(PlacedTable *From, PlacedTable *To, bool Colourful)
    {
        auto *link = new TvQDLink(&wa, QString(), From, To, QStringLiteral("`id`"), QStringLiteral("`id`"), false);
        if (Colourful)
            link->SetColor(TColor(0x010203 * (wa.Links.size() + 1) % 0xFFFFFF));
        wa.Links << link;
    }

    explicit Diagram(bool Colourful)
    {
        wa.SetDatabase(&schema);
        wa.SetColor(clWhite);
        QList<PlacedTable *> grid;
        // Uneven steps, so that box edges and links fall on every row offset.
        for (int i = 0; i < 9; ++i)
            grid << Box(QRect(20 + (i % 3) * 173 + (i / 3) * 11, 13 + (i / 3) * 149 + (i % 3) * 23, 120, 97));
        for (int from = 0; from < grid.size(); ++from)
            for (int to : {from + 1, from + 3, from + 4, from + 5, from - 2, from - 4})
                if (to >= 0 && to < grid.size())
                    Link(grid[from], grid[to], Colourful);
        const QRect pairs[][2] = {{{0, 300, 200, 100}, {300, 0, 100, 100}}, {{300, 0, 100, 100}, {0, 300, 200, 100}},
                                  {{0, 0, 200, 100}, {300, 300, 100, 100}}, {{300, 300, 100, 100}, {0, 0, 200, 100}},
                                  {{0, 300, 100, 100}, {200, 0, 200, 100}}, {{200, 0, 200, 100}, {0, 300, 100, 100}},
                                  {{0, 0, 100, 100}, {200, 300, 200, 100}}, {{200, 300, 200, 100}, {0, 0, 100, 100}}};
        for (int p = 0; p < 8; ++p) {
            const QPoint at(640 + (p % 4) * 430, 7 + (p / 4) * 430);
            Link(Box(pairs[p][0].translated(at)), Box(pairs[p][1].translated(at)), Colourful);
        }
        wa.SetDiagramWidth(2350);
        wa.SetDiagramHeight(850);
    }
};

// A band of every grey from black to white, one row each, standing in for a link: 256 colours,
// all grey.
class GreyRamp : public TestLine
{
public:
    explicit GreyRamp(TvQDWorkArea *WorkArea) : TestLine(WorkArea, 0) {}
    void Paint(QPainter &DC) override
    {
        for (int v = 0; v < 256; ++v)
            DC.fillRect(QRect(10, 10 + v, 50, 1), QColor(v, v, v));
    }
};

QByteArray FileBytes(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file bytes of each kind as written from the whole-canvas picture: the bitmap and the GIF
// from the 8-bit picture, the JPEG from its 32-bit form. The bitmap writer pads each row to four
// bytes with what memory holds after it, which the picture sets to zeros.
QByteArray WholeCanvasFile(QImage Picture, TPictureKind Kind)
{
    for (int y = 0; y < Picture.height(); ++y)
        std::fill(Picture.scanLine(y) + Picture.width(), Picture.scanLine(y) + Picture.bytesPerLine(), uchar(0));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (Kind == TPictureKind::Gif)
        EXPECT_TRUE(WriteGif(Picture, &buffer));
    else if (Kind == TPictureKind::Jpeg)
        EXPECT_TRUE(Picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG"));
    else
        EXPECT_TRUE(Picture.save(&buffer, "BMP"));
    return buffer.data();
}

} // namespace

TEST(IndexedPicture, StripsGiveTheColourTableAndPixelsOfTheWholeConversion)
{
    const auto image = [](int W, int H, const std::function<QRgb(int, int)> &Color) {
        QImage result(W, H, QImage::Format_RGB32);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                result.setPixel(x, y, Color(x, y));
        return result;
    };
    const struct {
        const char *what;
        QImage source;
    } cases[] = {
        {"three colours in blocks", image(40, 30, [](int x, int y) { return x < 20 ? qRgb(255, 255, 255) : y < 9 ? qRgb(10, 20, 30) : qRgb(0, 0, 0); })},
        {"exactly 256 colours", image(16, 16, [](int x, int y) { return qRgb(x * 16, y * 16, 7); })},
        {"a 257th colour in the last row", image(16, 17, [](int x, int y) { return y < 16 ? qRgb(x * 16, y * 16, 7) : qRgb(x == 15 ? 1 : 0, 0, 7); })},
        {"hundreds of colours from the first row", image(300, 40, [](int x, int y) { return qRgb(x % 256, y * 6, (x * y) % 256); })},
        {"a 257th colour early, then few", image(300, 40, [](int x, int y) { return y == 0 ? qRgb(x % 256, x / 256, 50) : qRgb(0, 0, y % 3 * 100); })},
    };
    for (const auto &c : cases) {
        const QImage expected = c.source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        for (const int rows : {1, 3, 16, c.source.height()}) {
            SCOPED_TRACE(std::string(c.what) + ", strips of " + std::to_string(rows) + " rows");
            QImage picture(c.source.size(), QImage::Format_Indexed8);
            TIndexedPicture converter(picture);
            for (int top = 0; top < c.source.height(); top += rows)
                converter.AddRows(c.source.copy(0, top, c.source.width(), rows), rows);
            converter.Finish();
            EXPECT_EQ(PictureDifference(picture, expected), "");
        }
    }
}

TEST(DiagramPicture, StripsOfAnyHeightDrawTheWholeCanvasPicture)
{
    for (const bool colourful : {false, true}) {
        Diagram d(colourful);
        const QImage expected = WholeCanvasPicture(d.wa);
        ASSERT_EQ(expected.size(), QSize(2360, 860));
        // The diagram is what the test means: boxes, links and key symbols drawn, and past 256
        // colours only when the links have colours of their own.
        EXPECT_EQ(d.wa.Links.size(), 43);
        EXPECT_EQ(expected.colorCount() == 256 && colourful, colourful) << expected.colorCount();
        KeepGrab(expected, QStringLiteral("diagram-picture-%1.png").arg(colourful));
        for (const int rows : {1, 2, 7, 64, 859, 860}) {
            SCOPED_TRACE(std::string(colourful ? "colourful" : "plain") + ", strips of " + std::to_string(rows));
            QImage picture;
            d.wa.DrawToGraphicInStrips(&picture, rows);
            EXPECT_EQ(PictureDifference(picture, expected), "");
            EXPECT_FALSE(d.wa.DrawingAll);
        }
        QImage picture;
        d.wa.DrawToGraphic(&picture);
        EXPECT_EQ(PictureDifference(picture, expected), "");
    }
}

TEST(DiagramPicture, EachFileKindHoldsTheBytesOfTheWholeCanvasPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Diagram plain(false);
    Diagram colourful(true);
    // All grey: an empty diagram (one colour), and every grey there is (256 colours).
    TvQDWorkArea empty(nullptr);
    empty.SetColor(TColor(0xC0C0C0));
    TvQDWorkArea greys(nullptr);
    greys.SetColor(clWhite);
    greys.Links << new GreyRamp(&greys);
    const struct {
        const char *what;
        TvQDWorkArea *wa;
    } diagrams[] = {{"plain", &plain.wa}, {"colourful", &colourful.wa}, {"empty", &empty}, {"greys", &greys}};
    for (const auto &d : diagrams) {
        const QImage expected = WholeCanvasPicture(*d.wa);
        for (const TPictureKind kind : {TPictureKind::Bitmap, TPictureKind::Gif, TPictureKind::Jpeg}) {
            SCOPED_TRACE(std::string(d.what) + " as " + PictureKindSuffix(kind).toStdString());
            const QString file = dir.filePath(QStringLiteral("%1.%2").arg(QLatin1String(d.what), PictureKindSuffix(kind)));
            SaveDiagramPicture(d.wa, kind, file);
            const QByteArray written = FileBytes(file);
            ASSERT_FALSE(written.isEmpty());
            EXPECT_TRUE(written == WholeCanvasFile(expected, kind));
        }
    }
    EXPECT_EQ(WholeCanvasPicture(greys).colorCount(), 256);
    EXPECT_TRUE(WholeCanvasPicture(greys).allGray());
}

// A picture no kind of file or image can hold is refused before anything is drawn, naming its
// size, and leaves no file: past 2^31 pixels for every raster kind (the painter's reach), a side
// past 65535 for GIF and past 65500 for JPEG, a BMP of more than 2 GB. What fits is written.
TEST(DiagramPicture, APictureTooLargeForItsKindIsRefusedWithItsSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        int width, height;
        TPictureKind kind;
        const char *refusal; // empty: written
    } cases[] = {
        {70000, 10, TPictureKind::Gif, "A picture of 70010 x 20 pixels is too large for a GIF file"},
        {10, 65525, TPictureKind::Gif, ""},
        {10, 65526, TPictureKind::Gif, "A picture of 20 x 65536 pixels is too large for a GIF file"},
        {65491, 10, TPictureKind::Jpeg, "A picture of 65501 x 20 pixels is too large for a JPEG file"},
        {65490, 10, TPictureKind::Jpeg, ""},
        {70000, 10, TPictureKind::Png, ""},
        {70000, 10, TPictureKind::Bitmap, ""},
        {46000, 46690, TPictureKind::Bitmap, "A picture of 46010 x 46700 pixels is too large for a BMP file"},
        {50000, 50000, TPictureKind::Png, "A picture of 50010 x 50010 pixels is too large to be drawn as one image"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " + PictureKindSuffix(c.kind).toStdString());
        TvQDWorkArea wa(nullptr);
        wa.SetDiagramWidth(c.width);
        wa.SetDiagramHeight(c.height);
        const QString file = dir.filePath(QStringLiteral("big.") + PictureKindSuffix(c.kind));
        QFile::remove(file);
        QString refusal;
        try {
            SaveDiagramPicture(&wa, c.kind, file);
        } catch (const Exception &e) {
            refusal = e.Message();
        }
        EXPECT_EQ(refusal, QString::fromLatin1(c.refusal));
        EXPECT_EQ(QFileInfo::exists(file), !*c.refusal);
        EXPECT_FALSE(wa.DrawingAll);
    }
}
