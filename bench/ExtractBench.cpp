// The extractor writing a database's definitions and rows to a file beside `mariadb-dump` of the
// same database into a file, both over TCP, timed in one run:
//   extract_bench --host H --port P --user U --password-file F --database D --out DIR [--runs N]
//                 [--create ROWS] [--block ROWS]
// --create first makes the database anew with ROWS rows over three tables: numbers, dates and
// NULLs; texts with quotes, backslashes and line breaks; BLOBs with a foreign key to the first.
// The database also holds two views, a stored function and a procedure, a trigger and an event,
// which both write (mariadb-dump with --routines --events). The extractor runs as the extract
// wizard sets it up with "Extract all" (comments, DROP statements, foreign-key checks off, blocks of
// 500 rows, or those of --block, with COMMIT). Its peak memory is the process's maximum resident set size
// after the runs, beside the size before the first run. A third run goes through the progress
// handlers of the Extract Metadata wizard (shown offscreen), which keep its window alive. Both files
// are on the disk when their time ends (mariadb-dump's flushed after it, as the extractor flushes
// its own before it takes its name).
#include "bench/BenchSupport.h"
#include "editors/wizards/ExtractMetaF.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr const char *kProgram = "extract_bench";

using Settings = bench::BlockDataServer;

Settings ReadArguments(const QStringList &args)
{
    return bench::ReadBlockDataArguments(kProgram, args, QStringLiteral("extract_bench"));
}

// Connect, write every table's definition and rows into the file, disconnect; with a wizard, its
// progress handlers see every object and row.
qint64 Extract(const Settings &s, const QString &file, TfmExtractMeta *wizard = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    TMyDatabases list(PublishedObject{});
    TMyDatabase *db = bench::ConnectModel(kProgram, list, s);
    TMyMetaData meta;
    meta.Database = db;
    TStringList names;
    db->GetTableNames(&names, true);
    meta.TableNames().Assign(&names);
    for (const QString &name : names.List())
        meta.DataTables().Add()->TableName = name;
    meta.DatabaseObjects = TMyMetaData::TObjects::Write;
    meta.DropObjects = true;
    meta.DisableForeignKeyChecks = true;
    meta.BlockSize = s.block;
    meta.AddCommit = true;
    if (wizard) {
        meta.OnProgress = [wizard](TMyMetaData *, const QString &name, bool &abort) {
            wizard->ExtractMetadataProgress(name, abort);
        };
        meta.OnDataProgress = [wizard](TMyMetaData *, const QString &name, qint64 row, bool &abort) {
            wizard->ExtractDataProgress(name, row, abort);
        };
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        bench::Fail(kProgram, QStringLiteral("cannot write %1").arg(file));
    meta.WriteScript(&out);
    if (!out.commit())
        bench::Fail(kProgram, QStringLiteral("cannot write %1").arg(file));
    if (!meta.LeftOut().isEmpty())
        bench::Fail(kProgram, QStringLiteral("the extract left out %1").arg(meta.LeftOut().first().Name));
    db->Disconnect();
    return timer.elapsed();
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
        QDir().mkpath(s.out);
        const QString ours = QDir(s.out).filePath(QStringLiteral("extract.sql"));
        const QString theirs = QDir(s.out).filePath(QStringLiteral("dump.sql"));
        bench::Dump peer(kProgram, s);
        const QStringList objects{QStringLiteral("--routines"), QStringLiteral("--events")};

        const long before = bench::PeakKiB();
        const auto [model, dumped] = bench::AlternateMedians(
            s.runs, [&] { return Extract(s, ours); }, [&] { return peer.Run(objects, theirs); });
        TfmExtractMeta wizard;
        wizard.Create();
        wizard.show();
        const auto [handled, dumpedAgain] = bench::AlternateMedians(
            s.runs, [&] { return Extract(s, ours, &wizard); }, [&] { return peer.Run(objects, theirs); });
        std::printf("database %s: %lld rows\n", qPrintable(s.database), s.rows);
        std::printf("extractor:    %6lld ms median of %d, %lld bytes\n", model, s.runs, QFileInfo(ours).size());
        std::printf("mariadb-dump: %6lld ms median of %d, %lld bytes\n", dumped, s.runs, QFileInfo(theirs).size());
        std::printf("ratio extractor/dump: %.2f\n", dumped > 0 ? double(model) / double(dumped) : 0.0);
        std::printf("wizard:       %6lld ms median of %d (mariadb-dump %lld ms beside it)\n", handled, s.runs, dumpedAgain);
        std::printf("ratio wizard/dump: %.2f\n", dumpedAgain > 0 ? double(handled) / double(dumpedAgain) : 0.0);
        std::printf("extractor peak memory: %ld KiB maximum resident set (%ld KiB before the first run)\n", bench::PeakKiB(),
                    before);
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
