/*
 * Checks how moving table columns becomes SQL, runs on a MySQL server and is mirrored in the
 * model. The first test compares the text from ReorderTableFieldsSQL for a table built in memory.
 * The ServerReorder tests load real tables, call ReorderTableFields through a small wrapper, then
 * compare the server's column order with the model's, since a reorder must leave the two agreeing.
 * A MonitorLog shows which statements went out, and the repository's commit hooks let a test watch
 * a commit or refuse it.
 */
#include "tests/model/MySQLSchemaFixtures.h"

#include "platform/db/DbError.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Gives the order held in the model, which can differ from the server's; the server tests compare
// it with ServerColumns.
QStringList FieldNames(const TMyTable *table)
{
    QStringList out;
    for (int i = 0; i < table->Fields()->Count(); ++i)
        out << table->Fields()->GetItem(i)->GetName();
    return out;
}

void AddColumn(TMyTable *table, const char *name, TMyFieldType type, int size, TMyFieldFlags flags = {})
{
    TMyField *f = table->Fields()->Add();
    f->SetName(QString::fromLatin1(name));
    f->SetFieldType(type);
    f->SetSize(size);
    f->SetFlags(flags);
}

} // namespace

TEST(ReorderTexts, OneStatementMovesOnlyWhatMust)
{
    VersionedDatabases databases;
    TMyTable *t = databases.Add(101106)->Tables()->Add();
    t->SetName(QStringLiteral("t"));
    AddColumn(t, "a", myftInteger, 11, {myffNotNull, myffAutoIncrement, myffPriKey});
    AddColumn(t, "b", myftVarChar, 5);
    AddColumn(t, "c", myftInteger, 11);
    AddColumn(t, "d", myftInteger, 11);
    // Drops the changes recorded while the columns were added, so the table counts as unmodified
    // before the reorder.
    t->ClearChanges(false);

    // The column has the primary key flag, yet the definition names no key: MODIFY COLUMN leaves
    // the existing key alone, and repeating PRIMARY KEY there would ask for a second one.
    const QString a = QStringLiteral("`a` INTEGER(11) NOT NULL AUTO_INCREMENT");
    // The named columns share out the positions they already hold, in the order of the list, and
    // the largest run already in the right order is not moved. For {"D", "A"} the names match
    // regardless of case and positions 0 and 3 are swapped, giving d, b, c, a; b and c stay, so d
    // goes FIRST and a goes AFTER `c`. In a full reversal only one column can stay, and it is d,
    // the first of the new order. An empty text means there is nothing to move.
    const struct {
        QStringList names;
        QString expected;
    } cases[] = {
        {{"d", "a", "b", "c"}, "ALTER TABLE `t` MODIFY COLUMN `d` INTEGER(11) FIRST;"},
        // Each column placed after one that moves too comes after it in the statement.
        {{"d", "c", "b", "a"},
         "ALTER TABLE `t` MODIFY COLUMN `c` INTEGER(11) AFTER `d`, MODIFY COLUMN `b` VARCHAR(5) AFTER `c`, "
         "MODIFY COLUMN " + a + " AFTER `b`;"},
        // Unknown and repeated names are skipped; the columns not named stay where they are.
        {{"b", "x", "b", "a"}, "ALTER TABLE `t` MODIFY COLUMN " + a + " AFTER `b`;"},
        {{"D", "A"}, "ALTER TABLE `t` MODIFY COLUMN `d` INTEGER(11) FIRST, MODIFY COLUMN " + a + " AFTER `c`;"},
        {{}, ""},
        {{"a", "b", "c", "d"}, ""},
        {{"x", "y"}, ""},
        {{"c"}, ""},
        {{"a", "d"}, ""},
    };
    for (const auto &c : cases) {
        const TStringList names(c.names);
        EXPECT_EQ(ReorderTableFieldsSQL(t, names), c.expected) << c.names.join(',').toStdString();
    }

    // Without a database nothing is sent or changed.
    TMyTables loose{PublishedObject{}};
    TMyTable *alone = loose.Add();
    AddColumn(alone, "a", myftInteger, 11);
    AddColumn(alone, "b", myftInteger, 11);
    alone->ClearChanges(false);
    const TStringList names(QStringList{"b", "a"});
    ReorderTableFields(alone, &names);
    ReorderTableFields(t, nullptr);
    EXPECT_EQ(FieldNames(alone), (QStringList{"a", "b"}));
    EXPECT_FALSE(alone->IsModified());
    EXPECT_EQ(FieldNames(t), (QStringList{"a", "b", "c", "d"}));
}

// ---- against the server ----

namespace {

class ServerReorder : public ServerSchemaTest
{
protected:
    QStringList ServerColumns(const QString &table)
    {
        // The server promises no row order for information_schema, so the sort on ORDINAL_POSITION
        // is what makes this the column order.
        return db.column(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA ="
                                        " DATABASE() AND TABLE_NAME = '%1' ORDER BY ORDINAL_POSITION")
                             .arg(table));
    }
    // The lines of the server's CREATE TABLE text, sorted: the same set whatever the column order.
    QStringList SortedCreateLines(const QString &table)
    {
        // The last line inside the parentheses has no trailing comma. The set therefore survives a
        // reorder only if a key or constraint follows the columns, as in orders; in a table
        // without keys, a new last column changes two lines.
        QStringList lines = CreateText(table).split(QLatin1Char('\n'));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    void Reorder(TMyTable *table, const QStringList &names)
    {
        const TStringList list(names);
        ReorderTableFields(table, &list);
    }
};

} // namespace

TEST_F(ServerReorder, KeepsKeysTriggerCommentAndRowsInTheNewOrder)
{
    db.exec(QStringLiteral("CREATE TABLE parent (id INT PRIMARY KEY) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO parent (id) WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                           " WHERE i < 10) SELECT i FROM n"));
    db.exec(QStringLiteral(
        "CREATE TABLE orders (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, parent_id INT NOT NULL,"
        " name VARCHAR(40) NOT NULL DEFAULT '', amount DECIMAL(10,2) UNSIGNED, note TEXT,"
        " created TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, KEY by_name (name, amount),"
        " CONSTRAINT fk_parent FOREIGN KEY (parent_id) REFERENCES parent (id) ON DELETE CASCADE)"
        " ENGINE=InnoDB COMMENT='the day''s orders'"));
    db.exec(QStringLiteral("CREATE TABLE order_lines (order_id INT, CONSTRAINT fk_order FOREIGN KEY (order_id) REFERENCES"
                           " orders (id)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TRIGGER orders_name BEFORE INSERT ON orders FOR EACH ROW SET NEW.name = UPPER(NEW.name)"));
    // The parent ids run from 1 to 10, so each finds its row in parent. Notes cover both NULL (row
    // 3) and the empty string (row 7, where 7 % 7 repeats x zero times).
    db.exec(QStringLiteral("INSERT INTO orders (parent_id, name, amount, note) WITH RECURSIVE n (i) AS (SELECT 1 UNION"
                           " ALL SELECT i + 1 FROM n WHERE i < 1000) SELECT i % 10 + 1, CONCAT('row ', i), i * 1.25,"
                           " IF(i % 3 = 0, NULL, REPEAT('x', i % 7)) FROM n"));
    db.exec(QStringLiteral("INSERT INTO order_lines VALUES (1), (1000)"));
    const auto rows = [this] {
        // CONCAT_WS skips NULL arguments, so without IFNULL a lost note and an empty one would be
        // harder to tell apart; here they read as '-' and ''.
        return db.column(QStringLiteral("SELECT CONCAT_WS('|', id, parent_id, name, amount, IFNULL(note, '-'), created)"
                                        " FROM orders ORDER BY id"));
    };
    const QStringList rowsBefore = rows();
    // Guards the later comparison, which would also pass if both lists were empty.
    ASSERT_EQ(rowsBefore.size(), 1000);
    const QStringList createBefore = SortedCreateLines(QStringLiteral("orders"));

    TMyTable *orders = Loaded(QStringLiteral("orders"));
    ASSERT_NE(orders, nullptr);
    const TMyField *note = orders->FindField(QStringLiteral("note"));
    QList<TMetaObject *> before, after;
    repository.OnBeforeCommit = [&before](TMetaObject *sender, bool &) { before << sender; };
    repository.OnAfterCommit = [&after](TMetaObject *sender) { after << sender; };
    MonitorLog log;

    // The list leaves out parent_id and created (they stay) and names a column the table lacks.
    Reorder(orders, {"note", "nosuch", "name", "id", "amount"});
    // The four known names fill positions 0, 2, 3 and 4, around parent_id at 1 and created at 5.
    // Only note and id have to move.
    const QStringList order{"note", "parent_id", "name", "id", "amount", "created"};
    EXPECT_EQ(ServerColumns(QStringLiteral("orders")), order);
    EXPECT_EQ(FieldNames(orders), order);
    EXPECT_EQ(orders->Fields()->GetItem(0), note) << "the column objects are kept";
    EXPECT_FALSE(orders->IsModified());
    const QStringList altered = log.Sent().filter(QStringLiteral("ALTER"));
    ASSERT_EQ(altered.size(), 1);
    EXPECT_TRUE(altered.at(0).startsWith("ALTER TABLE `orders` MODIFY COLUMN `note` ")) << altered.at(0).toStdString();
    // Checked before the second Reorder, which would add to both lists.
    EXPECT_EQ(before, QList<TMetaObject *>{orders});
    EXPECT_EQ(after, QList<TMetaObject *>{orders});
    EXPECT_EQ(orders->CreateStatement(), CreateText(QStringLiteral("orders")));

    // Every column reversed: the moved columns follow one another.
    QStringList reversed = order;
    std::reverse(reversed.begin(), reversed.end());
    Reorder(orders, reversed);
    EXPECT_EQ(ServerColumns(QStringLiteral("orders")), reversed);
    EXPECT_EQ(FieldNames(orders), reversed);

    // Rows, keys, foreign keys both ways, the trigger, the comment and the engine are all there.
    EXPECT_EQ(rows(), rowsBefore);
    // Must come before the insert below, which can raise the AUTO_INCREMENT value in the table's
    // CREATE text.
    EXPECT_EQ(SortedCreateLines(QStringLiteral("orders")), createBefore);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA ="
                                       " DATABASE() AND EVENT_OBJECT_TABLE = 'orders'")),
              "1");
    EXPECT_EQ(db.column(QStringLiteral("SELECT CONSTRAINT_NAME FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE"
                                       " CONSTRAINT_SCHEMA = DATABASE() ORDER BY 1")),
              (QStringList{"fk_order", "fk_parent"}));
    // Counting the trigger shows that it exists; the upper-case name read back shows that it still
    // fires.
    db.exec(QStringLiteral("INSERT INTO orders (parent_id, name) VALUES (2, 'new')"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT name FROM orders ORDER BY id DESC LIMIT 1")), "NEW");
}

TEST_F(ServerReorder, ARefusedReorderLeavesTheTableAsItWas)
{
    db.exec(QStringLiteral("CREATE TABLE t (a INT, b VARCHAR(5), c INT) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, 'x', 2)"));
    TMyTable *t = Loaded(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    const QStringList order{"a", "b", "c"};

    // Refused before it runs: nothing is sent, and a later commit does not carry it.
    repository.OnBeforeCommit = [](TMetaObject *, bool &accept) { accept = false; };
    MonitorLog log;
    Reorder(t, {"c", "b", "a"});
    EXPECT_EQ(log.Sent().filter(QStringLiteral("ALTER")), QStringList());
    EXPECT_EQ(FieldNames(t), order);
    EXPECT_FALSE(t->IsModified());
    repository.OnBeforeCommit = nullptr;
    // Gives the commit something to send. The check then filters on MODIFY, because the comment
    // change may itself go out as an ALTER.
    t->SetComment(QStringLiteral("later"));
    t->Commit();
    EXPECT_EQ(log.Sent().filter(QStringLiteral("MODIFY")), QStringList());
    EXPECT_EQ(ServerColumns(QStringLiteral("t")), order);

    // Refused by the server (another session holds the table): the error reaches the caller, the
    // table keeps its order and rows, the model is reverted.
    database->ExecSQL(QStringLiteral("SET SESSION lock_wait_timeout = 1"));
    // A read lock still lets this session read t, but ALTER TABLE on the other connection must
    // wait for it.
    db.exec(QStringLiteral("LOCK TABLES t READ"));
    const QStringList createBefore = SortedCreateLines(QStringLiteral("t"));
    try {
        Reorder(t, {"c", "b", "a"});
        ADD_FAILURE() << "the server altered a table another session holds";
    } catch (const EDatabaseError &e) {
        // 1205 is MySQL's lock wait timeout error, so a failure for some other reason does not
        // pass.
        EXPECT_EQ(e.ErrorCode(), 1205u) << e.Message().toStdString();
    }
    db.exec(QStringLiteral("UNLOCK TABLES"));
    EXPECT_EQ(ServerColumns(QStringLiteral("t")), order);
    EXPECT_EQ(SortedCreateLines(QStringLiteral("t")), createBefore);
    EXPECT_EQ(db.column(QStringLiteral("SELECT CONCAT_WS('|', a, b, c) FROM t")), QStringList{"1|x|2"});
    EXPECT_EQ(FieldNames(t), order);
    EXPECT_FALSE(t->IsModified());

    // The definitions are the server's: a model that missed a wider column does not narrow it.
    db.exec(QStringLiteral("ALTER TABLE t MODIFY b VARCHAR(50) NOT NULL DEFAULT ''"));
    db.exec(QStringLiteral("UPDATE t SET b = 'longer than five'"));
    // Makes sure the model is out of date; had it seen the wider column, the rest would prove
    // nothing.
    ASSERT_EQ(t->FindField(QStringLiteral("b"))->Size(), 5);
    Reorder(t, {"c", "b", "a"});
    EXPECT_EQ(ServerColumns(QStringLiteral("t")), (QStringList{"c", "b", "a"}));
    // MODIFY COLUMN replaces the whole definition, so one written from the model would bring back
    // VARCHAR(5) and lose NOT NULL and the default. The stored text has 16 characters and would
    // not fit.
    EXPECT_TRUE(CreateText(QStringLiteral("t")).contains("`b` varchar(50) NOT NULL DEFAULT '',"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT b FROM t")), "longer than five");
}

TEST_F(ServerReorder, PendingChangesGoFirst)
{
    db.exec(QStringLiteral("CREATE TABLE t (a INT, b INT, c INT)"));
    TMyTable *t = Loaded(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    // The rename is only in the model at this point, and the list below uses the new name. It must
    // reach the server first, as a MODIFY of `bb` would fail while the column is still called b.
    t->FindField(QStringLiteral("b"))->SetName(QStringLiteral("bb"));
    MonitorLog log;
    Reorder(t, {"c", "bb", "a"});
    EXPECT_EQ(ServerColumns(QStringLiteral("t")), (QStringList{"c", "bb", "a"}));
    const QStringList altered = log.Sent().filter(QStringLiteral("ALTER"));
    ASSERT_EQ(altered.size(), 2) << altered.join('\n').toStdString();
    EXPECT_TRUE(altered.at(0).startsWith("ALTER TABLE `t` CHANGE COLUMN `b` `bb` "));
    EXPECT_FALSE(t->IsModified());
}
