#include "export/ZorbexDBF.h"

#include "export/ZorbexCodePage.h"
#include "export/ZorbexCommon.h"
#include "platform/files/StagedFiles.h"
#include "platform/Exception.h"
#include "platform/classes/DateTime.h"
#include "platform/classes/TextEncodings.h"
#include "platform/db/DbField.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kMaxCharLength = 254;
constexpr int kFloatLength = 24;
constexpr int kNameLength = 10;

void PutU32(char *At, quint32 Value)
{
    qToLittleEndian<quint32>(Value, At);
}

QString ColumnPlace(const TZorbexColumn &Column)
{
    return QStringLiteral("column \"%1\"").arg(Column.Name);
}

[[noreturn]] void RaiseValue(const QString &Value, const TZorbexColumn &Column, const QString &What)
{
    throw EConvertError(QStringLiteral("The value '%1' of %2 %3").arg(Value, ColumnPlace(Column), What));
}

// A number as its sign, its digits (no leading zeros, no zeros after the last significant
// fraction digit) and the place of the decimal point among them, which may lie outside them:
// 3.25e-10 is "325" with the point at -9, 1.5e3 is "15" with the point at 4.
struct TDecimal {
    bool Negative = false;
    QString Digits;
    int Point = 0;

    // Integer places with the sign, and the decimals the value needs.
    int IntegerLength() const { return int(Negative) + std::max(1, Point); }
    int Decimals() const { return std::max(0, int(Digits.size()) - Point); }
};

// Reads "-12.50", ".5", "3.25e-10", "1E+308"; false for any other text.
bool ReadDecimal(const QString &Text, TDecimal &Number)
{
    static const QRegularExpression re(QStringLiteral("^([-+]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([-+]?\\d+))?$"));
    const QRegularExpressionMatch m = re.match(Text.trimmed());
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    bool ok = true;
    const qlonglong exponent = m.captured(4).isEmpty() ? 0 : m.captured(4).toLongLong(&ok);
    if (!ok || std::llabs(exponent) > 100000)
        return false;
    Number.Negative = m.captured(1) == QLatin1String("-");
    QString digits = m.captured(2) + m.captured(3);
    qlonglong point = m.captured(2).size() + exponent;
    qsizetype lead = 0;
    while (lead < digits.size() && digits.at(lead) == QLatin1Char('0'))
        ++lead;
    digits.remove(0, lead);
    point -= lead;
    // Zeros at the end are dropped only where they are decimals.
    while (!digits.isEmpty() && digits.endsWith(QLatin1Char('0')) && digits.size() > point)
        digits.chop(1);
    Number.Digits = digits;
    Number.Point = digits.isEmpty() ? 0 : int(point);
    return true;
}

// Number in fixed notation with Decimals decimals (at least those it needs).
QString FixedText(const TDecimal &Number, int Decimals)
{
    QString integer, fraction;
    const int n = int(Number.Digits.size());
    if (Number.Point <= 0) {
        integer = QStringLiteral("0");
        fraction = QString(-Number.Point, QLatin1Char('0')) + Number.Digits;
    } else if (Number.Point >= n) {
        integer = Number.Digits + QString(Number.Point - n, QLatin1Char('0'));
    } else {
        integer = Number.Digits.left(Number.Point);
        fraction = Number.Digits.mid(Number.Point);
    }
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    fraction = fraction.leftJustified(Decimals, QLatin1Char('0'));
    return (Number.Negative ? QStringLiteral("-") : QString()) + integer +
           (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
}

// Text cut to its whole characters whose bytes in Encode fit Length.
QByteArray FittedBytes(const QString &Text, int Length, const std::function<QByteArray(const QString &)> &Encode)
{
    QByteArray bytes = Encode(Text);
    // Every character takes a byte at least, so no more than Length of them can fit.
    for (qsizetype n = std::min<qsizetype>(Text.size(), Length); bytes.size() > Length && n >= 0; --n) {
        if (n > 0 && n < Text.size() && Text.at(n).isLowSurrogate())
            continue;
        bytes = Encode(Text.left(n));
    }
    return bytes;
}

} // namespace

// ---- writer ---------------------------------------------------------------------------------

TZorbexDBFWriter::TZorbexDBFWriter(TZorbex *Owner, QIODevice *Stream) : TZorbexWriter(Owner, Stream) {}

TZorbexDBFWriter::~TZorbexDBFWriter() = default;

void TZorbexDBFWriter::AddField(const QByteArray &Name, char Type, int Length, int Decimals)
{
    TDBFField f;
    f.Name = Name;
    f.Type = Type;
    f.Length = Length;
    f.Decimals = Decimals;
    f.Offset = m_fields.empty() ? 0 : m_fields.back().Offset + m_fields.back().Length;
    m_fields.push_back(f);
}

bool TZorbexDBFWriter::HasMemoFields() const
{
    return std::any_of(m_fields.begin(), m_fields.end(), [](const TDBFField &f) { return f.Type == 'M'; });
}

int TZorbexDBFWriter::RecordLength() const
{
    return 1 + (m_fields.empty() ? 0 : m_fields.back().Offset + m_fields.back().Length);
}

QByteArray TZorbexDBFWriter::BuildHeader(const QDate &Today, quint32 RecordCount, quint8 LanguageDriver) const
{
    QByteArray h(32, '\0');
    h[0] = char(HasMemoFields() ? 0x83 : 0x03);
    h[1] = char(quint8(Today.year() - 1900));
    h[2] = char(Today.month());
    h[3] = char(Today.day());
    PutU32(h.data() + 4, RecordCount);
    qToLittleEndian<quint16>(quint16(32 * (m_fields.size() + 1) + 1), h.data() + 8);
    PutU32(h.data() + 10, quint32(RecordLength()));
    h[29] = char(LanguageDriver);
    return h;
}

void TZorbexDBFWriter::WriteHeader(quint8 LanguageDriver)
{
    QByteArray bytes = BuildHeader(QDate::currentDate(), 0, LanguageDriver);
    for (const TDBFField &f : m_fields) {
        QByteArray d(32, '\0');
        std::copy(f.Name.begin(), f.Name.end(), d.begin());
        d[11] = f.Type;
        PutU32(d.data() + 12, quint32(f.Offset));
        d[16] = char(f.Length);
        d[17] = char(f.Decimals);
        bytes += d;
    }
    bytes += '\x0D';
    WriteBytes(bytes);
}

void TZorbexDBFWriter::SetMemoStream(QIODevice *Stream)
{
    m_memo = Stream;
    m_nextFreeBlock = 1;
    if (!m_memo)
        return;
    QByteArray block0(kMemoBlockSize, '\0');
    PutU32(block0.data(), m_nextFreeBlock);
    if (!WriteWhole(*m_memo, block0))
        throw Exception(QStringLiteral("Cannot write the memo file. %1").arg(m_memo->errorString()));
}

quint32 TZorbexDBFWriter::WriteMemo(const QByteArray &Bytes)
{
    if (!m_memo)
        throw Exception(QStringLiteral("Memo fields need a memo file"));
    const quint32 first = m_nextFreeBlock;
    m_block = Bytes;
    m_block += "\x1A\x1A";
    const qsizetype blocks = (m_block.size() + kMemoBlockSize - 1) / kMemoBlockSize;
    m_block.append(blocks * kMemoBlockSize - m_block.size(), '\0');
    if (!WriteWhole(*m_memo, m_block))
        throw Exception(QStringLiteral("Cannot write the memo file. %1").arg(m_memo->errorString()));
    m_nextFreeBlock += quint32(blocks);
    return first;
}

void TZorbexDBFWriter::WriteRecord(const QByteArray &Record)
{
    WriteBytes(Record);
    ++m_recordCount;
}

void TZorbexDBFWriter::Finish()
{
    // The count is written once here rather than per record: the bytes are the same, and an
    // aborted run ends here too, so its file holds the records it wrote.
    WriteBytes("\x1A", 1);
    QIODevice *out = Stream();
    const qint64 end = out->pos();
    char count[4];
    PutU32(count, m_recordCount);
    if (!out->seek(4) || !WriteWhole(*out, count, 4) || !out->seek(end))
        throw Exception(QStringLiteral("Cannot write the record count. %1").arg(out->errorString()));
    if (m_memo) {
        const qint64 memoEnd = m_memo->pos();
        char next[4];
        PutU32(next, m_nextFreeBlock);
        if (!m_memo->seek(0) || !WriteWhole(*m_memo, next, 4) || !m_memo->seek(memoEnd))
            throw Exception(QStringLiteral("Cannot write the memo file. %1").arg(m_memo->errorString()));
    }
}

// ---- component ------------------------------------------------------------------------------

TZorbexDBF::TZorbexDBF(QObject *Owner) : TZorbexText(Owner)
{
    // Data exchange: exact values unless the user sets formats.
    Formats()->MakeExact();
}

TZorbexDBF::~TZorbexDBF() = default;

QString TZorbexDBF::MemoFileName() const
{
    const QFileInfo info(FileName());
    const QString base = info.suffix().isEmpty() ? FileName() : FileName().chopped(info.suffix().size() + 1);
    return base + QStringLiteral(".dbt");
}

QByteArray TZorbexDBF::TextEncoding() const
{
    return CodePageEncoding(m_codePage);
}

TZorbexWriterClass TZorbexDBF::GetWriterClass() const
{
    return ZorbexWriterClass<TZorbexDBFWriter>();
}

TZorbexDBFWriter &TZorbexDBF::DBFWriter() const
{
    auto *w = dynamic_cast<TZorbexDBFWriter *>(Writer());
    if (!w)
        throw Exception(QStringLiteral("The dBASE export needs its table writer"));
    return *w;
}

QByteArray TZorbexDBF::Encoded(const QString &Text, const TZorbexColumn &Column)
{
    return EncodeFor(*Writer(), Text, m_codePage, ColumnPlace(Column));
}

void TZorbexDBF::AddFieldFor(int Index, QList<QByteArray> &Names)
{
    const TZorbexColumn &Column = *Columns().Items(Index);
    // Names cut to ten bytes (whole characters) can meet; a repeat ends in a number instead.
    const QString where = QStringLiteral("the name of %1").arg(ColumnPlace(Column));
    const QByteArray base = FittedBytes(Column.Name.toUpper(), kNameLength, [&](const QString &Text) {
        return EncodeFor(*Writer(), Text, m_codePage, where);
    });
    QByteArray name = base;
    for (int n = 1; Names.contains(name); ++n) {
        const QByteArray suffix = QByteArray::number(n);
        name = base.left(kNameLength - suffix.size()) + suffix;
    }
    Names << name;

    const DbField *field = SourceField(Columns().Source(), Column);
    char type = 'C';
    int length = 10, decimals = 0;
    if (Column.IsBlob) {
        type = 'M';
    } else {
        switch (Column.ColType) {
        case ctInteger:
            type = 'N';
            length = 11;
            break;
        case ctLargeInt:
            type = 'N';
            length = 20;
            break;
        case ctFloat:
        case ctCurrency: {
            type = 'N';
            const DbColumn *c = field ? &field->Column() : nullptr;
            if (field && field->DataType() == DbFieldType::BCD && c->Length > 0) {
                // A DECIMAL's every digit, sign and point: its values are written as they are.
                length = std::clamp(int(c->Length) + 1, 3, kMaxCharLength);
                decimals = std::min<int>(int(c->Decimals), length - 2);
            } else {
                const TFloatLayout &f = m_floats.value(Index);
                length = f.Length;
                decimals = f.Decimals;
            }
            break;
        }
        case ctDate:
            type = 'D';
            length = 8;
            break;
        case ctDateTime:
            // A date field has no time: the date and time go as the source's text.
            length = std::clamp(field ? int(field->Size()) : 19, 19, kMaxCharLength);
            break;
        case ctTime:
            // A time has no date: a date field would write day 0 for every value.
            length = std::clamp(field ? int(field->Size()) : 16, 8, kMaxCharLength);
            break;
        case ctString: {
            // Longer text than a character field holds goes to the memo file whole; a field
            // holds the bytes of its characters in the code page.
            const qint64 bytes = (field ? FieldTextSize(field) : Column.Length) * MaxBytesPerCharacter(m_codePage);
            if (bytes > kMaxCharLength)
                type = 'M';
            else
                length = std::max<int>(int(bytes), 1);
            break;
        }
        case ctBoolean:
            type = 'L';
            length = 1;
            break;
        default:
            break;
        }
    }
    DBFWriter().AddField(name, type, type == 'M' ? 10 : length, decimals);
}

void TZorbexDBF::ScanFloats()
{
    // The layout of each float column from its values: fixed notation with the decimals the
    // values need where the field can hold it, else the shortest text of each (with an exponent).
    m_floats.clear();
    QList<int> scanned;
    for (int i = 0; i < Columns().Count(); ++i) {
        const TZorbexColumn &column = *Columns().Items(i);
        const DbField *field = SourceField(Columns().Source(), column);
        if (column.IsBlob || (column.ColType != ctFloat && column.ColType != ctCurrency) ||
            (field && field->DataType() == DbFieldType::BCD && field->Column().Length > 0))
            continue;
        scanned << i;
        // Fixed decimals of the column itself (FLOAT(7,3)) are kept.
        const int own = field && field->Column().Decimals < 31 ? int(field->Column().Decimals) : 0;
        m_floats.insert(i, {kFloatLength, own, own});
    }
    if (scanned.isEmpty())
        return;
    QHash<int, int> integers, shortest;
    Columns().ScanRecords([&] {
        for (int i : scanned) {
            if (Columns().IsNull(i))
                continue;
            const QString text = NumberText(Columns().ScannedValue(*Columns().Items(i)), *Columns().Items(i));
            TDecimal number;
            if (text.isEmpty() || !ReadDecimal(text, number))
                continue;
            TFloatLayout &f = m_floats[i];
            f.Decimals = std::max(f.Decimals, number.Decimals());
            integers[i] = std::max(integers.value(i), number.IntegerLength());
            shortest[i] = std::max<int>(shortest.value(i), int(text.size()));
        }
    });
    for (int i : scanned) {
        TFloatLayout &f = m_floats[i];
        const int fixed = std::max(1, integers.value(i)) + (f.Decimals > 0 ? f.Decimals + 1 : 0);
        if (fixed <= kMaxCharLength) {
            f.Length = std::max(fixed, 3);
            f.Fixed = f.Decimals;
        } else {
            // Beyond what a field holds in fixed notation (1e300 beside 1e-300): each value's own
            // shortest text.
            f.Length = std::clamp(shortest.value(i), kFloatLength, kMaxCharLength);
            f.Decimals = std::min(f.Decimals, f.Length - 2);
            f.Fixed = -1;
        }
    }
}

QString TZorbexDBF::NumberText(const QString &Text, const TZorbexColumn &Column) const
{
    // The number as the source wrote it, every digit; text in another form (the locale's) as the
    // shortest text of its value.
    static const QRegularExpression plain(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?$"));
    const QString t = Text.trimmed();
    if (t.isEmpty() || plain.match(t).hasMatch())
        return t.startsWith(QLatin1Char('+')) ? t.mid(1) : t;
    bool ok = false;
    const double value = QLocale().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        RaiseValue(Text, Column, QStringLiteral("is not a number"));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

void TZorbexDBF::BeginExport()
{
    // UTF-8 has no mark of its own: its tables go unmarked, for the reader to be told.
    const quint8 driver = DbfLanguageDriver(m_codePage);
    if (driver == 0 && m_codePage != kCodePageUtf8)
        throw Exception(QStringLiteral("Code page %1 cannot be declared in a dBASE table").arg(m_codePage));
    TZorbexText::BeginExport();
    if (m_codePage == kCodePageUtf8)
        AddNote(QStringLiteral("The dBASE format has no mark for UTF-8: the table's language byte stays 0, which "
                               "readers take for their own code page. Open the table (and its memo file) as UTF-8."));
    TZorbexDBFWriter &w = DBFWriter();
    ScanFloats();
    QList<QByteArray> names;
    for (int i = 0; i < Columns().Count(); ++i)
        AddFieldFor(i, names);
    // Readers take both lengths as 16-bit numbers.
    if (32 * (w.Fields().size() + 1) + 1 > 0xFFFF || w.RecordLength() > 0xFFFF)
        throw Exception(QStringLiteral("%1 columns of %2 bytes in all are more than a dBASE table holds")
                            .arg(w.Fields().size())
                            .arg(w.RecordLength() - 1));
    if (w.HasMemoFields()) {
        // The memo file goes in place with the table, or not at all.
        if (!Files())
            throw Exception(QStringLiteral("A table with memo fields can only be written to a file"));
        w.SetMemoStream(Files()->Open(MemoFileName()));
    }
    w.WriteHeader(driver);
}

QByteArray TZorbexDBF::MemoBytes(int Index, const QString &Text)
{
    const TZorbexColumn &column = *Columns().Items(Index);
    const DbField *field = SourceField(Columns().Source(), column);
    // Bytes go as they are; text in the table's code page.
    if (field && DbIsBinaryFieldType(field->DataType()))
        return field->AsBytes();
    return Encoded(Text, column);
}

QByteArray TZorbexDBF::FieldBytes(int Index, const TDBFField &Field)
{
    const TZorbexColumn &column = *Columns().Items(Index);
    QByteArray out(Field.Length, ' ');
    if (Columns().IsNull(Index))
        return out;
    QString text;
    Row().Cells(Index)->GetValue(false, text);
    if (text.isEmpty())
        return out;

    const auto fitted = [&](const QByteArray &Bytes) {
        if (Bytes.size() > Field.Length)
            RaiseValue(QString::fromLatin1(Bytes), column,
                       QStringLiteral("is wider than its field of %1 characters").arg(Field.Length));
        return Bytes.rightJustified(Field.Length, ' ');
    };

    switch (Field.Type) {
    case 'M': {
        const QByteArray bytes = MemoBytes(Index, text);
        if (bytes.isEmpty())
            return out;
        return QByteArray::number(DBFWriter().WriteMemo(bytes)).rightJustified(10, ' ');
    }
    case 'N': {
        const QString t = text.trimmed();
        bool ok = false;
        if (column.ColType == ctFloat || column.ColType == ctCurrency) {
            const QString number = NumberText(t, column);
            // A float column's values in fixed notation with the decimals its field declares.
            TDecimal decimal;
            if (const auto f = m_floats.constFind(Index); f != m_floats.constEnd() && f->Fixed >= 0 &&
                                                          ReadDecimal(number, decimal))
                return fitted(FixedText(decimal, f->Fixed).toLatin1());
            return fitted(number.toLatin1());
        }
        t.toLongLong(&ok);
        if (!ok)
            t.toULongLong(&ok);
        if (!ok)
            RaiseValue(text, column, QStringLiteral("is not an integer"));
        return fitted(t.toLatin1());
    }
    case 'D': {
        static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
        QDate date;
        if (const QRegularExpressionMatch m = iso.match(text); m.hasMatch()) {
            date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
            // Zero dates, and dates with a zero month or day, name no day.
            if (!date.isValid())
                return out;
        } else {
            TDateTime value = 0;
            if (!ZorbexTextToDateTime(text, value))
                RaiseValue(text, column, QStringLiteral("is not a date"));
            date = ValueToDate(value);
        }
        return date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    }
    case 'L': {
        const QString t = text.trimmed();
        const TZorbexFormats &f = *Formats();
        if (t.contains(QStringLiteral("TRUE"), Qt::CaseInsensitive) ||
            t.compare(f.BooleanTrue(), Qt::CaseInsensitive) == 0 || t == QStringLiteral("1"))
            out[0] = 'T';
        else if (t.contains(QStringLiteral("FALSE"), Qt::CaseInsensitive) ||
                 t.compare(f.BooleanFalse(), Qt::CaseInsensitive) == 0 || t == QStringLiteral("0"))
            out[0] = 'F';
        return out;
    }
    default: {
        const QByteArray bytes =
            FittedBytes(text, Field.Length, [&](const QString &Text) { return Encoded(Text, column); });
        std::copy(bytes.begin(), bytes.end(), out.begin());
        return out;
    }
    }
}

void TZorbexDBF::WriteDataRow()
{
    TZorbexDBFWriter &w = DBFWriter();
    // The whole record is built first: a value that fails leaves no part of a record behind.
    QByteArray record(w.RecordLength(), ' ');
    const std::vector<TDBFField> &fields = w.Fields();
    for (int i = 0; i < int(fields.size()) && i < Row().Count(); ++i) {
        const QByteArray bytes = FieldBytes(i, fields[size_t(i)]);
        std::copy(bytes.begin(), bytes.end(), record.begin() + 1 + fields[size_t(i)].Offset);
    }
    w.WriteRecord(record);
}

void TZorbexDBF::EndExport()
{
    if (auto *w = dynamic_cast<TZorbexDBFWriter *>(Writer()))
        w->Finish();
    TZorbexText::EndExport();
}

void TZorbexDBF::SaveProperties(TMemIniFile &Ini)
{
    TZorbexText::SaveProperties(Ini);
    WriteListSection(Ini, QStringLiteral("LENGTH"), QStringLiteral("line"), *ColumnsLength());
    Ini.WriteInteger(QStringLiteral("DBF"), QStringLiteral("CodePage"), m_codePage);
}

void TZorbexDBF::LoadProperties(const TMemIniFile &Ini)
{
    TZorbexText::LoadProperties(Ini);
    ReadListSection(Ini, QStringLiteral("LENGTH"), *ColumnsLength());
    m_codePage = Ini.ReadInteger(QStringLiteral("DBF"), QStringLiteral("CodePage"), m_codePage);
}
