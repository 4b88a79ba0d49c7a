#include "kit/SohoBtns.h"
#include "tests/kit/KitFixtures.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <set>

namespace {

using kitfixtures::GlyphStrip;
const QColor &kOlive = kitfixtures::Olive;

// The picture a glyph draws for a state on a canvas of Background.
QImage drawState(TButtonGlyph &Glyph, TButtonState State, bool Transparent, const QColor &Background)
{
    const int w = Glyph.Bitmap()->Width() / Glyph.NumGlyphs();
    QImage canvas(w, Glyph.Bitmap()->Height(), QImage::Format_RGB32);
    canvas.fill(Background);
    QPainter painter(&canvas);
    Glyph.DrawStateImage(painter, 0, 0, Transparent, State);
    return canvas;
}

std::set<QRgb> colorsOf(const QImage &Image)
{
    std::set<QRgb> colors;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            colors.insert(Image.pixel(x, y) | 0xFF000000u);
    return colors;
}

} // namespace

TEST(BitPool, GrowsClearsAndFindsTheFirstClearBit)
{
    TBitPool pool;
    EXPECT_EQ(pool.FirstClearBit(), -1);
    pool.SetBitCount(70);
    EXPECT_EQ(pool.Size(), 70);
    for (int i = 0; i < 40; ++i)
        pool.SetBit(i, true);
    // The first word is full and skipped.
    EXPECT_EQ(pool.FirstClearBit(), 40);
    pool.SetBit(33, false);
    EXPECT_EQ(pool.FirstClearBit(), 33);
    EXPECT_TRUE(pool.GetBit(39));
    EXPECT_FALSE(pool.GetBit(33));

    // Growing keeps the bits and adds clear ones; nothing is found at or beyond Size.
    for (int i = 40; i < 70; ++i)
        pool.SetBit(i, true);
    pool.SetBit(33, true);
    EXPECT_EQ(pool.FirstClearBit(), -1);
    pool.SetBitCount(100);
    EXPECT_TRUE(pool.GetBit(69));
    EXPECT_EQ(pool.FirstClearBit(), 70);
    pool.SetBitCount(10);
    EXPECT_EQ(pool.FirstClearBit(), -1);
    EXPECT_TRUE(pool.GetBit(5));
}

TEST(ButtonGlyph, ImageCountFollowsTheBitmapShape)
{
    struct Case {
        int width;
        int countBefore;
        int expected;
    };
    // 64 x 16 holds four images, 80 x 16 five (more than four: one), 50 x 16 no whole number.
    const Case cases[] = {{64, 1, 4}, {80, 3, 1}, {50, 3, 3}, {32, 1, 2}, {16, 4, 1}};
    for (const Case &c : cases) {
        TButtonGlyph glyph;
        glyph.SetGlyphCount(c.countBefore);
        QImage image(c.width, 16, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.setPixel(0, 15, qRgb(1, 2, 3));
        glyph.SetGlyphBitmap(image);
        EXPECT_EQ(glyph.NumGlyphs(), c.expected) << c.width;
        EXPECT_EQ(glyph.TransparentColor, QColor(1, 2, 3));
    }
    TButtonGlyph glyph;
    glyph.SetGlyphCount(0);
    EXPECT_EQ(glyph.NumGlyphs(), 1);
}

TEST(ButtonGlyph, GlyphsOfOneSizeShareOneListThatLeavesWithItsLastSlot)
{
    auto first = std::make_unique<TButtonGlyph>();
    auto second = std::make_unique<TButtonGlyph>();
    auto other = std::make_unique<TButtonGlyph>();
    first->SetGlyphBitmap(GlyphStrip(2, 16, {Qt::red, Qt::blue}));
    second->SetGlyphBitmap(GlyphStrip(1, 16, {Qt::green}));
    other->SetGlyphBitmap(GlyphStrip(1, 12, {Qt::green}));
    ASSERT_NE(SharedGlyphCache(), nullptr);

    EXPECT_GE(first->BuildStateImage(bsUp), 0);
    EXPECT_GE(first->BuildStateImage(bsDisabled), 0);
    EXPECT_GE(second->BuildStateImage(bsUp), 0);
    EXPECT_GE(other->BuildStateImage(bsUp), 0);
    TGlyphList *list = first->GlyphList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(second->GlyphList(), list);
    EXPECT_NE(other->GlyphList(), list);
    EXPECT_EQ(SharedGlyphCache()->ListCount(), 2);
    EXPECT_EQ(list->Count(), 3);
    // A built image is handed out once; asking again gives the same slot.
    EXPECT_EQ(first->BuildStateImage(bsUp), first->Indexes(bsUp));
    EXPECT_EQ(list->Count(), 3);

    // A freed slot is reused by the next glyph of that size; the list keeps its images.
    const int freedSlot = second->Indexes(bsUp);
    second.reset();
    EXPECT_EQ(list->Count(), 2);
    auto third = std::make_unique<TButtonGlyph>();
    third->SetGlyphBitmap(GlyphStrip(1, 16, {Qt::cyan}));
    EXPECT_EQ(third->BuildStateImage(bsUp), freedSlot);
    EXPECT_EQ(static_cast<const TCustomImageList *>(list)->Count(), 3);

    // The list goes with its last used slot, the cache with the last glyph once it is empty.
    first.reset();
    third.reset();
    EXPECT_EQ(SharedGlyphCache()->ListCount(), 1);
    other.reset();
    EXPECT_EQ(SharedGlyphCache(), nullptr);
}

TEST(ButtonGlyph, ChangingTheBitmapOrTheCountReleasesTheStateImages)
{
    TButtonGlyph glyph;
    int changes = 0;
    glyph.OnChange = [&](TButtonGlyph *Sender) {
        EXPECT_EQ(Sender, &glyph);
        ++changes;
    };
    glyph.SetGlyphBitmap(GlyphStrip(2, 16, {Qt::red, Qt::blue}));
    glyph.BuildStateImage(bsUp);
    ASSERT_NE(glyph.Indexes(bsUp), -1);
    glyph.SetGlyphCount(1);
    EXPECT_EQ(glyph.Indexes(bsUp), -1);
    EXPECT_EQ(glyph.GlyphList(), nullptr);

    glyph.BuildStateImage(bsUp);
    changes = 0;
    glyph.Bitmap()->SetImage(GlyphStrip(1, 16, {Qt::yellow}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(glyph.Indexes(bsUp), -1);
}

TEST(ButtonGlyph, EveryStateDrawsItsOwnImage)
{
    TButtonGlyph glyph;
    glyph.Color = QColor(200, 200, 200);
    const std::vector<QColor> colors{Qt::red, Qt::green, Qt::blue, Qt::magenta};
    glyph.SetGlyphBitmap(GlyphStrip(4, 16, colors));
    ASSERT_EQ(glyph.NumGlyphs(), 4);

    std::vector<QImage> pictures;
    const TButtonState states[] = {bsUp, bsDisabled, bsDown, bsExclusive};
    for (TButtonState state : states) {
        const QImage picture = drawState(glyph, state, true, Qt::white);
        EXPECT_EQ(QColor(picture.pixel(8, 8)), colors[std::size_t(state)]) << int(state);
        pictures.push_back(picture);
    }
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
}

TEST(ButtonGlyph, MissingImagesFallBack)
{
    const QColor face(200, 200, 200);
    // Two images: down shows the up image, disabled the second.
    TButtonGlyph two;
    two.Color = face;
    two.SetGlyphBitmap(GlyphStrip(2, 16, {Qt::red, Qt::blue}));
    EXPECT_EQ(drawState(two, bsDown, false, Qt::white), drawState(two, bsUp, false, Qt::white));
    EXPECT_EQ(QColor(drawState(two, bsDisabled, false, Qt::white).pixel(8, 8)), QColor(Qt::blue));

    // One image: the disabled image is its embossed shape in white and shadow on the face.
    TButtonGlyph one;
    one.Color = face;
    one.SetGlyphBitmap(GlyphStrip(1, 16, {Qt::red}));
    const QImage disabled = drawState(one, bsDisabled, false, Qt::white);
    const std::set<QRgb> expected{face.rgb(), QColor(Qt::white).rgb(), BtnShadowColor().rgb()};
    EXPECT_EQ(colorsOf(disabled), expected);
    EXPECT_EQ(disabled.pixel(8, 8), BtnShadowColor().rgb());
    // The white copy shows one pixel below the shape's last row.
    EXPECT_EQ(QColor(disabled.pixel(8, 15)), QColor(Qt::white));
    EXPECT_EQ(QColor(disabled.pixel(0, 0)), face);
}

TEST(ButtonGlyph, TransparentDrawingShowsTheCanvasOpaqueDrawingTheFace)
{
    TButtonGlyph glyph;
    glyph.Color = QColor(10, 20, 30);
    glyph.SetGlyphBitmap(GlyphStrip(4, 16, {Qt::red, Qt::green, Qt::blue, Qt::magenta}));
    const QColor canvas(250, 240, 230);

    const QImage opaque = drawState(glyph, bsUp, false, canvas);
    EXPECT_EQ(QColor(opaque.pixel(0, 0)), glyph.Color);
    EXPECT_EQ(QColor(opaque.pixel(8, 8)), QColor(Qt::red));
    const QImage transparent = drawState(glyph, bsUp, true, canvas);
    EXPECT_EQ(QColor(transparent.pixel(0, 0)), canvas);
    // The exclusive image is always drawn transparent.
    EXPECT_EQ(QColor(drawState(glyph, bsExclusive, false, canvas).pixel(0, 0)), canvas);
}

TEST(ButtonGlyph, LayoutPlacesGlyphAndCaption)
{
    TButtonGlyph glyph;
    glyph.SetGlyphBitmap(GlyphStrip(1, 16, {Qt::red}));
    QImage device(200, 100, QImage::Format_RGB32);
    QPainter canvas(&device);
    const QString caption = QStringLiteral("Caption");
    const QRect measured = canvas.fontMetrics().boundingRect(QRect(0, 0, 100, 0), Qt::TextShowMnemonic, caption);
    const int tw = measured.width();
    const int th = measured.height();
    const QRect client(5, 7, 100, 40);

    struct Case {
        TButtonLayout layout;
        int margin;
        int spacing;
        QString caption;
        QPoint glyph;
        QPoint text;
    };
    const int third = (100 - (16 + tw)) / 3;
    const int pairLeft = 50 - (16 + 4 + tw) / 2;
    const Case cases[] = {
        // Automatic margin and spacing: three equal gaps.
        {blGlyphLeft, -1, -1, caption, {third, 12}, {third + 16 + third, 20 - th / 2}},
        // Automatic margin, fixed spacing: the pair is centred.
        {blGlyphLeft, -1, 4, caption, {pairLeft, 12}, {pairLeft + 16 + 4, 20 - th / 2}},
        // Fixed margin, automatic spacing: the caption is centred in what is left.
        {blGlyphLeft, 3, -1, caption, {3, 12}, {3 + 16 + (100 - 19) / 2 - tw / 2, 20 - th / 2}},
        {blGlyphRight, 2, 5, caption, {100 - 2 - 16, 12}, {100 - 2 - 16 - 5 - tw, 20 - th / 2}},
        {blGlyphTop, 1, 2, caption, {42, 1}, {50 - tw / 2, 1 + 16 + 2}},
        {blGlyphBottom, 1, 2, caption, {42, 40 - 1 - 16}, {50 - tw / 2, 40 - 1 - 16 - 2 - th}},
        // No caption: the glyph alone, centred, whatever the spacing.
        {blGlyphLeft, -1, 30, QString(), {42, 12}, {58, 20}},
    };
    for (const Case &c : cases) {
        QRect textRect;
        QPoint glyphPos;
        glyph.ComputeLayout(canvas, client, textRect, glyphPos, c.spacing, c.margin, c.layout, c.caption);
        EXPECT_EQ(glyphPos, c.glyph + client.topLeft()) << int(c.layout) << " " << c.margin << " " << c.spacing;
        EXPECT_EQ(textRect.topLeft(), c.text + client.topLeft()) << int(c.layout) << " " << c.margin;
        EXPECT_EQ(textRect.width(), c.caption.isEmpty() ? 0 : tw);
    }
}

TEST(ButtonGlyph, DisabledCaptionIsEmbossedTopLeft)
{
    TButtonGlyph glyph;
    QImage device(80, 30, QImage::Format_RGB32);
    device.fill(Qt::black);
    QPainter canvas(&device);
    canvas.setPen(Qt::red);
    glyph.DrawCaptionText(canvas, QStringLiteral("W"), bsDisabled, QRect(10, 5, 60, 20));
    canvas.end();
    const std::set<QRgb> colors = colorsOf(device);
    // Grey on top of white (and their blends), never the pen's colour.
    EXPECT_TRUE(colors.count(qRgb(0x80, 0x80, 0x80)));
    EXPECT_FALSE(colors.count(QColor(Qt::red).rgb()));
    // Nothing lies right of the text start plus its width: it is not centred.
    for (int y = 0; y < 30; ++y)
        for (int x = 45; x < 80; ++x)
            ASSERT_EQ(QColor(device.pixel(x, y)), QColor(Qt::black)) << x << "," << y;
}

TEST(KindGlyphs, EveryStandardKindHasTwoImagesOf18Pixels)
{
    EXPECT_EQ(KindGlyph(bkCustom), nullptr);
    for (int kind = bkOK; kind <= bkAll; ++kind) {
        const TBitmap *glyph = KindGlyph(TBitBtnKind(kind));
        ASSERT_NE(glyph, nullptr) << kind;
        EXPECT_EQ(glyph->Width(), 36) << kind;
        EXPECT_EQ(glyph->Height(), 18) << kind;
        EXPECT_EQ(glyph->TransparentColor(), kOlive) << kind;
        // Loaded once.
        EXPECT_EQ(KindGlyph(TBitBtnKind(kind)), glyph);
        // The two halves differ: the second is the disabled look.
        EXPECT_NE(glyph->Image().copy(0, 0, 18, 18), glyph->Image().copy(18, 0, 18, 18)) << kind;
    }
}
