/*
 * Turns text of import files and settings files into typed values, and settings back into text.
 * Dates follow one path: TryStrToDateTime tries ISO form first, then a month name, then plain
 * numbers, and the last two end in ComposeDateAndTime, which sets the result only when date and
 * time both read. Key lists are written and read as a pair of matching operations, so the quoting
 * rules of one must stay in step with the other. The delimited splitter keeps its state between
 * calls: pieces go in through Feed, Finish adds the last field, and Reset must come before the
 * next record. Apart from that state and a per-thread cache of the last date format, the functions
 * share nothing.
 */
#include "import/Zorbin2Common.h"

#include "platform/classes/Classes.h"
#include "platform/classes/Locale.h"
#include "platform/ini/IniFile.h"

#include <QDate>

// Codes outside 33 to 127 are written as numbers, so the tab becomes "#9". The character "#" (code
// 35) is written as itself, and TextToChar tells it from a number by its length of one.
QString CharToText(QChar C)
{
    const ushort code = C.unicode();
    if (code >= 33 && code <= 127)
        return QString(C);
    return QLatin1Char('#') + QString::number(code);
}

QChar TextToChar(const QString &Text, QChar Default)
{
    if (Text.isEmpty())
        return Default;
    // Tested before the "#" form, so that a lone "#" reads as that character and not as a number
    // without digits.
    if (Text.size() == 1)
        return Text.at(0);
    if (Text.at(0) != QLatin1Char('#'))
        return Default;
    bool ok = false;
    const uint code = QStringView(Text).mid(1).toUInt(&ok);
    // A bad number gives the null character, not Default: both "#x" and "#70000" (above 0xFFFF)
    // end here.
    return ok && code <= 0xFFFF ? QChar(char16_t(code)) : QChar();
}

// ---- dates and times --------------------------------------------------------------------------

namespace {
// QChar::isDigit would also accept digits of other scripts, which the subtraction of '0' in the
// callers would turn into wrong numbers.
bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// What a date format says of a date text: the order of day, month and year as three of the
// letters D, M, Y (letters the format lacks follow in the order month, day, year), and the letters
// of its month field (three or more: the month is a name). Its letters are read as the formatter
// reads them.
struct DateShape
{
    // Holds all three letters once ShapeOf has filled it; empty marks a cache not yet filled.
    QString Order;
    int MonthLetters = 0;
};

// Collects the date letters in the order the format shows them, then appends the missing ones:
// "dd.MM.yyyy" gives DMY with two month letters, "MMM yyyy" gives MYD with three. The result
// refers to the thread's cache, so a later call with another format on the same thread changes
// what the reference shows.
const DateShape &ShapeOf(const QString &Format)
{
    // Read for every date of an import: the last format's shape is kept.
    thread_local QString lastFormat;
    thread_local DateShape last;
    // The test of Order is needed for an empty Format, which would equal the initial lastFormat
    // and return a shape without letters.
    if (!last.Order.isEmpty() && Format == lastFormat)
        return last;
    DateShape shape;
    WalkDateTimeFormat(
        Format,
        [&](QChar Letter, int Count) {
            const QChar part = Letter == QLatin1Char('d')   ? QLatin1Char('D')
                               : Letter == QLatin1Char('M') ? QLatin1Char('M')
                               : Letter == QLatin1Char('y') ? QLatin1Char('Y')
                                                            : QChar();
            // Only the first field of each kind counts, so Order has no letter twice and
            // MonthLetters belongs to the first month field.
            if (part.isNull() || shape.Order.contains(part))
                return;
            shape.Order += part;
            if (part == QLatin1Char('M'))
                shape.MonthLetters = Count;
        },
        [](char, const QString &) {}, [](const QString &) {});
    for (QChar letter : {QLatin1Char('M'), QLatin1Char('D'), QLatin1Char('Y')})
        if (!shape.Order.contains(letter))
            shape.Order += letter;
    lastFormat = Format;
    last = shape;
    return last;
}

// "HH:mm", "HH:mm:ss" or "HH:mm:ss.f" (up to nine digits of a second, kept to the millisecond).
bool TryIsoTime(QStringView T, TDateTime &Value)
{
    // FixedDigits gives -1 for a text that is too short, so T.at(2) below is reached only when at
    // least five characters exist. The ranges of the numbers are left to TryEncodeTime.
    const int hour = FixedDigits(T, 0, 2);
    const int minute = FixedDigits(T, 3, 2);
    if (hour < 0 || minute < 0 || T.at(2) != QLatin1Char(':'))
        return false;
    int second = 0, msec = 0;
    qsizetype i = 5;
    if (i < T.size()) {
        if (T.at(i) != QLatin1Char(':') || (second = FixedDigits(T, i + 1, 2)) < 0)
            return false;
        i += 3;
        if (i < T.size()) {
            // A dot needs one to nine digits after it, and nothing may follow them.
            if (T.at(i) != QLatin1Char('.') || i + 1 == T.size() || T.size() - i - 1 > 9)
                return false;
            // The scale runs 100, 10, 1 and then 0, so further digits are checked but add nothing:
            // ".1239" gives 100 + 20 + 3 = 123 milliseconds, cut and not rounded.
            int scale = 100;
            for (qsizetype k = i + 1; k < T.size(); ++k) {
                if (!IsAsciiDigit(T.at(k)))
                    return false;
                msec += (T.at(k).unicode() - '0') * scale;
                scale /= 10;
            }
        }
    }
    return TryEncodeTime(hour, minute, second, msec, Value);
}

// NotIso lets the caller try another reading, while Invalid means the text has the ISO form but no
// valid value, and ends the attempt.
enum class IsoResult { NotIso, Invalid, Valid };

// A date "yyyy-MM-dd", optionally followed by a blank or "T" and a time; with TimeAlone also a
// time alone.
IsoResult ParseIso(QStringView T, bool TimeAlone, TDateTime &Value)
{
    // 5 is the length of "HH:mm" and 18 that of "HH:mm:ss" with a dot and nine digits. The lower
    // bound also keeps T.at(2) within the text.
    if (TimeAlone && T.size() >= 5 && T.size() <= 18 && T.at(2) == QLatin1Char(':')) {
        TDateTime time = 0;
        if (!TryIsoTime(T, time))
            return IsoResult::NotIso;
        Value = time;
        return IsoResult::Valid;
    }
    // The length is tested first because the positions 4 and 7 are read without further checks.
    if (T.size() < 10 || FixedDigits(T, 0, 4) < 0 || T.at(4) != QLatin1Char('-') || T.at(7) != QLatin1Char('-'))
        return IsoResult::NotIso;
    const int year = FixedDigits(T, 0, 4), month = FixedDigits(T, 5, 2), day = FixedDigits(T, 8, 2);
    if (month < 0 || day < 0)
        return IsoResult::NotIso;
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(year, month, day, date))
        return IsoResult::Invalid;
    if (T.size() == 10) {
        Value = date;
        return IsoResult::Valid;
    }
    const QChar between = T.at(10);
    // Another character here, as in "2024-01-155", means that this is no ISO date after all.
    if (between != QLatin1Char(' ') && between != QLatin1Char('T'))
        return IsoResult::NotIso;
    // Exactly one character is passed over, and the hour needs two digits: "2024-01-15 9:30" is
    // Invalid.
    if (!TryIsoTime(T.mid(11), time))
        return IsoResult::Invalid;
    Value = ComposeDateTime(date, time);
    return IsoResult::Valid;
}

// A year written with one or two digits, placed within 50 years of today.
int CompleteYear(int Year)
{
    const int base = QDate::currentDate().year() - 50;
    Year += base / 100 * 100;
    if (Year < base)
        Year += 100;
    return Year;
}

// Day, month and year (a year of one or two digits completed), then an optional time in Rest;
// Value is set only when both read.
bool ComposeDateAndTime(int Year, int YearDigits, int Month, int Day, const QString &Rest, TDateTime &Value,
                        const TFormatSettings &Settings)
{
    TDateTime date = 0, time = 0;
    // The count of digits decides, not the value: "24" is completed, but "0024" stays the year 24.
    if (!TryEncodeDate(YearDigits <= 2 ? CompleteYear(Year) : Year, Month, Day, date))
        return false;
    const QString rest = Rest.trimmed();
    if (!rest.isEmpty() && !TryStrToTime(rest, time, Settings))
        return false;
    Value = rest.isEmpty() ? date : ComposeDateTime(date, time);
    return true;
}

// A date whose month is a word ("15 Jan 2024", "January 15, 2024"): day, month and year in the
// order of Shape, apart by blanks or punctuation, the month a short or long name; a time may
// follow after a blank.
bool TryNamedMonthDate(const QString &T, const DateShape &Shape, TDateTime &Value, const TFormatSettings &Settings)
{
    // Walks the text once, with i at the end of what has been read; each of the three parts must
    // be present, in the order of Shape.
    int day = 0, month = 0, year = 0, yearDigits = 4;
    qsizetype i = 0;
    const qsizetype n = T.size();
    for (int k = 0; k < 3; ++k) {
        const QChar part = Shape.Order.at(k);
        if (k > 0) {
            const qsizetype from = i;
            while (i < n && !T.at(i).isLetterOrNumber())
                ++i;
            // At least one separating character is required, so "15Jan 2024" is refused; a run
            // such as the comma and blank in "January 15, 2024" counts as one separation.
            if (i == from)
                return false;
        }
        qsizetype j = i;
        if (part == QLatin1Char('M')) {
            while (j < n && T.at(j).isLetter())
                ++j;
            if (j < n && T.at(j) == QLatin1Char('.'))
                ++j;
            const QString word = T.mid(i, j - i);
            month = MonthOfShortName(word, Settings);
            if (month == 0)
                month = MonthOfLongName(word, Settings);
            if (month == 0)
                return false;
        } else {
            while (j < n && IsAsciiDigit(T.at(j)))
                ++j;
            // Four digits at most, so toInt cannot overflow.
            if (j == i || j - i > 4)
                return false;
            const int number = QStringView(T).mid(i, j - i).toInt();
            if (part == QLatin1Char('D')) {
                day = number;
            } else {
                year = number;
                yearDigits = int(j - i);
            }
        }
        i = j;
    }
    // After the last part only a blank or tab may begin the time; "15 Jan 2024x" is no date.
    if (i < n && T.at(i) != QLatin1Char(' ') && T.at(i) != QLatin1Char('\t'))
        return false;
    return ComposeDateAndTime(year, yearDigits, month, day, T.mid(i), Value, Settings);
}
} // namespace

// Reads plain digits only, without sign or blanks, so -1 cannot be mistaken for a value: position
// 5 and count 2 of "2024-07-15" give 7. Count must be small enough for the number to fit an int;
// the callers here use 2 and 4.
int FixedDigits(QStringView Text, qsizetype From, int Count)
{
    if (From < 0 || From + Count > Text.size())
        return -1;
    int value = 0;
    for (qsizetype k = From; k < From + Count; ++k) {
        const QChar c = Text.at(k);
        if (!IsAsciiDigit(c))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// The bytes are built in a local array and moved out only at the end, which leaves Bytes untouched
// when a digit is wrong. An empty text succeeds with no bytes.
bool ZorbinHexToBytes(QStringView Hex, QByteArray &Bytes)
{
    if (Hex.size() % 2 != 0)
        return false;
    const auto digit = [](QChar C) {
        const char16_t c = C.unicode();
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    QByteArray bytes(Hex.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = digit(Hex.at(2 * i)), low = digit(Hex.at(2 * i + 1));
        if (high < 0 || low < 0)
            return false;
        // The first digit is the upper half of the byte: "4F" gives 4 * 16 + 15 = 79.
        bytes[i] = char(high << 4 | low);
    }
    Bytes = std::move(bytes);
    return true;
}

// NotIso and Invalid both count as failure here, since no other reading follows.
bool TryIsoToDateTime(const QString &Text, TDateTime &Value)
{
    return ParseIso(QStringView(Text).trimmed(), true, Value) == IsoResult::Valid;
}

// The order of the attempts matters: ISO form, month name, numbers joined by separators, and a
// time alone when no date has begun. A reading that fails leaves Value as it was, so the next one
// can start afresh.
bool TryStrToDateTime(const QString &Text, TDateTime &Value, const TFormatSettings &Settings)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    // ISO 8601 whatever the formats: a date of four digits, "-", two and two reads no other way.
    switch (ParseIso(t, false, Value)) {
    case IsoResult::Valid:
        return true;
    // Falling through would allow a second reading: with "-" as separator and the order year, day,
    // month, "2024-13-05" would become 13 May.
    case IsoResult::Invalid:
        return false;
    case IsoResult::NotIso:
        break;
    }
    const DateShape &shape = ShapeOf(Settings.ShortDateFormat);
    // A format that names its month reads the name; numbers as ever otherwise.
    if (shape.MonthLetters > 2 && TryNamedMonthDate(t, shape, Value, Settings))
        return true;
    // The format may show another separator than the setting; both are accepted, and a null one
    // matches nothing.
    const QChar formatSeparator = FormatSeparator(Settings.ShortDateFormat, Settings.DateSeparator);
    const auto isDateSeparator = [&](QChar c) {
        return !c.isNull() && (c == Settings.DateSeparator || c == formatSeparator);
    };

    // Up to three numbers joined by date separators.
    int numbers[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = t.size();
    // Stays true when a separator is followed by no number, as in "12.5.", which is refused
    // further down.
    bool separated = false; // a separator was read after the last number
    while (count < 3) {
        qsizetype j = i;
        while (j < n && IsAsciiDigit(t.at(j)))
            ++j;
        // A run of more than four digits is no part of a date, so "20240115" leaves count at 0 and
        // is tried as a time.
        if (j == i || j - i > 4)
            break;
        numbers[count] = QStringView(t).mid(i, j - i).toInt();
        digits[count] = int(j - i);
        ++count;
        i = j;
        separated = false;
        // No separator is taken after the third number; in "1/2/2024/" the last one stays at i and
        // fails the check after the loop.
        if (count < 3 && i < n && isDateSeparator(t.at(i))) {
            ++i;
            separated = true;
        } else {
            break;
        }
    }

    TDateTime time = 0;
    // "10:30" stops after one number when ":" is no date separator, and the whole text is read
    // again as a time. "12." has begun a date and does not come here.
    if (count < 2 && !separated) {
        // No date: a time alone.
        if (!TryStrToTime(t, time, Settings))
            return false;
        Value = time;
        return true;
    }
    if (separated || count < 2 || (i < n && t.at(i) != QLatin1Char(' ') && t.at(i) != QLatin1Char('\t')))
        return false;

    const QString &order = shape.Order;
    // The clock is read only for a date without its year: it costs a time-zone lookup per call.
    int day = 0, month = 0, year = count == 2 ? QDate::currentDate().year() : 0;
    // Stays 4 when the year comes from the clock, so that ComposeDateAndTime does not complete it.
    int yearDigits = 4;
    int k = 0;
    for (QChar part : order) {
        // Without a year its place in the order is skipped and k does not advance: "3/15" in the
        // order MDY gives month 3 and day 15, and the same in YMD.
        if (count == 2 && part == QLatin1Char('Y'))
            continue;
        const int number = numbers[k];
        if (part == QLatin1Char('D'))
            day = number;
        else if (part == QLatin1Char('M'))
            month = number;
        else {
            year = number;
            yearDigits = digits[k];
        }
        ++k;
    }
    // The remainder is empty or starts with the blank or tab checked above, and must read as a
    // time in full.
    return ComposeDateAndTime(year, yearDigits, month, day, t.mid(i), Value, Settings);
}

// ---- settings files ---------------------------------------------------------------------------

namespace {
bool NeedsQuotes(const QString &Line)
{
    // Must come first, as front() and back() need a text that is not empty.
    if (Line.isEmpty())
        return true;
    if (Line.front().unicode() <= 32 || Line.back().unicode() <= 32)
        return true;
    const QChar first = Line.front();
    return first == QLatin1Char('"') || first == QLatin1Char('[') || first == QLatin1Char(';') ||
           Line.contains(QLatin1Char('='));
}
} // namespace

void WriteKeyListSection(TMemIniFile &Ini, const QString &Section, const TStrings &List)
{
    // Erased before the lines are fetched; otherwise the old section would be written back beside
    // the new one.
    Ini.EraseSection(Section);
    QStringList lines = Ini.Lines();
    lines << QLatin1Char('[') + Section + QLatin1Char(']');
    for (int i = 0; i < List.Count(); ++i) {
        const QString &line = List[i];
        if (NeedsQuotes(line)) {
            QString quoted = line;
            // The item a"b=c holds "=", so it is written as "a""b=c"= and ReadKeyListSection can
            // tell its inner quote from the closing one.
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            lines << QLatin1Char('"') + quoted + QLatin1String("\"=");
        } else {
            lines << line + QLatin1Char('=');
        }
    }
    Ini.SetLines(lines);
}

// Undoes WriteKeyListSection. Quoted lines are read character by character up to the closing
// quote, and what follows it is ignored; plain lines are cut at the first "=".
void ReadKeyListSection(const TMemIniFile &Ini, const QString &Section, TStrings &List)
{
    TStringList lines;
    Ini.ReadSectionValues(Section, lines);
    List.Clear();
    for (int i = 0; i < lines.Count(); ++i) {
        const QString &line = lines[i];
        if (line.startsWith(QLatin1Char('"'))) {
            QString item;
            qsizetype k = 1;
            bool closed = false;
            while (k < line.size()) {
                const QChar c = line.at(k);
                if (c == QLatin1Char('"')) {
                    // Two quotes together stand for one in the item, so both are passed over; a
                    // single one closes it.
                    if (k + 1 < line.size() && line.at(k + 1) == QLatin1Char('"')) {
                        item += c;
                        k += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                item += c;
                ++k;
            }
            // A line whose quote is never closed is treated as a plain key, with its opening quote
            // kept.
            if (closed) {
                List.Add(item);
                continue;
            }
        }
        // Without "=" indexOf gives -1, for which left returns the whole line.
        List.Add(line.left(line.indexOf(QLatin1Char('='))));
    }
}

// ---- text -------------------------------------------------------------------------------------

QString ZorbinTrim(const QString &Text)
{
    // Unlike QString::trimmed, this keeps Unicode blanks above code 32, such as the no-break
    // space. For a text of blanks alone the first loop runs to the end and the result is empty.
    qsizetype begin = 0;
    qsizetype end = Text.size();
    while (begin < end && Text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && Text.at(end - 1).unicode() <= 32)
        --end;
    return begin == 0 && end == Text.size() ? Text : Text.mid(begin, end - begin);
}

namespace {
// The characters of the bytes 0x80 to 0xFF in IBM850 and in Windows-1252 (whose five unused
// bytes stand for the control characters of the same codes, as Windows maps them).
constexpr char16_t kOem850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};
constexpr char16_t kAnsi1252[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// The index in From is the byte less 0x80, and To at the same index gives the new character. In
// OemToAnsi, U+201E stands at index 4, where the other table has U+00E4. Codes below 0x80 are the
// same in both sets and are passed over.
QString Recode(const QString &Text, const char16_t (&From)[128], const char16_t (&To)[128])
{
    QString out = Text;
    for (QChar &c : out) {
        if (c.unicode() < 0x80)
            continue;
        for (int b = 0; b < 128; ++b) {
            if (From[b] == c.unicode()) {
                c = QChar(To[b]);
                // Needed for the result, not only for speed: c has changed, and going on would
                // compare the new character with the later entries. U+00E4 from the example would
                // be found again at index 100 and replaced by U+00F5.
                break;
            }
        }
    }
    return out;
}
} // namespace

QString OemToAnsi(const QString &Text)
{
    return Recode(Text, kAnsi1252, kOem850);
}

QString AnsiToOem(const QString &Text)
{
    return Recode(Text, kOem850, kAnsi1252);
}

// ---- delimited text ---------------------------------------------------------------------------

TDelimitedSplitter::TDelimitedSplitter(QChar Quote, QChar Delimiter, QStringList &Fields)
    : m_quote(Quote), m_delimiter(Delimiter), m_fields(Fields)
{
}

// Brings back the state the constructor sets, so the first record can be fed without it. With a
// null delimiter Fields keeps its contents, as Feed and Finish do nothing then either.
void TDelimitedSplitter::Reset()
{
    if (m_delimiter.isNull())
        return;
    m_fields.clear();
    if (m_quoted)
        m_quoted->clear();
    m_field.clear();
    m_fieldQuoted = false;
    m_atFieldStart = true;
    // A record that ends in a closing quote leaves m_quotePending set after Finish; carried over,
    // it would swallow or misread the start of the next record.
    m_inQuotes = m_quotePending = m_afterClose = false;
}

// The field and its flag are added together, so both lists keep the same indexes. m_field is not
// emptied here but at the next field start, or in Finish.
void TDelimitedSplitter::AddField()
{
    m_fields.append(m_field);
    if (m_quoted)
        m_quoted->push_back(m_fieldQuoted);
    m_atFieldStart = true;
}

// All state is in members, so a piece may end anywhere, even between two doubled quotes. The line
// a,"b ""c""",d gives the fields a, b "c" and d.
void TDelimitedSplitter::Feed(QStringView Text)
{
    if (m_delimiter.isNull())
        return;
    const bool quoting = !m_quote.isNull();
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text[i];
        if (m_atFieldStart) {
            m_field.clear();
            m_atFieldStart = false;
            // A quote opens quoting only as the first character of a field: in x"y" the quotes are
            // ordinary text.
            m_inQuotes = quoting && c == m_quote;
            m_fieldQuoted = m_inQuotes;
            if (m_inQuotes)
                continue;
        }
        // While a quote is pending or has been closed, m_inQuotes is still true, so the delimiter
        // is then handled by the branches below.
        if (c == m_delimiter && !m_inQuotes) {
            AddField();
            continue;
        }
        if (m_afterClose) {
            if (c == m_delimiter) {
                m_afterClose = false;
                AddField();
            }
            continue;
        }
        if (m_quotePending) {
            m_quotePending = false;
            if (c == m_quote) {
                m_field += c;
            } else if (c == m_delimiter) {
                m_inQuotes = false;
                AddField();
            } else {
                // In "ab"x, the x is dropped, along with everything up to the next delimiter; the
                // field stays ab.
                m_afterClose = true;
            }
            continue;
        }
        if (m_inQuotes && c == m_quote) {
            m_quotePending = true;
            continue;
        }
        // The run of ordinary characters up to the next one that matters, in one append.
        qsizetype j = i + 1;
        // Inside quotes only the quote matters, as delimiters there are text; outside only the
        // delimiter does, as quotes there are text.
        const QChar stop = m_inQuotes ? m_quote : m_delimiter;
        while (j < n && Text[j] != stop)
            ++j;
        // Geometric growth: a multi-line field can run to many megabytes.
        const qsizetype needed = m_field.size() + (j - i);
        // At least doubling the capacity keeps the total copying in proportion to the field's
        // length, even when it arrives in many small pieces.
        if (needed > m_field.capacity())
            m_field.reserve(qMax(needed, 2 * m_field.capacity()));
        m_field += Text.mid(i, j - i);
        // The loop's own increment then lands on the character that stopped the run.
        i = j - 1;
    }
}

void TDelimitedSplitter::Finish()
{
    if (m_delimiter.isNull())
        return;
    // The text was empty or ended in a delimiter. m_field may still hold the previous field, so
    // without this "a," would give a twice instead of a and an empty field.
    if (m_atFieldStart) {
        m_field.clear();
        m_fieldQuoted = false;
    }
    AddField();
}

void SplitDelimited(const QString &Line, QChar Quote, QChar Delimiter, TStrings &List)
{
    if (Delimiter.isNull())
        return;
    QStringList fields;
    TDelimitedSplitter splitter(Quote, Delimiter, fields);
    splitter.Feed(Line);
    splitter.Finish();
    // Cleared only after the splitting, so Line may be one of List's own strings.
    List.Clear();
    for (const QString &field : fields)
        List.Add(field);
}
