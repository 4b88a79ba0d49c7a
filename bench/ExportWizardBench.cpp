// The export wizard and the INSERT export window run offscreen on a table held by a data set, each
// beside the client program that writes the same rows, in one run:
//   export_wizard_bench --host H --port P --user U --password-file F --database D --out DIR
//                       [--runs N] [--create ROWS]
// The wizard writes CSV through its progress dialog beside `mariadb -B -e 'SELECT ...'`; the
// INSERT window writes its script beside `mariadb-dump --no-create-info`. For contrast the wizard
// runs once more with a pass of the event loop after every row. The rows are read once into the
// data set before the timed runs. Every file, ours and the peers', is on the disk when its time ends.
#include "bench/BenchSupport.h"
#include "export/ExportAsInsertF.h"
#include "export/ExportF.h"
#include "export/ExportFPages.h"
#include "export/ZorbexASCII.h"
#include "export/ZorbexDialogProgress.h"
#include "model/MySQLDatabase.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/OptClasses.h"
#include "shell/RegControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr const char *kProgram = "export_wizard_bench";
const QString kSelect = QStringLiteral("SELECT * FROM export_rows");

// Runs the wizard's export and presses OK once the dialog shows its end; the milliseconds to the end.
qint64 RunWizard(TfmExport &Wizard, bool EveryRow)
{
    if (EveryRow) {
        // The run as it would be with the event loop after each record.
        Wizard.ASCIIExp->OnExportedRecord = [&Wizard](QObject *, int) {
            if (TZorbexDialogProgressF *d = Wizard.ProgressDialog()) {
                PostZorbexProgress(d, 4);
                QApplication::processEvents();
            }
        };
    } else {
        Wizard.ASCIIExp->OnExportedRecord = [&Wizard](QObject *Sender, int RecNo) { Wizard.ExpExportedRecord(Sender, RecNo); };
    }
    QElapsedTimer timer;
    qint64 done = -1;
    QTimer ok;
    QObject::connect(&ok, &QTimer::timeout, [&] {
        TZorbexDialogProgressF *d = Wizard.ProgressDialog();
        if (d && d->Status() == TZorbexDialogProgressF::psFinished) {
            done = timer.elapsed();
            d->bButton->click();
        }
    });
    ok.start(0);
    timer.start();
    Wizard.aStartExportExecute();
    return done;
}

qint64 Median(QList<qint64> values)
{
    return bench::Median(values);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::DataServer s = bench::ReadDataArguments(
        kProgram, app.arguments(), QStringLiteral("export_wizard_bench"), [](const QString &, const auto &) { return false; });
    try {
        if (s.rows > 0) {
            std::printf("filling %s with %lld rows ...\n", qPrintable(s.database), s.rows);
            bench::CreateExportRows(s, s.rows);
        }
        QDir().mkpath(s.out);
        TMyDatabases list(PublishedObject{});
        TMyDatabase *database = bench::ConnectModel(kProgram, list, s);
        DbQueryDataSet set(&database->Transaction());
        set.SetSQL(kSelect);
        set.Open();
        const int rows = set.RecordCount();
        std::printf("data set holds %d rows\n", rows);
        bench::Dump peer(kProgram, s);

        InstallExportOpeners();
        auto wizard = PrepareExportDataSet(&set, QStringLiteral("export_rows"), s.out, rows);
        wizard->SetExportType(tgCSV);
        const QString csv = QDir(s.out).filePath(QStringLiteral("export_rows.csv"));
        wizard->ExportPages()->Write(wizard->Settings().FileName, csv);
        // The file of an earlier run is replaced without asking, as if chosen in the file dialog.
        QFile::remove(csv);
        wizard->show();

        const QString tsv = QDir(s.out).filePath(QStringLiteral("mariadb.tsv"));
        const QString script = QDir(s.out).filePath(QStringLiteral("export_rows.sql"));
        const QString dump = QDir(s.out).filePath(QStringLiteral("mariadb-dump.sql"));
        auto insert = PrepareExportAsInsert(QStringLiteral("export_rows"), database, &set, 0, 0);
        insert->chLoadScript->setChecked(false);
        insert->edFileName->setText(script);

        QList<qint64> ours, client, inserts, dumps;
        for (int i = 0; i <= s.runs; ++i) {
            QFile::remove(csv);
            const qint64 w = RunWizard(*wizard, false);
            const qint64 c = peer.Query(s.database, kSelect, tsv);
            QFile::remove(script);
            QElapsedTimer t;
            t.start();
            insert->aExportExecute();
            const qint64 e = t.elapsed();
            const qint64 d = peer.Run({QStringLiteral("--no-create-info")}, dump);
            if (i == 0)
                continue; // the first of each warms caches
            ours << w;
            client << c;
            inserts << e;
            dumps << d;
        }
        QFile::remove(csv);
        const qint64 everyRow = RunWizard(*wizard, true);

        const qint64 w = Median(ours), c = Median(client), e = Median(inserts), d = Median(dumps);
        std::printf("wizard CSV:          %6lld ms median of %d, %lld bytes\n", w, s.runs, QFileInfo(csv).size());
        std::printf("mariadb -B:          %6lld ms median of %d, %lld bytes\n", c, s.runs, QFileInfo(tsv).size());
        bench::PrintSpread(ours, client);
        std::printf("ratio wizard/mariadb: %.2f (goal <= 1.3)\n", c > 0 ? double(w) / double(c) : 0.0);
        std::printf("INSERT window:       %6lld ms median of %d, %lld bytes\n", e, s.runs, QFileInfo(script).size());
        std::printf("mariadb-dump:        %6lld ms median of %d, %lld bytes\n", d, s.runs, QFileInfo(dump).size());
        bench::PrintSpread(inserts, dumps);
        std::printf("ratio INSERT/mariadb-dump: %.2f (goal <= 1.3)\n", d > 0 ? double(e) / double(d) : 0.0);
        std::printf("wizard with the event loop after every row: %lld ms (%.2f x the paced run)\n", everyRow,
                    w > 0 ? double(everyRow) / double(w) : 0.0);
        set.Close();
        database->Disconnect();
    } catch (const Exception &e) {
        bench::Fail(kProgram, e.Message());
    }
    return 0;
}
