/*
 * Prints the diagram across as many sheets as its picture needs and marks the same page grid on
 * screen. Print takes the bounds of the chosen boxes, has PlanDiagramPrint turn them, the margins
 * and the scale into a plan in printer pixels, then replays each page's piece of the picture
 * between a header and a footer. Three units meet here: millimetres for margins, diagram units
 * (screen pixels at 100 %) for boxes, and printer pixels for the plan. A plan must pass NoRoom
 * before its pages are used.
 */
#include "visual/designer/VQDPrint.h"

#include "platform/Exception.h"
#include "platform/classes/Graphics.h"
#include "platform/report/ReportPrint.h"
#include "visual/designer/VisualPrintSetupF.h"
#include "visual/designer/VQDObjects.h"
#include "visual/designer/VQDSchema.h"
#include "visual/designer/VQDWorkArea.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QScreen>

#include <climits>
#include <cmath>
#include <utility>

namespace {

// A function-local static is built on first use, so the clock is ready whoever asks first. An
// empty function stands for Now.
TvQDPrintClock &Clock()
{
    static TvQDPrintClock clock;
    return clock;
}

// Num / Den rounded to the nearest integer, halves to the even one (Den > 0, Num >= 0).
qint64 RoundHalfEven(qint64 Num, qint64 Den)
{
    // Comparing twice the remainder with Den finds the half without fractions: 5 / 2 gives q = 2
    // with a tie and stays 2, while 7 / 2 gives q = 3 with a tie and becomes 4.
    const qint64 q = Num / Den;
    const qint64 r2 = 2 * (Num % Den);
    if (r2 > Den || (r2 == Den && (q & 1)))
        return q + 1;
    return q;
}

// Needs A >= 0 and B > 0: 4700 over 4700 gives 1, and 4701 over 4700 gives 2.
qint64 CeilDiv(qint64 A, qint64 B)
{
    return (A + B - 1) / B;
}

} // namespace

int PrintFormatToQtFlags(int Format)
{
    // Right wins over centred and bottom over vertically centred when both bits are set. Format 25
    // is 16 + 8 + 1, so it becomes centred, bottom and word wrap.
    int flags = (Format & vqdTextRight) ? Qt::AlignRight : (Format & vqdTextCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= (Format & vqdTextBottom) ? Qt::AlignBottom : (Format & vqdTextVCenter) ? Qt::AlignVCenter : Qt::AlignTop;
    if (Format & vqdTextWordBreak)
        flags |= Qt::TextWordWrap;
    return flags;
}

const QStringList &PrintMacros()
{
    static const QStringList macros{QStringLiteral("#PAGE"), QStringLiteral("#PCOUNT"), QStringLiteral("#DATE"),
                                    QStringLiteral("#TIME")};
    return macros;
}

TvQDPrintClock SetPrintClock(TvQDPrintClock NewClock)
{
    // Hands back the old clock so that a caller can put it back afterwards.
    return std::exchange(Clock(), std::move(NewClock));
}

QString ExpandPrintMacros(const QString &Text, int Page, int PageCount)
{
    // The clock is read once per call, so a date and a time in the same text can't fall on
    // different sides of midnight.
    const TDateTime now = Clock() ? Clock()() : Now();
    const TFormatSettings settings = TFormatSettings::Current();
    // The values pair with PrintMacros by index: a macro added there needs its value at the same
    // place here. With page 2 of 6, "Page #PAGE of #PCOUNT" becomes "Page 2 of 6".
    const QString values[] = {QString::number(Page), QString::number(PageCount),
                              FormatDateTime(settings.ShortDateFormat, now, settings),
                              FormatDateTime(settings.LongTimeFormat, now, settings)};
    QString result = Text;
    const QStringList &macros = PrintMacros();
    for (int i = 0; i < macros.size(); ++i) {
        const QString &macro = macros.at(i);
        // A value holding its own macro would be found again for ever: replace once through.
        if (values[i].contains(macro)) {
            result.replace(macro, values[i]);
            continue;
        }
        for (qsizetype at = result.indexOf(macro); at >= 0; at = result.indexOf(macro))
            result.replace(at, macro.size(), values[i]);
    }
    return result;
}

TvQDPrinterPage TvQDPrinterPage::FromLayout(const QPageLayout &Layout, int Resolution)
{
    TvQDPrinterPage page;
    // The full rectangle includes the layout's own margins, since the plan subtracts the print
    // options' margins from the whole sheet.
    const QRect pixels = Layout.fullRectPixels(Resolution);
    const QRectF mm = Layout.fullRect(QPageLayout::Millimeter);
    page.Width = pixels.width();
    page.Height = pixels.height();
    page.WidthMM = mm.width();
    page.HeightMM = mm.height();
    page.DpiX = page.DpiY = Resolution;
    return page;
}

TvQDPrinterPage TvQDPrinterPage::Of(QPrinter &Printer)
{
    TvQDPrinterPage page = FromLayout(Printer.pageLayout(), Printer.resolution());
    // FromLayout gives both axes the one resolution; the printer's logical values replace it
    // because they may differ by axis.
    page.DpiX = Printer.logicalDpiX();
    page.DpiY = Printer.logicalDpiY();
    return page;
}

QRect DiagramPrintBounds(const QList<TvQDPlotObject *> &Boxes)
{
    if (Boxes.isEmpty())
        return QRect();
    // The right and bottom edges start at 0 and get no extra space. A box at left 200 and 100 wide
    // gives left 150, right 300 and width 150; one at left 30 has its left edge stopped at 0.
    int left = INT_MAX, top = INT_MAX, right = 0, bottom = 0;
    for (const TvQDPlotObject *box : Boxes) {
        left = std::min(left, box->Left());
        top = std::min(top, box->Top());
        right = std::max(right, box->Left() + box->Width());
        bottom = std::max(bottom, box->Top() + box->GetHeight());
    }
    left = std::max(0, left - 50);
    top = std::max(0, top - 50);
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

QPoint TvQDPrintPlan::PageOffset(int Number) const
{
    // With 3 columns, page 5 has index 4: column 4 % 3 = 1 and row 4 / 3 = 1, so it starts one
    // page width across and one page height down. The minimum of 1 keeps an unfilled plan, whose
    // Columns is 0, from dividing by zero.
    const int index = Number - 1;
    const int columns = std::max(1, Columns);
    return {index % columns * PageWidth, index / columns * PageHeight};
}

QRectF TvQDPrintPlan::PageDiagramRect(int Number) const
{
    if (PictureWidth <= 0 || PictureHeight <= 0)
        return QRectF(Bounds);
    const QPoint offset = PageOffset(Number);
    // Diagram units per printer pixel. The result isn't cut to Bounds, so a last column or row can
    // reach past the picture.
    const double sx = double(Bounds.width()) / PictureWidth;
    const double sy = double(Bounds.height()) / PictureHeight;
    return QRectF(Bounds.left() + offset.x() * sx, Bounds.top() + offset.y() * sy, std::max(1.0, PageWidth * sx),
                  std::max(1.0, PageHeight * sy));
}

TvQDPrintPlan PlanDiagramPrint(const TvQDPrintOptions &Options, const QRect &Bounds, const TvQDPrinterPage &Page,
                               double ScreenDpiX, double ScreenDpiY)
{
    TvQDPrintPlan plan;
    plan.Bounds = Bounds;
    const double ppx = Page.PixelsPerMMX();
    const double ppy = Page.PixelsPerMMY();
    plan.PageLeft = int(std::lround(Options.LeftMargin * ppx));
    plan.PageTop = int(std::lround(Options.TopMargin * ppy));
    // Both margins are rounded together, so the width may differ by a pixel from subtracting each
    // one rounded by itself.
    plan.PageWidth = Page.Width - int(std::lround((Options.LeftMargin + Options.RightMargin) * ppx));
    plan.PageHeight = Page.Height - int(std::lround((Options.TopMargin + Options.BottomMargin) * ppy));
    // Leaving here keeps Columns and Rows at 0, and so the page count too; past this point the
    // page sizes are positive, as the divisions below need.
    if (plan.NoRoom())
        return plan;

    // The picture's size at 100 %: 800 units at 600 dpi against a 96 dpi screen are 800 * 6.25 =
    // 5000 pixels.
    qint64 iw = std::llround(Bounds.width() * (Page.DpiX / ScreenDpiX));
    qint64 ih = std::llround(Bounds.height() * (Page.DpiY / ScreenDpiY));
    qint64 s = Options.Scale;
    if (Options.FitToPages && iw > 0 && ih > 0) {
        // a and b are the pixels available across and down all the wanted pages, and the tighter
        // direction sets the scale. With a = 4730, b = 6700 and a picture of 5000 x 6000, the
        // width decides: 94.6 rounds to 95, which needs 4750 pixels, so the loop settles on 94 and
        // 4700.
        const qint64 a = qint64(std::max(1, Options.PagesHorz)) * plan.PageWidth;
        const qint64 b = qint64(std::max(1, Options.PagesVert)) * plan.PageHeight;
        // b / ih <= a / iw, without the rounding of a division
        s = b * iw <= a * ih ? RoundHalfEven(b * 100, ih) : RoundHalfEven(a * 100, iw);
        // Rounded up, the picture can outgrow the pages it was fitted to by a few pixels, which
        // would print a row or column of slivers: the next lower scale fits.
        while (s > 1 && (iw * s / 100 > a || ih * s / 100 > b))
            --s;
    }
    // A scale of 0 would leave no picture to cut into pages.
    s = std::max<qint64>(1, s);
    plan.Scale = int(s);
    plan.PictureWidth = int(iw * s / 100);
    plan.PictureHeight = int(ih * s / 100);
    // An empty picture still gets one page, so that the header and footer are printed.
    if (plan.PictureWidth <= 0 || plan.PictureHeight <= 0) {
        plan.Columns = plan.Rows = 1;
        return plan;
    }
    plan.Columns = int(CeilDiv(plan.PictureWidth, plan.PageWidth));
    plan.Rows = int(CeilDiv(plan.PictureHeight, plan.PageHeight));
    return plan;
}

QString NoRoomOnPageText()
{
    return QStringLiteral("The margins leave no room on the page");
}

QList<QLine> PageBoundLines(const TvQDPrintOptions &Options, const QRect &Bounds, const TvQDPrinterPage &Page,
                            double ScreenDpiX, double ScreenDpiY)
{
    QList<QLine> lines;
    if (Bounds.isNull() || Bounds.width() <= 0 || Bounds.height() <= 0)
        return lines;
    // Only the page size is taken from the plan; the scale is worked out again below in screen
    // pixels.
    const TvQDPrintPlan plan = PlanDiagramPrint(Options, Bounds, Page, ScreenDpiX, ScreenDpiY);
    if (plan.NoRoom())
        return lines;
    // The printable page in screen pixels.
    const qint64 pws = std::llround(ScreenDpiX * plan.PageWidth / Page.DpiX);
    const qint64 phs = std::llround(ScreenDpiY * plan.PageHeight / Page.DpiY);
    const qint64 bw = Bounds.width();
    const qint64 bh = Bounds.height();
    qint64 s = Options.Scale;
    if (Options.FitToPages) {
        const qint64 h = std::max(1, Options.PagesHorz);
        const qint64 v = std::max(1, Options.PagesVert);
        s = double(v * phs) / bh <= double(h * pws) / bw ? v * phs * 100 / bh : h * pws * 100 / bw;
        s = std::max<qint64>(s, 100);
    }
    s = std::max<qint64>(1, s);
    // The smaller the scale, the more of the diagram a page holds: a page 756 screen pixels wide
    // covers 1512 units at 50 %.
    const qint64 stepX = pws * 100 / s;
    const qint64 stepY = phs * 100 / s;
    const int right = Bounds.left() + Bounds.width();
    const int bottom = Bounds.top() + Bounds.height();
    // At a very large scale the step can come out as 0, and the loop would then never end.
    if (stepX > 0)
        for (qint64 x = Bounds.left(); x <= right; x += stepX)
            lines << QLine(int(x), Bounds.top(), int(x), bottom);
    if (stepY > 0)
        for (qint64 y = Bounds.top(); y <= bottom; y += stepY)
            lines << QLine(Bounds.left(), int(y), right, int(y));
    return lines;
}

double ScreenDpiX()
{
    // There may be no primary screen; 96 dpi then keeps the scale ratios finite.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

double ScreenDpiY()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// ---- the work area's printing ----

namespace {

// White background and the print flag for the duration of a print, whatever ends it.
class TvQDPrintingScope
{
public:
    // The colour is saved by the initialiser before the body overwrites it. The destructor also
    // runs when an exception leaves Print, so the work area doesn't stay white.
    explicit TvQDPrintingScope(TvQDWorkArea *WA) : m_wa(WA), m_color(WA->GetColor())
    {
        m_wa->SetColor(clWhite);
        m_wa->Printing = true;
    }
    ~TvQDPrintingScope()
    {
        m_wa->Printing = false;
        m_wa->SetColor(m_color);
    }
    // A copy would restore the colour and clear the flag a second time, possibly in the middle of
    // a print.
    TvQDPrintingScope(const TvQDPrintingScope &) = delete;
    TvQDPrintingScope &operator=(const TvQDPrintingScope &) = delete;

private:
    TvQDWorkArea *m_wa;
    TColor m_color;
};

} // namespace

void TvQDWorkArea::DrawPageBounds(QPainter &P)
{
    const TvQDPrinterPage page = TvQDPrinterPage::FromLayout(SessionPrinter().pageLayout(), SessionPrinter().resolution());
    const QList<QLine> lines = PageBoundLines(*m_printOptions, DiagramPrintBounds(Tables), page, ScreenDpiX(), ScreenDpiY());
    if (lines.isEmpty())
        return;
    P.save();
    // A pen of width 0 stays one pixel wide whatever the painter's zoom.
    P.setPen(QPen(Qt::white, 0, Qt::DashLine));
    P.drawLines(lines);
    P.restore();
}

void TvQDWorkArea::Print()
{
    QList<TvQDPlotObject *> source;
    if (m_printOptions->SelectedOnly && !Selection.isEmpty()) {
        // In drawing order, so that overlapping boxes print as they show.
        for (TvQDPlotObject *box : std::as_const(Tables))
            if (Selection.contains(box))
                source << box;
    } else {
        source = Tables;
    }
    QPrinter *printer = CurrentPrinter(this);
    if (!printer)
        return;
    // Puts the painter's origin at the sheet's corner, from which the plan measures its margins.
    printer->setFullPage(true);
    const TvQDPrintOptions &o = *m_printOptions;
    const TvQDPrintPlan plan =
        PlanDiagramPrint(o, DiagramPrintBounds(source), TvQDPrinterPage::Of(*printer), ScreenDpiX(), ScreenDpiY());
    if (plan.NoRoom())
        throw Exception(NoRoomOnPageText());
    // PageFrom 0 needs no special case, as numbering starts at 1. A range outside the plan, such
    // as 5 to 8 of 3 pages, returns before a print job is begun.
    const int first = o.PageFrom;
    const int last = o.PageTo != 0 ? o.PageTo : INT_MAX;
    const int count = plan.PageCount();
    if (std::max(first, 1) > std::min(last, count))
        return;

    printer->setDocName(QStringLiteral("Diagram for ") + (Database() ? Database()->Alias() : QString()));
    QPainter painter;
    // A printer that cannot start says why (none installed, a file that cannot be written, ...).
    BeginPrinting(painter, printer);
    // Entered only after the printer has started, so a failed start leaves the work area's colour
    // alone.
    TvQDPrintingScope scope(this);
    const int pageBottom = printer->height();
    bool firstPrinted = true;
    for (int number = 1; number <= count; ++number) {
        // Skipped pages ask for no sheet but keep their numbers, so a range from 3 still prints
        // "Page 3 of 6" first. Starting the painter opens the first sheet, hence newPage only from
        // the second one on.
        if (number < first || number > last)
            continue;
        if (!firstPrinted && !printer->newPage())
            throw Exception(QStringLiteral("The printer refused a new page"));
        firstPrinted = false;
        if (plan.PictureWidth > 0 && plan.PictureHeight > 0) {
            // The page's piece of the picture, recorded at the screen's resolution so that the
            // boxes' texts keep the size they were measured at, and drawn as vectors: no bitmap of
            // the whole picture at printer resolution is ever made.
            const QPoint offset = plan.PageOffset(number);
            QPicture piece;
            {
                // The inner block ends the recording before the picture is played. The clip is one
                // unit wider than the page on each side, so that strokes on a page edge aren't
                // lost.
                QPainter rec(&piece);
                rec.setClipRect(plan.PageDiagramRect(number).adjusted(-1, -1, 1, 1));
                // Links go first so that boxes cover them, and boxes run from last to first, which
                // leaves the first in the list on top.
                for (TvQDFloatObject *link : std::as_const(Links))
                    link->Paint(rec);
                for (qsizetype i = source.size() - 1; i >= 0; --i)
                    source.at(i)->Paint(rec);
            }
            painter.save();
            // Set while coordinates are still printer pixels. The last column is cut to what
            // remains: a picture 5000 wide on pages of 4700 leaves 300 for page 2.
            painter.setClipRect(QRect(plan.PageLeft, plan.PageTop, std::min(plan.PageWidth, plan.PictureWidth - offset.x()),
                                      std::min(plan.PageHeight, plan.PictureHeight - offset.y())));
            // The window maps the diagram's bounds onto the whole picture, and the viewport slides
            // that picture so that this page's piece lands at the margins. With a left margin of
            // 118 and an offset of 4700, the viewport starts at -4582.
            painter.setWindow(plan.Bounds);
            painter.setViewport(plan.PageLeft - offset.x(), plan.PageTop - offset.y(), plan.PictureWidth,
                                plan.PictureHeight);
            // A picture plays scaled to the target's resolution; the window and viewport do that here.
            painter.scale(double(piece.logicalDpiX()) / printer->logicalDpiX(),
                          double(piece.logicalDpiY()) / printer->logicalDpiY());
            painter.drawPicture(0, 0, piece);
            painter.restore();
        }
        const int pageRight = plan.PageLeft + plan.PageWidth;
        // A QRect made from two points includes both, hence the - 1 on the right and bottom edges.
        painter.drawText(QRect(QPoint(plan.PageLeft, 0), QPoint(pageRight - 1, plan.PageTop - 1)),
                         PrintFormatToQtFlags(o.HeaderFormat), ExpandPrintMacros(o.Header, number, count));
        painter.drawText(QRect(QPoint(plan.PageLeft, plan.PageTop + plan.PageHeight), QPoint(pageRight - 1, pageBottom - 1)),
                         PrintFormatToQtFlags(o.FooterFormat), ExpandPrintMacros(o.Footer, number, count));
    }
    // Ended explicitly because the painter's destructor couldn't report a failure.
    if (!painter.end())
        throw Exception(QStringLiteral("The printer could not finish the diagram"));
}

bool TvQDWorkArea::PrintSetup()
{
    const bool ok = ShowPrintSetupDialog(*m_printOptions);
    // The page bounds drawn on the diagram depend on these options, so the view is painted again.
    if (ok)
        viewport()->repaint();
    return ok;
}
