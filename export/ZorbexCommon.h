#pragma once

// The export suite's shared helpers: characters in settings files, fonts, INI sections, file
// names and text widths. Widget-free; the text width needs a QGuiApplication for its fonts.

#include "export/ZorbexXLSFormats.h"
#include "platform/classes/Graphics.h"

#include <QChar>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QTreeWidgetItem>
#include <functional>
#include <memory>

class QPainter;
class QRect;
class QWidget;
class TMemIniFile;
class TStrings;

// The list-separator character of the user's locale (a semicolon where the decimal separator is a
// comma), "," when the locale gives none. Defined once with the locale (platform/classes/Locale.cpp)
// for the export and import suites alike.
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
// Erases every section (defined once with the INI file, platform/ini/IniFile.cpp).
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
// How EscapeMarkup writes line breaks: HTML shows each (CR LF, a lone CR or LF) as one "<br>";
// XML keeps CR, LF and tab as character references, which attribute values need to keep them.
enum class TMarkupBreaks { HtmlBreak, XmlReference };
// Text for an HTML page or an XML file: the double quote, ampersand, less-than and greater-than
// signs as entity references, line breaks by Breaks, and every other control character as U+FFFD
// (neither format can hold one: an XML reader refuses the whole file).
QString EscapeMarkup(const QString &Text, TMarkupBreaks Breaks);
// A relative reference from a page in Folder to the file Path (a relative Path stands in Folder),
// with every character outside the unreserved ones and "/" percent-encoded, so that a blank or a
// "#" in a name still finds the file and the pages can move with their files.
QString RelativeUrl(const QString &Folder, const QString &Path);
// Text on one line, for formats whose rows are lines: each line break (CR LF, CR or LF) and, with
// Tabs, each tab becomes one blank.
QString OneLineText(const QString &Text, bool Tabs);

// The cells a format whose rows are lines had to put on one line (OneLineText changed them), so
// that the run's log names them: per column its first rows and how many in all, the title apart.
class TFlattenedCells
{
public:
    void Clear();
    // Text on one line; a changed one is counted for Column (-1: the title) and Row (0: the
    // caption row, else the record's number from 1).
    QString OneLine(const QString &Text, bool Tabs, int Column, int Row);
    // The log's lines, What saying what the format cannot hold, Written what it writes instead,
    // and ColumnName naming a column; then the count starts again.
    QStringList TakeNotes(const QString &What, const QString &Written, const std::function<QString(int)> &ColumnName);

private:
    struct TColumn {
        int Column = -1;
        QList<int> Rows;
        int Count = 0;
    };
    QList<TColumn> m_columns;
    bool m_title = false;
};
// The characters of S (code points: a surrogate pair counts once), which column widths and padding
// count.
int CharCount(const QString &S);
// How many of Text's first Units UTF-16 units a text cut there keeps: Units, or one fewer where the
// cut would part a surrogate pair (a lone half is no character: readers refuse or drop it); all of
// Text when it is shorter.
qsizetype WholeUnits(QStringView Text, qsizetype Units);
// The same font for Qt's text measurement and drawing.
QFont ZorbexQFont(const TFont &Font);
// The width in pixels of Text drawn with Font on the screen.
int TextExtentOnScreen(const QString &Text, const TFont &Font);

// ---- Excel cell formats: list items, editing and samples ----

// An item of a one-column list of cell formats: a caption, an image by index and the format it
// owns (none for an item that has none).
class TZorbexListItem : public QTreeWidgetItem
{
public:
    // The role that holds the image index; the list draws the image of its image list.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

    explicit TZorbexListItem(const QString &Caption = QString(), int ImageIndex = -1,
                             std::unique_ptr<TxlsFormat> Format = nullptr);
    ~TZorbexListItem() override;

    QString Caption() const { return text(0); }
    void SetCaption(const QString &Value) { setText(0, Value); }
    int ImageIndex() const;
    void SetImageIndex(int Value);
    TxlsFormat *Format() const { return m_format.get(); }
    void SetFormat(std::unique_ptr<TxlsFormat> Value);
    std::unique_ptr<TxlsFormat> TakeFormat() { return std::move(m_format); }
    // The format as a field format, nullptr when it is a plain cell format or none.
    TxlsFieldFormat *FieldFormat() const;

private:
    std::unique_ptr<TxlsFormat> m_format;
};

// Adds Style to the font's styles or removes it.
void SetFontStyle(TFont &Font, TFontStyle Style, bool On);
void SetXlsFontStyle(TxlsFont &XlsFont, TxlsFontStyle Style, bool On);
// The same on the format of a list item; nothing for an item without a format.
void SetItemFontStyle(QTreeWidgetItem *Item, TxlsFontStyle Style, bool On);
void SetItemUnderline(QTreeWidgetItem *Item, TxlsFontUnderline Value);
void SetItemHorizontal(QTreeWidgetItem *Item, TxlsHorizontalAlignment Value);
void SetItemVertical(QTreeWidgetItem *Item, TxlsVerticalAlignment Value);
// The defaults with a bold font (the caption cells' look).
void ResetFormatBold(TxlsFormat &Format);

// The pressed look of a colour bar: one pixel right and down, and back.
void PressControl(QWidget *Control);
void ReleaseControl(QWidget *Control);

// Moves a top-level list item to NewIndex: the items in between shift one place toward the old
// position, each taking over its neighbour's caption, image and format. Nothing when NewIndex is
// negative or beyond the list, the item is missing or it stands there already.
void MoveListItem(QTreeWidgetItem *Item, int NewIndex);

// The colour a named colour is drawn in.
QColor XlsQColor(TxlsColor Color);

// Drawing on a painter inside a rectangle (paint boxes and list items call these; tests paint
// images). A line from A to B stops before B, and nothing is anti-aliased.
void PaintColorBar(QPainter &Canvas, const QRect &Rect, TxlsColor Color);
// A white box with a black frame and "AaBbCc XxYyZz" centred in Font (in black unless KeepColor).
void DrawFontSample(QPainter &Canvas, const QRect &Rect, const TFont &Font, bool KeepColor);
// One item of a border-style list (0 to 13) in the painter's pen colour; style 0 is "None".
void DrawBorderStyleSample(QPainter &Canvas, const QRect &Rect, int Style);
// One 4 x 4 tile of fill pattern Pattern (0 to 18) at (X, Y) in the painter's pen colour.
void DrawPatternTile(QPainter &Canvas, int Pattern, int X, int Y);
// A border of a sample cell from (X1, Y1) to (X2, Y2); the double style's second line lies
// two pixels toward Inward (the inside of the cell).
void DrawBorderLine(QPainter &Canvas, int X1, int Y1, int X2, int Y2, const TxlsBorder &Border, QPoint Inward);
// The sample cell of a whole format: fill, "Aa Zz" placed and underlined as the format says,
// and its four borders.
void DrawXlsFormatSample(QPainter &Canvas, const QRect &Rect, const TxlsFormat &Format);
