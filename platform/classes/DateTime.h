#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

// Date and time values as the class library keeps them, and the locale's texts for them.
//
// A TDateTime counts days from 30 December 1899: the whole part is the date, the fraction the
// time of day. Before that day the whole part is negative and the fraction still counts forward
// from midnight (-1.25 is 29 December 1899, 6:00). The value 0 stands for "no date".
using TDateTime = double;

// The whole-day part and the time-of-day fraction (always 0 <= fraction < 1).
TDateTime DatePart(TDateTime Value);
TDateTime TimePart(TDateTime Value);
// A date's whole day joined with a time's fraction, for dates on either side of day 0.
TDateTime ComposeDateTime(TDateTime Date, TDateTime Time);

TDateTime DateToValue(const QDate &Date);
TDateTime TimeToValue(const QTime &Time);
TDateTime DateTimeToValue(const QDateTime &DateTime);
// An invalid QDate for day values beyond the years 1 to 9999.
QDate ValueToDate(TDateTime Value);
QTime ValueToTime(TDateTime Value);
QDateTime ValueToDateTime(TDateTime Value);

TDateTime Today();
TDateTime Now();
TDateTime CurrentTime();

// Years 1 to 9999 only; False leaves Result alone.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Result);
// Raises EConvertError with the class library's date encoding message.
TDateTime EncodeDate(int Year, int Month, int Day);
QString DateEncodeErrorText();
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime &Result);

// The locale's date and time conventions in the class library's shape. Formats use the letters
// d M m n y h H s z, AP/ap (Qt) and am/pm, a/p, ampm (the morning/afternoon suffixes of the kit's
// masks); text in quotes is literal. d, n, y, s and z are read in either case (DD/MM/YYYY,
// HH:NN:SS). n is the minute; m or M, once or twice, is the minute right after an hour or before
// the seconds ("hh:mm", "HH:MM", "mm:ss") and the month elsewhere ("yyyy-mm-dd", "yyyy-MM-dd"),
// as spreadsheets read it; mmm, MMM and longer name the month. h is the hour by the clock a
// marker asks for, H always the 24-hour clock.
struct TFormatSettings {
    // The number separators (platform/classes/Locale.h gives the same for the locale in effect).
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    QChar DateSeparator;
    // The locale's short date format with a two-digit year widened to four digits, so that a
    // date written with it reads back as the same date.
    QString ShortDateFormat;
    QString LongDateFormat;
    QChar TimeSeparator;
    // The locale's short and long time formats without a time zone.
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    // Twelve names each, January first: the forms used inside dates, and the forms standing alone
    // (the same in most languages).
    QStringList ShortMonthNames;
    QStringList LongMonthNames;
    QStringList ShortMonthNamesStandalone;
    QStringList LongMonthNamesStandalone;
    // Seven names each, Monday first.
    QStringList ShortDayNames;
    QStringList LongDayNames;

    static TFormatSettings FromLocale(const QLocale &Locale);
    // The settings of the locale in effect (QLocale()).
    static TFormatSettings Current();

    // A copy whose short date format is Format, with the date separator taken from it (its first
    // character that is neither a letter nor a blank) when it has one.
    TFormatSettings WithDateFormat(const QString &Format) const;
    // A copy whose long time format is Format, with the time separator taken from it likewise.
    TFormatSettings WithTimeFormat(const QString &Format) const;
};

// The first character of Format that is neither a letter nor a blank (quoted text skipped);
// Default when there is none.
QChar FormatSeparator(const QString &Format, QChar Default);

// Value written with Format. Hours follow the twelve-hour clock when the format holds a
// morning/afternoon marker (except H, which is always the 24-hour clock). SecondFraction, the
// digits of a fraction of the seconds finer than a value holds, follows the seconds after a "."
// when the format shows seconds and no milliseconds of its own.
QString FormatDateTime(const QString &Format, TDateTime Value,
                       const TFormatSettings &Settings = TFormatSettings::Current(),
                       const QString &SecondFraction = QString());

// Which field of Format a fraction of the seconds follows, as FormatDateTime places its
// SecondFraction: the last seconds field of a format that shows no milliseconds itself, counted
// from 0 among the fields WalkDateTimeFormat hands out; -1 when there is none.
int SecondFractionField(const QString &Format);

// Walks Format as FormatDateTime reads it: Field(letter, run length) for each run of d M m n y h H
// s z, with the letter 'M' for every month and 'm' for every minute whichever letter the format
// used, Marker(kind, text) for each morning/afternoon marker (kind 'L' am/pm, 'S' a/p, 'T' ampm,
// 'Q' AP/ap, 'A' A/a), Literal(text) for everything else (quoted text without its quotes).
void WalkDateTimeFormat(const QString &Format, const std::function<void(QChar Letter, int Count)> &Field,
                        const std::function<void(char Kind, const QString &Text)> &Marker,
                        const std::function<void(const QString &Text)> &Literal);

// The letters of Format (each once, in order) that mean nothing in the format language: outside
// quotes, neither a field, nor a morning/afternoon marker, nor a time zone (t). A format would
// write them as they stand into every value. Empty when the format reads whole.
QString UnreadableFormatLetters(const QString &Format);

// The month (1 to 12) that Word names by its short name, or by its long name in full or by a
// start only one month's long name has; any case, a trailing abbreviation dot aside, the forms
// used inside dates and those standing alone alike. 0 when Word names no month.
int MonthOfShortName(const QString &Word, const TFormatSettings &Settings);
int MonthOfLongName(const QString &Word, const TFormatSettings &Settings);

// Reads a time of day: hours and minutes, optionally seconds, separated by the time separator
// (or ':', or a literal of the long time format), with an optional morning/afternoon marker (the
// locale's texts, AM/PM or A/P in any case). Hours alone are accepted with a marker. False for
// anything else; Result is the fraction of the day.
bool TryStrToTime(const QString &S, TDateTime &Result, const TFormatSettings &Settings = TFormatSettings::Current());
