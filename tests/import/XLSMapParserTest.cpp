// The XLS import map: map texts and their messages, every range form and its text, resolution of
// open ends against a workbook, the cells a field supplies with skips, and the wizard's edits.
#include "import/XLSMapParser.h"
#include "tests/import/XlsFixtures.h"

#include <gtest/gtest.h>

using namespace XLSFile;
using namespace tidewell::test::xls;

namespace {

// The map text a text parses to, or the message it raises.
QString Parsed(const QString &text, TMapRow &row)
{
    // The row is emptied first, so whatever it holds afterwards comes from this text alone, even
    // when the parse stops halfway.
    row.Clear();
    try {
        ParseMap(text, row);
    } catch (const Exception &e) {
        // The "! " prefix keeps a message apart from map text, so one string comparison covers
        // both outcomes. The row keeps the ranges stored before the fault, and a caller that
        // passed its own row can look at them.
        return QStringLiteral("! ") + e.Message();
    }
    return row.AsString();
}

// For callers that need the text or message but not the row. This row belongs to no list, so
// sheets and open ends are not looked up in a workbook.
QString Parsed(const QString &text)
{
    TMapRow row;
    return Parsed(text, row);
}

// The texts of cells 1 .. Count of a map row, then one past the end.
QStringList Values(const TMapRow &row)
{
    QStringList values;
    // The loop runs to Count() + 1 on purpose: the extra read checks that a number past the end
    // gives an empty text. A field without cells therefore yields one empty entry, not an empty
    // list.
    for (int n = 1; n <= row.Count() + 1; ++n)
        values << row.GetCellValue(n);
    return values;
}

// A workbook: sheet "Data" with A1:A9 holding "a1" .. "a9", B1:E1 holding "b1" .. "e1" (so row 1
// holds cells in A to E, and column A in rows 1 to 9) and numbers in C3 and D3; sheet "Other"
// with 42 in A1; sheet "Row" with cells in B1 and E1.
class MapOnWorkbook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Book book;
        QByteArray data;
        // Rows and columns are zero-based here, while map texts count from 1. The string list
        // starts empty, so row r can use r as its string index: r = 3 is cell A4 with the string
        // "a4".
        for (int r = 0; r < 9; ++r) {
            book.strings << QStringLiteral("a%1").arg(r + 1);
            data += LabelSst(r, 0, 0, quint32(r));
        }
        // c starts at 1 because A1 was written above. Each cell refers to the string just
        // appended: for c = 1 that is "b1" at index 9, in column B.
        for (int c = 1; c <= 4; ++c) {
            book.strings << QString(QChar(u'a' + c)) + QLatin1Char('1');
            data += LabelSst(0, c, 0, quint32(book.strings.size() - 1));
        }
        // Zero-based again: row 2 with columns 2 and 3 is C3 and D3, which hold 3 and 4.
        data += Number(2, 2, 0, 3) + Number(2, 3, 0, 4);
        // The order of the sheets matters, since maps also address them by number: "[:2]" is
        // "Other", and "[:4]" has to stay missing for the test that expects its message.
        book.sheets = {{QStringLiteral("Data"), data},
                       {QStringLiteral("Other"), Number(0, 0, 0, 42)},
                       {QStringLiteral("Row"), Number(0, 1, 0, 2) + Number(0, 4, 0, 5)}};
        file = loader.Stream(book.Stream());
        list = std::make_unique<TMapRowList>(file.get());
    }

    // A map row of the list, with the text parsed (Count as the import computes it).
    TMapRow &Row(const QString &text)
    {
        // Each call destroys the row of the call before, so a reference kept from an earlier call
        // is no longer valid.
        row = std::make_unique<TMapRow>(list.get());
        ParseMap(text, *row);
        row->CalcCount();
        return *row;
    }
    QString Failure(const QString &text)
    {
        // The result is the resolved map text when nothing is wrong, and a message only on a
        // fault. Tying the row to the list lets ParseMap find sheets and fill open ends; with a
        // free row "C-COLFINISH" would come back still open.
        TMapRow r(list.get());
        return Parsed(text, r);
    }

    // Members are destroyed in reverse order: the row goes first, then the list, then the
    // workbook, so an object is gone before the one it was built on.
    Loader loader;
    std::unique_ptr<TxlsFile> file;
    std::unique_ptr<TMapRowList> list;
    std::unique_ptr<TMapRow> row;
};

} // namespace

// ---- texts ----------------------------------------------------------------------------------

TEST(MapText, MessagesNameTheFaultAndItsPosition)
{
    // Positions count from 1. A missing last ";" is treated as present: COLSTART-COLFINISH has 18
    // characters, so the fault is a ";" at position 19. Letters outside a sheet name are reported
    // in upper case, as "[:x]" shows. IW is column 9 * 26 + 23 = 257, one past IV. Row 4294967297
    // is 2^32 + 1 and would turn into row 1 if it wrapped in 32 bits.
    const std::pair<const char *, const char *> cases[] = {
        {"A1-B2", "Range A1-B2 is fail. It must be COL or ROW"},
        {"A1;;B1", "Unexpected end of range"},
        {";", "Unexpected end of range"},
        {"A1 ;", "The   symbol at position 3 is unknown"},
        {"A1.5", "The . symbol at position 3 is unknown"},
        {"A-", "Letter expected but end of range found (position 3)"},
        {"A1-5", "Letter expected but 5 found (position 4)"},
        {"3-", "Letter expected but end of range found (position 3)"},
        {"IW1", "Column 257 is out of range [A..IV]"},
        {"A1-IW1", "Column 257 is out of range [A..IV]"},
        {"A0", "Row 0 is out of range [1..65536]"},
        {"A65537", "Row 65537 is out of range [1..65536]"},
        {"0-ROWFINISH", "Row 0 is out of range [1..65536]"},
        // Long runs saturate instead of wrapping into range.
        {"A4294967297", "Row 2147483647 is out of range [1..65536]"},
        {"AAAAAAAAAAAAAAAAA1", "Column 2147483647 is out of range [A..IV]"},
        {"XYZ-A1", "Expect COLSTART, COLFINISH, ROWSTART or ROWFINISH but XYZ found"},
        {"A1-B", "Expect COLSTART, COLFINISH, ROWSTART or ROWFINISH but B found"},
        {"A-ROWSTART", "Expect COLSTART or COLFINISH but ROWSTART found"},
        {"3-COLSTART", "Expect ROWSTART or ROWFINISH but COLSTART found"},
        {"COLSTART-COLFINISH", "The symbol ; at position 19 is unexpected"},
        {"A1:B2", "The symbol : at position 3 is unexpected"},
        {"A1-B2-C3", "The symbol - at position 6 is unexpected"},
        {"-A1", "The symbol - at position 1 is unexpected"},
        {"5", "The symbol ; at position 2 is unexpected"},
        {"[S][T]A1", "The symbol [ at position 4 is unexpected"},
        {"[]A1", "The symbol ] at position 2 is unexpected"},
        {"[a?b]A1", "Illegal char ? in sheet name at position 3"},
        {"[a:b]A1", "Illegal char : in sheet name at position 3"},
        {"[:x]A1", "The symbol X at position 3 is unexpected"},
        {"[:0]A1", "Sheet number 0 is not found in the source file"},
        {"[S", "Unexpected end of range"},
        {"[S];", "Unexpected end of range"},
    };
    for (const auto &[text, message] : cases)
        EXPECT_EQ(Parsed(QString::fromUtf8(text)), QStringLiteral("! ") + QString::fromUtf8(message)) << text;

    // A fault leaves the ranges before it.
    TMapRow row;
    // C3-D4 changes both column and row, so the third range throws after two were stored. The row
    // is not rolled back.
    EXPECT_EQ(Parsed(QStringLiteral("A1;B2;C3-D4"), row), QStringLiteral("! Range C3-D4 is fail. It must be COL or ROW"));
    EXPECT_EQ(row.AsString(), QStringLiteral("A1;B2;"));
}

TEST(MapText, EveryRangeFormReadsBackFromItsText)
{
    struct Case {
        const char *text;
        quint8 type, direction;
        // 0 stands for a bound the text leaves open: C3-COLFINISH has row2 = 0 but keeps col2 = 3,
        // and C-COLFINISH has 0 for both rows.
        int row1, col1, row2, col2;
    };
    const Case cases[] = {
        {"B2;", mrtCell, mrdCell, 2, 2, 2, 2},
        {"A1-A5;", mrtColumn, mrdAscending, 1, 1, 5, 1},
        {"A5-A1;", mrtColumn, mrdDescending, 5, 1, 1, 1},
        {"A1-E1;", mrtRow, mrdAscending, 1, 1, 1, 5},
        {"E1-A1;", mrtRow, mrdDescending, 1, 5, 1, 1},
        {"C-COLFINISH;", mrtColumn, mrdAscending, 0, 3, 0, 3},
        {"C-COLSTART;", mrtColumn, mrdDescending, 0, 3, 0, 3},
        {"C3-COLFINISH;", mrtColumn, mrdAscending, 3, 3, 0, 3},
        {"C3-COLSTART;", mrtColumn, mrdDescending, 3, 3, 0, 3},
        {"COLSTART-C10;", mrtColumn, mrdAscending, 0, 3, 10, 3},
        {"COLFINISH-C10;", mrtColumn, mrdDescending, 0, 3, 10, 3},
        {"3-ROWFINISH;", mrtRow, mrdAscending, 3, 0, 3, 0},
        {"3-ROWSTART;", mrtRow, mrdDescending, 3, 0, 3, 0},
        {"B3-ROWFINISH;", mrtRow, mrdAscending, 3, 2, 3, 0},
        {"B3-ROWSTART;", mrtRow, mrdDescending, 3, 2, 3, 0},
        {"ROWSTART-E3;", mrtRow, mrdAscending, 3, 0, 3, 5},
        {"ROWFINISH-E3;", mrtRow, mrdDescending, 3, 0, 3, 5},
        {"IV65536;", mrtCell, mrdCell, 65536, 256, 65536, 256},
        {"AA1-AA3;", mrtColumn, mrdAscending, 1, 27, 3, 27},
    };
    for (const Case &c : cases) {
        // Alone, behind a sheet name and behind a sheet number.
        for (const QString &prefix : {QString(), QStringLiteral("[MY SHEET]"), QStringLiteral("[:2]")}) {
            const QString text = prefix + QString::fromLatin1(c.text);
            TMapRow row;
            // These two checks end the test on failure, because Items(0) below needs a range to
            // exist.
            ASSERT_EQ(Parsed(text, row), text);
            ASSERT_EQ(row.RangeCount(), 1) << text.toStdString();
            const TMapRange &r = *row.Items(0);
            EXPECT_EQ(r.RangeType, c.type) << text.toStdString();
            EXPECT_EQ(r.Direction, c.direction) << text.toStdString();
            EXPECT_EQ(std::tuple(r.Row1, r.Col1, r.Row2, r.Col2), std::tuple(c.row1, c.col1, c.row2, c.col2)) << text.toStdString();
            // "[:" is tested before the name case, since a sheet number opens with the same
            // bracket as a name.
            EXPECT_EQ(r.SheetIDType, prefix.isEmpty() ? msiNone : prefix.startsWith(QLatin1String("[:")) ? msiNumber : msiName);
        }
    }
    // Written in any case, with blanks around and without the last ";"; a sheet's name keeps the
    // case it was written in.
    EXPECT_EQ(Parsed(QStringLiteral("  a1-a3 ")), QStringLiteral("A1-A3;"));
    EXPECT_EQ(Parsed(QStringLiteral("[Sheet 1]c-colfinish;b2")), QStringLiteral("[Sheet 1]C-COLFINISH;B2;"));
    // ß becomes two letters in upper case, so upper-casing the whole text at once would alter the
    // name and shift everything behind it.
    EXPECT_EQ(Parsed(QStringLiteral("[Straße]a1;[ÉTÉ]b2")), QStringLiteral("[Straße]A1;[ÉTÉ]B2;"));
    EXPECT_EQ(Parsed(QStringLiteral("A1-A1")), QStringLiteral("A1;"));
    EXPECT_EQ(Parsed(QString()), QString());
    TMapRow row;
    // Only the filled row matters here. A closed range gives its count without a workbook and
    // without a call of CalcCount.
    Parsed(QStringLiteral("a1-a3"), row);
    EXPECT_EQ(row.Count(), 3);
}

TEST(MapText, DirectionFromBounds)
{
    TMapRange r;
    r.Col1 = r.Col2 = 2;
    // Row1 lies below Row2 on the sheet, which makes the range descending; rows 9 down to 4 are 9
    // - 4 + 1 = 6 cells.
    r.Row1 = 9;
    r.Row2 = 4;
    r.Normalize();
    r.SetDirectionFromBounds();
    EXPECT_EQ(r.Direction, mrdDescending);
    EXPECT_EQ(r.Count, 6);
    EXPECT_EQ(r.AsString(), QStringLiteral("B9-B4;"));
    // Type and direction are stored fields, so both calls are repeated after a bound changes. With
    // equal ends the column turns into a single cell.
    r.Row2 = 9;
    r.Normalize();
    r.SetDirectionFromBounds();
    EXPECT_EQ(r.RangeType, mrtCell);
    EXPECT_EQ(r.Direction, mrdCell);
    // A range whose bounds were not set stays undefined through Normalize and writes no text at
    // all, not even a ";".
    TMapRange undefined;
    undefined.Normalize();
    EXPECT_EQ(undefined.RangeType, mrtUndefined);
    EXPECT_EQ(undefined.AsString(), QString());
}

// ---- on a workbook --------------------------------------------------------------------------

TEST_F(MapOnWorkbook, OpenEndsResolveFromTheSheet)
{
    // Row 1 of "Data" spans A to E, so B1-ROWFINISH ends at E1 and 1-ROWSTART runs from E1 back to
    // A1. In sheet "Row" the first cell is B1, yet a written A1 stays A1. "Other" has one cell in
    // column A, so both open ends of [:2]A-COLFINISH meet in A1. A row or column without cells has
    // no end to find and is refused.
    const std::pair<const char *, const char *> cases[] = {
        {"B1-ROWFINISH", "B1-E1;"},
        {"ROWSTART-D1", "A1-D1;"},
        {"1-ROWSTART", "E1-A1;"},
        {"C3-ROWFINISH", "C3-D3;"},
        {"ROWSTART-D3", "A3-D3;"},
        // Only the open end is filled.
        {"[Row]A1-ROWFINISH", "[Row]A1-E1;"},
        {"[Row]ROWSTART-E1", "[Row]B1-E1;"},
        {"A-COLFINISH", "A1-A9;"},
        {"A4-COLSTART", "A4-A1;"},
        {"COLFINISH-A4", "A9-A4;"},
        // A name is found ignoring case and then spelt as the workbook spells it.
        {"[data]A2-COLFINISH", "[Data]A2-A9;"},
        {"[OTHER]a1", "[Other]A1;"},
        {"[:2]A-COLFINISH", "[:2]A1;"},
        {"[Nope]B2-B5", "! Sheet with name Nope is not found in the source file"},
        {"[:4]A1", "! Sheet number 4 is not found in the source file"},
        {"12-ROWFINISH", "! Row 12 not found in the sheet Data"},
        {"H-COLFINISH", "! Col 8 not found in the sheet Data"},
        {"[Other]B-COLSTART", "! Col 2 not found in the sheet Other"},
    };
    for (const auto &[text, result] : cases)
        EXPECT_EQ(Failure(QString::fromLatin1(text)), QString::fromLatin1(result)) << text;
    // A closed range needs no cells.
    EXPECT_EQ(Failure(QStringLiteral("H1-H5")), QStringLiteral("H1-H5;"));
}

TEST_F(MapOnWorkbook, CellsOfAFieldWithSkipsAndDirections)
{
    struct Case {
        int skipRows, skipCols;
        const char *map;
        QStringList values; // cells 1 .. Count, then the empty text past the end
    };
    // Skips count rows and columns of the sheet, not cells of the range: with one row skipped,
    // A1-A5 loses its first cell, A5-A1 its last, and A5-A9 nothing. Skipping two columns empties
    // A1-A3, which lies in column A. A12-COLFINISH resolves to an end at row 9, before its start,
    // so it counts no cells and B1 becomes cell 1.
    const Case cases[] = {
        {0, 0, "A1-A3;C1;[Other]A1", {"a1", "a2", "a3", "c1", "42", ""}},
        {1, 0, "A1-A5", {"a2", "a3", "a4", "a5", ""}},
        {1, 0, "A5-A1", {"a5", "a4", "a3", "a2", ""}},
        {1, 0, "A5-A9", {"a5", "a6", "a7", "a8", "a9", ""}},
        {1, 0, "A1", {""}},
        {1, 0, "1-ROWFINISH", {""}},
        {0, 2, "A1-E1", {"c1", "d1", "e1", ""}},
        {0, 2, "E1-A1", {"e1", "d1", "c1", ""}},
        {0, 2, "A1-A3", {""}},
        {3, 0, "A-COLSTART", {"a9", "a8", "a7", "a6", "a5", "a4", ""}},
        // Cells the sheet lacks read as empty texts.
        {0, 0, "A8-A11", {"a8", "a9", "", "", ""}},
        // An open end resolved past the fixed one supplies nothing.
        {0, 0, "A12-COLFINISH;B1", {"b1", ""}},
    };
    for (const Case &c : cases) {
        // The skips have to be in the list before Row is called, because the counts are worked out
        // there.
        list->SkipFirstRows = c.skipRows;
        list->SkipFirstCols = c.skipCols;
        TMapRow &r = Row(QString::fromLatin1(c.map));
        EXPECT_EQ(r.Count(), c.values.size() - 1) << c.map;
        EXPECT_EQ(Values(r), c.values) << c.map << " skips " << c.skipRows << "/" << c.skipCols;
        // Cells are numbered from 1, so 0 reads as an empty text like a number past the end.
        EXPECT_EQ(r.GetCellValue(0), QString());
    }
    // Without a workbook nothing is read.
    TMapRow free;
    ParseMap(QStringLiteral("A1-A3"), free);
    EXPECT_EQ(free.Count(), 3);
    EXPECT_EQ(free.GetCellValue(1), QString());
}

TEST_F(MapOnWorkbook, ListKnowsItsLargestAndSmallestField)
{
    EXPECT_EQ(list->MaxIndex, -1);
    // The counts are 3, 1, 3, 4 and 1, the fourth being three cells of C1-E1 plus one of the other
    // sheet. B1 and D1 tie for the smallest, and the first of them, index 1, is the one reported.
    for (const char *text : {"A1-A3", "B1", "A4-A6", "C1-E1;[Other]A1", "D1"}) {
        auto r = std::make_unique<TMapRow>(list.get());
        ParseMap(QString::fromLatin1(text), *r);
        r->CalcCount();
        list->Add(std::move(r));
    }
    list->CalcMinMax();
    EXPECT_EQ(list->MaxIndex, 3);
    EXPECT_EQ(list->MinIndex, 1);
    // Skipping the first row changes the counts.
    list->SkipFirstRows = 1;
    for (int i = 0; i < list->Count(); ++i) {
        // Setting a row to its own text parses it again, and CalcCount then applies the new skip.
        // The counts become 2, 0, 3, 0 and 0: index 2 is now the largest and index 1 the first of
        // the empty ones.
        list->Items(i)->SetAsString(list->Items(i)->AsString());
        list->Items(i)->CalcCount();
    }
    list->CalcMinMax();
    EXPECT_EQ(list->Items(3)->Count(), 0);
    EXPECT_EQ(list->MaxIndex, 2);
    EXPECT_EQ(list->MinIndex, 1);
}

// ---- the wizard's edits ---------------------------------------------------------------------

TEST(MapEdits, ExcludingACell)
{
    struct Case {
        const char *map;
        const char *sheet;
        int row, col;
        const char *result;
    };
    // Removing a cell from the middle splits the range, and both parts keep its sheet and
    // direction. At an open range only the part that reaches the open end stays open: C3-COLFINISH
    // without row 5 gives C3-C4 and C6-COLFINISH. Nothing is left of C1-COLSTART without row 1,
    // since no row comes before it; the same holds beyond row 65536 and column IV.
    const Case cases[] = {
        {"A1-A5", "", 3, 1, "A1-A2;A4-A5;"},
        {"A1-A5", "", 1, 1, "A2-A5;"},
        {"A1-A5", "", 5, 1, "A1-A4;"},
        {"A5-A1", "", 3, 1, "A5-A4;A2-A1;"},
        {"A5-A1", "", 5, 1, "A4-A1;"},
        {"A1-A2", "", 1, 1, "A2;"},
        {"B2;", "", 2, 2, ""},
        {"B2;C3", "", 2, 2, "C3;"},
        {"A1-E1", "", 1, 3, "A1-B1;D1-E1;"},
        {"E1-A1", "", 1, 5, "D1-A1;"},
        {"[S]A1-A5", "S", 3, 1, "[S]A1-A2;[S]A4-A5;"},
        {"[S]A1-A5", "T", 3, 1, "[S]A1-A5;"},
        {"[:2]B1-B3", "", 2, 2, "[:2]B1-B3;"},
        {"A1-A5", "", 3, 2, "A1-A5;"},
        {"C3-COLFINISH", "", 5, 3, "C3-C4;C6-COLFINISH;"},
        {"C3-COLFINISH", "", 3, 3, "C4-COLFINISH;"},
        {"COLSTART-C10", "", 10, 3, "COLSTART-C9;"},
        // An open range never grows into a whole column.
        {"C1-COLSTART", "", 1, 3, ""},
        {"COLSTART-C10", "", 1, 3, "C2-C10;"},
        {"C-COLFINISH", "", 1, 3, "C2-COLFINISH;"},
        {"C65536-COLFINISH", "", 65536, 3, ""},
        {"IV1-ROWFINISH", "", 1, 256, ""},
    };
    for (const Case &c : cases) {
        TMapRow row;
        ParseMap(QString::fromLatin1(c.map), row);
        // The cell is on sheet number 1 in each case, which is why the range of "[:2]" stays whole
        // although B2 lies in it.
        MapExcludeCell(row, QString::fromLatin1(c.sheet), 1, c.row, c.col);
        EXPECT_EQ(row.AsString(), QString::fromLatin1(c.result)) << c.map << " without row " << c.row << " col " << c.col;
    }
}

TEST(MapEdits, ContainedCellsAndNeighbours)
{
    TMapRow row;
    ParseMap(QStringLiteral("A1-A3;C2;[:2]E1-E9;[X]G5-G1;COLFINISH-H10"), row);
    const QString s = QStringLiteral("x");
    // Any sheet for a range without one, the number or the name (in any case) for the others.
    EXPECT_TRUE(MapContainsCell(row, s, 1, 2, 1));
    // After the sheet's name and number come the row and then the column, so this asks for A4.
    EXPECT_FALSE(MapContainsCell(row, s, 1, 4, 1));
    EXPECT_TRUE(MapContainsCell(row, s, 2, 5, 5));
    EXPECT_FALSE(MapContainsCell(row, s, 1, 5, 5));
    EXPECT_TRUE(MapContainsCell(row, s, 1, 3, 7));
    EXPECT_FALSE(MapContainsCell(row, QStringLiteral("Y"), 1, 3, 7));
    EXPECT_FALSE(MapContainsCell(row, s, 1, 6, 7));
    EXPECT_TRUE(MapContainsCell(row, s, 1, 500, 8)) << "open to the last cell";
    // COLFINISH-H10 runs from the last row up to row 10, so row 500 is inside and row 9 is not.
    EXPECT_FALSE(MapContainsCell(row, s, 1, 9, 8));

    // The flags tell which adjoining cells the map holds, whatever range they come from: A2 has A1
    // and A3 of its own range, while B2 lies between A2 and C2, which belong to two different
    // ranges.
    EXPECT_EQ(MapNeighbours(row, s, 1, 2, 1), mnAbove | mnBelow);
    EXPECT_EQ(MapNeighbours(row, s, 1, 2, 2), mnLeft | mnRight);
    EXPECT_EQ(MapNeighbours(row, s, 2, 1, 5), mnBelow);
    EXPECT_EQ(MapNeighbours(row, s, 1, 20, 20), 0);
}
