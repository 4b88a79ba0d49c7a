/*
 * Stores the calls that open the report windows in the shell's openers, so the shell can reach
 * them without including their headers.
 */
#include "editors/reports/ReportOpeners.h"

#include "editors/reports/HTMLReportF.h"
#include "editors/reports/PrintMetadataF.h"
#include "editors/reports/ReportDesignerF.h"
#include "shell/ShellOpeners.h"

void InstallReportOpeners()
{
    TShellOpeners &openers = ShellOpeners();
    openers.ShowPrintMetadata = [](TMyDatabase *Database) { ShowPrintMetadata(Database); };
    openers.ShowReportDesigner = [] { ShowReportDesigner(); };
    openers.HTMLReport = DBToolClassOf<TfmHTMLReport>();
}
