/*
 * Runs a query data set against a real table and checks typed reading, cursor movement, change
 * notices, stopping a fetch and the text sent for dates. Each test gets a fresh database from the
 * fixture, and SetUp fills the table and sets the query but leaves the data set closed. A test
 * therefore opens it first, which also connects the session. The expected record numbers and
 * values rest on the three rows inserted in SetUp.
 */
#include "tests/platform/DbFixture.h"

#include "platform/db/DbQueryDataSet.h"

#include <QStringList>

class DbDataSetTest : public DbFixture
{
protected:
    void SetUp() override
    {
        // One column for each field type under test; the order matters, since the tests also
        // address fields by index.
        db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20), born DATE, "
                               "seen DATETIME(6), span TIME, amount DECIMAL(30,10), ratio DOUBLE, data VARBINARY(8))"));
        // Row 1 holds extreme values, row 2 is NULL except for its key, and row 3 has an empty but
        // not NULL data value.
        db.exec(QStringLiteral("INSERT INTO t VALUES "
                               "(1, 'one', '2001-02-03', '2001-02-03 04:05:06.123456', '-838:59:59', "
                               "  12345678901234567890.0123456789, 0.1, x'00ff'),"
                               "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
                               "(3, 'three', '2003-01-01', '2003-01-01 00:00:00', '12:30:00', -1, -2.5e-7, '')"));
        // The ORDER BY makes record number and id agree, which the tests rely on.
        dataSet.SetSQL(QStringLiteral("SELECT * FROM t ORDER BY id"));
    }

    // Moves the cursor: afterwards the data set stands at Eof on its last record, so a caller must
    // go back to First before reading fields.
    QStringList Walk(const QString &field)
    {
        QStringList out;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            out << dataSet.FieldByName(field).AsString();
        return out;
    }

    // The data set is declared after the session it points to, so it is destroyed first; the
    // connection belongs to the base class and outlives both.
    DbSession session{&connection};
    DbQueryDataSet dataSet{&session};
};

TEST_F(DbDataSetTest, OpensOnItsSessionWithTypedFieldsAndWalksForward)
{
    dataSet.Open(); // connects the session
    EXPECT_TRUE(session.Connected());
    ASSERT_EQ(dataSet.FieldCount(), 8);
    // Same order as the columns in CREATE TABLE.
    const DbFieldType kinds[] = {DbFieldType::Integer, DbFieldType::String, DbFieldType::Date, DbFieldType::DateTime,
                                 DbFieldType::Time,    DbFieldType::BCD,    DbFieldType::Float, DbFieldType::Bytes};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(dataSet.Field(i)->DataType(), kinds[i]) << i;
    // Field names are found in any case; FindField returns nullptr for an unknown name where
    // FieldByName throws.
    EXPECT_EQ(dataSet.FindField(QStringLiteral("NAME")), dataSet.Field(1));
    EXPECT_EQ(dataSet.FindField(QStringLiteral("nope")), nullptr);
    EXPECT_THROW(dataSet.FieldByName(QStringLiteral("nope")), EDatabaseError);

    EXPECT_EQ(dataSet.RecordCount(), 3);
    EXPECT_EQ(Walk(QStringLiteral("id")), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(dataSet.Eof());
    // Eof does not step past the data: the record number stays at 3.
    EXPECT_EQ(dataSet.RecNo(), 3);

    dataSet.First();
    const DbField &seen = dataSet.FieldByName(QStringLiteral("seen"));
    // QTime holds milliseconds only, so .123456 reads as 123; SecondFraction keeps all six digits.
    EXPECT_EQ(seen.AsDateTime(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 123), Qt::UTC));
    EXPECT_EQ(seen.SecondFraction(), QStringLiteral("123456"));
    EXPECT_FALSE(dataSet.FieldByName(QStringLiteral("span")).AsTime().isValid()); // beyond one day
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("amount")).AsString(), QStringLiteral("12345678901234567890.0123456789"));
    // The explicit length is needed because the value starts with a zero byte.
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("data")).AsBytes(), QByteArray("\0\xff", 2));
    EXPECT_DOUBLE_EQ(dataSet.FieldByName(QStringLiteral("ratio")).AsFloat(), 0.1);
    dataSet.Next();
    for (int i = 1; i < 8; ++i)
        EXPECT_TRUE(dataSet.Field(i)->IsNull()) << i;
    bool ok = true;
    // A NULL reads as 0.0, and only the ok flag tells it from a stored zero.
    EXPECT_EQ(dataSet.Field(6)->AsFloat(&ok), 0.0);
    EXPECT_FALSE(ok);
    dataSet.Next();
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("born")).AsDate(), QDate(2003, 1, 1));
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("span")).AsTime(), QTime(12, 30));
    // Row 3 stores '' here, which must stay distinct from NULL.
    EXPECT_FALSE(dataSet.FieldByName(QStringLiteral("data")).IsNull());

    dataSet.Close();
    EXPECT_FALSE(dataSet.Active());
    EXPECT_EQ(dataSet.FieldCount(), 0);
}

TEST_F(DbDataSetTest, NavigationBookmarksAndHeldBackNotifications)
{
    std::vector<DbDataEvent> events;
    const int id = dataSet.AddListener([&](const DbDataNotice &n) { events.push_back(n.Event); });
    dataSet.Open();
    EXPECT_EQ(events, (std::vector<DbDataEvent>{DbDataEvent::Opened}));

    dataSet.Next();
    const DbBookmark mark = dataSet.GetBookmark();
    EXPECT_EQ(dataSet.RecNo(), 2);
    dataSet.Prior();
    // The first Prior reaches record 1; the second cannot move and sets Bof.
    dataSet.Prior();
    EXPECT_TRUE(dataSet.Bof());
    EXPECT_EQ(dataSet.RecNo(), 1);
    dataSet.Last();
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_EQ(dataSet.RecNo(), 3);

    // While controls are disabled nothing is sent; enabling sends one change.
    events.clear();
    dataSet.DisableControls();
    // Disabling nests: after two calls the first EnableControls still sends nothing, and the
    // second sends a single DataChanged for both moves.
    dataSet.DisableControls();
    dataSet.First();
    dataSet.Next();
    dataSet.EnableControls();
    EXPECT_TRUE(events.empty());
    dataSet.EnableControls();
    EXPECT_EQ(events, (std::vector<DbDataEvent>{DbDataEvent::DataChanged}));

    dataSet.GotoBookmark(mark);
    EXPECT_EQ(dataSet.RecNo(), 2);
    EXPECT_EQ(events.back(), DbDataEvent::Scrolled);
    EXPECT_TRUE(dataSet.BookmarkValid(mark));
    QByteArrayView v;
    // Rows and columns count from 0 here, unlike RecNo: row 2, column 1 is the name of id 3. A
    // NULL value, as in row 1, returns false.
    EXPECT_TRUE(dataSet.ValueAt(2, 1, &v));
    EXPECT_EQ(v, "three");
    EXPECT_FALSE(dataSet.ValueAt(1, 1, &v));

    // Bookmarks do not outlive the rows they mark.
    dataSet.Open();
    EXPECT_FALSE(dataSet.BookmarkValid(mark));
    EXPECT_THROW(dataSet.GotoBookmark(mark), EDatabaseError);
    // The listener writes to a local vector while the data set lives on in the fixture, so it is
    // removed before the test ends.
    dataSet.RemoveListener(id);
    events.clear();
    dataSet.Close();
    EXPECT_TRUE(events.empty());
}

TEST_F(DbDataSetTest, FetchProgressMayStopTheFetchInEitherTransferMode)
{
    for (bool store : {true, false}) {
        SCOPED_TRACE(store);
        dataSet.SetStoreResult(store);
        std::vector<quint64> positions;
        dataSet.OnFetchProgress = [&](DbDataSet &, quint64 position, bool &cancel) {
            positions.push_back(position);
            // The row at which cancel is set is still kept, so stopping at position 2 leaves two
            // records.
            cancel = position == 2;
        };
        dataSet.Open();
        EXPECT_EQ(positions, (std::vector<quint64>{1, 2}));
        EXPECT_EQ(Walk(QStringLiteral("id")), (QStringList{"1", "2"}));
        // The rest of the result was read past: the session runs the next statement.
        EXPECT_EQ(Scalar(session, QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("3"));
    }
    dataSet.SetSQL(QStringLiteral("DELETE FROM t WHERE id > 1"));
    // Returns the number of rows affected, here ids 2 and 3.
    EXPECT_EQ(dataSet.ExecSQL(), 2u);
    EXPECT_FALSE(dataSet.Active());
}

// Dates and times go to the server as the column's own text, padded, with milliseconds only when
// there are any; the years beyond four digits keep Qt's own writing.
TEST_F(DbDataSetTest, DatesAndTimesEncodeAsColumnText)
{
    dataSet.Open();
    const DbField &born = dataSet.FieldByName(QStringLiteral("born"));
    const DbField &seen = dataSet.FieldByName(QStringLiteral("seen"));
    const DbField &span = dataSet.FieldByName(QStringLiteral("span"));
    // The cases cover padding of years below 1000 and of milliseconds: 5 ms becomes .005 and 60 ms
    // becomes .060, while a whole second gets no fraction.
    const struct {
        QDate date;
        QTime time;
        const char *dateText, *timeText;
    } cases[] = {
        {QDate(2024, 1, 15), QTime(13, 45, 10), "2024-01-15", "13:45:10"},
        {QDate(999, 12, 31), QTime(0, 0, 0, 5), "0999-12-31", "00:00:00.005"},
        {QDate(1, 2, 3), QTime(23, 59, 59, 999), "0001-02-03", "23:59:59.999"},
        {QDate(9999, 12, 31), QTime(9, 8, 7, 60), "9999-12-31", "09:08:07.060"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(*born.Encode(c.date), QByteArray(c.dateText)) << c.dateText;
        EXPECT_EQ(*span.Encode(c.time), QByteArray(c.timeText)) << c.timeText;
        // A date with time is the two texts joined by one space.
        EXPECT_EQ(*seen.Encode(QDateTime(c.date, c.time)), QByteArray(c.dateText) + ' ' + c.timeText) << c.dateText;
    }
    const QDate far(12345, 6, 7);
    EXPECT_EQ(*born.Encode(far), far.toString(QStringLiteral("yyyy-MM-dd")).toLatin1());
}
