// The table's import wizard driven offscreen through a CSV file into a server table with its SQL
// log on, beside the bare import component and `mariadb --local-infile=1` running LOAD DATA LOCAL
// INFILE of the same file, in one run:
//   import_wizard_bench --host H --port P --user U --password-file F --database D --out DIR
//                       [--create ROWS]
// Prints the three times, the wizard's ratio to LOAD DATA (goal: at most 3.3), its peak RSS after
// 100,000 rows and after the last (goal: flat), and whether the log replayed by `mariadb` into the
// emptied table gives the same CHECKSUM TABLE as each of the three loads.
#include "bench/ImportRows.h"
#include "import/widgets/MyImportF.h"
#include "import/widgets/fuZorbin2ProgressDlg.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

using namespace importbench;

namespace {

constexpr const char *kProgram = "import_wizard_bench";

class BenchWizard : public TfmMyImportWizard
{
public:
    long RssAt100k = 0;
    // After the last row, before the run ends: ending it opens the view's query again, whose
    // rows (the whole table here) are the view's memory, not the run's.
    long RssAtLastRow = 0;

protected:
    void DoImportRecord(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component) override
    {
        TfmMyImportWizard::DoImportRecord(Progress, Component);
        if (Component->ImportedCount() == 100000)
            RssAt100k = bench::PeakKiB();
    }
    void DoAfterImport(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component) override
    {
        RssAtLastRow = bench::PeakKiB();
        TfmMyImportWizard::DoAfterImport(Progress, Component);
    }
};

Figures WizardRun(const bench::Server &s, const QString &path, const QString &log, qint64 rows)
{
    bench::Ask(s, QStringLiteral("TRUNCATE TABLE %1").arg(kTable));
    DbConnection connection;
    bench::Configure(connection, s, s.database);
    DbSession session(&connection);
    session.SetTransactSafe(true);
    session.SetAutoCommit(false);
    DbQueryDataSet set(&session);
    set.SetSQL(QStringLiteral("SELECT * FROM %1").arg(DbQuoteIdentifier(kTable)));
    set.Open();

    BenchWizard w;
    w.SetDataSet(&set);
    w.SetTableName(kTable);
    w.SetImportType(3);
    w.SetCSVDelimiter(QLatin1Char(','));
    w.SetCSVQuote(QLatin1Char('"'));
    w.SetFileName(path);
    w.show();
    w.SetStep(1);
    w.buCSVAutoFillClick(w.buCSVAutoFill);
    w.SetStep(2);
    w.SetStep(3);
    w.DecimalSeparator = QLatin1Char('.');
    w.ThousandSeparator = QLatin1Char(' ');
    w.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    w.DateSeparator = QLatin1Char('-');
    w.SetCommitRecCount(100);
    w.SetShowErrorLog(false);
    w.SetEnableSQLLog(true);
    w.SetSQLLogFileName(log);

    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&w] {
        TfmZorbin2ProgressDlg *progress = w.ProgressDlg();
        if (progress && progress->bCancel->text() == QLatin1String("OK") && progress->State() == zpsFinished)
            progress->bCancel->click();
    });
    close.start(50);
    QElapsedTimer timer;
    timer.start();
    const qint64 cpu = bench::CpuMs(RUSAGE_SELF);
    w.buFinishClick(w.buFinish);
    Figures f;
    f.ms = timer.elapsed();
    f.cpuMs = bench::CpuMs(RUSAGE_SELF) - cpu;
    f.rssAt100k = w.RssAt100k;
    f.rssAtEnd = w.RssAtLastRow;
    if (w.impASCII->ErrorCount() != 0 || w.impASCII->ImportedCount() != rows)
        bench::Fail(kProgram,
                    QStringLiteral("imported %1 rows, %2 failed; first errors: %3")
                        .arg(w.impASCII->ImportedCount())
                        .arg(w.impASCII->ErrorCount())
                        .arg(w.impASCII->Errors().Text().left(600)));
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::DataServer s = bench::ReadDataArguments(
        kProgram, app.arguments(), QStringLiteral("tidewell_import_wizard_bench"),
        [](const QString &, const std::function<QString()> &) { return false; });
    const qint64 rows = s.rows > 0 ? s.rows : 1000000;
    try {
        QDir().mkpath(s.out);
        CreateTable(s);
        const QString path = WriteCsv(kProgram, s.out, rows);
        const QString log = QDir(s.out).filePath(QStringLiteral("import_rows.sql"));
        std::printf("file %s: %lld rows, %.1f MB\n", qPrintable(path), qlonglong(rows),
                    double(QFileInfo(path).size()) / 1e6);
        const auto sum = [&s] { return bench::Ask(s, QStringLiteral("CHECKSUM TABLE %1").arg(kTable)); };
        const auto empty = [&s] { bench::Ask(s, QStringLiteral("TRUNCATE TABLE %1").arg(kTable)); };

        const Figures wizard = WizardRun(s, path, log, rows);
        const QString wizardSum = sum();
        empty();
        const Figures bare = ImportRun(kProgram, s, path, rows);
        const QString bareSum = sum();
        empty();
        bench::Dump peer(kProgram, s);
        const qint64 load = peer.Client(QStringLiteral("mariadb"), LoadDataArguments(s, path));
        const QString loadSum = sum();
        empty();
        QString quotedLog = log;
        quotedLog.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        peer.Client(QStringLiteral("mariadb"), {s.database, QStringLiteral("-e"), QStringLiteral("source %1").arg(quotedLog)});
        const QString replaySum = sum();

        std::printf("wizard with SQL log %6lld ms, bare component %6lld ms, LOAD DATA LOCAL INFILE %6lld ms\n",
                    qlonglong(wizard.ms), qlonglong(bare.ms), qlonglong(load));
        std::printf("processor time of this process: wizard %6lld ms, bare component %6lld ms\n",
                    qlonglong(wizard.cpuMs), qlonglong(bare.cpuMs));
        std::printf("wizard / LOAD DATA ratio %.2f (goal <= 3.3); bare / LOAD DATA %.2f\n",
                    load > 0 ? double(wizard.ms) / double(load) : 0.0, load > 0 ? double(bare.ms) / double(load) : 0.0);
        std::printf("wizard peak RSS: %.1f MB after 100,000 rows, %.1f MB after the last of %lld rows\n",
                    double(wizard.rssAt100k) / 1024.0, double(wizard.rssAtEnd) / 1024.0, qlonglong(rows));
        std::printf("same rows: wizard %s, bare %s, LOAD DATA %s, replayed log %s\n", qPrintable(wizardSum),
                    bareSum == wizardSum ? "same" : "DIFFERENT", loadSum == wizardSum ? "same" : "DIFFERENT",
                    replaySum == wizardSum ? "same" : "DIFFERENT");
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
