// The workbook reader loading an Excel file and reading every cell as text, timed:
//   xls_read_bench FILE [--runs N]
// Prints the median time of N runs (5 by default), the number of cells, and the process's peak
// resident set size beside its size before the first run.
#include "import/XLSFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {
long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: xls_read_bench FILE [--runs N]\n");
        return 2;
    }
    int runs = 5;
    const qsizetype r = args.indexOf(QStringLiteral("--runs"));
    if (r > 0 && r + 1 < args.size())
        runs = std::max(1, args[r + 1].toInt());
    const long before = PeakKilobytes();
    std::vector<double> times;
    qint64 cells = 0, characters = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        XLSFile::TxlsFile file;
        file.SetFileName(args[1]);
        try {
            file.Load();
        } catch (const Exception &e) {
            std::fprintf(stderr, "xls_read_bench: %s\n", e.what());
            return 1;
        }
        cells = characters = 0;
        XLSFile::TxlsWorkbook &book = *file.Workbook();
        for (int s = 0; s < book.WorkSheetCount(); ++s) {
            XLSFile::TxlsWorkSheet &sheet = *book.WorkSheets(s);
            for (int row = 0; row < sheet.RowCount(); ++row)
                for (int col = 0; col < sheet.ColCount(); ++col)
                    // In place, as an import reads them.
                    if (const XLSFile::TxlsCellSlot *slot = sheet.FindSlot(row, col)) {
                        ++cells;
                        characters += sheet.ReadCell(row, *slot, [](XLSFile::TbiffCell &Cell) { return Cell.AsString().size(); });
                    }
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    std::printf("reader: %.3f s median of %d runs, %lld cells, %lld characters, peak RSS %ld MB (%ld MB before)\n",
                times[times.size() / 2], runs, static_cast<long long>(cells), static_cast<long long>(characters),
                PeakKilobytes() / 1024, before / 1024);
    return 0;
}
