#pragma once

// Installs the program's parts into one another: the windows each part opens for the others (the
// shell's openers), the hooks between them and the login dialog. The program does it before it
// makes its main window; so do tests that open its windows as a user reaches them.
void InstallProgramParts();
