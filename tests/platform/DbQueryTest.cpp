/*
 * Checks DbQuery against a live server over one connected DbSession. Tables are mostly set up
 * through the fixture's db, which works on another connection, so it can also hold a lock against
 * the session or show what has been committed. The tests follow a statement from Open, Execute or
 * Start through its rows, counts and errors to the point where the session can take the next
 * statement. That last step matters throughout: an answer that is still unread blocks the session
 * for whoever comes next.
 */
#include "tests/platform/DbFixture.h"

#include "platform/db/DbDataSet.h"
#include "platform/db/DbText.h"

#include <QThread>
#include <errmsg.h>

class DbQueryTest : public DbFixture
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on an
    // unconnected session.
    void SetUp() override { ASSERT_TRUE(session.Connect()); }
    DbSession session{&connection};
};

// LIMIT 0 makes the server describe the columns without sending a row, so Eof is true at once
// while FieldCount is already 15: fourteen table columns and one expression.
TEST_F(DbQueryTest, ColumnDescriptionsOfTheCommonTypes)
{
    db.exec(QStringLiteral(
        "CREATE TABLE t (id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, big BIGINT, "
        "price DECIMAL(10,2) NOT NULL, ratio FLOAT, day DATE, moment DATETIME, span TIME, "
        "stamp TIMESTAMP NULL, code CHAR(4), name VARCHAR(50), note TEXT, data BLOB, "
        "kind ENUM('a','b'), tags SET('x','y'))"));
    DbQuery q(&session);
    q.Open(QStringLiteral("SELECT t.*, 1 + 1 AS two FROM t AS t LIMIT 0"));
    ASSERT_EQ(q.FieldCount(), 15);
    EXPECT_TRUE(q.Eof());

    // Entries are matched to the result by position, so the array must keep the order of the
    // columns in CREATE TABLE, with the expression last.
    struct Expect {
        const char *name;
        enum_field_types type;
        DbFieldType kind;
        unsigned decimals;
        bool isUnsigned, notNull, binary;
    };
    // The wire type alone does not decide the field kind. Both id and two arrive as
    // MYSQL_TYPE_LONG but map to AutoInc and Integer, and both note and data arrive as
    // MYSQL_TYPE_BLOB but map to Memo and Blob. ENUM and SET columns come as plain
    // MYSQL_TYPE_STRING; only their flags, checked after the loop, tell them apart.
    const Expect expected[] = {
        {"id", MYSQL_TYPE_LONG, DbFieldType::AutoInc, 0, true, true, false},
        {"big", MYSQL_TYPE_LONGLONG, DbFieldType::Largeint, 0, false, false, false},
        {"price", MYSQL_TYPE_NEWDECIMAL, DbFieldType::BCD, 2, false, true, false},
        {"ratio", MYSQL_TYPE_FLOAT, DbFieldType::Float, 31, false, false, false},
        {"day", MYSQL_TYPE_DATE, DbFieldType::Date, 0, false, false, false},
        {"moment", MYSQL_TYPE_DATETIME, DbFieldType::DateTime, 0, false, false, false},
        {"span", MYSQL_TYPE_TIME, DbFieldType::Time, 0, false, false, false},
        {"stamp", MYSQL_TYPE_TIMESTAMP, DbFieldType::DateTime, 0, true, false, false}, // the server says so
        {"code", MYSQL_TYPE_STRING, DbFieldType::String, 0, false, false, false},
        {"name", MYSQL_TYPE_VAR_STRING, DbFieldType::String, 0, false, false, false},
        {"note", MYSQL_TYPE_BLOB, DbFieldType::Memo, 0, false, false, false},
        {"data", MYSQL_TYPE_BLOB, DbFieldType::Blob, 0, false, false, true},
        {"kind", MYSQL_TYPE_STRING, DbFieldType::String, 0, false, false, false},
        {"tags", MYSQL_TYPE_STRING, DbFieldType::String, 0, false, false, false},
        {"two", MYSQL_TYPE_LONG, DbFieldType::Integer, 0, false, true, false},
    };
    for (int i = 0; i < q.FieldCount(); ++i) {
        const DbColumn &c = q.Column(i);
        const Expect &e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c.Name, QLatin1String(e.name));
        EXPECT_EQ(c.Type, e.type);
        EXPECT_EQ(DbFieldTypeOf(c), e.kind);
        EXPECT_EQ(c.Decimals, e.decimals);
        EXPECT_EQ(c.IsUnsigned(), e.isUnsigned);
        EXPECT_EQ(c.IsNotNull(), e.notNull);
        EXPECT_EQ(c.IsBinary(), e.binary);
        // Indexes 0 to 13 are columns of t. The expression at 14 has no origin, so its table,
        // column and database names must be empty.
        const bool fromTable = i < 14;
        EXPECT_EQ(c.OrgTable, fromTable ? QStringLiteral("t") : QString());
        EXPECT_EQ(c.OrgName, fromTable ? QLatin1String(e.name) : QString());
        EXPECT_EQ(c.Database, fromTable ? db.name() : QString());
    }
    EXPECT_TRUE(q.Column(0).IsPrimaryKey());
    EXPECT_EQ(q.Column(2).Length, 12u); // DECIMAL(10,2): digits, point and sign
    // Length counts bytes at the widest character: 50 characters of up to 4 bytes give 200.
    EXPECT_EQ(q.Column(9).Length, 200u); // VARCHAR(50) in bytes of utf8mb4
    EXPECT_EQ(q.Column(9).CharsetNr, 45u); // utf8mb4_general_ci
    EXPECT_EQ(q.Column(11).CharsetNr, 63u);
    EXPECT_TRUE(q.Column(12).Flags & ENUM_FLAG);
    EXPECT_TRUE(q.Column(13).Flags & SET_FLAG);
    // The valid indexes are 0 to 14; the first one past the end raises an error.
    EXPECT_THROW(q.Column(15), EDatabaseError);
}

TEST_F(DbQueryTest, NullEmptyTextAndBytesWithNulStayApart)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT, s VARCHAR(10), b BLOB)"));
    // Text with NUL and quotes goes through the session's escaping; any bytes go as a hex literal.
    const QString text = QString::fromUtf8("a\0b'\\\"\n\r\x1a\xc3\xbf\x00z", 13);
    // The explicit length is needed because a plain C string would end at the first NUL. The byte
    // 0xFF is never valid in UTF-8, so this value could not make the trip as text.
    const QByteArray bytes("a\0b'\\\"\n\r\x1a\xff\x00z", 12);
    DbQuery q(&session);
    q.Execute(QStringLiteral("INSERT INTO t VALUES (1, NULL, NULL), (2, '', ''), (3, 'x', %1), (4, 'y', %2)")
                  .arg(DbQuoteString(text, &session), DbHexLiteral(bytes)));
    EXPECT_EQ(q.AffectedRows(), 4u);

    ASSERT_TRUE(q.Open(QStringLiteral("SELECT s, b FROM t ORDER BY id")));
    EXPECT_EQ(q.RowCount(), 4u);
    EXPECT_TRUE(q.IsNull(0));
    // The column is named b; the lookup by name ignores case.
    EXPECT_TRUE(q.IsNull(QStringLiteral("B")));
    EXPECT_TRUE(q.AsString(0).isNull());
    ASSERT_TRUE(q.Next());
    // An empty string also has no characters, so IsNull is what separates row 2 from the NULLs of
    // row 1.
    EXPECT_FALSE(q.IsNull(0));
    EXPECT_FALSE(q.IsNull(1));
    EXPECT_EQ(q.Length(1), 0);
    EXPECT_TRUE(q.AsString(0).isEmpty());
    ASSERT_TRUE(q.Next());
    // Length is in bytes: the text has 12 characters, but one of them takes two bytes in UTF-8,
    // which makes 13.
    EXPECT_EQ(q.Length(1), 13);
    EXPECT_EQ(q.Bytes(1), text.toUtf8());
    ASSERT_TRUE(q.Next());
    EXPECT_EQ(q.Bytes(QStringLiteral("b")), bytes);
    EXPECT_FALSE(q.Next());
    EXPECT_TRUE(q.Eof());
    EXPECT_THROW(q.Bytes(1), EDatabaseError); // no current row
    // A stored result can be rewound even after Next has run off its end, and reading works again
    // from the first row.
    ASSERT_TRUE(q.First());
    EXPECT_TRUE(q.IsNull(0));
}

TEST_F(DbQueryTest, FieldsAreFoundByNameWithoutRegardToCase)
{
    DbQuery q(&session);
    ASSERT_TRUE(q.Open(QStringLiteral("SHOW PROCESSLIST")));
    // The list has at least one row, since the session asking for it is itself a process.
    ASSERT_GE(q.RowCount(), 1u);
    // FieldName gives the server's spelling, not the one used for the lookup.
    EXPECT_EQ(q.FieldName(q.FieldIndex(QStringLiteral("Db"))), QStringLiteral("db"));
    EXPECT_GE(q.FieldIndex(QStringLiteral("ID")), 0);
    // FieldIndex answers an unknown name with -1, while the accessors that take a name raise an
    // error.
    EXPECT_EQ(q.FieldIndex(QStringLiteral("Nope")), -1);
    EXPECT_THROW(q.AsString(QStringLiteral("Nope")), EDatabaseError);

    // Of two equal names the first wins.
    ASSERT_TRUE(q.Open(QStringLiteral("SELECT 1 AS a, 2 AS A")));
    EXPECT_EQ(q.AsString(QStringLiteral("a")), QStringLiteral("1"));
}

// In quiet mode a refused statement returns false and leaves the query inactive, at Eof and
// without fields or rows, so code that loops over the result simply does nothing. The error stays
// readable on both the query and its session until the next statement succeeds.
TEST_F(DbQueryTest, QuietModeReportsARefusalThroughItsState)
{
    DbQuery q(&session, DbQuery::ErrorMode::Quiet);
    EXPECT_FALSE(q.Open(QStringLiteral("SELECT * FROM missing_table")));
    EXPECT_TRUE(q.Failed());
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RowCount(), 0u);
    EXPECT_EQ(q.FieldCount(), 0);
    EXPECT_EQ(q.ErrorCode(), 1146u);
    EXPECT_EQ(q.SqlState(), QStringLiteral("42S02"));
    EXPECT_EQ(q.ErrorText(), QStringLiteral("Table '%1.missing_table' doesn't exist").arg(db.name()));
    EXPECT_EQ(session.LastError(), q.ErrorText());

    // The next statement runs normally and clears the state.
    EXPECT_TRUE(q.Open(QStringLiteral("SELECT 7")));
    EXPECT_FALSE(q.Failed());
    EXPECT_EQ(q.AsString(0), QStringLiteral("7"));
    EXPECT_EQ(session.LastErrorCode(), 0u);

    // The raising mode carries the same facts.
    DbQuery raising(&session);
    try {
        raising.Execute(QStringLiteral("DROP TABLE missing_table"));
        FAIL() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.ErrorCode(), 1051u);
        EXPECT_EQ(e.SqlState(), QStringLiteral("42S02"));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("missing_table"))) << e.Message().toStdString();
    }
}

// The protocol allows no new statement until every result of the last one has been read. Execute
// therefore has to discard rows nobody asked for, or the statement after it would fail.
TEST_F(DbQueryTest, StatementsWithoutResultLeaveTheSessionInStep)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, n INT)"));
    db.exec(QStringLiteral("CREATE PROCEDURE two_results() BEGIN SELECT 1; SELECT 2, 3; END"));
    DbQuery q(&session);
    // Rows of a SELECT sent without a result, and every result of a procedure, are read past.
    EXPECT_TRUE(q.Execute(QStringLiteral("SELECT * FROM information_schema.COLUMNS")));
    EXPECT_TRUE(q.Execute(QStringLiteral("CALL two_results()")));
    EXPECT_TRUE(q.Execute(QStringLiteral("INSERT INTO t (n) VALUES (5), (6)")));
    EXPECT_EQ(q.AffectedRows(), 2u);
    // For an insert of several rows the server reports the first generated id: the rows get 1 and
    // 2, and InsertId is 1.
    EXPECT_EQ(q.InsertId(), 1u);
    ASSERT_TRUE(q.Open(QStringLiteral("CALL two_results()")));
    EXPECT_EQ(q.AsString(0), QStringLiteral("1"));
    // The query is still open on the first result of the procedure, yet the same session answers,
    // so the second result has already been read past. The sum is 5 + 6 = 11.
    EXPECT_EQ(Scalar(session, QStringLiteral("SELECT SUM(n) FROM t")), QStringLiteral("11"));

    // A statement without a result set opens empty.
    ASSERT_TRUE(q.Open(QStringLiteral("UPDATE t SET n = n + 1")));
    EXPECT_EQ(q.FieldCount(), 0);
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.AffectedRows(), 2u);
}

TEST_F(DbQueryTest, AStreamedResultHoldsTheSessionUntilItsLastRow)
{
    db.exec(QStringLiteral("CREATE TABLE t (n INT)"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1), (2), (3)"));
    DbQuery stream(&session);
    ASSERT_TRUE(stream.Open(QStringLiteral("SELECT n FROM t ORDER BY n"), DbQuery::Fetch::Streamed));
    EXPECT_EQ(stream.AsString(0), QStringLiteral("1"));

    DbQuery other(&session, DbQuery::ErrorMode::Quiet);
    EXPECT_FALSE(other.Execute(QStringLiteral("SELECT 1")));
    // This error comes from the client library, which refuses the statement while the rows of the
    // stream are still unread.
    EXPECT_EQ(other.ErrorCode(), unsigned(CR_COMMANDS_OUT_OF_SYNC));

    ASSERT_TRUE(stream.Next());
    EXPECT_THROW(stream.First(), EDatabaseError); // forward only
    // Row 1 was already checked after Open and cannot be read again, so it is entered by hand; the
    // stream now stands on row 2.
    QStringList seen{QStringLiteral("1"), stream.AsString(0)};
    while (stream.Next())
        seen << stream.AsString(0);
    EXPECT_EQ(seen, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(stream.RowCount(), 3u);
    // Reaching the last row is enough to free the session; the stream has not been closed here.
    EXPECT_TRUE(other.Execute(QStringLiteral("SELECT 1")));

    // Closing early frees the session as well.
    ASSERT_TRUE(stream.Open(QStringLiteral("SELECT n FROM t"), DbQuery::Fetch::Streamed));
    stream.Close();
    EXPECT_TRUE(other.Execute(QStringLiteral("SELECT 1")));
}

TEST_F(DbQueryTest, EscapingFollowsTheSessionsSqlMode)
{
    const QString value = QStringLiteral("It's a \\ \"test\"\nünïcode");
    DbQuery q(&session);
    // DEFAULT is a keyword and the other mode a string literal, so the quotes are part of the
    // array's values. Under NO_BACKSLASH_ESCAPES a backslash is an ordinary character, and
    // doubling it would change the value, which is why DbQuoteString needs the session.
    for (const char *mode : {"DEFAULT", "'NO_BACKSLASH_ESCAPES'"}) {
        SCOPED_TRACE(mode);
        q.Execute(QStringLiteral("SET SESSION sql_mode = %1").arg(QLatin1String(mode)));
        ASSERT_TRUE(q.Open(QStringLiteral("SELECT %1").arg(DbQuoteString(value, &session))));
        EXPECT_EQ(q.AsString(0), value);
    }
}

// A started statement runs on the server while the caller goes on; whoever needs the session next
// reads its answer first, and Finish reports it, a refusal included.
TEST_F(DbQueryTest, AStartedStatementRunsWhileTheCallerGoesOn)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"));
    session.SetTransactSafe(true);
    // With autocommit off, db sees the session's rows only after a Commit, which the checks below
    // rely on.
    session.SetAutoCommit(false);

    // The statement waits for a lock another connection holds: Start comes back meanwhile.
    db.exec(QStringLiteral("DO GET_LOCK('tw_started', 0)"));
    DbQuery started(&session, DbQuery::ErrorMode::Quiet);
    // The row is inserted only if GET_LOCK returns 1, so the single affected row at Finish shows
    // that the statement waited for the lock and got it.
    ASSERT_TRUE(started.Start(QStringLiteral("INSERT INTO t SELECT 1 FROM DUAL WHERE GET_LOCK('tw_started', 60) = 1")));
    EXPECT_TRUE(started.Pending());
    const QString waiting = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE 'INSERT%'")
                                .arg(session.ThreadId());
    bool running = false;
    // The server may not list the statement the moment Start returns, so this polls up to 100
    // times, 20 ms apart, about two seconds in all.
    for (int i = 0; i < 100 && !running; ++i) {
        running = db.scalar(waiting) == QLatin1String("1");
        if (!running)
            QThread::msleep(20);
    }
    EXPECT_TRUE(running) << "the server runs the statement after Start returned";
    db.exec(QStringLiteral("DO RELEASE_LOCK('tw_started')"));
    EXPECT_TRUE(started.Finish());
    EXPECT_FALSE(started.Pending());
    EXPECT_EQ(started.AffectedRows(), 1u);
    EXPECT_EQ(Scalar(session, QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("1"));

    // A refusal waits for Finish, also when a COMMIT read the answer first.
    ASSERT_TRUE(started.Start(QStringLiteral("INSERT INTO t VALUES (2), (1)")));
    session.Commit();
    EXPECT_FALSE(started.Pending());
    EXPECT_FALSE(started.Finish());
    EXPECT_EQ(started.ErrorCode(), 1062u);
    EXPECT_TRUE(started.ErrorText().startsWith(QStringLiteral("Duplicate entry '1'"))) << started.ErrorText().toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(id) FROM t")), QStringLiteral("1"));

    // The raising mode raises it at Finish.
    DbQuery raising(&session);
    ASSERT_TRUE(raising.Start(QStringLiteral("INSERT INTO t VALUES (1)")));
    // This statement has to read the pending answer first. It succeeds all the same, because the
    // refusal is kept for the query that started the insert.
    EXPECT_EQ(Scalar(session, QStringLiteral("SELECT 5")), QStringLiteral("5"));
    try {
        raising.Finish();
        FAIL() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.ErrorCode(), 1062u);
    }

    // A query that goes before Finish reads its answer: the session stays in step.
    {
        // The inner scope destroys the query while its insert is pending. Row 3 in the next check
        // shows that the statement was still carried out.
        DbQuery dropped(&session);
        ASSERT_TRUE(dropped.Start(QStringLiteral("INSERT INTO t VALUES (3)")));
    }
    EXPECT_EQ(Scalar(session, QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM t")), QStringLiteral("1,3"));
    session.Rollback();

    // A statement that cannot be sent fails at once.
    session.Disconnect();
    DbQuery unsent(&session, DbQuery::ErrorMode::Quiet);
    // Nothing was sent, so there is no answer to wait for: Pending stays false and Finish reports
    // the failure again.
    EXPECT_FALSE(unsent.Start(QStringLiteral("DO 1")));
    EXPECT_FALSE(unsent.Pending());
    EXPECT_FALSE(unsent.Finish());
}
