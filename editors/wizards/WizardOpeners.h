#pragma once

// Installs the Extract Metadata wizard, the New Object dialog and the Create Database wizard as
// the shell's openers of those windows.
void InstallWizardOpeners();
