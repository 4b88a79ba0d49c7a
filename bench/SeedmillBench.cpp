// The test-data plugin's row generator filling a table through the host's routines beside
// `mariadb` loading a script of the same rows (one INSERT a row, one transaction), both over TCP,
// timed in one run:
//   seedmill_bench --host H --port P --user U --password-file F --database D --out DIR
//                  [--create ROWS] [--runs N]
// The database is made anew with the table seed_rows (INT, VARCHAR(40), DATE, DOUBLE, ENUM). The
// generator runs under its real progress dialog (offscreen), processing pending events before
// every row and showing each row in the dialog. The script is written from the rows the generator made; the table is emptied before every run of
// either side (not timed).
#include "bench/BenchSupport.h"
#include "model/MySQLRepository.h"
#include "plugins/seedmill/ProgressF.h"
#include "plugins/seedmill/RowGenerator.h"
#include "shell/CommonFuncs.h"
#include "shell/PluginProcs.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSaveFile>

namespace {

constexpr const char *kProgram = "seedmill_bench";
const QString kTable = QStringLiteral("seed_rows");

// Runs one statement on a connection of its own; the first column of every row of a SELECT.
QStringList AskRows(const bench::Server &s, const QString &sql)
{
    DbConnection c;
    bench::Configure(c, s, s.database);
    c.Connect();
    DbQuery q(&c.Session());
    QStringList out;
    if (!sql.startsWith(QLatin1String("SELECT"))) {
        q.Execute(sql);
        return out;
    }
    for (q.Open(sql); !q.Eof(); q.Next())
        out << q.AsString(0);
    return out;
}

qint64 Count(const bench::Server &s)
{
    return AskRows(s, QStringLiteral("SELECT COUNT(*) FROM %1").arg(kTable)).value(0).toLongLong();
}

// The rows in the table as a script of one INSERT each in one transaction, the values quoted by
// the server.
QString WriteScript(const bench::Server &s, const QString &dir)
{
    const QString path = QDir(dir).filePath(kTable + QStringLiteral(".sql"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        bench::Fail(kProgram, QStringLiteral("cannot write %1").arg(path));
    file.write("START TRANSACTION;\n");
    const QStringList lines = AskRows(
        s, QStringLiteral("SELECT CONCAT('INSERT INTO %1 (i, v, d, x, e) VALUES (', QUOTE(i), ', ', QUOTE(v), ', ',"
                          " QUOTE(d), ', ', QUOTE(x), ', ', QUOTE(e), ');') FROM %1")
               .arg(kTable));
    for (const QString &line : lines)
        file.write(line.toUtf8() + '\n');
    file.write("COMMIT;\n");
    if (!file.commit())
        bench::Fail(kProgram, QStringLiteral("cannot write %1").arg(path));
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::DataServer s = bench::ReadDataArguments(
        kProgram, app.arguments(), QStringLiteral("tidewell_seedmill_bench"),
        [](const QString &, const std::function<QString()> &) { return false; });
    const int rows = s.rows > 0 ? int(s.rows) : 100000;
    try {
        QDir().mkpath(s.out);
        {
            bench::FreshDatabase db(s);
            db.Execute(QStringLiteral("CREATE TABLE %1 (i INT, v VARCHAR(40), d DATE, x DOUBLE,"
                                      " e ENUM('red','green','blue')) ENGINE=InnoDB")
                           .arg(kTable));
        }
        TMyRepository repository;
        TMyDatabase *database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("Bench"));
        bench::Configure(*database, s, s.database);
        if (!database->Connect())
            bench::Fail(kProgram, QStringLiteral("the model did not connect"));
        SetRegisteredDatabases(repository.Databases());
        TPluginProcs procs{};
        FillPluginProcs(procs);

        TRowGenerator generator(procs, 2024u);
        generator.LoadTables(0);
        std::vector<TTestField> fields = generator.LoadFields(0, kTable);
        std::vector<TTestField *> ticked;
        for (TTestField &field : fields)
            ticked.push_back(&field);
        if (ticked.size() != 5)
            bench::Fail(kProgram, QStringLiteral("the table has %1 columns").arg(ticked.size()));

        // The dialog's owner, as the generator window is.
        QWidget owner;
        owner.show();
        bench::Dump peer(kProgram, s);
        QString script;
        qint64 ourRows = 0, theirRows = 0;
        const auto [a, b] = bench::AlternateMedians(
            s.runs,
            [&] {
                AskRows(s, QStringLiteral("TRUNCATE TABLE %1").arg(kTable));
                TGenerationProgressLink progress(&owner);
                QElapsedTimer timer;
                timer.start();
                if (generator.Run(0, kTable, ticked, rows, progress) != TGenerationResult::Completed)
                    bench::Fail(kProgram, QStringLiteral("the run did not complete"));
                const qint64 ms = timer.elapsed();
                const TfmProgressDlg *dialog = GenerationProgressDialog();
                if (!dialog || dialog->laGeneratedValue->text() != QString::number(rows) ||
                    dialog->laStateValue->text() != QLatin1String("Done"))
                    bench::Fail(kProgram, QStringLiteral("the progress dialog does not show the end of the run"));
                ourRows = Count(s);
                if (script.isEmpty())
                    script = WriteScript(s, s.out);
                return ms;
            },
            [&] {
                AskRows(s, QStringLiteral("TRUNCATE TABLE %1").arg(kTable));
                const qint64 ms = peer.Load(s.database, script);
                theirRows = Count(s);
                return ms;
            });
        CloseGenerationProgress();
        FreePluginObjects();
        SetRegisteredDatabases(nullptr);
        if (ourRows != rows || theirRows != rows)
            bench::Fail(kProgram,
                        QStringLiteral("rows: generator %1, mariadb %2, asked %3").arg(ourRows).arg(theirRows).arg(rows));
        std::printf("generator %6lld ms, mariadb script %6lld ms (%d rows, median of %d): ratio %.2f\n", a, b, rows,
                    s.runs, b > 0 ? double(a) / double(b) : 0.0);
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
