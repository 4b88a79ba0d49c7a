#pragma once

#include <QtGlobal>

class DbSession;
class TMyDatabase;

// What a command found when it checked its database's connection.
enum class TSessionCheck {
    Alive,     // the session answers (or is not connected yet: the command connects it)
    MadeAgain, // the server had ended it; it was made again and the user told what was lost
    Failed,    // it could not be made again; the user was told why
};

// Before a command the user gives on a database (Refresh, Execute, Post, Export ...): when the
// server ended the sessions of its connection (a restart, KILL from another client), every session
// of the connection that it ended is made again, and the user is told once that the connection was
// made again and what the old sessions took with them: changes not committed (naming the windows
// that had posted them), locks, temporary tables, session settings. The windows on those sessions
// hear that they were made again and read their rows again. Sessions that answer are left as they
// are; nothing is said then.
// Session is the session the command will use (the database's own when none); it is asked to
// answer only when it has been idle at least IdleMs (0: always), so that a run of posts does not
// ping before each one.
TSessionCheck CheckDatabaseSessions(TMyDatabase *Database, DbSession *Session = nullptr, qint64 IdleMs = 0);

// Whether the database's own session answers, without making anything again or saying anything:
// for work the user did not ask for (refilling lists when the focus moves), which leaves a lost
// connection to the next command on that database.
bool DatabaseAnswersQuietly(TMyDatabase *Database);
