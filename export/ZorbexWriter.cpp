/*
 * Turns an export's text into bytes of one character encoding and puts them into the output
 * stream. Write, WriteLn and WriteRepeat encode the whole text first and then end in WriteBytes,
 * so a character the encoding lacks raises before a byte of that text is written. The converters,
 * the encoding's name and the UTF-8 flag belong together and are changed together, by SetEncoding.
 * The padding functions use no state and count characters with CharCount, not UTF-16 units.
 */
#include "export/ZorbexWriter.h"
#include "platform/files/StagedFiles.h"

#include "export/Zorbex.h"

#include <QIODevice>

TZorbexWriter::TZorbexWriter(TZorbex *Owner, QIODevice *Stream) : m_owner(Owner), m_stream(Stream)
{
    SetEncoding(Owner ? Owner->TextEncoding() : QByteArrayLiteral("UTF-8"));
}

TZorbexWriter::~TZorbexWriter() = default;

void TZorbexWriter::SetEncoding(const QByteArray &Name)
{
    // Both directions must exist, as Encode decodes its own output to check it. They are built as
    // locals, so an unknown name raises while the former encoding is still whole.
    QStringEncoder encoder(Name.constData(), QStringConverter::Flag::Stateless);
    QStringDecoder decoder(Name.constData(), QStringConverter::Flag::Stateless);
    if (!encoder.isValid() || !decoder.isValid())
        throw Exception(QStringLiteral("The character encoding \"%1\" is not known").arg(QString::fromLatin1(Name)));
    m_encodingName = Name;
    m_utf8 = QStringConverter::encodingForName(Name.constData()) == QStringConverter::Utf8;
    m_encoder = std::move(encoder);
    m_decoder = std::move(decoder);
}

void TZorbexWriter::AlignToStr(TZorbexColAlign Align, QString &Text)
{
    switch (Align) {
    case caLeft:
        Text = QStringLiteral("Left alignment");
        break;
    case caCenter:
        Text = QStringLiteral("Center alignment");
        break;
    case caRight:
        Text = QStringLiteral("Right alignment");
        break;
    default:
        Text = QStringLiteral("Unknown alignment");
        break;
    }
}

namespace {
// Whether Text goes into the encoding and back unchanged. Some converters put a substitute or a
// look-alike in place of a character they lack without saying so; the way back shows it.
bool RoundTrips(const QByteArray &Encoding, QStringView Text)
{
    // New converters for each piece, so that an error left by one character cannot spoil the test
    // of the next.
    QStringEncoder encoder(Encoding.constData(), QStringConverter::Flag::Stateless);
    QStringDecoder decoder(Encoding.constData(), QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(Text);
    const QString back = decoder.decode(bytes);
    return !encoder.hasError() && !decoder.hasError() && back == Text;
}
} // namespace

QByteArray TZorbexWriter::Encode(const QString &S)
{
    QByteArray bytes = m_encoder.encode(S);
    bool good = !m_encoder.hasError();
    // For UTF-8 the encoder's error flag is enough, as that encoding holds every character; the
    // costlier way back is for the others.
    if (good && !m_utf8) {
        const QString back = m_decoder.decode(bytes);
        good = !m_decoder.hasError() && back == S;
    }
    if (good)
        return bytes;
    // A converter that failed once may keep saying so: start afresh.
    SetEncoding(m_encodingName);
    // Only a text that has already failed gets here, to find the character to name. A surrogate
    // pair is tested as one piece, since half of it would fail by itself.
    for (qsizetype i = 0; i < S.size(); ++i) {
        const qsizetype n = S.at(i).isHighSurrogate() && i + 1 < S.size() ? 2 : 1;
        if (!RoundTrips(m_encodingName, QStringView(S).mid(i, n))) {
            const char32_t code = n == 2 ? QChar::surrogateToUcs4(S.at(i), S.at(i + 1)) : S.at(i).unicode();
            throw Exception(QStringLiteral("The character U+%1 cannot be written in the encoding %2")
                                .arg(QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0')),
                                     QString::fromLatin1(m_encodingName)));
        }
        i += n - 1;
    }
    // Reached when each character passes alone but the text as a whole did not.
    throw Exception(QStringLiteral("The text cannot be written in the encoding %1").arg(QString::fromLatin1(m_encodingName)));
}

const QByteArray &TZorbexWriter::EncodeReused(const QString &S)
{
    if (m_utf8) {
        // requiredSpace is an upper bound, so the buffer is cut back afterwards to the end that
        // appendToBuffer returns.
        m_reused.resize(m_encoder.requiredSpace(S.size()));
        const char *end = m_encoder.appendToBuffer(m_reused.data(), S);
        if (!m_encoder.hasError()) {
            m_reused.truncate(end - m_reused.constData());
            return m_reused;
        }
    }
    // Other encodings check the way back; a failure raises there.
    m_reused = Encode(S);
    return m_reused;
}

void TZorbexWriter::WriteBytes(const char *Data, qsizetype Size)
{
    // Tested before the size, so that even an empty text raises when there is no stream.
    if (!m_stream)
        throw Exception(QStringLiteral("The export has no output stream"));
    if (Size <= 0)
        return;
    if (!WriteWhole(*m_stream, Data, Size))
        throw Exception(QStringLiteral("Cannot write the export: %1").arg(m_stream->errorString()));
}

void TZorbexWriter::WriteBytes(const QByteArray &Bytes)
{
    WriteBytes(Bytes.constData(), Bytes.size());
}

void TZorbexWriter::Write(const QString &S)
{
    WriteBytes(Encode(S));
}

void TZorbexWriter::WriteLn(const QString &S)
{
    QByteArray bytes = Encode(S);
    bytes.append("\r\n", 2);
    WriteBytes(bytes);
}

void TZorbexWriter::WriteRepeat(QChar Ch, int Count)
{
    // A negative count gives an empty line.
    WriteLn(QString(std::max(0, Count), Ch));
}

QString TZorbexWriter::PadLeft(const QString &S, QChar Ch, int Len)
{
    const int n = CharCount(S);
    return n >= Len ? S : QString(Len - n, Ch) + S;
}

QString TZorbexWriter::PadRight(const QString &S, QChar Ch, int Len)
{
    const int n = CharCount(S);
    return n >= Len ? S : S + QString(Len - n, Ch);
}

QString TZorbexWriter::PadCenter(const QString &S, QChar Ch, int Len)
{
    const int d = Len - CharCount(S);
    if (d <= 0)
        return S;
    // "ab" brought to 5 has d = 3: one copy before it and two after.
    return QString(d / 2, Ch) + S + QString(d - d / 2, Ch);
}

QString TZorbexWriter::PadAligned(const QString &S, int Len, TZorbexColAlign Align)
{
    switch (Align) {
    case caCenter:
        return PadCenter(S, QLatin1Char(' '), Len);
    case caRight:
        return PadLeft(S, QLatin1Char(' '), Len);
    default:
        return PadRight(S, QLatin1Char(' '), Len);
    }
}
