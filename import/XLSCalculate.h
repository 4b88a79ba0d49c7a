#pragma once

#include "import/XLSFile.h"

#include <QList>
#include <QMetaType>
#include <QVariant>
#include <vector>

// The formula evaluator: computes a value for a FORMULA cell from its BIFF8 token stream (reverse
// Polish order), for the import wizard's preview. It knows the operators, the constants, cell and
// area references on the formula's own sheet and a few functions (COUNT, IF, ISNA, ISERROR, SUM,
// AVERAGE, MIN, MAX, SIN, COS, TAN); every other function goes to TxlsFile::OnCalculateFunction
// and otherwise gives the text "[Unknown func NAME]". The evaluator never changes the workbook.
//
// Values are variants: empty, integer, double, boolean, text, an error (TxlsError) or a reference
// (TxlsReference). A reference stands for the value of its cell wherever a value is taken (a
// number, a date as its serial, a text, a boolean, an error, a formula's cached result; a blank
// or missing cell counts 0 in arithmetic and "" in text); SUM, MIN, MAX, COUNT and AVERAGE take
// only the numeric cells of a reference.
namespace XLSFile {

// One entry of the table of built-in worksheet functions (99 MaxArgs: a variable number).
struct TXLS_FUNCTION {
    quint8 MinArgs;
    quint8 MaxArgs;
    const char *Name;
};

inline constexpr int XLS_FUNCTION_COUNT = 368;
// Indexed by the function's number; constant data.
extern const TXLS_FUNCTION XLS_FUNCTIONS[XLS_FUNCTION_COUNT];

// An error value (#DIV/0!, #VALUE! ...) by its code (XLSFile's ErrorCodeToText).
struct TxlsError {
    int Code = 0;
    QString Text() const { return ErrorCodeToText(Code); }
    friend bool operator==(const TxlsError &A, const TxlsError &B) { return A.Code == B.Code; }
};

// A reference, rows and columns counted from 0: (column, row) a cell, (column, row, sheet) a cell
// of the sheet at that position, (first column, first row, last column, last row) an area, and
// the same with the sheet position.
using TxlsReference = QList<int>;

// The error codes the evaluator makes.
inline constexpr int xlsErrNull = 0;
inline constexpr int xlsErrDiv0 = 7;
inline constexpr int xlsErrValue = 15;
inline constexpr int xlsErrRef = 23;
inline constexpr int xlsErrNum = 36;
inline constexpr int xlsErrNA = 42;

QVariant ErrorValue(int Code);
// True for an error value; its code goes to Code when given.
bool IsErrorValue(const QVariant &Value, int *Code = nullptr);
bool IsReference(const QVariant &Value);
// The text of a value as a formula shows it: numbers in the general form with Settings' decimal
// separator, TRUE and FALSE, an error's text, empty for the empty value.
QString FormulaValueText(const QVariant &Value, const TFormatSettings &Settings);

// The evaluator's stack of values; it grows 32 entries at a time.
class TxlsStack
{
public:
    int Count() const { return int(m_items.size()); }
    QVariant &Items(int Index) { return m_items.at(size_t(Index)); }
    const QVariant &Items(int Index) const { return m_items.at(size_t(Index)); }
    void Push(QVariant Value);
    // Removes the top value and gives it.
    QVariant Take();
    void Clear() { m_items.clear(); }

private:
    std::vector<QVariant> m_items;
};

// One evaluation of one formula cell.
class TxlsCalculator
{
public:
    // Cell: the formula being evaluated; references read its worksheet (none: every cell is
    // missing).
    explicit TxlsCalculator(TbiffCell *Cell);

    TbiffCell *Cell() const { return m_cell; }
    TxlsStack &Stack() { return m_stack; }
    // The position of the top value, -1 when the stack is empty.
    int Top() const { return m_stack.Count() - 1; }
    void Push(const QVariant &Value) { m_stack.Push(Value); }
    // The top value, taken off or left in place; the empty variant when the stack is empty.
    QVariant Pop();
    QVariant Peek() const;

    // Runs the first Length bytes of Tokens and gives the value left on top, a reference read as
    // its value (a blank cell as 0). A token that runs past Length, a name that the workbook does
    // not have or a malformed reference raises ExlsFileError; unknown tokens and functions give
    // their marker texts instead.
    QVariant Evaluate(const QByteArray &Tokens, int Length);

private:
    struct Aggregate;

    [[noreturn]] void Invalid() const;
    TxlsWorkSheet *Sheet(int Position) const;
    const TFormatSettings &Settings() const;
    // The value a cell holds, or the value itself for anything that is no single-cell reference.
    QVariant Value(const QVariant &Item) const;
    QVariant CellValue(TxlsWorkSheet *Sheet, int Row, int Col) const;
    QVariant CellValue(const TbiffCell *Record) const;
    void Binary(quint8 Token);
    void Unary(quint8 Token);
    void Function(int Number, int ArgCount, bool Variable);
    QVariantList PopArguments(int Count);
    QVariant BuiltIn(int Number, const QVariantList &Arguments);
    QVariant Generic(int Number, const QVariantList &Arguments);
    void AddReference(Aggregate &Total, const QVariant &Reference) const;
    QVariant Name(int Index) const;

    TbiffCell *m_cell;
    TxlsStack m_stack;
};

// Evaluates the formula Tokens (the first Length bytes) of Cell; an empty stream gives the empty
// variant.
QVariant EvaluateFormula(TbiffCell *Cell, const QByteArray &Tokens, int Length);
// The formula's own tokens.
QVariant EvaluateFormula(TbiffFormula *Formula);

} // namespace XLSFile

Q_DECLARE_METATYPE(XLSFile::TxlsError)
