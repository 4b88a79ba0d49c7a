#include "tests/platform/DbFixture.h"

#include "platform/db/DbMonitor.h"
#include "platform/db/DbQueryDataSet.h"

#include <QRandomGenerator>
#include <QStringList>

namespace {
class QueryDataSet : public DbFixture
{
protected:
    DbSession session{&connection};
    DbQueryDataSet set{&session};

    // A table of 5,000 rows, read by `set` as a streamed result in batches.
    void StreamBigTable(int Batch)
    {
        db.exec(QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY, v VARCHAR(10))"));
        db.exec(QStringLiteral("INSERT INTO big SELECT seq, CONCAT('v', seq) FROM seq_1_to_5000"));
        set.SetStoreResult(false);
        set.SetFetchBatch(Batch);
        set.SetSQL(QStringLiteral("SELECT * FROM big ORDER BY id"));
    }
};

// The statements one session sends while the recorder lives.
class StatementRecorder
{
public:
    explicit StatementRecorder(const DbSession *session)
    {
        m_id = DbMonitor::Instance().Subscribe([this, session](const DbMonitorEvent &e) {
            if (e.Session == session)
                statements << e.Sql;
        });
    }
    ~StatementRecorder() { DbMonitor::Instance().Unsubscribe(m_id); }
    int Count(const QString &start) const
    {
        int n = 0;
        for (const QString &s : statements)
            n += s.startsWith(start, Qt::CaseInsensitive);
        return n;
    }
    QStringList statements;

private:
    int m_id;
};
} // namespace

TEST_F(QueryDataSet, EditsReachTheTableOnlyThroughAWholeKey)
{
    struct Case {
        const char *name;
        const char *create; // statements separated by ";"
        const char *select;
        const char *check; // the server's rows as key|value, ordered
        QStringList keys;  // empty: read-only
        QStringList after; // the server's rows after an update of the first record, an insert of
                           // (3, 'c') and a delete of the second record
    };
    const std::vector<Case> cases = {
        {"primary key", "CREATE TABLE pk (id INT PRIMARY KEY, v VARCHAR(10)); INSERT INTO pk VALUES (1,'a'),(2,'b')",
         "SELECT * FROM pk ORDER BY id", "SELECT CONCAT_WS('|', id, v) FROM pk ORDER BY id", {"id"}, {"1|U", "3|c"}},
        {"NOT NULL unique key",
         "CREATE TABLE nnu (code INT NOT NULL, v VARCHAR(10), UNIQUE KEY (code)); INSERT INTO nnu VALUES (1,'a'),(2,'b')",
         "SELECT code, v FROM nnu ORDER BY code", "SELECT CONCAT_WS('|', code, v) FROM nnu ORDER BY code", {"code"},
         {"1|U", "3|c"}},
        {"nullable unique key", "CREATE TABLE nu (code INT NULL UNIQUE, v VARCHAR(10)); INSERT INTO nu VALUES (1,'a'),(2,'b')",
         "SELECT * FROM nu ORDER BY code", "SELECT CONCAT_WS('|', code, v) FROM nu ORDER BY code", {}, {"1|a", "2|b"}},
        {"no key, equal rows", "CREATE TABLE nokey (a INT, v VARCHAR(10)); INSERT INTO nokey VALUES (1,'x'),(1,'x')",
         "SELECT * FROM nokey", "SELECT CONCAT_WS('|', a, v) FROM nokey", {}, {"1|x", "1|x"}},
        {"result without the key", "CREATE TABLE nk (id INT PRIMARY KEY, v VARCHAR(10)); INSERT INTO nk VALUES (1,'a'),(2,'b')",
         "SELECT v, id + 0 AS id FROM nk ORDER BY id", "SELECT CONCAT_WS('|', id, v) FROM nk ORDER BY id", {}, {"1|a", "2|b"}},
        {"expression column",
         "CREATE TABLE ex (id INT PRIMARY KEY, v VARCHAR(10)); INSERT INTO ex VALUES (1,'a'),(2,'b')",
         "SELECT id, v, CONCAT(v, '!') AS e FROM ex ORDER BY id", "SELECT CONCAT_WS('|', id, v) FROM ex ORDER BY id",
         {"id"}, {"1|U", "3|c"}},
        {"quotes and blanks in names",
         "CREATE TABLE `we``ird 'n\" t` (`k ey` INT PRIMARY KEY, `va``l` VARCHAR(10)); "
         "INSERT INTO `we``ird 'n\" t` VALUES (1,'a'),(2,'b')",
         "SELECT * FROM `we``ird 'n\" t` AS `a``lias` ORDER BY 1",
         "SELECT CONCAT_WS('|', `k ey`, `va``l`) FROM `we``ird 'n\" t` ORDER BY 1", {"k ey"}, {"1|U", "3|c"}},
        {"reopened with LIMIT 0", "CREATE TABLE lim (id INT PRIMARY KEY, v VARCHAR(10)); INSERT INTO lim VALUES (1,'a'),(2,'b')",
         "SELECT * FROM lim LIMIT 0;", "SELECT CONCAT_WS('|', id, v) FROM lim ORDER BY id", {"id"}, {"1|a", "2|b", "3|c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &sql : QString::fromUtf8(c.create).split(QLatin1Char(';')))
            db.exec(sql);
        const QStringList before = db.column(QString::fromUtf8(c.check));
        set.SetSQL(QString::fromUtf8(c.select));
        set.Open();
        EXPECT_EQ(set.CanModify(), !c.keys.isEmpty());
        EXPECT_EQ(set.KeyFields(), c.keys);
        if (c.keys.isEmpty()) {
            for (int i = 0; i < set.FieldCount(); ++i)
                EXPECT_TRUE(set.Field(i)->ReadOnly());
            EXPECT_THROW(set.Edit(), EDatabaseError);
            EXPECT_THROW(set.Append(), EDatabaseError);
            EXPECT_THROW(set.Delete(), EDatabaseError);
            EXPECT_EQ(db.column(QString::fromUtf8(c.check)), before);
            continue;
        }
        DbField &key = *set.Field(0), &value = *set.Field(1);
        if (!set.IsEmpty()) {
            set.Edit();
            value.SetAsString(QStringLiteral("U"));
            set.Post();
        }
        set.Append();
        key.SetAsInteger(3);
        value.SetAsString(QStringLiteral("c"));
        set.Post();
        if (set.RecordCount() > 2) {
            set.SetRecNo(2);
            EXPECT_TRUE(set.Delete());
        }
        EXPECT_EQ(db.column(QString::fromUtf8(c.check)), c.after);
        if (set.FieldCount() > 2) {
            EXPECT_TRUE(set.Field(2)->ReadOnly()); // the expression
            set.Edit();
            EXPECT_THROW(set.Field(2)->SetAsString(QStringLiteral("x")), EDatabaseError);
            set.Cancel();
        }
    }
}

TEST_F(QueryDataSet, PostShowsWhatTheServerFilledIn)
{
    db.exec(QStringLiteral("CREATE TABLE a (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(10), "
                           "made TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, d VARCHAR(10) DEFAULT 'dflt', trig VARCHAR(30))"));
    db.exec(QStringLiteral("CREATE TRIGGER a_bi BEFORE INSERT ON a FOR EACH ROW SET NEW.trig = CONCAT('inserted ', NEW.v)"));
    db.exec(QStringLiteral("CREATE TRIGGER a_bu BEFORE UPDATE ON a FOR EACH ROW SET NEW.trig = CONCAT('updated ', NEW.v)"));
    set.SetSQL(QStringLiteral("SELECT * FROM a"));
    set.Open();
    for (const char *v : {"x", "y"}) {
        set.Append();
        set.FieldByName(QStringLiteral("v")).SetAsString(QString::fromLatin1(v));
        set.Post();
    }
    EXPECT_EQ(set.FieldByName(QStringLiteral("id")).AsInteger(), 2);
    EXPECT_EQ(set.FieldByName(QStringLiteral("d")).AsString(), QStringLiteral("dflt"));
    EXPECT_EQ(set.FieldByName(QStringLiteral("trig")).AsString(), QStringLiteral("inserted y"));
    EXPECT_EQ(set.FieldByName(QStringLiteral("made")).AsDateTime().date(),
              QDate::fromString(db.scalar(QStringLiteral("SELECT CURRENT_DATE")), Qt::ISODate));
    set.First();
    set.Edit();
    set.FieldByName(QStringLiteral("v")).SetAsString(QStringLiteral("z"));
    set.Post();
    EXPECT_EQ(set.FieldByName(QStringLiteral("trig")).AsString(), QStringLiteral("updated z"));

    // Without the refresh the row is not read again, but the new id still arrives.
    set.SetRefreshAfterPost(false);
    set.Append();
    set.FieldByName(QStringLiteral("v")).SetAsString(QStringLiteral("w"));
    set.Post();
    EXPECT_EQ(set.FieldByName(QStringLiteral("id")).AsInteger(), 3);
    EXPECT_TRUE(set.FieldByName(QStringLiteral("trig")).IsNull());

    // Five megabytes of bytes with NULs go and come back exactly.
    db.exec(QStringLiteral("CREATE TABLE blobs (id INT PRIMARY KEY, b LONGBLOB)"));
    QByteArray blob(5 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (char &c : blob)
        c = char(gen.bounded(4) == 0 ? 0 : gen.bounded(256));
    set.SetRefreshAfterPost(true);
    set.SetSQL(QStringLiteral("SELECT * FROM blobs"));
    set.Open();
    set.Append();
    set.FieldByName(QStringLiteral("id")).SetAsInteger(1);
    set.FieldByName(QStringLiteral("b")).SetAsBytes(blob);
    set.Post();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT LENGTH(b) FROM blobs")), QString::number(blob.size()));
    set.Refresh();
    EXPECT_TRUE(set.FieldByName(QStringLiteral("b")).AsBytes() == blob);
}

// A field put back as it stood before it was set (a control's undo of what was typed): the value
// and the mark that it was set come back, so an edit writes nothing of it and an insert leaves the
// column to its default.
TEST_F(QueryDataSet, AFieldPutBackIsNotWritten)
{
    db.exec(QStringLiteral("CREATE TABLE u (id INT PRIMARY KEY, v VARCHAR(10) NULL, d VARCHAR(10) DEFAULT 'dflt')"));
    db.exec(QStringLiteral("INSERT INTO u VALUES (1, 'one', 'x'), (2, NULL, NULL)"));
    set.SetSQL(QStringLiteral("SELECT * FROM u ORDER BY id"));
    set.Open();
    StatementRecorder sent(&session);
    DbField &v = set.FieldByName(QStringLiteral("v"));
    DbField &d = set.FieldByName(QStringLiteral("d"));
    for (int recNo : {1, 2}) {
        set.SetRecNo(recNo);
        const QString shown = v.AsString();
        const bool wasNull = v.IsNull();
        // Saved while browsing, before the edit begins.
        const DbDataSet::FieldState before = set.SaveField(v.Index());
        ASSERT_TRUE(set.Edit());
        v.SetAsString(QStringLiteral("typed"));
        set.RestoreField(before);
        EXPECT_EQ(v.AsString(), shown) << recNo;
        EXPECT_EQ(v.IsNull(), wasNull) << recNo;
        EXPECT_FALSE(set.Modified()) << recNo;
        // Another field set before stays set.
        d.SetAsString(QStringLiteral("kept"));
        const DbDataSet::FieldState inEdit = set.SaveField(v.Index());
        v.SetAsString(QStringLiteral("again"));
        set.RestoreField(inEdit);
        EXPECT_TRUE(set.Modified()) << recNo;
        ASSERT_TRUE(set.Post());
    }
    EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM u ORDER BY id")), (QStringList{"1|one|kept", "2|<NULL>|kept"}));

    set.Append();
    set.FieldByName(QStringLiteral("id")).SetAsInteger(3);
    const DbDataSet::FieldState fresh = set.SaveField(d.Index());
    d.SetAsString(QStringLiteral("typed"));
    set.RestoreField(fresh);
    EXPECT_TRUE(set.Modified());
    ASSERT_TRUE(set.Post());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT d FROM u WHERE id = 3")), QStringLiteral("dflt"));
    QStringList writes;
    for (const QString &s : sent.statements)
        if (s.startsWith(QLatin1String("UPDATE")) || s.startsWith(QLatin1String("INSERT")))
            writes << s;
    ASSERT_EQ(writes.size(), 3) << writes.join(QLatin1Char('\n')).toStdString();
    for (const QString &s : writes)
        EXPECT_FALSE(s.contains(QLatin1String("`v`")) || s.contains(QLatin1String("typed"))) << s.toStdString();
}

TEST_F(QueryDataSet, ARefusedPostKeepsTheUsersValues)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10), n DECIMAL(5,2))"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1,'a',1.50),(2,'b',2),(3,'c',3)"));
    set.SetSQL(QStringLiteral("SELECT * FROM t ORDER BY id"));
    set.Open();
    DbField &id = set.FieldByName(QStringLiteral("id")), &v = set.FieldByName(QStringLiteral("v"));

    // A duplicate key: the server's text, the record still in edit with what the user typed.
    set.SetRecNo(2);
    set.Edit();
    id.SetAsInteger(1);
    v.SetAsString(QStringLiteral("typed"));
    try {
        set.Post();
        ADD_FAILURE() << "posted";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Duplicate entry"))) << e.Message().toStdString();
        EXPECT_EQ(e.ErrorCode(), 1062u);
    }
    EXPECT_EQ(set.State(), DbDataSetState::Edit);
    EXPECT_EQ(id.AsInteger(), 1);
    EXPECT_EQ(v.AsString(), QStringLiteral("typed"));
    set.Cancel();
    EXPECT_EQ(id.AsInteger(), 2);
    EXPECT_EQ(v.AsString(), QStringLiteral("b"));

    // A row another session deleted, for an edit and for a delete; an aborting handler is quiet.
    db.exec(QStringLiteral("DELETE FROM t WHERE id = 3"));
    set.Last();
    set.Edit();
    v.SetAsString(QStringLiteral("gone"));
    EXPECT_THROW(set.Post(), EDatabaseError);
    EXPECT_EQ(v.AsString(), QStringLiteral("gone"));
    QString seen;
    set.OnPostError = [&](DbDataSet &, const EDatabaseError &e, DbDataAction &action) {
        seen = e.Message();
        action = DbDataAction::Abort;
    };
    EXPECT_FALSE(set.Post());
    EXPECT_EQ(seen, QStringLiteral("Row changed or deleted by another user"));
    EXPECT_EQ(set.State(), DbDataSetState::Edit);
    set.Cancel();
    EXPECT_THROW(set.Delete(), EDatabaseError);
    EXPECT_EQ(set.RecordCount(), 3);

    // The same value in another spelling: the server finds the row and changes nothing.
    set.First();
    set.Edit();
    set.FieldByName(QStringLiteral("n")).SetAsString(QStringLiteral("1.5"));
    EXPECT_TRUE(set.Post());
    EXPECT_EQ(set.FieldByName(QStringLiteral("n")).AsString(), QStringLiteral("1.50"));
}

TEST_F(QueryDataSet, PostsAreTheTransactionsToCommitOrRollBack)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1,'a')"));
    session.SetAutoCommit(false);
    session.SetTransactSafe(true);
    set.SetSQL(QStringLiteral("SELECT * FROM t"));
    set.Open();
    auto post = [&](const char *value) {
        set.Edit();
        set.FieldByName(QStringLiteral("v")).SetAsString(QString::fromLatin1(value));
        set.Post();
    };
    const QString check = QStringLiteral("SELECT v FROM t");
    post("b");
    EXPECT_EQ(db.scalar(check), QStringLiteral("a"));
    session.Commit();
    EXPECT_EQ(db.scalar(check), QStringLiteral("b"));
    post("c");
    session.Rollback();
    EXPECT_EQ(db.scalar(check), QStringLiteral("b"));
    EXPECT_EQ(set.FieldByName(QStringLiteral("v")).AsString(), QStringLiteral("c"));
    set.Refresh();
    EXPECT_EQ(set.FieldByName(QStringLiteral("v")).AsString(), QStringLiteral("b"));
}

TEST_F(QueryDataSet, AStreamedResultNeverBlocksItsSession)
{
    StreamBigTable(100);
    set.Open();
    EXPECT_EQ(set.RecordCount(), 100);
    EXPECT_TRUE(set.CanFetchMore());
    EXPECT_EQ(set.KeyFields(), QStringList{"id"}); // the keys came from the connection's own session
    set.SetRecNo(100);
    set.Next(); // reads on
    EXPECT_EQ(set.RecNo(), 101);
    EXPECT_GT(set.RecordCount(), 101);

    // Another statement on the session: the rest is read first.
    EXPECT_EQ(Scalar(session, QStringLiteral("SELECT COUNT(*) FROM big")), QStringLiteral("5000"));
    EXPECT_EQ(set.RecordCount(), 5000);
    EXPECT_FALSE(set.CanFetchMore());

    // A post of the data set itself, and an open of another on the session.
    set.Open();
    set.Edit();
    set.FieldByName(QStringLiteral("v")).SetAsString(QStringLiteral("first"));
    set.Post();
    EXPECT_EQ(set.RecordCount(), 5000);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM big WHERE id = 1")), QStringLiteral("first"));
    set.Open();
    DbQueryDataSet other(&session);
    other.SetSQL(QStringLiteral("SELECT 1"));
    other.Open();
    EXPECT_EQ(set.RecordCount(), 5000);
    EXPECT_EQ(set.Locate(QStringLiteral("v"), QStringLiteral("v4999")), true);

    // On the connection's own session the whole result is read at open; so with fetch-all.
    DbQueryDataSet shared(&connection.Session());
    shared.SetStoreResult(false);
    shared.SetFetchBatch(100);
    shared.SetSQL(QStringLiteral("SELECT * FROM big"));
    shared.Open();
    EXPECT_EQ(shared.RecordCount(), 5000);
    EXPECT_FALSE(shared.CanFetchMore());
    set.SetFetchAllOnOpen(true);
    set.Open();
    EXPECT_EQ(set.RecordCount(), 5000);
}

// A grid lets events run between batches of rows; a command run from them may check the session
// (the explorer pings before it opens a window). The ping cannot interrupt the rows and must not
// take the reading session for a lost one, which would make a new session under the read.
TEST_F(QueryDataSet, APingWhileTheRowsAreReadLeavesTheSessionAndTheRead)
{
    StreamBigTable(1000);
    ASSERT_TRUE(session.Connect());
    const unsigned long id = session.ThreadId();
    ASSERT_NE(id, 0u);
    int pings = 0;
    set.OnFetchProgress = [&](DbDataSet &, quint64 Position, bool &) {
        if (Position == 100) {
            ++pings;
            EXPECT_NO_THROW(session.Ping());
        }
    };
    set.Open();
    EXPECT_EQ(pings, 1);
    EXPECT_EQ(session.ThreadId(), id);
    EXPECT_EQ(set.RecordCount(), 1000);
    set.FetchAll();
    EXPECT_EQ(set.RecordCount(), 5000);
    set.Last();
    EXPECT_EQ(set.FieldByName(QStringLiteral("v")).AsString(), QStringLiteral("v5000"));
    // Once the rows are read, a ping asks the server again.
    EXPECT_NO_THROW(session.Ping());
    EXPECT_EQ(session.ThreadId(), id);
}

TEST_F(QueryDataSet, ParametersAreFoundOutsideLiteralsAndSentEscaped)
{
    struct Case {
        const char *sql;
        QStringList names;
    };
    const std::vector<Case> cases = {
        {"SELECT * FROM t WHERE a = :a AND b=:B_2", {"a", "B_2"}},
        {"SELECT ':a', \":b\", `:c`, '10:30' FROM t", {}},
        {"SELECT 1 /* :a */ # :b\n -- :c\n, :d", {"d"}},
        {"SELECT @a:=1, @b := :v, x::y", {"v"}},
        {"SELECT :a, :A, :a2", {"a", "A", "a2"}},
    };
    for (const Case &c : cases) {
        QStringList names;
        for (const DbParamMarker &m : DbFindParamMarkers(QString::fromUtf8(c.sql)))
            names << m.Name;
        EXPECT_EQ(names, c.names) << c.sql;
    }

    set.SetSQL(QStringLiteral("SELECT :s AS s, :n AS n, :d AS d, :dt AS dt, :b AS b, :z AS z, :u AS u, "
                              "':n' AS lit, @x:=5 AS x, '10:30' AS t, :N AS again"));
    ASSERT_EQ(set.Params().Count(), 7);
    set.ParamByName(QStringLiteral("s")).SetAsString(QStringLiteral("it's \\ \"q\""));
    set.ParamByName(QStringLiteral("n")).SetAsInteger(-42);
    set.ParamByName(QStringLiteral("d")).SetAsDate(QDate(2024, 2, 29));
    set.ParamByName(QStringLiteral("dt")).SetAsDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 600)));
    set.ParamByName(QStringLiteral("b")).SetAsBytes(QByteArray("\0'x", 3));
    set.ParamByName(QStringLiteral("z")).Clear();
    EXPECT_FALSE(set.ParamByName(QStringLiteral("u")).IsAssigned());
    EXPECT_TRUE(set.ParamByName(QStringLiteral("z")).IsAssigned());
    EXPECT_EQ(set.ParamByName(QStringLiteral("d")).DataType(), DbFieldType::Date);
    set.Open();
    const QStringList expected = {"it's \\ \"q\"", "-42", "2024-02-29", "2024-01-02 03:04:05.600", "", "", "", ":n", "5", "10:30", "-42"};
    for (int i = 0; i < set.FieldCount(); ++i) {
        if (i == 4)
            continue; // bytes, below
        EXPECT_EQ(set.Field(i)->AsString(), expected[i]) << i;
    }
    EXPECT_EQ(set.Field(4)->AsBytes(), QByteArray("\0'x", 3));
    EXPECT_TRUE(set.FieldByName(QStringLiteral("z")).IsNull());
    EXPECT_TRUE(set.FieldByName(QStringLiteral("u")).IsNull());

    // A new text keeps the values of the names that stay.
    set.SetSQL(QStringLiteral("SELECT :n + 1 AS m"));
    set.Open();
    EXPECT_EQ(set.Field(0)->AsString(), QStringLiteral("-41"));

    // With the check off and markers passed through, the text goes as it stands.
    set.SetParamCheck(false);
    set.SetParamsAsIs(true);
    set.SetSQL(QStringLiteral("SELECT :n AS m"));
    StatementRecorder recorder(&session);
    EXPECT_THROW(set.Open(), EDatabaseError);
    EXPECT_EQ(recorder.statements, QStringList{"SELECT :n AS m"});
}

TEST_F(QueryDataSet, ServerValuesKeepTheirTypes)
{
    set.SetSQL(QStringLiteral("SELECT CAST(18446744073709551615 AS UNSIGNED) AS u, -9223372036854775807 - 1 AS s, "
                              "CAST('-12345678901234567890.125' AS DECIMAL(30,3)) AS d, "
                              "TIME'-01:30:00' AS t, 0.1e0 AS f"));
    set.Open();
    EXPECT_EQ(set.Field(0)->Value(), QVariant(quint64(18446744073709551615ULL)));
    EXPECT_EQ(set.Field(1)->Value(), QVariant(qint64(std::numeric_limits<qint64>::min())));
    EXPECT_EQ(set.Field(2)->Value().value<DbDecimal>().Text(), QStringLiteral("-12345678901234567890.125"));
    EXPECT_EQ(set.Field(3)->Value(), QVariant(QStringLiteral("-01:30:00"))); // no time of day: its text
    EXPECT_EQ(set.Field(4)->Value(), QVariant(0.1));
    EXPECT_FALSE(set.CanModify());
}

TEST_F(QueryDataSet, TextSizesAreCharactersBinarySizesBytes)
{
    db.exec(QStringLiteral("CREATE TABLE sizes (a VARCHAR(40), b CHAR(3), c VARBINARY(16), d TEXT) DEFAULT CHARSET utf8mb4"));
    set.SetSQL(QStringLiteral("SELECT * FROM sizes"));
    set.Open();
    EXPECT_EQ(set.FieldByName(QStringLiteral("a")).Size(), 40);
    EXPECT_EQ(set.FieldByName(QStringLiteral("b")).Size(), 3);
    EXPECT_EQ(set.FieldByName(QStringLiteral("c")).Size(), 16);
    EXPECT_EQ(set.FieldByName(QStringLiteral("d")).Size(), 65535);
}

TEST_F(QueryDataSet, AUnidirectionalResultIsReadForwardHoldingLittle)
{
    db.exec(QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY, v VARCHAR(10))"));
    db.exec(QStringLiteral("INSERT INTO big SELECT seq, CONCAT('v', seq) FROM seq_1_to_5000"));
    set.SetUniDirectional(true); // streamed although StoreResult is set
    set.SetSQL(QStringLiteral("SELECT * FROM big ORDER BY id"));
    set.Open();
    EXPECT_THROW(set.SetUniDirectional(false), EDatabaseError);
    EXPECT_FALSE(set.CanModify());
    EXPECT_THROW(set.GetBookmark(), EDatabaseError);
    set.First(); // nothing passed yet

    int records = 0, mostHeld = 0;
    bool inOrder = true;
    while (!set.Eof()) {
        ++records;
        inOrder = inOrder && set.RecNo() == records && set.FieldByName(QStringLiteral("id")).AsInteger() == records;
        mostHeld = std::max(mostHeld, set.RecordCount());
        set.Next();
    }
    EXPECT_EQ(records, 5000);
    EXPECT_TRUE(inOrder);
    EXPECT_LE(mostHeld, set.FetchBatch() + 256); // passed records were let go
    EXPECT_EQ(set.FieldByName(QStringLiteral("v")).AsString(), QStringLiteral("v5000"));

    EXPECT_THROW(set.First(), EDatabaseError);
    EXPECT_THROW(set.Prior(), EDatabaseError);
    EXPECT_THROW(set.Locate(QStringLiteral("id"), 1), EDatabaseError);
    EXPECT_THROW(set.SortBy(0, DbSortOrder::Descending), EDatabaseError);
    EXPECT_THROW(set.Edit(), EDatabaseError);

    // A new open starts again at the first record.
    set.Open();
    EXPECT_EQ(set.RecNo(), 1);
    set.SetRecNo(3);
    EXPECT_EQ(set.FieldByName(QStringLiteral("id")).AsInteger(), 3);
}

// A read that a failure ends (the statement killed, the connection lost) leaves the records read
// before it, but they are never taken for the whole result: whatever reads on past them meets the
// failure again, however often it asks, until the data set is read anew.
TEST_F(QueryDataSet, ARowReadCutOffByAFailureIsNeverTheEndOfTheRows)
{
    // Rows long enough that the connection's buffers cannot hold the rest when the read is killed.
    db.exec(QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY, v VARCHAR(10), note TEXT)"));
    db.exec(QStringLiteral("INSERT INTO big SELECT seq, CONCAT('v', seq), REPEAT('n', 800) FROM seq_1_to_20000"));
    set.SetStoreResult(false);
    set.SetFetchBatch(100);
    set.SetSQL(QStringLiteral("SELECT * FROM big ORDER BY id"));
    set.Open();
    ASSERT_EQ(set.RecordCount(), 100);
    db.exec(QStringLiteral("KILL QUERY %1").arg(session.ThreadId()));

    int walked = 1;
    QString failure;
    try {
        for (set.First(); !set.Eof(); set.Next())
            ++walked;
    } catch (const EDatabaseError &e) {
        failure = e.Message();
    }
    ASSERT_FALSE(failure.isEmpty()) << "walked " << walked << " rows to an end";
    const int read = set.RecordCount();
    EXPECT_LT(read, 20000);
    EXPECT_LE(walked, read);
    ASSERT_NE(set.FetchError(), nullptr);
    EXPECT_EQ(failure, set.FetchError()->Message());
    EXPECT_FALSE(set.CanFetchMore());

    // Every further reader meets it: a second walk, the last record, all records, a search.
    set.First();
    set.SetRecNo(read);
    try {
        set.Next();
        ADD_FAILURE() << "a second walk ended at the rows read";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), failure + QStringLiteral("\nThe rows after the first %1 could not be read.").arg(read));
        EXPECT_EQ(e.ErrorCode(), set.FetchError()->ErrorCode());
    }
    EXPECT_FALSE(set.Eof());
    EXPECT_EQ(set.RecNo(), read);
    EXPECT_THROW(set.Last(), EDatabaseError);
    EXPECT_THROW(set.FetchAll(), EDatabaseError);
    EXPECT_THROW(set.Locate(QStringLiteral("id"), 20000), EDatabaseError);
    EXPECT_TRUE(set.Locate(QStringLiteral("id"), 1));

    // Read anew, the rows are whole again.
    set.Refresh();
    EXPECT_EQ(set.FetchError(), nullptr);
    set.FetchAll();
    EXPECT_EQ(set.RecordCount(), 20000);
}

// The rows a session drops unread when it closes (a disconnect under a streamed result) are no end
// of the data either.
TEST_F(QueryDataSet, RowsLeftUnreadByADisconnectAreNoEnd)
{
    StreamBigTable(100);
    set.Open();
    ASSERT_EQ(set.RecordCount(), 100);
    session.Disconnect();
    set.SetRecNo(100);
    EXPECT_THROW(set.Next(), EDatabaseError);
    ASSERT_NE(set.FetchError(), nullptr);
    EXPECT_THROW(set.Last(), EDatabaseError);
}

// A filter that hides every record of the first batches does not make the data set look empty or
// ended: the records it shows further on are read.
TEST_F(QueryDataSet, AFilterThatHidesTheFirstRowsReadFindsTheOthers)
{
    StreamBigTable(100);
    set.SetFilter(QStringLiteral("id > 4900"));
    set.SetFiltered(true);
    set.Open();
    ASSERT_FALSE(set.IsEmpty());
    EXPECT_EQ(set.FieldByName(QStringLiteral("id")).AsString(), QStringLiteral("4901"));
    int shown = 0;
    for (set.First(); !set.Eof(); set.Next())
        ++shown;
    EXPECT_EQ(shown, 100);

    set.SetFilter(QStringLiteral("id = 1 OR id = 3000"));
    set.Open();
    int found = 0;
    for (set.First(); !set.Eof(); set.Next())
        ++found;
    EXPECT_EQ(found, 2);
}
