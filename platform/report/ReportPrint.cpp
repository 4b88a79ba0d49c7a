/*
 * Chooses a printer, finds out why one cannot print, and sends prepared reports to paper, to a
 * preview or to a file. Printing goes through an installed printer hook first; without one it
 * falls back on a single session printer that the print dialog edits, so its settings carry over
 * from one print to the next. Previews work apart from that: each has its own printer and its own
 * copy of the report. The two hooks are kept in function-local statics and are swapped through
 * their setters.
 */
#include "platform/report/ReportPrint.h"

#include "platform/classes/RunCommand.h"
#include "platform/report/BandReport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStyle>
#include <QToolBar>

#include <memory>
#include <utility>

namespace {

// Returns a reference so that SetPrinterHook can swap the value in place. In a call such as
// PrinterHook()(Parent, Report) the first parentheses fetch the hook and the second run it.
TPrinterHook &PrinterHook()
{
    static TPrinterHook hook;
    return hook;
}

TSaveReportHook &SaveHook()
{
    static TSaveReportHook hook;
    return hook;
}

} // namespace

QPrinter &SessionPrinter()
{
    // Built on the first call, not at program start, because Qt needs its application object
    // before a QPrinter can be made.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

// No report is at hand here, so the hook gets a default-constructed one and must not count on
// pages in it.
QPrinter *CurrentPrinter(QWidget *Parent)
{
    if (PrinterHook())
        return PrinterHook()(Parent, TPreparedReport());
    return &SessionPrinter();
}

// The pointer returned without a hook is the static session printer, so the caller must not delete
// it.
QPrinter *ChoosePrinter(QWidget *Parent)
{
    if (PrinterHook())
        return PrinterHook()(Parent, TPreparedReport());
    QPrintDialog dialog(&SessionPrinter(), Parent);
    return dialog.exec() == QDialog::Accepted ? &SessionPrinter() : nullptr;
}

// Tests go from the broadest cause to the narrowest, so with no printer installed the answer is
// that, and not that a name is missing.
QString PrinterProblem(const QPrinter &Printer)
{
    if (Printer.outputFormat() == QPrinter::PdfFormat) {
        const QString file = Printer.outputFileName();
        // Without a printer the system's printer is a PDF writer without a file.
        if (file.isEmpty())
            return QPrinterInfo::availablePrinterNames().isEmpty() ? QStringLiteral("no printer is installed")
                                                                   : QStringLiteral("no file to print to was named");
        const QFileInfo info(file);
        const QFileInfo folder(info.absolutePath());
        if (!folder.isDir())
            return QStringLiteral("the folder \"%1\" does not exist").arg(QDir::toNativeSeparators(folder.filePath()));
        // An existing file must itself be writable; for a new one the folder decides, since the
        // file has to be created there.
        if (info.exists() ? !info.isWritable() : !folder.isWritable())
            return QStringLiteral("the file \"%1\" cannot be written").arg(QDir::toNativeSeparators(file));
        return QString();
    }
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    if (printers.isEmpty())
        return QStringLiteral("no printer is installed");
    if (Printer.printerName().isEmpty())
        return QStringLiteral("no printer is chosen");
    if (!printers.contains(Printer.printerName()))
        return QStringLiteral("the printer \"%1\" is not available").arg(Printer.printerName());
    return QString();
}

void BeginPrinting(QPainter &Painter, QPagedPaintDevice *Device)
{
    // Begun first: a preview paints on its printer whatever that printer is.
    if (Painter.begin(Device))
        return;
    // The cast gives null for a device that is no QPrinter, such as a PDF writer; there is then no
    // name to report. PrinterProblem may also find nothing, so a general reason is filled in below
    // and the message does not end up without one.
    const auto *printer = dynamic_cast<const QPrinter *>(Device);
    QString why = printer ? PrinterProblem(*printer) : QString();
    if (why.isEmpty()) {
        if (!printer)
            why = QStringLiteral("the file could not be written");
        else if (printer->outputFormat() == QPrinter::PdfFormat)
            why = QStringLiteral("the file \"%1\" could not be written").arg(QDir::toNativeSeparators(printer->outputFileName()));
        else
            why = QStringLiteral("the printer \"%1\" could not be started").arg(printer->printerName());
    }
    throw EReportError(QStringLiteral("Cannot print: %1.").arg(why));
}

// The old hook is moved out to the caller, who can pass it back later to restore it.
TPrinterHook SetPrinterHook(TPrinterHook Hook)
{
    return std::exchange(PrinterHook(), std::move(Hook));
}

TSaveReportHook SetSaveReportHook(TSaveReportHook Hook)
{
    return std::exchange(SaveHook(), std::move(Hook));
}

bool PrintReport(const TPreparedReport &Report, QWidget *Parent)
{
    // An empty report also answers false, before any hook or dialog is reached, so false does not
    // always mean that the user cancelled.
    if (Report.PageCount() == 0)
        return false;
    if (PrinterHook()) {
        QPrinter *printer = PrinterHook()(Parent, Report);
        if (!printer)
            return false;
        printer->setFullPage(true);
        Report.Print(printer);
        return true;
    }
    QPrinter &printer = SessionPrinter();
    printer.setFullPage(true);
    // Set before the dialog opens, so the dialog starts from the report's paper and what the user
    // changes there still counts.
    printer.setPageLayout(Report.Layout);
    QPrintDialog dialog(&printer, Parent);
    dialog.setMinMax(1, Report.PageCount());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // 0 and 0 stand for no range. Choosing pages 2 to 4 in the dialog passes 2 and 4.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    Report.Print(&printer, from, to);
    return true;
}

// The order matters: SaveReportAs uses a filter's position here as the index into its formats and
// extensions.
QStringList ReportFileFilters()
{
    return {QStringLiteral("PDF file (*.pdf)"), QStringLiteral("Text file (*.txt)"), QStringLiteral("RTF file (*.rtf)"),
            QStringLiteral("CSV file (*.csv)"), QStringLiteral("HTML file (*.htm *.html)")};
}

bool SaveReportAs(const TPreparedReport &Report, QWidget *Parent)
{
    const QStringList filters = ReportFileFilters();
    QString filter = filters.front();
    QString name = SaveHook() ? SaveHook()(Parent, filter)
                              : QFileDialog::getSaveFileName(Parent, QStringLiteral("Save Report"), QString(),
                                                             filters.join(QStringLiteral(";;")), &filter);
    if (name.isEmpty())
        return false;
    static const TReportFileFormat formats[] = {TReportFileFormat::Pdf, TReportFileFormat::Text, TReportFileFormat::Rtf,
                                                TReportFileFormat::Csv, TReportFileFormat::Html};
    static const char *const extensions[] = {"pdf", "txt", "rtf", "csv", "htm"};
    // An unknown filter gives -1, which is raised to 0 and so means PDF. "CSV file (*.csv)" is at
    // 3, which picks Csv and "csv", so the name "sales" becomes "sales.csv". A name that has a
    // suffix keeps it, and the format still follows the filter.
    const int index = std::max(0, int(filters.indexOf(filter)));
    if (QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + QLatin1String(extensions[index]);
    Report.SaveToFile(name, formats[index]);
    return true;
}

QPrintPreviewDialog *CreateReportPreview(const TPreparedReport &Report, const QString &Title, QWidget *Parent)
{
    // The dialog repaints whenever it needs to, perhaps after the caller's report is gone, so the
    // lambdas share this copy and keep it alive.
    auto report = std::make_shared<TPreparedReport>(Report);
    QPrinter *printer = new QPrinter(QPrinter::HighResolution);
    printer->setFullPage(true);
    printer->setPageLayout(report->Layout);
    auto *dialog = new QPrintPreviewDialog(printer, Parent);
    dialog->setObjectName(QStringLiteral("ReportPreview"));
    dialog->setWindowTitle(Title);
    // QPrinter is no QObject and the dialog does not own it. The destroyed signal comes from the
    // QObject destructor, after the dialog's own part is gone, so the printer outlives its last
    // use.
    QObject::connect(dialog, &QObject::destroyed, [printer] { delete printer; });
    // A print that fails says why; nothing is thrown through the dialog's own code.
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [report](QPrinter *target) { RunCommand([&] { report->Print(target); }); });
    if (QToolBar *bar = dialog->findChild<QToolBar *>()) {
        auto *save = new QAction(dialog->style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save"), dialog);
        save->setObjectName(QStringLiteral("actSave"));
        save->setToolTip(QStringLiteral("Save the report to a file"));
        QObject::connect(save, &QAction::triggered, dialog, [report, dialog] { SaveReportAs(*report, dialog); });
        bar->addSeparator();
        bar->addAction(save);
    }
    return dialog;
}

// Ownership is as in CreateReportPreview: the paint lambda holds the copied report, and the
// printer goes when the widget does.
QPrintPreviewWidget *CreateReportPreviewWidget(const TPreparedReport &Report, QWidget *Parent)
{
    auto report = std::make_shared<TPreparedReport>(Report);
    QPrinter *printer = new QPrinter(QPrinter::HighResolution);
    printer->setFullPage(true);
    printer->setPageLayout(report->Layout);
    auto *widget = new QPrintPreviewWidget(printer, Parent);
    QObject::connect(widget, &QObject::destroyed, [printer] { delete printer; });
    QObject::connect(widget, &QPrintPreviewWidget::paintRequested, widget,
                     [report](QPrinter *target) { RunCommand([&] { report->Print(target); }); });
    return widget;
}

void PreviewReport(const TPreparedReport &Report, const QString &Title, QWidget *Parent)
{
    // Frees the dialog on return even when it has a parent; deleting a child takes it off the
    // parent's list, so it is not freed twice.
    std::unique_ptr<QPrintPreviewDialog> dialog(CreateReportPreview(Report, Title, Parent));
    dialog->exec();
}
