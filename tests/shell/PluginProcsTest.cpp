// The host routines of the plugin callback table against the test server: a plugin library built
// for the tests drives them through the table (names, connecting, tables, fields, inserts by type,
// a refused row), and the checks of outside input are called through the table directly.
#include "tests/shell/ExplorerFixtures.h"

#include "kit/SohoMessageDlg.h"
#include "model/MySQLFields.h"
#include "model/MySQLTables.h"
#include "shell/PluginManager.h"
#include "shell/PluginProcs.h"
#include "tests/shell/FormFixtures.h"

#include <QCoreApplication>
#include <QLabel>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <map>

namespace {

using TProbe = void (*)(const char *Key, const char *Value);
using TSetProbe = void (*)(TProbe);

std::map<std::string, std::string> gReports;

void recordReport(const char *Key, const char *Value)
{
    gReports[Key] = Value;
}

template <class Proc>
Proc word(const TPluginProcs &Procs, int Word)
{
    return reinterpret_cast<Proc>(Procs.Words[Word]);
}

struct PluginProcsTest : explorerfixtures::ExplorerFixture {
    void SetUp() override
    {
        ExplorerFixture::SetUp();
        InstallExplorerOpeners();
        explorer = std::make_unique<TfmDBExplorer>();
        explorer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer.get()));
        library = dlopen(QString(QCoreApplication::applicationDirPath() + QStringLiteral("/testplugins/twtestplugin_procs.so"))
                             .toUtf8()
                             .constData(),
                         RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(library) << dlerror();
        execute = reinterpret_cast<TPluginExecuteProc>(dlsym(library, "plugin_execute"));
        auto setProbe = reinterpret_cast<TSetProbe>(dlsym(library, "tw_set_probe"));
        ASSERT_TRUE(execute && setProbe);
        setProbe(&recordReport);
        FillPluginProcs(procs);
    }
    void TearDown() override
    {
        FreePluginObjects();
        if (library) {
            reinterpret_cast<TSetProbe>(dlsym(library, "tw_set_probe"))(nullptr);
            dlclose(library);
        }
        ExplorerFixture::TearDown();
    }
    // The plugin's reports of one scenario on database DB.
    std::map<std::string, std::string> run(const char *Scenario, int DB = 0)
    {
        gReports.clear();
        TPluginContext context{};
        context.DBIndex = DB;
        context.ObjectName = Scenario;
        execute(&context, &procs);
        EXPECT_EQ(gReports["done"], std::string(Scenario).substr(0, std::string(Scenario).find(':')));
        return gReports;
    }
    // The texts of the message boxes Run shows, each answered with Result.
    template <class Run>
    QStringList boxes(int Result, Run &&Work)
    {
        return shellfixtures::AnswerMessageBoxes(Result, std::forward<Run>(Work));
    }
    void connectSales()
    {
        ASSERT_TRUE(explorer->ConnectDatabase(sales));
    }

    void *library = nullptr;
    TPluginExecuteProc execute = nullptr;
    TPluginProcs procs{};
};

TEST_F(PluginProcsTest, TheTableHoldsEveryRoutineAndNullInTheFreeWords)
{
    for (int i = 1; i < TIDEWELL_PLUGIN_PROCS_WORDS; ++i) {
        const bool free = i == 7 || (i >= 29 && i <= 31);
        EXPECT_EQ(procs.Words[i] == nullptr, free) << "word " << i;
    }
    // The manager hands out the same table.
    TMyPluginManager manager;
    for (int i = 1; i < TIDEWELL_PLUGIN_PROCS_WORDS; ++i)
        EXPECT_EQ(manager.Procs.Words[i], procs.Words[i]) << "word " << i;
}

TEST_F(PluginProcsTest, NamesAndQuotingGoThroughTheSharedBuffer)
{
    auto r = run("names");
    EXPECT_EQ(r["count"], "1");
    EXPECT_EQ(r["alias"], "Sales");
    EXPECT_EQ(r["name"], db.name().toStdString());
    // A bad index answers null and leaves the previous answer readable.
    EXPECT_EQ(r["badAlias"], "(null)");
    EXPECT_EQ(r["keptAlias"], "Sales");
    EXPECT_EQ(r["quoted"], "`a``b`");
    EXPECT_EQ(r["connected"], "0");
    connectSales();
    EXPECT_EQ(run("names")["connected"], "1");
}

TEST_F(PluginProcsTest, ConnectAnswersWhatHappened)
{
    sales->SetLoginPrompt(true);
    {
        LoginDialogScope cancel([](const QString &, QString &, QString &) { return false; });
        EXPECT_EQ(run("connect")["connect"], "0");
    }
    EXPECT_FALSE(sales->GetConnected());
    sales->SetLoginPrompt(false);
    EXPECT_EQ(run("connect")["connect"], "1");
    EXPECT_TRUE(sales->GetConnected());
    EXPECT_EQ(run("connect")["connect"], "-1");
    EXPECT_EQ(run("connect", 1)["connect"], "0");
    EXPECT_EQ(run("connect", -1)["connect"], "0");
}

TEST_F(PluginProcsTest, TablesAndFieldsAreReadAgainAndReportedInFull)
{
    connectSales();
    // Made after connecting: the lists are read again from the server.
    db.exec(QStringLiteral("CREATE TABLE orders (id BIGINT UNSIGNED AUTO_INCREMENT PRIMARY KEY, "
                           "code VARCHAR(20) NOT NULL DEFAULT 'x', qty INT(6) UNSIGNED ZEROFILL, "
                           "UNIQUE KEY (code)) ENGINE=InnoDB AUTO_INCREMENT=3000000000 COMMENT='the orders'"));
    db.exec(QStringLiteral("CREATE TABLE logs (n INT) ENGINE=MyISAM MAX_ROWS=4294967295 MIN_ROWS=3 "
                           "AVG_ROW_LENGTH=100 CHECKSUM=1 PACK_KEYS=1 ROW_FORMAT=FIXED"));
    db.exec(QStringLiteral("CREATE TABLE notes (n INT) ENGINE=Aria"));

    auto tables = run("tables");
    EXPECT_EQ(tables["count"], "3");
    // Type, engine text, AUTO_INCREMENT, MAX_ROWS, MIN_ROWS, AVG_ROW_LENGTH, checksum + pack keys +
    // delay key write, row format, comment.
    EXPECT_EQ(tables["table.orders"], "4|InnoDB|3000000000|0|0|0|000|2|the orders");
    EXPECT_EQ(tables["table.logs"], "0|MyISAM|0|4294967295|3|100|110|1|");
    EXPECT_EQ(tables["table.notes"].substr(0, 7), "0|Aria|");

    auto fields = run("fields:orders");
    EXPECT_EQ(fields["count"], "3");
    // Index, type, size, precision, default, flags (not null, auto-increment, binary, unsigned,
    // zero fill, primary key, unique), the server's type.
    EXPECT_EQ(fields["field.id"], "0|4|20|0||1101010|bigint(20) unsigned");
    EXPECT_EQ(fields["field.code"], "1|14|20|0|x|1000001|varchar(20)");
    EXPECT_EQ(fields["field.qty"], "2|3|6|0||0001100|int(6) unsigned zerofill");
    EXPECT_EQ(run("fields:missing")["count"], "0");
    EXPECT_EQ(run("fields:orders", 3)["count"], "0");

    // Sizes beyond 16 bits come through whole (no server column declares one, so the model's is set).
    int32_t count = 0;
    void *list = word<TPluginGetFieldsProc>(procs, tpwGetFields)(0, "orders", &count);
    ASSERT_TRUE(list);
    sales->FindTable(QStringLiteral("orders"), false)->Fields()->GetItem(1)->SetSize(70000);
    TPluginFieldInfo info{};
    ASSERT_EQ(word<TPluginGetFieldInfoProc>(procs, tpwGetFieldInfo)(list, 1, &info), 0);
    EXPECT_EQ(info.Size, 70000);
    EXPECT_EQ(info.Index, 1);
}

TEST_F(PluginProcsTest, RowsGoInByTypeAndOnlyACommitKeepsThem)
{
    db.exec(QStringLiteral(
        "CREATE TABLE typed (id INT AUTO_INCREMENT PRIMARY KEY, c0 TINYINT, c1 SMALLINT, c2 MEDIUMINT, c3 INT, "
        "c4 BIGINT, c5 FLOAT, c6 DOUBLE, c7 DECIMAL(8,2), c8 DATE, c9 DATETIME, c10 TIMESTAMP NULL, c11 TIME, "
        "c12 YEAR, c13 CHAR(10), c14 VARCHAR(10), c15 TINYBLOB, c16 BLOB, c17 MEDIUMBLOB, c18 LONGBLOB, "
        "c19 TINYTEXT, c20 TEXT, c21 MEDIUMTEXT, c22 LONGTEXT, c23 ENUM('a','b'), c24 SET('a','b','c')) ENGINE=InnoDB"));
    connectSales();
    // The column types come in the order of the type ordinals.
    auto fields = run("fields:typed");
    for (int i = 0; i <= 24; ++i) {
        const std::string f = fields["field.c" + std::to_string(i)];
        EXPECT_EQ(f.substr(0, f.find('|', f.find('|') + 1)), std::to_string(i + 1) + "|" + std::to_string(i));
    }

    auto rolledBack = run("insert:typed:rollback");
    EXPECT_EQ(rolledBack["exec0"], "1");
    EXPECT_EQ(rolledBack["exec1"], "1");
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM typed")), QStringLiteral("0"));

    auto committed = run("insert:typed:commit");
    EXPECT_EQ(committed["exec0"], "1");
    EXPECT_EQ(committed["exec1"], "1");
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM typed")), QStringLiteral("2"));
    EXPECT_EQ(PluginObjectCount(), 0);

    const QStringList row = db.column(QStringLiteral(
        "SELECT CONCAT_WS('/', c0, c3, c4, c5, c7, c8, c9, c10, c11, c12, c13, HEX(c15), c16, c20, c23, c24) FROM typed LIMIT 1"));
    ASSERT_EQ(row.size(), 1);
    // Text into numbers, a number into text, one date-time into a date, date-times and a time,
    // bytes unchanged.
    EXPECT_EQ(row[0], QStringLiteral("100/103/5000000000/2.5/12.25/2023-03-15/2023-03-15 18:00:00/"
                                     "2023-03-15 18:00:00/18:00:00/2024/42/00FF01/blob/1.5/b/a,c"));
}

TEST_F(PluginProcsTest, ARefusedRowAsksOnceAndNoStops)
{
    db.exec(QStringLiteral("CREATE TABLE k (id INT PRIMARY KEY) ENGINE=InnoDB"));
    connectSales();
    std::map<std::string, std::string> r;
    const QStringList asked = boxes(mrNo, [&] { r = run("refused:k"); });
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("Duplicate entry"))) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral("\n\nContinue?"))) << asked[0].toStdString();
    EXPECT_EQ(r["exec0"], "1");
    EXPECT_EQ(r["exec1"], "0");
    // The scenario commits at the end: the first row stays.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM k")), QStringLiteral("1"));

    // Yes goes on, and the answer tells the refused row (2) from one written (1): both mean go on.
    db.exec(QStringLiteral("DELETE FROM k"));
    const QStringList again = boxes(mrYes, [&] { r = run("refused:k"); });
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(r["exec0"], "1");
    EXPECT_EQ(r["exec1"], "2");
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM k")), QStringLiteral("1"));
}

TEST_F(PluginProcsTest, HandlesAndIndexesFromAPluginAreChecked)
{
    db.exec(QStringLiteral("CREATE TABLE k (id INT PRIMARY KEY) ENGINE=InnoDB"));
    connectSales();
    auto createTx = word<TPluginCreateTransactionProc>(procs, tpwCreateTransaction);
    auto createQuery = word<TPluginCreateQueryProc>(procs, tpwCreateQuery);
    auto setSQL = word<TPluginSetQuerySQLProc>(procs, tpwSetQuerySQL);
    auto exec = word<TPluginExecQueryProc>(procs, tpwExecQuery);
    auto eof = word<TPluginQueryEofProc>(procs, tpwQueryEof);
    auto paramCheck = word<TPluginSetQueryParamCheckProc>(procs, tpwSetQueryParamCheck);
    auto byType = word<TPluginSetParamByTypeProc>(procs, tpwSetParamByType);
    auto setValue = word<TPluginSetParamValueProc>(procs, tpwSetParamValue);
    auto value = word<TPluginGetFieldValueProc>(procs, tpwGetFieldValue);
    auto valueByName = word<TPluginGetFieldValueByNameProc>(procs, tpwGetFieldValueByName);
    auto freeQuery = word<TPluginQueryProc>(procs, tpwFreeQuery);
    auto freeTx = word<TPluginTransactionProc>(procs, tpwFreeTransaction);
    auto tableInfo = word<TPluginGetTableInfoProc>(procs, tpwGetTableInfo);
    auto fieldInfo = word<TPluginGetFieldInfoProc>(procs, tpwGetFieldInfo);

    // A query without a result: at its end, every value Null.
    void *tx = createTx(0);
    void *query = createQuery(0, tx);
    setSQL(query, "SELECT 1");
    EXPECT_EQ(eof(query), 1);
    TPluginValue v{};
    v.Type = TIDEWELL_VALUE_INT32;
    value(query, 0, &v);
    EXPECT_EQ(v.Type, TIDEWELL_VALUE_NULL);
    v.Type = TIDEWELL_VALUE_INT32;
    valueByName(query, "1", &v);
    EXPECT_EQ(v.Type, TIDEWELL_VALUE_NULL);

    void *freedQuery = createQuery(0, tx);
    freeQuery(freedQuery);
    int made = 0;
    void *madeUp = &made;
    int32_t count = 0;
    void *tables = word<TPluginGetTablesProc>(procs, tpwGetTables)(0, &count);
    ASSERT_TRUE(tables);
    const QStringList shown = boxes(mrOk, [&] {
        // Not a query: a null, a freed, another kind's and a made-up handle.
        for (void *bad : {static_cast<void *>(nullptr), freedQuery, tx, madeUp, tables}) {
            EXPECT_EQ(exec(bad), 0);
            EXPECT_EQ(paramCheck(bad, 1), 0);
            EXPECT_EQ(eof(bad), 1);
            TPluginValue out{};
            out.Type = TIDEWELL_VALUE_INT32;
            value(bad, 0, &out);
            EXPECT_EQ(out.Type, TIDEWELL_VALUE_NULL);
            setSQL(bad, "DROP TABLE k");
            byType(bad, 0, 3, &v);
            for (int w : {tpwQueryNext, tpwResetQuery, tpwFreeQuery})
                word<TPluginQueryProc>(procs, w)(bad);
        }
        // Not a transaction, not a list.
        for (void *bad : {static_cast<void *>(nullptr), query, madeUp, tables})
            for (int w : {tpwStartTransaction, tpwCommitTransaction, tpwRollbackTransaction, tpwFreeTransaction})
                word<TPluginTransactionProc>(procs, w)(bad);
        TPluginTableInfo t{};
        t.Name = "untouched";
        for (void *bad : {static_cast<void *>(nullptr), query, madeUp})
            EXPECT_EQ(tableInfo(bad, 0, &t), -1);
        EXPECT_EQ(tableInfo(tables, count, &t), -1);
        EXPECT_EQ(tableInfo(tables, -1, &t), -1);
        EXPECT_EQ(tableInfo(tables, 0, nullptr), -1);
        EXPECT_STREQ(t.Name, "untouched");
        TPluginFieldInfo f{};
        int32_t fieldCount = 0;
        void *fields = word<TPluginGetFieldsProc>(procs, tpwGetFields)(0, "k", &fieldCount);
        EXPECT_EQ(fieldCount, 1);
        for (void *bad : {static_cast<void *>(nullptr), tables, madeUp})
            EXPECT_EQ(fieldInfo(bad, 0, &f), -1);
        EXPECT_EQ(fieldInfo(fields, 1, &f), -1);
        EXPECT_EQ(fieldInfo(fields, -1, &f), -1);
        EXPECT_EQ(f.Name, nullptr);
        // Bad database indexes and null texts.
        EXPECT_EQ(word<TPluginGetDatabaseTextProc>(procs, tpwGetDatabaseName)(1), nullptr);
        EXPECT_EQ(word<TPluginIsDatabaseConnectedProc>(procs, tpwIsDatabaseConnected)(-1), 0);
        EXPECT_EQ(word<TPluginQuoteNameProc>(procs, tpwQuoteName)(nullptr, 0), nullptr);
        EXPECT_EQ(word<TPluginQuoteNameProc>(procs, tpwQuoteName)("x", 2), nullptr);
        count = 5;
        EXPECT_EQ(word<TPluginGetTablesProc>(procs, tpwGetTables)(1, &count), nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(word<TPluginGetFieldsProc>(procs, tpwGetFields)(0, nullptr, &fieldCount), nullptr);
        EXPECT_EQ(word<TPluginGetTablesProc>(procs, tpwGetTables)(0, nullptr) != nullptr, true);
        word<TPluginShowMessageProc>(procs, tpwShowError)(nullptr);
        word<TPluginShowMessageProc>(procs, tpwShowInfo)(nullptr);
        // Parameter indexes outside the query's parameters, a null value.
        setSQL(query, "INSERT INTO k VALUES (:P0)");
        for (int index : {-1, 1, 1000})
            byType(query, index, 3, &v);
        setValue(query, 0, nullptr);
    });
    EXPECT_EQ(shown, QStringList());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM k")), QStringLiteral("0")) << "the DROP never ran";

    // The query still works after all that; freeing its transaction with the row uncommitted
    // rolls it back.
    v.Type = TIDEWELL_VALUE_STRING;
    v.Text = "7";
    v.Length = 1;
    setValue(query, 0, &v);
    EXPECT_EQ(exec(query), 1);
    freeTx(tx);
    // A query whose transaction is gone cannot run: the plugin is asked whether to go on.
    int32_t result = 1;
    EXPECT_EQ(boxes(mrNo, [&] { result = exec(query); }).size(), 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM k")), QStringLiteral("0"));
    freeQuery(query);
    EXPECT_EQ(PluginObjectCount(), 0);
}

TEST_F(PluginProcsTest, AFailureInsideARoutineIsShownAndAnsweredWithItsFailureValue)
{
    // Connected without the explorer, whose timers would notice the lost session too.
    ASSERT_TRUE(sales->Connect());
    // The server drops the database's session: reading the tables again fails.
    db.exec(QStringLiteral("KILL %1").arg(sales->Transaction().ThreadId()));
    int32_t count = 7;
    void *tables = nullptr;
    const QStringList shown = boxes(mrOk, [&] { tables = word<TPluginGetTablesProc>(procs, tpwGetTables)(0, &count); });
    EXPECT_EQ(tables, nullptr);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(shown[0].isEmpty());
}

} // namespace
