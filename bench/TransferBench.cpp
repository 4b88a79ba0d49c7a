// The transfer engine copying a database into an empty one beside `mariadb-dump src | mariadb dst2`,
// both over TCP, timed in one run:
//   transfer_bench --host H --port P --user U --password-file F --database D --out DIR [--runs N]
//                  [--create ROWS] [--block ROWS]
// --create first makes the source anew with ROWS rows over three tables, two views, a stored
// function and a procedure, a trigger and an event (as extract_bench does). The engine runs as the
// wizard sets it up with "Transfer all" (objects and data, foreign-key checks off, blocks of 500 rows
// or those of --block, COMMIT after each), with the wizard's event processing (at most every 20 ms);
// mariadb-dump runs with --routines --events. Both destinations are made empty before each run;
// after the runs each copy's tables are compared with the source's (CHECKSUM TABLE), and its count
// of views, routines, triggers and events too. The engine's peak memory is the process's maximum
// resident set size after the runs, beside the size before the first run.
#include "bench/BenchSupport.h"
#include "editors/wizards/TransferEngine.h"

#include <QApplication>

namespace {

constexpr const char *kProgram = "transfer_bench";

using Settings = bench::BlockDataServer;

Settings ReadArguments(const QStringList &args)
{
    return bench::ReadBlockDataArguments(kProgram, args, QStringLiteral("transfer_bench"));
}

// The database dropped and made empty.
void MakeEmpty(const Settings &s, const QString &name)
{
    DbConnection c;
    bench::Configure(c, s, QString());
    c.Connect();
    DbQuery q(&c.Session());
    q.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(DbQuoteIdentifier(name)));
    q.Execute(QStringLiteral("CREATE DATABASE %1").arg(DbQuoteIdentifier(name)));
}

qint64 Transfer(const Settings &s, const QString &target)
{
    MakeEmpty(s, target);
    QElapsedTimer timer;
    timer.start();
    TMyDatabases list(PublishedObject{});
    TMyDatabase *source = bench::ConnectModel(kProgram, list, s);
    DbConnection destination;
    bench::Configure(destination, s, target);
    DbSession session(&destination);
    session.Connect();

    TTransferEngine engine;
    engine.Source = source;
    engine.Destination = &session;
    TStringList names;
    source->GetTableNames(&names, true);
    engine.TableNames = names.List();
    engine.DataTables = names.List();
    engine.DatabaseObjects = TMyMetaData::TObjects::Write;
    engine.DisableForeignKeyChecks = true;
    engine.CommitAfterBlock = true;
    engine.RecordsInBlock = s.block;
    QElapsedTimer pump;
    engine.OnStatus = [&pump](TTransferEngine::TStage, const QString &, qint64) {
        if (pump.isValid() && pump.elapsed() < 20)
            return;
        QApplication::processEvents();
        pump.start();
    };
    engine.Execute();
    if (engine.Incomplete())
        bench::Fail(kProgram, QStringLiteral("the transfer was incomplete"));
    session.Disconnect();
    destination.Disconnect();
    source->Disconnect();
    return timer.elapsed();
}

// The tables whose checksums differ between the source and the copy, or that the copy lacks; the
// kinds of objects of which the copy holds another number.
QStringList Differences(const Settings &s, const QString &copy)
{
    QStringList out;
    DbConnection c;
    bench::Configure(c, s, QString());
    c.Connect();
    DbQuery tables(&c.Session());
    QStringList names;
    for (tables.Open(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1'"
                                    " AND TABLE_TYPE = 'BASE TABLE'")
                         .arg(s.database));
         !tables.Eof(); tables.Next())
        names << tables.AsString(0);
    tables.Close();
    const auto sum = [&c](const QString &database, const QString &table) {
        DbQuery q(&c.Session(), DbQuery::ErrorMode::Quiet);
        if (!q.Open(QStringLiteral("CHECKSUM TABLE %1.%2 EXTENDED").arg(DbQuoteIdentifier(database), DbQuoteIdentifier(table))))
            return QStringLiteral("<error>");
        return q.Eof() ? QStringLiteral("<none>") : q.AsString(1);
    };
    for (const QString &name : names)
        if (sum(s.database, name) != sum(copy, name) || sum(copy, name).isEmpty())
            out << name;
    const auto count = [&c](const QString &table, const QString &column, const QString &database) {
        DbQuery q(&c.Session());
        q.Open(QStringLiteral("SELECT COUNT(*) FROM information_schema.%1 WHERE %2 = '%3'").arg(table, column, database));
        return q.AsString(0);
    };
    const QStringList kinds[] = {{"VIEWS", "TABLE_SCHEMA"}, {"ROUTINES", "ROUTINE_SCHEMA"},
                                 {"TRIGGERS", "TRIGGER_SCHEMA"}, {"EVENTS", "EVENT_SCHEMA"}};
    for (const QStringList &kind : kinds)
        if (count(kind[0], kind[1], s.database) != count(kind[0], kind[1], copy))
            out << kind[0].toLower();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Settings s = ReadArguments(app.arguments());
    try {
        if (s.rows > 0) {
            std::printf("filling %s with %lld rows ...\n", qPrintable(s.database), s.rows);
            bench::CreateSampleData(s, s.rows, true);
        }
        const QString ours = s.database + QStringLiteral("_copy");
        const QString theirs = s.database + QStringLiteral("_dump");
        bench::Dump peer(kProgram, s);

        const long before = bench::PeakKiB();
        const auto [engine, piped] = bench::AlternateMedians(
            s.runs, [&] { return Transfer(s, ours); },
            [&] {
                MakeEmpty(s, theirs);
                return peer.Pipe(theirs, {QStringLiteral("--routines"), QStringLiteral("--events")});
            });
        const long peak = bench::PeakKiB();
        const QStringList oursDiffer = Differences(s, ours), theirsDiffer = Differences(s, theirs);
        std::printf("database %s: %lld rows\n", qPrintable(s.database), s.rows);
        std::printf("transfer engine:        %6lld ms median of %d\n", engine, s.runs);
        std::printf("mariadb-dump | mariadb: %6lld ms median of %d\n", piped, s.runs);
        std::printf("ratio engine/pipe: %.2f\n", piped > 0 ? double(engine) / double(piped) : 0.0);
        std::printf("engine peak memory: %ld KiB maximum resident set (%ld KiB before the first run)\n", peak, before);
        std::printf("copies equal to the source (CHECKSUM TABLE, objects): engine %s, pipe %s\n",
                    oursDiffer.isEmpty() ? "yes" : qPrintable(QStringLiteral("NO: ") + oursDiffer.join(QLatin1Char(' '))),
                    theirsDiffer.isEmpty() ? "yes" : qPrintable(QStringLiteral("NO: ") + theirsDiffer.join(QLatin1Char(' '))));
        if (!oursDiffer.isEmpty() || !theirsDiffer.isEmpty())
            return 1;
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
