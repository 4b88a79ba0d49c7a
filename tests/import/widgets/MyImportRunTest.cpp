// The MySQL import wizard's runs against the test server: Finish under the progress window, the
// commits on the destination's session, the SQL log and what a run leaves behind.
#include "import/Zorbin2.h"
#include "import/Zorbin2ASCII.h"
#include "import/widgets/MyImportF.h"
#include "import/widgets/fuZorbin2ProgressDlg.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbQueryDataSet.h"
#include "shell/RegControls.h"
#include "tests/kit/ModalDriver.h"
#include "tests/platform/DbFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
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
        W.SetDataSet(&query);
        // No database is current here: plain names stay bare in the log, as QuoteName leaves them.
        W.SetTableName(QStringLiteral("t"));
        W.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
        W.DateSeparator = QLatin1Char('-');
        W.TimeSeparator = QLatin1Char(':');
        W.DecimalSeparator = QLatin1Char('.');
        W.ThousandSeparator = QLatin1Char(' ');
        W.show();
        SetApplicationErrorBox([this](const QString &Message) { Errors << Message; });
    }
    void TearDown() override { SetApplicationErrorBox(nullptr); }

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
        W.SetStep(2);
        W.SetStep(3);
    }
    // Presses Finish and closes the progress window with its button once the run has ended.
    void Finish()
    {
        QTimer close;
        QObject::connect(&close, &QTimer::timeout, [this] {
            TfmZorbin2ProgressDlg *progress = W.ProgressDlg();
            const bool ended = progress && progress->bCancel->text() == QLatin1String("OK") &&
                               (progress->State() == zpsFinished || progress->State() == zpsAborted);
            if (ended) {
                States << progress->laStatusValue->text();
                QTest::mouseClick(progress->bCancel, Qt::LeftButton);
            }
        });
        close.start(20);
        QTest::mouseClick(W.buFinish, Qt::LeftButton);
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
    QStringList States;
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
    QByteArray rows;
    for (int i = 1; i <= 60; ++i)
        rows += QByteArray::number(i) + ",n,,,,\n";
    PrepareCSV(rows);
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
    W.OnRow = [&](TZorbin2 *Component) {
        if (Component->ImportedCount() == 15) {
            EXPECT_FALSE(W.buFinish->isEnabled());
            QTest::keyClick(&W, Qt::Key_Escape);
        } else if (Component->ImportedCount() == 17) {
            statusAfterNo << W.ProgressDlg()->laStatusValue->text();
        } else if (Component->ImportedCount() == 25) {
            QTest::mouseClick(W.ProgressDlg()->bCancel, Qt::LeftButton);
        }
    };
    Finish();

    EXPECT_EQ(answered, (QStringList{QStringLiteral("Are you sure..."), QStringLiteral("Are you sure...")}));
    EXPECT_EQ(statusAfterNo, QStringList{QStringLiteral("Importing...")});
    EXPECT_EQ(States, QStringList{QStringLiteral("Aborted")});
    const int seen = db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt();
    EXPECT_EQ(seen % 10, 0);
    EXPECT_GE(seen, 20);
    EXPECT_LT(seen, 60);
    EXPECT_TRUE(W.isVisible());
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

} // namespace
