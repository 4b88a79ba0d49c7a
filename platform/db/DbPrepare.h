#pragma once

#include <QString>

class DbSession;

// Has the server check one statement without running it: the statement is prepared on Session and
// the prepared statement freed at once, so the server checks its syntax, tables, columns and rights
// and nothing runs. A result the session still streams must have been read first. The monitor sees
// the statement marked as prepared. A refusal raises EDatabaseError with the server's text, number
// and SQLSTATE.
void DbPrepareOnly(DbSession &Session, const QString &SQL);
