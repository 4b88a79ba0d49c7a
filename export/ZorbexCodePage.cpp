/*
 * Finds the Qt converter for a Windows code page and encodes export text with it, turning a failed
 * encoding into a message that names the character and its place. The whole text is encoded in one
 * go; only after an Exception is it searched character by character, so the slow search costs a
 * normal export nothing. EncodeFor searches its text, EncodeRow the captions or cells column by
 * column. Both end in RaiseUnencodable or, when no single character is to blame, pass the writer's
 * exception on.
 */
#include "export/ZorbexCodePage.h"

#include "export/Zorbex.h"
#include "platform/Exception.h"
#include "platform/classes/TextEncodings.h"

#include <QStringDecoder>
#include <QStringEncoder>

QByteArray CodePageEncoding(int CodePage)
{
    if (const QString listed = EncodingOfCodePage(CodePage); !listed.isEmpty())
        return listed.toLatin1();
    const QByteArray number = QByteArray::number(CodePage);
    // A name counts only if Qt can build an encoder for it, and the first that works is kept: for
    // 1252 the order is windows-1252, cp1252, ibm-1252.
    for (const char *prefix : {"windows-", "cp", "ibm-"}) {
        const QByteArray name = prefix + number;
        if (QStringEncoder(name.constData()).isValid())
            return name;
    }
    throw Exception(QStringLiteral("Code page %1 is not known").arg(CodePage));
}

QString FirstUnencodable(const QByteArray &Encoding, const QString &Text)
{
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const qsizetype n = Text.at(i).isHighSurrogate() && i + 1 < Text.size() ? 2 : 1;
        const QStringView character = QStringView(Text).mid(i, n);
        // Some converters put a look-alike in place of a character they lack: the way back shows it.
        QStringEncoder encoder(Encoding.constData(), QStringConverter::Flag::Stateless);
        QStringDecoder decoder(Encoding.constData(), QStringConverter::Flag::Stateless);
        const QByteArray bytes = encoder.encode(character);
        const QString back = decoder.decode(bytes);
        if (encoder.hasError() || decoder.hasError() || back != character)
            return character.toString();
        i += n - 1;
    }
    return QString();
}

void RaiseUnencodable(const QString &Character, int CodePage, const QString &Where)
{
    // A surrogate pair is joined into its code point, so D83D DE00 is reported as U+1F600.
    // Character must not be empty.
    const char32_t code = Character.size() == 2 ? QChar::surrogateToUcs4(Character.at(0), Character.at(1))
                                                : Character.at(0).unicode();
    throw Exception(QStringLiteral("The character \"%1\" (U+%2) in %3 cannot be written in code page %4")
                        .arg(Character, QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0')),
                             Where)
                        .arg(CodePage));
}

QByteArray EncodeFor(TZorbexWriter &Writer, const QString &Text, int CodePage, const QString &Where)
{
    try {
        return Writer.Encode(Text);
    } catch (const Exception &) {
        const QString character = FirstUnencodable(Writer.Encoding(), Text);
        if (character.isEmpty())
            throw;
        RaiseUnencodable(character, CodePage, Where);
    }
}

const QByteArray &EncodeRow(TZorbex &Export, const QString &Text, bool Captions, int CodePage)
{
    TZorbexWriter &writer = *Export.Writer();
    try {
        return writer.EncodeReused(Text);
    } catch (const Exception &) {
        // The joined line no longer tells which column a character came from, so the parts are
        // searched one by one. A row with fewer cells than columns leaves an empty text, which
        // passes the search.
        for (int i = 0; i < Export.Columns().Count(); ++i) {
            const TZorbexColumn &column = *Export.Columns().Items(i);
            QString text;
            if (Captions)
                Export.ConvertText(column.Caption, text);
            else if (i < Export.Row().Count())
                text = Export.Row().Cells(i)->Value;
            const QString character = FirstUnencodable(writer.Encoding(), text);
            if (!character.isEmpty())
                RaiseUnencodable(character, CodePage,
                                 QStringLiteral("%1column \"%2\"")
                                     .arg(Captions ? QStringLiteral("the caption of ") : QString(), column.Name));
        }
        throw;
    }
}

int MaxBytesPerCharacter(int CodePage)
{
    switch (CodePage) {
    case kCodePageUtf8:
    case 54936: // GB18030
        return 4;
    case 932:
    case 936:
    case 949:
    case 950:
    case 20932:
    case 51949:
        return 2;
    default:
        return 1;
    }
}
