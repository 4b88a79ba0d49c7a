// The check, analyze and optimize services over every table of a database beside `mariadb-check`
// with --check, --analyze and --optimize on the same tables, both over TCP, timed in one run:
//   table_services_bench --host H --port P --user U --password-file F --database D [--runs N]
//                        [--create TABLES ROWS]
// --create first makes the database anew: TABLES MyISAM tables of ROWS rows each. The password is
// read from the first line of F.
#include "bench/BenchSupport.h"
#include "editors/MySQLServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryFile>

#include <sys/resource.h>

namespace {

constexpr const char *kProgram = "table_services_bench";

struct Settings : bench::Server {
    int tables = 0;
    int rows = 0;
};

Settings ReadArguments(const QStringList &args)
{
    const bench::CreateServer c =
        bench::ReadCreateArguments(kProgram, args, 2, QStringLiteral("table_services_bench"));
    Settings s;
    static_cast<bench::Server &>(s) = c;
    if (!c.create.isEmpty()) {
        s.tables = c.create[0];
        s.rows = std::max(1, c.create[1]);
    }
    return s;
}

void CreateTables(const Settings &s)
{
    bench::FreshDatabase db(s);
    for (int t = 0; t < s.tables; ++t) {
        const QString name = QStringLiteral("t%1").arg(t, 4, 10, QLatin1Char('0'));
        db.Execute(QStringLiteral("CREATE TABLE %1 (id INT NOT NULL PRIMARY KEY, v VARCHAR(40), KEY kv (v)) "
                                  "ENGINE=MyISAM")
                       .arg(name));
        db.Execute(QStringLiteral("INSERT INTO %1 SELECT seq, CONCAT('value ', seq) FROM seq_1_to_%2").arg(name).arg(s.rows));
    }
}

int ServerVersion(const Settings &s)
{
    DbConnection c;
    bench::Configure(c, s, s.database);
    c.Connect();
    return c.Session().ServerVersion();
}

QStringList TableNames(const Settings &s)
{
    DbConnection c;
    bench::Configure(c, s, s.database);
    c.Connect();
    DbQuery q(&c.Session());
    q.Open(QStringLiteral("SHOW TABLES"));
    QStringList names;
    for (; !q.Eof(); q.Next())
        names << q.AsString(0);
    return names;
}

// One run of the service over every table on a session of its own, as the wizards run it.
qint64 ServiceRun(const Settings &s, TMyTableServiceClass cls, const QStringList &tables, int *failures)
{
    DbConnection connection;
    bench::Configure(connection, s, s.database);
    DbSession session(&connection);
    auto service = TMyTableService::Create(cls);
    service->Tables = tables;
    service->SetConnection(&connection);
    service->SetTransaction(&session);
    service->DisconnectAfterRun = true;
    service->OnMessage = [failures](TMyBaseService *, const QString &msg) {
        if (msg.startsWith(QLatin1String("Failed")))
            ++*failures;
    };
    QElapsedTimer timer;
    timer.start();
    service->Run();
    return timer.elapsed();
}

// The statements a run of the service sends for the tables (each group's lock, flushes, main
// statement and unlock), one per line, as a script for `mariadb`.
QStringList ServiceStatements(TMyTableServiceClass cls, const QStringList &tables, int version)
{
    auto service = TMyTableService::Create(cls);
    QStringList out{QStringLiteral("SET SESSION lock_wait_timeout = %1;").arg(service->LockWaitTimeout)};
    for (qsizetype i = 0; i < tables.size(); i += TMyTableService::MainBatch) {
        service->Tables = tables.mid(i, TMyTableService::MainBatch);
        const TMyServiceStatements st = service->Statements(version);
        for (const QString &sql : QStringList{st.Lock, st.FlushBefore} + st.Main + QStringList{st.FlushAfter, st.Unlock})
            if (!sql.isEmpty())
                out << sql;
    }
    return out;
}

// Where the server spends a run: the statements sent one by one on one session, the
// milliseconds summed by their first words (LOCK, FLUSH, OPTIMIZE ...).
QString StatementProfile(const Settings &s, const QStringList &statements)
{
    DbConnection c;
    bench::Configure(c, s, s.database);
    c.Connect();
    DbQuery q(&c.Session());
    QMap<QString, qint64> spent;
    QStringList order;
    for (const QString &sql : statements) {
        const QString kind = sql.section(QLatin1Char(' '), 0, 0);
        QElapsedTimer timer;
        timer.start();
        if (kind == QLatin1String("OPTIMIZE") || kind == QLatin1String("CHECK") || kind == QLatin1String("ANALYZE")) {
            q.Open(sql);
            for (; !q.Eof(); q.Next()) {
            }
            q.Close();
        } else {
            q.Execute(sql);
        }
        if (!spent.contains(kind))
            order << kind;
        spent[kind] += timer.elapsed();
    }
    QStringList parts;
    for (const QString &kind : order)
        parts << QStringLiteral("%1 %2 ms").arg(kind).arg(spent.value(kind));
    return parts.join(QStringLiteral(", "));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Settings s = ReadArguments(app.arguments());
    try {
        if (s.tables > 0) {
            std::printf("creating %d tables of %d rows in %s ...\n", s.tables, s.rows, qPrintable(s.database));
            CreateTables(s);
        }
        const QStringList tables = TableNames(s);
        const int version = ServerVersion(s);
        bench::Dump peer(kProgram, s);
        const struct {
            TMyTableServiceClass cls;
            const char *option;
            const char *name;
        } ops[] = {
            {TMyTableServiceClass::Check, "--check", "check"},
            {TMyTableServiceClass::Analyze, "--analyze", "analyze"},
            {TMyTableServiceClass::Optimize, "--optimize", "optimize"},
        };
        std::printf("database %s: %lld tables\n", qPrintable(s.database), qlonglong(tables.size()));
        for (const auto &op : ops) {
            const QStringList peerArgs{QLatin1String(op.option), s.database};
            int failures = 0;
            const auto [a, b] = bench::AlternateMedians(
                s.runs, [&] { return ServiceRun(s, op.cls, tables, &failures); },
                [&] { return peer.Client(QStringLiteral("mariadb-check"), peerArgs); });
            std::printf("%-8s service %6lld ms, mariadb-check %6lld ms (median of %d): ratio %.2f%s\n", op.name, a, b,
                        s.runs, b > 0 ? double(a) / double(b) : 0.0,
                        failures ? qPrintable(QStringLiteral(" (%1 failure lines)").arg(failures)) : "");
            // The service's locking and flushing done by the client too: `mariadb` running the
            // very statements the service sends, beside the service (what is the server's, what ours).
            const QStringList statements = ServiceStatements(op.cls, tables, version);
            QTemporaryFile script;
            if (!script.open())
                bench::Fail(kProgram, QStringLiteral("cannot write a temporary file"));
            script.write(statements.join(QLatin1Char('\n')).toUtf8() + '\n');
            script.close();
            const qint64 cpuBefore = bench::CpuMs(RUSAGE_SELF);
            const auto [ours, client] = bench::AlternateMedians(
                s.runs, [&] { return ServiceRun(s, op.cls, tables, &failures); },
                [&] { return peer.Load(s.database, script.fileName()); });
            const qint64 cpu = (bench::CpuMs(RUSAGE_SELF) - cpuBefore) / (s.runs + 1);
            std::printf("%-8s service %6lld ms (%lld ms of it our CPU), mariadb with the same statements %6lld ms: ratio "
                        "%.2f\n",
                        op.name, ours, cpu, client, client > 0 ? double(ours) / double(client) : 0.0);
            std::printf("%-8s server time by statement: %s\n", op.name, qPrintable(StatementProfile(s, statements)));
        }
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
