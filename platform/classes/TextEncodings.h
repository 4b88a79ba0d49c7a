#pragma once

#include <QList>
#include <QtGlobal>
#include <QString>

// The character sets files are read and written in, as Qt's converters name them, each with its
// Windows code page number: UTF-8, the Windows and ISO code pages, the KOI8 and DOS pages, the
// Macintosh pages and the multi-byte sets of East Asia. Only those the converters know are listed.
struct TTextEncoding {
    QString Name;
    int CodePage = 0;
};
const QList<TTextEncoding> &TextEncodings();
// The names of TextEncodings, UTF-8 first.
QStringList TextEncodingNames();
// The code page of a listed name (any case, blanks around it ignored); 0 for any other.
int CodePageOfEncoding(const QString &Name);
// The listed name of a code page; empty for one not listed.
QString EncodingOfCodePage(int CodePage);
// dBASE tables record their code page as a language-driver mark in the header: the mark of a code
// page (0 for one without a mark) and the code page of a mark (0 for an unknown one).
quint8 DbfLanguageDriver(int CodePage);
int CodePageOfDbfLanguageDriver(quint8 Mark);
