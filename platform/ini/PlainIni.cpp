/*
 * Scans the file from the top and returns at the first key that matches inside the wanted section.
 * Nothing is kept between calls, so each call reads and decodes the whole file again.
 */
#include "platform/ini/PlainIni.h"

#include <QFile>
#include <QRegularExpression>

QString ReadPlainIniString(const QString &FileName, const QString &Section, const QString &Ident,
                           const QString &Default, const TMemIniFile::TTextDecoder &Decoder)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return Default;
    const QByteArray bytes = file.readAll();
    const QString text = Decoder ? Decoder(bytes) : TMemIniFile::DecodeText(bytes);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    bool inSection = false;
    for (const QString &raw : text.split(lineBreak)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Set anew at each header, so a section that occurs twice is searched in both places.
            inSection = line.mid(1, line.size() - 2).trimmed().compare(Section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq < 0 || line.left(eq).trimmed().compare(Ident, Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // The length check keeps a lone quote from counting as both ends. One pair goes and the
        // spaces inside it stay: "x=1 " in quotes keeps its last space.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return Default;
}
