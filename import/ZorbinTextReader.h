#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

class QIODevice;
class TCodePage;

// Reads a text file line by line for the text import and its previews.
// - Encoding: a UTF-8 byte-order mark (skipped), or valid UTF-8 in the first 64 KB, means UTF-8;
//   anything else is windows-1252, what 8-bit writers produce. A later byte that is no UTF-8 in a
//   UTF-8 file reads as U+FFFD.
// - Lines end at LF, CR LF or CR; the last line needs no line end.
// - Records of delimited text: a line, continued over the next lines, line ends kept, while a
//   quoted field is open at the end of one (multi-line values as CSV writers quote them).
// A line or record of more than MaxRecordBytes bytes ends the reading with EZorbinError
// "Line N: record longer than 64 MB", N the line where it starts.
class TZorbinTextReader
{
public:
    static constexpr qint64 MaxRecordBytes = qint64(64) << 20;

    // Reads from Device, which is open for reading and stays the caller's.
    explicit TZorbinTextReader(QIODevice &Device);
    ~TZorbinTextReader();
    TZorbinTextReader(const TZorbinTextReader &) = delete;
    TZorbinTextReader &operator=(const TZorbinTextReader &) = delete;

    bool AtEnd();
    // The next line without its line end (empty at the end).
    QString ReadLine();
    // The next record of delimited text, split into Fields as SplitDelimited splits a line (with a
    // delimiter of code 0 Fields stays as it was). True when the record is blank: one line that
    // holds nothing but blanks and control characters.
    bool ReadRecord(QChar Quote, QChar Delimiter, QStringList &Fields);
    // Lines read so far.
    int LineCount() const { return m_lines; }
    // Reads no further block once Bytes have been read from the device, so that a preview of a
    // huge file (or of one without line breaks) stays bounded: the file then seems to end there,
    // and a line that goes on past it is cut. Negative (the default): no limit.
    void SetByteLimit(qint64 Bytes) { m_byteLimit = Bytes; }
    // Bytes read from the device so far.
    qint64 BytesRead() const { return m_bytesRead; }
    bool IsUtf8();

private:
    void Start();
    bool Fill();
    // One line's bytes and its line end (empty at the end of the file); at most Budget bytes.
    void ReadLineBytes(QByteArray &Line, QByteArray &Ending, qint64 Budget, int FirstLine);
    QString Decode(const QByteArray &Bytes) const;

    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_started = false;
    bool m_deviceDone = false;
    bool m_utf8 = true;
    const TCodePage *m_legacy = nullptr;
    int m_lines = 0;
    qint64 m_byteLimit = -1;
    qint64 m_bytesRead = 0;
};

// How much of a file a preview reads at most (whole blocks, so up to one block more).
inline constexpr qint64 PreviewByteLimit = qint64(4) << 20;

// The first records of a delimited text file as the CSV preview shows them: at most MaxRecords,
// each split into its fields, from the first PreviewByteLimit bytes. Nothing when the file does
// not exist; EInOutError when it cannot be read.
QList<QStringList> ReadDelimitedPreview(const QString &FileName, QChar Quote, QChar Delimiter, int MaxRecords = 21);
// The same from an open device.
QList<QStringList> ReadDelimitedPreview(QIODevice &Device, QChar Quote, QChar Delimiter, int MaxRecords = 21);
// The first lines of a text file as the fixed-width preview shows them: at most MaxLines (all
// when MaxLines < 1), from the first PreviewByteLimit bytes. EInOutError when it cannot be read.
QStringList ReadLinesPreview(QIODevice &Device, int MaxLines);
