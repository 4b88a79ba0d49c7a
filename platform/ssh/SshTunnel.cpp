/*
 * Listens on a loopback port and carries each accepted connection over its own channel of one SSH
 * session. Start builds everything in a local TState and hands it over only after the login, so an
 * exception on the way lets ~TState close what was opened. From then on the worker in serve polls
 * the wake pipe, the listener, the session and the clients, and moves the bytes. Stop wakes and
 * joins the worker before it frees the state.
 */
#include "platform/ssh/SshTunnel.h"

#include <QDir>
#include <QFileInfo>

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Bytes read from a channel and not yet taken by the local client: reading stops above this, so
// a slow client holds the remote side back instead of filling memory.
constexpr int kClientBacklog = 256 * 1024;
// Size of the worker's one buffer. The backlog is tested before each read, so ToClient can pass it
// by less than a chunk: 262143 + 32768 = 294911 bytes at most.
constexpr int kChunk = 32 * 1024;
// How long the worker waits for any socket before looking at the channels again.
constexpr int kPollMs = 100;

QString ErrorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QString SessionError(ssh_session Session)
{
    return QString::fromUtf8(ssh_get_error(Session));
}

// Keys with a passphrase are skipped: nobody is asked for it.
int NoPassphrase(const char *, char *, size_t, int, int, void *)
{
    return -1;
}

// There is no destructor, so moving or dropping a Client closes nothing; CloseClient must be
// called. The Fd of -1 it leaves marks the entry for removal.
struct Client {
    int Fd = -1;
    ssh_channel Channel = nullptr;
    QByteArray ToClient;
    bool ChannelEof = false;
};

void CloseClient(Client &C)
{
    if (C.Channel) {
        ssh_channel_close(C.Channel);
        ssh_channel_free(C.Channel);
        C.Channel = nullptr;
    }
    if (C.Fd >= 0) {
        ::close(C.Fd);
        C.Fd = -1;
    }
}

// Appends the session's host key to the known-hosts file, making a missing file and folder
// readable by the user only.
void AppendKnownHost(ssh_session Session, const QString &File)
{
    char *entry = nullptr;
    if (ssh_session_export_known_hosts_entry(Session, &entry) != SSH_OK || !entry)
        throw ESshError(QStringLiteral("Can't record the host key: %1").arg(SessionError(Session)));
    QByteArray line = QByteArray(entry).trimmed() + '\n';
    ssh_string_free_char(entry);

    const QString folder = QFileInfo(File).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            throw ESshError(QStringLiteral("Can't create the folder %1").arg(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    const QByteArray path = QFile::encodeName(File);
    // Open for reading too, since the last byte is checked below. O_APPEND puts the entry at the
    // end even if another program has just added one; 0600 applies only to a file created here.
    const int fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw ESshError(QStringLiteral("Can't write %1: %2").arg(File, ErrorText(errno)));
    // A last line without its line break would swallow the new entry.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        // If the file ends in, say, the letter A, the entry gets a line break in front and starts
        // its own line. If the byte can't be read, this preset leaves the entry unchanged.
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
            line.prepend('\n');
    }
    const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    const int err = errno;
    ::close(fd);
    if (written != line.size())
        throw ESshError(QStringLiteral("Can't write %1: %2").arg(File, ErrorText(err)));
}

} // namespace

struct SshTunnel::TState {
    TSshTunnelParams Params;
    ssh_session Session = nullptr;
    // Reads the session's packets when no channel does (there may be none).
    ssh_event Event = nullptr;
    // libssh keeps a pointer to this, not a copy, so it must live as long as the session. Moving
    // the unique_ptr in Start leaves its address unchanged.
    ssh_callbacks_struct Callbacks{};
    // Closed by the worker when the connection dies, read by the owner's thread meanwhile.
    std::atomic<int> Listener{-1};
    int Wake[2] = {-1, -1};
    std::vector<Client> Clients;

    // Channels and the event depend on the session, so they go before ssh_free. Each handle is
    // tested because a Start that failed halfway leaves some unset.
    ~TState()
    {
        for (Client &c : Clients)
            CloseClient(c);
        if (Event) {
            if (Session)
                ssh_event_remove_session(Event, Session);
            ssh_event_free(Event);
        }
        if (Session) {
            ssh_disconnect(Session);
            ssh_free(Session);
        }
        for (int fd : {Listener.load(), Wake[0], Wake[1]})
            if (fd >= 0)
                ::close(fd);
    }
};

SshTunnel::SshTunnel() = default;

SshTunnel::~SshTunnel()
{
    Stop();
}

QString SshTunnel::KnownHostsFile(const TSshTunnelParams &Params)
{
    const QString dir = Params.SshDir.isEmpty() ? QDir::homePath() + QStringLiteral("/.ssh") : Params.SshDir;
    return dir + QStringLiteral("/known_hosts");
}

void SshTunnel::Start(const TSshTunnelParams &Params, const TSshHostKeyQuestion &Question)
{
    Stop();
    auto state = std::make_unique<TState>();
    state->Params = Params;
    for (int port : {Params.SshPort, Params.LocalPort, Params.ForwardPort})
        if (port <= 0 || port > 65535)
            throw ESshError(QStringLiteral("Invalid port number: %1").arg(port));
    if (Params.SshHost.trimmed().isEmpty())
        throw ESshError(QStringLiteral("No SSH host given"));

    // The local port first: a port in use fails before anybody is asked about keys.
    state->Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (state->Listener < 0)
        throw ESshError(QStringLiteral("Can't open a socket: %1").arg(ErrorText(errno)));
    const int one = 1;
    ::setsockopt(state->Listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(Params.LocalPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(state->Listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(state->Listener, 16) != 0)
        throw ESshError(
            QStringLiteral("Can't listen on local port %1: %2").arg(Params.LocalPort).arg(ErrorText(errno)));
    if (::pipe2(state->Wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw ESshError(QStringLiteral("Can't make a pipe: %1").arg(ErrorText(errno)));

    ssh_session s = ssh_new();
    if (!s)
        throw ESshError(QStringLiteral("The SSH library could not make a session"));
    state->Session = s;
    const QByteArray host = Params.SshHost.toUtf8(), login = Params.Login.toUtf8();
    const QString dir = QFileInfo(KnownHostsFile(Params)).absolutePath();
    const QByteArray sshDir = QFile::encodeName(dir), knownHosts = QFile::encodeName(KnownHostsFile(Params));
    const unsigned port = unsigned(Params.SshPort);
    // Zero or less falls back to 20 seconds. The library reads options through untyped pointers,
    // so the port must stay an unsigned int and the timeout a long.
    const long timeout = Params.TimeoutSec > 0 ? Params.TimeoutSec : 20;
    const int noConfig = 0;
    // The registration says where to go; the user's ssh_config must not send us elsewhere.
    ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
    ssh_options_set(s, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(s, SSH_OPTIONS_PORT, &port);
    if (!login.isEmpty())
        ssh_options_set(s, SSH_OPTIONS_USER, login.constData());
    ssh_options_set(s, SSH_OPTIONS_SSH_DIR, sshDir.constData());
    ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());
    ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
    state->Callbacks.auth_function = NoPassphrase;
    ssh_callbacks_init(&state->Callbacks);
    ssh_set_callbacks(s, &state->Callbacks);

    if (ssh_connect(s) != SSH_OK)
        throw ESshError(QStringLiteral("Can't connect to SSH host %1:%2: %3")
                            .arg(Params.SshHost)
                            .arg(Params.SshPort)
                            .arg(SessionError(s)));

    // ---- the host key ----
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(s, &key) != SSH_OK)
        throw ESshError(QStringLiteral("The SSH host sent no key: %1").arg(SessionError(s)));
    TSshHostKeyInfo info;
    info.Host = Params.SshPort == 22 ? Params.SshHost
                                     : QStringLiteral("[%1]:%2").arg(Params.SshHost).arg(Params.SshPort);
    info.Port = Params.SshPort;
    info.KeyType = QString::fromUtf8(ssh_key_type_to_char(ssh_key_type(key)));
    unsigned char *hash = nullptr;
    size_t hashLen = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLen) == 0) {
        char *text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLen);
        info.Fingerprint = QString::fromUtf8(text);
        ssh_string_free_char(text);
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);

    // Only a key on record passes without a question. For a changed key or one of another type
    // Question is not called, so the user can't wave a mismatch through. All this precedes
    // authentication, so no password goes to a refused host.
    switch (ssh_session_is_known_server(s)) {
    case SSH_KNOWN_HOSTS_OK:
        break;
    case SSH_KNOWN_HOSTS_CHANGED:
        throw ESshError(QStringLiteral("The host key of %1 has changed: it now sends the %2 key %3. "
                                       "Someone may be listening in; the connection is refused. If the "
                                       "change is known, remove the old key from %4.")
                            .arg(info.Host, info.KeyType, info.Fingerprint, KnownHostsFile(Params)));
    case SSH_KNOWN_HOSTS_OTHER:
        throw ESshError(QStringLiteral("The host %1 sent a %2 key (%3), but %4 holds a key of another "
                                       "type for it. Someone may be listening in; the connection is refused.")
                            .arg(info.Host, info.KeyType, info.Fingerprint, KnownHostsFile(Params)));
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN: {
        info.NoKnownHostsFile = !QFileInfo::exists(KnownHostsFile(Params));
        if (!Question || !Question(info))
            throw ESshError(QStringLiteral("The host key of %1 (%2 %3) was not accepted")
                                .arg(info.Host, info.KeyType, info.Fingerprint));
        // Recorded before the login, so an accepted key is not asked about again even if
        // authentication then fails.
        AppendKnownHost(s, KnownHostsFile(Params));
        break;
    }
    default:
        throw ESshError(QStringLiteral("Can't check the host key of %1: %2").arg(info.Host, SessionError(s)));
    }

    // ---- authentication ----
    int rc = ssh_userauth_none(s, nullptr);
    if (rc == SSH_AUTH_ERROR)
        throw ESshError(QStringLiteral("SSH authentication failed: %1").arg(SessionError(s)));
    // The list of methods is known only after the "none" attempt above. That attempt may itself
    // succeed, and the other methods are then skipped.
    const int methods = ssh_userauth_list(s, nullptr);
    if (rc != SSH_AUTH_SUCCESS && (methods & SSH_AUTH_METHOD_PUBLICKEY))
        rc = ssh_userauth_publickey_auto(s, nullptr, nullptr);
    const QByteArray password = Params.Password.toUtf8();
    // A refusal moves on to the next method; SSH_AUTH_ERROR ends the attempts, being a failure of
    // the exchange itself.
    if (rc != SSH_AUTH_SUCCESS && rc != SSH_AUTH_ERROR && !password.isEmpty() &&
        (methods & SSH_AUTH_METHOD_PASSWORD))
        rc = ssh_userauth_password(s, nullptr, password.constData());
    if (rc != SSH_AUTH_SUCCESS && rc != SSH_AUTH_ERROR && !password.isEmpty() &&
        (methods & SSH_AUTH_METHOD_INTERACTIVE)) {
        // The password answers the prompts that do not echo; the others get an empty answer.
        rc = ssh_userauth_kbdint(s, nullptr, nullptr);
        // A host may ask in several rounds, so each set of answers is followed by another call.
        // Eight rounds bound a host that keeps asking; rc is then still SSH_AUTH_INFO and the test
        // below raises the error.
        for (int round = 0; rc == SSH_AUTH_INFO && round < 8; ++round) {
            const int prompts = ssh_userauth_kbdint_getnprompts(s);
            for (int i = 0; i < prompts; ++i) {
                // Preset to echoing, so a prompt whose flag is not filled in gets the empty
                // answer.
                char echo = 1;
                ssh_userauth_kbdint_getprompt(s, unsigned(i), &echo);
                ssh_userauth_kbdint_setanswer(s, unsigned(i), echo ? "" : password.constData());
            }
            rc = ssh_userauth_kbdint(s, nullptr, nullptr);
        }
    }
    if (rc != SSH_AUTH_SUCCESS)
        throw ESshError(QStringLiteral("SSH authentication of %1 at %2 failed: %3")
                            .arg(Params.Login, info.Host, SessionError(s)));

    state->Event = ssh_event_new();
    if (!state->Event || ssh_event_add_session(state->Event, s) != SSH_OK)
        throw ESshError(QStringLiteral("The SSH library could not watch the session"));

    // The flags and m_state must be in place before the thread starts, as serve reads them at
    // once.
    m_stop = false;
    m_dead = false;
    m_state = std::move(state);
    m_worker = std::thread([this] { serve(); });
}

void SshTunnel::Stop()
{
    // Also true after the worker ended by itself on a lost connection: a finished thread still has
    // to be joined.
    if (m_worker.joinable()) {
        m_stop = true;
        const char byte = 1;
        // Ends the worker's poll at once. Should the byte be lost, poll returns after kPollMs and
        // the loop sees m_stop.
        [[maybe_unused]] const ssize_t n = ::write(m_state->Wake[1], &byte, 1);
        m_worker.join();
    }
    m_state.reset();
    m_dead = false;
}

QString SshTunnel::ListenAddress() const
{
    // Listener turns -1 when the worker gives up the port. m_state itself is not atomic, so call
    // this on the thread that calls Start and Stop.
    const int fd = m_state ? m_state->Listener.load() : -1;
    if (fd < 0)
        return QString();
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return QString();
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

int SshTunnel::ListenPort() const
{
    const int fd = m_state ? m_state->Listener.load() : -1;
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

// The worker: the only user of the session while the tunnel runs.
void SshTunnel::serve()
{
    TState &st = *m_state;
    ssh_session s = st.Session;
    const QByteArray forwardHost = st.Params.ForwardHost.toUtf8();
    std::vector<pollfd> fds;
    char buf[kChunk];

    auto acceptClient = [&] {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(st.Listener, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        Client c;
        c.Fd = fd;
        c.Channel = ssh_channel_new(s);
        if (!c.Channel ||
            ssh_channel_open_forward(c.Channel, forwardHost.constData(), st.Params.ForwardPort, "127.0.0.1",
                                     ntohs(peer.sin_port)) != SSH_OK) {
            // The client sees its connection closed: the SSH host could not reach the server.
            if (c.Channel) {
                // The channel was never opened, so it is freed here and CloseClient finds none to
                // close.
                ssh_channel_free(c.Channel);
                c.Channel = nullptr;
            }
            CloseClient(c);
            return;
        }
        st.Clients.push_back(std::move(c));
    };

    while (!m_stop.load()) {
        // Rebuilt each round with fixed places: 0 the wake pipe, 1 the listener, 2 the session, 3
        // + i for Clients[i]. With two clients the second is at index 4.
        fds.clear();
        fds.push_back({st.Wake[0], POLLIN, 0});
        fds.push_back({st.Listener, POLLIN, 0});
        fds.push_back({ssh_get_fd(s), POLLIN, 0});
        for (Client &c : st.Clients) {
            short events = 0;
            // Without a window nothing can be passed on, and asking for POLLIN would make poll
            // return at once, over and over, for data left unread. The client keeps its entry even
            // with events 0, and hang-ups are still reported.
            if (ssh_channel_window_size(c.Channel) > 0)
                events |= POLLIN;
            if (!c.ToClient.isEmpty())
                events |= POLLOUT;
            fds.push_back({c.Fd, events, 0});
        }
        // The timeout also serves the channels: packets taken in during another library call can
        // leave data there while the session's socket is quiet, and the loop below then picks it
        // up.
        if (::poll(fds.data(), nfds_t(fds.size()), kPollMs) < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;

        // Incoming packets: channel data lands in the channels' buffers, requests of the host are
        // answered, a closed or broken connection marks the session.
        if (fds[2].revents)
            ssh_event_dopoll(st.Event, 0);
        if (!ssh_is_connected(s) || (ssh_get_status(s) & (SSH_CLOSED | SSH_CLOSED_ERROR))) {
            // Alive turns false here, while Running stays true until Stop joins the thread.
            m_dead = true;
            break;
        }

        for (size_t i = 0; i < st.Clients.size(); ++i) {
            Client &c = st.Clients[i];
            const short revents = fds[3 + i].revents;
            bool drop = (revents & (POLLERR | POLLNVAL)) != 0;
            // Local client -> channel, never more than the remote window takes, so the write
            // does not wait.
            if (!drop && (revents & (POLLIN | POLLHUP))) {
                // The smaller limit holds: a window of 1000 lets recv take 1000 bytes, one of
                // 100000 lets it take 32768. The rest waits in the socket.
                const uint32_t window = ssh_channel_window_size(c.Channel);
                if (window > 0) {
                    const ssize_t n = ::recv(c.Fd, buf, std::min<size_t>(window, sizeof buf), 0);
                    if (n > 0)
                        drop = ssh_channel_write(c.Channel, buf, uint32_t(n)) != n;
                    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                        drop = true;
                } else if (revents & POLLHUP) {
                    // recv is not tried without a window, so the hang-up decides here; poll would
                    // otherwise report it again every round without waiting.
                    drop = true;
                }
            }
            // Channel -> local client.
            while (!drop && !c.ChannelEof && c.ToClient.size() < kClientBacklog) {
                const int n = ssh_channel_read_nonblocking(c.Channel, buf, sizeof buf, 0);
                if (n > 0) {
                    c.ToClient.append(buf, n);
                } else if (n == 0) {
                    c.ChannelEof = ssh_channel_is_eof(c.Channel) != 0;
                    break;
                } else {
                    drop = true;
                }
            }
            while (!drop && !c.ToClient.isEmpty()) {
                // MSG_NOSIGNAL makes a closed client an error here instead of a SIGPIPE, which
                // would by default end the program. Unsent bytes stay in ToClient, and the next
                // round asks for POLLOUT.
                const ssize_t n = ::send(c.Fd, c.ToClient.constData(), size_t(c.ToClient.size()),
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    c.ToClient.remove(0, n);
                else if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    break;
                else
                    drop = true;
            }
            if (drop || (c.ChannelEof && c.ToClient.isEmpty()))
                CloseClient(c);
        }
        // Erased only after the loop: removing a client inside it would shift the rest against
        // their entries in fds.
        std::erase_if(st.Clients, [](const Client &c) { return c.Fd < 0; });

        // Accepting comes last because it grows Clients: one added before the loop above would
        // have no entry at fds[3 + i].
        if (fds[1].revents & POLLIN)
            acceptClient();
    }

    // A dead connection takes its channels with it, and the port is given up so that clients
    // are refused rather than left waiting.
    for (Client &c : st.Clients)
        CloseClient(c);
    st.Clients.clear();
    // The -1 left behind keeps ~TState from closing the same descriptor again and makes ListenPort
    // return 0. After an ordinary Stop, ~TState closes the listener.
    if (m_dead.load())
        ::close(st.Listener.exchange(-1));
}
