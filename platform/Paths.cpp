/*
 * Works out the user's configuration and data folders from Qt's standard locations, and the folder
 * a file dialog starts in. It only computes paths and creates no folder.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString userFolder(QStandardPaths::StandardLocation location, const char *fallback)
{
    QString dir = QStandardPaths::writableLocation(location);
    // The fallback must begin with a slash because it is appended to the home path: /home/u
    // becomes /home/u/.config, then /home/u/.config/Tidewell.
    if (dir.isEmpty())
        dir = QDir::homePath() + QLatin1String(fallback);
    return dir + QStringLiteral("/Tidewell");
}
} // namespace

QString UserConfigFolder()
{
    return userFolder(QStandardPaths::GenericConfigLocation, "/.config");
}

QString UserDataFolder()
{
    return userFolder(QStandardPaths::GenericDataLocation, "/.local/share");
}

void FileDialogStartIn(QFileDialog *Dialog, const QString &Folder)
{
    if (!Folder.isEmpty() && QFileInfo(Folder).isDir()) {
        Dialog->setDirectory(Folder);
        return;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    Dialog->setDirectory(QFileInfo(documents).isDir() ? documents : QDir::homePath());
}
