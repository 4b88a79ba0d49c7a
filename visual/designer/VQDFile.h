#pragma once

// The designer's diagram file: a stream of records, each a 16-bit tag and its payload, all numbers
// little-endian, ended by tag 0. It holds the layout only (which tables, where, how large, how the
// links run and their colours); the tables themselves come from the database when it is read.
//
// Coordinates and sizes have 16-bit fields; values from 65,536 on keep their high halves in the
// table record's first two reserved words (left and top in the first, width and height in the
// second, each as low + 65,536 x high), which readers of the plain format ignore.

#include "platform/Exception.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>

class QIODevice;

// A diagram stream that ends early or holds a length that cannot be right.
class EDiagramFileError : public Exception
{
public:
    explicit EDiagramFileError(qint64 Offset);
    // The byte, counted from where reading began, at which the damaged field starts.
    qint64 Offset() const { return m_offset; }

private:
    qint64 m_offset;
};

namespace vqd {
inline constexpr quint16 tagEnd = 0;
inline constexpr quint16 tagZoom = 1;
inline constexpr quint16 tagWidth = 2;
inline constexpr quint16 tagHeight = 3;
inline constexpr quint16 tagTable = 16;
inline constexpr quint16 tagLink = 32;
} // namespace vqd

// Collects a record's fields and writes them to the device.
class TvQDDiagramWriter
{
public:
    explicit TvQDDiagramWriter(QIODevice *Device) : m_device(Device) {}
    void U8(quint8 V) { m_buffer.append(char(V)); }
    void U16(quint16 V);
    void U32(quint32 V);
    void I32(qint32 V) { U32(quint32(V)); }
    // The 32-bit byte count, then the name's UTF-8 bytes.
    void Name(const QString &Text);
    // Hands what was collected to the device; EInOutError when it does not take all of it.
    void Flush();

private:
    QIODevice *m_device;
    QByteArray m_buffer;
};

// Reads fields from the device, never past its end and never trusting a length before it is
// checked against the bytes that are left.
class TvQDDiagramReader
{
public:
    explicit TvQDDiagramReader(QIODevice *Device);
    QIODevice *Device() const { return m_device; }
    // Bytes read since the reader was made.
    qint64 Offset() const;
    qint64 Left() const;

    quint8 U8();
    quint16 U16();
    quint32 U32();
    qint32 I32() { return qint32(U32()); }
    // A 32-bit byte count and that many bytes, read as UTF-8 when they are valid UTF-8, else as
    // Windows-1252 (names written by the program's older single-byte form).
    QString Name();
    // Raises EDiagramFileError at the current offset unless Count bytes are left.
    void Need(qint64 Count) const;

private:
    QByteArray Take(qint64 Count);

    QIODevice *m_device;
    qint64 m_start;
};

// The part of a link record after the two table names.
struct TvQDLinkRecordTail {
    quint16 FromSide = 0;
    quint16 ToSide = 0;
    QList<QPoint> Points;
    quint32 Color = 0;

    // Reads the whole tail, or raises before anything of it is kept.
    void Read(TvQDDiagramReader &Stream);
    void Write(TvQDDiagramWriter &Stream) const;
};
