#pragma once

#include <QString>

class QFileDialog;

// The user's own folders for Tidewell (created on demand by whoever writes there).
// Configuration: settings store and password file. Data: logs, to-do lists, user language files.
QString UserConfigFolder();
QString UserDataFolder();

// Where a file dialog opens: Folder when it names one, else the user's documents (the home folder
// without them), never the program's working folder; the dialog then keeps the folder last used.
void FileDialogStartIn(QFileDialog *Dialog, const QString &Folder);
