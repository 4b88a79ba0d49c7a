/*
 * Exercises the in-memory data set without a server: editing with its events, conversion of
 * values, filters, sorting, bookmarks and Locate. The fixture defines the fields, opens the set
 * and appends four records whose ids are their positions, so expected results can be written as
 * lists of ids. Ids() walks the visible records and then returns to the current one, which lets a
 * test check order and content between steps. Edits go into a buffer that Post keeps and Cancel
 * drops, and moving the cursor also ends an edit.
 */
#include "platform/db/DbMemDataSet.h"
#include "tests/support/LocaleScope.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {
// id, name, amount, born, span, note
class MemDataSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
        // AddFieldDef returns the definition itself, so the default can be set on it directly; it
        // must be in place before records are inserted.
        set.AddFieldDef(QStringLiteral("name"), DbFieldType::String, 20).Default = QStringLiteral("new");
        set.AddFieldDef(QStringLiteral("amount"), DbFieldType::BCD);
        set.AddFieldDef(QStringLiteral("born"), DbFieldType::Date);
        set.AddFieldDef(QStringLiteral("span"), DbFieldType::Time);
        set.AddFieldDef(QStringLiteral("note"), DbFieldType::Memo);
        set.Open();
        const QVariant null;
        // The records mix a quote, a colon, NULLs, a negative time, a time over 24 hours and, in
        // id 4, an empty note that is not NULL. Filters and sorting depend on these differences.
        set.AppendRecord({1, QStringLiteral("O'Brien"), QStringLiteral("10.50"), QDate(2019, 5, 1), QStringLiteral("-02:00:00"), null});
        set.AppendRecord({2, QStringLiteral("a:b"), QStringLiteral("3"), QDate(2021, 1, 1), QStringLiteral("00:30:00"), QStringLiteral("x")});
        set.AppendRecord({3, QStringLiteral("zed"), QStringLiteral("-7.25"), null, QStringLiteral("100:00:00"), null});
        set.AppendRecord({4, QStringLiteral("Alma"), null, QDate(2020, 1, 1), null, QStringLiteral("")});
        // Each test starts on id 1.
        set.First();
    }

    // Walking moves the cursor, so a pending edit is posted or dropped on the way. The bookmark is
    // checked before going back because it may mark no record, as when a filter shows none.
    QStringList Ids()
    {
        QStringList out;
        const DbBookmark mark = set.GetBookmark();
        for (set.First(); !set.Eof(); set.Next())
            out << set.FieldByName(QStringLiteral("id")).AsString();
        if (set.BookmarkValid(mark))
            set.GotoBookmark(mark);
        return out;
    }

    DbMemDataSet set;
};
} // namespace

TEST_F(MemDataSet, EditingGoesThroughTheBufferWithItsEvents)
{
    QStringList events;
    // Each handler only adds its name, so the list at the end proves the order of events over the
    // whole test.
    set.AfterInsert = [&](DbDataSet &) { events << "AfterInsert"; };
    set.BeforePost = [&](DbDataSet &) { events << "BeforePost"; };
    set.BeforeCancel = [&](DbDataSet &) { events << "BeforeCancel"; };
    set.AfterCancel = [&](DbDataSet &) { events << "AfterCancel"; };
    std::vector<std::pair<DbDataEvent, int>> notices;
    set.AddListener([&](const DbDataNotice &n) {
        // Other notices, such as scrolling, are left out; only changes in the number of rows are
        // compared.
        if (n.Event == DbDataEvent::RowsInserted || n.Event == DbDataEvent::RowsRemoved)
            notices.emplace_back(n.Event, n.Row);
    });
    DbField &name = set.FieldByName(QStringLiteral("name"));
    EXPECT_THROW(name.SetAsString(QStringLiteral("x")), EDatabaseError); // not editing

    // Insert stands before the current record and starts from the defaults.
    set.SetRecNo(2);
    ASSERT_TRUE(set.Insert());
    EXPECT_EQ(set.State(), DbDataSetState::Insert);
    EXPECT_EQ(set.RecNo(), 2);
    EXPECT_EQ(name.AsString(), QStringLiteral("new"));
    EXPECT_TRUE(set.FieldByName(QStringLiteral("id")).IsNull());
    set.FieldByName(QStringLiteral("id")).SetAsInteger(9);
    EXPECT_TRUE(set.Modified());
    ASSERT_TRUE(set.Post());
    EXPECT_EQ(Ids(), (QStringList{"1", "9", "2", "3", "4"}));

    // Cancel restores the record; an unmodified insert is dropped when the cursor moves on.
    ASSERT_TRUE(set.Edit());
    // Ids() came back to the record with id 9, so this edits the inserted one, whose name is still
    // the default.
    name.SetAsString(QStringLiteral("changed"));
    set.Cancel();
    EXPECT_EQ(name.AsString(), QStringLiteral("new"));
    set.Insert();
    // Nothing was typed, so Next cancels instead of posting, and the count stays at 5.
    set.Next();
    EXPECT_EQ(set.State(), DbDataSetState::Browse);
    EXPECT_EQ(set.RecordCount(), 5);

    // Moving off a modified record posts it.
    set.First();
    set.Edit();
    name.SetAsString(QStringLiteral("posted"));
    set.Next();
    set.First();
    EXPECT_EQ(name.AsString(), QStringLiteral("posted"));

    set.Last();
    ASSERT_TRUE(set.Delete());
    EXPECT_EQ(Ids(), (QStringList{"1", "9", "2", "3"}));
    EXPECT_EQ(set.RecNo(), 4); // the record before the deleted last one

    // Append goes after the last record whichever is current.
    set.First();
    set.Append();
    EXPECT_EQ(set.RecNo(), 5);
    set.Cancel();

    // The dropped insert shows as AfterInsert, BeforeCancel, AfterCancel; the edit ended by Next
    // shows as a lone BeforePost. Edit and Delete add no names because no handler is set for them.
    EXPECT_EQ(events, (QStringList{"AfterInsert", "BeforePost", "BeforeCancel", "AfterCancel", "AfterInsert",
                                   "BeforeCancel", "AfterCancel", "BeforePost", "AfterInsert", "BeforeCancel",
                                   "AfterCancel"}));
    // Notice rows count from 0 and RecNo from 1: the insert at record 2 is row 1, and the deleted
    // fifth record is row 4. Cancelling an insert sends RowsRemoved for the row it had announced.
    const std::vector<std::pair<DbDataEvent, int>> expected = {
        {DbDataEvent::RowsInserted, 1}, {DbDataEvent::RowsInserted, 1}, {DbDataEvent::RowsRemoved, 1},
        {DbDataEvent::RowsRemoved, 4},  {DbDataEvent::RowsInserted, 4}, {DbDataEvent::RowsRemoved, 4}};
    EXPECT_EQ(notices, expected);

    // A read-only field and a read-only data set refuse edits.
    set.FieldByName(QStringLiteral("id")).SetReadOnly(true);
    // A read-only field does not stop Edit itself; only writing that field throws.
    set.Edit();
    EXPECT_THROW(set.FieldByName(QStringLiteral("id")).SetAsInteger(5), EDatabaseError);
    set.Cancel();
    set.SetReadOnly(true);
    EXPECT_FALSE(set.CanModify());
    EXPECT_THROW(set.Edit(), EDatabaseError);
    // Starts as Fail so that finding Abort afterwards proves the handler ran. With Abort, Edit
    // returns false where it threw before.
    DbDataAction given = DbDataAction::Fail;
    set.OnEditError = [&](DbDataSet &, const EDatabaseError &, DbDataAction &action) { action = given = DbDataAction::Abort; };
    EXPECT_FALSE(set.Edit());
    EXPECT_EQ(given, DbDataAction::Abort);
    EXPECT_EQ(set.State(), DbDataSetState::Browse);
}

TEST_F(MemDataSet, ValuesAreTypedAndTheirTextIsLocaleNeutral)
{
    // German writes a decimal comma, so text that wrongly followed the locale would show up here.
    tidewell::test::LocaleScope german("de_DE");
    DbMemDataSet s;
    s.AddFieldDef(QStringLiteral("i"), DbFieldType::Largeint);
    s.AddFieldDef(QStringLiteral("f"), DbFieldType::Float);
    s.AddFieldDef(QStringLiteral("d"), DbFieldType::BCD);
    s.AddFieldDef(QStringLiteral("b"), DbFieldType::Boolean);
    s.AddFieldDef(QStringLiteral("dt"), DbFieldType::DateTime);
    s.AddFieldDef(QStringLiteral("t"), DbFieldType::String);
    s.AddFieldDef(QStringLiteral("x"), DbFieldType::Blob);
    s.Open();
    // Fields can be written only while editing; all the cases below reuse this one unposted
    // record.
    s.Append();
    struct Case {
        int field;
        QVariant in;
        const char *text; // nullptr: NULL
        QVariant value;
    };
    const QDateTime noon(QDate(2024, 2, 29), QTime(12, 0, 0, 500), Qt::UTC);
    // The first integer is one beyond 2^53 in size, which a double cannot hold, so it would change
    // if it were converted through floating point. The decimal has 30 digits for the same reason.
    const std::vector<Case> cases = {
        {0, QVariant(qint64(-9007199254740993)), "-9007199254740993", QVariant(qint64(-9007199254740993))},
        {0, QStringLiteral(" 42 "), "42", QVariant(qint64(42))},
        {0, 2.5, "3", QVariant(qint64(3))},            // rounded
        {0, QStringLiteral(""), nullptr, QVariant()},  // empty text: NULL
        {1, 1.5, "1.5", 1.5},                          // a point, whatever the locale
        {1, QStringLiteral("1e-7"), "1e-7", 1e-7},
        {2, QStringLiteral("12345678901234567890.0123456789"), "12345678901234567890.0123456789",
         QVariant::fromValue(DbDecimal(QStringLiteral("12345678901234567890.0123456789")))},
        {3, true, "1", true},
        {3, QStringLiteral("no"), "0", false},
        {4, noon, "2024-02-29 12:00:00.500", noon},
        {4, QDate(2024, 1, 1), "2024-01-01 00:00:00", QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)},
        {5, 2.5, "2.5", QStringLiteral("2.5")},
        {5, QDate(2024, 1, 1), "2024-01-01", QStringLiteral("2024-01-01")},
        {6, QByteArray("\0\xff", 2), "\0\xff", QByteArray("\0\xff", 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.toString().toStdString());
        DbField &f = *s.Field(c.field);
        f.SetValue(c.in);
        if (!c.text) {
            EXPECT_TRUE(f.IsNull());
            // A NULL field also gives an invalid QVariant, not an empty string or a zero.
            EXPECT_FALSE(f.Value().isValid());
            continue;
        }
        // The blob text contains a zero byte, so its length of 2 is given; the other texts end at
        // their terminator.
        EXPECT_EQ(f.AsBytes(), c.field == 6 ? QByteArray(c.text, 2) : QByteArray(c.text));
        EXPECT_EQ(f.Value(), c.value);
    }
    // Values that do not suit the field.
    EXPECT_THROW(s.Field(0)->SetAsString(QStringLiteral("12abc")), EConvertError);
    EXPECT_THROW(s.Field(1)->SetAsFloat(std::nan("")), EConvertError);
    EXPECT_THROW(s.Field(4)->SetAsBoolean(true), EConvertError);
    EXPECT_EQ(s.Field(1)->AsString(), QStringLiteral("1e-7")); // a refused value leaves the field as it was

    // The decimal converts inside a QVariant and compares by value.
    const QVariant d = s.Field(2)->Value();
    // Converting to a string keeps every digit, including those a double would lose.
    EXPECT_EQ(d.toString(), QStringLiteral("12345678901234567890.0123456789"));
    EXPECT_EQ(DbDecimal(QStringLiteral("1.50")), DbDecimal(QStringLiteral("1.5")));

    // Display formats follow the locale; the text does not.
    s.Field(1)->SetAsFloat(1234.5);
    s.Field(1)->SetDisplayFormat(QStringLiteral("#,##0.00"));
    // In the pattern the comma stands for grouping and the point for decimals, whatever the
    // locale; German output swaps them, so 1234.5 shows as 1.234,50.
    EXPECT_EQ(s.Field(1)->DisplayText(), QStringLiteral("1.234,50"));
    EXPECT_EQ(s.Field(1)->AsString(), QStringLiteral("1234.5"));
    s.Field(4)->SetDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm"));
    // Field 4 still holds the last value its cases stored, midnight on 1 January 2024.
    EXPECT_EQ(s.Field(4)->DisplayText(), QStringLiteral("01.01.2024 00:00"));
    // Without a label of its own, a field shows its name.
    EXPECT_EQ(s.Field(5)->DisplayLabel(), QStringLiteral("t"));
    EXPECT_EQ(s.Field(5)->DisplayWidth(), 20);
}

TEST_F(MemDataSet, FiltersPickRecordsByTheirValues)
{
    struct Case {
        const char *filter;
        QStringList ids;
    };
    // = NULL acts as IS NULL and can be negated, but ordering against NULL matches nothing.
    // Amounts compare as numbers, so 10.5 finds "10.50", and times as durations: 100:00:00 is
    // above 99:00:00, though as text it would sort below.
    const std::vector<Case> cases = {
        {"name = 'O''Brien'", {"1"}},
        {"name = 'O\\'Brien'", {"1"}},
        {"`name` = \"a:b\"", {"2"}},
        {"name = 'o''brien'", {}}, // text compares exactly
        {"name = 'O'", {}},        // whole values, never a prefix
        {"note IS NULL", {"1", "3"}},
        {"note = NULL", {"1", "3"}},
        {"NOT (note = NULL)", {"2", "4"}},
        {"note IS NOT NULL AND note <> 'x'", {"4"}},
        {"note < NULL", {}},
        {"amount = 10.5", {"1"}},
        {"amount >= 3", {"1", "2"}},
        {"amount < 0", {"3"}},
        {"amount <> 3", {"1", "3"}}, // NULL holds no comparison
        {"born > '2019-12-31' and born <= '2021-01-01'", {"2", "4"}},
        {"span < '00:00:00' OR span > '99:00:00'", {"1", "3"}},
        {"(id = 1 OR id = 3) AND NOT name = 'zed'", {"1"}},
        {"id != 2 and id<>4", {"1", "3"}},
        {"  ", {"1", "2", "3", "4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        set.SetFilter(QString::fromUtf8(c.filter));
        set.SetFiltered(true);
        EXPECT_EQ(Ids(), c.ids);
        // Filtering is switched off so that the next expression is set on the full set of records.
        set.SetFiltered(false);
    }
    EXPECT_EQ(Ids(), (QStringList{"1", "2", "3", "4"}));

    // Expressions that do not read are refused and change nothing.
    set.SetFilter(QStringLiteral("id > 1"));
    set.SetFiltered(true);
    // In order: no operand, an unknown field, an open quote, extra text after the expression, an
    // open parenthesis, an unknown operator and a bad hex digit.
    for (const char *bad : {"name =", "nosuch = 1", "name = 'x", "id > 1 id", "(id = 1", "id ~ 1", "id = X'4G'"})
        EXPECT_THROW(set.SetFilter(QString::fromUtf8(bad)), EDatabaseError) << bad;
    EXPECT_EQ(set.Filter(), QStringLiteral("id > 1"));
    EXPECT_EQ(Ids(), (QStringList{"2", "3", "4"}));

    // The record event joins the expression; a new record shows until the filter applies again.
    set.OnFilterRecord = [](DbDataSet &ds) { return ds.FieldByName(QStringLiteral("id")).AsInteger() != 3; };
    set.SetFiltered(false);
    // Assigning the event does not filter anew; switching off and on does. Both conditions must
    // hold: id > 1 leaves 2, 3 and 4, and the event then removes 3.
    set.SetFiltered(true);
    EXPECT_EQ(Ids(), (QStringList{"2", "4"}));
    // Fewer values than fields are accepted. The new id 1 fails id > 1 but is still listed.
    set.AppendRecord({1, QStringLiteral("hidden later")});
    EXPECT_EQ(Ids(), (QStringList{"2", "4", "1"}));
    set.SetFilter(QStringLiteral("id >= 1"));
    // Setting an expression while filtering is on applies it at once: both records with id 1 now
    // pass, and the event still hides 3.
    EXPECT_EQ(Ids(), (QStringList{"1", "2", "4", "1"}));
}

TEST_F(MemDataSet, SortAndBookmarksKeepTheirRecords)
{
    set.SetRecNo(2);
    const DbBookmark second = set.GetBookmark();
    set.SortBy(QStringLiteral("amount"), DbSortOrder::Ascending);
    // By text, "10.50" would come before "3"; by value the order is -7.25, 3, 10.50.
    EXPECT_EQ(Ids(), (QStringList{"4", "3", "2", "1"})); // NULL first, then by value
    EXPECT_EQ(set.FieldByName(QStringLiteral("id")).AsInteger(), 2); // still current
    set.SortBy(QStringLiteral("name"), DbSortOrder::Descending);
    // Sorting ignores case, although a filter on the same field compares exactly.
    EXPECT_EQ(Ids(), (QStringList{"3", "1", "4", "2"})); // case-blind: zed, O'Brien, Alma, a:b
    set.SortBy(QStringLiteral("span"), DbSortOrder::Ascending);
    EXPECT_EQ(Ids(), (QStringList{"4", "1", "2", "3"})); // -02:00 < 00:30 < 100:00
    EXPECT_EQ(set.SortOrder(), DbSortOrder::Ascending);

    // Inserting and deleting elsewhere does not move a bookmark off its record.
    set.First();
    // The set is sorted by span and id 4 is first, so the new record goes in before id 4.
    set.Insert();
    set.FieldByName(QStringLiteral("id")).SetAsInteger(7);
    set.Post();
    set.Last();
    const DbBookmark last = set.GetBookmark();
    // The last record in this order is id 3. Its bookmark dies with it, while the one taken on id
    // 2 before all the sorting still works.
    set.Delete();
    EXPECT_FALSE(set.BookmarkValid(last));
    EXPECT_THROW(set.GotoBookmark(last), EDatabaseError);
    set.GotoBookmark(second);
    EXPECT_EQ(set.FieldByName(QStringLiteral("id")).AsInteger(), 2);

    set.SortBy(-1, DbSortOrder::Natural); // natural order, the new record where it was inserted
    // In natural order, id 7 stands just before id 4, the record that was current at its
    // insertion, and id 3 is gone.
    EXPECT_EQ(Ids(), (QStringList{"1", "2", "7", "4"}));
    EXPECT_EQ(set.FieldByName(QStringLiteral("id")).AsInteger(), 2);
    set.Close();
    // The fields need not be defined again after Close, but the sort order goes back to Natural
    // along with the loss of the records.
    set.Open();
    EXPECT_EQ(set.RecordCount(), 0); // a memory data set's records end with it
    EXPECT_EQ(set.SortOrder(), DbSortOrder::Natural);
}

TEST_F(MemDataSet, LocateMatchesWholeValues)
{
    struct Case {
        const char *fields;
        QVariant values;
        unsigned options;
        int id; // 0: not found
    };
    // Several fields are separated by semicolons, with or without a space, and take a list of
    // values that must all match in one record. Ignoring case does not allow a partial match:
    // "O'B" finds nothing.
    const std::vector<Case> cases = {
        {"name", QStringLiteral("O'Brien"), 0, 1},
        {"name", QStringLiteral("o'brien"), 0, 0},
        {"name", QStringLiteral("o'brien"), dbloCaseInsensitive, 1},
        {"name", QStringLiteral("O'B"), dbloCaseInsensitive, 0},
        {"name", QStringLiteral("a:b"), 0, 2},
        {"amount", QStringLiteral("10.50"), 0, 1},
        {"amount", -7.25, 0, 3},
        {"amount", QVariant(), 0, 4}, // NULL finds NULL
        {"id;name", QVariantList{3, QStringLiteral("zed")}, 0, 3},
        {"id; name", QVariantList{3, QStringLiteral("Alma")}, 0, 0},
        {"born", QDate(2020, 1, 1), 0, 4},
        {"id", QStringLiteral("three"), 0, 0}, // no number: found nowhere
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields);
        // Starting on id 1 shows two things: Locate also considers the current record, and a
        // failed search leaves the cursor where it was.
        set.First();
        const bool found = set.Locate(QString::fromUtf8(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.id != 0);
        EXPECT_EQ(set.FieldByName(QStringLiteral("id")).AsInteger(), found ? c.id : 1);
    }
    EXPECT_THROW(set.Locate(QStringLiteral("nosuch"), 1), EDatabaseError);
    // Two fields with a single value are an error, not a search that finds nothing.
    EXPECT_THROW(set.Locate(QStringLiteral("id;name"), 1), EDatabaseError);
}
