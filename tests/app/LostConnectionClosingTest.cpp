// The server ended the program's sessions (KILL from another client, a restart) while a table
// window shows its Data page and the SQL Editor a result. Whatever closes them afterwards says
// nothing when nothing was lost, says once that changes not committed are gone when some were, and
// still tells about a row that could not be posted; nothing more is sent on a session once it is
// known lost, and the program neither hangs nor keeps a window that cannot be closed.
#include "tests/app/UnpostedEditFixture.h"

#include "platform/bars/ActionList.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbSession.h"
#include "sql/EditFm.h"
#include "sql/SQLEditorF.h"

#include <map>

namespace {

using namespace unpostedfixtures;

// What each session was sent: every statement and session operation, in order.
class SessionLog
{
public:
    SessionLog()
    {
        m_id = DbMonitor::Instance().Subscribe([this](const DbMonitorEvent &e) { m_events.push_back(e); });
    }
    ~SessionLog() { DbMonitor::Instance().Unsubscribe(m_id); }
    SessionLog(const SessionLog &) = delete;
    SessionLog &operator=(const SessionLog &) = delete;

    // What was sent on a session after a failure of it showed the connection lost, until it was
    // closed.
    QStringList SentAfterLoss() const
    {
        std::map<const DbSession *, bool> lost;
        QStringList out;
        for (const DbMonitorEvent &e : m_events) {
            if (e.Sql == QLatin1String("DISCONNECT"))
                lost[e.Session] = false;
            else if (lost[e.Session])
                out << e.Sql + QStringLiteral(" (") + e.Result + QLatin1Char(')');
            else if (!e.Ok && DbSession::IsConnectionLoss(e.ErrorCode))
                lost[e.Session] = true;
        }
        return out;
    }

private:
    int m_id = 0;
    std::vector<DbMonitorEvent> m_events;
};

class LostConnectionTest : public UnpostedEditFixture
{
protected:
    // The window of orders on its Data page and an SQL Editor with the orders as its result.
    void openViews()
    {
        TExplorerNode *node = tableNode(QStringLiteral("orders"));
        ASSERT_TRUE(node);
        m_explorer->tlObjects->setCurrentItem(node);
        m_explorer->OpenObjectEditor(node);
        m_table = dynamic_cast<TfmTableView *>(FindObjectWindow(QStringLiteral("orders"), otTable, m_database));
        ASSERT_TRUE(m_table && QTest::qWaitForWindowExposed(m_table->Frame()));
        m_table->Pages->setCurrentIndex(TfmTableView::pgData);
        settle();
        ASSERT_TRUE(m_table->DataFrame && m_table->DataFrame->IsDataActive());
        m_editor = OpenSQLEditor(m_database, true);
        ASSERT_TRUE(m_editor && QTest::qWaitForWindowExposed(m_editor->Frame()));
        runInEditor(QStringLiteral("SELECT id, customer_id FROM orders"));
        ASSERT_TRUE(m_editor->DataFrame->IsDataActive());
    }

    void runInEditor(const QString &Statement)
    {
        m_editor->frmEdit->SetEditorText(Statement);
        m_editor->RunQuery();
        settle();
    }

    // Every session of the registration, ended by the server as KILL from another client ends it.
    void killProgramSessions()
    {
        int killed = 0;
        for (const DbSession *s : m_database->Connection().Sessions())
            if (s->ThreadId()) {
                m_db.exec(QStringLiteral("KILL %1").arg(s->ThreadId()));
                ++killed;
            }
        ASSERT_GT(killed, 0);
        m_asked.clear();
    }

    bool shown(QWidget *Window) const { return Window && Window->isVisible(); }

    QPointer<TfmTableView> m_table;
    QPointer<TfmSQLEditor> m_editor;
};

// ---- nothing was lost: nothing to say ----

enum class Way { CloseTable, CloseEditor, Disconnect, CloseAll, Exit, SwitchDatabase };

struct QuietCase {
    const char *name;
    Way way;
};

void PrintTo(const QuietCase &Case, std::ostream *Out)
{
    *Out << Case.name;
}

class ClosingAfterTheServerEndedTheSessions : public LostConnectionTest, public ::testing::WithParamInterface<QuietCase>
{
};

} // namespace

TEST_P(ClosingAfterTheServerEndedTheSessions, GoesWithoutAWordAndSendsNothingMore)
{
    const Way way = GetParam().way;
    openViews();
    TMyDatabase *other = nullptr;
    if (way == Way::SwitchDatabase) {
        other = static_cast<TMyDatabase *>(dmGlobal->Repository->AddDatabase());
        other->SetAlias(QStringLiteral("Other shop"));
        ConfigureRegistration(other, m_db.name());
        ASSERT_TRUE(other->Connect());
    }
    killProgramSessions();
    SessionLog log;

    bool programRuns = true;
    switch (way) {
    case Way::CloseTable:
        m_table->Frame()->close();
        break;
    case Way::CloseEditor:
        m_editor->Frame()->close();
        break;
    case Way::Disconnect:
        EXPECT_TRUE(m_explorer->DisconnectDatabase(m_database));
        break;
    case Way::CloseAll:
        EXPECT_TRUE(WindowsManager->CloseAll());
        break;
    case Way::Exit:
        programRuns = !fmMain->close();
        EXPECT_FALSE(programRuns) << "the program ends";
        break;
    case Way::SwitchDatabase:
        m_editor->SetDatabase(other);
        break;
    }
    settleClosed();

    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_TRUE(log.SentAfterLoss().isEmpty()) << log.SentAfterLoss().join('\n').toStdString();
    EXPECT_EQ(bool(fmMain), programRuns);
    const bool tableGoes = way != Way::CloseEditor && way != Way::SwitchDatabase;
    const bool editorGoes = way != Way::CloseTable && way != Way::SwitchDatabase;
    EXPECT_EQ(shown(m_table ? m_table->Frame() : nullptr), !tableGoes);
    EXPECT_EQ(shown(m_editor ? m_editor->Frame() : nullptr), !editorGoes);
    if (way == Way::SwitchDatabase) {
        ASSERT_TRUE(m_editor);
        EXPECT_EQ(m_editor->GetDatabase(), other);
        EXPECT_FALSE(m_editor->DataFrame->IsDataActive());
    }
    if (other) {
        // Windows of the other registration go before it does.
        shellfixtures::CloseProgramWindows();
        other->Disconnect();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, ClosingAfterTheServerEndedTheSessions,
                         ::testing::Values(QuietCase{"CloseTableWindow", Way::CloseTable},
                                           QuietCase{"CloseSQLEditor", Way::CloseEditor},
                                           QuietCase{"Disconnect", Way::Disconnect},
                                           QuietCase{"CloseAll", Way::CloseAll},
                                           QuietCase{"Exit", Way::Exit},
                                           QuietCase{"SwitchDatabaseInSQLEditor", Way::SwitchDatabase}),
                         [](const ::testing::TestParamInfo<QuietCase> &Info) { return std::string(Info.param.name); });

// ---- something was lost: said once ----

namespace {

enum class Change { PostedInTableWindow, RunInSQLEditor };

struct LostCase {
    const char *name;
    Change change;
};

void PrintTo(const LostCase &Case, std::ostream *Out)
{
    *Out << Case.name;
}

class ChangesNotCommittedWhenTheServerEndedTheSessions : public LostConnectionTest,
                                                         public ::testing::WithParamInterface<LostCase>
{
};

} // namespace

TEST_P(ChangesNotCommittedWhenTheServerEndedTheSessions, AreToldOnce)
{
    openViews();
    if (GetParam().change == Change::PostedInTableWindow) {
        ASSERT_TRUE(typeUnposted(m_table->DataFrame, m_table->Frame()->window(), QStringLiteral("77")));
        m_answer = mrYes;
        ASSERT_TRUE(m_table->DataFrame->AskPostEdit());
    } else {
        runInEditor(QStringLiteral("UPDATE orders SET customer_id = 77 WHERE id = 1"));
    }
    ASSERT_EQ(customerOfFirstOrder(), "10") << "not committed";
    killProgramSessions();
    SessionLog log;

    // Both windows share the session that lost the changes: the first to go tells of them, and
    // both go at once.
    EXPECT_TRUE(WindowsManager->CloseAll());
    settleClosed();
    ASSERT_EQ(boxes().size(), 1) << boxes().join('|').toStdString();
    EXPECT_EQ(boxes()[0], QStringLiteral("The connection to Sample shop was lost with changes not committed. The "
                                         "server has undone them."));

    EXPECT_TRUE(log.SentAfterLoss().isEmpty()) << log.SentAfterLoss().join('\n').toStdString();
    EXPECT_FALSE(shown(m_table ? m_table->Frame() : nullptr));
    EXPECT_FALSE(shown(m_editor ? m_editor->Frame() : nullptr));
    EXPECT_EQ(customerOfFirstOrder(), "10");
}

INSTANTIATE_TEST_SUITE_P(EveryChange, ChangesNotCommittedWhenTheServerEndedTheSessions,
                         ::testing::Values(LostCase{"RowPostedInTableWindow", Change::PostedInTableWindow},
                                           LostCase{"UpdateRunInSQLEditor", Change::RunInSQLEditor}),
                         [](const ::testing::TestParamInfo<LostCase> &Info) { return std::string(Info.param.name); });

// A row typed and not posted: Yes tries the post, which the lost connection refuses, said once,
// and the window stays with the edit; No then lets it go without another word.
TEST_F(LostConnectionTest, ARowThatCouldNotBePostedIsToldAndKept)
{
    openViews();
    ASSERT_TRUE(typeUnposted(m_table->DataFrame, m_table->Frame()->window(), QStringLiteral("77")));
    killProgramSessions();
    SessionLog log;

    m_answer = mrYes;
    m_table->Frame()->close();
    settleClosed();
    ASSERT_EQ(m_asked.size(), 2) << m_asked.join('|').toStdString();
    EXPECT_TRUE(isPostQuestion(m_asked[0]));
    EXPECT_TRUE(DbSession::IsConnectionLoss(m_database->Transaction().LastErrorCode()));
    EXPECT_EQ(m_asked[1], m_database->Transaction().LastError());
    ASSERT_TRUE(shown(m_table ? m_table->Frame() : nullptr));
    EXPECT_EQ(heldEdit(m_table), "77") << "the edit is there to copy";

    m_asked.clear();
    m_answer = mrNo;
    m_table->Frame()->close();
    settleClosed();
    ASSERT_EQ(m_asked.size(), 1) << m_asked.join('|').toStdString();
    EXPECT_TRUE(isPostQuestion(m_asked[0]));
    EXPECT_FALSE(shown(m_table ? m_table->Frame() : nullptr));
    EXPECT_TRUE(log.SentAfterLoss().isEmpty()) << log.SentAfterLoss().join('\n').toStdString();
    EXPECT_EQ(customerOfFirstOrder(), "10");
}

// Refresh in the explorer on a connection the server ended makes it again and says so once (as
// opening an object does), then reads the tree on the new one.
TEST_F(LostConnectionTest, RefreshMakesTheConnectionAgainAndSaysSoOnce)
{
    TExplorerNode *node = m_explorer->FindDatabaseNode(m_explorer->tlObjects, m_database);
    ASSERT_TRUE(node);
    m_explorer->tlObjects->FocusNode(node);
    // The explorer checks the focused node's connection once the focus rests.
    QTest::qWait(150);
    settle();
    killProgramSessions();
    m_db.exec(QStringLiteral("CREATE TABLE refunds (id INT PRIMARY KEY)"));

    // As a command: what it raises is shown by the application.
    QTimer::singleShot(0, m_explorer, [this] { m_explorer->aRefresh->Execute(); });
    QTest::qWait(50);
    settleClosed();

    ASSERT_EQ(boxes().size(), 1) << boxes().join('|').toStdString();
    EXPECT_TRUE(boxes()[0].startsWith(QLatin1String("The connection to Sample shop was lost and has been made again.")))
        << boxes()[0].toStdString();
    EXPECT_NO_THROW(m_database->Ping());
    EXPECT_TRUE(tableNode(QStringLiteral("refunds"))) << "the tree is read again";
}
