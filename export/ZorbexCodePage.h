#pragma once

// Windows code pages for the 8-bit text exports: the name Qt's converters know for each, and
// text encoded into one with a failure that says which character of which part did not fit.

#include <QByteArray>
#include <QString>

class TZorbex;
class TZorbexWriter;

// The code page of UTF-8.
constexpr int kCodePageUtf8 = 65001;

// The converter name of a code page: the name of the program's list of character sets
// (platform/classes/TextEncodings.h, "UTF-8" for 65001), else the first of "windows-N", "cpN" and
// "ibm-N" that the converters know. An unknown code page raises Exception.
QByteArray CodePageEncoding(int CodePage);
// The most bytes one character takes in a code page: 4 in UTF-8 and GB18030, 2 in the other
// East Asian sets, else 1.
int MaxBytesPerCharacter(int CodePage);

// The first character of Text (a surrogate pair whole) that Encoding cannot hold; empty when
// every one fits.
QString FirstUnencodable(const QByteArray &Encoding, const QString &Text);

// Text in the writer's encoding, the code page CodePage. A character the encoding lacks raises
// Exception naming the character, Where (such as: column "name") and the code page; nothing is
// written.
QByteArray EncodeFor(TZorbexWriter &Writer, const QString &Text, int CodePage, const QString &Where);
[[noreturn]] void RaiseUnencodable(const QString &Character, int CodePage, const QString &Where);

// The text of Export's caption row (Captions) or of its current data row in its writer's encoding;
// a character the encoding lacks raises naming the column whose caption or value holds it. The
// bytes stay valid until the writer encodes again.
const QByteArray &EncodeRow(TZorbex &Export, const QString &Text, bool Captions, int CodePage);
