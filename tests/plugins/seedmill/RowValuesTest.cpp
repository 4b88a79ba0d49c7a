// Values the row generator makes for each column type, seeded, many draws a case: ranges without
// their top value, lengths and character codes, dates, times, floats, list lines and the repaired
// starting settings of columns that current servers describe differently.
#include "plugins/seedmill/RowGenerator.h"
#include "tests/support/LocaleScope.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace {

// Large enough that small ranges show every value: one of the 255 possible TINYINT values turns up
// about 39 times on average, so tests may demand both ends or an exact count of distinct values.
constexpr int kDraws = 10000;
// Handed to FromFieldInfo instead of the system date, so the starting date range is the same on
// every run: 14 February to 14 April 2024.
const QDate kToday(2024, 3, 15);

// Describes a column the way a host would report it. Scale lands in Precision, and fields not set
// here stay zero. Native must outlive the result; the callers pass literals.
TPluginFieldInfo info(TPluginFieldType Type, int32_t Size = 0, int32_t Scale = 0, bool Unsigned = false,
                      const char *Native = "")
{
    TPluginFieldInfo out{};
    out.Name = "c";
    out.FieldType = uint16_t(Type);
    out.Size = Size;
    out.Precision = Scale;
    out.Unsigned = Unsigned ? 1 : 0;
    out.NativeType = Native;
    return out;
}

// GoogleTest builds a new fixture for each test, so each begins at the same seed and its draws
// don't depend on which tests ran before. Within one test the draws share one generator, so adding
// or reordering draws changes the values that later checks see.
struct RowValuesTest : ::testing::Test {
    // Declared before the generator because members are initialised in order and the generator's
    // constructor receives this table.
    TPluginProcs procs{};
    TRowGenerator generator{procs, 20240315u};

    // Draws values of the column and hands each to Check.
    void draw(TTestField &Field, const std::function<void(const TPluginValue &, const QByteArray &)> &Check,
              int Draws = kDraws)
    {
        // Each draw gets an empty row of its own. Text is copied by its stated length, not up to a
        // terminator, and Check gets an empty array for a value that isn't a string, so a check
        // that cares must look at the type.
        for (int i = 0; i < Draws; ++i) {
            QList<QByteArray> row;
            const TPluginValue value = generator.MakeValue(Field, row);
            Check(value, value.Type == TIDEWELL_VALUE_STRING ? QByteArray(value.Text, qsizetype(value.Length))
                                                             : QByteArray());
        }
    }
    // Lowest and highest value drawn. The starting bounds are swapped extremes, so the first draw
    // replaces both. The type check holds for BIGINT columns too: their values also arrive as
    // INT32.
    std::pair<int64_t, int64_t> intRange(TTestField &Field)
    {
        int64_t lo = std::numeric_limits<int64_t>::max();
        int64_t hi = std::numeric_limits<int64_t>::min();
        draw(Field, [&](const TPluginValue &v, const QByteArray &) {
            EXPECT_EQ(v.Type, TIDEWELL_VALUE_INT32);
            lo = std::min(lo, v.Int);
            hi = std::max(hi, v.Int);
        });
        return {lo, hi};
    }
    // Distinct texts only, since the set drops repeats. Comparing it with an expected set proves
    // both that nothing else was drawn and that each expected text came up.
    std::set<QString> strings(TTestField &Field)
    {
        std::set<QString> out;
        draw(Field, [&](const TPluginValue &v, const QByteArray &text) {
            EXPECT_EQ(v.Type, TIDEWELL_VALUE_STRING);
            out.insert(QString::fromUtf8(text));
        });
        return out;
    }
};

TEST_F(RowValuesTest, IntegerTypesStayInTheirRangeWithoutTheTopValue)
{
    struct Case {
        TPluginFieldType type;
        bool isUnsigned;
        // Held in 64 bits because the width of the INT range, 2147483646 + 2147483648, doesn't fit
        // in 32.
        int64_t min, max; // the range drawn: max is the type's top value less one
        // Set just for the one-byte types. The 65,535 values of a SMALLINT outnumber the draws, so
        // hitting an exact end there would be luck.
        bool bothEndsSeen;
    };
    const Case cases[] = {
        {pftTinyInt, false, -128, 126, true},
        {pftSmallInt, false, -32768, 32766, false},
        {pftMediumInt, false, -8388608, 8388606, false},
        {pftInteger, false, std::numeric_limits<int32_t>::min(), 2147483646, false},
        {pftBigInt, false, std::numeric_limits<int32_t>::min(), 2147483646, false},
        // UNSIGNED columns start at 0 (current servers refuse negatives with 1264).
        {pftTinyInt, true, 0, 254, true},
        {pftSmallInt, true, 0, 65534, false},
        {pftMediumInt, true, 0, 16777214, false},
        {pftInteger, true, 0, 2147483646, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.isUnsigned ? " unsigned" : ""));
        TTestField field = TTestField::FromFieldInfo(info(c.type, 11, 0, c.isUnsigned), kToday);
        const auto [lo, hi] = intRange(field);
        EXPECT_GE(lo, c.min);
        EXPECT_LE(hi, c.max);
        // Spread over the range, not stuck at one end.
        EXPECT_LT(lo, c.min + (c.max - c.min) / 50);
        // The margin is a fiftieth of the range. For a signed TINYINT that is 254 / 50 = 5, so the
        // lowest draw must be under -123 and the highest over 121.
        EXPECT_GT(hi, c.max - (c.max - c.min) / 50);
        if (c.bothEndsSeen) {
            EXPECT_EQ(lo, c.min);
            EXPECT_EQ(hi, c.max);
        }
    }
}

TEST_F(RowValuesTest, IntegerRangesFollowTheModuloRule)
{
    // Equal bounds give the bound; an upside-down range wraps around through the 32-bit range.
    TTestField field = TTestField::FromFieldInfo(info(pftInteger), kToday);
    // With the top value left out, 5..5 would hold nothing to draw, yet 5 must come back.
    field.MinInt = field.MaxInt = 5;
    EXPECT_EQ(intRange(field), std::make_pair(int64_t(5), int64_t(5)));
    // Going up from 10, past 2147483647 to -2147483648 and on to 4, leaves out just 5 to 9, which
    // is what the check refuses.
    field.MinInt = 10;
    field.MaxInt = 5;
    draw(field, [](const TPluginValue &v, const QByteArray &) { EXPECT_TRUE(v.Int >= 10 || v.Int < 5) << v.Int; });
}

TEST_F(RowValuesTest, RandomStringsHaveTheLengthsAndCodesAsked)
{
    TTestField field = TTestField::FromFieldInfo(info(pftVarChar, 10), kToday);
    // These starting settings are asserted first because the counts below are worked out from
    // them.
    ASSERT_EQ(field.MinLength, 0);
    ASSERT_EQ(field.MaxLength, 10);
    ASSERT_EQ(field.StartChar, 32);
    ASSERT_EQ(field.EndChar, 127);
    std::set<qsizetype> lengths;
    std::set<char16_t> codes;
    for (const QString &s : strings(field)) {
        lengths.insert(s.size());
        for (QChar c : s)
            codes.insert(c.unicode());
    }
    // Both upper bounds are exclusive: lengths 0..10 give 0 to 9, ten in all, and codes 32..127
    // give 32 to 126, which is 95.
    EXPECT_EQ(*lengths.begin(), 0);
    EXPECT_EQ(*lengths.rbegin(), 9);
    EXPECT_EQ(lengths.size(), 10u);
    EXPECT_EQ(*codes.begin(), 32);
    EXPECT_EQ(*codes.rbegin(), 126);
    EXPECT_EQ(codes.size(), 95u);

    // Equal bounds: lengths 5..5 and characters "A".."A".
    field.MinLength = field.MaxLength = 5;
    field.StartChar = field.EndChar = 'A';
    EXPECT_EQ(strings(field), std::set<QString>{QStringLiteral("AAAAA")});
}

TEST_F(RowValuesTest, CharacterCodesAreCodePointsSentAsUtf8)
{
    TTestField field = TTestField::FromFieldInfo(info(pftChar, 4), kToday);
    field.MinLength = field.MaxLength = 4;
    // Codes 0xE0 to 0xFF fit in one byte in Latin-1 but take two in UTF-8, so the byte count below
    // tells the two encodings apart.
    field.StartChar = 0xE0;
    field.EndChar = 0x100;
    draw(field, [](const TPluginValue &, const QByteArray &text) {
        // A failed ASSERT leaves this call of the lambda only; the remaining draws still run.
        ASSERT_EQ(text.size(), 8); // two bytes a character
        const QString s = QString::fromUtf8(text);
        ASSERT_EQ(s.size(), 4);
        for (QChar c : s)
            EXPECT_TRUE(c.unicode() >= 0xE0 && c.unicode() <= 0xFF) << int(c.unicode());
    }, 500);
}

TEST_F(RowValuesTest, UpsideDownAndNegativeRangesGiveTheirMinimum)
{
    TTestField text = TTestField::FromFieldInfo(info(pftVarChar, 10), kToday);
    text.MinLength = 7;
    text.MaxLength = 3;
    for (const QString &s : strings(text))
        EXPECT_EQ(s.size(), 7);
    // Not upside down, but wholly below zero: a negative length gives an empty string.
    text.MinLength = -4;
    text.MaxLength = -1;
    EXPECT_EQ(strings(text), std::set<QString>{QString()});
    // A range across zero draws from -4 to 1, so the texts have no characters or one.
    text.MinLength = -4;
    text.MaxLength = 2;
    for (const QString &s : strings(text))
        EXPECT_LT(s.size(), 2);

    TTestField date = TTestField::FromFieldInfo(info(pftDate), kToday);
    // The minimum is now 14 April, thirty days after kToday, and each draw must return exactly
    // that day.
    std::swap(date.MinDate, date.MaxDate);
    draw(date, [&](const TPluginValue &v, const QByteArray &) { EXPECT_EQ(v.Double, date.MinDate); }, 200);

    TTestField time = TTestField::FromFieldInfo(info(pftTime), kToday);
    // Times are fractions of a day, so noon is the 0.5 expected below and the maximum, 06:00, is
    // 0.25.
    time.MinTime = TimeToDays(QTime(12, 0, 0));
    time.MaxTime = TimeToDays(QTime(6, 0, 0));
    draw(time, [](const TPluginValue &v, const QByteArray &) { EXPECT_DOUBLE_EQ(v.Double, 0.5); }, 200);
}

TEST_F(RowValuesTest, DatesSpanThirtyDaysEachSideOfToday)
{
    TTestField date = TTestField::FromFieldInfo(info(pftDate), kToday);
    std::set<QDate> seen;
    draw(date, [&](const TPluginValue &v, const QByteArray &) {
        EXPECT_EQ(v.Type, TIDEWELL_VALUE_DATE);
        EXPECT_EQ(v.Double, std::floor(v.Double)); // midnight
        seen.insert(DaysToDate(v.Double));
    });
    // The last day is exclusive: 14 February to 13 April is 16 + 31 + 13 = 60 days, and with about
    // 167 draws for each, all of them show up.
    EXPECT_EQ(*seen.begin(), kToday.addDays(-30));
    EXPECT_EQ(*seen.rbegin(), kToday.addDays(29));
    EXPECT_EQ(seen.size(), 60u);

    // With the time included a DATETIME gets times of day too.
    TTestField dateTime = TTestField::FromFieldInfo(info(pftDateTime), kToday);
    dateTime.IncludeTime = true;
    double latest = 0;
    draw(dateTime, [&](const TPluginValue &v, const QByteArray &) {
        EXPECT_GE(v.Double, DateToDays(kToday.addDays(-30)));
        EXPECT_LT(v.Double, DateToDays(kToday.addDays(30)));
        // The fraction of the day number is the time of day; above 0.9 means later than 21:36.
        latest = std::max(latest, v.Double - std::floor(v.Double));
    });
    EXPECT_GT(latest, 0.9);
}

TEST_F(RowValuesTest, TimesSpreadOverTheDayUpTo235958)
{
    TTestField time = TTestField::FromFieldInfo(info(pftTime), kToday);
    int lo = 86400, hi = -1;
    draw(time, [&](const TPluginValue &v, const QByteArray &) {
        EXPECT_EQ(v.Type, TIDEWELL_VALUE_DOUBLE);
        const double seconds = v.Double * 86400;
        // A second is 1/86400 of a day, which binary floating point can't hold exactly, hence the
        // tolerance here and the rounding before the comparison.
        EXPECT_NEAR(seconds, std::round(seconds), 1e-6); // whole seconds
        lo = std::min(lo, int(std::lround(seconds)));
        hi = std::max(hi, int(std::lround(seconds)));
    });
    EXPECT_GE(lo, 0);
    EXPECT_LT(lo, 60 * 60);
    // The starting maximum, 23:59:59 or second 86399, is itself exclusive, so 23:59:58 is the
    // latest time drawn.
    EXPECT_LE(hi, 86398);
    EXPECT_GT(hi, 86400 - 60 * 60);
}

TEST_F(RowValuesTest, FloatsHaveTheirDigitsBeforeThePoint)
{
    TTestField field = TTestField::FromFieldInfo(info(pftDouble, 3), kToday);
    ASSERT_EQ(field.Digits, 3);
    double hi = 0;
    draw(field, [&](const TPluginValue &v, const QByteArray &) {
        EXPECT_EQ(v.Type, TIDEWELL_VALUE_DOUBLE);
        EXPECT_GE(v.Double, 0);
        // The limit is 10 to the power of Digits - 1, so three digits stay below 100, not 1000.
        EXPECT_LT(v.Double, 100);
        hi = std::max(hi, v.Double);
    });
    EXPECT_GT(hi, 99);

    // DECIMAL(10,2): the size counts the two decimals, so 8 digits before the point, below 10^7.
    TTestField decimal = TTestField::FromFieldInfo(info(pftDecimal, 10, 2), kToday);
    EXPECT_EQ(decimal.Digits, 8);
    draw(decimal, [](const TPluginValue &v, const QByteArray &) { EXPECT_LT(v.Double, 1e7); }, 1000);
}

TEST_F(RowValuesTest, ListLinesAreReadByTheColumnType)
{
    TTestField integer = TTestField::FromFieldInfo(info(pftInteger), kToday);
    integer.GenType = TTestField::gtFromList;
    integer.ValueList = QStringList{QStringLiteral("1"), QStringLiteral("x")};
    // The line "x" is no number and reads as 0, so the two lines give 0 and 1.
    const auto [lo, hi] = intRange(integer);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);

    TTestField real = TTestField::FromFieldInfo(info(pftFloat, 5), kToday);
    real.GenType = TTestField::gtFromList;
    real.ValueList = QStringList{QStringLiteral("2.5"), QStringLiteral("abc")};
    std::set<double> reals;
    draw(real, [&](const TPluginValue &v, const QByteArray &) { reals.insert(v.Double); }, 200);
    EXPECT_EQ(reals, (std::set<double>{0, 2.5}));

    // Dates are read in the user's regional format; a two-digit year lies within 50 years of now.
    const tidewell::test::LocaleScope german("de_DE");
    TTestField date = TTestField::FromFieldInfo(info(pftDate), kToday);
    date.GenType = TTestField::gtFromList;
    // The line is written with the same locale it will be read in, so the German scope must
    // already be in force. "soon" is no date and becomes day 0.
    date.ValueList = QStringList{QLocale().toString(QDate(2021, 7, 4), QLocale::ShortFormat), QStringLiteral("soon")};
    std::set<double> dates;
    draw(date, [&](const TPluginValue &v, const QByteArray &) { dates.insert(v.Double); }, 200);
    EXPECT_EQ(dates, (std::set<double>{0, DateToDays(QDate(2021, 7, 4))}));

    // A text column takes lines as they are; without a list it gets empty strings.
    TTestField text = TTestField::FromFieldInfo(info(pftVarChar, 20), kToday);
    text.GenType = TTestField::gtFromList;
    // No list has been set at this point, which must not stop generation.
    EXPECT_EQ(strings(text), std::set<QString>{QString()});
    text.ValueList = QStringList{QStringLiteral("grüß"), QStringLiteral("b")};
    EXPECT_EQ(strings(text), (std::set<QString>{QStringLiteral("grüß"), QStringLiteral("b")}));
}

TEST_F(RowValuesTest, EnumColumnsTakeTheirMembersWhateverTheGenerationType)
{
    // In the raw string the doubled quote stands for one apostrophe and the doubled backslash for
    // one backslash. The last member is empty and has to survive as a member.
    TTestField field = TTestField::FromFieldInfo(
        info(pftEnum, 0, 0, false, R"(enum('small','it''s','back\\slash',''))"), kToday);
    // The list is absent until the first draw fills it from the column's members. The draws below
    // must therefore come before clear(), which needs a list to exist.
    EXPECT_FALSE(field.ValueList.has_value());
    // Random generation still picks list lines; the list starts with the column's members.
    EXPECT_EQ(strings(field), (std::set<QString>{QStringLiteral("small"), QStringLiteral("it's"),
                                                 QStringLiteral("back\\slash"), QString()}));
    // A list the user emptied gives empty strings.
    field.ValueList->clear();
    // An emptied list is still a list, unlike an absent one, so the members aren't filled in
    // again.
    EXPECT_EQ(strings(field), std::set<QString>{QString()});
}

TEST_F(RowValuesTest, TypesWithoutGeneratorsGetNull)
{
    for (const TPluginFieldType type : {pftYear, pftSet, pftGeometry, pftUnknown}) {
        TTestField field = TTestField::FromFieldInfo(info(type, 4), kToday);
        // A usable list is supplied so that the null can only come from the column type, not from
        // having nothing to pick.
        field.GenType = TTestField::gtFromList;
        field.ValueList = QStringList{QStringLiteral("2001")};
        draw(field, [&](const TPluginValue &v, const QByteArray &) { EXPECT_EQ(v.Type, TIDEWELL_VALUE_NULL) << type; },
             10);
    }
}

TEST(TestFieldTest, StartingSettingsOfAColumn)
{
    // Sizes of BLOB and TEXT columns are the type's capacity, at most 65,535: servers report
    // none, or 4 GB for the LONG types.
    const struct {
        TPluginFieldType type;
        // The size as reported, including 0 and -1 for unknown. A VARCHAR keeps its own, 40 here,
        // while a LONGTEXT reporting -1 gets 65,535.
        int32_t size;
        int32_t maxLength;
    } lengths[] = {{pftTinyText, 0, 255}, {pftTinyBlob, 255, 255},  {pftText, 0, 65535},     {pftBlob, 65535, 65535},
                   {pftMediumText, 0, 65535}, {pftLongText, -1, 65535}, {pftLongBlob, 0, 65535}, {pftVarChar, 40, 40}};
    for (const auto &c : lengths)
        EXPECT_EQ(TTestField::FromFieldInfo(info(c.type, c.size), kToday).MaxLength, c.maxLength) << c.type;

    const TTestField field = TTestField::FromFieldInfo(info(pftDateTime, 0), kToday);
    EXPECT_EQ(field.Name, QStringLiteral("c"));
    EXPECT_EQ(field.MinLength, 0);
    EXPECT_EQ(field.GenType, TTestField::gtRandom);
    EXPECT_TRUE(field.Fixed);
    EXPECT_FALSE(field.IncludeTime);
    EXPECT_EQ(DaysToDate(field.MinDate), kToday.addDays(-30));
    EXPECT_EQ(DaysToDate(field.MaxDate), kToday.addDays(30));
    EXPECT_EQ(field.MinTime, 0);
    // 86399 seconds is 23:59:59, the last second of the day.
    EXPECT_DOUBLE_EQ(field.MaxTime * 86400, 86399);
    // Types that aren't integers have no integer range, and both bounds are 0 for them.
    EXPECT_EQ(GetIntTypeMin(pftFloat), 0);
    EXPECT_EQ(GetIntTypeMax(pftVarChar), 0);
}

} // namespace
