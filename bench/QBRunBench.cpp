// A run of the query builder window, offscreen, beside one execution of the same statement:
//   qb_run_bench --host H --port P --user U --password-file F [--database D] [--create ROWS] [--runs N]
// With --create the database is filled anew with table `big` of ROWS rows. The statement is an
// aggregate over the whole table, so that its time is the server's work. Figures: the window's
// Execute (server check, then the data view's run) and one plain execution of the statement on a
// session of its own, alternately; their ratio (goal: at most 1.2, the statement runs once).
#include "BenchSupport.h"

#include "model/MySQLRepository.h"
#include "platform/classes/PageControl.h"
#include "shell/OptClasses.h"
#include "sql/DataFm.h"
#include "sql/EditFm.h"
#include "visual/querybuilder/SQLBuilder.h"

#include <QApplication>

#include <cstdio>

namespace {

const char *const kProgram = "qb_run_bench";
const QString kStatement = QStringLiteral(
    "SELECT COUNT(*), SUM(CRC32(CONCAT(name, id))) FROM big WHERE MOD(id, 7) <> 3");

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::CreateServer s = bench::ReadCreateArguments(kProgram, app.arguments(), 1, QStringLiteral("tidewell_qb_run_bench"));
    if (!s.create.isEmpty()) {
        bench::FreshDatabase db(s);
        db.Execute(QStringLiteral("CREATE TABLE big (id INT NOT NULL PRIMARY KEY, name VARCHAR(40) NOT NULL) ENGINE=InnoDB"));
        db.Execute(QStringLiteral("INSERT INTO big SELECT seq, CONCAT('name ', seq) FROM seq_1_to_%1").arg(s.create.value(0)));
    }
    AppSettings().SetDisableTransactConfirm(true);
    TMyRepository repository;
    TMyDatabase *database = repository.AddDatabase();
    database->SetAlias(QStringLiteral("bench"));
    bench::Configure(*database, s, s.database);
    if (!database->Connect())
        bench::Fail(kProgram, QStringLiteral("the database did not connect"));

    auto *window = CreateForm<TfmSQLBuilder>();
    window->SetDatabase(database);
    window->Pages->setCurrentWidget(window->tsEdit);
    window->frmEdit->SetEditorText(kStatement);
    DbConnection plain;
    bench::Configure(plain, s, s.database);
    plain.Connect();

    const auto [ours, theirs] = bench::AlternateMedians(
        s.runs,
        [&] {
            window->Pages->setCurrentWidget(window->tsEdit);
            QElapsedTimer t;
            t.start();
            window->RunQuery();
            const qint64 ms = t.elapsed();
            if (!window->DataFrame || !window->DataFrame->IsDataActive())
                bench::Fail(kProgram, QStringLiteral("the window showed no result"));
            return ms;
        },
        [&] {
            QElapsedTimer t;
            t.start();
            DbQuery q(&plain.Session());
            q.Open(kStatement);
            return t.elapsed();
        });
    std::printf("query builder Execute: %lld ms; one execution: %lld ms; ratio %.2f (goal: at most 1.2)\n",
                qlonglong(ours), qlonglong(theirs), theirs > 0 ? double(ours) / double(theirs) : 0.0);
    delete window;
    return 0;
}
