/*
 * Checks the login dialog by itself and then as the connection's default prompt. A LoginAnswers
 * object created before the call stands in for the user: it types, confirms or cancels, and
 * records what the dialog showed. The dialog's results come back through the user and password
 * arguments, or, with a connection, through whether it connects and which values it stores.
 */
#include "tests/platform/DbFixture.h"

#include "platform/db/DbLoginDialog.h"
#include "tests/support/LoginAnswers.h"

#include <gtest/gtest.h>

using tidewell::test::Server;

TEST(DbLoginDialogTest, ConfirmedGivesTheTypedValuesCancelledChangesNothing)
{
    const QString other = QStringLiteral("operator");
    const struct {
        const char *what;
        QString user;          // prefilled
        const QString *typeUser; // typed over the prefilled one
        bool confirm;
        const char *focused;
        QString wantUser;
        bool wantResult;
    } cases[] = {
        {"login known", QStringLiteral("admin"), nullptr, true, "edPassword", QStringLiteral("admin"), true},
        {"login empty", QString(), &other, true, "edUserName", other, true},
        {"login replaced", QStringLiteral("admin"), &other, true, "edPassword", other, true},
        {"cancelled", QStringLiteral("admin"), &other, false, "edPassword", QStringLiteral("admin"), false},
    };
    for (const auto &c : cases) {
        // Both are passed in and changed by the dialog, so each case starts with fresh copies.
        QString user = c.user;
        QString password = QStringLiteral("kept");
        LoginAnswers answers(c.confirm, QStringLiteral("s3cr#t pw"), c.typeUser);
        EXPECT_EQ(DbLoginDialog(QStringLiteral("shop"), user, password), c.wantResult) << c.what;
        // Exactly one dialog must have appeared; front() below depends on it.
        ASSERT_EQ(answers.shown.size(), 1) << c.what;
        const LoginAnswers::Seen &seen = answers.shown.front();
        EXPECT_EQ(seen.database, QStringLiteral("shop")) << c.what;
        EXPECT_EQ(seen.user, c.user) << c.what;
        // The password field starts empty whatever was stored, and never shows what is typed.
        EXPECT_TRUE(seen.password.isEmpty()) << c.what;
        EXPECT_TRUE(seen.passwordHidden) << c.what;
        // Focus goes to the first field still to be filled: the password if a user name is known,
        // otherwise the user name.
        EXPECT_EQ(seen.focused, QLatin1String(c.focused)) << c.what;
        EXPECT_EQ(user, c.wantUser) << c.what;
        EXPECT_EQ(password, c.wantResult ? QStringLiteral("s3cr#t pw") : QStringLiteral("kept")) << c.what;
    }
}

class DbLoginPromptTest : public DbFixture
{
protected:
    // The stored password is wrong on purpose, so a successful connect can only come from the one
    // typed into the dialog.
    DbLoginPromptTest()
    {
        DbConnection::SetDefaultLoginPrompt(DbConnectionLoginPrompt);
        connection.SetPassword(QStringLiteral("wrong"));
        connection.SetLoginPrompt(true);
    }
    // The default prompt is static and shared by all connections; left set, it would reach tests
    // that run later.
    ~DbLoginPromptTest() override { DbConnection::SetDefaultLoginPrompt({}); }
};

TEST_F(DbLoginPromptTest, TheDefaultPromptAsksWithTheDialog)
{
    {
        // The block ends these answers before the next LoginAnswers is created.
        LoginAnswers answers(true, Server().password);
        ASSERT_TRUE(connection.Connect());
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown.front().database, db.name());
        EXPECT_EQ(answers.shown.front().user, Server().user);
    }
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(Scalar(connection.Session(), QStringLiteral("SELECT DATABASE()")), db.name());
    connection.Disconnect();

    // Cancelled: nothing connects and the stored values stay.
    connection.SetPassword(QStringLiteral("wrong"));
    LoginAnswers answers(false, Server().password);
    // Cancelling makes Connect return false instead of throwing.
    EXPECT_FALSE(connection.Connect());
    EXPECT_EQ(answers.shown.size(), 1);
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(connection.Password(), QStringLiteral("wrong"));
}

TEST_F(DbLoginPromptTest, AConnectionWithoutADatabaseNamesItsHost)
{
    connection.SetDatabase(QString());
    LoginAnswers answers(true, Server().password);
    ASSERT_TRUE(connection.Connect());
    ASSERT_EQ(answers.shown.size(), 1);
    // With no database name to show, the dialog gets the host in its place.
    EXPECT_EQ(answers.shown.front().database, connection.Host());
}
