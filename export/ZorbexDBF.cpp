#include "export/ZorbexDBF.h"

#include "export/ZorbexCodePage.h"
#include "export/ZorbexCommon.h"
#include "platform/Exception.h"
#include "platform/classes/DateTime.h"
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

namespace {

constexpr int kMaxCharLength = 254;
constexpr int kFloatLength = 24;
constexpr int kNameLength = 10;

void PutU32(char *At, quint32 Value)
{
    qToLittleEndian<quint32>(Value, At);
}

DbField *ColumnField(const TZorbexSourceRefs &Source, const TZorbexColumn &Column)
{
    if (Source.Kind == esDataSet)
        return Source.DataSet ? Source.DataSet->Field(Column.ColumnIndex) : nullptr;
    if (Source.Kind == esDBGrid)
        return GridField(Source.DBGrid, Column.ColumnIndex);
    return nullptr;
}

QString ColumnPlace(const TZorbexColumn &Column)
{
    return QStringLiteral("column \"%1\"").arg(Column.Name);
}

[[noreturn]] void RaiseValue(const QString &Value, const TZorbexColumn &Column, const QString &What)
{
    throw EConvertError(QStringLiteral("The value '%1' of %2 %3").arg(Value, ColumnPlace(Column), What));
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
    if (m_memo->write(block0) != block0.size())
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
    if (m_memo->write(m_block) != m_block.size())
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
    if (!out->seek(4) || out->write(count, 4) != 4 || !out->seek(end))
        throw Exception(QStringLiteral("Cannot write the record count. %1").arg(out->errorString()));
    if (m_memo) {
        const qint64 memoEnd = m_memo->pos();
        char next[4];
        PutU32(next, m_nextFreeBlock);
        if (!m_memo->seek(0) || m_memo->write(next, 4) != 4 || !m_memo->seek(memoEnd))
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

quint8 TZorbexDBF::LanguageDriver(int CodePage)
{
    switch (CodePage) {
    case 437: return 0x01;
    case 850: return 0x02;
    case 1252: return 0x03;
    case 852: return 0x64;
    case 866: return 0x65;
    case 865: return 0x66;
    case 861: return 0x67;
    case 737: return 0x6A;
    case 857: return 0x6B;
    case 874: return 0x7C;
    case 1255: return 0x7D;
    case 1256: return 0x7E;
    case 1250: return 0xC8;
    case 1251: return 0xC9;
    case 1254: return 0xCA;
    case 1253: return 0xCB;
    case 1257: return 0xCC;
    default: return 0;
    }
}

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

void TZorbexDBF::Execute()
{
    // The memo file is committed with the table (CommitCompanionFiles); any other end drops it.
    try {
        TZorbexText::Execute();
    } catch (...) {
        m_memoFile.reset();
        throw;
    }
    m_memoFile.reset();
}

void TZorbexDBF::CommitCompanionFiles()
{
    if (m_memoFile && !m_memoFile->commit())
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(m_memoFile->fileName()), m_memoFile->errorString()));
}

QByteArray TZorbexDBF::Encoded(const QString &Text, const TZorbexColumn &Column)
{
    return EncodeFor(*Writer(), Text, m_codePage, ColumnPlace(Column));
}

void TZorbexDBF::AddFieldFor(const TZorbexColumn &Column, QList<QByteArray> &Names)
{
    // Names cut to ten bytes can meet; a repeat ends in a number instead.
    const QByteArray base = EncodeFor(*Writer(), Column.Name.toUpper(), m_codePage,
                                      QStringLiteral("the name of %1").arg(ColumnPlace(Column)))
                                .left(kNameLength);
    QByteArray name = base;
    for (int n = 1; Names.contains(name); ++n) {
        const QByteArray suffix = QByteArray::number(n);
        name = base.left(kNameLength - suffix.size()) + suffix;
    }
    Names << name;

    const DbField *field = ColumnField(Columns().Source(), Column);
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
                // Room for the shortest text of any double ("-2.2250738585072014e-308"), so that
                // a float is written with every digit and never fails to fit.
                length = kFloatLength;
                decimals = c && c->Decimals < 31 ? int(c->Decimals) : 4;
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
            // Longer text than a character field holds goes to the memo file whole.
            const qint64 chars = field ? field->Size() : Column.Length;
            if (chars > kMaxCharLength)
                type = 'M';
            else
                length = std::max<int>(int(chars), 1);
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

void TZorbexDBF::BeginExport()
{
    const quint8 driver = LanguageDriver(m_codePage);
    if (driver == 0)
        throw Exception(QStringLiteral("Code page %1 cannot be declared in a dBASE table").arg(m_codePage));
    TZorbexText::BeginExport();
    TZorbexDBFWriter &w = DBFWriter();
    QList<QByteArray> names;
    for (int i = 0; i < Columns().Count(); ++i)
        AddFieldFor(*Columns().Items(i), names);
    // Readers take both lengths as 16-bit numbers.
    if (32 * (w.Fields().size() + 1) + 1 > 0xFFFF || w.RecordLength() > 0xFFFF)
        throw Exception(QStringLiteral("%1 columns of %2 bytes in all are more than a dBASE table holds")
                            .arg(w.Fields().size())
                            .arg(w.RecordLength() - 1));
    if (w.HasMemoFields()) {
        if (!qobject_cast<QFileDevice *>(w.Stream()))
            throw Exception(QStringLiteral("A table with memo fields can only be written to a file"));
        m_memoFile = std::make_unique<QSaveFile>(MemoFileName());
        if (!m_memoFile->open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("Cannot create file \"%1\". %2")
                                .arg(QDir::toNativeSeparators(MemoFileName()), m_memoFile->errorString()));
        w.SetMemoStream(m_memoFile.get());
    }
    w.WriteHeader(driver);
}

QByteArray TZorbexDBF::MemoBytes(int Index, const QString &Text)
{
    const TZorbexColumn &column = *Columns().Items(Index);
    const DbField *field = ColumnField(Columns().Source(), column);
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
            // The number as the source wrote it, every digit; text in another form (the locale's)
            // as the shortest text of its value.
            static const QRegularExpression plain(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?$"));
            if (plain.match(t).hasMatch())
                return fitted((t.startsWith(QLatin1Char('+')) ? t.mid(1) : t).toLatin1());
            const double value = QLocale().toDouble(t, &ok);
            if (!ok || !std::isfinite(value))
                RaiseValue(text, column, QStringLiteral("is not a number"));
            return fitted(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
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
        const QByteArray bytes = Encoded(text, column).left(Field.Length);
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
