// Random map texts through the map parser: a text parses or fails with a message, and what parses
// writes a text that parses back to the same ranges. On a small workbook the ranges resolve and
// give their cells, and taking a cell out leaves a map that parses.
#include "import/XLSMapParser.h"
#include "tests/fuzz/import/FuzzWorkbook.h"

#include <cstdint>
#include <cstdlib>

using namespace XLSFile;

namespace {
bool SameRanges(const TMapRow &A, const TMapRow &B)
{
    if (A.RangeCount() != B.RangeCount())
        return false;
    for (int i = 0; i < A.RangeCount(); ++i) {
        const TMapRange &a = *A.Items(i);
        const TMapRange &b = *B.Items(i);
        if (a.Direction != b.Direction || a.SheetIDType != b.SheetIDType || a.SheetNumber != b.SheetNumber ||
            a.SheetName != b.SheetName || a.Row1 != b.Row1 || a.Col1 != b.Col1 || a.Row2 != b.Row2 || a.Col2 != b.Col2 ||
            a.RangeType != b.RangeType || a.Count != b.Count)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TMapRow row;
    try {
        ParseMap(text, row);
    } catch (const Exception &) {
        return 0;
    }
    const QString written = row.AsString();
    TMapRow again;
    try {
        ParseMap(written, again);
    } catch (const Exception &) {
        std::abort();
    }
    if (again.AsString() != written || !SameRanges(row, again))
        std::abort();

    // Resolved on the workbook, with a skip from the input.
    TMapRowList list(&fuzz::Workbook());
    list.SkipFirstRows = size > 0 ? data[0] % 4 : 0;
    list.SkipFirstCols = size > 1 ? data[1] % 4 : 0;
    TMapRow &resolved = *list.Add(std::make_unique<TMapRow>(&list));
    try {
        ParseMap(text, resolved);
    } catch (const Exception &) {
        return 0;
    }
    resolved.CalcCount();
    for (int n = 0; n <= std::min(resolved.Count() + 1, 200); ++n)
        resolved.GetCellValue(n);

    // Taking a cell out of the free map.
    const int r = size > 2 ? data[2] % 12 : 1;
    const int c = size > 3 ? data[3] % 8 : 1;
    try {
        MapExcludeCell(row, QStringLiteral("S"), 1, r, c);
    } catch (const Exception &) {
        std::abort();
    }
    if (MapContainsCell(row, QStringLiteral("S"), 1, r, c))
        std::abort();
    return 0;
}
