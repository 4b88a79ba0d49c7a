#include "import/ZorbinTextReader.h"

#include "import/CodePage.h"
#include "import/Zorbin2Common.h"
#include "import/Zorbin2Row.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace {
constexpr qsizetype kChunk = 64 * 1024;
// How much of the file decides its encoding.
constexpr qsizetype kProbe = 64 * 1024;

// True when Bytes are UTF-8; a sequence cut by the end of Bytes counts when Cut is set.
bool IsValidUtf8(const QByteArray &Bytes, qsizetype Size, bool Cut)
{
    const auto *p = reinterpret_cast<const unsigned char *>(Bytes.constData());
    qsizetype i = 0;
    while (i < Size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF; // the second byte's range
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0; // no overlong forms
            else if (c == 0xED)
                high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F; // nothing beyond U+10FFFF
        } else {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            if (i + k >= Size)
                return Cut;
            const unsigned char next = p[i + k];
            if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

[[noreturn]] void RecordTooLong(int FirstLine)
{
    throw EZorbinError(QStringLiteral("Line %1: record longer than 64 MB").arg(FirstLine));
}
} // namespace

TZorbinTextReader::TZorbinTextReader(QIODevice &Device) : m_device(Device) {}

TZorbinTextReader::~TZorbinTextReader() = default;

bool TZorbinTextReader::Fill()
{
    if (m_deviceDone)
        return false;
    if (m_byteLimit >= 0 && m_bytesRead >= m_byteLimit) {
        m_deviceDone = true;
        return false;
    }
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype before = m_buffer.size();
    m_buffer.resize(before + kChunk);
    const qint64 got = m_device.read(m_buffer.data() + before, kChunk);
    m_buffer.resize(before + qMax<qint64>(got, 0));
    if (got < 0)
        throw EInOutError(QStringLiteral("Cannot read the file: %1").arg(m_device.errorString()));
    if (got == 0) {
        m_deviceDone = true;
        return false;
    }
    m_bytesRead += got;
    return true;
}

void TZorbinTextReader::Start()
{
    if (m_started)
        return;
    m_started = true;
    while (m_buffer.size() < kProbe && Fill()) {
    }
    if (m_buffer.startsWith("\xEF\xBB\xBF")) {
        m_pos = 3;
        m_utf8 = true;
        return;
    }
    const qsizetype probe = qMin(m_buffer.size(), kProbe);
    // A sequence cut by the end of the probe may go on after it; one cut by the file's end is wrong.
    const bool cut = probe < m_buffer.size() || !m_deviceDone;
    m_utf8 = IsValidUtf8(m_buffer, probe, cut);
    if (!m_utf8)
        m_legacy = &TCodePage::ByName("windows-1252");
}

bool TZorbinTextReader::IsUtf8()
{
    Start();
    return m_utf8;
}

bool TZorbinTextReader::AtEnd()
{
    Start();
    return m_pos >= m_buffer.size() && !Fill();
}

QString TZorbinTextReader::Decode(const QByteArray &Bytes) const
{
    return m_utf8 ? QString::fromUtf8(Bytes) : m_legacy->Decode(Bytes);
}

void TZorbinTextReader::ReadLineBytes(QByteArray &Line, QByteArray &Ending, qint64 Budget, int FirstLine)
{
    Start();
    Line.clear();
    Ending.clear();
    bool any = false;
    for (;;) {
        if (m_pos >= m_buffer.size() && !Fill())
            break;
        any = true;
        const char *p = m_buffer.constData() + m_pos;
        const qsizetype n = m_buffer.size() - m_pos;
        const void *lf = std::memchr(p, '\n', size_t(n));
        const qsizetype limit = lf ? static_cast<const char *>(lf) - p : n;
        const void *cr = std::memchr(p, '\r', size_t(limit));
        const qsizetype k = cr ? static_cast<const char *>(cr) - p : limit;
        if (Line.size() + k > Budget)
            RecordTooLong(FirstLine);
        Line.append(p, k);
        m_pos += k;
        if (k == n)
            continue;
        if (m_buffer.at(m_pos) == '\n') {
            Ending = QByteArrayLiteral("\n");
            ++m_pos;
        } else {
            Ending = QByteArrayLiteral("\r");
            ++m_pos;
            if (m_pos >= m_buffer.size())
                Fill();
            if (m_pos < m_buffer.size() && m_buffer.at(m_pos) == '\n') {
                Ending = QByteArrayLiteral("\r\n");
                ++m_pos;
            }
        }
        break;
    }
    if (any)
        ++m_lines;
}

QString TZorbinTextReader::ReadLine()
{
    QByteArray line, ending;
    ReadLineBytes(line, ending, MaxRecordBytes, m_lines + 1);
    return Decode(line);
}

bool TZorbinTextReader::ReadRecord(QChar Quote, QChar Delimiter, QStringList &Fields)
{
    const int first = m_lines + 1;
    QByteArray line, ending;
    ReadLineBytes(line, ending, MaxRecordBytes, first);
    qint64 used = line.size();
    const QString text = Decode(line);
    const bool blank = ZorbinTrim(text).isEmpty();

    TDelimitedSplitter splitter(Quote, Delimiter, Fields);
    splitter.Reset();
    splitter.Feed(text);
    while (splitter.InOpenQuote() && !ending.isEmpty() && !AtEnd()) {
        used += ending.size();
        if (used > MaxRecordBytes)
            RecordTooLong(first);
        splitter.Feed(QString::fromLatin1(ending));
        ReadLineBytes(line, ending, MaxRecordBytes - used, first);
        used += line.size();
        splitter.Feed(Decode(line));
    }
    splitter.Finish();
    return blank;
}

QList<QStringList> ReadDelimitedPreview(const QString &FileName, QChar Quote, QChar Delimiter, int MaxRecords)
{
    QList<QStringList> records;
    const QFileInfo info(FileName);
    if (!info.exists() || info.isDir())
        return records;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\": %2").arg(FileName, file.errorString()));
    return ReadDelimitedPreview(file, Quote, Delimiter, MaxRecords);
}

QList<QStringList> ReadDelimitedPreview(QIODevice &Device, QChar Quote, QChar Delimiter, int MaxRecords)
{
    QList<QStringList> records;
    TZorbinTextReader reader(Device);
    reader.SetByteLimit(PreviewByteLimit);
    while (records.size() < MaxRecords && !reader.AtEnd()) {
        QStringList fields;
        reader.ReadRecord(Quote, Delimiter, fields);
        records.append(fields);
    }
    return records;
}

QStringList ReadLinesPreview(QIODevice &Device, int MaxLines)
{
    QStringList lines;
    TZorbinTextReader reader(Device);
    reader.SetByteLimit(PreviewByteLimit);
    while ((MaxLines < 1 || lines.size() < MaxLines) && !reader.AtEnd())
        lines.append(reader.ReadLine());
    return lines;
}
