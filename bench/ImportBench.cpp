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
#include "bench/BenchSupport.h"
#include "import/Zorbin2ASCII.h"
#include "platform/db/DbQueryDataSet.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QSaveFile>

namespace {

constexpr const char *kProgram = "import_bench";
const QString kTable = QStringLiteral("import_rows");

void CreateTable(const bench::Server &s)
{
    bench::FreshDatabase db(s);
    db.Execute(QStringLiteral("CREATE TABLE %1 (id INT NOT NULL PRIMARY KEY, qty INT, note VARCHAR(100),"
                              " amount DECIMAL(12,2), made DATE) ENGINE=InnoDB")
                   .arg(kTable));
}

QString WriteCsv(const QString &dir, qint64 rows)
{
    const QString path = QDir(dir).filePath(kTable + QStringLiteral(".csv"));
    bench::WriteRows(kProgram, path, rows, [](QByteArray &block, qint64 i) {
        const QDate date = QDate(2000, 1, 1).addDays(int(i % 9000));
        block += QByteArray::number(i) + ',' + QByteArray::number(i % 1000 - 500) + ",\"Note " + QByteArray::number(i) +
                 ", said \"\"hi\"\"\nline 2\"," + QByteArray::number(double(i) / 7.0, 'f', 2) + ',' +
                 date.toString(Qt::ISODate).toLatin1() + '\n';
    });
    return path;
}

struct Figures {
    qint64 ms = 0;
    long rssAt100k = 0;
    long rssAtEnd = 0;
};

Figures ImportRun(const bench::Server &s, const QString &path, qint64 rows)
{
    bench::Ask(s, QStringLiteral("TRUNCATE TABLE %1").arg(kTable));
    DbConnection connection;
    bench::Configure(connection, s, s.database);
    connection.SetClientFlag(dbcfConnectWithDb, true);
    DbSession session(&connection);
    session.SetTransactSafe(true);
    session.SetAutoCommit(false);
    DbQueryDataSet set(&session);
    set.SetSQL(QStringLiteral("SELECT * FROM %1").arg(DbQuoteIdentifier(kTable)));
    set.Open();

    TZorbin2ASCII import;
    import.SetFileName(path);
    import.SetComma(QLatin1Char(','));
    import.SetQuote(QLatin1Char('"'));
    const QStringList columns{"id", "qty", "note", "amount", "made"};
    for (int i = 0; i < columns.size(); ++i)
        import.Map().Add(QStringLiteral("%1=%2").arg(columns[i]).arg(i + 1));
    import.Formats().SetDecimalSeparator(QLatin1Char('.'));
    import.Formats().SetThousandSeparator(QLatin1Char(' '));
    import.Formats().SetShortDateFormat(QStringLiteral("yyyy-MM-dd"));
    import.Formats().SetDateSeparator(QLatin1Char('-'));
    import.SetDataSet(&set);
    import.SetImportMode(zimInsertAll);
    import.SetCommitRecCount(100);
    import.OnNeedCommit = [&](TZorbin2 *) {
        session.Commit();
        set.Close();
        set.SetSQL(QStringLiteral("SELECT * FROM %1 LIMIT 0;").arg(DbQuoteIdentifier(kTable)));
        set.Open();
    };
    Figures f;
    import.OnImportRecord = [&](TZorbin2 *Sender) {
        if (Sender->ImportedCount() == 100000)
            f.rssAt100k = bench::PeakKiB();
    };
    QElapsedTimer timer;
    timer.start();
    import.Execute();
    f.ms = timer.elapsed();
    f.rssAtEnd = bench::PeakKiB();
    if (import.ErrorCount() != 0 || import.ImportedCount() != rows)
        bench::Fail(kProgram, QStringLiteral("imported %1 rows, %2 failed").arg(import.ImportedCount()).arg(import.ErrorCount()));
    return f;
}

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
        const QString path = WriteCsv(s.out, rows);
        std::printf("file %s: %lld rows, %.1f MB\n", qPrintable(path), qlonglong(rows),
                    double(QFileInfo(path).size()) / 1e6);

        bench::Dump peer(kProgram, s);
        QString quoted = path;
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        const QStringList peerArgs{
            QStringLiteral("--local-infile=1"), s.database, QStringLiteral("-e"),
            QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE %2 CHARACTER SET utf8mb4 FIELDS TERMINATED BY ','"
                           " OPTIONALLY ENCLOSED BY '\"' ESCAPED BY '' LINES TERMINATED BY '\\n'"
                           " (id, qty, note, amount, made)")
                .arg(quoted, kTable)};

        QList<qint64> ours, theirs;
        Figures first;
        QString ourSum, theirSum;
        for (int run = 0; run < s.runs; ++run) {
            const Figures f = ImportRun(s, path, rows);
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
