#pragma once

#include "TestSourceDir.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tidewell::test {

// A MariaDB server of the test's own (scripts/mariadb-sandbox; shutdown and global locks never
// reach the shared one, and a second server is a real other peer), stopped and removed at the end.
class OwnServer
{
public:
    OwnServer()
    {
        QProcess start;
        // Only what the script needs: the test program's own settings stay out of the server.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), dir.path());
        start.setProcessEnvironment(environment);
        start.start(QStringLiteral(TIDEWELL_SOURCE_DIR "/scripts/mariadb-sandbox"), {QStringLiteral("start"), dir.path()});
        if (!start.waitForFinished(120000) || start.exitCode() != 0) {
            QFile log(dir.filePath(QStringLiteral("install.log")));
            log.open(QIODevice::ReadOnly);
            ADD_FAILURE() << "the server did not start: " << start.readAllStandardError().toStdString()
                          << log.readAll().left(3000).toStdString();
            return;
        }
        for (const QString &line : QString::fromUtf8(start.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QString setting = line.section(QLatin1Char(' '), 1);
            const QString name = setting.section(QLatin1Char('='), 0, 0);
            const QString value = setting.section(QLatin1Char('='), 1);
            if (name == QLatin1String("TIDEWELL_TEST_PORT"))
                port = value;
            else if (name == QLatin1String("TIDEWELL_TEST_USER"))
                user = value;
            else if (name == QLatin1String("TIDEWELL_TEST_PASSWORD"))
                password = value;
        }
    }
    ~OwnServer()
    {
        QProcess::execute(QStringLiteral(TIDEWELL_SOURCE_DIR "/scripts/mariadb-sandbox"), {QStringLiteral("stop"), dir.path()});
    }
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    bool Running() const { return !port.isEmpty(); }
    // Ends the server (its clients' connections with it); Start brings it up again on the same
    // data, port and socket. Restart does both: what a server restart does to connected clients.
    bool Stop() { return Sandbox(QStringLiteral("stop")); }
    bool Start() { return Sandbox(QStringLiteral("restart")); }
    bool Restart() { return Sandbox(QStringLiteral("restart")); }
    ServerSettings Settings() const { return {QStringLiteral("127.0.0.1"), port.toUInt(), user, password, QString()}; }
    // A registration (TMyDatabase) or connection of database Name on this server.
    template <class Database>
    void Configure(Database *Target, const QString &Name) const
    {
        Target->SetHost(QStringLiteral("127.0.0.1"));
        Target->SetPort(port);
        Target->SetLogin(user);
        Target->SetPassword(password);
        Target->SetName(Name);
    }

    QTemporaryDir dir;
    QString port, user, password;

private:
    bool Sandbox(const QString &Command)
    {
        QProcess run;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), dir.path());
        run.setProcessEnvironment(environment);
        run.start(QStringLiteral(TIDEWELL_SOURCE_DIR "/scripts/mariadb-sandbox"), {Command, dir.path()});
        const bool ok = run.waitForFinished(120000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
        if (!ok)
            ADD_FAILURE() << "mariadb-sandbox " << Command.toStdString() << ": " << run.readAllStandardError().toStdString();
        return ok;
    }
};

} // namespace tidewell::test
