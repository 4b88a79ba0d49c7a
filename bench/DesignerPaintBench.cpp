// The designer's canvas with many boxes, offscreen:
//   designer_paint_bench [--boxes N] [--rows N] [--runs N]
// Places N boxes of N rows in a grid and times (median of the runs)
//  - a full repaint of a 1200 x 800 window at 100 % (the part of the diagram in view) and at 10 %
//    (every box in view), which is what a drag repaints in outline mode's absence;
//  - the same repaint while a tenth of the boxes is dragged as outlines;
//  - printing the diagram to a 1200 dpi PDF at 100 % (many pages) and fitted onto one page, with
//    the pages and the file's size, and the process's peak memory by then;
//  - the whole-diagram picture (DrawToGraphic), with its size.
#include "visual/designer/VQDLists.h"
#include "visual/designer/VQDObjects.h"
#include "visual/designer/VQDWorkArea.h"
#include "platform/report/ReportPrint.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

class Row : public TvQDListItem
{
public:
    Row(TvQDList *List, int N) : TvQDListItem(List), m_caption(QStringLiteral("column_%1").arg(N)) {}
    QString GetCaption() const override { return m_caption; }
    QString GetColumnText(int Column) const override { return Column == 0 ? m_caption : QStringLiteral("int(11)"); }
    void PaintColumns(QPainter &DC, const QBrush &Brush, const QRect &Rect) override { DC.fillRect(Rect, Brush); }

private:
    QString m_caption;
};

class Rows : public TvQDList
{
public:
    using TvQDList::TvQDList;
    int Count = 0;
    void Reload() override
    {
        ClearItems();
        for (int i = 0; i < Count; ++i)
            Items.push_back(std::make_unique<Row>(this, i));
        TvQDList::Reload();
    }
};

class Box : public TvQDListPlotObject
{
public:
    Box(TvQDWorkArea *WA, int Rows) : TvQDListPlotObject(WA), m_rows(Rows) {}
    TvQDList *CreateList() override
    {
        auto *list = new Rows(this);
        list->Count = m_rows;
        return list;
    }
    QImage GetIconBitmap() const override { return WorkArea()->TableIcon().Image; }
    QBitmap GetIconMask() const override { return WorkArea()->TableIcon().Mask; }

private:
    int m_rows;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <class F>
double TimeMs(int Runs, F &&Work)
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        Work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return Median(times);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int boxes = 1000;
    int rows = 10;
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int value = args[i + 1].toInt();
        if (args[i] == QLatin1String("--boxes"))
            boxes = value;
        else if (args[i] == QLatin1String("--rows"))
            rows = value;
        else if (args[i] == QLatin1String("--runs"))
            runs = value;
    }

    TvQDWorkArea wa(nullptr);
    wa.resize(1200, 800);
    wa.show();
    const int perLine = std::max(1, int(std::sqrt(double(boxes))));
    wa.BeginUpdate();
    for (int i = 0; i < boxes; ++i) {
        auto *box = new Box(&wa, rows);
        wa.Tables.prepend(box);
        box->SetName(QStringLiteral("table_%1").arg(i));
        box->SetLeft((i % perLine) * 220);
        box->SetTop((i / perLine) * 260);
        box->SetWidth(180);
        box->SetHeight(220);
    }
    wa.EndUpdate();

    const auto paint = [&] { (void)wa.viewport()->grab(); };
    std::printf("boxes %d, rows %d, diagram %d x %d units\n", boxes, rows, wa.DiagramWidth(), wa.DiagramHeight());
    std::printf("repaint at 100 %%: %.1f ms\n", TimeMs(runs, paint));
    wa.SetZoom(10);
    std::printf("repaint at 10 %% (all in view): %.1f ms\n", TimeMs(runs, paint));
    for (int i = 0; i < boxes; i += 10)
        wa.Selection.append(wa.Tables.at(i));
    wa.SetDragOutline(true);
    std::printf("repaint at 10 %% with %d outlines: %.1f ms\n", int(wa.Selection.size()), TimeMs(runs, paint));
    wa.SetDragOutline(false);

    QTemporaryDir dir;
    std::unique_ptr<QPrinter> printer;
    SetPrinterHook([&](QWidget *, const TPreparedReport &) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setOutputFileName(dir.filePath(QStringLiteral("diagram.pdf")));
        return printer.get();
    });
    wa.Selection.clear();
    const auto print = [&](const char *What) {
        const double printMs = TimeMs(std::min(runs, 3), [&] { wa.Print(); });
        const TvQDPrintPlan plan =
            PlanDiagramPrint(*wa.PrintOptions(), DiagramPrintBounds(wa.Tables), TvQDPrinterPage::Of(*printer),
                             ScreenDpiX(), ScreenDpiY());
        std::printf("print %s: %d pages, %.1f MB PDF: %.1f ms\n", What, plan.PageCount(),
                    QFileInfo(printer->outputFileName()).size() / 1e6, printMs);
    };
    print("at 100 %");
    wa.PrintOptions()->FitToPages = true;
    print("fitted on 1 page");
    const auto peak = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss / 1024.0;
    };
    std::printf("peak memory after printing: %.0f MB\n", peak());

    QImage picture;
    const double ms = TimeMs(std::min(runs, 3), [&] {
        try {
            wa.DrawToGraphic(&picture);
        } catch (const std::exception &e) {
            std::printf("picture: %s\n", e.what());
        }
    });
    std::printf("whole picture %d x %d, 8 bits: %.1f ms\n", picture.width(), picture.height(), ms);
    std::printf("peak memory after the whole picture: %.0f MB\n", peak());
    return 0;
}
