// The conversions of a column text on its way into the destination: the column's field format
// while the reader fills the row, then the typed assignment into a data-set field.
#include "import/Zorbin2.h"

#include "import/Zorbin2Common.h"
#include "import/Zorbin2Consts.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbText.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <mysql.h>

using namespace Zorbin2Consts;

void TZorbin2::ApplyFieldFormat(TZorbinCol &Col)
{
    const TZorbinFieldFormat *ff = m_fieldFormats.Find(Col.Name);
    if (!ff)
        return;
    // A generated value takes no other conversion.
    if (TZorbinGenerator *generator = m_generators.Find(Col.Name)) {
        Col.Value = QString::number(generator->NextValue());
        Col.Kind = TZorbinValueKind::Text;
        return;
    }
    QString value = ff->Apply(Col.Value);
    // A text the conversions changed is the user's, in the run's formats.
    if (value != Col.Value || (Col.Kind == TZorbinValueKind::Empty && !value.isEmpty()))
        Col.Kind = TZorbinValueKind::Text;
    Col.Value = std::move(value);
}

namespace {
enum class ValueClass { Other, Text, Integer, Boolean, Float, Decimal, DateTime };

ValueClass ClassOf(const DbField &Field)
{
    switch (Field.DataType()) {
    case DbFieldType::String:
    case DbFieldType::Memo:
    case DbFieldType::Blob:
        return ValueClass::Text;
    case DbFieldType::Bytes:
        // BINARY and VARBINARY take the text; a BIT value is a number.
        return Field.Column().Type == MYSQL_TYPE_BIT ? ValueClass::Integer : ValueClass::Text;
    case DbFieldType::Smallint:
    case DbFieldType::Word:
    case DbFieldType::Integer:
    case DbFieldType::Largeint:
    case DbFieldType::AutoInc:
        return ValueClass::Integer;
    case DbFieldType::Boolean:
        return ValueClass::Boolean;
    case DbFieldType::Float:
        return ValueClass::Float;
    case DbFieldType::BCD:
        return ValueClass::Decimal;
    case DbFieldType::Date:
    case DbFieldType::Time:
    case DbFieldType::DateTime:
        return ValueClass::DateTime;
    case DbFieldType::Unknown:
        break;
    }
    return ValueClass::Other;
}

// An ENUM or SET column: the server gives them as strings with a flag.
bool IsEnumOrSet(const DbField &Field)
{
    return (Field.Column().Flags & (ENUM_FLAG | SET_FLAG)) != 0;
}

// A BINARY, VARBINARY or BLOB column (not BIT, whose value is a number).
bool TakesBytes(const DbField &Field)
{
    return DbIsBinaryFieldType(Field.DataType()) && Field.Column().Type != MYSQL_TYPE_BIT;
}

// The bytes of a binary value as the program writes it in every file but its XML packet: "0x" and
// two hexadecimal digits a byte (an empty value is the empty text).
bool HexLiteralBytes(const QString &Text, QByteArray &Bytes)
{
    return Text.size() > 2 && Text.startsWith(QLatin1String("0x")) && ZorbinHexToBytes(QStringView(Text).mid(2), Bytes);
}

// A date, time or date-time in the server's own form, kept as written: a date-time value holds
// neither the zero date, nor microseconds, nor a TIME below zero or beyond a day.
bool ServerDateTimeValue(const DbField &Field, const QString &Text, QVariant &Value)
{
    QString serverText;
    if (!DbReadServerDateTime(Text, Field.DataType(), &serverText))
        return false;
    Value = serverText;
    return true;
}

// A date and time as the field's type takes it.
QVariant DateTimeFieldValue(const DbField &Field, TDateTime Value)
{
    switch (Field.DataType()) {
    case DbFieldType::Date:
        return ValueToDate(Value);
    case DbFieldType::Time:
        return ValueToTime(Value);
    default:
        return ValueToDateTime(Value);
    }
}

// A fraction of a second after a time's seconds ("11:59:59.999999 PM", the decimal separator or a
// point): the text without it, and its digits. A date and time of the run's formats holds
// milliseconds at best, so the digits are kept apart.
bool SplitSecondFraction(const QString &Text, QChar DecimalSeparator, QString &Without, QString &Digits)
{
    static const QRegularExpression fraction(QStringLiteral("\\d:\\d\\d([.,])(\\d{1,6})(?!\\d)"));
    const QRegularExpressionMatch m = fraction.match(Text);
    if (!m.hasMatch() || (m.captured(1) != QLatin1String(".") && m.captured(1) != QString(DecimalSeparator)))
        return false;
    Without = Text.left(m.capturedStart(1)) + Text.mid(m.capturedEnd(2));
    Digits = m.captured(2);
    return true;
}

// The server's text of a value read to the whole second, with the fraction's digits after it.
QString WithSecondFraction(const DbField &Field, TDateTime Value, const QString &Digits)
{
    QDateTime whole = ValueToDateTime(Value);
    const int ms = whole.time().msec();
    whole = whole.addMSecs(ms >= 500 ? 1000 - ms : -ms);
    switch (Field.DataType()) {
    case DbFieldType::Date:
        return whole.date().toString(QStringLiteral("yyyy-MM-dd"));
    case DbFieldType::Time:
        return whole.time().toString(QStringLiteral("HH:mm:ss.")) + Digits;
    default:
        return whole.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.")) + Digits;
    }
}

// The first occurrence of From in Text becomes To.
void ReplaceFirst(QString &Text, QChar From, QChar To)
{
    const qsizetype i = Text.indexOf(From);
    if (i >= 0)
        Text[i] = To;
}

// A number text of a run in the form the server and QString::toDouble read: thousand separators
// removed and the decimal separator as ".". With PointToo, a "." is first taken for the decimal
// separator (floating and DECIMAL fields).
QString PlainNumber(const QString &Text, const TZorbinFormats &Formats, bool PointToo)
{
    QString t = ZorbinTrim(Text);
    const QChar decimal = Formats.DecimalSeparator();
    const QChar thousand = Formats.ThousandSeparator();
    if (PointToo && decimal != QLatin1Char('.'))
        ReplaceFirst(t, QLatin1Char('.'), decimal);
    if (!thousand.isNull() && thousand != decimal)
        t.remove(thousand);
    if (decimal != QLatin1Char('.'))
        ReplaceFirst(t, decimal, QLatin1Char('.'));
    return t;
}

// An integer text (optional sign, digits) read exactly; false when it is none or out of range.
bool ExactInteger(const QString &Text, bool Unsigned, QVariant &Value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < Text.size() && (Text.at(i) == QLatin1Char('+') || Text.at(i) == QLatin1Char('-')))
        negative = Text.at(i++) == QLatin1Char('-');
    if (i == Text.size())
        return false;
    quint64 magnitude = 0;
    for (; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        const quint64 digit = quint64(c.unicode() - '0');
        if (magnitude > (std::numeric_limits<quint64>::max() - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    if (Unsigned) {
        if (negative && magnitude != 0)
            return false;
        Value = QVariant::fromValue(magnitude);
        return true;
    }
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (magnitude > limit)
        return false;
    Value = QVariant::fromValue(negative ? qint64(0 - magnitude) : qint64(magnitude));
    return true;
}

// Any number text, truncated toward zero; false when it is none or out of the field's range.
bool TruncatedInteger(const QString &Text, bool Unsigned, QVariant &Value)
{
    if (!DbIsNumberText(Text))
        return false;
    const double d = std::trunc(Text.toDouble());
    if (!std::isfinite(d))
        return false;
    if (Unsigned) {
        if (d < 0 || d >= 18446744073709551616.0)
            return false;
        Value = QVariant::fromValue(quint64(d));
    } else {
        if (d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return false;
        Value = QVariant::fromValue(qint64(d));
    }
    return true;
}
} // namespace

bool TZorbin2::SetFieldValue(DbField *Field, const QString &Text, bool AsIs)
{
    Q_UNUSED(AsIs) // the assignment is the same for texts kept as they are
    return SetFieldValue(Field, Text, TZorbinValueKind::Text);
}

bool TZorbin2::SetFieldValue(DbField *Field, const QString &Text, TZorbinValueKind Kind)
{
    QVariant value;
    if (!Field || !FieldValueOf(Field, Text, value, Kind))
        return false;
    try {
        Field->SetValue(value);
    } catch (...) {
        // The field keeps what it had (a read-only field, a data set not being edited).
        return false;
    }
    return true;
}

bool TZorbin2::FieldValueOf(const DbField *Field, const QString &Text, QVariant &Value, TZorbinValueKind Kind) const
{
    if (Kind == TZorbinValueKind::Exact)
        return ExactFieldValue(Field, Text, Value);
    if (Kind == TZorbinValueKind::Bytes) {
        // The bytes themselves: a binary column stores them as they are, any other reads them as
        // text in the session's character set.
        QByteArray bytes;
        if (!ZorbinHexToBytes(Text, bytes))
            return FieldValueOf(Field, Text, Value, TZorbinValueKind::Text);
        if (ClassOf(*Field) == ValueClass::Other)
            return false;
        Value = QVariant(std::move(bytes));
        return true;
    }
    if (Kind == TZorbinValueKind::Empty) {
        // No value: NULL where the column takes it; a text column that does not takes the empty
        // text, any other keeps what it had (its default on a new row).
        switch (ClassOf(*Field)) {
        case ValueClass::Text:
            Value = Field->Column().IsNotNull() ? QVariant(QString()) : QVariant();
            return true;
        case ValueClass::DateTime:
            Value = QVariant();
            return true;
        default:
            if (Field->Column().IsNotNull())
                return false;
            Value = QVariant();
            return ClassOf(*Field) != ValueClass::Other;
        }
    }
    if (Kind == TZorbinValueKind::Blank && IsEnumOrSet(*Field) && !Field->Column().IsNotNull()) {
        Value = QVariant();
        return true;
    }
    const QString trimmed = ZorbinTrim(Text);
    QVariant value; // invalid: NULL
    const auto fail = [&](const char *Message) {
        throw EZorbinConvertError(QString::fromUtf8(Message).arg(Field->FieldName(), Text));
    };

    if (Kind == TZorbinValueKind::Literal || !m_formats.IsNull(trimmed)) {
        switch (ClassOf(*Field)) {
        case ValueClass::Other:
            return false;
        case ValueClass::Text: {
            QByteArray bytes;
            if (TakesBytes(*Field) && HexLiteralBytes(trimmed, bytes))
                value = std::move(bytes);
            else
                value = Text;
            break;
        }
        case ValueClass::Integer: {
            const bool isUnsigned = Field->Column().IsUnsigned();
            const QString number = PlainNumber(Text, m_formats, false);
            if (ExactInteger(number, isUnsigned, value) || TruncatedInteger(number, isUnsigned, value))
                break;
            if (m_formats.IsTrue(trimmed))
                value = QVariant::fromValue(qint64(1));
            else if (m_formats.IsFalse(trimmed))
                value = QVariant::fromValue(qint64(0));
            else if (trimmed.isEmpty())
                return false;
            else
                fail(sNotANumber);
            break;
        }
        case ValueClass::Boolean:
            value = m_formats.IsTrue(trimmed);
            break;
        case ValueClass::Float:
        case ValueClass::Decimal: {
            const QString number = PlainNumber(Text, m_formats, true);
            if (!DbIsNumberText(number)) {
                if (trimmed.isEmpty())
                    return false;
                fail(sNotANumber);
            }
            if (ClassOf(*Field) == ValueClass::Decimal) {
                // The exact text: a double would round DECIMAL values of more than 15 digits.
                value = number;
            } else {
                const double d = number.toDouble();
                if (!std::isfinite(d))
                    fail(sNotANumber);
                value = d;
            }
            break;
        }
        case ValueClass::DateTime: {
            // The server's own form first, as the program's data-exchange files write it (its
            // dates begin with the year, so no format of the run reads them otherwise).
            if (ServerDateTimeValue(*Field, trimmed, value))
                break;
            TDateTime v = 0;
            if (!TryStrToDateTime(trimmed, v, m_formats.Settings())) {
                QString whole, digits;
                if (SplitSecondFraction(trimmed, m_formats.DecimalSeparator(), whole, digits) &&
                    TryStrToDateTime(whole, v, m_formats.Settings())) {
                    value = WithSecondFraction(*Field, v, digits);
                    break;
                }
                if (!trimmed.isEmpty())
                    fail(sNotADateTime);
                break; // an empty text sets NULL
            }
            value = DateTimeFieldValue(*Field, v);
            break;
        }
        }
    }
    Value = value;
    return true;
}

bool TZorbin2::ExactFieldValue(const DbField *Field, const QString &Text, QVariant &Value) const
{
    const auto fail = [&](const char *Message) {
        throw EZorbinConvertError(QString::fromUtf8(Message).arg(Field->FieldName(), Text));
    };
    const bool isTrue = Text == QLatin1String("true");
    const bool isBoolean = isTrue || Text == QLatin1String("false");
    switch (ClassOf(*Field)) {
    case ValueClass::Other:
        return false;
    case ValueClass::Text:
        Value = Text;
        return true;
    case ValueClass::Integer: {
        const bool isUnsigned = Field->Column().IsUnsigned();
        if (isBoolean)
            Value = QVariant::fromValue(qint64(isTrue ? 1 : 0));
        else if (!ExactInteger(Text, isUnsigned, Value) && !TruncatedInteger(Text, isUnsigned, Value))
            fail(sNotANumber);
        return true;
    }
    case ValueClass::Boolean:
        Value = isBoolean ? isTrue : (DbIsNumberText(Text) && Text.toDouble() != 0);
        return true;
    case ValueClass::Float:
    case ValueClass::Decimal:
        if (isBoolean) {
            Value = isTrue ? 1 : 0;
            return true;
        }
        if (!DbIsNumberText(Text) || !std::isfinite(Text.toDouble()))
            fail(sNotANumber);
        // DECIMAL takes the exact text: a double would round values of more than 15 digits.
        Value = ClassOf(*Field) == ValueClass::Decimal ? QVariant(Text) : QVariant(Text.toDouble());
        return true;
    case ValueClass::DateTime: {
        if (ServerDateTimeValue(*Field, Text, Value))
            return true;
        TDateTime v = 0;
        if (!TryIsoToDateTime(Text, v))
            fail(sNotADateTime);
        Value = DateTimeFieldValue(*Field, v);
        return true;
    }
    }
    return false;
}
