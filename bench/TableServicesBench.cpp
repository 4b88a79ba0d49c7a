// The check, analyze and optimize services over every table of a database beside `mariadb-check`
// with --check, --analyze and --optimize on the same tables, both over TCP, timed in one run:
//   table_services_bench --host H --port P --user U --password-file F --database D [--runs N]
//                        [--create TABLES ROWS]
// --create first makes the database anew: TABLES MyISAM tables of ROWS rows each. The password is
// read from the first line of F.
#include "bench/BenchSupport.h"
#include "editors/MySQLServices.h"

#include <QCoreApplication>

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
        }
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
