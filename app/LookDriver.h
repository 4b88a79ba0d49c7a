#pragma once

#include <QString>

// The developers' look at every window (scripts/look): when the environment names a list of
// steps (TIDEWELL_LOOK), the running program carries them out one after the other under the X
// server it shows on, each waiting for what it needs instead of for a time:
//   wait NAME            until a visible widget of that object name exists ("modal": a modal
//                        window; "popup": an open menu)
//   run NAME             triggers the command (an action of any window) of that name
//   click NAME [TEXT]    a real click through the X server (xdotool) on the widget, on its item
//                        whose text is TEXT (a tree, list, menu bar, menu or tab), or on the cell
//                        of a table at "ROW TEXT|COLUMN TITLE"
//   key KEYS             keys through the X server (xdotool key syntax)
//   shot FILE            a screenshot of the whole screen, FILE.png in TIDEWELL_LOOK_DIR
//   close NAME           closes the window of that name, or the modal one (a dialog is rejected)
//   exec COMMAND         runs a shell command in the program's environment and waits for it
//   quit                 ends the program, answering its questions with OK
// TIDEWELL_LOOK_FONT_SIZE sets the application font's point size first. Lines starting with "#"
// and empty lines are skipped. A step that cannot be done is written to
// standard error and the list goes on with the next one.
void StartLookDriver(const QString &StepsFile, const QString &ShotDir);
