/*
 * Maps character set names to code page numbers and back, and code pages to the language-driver
 * marks of dBASE headers and back. The list of character sets is built at the first call of
 * TextEncodings and shared by the name lookups; the mark table is separate and constant, so a page
 * may have a mark without a listed name, as 865 does. The lookups scan from the front and answer
 * the first match.
 */
#include "platform/classes/TextEncodings.h"

#include <QStringDecoder>

const QList<TTextEncoding> &TextEncodings()
{
    static const QList<TTextEncoding> encodings = [] {
        QList<TTextEncoding> candidates = {{QStringLiteral("UTF-8"), 65001}};
        for (int page = 1250; page <= 1258; ++page)
            candidates.append({QStringLiteral("windows-%1").arg(page), page});
        candidates.append({QStringLiteral("windows-874"), 874});
        // ISO-8859-N is code page 28590 + N.
        for (int part = 1; part <= 16; ++part)
            candidates.append({QStringLiteral("ISO-8859-%1").arg(part), 28590 + part});
        const TTextEncoding others[] = {
            {QStringLiteral("KOI8-R"), 20866},     {QStringLiteral("KOI8-U"), 21866},
            {QStringLiteral("IBM866"), 866},       {QStringLiteral("IBM437"), 437},
            {QStringLiteral("IBM850"), 850},       {QStringLiteral("IBM852"), 852},
            {QStringLiteral("macintosh"), 10000},  {QStringLiteral("x-mac-cyrillic"), 10007},
            {QStringLiteral("Shift_JIS"), 932},    {QStringLiteral("EUC-JP"), 20932},
            {QStringLiteral("GB18030"), 54936},    {QStringLiteral("GBK"), 936},
            {QStringLiteral("Big5"), 950},         {QStringLiteral("EUC-KR"), 51949},
        };
        for (const TTextEncoding &e : others)
            candidates.append(e);
        // Which converters exist depends on how Qt was built, so a decoder is made for each
        // candidate as a test. Those kept stay in order, which leaves UTF-8 first.
        QList<TTextEncoding> known;
        for (const TTextEncoding &e : candidates)
            if (QStringDecoder(e.Name.toLatin1().constData()).isValid())
                known.append(e);
        return known;
    }();
    return encodings;
}

QStringList TextEncodingNames()
{
    QStringList names;
    for (const TTextEncoding &e : TextEncodings())
        names << e.Name;
    return names;
}

int CodePageOfEncoding(const QString &Name)
{
    const QString name = Name.trimmed();
    for (const TTextEncoding &e : TextEncodings())
        if (e.Name.compare(name, Qt::CaseInsensitive) == 0)
            return e.CodePage;
    return 0;
}

QString EncodingOfCodePage(int CodePage)
{
    for (const TTextEncoding &e : TextEncodings())
        if (e.CodePage == CodePage)
            return e.Name;
    return QString();
}

namespace {
struct TDbfMark {
    quint8 Mark;
    int CodePage;
};
// Order matters where a page has two marks: 1252 stands with 0x03 and again with 0x57, so
// DbfLanguageDriver(1252) gives 0x03 while both marks read back as 1252. No row has mark 0, which
// leaves 0 free to mean none.
constexpr TDbfMark kDbfMarks[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x64, 852},  {0x65, 866},  {0x66, 865},   {0x67, 861},
    {0x6A, 737},  {0x6B, 857},  {0x7C, 874},  {0x7D, 1255}, {0x7E, 1256}, {0xC8, 1250},  {0xC9, 1251},
    {0xCA, 1254}, {0xCB, 1253}, {0xCC, 1257}, {0x78, 950},  {0x7A, 936},  {0x7B, 932},   {0x04, 10000},
    {0x96, 10007}, {0x57, 1252},
};
} // namespace

quint8 DbfLanguageDriver(int CodePage)
{
    for (const TDbfMark &m : kDbfMarks)
        if (m.CodePage == CodePage)
            return m.Mark;
    return 0;
}

int CodePageOfDbfLanguageDriver(quint8 Mark)
{
    for (const TDbfMark &m : kDbfMarks)
        if (m.Mark == Mark)
            return m.CodePage;
    return 0;
}
