/*
 * Checks the database repository and its schema objects against a fake server. FillRegistration
 * gives a registration recognisable values and ExpectSameRegistration compares two of them, so the
 * registry round trip and the copy test check one shared list of properties. The Registration
 * fixture makes its own server the current one before it adds a database. Several tests call
 * ClearChanges before the step they examine, so that the change log shows just what that step
 * adds.
 */
#include "tests/model/MetaFixtures.h"

#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

namespace {

// One registration in a repository, over a fake server with the tables orders and customers and
// the columns id and total.
class Registration : public ::testing::Test
{
protected:
    // The fake server gets its tables and columns before it becomes the current one, and the
    // database is added last, so code that reaches for the current server finds it filled.
    void SetUp() override
    {
        server.tables = {QStringLiteral("orders"), QStringLiteral("customers")};
        server.fields = {QStringLiteral("id"), QStringLiteral("total")};
        FakeServer::Current() = &server;
        db = repository.AddTestDatabase();
    }
    // The server is a member of the fixture and dies with it, so the shared pointer must not
    // outlive the test. The repository member is destroyed after this, when no server is current.
    void TearDown() override { FakeServer::Current() = nullptr; }

    FakeServer server;
    TTestRepository repository;
    // The registration that SetUp adds to repository. Tests use it but don't delete it.
    TTestDatabase *db = nullptr;
};

// Installs a login dialog for one test and removes it again.
struct LoginDialogScope {
    // The dialog is moved into a setting shared by the whole program, so it stays in force until
    // the scope ends.
    explicit LoginDialogScope(TLoginDialog dialog) { SetLoginDialog(std::move(dialog)); }
    // Installs an empty dialog, not the one that was there before, so nested scopes would not
    // restore the outer dialog.
    ~LoginDialogScope() { SetLoginDialog({}); }
};

// The tag goes into the names and paths so that two registrations can't be mistaken for each
// other: "shop" gives the alias "shop alias" and the import directory "shop/import".
void FillRegistration(TTestDatabase *db, const QString &tag)
{
    db->SetName(tag + QStringLiteral("_db"));
    db->SetAlias(tag + QStringLiteral(" alias"));
    db->SetHost(tag + QStringLiteral(".example"));
    db->SetLogin(tag + QStringLiteral("_user"));
    db->SetPassword(QStringLiteral("secret"));
    db->SetLoginPrompt(true);
    db->Cached = true;
    db->SQLLog = true;
    db->AutoConnect = true;
    db->MetaLog = true;
    db->ImportDir = tag + QStringLiteral("/import");
    db->ExportDir = tag + QStringLiteral("/export");
    db->MetaLogFile = tag + QStringLiteral("/meta.log");
    db->MetaDir = tag + QStringLiteral("/meta");
    db->SQLLogFile = tag + QStringLiteral("/sql.log");
    db->HTMLDir = tag + QStringLiteral("/html");
    db->BackupDir = tag + QStringLiteral("/backup");
    // The arguments are action, object name, user, category and priority. The comma and quotes in
    // this category must survive being stored.
    db->ToDoItems()->AddItem(QStringLiteral("Add an index"), QStringLiteral("orders"), QStringLiteral("ann"),
                             QStringLiteral("Speed, \"soon\""), 2);
    // The second item covers an empty category and a negative priority, and its object name is the
    // bare tag.
    db->ToDoItems()->AddItem(QStringLiteral("Drop it"), tag, QStringLiteral("bob"), QString(), -3);
}

// Cached is not compared, because Assign leaves it alone; the registry test checks it for itself.
// withPassword is false for registrations read from the registry, where the password is not
// stored.
void ExpectSameRegistration(const TManagerDatabase *a, const TManagerDatabase *b, bool withPassword)
{
    EXPECT_EQ(a->GetName(), b->GetName());
    EXPECT_EQ(a->Alias(), b->Alias());
    EXPECT_EQ(a->GetHost(), b->GetHost());
    EXPECT_EQ(a->GetLogin(), b->GetLogin());
    if (withPassword) {
        EXPECT_EQ(a->GetPassword(), b->GetPassword());
    }
    EXPECT_EQ(a->GetLoginPrompt(), b->GetLoginPrompt());
    EXPECT_EQ(a->SQLLog, b->SQLLog);
    EXPECT_EQ(a->AutoConnect, b->AutoConnect);
    EXPECT_EQ(a->MetaLog, b->MetaLog);
    EXPECT_EQ(a->ImportDir, b->ImportDir);
    EXPECT_EQ(a->ExportDir, b->ExportDir);
    EXPECT_EQ(a->MetaLogFile, b->MetaLogFile);
    EXPECT_EQ(a->MetaDir, b->MetaDir);
    EXPECT_EQ(a->SQLLogFile, b->SQLLogFile);
    EXPECT_EQ(a->HTMLDir, b->HTMLDir);
    EXPECT_EQ(a->BackupDir, b->BackupDir);
    // A different count ends this helper before the loop can index past the shorter list. It
    // returns from the helper only, so the calling test goes on.
    ASSERT_EQ(a->ToDoItems()->Count(), b->ToDoItems()->Count());
    for (int i = 0; i < a->ToDoItems()->Count(); ++i) {
        const TToDoItem *x = a->ToDoItems()->GetItem(i);
        const TToDoItem *y = b->ToDoItems()->GetItem(i);
        // The index is printed with each mismatch, since the items are compared by position.
        EXPECT_EQ(x->Priority, y->Priority) << i;
        EXPECT_EQ(x->ObjectName, y->ObjectName) << i;
        EXPECT_EQ(x->Category, y->Category) << i;
        EXPECT_EQ(x->UserName, y->UserName) << i;
        EXPECT_EQ(x->Action, y->Action) << i;
    }
}

} // namespace

// Saves two registrations, looks at the raw registry values, then loads the same key into a second
// repository. Checking the raw values as well catches a change of format that Save and Load would
// make together and so hide from a plain round trip.
TEST(Repository, RegistrationsRoundTripThroughTheRegistry)
{
    const QString key = QStringLiteral("\\Software\\TidewellTest\\Repository");
    TTestRepository saved;
    saved.SetKey(key);
    // Encrypted belongs to the list, not to one registration, so it is stored beside the item keys
    // under Databases.
    saved.TestDatabases()->Encrypted = true;
    FillRegistration(saved.AddTestDatabase(), QStringLiteral("shop"));
    FillRegistration(saved.AddTestDatabase(), QStringLiteral("stock"));
    // FillRegistration turns the prompt on for both, so switching it off for the second takes both
    // values through the registry.
    saved.TestDatabases()->Database(1)->SetLoginPrompt(false);
    ASSERT_TRUE(saved.Save()) << saved.LastError().toStdString();

    Registry reg;
    ASSERT_TRUE(reg.openKey(key + QStringLiteral("\\Databases"), false));
    EXPECT_EQ(reg.readString("Encrypted"), "True");
    // The item keys are numbered from zero in list order: shop is Item0 and stock is Item1.
    EXPECT_EQ(reg.getKeyNames(), (QStringList{"Item0", "Item1"}));
    ASSERT_TRUE(reg.openKey(key + QStringLiteral("\\Databases\\Item0"), false));
    EXPECT_EQ(reg.readString("Name"), "shop_db");
    EXPECT_EQ(reg.readString("Alias"), "shop alias");
    // Booleans are stored as the text "True", unlike the priority below, which is an integer
    // value.
    EXPECT_EQ(reg.readString("LoginPrompt"), "True");
    EXPECT_EQ(reg.readString("Cached"), "True");
    EXPECT_EQ(reg.readString("MetaDir"), "shop/meta");
    EXPECT_FALSE(reg.valueExists("Password")) << "passwords never reach the registry";
    // Item1 here is the second to-do item of shop, the one with priority -3 and the tag as its
    // object name.
    ASSERT_TRUE(reg.openKey(key + QStringLiteral("\\Databases\\Item0\\ToDoItems\\Item1"), false));
    EXPECT_EQ(reg.getDataType("Priority"), RegDataType::Integer);
    EXPECT_EQ(reg.readInteger("Priority"), -3);
    EXPECT_EQ(reg.readString("ObjectName"), "shop");
    EXPECT_EQ(reg.readString("UserName"), "bob");

    TTestRepository loaded;
    loaded.SetKey(key);
    ASSERT_TRUE(loaded.Load()) << loaded.LastError().toStdString();
    EXPECT_TRUE(loaded.TestDatabases()->Encrypted);
    ASSERT_EQ(loaded.Databases()->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TTestDatabase *db = loaded.TestDatabases()->Database(i);
        // The saved and loaded lists are compared index by index, so the order of the
        // registrations has to survive too.
        ExpectSameRegistration(saved.TestDatabases()->Database(i), db, false);
        EXPECT_TRUE(db->Cached);
        EXPECT_TRUE(db->GetPassword().isEmpty());
        // Loading registrations is no change: no creation, rename or login change is logged.
        EXPECT_FALSE(db->IsModified()) << i;
        EXPECT_EQ(db->LastModification(), mkNone) << i;
    }
}

// AddDatabase registers a database that already exists, so its change log stays empty. Add on the
// list itself logs mkCreated.
TEST(Repository, AddedRegistrationsAreNotCreations)
{
    TTestRepository repository;
    EXPECT_EQ(repository.Databases()->GetConnectedCount(), 0);
    TMetaDatabase *added = repository.AddDatabase();
    // The adding state must have ended by the time AddDatabase returns.
    EXPECT_FALSE(repository.Adding());
    EXPECT_FALSE(added->IsModified());
    EXPECT_EQ(added->GetRepository(), &repository);
    // A database made another way is one to create on the server.
    TMetaDatabase *made = repository.Databases()->Add();
    EXPECT_TRUE(made->ModifyList().HasKind(mkCreated));

    added->SetConnected(true);
    EXPECT_EQ(repository.Databases()->GetConnectedCount(), 1);

    // SetKeyWords takes a copy: WHERE is added to the caller's list afterwards and must not appear
    // in the repository.
    TStringList words(QStringList{"SELECT", "FROM"});
    repository.SetKeyWords(words);
    words.Add(QStringLiteral("WHERE"));
    EXPECT_EQ(repository.KeyWords().List(), (QStringList{"SELECT", "FROM"}));
    EXPECT_EQ(repository.FunctionNames().Count(), 0);
}

// Aliases are unique within a repository and compared with case, so "Test" and "test" can stand
// side by side. A refused alias raises an exception and leaves the old one in place.
TEST(Repository, AliasRules)
{
    TTestRepository repository;
    TMetaDatabase *first = repository.AddDatabase();
    TMetaDatabase *second = repository.AddDatabase();
    first->SetAlias(QStringLiteral("Test"));
    second->SetAlias(QStringLiteral("other"));

    struct Case {
        TMetaDatabase *db;
        QString alias;
        bool refused;
        QString after;
    };
    // The rows run in order on the same two databases, each starting from the aliases left by the
    // rows before. Setting first to "Test" again is allowed, as it clashes only with itself. Once
    // first has become "TEST", that alias is refused for second, which stays "test".
    const Case cases[] = {
        {first, "Test", false, "Test"},
        {second, "Test", true, "other"},
        {second, "test", false, "test"},
        {first, "TEST", false, "TEST"},
        {second, "TEST", true, "test"},
        {first, "", false, ""},
    };
    for (const Case &c : cases) {
        try {
            c.db->SetAlias(c.alias);
            EXPECT_FALSE(c.refused) << c.alias.toStdString();
        } catch (const Exception &e) {
            // Both ways out check refused, so a missing exception fails as surely as an unexpected
            // one.
            EXPECT_TRUE(c.refused) << c.alias.toStdString();
            EXPECT_EQ(e.Message(), QStringLiteral("Database with alias '%1' already exists").arg(c.alias));
        }
        EXPECT_EQ(c.db->Alias(), c.after) << c.alias.toStdString();
    }

    TMetaDatabases *list = repository.Databases();
    // The last row left first with an empty alias, so it gets "Test" back before the lookups.
    first->SetAlias(QStringLiteral("Test"));
    EXPECT_EQ(list->FindByAlias(QStringLiteral("Test")), first);
    EXPECT_EQ(list->FindByAlias(QStringLiteral("test")), second);
    // first was called "TEST" for a while, but a lookup must go by the present aliases.
    EXPECT_EQ(list->FindByAlias(QStringLiteral("TEST")), nullptr);
    EXPECT_EQ(list->IndexOfAlias(QStringLiteral("test")), 1);
    EXPECT_FALSE(first->IsModified()) << "an alias is no schema change";
}

// Connect asks the dialog when the prompt is on and a dialog is installed. Confirmed values are
// used for the connection, with the typed password kept apart from the registered one; a cancelled
// dialog means no connection and no change.
TEST(MetaDatabase, LoginPromptAsksTheInstalledDialog)
{
    struct Case {
        const char *what;
        bool prompt;
        bool installDialog;
        bool confirm;
        bool connected;
        QString login;
        QString password; // the one the connection takes; the registration keeps "old"
        int asked;
    };
    // With the prompt on but no dialog installed, Connect must fail without asking, so confirm has
    // no effect in the last row.
    const Case cases[] = {
        {"no prompt", false, true, true, true, "clerk", "old", 0},
        {"confirmed", true, true, true, true, "admin", "typed", 1},
        {"cancelled", true, true, false, false, "clerk", "old", 1},
        {"no dialog installed", true, false, true, false, "clerk", "old", 0},
    };
    for (const Case &c : cases) {
        TTestRepository repository;
        TMetaDatabase *db = repository.AddDatabase();
        db->SetName(QStringLiteral("shop"));
        db->SetLogin(QStringLiteral("clerk"));
        db->SetPassword(QStringLiteral("old"));
        // Clears what the settings above logged, so that Connect starts from a registration
        // without pending changes.
        db->ClearChanges(false);
        db->SetLoginPrompt(c.prompt);

        int asked = 0;
        TLoginDialog dialog;
        if (c.installDialog) {
            // The dialog gets the registered login but an empty password, not "old". It writes its
            // answers even when it returns false, so the cancelled row proves that they are
            // dropped.
            dialog = [&](const QString &name, QString &user, QString &password) {
                ++asked;
                EXPECT_EQ(name, "shop");
                EXPECT_EQ(user, "clerk");
                EXPECT_TRUE(password.isEmpty());
                EXPECT_TRUE(db->Connecting());
                user = QStringLiteral("admin");
                password = QStringLiteral("typed");
                return c.confirm;
            };
        }
        // Declared after the variables the lambda refers to, so the dialog is removed before they
        // go. In the last row it is an empty function.
        LoginDialogScope scope(dialog);
        EXPECT_EQ(db->Connect(), c.connected) << c.what;
        EXPECT_FALSE(db->Connecting()) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(db->GetLogin(), c.login) << c.what;
        // For the confirmed row this is "typed" while GetPassword still gives "old".
        EXPECT_EQ(db->ConnectPassword(), c.password) << c.what;
        EXPECT_EQ(db->GetPassword(), QStringLiteral("old")) << c.what;
    }
}

// Disconnecting empties the table list and throws away unsaved work. Freeing the tables must not
// be logged as dropping them.
TEST_F(Registration, DisconnectFreesTablesWithoutDrops)
{
    db->SetName(QStringLiteral("shop"));
    db->SetConnected(true);
    db->Load();
    ASSERT_EQ(db->Tables()->Count(), 2);
    EXPECT_FALSE(db->IsModified());
    // The rename and the pending statement give the database two kinds of unsaved change for the
    // disconnect to discard.
    db->FindTable(QStringLiteral("orders"), false)->SetName(QStringLiteral("sales"));
    db->AddPendingSQL(QStringLiteral("DROP TABLE old"));

    db->SetConnected(false);
    EXPECT_EQ(db->Tables()->Count(), 0);
    EXPECT_FALSE(db->IsModified());
    EXPECT_FALSE(db->GetConnected());
    EXPECT_FALSE(db->Disconnecting());
}

// The last argument of the lookups says whether missing data may be loaded. With false they answer
// from what is already in memory.
TEST_F(Registration, Lookups)
{
    TStringList names;
    // GetTableNames must empty the list before it fills it, or "stale" would remain.
    names.Add(QStringLiteral("stale"));
    db->GetTableNames(&names, false);
    EXPECT_EQ(names.Count(), 0) << "an unloaded database has no tables";
    // A null list is allowed and just loads the names.
    db->GetTableNames(nullptr, true);
    db->GetTableNames(&names, true);
    EXPECT_EQ(names.List(), (QStringList{"orders", "customers"}));

    EXPECT_EQ(db->GetTableFields(QStringLiteral("missing"), false), nullptr);
    EXPECT_EQ(db->GetTableFields(QStringLiteral("missing"), true), nullptr);
    EXPECT_EQ(db->GetTableIndices(QStringLiteral("missing"), true), nullptr);
    EXPECT_EQ(db->FindField(QStringLiteral("missing"), QStringLiteral("id"), true), nullptr);

    TMetaTable *orders = db->FindTable(QStringLiteral("orders"), false);
    ASSERT_NE(orders, nullptr);
    // Listing the names doesn't load the tables, so a column of orders can't be found until a
    // lookup is allowed to load it.
    EXPECT_FALSE(orders->Loaded());
    EXPECT_EQ(db->FindField(QStringLiteral("orders"), QStringLiteral("total"), false), nullptr);
    TMetaField *total = db->FindField(QStringLiteral("orders"), QStringLiteral("total"), true);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->GetName(), "total");
    // The field has to reach its table, database and repository through its owners.
    EXPECT_EQ(total->GetDatabase(), db);
    EXPECT_EQ(total->GetParentObject(), orders);
    EXPECT_EQ(total->GetRepository(), &repository);
    EXPECT_EQ(orders->GetDatabase(), db);
    EXPECT_EQ(orders->Fields()->GetDatabase(), db);
    TMetaIndex *index = db->FindIndex(QStringLiteral("orders"), QStringLiteral("id"), true);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index, orders->Indices()->FindByName(QStringLiteral("id")));
    // Loading again on request must keep the same object, or pointers obtained earlier would go
    // stale.
    EXPECT_EQ(db->FindTable(QStringLiteral("orders"), true), orders);
    EXPECT_TRUE(orders->Loaded());
    EXPECT_FALSE(db->IsSystemDatabase());
}

// Assign copies a registration with its to-do items, tables and password, without logging a change
// in the copy.
TEST_F(Registration, CopyLogsNothingAndKeepsToDoItems)
{
    TTestDatabase *source = db;
    FillRegistration(source, QStringLiteral("shop"));
    source->GetTables(true);
    source->ClearChanges(false);

    TItemPtr<TManagerDatabase> copy(CreateMetaObject<TManagerDatabase>());
    copy->ClearChanges(false);
    copy->Assign(source);
    ExpectSameRegistration(source, copy.get(), true);
    EXPECT_FALSE(copy->Cached) << "the cache switch is not part of the copy";
    EXPECT_EQ(copy->Tables()->Count(), 2);
    // The copy may have no log at all, so that is asked before the log is read.
    EXPECT_FALSE(copy->HasModifyList() && copy->ModifyList().Count() > 0);

    TManagerDatabases list(PublishedObject{});
    list.Assign(repository.Databases());
    EXPECT_FALSE(list.Encrypted);
    repository.TestDatabases()->Encrypted = true;
    // The second Assign replaces the contents: the count stays one, and Encrypted now follows the
    // source.
    list.Assign(repository.Databases());
    EXPECT_TRUE(list.Encrypted);
    ASSERT_EQ(list.Count(), 1);
    ExpectSameRegistration(source, static_cast<TManagerDatabase *>(list.GetItem(0)), true);
}

// Each schema class copies its own properties in Assign, including what its child lists hold.
TEST(MetaSchema, ItemsCopyTheirValues)
{
    TItemPtr<TMetaTable> source(CreateMetaObject<TMetaTable>());
    source->SetName(QStringLiteral("orders"));
    source->Fields()->Add()->SetName(QStringLiteral("id"));
    source->Fields()->Add()->SetName(QStringLiteral("total"));
    TMetaIndex *key = source->Indices()->Add();
    key->ClearChanges(false);
    key->SetName(QStringLiteral("pk"));
    key->SetUnique(true);

    TItemPtr<TMetaTable> table(CreateMetaObject<TMetaTable>());
    table->Assign(source.get());
    EXPECT_EQ(table->Fields()->Count(), 2);
    EXPECT_EQ(table->Indices()->Count(), 1);
    EXPECT_TRUE(table->Indices()->GetItem(0)->Unique());
    EXPECT_EQ(table->Indices()->GetItem(0)->GetName(), "pk");

    TItemPtr<TMetaForeignKey> fk(CreateMetaObject<TMetaForeignKey>());
    fk->SetName(QStringLiteral("fk_customer"));
    fk->Fields().SetCommaText(QStringLiteral("customer_id"));
    fk->ReferenceFields().SetCommaText(QStringLiteral("id"));
    fk->ClearChanges(false);
    fk->SetReferenceTable(QStringLiteral("customers"));
    // The name and both column lists were set before ClearChanges, so just the reference table is
    // logged.
    EXPECT_EQ(fk->ModifyList().Count(), 1);
    TItemPtr<TMetaForeignKey> fkCopy(CreateMetaObject<TMetaForeignKey>());
    fkCopy->Assign(fk.get());
    EXPECT_EQ(fkCopy->GetName(), "fk_customer");
    EXPECT_EQ(fkCopy->ReferenceTable(), "customers");
    EXPECT_EQ(fkCopy->Fields().List(), QStringList{"customer_id"});
    EXPECT_EQ(fkCopy->ReferenceFields().List(), QStringList{"id"});

    TItemPtr<TMetaUDF> udf(CreateMetaObject<TMetaUDF>());
    udf->SetName(QStringLiteral("metaphon"));
    udf->ClearChanges(false);
    udf->SetLibName(QStringLiteral("udf_example.so"));
    // Setting the same library name again must not log a second change.
    udf->SetLibName(QStringLiteral("udf_example.so"));
    EXPECT_EQ(udf->ModifyList().Count(), 1);
    TItemPtr<TMetaUDF> udfCopy(CreateMetaObject<TMetaUDF>());
    udfCopy->Assign(udf.get());
    EXPECT_EQ(udfCopy->LibName(), "udf_example.so");

    TToDoItems items;
    items.AddItem(QStringLiteral("a"), QStringLiteral("o"), QStringLiteral("u"), QStringLiteral("c"), 7);
    TToDoItem other(nullptr);
    other.Assign(items.GetItem(0));
    EXPECT_EQ(other.Priority, 7);
    EXPECT_EQ(other.Category, "c");
    // A to-do item can't be filled from an object of an unrelated class, so Assign raises instead
    // of copying part of it.
    EXPECT_THROW(other.Assign(udf.get()), Exception);
}

// The general classes can be created, but running SQL or copying data needs a class for a
// particular server. Without one the call raises EAbstractError rather than doing nothing.
TEST(MetaSchema, OperationsOnlyServerClassesSupplyRaise)
{
    TItemPtr<TMetaDatabase> db(CreateMetaObject<TMetaDatabase>());
    EXPECT_THROW(db->ExecSQL(QStringLiteral("SELECT 1")), EAbstractError);
    EXPECT_THROW(db->ExecScript(QStringLiteral("SELECT 1")), EAbstractError);
    TItemPtr<TMetaTable> table(CreateMetaObject<TMetaTable>());
    EXPECT_THROW(table->CopyDataFrom(table.get()), EAbstractError);
}
