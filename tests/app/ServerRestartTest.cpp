// The server is stopped and started again under a table window on its Data page and an SQL
// Editor with a result. The command the user gives next in a window makes the connection again,
// says so once (naming what was lost), and then does what was asked; work the user did not ask
// for says nothing; a command while the server is still down keeps the rows it showed.
#include "tests/app/UnpostedEditFixture.h"

#include "editors/FieldsAddFr.h"
#include "export/ExportF.h"
#include "export/ExportFPages.h"
#include "export/ZorbexDialogProgress.h"
#include "import/widgets/MyImportF.h"
#include "import/widgets/fuZorbin2ProgressDlg.h"
#include "kit/MyDualList.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbNavigator.h"
#include "platform/db/DbSession.h"
#include "sql/DataViews.h"
#include "sql/EditFm.h"
#include "sql/SQLEditorF.h"
#include "tests/support/OwnServer.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace {

using namespace unpostedfixtures;

// The server of the test's own, made before the program is started on it.
struct OwnServerFirst {
    tidewell::test::OwnServer server;
};

const QString kMadeAgain = QStringLiteral("The connection to Sample shop was lost and has been made again.");

class ServerRestart : public OwnServerFirst, public UnpostedEditFixture
{
protected:
    ServerRestart() : UnpostedEditFixture(server.Settings()) {}

    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        UnpostedEditFixture::SetUp();
        m_table = openOrders();
        ASSERT_TRUE(m_table);
        m_table->Pages->setCurrentIndex(TfmTableView::pgData);
        settle();
        ASSERT_TRUE(m_table->DataFrame && m_table->DataFrame->IsDataActive());
        m_editor = sqlEditorResult(QStringLiteral("SELECT id, customer_id, note FROM orders"));
        ASSERT_TRUE(m_editor);
    }

    // The server restarted, a row changed there by another client afterwards.
    void restartServer()
    {
        ASSERT_TRUE(server.Restart());
        m_db.reconnect();
        m_db.exec(QStringLiteral("UPDATE orders SET note = 'after restart' WHERE id = 2"));
        m_asked.clear();
    }

    // Export Data from the table window to a CSV file of every field; BeforeStart runs in the open
    // wizard before its Start. The run's last status ("Finished", "Aborted"), empty when no run
    // showed one; Wizard tells whether the wizard opened.
    QString exportToCsv(const QString &Csv, bool &Wizard, const std::function<void()> &BeforeStart = {})
    {
        QString runStatus;
        OnDialog = [&](QDialog *Dialog) {
            if (qobject_cast<TZorbexDialogProgressF *>(Dialog))
                return true; // followed below
            auto *w = qobject_cast<TfmExport *>(Dialog);
            if (!w)
                return false;
            Wizard = true;
            w->SetExportType(tgCSV);
            w->ExportPages()->Write(w->Settings().FileName, Csv);
            for (const QString &field : w->AvailableFields())
                w->frFields->dlFieldsList->AddItemByText(field);
            if (BeforeStart)
                BeforeStart();
            QTimer ok;
            QObject::connect(&ok, &QTimer::timeout, [&] {
                if (answerMessage())
                    return;
                TZorbexDialogProgressF *d = w->ProgressDialog();
                if (d && d->isVisible()
                    && (d->Status() == TZorbexDialogProgressF::psAborted || d->Status() == TZorbexDialogProgressF::psFinished)) {
                    runStatus = d->laStatusValue->text();
                    d->bButton->click();
                }
            });
            ok.start(10);
            w->aStartExport->trigger();
            Dialog->reject();
            return true;
        };
        m_table->aExportData->Execute();
        settle();
        OnDialog = nullptr;
        return runStatus;
    }

    static QString fileText(const QString &Name)
    {
        QFile file(Name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<not written>");
    }

    QString tableCell(int Row, int Column) const
    {
        TDataFrame *f = m_table ? m_table->DataFrame : nullptr;
        return f && f->IsDataActive() && Row < f->DS->rowCount() ? f->DS->index(Row, Column).data().toString()
                                                                  : QStringLiteral("<no row>");
    }

    void click(DbNavigator::Button Button)
    {
        QToolButton *b = m_table->DataFrame->DBNavigator->ButtonAt(Button);
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        b->click();
        settle();
    }

    QPointer<TfmTableView> m_table;
    QPointer<TfmSQLEditor> m_editor;
};

enum class Command { Refresh, Execute, Post, Export, Commit };

struct CommandCase {
    const char *name;
    Command command;
};

void PrintTo(const CommandCase &Case, std::ostream *Out)
{
    *Out << Case.name;
}

class FirstCommandAfterARestart : public ServerRestart, public ::testing::WithParamInterface<CommandCase>
{
};

} // namespace

TEST_P(FirstCommandAfterARestart, MakesTheConnectionAgainSaysSoOnceAndIsDone)
{
    const Command command = GetParam().command;
    restartServer();
    // What the user did not ask for says nothing: the explorer's lists follow the focus.
    m_explorer->tlObjects->FocusNode(tableNode(QStringLiteral("orders")));
    QTest::qWait(150);
    settle();
    ASSERT_TRUE(m_asked.isEmpty()) << m_asked.join('|').toStdString();

    // The export wizard, opened after the message: its run to a CSV file goes through at once.
    const QString csv = m_languages.filePath(QStringLiteral("orders.csv"));
    bool wizard = false;
    switch (command) {
    case Command::Refresh:
        click(DbNavigator::nbRefresh);
        EXPECT_EQ(tableCell(1, 2), "after restart");
        break;
    case Command::Execute:
        m_editor->frmEdit->SetEditorText(QStringLiteral("SELECT note FROM orders WHERE id = 2"));
        m_editor->RunQuery();
        settle();
        EXPECT_EQ(m_editor->DataFrame->DS->index(0, 0).data().toString(), "after restart")
            << m_editor->mmMessage->toPlainText().toStdString();
        break;
    case Command::Post:
        ASSERT_TRUE(typeUnposted(m_table->DataFrame, m_table->Frame()->window(), QStringLiteral("77")));
        m_answer = mrYes;
        EXPECT_TRUE(m_table->DataFrame->AskPostEdit());
        settle();
        EXPECT_FALSE(m_table->DataFrame->HasUnpostedEdit());
        m_table->DataFrame->CommitTransaction();
        EXPECT_EQ(customerOfFirstOrder(), "77");
        break;
    case Command::Export: {
        EXPECT_EQ(exportToCsv(csv, wizard), QStringLiteral("Finished"));
        EXPECT_TRUE(wizard);
        const QString written = fileText(csv);
        EXPECT_TRUE(written.contains(QStringLiteral("first")) && written.contains(QStringLiteral("after restart")))
            << written.toStdString();
        break;
    }
    case Command::Commit:
        m_table->aCommit->Execute();
        break;
    }
    QStringList told = boxes();
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].startsWith(kMadeAgain)) << told[0].toStdString();

    // Once made again, nothing more is said; every window works on the new connection.
    m_asked.clear();
    click(DbNavigator::nbRefresh);
    EXPECT_EQ(tableCell(1, 2), "after restart");
    m_editor->frmEdit->SetEditorText(QStringLiteral("SELECT COUNT(*) FROM orders"));
    m_editor->RunQuery();
    settle();
    EXPECT_EQ(m_editor->DataFrame->DS->index(0, 0).data().toString(), "2");
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, FirstCommandAfterARestart,
                         ::testing::Values(CommandCase{"RefreshInTableWindow", Command::Refresh},
                                           CommandCase{"ExecuteInSQLEditor", Command::Execute},
                                           CommandCase{"PostInTableWindow", Command::Post},
                                           CommandCase{"ExportDataFromTableWindow", Command::Export},
                                           CommandCase{"CommitInTableWindow", Command::Commit}),
                         [](const ::testing::TestParamInfo<CommandCase> &Info) { return std::string(Info.param.name); });

// The export wizard open while the server restarts: its Start makes the connection again, says so
// once and writes every row, where each Start failed with "Lost connection" until the wizard was
// closed and opened again.
TEST_F(ServerRestart, AnExportWizardOpenDuringARestartRunsAtItsFirstStart)
{
    const QString csv = m_languages.filePath(QStringLiteral("orders.csv"));
    bool wizard = false;
    EXPECT_EQ(exportToCsv(csv, wizard, [this] { restartServer(); }), QStringLiteral("Finished"));
    EXPECT_TRUE(wizard);
    const QString written = fileText(csv);
    EXPECT_TRUE(written.contains(QStringLiteral("first")) && written.contains(QStringLiteral("after restart")))
        << written.toStdString();
    const QStringList told = boxes();
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].startsWith(kMadeAgain)) << told[0].toStdString();
}

// The import wizard open while the server restarts: its Finish makes the connection again, says so
// once and imports the rows, where it failed with "Lost connection" and every later Finish was
// refused as "The import destination cannot be modified".
TEST_F(ServerRestart, AnImportWizardOpenDuringARestartRunsAtItsFirstFinish)
{
    const QString csv = m_languages.filePath(QStringLiteral("more.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("3,30,imported\n4,40,imported\n");
    }
    bool wizard = false;
    QString runStatus;
    OnDialog = [&](QDialog *Dialog) {
        if (qobject_cast<TfmZorbin2ProgressDlg *>(Dialog))
            return true; // followed below
        auto *w = qobject_cast<TfmMyImportWizard *>(Dialog);
        if (!w)
            return false;
        if (wizard)
            return true; // the run below is under way
        wizard = true;
        w->SetImportType(3);
        w->SetCSVDelimiter(QLatin1Char(','));
        w->SetFileName(csv);
        w->SetStep(1);
        QTest::mouseClick(w->buCSVAutoFill, Qt::LeftButton);
        w->SetStep(2);
        w->SetStep(3);
        restartServer();
        QTimer ok;
        QObject::connect(&ok, &QTimer::timeout, [&] {
            if (answerMessage())
                return;
            TfmZorbin2ProgressDlg *d = w->ProgressDlg();
            if (d && d->bCancel->text() == QLatin1String("OK") && (d->State() == zpsFinished || d->State() == zpsAborted)) {
                runStatus = d->laStatusValue->text();
                QTest::mouseClick(d->bCancel, Qt::LeftButton);
            }
        });
        ok.start(10);
        QTest::mouseClick(w->buFinish, Qt::LeftButton);
        Dialog->reject();
        return true;
    };
    static_cast<TDataFrameViews *>(m_table->DataFrame->Views())->aImportData->trigger();
    settle();
    OnDialog = nullptr;
    EXPECT_TRUE(wizard);
    EXPECT_EQ(runStatus, QStringLiteral("Finished"));
    EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM orders WHERE note = 'imported'")), QStringLiteral("2"));
    const QStringList told = boxes();
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].startsWith(kMadeAgain)) << told[0].toStdString();
}

// A row posted and not committed before the restart: the message names the window that posted it,
// and that window shows what the server holds.
TEST_F(ServerRestart, TheMessageNamesTheWindowWhosePostedRowWasUndone)
{
    ASSERT_TRUE(typeUnposted(m_table->DataFrame, m_table->Frame()->window(), QStringLiteral("77")));
    m_answer = mrYes;
    ASSERT_TRUE(m_table->DataFrame->AskPostEdit());
    EXPECT_EQ(tableCell(0, 1), "77");
    restartServer();
    const QString caption = m_table->windowTitle();

    m_editor->frmEdit->SetEditorText(QStringLiteral("SELECT 1"));
    m_editor->RunQuery();
    settle();
    QTest::qWait(20);
    settle();
    ASSERT_EQ(boxes().size(), 1) << boxes().join('|').toStdString();
    EXPECT_TRUE(boxes()[0].startsWith(kMadeAgain));
    EXPECT_TRUE(boxes()[0].contains(QStringLiteral("The server has undone the changes posted and not committed in: %1.").arg(caption)))
        << boxes()[0].toStdString();
    EXPECT_EQ(customerOfFirstOrder(), "10");
    EXPECT_EQ(tableCell(0, 1), "10") << "the window shows what the server holds";
}

// While the server is down a Refresh says why it cannot read and keeps the rows and the command;
// once the server is back, the next Refresh makes the connection again.
TEST_F(ServerRestart, AFailedRefreshKeepsItsRows)
{
    ASSERT_TRUE(server.Stop());
    m_asked.clear();
    click(DbNavigator::nbRefresh);
    ASSERT_EQ(boxes().size(), 1) << boxes().join('|').toStdString();
    EXPECT_FALSE(boxes()[0].startsWith(kMadeAgain)) << boxes()[0].toStdString();
    EXPECT_EQ(tableCell(1, 2), "second") << "the rows stay";
    EXPECT_TRUE(m_table->DataFrame->DBNavigator->ButtonAt(DbNavigator::nbRefresh)->isEnabled());
    EXPECT_TRUE(m_table && m_table->isVisible());

    ASSERT_TRUE(server.Start());
    m_db.reconnect();
    m_db.exec(QStringLiteral("UPDATE orders SET note = 'after restart' WHERE id = 2"));
    m_asked.clear();
    click(DbNavigator::nbRefresh);
    ASSERT_EQ(boxes().size(), 1) << boxes().join('|').toStdString();
    EXPECT_TRUE(boxes()[0].startsWith(kMadeAgain));
    EXPECT_EQ(tableCell(1, 2), "after restart");
}

// The table window's X after the restart closes it at the first click, saying once what was lost.
TEST_F(ServerRestart, TheWindowClosesAtTheFirstClick)
{
    ASSERT_TRUE(typeUnposted(m_table->DataFrame, m_table->Frame()->window(), QStringLiteral("77")));
    m_answer = mrYes;
    ASSERT_TRUE(m_table->DataFrame->AskPostEdit());
    restartServer();
    m_table->Frame()->close();
    settleClosed();
    EXPECT_FALSE(m_table && m_table->isVisible());
    ASSERT_EQ(boxes().size(), 1) << boxes().join('|').toStdString();
    EXPECT_TRUE(boxes()[0].contains(QStringLiteral("changes not committed"))) << boxes()[0].toStdString();
}
