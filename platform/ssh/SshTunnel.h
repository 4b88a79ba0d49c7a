#pragma once

#include "platform/Exception.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// A local port forwarded through an SSH connection: connections accepted on 127.0.0.1:LocalPort
// each get their own direct-tcpip channel to ForwardHost:ForwardPort as the SSH host sees it.
//
// Start connects, checks the server's host key against the known-hosts file, authenticates and
// opens the listener on the calling thread; then one worker thread serves the listener and every
// channel until Stop, which joins it. The listener takes the loopback address only: any other
// address would let the network use the tunnel.

class ESshError : public Exception
{
public:
    using Exception::Exception;
};

// What the user is asked about a host key the known-hosts file does not hold.
struct TSshHostKeyInfo {
    QString Host;        // as known-hosts writes it: "host", or "[host]:port" off port 22
    int Port = 22;
    QString KeyType;     // "ssh-ed25519", "ecdsa-sha2-nistp256", ...
    QString Fingerprint; // "SHA256:..." as ssh-keygen -l prints it
    bool NoKnownHostsFile = false;
};

// Answers whether to trust the key and add it to the known-hosts file.
using TSshHostKeyQuestion = std::function<bool(const TSshHostKeyInfo &Info)>;

// Where the tunnel goes and who logs in: the values that tell one tunnel from another.
struct TSshTunnelTarget {
    QString SshHost;
    int SshPort = 22;
    int LocalPort = 0;
    QString ForwardHost;
    int ForwardPort = 0;
    QString Login;
    QString Password;
    bool operator==(const TSshTunnelTarget &) const = default;
};

struct TSshTunnelParams : TSshTunnelTarget {
    // The folder of the user's keys and known_hosts; empty: ~/.ssh.
    QString SshDir;
    // Seconds to wait for the SSH host to answer.
    int TimeoutSec = 20;
};

class SshTunnel
{
public:
    SshTunnel();
    ~SshTunnel();
    SshTunnel(const SshTunnel &) = delete;
    SshTunnel &operator=(const SshTunnel &) = delete;

    // Raises ESshError (nothing left open then): the local port cannot be taken, the host does
    // not answer, its key is refused (changed, of another type, or not trusted by Question), or
    // no authentication method succeeds. Authentication tries the SSH agent and the default
    // identities (keys with a passphrase are skipped), then the password by the password method,
    // then by keyboard-interactive. A running tunnel is stopped first.
    void Start(const TSshTunnelParams &Params, const TSshHostKeyQuestion &Question);
    // Closes every channel, the listener and the SSH connection; nothing when not running.
    void Stop();

    bool Running() const { return m_worker.joinable(); }
    // False once the worker found the SSH connection closed or broken.
    bool Alive() const { return Running() && !m_dead.load(); }
    // The listener's address and port while running.
    QString ListenAddress() const;
    int ListenPort() const;
    // The known-hosts file that Params names.
    static QString KnownHostsFile(const TSshTunnelParams &Params);

private:
    struct TState;
    void serve();

    std::unique_ptr<TState> m_state;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_dead{false};
};
