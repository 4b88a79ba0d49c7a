/*
 * Turns the host's description of a column into the initial settings for generating its values,
 * and converts dates and times to and from day numbers. The type code decides the integer limits
 * and the string length, while the dates are set around the day passed in. The list of values is
 * not built with the record but on first request, from the native type text kept in it.
 */
#include "plugins/seedmill/TestField.h"

#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Day numbers count from this date: 1900-01-01 is 2, and earlier dates are negative.
const QDate kDayZero(1899, 12, 30);

bool isBlobOrText(int FieldType)
{
    // Relies on the blob and text codes lying together between these two; a code added in between
    // would be treated as one of them.
    return FieldType >= pftTinyBlob && FieldType <= pftLongText;
}

} // namespace

double DateToDays(const QDate &Date)
{
    // An invalid date gives 0, the same number as day zero.
    return double(kDayZero.daysTo(Date));
}

QDate DaysToDate(double Days)
{
    // Rounding down drops the time of day on both sides of zero: 0.75 is day 0 and -0.25 is day
    // -1.
    return kDayZero.addDays(qint64(std::floor(Days)));
}

double TimeToDays(const QTime &Time)
{
    return Time.msecsSinceStartOfDay() / 86400000.0;
}

int32_t GetIntTypeMin(int FieldType, bool Unsigned)
{
    if (Unsigned && FieldType >= pftTinyInt && FieldType <= pftBigInt)
        return 0;
    switch (FieldType) {
    case pftTinyInt:
        return -128;
    case pftSmallInt:
        return -32768;
    case pftMediumInt:
        return -8388608;
    case pftInteger:
    case pftBigInt:
        return std::numeric_limits<int32_t>::min();
    default:
        return 0;
    }
}

int32_t GetIntTypeMax(int FieldType, bool Unsigned)
{
    switch (FieldType) {
    case pftTinyInt:
        return Unsigned ? 255 : 127;
    case pftSmallInt:
        return Unsigned ? 65535 : 32767;
    case pftMediumInt:
        return Unsigned ? 16777215 : 8388607;
    // Unsigned makes no difference for these two types: both stop at 2147483647.
    case pftInteger:
    case pftBigInt:
        // Values travel as 32-bit integers.
        return std::numeric_limits<int32_t>::max();
    default:
        return 0;
    }
}

// Reads the quoted members in a single pass: enum('a','it''s') gives a and it's. A type without a
// parenthesis gives an empty list.
QStringList EnumMembers(const QString &NativeType)
{
    QStringList members;
    const qsizetype open = NativeType.indexOf(QLatin1Char('('));
    if (open < 0)
        return members;
    QString member;
    bool inQuote = false;
    for (qsizetype i = open + 1; i < NativeType.size(); ++i) {
        const QChar c = NativeType.at(i);
        // Between members only an opening quote or the closing parenthesis matters, so commas and
        // spaces are skipped. Inside quotes a parenthesis is part of the member.
        if (!inQuote) {
            if (c == QLatin1Char('\'')) {
                inQuote = true;
                member.clear();
            } else if (c == QLatin1Char(')')) {
                break;
            }
            continue;
        }
        if (c == QLatin1Char('\'')) {
            // Two quotes in a row inside a member stand for one, and the second is skipped so that
            // it does not end the member.
            if (i + 1 < NativeType.size() && NativeType.at(i + 1) == QLatin1Char('\'')) {
                member += c;
                ++i;
            } else {
                inQuote = false;
                members << member;
            }
        } else if (c == QLatin1Char('\\') && i + 1 < NativeType.size()) {
            member += NativeType.at(++i);
        } else {
            member += c;
        }
    }
    return members;
}

TTestField TTestField::FromFieldInfo(const TPluginFieldInfo &Info, const QDate &Today)
{
    TTestField field;
    field.Name = Info.Name ? QString::fromUtf8(Info.Name) : QString();
    field.NativeType = Info.NativeType ? QString::fromUtf8(Info.NativeType) : QString();
    // A code beyond the known ones becomes pftUnknown, for which MakeValue sends a null.
    field.FieldType = Info.FieldType <= pftUnknown ? int32_t(Info.FieldType) : int32_t(pftUnknown);
    const bool isUnsigned = Info.Unsigned != 0;
    field.MinInt = GetIntTypeMin(field.FieldType, isUnsigned);
    field.MaxInt = GetIntTypeMax(field.FieldType, isUnsigned);
    if (isBlobOrText(field.FieldType)) {
        // Current servers report no size for these; the capacity keeps strings within reach.
        const bool tiny = field.FieldType == pftTinyBlob || field.FieldType == pftTinyText;
        field.MaxLength = tiny ? 255 : 65535;
    } else {
        field.MaxLength = Info.Size;
    }
    // The size counts the digits after the point too; random floats are sized by those before it.
    field.Digits = Info.Precision > 0 ? Info.Size - Info.Precision : Info.Size;
    field.MinDate = DateToDays(Today) - 30;
    field.MaxDate = DateToDays(Today) + 30;
    field.MinTime = 0;
    field.MaxTime = TimeToDays(QTime(23, 59, 59));
    return field;
}

QStringList &TTestField::EnsureValueList()
{
    // Built once and then kept, so changes made through the returned reference survive later
    // calls. A list that is present but empty is not rebuilt.
    if (!ValueList)
        ValueList = FieldType == pftEnum ? EnumMembers(NativeType) : QStringList();
    return *ValueList;
}
