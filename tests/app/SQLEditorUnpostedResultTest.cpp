// The SQL Editor's editable result with a row edited and not posted: every way the result would go
// (the window's close box, Ctrl+F4, another run, Commit, a disconnect, Close All, the program's end) asks
// the question a table window asks, and the server holds what the user answered. Cancel keeps the
// window, its statement, its result and the edit.
#include "tests/app/UnpostedEditFixture.h"

#include "sql/EditFm.h"
#include "sql/SQLEditorF.h"

namespace {

using namespace unpostedfixtures;

enum class Way { CloseBox, CtrlF4, NewStatement, Commit, Disconnect, CloseAll, Exit };

using ResultCase = AnsweredCase<Way>;

const QString kStatement = QStringLiteral("SELECT id, customer_id FROM orders");

class SQLEditorUnpostedResultTest : public UnpostedEditFixture, public ::testing::WithParamInterface<ResultCase>
{
protected:
    // The SQL Editor with the statement run and the first row's customer_id typed over.
    TfmSQLEditor *editResult()
    {
        TfmSQLEditor *w = sqlEditorResult(kStatement);
        // Typed straight into the cell: the first key opens its editor.
        return w && typeUnposted(w->DataFrame, w->Frame()->window(), QStringLiteral("77"), false) ? w : nullptr;
    }
    // The first row's customer_id as the result shows it.
    static QString shownCustomer(TfmSQLEditor *W)
    {
        DbQueryDataSet *q = W->DataFrame->Query();
        if (!q->Active())
            return QString();
        q->First();
        return q->FieldByName(QStringLiteral("customer_id")).AsString();
    }
};

} // namespace

TEST_P(SQLEditorUnpostedResultTest, EveryWayTheResultGoesAsksFirst)
{
    const ResultCase &c = GetParam();
    QPointer<TfmSQLEditor> w = editResult();
    ASSERT_TRUE(w);
    MonitorLog monitor;
    m_asked.clear();
    m_answer = c.answer;
    const bool kept = c.answer == mrCancel;

    bool programRuns = true;
    switch (c.way) {
    case Way::CloseBox:
        w->Frame()->close();
        break;
    case Way::CtrlF4:
        QTest::keyClick(w->DataFrame->dgData->indexWidget(w->DataFrame->DS->index(0, 1)), Qt::Key_F4, Qt::ControlModifier);
        break;
    case Way::NewStatement:
        QTest::keyClick(w->DataFrame->dgData->indexWidget(w->DataFrame->DS->index(0, 1)), Qt::Key_F9);
        break;
    case Way::Commit:
        QTest::keyClick(w->DataFrame->dgData->indexWidget(w->DataFrame->DS->index(0, 1)), Qt::Key_C,
                        Qt::ControlModifier | Qt::AltModifier);
        break;
    case Way::Disconnect:
        EXPECT_EQ(m_explorer->DisconnectDatabase(m_database), !kept);
        break;
    case Way::CloseAll:
        EXPECT_EQ(WindowsManager->CloseAll(), !kept);
        break;
    case Way::Exit:
        programRuns = !fmMain->close();
        EXPECT_EQ(programRuns, kept);
        break;
    }
    settleClosed();

    // The question, once, before anything else.
    ASSERT_FALSE(m_asked.isEmpty());
    EXPECT_TRUE(isPostQuestion(m_asked[0])) << m_asked.join('|').toStdString();
    // The question names the window whose result it is.
    EXPECT_TRUE(m_asked[0].contains(QStringLiteral("the result of SQL Editor - [%1]").arg(m_database->Alias())))
        << m_asked[0].toStdString();
    EXPECT_EQ(std::count_if(m_asked.begin(), m_asked.end(), isPostQuestion), 1) << m_asked.join('|').toStdString();
    if (kept) {
        EXPECT_EQ(m_asked.size(), 1) << "nothing asked after Cancel: " << m_asked.join('|').toStdString();
    }

    const QStringList sent = monitor.Sent();
    const bool updated = std::any_of(sent.begin(), sent.end(), [](const QString &Sql) {
        return Sql.startsWith(QLatin1String("UPDATE")) && Sql.contains(QLatin1String("77"));
    });
    EXPECT_EQ(updated, c.answer == mrYes) << sent.join('\n').toStdString();

    // The window, its statement and its result.
    const bool open = kept || c.way == Way::NewStatement || c.way == Way::Commit;
    EXPECT_EQ(!w.isNull() && w->Frame()->isVisible(), open);
    if (open) {
        ASSERT_TRUE(w);
        EXPECT_EQ(w->frmEdit->GetEditorText(), kStatement);
        if (kept) {
            EXPECT_EQ(w->Pages->currentWidget(), w->tsResults);
            ASSERT_TRUE(w->DataFrame->IsDataActive());
            EXPECT_EQ(heldEdit(w->DataFrame), "77") << "the edit is there to go on with";
            EXPECT_TRUE(w->DataFrame->HasUnpostedEdit());
        } else if (c.way == Way::Commit) {
            // Committed, the result goes with its transaction.
            EXPECT_FALSE(w->DataFrame->IsDataActive());
            EXPECT_EQ(w->Pages->currentWidget(), w->tsEdit);
            EXPECT_EQ(customerOfFirstOrder(), c.answer == mrYes ? "77" : "10") << "committed at once";
        } else {
            EXPECT_EQ(w->Pages->currentWidget(), w->tsResults);
            ASSERT_TRUE(w->DataFrame->IsDataActive());
            // The statement ran again: its rows as the session now sees them.
            EXPECT_FALSE(w->DataFrame->HasUnpostedEdit());
            EXPECT_EQ(shownCustomer(w), c.answer == mrYes ? "77" : "10");
        }
        // The window closed at last, the edit dropped and the transaction committed.
        m_answer = mrNo;
        w->Frame()->close();
        settleClosed();
        EXPECT_TRUE(w.isNull() || !w->Frame()->isVisible());
    }
    EXPECT_EQ(bool(fmMain), programRuns);
    // The server's row, committed.
    EXPECT_EQ(customerOfFirstOrder(), c.answer == mrYes ? "77" : "10");
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, SQLEditorUnpostedResultTest,
    ::testing::Values(ResultCase{"CloseBoxYes", Way::CloseBox, mrYes}, ResultCase{"CloseBoxNo", Way::CloseBox, mrNo},
                      ResultCase{"CloseBoxCancel", Way::CloseBox, mrCancel},
                      ResultCase{"CtrlF4Yes", Way::CtrlF4, mrYes}, ResultCase{"CtrlF4No", Way::CtrlF4, mrNo},
                      ResultCase{"CtrlF4Cancel", Way::CtrlF4, mrCancel},
                      ResultCase{"NewStatementYes", Way::NewStatement, mrYes},
                      ResultCase{"NewStatementNo", Way::NewStatement, mrNo},
                      ResultCase{"NewStatementCancel", Way::NewStatement, mrCancel},
                      ResultCase{"CommitYes", Way::Commit, mrYes}, ResultCase{"CommitNo", Way::Commit, mrNo},
                      ResultCase{"CommitCancel", Way::Commit, mrCancel},
                      ResultCase{"DisconnectYes", Way::Disconnect, mrYes},
                      ResultCase{"DisconnectNo", Way::Disconnect, mrNo},
                      ResultCase{"DisconnectCancel", Way::Disconnect, mrCancel},
                      ResultCase{"CloseAllYes", Way::CloseAll, mrYes}, ResultCase{"CloseAllNo", Way::CloseAll, mrNo},
                      ResultCase{"CloseAllCancel", Way::CloseAll, mrCancel}, ResultCase{"ExitYes", Way::Exit, mrYes},
                      ResultCase{"ExitNo", Way::Exit, mrNo}, ResultCase{"ExitCancel", Way::Exit, mrCancel}),
    CaseName<Way>);
