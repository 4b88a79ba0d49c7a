/*
 * Converts lengths between whole points and display units, and adjusts a page's size, format and
 * margins when one setting changes. Points are the stored form, and every conversion to or from
 * inches and millimetres goes through PointsToUnits and UnitsToPoints. Two lookups turn font and
 * encoding values into PDF names, and the Assign methods copy option sets field by field.
 */
#include "export/ZorbexPDFOptions.h"

#include <cmath>
#include <utility>

namespace {
// Width and height in hundredths of an inch, portrait.
struct PageSize {
    int Width, Height;
};
// Indexed by TZorbexPageFormat, so the rows must keep the enum's order up to pfUser, which has no
// row.
constexpr PageSize kPageSizes[] = {
    {850, 1100}, {850, 1400}, {1169, 1654}, {827, 1169}, {583, 827}, {717, 1012}, {1488, 1100}, {850, 1200},
};

// Rounds halves to the even neighbour, as the page lengths are shown.
double RoundEven(double Value)
{
    // Follows the current rounding mode, by default to nearest even: 2.5 gives 2 and 3.5 gives 4,
    // where std::round would give 3 and 4.
    return std::nearbyint(Value);
}
} // namespace

bool PageFormatPoints(TZorbexPageFormat Format, int &Width, int &Height)
{
    // On false both outputs keep their values; SetFormat relies on this when it is given pfUser.
    if (Format < pfLetter || Format >= pfUser)
        return false;
    const PageSize &size = kPageSizes[Format];
    // Exact in integers: hundredths × 72 / 100 with the fraction dropped.
    Width = size.Width * 72 / 100;
    Height = size.Height * 72 / 100;
    return true;
}

double PointsToUnits(int Points, TZorbexUnits Units)
{
    switch (Units) {
    case unInch:
        return RoundEven(Points / 72.0 * 100.0) / 100.0;
    case unMillimeter:
        return RoundEven(Points / 72.0 * 25.4);
    case unDot:
        break;
    }
    return Points;
}

int UnitsToPoints(double Value, TZorbexUnits Units)
{
    // Dots are already points and pass through. 210 mm is 210 / 25.4 × 72 = 595.27, so 595.
    double points = Value;
    if (Units == unInch)
        points = Value * 72.0;
    else if (Units == unMillimeter)
        points = Value / 25.4 * 72.0;
    // A hair below a whole number from the division still counts as that number.
    return int(std::trunc(points + (points < 0 ? -1e-9 : 1e-9)));
}

void TurnMargins(int &Left, int &Right, int &Top, int &Bottom, TZorbexPageOrientation To)
{
    // Copies first, since each output is also an input. Margins 84/42/56/56 (left, right, top,
    // bottom) become 56/56/84/42 in landscape and 84/42/56/56 again in portrait.
    const int l = Left, r = Right, t = Top, b = Bottom;
    if (To == poLandscape) {
        Left = b;
        Right = t;
        Top = l;
        Bottom = r;
    } else {
        Left = t;
        Right = b;
        Top = r;
        Bottom = l;
    }
}

TZorbexPDFPageOptions::TZorbexPDFPageOptions()
{
    // The format starts as pfUser, so this call passes the equality test in SetFormat and fills in
    // 595 × 841.
    SetFormat(pfA4);
}

void TZorbexPDFPageOptions::SetFormat(TZorbexPageFormat Value)
{
    if (Value == m_format)
        return;
    m_format = Value;
    PageFormatPoints(Value, m_width, m_height);
}

void TZorbexPDFPageOptions::SetOrientation(TZorbexPageOrientation Value)
{
    // The swap below is relative to the current state; without this test, setting the same
    // orientation twice would turn the page.
    if (Value == m_orientation)
        return;
    m_orientation = Value;
    std::swap(m_width, m_height);
    TurnMargins(MarginLeft, MarginRight, MarginTop, MarginBottom, Value);
}

void TZorbexPDFPageOptions::SetWidthPoints(int Value)
{
    m_width = Value;
    m_format = pfUser;
}

void TZorbexPDFPageOptions::SetHeightPoints(int Value)
{
    m_height = Value;
    m_format = pfUser;
}

void TZorbexPDFPageOptions::Assign(const TZorbexPDFPageOptions &Source)
{
    // Fields are copied directly because the setters have side effects: SetWidthPoints would reset
    // the format to pfUser, and SetOrientation would swap the sizes and turn the margins.
    Units = Source.Units;
    m_format = Source.m_format;
    m_width = Source.m_width;
    m_height = Source.m_height;
    m_orientation = Source.m_orientation;
    MarginLeft = Source.MarginLeft;
    MarginRight = Source.MarginRight;
    MarginTop = Source.MarginTop;
    MarginBottom = Source.MarginBottom;
}

QString PDFBaseFontName(TPDFFontName Font)
{
    static const char *const names[] = {
        "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
        "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
        "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
        "Symbol", "ZapfDingbats",
    };
    // The array follows the enum's order; a value outside it gives a null string.
    return Font >= poHelvetica && Font <= poZapfDingbats ? QString::fromLatin1(names[Font]) : QString();
}

QString PDFEncodingName(TPDFFontEncoding Encoding)
{
    static const char *const names[] = {"StandardEncoding", "WinAnsiEncoding", "MacRomanEncoding", "PDFDocEncoding"};
    return Encoding >= poStandardEncoding && Encoding <= poPDFDocEncoding ? QString::fromLatin1(names[Encoding])
                                                                         : QString();
}

TPDFOptions::TPDFOptions()
{
    HeaderFont.Name = QStringLiteral("HeaderFont");
    CaptionFont.Name = QStringLiteral("CaptionFont");
    DataFont.Name = QStringLiteral("DataFont");
    FooterFont.Name = QStringLiteral("FooterFont");
}

void TPDFOptions::Assign(const TPDFOptions &Source)
{
    PageOptions.Assign(Source.PageOptions);
    HeaderFont = Source.HeaderFont;
    CaptionFont = Source.CaptionFont;
    DataFont = Source.DataFont;
    FooterFont = Source.FooterFont;
    RowSpacing = Source.RowSpacing;
    ColSpacing = Source.ColSpacing;
    GridLineWidth = Source.GridLineWidth;
    GridLineColor = Source.GridLineColor;
}
