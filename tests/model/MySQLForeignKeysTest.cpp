/*
 * Tests how the table model reads foreign keys and writes them back as SQL. The KeyTexts tests
 * need no server: they feed CREATE TABLE texts or InnoDB status comments to a table that presents
 * a chosen version, or change a key and compare the generated script. The ServerKeys tests commit
 * the same kinds of change to a real database and read the table's CREATE text back. Describe
 * turns a key list into plain strings, so a whole list is compared in one expectation.
 */
#include "tests/model/MySQLSchemaFixtures.h"

#include "platform/db/DbError.h"

#include <gtest/gtest.h>

namespace {

// One text per key: name | columns | database.table | referenced columns | ON DELETE | ON UPDATE.
QStringList Describe(const TMyForeignKeys *keys)
{
    QStringList out;
    for (int i = 0; i < keys->Count(); ++i) {
        const TMyForeignKey *k = keys->GetItem(i);
        // For example, a key over two columns becomes "fk_ab|a,b|stock.parent|x,y|SET
        // NULL|CASCADE". A key without a name starts with the bar, and the order of the list is
        // part of the comparison.
        out << QStringList{k->GetName(), k->Fields().List().join(QLatin1Char(',')),
                           k->ReferenceDatabase() + QLatin1Char('.') + k->ReferenceTable(),
                           k->ReferenceFields().List().join(QLatin1Char(',')), ReferenceActionName(k->OnDelete()),
                           ReferenceActionName(k->OnUpdate())}
                   .join(QLatin1Char('|'));
    }
    return out;
}

// The table "child" of a database "shop" presenting the given version, without a server.
class KeyTexts : public ::testing::Test
{
protected:
    TMyTable *Child(int version)
    {
        TVersionedDatabase *db = databases.Add(version);
        db->SetName(QStringLiteral("shop"));
        // Clearing the changes after the naming, here and for the table, makes both look loaded. A
        // later IsModified then answers for the test's own changes alone.
        db->ClearChanges(false);
        TMyTable *table = db->Tables()->Add();
        table->SetName(QStringLiteral("child"));
        table->ClearChanges(false);
        return table;
    }
    // A key as loaded: fk (pid) -> shop.parent (id).
    TMyForeignKey *Key(int version)
    {
        // The referenced database equals the table's own, so the expected statements write
        // `parent` without a database. Both actions keep their default, RESTRICT.
        TMyForeignKey *key = Child(version)->ForeignKeys()->Add();
        key->SetName(QStringLiteral("fk"));
        key->SetFields({"pid"});
        key->SetReferenceDatabase(QStringLiteral("shop"));
        key->SetReferenceTable(QStringLiteral("parent"));
        key->SetReferenceFields({"id"});
        // Without this the key would count as new, and its script would be a plain ADD instead of
        // a DROP of `fk` followed by an ADD.
        key->ClearChanges(false);
        return key;
    }

    // gtest builds a new fixture for each test, so no database carries over from one test to the
    // next.
    VersionedDatabases databases;
};

QStringList Lines(const QString &script)
{
    // Splitting an empty string in Qt gives a list with one empty entry. The check makes an empty
    // script equal to an expected {}.
    return script.isEmpty() ? QStringList() : script.split(QStringLiteral("\r\n"));
}

} // namespace

// Loads each text into a fresh table and compares the keys found. A reference without a database
// gets the table's own: `p` becomes shop.p, while `x2`.`q` stays x2.q. A missing action reads as
// RESTRICT, and a doubled backtick stands for one, so `f``k` is the name f`k. CHECK constraints
// and key-like text inside a column comment must yield no key.
TEST_F(KeyTexts, CreateTableTextsOfBothServerFamilies)
{
    const struct {
        const char *server;
        // The version steers the parsing as well as the text. For 32358 the ON UPDATE CASCADE in
        // the text is ignored and the key reports RESTRICT, whereas ON DELETE CASCADE is taken.
        int version;
        const char *text;
        // Expected keys in the order of the text. In the incomplete case `bad` lacks the
        // parentheses around its referenced column and `cut` ends after REFERENCES, so only `good`
        // between them remains: one broken clause must not stop the search for the next.
        QStringList keys;
    } cases[] = {
        {"MariaDB 10.11", 101106,
         "CREATE TABLE `c2` (\n  `id` int(11) NOT NULL,\n  `qid` int(11) DEFAULT NULL,\n  `pid` int(11) DEFAULT NULL,\n"
         "  PRIMARY KEY (`id`),\n  KEY `f``k` (`qid`),\n  KEY `pid` (`pid`),\n"
         "  CONSTRAINT `c2_ibfk_1` FOREIGN KEY (`pid`) REFERENCES `p` (`id`) ON DELETE SET NULL ON UPDATE CASCADE,\n"
         "  CONSTRAINT `f``k` FOREIGN KEY (`qid`) REFERENCES `x2`.`q` (`id`) ON UPDATE NO ACTION,\n"
         "  CONSTRAINT `chk` CHECK (`id` > 0)\n) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci",
         {"c2_ibfk_1|pid|shop.p|id|SET NULL|CASCADE", "f`k|qid|x2.q|id|RESTRICT|NO ACTION"}},
        {"MySQL 8.0", 80030,
         "CREATE TABLE `child` (\n  `id` int NOT NULL,\n  `a` int DEFAULT NULL,\n  `b` int DEFAULT NULL,\n"
         "  PRIMARY KEY (`id`),\n  KEY `fk_ab` (`a`,`b`),\n"
         "  CONSTRAINT `fk_ab` FOREIGN KEY (`a`, `b`) REFERENCES `stock`.`parent` (`x`, `y`) ON DELETE SET NULL ON UPDATE"
         " CASCADE,\n  CONSTRAINT `child_chk_1` CHECK ((`id` > 0))\n) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"
         " COLLATE=utf8mb4_0900_ai_ci",
         {"fk_ab|a,b|stock.parent|x,y|SET NULL|CASCADE"}},
        {"MySQL 5.7, a look-alike in a comment", 50730,
         "CREATE TABLE `order_line` (\n  `id` int(11) NOT NULL AUTO_INCREMENT,\n  `order_id` int(11) NOT NULL,\n"
         "  `note` varchar(80) DEFAULT NULL COMMENT 'see, CONSTRAINT `x` FOREIGN KEY (`a`) REFERENCES `t` (`b`)',\n"
         "  PRIMARY KEY (`id`),\n  KEY `fk_order` (`order_id`),\n"
         "  CONSTRAINT `fk_order` FOREIGN KEY (`order_id`) REFERENCES `orders` (`id`) ON DELETE CASCADE ON UPDATE NO"
         " ACTION\n) ENGINE=InnoDB DEFAULT CHARSET=latin1",
         {"fk_order|order_id|shop.orders|id|CASCADE|NO ACTION"}},
        {"MySQL 4.0", 40018,
         "CREATE TABLE `child` (\n  `id` int(11) NOT NULL default '0',\n  `pid` int(11) default NULL,\n"
         "  PRIMARY KEY  (`id`),\n  KEY `pid` (`pid`),\n"
         "  CONSTRAINT `0_54` FOREIGN KEY (`pid`) REFERENCES `parent` (`id`) ON DELETE CASCADE\n) TYPE=InnoDB",
         {"0_54|pid|shop.parent|id|CASCADE|RESTRICT"}},
        {"MySQL 3.23: no names, no ON UPDATE yet", 32358,
         "CREATE TABLE `child` (\n  `id` int(11) NOT NULL default '0',\n  `pid` int(11) default NULL,\n"
         "  PRIMARY KEY  (`id`),\n  KEY `pid` (`pid`),\n"
         "  FOREIGN KEY (`pid`) REFERENCES `parent` (`id`) ON DELETE CASCADE ON UPDATE CASCADE\n) TYPE=InnoDB",
         {"|pid|shop.parent|id|CASCADE|RESTRICT"}},
        {"names not quoted", 101106,
         "CREATE TABLE child (\n  id int(11) NOT NULL,\n  pid int(11) DEFAULT NULL,\n  PRIMARY KEY (id),\n  KEY fk (pid),\n"
         "  CONSTRAINT fk FOREIGN KEY (pid) REFERENCES other.parent (id) ON DELETE NO ACTION ON UPDATE SET NULL\n)"
         " ENGINE=InnoDB",
         {"fk|pid|other.parent|id|NO ACTION|SET NULL"}},
        {"names with backticks and blanks", 101106,
         "CREATE TABLE `x` (\n  `a b` int, `c``d` int,\n"
         "  CONSTRAINT `we``ird fk` FOREIGN KEY (`a b`, `c``d`) REFERENCES `my db`.`the ``table` (`x`, `y`)\n)",
         {"we`ird fk|a b,c`d|my db.the `table|x,y|RESTRICT|RESTRICT"}},
        {"incomplete clauses are skipped", 101106,
         "CREATE TABLE `x` (\n  `a` int, `b` int,\n  CONSTRAINT `bad` FOREIGN KEY (`a`) REFERENCES `t` `x`,\n"
         "  CONSTRAINT `good` FOREIGN KEY (`b`) REFERENCES `t` (`c`),\n  CONSTRAINT `cut` FOREIGN KEY (`a`) REFERENCES",
         {"good|b|shop.t|c|RESTRICT|RESTRICT"}},
    };
    for (const auto &c : cases) {
        TMyForeignKeys *keys = Child(c.version)->ForeignKeys();
        keys->LoadFromCreateText(QString::fromUtf8(c.text));
        EXPECT_EQ(Describe(keys), c.keys) << c.server;
        // If loading marked the table as modified, a table that was merely opened would have
        // changes to commit.
        EXPECT_FALSE(keys->Table()->IsModified()) << "a load logs nothing: " << c.server;
    }
}

// Covers the second source of keys, the comment text in which old servers list them. Clauses are
// separated by semicolons, columns by blanks, and database and table by a slash: "(a b) REFER
// shop2/parent(x y)" gives columns a,b and the table shop2.parent. This form has no key names, so
// each expected text begins with the bar.
TEST_F(KeyTexts, InnoDBCommentsOfEarlyServers)
{
    // The quoted case puts one pair of backticks around `shop/parent`, which must still be split
    // at the slash. In the same comment q(id) names no database and gets shop, and its ON UPDATE
    // stands before ON DELETE, so either order has to work. The free-space part alone gives no
    // key, nor does a REFER without referenced columns.
    const struct {
        int version;
        const char *comment;
        QStringList keys;
    } cases[] = {
        // The server of 3.23.49 offers no actions: they stay RESTRICT.
        {32349, "InnoDB free: 3072 kB; (a b) REFER shop2/parent(x y) ON DELETE CASCADE ON UPDATE SET NULL",
         {"|a,b|shop2.parent|x,y|RESTRICT|RESTRICT"}},
        {40008, "InnoDB free: 3072 kB; (a b) REFER shop2/parent(x y) ON DELETE CASCADE ON UPDATE SET NULL",
         {"|a,b|shop2.parent|x,y|CASCADE|SET NULL"}},
        {40008, "InnoDB free: 10240 kB; (`pid`) REFER `shop/parent`(`id`); (qid) REFER q(id) ON UPDATE CASCADE ON DELETE SET NULL",
         {"|pid|shop.parent|id|RESTRICT|RESTRICT", "|qid|shop.q|id|SET NULL|CASCADE"}},
        {40008, "InnoDB free: 3072 kB", {}},
        {40008, "InnoDB free: 3072 kB; (a) REFER parent", {}},
    };
    for (const auto &c : cases) {
        TMyForeignKeys *keys = Child(c.version)->ForeignKeys();
        keys->ParseStatusComment(QString::fromUtf8(c.comment));
        EXPECT_EQ(Describe(keys), c.keys) << c.comment;
    }
}

// Walks through the scripts for changed, renamed, dropped and new keys, and through the changes a
// server version does not allow.
TEST_F(KeyTexts, StatementsByServerVersion)
{
    // A changed key keeps its name: drop and add go through a temporary name, each step one
    // statement, so no refused step leaves the table without the key.
    const QString add = QStringLiteral("FOREIGN KEY (`pid`) REFERENCES `parent` (`id`) ON DELETE CASCADE ON UPDATE RESTRICT;");
    // The versions sit on both sides of the limits. A key changed under its old name gives no
    // statement for 40012, two for 40013, none again for 40100 and two for 101106, so support is
    // not a single lower bound.
    const struct {
        int version;
        QStringList expected;
    } versions[] = {
        {40012, {}},
        {40013,
         {"ALTER TABLE `child` DROP FOREIGN KEY `fk`, ADD CONSTRAINT `fk_swap` " + add,
          "ALTER TABLE `child` DROP FOREIGN KEY `fk_swap`, ADD CONSTRAINT `fk` " + add}},
        {40100, {}},
        {101106,
         {"ALTER TABLE `child` DROP FOREIGN KEY `fk`, ADD CONSTRAINT `fk_swap` " + add,
          "ALTER TABLE `child` DROP FOREIGN KEY `fk_swap`, ADD CONSTRAINT `fk` " + add}},
    };
    for (const auto &v : versions) {
        TMyForeignKey *key = Key(v.version);
        key->SetOnDelete(myraCascade);
        // The change is recorded for every version here, including those for which the script
        // stays empty.
        EXPECT_TRUE(key->IsModified()) << v.version;
        EXPECT_EQ(Lines(key->GetAlterSQL()), v.expected) << v.version;
        // The table's script must begin with the key's statements; mid cuts off whatever may
        // follow them.
        EXPECT_EQ(Lines(key->ParentTable()->GetAlterSQL()).mid(0, v.expected.size()), v.expected) << v.version;
    }

    // Here the name changes or the key goes away, so one statement is enough. The DROP uses the
    // name the key was loaded with, `fk`, and the ADD the new one; as they differ, no temporary
    // name is needed.
    const struct {
        const char *label;
        std::function<void(TMyForeignKey *)> change;
        QStringList expected;
    } cases[] = {
        {"renamed and changed",
         [](TMyForeignKey *k) {
             k->SetName(QStringLiteral("fk2"));
             k->SetOnDelete(myraNoAction);
             k->SetOnUpdate(myraSetNull);
         },
         {"ALTER TABLE `child` DROP FOREIGN KEY `fk`, ADD CONSTRAINT `fk2` FOREIGN KEY (`pid`) REFERENCES `parent` (`id`)"
          " ON DELETE NO ACTION ON UPDATE SET NULL;"}},
        {"another database and columns",
         [](TMyForeignKey *k) {
             k->SetName(QStringLiteral("x"));
             k->SetReferenceDatabase(QStringLiteral("stock"));
             k->SetFields({"a", "b c"});
             k->SetReferenceFields({"x", "y"});
         },
         {"ALTER TABLE `child` DROP FOREIGN KEY `fk`, ADD CONSTRAINT `x` FOREIGN KEY (`a`, `b c`) REFERENCES"
          " `stock`.`parent` (`x`, `y`) ON DELETE RESTRICT ON UPDATE RESTRICT;"}},
        {"dropped", [](TMyForeignKey *k) { k->ParentTable()->ForeignKeys()->DeleteItem(k->Index(), true); },
         {"ALTER TABLE `child` DROP FOREIGN KEY `fk`;"}},
    };
    for (const auto &c : cases) {
        TMyForeignKey *key = Key(101106);
        // The table is fetched before the change because the dropped case takes the key out of its
        // list. The script is then asked of the table, which has to remember the removed key's
        // name.
        TMyTable *table = key->ParentTable();
        c.change(key);
        EXPECT_EQ(Lines(table->GetAlterSQL()).mid(0, c.expected.size()), c.expected) << c.label;
    }

    // A new key: named or not; its clause for a CREATE TABLE leaves the own database out.
    TMyTable *child = Child(101106);
    // Changes are not cleared for this key, so it counts as new and its script holds an ADD
    // without a DROP. With no name set, the CONSTRAINT part is left out and the server picks one.
    TMyForeignKey *added = child->ForeignKeys()->Add();
    added->SetFields({"pid"});
    added->SetReferenceTable(QStringLiteral("parent"));
    added->SetReferenceFields({"id"});
    EXPECT_EQ(added->GetAlterSQL(), "ALTER TABLE `child` ADD FOREIGN KEY (`pid`) REFERENCES `parent` (`id`) ON DELETE"
                                    " RESTRICT ON UPDATE RESTRICT;");
    added->SetName(QStringLiteral("n"));
    // The clause for a CREATE TABLE has neither the ALTER TABLE prefix nor the closing semicolon.
    EXPECT_EQ(added->GetCreateSQL(),
              "CONSTRAINT `n` FOREIGN KEY (`pid`) REFERENCES `parent` (`id`) ON DELETE RESTRICT ON UPDATE RESTRICT");
    // Naming the table's own database gives the same short reference as leaving it unset.
    added->SetReferenceDatabase(QStringLiteral("shop"));
    EXPECT_TRUE(added->GetAlterSQL().startsWith("ALTER TABLE `child` ADD CONSTRAINT `n` FOREIGN KEY (`pid`) REFERENCES `parent` ("));

    // Actions the server does not offer are ignored; a dropped key of a server that cannot drop leaves nothing.
    TMyForeignKey *old = Key(32349);
    old->SetOnDelete(myraCascade);
    // The setter drops the value at once, so the key neither reports CASCADE nor counts as
    // modified. The text for 32349 therefore has no ON DELETE or ON UPDATE, and its names carry no
    // backticks.
    EXPECT_EQ(old->OnDelete(), myraRestrict);
    EXPECT_FALSE(old->IsModified());
    EXPECT_EQ(old->GetCreateSQL(), "FOREIGN KEY (pid) REFERENCES parent (id)") << "quoted references from 3.23.50";
    TMyForeignKey *v4 = Key(40012);
    v4->SetOnDelete(myraSetDefault);
    EXPECT_FALSE(v4->IsModified()) << "SET DEFAULT is never offered";
    TMyTable *v4Table = v4->ParentTable();
    // For 101106 the same call leaves a DROP FOREIGN KEY in the table's script. For 40012 nothing
    // may stay pending, as there is no statement that could carry it out.
    v4Table->ForeignKeys()->DeleteItem(0, true);
    EXPECT_FALSE(v4Table->IsModified());
}

// ---- against the server ----

namespace {

// Compares against what the server itself reports, so a statement that was accepted but had
// another effect than intended is noticed too.
class ServerKeys : public ServerSchemaTest
{
protected:
    // The CONSTRAINT lines of a table's CREATE text.
    QStringList Constraints(const QString &table)
    {
        // The filter takes any line with that word, CHECK constraints included; the tables of
        // these tests define none.
        QStringList lines = CreateText(table).split(QLatin1Char('\n')).filter(QStringLiteral("CONSTRAINT"));
        for (QString &l : lines) {
            l = l.trimmed();
            // A comma follows every line but the last in the table's text. Without removing it,
            // the expected text would depend on the key's position.
            if (l.endsWith(QLatin1Char(',')))
                l.chop(1);
        }
        return lines;
    }
};

} // namespace

// Takes one key through its whole life: added, changed under its name, renamed, refused, dropped.
// Each step builds on the table the step before left behind.
TEST_F(ServerKeys, NamedKeyAddedChangedAndDroppedAcrossTwoTables)
{
    // The unique key on code is there because InnoDB needs an index on the columns a key
    // references, and a later step points the key at code.
    db.exec(QStringLiteral("CREATE TABLE parent (id INT NOT NULL PRIMARY KEY, code INT, UNIQUE KEY (code)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE child (id INT NOT NULL PRIMARY KEY, pid INT, pcode INT) ENGINE=InnoDB"));
    TMyTable *child = Loaded(QStringLiteral("child"));
    ASSERT_NE(child, nullptr);
    // Created after the table is loaded, so the statements of loading are not in the list.
    MonitorLog log;
    TMyForeignKey *key = child->ForeignKeys()->Add();
    key->SetName(QStringLiteral("fk_parent"));
    key->SetFields({"pid"});
    key->SetReferenceTable(QStringLiteral("parent"));
    key->SetReferenceFields({"id"});
    key->SetOnDelete(myraCascade);
    key->Commit();
    // The statement is sent without the semicolon that ends it in GetAlterSQL.
    EXPECT_EQ(log.Sent(), QStringList{"ALTER TABLE `child` ADD CONSTRAINT `fk_parent` FOREIGN KEY (`pid`) REFERENCES"
                                      " `parent` (`id`) ON DELETE CASCADE ON UPDATE RESTRICT"});
    // The server leaves RESTRICT out of its text, so only ON DELETE CASCADE shows. The model reads
    // the missing ON UPDATE back as RESTRICT in the next comparison.
    EXPECT_EQ(Constraints(QStringLiteral("child")),
              QStringList{"CONSTRAINT `fk_parent` FOREIGN KEY (`pid`) REFERENCES `parent` (`id`) ON DELETE CASCADE"});

    TMyForeignKeys *keys = database->GetTableForeignKeys(QStringLiteral("child"), true);
    EXPECT_EQ(Describe(keys), QStringList{"fk_parent|pid|" + db.name() + ".parent|id|CASCADE|RESTRICT"});
    key = keys->FindByName(QStringLiteral("fk_parent"));
    ASSERT_NE(key, nullptr);
    // The name stays, so this commit takes the way through the temporary name. The text read back
    // must show fk_parent again and no fk_swap.
    key->SetReferenceFields({"code"});
    key->SetOnUpdate(myraNoAction);
    key->Commit();
    EXPECT_EQ(Constraints(QStringLiteral("child")),
              QStringList{"CONSTRAINT `fk_parent` FOREIGN KEY (`pid`) REFERENCES `parent` (`code`) ON DELETE CASCADE ON"
                          " UPDATE NO ACTION"});
    // A new name and other columns: one statement.
    log.statements.clear();
    key->SetName(QStringLiteral("fk_code"));
    key->SetFields({"pcode"});
    key->Commit();
    EXPECT_EQ(log.Sent(), QStringList{"ALTER TABLE `child` DROP FOREIGN KEY `fk_parent`, ADD CONSTRAINT `fk_code` FOREIGN"
                                      " KEY (`pcode`) REFERENCES `parent` (`code`) ON DELETE CASCADE ON UPDATE NO ACTION"});
    EXPECT_EQ(Constraints(QStringLiteral("child")),
              QStringList{"CONSTRAINT `fk_code` FOREIGN KEY (`pcode`) REFERENCES `parent` (`code`) ON DELETE CASCADE ON"
                          " UPDATE NO ACTION"});

    // A definition the server refuses leaves the key as it was.
    key->SetReferenceTable(QStringLiteral("nosuch"));
    // The DROP and the ADD travel in one ALTER TABLE. When the server refuses the ADD because
    // `nosuch` does not exist, the DROP does not take effect either, and the old key is still
    // there.
    EXPECT_THROW(key->Commit(), EDatabaseError);
    EXPECT_EQ(Constraints(QStringLiteral("child")).size(), 1);
    EXPECT_TRUE(Constraints(QStringLiteral("child")).value(0).contains("REFERENCES `parent` (`code`)"));

    // Dropped with the table's next commit.
    keys->Load();
    // This only notes the removal; the DROP is sent by the table's Commit below. The index is
    // looked up by name because the list has just been loaded again.
    keys->DeleteItem(keys->IndexOfName(QStringLiteral("fk_code")), true);
    child->Commit();
    EXPECT_EQ(Constraints(QStringLiteral("child")), QStringList());

    // A key added without a name takes the one the server gives, so it can be changed later.
    TMyForeignKey *unnamed = keys->Add();
    unnamed->SetFields({"pid"});
    unnamed->SetReferenceTable(QStringLiteral("parent"));
    unnamed->SetReferenceFields({"id"});
    unnamed->Commit();
    // InnoDB forms the name from the table and a number. The model has to learn it at the commit,
    // since the next change needs a name for its DROP FOREIGN KEY.
    EXPECT_EQ(unnamed->GetName(), "child_ibfk_1");
    // SET NULL works because pid allows NULL; InnoDB refuses that action on a NOT NULL column.
    unnamed->SetOnDelete(myraSetNull);
    unnamed->Commit();
    EXPECT_EQ(Constraints(QStringLiteral("child")),
              QStringList{"CONSTRAINT `child_ibfk_1` FOREIGN KEY (`pid`) REFERENCES `parent` (`id`) ON DELETE SET NULL"});
}

// The referenced database must survive both ways: written into the statement and read back from
// the server's text.
TEST_F(ServerKeys, KeyReferencingATableInAnotherDatabase)
{
    tidewell::test::TestDatabase other;
    other.exec(QStringLiteral("CREATE TABLE parent (id INT NOT NULL PRIMARY KEY) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE child (id INT NOT NULL PRIMARY KEY, pid INT) ENGINE=InnoDB"));
    TMyTable *child = Loaded(QStringLiteral("child"));
    ASSERT_NE(child, nullptr);
    TMyForeignKey *key = child->ForeignKeys()->Add();
    key->SetName(QStringLiteral("fk_other"));
    key->SetFields({"pid"});
    key->SetReferenceDatabase(other.name());
    key->SetReferenceTable(QStringLiteral("parent"));
    key->SetReferenceFields({"id"});
    key->Commit();
    const QString reference = QStringLiteral("REFERENCES `%1`.`parent` (`id`)").arg(other.name());
    // With no constraint line, value(0) is an empty string, so the check fails and prints the
    // table's text instead of reading past the list.
    EXPECT_TRUE(Constraints(QStringLiteral("child")).value(0).contains(reference)) << CreateText("child").toStdString();

    child->LoadForeignKeys();
    key = child->ForeignKeys()->FindByName(QStringLiteral("fk_other"));
    ASSERT_NE(key, nullptr);
    // If this came back as the child's own database, the commit below would rebuild the key
    // against a table that does not exist there.
    EXPECT_EQ(key->ReferenceDatabase(), other.name());
    key->SetOnDelete(myraCascade);
    key->Commit();
    EXPECT_EQ(Constraints(QStringLiteral("child")),
              QStringList{"CONSTRAINT `fk_other` FOREIGN KEY (`pid`) " + reference + " ON DELETE CASCADE"});

    // As long as the key exists, the server refuses to drop the parent table in the other
    // database.
    child->ForeignKeys()->DeleteItem(key->Index(), true);
    child->Commit();
    EXPECT_EQ(Constraints(QStringLiteral("child")), QStringList());
}

// Builds a table in the model alone and commits once; the key must arrive on the server with its
// table.
TEST_F(ServerKeys, KeysOfANewTableAreMadeWithIt)
{
    db.exec(QStringLiteral("CREATE TABLE parent (id INT NOT NULL PRIMARY KEY) ENGINE=InnoDB"));
    database->GetTables(true);
    TMyTable *child = database->Tables()->Add();
    child->SetName(QStringLiteral("child"));
    child->SetEngine(QStringLiteral("InnoDB"));
    for (const char *name : {"id", "pid"}) {
        TMyField *f = child->Fields()->Add();
        f->SetName(QString::fromLatin1(name));
        f->SetFieldType(myftInteger);
        f->SetSize(11);
    }
    // Item 0 is id, the first name added by the loop.
    child->Fields()->GetItem(0)->SetFlags({myffNotNull, myffPriKey});
    TMyForeignKey *key = child->ForeignKeys()->Add();
    key->SetName(QStringLiteral("fk_new"));
    key->SetFields({"pid"});
    key->SetReferenceTable(QStringLiteral("parent"));
    key->SetReferenceFields({"id"});
    // The key is not committed by itself, as its table does not exist on the server yet. The
    // table's commit has to cover columns, primary key and foreign key together, and afterwards
    // nothing may be pending.
    child->Commit();
    EXPECT_FALSE(child->IsModified());
    EXPECT_EQ(Constraints(QStringLiteral("child")),
              QStringList{"CONSTRAINT `fk_new` FOREIGN KEY (`pid`) REFERENCES `parent` (`id`)"})
        << "a key given to a new table before its first commit is not lost";
}

// The lookup wants the same columns in the same order, ignoring case: {"A", "b"} finds `ab`, while
// {"b", "a"} and the partial {"a"} find nothing.
TEST_F(KeyTexts, FindByFieldsTakesTheKeyOverExactlyTheseColumns)
{
    TMyForeignKeys *keys = Child(101106)->ForeignKeys();
    keys->LoadFromCreateText(QStringLiteral(
        "CREATE TABLE `child` (\n  `a` int, `b` int,\n"
        "  CONSTRAINT `ab` FOREIGN KEY (`a`, `b`) REFERENCES `p` (`x`, `y`),\n"
        "  CONSTRAINT `b1` FOREIGN KEY (`b`) REFERENCES `p` (`y`),\n"
        "  CONSTRAINT `b2` FOREIGN KEY (`b`) REFERENCES `q` (`y`)\n)"));
    // Stops the test here on a wrong count, because the next line takes the items by position, in
    // the order of the text.
    ASSERT_EQ(keys->Count(), 3);
    TMyForeignKey *ab = keys->GetItem(0), *b1 = keys->GetItem(1), *b2 = keys->GetItem(2);
    EXPECT_EQ(keys->FindByFields({"A", "b"}), ab);
    EXPECT_EQ(keys->FindByFields({"b", "a"}), nullptr);
    EXPECT_EQ(keys->FindByFields({"a"}), nullptr);
    // Two keys cover b alone, and the first in the list wins. Passing b1 as the key to leave out
    // moves the search on to b2.
    EXPECT_EQ(keys->FindByFields({"b"}), b1);
    EXPECT_EQ(keys->FindByFields({"b"}, b1), b2) << "the key passed is left out";
    // An empty column list matches no key.
    EXPECT_EQ(keys->FindByFields({}), nullptr);
}
