// The Excel export writing a table of ROWS rows x 10 columns (numbers, dates, texts with repeats
// and non-ASCII characters, NULLs) opened as a data set, beside `ssconvert` turning the same rows
// (as a CSV file) into a workbook, timed in one run:
//   export_xls_bench --host H --port P --user U --password-file F --database D --out DIR
//                    [--runs N] [--create ROWS]
// --create first makes the database anew with the table. Prints the medians, their ratio
// (export / ssconvert) and the process's peak resident set beside its size before the first run.
#include "bench/BenchSupport.h"

#include "export/ZorbexXLS.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr const char *kProgram = "export_xls_bench";

void CreateTable(const bench::Server &s, qint64 rows)
{
    bench::FreshDatabase db(s);
    db.Execute(QStringLiteral(
        "CREATE TABLE xls (id INT NOT NULL PRIMARY KEY, n BIGINT, amount DECIMAL(12,2), ratio DOUBLE, d DATE,"
        " dt DATETIME, city VARCHAR(40), word VARCHAR(40), note VARCHAR(60) NULL, flag INT NULL)"
        " DEFAULT CHARSET utf8mb4"));
    db.Execute(QString::fromUtf8(
                   "INSERT INTO xls SELECT seq, seq * 7919, seq / 7, seq / 3.0, '2000-01-01' + INTERVAL MOD(seq, 9000) DAY,"
                   " '2020-02-29 12:00:00' + INTERVAL seq SECOND,"
                   " ELT(1 + MOD(seq, 6), 'Łódź', 'Zürich', 'København', 'Kraków', '東京', 'Paris'),"
                   " CONCAT('word ', MOD(seq, 500), ' zł'),"
                   " IF(MOD(seq, 3) = 0, NULL, CONCAT('note \"', seq, '\" it''s')),"
                   " IF(MOD(seq, 4) = 0, NULL, MOD(seq, 100)) FROM seq_1_to_%1")
                   .arg(rows));
}

struct Source {
    explicit Source(const bench::Server &s)
    {
        bench::Configure(connection, s, s.database);
        connection.Connect();
        set.SetSQL(QStringLiteral("SELECT * FROM xls ORDER BY id"));
    }
    DbConnection connection;
    DbSession session{&connection};
    DbQueryDataSet set{&session};
};

// Opens the data set and exports it; the milliseconds of both.
qint64 Export(const bench::Server &s, const QString &file)
{
    QElapsedTimer timer;
    timer.start();
    Source source(s);
    source.set.Open();
    TZorbexXLS x;
    x.SetFileName(file);
    x.SetDataSet(&source.set);
    x.Execute();
    return timer.elapsed();
}

// The same rows as a CSV file for the peer (not timed).
void WriteCsv(const bench::Server &s, const QString &file)
{
    Source source(s);
    source.set.Open();
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        bench::Fail(kProgram, QStringLiteral("cannot write %1").arg(file));
    QStringList line;
    for (int i = 0; i < source.set.FieldCount(); ++i)
        line << source.set.Field(i)->FieldName();
    out.write(line.join(QLatin1Char(',')).toUtf8() + "\n");
    for (source.set.First(); !source.set.Eof(); source.set.Next()) {
        line.clear();
        for (int i = 0; i < source.set.FieldCount(); ++i) {
            const DbField *f = source.set.Field(i);
            QString v = f->IsNull() ? QString() : f->AsString();
            if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')))
                v = QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            line << v;
        }
        out.write(line.join(QLatin1Char(',')).toUtf8() + "\n");
    }
    if (!out.commit())
        bench::Fail(kProgram, QStringLiteral("cannot write %1").arg(file));
}

qint64 Ssconvert(const QString &csv, const QString &xls)
{
    QFile::remove(xls);
    QProcess tool;
    QElapsedTimer timer;
    timer.start();
    tool.start(QStringLiteral("ssconvert"), {QStringLiteral("--export-type=Gnumeric_Excel:excel_biff8"), csv, xls});
    if (!tool.waitForFinished(3600000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        bench::Fail(kProgram, QStringLiteral("ssconvert failed: %1").arg(QString::fromUtf8(tool.readAllStandardError())));
    return timer.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bench::DataServer s = bench::ReadDataArguments(
        kProgram, app.arguments(), QStringLiteral("tidewell_xls_bench"),
        [](const QString &, const std::function<QString()> &) { return false; });
    try {
        if (s.rows > 0) {
            std::printf("filling %s with %lld rows ...\n", qPrintable(s.database), s.rows);
            CreateTable(s, s.rows);
        }
        QDir().mkpath(s.out);
        const QString ours = QDir(s.out).filePath(QStringLiteral("export.xls"));
        const QString csv = QDir(s.out).filePath(QStringLiteral("rows.csv"));
        const QString theirs = QDir(s.out).filePath(QStringLiteral("ssconvert.xls"));
        WriteCsv(s, csv);

        const long before = bench::PeakKiB();
        // Runs alternate; the first of each warms caches.
        Export(s, ours);
        Ssconvert(csv, theirs);
        QList<qint64> exported, converted;
        for (int i = 0; i < s.runs; ++i) {
            exported << Export(s, ours);
            converted << Ssconvert(csv, theirs);
        }
        const qint64 a = bench::Median(exported), b = bench::Median(converted);
        std::printf("table %s.xls: %lld rows x 10 columns\n", qPrintable(s.database), s.rows);
        std::printf("export:    %6lld ms median of %d, %lld bytes\n", a, s.runs, QFileInfo(ours).size());
        std::printf("ssconvert: %6lld ms median of %d, %lld bytes\n", b, s.runs, QFileInfo(theirs).size());
        bench::PrintSpread(exported, converted);
        std::printf("ratio export/ssconvert: %.2f (goal: at most 1.0)\n", b > 0 ? double(a) / double(b) : 0.0);
        std::printf("export peak memory: %ld KiB maximum resident set (%ld KiB before the first run)\n",
                    bench::PeakKiB(), before);
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
