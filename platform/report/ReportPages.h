#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QTextDocument;

// The pages of a laid-out report (units of 1/96 inch, page coordinates), and what is made of
// them: painting onto any paged device (printer, PDF writer, preview) and the export files.

// One printed piece: a text in its rectangle, or a slice (DocTop .. DocTop + Rect.height()) of a
// rich-text document.
struct TReportItem {
    QRectF Rect;
    QString Text;
    QFont Font;
    QColor Color = Qt::black;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    bool Frame = false;
    bool WordWrap = false;
    std::shared_ptr<QTextDocument> Document;
    double DocTop = 0;
    // The band row the item belongs to: items of one row form one line of the exports.
    int Row = 0;
};

struct TReportPage {
    std::vector<TReportItem> Items;
};

enum class TReportFileFormat { Pdf, Text, Rtf, Csv, Html };

class TPreparedReport
{
public:
    QPageLayout Layout;
    std::vector<TReportPage> Pages;

    int PageCount() const { return int(Pages.size()); }
    void Append(TPreparedReport &&Other);

    // Paints every page onto Device (its page layout is set to the report's, without margins:
    // the report places everything itself); Device must be fresh. From .. To are page numbers
    // from 1 (0: all).
    void Print(QPagedPaintDevice *Device, int From = 0, int To = 0) const;
    // Paints one page with Painter, whose device has Dpi dots per inch.
    void PaintPage(QPainter &Painter, int Index, double Dpi) const;

    // The lines of a page as the exports see them: the rows of items from the top, each row's
    // pieces from the left (a rich-text slice gives one line per line of its text).
    struct TLine {
        double Top = 0;
        QList<QPair<double, QString>> Cells;
    };
    std::vector<TLine> PageLines(int Index) const;

    // Plain text: each cell at its column (8 units a character), pages separated by a form feed.
    QString ToText() const;
    // Comma-separated values with Delimiter; one record per line.
    QString ToCsv(QChar Delimiter = QLatin1Char(';')) const;
    QString ToHtml() const;
    // RTF: one paragraph per line with tab stops at the cells' positions times HorzScale.
    QByteArray ToRtf(double HorzScale = 1.3) const;
    // Writes the file in Format (atomically); raises EReportError when it cannot be written.
    void SaveToFile(const QString &FileName, TReportFileFormat Format) const;
};

// The file format that a file name's extension names (.pdf, .txt, .rtf, .csv, .htm/.html);
// Text for any other.
TReportFileFormat ReportFileFormatOf(const QString &FileName);
