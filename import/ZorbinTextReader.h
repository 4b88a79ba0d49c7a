#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;
class QStringDecoder;
class TTextDecoder;

// The character sets a text file may be read in (names QStringDecoder knows): UTF-8 first, then
// the Windows and ISO code pages, the KOI8 and DOS pages and the multi-byte sets of East Asia
// that this Qt converts; each keeps the ASCII bytes, so that lines end where their bytes say.
QStringList ZorbinTextEncodings();
// Name is one of them (compared without regard to case); the name as the list spells it in
// Canonical.
bool IsZorbinTextEncoding(const QString &Name, QString *Canonical = nullptr);

// Reads a text file line by line for the text import and its previews.
// - Encoding: the one set (UTF-8 at first); a byte-order mark (skipped) means its encoding whatever
//   is set: UTF-8, or UTF-16 in either byte order (read as UTF-8 made of it, so that lines still end
//   where their bytes say). Bytes that are no text in the encoding read as U+FFFD, and the line or
//   record that holds them says so (LastHadBadBytes).
// - Lines end at LF, CR LF or CR; the last line needs no line end.
// - Records of delimited text: a line, continued over the next lines, line ends kept, while a
//   quoted field is open at the end of one (multi-line values as CSV writers quote them).
// A line or record of more than MaxRecordBytes bytes ends the reading with EZorbinError
// "Line N: record longer than 64 MB", N the line where it starts.
class TZorbinTextReader
{
public:
    static constexpr qint64 MaxRecordBytes = qint64(64) << 20;

    // Reads from Device, which is open for reading and stays the caller's, in Encoding (a name of
    // ZorbinTextEncodings; EZorbinError for any other).
    explicit TZorbinTextReader(QIODevice &Device, const QString &Encoding = QStringLiteral("UTF-8"));
    ~TZorbinTextReader();
    TZorbinTextReader(const TZorbinTextReader &) = delete;
    TZorbinTextReader &operator=(const TZorbinTextReader &) = delete;

    bool AtEnd();
    // The next line without its line end (empty at the end).
    QString ReadLine();
    // The next record of delimited text, split into Fields as SplitDelimited splits a line (with a
    // delimiter of code 0 Fields stays as it was). True when the record is blank: one line that
    // holds nothing but blanks and control characters.
    // Quoted, when given, receives whether each field was quoted.
    bool ReadRecord(QChar Quote, QChar Delimiter, QStringList &Fields, std::vector<bool> *Quoted = nullptr);
    // Lines read so far.
    int LineCount() const { return m_lines; }
    // Of the last line or record read: the line it starts on (from 1), whether it held bytes that
    // are no text in the encoding, and whether a quoted field was still open at the end of the
    // file.
    int LastFirstLine() const { return m_lastFirstLine; }
    bool LastHadBadBytes() const { return m_lastBad; }
    bool LastQuoteOpen() const { return m_lastQuoteOpen; }
    // The encoding the file is read in (a byte-order mark's: UTF-8, UTF-16LE or UTF-16BE).
    QString Encoding();
    // Reads no further block once Bytes have been read from the device, so that a preview of a
    // huge file (or of one without line breaks) stays bounded: the file then seems to end there,
    // and a line that goes on past it is cut. Negative (the default): no limit.
    void SetByteLimit(qint64 Bytes) { m_byteLimit = Bytes; }
    // Bytes read from the device so far.
    qint64 BytesRead() const { return m_bytesRead; }

private:
    void Start();
    bool Fill();
    // One line's bytes and its line end (empty at the end of the file); at most Budget bytes.
    void ReadLineBytes(QByteArray &Line, QByteArray &Ending, qint64 Budget, int FirstLine);
    // Sets m_lastBad when Bytes hold something that is no text in the encoding.
    QString Decode(const QByteArray &Bytes);

    QIODevice &m_device;
    QString m_encoding;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_started = false;
    bool m_deviceDone = false;
    std::unique_ptr<TTextDecoder> m_decoder;
    // A UTF-16 file's text, turned into UTF-8 block by block as it is read.
    std::unique_ptr<QStringDecoder> m_wide;
    int m_lines = 0;
    int m_lastFirstLine = 0;
    bool m_lastBad = false;
    bool m_lastQuoteOpen = false;
    qint64 m_byteLimit = -1;
    qint64 m_bytesRead = 0;
};

// How much of a file a preview reads at most (whole blocks, so up to one block more).
inline constexpr qint64 PreviewByteLimit = qint64(4) << 20;

// The first records of a delimited text file as the CSV preview shows them: at most MaxRecords,
// each split into its fields, from the first PreviewByteLimit bytes. Nothing when the file does
// not exist; EInOutError when it cannot be read; EZorbinError when it is no text in Encoding (a
// control character other than tab, line and page breaks and the end-of-file mark), naming the
// file, the encoding and the line.
QList<QStringList> ReadDelimitedPreview(const QString &FileName, QChar Quote, QChar Delimiter, int MaxRecords = 21,
                                        const QString &Encoding = QStringLiteral("UTF-8"));
// The same from an open device.
QList<QStringList> ReadDelimitedPreview(QIODevice &Device, QChar Quote, QChar Delimiter, int MaxRecords = 21,
                                        const QString &Encoding = QStringLiteral("UTF-8"));
// The first lines of a text file as the fixed-width preview shows them: at most MaxLines (all
// when MaxLines < 1), from the first PreviewByteLimit bytes. EInOutError when it cannot be read;
// EZorbinError when it is no text, as above.
QStringList ReadLinesPreview(QIODevice &Device, int MaxLines, const QString &Encoding = QStringLiteral("UTF-8"));
