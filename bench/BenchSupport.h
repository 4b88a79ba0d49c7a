#pragma once

// What the benchmark programs share: the server's address from the command line, a registration
// of the benchmark database, `mariadb-dump` runs beside the program's own work, and medians.

#include "model/MySQLMeta.h"
#include "platform/db/Db.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryFile>
#include <QTextStream>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

namespace bench {

struct Server {
    QString host = QStringLiteral("127.0.0.1");
    QString port = QStringLiteral("3306");
    QString user;
    QString password;
    QString database;
    int runs = 5;
};

[[noreturn]] inline void Fail(const char *program, const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(message));
    std::exit(1);
}

// Reads --host, --port, --user, --password-file (the password is the file's first line),
// --database and --runs; any other argument goes to other (with a function that takes its value),
// which answers whether it knew it.
inline Server ReadServerArguments(const char *program, const QStringList &args,
                                  const std::function<bool(const QString &, const std::function<QString()> &)> &other)
{
    Server s;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const auto value = [&]() {
            if (i + 1 >= args.size())
                Fail(program, QStringLiteral("%1 needs a value").arg(a));
            return args.at(++i);
        };
        if (a == QLatin1String("--host"))
            s.host = value();
        else if (a == QLatin1String("--port"))
            s.port = value();
        else if (a == QLatin1String("--user"))
            s.user = value();
        else if (a == QLatin1String("--password-file")) {
            QFile f(value());
            if (!f.open(QIODevice::ReadOnly))
                Fail(program, QStringLiteral("cannot read %1").arg(f.fileName()));
            s.password = QString::fromUtf8(f.readLine()).trimmed();
        } else if (a == QLatin1String("--database"))
            s.database = value();
        else if (a == QLatin1String("--runs"))
            s.runs = std::max(1, value().toInt());
        else if (!other(a, value))
            Fail(program, QStringLiteral("unknown argument %1").arg(a));
    }
    if (s.user.isEmpty())
        Fail(program, QStringLiteral("--user is needed"));
    return s;
}

// The server's arguments and --create followed by Count numbers (what the database is made of,
// empty when not given); the database is DefaultDatabase unless one is named.
struct CreateServer : Server {
    QList<int> create;
};

inline CreateServer ReadCreateArguments(const char *program, const QStringList &args, int count,
                                        const QString &defaultDatabase)
{
    CreateServer s;
    static_cast<Server &>(s) =
        ReadServerArguments(program, args, [&s, count](const QString &a, const std::function<QString()> &value) {
            if (a != QLatin1String("--create"))
                return false;
            s.create.clear();
            for (int i = 0; i < count; ++i)
                s.create << value().toInt();
            return true;
        });
    if (s.database.isEmpty())
        s.database = defaultDatabase;
    return s;
}

// The arguments of a benchmark that fills a database and writes files: the server's, --out DIR
// (needed) and --create ROWS; any other argument goes to other.
struct DataServer : Server {
    QString out;
    qint64 rows = 0;
};

inline DataServer ReadDataArguments(const char *program, const QStringList &args, const QString &defaultDatabase,
                                    const std::function<bool(const QString &, const std::function<QString()> &)> &other)
{
    DataServer s;
    static_cast<Server &>(s) =
        ReadServerArguments(program, args, [&](const QString &a, const std::function<QString()> &value) {
            if (a == QLatin1String("--out"))
                s.out = value();
            else if (a == QLatin1String("--create"))
                s.rows = value().toLongLong();
            else
                return other(a, value);
            return true;
        });
    if (s.database.isEmpty())
        s.database = defaultDatabase;
    if (s.out.isEmpty())
        Fail(program, QStringLiteral("--out is needed"));
    return s;
}

// A data benchmark that also takes --block (rows per block, 500 when not given).
struct BlockDataServer : DataServer {
    int block = 500;
};

inline BlockDataServer ReadBlockDataArguments(const char *program, const QStringList &args,
                                               const QString &defaultDatabase)
{
    BlockDataServer s;
    static_cast<DataServer &>(s) =
        ReadDataArguments(program, args, defaultDatabase, [&s](const QString &a, const std::function<QString()> &value) {
            if (a != QLatin1String("--block"))
                return false;
            s.block = value().toInt();
            return true;
        });
    return s;
}

template <class Target>
void Configure(Target &c, const Server &s, const QString &database)
{
    c.SetHost(s.host);
    c.SetPort(s.port);
    c.SetLogin(s.user);
    c.SetPassword(s.password);
    if constexpr (std::is_same_v<Target, DbConnection>) {
        // The session hands the client library a database only when told to open one.
        c.SetDatabase(database);
        c.SetClientFlag(dbcfConnectWithDb, !database.isEmpty());
    } else
        c.SetName(database);
}

// The benchmark database registered in the list and connected through the schema model.
inline TMyDatabase *ConnectModel(const char *program, TMyDatabases &list, const Server &s)
{
    TMyDatabase *db = list.Add();
    Configure(*db, s, s.database);
    if (!db->Connect())
        Fail(program, QStringLiteral("the model did not connect"));
    return db;
}

// The database dropped and made anew, and a query on it.
struct FreshDatabase {
    FreshDatabase(const Server &s)
    {
        Configure(connection, s, QString());
        connection.Connect();
        DbQuery query(&connection.Session());
        const QString db = DbQuoteIdentifier(s.database);
        query.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db));
        query.Execute(QStringLiteral("CREATE DATABASE %1").arg(db));
        query.Execute(QStringLiteral("USE %1").arg(db));
    }
    void Execute(const QString &sql)
    {
        DbQuery query(&connection.Session());
        query.Execute(sql);
    }
    DbConnection connection;
};

// The database anew with one table export_rows of Rows rows: INT, BIGINT, DECIMAL, DOUBLE, DATE,
// DATETIME, a VARCHAR with quotes, separators, line breaks and non-ASCII letters, a nullable INT.
inline void CreateExportRows(const Server &s, qint64 Rows)
{
    FreshDatabase db(s);
    db.Execute(QStringLiteral("CREATE TABLE export_rows (id INT NOT NULL PRIMARY KEY, i INT NOT NULL, b BIGINT NOT NULL,"
                              " d DECIMAL(14,2) NOT NULL, f DOUBLE NOT NULL, dt DATE NOT NULL, ts DATETIME NOT NULL,"
                              " s VARCHAR(100) NOT NULL, n INT NULL) ENGINE=InnoDB DEFAULT CHARSET utf8mb4"));
    db.Execute(QStringLiteral("INSERT INTO export_rows SELECT seq, CAST(MOD(seq, 100000) AS SIGNED) - 50000,"
                              " seq * 7919 * 104729, seq / 7, seq / 3.0, '2000-01-01' + INTERVAL (MOD(seq, 9000)) DAY,"
                              " '2020-02-29 12:00:00' + INTERVAL seq SECOND,"
                              " CONCAT('Item ', seq, ' \"quoted\", a;b', IF(MOD(seq, 5) = 0, '\\r\\nsecond line', ''),"
                              " ' café Größe 日本'), IF(MOD(seq, 3) = 0, NULL, seq) FROM seq_1_to_%1")
                   .arg(Rows));
}

// The database anew with Tables tables: each has an id, then Columns - 1 columns of five kinds in
// turn, a primary key, a unique and a plain index. With ForeignKeys each table after the first
// refers to the one before it by its id.
inline void CreateTablesSchema(const Server &s, int Tables, int Columns, bool ForeignKeys)
{
    FreshDatabase query(s);
    for (int t = 0; t < Tables; ++t) {
        QStringList columns{QStringLiteral("id INT NOT NULL AUTO_INCREMENT")};
        for (int c = 1; c < Columns; ++c) {
            switch (c % 5) {
            case 1:
                columns << QStringLiteral("c%1 VARCHAR(64) NOT NULL DEFAULT ''").arg(c);
                break;
            case 2:
                columns << QStringLiteral("c%1 INT UNSIGNED DEFAULT 0").arg(c);
                break;
            case 3:
                columns << QStringLiteral("c%1 DECIMAL(12,2) DEFAULT NULL").arg(c);
                break;
            case 4:
                columns << QStringLiteral("c%1 DATETIME DEFAULT CURRENT_TIMESTAMP").arg(c);
                break;
            default:
                columns << QStringLiteral("c%1 TEXT COMMENT 'note %1'").arg(c);
                break;
            }
        }
        columns << QStringLiteral("PRIMARY KEY (id)") << QStringLiteral("UNIQUE KEY u1 (c1)")
                << QStringLiteral("KEY k2 (c2, c3)");
        if (ForeignKeys && t > 0)
            columns << QStringLiteral("FOREIGN KEY (id) REFERENCES t%1 (id) ON DELETE CASCADE").arg(t - 1, 4, 10, QLatin1Char('0'));
        query.Execute(QStringLiteral("CREATE TABLE t%1 (%2) ENGINE=InnoDB COMMENT 'table %1'")
                          .arg(t, 4, 10, QLatin1Char('0'))
                          .arg(columns.join(QStringLiteral(", "))));
    }
}

// Fills the database anew with rows over three tables, 45 % of them in numbers (dates and NULLs
// too), 30 % in texts with quotes, backslashes and line breaks, 25 % in BLOBs with a foreign key to
// the first; every value follows from the row number. With objects, the database also holds what a
// current server's databases hold beside tables, made after the rows: a view, a view on it that
// calls a stored function, that function and a procedure with ";" in their bodies, a trigger and
// an event.
inline void CreateSampleData(const Server &s, qint64 rows, bool objects = false)
{
    FreshDatabase db(s);
    const qint64 numbers = rows * 45 / 100, texts = rows * 30 / 100, blobs = rows - numbers - texts;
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
    if (!objects)
        return;
    db.Execute(QStringLiteral("CREATE FUNCTION halved(x BIGINT) RETURNS BIGINT DETERMINISTIC"
                              " BEGIN DECLARE y BIGINT; SET y = x DIV 2; RETURN y; END"));
    db.Execute(QStringLiteral("CREATE PROCEDURE count_rows(OUT n BIGINT)"
                              " BEGIN SELECT COUNT(*) INTO n FROM numbers; SET n = n + (SELECT COUNT(*) FROM texts); END"));
    db.Execute(QStringLiteral("CREATE VIEW recent_blobs AS SELECT id, number_id, created FROM blobs WHERE created > '2021-06-02'"));
    db.Execute(QStringLiteral("CREATE VIEW blob_numbers AS SELECT r.id, halved(n.b) AS half FROM recent_blobs r"
                              " JOIN numbers n ON n.id = r.number_id"));
    db.Execute(QStringLiteral("CREATE TRIGGER texts_note BEFORE INSERT ON texts FOR EACH ROW"
                              " BEGIN IF NEW.note IS NULL THEN SET NEW.note = 'none;'; END IF; END"));
    db.Execute(QStringLiteral("CREATE EVENT tidy_blobs ON SCHEDULE EVERY 1 DAY STARTS '2031-01-01 00:00:00' DISABLE"
                              " DO BEGIN DELETE FROM blobs WHERE id < 0; DELETE FROM texts WHERE id < 0; END"));
}

// Writes a file of Rows rows, each appended to the block by Row(block, number) for the numbers 1 to
// Rows, in blocks of about a megabyte.
inline void WriteRows(const char *program, const QString &path, qint64 rows,
                      const std::function<void(QByteArray &, qint64)> &row)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        Fail(program, QStringLiteral("cannot write %1").arg(path));
    QByteArray block;
    block.reserve(1 << 20);
    for (qint64 i = 1; i <= rows; ++i) {
        row(block, i);
        if (block.size() > (1 << 20) - 256) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    if (!file.commit())
        Fail(program, QStringLiteral("cannot write %1").arg(path));
}

// Runs one statement on a connection of its own to the benchmark database; for a statement with a
// result, the last column of its first row.
inline QString Ask(const Server &s, const QString &sql)
{
    DbConnection c;
    Configure(c, s, s.database);
    c.Connect();
    DbQuery q(&c.Session());
    q.Open(sql);
    return q.Active() && !q.Eof() ? q.AsString(q.FieldCount() - 1) : QString();
}

// The process's maximum resident set so far.
inline long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Processor milliseconds (user and system) so far of this process (RUSAGE_SELF) or of its ended
// children (RUSAGE_CHILDREN).
inline qint64 CpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    return (qint64(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// `mariadb-dump` and `mariadb` over TCP reading the password from a file of their own (not from
// their command line).
class Dump
{
public:
    Dump(const char *program, const Server &s) : m_program(program), m_server(s)
    {
        if (!m_defaults.open())
            Fail(program, QStringLiteral("cannot write a temporary file"));
        m_defaults.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QTextStream(&m_defaults) << "[client]\npassword=" << s.password << "\n";
        m_defaults.close();
    }

    // The milliseconds of one dump of the database with the options, written into the file (on the
    // disk: a file's milliseconds include its flush, as the program's own do).
    qint64 Run(const QStringList &options, const QString &outputFile)
    {
        return Tool(QStringLiteral("mariadb-dump"), options + QStringList{m_server.database}, QString(), outputFile);
    }

    // The milliseconds of `mariadb -B -e sql database > outputFile`, the file flushed to the disk.
    qint64 Query(const QString &database, const QString &sql, const QString &outputFile)
    {
        return Tool(QStringLiteral("mariadb"), {QStringLiteral("-B"), QStringLiteral("-e"), sql, database}, QString(), outputFile);
    }

    // The milliseconds of `mariadb database < inputFile`.
    qint64 Load(const QString &database, const QString &inputFile)
    {
        return Tool(QStringLiteral("mariadb"), {database}, inputFile, QString());
    }

    // The milliseconds of `mariadb-dump [options] database | mariadb target`, both over TCP.
    qint64 Pipe(const QString &target, const QStringList &options = {})
    {
        QProcess dump, load;
        dump.setStandardOutputProcess(&load);
        load.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        dump.start(QStringLiteral("mariadb-dump"), Arguments() + options + QStringList{m_server.database});
        load.start(QStringLiteral("mariadb"), Arguments() + QStringList{target});
        const bool dumped = dump.waitForFinished(3600000) && dump.exitStatus() == QProcess::NormalExit && dump.exitCode() == 0;
        const bool loaded = load.waitForFinished(3600000) && load.exitStatus() == QProcess::NormalExit && load.exitCode() == 0;
        if (!dumped || !loaded)
            Fail(m_program, QStringLiteral("mariadb-dump | mariadb failed: %1%2")
                                .arg(QString::fromUtf8(dump.readAllStandardError()), QString::fromUtf8(load.readAllStandardError())));
        return timer.elapsed();
    }

    // The milliseconds of another client program of the server (mariadb-check ...) with the
    // arguments, its output discarded.
    qint64 Client(const QString &program, const QStringList &arguments)
    {
        return Tool(program, arguments, QString(), QProcess::nullDevice());
    }

private:
    QStringList Arguments() const
    {
        return {QStringLiteral("--defaults-extra-file=") + m_defaults.fileName(), QStringLiteral("--protocol=TCP"),
                QStringLiteral("--host=") + m_server.host, QStringLiteral("--port=") + m_server.port,
                QStringLiteral("--user=") + m_server.user};
    }

    qint64 Tool(const QString &program, const QStringList &arguments, const QString &input, const QString &output)
    {
        QProcess tool;
        if (!input.isEmpty())
            tool.setStandardInputFile(input);
        if (!output.isEmpty())
            tool.setStandardOutputFile(output);
        QElapsedTimer timer;
        timer.start();
        tool.start(program, Arguments() + arguments);
        if (!tool.waitForFinished(3600000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            Fail(m_program, QStringLiteral("%1 failed: %2").arg(program, QString::fromUtf8(tool.readAllStandardError())));
        // The file on the disk before the clock stops, as the program's own files are before they
        // take their names: a fair pair.
        if (!output.isEmpty() && output != QProcess::nullDevice() && output != QLatin1String("/dev/null")) {
            const int fd = ::open(QFile::encodeName(output).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0)
                Fail(m_program, QStringLiteral("cannot flush %1 to the disk").arg(output));
            ::close(fd);
        }
        return timer.elapsed();
    }

    const char *m_program;
    Server m_server;
    QTemporaryFile m_defaults;
};

inline qint64 Median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// One timing of each run (e.g. &Timing::wall), for the spread below.
template <class Run>
QList<qint64> Values(const QList<Run> &Runs, qint64 Run::*Field)
{
    QList<qint64> out;
    for (const Run &r : Runs)
        out << r.*Field;
    return out;
}

// The spread of paired runs beside their medians, so that a figure near its goal can be told from
// noise: each side's fastest and slowest run, and the lowest and highest ratio of a pair.
inline void PrintSpread(const QList<qint64> &ours, const QList<qint64> &theirs)
{
    if (ours.isEmpty() || theirs.isEmpty())
        return;
    const auto [aMin, aMax] = std::minmax_element(ours.cbegin(), ours.cend());
    const auto [bMin, bMax] = std::minmax_element(theirs.cbegin(), theirs.cend());
    double rMin = 0, rMax = 0;
    bool any = false;
    for (qsizetype i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
        if (theirs[i] <= 0)
            continue;
        const double r = double(ours[i]) / double(theirs[i]);
        rMin = any ? std::min(rMin, r) : r;
        rMax = any ? std::max(rMax, r) : r;
        any = true;
    }
    std::printf("  %lld runs: ours %lld-%lld ms, theirs %lld-%lld ms", qlonglong(ours.size()), *aMin, *aMax, *bMin, *bMax);
    if (any)
        std::printf(", ratio of each pair %.2f-%.2f", rMin, rMax);
    std::printf("\n");
}

// Runs ours and theirs alternately, so that both see the same server state: once each to warm
// caches, then runs times each. The medians of the timed runs (milliseconds), ours first.
inline std::pair<qint64, qint64> AlternateMedians(int runs, const std::function<qint64()> &ours,
                                                  const std::function<qint64()> &theirs)
{
    ours();
    theirs();
    QList<qint64> a, b;
    for (int i = 0; i < runs; ++i) {
        a << ours();
        b << theirs();
    }
    PrintSpread(a, b);
    return {Median(a), Median(b)};
}

} // namespace bench
