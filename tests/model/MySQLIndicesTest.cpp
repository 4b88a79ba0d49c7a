/*
 * Checks the SQL that the index model writes and what that SQL does on a real server. The first
 * half works on tables built in memory: an index is put in its loaded state, changed, and its
 * CREATE, ADD, DROP and ALTER texts are compared with literal ones. The second half creates tables
 * on the server, loads them into the model, commits edits, and compares both the statements sent
 * and the server's own list of indices. Both halves depend on clearing the change log at the right
 * moment, because what was changed after that point is what the ALTER text holds.
 */
#include "tests/model/MySQLSchemaFixtures.h"

#include "platform/db/DbError.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A table "t" (id INTEGER NOT NULL, name VARCHAR(40), body TEXT) of a database presenting the
// given version, without a server; everything as loaded.
class IndexTexts : public ::testing::Test
{
protected:
    TMyTable *Table(int version, const QString &engine = QStringLiteral("InnoDB"))
    {
        // Each call adds another database, so tables made for different versions or engines can
        // share the name t within one test.
        TVersionedDatabase *db = databases.Add(version);
        TMyTable *table = db->Tables()->Add();
        table->SetName(QStringLiteral("t"));
        table->SetEngine(engine);
        const struct {
            const char *name;
            TMyFieldType type;
            int size;
        } columns[] = {{"id", myftInteger, 11}, {"name", myftVarChar, 40}, {"body", myftText, 0}};
        for (const auto &c : columns) {
            TMyField *f = table->Fields()->Add();
            f->SetName(QString::fromLatin1(c.name));
            f->SetFieldType(c.type);
            f->SetSize(c.size);
        }
        // Naming the table and adding its columns count as changes too. Without this they would
        // turn up in the table's ALTER text beside the index statements under test.
        table->ClearChanges(false);
        return table;
    }

    // An index as a load leaves it: parts (column, prefix) and no changes logged.
    static TMyIndex *Index(TMyTable *table, const QString &name, std::initializer_list<std::pair<const char *, int>> parts)
    {
        TMyIndex *index = table->Indices()->Add();
        index->SetName(name);
        for (const auto &[column, prefix] : parts) {
            TMyIndexPart *part = index->Parts()->Add();
            part->SetFieldName(QString::fromLatin1(column));
            part->SetSubPart(prefix);
        }
        // Cleared only after the parts are in, so that the name and parts given here are the old
        // state that a later DROP refers to.
        index->ClearChanges(false);
        return index;
    }

    VersionedDatabases databases;
};

QStringList Lines(const QString &script)
{
    // Splitting an empty string gives a list holding one empty string, not an empty list. The
    // early return lets "no statements" compare equal to an empty expected list.
    return script.isEmpty() ? QStringList() : script.split(QStringLiteral("\r\n"));
}

} // namespace

TEST_F(IndexTexts, DefinitionsByKindPrefixAndServer)
{
    // All the rows below add their index to this one table and leave it there, and the drop checks
    // after the loop rely on the resulting positions.
    TMyTable *t = Table(101106);
    // An empty set function means a plain index. The number in parts is the prefix length, 0 for
    // none given: in row k the TEXT column body with 0 is written as body(1), since such a key
    // needs some prefix, while name keeps its 10. The FULLTEXT row and the HASH row write body
    // without one.
    const struct {
        const char *name;
        std::function<void(TMyIndex *)> set;
        std::initializer_list<std::pair<const char *, int>> parts;
        const char *create;
        const char *add;
    } cases[] = {
        {" primary ", {}, {{"id", 5}}, "PRIMARY KEY (`id`)", "ADD PRIMARY KEY (`id`)"},
        {"u", [](TMyIndex *i) { i->SetUnique(true); }, {{"name", 0}, {"id", 0}}, "UNIQUE KEY `u` (`name`, `id`)",
         "ADD UNIQUE `u` (`name`, `id`)"},
        {"k", {}, {{"body", 0}, {"name", 10}}, "KEY `k` (`body`(1), `name`(10))", "ADD INDEX `k` (`body`(1), `name`(10))"},
        {"ft", [](TMyIndex *i) { i->SetFullText(true); }, {{"body", 0}, {"name", 0}}, "FULLTEXT KEY `ft` (`body`, `name`)",
         "ADD FULLTEXT `ft` (`body`, `name`)"},
        {"sp", [](TMyIndex *i) { i->SetIndexType(QStringLiteral("spatial")); }, {{"id", 0}}, "SPATIAL KEY `sp` (`id`)",
         "ADD SPATIAL `sp` (`id`)"},
        {"", {}, {{"name", 0}}, "KEY (`name`)", "ADD INDEX (`name`)"},
        // A whole-value hash needs no prefix; the type is written where the engine would not give it.
        {"h", [](TMyIndex *i) { i->SetUnique(true); i->SetIndexType(QStringLiteral("HASH")); }, {{"body", 0}},
         "UNIQUE KEY `h` (`body`) USING HASH", "ADD UNIQUE `h` (`body`) USING HASH"},
        {"b", [](TMyIndex *i) { i->SetIndexType(QStringLiteral("BTREE")); }, {{"id", 0}}, "KEY `b` (`id`)",
         "ADD INDEX `b` (`id`)"},
        {"c", [](TMyIndex *i) { i->SetComment(QStringLiteral("it's")); i->SetIgnored(true); }, {{"id", 0}},
         "KEY `c` (`id`) COMMENT 'it\\'s' IGNORED", "ADD INDEX `c` (`id`) COMMENT 'it\\'s' IGNORED"},
    };
    for (const auto &c : cases) {
        TMyIndex *index = Index(t, QString::fromLatin1(c.name), c.parts);
        // Calling an empty std::function throws, so rows without a setter must skip the call.
        if (c.set)
            c.set(index);
        EXPECT_EQ(index->GetCreateSQL(), QString::fromUtf8(c.create)) << c.name;
        EXPECT_EQ(index->GetAddClause(), QString::fromUtf8(c.add)) << c.name;
    }
    // Item 0 is the row named " primary ". With an empty first name the index's own name decides,
    // trimmed and without regard to case, and the "x" does not show. In the next check a first
    // name of "Primary" turns the drop asked of index u into a primary key drop.
    EXPECT_EQ(t->Indices()->GetItem(0)->GetDropClause(QString(), QStringLiteral("x")), "DROP PRIMARY KEY");
    EXPECT_EQ(t->Indices()->GetItem(1)->GetDropClause(QStringLiteral("Primary"), QStringLiteral("x")), "DROP PRIMARY KEY");
    EXPECT_EQ(t->Indices()->GetItem(1)->GetDropClause(QString(), QStringLiteral("u")), "DROP INDEX `u`");

    // On a MEMORY table a B-tree is the one named.
    TMyIndex *memory = Index(Table(101106, QStringLiteral("MEMORY")), QStringLiteral("b"), {{"id", 0}});
    // The reverse of the InnoDB rows above: a MEMORY table makes hash indices by default, so USING
    // BTREE has to be written and USING HASH is left out.
    memory->SetIndexType(QStringLiteral("BTREE"));
    EXPECT_EQ(memory->GetCreateSQL(), "KEY `b` (`id`) USING BTREE");
    memory->SetIndexType(QStringLiteral("HASH"));
    EXPECT_EQ(memory->GetCreateSQL(), "KEY `b` (`id`)");

    // Descending parts and ignored indices where the server keeps them, comments from 5.5.3.
    const struct {
        // One and the same index is written for every version, so the texts differ only by what
        // the server accepts. From 100711 to 100800 only DESC is added; 80030 spells IGNORED as
        // INVISIBLE; 40100 gets neither that nor the comment.
        int version;
        const char *create;
    } servers[] = {
        {100711, "KEY `d` (`id`, `name`) COMMENT 'c' IGNORED"},
        {100800, "KEY `d` (`id`, `name` DESC) COMMENT 'c' IGNORED"},
        {100500, "KEY `d` (`id`, `name`) COMMENT 'c'"},
        {80030, "KEY `d` (`id`, `name` DESC) COMMENT 'c' INVISIBLE"},
        {50730, "KEY `d` (`id`, `name`) COMMENT 'c'"},
        {40100, "KEY `d` (`id`, `name`)"},
    };
    for (const auto &s : servers) {
        TMyIndex *index = Index(Table(s.version), QStringLiteral("d"), {{"id", 0}, {"name", 0}});
        // Only the second part is made descending, so DESC has to follow that column alone and not
        // the whole list.
        index->Parts()->GetItem(1)->SetDescending(true);
        index->SetComment(QStringLiteral("c"));
        index->SetIgnored(true);
        EXPECT_EQ(index->GetCreateSQL(), QString::fromUtf8(s.create)) << s.version;
    }
}

// An index is altered by dropping it under its loaded name and adding it under its present one,
// both in a single ALTER TABLE. A server that refuses the ADD then keeps the old index as well.
TEST_F(IndexTexts, ChangesAreOneDropAndAddStatement)
{
    TMyTable *t = Table(101106);
    // An empty expected list means that the change must leave the index unmodified.
    const struct {
        const char *label;
        std::function<void(TMyIndex *)> change;
        QStringList expected;
    } cases[] = {
        {"unique", [](TMyIndex *i) { i->SetUnique(true); }, {"ALTER TABLE `t` DROP INDEX `k`, ADD UNIQUE `k` (`name`);"}},
        {"renamed and a part changed",
         [](TMyIndex *i) {
             // The DROP must use the loaded name k although the index is already called k2 when
             // the text is made. Setting FULLTEXT to false repeats the value it has and must add
             // nothing.
             i->SetName(QStringLiteral("k2"));
             i->Parts()->GetItem(0)->SetSubPart(8);
             i->SetFullText(false);
         },
         {"ALTER TABLE `t` DROP INDEX `k`, ADD INDEX `k2` (`name`(8));"}},
        {"changed then renamed",
         [](TMyIndex *i) {
             // The same mix in the other order: a change logged before the rename must not make
             // the DROP lose the loaded name k.
             i->SetComment(QStringLiteral("x"));
             i->SetName(QStringLiteral("k3"));
         },
         {"ALTER TABLE `t` DROP INDEX `k`, ADD INDEX `k3` (`name`) COMMENT 'x';"}},
        {"part changed, log empty",
         [](TMyIndex *i) { i->Parts()->GetItem(0)->SetFieldName(QStringLiteral("body")); },
         {"ALTER TABLE `t` DROP INDEX `k`, ADD INDEX `k` (`body`(1));"}},
        {"part added", [](TMyIndex *i) { i->Parts()->Add()->SetFieldName(QStringLiteral("id")); },
         {"ALTER TABLE `t` DROP INDEX `k`, ADD INDEX `k` (`name`, `id`);"}},
        {"part removed",
         [](TMyIndex *i) {
             i->Parts()->Add()->SetFieldName(QStringLiteral("id"));
             // Makes (name, id) the loaded state, so that deleting part 0 is the only change and
             // (id) is what remains.
             i->ClearChanges(false);
             i->Parts()->Delete(0);
         },
         {"ALTER TABLE `t` DROP INDEX `k`, ADD INDEX `k` (`id`);"}},
        {"parts of another list",
         [](TMyIndex *i) {
             // This list is gone when the lambda returns, and the SQL is made afterwards. SetParts
             // therefore has to copy the parts and may not keep pointers into the list it was
             // given.
             TMyIndexParts other(nullptr);
             other.Add()->SetFieldName(QStringLiteral("id"));
             i->SetParts(&other);
         },
         {"ALTER TABLE `t` DROP INDEX `k`, ADD INDEX `k` (`id`);"}},
        {"collation", [](TMyIndex *i) { i->SetCollation(icNotSorted); }, {}},
    };
    for (const auto &c : cases) {
        TMyIndex *index = Index(t, QStringLiteral("k"), {{"name", 0}});
        c.change(index);
        EXPECT_EQ(index->IsModified(), !c.expected.isEmpty()) << c.label;
        if (index->IsModified()) {
            EXPECT_EQ(Lines(index->GetAlterSQL()), c.expected) << c.label;
        }
        // The table's own alteration must carry the same statements, and carry them first. Only as
        // many lines as expected are compared.
        EXPECT_EQ(Lines(t->GetAlterSQL()).mid(0, c.expected.size()), c.expected) << "in the table's alteration: " << c.label;
        // Takes the index out and forgets every change, so that each row starts from a table
        // without indices and no statement of one row reaches the next.
        t->Indices()->Delete(index->Index());
        t->ClearChanges(false);
    }

    // A new index is one ADD; a dropped one leaves its DROP with the table; the primary key drops as such.
    TMyIndex *added = t->Indices()->Add();
    added->SetName(QStringLiteral("n"));
    added->Parts()->Add()->SetFieldName(QStringLiteral("id"));
    EXPECT_EQ(added->GetAlterSQL(), "ALTER TABLE `t` ADD INDEX `n` (`id`);");
    // From here n counts as an index the server has, so removing it has to produce a DROP.
    t->ClearChanges(false);
    Index(t, QStringLiteral("PRIMARY"), {{"id", 0}});
    // The list holds n at 0 and PRIMARY at 1. Deleting from the end keeps position 0 valid, and
    // the two DROP statements follow in the order of the deletions.
    t->Indices()->DeleteItem(1, true);
    t->Indices()->DeleteItem(0, true);
    EXPECT_EQ(Lines(t->GetAlterSQL()).mid(0, 2),
              (QStringList{"ALTER TABLE `t` DROP PRIMARY KEY;", "ALTER TABLE `t` DROP INDEX `n`;"}));
}

// What a foreign key needs of an index: its columns first, in order, whole and ascending.
TEST_F(IndexTexts, FindBeginningWithTakesAnIndexWhoseFirstColumnsAreTheKeys)
{
    // The parts below name columns that t does not have, which works because the search goes by
    // the names and flags of the parts and not by the table's fields.
    TMyTable *t = Table(101106);
    TMyIndex *text = Index(t, QStringLiteral("text"), {{"a", 0}});
    text->SetFullText(true);
    Index(t, QStringLiteral("prefixed"), {{"b", 4}, {"c", 0}});
    TMyIndex *descending = Index(t, QStringLiteral("descending"), {{"d", 0}});
    descending->Parts()->GetItem(0)->SetDescending(true);
    // The unsuitable indices come before the suitable ones on purpose of order: second also
    // contains a but stands ahead of wide, and prefixed contains b(4) ahead of whole. A search
    // that took the first index containing the column would return the wrong one.
    TMyIndex *second = Index(t, QStringLiteral("second"), {{"x", 0}, {"a", 0}});
    TMyIndex *wide = Index(t, QStringLiteral("wide"), {{"a", 0}, {"b", 0}, {"c", 0}});
    TMyIndex *whole = Index(t, QStringLiteral("whole"), {{"b", 0}});
    const struct {
        QStringList columns;
        TMyIndex *expected;
    } cases[] = {
        {{"a"}, wide},           // not the FULLTEXT one, not the one where it is second
        {{"A", "b"}, wide},      // names without regard to case
        {{"a", "b", "c"}, wide}, // all of the index
        {{"b"}, whole},          // not the prefix
        {{"a", "c"}, nullptr},   // a gap
        {{"b", "a"}, nullptr},   // another order
        {{"a", "b", "c", "x"}, nullptr},
        {{"d"}, nullptr},        // descending
        {{"x"}, second},
        {{}, nullptr},
    };
    for (const auto &c : cases) {
        const TStringList columns(c.columns);
        EXPECT_EQ(t->Indices()->FindBeginningWith(&columns), c.expected) << c.columns.join(',').toStdString();
    }
    EXPECT_EQ(t->Indices()->FindBeginningWith(nullptr), nullptr);
}

TEST_F(IndexTexts, FindByFieldsMatchesTheExactColumnList)
{
    TMyTable *t = Table(101106);
    TMyIndex *pair = Index(t, QStringLiteral("pair"), {{"name", 0}, {"id", 0}});
    // Has the columns of reversed in the same order and stands before it, yet the prefix on name
    // rules it out, so the search for (id, name) must go on to reversed.
    Index(t, QStringLiteral("prefixed"), {{"id", 0}, {"name", 4}});
    TMyIndex *reversed = Index(t, QStringLiteral("reversed"), {{"id", 0}, {"name", 0}});
    TMyIndices *indices = t->Indices();
    const TStringList nameId(QStringList{"name", "id"}), idName(QStringList{"id", "name"}), none;
    EXPECT_EQ(indices->FindByFields(&nameId), pair);
    EXPECT_EQ(indices->FindByFields(&idName), reversed);
    // An empty column list matches no index, just as a null one does.
    EXPECT_EQ(indices->FindByFields(&none), nullptr);
    EXPECT_EQ(indices->FindByFields(nullptr), nullptr);
    // Names compare without case; the index is named PRIMARY in whatever case.
    EXPECT_EQ(indices->FindByName(QStringLiteral("PAIR")), pair);
    // Surrounding blanks and case are ignored, but the rest has to be the whole name: primary_key
    // is an ordinary index.
    EXPECT_TRUE(IsPrimaryIndexName(QStringLiteral("  pRiMaRy ")));
    EXPECT_FALSE(IsPrimaryIndexName(QStringLiteral("primary_key")));

    // A copy takes kind and parts without marking anything.
    TItemPtr<TMyIndex> copy(CreateMetaObject<TMyIndex>());
    pair->SetComment(QStringLiteral("c"));
    copy->Assign(pair);
    copy->ClearChanges(false);
    // The log was cleared just before, so this second Assign is the one that must log nothing. It
    // also replaces instead of appending: copy ends with the two parts of reversed, id first, and
    // with its empty comment instead of the "c" of pair.
    copy->Assign(reversed);
    EXPECT_FALSE(copy->IsModified());
    EXPECT_EQ(copy->Parts()->Count(), 2);
    EXPECT_EQ(copy->Parts()->GetItem(0)->FieldName(), "id");
    EXPECT_EQ(copy->Comment(), QString());
}

// ---- against the server ----

namespace {

using ServerIndices = ServerSchemaTest;

// Every index of a table on the server, one text each: name, uniqueness, type and parts in order.
QStringList ServerIndexList(tidewell::test::TestDatabase &db, const QString &table)
{
    // SUB_PART is NULL for a whole column, which makes the inner CONCAT NULL and the IFNULL text
    // empty, so a prefix shows only where there is one, as in "k plain BTREE title(10),body(1)".
    // BINARY sorts by bytes, which puts PRIMARY ahead of the lower-case names. A table without
    // indices gives an empty list.
    return db.column(QStringLiteral("SELECT CONCAT(INDEX_NAME, ' ', IF(NON_UNIQUE, 'plain', 'unique'), ' ', INDEX_TYPE, ' ',"
                                    " GROUP_CONCAT(COLUMN_NAME, IFNULL(CONCAT('(', SUB_PART, ')'), '')"
                                    " ORDER BY SEQ_IN_INDEX SEPARATOR ','))"
                                    " FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1'"
                                    " GROUP BY INDEX_NAME, NON_UNIQUE, INDEX_TYPE ORDER BY BINARY INDEX_NAME")
                         .arg(table));
}

TMyIndex *AddIndex(TMyTable *table, const QString &name, const QStringList &columns)
{
    // Unlike Index above, this leaves the changes logged, so the index counts as new and the next
    // Commit sends an ADD.
    TMyIndex *index = table->Indices()->Add();
    index->SetName(name);
    for (const QString &c : columns)
        index->Parts()->Add()->SetFieldName(c);
    return index;
}

} // namespace

TEST_F(ServerIndices, UniqueIndexAddedChangedRenamedAndDropped)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT NOT NULL PRIMARY KEY, code VARCHAR(20), n INT) ENGINE=InnoDB"));
    TMyTable *t = Loaded(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    // Created after the load, so that the exact comparisons below see what the commits send and
    // not the queries that read the table.
    MonitorLog log;
    TMyIndex *u = AddIndex(t, QStringLiteral("u"), {"code"});
    u->SetUnique(true);
    u->Commit();
    EXPECT_EQ(log.Sent(), QStringList{"ALTER TABLE `t` ADD UNIQUE `u` (`code`)"});
    EXPECT_EQ(ServerIndexList(db, QStringLiteral("t")), (QStringList{"PRIMARY unique BTREE id", "u unique BTREE code"}));

    log.statements.clear();
    u->Parts()->Add()->SetFieldName(QStringLiteral("n"));
    u->Commit();
    EXPECT_EQ(log.Sent(), QStringList{"ALTER TABLE `t` DROP INDEX `u`, ADD UNIQUE `u` (`code`, `n`)"});
    u->SetName(QStringLiteral("u2"));
    // The rename goes through the table's Commit and not the index's own, so both ways of saving
    // an index are covered.
    t->Commit();
    EXPECT_EQ(ServerIndexList(db, QStringLiteral("t")), (QStringList{"PRIMARY unique BTREE id", "u2 unique BTREE code,n"}));

    // Reloading gives what was committed; nothing is logged.
    t->LoadIndices();
    TMyIndex *loaded = t->Indices()->FindByName(QStringLiteral("u2"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->Unique());
    EXPECT_EQ(loaded->GetFieldList(), "`code`, `n`");
    EXPECT_FALSE(t->IsModified());
    EXPECT_EQ(database->FindIndex(QStringLiteral("t"), QStringLiteral("U2"), true), loaded) << "the same object reloaded";

    log.statements.clear();
    // DeleteItem alone changes only the model; the DROP is sent by the table's Commit that
    // follows.
    t->Indices()->DeleteItem(loaded->Index(), true);
    t->Commit();
    EXPECT_EQ(log.Sent().first(), "ALTER TABLE `t` DROP INDEX `u2`");
    EXPECT_EQ(ServerIndexList(db, QStringLiteral("t")), QStringList{"PRIMARY unique BTREE id"});
}

TEST_F(ServerIndices, PrefixedAndFullTextIndices)
{
    db.exec(QStringLiteral("CREATE TABLE doc (id INT NOT NULL PRIMARY KEY, title VARCHAR(200), body TEXT) ENGINE=InnoDB"));
    TMyTable *doc = Loaded(QStringLiteral("doc"));
    ASSERT_NE(doc, nullptr);
    TMyIndex *k = AddIndex(doc, QStringLiteral("k"), {"title", "body"});
    // Only title gets a prefix. body is TEXT and stays at 0, so it is created as body(1), and the
    // reload below then reads that 1 back as the part's real prefix.
    k->Parts()->GetItem(0)->SetSubPart(10);
    TMyIndex *ft = AddIndex(doc, QStringLiteral("ft"), {"title", "body"});
    ft->SetFullText(true);
    doc->Commit();
    EXPECT_EQ(ServerIndexList(db, QStringLiteral("doc")),
              (QStringList{"PRIMARY unique BTREE id", "ft plain FULLTEXT title,body", "k plain BTREE title(10),body(1)"}));

    doc->LoadIndices();
    // The indices are looked up again by name after the load instead of relying on the earlier
    // pointers.
    k = doc->Indices()->FindByName(QStringLiteral("k"));
    ft = doc->Indices()->FindByName(QStringLiteral("ft"));
    ASSERT_TRUE(k && ft);
    EXPECT_EQ(k->Parts()->GetItem(1)->SubPart(), 1);
    EXPECT_TRUE(ft->FullText());
    EXPECT_EQ(ft->IndexType(), "FULLTEXT");

    // Changes to two indices go out in one commit: the prefix of body grows from 1 to 30, and ft
    // is renamed and loses title, its first part.
    k->Parts()->GetItem(1)->SetSubPart(30);
    ft->SetName(QStringLiteral("words"));
    ft->Parts()->Delete(0);
    doc->Commit();
    EXPECT_EQ(ServerIndexList(db, QStringLiteral("doc")),
              (QStringList{"PRIMARY unique BTREE id", "k plain BTREE title(10),body(30)", "words plain FULLTEXT body"}));

    // The position is looked up anew for each deletion, since removing one index can shift the
    // others.
    doc->Indices()->DeleteItem(doc->Indices()->IndexOfName(QStringLiteral("words")), true);
    doc->Indices()->DeleteItem(doc->Indices()->IndexOfName(QStringLiteral("k")), true);
    doc->Commit();
    EXPECT_EQ(ServerIndexList(db, QStringLiteral("doc")), QStringList{"PRIMARY unique BTREE id"});
}

TEST_F(ServerIndices, RefusedChangeLeavesTheOldIndex)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT NOT NULL PRIMARY KEY, v INT, KEY k (v)) ENGINE=InnoDB"));
    // Both rows hold v = 7, so the server must refuse a unique index on v with a duplicate key
    // error.
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, 7), (2, 7)"));
    TMyTable *t = Loaded(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    TMyIndex *k = t->Indices()->FindByName(QStringLiteral("k"));
    ASSERT_NE(k, nullptr);
    k->SetUnique(true);
    EXPECT_THROW(k->Commit(), EDatabaseError);
    // DROP and ADD travel in one statement that fails as a whole, so the plain k is still there.
    // Sent as two statements, the DROP would already have taken effect.
    EXPECT_EQ(ServerIndexList(db, QStringLiteral("t")), (QStringList{"PRIMARY unique BTREE id", "k plain BTREE v"}));
    EXPECT_FALSE(k->Unique()) << "reverted to what the server has";
    EXPECT_FALSE(k->IsModified());

    // The same through the table's alteration.
    k->SetName(QStringLiteral("k2"));
    // This time the index is renamed as well, so neither k2 nor a unique k may show up on the
    // server after the refusal.
    k->SetUnique(true);
    EXPECT_THROW(t->Commit(), EDatabaseError);
    EXPECT_EQ(ServerIndexList(db, QStringLiteral("t")), (QStringList{"PRIMARY unique BTREE id", "k plain BTREE v"}));
}

TEST_F(ServerIndices, PrimaryKeyOverANullableColumnIsRefusedBeforeSending)
{
    db.exec(QStringLiteral("CREATE TABLE t (a INT NOT NULL, b INT NULL) ENGINE=InnoDB"));
    TMyTable *t = Loaded(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    // The model thinks b is NOT NULL; the columns are read again before the test.
    t->FindField(QStringLiteral("b"))->SetFlags({myffNotNull});
    // Forgets the false flag as a change; b then looks as if it had been loaded as NOT NULL, and
    // no column alteration is pending.
    t->FindField(QStringLiteral("b"))->ClearChanges(false);
    MonitorLog log;
    // The odd case and the trailing blank check that the NOT NULL rule recognises a primary key by
    // the same loose name test as the SQL does.
    TMyIndex *pk = AddIndex(t, QStringLiteral("Primary "), {"a", "b"});
    // Confirms that the model is wrong at this point. A check made on these stale columns would
    // let the key through.
    EXPECT_TRUE(pk->Parts()->GetItem(1)->NotNull());
    // Three outcomes are told apart: no exception means the key was committed, EDatabaseError
    // means the server had to refuse it, and only the model's own Exception with this message is
    // right. The database error is caught first so that the general handler does not take it.
    try {
        pk->Commit();
        ADD_FAILURE() << "committed";
    } catch (const EDatabaseError &) {
        ADD_FAILURE() << "reached the server";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "All parts of a PRIMARY KEY must be NOT NULL; If you need NULL in any key, use UNIQUE instead");
    }
    // Only ALTER is looked for, because reading the columns again sends queries of its own.
    EXPECT_TRUE(log.Sent().filter(QStringLiteral("ALTER")).isEmpty());
    EXPECT_EQ(ServerIndexList(db, QStringLiteral("t")), QStringList());

    // Over NOT NULL columns it goes through.
    pk = AddIndex(t, QStringLiteral("PRIMARY"), {"a"});
    pk->Commit();
    EXPECT_EQ(ServerIndexList(db, QStringLiteral("t")), QStringList{"PRIMARY unique BTREE a"});
    EXPECT_TRUE(t->Indices()->FindByName(QStringLiteral("primary"))->GetCreateSQL().startsWith("PRIMARY KEY (`a`)"));
}

// A rename is sent as a DROP and an ADD, so whatever the model fails to write into the ADD is lost
// on the server. Renaming each index and comparing the CREATE texts shows whether type, comment,
// direction and the ignored flag come through.
TEST_F(ServerIndices, TypeCommentDescendingAndIgnoredSurviveAnotherChange)
{
    db.exec(QStringLiteral("CREATE TABLE inno (id INT NOT NULL PRIMARY KEY, a INT, b INT, t TEXT, g POINT NOT NULL,"
                           " UNIQUE KEY lu (t) USING HASH, KEY d (a DESC, b) COMMENT 'by a', KEY ig (b) IGNORED,"
                           " SPATIAL KEY sp (g)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE mem (a INT, b INT, KEY bt (a) USING BTREE, KEY h (b)) ENGINE=MEMORY"));
    database->GetTables(true);
    // Taken before the first rename; these texts are what the later ones are measured against.
    const QString inno = CreateText(QStringLiteral("inno")), mem = CreateText(QStringLiteral("mem"));
    const struct {
        const char *table;
        const char *index;
    } renames[] = {{"inno", "lu"}, {"inno", "d"}, {"inno", "ig"}, {"inno", "sp"}, {"mem", "bt"}, {"mem", "h"}};
    for (const auto &r : renames) {
        TMyTable *table = database->FindTable(QString::fromLatin1(r.table), false);
        TMyIndex *index = table->Indices()->FindByName(QString::fromLatin1(r.index));
        ASSERT_NE(index, nullptr) << r.index;
        index->SetName(index->GetName() + QStringLiteral("2"));
        index->Commit();
    }
    // Turns the old CREATE text into the expected one by adding 2 to each index name. The
    // backquotes belong to the search, so `d` becomes `d2` while the column `id` stays as it is.
    // This needs index names that no column shares.
    const auto renamed = [](QString text, const char *const names[], int count) {
        for (int i = 0; i < count; ++i)
            text.replace(QStringLiteral("`%1`").arg(QString::fromLatin1(names[i])), QStringLiteral("`%1`").arg(QString::fromLatin1(names[i]) + "2"));
        return text;
    };
    const char *const innoNames[] = {"lu", "d", "ig", "sp"};
    const char *const memNames[] = {"bt", "h"};
    // The server lists the re-added indices last: compare the index lines as a set.
    const auto keyLines = [](const QString &text) {
        // Keeps the lines that contain KEY, the primary key among them. The trailing comma is cut
        // because the last line has none, and which index is last changes when they are added
        // again.
        QStringList lines = text.split(QLatin1Char('\n')).filter(QStringLiteral("KEY"));
        for (QString &l : lines)
            l = l.trimmed().remove(QRegularExpression(QStringLiteral(",$")));
        lines.sort();
        return lines;
    };
    EXPECT_EQ(keyLines(CreateText(QStringLiteral("inno"))), keyLines(renamed(inno, innoNames, 4)));
    EXPECT_EQ(keyLines(CreateText(QStringLiteral("mem"))), keyLines(renamed(mem, memNames, 2)));

    // And they read back as they are.
    TMyTable *table = database->FindTable(QStringLiteral("inno"), false);
    table->LoadIndices();
    const TMyIndex *d = table->Indices()->FindByName(QStringLiteral("d2"));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Parts()->GetItem(0)->Descending());
    EXPECT_FALSE(d->Parts()->GetItem(1)->Descending());
    EXPECT_EQ(d->Comment(), "by a");
    EXPECT_TRUE(table->Indices()->FindByName(QStringLiteral("ig2"))->Ignored());
    EXPECT_EQ(table->Indices()->FindByName(QStringLiteral("lu2"))->IndexType(), "HASH");
    EXPECT_TRUE(table->Indices()->FindByName(QStringLiteral("sp2"))->Spatial());
}

TEST_F(ServerIndices, APartOnAColumnTheTableLacksIsLeftOut)
{
    db.exec(QStringLiteral("CREATE TABLE t (a INT, b INT, KEY k (a, b))"));
    TMyTable *t = Loaded(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    TMyIndex *k = t->Indices()->FindByName(QStringLiteral("k"));
    // Together with the next line this makes the parts missing, a, b, gone, of which the table has
    // only a and b.
    k->Parts()->Add()->SetFieldName(QStringLiteral("gone"));
    k->Parts()->Insert(0)->SetFieldName(QStringLiteral("missing"));
    // Another client adds a column the model does not know yet: the list reads the columns again.
    db.exec(QStringLiteral("ALTER TABLE t ADD COLUMN missing INT"));
    // The reload finds missing, so it is listed, while gone is still unknown on the server and is
    // left out without an error.
    EXPECT_EQ(k->GetFieldList(), "`missing`, `a`, `b`");
    EXPECT_NE(t->FindField(QStringLiteral("missing")), nullptr);

    // Columns changed in the model are not thrown away by that reload.
    t->FindField(QStringLiteral("b"))->SetSize(5);
    // The server has gone now, but the pending size change of b holds the reload back, so the list
    // stays as it was. Reading the columns again here would have discarded that change.
    db.exec(QStringLiteral("ALTER TABLE t ADD COLUMN gone INT"));
    EXPECT_EQ(k->GetFieldList(), "`missing`, `a`, `b`");
    EXPECT_TRUE(t->FindField(QStringLiteral("b"))->IsModified());
}

namespace {

// Everything a load reads of each table's indices and foreign keys.
QStringList KeySnapshot(TMyTables *tables)
{
    // The words that open each line, "table", "index" and "key", are what the test below filters
    // and counts by. Tables, indices and parts are written in model order, so a difference in
    // order shows up too.
    QStringList out;
    for (int i = 0; i < tables->Count(); ++i) {
        const TMyTable *t = tables->GetItem(i);
        out << QStringLiteral("table ") + t->GetName();
        const TMyIndices *indices = t->Indices();
        for (int j = 0; j < indices->Count(); ++j) {
            const TMyIndex *x = indices->GetItem(j);
            QString line = QStringLiteral("index %1 unique=%2 fulltext=%3 collation=%4 type=%5 comment=%6 ignored=%7 parts=")
                               .arg(x->GetName())
                               .arg(x->Unique())
                               .arg(x->FullText())
                               .arg(int(x->Collation()))
                               .arg(x->IndexType(), x->Comment())
                               .arg(x->Ignored());
            for (int k = 0; k < x->Parts()->Count(); ++k) {
                const TMyIndexPart *p = x->Parts()->GetItem(k);
                // A part reads name(prefix,cardinality,descending): code(0,3,0) is the whole
                // column code, cardinality 3, ascending.
                line += QStringLiteral("%1(%2,%3,%4) ").arg(p->FieldName()).arg(p->SubPart()).arg(p->Cardinality()).arg(p->Descending());
            }
            out << line;
        }
        const TMyForeignKeys *keys = t->ForeignKeys();
        for (int j = 0; j < keys->Count(); ++j) {
            const TMyForeignKey *k = keys->GetItem(j);
            out << QStringLiteral("key %1 (%2) %3.%4 (%5) %6 %7")
                       .arg(k->GetName(), k->Fields().CommaText(), k->ReferenceDatabase(), k->ReferenceTable(),
                            k->ReferenceFields().CommaText())
                       .arg(int(k->OnDelete()))
                       .arg(int(k->OnUpdate()));
        }
        // A load must leave nothing pending, so this flag belongs to the comparison.
        out << QStringLiteral("modified=%1").arg(t->IsModified());
    }
    return out;
}

} // namespace

// Loads the same schema once in bulk and once table by table, and requires equal results from a
// different number of queries.
TEST_F(ServerIndices, BulkLoadGivesWhatTheTableByTableLoadGives)
{
    // A second database gives far a foreign key into another schema, so that the referenced
    // database name is compared as well.
    tidewell::test::TestDatabase other;
    other.exec(QStringLiteral("CREATE TABLE parent (id INT NOT NULL PRIMARY KEY) ENGINE=InnoDB"));
    // The tables cover prefixes, FULLTEXT, a descending part, an ignored index, another engine, a
    // table without indices, names with blanks, and a view, which must not count as a table. The
    // rows and ANALYZE TABLE at the end give parent a cardinality to read.
    const QString schema[] = {
        "CREATE TABLE parent (id INT NOT NULL PRIMARY KEY, code VARCHAR(10) NOT NULL, UNIQUE KEY uc (code)) ENGINE=InnoDB",
        "CREATE TABLE child (id INT NOT NULL, pid INT, code VARCHAR(10), body TEXT, PRIMARY KEY (id),"
        " KEY pre (code(4), body(10)), FULLTEXT KEY ft (body), KEY d (pid DESC, id) COMMENT 'c', KEY ig (code) IGNORED,"
        " CONSTRAINT fk_p FOREIGN KEY (pid) REFERENCES parent (id) ON DELETE CASCADE,"
        " CONSTRAINT `fk c` FOREIGN KEY (code) REFERENCES parent (code) ON UPDATE CASCADE) ENGINE=InnoDB",
        QStringLiteral("CREATE TABLE far (id INT, pid INT, FOREIGN KEY (pid) REFERENCES `%1`.parent (id)) ENGINE=InnoDB")
            .arg(other.name()),
        "CREATE TABLE mem (a INT, b INT, KEY h (a), KEY bt (b) USING BTREE, UNIQUE KEY u (a, b)) ENGINE=MEMORY",
        "CREATE TABLE plain (a INT) ENGINE=MyISAM",
        "CREATE TABLE `Mixed Case` (`a b` INT, KEY `k k` (`a b`))",
        "CREATE VIEW v AS SELECT id FROM parent",
        "INSERT INTO parent VALUES (1, 'a'), (2, 'b'), (3, 'c')",
        "ANALYZE TABLE parent",
    };
    for (const QString &sql : schema)
        db.exec(sql);

    // Counts the statements sent that contain the text, in whatever case.
    const auto count = [](const MonitorLog &log, const char *text) {
        return log.Sent().filter(QString::fromLatin1(text), Qt::CaseInsensitive).size();
    };
    MonitorLog bulkLog;
    database->Tables()->LoadInBulk = true;
    database->GetTables(true);
    const QStringList bulk = KeySnapshot(database->Tables());
    // One query covers the indices of all tables, where the other way below sends a SHOW INDEX for
    // each of the six.
    EXPECT_EQ(count(bulkLog, "information_schema.STATISTICS"), 1);
    EXPECT_EQ(count(bulkLog, "SHOW INDEX"), 0);
    EXPECT_EQ(count(bulkLog, "SHOW CREATE TABLE"), 6) << "one CREATE text per table, read once";

    // A separate repository with its own connection, so that the second load cannot draw on what
    // the first one has already read.
    TMyRepository second;
    TMyDatabase *byTable = second.AddDatabase();
    ConfigureRegistration(byTable, db.name());
    ASSERT_TRUE(byTable->Connect());
    MonitorLog tableLog;
    byTable->Tables()->LoadInBulk = false;
    byTable->GetTables(true);
    EXPECT_EQ(count(tableLog, "SHOW INDEX"), 6);
    EXPECT_EQ(count(tableLog, "SHOW CREATE TABLE"), 12);
    EXPECT_EQ(KeySnapshot(byTable->Tables()), bulk);
    ASSERT_EQ(bulk.filter(QStringLiteral("key ")).size(), 3);
    // PRIMARY and uc on parent, five on child, one on far that the server makes for its foreign
    // key, three on mem, none on plain and one on Mixed Case: 2 + 5 + 1 + 3 + 0 + 1 = 12.
    EXPECT_EQ(bulk.filter(QStringLiteral("index ")).size(), 12);
    // The three rows of parent have different codes, hence the 3. If the index were missing,
    // value(0) would give an empty string, and the check would fail instead of reading past the
    // list.
    EXPECT_TRUE(bulk.filter(QStringLiteral("index uc ")).value(0).trimmed().endsWith("code(0,3,0)")) << "the cardinality is read";

    // Reloading over the loaded tables changes nothing either.
    database->GetTables(true);
    // The tables are already filled at this point, so a reload that appended instead of replacing
    // would show indices or keys twice.
    EXPECT_EQ(KeySnapshot(database->Tables()), bulk);
    // The key of far points into the other database, and the server refuses to drop a table that a
    // foreign key still refers to. As other goes out of scope before the fixture's database, far
    // has to go first.
    db.exec(QStringLiteral("DROP TABLE far"));
}
