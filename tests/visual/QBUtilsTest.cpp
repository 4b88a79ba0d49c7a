/*
 * Checks the query builder's free helper functions: quoting, one-line text encoding, splitting of
 * dotted names, letter case, point transforms, polyline hits and masked drawing. Listed cases pair
 * each input with its expected result, so a new rule is usually one more table row. The encoding
 * is also put through a seeded random round trip, and masked drawing is compared pixel by pixel
 * with a result worked out in the test. The tests share only constants and small builders for
 * strings and masks, so their order does not matter.
 */
#include "tests/support/LocaleScope.h"
#include "visual/querybuilder/QBUtils.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

#include <climits>
#include <random>

using tidewell::test::LocaleScope;

namespace {
const QChar DQ = QLatin1Char('"');
const QChar HASH = QLatin1Char('#');

QString U(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

TEST(QBUtils, QuoteAndUnquote)
{
    EXPECT_EQ(QuoteStr(U("a\"b"), DQ, DQ), U("\"a\"\"b\""));
    // With a bracket pair the closing bracket inside the text stays single, unlike the doubled
    // quote above.
    EXPECT_EQ(QuoteStr(U("a]b"), QLatin1Char('['), QLatin1Char(']')), U("[a]b]"));
    EXPECT_EQ(QuoteStr(QString(), DQ, DQ), U("\"\""));

    struct Case {
        const char *in, *out;
    };
    // With one character on both sides, reading stops at the first undoubled quote, so "tail" is
    // dropped. A missing closing quote is tolerated, but a lone quote comes back unchanged.
    const Case same[] = {{"\"a\"\"b\"tail", "a\"b"}, {"\"abc", "abc"}, {"\"", "\""}, {"abc", "abc"}, {"\"\"", ""}};
    for (const Case &c : same)
        EXPECT_EQ(UnquoteStr(U(c.in), DQ, DQ), U(c.out)) << c.in;
    // With two different characters both must be present, or the text comes back whole. The inside
    // is taken literally, so ]] stays ]].
    const Case brackets[] = {{"[a]]b]", "a]]b"}, {"[abc", "[abc"}, {"abc]", "abc]"}, {"[]", ""}};
    for (const Case &c : brackets)
        EXPECT_EQ(UnquoteStr(U(c.in), QLatin1Char('['), QLatin1Char(']')), U(c.out)) << c.in;
}

TEST(QBUtils, SQLTextEncoding)
{
    struct Case {
        QString text, encoded;
    };
    // The encoded value is an outer pair of quotes around quoted runs and #code runs. A run of
    // text comes first and last even when it is empty: a tab and x give "" then #9 then "x", and
    // an empty text gives just "" inside the outer pair.
    const Case cases[] = {
        {U("a\r\nb"), U("\"\"a\"#13#10\"b\"\"")},
        {U("say \"hi\""), U("\"\"say \"\"hi\"\"\"\"")},
        {U("\tx"), U("\"\"\"#9\"x\"\"")},
        {QString(), U("\"\"\"\"")},
        {U("x\n"), U("\"\"x\"#10\"\"\"")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EncodeSQLText(c.text, DQ, HASH), c.encoded) << c.text.toStdString();
        // The decoder expects the value without its outer quotes, hence the mid() that drops one
        // character at each end.
        EXPECT_EQ(DecodeSQLText(c.encoded.mid(1, c.encoded.size() - 2), DQ, HASH), c.text);
    }
    // A code that is not a number adds nothing.
    EXPECT_EQ(DecodeSQLText(U("\"a\"#x#65\"b\""), DQ, HASH), U("aAb"));
    // A quote followed by the code character inside the text is no code run.
    for (const char *text : {"\"#", "a\"#13\"b", "\"\"#\"", "#\"#\r\"#"}) {
        const QString encoded = EncodeSQLText(U(text), DQ, HASH);
        EXPECT_EQ(DecodeSQLText(encoded.mid(1, encoded.size() - 2), DQ, HASH), U(text)) << text;
    }
}

TEST(QBUtils, SQLTextEncodingGivesRandomTextsBack)
{
    // Quotes and code characters appear three times each to make collisions between text and code
    // runs frequent; digits can then follow a # by chance. The zero character is appended
    // separately because U() would stop at it.
    static const QString alphabet = U("\"\"\"###0123456789ab ") + QChar(0) + QChar(1) + QChar(9) + QChar(10) +
                                    QChar(13) + QChar(31) + U("é");
    // The fixed seed repeats the same texts on each run, so a reported index can be found again.
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    int failures = 0;
    // Stops after five failures so that one broken rule does not flood the log with thousands of
    // texts.
    for (int i = 0; i < 10000 && failures < 5; ++i) {
        QString text;
        for (int n = length(random); n > 0; --n)
            text += alphabet.at(pick(random));
        const QString encoded = EncodeSQLText(text, DQ, HASH);
        // One line, as the stored value must be.
        bool oneLine = true;
        // Control characters below 32 must all have become #codes; a raw line feed would split the
        // stored line.
        for (QChar c : encoded)
            oneLine = oneLine && c.unicode() >= 32;
        const QString decoded = DecodeSQLText(encoded.mid(1, encoded.size() - 2), DQ, HASH);
        if (!oneLine || decoded != text) {
            ++failures;
            ADD_FAILURE() << "text " << i << ": " << text.toStdString() << " -> " << encoded.toStdString();
        }
    }
}

TEST(QBUtils, DottedNames)
{
    struct Case {
        const char *name, *qualifier, *last;
    };
    // The name is split at the last dot outside quotes, and a doubled quote does not end the
    // quoted part. A leading dot does not split: .a keeps its dot as the last part, while a. gives
    // an empty last part.
    const Case cases[] = {
        {"a.b.c", "a.b", "c"},           {"a", "", "a"},
        {"a.", "a", ""},                 {".a", "", ".a"},
        {"\"a.b\"", "", "\"a.b\""},      {"\"a.b\".z", "\"a.b\"", "z"},
        {"x.\"a.b\"", "x", "\"a.b\""},   {"x.\"a\"\".b\"", "x", "\"a\"\".b\""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ExtractQualifier(U(c.name), DQ), U(c.qualifier)) << c.name;
        EXPECT_EQ(ExtractLastPart(U(c.name), DQ), U(c.last)) << c.name;
    }
    EXPECT_EQ(DotsToTabs(U("a.b.c")), U("a\tb\tc"));
    EXPECT_EQ(TabsToDots(U("a\tb\tc")), U("a.b.c"));
}

TEST(QBUtils, Expressions)
{
    struct Case {
        const char *text;
        bool expression;
    };
    // Operators, commas and * make an expression, but parentheses alone do not: COUNT(*) counts
    // because of its star, f(x) does not. Blank text is no expression.
    const Case cases[] = {{"COUNT(*)", true}, {"a+b", true}, {"x|y", true}, {"t.a", false},
                          {"   ", false},     {"", false},   {"a, b", true}, {"a/b", true},
                          {"-", true},        {"f(x)", false}};
    for (const Case &c : cases)
        EXPECT_EQ(IsExpression(U(c.text)), c.expression) << c.text;
}

// Case changes are the same in every locale: the Turkish dotted and dotless i never appear.
TEST(QBUtils, WordCaseIsTheSameInEveryLocale)
{
    struct Case {
        const char *text;
        TQBFormatMode mode;
        const char *result;
    };
    // First-upper restarts after an underscore but not after a space, so NOT LIKE becomes "Not
    // like". Upper case may lengthen the text, as ß turns into SS.
    const Case cases[] = {
        {"limit", qfmUpperCase, "LIMIT"},
        {"LIMIT", qfmLowerCase, "limit"},
        {"insert", qfmFirstUpper, "Insert"},
        {"GROUP_CONCAT", qfmFirstUpper, "Group_Concat"},
        {"NOT LIKE", qfmFirstUpper, "Not like"},
        {"DATE_FORMAT", qfmFirstUpper, "Date_Format"},
        {"x", qfmFirstUpper, "X"},
        {"x_y", qfmFirstUpper, "X_Y"},
        {"a_", qfmFirstUpper, "A_"},
        {"ÉTÉ", qfmLowerCase, "été"},
        {"straße", qfmUpperCase, "STRASSE"},
        {"MiXeD", qfmAsIs, "MiXeD"},
        {"", qfmUpperCase, ""},
    };
    // Turkish rules would give limit a dotted capital I, so the whole table is repeated under that
    // locale.
    for (const char *locale : {"C", "tr_TR"}) {
        LocaleScope scope(locale);
        for (const Case &c : cases)
            EXPECT_EQ(FormatWordCase(U(c.text), c.mode), U(c.result)) << c.text << " in " << locale;
        QStringList words{U("limit"), U("distinct"), U("içinde")};
        UpperCaseStrings(&words);
        EXPECT_EQ(words, (QStringList{U("LIMIT"), U("DISTINCT"), U("IÇINDE")})) << locale;
        // A null list must be accepted and ignored.
        UpperCaseStrings(nullptr);
    }
}

TEST(QBUtils, TransformPoints)
{
    struct Case {
        TQBPointTransform t;
        QPoint in, out;
    };
    // The first and third factors build x, the second and fourth build y, and the last two are
    // added. The quarter turn gives x = 0*3 + -1*4 = -4 and y = 1*3 + 0*4 = 3. Doubling INT_MAX
    // gives 4294967294, which wraps to -2.
    const Case cases[] = {
        {{-1, 0, 0, 1, 0, 0}, {3, 4}, {-3, 4}},  // mirror at the vertical axis
        {{0, 1, -1, 0, 0, 0}, {3, 4}, {-4, 3}},  // a quarter turn
        {{1, 0, 0, 1, 10, -5}, {3, 4}, {13, -1}}, // a shift
        {{2, 0, 0, 1, 0, 0}, {INT_MAX, 0}, {-2, 0}}, // 32-bit arithmetic wraps
    };
    for (const Case &c : cases) {
        // The second point is a guard that shows a write past Count.
        QPoint p[2] = {c.in, c.in};
        TransformPoints(p, 1, c.t);
        EXPECT_EQ(p[0], c.out);
        EXPECT_EQ(p[1], c.in); // only Count points
    }
    QPoint p = {1, 2};
    // A zero or negative count must leave the point alone.
    TransformPoints(&p, 0, {-1, 0, 0, 1, 0, 0});
    TransformPoints(&p, -3, {-1, 0, 0, 1, 0, 0});
    EXPECT_EQ(p, QPoint(1, 2));
}

TEST(QBUtils, PointOnPolyline)
{
    struct Case {
        QList<QPoint> line;
        QPoint p;
        double tolerance;
        int segment;
    };
    // The result is the index of the segment hit, or -1. The tolerance is inclusive and works
    // across a segment, not past its ends: (0,11) misses a line ending at (0,10) even with 1000.
    // For (0,0)-(3,20) the point (1,7) hits at tolerance 0, since 7*3/20 = 1.05 rounds to 1. Fewer
    // than two points make no segment.
    const Case cases[] = {
        {{{0, 0}, {0, 10}}, {3, 5}, 3, 0},
        {{{0, 0}, {0, 10}}, {0, 11}, 1000, -1},
        {{{0, 0}, {10, 0}}, {5, -2}, 2, 0},
        {{{0, 0}, {10, 0}}, {-1, 0}, 0.5, -1},
        {{{0, 0}, {10, 10}}, {5, 6}, 1, 0},
        {{{0, 0}, {10, 10}}, {5, 6}, 0, -1},
        {{{0, 0}, {3, 20}}, {1, 7}, 0, 0},
        {{{0, 0}, {10, 0}, {10, 10}}, {11, 5}, 1, 1},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, {5, 0}, 0, 0},
        {{{0, 0}}, {0, 0}, 10, -1},
        {{}, {0, 0}, 10, -1},
        // At u = 1 the segment (0,0)-(2,1) is at v = 0.5, which goes to the even 0: (1,0) lies on it,
        // (1,1) does not.
        {{{0, 0}, {2, 1}}, {1, 0}, 0, 0},
        {{{0, 0}, {2, 1}}, {1, 1}, 0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PointOnPolyline(c.line, c.p, c.tolerance), c.segment) << c.p.x() << "," << c.p.y();
}

namespace {
// Black pixels become the set bits of the bitmap, which are the ones that let the source through.
// Each pixel is written because a new QImage starts with undefined contents.
QBitmap MaskOf(int w, int h, const std::function<bool(int, int)> &black)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, black(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return QBitmap::fromImage(image, Qt::ThresholdDither);
}
} // namespace

TEST(QBUtils, DrawTransparentBitmapThroughAMask)
{
    const QRgb red = qRgb(255, 0, 0);
    QImage source(8, 8, QImage::Format_RGB32);
    // Each source pixel has its own colour, so an offset wrong by one shows up, and none equals
    // the red background.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            source.setPixel(x, y, qRgb(0, 10 * x, 10 * y));

    struct Case {
        const char *name;
        std::function<bool(int, int)> black;
    };
    const Case masks[] = {
        {"white", [](int, int) { return false; }},
        {"black", [](int, int) { return true; }},
        {"checkered", [](int x, int y) { return (x + y) % 2 == 0; }},
    };
    for (const Case &m : masks) {
        const QBitmap mask = MaskOf(8, 8, m.black);
        for (bool pixmap : {false, true}) {
            QImage dest(10, 10, QImage::Format_RGB32);
            dest.fill(red);
            {
                // The inner block ends the painter before the image is read back.
                QPainter painter(&dest);
                // A 4 x 3 rectangle of the source at (1, 2) to (5, 6), through the mask at (2, 1).
                if (pixmap)
                    EXPECT_TRUE(DrawTransparentBitmap(painter, 5, 6, 4, 3, QPixmap::fromImage(source), 1, 2, mask, 2, 1));
                else
                    EXPECT_TRUE(DrawTransparentBitmap(painter, 5, 6, 4, 3, source, 1, 2, mask, 2, 1));
            }
            int copied = 0;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) {
                    // Each destination pixel is mapped back to source and mask. (6,6) reads the
                    // mask at (3,1), whose sum 4 is even, so the checkered mask draws source pixel
                    // (2,2) there; (5,6) reads (2,1) and stays red.
                    const bool inside = x >= 5 && x < 9 && y >= 6 && y < 9;
                    const bool drawn = inside && m.black(x - 5 + 2, y - 6 + 1);
                    const QRgb want = drawn ? source.pixel(x - 5 + 1, y - 6 + 2) : red;
                    copied += drawn;
                    EXPECT_EQ(dest.pixel(x, y), want) << m.name << " at " << x << "," << y;
                }
            // Guards the expectation itself: 4 x 3 gives 12 pixels under the black mask, half of
            // them under the checkered one and none under the white one.
            EXPECT_EQ(copied, m.name[0] == 'w' ? 0 : m.name[0] == 'b' ? 12 : 6) << m.name;
        }
    }
}

// Mask pixels beyond the bitmap keep the destination.
TEST(QBUtils, DrawTransparentBitmapOutsideTheMask)
{
    QImage source(4, 4, QImage::Format_RGB32);
    source.fill(qRgb(0, 0, 255));
    QImage dest(4, 4, QImage::Format_RGB32);
    dest.fill(qRgb(255, 0, 0));
    {
        QPainter painter(&dest);
        // The mask covers only 2 x 2 of the 4 x 4 area, so x = 2 is the first column without mask
        // pixels.
        DrawTransparentBitmap(painter, 0, 0, 4, 4, source, 0, 0, MaskOf(2, 2, [](int, int) { return true; }), 0, 0);
    }
    EXPECT_EQ(dest.pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(dest.pixel(2, 1), qRgb(255, 0, 0));
    EXPECT_EQ(dest.pixel(3, 3), qRgb(255, 0, 0));
}
