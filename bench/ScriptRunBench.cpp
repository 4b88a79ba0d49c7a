// The script runner loading a script from its file beside `mariadb db < file`, both over TCP, each
// into a fresh database, timed in one run:
//   script_run_bench --host H --port P --user U --password-file F --database D --out DIR [--runs N]
//                    [--create ROWS] [--inserts MB]
// --create first fills the database anew with ROWS rows (numbers, texts with quotes and line
// breaks, BLOBs, NULLs, dates), which `mariadb-dump` then writes to a file. --inserts makes a script
// of single-row INSERTs of about MB megabytes besides, where the cost per statement shows; it is
// also run with the runner's result log on. After the runs the loaded databases are compared by
// checksums. The runner's peak memory is the process's maximum resident set size after the runs
// with the result log off, beside the size before the first run. Both scripts also run through the
// SQL Script window's Execute Script from File on the offscreen platform (result log off), with its
// progress, explorer and repaints.
#include "bench/BenchSupport.h"
#include "shell/CommonFuncs.h"
#include "sql/SQLScriptEngine.h"
#include "sql/SQLScriptF.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr const char *kProgram = "script_run_bench";

struct Settings : bench::DataServer {
    int insertMegabytes = 10;
};

Settings ReadArguments(const QStringList &args)
{
    Settings s;
    static_cast<bench::DataServer &>(s) = bench::ReadDataArguments(
        kProgram, args, QStringLiteral("script_run_bench"), [&s](const QString &a, const std::function<QString()> &value) {
            if (a != QLatin1String("--inserts"))
                return false;
            s.insertMegabytes = value().toInt();
            return true;
        });
    if (!args.contains(QStringLiteral("--runs")))
        s.runs = 3;
    return s;
}

bench::Server Target(const Settings &s, const char *suffix)
{
    bench::Server t = s;
    t.database = s.database + QLatin1String(suffix);
    return t;
}

// A script of single-row INSERTs of about the size: texts with quotes, backslashes and line breaks,
// NULLs, dates.
void WriteInserts(const QString &file, qint64 bytes)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        bench::Fail(kProgram, QStringLiteral("cannot write %1").arg(file));
    out.write("DROP TABLE IF EXISTS singles;\n"
              "CREATE TABLE singles (id INT NOT NULL PRIMARY KEY, t VARCHAR(100), n DECIMAL(10,2), d DATE) ENGINE=InnoDB;\n");
    for (qint64 i = 1; out.pos() < bytes; ++i) {
        const QByteArray row =
            QStringLiteral("INSERT INTO singles VALUES (%1, 'row %1 said \"it''s\"\\n\\\\done', %2, %3);\n")
                .arg(i)
                .arg(i % 7 == 0 ? QStringLiteral("NULL") : QString::number(double(i) / 8, 'f', 2))
                .arg(i % 5 == 0 ? QStringLiteral("NULL") : QStringLiteral("'2020-01-01' + INTERVAL %1 DAY").arg(i % 3000))
                .toUtf8();
        out.write(row);
    }
    if (!out.commit())
        bench::Fail(kProgram, QStringLiteral("cannot write %1").arg(file));
}

// Milliseconds of one load: wall time, and processor time (user and system) of the loader.
struct Timing {
    qint64 wall = 0;
    qint64 cpu = 0;
};

using bench::CpuMs;

// A run through the script engine from the file, into a fresh database. With log, the result log
// goes into a text as the window's memo would take it.
Timing RunEngine(const bench::Server &target, const QString &file, bool log)
{
    { bench::FreshDatabase fresh(target); }
    DbConnection connection;
    bench::Configure(connection, target, target.database);
    DbSession session(&connection);
    TSQLScriptEngine engine;
    QString memo;
    int statements = 0;
    engine.OnStatus = [&](const QString &) { ++statements; };
    engine.ResultLogEnabled = log;
    engine.OnResultLog = [&](const QString &lines) {
        memo += lines;
        memo += QLatin1Char('\n');
    };
    QElapsedTimer timer;
    const qint64 cpu = CpuMs(RUSAGE_SELF);
    timer.start();
    engine.ExecuteScriptFile(session, file);
    const Timing t{timer.elapsed(), CpuMs(RUSAGE_SELF) - cpu};
    if (!engine.Messages().empty())
        bench::Fail(kProgram, QStringLiteral("statement %1 of %2 failed: %3")
                                  .arg(engine.Messages().front().StatementNumber)
                                  .arg(file, engine.Messages().front().Message));
    return t;
}

// The same run through the SQL Script window, from the file, on the bare server with the target's
// database.
Timing RunWindow(const bench::Server &target, const QString &file)
{
    { bench::FreshDatabase fresh(target); }
    TfmSQLScript *window = CreateForm<TfmSQLScript>();
    window->show();
    bench::Configure(window->dbScript, target, target.database);
    window->dbScript.SetLoginPrompt(false);
    QElapsedTimer timer;
    const qint64 cpu = CpuMs(RUSAGE_SELF);
    timer.start();
    window->RunScriptFile(file);
    const Timing t{timer.elapsed(), CpuMs(RUSAGE_SELF) - cpu};
    const std::vector<TScriptMessage> &messages = window->Engine.Messages();
    if (!messages.empty())
        bench::Fail(kProgram, QStringLiteral("window: statement %1 of %2 failed: %3")
                                  .arg(messages.front().StatementNumber)
                                  .arg(file, messages.front().Message));
    delete window;
    return t;
}

Timing RunClient(bench::Dump &peer, const bench::Server &target, const QString &file)
{
    { bench::FreshDatabase fresh(target); }
    const qint64 cpu = CpuMs(RUSAGE_CHILDREN);
    const qint64 wall = peer.Load(target.database, file);
    return {wall, CpuMs(RUSAGE_CHILDREN) - cpu};
}

// "table checksum" of every table of the database, by name.
QStringList Checksums(const bench::Server &s, const QString &database)
{
    DbConnection connection;
    bench::Configure(connection, s, database);
    connection.Connect();
    QStringList tables, out;
    {
        DbQuery q(&connection.Session());
        q.Open(QStringLiteral("SHOW TABLES"));
        for (; !q.Eof(); q.Next())
            tables << q.AsString(0);
    }
    tables.sort();
    for (const QString &t : tables) {
        DbQuery q(&connection.Session());
        q.Open(QStringLiteral("CHECKSUM TABLE %1").arg(DbQuoteIdentifier(t)));
        out << t + QLatin1Char(' ') + q.AsString(1);
    }
    return out;
}

void Compare(const Settings &s, const QString &what, const QString &a, const QString &b)
{
    const QStringList x = Checksums(s, a), y = Checksums(s, b);
    if (x != y || x.isEmpty())
        bench::Fail(kProgram, QStringLiteral("%1: %2 and %3 differ:\n%4\n%5").arg(what, a, b, x.join(QLatin1Char('\n')), y.join(QLatin1Char('\n'))));
}

qint64 Median(const QList<Timing> &runs, qint64 Timing::*field)
{
    return bench::Median(bench::Values(runs, field));
}

void Report(const char *what, const QString &file, const QList<Timing> &engine, const QList<Timing> &client, int runs)
{
    const qint64 ours = Median(engine, &Timing::wall), theirs = Median(client, &Timing::wall);
    std::printf("%s (%lld bytes), medians of %d:\n", what, QFileInfo(file).size(), runs);
    std::printf("  runner from the file: %7lld ms (its own processor time %lld ms)\n", ours, Median(engine, &Timing::cpu));
    std::printf("  mariadb db < file:    %7lld ms (its own processor time %lld ms)\n", theirs, Median(client, &Timing::cpu));
    std::printf("  ratio runner/mariadb: %.3f\n", theirs > 0 ? double(ours) / double(theirs) : 0.0);
    bench::PrintSpread(bench::Values(engine, &Timing::wall), bench::Values(client, &Timing::wall));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window reads its stored state from a registry of the run's own.
    QTemporaryDir registry;
    qputenv("TIDEWELL_REGISTRY", registry.filePath(QStringLiteral("registry.db")).toLocal8Bit());
    QApplication app(argc, argv);
    CreateAppSettings();
    const Settings s = ReadArguments(app.arguments());
    try {
        if (s.rows > 0) {
            std::printf("filling %s with %lld rows ...\n", qPrintable(s.database), s.rows);
            bench::CreateSampleData(s, s.rows);
        }
        QDir().mkpath(s.out);
        const QString dumpFile = QDir(s.out).filePath(QStringLiteral("dump.sql"));
        const QString insertFile = QDir(s.out).filePath(QStringLiteral("inserts.sql"));
        bench::Dump peer(kProgram, s);
        peer.Run({}, dumpFile);
        WriteInserts(insertFile, qint64(s.insertMegabytes) << 20);

        const bench::Server ours = Target(s, "_runner"), theirs = Target(s, "_client");
        const long before = bench::PeakKiB();
        QList<Timing> dumpEngine, dumpClient, insertEngine, insertClient, insertLogged, dumpWindow, insertWindow;
        // Runs alternate, each loader first in every other run, so that both see the same server
        // state (the server still writes out the load before).
        for (int i = 0; i < s.runs; ++i) {
            if (i % 2)
                dumpClient << RunClient(peer, theirs, dumpFile);
            dumpEngine << RunEngine(ours, dumpFile, false);
            if (!(i % 2))
                dumpClient << RunClient(peer, theirs, dumpFile);
        }
        Compare(s, QStringLiteral("the dump"), s.database, ours.database);
        Compare(s, QStringLiteral("the dump"), ours.database, theirs.database);
        for (int i = 0; i < s.runs; ++i) {
            if (i % 2)
                insertClient << RunClient(peer, theirs, insertFile);
            insertEngine << RunEngine(ours, insertFile, false);
            if (!(i % 2))
                insertClient << RunClient(peer, theirs, insertFile);
        }
        Compare(s, QStringLiteral("the INSERT script"), ours.database, theirs.database);
        const long peak = bench::PeakKiB();
        const bench::Server window = Target(s, "_window");
        for (int i = 0; i < s.runs; ++i)
            dumpWindow << RunWindow(window, dumpFile);
        Compare(s, QStringLiteral("the dump through the window"), s.database, window.database);
        for (int i = 0; i < s.runs; ++i)
            insertWindow << RunWindow(window, insertFile);
        // The log's text is held as the window's memo would hold it, so it comes after the peak.
        for (int i = 0; i < s.runs; ++i)
            insertLogged << RunEngine(ours, insertFile, true);

        Report("mariadb-dump file", dumpFile, dumpEngine, dumpClient, s.runs);
        Report("single-row INSERT script", insertFile, insertEngine, insertClient, s.runs);
        const qint64 logged = Median(insertLogged, &Timing::wall), client = Median(insertClient, &Timing::wall);
        std::printf("  runner, result log on: %6lld ms (its own processor time %lld ms; ratio %.3f)\n", logged,
                    Median(insertLogged, &Timing::cpu), client > 0 ? double(logged) / double(client) : 0.0);
        for (const auto &[what, runs, client] : {std::tuple{"mariadb-dump file", &dumpWindow, &dumpClient},
                                                 std::tuple{"single-row INSERT script", &insertWindow, &insertClient}}) {
            const qint64 ours = Median(*runs, &Timing::wall), theirs = Median(*client, &Timing::wall);
            std::printf("%s through the SQL Script window: %lld ms (ratio %.3f)\n", what, ours,
                        theirs > 0 ? double(ours) / double(theirs) : 0.0);
        }
        std::printf("runner peak memory: %ld KiB maximum resident set (%ld KiB before the first run)\n", peak, before);
        for (const bench::Server &t : {ours, theirs, window}) {
            bench::FreshDatabase drop(t);
            drop.Execute(QStringLiteral("DROP DATABASE %1").arg(DbQuoteIdentifier(t.database)));
        }
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
