#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class DbSession;

// Client flags of a connection (the client library's numbers).
enum DbClientFlag : unsigned {
    dbcfConnectWithDb = 8,  // open the named database at connect
    dbcfCompress = 32,      // compressed protocol
    dbcfInteractive = 1024, // the server's interactive time-out applies
    dbcfSSL = 2048,         // encrypted; the server certificate is verified
};

// The parameters that every session of one registered database shares, and the connection's own
// client handle. Connect() runs BeforeConnect, the login prompt when LoginPrompt is set, and opens
// the connection's handle (a refusal raises EDatabaseError with the server's text). Sessions bound
// to the connection open their own handles with the same parameters. Disconnect() disconnects every
// bound session, closes the handle and runs AfterDisconnect. Each BeforeConnect is matched by one
// AfterDisconnect, also when the connect fails or the prompt is cancelled, so that a tunnel started
// in the one is always stopped in the other.
//
// Parameter changes take effect at the next connect. A connection may be destroyed before its
// sessions: they are disconnected and unbound then.
class DbConnection
{
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // Host name or address; empty means the local server.
    const QString &Host() const { return m_host; }
    void SetHost(const QString &host) { m_host = host; }
    // The port as text, "3306" by default; an empty text means the client library's default.
    const QString &Port() const { return m_port; }
    void SetPort(const QString &port) { m_port = port; }
    // The database opened at connect (whenever it is not empty); empty for none.
    const QString &Database() const { return m_database; }
    void SetDatabase(const QString &database) { m_database = database; }
    const QString &Login() const { return m_login; }
    void SetLogin(const QString &login) { m_login = login; }
    const QString &Password() const { return m_password; }
    void SetPassword(const QString &password) { m_password = password; }
    // A combination of DbClientFlag values.
    unsigned ClientFlags() const { return m_clientFlags; }
    void SetClientFlags(unsigned flags) { m_clientFlags = flags; }
    void SetClientFlag(DbClientFlag flag, bool on);
    bool HasClientFlag(DbClientFlag flag) const { return (m_clientFlags & flag) != 0; }
    // The client character set as the server names it; empty gives "utf8mb4".
    const QString &ClientCharset() const { return m_clientCharset; }
    void SetClientCharset(const QString &charset) { m_clientCharset = charset; }
    QString EffectiveCharset() const;
    // With SSL: a file of trusted certificate authorities; empty trusts the system's.
    const QString &SslCaFile() const { return m_sslCaFile; }
    void SetSslCaFile(const QString &file) { m_sslCaFile = file; }

    // Always TCP, also for "localhost" or no host, where the client library would take the local
    // socket instead (a connection through a forwarded port must reach that port).
    bool ForceTcp() const { return m_forceTcp; }
    void SetForceTcp(bool on) { m_forceTcp = on; }

    // When set, Connect() asks for login and password first.
    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool prompt) { m_loginPrompt = prompt; }
    // The login question: gets the current login and password, may change them, answers false to
    // cancel. OnLoginPrompt of the connection wins over the program-wide default, which the shell
    // installs; with neither, the stored values are used.
    using LoginPromptHandler = std::function<bool(DbConnection &, QString &login, QString &password)>;
    LoginPromptHandler OnLoginPrompt;
    static void SetDefaultLoginPrompt(LoginPromptHandler handler);

    std::function<void(DbConnection &)> BeforeConnect;
    std::function<void(DbConnection &)> AfterDisconnect;

    // False when the login prompt was cancelled (nothing is connected then).
    bool Connect();
    void Disconnect();
    bool Connected() const { return m_connected; }

    // The connection's own session (its client handle); connected exactly while the connection is.
    DbSession &Session() const { return *m_main; }
    // The sessions bound to this connection, its own session first.
    const std::vector<DbSession *> &Sessions() const { return m_sessions; }
    // The connected sessions that the server ended: those known lost, and those that do not answer
    // a ping (each is then known lost). Sessions that answer, or are still sending a result, are
    // left as they are.
    std::vector<DbSession *> LostSessions();

private:
    friend class DbSession;
    void Attach(DbSession *session);
    void Detach(DbSession *session);

    QString m_host;
    QString m_port = QStringLiteral("3306");
    QString m_database;
    QString m_login;
    QString m_password;
    unsigned m_clientFlags = 0;
    QString m_clientCharset;
    QString m_sslCaFile;
    bool m_loginPrompt = false;
    bool m_forceTcp = false;
    bool m_connected = false;
    std::vector<DbSession *> m_sessions;
    std::unique_ptr<DbSession> m_main;
};
