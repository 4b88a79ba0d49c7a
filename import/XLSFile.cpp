// The workbook reader's sections, workbook and file: the globals, the worksheets with their
// row and column indexes and shared formulas, and opening the file.
#include "import/XLSFile.h"
#include "import/XLSFileConsts.h"
#include "platform/cfb/CompoundFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <map>

namespace XLSFile {

using namespace XLSFileConsts;

namespace {
[[noreturn]] void fileInvalid()
{
    // The message is exactly sFileInvalid because TxlsFile::Load compares the text and, on a
    // match, raises the failure again with the file's name in it. A different wording here would
    // reach the user without the name.
    throw ExlsFileError(QString::fromLatin1(sFileInvalid));
}

template <typename T> std::unique_ptr<T> downcast(std::unique_ptr<TbiffRecord> Record)
{
    // The cast is unchecked: the caller must have established the record's class first, as the
    // load loops do by switching on its Id. Ownership passes straight from one unique_ptr to the
    // other.
    return std::unique_ptr<T>(static_cast<T *>(Record.release()));
}

// Shared strings in lookup order: width of the character count, option byte, then text.
bool sstLess(const TxlsString &A, const TxlsString &B)
{
    if (A.LengthBytes != B.LengthBytes)
        return A.LengthBytes < B.LengthBytes;
    // Comparing the flags before the text means text is compared only between strings with equal
    // flags, so A's width can choose the field for both. SortSST and FindOrAddString must share
    // this order, or the binary search would miss entries.
    if (A.OptionFlags != B.OptionFlags)
        return A.OptionFlags < B.OptionFlags;
    return A.IsWide() ? A.WideValue < B.WideValue : A.NarrowValue < B.NarrowValue;
}
} // namespace

// ---- sections ----

TxlsSection::~TxlsSection()
{
    // By now the destructors of derived classes have run, so the callback may use the pointer as a
    // plain section or as a key, but not reach into a worksheet's or the globals' own members.
    if (OnDestroy)
        OnDestroy(this);
}

std::unique_ptr<TbiffRecord> TxlsSection::NextRecord(TxlsStream &Stream)
{
    // A header takes 4 bytes, the id in the low word and the data size in the high word. A stream
    // that ends before its EOF record therefore fails here instead of leaving the load loop
    // without an end.
    if (Stream.Remaining() < 4)
        fileInvalid();
    const quint32 header = Stream.ReadHeader();
    return LoadRecord(this, Stream, header);
}

// ---- globals ----

TxlsGlobals::~TxlsGlobals() = default;

void TxlsGlobals::Clear()
{
    m_boundSheets.clear();
    m_names.clear();
    // The file-order list holds bare pointers into m_sst, so it is emptied before the entries it
    // points at are destroyed.
    m_sstFileOrder.clear();
    m_sst.clear();
    m_xfs.clear();
    m_formats.clear();
    m_dateXF.clear();
    m_date1904 = false;
    m_bof.reset();
    m_eof.reset();
}

void TxlsGlobals::LoadFromStream(TxlsStream &Stream, std::unique_ptr<TbiffBOF> Bof)
{
    Clear();
    m_bof = std::move(Bof);
    for (;;) {
        // The loop has two ways out: the EOF record, or an exception from a damaged or truncated
        // stream. Records that no case takes are dropped at the end of each turn.
        std::unique_ptr<TbiffRecord> record = NextRecord(Stream);
        switch (record->Id()) {
        case biffSST:
            LoadSST(*record);
            break;
        case biffFormat:
            m_formats.push_back(downcast<TbiffFormat>(std::move(record)));
            break;
        case biffXF:
            m_xfs.push_back(downcast<TbiffXF>(std::move(record)));
            break;
        case biffName:
            m_names.push_back(downcast<TbiffName>(std::move(record)));
            break;
        case biffBoundSheet:
            m_boundSheets.push_back(downcast<TbiffBoundSheet>(std::move(record)));
            break;
        case biffDateMode:
            m_date1904 = record->DataSize() >= 2 && record->Word(0) == 1;
            break;
        case biffBOF:
            fileInvalid();
        case biffEOF:
            m_eof = downcast<TbiffEOF>(std::move(record));
            // Numbering waits for EOF because an XF's date flag depends on the FORMAT records, and
            // the whole of both lists is known only here.
            Renumber();
            return;
        default:
            break;
        }
    }
}

void TxlsGlobals::LoadSST(const TbiffRecord &Record)
{
    // Count only bounds the loop: every string is checked against the bytes of the chain, and
    // the list grows with what is really there.
    const quint32 count = static_cast<const TbiffSST &>(Record).Count();
    // The record pointer and position are the running place in the SST data, carried from one
    // string to the next. Position 8 skips the two 32-bit counts at the head of the record. The
    // pointer is a variable because a string may go on into another record of the chain.
    const TbiffRecord *record = &Record;
    int position = 8;
    for (quint32 i = 0; i < count; ++i) {
        m_sst.push_back(std::make_unique<TxlsSSTEntry>(TxlsString(record, position, 2)));
        // The address of the entry itself is stored, not its place in m_sst, so later sorting or
        // inserting, which only moves the owning pointers, leaves this list in file order and
        // valid.
        m_sstFileOrder.push_back(m_sst.back().get());
    }
}

void TxlsGlobals::Renumber()
{
    // The j-th FORMAT record is format 50 + j; built-in formats keep their numbers.
    std::map<int, int> numbers;
    std::vector<bool> dateFormat(m_formats.size());
    for (size_t j = 0; j < m_formats.size(); ++j) {
        // The first FORMAT record with a given index wins, since emplace ignores a repeated key.
        // For example, if the first two records have indexes 164 and 14, they become formats 50
        // and 51, and an XF using 14 then takes number 51 rather than the built-in one.
        numbers.emplace(m_formats[j]->FormatIndex(), 50 + int(j));
        dateFormat[j] = IsDateFormatText(m_formats[j]->FormatText());
    }
    m_dateXF.assign(m_xfs.size(), false);
    for (size_t i = 0; i < m_xfs.size(); ++i) {
        const int index = m_xfs[i]->FormatIndex();
        const auto found = numbers.find(index);
        // An index below 50 without a FORMAT record keeps its own number, and a higher one becomes
        // -1, which is no date. Numbers from 50 up therefore come only from the map, which keeps
        // the dateFormat lookup below within its range.
        const int number = found != numbers.end() ? found->second : index < 50 ? index : -1;
        m_xfs[i]->SetFormatNumber(number);
        // Built-in dates are 14 to 22, built-in times 45 to 47.
        m_dateXF[i] = (number >= 14 && number <= 22) || (number >= 45 && number <= 47) ||
                      (number >= 50 && dateFormat[size_t(number - 50)]);
    }
}

void TxlsGlobals::SortSST()
{
    // This must run before FindOrAddString, whose binary search needs the order. Label cells are
    // not disturbed, because they hold pointers to the entries and only the owning pointers change
    // places.
    std::stable_sort(m_sst.begin(), m_sst.end(),
                     [](const auto &a, const auto &b) { return sstLess(a->String, b->String); });
}

TxlsSSTEntry *TxlsGlobals::FindOrAddString(const QString &Text)
{
    TxlsString s;
    s.LengthBytes = 2;
    s.CharCount = int(Text.size());
    // Text is kept in one byte per character when each code is below 256, so "é" (233) is narrow
    // and "€" (0x20AC) makes the whole string wide. The empty text counts as narrow. The choice
    // has to be the same each time, or equal texts would not be found again.
    const bool narrow = std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.unicode() < 256; });
    if (narrow) {
        s.NarrowValue = Text.toLatin1();
    } else {
        s.OptionFlags = 1;
        s.WideValue = Text;
    }
    const auto at = std::lower_bound(m_sst.begin(), m_sst.end(), s,
                                     [](const auto &entry, const TxlsString &value) { return sstLess(entry->String, value); });
    // lower_bound gives the first entry not less than s; if s is not less than it either, the two
    // are equal and the entry is reused. Strings whose option flags differ, such as formatted
    // ones, do not match plain text.
    if (at != m_sst.end() && !sstLess(s, (*at)->String))
        return at->get();
    // Inserting at the found place keeps the list sorted for the next search. The new entry's
    // reference count is not raised here; TbiffLabelSST::SetEntry does that when the cell takes
    // it.
    return m_sst.insert(at, std::make_unique<TxlsSSTEntry>(std::move(s)))->get();
}

// ---- rows and columns ----

int TxlsCellSlot::WriteData(int Row, char *Out) const
{
    // The six bytes of row, column and XF come first in each cell record, with the value from
    // offset 6. Out must have room for 14 bytes, the size of a NUMBER. A slot that is already a
    // record would yield only these six bytes, so MakeRecord returns such a record before coming
    // here.
    qToLittleEndian(quint16(Row), Out);
    qToLittleEndian(m_col, Out + 2);
    qToLittleEndian(m_xf, Out + 4);
    switch (m_kind) {
    case kBoolErr:
        Out[6] = char(m_boolErr[0]);
        Out[7] = char(m_boolErr[1]);
        return 8;
    case kNumber: {
        quint64 bits;
        std::memcpy(&bits, &m_value.Number, sizeof bits);
        qToLittleEndian(bits, Out + 6);
        return 14;
    }
    case kRK:
        qToLittleEndian(m_value.RK, Out + 6);
        return 10;
    case kLabelSST:
        qToLittleEndian(m_value.SST, Out + 6);
        return 10;
    default:
        return 6;
    }
}

quint16 TxlsCellSlot::Id() const
{
    switch (m_kind) {
    case kMade:
        return m_value.Record->Id();
    case kBoolErr:
        return biffBoolErr;
    case kNumber:
        return biffNumber;
    case kRK:
        return biffRK;
    case kLabelSST:
        return biffLabelSST;
    default:
        return biffBlank;
    }
}

TxlsRow::~TxlsRow()
{
    Release();
}

void TxlsRow::Release()
{
    // With a sheet, slots go back through ReleaseSlot, so that string counts fall and the sheet
    // forgets a formula being deleted. A row without a sheet can only delete its records. Emptying
    // the list afterwards makes a second call do nothing.
    for (TxlsCellSlot &slot : m_slots)
        if (m_sheet)
            m_sheet->ReleaseSlot(slot);
        else if (slot.m_kind == TxlsCellSlot::kMade)
            delete slot.m_value.Record;
    m_slots.clear();
}

TxlsRow::TxlsRow(TxlsRow &&Other) noexcept
    : TbiffCellList(Other), m_sheet(Other.m_sheet), m_slots(std::move(Other.m_slots)), m_sorted(Other.m_sorted)
{
    // Slots own their records through bare pointers, so the moved-from row must be left with none,
    // or its destructor would delete them again.
    Other.m_slots.clear();
}

TxlsRow &TxlsRow::operator=(TxlsRow &&Other) noexcept
{
    // Swapping hands this row's former cells to Other, whose destructor releases them together
    // with the sheet pointer they belong to.
    std::swap(static_cast<TbiffCellList &>(*this), static_cast<TbiffCellList &>(Other));
    std::swap(m_sheet, Other.m_sheet);
    std::swap(m_slots, Other.m_slots);
    std::swap(m_sorted, Other.m_sorted);
    return *this;
}

TbiffCell *TxlsRow::Items(int Position) const
{
    // Position counts slots as they are stored, which is arrival order until FindSlot sorts them,
    // so a position taken before a lookup may name another cell after it. A position out of range
    // throws std::out_of_range.
    return m_sheet->MakeRecord(Index, m_slots.at(size_t(Position)));
}

const TxlsCellSlot *TxlsRow::FindSlot(int Col)
{
    if (!m_sorted) {
        // Sorting is put off until the first lookup, so loading a row costs no sorting, and a row
        // whose cells came in ascending order is never sorted. The result points into the slot
        // vector and is good only until a cell is added or the slots are reordered.
        std::stable_sort(m_slots.begin(), m_slots.end(),
                         [](const TxlsCellSlot &a, const TxlsCellSlot &b) { return a.m_col < b.m_col; });
        m_sorted = true;
    }
    const auto at = std::lower_bound(m_slots.begin(), m_slots.end(), Col,
                                     [](const TxlsCellSlot &slot, int col) { return slot.m_col < col; });
    return at != m_slots.end() && at->m_col == Col ? &*at : nullptr;
}

TbiffCell *TxlsRow::Find(int Col)
{
    const TxlsCellSlot *slot = FindSlot(Col);
    return slot ? m_sheet->MakeRecord(Index, const_cast<TxlsCellSlot &>(*slot)) : nullptr;
}

TbiffCell *TxlsCol::Items(int Position) const
{
    return m_sheet->GetCell(RowOf(Position), Index);
}

// ---- worksheet ----

TxlsWorkSheet::~TxlsWorkSheet()
{
    Clear();
}

void TxlsWorkSheet::Clear()
{
    // The pointer to the last formula does not own it and is dropped before the rows delete their
    // records. The workbook's globals must still hold their strings at this point, because
    // releasing label slots lowers the counts there.
    m_lastFormula = nullptr;
    m_rowCellCounts = {};
    m_cols.clear();
    m_colsListed = false;
    m_colCount = 0;
    m_rows.clear();
    m_sharedFormulas.clear();
    m_bof.reset();
    m_eof.reset();
}

QString TxlsWorkSheet::SheetName() const
{
    // The sheet's position among the loaded sheets also selects its BOUNDSHEET record. A sheet
    // without a workbook, without an index or beyond the list has the empty name.
    if (!m_workbook || SheetIndex < 0)
        return QString();
    const TbiffBoundSheetList &sheets = m_workbook->Globals()->BoundSheets();
    return size_t(SheetIndex) < sheets.size() ? sheets[size_t(SheetIndex)]->SheetName() : QString();
}

const TxlsCol &TxlsWorkSheet::Cols(int Col) const
{
    // The column lists are built at the first request and again after AddSlot has marked them
    // stale. A rebuild replaces them all, so a reference returned earlier must not be kept across
    // added cells.
    if (!m_colsListed) {
        // Row by row, so that each column lists its rows in order.
        m_cols.assign(size_t(m_colCount), TxlsCol());
        for (const TxlsRow &row : m_rows)
            for (const TxlsCellSlot &slot : row.m_slots) {
                // The index lies within m_cols because AddSlot raises m_colCount to at least the
                // column plus one: a cell in column 7 makes room for 8 columns.
                TxlsCol &col = m_cols[slot.m_col];
                col.m_rows.push_back(quint16(row.Index));
                col.Widen(slot.m_col, row.Index);
            }
        for (TxlsCol &col : m_cols)
            col.m_sheet = const_cast<TxlsWorkSheet *>(this);
        m_colsListed = true;
    }
    return m_cols.at(size_t(Col));
}

const TxlsCellSlot *TxlsWorkSheet::FindSlot(int Row, int Col)
{
    // Places outside the format's limits are an error of the caller and throw, whereas a legal
    // place beyond the used rows or columns is simply an absent cell and gives null.
    if (Row < 0 || Row >= kMaxRows)
        throw ExlsFileError(QString::fromLatin1(sInvalidRow).arg(Row));
    if (Col < 0 || Col >= kMaxCols)
        throw ExlsFileError(QString::fromLatin1(sInvalidColumn).arg(Col));
    if (Row >= RowCount() || Col >= ColCount())
        return nullptr;
    return m_rows[size_t(Row)].FindSlot(Col);
}

TbiffCell *TxlsWorkSheet::GetCell(int Row, int Col)
{
    const TxlsCellSlot *slot = FindSlot(Row, Col);
    return slot ? MakeRecord(Row, const_cast<TxlsCellSlot &>(*slot)) : nullptr;
}

TbiffCell *TxlsWorkSheet::MakeRecord(int Row, TxlsCellSlot &Slot)
{
    // A compact slot becomes a full record at the first request; later requests give the same
    // object, which the slot owns. The pointer survives sorting and growth of the row, since only
    // the slot moves, but not the replacement of the cell or the clearing of the sheet.
    if (Slot.m_kind == TxlsCellSlot::kMade)
        return Slot.m_value.Record;
    char data[16];
    const int size = Slot.WriteData(Row, data);
    // Its own bytes: the record may be written to.
    std::unique_ptr<TbiffRecord> record = CreateRecord(this, Slot.Id(), QByteArray(data, size));
    // The record holds its own reference to a shared string.
    ReleaseSlot(Slot);
    // The order matters: the new label record has already counted its string before the slot gives
    // up its own count, so the count goes 1, 2, 1 and not through 0. If creating the record
    // throws, the slot is still as it was.
    Slot.m_kind = TxlsCellSlot::kMade;
    Slot.m_value.Record = static_cast<TbiffCell *>(record.release());
    return Slot.m_value.Record;
}

void TxlsWorkSheet::ReleaseSlot(TxlsCellSlot &Slot)
{
    if (Slot.m_kind == TxlsCellSlot::kMade) {
        // Without this, a STRING record read after its formula had been replaced would write into
        // freed memory.
        if (Slot.m_value.Record == m_lastFormula)
            m_lastFormula = nullptr;
        delete Slot.m_value.Record;
        // Turning the slot blank makes a repeated release harmless. Numbers, RK values and
        // booleans lie in the slot itself and have nothing to give back.
        Slot.m_kind = TxlsCellSlot::kBlank;
    } else if (Slot.m_kind == TxlsCellSlot::kLabelSST) {
        if (TxlsSSTEntry *entry = m_workbook ? m_workbook->Globals()->SSTEntryAt(Slot.m_value.SST) : nullptr)
            --entry->RefCount;
        Slot.m_kind = TxlsCellSlot::kBlank;
    }
}

void TxlsWorkSheet::AddCell(std::unique_ptr<TbiffCell> Cell)
{
    TxlsCellSlot slot;
    // Column and row are read before release(), after which Cell is null. From then on the slot
    // owns the record.
    slot.m_col = quint16(Cell->Col());
    slot.m_kind = TxlsCellSlot::kMade;
    const int row = Cell->Row();
    slot.m_value.Record = Cell.release();
    AddSlot(row, slot);
}

void TxlsWorkSheet::AddSlot(int Row, const TxlsCellSlot &Slot)
{
    const int c = Slot.m_col;
    // Rows are stored by number, so a first cell in row 10 creates rows 0 to 10, the skipped ones
    // empty and without a sheet until a cell arrives.
    if (m_rows.size() <= size_t(Row))
        m_rows.resize(size_t(Row) + 1);
    m_colCount = std::max(m_colCount, c + 1);
    m_colsListed = false;
    TxlsRow &row = m_rows[size_t(Row)];
    row.m_sheet = this;

    // A second record for the same place takes the first one's place in its row.
    if (row.Count() > 0 && c >= row.MinIndex && c <= row.MaxIndex) {
        // The linear search runs only for a column inside the row's present range. Cells arriving
        // as 0, 1, 2 each lie past the maximum and skip it, which keeps ordinary loading fast.
        const auto at = std::find_if(row.m_slots.begin(), row.m_slots.end(),
                                     [c](const TxlsCellSlot &x) { return x.m_col == c; });
        if (at != row.m_slots.end()) {
            // The old content is released first, as overwriting the slot would leak its record or
            // leave its string counted. The column is the same, so the row's order and range stay
            // as they were.
            ReleaseSlot(*at);
            *at = Slot;
            return;
        }
    }
    if (row.m_slots.empty() && size_t(Row) < m_rowCellCounts.size())
        row.m_slots.reserve(m_rowCellCounts[size_t(Row)]);
    // (A place inside the row's range that no cell holds yet.)
    if (c < row.MaxIndex)
        row.m_sorted = false;
    // The slot is copied together with what it owns, a record or a counted string reference, so
    // the caller must not release it too. Columns 5 then 3 clear the sorted flag just above, and
    // the next FindSlot restores the order.
    row.m_slots.push_back(Slot);
    row.Widen(Row, c);
}

void TxlsWorkSheet::LoadCells(TxlsStream &Stream, quint32 Header)
{
    // As a record would be read: its data, the checks of its class, then its CONTINUE records.
    const quint16 id = quint16(Header & 0xFFFF);
    const int size = int(Header >> 16);
    const char *data = Stream.View(size);
    if (!data)
        throw Exception(QString::fromLatin1(sFileInvalid));
    const auto word = [data](int Offset) { return qFromLittleEndian<quint16>(data + Offset); };
    const auto dword = [data](int Offset) { return qFromLittleEndian<quint32>(data + Offset); };
    // The least size for each kind covers the fixed fields read below: 6 bytes of place and
    // format, plus 2 for BOOLERR, 8 for NUMBER and 4 for RK or LABELSST. A shorter record is
    // refused before any field is read.
    int minSize = 6;
    switch (id) {
    case biffBoolErr:
        minSize = 8;
        break;
    case biffNumber:
        minSize = 14;
        break;
    case biffRK:
    case biffLabelSST:
        minSize = 10;
        break;
    default:
        break;
    }
    if (size < minSize)
        InvalidRecord(id);
    const bool multiple = id == biffMulBlank || id == biffMulRK;
    TxlsCellSlot slot;
    TxlsSSTEntry *entry = nullptr;
    if (!multiple) {
        slot.m_col = word(2);
        if (slot.m_col >= kMaxCols)
            InvalidRecord(id);
        slot.m_xf = word(4);
        switch (id) {
        case biffBoolErr:
            slot.m_kind = TxlsCellSlot::kBoolErr;
            slot.m_boolErr[0] = quint8(data[6]);
            slot.m_boolErr[1] = quint8(data[7]);
            break;
        case biffNumber: {
            slot.m_kind = TxlsCellSlot::kNumber;
            const quint64 bits = qFromLittleEndian<quint64>(data + 6);
            std::memcpy(&slot.m_value.Number, &bits, sizeof bits);
            break;
        }
        case biffRK:
            slot.m_kind = TxlsCellSlot::kRK;
            slot.m_value.RK = dword(6);
            break;
        case biffLabelSST:
            slot.m_kind = TxlsCellSlot::kLabelSST;
            slot.m_value.SST = dword(6);
            // The string is looked up now so that a bad index fails the load, but its count is
            // raised only when the slot is about to be stored. An exception in between therefore
            // leaves no stray count.
            entry = m_workbook ? m_workbook->Globals()->SSTEntryAt(slot.m_value.SST) : nullptr;
            if (!entry)
                throw ExlsFileError(QString::fromLatin1(sFileInvalid));
            break;
        default:
            slot.m_kind = TxlsCellSlot::kBlank;
            break;
        }
    }
    // CONTINUE records after a cell hold nothing of it; a STRING belongs to no formula here.
    while (Stream.Remaining() >= 4) {
        const quint32 next = Stream.PeekHeader();
        const quint16 nextId = quint16(next & 0xFFFF);
        if (nextId == biffContinue) {
            Stream.ReadHeader();
            if (!Stream.View(next >> 16))
                throw Exception(QString::fromLatin1(sFileInvalid));
            continue;
        }
        if (nextId == biffString)
            throw ExlsFileError(QString::fromLatin1(sFileInvalid));
        break;
    }
    const int row = word(0);
    if (!multiple) {
        if (entry)
            ++entry->RefCount;
        AddSlot(row, slot);
        return;
    }
    // Each cell of a MUL record as its single record: the column counted in 16 bits.
    const int first = word(2);
    const bool rk = id == biffMulRK;
    const int step = rk ? 6 : 2;
    slot.m_kind = rk ? TxlsCellSlot::kRK : TxlsCellSlot::kBlank;
    // After the row and first column come the cells, then a final word with the last column, which
    // is not used. With two RK cells the size is 4 + 12 + 2 = 18: the test sees 10 and 16, which
    // pass, then 22, which stops. Three blanks give 12 bytes, where 6, 8 and 10 pass.
    for (int i = 0; (i + 1) * step + 4 < size; ++i) {
        slot.m_col = quint16(first + i);
        if (slot.m_col >= kMaxCols)
            InvalidRecord(rk ? biffRK : biffBlank);
        slot.m_xf = word(4 + step * i);
        if (rk)
            slot.m_value.RK = dword(6 + step * i);
        AddSlot(row, slot);
    }
}

void TxlsWorkSheet::LoadFromStream(TxlsStream &Stream, std::unique_ptr<TbiffBOF> Bof)
{
    Clear();
    m_bof = std::move(Bof);
    for (;;) {
        if (Stream.Remaining() < 4)
            fileInvalid();
        const quint32 header = Stream.ReadHeader();
        switch (quint16(header & 0xFFFF)) {
        case biffBlank:
        case biffBoolErr:
        case biffNumber:
        case biffRK:
        case biffLabelSST:
        case biffMulBlank:
        case biffMulRK:
            // The plain cell records take this short path into compact slots without an object
            // being made for each. LoadCells also consumes the CONTINUE records after them.
            LoadCells(Stream, header);
            continue;
        default:
            break;
        }
        std::unique_ptr<TbiffRecord> record = LoadRecord(this, Stream, header);
        switch (record->Id()) {
        case biffFormula:
            // The pointer is taken before the record is moved into its row. It stays set across
            // other records, so a SHRFMLA between a formula and its STRING does not separate the
            // two.
            m_lastFormula = static_cast<TbiffFormula *>(record.get());
            AddCell(downcast<TbiffCell>(std::move(record)));
            break;
        case biffBOF:
        case biffBOF2:
            // Substreams inside a sheet (embedded charts) are not read.
            fileInvalid();
        case biffShrFmla:
            m_sharedFormulas.push_back(downcast<TbiffShrFmla>(std::move(record)));
            break;
        case biffRow:
            // Only a hint: first and last column plus one; a damaged one merely wastes a little.
            if (record->DataSize() >= 6) {
                const int r = record->Word(0);
                // First column 2 and end column 6 reserve 4 cells; an end before the start gives a
                // negative difference, which becomes 0. The count only sizes a reservation in
                // AddSlot, so a wrong one does not affect which cells are read.
                const int cells = std::clamp(record->Word(4) - record->Word(2), 0, kMaxCols);
                if (m_rowCellCounts.size() <= size_t(r))
                    m_rowCellCounts.resize(size_t(r) + 1, 0);
                m_rowCellCounts[size_t(r)] = quint16(cells);
            }
            break;
        case biffString:
            if (!m_lastFormula)
                fileInvalid();
            // The FORMULA record carries only a mark that its result is text, so the text itself
            // is put in here as the formula's cached value.
            m_lastFormula->m_value = static_cast<const TbiffString &>(*record).Text();
            break;
        case biffEOF:
            m_eof = downcast<TbiffEOF>(std::move(record));
            m_lastFormula = nullptr;
            m_rowCellCounts = {};
            // Shared formulas are expanded at the end because a cell may be read before the
            // SHRFMLA record it points at.
            ExpandSharedFormulas();
            return;
        default:
            break;
        }
    }
}

void TxlsWorkSheet::ExpandSharedFormulas()
{
    // Sorting by key allows a binary search for each cell. Where two shared formulas have the same
    // key, the earlier one in the file is used, since the sort is stable and lower_bound finds the
    // first.
    std::stable_sort(m_sharedFormulas.begin(), m_sharedFormulas.end(),
                     [](const auto &a, const auto &b) { return a->Key() < b->Key(); });
    for (TxlsRow &row : m_rows) {
        for (const TxlsCellSlot &slot : row.m_slots) {
            TbiffCell *cell = slot.Record();
            if (!cell || !cell->IsFormula())
                continue;
            auto &formula = static_cast<TbiffFormula &>(*cell);
            // A formula of one ptgExp token points at the shared formula by its first cell.
            if (formula.DataSize() != 27 || formula.Word(20) != 5 || formula.Byte(22) != 0x01)
                continue;
            // The token holds the row at offset 23 and the column at 25, after the token byte at
            // 22. The key has the column in its high word: row 4, column 2 gives 0x00020004. It
            // must be built as TbiffShrFmla::Key builds it.
            const quint32 key = (quint32(formula.Word(25)) << 16) | formula.Word(23);
            const auto at = std::lower_bound(m_sharedFormulas.begin(), m_sharedFormulas.end(), key,
                                             [](const auto &shared, quint32 k) { return shared->Key() < k; });
            if (at == m_sharedFormulas.end() || (*at)->Key() != key)
                throw Exception(QString::fromLatin1(sSharedFormulaNotFound));
            ExpandSharedFormula(formula, **at);
        }
    }
}

namespace {
// The tokens of a shared formula being rewritten for one cell; every read is checked against
// the tokens' end, and a token that does not fit or is not known ends the walk.
class TokenWalk
{
public:
    // End is an offset from the start of the record data, not a token count. The walk keeps a
    // reference to the data and rewrites it in place, so the array must outlive it.
    TokenWalk(QByteArray &Data, int End, int Row, int Col) : m_data(Data), m_end(End), m_row(Row), m_col(Col) {}

    void Run()
    {
        // Tokens start after the 22 bytes of header and token length. Size returns at least 1 or
        // throws, so the walk moves on at each step and cannot go past the end.
        int pos = 22;
        while (pos < m_end) {
            m_token = pos < m_data.size() ? quint8(m_data[pos]) : 0;
            pos += Size(pos);
        }
    }
    int Token() const { return m_token; }

private:
    quint8 byteAt(int Pos) const
    {
        // Both limits are needed, since the end comes from the length stated in the file and may
        // lie beyond the bytes actually there.
        if (Pos >= m_end || Pos >= m_data.size())
            throw ETokenException(m_token);
        return quint8(m_data[Pos]);
    }
    quint16 wordAt(int Pos) const { return quint16(byteAt(Pos) | (byteAt(Pos + 1) << 8)); }
    quint32 dwordAt(int Pos) const { return wordAt(Pos) | (quint32(wordAt(Pos + 2)) << 16); }
    void setWord(int Pos, quint16 Value) { qToLittleEndian(Value, m_data.data() + Pos); }

    // The token must lie whole within the tokens.
    int Fits(int Pos, qint64 Size) const
    {
        if (Pos + Size > m_end || Pos + Size > m_data.size())
            throw ETokenException(m_token);
        // The sum above is taken in 64 bits, so a huge length read from the file cannot wrap; once
        // the token fits, narrowing its size to int loses nothing.
        return int(Size);
    }

    // Moves a relative row (bit 15 of the column word) and column (bit 14) by the cell's place.
    void Adjust(int RowPos, int ColPos)
    {
        // Relative parts are signed offsets, and adding in 16 or 8 bits wraps them correctly. In
        // row 5 a row word 0xFFFF (-1) becomes 4. In column 3 the column word 0xC0FE (-2, both
        // flags set) becomes 0xC001, with the flag bits in the high byte kept.
        const quint16 col = wordAt(ColPos);
        if (col & 0x8000)
            setWord(RowPos, quint16(wordAt(RowPos) + m_row));
        if (col & 0x4000)
            setWord(ColPos, quint16((col & 0xFF00) | quint8((col & 0xFF) + m_col)));
    }

    int Size(int Pos)
    {
        quint8 t = byteAt(Pos);
        // Relative references of shared formulas become plain ones.
        if (t == 0x2C || t == 0x4C || t == 0x6C || t == 0x2D || t == 0x4D || t == 0x6D) {
            // Subtracting 8 keeps the token's class: 0x2C becomes 0x24, 0x4C becomes 0x44 and 0x6D
            // becomes 0x65. The length is the same, so the byte is replaced in place and the new
            // value goes on to the ptgRef and ptgArea cases, which move the reference.
            t = quint8(t - 8);
            m_data[Pos] = char(t);
        }
        switch (t) {
        case 0x02: // ptgTbl: row and column of a table, moved past
            return Fits(Pos, 5);
        case 0x17: { // ptgStr
            const int chars = byteAt(Pos + 1);
            const quint8 options = byteAt(Pos + 2);
            qint64 size = 3;
            qint64 runs = 0, phonetic = 0;
            if (options & 8) {
                runs = wordAt(Pos + int(size));
                size += 2;
            }
            if (options & 4) {
                phonetic = dwordAt(Pos + int(size));
                size += 4;
            }
            // Ten wide characters with two formatting runs and no phonetic data take 3 + 2 + 20 +
            // 8 = 33 bytes. The phonetic length is a full 32-bit value, hence the 64-bit sum.
            size += qint64(chars) * (options & 1 ? 2 : 1) + runs * 4 + phonetic;
            return Fits(Pos, size);
        }
        case 0x19: { // ptgAttr; the choose form carries a jump table
            const quint8 options = byteAt(Pos + 1);
            qint64 size = 4;
            if (options & 4)
                size += (qint64(wordAt(Pos + 2)) + 1) * 2;
            return Fits(Pos, size);
        }
        case 0x1C:
        case 0x1D:
            return Fits(Pos, 2);
        case 0x1E:
        case 0x21:
        case 0x41:
        case 0x61:
            return Fits(Pos, 3);
        case 0x1F:
            return Fits(Pos, 9);
        case 0x22:
        case 0x42:
        case 0x62:
            return Fits(Pos, 4);
        case 0x20:
        case 0x40:
            return Fits(Pos, 8);
        case 0x23:
        case 0x43:
        case 0x63:
            return Fits(Pos, 5);
        case 0x39:
        case 0x59:
        case 0x79:
            return Fits(Pos, 7);
        case 0x24: case 0x44: case 0x64: // ptgRef
        case 0x2A: case 0x4A: case 0x6A: // ptgRefErr
            Fits(Pos, 5);
            Adjust(Pos + 1, Pos + 3);
            return 5;
        case 0x25: case 0x45: case 0x65: // ptgArea
        case 0x2B: case 0x4B: case 0x6B: // ptgAreaErr
            Fits(Pos, 9);
            // An area stores both rows before both columns, so each row is paired with the column
            // word 4 bytes further on, whose flags say whether that corner is relative.
            Adjust(Pos + 1, Pos + 5);
            Adjust(Pos + 3, Pos + 7);
            return 9;
        case 0x3A: case 0x5A: case 0x7A: // ptgRef3d
        case 0x3C: case 0x5C: case 0x7C: // ptgRefErr3d
            Fits(Pos, 7);
            // The 3D forms have a 2-byte sheet reference after the token, so the row and column
            // lie 2 bytes later than in ptgRef; the sheet reference itself is left alone.
            Adjust(Pos + 3, Pos + 5);
            return 7;
        case 0x3B: case 0x5B: case 0x7B: // ptgArea3d
        case 0x3D: case 0x5D: case 0x7D: // ptgAreaErr3d
            Fits(Pos, 11);
            Adjust(Pos + 3, Pos + 7);
            Adjust(Pos + 5, Pos + 9);
            return 11;
        default:
            // The operators and other tokens in this range are a single byte. Anything else,
            // including a ptgExp inside a shared formula, is refused, because a token of unknown
            // length would leave the walk out of step with those after it.
            if (t >= 0x03 && t <= 0x16)
                return 1;
            throw ETokenException(t);
        }
    }

    QByteArray &m_data;
    int m_end;
    int m_row;
    int m_col;
    int m_token = 0;
};
} // namespace

void TxlsWorkSheet::ExpandSharedFormula(TbiffFormula &Formula, const TbiffShrFmla &Shared)
{
    // The formula keeps its first 20 bytes and takes the shared formula's token length and tokens.
    QByteArray data = Formula.Data().left(20) + Shared.Data().mid(8);
    const int end = 22 + qFromLittleEndian<quint16>(data.constData() + 20);
    TokenWalk walk(data, end, Formula.Row(), Formula.Col());
    try {
        walk.Run();
    } catch (const ETokenException &e) {
        throw Exception(QString::fromLatin1(sFormulaNotSupported)
                            .arg(Formula.Row() + 1)
                            .arg(Formula.Col() + 1)
                            .arg(QString::number(e.TokenId(), 16).toUpper().rightJustified(2, QLatin1Char('0'))));
    }
    // The formula is changed only after the whole walk has succeeded; an unsupported token leaves
    // its old bytes in place.
    Formula.MutableData() = std::move(data);
}

// ---- workbook ----

TxlsWorkbook::TxlsWorkbook(TxlsFile *Owner)
    : m_owner(Owner), m_formatSettings(TFormatSettings::Current()), m_globals(std::make_unique<TxlsGlobals>(this))
{
}

TxlsWorkbook::~TxlsWorkbook()
{
    // Clearing by hand fixes the order of destruction, whatever the order of the members: sheets,
    // then globals, then the bytes.
    Clear();
}

void TxlsWorkbook::Clear()
{
    m_workSheets.clear();
    // The sheets go before the globals because their label cells lower the counts of strings that
    // the globals own.
    m_sheets.clear();
    m_globals->Clear();
    // Only once no record views it.
    m_streamBytes.clear();
}

void TxlsWorkbook::LoadFromStream(TxlsStream &Stream)
{
    Clear();
    // The records view the stream's bytes, held here, rather than each copying its own: a sheet
    // may hold a million formulas.
    m_streamBytes = Stream.Bytes();
    Stream.SetShareBytes(true);
    Stream.Seek(0);
    bool globals = false;
    while (Stream.Remaining() >= 4) {
        const quint32 header = Stream.PeekHeader();
        const quint16 id = quint16(header & 0xFFFF);
        // Writers pad the stream with zeros after the last EOF.
        if (id == biffEOF || id == 0)
            break;
        Stream.ReadHeader();
        std::unique_ptr<TbiffRecord> record = LoadRecord(m_globals.get(), Stream, header);
        if (record->Id() != biffBOF && record->Id() != biffBOF2)
            fileInvalid();
        std::unique_ptr<TbiffBOF> bof = downcast<TbiffBOF>(std::move(record));
        if (bof->Version() != 0x0600)
            throw Exception(QString::fromLatin1(sInvalidVersion));
        switch (bof->SubstreamType()) {
        case 0x0005:
            // One globals section: the cells already read hold its strings.
            if (globals)
                fileInvalid();
            globals = true;
            m_globals->LoadFromStream(Stream, std::move(bof));
            break;
        case 0x0010: {
            auto sheet = std::make_unique<TxlsWorkSheet>(this);
            TxlsWorkSheet *raw = sheet.get();
            // The index is set before the sheet is stored and loaded, so it equals the sheet's
            // position in m_sheets. The list owns the sheet from then on, also when loading
            // throws.
            raw->SheetIndex = int(m_sheets.size());
            m_sheets.push_back(std::move(sheet));
            raw->LoadFromStream(Stream, std::move(bof));
            m_workSheets.push_back(raw);
            break;
        }
        case 0x0020:
            // A chart sheet is not read: its first record then fails the BOF test.
            break;
        default:
            fileInvalid();
        }
    }
    // A stream without a globals section ended before its EOF.
    if (!globals)
        fileInvalid();
    // The strings are sorted once the sheets are read, ready for FindOrAddString. Indexes in the
    // file's cells refer to the file-order list and are not affected.
    m_globals->SortSST();
}

int SheetIndexByName(const TxlsWorkbook &Workbook, const QString &Name)
{
    // Excel's sheet names do not differ by case alone, so "data" finds "Data". The result is a
    // position among the worksheets, the first match, or -1 when there is none.
    for (int i = 0; i < Workbook.WorkSheetCount(); ++i)
        if (Workbook.WorkSheets(i)->SheetName().compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---- file ----

TxlsFile::TxlsFile() : m_workbook(std::make_unique<TxlsWorkbook>(this)) {}

TxlsFile::~TxlsFile()
{
    Clear();
}

void TxlsFile::Clear()
{
    m_workbook->Clear();
    m_loaded = false;
}

void TxlsFile::Load()
{
    // The old workbook goes first, so a failed load does not leave the previous file's cells
    // behind. The loaded flag is set only as the last step and stays false after an exception.
    Clear();
    if (m_fileName.isEmpty())
        throw ExlsFileError(QString::fromLatin1(sFileNameNotDefined));
    if (!QFileInfo::exists(m_fileName))
        throw ExlsFileError(QString::fromLatin1(sFileNotExists).arg(m_fileName));
    QByteArray bytes;
    if (std::unique_ptr<TCompoundFileReader> document = TCompoundFileReader::Open(m_fileName)) {
        const int index = document->IndexOf(QStringLiteral("Workbook"));
        if (index < 0)
            throw ExlsFileError(QString::fromLatin1(sNotAWorkbook).arg(m_fileName));
        bytes = document->ReadStream(index);
    } else {
        // Not a compound document: a bare workbook stream.
        QFile file(m_fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw ExlsFileError(QString::fromLatin1(sCannotReadFile).arg(m_fileName, file.errorString()));
        bytes = file.readAll();
    }
    TxlsStream stream(std::move(bytes));
    // The records' failure says which file it is about, as the file's other messages do.
    // (Of the class it was raised with.)
    const QString named = QString::fromLatin1(sFileInvalidNamed).arg(m_fileName);
    try {
        // The more specific ExlsFileError is caught before Exception, or its class would be lost
        // when the message is replaced. Messages other than sFileInvalid already say what is wrong
        // and pass through unchanged.
        m_workbook->LoadFromStream(stream);
    } catch (const ExlsFileError &e) {
        if (e.Message() != QLatin1String(sFileInvalid))
            throw;
        throw ExlsFileError(named);
    } catch (const Exception &e) {
        if (e.Message() != QLatin1String(sFileInvalid))
            throw;
        throw Exception(named);
    }
    m_loaded = true;
}

} // namespace XLSFile
