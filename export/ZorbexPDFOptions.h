#pragma once

// The PDF export's page and font options: page formats, measurement units, orientation and
// margins (held as whole points, 1/72 inch), and the four fonts of a table (header, captions,
// data, footer). Widget-free; the export wizard edits these objects and the PDF writer reads them.

#include "export/ZorbexRTF.h" // TZorbexPageOrientation, shared with the RTF pages
#include "platform/classes/Graphics.h"

#include <QString>
#include <QStringList>

enum TZorbexPageFormat { pfLetter, pfLegal, pfA3, pfA4, pfA5, pfB5_JIS, pfUS_Std_Fanfold, pfFanfold, pfUser };
enum TZorbexUnits { unInch, unMillimeter, unDot };

// The portrait size of a format in whole points (inches × 72, fraction dropped: A4 is 595 × 841).
// False for pfUser, which has no size of its own.
bool PageFormatPoints(TZorbexPageFormat Format, int &Width, int &Height);
// Points shown in Units: inches rounded to two decimals, millimetres to a whole number (halves to
// the even neighbour), dots as they are.
double PointsToUnits(int Points, TZorbexUnits Units);
// A length in Units as whole points; the fraction is dropped, not rounded.
int UnitsToPoints(double Value, TZorbexUnits Units);
// Turns the margins with the page: to landscape the new left is the old bottom, right the old
// top, top the old left, bottom the old right; back to portrait the inverse, so a round trip
// puts every margin back.
void TurnMargins(int &Left, int &Right, int &Top, int &Bottom, TZorbexPageOrientation To);

// A rectangle of a page in whole points, origin at the bottom left.
struct TPDFBox {
    int Left = 0;
    int Bottom = 0;
    int Right = 0;
    int Top = 0;
    bool operator==(const TPDFBox &) const = default;
};

// The size, units, orientation and margins of the pages; lengths are kept as points, Units only
// chooses how the unit accessors read and write them.
class TZorbexPDFPageOptions
{
public:
    // Inches, portrait, margins 84/42/56/56 points (left, right, top, bottom), A4.
    TZorbexPDFPageOptions();

    TZorbexPageFormat Format() const { return m_format; }
    // A format other than pfUser sets width and height to its portrait size; pfUser keeps them.
    void SetFormat(TZorbexPageFormat Value);
    TZorbexUnits Units = unInch;
    TZorbexPageOrientation Orientation() const { return m_orientation; }
    // A change swaps width and height and turns the margins.
    void SetOrientation(TZorbexPageOrientation Value);

    // Whole points.
    int WidthPoints() const { return m_width; }
    int HeightPoints() const { return m_height; }
    // Setting either makes the format pfUser.
    void SetWidthPoints(int Value);
    void SetHeightPoints(int Value);
    int MarginLeft = 84;
    int MarginRight = 42;
    int MarginTop = 56;
    int MarginBottom = 56;

    // The lengths in Units.
    double Width() const { return PointsToUnits(m_width, Units); }
    double Height() const { return PointsToUnits(m_height, Units); }
    void SetWidth(double Value) { SetWidthPoints(UnitsToPoints(Value, Units)); }
    void SetHeight(double Value) { SetHeightPoints(UnitsToPoints(Value, Units)); }

    void Assign(const TZorbexPDFPageOptions &Source);

    // The paper: 0, 0, width - 1, height - 1.
    TPDFBox PaperBox() const { return {0, 0, m_width - 1, m_height - 1}; }
    // Inside the margins: left, bottom, width - right - 1, height - top - 1.
    TPDFBox PrintBox() const
    {
        return {MarginLeft, MarginBottom, m_width - MarginRight - 1, m_height - MarginTop - 1};
    }

private:
    TZorbexPageFormat m_format = pfUser;
    TZorbexPageOrientation m_orientation = poPortrait;
    int m_width = 0;
    int m_height = 0;
};

// The standard fonts of a PDF reader, in this order.
enum TPDFFontName {
    poHelvetica, poHelveticaBold, poHelveticaOblique, poHelveticaBoldOblique,
    poCourier, poCourierBold, poCourierOblique, poCourierBoldOblique,
    poTimesRoman, poTimesBold, poTimesItalic, poTimesBoldItalic,
    poSymbol, poZapfDingbats
};
enum TPDFFontEncoding { poStandardEncoding, poWinAnsiEncoding, poMacRomanEncoding, poPDFDocEncoding };

// The base font names a PDF file gives ("Helvetica-Bold").
QString PDFBaseFontName(TPDFFontName Font);
// The encoding names a PDF file gives ("WinAnsiEncoding").
QString PDFEncodingName(TPDFFontEncoding Encoding);

struct TPDFFont
{
    // The resource name pages select the font by.
    QString Name;
    TPDFFontName BaseFont = poHelvetica;
    int FontSize = 10;
    TPDFFontEncoding FontEncoding = poWinAnsiEncoding;
    TColor FontColor = clBlack;
};

class TPDFOptions
{
public:
    TPDFOptions();

    TZorbexPDFPageOptions PageOptions;
    TPDFFont HeaderFont;
    TPDFFont CaptionFont;
    TPDFFont DataFont;
    TPDFFont FooterFont;
    // A fraction of the font size added to each line's height.
    double RowSpacing = 1.0;
    // Average character widths added to each column.
    double ColSpacing = 3.0;
    int GridLineWidth = 1;
    TColor GridLineColor = clBlack;

    void Assign(const TPDFOptions &Source);
};
