#include "platform/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString userFolder(QStandardPaths::StandardLocation location, const char *fallback)
{
    QString dir = QStandardPaths::writableLocation(location);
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
