// The schema model's full load of a database beside `mariadb-dump --no-data` of the same database,
// both over TCP, timed in one run:
//   schema_load_bench --host H --port P --user U --password-file F --database D [--runs N]
//                     [--create TABLES COLUMNS]
// --create first makes the database anew: TABLES tables of COLUMNS columns with a primary key, a
// unique and a plain index each. The password is read from the first line of F.
#include "bench/BenchSupport.h"

#include <QCoreApplication>

namespace {

constexpr const char *kProgram = "schema_load_bench";

struct Settings : bench::Server {
    int tables = 0;
    int columns = 0;
};

Settings ReadArguments(const QStringList &args)
{
    const bench::CreateServer c = bench::ReadCreateArguments(kProgram, args, 2, QStringLiteral("schema_bench"));
    Settings s;
    static_cast<bench::Server &>(s) = c;
    if (!c.create.isEmpty()) {
        s.tables = c.create[0];
        s.columns = std::max(4, c.create[1]);
    }
    return s;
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
    TMyDatabase *db = bench::ConnectModel(kProgram, list, s);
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Settings s = ReadArguments(app.arguments());
    try {
        if (s.tables > 0) {
            std::printf("creating %d tables of %d columns in %s ...\n", s.tables, s.columns, qPrintable(s.database));
            bench::CreateTablesSchema(s, s.tables, s.columns, false);
        }
        bench::Dump peer(kProgram, s);
        const QStringList noData{QStringLiteral("--no-data")};
        const QString null = QProcess::nullDevice();

        // Runs alternate, so that both see the same server state; the first of each warms caches.
        ModelLoad(s, true);
        peer.Run(noData, null);
        QList<qint64> bulk, perTable, dump;
        LoadResult last, lastPerTable;
        for (int i = 0; i < s.runs; ++i) {
            last = ModelLoad(s, true);
            bulk << last.ms;
            dump << peer.Run(noData, null);
            lastPerTable = ModelLoad(s, false);
            perTable << lastPerTable.ms;
        }
        const qint64 model = bench::Median(bulk), dumped = bench::Median(dump), table = bench::Median(perTable);
        std::printf("database %s: %d tables, %d columns\n", qPrintable(s.database), last.tables, last.columns);
        std::printf("model load (bulk):          %6lld ms median of %d, %d statements\n", model, s.runs,
                    last.statements);
        std::printf("model load (table by table): %5lld ms median of %d, %d statements\n", table, s.runs,
                    lastPerTable.statements);
        std::printf("mariadb-dump --no-data:     %6lld ms median of %d\n", dumped, s.runs);
        bench::PrintSpread(bulk, dump);
        std::printf("ratio model/dump: %.2f (table by table: %.2f)\n", dumped > 0 ? double(model) / double(dumped) : 0.0,
                    dumped > 0 ? double(table) / double(dumped) : 0.0);
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
