// The XML data-packet reader on one file, in-process, with the process's peak RSS:
//   xml_memory_bench tree|fly FILE
// tree: the whole document as the import reads it by default (the element tree); fly: the
// elements one at a time, as the import reads them on the fly. One line:
// "<mode> <ms> ms, peak RSS <MB> MB, <rows or the reader's message>".
#include "import/Zorbin2XML.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s tree|fly FILE\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[1]);
    TXMLFile xml;
    xml.SetFileName(QString::fromLocal8Bit(argv[2]));
    QString what;
    QElapsedTimer timer;
    timer.start();
    try {
        if (mode == QLatin1String("tree")) {
            xml.Load(false);
            what = QStringLiteral("%1 rows").arg(xml.RowCount());
        } else if (mode == QLatin1String("fly")) {
            qint64 rows = 0;
            xml.Open();
            while (!xml.Eof())
                if (const std::unique_ptr<TXMLTag> element = xml.NextElement())
                    rows += element->Name.compare(QLatin1String("ROW"), Qt::CaseInsensitive) == 0;
            what = QStringLiteral("%1 rows").arg(rows);
        } else {
            std::fprintf(stderr, "unknown mode %s\n", argv[1]);
            return 2;
        }
    } catch (const std::exception &e) {
        what = QString::fromUtf8(e.what());
    }
    const qint64 ms = timer.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s %lld ms, peak RSS %.1f MB, %s\n", argv[1], static_cast<long long>(ms), usage.ru_maxrss / 1024.0,
                qPrintable(what));
    return 0;
}
