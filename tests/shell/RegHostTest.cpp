/*
 * Drives the wizard that registers the databases of a host, and the question asked when an alias
 * is already taken. The wizard has three steps, numbered from 0: connection settings, choice of
 * databases, and a table with one row of options for each chosen database. The first tests fill
 * the choice by hand and need no server. They check how rows are built and kept, how the edits
 * write to the selected rows, and when the buttons are enabled. The server tests count the
 * database queries sent, and the last tests run the alias question through scripted answers.
 */
#include "kit/MyDualList.h"
#include "kit/SoExpertTree.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/db/DbMonitor.h"
#include "platform/registry/Registry.h"
#include "shell/AliasQuestF.h"
#include "shell/RegControls.h"
#include "shell/RegHostF.h"
#include "shell/SSHFwd.h"
#include "tests/shell/RegistrationFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace shellfixtures;
using namespace regfixtures;
using tidewell::test::Server;

namespace {

// All columns of a row as one list, so a test can compare the whole row and notice a change in a
// column it did not mean to touch.
QStringList Row(const QTreeWidgetItem *Item)
{
    QStringList values;
    for (int i = 0; i < HostRow::Count; ++i)
        values << Item->text(i);
    return values;
}

class RegHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearProductKey();
        wizard.reset(CreateForm<TfmRegisterHost>());
        wizard->show();
        // Several tests type keys and move the focus, which works only in an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
    }
    // The options step with rows for the given databases, chosen without a server.
    void RowsFor(const QStringList &Names)
    {
        // Names go into the left list, AddItems(true) moves them all to the chosen side, and
        // FinishBClick jumps from the first step to the options while building the rows. A failed
        // ASSERT in here ends only this helper, and the calling test goes on.
        wizard->cbHost->setEditText(QStringLiteral("h1"));
        for (const QString &name : Names)
            wizard->dlDatabases->AddLeftItem(name, 0);
        wizard->dlDatabases->AddItems(true);
        wizard->FinishBClick();
        ASSERT_EQ(wizard->pcWizard->currentIndex(), 2);
        ASSERT_EQ(wizard->tlDatabases->topLevelItemCount(), Names.size());
    }
    QTreeWidgetItem *RowAt(int Index) { return wizard->tlDatabases->topLevelItem(Index); }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // wizard goes first, then the scope that holds a pointer to databases, then databases itself.
    SettingsScope settings;
    TMyDatabases databases{PublishedObject{}};
    RegisteredScope registered{&databases};
    std::unique_ptr<TfmRegisterHost> wizard;
};

TEST_F(RegHostTest, RowsStartWithTheirDefaultsAndSurviveGoingBack)
{
    wizard->edPort->setValue(3307);
    RowsFor({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")});
    // The names were given as b, a, c, but the rows are sorted, so row 0 is a. The changed port
    // becomes part of the default alias. The tests that leave the port alone get "a on h1".
    EXPECT_EQ(Row(RowAt(0)), (QStringList{"a", "a on h1:3307", "NONE", "No", "", "", "No", "", "No", "", "No", "No",
                                          "No", "", ""}));
    EXPECT_EQ(wizard->tlDatabases->currentItem(), RowAt(0));
    EXPECT_EQ(wizard->edAlias->text(), QStringLiteral("a on h1:3307"));
    // The tree of steps beside the pages has to follow a jump that skips step 1.
    EXPECT_EQ(wizard->ExpertTree->ItemIndex(), 2);

    // An edited row stays while its database stays chosen; a removed database loses its row.
    RowAt(1)->setText(HostRow::ExportDir, QStringLiteral("/exp"));
    wizard->dlDatabases->RemoveItemByText(QStringLiteral("c"));
    wizard->FinishBClick();
    wizard->pcWizardChanging(2);
    // Rows a and b are left. Row 1 is b, the edited one, so its directory shows that rows are kept
    // and not built anew.
    ASSERT_EQ(wizard->tlDatabases->topLevelItemCount(), 2);
    EXPECT_EQ(RowAt(1)->text(HostRow::ExportDir), QStringLiteral("/exp"));
}

TEST_F(RegHostTest, AChangeWritesEverySelectedRowAndGrayedBoxesWriteNothing)
{
    RowsFor({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    for (int i = 0; i < 3; ++i)
        RowAt(i)->setSelected(true);
    // An alias belongs to one registration, so with three rows selected the edit is empty and
    // locked, while options that can be shared stay editable.
    EXPECT_FALSE(wizard->edAlias->isEnabled());
    EXPECT_TRUE(wizard->edAlias->text().isEmpty());
    EXPECT_TRUE(wizard->chUseSSL->isEnabled());

    // The check box must be on the visible page to receive the click below.
    wizard->pcOptions->setCurrentIndex(0);
    QTest::mouseClick(wizard->chUseSSL, Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RowAt(i)->text(HostRow::SSL), QStringLiteral("Yes")) << i;
    EXPECT_EQ(RowAt(3)->text(HostRow::SSL), QStringLiteral("No"));
    // Only the column of the changed control is written, not all the controls on the page.
    EXPECT_EQ(RowAt(0)->text(HostRow::Compress), QStringLiteral("No"));

    // The grayed state stands for no single value, so it must not reach the rows as Yes or No.
    wizard->chUseCompress->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(RowAt(0)->text(HostRow::Compress), QStringLiteral("No"));

    wizard->cbCharset->setCurrentText(QStringLiteral("CP1251"));
    EXPECT_EQ(RowAt(2)->text(HostRow::Charset), QStringLiteral("CP1251"));
    EXPECT_EQ(RowAt(3)->text(HostRow::Charset), QStringLiteral("NONE"));

    // One row alone: its alias can be written.
    wizard->tlDatabases->clearSelection();
    // Row b alone now fills the controls. Its SSL box is checked because the click above wrote Yes
    // to it along with rows a and c.
    wizard->tlDatabases->setCurrentItem(RowAt(1));
    EXPECT_TRUE(wizard->edAlias->isEnabled());
    EXPECT_EQ(wizard->edAlias->text(), QStringLiteral("b on h1"));
    EXPECT_TRUE(wizard->chUseSSL->isChecked());
    wizard->edAlias->setFocus();
    QTest::keyClicks(wizard->edAlias, QStringLiteral("2"));
    // Leaving the edit ends the input before the row is read. The typed 2 went to the end of "b on
    // h1", hence "b on h12".
    wizard->tlDatabases->setFocus();
    EXPECT_EQ(RowAt(1)->text(HostRow::Alias), QStringLiteral("b on h12"));
    EXPECT_EQ(RowAt(0)->text(HostRow::Alias), QStringLiteral("a on h1"));
}

TEST_F(RegHostTest, EscapeAndEnterInTheImportDirectoryEdit)
{
    RowsFor({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    RowAt(0)->setText(HostRow::ImportDir, QStringLiteral("/in/a"));
    RowAt(1)->setText(HostRow::ImportDir, QStringLiteral("/in/b"));
    wizard->tlDatabases->setCurrentItem(RowAt(0));
    // Two rows with different directories are selected. The edit shows the one of the current row,
    // which is row 0.
    RowAt(1)->setSelected(true);
    ASSERT_EQ(wizard->edImportDir->text(), QStringLiteral("/in/a"));
    // Copies taken before the edits, to show later that row 2 is untouched and that row 0 changes
    // in one column only.
    const QStringList third = Row(RowAt(2));
    const QStringList first = Row(RowAt(0));

    wizard->pcOptions->setCurrentIndex(1);
    wizard->edImportDir->setFocus();
    QTest::keyClicks(wizard->edImportDir, QStringLiteral("/x"));
    // Escape normally closes a dialog. In this edit it must only take back the typing, so the old
    // text returns and the wizard stays open.
    QTest::keyClick(wizard->edImportDir, Qt::Key_Escape);
    EXPECT_EQ(wizard->edImportDir->text(), QStringLiteral("/in/a"));
    EXPECT_TRUE(wizard->isVisible());

    wizard->edImportDir->setText(QStringLiteral("/new"));
    // Enter in a dialog normally presses the default button. Here it must write the directory to
    // both selected rows and leave the wizard on the options step.
    QTest::keyClick(wizard->edImportDir, Qt::Key_Return);
    EXPECT_EQ(RowAt(0)->text(HostRow::ImportDir), QStringLiteral("/new"));
    EXPECT_EQ(RowAt(1)->text(HostRow::ImportDir), QStringLiteral("/new"));
    EXPECT_EQ(Row(RowAt(2)), third);
    QStringList changed = first;
    changed[HostRow::ImportDir] = QStringLiteral("/new");
    EXPECT_EQ(Row(RowAt(0)), changed);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->pcWizard->currentIndex(), 2);
}

TEST_F(RegHostTest, NextAndRegisterFollowTheChosenDatabases)
{
    EXPECT_FALSE(wizard->buNext->isEnabled());
    // A space alone does not count as a host name, so Next stays disabled until a letter follows.
    QTest::keyClicks(wizard->cbHost, QStringLiteral(" "));
    EXPECT_FALSE(wizard->buNext->isEnabled());
    QTest::keyClicks(wizard->cbHost, QStringLiteral("h"));
    EXPECT_TRUE(wizard->buNext->isEnabled());
    EXPECT_FALSE(wizard->buFinish->isEnabled());

    wizard->dlDatabases->AddLeftItem(QStringLiteral("a"), 0);
    wizard->dlDatabases->AddLeftItem(QStringLiteral("b"), 0);
    wizard->dlDatabases->AddItems(true);
    EXPECT_TRUE(wizard->buFinish->isEnabled());
    // One of two chosen databases is left, which is enough for both buttons. Removing that one as
    // well disables both, although the host is still filled in.
    wizard->dlDatabases->RemoveItemByText(QStringLiteral("a"));
    EXPECT_TRUE(wizard->buNext->isEnabled());
    EXPECT_TRUE(wizard->buFinish->isEnabled());
    wizard->dlDatabases->RemoveItemByText(QStringLiteral("b"));
    EXPECT_FALSE(wizard->buNext->isEnabled());
    EXPECT_FALSE(wizard->buFinish->isEnabled());
}

// ---- against the server ----

class RegHostServerTest : public RegHostTest
{
protected:
    void SetUp() override
    {
        // Comes before the wizard is created, so without a server the test fails at once instead
        // of in the middle of a step.
        ASSERT_TRUE(tidewell::test::HaveServer());
        RegHostTest::SetUp();
        // Counts the statements that list the databases, which is how the tests see whether the
        // wizard asked the server again. The callback holds this fixture's address, so TearDown
        // has to unsubscribe it before the fixture is gone.
        monitor = DbMonitor::Instance().Subscribe([this](const DbMonitorEvent &E) {
            if (E.Sql.startsWith(QStringLiteral("SHOW DATABASES")))
                ++shows;
        });
        wizard->cbHost->setEditText(Server().host);
        wizard->edPort->setValue(int(Server().port));
        wizard->edLogin->setText(Server().user);
        wizard->edPassword->setText(Server().password);
    }
    void TearDown() override { DbMonitor::Instance().Unsubscribe(monitor); }
    QStringList Available() const
    {
        // The left list holds the databases that are offered but not chosen yet.
        QStringList names;
        for (int i = 0; i < wizard->dlDatabases->LeftList()->topLevelItemCount(); ++i)
            names << wizard->dlDatabases->LeftList()->topLevelItem(i)->text(0);
        return names;
    }

    tidewell::test::TestDatabase sandbox;
    int monitor = 0;
    int shows = 0;
};

TEST_F(RegHostServerTest, TheDatabasesStepAsksTheServerOncePerSettingsAndFinishRegistersTheRows)
{
    QTest::mouseClick(wizard->buNext, Qt::LeftButton);
    ASSERT_EQ(wizard->pcWizard->currentIndex(), 1);
    EXPECT_TRUE(Available().contains(sandbox.name()));
    EXPECT_FALSE(wizard->buNext->isEnabled());
    EXPECT_EQ(shows, 1);

    // Chosen before going back, so the return to this step can show that an unchanged connection
    // neither sends a second query nor loses the choice.
    wizard->dlDatabases->AddItemByText(sandbox.name());
    QTest::mouseClick(wizard->buBack, Qt::LeftButton);
    ASSERT_EQ(wizard->pcWizard->currentIndex(), 0);
    QTest::mouseClick(wizard->buNext, Qt::LeftButton);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(wizard->dlDatabases->RightList()->topLevelItemCount(), 1);
    EXPECT_TRUE(wizard->buNext->isEnabled());

    // Changed settings load again; a refused login keeps the wizard where it is.
    QTest::mouseClick(wizard->buBack, Qt::LeftButton);
    // Any changed setting makes the loaded list out of date, so Next connects again and fails. The
    // query count stays at 1, because the login is refused before a query can be sent.
    wizard->edPassword->setText(QStringLiteral("wrong"));
    const QString error = BoxShownBy([&] { QTest::mouseClick(wizard->buNext, Qt::LeftButton); });
    EXPECT_TRUE(error.contains(QStringLiteral("Access denied"))) << error.toStdString();
    EXPECT_EQ(wizard->pcWizard->currentIndex(), 0);
    EXPECT_EQ(wizard->ExpertTree->ItemIndex(), 0);
    EXPECT_EQ(shows, 1);
    wizard->edPassword->setText(Server().password);
    QTest::mouseClick(wizard->buNext, Qt::LeftButton);
    // These are the settings of the first load, yet the list is read again: the failed attempt in
    // between means the earlier list no longer counts.
    EXPECT_EQ(shows, 2);
    // The connection is needed only for reading the list and must not stay open afterwards.
    EXPECT_FALSE(wizard->Database.Connected());

    // Register from the Databases step builds the rows first and puts the host into the history.
    wizard->dlDatabases->AddItemByText(sandbox.name());
    // SetUp showed the wizard without a modal loop. It is hidden first so that ShowModal can show
    // it again as a modal window.
    wizard->hide();
    const int result = AnswerDialogs({[&](QDialog *) { ClickLater(wizard->buFinish); }},
                                     [&] { return wizard->ShowModal(); });
    EXPECT_EQ(result, mrOk);
    // The options step was never opened in this run, so the row must have been built by the
    // Register button itself.
    ASSERT_EQ(wizard->tlDatabases->topLevelItemCount(), 1);
    EXPECT_EQ(wizard->tlDatabases->topLevelItem(0)->text(HostRow::Alias),
              sandbox.name() + QStringLiteral(" on ") + Server().host + QStringLiteral(":") + QString::number(Server().port));
    Registry reg;
    ASSERT_TRUE(reg.openKey(QLatin1String(MRU_HOSTS_KEY), false));
    EXPECT_EQ(reg.readString(QStringLiteral("A")), Server().host);
}

TEST_F(RegHostServerTest, ASecondTunnelWithOtherSettingsIsRefusedBeforeAnyConnection)
{
    TMyDatabase *db = databases.Add();
    db->SetAlias(QStringLiteral("via tunnel"));
    db->SetHost(Server().host);
    db->SetPort(QString::number(Server().port));
    db->SetLogin(Server().user);
    db->SetPassword(Server().password);
    ASSERT_TRUE(db->Connect());
    // Set only after a plain connection was made. The open registration then looks as if it ran
    // through gate-a, and the test needs no SSH server.
    db->SSHEnabled = true;
    db->SSHRemoteHost = QStringLiteral("gate-a");

    wizard->chSSHEnabled->setChecked(true);
    wizard->edSSHHost->setText(QStringLiteral("gate-b"));
    const QString error = BoxShownBy([&] { QTest::mouseClick(wizard->buNext, Qt::LeftButton); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Can't connect to several SSH hosts at once."))) << error.toStdString();
    EXPECT_EQ(wizard->pcWizard->currentIndex(), 0);
    // No query and no tunnel in use: the conflict between gate-a and gate-b is found before the
    // wizard connects anywhere.
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(SSHUseCount(), 0);
    db->Disconnect();
}

// ---- the alias question ----

TEST(AliasQuestionTest, AnswersGiveActionAndAlias)
{
    using Step = std::function<void(QDialog *)>;
    // A question answered once is not answered again while its answer runs (a nested box may close
    // before the question does).
    const auto press = [](const char *Name) {
        return Step([Name](QDialog *D) {
            // Marks the question as answered. The filter passed to AnswerDialogs below skips
            // marked dialogs, so the next step goes to the nested box.
            D->setProperty("answered", true);
            ClickLater(D->findChild<QPushButton *>(QLatin1String(Name)));
        });
    };
    const auto answer = [](const char *Name) {
        // For a nested box, which closes with this one click and therefore needs no mark.
        return Step([Name](QDialog *D) {
            auto *b = D->findChild<QAbstractButton *>(QLatin1String(Name));
            ASSERT_NE(b, nullptr) << Name;
            ClickLater(b);
        });
    };
    const auto typeAlias = [](const QString &Text, const char *Button) {
        return Step([Text, Button](QDialog *D) {
            auto *edit = D->findChild<QLineEdit *>(QStringLiteral("Edit"));
            ASSERT_NE(edit, nullptr);
            edit->setText(Text);
            ClickLater(D->findChild<QAbstractButton *>(QLatin1String(Button)));
        });
    };
    // The question comes back after a nested dialog closed; offscreen it must be activated again.
    const auto backToQuestion = [](Step Inner) {
        // Runs the inner step, then waits 50 ms for the nested dialog to close. If the question is
        // the active modal window by then, its mark is cleared so that the next step can answer it
        // a second time. With any other window active the cast gives null and nothing happens.
        return Step([Inner](QDialog *D) {
            Inner(D);
            QTimer::singleShot(50, qApp, [] {
                if (auto *q = qobject_cast<TfmAliasAction *>(QApplication::activeModalWidget())) {
                    q->setProperty("answered", false);
                    q->activateWindow();
                }
            });
        });
    };
    const auto escape = Step([](QDialog *D) {
        // Queued, so the key arrives after the step has returned and not inside it. D is the
        // context object, so the call is dropped if the dialog is deleted first.
        QMetaObject::invokeMethod(D, [D] { QTest::keyClick(D, Qt::Key_Escape); }, Qt::QueuedConnection);
    });
    // action and alias are the expected outcome. askForAll makes Replace and Skip ask a second
    // question, whether the answer is for all.
    struct Case {
        const char *what;
        bool askForAll;
        std::vector<Step> steps;
        int action;
        QString alias;
    };
    // With askForAll, Yes to the second question gives aaReplaceAll or aaSkipAll, and No gives the
    // plain action. Only a confirmed rename changes the alias: "db3" is typed but cancelled, so
    // "db" stays.
    const std::vector<Case> cases = {
        {"replace", false, {press("buReplace")}, aaReplace, "db"},
        {"replace, all: yes", true, {press("buReplace"), answer("Yes")}, aaReplaceAll, "db"},
        {"replace, all: no", true, {press("buReplace"), answer("No")}, aaReplace, "db"},
        {"skip", false, {press("buSkip")}, aaSkip, "db"},
        {"skip, all: yes", true, {press("buSkip"), answer("Yes")}, aaSkipAll, "db"},
        {"skip, all: no", true, {press("buSkip"), answer("No")}, aaSkip, "db"},
        {"rename", false, {press("buRename"), typeAlias("db2", "OK")}, aaRename, "db2"},
        {"rename cancelled, then abort",
         false,
         {press("buRename"), backToQuestion(typeAlias("db3", "Cancel")), press("buAbort")},
         aaAbort,
         "db"},
        {"abort", false, {press("buAbort")}, aaAbort, "db"},
        {"escape", true, {escape}, aaAbort, "db"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Passed by reference and changed by a rename, so each case starts with a new "db".
        QString alias = QStringLiteral("db");
        const int action = AnswerDialogs(c.steps, [&] { return ShowAliasActionDialog(alias, c.askForAll); },
                                         [](QDialog *D) { return !D->property("answered").toBool(); });
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(alias, c.alias);
    }
}

TEST(AliasQuestionTest, MessageNamesTheAlias)
{
    QString alias = QStringLiteral("shop on h1");
    QString text;
    AnswerDialogs({[&](QDialog *D) {
                      // The text is copied while the dialog is open, since its label may be gone
                      // once the call returns.
                      text = D->findChild<QLabel *>(QStringLiteral("laMessage"))->text();
                      ClickLater(D->findChild<QPushButton *>(QStringLiteral("buSkip")));
                  }},
                  [&] { return ShowAliasActionDialog(alias, false); });
    EXPECT_TRUE(text.contains(QStringLiteral("Database with alias 'shop on h1' is already registered.")))
        << text.toStdString();
}

} // namespace
