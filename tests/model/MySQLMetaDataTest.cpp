#include "tests/model/MySQLSchemaFixtures.h"

#include "model/MySQLHelpers.h"
#include "platform/db/Db.h"
#include "tests/support/ClientScript.h"
#include "tests/support/DbTestSupport.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <gtest/gtest.h>

using tidewell::test::TestDatabase;

namespace {

// A registration of the fixture's database, connected, with an extractor on it.
class Extractor : public ServerSchemaTest
{
protected:
    void SetUp() override
    {
        ServerSchemaTest::SetUp();
        meta.Database = database;
    }

    QString Script()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        meta.WriteScript(&buffer);
        return QString::fromUtf8(buffer.data());
    }

    // Chained keys a -> b -> c, a table referring to itself and two tables referring to each other.
    void CreateKeyedTables()
    {
        db.exec("CREATE TABLE c (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB");
        db.exec("CREATE TABLE b (id INT PRIMARY KEY, c_id INT, FOREIGN KEY (c_id) REFERENCES c (id)) ENGINE=InnoDB");
        db.exec("CREATE TABLE a (id INT PRIMARY KEY, b_id INT, FOREIGN KEY (b_id) REFERENCES b (id)) ENGINE=InnoDB");
        db.exec("CREATE TABLE tree (id INT PRIMARY KEY, parent INT, FOREIGN KEY (parent) REFERENCES tree (id)) "
                "ENGINE=InnoDB");
        db.exec("CREATE TABLE x (id INT PRIMARY KEY, y_id INT) ENGINE=InnoDB");
        db.exec("CREATE TABLE y (id INT PRIMARY KEY, x_id INT, FOREIGN KEY (x_id) REFERENCES x (id)) ENGINE=InnoDB");
        db.exec("ALTER TABLE x ADD FOREIGN KEY (y_id) REFERENCES y (id)");
        db.exec("INSERT INTO c VALUES (1, 'c1'), (2, 'c2')");
        db.exec("INSERT INTO b VALUES (10, 1), (20, 2)");
        db.exec("INSERT INTO a VALUES (100, 10), (200, NULL)");
        // Row 2 refers to row 3, which comes after it in key order.
        db.exec("INSERT INTO tree VALUES (1, NULL), (3, 1)");
        db.exec("INSERT INTO tree VALUES (2, 3)");
        db.exec("INSERT INTO x VALUES (1, NULL)");
        db.exec("INSERT INTO y VALUES (1, 1)");
        db.exec("UPDATE x SET y_id = 1");
    }

    void AddData(const QStringList &tables)
    {
        for (const QString &name : tables)
            meta.DataTables().Add()->TableName = name;
    }

    TMyMetaData meta;
};

// "C:name" for each CREATE TABLE, "I:name" for each INSERT, in script order.
QStringList Outline(const QString &script)
{
    static const QRegularExpression re(QStringLiteral("^(CREATE TABLE|INSERT INTO) `([^`]*)`"),
                                       QRegularExpression::MultilineOption);
    QStringList out;
    for (auto it = re.globalMatch(script); it.hasNext();) {
        const auto m = it.next();
        out << (m.captured(1).startsWith(QLatin1Char('C')) ? QStringLiteral("C:") : QStringLiteral("I:")) + m.captured(2);
    }
    return out;
}

// The first column of each row in the INSERT statements, in order.
QStringList FirstValues(const QString &script)
{
    static const QRegularExpression re(QStringLiteral("\r\n  \\(([^,)]*)"));
    QStringList out;
    for (auto it = re.globalMatch(script); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QStringList Comments(const QString &script)
{
    static const QRegularExpression re(QStringLiteral("^# (.+)\r$"), QRegularExpression::MultilineOption);
    QStringList out;
    for (auto it = re.globalMatch(script); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QStringList Range(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

// A session on the test server with the given database selected.
struct ServerSession {
    explicit ServerSession(const QString &database)
    {
        tidewell::test::ConfigureConnection(connection, database);
        connection.Connect();
    }
    QStringList Row(const QString &sql)
    {
        DbQuery q(&connection.Session());
        q.Open(sql);
        QStringList out;
        for (int i = 0; !q.Eof() && i < q.FieldCount(); ++i)
            out << (q.IsNull(i) ? QStringLiteral("<NULL>") : q.AsString(i));
        return out;
    }
    DbConnection connection;
};

} // namespace

TEST_F(Extractor, TablesComeAfterTheTablesTheyReferTo)
{
    CreateKeyedTables();
    meta.Comments = false;
    const struct {
        QStringList chosen;
        QStringList written;
    } cases[] = {
        {{"a", "b", "c"}, {"c", "b", "a"}},
        {{"a", "c"}, {"c", "a"}}, // b sets the order but is not written
        {{"tree"}, {"tree"}},
        {{"x", "y"}, {"y", "x"}}, // a cycle ends with the first name taken
        {{"y", "x"}, {"x", "y"}},
        {{"nosuch", "tree", "a"}, {"tree", "a"}},
    };
    for (const auto &c : cases) {
        meta.TableNames().SetList(c.chosen);
        QStringList creates;
        for (const QString &entry : Outline(Script()))
            creates << entry.mid(2);
        EXPECT_EQ(creates, c.written) << c.chosen.join(',').toStdString();
    }
    // The list itself is put in order; a name of no table keeps its place.
    EXPECT_EQ(meta.TableNames().List(), (QStringList{"nosuch", "tree", "a"}));

    // Rows follow their definitions, or all definitions, in the same order.
    meta.TableNames().SetList({"a", "b", "c", "tree"});
    AddData({"a", "c", "tree"});
    meta.DataAfterDefinition = true;
    EXPECT_EQ(Outline(Script()), (QStringList{"C:c", "I:c", "C:b", "C:a", "I:a", "C:tree", "I:tree"}));
    meta.DataAfterDefinition = false;
    meta.TableNames().SetList({"tree"});
    EXPECT_EQ(Outline(Script()), (QStringList{"C:tree", "I:c", "I:a", "I:tree"}));
}

namespace {

// Every byte value once, as a hexadecimal literal.
QString AllBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return QStringLiteral("X'") + QString::fromLatin1(bytes.toHex()) + QLatin1Char('\'');
}

// Per base table of the database: name, row count and checksum.
QStringList Checksums(ServerSession &server, const QString &database, const QStringList &tables)
{
    QStringList out;
    for (const QString &table : tables) {
        const QString name = DbQuoteIdentifier(database) + QLatin1Char('.') + DbQuoteIdentifier(table);
        out << table + QLatin1Char('|') + server.Row(QStringLiteral("SELECT COUNT(*) FROM ") + name).value(0)
                   + QLatin1Char('|') + server.Row(QStringLiteral("CHECKSUM TABLE ") + name).value(1);
    }
    return out;
}

// Runs Script with the command-line client of the test server (RunClientScript), Arguments after
// the account; the client's error output, empty when it succeeded.
QString RunClient(const QString &Script, const QStringList &Arguments = {})
{
    QTemporaryFile file;
    if (!file.open() || file.write(Script.toUtf8()) < 0 || !file.flush())
        return QStringLiteral("the script could not be written");
    return tidewell::test::RunClientScript(file.fileName(), Arguments);
}

} // namespace

TEST_F(Extractor, AScriptLoadedIntoAFreshDatabaseGivesTheSameRows)
{
    CreateKeyedTables();
    // Values that only survive when escaped by the session or written as bytes; a 0 in an
    // AUTO_INCREMENT column; a generated and an invisible column; a table without a key.
    db.exec(QStringLiteral(
        "CREATE TABLE vals (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, t TEXT, v VARCHAR(100) CHARACTER SET latin1,"
        " bin BLOB, vb VARBINARY(300), d DATE, dt DATETIME(6), ts TIMESTAMP NULL, tm TIME, num DECIMAL(30,10),"
        " f DOUBLE, fl FLOAT, bits BIT(10), e ENUM('a','b''q'), s SET('x','y'), j JSON,"
        " g VARCHAR(200) AS (CONCAT(id, '-', v)) VIRTUAL, hidden INT INVISIBLE, p POINT NULL) ENGINE=InnoDB"));
    db.exec("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_AUTO_VALUE_ON_ZERO')");
    db.exec("INSERT INTO vals (id) VALUES (0)");
    db.exec(QStringLiteral(
                "INSERT INTO vals (id, t, v, bin, vb, d, dt, ts, tm, num, f, fl, bits, e, s, j, hidden, p) VALUES "
                "(1, CONCAT('it''s \"q\" \\\\ back', CHAR(0), CHAR(26), '\\r\\n', X'F09F9880'), 'Gr\u00fc\u00dfe', %1,"
                " X'00FF275C22', '2024-02-29', '2024-02-29 23:59:59.123456', '2030-01-01 00:00:00', '-838:59:59',"
                " '-12345678901234567890.0123456789', 1.7976931348623157e308, 3.14, b'1010101010', 'b''q', 'x,y',"
                " '{\"k\": [1, \"a\\\\\"b\"]}', 7, POINT(1, 2)),"
                "(2, '', '', '', '', '0000-00-00', NULL, NULL, '00:00:00', 0, -2.5e-300, 0, b'0', 'a', '', '[]', NULL, NULL)")
                .arg(AllBytes()));
    db.exec("CREATE TABLE nokey (k INT, w VARCHAR(10))");
    db.exec("INSERT INTO nokey VALUES (1, 'a'), (1, 'a'), (NULL, NULL)");
    db.exec("CREATE TABLE `odd``na\nme's` (id INT PRIMARY KEY)");
    db.exec("INSERT INTO `odd``na\nme's` VALUES (5)");
    db.exec("CREATE VIEW the_view AS SELECT * FROM c");

    const QStringList tables = db.column("SHOW FULL TABLES WHERE Table_type = 'BASE TABLE'");
    ASSERT_EQ(tables.size(), 9);
    meta.TableNames().SetList(db.column("SHOW TABLES"));
    AddData(db.column("SHOW TABLES"));
    meta.BlockSize = 2;
    meta.DisableForeignKeyChecks = true;
    meta.DropObjects = true;
    meta.AddCommit = true;
    const QString script = Script();
    EXPECT_FALSE(meta.Aborted);
    EXPECT_TRUE(script.startsWith("SET @saved_foreign_key_checks=@@FOREIGN_KEY_CHECKS;\r\nSET FOREIGN_KEY_CHECKS=0;\r\n"));
    EXPECT_FALSE(script.contains("the_view")) << "a view has neither definition nor rows here";
    EXPECT_TRUE(script.contains("INSERT INTO `vals` (`id`, `t`, `v`, `bin`, `vb`, `d`, `dt`, `ts`, `tm`, `num`, `f`, "
                                "`fl`, `bits`, `e`, `s`, `j`, `hidden`, `p`) VALUES "));

    ServerSession server{QString()};
    TestDatabase copy;
    {
        // A session whose settings differ from the script's gets them back at its end.
        ServerSession target(copy.name());
        target.Row("SET NAMES latin1");
        target.Row("SET SESSION sql_mode = 'STRICT_ALL_TABLES'");
        DbScript runner(&target.connection.Session());
        runner.SetScript(script);
        ASSERT_NO_THROW(runner.Execute());
        EXPECT_EQ(target.Row("SELECT @@FOREIGN_KEY_CHECKS, @@character_set_client, @@sql_mode"),
                  (QStringList{"1", "latin1", "STRICT_ALL_TABLES"}));
    }
    const QStringList original = Checksums(server, db.name(), tables);
    for (const QString &entry : original)
        ASSERT_FALSE(entry.endsWith(QLatin1Char('|'))) << entry.toStdString();
    EXPECT_EQ(Checksums(server, copy.name(), tables), original);
    EXPECT_EQ(server.Row(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1'")
                             .arg(copy.name())),
              QStringList{"9"});

    // The command-line client reads the script the same way.
    TestDatabase second;
    ASSERT_EQ(RunClient(script, {second.name()}), QString());
    EXPECT_EQ(Checksums(server, second.name(), tables), original);
}

// A script that creates its database without dropping it runs again over the database it made
// (or any that stands there): CREATE DATABASE IF NOT EXISTS, each object dropped before it is
// made. With DROP DATABASE the plain CREATE stays.
TEST_F(Extractor, AScriptThatKeepsItsDatabaseRunsTwiceOverIt)
{
    CreateKeyedTables();
    db.exec("CREATE TABLE log (n INT AUTO_INCREMENT PRIMARY KEY, what VARCHAR(40))");
    db.exec("INSERT INTO log (what) VALUES ('first')");
    db.exec("CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC RETURN x * 2");
    db.exec("CREATE PROCEDURE note_it(IN w VARCHAR(40)) INSERT INTO log (what) VALUES (w)");
    db.exec("CREATE VIEW doubled AS SELECT id, twice(id) AS d FROM c");
    db.exec("CREATE TRIGGER c_ins AFTER INSERT ON c FOR EACH ROW INSERT INTO log (what) VALUES (NEW.name)");
    db.exec("CREATE EVENT tidy ON SCHEDULE EVERY 1 DAY STARTS '2031-01-01 00:00:00' DISABLE DO DELETE FROM log");
    const QStringList tables = db.column("SHOW FULL TABLES WHERE Table_type = 'BASE TABLE'");
    meta.TableNames().SetList(tables);
    AddData(tables);
    meta.DatabaseObjects = TMyMetaData::TObjects::Write;
    meta.CreateDatabase = true;
    meta.UseDatabase = true;
    meta.DropObjects = true;
    meta.DisableForeignKeyChecks = true;
    meta.DataAfterDefinition = true;
    const QString script = Script();
    EXPECT_TRUE(meta.LeftOut().isEmpty());
    const QString charset = db.scalar(QStringLiteral("SELECT CONCAT('DEFAULT CHARACTER SET ', DEFAULT_CHARACTER_SET_NAME, "
                                                     "' COLLATE ', DEFAULT_COLLATION_NAME) FROM information_schema.SCHEMATA "
                                                     "WHERE SCHEMA_NAME = DATABASE()"));
    EXPECT_TRUE(script.contains(QStringLiteral("\r\n\r\nCREATE DATABASE IF NOT EXISTS %1 /*!40100 %2 */;\r\n\r\nUSE %1;")
                                    .arg(DbQuoteIdentifier(db.name()), charset)))
        << script.left(600).toStdString();
    EXPECT_FALSE(script.contains(QStringLiteral("DROP DATABASE")));

    const QStringList definitions = tidewell::test::ObjectDefinitions(db);
    const QStringList checksums = tidewell::test::TableChecksums(db);
    ASSERT_FALSE(checksums.isEmpty());
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        // Over the database as it stands, by a client that stops at the first error.
        ASSERT_EQ(RunClient(script), QString());
        EXPECT_EQ(tidewell::test::ObjectDefinitions(db), definitions);
        EXPECT_EQ(tidewell::test::TableChecksums(db), checksums);
    }
    EXPECT_EQ(db.rows("SELECT * FROM doubled ORDER BY id"), (QStringList{"1|2", "2|4"}));

    // With DROP DATABASE first the database is made afresh: the plain statement.
    meta.DropDatabase = true;
    EXPECT_TRUE(Script().contains(QStringLiteral("DROP DATABASE IF EXISTS %1;\r\n\r\nCREATE DATABASE %1 /*!40100 ")
                                      .arg(DbQuoteIdentifier(db.name()))));
}

TEST_F(Extractor, RowsComeInBlocksOfTheChosenRange)
{
    // Inserted out of key order into tables that keep insertion order, so that only an ordered read
    // gives ascending keys.
    db.exec("CREATE TABLE nums (id INT PRIMARY KEY, w VARCHAR(5)) ENGINE=MyISAM");
    db.exec("INSERT INTO nums SELECT seq, 'w' FROM seq_40_to_21");
    db.exec("INSERT INTO nums SELECT seq, 'w' FROM seq_1_to_20");
    db.exec("CREATE TABLE keyed (code CHAR(2) NOT NULL, n INT, UNIQUE KEY (code)) ENGINE=MyISAM");
    db.exec("INSERT INTO keyed VALUES ('zz', 1), ('aa', 2), ('mm', 3)");
    db.exec("CREATE TABLE empty (id INT PRIMARY KEY)");

    const struct {
        int offset, rowCount, blockSize;
        QStringList comments;
        QStringList ids;
    } cases[] = {
        {10, 25, 10,
         {"Data for the `nums` table  (LIMIT 10,10)", "Data for the `nums` table  (LIMIT 20,10)",
          "Data for the `nums` table  (LIMIT 30,10)"},
         Range(11, 35)},
        {0, 0, 0, {"Data for the `nums` table"}, Range(1, 40)}, // 0: every row in one statement
        {35, 0, 3, {"Data for the `nums` table  (LIMIT 35,3)", "Data for the `nums` table  (LIMIT 38,3)"}, Range(36, 40)},
        {5, 2, 0, {"Data for the `nums` table  (LIMIT 5,2)"}, Range(6, 7)},
        {40, 0, 10, {}, {}},
    };
    for (const auto &c : cases) {
        meta.DataTables().Clear();
        TMyDataTable *item = meta.DataTables().Add();
        item->TableName = QStringLiteral("nums");
        item->Offset = c.offset;
        item->RowCount = c.rowCount;
        meta.BlockSize = c.blockSize;
        const QString script = Script();
        const QString label = QStringLiteral("offset %1 rows %2 block %3").arg(c.offset).arg(c.rowCount).arg(c.blockSize);
        EXPECT_EQ(Comments(script), c.comments) << label.toStdString();
        EXPECT_EQ(FirstValues(script), c.ids) << label.toStdString();
        EXPECT_EQ(script.count(QStringLiteral("INSERT INTO `nums` (`id`, `w`) VALUES ")), c.comments.size());
    }

    // Chosen columns; a unique key over NOT NULL columns orders the rows; an empty table gives
    // nothing, not even its comment.
    meta.DataTables().Clear();
    meta.BlockSize = 500;
    TMyDataTable *item = meta.DataTables().Add();
    item->TableName = QStringLiteral("keyed");
    item->Columns().SetList({"n", "code"});
    meta.DataTables().Add()->TableName = QStringLiteral("empty");
    const QString script = Script();
    EXPECT_TRUE(script.contains(QStringLiteral("INSERT INTO `keyed` (`n`, `code`) VALUES \r\n  (2,'aa'),\r\n  (3,'mm'),"
                                               "\r\n  (1,'zz');\r\n\r\n")))
        << script.toStdString();
    EXPECT_FALSE(script.contains(QStringLiteral("empty")));
}

TEST_F(Extractor, NamesMapFunctionsAndOptionsShapeTheScript)
{
    db.exec("CREATE TABLE src (id INT PRIMARY KEY)");
    db.exec("INSERT INTO src VALUES (1)");
    FunctionRows functions(db);
    const QString fn = functions.Add(QStringLiteral("_fn"), 2, "lib.so", "function");
    meta.TableNames().SetList({"src"});
    meta.UDFNames().SetList({"nosuch_fn", fn});
    meta.NameMap().SetList({"other=x", "SRC=dst"});
    AddData({"src"});
    meta.DataAfterDefinition = true;
    meta.CreateDatabase = true;
    meta.DropDatabase = true;
    meta.UseDatabase = true;
    meta.DropObjects = true;
    meta.AddCommit = true;
    QStringList progress;
    meta.OnProgress = [&](TMyMetaData *sender, const QString &name, bool &) {
        EXPECT_EQ(sender, &meta);
        progress << name;
    };
    const QString dbName = DbQuoteIdentifier(db.name());
    // The database's own defaults, as the server holds them.
    const QString charset = db.scalar(QStringLiteral("SELECT CONCAT('DEFAULT CHARACTER SET ', DEFAULT_CHARACTER_SET_NAME, "
                                                     "' COLLATE ', DEFAULT_COLLATION_NAME) FROM information_schema.SCHEMATA "
                                                     "WHERE SCHEMA_NAME = DATABASE()"));
    ASSERT_FALSE(charset.isEmpty());
    const QString expected =
        QStringLiteral("SET @saved_character_set_client=@@CHARACTER_SET_CLIENT, "
                       "@saved_character_set_results=@@CHARACTER_SET_RESULTS, "
                       "@saved_collation_connection=@@COLLATION_CONNECTION, @saved_sql_mode=@@SQL_MODE;\r\n"
                       "SET NAMES utf8mb4;\r\nSET SQL_MODE='NO_AUTO_VALUE_ON_ZERO';\r\n\r\n"
                       "DROP DATABASE IF EXISTS %1;\r\n\r\nCREATE DATABASE %1 /*!40100 %3 */;\r\n\r\nUSE %1;\r\n\r\n"
                       "#\r\n# Structure for the `dst` table : \r\n#\r\n\r\n"
                       "DROP TABLE IF EXISTS `dst`;\r\n\r\n"
                       "CREATE TABLE `dst` (\r\n  `id` int(11) NOT NULL,\r\n  PRIMARY KEY (`id`)\r\n) ENGINE=InnoDB "
                       "DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;\r\n\r\n"
                       "#\r\n# Data for the `dst` table\r\n#\r\n\r\n"
                       "INSERT INTO `dst` (`id`) VALUES \r\n  (1);\r\n\r\nCOMMIT;\r\n\r\n"
                       "#\r\n# Definition for the `%2` function : \r\n#\r\n\r\n"
                       "DROP FUNCTION IF EXISTS `%2`;\r\n\r\n"
                       "CREATE FUNCTION `%2` RETURNS INTEGER SONAME 'lib.so';\r\n\r\n"
                       "SET SQL_MODE=@saved_sql_mode;\r\n"
                       "SET CHARACTER_SET_CLIENT=@saved_character_set_client, "
                       "CHARACTER_SET_RESULTS=@saved_character_set_results, "
                       "COLLATION_CONNECTION=@saved_collation_connection;\r\n")
            .arg(dbName, fn, charset);
    EXPECT_EQ(Script(), expected);
    EXPECT_EQ(progress, (QStringList{"src", fn}));

    // Structure only, without comments, as the copy and diagram commands ask for it; a database
    // that is not connected is connected for the run.
    database->Disconnect();
    TStringList lines;
    TMyMetaData plain;
    plain.Database = database;
    plain.Comments = false;
    plain.TableNames().SetList({"src"});
    plain.GetScript(&lines);
    EXPECT_EQ(lines.List(), (QStringList{"CREATE TABLE `src` (", "  `id` int(11) NOT NULL,", "  PRIMARY KEY (`id`)",
                                         ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;", ""}));
    EXPECT_FALSE(database->GetConnected());
}

TEST_F(Extractor, AnAbortEndsTheRunAndDropsTheBlockInHand)
{
    db.exec("CREATE TABLE p (id INT PRIMARY KEY)");
    db.exec("INSERT INTO p SELECT seq FROM seq_1_to_7");
    db.exec("CREATE TABLE q (id INT PRIMARY KEY)");
    db.exec("INSERT INTO q VALUES (1)");
    meta.TableNames().SetList({"p", "q"});
    AddData({"p", "q"});
    meta.DisableForeignKeyChecks = true;
    meta.Comments = false;

    // Rows: blocks 1-2 and 3-4 are written, the block of row 5 is not, nor anything after it; the
    // session settings still come back.
    struct Case {
        int blockSize;
        QStringList ids;
    };
    for (const Case &c : {Case{2, Range(1, 4)}, Case{0, {}}}) {
        meta.BlockSize = c.blockSize;
        QList<qint64> rows;
        meta.OnDataProgress = [&](TMyMetaData *, const QString &table, qint64 rowNo, bool &abort) {
            EXPECT_EQ(table, "p");
            rows << rowNo;
            abort = rowNo == 5;
        };
        const QString script = Script();
        EXPECT_TRUE(meta.Aborted);
        EXPECT_EQ(rows, (QList<qint64>{1, 2, 3, 4, 5}));
        EXPECT_EQ(FirstValues(script), c.ids) << c.blockSize;
        EXPECT_EQ(Outline(script), (QStringList{"C:p", "C:q"}) + QStringList(c.ids.size() / 2, QStringLiteral("I:p")));
        EXPECT_TRUE(script.endsWith(QStringLiteral("SET FOREIGN_KEY_CHECKS=@saved_foreign_key_checks;\r\n")));
    }

    // Before the second table: the first one stays written, the run resets Aborted first.
    meta.OnDataProgress = nullptr;
    meta.OnProgress = [](TMyMetaData *, const QString &name, bool &abort) { abort = name == "q"; };
    const QString script = Script();
    EXPECT_TRUE(meta.Aborted);
    EXPECT_EQ(Outline(script), QStringList{"C:p"});
}

TEST_F(Extractor, EventHandlersFindTheStatementsBeforeThemInTheStream)
{
    // What a transfer relies on: it runs the stream's statements from its handlers.
    db.exec("CREATE TABLE p (id INT PRIMARY KEY)");
    db.exec("INSERT INTO p SELECT seq FROM seq_1_to_3");
    db.exec("CREATE TABLE q (id INT PRIMARY KEY)");
    meta.TableNames().SetList({"p", "q"});
    AddData({"p"});
    meta.DataAfterDefinition = true;
    meta.Comments = false;
    meta.BlockSize = 2;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QStringList seen;
    meta.OnProgress = [&](TMyMetaData *, const QString &name, bool &) {
        seen << name + QLatin1Char(':') + Outline(QString::fromUtf8(buffer.data())).join(QLatin1Char(','));
    };
    meta.OnDataProgress = [&](TMyMetaData *, const QString &, qint64 rowNo, bool &) {
        const QString text = QString::fromUtf8(buffer.data());
        seen << QString::number(rowNo) + QLatin1Char(':') + FirstValues(text).join(QLatin1Char(','));
        EXPECT_TRUE(text.endsWith(QStringLiteral(";\r\n\r\n"))) << "only whole statements";
    };
    meta.WriteScript(&buffer);
    EXPECT_EQ(seen, (QStringList{"p:", "1:", "2:", "3:1,2", "q:C:p,I:p,I:p"}));
}

namespace {

// The kind and name of each object definition of a script, in script order ("VIEW:v", "INSERT:t").
QStringList ObjectOutline(const QString &script)
{
    static const QRegularExpression re(
        QStringLiteral("^(?:CREATE TABLE `([^`]*)`|INSERT INTO `([^`]*)`|CREATE .*?\\b(VIEW|PROCEDURE|FUNCTION|TRIGGER|EVENT) "
                       "`?([^`( ]*)`?)"),
        QRegularExpression::MultilineOption);
    QStringList out;
    for (auto it = re.globalMatch(script); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty())
            out << QStringLiteral("TABLE:") + m.captured(1);
        else if (!m.captured(2).isEmpty())
            out << QStringLiteral("INSERT:") + m.captured(2);
        else
            out << m.captured(3) + QLatin1Char(':') + m.captured(4);
    }
    out.removeDuplicates();
    return out;
}

} // namespace

// A database with views on views, routines whose bodies hold ";" (one also ";;"), a function made
// under another SQL mode, a trigger and an event: the script makes each after what it needs, and
// run into a database of another name gives the same objects, which work.
TEST_F(Extractor, ViewsRoutinesTriggersAndEventsComeInAnOrderThatLoads)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, v INT)");
    db.exec("CREATE TABLE log (n INT AUTO_INCREMENT PRIMARY KEY, what VARCHAR(40))");
    db.exec("INSERT INTO t VALUES (0, 0), (1, 10), (2, 20)");
    // Named so that the listing's order is wrong: a_top reads m_mid, which reads z_base; a column
    // named like a view (after AS) and a table alias qualified like one set no order.
    db.exec("CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC BEGIN DECLARE y INT; SET y = x * 2; RETURN y; END");
    db.exec("CREATE VIEW z_base AS SELECT id, v AS a_top FROM t WHERE v > 5");
    db.exec("CREATE VIEW m_mid AS SELECT id, a_top FROM z_base");
    db.exec("CREATE VIEW a_top AS SELECT m_mid.id, twice(m_mid.a_top) AS doubled FROM m_mid");
    db.exec("CREATE PROCEDURE note_it(IN w VARCHAR(40)) BEGIN INSERT INTO log (what) VALUES (CONCAT(w, ';;')); "
            "INSERT INTO log (what) VALUES ('second;'); END");
    db.exec("SET SESSION sql_mode = 'PIPES_AS_CONCAT'");
    db.exec("CREATE FUNCTION joined() RETURNS VARCHAR(10) DETERMINISTIC RETURN 'a' || 'b'");
    db.exec("SET SESSION sql_mode = DEFAULT");
    db.exec("CREATE TRIGGER t_ins BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.v = NEW.v + 1; "
            "INSERT INTO log (what) VALUES ('t;'); END");
    db.exec("CREATE EVENT tidy ON SCHEDULE EVERY 1 DAY STARTS '2031-01-01 00:00:00' DISABLE DO "
            "BEGIN DELETE FROM log WHERE n < 0; DELETE FROM log WHERE n < -1; END");

    meta.TableNames().SetList({"t", "log"});
    AddData({"t", "log"});
    meta.DatabaseObjects = TMyMetaData::TObjects::Write;
    meta.DropObjects = true;
    meta.DisableForeignKeyChecks = true;
    QStringList progress;
    meta.OnProgress = [&](TMyMetaData *sender, const QString &name, bool &) {
        progress << ObjectKindKeyword(sender->ProgressObject().Kind) + QLatin1Char(':') + name;
    };
    for (const bool afterDefinition : {false, true}) {
        SCOPED_TRACE(afterDefinition ? "rows after each definition" : "rows after the definitions");
        meta.DataAfterDefinition = afterDefinition;
        progress.clear();
        const QString script = Script();
        EXPECT_TRUE(meta.LeftOut().isEmpty());
        // The log has no rows, so no INSERT.
        const QStringList tables = afterDefinition ? QStringList{"TABLE:t", "INSERT:t", "TRIGGER:t_ins", "TABLE:log"}
                                                   : QStringList{"TABLE:t", "TABLE:log"};
        const QStringList routines{"FUNCTION:joined", "FUNCTION:twice", "PROCEDURE:note_it",
                                   "VIEW:z_base", "VIEW:m_mid", "VIEW:a_top"};
        const QStringList rest = afterDefinition ? QStringList{"EVENT:tidy"}
                                                 : QStringList{"INSERT:t", "TRIGGER:t_ins", "EVENT:tidy"};
        EXPECT_EQ(ObjectOutline(script), tables + routines + rest) << script.toStdString();
        QStringList created;
        for (const QString &entry : ObjectOutline(script))
            if (!entry.startsWith(QLatin1String("INSERT")))
                created << entry;
        EXPECT_EQ(progress, created);
        EXPECT_TRUE(script.contains(QStringLiteral("DROP VIEW IF EXISTS `a_top`;\r\n")));
        EXPECT_TRUE(script.contains(QStringLiteral("DROP TRIGGER IF EXISTS `t_ins`;\r\n")));
        EXPECT_TRUE(script.contains(QStringLiteral("DELIMITER $$\r\n"))) << "a body holding \";;\"";
        EXPECT_FALSE(script.contains(db.name())) << "the script names no database";

        // Run into a database of another name, by the program's runner.
        TestDatabase copy;
        ServerSession target(copy.name());
        DbScript runner(&target.connection.Session());
        runner.SetScript(script);
        ASSERT_NO_THROW(runner.Execute());
        EXPECT_EQ(target.Row("SELECT @@sql_mode = @@GLOBAL.sql_mode, @@time_zone"), (QStringList{"1", "SYSTEM"}));
        EXPECT_EQ(tidewell::test::ObjectDefinitions(copy), tidewell::test::ObjectDefinitions(db));
        EXPECT_EQ(tidewell::test::TableChecksums(copy), tidewell::test::TableChecksums(db));
        EXPECT_EQ(copy.rows("SELECT * FROM a_top ORDER BY id"), (QStringList{"1|20", "2|40"}));
        EXPECT_EQ(copy.scalar("SELECT joined()"), QStringLiteral("ab")) << "made under its own SQL mode";
        copy.exec("CALL note_it('x')");
        copy.exec("INSERT INTO t VALUES (3, 30)");
        EXPECT_EQ(copy.rows("SELECT what FROM log ORDER BY n"), (QStringList{"x;;", "second;", "t;"}));
        EXPECT_EQ(copy.scalar("SELECT v FROM t WHERE id = 3"), QStringLiteral("31"));
    }
}

TEST_F(Extractor, ObjectsLeftOutAreListed)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY)");
    db.exec("CREATE TABLE u (id INT PRIMARY KEY)");
    db.exec("CREATE VIEW v AS SELECT id FROM t");
    db.exec("CREATE PROCEDURE p() SELECT 1");
    db.exec("CREATE TRIGGER u_ins BEFORE INSERT ON u FOR EACH ROW SET NEW.id = NEW.id");
    db.exec("CREATE EVENT e ON SCHEDULE EVERY 1 DAY DISABLE DO SELECT 1");
    const auto names = [](const QList<TMyDatabaseObject> &objects) {
        QStringList out;
        for (const TMyDatabaseObject &o : objects)
            out << ObjectKindKeyword(o.Kind) + QLatin1Char(':') + o.Name + (o.Reason.isEmpty() ? QString() : QStringLiteral("!"));
        return out;
    };
    meta.TableNames().SetList({"t"});
    const struct {
        TMyMetaData::TObjects mode;
        QStringList leftOut, written;
    } cases[] = {
        {TMyMetaData::TObjects::Skip, {}, {"TABLE:t"}},
        {TMyMetaData::TObjects::LeaveOut, {"VIEW:v", "PROCEDURE:p", "TRIGGER:u_ins", "EVENT:e"}, {"TABLE:t"}},
        // The trigger's table is not in the script.
        {TMyMetaData::TObjects::Write, {"TRIGGER:u_ins"}, {"TABLE:t", "PROCEDURE:p", "VIEW:v", "EVENT:e"}},
    };
    for (const auto &c : cases) {
        meta.DatabaseObjects = c.mode;
        const QString script = Script();
        EXPECT_EQ(names(meta.LeftOut()), c.leftOut) << int(c.mode);
        EXPECT_EQ(ObjectOutline(script), c.written) << int(c.mode);
    }
}

TEST_F(Extractor, ViewOrderFollowsWhatEachViewReads)
{
    const struct {
        QStringList names, texts, order;
    } cases[] = {
        // b reads c, a reads b; an alias after AS, a qualified column and a function call set nothing.
        {{"a", "b", "c"},
         {"CREATE VIEW `a` AS select `b`.`x` AS `c` from `b`", "CREATE VIEW `b` AS select `c`(`t`.`x`) AS `x` from `c` join `t`",
          "CREATE VIEW `c` AS select `t`.`a` AS `x` from `t`"},
         {"c", "b", "a"}},
        // A cycle, which only names that are no references can make, ends where the walk meets its
        // start again.
        {{"p", "q"}, {"CREATE VIEW `p` AS select 1 AS `x` from `q`", "CREATE VIEW `q` AS select 1 AS `x` from `p`"}, {"q", "p"}},
        {{"One", "two"}, {"CREATE VIEW `One` AS select 1 AS `x` from `TWO`", "CREATE VIEW `two` AS select 1 AS `x`"}, {"two", "One"}},
    };
    for (const auto &c : cases) {
        QStringList order;
        for (int i : ViewCreationOrder(c.names, c.texts, false))
            order << c.names.at(i);
        EXPECT_EQ(order, c.order) << c.names.join(',').toStdString();
    }
}

TEST_F(Extractor, ViewsThatCallAFunctionAreToldApart)
{
    const struct {
        const char *label;
        QStringList names, texts, functions;
        QList<bool> calling;
    } cases[] = {
        {"bare or in backticks, any case",
         {"a", "b", "c"},
         {"CREATE VIEW `a` AS select twudf_one(`t`.`x`) AS `y` from `t`", "CREATE VIEW `b` AS select `TwUdf_One` (1) AS `y`",
          "CREATE VIEW `c` AS select `t`.`x` AS `y` from `t`"},
         {"twudf_one"},
         {true, true, false}},
        // A name after a database is a stored function; a column or alias named like the function
        // is no call.
        {"qualified, alias, column",
         {"a", "b", "c"},
         {"CREATE VIEW `a` AS select `db`.`twudf_one`(1) AS `y`", "CREATE VIEW `b` AS select 1 AS `twudf_one`",
          "CREATE VIEW `c` AS select `t`.`twudf_one` AS `y` from `t`"},
         {"twudf_one"},
         {false, false, false}},
        // Reading a calling view, however deep, calls it too.
        {"through the views read",
         {"top", "mid", "base", "other"},
         {"CREATE VIEW `top` AS select `y` AS `y` from `mid`", "CREATE VIEW `mid` AS select `y` AS `y` from `base`",
          "CREATE VIEW `base` AS select f2(1) AS `y`", "CREATE VIEW `other` AS select 1 AS `y`"},
         {"f1", "f2"},
         {true, true, true, false}},
        {"no functions", {"a"}, {"CREATE VIEW `a` AS select f(1) AS `y`"}, {}, {false}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ViewsCallingFunctions(c.names, c.texts, c.functions, false), c.calling) << c.label;
}

// A server without a function's library refuses the function: the script makes it after the rows,
// triggers and events, followed only by the views that call it (or read one that does).
TEST_F(Extractor, UserDefinedFunctionsComeLastFollowedOnlyByTheViewsThatCallThem)
{
    // A function of the tests' library (scripts/test puts it into the server's plugin folder); its
    // name is fixed, so no other test may make it meanwhile.
    const tidewell::test::ServerFunctionsLock functions(tidewell::test::ServerFunctionsLock::Mode::Exclusive);
    db.exec("DROP FUNCTION IF EXISTS twudf_one");
    db.exec("CREATE FUNCTION twudf_one RETURNS INTEGER SONAME 'twtestudf.so'");
    struct Drop {
        TestDatabase &db;
        ~Drop() { db.exec("DROP FUNCTION IF EXISTS twudf_one"); }
    } drop{db};
    db.exec("CREATE TABLE t (id INT PRIMARY KEY)");
    db.exec("INSERT INTO t VALUES (1), (2)");
    db.exec("CREATE VIEW plain AS SELECT id FROM t");
    db.exec("CREATE VIEW calls AS SELECT id, TWUDF_ONE(id) AS next FROM plain");
    db.exec("CREATE VIEW a_reads_calls AS SELECT next FROM calls");
    db.exec("CREATE VIEW named_like_it AS SELECT id AS twudf_one FROM t");
    db.exec("CREATE PROCEDURE p() SELECT twudf_one(1)");
    db.exec("CREATE TRIGGER t_ins BEFORE INSERT ON t FOR EACH ROW SET NEW.id = twudf_one(NEW.id)");
    db.exec("CREATE EVENT e ON SCHEDULE EVERY 1 DAY DISABLE DO SELECT twudf_one(1)");
    meta.TableNames().SetList({"t"});
    meta.UDFNames().SetList({"twudf_one"});
    AddData({"t"});
    meta.DatabaseObjects = TMyMetaData::TObjects::Write;
    for (const bool afterDefinition : {false, true}) {
        SCOPED_TRACE(afterDefinition ? "rows after each definition" : "rows after the definitions");
        meta.DataAfterDefinition = afterDefinition;
        const QString script = Script();
        EXPECT_TRUE(meta.LeftOut().isEmpty());
        const QStringList head = afterDefinition ? QStringList{"TABLE:t", "INSERT:t", "TRIGGER:t_ins", "PROCEDURE:p",
                                                               "VIEW:plain", "VIEW:named_like_it"}
                                                 : QStringList{"TABLE:t", "PROCEDURE:p", "VIEW:plain",
                                                               "VIEW:named_like_it", "INSERT:t", "TRIGGER:t_ins"};
        EXPECT_EQ(ObjectOutline(script),
                  head + QStringList({"EVENT:e", "FUNCTION:twudf_one", "VIEW:calls", "VIEW:a_reads_calls"}))
            << script.toStdString();
    }
}

TEST_F(Extractor, AScriptNeedsADatabase)
{
    TMyMetaData none;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TStringList lines;
    DbMemDataSet set;
    for (const auto &run : std::initializer_list<std::function<void()>>{
             [&] { none.WriteScript(&buffer); }, [&] { none.GetScript(&lines); },
             [&] { none.ExportDataSet(&buffer, &set, QStringLiteral("t"), &lines); }}) {
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), "Database to extract is not specified");
        }
    }
    EXPECT_NO_THROW(meta.WriteScript(nullptr));
    EXPECT_TRUE(buffer.data().isEmpty());
}

TEST_F(Extractor, ADataSetBecomesInsertStatements)
{
    db.exec("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20), data BLOB) ENGINE=InnoDB");
    db.exec("INSERT INTO t VALUES (1, 'it''s', X'00FF'), (2, NULL, NULL), (3, 'c', ''), (4, 'd', 'x'), (5, 'e', 'y')");
    DbQueryDataSet set(&database->Transaction());
    set.SetSQL(QStringLiteral("SELECT id, name, data FROM t ORDER BY id"));
    set.Open();
    const auto exported = [&](const QStringList &names) {
        TStringList fieldNames(names);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        meta.ExportDataSet(&buffer, &set, QStringLiteral("copy"), &fieldNames);
        return QString::fromUtf8(buffer.data());
    };

    // A name that is no field is left out of the values and the column list alike; a COMMIT
    // follows each full block only.
    set.SetRecNo(3);
    meta.BlockSize = 2;
    meta.AddCommit = true;
    EXPECT_EQ(exported({"data", "nosuch", "id"}),
              "INSERT INTO `copy` (`data`, `id`) VALUES \r\n  (X'00FF',1),\r\n  (NULL,2);\r\n\r\nCOMMIT;\r\n\r\n"
              "INSERT INTO `copy` (`data`, `id`) VALUES \r\n  (X'',3),\r\n  (X'78',4);\r\n\r\nCOMMIT;\r\n\r\n"
              "INSERT INTO `copy` (`data`, `id`) VALUES \r\n  (X'79',5);\r\n");
    EXPECT_EQ(set.RecNo(), 3) << "the data set comes back to its row";
    EXPECT_FALSE(set.ControlsDisabled());

    // Block size 0: a statement per row, no COMMIT; no names: every field under its own name.
    meta.BlockSize = 0;
    const QString all = exported({});
    EXPECT_EQ(all.count(QStringLiteral("INSERT INTO `copy` (`id`, `name`, `data`) VALUES \r\n  (")), 5);
    EXPECT_FALSE(all.contains(QStringLiteral("COMMIT")));
    // The statements give the same rows again.
    db.exec("CREATE TABLE copy LIKE t");
    database->ExecScript(all);
    EXPECT_EQ(db.column("CHECKSUM TABLE copy").size(), 1);
    ServerSession server{db.name()};
    EXPECT_EQ(server.Row("CHECKSUM TABLE copy").value(1), server.Row("CHECKSUM TABLE t").value(1));

    // An abort keeps the finished blocks and leaves the data set on the row reached.
    meta.BlockSize = 2;
    meta.OnDataProgress = [](TMyMetaData *, const QString &table, qint64 rowNo, bool &abort) {
        EXPECT_TRUE(table.isEmpty());
        abort = rowNo == 3;
    };
    EXPECT_EQ(exported({"id"}), "INSERT INTO `copy` (`id`) VALUES \r\n  (1),\r\n  (2);\r\n\r\nCOMMIT;\r\n\r\n");
    EXPECT_TRUE(meta.Aborted);
    EXPECT_EQ(set.RecNo(), 4);
    EXPECT_FALSE(set.ControlsDisabled());
}

TEST_F(Extractor, ADataSetsValuesAreTheLiteralsOfItsFields)
{
    // Every kind of column with the values the stored bytes are written from as they stand and
    // those that take the long way: zero dates, years before 1000, times beyond a day, fractions,
    // midnight, floats, text with quotes, backslashes, NUL and control characters, bytes.
    db.exec("CREATE TABLE v (id INT PRIMARY KEY, u BIGINT UNSIGNED, m DECIMAL(30,10), f DOUBLE, r FLOAT, y YEAR,"
            " d DATE, t TIME, t6 TIME(6), dt DATETIME, dt6 DATETIME(6), s VARCHAR(40), x TEXT, b BLOB, vb VARBINARY(4),"
            " bt BIT(8), e ENUM('a','b')) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    db.exec("INSERT INTO v VALUES"
            " (1, 18446744073709551615, -12.5, 1e20, 1.1, 2024, '2024-02-29', '10:30:00', '10:30:00.25',"
            "  '2024-01-01 00:00:00', '2024-01-01 00:00:00', 'it''s \\\\ \"q\" \\0 \\t\\r\\n é 😀', CONCAT('a', CHAR(1), 'b', CHAR(127)),"
            "  X'00FF', '', b'101', 'a'),"
            " (2, 0, 0, 0.1, -2.5, 1901, '0000-00-00', '838:59:59', '-01:00:00.000001',"
            "  '2024-01-01 12:34:56', '2024-01-01 12:34:56.5', '', '', '', X'27', b'0', 'b'),"
            " (3, NULL, NULL, 3.0, NULL, NULL, '0999-12-31', '-01:00:00', NULL, '0000-00-00 00:00:00', NULL, NULL, NULL,"
            "  NULL, NULL, NULL, NULL),"
            " (4, 1, 0.0000000001, -2.5e-7, 0, 2000, '2000-01-01', '00:00:00', '23:59:59.999999', '1000-01-01 23:59:59',"
            "  '9999-12-31 23:59:59.999999', 'O''Brien', 'x', X'', X'', b'11111111', 'a')");
    DbQueryDataSet set(&database->Transaction());
    set.SetSQL(QStringLiteral("SELECT * FROM v ORDER BY id"));
    set.Open();
    meta.BlockSize = 0;
    for (const bool printable : {false, true}) {
        SCOPED_TRACE(printable);
        meta.ReplaceNonPrintChars = printable;
        QString expected;
        for (set.First(); !set.Eof(); set.Next()) {
            QStringList values;
            for (int i = 0; i < set.FieldCount(); ++i) {
                const DbField *field = set.Field(i);
                QString value = FieldToSQLValue(field);
                if (printable && !field->IsNull() &&
                    (field->DataType() == DbFieldType::String || field->DataType() == DbFieldType::Memo)) {
                    QString text = field->AsString();
                    for (QChar &c : text)
                        if ((c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\r') &&
                             c != QLatin1Char('\n')) || c.unicode() == 0x7f)
                            c = QLatin1Char(' ');
                    value = EscapeSQLValue(text, field->DataType(), true, set.Session());
                }
                values << value;
            }
            expected += QStringLiteral("INSERT INTO `w` (`id`, `u`, `m`, `f`, `r`, `y`, `d`, `t`, `t6`, `dt`, `dt6`, `s`,"
                                       " `x`, `b`, `vb`, `bt`, `e`) VALUES \r\n  (") +
                        values.join(QLatin1Char(',')) + QStringLiteral(");\r\n");
        }
        TStringList none;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        meta.ExportDataSet(&buffer, &set, QStringLiteral("w"), &none);
        EXPECT_EQ(QString::fromUtf8(buffer.data()), expected);
        if (printable)
            EXPECT_TRUE(expected.contains(QStringLiteral("'a b '"))) << expected.toStdString();
        else
            EXPECT_TRUE(expected.contains(QStringLiteral("'2024-01-01'"))) << expected.toStdString();
    }
    // The script gives the same rows again.
    db.exec("CREATE TABLE w LIKE v");
    meta.ReplaceNonPrintChars = false;
    TStringList none;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    meta.ExportDataSet(&buffer, &set, QStringLiteral("w"), &none);
    database->ExecScript(QString::fromUtf8(buffer.data()));
    ServerSession server{db.name()};
    EXPECT_EQ(server.Row("CHECKSUM TABLE w").value(1), server.Row("CHECKSUM TABLE v").value(1));
}
