#include "platform/db/DbSession.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbText.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace {

qint64 MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TConnectRoute &ConnectRoute()
{
    static TConnectRoute route;
    return route;
}

// The client library names the host it could not reach but not the port ("Can't connect to
// server on '127.0.0.1' (115)"): the message names both, and the way there where one is known.
// A connection by the local socket is left alone: the library names the socket.
EDatabaseError FailedConnectError(const EDatabaseError &Error, const DbConnection &Connection, unsigned Port)
{
    const QString host = Connection.Host().trimmed();
    const bool socket = !Connection.ForceTcp() && (host.isEmpty() || host == QLatin1String("localhost"));
    if (socket)
        return Error;
    const unsigned port = Port ? Port : MYSQL_PORT;
    QString target =
        QStringLiteral("Host %1, port %2").arg(host.isEmpty() ? QStringLiteral("localhost") : host).arg(port);
    if (const TConnectRoute &route = ConnectRoute())
        if (const QString way = route(host, port); !way.isEmpty())
            target += QStringLiteral(", ") + way;
    return EDatabaseError(Error.Message() + QStringLiteral("\n") + target + QLatin1Char('.'), Error.ErrorCode(),
                          Error.SqlState());
}

// The converter names of the server's character sets that the program converts; the sets of the
// UTF-8 family need none. latin1 is the server's name for Windows-1252.
QByteArray ConverterName(const QString &charset)
{
    static const struct {
        const char *server;
        const char *converter;
    } kSets[] = {
        {"utf8", "UTF-8"},          {"utf8mb3", "UTF-8"},         {"utf8mb4", "UTF-8"},
        {"latin1", "windows-1252"}, {"ascii", "US-ASCII"},        {"latin2", "ISO-8859-2"},
        {"latin5", "ISO-8859-9"},   {"latin7", "ISO-8859-13"},    {"greek", "ISO-8859-7"},
        {"hebrew", "ISO-8859-8"},   {"cp1250", "windows-1250"},   {"cp1251", "windows-1251"},
        {"cp1256", "windows-1256"}, {"cp1257", "windows-1257"},   {"cp850", "IBM850"},
        {"cp852", "IBM852"},        {"cp866", "IBM866"},          {"koi8r", "KOI8-R"},
        {"koi8u", "KOI8-U"},        {"tis620", "TIS-620"},        {"sjis", "Shift_JIS"},
        {"cp932", "windows-31j"},   {"ujis", "EUC-JP"},           {"euckr", "EUC-KR"},
        {"gbk", "GBK"},             {"gb2312", "GB2312"},         {"gb18030", "GB18030"},
        {"big5", "Big5"},           {"macroman", "macintosh"},
    };
    const QString name = charset.trimmed().toLower();
    for (const auto &set : kSets)
        if (name == QLatin1String(set.server))
            return QByteArray(set.converter);
    return QByteArray();
}

bool IsUtf8(const QByteArray &converter)
{
    return converter == "UTF-8";
}

// The local-file handler: the server names the file it wants; only the granted one is opened.
struct LocalFileRead {
    FILE *file = nullptr;
    QByteArray error;
};

struct LocalGrant {
    QByteArray asked; // the name as the statement carries it, in the session's character set
    QByteArray path;  // the file to open, in the file system's encoding
};

int LocalFileInit(void **state, const char *name, void *userdata)
{
    auto *read = new LocalFileRead;
    *state = read;
    const auto *grant = static_cast<const LocalGrant *>(userdata);
    if (!grant || !name || grant->asked != QByteArray(name)) {
        read->error = QByteArrayLiteral("The client refused to send a file other than the one chosen for this load");
        return 1;
    }
    read->file = std::fopen(grant->path.constData(), "rb");
    if (!read->file) {
        read->error = QByteArrayLiteral("Cannot open the file ") + grant->path + ": " + std::strerror(errno);
        return 1;
    }
    return 0;
}

int LocalFileRead_(void *state, char *buffer, unsigned int length)
{
    auto *read = static_cast<LocalFileRead *>(state);
    const size_t n = std::fread(buffer, 1, length, read->file);
    if (n < length && std::ferror(read->file)) {
        read->error = QByteArrayLiteral("Reading the file failed");
        return -1;
    }
    return int(n);
}

void LocalFileEnd(void *state)
{
    auto *read = static_cast<LocalFileRead *>(state);
    if (read && read->file)
        std::fclose(read->file);
    delete read;
}

int LocalFileError(void *state, char *message, unsigned int length)
{
    const auto *read = static_cast<const LocalFileRead *>(state);
    const QByteArray text = read ? read->error : QByteArrayLiteral("Local file refused");
    if (length > 0) {
        const size_t n = std::min<size_t>(size_t(text.size()), length - 1);
        std::memcpy(message, text.constData(), n);
        message[n] = '\0';
    }
    return 2000; // CR_UNKNOWN_ERROR
}

EDatabaseError CharsetRefused(const QString &charset)
{
    return EDatabaseError(QStringLiteral("The character set \"%1\" cannot be converted; choose another one "
                                         "(utf8mb4, for instance) for this connection")
                              .arg(charset));
}
} // namespace

// The converters of a character set other than UTF-8. Main thread only, as the session.
struct DbSession::LocalFileGrant : LocalGrant {
};

struct DbSession::Codec {
    explicit Codec(const QByteArray &name)
        : decoder(name.constData(), QStringConverter::Flag::Stateless),
          encoder(name.constData(), QStringConverter::Flag::Stateless)
    {
    }
    QStringDecoder decoder;
    QStringEncoder encoder;
};

DbSession::DbSession(DbConnection *connection)
{
    SetConnection(connection);
}

DbSession::~DbSession()
{
    Close();
    Tell(DbSessionEvent::Destroyed, false);
    const std::vector<DbQuery *> queries = m_queries;
    for (DbQuery *q : queries)
        q->Unbind();
    if (m_connection)
        m_connection->Detach(this);
}

void DbSession::SetConnection(DbConnection *connection)
{
    if (connection == m_connection)
        return;
    Close();
    if (m_connection)
        m_connection->Detach(this);
    m_connection = connection;
    if (m_connection)
        m_connection->Attach(this);
}

void SetConnectRoute(TConnectRoute Route)
{
    ConnectRoute() = std::move(Route);
}

bool DbSession::Connect()
{
    if (m_handle)
        return true;
    if (!m_connection) {
        const EDatabaseError e(QStringLiteral("The session has no connection"));
        RecordError(e);
        throw e;
    }
    if (m_isMain || !m_connection->Connected()) {
        try {
            if (!m_connection->Connect())
                return false;
        } catch (const EDatabaseError &e) {
            RecordError(e);
            throw;
        }
        if (m_isMain)
            return true;
    }
    Open();
    return true;
}

void DbSession::Reconnect()
{
    Close();
    if (!m_connection)
        return;
    Open();
}

void DbSession::Disconnect()
{
    if (m_isMain && m_connection)
        m_connection->Disconnect();
    else
        Close();
}

void DbSession::Open()
{
    const DbConnection &c = *m_connection;
    unsigned port = 0;
    const QString portText = c.Port().trimmed();
    if (!portText.isEmpty()) {
        bool ok = false;
        port = portText.toUInt(&ok);
        if (!ok || port > 65535) {
            const EDatabaseError e(QStringLiteral("Invalid port number: %1").arg(c.Port()));
            RecordError(e);
            throw e;
        }
    }

    // A set the program cannot convert is refused before anything reaches the server; the login
    // and database name travel in the set asked for.
    const QString requested = c.EffectiveCharset();
    try {
        SetCharacterSet(requested);
    } catch (const EDatabaseError &e) {
        RecordError(e);
        throw;
    }

    MYSQL *h = mysql_init(nullptr);
    if (!h) {
        const EDatabaseError e(QStringLiteral("The client library could not make a handle"));
        RecordError(e);
        throw e;
    }
    // A lost connection must be noticed, never replaced behind the caller's back.
    my_bool off = 0, on = 1;
    mysql_optionsv(h, MYSQL_OPT_RECONNECT, &off);
    const QByteArray charset = requested.toUtf8();
    mysql_optionsv(h, MYSQL_SET_CHARSET_NAME, charset.constData());
    // A server may ask for any client file after LOAD DATA LOCAL; only a session granted one file
    // answers such requests at all.
    const unsigned localFiles = m_localInfileFile.isEmpty() ? 0 : 1;
    mysql_optionsv(h, MYSQL_OPT_LOCAL_INFILE, &localFiles);
    if (c.HasClientFlag(dbcfCompress))
        mysql_optionsv(h, MYSQL_OPT_COMPRESS, nullptr);
    if (c.ForceTcp()) {
        const unsigned tcp = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(h, MYSQL_OPT_PROTOCOL, &tcp);
    }
    const QByteArray ca = c.SslCaFile().toUtf8();
    if (c.HasClientFlag(dbcfSSL)) {
        // Encryption without checking whom we talk to protects nothing: refuse a server that does
        // not offer SSL and one whose certificate does not verify.
        mysql_optionsv(h, MYSQL_OPT_SSL_ENFORCE, &on);
        mysql_optionsv(h, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
        if (!ca.isEmpty())
            mysql_optionsv(h, MYSQL_OPT_SSL_CA, ca.constData());
    }
    const unsigned long flags =
        (c.ClientFlags() & (dbcfConnectWithDb | dbcfCompress | dbcfInteractive | dbcfSSL)) | CLIENT_MULTI_RESULTS;
    // The library opens any database it is handed, whatever the flags say: a connection told to
    // open none (to list or create databases) must not fail on a name that does not exist.
    const QByteArray host = c.Host().toUtf8(), login = Encode(c.Login()), password = Encode(c.Password()),
                     database = c.HasClientFlag(dbcfConnectWithDb) ? Encode(c.Database()) : QByteArray();
    if (!mysql_real_connect(h, host.isEmpty() ? nullptr : host.constData(), login.constData(),
                            password.constData(), database.isEmpty() ? nullptr : database.constData(), port,
                            nullptr, flags)) {
        const EDatabaseError e = FailedConnectError(EDatabaseError::FromHandle(h), c, port);
        mysql_close(h);
        RecordError(e);
        Report(QStringLiteral("CONNECT"), false);
        throw e;
    }
    m_handle = h;
    m_inTransaction = false;
    m_uncommitted = false;
    m_lost = false;
    m_holders.clear();
    try {
        // The set the library settled on (it may name the one asked for differently).
        SetCharacterSet(QString::fromLatin1(mysql_character_set_name(h)));
    } catch (const EDatabaseError &e) {
        mysql_close(h);
        m_handle = nullptr;
        RecordError(e);
        Report(QStringLiteral("CONNECT"), false);
        throw;
    }
    if (mysql_autocommit(h, EffectiveAutoCommit()) != 0) {
        const EDatabaseError e = RecordHandleError();
        mysql_close(h);
        m_handle = nullptr;
        Report(QStringLiteral("CONNECT"), false);
        throw e;
    }
    m_localGrant.reset();
    if (localFiles) {
        m_localGrant = std::make_unique<LocalFileGrant>();
        m_localGrant->asked = Encode(m_localInfileFile);
        m_localGrant->path = QFile::encodeName(m_localInfileFile);
        mysql_set_local_infile_handler(h, LocalFileInit, LocalFileRead_, LocalFileEnd, LocalFileError,
                                       static_cast<LocalGrant *>(m_localGrant.get()));
    }
    ClearError();
    Report(QStringLiteral("CONNECT"), true);
    if (m_reconnectPending) {
        m_reconnectPending = false;
        const bool had = std::exchange(m_changesAtLoss, false);
        Tell(DbSessionEvent::Reconnected, had);
    }
}

void DbSession::Close()
{
    if (!m_handle)
        return;
    // Results read from this handle cannot outlive it.
    const std::vector<DbQuery *> queries = m_queries;
    for (DbQuery *q : queries)
        q->Close();
    m_busy = nullptr;
    mysql_close(m_handle);
    m_handle = nullptr;
    m_localGrant.reset();
    m_inTransaction = false;
    m_uncommitted = false;
    // What a lost session held stays known until it is connected again.
    if (m_lost)
        m_reconnectPending = true;
    else
        m_holders.clear();
    m_lost = false;
    Report(QStringLiteral("DISCONNECT"), true);
}

void DbSession::SetAutoCommit(bool on)
{
    if (on == m_autoCommit)
        return;
    m_autoCommit = on;
    ApplyAutoCommit();
}

void DbSession::SetTransactSafe(bool on)
{
    if (on == m_transactSafe)
        return;
    m_transactSafe = on;
    ApplyAutoCommit();
}

void DbSession::ApplyAutoCommit()
{
    // A lost session takes the setting at its next connect.
    if (!m_handle || m_lost)
        return;
    ReleaseBusy();
    if (mysql_autocommit(m_handle, EffectiveAutoCommit()) != 0)
        throw RecordHandleError();
    // Switching auto-commit on ends the open transaction on the server, committing it.
    if (EffectiveAutoCommit()) {
        const bool had = m_uncommitted;
        m_inTransaction = false;
        m_uncommitted = false;
        m_holders.clear();
        if (had)
            Tell(DbSessionEvent::Committed, true);
    }
}

void DbSession::RequireConnected()
{
    if (m_lost) {
        RecordError(m_loss);
        throw m_loss;
    }
    if (m_handle)
        return;
    const EDatabaseError e(QStringLiteral("Not connected to the server"));
    RecordError(e);
    throw e;
}

void DbSession::StartTransaction()
{
    RequireConnected();
    if (!m_transactSafe)
        return;
    // Without auto-commit the server has a transaction open already.
    if (EffectiveAutoCommit())
        RunControl("BEGIN", QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void DbSession::Commit()
{
    EndTransaction(true);
}

void DbSession::Rollback()
{
    EndTransaction(false);
}

void DbSession::EndTransaction(bool commit)
{
    RequireConnected();
    if (EffectiveAutoCommit() && !m_inTransaction)
        return;
    const QString text = commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK");
    ReleaseBusy();
    if (m_busy) {
        const EDatabaseError e(QStringLiteral("The session is still reading the rows of a statement"),
                               CR_COMMANDS_OUT_OF_SYNC);
        RecordError(e);
        throw e;
    }
    const my_bool failed = commit ? mysql_commit(m_handle) : mysql_rollback(m_handle);
    if (failed) {
        const EDatabaseError e = RecordHandleError();
        Report(text, false);
        throw e;
    }
    const bool had = m_uncommitted;
    m_inTransaction = false;
    m_uncommitted = false;
    m_holders.clear();
    ClearError();
    Report(text, true);
    Tell(commit ? DbSessionEvent::Committed : DbSessionEvent::RolledBack, had);
}

void DbSession::RunControl(const char *sql, const QString &report)
{
    RequireConnected();
    DbQuery query(this);
    query.SetSQL(QString::fromLatin1(sql));
    query.SetReportText(report);
    query.Execute();
}

void DbSession::Ping()
{
    RequireConnected();
    ReleaseBusy();
    // Still busy: a reader is inside its own loop over the rows (a grid lets events run between
    // its batches). The session answers it, so it is alive, and the server cannot be asked
    // anything before the rows are read; a broken transfer shows to the reader.
    if (m_busy)
        return;
    if (mysql_ping(m_handle) != 0)
        throw RecordHandleError();
    ClearError();
}

QString DbSession::ServerInfo() const
{
    if (!m_handle)
        return QString();
    const char *info = mysql_get_server_info(m_handle);
    return Decode(info, qsizetype(qstrlen(info)));
}

int DbSession::ServerVersion() const
{
    return DbPackServerVersion(ServerInfo());
}

bool DbSession::IsMariaDB() const
{
    return DbIsMariaDBInfo(ServerInfo());
}

unsigned long DbSession::ThreadId() const
{
    return m_handle ? mysql_thread_id(m_handle) : 0;
}

void DbSession::Shutdown()
{
    RequireConnected();
    const int version = ServerVersion();
    // The SHUTDOWN statement came with MariaDB 10.0.4 and MySQL 5.7.9; MySQL 8 dropped the client
    // call's command.
    const bool statement = IsMariaDB() ? version >= 100004 : version >= 50709;
    if (statement) {
        RunControl("SHUTDOWN", QStringLiteral("SHUTDOWN"));
        return;
    }
    ReleaseBusy();
    if (mysql_shutdown(m_handle, SHUTDOWN_DEFAULT) != 0) {
        const EDatabaseError e = RecordHandleError();
        Report(QStringLiteral("SHUTDOWN"), false);
        throw e;
    }
    ClearError();
    Report(QStringLiteral("SHUTDOWN"), true);
}

QString DbSession::Description() const
{
    if (!m_connection)
        return QString();
    const DbConnection &c = *m_connection;
    QString s = c.Login() + QLatin1Char('@') + (c.Host().isEmpty() ? QStringLiteral("localhost") : c.Host());
    if (!c.Port().isEmpty())
        s += QLatin1Char(':') + c.Port();
    if (!c.Database().isEmpty())
        s += QLatin1Char('/') + c.Database();
    return s;
}

bool DbSession::Send(const QString &sql, const DbQuery *query, bool *sent, bool wait)
{
    *sent = false;
    bool convertible = true;
    const QByteArray text = Encode(sql, &convertible);
    if (!convertible) {
        // Sent as it is, the server would store the set's substitute in place of the text.
        RecordError(EDatabaseError(QStringLiteral("The statement holds characters that the connection's character "
                                                  "set \"%1\" cannot carry")
                                       .arg(m_charset)));
        return false;
    }
    return SendBytes(text, query, sent, wait);
}

bool DbSession::SendBytes(const QByteArray &text, const DbQuery *query, bool *sent, bool wait)
{
    *sent = false;
    if (!m_handle) {
        RecordError(EDatabaseError(QStringLiteral("Not connected to the server")));
        return false;
    }
    if (m_lost) {
        RecordError(m_loss);
        return false;
    }
    ReleaseBusy(query);
    if (m_busy && m_busy != query) {
        RecordError(EDatabaseError(QStringLiteral("The session is still reading the rows of another statement"),
                                   CR_COMMANDS_OUT_OF_SYNC));
        return false;
    }
    *sent = true;
    const unsigned long length = static_cast<unsigned long>(text.size());
    if ((wait ? mysql_real_query(m_handle, text.constData(), length) : mysql_send_query(m_handle, text.constData(), length)) != 0) {
        RecordHandleError();
        return false;
    }
    ClearError();
    return true;
}

void DbSession::ReleaseBusy(const DbQuery *except)
{
    if (m_busy && m_busy != except && m_busy->m_pending) {
        m_busy->ReadPending();
        return;
    }
    if (m_busy && m_busy != except && m_busy->m_release) {
        // A copy: the handler may close the query, which clears it.
        const std::function<void()> release = m_busy->m_release;
        release();
    }
}

void DbSession::Report(const QString &sql, bool ok)
{
    DbMonitor::Instance().Report(this, sql, ok, ok ? 0 : m_lastErrorCode, ok ? QString() : m_lastError);
}

bool DbSession::DrainResults()
{
    if (!m_handle)
        return false;
    while (mysql_more_results(m_handle)) {
        const int r = mysql_next_result(m_handle);
        if (r > 0) {
            RecordHandleError();
            return false;
        }
        if (r < 0)
            break;
        if (MYSQL_RES *res = mysql_use_result(m_handle)) {
            mysql_free_result(res);
        } else if (mysql_field_count(m_handle) != 0) {
            RecordHandleError();
            return false;
        } else {
            NoteChanges();
        }
    }
    return true;
}

void DbSession::NoteChanges(const void *tag)
{
    // The server says with every answer whether a transaction is open; a statement outside one
    // (or one that ended it) leaves nothing uncommitted.
    if (!(m_handle->server_status & SERVER_STATUS_IN_TRANS)) {
        const bool ended = m_uncommitted;
        m_uncommitted = false;
        m_holders.clear();
        // COMMIT or ROLLBACK typed, or the implicit commit of a DDL statement: the changes of
        // every statement before it are committed or gone.
        if (ended)
            Tell(DbSessionEvent::EndedByStatement, true);
    } else if (const my_ulonglong rows = mysql_affected_rows(m_handle); rows != 0 && rows != my_ulonglong(-1)) {
        m_uncommitted = true;
        if (tag && std::find(m_holders.begin(), m_holders.end(), tag) == m_holders.end())
            m_holders.push_back(tag);
    }
}

int DbSession::Subscribe(std::function<void(const DbSessionNotice &)> listener)
{
    const int id = m_nextListener++;
    m_listeners.push_back({id, std::move(listener)});
    return id;
}

void DbSession::Unsubscribe(int id)
{
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(), [id](const Listener &l) { return l.id == id; }),
                      m_listeners.end());
}

void DbSession::Tell(DbSessionEvent event, bool hadChanges)
{
    const DbSessionNotice notice{event, hadChanges};
    // A copy: a listener may unsubscribe while told; one that went meanwhile is not told.
    const std::vector<Listener> listeners = m_listeners;
    for (const Listener &l : listeners) {
        const bool still = std::any_of(m_listeners.begin(), m_listeners.end(), [&l](const Listener &x) { return x.id == l.id; });
        if (still)
            l.fn(notice);
    }
}

qint64 DbSession::IdleMs() const
{
    return m_lastAnswer < 0 ? std::numeric_limits<qint64>::max() : MonotonicMs() - m_lastAnswer;
}

void DbSession::MarkLost(const EDatabaseError &error)
{
    if (m_lost)
        return;
    m_lost = true;
    m_loss = error;
    m_changesAtLoss = m_uncommitted;
    Tell(DbSessionEvent::Lost, m_uncommitted);
}

bool DbSession::IsConnectionLoss(unsigned errorCode)
{
    switch (errorCode) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case ER_SERVER_SHUTDOWN:
    case ER_CONNECTION_KILLED:
        return true;
    default:
        return false;
    }
}

bool DbSession::TakeLostChanges()
{
    if (!m_lost || !m_uncommitted)
        return false;
    m_uncommitted = false;
    return true;
}

void DbSession::RecordError(const EDatabaseError &error)
{
    m_lastErrorCode = error.ErrorCode();
    m_lastError = error.Message();
    m_lastSqlState = error.SqlState();
}

EDatabaseError DbSession::RecordHandleError()
{
    // The server writes its messages in the session's set.
    const char *message = mysql_error(m_handle);
    const EDatabaseError e(Decode(message, qsizetype(qstrlen(message))), mysql_errno(m_handle),
                           QString::fromLatin1(mysql_sqlstate(m_handle)));
    RecordError(e);
    // Whatever is sent after this fails the same way: it is not sent.
    if (IsConnectionLoss(e.ErrorCode()))
        MarkLost(e);
    return e;
}

bool DbSession::CanConvertCharset(const QString &charset)
{
    const QByteArray name = ConverterName(charset);
    return !name.isEmpty() && (IsUtf8(name) || QStringDecoder(name.constData()).isValid());
}

void DbSession::SetCharacterSet(const QString &charset)
{
    const QByteArray name = ConverterName(charset);
    std::unique_ptr<Codec> codec;
    if (name.isEmpty())
        throw CharsetRefused(charset);
    if (!IsUtf8(name)) {
        codec = std::make_unique<Codec>(name);
        if (!codec->decoder.isValid() || !codec->encoder.isValid())
            throw CharsetRefused(charset);
    }
    m_codec = std::move(codec);
    m_charset = charset.trimmed();
}

QString DbSession::Decode(const char *data, qsizetype length) const
{
    if (!data)
        return QString();
    if (!m_codec)
        return QString::fromUtf8(data, length);
    m_codec->decoder.resetState();
    return m_codec->decoder.decode(QByteArrayView(data, length));
}

QByteArray DbSession::Encode(const QString &text, bool *ok) const
{
    if (!m_codec) {
        if (ok)
            *ok = true;
        return text.toUtf8();
    }
    QStringEncoder &encoder = m_codec->encoder;
    encoder.resetState();
    QByteArray out = encoder.encode(text);
    if (ok)
        *ok = !encoder.hasError();
    return out;
}

qsizetype DbSession::Escape(char *out, const char *data, qsizetype length) const
{
    if (!m_handle)
        throw EDatabaseError(QStringLiteral("Not connected to the server"));
    return qsizetype(mysql_real_escape_string(m_handle, out, data, static_cast<unsigned long>(length)));
}

bool DbSession::NoBackslashEscapes() const
{
    return m_handle && (m_handle->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES);
}

void DbSession::ClearError()
{
    m_lastAnswer = MonotonicMs();
    m_lastErrorCode = 0;
    m_lastError.clear();
    m_lastSqlState.clear();
}

void DbSession::AddQuery(DbQuery *query)
{
    m_queries.push_back(query);
}

void DbSession::RemoveQuery(DbQuery *query)
{
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), query), m_queries.end());
}
