// Every command that closes a database's windows does so before it changes anything: with a table
// window holding a row edited and not posted, the window asks first, and the command goes on only
// on Yes or No. Cancel keeps everything as it was: the window and its edit, the connection, the
// registration in the list, the settings store and the tree, the database on the server.
#include "tests/app/UnpostedEditFixture.h"

#include "shell/RegisterDB.h"
#include "tests/shell/RegistrationFixtures.h"

#include <QCheckBox>

namespace {

using namespace unpostedfixtures;

enum class Way { Disconnect, Unregister, DropDatabase, UnregisterHost, Properties, MainWindow };

using ClosingCase = AnsweredCase<Way>;

// What the command leaves once the windows went: the registration kept (and connected again
// where the command reconnects), the registration gone, the database gone from the server, the
// program ended.
struct Outcome {
    bool registered;
    bool databaseOnServer;
    bool programRuns;
};

Outcome outcomeOf(Way W)
{
    switch (W) {
    case Way::Disconnect:
    case Way::Properties:
        return {true, true, true};
    case Way::Unregister:
    case Way::UnregisterHost:
        return {false, true, true};
    case Way::DropDatabase:
        return {false, false, true};
    case Way::MainWindow:
        return {true, true, false};
    }
    return {};
}

class DatabaseWindowsClosingTest : public UnpostedEditFixture, public ::testing::WithParamInterface<ClosingCase>
{
protected:
    static const QString &alias()
    {
        static const QString name = QStringLiteral("Sample shop");
        return name;
    }
    bool databaseOnServer()
    {
        return m_db.scalar(QStringLiteral("SHOW DATABASES LIKE '%1'").arg(m_db.name())) == m_db.name();
    }
};

} // namespace

TEST_P(DatabaseWindowsClosingTest, TheWindowIsAskedBeforeTheCommandChangesAnything)
{
    const ClosingCase &c = GetParam();
    const Outcome done = outcomeOf(c.way);
    TfmDBExplorer::StoreRegistrations();
    ASSERT_TRUE(shellfixtures::StoredAliases().contains(alias()));
    const bool keepAlive = m_database->KeepAlive;

    QPointer<TfmTableView> w = editUnposted(QStringLiteral("77"));
    ASSERT_TRUE(w);
    m_asked.clear();
    m_answer = c.answer;

    // What stood when the window asked: nothing may be gone yet.
    struct {
        bool asked = false, stored = false, registered = false, inTree = false, onServer = false, connected = false;
    } atQuestion;
    OnMessage = [&](const QString &Text) {
        if (!isPostQuestion(Text) || atQuestion.asked)
            return;
        atQuestion = {true,
                      shellfixtures::StoredAliases().contains(alias()),
                      RegisteredDatabases()->FindByAlias(alias()) == m_database,
                      treeHolds(alias()),
                      databaseOnServer(),
                      m_database->GetConnected()};
    };

    MonitorLog monitor;
    int registrationDialogs = 0;
    OnDialog = [&](QDialog *Dialog) {
        if (Dialog != fmRegisterDB)
            return false;
        // First the changed registration's OK; when the window's question was answered and the
        // dialog went back to waiting (its OK refused: the window kept), its Cancel.
        if (registrationDialogs == 0) {
            ++registrationDialogs;
            fmRegisterDB->chKeepAlive->setChecked(!keepAlive);
            regfixtures::ClickLater(fmRegisterDB->buRegister);
        } else if (registrationDialogs == 1 && atQuestion.asked && fmRegisterDB->ModalResult() == mrNone) {
            ++registrationDialogs;
            Dialog->reject();
        }
        return true;
    };
    TExplorerNode *node = m_explorer->FindDatabaseNode(m_explorer->tlObjects, m_database);
    ASSERT_TRUE(node);
    m_explorer->SetCurrentTree(m_explorer->tlObjects);
    m_explorer->tlObjects->FocusNode(node);
    bool mainClosed = false;
    switch (c.way) {
    case Way::Disconnect:
        m_explorer->DisconnectDatabase(m_database);
        break;
    case Way::Unregister:
        m_explorer->UnregisterDatabase(m_database, true);
        break;
    case Way::DropDatabase:
        fmMain->DropDatabase();
        break;
    case Way::UnregisterHost:
        m_explorer->aUnregisterHostExecute();
        break;
    case Way::Properties:
        m_explorer->aRegistrationInfoExecute();
        break;
    case Way::MainWindow:
        mainClosed = fmMain->close();
        break;
    }
    settleClosed();
    OnDialog = nullptr;
    // The main window's commands update at idle, reading the current database: a freed one
    // would be read here.
    QTest::qWait(50);

    const bool kept = c.answer == mrCancel;
    ASSERT_TRUE(atQuestion.asked) << m_asked.join('|').toStdString();
    EXPECT_EQ(std::count_if(m_asked.begin(), m_asked.end(), isPostQuestion), 1) << m_asked.join('|').toStdString();
    EXPECT_TRUE(atQuestion.stored && atQuestion.registered && atQuestion.inTree && atQuestion.onServer
                && atQuestion.connected)
        << "asked after something was removed: stored " << atQuestion.stored << ", registered "
        << atQuestion.registered << ", in the tree " << atQuestion.inTree << ", on the server "
        << atQuestion.onServer << ", connected " << atQuestion.connected;

    // The server's row.
    const QStringList sent = monitor.Sent();
    const auto update = std::find_if(sent.begin(), sent.end(), [](const QString &Sql) {
        return Sql.startsWith(QLatin1String("UPDATE")) && Sql.contains(QLatin1String("77"));
    });
    const auto drop = std::find_if(sent.begin(), sent.end(),
                                   [](const QString &Sql) { return Sql.startsWith(QLatin1String("DROP DATABASE")); });
    EXPECT_EQ(update != sent.end(), c.answer == mrYes) << sent.join('\n').toStdString();
    EXPECT_EQ(drop != sent.end(), c.way == Way::DropDatabase && !kept);
    if (update != sent.end() && drop != sent.end()) {
        EXPECT_LT(update - sent.begin(), drop - sent.begin()) << "the posted row went in before the drop";
    }
    const bool onServer = kept || done.databaseOnServer;
    EXPECT_EQ(databaseOnServer(), onServer);
    if (onServer) {
        EXPECT_EQ(customerOfFirstOrder(), c.answer == mrYes ? "77" : "10");
    }

    // The program, the window and its edit.
    EXPECT_EQ(mainClosed, !kept && !done.programRuns);
    if (!kept && !done.programRuns) {
        EXPECT_TRUE(shellfixtures::StoredAliases().contains(alias()));
        return;
    }
    ASSERT_TRUE(fmMain);
    EXPECT_EQ(!w.isNull() && w->Frame()->isVisible(), kept);
    if (kept) {
        ASSERT_TRUE(w);
        EXPECT_EQ(heldEdit(w), "77") << "the edit is there to go on with";
        EXPECT_GE(WindowsManager->IndexOf(w), 0);
    }

    // The registration: in the list, the settings store and the tree, connected as before.
    const bool registered = kept || done.registered;
    EXPECT_EQ(RegisteredDatabases()->FindByAlias(alias()) != nullptr, registered);
    EXPECT_EQ(shellfixtures::StoredAliases().contains(alias()), registered);
    EXPECT_EQ(treeHolds(alias()), registered);
    if (!registered)
        return;
    EXPECT_EQ(m_database->GetConnected(), kept);
    if (c.way == Way::Properties) {
        EXPECT_EQ(registrationDialogs, kept ? 2 : 1) << "a kept window keeps the dialog open";
        EXPECT_EQ(m_database->KeepAlive, kept ? keepAlive : !keepAlive);
        if (!kept) {
            EXPECT_TRUE(m_explorer->ConnectDatabase(m_database)) << "connects again with the changed registration";
        }
    }
    if (kept) {
        // Closed again and answered No, the window goes and the command can run.
        m_answer = mrNo;
        w->Frame()->close();
        settleClosed();
        EXPECT_TRUE(w.isNull() || !w->Frame()->isVisible());
        EXPECT_EQ(customerOfFirstOrder(), "10");
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, DatabaseWindowsClosingTest,
    ::testing::Values(ClosingCase{"DisconnectYes", Way::Disconnect, mrYes},
                      ClosingCase{"DisconnectNo", Way::Disconnect, mrNo},
                      ClosingCase{"DisconnectCancel", Way::Disconnect, mrCancel},
                      ClosingCase{"UnregisterYes", Way::Unregister, mrYes},
                      ClosingCase{"UnregisterNo", Way::Unregister, mrNo},
                      ClosingCase{"UnregisterCancel", Way::Unregister, mrCancel},
                      ClosingCase{"DropDatabaseYes", Way::DropDatabase, mrYes},
                      ClosingCase{"DropDatabaseNo", Way::DropDatabase, mrNo},
                      ClosingCase{"DropDatabaseCancel", Way::DropDatabase, mrCancel},
                      ClosingCase{"UnregisterHostYes", Way::UnregisterHost, mrYes},
                      ClosingCase{"UnregisterHostNo", Way::UnregisterHost, mrNo},
                      ClosingCase{"UnregisterHostCancel", Way::UnregisterHost, mrCancel},
                      ClosingCase{"PropertiesYes", Way::Properties, mrYes},
                      ClosingCase{"PropertiesNo", Way::Properties, mrNo},
                      ClosingCase{"PropertiesCancel", Way::Properties, mrCancel},
                      ClosingCase{"MainWindowYes", Way::MainWindow, mrYes},
                      ClosingCase{"MainWindowNo", Way::MainWindow, mrNo},
                      ClosingCase{"MainWindowCancel", Way::MainWindow, mrCancel}),
    CaseName<Way>);
