/*
 * Drives exports from numbered in-memory rows and checks what they did from outside: the order of
 * events, the bytes on disk or clipboard, and the state left behind. The recording export adds a
 * word to its log as a run goes on, so one joined string shows both which steps ran and in what
 * order. Begin, Skipped and Exported enter the log through handlers, so a test that replaces one
 * of these must log the word itself or expect it to be absent. Settings and handlers stay on an
 * exporter between runs, and several tests build on that by calling Execute twice. Desktop
 * handler, PATH and current folder belong to the process, so the tests that change them put them
 * back.
 */
#include "tests/export/ExportFixtures.h"

#include "kit/SoGrids.h"
#include "platform/db/DbTableModel.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTableView>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

using namespace tidewell::test;

namespace {

// The test framework builds a new fixture for each test, so the ten rows, the settings and the log
// start fresh. Row n holds the id n and the name "r" followed by n.
class ExportRun : public ::testing::Test
{
protected:
    ExportRun()
    {
        FillNumbered(set, 10);
        exporter.SetDataSet(&set);
    }

    // Runs into a fresh file; the file's lines.
    QStringList Run(const QString &name = QStringLiteral("run.txt"))
    {
        const QString path = FreshDir(QStringLiteral("run")) + QLatin1Char('/') + name;
        exporter.SetFileName(path);
        exporter.Execute();
        // The text ends in a line break, so splitting leaves an empty last part. Dropping empty
        // parts removes it, but also means that a blank line inside the file would not show here.
        return QString::fromUtf8(ReadAll(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // Declared before the exporter that is given its address, so it is destroyed after it.
    DbMemDataSet set;
    TRecordingExport exporter;
};

} // namespace

// Row numbers follow the position in the source and start at 1, while Exported numbers count
// within the run and start at 0. That is why a run from row 9 logs "Row9 Exported0".
TEST_F(ExportRun, RecordsLimitsSkipsAndRefusalsInTheirOrder)
{
    // The setup gets the data set as well as the exporter, because some cases have to move the
    // current record before the run.
    struct Case {
        const char *name;
        std::function<void(TRecordingExport &, DbMemDataSet &)> setup;
        const char *log;
    };
    // Caption, Before, After and End do not depend on a row being written: a limit of -1 gives no
    // rows but keeps all four. Skipping goes by its own count and not by the end of the data, so a
    // skip of 12 over ten rows logs Skipped11 and Skipped12 too.
    const std::vector<Case> cases = {
        {"whole source", [](auto &, auto &) {},
         "Begin Caption Before Row1 Exported0 Row2 Exported1 Row3 Exported2 Row4 Exported3 Row5 Exported4 Row6 "
         "Exported5 Row7 Exported6 Row8 Exported7 Row9 Exported8 Row10 Exported9 After End"},
        {"limit 3", [](auto &e, auto &) { e.SetExportRecCount(3); },
         "Begin Caption Before Row1 Exported0 Row2 Exported1 Row3 Exported2 After End"},
        {"skip 2, limit 3",
         [](auto &e, auto &) {
             // Skipped rows do not use up the limit. After two skips the three exported rows are
             // 3, 4 and 5, and their count starts at 0.
             e.SetExportRecCount(3);
             e.SetSkipRecCount(2);
         },
         "Begin Caption Before Skipped1 Skipped2 Row3 Exported0 Row4 Exported1 Row5 Exported2 After End"},
        {"negative limit", [](auto &e, auto &) { e.SetExportRecCount(-1); }, "Begin Caption Before After End"},
        {"skip beyond the end", [](auto &e, auto &) { e.SetSkipRecCount(12); },
         "Begin Caption Before Skipped1 Skipped2 Skipped3 Skipped4 Skipped5 Skipped6 Skipped7 Skipped8 Skipped9 "
         "Skipped10 Skipped11 Skipped12 After End"},
        {"current record only, from the current one",
         [](auto &e, auto &s) {
             e.SetCurrentRecordOnly(true);
             // Without this the run would start from the first record and the position set below
             // would have no effect, as the next case shows.
             e.SetGoToFirstRecord(false);
             s.SetRecNo(4);
         },
         "Begin Caption Before Row4 Exported0 After End"},
        {"current record only, from the first",
         [](auto &e, auto &s) {
             e.SetCurrentRecordOnly(true);
             s.SetRecNo(4);
         },
         "Begin Caption Before Row1 Exported0 After End"},
        {"from the current record on",
         [](auto &e, auto &s) {
             e.SetGoToFirstRecord(false);
             s.SetRecNo(9);
         },
         "Begin Caption Before Row9 Exported0 Row10 Exported1 After End"},
        {"no caption row", [](auto &e, auto &) { e.SetAllowCaptions(false); e.SetExportRecCount(1); },
         "Begin Before Row1 Exported0 After End"},
        {"every row refused",
         [](auto &e, auto &) { e.OnBeforeExportRow = [](QObject *, TZorbexRow &, bool &accept) { accept = false; }; },
         "Begin Caption Before After End"},
        {"a refused row counts against the limit",
         [](auto &e, auto &) {
             // The limit counts rows looked at, not rows written. Rows 1, 2 and 3 use it up, row 2
             // is refused and takes the number 1 with it, so Exported1 is missing and row 4 is not
             // reached.
             e.SetExportRecCount(3);
             e.OnBeforeExportRow = [](QObject *, TZorbexRow &row, bool &accept) {
                 accept = row.Cells(0)->Value != QLatin1String("2");
             };
         },
         "Begin Caption Before Row1 Exported0 Row3 Exported2 After End"},
    };
    for (const Case &c : cases) {
        // A new data set and exporter for each case keep the record position, limits and handlers
        // of one case out of the next.
        DbMemDataSet records;
        FillNumbered(records, 10);
        TRecordingExport e;
        e.SetDataSet(&records);
        // Setup comes after the rows are filled, since SetRecNo needs records to move to, and
        // before Execute, which reads the settings.
        c.setup(e, records);
        const QString path = FreshDir(QStringLiteral("table")) + QStringLiteral("/out.txt");
        e.SetFileName(path);
        e.Execute();
        // The case name goes with the failure because all cases share these checks, and a failed
        // one does not stop the loop.
        EXPECT_EQ(e.log.join(QLatin1Char(' ')), QLatin1String(c.log)) << c.name;
        // The file holds the caption row (when wanted) and exactly the rows written.
        QStringList expected = e.rows;
        if (e.AllowCaptions())
            expected.prepend(QStringLiteral("id|name"));
        EXPECT_EQ(QString::fromUtf8(ReadAll(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), expected) << c.name;
        EXPECT_FALSE(records.ControlsDisabled()) << c.name;
    }
}

TEST_F(ExportRun, AbortStopsAfterTheRowUnlessTheStopHandlerResumes)
{
    // This takes the place of the handler that logs Exported, so it has to add the word itself.
    // The count starts at 0, so n == 1 aborts after the second row.
    exporter.OnExportedRecord = [this](QObject *, int n) {
        exporter.log << QStringLiteral("Exported%1").arg(n);
        if (n == 1)
            exporter.Abort();
    };
    exporter.SetShowFile(true);
    UrlRecorder desktop;
    // File links now go to the recorder's "open" slot instead of starting a program. The recorder
    // is a local object, so the handler is removed before the test ends.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    const QString dir = FreshDir(QStringLiteral("abort"));
    const QString path = dir + QStringLiteral("/out.txt");
    WriteFile(path, "old");
    exporter.SetFileName(path);
    exporter.Execute();
    // The row in progress is completed, with its Exported1, and no Row3 follows. After and End
    // still come, unlike in an abort before the records.
    EXPECT_EQ(exporter.log.join(QLatin1Char(' ')), QStringLiteral("Begin Caption Before Row1 Exported0 Row2 Exported1 After End"));
    EXPECT_TRUE(exporter.Aborted());
    EXPECT_TRUE(desktop.urls.isEmpty()) << "an aborted export is not shown";
    // The rows written so far do not replace the old file, and the run says so.
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
    // Hidden files are listed too, so a temporary file whose name starts with a dot would be
    // noticed.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});
    EXPECT_EQ(exporter.Notes(), QStringList{QStringLiteral("The export was aborted: the file \"%1\" was not written. "
                                                           "The file that was there is kept as it was.")
                                                .arg(path)});

    // A handler that answers "go on" takes the export to its end.
    exporter.log.clear();
    int asked = 0;
    // The aborting handler from the first run is still in place and calls Abort again at n == 1.
    // The answer arrives as false, so a stop handler that does nothing lets the abort stand.
    exporter.OnStopExport = [&](QObject *, bool &canContinue) {
        ++asked;
        EXPECT_FALSE(canContinue);
        canContinue = true;
    };
    exporter.Execute();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(exporter.Aborted());
    EXPECT_EQ(exporter.log.count(QStringLiteral("After")), 1);
    // One caption line and ten rows, each closed by its own line break.
    EXPECT_EQ(ReadAll(path).count("\r\n"), 11);
    // ShowFile was on in both runs, so a single link shows that only the completed one was opened.
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST_F(ExportRun, AbortBeforeTheRecordsEndsWithoutAfterExport)
{
    // Begin is not logged because this handler replaces the logging one. The empty log therefore
    // shows that neither the caption nor anything later was reached.
    exporter.OnBeginExport = [this](QObject *) { exporter.Abort(); };
    Run();
    EXPECT_EQ(exporter.log.join(QLatin1Char(' ')), QString()) << "stopped inside BeginExport: no EndExport";
    // The same exporter runs again, and the old handler would stop it at the same place.
    exporter.OnBeginExport = nullptr;
    exporter.log.clear();
    exporter.OnSkippedRecord = [this](QObject *, int) { exporter.Abort(); };
    exporter.SetSkipRecCount(2);
    Run();
    // Begin and Skipped are absent because their logging handlers are gone. End comes because the
    // beginning was completed this time, and After is left out because the abort came before the
    // first exported row.
    EXPECT_EQ(exporter.log.join(QLatin1Char(' ')), QStringLiteral("Caption Before End"));
    EXPECT_FALSE(set.ControlsDisabled());
}

TEST_F(ExportRun, SourceChecksRaiseBeforeAnythingIsWritten)
{
    DbMemDataSet closed;
    closed.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    DbMemDataSet empty;
    empty.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    empty.Open();
    // The third model has no data set behind it. A grid showing it counts as not assigned, because
    // the check looks through the grid to its data.
    DbTableModel closedModel(&closed), emptyModel(&empty), otherModel;
    QTableView closedGrid, emptyGrid, noDataGrid;
    closedGrid.setModel(&closedModel);
    emptyGrid.setModel(&emptyModel);
    noDataGrid.setModel(&otherModel);
    QTreeWidget emptyList;

    struct Case {
        TZorbexSource kind;
        std::function<void(TZorbex &)> setup;
        const char *message;
    };
    const std::vector<Case> cases = {
        {esDataSet, [](TZorbex &) {}, "Export source (DataSet) is not assigned"},
        {esDataSet, [&](TZorbex &e) { e.SetDataSet(&closed); }, "Export source (DataSet) is closed"},
        {esDataSet, [&](TZorbex &e) { e.SetDataSet(&empty); }, "Export source (DataSet) is empty"},
        {esDBGrid, [](TZorbex &) {}, "Export source (DBGrid) is not assigned"},
        {esDBGrid, [&](TZorbex &e) { e.SetDBGrid(&noDataGrid); }, "Export source (DBGrid) is not assigned"},
        {esDBGrid, [&](TZorbex &e) { e.SetDBGrid(&closedGrid); }, "Export source (DBGrid) is closed"},
        {esDBGrid, [&](TZorbex &e) { e.SetDBGrid(&emptyGrid); }, "Export source (DBGrid) is empty"},
        {esListView, [](TZorbex &) {}, "Export source (ListView) is not assigned"},
        {esListView, [&](TZorbex &e) { e.SetListView(&emptyList); }, "Export source (ListView) is empty"},
        {esStringGrid, [](TZorbex &) {}, "Export source (StringGrid) is not assigned"},
    };
    const QString dir = FreshDir(QStringLiteral("checks"));
    for (const Case &c : cases) {
        // The first pass shows that a refused source creates no file, the second that a file
        // already there keeps its content.
        for (const bool existing : {false, true}) {
            TRecordingExport e;
            e.SetExportSource(c.kind);
            // Must be off, or the empty sources would be exported as a caption row instead of
            // raising.
            e.SetExportEmpty(false);
            c.setup(e);
            const QString path = dir + QStringLiteral("/target.txt");
            // The folder is shared by all cases, so the file from the pass before has to go first.
            QFile::remove(path);
            if (existing)
                WriteFile(path, "kept");
            e.SetFileName(path);
            try {
                e.Execute();
                // Reached only if Execute returns normally; without it a missing exception would
                // pass unnoticed.
                ADD_FAILURE() << c.message << ": no error";
            } catch (const Exception &error) {
                EXPECT_EQ(error.Message(), QLatin1String(c.message));
            }
            EXPECT_TRUE(e.log.isEmpty()) << c.message;
            EXPECT_EQ(QFileInfo::exists(path), existing) << c.message;
            if (existing)
                EXPECT_EQ(ReadAll(path), QByteArray("kept")) << c.message;
            EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), existing ? 1 : 0) << c.message << ": no temporary file";
        }
    }
    // With ExportEmpty (the default) an empty source gives the caption row alone.
    TRecordingExport e;
    e.SetDataSet(&empty);
    e.SetFileName(dir + QStringLiteral("/empty.txt"));
    e.Execute();
    EXPECT_EQ(ReadAll(dir + QStringLiteral("/empty.txt")), QByteArray("id\r\n"));
}

TEST_F(ExportRun, AFolderThatCannotBeMadeRaisesBeforeAnyEvent)
{
    const QString dir = FreshDir(QStringLiteral("folder"));
    // A plain file in the place of a parent folder makes creation fail whatever rights the user
    // has, which file permissions would not ensure.
    WriteFile(dir + QStringLiteral("/plain"), "a file, not a folder");
    const QString folder = dir + QStringLiteral("/plain/sub");
    exporter.SetFileName(folder + QStringLiteral("/out.txt"));
    try {
        exporter.Execute();
        ADD_FAILURE() << "no error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Directory '%1' not found and cannot be created").arg(folder));
    }
    // The folder is dealt with before Begin, so handlers hear nothing of a run that cannot start.
    EXPECT_TRUE(exporter.log.isEmpty());

    // Missing folders are made, parents first.
    exporter.SetFileName(dir + QStringLiteral("/new/deeper/out.txt"));
    exporter.Execute();
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/new/deeper/out.txt")));
}

namespace {
// Fails while writing its third data row.
class TFailingExport : public TRecordingExport
{
public:
    void WriteDataRow() override
    {
        // The counter starts at 0, so 2 means the third row. Throwing before the inherited call
        // keeps Row3 out of the log.
        if (RecordCounter() == 2)
            throw Exception(QStringLiteral("disk trouble"));
        TRecordingExport::WriteDataRow();
    }
};
} // namespace

TEST_F(ExportRun, AFailedRunLeavesTheOldFileAndClosesItsGuards)
{
    TFailingExport failing;
    failing.SetDataSet(&set);
    const QString dir = FreshDir(QStringLiteral("failed"));
    const QString path = dir + QStringLiteral("/out.txt");
    WriteFile(path, "previous export");
    failing.SetFileName(path);
    failing.SetShowFile(true);
    UrlRecorder desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    // The exception must reach the caller, and the checks below look at what Execute cleaned up on
    // its way out.
    EXPECT_THROW(failing.Execute(), Exception);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // End is sent even though the run failed, so that what Begin started gets closed. After is
    // not, which sets a failure apart from an abort between rows.
    EXPECT_EQ(failing.log.join(QLatin1Char(' ')), QStringLiteral("Begin Caption Before Row1 Exported0 Row2 Exported1 End"));
    EXPECT_EQ(ReadAll(path), QByteArray("previous export"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"out.txt"});
    EXPECT_FALSE(set.ControlsDisabled());
    EXPECT_EQ(failing.Writer(), nullptr);
    EXPECT_TRUE(desktop.urls.isEmpty());
}

TEST_F(ExportRun, ShowAndPrintHandTheAbsolutePathToTheDesktopAndTheSpooler)
{
    // A stand-in for the print spooler that notes its arguments.
    const QString bin = FreshDir(QStringLiteral("bin"));
    const QString noted = bin + QStringLiteral("/lp.args");
    // The script writes one argument per line. The quoted "$@" keeps a path with a space in one
    // piece, and arg() fills in %1 but leaves %s for the shell's printf.
    WriteFile(bin + QStringLiteral("/lp"), QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(noted).toUtf8());
    QFile::setPermissions(bin + QStringLiteral("/lp"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray savedPath = qgetenv("PATH");
    // The folder goes in front so that this lp is found before an installed one.
    qputenv("PATH", bin.toUtf8() + ':' + savedPath);

    UrlRecorder desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    const QString dir = FreshDir(QStringLiteral("show"));
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir);
    exporter.SetFileName(QStringLiteral("relative name.txt")); // no folder: the current one
    exporter.SetShowFile(true);
    exporter.SetPrintFile(true);
    exporter.Execute();
    // Put back at once, because later relative paths anywhere in the process depend on it.
    QDir::setCurrent(saved);
    const QString absolute = dir + QStringLiteral("/relative name.txt");
    EXPECT_TRUE(QFileInfo::exists(absolute));
    EXPECT_EQ(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(absolute)});
    QElapsedTimer clock;
    clock.start();
    // The spooler is a separate process and may still be running when Execute returns, so its file
    // is awaited for up to ten seconds.
    while (!QFileInfo::exists(noted) && clock.elapsed() < 10000)
        QThread::msleep(20);
    // The shell creates the file before printf fills it, so its existence alone does not mean that
    // the text is there.
    QThread::msleep(50);
    EXPECT_EQ(QString::fromUtf8(ReadAll(noted)), absolute + QLatin1Char('\n'));

    // Neither after an abort.
    QFile::remove(noted);
    desktop.urls.clear();
    exporter.SetFileName(absolute);
    exporter.OnExportedRecord = [this](QObject *, int) { exporter.Abort(); };
    exporter.Execute();
    // Nothing signals that a program was not started, so the test can only give it time to appear.
    QThread::msleep(300);
    EXPECT_TRUE(desktop.urls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(noted));

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    qputenv("PATH", savedPath);
}

TEST_F(ExportRun, TheMemoryTargetPutsTheTextOnTheClipboard)
{
    TRecordingMemory memory;
    memory.SetDataSet(&set);
    memory.SetExportRecCount(2);
    memory.SetSkipRecCount(1);
    memory.Execute();
    // One row skipped and two taken gives rows 2 and 3, with tabs between the fields and no
    // caption row.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("2\tr2\r\n3\tr3\r\n"));
    // The clipboard format publishes no Formats: integers keep their plain digits.
    set.First();
    set.Edit();
    set.FieldByName(QStringLiteral("id")).SetAsInteger(123456);
    set.Post();
    memory.SetSkipRecCount(0);
    memory.SetExportRecCount(1);
    memory.Execute();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("123456\tr1\r\n"));
}

// The exporter does not own its sources. Its pointer must become null when one dies first, so that
// a later run finds no source instead of a dangling one.
TEST_F(ExportRun, ASourceThatIsDestroyedIsForgotten)
{
    auto temporary = std::make_unique<DbMemDataSet>();
    FillNumbered(*temporary, 2);
    exporter.SetDataSet(temporary.get());
    temporary.reset();
    EXPECT_EQ(exporter.DataSet(), nullptr);
    auto grid = std::make_unique<QTableView>();
    exporter.SetDBGrid(grid.get());
    grid.reset();
    EXPECT_EQ(exporter.DBGrid(), nullptr);
}
