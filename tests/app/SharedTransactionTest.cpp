// The windows of a database share one session (the default grid setting): a row posted in a table
// window and not committed is ended by a Commit or Rollback in the SQL Editor, or by the implicit
// commit of a DDL statement run there. The question of either window says that it acts on all of
// them and names those holding changes posted and not committed; afterwards every window shows
// what the server holds.
#include "tests/app/UnpostedEditFixture.h"

#include "platform/bars/ActionList.h"
#include "platform/db/DbNavigator.h"
#include "platform/db/DbSession.h"
#include "sql/EditFm.h"
#include "sql/SQLEditorF.h"

#include <QPlainTextEdit>

namespace {

using namespace unpostedfixtures;

enum class End { RollbackInEditor, CommitInEditor, DDLInEditor, RollbackInTableWindow };

struct EndCase {
    const char *name;
    End end;
};

void PrintTo(const EndCase &Case, std::ostream *Out)
{
    *Out << Case.name;
}

class SharedTransaction : public UnpostedEditFixture, public ::testing::WithParamInterface<EndCase>
{
protected:
    // The first order's customer as the table window's grid shows it.
    QString shownCustomer() const
    {
        if (!m_table || !m_table->DataFrame || !m_table->DataFrame->IsDataActive())
            return QStringLiteral("<no rows>");
        return m_table->DataFrame->DS->index(0, 1).data(Qt::DisplayRole).toString();
    }

    QPointer<TfmTableView> m_table;
    QPointer<TfmSQLEditor> m_editor;
};

} // namespace

TEST_P(SharedTransaction, TheQuestionNamesTheWindowsAndEachShowsWhatTheServerHolds)
{
    const End end = GetParam().end;
    ASSERT_TRUE(AppSettings().GetSharedConnection());
    m_table = editUnposted(QStringLiteral("77"));
    ASSERT_TRUE(m_table);
    m_answer = mrYes;
    ASSERT_TRUE(m_table->DataFrame->AskPostEdit());
    ASSERT_EQ(customerOfFirstOrder(), "10") << "posted, not committed";
    m_editor = OpenSQLEditor(m_database, true);
    ASSERT_TRUE(m_editor && QTest::qWaitForWindowExposed(m_editor->Frame()));
    const QString tableCaption = m_table->windowTitle();
    const QString editorCaption = m_editor->windowTitle();
    m_asked.clear();

    switch (end) {
    case End::RollbackInEditor:
        m_editor->aRollback->Execute();
        break;
    case End::CommitInEditor:
        m_editor->aCommit->Execute();
        break;
    case End::DDLInEditor:
        m_editor->frmEdit->SetEditorText(QStringLiteral("CREATE TABLE refunds (id INT PRIMARY KEY)"));
        m_editor->RunQuery();
        break;
    case End::RollbackInTableWindow:
        m_editor->frmEdit->SetEditorText(QStringLiteral("UPDATE orders SET note = 'changed' WHERE id = 2"));
        m_editor->RunQuery();
        ASSERT_TRUE(m_editor->mmMessage->toPlainText().startsWith(QLatin1String("Query OK, 1 rows")))
            << m_editor->mmMessage->toPlainText().toStdString();
        m_table->aRollback->Execute();
        break;
    }
    settle();
    QTest::qWait(20);
    settle();

    switch (end) {
    case End::RollbackInEditor:
        ASSERT_EQ(m_asked.size(), 1) << m_asked.join('|').toStdString();
        EXPECT_EQ(m_asked[0], QStringLiteral("Rollback transaction?\n\nThe windows of Sample shop share one transaction. "
                                             "Rolling it back undoes the changes posted in: %1.")
                                  .arg(tableCaption));
        EXPECT_EQ(customerOfFirstOrder(), "10");
        EXPECT_EQ(shownCustomer(), "10") << "the window shows no row the server does not hold";
        break;
    case End::CommitInEditor:
        ASSERT_EQ(m_asked.size(), 1) << m_asked.join('|').toStdString();
        EXPECT_EQ(m_asked[0], QStringLiteral("Commit transaction?\n\nThe windows of Sample shop share one transaction. "
                                             "Committing it commits the changes posted in: %1.")
                                  .arg(tableCaption));
        EXPECT_EQ(customerOfFirstOrder(), "77");
        EXPECT_EQ(shownCustomer(), "77");
        break;
    case End::DDLInEditor:
        EXPECT_TRUE(m_asked.isEmpty()) << m_asked.join('|').toStdString();
        EXPECT_EQ(customerOfFirstOrder(), "77") << "the implicit commit";
        EXPECT_EQ(shownCustomer(), "77");
        // Nothing is left to undo, and the question says so.
        m_editor->aRollback->Execute();
        settle();
        ASSERT_EQ(m_asked.size(), 1) << m_asked.join('|').toStdString();
        EXPECT_EQ(m_asked[0], QStringLiteral("Rollback transaction?\n\nThe windows of Sample shop share one transaction. "
                                             "No window holds changes that are not committed."));
        EXPECT_EQ(customerOfFirstOrder(), "77");
        EXPECT_EQ(shownCustomer(), "77");
        break;
    case End::RollbackInTableWindow:
        ASSERT_EQ(m_asked.size(), 1) << m_asked.join('|').toStdString();
        EXPECT_EQ(m_asked[0], QStringLiteral("Rollback transaction?\n\nThe windows of Sample shop share one transaction. "
                                             "Rolling it back undoes the changes posted in: %1, %2.")
                                  .arg(tableCaption, editorCaption));
        EXPECT_EQ(customerOfFirstOrder(), "10");
        EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT note FROM orders WHERE id = 2")), "second");
        EXPECT_EQ(shownCustomer(), "10");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, SharedTransaction,
                         ::testing::Values(EndCase{"RollbackInSQLEditor", End::RollbackInEditor},
                                           EndCase{"CommitInSQLEditor", End::CommitInEditor},
                                           EndCase{"DDLStatementInSQLEditor", End::DDLInEditor},
                                           EndCase{"RollbackInTableWindow", End::RollbackInTableWindow}),
                         [](const ::testing::TestParamInfo<EndCase> &Info) { return std::string(Info.param.name); });

// A SQL Editor's result on the shared session is read again too when a table window rolls back
// what was posted there; a window whose row is in edit keeps the edit and reads its rows once it
// ends.
TEST_F(SharedTransaction, AResultAndARowInEditFollowARollback)
{
    m_table = editUnposted(QStringLiteral("77"));
    ASSERT_TRUE(m_table);
    m_answer = mrYes;
    ASSERT_TRUE(m_table->DataFrame->AskPostEdit());
    m_editor = sqlEditorResult(QStringLiteral("SELECT id, customer_id FROM orders ORDER BY id"));
    ASSERT_TRUE(m_editor);
    EXPECT_EQ(m_editor->DataFrame->DS->index(0, 1).data().toString(), "77") << "the session sees its own change";
    // The result's row put into edit and not posted.
    ASSERT_TRUE(typeUnposted(m_editor->DataFrame, m_editor->Frame()->window(), QStringLiteral("55")));

    m_table->aRollback->Execute();
    settle();
    QTest::qWait(20);
    settle();
    EXPECT_EQ(customerOfFirstOrder(), "10");
    EXPECT_EQ(heldEdit(m_editor->DataFrame), "55") << "the edit stays";
    m_editor->DataFrame->DiscardEdit();
    settle();
    QTest::qWait(20);
    settle();
    EXPECT_EQ(m_editor->DataFrame->DS->index(0, 1).data().toString(), "10") << "read again once the edit ended";
}
