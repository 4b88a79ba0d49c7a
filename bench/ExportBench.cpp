// The text export writing a table to CSV beside `mariadb -B -e 'SELECT ...'` of the same rows into
// a file, both over TCP, timed in one run:
//   export_bench --host H --port P --user U --password-file F --database D --out DIR [--runs N]
//                [--create ROWS]
// --create first makes the database anew with one table of ROWS rows: INT, BIGINT, DECIMAL,
// DOUBLE, DATE, DATETIME, a VARCHAR with quotes, separators, line breaks and non-ASCII letters,
// and a nullable INT. The export runs as the export wizard sets it up: default formats and an
// OnExportedRecord handler that lets pending events be processed (at most every 50 ms), reading
// a unidirectional data set. Its peak memory is the process's maximum resident set size after
// the runs, beside the size before the first run. Each side's own processor time is printed too:
// on a busy machine it shows the work better than the wall time.
#include "bench/BenchSupport.h"
#include "export/ZorbexASCII.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr const char *kProgram = "export_bench";
const QString kSelect = QStringLiteral("SELECT * FROM export_rows");

// Milliseconds of one side: wall time, and its own processor time.
struct Timing {
    qint64 wall = 0;
    qint64 cpu = 0;
};

// Connect, export every row to the file, disconnect.
Timing Export(const bench::Server &s, const QString &file, qint64 &written)
{
    QElapsedTimer timer;
    const qint64 cpu = bench::CpuMs(RUSAGE_SELF);
    timer.start();
    DbConnection connection;
    bench::Configure(connection, s, s.database);
    connection.Connect();
    DbSession session(&connection);
    DbQueryDataSet set(&session);
    set.SetUniDirectional(true);
    set.SetSQL(kSelect);
    set.Open();
    TZorbexASCII csv;
    csv.SetDataSet(&set);
    csv.SetExportType(etCSV);
    csv.SetFileName(file);
    QElapsedTimer events;
    events.start();
    written = 0;
    csv.OnExportedRecord = [&](QObject *, int) {
        ++written;
        if (events.elapsed() >= 50) {
            QCoreApplication::processEvents();
            events.restart();
        }
    };
    csv.Execute();
    set.Close();
    connection.Disconnect();
    return {timer.elapsed(), bench::CpuMs(RUSAGE_SELF) - cpu};
}

Timing Query(bench::Dump &peer, const bench::Server &s, const QString &file)
{
    QElapsedTimer timer;
    const qint64 cpu = bench::CpuMs(RUSAGE_CHILDREN);
    timer.start();
    const qint64 wall = peer.Query(s.database, kSelect, file);
    return {wall, bench::CpuMs(RUSAGE_CHILDREN) - cpu};
}

qint64 Median(const QList<Timing> &runs, qint64 Timing::*field)
{
    return bench::Median(bench::Values(runs, field));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::DataServer s =
        bench::ReadDataArguments(kProgram, app.arguments(), QStringLiteral("export_bench"), [](const QString &, const auto &) {
            return false;
        });
    try {
        if (s.rows > 0) {
            std::printf("filling %s with %lld rows ...\n", qPrintable(s.database), s.rows);
            bench::CreateExportRows(s, s.rows);
        }
        QDir().mkpath(s.out);
        const QString ours = QDir(s.out).filePath(QStringLiteral("export.csv"));
        const QString theirs = QDir(s.out).filePath(QStringLiteral("mariadb.tsv"));
        bench::Dump peer(kProgram, s);

        const long before = bench::PeakKiB();
        qint64 rows = 0;
        // Runs alternate, so that both see the same server state; the first of each warms caches.
        Export(s, ours, rows);
        Query(peer, s, theirs);
        QList<Timing> exported, queried;
        for (int i = 0; i < s.runs; ++i) {
            exported << Export(s, ours, rows);
            queried << Query(peer, s, theirs);
        }
        const qint64 model = Median(exported, &Timing::wall), client = Median(queried, &Timing::wall);
        const qint64 modelCpu = Median(exported, &Timing::cpu), clientCpu = Median(queried, &Timing::cpu);
        std::printf("table export_rows: %lld rows exported\n", rows);
        bench::PrintSpread(bench::Values(exported, &Timing::wall), bench::Values(queried, &Timing::wall));
        std::printf("CSV export:  %6lld ms median of %d (its own processor time %lld ms), %lld bytes\n", model, s.runs,
                    modelCpu, QFileInfo(ours).size());
        std::printf("mariadb -B:  %6lld ms median of %d (its own processor time %lld ms), %lld bytes\n", client, s.runs,
                    clientCpu, QFileInfo(theirs).size());
        std::printf("ratio export/mariadb: %.2f (processor time %.2f)\n", client > 0 ? double(model) / double(client) : 0.0,
                    clientCpu > 0 ? double(modelCpu) / double(clientCpu) : 0.0);
        std::printf("export peak memory: %ld KiB maximum resident set (%ld KiB before the first run)\n", bench::PeakKiB(),
                    before);
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
