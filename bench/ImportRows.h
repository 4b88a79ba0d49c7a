#pragma once
// The import benchmarks' shared rows: the table import_rows, its CSV file, the bare import
// component's Insert All of it and the LOAD DATA LOCAL INFILE statement of the peer.
#include "bench/BenchSupport.h"
#include "import/Zorbin2ASCII.h"
#include "platform/db/DbQueryDataSet.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>

namespace importbench {

inline const QString kTable = QStringLiteral("import_rows");

inline void CreateTable(const bench::Server &s)
{
    bench::FreshDatabase db(s);
    db.Execute(QStringLiteral("CREATE TABLE %1 (id INT NOT NULL PRIMARY KEY, qty INT, note VARCHAR(100),"
                              " amount DECIMAL(12,2), made DATE) ENGINE=InnoDB")
                   .arg(kTable));
}

inline QString WriteCsv(const char *kProgram, const QString &dir, qint64 rows)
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
    // The processor time (user and system) the importing process spent in the run: the rest of
    // the wall time it waited, mostly on the server.
    qint64 cpuMs = 0;
    long rssAt100k = 0;
    long rssAtEnd = 0;
};

inline Figures ImportRun(const char *kProgram, const bench::Server &s, const QString &path, qint64 rows)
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
    // Failed rows' texts are kept (no log file), so that a failed run names its cause.
    import.SetErrorLog(true);
    import.SetErrorLogFileName(QString());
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
    const qint64 cpu = bench::CpuMs(RUSAGE_SELF);
    import.Execute();
    f.ms = timer.elapsed();
    f.cpuMs = bench::CpuMs(RUSAGE_SELF) - cpu;
    f.rssAtEnd = bench::PeakKiB();
    if (import.ErrorCount() != 0 || import.ImportedCount() != rows)
        bench::Fail(kProgram, QStringLiteral("imported %1 rows, %2 failed; first errors: %3")
                                  .arg(import.ImportedCount())
                                  .arg(import.ErrorCount())
                                  .arg(import.Errors().Text().left(600)));
    return f;
}

// The peer's arguments for `mariadb`: LOAD DATA LOCAL INFILE of the CSV file into the table.
inline QStringList LoadDataArguments(const bench::Server &s, const QString &path)
{
    QString quoted = path;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return {QStringLiteral("--local-infile=1"), s.database, QStringLiteral("-e"),
            QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE %2 CHARACTER SET utf8mb4 FIELDS TERMINATED BY ','"
                           " OPTIONALLY ENCLOSED BY '\"' ESCAPED BY '' LINES TERMINATED BY '\\n'"
                           " (id, qty, note, amount, made)")
                .arg(quoted, kTable)};
}

} // namespace importbench
