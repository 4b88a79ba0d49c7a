// The data view on big tables, offscreen:
//   data_view_bench --host H --port P --user U --password-file F [--database D] --out DIR
//                   [--create ROWS] [--small ROWS] [--runs N]
// With --create the database is filled anew: table `big` of ROWS rows (numbers, texts, a date,
// NULLs) and `small` of --small rows (100,000 by default). Then, each measurement in a process of
// its own (the program runs itself with --mode) so that peak memory is the measurement's alone:
//  (a) table mode with the default settings: milliseconds from OpenData to the first rows painted,
//      beside `mariadb -e 'SELECT COUNT(*) FROM t; SELECT * FROM t LIMIT 0, 1000'` (the same work
//      in the same order); then the last page and the first again, with the peak memory for `big`
//      and for `small` (one page each: they should be alike);
//  (b) the SelectAll grid setting, which reads every row: open and scroll the grid to the last
//      row; milliseconds and peak memory beside `mariadb -e 'SELECT * FROM t' > /dev/null`, which
//      holds the whole result too.
// Goals: (a) at most 2x the client's time; (b) memory at most 2x the client's.
#include "BenchSupport.h"

#include "model/MySQLRepository.h"
#include "shell/CommonFuncs.h"
#include "shell/OptClasses.h"
#include "sql/DataFm.h"

#include <QApplication>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>

namespace {

const char *const kProgram = "data_view_bench";

struct Options {
    bench::DataServer server;
    QString mode;
    QString table = QStringLiteral("big");
    qint64 small = 100000;
};

void CreateTables(const bench::Server &s, qint64 rows, qint64 small)
{
    bench::FreshDatabase db(s);
    const auto make = [&db](const QString &name, qint64 count) {
        db.Execute(QStringLiteral("CREATE TABLE %1 (id INT NOT NULL PRIMARY KEY, amount DECIMAL(12,2), ratio DOUBLE,"
                                  " name VARCHAR(60) NOT NULL, note VARCHAR(100) NULL, born DATE, counter BIGINT NULL)"
                                  " ENGINE=InnoDB")
                       .arg(name));
        db.Execute(QStringLiteral("INSERT INTO %1 SELECT seq, seq / 7, seq / 3.0, CONCAT('Name number ', seq),"
                                  " IF(MOD(seq, 4) = 0, NULL, CONCAT('note ', REPEAT('x', MOD(seq, 40)))),"
                                  " '1990-01-01' + INTERVAL MOD(seq, 12000) DAY, IF(MOD(seq, 3) = 0, NULL, seq * 31)"
                                  " FROM seq_1_to_%2")
                       .arg(name)
                       .arg(count));
    };
    make(QStringLiteral("big"), rows);
    make(QStringLiteral("small"), small);
}

struct Measured {
    qint64 openMs = 0;
    qint64 pagesMs = 0;
    long peakKiB = 0;
    long baseKiB = 0;
    int fetched = 0;
};

// One measurement in this process: opens the table in a data view and paints it.
Measured Measure(const Options &o)
{
    TAppSettings &settings = AppSettings();
    settings.SetLimitRecords(1000);
    settings.SetDoNotRecCount(false);
    settings.SetSelectAll(o.mode == QLatin1String("all"));
    TMyRepository repository;
    TMyDatabase *database = repository.AddDatabase();
    bench::Configure(*database, o.server, o.server.database);
    if (!database->Connect())
        bench::Fail(kProgram, QStringLiteral("the database did not connect"));

    TDataFrame *frame = nullptr;
    CreateDataFrame(frame, nullptr, nullptr, true, database);
    frame->resize(1000, 700);
    frame->show();
    QCoreApplication::processEvents();
    frame->SetTableName(o.table);
    Measured m;
    m.baseKiB = bench::PeakKiB();
    QElapsedTimer t;
    t.start();
    frame->OpenData();
    if (o.mode == QLatin1String("all")) {
        frame->dgData->scrollToBottom();
        frame->dgData->verticalScrollBar()->setValue(frame->dgData->verticalScrollBar()->maximum());
    }
    frame->dgData->viewport()->repaint();
    m.openMs = t.elapsed();
    m.fetched = frame->FetchedCount();
    if (o.mode == QLatin1String("page")) {
        t.restart();
        frame->sbLastClick();
        frame->dgData->viewport()->repaint();
        frame->sbFirstClick();
        frame->dgData->viewport()->repaint();
        m.pagesMs = t.elapsed();
    }
    m.peakKiB = bench::PeakKiB();
    FreeDataFrame(frame);
    return m;
}

// Runs this program for one measurement and reads its answer line.
Measured RunChild(const QString &mode, const QString &table)
{
    QStringList args = QCoreApplication::arguments().mid(1);
    // --create is for the parent only.
    const qsizetype create = args.indexOf(QStringLiteral("--create"));
    if (create >= 0)
        args.remove(create, 2);
    args << QStringLiteral("--mode") << mode << QStringLiteral("--table") << table;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(3600000) || child.exitCode() != 0)
        bench::Fail(kProgram, QStringLiteral("the %1 measurement failed").arg(mode));
    const QStringList f = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (f.size() != 5)
        bench::Fail(kProgram, QStringLiteral("the %1 measurement answered nothing").arg(mode));
    Measured m;
    m.openMs = f[0].toLongLong();
    m.pagesMs = f[1].toLongLong();
    m.peakKiB = f[2].toLong();
    m.baseKiB = f[3].toLong();
    m.fetched = f[4].toInt();
    return m;
}

// Peak memory of the largest child this process waited for.
long ChildPeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options o;
    o.server = bench::ReadDataArguments(kProgram, app.arguments(), QStringLiteral("tidewell_view_bench"),
                                        [&o](const QString &a, const std::function<QString()> &value) {
                                            if (a == QLatin1String("--mode"))
                                                o.mode = value();
                                            else if (a == QLatin1String("--table"))
                                                o.table = value();
                                            else if (a == QLatin1String("--small"))
                                                o.small = value().toLongLong();
                                            else
                                                return false;
                                            return true;
                                        });
    if (o.mode == QLatin1String("client")) {
        // The client as this process's only child, so that the children's peak is its own.
        bench::Dump client(kProgram, o.server);
        const qint64 ms = client.Query(o.server.database, QStringLiteral("SELECT * FROM %1").arg(o.table),
                                       QStringLiteral("/dev/null"));
        std::printf("%lld 0 %ld 0 0\n", qint64(ms), ChildPeakKiB());
        return 0;
    }
    if (!o.mode.isEmpty()) {
        const Measured m = Measure(o);
        std::printf("%lld %lld %ld %ld %d\n", qint64(m.openMs), qint64(m.pagesMs), m.peakKiB, m.baseKiB, m.fetched);
        return 0;
    }

    if (o.server.rows > 0) {
        std::printf("creating big (%lld rows) and small (%lld rows)...\n", qint64(o.server.rows), qint64(o.small));
        std::fflush(stdout);
        CreateTables(o.server, o.server.rows, o.small);
    }
    bench::Dump client(kProgram, o.server);
    const QString devNull = QStringLiteral("/dev/null");

    // (a) the first page, by the view and by the client.
    QList<qint64> view, peer;
    Measured page, smallPage;
    for (int run = 0; run < o.server.runs; ++run) {
        page = RunChild(QStringLiteral("page"), QStringLiteral("big"));
        view << page.openMs;
        peer << client.Query(o.server.database, QStringLiteral("SELECT COUNT(*) FROM big; SELECT * FROM big LIMIT 0, 1000"),
                             devNull);
    }
    smallPage = RunChild(QStringLiteral("page"), QStringLiteral("small"));
    const qint64 viewMs = bench::Median(view), peerMs = bench::Median(peer);
    bench::PrintSpread(view, peer);
    std::printf("(a) table mode, first page of big (%d rows shown): view %lld ms, mariadb %lld ms, ratio %.2f (goal <= 2)\n",
                page.fetched, viewMs, peerMs, double(viewMs) / double(std::max<qint64>(peerMs, 1)));
    std::printf("    last page and back: %lld ms; peak memory above start: big %ld KiB, small %ld KiB "
                "(peak %ld / %ld KiB)\n",
                page.pagesMs, page.peakKiB - page.baseKiB, smallPage.peakKiB - smallPage.baseKiB, page.peakKiB,
                smallPage.peakKiB);

    // (b) every row, by the view and by the client (each in a process of its own).
    const Measured all = RunChild(QStringLiteral("all"), QStringLiteral("big"));
    const Measured peerAll = RunChild(QStringLiteral("client"), QStringLiteral("big"));
    std::printf("(b) SelectAll, open and scroll to the last of %d rows: view %lld ms, peak %ld KiB (%ld above start);"
                " mariadb %lld ms, peak %ld KiB; memory ratio %.2f (goal <= 2)\n",
                all.fetched, all.openMs, all.peakKiB, all.peakKiB - all.baseKiB, peerAll.openMs, peerAll.peakKiB,
                double(all.peakKiB) / double(std::max(peerAll.peakKiB, 1L)));
    return 0;
}
