/*
 * Checks color text both ways: known values become names, others become $ and eight hex digits,
 * and names are read in either case.
 */
#include "platform/classes/Graphics.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

TEST(ColorText, NamesAndNumbers)
{
    EXPECT_EQ(ColorToString(0), QStringLiteral("clBlack"));
    EXPECT_EQ(ColorToString(0x80000005), QStringLiteral("clWindow"));
    EXPECT_EQ(ColorToString(0x123456), QStringLiteral("$00123456"));
    EXPECT_EQ(StringToColor(QStringLiteral("clwindow")), 0x80000005u);
    EXPECT_EQ(StringToColor(QStringLiteral("$00123456")), 0x123456u);
    EXPECT_EQ(StringToColor(QStringLiteral("255")), 0xFFu);
    // In 32 bits, -16777211 wraps to 0xFF000005.
    EXPECT_EQ(StringToColor(QStringLiteral("-16777211")), 0xFF000005u);
    EXPECT_THROW(StringToColor(QStringLiteral("clPurplish")), EConvertError);
}
