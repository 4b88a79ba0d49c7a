// The HTML report window and its progress window on the test server: captions, default output
// folders, when Generate may run, the progress codes of a run with the texts they show, pausing
// and aborting, and how the wait for the progress window ends.
#include "editors/reports/HTMLReportF.h"
#include "editors/reports/MyHTMLReport.h"
#include "editors/reports/ReportOpeners.h"
#include "model/MySQLRepository.h"
#include "platform/Paths.h"
#include "platform/bars/ActionList.h"
#include "shell/CommonFuncs.h"
#include "shell/ShellOpeners.h"
#include "tests/editors/HTMLReportFixtures.h"
#include "tests/editors/ScratchFile.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using modaldriver::ModalAnswerer;

namespace {

// Answers the abort question with Button while it lives and counts the questions.
class AbortAnswer
{
public:
    // Notes what the box shows before clicking, since the click closes it. The answer comes while
    // the code that asked is still waiting, so an object of this class must exist before the
    // question is raised.
    explicit AbortAnswer(QMessageBox::StandardButton Button)
        : m_answerer([this, Button](QMessageBox *box) {
              ++asked;
              texts << box->windowTitle() + QLatin1Char('|') + box->text();
              defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
              box->button(Button)->click();
          })
    {
    }
    int asked = 0;
    bool defaultIsNo = false;
    // One entry for a question, as "title|text".
    QStringList texts;

private:
    // Declared last, so the counters its handler writes to are ready before it and outlive it.
    ModalAnswerer<QMessageBox> m_answerer;
};


// Gives a test a database of three tables on the test server, a connected registration of it named
// "shop", and a data folder of its own. Make creates report windows, and Run carries out a whole
// run while it records what the progress window shows.
class HTMLReportWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        static int run = 0;
        // A number for each test keeps the data folders apart; one left from an earlier process is
        // emptied first.
        dataHome = shellfixtures::Scratch(QStringLiteral("html-window%1").arg(++run));
        QDir(dataHome).removeRecursively();
        // Kept for TearDown, because the variable belongs to the whole process and would reach
        // later tests.
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
        // The names matter: t1, t2 and t3 come back in this order in the expected progress texts.
        db.exec("CREATE TABLE t1 (id INT PRIMARY KEY)");
        db.exec("CREATE TABLE t2 (id INT PRIMARY KEY, note TEXT)");
        db.exec("CREATE TABLE t3 (x INT)");
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("shop"));
        ConfigureRegistration(database, db.name());
        // Lets the shell find the database without being handed it, which the tool window test
        // relies on.
        SetRegisteredDatabases(repository.Databases());
        ASSERT_TRUE(database->Connect());
    }
    // The windows go first, while the database they show still exists. The registered list is
    // taken back before the repository is destroyed with the fixture.
    void TearDown() override
    {
        for (TfmHTMLReport *w : windows)
            delete w;
        database->Disconnect();
        SetRegisteredDatabases(nullptr);
        qputenv("XDG_DATA_HOME", previousDataHome);
        shellfixtures::ClearProductKey();
    }

    // Creates and shows a window for Database, which may be null. TearDown deletes the window, so
    // a test must not do so itself.
    TfmHTMLReport *Make(TMyDatabase *Database)
    {
        auto *w = CreateForm<TfmHTMLReport>();
        windows << w;
        w->SetDatabase(Database);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
    // A run of W into its own folder (or into Folder); every code the progress window shows, with
    // its status, object and section texts then. Act is called after each code was shown.
    QStringList Run(TfmHTMLReport *W, const std::function<void(TfmHTMLReportProgress *, int)> &Act = {},
                    const QString &Folder = QString())
    {
        // Without Folder the run gets a numbered one; the path ends in a slash, as the window's
        // own default paths do.
        W->SetPath(Folder.isEmpty() ? shellfixtures::Scratch(QStringLiteral("html-out%1/").arg(++runs)) : Folder);
        QStringList shown;
        QMetaObject::Connection watch;
        // The progress window is made by the run: watch for it at its first notification.
        QTimer attach;
        // Does nothing until the run has made its progress window, and nothing again once the
        // watch is connected, so the line for code 1 is added once.
        const auto hook = [&] {
            TfmHTMLReportProgress *p = W->Progress();
            if (!p || watch)
                return;
            // What code 1 showed, before any other code.
            shown << QStringLiteral("1 visible %1|%2|%3|%4/%5|%6")
                         .arg(p->isVisible())
                         .arg(p->laStatusValue->text(), p->bAbort->text())
                         .arg(p->gdTotal->value())
                         .arg(p->gdTotal->maximum())
                         .arg(p->laTimeValue->text());
            // The progress window is the context object, so the connection disappears with it,
            // also when the run ends by an exception and the disconnect below is not reached.
            watch = QObject::connect(p, &TfmHTMLReportProgress::Notified, p, [&, p](int Code, const QVariant &Value) {
                // The code is filled in first and the four texts together afterwards, so a "%"
                // sequence inside one of them is not taken for a placeholder.
                shown << QStringLiteral("%1 %2|%3|%4|%5")
                             .arg(Code)
                             .arg(Value.toString(), p->laStatusValue->text(), p->laObject->text(), p->laObjectType->text());
                if (Act)
                    Act(p, Code);
            });
        };
        QObject::connect(&attach, &QTimer::timeout, hook);
        // With an interval of 0 the timer fires whenever events are processed, which makes the
        // hook run at the first chance the run gives it.
        attach.start(0);
        // The window's first notification processes events, which attaches the watch before
        // anything but code 1 is shown.
        W->actGenerateExecute();
        QObject::disconnect(watch);
        return shown;
    }

    // The test database is declared first and thus outlives the repository and the registration
    // that refer to it.
    tidewell::test::TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
    QString dataHome;
    QByteArray previousDataHome;
    QList<TfmHTMLReport *> windows;
    int runs = 0;
};

TEST_F(HTMLReportWindowTest, CaptionsDefaultsAndWhenGenerateMayRun)
{
    // A window without a database still has its defaults, but there is nothing to report on, so
    // Generate stays off.
    TfmHTMLReport *none = Make(nullptr);
    EXPECT_EQ(none->windowTitle(), "HTML Report");
    EXPECT_EQ(none->Path(), QDir(UserDataFolder()).filePath("HTMLReport") + "/");
    EXPECT_EQ(none->PageCharset(), "utf-8");
    EXPECT_EQ(none->cbCharSet->currentText(), "utf-8");
    EXPECT_TRUE(none->cbCharSet->isEditable());
    EXPECT_TRUE(none->ShowReport() && none->ReportTables() && none->ReportFunctions());
    // The state of the action is worked out by this call, so it has to come before the check.
    none->actGenerateUpdate();
    EXPECT_FALSE(none->actGenerate->isEnabled());

    TfmHTMLReport *w = Make(database);
    EXPECT_EQ(w->windowTitle(), "HTML Report - shop [" + db.name() + "]");
    EXPECT_EQ(w->GetObjectTypeCode(), otHTMLReport);
    EXPECT_EQ(w->GetStorageSection(), "shop\\DBTools\\HTMLReport");
    EXPECT_EQ(w->GetBarsStorageKey(), "\\Software\\Korvane\\Tidewell\\Forms\\CommonBars\\HTMLReport");
    w->actGenerateUpdate();
    EXPECT_TRUE(w->actGenerate->isEnabled());
    // One section is enough to generate; with both switched off the action is disabled. Both
    // switched on was covered just above by the defaults.
    for (auto [tables, functions, enabled] : {std::tuple{false, true, true}, std::tuple{true, false, true},
                                              std::tuple{false, false, false}}) {
        w->chReportTables->setChecked(tables);
        w->chReportFunctions->setChecked(functions);
        EXPECT_EQ(w->ReportTables(), tables);
        w->actGenerateUpdate();
        EXPECT_EQ(w->actGenerate->isEnabled(), enabled) << tables << functions;
    }

    // The setters and the controls stay in step both ways.
    w->edPath->setText("/somewhere/else/");
    EXPECT_EQ(w->Path(), "/somewhere/else/");
    w->SetPageCharset("utf-8");
    EXPECT_EQ(w->cbCharSet->currentText(), "utf-8");
    // The box is editable, so a charset can be entered as free text.
    w->cbCharSet->setCurrentText("windows-1251");
    EXPECT_EQ(w->PageCharset(), "windows-1251");

    // Default folders; the alias is always one folder name inside.
    const QString data = QDir(UserDataFolder()).filePath("HTMLReport");
    // A blank HTMLDir leads to the data folder, a padded one is trimmed, and an ending slash is
    // not doubled. In the alias a slash becomes %2F and a leading dot %2E, so ".." gives the
    // folder name "%2E." and cannot climb out of the parent folder.
    struct Case {
        const char *alias, *htmlDir;
        QString expected;
    };
    const Case cases[] = {
        {"shop", "", data + "/shop/"},
        {"shop", "   ", data + "/shop/"},
        {"shop", "  /srv/reports  ", "/srv/reports/shop/"},
        {"shop", "/srv/reports/", "/srv/reports/shop/"},
        {"../../etc", "/srv/reports", "/srv/reports/%2E.%2F..%2Fetc/"},
        {"a/b", "", data + "/a%2Fb/"},
        {"..", "", data + "/%2E./"},
    };
    for (const Case &c : cases) {
        database->SetAlias(QLatin1String(c.alias));
        database->HTMLDir = QLatin1String(c.htmlDir);
        // Taking the database away and setting it again makes the window work out its default path
        // from the new alias and HTMLDir, replacing the path that was there.
        w->SetDatabase(nullptr);
        w->SetDatabase(database);
        EXPECT_EQ(w->Path(), c.expected) << c.alias << " in " << c.htmlDir;
        EXPECT_EQ(w->edPath->text(), c.expected);
    }
}

TEST_F(HTMLReportWindowTest, ARunShowsItsCodesInOrderAndOpensTheMainPage)
{
    htmlreport::OpenerScope opener;
    TfmHTMLReport *w = Make(database);
    // Leaves the tables as the one section, which keeps the total at 3 and the list of codes
    // short.
    w->SetReportFunctions(false);
    const QStringList shown = Run(w);
    // Code 5 brings the total and code 4 the name of the section, which then stays on show; code 7
    // brings the table whose turn it is. After the last table its name remains while the status
    // changes to "Generated". As the report is opened, the run ends without a click.
    const QStringList expected = {
        "1 visible 1||Abort|0/100|00:00:00",
        "2 |Preparing...||",
        "6 |Generating...||",
        "5 3|Generating...||",
        "3 3|Generating...||",
        "4 Tables|Generating...||Tables",
        "7 t1|Generating...|t1|Tables",
        "7 t2|Generating...|t2|Tables",
        "7 t3|Generating...|t3|Tables",
        "11 |Generated|t3|Tables",
        "12 |Generated|t3|Tables",
    };
    EXPECT_EQ(shown, expected);
    // The window is gone when the action returns: the pointer is cleared, and no child is left
    // behind either.
    EXPECT_EQ(w->Progress(), nullptr);
    EXPECT_TRUE(w->findChildren<TfmHTMLReportProgress *>().isEmpty());
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened[0].endsWith("/Index.html"));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(opener.opened[0]).path() + "/Tables/t2.html"));
    // A section that was switched off leaves no folder.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(opener.opened[0]).path() + "/Functions"));
}

TEST_F(HTMLReportWindowTest, AbortNoResumesAndYesAbortsUntilClosed)
{
    htmlreport::OpenerScope opener;
    TfmHTMLReport *w = Make(database);
    QStringList checks;
    int objects = 0;
    const QStringList shown = Run(w, [&](TfmHTMLReportProgress *p, int Code) {
        // The counter moves on code 7 alone, as the right side is not evaluated for other codes.
        // The first table gets "No", the second "Yes".
        if (Code == 7 && ++objects == 1) {
            SaveShot(w, QStringLiteral("html-report.png"));
            SaveShot(p, QStringLiteral("html-report-progress.png"));
            // No: the clock and the status come back; the close box asks as the button does.
            QTest::qWait(1100);
            // Read after more than a second of waiting, so the clock has had time to leave
            // 00:00:00 and a restart from zero would be noticed.
            const QString before = p->laTimeValue->text();
            // Has to be there before close(), which asks the question and returns once it is
            // answered.
            AbortAnswer no(QMessageBox::No);
            p->close();
            checks << QStringLiteral("asked %1, default No %2").arg(no.asked).arg(no.defaultIsNo) << no.texts;
            // After "No" the status text is back and the clock's timer runs again.
            checks << p->laStatusValue->text() + (p->Timer->isActive() ? " ticking" : " stopped");
            checks << QStringLiteral("visible %1, time kept %2").arg(p->isVisible()).arg(p->laTimeValue->text() == before);
        } else if (Code == 7 && objects == 2) {
            // This time the button asks; "Yes" leads on to code 10.
            AbortAnswer yes(QMessageBox::Yes);
            p->bAbort->click();
        } else if (Code == 10) {
            // After the abort the same button reads "Close" and the clock stands still.
            checks << p->laStatusValue->text() + "/" + p->bAbort->text() + (p->Timer->isActive() ? " ticking" : " stopped");
            // The window waits for its Close button.
            QTimer::singleShot(200, p, [p, &checks] {
                // Looked at some time after code 10: the window must not have closed by itself.
                // The click then ends the wait, without which Run would not return.
                checks << QStringLiteral("still open %1").arg(p->isVisible());
                p->bAbort->click();
            });
        }
    });
    EXPECT_EQ(checks, (QStringList{"asked 1, default No 1", "Are you sure|Would you like to abort reporting process?",
                                   "Generating... ticking", "visible 1, time kept 1", "Aborted/Close stopped",
                                   "still open 1"}));
    // Keeps the part before the first space of each line, which is the code.
    QStringList codes;
    for (const QString &s : shown)
        codes << s.section(QLatin1Char(' '), 0, 0);
    // The question pauses the run with code 8, and "No" resumes it with 9, so t2 follows as the
    // second 7. "Yes" goes from 8 to 10, and t3 does not appear.
    EXPECT_EQ(codes, (QStringList{"1", "2", "6", "5", "3", "4", "7", "8", "9", "7", "8", "10"}));
    // Index 7 is the first pause: the object and the section stay on show during the question.
    EXPECT_EQ(shown[7], "8 |Pause|t1|Tables");
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(w->Progress(), nullptr);
}

// Over the report of a complete run, a run that the user aborts and one that the server fails:
// the report stays byte for byte with nothing added, and the user is told that it
// was not written (in the progress window after an abort, in the error after a failure).
TEST_F(HTMLReportWindowTest, AnAbortedOrFailedRunKeepsTheReportThereAndSaysSo)
{
    htmlreport::OpenerScope opener;
    TfmHTMLReport *w = Make(database);
    const QString folder = shellfixtures::Scratch(QStringLiteral("html-kept%1/").arg(++runs));
    // Starts from an empty folder, so that the snapshot holds the files of the complete run and no
    // others.
    QDir(folder).removeRecursively();
    Run(w, {}, folder);
    ASSERT_EQ(opener.opened.size(), 1);
    QMap<QString, QString> before = htmlreport::Snapshot(folder);
    ASSERT_TRUE(before.contains(QStringLiteral("Tables/t3.html")));
    // The message names the folder without the slash at its end, which cleanPath removes.
    const QString note = QStringLiteral("The report was not written: the files in \"%1\" are as they were.")
                             .arg(QDir::cleanPath(folder));
    // Gives the later runs something different to write, so an unchanged folder does not just mean
    // that the same report was written again.
    db.exec("ALTER TABLE t2 COMMENT 'changed since'");

    // Abort at the second table.
    QString shownAtAbort;
    int objects = 0;
    Run(w, [&](TfmHTMLReportProgress *p, int Code) {
        // At the second table the run already has a table behind it, so there is work to throw
        // away.
        if (Code == 7 && ++objects == 2) {
            AbortAnswer yes(QMessageBox::Yes);
            p->bAbort->click();
        } else if (Code == 10) {
            // Delayed until the events are next processed, when the handling of code 10 is over
            // and the window has taken its new size.
            QTimer::singleShot(0, p, [p, &shownAtAbort] {
                shownAtAbort = p->laObject->text();
                // Wholly shown: the window grew for the sentence.
                EXPECT_GE(p->laObject->height(), p->laObject->heightForWidth(p->laObject->width()));
                SaveShot(p, QStringLiteral("html-report-aborted.png"));
                p->bAbort->click();
            });
        }
    }, folder);
    // The window speaks of "the output folder", while the error after a failure names its path.
    EXPECT_EQ(shownAtAbort, QStringLiteral("The report was not written: the files in the output folder are as they were."));
    EXPECT_EQ(htmlreport::Snapshot(folder), before);

    // Failures: the connection to the server is lost when the run has written the style sheet and
    // the pictures and reads the tables; a table's page cannot be written (a folder has its name)
    // when the pages before it are.
    const auto killConnections = [this] {
        // Ends the connections that use the test database except the one asking, so the window
        // loses its server and the test can go on using db.
        for (const QString &thread : db.column(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST "
                                                             "WHERE DB = '%1' AND ID <> CONNECTION_ID()")
                                                  .arg(db.name())))
            db.exec(QStringLiteral("KILL CONNECTION %1").arg(thread));
    };
    // The order counts: the end of the first pass reconnects the database and prepares the folder
    // for the second failure.
    for (const bool serverLost : {true, false}) {
        SCOPED_TRACE(serverLost ? "server lost" : "a page cannot be written");
        QString error;
        try {
            // On the second pass this does nothing; the failure comes from the folder that bears
            // the name of a page.
            Run(w, [&](TfmHTMLReportProgress *, int Code) {
                if (serverLost && Code == 6)
                    killConnections();
            }, folder);
            ADD_FAILURE() << "the run did not fail";
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        // The text of a lost connection is left open, but a page that cannot be written must be
        // named.
        EXPECT_TRUE(serverLost || error.contains(QStringLiteral("Tables/t4.html"))) << error.toStdString();
        EXPECT_TRUE(error.endsWith(QStringLiteral("\n\n") + note)) << error.toStdString();
        // The 2 stands for the two line feeds before the note, so a longer text has something in
        // front of them.
        EXPECT_GT(error.size(), note.size() + 2) << "what failed comes first";
        EXPECT_EQ(htmlreport::Snapshot(folder), before);
        EXPECT_EQ(w->Progress(), nullptr);
        if (serverLost) {
            // The killed connection is of no further use; the next pass needs a live one to read
            // the tables.
            database->Disconnect();
            ASSERT_TRUE(database->Connect());
            // The new table comes after t1, t2 and t3, so the run has their pages done when it
            // reaches the one it cannot write.
            db.exec("CREATE TABLE t4 (y INT)");
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("Tables/t4.html")));
            // The test itself has just changed the folder, so the comparison needs a new starting
            // point.
            before = htmlreport::Snapshot(folder);
        }
    }
    // The one entry is from the complete run at the start; the aborted and failed runs opened
    // nothing.
    EXPECT_EQ(opener.opened.size(), 1);
}

TEST_F(HTMLReportWindowTest, WithoutShowReportTheWindowStaysOnGeneratedUntilClosedByAnyMeans)
{
    htmlreport::OpenerScope opener;
    TfmHTMLReport *w = Make(database);
    w->SetShowReport(false);
    // The button and the close box must both end the wait, and the second pass repeats the run in
    // the same window.
    for (const bool byCloseBox : {false, true}) {
        QStringList checks;
        Run(w, [&](TfmHTMLReportProgress *p, int Code) {
            if (Code != 11)
                return;
            // The delay lets the window begin its wait, so the check sees it still open after the
            // run is done.
            QTimer::singleShot(200, p, [p, &checks, byCloseBox] {
                checks << p->laStatusValue->text() + "/" + p->bAbort->text() + QStringLiteral(" visible %1").arg(p->isVisible());
                if (byCloseBox)
                    p->close();
                else
                    p->bAbort->click();
            });
        });
        // The button now reads "OK". No answer to an abort question is prepared here, so closing a
        // finished run has to work without one.
        EXPECT_EQ(checks, (QStringList{"Generated/OK visible 1"})) << byCloseBox;
        EXPECT_EQ(w->Progress(), nullptr);
    }
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(HTMLReportWindowTest, AnErrorOfTheRunPropagatesAfterTheProgressWindowIsFreed)
{
    TfmHTMLReport *w = Make(database);
    // A file where the output folder should be.
    const QString blocker = shellfixtures::Scratch(QStringLiteral("html-blocker"));
    // Opening the file for writing is enough to create it, and it is closed again at the end of
    // the statement.
    QFile(blocker).open(QIODevice::WriteOnly);
    // The output folder would lie below a plain file, so it cannot be made.
    w->SetPath(blocker + "/out/");
    bool raised = false;
    try {
        w->actGenerateExecute();
    } catch (const std::exception &) {
        raised = true;
    }
    // The error reaches the caller of the action and is not swallowed by the progress window.
    EXPECT_TRUE(raised);
    EXPECT_EQ(w->Progress(), nullptr);
    EXPECT_TRUE(w->findChildren<TfmHTMLReportProgress *>().isEmpty());
}

TEST_F(HTMLReportWindowTest, TheToolWindowOpenerReusesTheWindow)
{
    InstallReportOpeners();
    // These stop the test if an opener was not installed; the first of them is called below.
    ASSERT_TRUE(ShellOpeners().HTMLReport);
    ASSERT_TRUE(ShellOpeners().ShowPrintMetadata);
    ASSERT_TRUE(ShellOpeners().ShowReportDesigner);
    // The opener hands back a general window, so the cast also checks that it is of the right
    // class.
    auto *first = dynamic_cast<TfmHTMLReport *>(OpenDBToolWindow(ShellOpeners().HTMLReport, false));
    ASSERT_TRUE(first);
    // The opener made this window and not Make, so it is added here for TearDown to delete.
    windows << first;
    // No database was passed in: the window got the one registered in SetUp.
    EXPECT_EQ(first->GetDatabase(), database);
    // The same pointer shows that the second call found the open window and made no other.
    EXPECT_EQ(OpenDBToolWindow(ShellOpeners().HTMLReport, false), first);
}

} // namespace
