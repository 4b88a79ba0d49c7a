#include "import/Zorbin2Consts.h"
#include "tests/import/BareImport.h"
#include "tests/import/ImportFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <atomic>
#include <memory>
#include <thread>

using namespace tidewell::test;

namespace {

QString CheckMessage(ListImport &import)
{
    try {
        import.CheckProperties();
    } catch (const EZorbinError &e) {
        return e.Message();
    }
    return QStringLiteral("(passed)");
}

TEST(ImportChecks, EachCheckRefusesBeforeAnythingIsTouched)
{
    struct Case {
        const char *name;
        std::function<void(ListImport &)> setup;
        QString message;
    };
    const Case cases[] = {
        {"no file name", [](ListImport &i) { i.SetFileName(QString()); }, QStringLiteral("File name is not specified")},
        {"missing file", [](ListImport &i) { i.SetFileName(QStringLiteral("/nonexistent/x.csv")); },
         QStringLiteral("File /nonexistent/x.csv does not exist")},
        {"folder for a file", [](ListImport &i) { i.SetFileName(QDir::tempPath()); },
         QStringLiteral("File %1 does not exist").arg(QDir::tempPath())},
        {"empty map", [](ListImport &i) { i.Map().Clear(); }, QStringLiteral("Map is empty")},
        {"map name not a column", [](ListImport &i) { i.Map().Add(QStringLiteral("nope=3")); },
         QStringLiteral("Column nope is defined in the MAP is not found in the import destination")},
        {"user-defined takes any map name",
         [](ListImport &i) {
             i.Map().Add(QStringLiteral("nope=3"));
             i.SetImportDestination(zidUserDefined);
         },
         QStringLiteral("(passed)")},
        {"no key columns", [](ListImport &i) { i.SetImportMode(zimUpdate); }, QStringLiteral("Key columns are not defined")},
        {"key column not a column",
         [](ListImport &i) {
             i.SetImportMode(zimDelete);
             i.KeyColumns().Add(QStringLiteral("ID"));
             i.KeyColumns().Add(QStringLiteral("code"));
         },
         QStringLiteral("Key column code is not found in the import destination")},
        {"user-defined has no key column",
         [](ListImport &i) {
             i.SetImportDestination(zidUserDefined);
             i.SetImportMode(zimInsertNew);
             i.KeyColumns().Add(QStringLiteral("id"));
         },
         QStringLiteral("Key column id is not found in the import destination")},
    };
    for (const Case &c : cases) {
        ListImport import;
        import.Columns = {QStringLiteral("id"), QStringLiteral("name")};
        import.MapColumns({QStringLiteral("id"), QStringLiteral("name")});
        import.Rows = NumberedRows(3);
        bool started = false;
        import.OnBeforeImport = [&](TZorbin2 *) { started = true; };
        c.setup(import);
        EXPECT_EQ(CheckMessage(import), c.message) << c.name;
        if (c.message != QStringLiteral("(passed)")) {
            EXPECT_THROW(import.Execute(), EZorbinError) << c.name;
            EXPECT_FALSE(started) << c.name;
            EXPECT_TRUE(import.Journal.isEmpty()) << c.name << ": " << import.Journal.join(' ').toStdString();
        }
    }
}

TEST(ImportChecks, DestinationMustBeSetAndAvailable)
{
    struct Case {
        TZorbinDestination kind;
        QString message;
    };
    const Case cases[] = {
        {zidDataSet, QStringLiteral("DataSet is not defined")},
        {zidDBGrid, QStringLiteral("DBGrid is not defined")},
        {zidListView, QStringLiteral("ListView is not defined")},
        {zidStringGrid, QStringLiteral("StrinGrid is not defined")},
    };
    for (const Case &c : cases) {
        BareImport import;
        import.SetImportDestination(c.kind);
        try {
            import.CheckProperties();
            ADD_FAILURE() << c.message.toStdString();
        } catch (const EZorbinError &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // A data set that cannot take rows (a closed one) is refused before the run.
    DbMemDataSet set;
    BareImport import;
    import.SetDataSet(&set);
    try {
        import.CheckProperties();
        ADD_FAILURE() << "a closed data set was accepted";
    } catch (const EZorbinError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The import destination cannot be modified"));
    }
}

TEST(ImportComponent, DestroyedReferencesClearThemselves)
{
    BareImport import;
    auto set = std::make_unique<DbMemDataSet>();
    auto grid = std::make_unique<QObject>();
    auto list = std::make_unique<QObject>();
    import.SetDataSet(set.get());
    import.SetDBGrid(grid.get());
    import.SetListView(list.get());
    import.SetStringGrid(list.get());
    set.reset();
    grid.reset();
    EXPECT_EQ(import.DataSet(), nullptr);
    EXPECT_EQ(import.DBGrid(), nullptr);
    EXPECT_EQ(import.ListView(), list.get());
    list.reset();
    EXPECT_EQ(import.ListView(), nullptr);
    EXPECT_EQ(import.StringGrid(), nullptr);

    // A data set that outlives the component no longer calls it.
    DbMemDataSet kept;
    {
        BareImport shortLived;
        shortLived.SetDataSet(&kept);
    }
    kept.AddFieldDef(QStringLiteral("a"), DbFieldType::Integer);
    kept.Open();
    kept.Close();
}

// ---- modes --------------------------------------------------------------------------------

TEST(ImportModes, SixModesLocatedOrNotAcceptedOrNot)
{
    struct Case {
        TZorbinMode mode;
        bool located;
        bool accept;
        TImportAction action;
        bool asked;
    };
    const Case cases[] = {
        {zimInsertAll, false, true, iaInsert, true},
        {zimInsertAll, true, false, iaNone, true},
        {zimInsertNew, true, true, iaNone, false},
        {zimInsertNew, false, true, iaInsert, true},
        {zimInsertNew, false, false, iaNone, true},
        {zimUpdate, true, true, iaUpdate, true},
        {zimUpdate, true, false, iaNone, true},
        {zimUpdate, false, true, iaNone, false},
        {zimUpdateOrInsert, true, true, iaUpdate, true},
        {zimUpdateOrInsert, true, false, iaNone, true},
        {zimUpdateOrInsert, false, true, iaInsert, true},
        {zimUpdateOrInsert, false, false, iaNone, true},
        {zimDelete, true, true, iaDelete, true},
        {zimDelete, true, false, iaNone, true},
        {zimDelete, false, true, iaNone, false},
        {zimDeleteOrInsert, true, true, iaDelete, true},
        {zimDeleteOrInsert, true, false, iaNone, true},
        {zimDeleteOrInsert, false, true, iaInsert, true},
        {zimDeleteOrInsert, false, false, iaNone, true},
    };
    for (const Case &c : cases) {
        const std::string name = "mode " + std::to_string(c.mode) + (c.located ? " located" : " not located") +
                                 (c.accept ? " accepted" : " refused");
        ListImport import;
        import.Columns = {QStringLiteral("id"), QStringLiteral("name")};
        import.MapColumns({QStringLiteral("id"), QStringLiteral("name")});
        import.Rows = {{QStringLiteral("7"), QStringLiteral("seven")}};
        import.Existing = {{QStringLiteral("1"), QStringLiteral("one")}};
        if (c.located)
            import.Existing.push_back({QStringLiteral("7"), QStringLiteral("old")});
        import.SetImportMode(c.mode);
        import.KeyColumns().Add(QStringLiteral("ID"));
        bool asked = false;
        import.OnBeforePost = [&](TZorbin2 *, TZorbinRow &row, bool &accept) {
            asked = true;
            EXPECT_TRUE(accept);
            EXPECT_EQ(row.ColByName(QStringLiteral("name"))->Value, QStringLiteral("seven"));
            accept = c.accept;
        };
        int afterPost = 0;
        TImportAction seen = iaNone;
        import.OnAfterPost = [&](TZorbin2 *sender, TZorbinRow &) {
            ++afterPost;
            seen = sender->LastAction();
        };
        import.Execute();

        EXPECT_EQ(seen, c.action) << name;
        EXPECT_EQ(asked, c.asked) << name;
        EXPECT_EQ(afterPost, 1) << name;
        EXPECT_EQ(import.ImportedCount(), 1) << name;
        EXPECT_EQ(import.Journal.contains(QStringLiteral("locate")), c.mode != zimInsertAll) << name;
        const bool written = c.action == iaInsert || c.action == iaUpdate;
        EXPECT_EQ(import.Journal.contains(QStringLiteral("write id=7,name=seven")), written) << name;
        EXPECT_EQ(import.Journal.contains(QStringLiteral("post")), written) << name;
        if (c.action == iaUpdate) {
            EXPECT_TRUE(import.Journal.contains(QStringLiteral("edit 1"))) << name;
        }
        if (c.action == iaDelete) {
            EXPECT_TRUE(import.Journal.contains(QStringLiteral("delete 1"))) << name;
        }
    }
}

TEST(ImportRun, StepsComeInOrderAroundTheRows)
{
    ListImport import;
    import.Columns = {QStringLiteral("id")};
    import.MapColumns({QStringLiteral("id")});
    import.Rows = NumberedRows(4);
    import.SetSkipFirstRows(1);
    QStringList events;
    import.OnBeforeImport = [&](TZorbin2 *) { events << QStringLiteral("before"); };
    import.OnImportRowComplete = [&](TZorbin2 *, TZorbinRow &row) { events << QStringLiteral("row ") + row[0].Value; };
    import.OnImportRecord = [&](TZorbin2 *) { events << QStringLiteral("record"); };
    import.OnAfterImport = [&](TZorbin2 *) { events << QStringLiteral("after"); };
    import.OnNeedCommit = [&](TZorbin2 *) { events << QStringLiteral("commit"); };
    EXPECT_TRUE(import.Execute());
    EXPECT_EQ(events.join(QLatin1Char('|')),
              QStringLiteral("before|row 2|record|row 3|record|row 4|record|commit|after"));
    EXPECT_EQ(import.Journal.first(), QStringLiteral("disable"));
    EXPECT_EQ(import.Journal.last(), QStringLiteral("enable"));
    EXPECT_EQ(import.ImportedCount(), 3);
    EXPECT_EQ(import.TotalCount(), 4);
    EXPECT_EQ(import.Row().Count(), 0) << "the row's columns are freed at the end";
}

// ---- commits, limits, errors ----------------------------------------------------------------

TEST(ImportRun, CommitsAfterEveryCommitRecCountRowsAndAtTheEnd)
{
    struct Case {
        bool afterDone;
        QSet<int> failing; // 1-based source rows
        std::vector<int> commits;
    };
    const Case cases[] = {
        {true, {}, {100, 200, 250}},
        {false, {}, {100, 200}},
        // Failed rows count with the log off too.
        {true, {5, 150, 151}, {100, 200, 250}},
    };
    for (const Case &c : cases) {
        ListImport import;
        import.Columns = {QStringLiteral("id")};
        import.MapColumns({QStringLiteral("id")});
        import.Rows = NumberedRows(250);
        for (int r : c.failing)
            import.Rows[size_t(r - 1)] = {QStringLiteral("FAIL")};
        import.SetCommitAfterDone(c.afterDone);
        std::vector<int> commits;
        import.OnNeedCommit = [&](TZorbin2 *s) { commits.push_back(s->ImportedCount() + s->ErrorCount()); };
        import.Execute();
        EXPECT_EQ(commits, c.commits);
        EXPECT_EQ(import.ErrorCount(), c.failing.size());
        EXPECT_EQ(import.Errors().Count(), 0) << "error lines only with the log";
        EXPECT_EQ(import.ImportedCount(), 250 - int(c.failing.size()));
    }
}

TEST(ImportRun, ImportRecCountStopsAfterThatManyRowsFailedOnesIncluded)
{
    for (bool log : {false, true}) {
        ListImport import;
        import.Columns = {QStringLiteral("id")};
        import.MapColumns({QStringLiteral("id")});
        import.Rows = NumberedRows(100);
        import.Rows[2] = {QStringLiteral("FAIL")};
        import.Rows[6] = {QStringLiteral("FAIL")};
        import.SetImportRecCount(10);
        import.SetErrorLog(log);
        import.SetErrorLogFileName(ScratchDir() + QStringLiteral("/limit.log"));
        int errorEvents = 0;
        import.OnImportError = [&](TZorbin2 *) { ++errorEvents; };
        import.Execute();
        EXPECT_EQ(import.TotalCount(), 10);
        EXPECT_EQ(import.ImportedCount(), 8);
        EXPECT_EQ(import.ErrorCount(), 2);
        EXPECT_EQ(errorEvents, 2);
        EXPECT_EQ(import.Errors().Count(), log ? 2 : 0);
        EXPECT_EQ(import.Current, 9) << "the tenth row ends the loop without NextRow";
        EXPECT_EQ(import.Journal.count(QStringLiteral("cancel")), 2) << "a failed row's destination row is cancelled";
    }
}

TEST(ImportRun, CancelStopsAtTheNextRowUnlessTheHandlerGoesOn)
{
    struct Case {
        const char *name;
        int answer; // -1 no handler, 0 stop, 1 go on
        int imported;
        bool canceled;
        int commits;
    };
    const Case cases[] = {
        {"no handler", -1, 5, true, 0},
        {"handler stops", 0, 5, true, 0},
        {"handler goes on", 1, 20, false, 1},
    };
    for (const Case &c : cases) {
        ListImport import;
        import.Columns = {QStringLiteral("id")};
        import.MapColumns({QStringLiteral("id")});
        import.Rows = NumberedRows(20);
        import.SetCommitRecCount(0);
        import.OnImportRecord = [](TZorbin2 *s) {
            if (s->ImportedCount() == 5)
                s->Cancel();
        };
        int asked = 0;
        if (c.answer >= 0)
            import.OnImportCancel = [&](TZorbin2 *, bool &proceed) {
                ++asked;
                EXPECT_FALSE(proceed);
                proceed = c.answer == 1;
            };
        int commits = 0;
        bool after = false;
        import.OnNeedCommit = [&](TZorbin2 *) { ++commits; };
        import.OnAfterImport = [&](TZorbin2 *) { after = true; };
        import.Execute();
        EXPECT_EQ(import.ImportedCount(), c.imported) << c.name;
        EXPECT_EQ(import.Canceled(), c.canceled) << c.name;
        EXPECT_EQ(commits, c.commits) << c.name << ": no final commit after a confirmed cancel";
        EXPECT_EQ(asked, c.answer >= 0 ? 1 : 0) << c.name;
        EXPECT_TRUE(after) << c.name;
        EXPECT_TRUE(import.Journal.contains(QStringLiteral("close"))) << c.name;
        if (c.canceled) {
            EXPECT_EQ(import.Current, 5) << c.name << ": no NextRow after the cancel";
        }
    }
}

TEST(ImportRun, UserDefinedRowsGoToTheHandlerOnly)
{
    ListImport import;
    import.SetImportDestination(zidUserDefined);
    import.Map().Add(QStringLiteral(" Code =1"));
    import.Map().Add(QStringLiteral("Label=2"));
    import.Rows = {{QStringLiteral("a"), QStringLiteral(" x ")}, {QStringLiteral("b"), QStringLiteral("y")},
                   {QStringLiteral("c"), QStringLiteral("z")}};
    import.SetImportRecCount(1);
    import.SetCommitRecCount(1);
    QStringList seen;
    import.OnUserDefinedImport = [&](TZorbin2 *s, TZorbinRow &row) {
        seen << row[0].Name + QLatin1Char(':') + row[0].Value + QLatin1Char(',') + row.ColByName(QStringLiteral("LABEL"))->Value;
        s->Cancel();
    };
    int commits = 0;
    import.OnNeedCommit = [&](TZorbin2 *) { ++commits; };
    import.Execute();
    EXPECT_EQ(seen, QStringList({QStringLiteral("Code:a,x"), QStringLiteral("Code:b,y"), QStringLiteral("Code:c,z")}));
    EXPECT_EQ(import.ImportedCount(), 0);
    EXPECT_EQ(commits, 0) << "cancelled: no final commit either";
    EXPECT_FALSE(import.Journal.contains(QStringLiteral("insert")));
}

// ---- failures of the source -----------------------------------------------------------------

class FailingImport : public ListImport
{
public:
    int failOpenAt = -1; // 0: OpenSource raises; n > 0: FillRow of row n raises
    // StartImport raises before the base's (as a reader whose source cannot be read at all).
    bool failStart = false;

protected:
    void StartImport() override
    {
        if (failStart)
            throw Exception(QStringLiteral("Table file is invalid!"));
        ListImport::StartImport();
    }
    void OpenSource() override
    {
        if (failOpenAt == 0)
            throw Exception(QStringLiteral("cannot open"));
        ListImport::OpenSource();
    }
    void FillRow() override
    {
        if (Current + 1 == failOpenAt)
            throw Exception(QStringLiteral("bad row"));
        ListImport::FillRow();
    }
};

TEST(ImportRun, SourceErrorsEndTheRunAndTheEndStepsStillRun)
{
    for (int failAt : {0, 3}) {
        FailingImport import;
        import.Columns = {QStringLiteral("id")};
        import.MapColumns({QStringLiteral("id")});
        import.Rows = NumberedRows(5);
        import.failOpenAt = failAt;
        bool after = false;
        import.OnAfterImport = [&](TZorbin2 *) { after = true; };
        EXPECT_THROW(import.Execute(), Exception);
        EXPECT_TRUE(after);
        EXPECT_EQ(import.Journal.contains(QStringLiteral("close")), failAt != 0) << "CloseSource only after OpenSource";
        EXPECT_EQ(import.Journal.last(), QStringLiteral("enable")) << "FinishImport ran";
        EXPECT_EQ(import.ImportedCount(), failAt == 0 ? 0 : 2);
    }
}

// ---- the error log --------------------------------------------------------------------------

class ErrorLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = ScratchDir() + QStringLiteral("/logs/") +
               QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               QStringLiteral("/error.log");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        import.Columns = {QStringLiteral("id")};
        import.MapColumns({QStringLiteral("id")});
        import.SetErrorLog(true);
        import.SetErrorLogFileName(path);
        import.Formats().SetShortDateFormat(QStringLiteral("yyyy-MM-dd"));
        import.Formats().SetShortTimeFormat(QStringLiteral("HH:mm"));
        previous = SetZorbinFileOpener([this](const QString &p) { opened << p; });
    }
    void TearDown() override { SetZorbinFileOpener(previous); }

    QStringList LogLines() const
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    }

    QString path;
    ListImport import;
    QStringList opened;
    TZorbinFileOpener previous;
    const QString stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d");
};

TEST_F(ErrorLog, TwoFailedRowsLineByLine)
{
    import.Rows = NumberedRows(5);
    import.Rows[1] = {QStringLiteral("FAIL")};
    import.Rows[3] = {QStringLiteral("FAIL")};
    import.SetShowErrorLog(true);
    import.Execute();

    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 9) << lines.join('|').toStdString();
    const auto matches = [&](int i, const QString &pattern) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")).match(lines[i]).hasMatch())
            << i << ": " << lines[i].toStdString();
    };
    matches(0, stamp + QStringLiteral(" - Import process started"));
    EXPECT_EQ(lines[1], QString());
    matches(2, stamp + QStringLiteral(" - refused id"));
    matches(3, stamp + QStringLiteral(" - refused id"));
    EXPECT_EQ(lines[4], QString());
    matches(5, stamp + QStringLiteral(" - Import process finished"));
    EXPECT_EQ(lines[6], QStringLiteral("2 error(s) found"));
    EXPECT_EQ(lines[7], QString());
    EXPECT_EQ(lines[8], QString()) << "the file ends with the line end of that empty line";
    EXPECT_EQ(import.Errors().Count(), 2);
    EXPECT_EQ(import.Errors()[0], lines[2]);
    EXPECT_EQ(opened, QStringList({path}));
}

TEST_F(ErrorLog, ARunThatFailsSaysSoInItsLog)
{
    // A source that fails at the start, or after two rows: the log tells of that run, with the
    // failure counted, and is opened when asked; a later good run does not show an old failure.
    struct Case {
        bool failStart;
        int failAt;
        QString message;
    };
    const Case cases[] = {{true, -1, QStringLiteral("Table file is invalid!")}, {false, 3, QStringLiteral("bad row")}};
    for (const Case &c : cases) {
        FailingImport failing;
        failing.Columns = {QStringLiteral("id")};
        failing.MapColumns({QStringLiteral("id")});
        failing.Rows = NumberedRows(5);
        failing.failStart = c.failStart;
        failing.failOpenAt = c.failAt;
        failing.SetErrorLog(true);
        failing.SetErrorLogFileName(path);
        failing.SetShowErrorLog(true);
        failing.Formats().SetShortDateFormat(QStringLiteral("yyyy-MM-dd"));
        failing.Formats().SetShortTimeFormat(QStringLiteral("HH:mm"));
        opened.clear();
        EXPECT_THROW(failing.Execute(), Exception);
        EXPECT_TRUE(failing.RunFailed());
        const QStringList lines = LogLines();
        ASSERT_EQ(lines.size(), 8) << lines.join('|').toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" - Import process started")));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + stamp + QStringLiteral(" - ") + c.message + QStringLiteral("$"))
                        .match(lines[2])
                        .hasMatch())
            << lines[2].toStdString();
        EXPECT_TRUE(lines[4].endsWith(QStringLiteral(" - Import process finished")));
        EXPECT_EQ(lines[5], QStringLiteral("1 error(s) found"));
        EXPECT_EQ(opened, QStringList({path}));
    }
    import.Rows = NumberedRows(1);
    import.Execute();
    EXPECT_EQ(LogLines().value(3), QStringLiteral("No error found"));
}

TEST_F(ErrorLog, NoFailedRowWritesNoErrorFoundAndIsNotOpened)
{
    import.Rows = NumberedRows(2);
    import.SetShowErrorLog(true);
    import.Execute();
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 6) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" - Import process finished")));
    EXPECT_EQ(lines[3], QStringLiteral("No error found"));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ErrorLog, AppendsToAnImportLogAndRefusesAnyOtherFile)
{
    import.Rows = NumberedRows(1);
    import.Execute();
    import.SetRewriteErrorLogFile(false);
    import.Execute();
    EXPECT_EQ(LogLines().filter(QStringLiteral("Import process started")).size(), 2);

    // A file that is no import log is never truncated or appended to, whichever the mode.
    for (bool rewrite : {true, false}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[client]\npassword=secret\n");
        f.close();
        import.Journal.clear();
        import.SetRewriteErrorLogFile(rewrite);
        EXPECT_THROW(import.Execute(), EZorbinError);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("[client]\npassword=secret\n"));
        EXPECT_FALSE(import.Journal.contains(QStringLiteral("open"))) << "refused before any row";
        EXPECT_EQ(import.Journal, QStringList({QStringLiteral("disable"), QStringLiteral("enable")}))
            << "the destination is enabled again";
    }
}

// Two runs of the program share the log of a bare name: while one rewrites it, the file the other
// saw with content can be empty when it reads the first line. That is the other run's log, never
// a foreign file, and the run goes on. (The rewriting runs in a loop: without the mend about one
// run in a few dozen was refused.)
TEST_F(ErrorLog, ALogEmptiedByAnotherRunMeanwhileIsNoForeignFile)
{
    const QByteArray started = "2024-01-01 10:00 - Import process started\r\n\r\n";
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(started);
        }
    });
    const auto join = qScopeGuard([&] {
        stop = true;
        other.join();
    });
    int refused = 0;
    QString message;
    for (int run = 0; run < 400; ++run) {
        import.Rows = NumberedRows(1);
        try {
            import.Execute();
        } catch (const EZorbinError &e) {
            ++refused;
            message = e.Message();
        }
    }
    EXPECT_EQ(refused, 0) << message.toStdString();
}

TEST_F(ErrorLog, ANameWithoutFolderLiesInTheUserDataFolderAndAppendNeedsTheFile)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", saved); });
    qputenv("XDG_DATA_HOME", (ScratchDir() + QStringLiteral("/data-home")).toLocal8Bit());
    import.Rows = NumberedRows(1);
    import.SetErrorLogFileName(QStringLiteral("plain.log"));
    import.SetRewriteErrorLogFile(false);
    EXPECT_THROW(import.Execute(), EZorbinError) << "appending needs an existing log";
    import.SetRewriteErrorLogFile(true);
    import.Execute();
    EXPECT_TRUE(QFileInfo::exists(ScratchDir() + QStringLiteral("/data-home/Tidewell/plain.log")));
}

} // namespace
