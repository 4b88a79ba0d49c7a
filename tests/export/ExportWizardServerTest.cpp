// The export wizard reached from the program: the data view's export command on a table of the
// test server, and the shell's tree-list opener.
#include "editors/FieldsAddFr.h"
#include "export/ExportF.h"
#include "export/ZorbexDialogProgress.h"
#include "kit/MyDualList.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbTableModel.h"
#include "shell/ShellOpeners.h"
#include "sql/DataViews.h"
#include "tests/export/ExportWizardDriver.h"
#include "tests/kit/ModalDriver.h"
#include "tests/sql/DataViewFixtures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTimer>
#include <QFile>
#include <QTreeWidget>

namespace {

// Fixture that adds the export hooks to the data view tests. Tests trigger a program command or
// call an opener, and the wizard that comes up is driven from a callback passed to WhileModal.
class ExportWizardOpeners : public dataviewfixtures::DataViewTest
{
protected:
    // The base fixture is set up first; the hooks go in on top of it and are taken out in the
    // reverse order.
    void SetUp() override
    {
        DataViewTest::SetUp();
        InstallExportOpeners();
    }
    void TearDown() override
    {
        // The hooks are reached through functions outside the fixture, so they would outlast it.
        // They are emptied here so that a later test does not start with this test's openers still
        // in place.
        DataViewOpeners().ExportData = nullptr;
        DataViewOpeners().CopyAllToClipboard = nullptr;
        ShellOpeners().ExportTreeList = nullptr;
        DataViewTest::TearDown();
    }
};

TEST_F(ExportWizardOpeners, TheDataViewsExportOpensTheWizardOnItsRowsAndKeepsTheRecord)
{
    QTemporaryDir dir;
    database->ExportDir = dir.path();
    MakeTable(QStringLiteral("orders"), 4);
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("orders"));
    f->OpenData();
    // A record other than the first, so that the last check can tell a kept position from a reset
    // one.
    f->Query()->SetRecNo(3);
    auto *views = static_cast<TDataFrameViews *>(f->Views());
    views->UpdateActions();
    ASSERT_TRUE(views->aExportData->isEnabled());

    // The callback only copies values out; they are compared after the wizard has closed.
    QStringList fields;
    QString fileName, caption;
    int count = -1;
    modaldriver::WhileModal<TfmExport>(
        [&](TfmExport *Wizard) {
            fields = Wizard->AvailableFields();
            fileName = Wizard->Settings().FileName;
            caption = Wizard->windowTitle();
            count = Wizard->Settings().ExportRecCount;
            // Moves the wizard's own source to its first record. The grid must still stand on
            // record 3 afterwards, which shows that moving one does not leave the other displaced.
            Wizard->SourceDataSet()->First();
            Wizard->buCancel->click();
        },
        [&] { views->aExportData->trigger(); });
    EXPECT_EQ(fields, (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("born"),
                                   QStringLiteral("score")}));
    EXPECT_EQ(fileName, dir.path() + QLatin1Char('/') + f->Title() + QStringLiteral(".xls"));
    EXPECT_EQ(caption, QStringLiteral("Export Data from ") + f->Title());
    EXPECT_EQ(count, 4);
    EXPECT_EQ(f->Query()->RecNo(), 3);
}

// A table's view holds one page of the table; Export Data writes every row of the table.
TEST_F(ExportWizardOpeners, ExportDataFromATablesViewWritesEveryRowOfTheTable)
{
    QTemporaryDir dir;
    database->ExportDir = dir.path();
    MakeTable(QStringLiteral("big"), 100000);
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("big"));
    f->OpenData();
    // The premise of the test: if the page held the whole table, exporting just the page would
    // pass too.
    ASSERT_LT(f->Query()->RecordCount(), 100000);
    auto *views = static_cast<TDataFrameViews *>(f->Views());
    views->UpdateActions();
    int proposed = -1;
    QString path;
    modaldriver::WhileModal<TfmExport>(
        [&](TfmExport *Wizard) {
            proposed = Wizard->Settings().ExportRecCount;
            Wizard->SetExportType(tgCSV);
            // The expanded path is both written into the settings and kept, because the file is
            // read back only after the wizard is gone.
            path = Wizard->ExpandFileName(QStringLiteral("big.csv"));
            Wizard->ExportPages()->Write(Wizard->Settings().FileName, path);
            StartAndConfirm(Wizard);
            Wizard->buCancel->click();
        },
        [&] { views->aExportData->trigger(); });
    EXPECT_EQ(proposed, 100000);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is read line by line, keeping just a count and the last line. 100000 rows and one
    // caption row make 100001; blank lines are not counted. The last line must begin with the
    // quoted id 100000, so the export has to reach the table's end in order.
    int lines = 0;
    QByteArray last;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.trimmed().isEmpty()) {
            ++lines;
            last = line;
        }
    }
    EXPECT_EQ(lines, 100001);
    EXPECT_TRUE(last.startsWith("\"100000\"")) << last.toStdString();
}

// The ids a CSV export of a data view wrote (its first column, the caption row left out), what
// its progress box counted, and what the wizard proposed to export.
struct ViewCsvRun {
    QStringList ids;
    // Stays -1 if the progress box was never seen finished, which differs from an export that
    // finished with 0 rows.
    int exported = -1;
    int proposed = -1;
};

// Opens the wizard through the view's own command, runs one CSV export to Path, cancels the wizard
// and reads the ids back from the file. Setup runs after the type and file name are set and just
// before the start, so it can change any setting. If the file cannot be opened, the ids stay empty
// but both counts are still returned.
ViewCsvRun ExportViewAsCsv(TDataFrameViews *Views, const QString &Path, const std::function<void(TfmExport *)> &Setup = {})
{
    ViewCsvRun run;
    modaldriver::WhileModal<TfmExport>(
        [&](TfmExport *Wizard) {
            run.proposed = Wizard->Settings().ExportRecCount;
            Wizard->SetExportType(tgCSV);
            Wizard->ExportPages()->Write(Wizard->Settings().FileName, Path);
            if (Setup)
                Setup(Wizard);
            // Must be started before the export is triggered: it ticks while events are processed
            // during the export, looking every 10 ms for a finished progress box and pressing its
            // button. Being local to the callback, it stops before the run it refers to goes away.
            QTimer ok;
            QObject::connect(&ok, &QTimer::timeout, [Wizard, &run] {
                TZorbexDialogProgressF *d = Wizard->ProgressDialog();
                if (d && d->Status() == TZorbexDialogProgressF::psFinished) {
                    // The count is read before the click, while the finished box is still there to
                    // ask.
                    run.exported = d->Exported();
                    d->bButton->click();
                }
            });
            ok.start(10);
            Wizard->aStartExport->trigger();
            Wizard->buCancel->click();
        },
        [&] { Views->aExportData->trigger(); });
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return run;
    file.readLine();
    // Takes the number at the start of a line, quoted or not: a line starting "61", in quotes and
    // one starting 61, without them both give 61. A line that starts with anything else adds no
    // id.
    static const QRegularExpression first(QStringLiteral("^\"?(-?\\d+)\"?"));
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        if (const QRegularExpressionMatch m = first.match(line); m.hasMatch())
            run.ids << m.captured(1);
    }
    return run;
}

// The view's filter and sort hold for the whole table, not only for the page the view holds: a
// quick filter on a cell's value exports exactly the rows a SELECT with that condition gives, a
// sorted view exports them in its order, and the progress box counts the rows the file holds.
TEST_F(ExportWizardOpeners, ExportDataWritesTheRowsThatPassTheViewsFilterInTheViewsOrder)
{
    QTemporaryDir dir;
    db.exec(QStringLiteral("CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, amount DECIMAL(10,2)) ENGINE=InnoDB"));
    // Multiplying by 37 scatters customer_id over the ids: id 1 gets 37, id 61 gets 57 (61 * 37 =
    // 2257). Multiples of 50 get NULL. That leaves the values 1 to 99 without 50, each on 25 rows,
    // so filter order, sort order and NULL handling all show up in the result.
    db.exec(QStringLiteral("INSERT INTO orders SELECT seq, IF(seq MOD 50 = 0, NULL, seq * 37 MOD 100), seq / 8 "
                           "FROM seq_1_to_2500"));
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("orders"));
    f->OpenData();
    ASSERT_LT(f->Query()->RecordCount(), 2500) << "the view holds one page of the table";
    auto *views = static_cast<TDataFrameViews *>(f->Views());

    // Right-click a customer_id of 57, Quick Filter, "< Value".
    DbQueryDataSet *q = f->Query();
    ASSERT_TRUE(q->Locate(QStringLiteral("customer_id"), 57));
    const int column = f->DS->ColumnOf(q->FieldByName(QStringLiteral("customer_id")).Index());
    // RecNo counts from 1 and the model's rows from 0, hence the minus one. The quick filter takes
    // its column and value from this current cell.
    f->dgData->setCurrentIndex(f->DS->index(q->RecNo() - 1, column));
    views->UpdateActions();
    views->aQFilterSmaller->trigger();
    ASSERT_TRUE(q->Filtered());
    views->UpdateActions();

    // The server gives the expected rows. 55 values lie below 57 (1 to 56 without 50), with 25
    // rows each: 1375 ids. The NULL rows fail the comparison and are left out.
    const QStringList passing = db.column(QStringLiteral("SELECT id FROM orders WHERE customer_id < 57 ORDER BY id"));
    ASSERT_GT(passing.size(), 1000) << "more rows pass than one page holds";
    const ViewCsvRun filtered = ExportViewAsCsv(views, dir.filePath(QStringLiteral("filtered.csv")));
    EXPECT_EQ(filtered.ids, passing);
    EXPECT_EQ(filtered.exported, int(passing.size()));
    // Either 0 or the exact count is accepted as the proposal; the page's length or the unfiltered
    // 2500 would fail.
    EXPECT_TRUE(filtered.proposed == 0 || filtered.proposed == int(passing.size())) << filtered.proposed;

    // Sorted by customer_id, descending (two header clicks): the whole table in that order.
    views->HeaderClick(column);
    // The second click on the same header turns the order to descending. The filter stays on, so
    // the expected query keeps its condition. Since 25 rows share each customer_id, the id as
    // second key settles their order.
    views->HeaderClick(column);
    ASSERT_EQ(q->SortOrder(), DbSortOrder::Descending);
    const ViewCsvRun sorted = ExportViewAsCsv(views, dir.filePath(QStringLiteral("sorted.csv")));
    EXPECT_EQ(sorted.ids,
              db.column(QStringLiteral("SELECT id FROM orders WHERE customer_id < 57 ORDER BY customer_id DESC, id")));
    EXPECT_EQ(sorted.exported, int(passing.size()));

    // "Current record only" (from the current record on) exports the row the view stands on, wherever it lies in the table.
    q->SetRecNo(7);
    const QString current = q->FieldByName(QStringLiteral("id")).AsString();
    const ViewCsvRun one = ExportViewAsCsv(views, dir.filePath(QStringLiteral("one.csv")), [](TfmExport *Wizard) {
        Wizard->ExportPages()->Write(Wizard->Settings().GoToFirstRecord, false);
        Wizard->ExportPages()->Write(Wizard->Settings().CurrentRecordOnly, true);
    });
    EXPECT_EQ(one.ids, QStringList{current});
    EXPECT_EQ(q->RecNo(), 7);

    // Without the filter every row again.
    views->aDisableFilter->trigger();
    ASSERT_FALSE(q->Filtered());
    ASSERT_EQ(q->SortOrder(), DbSortOrder::Natural) << "the view read anew comes in its natural order";
    const ViewCsvRun all = ExportViewAsCsv(views, dir.filePath(QStringLiteral("all.csv")));
    EXPECT_EQ(all.ids.size(), 2500);
    EXPECT_EQ(all.exported, 2500);
    // Without a filter the proposal must be the exact count; 0 is not accepted here.
    EXPECT_EQ(all.proposed, 2500);
}

// Two runs in one wizard session: a run that went to the first record leaves the next run's
// "Current record only" on the record the view shows, not on the first one.
TEST_F(ExportWizardOpeners, CurrentRecordOnlyWritesTheViewsRecordInEveryRunOfTheWizard)
{
    QTemporaryDir dir;
    MakeTable(QStringLiteral("orders"), 20);
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("orders"));
    f->OpenData();
    f->Query()->SetRecNo(7);
    const QString current = f->Query()->FieldByName(QStringLiteral("id")).AsString();
    auto *views = static_cast<TDataFrameViews *>(f->Views());
    views->UpdateActions();

    // Each run: first, current-record flags, then Start Export and the progress box's OK.
    const struct {
        const char *file;
        bool goToFirst;
        QStringList ids;
    } runs[] = {
        {"first.csv", true, {QStringLiteral("1")}},
        {"current.csv", false, {current}},
        {"again.csv", true, {QStringLiteral("1")}},
        {"current-again.csv", false, {current}},
    };
    // All four runs share one wizard, unlike ExportViewAsCsv, which opens and cancels a wizard for
    // each export.
    modaldriver::WhileModal<TfmExport>(
        [&](TfmExport *Wizard) {
            Wizard->SetExportType(tgCSV);
            for (const auto &run : runs) {
                Wizard->ExportPages()->Write(Wizard->Settings().FileName, dir.filePath(QLatin1String(run.file)));
                // Both flags are written for every run, because the settings carry over between
                // runs. With the second one on, a run that goes to the first record also writes a
                // single row.
                Wizard->ExportPages()->Write(Wizard->Settings().GoToFirstRecord, run.goToFirst);
                Wizard->ExportPages()->Write(Wizard->Settings().CurrentRecordOnly, true);
                StartAndConfirm(Wizard);
            }
            Wizard->buCancel->click();
        },
        [&] { views->aExportData->trigger(); });
    for (const auto &run : runs) {
        QFile file(dir.filePath(QLatin1String(run.file)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << run.file;
        file.readLine(); // the caption row
        QStringList ids;
        static const QRegularExpression first(QStringLiteral("^\"?(-?\\d+)\"?"));
        while (!file.atEnd())
            if (const QRegularExpressionMatch m = first.match(QString::fromUtf8(file.readLine())); m.hasMatch())
                ids << m.captured(1);
        EXPECT_EQ(ids, run.ids) << run.file;
    }
    EXPECT_EQ(f->Query()->RecNo(), 7) << "the grid keeps its record";
}

TEST_F(ExportWizardOpeners, CopyAllPutsEveryRowOnTheClipboardInFixedColumns)
{
    MakeTable(QStringLiteral("orders"), 3);
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("orders"));
    f->OpenData();
    f->Query()->SetRecNo(2);
    auto *views = static_cast<TDataFrameViews *>(f->Views());
    views->UpdateActions();
    ASSERT_TRUE(views->aClipCopy->isEnabled());
    // Known text goes in first, so that a copy that does nothing cannot pass on what the clipboard
    // held before.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    views->aClipCopy->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One caption line and three rows; the empty piece after a final line break is dropped by the
    // split.
    ASSERT_EQ(lines.size(), 4) << QGuiApplication::clipboard()->text().toStdString();
    // Skipping empty parts swallows the padding between columns, so the captions are compared
    // whatever the column widths.
    EXPECT_EQ(lines[0].split(QLatin1Char(' '), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("born"), QStringLiteral("score")}));
    for (int i = 1; i <= 3; ++i) {
        // Line i must hold row i, which checks the order of the rows as well as their presence.
        EXPECT_TRUE(lines[i].contains(QStringLiteral("row %1").arg(i))) << lines[i].toStdString();
        EXPECT_FALSE(lines[i].contains(QLatin1Char('\t'))) << "fixed columns, no separators";
    }
    EXPECT_EQ(f->Query()->RecNo(), 2);
}

TEST_F(ExportWizardOpeners, TheShellsTreeListOpenerShowsTheColumns)
{
    // Stops the test here if the hook is empty, before the call further down relies on it.
    ASSERT_TRUE(ShellOpeners().ExportTreeList);
    QTreeWidget tree;
    tree.setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Type")});
    // The tree given as parent owns the item and deletes it when it goes out of scope.
    new QTreeWidgetItem(&tree, {QStringLiteral("id"), QStringLiteral("int")});
    QStringList fields;
    QString caption;
    modaldriver::WhileModal<TfmExport>(
        [&](TfmExport *Wizard) {
            fields = Wizard->AvailableFields();
            caption = Wizard->windowTitle();
            Wizard->buCancel->click();
        },
        [&] { ShellOpeners().ExportTreeList(&tree, 1, QStringLiteral("t_fields"), QStringLiteral("Export fields of [t]")); });
    // The fields on offer are the tree's header labels, not the texts of its one item.
    EXPECT_EQ(fields, (QStringList{QStringLiteral("Field"), QStringLiteral("Type")}));
    EXPECT_EQ(caption, QStringLiteral("Export fields of [t]"));
}

} // namespace
