// The extractor writing a database's definitions and rows to a file beside `mariadb-dump` of the
// same database into a file, both over TCP, timed in one run:
//   extract_bench --host H --port P --user U --password-file F --database D --out DIR [--runs N]
//                 [--create ROWS] [--block ROWS]
// --create first makes the database anew with ROWS rows over three tables: numbers, dates and
// NULLs; texts with quotes, backslashes and line breaks; BLOBs with a foreign key to the first.
// The extractor runs as the extract wizard sets it up (comments, DROP TABLE, foreign-key checks off,
// blocks of 500 rows, or those of --block, with COMMIT). Its peak memory is the process's maximum resident set size
// after the runs, beside the size before the first run.
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/resource.h>

namespace {

constexpr const char *kProgram = "extract_bench";

struct Settings : bench::Server {
    QString out;
    qint64 rows = 0;
    int block = 500;
};

Settings ReadArguments(const QStringList &args)
{
    Settings s;
    static_cast<bench::Server &>(s) =
        bench::ReadServerArguments(kProgram, args, [&s](const QString &a, const std::function<QString()> &value) {
            if (a == QLatin1String("--out"))
                s.out = value();
            else if (a == QLatin1String("--create"))
                s.rows = value().toLongLong();
            else if (a == QLatin1String("--block"))
                s.block = value().toInt();
            else
                return false;
            return true;
        });
    if (s.database.isEmpty())
        s.database = QStringLiteral("extract_bench");
    if (s.out.isEmpty())
        bench::Fail(kProgram, QStringLiteral("--out is needed"));
    return s;
}

// 45 % of the rows in numbers, 30 % in texts, 25 % in blobs; every value follows from the row number.
void CreateData(const Settings &s)
{
    bench::FreshDatabase db(s);
    const qint64 numbers = s.rows * 45 / 100, texts = s.rows * 30 / 100, blobs = s.rows - numbers - texts;
    db.Execute(QStringLiteral("CREATE TABLE numbers (id BIGINT NOT NULL PRIMARY KEY, a INT NOT NULL, b BIGINT,"
                              " c DECIMAL(12,2), d DOUBLE, e DATE, f DATETIME, g INT NULL) ENGINE=InnoDB"));
    db.Execute(QStringLiteral("INSERT INTO numbers SELECT seq, CAST(MOD(seq, 1000) AS SIGNED) - 500, seq * 7919, seq / 7, seq / 3.0,"
                              " '2000-01-01' + INTERVAL (MOD(seq, 9000)) DAY, '2020-02-29 12:00:00' + INTERVAL seq SECOND,"
                              " IF(MOD(seq, 3) = 0, NULL, seq) FROM seq_1_to_%1")
                   .arg(numbers));
    db.Execute(QStringLiteral("CREATE TABLE texts (id INT NOT NULL PRIMARY KEY, title VARCHAR(100) NOT NULL,"
                              " body TEXT, note VARCHAR(50) NULL) ENGINE=InnoDB"));
    db.Execute(QStringLiteral("INSERT INTO texts SELECT seq, CONCAT('Title ', seq, ' of \"the\" day''s list'),"
                              " CONCAT('Line ', seq, ' said \"it''s\"\\n', REPEAT('ab\\\\c ', MOD(seq, 20)), '\\r\\nend'),"
                              " IF(MOD(seq, 4) = 0, NULL, CONCAT('n', seq)) FROM seq_1_to_%1")
                   .arg(texts));
    db.Execute(QStringLiteral("CREATE TABLE blobs (id INT NOT NULL PRIMARY KEY, number_id BIGINT NULL, data BLOB,"
                              " created TIMESTAMP NULL, FOREIGN KEY (number_id) REFERENCES numbers (id)) ENGINE=InnoDB"));
    db.Execute(QStringLiteral("INSERT INTO blobs SELECT seq, IF(MOD(seq, 5) = 0, NULL, MOD(seq, %2) + 1),"
                              " LEFT(CONCAT(UNHEX(SHA2(seq, 512)), UNHEX(SHA2(seq + 1, 512)), UNHEX(SHA2(seq + 2, 512)),"
                              " UNHEX(SHA2(seq + 3, 512))), MOD(seq, 256)), '2021-06-01 00:00:00' + INTERVAL seq MINUTE"
                              " FROM seq_1_to_%1")
                   .arg(blobs)
                   .arg(std::max<qint64>(numbers, 1)));
}

// Connect, write every table's definition and rows into the file, disconnect.
qint64 Extract(const Settings &s, const QString &file)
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
    meta.UseDatabase = true;
    meta.DropObjects = true;
    meta.DisableForeignKeyChecks = true;
    meta.BlockSize = s.block;
    meta.AddCommit = true;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        bench::Fail(kProgram, QStringLiteral("cannot write %1").arg(file));
    meta.WriteScript(&out);
    if (!out.commit())
        bench::Fail(kProgram, QStringLiteral("cannot write %1").arg(file));
    db->Disconnect();
    return timer.elapsed();
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Settings s = ReadArguments(app.arguments());
    try {
        if (s.rows > 0) {
            std::printf("filling %s with %lld rows ...\n", qPrintable(s.database), s.rows);
            CreateData(s);
        }
        QDir().mkpath(s.out);
        const QString ours = QDir(s.out).filePath(QStringLiteral("extract.sql"));
        const QString theirs = QDir(s.out).filePath(QStringLiteral("dump.sql"));
        bench::Dump peer(kProgram, s);

        const long before = PeakKiB();
        // Runs alternate, so that both see the same server state; the first of each warms caches.
        Extract(s, ours);
        peer.Run({}, theirs);
        QList<qint64> extract, dump;
        for (int i = 0; i < s.runs; ++i) {
            extract << Extract(s, ours);
            dump << peer.Run({}, theirs);
        }
        const qint64 model = bench::Median(extract), dumped = bench::Median(dump);
        std::printf("database %s: %lld rows\n", qPrintable(s.database), s.rows);
        std::printf("extractor:    %6lld ms median of %d, %lld bytes\n", model, s.runs, QFileInfo(ours).size());
        std::printf("mariadb-dump: %6lld ms median of %d, %lld bytes\n", dumped, s.runs, QFileInfo(theirs).size());
        std::printf("ratio extractor/dump: %.2f\n", dumped > 0 ? double(model) / double(dumped) : 0.0);
        std::printf("extractor peak memory: %ld KiB maximum resident set (%ld KiB before the first run)\n", PeakKiB(),
                    before);
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
