#pragma once

// Installs the Extract Metadata wizard, the New Object dialog, the Create Database wizard and the
// Transfer Database wizard as the shell's openers of those windows.
void InstallWizardOpeners();
