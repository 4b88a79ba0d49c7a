#pragma once

// Installs the Extract Metadata wizard, the New Object dialog, the Create Database wizard, the
// Transfer Database wizard and the table service wizards (backup, restore, analyze, check, repair,
// optimize) as the shell's openers of those windows.
void InstallWizardOpeners();
