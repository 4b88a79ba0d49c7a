/*
 * Checks how a script is cut into statements and how one statement's text is classified, with no
 * server connection opened. TMyParser::Parse takes a whole script and hands out its statements by
 * index, each carrying its position, line and cleaned text. TMyStatement can also be used alone:
 * SetText derives Kind and ObjectNames from the text, and GetMetaClass and ReturnsRows answer from
 * that result. Most tests walk a table of inputs and expected values, so a new rule usually needs
 * just a new row.
 */
#include "sql/MySQLParser.h"

#include <gtest/gtest.h>

namespace {

// Expected place of one statement in its script. Positions count characters from 1 and end is one
// past the last character that is not blank, so "select 1;" gives 1 and 9. A trailing comment
// still counts towards end, although it is missing from text.
struct Pos {
    qsizetype start, end;
    // Counted from 1, and a \r\n pair advances it once.
    int line;
    const char *text;
};

} // namespace

// A start is not always the first letter of the statement. Spaces, tabs and a bare \n are passed
// over, so "select 1; select 2" starts its second statement at 11. A \r\n after the delimiter is
// not: in "select 1;\r\nselect 2" the start is 10, the \r, while the line is already 2, that of
// the word.
TEST(MyParser, CutsAScriptIntoStatementsWithTheirPositions)
{
    const struct {
        const char *script;
        std::vector<Pos> statements;
    } cases[] = {
        {"", {}},
        {"  \r\n\t \r\n", {}},
        {"select 1;\r\nselect 2", {{1, 9, 1, "select 1"}, {10, 20, 2, "select 2"}}},
        // Statements keep the line of their first word: on the same line, or after blank and comment lines.
        {"select 1; select 2", {{1, 9, 1, "select 1"}, {11, 19, 1, "select 2"}}},
        {"select 1;\r\n\r\n-- note\r\n\tselect\r\n   2 ;\r\n", {{1, 9, 1, "select 1"}, {10, 36, 4, "select\r\n2"}}},
        {"\n\tselect 1", {{3, 11, 2, "select 1"}}},
        // ";" in literals and comments does not split; comments leave the text.
        {"select 'a;b', \"c;\" /* ; */ from t # ;\n; select `x;y`",
         {{1, 38, 1, "select 'a;b', \"c;\" from t"}, {41, 53, 2, "select `x;y`"}}},
        // Empty statements are skipped and the script goes on.
        {"select 1;;\n ;select 2;", {{1, 9, 1, "select 1"}, {14, 22, 2, "select 2"}}},
        {"/*!40101 SET NAMES utf8 */;", {{1, 27, 1, "/*!40101 SET NAMES utf8 */"}}},
        // A procedure between DELIMITER lines is one statement; the lines themselves are none.
        {"DELIMITER $$\r\nCREATE PROCEDURE p()\r\nBEGIN\r\n  SELECT 1;\r\nEND$$\r\nDELIMITER ;\r\nCALL p();",
         {{13, 60, 2, "CREATE PROCEDURE p()\r\nBEGIN\r\nSELECT 1;\r\nEND"}, {75, 85, 7, "CALL p()"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        TMyParser parser;
        parser.Parse(QString::fromUtf8(c.script));
        // Must be fatal: the loop below indexes the expected list by the parser's count, and a
        // longer result would read past its end.
        ASSERT_EQ(parser.Count(), int(c.statements.size()));
        for (int i = 0; i < parser.Count(); ++i) {
            SCOPED_TRACE(i);
            const TMyStatement *s = parser.Items(i);
            EXPECT_EQ(s->StartPos, c.statements[i].start);
            EXPECT_EQ(s->EndPos, c.statements[i].end);
            EXPECT_EQ(s->Line, c.statements[i].line);
            EXPECT_EQ(s->Text(), QString::fromUtf8(c.statements[i].text));
        }
        // An index just past the end or below zero gives a null pointer, so callers can probe a
        // neighbour without checking Count first.
        EXPECT_EQ(parser.Items(parser.Count()), nullptr);
        EXPECT_EQ(parser.Items(-1), nullptr);
    }
}

// Kind, names, metaclass and the rows flag are checked together because they vary independently.
// "select 1" has no names yet is still of class Table, "CONNECT d" has a name but class None, and
// COMMIT has class Database while BEGIN has None.
TEST(MyStatement, ClassifiesByTheFirstWordsAndNamesTheObjects)
{
    using MC = TMetaClass;
    // Several rows fix the limits of the matching. INSERT needs INTO and DELETE needs FROM,
    // otherwise the kind is skOther. A bracket directly before select is accepted, but "( select"
    // with a space is not. "settings" counts as skSet, since SET is matched without a word end,
    // whereas DEFINER_X is not taken for DEFINER. FLUSH TABLES WITH READ LOCK has its own kind
    // although it begins with all of FLUSH TABLES. A comma inside backquotes does not separate
    // names, so `a, b` is one table.
    const struct {
        const char *text;
        TStatementKind kind;
        QStringList names;
        MC meta;
        bool rows;
    } cases[] = {
        {"CREATE DATABASE d", skCreateDatabase, {"d"}, MC::Database, false},
        {"DROP DATABASE `my db`", skDropDatabase, {"my db"}, MC::Database, false},
        {"CREATE DATABASE IF NOT EXISTS `d` /*!40100 DEFAULT CHARACTER SET utf8mb4 */", skCreateDatabase, {"d"},
         MC::Database, false},
        {"drop database if exists d", skDropDatabase, {"d"}, MC::Database, false},
        {"use d", skUse, {"d"}, MC::Database, false},
        {"CREATE TABLE IF NOT EXISTS t (a INT)", skCreateTable, {"t"}, MC::Table, false},
        {"create table t(a int)", skCreateTable, {"t"}, MC::Table, false},
        {"CREATE TEMPORARY TABLE IF NOT EXISTS t (a INT)", skCreateTable, {"t"}, MC::Table, false},
        {"CREATE TEMPORARY TABLE t SELECT 1", skCreateTable, {"t"}, MC::Table, false},
        {"ALTER IGNORE TABLE t ADD b INT", skAlterTable, {"t"}, MC::Table, false},
        {"ALTER TABLE t ADD b INT", skAlterTable, {"t"}, MC::Table, false},
        {"DROP TABLE IF EXISTS a, b", skDropTable, {"a", "b"}, MC::Table, false},
        {"DROP TABLE `a`, `b`", skDropTable, {"a", "b"}, MC::Table, false},
        {"insert low_priority ignore into t(a,b) values (1,2)", skInsert, {"t"}, MC::Table, false},
        {"insert t values (1)", skOther, {}, MC::None, false},
        {"UPDATE t SET a = 1", skUpdate, {"t"}, MC::Table, false},
        {"select 1", skSelect, {}, MC::Table, true},
        {"select * from a, b WHERE x=1", skSelect, {"a", "b"}, MC::Table, true},
        {"  (select a from t", skSelect, {"t"}, MC::Table, true},
        {"( select a from t", skOther, {}, MC::None, false},
        {"SELECT *\r\n  FROM `db`.`t`\r\n WHERE 1", skSelect, {"db.t"}, MC::Table, true},
        {"desc t", skDescribe, {"t"}, MC::Table, true},
        {"DESCRIBE t", skDescribe, {"t"}, MC::Table, true},
        {"DELETE FROM `a``b` WHERE id = 1", skDelete, {"a`b"}, MC::Table, false},
        {"DELETE t", skOther, {}, MC::None, false},
        {"LOAD DATA LOCAL INFILE 'f' INTO TABLE t FIELDS TERMINATED BY ','", skLoadData, {"t"}, MC::Table, false},
        {"ANALYZE TABLE a, b", skAnalyzeTable, {"a", "b"}, MC::Table, true},
        {"CHECK TABLE t", skCheckTable, {"t"}, MC::Table, true},
        {"OPTIMIZE TABLE t", skOptimizeTable, {"t"}, MC::Table, true},
        {"REPAIR TABLE t QUICK", skRepairTable, {"t"}, MC::Table, true},
        {"BACKUP TABLE t TO '/x'", skBackupTable, {"t"}, MC::Table, true},
        {"RESTORE TABLE t FROM '/x'", skRestoreTable, {"t"}, MC::Table, true},
        {"LOCK TABLES t1 READ, t2 AS b WRITE, t3 WRITE", skLockTables, {"t1", "t2", "t3"}, MC::Table, false},
        {"LOCK TABLES t1 READ", skLockTables, {"t1"}, MC::Table, false},
        {"LOCK TABLES `a, b` READ LOCAL, c LOW_PRIORITY WRITE", skLockTables, {"a, b", "c"}, MC::Table, false},
        {"UNLOCK TABLES", skUnlockTables, {}, MC::None, false},
        {"BEGIN", skBegin, {}, MC::None, false},
        {"COMMIT", skCommit, {}, MC::Database, false},
        {"ROLLBACK", skRollback, {}, MC::Database, false},
        {"CONNECT d", skConnect, {"d"}, MC::None, false},
        {"DISCONNECT", skDisconnect, {}, MC::None, false},
        {"FLUSH HOSTS", skFlushHosts, {}, MC::None, false},
        {"FLUSH LOGS", skFlushLogs, {}, MC::None, false},
        {"FLUSH PRIVILEGES", skFlushPrivileges, {}, MC::None, false},
        {"FLUSH TABLES WITH READ LOCK", skFlushTablesWithReadLock, {}, MC::None, false},
        {"FLUSH TABLES", skFlushTables, {}, MC::None, false},
        {"FLUSH STATUS", skFlushStatus, {}, MC::None, false},
        {"SHOW TABLES", skShow, {}, MC::None, true},
        {"CREATE UNIQUE INDEX i ON t (a)", skCreateIndex, {"i"}, MC::Index, false},
        {"CREATE FULLTEXT INDEX i ON t (a)", skCreateIndex, {"i"}, MC::Index, false},
        {"CREATE INDEX `i x` ON t (a)", skCreateIndex, {"i x"}, MC::Index, false},
        {"DROP INDEX i ON t", skDropIndex, {"i"}, MC::Index, false},
        {"KILL 5", skKill, {}, MC::None, false},
        {"EXPLAIN SELECT 1", skExplain, {}, MC::None, true},
        {"set autocommit=0", skSet, {}, MC::None, false},
        {"settings", skSet, {}, MC::None, false},
        // A CREATE statement by what it creates, past OR REPLACE, ALGORITHM=, DEFINER= and SQL
        // SECURITY: a library's function names itself; the objects without a group name nothing.
        {"CREATE FUNCTION f RETURNS INT SONAME 'f.so'", skCreateFunction, {"f"}, MC::UDF, false},
        {"create or replace aggregate function `g h` returns real soname 'g.so'", skCreateFunction, {"g h"}, MC::UDF, false},
        {"CREATE FUNCTION IF NOT EXISTS h RETURNS STRING SONAME 'h.so'", skCreateFunction, {"h"}, MC::UDF, false},
        {"CREATE DEFINER=`root`@`localhost` FUNCTION `doubled`(x INT) RETURNS INT RETURN x * 2", skCreateStoredFunction,
         {}, MC::None, false},
        {"CREATE DEFINER = CURRENT_USER() AGGREGATE FUNCTION agg (x INT) RETURNS INT BEGIN RETURN 1; END",
         skCreateStoredFunction, {}, MC::None, false},
        {"CREATE ALGORITHM=UNDEFINED DEFINER=`root`@`localhost` SQL SECURITY DEFINER VIEW `v` AS select 1 AS `x`",
         skCreateView, {}, MC::None, false},
        {"CREATE OR REPLACE ALGORITHM = MERGE DEFINER = 'a b'@'%' SQL SECURITY INVOKER VIEW v AS SELECT 1", skCreateView,
         {}, MC::None, false},
        {"CREATE VIEW v AS SELECT 1", skCreateView, {}, MC::None, false},
        {"CREATE DEFINER=`u``x`@`%` PROCEDURE `p`() BEGIN SELECT 1; END", skCreateProcedure, {}, MC::None, false},
        {"CREATE DEFINER=u@h TRIGGER t_ins BEFORE INSERT ON t FOR EACH ROW SET NEW.a = 1", skCreateTrigger, {}, MC::None,
         false},
        {"CREATE DEFINER=`u`@`%` EVENT `e` ON SCHEDULE EVERY 1 DAY DO SELECT 1", skCreateEvent, {}, MC::None, false},
        {"CREATE OR REPLACE TABLE t (a INT)", skCreateTable, {"t"}, MC::Table, false},
        {"CREATE DEFINER_X TABLE t (a INT)", skOther, {}, MC::None, false},
    };
    // Each row gets a fresh statement, so no kind or name can carry over from the row before. The
    // checks are not fatal, so one run reports every mismatch.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TMyStatement s;
        s.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(s.Kind, c.kind);
        EXPECT_EQ(s.ObjectNames, c.names);
        EXPECT_EQ(s.GetMetaClass(), c.meta);
        EXPECT_EQ(s.ReturnsRows(), c.rows);
    }
    // No text is set here: the metaclass follows from Kind alone, so code that assigns Kind
    // directly gets a matching class.
    TMyStatement udf;
    udf.Kind = skDropFunction;
    EXPECT_EQ(udf.GetMetaClass(), MC::UDF);
}

// ExtractObjectNames is static and works on what follows the keywords, without needing a statement
// or its kind.
TEST(MyStatement, ExtractsTheNamesAtTheStartOfTheRest)
{
    // The list goes on only while a comma directly follows a name. "t1, t2 WHERE x=1" gives two
    // names, but "a , b" stops after a because of the space before the comma. Quotes are removed,
    // a doubled backquote becomes one and a dot joins the parts, so `x``y`.z turns into x`y.z.
    // Empty input gives an empty list.
    const struct {
        const char *rest;
        QStringList names;
    } cases[] = {
        {"t1, t2 WHERE x=1", {"t1", "t2"}},
        {"`order` (id INT)", {"order"}},
        {"t(a,b) VALUES (1,2)", {"t"}},
        {"  a,b,c;", {"a", "b", "c"}},
        {"a , b", {"a"}},
        {"db.t SET x = 1", {"db.t"}},
        {"\"q t\", `x``y`.z", {"q t", "x`y.z"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TMyStatement::ExtractObjectNames(QString::fromUtf8(c.rest)), c.names) << c.rest;
}

// Setting equal text again must leave the statement as it is, so a Kind assigned by hand survives
// until the text really differs.
TEST(MyStatement, ClassifiesOnlyWhenTheTextChanges)
{
    TMyStatement s;
    EXPECT_TRUE(s.IsEmpty());
    s.SetText(QStringLiteral("SELECT * FROM t"));
    ASSERT_EQ(s.Kind, skSelect);
    // A deliberately wrong kind serves as a marker: if the equal text below were classified again,
    // it would return to skSelect.
    s.Kind = skOther;
    s.SetText(QStringLiteral("SELECT * FROM t"));
    EXPECT_EQ(s.Kind, skOther);
    s.SetText(QStringLiteral("DROP TABLE t"));
    EXPECT_EQ(s.Kind, skDropTable);
    EXPECT_FALSE(s.IsEmpty());
    // Text of blanks alone counts as empty. It is still a change, so the kind falls back to
    // skOther and the name t left by DROP TABLE is cleared.
    s.SetText(QStringLiteral(" \t\r\n"));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Kind, skOther);
    EXPECT_TRUE(s.ObjectNames.isEmpty());

    // The source has a kind and text of its own, so the checks after AssignPosition show that only
    // StartPos, EndPos and Line are copied. The numbers fit the text: 4 plus the 11 characters of
    // SHOW TABLES is 15.
    TMyStatement source;
    source.SetText(QStringLiteral("SHOW TABLES"));
    source.StartPos = 4;
    source.EndPos = 15;
    source.Line = 2;
    s.AssignPosition(source);
    EXPECT_EQ(s.StartPos, 4);
    EXPECT_EQ(s.EndPos, 15);
    EXPECT_EQ(s.Line, 2);
    EXPECT_EQ(s.Kind, skOther);
    EXPECT_TRUE(s.IsEmpty());
}

// The search begins after the given index and leaves out the statement at the index itself. SHOW
// TABLES sits at 1, so -1 and 0 find it while 1 does not. The last index and one beyond the end, 3
// and 7, give false.
TEST(MyParser, TellsWhetherALaterStatementGivesRows)
{
    TMyParser parser;
    parser.Parse(QStringLiteral("INSERT INTO t VALUES (1); SHOW TABLES; UPDATE t SET a = 2; DELETE FROM t"));
    ASSERT_EQ(parser.Count(), 4);
    EXPECT_TRUE(parser.HasLaterResultStatement(-1));
    EXPECT_TRUE(parser.HasLaterResultStatement(0));
    EXPECT_FALSE(parser.HasLaterResultStatement(1));
    EXPECT_FALSE(parser.HasLaterResultStatement(3));
    EXPECT_FALSE(parser.HasLaterResultStatement(7));
}
