/*
 * Checks how dates and times are read from text and written to it under different locales and
 * formats. Most tests run a table of cases and name the row in the failure message. Settings come
 * either from settingsOf, passed explicitly to the conversion, or from a LocaleScope that sets the
 * locale for calls without settings. Values are day numbers with the time as the fraction, and 0.0
 * stands for no date. The last tests cover the format letters, both in the text produced and in
 * the fields that the format walker reports.
 */
#include "kit/SoCalendar.h"
#include "tests/support/LocaleScope.h"

#include <gtest/gtest.h>

namespace {

// A text can give a date, give the value 0.0 without an error, or raise EConvertError.
enum class Outcome { Parses, NoDate, Refused };

// One row of the parsing table. The year, month and day are read for Outcome::Parses alone, so the
// other rows leave them at zero.
struct ParseCase {
    const char *locale;
    const char *format; // nullptr: the locale's short date format
    const char *text;
    Outcome outcome;
    int year = 0, month = 0, day = 0;
};

// A null format keeps the short date format of the locale; otherwise the given one replaces it and
// the rest of the locale's settings stay.
TFormatSettings settingsOf(const char *Locale, const char *Format)
{
    const TFormatSettings settings = TFormatSettings::FromLocale(QLocale(QString::fromLatin1(Locale)));
    return Format ? settings.WithDateFormat(QString::fromLatin1(Format)) : settings;
}

// Names the row in a failure message. The text is decoded as UTF-8 because some rows hold letters
// outside ASCII, such as "März".
QString describe(const ParseCase &c)
{
    return QStringLiteral("%1 %2 \"%3\"").arg(QLatin1String(c.locale), QLatin1String(c.format ? c.format : ""),
                                              QString::fromUtf8(c.text));
}

} // namespace

TEST(DateText, TextsThatParseAndTextsThatAreRefused)
{
    // These three builders let each row state its outcome by name and leave out the date where
    // there is none.
    const auto ok = [](const char *Locale, const char *Format, const char *Text, int Y, int M, int D) {
        return ParseCase{Locale, Format, Text, Outcome::Parses, Y, M, D};
    };
    const auto none = [](const char *Locale, const char *Format, const char *Text) {
        return ParseCase{Locale, Format, Text, Outcome::NoDate};
    };
    const auto refused = [](const char *Locale, const char *Format, const char *Text) {
        return ParseCase{Locale, Format, Text, Outcome::Refused};
    };
    // A text that does not split into the expected words gives no date: "12/31" has two words. The
    // same goes for a year that is not a number and for an unknown or ambiguous month name. Three
    // words whose month or day is impossible or not a number raise an error, as "13/1/2003" does.
    // The width of the year field decides about the century: "2/1/3" under a four-letter field is
    // the year 3, while "12/31/03" under "yy" is 2003.
    const std::vector<ParseCase> cases = {
        // Month-day-year with "/" (the locale's short format, year widened to four digits).
        ok("en_US", nullptr, "12/31/2003", 2003, 12, 31),
        ok("en_US", nullptr, "2/29/2004", 2004, 2, 29),
        ok("en_US", nullptr, "12 31 2003", 2003, 12, 31), // blanks separate words too
        ok("en_US", nullptr, "2/1/3", 3, 2, 1),           // no century for a four-letter year field
        ok("en_US", nullptr, "07/04/76", 76, 7, 4),
        none("en_US", nullptr, "12-31-2003"), // another separator: one word
        none("en_US", nullptr, "12/31"),
        none("en_US", nullptr, "12/31/2003/1"),
        none("en_US", nullptr, "12/31/abc"), // year not a number
        refused("en_US", nullptr, "13/1/2003"),
        refused("en_US", nullptr, "2/29/2003"),
        refused("en_US", nullptr, "x/1/2003"), // month not a number
        refused("en_US", nullptr, "1/x/2003"), // day not a number
        // The locale decides order and separator.
        ok("fr_FR", nullptr, "01/02/2003", 2003, 2, 1),
        ok("en_US", nullptr, "01/02/2003", 2003, 1, 2),
        ok("de_DE", nullptr, "31.12.2003", 2003, 12, 31),
        ok("de_DE", nullptr, "1.2.3", 3, 2, 1),
        none("de_DE", nullptr, "31/12/2003"),
        ok("hu_HU", nullptr, "2003. 12. 31.", 2003, 12, 31),
        ok("ja_JP", nullptr, "2003/12/31", 2003, 12, 31),
        ok("sv_SE", nullptr, "2003-12-31", 2003, 12, 31),
        // Two-letter year fields complete the century (within 50 years of today).
        ok("en_US", "M/d/yy", "12/31/03", 2003, 12, 31),
        ok("en_US", "M/d/yy", "12/31/99", 1999, 12, 31),
        ok("en_US", "M/d/yy", "12/31/1899", 1899, 12, 31), // a longer year stays as written
        // Short month names (three-letter field), any case, whole names only.
        ok("en_US", "dd-MMM-yyyy", "5-jan-04", 4, 1, 5),
        ok("en_US", "dd-MMM-yyyy", "5-JAN-2004", 2004, 1, 5),
        ok("en_US", "dd-MMM-yy", "5-jan-04", 2004, 1, 5),
        none("en_US", "dd-MMM-yyyy", "5-January-2004"),
        none("en_US", "dd-MMM-yyyy", "5-xyz-2004"),
        // Long month names: in full, or by a start that only one month has.
        ok("en_US", "d MMMM yyyy", "4 July 1976", 1976, 7, 4),
        ok("en_US", "d MMMM yyyy", "1 May 2000", 2000, 5, 1),
        ok("en_US", "d MMMM yyyy", "1 june 2000", 2000, 6, 1),
        ok("en_US", "d MMMM yyyy", "1 Jul 2000", 2000, 7, 1),
        ok("en_US", "d MMMM yyyy", "1 Mar 2000", 2000, 3, 1),
        ok("en_US", "d MMMM yyyy", "1 Sept 2000", 2000, 9, 1),
        none("en_US", "d MMMM yyyy", "1 Ju 2000"), // June or July
        none("en_US", "d MMMM yyyy", "1 Ma 2000"), // March or May
        none("en_US", "d MMMM yyyy", "1 Julyy 2000"),
        refused("en_US", "d MMMM yyyy", "31 June 2000"),
        ok("de_DE", "d. MMMM yyyy", "3. März 2001", 2001, 3, 3),
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(describe(c).toStdString());
        const TFormatSettings settings = settingsOf(c.locale, c.format);
        const QString text = QString::fromUtf8(c.text);
        switch (c.outcome) {
        case Outcome::Parses:
            // Compared as a QDate, so a failure shows a calendar date rather than a day number.
            EXPECT_EQ(ValueToDate(StrToDateText(text, settings)), QDate(c.year, c.month, c.day));
            break;
        case Outcome::NoDate:
            EXPECT_EQ(StrToDateText(text, settings), 0.0);
            break;
        case Outcome::Refused:
            EXPECT_THROW(StrToDateText(text, settings), EConvertError);
            break;
        }
    }
}

TEST(DateText, EmptyDateTextAndOrders)
{
    const TFormatSettings us = settingsOf("en_US", nullptr);
    const TFormatSettings de = settingsOf("de_DE", nullptr);
    // The empty text has two zeros for each part, the year included, joined by the separator of
    // the locale.
    EXPECT_EQ(EmptyDateText(us), QStringLiteral("00/00/00"));
    EXPECT_EQ(EmptyDateText(de), QStringLiteral("00.00.00"));
    EXPECT_TRUE(IsEmptyDateText(QString(), us));
    EXPECT_TRUE(IsEmptyDateText(QStringLiteral("   "), us));
    EXPECT_TRUE(IsEmptyDateText(QStringLiteral("00/00/00"), us));
    // One digit other than zero is enough to make the text count as filled in.
    EXPECT_FALSE(IsEmptyDateText(QStringLiteral("00/00/01"), us));
    // The separator has to be that of the settings: the US form is not an empty date under German
    // ones.
    EXPECT_FALSE(IsEmptyDateText(QStringLiteral("00/00/00"), de));
    EXPECT_EQ(DateTextToDate(QStringLiteral("00.00.00"), de), 0.0);
    EXPECT_EQ(DateTextToDate(QStringLiteral("  "), de), 0.0);
    // A time without a date shows as no date.
    EXPECT_EQ(DateToText(0.75, us), QStringLiteral("00/00/00"));
    // 0.75 is 18:00 on day zero. As its day part is zero, the text with date and time leaves the
    // time out as well.
    EXPECT_EQ(DateTimeToText(0.75, us), QStringLiteral("00/00/00"));

    // The first day, month or year letter decides. Here "e" counts as a year letter, "Day Month"
    // shows that capitals count too, and a format without such letters falls back to month, day,
    // year.
    const std::vector<std::pair<const char *, int>> orders = {
        {"dd.MM.yyyy", doDMY}, {"M/d/yyyy", doMDY}, {"yyyy-MM-dd", doYMD}, {"ee/mm/dd", doYMD},
        {"Day Month", doDMY},  {"---", doMDY},
    };
    for (const auto &[format, order] : orders)
        EXPECT_EQ(DateOrderOf(QLatin1String(format)), order) << format;
}

TEST(DateText, WrittenTextsReadBackInEveryLocale)
{
    const TDateTime date = DateToValue(QDate(2003, 12, 31));
    // An afternoon time with seconds shows that neither the PM marker nor the seconds get lost on
    // the way through the text.
    const TDateTime moment = DateTimeToValue(QDateTime(QDate(2003, 12, 31), QTime(21, 30, 15)));
    for (const char *name : {"en_US", "de_DE", "en_GB", "fr_FR", "ru_RU", "hu_HU", "ja_JP", "sv_SE", "nl_NL"}) {
        SCOPED_TRACE(name);
        // The calls below take no settings, so they follow the locale that this object sets for
        // the current pass.
        tidewell::test::LocaleScope locale(name);
        const QString text = DateToText(date);
        EXPECT_EQ(DateTextToDate(text), date) << text.toStdString();
        const QString full = DateTimeToText(moment);
        TDateTime read = 0;
        // Fatal on failure, because the value compared next would not have been read from the
        // text.
        ASSERT_TRUE(TryDateTimeTextToDateTime(full, read)) << full.toStdString();
        // Compared as date and time and not as raw numbers: 21:30:15 is a fraction of a day that a
        // double cannot hold exactly. The plain date above is a whole number and can be compared
        // directly.
        EXPECT_EQ(ValueToDateTime(read), ValueToDateTime(moment)) << full.toStdString();
    }
    // The two-digit year of the locale's own short format is written with four digits.
    EXPECT_EQ(DateToText(date), QStringLiteral("12/31/2003"));
    EXPECT_EQ(DateTimeToText(moment), QStringLiteral("12/31/2003 9:30:15 PM"));

    // Starts at -1 so that the 0.0 found afterwards must have been written by the call: an empty
    // date is read successfully, as no date.
    TDateTime value = -1;
    EXPECT_TRUE(TryDateTimeTextToDateTime(QStringLiteral("00/00/00"), value));
    EXPECT_EQ(value, 0.0);
    // An hour of 25 makes the whole text fail, and so does a date without a year in the next
    // check, although its time is valid.
    EXPECT_FALSE(TryDateTimeTextToDateTime(QStringLiteral("12/31/2003 25:00"), value));
    EXPECT_FALSE(TryDateTimeTextToDateTime(QStringLiteral("12/31 10:00"), value));
}

TEST(DateText, TimeTexts)
{
    struct TimeCase {
        const char *locale;
        const char *text;
        bool reads;
        int hour = 0, minute = 0, second = 0;
    };
    // A lone number is a time only with a marker: "3 PM" is 15:00 but "10" is refused. With a
    // marker the hour must fit the 12-hour clock, so "12:00 AM" is 0:00, "12:05 p" is 12:05 and
    // "13:00 PM" is refused. The marker may be shortened or attached to the digits, but not
    // repeated. The Japanese row uses unit signs in place of colons.
    const std::vector<TimeCase> cases = {
        {"en_US", "10:30", true, 10, 30},          {"en_US", "10:30:15", true, 10, 30, 15},
        {"en_US", "10:30 PM", true, 22, 30},       {"en_US", "10:30pm", true, 22, 30},
        {"en_US", "12:00 AM", true, 0, 0},         {"en_US", "12:05 p", true, 12, 5},
        {"en_US", "3 PM", true, 15, 0},            {"de_DE", "21:30", true, 21, 30},
        {"ja_JP", "21時30分15秒", true, 21, 30, 15}, {"en_US", "24:00", false},
        {"en_US", "10:60", false},                 {"en_US", "10", false},
        {"en_US", "10:", false},                   {"en_US", ":30", false},
        {"en_US", "13:00 PM", false},              {"en_US", "10:30 PM PM", false},
        {"en_US", "abc", false},                   {"en_US", "", false},
    };
    for (const TimeCase &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        TDateTime value = 0;
        const bool reads = TryStrToTime(QString::fromUtf8(c.text), value, settingsOf(c.locale, nullptr));
        EXPECT_EQ(reads, c.reads);
        // After a refusal the value is not looked at; these rows check the returned flag alone.
        if (c.reads) {
            EXPECT_EQ(ValueToTime(value), QTime(c.hour, c.minute, c.second));
        }
    }
}

TEST(DateText, ValuesBeforeDayZeroKeepTheirTime)
{
    // -1.25: the day before day 0 at 6:00.
    const QDateTime moment(QDate(1899, 12, 29), QTime(6, 0));
    // Day 0 is 30 December 1899. Before it, the fraction still counts forward from midnight, so
    // 6:00 on the 29th is -1 with 0.25 appended as digits.
    EXPECT_EQ(DateTimeToValue(moment), -1.25);
    EXPECT_EQ(ValueToDateTime(-1.25), moment);
    // Plain addition would give -0.75, which is 18:00 on that day; for a negative day the time has
    // to be subtracted.
    EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
    EXPECT_EQ(TimePart(-1.25), 0.25);
    // The day is cut towards zero. Rounding down would give -2, one day too early.
    EXPECT_EQ(DatePart(-1.25), -1.0);
}

TEST(DateText, FormatsWithMarkersAndNames)
{
    const TFormatSettings us = settingsOf("en_US", nullptr);
    // Seven minutes past midnight tells the clocks apart: the hour is 00 on the 24-hour clock and
    // 12 on the 12-hour one.
    const TDateTime moment = DateTimeToValue(QDateTime(QDate(2004, 1, 5), QTime(0, 7, 9)));
    // A marker anywhere in the format switches "hh" to the 12-hour clock, while "HH" stays at 00
    // even next to one. "am/pm" gives small letters, "A/P" a single capital, and "ampm" and "AP"
    // give "AM". Quoted letters are copied as they are.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"dd.MM.yyyy hh:mm:ss", "05.01.2004 00:07:09"}, // no marker: the 24-hour clock
        {"hh:mm am/pm", "12:07 am"},
        {"h:mm A/P", "12:07 A"},
        {"hh:mm ampm", "12:07 AM"},
        {"HH:mm AP", "00:07 AM"},
        {"ddd d MMMM yy", "Mon 5 January 04"},
        {"'d' d", "d 5"},
    };
    for (const auto &[format, expected] : cases)
        EXPECT_EQ(FormatDateTime(QLatin1String(format), moment, us), QLatin1String(expected)) << format;

    // An afternoon with milliseconds, its formats taken in turn with the ones above (a format is
    // read once and kept).
    const TDateTime afternoon = DateTimeToValue(QDateTime(QDate(1999, 12, 31), QTime(15, 4, 5, 60)));
    // The 60 milliseconds show the padding: "zzz" writes 060 and "z" writes 60. Without a marker
    // "hh" gives 15, with one "h" gives 3.
    const std::vector<std::pair<const char *, const char *>> later = {
        {"h:mm:ss.zzz am/pm", "3:04:05.060 pm"},
        {"H:m:s.z", "15:4:5.60"},
        {"yyyy-MM-dd hh:mm", "1999-12-31 15:04"},
        {"d/M/y 'at' HH", "31/12/1999 at 15"},
    };
    // The second round meets formats that were already read in the first. Switching between two
    // moments would reveal a kept format that carried over text from an earlier value.
    for (int round = 0; round < 2; ++round) {
        for (const auto &[format, expected] : later)
            EXPECT_EQ(FormatDateTime(QLatin1String(format), afternoon, us), QLatin1String(expected)) << format;
        for (const auto &[format, expected] : cases)
            EXPECT_EQ(FormatDateTime(QLatin1String(format), moment, us), QLatin1String(expected)) << format;
    }
}

// The month and minute letters: n is the minute; m or M the minute after an hour or before the
// seconds and the month anywhere else; three or more name the month. The walker hands every
// caller the same reading ('M' month, 'm' minute).
TEST(DateText, MonthAndMinuteLettersHaveOneMeaning)
{
    const TFormatSettings us = settingsOf("en_US", nullptr);
    const TDateTime moment = DateTimeToValue(QDateTime(QDate(2024, 1, 15), QTime(10, 30, 45)));
    struct Case {
        const char *format;
        const char *text;
        const char *fields; // the letters the walker reports, one per field
    };
    // "HH:MM" is a minute because it follows the hour, and "mm:ss" because seconds come next. In
    // "HH:mm dd/MM" the second pair follows the day, so it is the month again. Quoted text in
    // between does not break the link to the hour, as "h 'h' mm" shows. Three letters name the
    // month even right after an hour, so "hh:mmm" gives "10:Jan".
    const Case cases[] = {
        {"yyyy-mm-dd", "2024-01-15", "yMd"},
        {"dd/mm/yyyy hh:nn:ss", "15/01/2024 10:30:45", "dMyhms"},
        {"dd/mm/yyyy hh:mm:ss", "15/01/2024 10:30:45", "dMyhms"},
        {"hh:mm", "10:30", "hm"},
        {"d MMM yyyy HH:mm:ss", "15 Jan 2024 10:30:45", "dMyHms"},
        {"yyyy-MM-dd HH:mm", "2024-01-15 10:30", "yMdHm"},
        {"mm:ss", "30:45", "ms"},
        {"m/d/yy h:m", "1/15/24 10:30", "Mdyhm"},
        {"h 'h' mm", "10 h 30", "hm"},
        {"h:mm AP", "10:30 AM", "hm"},
        {"HH:MM", "10:30", "Hm"},
        {"hh:MM:ss", "10:30:45", "hms"},
        {"MM:ss", "30:45", "ms"},
        {"H M", "10 30", "Hm"},
        {"yyyy-MM-dd HH:MM", "2024-01-15 10:30", "yMdHm"},
        {"dd.MM HH", "15.01 10", "dMH"},
        {"HH:mm dd/MM", "10:30 15/01", "HmdM"},
        {"HH:MMM", "10:Jan", "HM"},
        {"nn", "30", "m"},
        {"NN:ss", "30:45", "ms"},
        {"mmm d, yyyy", "Jan 15, 2024", "Mdy"},
        {"dd mmmm yyyy hh:mm", "15 January 2024 10:30", "dMyhm"},
        {"hh:mmm", "10:Jan", "hM"},
        {"yyyymmddhhnnss", "20240115103045", "yMdhms"},
        // The letters whose case means nothing, in capitals.
        {"HH:MM:SS", "10:30:45", "Hms"},
        {"DD/MM/YYYY", "15/01/2024", "dMy"},
        {"YYYY-MM-DD HH:NN:SS.ZZZ", "2024-01-15 10:30:45.000", "yMdHmsz"},
        {"DDD D", "Mon 15", "dd"},
    };
    for (const Case &c : cases) {
        const QString format = QString::fromLatin1(c.format);
        EXPECT_EQ(FormatDateTime(format, moment, us), QLatin1String(c.text)) << c.format;
        // Collects one letter per field, whatever its width, in the order of the format. Capitals
        // arrive as the common letter, "YYYY" as y and "NN" as m, but H stays apart from h because
        // the two can stand for different clocks.
        QString fields;
        // The walker takes three callbacks. The first receives the fields; the other two are left
        // empty because this test compares nothing else.
        WalkDateTimeFormat(
            format, [&](QChar Letter, int) { fields += Letter; }, [](char, const QString &) {},
            [](const QString &) {});
        EXPECT_EQ(fields, QLatin1String(c.fields)) << c.format;
    }
}
