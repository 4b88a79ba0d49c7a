#include "tests/model/MySQLSchemaFixtures.h"

#include "platform/db/DbError.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using tidewell::test::TestDatabase;

namespace {

QStringList Lines(const QString &script)
{
    return script.split(QStringLiteral("\r\n"));
}

// A function "f" of a database presenting a current server, as loaded (log empty).
TMyUDF *LoadedFunction(VersionedDatabases &databases)
{
    TMyUDF *f = databases.Add(101106)->UDFs()->Add();
    f->SetName(QStringLiteral("f"));
    f->SetLibName(QStringLiteral("a.so"));
    f->SetReturns(myrtInteger);
    f->ClearChanges(false);
    return f;
}

} // namespace

TEST(FunctionTexts, CreateStatementQuotesTheNameAndEscapesTheLibrary)
{
    VersionedDatabases databases;
    TMyUDF *f = databases.Add(101106)->UDFs()->Add();
    f->SetName(QStringLiteral("we`ird"));
    f->SetLibName(QStringLiteral("it's.so"));
    EXPECT_EQ(f->GetAlterSQL(), "CREATE FUNCTION `we``ird` RETURNS STRING SONAME 'it\\'s.so';");
    f->SetAggregate(true);
    EXPECT_EQ(f->GetCreateSQL(), "CREATE AGGREGATE FUNCTION `we``ird` RETURNS STRING SONAME 'it\\'s.so';");
    EXPECT_EQ(f->ModifyList().Count(), 1) << "a new function logs nothing but its creation";

    // The stored "ret" values; 3 (a row result) has no name.
    const std::pair<int, const char *> types[] = {{0, "STRING"}, {1, "REAL"}, {2, "INTEGER"}, {3, ""}, {4, "DECIMAL"}};
    for (const auto &[ret, text] : types) {
        f->ReadRow({QStringLiteral("we`ird"), QStringLiteral("x.so"), QStringLiteral("function"), QString::number(ret)});
        EXPECT_EQ(f->GetReturnsText(), QString::fromLatin1(text)) << ret;
        EXPECT_EQ(f->GetCreateSQL(), QStringLiteral("CREATE FUNCTION `we``ird` RETURNS %1 SONAME 'x.so';").arg(text)) << ret;
    }
    f->ReadRow({QStringLiteral("g"), QStringLiteral("y.so"), QStringLiteral("aggregate"), QStringLiteral("x")});
    EXPECT_TRUE(f->Aggregate());
    EXPECT_EQ(f->Returns(), myrtString) << "a ret that is no number";

    TMyUDF *copy = databases.Add(101106)->UDFs()->Add();
    copy->ClearChanges(false);
    copy->Assign(f);
    EXPECT_EQ(copy->GetName(), "we`ird");
    EXPECT_EQ(copy->LibName(), "y.so");
    EXPECT_TRUE(copy->Aggregate());
    EXPECT_EQ(copy->Returns(), myrtString);
    EXPECT_FALSE(copy->IsModified());
}

TEST(FunctionTexts, EveryChangeIsADropAndACreateOfTheNameTheServerHas)
{
    const struct {
        const char *what;
        std::function<void(TMyUDF *)> change;
        QStringList expected;
    } cases[] = {
        {"library", [](TMyUDF *f) { f->SetLibName(QStringLiteral("b.so")); },
         {"DROP FUNCTION `f`;", "CREATE FUNCTION `f` RETURNS INTEGER SONAME 'b.so';"}},
        {"renamed, then aggregate",
         [](TMyUDF *f) {
             f->SetName(QStringLiteral("g"));
             f->SetAggregate(true);
         },
         {"DROP FUNCTION `f`;", "CREATE AGGREGATE FUNCTION `g` RETURNS INTEGER SONAME 'a.so';", "DROP FUNCTION `g`;",
          "CREATE AGGREGATE FUNCTION `g` RETURNS INTEGER SONAME 'a.so';"}},
        {"renamed twice",
         [](TMyUDF *f) {
             f->SetName(QStringLiteral("g"));
             f->SetName(QStringLiteral("h"));
         },
         {"DROP FUNCTION `f`;", "CREATE FUNCTION `h` RETURNS INTEGER SONAME 'a.so';", "DROP FUNCTION `h`;",
          "CREATE FUNCTION `h` RETURNS INTEGER SONAME 'a.so';"}},
        {"changed, then renamed",
         [](TMyUDF *f) {
             f->SetReturns(myrtDecimal);
             f->SetName(QStringLiteral("g"));
         },
         {"DROP FUNCTION `f`;", "CREATE FUNCTION `g` RETURNS DECIMAL SONAME 'a.so';", "DROP FUNCTION `g`;",
          "CREATE FUNCTION `g` RETURNS DECIMAL SONAME 'a.so';"}},
    };
    for (const auto &c : cases) {
        VersionedDatabases databases;
        TMyUDF *f = LoadedFunction(databases);
        c.change(f);
        EXPECT_EQ(Lines(f->GetAlterSQL()), c.expected) << c.what;
    }

    // A dropped function leaves its DROP with the database; a new one dropped again leaves nothing.
    VersionedDatabases databases;
    TMyUDF *f = LoadedFunction(databases);
    auto *db = static_cast<TMyDatabase *>(f->GetDatabase());
    db->UDFs()->DeleteItem(f->Index(), true);
    EXPECT_EQ(db->GetAlterSQL(), "DROP FUNCTION `f`;");
    db->ClearChanges(false);
    TMyUDF *fresh = db->UDFs()->Add();
    fresh->SetName(QStringLiteral("n"));
    db->UDFs()->DeleteItem(fresh->Index(), true);
    EXPECT_FALSE(db->IsModified());
}

// ---- against the server ----

namespace {

using ServerFunctions = ServerSchemaTest;

QStringList Names(TMyUDFs *udfs)
{
    QStringList out;
    for (int i = 0; i < udfs->Count(); ++i)
        out << udfs->GetItem(i)->GetName();
    return out;
}

// mysql.func is the server's: tests running beside this one add rows of their own to it. A test
// looks at the functions named after its database only.
QStringList OwnNames(const QStringList &names, const tidewell::test::TestDatabase &db)
{
    return names.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(db.name())));
}

} // namespace

TEST_F(ServerFunctions, TheServersTableIsReadAndFollowed)
{
    // The test server has no function libraries: no function of this test, and no error.
    MonitorLog log;
    ASSERT_NO_THROW(database->GetUDFs(true));
    EXPECT_EQ(OwnNames(Names(database->UDFs()), db), QStringList());
    EXPECT_EQ(log.Sent().filter(QStringLiteral("func")),
              (QStringList{"SHOW TABLES FROM mysql LIKE 'func';", "SELECT * FROM mysql.func;"}));

    FunctionRows rows(db);
    const QString text = rows.Add(QStringLiteral("_text"), 0, "text.so", "function");
    const QString sum = rows.Add(QStringLiteral("_sum"), 2, "sum.so", "aggregate");
    const QString exact = rows.Add(QStringLiteral("_it's"), 4, "exact.so", "function");
    database->GetUDFs(true);
    ASSERT_EQ(OwnNames(Names(database->UDFs()), db).size(), 3);
    const struct {
        QString name;
        const char *library;
        bool aggregate;
        TMyUDFResType returns;
    } expected[] = {{text, "text.so", false, myrtString}, {sum, "sum.so", true, myrtInteger}, {exact, "exact.so", false, myrtDecimal}};
    for (const auto &e : expected) {
        TMyUDF *f = database->FindUDF(e.name, false);
        ASSERT_NE(f, nullptr) << e.name.toStdString();
        EXPECT_EQ(f->LibName(), e.library);
        EXPECT_EQ(f->Aggregate(), e.aggregate);
        EXPECT_EQ(f->Returns(), e.returns);
        EXPECT_FALSE(f->IsModified());
    }

    // Names only leave the values; the single load reads the function's own row (the name with a
    // quote in it is a literal of its own, not part of the statement).
    db.exec(QStringLiteral("UPDATE mysql.func SET dl = 'other.so' WHERE dl = 'exact.so'"));
    TStringList names;
    database->GetUDFNames(&names, true);
    EXPECT_EQ(OwnNames(names.List(), db).size(), 3);
    EXPECT_EQ(database->FindUDF(exact, false)->LibName(), "exact.so");
    EXPECT_EQ(database->FindUDF(exact, true)->LibName(), "other.so");
    EXPECT_FALSE(database->FindUDF(exact, false)->IsModified());

    // A function the server no longer has leaves the list without a DROP.
    db.exec(QStringLiteral("DELETE FROM mysql.func WHERE name = '%1'").arg(sum));
    database->GetUDFs(true);
    QStringList left = OwnNames(Names(database->UDFs()), db);
    left.sort();
    EXPECT_EQ(left, (QStringList{exact, text}));
    EXPECT_FALSE(database->IsModified());
}

TEST_F(ServerFunctions, AnAccountWithoutRightsOnTheServersTablesSeesNoFunctions)
{
    TestAccount account(db, QStringLiteral("_u"), QStringLiteral("pw"));
    db.exec(QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'%'").arg(db.name(), account.name()));
    TMyRepository other;
    TMyDatabase *limited = other.AddDatabase();
    ConfigureRegistration(limited, db.name());
    limited->SetLogin(account.name());
    limited->SetPassword(account.password());
    ASSERT_TRUE(limited->Connect());
    EXPECT_NO_THROW(limited->Load());
    EXPECT_EQ(limited->UDFs()->Count(), 0);
}

TEST_F(ServerFunctions, ARefusedCreateReportsTheServersErrorAndKeepsTheModel)
{
    database->GetUDFs(true);
    const QString name = db.name() + QStringLiteral("_f");
    const QString library = QStringLiteral("no such'lib.so");
    const auto add = [&] {
        TMyUDF *f = database->UDFs()->Add();
        f->SetName(name);
        f->SetReturns(myrtInteger);
        f->SetLibName(library);
        return f;
    };

    // Committed by itself: the server's refusal reaches the caller, and the function is still one
    // to create, with the values it was given.
    TMyUDF *f = add();
    MonitorLog log;
    try {
        f->Commit();
        ADD_FAILURE() << "the server created a function from a library it does not have";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.ErrorCode(), 1126u) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(library)) << e.Message().toStdString();
    }
    EXPECT_EQ(log.Sent().filter(QStringLiteral("CREATE")),
              QStringList{QStringLiteral("CREATE FUNCTION `%1` RETURNS INTEGER SONAME 'no such\\'lib.so'").arg(name)});
    ASSERT_EQ(f->ModifyList().Count(), 1);
    EXPECT_EQ(f->ModifyList().Items(0).Kind, mkCreated);
    EXPECT_EQ(f->GetName(), name);
    EXPECT_EQ(f->LibName(), library);
    EXPECT_EQ(f->Returns(), myrtInteger);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM mysql.func WHERE name = '%1'").arg(name)), "0");

    // Committed with the database: the database reverts to what the server has.
    database->UDFs()->DeleteItem(f->Index(), true);
    EXPECT_FALSE(database->IsModified());
    add();
    EXPECT_THROW(database->Commit(), EDatabaseError);
    // Other tests may add rows to the server-wide table meanwhile: look at this test's own name.
    EXPECT_FALSE(Names(database->UDFs()).contains(name));
    EXPECT_FALSE(database->IsModified());
}
