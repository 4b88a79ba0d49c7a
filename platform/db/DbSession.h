#pragma once

#include "platform/db/DbError.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class DbConnection;
class DbQuery;

// What happened to a session, as its listeners are told after the fact.
enum class DbSessionEvent {
    Committed,        // Commit() ended the transaction
    RolledBack,       // Rollback() ended it
    EndedByStatement, // a statement ended it (COMMIT or ROLLBACK typed, the implicit commit of DDL ...)
    Lost,             // the server went away or ended the session
    Reconnected,      // the session was connected again after it had been lost
    Destroyed,        // the session is going away: listeners let go of it
};
struct DbSessionNotice {
    DbSessionEvent Event;
    // Rows had changed in the transaction that ended (or was lost) and were not committed before.
    bool HadChanges = false;
};

// What the program knows of the way to a server's address beyond the address itself (the SSH
// tunnel behind a local port): a failed connection's message names the host, the port and this
// text. Empty: nothing more.
using TConnectRoute = std::function<QString(const QString &Host, unsigned Port)>;
void SetConnectRoute(TConnectRoute Route);

// One client handle on a connection's parameters: connect and disconnect, auto-commit and
// transactions, ping, server information and shutdown. Statements run on it through DbQuery (one
// statement, with or without result), DbScript (a script) and DbDataSet (a result held in memory).
// Every statement and every session operation (CONNECT, DISCONNECT, BEGIN, COMMIT, ROLLBACK) is
// reported to the DbMonitor.
//
// Transactions: with AutoCommit off and TransactSafe on, the session works in a transaction that
// Commit() or Rollback() ends; otherwise every statement is committed by the server as it runs, and
// StartTransaction() opens an explicit transaction (when TransactSafe) that Commit() or Rollback()
// ends. Disconnecting leaves uncommitted work to the server, which rolls it back.
//
// The session never reconnects by itself: after the server went away, Ping() and every statement
// fail until the session is disconnected and connected again. Once a failure shows that the
// connection is lost (Lost()), nothing more is sent on it: every statement and session operation
// fails at once with that failure.
class DbSession
{
public:
    explicit DbSession(DbConnection *connection = nullptr);
    ~DbSession();
    DbSession(const DbSession &) = delete;
    DbSession &operator=(const DbSession &) = delete;

    DbConnection *Connection() const { return m_connection; }
    // Binds the session to another connection (a connected session is disconnected first).
    void SetConnection(DbConnection *connection);

    // Connects the connection first when it is not connected; false when its login prompt was
    // cancelled. A refusal raises EDatabaseError with the server's text; one over TCP names the
    // host and port it tried, and the way there (SetConnectRoute).
    bool Connect();
    void Disconnect();
    bool Connected() const { return m_handle != nullptr; }
    // Closes the handle and opens a new one with the same parameters (no login prompt): for a
    // session the server ended. Raises EDatabaseError when the server refuses or cannot be reached
    // (the session is closed then).
    void Reconnect();

    bool AutoCommit() const { return m_autoCommit; }
    void SetAutoCommit(bool on);
    // Whether the session manages transactions at all (the server has transactional tables).
    bool TransactSafe() const { return m_transactSafe; }
    void SetTransactSafe(bool on);

    void StartTransaction();
    // Raise EDatabaseError when the session is not connected.
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }
    // Rows changed since the last commit or rollback in a transaction the server held open, as of
    // its last answer: what a lost connection takes with it.
    bool HasUncommittedChanges() const { return m_uncommitted; }

    // A streamed result is being read on the session (the server is answering it); another
    // statement first reads the rest of it.
    bool Streaming() const { return m_busy != nullptr; }

    // The server went away or ended this session (the connection lost or killed, the server shut
    // down): true from the failure that showed it until the session is connected again.
    bool Lost() const { return m_lost; }
    // Whether the session was lost with uncommitted changes (HasUncommittedChanges) that were not
    // taken yet: true once, so that the loss is told once however many views share the session.
    bool TakeLostChanges();
    // Whether a failure of that number means that the connection is lost.
    static bool IsConnectionLoss(unsigned errorCode);

    // Who changed rows in the open transaction: the tags of the statements (DbQuery::SetChangeTag)
    // whose rows changed since the last commit or rollback, each once, in order; statements
    // without a tag are not listed. Kept for a lost session until it is connected again
    // (the changes the server undid).
    const std::vector<const void *> &ChangeHolders() const { return m_holders; }

    // The listeners hear what happened to the session (DbSessionEvent) once it happened. A
    // listener may unsubscribe itself (or another) while told, but must not use the session then:
    // it is told in the middle of the session's own work.
    int Subscribe(std::function<void(const DbSessionNotice &)> listener);
    void Unsubscribe(int id);

    // Milliseconds since the server last answered on this session (a large number before the first
    // answer): a session idle for long may have been ended by the server meanwhile.
    qint64 IdleMs() const;

    // Asks the server to answer; raises EDatabaseError when it does not.
    void Ping();
    // The server's version text as it reports it ("10.11.6-MariaDB-log"); empty when not connected.
    QString ServerInfo() const;
    // The packed version (major * 10000 + minor * 100 + release); 0 when not connected.
    int ServerVersion() const;
    bool IsMariaDB() const;
    // The server's id of this session's connection; 0 when not connected.
    unsigned long ThreadId() const;
    // Asks the server to shut down (the SHUTDOWN statement where the server has it, else the client
    // library's shutdown call); raises EDatabaseError when refused.
    void Shutdown();

    // LOAD DATA LOCAL: the one client file the server may read through this session. Empty (the
    // default) opens the session with local files off, so no server can ask for any file; a name
    // opens it with them on, and every request for another name is refused. Takes effect at the
    // next connect.
    const QString &LocalInfileFile() const { return m_localInfileFile; }
    void SetLocalInfileFile(const QString &path) { m_localInfileFile = path; }

    // The client handle, nullptr when not connected. Use it only for what this layer does not offer.
    MYSQL *Handle() const { return m_handle; }

    // Text to and from the server. Every statement, value, column name and server message of the
    // layer passes these two: text travels in the session's character set as the client library
    // reports it after connect (utf8, utf8mb3 and utf8mb4 are UTF-8, latin1 is Windows-1252, the
    // other sets by their common names). Before the first connect the set is UTF-8; after a
    // disconnect the last one stays, for the values read meanwhile. Connect refuses a set the
    // program cannot convert (CanConvertCharset).
    QString Decode(const char *data, qsizetype length) const;
    QString Decode(QByteArrayView bytes) const { return Decode(bytes.data(), bytes.size()); }
    // ok, when given, turns false when the text holds a character the set cannot carry (it is
    // replaced by the set's substitute then).
    QByteArray Encode(const QString &text, bool *ok = nullptr) const;
    // The session's character set as the server names it ("utf8mb4"); empty before the first connect.
    const QString &CharacterSet() const { return m_charset; }
    // True when the text travels as UTF-8 (Decode and Encode convert nothing).
    bool TextIsUtf8() const { return !m_codec; }
    // True for a character set that Decode and Encode can convert.
    static bool CanConvertCharset(const QString &charset);

    // Escapes length bytes for a literal between single quotes on the live handle (its character
    // set and SQL mode count); writes at most 2 * length + 1 bytes to out and returns how many.
    // Raises EDatabaseError when the session is not connected.
    qsizetype Escape(char *out, const char *data, qsizetype length) const;
    // True while the server's SQL mode holds NO_BACKSLASH_ESCAPES (a backslash in a literal is an
    // ordinary character), as of the server's last answer.
    bool NoBackslashEscapes() const;

    // The last failure of an operation on this session (cleared by each successful one).
    unsigned LastErrorCode() const { return m_lastErrorCode; }
    const QString &LastError() const { return m_lastError; }
    const QString &LastSqlState() const { return m_lastSqlState; }

    // "login@host:port/database", for monitors and messages.
    QString Description() const;

private:
    friend class DbConnection;
    friend class DbQuery;

    void Open();
    void Close();
    bool EffectiveAutoCommit() const { return m_autoCommit || !m_transactSafe; }
    void ApplyAutoCommit();
    // Runs a control statement (BEGIN, SHUTDOWN ...) reporting it under its own text.
    void RunControl(const char *sql, const QString &report);
    void EndTransaction(bool commit);

    void RequireConnected();
    // Statement path of DbQuery: sends the text; false (error recorded) when it was not sent or the
    // server refused it. *sent tells whether it reached the server.
    // wait false: the answer is left for mysql_read_query_result (DbQuery::Start).
    bool Send(const QString &sql, const DbQuery *query, bool *sent, bool wait = true);
    bool SendBytes(const QByteArray &sql, const DbQuery *query, bool *sent, bool wait = true);
    // Reports a statement or operation to the monitor, with the session's last error when it failed.
    void Report(const QString &sql, bool ok);
    // Reads and discards every further result of the last statement; false on a failure in them.
    bool DrainResults();
    // After a statement without a result set: notes the rows it changed in an open transaction
    // (under the statement's tag), or that the statement ended the transaction.
    void NoteChanges(const void *tag = nullptr);
    void Tell(DbSessionEvent event, bool hadChanges);
    void MarkLost(const EDatabaseError &error);
    void SetBusy(DbQuery *query) { m_busy = query; }
    // Asks the query that streams on this session (other than except) to read its rest first, or
    // reads the answer of the statement it started.
    void ReleaseBusy(const DbQuery *except = nullptr);
    DbQuery *Busy() const { return m_busy; }
    void RecordError(const EDatabaseError &error);
    EDatabaseError RecordHandleError();
    // Chooses the text conversion of a character set; raises EDatabaseError for one it cannot convert.
    void SetCharacterSet(const QString &charset);
    void ClearError();
    void AddQuery(DbQuery *query);
    void RemoveQuery(DbQuery *query);

    DbConnection *m_connection = nullptr;
    MYSQL *m_handle = nullptr;
    bool m_isMain = false;
    bool m_autoCommit = true;
    bool m_transactSafe = false;
    bool m_inTransaction = false;
    bool m_uncommitted = false;
    bool m_lost = false;
    EDatabaseError m_loss{QString()};
    // The session was closed while lost: its next connect is told as Reconnected.
    bool m_reconnectPending = false;
    bool m_changesAtLoss = false;
    std::vector<const void *> m_holders;
    struct Listener {
        int id;
        std::function<void(const DbSessionNotice &)> fn;
    };
    std::vector<Listener> m_listeners;
    int m_nextListener = 1;
    qint64 m_lastAnswer = -1; // the monotonic clock's milliseconds at the server's last answer
    DbQuery *m_busy = nullptr;
    std::vector<DbQuery *> m_queries;
    unsigned m_lastErrorCode = 0;
    QString m_lastError;
    QString m_lastSqlState;
    QString m_charset;
    QString m_localInfileFile;
    // What the local-file handler of the open handle allows; none while local files are off.
    struct LocalFileGrant;
    std::unique_ptr<LocalFileGrant> m_localGrant;
    struct Codec;
    std::unique_ptr<Codec> m_codec; // none: UTF-8
};
