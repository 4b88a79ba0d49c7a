/*
 * Checks the helpers that turn server versions, names, values, column types and table options into
 * SQL text and read such text back. Most tests walk a table of inputs with expected results and
 * need no server. Three of them also open a session on the test server, to compare with what it
 * reports or to see that generated SQL comes back unchanged. Traits objects supply the quoting
 * option and the packed server version that the helpers consult, and version gates are tried with
 * the last number below the gate and the first one at it.
 */
#include "model/MySQLHelpers.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "tests/model/DatabaseTraits.h"
#include "tests/support/DbTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <QMetaEnum>
#include <QSet>
#include <gtest/gtest.h>

#include <climits>

namespace {
// Fixed option values from which the table test builds clauses. Each flag, number and list here
// reappears literally in the expected texts, so a change here needs the same change there.
struct Options : IMyTableOptionValues {
    bool GetCheckSum() const override { return true; }
    bool GetDelayKeyWrite() const override { return false; }
    bool GetPackKeys() const override { return true; }
    qint64 GetMinRows() const override { return 5; }
    // This is 2^32 - 1, too large for a signed 32-bit integer. The expected MAX_ROWS=4294967295
    // therefore fails if the value is narrowed anywhere on its way into the SQL.
    qint64 GetMaxRows() const override { return 4294967295LL; }
    // The list has no parentheses of its own. TableOptionText adds them, giving UNION=(a,b), and
    // TableOptionValue takes them off again when reading.
    QString GetUnion() const override { return QStringLiteral("a,b"); }
    TMyRowFormat GetRowFormat() const override { return myrfDynamic; }
};
} // namespace

// A version packs as major * 10000 + minor * 100 + patch, so 4.0.12 gives 40012 and 10.11.6 gives
// 101106. Numbers that are absent count as zero, text without a number gives 0, and a result too
// large for an int stops at INT_MAX instead of wrapping round.
TEST(MySQLVersion, PacksTheFirstThreeNumbersAndNeverFails)
{
    // The two rows starting with 5.5.5- belong together: the prefix is skipped when a MariaDB
    // version follows it, giving 101106, but is the version itself in 5.5.5-log, giving 50505.
    // Suffixes such as -nt or -gamma do not affect the number.
    const struct {
        const char *info;
        int packed;
        bool mariadb;
    } cases[] = {
        {"4.0.12-nt", 40012, false},
        {"3.23.58-log", 32358, false},
        {"3.23.6", 32306, false},
        {"4.0.9-gamma", 40009, false},
        {"4.0.9", 40009, false},
        {"4.1", 40100, false},
        {"10.11.19-MariaDB-0+deb12u1", 101119, true},
        {"10.11.6-MariaDB-1:10.11.6+maria~ubu2204", 101106, true},
        {"5.5.5-10.11.6-MariaDB-log", 101106, true},
        {"5.5.5-log", 50505, false},
        {"8.0.36-0ubuntu0.22.04.1", 80036, false},
        {"", 0, false},
        {"unknown", 0, false},
        {"99999999999999.99999999999.999999999999", INT_MAX, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.info);
        EXPECT_EQ(ServerVersionNumber(QString::fromLatin1(c.info)), c.packed);
        EXPECT_EQ(IsMariaDB(QString::fromLatin1(c.info)), c.mariadb);
    }
    // A null session is accepted and gives an empty text and version 0. The cast names the
    // overload that takes a session rather than the one that takes text.
    EXPECT_EQ(ServerInfoText(nullptr), QString());
    EXPECT_EQ(ServerVersionNumber(static_cast<const DbSession *>(nullptr)), 0);

    DbConnection connection;
    tidewell::test::ConfigureConnection(connection);
    DbSession session(&connection);
    // This has to come before Connect: it shows that a session without a connection reports
    // version 0, the value that BacktickName treats as not known yet.
    EXPECT_EQ(ServerVersionNumber(&session), 0);
    ASSERT_TRUE(session.Connect());
    EXPECT_EQ(ServerInfoText(&session), session.ServerInfo());
    // The client library packs its number by the same formula, so the two can be compared
    // directly.
    EXPECT_EQ(ServerVersionNumber(&session), int(mysql_get_server_version(session.Handle())));
    // This holds only when the tests run against a MariaDB server.
    EXPECT_TRUE(IsMariaDB(&session));
}

// Covers two levels of quoting. BacktickName looks at the version alone, while QuoteName and
// QuoteReferenceName also follow the quoting option and quote names that could not stand bare even
// when it is off.
TEST(MySQLQuoting, BackticksAreDoubledAndNothingIsTrusted)
{
    // Backticks are quoted from version 32306 on; 32305 leaves the name as it is. An empty name
    // stays empty instead of becoming a pair of backticks. A name that already has backticks is
    // not taken as quoted: each one is doubled and a new pair goes round it, so `a` ends up with
    // three on either side.
    const struct {
        const char *name;
        int version;
        const char *quoted;
    } backtick[] = {
        {"", 40000, ""},
        {"a", 32305, "a"},
        {"a", 32306, "`a`"},
        {"a", 0, "`a`"}, // version not known yet
        {"`a`", 40000, "```a```"},
        {"`", 40000, "````"},
        {"a`b", 40000, "`a``b`"},
    };
    for (const auto &c : backtick)
        EXPECT_EQ(BacktickName(QString::fromUtf8(c.name), c.version), QString::fromUtf8(c.quoted)) << c.name;

    // The first argument is the quoting option, the second the packed server version.
    const Traits on(true, 40000), off(false, 40000), old(true, 32349), current(true, 101106);
    // With the option off, letters, digits, underscore and dollar sign stay bare, but a blank, a
    // hyphen, a backtick or a leading digit forces quotes. Null traits behave as if the option
    // were off. The last column differs from the one before it in a single row, the plain name at
    // version 32349.
    const struct {
        const IMyDatabaseTraits *db;
        const char *name;
        const char *quoted;
        const char *reference;
    } quote[] = {
        {&on, "plain", "`plain`", "`plain`"},
        {&off, "plain_1$", "plain_1$", "plain_1$"},
        {&off, "two words", "`two words`", "`two words`"},
        {&off, "1abc", "`1abc`", "`1abc`"},
        {&off, "a`b", "`a``b`", "`a``b`"},
        {nullptr, "plain", "plain", "plain"},
        {nullptr, "a-b", "`a-b`", "`a-b`"},
        {&old, "t", "`t`", "t"},       // quoted references came with 32350
        {&old, "a b", "`a b`", "`a b`"}, // but a name that needs quotes still gets them
        {&current, "t", "`t`", "`t`"},
    };
    for (const auto &c : quote) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteName(QString::fromUtf8(c.name), c.db), QString::fromUtf8(c.quoted));
        EXPECT_EQ(QuoteReferenceName(QString::fromUtf8(c.name), c.db), QString::fromUtf8(c.reference));
    }
}

// Creates, fills and reads a table for each awkward name, then asks the server which names it
// stored. A quoting error shows up as an SQL error, a wrong column or table name, or a different
// list at the end.
TEST(MySQLQuoting, HostileNamesReachTheServerAsExactlyThoseNames)
{
    tidewell::test::TestDatabase db;
    DbConnection connection;
    tidewell::test::ConfigureConnection(connection, db.name());
    DbSession session(&connection);
    ASSERT_TRUE(session.Connect());

    const QStringList names{
        QStringLiteral("back`tick"),       QStringLiteral("it's"),          QStringLiteral("dq\"name"),
        QStringLiteral("semi;colon"),      QStringLiteral("dash--dash"),    QStringLiteral("new\nline"),
        QStringLiteral("tab\tname"),       QStringLiteral("with  spaces"),  QStringLiteral("ünïcödé ñame"),
        QStringLiteral("`pre-quoted`"),    QStringLiteral("x`); DROP TABLE victim; --"),
        QStringLiteral("plain"),
    };
    // Gives the DROP TABLE inside one of the names a real table to aim at. The listing at the end
    // leaves it out, so that it can be compared with the names alone.
    db.exec(QStringLiteral("CREATE TABLE victim (n INT)"));
    // Both use the version of the connected server, so that the quoting fits the server that has
    // to parse it.
    const Traits on(true, session.ServerVersion()), off(false, session.ServerVersion());
    DbQuery q(&session);
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        SCOPED_TRACE(name.toStdString());
        // Every second table is written with the quoting option off: names that need quotes still get them.
        const IMyDatabaseTraits *traits = i % 2 ? static_cast<const IMyDatabaseTraits *>(&off) : &on;
        // The same name serves as table and as column, which tries the quoting in both positions.
        // The last name, plain, has the odd index 11 and so goes to the server without quotes.
        const QString table = QuoteName(name, traits), column = QuoteName(name, traits);
        q.Execute(QStringLiteral("CREATE TABLE %1 (%2 INT)").arg(table, column));
        // The first arg call fills %1 and %2 in one pass, and the second fills the remaining %3. A
        // name containing a percent sign and a digit would be altered by that second call, so keep
        // such names out of the list.
        q.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, column).arg(i));
        ASSERT_TRUE(q.Open(QStringLiteral("SELECT %1 FROM %2").arg(column, table)));
        EXPECT_EQ(q.FieldName(0), name);
        // OrgTable comes from the result's metadata, so this checks the table name as the server
        // knows it, apart from the column name above.
        EXPECT_EQ(q.Column(0).OrgTable, name);
        // The row holds the loop index, which shows that the value was read from the table made in
        // this round.
        EXPECT_EQ(q.AsString(0), QString::number(i));
    }
    const QStringList onServer = db.column(QStringLiteral(
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME <> 'victim'"));
    // Compared as sets because the query has no ORDER BY and the server may return the tables in
    // any order.
    EXPECT_EQ(QSet<QString>(onServer.begin(), onServer.end()), QSet<QString>(names.begin(), names.end()));
}

TEST(MySQLValues, EscapeCharAndValue)
{
    // Characters with a backslash form of their own are listed by code. Code 1 and the letter a
    // stand for the rest, which pass through unchanged, control characters included.
    const struct {
        char16_t c;
        const char *escaped;
    } chars[] = {{'\\', "\\\\"}, {'\'', "\\'"}, {'"', "\\\""}, {0, "\\0"}, {8, "\\b"}, {9, "\\t"},
                 {10, "\\n"},    {13, "\\r"},  {26, "\\Z"},   {1, "\x01"}, {'a', "a"}};
    for (const auto &c : chars)
        EXPECT_EQ(EscapeSQLChar(QChar(c.c)), QString::fromLatin1(c.escaped)) << int(c.c);

    // A numeric type gives a bare literal only when the text reads as a decimal number, so 1e5
    // goes bare while 0x41 and the text with a semicolon are quoted like strings. An empty text
    // for a numeric type becomes '' and not an empty gap in the statement. With quote off, the
    // outer quotes go but the escaping stays.
    const struct {
        const char *value;
        DbFieldType type;
        bool quote;
        const char *sql;
    } values[] = {
        {"It's", DbFieldType::String, true, "'It\\'s'"},
        {"It's", DbFieldType::String, false, "It\\'s"},
        {"12.5", DbFieldType::Float, true, "12.5"},
        {"12.5", DbFieldType::Float, false, "12.5"},
        {"-3", DbFieldType::Integer, true, "-3"},
        {"1e5", DbFieldType::BCD, true, "1e5"},
        {"12.5", DbFieldType::String, true, "'12.5'"},
        {"1; DROP TABLE t", DbFieldType::Integer, true, "'1; DROP TABLE t'"},
        {"0x41", DbFieldType::Largeint, true, "'0x41'"},
        {"", DbFieldType::Smallint, true, "''"},
        {"a\"b\\c\nd\re\x1a", DbFieldType::Memo, true, "'a\\\"b\\\\c\\nd\\re\\Z'"},
    };
    for (const auto &c : values)
        EXPECT_EQ(EscapeSQLValue(QString::fromUtf8(c.value), c.type, c.quote), QString::fromUtf8(c.sql)) << c.value;
    // A zero character would end a C string, so this case cannot be a row of the table above.
    EXPECT_EQ(EscapeSQLValue(QString(QChar(0)), DbFieldType::String, true), QStringLiteral("'\\0'"));
    // The length is given because the data begins with a zero byte. Binary data is written as
    // hexadecimal, which keeps bytes such as FF clear of any character set conversion.
    EXPECT_EQ(EscapeSQLValue(QByteArray("\0\xff", 2), DbFieldType::Blob, true), QStringLiteral("X'00FF'"));
    // Bytes follow the field type too: for an integer column they give a plain number, not
    // hexadecimal.
    EXPECT_EQ(EscapeSQLValue(QByteArray("7"), DbFieldType::Integer, true), QStringLiteral("7"));
}

// Reads rows through a data set, writes each field as a literal, inserts the literals into a
// second table and compares the two tables byte by byte. What matters is that the server reads
// back the same value, even where the literal is shorter than the original text.
TEST(MySQLValues, FieldLiteralsReadBackAsTheSameValues)
{
    tidewell::test::TestDatabase db;
    // The column order matters: the checks below address fields by index, with amount at 3, d at
    // 5, day at 6, moment at 7, span at 8 and data at 10. Add new columns at the end or renumber
    // them.
    db.exec(QStringLiteral(
        "CREATE TABLE src (id INT PRIMARY KEY, i INT, big BIGINT UNSIGNED, amount DECIMAL(30,10), f FLOAT, "
        "d DOUBLE, day DATE, moment DATETIME(6), span TIME(6), txt VARCHAR(60), data BLOB, e ENUM('a','b'), "
        "st SET('x','y'), bits BIT(8), yr YEAR)"));
    // Taking over the definition of src means that a difference in the data comes from the
    // literals and not from the column types.
    db.exec(QStringLiteral("CREATE TABLE copy LIKE src"));
    // The rows gather edge values: the largest unsigned 64-bit number, more decimal digits than a
    // double can hold, a leap day, a zero date, a negative time, the longest TIME value, empty
    // text beside NULL, and bytes that include zero and both quote characters.
    db.exec(QStringLiteral(
        "INSERT INTO src VALUES "
        "(1, -7, 18446744073709551615, 12345678901234567890.0123456789, 1.1, 0.1, '2024-02-29', "
        "  '2024-01-01 00:00:00', '00:00:00', 'It''s \"q\" \\\\ \\n\\r\\t\\Z ünï ;--', x'00ff27275c', 'b', 'x,y', "
        "  b'10100101', 2024),"
        "(2, 0, 0, -0.5, -2.5e-7, 1e300, '0000-00-00', '1999-12-31 23:59:59.999999', '-01:30:00', '', '', 'a', '', "
        "  b'0', 1999),"
        "(3, NULL, NULL, NULL, NULL, 3, NULL, NULL, '838:59:59', NULL, NULL, NULL, NULL, NULL, NULL),"
        "(4, 1, 1, 1, 3, 12.5, '1000-01-01', '2000-06-15 12:00:00.500000', '12:00:00.5', 'x', 'y', 'a', 'y', "
        "  b'1', 2000)"));

    // A locale with a comma for decimals and a dot between hours and minutes must not leak into SQL.
    const QLocale saved;
    // The default locale is shared by the whole process, so it is put back right after the
    // literals are built. If it leaked in, 12.5 would become 12,5, and the server would read that
    // as two values.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    DbConnection connection;
    tidewell::test::ConfigureConnection(connection, db.name());
    DbSession session(&connection);
    DbQueryDataSet data(&session);
    data.SetSQL(QStringLiteral("SELECT * FROM src ORDER BY id"));
    data.Open();
    QStringList rows;
    // Each row becomes one group in parentheses, such as (3,NULL,...), ready to be joined into a
    // single INSERT.
    for (data.First(); !data.Eof(); data.Next()) {
        QStringList values;
        for (int i = 0; i < data.FieldCount(); ++i)
            values << FieldToSQLValue(data.Field(i));
        rows << QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    QLocale::setDefault(saved);

    // Some literals spelled out.
    data.First();
    // The loop above left the data set at its end, hence the return to the first row. The checks
    // then step through the four rows in id order.
    EXPECT_EQ(FieldToSQLValue(data.Field(6)), QStringLiteral("'2024-02-29'"));
    EXPECT_EQ(FieldToSQLValue(data.Field(7)), QStringLiteral("'2024-01-01'")); // midnight: the date alone
    EXPECT_EQ(FieldToSQLValue(data.Field(8)), QStringLiteral("'00:00:00'"));   // a time stays a time
    EXPECT_EQ(FieldToSQLValue(data.Field(3)), QStringLiteral("12345678901234567890.0123456789"));
    EXPECT_EQ(FieldToSQLValue(data.Field(10)), QStringLiteral("X'00FF27275C'"));
    data.Next();
    EXPECT_EQ(FieldToSQLValue(data.Field(6)), QStringLiteral("'0000-00-00'"));
    EXPECT_EQ(FieldToSQLValue(data.Field(7)), QStringLiteral("'1999-12-31 23:59:59.999999'"));
    EXPECT_EQ(FieldToSQLValue(data.Field(5)), QStringLiteral("1e+300"));
    // A negative time is a duration, not a time of day, and keeps all six decimals of the column,
    // whereas 00:00:00 in the first row loses its empty fraction.
    EXPECT_EQ(FieldToSQLValue(data.Field(8)), QStringLiteral("'-01:30:00.000000'")); // no time of day: as written
    data.Next();
    EXPECT_EQ(FieldToSQLValue(data.Field(1)), QStringLiteral("NULL"));
    // A whole number in a DOUBLE column is written without a decimal point.
    EXPECT_EQ(FieldToSQLValue(data.Field(5)), QStringLiteral("3"));
    data.Next();
    EXPECT_EQ(FieldToSQLValue(data.Field(5)), QStringLiteral("12.5"));
    EXPECT_EQ(FieldToSQLValue(data.Field(8)), QStringLiteral("'12:00:00.500000'"));
    // No field at all gives an empty text, which differs from the word NULL written for a field
    // without a value.
    EXPECT_EQ(FieldToSQLValue(nullptr), QString());

    DbQuery q(&session);
    // One statement inserts all rows, so a single malformed literal makes the whole insert fail.
    q.Execute(QStringLiteral("INSERT INTO copy VALUES %1").arg(rows.join(QLatin1Char(','))));
    ASSERT_TRUE(q.Open(QStringLiteral("SELECT * FROM src ORDER BY id")));
    DbQuery c(&session);
    ASSERT_TRUE(c.Open(QStringLiteral("SELECT * FROM copy ORDER BY id")));
    // Both queries are sorted by id and move in step. The check inside stops the test if the copy
    // has fewer rows than the source.
    for (; !q.Eof(); q.Next(), c.Next()) {
        ASSERT_FALSE(c.Eof());
        for (int i = 0; i < q.FieldCount(); ++i) {
            SCOPED_TRACE(q.FieldName(i).toStdString() + " of row " + q.AsString(0).toStdString());
            // The null state is compared apart from the bytes, so that a NULL which came back as
            // an empty value is noticed.
            EXPECT_EQ(c.IsNull(i), q.IsNull(i));
            EXPECT_EQ(c.Bytes(i), q.Bytes(i));
        }
    }
}

// Covers reading a column type from the server's text, the names and default sizes of types, and
// the translation of the client library's column flags.
TEST(MySQLTypes, TypeTextsNamesAndFlags)
{
    // The first word decides, in any case; sizes, value lists and attributes after it are ignored.
    // Some words share a type: int and integer, or numeric as a form of decimal. A word that is
    // not recognised, or no text at all, gives myftUnknown.
    const struct {
        const char *text;
        TMyFieldType type;
    } texts[] = {
        {"int(11) unsigned", myftInteger}, {"integer", myftInteger},    {"INT", myftInteger},
        {"bigint(20)", myftBigInt},        {"tinyint(1)", myftTinyInt}, {"mediumint", myftMediumInt},
        {"real", myftUnknown},             {"set('a')", myftSet},       {"enum('x','y')", myftEnum},
        {"datetime", myftDateTime},        {"date", myftDate},          {"timestamp(6)", myftTimestamp},
        {"time", myftTime},                {"varchar(5)", myftVarChar}, {"char(2)", myftChar},
        {"numeric(5,2)", myftDecimal},     {"tinytext", myftTinyText},  {"longblob", myftLongBlob},
        {"text", myftText},                {"geometry", myftGeometry},  {"double precision", myftDouble},
        {"", myftUnknown},
        // Whole words: a longer name that begins with a known one is another type.
        {"geometrycollection", myftUnknown}, {"point", myftUnknown},    {"setx", myftUnknown},
        {"interval", myftUnknown},           {"blob /*M!100301 COMPRESSED*/", myftBlob},
    };
    for (const auto &t : texts)
        EXPECT_EQ(FieldTypeFromText(QString::fromLatin1(t.text)), t.type) << t.text;

    // The parentheses stay on, which is the form SQLValueList takes. A type without a value list
    // gives an empty text.
    EXPECT_EQ(ValuesFromTypeText(QStringLiteral("enum('a','b')")), QStringLiteral("('a','b')"));
    EXPECT_EQ(ValuesFromTypeText(QStringLiteral("SET('x')")), QStringLiteral("('x')"));
    EXPECT_EQ(ValuesFromTypeText(QStringLiteral("varchar(5)")), QString());

    EXPECT_EQ(FieldTypeName(myftTinyInt), QStringLiteral("TINYINT"));
    EXPECT_EQ(FieldTypeName(myftUnknown), QStringLiteral("UNKNOWN"));
    EXPECT_EQ(DefaultFieldSize(myftTimestamp), 14);
    EXPECT_EQ(DefaultFieldSize(myftInteger), 11);
    EXPECT_EQ(DefaultFieldDecimals(myftDouble), 3);
    EXPECT_EQ(DefaultFieldDecimals(myftDecimal), 0);
    // Pins the numeric value of the last checked member and the one-byte size below, so that
    // inserting a member before it or widening the type is noticed.
    EXPECT_EQ(int(myftUnknown), 26);
    EXPECT_EQ(sizeof(TMyFieldType), 1u);

    // The values 1, 2, 32 and 512 give the four flags expected below. The other two, 16 and 4096,
    // have no counterpart in the set and are dropped without an error.
    const TMyFieldFlags flags = FieldFlagsFromClientFlags(1 | 2 | 32 | 512 | 4096 | 16);
    EXPECT_EQ(flags, (TMyFieldFlags{myffNotNull, myffPriKey, myffUnsigned, myffAutoIncrement}));
    // The set has its own bit positions and is not a copy of the client's mask: 4 + 64 + 128 = 196
    // goes in, and 64 + 16 + 2 = 82 comes out.
    EXPECT_EQ(FieldFlagsFromClientFlags(4 | 64 | 128).Bits(), (1u << 6) | (1u << 4) | (1u << 1));

    // The registry stores these enumerations by member name.
    EXPECT_STREQ(QMetaEnum::fromType<TEncodingType>().valueToKey(etKoi8r), "etKoi8r");
    EXPECT_STREQ(QMetaEnum::fromType<TMyFieldType>().valueToKey(myftSet), "myftSet");
}

// Two notations are parsed here: the loose list a user types, where quotes are optional, and the
// strict list of SQL literals that the server sends.
TEST(MySQLTypes, ValueListsKeepMembersWithCommasAndQuotes)
{
    // The list as the user edits it: members split at commas unless written in quotes.
    const struct {
        // A quote counts as one only if it opens a member and its closing quote is followed by a
        // comma or the end. An empty member between commas is kept, but a single trailing comma
        // adds none, so a last empty member has to be written as ''.
        const char *list;
        QStringList members;
    } lists[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"'x,y',it's", {"x,y", "it's"}},
        {"a,'x,y'", {"a", "x,y"}},
        {"a, 'x,y', b", {"a", "x,y", " b"}}, // blanks before a quote are no part of the member
        {"'''q',b", {"'q", "b"}},
        {"a,''", {"a", ""}},
        {"a,b,", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"'open,b", {"'open", "b"}}, // not closed: the quote is text
        {"'a'b,c", {"'a'b", "c"}},   // text after the closing quote: the quote is text
        {"c\\,\u00fc", {"c\\", "\u00fc"}}, // a backslash is text
        {"", {}},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.list);
        EXPECT_EQ(SplitValueList(QString::fromUtf8(l.list)), l.members);
        // Written back, the members read back the same.
        EXPECT_EQ(SplitValueList(JoinValueList(l.members)), l.members);
    }
    // Quotes are added only where reading back needs them: for a comma inside, for a leading
    // quote, which is doubled, and for an empty member at the end. A quote inside it's and an
    // empty member in the middle stay bare.
    EXPECT_EQ(JoinValueList({"x,y", "it's", "'q", "", "plain", ""}), "'x,y',it's,'''q',,plain,''");

    // The server's lists of literals.
    const struct {
        // Here a quote inside a literal may be doubled or follow a backslash, and a doubled
        // backslash stands for one, unlike in the user's list. Blanks around the literals are
        // skipped, and empty parentheses give no members.
        const char *text;
        QStringList values;
    } sql[] = {
        {"('x,y','it''s')", {"x,y", "it's"}},
        {"( 'a' , 'b\\'c' )", {"a", "b'c"}},
        {"('c\\\\','\u00fc')", {"c\\", "\u00fc"}},
        {"('a','')", {"a", ""}},
        {"()", {}},
    };
    for (const auto &c : sql)
        EXPECT_EQ(SQLValueList(QString::fromUtf8(c.text)), c.values) << c.text;
}

// Goes through table types, row formats, table options, FLUSH statements and foreign key actions,
// with the versions from which some of them are offered.
TEST(MySQLTables, NamesOptionsAndVersionGates)
{
    EXPECT_EQ(TableTypeName(myttMerge), QStringLiteral("MRG_MyISAM"));
    // A number outside the enumeration gives an empty name instead of reading past the known ones.
    EXPECT_EQ(TableTypeName(static_cast<TMyTableType>(42)), QString());
    // Case does not matter, two names lead to BDB, and a name without a type of its own, such as
    // Aria or an empty one, falls back to MyISAM.
    const struct {
        const char *name;
        TMyTableType type;
    } types[] = {{"isam", myttISAM}, {"HEAP", myttHeap}, {"mrg_myisam", myttMerge}, {"BDB", myttBDB},
                 {"BerkeleyDB", myttBDB}, {"InnoDB", myttInnoDB}, {"gemini", myttGemini}, {"MyISAM", myttMyISAM},
                 {"Aria", myttMyISAM}, {"", myttMyISAM}};
    for (const auto &t : types)
        EXPECT_EQ(TableTypeFromName(QString::fromLatin1(t.name)), t.type) << t.name;
    EXPECT_TRUE(IsTransactionalTableType(myttGemini));
    EXPECT_FALSE(IsTransactionalTableType(myttHeap));
    EXPECT_EQ(RowFormatFromIndex(3), myrfCompressed);
    // An index without a row format gives the default one.
    EXPECT_EQ(RowFormatFromIndex(7), myrfDefault);
    EXPECT_EQ(RowFormatName(myrfFixed), QStringLiteral("fixed"));

    // Option names are matched without regard to case, and the value comes back as written,
    // DYNAMIC included. An option that is not in the text gives an empty value.
    const struct {
        const char *options;
        TMyTableOptionKind kind;
        const char *value;
    } values[] = {
        {"max_rows=100 checksum=1", mytoMaxRows, "100"},
        {"max_rows=100 checksum=1", mytoMinRows, ""},
        {"max_rows=100 checksum=1", mytoCheckSum, "1"},
        {"union=(t1,t2)", mytoUnion, "t1,t2"},
        {"row_format=DYNAMIC pack_keys=0", mytoRowFormat, "DYNAMIC"},
        {"PACK_KEYS=0 DELAY_KEY_WRITE=1", mytoDelayKeyWrite, "1"},
        {"page_checksum=1 checksum=0", mytoCheckSum, "0"}, // a whole option only
        {"page_checksum=1", mytoCheckSum, ""},
        {"max_rows=100", mytoPassword, ""},
    };
    for (const auto &v : values)
        EXPECT_EQ(TableOptionValue(QString::fromLatin1(v.options), v.kind), QString::fromLatin1(v.value))
            << v.options << " " << v.kind;

    // TableOptionText only renders the value. TableOptionClause renders the same text but first
    // asks whether the server version takes the option.
    const Options options;
    EXPECT_EQ(TableOptionText(&options, mytoCheckSum), QStringLiteral("CHECKSUM=1"));
    EXPECT_EQ(TableOptionText(&options, mytoDelayKeyWrite), QStringLiteral("DELAY_KEY_WRITE=0"));
    EXPECT_EQ(TableOptionText(&options, mytoMaxRows), QStringLiteral("MAX_ROWS=4294967295"));
    EXPECT_EQ(TableOptionText(&options, mytoUnion), QStringLiteral("UNION=(a,b)"));
    EXPECT_EQ(TableOptionText(&options, mytoRowFormat), QStringLiteral("ROW_FORMAT=dynamic"));
    // An option for which the values object has no getter gives no text.
    EXPECT_EQ(TableOptionText(&options, mytoAutoIncrement), QString());
    // Neighbouring numbers fix the gate exactly: DELAY_KEY_WRITE is left out at 32302 and written
    // at 32303. Without traits the version is unknown and no clause is written.
    const Traits v32302(true, 32302), v32303(true, 32303);
    EXPECT_EQ(TableOptionClause(&options, mytoDelayKeyWrite, &v32302), QString());
    EXPECT_EQ(TableOptionClause(&options, mytoDelayKeyWrite, &v32303), QStringLiteral("DELAY_KEY_WRITE=0"));
    EXPECT_EQ(TableOptionClause(&options, mytoRaidType, &v32303), QString());
    EXPECT_EQ(TableOptionClause(&options, mytoCheckSum, nullptr), QString());

    EXPECT_EQ(FlushOptionSQL(myfoTablesWithReadLock), QStringLiteral("FLUSH TABLES WITH READ LOCK;"));
    EXPECT_EQ(FlushOptionCaption(myfoStatus), QStringLiteral("Status"));
    EXPECT_EQ(FlushOptionCaption(static_cast<TMyFlushOption>(9)), QString());
    EXPECT_EQ(CharsetName(etIso88592), QStringLiteral("LATIN2"));

    // Blanks around the name and its case are ignored. An empty name means RESTRICT, the action
    // that applies when a foreign key names none.
    EXPECT_EQ(ReferenceActionFromName(QStringLiteral("  set null ")), myraSetNull);
    EXPECT_EQ(ReferenceActionFromName(QStringLiteral("No Action")), myraNoAction);
    EXPECT_EQ(ReferenceActionFromName(QString()), myraRestrict);
    EXPECT_EQ(ReferenceActionName(myraSetDefault), QStringLiteral("SET DEFAULT"));
    // Two pairs around the gates. The first argument below is 0 for ON DELETE and 1 for ON UPDATE:
    // deletes have actions from 32350 on, updates from 40008 on.
    const Traits v32349(true, 32349), v32350(true, 32350), v40007(true, 40007), v40008(true, 40008);
    EXPECT_TRUE(SupportedReferenceActions(0, &v32349).isEmpty());
    EXPECT_EQ(SupportedReferenceActions(0, &v32350), (TMyReferenceActions{myraRestrict, myraCascade, myraSetNull}));
    EXPECT_TRUE(SupportedReferenceActions(1, &v40007).isEmpty());
    EXPECT_EQ(SupportedReferenceActions(1, &v40008),
              (TMyReferenceActions{myraRestrict, myraNoAction, myraCascade, myraSetNull}));
    // SET DEFAULT has a name but is not offered, even by the newest version tried here.
    EXPECT_FALSE(SupportedReferenceActions(1, &v40008).contains(myraSetDefault));
    // ON DELETE NO ACTION from the servers that offer ON UPDATE.
    EXPECT_FALSE(SupportedReferenceActions(0, &v40007).contains(myraNoAction));
    EXPECT_EQ(SupportedReferenceActions(0, &v40008), SupportedReferenceActions(1, &v40008));
    // Without traits no action is offered, as with a server that is too old.
    EXPECT_TRUE(SupportedReferenceActions(0, nullptr).isEmpty());
    EXPECT_FALSE(MyVersion::SupportsDropForeignKey(40100));
    EXPECT_TRUE(MyVersion::SupportsDropForeignKey(40101));
}
