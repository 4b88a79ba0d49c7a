#pragma once

#include "import/Zorbin2.h"
#include "platform/classes/DateTime.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class TMemIniFile;
class TStrings;

// Helpers of the import components, their readers and the import wizard.

// A character setting as settings files hold it: the character itself for codes 33 to 127, else
// "#" and the decimal code ("#9" the tab, "#32" the blank, "#0" no character).
QString CharToText(QChar C);
// Reads what CharToText writes: an empty text gives Default, one character that character, "#"
// and a decimal code that character (code 0 when what follows is no code of a character); any
// other text gives Default.
QChar TextToChar(const QString &Text, QChar Default);

// The list separator of the user's locale ("," when it has none); defined once with the locale
// (platform/classes/Locale.cpp) for the export and import suites alike.
QChar GetListSeparator();

// Reads a date, a date and a time, or a time alone with the settings of a run:
// - the date is two or three numbers separated by Settings.DateSeparator (or by the separator the
//   short date format itself shows), in the order of day, month and year of
//   Settings.ShortDateFormat; two numbers are day and month of the current year; a year of one or
//   two digits lies within 50 years of today; when the format names its month (MMM, mmmm), the
//   month may be its short or long name, apart from day and year by blanks or punctuation;
// - a time follows after a blank, or stands alone: hours and minutes, optionally seconds,
//   separated by Settings.TimeSeparator or ':', optionally with a morning/afternoon marker
//   (TryStrToTime of platform/classes);
// - leading and trailing blanks are ignored.
// - an ISO 8601 date "yyyy-MM-dd", optionally with a time after a blank or "T"
//   ("HH:mm[:ss[.fff]]"), is read as such whatever the settings;
// False, and Value untouched, for anything else (an empty text, a date that does not exist).
bool TryStrToDateTime(const QString &Text, TDateTime &Value, const TFormatSettings &Settings);
// The number that exactly Count decimal digits of Text from From make; -1 when they are not
// all digits or Text ends before them.
int FixedDigits(QStringView Text, qsizetype From, int Count);
// Reads the exact form of a typed value: an ISO 8601 date, date and time (as above) or time
// alone ("HH:mm[:ss[.fff]]"); blanks around it ignored.
bool TryIsoToDateTime(const QString &Text, TDateTime &Value);

// Erases every section of a settings file (defined once with the INI file, platform/ini/IniFile.cpp).
void EraseAllSections(TMemIniFile &Ini);

// Writes a list as a section of keys with empty values, one per line, in place of the section
// (which moves to the end of the file). A line that cannot stand as a key as it is (empty, with
// leading or trailing blanks or control characters, holding "=", beginning with a double quote,
// "[" or ";") is written in double quotes with its double quotes doubled. Lines equal but for
// letter case are each written, so that a case-sensitive list keeps them apart.
void WriteKeyListSection(TMemIniFile &Ini, const QString &Section, const TStrings &List);
// Reads such a section back into List (emptied first): the keys in file order, each quoted one
// as it was written.
void ReadKeyListSection(const TMemIniFile &Ini, const QString &Section, TStrings &List);

// The text without leading and trailing blanks and control characters (codes up to 32).
QString ZorbinTrim(const QString &Text);

// Reads bytes written as hexadecimal digits, two a byte (either case, nothing else; none for no
// bytes); false, and Bytes untouched, for any other text.
bool ZorbinHexToBytes(QStringView Hex, QByteArray &Bytes);

// Text read as Windows-1252 whose bytes were DOS Latin-1 (IBM850) text: each character becomes
// the one that its Windows-1252 byte stands for in IBM850. AnsiToOem is the reverse. Characters
// outside the table stay as they are; the length never changes.
QString OemToAnsi(const QString &Text);
QString AnsiToOem(const QString &Text);

// The splitting of delimited text, fed piece by piece so that a record can go on over lines.
// Flags: at field start, in quotes, quote pending (a quote seen inside a quoted field), after close
// (a closing quote was followed by other characters). For each character c:
// 1. at field start: the field is emptied; in quotes := c is the quote; if so, next character;
// 2. c is the delimiter outside quotes: the field is added, at field start;
// 3. after close: the delimiter adds the field and starts the next; anything else is dropped;
// 4. quote pending: a quote is a doubled quote (one goes into the field); the delimiter ends the
//    field; anything else sets after close and is dropped;
// 5. otherwise a quote inside quotes sets quote pending; any other character goes into the field.
// A quote character of code 0 quotes nothing; a delimiter of code 0 splits nothing (and leaves the
// list alone).
class TDelimitedSplitter
{
public:
    TDelimitedSplitter(QChar Quote, QChar Delimiter, QStringList &Fields);
    // Receives, beside Fields, whether each field was quoted (nullptr: not kept).
    void SetQuotedFlags(std::vector<bool> *Quoted) { m_quoted = Quoted; }
    // Empties Fields and starts at a field start.
    void Reset();
    void Feed(QStringView Text);
    // A quoted field is open at this point: a line end here belongs to the field.
    bool InOpenQuote() const { return !m_atFieldStart && m_inQuotes && !m_quotePending && !m_afterClose; }
    // Adds the last field (empty when the text ended at a field start).
    void Finish();

private:
    void AddField();

    QChar m_quote;
    QChar m_delimiter;
    QStringList &m_fields;
    std::vector<bool> *m_quoted = nullptr;
    QString m_field;
    bool m_fieldQuoted = false;
    bool m_atFieldStart = true;
    bool m_inQuotes = false;
    bool m_quotePending = false;
    bool m_afterClose = false;
};

// Splits one line of delimited text into List (cleared first) with TDelimitedSplitter. A quoted
// field cannot go on after the line; a field whose quote is never closed ends with the line.
void SplitDelimited(const QString &Line, QChar Quote, QChar Delimiter, TStrings &List);

// The destination lookups of the import component for a destination given by its kind and the
// four destination objects (only the one of the kind counts), with the component's rules:
// CheckDestination raises EZorbinError when the object of the kind is not set or cannot be
// written; GetColumnCount, GetColumnName and FindColumnIndex (-1 for none) read its columns. A
// string grid names its columns by the cells of GridCaptionRow (-1: none).
void CheckDestination(TZorbinDestination Kind, DbDataSet *DataSet, QObject *DBGrid, QObject *ListView,
                      QObject *StringGrid);
int GetColumnCount(TZorbinDestination Kind, DbDataSet *DataSet, QObject *DBGrid, QObject *ListView,
                   QObject *StringGrid, int GridCaptionRow = -1);
QString GetColumnName(TZorbinDestination Kind, DbDataSet *DataSet, QObject *DBGrid, QObject *ListView,
                      QObject *StringGrid, int Index, int GridCaptionRow = -1);
int FindColumnIndex(TZorbinDestination Kind, DbDataSet *DataSet, QObject *DBGrid, QObject *ListView,
                    QObject *StringGrid, const QString &Name, int GridCaptionRow = -1);
