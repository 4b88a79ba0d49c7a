// The query builder reading a statement into its model and writing it again (SetSQL and GetSQL),
// beside the server's PREPARE of the same text through `mariadb`, at three sizes.
//   qb_parse_bench --host H --port P --user U --password-file F --database D [--runs N] [SIZE_KB...]
//   qb_parse_bench --builder-only [--runs N] [SIZE_KB...]   (no server: the builder's times alone, for
//                                                           profiling under valgrind and the like)
// The database gets 60 tables of 50 columns. Each statement selects all 3,000 columns qualified,
// joins the 60 tables in a chain of 59 joins and fills its WHERE with nested AND/OR groups up to
// the size (100 KB, 1 MB and 10 MB by default). Then a statement joining 2,000 tables is read by
// the builder alone (the server joins 61 at most). Goals: ratio builder/server at most 1.0 at 1 MB;
// time per MB at 1 and 10 MB within 1.25 times that at 100 KB.

#include "bench/BenchSupport.h"
#include "bench/QBStatement.h"
#include "visual/querybuilder/QBMySQLParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {
using bench::Column;
using bench::Statement;
using bench::Table;
const char *const Program = "qb_parse_bench";

// Runs `mariadb` on the database with Input as its standard input; the wall time in ms.
qint64 Client(const bench::Server &s, const QString &database, const QString &input)
{
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), s.password); // never on the command line
    client.setProcessEnvironment(env);
    client.setStandardInputFile(input);
    client.setStandardOutputFile(QProcess::nullDevice());
    QStringList args = {QStringLiteral("-h"), s.host, QStringLiteral("-P"), s.port, QStringLiteral("-u"), s.user};
    if (!database.isEmpty())
        args << database;
    QElapsedTimer clock;
    clock.start();
    client.start(QStringLiteral("mariadb"), args);
    if (!client.waitForFinished(3600000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        bench::Fail(Program, QStringLiteral("mariadb failed: %1").arg(QString::fromUtf8(client.readAllStandardError())));
    return clock.elapsed();
}

void Write(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        bench::Fail(Program, QStringLiteral("cannot write %1").arg(path));
}

// The median of Runs reads and writes, in ms.
qint64 BuilderMs(const QString &sql, int runs, qint64 *written)
{
    QList<qint64> times;
    for (int r = 0; r < runs; ++r)
        times << qint64(bench::ParseAndWriteMs(sql, written));
    return bench::Median(times);
}

// The builder alone at each size, without a server.
int BuilderOnly(const QStringList &args)
{
    int runs = 1;
    QList<qint64> sizes;
    for (int i = 2; i < args.size(); ++i) {
        bool ok = false;
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = std::max(1, args.at(++i).toInt());
            continue;
        }
        const qint64 kb = args.at(i).toLongLong(&ok);
        if (!ok || kb <= 0)
            bench::Fail(Program, QStringLiteral("unknown argument %1").arg(args.at(i)));
        sizes << kb * 1024;
    }
    if (sizes.isEmpty())
        sizes = {1024 * 1024};
    std::printf("%10s %12s %14s\n", "bytes", "builder ms", "written bytes");
    for (const qint64 size : sizes) {
        const QString sql = Statement(size);
        qint64 written = 0;
        const qint64 ours = BuilderMs(sql, runs, &written);
        std::printf("%10lld %12lld %14lld\n", qint64(sql.size()), ours, written);
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--builder-only"))
        return BuilderOnly(app.arguments());
    QList<qint64> sizes;
    const bench::Server s = bench::ReadServerArguments(Program, app.arguments(), [&](const QString &a, const auto &) {
        bool ok = false;
        const qint64 kb = a.toLongLong(&ok);
        if (ok && kb > 0)
            sizes << kb * 1024;
        return ok;
    });
    if (sizes.isEmpty())
        sizes = {100 * 1024, 1024 * 1024, 10 * 1024 * 1024};
    if (s.database.isEmpty())
        bench::Fail(Program, QStringLiteral("--database is needed"));
    QTemporaryDir work;
    if (!work.isValid())
        bench::Fail(Program, QStringLiteral("no temporary folder"));

    QString schema = QStringLiteral("DROP DATABASE IF EXISTS `%1`;\nCREATE DATABASE `%1`;\nUSE `%1`;\n").arg(s.database);
    for (int t = 0; t < 60; ++t) {
        QStringList cols;
        for (int c = 0; c < 50; ++c)
            cols << QStringLiteral("c%1 INT").arg(c, 2, 10, QLatin1Char('0'));
        schema += QStringLiteral("CREATE TABLE %1 (%2);\n").arg(Table(t), cols.join(QStringLiteral(", ")));
    }
    const QString schemaFile = QDir(work.path()).filePath(QStringLiteral("schema.sql"));
    Write(schemaFile, schema);
    Client(s, QString(), schemaFile);

    const QString idleFile = QDir(work.path()).filePath(QStringLiteral("idle.sql"));
    Write(idleFile, QStringLiteral("SELECT 1;\n"));
    QList<qint64> idle;
    for (int r = 0; r < s.runs; ++r)
        idle << Client(s, s.database, idleFile);
    std::printf("mariadb start and connect alone: %lld ms\n", bench::Median(idle));

    std::printf("%10s %12s %12s %8s %12s %14s\n", "bytes", "builder ms", "PREPARE ms", "ratio", "builder ms/MB",
                "written bytes");
    QList<double> perMB;
    double ratioAt1MB = -1;
    for (const qint64 size : sizes) {
        const QString sql = Statement(size);
        const QString file = QDir(work.path()).filePath(QStringLiteral("prepare.sql"));
        Write(file, QStringLiteral("PREPARE s FROM '") + sql + QStringLiteral("';\nDEALLOCATE PREPARE s;\n"));
        QList<qint64> server;
        for (int r = 0; r < s.runs; ++r)
            server << Client(s, s.database, file);
        qint64 written = 0;
        const qint64 ours = BuilderMs(sql, s.runs, &written);
        const qint64 theirs = bench::Median(server);
        const double mb = double(sql.size()) / (1024.0 * 1024.0);
        const double ratio = theirs > 0 ? double(ours) / double(theirs) : 0;
        perMB << double(ours) / mb;
        if (size == 1024 * 1024)
            ratioAt1MB = ratio;
        std::printf("%10lld %12lld %12lld %8.2f %12.1f %14lld\n", qint64(sql.size()), ours, theirs, ratio,
                    double(ours) / mb, written);
        std::fflush(stdout);
    }
    if (ratioAt1MB >= 0)
        std::printf("ratio builder/PREPARE at 1 MB: %.2f (goal at most 1.0)\n", ratioAt1MB);
    for (int i = 1; i < perMB.size(); ++i)
        std::printf("time per MB at %lld KB / at %lld KB: %.2f (goal at most 1.25)\n", sizes[i] / 1024,
                    sizes[0] / 1024, perMB[0] > 0 ? perMB[i] / perMB[0] : 0.0);

    // 2,000 joined tables, read by the builder alone.
    QString wide = QStringLiteral("SELECT j0000.c0");
    for (int t = 1; t < 2000; ++t)
        wide += QStringLiteral(", j%1.c0").arg(t, 4, 10, QLatin1Char('0'));
    wide += QStringLiteral(" FROM j0000");
    for (int t = 1; t < 2000; ++t)
        wide += QStringLiteral(" LEFT JOIN j%1 ON j%1.c0 = j%2.c1").arg(t, 4, 10, QLatin1Char('0')).arg(t - 1, 4, 10, QLatin1Char('0'));
    qint64 written = 0;
    std::printf("2,000 joined tables (%lld bytes): builder %lld ms\n", qint64(wide.size()), BuilderMs(wide, s.runs, &written));
    return 0;
}
