/*
 * Checks against a live server that the schema model keeps the parts of a table it was not asked
 * to change. The SchemaRoundTrip tests create the tables of kCases and load them into the model;
 * one test then builds copies in a second database, and the other changes column comments one at a
 * time. The SchemaLoads tests make their own tables and judge an alteration by the statements
 * MonitorLog recorded, by the resulting table, or by both. Changes made to the model are sent by
 * Commit, after which the table's create text is read again and compared. The CreateText test
 * needs no server, as it parses a fixed string.
 */
#include "tests/model/MySQLSchemaFixtures.h"

#include "model/MySQLCreateText.h"
#include "platform/db/DbError.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Tables as users write them, each holding something the model has no property for or a key the
// column listing describes in its own way. The order is the order of creation: a table comes after
// the tables it names.
struct Case {
    // The bare name, used for lookups in the model. Quotes and doubled backticks belong in the SQL
    // only, so the table written `we ird``x` there has a single backtick here.
    const char *table;
    // Read as UTF-8, since one of the tables has a column name outside ASCII.
    const char *sql;
};
// Both SchemaRoundTrip tests run over every row, so a new row is covered by both. The order
// matters for whole, which needs part1 and part2, for child, which needs parent, and for tree,
// whose key on (a, b) refers to `keys`.
const Case kCases[] = {
    {"t1", "CREATE TABLE t1 (j JSON, k JSON NOT NULL DEFAULT '{}')"},
    {"compressed", "CREATE TABLE compressed (b BLOB COMPRESSED, v VARCHAR(10) COMPRESSED CHARACTER SET latin1,"
                   " t TEXT)"},
    {"ainull", "CREATE TABLE ainull (c INT AUTO_INCREMENT NULL UNIQUE)"},
    {"geo", "CREATE TABLE geo (g GEOMETRYCOLLECTION, p POINT NOT NULL, c2 LINESTRING NOT NULL, m MULTIPOLYGON,"
            " PRIMARY KEY (c2(1)), SPATIAL KEY sp (p))"},
    {"versioned", "CREATE TABLE versioned (x INT, rs TIMESTAMP(6) GENERATED ALWAYS AS ROW START,"
                  " re TIMESTAMP(6) GENERATED ALWAYS AS ROW END, PERIOD FOR SYSTEM_TIME(rs, re))"
                  " WITH SYSTEM VERSIONING"},
    {"unversioned", "CREATE TABLE unversioned (x INT, y INT WITHOUT SYSTEM VERSIONING) WITH SYSTEM VERSIONING"},
    {"t2", "CREATE TABLE t2 (d TINYINT NOT NULL, UNIQUE KEY (d))"},
    {"pair", "CREATE TABLE pair (id INT NOT NULL, idx INT NOT NULL, UNIQUE (id, idx))"},
    {"uniq", "CREATE TABLE uniq (a INT, UNIQUE u(a))"},
    {"bin", "CREATE TABLE bin (a INT, b VARBINARY(20), c BINARY(8), KEY kb (b(4)), KEY kc (c(2))) CHARSET=binary"},
    {"latin", "CREATE TABLE latin (a VARCHAR(10), b VARCHAR(10) CHARACTER SET utf8mb4) CHARSET=latin1 COLLATE=latin1_bin"},
    {"compact", "CREATE TABLE compact (a INT) ROW_FORMAT=COMPACT"},
    {"redundant", "CREATE TABLE redundant (a INT) ROW_FORMAT=REDUNDANT COMMENT='it''s old'"},
    {"mine", "CREATE TABLE mine (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, t TEXT, KEY kt (t(10))) ENGINE=MyISAM"
             " PACK_KEYS=0 CHECKSUM=1 DELAY_KEY_WRITE=1 MAX_ROWS=1000 MIN_ROWS=10 AVG_ROW_LENGTH=100"
             " AUTO_INCREMENT=100 ROW_FORMAT=DYNAMIC"},
    {"part1", "CREATE TABLE part1 (a INT) ENGINE=MyISAM"},
    {"part2", "CREATE TABLE part2 (a INT) ENGINE=MyISAM"},
    {"whole", "CREATE TABLE whole (a INT) ENGINE=MERGE UNION=(part1, part2) INSERT_METHOD=LAST"},
    {"stats", "CREATE TABLE stats (a INT) STATS_PERSISTENT=0 STATS_AUTO_RECALC=1 STATS_SAMPLE_PAGES=20"
              " PAGE_COMPRESSED=1 PAGE_COMPRESSION_LEVEL=3"},
    {"blocks", "CREATE TABLE blocks (a INT, b VARCHAR(20), KEY k (a) KEY_BLOCK_SIZE=8) ROW_FORMAT=COMPRESSED"
               " KEY_BLOCK_SIZE=4"},
    {"aria", "CREATE TABLE aria (a INT) ENGINE=Aria TRANSACTIONAL=0 PAGE_CHECKSUM=1"},
    {"checks", "CREATE TABLE checks (a INT CHECK (a > 0), b INT, CONSTRAINT pos CHECK (b >= 0), CHECK (a < b))"},
    {"period", "CREATE TABLE period (id INT, s DATE NOT NULL, e DATE NOT NULL, PERIOD FOR p(s, e),"
               " UNIQUE KEY u (id, p WITHOUT OVERLAPS))"},
    {"rich", "CREATE TABLE rich (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
             " code CHAR(5) CHARACTER SET latin1 COLLATE latin1_bin NOT NULL DEFAULT 'x' COMMENT 'c',"
             " label VARCHAR(50) DEFAULT 'it''s \\\\ %_', ts TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE"
             " CURRENT_TIMESTAMP, dt DATETIME(3) DEFAULT CURRENT_TIMESTAMP(3), amount DECIMAL(10,2) UNSIGNED ZEROFILL,"
             " flag BIT(3) DEFAULT b'101', total INT DEFAULT (1 + 2), twice INT AS (total * 2) VIRTUAL,"
             " kept INT AS (total + 1) PERSISTENT, hidden INT INVISIBLE DEFAULT 7, body TEXT DEFAULT 'q',"
             " kind ENUM('a','b''c') NOT NULL, tags SET('x','y'), u VARCHAR(10) UNIQUE, KEY k (label, code))"
             " COMMENT 'rich one'"},
    {"stamps", "CREATE TABLE stamps (a TIMESTAMP NULL, b TIMESTAMP(3) NULL DEFAULT NULL, c DATETIME NOT NULL,"
               " d TIMESTAMP AS (a) VIRTUAL)"},
    {"kinds", "CREATE TABLE kinds (a BIT(3), c YEAR, d TIME(3), e DOUBLE, f FLOAT(7,3) UNSIGNED,"
              " g DECIMAL(12,4) ZEROFILL, h UUID, i INET6, m MEDIUMINT(5) UNSIGNED ZEROFILL)"},
    {"memory", "CREATE TABLE memory (id INT NOT NULL, v VARCHAR(10), PRIMARY KEY (id), KEY b (v) USING BTREE)"
               " ENGINE=MEMORY MAX_ROWS=100"},
    {"texts", "CREATE TABLE texts (id INT PRIMARY KEY, body TEXT, FULLTEXT KEY f (body), KEY d (id DESC) COMMENT"
              " 'down', KEY ig (body(20)) IGNORED) COMMENT='texts'"},
    {"parent", "CREATE TABLE parent (id INT PRIMARY KEY)"},
    {"child", "CREATE TABLE child (id INT, pid INT, CONSTRAINT fk_p FOREIGN KEY (pid) REFERENCES parent (id)"
              " ON DELETE CASCADE)"},
    {"split", "CREATE TABLE split (id INT NOT NULL, v INT, PRIMARY KEY (id)) PARTITION BY HASH (id) PARTITIONS 3"},
    {"select", "CREATE TABLE `select` (`select` INT, `order` INT, KEY `key` (`order`))"},
    {"strings", "CREATE TABLE strings (a CHAR(10) BINARY, b NATIONAL VARCHAR(10), c VARCHAR(10) CHARACTER SET ascii COLLATE ascii_bin, d VARCHAR(10) COLLATE utf8mb4_unicode_ci, e VARCHAR(5) CHARACTER SET utf8mb3, f ENUM('x') CHARACTER SET latin1, g SET('p','q') DEFAULT 'p,q')"},
    {"defaults", "CREATE TABLE defaults (id SERIAL, d DATE DEFAULT '2020-01-01', t TIME DEFAULT '12:00:00', y YEAR DEFAULT 2020, e ENUM('a','b') DEFAULT 'b', f FLOAT DEFAULT 1.5, i INT DEFAULT -1, bo BOOL DEFAULT TRUE, q BIT(64) DEFAULT b'0', r VARCHAR(255) DEFAULT '', w VARCHAR(20) DEFAULT 'a\\\\b''c', m VARCHAR(10) DEFAULT NULL COMMENT 'it''s')"},
    {"numbers", "CREATE TABLE numbers (g DOUBLE(10,2), h REAL, p DECIMAL(65,30), o INT UNSIGNED ZEROFILL, m MEDIUMINT(5) UNSIGNED ZEROFILL, c CHAR(0))"},
    {"expressions", "CREATE TABLE expressions (n DATETIME(6) DEFAULT CURRENT_TIMESTAMP(6) ON UPDATE CURRENT_TIMESTAMP(6), s INT DEFAULT (FLOOR(RAND()*100)), u JSON DEFAULT (JSON_OBJECT()), a VARCHAR(10), t VARCHAR(20) AS (CONCAT(a,'x')) PERSISTENT, v INT AS (LENGTH(a)) VIRTUAL, KEY kt (t), KEY kv (v))"},
    {"keys", "CREATE TABLE `keys` (a INT NOT NULL, b INT NOT NULL, c VARCHAR(100), t TEXT, PRIMARY KEY (a, b), UNIQUE KEY ub (b), KEY kc (c(10), a DESC) USING BTREE, UNIQUE KEY ut (t), KEY k1 (a) COMMENT 'it''s, (x)', KEY k2 (c) IGNORED, CHECK (c <> 'a,b)'))"},
    {"counted", "CREATE TABLE counted (id INT NOT NULL AUTO_INCREMENT, PRIMARY KEY (id)) ENGINE=InnoDB AUTO_INCREMENT=5 COMMENT='line1\\nline2'"},
    {"hashed", "CREATE TABLE hashed (a INT NOT NULL, b CHAR(5) NOT NULL, KEY h (a) USING HASH, KEY bt (b) USING BTREE) ENGINE=MEMORY"},
    {"ranges", "CREATE TABLE ranges (id INT NOT NULL, d DATE NOT NULL, PRIMARY KEY (id, d)) PARTITION BY RANGE (YEAR(d)) (PARTITION p0 VALUES LESS THAN (2000), PARTITION p1 VALUES LESS THAN MAXVALUE)"},
    {"we ird`x", "CREATE TABLE `we ird``x` (`a b` INT, `ç` VARCHAR(3), `c``d` INT, KEY `k e` (`a b`))"},
    {"tree", "CREATE TABLE tree (id INT PRIMARY KEY, parent INT, a INT, b INT, CONSTRAINT self FOREIGN KEY (parent) REFERENCES tree (id) ON UPDATE SET NULL ON DELETE SET NULL, FOREIGN KEY (a, b) REFERENCES `keys` (a, b) ON UPDATE CASCADE)"},
    {"collated", "CREATE TABLE collated (a INT) COLLATE=utf8mb4_unicode_ci MIN_ROWS=5 MAX_ROWS=50 AVG_ROW_LENGTH=20 STATS_SAMPLE_PAGES=5"},
    {"fixed", "CREATE TABLE fixed (a INT, b INT) ENGINE=MyISAM PACK_KEYS=DEFAULT CHECKSUM=0 DELAY_KEY_WRITE=0 ROW_FORMAT=FIXED"},
    {"packed", "CREATE TABLE packed (a BIGINT(20) UNSIGNED NOT NULL AUTO_INCREMENT, b INT, PRIMARY KEY (a), UNIQUE KEY (b)) ENGINE=MyISAM PACK_KEYS=1 AUTO_INCREMENT=7"},
    {"doubled", "CREATE TABLE doubled (a INT NOT NULL, b INT, t TEXT, bl BLOB, PRIMARY KEY (a), UNIQUE KEY ua (a), KEY ka (a), UNIQUE KEY u1 (b), UNIQUE KEY u2 (b), UNIQUE KEY (t), UNIQUE KEY ub (bl(10)), FULLTEXT (t))"},
    {"uhash", "CREATE TABLE uhash (a INT, b VARCHAR(10), c INT, UNIQUE KEY u (a, b) USING HASH, UNIQUE KEY (c) USING HASH)"},
    {"nul", "CREATE TABLE nul (a BINARY(1) NOT NULL DEFAULT '\\0', b VARCHAR(3) DEFAULT 'a\\0b', c INT)"},
};

// What may differ between a table and one built from it in another database: the database a
// foreign key names, and RESTRICT or NO ACTION, the server's default.
QString Comparable(QString text, const QString &sourceDatabase)
{
    // The copy's foreign keys still point into the source database. With a source database named
    // src, "REFERENCES `src`.`parent`" becomes "REFERENCES `parent`", which is how the source
    // table's own text puts it.
    text.replace(QStringLiteral("REFERENCES `%1`.").arg(sourceDatabase), QStringLiteral("REFERENCES "));
    // The leading space is part of the match, so the clause goes without leaving a gap. CASCADE
    // and SET NULL don't match and are still compared.
    static const QRegularExpression actions(QStringLiteral(" ON (DELETE|UPDATE) (RESTRICT|NO ACTION)"));
    return text.remove(actions);
}

// Works with two databases on the server: the inherited db holds the source tables, which the
// model sees through database, and second receives the copies through target.
class SchemaRoundTrip : public ServerSchemaTest
{
protected:
    // Members are built before this body runs, so second already has its name. The registration
    // gets its own alias because a repository refuses two databases with the same one.
    SchemaRoundTrip()
    {
        target = repository.AddDatabase();
        target->SetAlias(QStringLiteral("copies"));
        ConfigureRegistration(target, second.name());
    }
    void SetUp() override
    {
        // The inherited set-up comes first, since the code below uses db and database.
        ServerSchemaTest::SetUp();
        // A failed assertion in SetUp keeps the test body from running, so the tests can rely on
        // target being connected.
        ASSERT_TRUE(target->Connect());
        // The tables are created by plain SQL, without the model knowing. They are loaded once,
        // after the last one exists, so the tests can look them up without loading.
        for (const Case &c : kCases)
            db.exec(QString::fromUtf8(c.sql));
        database->GetTables(true);
    }

    // Commits, failing the test with the statements and the server's text when it is refused.
    static bool Committed(TMetaObject *object)
    {
        // Read while the changes are still pending, so that a refusal can be reported together
        // with the statements that caused it.
        const QString sql = object->GetAlterSQL();
        try {
            object->Commit();
            return true;
        } catch (const EDatabaseError &e) {
            // This records a failure without ending the test, so the caller can skip the
            // comparison and go on with the next table. Exceptions of other types pass through.
            ADD_FAILURE() << e.Message().toStdString() << "\n" << sql.toStdString();
            return false;
        }
    }

    // The database on the server that receives the copies. It is a member so that it lasts as long
    // as the test that uses it.
    tidewell::test::TestDatabase second;
    // The model's registration for second, set in the constructor.
    TMyDatabase *target = nullptr;
};

} // namespace

// Copies each loaded table into the second database through the model and compares the create
// texts of the two tables.
TEST_F(SchemaRoundTrip, ATableBuiltFromALoadedOneIsTheSameTable)
{
    // The column listing says PRI for the columns of a NOT NULL unique key of a table without a
    // primary key; the model has them as the unique key they are.
    const auto flags = [this](const char *table, const char *column) {
        // The false relies on SetUp having loaded the tables; nothing is fetched here.
        return database->FindField(QString::fromLatin1(table), QString::fromLatin1(column), false)->Flags();
    };
    // The set is compared as a whole, so a primary key flag on this column would fail the test.
    EXPECT_EQ(flags("t2", "d"), (TMyFieldFlags{myffNotNull, myffUnique}));
    // idx is the second column of the key (id, idx), which shows that the later columns of a
    // unique key get the flag too.
    EXPECT_EQ(flags("pair", "idx"), (TMyFieldFlags{myffNotNull, myffUnique}));
    // A real primary key must still be reported as one.
    EXPECT_TRUE(flags("mine", "id").contains(myffPriKey));

    target->GetTables(true);
    // The copies are committed in the order of kCases, so part1 and part2 already exist in the
    // second database when whole is created.
    for (const Case &c : kCases) {
        // The statement is added to any failure in this pass, which tells the many rows apart.
        SCOPED_TRACE(c.sql);
        const QString name = QString::fromUtf8(c.table);
        TMyTable *source = database->FindTable(name, false);
        ASSERT_NE(source, nullptr);
        // An unreadable source would make the copy meaningless, so its load error is reported
        // here.
        EXPECT_FALSE(source->Unreadable()) << source->LoadError().toStdString();
        // Add makes a table that is new to the server, and Assign then fills it from the loaded
        // one, so the commit has to create it.
        TMyTable *copy = target->Tables()->Add();
        copy->Assign(source);
        // A refused commit has already been reported, and there would be no table to compare. Only
        // the copy's text goes through Comparable; the source text is the expected value as it
        // stands.
        if (Committed(copy))
            EXPECT_EQ(Comparable(CreateTextIn(second, name), db.name()), CreateText(name));
    }
}

// Commits one new comment per column, then puts the old comment back in the text alone. If the
// result differs from the text before, the alteration changed something else.
TEST_F(SchemaRoundTrip, ChangingOneCommentChangesNothingElse)
{
    // The server alters a system-versioned table only when told to keep its history as it is.
    database->ExecSQL(QStringLiteral("SET SESSION system_versioning_alter_history = KEEP"));
    const QString mark = QStringLiteral("a new note");
    for (const Case &c : kCases) {
        const QString name = QString::fromUtf8(c.table);
        TMyTable *table = database->FindTable(name, false);
        ASSERT_NE(table, nullptr) << c.table;
        // The new comments stay on the server, so a later column is altered in a table whose
        // earlier columns already carry the note.
        for (int i = 0; i < table->Fields()->Count(); ++i) {
            TMyField *field = table->Fields()->GetItem(i);
            if (field->IsRowPeriodColumn())
                continue; // the server changes nothing of a row start or end column
            SCOPED_TRACE(std::string(c.sql) + "\ncolumn " + field->GetName().toStdString());
            // Taken again for each column, because the previous pass has changed the table.
            const QString before = CreateText(name);
            const QString old = field->Comment();
            field->SetComment(mark);
            if (!Committed(table))
                continue;
            // The column's own line, with its comment as it was.
            QStringList after = CreateText(name).split(QLatin1Char('\n'));
            // A column line starts with two spaces and the quoted name, with backticks doubled:
            // c`d gives "  `c``d` ". Key lines start with words such as KEY, so they don't match.
            const QString line = QStringLiteral("  `%1` ").arg(QString(field->GetName()).replace("`", "``"));
            // The loop edits the lines in place. The old comment goes back with its quotes
            // doubled, so it's becomes 'it''s'. If there was none, the whole clause is removed
            // with its leading space, as the server writes nothing for an empty comment.
            for (QString &l : after)
                if (l.startsWith(line))
                    l.replace(QStringLiteral(" COMMENT '%1'").arg(mark),
                              old.isEmpty() ? QString()
                                            : QStringLiteral(" COMMENT '%1'").arg(QString(old).replace("'", "''")));
            // The whole text is compared, so other columns, keys and table options are covered as
            // well.
            EXPECT_EQ(after.join(QLatin1Char('\n')), before);
        }
    }
}

// Kept collects the parts of a column or key that the model does not read elsewhere. They must
// come out word for word, so that they can be written back.
TEST(CreateText, ReadsWhatTheListingsLeaveOut)
{
    // As the other family writes it: checks in double parentheses, versioned comments, options
    // without a DEFAULT before them.
    const TMyCreateText t = ParseCreateText(QStringLiteral(
        "CREATE TABLE `t` (\n"
        "  `a` int NOT NULL COMMENT 'x, (y)',\n"
        "  `b` varchar(5) DEFAULT ',' `attr`='v' CHECK ((`b` <> ')')),\n"
        "  `c` int DEFAULT NULL /*!80023 INVISIBLE */,\n"
        "  PRIMARY KEY (`a`),\n"
        "  KEY `k` (`b`(2),`c`) KEY_BLOCK_SIZE=8 COMMENT 'kk' `x`=1,\n"
        "  CONSTRAINT `fk` FOREIGN KEY (`c`) REFERENCES `p` (`id`),\n"
        "  CONSTRAINT `t_chk_1` CHECK ((`a` > 0)) /*!80016 NOT ENFORCED */\n"
        ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_0900_ai_ci STATS_PERSISTENT=0 `pc`='1'\n"
        "/*!50100 PARTITION BY HASH (`a`)\nPARTITIONS 2 */"));
    // Commas and parentheses inside quotes must not split the text: 'x, (y)' stays within the
    // first column, and the key and constraint lines don't count as columns.
    ASSERT_EQ(t.Columns.size(), 3);
    EXPECT_EQ(t.Columns.at(0).Kept, QString());
    EXPECT_EQ(t.Columns.at(1).Name, "b");
    // The default ',' is left out, as it is read elsewhere. The ')' inside the check is a string
    // and must not end it early.
    EXPECT_EQ(t.Columns.at(1).Kept, "`attr`='v' CHECK ((`b` <> ')'))");
    // INVISIBLE stands in a versioned comment here, yet it is recognised and so not kept.
    EXPECT_EQ(t.Columns.at(2).Kept, QString());
    ASSERT_EQ(t.Indices.size(), 2);
    // The text gives the primary key no name, so the parser supplies PRIMARY.
    EXPECT_EQ(t.Indices.at(0).Name, "PRIMARY");
    // The comment 'kk' is taken out from between the two options, and what remains is joined by
    // one space.
    EXPECT_EQ(t.Indices.at(1).Kept, "KEY_BLOCK_SIZE=8 `x`=1");
    // The prefix length in `b`(2) belongs to its part and doesn't add another.
    EXPECT_EQ(t.Indices.at(1).PartCount, 2);
    // The foreign key is not listed here, just the check, together with the versioned comment that
    // follows it.
    EXPECT_EQ(t.Constraints, QStringList{"CONSTRAINT `t_chk_1` CHECK ((`a` > 0)) /*!80016 NOT ENFORCED */"});
    QStringList keys;
    for (const TMyCreateOption &o : t.Options)
        keys << o.Key;
    // The options keep the order of the text. DEFAULT CHARSET is filed under CHARSET, an unknown
    // option keeps its backticks, and the partition clause counts as the last option.
    EXPECT_EQ(keys, (QStringList{"ENGINE", "CHARSET", "COLLATE", "STATS_PERSISTENT", "`pc`", "PARTITION"}));
    EXPECT_EQ(t.Option(QStringLiteral("COLLATE")), "utf8mb4_0900_ai_ci");
    // The partition clause is kept whole, with its comment marks and line break.
    EXPECT_EQ(t.Options.last().Text, "/*!50100 PARTITION BY HASH (`a`)\nPARTITIONS 2 */");
    // Text that is no CREATE TABLE statement gives an empty result instead of an error.
    EXPECT_TRUE(ParseCreateText(QStringLiteral("no table here")).Options.isEmpty());
}

// ---- loads and alterations that leave the rest alone ----

using SchemaLoads = ServerSchemaTest;

// When the model has only a table's name, its empty comment means "not read", not "no comment".
// Sending it with a column change would wipe the comment on the server.
TEST_F(SchemaLoads, AColumnChangeOfATableListedByNameKeepsItsComment)
{
    db.exec(QStringLiteral("CREATE TABLE noted (a INT, b INT) ENGINE=MyISAM COMMENT 'keep me' CHECKSUM=1"));
    TStringList names;
    // Lists the tables by name without reading their properties.
    database->GetTableNames(&names, true);
    TMyTable *table = database->FindTable(QStringLiteral("noted"), false);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Comment(), QString()) << "a name only";
    // Reads the columns alone, which is enough to alter one of them.
    table->Fields()->Load();
    // Started after the loading, so that it records what the commits send.
    MonitorLog log;
    table->FindField(QStringLiteral("b"))->SetComment(QStringLiteral("bee"));
    table->Commit();
    // The whole list is compared: one statement, with the column clause and nothing about the
    // table's comment or checksum.
    EXPECT_EQ(log.Sent(), QStringList{"ALTER TABLE `noted` MODIFY COLUMN `b` INTEGER(11) DEFAULT NULL COMMENT 'bee'"});
    // Asked of the server directly, since the model never read this comment.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA ="
                                       " DATABASE() AND TABLE_NAME = 'noted'")),
              "keep me");

    // What the user changes goes out, and only that.
    log.statements.clear();
    table->SetCharset(QStringLiteral("latin1"));
    table->SetCollation(QStringLiteral("latin1_bin"));
    table->Commit();
    // Both changes go out in a single statement, and the text checked next shows that CHECKSUM and
    // COMMENT are still there.
    EXPECT_EQ(log.Sent(), QStringList{"ALTER TABLE `noted` DEFAULT CHARSET=latin1, COLLATE=latin1_bin"});
    EXPECT_TRUE(CreateText(QStringLiteral("noted")).contains("DEFAULT CHARSET=latin1 COLLATE=latin1_bin CHECKSUM=1"
                                                             " COMMENT='keep me'"))
        << CreateText(QStringLiteral("noted")).toStdString();
}

// One table that can't be opened must not stop the load. It stays in the list, marked unreadable
// with the server's message.
TEST_F(SchemaLoads, ATableTheServerCannotShowIsListedAndTheRestLoads)
{
    db.exec(QStringLiteral("CREATE TABLE part (a INT) ENGINE=MyISAM"));
    db.exec(QStringLiteral("CREATE TABLE gone (a INT) ENGINE=MyISAM"));
    // A MERGE table is opened through the tables in its UNION, so dropping gone below leaves whole
    // impossible to open.
    db.exec(QStringLiteral("CREATE TABLE whole (a INT) ENGINE=MERGE UNION=(part, gone)"));
    // Its name sorts after whole, so finding it complete shows that loading went on past the
    // failure.
    db.exec(QStringLiteral("CREATE TABLE zlast (a INT, b INT) COMMENT 'z'"));
    db.exec(QStringLiteral("DROP TABLE gone"));
    // Tables can be loaded all together or one by one, and both ways must give the same result.
    for (const bool bulk : {true, false}) {
        SCOPED_TRACE(bulk ? "in bulk" : "table by table");
        // Without this the second pass would find the tables of the first still in place.
        database->Tables()->Clear();
        database->Tables()->LoadInBulk = bulk;
        ASSERT_NO_THROW(database->GetTables(true));
        TStringList names;
        database->GetTableNames(&names, false);
        // whole is still listed, while gone, which was dropped, is not.
        EXPECT_EQ(names.List(), (QStringList{"part", "whole", "zlast"}));
        const TMyTable *whole = database->FindTable(QStringLiteral("whole"), false);
        ASSERT_NE(whole, nullptr);
        EXPECT_TRUE(whole->Unreadable());
        EXPECT_TRUE(whole->LoadError().contains("Unable to open underlying table")) << whole->LoadError().toStdString();
        // The server's message belongs in LoadError and must not pass for a comment, which a later
        // change could write back.
        EXPECT_EQ(whole->Comment(), QString());
        const TMyTable *last = database->FindTable(QStringLiteral("zlast"), false);
        EXPECT_FALSE(last->Unreadable());
        EXPECT_EQ(last->Fields()->Count(), 2);
        EXPECT_EQ(last->Comment(), "z");
        EXPECT_TRUE(last->CreateStatement().startsWith("CREATE TABLE `zlast`"));
    }
}

// The check written with a column names that column, so a rename has to change the check along
// with it.
TEST_F(SchemaLoads, ARenamedColumnsOwnCheckNamesItsNewName)
{
    // The server stores a JSON column as longtext with a json_valid check, so j has a check of its
    // own although the statement shows none.
    db.exec(QStringLiteral("CREATE TABLE docs (j JSON, n INT CHECK (n > 0))"));
    TMyTable *table = Loaded(QStringLiteral("docs"));
    ASSERT_NE(table, nullptr);
    table->FindField(QStringLiteral("j"))->SetName(QStringLiteral("doc"));
    table->FindField(QStringLiteral("n"))->SetName(QStringLiteral("count"));
    // Both renames go out in one commit, so each check has to follow its own column.
    table->Commit();
    const QString text = CreateText(QStringLiteral("docs"));
    EXPECT_TRUE(text.contains("`doc` longtext CHARACTER SET utf8mb4 COLLATE utf8mb4_bin DEFAULT NULL CHECK"
                              " (json_valid(`doc`))"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("`count` int(11) DEFAULT NULL CHECK (`count` > 0)")) << text.toStdString();
}

// With quoting off, the model leaves the backticks out where it can, but a reserved word without
// them would be a syntax error.
TEST_F(SchemaLoads, ReservedWordsAreQuotedWithQuotingOff)
{
    database->UseQuotes = false;
    database->GetTables(true);
    MonitorLog log;
    TMyTable *table = database->Tables()->Add();
    table->SetName(QStringLiteral("select"));
    // plain is the one name here that needs no backticks, so it shows that quoting really is off.
    for (const char *name : {"select", "order", "key", "table", "index", "values", "offset", "plain"}) {
        TMyField *field = table->Fields()->Add();
        field->SetName(QString::fromLatin1(name));
        field->SetFieldType(myftInteger);
        field->SetSize(11);
    }
    TMyIndex *index = table->Indices()->Add();
    // A reserved word as the key's name and another as its column cover quoting in the index
    // clause.
    index->SetName(QStringLiteral("key"));
    index->Parts()->Add()->SetFieldName(QStringLiteral("order"));
    table->Commit();
    // The table, its columns and its index go out as one CREATE TABLE statement.
    ASSERT_EQ(log.Sent().size(), 1);
    EXPECT_TRUE(log.Sent().at(0).startsWith("CREATE TABLE `select` (\r\n`select` INTEGER(11),\r\n`order` INTEGER(11),"))
        << log.Sent().at(0).toStdString();
    EXPECT_TRUE(log.Sent().at(0).contains("\r\nplain INTEGER(11),\r\nKEY `key` (`order`)"));

    // Loaded again so that the definition comes from the server, and the table is looked up afresh
    // rather than through the old pointer.
    database->GetTables(true);
    table = database->FindTable(QStringLiteral("select"), false);
    ASSERT_NE(table, nullptr);
    // The backticks go where a name needs none, and stay on reserved words.
    const QString text = table->GetCreateSQL();
    EXPECT_TRUE(text.startsWith("CREATE TABLE `select` (\r\n  `select` int(11) DEFAULT NULL,")) << text.toStdString();
    EXPECT_TRUE(text.contains("  `offset` int(11) DEFAULT NULL,\r\n  plain int(11)")) << text.toStdString();
    log.statements.clear();
    // Both the old and the new name are reserved, so CHANGE COLUMN has to quote the two of them.
    table->FindField(QStringLiteral("values"))->SetName(QStringLiteral("limit"));
    table->Commit();
    EXPECT_EQ(log.Sent(), QStringList{"ALTER TABLE `select` CHANGE COLUMN `values` `limit` INTEGER(11) DEFAULT NULL"});
}

// The renamed column b is not part of the key on a, so the key must come through with its USING
// HASH.
TEST_F(SchemaLoads, AColumnRenameKeepsTheUniqueHashKeys)
{
    db.exec(QStringLiteral("CREATE TABLE h (a INT, b VARCHAR(10), UNIQUE KEY u (a) USING HASH)"));
    TMyTable *table = Loaded(QStringLiteral("h"));
    ASSERT_NE(table, nullptr);
    table->FindField(QStringLiteral("b"))->SetName(QStringLiteral("c"));
    table->Commit();
    const QString text = CreateText(QStringLiteral("h"));
    EXPECT_TRUE(text.contains("`c` varchar(10)")) << text.toStdString();
    EXPECT_TRUE(text.contains("UNIQUE KEY `u` (`a`) USING HASH")) << text.toStdString();
}

// For each change, h plus a number is altered through the model and w plus the same number is
// created in the wanted final form. The server's texts of the two must match once the table name
// is evened out.
TEST_F(SchemaLoads, EveryAlterationKeepsTheUniqueHashKeys)
{
    // One change through the model each, and the table it must give: the same but for the change.
    const QString keys = QStringLiteral(", UNIQUE KEY u (a, b) USING HASH, UNIQUE KEY v (c) USING HASH");
    const QString columns = QStringLiteral("a INT, b VARCHAR(10), c INT, d INT");
    // make applies the change to the loaded table, and want is the rest of a CREATE TABLE
    // statement after the name, describing the table as it should end up.
    struct Change {
        const char *what;
        std::function<void(TMyTable *)> make;
        QString want;
    };
    // Declared outside the array because the lambdas in it refer to it; it lives as long as they
    // do.
    const auto field = [](TMyTable *t, const char *name) { return t->FindField(QString::fromLatin1(name)); };
    const Change changes[] = {
        {"an index added",
         [](TMyTable *t) {
             // The new key covers d, a column that neither hash key uses.
             TMyIndex *k = t->Indices()->Add();
             k->SetName(QStringLiteral("k"));
             k->Parts()->Add()->SetFieldName(QStringLiteral("d"));
         },
         "(" + columns + keys + ", KEY k (d))"},
        {"the table's comment", [](TMyTable *t) { t->SetComment(QStringLiteral("note")); },
         "(" + columns + keys + ") COMMENT='note'"},
        {"the engine", [](TMyTable *t) { t->SetEngine(QStringLiteral("MyISAM")); }, "(" + columns + keys + ") ENGINE=MyISAM"},
        {"another column's comment", [&](TMyTable *t) { field(t, "d")->SetComment(QStringLiteral("dee")); },
         "(a INT, b VARCHAR(10), c INT, d INT COMMENT 'dee'" + keys + ")"},
        {"a key's column renamed", [&](TMyTable *t) { field(t, "b")->SetName(QStringLiteral("bee")); },
         "(a INT, bee VARCHAR(10), c INT, d INT, UNIQUE KEY u (a, bee) USING HASH, UNIQUE KEY v (c) USING HASH)"},
        {"both columns of a key renamed, and another",
         [&](TMyTable *t) {
             // The renames run b, a, c, not in column order. Both parts of u must still follow
             // their own columns, so (a, b) becomes (x, y).
             field(t, "b")->SetName(QStringLiteral("y"));
             field(t, "a")->SetName(QStringLiteral("x"));
             field(t, "c")->SetName(QStringLiteral("z"));
         },
         "(x INT, y VARCHAR(10), z INT, d INT, UNIQUE KEY u (x, y) USING HASH, UNIQUE KEY v (z) USING HASH)"},
        {"a column added",
         [](TMyTable *t) {
             // No size is set, and the column must still come out like a plain INT.
             TMyField *e = t->Fields()->Add();
             e->SetName(QStringLiteral("e"));
             e->SetFieldType(myftInteger);
         },
         "(" + columns + ", e INT" + keys + ")"},
        {"a column dropped",
         [](TMyTable *t) { t->Fields()->DeleteItem(t->Fields()->IndexOfName(QStringLiteral("d")), true); },
         "(a INT, b VARCHAR(10), c INT" + keys + ")"},
    };
    // All the changes share one database, so the counter keeps the names apart: h0 and w0, then h1
    // and w1.
    int n = 0;
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        const QString name = QStringLiteral("h%1").arg(n), want = QStringLiteral("w%1").arg(n);
        ++n;
        // Each change starts from a fresh table with the same columns and keys, so no change
        // builds on another.
        db.exec("CREATE TABLE " + name + " (" + columns + keys + ")");
        db.exec("CREATE TABLE " + want + " " + change.want);
        TMyTable *table = Loaded(name);
        ASSERT_NE(table, nullptr);
        change.make(table);
        // Read before the commit, so that the statements can be shown with a refusal or a
        // mismatch.
        const QString sql = table->GetAlterSQL();
        try {
            table->Commit();
        } catch (const EDatabaseError &e) {
            ADD_FAILURE() << e.Message().toStdString() << "\n" << sql.toStdString();
            // The failure is already recorded, and the remaining changes can still be tried.
            continue;
        }
        // The name is replaced with its backticks, `h0` by `w0`, so that a longer name containing
        // it is left alone.
        EXPECT_EQ(CreateText(name).replace("`" + name + "`", "`" + want + "`"), CreateText(want)) << sql.toStdString();
        // A later change finds the renamed columns under their new names.
        table->SetComment(QStringLiteral("later"));
        table->Commit();
        // Two is the number of hash keys in the table, so a key lost or rebuilt as another type by
        // the second alteration shows up here.
        EXPECT_EQ(CreateText(name).count(QStringLiteral("USING HASH")), 2) << CreateText(name).toStdString();
    }
}
