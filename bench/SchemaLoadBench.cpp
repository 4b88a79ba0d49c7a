// The schema model's full load of a database beside `mariadb-dump --no-data` of the same database,
// both over TCP, timed in one run:
//   schema_load_bench --host H --port P --user U --password-file F --database D [--runs N]
//                     [--create TABLES COLUMNS]
// --create first makes the database anew: TABLES tables of COLUMNS columns with a primary key, a
// unique and a plain index each. The password is read from the first line of F.
#include "model/MySQLMeta.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

struct Settings {
    QString host = QStringLiteral("127.0.0.1");
    QString port = QStringLiteral("3306");
    QString user;
    QString password;
    QString database = QStringLiteral("schema_bench");
    int runs = 5;
    int tables = 0;
    int columns = 0;
};

[[noreturn]] void Fail(const QString &message)
{
    std::fprintf(stderr, "schema_load_bench: %s\n", qPrintable(message));
    std::exit(1);
}

Settings ReadArguments(const QStringList &args)
{
    Settings s;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const auto value = [&]() {
            if (i + 1 >= args.size())
                Fail(QStringLiteral("%1 needs a value").arg(a));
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
                Fail(QStringLiteral("cannot read %1").arg(f.fileName()));
            s.password = QString::fromUtf8(f.readLine()).trimmed();
        } else if (a == QLatin1String("--database"))
            s.database = value();
        else if (a == QLatin1String("--runs"))
            s.runs = std::max(1, value().toInt());
        else if (a == QLatin1String("--create")) {
            s.tables = value().toInt();
            s.columns = std::max(4, value().toInt());
        } else
            Fail(QStringLiteral("unknown argument %1").arg(a));
    }
    return s;
}

void Configure(DbConnection &c, const Settings &s, const QString &database)
{
    c.SetHost(s.host);
    c.SetPort(s.port);
    c.SetLogin(s.user);
    c.SetPassword(s.password);
    c.SetDatabase(database);
}

// The database anew: each table has an id, then columns of five kinds in turn.
void CreateSchema(const Settings &s)
{
    DbConnection connection;
    Configure(connection, s, QString());
    connection.Connect();
    DbQuery query(&connection.Session());
    const QString db = DbQuoteIdentifier(s.database);
    query.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db));
    query.Execute(QStringLiteral("CREATE DATABASE %1").arg(db));
    query.Execute(QStringLiteral("USE %1").arg(db));
    for (int t = 0; t < s.tables; ++t) {
        QStringList columns{QStringLiteral("id INT NOT NULL AUTO_INCREMENT")};
        for (int c = 1; c < s.columns; ++c) {
            switch (c % 5) {
            case 1:
                columns << QStringLiteral("c%1 VARCHAR(64) NOT NULL DEFAULT ''").arg(c);
                break;
            case 2:
                columns << QStringLiteral("c%1 INT UNSIGNED DEFAULT 0").arg(c);
                break;
            case 3:
                columns << QStringLiteral("c%1 DECIMAL(12,2) DEFAULT NULL").arg(c);
                break;
            case 4:
                columns << QStringLiteral("c%1 DATETIME DEFAULT CURRENT_TIMESTAMP").arg(c);
                break;
            default:
                columns << QStringLiteral("c%1 TEXT COMMENT 'note %1'").arg(c);
                break;
            }
        }
        columns << QStringLiteral("PRIMARY KEY (id)") << QStringLiteral("UNIQUE KEY u1 (c1)")
                << QStringLiteral("KEY k2 (c2, c3)");
        query.Execute(QStringLiteral("CREATE TABLE t%1 (%2) ENGINE=InnoDB COMMENT 'table %1'")
                          .arg(t, 4, 10, QLatin1Char('0'))
                          .arg(columns.join(QStringLiteral(", "))));
    }
}

struct LoadResult {
    qint64 ms = 0;
    int tables = 0;
    int columns = 0;
    int statements = 0;
};

// Connect, load every table in full, disconnect: what opening the database in the program costs.
LoadResult ModelLoad(const Settings &s, bool bulk)
{
    int statements = 0;
    const int id = DbMonitor::Instance().Subscribe([&statements](const DbMonitorEvent &) { ++statements; });
    QElapsedTimer timer;
    timer.start();
    TMyDatabases list(PublishedObject{});
    TMyDatabase *db = list.Add();
    db->SetHost(s.host);
    db->SetPort(s.port);
    db->SetLogin(s.user);
    db->SetPassword(s.password);
    db->SetName(s.database);
    if (!db->Connect())
        Fail(QStringLiteral("the model did not connect"));
    db->Tables()->LoadInBulk = bulk;
    TMyTables *tables = db->GetTables(true);
    LoadResult r;
    r.tables = tables->Count();
    for (int i = 0; i < tables->Count(); ++i)
        r.columns += tables->GetItem(i)->Fields()->Count();
    db->Disconnect();
    r.ms = timer.elapsed();
    DbMonitor::Instance().Unsubscribe(id);
    r.statements = statements;
    return r;
}

qint64 DumpRun(const Settings &s, const QString &defaultsFile)
{
    QProcess dump;
    dump.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    dump.start(QStringLiteral("mariadb-dump"),
               {QStringLiteral("--defaults-extra-file=") + defaultsFile, QStringLiteral("--protocol=TCP"),
                QStringLiteral("--host=") + s.host, QStringLiteral("--port=") + s.port,
                QStringLiteral("--user=") + s.user, QStringLiteral("--no-data"), s.database});
    if (!dump.waitForFinished(600000) || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0)
        Fail(QStringLiteral("mariadb-dump failed: %1").arg(QString::fromUtf8(dump.readAllStandardError())));
    return timer.elapsed();
}

qint64 Median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Settings s = ReadArguments(app.arguments());
    if (s.user.isEmpty())
        Fail(QStringLiteral("--user is needed"));
    try {
        if (s.tables > 0) {
            std::printf("creating %d tables of %d columns in %s ...\n", s.tables, s.columns, qPrintable(s.database));
            CreateSchema(s);
        }
        // The dump reads its password from a file of its own (not from its command line).
        QTemporaryFile defaults;
        if (!defaults.open())
            Fail(QStringLiteral("cannot write a temporary file"));
        defaults.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QTextStream(&defaults) << "[client]\npassword=" << s.password << "\n";
        defaults.close();

        // Runs alternate, so that both see the same server state; the first of each warms caches.
        ModelLoad(s, true);
        DumpRun(s, defaults.fileName());
        QList<qint64> bulk, perTable, dump;
        LoadResult last, lastPerTable;
        for (int i = 0; i < s.runs; ++i) {
            last = ModelLoad(s, true);
            bulk << last.ms;
            dump << DumpRun(s, defaults.fileName());
            lastPerTable = ModelLoad(s, false);
            perTable << lastPerTable.ms;
        }
        const qint64 model = Median(bulk), peer = Median(dump), table = Median(perTable);
        std::printf("database %s: %d tables, %d columns\n", qPrintable(s.database), last.tables, last.columns);
        std::printf("model load (bulk):          %6lld ms median of %d, %d statements\n", model, s.runs,
                    last.statements);
        std::printf("model load (table by table): %5lld ms median of %d, %d statements\n", table, s.runs,
                    lastPerTable.statements);
        std::printf("mariadb-dump --no-data:     %6lld ms median of %d\n", peer, s.runs);
        std::printf("ratio model/dump: %.2f (table by table: %.2f)\n", peer > 0 ? double(model) / double(peer) : 0.0,
                    peer > 0 ? double(table) / double(peer) : 0.0);
    } catch (const Exception &e) {
        Fail(e.Message());
    }
    return 0;
}
