#pragma once

#include "platform/registry/Registry.h"
#include "platform/ssh/SshTunnel.h"

#include <QString>

class TMyDatabase;

// The program's one SSH tunnel, shared by every database (and test connection) that reaches its
// server through the same SSH host, local port, forward host and port, login and password. Each
// successful ConnectSSH takes a share, each DisconnectSSH gives one back; the last share stops
// the tunnel. A request for another tunnel while one is up is refused. Failures raise Exception
// with the text to show; after any failure no tunnel runs, except after the refusal of a second
// one, which leaves the running tunnel and its count alone. Main thread only.

// The SSH port the callers pass (22; tests point it at their own server).
int SSHPort();
void SetSSHPort(int Port);
// The settings key the program hands over with a tunnel request.
inline constexpr char SSH_KEY[] = "\\Software\\Korvane\\Tidewell\\SSH";

// Takes a share of the tunnel, starting it when there is none. A tunnel whose SSH connection
// died is started again by the next request with the same values (the count goes on). RootKey
// and RegistryKey are kept for the callers; the tunnel keeps no settings of its own.
void ConnectSSH(const QString &SSHHost, int SSHPort, int LocalPort, const QString &ForwardHost, int ForwardPort,
                const QString &Login, const QString &Password, RegistryRoot RootKey, const QString &RegistryKey);
// Gives back a share; stops the tunnel with the last one. Nothing without a tunnel.
void DisconnectSSH();

// The refusal of a second tunnel with other values (localized).
QString CantConnect2SSHMessage();

// ConnectSSH with a registration's values: its SSH host, SSHPort(), its port (3306 when it is not
// a number), its forward host and port, SSH login and password.
void ConnectDatabaseSSH(const TMyDatabase *Database);

// The number of shares and the running tunnel (nullptr without one).
int SSHUseCount();
const SshTunnel *SSHTunnel();

// The host-key question (ConfirmYesNo with the host, key type and fingerprint by default);
// nullptr restores the default.
void SetSSHHostKeyQuestion(TSshHostKeyQuestion Question);
// The folder of the user's keys and known_hosts (empty: ~/.ssh) and the connect time-out.
void SetSSHClientDir(const QString &Dir);
void SetSSHTimeout(int Seconds);
