/*
 * Drives the database registration dialog through its own controls and checks what it shows, what
 * it writes into the TMyDatabase it was given, and which hosts end up in the registry. Tests that
 * look at controls hold a form from Open, while tests that need OK, Cancel or a message box run
 * the modal call inside AnswerDialogs and reach the form through fmRegisterDB. The base fixture
 * gives each test its own database list and an emptied data folder. A derived fixture adds a live
 * server and a test database for listing, tunnel, connect and copy checks.
 */
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/Paths.h"
#include "platform/bars/ActionList.h"
#include "shell/RegControls.h"
#include "platform/registry/Registry.h"
#include "shell/RegisterDB.h"
#include "shell/SSHFwd.h"
#include "tests/shell/RegistrationFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/shell/SshServerFixture.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace shellfixtures;
using namespace regfixtures;
using tidewell::test::Server;

namespace {

// History values are named by letter, so index 0 reads "A" and index 7 reads "H". A key that
// cannot be opened gives a marker text, which keeps that case apart from an empty value in a
// failed comparison.
QString HostAt(int Index)
{
    Registry reg;
    if (!reg.openKey(QLatin1String(MRU_HOSTS_KEY), false))
        return QStringLiteral("<no key>");
    return reg.readString(QString(QChar('A' + Index)));
}

// Base for all tests here. gtest builds a new fixture object for each test, so no alias registered
// in one test counts as taken in another.
class RegisterDBTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearProductKey();
        const QString data = Scratch(QStringLiteral("regdb-data"));
        // The folder is emptied first because a history file left by an earlier run would be
        // picked up by the next dialog that opens.
        QDir(data).removeRecursively();
        QDir().mkpath(data);
        // The old value must be read before the next line overwrites it, since TearDown puts it
        // back from here.
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", previousDataHome); }

    QByteArray previousDataHome;

    // Adds an entry that has nothing but an alias, which is enough for the dialog to treat that
    // alias as taken. Tests fill in the other fields themselves when they need them.
    TMyDatabase *Registered(const QString &Alias)
    {
        TMyDatabase *db = databases.Add();
        db->SetAlias(Alias);
        return db;
    }
    // A new registration's dialog, shown and active.
    std::unique_ptr<TfmRegisterDB> Open(TMyDatabase *Db, bool InfoMode = false)
    {
        std::unique_ptr<TfmRegisterDB> form(CreateForm<TfmRegisterDB>());
        form->Prepare(Db, InfoMode);
        form->show();
        // Qt gives keyboard focus only inside the active window, and Type relies on focus changes,
        // so the form must be active before it is handed out. This is an EXPECT because gtest's
        // ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }
    // Replaces a field's text by typing, then moves the focus on.
    static void Type(TfmRegisterDB *Form, QWidget *Field, const QString &Text)
    {
        Field->setFocus();
        QApplication::processEvents();
        // Select all and delete, so the typed text replaces what the field held instead of being
        // added to it.
        QTest::keyClick(Field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Field, Qt::Key_Delete);
        QTest::keyClicks(Field, Text);
        // The alias cases depend on which field was left last, so the focus has to leave Field
        // here. The events are processed at once, so the form has reacted before the next step
        // types anything.
        Form->edUserName->setFocus();
        QApplication::processEvents();
    }

    SettingsScope settings;
    // Must stay declared before registered, which holds its address: members are built in this
    // order and destroyed in reverse, so the list outlives the scope that points at it.
    TMyDatabases databases{PublishedObject{}};
    RegisteredScope registered{&databases};
};

// Each case types a port, then a series of fields, and compares the alias the dialog has composed
// by the end. What matters is the order in which fields are left as well as their final contents.
TEST_F(RegisterDBTest, AliasFollowsNamesUntilTheUserTypesOne)
{
    struct Case {
        const char *what;
        int port;
        QStringList taken;
        // Fields typed in order: "H:" host, "D:" database name, "A:" alias.
        QStringList steps;
        QString alias;
    };
    // Port 3306 never shows up in the alias. With 3307, leaving the database name adds ":3307" but
    // leaving the host does not, so "H:h1, D:shop" gives "shop on h1:3307" and "D:shop, H:h1"
    // gives "shop on h1". Once the port is in the alias, a later change of host to h2 leaves it as
    // it was. A taken alias gets the first free number: with "shop on h1" and "shop on h1(1)"
    // registered, the result is "shop on h1(2)".
    const std::vector<Case> cases = {
        {"name then host", 3306, {}, {"D:shop", "H:h1"}, "shop on h1"},
        {"host then name", 3306, {}, {"H:h1", "D:shop"}, "shop on h1"},
        {"other port, leaving the name", 3307, {}, {"H:h1", "D:shop"}, "shop on h1:3307"},
        {"other port, leaving the host", 3307, {}, {"D:shop", "H:h1"}, "shop on h1"},
        {"other port, host changed later", 3307, {}, {"H:h1", "D:shop", "H:h2"}, "shop on h1:3307"},
        {"host changed later", 3306, {}, {"D:shop", "H:h1", "H:h2"}, "shop on h2"},
        {"name changed later", 3306, {}, {"D:shop", "H:h1", "D:cart"}, "cart on h1"},
        {"taken once", 3306, {"shop on h1"}, {"D:shop", "H:h1"}, "shop on h1(1)"},
        {"taken twice", 3306, {"shop on h1", "shop on h1(1)"}, {"H:h1", "D:shop"}, "shop on h1(2)"},
        {"typed alias kept", 3306, {}, {"A:mine", "D:shop", "H:h1", "H:h2", "D:cart"}, "mine"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Aliases of the previous case would otherwise count as taken. That case's form was
        // destroyed at the end of its round, so no dialog is still open on an entry removed here.
        databases.Clear();
        for (const QString &alias : c.taken)
            Registered(alias);
        TMyDatabase *db = databases.Add();
        auto form = Open(db);
        // The port goes in before the steps, so it is already in place when the first host or name
        // is left.
        Type(form.get(), form->edPort, QString::number(c.port));
        for (const QString &step : c.steps) {
            // The first letter of a step picks the field and mid(2) drops the letter and colon, so
            // "H:h1" types "h1" into the host. The casts give the three control classes one common
            // type, which the conditional expression needs.
            QWidget *field = step.startsWith('H') ? static_cast<QWidget *>(form->cbHost)
                             : step.startsWith('D') ? static_cast<QWidget *>(form->cbDBName)
                                                    : static_cast<QWidget *>(form->edAlias);
            Type(form.get(), field, step.mid(2));
        }
        EXPECT_EQ(form->edAlias->text(), c.alias);
    }
}

// Starts from a complete form, blanks one field at a time and checks which of the two actions is
// still offered.
TEST_F(RegisterDBTest, RegisterNeedsHostPortNameAndAlias)
{
    auto form = Open(databases.Add());
    const auto fill = [&] {
        form->cbHost->setEditText(QStringLiteral("h1"));
        form->edPort->setValue(3306);
        form->cbDBName->setEditText(QStringLiteral("shop"));
        form->edAlias->setText(QStringLiteral("shop on h1"));
    };
    fill();
    EXPECT_TRUE(form->buRegister->isEnabled());
    EXPECT_TRUE(form->aTestConnect->isEnabled());
    // Host, name and alias are blanked with spaces rather than with empty text, so the test also
    // requires that text made of spaces counts as missing.
    const std::vector<std::pair<const char *, std::function<void()>>> blanks = {
        {"host", [&] { form->cbHost->setEditText(QStringLiteral("   ")); }},
        // A spin edit takes its last value back when the focus leaves it empty: blank while typing.
        {"port",
         [&] {
             form->edPort->setFocus();
             QTest::keyClick(form->edPort, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(form->edPort, Qt::Key_Delete);
         }},
        {"name", [&] { form->cbDBName->setEditText(QStringLiteral(" ")); }},
        {"alias", [&] { form->edAlias->setText(QStringLiteral("  ")); }},
    };
    for (const auto &[what, blank] : blanks) {
        SCOPED_TRACE(what);
        // Refilling each round undoes the previous blank, so exactly one field is missing when the
        // buttons are checked.
        fill();
        blank();
        EXPECT_FALSE(form->buRegister->isEnabled());
        // A connection needs host, port and database name but no alias, so testing stays enabled
        // in the "alias" round and is disabled in the other three. The std::string makes this a
        // comparison of text, not of pointers.
        EXPECT_EQ(form->aTestConnect->isEnabled(), std::string(what) == "alias");
    }
}

// Registers an alias that is already in the list, answers the refusal, then corrects the alias in
// the same dialog and registers again.
TEST_F(RegisterDBTest, DuplicateTypedAliasIsRefusedAndTheDialogStaysOpen)
{
    Registered(QStringLiteral("taken"));
    TMyDatabase *db = databases.Add();
    bool stillOpen = false;
    // The handlers answer the dialogs in the order they come up: the form, the refusal box, then
    // the form once more. The result is that of RegisterDBDialog, so ok is true only if the second
    // attempt went through.
    const bool ok = AnswerDialogs(
        {[&](QDialog *) {
             fmRegisterDB->cbHost->setEditText(QStringLiteral("h1"));
             fmRegisterDB->cbDBName->setEditText(QStringLiteral("shop"));
             fmRegisterDB->edAlias->setText(QStringLiteral("taken"));
             ClickLater(fmRegisterDB->buRegister);
         },
         [&](QDialog *Box) {
             EXPECT_TRUE(MessageOf(Box).contains(QStringLiteral("'taken'"))) << MessageOf(Box).toStdString();
             Box->accept();
             // The window system gives the dialog back its activation; offscreen, the test does.
             QMetaObject::invokeMethod(fmRegisterDB, [] { fmRegisterDB->activateWindow(); }, Qt::QueuedConnection);
         },
         [&](QDialog *Form) {
             // Comparing the pointer as well as the visibility shows that the first dialog stayed
             // up, rather than a new one being opened after the refusal.
             stillOpen = Form == fmRegisterDB && Form->isVisible();
             fmRegisterDB->edAlias->setText(QStringLiteral("fresh"));
             ClickLater(fmRegisterDB->buRegister);
         }},
        [&] { return RegisterDBDialog(db); });
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(ok);
    EXPECT_EQ(db->Alias(), QStringLiteral("fresh"));
    EXPECT_EQ(db->GetHost(), QStringLiteral("h1"));
    // The "taken" entry and db: neither the refusal nor the second attempt added or removed an
    // entry.
    EXPECT_EQ(databases.Count(), 2);
}

// Runs the info dialog three times on the same entry. The second run starts from what the first
// left behind and the third from what the second wrote, so the order of the blocks matters.
TEST_F(RegisterDBTest, InfoModeHidesPasswordsAndKeepsThemUnlessTheUserChangesThem)
{
    TMyDatabase *db = Registered(QStringLiteral("shop on h1"));
    db->SetHost(QStringLiteral("h1"));
    db->SetName(QStringLiteral("shop"));
    db->SetLogin(QStringLiteral("admin"));
    db->SetPassword(QStringLiteral("secret"));
    db->SSHLogin = QStringLiteral("tunnel");
    db->SSHPassword = QStringLiteral("sshpw");

    // Untouched: both stored passwords stay.
    QString shown, shownSSH, caption, button;
    EXPECT_TRUE(AnswerDialogs({[&](QDialog *) {
                                   shown = fmRegisterDB->edPassword->text();
                                   shownSSH = fmRegisterDB->edSSHPassword->text();
                                   caption = fmRegisterDB->windowTitle();
                                   button = fmRegisterDB->buRegister->text();
                                   ClickLater(fmRegisterDB->buRegister);
                               }},
                              [&] { return DBRegistrationInfoDialog(db); }));
    // The mask is 25 asterisks whatever the length of the password: "secret" has 6 characters and
    // "sshpw" has 5, yet both fields look the same. The checks below then show that OK does not
    // store the mask itself.
    EXPECT_EQ(shown, QString(25, QLatin1Char('*')));
    EXPECT_EQ(shownSSH, QString(25, QLatin1Char('*')));
    EXPECT_EQ(caption, QStringLiteral("Database Registration Info"));
    EXPECT_EQ(button, QStringLiteral("OK"));
    EXPECT_EQ(db->GetPassword(), QStringLiteral("secret"));
    EXPECT_EQ(db->SSHPassword, QStringLiteral("sshpw"));

    // A changed user name empties the password; so does a changed SSH user name its own.
    EXPECT_TRUE(AnswerDialogs({[&](QDialog *) {
                                   fmRegisterDB->edUserName->setFocus();
                                   // The key is added to the existing text, so "admin" becomes
                                   // "admin2" and counts as an edit by the user.
                                   QTest::keyClicks(fmRegisterDB->edUserName, QStringLiteral("2"));
                                   // Read before OK is clicked, to show that the password empties
                                   // as soon as the user name changes, not when the dialog is
                                   // accepted.
                                   shown = fmRegisterDB->edPassword->text();
                                   // A widget on a hidden page or one that is disabled cannot take
                                   // the focus, so the SSH page is brought up and SSH switched on
                                   // before the login is typed.
                                   fmRegisterDB->Pages->setCurrentWidget(fmRegisterDB->tsSSH);
                                   fmRegisterDB->chSSHEnabled->setChecked(true);
                                   fmRegisterDB->edSSHLogin->setFocus();
                                   QTest::keyClicks(fmRegisterDB->edSSHLogin, QStringLiteral("x"));
                                   ClickLater(fmRegisterDB->buRegister);
                               }},
                              [&] { return DBRegistrationInfoDialog(db); }));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(db->GetLogin(), QStringLiteral("admin2"));
    // Qt treats a null and an empty QString as equal, so this holds for either form of "no
    // password".
    EXPECT_EQ(db->GetPassword(), QString());
    EXPECT_EQ(db->SSHLogin, QStringLiteral("tunnelx"));
    EXPECT_EQ(db->SSHPassword, QString());

    // Cancel changes nothing.
    EXPECT_FALSE(AnswerDialogs({[&](QDialog *) {
                                    fmRegisterDB->cbHost->setEditText(QStringLiteral("elsewhere"));
                                    ClickLater(fmRegisterDB->buCancel);
                                }},
                               [&] { return DBRegistrationInfoDialog(db); }));
    EXPECT_EQ(db->GetHost(), QStringLiteral("h1"));
}

// Writes a history file in the older format, one host per line, and checks that opening a dialog
// imports it and removes the file.
TEST_F(RegisterDBTest, OlderHostHistoryFileMovesIntoTheRegistry)
{
    // The file is named after the running program without its last extension, so here it follows
    // the name of the test binary.
    const QString file = UserDataFolder() + QLatin1Char('/')
                         + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".hst");
    // Opening a QFile for writing does not create missing folders.
    QDir().mkpath(UserDataFolder());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("alpha\nbeta\n");
    // Closing flushes the text to disk, which has to happen before the dialog looks for the file.
    f.close();
    auto form = Open(databases.Add());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(form->cbHost->count(), 2);
    // The order of the lines is kept: the first becomes value "A" and the second value "B".
    EXPECT_EQ(HostAt(0), QStringLiteral("alpha"));
    EXPECT_EQ(HostAt(1), QStringLiteral("beta"));
    // The next dialog reads the registry.
    auto again = Open(databases.Add());
    // The file is already gone at this point, so the second dialog can no longer get "beta" from
    // there.
    EXPECT_EQ(again->cbHost->itemText(1), QStringLiteral("beta"));
}

// ---- against the server ----

class RegisterDBServerTest : public RegisterDBTest
{
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so without a server these
    // tests fail instead of passing unnoticed.
    void SetUp() override
    {
        ASSERT_TRUE(tidewell::test::HaveServer());
        RegisterDBTest::SetUp();
    }
    // Points the form at the test server. The password is a parameter so that callers can provoke
    // a refused login, and edPasswordChange is called directly because the text is set by code and
    // not typed.
    void FillServer(TfmRegisterDB *Form, const QString &Password)
    {
        Form->cbHost->setEditText(Server().host);
        Form->edPort->setValue(int(Server().port));
        Form->edUserName->setText(Server().user);
        Form->edPassword->setText(Password);
        Form->edPasswordChange();
        Form->cbDBName->setEditText(sandbox.name());
    }
    // Opening the drop-down is what makes the dialog fetch the names, so each call asks the server
    // again with the current fields. The popup is closed before the items are read, as they stay
    // in the combo box.
    QStringList ListedNames(TfmRegisterDB *Form)
    {
        Form->cbDBName->showPopup();
        Form->cbDBName->hidePopup();
        QStringList names;
        for (int i = 0; i < Form->cbDBName->count(); ++i)
            names << Form->cbDBName->itemText(i);
        return names;
    }
    tidewell::test::TestDatabase sandbox;
};

TEST_F(RegisterDBServerTest, DatabaseListShowsTheServersDatabases)
{
    auto form = Open(databases.Add());
    FillServer(form.get(), Server().password);
    const QStringList names = ListedNames(form.get());
    EXPECT_TRUE(names.contains(sandbox.name())) << names.join(',').toStdString();
    // Every MySQL server has this system database, so finding it shows that the list came from the
    // server and not just from the name typed into the field.
    EXPECT_TRUE(names.contains(QStringLiteral("mysql")));
    // Filling the list must not replace the name the user had already entered.
    EXPECT_EQ(form->cbDBName->currentText(), sandbox.name());
    EXPECT_FALSE(form->DataB.Connected());

    // A refused login leaves the list empty, without a message.
    FillServer(form.get(), QStringLiteral("wrong password"));
    // The same form listed names a moment ago, so an empty result also shows that the old names
    // are cleared when the login fails.
    EXPECT_TRUE(ListedNames(form.get()).isEmpty());
}

// Reaches the server through a local SSH server and checks after each use that the tunnel has been
// released, on success and on failure.
TEST_F(RegisterDBServerTest, DatabaseListThroughTheTunnelGivesItBack)
{
    sshfixtures::SshServer sshd;
    // Without this variable an SSH client cannot find a running agent, so keys held by the agent
    // of whoever runs the tests play no part.
    qunsetenv("SSH_AUTH_SOCK");
    sshd.Start(QStringLiteral("host_a"));
    SetSSHPort(sshd.Port());
    SetSSHClientDir(sshd.ClientDir());
    SetSSHTimeout(10);
    // Accepts the host key without asking, so no question can hold up the test.
    SetSSHHostKeyQuestion([](const TSshHostKeyInfo &) { return true; });
    const int localPort = sshfixtures::FreePort();

    auto form = Open(databases.Add());
    FillServer(form.get(), Server().password);
    // With SSH on, host and port name the local end of the tunnel, and edRemoteHost and
    // edRemotePort name the MySQL server as seen from the SSH host. FillServer entered the direct
    // address, so it is replaced here.
    form->cbHost->setEditText(QStringLiteral("127.0.0.1"));
    form->edPort->setValue(localPort);
    form->chSSHEnabled->setChecked(true);
    form->edSSHHost->setText(QStringLiteral("127.0.0.1"));
    form->edSSHLogin->setText(sshfixtures::UserName());
    form->edRemoteHost->setText(Server().host);
    form->edRemotePort->setValue(int(Server().port));
    const QStringList names = ListedNames(form.get());
    EXPECT_TRUE(names.contains(sandbox.name())) << names.join(',').toStdString();
    // The listing has to give back the use it took. A count left above zero would keep the tunnel
    // up after the list is done.
    EXPECT_EQ(SSHUseCount(), 0);
    EXPECT_EQ(SSHTunnel(), nullptr);

    // Test Connect through the tunnel gives it back as well.
    const QString shown = BoxShownBy([&] { form->aTestConnect->Execute(); });
    EXPECT_EQ(shown, QStringLiteral("Connected!"));
    EXPECT_EQ(SSHUseCount(), 0);

    // A server the tunnel cannot reach: the box names the local port and where the tunnel goes.
    const int nowhere = sshfixtures::FreePort();
    form->edRemotePort->setValue(nowhere);
    const QString failed = BoxShownBy([&] { form->aTestConnect->Execute(); });
    // %1 is the local port, %2 the server's host and %3 the unreachable port, so the message has
    // to show both ends of the tunnel.
    const QString named = QStringLiteral("Host 127.0.0.1, port %1, through the SSH tunnel of 127.0.0.1 to %2, port %3.")
                              .arg(localPort)
                              .arg(Server().host)
                              .arg(nowhere);
    EXPECT_TRUE(failed.contains(named)) << failed.toStdString();
    EXPECT_EQ(SSHUseCount(), 0);

    // These settings are not tied to the form or the fixture and would carry over into later tests
    // in the same process. 22 is the standard SSH port.
    SetSSHHostKeyQuestion(nullptr);
    SetSSHClientDir(QString());
    SetSSHPort(22);
}

// Runs the connection test once with good values, once with a wrong password and once with a dead
// port, and checks the text and title of the box each time.
TEST_F(RegisterDBServerTest, TestConnectShowsConnectedOrTheServersText)
{
    auto form = Open(databases.Add());
    // A port nothing listens on: the box names the host and port tried.
    const int nowhere = sshfixtures::FreePort();
    const struct {
        QString password;
        int port; // 0: the server's
        QString expected;
        QString title; // a failure is an error, as a real connect shows it
    } cases[] = {{Server().password, 0, QStringLiteral("Connected!"), QStringLiteral("Information")},
                 {QStringLiteral("wrong"), 0, QStringLiteral("Access denied"), QStringLiteral("Error")},
                 {Server().password, nowhere, QStringLiteral("Host %1, port %2.").arg(Server().host).arg(nowhere),
                  QStringLiteral("Error")}};
    for (const auto &c : cases) {
        FillServer(form.get(), c.password);
        // FillServer sets the server's own port every round, so the dead port of one case cannot
        // leak into another, and 0 simply leaves that port in place.
        if (c.port)
            form->edPort->setValue(c.port);
        QString shown, title;
        shellfixtures::AnswerDialogs({[&](QDialog *Box) {
                                         shown = regfixtures::MessageOf(Box);
                                         title = Box->windowTitle();
                                         Box->accept();
                                     }},
                                     [&] { return form->aTestConnect->Execute(), 0; });
        EXPECT_TRUE(shown.contains(c.expected)) << shown.toStdString();
        EXPECT_EQ(title, c.title);
        // Holds after a success too: the test closes its connection instead of leaving the edited
        // entry connected.
        EXPECT_FALSE(form->EditedDatabase()->GetConnected());
    }
}

// Fills one entry, copies it into a new registration through the alias menu, and checks the values
// twice: in the controls while the dialog is open and in db after OK.
TEST_F(RegisterDBServerTest, CopyAliasFromFillsEveryControlAndOkWritesTheCopyBack)
{
    TMyDatabase *other = Registered(QStringLiteral("other"));
    other->SetHost(Server().host);
    other->SetPort(QString::number(Server().port));
    other->SetName(sandbox.name());
    other->SetLogin(Server().user);
    other->SetPassword(Server().password);
    other->SetCharset(etKoi8r);
    other->SetCompress(true);
    other->UseQuotes = false;
    other->AutoConnect = true;
    other->MetaDir = QStringLiteral("/tmp/meta");
    other->HTMLDir = QStringLiteral("/tmp/html");
    other->SQLLog = true;
    other->SQLLogFile = QStringLiteral("/tmp/sql.log");
    other->SSHEnabled = true;
    other->SSHRemoteHost = QStringLiteral("gate");
    other->SSHRemotePort = 3310;
    // A history of eight hosts: the new one goes first and the oldest drops out.
    QStringList hosts;
    // Each added host goes to the front, so adding old7 first and old0 last leaves old0 at "A" and
    // old7 at "H".
    for (int i = 0; i < 8; ++i)
        AddToMRUList(hosts, QStringLiteral("old%1").arg(7 - i), QString::fromLatin1(MRU_HOSTS_KEY));

    TMyDatabase *db = databases.Add();
    QStringList menu;
    EXPECT_TRUE(AnswerDialogs({[&](QDialog *) {
                                   // Called directly to build the menu entries, since the menu
                                   // itself is never opened on screen.
                                   fmRegisterDB->pmAliasesPopup();
                                   for (QAction *a : fmRegisterDB->pmAliases->actions())
                                       menu << a->text();
                                   fmRegisterDB->pmAliases->actions().value(0)->trigger();
                                   EXPECT_EQ(fmRegisterDB->cbCharset->currentText(), QStringLiteral("KOI8-R"));
                                   EXPECT_EQ(fmRegisterDB->edAlias->text(), QStringLiteral("other"));
                                   EXPECT_TRUE(fmRegisterDB->chUseCompress->isChecked());
                                   EXPECT_FALSE(fmRegisterDB->chUseQuotes->isChecked());
                                   // The log file and SSH host fields are enabled because the
                                   // copied entry has SQLLog and SSHEnabled set, so the copy must
                                   // update the state of dependent controls as well as their
                                   // contents.
                                   EXPECT_TRUE(fmRegisterDB->edSQLLog->isEnabled());
                                   EXPECT_TRUE(fmRegisterDB->edSSHHost->isEnabled());
                                   EXPECT_EQ(fmRegisterDB->edSSHHost->text(), QStringLiteral("gate"));
                                   // The copy brings over the alias "other", which is still
                                   // registered. Without a new one, OK would be refused as a
                                   // duplicate.
                                   fmRegisterDB->edAlias->setText(QStringLiteral("copy"));
                                   ClickLater(fmRegisterDB->buRegister);
                               }},
                              [&] { return RegisterDBDialog(db); }));
    // The new entry is in the same list but has no place in its own copy menu, so "other" is the
    // single item.
    EXPECT_EQ(menu, QStringList{QStringLiteral("other")});
    EXPECT_EQ(db->Alias(), QStringLiteral("copy"));
    EXPECT_EQ(db->GetName(), sandbox.name());
    EXPECT_EQ(db->GetPassword(), Server().password);
    EXPECT_EQ(db->GetCharset(), etKoi8r);
    EXPECT_TRUE(db->GetCompress());
    EXPECT_FALSE(db->UseQuotes);
    EXPECT_TRUE(db->AutoConnect);
    EXPECT_EQ(db->MetaDir, QStringLiteral("/tmp/meta"));
    EXPECT_EQ(db->HTMLDir, QStringLiteral("/tmp/html"));
    EXPECT_TRUE(db->SQLLog);
    EXPECT_EQ(db->SQLLogFile, QStringLiteral("/tmp/sql.log"));
    EXPECT_TRUE(db->SSHEnabled);
    EXPECT_EQ(db->SSHRemoteHost, QStringLiteral("gate"));
    EXPECT_EQ(db->SSHRemotePort, 3310);
    // OK puts the server's host first and moves the rest down one: old0 goes from "A" to "B", old6
    // from "G" to "H", and old7 drops out, which keeps the history at eight values.
    EXPECT_EQ(HostAt(0), Server().host);
    EXPECT_EQ(HostAt(1), QStringLiteral("old0"));
    EXPECT_EQ(HostAt(7), QStringLiteral("old6"));
    EXPECT_EQ(ValueNames(QLatin1String(MRU_HOSTS_KEY)).size(), 8);
}

// Edits an entry that is connected and checks that the dialog leaves disconnecting to the function
// passed in by the caller.
TEST_F(RegisterDBServerTest, OkOnAConnectedDatabaseDisconnectsThroughTheCallersStep)
{
    TMyDatabase *db = Registered(QStringLiteral("live"));
    db->SetHost(Server().host);
    db->SetPort(QString::number(Server().port));
    db->SetName(sandbox.name());
    db->SetLogin(Server().user);
    db->SetPassword(Server().password);
    // The rest of the test means nothing without a live connection, so a failure here ends it.
    ASSERT_TRUE(db->Connect());
    int steps = 0;
    bool connectedInStep = false;
    EXPECT_TRUE(AnswerDialogs({[&](QDialog *) {
                                   fmRegisterDB->chKeepAlive->setChecked(false);
                                   ClickLater(fmRegisterDB->buRegister);
                               }},
                              [&] {
                                  return DBRegistrationInfoDialog(db, [&](TMyDatabase *Db) {
                                      ++steps;
                                      // Recorded before Disconnect is called, to show that the
                                      // dialog had not already closed the connection itself.
                                      connectedInStep = Db->GetConnected();
                                      return Db->Disconnect();
                                  });
                              }));
    // The step must run once per OK; a second call would find the entry already disconnected.
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(connectedInStep);
    EXPECT_FALSE(db->GetConnected());
    EXPECT_FALSE(db->KeepAlive);
    // Neither login nor password was edited, so the masked field must not have replaced the stored
    // password.
    EXPECT_EQ(db->GetPassword(), Server().password);
}

} // namespace
