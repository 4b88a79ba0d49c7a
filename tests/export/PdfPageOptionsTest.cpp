// The PDF page options: format sizes in points, unit conversions and their rounding, and how
// orientation turns the page and its margins.
#include "export/ZorbexPDFOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(PdfPageOptions, FormatSizesDropTheFractionOfAPoint)
{
    // These are whole points, not exact sizes. The long side of A4, 297 mm, is 841.89 points and
    // is expected as 841.
    const struct {
        TZorbexPageFormat Format;
        int Width, Height;
    } sizes[] = {{pfLetter, 612, 792}, {pfLegal, 612, 1008}, {pfA3, 841, 1190}, {pfA4, 595, 841},
                 {pfA5, 419, 595},     {pfB5_JIS, 516, 728}, {pfUS_Std_Fanfold, 1071, 792}, {pfFanfold, 612, 864}};
    for (const auto &s : sizes) {
        int w = 0, h = 0;
        ASSERT_TRUE(PageFormatPoints(s.Format, w, h)) << s.Format;
        EXPECT_EQ(std::pair(w, h), std::pair(s.Width, s.Height)) << s.Format;
    }
    // The starting values 1 and 2 belong to no format, so they show that a refused pfUser leaves
    // both outputs as they were.
    int w = 1, h = 2;
    EXPECT_FALSE(PageFormatPoints(pfUser, w, h));
    EXPECT_EQ(std::pair(w, h), std::pair(1, 2));
}

TEST(PdfPageOptions, UnitsRoundWhenReadAndTruncateWhenWritten)
{
    // Inches are read to two decimals and millimetres to whole ones: 595 / 72 = 8.2639 gives 8.26,
    // and 595 * 25.4 / 72 = 209.90 gives 210.
    EXPECT_DOUBLE_EQ(PointsToUnits(595, unInch), 8.26);
    EXPECT_DOUBLE_EQ(PointsToUnits(841, unInch), 11.68);
    EXPECT_DOUBLE_EQ(PointsToUnits(595, unMillimeter), 210);
    EXPECT_DOUBLE_EQ(PointsToUnits(841, unMillimeter), 297);
    EXPECT_DOUBLE_EQ(PointsToUnits(595, unDot), 595);
    // 9 points are 0.125 inch: the half goes to the even neighbour.
    EXPECT_DOUBLE_EQ(PointsToUnits(9, unInch), 0.12);
    // 8.26 * 72 = 594.72 is cut to 594, so 595 points read in inches and written back lose a
    // point.
    EXPECT_EQ(UnitsToPoints(8.26, unInch), 594);
    EXPECT_EQ(UnitsToPoints(9, unInch), 648);
    EXPECT_EQ(UnitsToPoints(210, unMillimeter), 595);
    EXPECT_EQ(UnitsToPoints(25.4, unMillimeter), 72);
    EXPECT_EQ(UnitsToPoints(100.9, unDot), 100);
}

TEST(PdfPageOptions, LandscapeAndBackRestoresTheMargins)
{
    TZorbexPDFPageOptions page;
    EXPECT_EQ(page.Format(), pfA4);
    EXPECT_EQ((std::tuple(page.MarginLeft, page.MarginRight, page.MarginTop, page.MarginBottom)), std::tuple(84, 42, 56, 56));
    // The default top and bottom are both 56. Making them differ lets the next checks tell which
    // way the margins turn.
    page.MarginTop = 30;
    page.SetOrientation(poLandscape);
    EXPECT_EQ(std::pair(page.WidthPoints(), page.HeightPoints()), std::pair(841, 595));
    // The margins turn clockwise with the page: left 84 goes to the top, top 30 to the right,
    // right 42 to the bottom and bottom 56 to the left.
    EXPECT_EQ((std::tuple(page.MarginLeft, page.MarginRight, page.MarginTop, page.MarginBottom)), std::tuple(56, 30, 84, 42));
    page.SetOrientation(poLandscape);
    EXPECT_EQ(page.WidthPoints(), 841) << "the same orientation again changes nothing";
    // Going back has to turn the margins the other way. A second clockwise turn would leave 42 on
    // the left instead of 84.
    page.SetOrientation(poPortrait);
    EXPECT_EQ((std::tuple(page.MarginLeft, page.MarginRight, page.MarginTop, page.MarginBottom)), std::tuple(84, 42, 30, 56));
    EXPECT_EQ(page.WidthPoints(), 595);
}

TEST(PdfPageOptions, AWidthMakesTheFormatTheUsersAndAFormatSetsPortraitSize)
{
    TZorbexPDFPageOptions page;
    page.Units = unMillimeter;
    page.SetWidth(100);
    EXPECT_EQ(page.Format(), pfUser);
    // 100 mm is 283.46 points, stored as 283. Reading it gives 99.84 mm, which rounds back to 100.
    EXPECT_EQ(page.WidthPoints(), 283);
    EXPECT_DOUBLE_EQ(page.Width(), 100);
    page.SetFormat(pfUser);
    EXPECT_EQ(page.WidthPoints(), 283) << "the user's size stays";
    page.SetOrientation(poLandscape);
    // The page is landscape at this point, yet the new format's size is expected upright, 612 by
    // 792, not turned.
    page.SetFormat(pfLetter);
    EXPECT_EQ(std::pair(page.WidthPoints(), page.HeightPoints()), std::pair(612, 792));
}

} // namespace
