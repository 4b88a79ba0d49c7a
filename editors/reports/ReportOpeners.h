#pragma once

// Installs the report windows in the shell's openers: the Print Metadata window, the report
// designer and the HTML report window.
void InstallReportOpeners();
