// The row generator against the test server through the host's own routines: what it loads, the
// statement it builds, and runs that insert, are cancelled, meet refused rows or have nothing to do.
#include "kit/SohoBtns.h"
#include "model/MySQLRepository.h"
#include "platform/db/DbMonitor.h"
#include "plugins/seedmill/ProgressF.h"
#include "plugins/seedmill/RowGenerator.h"
#include "shell/PluginProcs.h"
#include "tests/model/MySQLFixtures.h"
#include "tests/plugins/seedmill/SeedmillFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using tidewell::test::TestDatabase;

// The progress dialog as the run sees it; Cancel is pressed once CancelAt rows are reported.
struct TRecordingProgress : IGenerationProgress {
    int Max = -1;
    int Position = 0;
    int Refused = 0;
    int CancelAt = -1;
    bool Cancel = false;
    bool Undone = false;
    int Shown = 0;
    int Messages = 0;

    void ShowGenerationProgress(int Count) override
    {
        ++Shown;
        Max = Count;
    }
    bool IsComplete() const override { return Position == Max; }
    bool Cancelled() const override { return Cancel; }
    void SetProgress(int Count, int Refusals) override
    {
        Position = Count;
        Refused = Refusals;
        if (Count == CancelAt)
            Cancel = true;
    }
    void RunUndone(int Count, int Refusals) override
    {
        Undone = true;
        Position = Count;
        Refused = Refusals;
    }
    void ProcessMessages() override
    {
        ++Messages;
        IGenerationProgress::ProcessMessages();
    }
};

// The statements and session operations the monitor sees while it lives.
struct TMonitorLog {
    TMonitorLog()
        : id(DbMonitor::Instance().Subscribe([this](const DbMonitorEvent &e) { Sql << e.Sql; }))
    {
    }
    ~TMonitorLog() { DbMonitor::Instance().Unsubscribe(id); }
    int Count(const QString &Prefix) const
    {
        int n = 0;
        for (const QString &s : Sql)
            n += s.trimmed().startsWith(Prefix, Qt::CaseInsensitive) ? 1 : 0;
        return n;
    }
    QStringList Sql;
    int id;
};

const QString kTable = QStringLiteral("it's `odd`");
const QString kQuoted = QStringLiteral("`it's ``odd```");

struct RowGeneratorRunTest : ::testing::Test {
    void SetUp() override
    {
        db.exec(QStringLiteral("CREATE TABLE ") + kQuoted + QStringLiteral(
            " (ti TINYINT, tu TINYINT UNSIGNED, si SMALLINT, su SMALLINT UNSIGNED, mi MEDIUMINT,"
            " mu MEDIUMINT UNSIGNED, i INT, iu INT UNSIGNED, bi BIGINT, bu BIGINT UNSIGNED, f FLOAT, d DOUBLE,"
            " de DECIMAL(10,2), dt DATE, dtt DATETIME, ts TIMESTAMP NULL, tm TIME, y YEAR NULL, c CHAR(10),"
            " v VARCHAR(40), tx TEXT, bl BLOB, e ENUM('a','b''c','d\\\\e'), s SET('x','y') NULL) ENGINE=InnoDB"));
        db.exec(QStringLiteral("CREATE TABLE k (id TINYINT PRIMARY KEY) ENGINE=InnoDB"));
        sales = seedmillfixtures::AddRegistration(repository, QStringLiteral("Sales"), db.name());
        // A second registration that is not connected: never offered.
        seedmillfixtures::AddRegistration(repository, QStringLiteral("Offline"), db.name());
        ASSERT_TRUE(sales->Connect());
        FillPluginProcs(procs);
    }
    void TearDown() override
    {
        EXPECT_EQ(PluginObjectCount(), 0) << "handles left in the host";
        FreePluginObjects();
    }
    // The ticked columns: every one of the table.
    static std::vector<TTestField *> all(std::vector<TTestField> &Fields)
    {
        std::vector<TTestField *> out;
        for (TTestField &f : Fields)
            out.push_back(&f);
        return out;
    }
    template <class Run>
    static QStringList boxes(int Result, Run &&Work)
    {
        return shellfixtures::AnswerMessageBoxes(Result, std::forward<Run>(Work));
    }
    // The columns as the window loads them: its table list first, which the host reads the
    // table from.
    static std::vector<TTestField> fieldsOf(TRowGenerator &Generator, const QString &Table)
    {
        Generator.LoadTables(0);
        return Generator.LoadFields(0, Table);
    }
    int rows(const QString &Table) { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + Table).toInt(); }

    TestDatabase db;
    TMyRepository repository;
    shellfixtures::RegisteredScope registered{repository.Databases()};
    TMyDatabase *sales = nullptr;
    TPluginProcs procs{};
};

TEST_F(RowGeneratorRunTest, LoadsConnectedDatabasesTablesAndColumns)
{
    TRowGenerator generator(procs, 7);
    const QList<TDatabaseItem> databases = generator.LoadDatabases();
    ASSERT_EQ(databases.size(), 1);
    EXPECT_EQ(databases[0].Caption, QStringLiteral("Sales [%1]").arg(db.name()));
    EXPECT_EQ(databases[0].Index, 0);
    EXPECT_EQ(generator.LoadTables(0), (QStringList{kTable, QStringLiteral("k")}));
    EXPECT_TRUE(generator.LoadTables(1).isEmpty());

    std::vector<TTestField> fields = fieldsOf(generator, kTable);
    ASSERT_EQ(fields.size(), 24u);
    const auto field = [&](const char *Name) -> TTestField & {
        for (TTestField &f : fields)
            if (f.Name == QLatin1String(Name))
                return f;
        ADD_FAILURE() << Name;
        return fields[0];
    };
    EXPECT_EQ(field("tu").MinInt, 0);
    EXPECT_EQ(field("tu").MaxInt, 255);
    EXPECT_EQ(field("ti").MinInt, -128);
    EXPECT_EQ(field("de").Digits, 8);
    EXPECT_EQ(field("v").MaxLength, 40);
    EXPECT_EQ(field("tx").MaxLength, 65535);
    EXPECT_EQ(field("e").FieldType, pftEnum);
    EXPECT_EQ(field("e").EnsureValueList(), (QStringList{QStringLiteral("a"), QStringLiteral("b'c"), QStringLiteral("d\\e")}));
    EXPECT_EQ(field("y").FieldType, pftYear);

    // Identifiers are quoted by the host; blank ones stay.
    EXPECT_EQ(generator.QuoteIdentifier(0, QStringLiteral("  ")), QStringLiteral("  "));
    TTestField a, b;
    a.Name = QStringLiteral("a`b");
    b.Name = QStringLiteral("c");
    EXPECT_EQ(generator.BuildInsertSQL(0, kTable, {&a, &b}),
              QStringLiteral("INSERT INTO ") + kQuoted + QStringLiteral(" (`a``b`, `c`) VALUES (:P0, :P1);"));
}

TEST_F(RowGeneratorRunTest, FillsEveryColumnTypeInOneTransaction)
{
    TRowGenerator generator(procs, 11);
    std::vector<TTestField> fields = fieldsOf(generator, kTable);
    TRecordingProgress progress;
    TGenerationResult result{};
    TMonitorLog log;
    const QStringList shown = boxes(mrNo, [&] { result = generator.Run(0, kTable, all(fields), 500, progress); });
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result, TGenerationResult::Completed);
    EXPECT_EQ(progress.Shown, 1);
    EXPECT_EQ(progress.Max, 500);
    EXPECT_EQ(progress.Position, 500);
    EXPECT_EQ(progress.Messages, 500);

    // One INSERT a row and one COMMIT; whatever else the session sends does not come per row.
    EXPECT_EQ(log.Count(QStringLiteral("INSERT INTO ") + kQuoted), 500);
    EXPECT_EQ(log.Count(QStringLiteral("COMMIT")), 1);
    EXPECT_LE(log.Sql.size(), 500 + 1 + 3) << log.Sql.mid(0, 10).join(QLatin1Char('\n')).toStdString();

    // Seen from another session, every value within its column's range.
    EXPECT_EQ(rows(kQuoted), 500);
    const char *const conditions[] = {
        "MIN(ti) >= -128 AND MAX(ti) <= 126",
        "MIN(tu) >= 0 AND MAX(tu) <= 254",
        "MIN(si) >= -32768 AND MAX(si) <= 32766",
        "MIN(su) >= 0 AND MAX(su) <= 65534",
        "MIN(mi) >= -8388608 AND MAX(mi) <= 8388606",
        "MIN(mu) >= 0 AND MAX(mu) <= 16777214",
        "MIN(i) >= -2147483648 AND MAX(i) <= 2147483646 AND MIN(i) < 0",
        "MIN(iu) >= 0 AND MAX(iu) <= 2147483646",
        "MIN(bi) >= -2147483648 AND MAX(bi) <= 2147483646",
        "MIN(bu) >= 0 AND MAX(bu) <= 2147483646",
        "MIN(de) >= 0 AND MAX(de) < 10000000 AND MAX(de) > 1000000",
        "MIN(dt) >= CURDATE() - INTERVAL 30 DAY AND MAX(dt) <= CURDATE() + INTERVAL 29 DAY",
        "MIN(dtt) >= CURDATE() - INTERVAL 30 DAY AND MAX(dtt) <= CURDATE() + INTERVAL 29 DAY",
        "MIN(ts) >= CURDATE() - INTERVAL 30 DAY AND MAX(ts) <= CURDATE() + INTERVAL 29 DAY",
        "MIN(tm) >= '00:00:00' AND MAX(tm) <= '23:59:58' AND MAX(tm) > '20:00:00'",
        "COUNT(y) = 0 AND COUNT(s) = 0",
        "MAX(CHAR_LENGTH(c)) <= 9 AND MAX(CHAR_LENGTH(v)) <= 39 AND MAX(CHAR_LENGTH(v)) > 30",
        "MAX(CHAR_LENGTH(tx)) <= 65534 AND MAX(LENGTH(bl)) <= 65534 AND MIN(CHAR_LENGTH(tx)) < 65534",
        "SUM(v REGEXP '[^ -~]') = 0",
        "SUM(e IN ('a', 'b''c', 'd\\\\e')) = 500 AND COUNT(DISTINCT e) = 3",
    };
    for (const char *condition : conditions)
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT ") + QLatin1String(condition) + QStringLiteral(" FROM ") + kQuoted),
                  QStringLiteral("1"))
            << condition;
}

TEST_F(RowGeneratorRunTest, CancelCommitsTheRowsSentSoFar)
{
    TRowGenerator generator(procs, 3);
    std::vector<TTestField> fields = fieldsOf(generator, kTable);
    TRecordingProgress progress;
    progress.CancelAt = 3;
    EXPECT_EQ(generator.Run(0, kTable, all(fields), 10, progress), TGenerationResult::Interrupted);
    EXPECT_FALSE(progress.Undone); // the dialog stays for the user to close, with what was committed
    EXPECT_EQ(rows(kQuoted), 3);
}

TEST_F(RowGeneratorRunTest, ARefusedRowAsksWhetherToGoOn)
{
    TRowGenerator generator(procs, 5);
    std::vector<TTestField> fields = fieldsOf(generator, QStringLiteral("k"));
    ASSERT_EQ(fields.size(), 1u);
    // Keys 1 and 2 only: ten rows must meet duplicates.
    fields[0].MinInt = 1;
    fields[0].MaxInt = 3;

    // Yes: the run goes on and commits the rows the server took.
    TRecordingProgress yes;
    TGenerationResult result{};
    const QStringList asked = boxes(mrYes, [&] { result = generator.Run(0, QStringLiteral("k"), all(fields), 10, yes); });
    EXPECT_EQ(result, TGenerationResult::Completed);
    ASSERT_EQ(asked.size(), 8);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("Duplicate"))) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral("Continue?"))) << asked[0].toStdString();
    EXPECT_EQ(rows(QStringLiteral("k")), 2);
    // The dialog counts the refused rows apart from the two written.
    EXPECT_EQ(std::pair(yes.Position, yes.Refused), std::pair(10, 8));

    // No: the dialog stays, says the run was undone, and nothing of the run is committed.
    db.exec(QStringLiteral("DELETE FROM k WHERE id = 2"));
    TRecordingProgress no;
    TMonitorLog log;
    const QStringList refused = boxes(mrNo, [&] { result = generator.Run(0, QStringLiteral("k"), all(fields), 10, no); });
    EXPECT_EQ(result, TGenerationResult::Declined);
    EXPECT_EQ(refused.size(), 1);
    EXPECT_TRUE(no.Undone);
    EXPECT_EQ(no.Refused, 1);
    EXPECT_EQ(log.Count(QStringLiteral("COMMIT")), 0);
    EXPECT_EQ(db.column(QStringLiteral("SELECT id FROM k")), QStringList{QStringLiteral("1")});
}

TEST_F(RowGeneratorRunTest, NothingTickedShowsTheMessageAndCreatesNothing)
{
    TRowGenerator generator(procs);
    TRecordingProgress progress;
    TMonitorLog log;
    TGenerationResult result{};
    const QStringList shown = boxes(mrOk, [&] { result = generator.Run(0, kTable, {}, 10, progress); });
    EXPECT_EQ(result, TGenerationResult::NoFields);
    EXPECT_EQ(shown, QStringList{QStringLiteral("There are no any fields selected!")});
    EXPECT_EQ(progress.Shown, 0);
    EXPECT_TRUE(log.Sql.isEmpty()) << log.Sql.join(QLatin1Char('\n')).toStdString();

    // A database without tables leaves no table to fill: nothing is sent either.
    std::vector<TTestField> fields = fieldsOf(generator, kTable);
    log.Sql.clear();
    EXPECT_EQ(generator.Run(0, QString(), all(fields), 10, progress), TGenerationResult::NoTable);
    EXPECT_TRUE(log.Sql.isEmpty());
}

} // namespace

// A table whose every row the server refuses (a child row without its parent): the dialog says
// what the server holds, "0 of 5 written, 5 refused" after Yes to each question, "0 of 5 kept"
// after No at the first; never "Done" with rows that are not there.
TEST_F(RowGeneratorRunTest, EveryRowRefusedIsCountedAsRefused)
{
    db.exec(QStringLiteral("CREATE TABLE customers (id INT PRIMARY KEY) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE orders (id INT AUTO_INCREMENT PRIMARY KEY, customer_id INT NOT NULL, "
                           "FOREIGN KEY (customer_id) REFERENCES customers (id)) ENGINE=InnoDB"));
    TRowGenerator generator(procs, 11);
    std::vector<TTestField> fields = fieldsOf(generator, QStringLiteral("orders"));
    ASSERT_EQ(fields.size(), 2u);
    const struct {
        int answer;
        TGenerationResult result;
        int questions;
        const char *state, *counter;
    } cases[] = {
        {mrYes, TGenerationResult::Completed, 5, "Done, rows refused", "0 of 5 written, 5 refused"},
        {mrNo, TGenerationResult::Declined, 1, "Stopped, nothing kept", "0 of 5 kept: 0 undone, 1 refused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer == mrYes ? "yes" : "no");
        TGenerationProgressLink progress(nullptr);
        TGenerationResult result{};
        const QStringList asked = boxes(c.answer, [&] {
            result = generator.Run(0, QStringLiteral("orders"), {&fields[1]}, 5, progress);
        });
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(asked.size(), c.questions);
        EXPECT_TRUE(asked[0].contains(QStringLiteral("foreign key constraint fails"))) << asked[0].toStdString();
        TfmProgressDlg *dialog = GenerationProgressDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->laStateValue->text(), QString::fromLatin1(c.state));
        EXPECT_EQ(dialog->laGeneratedValue->text(), QString::fromLatin1(c.counter));
        EXPECT_EQ(dialog->buCancel->text(), QStringLiteral("Close"));
        EXPECT_EQ(rows(QStringLiteral("orders")), 0);
        dialog->buCancelClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(GenerationProgressExists());
    }
}

// The connection lost in the middle of a run (the session killed from another client): one
// message says so, without asking whether to go on; the run stops, its rows are undone with the
// transaction, and the dialog says that nothing was kept.
TEST_F(RowGeneratorRunTest, ALostConnectionEndsTheRunWithWhatWasKept)
{
    TRowGenerator generator(procs, 13);
    db.exec(QStringLiteral("DROP TABLE k"));
    db.exec(QStringLiteral("CREATE TABLE k (id INT AUTO_INCREMENT PRIMARY KEY, v TINYINT) ENGINE=InnoDB"));
    std::vector<TTestField> fields = fieldsOf(generator, QStringLiteral("k"));
    ASSERT_EQ(fields.size(), 2u);

    // After the third row, every session of the registration is killed.
    struct TKillingProgress : TRecordingProgress {
        TestDatabase *Db = nullptr;
        void SetProgress(int Count, int Refusals) override
        {
            TRecordingProgress::SetProgress(Count, Refusals);
            if (Count == 3)
                for (const QString &id : Db->column(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST "
                                                                   "WHERE DB = '%1' AND ID <> CONNECTION_ID()")
                                                        .arg(Db->name())))
                    Db->exec(QStringLiteral("KILL ") + id);
        }
    } progress;
    progress.Db = &db;
    TGenerationResult result{};
    const QStringList shown = boxes(mrYes, [&] { result = generator.Run(0, QStringLiteral("k"), {&fields[1]}, 10, progress); });
    EXPECT_EQ(result, TGenerationResult::Declined);
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("The connection to the server was lost"))) << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains(QStringLiteral("Continue?")));
    EXPECT_TRUE(progress.Undone);
    EXPECT_EQ(std::pair(progress.Position, progress.Refused), std::pair(4, 1));
    EXPECT_EQ(rows(QStringLiteral("k")), 0);
}
