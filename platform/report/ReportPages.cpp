/*
 * Turns laid-out pages into output along two paths. Print and PaintPage draw the items themselves,
 * with fonts, colours and frames, for devices and PDF. The text, CSV, HTML and RTF exports instead
 * go through PageLines, which reduces a page to sorted lines of positioned strings, so styling and
 * row heights are lost there. SaveToFile picks one of the paths by format and commits the result,
 * while ReportFileFormatOf supplies a format from a file name. Only Append changes a report; the
 * rest read it.
 */
#include "platform/report/ReportPages.h"

#include "platform/report/BandReport.h"
#include "platform/report/ReportPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>

// Moves the other report's pages to the end of this one and leaves that one empty. A single Layout
// covers the whole document, so it is taken from the other report only while this one has no
// pages; later reports print with the first one's layout.
void TPreparedReport::Append(TPreparedReport &&Other)
{
    if (Pages.empty())
        Layout = Other.Layout;
    for (TReportPage &p : Other.Pages)
        Pages.push_back(std::move(p));
    Other.Pages.clear();
}

void TPreparedReport::Print(QPagedPaintDevice *Device, int From, int To) const
{
    // The layout is set before painting starts, since a paged device applies a new layout to pages
    // begun afterwards, not to the current one.
    Device->setPageLayout(Layout);
    // Page numbers become indexes: From 2, To 3 gives 1 to 2. A To beyond the end is cut to the
    // last page, and with no pages last is -1, so the loop does not run.
    const int first = From > 0 ? From - 1 : 0;
    const int last = To > 0 ? std::min(To, PageCount()) - 1 : PageCount() - 1;
    QPainter painter;
    BeginPrinting(painter, Device);
    const double dpi = Device->logicalDpiX();
    for (int i = first; i <= last; ++i) {
        // Starting to paint already opens the device's first page, so a new one is asked for only
        // between pages; otherwise the output would begin with a blank sheet.
        if (i > first)
            Device->newPage();
        PaintPage(painter, i, dpi);
    }
}

namespace {
// Units between a framed text and its frame's sides.
constexpr double kFrameInset = 2.0;
} // namespace

void TPreparedReport::PaintPage(QPainter &Painter, int Index, double Dpi) const
{
    // An index outside the report paints nothing, and the painter is left untouched.
    if (Index < 0 || Index >= PageCount())
        return;
    const double scale = Dpi / 96.0;
    // Qt sizes point fonts by the resolution of the painter's device, which may differ from Dpi.
    // With Dpi 192 on a 96 dpi screen the scale is 2 and the font keeps its point size, so text is
    // enlarged together with the rectangles.
    const double fontDpi = Painter.device() ? Painter.device()->logicalDpiY() : Dpi;
    Painter.save();
    Painter.scale(scale, scale);
    for (const TReportItem &item : Pages[size_t(Index)].Items) {
        if (item.Document) {
            Painter.save();
            // The clip is set in page coordinates, so it must come before the translation. It
            // hides the parts of the document that lie outside this slice.
            Painter.setClipRect(item.Rect);
            // Shifts the document so that its DocTop lands on the rectangle's top: with DocTop 500
            // and top 40 the shift is -460, and document position 500 prints at 40.
            Painter.translate(item.Rect.left(), item.Rect.top() - item.DocTop);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, item.DocTop, item.Rect.width(), item.Rect.height());
            context.palette.setColor(QPalette::Text, item.Color);
            item.Document->documentLayout()->draw(&Painter, context);
            Painter.restore();
        } else {
            // The painter's scale maps units onto the device; a font in points would be scaled
            // twice, so its size is given for the device's own resolution.
            QFont font = item.Font;
            // At 300 dpi, 10 pt becomes 3.2 pt, or 13.3 pixels, and the scale of 3.125 brings it
            // to the 41.7 pixels that 10 pt takes there. A font set in pixels reports -1 here and
            // is left alone, as the scale alone sizes it.
            if (font.pointSizeF() > 0)
                font.setPointSizeF(font.pointSizeF() * 96.0 / fontDpi);
            Painter.setFont(font);
            Painter.setPen(item.Color);
            // A framed text keeps off its frame, or a right-aligned number touches the next cell's line.
            const QRectF textRect = item.Frame ? item.Rect.adjusted(kFrameInset, 0, -kFrameInset, 0) : item.Rect;
            Painter.drawText(textRect, int(item.Align) | (item.WordWrap ? Qt::TextWordWrap : 0), item.Text);
        }
        if (item.Frame) {
            // A pen of width 0 is cosmetic: it draws one device pixel wide whatever the scale.
            Painter.setPen(QPen(item.Color, 0));
            Painter.setBrush(Qt::NoBrush);
            Painter.drawRect(item.Rect);
        }
    }
    Painter.restore();
}

std::vector<TPreparedReport::TLine> TPreparedReport::PageLines(int Index) const
{
    std::vector<TLine> lines;
    if (Index < 0 || Index >= PageCount())
        return lines;
    // Maps a row number to its line's index in lines. An index stays valid when push_back
    // reallocates the vector, where a pointer would not.
    std::map<int, size_t> rows;
    for (const TReportItem &item : Pages[size_t(Index)].Items) {
        if (item.Document) {
            QAbstractTextDocumentLayout *layout = item.Document->documentLayout();
            const double end = item.DocTop + item.Rect.height();
            for (QTextBlock b = item.Document->begin(); b.isValid(); b = b.next()) {
                const QRectF br = layout->blockBoundingRect(b);
                const QTextLayout *tl = b.layout();
                for (int i = 0; tl && i < tl->lineCount(); ++i) {
                    const QTextLine line = tl->lineAt(i);
                    const double top = br.top() + line.y();
                    // Only lines lying wholly inside the slice count, so a line of a neighbouring
                    // slice is not exported here too. The 0.01 absorbs rounding at the slice's
                    // edges.
                    if (top < item.DocTop - 0.01 || top + line.height() > end + 0.01)
                        continue;
                    TLine l;
                    l.Top = item.Rect.top() + top - item.DocTop;
                    l.Cells.append({item.Rect.left(), b.text().mid(line.textStart(), line.textLength()).trimmed()});
                    lines.push_back(std::move(l));
                }
            }
            continue;
        }
        const auto it = rows.find(item.Row);
        if (it == rows.end()) {
            rows[item.Row] = lines.size();
            TLine l;
            l.Top = item.Rect.top();
            l.Cells.append({item.Rect.left(), item.Text});
            lines.push_back(std::move(l));
        } else {
            TLine &l = lines[it->second];
            // Items of one row may start at different heights; the highest decides where the line
            // sorts on the page.
            l.Top = std::min(l.Top, item.Rect.top());
            l.Cells.append({item.Rect.left(), item.Text});
        }
    }
    // Stable sorting keeps the items' own order among cells with the same left edge, and below
    // among lines with the same top.
    for (TLine &l : lines)
        std::stable_sort(l.Cells.begin(), l.Cells.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::stable_sort(lines.begin(), lines.end(), [](const TLine &a, const TLine &b) { return a.Top < b.Top; });
    return lines;
}

namespace {
QString OneLine(QString Text)
{
    // The pair is replaced first, so that a CRLF becomes one space and not two.
    Text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    Text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    Text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return Text;
}
} // namespace

QString TPreparedReport::ToText() const
{
    QStringList pages;
    for (int p = 0; p < PageCount(); ++p) {
        const std::vector<TLine> lines = PageLines(p);
        // The leftmost cell of the page becomes column 0, which drops the page margin from the
        // text. Each page finds its own origin.
        double origin = 1e9;
        for (const TLine &l : lines)
            for (const auto &cell : l.Cells)
                origin = std::min(origin, cell.first);
        QStringList out;
        for (const TLine &l : lines) {
            QString line;
            for (const auto &[x, text] : l.Cells) {
                // With origin 38, a cell at 118 goes to column 10. If earlier text already reaches
                // that column, the cell follows after one space, so neighbours never run together
                // but later cells may shift right.
                const int column = int(std::lround((x - origin) / 8.0));
                if (line.size() < column)
                    line += QString(column - line.size(), QLatin1Char(' '));
                else if (!line.isEmpty())
                    line += QLatin1Char(' ');
                line += OneLine(text);
            }
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            out << line;
        }
        pages << out.join(QLatin1Char('\n'));
    }
    return pages.join(QStringLiteral("\n\f")) + QLatin1Char('\n');
}

// Cells become fields in left-to-right order without regard to position, so records can differ in
// field count. Page breaks leave no mark.
QString TPreparedReport::ToCsv(QChar Delimiter) const
{
    QStringList out;
    for (int p = 0; p < PageCount(); ++p)
        for (const TLine &l : PageLines(p)) {
            QStringList fields;
            for (const auto &[x, text] : l.Cells) {
                Q_UNUSED(x);
                QString t = text;
                // A field holding the delimiter, a quote or a line break is quoted and its quotes
                // doubled: a"b becomes "a""b".
                if (t.contains(Delimiter) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')))
                    t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
                fields << t;
            }
            out << fields.join(Delimiter);
        }
    return out.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

QString TPreparedReport::ToHtml() const
{
    QString out = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Report</title>\n</head>\n<body>\n");
    for (int p = 0; p < PageCount(); ++p) {
        if (p > 0)
            out += QStringLiteral("<hr style=\"page-break-after: always\">\n");
        out += QStringLiteral("<table>\n");
        for (const TLine &l : PageLines(p)) {
            out += QStringLiteral("<tr>");
            for (const auto &[x, text] : l.Cells) {
                Q_UNUSED(x);
                // Escaping comes before the line breaks are replaced, or the inserted tags would
                // be escaped as well.
                out += QStringLiteral("<td>") + text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")) + QStringLiteral("</td>");
            }
            out += QStringLiteral("</tr>\n");
        }
        out += QStringLiteral("</table>\n");
    }
    return out + QStringLiteral("</body>\n</html>\n");
}

namespace {
QByteArray RtfText(const QString &Text)
{
    QByteArray out;
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\r') {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // RTF takes the code as a signed 16-bit number, so U+FF01 (65281) is written as -255.
            // The question mark is what a reader without Unicode support shows instead. A
            // character outside the 16-bit range goes out as its two surrogates.
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}
} // namespace

QByteArray TPreparedReport::ToRtf(double HorzScale) const
{
    // 1/96 inch is 15 twips.
    const auto twips = [HorzScale](double units) { return QByteArray::number(qRound64(units * 15 * HorzScale)); };
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\n";
    for (int p = 0; p < PageCount(); ++p) {
        const std::vector<TLine> lines = PageLines(p);
        double origin = 1e9;
        for (const TLine &l : lines)
            for (const auto &cell : l.Cells)
                origin = std::min(origin, cell.first);
        for (const TLine &l : lines) {
            // Resets the paragraph, since tab stops and indent would otherwise carry over from the
            // line before. The first cell is then placed by the indent and the others by one tab
            // stop each; at scale 1.3, a distance of 96 units gives 1872 twips.
            out += "\\pard";
            if (!l.Cells.isEmpty())
                out += "\\li" + twips(l.Cells.front().first - origin);
            for (int i = 1; i < l.Cells.size(); ++i)
                out += "\\tx" + twips(l.Cells[i].first - origin);
            // The space ends the last control word, so that the cell's text is not read as part of
            // it.
            out += ' ';
            for (int i = 0; i < l.Cells.size(); ++i) {
                if (i > 0)
                    out += "\\tab ";
                out += RtfText(l.Cells[i].second);
            }
            out += "\\par\n";
        }
        if (p + 1 < PageCount())
            out += "\\page\n";
    }
    return out + "}\n";
}

void TPreparedReport::SaveToFile(const QString &FileName, TReportFileFormat Format) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so leaving by
    // an exception keeps the old file.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(QStringLiteral("Cannot create file \"%1\": %2").arg(FileName, file.errorString()));
    switch (Format) {
    // The block ends the writer's life before the commit, and the painter inside Print is gone by
    // then too, so the PDF is complete when the file is committed.
    case TReportFileFormat::Pdf: {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Tidewell"));
        Print(&writer);
        break;
    }
    case TReportFileFormat::Text:
        file.write(ToText().toUtf8());
        break;
    case TReportFileFormat::Rtf:
        file.write(ToRtf());
        break;
    case TReportFileFormat::Csv:
        file.write(ToCsv().toUtf8());
        break;
    case TReportFileFormat::Html:
        file.write(ToHtml().toUtf8());
        break;
    }
    // The write calls above are not checked one by one: QSaveFile remembers a failed write and
    // commit then returns false.
    if (!file.commit())
        throw EReportError(QStringLiteral("Cannot write file \"%1\": %2").arg(FileName, file.errorString()));
}

TReportFileFormat ReportFileFormatOf(const QString &FileName)
{
    // Only the part after the last dot counts, in any letter case: "a.b.PDF" gives Pdf, and a name
    // without a dot gives Text.
    const QString ext = QFileInfo(FileName).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        return TReportFileFormat::Pdf;
    if (ext == QLatin1String("rtf"))
        return TReportFileFormat::Rtf;
    if (ext == QLatin1String("csv"))
        return TReportFileFormat::Csv;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return TReportFileFormat::Html;
    return TReportFileFormat::Text;
}
