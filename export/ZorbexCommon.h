#pragma once

// The export suite's shared helpers: characters in settings files, fonts, INI sections, file
// names and text widths. Widget-free; the text width needs a QGuiApplication for its fonts.

#include "platform/classes/Graphics.h"

#include <QChar>
#include <QFont>
#include <QString>

class TMemIniFile;
class TStrings;

// The list-separator character of the user's locale (a semicolon where the decimal separator is a
// comma), "," when the locale gives none.
QChar GetListSeparator();

// C itself for codes 33 to 127, otherwise "#" and the code in decimal (space "#32", tab "#9").
QString CharToStr(QChar C);
// The character #0 for an empty S, the character for a one-character S, for "#" and a decimal
// code the character of that code (#0 when it does not convert), #0 for anything else.
QChar StrToChar(const QString &S);

// Writes FontName, FontBold, FontItalic, FontUnderline, FontStrikeOut, FontSize, FontColor (by
// ColorToString) and FontCharset into Section, in this order.
void SaveFontToIni(TMemIniFile &Ini, const QString &Section, const TFont &Font);
// Reads the same keys, each with the font's current value as the default. A colour text that is
// no colour raises EConvertError.
void LoadFontFromIni(const TMemIniFile &Ini, const QString &Section, TFont &Font);
// Erases every section.
void EraseAllSections(TMemIniFile &Ini);

// A list kept as a section: the section is erased, then each line is written under the key
// KeyPrefix followed by its index from 0 ("field0", "line3"), the whole line as the value.
void WriteListSection(TMemIniFile &Ini, const QString &Section, const QString &KeyPrefix, const TStrings &List);
// Clears List and adds the values of the section's keys in the order the keys stand in the file
// (a missing section leaves the list empty).
void ReadListSection(const TMemIniFile &Ini, const QString &Section, TStrings &List);

// S with every occurrence of Old (compared without regard to case) replaced by New, left to right,
// never re-scanning inserted text. An empty Old changes nothing.
QString ReplaceText(const QString &S, const QString &Old, const QString &New);
// FileName without its extension, then Number by a picture of Digits zeros (no picture when Digits
// is not positive), then the extension: report.htm, 3, 4 give report0003.htm.
QString AddNumberToFileName(const QString &FileName, int Number, int Digits);
// The characters of S (code points: a surrogate pair counts once), which column widths and padding
// count.
int CharCount(const QString &S);
// The same font for Qt's text measurement and drawing.
QFont ZorbexQFont(const TFont &Font);
// The width in pixels of Text drawn with Font on the screen.
int TextExtentOnScreen(const QString &Text, const TFont &Font);
