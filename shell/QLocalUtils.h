#pragma once

#include <QChar>
#include <QString>

class QObject;

// Helpers of the language files and the form localizer: the value encoding of language files,
// the font character-set names and the keys that name a component's property.

// ---- value encoding ----
//
// A stored value is the text in quotes with its quotes doubled; control characters (below code
// 32) stand outside the quotes as the escape character and their decimal code, side by side:
// the text a, CR, LF, b is stored as "a"#13#10"b", the empty text as "".

QString EncodeLanguageValue(const QString &Text, QChar Quote = QLatin1Char('"'), QChar Escape = QLatin1Char('#'));
// Reads what EncodeLanguageValue wrote back exactly. A value written by hand without quotes
// reads as it stands; one that is not in the encoder's form is read the way language files
// have always been read: escape runs are found by a quote directly followed by the escape
// character, codes above 255 wrap to their low byte, and the result is unquoted.
QString DecodeLanguageValue(const QString &Stored, QChar Quote = QLatin1Char('"'), QChar Escape = QLatin1Char('#'));
// When Text has at least two characters and begins with Quote: the text between that quote and
// the next single (not doubled) quote, or the end, with doubled quotes halved. Otherwise Text.
QString UnquoteString(const QString &Text, QChar Quote = QLatin1Char('"'));

// ---- font character sets ----

// The Windows character-set codes that language files name.
inline constexpr int DEFAULT_CHARSET = 1;

// The code of a character-set name ("RUSSIAN_CHARSET" gives 204), compared after conversion to
// upper case; DEFAULT_CHARSET for any other name.
int CharsetFromName(const QString &Name);
// The name of a code; "DEFAULT_CHARSET" for a code without a name.
QString CharsetToName(int Charset);
// The Windows code page in which 8-bit texts of that character set are written
// ("windows-1251" for RUSSIAN_CHARSET); "windows-1252" for the Western and unknown sets.
const char *CharsetCodePage(int Charset);

// ---- keys ----

// The component path of Component below Root: the names of its owners below Root, outermost
// first, and its own name, joined by dots (Comp, Frame.Comp, Frame.Inner.Comp); empty for Root
// itself. Sets *Ok to false when no path can be built: an unnamed component or owner, or a
// component that Root does not own.
QString GetComponentPath(const QObject *Component, const QObject *Root, bool *Ok = nullptr);
// The key of a property: the component path and PropName joined by a dot, or PropName alone for
// Root; empty when no path can be built.
QString GetPropertyKey(const QObject *Component, const QObject *Root, const QString &PropName);
