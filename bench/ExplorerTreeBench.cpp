// The explorer's tree of a big database, offscreen, beside `mariadb -e 'SHOW FULL TABLES'` of the
// same database over TCP, timed in one run:
//   explorer_tree_bench --host H --port P --user U --password-file F --database D [--runs N]
//                       [--create TABLES]
// One run: the database's groups loaded into the tree (LoadDatabaseObjects), the Tables group
// expanded and the tree painted; then, from a disconnected registration, ConnectDatabase to the
// same painted state. Last, a pause on one table node (the SQL Assistant filled) beside
// `mariadb -e "SHOW FULL TABLES LIKE '<name>'"`. --create first makes the database anew with TABLES
// small tables.
// The registry store must be a temporary one (TIDEWELL_REGISTRY).
#include "bench/BenchSupport.h"
#include "shell/CommonFuncs.h"
#include "shell/InspF.h"
#include "shell/OptClasses.h"

#include <QApplication>
#include <QPixmap>

namespace {

constexpr const char *kProgram = "explorer_tree_bench";

struct Settings : bench::Server {
    int tables = 0;
};

Settings ReadArguments(const QStringList &args)
{
    const bench::CreateServer c = bench::ReadCreateArguments(kProgram, args, 1, QStringLiteral("explorer_bench"));
    Settings s;
    static_cast<bench::Server &>(s) = c;
    if (!c.create.isEmpty())
        s.tables = c.create[0];
    return s;
}

void CreateSchema(const Settings &s)
{
    bench::FreshDatabase query(s);
    // In memory: ten thousand tables of a disk engine take a gigabyte of files for nothing that
    // the tree shows; the listings read the same.
    for (int t = 0; t < s.tables; ++t)
        query.Execute(QStringLiteral("CREATE TABLE t%1 (id INT NOT NULL PRIMARY KEY, note VARCHAR(20)) ENGINE=MEMORY")
                          .arg(t, 5, 10, QLatin1Char('0')));
}

struct TreeRun {
    qint64 ms = 0;
    int nodes = 0;
    int statements = 0;
};

// The Tables group expanded, scrolled to its middle and the window painted once (the painting a
// user sees); the number of tables.
int ExpandAndPaint(TfmDBExplorer &Explorer, TMyDatabase *Database)
{
    TExplorerNode *tables = Explorer.FindGroupNode(Database, otTable);
    if (!tables)
        bench::Fail(kProgram, QStringLiteral("no Tables group"));
    tables->setExpanded(true);
    Explorer.tlObjects->scrollToItem(tables->child(tables->childCount() / 2));
    if (Explorer.grab().isNull())
        bench::Fail(kProgram, QStringLiteral("nothing painted"));
    return tables->childCount();
}

TreeRun LoadTree(TfmDBExplorer &Explorer, TMyDatabase *Database)
{
    int statements = 0;
    const int id = DbMonitor::Instance().Subscribe([&statements](const DbMonitorEvent &) { ++statements; });
    QElapsedTimer timer;
    timer.start();
    Explorer.LoadDatabaseObjects(Database);
    TreeRun r;
    r.nodes = ExpandAndPaint(Explorer, Database);
    r.ms = timer.elapsed();
    DbMonitor::Instance().Unsubscribe(id);
    r.statements = statements;
    return r;
}

// From a disconnected registration: ConnectDatabase (connection, groups, focus), the Tables group
// expanded and the tree painted.
TreeRun ConnectTree(TfmDBExplorer &Explorer, TMyDatabase *Database)
{
    Explorer.DisconnectDatabase(Database);
    QElapsedTimer timer;
    timer.start();
    if (!Explorer.ConnectDatabase(Database))
        bench::Fail(kProgram, QStringLiteral("ConnectDatabase failed"));
    TreeRun r;
    r.nodes = ExpandAndPaint(Explorer, Database);
    r.ms = timer.elapsed();
    return r;
}

// One pause on a table node in the middle of the Tables group: the node-change handling (the
// connection check, the table's existence, its columns in the SQL Assistant).
TreeRun NodeChange(TfmDBExplorer &Explorer, TMyDatabase *Database)
{
    TExplorerNode *tables = Explorer.FindGroupNode(Database, otTable);
    if (!tables || tables->childCount() == 0)
        bench::Fail(kProgram, QStringLiteral("no tables"));
    auto *node = static_cast<TExplorerNode *>(tables->child(tables->childCount() / 2));
    Explorer.SetCurrentTree(Explorer.tlObjects);
    Explorer.tlObjects->FocusNode(node);
    int statements = 0;
    const int id = DbMonitor::Instance().Subscribe([&statements](const DbMonitorEvent &) { ++statements; });
    QElapsedTimer timer;
    timer.start();
    Explorer.ChangeTimerTimer();
    TreeRun r;
    r.ms = timer.elapsed();
    DbMonitor::Instance().Unsubscribe(id);
    r.statements = statements;
    r.nodes = Explorer.tlAssistant->topLevelItemCount();
    if (r.nodes == 0)
        bench::Fail(kProgram, QStringLiteral("the SQL Assistant lists nothing"));
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Settings s = ReadArguments(app.arguments());
    if (qEnvironmentVariableIsEmpty("TIDEWELL_REGISTRY"))
        bench::Fail(kProgram, QStringLiteral("TIDEWELL_REGISTRY must name a temporary registry"));
    try {
        if (s.tables > 0) {
            std::printf("creating %d tables in %s ...\n", s.tables, qPrintable(s.database));
            CreateSchema(s);
        }
        TMyDatabases list(PublishedObject{});
        SetRegisteredDatabases(&list);
        TMyDatabase *database = bench::ConnectModel(kProgram, list, s);
        database->SetAlias(QStringLiteral("Bench"));
        AppSettings().SetShowHosts(false);
        bench::Dump peer(kProgram, s);
        const QString null = QProcess::nullDevice();
        const QString show = QStringLiteral("SHOW FULL TABLES");

        QList<qint64> names, withSubobjects, mariadb, connects, changes, mariadbOne;
        int changeStatements = 0;
        TreeRun last, lastSub;
        {
            TfmDBExplorer explorer;
            explorer.resize(300, 800);
            explorer.show();
            // Warm caches on both sides first.
            AppSettings().SetShowTableSubobjs(false);
            LoadTree(explorer, database);
            peer.Query(s.database, show, null);
            for (int i = 0; i < s.runs; ++i) {
                AppSettings().SetShowTableSubobjs(false);
                last = LoadTree(explorer, database);
                names << last.ms;
                mariadb << peer.Query(s.database, show, null);
                AppSettings().SetShowTableSubobjs(true);
                lastSub = LoadTree(explorer, database);
                withSubobjects << lastSub.ms;
            }
            AppSettings().SetShowTableSubobjs(false);
            for (int i = 0; i < s.runs; ++i)
                connects << ConnectTree(explorer, database).ms;
            AppSettings().SetTableDetails(OptTypes::tdFields);
            TExplorerNode *tables = explorer.FindGroupNode(database, otTable);
            const QString middle = tables->child(tables->childCount() / 2)->text(0);
            const QString showOne = QStringLiteral("SHOW FULL TABLES LIKE '%1'").arg(middle);
            NodeChange(explorer, database);
            peer.Query(s.database, showOne, null);
            for (int i = 0; i < s.runs; ++i) {
                const TreeRun r = NodeChange(explorer, database);
                changes << r.ms;
                changeStatements = r.statements;
                mariadbOne << peer.Query(s.database, showOne, null);
            }
        }
        SetRegisteredDatabases(nullptr);
        database->Disconnect();
        const qint64 tree = bench::Median(names), sub = bench::Median(withSubobjects), peerMs = bench::Median(mariadb);
        std::printf("database %s: %d tables\n", qPrintable(s.database), last.nodes);
        std::printf("explorer tree (names):          %6lld ms median of %d, %d statements\n", tree, s.runs,
                    last.statements);
        std::printf("explorer tree (with sub-nodes): %6lld ms median of %d, %d statements\n", sub, s.runs,
                    lastSub.statements);
        std::printf("mariadb SHOW FULL TABLES:       %6lld ms median of %d\n", peerMs, s.runs);
        const qint64 connect = bench::Median(connects);
        std::printf("explorer connect (to painted):  %6lld ms median of %d\n", connect, s.runs);
        bench::PrintSpread(names, mariadb);
        std::printf("ratio tree/mariadb: %.2f (goal: at most 3)\n", peerMs > 0 ? double(tree) / double(peerMs) : 0.0);
        std::printf("ratio connect/mariadb: %.2f (goal: at most 3)\n",
                    peerMs > 0 ? double(connect) / double(peerMs) : 0.0);
        const qint64 change = bench::Median(changes), peerOne = bench::Median(mariadbOne);
        std::printf("node change on a table:         %6lld ms median of %d, %d statements\n", change, s.runs,
                    changeStatements);
        std::printf("mariadb SHOW FULL TABLES LIKE:  %6lld ms median of %d\n", peerOne, s.runs);
        std::printf("ratio node change/mariadb: %.2f (goal: at most 3)\n",
                    peerOne > 0 ? double(change) / double(peerOne) : 0.0);
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
