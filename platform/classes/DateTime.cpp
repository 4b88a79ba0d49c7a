#include "platform/classes/DateTime.h"
#include "platform/Exception.h"

#include <QVarLengthArray>

#include <array>
#include <cmath>
#include <vector>

namespace {

// The Julian day of 30 December 1899, day 0 of TDateTime.
constexpr qint64 kDayZero = 2415019;
constexpr qint64 kMsPerDay = 86400000;

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The length of the morning/afternoon marker that starts at Format[I], 0 when none does; Kind
// tells which one: 'L' am/pm, 'S' a/p, 'T' ampm (the locale's texts), 'Q' AP/ap, 'A' A/a.
int markerAt(const QString &Format, qsizetype I, char &Kind)
{
    // Every marker begins with an a.
    if (Format.at(I) != QLatin1Char('a') && Format.at(I) != QLatin1Char('A'))
        return 0;
    const QStringView rest = QStringView(Format).mid(I);
    if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
        Kind = 'L';
        return 5;
    }
    if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
        Kind = 'S';
        return 3;
    }
    if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
        Kind = 'T';
        return 4;
    }
    if (rest.startsWith(u"AP") || rest.startsWith(u"ap")) {
        Kind = 'Q';
        return 2;
    }
    if (rest.startsWith(u"A") || rest.startsWith(u"a")) {
        Kind = 'A';
        return 1;
    }
    return 0;
}

bool isFieldLetter(QChar c)
{
    switch (c.unicode()) {
    case 'd': case 'D': case 'M': case 'm': case 'n': case 'N': case 'y': case 'Y': case 'h': case 'H':
    case 's': case 'S': case 'z': case 'Z':
        return true;
    default:
        return false;
    }
}

// A field letter whose case means nothing, in its small form: DD is the day, YYYY the year, SS the
// seconds, ZZZ the milliseconds, NN the minute. M and m (month or minute by their place) and H
// and h (the 24-hour clock whatever the marker) keep their case.
QChar foldedLetter(QChar c)
{
    switch (c.unicode()) {
    case 'D': case 'N': case 'Y': case 'S': case 'Z':
        return c.toLower();
    default:
        return c;
    }
}

// One piece of a format as the walker first reads it, before the month and minute letters are
// told apart.
struct FormatPiece
{
    enum Kind : quint8 { Field, Marker, Literal };
    Kind kind;
    QChar letter;     // of a field, in its folded form
    int count = 0;    // its run length
    char marker = 0;  // the kind of a marker
    QStringView text; // of a marker or a literal
    bool quoted = false; // a literal written in quotes
};

// What a field letter means: 'M' the month, 'm' the minute, otherwise the letter itself. n is
// always the minute. A run of one or two m or M is the minute when the field before it is an hour
// or the field after it the seconds ("hh:mm", "HH:MM", "mm:ss"), the month otherwise
// ("yyyy-mm-dd", "yyyy-MM-dd HH:mm"); longer runs name the month. This is how spreadsheets read
// their formats: a time written "HH:MM" shows its minutes, not the month.
using FormatPieces = QVarLengthArray<FormatPiece, 32>;

QChar fieldMeaning(const FormatPieces &Pieces, qsizetype Index)
{
    const FormatPiece &p = Pieces[Index];
    if (p.letter == QLatin1Char('n'))
        return QLatin1Char('m');
    if (p.letter != QLatin1Char('m') && p.letter != QLatin1Char('M'))
        return p.letter;
    if (p.count > 2)
        return QLatin1Char('M');
    for (qsizetype i = Index; i-- > 0;)
        if (Pieces[i].kind == FormatPiece::Field) {
            if (Pieces[i].letter == QLatin1Char('h') || Pieces[i].letter == QLatin1Char('H'))
                return QLatin1Char('m');
            break;
        }
    for (qsizetype i = Index + 1; i < Pieces.size(); ++i)
        if (Pieces[i].kind == FormatPiece::Field)
            return Pieces[i].letter == QLatin1Char('s') ? QLatin1Char('m') : QLatin1Char('M');
    return QLatin1Char('M');
}

// Walks a format: Field(letter, run length) for each field, with 'M' for a month and 'm' for a
// minute whatever letter the format used (fieldMeaning), Marker(kind, text) for each
// morning/afternoon marker, Literal(text) for everything else; time zones are left out.
// Format read into its pieces, fields grouped by their folded letter; time zones are left out.
void readPieces(const QString &Format, FormatPieces &pieces)
{
    qsizetype i = 0;
    const qsizetype n = Format.size();
    while (i < n) {
        const QChar c = Format.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = Format.indexOf(c, i + 1);
            if (close == i + 1 && c == QLatin1Char('\'')) {
                pieces.push_back({FormatPiece::Literal, {}, 0, 0, QStringView(u"'"), true});
                i += 2;
                continue;
            }
            const qsizetype end = close < 0 ? n : close;
            pieces.push_back({FormatPiece::Literal, {}, 0, 0, QStringView(Format).mid(i + 1, end - i - 1), true});
            i = end + 1;
            continue;
        }
        if (isFieldLetter(c)) {
            const QChar letter = foldedLetter(c);
            qsizetype j = i;
            while (j < n && foldedLetter(Format.at(j)) == letter)
                ++j;
            pieces.push_back({FormatPiece::Field, letter, int(j - i), 0, {}});
            i = j;
            continue;
        }
        char kind = 0;
        if (const int length = markerAt(Format, i, kind)) {
            pieces.push_back({FormatPiece::Marker, {}, 0, kind, QStringView(Format).mid(i, length)});
            i += length;
            continue;
        }
        if (c != QLatin1Char('t'))
            pieces.push_back({FormatPiece::Literal, {}, 0, 0, QStringView(Format).mid(i, 1)});
        ++i;
    }
}

template <class Field, class Marker, class Literal>
void walkFormat(const QString &Format, Field &&field, Marker &&marker, Literal &&literal)
{
    FormatPieces pieces;
    readPieces(Format, pieces);
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const FormatPiece &p = pieces[k];
        switch (p.kind) {
        case FormatPiece::Field:
            field(fieldMeaning(pieces, k), p.count);
            break;
        case FormatPiece::Marker:
            marker(p.marker, p.text);
            break;
        case FormatPiece::Literal:
            literal(p.text);
            break;
        }
    }
}

// Value in decimal, with leading zeros to Width digits, appended to Out: this runs for every field
// of every date an export writes.
template <class Buffer>
void appendPadded(Buffer &Out, int Value, int Width)
{
    if (Value < 0) {
        const QString text = QString::number(Value).rightJustified(Width, QLatin1Char('0'));
        Out.append(reinterpret_cast<const char16_t *>(text.constData()), text.size());
        return;
    }
    char16_t digits[16];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + Value % 10);
        Value /= 10;
    } while (Value > 0);
    for (int i = n; i < Width; ++i)
        Out.append(u'0');
    while (n > 0)
        Out.append(digits[--n]);
}

// The locale's format without its time zone letters (unquoted t) and the blanks they leave.
QString withoutTimeZone(const QString &Format)
{
    QString result;
    bool quoted = false;
    for (QChar c : Format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            result += c;
    }
    return result.trimmed();
}

QString widenedYear(const QString &Format)
{
    QString result;
    qsizetype i = 0;
    while (i < Format.size()) {
        const QChar c = Format.at(i);
        if (c == QLatin1Char('\'')) {
            const qsizetype close = Format.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? Format.size() : close + 1;
            result += Format.mid(i, end - i);
            i = end;
            continue;
        }
        qsizetype j = i;
        while (j < Format.size() && Format.at(j) == c)
            ++j;
        result += (c == QLatin1Char('y') && j - i == 2) ? QStringLiteral("yyyy") : Format.mid(i, j - i);
        i = j;
    }
    return result;
}

} // namespace

// ---- Values ----

TDateTime DatePart(TDateTime Value)
{
    return std::trunc(Value);
}

TDateTime TimePart(TDateTime Value)
{
    return std::fabs(Value - std::trunc(Value));
}

TDateTime ComposeDateTime(TDateTime Date, TDateTime Time)
{
    const TDateTime day = DatePart(Date);
    const TDateTime fraction = TimePart(Time);
    return day < 0 ? day - fraction : day + fraction;
}

TDateTime DateToValue(const QDate &Date)
{
    return Date.isValid() ? TDateTime(Date.toJulianDay() - kDayZero) : 0;
}

TDateTime TimeToValue(const QTime &Time)
{
    return Time.isValid() ? TDateTime(Time.msecsSinceStartOfDay()) / kMsPerDay : 0;
}

TDateTime DateTimeToValue(const QDateTime &DateTime)
{
    return DateTime.isValid() ? ComposeDateTime(DateToValue(DateTime.date()), TimeToValue(DateTime.time())) : 0;
}

QDate ValueToDate(TDateTime Value)
{
    if (!std::isfinite(Value) || std::fabs(Value) > 4e6)
        return {};
    const QDate date = QDate::fromJulianDay(qint64(DatePart(Value)) + kDayZero);
    return date.year() >= 1 && date.year() <= 9999 ? date : QDate();
}

QTime ValueToTime(TDateTime Value)
{
    if (!std::isfinite(Value))
        return QTime(0, 0);
    const qint64 ms = std::min<qint64>(std::llround(TimePart(Value) * kMsPerDay), kMsPerDay - 1);
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime ValueToDateTime(TDateTime Value)
{
    return QDateTime(ValueToDate(Value), ValueToTime(Value));
}

TDateTime Today()
{
    return DateToValue(QDate::currentDate());
}

TDateTime Now()
{
    return DateTimeToValue(QDateTime::currentDateTime());
}

TDateTime CurrentTime()
{
    return TimeToValue(QTime::currentTime());
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Result)
{
    if (Year < 1 || Year > 9999 || !QDate::isValid(Year, Month, Day))
        return false;
    Result = DateToValue(QDate(Year, Month, Day));
    return true;
}

QString DateEncodeErrorText()
{
    return QStringLiteral("Invalid argument to date encode");
}

TDateTime EncodeDate(int Year, int Month, int Day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(Year, Month, Day, result))
        throw EConvertError(DateEncodeErrorText());
    return result;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime &Result)
{
    if (!QTime::isValid(Hour, Min, Sec, MSec))
        return false;
    Result = TimeToValue(QTime(Hour, Min, Sec, MSec));
    return true;
}

// ---- Settings ----

QChar FormatSeparator(const QString &Format, QChar Default)
{
    QChar found;
    walkFormat(
        Format, [](QChar, int) {}, [](char, QStringView) {},
        [&](QStringView text) {
            if (found.isNull() && text.size() == 1 && !text.at(0).isLetter() && !isBlank(text.at(0)))
                found = text.at(0);
        });
    return found.isNull() ? Default : found;
}

TFormatSettings TFormatSettings::FromLocale(const QLocale &Locale)
{
    TFormatSettings s;
    const QString point = Locale.decimalPoint();
    const QString group = Locale.groupSeparator();
    s.DecimalSeparator = point.isEmpty() ? QLatin1Char('.') : point.at(0);
    s.ThousandSeparator = group.isEmpty() ? QLatin1Char(',') : group.at(0);
    s.ShortDateFormat = widenedYear(Locale.dateFormat(QLocale::ShortFormat));
    s.LongDateFormat = Locale.dateFormat(QLocale::LongFormat);
    s.ShortTimeFormat = withoutTimeZone(Locale.timeFormat(QLocale::ShortFormat));
    s.DateSeparator = FormatSeparator(s.ShortDateFormat, QLatin1Char('/'));
    s.LongTimeFormat = withoutTimeZone(Locale.timeFormat(QLocale::LongFormat));
    s.TimeSeparator = FormatSeparator(s.LongTimeFormat, QLatin1Char(':'));
    s.TimeAMString = Locale.amText();
    s.TimePMString = Locale.pmText();
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames << Locale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames << Locale.monthName(m, QLocale::LongFormat);
        s.ShortMonthNamesStandalone << Locale.standaloneMonthName(m, QLocale::ShortFormat);
        s.LongMonthNamesStandalone << Locale.standaloneMonthName(m, QLocale::LongFormat);
    }
    for (int d = 1; d <= 7; ++d) {
        s.ShortDayNames << Locale.dayName(d, QLocale::ShortFormat);
        s.LongDayNames << Locale.dayName(d, QLocale::LongFormat);
    }
    return s;
}

TFormatSettings TFormatSettings::Current()
{
    return FromLocale(QLocale());
}

TFormatSettings TFormatSettings::WithDateFormat(const QString &Format) const
{
    TFormatSettings s = *this;
    s.ShortDateFormat = Format;
    s.DateSeparator = FormatSeparator(Format, DateSeparator);
    return s;
}

TFormatSettings TFormatSettings::WithTimeFormat(const QString &Format) const
{
    TFormatSettings s = *this;
    s.LongTimeFormat = Format;
    s.TimeSeparator = FormatSeparator(Format, TimeSeparator);
    return s;
}

// ---- Writing ----

namespace {

// A format read into its parts once: an export writes every date of a column by the same one.
struct DateFormatPart
{
    enum Kind : quint8 { Field, Marker, Literal };
    Kind kind = Literal;
    char16_t letter = 0; // of a field
    char marker = 0;     // the kind of a marker
    bool upper = false;  // a marker written in capitals
    int count = 0;       // the run length of a field
    QString text;        // a literal
};

struct CompiledDateFormat
{
    QString format;
    bool twelveHour = false;
    std::vector<DateFormatPart> parts;
    // The part a fraction of the seconds follows: the last seconds field of a format that shows
    // no milliseconds itself; -1 when there is none.
    int fractionAfter = -1;
};

const CompiledDateFormat &compiledDateFormat(const QString &Format)
{
    // The few formats in use (a date column's and a date-time column's) taken in turn.
    thread_local std::array<CompiledDateFormat, 8> cache;
    thread_local std::array<bool, 8> used{};
    thread_local size_t next = 0;
    for (size_t i = 0; i < cache.size(); ++i)
        if (used[i] && cache[i].format == Format)
            return cache[i];
    CompiledDateFormat &f = cache[next];
    used[next] = true;
    next = (next + 1) % cache.size();
    f.format = Format;
    f.twelveHour = false;
    f.parts.clear();
    walkFormat(
        Format,
        [&](QChar c, int count) {
            DateFormatPart p;
            p.kind = DateFormatPart::Field;
            p.letter = c.unicode();
            p.count = count;
            f.parts.push_back(std::move(p));
        },
        [&](char kind, QStringView text) {
            DateFormatPart p;
            p.kind = DateFormatPart::Marker;
            p.marker = kind;
            p.upper = text.at(0).isUpper();
            f.parts.push_back(std::move(p));
            f.twelveHour = true;
        },
        [&](QStringView text) {
            // Neighbouring literals become one.
            if (!f.parts.empty() && f.parts.back().kind == DateFormatPart::Literal) {
                f.parts.back().text += text;
                return;
            }
            DateFormatPart p;
            p.text = text.toString();
            f.parts.push_back(std::move(p));
        });
    f.fractionAfter = -1;
    for (size_t i = 0; i < f.parts.size(); ++i) {
        if (f.parts[i].kind != DateFormatPart::Field)
            continue;
        if (f.parts[i].letter == 'z') {
            f.fractionAfter = -1;
            break;
        }
        if (f.parts[i].letter == 's')
            f.fractionAfter = int(i);
    }
    return f;
}

} // namespace

QString FormatDateTime(const QString &Format, TDateTime Value, const TFormatSettings &Settings,
                       const QString &SecondFraction)
{
    const CompiledDateFormat &compiled = compiledDateFormat(Format);
    const QDate date = ValueToDate(Value);
    const QTime time = ValueToTime(Value);
    // What QDate and QTime give for an invalid value: zero and -1.
    int year = 0, month = 0, day = 0;
    if (date.isValid())
        date.getDate(&year, &month, &day);
    const int ms = time.isValid() ? time.msecsSinceStartOfDay() : -1;
    const int hour = ms < 0 ? -1 : ms / 3600000, minute = ms < 0 ? -1 : ms / 60000 % 60,
              second = ms < 0 ? -1 : ms / 1000 % 60, msec = ms < 0 ? -1 : ms % 1000;
    const bool afternoon = hour >= 12;
    const auto name = [](const QStringList &Names, int Index) {
        return Index >= 0 && Index < Names.size() ? Names.at(Index) : QString();
    };
    // Gathered in place and made a string once.
    QVarLengthArray<char16_t, 128> result;
    const auto put = [&result](const QString &Text) {
        result.append(reinterpret_cast<const char16_t *>(Text.constData()), Text.size());
    };
    for (const DateFormatPart &part : compiled.parts) {
        const int count = part.count;
        switch (part.kind) {
        case DateFormatPart::Literal:
            put(part.text);
            break;
        case DateFormatPart::Field:
            switch (part.letter) {
            case 'd':
                if (count <= 2)
                    appendPadded(result, day, count);
                else
                    put(name(count == 3 ? Settings.ShortDayNames : Settings.LongDayNames, date.dayOfWeek() - 1));
                break;
            case 'M':
                if (count <= 2)
                    appendPadded(result, month, count);
                else
                    put(name(count == 3 ? Settings.ShortMonthNames : Settings.LongMonthNames, month - 1));
                break;
            case 'y':
                if (count == 2)
                    appendPadded(result, year % 100, 2);
                else
                    appendPadded(result, year, count == 4 ? 4 : 1);
                break;
            case 'h': {
                int h = hour;
                if (compiled.twelveHour) {
                    h %= 12;
                    if (h == 0)
                        h = 12;
                }
                appendPadded(result, h, std::min(count, 2));
                break;
            }
            case 'H':
                appendPadded(result, hour, std::min(count, 2));
                break;
            case 'm':
                appendPadded(result, minute, std::min(count, 2));
                break;
            case 's':
                appendPadded(result, second, std::min(count, 2));
                if (!SecondFraction.isEmpty() && &part - compiled.parts.data() == compiled.fractionAfter) {
                    result.append(u'.');
                    put(SecondFraction);
                }
                break;
            case 'z':
                appendPadded(result, msec, count >= 3 ? 3 : 1);
                break;
            }
            break;
        case DateFormatPart::Marker: {
            const bool upper = part.upper;
            switch (part.marker) {
            case 'L':
                put(afternoon ? (upper ? QStringLiteral("PM") : QStringLiteral("pm"))
                              : (upper ? QStringLiteral("AM") : QStringLiteral("am")));
                break;
            case 'S':
                put(afternoon ? (upper ? QStringLiteral("P") : QStringLiteral("p"))
                              : (upper ? QStringLiteral("A") : QStringLiteral("a")));
                break;
            case 'T':
                put(afternoon ? Settings.TimePMString : Settings.TimeAMString);
                break;
            default: {
                const QString marker = afternoon ? Settings.TimePMString : Settings.TimeAMString;
                put(upper ? marker.toUpper() : marker.toLower());
                break;
            }
            }
            break;
        }
        }
    }
    return QString(reinterpret_cast<const QChar *>(result.constData()), result.size());
}

int SecondFractionField(const QString &Format)
{
    const CompiledDateFormat &compiled = compiledDateFormat(Format);
    if (compiled.fractionAfter < 0)
        return -1;
    int field = 0;
    for (int i = 0; i < compiled.fractionAfter; ++i)
        field += compiled.parts[size_t(i)].kind == DateFormatPart::Field;
    return field;
}

void WalkDateTimeFormat(const QString &Format, const std::function<void(QChar, int)> &Field,
                        const std::function<void(char, const QString &)> &Marker,
                        const std::function<void(const QString &)> &Literal)
{
    // The walker hands out views into Format; the public form takes strings.
    walkFormat(
        Format, Field, [&](char Kind, QStringView Text) { Marker(Kind, Text.toString()); },
        [&](QStringView Text) { Literal(Text.toString()); });
}

QString UnreadableFormatLetters(const QString &Format)
{
    FormatPieces pieces;
    readPieces(Format, pieces);
    QString letters;
    for (const FormatPiece &p : pieces)
        if (p.kind == FormatPiece::Literal && !p.quoted)
            for (QChar c : p.text)
                if (c.isLetter() && !letters.contains(c))
                    letters += c;
    return letters;
}

// ---- Reading ----

namespace {

// Names compare without a trailing abbreviation dot.
QString bareName(const QString &Name)
{
    QString name = Name.trimmed();
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

// The month (1 to 12) that Word names exactly in one of the lists, 0 when none.
int monthNamedExactly(const QString &Word, const QStringList &A, const QStringList &B)
{
    const QString word = bareName(Word);
    for (int m = 0; m < 12; ++m)
        if (word.compare(bareName(A.value(m)), Qt::CaseInsensitive) == 0 ||
            word.compare(bareName(B.value(m)), Qt::CaseInsensitive) == 0)
            return m + 1;
    return 0;
}

} // namespace

int MonthOfShortName(const QString &Word, const TFormatSettings &Settings)
{
    return monthNamedExactly(Word, Settings.ShortMonthNames, Settings.ShortMonthNamesStandalone);
}

int MonthOfLongName(const QString &Word, const TFormatSettings &Settings)
{
    const QStringList &a = Settings.LongMonthNames, &b = Settings.LongMonthNamesStandalone;
    if (const int month = monthNamedExactly(Word, a, b))
        return month;
    const QString word = bareName(Word);
    if (word.isEmpty())
        return 0;
    int found = 0;
    for (int m = 0; m < 12; ++m) {
        if (a.value(m).startsWith(word, Qt::CaseInsensitive) || b.value(m).startsWith(word, Qt::CaseInsensitive)) {
            if (found != 0)
                return 0;
            found = m + 1;
        }
    }
    return found;
}

bool TryStrToTime(const QString &S, TDateTime &Result, const TFormatSettings &Settings)
{
    // Separators: the time separator, ':' and the literals of the long time format.
    QString separators = QString(Settings.TimeSeparator) + QLatin1Char(':');
    walkFormat(
        Settings.LongTimeFormat, [](QChar, int) {}, [](char, QStringView) {},
        [&](QStringView text) {
            for (QChar c : text)
                if (!isBlank(c))
                    separators += c;
        });
    const QString markers[] = {Settings.TimeAMString, Settings.TimePMString, QStringLiteral("AM"),
                               QStringLiteral("PM"), QStringLiteral("A"), QStringLiteral("P")};

    int numbers[3] = {0, 0, 0};
    int count = 0;
    int marker = -1; // 0 morning, 1 afternoon
    bool separated = true;
    bool openSeparator = false; // the last separator needs a number after it
    qsizetype i = 0;
    const qsizetype n = S.size();
    while (i < n) {
        const QChar c = S.at(i);
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (c.isDigit()) {
            if (!separated || count == 3)
                return false;
            qsizetype j = i;
            while (j < n && S.at(j).isDigit())
                ++j;
            if (j - i > 2)
                return false;
            numbers[count++] = S.mid(i, j - i).toInt();
            separated = false;
            openSeparator = false;
            i = j;
            continue;
        }
        int matched = -1;
        for (int m = 0; m < 6 && matched < 0; ++m)
            if (!markers[m].isEmpty() && QStringView(S).mid(i).startsWith(markers[m], Qt::CaseInsensitive))
                matched = m;
        if (matched >= 0) {
            if (marker >= 0)
                return false;
            marker = matched % 2;
            i += markers[matched].size();
            continue;
        }
        if (separators.contains(c) && count > 0 && !separated) {
            // A literal of the format that is a letter (an hour or minute mark) may end the text.
            separated = true;
            openSeparator = !c.isLetter();
            ++i;
            continue;
        }
        return false;
    }
    // A separator must be followed by a number; hours alone need a marker.
    if (count == 0 || openSeparator || (count == 1 && marker < 0))
        return false;
    int hour = numbers[0];
    if (marker >= 0) {
        if (hour > 12)
            return false;
        if (marker == 1 && hour < 12)
            hour += 12;
        else if (marker == 0 && hour == 12)
            hour = 0;
    }
    return TryEncodeTime(hour, numbers[1], numbers[2], 0, Result);
}
