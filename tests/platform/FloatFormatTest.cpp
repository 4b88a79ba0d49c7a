/*
 * Checks how numbers become text, by format kind, by picture and by display picture, mostly
 * through tables of input and expected output. Doubles go through FloatToStrF and FormatFloat,
 * while decimal texts go through FormatFloatText, so that digits a double cannot hold survive.
 * FormatDisplayFloat adds a limit on the digits that the number's text really holds, and
 * DisplayFloatPicture must give a picture that leads FormatFloat to the same text. Separators come
 * from the current locale, so the German checks stand at the end of their tests, after the rows
 * written with English separators.
 */
#include "platform/classes/FloatFormat.h"
#include "tests/support/LocaleScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FloatFormat, FormatsPrecisionAndDigits)
{
    struct Case {
        double value;
        TFloatFormat format;
        // Precision counts significant digits. For ffFixed, digits counts decimals: 1/3 with 13
        // and 18 gives thirteen 3s, then five zeros as padding. For ffExponent, digits is the
        // least number of exponent digits, so 1234.5 with 4 and 2 gives 1.235E+03 and a 0 leaves
        // E-4 unpadded.
        int precision, digits;
        const char *expected;
    };
    // Rows worth keeping are those at a limit: a value that rounds to zero loses its minus, 1e15
    // needs 16 integer digits and so leaves plain form at precision 15, and 0.00001 is still
    // written plainly where 0.000001 is not.
    const std::vector<Case> cases = {
        {1.0 / 3, ffFixed, 13, 18, "0.333333333333300000"},
        {12.5, ffFixed, 6, 2, "12.50"},
        {2.345, ffFixed, 15, 2, "2.35"}, // decimal rounding, not the binary value's 2.34499...
        {0.006, ffFixed, 15, 2, "0.01"},
        {999.996, ffFixed, 15, 2, "1000.00"},
        {-0.001, ffFixed, 15, 2, "0.00"},
        {-12.5, ffFixed, 15, 0, "-13"},
        {1e20, ffFixed, 15, 2, "1E+20"}, // more integer digits than the precision
        {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
        {1234.5, ffExponent, 4, 2, "1.235E+03"},
        {-0.00012, ffExponent, 3, 0, "-1.20E-4"},
        {100, ffGeneral, 13, 0, "100"},
        {1.0 / 3, ffGeneral, 13, 0, "0.3333333333333"},
        {0.00001, ffGeneral, 15, 0, "0.00001"},
        {0.000001, ffGeneral, 15, 0, "1E-6"},
        {1e15, ffGeneral, 15, 2, "1E+15"},
        {123456789012345, ffGeneral, 15, 0, "123456789012345"},
        {0.1 + 0.2, ffGeneral, 15, 0, "0.3"},
        {1234.5, ffCurrency, 15, 2, "$1,234.50"},
        {std::nan(""), ffFixed, 15, 2, "NAN"},
        {-std::numeric_limits<double>::infinity(), ffGeneral, 15, 2, "-INF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), QLatin1String(c.expected))
            << c.value << " format " << c.format;
    EXPECT_EQ(FloatToStr(2.5), QStringLiteral("2.5"));

    // The German separators hold from here to the end of the test, so the English rows must run
    // before this object exists.
    tidewell::test::LocaleScope german("de_DE");
    EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 2), QStringLiteral("1.234,50"));
    EXPECT_EQ(FloatToStr(2.5), QStringLiteral("2,5"));
}

TEST(FloatFormat, Pictures)
{
    // A 0 forces a digit and a # shows one only if needed: 0.5 is ".5" under "#.##" and 7 is "007"
    // under "000". Sections stand for positive, negative and zero values; without a third, zero
    // uses the first. Literals may stand between digit places, so 12345 under "000-00" fills from
    // the right to "123-45".
    const std::vector<std::tuple<const char *, double, const char *>> cases = {
        {"0.00", 3.14159, "3.14"},
        {"#,##0.00", 1234.5, "1,234.50"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#.##", 0.5, ".5"},
        {"#.##", 5, "5"},
        {"000", 7, "007"},
        {"000-00", 12345, "123-45"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.00E-00", 0.000123, "1.23E-04"},
        {"0.0E+0", 9.96, "1.0E+1"}, // rounding carries into the exponent
        {"0;(0);zero", -5, "(5)"},
        {"0;(0);zero", 0, "zero"},
        {"0;(0)", 0, "0"},
        {"0.0", -0.04, "0.0"},
        {"'#'0", 5, "#5"},
        {"0 \"kg\"", 12.6, "13 kg"},
        {"", 2.5, "2.5"},
    };
    for (const auto &[format, value, expected] : cases)
        EXPECT_EQ(FormatFloat(QLatin1String(format), value), QLatin1String(expected)) << format << " " << value;
}

// Number texts take a shorter way through one-section plain pictures: it must write what the
// general way writes for the same value (a picture with an empty second section takes that way and
// means the same), and an integer the same as its decimal form.
TEST(FloatFormat, PlainPicturesWriteWhatTheGeneralWayWrites)
{
    const char *pictures[] = {"#,###,##0", "#,##0.00", "0.0#", "000", "#,###", "000,000", "#", "0;(0)", "0 \"kg\"", "#,##0.",
                              "#,###,##0.00", "#.##", "0.000", "#,##0.0000"};
    // Chosen for signs, leading zeros, exact halves, carries through a row of nines (99.995 to
    // 100.00) and integers too long for 64 bits.
    const char *numbers[] = {"0", "-0", "+0", "7", "-7", "007", "999", "-1000", "1234567", "+18446744073709551615",
                             "0.5", "-0.5", "0.005", "-0.004", "0.0049", "0.0005", "99.995", "-99.995", "9.9999",
                             "333333.3333333333", "-12.50", "000.10", "1.", "123456789012345678901234567890.123456789",
                             "0.999", "0.00000000001", "-0.0", "5.55", "1.005"};
    for (const char *picture : pictures) {
        for (const char *number : numbers) {
            const QString format = QLatin1String(picture);
            const QString text = QLatin1String(number);
            // The added semicolon opens an empty section, which keeps the picture's meaning but
            // forces the general way.
            const QString general = FormatFloatText(format + QLatin1Char(';'), text);
            EXPECT_EQ(FormatFloatText(format, text), general) << picture << " " << number;
            // Texts with a point are left out, since "1." would turn into "1..0".
            if (!text.contains(QLatin1Char('.')))
                EXPECT_EQ(FormatFloatText(format, text), FormatFloatText(format, text + ".0")) << picture << " " << number;
        }
    }
    // The loop only compares two ways with each other and would miss an error common to both, so
    // these lines pin the actual text.
    EXPECT_EQ(FormatFloatText(QStringLiteral("#,##0.00"), QStringLiteral("-1234")), QStringLiteral("-1,234.00"));
    EXPECT_EQ(FormatFloatText(QStringLiteral("000,000"), QStringLiteral("7")), QStringLiteral("000,007"));
    EXPECT_EQ(FormatFloatText(QStringLiteral("#,###,##0.00"), QStringLiteral("-99.995")), QStringLiteral("-100.00"));
    // 0.004 rounds to zero at two places and every place in the picture is optional, so nothing is
    // left to write.
    EXPECT_EQ(FormatFloatText(QStringLiteral("#.##"), QStringLiteral("0.004")), QString());
}

TEST(FloatFormat, PicturesOfDecimalTextKeepEveryDigit)
{
    // The long values are the point here: 18446744073709551615 passed through a double would come
    // out as 18446744073709551616. An empty picture normalises the text, dropping outer zeros and
    // the sign of a zero.
    const std::vector<std::tuple<const char *, const char *, const char *>> cases = {
        {"#,###,##0", "-9223372036854775808", "-9,223,372,036,854,775,808"},
        {"#,###,##0", "18446744073709551615", "18,446,744,073,709,551,615"},
        {"#,###,##0.00", "12345678901234567890.1234567890", "12,345,678,901,234,567,890.12"},
        {"0.00", "2.345", "2.35"},
        {"0.00", "-0.001", "0.00"},
        {"000", "+7", "007"},
        {"0.00E+00", "12345678901234567890", "1.23E+19"},
        {"0;(0);zero", "-5", "(5)"},
        {"0;(0);zero", "0.000", "zero"},
        {"", "00012.500", "12.5"},
        {"", "-98765432109876543210", "-98765432109876543210"},
        {"", "-0.0", "0"},
    };
    for (const auto &[format, number, expected] : cases) {
        // Starts false, so that success has to set it; the loop over bad texts starts it true for
        // the opposite reason.
        bool ok = false;
        EXPECT_EQ(FormatFloatText(QLatin1String(format), QLatin1String(number), &ok), QLatin1String(expected))
            << format << " " << number;
        EXPECT_TRUE(ok) << number;
    }
    // Only sign, digits and one point are accepted here. An exponent or a comma is refused, and so
    // is a text without any digit.
    for (const char *bad : {"", "1e5", "1,5", "12a", "-", "."}) {
        bool ok = true;
        EXPECT_TRUE(FormatFloatText(QStringLiteral("0"), QLatin1String(bad), &ok).isEmpty()) << bad;
        EXPECT_FALSE(ok) << bad;
    }
    tidewell::test::LocaleScope german("de_DE");
    // The input keeps its point in every locale; only the output takes the German separators.
    EXPECT_EQ(FormatFloatText(QStringLiteral("#,##0.00"), QStringLiteral("1234.5")), QStringLiteral("1.234,50"));
}

// A view's picture shows no digit that the number's text does not hold: a FLOAT's text (6
// significant digits, ending at its last digit other than 0) keeps no fraction place past its
// last digit, and one whose integer places it does not hold goes to exponent form; a DOUBLE's
// (its value exactly) takes the picture whole; a fixed scale stops at its decimals.
TEST(FloatFormat, DisplayShowsOnlyTheDigitsTheTextHolds)
{
    // The first number is the count of significant digits and the second the decimals. A 0 for the
    // first sets no limit, as scale3 shows nine digits of 123456.703. With -1 as the second, the
    // decimals end where the text's own digits end.
    const TNumberDigits single{6, -1}, exact{}, scale3{0, 3};
    struct Case {
        const char *format;
        const char *number;
        TNumberDigits digits;
        // With 0 there is no limit. The row with 20 turns a picture of over 300 digits into
        // exponent form, although that text is itself 23 characters long, so the width decides the
        // form and does not cut the result.
        int width;
        const char *shown;
    };
    // With six digits held, 12345.6 has one left after the point, and 16777200 has eight integer
    // places, so it becomes 1.67772E+7. A small value that three places would show as zero also
    // takes exponent form: 0.000123457 gives 1.23457E-4.
    const Case cases[] = {
        {"#,##0.000", "123457", single, 0, "123,457"},
        {"#,##0.000", "-123457", single, 0, "-123,457"},
        {"#,##0.000", "12345.6", single, 0, "12,345.6"},
        {"#,##0.000", "3.14159", single, 0, "3.142"},
        {"#,##0.000", "0.1", single, 0, "0.1"},
        {"#,##0.000", "1.5", single, 0, "1.5"},
        {"#,##0.000", "100", single, 0, "100"},
        {"#,##0.000", "-1.5e-7", single, 0, "-1.5E-7"},
        {"#,##0.000", "0.000123457", single, 0, "1.23457E-4"},
        {"#,##0.000", "1e-30", single, 0, "1E-30"},
        {"#,##0.000", "16777200", single, 0, "1.67772E+7"},
        {"#,##0.000", "3.40282e38", single, 0, "3.40282E+38"},
        {"#,##0.000", "-0", single, 0, "0"},
        {"#,##0.000", "0", single, 0, "0"},
        {"0.000E+00", "123457", single, 0, "1.235E+05"},
        {"0.00000000E+00", "123457", single, 0, "1.23457E+05"},
        {"0.000;(0.000)", "-12345.6", single, 0, "(12345.6)"},
        {"#,##0.000", "123456.7", exact, 0, "123,456.700"},
        {"#,##0.000", "0.1", exact, 0, "0.100"},
        {"#,##0.000", "0", exact, 0, "0.000"},
        {"#,##0.000", "16777217", exact, 0, "16,777,217.000"},
        {"#,##0.000", "0.30000000000000004", exact, 0, "0.300"},
        {"#,##0.000", "1.7976931348623157e308", exact, 20, "1.7976931348623157E+308"},
        {"#,##0.000", "123456.703", scale3, 0, "123,456.703"},
        {"0.00000", "123456.703", scale3, 0, "123456.703"},
        {"0.00", "1.005", scale3, 0, "1.01"},
        {"", "123457", single, 0, "123457"},
    };
    for (const Case &c : cases) {
        bool ok = false;
        EXPECT_EQ(FormatDisplayFloat(QLatin1String(c.format), QLatin1String(c.number), c.width, &ok, c.digits),
                  QLatin1String(c.shown))
            << c.format << " " << c.number;
        EXPECT_TRUE(ok) << c.number;
        // The picture for a formatter of numbers (a workbook's number cell) shows the same text.
        if (c.width == 0 && *c.format) {
            // DisplayFloatPicture takes no width, so rows with one are left out, as are rows with
            // an empty format.
            EXPECT_EQ(FormatFloat(DisplayFloatPicture(QLatin1String(c.format), QLatin1String(c.number), c.digits),
                                  QString::fromLatin1(c.number).toDouble()),
                      QLatin1String(c.shown))
                << c.format << " " << c.number;
        }
    }
}

// That picture: the format itself where it shows no digit the text does not hold, else each
// section's fraction cut to the digits held (quoted text and the exponent's digits kept), or the
// exponent form.
TEST(FloatFormat, DisplayPictureCutsWhatTheTextDoesNotHold)
{
    const TNumberDigits single{6, -1}, exact{};
    // The cut applies to both sections, so "0.000;(0.000)" becomes "0.0;(0.0)". When ".000" loses
    // its whole fraction, a "#" remains so that the integer still has a place. A text that is not
    // a number returns the format unchanged, and an empty format stays empty even where the value
    // would need an exponent.
    const struct {
        const char *format;
        const char *number;
        TNumberDigits digits;
        const char *picture;
    } cases[] = {
        {"#,##0.000", "123457", single, "#,##0"},
        {"#,##0.000", "0.1", single, "#,##0.0"},
        {"#,##0.000 \"kg.00\"", "12345.6", single, "#,##0.0 \"kg.00\""},
        {"0.000;(0.000)", "-12345.6", single, "0.0;(0.0)"},
        {"0.00000000E+00", "123457", single, "0.00000E+00"},
        {".000", "123457", single, "#"},
        {"#,##0.000", "16777200", single, "0.00000E+0"},
        {"#,##0.000", "1e-30", single, "0E+0"},
        {"#,##0.000", "123457", exact, "#,##0.000"},
        {"#,##0.000", "0", single, "#,##0"},
        {"#,##0.000", "0", exact, "#,##0.000"},
        {"", "16777200", single, ""},
        {"#,##0.000", "x", single, "#,##0.000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DisplayFloatPicture(QLatin1String(c.format), QLatin1String(c.number), c.digits),
                  QLatin1String(c.picture))
            << c.format << " " << c.number;
}
