// The MySQL import wizard's runs against the test server: Finish under the progress window, the
// commits on the destination's session, the SQL log and what a run leaves behind.
#include "import/Zorbin2.h"
#include "import/ADO_Zorbin2Access.h"
#include "import/Zorbin2ASCII.h"
#include "import/Zorbin2DBF.h"
#include "import/Zorbin2XLS.h"
#include "import/Zorbin2XML.h"
#include "import/widgets/MyImportF.h"
#include "import/widgets/Zorbin2TXTView.h"
#include "import/widgets/fuZorbin2ProgressDlg.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/RegControls.h"
#include "tests/kit/ErrorBoxCapture.h"
#include "tests/kit/ModalDriver.h"
#include "tests/platform/DbFixture.h"
#include "tests/support/AccessFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStackedWidget>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Records what the destination query held at each commit, and lets a test act after a row.
class RecordingWizard : public TfmMyImportWizard
{
public:
    QStringList CommitSQL;
    std::vector<int> CommitRows;
    std::function<void(TZorbin2 *Component)> OnRow;

protected:
    void DoNeedCommit(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component) override
    {
        TfmMyImportWizard::DoNeedCommit(Progress, Component);
        auto *query = dynamic_cast<DbQueryDataSet *>(Component->DataSet());
        CommitSQL << query->SQL();
        CommitRows.push_back(query->RecordCount());
    }
    void DoImportRecord(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component) override
    {
        TfmMyImportWizard::DoImportRecord(Progress, Component);
        if (OnRow)
            OnRow(Component);
    }
};

class MyImportRun : public DbFixture
{
protected:
    void SetUp() override
    {
        session.SetTransactSafe(true);
        session.SetAutoCommit(false);
        db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL, amount DECIMAL(10,2), "
                               "born DATE, seen DATETIME, note TEXT) ENGINE=InnoDB"));
        query.SetSQL(kViewSQL);
        query.Open();
        Configure(W, query, QStringLiteral("t"));
        errorBox.emplace(Errors);
    }
    // A wizard on screen over Query, the view of Table, with the formats of the tests' files.
    static void Configure(TfmMyImportWizard &Wizard, DbQueryDataSet &Query, const QString &Table)
    {
        Wizard.SetDataSet(&Query);
        // No database is current here: plain names stay bare in the log, as QuoteName leaves them.
        Wizard.SetTableName(Table);
        Wizard.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
        Wizard.DateSeparator = QLatin1Char('-');
        Wizard.TimeSeparator = QLatin1Char(':');
        Wizard.DecimalSeparator = QLatin1Char('.');
        Wizard.ThousandSeparator = QLatin1Char(' ');
        Wizard.show();
    }
    void TearDown() override { errorBox.reset(); }

    QString Write(const QString &Name, const QByteArray &Bytes)
    {
        const QString path = dir.filePath(Name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(Bytes);
        return path;
    }
    // A CSV source of the six columns, the wizard on its last step.
    void PrepareCSV(const QByteArray &Rows)
    {
        W.SetImportType(3);
        W.SetCSVDelimiter(QLatin1Char(','));
        W.SetFileName(Write(QStringLiteral("rows.csv"), Rows));
        W.SetStep(1);
        QTest::mouseClick(W.buCSVAutoFill, Qt::LeftButton);
        EXPECT_EQ(W.lstCSVFields->topLevelItem(0)->text(1), QStringLiteral("1")) << "the columns are mapped";
        W.SetStep(2);
        W.SetStep(3);
    }
    // Rows "1,n" to "Count,n".
    void PrepareNumberedCSV(int Count)
    {
        QByteArray rows;
        for (int i = 1; i <= Count; ++i)
            rows += QByteArray::number(i) + ",n,,,,\n";
        PrepareCSV(rows);
    }
    // An empty table, committed, and nothing recorded of an earlier run.
    void EmptyTable()
    {
        db.exec(QStringLiteral("DELETE FROM t"));
        session.Commit();
        query.Close();
        query.Open();
        Errors.clear();
        States.clear();
        W.CommitSQL.clear();
    }
    // A run ended by Message in the error box, which then says that Seen rows were committed: the
    // progress window gone, the wizard usable again, the view's text back and open, and Seen rows
    // committed with nothing more held on the table's session.
    void ExpectEndedBy(const QString &Message, const QString &Seen)
    {
        ASSERT_EQ(Errors.size(), 1) << RunReport().toStdString();
        EXPECT_EQ(Errors[0].section(QStringLiteral("\n\n"), 0, 0), Message);
        if (Seen != QLatin1String("0"))
            EXPECT_TRUE(Errors[0].section(QStringLiteral("\n\n"), 1).contains(Seen + QStringLiteral(" rows were committed")))
                << Errors[0].toStdString();
        EXPECT_EQ(W.ProgressDlg(), nullptr);
        EXPECT_TRUE(W.paClient->isEnabled());
        EXPECT_TRUE(W.buFinish->isEnabled());
        EXPECT_EQ(query.SQL(), kViewSQL);
        EXPECT_TRUE(query.Active());
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), Seen);
        session.Rollback();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), Seen);
        EXPECT_EQ(query.RecordCount(), Seen.toInt());
    }
    // What a failed run left to read: the error box's texts, the rows' errors and the end states.
    QString RunReport() const
    {
        return QStringLiteral("error box: [%1]; row errors: [%2]; ended: [%3]")
            .arg(Errors.join(QStringLiteral(" | ")), W.impASCII->Errors().Text().trimmed(), States.join(QLatin1Char(',')));
    }
    // Presses Finish and closes the progress window with its button once the run has ended; the
    // status, the processed and the committed counts it showed then go to States, Processed and Committed.
    void Finish() { Finish(W); }
    void Finish(TfmMyImportWizard &Wizard)
    {
        QTimer close;
        QObject::connect(&close, &QTimer::timeout, [this, &Wizard] {
            TfmZorbin2ProgressDlg *progress = Wizard.ProgressDlg();
            const bool ended = progress && progress->bCancel->text() == QLatin1String("OK") &&
                               (progress->State() == zpsFinished || progress->State() == zpsAborted);
            if (ended) {
                States << progress->laStatusValue->text();
                Processed << progress->laProcessedValue->text();
                Committed << progress->laCommitedValue->text();
                QTest::mouseClick(progress->bCancel, Qt::LeftButton);
            }
        });
        close.start(20);
        ASSERT_TRUE(Wizard.buFinish->isEnabled()) << Errors.join('\n').toStdString();
        QTest::mouseClick(Wizard.buFinish, Qt::LeftButton);
    }
    // The table's session killed from another one, as the server going away does, once Imported
    // rows have been imported.
    void KillSessionAtRow(int Imported)
    {
        const unsigned long id = session.ThreadId();
        W.OnRow = [this, id, Imported](TZorbin2 *Component) {
            if (Component->ImportedCount() != Imported)
                return;
            db.exec(QStringLiteral("KILL %1").arg(id));
            modaldriver::WaitUntil([&] {
                return db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1").arg(id)) ==
                       QLatin1String("0");
            });
        };
    }
    QString LogText() const
    {
        QFile f(W.SQLLogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString Checksum()
    {
        DbSession check(&connection);
        check.Connect();
        DbQuery sum(&check);
        sum.Open(QStringLiteral("CHECKSUM TABLE t"));
        return sum.AsString(1);
    }
    // The log's statements run on a session of their own.
    void Replay(const QString &Log)
    {
        DbSession replay(&connection);
        replay.Connect();
        for (const QString &statement : Log.split(QStringLiteral(";\r\n\r\n"), Qt::SkipEmptyParts)) {
            QStringList lines = statement.split(QStringLiteral("\r\n"));
            lines.removeIf([](const QString &l) { return l.startsWith(QLatin1String("--")) || l.isEmpty(); });
            if (lines.isEmpty())
                continue;
            DbQuery q(&replay);
            q.Execute(lines.join(QStringLiteral("\r\n")));
        }
    }

    const QString kViewSQL = QStringLiteral("SELECT * FROM t LIMIT 0, 1000;");
    DbSession session{&connection};
    DbQueryDataSet query{&session};
    QTemporaryDir dir;
    RecordingWizard W;
    QStringList Errors;
    std::optional<kitfixtures::ErrorBoxCapture> errorBox;
    QStringList States;
    QStringList Processed;
    QStringList Committed;
};

// The whole road by keys and mouse: a CSV file with quotes, backslashes, dates, times and a null
// marker reaches the table, a second session sees it, and the log replayed into the emptied table
// gives the same checksum.
TEST_F(MyImportRun, CSVByKeysAndMouseWithALogThatReplays)
{
    const QString source = Write(QStringLiteral("people.csv"),
                                 "1,O'Brien,12.50,2024-01-15,2024-01-15 13:45:10,it's \"quoted\"\n"
                                 "2,back\\slash\\,0.05,1999-12-31,1999-12-31 23:59:59,ends with \\\n"
                                 "3,plain,,2000-02-29,2000-02-29 00:00:01,Null\n");
    QTest::mouseClick(W.raCSV, Qt::LeftButton, {}, QPoint(6, W.raCSV->height() / 2));
    W.edImportFile->clear();
    QTest::keyClicks(W.edImportFile, source);
    QTest::mouseClick(W.buNext, Qt::LeftButton);
    ASSERT_EQ(W.pcWizard->currentWidget(), W.tsCSVOptions) << Errors.join('\n').toStdString();
    QTest::mouseClick(W.buCSVAutoFill, Qt::LeftButton);
    QTest::mouseClick(W.buNext, Qt::LeftButton);
    QTest::mouseClick(W.buNext, Qt::LeftButton);
    W.memNullValues->setPlainText(QStringLiteral("Null"));
    ASSERT_EQ(W.pcWizard->currentWidget(), W.tsImportOptions);
    QTest::mouseClick(W.chEnableSQLLog, Qt::LeftButton, {}, QPoint(6, W.chEnableSQLLog->height() / 2));
    W.edSQLLogFileName->setFocus();
    W.edSQLLogFileName->selectAll();
    QTest::keyClicks(W.edSQLLogFileName, dir.filePath(QStringLiteral("logs/new/import.sql")));
    Finish();

    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    EXPECT_EQ(States, QStringList{QStringLiteral("Finished")});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("3"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|', name, amount, born, seen, note) FROM t WHERE id = 2")),
              QStringLiteral("back\\slash\\|0.05|1999-12-31|1999-12-31 23:59:59|ends with \\"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|', ISNULL(amount), ISNULL(note)) FROM t WHERE id = 3")),
              QStringLiteral("1|1"));
    // The view shows the table again.
    EXPECT_EQ(query.SQL(), kViewSQL);
    EXPECT_TRUE(query.Active());
    EXPECT_EQ(query.RecordCount(), 3);
    EXPECT_TRUE(W.paClient->isEnabled());

    const QString log = LogText();
    EXPECT_TRUE(log.startsWith(QStringLiteral("-- "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("-- Import From: ") + source));
    EXPECT_TRUE(log.contains(QStringLiteral("--          To: /")));
    EXPECT_TRUE(log.contains(QStringLiteral("/t\r\n\r\nINSERT INTO t")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "INSERT INTO t (id, name, amount, born, seen, note)\r\n"
        "  VALUES (1, 'O\\'Brien', 12.50, '2024-01-15', '2024-01-15 13:45:10', 'it\\'s \\\"quoted\\\"');\r\n\r\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("VALUES (3, 'plain', DEFAULT, '2000-02-29', '2000-02-29 00:00:01', NULL);")))
        << log.toStdString();

    const QString imported = Checksum();
    db.exec(QStringLiteral("DELETE FROM t"));
    Replay(log);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("3"));
    EXPECT_EQ(Checksum(), imported);
}

// Insert All: from the first commit on the query selects no rows; each commit is on the table's
// session, so a second session sees the rows.
TEST_F(MyImportRun, InsertAllEmptiesTheQueryAtEachCommit)
{
    QByteArray rows;
    for (int i = 1; i <= 25; ++i)
        rows += QByteArray::number(i) + ",n" + QByteArray::number(i) + ",1,2024-01-01,2024-01-01 00:00:00,x\n";
    db.exec(QStringLiteral("INSERT INTO t (id, name) VALUES (100, 'old')"));
    session.Commit();
    query.Close();
    query.Open();
    PrepareCSV(rows);
    W.SetCommitRecCount(10);
    Finish();

    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    ASSERT_GE(W.CommitSQL.size(), 3);
    for (qsizetype i = 0; i < W.CommitSQL.size(); ++i) {
        EXPECT_EQ(W.CommitSQL[i], QStringLiteral("SELECT * FROM t LIMIT 0;"));
        EXPECT_EQ(W.CommitRows[size_t(i)], 0);
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("26"));
    EXPECT_EQ(query.SQL(), kViewSQL);
    EXPECT_EQ(query.RecordCount(), 26);
    // No log was asked for: none is written.
    EXPECT_FALSE(QFile::exists(W.SQLLogPath()));
}

// Rows the server refuses fail with its own texts in the error log; the others go in, no box is
// shown, and the destination's post-error handler is back afterwards.
TEST_F(MyImportRun, RefusedRowsGoToTheErrorLog)
{
    bool handlerCalled = false;
    query.OnPostError = [&handlerCalled](DbDataSet &, const EDatabaseError &, DbDataAction &) { handlerCalled = true; };
    QStringList opened;
    const TZorbinFileOpener previous = SetZorbinFileOpener([&opened](const QString &Path) { opened << Path; });
    W.impASCII->SetErrorLogFileName(dir.filePath(QStringLiteral("error.log")));
    PrepareCSV("1,a,,,,\n1,duplicate,,,,\n2," + QByteArray(50, 'x') + ",,,,\n3,c,,,,\n");
    Finish();
    SetZorbinFileOpener(previous);

    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM t")), QStringLiteral("1,3"));
    const QString errors = W.impASCII->Errors().Text();
    EXPECT_TRUE(errors.contains(QStringLiteral("Duplicate entry '1'"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Data too long for column 'name'"))) << errors.toStdString();
    // Each by the line of the file it came from, not by the server's "at row 1".
    ASSERT_EQ(W.impASCII->Errors().Count(), 2) << errors.toStdString();
    EXPECT_TRUE(W.impASCII->Errors()[0].endsWith(QStringLiteral(" - Line 2: Duplicate entry '1' for key 'PRIMARY'")))
        << errors.toStdString();
    EXPECT_TRUE(W.impASCII->Errors()[1].endsWith(QStringLiteral(" - Line 3: Data too long for column 'name'")))
        << errors.toStdString();
    EXPECT_EQ(W.ProgressDlg(), nullptr);
    EXPECT_EQ(opened, QStringList{dir.filePath(QStringLiteral("error.log"))});
    ASSERT_TRUE(query.OnPostError);
    EXPECT_FALSE(handlerCalled);
}

// Cancel asks: No goes on ("Importing..." again), Yes stops ("Aborted"); a second session sees the
// rows of the last commit. Escape on the wizard asks as the button does; Finish starts nothing
// meanwhile.
TEST_F(MyImportRun, CancelAsksAndKeepsTheCommittedRows)
{
    PrepareNumberedCSV(60);
    W.SetCommitRecCount(10);
    QStringList answered;
    QStringList statusAfterNo;
    int question = 0;
    modaldriver::ModalAnswerer<TMessageForm> answer([&](TMessageForm *Box) {
        answered << Box->windowTitle();
        const bool yes = ++question == 2;
        QPushButton *button = Box->findChild<QPushButton *>(yes ? QStringLiteral("Yes") : QStringLiteral("No"));
        EXPECT_TRUE(Box->findChild<QPushButton *>(QStringLiteral("No"))->isDefault());
        QTest::mouseClick(button, Qt::LeftButton);
    });
    // Rows reach the table, and their events the wizard, in blocks that end at each commit: a
    // cancel asked for during row 15's event is asked about when row 21 starts, so the status is
    // read after the answer at row 22, and the second cancel comes in the next block.
    W.OnRow = [&](TZorbin2 *Component) {
        if (Component->ImportedCount() == 15) {
            EXPECT_FALSE(W.buFinish->isEnabled());
            QTest::keyClick(&W, Qt::Key_Escape);
        } else if (Component->ImportedCount() == 22) {
            statusAfterNo << W.ProgressDlg()->laStatusValue->text() + QStringLiteral(" after %1 question(s)").arg(question);
        } else if (Component->ImportedCount() == 35) {
            QTest::mouseClick(W.ProgressDlg()->bCancel, Qt::LeftButton);
        }
    };
    Finish();

    EXPECT_EQ(answered, (QStringList{QStringLiteral("Are you sure..."), QStringLiteral("Are you sure...")})) << RunReport().toStdString();
    EXPECT_EQ(statusAfterNo, QStringList{QStringLiteral("Importing... after 1 question(s)")});
    EXPECT_EQ(States, QStringList{QStringLiteral("Aborted")}) << RunReport().toStdString();
    const int seen = db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt();
    EXPECT_EQ(seen % 10, 0);
    EXPECT_GE(seen, 20) << RunReport().toStdString();
    EXPECT_LT(seen, 60);
    EXPECT_EQ(Committed, QStringList{QString::number(seen)}) << "the window counts as committed what the table has";
    EXPECT_TRUE(W.isVisible());
}

// The window with the run's outcome is modal to the wizard: a click on the wizard's Cancel meanwhile
// reaches nothing, and the wizard is there, usable, once the window is closed with its button.
TEST_F(MyImportRun, TheOutcomeIsReadBeforeTheWizardIsUsedAgain)
{
    PrepareNumberedCSV(3);
    bool clicked = false;
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&] {
        TfmZorbin2ProgressDlg *progress = W.ProgressDlg();
        if (!progress || progress->bCancel->text() != QLatin1String("OK") || progress->State() != zpsFinished)
            return;
        if (!clicked) {
            clicked = true;
            EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
            EXPECT_EQ(QApplication::activeModalWidget(), progress);
            QTest::mouseClick(W.buFirst, Qt::LeftButton);
            return;
        }
        EXPECT_TRUE(W.isVisible()) << "the wizard was cancelled under the outcome";
        QTest::mouseClick(progress->bCancel, Qt::LeftButton);
    });
    close.start(20);
    QTest::mouseClick(W.buFinish, Qt::LeftButton);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(W.ProgressDlg(), nullptr);
    EXPECT_TRUE(W.isVisible());
    EXPECT_TRUE(W.paClient->isEnabled());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("3"));
}

// The table's connection lost mid-run with no commit asked for before the end (killed from
// another session after the first block of 1,000 rows): the next block's rows fail with the
// client's text in the error log, the run ends there with that text in the error box instead of
// reading on to fail every further row, nothing is committed, and the wizard is usable again with
// the view's text back.
TEST_F(MyImportRun, ALostConnectionEndsTheRunWithItsText)
{
    PrepareNumberedCSV(2500);
    W.SetCommitRecCount(0);
    W.impASCII->SetErrorLogFileName(dir.filePath(QStringLiteral("error.log")));
    QStringList opened;
    const TZorbinFileOpener previous = SetZorbinFileOpener([&opened](const QString &Path) { opened << Path; });
    const auto restore = qScopeGuard([&previous] { SetZorbinFileOpener(previous); });
    KillSessionAtRow(500);
    Finish();

    ASSERT_EQ(Errors.size(), 1) << RunReport().toStdString();
    const QString lost = Errors[0].section(QStringLiteral("\n\n"), 0, 0);
    EXPECT_EQ(Errors[0].section(QStringLiteral("\n\n"), 1),
              QStringLiteral("The import stopped at line 2000 of the source. No row was committed. The 1000 rows imported "
                             "after the last commit were undone."));
    EXPECT_EQ(W.impASCII->ImportedCount(), 1000);
    EXPECT_EQ(W.impASCII->ErrorCount(), 1000);
    ASSERT_EQ(W.impASCII->Errors().Count(), 1000);
    EXPECT_TRUE(W.impASCII->Errors()[999].endsWith(lost)) << RunReport().left(2000).toStdString();
    EXPECT_EQ(opened, QStringList{dir.filePath(QStringLiteral("error.log"))}) << "the log of the failed rows is shown";
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("0"));
    EXPECT_EQ(W.ProgressDlg(), nullptr);
    EXPECT_TRUE(W.paClient->isEnabled());
    EXPECT_EQ(query.SQL(), kViewSQL);
}

// A CSV or fixed-width file that cannot be read on after 25 rows (a record that runs past the
// reader's 64 MB limit: a quote that never closes, a line that never ends) ends the run with the
// reader's message, as a broken XML packet does: the rows before it are committed and nothing more
// is held on the table's session, the wizard is usable again and the view has its text back.
TEST_F(MyImportRun, ATextFileUnreadableMidwayEndsTheRun)
{
    const QByteArray endless(65 * 1024 * 1024, 'a');
    QByteArray csv, fixed;
    for (int i = 1; i <= 25; ++i) {
        csv += QByteArray::number(i) + ",n" + QByteArray::number(i) + "\n";
        fixed += QByteArray::number(i).leftJustified(5) + 'n' + QByteArray::number(i).leftJustified(4) + "\n";
    }
    const struct Case {
        const char *Name;
        int ImportType;
        QByteArray Rows;
        QByteArray Broken;
    } cases[] = {{"CSV, a quote that never closes", 3, csv, "26,\""}, {"fixed width, a line that never ends", 2, fixed, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EmptyTable();
        const QString path = Write(QStringLiteral("rows.txt"), c.Rows + c.Broken + endless);
        const auto remove = qScopeGuard([&path] { QFile::remove(path); });
        W.SetImportType(c.ImportType);
        W.SetCSVDelimiter(QLatin1Char(','));
        W.SetFileName(path);
        W.SetStep(1);
        if (c.ImportType == 3) {
            QTest::mouseClick(W.buCSVAutoFill, Qt::LeftButton);
        } else {
            for (int f = 0; f < 2; ++f) {
                W.lstTXTFields->topLevelItem(f)->setText(1, QString::number(5 * f));
                W.lstTXTFields->topLevelItem(f)->setText(2, QStringLiteral("5"));
            }
        }
        W.SetStep(2);
        W.SetStep(3);
        W.SetCommitRecCount(10);
        Finish();

        ExpectEndedBy(QStringLiteral("Line 26: record longer than 64 MB"), QStringLiteral("25"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(name ORDER BY id) FROM t WHERE id IN (1, 25)")),
                  QStringLiteral("n1,n25"));
    }
}

// Update and Delete by key: the table follows the file and the log holds the keyed statements,
// with the SET items lined up and only the key in WHERE.
TEST_F(MyImportRun, UpdateAndDeleteByKeyAreLogged)
{
    db.exec(QStringLiteral("INSERT INTO t (id, name, amount) VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3)"));
    // The view's transaction starts after the rows are there.
    session.Commit();
    query.Close();
    query.Open();
    PrepareCSV("1,A's,10.5,,,\n3,C,30,,,\n");
    // Only id, name and amount come from the file.
    for (int i = 3; i < 6; ++i)
        W.lstCSVFields->topLevelItem(i)->setText(1, QString());
    W.FillKeyColumns({QStringLiteral("id")});
    W.rgImportMode->SetItemIndex(zimUpdate);
    ASSERT_EQ(W.ImportMode, zimUpdate);
    ASSERT_EQ(W.SelectedKeyColumns(), QStringList{QStringLiteral("id")});
    W.SetEnableSQLLog(true);
    W.SetSQLLogFileName(dir.filePath(QStringLiteral("update.sql")));
    Finish();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    EXPECT_EQ(W.impASCII->Errors().Text(), QString());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', id, name, amount) ORDER BY id) FROM t")),
              QStringLiteral("1:A's:10.50,2:b:2.00,3:C:30.00"));
    const QString update = LogText();
    EXPECT_TRUE(update.contains(QStringLiteral("UPDATE t\r\nSET    name = 'A\\'s',\r\n       amount = 10.5 \r\n"
                                               "WHERE  id = 1;\r\n\r\n")))
        << update.toStdString();

    W.rgImportMode->SetItemIndex(zimDelete);
    W.SetFileName(Write(QStringLiteral("delete.csv"), "3,,,,,\n"));
    W.SetSQLLogFileName(dir.filePath(QStringLiteral("delete.sql")));
    Finish();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM t")), QStringLiteral("1,2"));
    EXPECT_TRUE(LogText().endsWith(QStringLiteral("DELETE\r\nFROM   t\r\nWHERE  id = 3;\r\n\r\n"))) << LogText().toStdString();
}

// A table without a key takes the rows of Insert All (the log holds their INSERTs) and of Insert
// New; Update or Delete is refused at Finish, before anything is read, naming the table that has
// no key, and the wizard stays usable with the table as it was.
TEST_F(MyImportRun, ATableWithoutAKeyTakesRowsAndRefusesKeyedModesBeforeTheRun)
{
    // The view's transaction holds the table until it ends.
    query.Close();
    session.Commit();
    db.exec(QStringLiteral("ALTER TABLE t DROP PRIMARY KEY"));
    query.Open();
    ASSERT_FALSE(query.CanModify());
    PrepareCSV("1,a,1.5,2024-02-29,,x\n2,b,,,,\n2,b,,,,\n");
    W.SetEnableSQLLog(true);
    W.SetSQLLogFileName(dir.filePath(QStringLiteral("keyless.sql")));
    Finish();
    EXPECT_TRUE(Errors.isEmpty()) << RunReport().toStdString();
    EXPECT_EQ(States, QStringList{QStringLiteral("Finished")});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', id, name, IFNULL(amount, 'N'), IFNULL(born, 'N')) "
                                       "ORDER BY id) FROM t")),
              QStringLiteral("1:a:1.50:2024-02-29,2:b:N:N,2:b:N:N"));
    EXPECT_EQ(LogText().count(QStringLiteral("INSERT INTO t (id, name, amount, born, seen, note)")), 3) << LogText().toStdString();
    EXPECT_EQ(query.SQL(), kViewSQL);
    EXPECT_EQ(query.RecordCount(), 3);

    W.FillKeyColumns({QStringLiteral("id")});
    W.SetFileName(Write(QStringLiteral("more.csv"), "2,again,,,,\n3,c,,,,\n"));
    W.rgImportMode->SetItemIndex(zimInsertNew);
    States.clear();
    Finish();
    EXPECT_TRUE(Errors.isEmpty()) << RunReport().toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', id, name) ORDER BY id, name) FROM t")),
              QStringLiteral("1:a,2:b,2:b,3:c"));

    session.Commit();
    const QString before = Checksum();
    for (const TZorbinMode mode : {zimUpdate, zimUpdateOrInsert, zimDelete, zimDeleteOrInsert}) {
        SCOPED_TRACE(int(mode));
        Errors.clear();
        W.rgImportMode->SetItemIndex(mode);
        QTest::mouseClick(W.buFinish, Qt::LeftButton);
        ASSERT_EQ(Errors.size(), 1);
        EXPECT_EQ(Errors[0], QStringLiteral("Table t has no primary key, nor a unique key of NOT NULL columns, which the "
                                            "import mode \"%1\" needs to name each row it updates or deletes. Insert "
                                            "All needs no key. Insert New needs no key of the table, but finds the "
                                            "rows already there by the key columns chosen for the import (Import "
                                            "Options, Advanced: Key Columns).")
                                 .arg(W.rgImportMode->Items()[int(mode)]));
        EXPECT_EQ(W.ProgressDlg(), nullptr);
        EXPECT_TRUE(W.paClient->isEnabled());
    }
    EXPECT_EQ(Checksum(), before);
    EXPECT_EQ(query.SQL(), kViewSQL);
}

// On a table without a key, Insert New finds the rows already there by the key columns chosen for
// the import. While none is chosen the options page says so under the key column lists, for every
// mode but Insert All, and Finish stops before a row is read with "Key columns are not defined";
// with a column chosen (clicked in the list, then ">") the note goes, the row already there stays
// as it is and the new one goes in.
TEST_F(MyImportRun, InsertNewIntoATableWithoutAKeyAsksForKeyColumnsBeforeTheRun)
{
    query.Close();
    session.Commit();
    db.exec(QStringLiteral("ALTER TABLE t DROP PRIMARY KEY"));
    db.exec(QStringLiteral("INSERT INTO t (id, name) VALUES (1, 'a')"));
    query.Open();
    PrepareCSV("1,a,,,,\n3,c,,,,\n");
    W.FillKeyColumns({});
    W.pcImportOptions->setCurrentWidget(W.findChild<QWidget *>(QStringLiteral("tsAdvanced")));
    const QLabel *note = W.laKeyColumnsNote;
    const QStringList modes = W.rgImportMode->Items();
    for (int mode = 0; mode < modes.size(); ++mode) {
        SCOPED_TRACE(mode);
        W.rgImportMode->SetItemIndex(mode);
        EXPECT_EQ(note->isVisible(), mode != zimInsertAll);
        if (mode != zimInsertAll) {
            EXPECT_EQ(note->text(), QStringLiteral("The import mode \"%1\" finds the rows already in the table by key "
                                                   "columns: move at least one to Selected Columns.")
                                        .arg(modes[mode]));
        }
    }
    W.rgImportMode->SetItemIndex(zimInsertNew);
    session.Commit();
    const QString before = Checksum();
    QTest::mouseClick(W.buFinish, Qt::LeftButton);
    EXPECT_EQ(Errors, QStringList{QStringLiteral("Key columns are not defined")});
    EXPECT_EQ(W.ProgressDlg(), nullptr);
    EXPECT_EQ(Checksum(), before);

    QTreeWidget *available = W.lstAvailableColumns;
    const QList<QTreeWidgetItem *> id = available->findItems(QStringLiteral("id"), Qt::MatchExactly);
    ASSERT_EQ(id.size(), 1);
    QTest::mouseClick(available->viewport(), Qt::LeftButton, {}, available->visualItemRect(id[0]).center());
    QTest::mouseClick(W.buOneToRight, Qt::LeftButton);
    EXPECT_EQ(W.SelectedKeyColumns(), QStringList{QStringLiteral("id")});
    EXPECT_FALSE(note->isVisible());
    Errors.clear();
    Finish();
    EXPECT_TRUE(Errors.isEmpty()) << RunReport().toStdString();
    EXPECT_EQ(States, QStringList{QStringLiteral("Finished")});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', id, name) ORDER BY id) FROM t")),
              QStringLiteral("1:a,3:c"));
}

// A log folder that cannot be made ends the run before its first row with the file system's
// message; the wizard is usable again and the view has its text back.
TEST_F(MyImportRun, AnUncreatableLogFolderEndsTheRun)
{
    Write(QStringLiteral("blocker"), "a file where a folder should be");
    PrepareCSV("1,a,,,,\n");
    W.SetEnableSQLLog(true);
    W.SetSQLLogFileName(dir.filePath(QStringLiteral("blocker/sub/import.sql")));
    QTest::mouseClick(W.buFinish, Qt::LeftButton);
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("Unable to create directory"))) << Errors[0].toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("0"));
    EXPECT_TRUE(W.paClient->isEnabled());
    EXPECT_EQ(W.ProgressDlg(), nullptr);
    EXPECT_EQ(query.SQL(), kViewSQL);
    EXPECT_TRUE(query.Active());
}

// An XML data packet that breaks off inside a ROW element after 25 whole rows ends the run with
// the reader's message, as the other failures do: parsed before the run (the wizard's way) nothing
// is imported; read on the fly the rows before the break stay, committed by the commit rule, and
// nothing is left uncommitted on the table's session. Either way the wizard is usable again, the
// view has its text back and the progress window is gone.
TEST_F(MyImportRun, APacketBrokenMidwayEndsTheRun)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n"
                     "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"NAME\" fieldtype=\"string\" WIDTH=\"40\"/>\n"
                     "</FIELDS></METADATA><ROWDATA>\n";
    for (int i = 1; i <= 25; ++i)
        xml += "<ROW ID=\"" + QByteArray::number(i) + "\" NAME=\"n" + QByteArray::number(i) + "\"/>\n";
    xml += "<ROW ID=\"26\" NAME=\"n2";
    const QString packet = Write(QStringLiteral("broken.xml"), xml);
    // The reader's message names where the unclosed tag starts.
    const QString brokenAt = QStringLiteral("Unexpected end of file: the tag at line 30, column 1 is not closed");

    const struct Case {
        const char *Name;
        bool OnTheFly;
        const char *Seen;
    } cases[] = {{"parsed first", false, "0"}, {"read on the fly", true, "25"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EmptyTable();
        W.SetImportType(5);
        W.SetFileName(packet);
        W.SetStep(1);
        QTest::mouseClick(W.XMLPage.buAutoFill, Qt::LeftButton);
        W.SetStep(2);
        W.SetStep(3);
        W.SetCommitRecCount(10);
        W.impXML->SetWriteOnFly(c.OnTheFly);
        Finish();

        ExpectEndedBy(brokenAt, QString::fromLatin1(c.Seen));
    }
}

// ---- each source kind ------------------------------------------------------------------

// The rows every source of the next test holds: id, name, amount, born, seen, note.
const std::vector<QStringList> kSourceRows = {
    {"1", "O'Brien", "12.50", "2024-01-15", "2024-01-15 13:45:10", "it's \"quoted\""},
    {"2", "back\\slash", "0.05", "1999-12-31", "1999-12-31 23:59:59", "ends with \\"},
    {"3", "plain", "7.00", "2000-02-29", "2000-02-29 00:00:01", "x"},
};
const QStringList kSourceColumns = {"ID", "NAME", "AMOUNT", "BORN", "SEEN", "NOTE"};

QString XmlText(const QString &Text)
{
    return Text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;"));
}

// Runs a program that writes a source file; its output on failure.
QString RunWriter(const QString &Program, const QStringList &Arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Program, Arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return Program + QStringLiteral(": ") + QString::fromUtf8(p.readAll()) + p.errorString();
    return QString();
}

void PickItem(QTreeWidget *List, QTreeWidgetItem *Item)
{
    ASSERT_TRUE(Item);
    List->scrollToItem(Item);
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(Item).center());
}

// Fixed width (columns set in the viewer), dBASE written by python3-dbf, XML, an Excel workbook
// written by ssconvert and the Fruit table of an Access database, each by keys and mouse to OK:
// the progress window counts the source's rows and ends "Finished", and a second session finds
// exactly those rows. (CSV goes the same road in the first test.)
TEST_F(MyImportRun, EachSourceKindByKeysAndMouse)
{
    QStringList expected;
    for (const QStringList &row : kSourceRows)
        expected << row.join(QLatin1Char('|'));

    // Fixed width: the columns' widths, a blank between each.
    const int widths[] = {2, 11, 6, 11, 20, 14};
    QByteArray fixed;
    for (const QStringList &row : kSourceRows) {
        for (int c = 0; c < 6; ++c)
            fixed += row[c].leftJustified(widths[c]).toUtf8();
        fixed += "\r\n";
    }
    // dBASE III by python3-dbf; SEEN as text (the format has no date and time).
    QJsonArray dbfRows;
    for (const QStringList &row : kSourceRows)
        dbfRows.append(QJsonArray::fromStringList(row));
    const QString dbf = dir.filePath(QStringLiteral("people.dbf"));
    const QString dbfScript = QStringLiteral(
        "import dbf, datetime, decimal, json, sys\n"
        "t = dbf.Table(sys.argv[1], 'ID N(5,0); NAME C(40); AMOUNT N(10,2); BORN D; SEEN C(19); NOTE C(40)',"
        " dbf_type='db3', codepage='cp1252')\n"
        "t.open(dbf.READ_WRITE)\n"
        "for r in json.loads(sys.argv[2]):\n"
        "    t.append((int(r[0]), r[1], decimal.Decimal(r[2]), datetime.date.fromisoformat(r[3]), r[4], r[5]))\n"
        "t.close()\n");
    // XML: a data packet of text fields.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n";
    for (const QString &c : kSourceColumns)
        xml += "<FIELD attrname=\"" + c.toUtf8() + "\" fieldtype=\"string\" WIDTH=\"40\"/>\n";
    xml += "</FIELDS></METADATA><ROWDATA>\n";
    for (const QStringList &row : kSourceRows) {
        xml += "<ROW";
        for (int c = 0; c < 6; ++c)
            xml += " " + kSourceColumns[c].toUtf8() + "=\"" + XmlText(row[c]).toUtf8() + "\"";
        xml += "/>\n";
    }
    xml += "</ROWDATA></DATAPACKET>\n";
    // Excel: text cells in columns A to F, written by gnumeric's converter.
    QByteArray cells;
    for (int r = 0; r < int(kSourceRows.size()); ++r)
        for (int c = 0; c < 6; ++c)
            cells += QStringLiteral("<gnm:Cell Row=\"%1\" Col=\"%2\" ValueType=\"60\">%3</gnm:Cell>\n")
                         .arg(r).arg(c).arg(XmlText(kSourceRows[size_t(r)][c])).toUtf8();
    const QString gnumeric = Write(QStringLiteral("people.gnumeric"),
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<gnm:Workbook xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\">\n"
                                   "<gnm:SheetNameIndex><gnm:SheetName>People</gnm:SheetName></gnm:SheetNameIndex>\n"
                                   "<gnm:Sheets><gnm:Sheet><gnm:Name>People</gnm:Name><gnm:Cells>\n" +
                                       cells + "</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>\n");
    const QString xls = dir.filePath(QStringLiteral("people.xls"));
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ssconvert")).isEmpty())
        << "ssconvert (gnumeric) is missing: scripts/install-deps installs it";
    ASSERT_EQ(RunWriter(QStringLiteral("ssconvert"), {gnumeric, xls}), QString());
    ASSERT_EQ(RunWriter(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"), dbfScript, dbf, QString::fromUtf8(QJsonDocument(dbfRows).toJson())}),
              QString());

    // The Access table's rows as mdbtools' own export gives them.
    const QString mdb = tidewell::test::FruitMdb();
    QProcess export_;
    export_.start(QStringLiteral("mdb-export"),
                  {QStringLiteral("-H"), QStringLiteral("-Q"), QStringLiteral("-d"), QStringLiteral("|"), mdb, QStringLiteral("Fruit")});
    ASSERT_TRUE(export_.waitForFinished(60000));
    QStringList fruit = QString::fromUtf8(export_.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    fruit.sort();
    ASSERT_EQ(fruit.size(), 37);
    db.exec(QStringLiteral("CREATE TABLE fruit (Fruit VARCHAR(50) PRIMARY KEY, Fiber INT, Fat INT, Protien INT, Sugar INT, "
                           "`Vit A` INT, `Vit C` INT, `Vit B1` INT, `Vit B2` INT, `Vit B6` INT, `Vit E` INT) ENGINE=InnoDB"));

    const struct Case {
        const char *Name;
        QRadioButton *TfmImportWizard::*Radio;
        QString File;
        std::function<void(TfmMyImportWizard &)> Map;
    } cases[] = {
        {"fixed width", &TfmImportWizard::raTXT, Write(QStringLiteral("people.txt"), fixed),
         [&widths](TfmMyImportWizard &w) {
             TZorbin2TXTViewer *viewer = w.TXTViewer;
             QWidget *port = viewer->viewport();
             const int y = port->height() / 2;
             int at = 0;
             std::vector<int> starts;
             for (int width : widths) {
                 starts.push_back(at);
                 QTest::mouseDClick(port, Qt::LeftButton, {}, QPoint(viewer->XOfColumn(at), y));
                 at += width;
             }
             QTest::mouseDClick(port, Qt::LeftButton, {}, QPoint(viewer->XOfColumn(at), y));
             for (int c = 0; c < 6; ++c) {
                 PickItem(w.lstTXTFields, w.lstTXTFields->topLevelItem(c));
                 QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(viewer->XOfColumn(starts[size_t(c)] + 1) + 2, y));
             }
         }},
        {"dBASE", &TfmImportWizard::raDBF, dbf, [](TfmMyImportWizard &w) { QTest::mouseClick(w.DBFPage.buAutoFill, Qt::LeftButton); }},
        {"XML", &TfmImportWizard::raXML, Write(QStringLiteral("people.xml"), xml),
         [](TfmMyImportWizard &w) { QTest::mouseClick(w.XMLPage.buAutoFill, Qt::LeftButton); }},
        {"Excel", &TfmImportWizard::raXLS, xls, [](TfmMyImportWizard &w) { QTest::mouseClick(w.buXLSAutoFillCols, Qt::LeftButton); }},
        {"Access", &TfmImportWizard::raAccess, mdb,
         [](TfmMyImportWizard &w) {
             PickItem(w.lstAccessTables, w.lstAccessTables->findItems(QStringLiteral("Fruit"), Qt::MatchExactly).value(0));
             QTest::mouseClick(w.buNext, Qt::LeftButton);
             QTest::mouseClick(w.AccessPage.buAutoFill, Qt::LeftButton);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const bool access = c.Radio == &TfmImportWizard::raAccess;
        const QString table = access ? QStringLiteral("fruit") : QStringLiteral("t");
        db.exec(QStringLiteral("DELETE FROM t"));
        session.Commit();
        DbQueryDataSet view(&session);
        view.SetSQL(QStringLiteral("SELECT * FROM %1").arg(table));
        view.Open();
        TfmMyImportWizard w;
        Configure(w, view, table);
        QRadioButton *radio = w.*(c.Radio);
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        w.edImportFile->clear();
        QTest::keyClicks(w.edImportFile, c.File);
        QTest::mouseClick(w.buNext, Qt::LeftButton);
        ASSERT_EQ(w.Step(), 1) << Errors.join('\n').toStdString();
        c.Map(w);
        for (int guard = 0; guard < 5 && w.buNext->isEnabled(); ++guard)
            QTest::mouseClick(w.buNext, Qt::LeftButton);
        ASSERT_EQ(w.pcWizard->currentWidget(), w.tsImportOptions) << Errors.join('\n').toStdString();
        States.clear();
        Processed.clear();
        Finish(w);

        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
        EXPECT_EQ(w.impASCII->Errors().Text() + w.impDBF->Errors().Text() + w.impXML->Errors().Text() +
                      w.impXLS->Errors().Text() + w.impAccess->Errors().Text(),
                  QString());
        EXPECT_EQ(States, QStringList{QStringLiteral("Finished")});
        EXPECT_EQ(Processed, QStringList{QString::number(access ? fruit.size() : qsizetype(kSourceRows.size()))});
        if (access) {
            const QString all = db.scalar(QStringLiteral(
                "SELECT GROUP_CONCAT(CONCAT_WS('|', Fruit, IFNULL(Fiber, ''), IFNULL(Fat, ''), IFNULL(Protien, ''), "
                "IFNULL(Sugar, ''), IFNULL(`Vit A`, ''), IFNULL(`Vit C`, ''), IFNULL(`Vit B1`, ''), IFNULL(`Vit B2`, ''), "
                "IFNULL(`Vit B6`, ''), IFNULL(`Vit E`, '')) SEPARATOR '\\n') FROM fruit"));
            QStringList seen = all.split(QLatin1Char('\n'));
            seen.sort();
            EXPECT_EQ(seen, fruit);
        } else {
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|', id, name, amount, born, seen, note) "
                                               "ORDER BY id SEPARATOR '\\n') FROM t"))
                          .split(QLatin1Char('\n')),
                      expected);
        }
        Errors.clear();
    }
}

} // namespace

// A run that a lost connection ends after commits (Commit After 100): the error box says how many
// rows were committed, up to which line of the source, where the import stopped and that the rows
// after the last commit were undone; the table holds exactly the rows it names; and the progress
// window stays under the box with the run's last figures (its committed count the same).
TEST_F(MyImportRun, ALostConnectionSaysWhatWasCommittedAndWhereTheImportStopped)
{
    PrepareNumberedCSV(5000);
    W.SetCommitRecCount(100);
    KillSessionAtRow(2350);
    QString message, shownCommitted, shownStatus;
    bool progressShown = false;
    SetApplicationErrorBox([&](const QString &Message) {
        message = Message;
        if (TfmZorbin2ProgressDlg *progress = W.ProgressDlg()) {
            progressShown = progress->isVisible();
            shownCommitted = progress->laCommitedValue->text();
            shownStatus = progress->laStatusValue->text();
        }
    });
    QTest::mouseClick(W.buFinish, Qt::LeftButton);
    errorBox.emplace(Errors);

    const int committed = db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt();
    EXPECT_GT(committed, 0);
    EXPECT_EQ(committed % 100, 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT MAX(id) FROM t")).toInt(), committed) << "the first rows, none after a gap";
    static const QRegularExpression said(QStringLiteral(
        "\n\nThe import stopped at line (\\d+) of the source\\. (\\d+) rows were committed, those of the source up to "
        "line (\\d+)\\. The (\\d+) rows imported after the last commit were undone\\.$"));
    const QRegularExpressionMatch m = said.match(message);
    ASSERT_TRUE(m.hasMatch()) << message.toStdString();
    EXPECT_EQ(m.captured(2).toInt(), committed);
    EXPECT_EQ(m.captured(3).toInt(), committed) << "line n holds row n";
    EXPECT_GT(m.captured(1).toInt(), committed);
    EXPECT_GT(m.captured(4).toInt(), 0);
    EXPECT_LE(committed + m.captured(4).toInt(), m.captured(1).toInt());
    EXPECT_TRUE(progressShown) << "the progress window stays under the message";
    EXPECT_EQ(shownCommitted, QString::number(committed));
    EXPECT_EQ(shownStatus, QStringLiteral("Aborted"));
    EXPECT_EQ(W.ProgressDlg(), nullptr);
    EXPECT_TRUE(W.paClient->isEnabled());
}

// A CSV file in UTF-16 with its byte-order mark (as spreadsheets save "Unicode text") is read in
// its own encoding whatever the Encoding list says: the preview shows its fields and the rows
// reach the table.
TEST_F(MyImportRun, AUTF16FileWithItsMarkIsReadAsWhatItIs)
{
    const QString text = QStringLiteral("1,Привет\r\n2,\"日本, \"\"語\"\"\"\r\n");
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text)
        bytes += char(c.unicode() & 0xFF), bytes += char(c.unicode() >> 8);
    W.SetImportType(3);
    W.SetCSVDelimiter(QLatin1Char(','));
    W.SetFileName(Write(QStringLiteral("unicode.csv"), bytes));
    W.SetStep(1);
    EXPECT_EQ(W.sgrCSV->Cells(1, 1), QStringLiteral("Привет"));
    QTest::mouseClick(W.buCSVAutoFill, Qt::LeftButton);
    W.SetStep(2);
    W.SetStep(3);
    Finish();
    EXPECT_TRUE(Errors.isEmpty()) << RunReport().toStdString();
    EXPECT_EQ(db.column(QStringLiteral("SELECT name FROM t ORDER BY id")),
              (QStringList{QStringLiteral("Привет"), QStringLiteral("日本, \"語\"")}));
}
