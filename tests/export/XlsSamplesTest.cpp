// Drawing Excel cell-format samples (fills, pattern tiles, text placement, underlines, borders)
// and moving items of a format list.
#include "export/ZorbexCommon.h"

#include <QImage>
#include <QPainter>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <set>

namespace {

// QImage::pixel returns an opaque alpha of 0xFF for an RGB32 image, so the constant needs those
// top bits to compare equal.
constexpr QRgb white = 0xFFFFFFFF;

QImage canvas(int W, int H)
{
    // A new QImage holds uninitialised pixels, so without the fill the ink and row counts would
    // pick up garbage.
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Draws the format over the whole image. The defaults of 280 by 82 are the numbers the placement
// and border tests count from, so changing them shifts the coordinates expected there.
QImage sample(const TxlsFormat &Format, int W = 280, int H = 82)
{
    QImage img = canvas(W, H);
    QPainter p(&img);
    DrawXlsFormatSample(p, QRect(0, 0, W, H), Format);
    return img;
}

// The bounding box of the pixels that are not Background.
QRect ink(const QImage &Img, QRgb Background = white)
{
    // The default QRect is null, and uniting it with the first pixel's 1x1 rectangle gives that
    // rectangle. An image without ink therefore returns a null box, which callers test with
    // isNull.
    QRect box;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (Img.pixel(x, y) != Background)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Collects exact black as (x, y) pairs. A grey, anti-aliased pixel would not count.
std::set<std::pair<int, int>> blackPixels(const QImage &Img)
{
    std::set<std::pair<int, int>> set;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (Img.pixel(x, y) == qRgb(0, 0, 0))
                set.insert({x, y});
    return set;
}

// Rebuilds the font from the format's name and point size alone, so that a test can measure the
// text itself. Weight, slant and underline are not carried over.
QFont sampleFont(const TxlsFormat &F)
{
    QFont font(F.Font()->Name);
    font.setPointSize(F.Font()->Size);
    return font;
}

} // namespace

TEST(XlsSamples, NoPatternAndSolidBothShowThePlainBackground)
{
    for (TxlsPattern pattern : {ptNone, ptSolid}) {
        TxlsFormat f;
        f.Fill()->Background = clrYellow;
        f.Fill()->Pattern = pattern;
        f.Font()->Color = clrYellow; // the text is drawn, but invisibly
        const QImage img = sample(f);
        // Passing yellow as the background makes any pixel of another colour count as ink, so a
        // null box means that neither a pattern nor visible text was left.
        EXPECT_TRUE(ink(img, XlsQColor(clrYellow).rgb()).isNull()) << int(pattern);
        EXPECT_EQ(img.pixel(0, 0), XlsQColor(clrYellow).rgb());
    }
}

TEST(XlsSamples, PatternTilesStopBeforeTheLineEnds)
{
    struct Case {
        int pattern;
        std::set<std::pair<int, int>> pixels;
    };
    // Pattern 2 inks the pixels of a 4x4 tile where x + y is even, pattern 7 inks x = y and x = y
    // + 1 in each of four rows, and 16 is the diagonal plus (2, 0). Patterns 0 and 1 leave the
    // tile empty. The sets are compared whole, so a line that also painted its end point would
    // fail.
    const Case cases[] = {
        {2, {{0, 0}, {2, 0}, {1, 1}, {3, 1}, {0, 2}, {2, 2}, {1, 3}, {3, 3}}},
        {7, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 3}}},
        {16, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {2, 0}}},
        {0, {}},
        {1, {}},
    };
    for (const Case &c : cases) {
        // The canvas is larger than a tile, so pixels to the right of column 3 are seen too, such
        // as (4, 3) of pattern 7.
        QImage img = canvas(8, 8);
        QPainter p(&img);
        p.setPen(Qt::black);
        DrawPatternTile(p, c.pattern, 0, 0);
        p.end();
        EXPECT_EQ(blackPixels(img), c.pixels) << "pattern " << c.pattern;
    }
}

TEST(XlsSamples, TextPlacedByTheAlignment)
{
    TxlsFormat f;
    f.Alignment()->Horizontal = halRight;
    f.Alignment()->Vertical = valBottom;
    const QImage img = sample(f);
    // Passing the image as the paint device measures the font at the image's resolution, as the
    // painter does.
    const QFontMetricsF m(sampleFont(f), &img);
    const int tw = qRound(m.horizontalAdvance(QStringLiteral("Aa Zz")));
    const int th = qRound(m.height());
    const QRect box = ink(img);
    ASSERT_FALSE(box.isNull());
    // The text keeps 5 pixels from the edges. If it measured 40 by 20, its rectangle would start
    // at 280 - 5 - 40 = 235 and 82 - 5 - 20 = 57.
    const QRect text(280 - 5 - tw, 82 - 5 - th, tw, th);
    EXPECT_TRUE(text.adjusted(-1, -1, 1, 1).contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    // The glyphs end at the text's right edge and stand on its baseline.
    EXPECT_GE(box.right(), 280 - 5 - 4);
    // The letters of "Aa Zz" have no descenders, so the lowest ink lies at the baseline, one
    // ascent below the top of the text.
    EXPECT_NEAR(box.bottom(), 82 - 5 - th + m.ascent(), 1.5);

    f.Alignment()->Horizontal = halLeft;
    f.Alignment()->Vertical = valTop;
    const QRect topLeft = ink(sample(f));
    EXPECT_NEAR(topLeft.left(), 5, 2);
    EXPECT_GE(topLeft.top(), 5);
    EXPECT_LT(topLeft.top(), 5 + th / 2);
}

TEST(XlsSamples, UnderlinesAreDrawnAsLines)
{
    const struct {
        TxlsFontUnderline underline;
        int lines;
    } cases[] = {{fulNone, 0}, {fulSingle, 1}, {fulDouble, 2}, {fulSingleAccounting, 1}, {fulDoubleAccounting, 2}};
    for (const auto &c : cases) {
        TxlsFormat f;
        f.Alignment()->Vertical = valTop;
        f.Font()->Underline = c.underline;
        const QImage img = sample(f);
        const QFontMetricsF m(sampleFont(f), &img);
        const int tw = qRound(m.horizontalAdvance(QStringLiteral("Aa Zz")));
        // Below the baseline, rows with ink over most of the text's width are underline rows;
        // count the runs of them.
        int lines = 0;
        bool inLine = false;
        for (int y = 5 + qRound(m.ascent()); y < img.height(); ++y) {
            int inked = 0;
            for (int x = 0; x < img.width(); ++x)
                inked += img.pixel(x, y) != white;
            // Three quarters of the width is enough: with a text 40 pixels wide, a row needs 30
            // inked pixels.
            const bool full = inked >= tw * 3 / 4;
            // Only the first full row of a run adds one, so a thick line counts once: full, full,
            // empty, full gives 2.
            lines += full && !inLine;
            inLine = full;
        }
        EXPECT_EQ(lines, c.lines) << int(c.underline);
    }
}

TEST(XlsSamples, BorderWidthsAndTheDoubleLineInside)
{
    const struct {
        TxlsBorderStyle style;
        std::set<int> topRows;
        std::set<int> bottomRows;
    } cases[] = {
        {bstThin, {2}, {80}},
        {bstMedium, {2, 3}, {80, 81}},
        {bstThick, {1, 2, 3}, {79, 80, 81}},
        {bstDouble, {2, 4}, {78, 80}},
    };
    for (const auto &c : cases) {
        TxlsFormat f;
        // White text on the white ground keeps the glyphs from adding colour to the column that is
        // probed.
        f.Font()->Color = clrWhite;
        f.Borders()->Top.Style = c.style;
        f.Borders()->Top.Color = clrRed;
        f.Borders()->Bottom.Style = c.style;
        f.Borders()->Bottom.Color = clrRed;
        const QImage img = sample(f);
        std::set<int> rows;
        // Column 140 is the middle of the sample, where a horizontal border is crossed away from
        // the corners. For bstDouble it should meet red in rows 2 and 4 with a gap at 3, and in 78
        // and 80 with a gap at 79.
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(140, y) == XlsQColor(clrRed).rgb())
                rows.insert(y);
        std::set<int> expected = c.topRows;
        expected.insert(c.bottomRows.begin(), c.bottomRows.end());
        EXPECT_EQ(rows, expected) << int(c.style);
    }
}

TEST(XlsSamples, BorderStyleListItems)
{
    const QRect rect(0, 0, 100, 16);
    // Each call starts from a new white image, so the ink found belongs to one style only.
    auto draw = [&](int Style) {
        QImage img = canvas(100, 16);
        QPainter p(&img);
        p.setPen(Qt::black);
        DrawBorderStyleSample(p, rect, Style);
        return img;
    };
    // Style 0 writes "None" in the middle.
    const QRect none = ink(draw(0));
    ASSERT_FALSE(none.isNull());
    EXPECT_NEAR(none.center().x(), 50, 3);
    EXPECT_NEAR(none.center().y(), 8, 3);
    // A thin line runs from 10 to just before width - 10; dashes of 7 every 14.
    const QImage thin = draw(1);
    EXPECT_EQ(ink(thin), QRect(10, 8, 80, 1));
    const QImage dashed = draw(3);
    for (int x = 10; x < 17; ++x)
        EXPECT_NE(dashed.pixel(x, 8), white) << x;
    for (int x = 17; x < 24; ++x)
        EXPECT_EQ(dashed.pixel(x, 8), white) << x;
    EXPECT_EQ(ink(draw(5)).height(), 3);
    // The box covers rows 7 to 9, centred on row 8 where the thin line runs.
    EXPECT_EQ(ink(draw(6)), QRect(10, 7, 80, 3));
}

TEST(XlsSamples, MoveListItemShiftsPayloadsAndIgnoresBadIndices)
{
    QTreeWidget list;
    for (int i = 0; i < 6; ++i) {
        auto format = std::make_unique<TxlsFormat>();
        // Caption, image index and font size all derive from i, so a payload that was moved only
        // in part shows up as a mismatch, such as E4/103.
        format->Font()->Size = 100 + i;
        list.addTopLevelItem(new TZorbexListItem(QString(QChar('A' + i)), i, std::move(format)));
    }
    auto state = [&list] {
        QStringList s;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            auto *item = static_cast<TZorbexListItem *>(list.topLevelItem(i));
            s << QStringLiteral("%1%2/%3").arg(item->Caption()).arg(item->ImageIndex()).arg(item->Format()->Font()->Size);
        }
        return s.join(' ');
    };
    QTreeWidgetItem *e = list.topLevelItem(4);
    // The target is the position the item ends up at: E goes from 4 to 1, and B, C and D each move
    // down by one.
    MoveListItem(e, 1);
    EXPECT_EQ(state(), "A0/100 E4/104 B1/101 C2/102 D3/103 F5/105");
    MoveListItem(list.topLevelItem(1), 4);
    EXPECT_EQ(state(), "A0/100 B1/101 C2/102 D3/103 E4/104 F5/105");

    const QString before = state();
    // Positions run from 0 to 5, so -1 and 6 are just outside. A move to the item's own position,
    // a null item and an item that belongs to no list must likewise change nothing.
    MoveListItem(list.topLevelItem(2), -1);
    MoveListItem(list.topLevelItem(2), 6);
    MoveListItem(list.topLevelItem(2), 2);
    MoveListItem(nullptr, 0);
    TZorbexListItem loose(QStringLiteral("X"), 0);
    MoveListItem(&loose, 0);
    EXPECT_EQ(state(), before);
}
