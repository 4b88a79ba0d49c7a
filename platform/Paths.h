#pragma once

#include <QString>

// The user's own folders for Tidewell (created on demand by whoever writes there).
// Configuration: settings store and password file. Data: logs, to-do lists, user language files.
QString UserConfigFolder();
QString UserDataFolder();
