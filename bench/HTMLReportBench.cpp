// The HTML report of a database beside `mariadb-dump --no-data` of the same database, both over
// TCP, timed in one run:
//   html_report_bench --host H --port P --user U --password-file F --database D --out DIR [--runs N]
//                     [--create TABLES COLUMNS]
// --create first makes the database anew: TABLES tables of COLUMNS columns with a primary key, a
// unique and a plain index each, every table after the first with a foreign key to the one before.
// The report runs as its window starts it: connect, load, write every page, disconnect.
#include "bench/BenchSupport.h"

#include "editors/reports/MyHTMLReport.h"

#include <QCoreApplication>
#include <QDirIterator>

namespace {

constexpr const char *kProgram = "html_report_bench";

struct Settings : bench::Server {
    QString out;
    int tables = 0;
    int columns = 0;
};

Settings ReadArguments(const QStringList &args)
{
    Settings s;
    static_cast<bench::Server &>(s) =
        bench::ReadServerArguments(kProgram, args, [&s](const QString &a, const std::function<QString()> &value) {
            if (a == QLatin1String("--out"))
                s.out = value();
            else if (a == QLatin1String("--create")) {
                s.tables = value().toInt();
                s.columns = std::max(4, value().toInt());
            } else
                return false;
            return true;
        });
    if (s.database.isEmpty())
        s.database = QStringLiteral("html_report_bench");
    if (s.out.isEmpty())
        bench::Fail(kProgram, QStringLiteral("--out is needed"));
    return s;
}

qint64 Report(const Settings &s)
{
    QElapsedTimer timer;
    timer.start();
    TMyDatabases list(PublishedObject{});
    TMyDatabase *db = bench::ConnectModel(kProgram, list, s);
    TmyHTMLReport report(db);
    report.OutputDir = QDir(s.out).filePath(QStringLiteral("report"));
    report.Generate();
    db->Disconnect();
    return timer.elapsed();
}

qint64 FolderBytes(const QString &dir, int &files)
{
    qint64 bytes = 0;
    files = 0;
    for (QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        bytes += it.fileInfo().size();
        ++files;
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Settings s = ReadArguments(app.arguments());
    try {
        if (s.tables > 0) {
            std::printf("creating %d tables of %d columns in %s ...\n", s.tables, s.columns, qPrintable(s.database));
            bench::CreateTablesSchema(s, s.tables, s.columns, true);
        }
        bench::Dump peer(kProgram, s);
        const QString dump = QDir(s.out).filePath(QStringLiteral("dump.sql"));
        const auto [ours, theirs] = bench::AlternateMedians(
            s.runs, [&] { return Report(s); }, [&] { return peer.Run({QStringLiteral("--no-data")}, dump); });
        int files = 0;
        const qint64 bytes = FolderBytes(QDir(s.out).filePath(QStringLiteral("report")), files);
        std::printf("database %s\n", qPrintable(s.database));
        std::printf("HTML report:            %6lld ms median of %d, %d files, %lld bytes\n", ours, s.runs,
                    files, bytes);
        std::printf("mariadb-dump --no-data: %6lld ms median of %d\n", theirs, s.runs);
        std::printf("ratio report/dump: %.2f\n", theirs > 0 ? double(ours) / double(theirs) : 0.0);
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
