#pragma once

#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace tidewell::test {

// Runs a script file with the mariadb command-line client against a server (over TCP, no option
// files, utf8mb4), Arguments after the account (options, a database). The client's error output,
// or why it did not run; empty when it succeeded.
inline QString RunClientScript(const ServerSettings &s, const QString &ScriptFile, const QStringList &Arguments = {})
{
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty())
        return QStringLiteral("no mariadb client");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), s.password);
    process.setProcessEnvironment(env);
    process.setStandardInputFile(ScriptFile);
    process.start(client, QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"),
                                      QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--host=") + s.host,
                                      QStringLiteral("--port=%1").arg(s.port), QStringLiteral("--user=") + s.user} +
                                  Arguments);
    if (!process.waitForFinished(60000))
        return QStringLiteral("the client did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("exit %1: ").arg(process.exitCode()) + QString::fromUtf8(process.readAllStandardError());
    return QString();
}

// The same against the test server.
inline QString RunClientScript(const QString &ScriptFile, const QStringList &Arguments = {})
{
    return RunClientScript(Server(), ScriptFile, Arguments);
}

} // namespace tidewell::test
