// Insert All of a CSV file into a server table through the import component's data-set
// destination, beside `mariadb --local-infile=1` running LOAD DATA LOCAL INFILE of the same file,
// both over TCP, in one run:
//   import_bench --host H --port P --user U --password-file F --database D --out DIR
//                [--create ROWS] [--runs N]
// The database is made anew with the empty InnoDB table import_rows, and DIR/import_rows.csv is
// written with ROWS rows (1,000,000 unless given): integers, texts with commas, quotes and line
// breaks, decimals and dates. The import commits every 100 rows and then reopens its data set with
// LIMIT 0, as the table's import wizard does. Prints both times, their ratio, the importer's peak
// RSS after 100,000 rows and at the end, and whether both tables hold the same rows.
#include "bench/ImportRows.h"

#include <QCoreApplication>

using namespace importbench;

namespace {
constexpr const char *kProgram = "import_bench";
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::DataServer s = bench::ReadDataArguments(
        kProgram, app.arguments(), QStringLiteral("tidewell_import_bench"),
        [](const QString &, const std::function<QString()> &) { return false; });
    const qint64 rows = s.rows > 0 ? s.rows : 1000000;
    try {
        QDir().mkpath(s.out);
        CreateTable(s);
        const QString path = WriteCsv(kProgram, s.out, rows);
        std::printf("file %s: %lld rows, %.1f MB\n", qPrintable(path), qlonglong(rows),
                    double(QFileInfo(path).size()) / 1e6);

        bench::Dump peer(kProgram, s);
        const QStringList peerArgs = LoadDataArguments(s, path);

        QList<qint64> ours, theirs;
        Figures first;
        QString ourSum, theirSum;
        for (int run = 0; run < s.runs; ++run) {
            const Figures f = ImportRun(kProgram, s, path, rows);
            if (run == 0)
                first = f;
            ours << f.ms;
            ourSum = bench::Ask(s, QStringLiteral("CHECKSUM TABLE %1").arg(kTable));
            bench::Ask(s, QStringLiteral("TRUNCATE TABLE %1").arg(kTable));
            theirs << peer.Client(QStringLiteral("mariadb"), peerArgs);
            theirSum = bench::Ask(s, QStringLiteral("CHECKSUM TABLE %1").arg(kTable));
            const qint64 count = bench::Ask(s, QStringLiteral("SELECT COUNT(*) FROM %1").arg(kTable)).toLongLong();
            if (count != rows)
                bench::Fail(kProgram, QStringLiteral("LOAD DATA loaded %1 rows of %2").arg(count).arg(rows));
        }
        const qint64 a = bench::Median(ours), b = bench::Median(theirs);
        bench::PrintSpread(ours, theirs);
        std::printf("import Insert All %6lld ms, LOAD DATA LOCAL INFILE %6lld ms (median of %d): ratio %.2f (goal <= 3)\n",
                    a, b, s.runs, b > 0 ? double(a) / double(b) : 0.0);
        std::printf("importer peak RSS: %.1f MB after 100,000 rows, %.1f MB after %lld rows\n",
                    double(first.rssAt100k) / 1024.0, double(first.rssAtEnd) / 1024.0, qlonglong(rows));
        std::printf("same rows in both tables: %s\n", ourSum == theirSum ? "yes" : "NO");
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
