#pragma once

#include "import/XLSFile.h"

#include <QString>
#include <memory>
#include <vector>

// The XLS import map: which worksheet cells feed a destination field, and in which order. A map
// text is a list of ranges, each ended by ";", for example "[Sheet1]A2-COLFINISH;" or
// "B2-B20;D2;":
//   C R                 one cell (C column letters, R row digits)
//   C R-C R             a column or a row between two cells, in either direction
//   C R-COLFINISH       column C from row R to its last cell (COLSTART: back to its first cell)
//   C R-ROWFINISH       row R from column C to its last cell (ROWSTART: back to its first cell)
//   COLSTART-C R        column C from its first cell to row R (COLFINISH: from its last cell back)
//   ROWSTART-C R        row R from its first cell to column C (ROWFINISH: from its last cell back)
//   C-COLFINISH         the whole column C (COLSTART: last to first)
//   R-ROWFINISH         the whole row R (ROWSTART: last to first)
// Any range may start with a sheet: "[" name "]" or "[:" number "]" (counted from 1); without
// one it reads the first worksheet. A field's ranges number their cells 1, 2, 3 ... as the
// import's source rows. Rows and columns here count from 1; 0 is an open end, resolved against
// the sheet when the range joins a map row that has a workbook.
namespace XLSFile {

class TMapRow;
class TMapRowList;

// Direction.
enum : quint8 { mrdAscending = 0, mrdDescending = 1, mrdCell = 2 };
// SheetIDType.
enum : quint8 { msiNone = 0, msiName = 1, msiNumber = 2 };
// RangeType.
enum : quint8 { mrtColumn = 0, mrtRow = 1, mrtCell = 2, mrtUndefined = 3 };
// The flags of MapNeighbours.
enum : int { mnLeft = 1, mnRight = 2, mnAbove = 4, mnBelow = 8 };

class TMapRange
{
public:
    explicit TMapRange(TMapRow *Owner = nullptr) : m_owner(Owner) {}

    // The map row it belongs to (nothing for a free-standing range) and that row's workbook.
    TMapRow *Owner() const { return m_owner; }
    TxlsFile *XLSFile() const;

    quint8 Direction = mrdCell;
    quint8 SheetIDType = msiNone;
    int SheetNumber = 0;
    // Upper case, as the parser stores it.
    QString SheetName;
    int Row1 = 0;
    int Col1 = 0;
    int Row2 = 0;
    int Col2 = 0;
    quint8 RangeType = mrtUndefined;
    // The cells it supplies after the owner list's skipped rows and columns.
    int Count = 0;

    // Normalize; with a workbook (loaded first when it is not yet), open ends resolved from the
    // range's sheet; Normalize again. Raises for a sheet the workbook lacks, and for a row or
    // column with an open end that holds no cell.
    void Update();
    // RangeType and Count from the bounds.
    void Normalize();
    // Direction from the bounds that are set.
    void SetDirectionFromBounds();
    // The map text of the range, ";" included; empty for an undefined range.
    QString AsString() const;
    // Rows and columns counted from 1; a range without a sheet accepts any sheet.
    bool ContainsCell(const QString &SheetName, int SheetNumber, int Row, int Col) const;
    // The worksheet the range reads: by name, by number or the first; nothing without a workbook
    // or when there is no such sheet (Raise: the sheet errors instead).
    TxlsWorkSheet *WorkSheet(bool Raise) const;

private:
    TMapRow *m_owner;
};

// The ranges of one field, owned, numbering their cells 1, 2, 3 ...
class TMapRow
{
public:
    // A row on the list (which it is not yet appended to), or a free-standing one.
    explicit TMapRow(TMapRowList *MapRowList = nullptr);
    ~TMapRow();
    TMapRow(const TMapRow &) = delete;
    TMapRow &operator=(const TMapRow &) = delete;

    TMapRowList *MapRowList() const { return m_mapRowList; }
    // The list's workbook, or the one set on a free-standing row.
    TxlsFile *XLSFile() const;
    void SetXLSFile(TxlsFile *Value) { m_xlsFile = Value; }
    // The list's skips; 0 without a list.
    int SkipFirstRows() const;
    int SkipFirstCols() const;

    int RangeCount() const { return int(m_ranges.size()); }
    TMapRange *Items(int Index) const { return m_ranges.at(size_t(Index)).get(); }
    // Appends the range and resolves it (TMapRange::Update).
    TMapRange *Add(std::unique_ptr<TMapRange> Range);
    void Clear();

    // The sum of the ranges' Count, as CalcCount last made it (Add adds each range's).
    int Count() const { return m_count; }
    void CalcCount();

    // The ranges' texts one after another; writing clears the row and parses the text.
    QString AsString() const;
    void SetAsString(const QString &Value);

    // The text of the N-th cell of the field (from 1); empty without a workbook, for an N
    // outside 1..Count and for a missing cell.
    QString GetCellValue(int N) const;
    // The N-th cell's value as an import takes it (TbiffCell::ExactValue); None where the text
    // above is empty for want of a cell.
    TbiffCell::TValueForm GetCellValue(int N, QString &Text) const;

private:
    // Finds the N-th cell and hands it to Use (nothing when there is none): Use's result, or
    // Default.
    template <typename R, typename F> R WithCell(int N, R Default, F &&Use) const;

    TMapRowList *m_mapRowList;
    TxlsFile *m_xlsFile = nullptr;
    std::vector<std::unique_ptr<TMapRange>> m_ranges;
    int m_count = 0;
};

// The map rows of every field of an import, owned.
class TMapRowList
{
public:
    explicit TMapRowList(TxlsFile *File = nullptr) : m_xlsFile(File) {}
    ~TMapRowList();
    TMapRowList(const TMapRowList &) = delete;
    TMapRowList &operator=(const TMapRowList &) = delete;

    TxlsFile *XLSFile() const { return m_xlsFile; }
    int Count() const { return int(m_rows.size()); }
    TMapRow *Items(int Index) const { return m_rows.at(size_t(Index)).get(); }
    TMapRow *Add(std::unique_ptr<TMapRow> Row);
    void Clear();

    // The positions of the first map rows with the largest and the smallest Count; -1 unset.
    int MaxIndex = -1;
    int MinIndex = -1;
    int SkipFirstCols = 0;
    int SkipFirstRows = 0;
    void CalcMinMax();

private:
    TxlsFile *m_xlsFile;
    std::vector<std::unique_ptr<TMapRow>> m_rows;
};

// Parses a map text into ranges appended to MapRow: true, or an Exception naming what is wrong
// and where (MapRow then holds the ranges before the fault).
bool ParseMap(const QString &Text, TMapRow &MapRow);

// Sheet and cell as TMapRange::ContainsCell takes them.
bool MapContainsCell(const TMapRow &MapRow, const QString &SheetName, int SheetNumber, int Row, int Col);
// Which of the cell's four neighbours the map holds (mnLeft, mnRight, mnAbove, mnBelow).
int MapNeighbours(const TMapRow &MapRow, const QString &SheetName, int SheetNumber, int Row, int Col);
// Takes one cell out of the map: a range that holds it is shortened, split around it or, a
// single cell, dropped.
void MapExcludeCell(TMapRow &MapRow, const QString &SheetName, int SheetNumber, int Row, int Col);

} // namespace XLSFile
