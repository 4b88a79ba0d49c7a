/*
 * Splits seconds into hours, minutes and seconds: 93784 gives "26:03:04".
 */
#include "platform/classes/ElapsedTime.h"

QString FormatElapsedTime(qint64 Seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(Seconds / 3600)
        .arg((Seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(Seconds % 60, 2, 10, QLatin1Char('0'));
}
