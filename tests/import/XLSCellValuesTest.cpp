// The values of workbook cells: kinds, texts by number format and date system, and the reads
// and writes of each cell class.
#include "import/XLSFile.h"
#include "platform/classes/DateTime.h"
#include "platform/classes/FloatFormat.h"
#include "tests/import/XlsFixtures.h"
#include "tests/support/LocaleScope.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace XLSFile;
using namespace tidewell::test;
using namespace tidewell::test::xls;

namespace {

// Gives the message of the Exception that f throws, or a marker text when it returns normally, so
// a call that wrongly succeeds fails the comparison with a readable difference. An exception of
// another type is not caught here and reaches the test framework.
QString Message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

// An RK packs a number in 32 bits. Bit 1 says that the upper 30 bits are a signed integer, else
// they are the top bits of a double; bit 0 divides the result by 100. So 0x3FF00001 is 1.0 / 100 =
// 0.01, and (123 << 2) | 3 is 123 / 100 = 1.23.
TEST(XlsRK, DecodesAndEncodes)
{
    // The last entry is -2^29, the lowest 30-bit integer. The shift pushes its two top bits out,
    // so decoding has to extend the sign from bit 31; 0xFFFFFFFE checks the same for -1.
    const std::pair<quint32, double> decoded[] = {
        {0x00000002u, 0.0}, {0x3FF00000u, 1.0}, {0x3FF00001u, 0.01}, {0xFFFFFFFEu, -1.0},
        {(123u << 2) | 3u, 1.23}, {0x3FF80000u, 1.5}, {(quint32(-536870912) << 2) | 2u, -536870912.0},
    };
    for (const auto &[rk, value] : decoded)
        EXPECT_EQ(RKToDouble(rk), value) << std::hex << rk;

    // Every number that has an RK form reads back as itself; the others have none.
    for (double value : {0.0, 1.0, -1.0, 0.01, 1.23, 1.5, -7.25, 536870911.0, -536870912.0, 536870912.0, 0.1, 1099511627776.0}) {
        // 536870912 is 2^29, one more than the integer form can hold, and 2^40 is far past it.
        // Both still have an RK because the low 34 bits of their doubles are zero. 0.1 needs the
        // division: 10 / 100.
        quint32 rk = 0;
        ASSERT_TRUE(DoubleToRK(value, rk)) << value;
        EXPECT_EQ(RKToDouble(rk), value) << value;
    }
    quint32 rk = 0;
    // These pin which form is chosen where several would do: 1.5 is stored as a double and not as
    // 150 / 100, while -1 is stored as an integer although its double would fit too.
    EXPECT_TRUE(DoubleToRK(1.5, rk));
    EXPECT_EQ(rk, 0x3FF80000u);
    EXPECT_TRUE(DoubleToRK(-1, rk));
    EXPECT_EQ(rk, 0xFFFFFFFEu);
    // Infinity and the quiet NaN need a refusal of their own: the low 34 bits of their doubles are
    // zero, so a test of the bits alone would let them through.
    for (double value : {1e-300, 0.123456789, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(DoubleToRK(value, rk)) << value;
}

// The 1900 system counts a 29 February 1900 as serial 60. TDateTime has day 0 on 30 December 1899
// and no such day, so serials below 60 move up by one (1 becomes 2, 1 January 1900) and later ones
// stay. The 1904 system adds 1462 days: 43890 + 1462 = 45352.
TEST(XlsDates, DateSystemsAndTheLeapDayThatNeverWas)
{
    struct Case {
        double serial;
        bool date1904;
        QDate date;
    };
    // 59 and 61 stand on either side of the day that does not exist and must give neighbouring
    // dates. Serial 60 is left out, since no QDate matches it.
    const Case cases[] = {
        {1, false, QDate(1900, 1, 1)},   {59, false, QDate(1900, 2, 28)}, {61, false, QDate(1900, 3, 1)},
        {45352, false, QDate(2024, 3, 1)}, {0, true, QDate(1904, 1, 1)},  {43890, true, QDate(2024, 3, 1)},
    };
    for (const Case &c : cases) {
        const TDateTime value = SerialToDateTime(c.serial, c.date1904);
        EXPECT_EQ(ValueToDate(value), c.date) << c.serial << " " << c.date1904;
        EXPECT_EQ(DateTimeToSerial(value, c.date1904), c.serial) << c.serial << " " << c.date1904;
    }
    // A value below 1 is a time of day without a date, so neither the one-day shift nor the 1462
    // days may be added to it, in either direction.
    EXPECT_EQ(SerialToDateTime(0.5, false), 0.5);
    EXPECT_EQ(SerialToDateTime(0.5, true), 0.5);
    EXPECT_EQ(DateTimeToSerial(0.5, true), 0.5);
    // The shift keeps the time of day: noon on 28 February 1900 is serial 59.5 and TDateTime 60.5.
    EXPECT_EQ(SerialToDateTime(59.5, false), 60.5);
}

// A text is a date format when a date or time letter is left after skipping what is only literal
// or decoration. Elapsed-time brackets such as [h] count as date parts; colours, conditions and
// locale tags in brackets do not, so the d of [Red] must not make a date.
TEST(XlsDates, DateFormatTexts)
{
    // A quoted part, the character after a backslash, the one after an underscore (a space of its
    // width) and the one after an asterisk (a fill) are skipped. That is why "0_m" and "*h0" are
    // numbers in spite of their letters. Upper-case letters count like lower-case ones.
    const std::pair<const char *, bool> cases[] = {
        {"yyyy-mm-dd", true},     {"YYYY-MM-DD", true},  {"h:mm", true},          {"[h]:mm", true},
        {"[mm]:ss", true},        {"[ss]", true},        {"mmm", true},           {"[$-409]h:mm AM/PM", true},
        {"[Blue]dd", true},       {"0.0 \"days\"", false}, {"\"d\"0", false},    {"\\d0", false},
        {"0_m", false},           {"*h0", false},        {"[Red]0.00", false},    {"[>100]0", false},
        {"$#,##0_);[Red]($#,##0)", false}, {"0.00E+00", false}, {"General", false}, {"@", false},
        {"", false},
    };
    for (const auto &[text, date] : cases)
        EXPECT_EQ(IsDateFormatText(QString::fromLatin1(text)), date) << text;
}

// A sheet with the number 45352.5 in one cell for each format.
TEST(XlsDates, KindAndTextByNumberFormat)
{
    struct Case {
        const char *name;
        int builtIn;        // a built-in format, or -1 for the custom text
        const char *custom;
        int kind;
        const char *text;
    };
    // 14 and 22 are the ends of a run of built-in date formats, and 13 and 23 the numbers just
    // outside it, so a limit that is off by one shows here. The number format decides only the
    // kind: each date has the same text, even under [h]:mm, because the text comes from the format
    // settings.
    const Case cases[] = {
        {"14", 14, nullptr, 3, "01.03.2024 12:00:00"},
        {"22", 22, nullptr, 3, "01.03.2024 12:00:00"},
        {"45", 45, nullptr, 3, "01.03.2024 12:00:00"},
        {"0", 0, nullptr, 2, "45352,5"},
        {"13", 13, nullptr, 2, "45352,5"},
        {"23", 23, nullptr, 2, "45352,5"},
        {"[h]:mm", -1, "[h]:mm", 3, "01.03.2024 12:00:00"},
        {"0.0 days", -1, "0.0 \"days\"", 2, "45352,5"},
        {"[Red]", -1, "[Red]0.00", 2, "45352,5"},
        {"YYYY-MM-DD", -1, "YYYY-MM-DD", 3, "01.03.2024 12:00:00"},
        {"General", -1, "General", 2, "45352,5"},
        {"@", -1, "@", 2, "45352,5"},
    };
    Book book;
    // Emptied so that case i adds XF number i, which is the index its cells are given below.
    book.xfs.clear();
    QByteArray cells;
    quint32 rk = 0;
    ASSERT_TRUE(DoubleToRK(45352.5, rk));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        if (cases[i].builtIn >= 0) {
            book.xfs.push_back(unsigned(cases[i].builtIn));
        } else {
            // Custom formats are numbered upward from 164. The size is read before the new entry
            // goes in, so the first custom text gets 164 and the next 165.
            const unsigned index = 164 + unsigned(book.formats.size());
            book.formats.push_back({index, QString::fromLatin1(cases[i].custom)});
            book.xfs.push_back(index);
        }
        // The same number stands in column 0 as a NUMBER record and in column 1 as an RK, so both
        // cell classes have to give the same kind and text.
        cells += Number(i, 0, i, 45352.5) + Rk(i, 1, i, rk);
    }
    book.sheets = {{QStringLiteral("S"), cells}};
    Loader loader;
    const TFormatSettings formats = GermanFormats();
    auto file = loader.Stream(book.Stream(), &formats);
    TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        for (int col : {0, 1}) {
            TbiffCell *cell = sheet.GetCell(i, col);
            EXPECT_EQ(cell->CellKind(), cases[i].kind) << cases[i].name << " " << col;
            EXPECT_EQ(cell->AsString(), QString::fromLatin1(cases[i].text)) << cases[i].name << " " << col;
        }
    }
}

// The value itself decides which parts of a date cell are shown: a whole number gives only the
// date, a value below 1 only the time, and 2.5 both.
TEST(XlsDates, DateTimeOrBothByTheValue)
{
    Book book;
    book.xfs = {0, 14};
    book.extraGlobals = DateMode(1);
    book.sheets = {{QStringLiteral("S"), Number(0, 0, 1, 2.0) + Number(1, 0, 1, 0.5) + Number(2, 0, 1, 2.5)}};
    Loader loader;
    const TFormatSettings formats = GermanFormats();
    // The same cells are loaded in both date systems. The first pass drops the DATEMODE record,
    // which leaves the 1900 system.
    for (bool date1904 : {false, true}) {
        if (!date1904)
            book.extraGlobals.clear();
        else
            book.extraGlobals = DateMode(1);
        auto file = loader.Stream(book.Stream(), &formats);
        TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
        // Serial 2 is the third day of the 1904 system, which starts at 0 on 1 January, but the
        // second day of the 1900 system, which starts at 1.
        const QString day = date1904 ? QStringLiteral("03.01.1904") : QStringLiteral("02.01.1900");
        EXPECT_EQ(sheet.GetCell(0, 0)->AsString(), day);
        EXPECT_EQ(sheet.GetCell(1, 0)->AsString(), QStringLiteral("12:00:00"));
        EXPECT_EQ(sheet.GetCell(2, 0)->AsString(), day + QStringLiteral(" 12:00:00"));
        EXPECT_EQ(sheet.GetCell(1, 0)->AsDateTime(), 0.5);
        // 1464 is 2 + 1462 for the 1904 system; 3 is serial 2 after the shift below serial 60.
        EXPECT_EQ(sheet.GetCell(2, 0)->AsVariant(), QVariant(QDateTime(ValueToDate(date1904 ? 1464 : 3), QTime(12, 0))));
    }
}

TEST(XlsNumbers, TextFollowsTheRunsFormatsElseTheLocale)
{
    Book book;
    book.sheets = {{QStringLiteral("S"), Number(0, 0, 0, 1.5) + Rk(0, 1, 0, 0x3FF80000u)}};
    Loader loader;
    {
        // The block ends this scope before the English one is made, so the two never overlap.
        LocaleScope locale("de_DE");
        auto file = loader.Stream(book.Stream());
        EXPECT_EQ(file->Workbook()->WorkSheets(0)->GetCell(0, 0)->AsString(), QStringLiteral("1,5"));
    }
    LocaleScope locale("en_US");
    auto file = loader.Stream(book.Stream());
    TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
    EXPECT_EQ(sheet.GetCell(0, 0)->AsString(), QStringLiteral("1.5"));
    // The same cell object now gives another text: the text is made at each read, and settings
    // given to the file go before the locale, even after loading.
    file->SetFormatSettings(GermanFormats());
    EXPECT_EQ(sheet.GetCell(0, 0)->AsString(), QStringLiteral("1,5"));
    EXPECT_EQ(sheet.GetCell(0, 1)->AsString(), QStringLiteral("1,5"));
    EXPECT_EQ(sheet.GetCell(0, 1)->AsVariant(), QVariant(1.5));
}

// The general text written from the shortest digits must be the very text of the platform's
// general form, for short and long digit strings, both notations and both separators.
TEST(XlsNumbers, GeneralTextMatchesThePlatformsGeneralForm)
{
    LocaleScope locale("en_US");
    // The edges of the general form: 1e-5 and 9.99e-6 lie near the change to exponents for small
    // numbers, 1e15 at that for large ones. 9.9999999999999995e14 rounds up to 1E15 at 15
    // significant digits, and 0.1 + 0.2 loses its seventeenth digit and reads 0.3.
    std::vector<double> values = {0.0, -0.0, 1, -1, 7, 10, 100, 123456, 2.5, 0.5, -2.5, 0.1, 0.2 + 0.1, 1.0 / 3,
                                  2.345, 1e-4, 1.5e-5, 1e-5, 9.99e-6, 1e-6, 123456789012345.0, 999999999999999.0,
                                  1e15, 1234567890123456.0, 1e16, 1.25e20, -3.5e-12, 9.9999999999999995e14,
                                  0.30000000000000004, 5e-324, 2.5e-310, 2.2250738585072014e-308, 1.7976931348623157e308, 45352.5, 1.0 / 7 * 1e10,
                                  std::numeric_limits<double>::infinity(), std::nan("")};
    // Amounts with cents, counts, and arbitrary bit patterns.
    std::mt19937_64 random(97);
    // The generator has a fixed seed, so the same 9000 values come up in each run and a failure
    // can be repeated.
    for (int i = 0; i < 3000; ++i) {
        values.push_back(double(qint64(random() % 20000000) - 10000000) / 100);
        // Shifting by 12 leaves 52 bits, so these integers are exact as doubles.
        values.push_back(double(qint64(random() >> 12)) * (i % 2 ? 1 : -1));
        const quint64 bits = random();
        double any;
        // Copying the bytes turns any bit pattern into a double, NaNs, infinities and denormals
        // included, without breaking the aliasing rules.
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    TFormatSettings dot = TFormatSettings::Current();
    dot.DecimalSeparator = QLatin1Char('.');
    const TFormatSettings comma = GermanFormats();
    for (const double v : values) {
        // The platform's text is made under the English locale set above. Its only point is the
        // decimal separator, so replacing it gives the text expected with a comma.
        const QString expected = FloatToStr(v);
        ASSERT_EQ(GeneralNumberText(v, dot), expected) << v;
        ASSERT_EQ(GeneralNumberText(v, comma), QString(expected).replace(QLatin1Char('.'), QLatin1Char(','))) << v;
    }
}

// One cell of each class, at row 4 from column 0.
struct Cells {
    // Declared before the file, so it is destroyed after it.
    Loader loader;
    std::unique_ptr<TxlsFile> file;
    // Borrowed from the file's workbook; it must not be used once the file is cleared or gone.
    TxlsWorkSheet *sheet = nullptr;

    Cells()
    {
        Book book;
        // XF 0 is the General number format and XF 1 the built-in date format 14, so the third
        // argument of the cells below tells numbers from dates. RK 6 is (1 << 2) | 2, the integer
        // 1, and the 7 with true is an error code, not a boolean.
        book.xfs = {0, 14};
        book.strings = {QStringLiteral("a"), QStringLiteral("b")};
        QByteArray c = Blank(4, 0, 0) + BoolErr(4, 1, 1, false) + BoolErr(4, 2, 7, true) + Number(4, 3, 0, 2.5) +
                       Rk(4, 4, 0, 6) + LabelSst(4, 5, 0, 0) + LabelSst(4, 6, 0, 1) + Rk(4, 7, 1, (45352u << 2) | 2);
        c += Formula(4, 8, 1, NumberResult(45352.5));
        // The cached result only says that a text follows, so the STRING record has to come right
        // after its formula.
        c += Formula(4, 9, 0, SpecialResult(0)) + StringRec(QStringLiteral("abc"));
        c += Formula(4, 10, 0, SpecialResult(2, 7));
        c += Formula(4, 11, 0, SpecialResult(1, 1));
        c += Formula(4, 12, 0, SpecialResult(3));
        book.sheets = {{QStringLiteral("S"), c}};
        const TFormatSettings formats = GermanFormats();
        file = loader.Stream(book.Stream(), &formats);
        sheet = file->Workbook()->WorkSheets(0);
    }
    // Dereferences without a check: only columns 0 to 12 hold a cell.
    TbiffCell &operator[](int col) const { return *sheet->GetCell(4, col); }
};

TEST(XlsCells, KindsAndReads)
{
    Cells cells;
    struct Case {
        int col;
        int kind;
        bool formula;
        const char *text;
        QVariant variant;
    };
    // Kind 4 is shared by blank cells and formulas, and IsFormula tells them apart. A date cell
    // gives a QDateTime as its variant, while a formula formatted as a date gives the plain serial
    // and only its text looks like a date.
    const Case cases[] = {
        {0, 4, false, "", QVariant()},
        {1, 1, false, "true", QVariant(true)},
        {2, 1, false, "#DIV/0!", QVariant(QStringLiteral("#DIV/0!"))},
        {3, 2, false, "2,5", QVariant(2.5)},
        {4, 2, false, "1", QVariant(1.0)},
        {5, 0, false, "a", QVariant(QStringLiteral("a"))},
        {7, 3, false, "01.03.2024", QVariant(QDateTime(QDate(2024, 3, 1), QTime(0, 0)))},
        // Formulas: a cached date-time number shown by its format, a text from the STRING after
        // it, an error (no value), a boolean, an empty text.
        {8, 4, true, "01.03.2024 12:00:00", QVariant(45352.5)},
        {9, 4, true, "abc", QVariant(QStringLiteral("abc"))},
        {10, 4, true, "", QVariant()},
        {11, 4, true, "true", QVariant(true)},
        {12, 4, true, "", QVariant()},
    };
    for (const Case &c : cases) {
        TbiffCell &cell = cells[c.col];
        EXPECT_EQ(cell.CellKind(), c.kind) << c.col;
        EXPECT_EQ(cell.IsFormula(), c.formula) << c.col;
        EXPECT_EQ(cell.AsString(), QString::fromUtf8(c.text)) << c.col;
        EXPECT_EQ(cell.AsVariant(), c.variant) << c.col;
    }
    // Cell 2 holds error code 7 and reads as true; it is not refused.
    EXPECT_TRUE(cells[2].AsBoolean());
    EXPECT_EQ(cells[7].AsDateTime(), DateToValue(QDate(2024, 3, 1)));
    // A plain number read as a date is still taken as a serial: 2.5 lies below 60 and moves to
    // 3.5.
    EXPECT_EQ(cells[3].AsDateTime(), 3.5);
}

// A number cell's exact value reads back as the cell's number: its general form where that does (a
// typed number's own digits), else the shortest digits that do, so the extremes of DOUBLE and a
// computed 0.1 + 0.2 come in as they are and the largest DOUBLE does not overflow.
TEST(XlsCells, ExactNumbersReadBackAsTheCellsNumber)
{
    // The general form keeps 15 digits, which would turn the largest double into
    // 1.79769313486232E308, more than a double can hold. From 0.1 + 0.2 on, the cases therefore
    // check only that the text reads back.
    const double cases[] = {2.5, 1, -0.1, 1e15, 123456789012345.0, 0.1 + 0.2, std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::min(), -std::numeric_limits<double>::denorm_min(),
                            -1.1754899635799145e-38, 1.0 / 3};
    Book book;
    book.xfs = {0};
    QByteArray c;
    for (int i = 0; i < int(std::size(cases)); ++i)
        c += Number(0, quint16(i), 0, cases[i]);
    book.sheets = {{QStringLiteral("S"), c}};
    Loader loader;
    const TFormatSettings formats = GermanFormats();
    const std::unique_ptr<TxlsFile> file = loader.Stream(book.Stream(), &formats);
    TxlsWorkSheet *sheet = file->Workbook()->WorkSheets(0);
    const QStringList general = {"2.5", "1", "-0.1", "1E+15", "123456789012345"};
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        QString text;
        ASSERT_EQ(sheet->GetCell(0, i)->ExactValue(text), TbiffCell::TValueForm::Exact);
        bool ok = false;
        EXPECT_EQ(text.toDouble(&ok), cases[i]) << text.toStdString();
        EXPECT_TRUE(ok) << text.toStdString();
        if (i < general.size())
            EXPECT_EQ(text, general[i]) << "a typed number keeps its general form";
    }
}

TEST(XlsCells, RefusedAccess)
{
    Cells cells;
    struct Case {
        int col;
        std::function<void(TbiffCell &)> access;
        const char *message;
    };
    // Two kinds of refusal: a cell class without that access names the cell (row 4, column 0 is
    // A5), and a class that has it names the value it cannot take. A formula refuses AsFloat even
    // when its cached result is a number, and 1e-300 is refused by the RK cell because it has no
    // RK form.
    const Case cases[] = {
        {0, [](TbiffCell &c) { c.AsFloat(); }, "Cannot access cell 'A5' as type Float"},
        {0, [](TbiffCell &c) { c.SetAsString(QStringLiteral("x")); }, "Cannot access cell 'A5' as type String"},
        {0, [](TbiffCell &c) { c.SetAsVariant(1); }, "Cannot access cell 'A5' as type Variant"},
        {1, [](TbiffCell &c) { c.AsDateTime(); }, "Cannot access cell 'B5' as type DateTime"},
        {5, [](TbiffCell &c) { c.AsBoolean(); }, "Cannot access cell 'F5' as type Boolean"},
        {8, [](TbiffCell &c) { c.AsFloat(); }, "Cannot access cell 'I5' as type Float"},
        {3, [](TbiffCell &c) { c.SetAsString(QStringLiteral("x")); }, "Invalid cell value: 'x'"},
        {3, [](TbiffCell &c) { c.SetAsVariant(true); }, "Invalid cell value: 'true'"},
        {4, [](TbiffCell &c) { c.SetAsFloat(1e-300); }, "Invalid cell value: '1E-300'"},
        {1, [](TbiffCell &c) { c.SetAsVariant(QStringLiteral("oops")); }, "Invalid cell error code: 'oops'"},
        {1, [](TbiffCell &c) { c.SetAsVariant(2.5); }, "Invalid cell value: '2.5'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Message([&] { c.access(cells[c.col]); }), QLatin1String(c.message)) << c.message;
}

TEST(XlsCells, WritesChangeTheRecordInMemory)
{
    Cells cells;
    // BOOLERR: a boolean clears the error; a text is true only for "true".
    cells[2].SetAsString(QStringLiteral("TRUE"));
    EXPECT_EQ(cells[2].AsVariant(), QVariant(true));
    cells[1].SetAsVariant(QStringLiteral("#N/A"));
    EXPECT_EQ(cells[1].AsString(), QStringLiteral("#N/A"));
    cells[1].SetAsBoolean(false);
    EXPECT_EQ(cells[1].AsString(), QStringLiteral("false"));

    // NUMBER through the workbook's formats, dates in its date system.
    cells[3].SetAsString(QStringLiteral("1234,5"));
    EXPECT_EQ(cells[3].AsFloat(), 1234.5);
    // With a decimal comma in force a point is no decimal separator, so the text is refused.
    EXPECT_EQ(Message([&] { cells[3].SetAsString(QStringLiteral("1.5")); }), QStringLiteral("Invalid cell value: '1.5'"));
    cells[3].SetAsVariant(QDate(2024, 3, 1));
    EXPECT_EQ(cells[3].AsFloat(), 45352);
    cells[3].SetAsDateTime(DateToValue(QDate(1900, 1, 1)));
    // 1 January 1900 is TDateTime 2 and is stored as serial 1.
    EXPECT_EQ(cells[3].AsFloat(), 1);

    // RK keeps an RK value; a date text only when the cell shows a date.
    cells[4].SetAsFloat(0.01);
    EXPECT_EQ(cells[4].AsFloat(), 0.01);
    cells[4].SetAsVariant(-3);
    EXPECT_EQ(cells[4].AsFloat(), -3);
    EXPECT_EQ(Message([&] { cells[4].SetAsString(QStringLiteral("02.03.2024")); }),
              QStringLiteral("Invalid cell value: '02.03.2024'"));
    // Column 7 has the date format and column 4 has not, which is why the same text is taken here
    // and refused above.
    cells[7].SetAsString(QStringLiteral("02.03.2024"));
    EXPECT_EQ(cells[7].AsFloat(), 45353);

    // LABELSST moves its reference to the entry of the text, adding one when there is none.
    TxlsGlobals &globals = *cells.file->Workbook()->Globals();
    auto &label = static_cast<TbiffLabelSST &>(cells[5]);
    TxlsSSTEntry *a = label.Entry();
    label.SetAsString(QStringLiteral("b"));
    EXPECT_EQ(label.Entry(), static_cast<TbiffLabelSST &>(cells[6]).Entry());
    EXPECT_EQ(label.Entry()->RefCount, 2);
    // The old entry loses its reference but stays in the table, so the count below is three: a, b
    // and the new text. The lookup at the end finds the very same entry again, and the pointer to
    // it is still good after the table has grown.
    EXPECT_EQ(a->RefCount, 0);
    label.SetAsVariant(QStringLiteral("日本"));
    EXPECT_EQ(globals.SST().size(), 3u);
    EXPECT_EQ(label.AsString(), QStringLiteral("日本"));
    EXPECT_EQ(label.Entry()->RefCount, 1);
    EXPECT_EQ(globals.FindOrAddString(QStringLiteral("a")), a);

    // FORMULA: the value only.
    cells[8].SetAsString(QStringLiteral("t"));
    EXPECT_EQ(cells[8].AsVariant(), QVariant(QStringLiteral("t")));
    cells[8].SetAsVariant(0.5);
    // XF 1 is a date format, and a value below 1 shows as a time only.
    EXPECT_EQ(cells[8].AsString(), QStringLiteral("12:00:00"));
}

TEST(XlsCells, FormulaKeepsItsTokensAndIsMarkedNotCalculated)
{
    Cells cells;
    auto &formula = static_cast<TbiffFormula &>(cells[8]);
    EXPECT_EQ(formula.Tokens(), QByteArray("\x1e\x01\x00", 3));
    // Bytes 6 to 13 hold the cached result. 0xFFFF in the last two marks a result that is not a
    // number, type 2 is an error, and code 0 is #NULL!. The bytes thus no longer carry the number,
    // while Value still gives the one that was read.
    EXPECT_EQ(formula.Byte(6), 2);
    EXPECT_EQ(formula.Byte(8), 0);
    EXPECT_EQ(formula.Word(12), 0xFFFF);
    // Bit 1 of the options asks for the formula to be calculated when the workbook is loaded.
    EXPECT_TRUE(formula.Word(14) & 2);
    EXPECT_EQ(formula.DWord(16), 0u);
    EXPECT_EQ(formula.Value(), QVariant(45352.5));
}

} // namespace
