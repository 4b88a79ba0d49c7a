// The PDF export of a table of ROWS rows x 10 columns opened as a data set, once with Latin text
// only (standard fonts) and once with a Cyrillic column (an embedded TrueType subset), and the RTF
// export of the Latin columns (its column widths come from the values, as the PDF's do):
//   export_pdf_bench --host H --port P --user U --password-file F --database D --out DIR
//                    [--runs N] [--create ROWS]
// --create first makes the database anew with the table. Prints for each run the median time,
// the file's size and the PDF's page count; there is no goal to compare with.
#include "bench/BenchSupport.h"

#include "export/ZorbexPDF.h"
#include "export/ZorbexRTF.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbSession.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr const char *kProgram = "export_pdf_bench";

void CreateTable(const bench::Server &s, qint64 rows)
{
    bench::FreshDatabase db(s);
    db.Execute(QStringLiteral(
        "CREATE TABLE pdf (id INT NOT NULL PRIMARY KEY, n BIGINT, amount DECIMAL(12,2), ratio DOUBLE, d DATE,"
        " dt DATETIME, city VARCHAR(40), word VARCHAR(40), note VARCHAR(60) NULL, flag INT NULL,"
        " cyr VARCHAR(40)) DEFAULT CHARSET utf8mb4"));
    db.Execute(QString::fromUtf8(
                   "INSERT INTO pdf SELECT seq, seq * 7919, seq / 7, seq / 3.0, '2000-01-01' + INTERVAL MOD(seq, 9000) DAY,"
                   " '2020-02-29 12:00:00' + INTERVAL seq SECOND,"
                   " ELT(1 + MOD(seq, 5), 'Zürich', 'København', 'Málaga', 'Genève', 'Paris'),"
                   " CONCAT('word ', MOD(seq, 500), ' (x)'),"
                   " IF(MOD(seq, 3) = 0, NULL, CONCAT('note ', seq, ' – €')),"
                   " IF(MOD(seq, 4) = 0, NULL, MOD(seq, 100)),"
                   " ELT(1 + MOD(seq, 4), 'Жук', 'Москва', 'Щука', 'Ёлка')"
                   " FROM seq_1_to_%1")
                   .arg(rows));
}

struct Result {
    qint64 ms = 0;
    qint64 bytes = 0;
    qsizetype pages = 0;
};

// Opens the data set and exports the fields with a new Target; the milliseconds of both.
template <class Target>
Result Export(const bench::Server &s, const QString &file, const QStringList &fields)
{
    QElapsedTimer timer;
    timer.start();
    DbConnection connection;
    bench::Configure(connection, s, s.database);
    connection.Connect();
    DbSession session{&connection};
    DbQueryDataSet set{&session};
    set.SetSQL(QStringLiteral("SELECT * FROM pdf ORDER BY id"));
    set.Open();
    Target target;
    target.SetFileName(file);
    target.SetDataSet(&set);
    TStringList names(fields);
    target.SetExportedFields(&names);
    target.Execute();
    Result r;
    r.ms = timer.elapsed();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        bench::Fail(kProgram, QStringLiteral("cannot read %1").arg(file));
    const QByteArray bytes = f.readAll();
    r.bytes = bytes.size();
    r.pages = bytes.count("/Type /Page\r");
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bench::DataServer s = bench::ReadDataArguments(
        kProgram, app.arguments(), QStringLiteral("tidewell_pdf_bench"),
        [](const QString &, const std::function<QString()> &) { return false; });
    try {
        if (s.rows > 0) {
            std::printf("filling %s with %lld rows ...\n", qPrintable(s.database), s.rows);
            CreateTable(s, s.rows);
        }
        QDir().mkpath(s.out);
        const QStringList latin = {"id", "n", "amount", "ratio", "d", "dt", "city", "word", "note", "flag"};
        QStringList cyrillic = latin;
        cyrillic.last() = QStringLiteral("cyr");
        const auto measure = [&s](const char *name, const QStringList &fields, const char *suffix, auto exportOnce) {
            const QString file = QDir(s.out).filePath(QStringLiteral("%1.%2").arg(QLatin1String(name), QLatin1String(suffix)));
            exportOnce(s, file, fields); // warms caches
            QList<qint64> times;
            Result r;
            for (int i = 0; i < s.runs; ++i) {
                r = exportOnce(s, file, fields);
                times << r.ms;
            }
            std::printf("%-8s %-3s %6lld ms median of %d, %lld bytes, %lld pages\n", name, suffix, bench::Median(times),
                        s.runs, r.bytes, qint64(r.pages));
        };
        measure("latin", latin, "pdf", Export<TZorbexPDF>);
        measure("cyrillic", cyrillic, "pdf", Export<TZorbexPDF>);
        measure("latin", latin, "rtf", Export<TZorbexRTF>);
        std::printf("peak memory: %ld KiB maximum resident set\n", bench::PeakKiB());
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
