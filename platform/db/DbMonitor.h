#pragma once

#include <QString>
#include <functional>
#include <vector>

class DbSession;

// What the monitor reports: one statement or session operation of one session.
struct DbMonitorEvent {
    // The statement text with password literals masked, or CONNECT, DISCONNECT, BEGIN, COMMIT,
    // ROLLBACK for the session operations.
    QString Sql;
    // "OK", or the server's error text.
    QString Result;
    bool Ok = true;
    unsigned ErrorCode = 0;
    const DbSession *Session = nullptr;
};

// The one SQL monitor hub of the program: every statement that any session sends and every session
// operation reaches each subscriber, in the order in which they subscribed. Password literals are
// masked before any subscriber sees the text. Main thread only.
class DbMonitor
{
public:
    using Handler = std::function<void(const DbMonitorEvent &)>;

    static DbMonitor &Instance();

    // Returns an id for Unsubscribe.
    int Subscribe(Handler handler);
    void Unsubscribe(int id);

    // Called by the sessions.
    void Report(const DbSession *session, const QString &sql, bool ok, unsigned errorCode,
                const QString &errorText);

private:
    DbMonitor() = default;
    struct Entry {
        int id;
        Handler handler;
    };
    std::vector<Entry> m_entries;
    int m_nextId = 1;
};

// The statement with the literals that hold passwords replaced by '***':
// IDENTIFIED [WITH|VIA plugin] BY [PASSWORD] '...', IDENTIFIED WITH|VIA plugin USING|AS '...',
// PASSWORD('...') and OLD_PASSWORD('...'), SET PASSWORD ... = '...', REPLACE '...' (the current
// password), MASTER_PASSWORD and SOURCE_PASSWORD = '...', START SLAVE ... PASSWORD = '...', and the
// PASSWORD option of CREATE and ALTER SERVER. A literal is masked whole: its character-set
// introducer or N, X, B prefix, the pieces written next to it ('a' 'b'), or a 0x.. number. Statements
// inside executable comments (/*! ... */, /*!80000 ... */, /*M! ... */) are masked alike.
// secrets, when given, receives each masked literal as written, so that a server message quoting
// the statement can be masked too (DbMaskSecrets).
QString DbMaskPasswords(const QString &sql, QStringList *secrets = nullptr);
QString DbMaskSecrets(const QString &text, const QStringList &secrets);
