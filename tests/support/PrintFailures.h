#pragma once

// The prints that cannot start, as the print hook hands their printers over: the system's printer
// where none is installed, and a file in a folder that does not exist; with the message each one
// must show.

#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

#include <functional>
#include <vector>

namespace tidewell::test {

struct PrintFailure {
    const char *what;
    std::function<void(QPrinter &)> setup;
    QString message;
};

// Missing is a folder that does not exist; FileName the file the print would write in it. The
// no-printer case is left out on a machine that has a printer.
inline std::vector<PrintFailure> PrintFailures(const QString &Missing, const QString &FileName)
{
    std::vector<PrintFailure> cases;
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        cases.push_back({"no printer", [](QPrinter &) {}, QStringLiteral("Cannot print: no printer is installed.")});
    cases.push_back({"a file in a folder that does not exist",
                     [path = Missing + QLatin1Char('/') + FileName](QPrinter &p) {
                         p.setOutputFormat(QPrinter::PdfFormat);
                         p.setOutputFileName(path);
                     },
                     QStringLiteral("Cannot print: the folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(Missing))});
    return cases;
}

} // namespace tidewell::test
