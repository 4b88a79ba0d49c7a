// The Backup and Restore Tables wizards: their choices, what they hand their services, and the
// test server's refusal of both statements (removed from servers in 5.5).
#include "editors/wizards/BackupDBF.h"
#include "editors/wizards/RestoreDBF.h"

#include "kit/SoExpertTree.h"
#include "platform/Paths.h"
#include "platform/bars/ActionList.h"
#include "shell/RegControls.h"
#include "shell/RegisterDB.h"
#include "shell/SelectObjectsFr.h"
#include "tests/editors/EditorDialogFixtures.h"
#include "tests/editors/wizards/ServiceWizardFixtures.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// The log line has the prefix "Failed: ", which the wizard's own label does not, so the label is
// compared with its own text.
const QString kNotSupported = QStringLiteral("Failed: This service is not supported by this version of MySQL server!");

// Gives each test one server database under two registrations: the one of the base fixture, which
// the tests find connected, and second, which starts unconnected. The pair shows whether a wizard
// reacts to the connection or merely to the server behind it.
class BackupRestoreTest : public ConnectedDatabaseTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below already use its db and repository.
        ConnectedDatabaseTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        db.exec("CREATE TABLE t1 (id INT)");
        // The same server database registered again, not connected, under another login text.
        second = repository.AddDatabase();
        second->SetAlias(QStringLiteral("second"));
        ConfigureRegistration(second, db.name());
    }
    void TearDown() override
    {
        second->Disconnect();
        // The name must be built just as in the typed restore test. Should a restore have created
        // the database after all, it is dropped here, and IF EXISTS lets the tests that never made
        // it pass through.
        const QString created = QStringLiteral("tw_restore_new_%1").arg(QCoreApplication::applicationPid());
        db.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(created));
        ConnectedDatabaseTest::TearDown();
    }
    template <class TWizard>
    static std::unique_ptr<TWizard> Open(TMyDatabase *Database)
    {
        return OpenServiceWizard<TWizard>(Database);
    }
    static QStringList LogLines(const TOperationLogFrame *Log)
    {
        return Log->mmOutput->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Makes an empty file, which is enough where only names are listed. A failed ASSERT leaves
    // just this helper, so the calling test would go on without the file.
    void Touch(const QString &Name)
    {
        QFile f(folder.filePath(Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    static QStringList Texts(const QTreeWidget *List)
    {
        QStringList out;
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            out << List->topLevelItem(i)->text(0);
        return out;
    }
    // Asks the server anew at each call, so a check after a run sees the databases as they are
    // then.
    QStringList ServerDatabases() { return db.column(QStringLiteral("SHOW DATABASES")); }

    QTemporaryDir folder;
    TMyDatabase *second = nullptr;
};

// ---- Backup -----------------------------------------------------------------------------------

TEST_F(BackupRestoreTest, BackupSaysNotSupportedOnceTheTablesStepConnected)
{
    // Opened on the unconnected registration, so the wizard cannot yet know the server's version
    // and has to leave Finish on.
    auto form = Open<TfmBackupDB>(second);
    EXPECT_EQ(DatabaseOfItem(form->cbDatabases, form->cbDatabases->currentIndex()), second);
    EXPECT_EQ(form->cbDatabases->count(), 2) << "every registered database";
    form->edPath->setText(folder.path());
    form->chSelAll->setChecked(true);
    EXPECT_FALSE(form->frmSelectTables->isEnabled());
    EXPECT_TRUE(form->buFinish->isEnabled()) << "nothing is known of the server yet";
    EXPECT_TRUE(form->laNotSupported->isHidden());

    // Entering the tables step starts the connecting, which goes on under the form's Timer. The
    // wait ends when the timer stops; checking sooner could still find the database unconnected.
    form->ExpertTree->SetItemIndex(1);
    EXPECT_TRUE(modaldriver::WaitUntil([&] { return !form->Timer->isActive(); }));
    EXPECT_TRUE(second->GetConnected());
    EXPECT_FALSE(form->buFinish->isEnabled());
    EXPECT_FALSE(form->laNotSupported->isHidden());
    EXPECT_EQ(form->laNotSupported->text(), QStringLiteral("This service is not supported by this version of MySQL server!"));
    EXPECT_EQ(form->buFinish->text(), QStringLiteral("Back&up"));
    // Destroying the form must close the connection it opened. A database handed in connected
    // stays so, as the next test checks at its end.
    form.reset();
    EXPECT_FALSE(second->GetConnected()) << "the wizard connected it";
}

TEST_F(BackupRestoreTest, BackupAllTakesTheServersTablesOfTheRun)
{
    auto form = Open<TfmBackupDB>(database);
    EXPECT_FALSE(form->laNotSupported->isHidden()) << "handed in connected";
    form->ExpertTree->SetItemIndex(1);
    EXPECT_TRUE(modaldriver::WaitUntil([&] { return !form->Timer->isActive(); }));
    EXPECT_EQ(form->frmSelectTables->tlAvailable->topLevelItemCount(), 1);
    // The tables step has listed just t1 by now. The run must still hand over t1 and t2, so
    // "select all" reads the tables when it starts and does not reuse the list on display.
    db.exec("CREATE TABLE t2 (id INT)");
    form->chSelAll->setChecked(true);
    // Blanks around the path are cut off and backslashes become slashes, so the service gets
    // "C:/backup/here".
    form->edPath->setText(QStringLiteral("  C:\\backup\\here  "));
    // Finish is off on this server; the run itself refuses as well.
    form->aFinishExecute();
    EXPECT_EQ(form->BackupService()->Tables, (QStringList{"t1", "t2"}));
    EXPECT_EQ(form->BackupService()->Directory(), QStringLiteral("C:/backup/here"));
    EXPECT_TRUE(LogLines(form->frmLog).contains(kNotSupported)) << LogLines(form->frmLog).join('|').toStdString();
    EXPECT_EQ(form->Pages->currentWidget(), form->tsOutput);
    EXPECT_TRUE(database->GetConnected());
}

// ---- Restore ----------------------------------------------------------------------------------

TEST_F(BackupRestoreTest, RestoreListsBackupFilesWithoutTheirExtension)
{
    // Only the .frm files count: a.frm and b.frm give "a" and "b", a.txt adds no second "a", and
    // c.MYD alone gives no entry.
    for (const char *name : {"a.frm", "a.txt", "b.frm", "c.MYD"})
        Touch(QLatin1String(name));
    auto form = Open<TfmRestoreDB>(nullptr);
    form->edPath->setText(folder.path());
    EXPECT_EQ(Texts(form->frmTableFiles->dlFiles->LeftList()), (QStringList{"a", "b"}));
    EXPECT_EQ(form->aFinish->text(), QStringLiteral("&Restore"));
    EXPECT_FALSE(form->buFinish->isEnabled()) << "no file picked";
}

TEST_F(BackupRestoreTest, RestoreLoginBoxesFollowTheDestination)
{
    // Set before the wizard opens and different from the first registration's account, so the
    // boxes show which destination they were filled from.
    second->SetLogin(QStringLiteral("second_login"));
    second->SetPassword(QStringLiteral("second_pw"));
    auto form = Open<TfmRestoreDB>(database);
    EXPECT_EQ(form->RestoreInto(), TfmRestoreDB::riRegistered);
    EXPECT_EQ(DatabaseOfItem(form->cbRegDBs, form->cbRegDBs->currentIndex()), database);
    EXPECT_EQ(form->edLogin->text(), database->GetLogin());
    EXPECT_FALSE(form->laNotSupported->isHidden()) << "a connected registered destination on this server";

    // Matches the start of the item, so the lookup does not depend on what the text holds after
    // the alias.
    form->cbRegDBs->setCurrentIndex(form->cbRegDBs->findText(QStringLiteral("second"), Qt::MatchStartsWith));
    EXPECT_EQ(form->Database(), second);
    EXPECT_EQ(form->edLogin->text(), QStringLiteral("second_login"));
    EXPECT_EQ(form->edPassword->text(), QStringLiteral("second_pw"));
    EXPECT_TRUE(form->laNotSupported->isHidden()) << "second is not connected";

    form->rbNonRegistered->setChecked(true);
    EXPECT_TRUE(form->edLogin->text().isEmpty());
    EXPECT_TRUE(form->edPassword->text().isEmpty());
    EXPECT_FALSE(form->paRegistered->isVisible());
    // isVisible is true only when the parents are shown as well, so this also needs the wizard on
    // screen with that step in front.
    EXPECT_TRUE(form->paNonRegistered->isVisible());
}

TEST_F(BackupRestoreTest, RestoreToATypedDatabaseCreatesItOnlyWhenTyped)
{
    Touch(QStringLiteral("t1.frm"));
    const tidewell::test::ServerSettings server = tidewell::test::Server();
    const QString created = QStringLiteral("tw_restore_new_%1").arg(QCoreApplication::applicationPid());
    // Both passes restore the same file with the same account. Only the way the database name gets
    // into the box differs, and that alone must decide CreateDatabase.
    for (const bool typed : {true, false}) {
        auto form = Open<TfmRestoreDB>(nullptr);
        form->edPath->setText(folder.path());
        Include(form->frmTableFiles->dlFiles, QStringLiteral("t1"));
        form->rbNonRegistered->setChecked(true);
        // Host, port and account come before the database name, because the drop-down below asks
        // that server for its list.
        form->cbNonRegHosts->setEditText(server.host);
        form->edPort->setValue(server.port);
        form->edLogin->setText(server.user);
        form->edPassword->setText(server.password);
        if (typed) {
            form->cbNonRegDBs->setEditText(created);
        } else {
            // The list drops down with the server's databases; one is picked.
            form->cbNonRegDBs->showPopup();
            const int row = form->cbNonRegDBs->findText(db.name());
            ASSERT_GE(row, 0);
            QAbstractItemView *view = form->cbNonRegDBs->view();
            // Choosing the row in the view and pressing Return goes the way of a user's pick.
            // Setting the edit text to the same name would count as typed.
            view->setCurrentIndex(view->model()->index(row, 0));
            QTest::keyClick(view, Qt::Key_Return);
            EXPECT_EQ(form->cbNonRegDBs->currentText(), db.name());
        }
        EXPECT_EQ(form->NonRegDatabaseTyped(), typed);
        EXPECT_TRUE(form->buFinish->isEnabled());
        form->buFinish->click();
        // A typed name may be new and asks for creation; a picked one exists already.
        EXPECT_EQ(form->RestoreService()->CreateDatabase, typed);
        EXPECT_EQ(form->RestoreService()->Tables, QStringList{"t1"});
        const QStringList log = LogLines(form->frmLog);
        EXPECT_TRUE(log.contains(kNotSupported)) << log.join('|').toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Creating database..."))) << "the refused run announces no database";
        EXPECT_FALSE(form->NewDatabase.Connected());
        // Holds in both passes: the typed name is refused before anything is created, and the
        // picked pass never uses it.
        EXPECT_FALSE(ServerDatabases().contains(created)) << "a refused restore leaves no database";
    }
}

TEST_F(BackupRestoreTest, RestoreMovesAHostHistoryFileIntoTheRecentHosts)
{
    const QString file = UserDataFolder() + QLatin1Char('/')
                         + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".hst");
    // Opening a file for writing does not create its folder, so the folder is made first.
    QDir().mkpath(UserDataFolder());
    {
        // The inner block closes the file, so its two lines are on disk before the wizard looks
        // for it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hostone\nhosttwo\n");
    }
    auto form = Open<TfmRestoreDB>(nullptr);
    // The file is gone once the wizard has opened, so the second wizard below cannot take the
    // hosts from it again.
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_EQ(form->cbNonRegHosts->count(), 2);
    EXPECT_EQ(form->cbNonRegHosts->itemText(0), QStringLiteral("hostone"));
    EXPECT_EQ(form->cbNonRegHosts->itemText(1), QStringLiteral("hosttwo"));
    form.reset();
    // The next wizard reads them from the registry.
    auto again = Open<TfmRestoreDB>(nullptr);
    ASSERT_GE(again->cbNonRegHosts->count(), 2);
    EXPECT_EQ(again->cbNonRegHosts->itemText(1), QStringLiteral("hosttwo"));
}

} // namespace
