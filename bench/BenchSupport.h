#pragma once

// What the benchmark programs share: the server's address from the command line, a registration
// of the benchmark database, `mariadb-dump` runs beside the program's own work, and medians.

#include "model/MySQLMeta.h"
#include "platform/db/Db.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace bench {

struct Server {
    QString host = QStringLiteral("127.0.0.1");
    QString port = QStringLiteral("3306");
    QString user;
    QString password;
    QString database;
    int runs = 5;
};

[[noreturn]] inline void Fail(const char *program, const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(message));
    std::exit(1);
}

// Reads --host, --port, --user, --password-file (the password is the file's first line),
// --database and --runs; any other argument goes to other (with a function that takes its value),
// which answers whether it knew it.
inline Server ReadServerArguments(const char *program, const QStringList &args,
                                  const std::function<bool(const QString &, const std::function<QString()> &)> &other)
{
    Server s;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const auto value = [&]() {
            if (i + 1 >= args.size())
                Fail(program, QStringLiteral("%1 needs a value").arg(a));
            return args.at(++i);
        };
        if (a == QLatin1String("--host"))
            s.host = value();
        else if (a == QLatin1String("--port"))
            s.port = value();
        else if (a == QLatin1String("--user"))
            s.user = value();
        else if (a == QLatin1String("--password-file")) {
            QFile f(value());
            if (!f.open(QIODevice::ReadOnly))
                Fail(program, QStringLiteral("cannot read %1").arg(f.fileName()));
            s.password = QString::fromUtf8(f.readLine()).trimmed();
        } else if (a == QLatin1String("--database"))
            s.database = value();
        else if (a == QLatin1String("--runs"))
            s.runs = std::max(1, value().toInt());
        else if (!other(a, value))
            Fail(program, QStringLiteral("unknown argument %1").arg(a));
    }
    if (s.user.isEmpty())
        Fail(program, QStringLiteral("--user is needed"));
    return s;
}

template <class Target>
void Configure(Target &c, const Server &s, const QString &database)
{
    c.SetHost(s.host);
    c.SetPort(s.port);
    c.SetLogin(s.user);
    c.SetPassword(s.password);
    if constexpr (std::is_same_v<Target, DbConnection>)
        c.SetDatabase(database);
    else
        c.SetName(database);
}

// The benchmark database registered in the list and connected through the schema model.
inline TMyDatabase *ConnectModel(const char *program, TMyDatabases &list, const Server &s)
{
    TMyDatabase *db = list.Add();
    Configure(*db, s, s.database);
    if (!db->Connect())
        Fail(program, QStringLiteral("the model did not connect"));
    return db;
}

// The database dropped and made anew, and a query on it.
struct FreshDatabase {
    FreshDatabase(const Server &s)
    {
        Configure(connection, s, QString());
        connection.Connect();
        DbQuery query(&connection.Session());
        const QString db = DbQuoteIdentifier(s.database);
        query.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db));
        query.Execute(QStringLiteral("CREATE DATABASE %1").arg(db));
        query.Execute(QStringLiteral("USE %1").arg(db));
    }
    void Execute(const QString &sql)
    {
        DbQuery query(&connection.Session());
        query.Execute(sql);
    }
    DbConnection connection;
};

// `mariadb-dump` over TCP reading its password from a file of its own (not from its command line).
class Dump
{
public:
    Dump(const char *program, const Server &s) : m_program(program), m_server(s)
    {
        if (!m_defaults.open())
            Fail(program, QStringLiteral("cannot write a temporary file"));
        m_defaults.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QTextStream(&m_defaults) << "[client]\npassword=" << s.password << "\n";
        m_defaults.close();
    }

    // The milliseconds of one dump of the database with the options, written into the file.
    qint64 Run(const QStringList &options, const QString &outputFile)
    {
        QProcess dump;
        dump.setStandardOutputFile(outputFile);
        QElapsedTimer timer;
        timer.start();
        dump.start(QStringLiteral("mariadb-dump"),
                   QStringList{QStringLiteral("--defaults-extra-file=") + m_defaults.fileName(),
                               QStringLiteral("--protocol=TCP"), QStringLiteral("--host=") + m_server.host,
                               QStringLiteral("--port=") + m_server.port, QStringLiteral("--user=") + m_server.user}
                       + options + QStringList{m_server.database});
        if (!dump.waitForFinished(1800000) || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0)
            Fail(m_program, QStringLiteral("mariadb-dump failed: %1").arg(QString::fromUtf8(dump.readAllStandardError())));
        return timer.elapsed();
    }

private:
    const char *m_program;
    Server m_server;
    QTemporaryFile m_defaults;
};

inline qint64 Median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace bench
