// The values of the workbook reader's cells: their kinds, and the reads and writes as text,
// boolean, number, date-time and variant.
#include "import/XLSFile.h"
#include "import/XLSFileConsts.h"
#include "import/Zorbin2Common.h"
#include "platform/classes/FloatFormat.h"
#include "platform/classes/Locale.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace XLSFile {

using namespace XLSFileConsts;

namespace {
// Significant digits of the general number form.
constexpr int kGeneralDigits = 15;

QString boolText(bool Value)
{
    return Value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

bool IsNumberVariant(const QVariant &Value)
{
    switch (Value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

namespace {
// The general form written to Out straight from the shortest digits that read back as Value,
// when there are at most 15 of them: the number of characters, or -1 when there are more (or
// Value is not finite, or so small that it has fewer bits). Rounding 17 digits to 15 and
// trimming the zeros, as the general form does, gives those same digits then: a normal double's
// spacing is under a quarter of the 15th digit's, so Value lies well within half a 15th digit of
// them. A sheet has a million numbers, and nearly all of them are short.
int shortGeneralText(double Value, QChar Separator, char16_t *out)
{
    if (Value != 0 && !std::isnormal(Value))
        return -1;
    // Whole numbers, the most common, are their integer digits.
    if (std::fabs(Value) < 1e15 && Value == std::trunc(Value)) {
        char digits[24];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, qint64(Value));
        Q_UNUSED(error)
        std::copy(digits, end, out);
        return int(end - digits);
    }
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(Value), std::chars_format::scientific);
    if (error != std::errc())
        return -1;
    // d[.ddd]e(+|-)xx
    const char *e = std::find(buffer, end, 'e');
    if (e == end)
        return -1;
    char digits[20];
    int count = 0;
    for (const char *p = buffer; p < e; ++p) {
        if (*p == '.')
            continue;
        if (count == kGeneralDigits)
            return -1;
        digits[count++] = *p;
    }
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    // The number of integer digits.
    const int point = exponent + 1;
    // At most a sign, 15 digits, 4 zeros, a separator or an exponent.
    int n = 0;
    const auto put = [&out, &n](char16_t c) { out[n++] = c; };
    const auto putDigits = [&put, &digits](int From, int To) {
        for (int i = From; i < To; ++i)
            put(char16_t(digits[i]));
    };
    const auto putZeros = [&put](int Count) {
        for (int i = 0; i < Count; ++i)
            put(u'0');
    };
    if (Value < 0)
        put(u'-');
    if (Value == 0) {
        put(u'0');
    } else if (point > kGeneralDigits || point < -4) {
        putDigits(0, 1);
        if (count > 1) {
            put(Separator.unicode());
            putDigits(1, count);
        }
        put(u'E');
        put(exponent < 0 ? u'-' : u'+');
        char expDigits[8];
        const auto [expEnd, expError] = std::to_chars(expDigits, expDigits + sizeof expDigits, std::abs(exponent));
        Q_UNUSED(expError)
        for (const char *p = expDigits; p < expEnd; ++p)
            put(char16_t(*p));
    } else if (point <= 0) {
        put(u'0');
        put(Separator.unicode());
        putZeros(-point);
        putDigits(0, count);
    } else if (point >= count) {
        putDigits(0, count);
        putZeros(point - count);
    } else {
        putDigits(0, point);
        put(Separator.unicode());
        putDigits(point, count);
    }
    return n;
}
} // namespace

int GeneralNumberChars(double Value, const TFormatSettings &Settings, char16_t *Out)
{
    const int n = shortGeneralText(Value, Settings.DecimalSeparator, Out);
    if (n >= 0)
        return n;
    const QString text = GeneralNumberText(Value, Settings);
    const int count = std::min(int(text.size()), kGeneralNumberChars);
    std::copy_n(text.utf16(), count, Out);
    return count;
}

QString GeneralNumberText(double Value, const TFormatSettings &Settings)
{
    char16_t chars[kGeneralNumberChars];
    const int n = shortGeneralText(Value, Settings.DecimalSeparator, chars);
    if (n >= 0)
        return QString(reinterpret_cast<const QChar *>(chars), n);
    // The general form, with the workbook's decimal separator in place of the locale's.
    QString text = FloatToStr(Value);
    const QChar localeSeparator = DecimalSeparator();
    if (localeSeparator != Settings.DecimalSeparator) {
        const qsizetype i = text.indexOf(localeSeparator);
        if (i >= 0)
            text[i] = Settings.DecimalSeparator;
    }
    return text;
}

// ---- TbiffCell ----

TbiffCell::TbiffCell(TxlsSection *Section, quint16 Id, QByteArray Data, int MinSize)
    : TbiffColRow(Section, Id, std::move(Data))
{
    RequireSize(std::max(6, MinSize));
    // A sheet has 256 columns.
    if (Col() >= kMaxCols)
        Invalid();
}

QString TbiffCell::CellName() const
{
    return ColumnLetters(Col() + 1) + QString::number(Row() + 1);
}

void TbiffCell::Refuse(const char *TypeName) const
{
    throw ExlsFileError(QString::fromLatin1(sCannotAccessCell).arg(CellName(), QLatin1String(TypeName)));
}

void TbiffCell::InvalidValue(const QString &Text) const
{
    throw ExlsFileError(QString::fromLatin1(sInvalidCellValue).arg(Text));
}

void TbiffCell::SetAsString(const QString &)
{
    Refuse("String");
}

bool TbiffCell::AsBoolean() const
{
    Refuse("Boolean");
}

void TbiffCell::SetAsBoolean(bool)
{
    Refuse("Boolean");
}

double TbiffCell::AsFloat() const
{
    Refuse("Float");
}

void TbiffCell::SetAsFloat(double)
{
    Refuse("Float");
}

TDateTime TbiffCell::AsDateTime() const
{
    Refuse("DateTime");
}

void TbiffCell::SetAsDateTime(TDateTime)
{
    Refuse("DateTime");
}

void TbiffCell::SetAsVariant(const QVariant &)
{
    Refuse("Variant");
}

TxlsWorkSheet *TbiffCell::WorkSheet() const
{
    return Section() ? Section()->AsWorkSheet() : nullptr;
}

const TFormatSettings &TbiffCell::Settings() const
{
    const TxlsWorkSheet *sheet = WorkSheet();
    if (sheet && sheet->Workbook())
        return sheet->Workbook()->FormatSettings();
    static const TFormatSettings locale = TFormatSettings::Current();
    return locale;
}

bool TbiffCell::HasDateFormat() const
{
    const TxlsWorkSheet *sheet = WorkSheet();
    return sheet && sheet->Workbook() && sheet->Workbook()->Globals()->IsDateXF(XF());
}

bool TbiffCell::Date1904() const
{
    const TxlsWorkSheet *sheet = WorkSheet();
    return sheet && sheet->Workbook() && sheet->Workbook()->Globals()->Date1904();
}

QString TbiffCell::NumberText(double Value) const
{
    const TFormatSettings &settings = Settings();
    if (!HasDateFormat())
        return GeneralNumberText(Value, settings);
    // A date when the serial has no fraction, a time when it has no whole days, else both; told
    // by the serial itself, so that a time reads as a time in either date system.
    const TDateTime value = SerialToDateTime(Value, Date1904());
    const double days = std::floor(Value);
    if (Value == days)
        return FormatDateTime(settings.ShortDateFormat, value, settings);
    if (days == 0)
        return FormatDateTime(settings.LongTimeFormat, value, settings);
    return FormatDateTime(settings.ShortDateFormat, value, settings) + QLatin1Char(' ') +
           FormatDateTime(settings.LongTimeFormat, value, settings);
}

namespace {
// A serial date, time or both in ISO 8601, told apart as the cell's text tells them.
QString IsoDateText(double Serial, bool Date1904)
{
    const double days = std::floor(Serial);
    qint64 msecs = std::llround((Serial - days) * 86400000.0);
    qint64 whole = qint64(days);
    if (msecs >= 86400000) {
        msecs -= 86400000;
        ++whole;
    }
    const TDateTime value = SerialToDateTime(double(whole), Date1904);
    const QString date = QDate(1899, 12, 30).addDays(qint64(std::floor(value))).toString(QStringLiteral("yyyy-MM-dd"));
    QString time = QTime::fromMSecsSinceStartOfDay(int(msecs)).toString(QStringLiteral("HH:mm:ss.zzz"));
    if (time.endsWith(QLatin1String(".000")))
        time.chop(4);
    if (Serial == days)
        return date;
    if (days == 0)
        return time;
    return date + QLatin1Char(' ') + time;
}

// A number of the workbook exactly: its general form where that reads back as the cell's number
// (a typed number's own digits), else the shortest digits that do (a number of 16 or 17 digits,
// which the general form would change, or round beyond the largest DOUBLE).
QString ExactNumberText(double Value)
{
    TFormatSettings point = TFormatSettings::Current();
    point.DecimalSeparator = QLatin1Char('.');
    const QString general = GeneralNumberText(Value, point);
    bool ok = false;
    if (general.toDouble(&ok) == Value && ok)
        return general;
    return QString::number(Value, 'g', QLocale::FloatingPointShortest);
}
} // namespace

TbiffCell::TValueForm TbiffCell::ExactValue(QString &Text) const
{
    Text.clear();
    QVariant value;
    if (IsFormula()) {
        value = static_cast<const TbiffFormula *>(this)->Value();
    } else {
        switch (CellKind()) {
        case 0:
            Text = AsString();
            return TValueForm::Text;
        case 1:
            if (static_cast<const TbiffBoolErr *>(this)->IsError())
                return TValueForm::None;
            value = AsBoolean();
            break;
        case 2:
        case 3:
            value = AsFloat();
            break;
        default:
            return TValueForm::None;
        }
    }
    if (value.typeId() == QMetaType::Bool) {
        Text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return TValueForm::Exact;
    }
    if (IsNumberVariant(value)) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return TValueForm::None;
        Text = HasDateFormat() ? IsoDateText(number, Date1904()) : ExactNumberText(number);
        return TValueForm::Exact;
    }
    if (!value.isValid() || value.isNull())
        return TValueForm::None;
    Text = value.toString();
    return TValueForm::Text;
}

bool TbiffCell::TextToNumber(const QString &Text, double &Value) const
{
    // The decimal separator of the workbook's formats and no other (no grouping), as the
    // platform's text-to-number reads it.
    const QChar separator = Settings().DecimalSeparator;
    QString t = Text.trimmed();
    if (separator != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')))
            return false;
        t.replace(separator, QLatin1Char('.'));
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

// ---- NUMBER and RK ----

TDateTime TbiffNumeric::AsDateTime() const
{
    return SerialToDateTime(AsFloat(), Date1904());
}

void TbiffNumeric::SetAsDateTime(TDateTime Value)
{
    SetAsFloat(DateTimeToSerial(Value, Date1904()));
}

QVariant TbiffNumeric::AsVariant() const
{
    if (CellKind() == 3)
        return QVariant(ValueToDateTime(AsDateTime()));
    return QVariant(AsFloat());
}

void TbiffNumeric::SetAsVariant(const QVariant &Value)
{
    switch (Value.typeId()) {
    case QMetaType::QDateTime:
        SetAsDateTime(DateTimeToValue(Value.toDateTime()));
        return;
    case QMetaType::QDate:
        SetAsDateTime(DateToValue(Value.toDate()));
        return;
    case QMetaType::QString:
        SetAsString(Value.toString());
        return;
    default:
        if (!IsNumberVariant(Value))
            InvalidValue(Value.toString());
        SetAsFloat(Value.toDouble());
    }
}

// ---- BOOLERR ----

QString TbiffBoolErr::AsString() const
{
    return IsError() ? ErrorCodeToText(Byte(6)) : boolText(Byte(6) != 0);
}

void TbiffBoolErr::SetAsString(const QString &Value)
{
    SetAsBoolean(Value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
}

bool TbiffBoolErr::AsBoolean() const
{
    return Byte(6) != 0;
}

void TbiffBoolErr::SetAsBoolean(bool Value)
{
    MutableData()[6] = char(Value ? 1 : 0);
    MutableData()[7] = 0;
}

QVariant TbiffBoolErr::AsVariant() const
{
    return IsError() ? QVariant(ErrorCodeToText(Byte(6))) : QVariant(Byte(6) != 0);
}

void TbiffBoolErr::SetAsVariant(const QVariant &Value)
{
    if (Value.typeId() == QMetaType::Bool) {
        SetAsBoolean(Value.toBool());
    } else if (Value.typeId() == QMetaType::QString) {
        const int code = ErrorTextToCode(Value.toString());
        MutableData()[6] = char(code);
        MutableData()[7] = 1;
    } else {
        InvalidValue(Value.toString());
    }
}

void TbiffNumber::SetAsString(const QString &Value)
{
    double number = 0;
    if (!TextToNumber(Value, number))
        InvalidValue(Value);
    SetAsFloat(number);
}

double TbiffNumber::AsFloat() const
{
    return Double(6);
}

void TbiffNumber::SetAsFloat(double Value)
{
    SetDouble(6, Value);
}

void TbiffRK::SetAsString(const QString &Value)
{
    double number = 0;
    if (TextToNumber(Value, number)) {
        SetAsFloat(number);
        return;
    }
    TDateTime date = 0;
    if (CellKind() == 3 && TryStrToDateTime(Value, date, Settings())) {
        SetAsDateTime(date);
        return;
    }
    InvalidValue(Value);
}

double TbiffRK::AsFloat() const
{
    return RKToDouble(DWord(6));
}

void TbiffRK::SetAsFloat(double Value)
{
    quint32 rk = 0;
    if (!DoubleToRK(Value, rk))
        InvalidValue(FloatToStr(Value));
    qToLittleEndian(rk, MutableData().data() + 6);
}

// ---- LABELSST ----

TbiffLabelSST::TbiffLabelSST(TxlsSection *Section, quint16 Id, QByteArray Data) : TbiffCell(Section, Id, std::move(Data), 10)
{
    TxlsGlobals *globals = Section && Section->Workbook() ? Section->Workbook()->Globals() : nullptr;
    const quint32 index = DWord(6);
    TxlsSSTEntry *entry = globals ? globals->SSTEntryAt(index) : nullptr;
    if (!entry)
        throw ExlsFileError(QString::fromLatin1(sFileInvalid));
    SetEntry(entry);
}

TbiffLabelSST::~TbiffLabelSST()
{
    SetEntry(nullptr);
}

void TbiffLabelSST::SetEntry(TxlsSSTEntry *Entry)
{
    if (Entry)
        ++Entry->RefCount;
    if (m_entry)
        --m_entry->RefCount;
    m_entry = Entry;
}

QString TbiffLabelSST::AsString() const
{
    return m_entry ? m_entry->String.Value() : QString();
}

void TbiffLabelSST::SetAsString(const QString &Value)
{
    TxlsGlobals *globals = Section() && Section()->Workbook() ? Section()->Workbook()->Globals() : nullptr;
    if (!globals)
        Refuse("String");
    SetEntry(globals->FindOrAddString(Value));
}

QVariant TbiffLabelSST::AsVariant() const
{
    return QVariant(AsString());
}

void TbiffLabelSST::SetAsVariant(const QVariant &Value)
{
    SetAsString(Value.toString());
}

// ---- FORMULA ----

TbiffFormula::TbiffFormula(TxlsSection *Section, quint16 Id, QByteArray Data) : TbiffCell(Section, Id, std::move(Data), 22)
{
    RequireSize(22 + Word(20));
    if (Word(12) == 0xFFFF) {
        switch (Byte(6)) {
        case 0: // text: the STRING record after the formula supplies it
            m_value = QString();
            break;
        case 1:
            m_value = Byte(8) == 1;
            break;
        case 2:
            m_errorCode = Byte(8);
            break;
        default: // empty text
            break;
        }
    } else {
        m_value = Double(6);
    }
    // Our copy no longer claims a calculated result: an error result with code 0, the
    // recalculate-on-open flag, and no calculation chain.
    QByteArray &data = MutableData();
    data[6] = 2;
    data[7] = 0;
    data[8] = 0;
    data[9] = data[10] = data[11] = 0;
    SetWord(12, 0xFFFF);
    SetWord(14, Word(14) | 2);
    data[16] = data[17] = data[18] = data[19] = 0;
}

QByteArray TbiffFormula::Tokens() const
{
    return Data().mid(22, std::min<int>(Word(20), DataSize() - 22));
}

QString TbiffFormula::AsString() const
{
    switch (m_value.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::Bool:
        return boolText(m_value.toBool());
    default:
        if (IsNumberVariant(m_value))
            return NumberText(m_value.toDouble());
        return m_value.toString();
    }
}

} // namespace XLSFile
