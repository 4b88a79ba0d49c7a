/*
 * Turns the last failure recorded on a client handle into an exception with message, number and
 * SQLSTATE.
 */
#include "platform/db/DbError.h"

#include <mysql.h>

EDatabaseError EDatabaseError::FromHandle(MYSQL *handle)
{
    if (!handle)
        return EDatabaseError(QStringLiteral("No client handle"));
    return EDatabaseError(QString::fromUtf8(mysql_error(handle)), mysql_errno(handle),
                          QString::fromLatin1(mysql_sqlstate(handle)));
}
