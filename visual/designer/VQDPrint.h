#pragma once

// Printing the designer's diagram: the options the print setup dialog edits, the page arithmetic
// that cuts the picture into printer pages, the header and footer macros, and the page bounds
// shown on the diagram. The arithmetic is kept apart from the printer so that it can be checked
// on any page size.

#include "platform/classes/DateTime.h"

#include <QLine>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QPageLayout;
class QPrinter;
class TvQDPlotObject;

// How a diagram is printed. Margins are millimetres; the formats are text drawing flags
// (1 centred, 2 right, 4 vertically centred, 8 bottom, 16 word break; left and top are 0).
class TvQDPrintOptions
{
public:
    qint32 LeftMargin = 5;
    qint32 RightMargin = 5;
    // The header is printed in the top margin, the footer in the bottom one.
    qint32 TopMargin = 5;
    qint32 BottomMargin = 10;
    // Percent, when not fitting to pages.
    qint32 Scale = 100;
    qint32 PagesHorz = 1;
    qint32 PagesVert = 1;
    QString Header;
    QString Footer = QStringLiteral("Page #PAGE of #PCOUNT");
    // Centred, bottom, word break.
    qint32 HeaderFormat = 25;
    // Centred, word break.
    qint32 FooterFormat = 17;
    // The range of page numbers printed; PageTo 0 has no upper limit.
    qint32 PageFrom = 0;
    qint32 PageTo = 0;
    bool SelectedOnly = false;
    // The dialog's "All pages" choice; printing reads only PageFrom and PageTo.
    bool AllPages = true;
    bool FitToPages = false;
    bool ShowPageBounds = false;
};

inline constexpr int vqdTextCenter = 1;
inline constexpr int vqdTextRight = 2;
inline constexpr int vqdTextVCenter = 4;
inline constexpr int vqdTextBottom = 8;
inline constexpr int vqdTextWordBreak = 16;
// A format's flags as Qt alignment and text flags.
int PrintFormatToQtFlags(int Format);

// "#PAGE", "#PCOUNT", "#DATE", "#TIME", in the order they are replaced.
const QStringList &PrintMacros();

// The clock of the date and time macros (Now by default); answers the clock it replaces, an empty
// one restores the default.
using TvQDPrintClock = std::function<TDateTime()>;
TvQDPrintClock SetPrintClock(TvQDPrintClock Clock);

// Text with every macro replaced (exact case): the page number, the page count, the clock's date
// in the locale's short date format and its time in the long time format.
QString ExpandPrintMacros(const QString &Text, int Page, int PageCount);

// A printer's sheet: its size in device pixels and in millimetres, and the device's resolution.
struct TvQDPrinterPage {
    int Width = 0;
    int Height = 0;
    double WidthMM = 0;
    double HeightMM = 0;
    double DpiX = 0;
    double DpiY = 0;

    double PixelsPerMMX() const { return WidthMM > 0 ? Width / WidthMM : 0; }
    double PixelsPerMMY() const { return HeightMM > 0 ? Height / HeightMM : 0; }
    static TvQDPrinterPage FromLayout(const QPageLayout &Layout, int Resolution);
    // The whole sheet of Printer (its margins are the program's own).
    static TvQDPrinterPage Of(QPrinter &Printer);
};

// The boxes' bounds in diagram units, moved 50 units outwards at the left and top but not below
// 0; a null rectangle when there are no boxes.
QRect DiagramPrintBounds(const QList<TvQDPlotObject *> &Boxes);

// How the picture of bounds B falls on the printer's pages.
struct TvQDPrintPlan {
    QRect Bounds;
    // The printable piece of each page, in printer pixels: its left and top corner (the margins)
    // and its size.
    int PageLeft = 0;
    int PageTop = 0;
    int PageWidth = 0;
    int PageHeight = 0;
    // The picture at Scale percent, in printer pixels.
    int PictureWidth = 0;
    int PictureHeight = 0;
    int Scale = 100;
    int Columns = 0;
    int Rows = 0;

    // The margins leave no printable width or height.
    bool NoRoom() const { return PageWidth <= 0 || PageHeight <= 0; }
    // Pages are numbered row by row; a diagram without boxes still has one page.
    int PageCount() const { return Columns * Rows; }
    // The picture's offset at which page Number (from 1) starts.
    QPoint PageOffset(int Number) const;
    // The part of the picture page Number shows, in diagram units (at least one unit wide).
    QRectF PageDiagramRect(int Number) const;
};

// The printer-to-screen ratio is a real number, so that 600 dpi on a 96 dpi screen prints at 100 %.
TvQDPrintPlan PlanDiagramPrint(const TvQDPrintOptions &Options, const QRect &Bounds, const TvQDPrinterPage &Page,
                               double ScreenDpiX, double ScreenDpiY);

// "The margins leave no room on the page"
QString NoRoomOnPageText();

// The page bounds drawn on the diagram, in diagram units: vertical lines from the bounds' left
// edge and horizontal lines from their top, one printable page apart at the print scale (fitting:
// at least 100 %), while they lie within the bounds.
QList<QLine> PageBoundLines(const TvQDPrintOptions &Options, const QRect &Bounds, const TvQDPrinterPage &Page,
                            double ScreenDpiX, double ScreenDpiY);

// The screen's resolution the diagram is drawn at.
double ScreenDpiX();
double ScreenDpiY();
