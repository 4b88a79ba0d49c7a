#include "platform/classes/FloatFormat.h"
#include "platform/classes/Locale.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// Doubles carry 15 decimal digits that survive a round trip; more only show the binary value.
constexpr int kMaxDigits = 15;
// A number's text that is its value exactly: a picture may write zeros past its last digit.
constexpr int kAllHeld = std::numeric_limits<int>::max();

// |Value| as decimal digits: |Value| = 0.Digits x 10^Exponent (Exponent is the number of integer
// digits).
struct Decimal {
    QString Digits;
    int Exponent = 0;
};

// Keeps the first Keep digits, rounding half up on the decimal digits (a carry adds a digit in
// front); Keep below 0 leaves nothing.
void roundAt(Decimal &D, int Keep)
{
    if (Keep >= D.Digits.size())
        return;
    if (Keep < 0) {
        D.Digits = QStringLiteral("0");
        D.Exponent = 1;
        return;
    }
    const bool up = D.Digits.at(Keep) >= QLatin1Char('5');
    D.Digits.truncate(Keep);
    if (!up)
        return;
    int i = Keep - 1;
    while (i >= 0 && D.Digits.at(i) == QLatin1Char('9'))
        D.Digits[i--] = QLatin1Char('0');
    if (i >= 0) {
        D.Digits[i] = QChar(D.Digits.at(i).unicode() + 1);
    } else {
        D.Digits.prepend(QLatin1Char('1'));
        ++D.Exponent;
    }
}

// |Value| with Significant digits (at most 15): the binary value's 17 digits are rounded to 15
// first, as the class library does, so that 2.345 reads as 2.345 and not 2.34499...
Decimal decimalOf(double Value, int Significant)
{
    Decimal d;
    if (Value == 0) {
        d.Digits = QString(std::clamp(Significant, 1, kMaxDigits), QLatin1Char('0'));
        d.Exponent = 1;
        return d;
    }
    const QString text = QString::number(std::fabs(Value), 'e', 16);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    d.Digits = text.left(e).remove(QLatin1Char('.'));
    d.Exponent = text.mid(e + 1).toInt() + 1;
    roundAt(d, kMaxDigits);
    roundAt(d, std::clamp(Significant, 1, kMaxDigits));
    return d;
}

// The integer and fraction digits of D with Decimals fraction digits.
void fixedDigitsOf(Decimal d, int Decimals, QString &IntPart, QString &FracPart)
{
    const int exponent = d.Exponent;
    roundAt(d, exponent + Decimals);
    const auto digit = [&d](int Index) {
        return Index >= 0 && Index < d.Digits.size() ? d.Digits.at(Index) : QLatin1Char('0');
    };
    const int count = int(d.Digits.size());
    if (d.Exponent <= 0) {
        IntPart = QStringLiteral("0");
    } else if (d.Exponent <= count) {
        IntPart = d.Digits.left(d.Exponent);
    } else {
        IntPart = d.Digits;
        IntPart.append(QString(d.Exponent - count, QLatin1Char('0')));
    }
    FracPart.clear();
    if (Decimals > 0) {
        FracPart.reserve(Decimals);
        for (int p = 0; p < Decimals; ++p)
            FracPart += digit(d.Exponent + p);
    }
}

// The same for |Value|, from no more than Precision significant digits.
void fixedDigits(double Value, int Precision, int Decimals, QString &IntPart, QString &FracPart)
{
    fixedDigitsOf(decimalOf(Value, Precision), Decimals, IntPart, FracPart);
}

// The integer digits with the locale's thousand separator between groups of three, appended.
void appendGrouped(QString &Out, QStringView IntPart)
{
    const qsizetype n = IntPart.size();
    if (n <= 3) {
        Out += IntPart;
        return;
    }
    // Written in place: this runs for every number of an export.
    const char16_t separator = ThousandSeparator().unicode();
    const qsizetype start = Out.size();
    Out.resize(start + n + (n - 1) / 3);
    char16_t *out = reinterpret_cast<char16_t *>(Out.data()) + start;
    const char16_t *in = reinterpret_cast<const char16_t *>(IntPart.data());
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            *out++ = separator;
        *out++ = in[i];
    }
}

QString grouped(const QString &IntPart)
{
    if (IntPart.size() <= 3)
        return IntPart;
    QString result;
    result.reserve(IntPart.size() + IntPart.size() / 3);
    appendGrouped(result, IntPart);
    return result;
}

bool allZero(const QString &Digits)
{
    return std::all_of(Digits.begin(), Digits.end(), [](QChar c) { return !c.isDigit() || c == QLatin1Char('0'); });
}

QString exponentText(int Exponent, int MinDigits, bool AlwaysSign)
{
    const QString sign = Exponent < 0 ? QStringLiteral("-") : AlwaysSign ? QStringLiteral("+") : QString();
    return sign + QString::number(std::abs(Exponent)).rightJustified(MinDigits, QLatin1Char('0'));
}

QString specialText(double Value)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString generalText(double Value, int Precision, int Digits)
{
    if (Value == 0)
        return QStringLiteral("0");
    Decimal d = decimalOf(Value, Precision);
    while (d.Digits.size() > 1 && d.Digits.endsWith(QLatin1Char('0')))
        d.Digits.chop(1);
    const QString sign = Value < 0 ? QStringLiteral("-") : QString();
    const QString point = QString(DecimalSeparator());
    if (d.Exponent > Precision || d.Exponent < -4) {
        QString mantissa = d.Digits.left(1);
        if (d.Digits.size() > 1)
            mantissa += point + d.Digits.mid(1);
        return sign + mantissa + QLatin1Char('E') + exponentText(d.Exponent - 1, std::clamp(Digits, 0, 4), true);
    }
    QString intPart, fracPart;
    fixedDigits(Value, Precision, std::max<int>(0, int(d.Digits.size()) - d.Exponent), intPart, fracPart);
    return sign + intPart + (fracPart.isEmpty() ? QString() : point + fracPart);
}

} // namespace

QString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits)
{
    if (!std::isfinite(Value))
        return specialText(Value);
    Precision = std::clamp(Precision, 2, 18);
    const int precision = std::min(Precision, kMaxDigits);
    const QString point = QString(DecimalSeparator());
    switch (Format) {
    case ffGeneral:
        return generalText(Value, precision, Digits);
    case ffExponent: {
        const Decimal d = decimalOf(Value, precision);
        const QString sign = Value < 0 ? QStringLiteral("-") : QString();
        const int exponent = Value == 0 ? 0 : d.Exponent - 1;
        return sign + d.Digits.left(1) + point + d.Digits.mid(1) + QLatin1Char('E') +
               exponentText(exponent, std::clamp(Digits, 0, 4), true);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        if (Value != 0 && decimalOf(Value, precision).Exponent > precision)
            return generalText(Value, precision, 2);
        const int decimals = std::clamp(Digits, 0, 18);
        QString intPart, fracPart;
        fixedDigits(Value, precision, decimals, intPart, fracPart);
        if (Format == ffCurrency) {
            const double rounded = (intPart + QLatin1Char('.') + fracPart).toDouble();
            const QLocale locale;
            return locale.toCurrencyString(Value < 0 ? -rounded : rounded, locale.currencySymbol(), decimals);
        }
        const QString sign = Value < 0 && !allZero(intPart + fracPart) ? QStringLiteral("-") : QString();
        return sign + (Format == ffNumber ? grouped(intPart) : intPart) +
               (fracPart.isEmpty() ? QString() : point + fracPart);
    }
    }
    return QString();
}

QString FloatToStr(double Value)
{
    return FloatToStrF(Value, ffGeneral, 15, 0);
}

// ---- Pictures ----

namespace {

// One section of a picture, read once.
struct Picture {
    struct Item {
        enum Kind { Literal, IntDigit, Point, FracDigit, Exponent } kind;
        QString text; // the literal; for an exponent its sign letter and "+" or "-"
        QChar placeholder;
    };
    std::vector<Item> items;
    int intCount = 0;   // integer placeholders
    int intZeros = 0;   // integer digits always written
    int fracCount = 0;  // fraction placeholders
    int fracZeros = 0;  // fraction digits always written
    bool grouping = false;
    bool exponent = false;
    int exponentDigits = 0;
    bool exponentAlwaysSign = false;
    // Only digit placeholders, integer ones first: the picture writes the digits whole, grouped
    // or not, and the fraction after the separator.
    bool plain = false;
};

Picture readPicture(const QString &Section)
{
    Picture p;
    bool afterPoint = false;
    int firstIntZero = -1;
    qsizetype i = 0;
    const qsizetype n = Section.size();
    while (i < n) {
        const QChar c = Section.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = Section.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n : close;
            p.items.push_back({Picture::Item::Literal, Section.mid(i + 1, end - i - 1), {}});
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++p.fracCount;
                if (c == QLatin1Char('0'))
                    p.fracZeros = p.fracCount;
                p.items.push_back({Picture::Item::FracDigit, {}, c});
            } else {
                if (c == QLatin1Char('0') && firstIntZero < 0)
                    firstIntZero = p.intCount;
                ++p.intCount;
                p.items.push_back({Picture::Item::IntDigit, {}, c});
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('.') && !afterPoint && !p.exponent) {
            afterPoint = true;
            p.items.push_back({Picture::Item::Point, {}, {}});
            ++i;
            continue;
        }
        if (c == QLatin1Char(',') && !afterPoint) {
            p.grouping = true;
            ++i;
            continue;
        }
        if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !p.exponent && i + 1 < n &&
            (Section.at(i + 1) == QLatin1Char('+') || Section.at(i + 1) == QLatin1Char('-'))) {
            p.exponent = true;
            p.exponentAlwaysSign = Section.at(i + 1) == QLatin1Char('+');
            i += 2;
            while (i < n && Section.at(i) == QLatin1Char('0')) {
                ++p.exponentDigits;
                ++i;
            }
            p.items.push_back({Picture::Item::Exponent, QString(c), {}});
            continue;
        }
        p.items.push_back({Picture::Item::Literal, QString(c), {}});
        ++i;
    }
    p.intZeros = firstIntZero < 0 ? 0 : p.intCount - firstIntZero;
    p.plain = p.intCount > 0 && !p.exponent && std::is_sorted(p.items.begin(), p.items.end(), [](const auto &a, const auto &b) {
                  return a.kind < b.kind;
              }) && std::none_of(p.items.begin(), p.items.end(), [](const auto &item) {
                  return item.kind == Picture::Item::Literal;
              });
    return p;
}

// Magnitude: the value's digits without leading zeros (or only zeros for 0). Held: how many
// significant digits of Magnitude are the value's; the picture writes no fraction place past them.
QString writePicture(const Picture &P, Decimal Magnitude, int Held = kAllHeld)
{
    int exponent = 0;
    const int integerDigits = std::max(1, P.intCount);
    if (P.exponent && !allZero(Magnitude.Digits)) {
        // The first digit is not 0: shift the point so that integerDigits digits stand before it.
        exponent = Magnitude.Exponent - integerDigits;
        Magnitude.Exponent = integerDigits;
    }
    // The places after the point that the value's digits reach.
    const auto fracCountOf = [&P, Held](const Decimal &M) {
        return Held == kAllHeld ? P.fracCount : std::clamp(Held - M.Exponent, 0, P.fracCount);
    };
    int fracCount = fracCountOf(Magnitude);
    QString intPart, fracPart;
    fixedDigitsOf(Magnitude, fracCount, intPart, fracPart);
    if (P.exponent && intPart.size() > integerDigits) {
        // Rounding carried into a new digit (9.99 -> 10.0): one place further.
        ++exponent;
        --Magnitude.Exponent;
        fracCount = fracCountOf(Magnitude);
        fixedDigitsOf(Magnitude, fracCount, intPart, fracPart);
    }
    const int fracZeros = std::min(P.fracZeros, fracCount);
    qsizetype leadingZeros = 0;
    while (leadingZeros < intPart.size() && intPart.at(leadingZeros) == QLatin1Char('0'))
        ++leadingZeros;
    intPart.remove(0, leadingZeros);
    if (intPart.size() < P.intZeros)
        intPart = intPart.rightJustified(P.intZeros, QLatin1Char('0'));
    while (fracPart.size() > fracZeros && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    if (P.plain) {
        if (fracPart.isEmpty() && (!P.grouping || intPart.size() <= 3))
            return intPart;
        QString result;
        result.reserve(intPart.size() + intPart.size() / 3 + 1 + fracPart.size());
        if (P.grouping)
            appendGrouped(result, intPart);
        else
            result += intPart;
        if (!fracPart.isEmpty())
            result.append(DecimalSeparator()).append(fracPart);
        return result;
    }

    QString result;
    result.reserve(intPart.size() + intPart.size() / 3 + fracPart.size() + qsizetype(P.items.size()) + 2);
    int intIndex = 0;
    int fracIndex = 0;
    const int extra = std::max<int>(0, int(intPart.size()) - P.intCount);
    for (const Picture::Item &item : P.items) {
        switch (item.kind) {
        case Picture::Item::Literal:
            result += item.text;
            break;
        case Picture::Item::IntDigit: {
            if (P.grouping) {
                if (intIndex == 0)
                    result += grouped(intPart);
            } else {
                if (intIndex == 0)
                    result += intPart.left(extra);
                // Placeholder j stands for the digit P.intCount - 1 - j places from the point.
                const int fromRight = P.intCount - 1 - intIndex;
                const qsizetype at = intPart.size() - 1 - fromRight;
                if (at >= 0 && at < intPart.size())
                    result += intPart.at(at);
            }
            ++intIndex;
            break;
        }
        case Picture::Item::Point:
            if (P.intCount == 0)
                result += intPart;
            if (!fracPart.isEmpty())
                result += DecimalSeparator();
            break;
        case Picture::Item::FracDigit:
            if (fracIndex < fracPart.size())
                result += fracPart.at(fracIndex);
            ++fracIndex;
            break;
        case Picture::Item::Exponent:
            result += item.text + exponentText(exponent, P.exponentDigits, P.exponentAlwaysSign);
            break;
        }
    }
    return result;
}

QStringList sectionsOf(const QString &Format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : Format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// The sections of a picture, each read; empty sections stay unread.
struct Sections {
    std::vector<Picture> pictures;
    std::vector<bool> empty;
};

// A picture is read once: exports format every cell of a column by the same one.
const Sections &sectionsRead(const QString &Format)
{
    thread_local QHash<QString, Sections> cache;
    const auto found = cache.constFind(Format);
    if (found != cache.constEnd())
        return *found;
    if (cache.size() >= 256)
        cache.clear();
    Sections read;
    for (const QString &section : sectionsOf(Format)) {
        read.pictures.push_back(readPicture(section));
        read.empty.push_back(section.isEmpty());
    }
    return *cache.insert(Format, std::move(read));
}

// A value by a picture of up to three sections, given as its sign and magnitude (of which Held
// significant digits are the value's).
QString formatPicture(const QString &Format, bool Negative, const Decimal &Magnitude, int Held = kAllHeld)
{
    const Sections &sections = sectionsRead(Format);
    const size_t count = sections.pictures.size();
    if (count >= 3 && !sections.empty[2] && allZero(Magnitude.Digits))
        return writePicture(sections.pictures[2], Magnitude);
    if (Negative && count >= 2 && !sections.empty[1])
        return writePicture(sections.pictures[1], Magnitude, Held);
    const QString text = writePicture(sections.pictures[0], Magnitude, Held);
    return Negative && !allZero(text) ? QLatin1Char('-') + text : text;
}

// Reads "[+|-]digits[.digits]" (at least one digit) into a sign and normalised digits.
bool readDecimalText(const QString &Text, bool &Negative, Decimal &D)
{
    qsizetype i = 0;
    const qsizetype n = Text.size();
    Negative = false;
    if (i < n && (Text.at(i) == QLatin1Char('-') || Text.at(i) == QLatin1Char('+')))
        Negative = Text.at(i++) == QLatin1Char('-');
    const auto asciiDigit = [&Text](qsizetype At) {
        const char16_t c = Text.at(At).unicode();
        return c >= u'0' && c <= u'9';
    };
    const qsizetype intStart = i;
    while (i < n && asciiDigit(i))
        ++i;
    const QStringView intDigits = QStringView(Text).mid(intStart, i - intStart);
    QStringView fracDigits;
    if (i < n && Text.at(i) == QLatin1Char('.')) {
        const qsizetype fracStart = ++i;
        while (i < n && asciiDigit(i))
            ++i;
        fracDigits = QStringView(Text).mid(fracStart, i - fracStart);
    }
    if (i != n || (intDigits.isEmpty() && fracDigits.isEmpty()))
        return false;
    QString digits;
    digits.reserve(intDigits.size() + fracDigits.size());
    digits.append(intDigits).append(fracDigits);
    int exponent = int(intDigits.size());
    qsizetype lead = 0;
    while (lead < digits.size() - 1 && digits.at(lead) == QLatin1Char('0'))
        ++lead;
    digits.remove(0, lead);
    exponent -= int(lead);
    if (allZero(digits)) {
        digits = QStringLiteral("0");
        exponent = 1;
    }
    D.Digits = digits;
    D.Exponent = exponent;
    return true;
}

// A decimal text ("[+|-]digits[.digits]") by a one-section plain picture, the common case of an
// export, written straight from its digits: the same text as formatPicture gives (the fraction
// rounded half up on its decimal digits). False when the text or the picture is of another kind.
bool plainNumber(const QString &Format, const QString &Number, QString &Result)
{
    const Sections &sections = sectionsRead(Format);
    if (sections.pictures.size() != 1 || !sections.pictures[0].plain)
        return false;
    const Picture &p = sections.pictures[0];
    const qsizetype n = Number.size();
    const QChar *text = Number.constData();
    const auto isDigit = [text](qsizetype At) { return text[At].unicode() >= u'0' && text[At].unicode() <= u'9'; };
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    const qsizetype intStart = i;
    while (i < n && isDigit(i))
        ++i;
    const qsizetype intEnd = i;
    qsizetype fracStart = i, fracEnd = i;
    if (i < n && text[i] == QLatin1Char('.')) {
        fracStart = ++i;
        while (i < n && isDigit(i))
            ++i;
        fracEnd = i;
    }
    if (i != n || intEnd == intStart)
        return false;

    // The integer digits without leading zeros and the fraction cut to the picture's places, in one
    // buffer, rounded at the first digit cut off.
    qsizetype first = intStart;
    while (first < intEnd && text[first] == QLatin1Char('0'))
        ++first;
    const qsizetype fracCount = p.fracCount;
    char16_t digits[128];
    const qsizetype intCount = intEnd - first;
    if (intCount + fracCount + 1 > qsizetype(std::size(digits)))
        return false;
    char16_t *d = digits + 1; // room for a carry
    for (qsizetype k = 0; k < intCount; ++k)
        d[k] = text[first + k].unicode();
    for (qsizetype k = 0; k < fracCount; ++k)
        d[intCount + k] = fracStart + k < fracEnd ? text[fracStart + k].unicode() : u'0';
    qsizetype count = intCount + fracCount;
    qsizetype intDigits = intCount;
    if (fracStart + fracCount < fracEnd && text[fracStart + fracCount].unicode() >= u'5') {
        qsizetype k = count - 1;
        while (k >= 0 && d[k] == u'9')
            d[k--] = u'0';
        if (k >= 0) {
            ++d[k];
        } else {
            --d;
            d[0] = u'1';
            ++count;
            ++intDigits;
        }
    }
    // Leading zeros a carry left behind do not arise; those of the picture come back.
    QStringView intPart(d, intDigits);
    qsizetype fracKept = fracCount;
    while (fracKept > p.fracZeros && d[intDigits + fracKept - 1] == u'0')
        --fracKept;
    bool zero = true;
    for (qsizetype k = 0; k < intDigits + fracKept && zero; ++k)
        zero = d[k] == u'0';
    Result.clear();
    Result.reserve(2 + std::max<qsizetype>(intDigits, p.intZeros) * 4 / 3 + fracKept);
    if (negative && !zero)
        Result += QLatin1Char('-');
    QString padded;
    if (intPart.size() < p.intZeros) {
        padded = QString(p.intZeros - intPart.size(), QLatin1Char('0')).append(intPart);
        intPart = padded;
    }
    if (p.grouping)
        appendGrouped(Result, intPart);
    else
        Result += intPart;
    if (fracKept > 0)
        Result.append(DecimalSeparator()).append(QStringView(d + intDigits, fracKept));
    return true;
}

// Reads "[+|-]digits[.digits][(e|E)[+|-]digits]" into a sign and normalised digits.
bool readNumberText(QStringView Text, bool &Negative, Decimal &D)
{
    qsizetype e = Text.indexOf(QLatin1Char('e'));
    if (e < 0)
        e = Text.indexOf(QLatin1Char('E'));
    if (e < 0)
        return readDecimalText(Text.toString(), Negative, D);
    bool ok = false;
    const int power = Text.mid(e + 1).toInt(&ok);
    if (!ok || !readDecimalText(Text.left(e).toString(), Negative, D))
        return false;
    if (!allZero(D.Digits))
        D.Exponent += power;
    return true;
}

// "d.dddE+x": every significant digit, the locale's decimal separator.
QString exponentForm(bool Negative, Decimal D)
{
    while (D.Digits.size() > 1 && D.Digits.endsWith(QLatin1Char('0')))
        D.Digits.chop(1);
    QString text = Negative ? QStringLiteral("-") : QString();
    text += D.Digits.at(0);
    if (D.Digits.size() > 1)
        text.append(DecimalSeparator()).append(QStringView(D.Digits).mid(1));
    return text + QLatin1Char('E') + exponentText(D.Exponent - 1, 0, true);
}

// How FormatDisplayFloat shows a number: its text, and whether that is the exponent form; else
// the picture's with no fraction place past Held significant digits of Magnitude.
struct DisplayFloat {
    QString Text;
    bool ExponentForm = false;
    bool Negative = false;
    Decimal Magnitude;
    int Held = kAllHeld;
};

bool displayFloat(const QString &Format, const QString &Number, int Width, TNumberDigits Digits, DisplayFloat &Out)
{
    const QString t = Number.trimmed();
    if (!readNumberText(t, Out.Negative, Out.Magnitude))
        return false;
    if (Format.isEmpty()) {
        Out.Text = Number;
        return true;
    }
    const Decimal &magnitude = Out.Magnitude;
    const bool zero = allZero(magnitude.Digits);
    // The significant digits of the text that are the value's. A rounded text (a FLOAT's) holds
    // the digits it shows, its integer places within the rounding, and no place past its last
    // digit: the server ends it there ("0.1", "123457"), and a zero the picture added would be the
    // view's, not the server's. An exact text (a DOUBLE's, a DECIMAL's) holds every place.
    int &held = Out.Held;
    if (Digits.Significant > 0) {
        qsizetype shown = magnitude.Digits.size();
        while (shown > 1 && magnitude.Digits.at(shown - 1) == QLatin1Char('0'))
            --shown;
        held = std::min(Digits.Significant, std::max(int(shown), magnitude.Exponent));
    }
    if (!zero && Digits.Decimals >= 0)
        held = std::min(held, magnitude.Exponent + Digits.Decimals);
    const auto exponent = [&] {
        Out.ExponentForm = true;
        Out.Text = exponentForm(Out.Negative, magnitude);
        return true;
    };
    if (held < magnitude.Exponent) {
        // Integer places the text does not hold ("16777200" of a FLOAT holding 16777216): a
        // picture without an exponent would write zeros in place of digits.
        const Sections &sections = sectionsRead(Format);
        if (std::none_of(sections.pictures.begin(), sections.pictures.end(), [](const Picture &P) { return P.exponent; }))
            return exponent();
    }
    if (held != kAllHeld || !plainNumber(Format, t, Out.Text))
        Out.Text = formatPicture(Format, Out.Negative, magnitude, held);
    if (!zero && (allZero(Out.Text) || (Width > 0 && Out.Text.size() > Width)))
        return exponent();
    return true;
}

// Section with no fraction placeholder past the first Places (nor the point without any).
QString cutFraction(const QString &Section, int Places)
{
    QString out;
    bool afterPoint = false, exponent = false, intDigits = false;
    int places = 0;
    const qsizetype n = Section.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Section.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = Section.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n - 1 : close;
            out += QStringView(Section).mid(i, end - i + 1);
            i = end;
            continue;
        }
        if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && afterPoint) {
            if (places++ < Places)
                out += c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            intDigits = true;
        } else if (c == QLatin1Char('.') && !afterPoint && !exponent) {
            afterPoint = true;
            // A picture of no integer placeholder writes the integer digits at its point.
            if (Places == 0 && !intDigits)
                out += QLatin1Char('#');
            if (Places == 0)
                continue;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !exponent && i + 1 < n &&
                   (Section.at(i + 1) == QLatin1Char('+') || Section.at(i + 1) == QLatin1Char('-'))) {
            // The exponent's digits are no placeholders.
            exponent = true;
            out += c;
            out += Section.at(++i);
            while (i + 1 < n && Section.at(i + 1) == QLatin1Char('0'))
                out += Section.at(++i);
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

QString FormatDisplayFloat(const QString &Format, const QString &Number, int Width, bool *Ok, TNumberDigits Digits)
{
    DisplayFloat shown;
    const bool ok = displayFloat(Format, Number, Width, Digits, shown);
    if (Ok)
        *Ok = ok;
    return ok ? shown.Text : QString();
}

QString DisplayFloatPicture(const QString &Format, const QString &Number, TNumberDigits Digits)
{
    DisplayFloat shown;
    if (Format.isEmpty() || !displayFloat(Format, Number, 0, Digits, shown))
        return Format;
    if (shown.ExponentForm) {
        // "0.dddE+0": every significant digit, as exponentForm writes them.
        qsizetype digits = shown.Magnitude.Digits.size();
        while (digits > 1 && shown.Magnitude.Digits.at(digits - 1) == QLatin1Char('0'))
            --digits;
        QString picture = QStringLiteral("0");
        if (digits > 1)
            picture += QLatin1Char('.') + QString(digits - 1, QLatin1Char('0'));
        return picture + QStringLiteral("E+0");
    }
    if (shown.Held == kAllHeld)
        return Format;
    // Each section's fraction stops where writePicture stops it.
    const Sections &sections = sectionsRead(Format);
    const QStringList texts = sectionsOf(Format);
    QStringList cut;
    bool changed = false;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const Picture &p = sections.pictures[size_t(i)];
        const int integerDigits = std::max(1, p.intCount);
        const int places =
            std::clamp(shown.Held - (p.exponent ? integerDigits : shown.Magnitude.Exponent), 0, p.fracCount);
        changed = changed || places < p.fracCount;
        cut << (places < p.fracCount ? cutFraction(texts[i], places) : texts[i]);
    }
    return changed ? cut.join(QLatin1Char(';')) : Format;
}

QString FormatFloat(const QString &Format, double Value)
{
    if (Format.isEmpty())
        return FloatToStr(Value);
    if (!std::isfinite(Value))
        return specialText(Value);
    Decimal magnitude = decimalOf(Value, kMaxDigits);
    if (Value == 0)
        magnitude = Decimal{QStringLiteral("0"), 1};
    return formatPicture(Format, Value < 0, magnitude);
}

QString FormatFloatText(const QString &Format, const QString &Number, bool *Ok)
{
    if (QString text; !Format.isEmpty() && plainNumber(Format, Number, text)) {
        if (Ok)
            *Ok = true;
        return text;
    }
    bool negative = false;
    Decimal magnitude;
    const bool ok = readDecimalText(Number, negative, magnitude);
    if (Ok)
        *Ok = ok;
    if (!ok)
        return QString();
    if (!Format.isEmpty())
        return formatPicture(Format, negative, magnitude);
    // Every digit, without the zeros that end a fraction.
    QString intPart, fracPart;
    fixedDigitsOf(magnitude, std::max<int>(0, int(magnitude.Digits.size()) - magnitude.Exponent), intPart, fracPart);
    while (fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    const QString text = intPart + (fracPart.isEmpty() ? QString() : QString(DecimalSeparator()) + fracPart);
    return negative && !allZero(text) ? QLatin1Char('-') + text : text;
}
