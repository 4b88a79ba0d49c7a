/*
 * Checks how the text of a source row becomes the value of a column. A text first passes its
 * column's field format, which may replace it by a constant, a generated number or a default and
 * may change its quotes, case or character set; SetFieldValue then converts the result by the type
 * of the target field and the run's separators and date format. A text that does not convert
 * raises EZorbinConvertError, which a whole run turns into one failed row and a line of its error
 * list. Most tests walk a table of cases and name the input in the failure message, so a new rule
 * is usually one more table row. The data sets live in memory, and the formats have to be set on
 * the import component before a value is written or a run executed.
 */
#include "import/Zorbin2Common.h"
#include "tests/import/ImportFixtures.h"
#include "tests/support/LocaleScope.h"

#include <gtest/gtest.h>

#include <QDate>
#include <optional>

using namespace tidewell::test;

namespace {

// ---- field formats --------------------------------------------------------------------------

TEST(FieldFormat, ConversionsApplyInTheirOrder)
{
    // One conversion: setup configures a fresh format, then input goes through Apply and has to
    // give expected. The name is what a failure prints.
    struct Case {
        const char *name;
        std::function<void(TZorbinFieldFormat &)> setup;
        QString input;
        QString expected;
    };
    // Replacements run in the order they are added, so the order of calls to this helper matters
    // within a case.
    const auto replace = [](TZorbinFieldFormat &f, const QString &find, const QString &with, bool ignoreCase = false) {
        TZorbinReplacement *r = f.Replacements().Add();
        r->TextToFind = find;
        r->ReplaceWith = with;
        r->IgnoreCase = ignoreCase;
    };
    // The marker of two apostrophes stands for the empty text as well as for itself, so both an
    // empty input and a literal '' become N/A.
    const auto nullDefault = [](TZorbinFieldFormat &f) {
        f.NullValue = QStringLiteral("''");
        f.DefaultValue = QStringLiteral("N/A");
    };
    // The rows pin down precedence. A constant beats everything that would pick the text, the null
    // default comes next, and replacements run only when neither of them applied. Quotes and
    // letter case then work on whatever text was picked, so they also change constants and
    // defaults.
    const Case cases[] = {
        {"null marker '' and an empty text", nullDefault, QString(), QStringLiteral("N/A")},
        {"null marker '' and two apostrophes", nullDefault, QStringLiteral("''"), QStringLiteral("N/A")},
        {"null marker '' and a value", nullDefault, QStringLiteral("x"), QStringLiteral("x")},
        {"null marker compared without case",
         [](TZorbinFieldFormat &f) {
             // The marker and the input differ only in case, and NONE still becomes 0.
             // Replacements, in contrast, keep case unless IgnoreCase is set.
             f.NullValue = QStringLiteral("none");
             f.DefaultValue = QStringLiteral("0");
         },
         QStringLiteral("NONE"), QStringLiteral("0")},
        {"null marker without default does nothing", [](TZorbinFieldFormat &f) { f.NullValue = QStringLiteral("x"); },
         QStringLiteral("x"), QStringLiteral("x")},
        {"no replacement after the null default",
         [&](TZorbinFieldFormat &f) {
             // The input x is the null marker and becomes d. If replacements still ran after that,
             // the d would turn into Z.
             f.NullValue = QStringLiteral("x");
             f.DefaultValue = QStringLiteral("d");
             replace(f, QStringLiteral("d"), QStringLiteral("Z"));
         },
         QStringLiteral("x"), QStringLiteral("d")},
        {"constant '' is the empty text", [](TZorbinFieldFormat &f) { f.ConstantValue = QStringLiteral("''"); },
         QStringLiteral("abc"), QString()},
        {"constant wins over the null default and skips replacements",
         [&](TZorbinFieldFormat &f) {
             // The empty input would give N/A by the null default, but the constant gives K. The
             // replacement of K by no is there to show that it is skipped: running it would give
             // no.
             nullDefault(f);
             f.ConstantValue = QStringLiteral("K");
             replace(f, QStringLiteral("K"), QStringLiteral("no"));
         },
         QString(), QStringLiteral("K")},
        {"replacement matches whole values exactly", [&](TZorbinFieldFormat &f) { replace(f, QStringLiteral("yes"), QStringLiteral("1")); },
         QStringLiteral("yes"), QStringLiteral("1")},
        {"replacement keeps case", [&](TZorbinFieldFormat &f) { replace(f, QStringLiteral("yes"), QStringLiteral("1")); },
         QStringLiteral("Yes"), QStringLiteral("Yes")},
        {"replacement is not a substring one", [&](TZorbinFieldFormat &f) { replace(f, QStringLiteral("yes"), QStringLiteral("1")); },
         QStringLiteral("yes please"), QStringLiteral("yes please")},
        {"replacement ignoring case", [&](TZorbinFieldFormat &f) { replace(f, QStringLiteral("yes"), QStringLiteral("1"), true); },
         QStringLiteral("YES"), QStringLiteral("1")},
        {"replacements see earlier results",
         [&](TZorbinFieldFormat &f) {
             // The second replacement sees the output of the first: a becomes b, and that b
             // becomes c. Added the other way round, they would stop at b.
             replace(f, QStringLiteral("a"), QStringLiteral("b"));
             replace(f, QStringLiteral("b"), QStringLiteral("c"));
         },
         QStringLiteral("a"), QStringLiteral("c")},
        {"quotes added after a constant",
         [](TZorbinFieldFormat &f) {
             // The quotes differ in length, so a mix-up of left and right or an assumption of one
             // character each would show in the result [v]].
             f.ConstantValue = QStringLiteral("v");
             f.QuoteAction = qaAdd;
             f.LeftQuote = QStringLiteral("[");
             f.RightQuote = QStringLiteral("]]");
         },
         QStringLiteral("x"), QStringLiteral("[v]]")},
        {"quotes removed",
         [](TZorbinFieldFormat &f) {
             // Removal has to cut two characters on the left and one on the right, each by the
             // length of its own quote.
             f.QuoteAction = qaRemove;
             f.LeftQuote = QStringLiteral("<<");
             f.RightQuote = QStringLiteral(">");
         },
         QStringLiteral("<<v>"), QStringLiteral("v")},
        {"removing quotes is case-sensitive and one-sided",
         [](TZorbinFieldFormat &f) {
             // The left quote q does not match the capital Q, which stays. The right quote is cut
             // all the same, so the two ends are handled independently.
             f.QuoteAction = qaRemove;
             f.LeftQuote = QStringLiteral("q");
             f.RightQuote = QStringLiteral("'");
         },
         QStringLiteral("Qv'"), QStringLiteral("Qv")},
        {"upper first of every word keeps the blanks",
         [](TZorbinFieldFormat &f) { f.CharCase = iccUpperFirstWord; }, QStringLiteral("jOHN  smith"),
         QStringLiteral("John  Smith")},
        {"upper first of an empty text", [](TZorbinFieldFormat &f) { f.CharCase = iccUpperFirst; }, QString(), QString()},
        {"upper first lowers the rest", [](TZorbinFieldFormat &f) { f.CharCase = iccUpperFirst; }, QStringLiteral("éCOLE"),
         QStringLiteral("École")},
        {"upper", [](TZorbinFieldFormat &f) { f.CharCase = iccUpper; }, QStringLiteral("straße"), QStringLiteral("STRASSE")},
        {"case after the null default",
         [&](TZorbinFieldFormat &f) {
             // The empty input first becomes N/A and is lowered afterwards, which gives n/a.
             // Lowering before the null default would leave N/A.
             nullDefault(f);
             f.CharCase = iccLower;
         },
         QString(), QStringLiteral("n/a")},
        // The byte 0x82 is a low quotation mark in Windows-1252 and é in IBM850.
        {"DOS text read as Windows text", [](TZorbinFieldFormat &f) { f.CharSet = icsAnsi; },
         QStringLiteral("Caf\u201A 1"), QStringLiteral("Caf\u00E9 1")},
        {"Windows text to DOS text", [](TZorbinFieldFormat &f) { f.CharSet = icsOem; }, QStringLiteral("Caf\u00E9 \u20AC"),
         QStringLiteral("Caf\u201A \u20AC")},
    };
    // Each case gets a collection of its own, so no setting of an earlier row can reach a later
    // one.
    for (const Case &c : cases) {
        TZorbinFieldFormats formats;
        TZorbinFieldFormat *f = formats.Add();
        c.setup(*f);
        EXPECT_EQ(f->Apply(c.input), c.expected) << c.name;
    }
}

// The two conversions have to be inverse to each other over the upper half of the byte range. If
// two characters were mapped to the same one, the way back could restore only one of them.
TEST(FieldFormat, CharacterSetsMapEveryByteBothWays)
{
    QString windows;
    // The counter is an int because a variable of one unsigned byte could never exceed 0xFF and
    // the loop would not end. The text gets the 128 characters U+0080 to U+00FF.
    for (int b = 0x80; b <= 0xFF; ++b)
        windows += QString::fromLatin1(QByteArray(1, char(b))); // Latin-1 stands in for any text
    EXPECT_EQ(AnsiToOem(OemToAnsi(windows)), windows);
    // ASCII is the same in both character sets and comes through unchanged.
    EXPECT_EQ(OemToAnsi(QStringLiteral("plain ASCII")), QStringLiteral("plain ASCII"));
    // A character that neither table holds is kept as it is, not dropped or replaced by a question
    // mark.
    EXPECT_EQ(OemToAnsi(QStringLiteral("\u0100")), QStringLiteral("\u0100")) << "outside both tables";
}

// IsDefault tells whether a format would change anything, and Assign has to copy the nested
// replacements along with the plain settings.
TEST(FieldFormat, IsDefaultAndAssign)
{
    TZorbinFieldFormats formats;
    TZorbinFieldFormat *f = formats.Add();
    f->FieldName = QStringLiteral("a");
    // The column name alone does not count as a setting, so a format that only has a name is still
    // the default.
    EXPECT_TRUE(f->IsDefault());
    f->Replacements().Add()->TextToFind = QStringLiteral("x");
    EXPECT_FALSE(f->IsDefault());
    // The replacements are emptied first, so the next check can fail only because of CharSet.
    f->Replacements().Clear();
    f->CharSet = icsOem;
    EXPECT_FALSE(f->IsDefault());
    // Only the replacement text is filled in. The text to find stays empty, which is why the
    // display name checked below starts with the blank before the dash.
    f->Replacements().Add()->ReplaceWith = QStringLiteral("y");

    // The copy starts empty, so the single item it holds after Assign, with its replacement, comes
    // from the source collection.
    TZorbinFieldFormats copy;
    copy.Assign(&formats);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Items(0)->CharSet, icsOem);
    EXPECT_EQ(copy.Items(0)->Replacements().Items(0)->DisplayName(), QStringLiteral(" - y"));
    // The lookup by column name ignores case: A finds the format named a at index 0. An unknown
    // name gives -1.
    EXPECT_EQ(copy.IndexOf(QStringLiteral("A")), 0);
    EXPECT_EQ(copy.IndexOf(QStringLiteral("b")), -1);
}

// Runs a whole import to see which formats fill a column of the row. The journal records each row
// as it is written, so it shows the values after all conversions.
TEST(FieldFormat, GeneratorsAndFormatOnlyColumnsInARun)
{
    ListImport import;
    import.Columns = {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("kind")};
    import.MapColumns({QStringLiteral("id"), QStringLiteral("name")});
    import.Rows = {{QStringLiteral("a"), QStringLiteral("x")}, {QStringLiteral("b"), QString()}, {QStringLiteral("c"), QStringLiteral("z")}};
    // The name differs in case from the column id and still has to find it.
    TZorbinFieldFormat *gen = import.FieldFormats().Add();
    gen->FieldName = QStringLiteral("ID");
    // The step is added before the first number is used: 100 + 10 gives 110 for the first row,
    // then 120 and 130. The source texts a, b and c of this column are not used.
    gen->GeneratorValue = 100;
    gen->GeneratorStep = 10;
    // The quote and the replacement of 110 by no are set to show that generated numbers pass by
    // both. Otherwise the first row would hold no, and the others a leading apostrophe.
    gen->QuoteAction = qaAdd;
    gen->LeftQuote = QStringLiteral("'");
    TZorbinReplacement *r = gen->Replacements().Add();
    r->TextToFind = QStringLiteral("110");
    r->ReplaceWith = QStringLiteral("no");
    TZorbinFieldFormat *kind = import.FieldFormats().Add(); // not in the Map: filled by its constant
    kind->FieldName = QStringLiteral("kind");
    kind->ConstantValue = QStringLiteral("K");
    TZorbinFieldFormat *absent = import.FieldFormats().Add(); // no such column: no row column
    absent->FieldName = QStringLiteral("missing");
    absent->ConstantValue = QStringLiteral("M");

    // The same component runs twice. If the generator kept its last number, the second run would
    // begin at 140.
    for (int run = 0; run < 2; ++run) {
        import.Journal.clear();
        import.Execute();
        // The journal is filtered to its write entries, so other entries of the run do not matter.
        // The second row has an empty name, which is written as such between its neighbours.
        EXPECT_EQ(import.Journal.filter(QStringLiteral("write")),
                  QStringList({QStringLiteral("write id=110,name=x,kind=K"), QStringLiteral("write id=120,name=,kind=K"),
                               QStringLiteral("write id=130,name=z,kind=K")}))
            << "run " << run << ": generators restart at every run";
    }
}

// ---- SetFieldValue --------------------------------------------------------------------------

// Writes texts into one field of a memory data set through an import component.
class FieldValues : public ::testing::Test
{
protected:
    // What one call of SetFieldValue did. A text can be refused without an error, so the return
    // value, the field's value and the error message are kept apart.
    struct Outcome {
        bool written = false;
        std::optional<QString> value; // nullopt: NULL
        QString error;                // the EZorbinConvertError's message
    };

    // Writes one text into a new record of a data set that has the single column f, and reports
    // the outcome. The data set is local, so calls do not affect each other, while the formats
    // come from the shared import member and have to be set before the call.
    Outcome Set(DbFieldType type, const QString &text, bool isUnsigned = false, QVariant initial = QVariant(),
                TZorbinValueKind kind = TZorbinValueKind::Text)
    {
        DbMemDataSet set;
        // Only BCD gets a size, 30, which leaves room for the decimals of 20 digits before the
        // point and 10 after it used below.
        DbFieldDef &def = set.AddFieldDef(QStringLiteral("f"), type, type == DbFieldType::BCD ? 30 : 0);
        def.Unsigned = isUnsigned;
        def.Default = initial;
        set.Open();
        set.Append();
        Outcome out;
        try {
            // Plain texts go through the overload with the flag, typed ones through the overload
            // with a value kind. If either throws, the assignment does not happen and written
            // stays false.
            out.written = kind == TZorbinValueKind::Text ? import.SetFieldValue(set.Field(0), text, false)
                                                         : import.SetFieldValue(set.Field(0), text, kind);
        } catch (const EZorbinConvertError &e) {
            // Only the conversion error is turned into data for the case to compare. Another
            // exception leaves the helper and fails the test.
            out.error = e.Message();
        }
        // The value is read before Cancel, which gives up the appended record. A NULL field leaves
        // the optional empty, so NULL and the empty text stay distinct.
        if (!set.Field(0)->IsNull())
            out.value = set.Field(0)->AsString();
        set.Cancel();
        return out;
    }

    // One component serves all calls within a test, so formats set once hold for the whole table.
    // The test framework builds a new fixture for each test, and nothing carries over.
    ListImport import;
};

// Every text here has to convert without an error, including those that write nothing.
TEST_F(FieldValues, EachFieldClassTakesItsTexts)
{
    struct Case {
        DbFieldType type;
        bool isUnsigned;
        QString text;
        std::optional<QString> value; // nullopt: NULL
        // Kept apart from value because NULL arises in two ways: an empty text for an integer is
        // not written at all, while the text Null, or an empty date, is written as NULL.
        bool written;
    };
    const std::optional<QString> null;
    // Some numbers are chosen to catch a detour. 9007199254740993 is 2^53 + 1, which a double
    // cannot hold, and 18446744073709551615 is the largest unsigned 64-bit number. -7.9 gives -7,
    // since the fraction is cut off and not rounded down to -8.
    const Case cases[] = {
        // integers: exact in 64 bits, else truncated, else the boolean texts
        {DbFieldType::Integer, false, QStringLiteral("1,234.9"), QStringLiteral("1234"), true},
        {DbFieldType::Integer, false, QStringLiteral("-7.9"), QStringLiteral("-7"), true},
        {DbFieldType::Integer, false, QStringLiteral("1.5e3"), QStringLiteral("1500"), true},
        {DbFieldType::Integer, false, QStringLiteral("True"), QStringLiteral("1"), true},
        {DbFieldType::Smallint, false, QStringLiteral("false"), QStringLiteral("0"), true},
        {DbFieldType::Largeint, true, QStringLiteral("18446744073709551615"), QStringLiteral("18446744073709551615"), true},
        {DbFieldType::Largeint, false, QStringLiteral("9007199254740993"), QStringLiteral("9007199254740993"), true},
        {DbFieldType::Largeint, false, QStringLiteral("-9223372036854775808"), QStringLiteral("-9223372036854775808"), true},
        {DbFieldType::AutoInc, false, QStringLiteral("+42"), QStringLiteral("42"), true},
        {DbFieldType::Integer, false, QString(), null, false},
        {DbFieldType::Integer, false, QStringLiteral("Null"), null, true},
        // exact decimals, floating numbers
        {DbFieldType::BCD, false, QStringLiteral("12345678901234567890.0123456789"),
         QStringLiteral("12345678901234567890.0123456789"), true},
        {DbFieldType::BCD, false, QStringLiteral("-1,234,567.50"), QStringLiteral("-1234567.50"), true},
        {DbFieldType::Float, false, QStringLiteral("2.5e-3"), QStringLiteral("0.0025"), true},
        {DbFieldType::Float, false, QStringLiteral(" "), null, false},
        // booleans: anything but a BooleanTrue text is False
        {DbFieldType::Boolean, false, QStringLiteral("TRUE"), QStringLiteral("1"), true},
        {DbFieldType::Boolean, false, QStringLiteral("no"), QStringLiteral("0"), true},
        // dates and times by the run's formats (dd/MM/yyyy below)
        {DbFieldType::Date, false, QStringLiteral("15/01/2024"), QStringLiteral("2024-01-15"), true},
        {DbFieldType::DateTime, false, QStringLiteral("15/01/2024 13:45"), QStringLiteral("2024-01-15 13:45:00"), true},
        {DbFieldType::Time, false, QStringLiteral("1:05:09 PM"), QStringLiteral("13:05:09"), true},
        {DbFieldType::Date, false, QString(), null, true},
        // text as it is; the null texts compared exactly
        {DbFieldType::String, false, QStringLiteral("Null"), null, true},
        {DbFieldType::String, false, QStringLiteral("NULL"), QStringLiteral("NULL"), true},
        {DbFieldType::Memo, false, QStringLiteral("  two  blanks "), QStringLiteral("  two  blanks "), true},
        {DbFieldType::Bytes, false, QStringLiteral("raw"), QStringLiteral("raw"), true},
        {DbFieldType::Unknown, false, QStringLiteral("x"), null, false},
    };
    import.Formats().SetThousandSeparator(QLatin1Char(','));
    import.Formats().SetDecimalSeparator(QLatin1Char('.'));
    import.Formats().SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    import.Formats().SetDateSeparator(QLatin1Char('/'));
    // The formats are set once above and stay the same for the whole table. Only the type, sign
    // and text vary.
    for (const Case &c : cases) {
        const Outcome out = Set(c.type, c.text, c.isUnsigned, QVariant());
        EXPECT_EQ(out.error, QString()) << c.text.toStdString();
        EXPECT_EQ(out.written, c.written) << c.text.toStdString();
        EXPECT_EQ(out.value, c.value) << c.text.toStdString();
    }
}

TEST_F(FieldValues, TypedValuesGoInAsValuesWhateverTheFormats)
{
    // Formats that read "1.234" as a thousand and dates as day/month/year: a typed value of the
    // source (Exact) takes none of them; an ISO 8601 text reads as such under any formats; no
    // value (Empty) is NULL where the column takes it.
    struct Case {
        // The type and the kind together choose the reading: the same text may be valid as Exact
        // and mean something else as Text.
        DbFieldType type;
        TZorbinValueKind kind;
        QString text;
        std::optional<QString> value; // nullopt: NULL
        // An empty message means that the value has to be written; any other text is the exact
        // message expected, and then the value column is not compared.
        QString error;
    };
    const auto exact = TZorbinValueKind::Exact, empty = TZorbinValueKind::Empty, text = TZorbinValueKind::Text;
    const std::optional<QString> null;
    // The refusals show that Exact ignores the run: 02/02/2024 fits the run's date format and
    // 1,234 its decimal separator, yet neither is the source's own form. For kind Text, an ISO
    // date is accepted but still has to exist, so 30 February is refused.
    const Case cases[] = {
        {DbFieldType::Integer, exact, QStringLiteral("1234.9"), QStringLiteral("1234"), {}},
        {DbFieldType::Integer, exact, QStringLiteral("true"), QStringLiteral("1"), {}},
        {DbFieldType::BCD, exact, QStringLiteral("1234.5"), QStringLiteral("1234.5"), {}},
        {DbFieldType::Float, exact, QStringLiteral("0.1"), QStringLiteral("0.1"), {}},
        {DbFieldType::Boolean, exact, QStringLiteral("false"), QStringLiteral("0"), {}},
        {DbFieldType::Date, exact, QStringLiteral("2024-02-02"), QStringLiteral("2024-02-02"), {}},
        {DbFieldType::DateTime, exact, QStringLiteral("2024-01-15 10:20:30"), QStringLiteral("2024-01-15 10:20:30"), {}},
        {DbFieldType::Time, exact, QStringLiteral("23:59:59"), QStringLiteral("23:59:59"), {}},
        {DbFieldType::String, exact, QStringLiteral("1234.5"), QStringLiteral("1234.5"), {}},
        {DbFieldType::Date, exact, QStringLiteral("02/02/2024"), null,
         QStringLiteral("Column f: '02/02/2024' is not a valid date and time")},
        {DbFieldType::Integer, exact, QStringLiteral("1,234"), null, QStringLiteral("Column f: '1,234' is not a valid number")},
        {DbFieldType::String, empty, QString(), null, {}},
        {DbFieldType::Integer, empty, QString(), null, {}},
        {DbFieldType::Date, empty, QString(), null, {}},
        {DbFieldType::Date, text, QStringLiteral("2024-01-15"), QStringLiteral("2024-01-15"), {}},
        {DbFieldType::DateTime, text, QStringLiteral("2024-01-15T10:20:30.5"), QStringLiteral("2024-01-15 10:20:30.5"), {}},
        {DbFieldType::Date, text, QStringLiteral("2024-02-30"), null,
         QStringLiteral("Column f: '2024-02-30' is not a valid date and time")},
    };
    import.Formats().SetDecimalSeparator(QLatin1Char(','));
    import.Formats().SetThousandSeparator(QLatin1Char('.'));
    import.Formats().SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    import.Formats().SetDateSeparator(QLatin1Char('/'));
    for (const Case &c : cases) {
        const Outcome out = Set(c.type, c.text, false, QVariant(), c.kind);
        EXPECT_EQ(out.error, c.error) << c.text.toStdString();
        // A NULL from the kind Empty also counts as written. This differs from an empty plain text
        // for an integer, which reports false.
        EXPECT_EQ(out.written, c.error.isEmpty()) << c.text.toStdString();
        // After an error only the message and the return value are fixed; what the field holds
        // then is left open.
        if (c.error.isEmpty()) {
            EXPECT_EQ(out.value, c.value) << c.text.toStdString();
        }
    }
}

// The message has to name the column and quote the text as it came, so that a line of the error
// log is enough to find the cell.
TEST_F(FieldValues, TextsThatDoNotConvertRaiseNamingColumnAndText)
{
    struct Case {
        DbFieldType type;
        bool isUnsigned;
        QString text;
        QString message;
    };
    // The numbers fail by range as well as by form: 18446744073709551615 exceeds the signed limit
    // of 9223372036854775807, -1 is below an unsigned column, and 1e999 is beyond a double, whose
    // largest value is about 1.8e308. The dates have the right form but name a day or an hour that
    // does not exist.
    const Case cases[] = {
        {DbFieldType::Integer, false, QStringLiteral("abc"), QStringLiteral("Column f: 'abc' is not a valid number")},
        {DbFieldType::Largeint, false, QStringLiteral("18446744073709551615"),
         QStringLiteral("Column f: '18446744073709551615' is not a valid number")},
        {DbFieldType::Largeint, true, QStringLiteral("-1"), QStringLiteral("Column f: '-1' is not a valid number")},
        {DbFieldType::Float, false, QStringLiteral("1e999"), QStringLiteral("Column f: '1e999' is not a valid number")},
        {DbFieldType::BCD, false, QStringLiteral("12a"), QStringLiteral("Column f: '12a' is not a valid number")},
        {DbFieldType::Date, false, QStringLiteral("31/02/2024"), QStringLiteral("Column f: '31/02/2024' is not a valid date and time")},
        {DbFieldType::DateTime, false, QStringLiteral("15/01/2024 25:00"),
         QStringLiteral("Column f: '15/01/2024 25:00' is not a valid date and time")},
    };
    import.Formats().SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    import.Formats().SetDateSeparator(QLatin1Char('/'));
    for (const Case &c : cases) {
        // The column has a default of 7 here, unlike in the other tables, and the text still has
        // to raise an error.
        const Outcome out = Set(c.type, c.text, c.isUnsigned, QVariant(7));
        EXPECT_EQ(out.error, c.message);
        EXPECT_FALSE(out.written);
    }
}

// The separators change in the middle of the test, so the order of the checks matters.
TEST_F(FieldValues, SeparatorsOfTheRun)
{
    // "." is the decimal separator's stand-in first, so 1.5 is one and a half with ",".
    import.Formats().SetDecimalSeparator(QLatin1Char(','));
    import.Formats().SetThousandSeparator(QLatin1Char(' '));
    EXPECT_EQ(Set(DbFieldType::Float, QStringLiteral("1.5")).value, QStringLiteral("1.5"));
    // The blanks are dropped as thousand separators and the comma becomes the decimal point, which
    // gives 1234567.25.
    EXPECT_EQ(Set(DbFieldType::BCD, QStringLiteral("1 234 567,25")).value, QStringLiteral("1234567.25"));
    // Read as 1234.9 and then cut to 1234, as an integer column takes no fraction.
    EXPECT_EQ(Set(DbFieldType::Integer, QStringLiteral("1 234,9")).value, QStringLiteral("1234"));
    import.Formats().SetThousandSeparator(QLatin1Char('.'));
    // From here on the point is the thousand separator. A floating column still refuses a text
    // that holds both marks.
    EXPECT_EQ(Set(DbFieldType::Float, QStringLiteral("1.234,5")).error,
              QStringLiteral("Column f: '1.234,5' is not a valid number"));
    // An integer column takes the point as the thousand separator and gives 1234. Read as a
    // decimal point, the text would be cut to 1.
    EXPECT_EQ(Set(DbFieldType::Integer, QStringLiteral("1.234")).value, QStringLiteral("1234"));
}

// A field that cannot take a value makes SetFieldValue return false; it does not raise, which is
// kept for texts that do not convert.
TEST_F(FieldValues, AFieldThatRefusesKeepsItsValue)
{
    DbMemDataSet set;
    set.AddFieldDef(QStringLiteral("f"), DbFieldType::Integer);
    set.Open();
    set.AppendRecord({5});
    // The field is locked only after the record with 5 is in place, so there is a value to keep.
    set.Field(0)->SetReadOnly(true);
    // The data set is put into edit state first, so the refusal below comes from the read-only
    // field and not from the state.
    set.Edit();
    EXPECT_FALSE(import.SetFieldValue(set.Field(0), QStringLiteral("6"), false));
    EXPECT_EQ(set.Field(0)->AsString(), QStringLiteral("5"));
    set.Cancel();
    EXPECT_FALSE(import.SetFieldValue(set.Field(0), QStringLiteral("6"), false)) << "not in edit state";
    // A missing field is answered with false as well, so a caller need not test the pointer first.
    EXPECT_FALSE(import.SetFieldValue(nullptr, QStringLiteral("6"), false));
}

// Follows conversion errors through a whole run: a bad text costs its own row, and the rows after
// it are still imported.
TEST(ImportRun, ATextThatDoesNotConvertFailsItsRow)
{
    // The target is declared before the import component that points to it, so it is destroyed
    // after it.
    DbMemDataSet target;
    target.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    target.AddFieldDef(QStringLiteral("born"), DbFieldType::Date);
    target.Open();
    ListImport import;
    import.Target = &target;
    import.Columns = {QStringLiteral("id"), QStringLiteral("born")};
    import.MapColumns({QStringLiteral("id"), QStringLiteral("born")});
    import.Formats().SetShortDateFormat(QStringLiteral("yyyy-MM-dd"));
    import.Formats().SetDateSeparator(QLatin1Char('-'));
    import.Rows = {{QStringLiteral("1"), QStringLiteral("2024-01-15")},
                   {QStringLiteral("abc"), QStringLiteral("2024-01-16")},
                   {QStringLiteral("3"), QStringLiteral("soon")},
                   {QStringLiteral("4"), QString()}};
    import.SetErrorLog(true);
    import.SetErrorLogFileName(ScratchDir() + QStringLiteral("/convert.log"));
    // Counted apart from the component's own ErrorCount, to show that the event fires once for
    // each failed row.
    int errorEvents = 0;
    import.OnImportError = [&](TZorbin2 *) { ++errorEvents; };
    import.Execute();

    // Of the four rows, the first and the last go in. The second fails on its number and the third
    // on its date, although the other column of each would convert.
    EXPECT_EQ(import.ImportedCount(), 2);
    EXPECT_EQ(import.ErrorCount(), 2);
    EXPECT_EQ(errorEvents, 2);
    ASSERT_EQ(import.Errors().Count(), 2);
    // Only the end of the line is compared, as the text before the dash is not the subject here.
    // The list keeps the order of the source rows.
    EXPECT_TRUE(import.Errors()[0].endsWith(QStringLiteral(" - Column id: 'abc' is not a valid number")));
    EXPECT_TRUE(import.Errors()[1].endsWith(QStringLiteral(" - Column born: 'soon' is not a valid date and time")));
    // This has to hold before the records are walked, so it stops the test at once when it fails.
    ASSERT_EQ(target.RecordCount(), 2) << "the failed rows were cancelled";
    target.First();
    EXPECT_EQ(target.Field(1)->AsString(), QStringLiteral("2024-01-15"));
    // The second record of the target is the fourth of the source, as the two between them were
    // given up.
    target.Next();
    EXPECT_EQ(target.Field(0)->AsString(), QStringLiteral("4"));
    EXPECT_TRUE(target.Field(1)->IsNull()) << "an empty date is NULL";
}

// ---- dates and characters -------------------------------------------------------------------

TEST(ImportCommon, TryStrToDateTimeByTheRunsFormats)
{
    // The format and separator go into the settings and the text is read by them. The same text
    // can be valid under one format and refused under another.
    struct Case {
        QString format;
        QChar separator;
        QString text;
        QString expected; // yyyy-MM-dd HH:mm:ss, or empty when it does not read
    };
    // A text without a year takes the current one, so the expected results are built from today's
    // date and not fixed.
    const int year = QDate::currentDate().year();
    const QString thisYear = QString::number(year);
    // A time alone falls on 1899-12-30, which is day zero of a TDateTime. Without a year, the
    // order of day and month still comes from the format: 5/1 under dd/MM/yyyy and 1/5 under
    // yyyy/MM/dd are both 5 January. Whatever is left over after a date, such as an x, a fourth
    // part or a zone letter, makes the whole text unreadable.
    const Case cases[] = {
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QStringLiteral("15/01/2024"), QStringLiteral("2024-01-15 00:00:00")},
        {QStringLiteral("MM/dd/yyyy"), QLatin1Char('/'), QStringLiteral("01/15/2024 7:05 pm"), QStringLiteral("2024-01-15 19:05:00")},
        {QStringLiteral("yyyy-MM-dd"), QLatin1Char('-'), QStringLiteral(" 2024-1-5 23:59:58 "), QStringLiteral("2024-01-05 23:59:58")},
        {QStringLiteral("d.M.yyyy"), QLatin1Char('/'), QStringLiteral("5.1.2024"), QStringLiteral("2024-01-05 00:00:00")},
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QStringLiteral("5/1"), thisYear + QStringLiteral("-01-05 00:00:00")},
        {QStringLiteral("yyyy/MM/dd"), QLatin1Char('/'), QStringLiteral("1/5"), thisYear + QStringLiteral("-01-05 00:00:00")},
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QStringLiteral("13:45"), QStringLiteral("1899-12-30 13:45:00")},
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QStringLiteral("29/02/2023"), QString()},
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QStringLiteral("15/01/"), QString()},
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QStringLiteral("15/01/2024/3"), QString()},
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QStringLiteral("15/01/2024x"), QString()},
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QStringLiteral("15/01/2024 noon"), QString()},
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QStringLiteral("15"), QString()},
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QString(), QString()},
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QStringLiteral("1/1/123456"), QString()},
        // ISO 8601 whatever the format
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QStringLiteral("2024-01-15"), QStringLiteral("2024-01-15 00:00:00")},
        {QStringLiteral("MM/dd/yy"), QLatin1Char('/'), QStringLiteral("2024-01-15 10:20:30"), QStringLiteral("2024-01-15 10:20:30")},
        {QStringLiteral("dd.MM.yyyy"), QLatin1Char('.'), QStringLiteral("2024-12-31T23:59"), QStringLiteral("2024-12-31 23:59:00")},
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QStringLiteral("2024-02-30"), QString()},
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QStringLiteral("2024-01-15 25:00"), QString()},
        {QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), QStringLiteral("2024-01-15T10:20:30Z"), QString()},
        // m is the month in a date format as M is; a format that names its month reads the name
        {QStringLiteral("dd/mm/yyyy"), QLatin1Char('/'), QStringLiteral("15/01/2024 10:30:45"), QStringLiteral("2024-01-15 10:30:45")},
        {QStringLiteral("mm/dd/yy"), QLatin1Char('/'), QStringLiteral("01/15/24"), QStringLiteral("2024-01-15 00:00:00")},
        {QStringLiteral("yyyy.mm.dd"), QLatin1Char('.'), QStringLiteral("2024.1.15"), QStringLiteral("2024-01-15 00:00:00")},
        {QStringLiteral("d MMM yyyy"), QLatin1Char('/'), QStringLiteral("15 Jan 2024 10:30:45"), QStringLiteral("2024-01-15 10:30:45")},
        {QStringLiteral("d mmmm yyyy"), QLatin1Char('/'), QStringLiteral("5 january 2024"), QStringLiteral("2024-01-05 00:00:00")},
        {QStringLiteral("MMMM d, yyyy"), QLatin1Char('/'), QStringLiteral("February 29, 2024 7:05 pm"), QStringLiteral("2024-02-29 19:05:00")},
        {QStringLiteral("d MMM yyyy"), QLatin1Char('/'), QStringLiteral("15/01/2024"), QStringLiteral("2024-01-15 00:00:00")},
        {QStringLiteral("d MMM yyyy"), QLatin1Char('/'), QStringLiteral("13:45"), QStringLiteral("1899-12-30 13:45:00")},
        {QStringLiteral("d MMM yyyy"), QLatin1Char('/'), QStringLiteral("15 Jnx 2024"), QString()},
        {QStringLiteral("d MMM yyyy"), QLatin1Char('/'), QStringLiteral("30 Feb 2024"), QString()},
        {QStringLiteral("d MMM yyyy"), QLatin1Char('/'), QStringLiteral("15 Jan 2024x"), QString()},
    };
    for (const Case &c : cases) {
        // The settings start from the current ones and only the two date settings are replaced, so
        // the rest, such as the names of months, comes from the environment.
        TFormatSettings s = TFormatSettings::Current();
        s.ShortDateFormat = c.format;
        s.DateSeparator = c.separator;
        // -1 is a marker that shows whether a failed reading has touched the variable.
        TDateTime v = -1;
        const bool ok = TryStrToDateTime(c.text, v, s);
        EXPECT_EQ(ok, !c.expected.isEmpty()) << c.text.toStdString();
        if (ok) {
            // The value is formatted back into one fixed pattern, so that texts of different forms
            // can be compared with the same kind of expected text.
            EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-MM-dd HH:mm:ss"), v, s), c.expected) << c.text.toStdString();
        } else {
            EXPECT_EQ(v, -1) << "untouched";
        }
    }

    // Two-digit years lie within 50 years of today.
    TFormatSettings s = TFormatSettings::Current();
    s.ShortDateFormat = QStringLiteral("dd/MM/yy");
    s.DateSeparator = QLatin1Char('/');
    // Checks both ends of the span. If this year is 2024, the texts end in 24 and 74 and have to
    // give 2024 and 1974; the second is as far from today as 2074 is, and the past one wins.
    for (int back : {0, 50}) {
        const int y = year - back;
        TDateTime v = 0;
        // The year is padded to two digits with a zero, so 2005 is written as 05 and not as 5. The
        // reading has to succeed before its year is looked at.
        ASSERT_TRUE(TryStrToDateTime(QStringLiteral("1/1/%1").arg(y % 100, 2, 10, QLatin1Char('0')), v, s));
        EXPECT_EQ(ValueToDate(v).year(), y);
    }
}

// A separator is stored as a readable text: a visible ASCII character as itself, others as # and
// their decimal code. Both directions are checked, so a stored setting comes back as the same
// character.
TEST(ImportCommon, CharacterSettingsAsText)
{
    struct Case {
        QChar c;
        QString text;
    };
    // The lone # stands for itself, because a code needs something after the sign. The codes are
    // decimal: 0xC8 gives #200 and 0x20AC gives #8364.
    const Case cases[] = {{QLatin1Char(','), QStringLiteral(",")}, {QLatin1Char('#'), QStringLiteral("#")},
                          {QLatin1Char('\t'), QStringLiteral("#9")}, {QLatin1Char(' '), QStringLiteral("#32")},
                          {QChar(), QStringLiteral("#0")},         {QChar(0xC8), QStringLiteral("#200")},
                          {QChar(0x20AC), QStringLiteral("#8364")}};
    for (const Case &c : cases) {
        EXPECT_EQ(CharToText(c.c), c.text);
        // The fallback d is none of the characters in the table, so a text that was not understood
        // would show up as d.
        EXPECT_EQ(TextToChar(c.text, QLatin1Char('d')), c.c) << c.text.toStdString();
    }
    // An empty text, and one of several characters without the # sign, give the fallback.
    EXPECT_EQ(TextToChar(QString(), QLatin1Char('d')), QLatin1Char('d'));
    EXPECT_EQ(TextToChar(QStringLiteral("ab"), QLatin1Char('d')), QLatin1Char('d'));
    // After # the text counts as a code even when no number follows. The result is then the null
    // character, not the fallback.
    EXPECT_EQ(TextToChar(QStringLiteral("#x"), QLatin1Char('d')), QChar());

    // The object needs a name to live until the end of the test. An unnamed one would be destroyed
    // at the end of its own statement, before the separator is asked for.
    LocaleScope german("de_DE");
    EXPECT_EQ(GetListSeparator(), QLatin1Char(';'));
}

} // namespace
