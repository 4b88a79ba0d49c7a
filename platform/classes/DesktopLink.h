#pragma once

#include <QString>
#include <QUrl>

// Web and mail addresses open in the desktop's browser and mail program. Qt hands an address to
// the desktop's opener (xdg-open) and takes the opener's start for success, so without a program
// for the address nothing opened and nothing was said. The program's handler runs the opener
// itself and, when the opener reports soon that it found no program (or cannot be started), the
// error box says so with the address.

// Installs the handler of web (http, https) and mail (mailto) addresses in QDesktopServices; the
// links that any part of the program opens go through it. Once, at start-up.
void InstallDesktopLinkHandler();
// Takes the handler out again (tests).
void RemoveDesktopLinkHandler();

// Opens Link with the desktop's program for it; when none can be started, now or as the opener
// reports it, the error box says so with the address.
void OpenDesktopLink(const QUrl &Link);

// What the error box says for a link that no program opened.
QString NoDesktopProgramText(const QUrl &Link);
