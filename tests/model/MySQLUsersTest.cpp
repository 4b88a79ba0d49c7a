/*
 * Checks how accounts and their privileges become SQL and how the model follows the server's
 * answers. The MyPrivileges tests cover sets and keywords, the MyUsersModel tests the pending
 * state and the statement texts without a connection, and the MyUsersTest tests a real server,
 * whose own privilege tables are read through db. A grant holds the privileges in force apart from
 * its pending Granted and Revoked sets. Apply sends what is pending, then settles what the server
 * accepted and keeps what it refused. Where a test plays the part of a load it sets SetLoading, or
 * the privileges would count as pending.
 */
#include "tests/model/MySQLFixtures.h"

#include "platform/db/DbError.h"

#include <gtest/gtest.h>

using tidewell::test::TestDatabase;

namespace {

// Registered while the program starts, before any test runs, and dereferenced without a check, so
// the registration has to succeed. It also puts CREATE VIEW ahead of privileges registered later
// by a load, which the order of a GRANT text below relies on.
const TMyPrivilege kCreateView = *RegisterPrivilege(QStringLiteral("Create view"));

// Returns null where GrantFor would add a grant for the target, so a check does not create the
// very thing it looks for.
TMyGrant *GrantOn(TMyUser *user, const TGrantTarget &target)
{
    const int index = user->Grants()->IndexOfTarget(target);
    return index < 0 ? nullptr : user->Grants()->Items(index);
}

// The keywords of a set, sorted.
QStringList Keywords(const TMyPrivileges &privileges)
{
    QStringList out;
    for (TMyPrivilege p : privileges.Members())
        out << PrivilegeKeyword(p);
    // Registered privileges come in the order of their registration, which depends on what ran
    // before; sorting makes the expected lists independent of that.
    out.sort();
    return out;
}

// Only doubles the single quotes, x'q becoming x''q; the caller puts the quotes around it.
// Backslashes are left as they are.
QString Literal(const QString &text)
{
    return QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
}

} // namespace

// ---- privilege text -------------------------------------------------------------------------

TEST(MyPrivileges, TextOfSetsAndVersions)
{
    // The full set of a version does not include the grant option, so a second set with it is made
    // to show that the text stays the same.
    const TMyPrivileges full = FullPrivilegeSet(40008);
    TMyPrivileges fullWithGrant = full;
    fullWithGrant.include(myprGrant);
    const QString fullText = QStringLiteral(
        "SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, RELOAD, SHUTDOWN, PROCESS, FILE, REFERENCES, INDEX, ALTER, "
        "SHOW DATABASES, SUPER, CREATE TEMPORARY TABLES, LOCK TABLES, EXECUTE, REPLICATION SLAVE, REPLICATION CLIENT");
    // The text is USAGE for an empty set and for the grant option alone, which is written as a
    // clause elsewhere. It is empty, not USAGE, when the set has members but the version knows
    // none of them, as for SUPER at 40007. Version 0 filters nothing.
    const struct {
        const char *name;
        TMyPrivileges privileges;
        int version;
        // An already quoted column list, repeated behind each privilege because the GRANT syntax
        // ties columns to the single privilege.
        QString columns;
        // The choice of all wins over the set: a set holding only SELECT still gives ALL
        // PRIVILEGES.
        bool all;
        QString text;
    } cases[] = {
        {"nothing", {}, 40008, {}, false, "USAGE"},
        {"grant option alone", {myprGrant}, 40008, {}, false, "USAGE"},
        {"full set written out", full, 40008, {}, false, fullText},
        {"full set with grant option", fullWithGrant, 40008, {}, false, fullText},
        {"the choice of all", {myprSelect}, 40008, {}, true, "ALL PRIVILEGES"},
        {"admin privilege before 40008", {myprSuper}, 40007, {}, false, ""},
        {"admin privilege from 40008", {myprSuper}, 40008, {}, false, "SUPER"},
        {"unknown version writes all", {myprSuper}, 0, {}, false, "SUPER"},
        {"column list after each", {myprSelect, myprInsert}, 40008, "`c`", false, "SELECT (`c`), INSERT (`c`)"},
        {"server privilege", {myprSelect, kCreateView}, 101100, {}, false, "SELECT, CREATE VIEW"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrivilegeText(c.privileges, c.version, c.columns, c.all), c.text);
    }
    // 0x3BFF has the bits 0 to 13 without bit 10, thirteen privileges, and 0x1FFBFF has 0 to 20
    // without bit 10, the twenty names of fullText. The seven that 40008 adds begin with SHOW
    // DATABASES.
    EXPECT_EQ(FullPrivilegeSet(40007).Bits(), 0x3BFFu);
    EXPECT_EQ(full.Bits(), 0x1FFBFFu);
    EXPECT_FALSE(full.contains(myprGrant));
}

TEST(MyPrivileges, KeywordsOfTheServersFurtherPrivileges)
{
    EXPECT_GE(int(kCreateView), MyFirstServerPrivilege);
    // Case and repeated blanks do not count: "CREATE  View" with two blanks finds the entry made
    // for "Create view".
    EXPECT_EQ(RegisterPrivilege(QStringLiteral("CREATE  View")), kCreateView) << "registered once, by keyword";
    EXPECT_EQ(PrivilegeFromKeyword(QStringLiteral("create view")), kCreateView);
    EXPECT_EQ(RegisterPrivilege(QStringLiteral("select")), myprSelect) << "a built-in keyword is not registered again";
    // An alias: newer MariaDB servers call REPLICATION CLIENT by this name, and both have to give
    // the same built-in privilege.
    EXPECT_EQ(PrivilegeFromKeyword(QStringLiteral("Binlog monitor")), myprReplicationClient);
    EXPECT_EQ(PrivilegeFromKeyword(QStringLiteral("no such privilege")), std::nullopt);
    EXPECT_EQ(PrivilegeKeyword(kCreateView), QStringLiteral("CREATE VIEW"));
    // An ordinal without a name gives an empty text, not an error.
    EXPECT_EQ(PrivilegeKeyword(TMyPrivilege(25)), QString());

    // Four ordinals go in, one at the limit and one below zero; only the two within the range
    // remain.
    TMyPrivileges set{kCreateView, myprSelect, TMyPrivilege(MyPrivilegeLimit), TMyPrivilege(-1)};
    EXPECT_EQ(set.count(), 2) << "ordinals outside the set's range are ignored";
    EXPECT_EQ(set.Members(), (QList<TMyPrivilege>{myprSelect, kCreateView}));
    // Bits covers the built-in privileges alone. SELECT is bit 0, so the value is 1 although the
    // set has two members; Members is the way to see the registered ones.
    EXPECT_EQ(set.Bits(), 1u);
}

// ---- the model without a server --------------------------------------------------------------

TEST(MyUsersModel, PendingGrantsAndRevokes)
{
    // Without a host behind it the list can hold accounts and build texts but has no server to
    // send to.
    TMyUsers users(nullptr);
    TMyUser *user = users.Add();
    user->SetName(QStringLiteral("u"));
    user->SetHost(QStringLiteral("h"));
    // While loading is set, GrantPrivilege fills the privileges held and leaves the pending sets
    // alone. It has to be switched off again, or the changes below would not be recorded.
    user->SetLoading(true);
    user->GrantPrivilege(myprSelect, QStringLiteral("db.*"));
    user->SetLoading(false);
    TMyGrant *grant = user->GrantFor(QStringLiteral("db.*"));
    EXPECT_FALSE(grant->IsModified()) << "what loads is no change";

    grant->Grant(myprSelect);
    EXPECT_TRUE(grant->Granted.isEmpty());
    EXPECT_FALSE(grant->Changed) << "a privilege held already is no pending grant";

    grant->Grant(myprInsert);
    // INSERT does not cancel out: it leaves Granted and enters Revoked. DELETE below was in
    // neither set nor held, so its revoke records nothing.
    grant->Revoke(myprInsert);
    EXPECT_EQ(grant->Revoked, TMyPrivileges{myprInsert}) << "granted and revoked again stays a revoke";
    EXPECT_TRUE(grant->Granted.isEmpty());

    grant->Revoke(myprDelete);
    EXPECT_FALSE(grant->Revoked.contains(myprDelete)) << "nothing to revoke of a privilege not held";
    grant->Revoke(myprSelect);
    EXPECT_TRUE(grant->Revoked.contains(myprSelect));
    // Privileges follows each change at once and does not wait for Apply: SELECT is gone from it
    // although the REVOKE is still pending.
    EXPECT_TRUE(grant->Privileges.isEmpty());

    // The choice of all holds until a privilege is taken away again.
    TMyGrant *table = user->GrantFor(TGrantTarget{QStringLiteral("db"), QStringLiteral("t"), {}});
    // Sets the mark for ALL PRIVILEGES and also fills Granted with the single privileges that
    // exist at table level, so the set can be shown before anything is sent.
    table->GrantAll();
    EXPECT_TRUE(table->AllGranted());
    EXPECT_TRUE(table->Granted.contains(myprIndex));
    EXPECT_FALSE(table->Granted.contains(myprReload)) << "RELOAD is no table privilege";
    // ALL PRIVILEGES does not include the grant option in SQL, so taking that away leaves the mark
    // standing. Taking INDEX away ends it, since the rest is no longer all.
    table->Revoke(myprGrant);
    EXPECT_TRUE(table->AllGranted());
    table->Revoke(myprIndex);
    EXPECT_FALSE(table->AllGranted());
    TMyGrant *column = user->GrantFor(QStringLiteral("db.t.c"));
    // At column level the mark stays off and the set holds the four privileges a column can have,
    // to be written one by one.
    column->GrantAll();
    EXPECT_FALSE(column->AllGranted()) << "a column has no ALL";
    EXPECT_EQ(Keywords(column->Granted), (QStringList{"INSERT", "REFERENCES", "SELECT", "UPDATE"}));
}

TEST(MyUsersModel, TargetsKeepTheirNamesApart)
{
    // The number of names filled in decides the level: none is global, one a database, two a
    // table, three a column. Both * and *.* give the target without names.
    const struct {
        QString text;
        TGrantTarget target;
        TMyGrantLevel level;
    } cases[] = {
        {"*.*", {}, myglGlobal},
        {"*", {}, myglGlobal},
        {"db.*", {"db", {}, {}}, myglDatabase},
        {"db.t", {"db", "t", {}}, myglTable},
        {"db.t.c", {"db", "t", "c"}, myglColumn},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TGrantTarget::Parse(c.text), c.target);
        EXPECT_EQ(c.target.Level(), c.level);
    }
    // The global target has one text, whichever form it was read from.
    EXPECT_EQ(TGrantTarget::Parse("*").Text(), QStringLiteral("*.*"));

    // A name with a dot, a backtick or a blank is one name, quoted on its own.
    TMyUsers users(nullptr);
    TMyUser *user = users.Add();
    user->SetName(QStringLiteral("o'b\\"));
    user->SetHost(QStringLiteral("10.0.%"));
    // Given as a target and not as text, because "my.db" as text would be read as table db of
    // database my.
    user->GrantPrivilege(myprSelect, TGrantTarget{QStringLiteral("my.db"), {}, {}});
    user->GrantPrivilege(myprInsert, TGrantTarget{QStringLiteral("d`b"), QStringLiteral("t t"), {}});
    user->GrantPrivilege(myprUpdate, TGrantTarget{QStringLiteral("db"), QStringLiteral("t"), QStringLiteral("c`1")});
    EXPECT_EQ(user->Grants()->IndexOfTarget(QStringLiteral("my.db.*")), 0) << "the text is the names as they stand";
    EXPECT_EQ(user->Grants()->GetSQL(),
              QStringLiteral("GRANT SELECT ON `my.db`.* TO 'o\\'b\\\\'@'10.0.%';\r\n"
                             "GRANT INSERT ON `d``b`.`t t` TO 'o\\'b\\\\'@'10.0.%';\r\n"
                             "GRANT UPDATE (`c``1`) ON `db`.`t` TO 'o\\'b\\\\'@'10.0.%';"));
}

TEST(MyUsersModel, AccountTextWithLimitsAndGrantOption)
{
    TMyUsers users(nullptr);
    TMyUser *user = users.Add();
    user->SetName(QStringLiteral("u"));
    user->SetHost(QStringLiteral("%"));
    // An account without grants still gives one statement; USAGE grants nothing but names the
    // account.
    EXPECT_EQ(user->Grants()->GetSQL(), QStringLiteral("GRANT USAGE ON *.* TO 'u'@'%';"));

    user->GrantPrivilege(myprSelect, QStringLiteral("*.*"));
    user->GrantPrivilege(myprGrant, QStringLiteral("*.*"));
    user->GrantPrivilege(myprDelete, QStringLiteral("db.t"));
    // Two of the three limits are set. GetSQL leaves a limit of 0 out, so nothing about updates is
    // written, and it repeats the others on each GRANT. The statements of Apply name the zeros too
    // when limits change.
    user->Grants()->SetMaxQuestionsPerHour(3);
    user->Grants()->SetMaxConnectionsPerHour(1);
    EXPECT_TRUE(user->Grants()->LimitsChanged());
    EXPECT_EQ(user->Grants()->GetSQL(),
              QStringLiteral("GRANT SELECT ON *.* TO 'u'@'%' WITH GRANT OPTION MAX_QUERIES_PER_HOUR 3 MAX_CONNECTIONS_PER_HOUR 1;\r\n"
                             "GRANT DELETE ON `db`.`t` TO 'u'@'%' WITH MAX_QUERIES_PER_HOUR 3 MAX_CONNECTIONS_PER_HOUR 1;"));
    // Here the grant option is a member of the set like any other; only the SQL text moves it into
    // the WITH clause.
    EXPECT_EQ(user->GetGlobalPrivileges(), (TMyPrivileges{myprSelect, myprGrant}));
}

TEST(MyUsersModel, CopyHasItsOwnGrantsHostAndLimits)
{
    TMyUsers users(nullptr);
    TMyUser *source = users.Add();
    source->SetName(QStringLiteral("a"));
    source->SetHost(QStringLiteral("h1"));
    source->SetPassword(QStringLiteral("pw"));
    source->GrantPrivilege(myprSelect, QStringLiteral("db.*"));
    source->Grants()->SetMaxUpdatesPerHour(9);
    TMyUser *copy = users.Add();
    copy->Assign(source);

    EXPECT_EQ(copy->GetName(), QStringLiteral("a"));
    EXPECT_EQ(copy->GetHost(), QStringLiteral("h1"));
    EXPECT_EQ(copy->GetPassword(), QStringLiteral("pw"));
    EXPECT_EQ(copy->Grants()->MaxUpdatesPerHour(), 9);
    ASSERT_EQ(copy->Grants()->Count(), 1);
    EXPECT_NE(copy->Grants(), source->Grants());
    EXPECT_EQ(copy->Grants()->Items(0)->Privileges, TMyPrivileges{myprSelect});
    // The source still has SELECT pending. The copy takes it over as held, so it has the privilege
    // without a GRANT waiting to be sent.
    EXPECT_TRUE(copy->Grants()->Items(0)->Granted.isEmpty()) << "pending sets are not copied";
    copy->GrantPrivilege(myprInsert, QStringLiteral("db.*"));
    EXPECT_EQ(source->Grants()->Items(0)->Privileges, TMyPrivileges{myprSelect});
    // Removes the source, which must not be used from here on. The copy keeps its grant because
    // the two share no grant list.
    users.Delete(0);
    EXPECT_EQ(copy->Grants()->Count(), 1);
}

// What Apply sends, by server version, for an account the server does not have yet.
TEST(MyUsersModel, StatementsByServerVersion)
{
    TMyUsers users(nullptr);
    TMyUser *user = users.Add();
    user->SetName(QStringLiteral("n'w"));
    user->SetHost(QStringLiteral("%"));
    user->SetPassword(QStringLiteral("p'\\w"));
    user->GrantPrivilege(myprSelect, QStringLiteral("db.*"));
    user->GrantPrivilege(myprGrant, QStringLiteral("db.*"));
    user->GrantPrivilege(myprUpdate, QStringLiteral("db.t.c"));
    const QString account = QStringLiteral("'n\\'w'@'%'");
    const QString password = QStringLiteral("'p\\'\\\\w'");

    // ApplySQL builds the statements and sends none, so the same pending state can be asked for
    // under several versions. Here the account gets its own CREATE USER with the password, and the
    // GRANT statements carry none.
    EXPECT_EQ(user->Grants()->ApplySQL(101100, true),
              (QStringList{"CREATE USER " + account + " IDENTIFIED BY " + password + ";",
                           "GRANT SELECT ON `db`.* TO " + account + " WITH GRANT OPTION;",
                           "GRANT UPDATE (`c`) ON `db`.`t` TO " + account + ";"}));
    // At 4.0.8 there is no separate CREATE USER: each GRANT repeats the password, and FLUSH
    // PRIVILEGES comes last.
    EXPECT_EQ(user->Grants()->ApplySQL(40008, false),
              (QStringList{"GRANT SELECT ON `db`.* TO " + account + " IDENTIFIED BY " + password + " WITH GRANT OPTION;",
                           "GRANT UPDATE (`c`) ON `db`.`t` TO " + account + " IDENTIFIED BY " + password + ";",
                           "FLUSH PRIVILEGES;"}));
    EXPECT_EQ(user->Grants()->ApplySQL(32200, false).first(),
              "GRANT SELECT ON db.* TO " + account + " IDENTIFIED BY " + password + " WITH GRANT OPTION;")
        << "servers without backticks get the names bare";

    // Older servers: a password change rides on a GRANT of USAGE; limits are written whole when changed.
    TMyUser *old = users.Add();
    old->SetName(QStringLiteral("o"));
    old->SetHost(QStringLiteral("h"));
    // Makes *.* look as if it had been read from the server, so SELECT does not appear among the
    // statements and only the password and the limit do.
    old->SetLoading(true);
    old->GrantPrivilege(myprSelect, QStringLiteral("*.*"));
    old->SetLoading(false);
    // Setting an empty password is still a change and is sent as IDENTIFIED BY ''. Leaving it out
    // would keep the old password on the server.
    old->SetPassword(QString());
    old->Grants()->SetMaxUpdatesPerHour(5);
    EXPECT_EQ(old->Grants()->ApplySQL(40008, false),
              (QStringList{"GRANT USAGE ON *.* TO 'o'@'h' IDENTIFIED BY '';",
                           "GRANT USAGE ON *.* TO 'o'@'h' WITH MAX_CONNECTIONS_PER_HOUR 0 MAX_UPDATES_PER_HOUR 5 "
                           "MAX_QUERIES_PER_HOUR 0;",
                           "FLUSH PRIVILEGES;"}));
    // Taking back only the grant option is one REVOKE, without a column list (the server refuses one).
    old->SetLoading(true);
    // The column privilege and the grant option are loaded as held; only what is held can be
    // revoked and recorded.
    old->GrantPrivilege(myprSelect, QStringLiteral("db.t.c"));
    old->GrantPrivilege(myprGrant, QStringLiteral("db.t.c"));
    old->SetLoading(false);
    old->RevokePrivilege(myprGrant, QStringLiteral("db.t.c"));
    // Filtered, since the password and the limit set above are still pending and would be in the
    // list as well.
    EXPECT_EQ(old->Grants()->ApplySQL(40008, false).filter(QStringLiteral("REVOKE")),
              QStringList{"REVOKE GRANT OPTION ON `db`.`t` FROM 'o'@'h';"});

    TMyUser *bare = users.Add();
    bare->SetName(QStringLiteral("b"));
    // An empty host is written as '' and not turned into %. With no grant to carry the account,
    // the GRANT of USAGE is what makes it.
    EXPECT_EQ(bare->Grants()->ApplySQL(40008, false), (QStringList{"GRANT USAGE ON *.* TO 'b'@'';", "FLUSH PRIVILEGES;"}));
}

TEST(MyUsersModel, ApplyAndDeleteWithoutAConnectionRaiseAndKeepEverything)
{
    // This host is not connected. Load then leaves the list empty without raising, while Apply has
    // to raise, since it would otherwise seem to have saved something.
    TMyHost host;
    TMyUsers *users = host.Users();
    ASSERT_NE(users, nullptr);
    users->Load();
    EXPECT_EQ(users->Count(), 0);
    TMyUser *user = users->Add();
    user->SetName(QStringLiteral("u"));
    user->SetPassword(QStringLiteral("x"));
    user->GrantPrivilege(myprSelect, QStringLiteral("*.*"));
    EXPECT_THROW(user->Apply(), EDatabaseError);
    EXPECT_TRUE(user->Modified());
    EXPECT_TRUE(user->PasswordChanged());
    // The mark for a running Apply has to be taken back when an exception leaves it as well.
    EXPECT_FALSE(user->Applying());
    EXPECT_EQ(user->Grants()->Items(0)->Granted, TMyPrivileges{myprSelect});

    // An account the server never had leaves the list without a statement.
    users->DeleteUser(0, true);
    EXPECT_EQ(users->Count(), 0);
    // The list is empty by now, so index 0 is out of range and raises an error of the list, not of
    // the database.
    EXPECT_THROW(users->DeleteUser(0, false), EListError);
}

// ---- on the server --------------------------------------------------------------------------

namespace {

// Tries the password with a connection of its own through the client library, so the answer is the
// server's and not the model's.
bool CanLogin(const QString &user, const QString &password)
{
    const tidewell::test::ServerSettings s = tidewell::test::Server();
    MYSQL *m = mysql_init(nullptr);
    // The converted strings are kept in variables because the client library gets bare pointers
    // into them, which have to be valid during the call.
    const QByteArray host = s.host.toUtf8(), u = user.toUtf8(), p = password.toUtf8();
    const bool ok = mysql_real_connect(m, host.constData(), u.constData(), p.constData(), nullptr, s.port, nullptr, 0);
    // Needed after a failed connection too: mysql_init allocated the handle, and only mysql_close
    // releases it.
    mysql_close(m);
    return ok;
}

// Accounts and roles belong to the whole server and not to the test database, so they would
// outlive it. The fixture therefore notes each name and drops them all at the end, also when an
// assertion has ended the test early.
class MyUsersTest : public ::testing::Test
{
protected:
    MyUsersTest()
    {
        ConfigureHost(host);
        host.Connect();
    }
    ~MyUsersTest() override
    {
        // The entries are complete quoted account texts and go into the statement as they are,
        // while the roles below are bare names still to be quoted. IF EXISTS covers accounts that
        // a test deleted itself or did not get to create.
        for (const QString &account : accounts)
            db.exec(QStringLiteral("DROP USER IF EXISTS %1").arg(account));
        for (const QString &name : roles)
            db.exec(QStringLiteral("DROP ROLE IF EXISTS '%1'").arg(Literal(name)));
    }

    // A name for an account of this test, dropped at its end.
    QString Account(const QString &suffix, const QString &host = QStringLiteral("%"))
    {
        // The name begins with that of the test database, which keeps accounts of different tests
        // apart. It is noted before the account exists, and returned without quoting, so SQL text
        // needs Literal around a name that holds a quote.
        const QString name = db.name() + suffix;
        accounts << QStringLiteral("'%1'@'%2'").arg(Literal(name), host);
        return name;
    }
    // Counts the rows of one privilege table for a user name at any host; the number comes back as
    // text.
    QString Count(const QString &table, const QString &name)
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM mysql.%1 WHERE User = '%2'").arg(table, Literal(name)));
    }

    // Declared before host and so destroyed after it; the destructor of the fixture still needs it
    // to drop the accounts.
    TestDatabase db;
    TMyHost host;
    QStringList accounts;
    QStringList roles;
};

} // namespace

TEST_F(MyUsersTest, AccountLifeFromCreateToDelete)
{
    ASSERT_TRUE(host.GetConnected());
    // The grants on the table and on the column need both to exist. The blank in the column's name
    // tests its quoting.
    db.exec(QStringLiteral("CREATE TABLE t (a INT, `b c` INT)"));
    const QString name = Account(QStringLiteral("_life"));
    const QString password = QStringLiteral("it's a \\ secret");
    const TGrantTarget database{db.name(), {}, {}}, table{db.name(), QStringLiteral("t"), {}},
        column{db.name(), QStringLiteral("t"), QStringLiteral("b c")};

    TMyUsers *users = host.Users();
    users->Load();
    TMyUser *user = users->Add();
    user->SetName(name);
    user->SetHost(QStringLiteral("%"));
    user->SetPassword(password);
    user->GrantPrivilege(myprSelect, database);
    // INSERT and DELETE on the same target join in one grant, so the four calls make three grants.
    user->GrantPrivilege(myprInsert, table);
    user->GrantPrivilege(myprDelete, table);
    user->GrantPrivilege(myprUpdate, column);
    {
        MonitorLog monitor;
        user->Apply();
        const QStringList sent = monitor.Sent();
        ASSERT_FALSE(sent.isEmpty());
        // The monitor shows the password as ***. The word searched for below has no character that
        // escaping would change, so it would be found whichever way the password was written.
        EXPECT_TRUE(sent.first().startsWith(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '***'").arg(name)))
            << sent.first().toStdString();
        for (const QString &s : sent)
            EXPECT_FALSE(s.contains(QStringLiteral("secret"))) << s.toStdString();
    }
    EXPECT_FALSE(user->Modified());
    EXPECT_FALSE(user->PasswordChanged());
    EXPECT_TRUE(user->ExistsOnServer());
    EXPECT_TRUE(CanLogin(name, password));
    // The server keeps the three levels in three tables: a Y or N column for each privilege of a
    // database, a list of names for a table, and a row for each column. Reading them shows that
    // each grant arrived at its own level.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Select_priv FROM mysql.db WHERE User = '%1'").arg(name)), QStringLiteral("Y"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Table_priv FROM mysql.tables_priv WHERE User = '%1'").arg(name)),
              QStringLiteral("Insert,Delete"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT(Column_name, ':', Column_priv) FROM mysql.columns_priv WHERE User = '%1'")
                            .arg(name)),
              QStringLiteral("b c:Update"));

    // Read back from the privilege tables.
    users->Load();
    // Looked up again, because the pointer from before the Load may no longer belong to the list.
    user = users->FindUser(name, QStringLiteral("%"));
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->ExistsOnServer());
    // A password cannot be read back from the server, so an empty one on a loaded account means
    // that none was set here, not that the account has none.
    EXPECT_TRUE(user->GetPassword().isEmpty());
    ASSERT_NE(GrantOn(user, database), nullptr);
    ASSERT_NE(GrantOn(user, table), nullptr);
    ASSERT_NE(GrantOn(user, column), nullptr);
    EXPECT_EQ(GrantOn(user, database)->Privileges, TMyPrivileges{myprSelect});
    EXPECT_EQ(GrantOn(user, table)->Privileges, (TMyPrivileges{myprInsert, myprDelete}));
    EXPECT_EQ(GrantOn(user, column)->Privileges, TMyPrivileges{myprUpdate});
    EXPECT_FALSE(GrantOn(user, table)->IsModified());

    // Revoke one.
    user->RevokePrivilege(myprInsert, table);
    // Only INSERT is pending, so DELETE on the same table has to survive on the server.
    user->Apply();
    EXPECT_TRUE(GrantOn(user, table)->Revoked.isEmpty());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Table_priv FROM mysql.tables_priv WHERE User = '%1'").arg(name)),
              QStringLiteral("Delete"));

    // Change the password.
    const QString newPassword = QStringLiteral("n\"ew'\\\\pw");
    user->SetPassword(newPassword);
    {
        MonitorLog monitor;
        user->Apply();
        // One statement in all: the grants settled before are not sent again with a new password.
        EXPECT_EQ(monitor.Sent(), (QStringList{QStringLiteral("ALTER USER '%1'@'%' IDENTIFIED BY '***';").arg(name)}));
    }
    EXPECT_TRUE(CanLogin(name, newPassword));
    EXPECT_FALSE(CanLogin(name, password));

    // Delete it.
    users->DeleteUser(users->IndexOfUser(name, QStringLiteral("%")), true);
    EXPECT_EQ(users->FindUser(name, QStringLiteral("%")), nullptr);
    // Dropping the account also removes its rows from the tables of the lower levels, not just the
    // account itself.
    EXPECT_EQ(Count(QStringLiteral("user"), name), QStringLiteral("0"));
    EXPECT_EQ(Count(QStringLiteral("tables_priv"), name), QStringLiteral("0"));
    EXPECT_FALSE(CanLogin(name, newPassword));
}

TEST_F(MyUsersTest, RefusedGrantsAreAllReportedAndStayPending)
{
    const QString name = Account(QStringLiteral("_refused"));
    TMyUser *user = host.Users()->Add();
    user->SetName(name);
    user->SetHost(QStringLiteral("%"));
    // The two tables do not exist yet, so the server refuses grants on them; a grant on the whole
    // database needs no table.
    const TGrantTarget missing{db.name(), QStringLiteral("missing"), {}}, other{db.name(), QStringLiteral("other"), {}},
        database{db.name(), {}, {}};
    // The acceptable grant stands between the two that fail. Its success shows that Apply goes on
    // after a refusal, and the two failures that it collects them instead of raising at the first.
    user->GrantPrivilege(myprInsert, missing);
    user->GrantPrivilege(myprSelect, database);
    user->GrantPrivilege(myprUpdate, other);

    try {
        user->Apply();
        FAIL() << "the grants on missing tables were accepted";
    } catch (const EGrantError &e) {
        ASSERT_EQ(e.Failures().size(), 2);
        EXPECT_TRUE(e.Failures()[0].Statement.contains(QStringLiteral("`missing`")));
        EXPECT_TRUE(e.Failures()[1].Statement.contains(QStringLiteral("`other`")));
        // 1146 is the server's error for a table that does not exist.
        EXPECT_EQ(e.Failures()[0].ErrorCode, 1146u) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("missing")) && e.Message().contains(QStringLiteral("other")));
    }
    // A partly refused Apply leaves the account modified, but each grant is settled on its own:
    // only the two refused ones still have their pending set.
    EXPECT_TRUE(user->Modified());
    EXPECT_TRUE(user->ExistsOnServer()) << "the account itself was made";
    EXPECT_EQ(GrantOn(user, missing)->Granted, TMyPrivileges{myprInsert});
    EXPECT_EQ(GrantOn(user, other)->Granted, TMyPrivileges{myprUpdate});
    EXPECT_TRUE(GrantOn(user, database)->Granted.isEmpty()) << "the accepted grant is settled";
    EXPECT_EQ(Count(QStringLiteral("db"), name), QStringLiteral("1"));

    // Once the tables exist the kept grants go through, and nothing else is sent again.
    db.exec(QStringLiteral("CREATE TABLE missing (a INT); CREATE TABLE other (a INT)"));
    MonitorLog monitor;
    user->Apply();
    // Two statements, one for each kept grant. Neither a CREATE USER nor the grant on the database
    // is repeated.
    EXPECT_EQ(monitor.Sent().size(), 2) << monitor.Sent().join(" | ").toStdString();
    EXPECT_FALSE(user->Modified());
    EXPECT_EQ(Count(QStringLiteral("tables_priv"), name), QStringLiteral("2"));
}

namespace {

// Host connected as Login, whose password the tests set to 'pw'.
void ConnectAs(TMyHost &Host, const QString &Login)
{
    // The common settings come first so that the login and password set next replace theirs.
    // Whether the connection succeeded is left to the caller to check.
    ConfigureHost(Host);
    Host.SetLogin(Login);
    Host.SetPassword(QStringLiteral("pw"));
    Host.Connect();
}

} // namespace

// A login that may read the account table and nothing more: every refusal reaches the caller, and
// what was refused stays in the model.
TEST_F(MyUsersTest, RefusalsOfALimitedLoginAreReported)
{
    const QString limited = Account(QStringLiteral("_lim")), target = Account(QStringLiteral("_tgt"));
    db.exec(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY 'pw'; GRANT SELECT ON mysql.user TO '%1'@'%';"
                           "CREATE USER '%2'@'%'; GRANT SELECT ON `%3`.* TO '%2'@'%'")
                .arg(limited, target, db.name()));
    // A second host under the limited login. The fixture's db keeps its own rights and is used
    // below to see what the server really holds.
    TMyHost other;
    ConnectAs(other, limited);
    ASSERT_TRUE(other.GetConnected());
    TMyUsers *users = other.Users();
    users->Load();
    TMyUser *user = users->FindUser(target, QStringLiteral("%"));
    ASSERT_NE(user, nullptr) << "the tables it may not read are passed over";
    // The target does have SELECT on the database, but the table that says so may not be read by
    // this login. Load passes over it, so no grants here does not mean that the account has none.
    EXPECT_EQ(user->Grants()->Count(), 0);

    // Rereading one account stops at the first table it may not read, keeping what it read.
    EXPECT_THROW(users->GetUserGrants(target, QStringLiteral("%"), true), EDatabaseError);
    // The global grant comes from mysql.user, which this login may read, so it is in the list
    // before the next table is refused.
    ASSERT_EQ(user->Grants()->Count(), 1);
    EXPECT_EQ(user->Grants()->Items(0)->Target(), QStringLiteral("*.*"));

    user->GrantPrivilege(myprInsert, TGrantTarget{db.name(), {}, {}});
    EXPECT_THROW(user->Apply(), EGrantError);
    EXPECT_TRUE(GrantOn(user, TGrantTarget{db.name(), {}, {}})->Granted.contains(myprInsert));

    // Taken before the attempt: the entry may leave the list only after the server has dropped the
    // account.
    const int count = users->Count();
    try {
        users->DeleteUser(users->IndexOfUser(target, QStringLiteral("%")), true);
        FAIL() << "a login without the right dropped an account";
    } catch (const EDatabaseError &e) {
        // 1227 is the server's error for a statement that needs a privilege the login lacks.
        EXPECT_EQ(e.ErrorCode(), 1227u) << e.Message().toStdString();
    }
    EXPECT_EQ(users->Count(), count);
    EXPECT_NE(users->FindUser(target, QStringLiteral("%")), nullptr);
    EXPECT_EQ(Count(QStringLiteral("user"), target), QStringLiteral("1"));

    // A refused CREATE USER ends the account's statements; the report shows no password.
    TMyUser *fresh = users->Add();
    // Noted for the cleanup although the creation is expected to fail, in case the server does
    // accept it.
    fresh->SetName(Account(QStringLiteral("_new")));
    fresh->SetHost(QStringLiteral("%"));
    fresh->SetPassword(QStringLiteral("hidden-pw"));
    fresh->GrantPrivilege(myprSelect, TGrantTarget{db.name(), {}, {}});
    try {
        fresh->Apply();
        FAIL() << "a login without the right created an account";
    } catch (const EGrantError &e) {
        // One failure although a grant was waiting too: without the account that grant is not
        // tried and stays pending, as the last check shows.
        ASSERT_EQ(e.Failures().size(), 1);
        EXPECT_TRUE(e.Failures()[0].Statement.startsWith(QStringLiteral("CREATE USER")));
        EXPECT_FALSE(e.Message().contains(QStringLiteral("hidden-pw"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(fresh->ExistsOnServer());
    // The password is still marked as changed, so a later Apply would try to create the account
    // with it again.
    EXPECT_TRUE(fresh->PasswordChanged());
    EXPECT_EQ(fresh->Grants()->Items(0)->Granted, TMyPrivileges{myprSelect});
}

// A login that may not read the accounts table: loading the accounts raises the server's refusal
// (which the user and grant managers show) instead of a list that looks empty.
TEST_F(MyUsersTest, ALoginThatMayNotReadTheAccountsIsToldWhy)
{
    const QString limited = Account(QStringLiteral("_noacc"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    db.exec(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY 'pw'; GRANT SELECT ON `%2`.t TO '%1'@'%'")
                .arg(limited, db.name()));
    TMyHost other;
    ConnectAs(other, limited);
    ASSERT_TRUE(other.GetConnected());
    try {
        other.Users()->Load();
        FAIL() << "an empty list of accounts without a word";
    } catch (const EDatabaseError &e) {
        // 1142 is the server's refusal to read a table. The account table is the one Load cannot
        // do without; the tables of the lower levels are passed over in the test above.
        EXPECT_EQ(e.ErrorCode(), 1142u) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("SELECT command denied"))) << e.Message().toStdString();
    }
    EXPECT_EQ(other.Users()->Count(), 0);
}

// Privileges beyond the built-in list are read, shown and written back as the server names them.
TEST_F(MyUsersTest, TheServersFurtherPrivilegesAreShownAndKept)
{
    db.exec(QStringLiteral("CREATE TABLE t (a INT)"));
    // The same name at another host is another account.
    const QString name = Account(QStringLiteral("_x'q"));
    // Called only to have this account dropped at the end; the name it returns is the same one.
    Account(QStringLiteral("_x'q"), QStringLiteral("localhost"));
    const QString quoted = Literal(name);
    // The account at % gets privileges at four levels, partly ones without a built-in value. The
    // one at localhost gets SUPER and DROP, which must not turn up at the other.
    db.exec(QStringLiteral("CREATE USER '%1'@'%'; CREATE USER '%1'@'localhost';"
                           "GRANT SELECT, BINLOG ADMIN ON *.* TO '%1'@'%';"
                           "GRANT CREATE VIEW, EVENT, EXECUTE ON `%2`.* TO '%1'@'%';"
                           "GRANT TRIGGER, DELETE HISTORY ON `%2`.t TO '%1'@'%';"
                           "GRANT SELECT (a) ON `%2`.t TO '%1'@'%';"
                           "GRANT SUPER ON *.* TO '%1'@'localhost'; GRANT DROP ON `%2`.* TO '%1'@'localhost'")
                .arg(quoted, db.name()));

    TMyUsers *users = host.Users();
    users->Load();
    TMyUser *user = users->FindUser(name, QStringLiteral("%"));
    ASSERT_NE(user, nullptr);
    const TGrantTarget database{db.name(), {}, {}}, table{db.name(), QStringLiteral("t"), {}},
        column{db.name(), QStringLiteral("t"), QStringLiteral("a")};
    // BINLOG ADMIN was not registered by this test: the load has to make it known, or it would be
    // missing from the set.
    EXPECT_EQ(Keywords(user->GetGlobalPrivileges()), (QStringList{"BINLOG ADMIN", "SELECT"}));
    ASSERT_NE(GrantOn(user, database), nullptr);
    EXPECT_EQ(Keywords(GrantOn(user, database)->Privileges), (QStringList{"CREATE VIEW", "EVENT", "EXECUTE"}));
    ASSERT_NE(GrantOn(user, table), nullptr);
    EXPECT_EQ(Keywords(GrantOn(user, table)->Privileges), (QStringList{"DELETE HISTORY", "TRIGGER"}));
    EXPECT_EQ(GrantOn(user, column)->Privileges, TMyPrivileges{myprSelect});
    // Built-in privileges are written first, hence EXECUTE at the front. The registered ones
    // follow in the order of their registration, CREATE VIEW at program start and EVENT later.
    EXPECT_TRUE(user->Grants()->GetSQL().contains(QStringLiteral("GRANT EXECUTE, CREATE VIEW, EVENT ON `%1`.* TO").arg(db.name())));

    // The server's own list, with where each privilege applies.
    const QList<TMyPrivilegeInfo> atTable = users->PrivilegesAt(myglTable);
    const auto has = [](const QList<TMyPrivilegeInfo> &list, const char *keyword) {
        // Compares by keyword, since the number of a registered privilege is not fixed.
        return std::any_of(list.begin(), list.end(), [keyword](const TMyPrivilegeInfo &i) { return i.Keyword == QLatin1String(keyword); });
    };
    EXPECT_TRUE(has(atTable, "CREATE VIEW"));
    EXPECT_TRUE(has(atTable, "TRIGGER"));
    // BINLOG ADMIN applies to the whole server only, so a grant on a table must not offer it.
    EXPECT_FALSE(has(atTable, "BINLOG ADMIN"));
    EXPECT_TRUE(has(users->PrivilegesAt(myglDatabase), "EVENT"));
    EXPECT_TRUE(has(users->PrivilegesAt(myglGlobal), "SET USER"));

    // One account's grants reread: its own rows only, whatever its name holds.
    TMyGrants *grants = users->GetUserGrants(name, QStringLiteral("%"), true);
    // The reread fills the user's own grants object and returns it, so a pointer to that object is
    // still good; single grants are looked up again.
    ASSERT_EQ(grants, user->Grants());
    // One each for the global level, the database, the table and the column. The global one comes
    // first, which puts the database at index 1.
    EXPECT_EQ(grants->Count(), 4);
    EXPECT_EQ(grants->IndexOfTarget(database), 1);
    EXPECT_EQ(Keywords(user->GetGlobalPrivileges()), (QStringList{"BINLOG ADMIN", "SELECT"}));
    EXPECT_EQ(Keywords(GrantOn(user, database)->Privileges), (QStringList{"CREATE VIEW", "EVENT", "EXECUTE"}));
    EXPECT_NE(users->FindUser(name, QStringLiteral("localhost")), nullptr);
    EXPECT_FALSE(GrantOn(user, database)->Privileges.contains(myprDrop)) << "the other host's grants are not read";

    // Revoking one of them leaves the others on the server.
    GrantOn(user, database)->Revoke(kCreateView);
    user->Apply();
    // Three flags in one text: N for the revoked CREATE VIEW, Y for EVENT and EXECUTE. A revoke
    // that took the whole set away would give NNN.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT(Create_view_priv, Event_priv, Execute_priv) FROM mysql.db "
                                       "WHERE User = '%1' AND Host = '%'")
                            .arg(quoted)),
              QStringLiteral("NYY"));
}

TEST_F(MyUsersTest, AllPrivilegesOnlyByChoiceAndLimitsBothWays)
{
    const QString chosen = Account(QStringLiteral("_all")), listed = Account(QStringLiteral("_list"));
    const TGrantTarget database{db.name(), {}, {}};
    TMyUsers *users = host.Users();
    users->Load();

    TMyUser *a = users->Add();
    a->SetName(chosen);
    a->SetHost(QStringLiteral("%"));
    // Account a gets the choice of all, account b the same privileges one by one. Their rights on
    // the server must end up equal, but only the first may be written as ALL PRIVILEGES.
    a->GrantFor(database)->GrantAll();
    TMyUser *b = users->Add();
    b->SetName(listed);
    b->SetHost(QStringLiteral("%"));
    // The list for this level includes the grant option, which is left out because ALL PRIVILEGES
    // does not include it either.
    for (const TMyPrivilegeInfo &info : users->PrivilegesAt(myglDatabase))
        if (info.Privilege != myprGrant)
            b->GrantPrivilege(info.Privilege, database);
    b->Grants()->SetMaxQuestionsPerHour(7);
    {
        MonitorLog monitor;
        a->Apply();
        b->Apply();
        const QString all = monitor.Sent().filter(QStringLiteral("ALL PRIVILEGES")).join(QLatin1Char('|'));
        EXPECT_EQ(all, QStringLiteral("GRANT ALL PRIVILEGES ON `%1`.* TO '%2'@'%';").arg(db.name(), chosen));
        // Once applied the choice is used up; later changes are again written privilege by
        // privilege.
        EXPECT_FALSE(GrantOn(a, database)->AllGranted());
    }
    const QString privileges = QStringLiteral(
        "SELECT CONCAT(Select_priv, Create_view_priv, Event_priv, Trigger_priv, Delete_history_priv) FROM mysql.db WHERE User = '%1'");
    // Five columns and five times Y, among them privileges that have no built-in value.
    EXPECT_EQ(db.scalar(privileges.arg(chosen)), QStringLiteral("YYYYY"));
    EXPECT_EQ(db.scalar(privileges.arg(listed)), QStringLiteral("YYYYY"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT max_questions FROM mysql.user WHERE User = '%1'").arg(listed)), QStringLiteral("7"));
    EXPECT_FALSE(b->Grants()->LimitsChanged());

    // Back to no limit: the 0 reaches the server too; limits read are no pending change.
    users->Load();
    // Load has run since, so the account is looked up again; a is not used any more.
    b = users->FindUser(listed, QStringLiteral("%"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Grants()->MaxQuestionsPerHour(), 7);
    EXPECT_FALSE(b->Grants()->LimitsChanged());
    // 0 means no limit. It has to be sent like any other value, because leaving it out would keep
    // the 7 on the server.
    b->Grants()->SetMaxQuestionsPerHour(0);
    b->Apply();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT max_questions FROM mysql.user WHERE User = '%1'").arg(listed)), QStringLiteral("0"));

    // The statements of older current servers for the same change.
    b->SetPassword(QStringLiteral("pw"));
    b->Grants()->SetMaxUpdatesPerHour(2);
    // Only the text is compared and nothing is sent, so the account keeps its password. At 5.5.0
    // the password has a statement of its own and the changed limit travels on a GRANT of USAGE
    // with the other limits as 0; no FLUSH PRIVILEGES follows.
    EXPECT_EQ(b->Grants()->ApplySQL(50500, false),
              (QStringList{QStringLiteral("SET PASSWORD FOR '%1'@'%' = PASSWORD('pw');").arg(listed),
                           QStringLiteral("GRANT USAGE ON *.* TO '%1'@'%' WITH MAX_QUERIES_PER_HOUR 0 MAX_UPDATES_PER_HOUR 2 "
                                          "MAX_CONNECTIONS_PER_HOUR 0;")
                               .arg(listed)}));
}

TEST_F(MyUsersTest, RolesAreNamedWithoutHost)
{
    const QString role = db.name() + QStringLiteral("_role");
    // Kept apart from the accounts because a role takes DROP ROLE and has no host.
    roles << role;
    db.exec(QStringLiteral("CREATE ROLE '%1'").arg(role));
    TMyUsers *users = host.Users();
    users->Load();
    // A role is found with an empty host, which also sets it apart from an account of the same
    // name at %.
    TMyUser *user = users->FindUser(role, QString());
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->IsRole());
    user->GrantPrivilege(myprSelect, TGrantTarget{db.name(), {}, {}});
    user->Apply();
    EXPECT_EQ(Count(QStringLiteral("db"), role), QStringLiteral("1"));
    // The text ends right after the quoted name: for a role no @ and host may follow.
    EXPECT_TRUE(user->Grants()->GetSQL().endsWith(QStringLiteral("TO '%1';").arg(role)));
    users->DeleteUser(users->IndexOf(user), true);
    // Roles are rows of mysql.user like accounts, so the same count shows that DeleteUser also
    // dropped the role.
    EXPECT_EQ(Count(QStringLiteral("user"), role), QStringLiteral("0"));
}
