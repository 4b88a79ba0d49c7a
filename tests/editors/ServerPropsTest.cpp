// The Server Properties window against the test server: the server it picks and when it asks for
// the login, the lists, version and clock, killing, copying and exporting, and a registration
// reached through its SSH tunnel.
#include "editors/server/ServerPropsF.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLRepository.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/PageControl.h"
#include "platform/classes/StatusBar.h"
#include "shell/CommonFuncs.h"
#include "shell/SSHFwd.h"
#include "shell/ShellOpeners.h"
#include "tests/editors/MessageBoxes.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/shell/SshServerFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using modaldriver::WaitUntil;

namespace {

// Each test gets its own repository holding one registration of the test server, published as the
// list the window takes its servers from. Tests open windows through Open, which notes them down
// for TearDown, so a test that leaves early on a failed ASSERT still has its windows deleted.
class ServerPropsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        // Drops what an earlier window stored under this key, so that no test starts from
        // another's leftovers. The window does carry its last page over to the next opening, as
        // ReopensOnThePageLastShown checks, and the page shown decides which list is read.
        DeleteRegistryKey(QStringLiteral("\\Software\\Korvane\\Tidewell\\Forms\\Tools\\ServerProps"));
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("sp"));
        ConfigureRegistration(database, db.name());
        SetRegisteredDatabases(repository.Databases());
    }
    void TearDown() override
    {
        // The windows go first, while the registrations and the published list they work with
        // still exist; the list is withdrawn next, before the repository member is destroyed. A
        // window that has already freed itself must be off this list, or it would be deleted
        // twice.
        for (TfmServerProps *w : windows)
            delete w;
        SetLoginDialog({});
        SetRegisteredDatabases(nullptr);
        shellfixtures::ClearProductKey();
    }
    // Waits until the window is on screen, so that the checks after it meet a window that is laid
    // out and filled. The wait is an EXPECT: a timeout fails the test but still returns the
    // window.
    TfmServerProps *Open(TMyDatabase *Database)
    {
        TfmServerProps *w = ShowServerProperties(Database);
        windows << w;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
    // Compares the whole text, case included, among the top-level rows and returns the first
    // match, or nullptr when there is none; callers assert on the result before they read from it.
    static QTreeWidgetItem *RowOf(QTreeWidget *List, int Column, const QString &Text)
    {
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            if (List->topLevelItem(i)->text(Column) == Text)
                return List->topLevelItem(i);
        return nullptr;
    }
    static QString Address(const TMyDatabase *Database)
    {
        return FormatHostAndPort(Database->GetHost(), Database->GetPort());
    }

    // Declared first and so destroyed last: the settings scope outlives the test database and the
    // repository.
    shellfixtures::SettingsScope settingsScope;
    tidewell::test::TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
    QList<TfmServerProps *> windows;
};

} // namespace

TEST(ServerUptime, HoursPassADayMinutesAndSecondsTwoDigits)
{
    // Hours are not folded into days: 90061 is 25 * 3600 + 60 + 1, hence 25:01:01, and three days
    // with 59 minutes and 9 seconds give 72:59:09. A negative uptime counts as zero.
    const struct {
        qint64 Seconds;
        const char *Separator;
        const char *Text;
    } cases[] = {
        {0, ":", "0:00:00"},       {59, ":", "0:00:59"},          {3600, ":", "1:00:00"},
        {86400, ":", "24:00:00"},  {90061, ":", "25:01:01"},      {90061, ".", "25.01.01"},
        {-5, ":", "0:00:00"},      {3 * 86400 + 59 * 60 + 9, ":", "72:59:09"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatUptime(c.Seconds, QLatin1String(c.Separator)), QLatin1String(c.Text)) << c.Seconds;
    // The locale's own separator is one character that is neither a letter nor a blank.
    const QString separator = LocaleTimeSeparator();
    // An ASSERT, because the next line reads the first character, which an empty separator would
    // not have.
    ASSERT_EQ(separator.size(), 1);
    EXPECT_FALSE(separator.at(0).isLetterOrNumber() || separator.at(0).isSpace());
    EXPECT_EQ(FormatUptime(90061), QStringLiteral("25") + separator + QStringLiteral("01") + separator + QStringLiteral("01"));
}

TEST_F(ServerPropsTest, ItsRegistrationUnaskedAnotherServerAsksAndARefusalGoesBack)
{
    TMyDatabase *other = repository.AddDatabase();
    other->SetAlias(QStringLiteral("elsewhere"));
    ConfigureRegistration(other, db.name());
    // The next port up gives this registration an address of its own, so the window offers it as a
    // separate server. Nothing has to listen there, since the login below is refused.
    other->SetPort(QString::number(tidewell::test::Server().port + 1));
    int asked = 0;
    // Returning false stands for the user cancelling the login. The handler refers to the local
    // counter, so it must not stay installed after the test; TearDown takes it out.
    SetLoginDialog([&](const QString &, QString &, QString &) {
        ++asked;
        return false;
    });

    TfmServerProps *w = Open(database);
    const QStringList items = w->bcbHosts->Items();
    // The prompt entry and one entry for each of the two registered addresses.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], QStringLiteral("(Select the server)"));
    EXPECT_EQ(w->bcbHosts->Text(), Address(database));
    EXPECT_EQ(asked, 0) << "the registration's own login is used unasked";
    EXPECT_FALSE(w->Host()->GetConnected()) << "connected only while reading";
    const QString version = db.scalar(QStringLiteral("SELECT VERSION()"));
    EXPECT_EQ(w->ServerVersion, version);
    EXPECT_EQ(w->stServer->PanelText(0), QStringLiteral("Server Version: ") + version);
    EXPECT_TRUE(w->stServer->PanelText(0).startsWith(QStringLiteral("Server Version: 10.")));
    ASSERT_NE(RowOf(w->tlVars, 0, QStringLiteral("version")), nullptr);
    EXPECT_NE(RowOf(w->tlVars, 0, QStringLiteral("Uptime")), nullptr) << "status values follow the variables";
    EXPECT_TRUE(w->UpTimer->isActive());

    // Processes are read too, with ID and Time as numbers.
    w->Pages->setCurrentWidget(w->tsProc);
    ASSERT_GT(w->tlProcs->topLevelItemCount(), 0);
    // Neighbours are compared as numbers because a sort by text would put 10 before 9 and fail
    // here.
    w->tlProcs->sortByColumn(0, Qt::AscendingOrder);
    for (int i = 1; i < w->tlProcs->topLevelItemCount(); ++i)
        EXPECT_LE(w->tlProcs->topLevelItem(i - 1)->text(0).toLongLong(), w->tlProcs->topLevelItem(i)->text(0).toLongLong());

    // Another server: the login is asked for; refused, the window goes back to the first entry.
    w->bcbHosts->SetItemIndex(2);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w->bcbHosts->ItemIndex(), 0);
    EXPECT_FALSE(w->UpTimer->isActive());
    EXPECT_EQ(w->tlProcs->topLevelItemCount(), 0) << "the page shown is emptied";
    EXPECT_TRUE(w->stServer->PanelText(0).isEmpty());
    // Brings the enabled states up to date by hand, as the test does not leave that to the event
    // loop before reading them.
    w->ObjectActions()->UpdateActions();
    EXPECT_FALSE(w->aRefresh->isEnabled());

    // Without a database the window starts on the first entry and reads nothing.
    TfmServerProps *bare = Open(nullptr);
    EXPECT_EQ(bare->bcbHosts->ItemIndex(), 0);
    EXPECT_EQ(bare->tlVars->topLevelItemCount(), 0);
    // Still the one question from the switch above: opening without a database asks for no login.
    EXPECT_EQ(asked, 1);
}

TEST_F(ServerPropsTest, ClockTicksAndARefreshTakesTheServersUptime)
{
    TfmServerProps *w = Open(database);
    const qint64 server = db.scalar(QStringLiteral("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                                   "WHERE VARIABLE_NAME = 'UPTIME'"))
                              .toLongLong();
    // The window read its value before this query ran, and its clock may have ticked since, so the
    // two can be a second or so apart, such as 100 against 101.
    EXPECT_LE(std::abs(w->Uptime - server), 2);
    EXPECT_EQ(w->stServer->PanelText(1), QStringLiteral("Uptime: ") + FormatUptime(w->Uptime));

    // Set just below a full minute, so a single tick has to carry into the minutes: 59 becomes 60,
    // shown as 0:01:00 where the separator is a colon.
    w->Uptime = 59;
    ASSERT_TRUE(WaitUntil([w] { return w->Uptime == 60; }, 3000)) << "the clock counts on every second";
    EXPECT_EQ(w->stServer->PanelText(1), QStringLiteral("Uptime: ") + FormatUptime(60));

    w->ObjectActions()->UpdateActions();
    w->aRefresh->Execute();
    // The server's uptime only grows, so the value read earlier is a lower bound for the refreshed
    // one.
    EXPECT_GE(w->Uptime, server) << "a refresh of the variables takes the server's value again";
    EXPECT_EQ(w->stServer->PanelText(1), QStringLiteral("Uptime: ") + FormatUptime(60)) << "shown at the next tick";
    EXPECT_TRUE(WaitUntil([w] { return w->stServer->PanelText(1) != QStringLiteral("Uptime: ") + FormatUptime(60); }, 3000));
}

TEST_F(ServerPropsTest, KillsTheFocusedSessionAskedByNameAndARefusalKeepsTheList)
{
    // A second connection serves as the victim, so the kill hits neither the window's session nor
    // that of the fixture. Its thread id is the ID under which the process list shows it.
    MYSQL *other = tidewell::test::ConnectRaw();
    ASSERT_NE(other, nullptr);
    const QString otherId = QString::number(mysql_thread_id(other));

    TfmServerProps *w = Open(database);
    w->Pages->setCurrentWidget(w->tsProc);
    w->ObjectActions()->UpdateActions();
    EXPECT_EQ(w->tlProcs->currentItem(), nullptr);
    EXPECT_FALSE(w->aKillProcess->isEnabled()) << "no focused row";

    QTreeWidgetItem *row = RowOf(w->tlProcs, 0, otherId);
    ASSERT_NE(row, nullptr);
    // The connection has no statement running, so the server lists it as sleeping; the check after
    // the kill relies on this starting state.
    EXPECT_EQ(row->text(4), QStringLiteral("Sleep"));
    w->tlProcs->setCurrentItem(row);
    w->ObjectActions()->UpdateActions();
    ASSERT_TRUE(w->aKillProcess->isEnabled());
    // The expected text takes user and host from the row itself. Passing the three values to one
    // arg call fills them in a single pass, so a percent sign in a host name is not taken for a
    // placeholder.
    const QString question = QStringLiteral("Are you sure you want to kill process %1 (user %2, host %3)?")
                                 .arg(otherId, row->text(1), row->text(2));
    ASSERT_FALSE(row->text(1).isEmpty());
    // No kills nothing.
    {
        // The block ends this recorder before the next one starts, so each list of texts covers
        // one command only.
        MessageBoxes boxes(mrNo);
        w->aKillProcess->Execute();
        EXPECT_EQ(boxes.texts, QStringList{question});
    }
    ASSERT_EQ(mysql_query(other, "SELECT 1"), 0) << "the session lives on";
    // The result has to be fetched before the connection takes another statement. Left pending, it
    // would make the later query fail as out of sync, and that check would pass without any kill.
    mysql_free_result(mysql_store_result(other));
    {
        MessageBoxes boxes;
        w->aKillProcess->Execute();
        EXPECT_EQ(boxes.texts, QStringList{question}) << "the question, no error";
    }
    EXPECT_NE(mysql_query(other, "SELECT 1"), 0) << "the killed session's next statement fails";
    mysql_close(other);
    // The list is read again. The server may still list the session a moment after the kill, as
    // "Killed" or, while it tears the session down, "Busy"; read before the kill it would show it idle.
    if (const QTreeWidgetItem *killed = RowOf(w->tlProcs, 0, otherId))
        EXPECT_NE(killed->text(4), QStringLiteral("Sleep")) << "the list is read again";
    EXPECT_FALSE(w->Host()->GetConnected());

    // A thread the server does not know: its refusal is shown, the list stays as it was.
    ASSERT_GT(w->tlProcs->topLevelItemCount(), 0);
    QTreeWidgetItem *ghost = w->tlProcs->topLevelItem(0);
    // Only the text in the list changes, no session does; the command takes the ID from the row's
    // text and so asks the server for a thread it does not have.
    ghost->setText(0, QStringLiteral("987654321"));
    w->tlProcs->setCurrentItem(ghost);
    const int rows = w->tlProcs->topLevelItemCount();
    MessageBoxes boxes(mrOk);
    w->aKillProcess->Execute();
    // The question and then the server's error; asserted because both are read by index below.
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Are you sure you want to kill process 987654321 ")));
    EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("987654321"))) << boxes.texts[1].toStdString();
    EXPECT_EQ(w->tlProcs->topLevelItemCount(), rows);
    // The made-up ID is still there, which shows that the list was not read again: a fresh reading
    // would have put the real ID back.
    EXPECT_NE(RowOf(w->tlProcs, 0, QStringLiteral("987654321")), nullptr);
}

TEST_F(ServerPropsTest, CopiesEveryRowAndExportsWholeTexts)
{
    TfmServerProps *w = Open(database);
    w->ObjectActions()->UpdateActions();
    w->aCopyVars->Execute();
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    // Equal counts also mean that no line break follows the last row, as split would then return
    // one empty piece more.
    EXPECT_EQ(lines.size(), w->tlVars->topLevelItemCount());
    const QString version = db.scalar(QStringLiteral("SELECT VERSION()"));
    EXPECT_TRUE(lines.contains(QStringLiteral("version\t") + version));

    w->Pages->setCurrentWidget(w->tsProc);
    w->ObjectActions()->UpdateActions();
    w->aCopyProcs->Execute();
    EXPECT_EQ(QApplication::clipboard()->text().split(QLatin1Char('\n')).size(), w->tlProcs->topLevelItemCount());
    // Seven tabs separate the eight columns of a process row.
    EXPECT_EQ(QApplication::clipboard()->text().split(QLatin1Char('\n')).first().count(QLatin1Char('\t')), 7);

    // Export goes through the export module's opener; without it the commands stay disabled.
    auto saved = std::exchange(ShellOpeners().ExportTreeList, nullptr);
    w->ObjectActions()->UpdateActions();
    EXPECT_FALSE(w->aExportVars->isEnabled());
    QTreeWidget *list = nullptr;
    // Starts at -1, a count no list can have, so an opener that was not called cannot pass for an
    // empty list.
    int count = -1;
    QString fileName, caption, optimizer;
    // Stands in for the export module and records what it is handed. It captures locals by
    // reference, so the saved opener is put back at the end of the test.
    ShellOpeners().ExportTreeList = [&](QTreeWidget *TreeList, int RowCount, const QString &FileName,
                                        const QString &Caption) {
        list = TreeList;
        count = RowCount;
        fileName = FileName;
        caption = Caption;
        if (QTreeWidgetItem *row = RowOf(TreeList, 0, QStringLiteral("optimizer_switch")))
            optimizer = row->text(1);
    };
    w->ObjectActions()->UpdateActions();
    EXPECT_TRUE(w->aExportVars->isEnabled());
    w->aExportVars->Execute();
    const QString host = database->GetHost();
    EXPECT_EQ(list, w->tlVars);
    EXPECT_EQ(count, w->tlVars->topLevelItemCount());
    EXPECT_EQ(fileName, host + QStringLiteral("_vars"));
    EXPECT_EQ(caption, QStringLiteral("Export variables from [%1]").arg(host));
    const QString whole = db.scalar(QStringLiteral("SELECT @@optimizer_switch"));
    // Makes sure the value is long enough for the next comparison to tell a whole text from a
    // shortened one.
    EXPECT_GT(whole.size(), 32);
    EXPECT_EQ(optimizer, whole) << "the list holds the whole value for the export";
    w->aExportProcs->Execute();
    EXPECT_EQ(list, w->tlProcs);
    EXPECT_EQ(count, w->tlProcs->topLevelItemCount());
    EXPECT_EQ(fileName, host + QStringLiteral("_proclist"));
    EXPECT_EQ(caption, QStringLiteral("Export process list from [%1]").arg(host));
    ShellOpeners().ExportTreeList = saved;
}

// A registration behind an SSH tunnel is reached through it, not through its local address.
TEST_F(ServerPropsTest, TunnelledRegistrationIsReachedThroughItsTunnel)
{
    // Keeps the keys of an SSH agent running on the machine out of the login, so the outcome does
    // not depend on who runs the test.
    qunsetenv("SSH_AUTH_SOCK");
    sshfixtures::SshServer sshd;
    sshd.Start(QStringLiteral("host_a"));
    SetSSHPort(sshd.Port());
    SetSSHClientDir(sshd.ClientDir());
    SetSSHTimeout(10);
    SetSSHHostKeyQuestion([](const TSshHostKeyInfo &) { return true; });
    // These settings are shared by the whole process, so they are put back even when an ASSERT
    // leaves the test early. The guard is declared after the server and therefore runs before it
    // is destroyed: open tunnels are given up while their server still exists.
    const auto restore = qScopeGuard([] {
        while (SSHUseCount() > 0)
            DisconnectSSH();
        SetSSHHostKeyQuestion(nullptr);
        SetSSHClientDir(QString());
        SetSSHPort(22);
    });

    TMyDatabase *tunnelled = repository.AddDatabase();
    tunnelled->SetAlias(QStringLiteral("tunnelled"));
    ConfigureRegistration(tunnelled, db.name());
    // The registration's own host and port name the near end of the tunnel, where nothing listens
    // until it is up. The forward host and remote port name the MySQL server as the SSH server
    // reaches it.
    const int localPort = sshfixtures::FreePort();
    tunnelled->SetHost(QStringLiteral("127.0.0.1"));
    tunnelled->SetPort(QString::number(localPort));
    tunnelled->SSHEnabled = true;
    tunnelled->SSHRemoteHost = QStringLiteral("127.0.0.1");
    tunnelled->SSHLogin = sshfixtures::UserName();
    tunnelled->SSHForwardHost = tidewell::test::Server().host;
    tunnelled->SSHRemotePort = int(tidewell::test::Server().port);

    TfmServerProps *w = Open(tunnelled);
    EXPECT_EQ(w->bcbHosts->Text(), Address(tunnelled));
    QTreeWidgetItem *port = RowOf(w->tlVars, 0, QStringLiteral("port"));
    ASSERT_NE(port, nullptr) << "read through the tunnel";
    // The server reports the port it listens on itself, not the local one the window connected to.
    EXPECT_EQ(port->text(1), QString::number(tidewell::test::Server().port));
    EXPECT_EQ(SSHUseCount(), 0) << "the share is given back with the connection";
    EXPECT_FALSE(sshfixtures::Accepts(localPort));

    // A tunnel that cannot be made: no connection at all, the window back on the first entry.
    SetSSHPort(sshfixtures::FreePort());
    MonitorLog log;
    MessageBoxes boxes(mrOk);
    // Goes to the first entry beforehand, so that picking the tunnelled server again is a change
    // of selection and makes the window connect anew.
    w->bcbHosts->SetItemIndex(0);
    w->bcbHosts->SetItemIndex(int(w->bcbHosts->Items().indexOf(Address(tunnelled))));
    EXPECT_EQ(w->bcbHosts->ItemIndex(), 0);
    EXPECT_FALSE(boxes.texts.isEmpty());
    // A missing CONNECT in the log shows that no direct connection to the local address was tried
    // in place of the tunnel.
    EXPECT_FALSE(log.statements.contains(QStringLiteral("CONNECT")));
    EXPECT_EQ(SSHUseCount(), 0);
}

TEST_F(ServerPropsTest, ReopensOnThePageLastShown)
{
    // The guarded pointer turns null when the window frees itself, which is what the wait below
    // looks for.
    QPointer<TfmServerProps> w = Open(database);
    w->Pages->setCurrentWidget(w->tsProc);
    // Taken off the list before closing, since TearDown would otherwise delete a window that is
    // already gone.
    windows.removeOne(w.data());
    w->close();
    ASSERT_TRUE(WaitUntil([&] { return w.isNull(); }, 3000)) << "a closed window is freed";
    TfmServerProps *again = Open(database);
    EXPECT_EQ(again->Pages->currentWidget(), again->tsProc);
    EXPECT_GT(again->tlProcs->topLevelItemCount(), 0) << "the page shown is the one read";
}
