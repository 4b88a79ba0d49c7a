/*
 * Drives TMyDatabase through connecting, prompting, executing, committing and flushing on a real
 * server, and through settings and version rules without one. The MyDatabaseTest fixture works
 * with two separate sessions on one database: db prepares tables and checks results, while
 * database is the registration under test. Because db is a different session, it sees rows only
 * once the other has committed them. The MyDatabaseSettings tests need no connection; they use
 * bare repositories, databases that present a chosen version, or a subclass that records scripts.
 */
#include "tests/model/MySQLSchemaFixtures.h"

#include "model/MySQLMetaData.h"
#include "model/MySQLTables.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbError.h"
#include "tests/support/LoginAnswers.h"

#include <gtest/gtest.h>

using tidewell::test::TestDatabase;

namespace {

// One registration of the fixture's database in a repository.
class MyDatabaseTest : public ::testing::Test
{
protected:
    // Leaves the registration unconnected, so a test connects when it needs to. The table is
    // InnoDB so that a failed script can be rolled back, and v is NOT NULL so that inserting NULL
    // is a statement the server refuses.
    MyDatabaseTest()
    {
        database = repository.AddDatabase();
        database->SetAlias(QStringLiteral("test"));
        ConfigureRegistration(database, db.name());
        db.exec(QStringLiteral("CREATE TABLE notes (id INT AUTO_INCREMENT PRIMARY KEY, v TEXT NOT NULL) ENGINE=InnoDB"));
    }

    // Rows come in insertion order: 'a;b' followed by 'c' reads as "a;b|c". An empty table gives
    // an empty string, and so does a single row of empty text.
    QString StoredNotes() { return db.column(QStringLiteral("SELECT v FROM notes ORDER BY id")).join(QLatin1Char('|')); }

    // Declared first and so destroyed last: the repository and its connection are gone before the
    // test database object is.
    TestDatabase db;
    TMyRepository repository;
    TMyDatabase *database = nullptr;
};

} // namespace

TEST_F(MyDatabaseTest, ConnectsAndAnswersForACurrentServer)
{
    // An assertion rather than an expectation, as everything after it asks a connected database.
    ASSERT_TRUE(database->Connect());
    EXPECT_TRUE(database->GetConnected());
    EXPECT_TRUE(database->Transaction().Connected());
    // A version is major * 10000 + minor * 100 + patch, so 101100 means 10.11.0, the oldest server
    // this test accepts.
    EXPECT_GE(database->ServerVersion(), 101100);
    // Compared as a prefix, which lets the text carry more than the bare version.
    EXPECT_TRUE(database->ServerVersionText().startsWith(db.scalar(QStringLiteral("SELECT @@version"))));
    EXPECT_TRUE(database->IsMariaDB());
    // Any value of the server variable other than 0 has to read as true.
    EXPECT_EQ(database->LowerCaseNames(), db.scalar(QStringLiteral("SELECT @@lower_case_table_names")) != "0");
    EXPECT_TRUE(database->UseQuotes);
    EXPECT_TRUE(database->Transaction().TransactSafe());

    // Member pointers let one loop put all these gates to the live connection, and the name beside
    // each tells which one failed.
    const std::pair<const char *, bool (TMyDatabase::*)() const> gates[] = {
        {"MinMaxRows", &TMyDatabase::SupportsMinMaxRows},
        {"CheckSum", &TMyDatabase::SupportsCheckSum},
        {"TableComment", &TMyDatabase::SupportsTableComment},
        {"MyISAM", &TMyDatabase::SupportsMyISAM},
        {"PackKeys", &TMyDatabase::SupportsPackKeys},
        {"TableStatus", &TMyDatabase::SupportsTableStatus},
        {"TemporaryTables", &TMyDatabase::SupportsTemporaryTables},
        {"DelayKeyWrite", &TMyDatabase::SupportsDelayKeyWrite},
        {"Quotes", &TMyDatabase::SupportsQuotes},
        {"RowFormat", &TMyDatabase::SupportsRowFormat},
        {"ShowCreateTable", &TMyDatabase::SupportsShowCreateTable},
        {"Merge", &TMyDatabase::SupportsMerge},
        {"InnoDB", &TMyDatabase::SupportsInnoDB},
        {"ForeignKeys", &TMyDatabase::SupportsForeignKeys},
        {"OnDelete", &TMyDatabase::SupportsOnDelete},
        {"ReferenceQuotes", &TMyDatabase::SupportsReferenceQuotes},
        {"CreateTableForeignKeys", &TMyDatabase::SupportsCreateTableForeignKeys},
        {"UnsignedFloat", &TMyDatabase::SupportsUnsignedFloat},
        {"OnUpdate", &TMyDatabase::SupportsOnUpdate},
        {"DropForeignKey", &TMyDatabase::SupportsDropForeignKey},
        {"ForeignKeyNames", &TMyDatabase::SupportsForeignKeyNames},
        {"Geometry", &TMyDatabase::SupportsGeometry},
        {"Transactions", &TMyDatabase::SupportsTransactions},
        {"EngineClause", &TMyDatabase::SupportsEngineClause},
        {"ShowEngines", &TMyDatabase::SupportsShowEngines},
        {"EngineColumn", &TMyDatabase::SupportsEngineColumn},
    };
    for (const auto &[name, gate] : gates)
        EXPECT_TRUE((database->*gate)()) << name;
    EXPECT_FALSE(database->SupportsTypeClause()) << "TYPE= is gone from current servers";
    EXPECT_FALSE(database->SupportsBerkeleyDB());
    EXPECT_FALSE(database->SupportsGemini());

    // The engines are the server's own list, not the version gates'.
    for (const char *engine : {"InnoDB", "MyISAM", "MEMORY", "HEAP", "Aria"})
        EXPECT_TRUE(database->HasEngine(QString::fromLatin1(engine))) << engine;
    for (const char *engine : {"Gemini", "BerkeleyDB", "ISAM"})
        EXPECT_FALSE(database->HasEngine(QString::fromLatin1(engine))) << engine;

    // A host takes the registration's account.
    TMyHost host;
    database->AssignToHost(&host);
    host.Connect();
    EXPECT_TRUE(host.GetConnected());

    EXPECT_TRUE(database->Disconnect());
    EXPECT_FALSE(database->GetConnected());
    // The version falls back to 0 and the gates close with it: SupportsQuotes, open a moment ago,
    // is now false. Code that asks a gate has to do so while connected.
    EXPECT_EQ(database->ServerVersion(), 0);
    EXPECT_FALSE(database->SupportsQuotes());
}

TEST_F(MyDatabaseTest, RefusedConnectionLeavesItDisconnectedWithTheServersMessage)
{
    struct Case {
        const char *what;
        // Spoils one setting of a registration that otherwise works, so the refusal can be traced
        // to that setting.
        std::function<void(TMyDatabase *)> change;
        const char *message;
    };
    const Case cases[] = {
        {"wrong password", [](TMyDatabase *d) { d->SetPassword(QStringLiteral("not the password")); },
         "Access denied for user"},
        {"missing database", [](TMyDatabase *d) { d->SetName(d->GetName() + QStringLiteral("_missing")); },
         "Unknown database"},
        {"SSL to a server that cannot prove itself", [](TMyDatabase *d) { d->SetSSL(true); }, "SSL"},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case keeps one spoiled setting from reaching the next case and
        // leaves the fixture's registration intact.
        TItemPtr<TMyDatabase> copy(CreateMetaObject<TMyDatabase>());
        copy->Assign(database);
        c.change(copy.get());
        try {
            copy->Connect();
            ADD_FAILURE() << c.what << ": connected";
        } catch (const EDatabaseError &e) {
            // Only a fragment is compared, since the full message also carries names that depend
            // on the account and the database.
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message), Qt::CaseInsensitive))
                << c.what << ": " << e.Message().toStdString();
        }
        // After a failed connect the flag, the transaction and the version must agree; a version
        // left over from the attempt would hold gates open on a dead connection.
        EXPECT_FALSE(copy->GetConnected()) << c.what;
        EXPECT_FALSE(copy->Transaction().Connected()) << c.what;
        EXPECT_EQ(copy->ServerVersion(), 0) << c.what;
    }
}

TEST_F(MyDatabaseTest, LoginPromptAsksOnce)
{
    database->SetPassword(QStringLiteral("stale"));
    database->SetLoginPrompt(true);
    int asked = 0;
    {
        // The handler receives the database name and the stored login, writes the password through
        // its reference and returns true to go on. The connect can succeed only if that password
        // replaces the stale one set above.
        LoginDialogScope dialog([&](const QString &name, QString &user, QString &password) {
            ++asked;
            EXPECT_EQ(name, db.name());
            EXPECT_EQ(user, tidewell::test::Server().user);
            password = tidewell::test::Server().password;
            return true;
        });
        // Called inside the block because the handler lasts no longer than the scope object. The
        // second connect, after the block, gets no answer from it.
        EXPECT_TRUE(database->Connect());
    }
    EXPECT_TRUE(database->GetConnected());
    EXPECT_EQ(asked, 1);
    database->Disconnect();

    // A cancelled prompt: Connect answers false and nothing connects.
    EXPECT_FALSE(database->Connect());
    EXPECT_FALSE(database->GetConnected());
}

TEST_F(MyDatabaseTest, LoginPromptConnectsThroughTheLoginDialog)
{
    // The program's dialog answered by typing, as the running program asks.
    LoginDialogScope dialog(DbLoginDialog);
    // With no password stored, a successful connect can only have used the typed one.
    database->SetPassword(QString());
    database->SetLoginPrompt(true);
    {
        LoginAnswers answers(true, tidewell::test::Server().password);
        EXPECT_TRUE(database->Connect());
        // Asserted, because front() on an empty list is undefined.
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown.front().database, db.name());
        EXPECT_EQ(answers.shown.front().user, tidewell::test::Server().user);
    }
    EXPECT_TRUE(database->GetConnected());
    EXPECT_TRUE(database->Transaction().Connected());
    // The typed password serves the connection; the registration keeps none.
    EXPECT_EQ(database->GetPassword(), QString());
    EXPECT_EQ(database->ConnectPassword(), tidewell::test::Server().password);
    // Closed first, so that the next Connect has to open a connection and ask again.
    database->Disconnect();

    // Cancelled, even with the right password typed: nothing connects.
    LoginAnswers answers(false, tidewell::test::Server().password);
    EXPECT_FALSE(database->Connect());
    // One prompt even when it is cancelled: a cancel must end the attempt, not bring the dialog
    // back.
    EXPECT_EQ(answers.shown.size(), 1);
    EXPECT_FALSE(database->GetConnected());
    EXPECT_FALSE(database->Transaction().Connected());
}

TEST_F(MyDatabaseTest, ExecSQLSendsTheTextAsItIsAndCommits)
{
    // The first text mixes CRLF and LF, so any normalising of line ends would change the stored
    // value. In the second the line break ends the comment: lose it and the comment swallows the
    // value.
    const struct {
        QString sql;
        QString stored;
    } cases[] = {
        {QStringLiteral("INSERT INTO notes (v) VALUES ('one\r\ntwo\nthree')"), QStringLiteral("one\r\ntwo\nthree")},
        {QStringLiteral("INSERT INTO notes (v) VALUES\r\n-- the value:\r\n('after a comment')"),
         QStringLiteral("after a comment")},
    };
    // Once on a database opened for the call, once on a connected one; the fixture's own
    // connection reads the rows, so they must have been committed.
    for (const bool connected : {false, true}) {
        // Clears the first pass's rows, so that they cannot satisfy the checks of the second.
        db.exec(QStringLiteral("DELETE FROM notes"));
        if (connected) {
            ASSERT_TRUE(database->Connect());
        }
        for (const auto &c : cases) {
            database->ExecSQL(c.sql);
            // Reads the newest row, as the rows of earlier cases in the same pass are still in the
            // table.
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM notes ORDER BY id DESC LIMIT 1")), c.stored);
        }
        // ExecSQL leaves the connection as it found it: one opened for the call is closed again,
        // one already open stays open.
        EXPECT_EQ(database->GetConnected(), connected);
    }
    try {
        // The second pass left the database connected, so this error arises on an open connection.
        database->ExecSQL(QStringLiteral("INSERT INTO missing_table VALUES (1)"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("missing_table"))) << e.Message().toStdString();
    }
}

TEST_F(MyDatabaseTest, CommitRunsThePendingScriptAsOneUnit)
{
    ASSERT_TRUE(database->Connect());
    int afterCommits = 0;
    // The hook sits on the repository and counts into a local by reference, so it is good only
    // while this test runs.
    repository.OnAfterCommit = [&](TMetaObject *) { ++afterCommits; };

    // The second statement is refused: the first does not stay behind, the log is emptied.
    database->AddPendingSQL(QStringLiteral("INSERT INTO notes (v) VALUES ('a;b');"));
    database->AddPendingSQL(QStringLiteral("INSERT INTO notes (v) VALUES (NULL);"));
    try {
        database->Commit();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        // Statements count from 1, and the NULL insert is the second. A splitter that cut at the
        // ';' inside 'a;b' would fail sooner, on a broken first piece, and report 1.
        EXPECT_EQ(e.StatementIndex(), 2);
        EXPECT_TRUE(e.Message().contains(QLatin1String("cannot be null"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(database->IsModified());
    EXPECT_EQ(StoredNotes(), QString());
    // The hook reports success, so a refused commit must not reach it.
    EXPECT_EQ(afterCommits, 0);

    database->AddPendingSQL(QStringLiteral("INSERT INTO notes (v) VALUES ('a;b');"));
    database->AddPendingSQL(QStringLiteral("INSERT INTO notes (v) VALUES ('c');"));
    // The statements are joined by CRLF and otherwise kept as added, the quoted ';' included.
    EXPECT_EQ(database->GetAlterSQL(),
              QStringLiteral("INSERT INTO notes (v) VALUES ('a;b');\r\nINSERT INTO notes (v) VALUES ('c');"));
    database->Commit();
    EXPECT_FALSE(database->IsModified());
    EXPECT_EQ(StoredNotes(), QStringLiteral("a;b|c"));
    // One call for the whole script, not one for each of its two statements.
    EXPECT_EQ(afterCommits, 1);
}

TEST_F(MyDatabaseTest, TextTravelsInTheRegistrationsCharacterSet)
{
    const struct {
        const char *named;   // a set named on the connection, or
        TEncodingType set;   // one of the registration's own
        const char *session; // the set the session talks
        const char *text;
    } cases[] = {
        {"latin1", etNone, "latin1", "é€ß"},
        {nullptr, etCp1251, "cp1251", "Жёлтый €"},
        {nullptr, etKoi8r, "koi8r", "Привет"},
        {nullptr, etNone, "utf8mb4", "é€ß Ж"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.session);
        const QString text = QString::fromUtf8(c.text);
        // Both kinds of setting have to be in place before Connect. The last case makes neither
        // choice, and its session is expected to talk utf8mb4.
        database->SetCharset(c.set);
        if (c.named)
            database->Connection().SetClientCharset(QString::fromLatin1(c.named));
        ASSERT_TRUE(database->Connect());
        EXPECT_EQ(database->Transaction().CharacterSet(), QLatin1String(c.session));

        // Written through the model, stored as the text itself (read back on a utf8mb4 connection).
        db.exec(QStringLiteral("DELETE FROM notes; DROP TABLE IF EXISTS marked"));
        // The sample texts hold no quote, backslash or backtick, so they can be put into literals
        // and quoted names as they are.
        database->ExecSQL(QStringLiteral("INSERT INTO notes (v) VALUES ('%1')").arg(text));
        database->ExecSQL(QStringLiteral("CREATE TABLE marked (k INT) COMMENT '%1'").arg(text));
        EXPECT_EQ(StoredNotes(), text);

        // Read back through the data set (values and column names) and the model.
        DbQueryDataSet data(&database->Transaction());
        // The same text serves as value and as column alias, because row data and column
        // descriptions are separate parts of a result and each has to be converted.
        data.SetSQL(QStringLiteral("SELECT v AS `%1` FROM notes").arg(text));
        data.Open();
        ASSERT_EQ(data.RecordCount(), 1);
        EXPECT_EQ(data.Field(0)->AsString(), text);
        EXPECT_EQ(data.Field(0)->FieldName(), text);
        data.Close();
        database->Transaction().Commit();
        // The table was made by plain SQL, so the model has to read the table list before it can
        // find it.
        database->GetTables(true);
        TMyTable *marked = database->FindTable(QStringLiteral("marked"), false);
        ASSERT_NE(marked, nullptr);
        marked->Load();
        EXPECT_EQ(marked->Comment(), text);

        // The server's messages come in the set too.
        try {
            // The server quotes the missing name in its message, so the text has to survive the
            // way out in the statement and the way back in the error.
            database->ExecSQL(QStringLiteral("SELECT * FROM `no_%1`").arg(text));
            ADD_FAILURE() << "the server found a table that is not there";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("no_") + text)) << e.Message().toStdString();
        }

        // The extractor writes UTF-8 whatever the session talks.
        TMyMetaData meta;
        meta.Database = database;
        meta.Comments = false;
        meta.DataTables().Add()->TableName = QStringLiteral("notes");
        TStringList lines;
        meta.GetScript(&lines);
        EXPECT_TRUE(lines.Text().contains(QStringLiteral("'%1'").arg(text))) << lines.Text().toStdString();

        database->Disconnect();
        // A case without a named set does not touch this setting. Left at latin1 from the first
        // case, it would still be in place when the cp1251 case connects.
        database->Connection().SetClientCharset(QString());
    }
}

TEST_F(MyDatabaseTest, ACharacterSetThatCannotBeConvertedIsRefused)
{
    // A set the program cannot convert is refused at connect, by name, before the server is asked.
    database->Connection().SetClientCharset(QStringLiteral("dec8"));
    try {
        database->Connect();
        ADD_FAILURE() << "connected in a character set the program cannot read";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"dec8\""))) << e.Message().toStdString();
    }
    EXPECT_FALSE(database->GetConnected());
    // "binary" marks raw bytes rather than an encoding of text, so there is nothing to convert to
    // or from.
    EXPECT_FALSE(DbSession::CanConvertCharset(QStringLiteral("binary")));
    // The upper-case spelling has to be recognised too. Like the check before it, this needs no
    // session.
    EXPECT_TRUE(DbSession::CanConvertCharset(QStringLiteral("UTF8MB3")));

    // Text the session's set cannot carry is refused, not stored as substitutes.
    database->Connection().SetClientCharset(QStringLiteral("latin1"));
    ASSERT_TRUE(database->Connect());
    try {
        database->ExecSQL(QStringLiteral("INSERT INTO notes (v) VALUES ('Ж')"));
        ADD_FAILURE() << "a character latin1 does not have was sent";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"latin1\""))) << e.Message().toStdString();
    }
    // Sent with a substitute character, the statement would be a valid insert, so the error alone
    // is not enough: the table has to be empty as well.
    EXPECT_EQ(StoredNotes(), QString());
}

TEST_F(MyDatabaseTest, CreateAndDropDatabaseAreStatements)
{
    // The backtick in the name has to be doubled inside a quoted identifier, so _n`ew becomes
    // _n``ew in the statements. In the query below it is ordinary text in single quotes and stays
    // single.
    const QString name = db.name() + QStringLiteral("_n`ew");
    const QString exists = QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'")
                               .arg(name);
    // A database made outside the registrations is one to create on the server.
    TItemPtr<TMyDatabase> created(CreateMetaObject<TMyDatabase>());
    ConfigureRegistration(created.get());
    created->SetName(name);
    const QString statement = QStringLiteral("CREATE DATABASE `%1_n``ew`;").arg(db.name());
    // Naming an object that is still to be created belongs to its creation: one CREATE DATABASE
    // results, with no rename beside it.
    EXPECT_EQ(created->GetAlterSQL(), statement);

    MonitorLog monitor;
    // Nothing has connected this object yet, and a connection could not select the database, as it
    // does not exist. Commit therefore has to work without the caller connecting first.
    created->Commit();
    EXPECT_FALSE(created->IsModified());
    EXPECT_EQ(db.scalar(exists), QStringLiteral("1"));
    // The whole list is compared, so any further statement reported to the monitor would fail the
    // test.
    EXPECT_EQ(monitor.Sent(), QStringList{statement});

    // The registration of the new database connects to it, and drops it.
    ASSERT_TRUE(created->Connect());
    // Dropped over a connection that has this very database selected, which is why the test
    // disconnects before creating it again.
    created->DropDatabase();
    EXPECT_EQ(db.scalar(exists), QStringLiteral("0"));
    EXPECT_EQ(monitor.Sent().last(), QStringLiteral("DROP DATABASE `%1_n``ew`;").arg(db.name()));
    created->Disconnect();

    // Creating it again through the plain call, without a connection; a second time the server refuses.
    created->CreateDatabase();
    EXPECT_EQ(db.scalar(exists), QStringLiteral("1"));
    EXPECT_THROW(created->CreateDatabase(), EDatabaseError);
    // Runs without an open connection, like the creation before it, and takes the extra database
    // off the server again.
    created->DropDatabase();
    EXPECT_EQ(db.scalar(exists), QStringLiteral("0"));
}

TEST_F(MyDatabaseTest, FlushSendsTheChosenStatementsInOrder)
{
    MonitorLog monitor;
    database->Flush(TMyFlushOptions{});
    // An empty choice sends nothing at all, not even an empty script.
    EXPECT_TRUE(monitor.statements.isEmpty());

    // The options form a set and carry no order. Status is named first here, yet the tables are
    // flushed first: the order is Flush's own.
    database->Flush(TMyFlushOptions{myfoStatus, myfoTables});
    // The script runner sends each statement without its ";".
    EXPECT_EQ(monitor.Sent(), (QStringList{"FLUSH TABLES", "FLUSH STATUS"}));
}

TEST_F(MyDatabaseTest, PingAndServerCommands)
{
    // Ping opens what it needs for the call only.
    database->Ping();
    EXPECT_FALSE(database->GetConnected());
    database->CheckConnection();

    TItemPtr<TMyDatabase> refused(CreateMetaObject<TMyDatabase>());
    refused->Assign(database);
    refused->SetPassword(QStringLiteral("wrong"));
    EXPECT_THROW(refused->Ping(), EDatabaseError);
    // With the same wrong password Ping throws and CheckConnection does not, so a caller that has
    // to learn of a failure needs Ping.
    EXPECT_NO_THROW(refused->CheckConnection());

    // The server's refusal of a shutdown reaches the caller.
    TestAccount account(db, QStringLiteral("_s"), QStringLiteral("pw"));
    TItemPtr<TMyDatabase> plain(CreateMetaObject<TMyDatabase>());
    ConfigureRegistration(plain.get());
    plain->SetLogin(account.name());
    plain->SetPassword(account.password());
    ASSERT_TRUE(plain->Connect());
    try {
        plain->ShutdownServer();
        ADD_FAILURE() << "the server shut down";
    } catch (const EDatabaseError &e) {
        // The message is expected to name the missing right, which shows the server's own text
        // came through.
        EXPECT_TRUE(e.Message().contains(QLatin1String("SHUTDOWN"))) << e.Message().toStdString();
    }
}

TEST(MyDatabaseSettings, NameFlagsServerListAndCopies)
{
    TMyRepository repository;
    TMyDatabases *list = repository.Databases();
    TMyDatabase *a = repository.AddDatabase();
    a->SetName(QStringLiteral("shop"));
    // The flag follows the name: there is a database to select at connect only while the name is
    // not empty.
    EXPECT_TRUE(a->Connection().HasClientFlag(dbcfConnectWithDb));
    a->SetName(QString());
    EXPECT_FALSE(a->Connection().HasClientFlag(dbcfConnectWithDb));
    // mysql and sys count in lower case only, information_schema in upper case too, and sysdata
    // shows that merely starting with a system name is not enough.
    const struct {
        const char *Name;
        bool System;
    } systemCases[] = {{"mysql", true},        {"MySQL", false},
                       {"information_schema", true}, {"INFORMATION_SCHEMA", true},
                       {"performance_schema", true}, {"sys", true},
                       {"SYS", false},               {"sysdata", false}};
    for (const auto &c : systemCases) {
        a->SetName(QLatin1String(c.Name));
        EXPECT_EQ(a->IsSystemDatabase(), c.System) << c.Name;
    }

    a->SetHost(QStringLiteral("db1"));
    TMyDatabase *b = repository.AddDatabase();
    b->SetHost(QStringLiteral("db1"));
    b->SetPort(QStringLiteral("3307"));
    TMyDatabase *c = repository.AddDatabase();
    c->SetHost(QStringLiteral("db1"));
    c->SetPort(QStringLiteral("x"));
    // A second db1 on the default port, which must not appear twice in the server list.
    repository.AddDatabase()->SetHost(QStringLiteral("db1"));
    TStringList servers;
    QList<int> ports;
    // Four registrations give three servers. The default port is left off the text, so the first
    // is plain db1, while the parallel list still reports 3306 for it. Port "x" is kept as typed
    // in the text but counts as 3306 in the numbers.
    list->GetServerList(&servers, false, &ports);
    EXPECT_EQ(servers.List(), (QStringList{"db1", "db1:3307", "db1:x"}));
    EXPECT_EQ(ports, (QList<int>{3306, 3307, 3306}));
    // Asked with true, the default port is written out as db1:3306, and "x" is still shown as
    // typed. The reused list is replaced, not added to.
    list->GetServerList(&servers, true);
    EXPECT_EQ(servers.List(), (QStringList{"db1:3306", "db1:3307", "db1:x"}));

    // A copy carries every setting, the connection's included.
    b->SetName(QStringLiteral("stock"));
    b->SetLogin(QStringLiteral("ann"));
    b->SetPassword(QStringLiteral("secret"));
    b->SetLoginPrompt(true);
    b->SetSSL(true);
    b->SetCompress(true);
    b->SetCharset(etKoi8r);
    b->AutoCommit = true;
    b->UseQuotes = false;
    b->KeepAlive = false;
    b->SSHEnabled = true;
    b->SSHLogin = QStringLiteral("tunnel");
    b->SSHPassword = QStringLiteral("ssh secret");
    b->SSHRemoteHost = QStringLiteral("gate");
    b->SSHRemotePort = 2222;
    b->SSHForwardHost = QStringLiteral("inner");
    TItemPtr<TMyDatabase> copy(CreateMetaObject<TMyDatabase>());
    // A setting that Assign missed would go unnoticed if its value here equalled a new object's
    // own. When a setting is added to the class, give it a different value above and a check
    // below.
    copy->Assign(b);
    EXPECT_EQ(copy->GetName(), QStringLiteral("stock"));
    EXPECT_EQ(copy->GetHost(), QStringLiteral("db1"));
    EXPECT_EQ(copy->GetPort(), QStringLiteral("3307"));
    EXPECT_EQ(copy->GetLogin(), QStringLiteral("ann"));
    EXPECT_EQ(copy->GetPassword(), QStringLiteral("secret"));
    EXPECT_TRUE(copy->GetLoginPrompt());
    EXPECT_TRUE(copy->GetSSL());
    EXPECT_TRUE(copy->GetCompress());
    EXPECT_FALSE(copy->GetInteractive());
    EXPECT_TRUE(copy->Connection().HasClientFlag(dbcfConnectWithDb));
    EXPECT_EQ(copy->GetCharset(), etKoi8r);
    // One choice of set is read in several forms that have to agree: the server's name koi8r, the
    // display name KOI8-R and a number for fonts.
    EXPECT_EQ(copy->Connection().EffectiveCharset(), QStringLiteral("koi8r"));
    EXPECT_EQ(copy->GetCharsetName(), QStringLiteral("KOI8-R"));
    EXPECT_EQ(copy->GetFontCharset(), 204);
    EXPECT_TRUE(copy->AutoCommit);
    EXPECT_FALSE(copy->UseQuotes);
    EXPECT_FALSE(copy->KeepAlive);
    EXPECT_TRUE(copy->SSHEnabled);
    EXPECT_EQ(copy->SSHLogin, QStringLiteral("tunnel"));
    EXPECT_EQ(copy->SSHPassword, QStringLiteral("ssh secret"));
    EXPECT_EQ(copy->SSHRemoteHost, QStringLiteral("gate"));
    EXPECT_EQ(copy->SSHRemotePort, 2222);
    EXPECT_EQ(copy->SSHForwardHost, QStringLiteral("inner"));
}

TEST(MyDatabaseSettings, GatesOfRemovedEnginesCloseAgain)
{
    VersionedDatabases databases;
    // The versions sit at the edges of the gates. BerkeleyDB is closed at 3.23.14, open at
    // 3.23.15, still open at 5.1.11 and closed at 5.1.12. Gemini is open at 3.23.99 and closed at
    // 4.0.0. Transactions open together with BerkeleyDB at 3.23.15 but stay open after it is gone.
    const struct {
        int version;
        bool bdb, gemini, transactions;
    } cases[] = {
        {32314, false, false, false}, {32315, true, false, true},  {32334, true, true, true},
        {39999, true, true, true},    {40000, true, false, true},  {50111, true, false, true},
        {50112, false, false, true},  {101106, false, false, true},
    };
    for (const auto &c : cases) {
        TVersionedDatabase *db = databases.Add(c.version);
        EXPECT_EQ(db->SupportsBerkeleyDB(), c.bdb) << c.version;
        EXPECT_EQ(db->SupportsGemini(), c.gemini) << c.version;
        EXPECT_EQ(db->SupportsTransactions(), c.transactions) << c.version;
    }
}

TEST(MyDatabaseSettings, EngineClauseGateLeavesOutEarlyFourOne)
{
    // The gate opens at 4.0.18, closes for 4.1.0 and 4.1.1, and opens again at 4.1.2. A plain "at
    // least 40018" would wrongly let 40100 and 40101 through.
    const std::pair<int, bool> versions[] = {{40017, false}, {40018, true},  {40099, true},
                                             {40100, false}, {40101, false}, {40102, true}, {101106, true}};
    for (const auto &[version, expected] : versions)
        EXPECT_EQ(MyVersion::SupportsEngineClause(version), expected) << version;
}

namespace {

// A registration that keeps the scripts it is given instead of sending them.
class ScriptRecordingDatabase : public TMyDatabase
{
public:
    using TMyDatabase::TMyDatabase;
    // Overriding this one call lets Commit run with no connection, and the scripts can be compared
    // as text.
    void ExecScript(const QString &script) override { scripts << script; }
    QStringList scripts;
};

} // namespace

TEST(MyDatabaseSettings, CommitClearsChangedFunctionsWithTheDatabase)
{
    // The functions' statements go out with the database's script once, not again with the next.
    TMyDatabases list{PublishedObject{}, TCollection::ItemClass<ScriptRecordingDatabase>()};
    auto *database = static_cast<ScriptRecordingDatabase *>(list.Add());
    // Starts from an empty log, so whatever is pending afterwards can only come from the function.
    database->ClearChanges(false);
    TMyUDF *udf = database->UDFs()->Add();
    udf->SetName(QStringLiteral("f"));
    udf->SetLibName(QStringLiteral("udf.so"));
    // The database's own log is empty here: it counts as modified because of the function it
    // holds.
    ASSERT_TRUE(database->IsModified());
    database->Commit();
    // No return type was set on the function, so RETURNS STRING is what a new one gives.
    EXPECT_EQ(database->scripts, QStringList{"CREATE FUNCTION `f` RETURNS STRING SONAME 'udf.so';"});
    EXPECT_FALSE(udf->IsModified());
    EXPECT_FALSE(database->IsModified());
    database->Commit();
    // A commit with nothing pending must not hand over a script, not even an empty one.
    EXPECT_EQ(database->scripts.size(), 1);
}
