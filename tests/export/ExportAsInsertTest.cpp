// The INSERT export window on tables and query results of the test server: the CREATE TABLE text,
// the script the mariadb client replays, blocks and COMMITs, the non-print option, the question
// before a file is replaced, and the data view's opener.
#include "export/ExportAsInsertF.h"
#include "export/ExportF.h"
#include "editors/FieldsAddFr.h"
#include "kit/MyDualList.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "platform/bars/ActionList.h"
#include "platform/db/DbField.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbTableModel.h"
#include "shell/RegControls.h"
#include "sql/DataViews.h"
#include "sql/EditFm.h"
#include "tests/kit/ModalDriver.h"
#include "tests/support/ClientScript.h"
#include "tests/sql/DataViewFixtures.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using tidewell::test::TestDatabase;

namespace {

// A file that cannot be opened reads as empty, so a check that looks for text in a script fails on
// it instead of crashing.
QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a script file with the mariadb client (utf8mb4) in a database.
void Replay(const QString &Script, const QString &Database)
{
    // An empty string from the client run means success. The check does not stop the test, so the
    // digest comparison that follows still runs and shows which rows are missing.
    EXPECT_EQ(tidewell::test::RunClientScript(Script, {Database}), QString());
}

// Adds to the data view fixture an export folder, the data set behind the window and a list of the
// scripts handed over for opening. Tests build a window on a data set, trigger its export, replay
// the file in a second database and compare digests of both sides.
class ExportAsInsertServer : public dataviewfixtures::DataViewTest
{
protected:
    void SetUp() override
    {
        DataViewTest::SetUp();
        // A fatal failure here skips the test body, but TearDown still runs, so it must cope with
        // a fixture that is only partly set up.
        ASSERT_TRUE(dir.isValid());
        // The window proposes its file name inside this folder, for example Query_Result.sql for a
        // query's result.
        database->ExportDir = dir.path();
        // Records the path instead of opening the script. The lambda holds this fixture's address,
        // so it must not outlive the test.
        ExportAsInsertHooks().OpenScript = [this](const QString &File) { opened << File; };
    }
    void TearDown() override
    {
        // The hooks and the opener are reached through functions and outlast the fixture. Left in
        // place, they would carry over into the next test, and the hook would write into a
        // destroyed list.
        ExportAsInsertHooks() = {};
        DataViewOpeners().ExportDataAsInsert = nullptr;
        if (query)
            query.reset();
        // The data set works on the database's transaction, so it is released before the base
        // fixture takes its own state down.
        DataViewTest::TearDown();
    }

    // The fixture owns the data set. The pointer stays good until the next call or TearDown, so a
    // window built on it must be gone before another query is asked for.
    DbQueryDataSet *Query(const QString &Sql)
    {
        query = std::make_unique<DbQueryDataSet>(&database->Transaction());
        query->SetSQL(Sql);
        query->Open();
        return query.get();
    }

    // Shows the window without a modal loop, so the test can go on driving its controls. The
    // caller owns it. The exposure check is an EXPECT because a function that returns a value
    // cannot use ASSERT.
    std::unique_ptr<TfmExportAsInsert> Window(const QString &Table, DbDataSet *Data)
    {
        auto form = PrepareExportAsInsert(Table, database, Data, 0, 0);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // Every row's values as bytes, in key order.
    QString Digest(const QString &Db, const QString &Table, const QStringList &Columns)
    {
        // Values are compared as the hex of their bytes, which keeps collations out of it and
        // tells '' from NULL: an id of 3 with a NULL and an empty value gives 33|NULL| as its row.
        // NULL contains letters that are not hex digits, so no value can produce it.
        QStringList parts;
        for (const QString &c : Columns)
            parts << QStringLiteral("IFNULL(HEX(CAST(`%1` AS BINARY)),'NULL')").arg(c);
        // Rows are ordered by id, so the table needs that column even when it is not among those
        // compared. The three arguments go in by one arg call, so a percent sign inside one of
        // them is not taken for a placeholder.
        return db.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|', %1) ORDER BY id SEPARATOR ';') FROM `%2`.`%3`")
                             .arg(parts.join(QLatin1Char(',')), Db, QString(Table).replace(QLatin1Char('`'), QStringLiteral("``"))));
    }

    QTemporaryDir dir;
    std::unique_ptr<DbQueryDataSet> query;
    QStringList opened;
};

// StripKeyOptions must drop PRIMARY KEY, UNIQUE and UNIQUE KEY in either case and with extra
// spaces between the words, but leave the same words alone inside backticks and quotes. A plain
// text replacement would empty the column name `primary key` and damage the comment.
TEST(ExportAsInsertText, KeyOptionsGoAsWordsNotAsText)
{
    const struct {
        const char *In, *Out;
    } cases[] = {
        {"`id` int(11) NOT NULL PRIMARY KEY", "`id` int(11) NOT NULL"},
        {"`id` int(11) NOT NULL primary   key AUTO_INCREMENT", "`id` int(11) NOT NULL AUTO_INCREMENT"},
        {"`u` int(11) UNIQUE", "`u` int(11)"},
        {"`u` int(11) UNIQUE KEY COMMENT 'x'", "`u` int(11) COMMENT 'x'"},
        {"`my unique code` varchar(5) COMMENT 'is unique, primary key'", "`my unique code` varchar(5) COMMENT 'is unique, primary key'"},
        {"`primary key` int(11) PRIMARY KEY", "`primary key` int(11)"},
    };
    // The input is printed on failure, since the loop would not otherwise show which pair differs.
    for (const auto &c : cases)
        EXPECT_EQ(StripKeyOptions(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST_F(ExportAsInsertServer, AQueryResultGetsColumnsFromItsFieldTypes)
{
    // One expression for each way a type is derived: a length, a plain number, a sign, a precision
    // with its scale, and binary data.
    auto form = Window(QStringLiteral("Query_Result"),
                       Query(QStringLiteral("SELECT CAST('a' AS CHAR(30)) AS s, 7 AS n, CAST(1 AS UNSIGNED) AS big, "
                                            "CAST(1.5 AS DECIMAL(30,10)) AS d, CAST(x'00' AS BINARY(4)) AS b")));
    // Ticking the box is enough to have the definition written, with no call to BuildCreateTable.
    // The comparison covers the whole text, so it also pins the CR LF line ends and the closing
    // COMMIT.
    form->chAddCreateTable->setChecked(true);
    const QString text = form->frCreateTable->GetEditorText();
    // As the server describes the results of these expressions (a CAST to BINARY(4) is VARBINARY
    // to it), the text in the connection's character set.
    EXPECT_EQ(text, QStringLiteral("CREATE TABLE `Query_Result` (\r\n  `s` VARCHAR(30) CHARACTER SET utf8mb4 COLLATE "
                                   "utf8mb4_general_ci,\r\n  `n` INT,\r\n  `big` INT UNSIGNED,\r\n  `d` DECIMAL(30,10),\r\n"
                                   "  `b` VARBINARY(4)\r\n);\r\n\r\nCOMMIT;\r\n"))
        << text.toStdString();
    EXPECT_TRUE(form->tsCreateTable->isVisibleTo(form.get()) || form->pcMain->isTabVisible(form->pcMain->indexOf(form->tsCreateTable)));
}

// A query's columns keep the types the server reports for them: a table's column its own type and
// character set (an ENUM its values), an expression its size, scale, fraction of seconds, sign
// and binary kind; the script made from it brings every value back, microseconds included.
TEST_F(ExportAsInsertServer, AQueryResultKeepsEveryColumnsFullType)
{
    // ts6 is declared NULL explicitly, because a server may otherwise give a TIMESTAMP column NOT
    // NULL and store the current time when NULL is inserted.
    db.exec(QStringLiteral(
        "CREATE TABLE src (id INT PRIMARY KEY, dt6 DATETIME(6), t3 TIME(3), ts6 TIMESTAMP(6) NULL, b4 BINARY(4), "
        "vb VARBINARY(16), fl FLOAT, dbl DOUBLE, de DECIMAL(12,4) UNSIGNED, ti TINYINT UNSIGNED, "
        "l1 VARCHAR(20) CHARACTER SET latin1, ch CHAR(3) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin, "
        "en ENUM('a','b c'), tx TEXT, bl BLOB, bits BIT(5), y YEAR) DEFAULT CHARSET=utf8mb4"));
    // The first row holds values that careless writing would damage: six digits of a second's
    // fraction, a zero byte in vb, a line feed and carriage return in bl, an accented letter in a
    // latin1 column. The second is NULL in everything but its key.
    db.exec(QStringLiteral("INSERT INTO src VALUES "
                           "(1, '2024-01-02 03:04:05.123456', '12:34:56.789', '2024-01-02 03:04:05.654321', X'00010203', "
                           "X'00FF3C26', 0.1, 0.1, 12345678.1234, 255, 'café', 'Ab', 'b c', 'text', X'0A0D', b'10101', 1999),"
                           "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
    // Only the columns src has itself. The e_ expressions exist in the copy alone, so they are
    // left out of the digests and checked separately at the end.
    const QStringList columns{"id", "dt6", "t3", "ts6", "b4", "vb", "fl", "dbl", "de", "ti", "l1", "ch", "en", "tx", "bl",
                              "bits", "y"};
    auto form = Window(QStringLiteral("Query_Result"),
                       Query(QStringLiteral("SELECT src.*, CAST(dt6 AS DATETIME(3)) AS e_dt3, CAST(de AS DECIMAL(20,6)) AS e_de, "
                                            "CAST(b4 AS BINARY(6)) AS e_b6, -ti AS e_neg FROM src ORDER BY id")));
    form->chAddCreateTable->setChecked(true);
    // Ticked, this option passes the finished script to the OpenScript hook, which this test does
    // not need.
    form->chLoadScript->setChecked(false);
    const QString text = form->frCreateTable->GetEditorText();
    // The search is case-sensitive and shows two sources of types: a table's column appears in the
    // server's lower-case wording, an expression in upper case, built from the field's
    // description.
    for (const char *line : {"`dt6` datetime(6)", "`t3` time(3)", "`ts6` timestamp(6) NULL", "`b4` binary(4)",
                             "`vb` varbinary(16)", "`fl` float", "`dbl` double", "`de` decimal(12,4) unsigned",
                             "`ti` tinyint(3) unsigned", "`l1` varchar(20) CHARACTER SET latin1 COLLATE latin1_swedish_ci",
                             "`ch` char(3) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin", "`en` enum('a','b c')",
                             "`bl` blob", "`bits` bit(5)", "`y` year(4)", "`e_dt3` DATETIME(3)", "`e_de` DECIMAL(20,6)",
                             "`e_b6` VARBINARY(6)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    // Export hides the window but does not destroy it, so its file name can still be read for the
    // replay.
    form->aExport->trigger();
    TestDatabase copy;
    Replay(form->edFileName->text(), copy.name());
    // Reads each column's name, full type and collation in table order. The underscore in the LIKE
    // pattern is escaped because a bare one matches any character, and the column en would then
    // drop out of the comparison along with the e_ expressions.
    const auto types = [this](const QString &Db, const QString &Table) {
        return db.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(COLUMN_NAME, ' ', COLUMN_TYPE, ' ', IFNULL(COLLATION_NAME, '-')) "
                                        "ORDER BY ORDINAL_POSITION SEPARATOR '; ') FROM information_schema.COLUMNS "
                                        "WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2' AND COLUMN_NAME NOT LIKE 'e\\_%'")
                             .arg(Db, Table));
    };
    EXPECT_EQ(types(copy.name(), QStringLiteral("Query_Result")), types(db.name(), QStringLiteral("src")));
    EXPECT_EQ(Digest(copy.name(), QStringLiteral("Query_Result"), columns), Digest(db.name(), QStringLiteral("src"), columns));
    // Each value shows its expression's type at work: .123456 is cut to three digits,
    // 12345678.1234 is filled to six decimals, the four bytes 00010203 are padded with two zero
    // bytes, and -255 comes back only if the column made for the negated unsigned value is signed.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CONCAT_WS('|', e_dt3, e_de, HEX(e_b6), e_neg) FROM `%1`.Query_Result WHERE id = 1")
                            .arg(copy.name())),
              QStringLiteral("2024-01-02 03:04:05.123|12345678.123400|000102030000|-255"));
}

TEST_F(ExportAsInsertServer, ATablesDefinitionKeepsOnlyTheIndicesOfChosenColumns)
{
    // The column name and its comment both contain the word unique, so a definition handled as
    // plain text would show up here. The three keys cover one on id alone, one on v alone and one
    // over two columns.
    db.exec(QStringLiteral("CREATE TABLE t (id INT NOT NULL, `my unique code` VARCHAR(5) COMMENT 'is unique', "
                           "v INT, PRIMARY KEY (id), UNIQUE KEY uv (v), KEY both_ (v, `my unique code`))"));
    auto form = Window(QStringLiteral("t"), Query(QStringLiteral("SELECT * FROM t")));
    form->chAddCreateTable->setChecked(true);
    QString text = form->frCreateTable->GetEditorText();
    EXPECT_TRUE(text.contains(QStringLiteral("PRIMARY KEY"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("COMMENT 'is unique'"))) << text.toStdString();
    // Taking id out of the chosen fields must remove both its column and the primary key built on
    // it, while uv and both_ stay because all their columns are still chosen.
    form->frFields->dlFieldsList->RemoveItemByText(QStringLiteral("id"));
    // The test rebuilds the definition itself after changing the list, then reads the text again.
    form->BuildCreateTable();
    text = form->frCreateTable->GetEditorText();
    EXPECT_FALSE(text.contains(QStringLiteral("PRIMARY KEY"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("`id`"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("`uv`"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("`both_`"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("`my unique code` varchar(5)"), Qt::CaseInsensitive)) << text.toStdString();
}

TEST_F(ExportAsInsertServer, TheScriptReproducesATableAndAQueryResult)
{
    db.exec(QStringLiteral(
        "CREATE TABLE `odd``name` (id INT PRIMARY KEY, t TEXT, v VARCHAR(40), b BLOB, u BIGINT UNSIGNED, "
        "d DECIMAL(30,10)) DEFAULT CHARSET=utf8mb4"));
    // Values that break when quoted or converted wrongly: a quote, a backslash (four in the C++
    // source, two in the SQL, one stored), a NUL character, the largest BIGINT UNSIGNED, a DECIMAL
    // with more digits than a double holds, and an empty BLOB in a row of NULLs.
    db.exec(QStringLiteral("INSERT INTO `odd``name` VALUES "
                           "(1, 'it''s \\\\ back', 'quote\"s', x'00ff10', 18446744073709551615, 12345678901234567890.0123456789),"
                           "(2, CONCAT('nul', CHAR(0), 'x'), 'caf\u00e9 \U0001F600', NULL, 0, -0.0000000001),"
                           "(3, NULL, NULL, '', NULL, NULL)"));
    const QStringList columns{QStringLiteral("id"), QStringLiteral("t"), QStringLiteral("v"), QStringLiteral("b"),
                              QStringLiteral("u"), QStringLiteral("d")};
    const QString original = Digest(db.name(), QStringLiteral("odd`name"), columns);

    // Both passes export the same rows. The first names the real table, so its own definition is
    // used, and the doubled backtick in its name must survive; the second uses a name with no
    // table behind it, so the columns come from the fields.
    for (const bool fromTable : {true, false}) {
        SCOPED_TRACE(fromTable);
        const QString source = fromTable ? QStringLiteral("odd`name") : QStringLiteral("Query_Result");
        auto form = Window(source, Query(QStringLiteral("SELECT * FROM `odd``name` ORDER BY id")));
        form->chAddCreateTable->setChecked(true);
        // With the option on, control characters are written as spaces, so the NUL in row 2 could
        // not be expected to come back.
        form->chReplaceNonPrint->setChecked(false);
        // Three rows in blocks of two give one full block and a remainder of one.
        form->edRecordsInBlock->setValue(2);
        const QString file = form->edFileName->text();
        EXPECT_EQ(file, dir.filePath(source + QStringLiteral(".sql")));
        ASSERT_TRUE(form->aExport->isEnabled());
        form->aExport->trigger();
        EXPECT_FALSE(form->isVisible());
        // With an empty list, value(-1) gives an empty string, so a script that was never handed
        // over fails the check rather than reading out of range.
        EXPECT_EQ(opened.value(opened.size() - 1), file);
        TestDatabase copy;
        Replay(file, copy.name());
        EXPECT_EQ(Digest(copy.name(), source, columns), original);
    }
}

// An ENUM's error value '' goes back on a strict server too: the script sets its session's
// sql_mode as dump tools do, and restores it at the end.
TEST_F(ExportAsInsertServer, TheScriptSetsItsSqlModeSoAStrictServerTakesEveryRow)
{
    db.exec(QStringLiteral("CREATE TABLE en (id INT PRIMARY KEY, e ENUM('a','b'))"));
    // Without strict mode the server accepts the unknown member inserted next and stores the
    // ENUM's error value, which reads as ''.
    db.exec(QStringLiteral("SET SESSION sql_mode = ''"));
    db.exec(QStringLiteral("INSERT INTO en VALUES (1, 'a'), (2, 'not a member')"));
    // The expected digest is 31|61;32| with nothing after the last bar: the error value is an
    // empty string, not NULL.
    const QString original = Digest(db.name(), QStringLiteral("en"), {QStringLiteral("id"), QStringLiteral("e")});
    auto form = Window(QStringLiteral("en"), Query(QStringLiteral("SELECT * FROM en ORDER BY id")));
    form->chAddCreateTable->setChecked(true);
    form->chLoadScript->setChecked(false);
    form->aExport->trigger();
    const QByteArray script = ReadAll(form->edFileName->text());
    EXPECT_TRUE(script.startsWith("SET @OLD_SQL_MODE = @@SESSION.sql_mode;\r\n")) << script.toStdString();
    EXPECT_TRUE(script.trimmed().endsWith("SET SESSION sql_mode = @OLD_SQL_MODE;")) << script.toStdString();
    TestDatabase copy;
    // The client starts its session in strict mode before it reads the script. Row 2 is accepted
    // only if the script's own setting replaces that mode before the first INSERT.
    EXPECT_EQ(tidewell::test::RunClientScript(form->edFileName->text(),
                              {QStringLiteral("--init-command=SET SESSION sql_mode='STRICT_ALL_TABLES'"), copy.name()}),
              QString());
    EXPECT_EQ(Digest(copy.name(), QStringLiteral("en"), {QStringLiteral("id"), QStringLiteral("e")}), original);
}

TEST_F(ExportAsInsertServer, TheWindowHasACloseButton)
{
    db.exec(QStringLiteral("CREATE TABLE c (id INT PRIMARY KEY)"));
    auto form = Window(QStringLiteral("c"), Query(QStringLiteral("SELECT * FROM c")));
    ASSERT_NE(form->buClose, nullptr);
    form->buClose->click();
    EXPECT_FALSE(form->isVisible());
    // Closing by the button counts as a cancel, which tells it apart from a window that was merely
    // hidden.
    EXPECT_EQ(form->result(), int(QDialog::Rejected));
}

TEST_F(ExportAsInsertServer, CommitFollowsFullBlocksOnlyAndNonPrintCharactersFollowTheOption)
{
    db.exec(QStringLiteral("CREATE TABLE n (id INT PRIMARY KEY, s VARCHAR(10), b VARBINARY(4))"));
    // Row 1 mixes CHAR(1) with a tab, because the option treats them differently, and adds a
    // binary value that it must leave alone.
    db.exec(QStringLiteral("INSERT INTO n VALUES (1, CONCAT('a', CHAR(1), CHAR(9), 'b'), x'01'), (2, 'x', NULL), "
                           "(3, 'y', NULL), (4, 'z', NULL), (5, 'w', NULL)"));
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace);
        auto form = Window(QStringLiteral("n"), Query(QStringLiteral("SELECT * FROM n ORDER BY id")));
        EXPECT_TRUE(form->chInsertCommit->isEnabled());
        form->chReplaceNonPrint->setChecked(replace);
        form->chLoadScript->setChecked(false);
        form->edRecordsInBlock->setValue(2);
        form->edFileName->setText(dir.filePath(replace ? QStringLiteral("on.sql") : QStringLiteral("off.sql")));
        form->aExport->trigger();
        const QByteArray script = ReadAll(form->edFileName->text());
        // Five rows in blocks of two make blocks of 2, 2 and 1: three INSERT statements, but only
        // two COMMITs, since the last block is not full.
        EXPECT_EQ(script.count("INSERT INTO"), 3);
        EXPECT_EQ(script.count("COMMIT;"), 2) << script.toStdString();
        EXPECT_FALSE(script.trimmed().endsWith("COMMIT;")) << script.toStdString();
        // With the option on, CHAR(1) becomes a space while the tab stays; with it off, both are
        // written as they are.
        EXPECT_EQ(script.contains("'a \tb'"), replace) << script.toStdString();
        EXPECT_EQ(script.contains(QByteArray("'a\x01\tb'")), !replace) << script.toStdString();
        // Binary values stay as they are.
        EXPECT_TRUE(script.contains("0x01") || script.contains("X'01'") || script.contains("x'01'")) << script.toStdString();
        TestDatabase copy;
        // This export does not ask for CREATE TABLE, so the copy needs its table before the
        // replay.
        copy.exec(QStringLiteral("CREATE TABLE n (id INT PRIMARY KEY, s VARCHAR(10), b VARBINARY(4))"));
        Replay(form->edFileName->text(), copy.name());
        // The first value in hex: 61 20 09 62 with the replacement, 61 01 09 62 without it.
        EXPECT_EQ(Digest(copy.name(), QStringLiteral("n"), {QStringLiteral("s")}).startsWith(replace ? QStringLiteral("61200962") : QStringLiteral("61010962")), true);
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_F(ExportAsInsertServer, ControlsFollowTheInputAndTheServer)
{
    auto form = Window(QStringLiteral("x"), Query(QStringLiteral("SELECT 1 AS a")));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Export Data as INSERT from [x]"));
    EXPECT_EQ(form->edRecordsInBlock->minimum(), 1);
    // The spin box raises 0 to its minimum of 1, so a block always has at least one record.
    form->edRecordsInBlock->setValue(0);
    EXPECT_EQ(form->edRecordsInBlock->value(), 1);
    // UpdateControls works out the enabled states from the current input. It is called after each
    // change so that the check does not depend on when the window would refresh itself.
    form->UpdateControls();
    EXPECT_TRUE(form->aExport->isEnabled());
    // A name made only of spaces counts as missing.
    form->edTableName->setText(QStringLiteral("  "));
    form->UpdateControls();
    EXPECT_FALSE(form->aExport->isEnabled());
    // Each missing input is put back before the next is taken away, so every refusal below has a
    // single cause: first the table name, then the fields, then the file name.
    form->edTableName->setText(QStringLiteral("y"));
    form->frFields->dlFieldsList->RemoveItems(true);
    form->UpdateControls();
    EXPECT_FALSE(form->aExport->isEnabled());
    form->frFields->dlFieldsList->AddItems(true);
    form->edFileName->clear();
    form->UpdateControls();
    EXPECT_FALSE(form->aExport->isEnabled());
    EXPECT_FALSE(form->chAddCreateTable->isEnabled());

    // A database whose server has no transactions (none known while it is not connected).
    TMyDatabase *offline = repository.AddDatabase();
    offline->SetAlias(QStringLiteral("offline"));
    // This window is never shown; the states checked are those it has when prepared.
    auto other = PrepareExportAsInsert(QStringLiteral("x"), offline, query.get(), 0, 0);
    EXPECT_FALSE(other->chInsertCommit->isChecked());
    EXPECT_FALSE(other->chInsertCommit->isEnabled());
    // No export folder: the documents folder.
    EXPECT_EQ(other->ExportFolder(), DefaultExportFolder());
}

TEST_F(ExportAsInsertServer, AnExistingFileIsReplacedOnlyWhenChosenOrAgreed)
{
    struct Case {
        bool chosen;
        const char *answer;
        bool replaced;
    };
    // A null answer marks the case where no question may appear, because the file was picked by
    // browsing. The other two leave the proposed name alone and answer the question.
    const Case cases[] = {{true, nullptr, true}, {false, "No", false}, {false, "Yes", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "chosen");
        auto form = Window(QStringLiteral("Query_Result"), Query(QStringLiteral("SELECT 1 AS a")));
        form->chLoadScript->setChecked(false);
        const QString file = dir.filePath(QStringLiteral("Query_Result.sql"));
        {
            // Written afresh in each pass, since an earlier pass may have replaced it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        if (c.chosen) {
            // Stands in for the file dialog and returns the same path the window already proposes,
            // so the only difference from the other cases is that the user chose it.
            form->edFileName->ChooseFile = [&](TBrowseEdit &) { return file; };
            form->edFileName->Browse();
        }
        // Must be in place before the export starts, because the question blocks until it is
        // answered. It is installed for the chosen file too: an unexpected box is then answered No
        // and shows in the count, instead of hanging the test.
        modaldriver::ModalAnswerer<TMessageForm> answer([&](TMessageForm *Box) {
            Box->findChild<QPushButton *>(QLatin1String(c.answer ? c.answer : "No"))->click();
        });
        form->aExport->trigger();
        EXPECT_EQ(answer.Count, c.answer ? 1 : 0);
        EXPECT_EQ(ReadAll(file) != "keep", c.replaced);
        // A refusal leaves the window open so another name can be given; a finished export closes
        // it.
        EXPECT_EQ(form->isVisible(), !c.replaced);
    }
}

TEST_F(ExportAsInsertServer, TheDataViewOpensTheWindowOnItsRows)
{
    InstallExportOpeners();
    ASSERT_TRUE(DataViewOpeners().ExportDataAsInsert);
    MakeTable(QStringLiteral("orders"), 3);
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("orders"));
    f->OpenData();
    QStringList columns;
    QString table, caption;
    // The second function opens the window and blocks; the first runs while it is open. What the
    // checks need is copied out there, because the window may be gone once the call returns.
    modaldriver::WhileModal<TfmExportAsInsert>(
        [&](TfmExportAsInsert *Window) {
            columns = Window->ExportedColumns();
            table = Window->edTableName->text();
            caption = Window->windowTitle();
            Window->close();
        },
        [&] { DataViewOpeners().ExportDataAsInsert(f, QStringLiteral("orders")); });
    EXPECT_EQ(columns, (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("born"), QStringLiteral("score")}));
    EXPECT_EQ(table, QStringLiteral("orders"));
    EXPECT_EQ(caption, QStringLiteral("Export Data as INSERT from [orders]"));
}

// A table's view holds one page of the table: Export As Insert writes the rows the view shows over
// all its pages, filtered and sorted as the view is, as Export Data does; the script run on a
// second database gives exactly those rows.
TEST_F(ExportAsInsertServer, ATablesViewExportsTheRowsOfAllItsPages)
{
    InstallExportOpeners();
    MakeTable(QStringLiteral("rows50"), 50);
    TDataFrame *f = MakeFrame();
    f->SetTableName(QStringLiteral("rows50"));
    f->OpenData();
    f->edLimit->setText(QStringLiteral("10"));
    f->ApplyLimitEdit();
    // Ten loaded rows out of fifty make an export of the loaded page alone distinguishable from
    // one of the whole table.
    ASSERT_EQ(f->Query()->RecordCount(), 10) << "the view holds one page of ten rows";
    auto *views = static_cast<TDataFrameViews *>(f->Views());
    // The action's enabled state is refreshed by hand before it is read or triggered.
    views->UpdateActions();
    ASSERT_TRUE(views->aExportAsInsert->isEnabled());

    // Right-click Export As Insert..., with CREATE TABLE, Export; the script replayed in a copy.
    // The ids in the order the script writes them, and the copy's checksum.
    struct Script {
        QStringList ids;
        QString checksum;
    };
    const auto exportView = [&](const QString &Name) {
        Script out;
        const QString file = dir.filePath(Name);
        // A file left under this name would bring up the question about replacing it, which
        // nothing here answers.
        QFile::remove(file);
        modaldriver::WhileModal<TfmExportAsInsert>(
            [&](TfmExportAsInsert *Window) {
                Window->edFileName->setText(file);
                Window->chAddCreateTable->setChecked(true);
                // Seven divides neither the page of 10 nor the 50 rows, so blocks run across page
                // boundaries and the last one is partial.
                Window->edRecordsInBlock->setValue(7);
                Window->aExport->trigger();
            },
            [&] { views->aExportAsInsert->trigger(); });
        const QString text = QString::fromUtf8(ReadAll(file));
        // Takes the number that follows an opening parenthesis and is followed by a comma, which
        // is a row's first value, the id. A type such as int(11) does not match, but one such as
        // decimal(12,4) would add a false id, so the table's definition must not contain one.
        static const QRegularExpression row(QStringLiteral("\\(\\s*(\\d+),"));
        for (auto m = row.globalMatch(text); m.hasNext();)
            out.ids << m.next().captured(1);
        TestDatabase copy;
        Replay(file, copy.name());
        // The result row is the table's name and its checksum joined by a bar. Only the second
        // part is kept, as the names differ between the databases.
        out.checksum = db.rows(QStringLiteral("CHECKSUM TABLE `%1`.rows50").arg(copy.name())).value(0).section(QLatin1Char('|'), 1);
        EXPECT_NE(out.checksum, QString()) << "the script made the table";
        return out;
    };
    // The checksum of the rows a condition selects, in a table of the same definition.
    const auto expected = [&](const QString &Where) {
        // Rebuilt on each call. LIKE copies the definition, which matters because the checksum
        // depends on how rows are stored as well as on their values.
        db.exec(QStringLiteral("DROP TABLE IF EXISTS expected"));
        db.exec(QStringLiteral("CREATE TABLE expected LIKE rows50"));
        db.exec(QStringLiteral("INSERT INTO expected SELECT * FROM rows50 WHERE %1").arg(Where));
        return db.rows(QStringLiteral("CHECKSUM TABLE expected")).value(0).section(QLatin1Char('|'), 1);
    };

    // The ids prove which rows were written and in what order; the checksum proves that their
    // values survived the replay.
    const Script all = exportView(QStringLiteral("all.sql"));
    EXPECT_EQ(all.ids, db.column(QStringLiteral("SELECT id FROM rows50 ORDER BY id")));
    EXPECT_EQ(all.checksum, expected(QStringLiteral("TRUE")));
    EXPECT_EQ(f->Query()->RecordCount(), 10) << "the view keeps its page";

    // Quick Filter "> Value" on the score of id 4 (1.0): more rows pass than a page holds.
    DbQueryDataSet *q = f->Query();
    ASSERT_TRUE(q->Locate(QStringLiteral("id"), 4));
    const int column = f->DS->ColumnOf(q->FieldByName(QStringLiteral("score")).Index());
    // RecNo counts from 1 and model rows from 0. The filter takes its value from the current cell,
    // so the cell must be set before the action is triggered.
    f->dgData->setCurrentIndex(f->DS->index(q->RecNo() - 1, column));
    views->UpdateActions();
    views->aQFilterGreater->trigger();
    ASSERT_TRUE(q->Filtered());
    views->UpdateActions();
    const QStringList passing = db.column(QStringLiteral("SELECT id FROM rows50 WHERE score > 1 ORDER BY id"));
    // With ten or fewer matching rows, a single page could hold them all and the test would prove
    // nothing about the others.
    ASSERT_GT(passing.size(), 10);
    const Script filtered = exportView(QStringLiteral("filtered.sql"));
    EXPECT_EQ(filtered.ids, passing);
    EXPECT_EQ(filtered.checksum, expected(QStringLiteral("score > 1")));

    // Sorted by score, descending (two header clicks): the same rows in the view's order.
    views->HeaderClick(column);
    // The first click sorts ascending, the second turns it to descending.
    views->HeaderClick(column);
    ASSERT_EQ(q->SortOrder(), DbSortOrder::Descending);
    const Script sorted = exportView(QStringLiteral("sorted.sql"));
    // Equal scores are expected in id order, so the list has only one correct sequence.
    EXPECT_EQ(sorted.ids, db.column(QStringLiteral("SELECT id FROM rows50 WHERE score > 1 ORDER BY score DESC, id")));
    // The checksum does not depend on the order in which rows were inserted, so it must equal the
    // unsorted export's; the order itself is checked by the ids.
    EXPECT_EQ(sorted.checksum, filtered.checksum);
}

} // namespace
