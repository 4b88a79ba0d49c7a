// The SQL Script window opening a big script file, offscreen, no server:
//   script_load_bench [--megabytes N] [--passes N]
// Writes a script of single-row INSERTs of about N MB (default 166, an extract of a big table), then
// times
//  - Open: the window's load of the file, with its parse and its script explorer;
//  - the window going idle afterwards: one pass of the commands' enabled states, which the program
//    makes each time its event loop waits, so its cost is what an open window costs a core while it
//    is merely shown (median of N passes);
// and prints the process's peak memory.
#include "bench/BenchSupport.h"
#include "platform/bars/ActionList.h"
#include "shell/CommonFuncs.h"
#include "sql/SQLScriptF.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr const char *kProgram = "script_load_bench";

void WriteInserts(const QString &File, qint64 Bytes)
{
    QSaveFile out(File);
    if (!out.open(QIODevice::WriteOnly))
        bench::Fail(kProgram, QStringLiteral("cannot write %1").arg(File));
    out.write("CREATE TABLE IF NOT EXISTS big (id INT PRIMARY KEY, name VARCHAR(100), note TEXT);\n");
    for (qint64 i = 0; out.pos() < Bytes; ++i)
        out.write(QStringLiteral("INSERT INTO `big` (`id`, `name`, `note`) VALUES (%1, 'name %1', 'a note of row %1');\n")
                      .arg(i)
                      .toUtf8());
    if (!out.commit())
        bench::Fail(kProgram, QStringLiteral("cannot write %1").arg(File));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    qputenv("TIDEWELL_REGISTRY", work.filePath(QStringLiteral("registry.db")).toLocal8Bit());
    QApplication app(argc, argv);
    CreateAppSettings();
    int megabytes = 166, passes = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--megabytes"))
            megabytes = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--passes"))
            passes = args[i + 1].toInt();
    }
    const QString file = work.filePath(QStringLiteral("script.sql"));
    WriteInserts(file, qint64(megabytes) << 20);

    TfmSQLScript *window = CreateForm<TfmSQLScript>();
    window->show();
    QApplication::processEvents();
    const long before = bench::PeakKiB();
    QElapsedTimer timer;
    qint64 cpu = bench::CpuMs(RUSAGE_SELF);
    timer.start();
    window->LoadScriptFile(file);
    const qint64 loadWall = timer.elapsed(), loadCpu = bench::CpuMs(RUSAGE_SELF) - cpu;

    QList<qint64> idle;
    for (int i = 0; i < passes; ++i) {
        timer.start();
        UpdateActionListsNow();
        idle << timer.nsecsElapsed() / 1000;
    }
    std::printf("script of %lld bytes (%d MB of single-row INSERTs)\n", QFileInfo(file).size(), megabytes);
    std::printf("  Open (load, parse, explorer): %lld ms (processor time %lld ms)\n", loadWall, loadCpu);
    std::printf("  one idle pass of the commands' states: %.3f ms (median of %d)\n", bench::Median(idle) / 1000.0, passes);
    std::printf("  peak memory: %ld KiB maximum resident set (%ld KiB before the load)\n", bench::PeakKiB(), before);
    delete window;
    return 0;
}
