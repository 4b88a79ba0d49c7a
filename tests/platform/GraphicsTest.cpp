/*
 * Checks the conversion between stored colour numbers and QColor, and the copying of fonts. A
 * plain colour converts both ways by swapping its byte order, while a system colour needs a
 * palette to look its role up in.
 */
#include "platform/classes/Graphics.h"

#include <gtest/gtest.h>

namespace {

TEST(Graphics, StoredColoursTurnIntoDrawingColours)
{
    // RGB colours are stored blue-green-red from the high byte down.
    EXPECT_EQ(ColorToQColor(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(ColorToQColor(clNavy), QColor(0, 0, 0x80));
    EXPECT_EQ(QColorToColor(QColor(0x99, 0x66, 0x33)), TColor(0x00336699));
    EXPECT_EQ(QColorToColor(QColor(0x12, 0x34, 0x56, 0x10)), TColor(0x00563412)) << "alpha is dropped";

    // Each role gets its own colour, so a mix-up of two roles shows. The high byte 0x80 marks a
    // system colour and the low byte selects it; one without a role falls back to Window.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Base, QColor(1, 1, 1));
    palette.setColor(QPalette::Active, QPalette::Text, QColor(2, 2, 2));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(3, 3, 3));
    palette.setColor(QPalette::Active, QPalette::Button, QColor(4, 4, 4));
    palette.setColor(QPalette::Active, QPalette::ToolTipBase, QColor(5, 5, 5));
    palette.setColor(QPalette::Active, QPalette::Window, QColor(6, 6, 6));
    EXPECT_EQ(ColorToQColor(0x80000005, palette), QColor(1, 1, 1));
    EXPECT_EQ(ColorToQColor(0x80000008, palette), QColor(2, 2, 2));
    EXPECT_EQ(ColorToQColor(0x8000000D, palette), QColor(3, 3, 3));
    EXPECT_EQ(ColorToQColor(0x8000000F, palette), QColor(4, 4, 4));
    EXPECT_EQ(ColorToQColor(0x80000018, palette), QColor(5, 5, 5));
    EXPECT_EQ(ColorToQColor(0x80000001, palette), QColor(6, 6, 6)) << "a system colour without a role";
}

TEST(Graphics, FontAssignCopiesEveryStoredPart)
{
    TFont a;
    a.Name = QStringLiteral("Monospace");
    a.Size = 13;
    a.Color = clRed;
    a.Charset = 204;
    a.Style = {fsBold, fsStrikeOut};
    TFont b;
    // Proves that the fonts differ first, so the equality after Assign means something.
    EXPECT_FALSE(b == a);
    b.Assign(&a);
    EXPECT_TRUE(b == a);

    // Assign accepts only a source it can copy from; an unrelated class must throw.
    TCollection notAFont(TCollection::ItemClass<TCollectionItem>());
    EXPECT_THROW(b.Assign(&notAFont), Exception);
}

} // namespace
