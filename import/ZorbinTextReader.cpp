/*
 * Turns the raw bytes of a text file into decoded lines and delimited records, and builds the
 * import previews from them. Fill moves blocks from the device into m_buffer, ReadLineBytes cuts
 * lines out of it at m_pos, Decode makes text of them, and ReadRecord joins lines while a quoted
 * field is open. Start has to run before the buffer or the decoder is used, so the reading methods
 * reach it themselves. The preview functions run a reader under a byte limit and refuse content
 * with control characters that do not belong in text.
 */
#include "import/ZorbinTextReader.h"

#include "import/CodePage.h"
#include "import/Zorbin2Common.h"
#include "import/Zorbin2Row.h"
#include "platform/classes/TextEncodings.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstring>

namespace {
constexpr qsizetype kChunk = 64 * 1024;
// How much is read before the first line (the byte-order mark is looked for in it).
constexpr qsizetype kProbe = 64 * 1024;

[[noreturn]] void RecordTooLong(int FirstLine)
{
    throw EZorbinError(QStringLiteral("Line %1: record longer than 64 MB").arg(FirstLine));
}

// A preview of a file that is no text (a picture, an archive, a workbook) would fill with junk: it
// is refused at the first control character that no text file holds (tab, line and page breaks and
// the end-of-file mark are text).
void RequireText(QIODevice &Device, TZorbinTextReader &Reader, QStringView Text)
{
    for (const QChar c : Text) {
        // The test sees decoded characters. A ZIP archive, for instance, starts with P, K, #3, #4:
        // the two letters pass and #3 is refused.
        const char16_t u = c.unicode();
        if (u >= 0x20 || (u >= u'\t' && u <= u'\r') || u == 0x1A)
            continue;
        const auto *file = qobject_cast<const QFileDevice *>(&Device);
        const QString name = file ? QFileInfo(file->fileName()).fileName() : QStringLiteral("The file");
        // For a record over several lines LastFirstLine is the line it starts on, which may lie
        // above the one that holds the character.
        throw EZorbinError(QStringLiteral("%1 is not a text file in %2: line %3 holds the control character #%4. "
                                          "Choose the file's type, or its encoding, on the first page.")
                               .arg(name, Reader.Encoding())
                               .arg(Reader.LastFirstLine())
                               .arg(int(u)));
    }
}
} // namespace

QStringList ZorbinTextEncodings()
{
    // The same list the exports offer.
    return TextEncodingNames();
}

// Blanks around Name are ignored. Canonical is left as it was when nothing matches.
bool IsZorbinTextEncoding(const QString &Name, QString *Canonical)
{
    for (const QString &name : ZorbinTextEncodings())
        if (name.compare(Name.trimmed(), Qt::CaseInsensitive) == 0) {
            if (Canonical)
                *Canonical = name;
            return true;
        }
    return false;
}

TZorbinTextReader::TZorbinTextReader(QIODevice &Device, const QString &Encoding) : m_device(Device)
{
    if (!IsZorbinTextEncoding(Encoding, &m_encoding))
        throw EZorbinError(QStringLiteral("Unknown character set \"%1\"").arg(Encoding));
}

// Defined here, where the decoder classes are complete: the header just declares them, and a
// unique_ptr cannot delete an incomplete type.
TZorbinTextReader::~TZorbinTextReader() = default;

// Appends one block to m_buffer; false means that nothing more will come. The bytes before m_pos
// are dropped first and the rest moves to the front, so pointers and offsets taken before the call
// no longer hold.
bool TZorbinTextReader::Fill()
{
    if (m_deviceDone)
        return false;
    // The limit is tested before a block is read, not within it: with 4 MB and full blocks of 64
    // KB, the 64th read reaches the limit and the 65th is refused.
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
    // Cuts off the part of the enlarged buffer that a short read left unfilled; a failed read
    // returns -1 and adds nothing.
    m_buffer.resize(before + qMax<qint64>(got, 0));
    if (got < 0)
        throw EInOutError(QStringLiteral("Cannot read the file: %1").arg(m_device.errorString()));
    if (got == 0) {
        m_deviceDone = true;
        return false;
    }
    m_bytesRead += got;
    // Just the new bytes are converted, as those before them are UTF-8 already. The decoder is
    // kept between calls because a block may end in the middle of a UTF-16 character.
    if (m_wide)
        m_buffer = m_buffer.left(before) + QString(m_wide->decode(QByteArrayView(m_buffer).sliced(before))).toUtf8();
    return true;
}

void TZorbinTextReader::Start()
{
    if (m_started)
        return;
    m_started = true;
    // m_wide is still empty here, so the probe stays raw and the mark can be recognised in it.
    while (m_buffer.size() < kProbe && Fill()) {
    }
    // A byte-order mark says the encoding whatever was chosen.
    if (m_buffer.startsWith("\xEF\xBB\xBF")) {
        m_pos = 3;
        m_encoding = QStringLiteral("UTF-8");
    } else if (m_buffer.startsWith("\xFF\xFE") || m_buffer.startsWith("\xFE\xFF")) {
        const bool little = m_buffer.startsWith("\xFF\xFE");
        m_encoding = little ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
        m_wide = std::make_unique<QStringDecoder>(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        // The probe was read before the byte order was known, so it is converted now, without the
        // two bytes of the mark.
        m_buffer = QString(m_wide->decode(QByteArrayView(m_buffer).sliced(2))).toUtf8();
    }
    m_decoder = std::make_unique<TTextDecoder>(m_wide ? QStringLiteral("UTF-8") : m_encoding);
}

QString TZorbinTextReader::Encoding()
{
    Start();
    return m_encoding;
}


bool TZorbinTextReader::AtEnd()
{
    Start();
    // A used-up buffer is not yet the end of the file: this call may read another block, and so
    // may throw.
    return m_pos >= m_buffer.size() && !Fill();
}

QString TZorbinTextReader::Decode(const QByteArray &Bytes)
{
    bool bad = false;
    QString text = m_decoder->Decode(Bytes, bad);
    // Gathers over all lines of a record; ReadLine and ReadRecord clear it before they start.
    m_lastBad = m_lastBad || bad;
    return text;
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
        // CR is looked for just in front of the LF. In "ab\r\ncd" LF is at 3 and CR at 2, so k is
        // 2 and the line is "ab".
        const void *cr = std::memchr(p, '\r', size_t(limit));
        const qsizetype k = cr ? static_cast<const char *>(cr) - p : limit;
        if (Line.size() + k > Budget)
            RecordTooLong(FirstLine);
        Line.append(p, k);
        m_pos += k;
        // No line end in the buffer: the piece stays in Line and the loop fetches the next block.
        if (k == n)
            continue;
        if (m_buffer.at(m_pos) == '\n') {
            Ending = QByteArrayLiteral("\n");
            ++m_pos;
        } else {
            Ending = QByteArrayLiteral("\r");
            ++m_pos;
            // The CR may be the last byte of its block and the LF the first of the next. Without
            // this look ahead the pair would count as two line ends.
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
    m_lastFirstLine = m_lines + 1;
    m_lastBad = m_lastQuoteOpen = false;
    QByteArray line, ending;
    ReadLineBytes(line, ending, MaxRecordBytes, m_lines + 1);
    return Decode(line);
}

bool TZorbinTextReader::ReadRecord(QChar Quote, QChar Delimiter, QStringList &Fields, std::vector<bool> *Quoted)
{
    const int first = m_lines + 1;
    m_lastFirstLine = first;
    m_lastBad = m_lastQuoteOpen = false;
    QByteArray line, ending;
    ReadLineBytes(line, ending, MaxRecordBytes, first);
    qint64 used = line.size();
    const QString text = Decode(line);
    const bool blank = ZorbinTrim(text).isEmpty();

    TDelimitedSplitter splitter(Quote, Delimiter, Fields);
    splitter.SetQuotedFlags(Quoted);
    splitter.Reset();
    splitter.Feed(text);
    // An empty ending means that the file ended within the line, so there is nothing to continue
    // with.
    while (splitter.InOpenQuote() && !ending.isEmpty() && !AtEnd()) {
        used += ending.size();
        if (used > MaxRecordBytes)
            RecordTooLong(first);
        splitter.Feed(QString::fromLatin1(ending));
        // The limit holds for the whole record: the next line gets what the earlier lines and line
        // ends have left of it.
        ReadLineBytes(line, ending, MaxRecordBytes - used, first);
        used += line.size();
        splitter.Feed(Decode(line));
    }
    m_lastQuoteOpen = splitter.InOpenQuote();
    splitter.Finish();
    return blank;
}

QList<QStringList> ReadDelimitedPreview(const QString &FileName, QChar Quote, QChar Delimiter, int MaxRecords,
                                        const QString &Encoding)
{
    QList<QStringList> records;
    const QFileInfo info(FileName);
    // A missing file or a folder gives an empty preview, not an error.
    if (!info.exists() || info.isDir())
        return records;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\": %2").arg(FileName, file.errorString()));
    return ReadDelimitedPreview(file, Quote, Delimiter, MaxRecords, Encoding);
}

QList<QStringList> ReadDelimitedPreview(QIODevice &Device, QChar Quote, QChar Delimiter, int MaxRecords,
                                        const QString &Encoding)
{
    QList<QStringList> records;
    TZorbinTextReader reader(Device, Encoding);
    reader.SetByteLimit(PreviewByteLimit);
    while (records.size() < MaxRecords && !reader.AtEnd()) {
        QStringList fields;
        reader.ReadRecord(Quote, Delimiter, fields);
        for (const QString &field : fields)
            RequireText(Device, reader, field);
        records.append(fields);
    }
    return records;
}

QStringList ReadLinesPreview(QIODevice &Device, int MaxLines, const QString &Encoding)
{
    QStringList lines;
    TZorbinTextReader reader(Device, Encoding);
    reader.SetByteLimit(PreviewByteLimit);
    while ((MaxLines < 1 || lines.size() < MaxLines) && !reader.AtEnd()) {
        lines.append(reader.ReadLine());
        RequireText(Device, reader, lines.constLast());
    }
    return lines;
}
