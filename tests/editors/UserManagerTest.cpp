// The User Manager and its account dialog: the boxes' rules without a server; against the test
// server the columns, their stored widths, adding with a hard password (which no log or message
// shows), editing without the password, and a refused delete.
#include "editors/server/NewUserF.h"
#include "editors/server/UserManagerF.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLRepository.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "tests/editors/MessageBoxes.h"
#include "tests/kit/ModalDriver.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using modaldriver::WaitUntil;
using modaldriver::WhileModal;

namespace {

// Logs in through the client library directly, past the program's own connection code, so the
// server alone judges name and password. Any failure gives false, an unreachable server included.
bool CanConnect(const QString &User, const QString &Password)
{
    const tidewell::test::ServerSettings s = tidewell::test::Server();
    MYSQL *m = mysql_init(nullptr);
    // Kept in named variables because the pointers from constData must stay valid during the call
    // below.
    const QByteArray host = s.host.toUtf8(), u = User.toUtf8(), p = Password.toUtf8();
    const bool ok = mysql_real_connect(m, host.constData(), u.constData(), p.constData(), nullptr, s.port, nullptr, 0);
    // The handle from mysql_init has to be closed after a failed connect too.
    mysql_close(m);
    return ok;
}

// The dialog on an account of a list without a server, shown (not modal).
std::unique_ptr<TfmNewUser> ShowDialog(TMyUser *User, bool Edit, bool NewPrivileges)
{
    // Shown without a modal loop, so the test can set boxes and read the results line by line. The
    // caller owns the dialog.
    std::unique_ptr<TfmNewUser> form(CreateForm<TfmNewUser>());
    form->User = User;
    form->SetEditMode(Edit);
    form->SetNewPrivileges(NewPrivileges);
    form->show();
    return form;
}

// Fills the dialog as a user would and presses OK.
void Type(TfmNewUser *Form, const QString &Name, const QString &Host, const QString &Password,
          const QString &Confirm)
{
    // The buttons are left to the caller, which can tick privileges first and then click buOK or
    // buCancel.
    Form->edName->setText(Name);
    Form->edHost->setText(Host);
    // Typed keys are added to what an edit already holds, so it is cleared first. Without that, a
    // second call in the same dialog would turn "one" and "pw" into "onepw".
    for (auto [edit, text] : {std::pair{Form->edPassword, Password}, std::pair{Form->edPasswordConfirm, Confirm}}) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
}

// Gives each test a repository with one registered database on the test server, and opens the
// manager window on it through Open. Accounts that a test creates through the program are named by
// Account, so that TearDown can drop them.
class UserManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shellfixtures::ClearProductKey();
        // The stored column layout of an earlier test would change the columns.
        DeleteRegistryKey(QStringLiteral("\\Software\\Korvane\\Tidewell\\Forms\\Tools\\UserManager"));
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("um"));
        ConfigureRegistration(database, db.name());
        SetRegisteredDatabases(repository.Databases());
    }
    // The window closes while its database is still registered. The registration is then cleared
    // because the repository it points to is destroyed with the fixture.
    void TearDown() override
    {
        CloseWindow();
        // IF EXISTS covers a test that stopped before its account was made.
        for (const QString &name : extraAccounts)
            db.exec(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(name));
        SetRegisteredDatabases(nullptr);
        shellfixtures::ClearProductKey();
    }
    TfmUserManager *Open(TMyDatabase *Database)
    {
        TfmUserManager *w = ShowUserManager(Database);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        // The actions are updated by hand, so a test can read their enabled state at once without
        // waiting for the event loop.
        w->ObjectActions()->UpdateActions();
        return w;
    }
    // Does nothing when no window is open. The wait is needed because the window may outlive
    // close() for a moment, and opening too early could bring back the old window instead of
    // building a new one.
    void CloseWindow()
    {
        if (TfmUserManager *w = UserManagerWindow()) {
            w->close();
            EXPECT_TRUE(WaitUntil([] { return UserManagerWindow() == nullptr; }, 3000));
        }
    }
    // Compares the name in the first column and ignores the host, so the first of several accounts
    // with one name is returned. Null means the account is not listed.
    static QTreeWidgetItem *RowOf(TfmUserManager *W, const QString &Name)
    {
        for (int i = 0; i < W->tlUsers->topLevelItemCount(); ++i)
            if (W->tlUsers->topLevelItem(i)->text(0) == Name)
                return W->tlUsers->topLevelItem(i);
        return nullptr;
    }
    static void Focus(TfmUserManager *W, const QString &Name)
    {
        QTreeWidgetItem *row = RowOf(W, Name);
        // A failure here leaves this helper but not the calling test, which goes on with the old
        // focus.
        ASSERT_NE(row, nullptr) << Name.toStdString();
        W->tlUsers->setCurrentItem(row);
        // What can be edited or deleted depends on the current row, so the actions are updated
        // after the move.
        W->ObjectActions()->UpdateActions();
    }
    // The name is noted for dropping before the account exists. TearDown drops it at host '%', so
    // a test has to create it with that host.
    QString Account(const QString &Suffix)
    {
        extraAccounts << db.name() + Suffix;
        return extraAccounts.last();
    }

    // Members are destroyed in reverse order: the repository goes before the test database its
    // entries name, and the settings scope goes last.
    shellfixtures::SettingsScope settingsScope;
    tidewell::test::TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
    QStringList extraAccounts;
};

} // namespace

// ---- the dialog's rules ---------------------------------------------------------------------------

TEST(UserDialog, AllPrivilegesFollowsTheBoxesAndChecksOnlyEnabledOnes)
{
    // A user list without a database is enough here, since the rules of the boxes need no server.
    TMyUsers users(nullptr);
    TMyUser *user = users.Add();
    auto form = ShowDialog(user, false, false);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Add User"));
    // These privileges belong to the newer set, which the false passed to ShowDialog turns off
    // together with the query limit.
    for (int p = myprShowDatabases; p <= myprReplicationClient; ++p)
        EXPECT_FALSE(form->chPrivs[std::size_t(p)]->isEnabled()) << p;
    EXPECT_FALSE(form->edMaxQueries->isEnabled());

    // Sets the older privileges to On, leaves the grant option alone and gives Except the opposite
    // value. With true and myprFile, all of them are on but File; the default of -1 matches no
    // privilege.
    const auto setClassic = [&](bool On, int Except = -1) {
        for (int p = 0; p <= myprAlter; ++p)
            if (p != myprGrant)
                form->chPrivs[std::size_t(p)]->setChecked(p == Except ? !On : On);
    };
    const struct {
        const char *name;
        bool on;
        int except;
        Qt::CheckState all;
    } cases[] = {
        {"all thirteen", true, -1, Qt::Checked},
        {"one off", true, myprFile, Qt::PartiallyChecked},
        {"one on", false, myprSelect, Qt::PartiallyChecked},
        {"none", false, -1, Qt::Unchecked},
    };
    // Each call writes all thirteen boxes, so nothing from the previous case carries over.
    for (const auto &c : cases) {
        setClassic(c.on, c.except);
        EXPECT_EQ(form->chAllPriv->checkState(), c.all) << c.name;
    }
    form->chGrantPriv->setChecked(true);
    EXPECT_EQ(form->chAllPriv->checkState(), Qt::Unchecked) << "the grant option does not count";

    form->chAllPriv->click();
    EXPECT_EQ(form->chAllPriv->checkState(), Qt::Checked);
    // The loop includes the grant option, which is on because it was ticked above and not because
    // of the click. The newer privileges stay off because they are disabled.
    for (int p = 0; p <= myprReplicationClient; ++p) {
        const bool expected = p <= myprAlter;
        EXPECT_EQ(form->chPrivs[std::size_t(p)]->isChecked(), expected) << "privilege " << p;
    }
    // A box with three states would normally pass through the partial one when clicked; this one
    // has to go straight from checked to unchecked.
    form->chAllPriv->click();
    EXPECT_EQ(form->chAllPriv->checkState(), Qt::Unchecked) << "a click never leaves it grayed";
    EXPECT_TRUE(form->chGrantPriv->isChecked()) << "the grant option is left as it was";
    EXPECT_FALSE(form->chPrivs[myprSelect]->isChecked());

    // With the newer privileges all twenty count.
    auto newer = ShowDialog(users.Add(), false, true);
    // Ticking the thirteen older ones is no longer enough, as the seven newer ones are enabled and
    // still off.
    for (int p = 0; p <= myprAlter; ++p)
        newer->chPrivs[std::size_t(p)]->setChecked(p != myprGrant);
    EXPECT_EQ(newer->chAllPriv->checkState(), Qt::PartiallyChecked);
    // A click on the partly checked box completes the set rather than clearing it.
    newer->chAllPriv->click();
    EXPECT_TRUE(newer->chPrivs[myprReplicationClient]->isChecked());
    EXPECT_TRUE(newer->edMaxConnections->isEnabled());
}

TEST(UserDialog, ConfirmationAndExistingAccountKeepTheDialogOpen)
{
    TMyUsers users(nullptr);
    TMyUser *bob = users.Add();
    bob->SetName(QStringLiteral("bob"));
    bob->SetHost(QStringLiteral("%"));
    // Lies in the same list as bob, which is how the dialog can find that the typed account
    // already exists.
    TMyUser *fresh = users.Add();

    QStringList errors;
    // The first function works on the dialog while the second is still blocked inside it; the
    // result is what the second returns.
    bool accepted = WhileModal<TfmNewUser>(
        [&](TfmNewUser *form) {
            MessageBoxes boxes(mrOk);
            Type(form, QStringLiteral("carol"), QStringLiteral("%"), QStringLiteral("one"), QStringLiteral("two"));
            form->buOK->click();
            EXPECT_TRUE(WaitUntil([&] { return !boxes.texts.isEmpty(); }));
            EXPECT_TRUE(form->isVisible()) << "a mismatch keeps the dialog open";
            // The spaces around the name and host are ignored when looking for an existing
            // account, so this collides with 'bob'@'%'.
            Type(form, QStringLiteral("  bob "), QStringLiteral(" % "), QStringLiteral("pw"), QStringLiteral("pw"));
            form->buOK->click();
            // The texts add up, so the second message is awaited as a count of two.
            EXPECT_TRUE(WaitUntil([&] { return boxes.texts.size() == 2; }));
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->edName->text(), QStringLiteral("  bob ")) << "everything typed stays";
            // Copied out because the collected texts end with this function.
            errors = boxes.texts;
            Type(form, QString(), QString(), QString(), QString());
            form->buOK->click();
        },
        [&] { return AddUserDialog(fresh, true); });
    EXPECT_TRUE(accepted) << "an empty name and host are accepted";
    EXPECT_EQ(errors, (QStringList{QStringLiteral("Password confirmation doesn't match password!"),
                                   QStringLiteral("User 'bob'@'%' already exists!")}));
    EXPECT_EQ(fresh->GetName(), QString());
    EXPECT_EQ(fresh->GetHost(), QString());

    // Cancel leaves the account alone.
    const bool cancelled = WhileModal<TfmNewUser>(
        [](TfmNewUser *form) {
            // The two passwords match and the name is free, so Cancel alone is what keeps the
            // values from being stored.
            Type(form, QStringLiteral("dave"), QStringLiteral("%"), QStringLiteral("x"), QStringLiteral("x"));
            form->buCancel->click();
        },
        [&] { return AddUserDialog(fresh, true); });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(fresh->GetName(), QString());

    // Edit mode: name and host fixed, the placeholder in the password edits; untouched it is not
    // taken for a password.
    const bool edited = WhileModal<TfmNewUser>(
        [](TfmNewUser *form) {
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit User 'bob'@'%'"));
            EXPECT_FALSE(form->edName->isEnabled());
            EXPECT_EQ(form->edPassword->text(), TfmNewUser::PasswordPlaceholder());
            EXPECT_EQ(form->edPassword->echoMode(), QLineEdit::Password);
            form->buOK->click();
        },
        [&] { return EditUserDialog(bob, true); });
    EXPECT_TRUE(edited);
    // Pressing OK with the placeholder still in the edits must not store it, or the account would
    // get the placeholder as its password.
    EXPECT_FALSE(bob->PasswordChanged());
    EXPECT_TRUE(bob->GetPassword().isEmpty());
}

// ---- against the server -------------------------------------------------------------------------

TEST_F(UserManagerTest, ColumnsByServerVersionAndStoredWidths)
{
    TfmUserManager *w = Open(database);
    EXPECT_EQ(w->bcbServers->Text(), FormatHostAndPort(database->GetHost(), database->GetPort()));
    EXPECT_TRUE(w->Host()->GetConnected()) << "it stays connected while a server is chosen";
    ASSERT_EQ(w->tlUsers->columnCount(), TfmUserManager::ColumnCount);
    const auto shown = [w] {
        int n = 0;
        for (int c = 0; c < TfmUserManager::ColumnCount; ++c)
            n += w->tlUsers->isColumnHidden(c) ? 0 : 1;
        return n;
    };
    EXPECT_EQ(shown(), 26) << "a current server has every column";
    // The number packs the version as major, minor and patch, two digits each for the last two:
    // 40007 is 4.0.7. Ten columns depend on the step to 4.0.8, which gives 26 against 16.
    w->ShowVersionColumns(40007);
    EXPECT_EQ(shown(), 16);
    EXPECT_TRUE(w->tlUsers->isColumnHidden(TfmUserManager::FirstNewColumn));
    w->ShowVersionColumns(40008);
    EXPECT_EQ(shown(), 26);

    // The row of the test server's own account: its global privileges as marks.
    const QString login = tidewell::test::Server().user;
    QTreeWidgetItem *row = RowOf(w, login);
    ASSERT_NE(row, nullptr);
    // The column of a privilege is the first privilege column plus the privilege's own number.
    EXPECT_EQ(row->checkState(TfmUserManager::FirstPrivilegeColumn + myprSelect), Qt::Checked);
    // The marks only display the privileges; a click in the list must not change them.
    EXPECT_FALSE(row->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(w->tlUsers->currentItem(), w->tlUsers->topLevelItem(0)) << "the first row focused";

    // "Select" (tag 3) hidden and shown again keeps its width, also across a reopening.
    w->tlUsers->header()->resizeSection(2, 93);
    // Tags count from 1 and columns from 0, so tag 3 is column 2. Each call toggles the column,
    // and hiding sets its width to 0.
    w->ColumnItemClick(3);
    EXPECT_EQ(w->tlUsers->ColumnWidth(2), 0);
    EXPECT_FALSE(w->miColumnItems[2]->isChecked());
    w->ColumnItemClick(3);
    EXPECT_EQ(w->tlUsers->ColumnWidth(2), 93);
    EXPECT_TRUE(w->miColumnItems[2]->isChecked());
    w->miColumnItems[2]->trigger();
    EXPECT_EQ(w->tlUsers->ColumnWidth(2), 0) << "the menu item does the same";

    // Closing stores the layout and opening reads it back, so the window has to be really gone in
    // between.
    CloseWindow();
    w = Open(database);
    EXPECT_EQ(w->tlUsers->ColumnWidth(2), 0);
    EXPECT_FALSE(w->miColumnItems[2]->isChecked());
    EXPECT_TRUE(w->miColumnItems[3]->isChecked());
    // The width from before hiding is kept apart from the current width of 0, which is how the
    // column can return at 93 after a reopening.
    EXPECT_EQ(w->ColumnWidths[2], 93);
    w->ColumnItemClick(3);
    EXPECT_EQ(w->tlUsers->ColumnWidth(2), 93);
}

TEST_F(UserManagerTest, AddedAccountLogsInWithAHardPasswordThatNoLogShows)
{
    const QString logFile = shellfixtures::Scratch(QStringLiteral("user-manager-sql.log"));
    QFile::remove(logFile);
    auto module = std::make_unique<TdmGlobal>();
    SetRegisteredDatabases(repository.Databases());
    settingsScope.settings.SetLogSQLEvents(true);
    settingsScope.settings.SetSQLLogFile(logFile);
    settingsScope.settings.SetMonitorShowTime(false);
    // Holds an apostrophe, a backslash and a percent sign: the first can end an SQL string, the
    // second starts an escape, and the third can be taken for a placeholder when text is
    // formatted.
    const QString password = QStringLiteral("a'b\\c%");
    const QString name = Account(QStringLiteral("_hard"));

    TfmUserManager *w = Open(database);
    MonitorLog log;
    ASSERT_TRUE(w->aAdd->isEnabled());
    // Set up before Execute, which does not return until the dialog is closed.
    modaldriver::OnNextModal<TfmNewUser>([&](TfmNewUser *form) {
        Type(form, name, QStringLiteral("%"), password, password);
        form->chPrivs[myprSelect]->setChecked(true);
        form->buOK->click();
    });
    w->aAdd->Execute();
    EXPECT_TRUE(CanConnect(name, password)) << "the password arrives as typed";
    // Cutting the password at the backslash must not log in, so the whole of it was stored.
    EXPECT_FALSE(CanConnect(name, QStringLiteral("a'b")));
    ASSERT_NE(RowOf(w, name), nullptr);
    EXPECT_EQ(RowOf(w, name)->checkState(TfmUserManager::FirstPrivilegeColumn + myprSelect), Qt::Checked);
    EXPECT_NE(db.scalar(QStringLiteral("SHOW GRANTS FOR '%1'@'%'").arg(name)).indexOf(QLatin1String("GRANT SELECT ON *.*")), -1);

    // A refusal (a name too long for the server) shows the statement, its password masked.
    const QString tooLong = db.name() + QString(300, QLatin1Char('x'));
    QStringList errors;
    {
        MessageBoxes boxes(mrOk);
        modaldriver::OnNextModal<TfmNewUser>([&](TfmNewUser *form) {
            Type(form, tooLong, QStringLiteral("%"), password, password);
            form->buOK->click();
        });
        w->aAdd->Execute();
        errors = boxes.texts;
    }
    // Exactly one message is needed before its text is read here and in the search below.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_NE(errors[0].indexOf(QLatin1String("CREATE USER")), -1) << errors[0].toStdString();
    // The module ends before the file is read, so nothing it writes can come after the check.
    module.reset();

    const QByteArray logged = shellfixtures::ReadFile(logFile);
    // Without this the search below would also pass on an empty log.
    EXPECT_NE(logged.indexOf("CREATE USER"), -1) << "the log is written";
    for (const QString &seen : {log.statements.join(QLatin1Char('\n')), QString::fromUtf8(logged), errors[0]}) {
        // Looks for parts of the password both as typed and with the apostrophe or backslash
        // escaped, since a statement would carry the escaped form.
        for (const char *piece : {"a'b", "a\\'b", "b\\c", "b\\\\c"})
            EXPECT_EQ(seen.indexOf(QLatin1String(piece)), -1) << piece << " in " << seen.left(2000).toStdString();
    }
}

TEST_F(UserManagerTest, EditWithoutThePasswordSendsOnlyTheChange)
{
    TestAccount account(db, "_edit", "pw");
    db.exec(QStringLiteral("GRANT SELECT, INSERT ON *.* TO '%1'@'%'").arg(account.name()));
    TfmUserManager *w = Open(database);
    Focus(w, account.name());
    ASSERT_TRUE(w->aEdit->isEnabled());
    // Begins after the window has loaded, so the statements that filled the list are not counted.
    MonitorLog log;
    modaldriver::OnNextModal<TfmNewUser>([](TfmNewUser *form) {
        EXPECT_TRUE(form->chPrivs[myprInsert]->isChecked());
        EXPECT_EQ(form->chAllPriv->checkState(), Qt::PartiallyChecked);
        // The grant option is the one thing changed; the privileges and the password edits stay as
        // loaded.
        form->chGrantPriv->setChecked(true);
        form->buOK->click();
    });
    w->aEdit->Execute();
    QStringList changes;
    // Keeps the statements that alter an account and drops the reads that go with them. No two
    // prefixes match the same statement, so none is counted twice.
    for (const QString &sql : log.Sent())
        for (const char *change : {"GRANT", "REVOKE", "ALTER USER", "SET PASSWORD", "CREATE USER"})
            if (sql.startsWith(QLatin1String(change)))
                changes << sql;
    ASSERT_EQ(changes.size(), 1) << changes.join(QLatin1Char('\n')).toStdString();
    // USAGE stands for no privilege at all, so the statement adds the grant option without naming
    // SELECT or INSERT again.
    EXPECT_TRUE(changes[0].startsWith(QLatin1String("GRANT USAGE ON *.*"))) << changes[0].toStdString();
    EXPECT_TRUE(changes[0].contains(QLatin1String("WITH GRANT OPTION")));
    EXPECT_TRUE(CanConnect(account.name(), QStringLiteral("pw"))) << "the password is untouched";
    const QString grants = db.scalar(QStringLiteral("SHOW GRANTS FOR '%1'@'%'").arg(account.name()));
    EXPECT_NE(grants.indexOf(QLatin1String("SELECT, INSERT ON *.*")), -1) << grants.toStdString();
    EXPECT_NE(grants.indexOf(QLatin1String("WITH GRANT OPTION")), -1);
    EXPECT_EQ(RowOf(w, account.name())->checkState(TfmUserManager::FirstPrivilegeColumn + myprGrant), Qt::Checked);
}

TEST_F(UserManagerTest, RefusedDeleteKeepsTheAccountAndADeleteDropsIt)
{
    TestAccount limited(db, "_ro", "ro");
    db.exec(QStringLiteral("GRANT SELECT ON *.* TO '%1'@'%'").arg(limited.name()));
    TestAccount victim(db, "_victim", "v");
    // A second registration of the same server that logs in as the limited account: it can read
    // the accounts but has no right to drop one.
    TMyDatabase *readOnly = repository.AddDatabase();
    readOnly->SetAlias(QStringLiteral("um_ro"));
    ConfigureRegistration(readOnly, db.name());
    readOnly->SetLogin(limited.name());
    readOnly->SetPassword(limited.password());

    TfmUserManager *w = Open(readOnly);
    ASSERT_TRUE(w->Host()->GetConnected());
    Focus(w, victim.name());
    {
        // Yes answers the question, and the same answer closes the error message that follows it.
        MessageBoxes boxes(mrYes);
        w->aDelete->Execute();
        // First the question, then the server's refusal with the statement.
        ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(boxes.texts[0], QStringLiteral("Do you really want to delete the user '%1'@'%'?").arg(victim.name()));
        EXPECT_NE(boxes.texts[1].indexOf(QLatin1String("DROP USER")), -1) << boxes.texts[1].toStdString();
    }
    EXPECT_NE(RowOf(w, victim.name()), nullptr) << "the account stays listed";
    EXPECT_TRUE(CanConnect(victim.name(), QStringLiteral("v")));

    // Answered No, nothing happens; answered Yes with the rights, the account goes.
    w->SetDatabase(database);
    Focus(w, victim.name());
    {
        MessageBoxes boxes(mrNo);
        w->aDelete->Execute();
        // The question is the only message: after No, nothing is sent that could fail.
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Do you really want to delete the user '%1'@'%'?").arg(victim.name())});
    }
    EXPECT_TRUE(CanConnect(victim.name(), QStringLiteral("v")));
    Focus(w, victim.name());
    {
        MessageBoxes boxes(mrYes);
        w->aDelete->Execute();
        // One text means that the question was asked and no error followed.
        EXPECT_EQ(boxes.texts.size(), 1);
    }
    EXPECT_EQ(RowOf(w, victim.name()), nullptr);
    EXPECT_FALSE(CanConnect(victim.name(), QStringLiteral("v")));
}

TEST_F(UserManagerTest, ClosingTellsTheExplorerAndAnotherServerAsks)
{
    QList<std::tuple<QString, int, int>> notices;
    // The handler writes into a local list, so it is taken off again before the test ends.
    SetExplorerSyncHandler([&](const QString &Name, int Type, int Kind) { notices << std::tuple{Name, Type, Kind}; });
    int asked = 0;
    // Returning false stands for a user who cancels the login; the counter shows how often the
    // dialog was asked for.
    LoginDialogScope prompt([&](const QString &, QString &, QString &) {
        ++asked;
        return false;
    });
    TMyDatabase *other = repository.AddDatabase();
    other->SetAlias(QStringLiteral("um_other"));
    ConfigureRegistration(other, db.name());
    // Another port gives this entry its own text in the server box, by which it is chosen below.
    other->SetPort(QString::number(tidewell::test::Server().port + 1));

    TfmUserManager *w = Open(database);
    EXPECT_EQ(asked, 0);
    // The call returns the window already open, but without a database, so the box goes back to
    // its first entry and the connection is closed.
    EXPECT_EQ(ShowUserManager(nullptr), w) << "one window at a time";
    EXPECT_EQ(w->bcbServers->ItemIndex(), 0);
    EXPECT_FALSE(w->Host()->GetConnected());
    w->bcbServers->SetItemIndex(int(w->bcbServers->Items().indexOf(FormatHostAndPort(other->GetHost(), other->GetPort()))));
    EXPECT_EQ(asked, 1);
    // After the cancelled login the box is back on the first entry, with no accounts listed and
    // adding and editing disabled.
    EXPECT_EQ(w->bcbServers->ItemIndex(), 0);
    EXPECT_EQ(w->tlUsers->topLevelItemCount(), 0);
    w->ObjectActions()->UpdateActions();
    EXPECT_FALSE(w->aAdd->isEnabled());
    EXPECT_FALSE(w->aEdit->isEnabled());

    CloseWindow();
    SetExplorerSyncHandler({});
    // A single notice in all: switching servers and the cancelled login send none.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], std::tuple(QString(), 6, 5));
}
