// The Load Data service with a local file beside `mariadb-import --local` of the same file into an
// identical empty table, both over TCP, timed in one run:
//   load_data_bench --host H --port P --user U --password-file F --database D --out DIR
//                   [--create ROWS] [--runs N]
// The database is made anew with the empty table load_rows, and DIR/load_rows.csv is written with
// ROWS rows (2,000,000 unless given): numbers, dates, texts with quotes and tabs, \N for NULL. The
// table is emptied before every run of either side (not timed).
#include "bench/BenchSupport.h"
#include "editors/MySQLServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

namespace {

constexpr const char *kProgram = "load_data_bench";
const QString kTable = QStringLiteral("load_rows");
const QStringList kColumns{"id", "a", "amount", "made", "title", "note"};

void CreateTable(const bench::Server &s)
{
    bench::FreshDatabase db(s);
    db.Execute(QStringLiteral("CREATE TABLE %1 (id INT NOT NULL PRIMARY KEY, a INT NOT NULL, amount DECIMAL(12,2),"
                              " made DATE, title VARCHAR(100) NOT NULL, note VARCHAR(50) NULL) ENGINE=InnoDB")
                   .arg(kTable));
}

QString WriteCsv(const QString &dir, qint64 rows)
{
    const QString path = QDir(dir).filePath(kTable + QStringLiteral(".csv"));
    bench::WriteRows(kProgram, path, rows, [](QByteArray &block, qint64 i) {
        const int day = int(i % 9000);
        const QDate date = QDate(2000, 1, 1).addDays(day);
        block += QByteArray::number(i) + ',' + QByteArray::number(i % 1000 - 500) + ',' +
                 QByteArray::number(double(i) / 7.0, 'f', 2) + ',' + date.toString(Qt::ISODate).toLatin1() +
                 ",\"Title " + QByteArray::number(i) + " said \\\"it's\\\"\tand went\"," +
                 (i % 4 == 0 ? QByteArray("\\N") : QByteArray("n") + QByteArray::number(i)) + '\n';
    });
    return path;
}

void Empty(const bench::Server &s)
{
    bench::Ask(s, QStringLiteral("TRUNCATE TABLE %1").arg(kTable));
}

qint64 Count(const bench::Server &s)
{
    return bench::Ask(s, QStringLiteral("SELECT COUNT(*) FROM %1").arg(kTable)).toLongLong();
}

// One run of the service as the wizard runs it: a session of its own that may send this file only.
qint64 ServiceRun(const bench::Server &s, const QString &path, int *failures)
{
    Empty(s);
    DbConnection connection;
    bench::Configure(connection, s, s.database);
    DbSession session(&connection);
    TMyLoadDataService service;
    service.Tables = QStringList{kTable};
    service.SetFileName(path);
    service.Local = true;
    service.Fields.TerminatedBy = QStringLiteral(",");
    service.Fields.EnclosedBy = QStringLiteral("\"");
    service.Fields.Optionally = true;
    service.Fields.Columns = kColumns;
    service.SetConnection(&connection);
    service.SetTransaction(&session);
    service.DisconnectAfterRun = true;
    service.OnMessage = [failures](TMyBaseService *, const QString &msg) {
        if (msg.startsWith(QLatin1String("Failed"))) {
            ++*failures;
            std::fprintf(stderr, "%s\n", qPrintable(msg));
        }
    };
    QElapsedTimer timer;
    timer.start();
    service.Run();
    return timer.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::DataServer s = bench::ReadDataArguments(
        kProgram, app.arguments(), QStringLiteral("tidewell_load_data_bench"),
        [](const QString &, const std::function<QString()> &) { return false; });
    const qint64 rows = s.rows > 0 ? s.rows : 2000000;
    try {
        QDir().mkpath(s.out);
        std::printf("writing %lld rows ...\n", qlonglong(rows));
        CreateTable(s);
        const QString path = WriteCsv(s.out, rows);
        std::printf("file %s: %lld bytes\n", qPrintable(path), qlonglong(QFileInfo(path).size()));

        bench::Dump peer(kProgram, s);
        const QStringList peerArgs{QStringLiteral("--local"), QStringLiteral("--fields-terminated-by=,"),
                                   QStringLiteral("--fields-optionally-enclosed-by=\""),
                                   QStringLiteral("--columns=") + kColumns.join(QLatin1Char(',')), s.database, path};
        int failures = 0;
        qint64 ourRows = 0, theirRows = 0;
        const auto [a, b] = bench::AlternateMedians(
            s.runs,
            [&] {
                const qint64 ms = ServiceRun(s, path, &failures);
                ourRows = Count(s);
                return ms;
            },
            [&] {
                Empty(s);
                const qint64 ms = peer.Client(QStringLiteral("mariadb-import"), peerArgs);
                theirRows = Count(s);
                return ms;
            });
        if (ourRows != rows || theirRows != rows)
            bench::Fail(kProgram, QStringLiteral("rows loaded: service %1, mariadb-import %2, file %3")
                                      .arg(ourRows)
                                      .arg(theirRows)
                                      .arg(rows));
        std::printf("load data service %6lld ms, mariadb-import --local %6lld ms (median of %d): ratio %.2f%s\n", a, b,
                    s.runs, b > 0 ? double(a) / double(b) : 0.0,
                    failures ? qPrintable(QStringLiteral(" (%1 failure lines)").arg(failures)) : "");
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
