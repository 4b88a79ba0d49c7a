// The formula evaluator: every formula of a workbook that ssconvert calculated gives the result
// ssconvert stored, and hand-built token streams cover the tokens, operators, functions and
// faults that writers seldom produce.
#include "import/XLSCalculate.h"
#include "tests/import/XlsFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace XLSFile;
using namespace tidewell::test::xls;

namespace {

// Integers and doubles both count as numbers, because an integer token may come back as either. A
// Boolean does not, so TRUE can't pass for 1 in a comparison.
bool IsNumeric(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int;
}

// Same kind and value; numbers compared as doubles, errors by code.
::testing::AssertionResult Same(const QVariant &actual, const QVariant &expected)
{
    // These receive the error codes of the two values. The expected code is filled in by the
    // condition of the second branch, before the comparison reads it.
    int a = 0, e = 0;
    // The kind of the expected value picks the rule. An expected 6.0 accepts an Int 6, an expected
    // error accepts only an error with the same code, and the last branch demands the same type,
    // so the text "#N/A" doesn't match the error #N/A. Two empty variants match there too.
    const bool equal = IsNumeric(expected)   ? IsNumeric(actual) && actual.toDouble() == expected.toDouble()
                       : IsErrorValue(expected, &e) ? IsErrorValue(actual, &a) && a == e
                                                    : actual.typeId() == expected.typeId() && actual == expected;
    if (equal)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.typeName() << " "
                                         << FormulaValueText(actual, TFormatSettings::Current()).toStdString()
                                         << ", expected " << expected.typeName() << " "
                                         << FormulaValueText(expected, TFormatSettings::Current()).toStdString();
}

QVariant Err(int code)
{
    return ErrorValue(code);
}

// ---- tokens ----
QByteArray Int(unsigned v) { return Bytes().u8(0x1E).u16(v); }
QByteArray Num(double v) { return Bytes().u8(0x1F).f64(v); }
QByteArray Str(const QString &s) { return Bytes().u8(0x17).str(s, 1); }
QByteArray Bool(bool v) { return Bytes().u8(0x1D).u8(v ? 1 : 0); }
QByteArray ErrTok(unsigned code) { return Bytes().u8(0x1C).u8(code); }
// Writes a token that has no operand bytes. Tests also use it to place a bare token number in the
// stream, such as the 0x00 that ends a formula.
QByteArray Op(unsigned op) { return Bytes().u8(op); }
// A cell reference of the value class, with the relative flags a writer sets.
QByteArray Ref(int row, int col) { return Bytes().u8(0x44).u16(row).u16(unsigned(col) | 0xC000); }
// Rows come before columns in the token, so the arguments are not two corners: Area(0, 3, 0, 0) is
// A1:A4 and Area(0, 0, 0, 1) is A1:B1. Indexes count from zero, and no relative flags are set.
QByteArray Area(int row1, int row2, int col1, int col2) { return Bytes().u8(0x25).u16(row1).u16(row2).u16(col1).u16(col2); }
// The fixed form carries no argument count, so the evaluator has to know from the function number
// how many values to take.
QByteArray Func(unsigned n) { return Bytes().u8(0x41).u16(n); }
// The count is stored ahead of the function number, the reverse of the parameter order here. It
// says how many values on the stack belong to the call.
QByteArray FuncVar(unsigned n, unsigned count) { return Bytes().u8(0x22).u8(count).u16(n); }
// The one-argument SUM shorthand. It works on the reference or area just before it and raises an
// error for a plain value.
QByteArray AttrSum() { return Bytes().u8(0x19).u8(0x10).u16(0); }
// The index counts from 1: with the single name of the fixture, 1 gives "Total", while 0 and 2 are
// invalid.
QByteArray Name(unsigned index) { return Bytes().u8(0x23).u16(index).u16(0); }
const QByteArray kMissArg("\x16", 1);
// Plain enums rather than scoped ones, so that the constants convert to the unsigned parameters of
// Op, Func and FuncVar without a cast.
enum : unsigned { Add = 0x03, Sub = 0x04, Mul = 0x05, Div = 0x06, Pow = 0x07, Concat = 0x08, Lt = 0x09, Eq = 0x0B,
                  Gt = 0x0D, Ne = 0x0E, Union = 0x10, Minus = 0x13, Percent = 0x14 };
// Function numbers as tokens store them, which are also the indexes into XLS_FUNCTIONS. STDEV is
// listed because it has a name but no built-in calculation, so it gives the marker.
enum : unsigned { fCount = 0, fIf = 1, fIsNa = 2, fIsError = 3, fSum = 4, fAverage = 5, fMin = 6, fMax = 7, fSin = 15,
                  fCos = 16, fStdev = 12 };

// A NAME record of a plain name.
QByteArray NameRecord(const QString &name)
{
    // The length field is one byte and the text is written as Latin-1, so a name must fit in 255
    // such characters.
    return Rec(0x0018, Bytes().u16(0).u8(0).u8(unsigned(name.size())).u16(0).u16(0).u16(0).u32(0).u8(0).raw(name.toLatin1()));
}

// A sheet of one of each kind of cell, and a formula cell D4 whose tokens the tests choose:
//   A1 1    B1 2      C1 formula, cached 10
//   A2 "t"  B2 #N/A
//   A3 date B3 TRUE   C3 formula, cached #DIV/0!
//   A4 blank          D4 the formula evaluated
class Evaluator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Book book;
        // Cells refer to these formats by position. A3 uses index 1, the built-in date format 14,
        // so its number 45352 is read as the date 2024-03-01; the other cells use index 0.
        book.xfs = {0, 14};
        book.strings = {QStringLiteral("t")};
        // The only name in the workbook, hence the only valid index for a name token is 1.
        book.extraGlobals = NameRecord(QStringLiteral("Total"));
        // Arguments start with the zero-based row and column, then the format index. Many expected
        // sums and counts below are worked out from these cells, so changing one changes those
        // results.
        book.sheets = {{QStringLiteral("S"), Number(0, 0, 0, 1) + Number(0, 1, 0, 2) + Formula(0, 2, 0, NumberResult(10)) +
                                                 LabelSst(1, 0, 0, 0) + BoolErr(1, 1, 42, true) + Number(2, 0, 1, 45352) +
                                                 BoolErr(2, 1, 1, false) + Formula(2, 2, 0, SpecialResult(2, 7)) +
                                                 Blank(3, 0, 0) + Formula(3, 3, 0, NumberResult(0))}};
        file = loader.Stream(book.Stream());
        // Row 3, column 3 from zero is D4. The file owns the cell, so the pointer is good only
        // while the file member lives.
        cell = file->Workbook()->WorkSheets(0)->GetCell(3, 3);
        ASSERT_NE(cell, nullptr);
    }

    // The tokens are handed in directly, so D4 supplies just the position and the workbook, and
    // whatever its own record stores plays no part.
    QVariant Eval(const QByteArray &tokens) { return EvaluateFormula(cell, tokens, int(tokens.size())); }
    // The message of the ExlsFileError the tokens raise.
    QString Failure(const QByteArray &tokens)
    {
        // Only ExlsFileError is turned into text; another exception type escapes and fails the
        // test. The fallback text equals none of the expected messages, so tokens that evaluate
        // normally are reported as a mismatch.
        try {
            Eval(tokens);
        } catch (const ExlsFileError &e) {
            return e.Message();
        }
        return QStringLiteral("(no failure)");
    }

    Loader loader;
    std::unique_ptr<TxlsFile> file;
    TbiffCell *cell = nullptr;
};

} // namespace

// ---- a workbook calculated by ssconvert ------------------------------------------------------

TEST(FormulaCrossCheck, EveryFormulaGivesTheResultSsconvertStored)
{
    // Row 1: 5, "abc", 2024-03-01, TRUE, empty; these from row 2 on in column A.
    struct Case {
        // Used only to label a failure. The tokens that are evaluated come from the fixture file,
        // so editing this text doesn't change what is tested.
        const char *formula;
        QVariant result;
    };
    // The order is tied to the fixture: entry i belongs to row i + 2 of column A, so the first is
    // A2 and the last A26. Two results worth tracing: AVERAGE(A1:E1) skips the text, TRUE and the
    // empty cell, giving (5 + 45352) / 2 = 22678.5, and COUNT over the same cells gives 2. E1+1 is
    // 1 because an empty cell adds as 0.
    const Case cases[] = {
        {"=A1*2+1", 11.0},
        {"=1/0", Err(xlsErrDiv0)},
        {"=50%", 0.5},
        {"=\"a\"&A1", QStringLiteral("a5")},
        {"=B1&\"x\"", QStringLiteral("abcx")},
        {"=2^10", 1024.0},
        {"=-A1", -5.0},
        {"=A1>3", true},
        {"=ISERROR(1/0)", true},
        {"=IF(A1>3,\"big\",\"small\")", QStringLiteral("big")},
        {"=SUM(A1:A3)", Err(xlsErrDiv0)}, // A3 is =1/0
        {"=MIN(A1,7,2)", 2.0},
        {"=MAX(A1:A2)", 11.0}, // A2 is =A1*2+1
        {"=AVERAGE(A1:E1)", 22678.5},
        {"=SIN(0.5)", std::sin(0.5)},
        {"=COS(0)", 1.0},
        {"=TAN(1)", std::tan(1.0)},
        {"=C1+1", 45353.0},
        {"=D1", true},
        {"=COUNT(A1:E1)", 2.0},
        {"=\"a\"+1", Err(xlsErrValue)},
        {"=A1&TRUE", QStringLiteral("5TRUE")},
        {"=\"x\"=\"X\"", true},
        {"=E1+1", 1.0},
        {"=SUM(A1,C1)", 45357.0},
    };
    Loader loader;
    auto file = loader.File(Seed("ssconvert-formulas.xls"));
    TxlsWorkSheet &sheet = *file->Workbook()->WorkSheets(0);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // The cast gives null for a cell of another kind, and the assertion then stops the test
        // before the pointer is used.
        auto *formula = dynamic_cast<TbiffFormula *>(sheet.GetCell(i + 1, 0));
        ASSERT_NE(formula, nullptr) << cases[i].formula;
        // A code of zero or more means the stored result is an error, in which case it is rebuilt
        // as an error value; otherwise the stored value is taken as it is.
        const QVariant cached = formula->ErrorCode() >= 0 ? Err(formula->ErrorCode()) : formula->Value();
        // The stored result is checked against the table first, so a fixture that no longer
        // matches the list is reported apart from a wrong evaluation on the next line.
        EXPECT_TRUE(Same(cached, cases[i].result)) << cases[i].formula << " (the fixture)";
        EXPECT_TRUE(Same(EvaluateFormula(formula), cached)) << cases[i].formula;
    }

    // Functions that are not built in give the marker; a handler computes them.
    auto *len = dynamic_cast<TbiffFormula *>(sheet.GetCell(26, 0));
    auto *round = dynamic_cast<TbiffFormula *>(sheet.GetCell(27, 0));
    // A27 and A28 follow directly after the listed formulas, so adding a case to the table means
    // these row indexes must move as well.
    ASSERT_TRUE(len && round);
    // Both markers are checked before a handler is assigned, which shows what a workbook without
    // one gives.
    EXPECT_TRUE(Same(EvaluateFormula(len), QStringLiteral("[Unknown func LEN]")));
    EXPECT_TRUE(Same(EvaluateFormula(round), QStringLiteral("[Unknown func ROUND]")));
    QStringList calls;
    // The handler notes every call as text and fills in Result for LEN alone. ROUND leaves it
    // empty, which tests that the marker then stays.
    file->OnCalculateFunction = [&](TxlsFile *Sender, const QString &Name, const QVariantList &Arguments, QVariant &Result) {
        EXPECT_EQ(Sender, file.get());
        QStringList arguments;
        for (const QVariant &a : Arguments)
            arguments << FormulaValueText(a, TFormatSettings::Current());
        calls << Name + QLatin1Char('(') + arguments.join(QLatin1Char(',')) + QLatin1Char(')');
        if (Name == QLatin1String("LEN"))
            Result = double(Arguments.value(0).toString().size());
    };
    EXPECT_TRUE(Same(EvaluateFormula(len), 3.0));
    EXPECT_TRUE(Same(EvaluateFormula(round), QStringLiteral("[Unknown func ROUND]"))) << "an empty result";
    // The references have been replaced by the values of B1 and A1. ROUND(5,0) also shows that
    // arguments are listed from first to last, although they come off the stack in reverse.
    EXPECT_EQ(calls, QStringList({"LEN(abc)", "ROUND(5,0)"})) << "cells arrive as their values, in call order";
}

// ---- hand-built tokens ----------------------------------------------------------------------

TEST_F(Evaluator, OperatorsConstantsAndReferences)
{
    struct Case {
        const char *name;
        QByteArray tokens;
        QVariant result;
    };
    const QVariant text = QStringLiteral("t");
    // Tokens are in postfix order: 2*3 is 2, 3, then the operator. A blank cell reads as 0 in
    // arithmetic but as empty text in a concatenation. When both operands are errors the left one
    // wins, so #N/A&#REF! is #N/A. In comparisons numbers rank below text and text below Booleans,
    // which makes FALSE>5 true. An operator with just one value under it leaves that value, and
    // the union of two areas gives an empty result.
    const Case cases[] = {
        {"2*3", Int(2) + Int(3) + Op(Mul), 6.0},
        {"-1.5", Num(1.5) + Op(Minus), -1.5},
        {"1<2", Int(1) + Int(2) + Op(Lt), true},
        {"int 40000", Int(40000), 40000},
        {"A1", Ref(0, 0), 1.0},
        {"A3, a date", Ref(2, 0), 45352.0},
        {"A3+1", Ref(2, 0) + Int(1) + Op(Add), 45353.0},
        {"A4, blank", Ref(3, 0), 0.0},
        {"A4+1", Ref(3, 0) + Int(1) + Op(Add), 1.0},
        {"A4&x", Ref(3, 0) + Str(QStringLiteral("x")) + Op(Concat), QStringLiteral("x")},
        {"A2, text", Ref(1, 0), text},
        {"B2, error cell", Ref(1, 1), Err(xlsErrNA)},
        {"B3, boolean cell", Ref(2, 1), true},
        {"C1, cached number", Ref(0, 2), 10.0},
        {"C3, cached error", Ref(2, 2), Err(xlsErrDiv0)},
        {"0.5&TRUE", Num(0.5) + Bool(true) + Op(Concat), QStringLiteral("0.5TRUE")},
        {"a+1", Str(QStringLiteral("a")) + Int(1) + Op(Add), Err(xlsErrValue)},
        {"\" 2 \"*3", Str(QStringLiteral(" 2 ")) + Int(3) + Op(Mul), 6.0},
        {"TRUE+1", Bool(true) + Int(1) + Op(Add), 2.0},
        {"1/0", Int(1) + Int(0) + Op(Div), Err(xlsErrDiv0)},
        {"0^-1", Int(0) + Num(-1) + Op(Pow), Err(xlsErrDiv0)},
        {"1e308*10", Num(1e308) + Int(10) + Op(Mul), Err(xlsErrNum)},
        {"(-8)^0.5", Num(-8) + Num(0.5) + Op(Pow), Err(xlsErrNum)},
        {"50%", Int(50) + Op(Percent), 0.5},
        {"#N/A+1", ErrTok(42) + Int(1) + Op(Add), Err(xlsErrNA)},
        {"1+#DIV/0!", Int(1) + ErrTok(7) + Op(Add), Err(xlsErrDiv0)},
        {"#N/A&#REF!", ErrTok(42) + ErrTok(23) + Op(Concat), Err(xlsErrNA)},
        {"x=X", Str(QStringLiteral("x")) + Str(QStringLiteral("X")) + Op(Eq), true},
        {"5<abc", Int(5) + Str(QStringLiteral("abc")) + Op(Lt), true},
        {"FALSE>5", Bool(false) + Int(5) + Op(Gt), true},
        {"A4<>0", Ref(3, 0) + Int(0) + Op(Ne), false},
        {"A1:A2 union", Area(0, 1, 0, 0) + Area(0, 1, 1, 1) + Op(Union), QVariant()},
        {"A1:B2 as a value", Area(0, 1, 0, 1), Err(xlsErrValue)},
        {"one operand", Int(7) + Op(Add), 7},
        {"wide text", Bytes().u8(0x17).u8(2).u8(1).u16(0x65E5).u16(0x672C), QStringLiteral("日本")},
        {"#REF! of ptgRefErr", Bytes().u8(0x4A).u32(0), Err(xlsErrRef)},
        {"ptgExp", Bytes().u8(0x01).u16(0).u16(0), QStringLiteral("<Shared>")},
        {"0x00 ends", Int(1) + Op(0) + Int(2), 1},
        {"empty", QByteArray(), QVariant()},
    };
    // Expectations rather than assertions, so one wrong row doesn't hide the rows after it.
    for (const Case &c : cases)
        EXPECT_TRUE(Same(Eval(c.tokens), c.result)) << c.name;
}

TEST_F(Evaluator, FunctionsAndTheirMarkers)
{
    struct Case {
        const char *name;
        QByteArray tokens;
        QVariant result;
    };
    // SUM over A1:A4 skips the text and the blank: 1 + 45352 = 45353. In SUM(1,,2) the 100 beneath
    // lies outside the count of 3 and must not be added. Text in a cell is skipped, but text given
    // directly makes SUM fail with #VALUE!. COUNT(A1:B4) finds A1, B1 and A3; TRUE in B3 is
    // skipped, while a TRUE given directly counts. With no numbers at all MAX gives 0 and AVERAGE
    // #DIV/0!.
    const Case cases[] = {
        // The sum form of ptgAttr: numbers and dates of the area; none gives 0.
        {"attr SUM(A1:A4)", Area(0, 3, 0, 0) + AttrSum(), 45353.0},
        {"attr SUM(A2)", Ref(1, 0) + AttrSum(), 0.0},
        {"SUM(A1:B3) with #N/A", Area(0, 2, 0, 1) + FuncVar(fSum, 1), Err(xlsErrNA)},
        {"SUM(1,,2)", Int(100) + Int(1) + kMissArg + Int(2) + FuncVar(fSum, 3), 3.0},
        {"SUM(\"x\")", Str(QStringLiteral("x")) + FuncVar(fSum, 1), Err(xlsErrValue)},
        {"MIN(3,A1)", Int(3) + Ref(0, 0) + FuncVar(fMin, 2), 1.0},
        {"MAX(A1:B1,0)", Area(0, 0, 0, 1) + Int(0) + FuncVar(fMax, 2), 2.0},
        {"MAX(A2:A2)", Area(1, 1, 0, 0) + FuncVar(fMax, 1), 0.0},
        {"COUNT(A1:B4)", Area(0, 3, 0, 1) + FuncVar(fCount, 1), 3.0},
        {"COUNT(1,TRUE,x,#N/A)", Int(1) + Bool(true) + Str(QStringLiteral("x")) + ErrTok(42) + FuncVar(fCount, 4), 2.0},
        {"AVERAGE(A1:B1)", Area(0, 0, 0, 1) + FuncVar(fAverage, 1), 1.5},
        {"AVERAGE(A2)", Ref(1, 0) + FuncVar(fAverage, 1), Err(xlsErrDiv0)},
        {"IF(1,y,n)", Int(1) + Str(QStringLiteral("y")) + Str(QStringLiteral("n")) + FuncVar(fIf, 3), QStringLiteral("y")},
        {"IF(A4,y,n)", Ref(3, 0) + Str(QStringLiteral("y")) + Str(QStringLiteral("n")) + FuncVar(fIf, 3), QStringLiteral("n")},
        {"IF(FALSE,y)", Bool(false) + Str(QStringLiteral("y")) + FuncVar(fIf, 2), false},
        {"IF(#DIV/0!,y,n)", ErrTok(7) + Str(QStringLiteral("y")) + Str(QStringLiteral("n")) + FuncVar(fIf, 3), Err(xlsErrDiv0)},
        {"IF(x,y,n)", Str(QStringLiteral("x")) + Str(QStringLiteral("y")) + Str(QStringLiteral("n")) + FuncVar(fIf, 3),
         Err(xlsErrValue)},
        // Written as fixed-argument functions, ISNA and ISERROR still run.
        {"ISERROR(1/0)", Int(1) + Int(0) + Op(Div) + Func(fIsError), true},
        {"ISERROR(1)", Int(1) + Func(fIsError), false},
        {"ISERROR(text #DIV/0!)", Str(QStringLiteral("#DIV/0!")) + FuncVar(fIsError, 1), false},
        {"ISNA(B2)", Ref(1, 1) + Func(fIsNa), true},
        {"ISNA(#DIV/0!)", ErrTok(7) + Func(fIsNa), false},
        {"SUM as ptgFunc", Int(4) + Func(fSum), 4.0},
        {"SIN(0)", Int(0) + Func(fSin), 0.0},
        {"COS(x)", Str(QStringLiteral("x")) + Func(fCos), Err(xlsErrValue)},
        {"SIN as ptgFuncVar", Int(0) + FuncVar(fSin, 1), 0.0},
        {"STDEV(1)", Int(1) + FuncVar(fStdev, 1), QStringLiteral("[Unknown func STDEV]")},
        {"LEN as ptgFunc", Str(QStringLiteral("abc")) + Func(32), QStringLiteral("[Unknown func LEN]")},
        {"function 400", Func(400), QStringLiteral("?<400>?")},
        {"function 500 of two", Int(1) + Int(2) + FuncVar(500, 2), QStringLiteral("?<500>?")},
        {"name 1", Name(1), QStringLiteral("Total")},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(Same(Eval(c.tokens), c.result)) << c.name;
}

// With the relative flags set, the stored row is a signed 16-bit offset and the stored column a
// signed 8-bit one. 0xFFFD is -3, so row 3 - 3 = 0, and 0xFD is -3 as well, so column 3 - 3 = 0:
// A1.
TEST_F(Evaluator, RelativeReferencesResolveFromTheFormulaCell)
{
    // From D4: three rows up and three columns left is A1; A1:B1 likewise.
    EXPECT_TRUE(Same(Eval(Bytes().u8(0x4C).u16(0xFFFD).u16(0xC000 | 0xFD)), 1.0));
    // Both rows are -3 and the columns are -3 and -2, which resolves to A1:B1, and 1 + 2 = 3.
    EXPECT_TRUE(Same(Eval(Bytes().u8(0x2D).u16(0xFFFD).u16(0xFFFD).u16(0xC000 | 0xFD).u16(0xC000 | 0xFE) + FuncVar(fSum, 1)),
                     3.0));
    // Without the relative flags the stored row and column stand: B1.
    EXPECT_TRUE(Same(Eval(Bytes().u8(0x2C).u16(0).u16(1)), 2.0));
    // Resolved above row 1: the sheet's limits.
    EXPECT_EQ(Failure(Bytes().u8(0x2C).u16(0xFFF0).u16(0x8000)), QStringLiteral("Invalid Row (-13)"));
}

// A token the evaluator doesn't read gives a text naming it in two upper-case hex digits, and that
// text is the result of the whole formula.
TEST_F(Evaluator, UnreadTokensEndWithTheirMarker)
{
    // Nothing after the marker is read, not even a token that runs past the end.
    const std::pair<unsigned, const char *> cases[] = {
        {0x3B, "Unknown ptg[3B]"}, // 3-D area
        {0x3A, "Unknown ptg[3A]"}, // 3-D reference
        {0x5C, "Unknown ptg[5C]"}, // 3-D reference error
        {0x40, "Unknown ptg[40]"}, // array constant
        {0x02, "Unknown ptg[02]"},
        {0xFF, "Unknown ptg[FF]"},
    };
    // The 1 in front shows that the marker replaces an earlier value as the result. The two bytes
    // behind are the start of a number without its remaining bytes; reading them would raise an
    // error instead.
    for (const auto &[token, marker] : cases)
        EXPECT_TRUE(Same(Eval(Int(1) + Op(token) + QByteArray("\x1f\x01", 2)), QString::fromLatin1(marker))) << marker;
}

// Streams that break off inside a token and names that don't exist must raise an error that names
// the cell, instead of reading beyond the data.
TEST_F(Evaluator, MalformedFormulasRaise)
{
    // The message counts rows and columns from 1, so the cell fetched with GetCell(3, 3) is
    // reported as row 4, column 4.
    const QString invalid = QStringLiteral("Formula at Row 4, column 4 is invalid");
    // Each stream promises more than it holds. The number keeps 4 of its 8 value bytes, the text
    // announces 5 characters and has 2, the choose table announces 3 entries and has room for one,
    // and the function has its count but no number.
    const std::pair<const char *, QByteArray> cases[] = {
        {"number past the end", Num(1).left(5)},
        {"text past the end", Bytes().u8(0x17).u8(5).u8(0).raw("ab")},
        {"choose table past the end", Bytes().u8(0x19).u8(0x04).u16(3).u16(0)},
        {"name 0", Name(0)},
        {"name beyond the list", Name(2)},
        {"function past the end", Bytes().u8(0x22).u8(1)},
    };
    for (const auto &[name, tokens] : cases)
        EXPECT_EQ(Failure(tokens), invalid) << name;
    // These two failures have messages of their own: a plain value where an area is required, and
    // a column beyond the 256 of the sheet.
    EXPECT_EQ(Failure(Int(7) + AttrSum()), QStringLiteral("Invalid Reference(Area) argument"));
    EXPECT_EQ(Failure(Area(0, 1, 300, 300) + AttrSum()), QStringLiteral("Invalid Column (300)"));
    // The length given bounds the stream.
    const QByteArray two = Int(7) + Int(8);
    // An integer token takes 3 bytes, so a length of 3 ends the formula after the 7 and the 8 is
    // ignored. Cutting at 4 bytes leaves the second token without its operand.
    EXPECT_TRUE(Same(EvaluateFormula(cell, two, 3), 7));
    EXPECT_EQ(Failure(two.left(4)), invalid);
}

// A handler may return a reference instead of a value. Its shape and its sheet have to be checked,
// since they come from outside the token stream.
TEST_F(Evaluator, ArraysFromAHandlerAreCheckedBeforeUse)
{
    // A cell is given as column, row and sheet, all from zero: {1, 2, 0} is B3 on the first sheet.
    // The five-element form ends with sheet index 5, which a workbook of one sheet doesn't have. A
    // single element is neither shape, so its size is refused.
    file->OnCalculateFunction = [](TxlsFile *, const QString &Name, const QVariantList &, QVariant &Result) {
        if (Name == QLatin1String("ROW"))
            Result = QVariant::fromValue(TxlsReference{1, 2, 0});
        else if (Name == QLatin1String("COLUMN"))
            Result = QVariant::fromValue(TxlsReference{0, 0, 1, 0, 5});
        else
            Result = QVariant::fromValue(TxlsReference{0});
    };
    // A cell of the first sheet by position, an area of a sheet the workbook lacks, a bad size.
    EXPECT_TRUE(Same(Eval(FuncVar(8, 0)), true)) << "B3 of sheet 1";
    EXPECT_EQ(Failure(FuncVar(9, 0) + FuncVar(fSum, 1)), QStringLiteral("Invalid Reference(Area) argument"));
    EXPECT_EQ(Failure(Func(19) + FuncVar(fCount, 1)), QStringLiteral("Invalid variant array size"));
}

// Top is the index of the last value and -1 for an empty stack. Pop and Peek on an empty stack
// return an empty variant rather than fail, and Peek leaves the stack as it was.
TEST_F(Evaluator, TheStackAndItsOperations)
{
    TxlsCalculator calculator(cell);
    EXPECT_EQ(calculator.Top(), -1);
    EXPECT_FALSE(calculator.Pop().isValid());
    EXPECT_FALSE(calculator.Peek().isValid());
    // Enough pushes to check that the stack holds a long run of values and still returns the last
    // one first.
    for (int i = 0; i < 100; ++i)
        calculator.Push(i);
    EXPECT_EQ(calculator.Top(), 99);
    EXPECT_EQ(calculator.Peek(), QVariant(99));
    EXPECT_EQ(calculator.Pop(), QVariant(99));
    EXPECT_EQ(calculator.Top(), 98);
    // A function with an unknown number takes its arguments off and leaves one value.
    TxlsCalculator unknown(cell);
    // The stack is 7, 1, 2 when the call is reached, and its count of 2 removes the 1 and 2. The
    // marker is no longer on the stack once Evaluate returns, so the 7 is left at index 0. A wrong
    // number of removed values would show in Top.
    unknown.Evaluate(Int(7) + Int(1) + Int(2) + FuncVar(500, 2), 100);
    EXPECT_EQ(unknown.Top(), 0);
    EXPECT_EQ(unknown.Peek(), QVariant(7));
}

// Only the decimal separator follows the format settings: 0.5 becomes "0,5", while TRUE and the
// error texts stay the same under German settings.
TEST(FormulaValues, TextsAsTheWorkbookShowsThem)
{
    const TFormatSettings german = GermanFormats();
    EXPECT_EQ(FormulaValueText(0.5, german), QStringLiteral("0,5"));
    EXPECT_EQ(FormulaValueText(1e20, german), QStringLiteral("1E+20"));
    EXPECT_EQ(FormulaValueText(true, german), QStringLiteral("TRUE"));
    EXPECT_EQ(FormulaValueText(ErrorValue(xlsErrNA), german), QStringLiteral("#N/A"));
    EXPECT_EQ(FormulaValueText(QVariant(), german), QString());
    // The preview may read a result with QVariant::toString; an unknown code reads as #NULL!.
    EXPECT_EQ(ErrorValue(xlsErrDiv0).toString(), QStringLiteral("#DIV/0!"));
    EXPECT_EQ(ErrorValue(99).toString(), QStringLiteral("#NULL!"));

    // Concatenation writes numbers with the workbook's decimal separator.
    Loader loader;
    Book book;
    book.sheets = {{QStringLiteral("S"), Formula(0, 0, 0, NumberResult(0))}};
    auto file = loader.Stream(book.Stream(), &german);
    TbiffCell *cell = file->Workbook()->WorkSheets(0)->GetCell(0, 0);
    // 0.25 has to become text before it can be joined, so the comma in "0,25x" shows that the
    // settings given to the loader reach the evaluator.
    const QByteArray tokens = Num(0.25) + Str(QStringLiteral("x")) + Op(Concat);
    EXPECT_TRUE(Same(EvaluateFormula(cell, tokens, int(tokens.size())), QStringLiteral("0,25x")));
}

// An entry's position is its function number, so inserting or removing an entry would shift every
// later function to a wrong name. Entries from the start, middle and end of the range are sampled
// to catch such a shift.
TEST(FormulaTable, NumbersNamesAndArgumentCounts)
{
    EXPECT_STREQ(XLS_FUNCTIONS[0].Name, "COUNT");
    EXPECT_STREQ(XLS_FUNCTIONS[4].Name, "SUM");
    EXPECT_STREQ(XLS_FUNCTIONS[100].Name, "CHOOSE");
    EXPECT_EQ(XLS_FUNCTIONS[100].MinArgs, 2);
    EXPECT_EQ(XLS_FUNCTIONS[100].MaxArgs, 99);
    EXPECT_STREQ(XLS_FUNCTIONS[222].Name, "VDB");
    EXPECT_EQ(XLS_FUNCTIONS[222].MaxArgs, 7);
    EXPECT_STREQ(XLS_FUNCTIONS[367].Name, "VARA");
    // Numbers without a function still occupy an entry, named by the number itself, which keeps
    // the entries after them in place.
    for (const int placeholder : {202, 203, 217, 218, 249, 250, 255, 333})
        EXPECT_EQ(QString::fromLatin1(XLS_FUNCTIONS[placeholder].Name), QString::number(placeholder));
    // Runs over the whole table, because a minimum above the maximum would leave no argument count
    // that fits the function.
    for (const TXLS_FUNCTION &f : XLS_FUNCTIONS)
        EXPECT_LE(f.MinArgs, f.MaxArgs) << f.Name;
}
