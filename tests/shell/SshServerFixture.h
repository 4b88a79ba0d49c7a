#pragma once

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sshfixtures {

// A free TCP port on the loopback address (free when asked; nobody holds it afterwards).
inline int FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Whether something accepts connections on 127.0.0.1:Port.
inline bool Accepts(int Port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(Port));
    return socket.waitForConnected(2000);
}

inline QString UserName()
{
    const passwd *pw = ::getpwuid(::getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : qEnvironmentVariable("USER");
}

// Runs a program to its end; its standard output, or a test failure.
inline QString Run(const QString &Program, const QStringList &Args)
{
    QProcess p;
    p.start(Program, Args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << Program.toStdString() << " " << Args.join(' ').toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A real sshd on 127.0.0.1 and a free port, in the foreground and its own process group, with
// throwaway host keys and a client folder (ClientDir) whose id_ed25519 is the one authorized key.
class SshServer
{
public:
    SshServer()
    {
        EXPECT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("client"));
        for (const char *name : {"host_a", "host_b"})
            Run(QStringLiteral("ssh-keygen"), {"-q", "-t", "ed25519", "-N", "", "-C", name, "-f", Path(name)});
        Run(QStringLiteral("ssh-keygen"), {"-q", "-t", "ecdsa", "-N", "", "-C", "host_ecdsa", "-f", Path("host_ecdsa")});
        Run(QStringLiteral("ssh-keygen"), {"-q", "-t", "ed25519", "-N", "", "-C", "user", "-f", ClientDir() + "/id_ed25519"});
        QFile::copy(ClientDir() + "/id_ed25519.pub", Path("authorized_keys"));
        m_port = FreePort();
        // The privilege-separation folder sshd insists on when it runs as root.
        if (::geteuid() == 0)
            ::mkdir("/run/sshd", 0755);
    }
    ~SshServer() { Stop(); }

    QString Path(const QString &Name) const { return m_dir.path() + QLatin1Char('/') + Name; }
    QString ClientDir() const { return Path(QStringLiteral("client")); }
    int Port() const { return m_port; }

    // The fingerprint of a host key as ssh-keygen -l prints it ("SHA256:...").
    QString Fingerprint(const QString &HostKey) const
    {
        return Run(QStringLiteral("ssh-keygen"), {"-l", "-f", Path(HostKey + ".pub")}).section(QLatin1Char(' '), 1, 1);
    }

    // Starts sshd with one of the host keys ("host_a", "host_b", "host_ecdsa").
    void Start(const QString &HostKey)
    {
        Stop();
        QFile config(Path(QStringLiteral("sshd_config")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nAuthorizedKeysFile %3\n"
                                    "StrictModes no\nUsePAM no\nPasswordAuthentication yes\n"
                                    "KbdInteractiveAuthentication no\nPermitRootLogin yes\n"
                                    "AllowTcpForwarding yes\nPidFile none\nLogLevel VERBOSE\n")
                         .arg(m_port)
                         .arg(Path(HostKey), Path(QStringLiteral("authorized_keys")))
                         .toUtf8());
        config.close();
        m_sshd = std::make_unique<QProcess>();
        m_sshd->setProcessChannelMode(QProcess::MergedChannels);
        m_sshd->start(QStringLiteral("/usr/sbin/sshd"), {"-D", "-e", "-f", config.fileName()});
        ASSERT_TRUE(m_sshd->waitForStarted(10000)) << m_sshd->errorString().toStdString();
        for (int i = 0; i < 100 && !Accepts(m_port); ++i) {
            ASSERT_EQ(m_sshd->state(), QProcess::Running) << m_sshd->readAll().toStdString();
            QThread::msleep(50);
        }
        ASSERT_TRUE(Accepts(m_port)) << m_sshd->readAll().toStdString();
    }

    // Ends sshd and every connection it serves.
    void Stop()
    {
        if (!m_sshd)
            return;
        if (m_sshd->state() != QProcess::NotRunning) {
            // The processes of its connections first: they live on without the listener.
            for (const qint64 pid : Descendants(m_sshd->processId()))
                ::kill(pid_t(pid), SIGKILL);
            ::kill(pid_t(m_sshd->processId()), SIGTERM);
            m_sshd->waitForFinished(5000);
        }
        m_sshd.reset();
    }
    QByteArray Log() const { return m_sshd ? m_sshd->readAll() : QByteArray(); }

private:
    static QList<qint64> Descendants(qint64 Root)
    {
        QMap<qint64, qint64> parent;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            if (!ok)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // pid (comm) state ppid ...: the name may hold spaces, so read after its last ')'.
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1)
                parent[pid] = fields[1].toLongLong();
        }
        QList<qint64> out{Root};
        for (int i = 0; i < out.size(); ++i)
            for (auto it = parent.cbegin(); it != parent.cend(); ++it)
                if (it.value() == out[i])
                    out << it.key();
        out.removeFirst();
        return out;
    }

    QTemporaryDir m_dir;
    int m_port = 0;
    std::unique_ptr<QProcess> m_sshd;
};

} // namespace sshfixtures
