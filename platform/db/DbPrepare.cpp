/*
 * Sends one statement through the client library's prepare call to learn whether the server
 * accepts it, then throws the handle away. Checks on the connection, the session's idleness and
 * the text's encoding come first, so a statement that fails one of them reaches neither the server
 * nor the monitor.
 */
#include "platform/db/DbPrepare.h"

#include "platform/db/DbError.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbSession.h"

#include <mysql.h>

void DbPrepareOnly(DbSession &Session, const QString &SQL)
{
    MYSQL *handle = Session.Handle();
    if (!handle)
        throw EDatabaseError(QStringLiteral("Not connected to the server"));
    // The handle belongs to the statement that runs, if any.
    Session.RequireIdle();
    bool convertible = true;
    const QByteArray text = Session.Encode(SQL, &convertible);
    if (!convertible)
        throw EDatabaseError(QStringLiteral("The statement holds characters that the connection's character set \"%1\" "
                                            "cannot carry")
                                 .arg(Session.CharacterSet()));
    MYSQL_STMT *statement = mysql_stmt_init(handle);
    if (!statement)
        throw EDatabaseError(Session.Decode(QByteArrayView(mysql_error(handle))), mysql_errno(handle),
                             QString::fromLatin1(mysql_sqlstate(handle)));
    const bool ok = mysql_stmt_prepare(statement, text.constData(), static_cast<unsigned long>(text.size())) == 0;
    // The text, number and SQLSTATE belong to the statement handle, so they are copied out before
    // mysql_stmt_close frees it; on success this is an empty placeholder.
    const EDatabaseError error = ok ? EDatabaseError(QString())
                                    : EDatabaseError(Session.Decode(QByteArrayView(mysql_stmt_error(statement))),
                                                     mysql_stmt_errno(statement),
                                                     QString::fromLatin1(mysql_stmt_sqlstate(statement)));
    mysql_stmt_close(statement);
    // Reported ahead of the throw, so that the monitor sees a refusal too.
    DbMonitor::Instance().Report(&Session, QStringLiteral("/* prepared, not run */ ") + SQL, ok,
                                 ok ? 0 : error.ErrorCode(), ok ? QString() : error.Message());
    if (!ok)
        throw error;
}
