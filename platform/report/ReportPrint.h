#pragma once

#include "platform/report/ReportPages.h"

#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QPrintPreviewDialog;
class QPrintPreviewWidget;
class QWidget;

// Printing, preview and saving of prepared reports: the only widgets of the report layer.

// What stands in for the print dialog: hands back the printer to print on (kept by the hook's
// owner), or nullptr when the user cancelled. Without a hook the print dialog asks, on a printer
// kept for the session.
using TPrinterHook = std::function<QPrinter *(QWidget *Parent, const TPreparedReport &Report)>;
// Installs Hook (an empty one restores the dialog); answers the hook it replaces.
TPrinterHook SetPrinterHook(TPrinterHook Hook);

// The printer that prints without asking (a diagram's print): the printer a hook hands back when
// one is installed (nullptr: declined), else the session's printer as the print dialog last left it.
QPrinter *CurrentPrinter(QWidget *Parent = nullptr);
// The print dialog on the session's printer, or the hook in its place: the printer chosen, or
// nullptr when cancelled.
QPrinter *ChoosePrinter(QWidget *Parent = nullptr);
// The session's printer, which the print dialog works on (its choices stay for the session).
QPrinter &SessionPrinter();

// Why Printer cannot print, as part of a sentence ("no printer is installed", "the printer "x"
// is not available", "the folder "x" does not exist", ...); empty when nothing stops it that can
// be seen before it starts.
QString PrinterProblem(const QPrinter &Printer);
// Begins Painter on Device (a printer, a PDF writer or a preview's printer). When it cannot,
// raises EReportError "Cannot print: <why>.".
void BeginPrinting(QPainter &Painter, QPagedPaintDevice *Device);

// Asks for a printer and prints every page (or the range the dialog chose); False when cancelled.
bool PrintReport(const TPreparedReport &Report, QWidget *Parent = nullptr);

// Shows the report in the print preview dialog (modal), whose toolbar has a Save command that
// writes the pages as PDF, text, RTF, CSV or HTML.
void PreviewReport(const TPreparedReport &Report, const QString &Title, QWidget *Parent = nullptr);
// The preview dialog of PreviewReport, built but not shown (the caller runs and frees it).
QPrintPreviewDialog *CreateReportPreview(const TPreparedReport &Report, const QString &Title, QWidget *Parent);

// A preview control of the report to embed in a window (the data view's print page); it keeps
// a copy of the pages and its own printer.
QPrintPreviewWidget *CreateReportPreviewWidget(const TPreparedReport &Report, QWidget *Parent);

// What stands in for the save dialog: the file name chosen (empty: cancelled) and the filter
// picked, one of ReportFileFilters().
using TSaveReportHook = std::function<QString(QWidget *Parent, QString &SelectedFilter)>;
TSaveReportHook SetSaveReportHook(TSaveReportHook Hook);
// "PDF file (*.pdf)", "Text file (*.txt)", "RTF file (*.rtf)", "CSV file (*.csv)", "HTML file (*.htm *.html)".
QStringList ReportFileFilters();
// Asks for a file and writes the report in the format of the filter picked (the filter's
// extension is added to a name without one). Raises EReportError when the file cannot be
// written; False when cancelled.
bool SaveReportAs(const TPreparedReport &Report, QWidget *Parent = nullptr);
