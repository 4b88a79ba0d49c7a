#pragma once

// The writer through which an export format puts its output into the stream. Each run creates
// the writer its component names (TZorbex::GetWriterClass) and frees it at the end; a format
// derives its own writer for format-specific output, or uses this one as it is.

#include "export/ZorbexTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <functional>
#include <memory>

class QIODevice;
class TZorbex;

class TZorbexWriter
{
public:
    // Stream may be nullptr for a target that is no stream (a database); writing then raises.
    // Text is encoded by the owner's TextEncoding() unless the writer sets its own.
    TZorbexWriter(TZorbex *Owner, QIODevice *Stream);
    virtual ~TZorbexWriter();
    TZorbexWriter(const TZorbexWriter &) = delete;
    TZorbexWriter &operator=(const TZorbexWriter &) = delete;

    TZorbex *Owner() const { return m_owner; }
    QIODevice *Stream() const { return m_stream; }

    // The character encoding text is written in (a name Qt's converters know: "UTF-8",
    // "windows-1252", "IBM 437" ...). An unknown name raises.
    const QByteArray &Encoding() const { return m_encodingName; }
    void SetEncoding(const QByteArray &Name);

    // A text for an alignment: "Left alignment", "Center alignment", "Right alignment",
    // "Unknown alignment" for another value.
    virtual void AlignToStr(TZorbexColAlign Align, QString &Text);

    // S in the encoding, as it is (no line end). A character the encoding lacks raises Exception,
    // and so does a stream that refuses the bytes.
    void Write(const QString &S);
    // S followed by CR LF.
    void WriteLn(const QString &S = QString());
    // Count copies of Ch followed by CR LF.
    void WriteRepeat(QChar Ch, int Count);
    // Bytes as they are, for binary formats.
    void WriteBytes(const QByteArray &Bytes);
    void WriteBytes(const char *Data, qsizetype Size);

    // S brought to Len characters (CharCount) with copies of Ch: before it, after it, or half
    // before (rounded down) and the rest after. S unchanged when it is Len or longer: nothing is cut.
    static QString PadLeft(const QString &S, QChar Ch, int Len);
    static QString PadRight(const QString &S, QChar Ch, int Len);
    static QString PadCenter(const QString &S, QChar Ch, int Len);
    // S padded with blanks to Len characters as Align places it (never cut).
    static QString PadAligned(const QString &S, int Len, TZorbexColAlign Align);

    // S in the writer's encoding; raises like Write.
    QByteArray Encode(const QString &S);
    // The same in a buffer of the writer's that the next call reuses: for a text written at once.
    const QByteArray &EncodeReused(const QString &S);

protected:
    // For a writer that gathers its output elsewhere before it reaches the owner's stream.
    void SetStream(QIODevice *Stream) { m_stream = Stream; }

private:
    TZorbex *m_owner;
    QIODevice *m_stream;
    QByteArray m_encodingName;
    bool m_utf8 = true;
    QStringEncoder m_encoder;
    QStringDecoder m_decoder;
    QByteArray m_reused;
};

// How a component names its writer class: a factory that makes the writer for a run.
using TZorbexWriterClass = std::function<std::unique_ptr<TZorbexWriter>(TZorbex *Owner, QIODevice *Stream)>;

template <class Writer>
TZorbexWriterClass ZorbexWriterClass()
{
    return [](TZorbex *Owner, QIODevice *Stream) -> std::unique_ptr<TZorbexWriter> {
        return std::make_unique<Writer>(Owner, Stream);
    };
}
