/*
 * Checks how schema objects log their changes and what commit, revert, load, drop and assign do to
 * those logs. Plain TEST cases work on free-standing lists and objects, while TEST_F cases start
 * from SchemaModel, which loads a small schema from the fake server and records the repository's
 * commit events. A typical case edits the model through its setters, compares the whole log with
 * expected pairs, then commits and reads the statements that arrived in server.executed. Fixture
 * tests depend on the SetUp order: the fake server is installed and filled before anything is
 * loaded.
 */
#include "tests/model/MetaFixtures.h"

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::pair<TModifyKind, QString>>;

// Standard pairs in a vector compare with ==, so one EXPECT_EQ checks the number of entries, their
// kinds, their texts and their order.
Entries EntriesOf(const TModifyList &log)
{
    Entries out;
    for (int i = 0; i < log.Count(); ++i)
        out.emplace_back(log.Items(i).Kind, log.Items(i).Text);
    return out;
}

// An object without a list counts as having an empty log, so comparisons through this overload do
// not distinguish the two.
Entries EntriesOf(const TMetaObject *object)
{
    return object->HasModifyList() ? EntriesOf(object->ModifyList()) : Entries{};
}

// A repository with one registration "shop" whose tables and columns come from a fake server:
// tables orders and customers, columns id and total (loaded, so their logs are empty).
class SchemaModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The global slot points at a fixture member, so the server must be in place before
        // GetTables and LoadFields ask it for names, and TearDown must clear the slot before the
        // member dies.
        FakeServer::Current() = &server;
        server.tables = {QStringLiteral("orders"), QStringLiteral("customers")};
        server.fields = {QStringLiteral("id"), QStringLiteral("total")};
        database = repository.AddTestDatabase();
        database->SetName(QStringLiteral("shop"));
        database->GetTables(true);
        // The cast is unchecked, so the test database has to create its tables as TTestTable. A
        // null result stays null through the cast, which lets the assertion below catch a missing
        // table.
        table = static_cast<TTestTable *>(database->FindTable(QStringLiteral("orders"), false));
        ASSERT_NE(table, nullptr);
        table->LoadFields();
        total = table->FindField(QStringLiteral("total"));
        ASSERT_NE(total, nullptr);
        // acceptCommits is read each time the event fires, so a test can refuse commits by
        // changing it after SetUp.
        repository.OnBeforeCommit = [this](TMetaObject *sender, bool &accept) {
            beforeSenders << sender;
            accept = acceptCommits;
        };
        repository.OnAfterCommit = [this](TMetaObject *sender) { afterSenders << sender; };
    }
    void TearDown() override { FakeServer::Current() = nullptr; }

    // Members are destroyed in reverse order, so the repository and its objects go before the
    // server they were loaded from.
    FakeServer server;
    TTestRepository repository;
    // These three point at objects reached through the repository; the fixture never deletes them.
    TTestDatabase *database = nullptr;
    TTestTable *table = nullptr;
    TMetaField *total = nullptr;
    bool acceptCommits = true;
    QList<TMetaObject *> beforeSenders;
    QList<TMetaObject *> afterSenders;
};

} // namespace

TEST(ModifyList, AcceptanceRule)
{
    struct Case {
        const char *what;
        Entries before;
        TModifyKind kind;
        QString text;
        // A refused Add can still alter the log, so acceptance and the resulting entries are
        // stated separately. Dropping a just-created object returns a negative index and also
        // empties the list.
        bool accepted;
        Entries after;
    };
    const Entries changedA{{mkChanged, "a"}};
    const Entries created{{mkCreated, ""}};
    // Creation absorbs later changes, renames and statements, while a drop wipes what came before.
    // With {changed a, renamed b}, adding "dropped a" leaves that single entry at index 0. Loaded,
    // applied and refreshed are never stored; they only clear the log.
    const Case cases[] = {
        {"first change", {}, mkChanged, "a", true, {{mkChanged, "a"}}},
        {"same kind and text again", changedA, mkChanged, "a", false, changedA},
        {"same kind, text differs in case", changedA, mkChanged, "A", true, {{mkChanged, "a"}, {mkChanged, "A"}}},
        {"same text, other kind", changedA, mkRenamed, "a", true, {{mkChanged, "a"}, {mkRenamed, "a"}}},
        {"kind none", {}, mkNone, "a", false, {}},
        {"empty text", {}, mkChanged, "", false, {}},
        {"empty statement", changedA, mkPendingSQL, "", false, changedA},
        {"creation with empty text", {}, mkCreated, "", true, created},
        {"change after creation", created, mkChanged, "a", false, created},
        {"rename after creation", created, mkRenamed, "a", false, created},
        {"statement after creation", created, mkPendingSQL, "DROP x", false, created},
        {"second creation", created, mkCreated, "", false, created},
        {"drop after creation cancels both", created, mkDropped, "a", false, {}},
        {"drop replaces earlier entries", {{mkChanged, "a"}, {mkRenamed, "b"}}, mkDropped, "a", true, {{mkDropped, "a"}}},
        {"repeated drop", {{mkDropped, "a"}}, mkDropped, "a", false, {}},
        {"loaded", changedA, mkLoaded, "a", false, {}},
        {"applied", changedA, mkApplied, "a", false, {}},
        {"refreshed", changedA, mkRefreshed, "a", false, {}},
    };
    for (const Case &c : cases) {
        TModifyList log;
        // A row whose starting entries cannot be built would prove nothing, so the assertion ends
        // the test there.
        for (const auto &[kind, text] : c.before)
            ASSERT_GE(log.AddItem(TModifyItem{kind, text}), 0) << c.what;
        const int index = log.Add(c.kind, c.text);
        EXPECT_EQ(index >= 0, c.accepted) << c.what;
        if (c.accepted) {
            // An accepted entry is the last one even when it replaced others: after a drop over
            // two entries the index is 0 and the count 1.
            EXPECT_EQ(index, log.Count() - 1) << c.what;
        }
        EXPECT_EQ(EntriesOf(log), c.after) << c.what;
    }
}

TEST(ModifyList, LookupsAndDeletion)
{
    TModifyList log;
    log.Add(mkRenamed, "a");
    log.Add(mkChanged, "a");
    log.Add(mkRenamed, "b");
    // Renames sit at 0 and 2; a search by kind returns the first.
    EXPECT_EQ(log.IndexOfKind(mkRenamed), 0);
    EXPECT_EQ(log.IndexOfKind(mkPendingSQL), -1);
    EXPECT_FALSE(log.HasKind(mkDropped));
    ASSERT_NE(log.FindChange(mkRenamed, "b"), nullptr);
    // Comparing addresses shows that FindChange hands out the list's own entry, not a copy.
    EXPECT_EQ(log.FindChange(mkRenamed, "b"), &log.Items(2));
    EXPECT_EQ(log.FindChange(mkRenamed, "B"), nullptr);
    EXPECT_THROW(log.Items(3), EListError);
    // Removing the middle entry closes the gap, so the rename of "b" moves from index 2 to 1 and
    // the order is kept.
    log.Delete(1);
    EXPECT_EQ(EntriesOf(log), (Entries{{mkRenamed, "a"}, {mkRenamed, "b"}}));
}

TEST_F(SchemaModel, LoadedObjectsHaveEmptyLogs)
{
    for (int i = 0; i < database->Tables()->Count(); ++i)
        EXPECT_FALSE(database->Tables()->GetItem(i)->IsModified()) << i;
    EXPECT_FALSE(table->IsModified());
    EXPECT_EQ(table->GetFieldList(), "id, total");
    // A registration added to the repository is not a database to create.
    EXPECT_FALSE(database->ModifyList().HasKind(mkCreated));
}

TEST_F(SchemaModel, RenamesLogTheOldNameAndRevertRestoresTheFirst)
{
    struct Case {
        bool changeFirst;
        QStringList renames;
        Entries logged;
    };
    // Each rename logs the name being left. For b, total, b the log takes "total", then "b"; the
    // third rename would log "total" again and is refused, though the name still changes. Revert
    // therefore has to use the first rename entry, as the last one says "b". Renaming to the
    // current name logs nothing.
    const Case cases[] = {
        {false, {"b", "total"}, {{mkRenamed, "total"}, {mkRenamed, "b"}}},
        {false, {"b", "c"}, {{mkRenamed, "total"}, {mkRenamed, "b"}}},
        {false, {"b", "total", "b"}, {{mkRenamed, "total"}, {mkRenamed, "b"}}},
        {false, {"total"}, {}},
        {true, {"b"}, {{mkChanged, "total"}, {mkRenamed, "total"}}},
    };
    for (const Case &c : cases) {
        const std::string what = c.renames.join(',').toStdString();
        // Adding one guarantees a different size, so a change entry precedes the rename and Revert
        // cannot assume that the rename is entry 0.
        if (c.changeFirst)
            total->SetSize(total->Size() + 1);
        for (const QString &name : c.renames)
            total->SetName(name);
        EXPECT_EQ(EntriesOf(total), c.logged) << what;
        if (!c.logged.empty()) {
            // Also when the last rename was refused as a repeat.
            EXPECT_EQ(total->LastModification(), mkRenamed);
        }
        // Besides being checked, this resets the column to "total" with an empty log, which the
        // next case starts from.
        total->Revert();
        EXPECT_EQ(total->GetName(), "total") << what;
        EXPECT_FALSE(total->IsModified()) << what;
    }
}

TEST_F(SchemaModel, EqualValuesLogNothing)
{
    total->SetSize(10);
    total->SetSize(10);
    total->SetPrecision(0);
    total->SetUseDimension(false);
    EXPECT_EQ(EntriesOf(total), (Entries{{mkChanged, "total"}}));

    table->LoadIndices();
    TMetaIndex *index = table->Indices()->FindByName(QStringLiteral("id"));
    ASSERT_NE(index, nullptr);
    // No earlier change exists here whose repeat could be refused, so an empty log shows that
    // setting the current value is ignored by the setter itself.
    index->SetUnique(false);
    EXPECT_FALSE(index->IsModified());
    index->SetUnique(true);
    index->SetUnique(true);
    EXPECT_EQ(EntriesOf(index), (Entries{{mkChanged, "id"}}));
}

TEST_F(SchemaModel, CreatedObjectKeepsOneEntryAndContainersClearTheirChildren)
{
    // Add logs the creation at once, with empty text, before the column has a name.
    TMetaField *added = table->Fields()->Add();
    EXPECT_EQ(EntriesOf(added), (Entries{{mkCreated, ""}}));
    added->SetName(QStringLiteral("note"));
    added->SetSize(40);
    added->AddPendingSQL(QStringLiteral("UPDATE orders SET note = ''"));
    EXPECT_EQ(EntriesOf(added), (Entries{{mkCreated, ""}}));
    EXPECT_EQ(added->GetName(), "note");
    EXPECT_TRUE(table->IsModified()) << "a modified column makes its table modified";

    // The argument means skip: true leaves the logs alone, false clears the table and its columns.
    table->ClearChanges(true);
    EXPECT_TRUE(added->IsModified()) << "skipping clears nothing";
    table->ClearChanges(false);
    EXPECT_FALSE(added->IsModified());
    EXPECT_FALSE(table->IsModified());
}

TEST_F(SchemaModel, PendingStatementsNeedTextAndAnExistingObject)
{
    table->AddPendingSQL(QString());
    EXPECT_FALSE(table->IsModified());
    table->AddPendingSQL(QStringLiteral("OPTIMIZE TABLE orders"));
    table->AddPendingSQL(QStringLiteral("OPTIMIZE TABLE orders"));
    EXPECT_EQ(EntriesOf(table), (Entries{{mkPendingSQL, "OPTIMIZE TABLE orders"}}));
    // With one entry, index 5 is out of range and is ignored without an exception, unlike Items
    // and DeleteItem. Index 0 then removes the real entry.
    table->DeleteModification(5);
    table->DeleteModification(0);
    EXPECT_FALSE(table->IsModified());
}

TEST_F(SchemaModel, CommitRunsTheLogAndRaisesBothEvents)
{
    total->SetName(QStringLiteral("amount"));
    total->SetSize(12);
    total->Commit();
    // The log is turned into one text, in log order, joined by a carriage return and line feed.
    // The rename comes first, so ALTER can already use the new name "amount".
    EXPECT_EQ(server.executed, QStringList{"RENAME total TO amount\r\nALTER amount"});
    // osCommitting has to be set while the server runs the statement and gone once Commit returns.
    EXPECT_TRUE(server.sawCommitting);
    EXPECT_FALSE(total->InState(osCommitting));
    EXPECT_FALSE(total->IsModified());
    EXPECT_EQ(beforeSenders, QList<TMetaObject *>{total});
    EXPECT_EQ(afterSenders, QList<TMetaObject *>{total});
}

TEST_F(SchemaModel, CommitOfAnUnmodifiedObjectDoesNothing)
{
    // Neither the column nor its table has changes, so Commit returns before raising even the
    // first event.
    total->Commit();
    table->Commit();
    EXPECT_TRUE(beforeSenders.isEmpty());
    EXPECT_TRUE(afterSenders.isEmpty());
    EXPECT_TRUE(server.executed.isEmpty());
}

TEST_F(SchemaModel, RefusedCommitKeepsTheLogAndRunsNothing)
{
    acceptCommits = false;
    total->SetName(QStringLiteral("amount"));
    // A refusal by the handler is not an error: Commit returns normally and the log stays, so the
    // same changes can be committed later.
    total->Commit();
    EXPECT_EQ(beforeSenders.size(), 1);
    EXPECT_TRUE(afterSenders.isEmpty());
    EXPECT_TRUE(server.executed.isEmpty());
    EXPECT_TRUE(total->IsModified());
    EXPECT_EQ(EntriesOf(total), (Entries{{mkRenamed, "total"}}));
    EXPECT_FALSE(total->InState(osCommitting));
}

TEST_F(SchemaModel, FailingApplyRevertsAndPassesTheSameErrorOn)
{
    struct Case {
        const char *what;
        QString loadFailure;
    };
    const Case cases[] = {{"reload works", QString()}, {"reload fails too", QStringLiteral("gone away")}};
    for (const Case &c : cases) {
        server.refusal = QStringLiteral("Unknown column");
        server.loadFailure = c.loadFailure;
        // The counter runs on across both cases, so each compares with its own starting value.
        const int loadsBefore = server.loads;
        // Two renames make the revert meaningful: going back one step would give "b", but "total"
        // is expected.
        total->SetName(QStringLiteral("b"));
        total->SetName(QStringLiteral("c"));
        total->SetSize(3);
        try {
            total->Commit();
            ADD_FAILURE() << c.what << ": the refusal was swallowed";
        } catch (const EFakeServerError &e) {
            // In the second case the reload after the revert fails with "gone away", yet the
            // caller must still receive the error that stopped the commit.
            EXPECT_EQ(e.Message(), "Unknown column") << c.what;
        }
        EXPECT_EQ(total->GetName(), "total") << c.what;
        EXPECT_FALSE(total->IsModified()) << c.what;
        EXPECT_EQ(server.loads, loadsBefore + 1) << c.what << ": reverted objects reload";
        EXPECT_FALSE(total->InState(osCommitting)) << c.what;
        EXPECT_FALSE(total->InState(osReverting)) << c.what;
        EXPECT_TRUE(afterSenders.isEmpty()) << c.what;
    }
}

TEST_F(SchemaModel, LoadMarksLoadedEvenWhenItFails)
{
    TMetaField *fresh = table->Fields()->Add();
    EXPECT_FALSE(fresh->Loaded());
    server.loadFailure = QStringLiteral("gone away");
    // The exception reaches the caller, but the object counts as loaded and osLoading is cleared
    // on the failing path too.
    EXPECT_THROW(fresh->Load(), EFakeServerError);
    EXPECT_TRUE(fresh->Loaded());
    EXPECT_FALSE(fresh->InState(osLoading));
}

TEST_F(SchemaModel, NothingIsLoggedWhileAnythingAboveIsLoading)
{
    // Renames made by a loader land in no log, at any depth below the loading object.
    server.fields = {QStringLiteral("id"), QStringLiteral("total"), QStringLiteral("note")};
    // The reload goes from two columns to three, and naming them must not make the table look
    // modified.
    table->Fields()->Load();
    EXPECT_EQ(table->Fields()->Count(), 3);
    EXPECT_FALSE(table->IsModified());
    // A reload replaces whatever was logged before it.
    table->AddPendingSQL(QStringLiteral("OPTIMIZE TABLE orders"));
    table->Load();
    EXPECT_TRUE(table->Loaded());
    EXPECT_FALSE(table->IsModified());
    // The last modification is remembered apart from the entries: it reads mkLoaded although the
    // log is empty.
    EXPECT_EQ(table->LastModification(), mkLoaded);
    EXPECT_FALSE(table->InState(osLoading));
    EXPECT_FALSE(table->Fields()->Loading());
}

TEST_F(SchemaModel, IndexOfNameFollowsTheCaseRule)
{
    TTestFields *fields = table->TestFields();
    // The columns are now id, total and Total at 0, 1 and 2. A case-insensitive search for "Total"
    // gives 1, because the first match wins over the exact one.
    fields->Add()->SetName(QStringLiteral("Total"));
    struct Case {
        bool caseInsensitive;
        QString name;
        int index;
    };
    const Case cases[] = {
        {false, "total", 1}, {false, "Total", 2}, {false, "TOTAL", -1},
        {true, "TOTAL", 1},  {true, "Total", 1},  {true, "missing", -1},
    };
    for (const Case &c : cases) {
        fields->caseInsensitive = c.caseInsensitive;
        EXPECT_EQ(fields->IndexOfName(c.name), c.index) << c.caseInsensitive << c.name.toStdString();
        EXPECT_EQ(fields->FindByName(c.name), c.index < 0 ? nullptr : fields->GetItem(c.index));
    }
}

TEST_F(SchemaModel, DroppedChildHandsItsDropToTheParent)
{
    TMetaFields *fields = table->Fields();
    // The column leaves the collection at once, so its DROP is kept in the table's log as a
    // pending statement until the table commits.
    fields->DeleteItem(fields->IndexOfName(QStringLiteral("total")), true);
    EXPECT_EQ(fields->Count(), 1);
    EXPECT_EQ(EntriesOf(table), (Entries{{mkPendingSQL, "DROP total"}}));
    table->Commit();
    EXPECT_EQ(server.executed, QStringList{"DROP total"});
}

TEST_F(SchemaModel, RemovalWithoutDropLeavesNoStatement)
{
    table->Fields()->DeleteItem(0, false);
    EXPECT_EQ(table->Fields()->Count(), 1);
    EXPECT_FALSE(table->IsModified());
}

TEST_F(SchemaModel, DeleteItemWithABadIndexMarksNothing)
{
    TMetaFields *fields = table->Fields();
    // Two columns make 0 and 1 the valid indexes. The index must be checked before an item is
    // marked, or a failed call would leave a column flagged for dropping.
    EXPECT_THROW(fields->DeleteItem(2, true), EListError);
    EXPECT_THROW(fields->DeleteItem(-1, true), EListError);
    ASSERT_EQ(fields->Count(), 2);
    EXPECT_FALSE(fields->Items(0)->Drop());
    EXPECT_FALSE(fields->Items(1)->Drop());
}

TEST_F(SchemaModel, NeverCommittedChildLeavesNoDrop)
{
    // The user renames the table, adds a column and drops it again: the commit carries the rename
    // only, and succeeds.
    table->SetName(QStringLiteral("sales"));
    TMetaField *added = table->Fields()->Add();
    added->SetName(QStringLiteral("note"));
    // The drop cancels the column's creation entry, so nothing is handed up; a DROP for a column
    // the server never had would make the commit fail.
    table->Fields()->DeleteItem(added->Index(), true);
    EXPECT_EQ(EntriesOf(table), (Entries{{mkRenamed, "orders"}}));
    table->Commit();
    EXPECT_EQ(server.executed, QStringList{"RENAME orders TO sales"});
    EXPECT_EQ(table->GetName(), "sales");
}

TEST_F(SchemaModel, DroppedChildOfANewTableLeavesNoStatement)
{
    TMetaTable *created = database->Tables()->Add();
    created->SetName(QStringLiteral("drafts"));
    TMetaField *column = created->Fields()->Add();
    // Without its creation entry the column's drop is a real one, yet the new table's own creation
    // entry absorbs the statement.
    column->ClearChanges(false); // as if it existed
    created->Fields()->DeleteItem(0, true);
    EXPECT_EQ(EntriesOf(created), (Entries{{mkCreated, ""}}));
}

TEST_F(SchemaModel, DroppedTableGoesToTheDatabase)
{
    // The same hand-over one level up: the statement lands in the log of the database that owns
    // the collection.
    database->Tables()->DeleteItem(database->Tables()->IndexOfName(QStringLiteral("customers")), true);
    EXPECT_EQ(EntriesOf(database), (Entries{{mkPendingSQL, "DROP customers"}}));
    EXPECT_TRUE(database->IsModified());
}

TEST(MetaObject, StandaloneObjectsAndAssign)
{
    TItemPtr<TMetaField> field(CreateMetaObject<TMetaField>());
    EXPECT_EQ(EntriesOf(field.get()), (Entries{{mkCreated, ""}}));
    EXPECT_EQ(field->GetParentObject(), nullptr);
    EXPECT_EQ(field->GetRepository(), nullptr);
    EXPECT_EQ(field->GetDatabase(), nullptr);

    TItemPtr<TMetaField> source(CreateMetaObject<TMetaField>());
    source->ClearChanges(false);
    source->SetName(QStringLiteral("price"));
    source->SetSize(8);
    source->SetPrecision(2);
    source->SetUseDimension(false);
    // A new object starts with a creation entry, which has to go first or IsModified would be true
    // whatever Assign does.
    field->ClearChanges(false);
    field->Assign(source.get());
    EXPECT_EQ(field->GetName(), "price");
    EXPECT_EQ(field->Size(), 8);
    EXPECT_EQ(field->Precision(), 2);
    EXPECT_FALSE(field->UseDimension());
    EXPECT_FALSE(field->IsModified()) << "copies log nothing";

    // Assigning from an unrelated class must raise an exception rather than silently copy nothing.
    TToDoItem notAnObject(nullptr);
    EXPECT_THROW(field->Assign(&notAnObject), Exception);
}
