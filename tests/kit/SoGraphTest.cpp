#include "kit/KitImages.h"
#include "kit/SoGraph.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SoGraph, CentringRoundsHalvesToEven)
{
    struct Case {
        int height;
        int item;
        int offset;
    };
    const Case cases[] = {{17, 10, 4}, {19, 10, 4}, {18, 10, 4}, {20, 10, 5}, {11, 10, 0},
                          {13, 10, 2}, {10, 10, 0}, {9, 10, 0}, {7, 10, -2}};
    for (const Case &c : cases) {
        EXPECT_EQ(CenterTopInRect(QRect(3, 100, 50, c.height), c.item), 100 + c.offset) << c.height;
        EXPECT_EQ(CenterLeftInRect(QRect(100, 3, c.height, 50), c.item), 100 + c.offset) << c.height;
    }
    EXPECT_EQ(RectHeight(QRect(0, 5, 10, 17)), 17);

    int a = 0, b = 0;
    PickPair(1, a, b, 10, 20);
    EXPECT_EQ(a, 20);
    EXPECT_EQ(b, 10);
    PickPair(0, a, b, 10, 20);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
}

TEST(SoGraph, Frame3DDrawsTheClassicRings)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QRect rect(0, 0, 8, 6);
    DrawFrame3D(painter, rect, Qt::red, Qt::blue, 2);
    painter.end();
    EXPECT_EQ(rect, QRect(2, 2, 4, 2));

    const QRgb R = QColor(Qt::red).rgb(), B = QColor(Qt::blue).rgb(), W = QColor(Qt::white).rgb();
    // Top and left in the top colour; right and bottom, with both their corners, in the other.
    const QRgb expected[6][8] = {
        {R, R, R, R, R, R, R, B},
        {R, R, R, R, R, R, B, B},
        {R, R, W, W, W, W, B, B},
        {R, R, W, W, W, W, B, B},
        {R, B, B, B, B, B, B, B},
        {B, B, B, B, B, B, B, B},
    };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(image.pixel(x, y), expected[y][x]) << x << "," << y;
}

TEST(SoGraph, AlignedTextStandsWhereItsAlignmentSays)
{
    struct Case {
        TAlignment alignment;
        bool leftHalf;
        bool rightHalf;
    };
    const Case cases[] = {{taLeftJustify, true, false}, {taRightJustify, false, true}, {taCenter, true, true}};
    for (const Case &c : cases) {
        for (bool wrapping : {false, true}) {
            QImage image(200, 20, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setPen(Qt::black);
            // Long enough to reach both halves only when centred.
            const QString text = QStringLiteral("MMMMMM");
            if (wrapping)
                DrawTextAligned(painter, text, image.rect(), c.alignment);
            else
                DrawTextInRect(painter, text, image.rect(), c.alignment);
            painter.end();
            bool left = false, right = false;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 200; ++x)
                    if (qGray(image.pixel(x, y)) < 128)
                        (x < 100 ? left : right) = true;
            EXPECT_EQ(left, c.leftHalf) << int(c.alignment) << wrapping;
            EXPECT_EQ(right, c.rightHalf) << int(c.alignment) << wrapping;
        }
    }
}

TEST(BitmapGraphic, FilesWithTheKitExtensionArePlainBitmaps)
{
    QTemporaryDir dir(tidewell::test::ScratchDir() + "/zbmp-XXXXXX");
    const QString path = dir.path() + "/picture.zbmp";
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    image.setPixel(0, 3, qRgb(1, 2, 3));

    ASSERT_TRUE(QImageWriter::supportedImageFormats().contains("zbmp"));
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("zbmp"));
    TsohoBitmapGraphic graphic;
    graphic.SetImage(image);
    ASSERT_TRUE(graphic.SaveToFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(2), QByteArray("BM"));
    file.close();

    EXPECT_EQ(QImageReader(path).format(), QByteArray("zbmp"));
    TBitmap loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(loaded.Width(), 5);
    EXPECT_EQ(loaded.TransparentColor(), QColor(1, 2, 3));
    EXPECT_EQ(QColor(loaded.Image().pixel(2, 1)), QColor(10, 200, 30));
    // A plain bitmap file keeps its own reader.
    ASSERT_TRUE(image.save(dir.path() + "/plain.bmp"));
    EXPECT_EQ(QImageReader(dir.path() + "/plain.bmp").format(), QByteArray("bmp"));
}

TEST(BitmapGraphic, AssignCopiesPictureAndDataBlock)
{
    QImage red(3, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    TsohoBitmapGraphic source;
    source.SetImage(red);
    source.SetData({1, 2, 3, 4}, QByteArray("block"));

    TsohoBitmapGraphic target;
    target.SetData({9, 9, 9, 9}, QByteArray("old"));
    target.Assign(&source);
    EXPECT_EQ(target.Image(), red);
    EXPECT_EQ(target.DataInfo(), (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(target.Data(), QByteArray("block"));
    EXPECT_NE(target.Data().constData(), source.Data().constData());

    // A source without a block drops the target's.
    TsohoBitmapGraphic empty;
    target.Assign(&empty);
    EXPECT_FALSE(target.HasData());
    EXPECT_EQ(target.DataSize(), 0);

    // A plain bitmap: the picture is copied, then the assignment is refused.
    TBitmap plain(red);
    TsohoBitmapGraphic other;
    other.SetData({5, 5, 5, 5}, QByteArray("kept"));
    try {
        other.Assign(&plain);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Source is not TsohoBitmapGraphic!"));
    }
    EXPECT_EQ(other.Image(), red);
    EXPECT_EQ(other.Data(), QByteArray("kept"));
}

TEST(SharedImageLists, HoldTheirImagesWithAquaTransparent)
{
    struct Case {
        TCustomImageList *list;
        int width, height, count;
    };
    const Case cases[] = {{SohoNavButtonImages(), 14, 13, 20},
                          {SohoPackLevelImages(), 5, 5, 4},
                          {SohoSpecButtonImages(), 13, 13, 2}};
    for (const Case &c : cases) {
        ASSERT_NE(c.list, nullptr);
        EXPECT_EQ(c.list->Width(), c.width);
        EXPECT_EQ(c.list->Height(), c.height);
        EXPECT_EQ(c.list->Count(), c.count);
        // Every image shows something, aqua shows through, and no aqua survives.
        bool transparent = false;
        for (int i = 0; i < c.list->Count(); ++i) {
            const QImage image = c.list->GetImage(i);
            bool opaque = false;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    (qAlpha(pixel) == 0 ? transparent : opaque) = true;
                    ASSERT_FALSE(qAlpha(pixel) != 0 && (pixel | 0xFF000000u) == qRgb(0, 255, 255));
                }
            EXPECT_TRUE(opaque) << c.width << " image " << i;
        }
        EXPECT_TRUE(transparent) << c.width;
    }
    EXPECT_EQ(SohoNavButtonImages(), SohoNavButtonImages());
    const QStringList hints = SohoNavButtonHints();
    ASSERT_EQ(hints.size(), 10);
    EXPECT_EQ(hints.first(), QStringLiteral("First record"));
    EXPECT_EQ(hints.at(7), QStringLiteral("Save changes"));
    EXPECT_EQ(hints.last(), QStringLiteral("Refresh"));
}

TEST(ImageList, DisabledDrawingEmbossesTheOpaqueShape)
{
    TCustomImageList list(4, 4);
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::cyan);
    image.setPixel(1, 1, qRgb(255, 0, 0));
    image.setPixel(5, 2, qRgb(0, 0, 255));
    // A strip of two images side by side.
    EXPECT_EQ(list.AddMasked(image, Qt::cyan), 0);
    ASSERT_EQ(list.Count(), 2);

    QImage canvas(4, 4, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    list.Draw(painter, 0, 0, 0, true);
    EXPECT_EQ(QColor(canvas.pixel(1, 1)), QColor(Qt::red));
    EXPECT_EQ(QColor(canvas.pixel(0, 0)), QColor(Qt::black));
    canvas.fill(Qt::black);
    list.Draw(painter, 0, 0, 0, false);
    EXPECT_EQ(canvas.pixel(1, 1), BtnShadowColor().rgb());
    EXPECT_EQ(canvas.pixel(2, 2), BtnHighlightColor().rgb());
    EXPECT_EQ(QColor(canvas.pixel(0, 0)), QColor(Qt::black));
    canvas.fill(Qt::black);
    list.DrawOpaque(painter, 0, 0, 1, Qt::yellow);
    EXPECT_EQ(QColor(canvas.pixel(1, 2)), QColor(Qt::blue));
    EXPECT_EQ(QColor(canvas.pixel(0, 0)), QColor(Qt::yellow));
}
