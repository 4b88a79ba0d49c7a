// The SQL Monitor window: which statements it shows, how it labels them, and the SQL log beside it.
#include "model/MySQLMeta.h"
#include "model/MySQLRepository.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbQuery.h"
#include "shell/GlobalDm.h"
#include "shell/ShellOpeners.h"
#include "sql/EditFm.h"
#include "sql/MySQLMemo.h"
#include "sql/SQLMonF.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace shellfixtures;

namespace {

// Each test starts and ends without a product key and has its own settings scope. TearDown frees
// the monitor window before the members are destroyed, so the window never outlives the scope.
class SQLMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearProductKey(); }
    void TearDown() override
    {
        FreeSQLMonitor();
        ClearProductKey();
    }

    SettingsScope scope;
};

// FormatEntry returns an empty text for a statement that the filter leaves out. Transaction, SHOW
// and connection statements each need their own flag; the rest, even FLUSH TABLES, counts as
// execute.
TEST_F(SQLMonitorTest, OperationsFilterDecidesWhichStatementsShow)
{
    std::unique_ptr<TfmSQLMonitor> window(CreateForm<TfmSQLMonitor>());
    struct Case {
        TEnvSQLMonitorOperations operations;
        const char *sql;
        bool shown;
    };
    const TEnvSQLMonitorOperations executeOnly{sqlmExecute};
    const TEnvSQLMonitorOperations showOnly{sqlmShow};
    const Case cases[] = {
        {executeOnly, "BEGIN", false},
        {executeOnly, "COMMIT", false},
        {executeOnly, "ROLLBACK", false},
        {executeOnly, "SHOW TABLES", false},
        {executeOnly, "CONNECT", false},
        {executeOnly, "DISCONNECT", false},
        {executeOnly, "SELECT 1", true},
        {executeOnly, "INSERT INTO t VALUES (1)", true},
        {executeOnly, "FLUSH TABLES", true},
        {showOnly, "SHOW DATABASES", true},
        {showOnly, "SELECT 1", false},
        {TEnvSQLMonitorOperations{sqlmConnect, sqlmCommit}, "CONNECT", true},
        {TEnvSQLMonitorOperations{sqlmConnect, sqlmCommit}, "COMMIT", true},
        {TEnvSQLMonitorOperations{sqlmConnect, sqlmCommit}, "DISCONNECT", false},
    };
    for (const Case &c : cases) {
        // The filter changes between calls on the same window, so FormatEntry has to follow the
        // current setting.
        scope.settings.SetSQLMonitorOperations(c.operations);
        const QString entry = window->FormatEntry(QString::fromLatin1(c.sql), QStringLiteral("OK"), QStringLiteral("now"));
        EXPECT_EQ(!entry.isEmpty(), c.shown) << c.sql;
    }
}

// Operation has nine characters and is the longest label, so Result gets three blanks and Executed
// one before the " : ". The width stays the same when the time line is missing.
TEST_F(SQLMonitorTest, LabelsArePaddedToTheLongestWithAndWithoutTime)
{
    std::unique_ptr<TfmSQLMonitor> window(CreateForm<TfmSQLMonitor>());
    scope.settings.SetSQLMonitorOperations({sqlmExecute});
    scope.settings.SetMonitorShowTime(false);
    EXPECT_EQ(window->FormatEntry(QStringLiteral("SELECT 1"), QStringLiteral("OK"), QStringLiteral("12:00")),
              QStringLiteral("Operation : SELECT 1\nResult    : \"OK\"\n\n"));
    scope.settings.SetMonitorShowTime(true);
    EXPECT_EQ(window->FormatEntry(QStringLiteral("SELECT 1"), QStringLiteral("Table 'x' doesn't exist"),
                                  QStringLiteral("14.12.2026 12:00:00")),
              QStringLiteral("Executed  : 14.12.2026 12:00:00\nOperation : SELECT 1\n"
                             "Result    : \"Table 'x' doesn't exist\"\n\n"));
}

// Adds a connected database and an SQL log file, so that statements really sent reach the monitor
// and the log. Tests act through Run and read the window through MonitorText.
class SQLMonitorServerTest : public SQLMonitorTest
{
protected:
    void SetUp() override
    {
        SQLMonitorTest::SetUp();
        logFile = Scratch(QStringLiteral("monitor-sql.log"));
        // Starts the log from nothing, so sizes and contents come from this test only.
        QFile::remove(logFile);
        scope.settings.SetLogSQLEvents(true);
        scope.settings.SetSQLLogFile(logFile);
        scope.settings.SetClearSQLLog(false);
        scope.settings.SetMonitorShowTime(false);
        scope.settings.SetSQLMonitorOperations({sqlmExecute});
        // Created after the log settings, so that they are in place when the module starts up.
        module = std::make_unique<TdmGlobal>();
        database = module->Repository->AddDatabase();
        database->SetAlias(QStringLiteral("monitored"));
        ConfigureRegistration(database, db.name());
        ASSERT_TRUE(database->Connect());
    }
    // The window goes first, then the module with the repository that database came from; database
    // must not be used after the reset. The base class frees the monitor once more, which then has
    // no window left to free.
    void TearDown() override
    {
        FreeSQLMonitor();
        module.reset();
        SQLMonitorTest::TearDown();
    }
    // Runs on the database's own transaction. A server error leaves as EDatabaseError, which a
    // test has to expect.
    void Run(const QString &sql)
    {
        DbQuery query(&database->Transaction());
        query.Execute(sql);
    }
    // Only valid while the monitor is open, because SQLMonitorWindow() is null after it closed.
    QString MonitorText() const { return SQLMonitorWindow()->frmEdit->GetEditorText(); }

    // Declared before the module and so destroyed after it; its name is needed in SetUp to
    // register the database.
    tidewell::test::TestDatabase db;
    std::unique_ptr<TdmGlobal> module;
    TMyDatabase *database = nullptr;
    QString logFile;
};

TEST_F(SQLMonitorServerTest, ShowsStatementsAtTheEndWhileTheLogKeepsGrowing)
{
    TfmSQLMonitor *window = ShowSQLMonitor(&DbMonitor::Instance());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // A second call must hand back the window already open instead of creating another.
    EXPECT_EQ(ShowSQLMonitor(&DbMonitor::Instance()), window) << "one window";
    Run(QStringLiteral("CREATE TABLE watched (id INT)"));
    Run(QStringLiteral("SHOW TABLES"));
    // The user's caret elsewhere does not change where entries go.
    window->frmEdit->smmEdit->setCursorPosition(0, 0);
    Run(QStringLiteral("INSERT INTO watched VALUES (1)"));
    const QString text = MonitorText();
    EXPECT_TRUE(text.contains(QStringLiteral("Operation : CREATE TABLE watched (id INT)")));
    EXPECT_FALSE(text.contains(QStringLiteral("SHOW TABLES"))) << "filtered out";
    EXPECT_LT(text.indexOf(QStringLiteral("CREATE TABLE")), text.indexOf(QStringLiteral("INSERT INTO watched")));
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("Result    : \"OK\"")));
    // Kept for the comparison after closing, when the file has to be larger than this.
    const qint64 whileOpen = QFileInfo(logFile).size();
    EXPECT_GT(whileOpen, 0) << "the SQL log is written while the window is open";
    EXPECT_TRUE(ReadFile(logFile).contains("SHOW TABLES")) << "the log has its own filter";

    window->aClear->Execute();
    EXPECT_TRUE(MonitorText().isEmpty());

    window->close();
    // Gives the event loop time to finish the closing, after which the window can no longer be
    // found.
    QTest::qWait(20);
    EXPECT_EQ(SQLMonitorWindow(), nullptr);
    Run(QStringLiteral("INSERT INTO watched VALUES (2)"));
    EXPECT_GT(QFileInfo(logFile).size(), whileOpen) << "and after it closed";
    EXPECT_TRUE(ReadFile(logFile).contains("INSERT INTO watched VALUES (2)"));
}

TEST_F(SQLMonitorServerTest, PasswordsAreMaskedAndErrorsShownAsDelivered)
{
    ShowSQLMonitor(&DbMonitor::Instance());
    EXPECT_THROW(Run(QStringLiteral("SELECT * FROM missing_table")), EDatabaseError);
    // The user does not exist, so the server refuses the statement. Masking has to work for failed
    // statements too.
    EXPECT_THROW(Run(QStringLiteral("SET PASSWORD FOR 'nobody_q8'@'%' = PASSWORD('secret1')")), EDatabaseError);
    const QString text = MonitorText();
    // The closing quote directly after the server's words shows that the message was neither cut
    // nor extended.
    EXPECT_TRUE(text.contains(QStringLiteral("missing_table' doesn't exist\""))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("secret1")));
}

// The Options command depends on a handler set from outside: disabled without one, enabled at the
// next UpdateActions once it is there.
TEST_F(SQLMonitorServerTest, OptionsWaitForTheOptionsDialogAndOnTopSwitches)
{
    TfmSQLMonitor *window = ShowSQLMonitor(&DbMonitor::Instance());
    window->ActionList->UpdateActions();
    EXPECT_FALSE(window->aOptions->isEnabled());
    int page = -1;
    ShellOpeners().ShowEnvironmentOptions = [&](int Page) { page = Page; };
    window->ActionList->UpdateActions();
    ASSERT_TRUE(window->aOptions->isEnabled());
    window->aOptions->Execute();
    EXPECT_EQ(page, 6);
    // The handler refers to the local page, so it is removed before the test ends.
    ShellOpeners().ShowEnvironmentOptions = nullptr;

    window->aAlwaysOnTop->Execute();
    EXPECT_TRUE(window->StayOnTop());
    // StayOnTop() alone would only show the stored state; the flag on the frame is what keeps the
    // window above others.
    EXPECT_TRUE(window->Frame()->windowFlags() & Qt::WindowStaysOnTopHint);
    window->aAlwaysOnTop->Execute();
    EXPECT_FALSE(window->Frame()->windowFlags() & Qt::WindowStaysOnTopHint);
}

} // namespace

TEST_F(SQLMonitorServerTest, TheTimeStampIsNoSQL)
{
    scope.settings.SetMonitorShowTime(true);
    TfmSQLMonitor *window = ShowSQLMonitor(&DbMonitor::Instance());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // DEC can be read as a month or as a column type, so the word alone does not tell a time stamp
    // from SQL.
    Run(QStringLiteral("CREATE TABLE stamped (d DEC(5,2))"));
    TMySQLMemo *memo = window->frmEdit->smmEdit;
    ASSERT_TRUE(memo->text(0).startsWith(QStringLiteral("Executed  : "))) << memo->text(0).toStdString();
    using B = QsciScintillaBase;
    memo->SendScintilla(B::SCI_COLOURISE, 0ul, -1l);
    // Collects the different style numbers used in a line, without its line end. One number means
    // uniform text, several mean highlighting.
    const auto styles = [memo](int line) {
        QSet<int> out;
        const long start = memo->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long end = memo->SendScintilla(B::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        for (long p = start; p < end; ++p)
            out << int(memo->SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(p)));
        return out;
    };
    // The stamp's month and numbers are plain text; the statement below it is highlighted.
    EXPECT_EQ(styles(0), QSet<int>{0});
    EXPECT_GT(styles(1).size(), 1);
}
