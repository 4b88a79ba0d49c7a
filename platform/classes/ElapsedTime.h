#pragma once

#include <QString>

// A running time of Seconds as "h:nn:ss"; the hours go on past a day, so a long run still shows
// its whole time.
QString FormatElapsedTime(qint64 Seconds);
