// A statement that runs for long in the SQL Editor: the program keeps painting, a box with Stop
// comes after a moment, and Stop (or Escape) ends the statement with KILL QUERY sent on a
// connection of its own; the window's commands wait meanwhile, and closing it asks first.
#include "tests/app/UnpostedEditFixture.h"

#include "platform/db/DbMonitor.h"
#include "platform/db/DbSession.h"
#include "sql/EditFm.h"
#include "sql/MySQLMemo.h"
#include "sql/SQLEditorF.h"
#include "sql/StatementRun.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using namespace unpostedfixtures;

// Counts the paint events of a widget and everything in it.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *Watched) : m_watched(Watched) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override
    {
        auto *w = qobject_cast<QWidget *>(Object);
        if (Event->type() == QEvent::Paint && w && m_watched && (w == m_watched || m_watched->isAncestorOf(w)))
            ++Count;
        return false;
    }

private:
    QPointer<QWidget> m_watched;
};

class LongStatement : public UnpostedEditFixture
{
protected:
    void SetUp() override
    {
        UnpostedEditFixture::SetUp();
        m_editor = OpenSQLEditor(m_database, true);
        ASSERT_TRUE(m_editor && QTest::qWaitForWindowExposed(m_editor->Frame()));
        QApplication::setActiveWindow(m_editor->Frame()->window());
        m_editor->frmEdit->smmEdit->setFocus();
    }

    QPointer<TfmSQLEditor> m_editor;
};

enum class StopBy { Button, Escape };

struct StopCase {
    const char *name;
    StopBy by;
    bool compile; // Compile sends the text whole, where Execute runs it statement by statement
};

void PrintTo(const StopCase &Case, std::ostream *Out)
{
    *Out << Case.name;
}

class StoppingALongStatement : public LongStatement, public ::testing::WithParamInterface<StopCase>
{
};

} // namespace

TEST_P(StoppingALongStatement, EndsItWithKillQueryWhileTheProgramPaints)
{
    m_editor->frmEdit->SetEditorText(QStringLiteral("SELECT SLEEP(30)"));
    const unsigned long thread = m_editor->DataFrame->GetTransaction()->ThreadId();
    QStringList sent;
    const int subscription = DbMonitor::Instance().Subscribe([&](const DbMonitorEvent &e) {
        if (e.Session != m_editor->DataFrame->GetTransaction())
            sent << e.Sql;
    });
    PaintCounter paints(m_editor->Frame()->window());
    QElapsedTimer clock;
    qint64 boxAt = -1, stopAt = -1;
    int nestedRuns = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        TStatementRun *run = TStatementRun::Current();
        if (!run)
            return;
        // The window repaints while the statement runs, and its own keys wait for the run.
        m_editor->update();
        if (boxAt < 0 && run->ProgressBox() && run->ProgressBox()->isVisible()) {
            boxAt = clock.elapsed();
            QTest::keyClick(m_editor->frmEdit->smmEdit, Qt::Key_F9);
            nestedRuns += TStatementRun::Current() != run;
        }
        if (boxAt >= 0 && stopAt < 0 && clock.elapsed() > boxAt + 300) {
            stopAt = clock.elapsed();
            if (GetParam().by == StopBy::Button)
                QTest::mouseClick(run->ProgressBox()->buStop, Qt::LeftButton);
            else
                QTest::keyClick(m_editor->frmEdit->smmEdit, Qt::Key_Escape);
        }
    });
    driver.start(20);
    clock.start();
    if (GetParam().compile)
        m_editor->CompileObject();
    else
        m_editor->RunQuery();
    const qint64 ended = clock.elapsed();
    driver.stop();
    DbMonitor::Instance().Unsubscribe(subscription);
    settle();

    ASSERT_GE(boxAt, 0) << "the box came";
    EXPECT_GE(boxAt, TStatementRun::kShowAfterMs - 50);
    EXPECT_LT(boxAt, 2000);
    ASSERT_GE(stopAt, 0);
    EXPECT_LT(ended - stopAt, 2000) << "stopped within two seconds";
    EXPECT_GT(paints.Count, 5) << "the program painted while the statement ran";
    EXPECT_EQ(nestedRuns, 0);
    EXPECT_TRUE(sent.contains(QStringLiteral("KILL QUERY %1").arg(thread))) << sent.join('|').toStdString();
    EXPECT_TRUE(m_editor->mmMessage->toPlainText().contains(QStringLiteral("interrupted"))) << m_editor->mmMessage->toPlainText().toStdString();
    EXPECT_EQ(TStatementRun::Current(), nullptr);
    EXPECT_TRUE(m_asked.isEmpty()) << m_asked.join('|').toStdString();
    // The session goes on: the next statement runs at once.
    m_editor->frmEdit->SetEditorText(QStringLiteral("SELECT 41 + 1"));
    m_editor->RunQuery();
    settle();
    EXPECT_EQ(m_editor->DataFrame->DS->index(0, 0).data().toString(), "42");
}

INSTANTIATE_TEST_SUITE_P(EveryWay, StoppingALongStatement,
                         ::testing::Values(StopCase{"StopButton", StopBy::Button, false}, StopCase{"Escape", StopBy::Escape, false},
                                           StopCase{"CompileStopButton", StopBy::Button, true}),
                         [](const ::testing::TestParamInfo<StopCase> &Info) { return std::string(Info.param.name); });

// Closing the SQL Editor while its statement runs asks: No keeps it running, Yes stops it and the
// window goes once the statement has ended. A second run elsewhere meanwhile is refused.
TEST_F(LongStatement, ClosingDuringARunAsksAndASecondRunWaits)
{
    TfmSQLEditor *other = OpenSQLEditor(m_database, true);
    ASSERT_TRUE(other && other != m_editor);
    other->frmEdit->SetEditorText(QStringLiteral("SELECT 1"));
    m_editor->frmEdit->SetEditorText(QStringLiteral("SELECT SLEEP(30)"));
    QElapsedTimer clock;
    int step = 0;
    bool runningAfterNo = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!TStatementRun::Current() || !m_editor)
            return;
        if (step == 0 && clock.elapsed() > 800) {
            step = 1;
            other->RunQuery();
        } else if (step == 1 && clock.elapsed() > 1200) {
            step = 2;
            m_editor->Frame()->close();
        } else if (step == 2 && clock.elapsed() > 1800) {
            runningAfterNo = TStatementRun::Current() && m_editor->isVisible();
            step = 3;
            m_editor->Frame()->close();
        }
    });
    // The question to stop is answered No the first time, Yes the second.
    int stopQuestions = 0;
    OnDialog = [&](QDialog *Dialog) {
        auto *box = qobject_cast<TMessageForm *>(Dialog);
        const auto *label = box ? box->findChild<QLabel *>(QStringLiteral("Message")) : nullptr;
        if (!label || !label->text().contains(QLatin1String("Stop it, and close the window")))
            return false;
        m_asked << label->text();
        box->done(++stopQuestions == 1 ? mrNo : mrYes);
        return true;
    };
    driver.start(20);
    clock.start();
    m_editor->RunQuery();
    const qint64 ended = clock.elapsed();
    driver.stop();
    settleClosed();

    // The second run was refused with the window that runs named; the stop question came twice.
    ASSERT_GE(m_asked.size(), 3) << m_asked.join('|').toStdString();
    EXPECT_TRUE(m_asked[0].startsWith(QStringLiteral("A statement is running in SQL Editor"))
                && m_asked[0].contains(QStringLiteral("Wait for it to end")))
        << m_asked[0].toStdString();
    EXPECT_EQ(stopQuestions, 2);
    EXPECT_TRUE(runningAfterNo);
    EXPECT_LT(ended, 5000);
    EXPECT_TRUE(!m_editor || !m_editor->isVisible()) << "closed once the run had ended";
    EXPECT_TRUE(other->mmMessage->toPlainText().isEmpty()) << "the second run did not start";
}
