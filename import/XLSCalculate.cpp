// The formula evaluator: the function table, the stack, the token loop, the operators and the
// built-in functions.
#include "import/XLSCalculate.h"
#include "import/XLSFileConsts.h"

#include <QLocale>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace XLSFile {

using namespace XLSFileConsts;

// Evaluates a cell's formula tokens, in postfix order, on a stack of QVariant values.
// EvaluateFormula builds a TxlsCalculator for the cell; Evaluate walks the bytes, pushes operands,
// and hands operators to Binary and Unary and calls to Function, which uses this table. References
// stay unresolved on the stack until Value or AddReference reads the cells behind them, so
// functions can still see an area. Spreadsheet errors travel as ordinary values, while malformed
// tokens and places off the sheet throw ExlsFileError. A row's position is the function number
// found in the token, so rows must not be inserted, removed or reordered.
const TXLS_FUNCTION XLS_FUNCTIONS[XLS_FUNCTION_COUNT] = {
    {1, 99, "COUNT"}, {2, 3, "IF"}, {1, 1, "ISNA"}, {1, 1, "ISERROR"}, {1, 99, "SUM"}, {1, 99, "AVERAGE"},
    {1, 99, "MIN"}, {1, 99, "MAX"}, {0, 1, "ROW"}, {0, 1, "COLUMN"}, {1, 1, "NA"}, {1, 99, "NPV"}, {1, 99, "STDEV"},
    {1, 2, "DOLLAR"}, {1, 3, "FIXED"}, {1, 1, "SIN"}, {1, 1, "COS"}, {1, 1, "TAN"}, {1, 1, "ATAN"}, {0, 0, "PI"},
    {1, 1, "SQRT"}, {1, 1, "EXP"}, {1, 1, "LN"}, {1, 1, "LOG10"}, {1, 1, "ABS"}, {1, 1, "INT"}, {1, 1, "SIGN"},
    {2, 2, "ROUND"}, {3, 3, "LOOKUP"}, {1, 3, "INDEX"}, {2, 2, "REPT"}, {1, 3, "MID"}, {1, 1, "LEN"}, {1, 1, "VALUE"},
    {0, 0, "TRUE"}, {0, 0, "FALSE"}, {1, 99, "AND"}, {1, 99, "OR"}, {1, 1, "NOT"}, {2, 2, "MOD"}, {3, 3, "DCOUNT"},
    {3, 3, "DSUM"}, {3, 3, "DAVERAGE"}, {3, 3, "DMIN"}, {3, 3, "DMAX"}, {3, 3, "DSTDEV"}, {1, 99, "VAR"},
    {3, 3, "DVAR"}, {2, 2, "TEXT"}, {1, 4, "LINEST"}, {1, 4, "TREND"}, {1, 4, "LOGEST"}, {1, 4, "GROWTH"},
    {1, 1, "GOTO"}, {1, 1, "HALT"}, {1, 1, "RETURN"}, {2, 5, "PV"}, {2, 5, "FV"}, {2, 5, "NPER"}, {3, 5, "PMT"},
    {3, 5, "RATE"}, {3, 3, "MIRR"}, {1, 2, "IRR"}, {0, 0, "RAND"}, {2, 3, "MATCH"}, {3, 3, "DATE"}, {3, 3, "TIME"},
    {1, 1, "DAY"}, {1, 1, "MONTH"}, {1, 1, "YEAR"}, {1, 2, "WEEKDAY"}, {1, 1, "HOUR"}, {1, 1, "MINUTE"},
    {1, 1, "SECOND"}, {0, 0, "NOW"}, {1, 1, "AREAS"}, {1, 1, "ROWS"}, {1, 1, "COLUMNS"}, {2, 4, "OFFSET"},
    {1, 1, "ABSREF"}, {1, 1, "RELREF"}, {1, 1, "ARGUMENT"}, {2, 3, "SEARCH"}, {1, 1, "TRANSPOSE"}, {1, 1, "ERROR"},
    {1, 1, "STEP"}, {1, 1, "TYPE"}, {1, 1, "ECHO"}, {1, 1, "SET.NAME"}, {1, 1, "CALLER"}, {1, 1, "DEREF"},
    {1, 1, "WINDOWS"}, {1, 1, "SERIES"}, {1, 1, "DOCUMENTS"}, {1, 1, "ACTIVE.CELL"}, {1, 1, "SELECTION"},
    {1, 1, "RESULT"}, {2, 2, "ATAN2"}, {1, 1, "ASIN"}, {1, 1, "ACOS"}, {2, 99, "CHOOSE"}, {3, 4, "HLOOKUP"},
    {3, 4, "VLOOKUP"}, {1, 1, "LINKS"}, {1, 1, "INPUT"}, {1, 1, "ISREF"}, {1, 1, "GET.FORMULA"}, {1, 1, "GET.NAME"},
    {1, 1, "SET.VALUE"}, {1, 2, "LOG"}, {1, 1, "EXEC"}, {1, 1, "CHAR"}, {1, 1, "LOWER"}, {1, 1, "UPPER"},
    {1, 1, "PROPER"}, {1, 2, "LEFT"}, {1, 2, "RIGHT"}, {2, 2, "EXACT"}, {1, 1, "TRIM"}, {4, 4, "REPLACE"},
    {3, 4, "SUBSTITUTE"}, {1, 1, "CODE"}, {1, 1, "NAMES"}, {1, 1, "DIRECTORY"}, {2, 3, "FIND"}, {2, 2, "CELL"},
    {1, 1, "ISERR"}, {1, 1, "ISTEXT"}, {1, 1, "ISNUMBER"}, {1, 1, "ISBLANK"}, {1, 1, "T"}, {1, 1, "N"},
    {1, 1, "FOPEN"}, {1, 1, "FCLOSE"}, {1, 1, "FSIZE"}, {1, 1, "FREADLN"}, {1, 1, "FREAD"}, {1, 1, "FWRITELN"},
    {1, 1, "FWRITE"}, {1, 1, "FPOS"}, {1, 1, "DATEVALUE"}, {1, 1, "TIMEVALUE"}, {3, 3, "SLN"}, {3, 3, "SYD"},
    {3, 5, "DDB"}, {1, 1, "GET.DEF"}, {1, 1, "REFTEXT"}, {1, 1, "TEXTREF"}, {1, 2, "INDIRECT"}, {1, 3, "REGISTER"},
    {1, 99, "CALL"}, {1, 1, "ADD.BAR"}, {1, 1, "ADD.MENU"}, {1, 1, "ADD.COMMAND"}, {1, 1, "ENABLE.COMMAND"},
    {1, 1, "CHECK.COMMAND"}, {1, 1, "RENAME.COMMAND"}, {1, 1, "SHOW.BAR"}, {1, 1, "DELETE.MENU"},
    {1, 1, "DELETE.COMMAND"}, {1, 1, "GET.CHART.ITEM"}, {1, 1, "DIALOG.BOX"}, {1, 1, "CLEAN"}, {1, 1, "MDETERM"},
    {1, 1, "MINVERSE"}, {1, 1, "MMULT"}, {1, 1, "FILES"}, {4, 6, "IPMT"}, {4, 6, "PPMT"}, {1, 99, "COUNTA"},
    {1, 1, "CANCEL.KEY"}, {1, 1, "FOR"}, {1, 1, "WHILE"}, {1, 1, "BREAK"}, {1, 1, "NEXT"}, {1, 1, "INITIATE"},
    {1, 1, "REQUEST"}, {1, 1, "POKE"}, {1, 1, "EXECUTE"}, {1, 1, "TERMINATE"}, {1, 1, "RESTART"}, {1, 1, "HELP"},
    {1, 1, "GET.BAR"}, {1, 99, "PRODUCT"}, {1, 1, "FACT"}, {1, 1, "GET.CELL"}, {1, 1, "GET.WORKSPACE"},
    {1, 1, "GET.WINDOW"}, {1, 1, "GET.DOCUMENT"}, {3, 3, "DPRODUCT"}, {1, 1, "ISNONTEXT"}, {1, 1, "GET.NOTE"},
    {1, 1, "NOTE"}, {1, 99, "STDEVP"}, {1, 99, "VARP"}, {3, 3, "DSTDEVP"}, {3, 3, "DVARP"}, {1, 2, "TRUNC"},
    {1, 1, "ISLOGICAL"}, {3, 3, "DCOUNTA"}, {1, 1, "DELETE.BAR"}, {1, 1, "UNREGISTER"}, {1, 1, "202"}, {1, 1, "203"},
    {1, 1, "USDOLLAR"}, {1, 1, "FINDB"}, {1, 1, "SEARCHB"}, {1, 1, "REPLACEB"}, {1, 1, "LEFTB"}, {1, 1, "RIGHTB"},
    {1, 1, "MIDB"}, {1, 1, "LENB"}, {1, 2, "ROUNDUP"}, {1, 2, "ROUNDDOWN"}, {1, 1, "ASC"}, {1, 1, "DBCS"},
    {2, 3, "RANK"}, {1, 1, "217"}, {1, 1, "218"}, {2, 5, "ADDRESS"}, {2, 3, "DAYS360"}, {0, 0, "TODAY"},
    {5, 7, "VDB"}, {1, 1, "ELSE"}, {1, 1, "ELSE.IF"}, {1, 1, "END.IF"}, {1, 1, "FOR.CELL"}, {1, 99, "MEDIAN"},
    {2, 99, "SUMPRODUCT"}, {1, 1, "SINH"}, {1, 1, "COSH"}, {1, 1, "TANH"}, {1, 1, "ASINH"}, {1, 1, "ACOSH"},
    {1, 1, "ATANH"}, {3, 3, "DGET"}, {1, 1, "CREATE.OBJECT"}, {1, 1, "VOLATILE"}, {1, 1, "LAST.ERROR"},
    {1, 1, "CUSTOM.UNDO"}, {1, 1, "CUSTOM.REPEAT"}, {1, 1, "FORMULA.CONVERT"}, {1, 1, "GET.LINK.INFO"},
    {1, 1, "TEXT.BOX"}, {1, 1, "INFO"}, {1, 1, "GROUP"}, {1, 1, "GET.OBJECT"}, {4, 5, "DB"}, {1, 1, "PAUSE"},
    {1, 1, "249"}, {1, 1, "250"}, {1, 1, "RESUME"}, {2, 2, "FREQUENCY"}, {1, 1, "ADD.TOOLBAR"},
    {1, 1, "DELETE.TOOLBAR"}, {1, 1, "255"}, {1, 1, "RESET.TOOLBAR"}, {1, 1, "EVALUATE"}, {1, 1, "GET.TOOLBAR"},
    {1, 1, "GET.TOOL"}, {1, 1, "SPELLING.CHECK"}, {1, 1, "ERROR.TYPE"}, {1, 1, "APP.TITLE"}, {1, 1, "WINDOW.TITLE"},
    {1, 1, "SAVE.TOOLBAR"}, {1, 1, "ENABLE.TOOL"}, {1, 1, "PRESS.TOOL"}, {1, 1, "REGISTER.ID"},
    {1, 1, "GET.WORKBOOK"}, {1, 99, "AVEDEV"}, {3, 5, "BETADIST"}, {1, 1, "GAMMALN"}, {1, 1, "BETAINV"},
    {3, 5, "BINOMDIST"}, {1, 1, "CHIDIST"}, {2, 2, "CHIINV"}, {2, 2, "COMBIN"}, {3, 3, "CONFIDENCE"},
    {3, 3, "CRITBINOM"}, {1, 1, "EVEN"}, {3, 3, "EXPONDIST"}, {3, 3, "FDIST"}, {3, 3, "FINV"}, {1, 1, "FISHER"},
    {1, 1, "FISHERINV"}, {2, 2, "FLOOR"}, {4, 4, "GAMMADIST"}, {3, 3, "GAMMAINV"}, {2, 2, "CEILING"},
    {4, 4, "HYPGEOMDIST"}, {3, 3, "LOGNORMDIST"}, {3, 3, "LOGINV"}, {3, 3, "NEGBINOMDIST"}, {4, 4, "NORMDIST"},
    {1, 1, "NORMSDIST"}, {3, 3, "NORMINV"}, {1, 1, "NORMSINV"}, {1, 1, "STANDARDIZE"}, {1, 1, "ODD"},
    {2, 2, "PERMUT"}, {3, 3, "POISSON"}, {3, 3, "TDIST"}, {4, 4, "WEIBULL"}, {2, 2, "SUMXMY2"}, {2, 2, "SUMX2MY2"},
    {2, 2, "SUMX2PY2"}, {2, 2, "CHITEST"}, {2, 2, "CORREL"}, {2, 2, "COVAR"}, {3, 3, "FORECAST"}, {2, 2, "FTEST"},
    {2, 2, "INTERCEPT"}, {2, 2, "PEARSON"}, {2, 2, "RSQ"}, {2, 2, "STEYX"}, {2, 2, "SLOPE"}, {4, 4, "TTEST"},
    {3, 4, "PROB"}, {1, 99, "DEVSQ"}, {1, 99, "GEOMEAN"}, {1, 99, "HARMEAN"}, {1, 99, "SUMSQ"}, {1, 99, "KURT"},
    {1, 99, "SKEW"}, {2, 3, "ZTEST"}, {2, 2, "LARGE"}, {2, 2, "SMALL"}, {2, 2, "QUARTILE"}, {2, 2, "PERCENTILE"},
    {2, 3, "PERCENTRANK"}, {1, 99, "MODE"}, {2, 2, "TRIMMEAN"}, {2, 2, "TINV"}, {1, 1, "333"},
    {1, 1, "MOVIE.COMMAND"}, {1, 1, "GET.MOVIE"}, {1, 99, "CONCATENATE"}, {2, 2, "POWER"}, {1, 1, "PIVOT.ADD.DATA"},
    {1, 1, "GET.PIVOT.TABLE"}, {1, 1, "GET.PIVOT.FIELD"}, {1, 1, "GET.PIVOT.ITEM"}, {1, 1, "RADIANS"},
    {1, 1, "DEGREES"}, {2, 99, "SUBTOTAL"}, {2, 3, "SUMIF"}, {2, 2, "COUNTIF"}, {1, 1, "COUNTBLANK"},
    {1, 1, "SCENARIO.GET"}, {1, 1, "OPTIONS.LISTS.GET"}, {1, 1, "ISPMT"}, {1, 1, "DATEDIF"}, {1, 1, "DATESTRING"},
    {1, 1, "NUMBERSTRING"}, {1, 2, "ROMAN"}, {1, 1, "OPEN.DIALOG"}, {1, 1, "SAVE.DIALOG"}, {1, 1, "VIEW.GET"},
    {2, 99, "GETPIVOTDATA"}, {1, 2, "HYPERLINK"}, {1, 1, "PHONETIC"}, {1, 99, "AVERAGEA"}, {1, 99, "MAXA"},
    {1, 99, "MINA"}, {1, 99, "STDEVPA"}, {1, 99, "VARPA"}, {1, 99, "STDEVA"}, {1, 99, "VARA"},
};

// ---- values ---------------------------------------------------------------------------------

namespace {
// The metatype id is looked up on the first call and kept, since type tests run for nearly every
// value taken from the stack.
int ReferenceType()
{
    static const int type = qMetaTypeId<TxlsReference>();
    return type;
}

int ErrorType()
{
    // The preview shows a result through QVariant::toString: an error reads as its text.
    static const int type = [] {
        // The converter is registered inside the static initialiser, so it happens once per
        // process, before the id is first handed out.
        QMetaType::registerConverter<TxlsError, QString>(&TxlsError::Text);
        return qMetaTypeId<TxlsError>();
    }();
    return type;
}

// A finite result, or #NUM!.
QVariant NumberResult(double Value)
{
    // Overflow and undefined results both end here: 1e308 * 10 gives infinity and the square root
    // of -1 gives NaN, and both become #NUM!. Division by zero must be tested by the caller
    // beforehand, or it would read as #NUM! too.
    return std::isfinite(Value) ? QVariant(Value) : ErrorValue(xlsErrNum);
}

// Names of the built-in defined names by their one-character code.
constexpr const char *kBuiltInNames[] = {"Consolidate_Area", "Auto_Open",     "Auto_Close",      "Extract",
                                         "Database",         "Criteria",      "Print_Area",      "Print_Titles",
                                         "Recorder",         "Data_Form",     "Auto_Activate",   "Auto_Deactivate",
                                         "Sheet_Title",      "_FilterDatabase"};
} // namespace

QVariant ErrorValue(int Code)
{
    // Called for its side effect: the text converter must exist before an error value reaches code
    // that calls toString on it.
    ErrorType();
    // An unknown code reads as #NULL!, like a cell's.
    return QVariant::fromValue(TxlsError{ErrorTextToCode(ErrorCodeToText(Code))});
}

bool IsErrorValue(const QVariant &Value, int *Code)
{
    if (Value.typeId() != ErrorType())
        return false;
    // Code is written only on a match. ToNumber depends on this, as its Error has to stay -1 when
    // the value is no error.
    if (Code)
        *Code = Value.value<TxlsError>().Code;
    return true;
}

bool IsReference(const QVariant &Value)
{
    return Value.typeId() == ReferenceType();
}

// The text form used by the & operator. An empty value gives an empty string, a number is written
// with the given settings, and an error gives its code's text, so joining 1 and TRUE gives
// "1TRUE".
QString FormulaValueText(const QVariant &Value, const TFormatSettings &Settings)
{
    int code = 0;
    if (!Value.isValid())
        return QString();
    if (Value.typeId() == QMetaType::Bool)
        return Value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (IsNumberVariant(Value))
        return GeneralNumberText(Value.toDouble(), Settings);
    if (IsErrorValue(Value, &code))
        return ErrorCodeToText(code);
    return Value.toString();
}

// ---- the stack ------------------------------------------------------------------------------

void TxlsStack::Push(QVariant Value)
{
    // Room is added 32 slots at a time, so a formula of ordinary depth allocates once.
    if (m_items.size() == m_items.capacity())
        m_items.reserve(m_items.size() + 32);
    m_items.push_back(std::move(Value));
}

QVariant TxlsStack::Take()
{
    // The stack must not be empty here. TxlsCalculator::Pop tests the count first and is the way
    // to take a value when the depth is uncertain.
    QVariant value = std::move(m_items.back());
    m_items.pop_back();
    return value;
}

TxlsCalculator::TxlsCalculator(TbiffCell *Cell) : m_cell(Cell) {}

QVariant TxlsCalculator::Pop()
{
    // An underflow gives an empty value instead of failing. Arithmetic then reads it as 0, and
    // PopArguments leaves it as an empty argument.
    return m_stack.Count() > 0 ? m_stack.Take() : QVariant();
}

QVariant TxlsCalculator::Peek() const
{
    return m_stack.Count() > 0 ? m_stack.Items(m_stack.Count() - 1) : QVariant();
}

// Does not return: callers go on to read bytes right after their check and rely on the throw. The
// message counts rows and columns from 1, and shows 0 and 0 when there is no cell.
void TxlsCalculator::Invalid() const
{
    const int row = m_cell ? m_cell->Row() + 1 : 0;
    const int col = m_cell ? m_cell->Col() + 1 : 0;
    throw ExlsFileError(QString::fromLatin1(sFormulaInvalid).arg(row).arg(col));
}

const TFormatSettings &TxlsCalculator::Settings() const
{
    // The workbook's settings come first because they decide the decimal separator, both when a
    // text is read as a number and when a number is joined to a text. Without a workbook the
    // current locale is taken once and kept for later calls.
    if (m_cell && m_cell->WorkSheet() && m_cell->WorkSheet()->Workbook())
        return m_cell->WorkSheet()->Workbook()->FormatSettings();
    static const TFormatSettings locale = TFormatSettings::Current();
    return locale;
}

// ---- references -----------------------------------------------------------------------------

namespace {
// The limits of a sheet, with GetCell's messages.
void CheckPlace(int Row, int Col)
{
    // Rows and columns count from 0, so the last valid row is kMaxRows - 1. Relative references
    // may come out negative, and this is where they are caught.
    if (Row < 0 || Row >= kMaxRows)
        throw ExlsFileError(QString::fromLatin1(sInvalidRow).arg(Row));
    if (Col < 0 || Col >= kMaxCols)
        throw ExlsFileError(QString::fromLatin1(sInvalidColumn).arg(Col));
}

// Corners are kept as the reference gives them, so Col1 may lie right of Col2. AddReference puts
// them in order; Value only asks whether they coincide.
struct Area {
    int Col1, Row1, Col2, Row2;
    int Sheet; // -1: the formula's sheet
};

// The area a reference names; "Invalid variant array size" for an array of another length.
Area AreaOf(const TxlsReference &R)
{
    // The length of the array tells its form: column and row, or two such corners, each with an
    // optional sheet position at the end. The column comes first, so {2, 4} is C5 and {0, 0, 2, 4}
    // is A1:C5.
    switch (R.size()) {
    case 2:
        return {R[0], R[1], R[0], R[1], -1};
    case 3:
        return {R[0], R[1], R[0], R[1], R[2]};
    case 4:
        return {R[0], R[1], R[2], R[3], -1};
    case 5:
        return {R[0], R[1], R[2], R[3], R[4]};
    default:
        throw ExlsFileError(QString::fromLatin1(sInvalidArraySize));
    }
}
} // namespace

TxlsWorkSheet *TxlsCalculator::Sheet(int Position) const
{
    TxlsWorkSheet *own = m_cell ? m_cell->WorkSheet() : nullptr;
    // A negative position means the formula's own sheet. With no sheet of its own there is no
    // workbook to search, so the result is null, which callers must expect.
    if (Position < 0 || !own)
        return own;
    TxlsWorkbook *workbook = own->Workbook();
    if (!workbook || Position >= workbook->WorkSheetCount())
        throw ExlsFileError(QString::fromLatin1(sInvalidReference));
    return workbook->WorkSheets(Position);
}

QVariant TxlsCalculator::CellValue(TxlsWorkSheet *Sheet, int Row, int Col) const
{
    // The place is checked before the sheet, so a reference outside the limits throws even where
    // there is no sheet to read.
    CheckPlace(Row, Col);
    const TxlsCellSlot *slot = Sheet ? Sheet->FindSlot(Row, Col) : nullptr;
    // A cell the sheet does not have gives an empty value, not 0. Sums can then pass it over,
    // comparisons can treat it as blank, and Evaluate turns it into 0 only at the very end.
    if (!slot)
        return QVariant();
    // Read in place: a range of a sum may be a whole column.
    return Sheet->ReadCell(Row, *slot, [this](TbiffCell &Read) { return CellValue(&Read); });
}

QVariant TxlsCalculator::CellValue(const TbiffCell *Record) const
{
    if (Record->IsFormula()) {
        const auto *formula = static_cast<const TbiffFormula *>(Record);
        // The error code is asked for first; a negative one means the formula has no error. Zero
        // has to count as an error, being the code of #NULL!.
        return formula->ErrorCode() >= 0 ? ErrorValue(formula->ErrorCode()) : formula->Value();
    }
    if (const auto *boolErr = dynamic_cast<const TbiffBoolErr *>(Record))
        return boolErr->IsError() ? ErrorValue(boolErr->Byte(6)) : QVariant(boolErr->AsBoolean());
    // Kind 0 is read as text, 2 and 3 as numbers. Other kinds count as blank: 0 in arithmetic,
    // skipped in a range.
    switch (Record->CellKind()) {
    case 0:
        return Record->AsString();
    case 2:
    case 3:
        return Record->AsFloat();
    default:
        return QVariant();
    }
}

// Turns a reference to one cell into that cell's value and passes anything else through. An area
// comes back still a reference, which is how callers recognise that there is no single value.
QVariant TxlsCalculator::Value(const QVariant &Item) const
{
    if (!IsReference(Item))
        return Item;
    const TxlsReference r = Item.value<TxlsReference>();
    // AreaOf would throw for these lengths; here the item is handed back unchanged instead.
    if (r.size() < 2 || r.size() > 5)
        return Item;
    const Area a = AreaOf(r);
    if (a.Col1 != a.Col2 || a.Row1 != a.Row2)
        return Item; // an area: no single value
    return CellValue(Sheet(a.Sheet), a.Row1, a.Col1);
}

// ---- aggregation ----------------------------------------------------------------------------

struct TxlsCalculator::Aggregate {
    // COUNT: errors are passed over, not taken.
    bool Counting = false;
    double Sum = 0;
    double Min = 0;
    double Max = 0;
    int Count = 0;
    // The first error met, or -1 for none. It is tested with >= 0 because #NULL! has code 0.
    int Error = -1;

    void Add(double V)
    {
        Sum += V;
        // The first value replaces the initial 0, otherwise the minimum of 5 and 7 would be 0.
        // Count must therefore be raised last. With no values at all, Min and Max stay 0, and that
        // is what MIN and MAX return for a blank area.
        Min = Count == 0 ? V : std::min(Min, V);
        Max = Count == 0 ? V : std::max(Max, V);
        ++Count;
    }
    void Fail(int Code)
    {
        // Later errors do not replace the first, so the order in which cells are added decides
        // which error the formula shows.
        if (!Counting && Error < 0)
            Error = Code;
    }
};

// Adds the numbers of a cell or area to the running total. Texts, booleans and blanks in cells are
// passed over, unlike the same values written directly as arguments, which BuiltIn converts.
void TxlsCalculator::AddReference(Aggregate &Total, const QVariant &Reference) const
{
    const Area a = AreaOf(Reference.value<TxlsReference>());
    // A reference may name its corners in any order; C5:A1 has to cover the same cells as A1:C5.
    const int row1 = std::min(a.Row1, a.Row2), row2 = std::max(a.Row1, a.Row2);
    const int col1 = std::min(a.Col1, a.Col2), col2 = std::max(a.Col1, a.Col2);
    CheckPlace(row1, col1);
    CheckPlace(row2, col2);
    TxlsWorkSheet *sheet = Sheet(a.Sheet);
    if (!sheet)
        return;
    // Column by column, each from its first row to its last; only the cells the sheet has.
    std::vector<int> rows;
    // The area is cut to the columns the sheet has, so a reference across whole rows does not walk
    // empty columns.
    for (int c = col1; c <= std::min(col2, sheet->ColCount() - 1); ++c) {
        const TxlsCol &col = sheet->Cols(c);
        rows.clear();
        for (int i = 0; i < col.Count(); ++i)
            if (col.RowOf(i) >= row1 && col.RowOf(i) <= row2)
                rows.push_back(col.RowOf(i));
        // Sorting makes the result independent of the order in which the column lists its cells.
        // It settles which error is met first: with #DIV/0! in A2 and #N/A in B1, the sum of A1:B2
        // gives #DIV/0!, since column A is finished before B.
        std::sort(rows.begin(), rows.end());
        for (const int row : rows) {
            const QVariant v = CellValue(sheet, row, c);
            int code = 0;
            if (IsErrorValue(v, &code))
                Total.Fail(code);
            else if (IsNumberVariant(v))
                Total.Add(v.toDouble());
        }
    }
}

// ---- conversions ----------------------------------------------------------------------------

namespace {
// The number a value stands for in arithmetic; an error code (or -1) in Error.
double ToNumber(const QVariant &Value, const TFormatSettings &Settings, int &Error)
{
    // Cleared on entry, so callers can reuse one variable for several conversions and need only
    // test it for >= 0 after each.
    Error = -1;
    if (!Value.isValid())
        return 0;
    if (Value.typeId() == QMetaType::Bool)
        return Value.toBool() ? 1 : 0;
    if (IsNumberVariant(Value))
        return Value.toDouble();
    if (IsErrorValue(Value, &Error))
        return 0;
    // The "." form is tried first, then the workbook's separator, but only for a text without a
    // ".". With a decimal comma, "12,5" becomes 12.5, while "1.234,5" stays unreadable and gives
    // #VALUE!.
    if (Value.typeId() == QMetaType::QString) {
        // A text that is a number: with "." or the workbook's decimal separator.
        QString text = Value.toString().trimmed();
        bool ok = false;
        double v = QLocale::c().toDouble(text, &ok);
        if (!ok && Settings.DecimalSeparator != QLatin1Char('.') && !text.contains(QLatin1Char('.'))) {
            text.replace(Settings.DecimalSeparator, QLatin1Char('.'));
            v = QLocale::c().toDouble(text, &ok);
        }
        // The finite test keeps texts such as "inf" or "nan" from becoming numbers.
        if (ok && std::isfinite(v))
            return v;
    }
    // Reached by a text that is no number and by any other type, an area reference among them.
    Error = xlsErrValue;
    return 0;
}

// Empty, number, text, boolean: the order in which values of different kinds compare.
int KindRank(const QVariant &Value)
{
    if (!Value.isValid())
        return -1;
    if (IsNumberVariant(Value))
        return 0;
    if (Value.typeId() == QMetaType::QString)
        return 1;
    if (Value.typeId() == QMetaType::Bool)
        return 2;
    // Errors and unresolved references have no place in the order; Compare answers them with
    // #VALUE!.
    return -2;
}

// -1, 0 or 1; an error code in Error for values that do not compare.
int Compare(const QVariant &A, const QVariant &B, int &Error)
{
    Error = -1;
    int ra = KindRank(A), rb = KindRank(B);
    if (ra == -2 || rb == -2) {
        Error = xlsErrValue;
        return 0;
    }
    // A blank compares as the other side's zero: 0, "" or FALSE.
    if (ra == -1 && rb == -1)
        return 0;
    const QVariant zero[] = {QVariant(0.0), QVariant(QString()), QVariant(false)};
    // The rank of the other side selects the zero. A blank against "abc" becomes "" and is
    // smaller; against FALSE it becomes FALSE and is equal.
    const QVariant a = ra == -1 ? zero[rb] : A;
    const QVariant b = rb == -1 ? zero[ra] : B;
    ra = KindRank(a);
    rb = KindRank(b);
    // Values of different kinds are never equal and are not converted: the number 5 is less than
    // the text "5", and any text is less than FALSE.
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 0: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case 1: {
        // Case is ignored, so "abc" = "ABC" is true.
        const int c = a.toString().compare(b.toString(), Qt::CaseInsensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    default:
        return int(a.toBool()) - int(b.toBool());
    }
}

// The truth of an IF condition; an error code in Error.
bool Truth(const QVariant &Value, const TFormatSettings &Settings, int &Error)
{
    Error = -1;
    if (Value.typeId() == QMetaType::Bool)
        return Value.toBool();
    // Only the two words count as truth values, in any case. Other texts give #VALUE!, even "1",
    // which arithmetic would accept as a number.
    if (Value.typeId() == QMetaType::QString) {
        const QString text = Value.toString();
        if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return false;
        Error = xlsErrValue;
        return false;
    }
    // A blank condition is false, since ToNumber gives 0 for it; a number is true unless it is 0.
    return ToNumber(Value, Settings, Error) != 0;
}
} // namespace

// ---- operators ------------------------------------------------------------------------------

void TxlsCalculator::Binary(quint8 Token)
{
    // With fewer than two operands the stack is left as it stands.
    if (m_stack.Count() < 2)
        return;
    // The areas are not combined. Both operands are still taken and one empty value put back, so
    // that the depth stays right for the tokens that follow.
    if (Token >= 0x0F) { // intersection, union, range
        Pop();
        Pop();
        Push(QVariant());
        return;
    }
    // The right operand lies on top. For 5-3 the stack holds 5, then 3, so the first Pop gives b =
    // 3 and the second a = 5; swapping these lines would turn subtraction, division, power and
    // comparisons around.
    const QVariant b = Value(Pop());
    const QVariant a = Value(Pop());
    // The first error operand is the result.
    if (IsErrorValue(a)) {
        Push(a);
        return;
    }
    if (IsErrorValue(b)) {
        Push(b);
        return;
    }
    if (Token == 0x08) {
        // An operand that is still a reference after Value is an area, which has no text to join.
        if (IsReference(a) || IsReference(b))
            Push(ErrorValue(xlsErrValue));
        else
            Push(FormulaValueText(a, Settings()) + FormulaValueText(b, Settings()));
        return;
    }
    int error = -1;
    if (Token >= 0x09) {
        const int c = Compare(a, b, error);
        if (error >= 0) {
            Push(ErrorValue(error));
            return;
        }
        // The order follows the tokens from 0x09 to 0x0E: less, less or equal, equal, greater or
        // equal, greater, not equal. Token 0x0C, for example, picks index 3.
        static constexpr bool (*tests[])(int) = {
            [](int r) { return r < 0; },  [](int r) { return r <= 0; }, [](int r) { return r == 0; },
            [](int r) { return r >= 0; }, [](int r) { return r > 0; },  [](int r) { return r != 0; }};
        Push(tests[Token - 0x09](c));
        return;
    }
    const double x = ToNumber(a, Settings(), error);
    // b is converted only if a was, so the left operand's error is the one that reaches the push
    // at the end.
    if (error < 0) {
        const double y = ToNumber(b, Settings(), error);
        if (error < 0) {
            switch (Token) {
            case 0x03:
                Push(NumberResult(x + y));
                return;
            case 0x04:
                Push(NumberResult(x - y));
                return;
            case 0x05:
                Push(NumberResult(x * y));
                return;
            case 0x06:
                // The zero test is what yields #DIV/0!; the infinity from x / 0 would come out of
                // NumberResult as #NUM!.
                Push(y == 0 ? ErrorValue(xlsErrDiv0) : NumberResult(x / y));
                return;
            default: // power
                // Zero to a negative power is a division by zero. Other undefined powers, such as
                // -8 to 0.5, give NaN and so #NUM!, and 0 to the power 0 is 1, as std::pow defines
                // it.
                Push(x == 0 && y < 0 ? ErrorValue(xlsErrDiv0) : NumberResult(std::pow(x, y)));
                return;
            }
        }
    }
    Push(ErrorValue(error));
}

void TxlsCalculator::Unary(quint8 Token)
{
    if (m_stack.Count() == 0)
        return;
    // The operand is not even resolved, so a reference stays a reference and a text stays a text.
    if (Token == 0x12) // plus: unchanged
        return;
    const QVariant v = Value(Pop());
    int error = -1;
    const double x = ToNumber(v, Settings(), error);
    if (error >= 0)
        Push(ErrorValue(error));
    else if (Token == 0x13)
        Push(NumberResult(x == 0 ? 0.0 : -x));
    else // percent
        Push(NumberResult(x / 100));
}

// ---- functions ------------------------------------------------------------------------------

QVariantList TxlsCalculator::PopArguments(int Count)
{
    // Created at full length with empty values and filled from the end, because the last argument
    // lies on top. If the stack runs short, the first arguments are the ones left empty.
    QVariantList arguments(std::max(Count, 0));
    for (int i = Count - 1; i >= 0; --i)
        arguments[i] = Pop();
    return arguments;
}

void TxlsCalculator::Function(int Number, int ArgCount, bool Variable)
{
    if (Number < 0 || Number >= XLS_FUNCTION_COUNT) {
        // Only a variable call brings its own argument count. For a fixed one the count would come
        // from the table, which has no row for this number, so nothing is removed.
        if (Variable)
            PopArguments(ArgCount);
        Push(QString::fromLatin1(sUnknownFunctionNumber).arg(Number));
        return;
    }
    // A fixed call carries no count, so MinArgs decides how many values are taken. A wrong number
    // in the table would shift the operands of everything evaluated afterwards.
    const QVariantList arguments = PopArguments(Variable ? ArgCount : XLS_FUNCTIONS[Number].MinArgs);
    // COUNT to MAX are 0 to 7, and SIN, COS and TAN are 15 to 17. A number added here needs a
    // branch in BuiltIn, or it falls through to the aggregates and returns the maximum.
    const bool builtIn = Number <= 7 || (Number >= 15 && Number <= 17);
    Push(builtIn ? BuiltIn(Number, arguments) : Generic(Number, arguments));
}

QVariant TxlsCalculator::BuiltIn(int Number, const QVariantList &Arguments)
{
    // Reading past the given arguments yields an empty value, so a call with too few behaves as if
    // the rest were blank.
    const auto argument = [&Arguments](int i) { return i < Arguments.size() ? Arguments[i] : QVariant(); };
    int error = -1;
    switch (Number) {
    case 1: { // IF
        // Both branches have already been evaluated by now, because the token loop takes no jumps;
        // IF merely picks one of the results. An error in the branch not picked therefore has no
        // effect.
        const bool condition = Truth(Value(argument(0)), Settings(), error);
        if (error >= 0)
            return ErrorValue(error);
        if (condition)
            return argument(1);
        // Without a third argument a false condition gives FALSE. A third argument that is present
        // but left out by the writer is an empty value instead.
        return Arguments.size() > 2 ? Arguments[2] : QVariant(false);
    }
    case 2: // ISNA
        // error is compared only after IsErrorValue has matched and filled it in. An area is not
        // an error value, so it gives FALSE.
        return IsErrorValue(Value(argument(0)), &error) && error == xlsErrNA;
    case 3: // ISERROR
        return IsErrorValue(Value(argument(0)));
    case 15:
    case 16:
    case 17: {
        const double x = ToNumber(Value(argument(0)), Settings(), error);
        if (error >= 0)
            return ErrorValue(error);
        return NumberResult(Number == 15 ? std::sin(x) : Number == 16 ? std::cos(x) : std::tan(x));
    }
    default:
        break;
    }

    // COUNT, SUM, AVERAGE, MIN, MAX.
    Aggregate total;
    // Set before any argument is added, because Fail looks at it.
    total.Counting = Number == 0;
    for (const QVariant &item : Arguments) {
        // A single cell also goes this way and not through Value, so a text in A1 is skipped by
        // SUM(A1), while SUM("abc") gives #VALUE!.
        if (IsReference(item)) {
            AddReference(total, item);
        } else if (total.Counting) {
            // Only the number of values matters to COUNT, so a 0 is added for each one that
            // qualifies. Directly written texts and errors are not counted.
            if (IsNumberVariant(item) || item.typeId() == QMetaType::Bool || item.typeId() == QMetaType::QDate ||
                item.typeId() == QMetaType::QDateTime)
                total.Add(0);
        } else {
            // Direct arguments are converted: SUM("3",TRUE) is 4. An omitted argument counts as a
            // 0, so AVERAGE(4,) is 2, the sum 4 over a count of 2.
            const double v = ToNumber(item, Settings(), error);
            if (error >= 0)
                total.Fail(error);
            else
                total.Add(v);
        }
    }
    // One error outweighs all the numbers gathered. COUNT does not get here with an error, since
    // its Fail records nothing.
    if (total.Error >= 0)
        return ErrorValue(total.Error);
    switch (Number) {
    case 0:
        return double(total.Count);
    case 4:
        return NumberResult(total.Sum);
    case 5:
        // An area without numbers leaves Count at 0, and the average is then #DIV/0!.
        return total.Count == 0 ? ErrorValue(xlsErrDiv0) : NumberResult(total.Sum / total.Count);
    case 6:
        return total.Min;
    default:
        return total.Max;
    }
}

// Passes a function not computed here to the file's OnCalculateFunction handler, under its name
// from the table. The chain from cell to file may be broken at any link, and then no handler is
// called.
QVariant TxlsCalculator::Generic(int Number, const QVariantList &Arguments)
{
    const QString name = QString::fromLatin1(XLS_FUNCTIONS[Number].Name);
    QVariant result;
    TxlsWorkSheet *sheet = m_cell ? m_cell->WorkSheet() : nullptr;
    TxlsFile *file = sheet && sheet->Workbook() ? sheet->Workbook()->Owner() : nullptr;
    if (file && file->OnCalculateFunction) {
        // A cell arrives as its value, an area as its reference.
        QVariantList arguments;
        for (const QVariant &a : Arguments)
            arguments << Value(a);
        file->OnCalculateFunction(file, name, arguments, result);
    }
    // A handler declines by leaving result invalid; the formula then shows a text naming the
    // function. An empty value can therefore not be returned as an answer.
    if (!result.isValid())
        result = QString::fromLatin1(sUnknownFunction).arg(name);
    return result;
}

// Gives the text of a defined name, not the cells it stands for. Index counts from 1, so index 1
// reads element 0.
QVariant TxlsCalculator::Name(int Index) const
{
    TxlsWorkSheet *sheet = m_cell ? m_cell->WorkSheet() : nullptr;
    TxlsGlobals *globals = sheet && sheet->Workbook() ? sheet->Workbook()->Globals() : nullptr;
    if (!globals || Index < 1 || size_t(Index) > globals->Names().size())
        Invalid();
    // NAME: options (16 bits; bit 5 a built-in name), the name's length at 3, the name (an
    // option byte, then 8- or 16-bit characters) at 14.
    const QByteArray &data = globals->Names()[size_t(Index - 1)]->Data();
    // Guarantees that the length at byte 3 and the option byte at 14 can be read.
    if (data.size() < 15)
        Invalid();
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const int length = bytes[3];
    const bool wide = bytes[14] & 1;
    // Checks the whole name before the loop reads it: 5 characters of 16 bits need 15 + 10 = 25
    // bytes.
    if (15 + length * (wide ? 2 : 1) > data.size())
        Invalid();
    QString name;
    for (int i = 0; i < length; ++i)
        name += QChar(wide ? qFromLittleEndian<quint16>(bytes + 15 + 2 * i) : bytes[15 + i]);
    const bool builtIn = qFromLittleEndian<quint16>(bytes) & 0x20;
    // A built-in name is stored as a single character whose value is the index: 6 gives
    // "Print_Area". A code beyond the table falls through and is returned as the raw character.
    if (builtIn && length == 1 && name[0].unicode() < std::size(kBuiltInNames))
        return QString::fromLatin1(kBuiltInNames[name[0].unicode()]);
    return name;
}

// ---- the token loop -------------------------------------------------------------------------

namespace {
// How many bytes a token takes, its first byte included (the variable ones: at least their
// fixed part); 0 for a token the evaluator does not read.
int TokenSize(quint8 Base)
{
    switch (Base) {
    case 0x01: // ptgExp
    case 0x1B:
    case 0x23: // ptgName
    case 0x24: // ptgRef
    case 0x2A: // ptgRefErr
    case 0x2C: // ptgRefN
        return 5;
    case 0x17: // ptgStr
        return 3;
    case 0x19: // ptgAttr
        return 4;
    case 0x1A:
        return 11;
    case 0x1C: // ptgErr
    case 0x1D: // ptgBool
        return 2;
    case 0x1E: // ptgInt
    case 0x21: // ptgFunc
        return 3;
    case 0x1F: // ptgNum
    case 0x25: // ptgArea
    case 0x2B: // ptgAreaErr
    case 0x2D: // ptgAreaN
        return 9;
    case 0x22: // ptgFuncVar
        return 4;
    default:
        // The remaining operators, the parenthesis and the missing argument are a single byte with
        // no data.
        return Base >= 0x03 && Base <= 0x16 ? 1 : 0;
    }
}
} // namespace

QVariant TxlsCalculator::Evaluate(const QByteArray &Data, int Length)
{
    // The caller's length is cut to the bytes really present, and a negative one becomes 0, which
    // gives an empty result.
    const int length = std::clamp(Length, 0, int(Data.size()));
    const auto *bytes = reinterpret_cast<const uchar *>(Data.constData());
    const int cellRow = m_cell ? m_cell->Row() : 0;
    const int cellCol = m_cell ? m_cell->Col() : 0;
    int pos = 0;
    // Called before a token's data is read, and again once a variable size is known; word does no
    // check of its own.
    const auto need = [&](int Size) {
        if (Size > length - pos)
            Invalid();
    };
    const auto word = [&](int Offset) { return int(qFromLittleEndian<quint16>(bytes + pos + Offset)); };
    // A relative row and column word of ptgRefN and ptgAreaN, resolved from the formula cell.
    const auto relativeRow = [&](int RowWord, int ColWord) { return ColWord & 0x8000 ? cellRow + qint16(RowWord) : RowWord; };
    const auto relativeCol = [&](int ColWord) { return ColWord & 0x4000 ? cellCol + qint8(ColWord & 0xFF) : ColWord & 0x3FFF; };

    while (pos < length) {
        const quint8 token = bytes[pos];
        if (token == 0x00)
            break;
        // The three operand classes of a token behave alike.
        const quint8 base = token >= 0x20 && token < 0x80 ? quint8(0x20 | (token & 0x1F)) : token;
        int size = TokenSize(base);
        if (size == 0) {
            // Not read (3-D references and array constants among them): the marker, and nothing
            // after it.
            Push(QString::fromLatin1(sUnknownPtg).arg(QString::number(token, 16).toUpper().rightJustified(2, QLatin1Char('0'))));
            // Leaves the loop itself, not a switch. Without a known size the next token cannot be
            // found, and the marker on top becomes the result.
            break;
        }
        need(size);
        switch (base) {
        case 0x01:
            Push(QString::fromLatin1(sSharedFormula));
            break;
        case 0x15: // parenthesis
            break;
        case 0x16: // a missing argument: empty, so that the function still takes its own count
            Push(QVariant());
            break;
        case 0x17: {
            const int count = bytes[pos + 1];
            const bool wide = bytes[pos + 2] & 1;
            // The count is in characters, so a wide text takes twice as many bytes: two wide
            // characters make 3 + 4 = 7.
            size = 3 + count * (wide ? 2 : 1);
            need(size);
            QString text;
            for (int i = 0; i < count; ++i)
                text += QChar(wide ? qFromLittleEndian<quint16>(bytes + pos + 3 + 2 * i) : bytes[pos + 3 + i]);
            Push(text);
            break;
        }
        case 0x19: {
            const quint8 options = bytes[pos + 1];
            if (options & 0x04) { // choose: a table of jumps, not taken
                // The word holds one less than the number of 2-byte entries: a value of 3 means 4
                // entries and a size of 4 + 8 = 12. The table has to be stepped over exactly, or
                // its offsets would be read as tokens.
                size = 4 + (word(2) + 1) * 2;
                need(size);
            }
            // A sum with one argument is stored as this attribute instead of a function token, so
            // it is passed on as function 4 here. An operand that is not a reference stops the
            // evaluation with an exception.
            if (options & 0x10) { // SUM of the one reference on top
                const QVariant top = Pop();
                if (!IsReference(top))
                    throw ExlsFileError(QString::fromLatin1(sInvalidReference));
                Push(BuiltIn(4, {top}));
            }
            break;
        }
        case 0x1A:
        case 0x1B:
            break;
        case 0x1C:
            Push(ErrorValue(bytes[pos + 1]));
            break;
        case 0x1D:
            Push(bytes[pos + 1] != 0);
            break;
        case 0x1E:
            // An unsigned word, 0 to 65535; a negative constant arrives as a number followed by
            // the unary minus.
            Push(word(1));
            break;
        case 0x1F: {
            double v;
            // The eight bytes are put in host order as an integer and copied into the double,
            // which works at any alignment and on any byte order.
            const quint64 bits = qFromLittleEndian<quint64>(bytes + pos + 1);
            std::memcpy(&v, &bits, sizeof v);
            Push(v);
            break;
        }
        case 0x21:
            // The 0 is not used: for a fixed call Function takes the count from the table.
            Function(word(1), 0, false);
            break;
        case 0x22:
            // The count is the low 7 bits of its byte and the number the low 15 bits of its word;
            // the top bit of each is masked off.
            Function(word(2) & 0x7FFF, bytes[pos + 1] & 0x7F, true);
            break;
        case 0x23:
            Push(Name(word(1)));
            break;
        case 0x24:
            // The token stores the row first, the reference wants the column first. The mask drops
            // the two flag bits, so row word 4 with column word 0xC002 gives {2, 4}, which is C5.
            Push(QVariant::fromValue(TxlsReference{word(3) & 0x3FFF, word(1)}));
            break;
        case 0x25:
            // Both rows come before both columns in the token; they are rearranged here into two
            // corners.
            Push(QVariant::fromValue(TxlsReference{word(5) & 0x3FFF, word(1), word(7) & 0x3FFF, word(3)}));
            break;
        case 0x2A:
        case 0x2B:
            Push(ErrorValue(xlsErrRef));
            break;
        case 0x2C:
            Push(QVariant::fromValue(TxlsReference{relativeCol(word(3)), relativeRow(word(1), word(3))}));
            break;
        case 0x2D:
            // Each corner is resolved with the flags of its own column word, so one corner may be
            // fixed while the other moves with the formula cell.
            Push(QVariant::fromValue(TxlsReference{relativeCol(word(5)), relativeRow(word(1), word(5)),
                                                   relativeCol(word(7)), relativeRow(word(3), word(7))}));
            break;
        default:
            // Only 0x03 to 0x14 arrive here, since TokenSize refused the unknown ones: up to 0x11
            // they take two operands, and 0x12 to 0x14 take one.
            if (base <= 0x11)
                Binary(base);
            else
                Unary(base);
            break;
        }
        // Uses the size as adjusted in the switch, so a case that reads variable data must update
        // it.
        pos += size;
    }

    // Only the top value counts; anything below it is dropped with the calculator. An empty token
    // list gives an empty value.
    const QVariant top = Pop();
    if (!IsReference(top))
        return top;
    // A reference gives its cell's value, a blank cell 0; an area has no single value.
    const QVariant value = Value(top);
    if (IsReference(value))
        return ErrorValue(xlsErrValue);
    return value.isValid() ? value : QVariant(0.0);
}

QVariant EvaluateFormula(TbiffCell *Cell, const QByteArray &Tokens, int Length)
{
    // A new calculator for each call, so the stack starts empty and a formula evaluated from
    // within a handler does not disturb the outer one.
    TxlsCalculator calculator(Cell);
    return calculator.Evaluate(Tokens, Length);
}

QVariant EvaluateFormula(TbiffFormula *Formula)
{
    const QByteArray tokens = Formula->Tokens();
    // The formula serves as its own cell, which supplies the row and column for relative
    // references and the sheet for the others.
    return EvaluateFormula(Formula, tokens, int(tokens.size()));
}

} // namespace XLSFile
