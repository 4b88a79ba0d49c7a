// Times one source preview of the import wizard in-process and reports the process's peak RSS:
//   import_preview_bench csv|txt|xml FILE   the preview's own reading (21 records, 20 lines, the
//                                           packet's field list)
//   import_preview_bench xls FILE           the wizard from Next on the type page to the first
//                                           sheet painted
// One line: "<kind> <ms> ms, peak RSS <MB> MB, <what was read>".
#include "import/XLSFile.h"
#include "import/Zorbin2XML.h"
#include "import/ZorbinTextReader.h"
#include "import/widgets/ImportF.h"
#include "import/widgets/Zorbin2TXTView.h"
#include "platform/db/DbMemDataSet.h"
#include "shell/RegControls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>

#include <sys/resource.h>

#include <cstdio>

namespace {

long PeakRssKB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s csv|txt|xml|xls FILE\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString kind = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    // Fonts and widgets first, so that the baseline of a small file holds what every run holds.
    TZorbin2TXTViewer viewer;
    QString what;
    QElapsedTimer timer;
    try {
        if (kind == QLatin1String("csv")) {
            timer.start();
            const auto records = ReadDelimitedPreview(path, QLatin1Char('"'), QLatin1Char(','), 21);
            what = QStringLiteral("%1 records").arg(records.size());
        } else if (kind == QLatin1String("txt")) {
            timer.start();
            viewer.LoadFromFile(path);
            what = QStringLiteral("%1 lines, longest %2").arg(viewer.Lines().size()).arg(viewer.MaxLineLength());
        } else if (kind == QLatin1String("xml")) {
            timer.start();
            TXMLFile xml;
            xml.SetFileName(path);
            xml.Load(true);
            what = QStringLiteral("%1 fields").arg(xml.FieldCount());
        } else if (kind == QLatin1String("xls")) {
            DbMemDataSet data;
            data.AddFieldDef(QStringLiteral("a"), DbFieldType::String, 20);
            data.Open();
            TfmImportWizard wizard;
            wizard.SetDataSet(&data);
            wizard.show();
            wizard.edImportFile->setText(path);
            QApplication::processEvents();
            timer.start();
            wizard.buNext->click();
            QWidget *sheet = wizard.pcXLSFile->currentWidget();
            if (!sheet)
                throw Exception(QStringLiteral("no sheet shown"));
            sheet->repaint();
            QApplication::processEvents();
            what = QStringLiteral("%1 sheets").arg(wizard.pcXLSFile->count());
        } else {
            std::fprintf(stderr, "unknown kind %s\n", argv[1]);
            return 2;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const qint64 ms = timer.elapsed();
    std::printf("%s %lld ms, peak RSS %.1f MB, %s\n", argv[1], static_cast<long long>(ms), PeakRssKB() / 1024.0,
                qPrintable(what));
    return 0;
}
