// The XLS import map: the parser of map texts, range resolution against the workbook, the cells
// of a field, and the range edits of the import wizard.
#include "import/XLSMapParser.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace XLSFile {

namespace {
// Messages, with their placeholders in QString::arg form.
constexpr const char *sSymbolUnknown = "The %1 symbol at position %2 is unknown";
constexpr const char *sUnexpectedEnd = "Unexpected end of range";
constexpr const char *sSymbolUnexpected = "The symbol %1 at position %2 is unexpected";
constexpr const char *sExpectFound = "Expect %1 but %2 found";
constexpr const char *sLetterExpected = "Letter expected but %1 found (position %2)";
constexpr const char *sRangeFail = "Range %1 is fail. It must be COL or ROW";
constexpr const char *sIllegalSheetChar = "Illegal char %1 in sheet name at position %2";
constexpr const char *sColumnOutOfRange = "Column %1 is out of range [%2..%3]";
constexpr const char *sRowOutOfRange = "Row %1 is out of range [%2..%3]";
// Filled from WorkSheet when a named sheet is missing, so it appears only once the workbook has
// been consulted.
constexpr const char *sSheetNameNotFound = "Sheet with name %1 is not found in the source file";
// Shared by the parser, which rejects number 0 at the closing bracket, and by WorkSheet, which
// rejects a number above the sheet count.
constexpr const char *sSheetNumberNotFound = "Sheet number %1 is not found in the source file";
constexpr const char *sRowNotFound = "Row %1 not found in the sheet %2";
constexpr const char *sColNotFound = "Col %1 not found in the sheet %2";

// These three lists fill the "Expect" part of sExpectFound; which one is used depends on the
// keywords the grammar allows at that point.
constexpr const char *kAnyKeyword = "COLSTART, COLFINISH, ROWSTART or ROWFINISH";
constexpr const char *kColKeyword = "COLSTART or COLFINISH";
constexpr const char *kRowKeyword = "ROWSTART or ROWFINISH";

// Every parse and lookup error leaves through here as an Exception, so callers get no error code
// to test.
[[noreturn]] void Fail(const QString &Message)
{
    throw Exception(Message);
}

QString Tr(const char *Text)
{
    return QString::fromLatin1(Text);
}

// A cell in map notation.
QString CellText(int Col, int Row)
{
    return ColumnLetters(Col) + QString::number(Row);
}

// Whether V lies in the bounds B1 and B2 of a range running in Direction (0: an open bound).
bool InBounds(int V, int B1, int B2, quint8 Direction)
{
    // The direction matters only for an open bound; with both bounds fixed the test takes the
    // lower and the higher one in either order.
    const bool descending = Direction == mrdDescending;
    if (B1 > 0 && B2 > 0)
        return B1 != B2 && V >= std::min(B1, B2) && V <= std::max(B1, B2);
    // Only the beginning is fixed, so the direction says which side belongs to the range: with B1
    // = 5, an ascending range holds 5 and up, a descending one 5 and down.
    if (B1 > 0)
        return descending ? V <= B1 : V >= B1;
    // Only the end is fixed, and the sides swap: with B2 = 5, an ascending range arrives at 5 from
    // below, a descending one from above.
    if (B2 > 0)
        return descending ? V >= B2 : V <= B2;
    return true;
}

// The cells of the bounds B1 and B2 after Skip leading ones (0: an open bound counts as skipped).
int BoundsCount(int B1, int B2, int Skip, quint8 Direction)
{
    // The first position that still counts. When both bounds lie before it, the whole range is
    // skipped and the count is 0, which also covers two open bounds.
    const int first = Skip + 1;
    if (B1 < first && B2 < first)
        return 0;
    // An open end resolved past the fixed one holds no cell.
    if (B1 > 0 && B2 > 0 && ((Direction == mrdAscending && B1 > B2) || (Direction == mrdDescending && B1 < B2)))
        return 0;
    // Both bounds are raised to the first counted position before measuring, so the order of the
    // bounds does not matter. Bounds 1 and 10 with Skip 2 give |10 - 3| + 1 = 8, and bounds 10 and
    // 1 give the same.
    return std::abs(std::max(B2, first) - std::max(B1, first)) + 1;
}
} // namespace

// ---- the parser -----------------------------------------------------------------------------

namespace {
enum class Keyword { None, ColStart, ColFinish, RowStart, RowFinish };

// Compares exactly, in upper case; this works for any input case because Step has already raised
// the letters.
Keyword KeywordOf(const QString &Word)
{
    if (Word == QLatin1String("COLSTART"))
        return Keyword::ColStart;
    if (Word == QLatin1String("COLFINISH"))
        return Keyword::ColFinish;
    if (Word == QLatin1String("ROWSTART"))
        return Keyword::RowStart;
    if (Word == QLatin1String("ROWFINISH"))
        return Keyword::RowFinish;
    return Keyword::None;
}

// A start keyword means opposite directions on the two sides of the dash: a range that begins at
// the start ascends, one that ends there descends.
bool IsStart(Keyword K)
{
    return K == Keyword::ColStart || K == Keyword::RowStart;
}

// Tells which coordinate the cell on the other side of the dash supplies: a row keyword keeps the
// row fixed and leaves the column open, a column keyword the reverse.
bool IsRowKeyword(Keyword K)
{
    return K == Keyword::RowStart || K == Keyword::RowFinish;
}

// A state machine fed one character at a time. Each range is built up in m_range and handed to the
// row at its semicolon, after which the machine is back in Start. For "B7-B9;" the states are
// ColLetters, FirstRow, AfterDash, SecondLetters, SecondRow and Start again.
class MapParser
{
public:
    MapParser(const QString &Text, TMapRow &Row) : m_text(Text), m_row(Row) {}

    void Run()
    {
        // The closing semicolon is what completes a range, so the text must end with one; ParseMap
        // appends it when it is absent.
        for (m_index = 0; m_index < m_text.size(); ++m_index)
            Step(m_text[m_index]);
        // An unclosed sheet name ends here: a semicolon is a legal character of a name, so
        // "[Data;" is still in SheetName when the text runs out.
        if (m_state != State::Start || m_prefixed)
            Fail(Tr(sUnexpectedEnd));
    }

private:
    // A state tells what has been read of the current range, and so which characters may follow.
    // Whole columns and whole rows have their own states after the dash, since only a keyword may
    // follow there, not a cell.
    enum class State {
        Start,
        ColLetters,
        FirstRow,
        AfterDash,
        SecondLetters,
        SecondRow,
        AfterWholeColumn,
        WholeColumnKeyword,
        RowDigits,
        AfterRowDash,
        RowKeyword,
        SheetOpen,
        SheetName,
        SheetNumberStart,
        SheetNumber,
    };
    // What the part before "-" was.
    enum class First { Cell, ColKeyword, RowKeyword };

    // Positions in messages count from 1 within the trimmed text, not within the text the caller
    // passed.
    int Position() const { return int(m_index) + 1; }

    [[noreturn]] void Unexpected(QChar C) const { Fail(Tr(sSymbolUnexpected).arg(C).arg(Position())); }
    // A semicolon in this place is reported in words, because the user may not have typed it:
    // ParseMap adds one at the end.
    [[noreturn]] void LetterExpected(QChar C) const
    {
        Fail(Tr(sLetterExpected).arg(C == QLatin1Char(';') ? QStringLiteral("end of range") : QString(C)).arg(Position()));
    }

    // The digits of the token as a number, saturating so that a long run stays out of range.
    int Number() const
    {
        // The sum is made in 64 bits and capped after each digit, so the product cannot overflow:
        // the largest intermediate value is INT_MAX * 10 + 9.
        qint64 n = 0;
        for (const QChar c : m_token)
            n = std::min<qint64>(n * 10 + (c.unicode() - u'0'), INT_MAX);
        return int(n);
    }
    static int CheckedColumn(int Col)
    {
        // The limits are shown as letters, the way the user writes columns, while the offending
        // column is shown as a number.
        if (Col < 1 || Col > kMaxCols)
            Fail(Tr(sColumnOutOfRange).arg(Col).arg(ColumnLetters(1), ColumnLetters(kMaxCols)));
        return Col;
    }
    int CheckedRow() const
    {
        const int row = Number();
        if (row < 1 || row > kMaxRows)
            Fail(Tr(sRowOutOfRange).arg(row).arg(1).arg(kMaxRows));
        return row;
    }

    void Complete()
    {
        // Adding the range also updates it, which may load the workbook and throw for a missing
        // sheet, row or column. The move leaves m_range null, and that makes Start create a fresh
        // range for the next one.
        m_row.Add(std::move(m_range));
        m_prefixed = false;
        m_token.clear();
        m_state = State::Start;
    }

    // The character that ends one token is often the first of the next, as the "7" in "B7", so the
    // new token starts with it instead of empty.
    void Begin(QChar C, State Next)
    {
        m_token = QString(C);
        m_state = Next;
    }

    // The keyword after "C-" (a whole column) or "R-" (a whole row): its letters, then at ";" the
    // range in its direction.
    void WholeLineKeyword(QChar C, bool RowLine)
    {
        if (C >= QLatin1Char('A') && C <= QLatin1Char('Z')) {
            m_token += C;
            return;
        }
        if (C != QLatin1Char(';'))
            Unexpected(C);
        const Keyword k = KeywordOf(m_token);
        const Keyword start = RowLine ? Keyword::RowStart : Keyword::ColStart;
        const Keyword finish = RowLine ? Keyword::RowFinish : Keyword::ColFinish;
        // The keyword must match the kind of line: "A-ROWFINISH" and "5-COLFINISH" both fail here.
        if (k != start && k != finish)
            Fail(Tr(sExpectFound).arg(Tr(RowLine ? kRowKeyword : kColKeyword), m_token));
        // Only the fixed coordinate is copied to the second end. The other bounds stay open, and
        // Update fills them in from the workbook.
        if (RowLine)
            m_range->Row2 = m_range->Row1;
        else
            m_range->Col2 = m_range->Col1;
        // The keyword names where the line ends: "A-COLFINISH" runs downwards and ascends,
        // "A-COLSTART" runs upwards and descends.
        m_range->Direction = k == start ? mrdDescending : mrdAscending;
        Complete();
    }

    void Step(QChar C)
    {
        // SheetOpen counts as part of the name, because the first character of the name is read in
        // that state. Inside a name the symbol check below is skipped too, so spaces and other
        // signs are accepted there but nowhere else between the ends of the text.
        const bool inName = m_state == State::SheetOpen || m_state == State::SheetName;
        // Letters and keywords are read in any case; a sheet's name keeps the one it was written in
        // (it is found ignoring case).
        if (!inName)
            C = C.toUpper();
        const bool letter = C >= QLatin1Char('A') && C <= QLatin1Char('Z');
        const bool digit = C >= QLatin1Char('0') && C <= QLatin1Char('9');
        if (!inName && !letter && !digit && !QStringLiteral(";-[]:").contains(C))
            Fail(Tr(sSymbolUnknown).arg(C).arg(Position()));
        const bool end = C == QLatin1Char(';');
        const bool dash = C == QLatin1Char('-');

        switch (m_state) {
        case State::Start:
            // The range is kept when Start is entered again after a sheet prefix, so the sheet
            // just stored stays with the cells that follow. A second prefix for the same range is
            // refused below.
            if (!m_range)
                m_range = std::make_unique<TMapRange>(&m_row);
            if (letter)
                Begin(C, State::ColLetters);
            else if (digit)
                Begin(C, State::RowDigits);
            else if (C == QLatin1Char('[') && !m_prefixed)
                m_state = State::SheetOpen;
            else if (end)
                Fail(Tr(sUnexpectedEnd));
            else
                Unexpected(C);
            return;

        case State::ColLetters:
            if (letter) {
                m_token += C;
            } else if (digit) {
                // The first digit closes the column letters, so the column is checked here, before
                // any row is read.
                m_range->Col1 = CheckedColumn(ColumnNumber(m_token));
                Begin(C, State::FirstRow);
            } else if (dash) {
                const int col = ColumnNumber(m_token);
                // A column is tried first; only a word that is no column within the limit is
                // looked up as a keyword. "A-" therefore begins a whole column, "COLSTART-" an
                // open beginning.
                if (col >= 1 && col <= kMaxCols) {
                    m_range->Col1 = col;
                    m_token.clear();
                    m_state = State::AfterWholeColumn;
                    return;
                }
                const Keyword k = KeywordOf(m_token);
                if (k == Keyword::None)
                    Fail(Tr(sExpectFound).arg(Tr(kAnyKeyword), m_token));
                // On this side of the dash the keyword is where the range begins, so a start
                // keyword ascends, the reverse of the rule after the dash.
                m_range->Direction = IsStart(k) ? mrdAscending : mrdDescending;
                m_first = IsRowKeyword(k) ? First::RowKeyword : First::ColKeyword;
                m_token.clear();
                m_state = State::AfterDash;
            } else {
                Unexpected(C);
            }
            return;

        case State::FirstRow:
            if (digit) {
                m_token += C;
            } else if (end) {
                // A lone cell has both ends on itself, which is how Normalize recognises it as a
                // cell.
                m_range->Row1 = m_range->Row2 = CheckedRow();
                m_range->Col2 = m_range->Col1;
                Complete();
            } else if (dash) {
                m_range->Row1 = CheckedRow();
                m_first = First::Cell;
                m_token.clear();
                m_state = State::AfterDash;
            } else {
                Unexpected(C);
            }
            return;

        case State::AfterDash:
            // Both a cell and a keyword begin with a letter, so anything else is wrong here;
            // SecondLetters decides later which of the two it was.
            if (!letter)
                LetterExpected(C);
            Begin(C, State::SecondLetters);
            return;

        case State::SecondLetters:
            if (letter) {
                m_token += C;
            } else if (digit) {
                m_range->Col2 = CheckedColumn(ColumnNumber(m_token));
                Begin(C, State::SecondRow);
            } else if (end) {
                const Keyword k = KeywordOf(m_token);
                if (k == Keyword::None)
                    Fail(Tr(sExpectFound).arg(Tr(kAnyKeyword), m_token));
                // A keyword on each side names no range.
                if (m_first != First::Cell)
                    Unexpected(C);
                // The cell before the dash fixes the line and the keyword opens the far end:
                // "B7-ROWFINISH" stays in row 7 from column B on, "B7-COLFINISH" stays in column B
                // from row 7 down.
                if (IsRowKeyword(k))
                    m_range->Row2 = m_range->Row1;
                else
                    m_range->Col2 = m_range->Col1;
                m_range->Direction = IsStart(k) ? mrdDescending : mrdAscending;
                Complete();
            } else {
                Unexpected(C);
            }
            return;

        case State::SecondRow:
            if (digit) {
                m_token += C;
            } else if (end) {
                TMapRange &r = *m_range;
                r.Row2 = CheckedRow();
                // With a keyword before the dash, the line comes from the second cell:
                // "COLSTART-B9" takes column B for both ends and leaves Row1 open. The direction
                // was already set by the keyword.
                if (m_first == First::ColKeyword) {
                    r.Col1 = r.Col2;
                } else if (m_first == First::RowKeyword) {
                    r.Row1 = r.Row2;
                } else {
                    // A range is one cell wide or one cell high. "A1-B2" would be a block, with no
                    // single order in which to number its cells.
                    if (r.Col1 != r.Col2 && r.Row1 != r.Row2)
                        Fail(Tr(sRangeFail).arg(CellText(r.Col1, r.Row1) + QLatin1Char('-') + CellText(r.Col2, r.Row2)));
                    // At least one coordinate is equal at this point, so the other one decides:
                    // "A1-A9" ascends, "C4-A4" descends, and "A1-A1" is a cell.
                    const bool after = r.Col2 > r.Col1 || (r.Col2 == r.Col1 && r.Row2 > r.Row1);
                    const bool same = r.Col2 == r.Col1 && r.Row2 == r.Row1;
                    r.Direction = same ? mrdCell : after ? mrdAscending : mrdDescending;
                }
                Complete();
            } else {
                Unexpected(C);
            }
            return;

        case State::AfterWholeColumn:
        case State::AfterRowDash:
            if (!letter)
                LetterExpected(C);
            Begin(C, m_state == State::AfterRowDash ? State::RowKeyword : State::WholeColumnKeyword);
            return;

        case State::WholeColumnKeyword:
            WholeLineKeyword(C, false);
            return;

        case State::RowDigits:
            if (digit) {
                m_token += C;
            } else if (dash) {
                m_range->Row1 = CheckedRow();
                m_token.clear();
                m_state = State::AfterRowDash;
            } else {
                Unexpected(C);
            }
            return;

        case State::RowKeyword:
            WholeLineKeyword(C, true);
            return;

        case State::SheetOpen:
            if (C == QLatin1Char(':')) {
                m_state = State::SheetNumberStart;
                return;
            }
            if (C == QLatin1Char(']')) // a name of no characters
                Unexpected(C);
            // The character just read is the first of the name, so it falls through to be tested
            // and stored by the same rules as the rest.
            m_token.clear();
            m_state = State::SheetName;
            [[fallthrough]];
        case State::SheetName:
            if (C == QLatin1Char(']')) {
                m_range->SheetName = m_token;
                m_range->SheetIDType = msiName;
                m_prefixed = true;
                m_token.clear();
                m_state = State::Start;
            } else if (QStringLiteral(":\\/?*[").contains(C)) {
                Fail(Tr(sIllegalSheetChar).arg(C).arg(Position()));
            } else {
                m_token += C;
            }
            return;

        case State::SheetNumberStart:
            if (!digit)
                Unexpected(C);
            Begin(C, State::SheetNumber);
            return;

        case State::SheetNumber:
            if (digit) {
                m_token += C;
            } else if (C == QLatin1Char(']')) {
                // Only the lower limit is checked here. The upper one depends on the workbook and
                // is checked by WorkSheet when the completed range is updated.
                const int number = Number();
                if (number < 1)
                    Fail(Tr(sSheetNumberNotFound).arg(number));
                m_range->SheetNumber = number;
                m_range->SheetIDType = msiNumber;
                m_prefixed = true;
                m_token.clear();
                m_state = State::Start;
            } else {
                Unexpected(C);
            }
            return;
        }
    }

    // Held by reference, so the text must outlive the parser; the local copy in ParseMap does.
    const QString &m_text;
    TMapRow &m_row;
    qsizetype m_index = 0;
    State m_state = State::Start;
    // Set when the dash after a cell or a keyword is read, and used at the semicolon to tell which
    // bounds the second part has to supply.
    First m_first = First::Cell;
    QString m_token;
    std::unique_ptr<TMapRange> m_range;
    // The pending range began with a sheet prefix.
    bool m_prefixed = false;
};
} // namespace

// Appends to MapRow without clearing it, and the result is always true, since errors are thrown.
// Blank text adds nothing. Ranges completed before an error remain in the row.
bool ParseMap(const QString &Text, TMapRow &MapRow)
{
    QString text = Text.trimmed();
    if (text.isEmpty())
        return true;
    if (!text.endsWith(QLatin1Char(';')))
        text += QLatin1Char(';');
    MapParser(text, MapRow).Run();
    return true;
}

// ---- TMapRange ------------------------------------------------------------------------------

TxlsFile *TMapRange::XLSFile() const
{
    return m_owner ? m_owner->XLSFile() : nullptr;
}

// Looks the sheet up anew on each call. Raise chooses between an exception and null for a named or
// numbered sheet that is missing; a range without a prefix uses the first sheet and gives null for
// an empty workbook. Null also means that the range has no file.
TxlsWorkSheet *TMapRange::WorkSheet(bool Raise) const
{
    TxlsFile *file = XLSFile();
    if (!file)
        return nullptr;
    const TxlsWorkbook &workbook = *file->Workbook();
    switch (SheetIDType) {
    case msiName: {
        const int index = SheetIndexByName(workbook, SheetName);
        if (index >= 0)
            return workbook.WorkSheets(index);
        if (Raise)
            Fail(Tr(sSheetNameNotFound).arg(SheetName));
        return nullptr;
    }
    case msiNumber:
        if (SheetNumber >= 1 && SheetNumber <= workbook.WorkSheetCount())
            return workbook.WorkSheets(SheetNumber - 1);
        if (Raise)
            Fail(Tr(sSheetNumberNotFound).arg(SheetNumber));
        return nullptr;
    default:
        return workbook.WorkSheetCount() > 0 ? workbook.WorkSheets(0) : nullptr;
    }
}

// Turns open bounds into real ones. The first Normalize is needed to know whether rows or columns
// are open; without a file the work stops there and the bounds stay open.
void TMapRange::Update()
{
    Normalize();
    TxlsFile *file = XLSFile();
    if (!file)
        return;
    // The file is loaded on first need, so parsing a map with an attached file can read the whole
    // workbook.
    if (!file->Loaded())
        file->Load();
    TxlsWorkSheet *sheet = WorkSheet(true);
    // The range names its sheet as the workbook does, whatever case it was written in.
    if (sheet && SheetIDType == msiName)
        SheetName = sheet->SheetName();
    const bool descending = Direction == mrdDescending;
    const QString sheetName = sheet ? sheet->SheetName() : SheetName;
    // The first and last column of a row, or row of a column, counted from 1.
    if (RangeType == mrtRow && (Col1 == 0 || Col2 == 0)) {
        if (!sheet || Row1 > sheet->RowCount() || sheet->Rows(Row1 - 1).Count() == 0)
            Fail(Tr(sRowNotFound).arg(Row1).arg(sheetName));
        // MinIndex and MaxIndex count from 0, the bounds from 1. In a row whose cells span indexes
        // 2 to 8, an ascending range gets columns 3 to 9 and a descending one 9 to 3. A bound
        // given in the map is left alone.
        const TxlsRow &row = sheet->Rows(Row1 - 1);
        if (Col1 == 0)
            Col1 = (descending ? row.MaxIndex : row.MinIndex) + 1;
        if (Col2 == 0)
            Col2 = (descending ? row.MinIndex : row.MaxIndex) + 1;
    } else if (RangeType == mrtColumn && (Row1 == 0 || Row2 == 0)) {
        if (!sheet || Col1 > sheet->ColCount() || sheet->Cols(Col1 - 1).Count() == 0)
            Fail(Tr(sColNotFound).arg(Col1).arg(sheetName));
        const TxlsCol &col = sheet->Cols(Col1 - 1);
        if (Row1 == 0)
            Row1 = (descending ? col.MaxIndex : col.MinIndex) + 1;
        if (Row2 == 0)
            Row2 = (descending ? col.MinIndex : col.MaxIndex) + 1;
    }
    // Filling the bounds can change the type as well as the count: a whole column with a single
    // cell at row 4 gets 4 for both rows and becomes a cell.
    Normalize();
}

void TMapRange::Normalize()
{
    // The order of the tests matters: a cell also has equal columns and equal rows, so it must be
    // caught first. Bounds that fit no case leave the type undefined, with a count of 0.
    if (Row1 > 0 && Col1 > 0 && Row2 > 0 && Col2 > 0 && Col1 == Col2 && Row1 == Row2)
        RangeType = mrtCell;
    else if (Col1 == Col2 && Col1 >= 1)
        RangeType = mrtColumn;
    else if (Row1 == Row2 && Row1 >= 1)
        RangeType = mrtRow;
    else
        RangeType = mrtUndefined;

    const int skipRows = m_owner ? m_owner->SkipFirstRows() : 0;
    const int skipCols = m_owner ? m_owner->SkipFirstCols() : 0;
    switch (RangeType) {
    case mrtColumn:
        // A column inside the skipped columns has no cells at all; otherwise only its skipped rows
        // are taken off. Rows follow the mirrored rule below.
        Count = Col1 <= skipCols ? 0 : BoundsCount(Row1, Row2, skipRows, Direction);
        break;
    case mrtRow:
        Count = Row1 <= skipRows ? 0 : BoundsCount(Col1, Col2, skipCols, Direction);
        break;
    case mrtCell:
        Count = Row1 > skipRows && Col1 > skipCols ? 1 : 0;
        break;
    default:
        Count = 0;
    }
}

// Relies on RangeType, so Normalize must have run after the last change of bounds. Open or equal
// bounds of a column or row say nothing about order, and the direction is kept.
void TMapRange::SetDirectionFromBounds()
{
    const auto direction = [this](int B1, int B2) {
        if (B1 > 0 && B2 > 0 && B1 != B2)
            Direction = B1 < B2 ? mrdAscending : mrdDescending;
    };
    if (RangeType == mrtColumn)
        direction(Row1, Row2);
    else if (RangeType == mrtRow)
        direction(Col1, Col2);
    else if (RangeType == mrtCell)
        Direction = mrdCell;
}

// Writes the notation that the parser reads back, with the closing semicolon, so that the texts of
// several ranges can simply be joined. An undefined range gives an empty text and so drops out.
QString TMapRange::AsString() const
{
    const bool descending = Direction == mrdDescending;
    QString text;
    switch (RangeType) {
    case mrtCell:
        text = CellText(Col1, Row1);
        break;
    case mrtColumn: {
        const QString letters = ColumnLetters(Col1);
        const QString toEnd = descending ? QStringLiteral("COLSTART") : QStringLiteral("COLFINISH");
        // Keywords stand for bounds that are still open. After Update both bounds are fixed, so
        // "A-COLFINISH" may come back as "A3-A9;".
        if (Row1 > 0 && Row2 > 0)
            text = CellText(Col1, Row1) + QLatin1Char('-') + CellText(Col2, Row2);
        else if (Row2 > 0)
            text = (descending ? QStringLiteral("COLFINISH-") : QStringLiteral("COLSTART-")) + CellText(Col2, Row2);
        else
            text = (Row1 > 0 ? CellText(Col1, Row1) : letters) + QLatin1Char('-') + toEnd;
        break;
    }
    case mrtRow: {
        const QString toEnd = descending ? QStringLiteral("ROWSTART") : QStringLiteral("ROWFINISH");
        if (Col1 > 0 && Col2 > 0)
            text = CellText(Col1, Row1) + QLatin1Char('-') + CellText(Col2, Row2);
        else if (Col2 > 0)
            text = (descending ? QStringLiteral("ROWFINISH-") : QStringLiteral("ROWSTART-")) + CellText(Col2, Row2);
        else
            text = (Col1 > 0 ? CellText(Col1, Row1) : QString::number(Row1)) + QLatin1Char('-') + toEnd;
        break;
    }
    default:
        return QString();
    }
    if (SheetIDType == msiName)
        text.prepend(QLatin1Char('[') + SheetName + QLatin1Char(']'));
    else if (SheetIDType == msiNumber)
        text.prepend(QStringLiteral("[:%1]").arg(SheetNumber));
    return text + QLatin1Char(';');
}

bool TMapRange::ContainsCell(const QString &Name, int Number, int Row, int Col) const
{
    if (SheetIDType == msiNumber && SheetNumber != Number)
        return false;
    if (SheetIDType == msiName && SheetName.compare(Name, Qt::CaseInsensitive) != 0)
        return false;
    switch (RangeType) {
    case mrtColumn:
        return Col == Col1 && InBounds(Row, Row1, Row2, Direction);
    case mrtRow:
        return Row == Row1 && InBounds(Col, Col1, Col2, Direction);
    case mrtCell:
        return Row == Row1 && Col == Col1;
    default:
        return false;
    }
}

// ---- TMapRow --------------------------------------------------------------------------------

TMapRow::TMapRow(TMapRowList *MapRowList) : m_mapRowList(MapRowList) {}

TMapRow::~TMapRow() = default;

// A row in a list takes the file of the list; its own pointer serves only a row that stands alone.
TxlsFile *TMapRow::XLSFile() const
{
    return m_mapRowList ? m_mapRowList->XLSFile() : m_xlsFile;
}

int TMapRow::SkipFirstRows() const
{
    return m_mapRowList ? m_mapRowList->SkipFirstRows : 0;
}

int TMapRow::SkipFirstCols() const
{
    return m_mapRowList ? m_mapRowList->SkipFirstCols : 0;
}

// The row owns the range, and the returned pointer is valid until the row is cleared or destroyed.
// The update must come before the sum, because it is what sets the range's Count.
TMapRange *TMapRow::Add(std::unique_ptr<TMapRange> Range)
{
    TMapRange *range = Range.get();
    m_ranges.push_back(std::move(Range));
    range->Update();
    m_count += range->Count;
    return range;
}

void TMapRow::Clear()
{
    m_ranges.clear();
    m_count = 0;
}

// Sums the counts stored in the ranges. After a change of bounds or skip settings, each range has
// to be normalized before this gives the new total.
void TMapRow::CalcCount()
{
    m_count = 0;
    for (const auto &range : m_ranges)
        m_count += range->Count;
}

QString TMapRow::AsString() const
{
    QString text;
    for (const auto &range : m_ranges)
        text += range->AsString();
    return text;
}

void TMapRow::SetAsString(const QString &Value)
{
    Clear();
    ParseMap(Value, *this);
}

QString TMapRow::GetCellValue(int N) const
{
    return WithCell(N, QString(), [](const TbiffCell &Cell) { return Cell.AsString(); });
}

// The text is emptied first, so a missing cell cannot leave the value of an earlier call behind.
TbiffCell::TValueForm TMapRow::GetCellValue(int N, QString &Text) const
{
    Text.clear();
    return WithCell(N, TbiffCell::TValueForm::None, [&Text](const TbiffCell &Cell) { return Cell.ExactValue(Text); });
}

template <typename R, typename F> R TMapRow::WithCell(int N, R Default, F &&Use) const
{
    // N counts from 1 through all ranges in their order, skipped cells left out. An N outside that
    // run gives the default.
    if (!XLSFile() || N < 1 || N > m_count)
        return Default;
    const int skipRows = SkipFirstRows();
    const int skipCols = SkipFirstCols();
    for (const auto &range : m_ranges) {
        // Whole ranges are passed over by their counts: in "A1-A3;C5;" the fourth cell leaves N =
        // 1 for the second range, which is C5.
        if (N > range->Count) {
            N -= range->Count;
            continue;
        }
        TxlsWorkSheet *sheet = range->WorkSheet(false);
        if (!sheet)
            return Default;
        // An ascending range meets the skipped cells first and must start after them: rows 1 to 10
        // with 2 skipped give row 3 for N = 1. A descending range meets them last, where its Count
        // has already cut them off, so it needs no shift.
        const bool descending = range->Direction == mrdDescending;
        int row = range->Row1;
        int col = range->Col1;
        if (range->RangeType == mrtColumn)
            row = descending ? range->Row1 - N + 1 : std::max(range->Row1, skipRows + 1) + N - 1;
        else if (range->RangeType == mrtRow)
            col = descending ? range->Col1 - N + 1 : std::max(range->Col1, skipCols + 1) + N - 1;
        if (row < 1 || row > kMaxRows || col < 1 || col > kMaxCols)
            return Default;
        // Read in place: an import reads every cell once, and keeps no record of it.
        const TxlsCellSlot *slot = sheet->FindSlot(row - 1, col - 1);
        // An empty cell still takes up its number and gives the default, which keeps the following
        // cells in step with those of other fields.
        return slot ? R(sheet->ReadCell(row - 1, *slot, Use)) : Default;
    }
    return Default;
}

// ---- TMapRowList ----------------------------------------------------------------------------

TMapRowList::~TMapRowList() = default;

// The list owns the row. MinIndex and MaxIndex are not touched here, so CalcMinMax has to run once
// the rows are complete.
TMapRow *TMapRowList::Add(std::unique_ptr<TMapRow> Row)
{
    m_rows.push_back(std::move(Row));
    return m_rows.back().get();
}

void TMapRowList::Clear()
{
    m_rows.clear();
    MaxIndex = MinIndex = -1;
}

// Finds the rows with the fewest and the most cells. Strict comparison keeps the first of equals:
// counts 5, 2, 5 give MaxIndex 0 and MinIndex 1. An empty list leaves both at -1.
void TMapRowList::CalcMinMax()
{
    MaxIndex = MinIndex = -1;
    for (int i = 0; i < Count(); ++i) {
        const int count = Items(i)->Count();
        if (MinIndex < 0 || count < Items(MinIndex)->Count())
            MinIndex = i;
        if (MaxIndex < 0 || count > Items(MaxIndex)->Count())
            MaxIndex = i;
    }
}

// ---- the wizard's range edits ---------------------------------------------------------------

bool MapContainsCell(const TMapRow &MapRow, const QString &SheetName, int SheetNumber, int Row, int Col)
{
    for (int i = 0; i < MapRow.RangeCount(); ++i)
        if (MapRow.Items(i)->ContainsCell(SheetName, SheetNumber, Row, Col))
            return true;
    return false;
}

// Each side is tested against the whole map, so a neighbour counts even when it belongs to another
// range.
int MapNeighbours(const TMapRow &MapRow, const QString &SheetName, int SheetNumber, int Row, int Col)
{
    int flags = 0;
    if (MapContainsCell(MapRow, SheetName, SheetNumber, Row, Col - 1))
        flags |= mnLeft;
    if (MapContainsCell(MapRow, SheetName, SheetNumber, Row, Col + 1))
        flags |= mnRight;
    if (MapContainsCell(MapRow, SheetName, SheetNumber, Row - 1, Col))
        flags |= mnAbove;
    if (MapContainsCell(MapRow, SheetName, SheetNumber, Row + 1, Col))
        flags |= mnBelow;
    return flags;
}

// Rebuilds the map as text and parses it again, so the new ranges get their types and counts in
// the usual way. The cell is taken out of every range that holds it, and a range that is just this
// cell disappears.
void MapExcludeCell(TMapRow &MapRow, const QString &SheetName, int SheetNumber, int Row, int Col)
{
    QString text;
    for (int i = 0; i < MapRow.RangeCount(); ++i) {
        const TMapRange &range = *MapRow.Items(i);
        if (!range.ContainsCell(SheetName, SheetNumber, Row, Col)) {
            text += range.AsString();
            continue;
        }
        if (range.RangeType == mrtCell)
            continue;
        // A free-standing copy, moved or split around the cell along the range's run.
        TMapRange rest;
        rest.Direction = range.Direction;
        rest.SheetIDType = range.SheetIDType;
        rest.SheetNumber = range.SheetNumber;
        rest.SheetName = range.SheetName;
        rest.Row1 = range.Row1;
        rest.Col1 = range.Col1;
        rest.Row2 = range.Row2;
        rest.Col2 = range.Col2;
        const bool column = range.RangeType == mrtColumn;
        // References to the bounds along the run let one piece of code serve both columns and
        // rows.
        int &first = column ? rest.Row1 : rest.Col1;
        int &last = column ? rest.Row2 : rest.Col2;
        const int at = column ? Row : Col;
        // One step along the range's own direction, so that first and last keep their meaning in a
        // descending range as well.
        const int step = range.Direction == mrdDescending ? -1 : 1;
        // A bound moved off the sheet leaves no cell on that side (0 would read as an open end).
        const int limit = column ? kMaxRows : kMaxCols;
        const auto onSheet = [limit](int Bound) { return Bound >= 1 && Bound <= limit; };
        if (at == first) {
            first += step;
            if (!onSheet(first))
                continue;
        } else if (at == last) {
            last -= step;
            if (!onSheet(last))
                continue;
        } else {
            // The cell lies inside: A1-A9 without row 4 becomes A1-A3 and A5-A9, and the
            // descending A9-A1 becomes A9-A5 and A3-A1. An open bound is 0 and matches no cell, so
            // such a range is split here too and keeps its open ends.
            TMapRange head = rest;
            (column ? head.Row2 : head.Col2) = at - step;
            if (onSheet(at - step)) {
                head.Normalize();
                text += head.AsString();
            }
            first = at + step;
            if (!onSheet(first))
                continue;
        }
        // AsString goes by RangeType, which the copy has not been given yet. A shortened range may
        // also have become a cell: A1-A2 without row 1 is written as "A2;".
        rest.Normalize();
        text += rest.AsString();
    }
    // Done only after the loop, because it destroys the ranges that the loop reads.
    MapRow.SetAsString(text);
}

} // namespace XLSFile
