/*
 * Checks the SQL the table model writes for its logged changes, first as text without a server and
 * then by sending it to one. The text tests take a table from TableTexts with its log already
 * emptied, change it and compare GetAlterSQL or GetCreateSQL with the exact script. The server
 * tests work from two sides: db runs raw SQL and reads what the server holds, while database is
 * the model, whose statements MonitorLog records. A change waits in the log until Commit or
 * ClearChanges, so a test of an alteration has to start from an empty log.
 */
#include "tests/model/MySQLSchemaFixtures.h"

#include "platform/db/DbError.h"

#include <gtest/gtest.h>

namespace {

// A table "t" with columns a and b of a database presenting the given version, without a server;
// everything as loaded (logs empty).
class TableTexts : public ::testing::Test
{
protected:
    // Versions are major * 10000 + minor * 100 + patch, so 101106 stands for 10.11.6 and 40017 for
    // 4.0.17. A test may call this several times and get separate tables that are all called "t";
    // it keeps the bare pointer and does not delete it.
    TMyTable *Table(int version, const QString &name = QStringLiteral("t"))
    {
        TVersionedDatabase *db = databases.Add(version);
        TMyTable *table = db->Tables()->Add();
        table->SetName(name);
        TMyField *a = table->Fields()->Add();
        a->SetName(QStringLiteral("a"));
        a->SetFieldType(myftInteger);
        a->SetSize(11);
        // Only a is NOT NULL. A later change of a therefore repeats NOT NULL in its text, while b
        // shows nothing after its type.
        a->SetFlags({myffNotNull});
        TMyField *b = table->Fields()->Add();
        b->SetName(QStringLiteral("b"));
        b->SetFieldType(myftVarChar);
        b->SetSize(5);
        // Adding a table logs its creation. Without this call GetAlterSQL would answer with a
        // CREATE TABLE, as it does in CreateStatements, and not with the alterations under test.
        table->ClearChanges(false);
        return table;
    }

    // A member and not a local of Table, so that the databases behind the returned pointers last
    // for the whole test.
    VersionedDatabases databases;
};

// Gives one entry per statement for ALTER scripts. A CREATE TABLE text has the same line ends
// between its columns and would be cut there too. An empty script gives a list of one empty
// string, not an empty list.
QStringList Lines(const QString &script)
{
    return script.split(QStringLiteral("\r\n"));
}

} // namespace

TEST_F(TableTexts, AlterationNamesOnlyWhatChanged)
{
    // One table serves all the cases in turn. Only the log is emptied between them, the values
    // stay, so the order of the cases matters: the last one switches the character set while the
    // collation latin1_bin of the case before is still in place.
    TMyTable *t = Table(101106);
    // The options come out in an order of their own, not in call order: the row format is set
    // before the maximum of rows, yet MAX_ROWS is written first. Names that are not plain words
    // are quoted so that they stay one name: the union list is split into p`x, other.t2 and "a)
    // ENGINE=InnoDB", and that last piece ends up inside backticks instead of closing the list.
    // The InnoDB remark behind the table comment is cut off with its semicolon.
    const struct {
        std::function<void(TMyTable *)> change;
        // The whole script, compared exactly. An empty text, as for the password option, means
        // that the change yields no statement.
        const char *expected;
    } cases[] = {
        {[](TMyTable *t) { t->Options()->SetCheckSum(true); }, "ALTER TABLE `t` CHECKSUM=1;"},
        {[](TMyTable *t) { t->Options()->SetAutoIncrement(5); }, "ALTER TABLE `t` AUTO_INCREMENT=5;"},
        {[](TMyTable *t) { t->Options()->SetAvgRowLength(40); }, "ALTER TABLE `t` AVG_ROW_LENGTH=40;"},
        {[](TMyTable *t) { t->Options()->SetPassword(QStringLiteral("x")); }, ""},
        {[](TMyTable *t) { t->Options()->SetRowFormat(myrfDynamic); t->Options()->SetMaxRows(9); },
         "ALTER TABLE `t` MAX_ROWS=9, ROW_FORMAT=dynamic;"},
        {[](TMyTable *t) { t->SetEngine(QStringLiteral("Aria")); }, "ALTER TABLE `t` ENGINE=Aria;"},
        {[](TMyTable *t) { t->SetEngine(QStringLiteral("x; DROP TABLE y")); },
         "ALTER TABLE `t` ENGINE=`x; DROP TABLE y`;"},
        {[](TMyTable *t) { t->Options()->SetUnion(QStringLiteral("`p``x`, other.t2,a) ENGINE=InnoDB")); },
         "ALTER TABLE `t` UNION=(`p``x`,`other`.`t2`,`a) ENGINE=InnoDB`);"},
        {[](TMyTable *t) { t->FindField(QStringLiteral("b"))->SetSize(9); },
         "ALTER TABLE `t` MODIFY COLUMN `b` VARCHAR(9);"},
        {[](TMyTable *t) { t->SetComment(QStringLiteral("it's")); }, "ALTER TABLE `t` COMMENT='it\\'s';"},
        {[](TMyTable *t) { t->SetComment(QStringLiteral("mine; InnoDB free: 4096 kB")); }, "ALTER TABLE `t` COMMENT='mine';"},
        {[](TMyTable *t) { t->SetCharset(QStringLiteral("latin1")); }, "ALTER TABLE `t` DEFAULT CHARSET=latin1;"},
        {[](TMyTable *t) { t->SetCollation(QStringLiteral("latin1_bin")); t->SetEngine(QStringLiteral("Aria")); },
         "ALTER TABLE `t` ENGINE=Aria, DEFAULT CHARSET=latin1, COLLATE=latin1_bin;"},
        // The collation of another set goes with a new set.
        {[](TMyTable *t) { t->SetCharset(QStringLiteral("binary")); }, "ALTER TABLE `t` DEFAULT CHARSET=`binary`;"},
    };
    for (const auto &c : cases) {
        c.change(t);
        EXPECT_EQ(t->GetAlterSQL(), QString::fromUtf8(c.expected)) << c.expected;
        // Without this the changes would add up: the second case would give CHECKSUM=1 together
        // with AUTO_INCREMENT=5.
        t->ClearChanges(false);
        EXPECT_FALSE(t->IsModified()) << c.expected;
    }

    // Before 4.0.18 the engine is a TYPE.
    TMyTable *old = Table(40017);
    // SetTableType chooses the engine by enum value where SetEngine takes its name; both end in
    // the same table option. 40017 is the last number before the switch to ENGINE.
    old->SetTableType(myttInnoDB);
    EXPECT_EQ(old->GetAlterSQL(), "ALTER TABLE `t` TYPE=InnoDB;");
}

TEST_F(TableTexts, RenamesComeBeforeTheAlterationThatNamesTheTable)
{
    // The text's example: a new name, then another type, with one changed column.
    TMyTable *t = Table(101106);
    // Three changes give three statements. Only the rename uses the old name; the statements
    // behind it must say `u`, because by then the server no longer has a `t`.
    t->SetName(QStringLiteral("u"));
    t->SetTableType(myttInnoDB);
    // Changed after the table type, yet its statement comes before the one with the table's own
    // options.
    t->FindField(QStringLiteral("a"))->SetSize(4);
    EXPECT_EQ(Lines(t->GetAlterSQL()), (QStringList{"ALTER TABLE `t` RENAME AS `u`;",
                                                    "ALTER TABLE `u` MODIFY COLUMN `a` INTEGER(4) NOT NULL;",
                                                    "ALTER TABLE `u` ENGINE=InnoDB;"}));

    // A change logged before the rename still runs after it, under the new name.
    TMyTable *v = Table(101106);
    // Logged first and sent second: the table's options are collected into one ALTER that follows
    // the renames.
    v->SetComment(QStringLiteral("c"));
    v->SetName(QStringLiteral("v2"));
    EXPECT_EQ(Lines(v->GetAlterSQL()), (QStringList{"ALTER TABLE `t` RENAME AS `v2`;", "ALTER TABLE `v2` COMMENT='c';"}));

    // A rename and a changed column alone: the column's change is not lost.
    TMyTable *w = Table(101106);
    w->SetName(QStringLiteral("w2"));
    // A renamed column needs both names, so it is written as CHANGE COLUMN `b` `c` with the full
    // definition, where a new size alone gives MODIFY COLUMN with one name.
    w->FindField(QStringLiteral("b"))->SetName(QStringLiteral("c"));
    EXPECT_EQ(Lines(w->GetAlterSQL()), (QStringList{"ALTER TABLE `t` RENAME AS `w2`;",
                                                    "ALTER TABLE `w2` CHANGE COLUMN `b` `c` VARCHAR(5);"}));

    // A dropped column's statement goes in log order; the table's drop replaces everything.
    TMyTable *x = Table(101106);
    // Index 1 is column b. Unlike an option, a drop keeps its place in the log: it was logged
    // before the rename, so it still names `t`.
    x->Fields()->DeleteItem(1, true);
    x->SetName(QStringLiteral("x2"));
    EXPECT_EQ(Lines(x->GetAlterSQL()), (QStringList{"ALTER TABLE `t` DROP COLUMN `b`;", "ALTER TABLE `t` RENAME AS `x2`;"}));
    x->LogModification(mkDropped);
    EXPECT_EQ(x->GetAlterSQL(), "DROP TABLE `x2`;");

    // Column drops that follow each other become one statement, so the server drops all or none;
    // a name holding the words of a drop does not confuse the join.
    TMyTable *y = Table(101106);
    // The higher index goes first. Deleting index 0 first would move b down to 0 and leave nothing
    // at index 1.
    y->Fields()->DeleteItem(1, true);
    y->Fields()->DeleteItem(0, true);
    EXPECT_EQ(Lines(y->GetAlterSQL()), (QStringList{"ALTER TABLE `t` DROP COLUMN `b`, DROP COLUMN `a`;"}));
    TMyTable *z = Table(101106);
    // Quoted, this name becomes `z`` DROP COLUMN ``q`, so the statement contains the words DROP
    // COLUMN once more than it drops columns. A join that searched the text for those words would
    // cut inside the name.
    z->SetName(QStringLiteral("z` DROP COLUMN `q"));
    // Empties the log so that the rename to the odd name is not part of the script; the drops then
    // name the table as the server would know it.
    z->ClearChanges(false);
    z->Fields()->DeleteItem(1, true);
    z->Fields()->DeleteItem(0, true);
    EXPECT_EQ(Lines(z->GetAlterSQL()),
              (QStringList{"ALTER TABLE `z`` DROP COLUMN ``q` DROP COLUMN `b`, DROP COLUMN `a`;"}));
}

TEST_F(TableTexts, CreateStatements)
{
    TMyTable *source = Table(101106);
    // The new table goes into the collection of its source, so both belong to the same database
    // and version.
    TMyTables *tables = static_cast<TMyTables *>(source->Collection());
    TMyTable *t = tables->Add();
    t->Assign(source);
    // Set after Assign, so that n is the name whatever Assign took over from the source.
    t->SetName(QStringLiteral("n"));
    t->FindField(QStringLiteral("a"))->SetFlags({myffNotNull, myffPriKey, myffAutoIncrement});
    t->FindField(QStringLiteral("b"))->SetFlags({myffUnique});
    t->Options()->SetCheckSum(true);
    // The log of t is never cleared, so it is still a table to create: the flags and options set
    // after Add are part of the CREATE text and do not follow as ALTER statements. The sizes 11
    // and 5 come from the source. The engine is written although nothing here chose one.
    EXPECT_EQ(t->GetAlterSQL(), "CREATE TABLE `n` (\r\n`a` INTEGER(11) NOT NULL AUTO_INCREMENT PRIMARY KEY,\r\n"
                                "`b` VARCHAR(5) UNIQUE)ENGINE=MyISAM CHECKSUM=1;");
    t->Temporary = true;
    t->SetComment(QStringLiteral("a 'new' one"));
    t->SetEngine(QStringLiteral("InnoDB"));
    // Asking for the text does not use up the log. The same pending creation is written anew on
    // each call with the values of that moment, now with TEMPORARY, another engine and a comment.
    EXPECT_TRUE(t->GetAlterSQL().startsWith("CREATE TEMPORARY TABLE `n` ("));
    EXPECT_TRUE(t->GetAlterSQL().endsWith(")ENGINE=InnoDB COMMENT='a \\'new\\' one' CHECKSUM=1;"));
    // For a current server GetCreateSQL hands back the text read from the server, not one made
    // from the model, and this table was not loaded.
    EXPECT_EQ(t->GetCreateSQL(), QString()) << "no CREATE text read";

    // Before 3.23.20 the server gives no CREATE text: it is built.
    TMyTable *old = Table(32319);
    // The built text differs from the one for a pending creation: its columns are indented by two
    // spaces and options at their defaults, such as MIN_ROWS=0, are written out.
    EXPECT_EQ(old->GetCreateSQL(), "CREATE TABLE `t` (\r\n  `a` INTEGER(11) NOT NULL,\r\n  `b` VARCHAR(5)\r\n)TYPE=MyISAM "
                                   "COMMENT='' CHECKSUM=0 DELAY_KEY_WRITE=0 PACK_KEYS=0 MIN_ROWS=0 MAX_ROWS=0 "
                                   "ROW_FORMAT=default;");
}

TEST_F(TableTexts, NamesCopiesAndBackticks)
{
    TMyTable *t = Table(101106);
    // Has to be set before SetName, which folds the name to lower case as it stores it.
    static_cast<TMyTables *>(t->Collection())->CaseInsensitive = true;
    t->SetName(QStringLiteral("MixedCase"));
    EXPECT_EQ(t->GetName(), "mixedcase");
    // A rename entry keeps the former name. That is where the `t` of the RENAME statement comes
    // from, since the table itself knows only the new one.
    EXPECT_EQ(t->ModifyList().Items(0).Text, "t");
    EXPECT_EQ(t->GetAlterSQL(), "ALTER TABLE `t` RENAME AS `mixedcase`;");
    t->ClearChanges(false);

    // An object of the base class, which CopyDataFrom passes over without logging and without an
    // error.
    TItemPtr<TMetaTable> plain(CreateMetaObject<TMetaTable>());
    t->CopyDataFrom(plain.get());
    EXPECT_FALSE(t->IsModified()) << "only a MySQL table is a source";
    TMyTable *source = Table(101106, QStringLiteral("from"));
    t->CopyDataFrom(source);
    // CopyDataFrom logs a statement and moves no rows itself. Both column lists are spelled out,
    // so the copy does not rest on the two tables having their columns in the same order.
    EXPECT_EQ(t->GetAlterSQL(), "INSERT INTO `mixedcase` (`a`, `b`) SELECT `a`, `b` FROM `from`;");

    // Backticks go only where the bare word means the same. They stay around a name with a blank,
    // a doubled backtick or a leading digit, inside quoted strings, and where the name touches a
    // word: KEY`k` without them would read KEYk.
    const struct {
        const char *text;
        const char *stripped;
    } cases[] = {
        {"CREATE TABLE `t` (`a` int, `b c` int)", "CREATE TABLE t (a int, `b c` int)"},
        {"`x`.`y` = 'it''s `q`' AND \"`r`\"", "x.y = 'it''s `q`' AND \"`r`\""},
        {"`we``ird` `2x` `ok2`", "`we``ird` `2x` ok2"},
        {"KEY`k`(`a`)", "KEY`k`(a)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StripBackticks(QString::fromUtf8(c.text)), QString::fromUtf8(c.stripped)) << c.text;
}

// ---- against the server ----

namespace {

// Asks the server past the model, so a value the model merely remembers cannot satisfy a check.
// The table name is put between quotes as it stands and must hold no quote itself.
QString Status(tidewell::test::TestDatabase &db, const QString &table, const char *column)
{
    return db.scalar(QStringLiteral("SELECT %1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"
                                    " AND TABLE_NAME = '%2'")
                         .arg(QString::fromLatin1(column), table));
}

void AddColumn(TMyTable *table, const char *name, TMyFieldType type, int size, TMyFieldFlags flags,
               const QString &defaultValue = QString())
{
    // An empty default value leaves the DEFAULT clause out: in the CREATE text below id has none,
    // and name has DEFAULT 'none'.
    TMyField *f = table->Fields()->Add();
    f->SetName(QString::fromLatin1(name));
    f->SetFieldType(type);
    f->SetSize(size);
    f->SetDefaultValue(defaultValue);
    f->SetFlags(flags);
}

using ServerTables = ServerSchemaTest;

} // namespace

TEST_F(ServerTables, CreateRenameAlterCopyAndDropThroughTheModel)
{
    database->GetTables(true);
    // Started after the load, so that the queries of GetTables are not among the statements
    // compared below.
    MonitorLog log;
    TMyTable *items = database->Tables()->Add();
    items->SetName(QStringLiteral("items"));
    items->SetEngine(QStringLiteral("InnoDB"));
    items->SetComment(QStringLiteral("the items"));
    items->Options()->SetAutoIncrement(100);
    AddColumn(items, "id", myftInteger, 11, {myffNotNull, myffAutoIncrement, myffPriKey});
    AddColumn(items, "name", myftVarChar, 30, {}, QStringLiteral("none"));
    items->Commit();
    // The column flags and table options were all set before the Commit, so one statement carries
    // them. It is sent without the semicolon that closes the GetAlterSQL text.
    EXPECT_EQ(log.Sent(), QStringList{"CREATE TABLE `items` (\r\n`id` INTEGER(11) NOT NULL AUTO_INCREMENT PRIMARY KEY,\r\n"
                                      "`name` VARCHAR(30) DEFAULT 'none')ENGINE=InnoDB COMMENT='the items' AUTO_INCREMENT=100"});
    EXPECT_FALSE(items->IsModified());
    EXPECT_EQ(Status(db, QStringLiteral("items"), "ENGINE"), "InnoDB");
    EXPECT_EQ(Status(db, QStringLiteral("items"), "AUTO_INCREMENT"), "100");
    EXPECT_EQ(Status(db, QStringLiteral("items"), "TABLE_COMMENT"), "the items");

    // The log collects until it is emptied; without this the CREATE would still be in the list
    // compared next.
    log.statements.clear();
    items->SetName(QStringLiteral("goods"));
    items->Commit();
    EXPECT_EQ(log.Sent(), QStringList{"ALTER TABLE `items` RENAME AS `goods`"});

    log.statements.clear();
    items->Options()->SetCheckSum(true);
    items->Options()->SetAutoIncrement(500);
    items->Options()->SetAvgRowLength(50);
    items->Options()->SetRowFormat(myrfDynamic);
    // Four setters, one ALTER: options changed between two commits go to the server together.
    items->Commit();
    EXPECT_EQ(log.Sent(), QStringList{"ALTER TABLE `goods` CHECKSUM=1, AUTO_INCREMENT=500, AVG_ROW_LENGTH=50, "
                                      "ROW_FORMAT=dynamic"});
    const QString options = Status(db, QStringLiteral("goods"), "CREATE_OPTIONS");
    EXPECT_TRUE(options.contains("checksum=1")) << options.toStdString();
    EXPECT_TRUE(options.contains("avg_row_length=50")) << options.toStdString();
    EXPECT_TRUE(options.contains("row_format=DYNAMIC")) << options.toStdString();
    // Read back from the server, so the getters below no longer answer with the values set above.
    items->Load();
    EXPECT_TRUE(items->Options()->GetCheckSum());
    EXPECT_EQ(items->Options()->AutoIncrement(), 500);
    EXPECT_EQ(items->Options()->GetRowFormat(), myrfDynamic);
    EXPECT_EQ(items->Engine(), "InnoDB");
    EXPECT_TRUE(items->CreateStatement().startsWith("CREATE TABLE `goods`"));
    // The server ends the lines of its CREATE text with a bare line feed; GetCreateSQL turns these
    // into CRLF, the line end of the other scripts.
    EXPECT_EQ(items->GetCreateSQL(), QString(items->CreateStatement()).replace("\n", "\r\n"));
    items->ClearChanges(false);

    // A copy made from it, filled from it.
    db.exec(QStringLiteral("INSERT INTO goods (name) VALUES ('a'), ('b')"));
    TMyTable *copy = database->Tables()->Add();
    copy->Assign(items);
    copy->SetName(QStringLiteral("copy"));
    // Makes the empty table first. The INSERT is logged afterwards and needs a Commit of its own,
    // because its target has to exist.
    copy->Commit();
    log.statements.clear();
    copy->CopyDataFrom(items);
    copy->Commit();
    // The id column is copied like the others, so the rows keep their numbers and the order by id
    // below is that of the source.
    EXPECT_EQ(log.Sent(), QStringList{"INSERT INTO `copy` (`id`, `name`) SELECT `id`, `name` FROM `goods`"});
    EXPECT_EQ(db.column(QStringLiteral("SELECT name FROM copy ORDER BY id")), (QStringList{"a", "b"}));

    // Dropped: the database runs the DROP.
    log.statements.clear();
    // The table leaves the collection at once, so its DROP is logged with the database and waits
    // for the database's Commit. The copy pointer is not used after this line.
    database->Tables()->DeleteItem(copy->Index(), true);
    database->Commit();
    EXPECT_EQ(log.Sent(), QStringList{"DROP TABLE `copy`"});
    EXPECT_EQ(db.column(QStringLiteral("SHOW TABLES")), QStringList{"goods"});
}

TEST_F(ServerTables, ChangingAColumnKeepsTheEngine)
{
    db.exec(QStringLiteral("CREATE TABLE mem (id INT, v VARCHAR(10)) ENGINE=MEMORY"));
    db.exec(QStringLiteral("CREATE TABLE aria (id INT) ENGINE=Aria"));
    // The engine is compared before and after a column change, because a statement that also wrote
    // the table's type could move the table to another engine.
    TMyTable *mem = Loaded(QStringLiteral("mem"));
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(mem->Engine(), "MEMORY");
    // HEAP is the older name of the MEMORY engine.
    EXPECT_EQ(mem->TableType(), myttHeap);
    MonitorLog log;
    mem->FindField(QStringLiteral("v"))->SetSize(20);
    mem->Commit();
    // MODIFY COLUMN replaces the whole definition of a column, so the loaded character set,
    // collation and default are repeated beside the new size; what is left out would fall back to
    // a default. No ENGINE appears.
    EXPECT_EQ(log.Sent(), (QStringList{"ALTER TABLE `mem` MODIFY COLUMN `v` VARCHAR(20) CHARACTER SET utf8mb4 COLLATE "
                                       "utf8mb4_general_ci DEFAULT NULL"}));
    EXPECT_EQ(Status(db, QStringLiteral("mem"), "ENGINE"), "MEMORY");

    TMyTable *aria = database->FindTable(QStringLiteral("aria"), false);
    EXPECT_EQ(aria->Engine(), "Aria");
    aria->SetEngine(QStringLiteral("InnoDB"));
    aria->Commit();
    EXPECT_EQ(Status(db, QStringLiteral("aria"), "ENGINE"), "InnoDB");

    // A refused change is reverted to what the server has.
    aria->SetEngine(QStringLiteral("NoSuchEngine"));
    // The error reaches the caller, and the model does not keep the refused value or its log
    // entry.
    EXPECT_THROW(aria->Commit(), EDatabaseError);
    EXPECT_EQ(aria->Engine(), "InnoDB");
    EXPECT_FALSE(aria->IsModified());
}

TEST_F(ServerTables, ANameWithBacktickAndQuoteLoadsAndAlters)
{
    const QString name = QStringLiteral("we`ir'd %_");
    db.exec(QStringLiteral("CREATE TABLE `we``ir'd %_` (id INT, `c``o'l` VARCHAR(3)) COMMENT 'old'"));
    db.exec(QStringLiteral("CREATE TABLE `we``ir'd xx` (id INT) COMMENT 'other'"));
    // Read as a pattern, the name would match both tables: % can stand for the first x and _ for
    // the second. The two columns and the comment "old" show that the right one was read.
    TMyTable *table = Loaded(name);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Fields()->Count(), 2);
    EXPECT_EQ(table->Comment(), "old");
    EXPECT_TRUE(table->CreateStatement().contains("`c``o'l`"));
    table->SetComment(QStringLiteral("new"));
    table->FindField(QStringLiteral("c`o'l"))->SetSize(7);
    table->Commit();
    // Inside a string literal the quote is doubled and the backtick stands as it is, the reverse
    // of the quoting in the CREATE above.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA ="
                                       " DATABASE() AND TABLE_NAME = 'we`ir''d %_'")),
              "new");
    table->Load();
    EXPECT_EQ(table->Comment(), "new");
    EXPECT_EQ(table->FindField(QStringLiteral("c`o'l"))->Size(), 7);
}

TEST_F(ServerTables, StatusIsTheNamedTablesOwn)
{
    // Under an unescaped pattern a_b would match both; the server lists axb first.
    db.exec(QStringLiteral("CREATE TABLE axb (id INT) COMMENT 'other'"));
    db.exec(QStringLiteral("CREATE TABLE a_b (id INT) ENGINE=MyISAM COMMENT 'mine'"));
    TMyTable *table = Loaded(QStringLiteral("a_b"));
    ASSERT_NE(table, nullptr);
    db.exec(QStringLiteral("ALTER TABLE a_b COMMENT 'changed'"));
    db.exec(QStringLiteral("ALTER TABLE axb COMMENT 'other changed'"));
    // Both comments were changed behind the model, so neither a remembered value nor the row of
    // axb would pass.
    table->Load();
    EXPECT_EQ(table->Comment(), "changed");
    EXPECT_EQ(table->Engine(), "MyISAM");
    table->LoadStatus();
    EXPECT_EQ(table->Comment(), "changed");
    // LoadStatus reads the status without the CREATE text and leaves that text empty, where Load
    // fills it.
    EXPECT_TRUE(table->CreateStatement().isEmpty());
}

TEST_F(ServerTables, ViewsAreNotTables)
{
    db.exec(QStringLiteral("CREATE TABLE base (id INT)"));
    db.exec(QStringLiteral("CREATE VIEW seen AS SELECT id FROM base"));
    database->GetTables(true);
    TStringList names;
    database->GetTableNames(&names, false);
    EXPECT_EQ(names.List(), QStringList{"base"});
    // With the list emptied, the next call has to take the names from the server, so the view is
    // shown to be left out on that way too.
    database->Tables()->Clear();
    database->GetTableNames(&names, true);
    EXPECT_EQ(names.List(), QStringList{"base"});
}

TEST_F(ServerTables, ReloadFollowsTheServerWithoutLoggingChanges)
{
    db.exec(QStringLiteral("CREATE TABLE a (id INT)"));
    db.exec(QStringLiteral("CREATE TABLE c (id INT)"));
    database->GetTables(true);
    // Done past the model, which learns of it only through the next GetTables: a has to go, b to
    // appear and c to stay.
    db.exec(QStringLiteral("DROP TABLE a"));
    db.exec(QStringLiteral("CREATE TABLE b (id INT, v INT)"));
    database->GetTables(true);
    TStringList names;
    database->GetTableNames(&names, false);
    EXPECT_EQ(names.List(), (QStringList{"b", "c"}));
    EXPECT_EQ(database->FindTable(QStringLiteral("b"), false)->Fields()->Count(), 2);
    EXPECT_FALSE(database->IsModified()) << "no drop or creation was logged";
}

namespace {

// Everything a load reads of a table (but the numbers that change with use) and of its columns.
QStringList Snapshot(TMyTables *tables)
{
    QStringList out;
    for (int i = 0; i < tables->Count(); ++i) {
        const TMyTable *t = tables->GetItem(i);
        const TMyTableOptions *o = t->Options();
        // Each arg call belongs to the literal right before it. The texts from the server are
        // joined with + and are not searched for place markers, so a percent sign in a CREATE text
        // stays as it is.
        out << QStringLiteral("table ") + t->GetName() + QStringLiteral(" engine=") + t->Engine()
                   + QStringLiteral(" type=%1").arg(int(t->TableType())) + QStringLiteral(" comment=") + t->Comment()
                   + QStringLiteral(" create=") + t->CreateStatement();
        out << QStringLiteral("options checksum=%1 delay=%2 pack=%3 min=%4 max=%5 format=%6 changed=%7 union=%8")
                   .arg(o->GetCheckSum())
                   .arg(o->GetDelayKeyWrite())
                   .arg(o->GetPackKeys())
                   .arg(o->GetMinRows())
                   .arg(o->GetMaxRows())
                   .arg(int(o->GetRowFormat()))
                   .arg(o->ChangedOptions().Bits())
                   .arg(o->GetUnion())
                   + QStringLiteral(" present=%1 %2").arg(o->PresentOptions().Bits()).arg(o->RowFormatText());
        out << QStringLiteral("charset=%1 %2 constraints=%3 server=%4")
                   .arg(t->Charset(), t->Collation(), t->Constraints().join('|'), t->ServerOptions().join('|'));
        for (int j = 0; j < t->Indices()->Count(); ++j) {
            const TMyIndex *index = t->Indices()->GetItem(j);
            out << QStringLiteral("index ") + index->GetName() + QLatin1Char(' ') + index->GetCreateSQL();
        }
        for (int j = 0; j < t->Fields()->Count(); ++j)
            out << Describe(t->Fields()->GetItem(j)).join(QLatin1Char(' '));
        // Taken into the comparison so that a load which logs its own assignments as changes shows
        // up as a difference.
        out << QStringLiteral("modified=%1").arg(t->IsModified());
    }
    return out;
}

} // namespace

TEST_F(ServerTables, BulkLoadGivesWhatTheTableByTableLoadGives)
{
    // Ten tables and one view. The tables vary column types, defaults, engines, options and odd
    // names; the view stands after the table it selects from and must add nothing to either load.
    const char *schema[] = {
        "CREATE TABLE rich (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
        " code CHAR(5) CHARACTER SET latin1 COLLATE latin1_bin NOT NULL DEFAULT 'x' COMMENT 'c',"
        " label VARCHAR(50) DEFAULT 'it''s \\\\ %_', ts TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE"
        " CURRENT_TIMESTAMP, dt DATETIME(3) DEFAULT CURRENT_TIMESTAMP(3), amount DECIMAL(10,2) UNSIGNED ZEROFILL,"
        " flag BIT(3) DEFAULT b'101', total INT DEFAULT (1 + 2), twice INT AS (total * 2) VIRTUAL,"
        " hidden INT INVISIBLE DEFAULT 7, body TEXT DEFAULT 'q', kind ENUM('a','b''c') NOT NULL,"
        " tags SET('x','y'), vb VARBINARY(7), u VARCHAR(10) UNIQUE, KEY k (label, code)) COMMENT 'rich one'",
        "CREATE TABLE mem (id INT, v VARCHAR(10)) ENGINE=MEMORY MAX_ROWS=100",
        "CREATE TABLE aria (id INT, f FLOAT(7,3) UNSIGNED) ENGINE=Aria CHECKSUM=1 PACK_KEYS=1 ROW_FORMAT=FIXED",
        "CREATE TABLE my (id BIGINT UNSIGNED, y YEAR) ENGINE=MyISAM DELAY_KEY_WRITE=1 MIN_ROWS=2",
        "CREATE TABLE `Mixed Case` (`a b` INT)",
        "CREATE TABLE `we``ird` (id INT)",
        "CREATE TABLE parts (id INT) ENGINE=MyISAM",
        "CREATE TABLE whole (id INT) ENGINE=MRG_MyISAM UNION=(parts)",
        "CREATE TABLE empty_cols (id INT)",
        "CREATE TABLE kept (id INT, j JSON, b BLOB COMPRESSED, s DATE NOT NULL, e DATE NOT NULL, PERIOD FOR p (s, e),"
        " UNIQUE KEY u (id, p WITHOUT OVERLAPS) KEY_BLOCK_SIZE=8, CHECK (s < e)) STATS_PERSISTENT=0"
        " ROW_FORMAT=COMPACT CHARSET=latin1",
        "CREATE VIEW v AS SELECT id FROM rich",
    };
    for (const char *sql : schema)
        db.exec(QString::fromUtf8(sql));

    MonitorLog bulkLog;
    // Chooses the way of loading and so has to be set before GetTables.
    database->Tables()->LoadInBulk = true;
    database->GetTables(true);
    const QStringList bulk = Snapshot(database->Tables());
    // Counts the queries for column lists: one for the whole database in bulk, one for each table
    // otherwise.
    const auto columnListings = [](const MonitorLog &log) {
        return log.Sent().filter(QStringLiteral("information_schema.COLUMNS")).size();
    };
    // Checked before the second load, since MonitorLog is not tied to a connection and bulkLog
    // still exists while the other model loads.
    EXPECT_EQ(columnListings(bulkLog), 1);

    // A second model with its own connection to the same database, so nothing the first one read
    // can reach it.
    TMyRepository other;
    TMyDatabase *second = other.AddDatabase();
    ConfigureRegistration(second, db.name());
    ASSERT_TRUE(second->Connect());
    MonitorLog tableLog;
    second->Tables()->LoadInBulk = false;
    second->GetTables(true);
    EXPECT_EQ(columnListings(tableLog), 10);
    EXPECT_EQ(Snapshot(second->Tables()), bulk);
    // Two empty snapshots would also be equal; this makes sure that the ten tables are in them.
    ASSERT_EQ(bulk.filter(QStringLiteral("table ")).size(), 10);
    EXPECT_TRUE(bulk.contains("index u UNIQUE KEY `u` (`id`, `p` WITHOUT OVERLAPS) KEY_BLOCK_SIZE=8"))
        << bulk.filter("index u ").join('\n').toStdString();

    // Reloading over the loaded tables changes nothing either.
    database->GetTables(true);
    EXPECT_EQ(Snapshot(database->Tables()), bulk);
}
