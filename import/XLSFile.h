#pragma once

#include "platform/Exception.h"
#include "platform/classes/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// The Excel workbook reader: an Excel 97-2003 workbook (BIFF8 records, normally in the stream
// "Workbook" of a compound document) loaded into memory as a globals section and one section per
// worksheet, whose cells answer their values as text, number, date, boolean or variant.
//
// Records keep their raw bytes and decode fields on demand; a sheet keeps its plain cells as
// packed values and makes a cell's record only when a caller asks for it. Every length read from the file is
// checked against the bytes that are really there before anything is allocated or read, so a
// damaged or hostile file ends with an ExlsFileError (or the general Exception) and never reads
// out of bounds. A failure leaves the workbook partly filled: callers discard the file object.
namespace XLSFile {

class TbiffRecord;
class TbiffContinue;
class TbiffBOF;
class TbiffEOF;
class TbiffCell;
class TbiffFormula;
class TbiffShrFmla;
class TxlsSection;
class TxlsGlobals;
class TxlsWorkSheet;
class TxlsWorkbook;
class TxlsFile;

// The reader's failures (the general ones are plain Exception).
class ExlsFileError : public Exception
{
public:
    using Exception::Exception;
};

// A token of a shared formula that the expansion cannot walk; the expansion turns it into the
// general "Formula at Row ..., column ... is not supported" failure.
class ETokenException : public Exception
{
public:
    explicit ETokenException(int TokenId);
    int TokenId() const { return m_tokenId; }

private:
    int m_tokenId;
};

// Record identifiers the reader knows.
enum : quint16 {
    biffFormula = 0x0006,
    biffEOF = 0x000A,
    biffName = 0x0018,
    biffDateMode = 0x0022,
    biffContinue = 0x003C,
    biffBoundSheet = 0x0085,
    biffMulRK = 0x00BD,
    biffMulBlank = 0x00BE,
    biffXF = 0x00E0,
    biffSST = 0x00FC,
    biffLabelSST = 0x00FD,
    biffBlank = 0x0201,
    biffNumber = 0x0203,
    biffBoolErr = 0x0205,
    biffString = 0x0207,
    biffRow = 0x0208,
    biffBOF2 = 0x0209,
    biffArray = 0x0221,
    biffTable = 0x0236,
    biffRK = 0x027E,
    biffBOF = 0x0809,
    biffFormat = 0x041E,
    biffShrFmla = 0x04BC,
};

// Sheet limits of the format.
inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxCols = 256;

// ---- helpers shared with the import map and the formula evaluator ----

// The letters of column N counted from 1 (A for 1, Z for 26, AA for 27, IV for 256); two letters
// at most, so N from 1 to 702; any other N gives the empty text.
QString ColumnLetters(int N);
// The inverse over the letters "A" to "Z": an empty text gives 0, any other character counts 0.
int ColumnNumber(const QString &Letters);
// The seven error values: 0 "#NULL!", 7 "#DIV/0!", 15 "#VALUE!", 23 "#REF!", 29 "#NAME?",
// 36 "#NUM!", 42 "#N/A". An unknown code reads as "#NULL!"; an unknown text raises ExlsFileError.
QString ErrorCodeToText(int Code);
int ErrorTextToCode(const QString &Text);

// An RK value (the packed number of RK and MULRK cells) as a number, and a number as an RK value
// when one holds it exactly (false when none does).
double RKToDouble(quint32 RK);
bool DoubleToRK(double Value, quint32 &RK);

// A date-time serial of the workbook as days since 30 December 1899: a time of day alone (above 0
// and below 1) stays as it is; otherwise the 1904 system adds 1,462 days, and in the 1900 system
// serials from 1 to below 60 are a day later, since the format counts a 29 February 1900 that
// never was.
// DateTimeToSerial is the inverse.
TDateTime SerialToDateTime(double Serial, bool Date1904);
double DateTimeToSerial(TDateTime Value, bool Date1904);

// The variant holds a number (an integer or floating type).
bool IsNumberVariant(const QVariant &Value);

// A number in the general form (15 significant digits) with the decimal separator of Settings.
QString GeneralNumberText(double Value, const TFormatSettings &Settings);
// The same text written to Out (room for kGeneralNumberChars characters) without making a text:
// the number of characters.
inline constexpr int kGeneralNumberChars = 32;
int GeneralNumberChars(double Value, const TFormatSettings &Settings, char16_t *Out);

// True when a number format text shows a date or a time: it holds y, m, d, h or s in either case
// outside quoted text, escaped characters (\x, _x, *x) and bracketed parts ([Red], [$-409],
// [>100]), an elapsed-time part [h], [m] or [s] counting as a time.
bool IsDateFormatText(const QString &Format);

// ---- the workbook stream while it is read ----

// The workbook stream in memory, read record by record.
class TxlsStream
{
public:
    explicit TxlsStream(QByteArray Data) : m_data(std::move(Data)) {}
    // The whole stream.
    const QByteArray &Bytes() const { return m_data; }
    // Reads hand out views of the stream's bytes instead of copies (a view copies itself only
    // when it is written to); the reader must keep Bytes() alive for as long as it keeps them.
    void SetShareBytes(bool Value) { m_shareBytes = Value; }
    qint64 Size() const { return m_data.size(); }
    qint64 Position() const { return m_position; }
    void Seek(qint64 Position) { m_position = Position; }
    qint64 Remaining() const { return m_data.size() - m_position; }
    // The 4-byte record header at the position (identifier in the low 16 bits, data length in
    // the high 16 bits), left in place; call only with 4 bytes remaining.
    quint32 PeekHeader() const { return qFromLittleEndian<quint32>(m_data.constData() + m_position); }
    quint32 ReadHeader()
    {
        const quint32 header = PeekHeader();
        m_position += 4;
        return header;
    }
    // Count bytes from the position; false, and nothing read, when fewer remain.
    bool Read(qint64 Count, QByteArray &Bytes);
    // Count bytes from the position, left in the stream: their address, or nothing (and nothing
    // read) when fewer remain.
    const char *View(qint64 Count)
    {
        if (Count < 0 || Count > Remaining())
            return nullptr;
        const char *bytes = m_data.constData() + m_position;
        m_position += Count;
        return bytes;
    }

private:
    QByteArray m_data;
    qint64 m_position = 0;
    bool m_shareBytes = false;
};

// ---- strings ----

// One BIFF8 unicode string: a character count (8 or 16 bits), an option byte (bit 0 wide
// characters, bit 2 a phonetic block, bit 3 formatting runs), the characters, and the runs and
// phonetic bytes kept unread.
class TxlsString
{
public:
    int LengthBytes = 2;
    int CharCount = 0;
    quint8 OptionFlags = 0;
    // Exactly one holds the text, by bit 0 of OptionFlags.
    QString WideValue;
    QByteArray NarrowValue;
    int RunCount = 0;
    QByteArray Runs;
    quint32 PhoneticSize = 0;
    QByteArray Phonetic;

    TxlsString() = default;
    // Reads a string at Position of Record (its character count LengthBytes wide), across the
    // record's CONTINUE chain; Record and Position move past it.
    TxlsString(const TbiffRecord *&Record, int &Position, int LengthBytes);

    bool IsWide() const { return OptionFlags & 1; }
    // The text; a narrow string's bytes are widened one by one.
    QString Value() const;
};

// A string of the shared-string table, with the number of LABELSST cells that show it.
class TxlsSSTEntry
{
public:
    explicit TxlsSSTEntry(TxlsString Value) : String(std::move(Value)) {}
    ~TxlsSSTEntry();
    TxlsSSTEntry(const TxlsSSTEntry &) = delete;
    TxlsSSTEntry &operator=(const TxlsSSTEntry &) = delete;

    TxlsString String;
    int RefCount = 0;
    std::function<void(TxlsSSTEntry *)> OnDestroy;
};

// ---- records ----

// The base of every record read from the stream: its identifier, its bytes and the CONTINUE
// records that follow it.
class TbiffRecord
{
public:
    TbiffRecord(TxlsSection *Section, quint16 Id, QByteArray Data);
    // Frees the CONTINUE chain without recursion, then tells OnDestroy.
    virtual ~TbiffRecord();
    TbiffRecord(const TbiffRecord &) = delete;
    TbiffRecord &operator=(const TbiffRecord &) = delete;

    // Records come from slabs shared by all records, returned to the system once the last
    // record is gone: a sheet may have a million formulas, each one record.
    static void *operator new(std::size_t Size);
    static void operator delete(void *Pointer, std::size_t Size);

    TxlsSection *Section() const { return m_section; }
    quint16 Id() const { return m_id; }
    int DataSize() const { return int(m_data.size()); }
    const QByteArray &Data() const { return m_data; }
    TbiffContinue *Continue() const { return m_continue.get(); }
    // Attaches the CONTINUE record that follows; a second one raises ExlsFileError.
    void AddContinue(std::unique_ptr<TbiffContinue> Record);

    // Little-endian fields of the data; an offset past the data raises "Error reading record".
    quint8 Byte(int Offset) const;
    // (The compiler cannot tell that the check keeps an empty record's reads away.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    quint16 Word(int Offset) const
    {
        CheckField(Offset, 2);
        return qFromLittleEndian<quint16>(m_data.constData() + Offset);
    }
    quint32 DWord(int Offset) const
    {
        CheckField(Offset, 4);
        return qFromLittleEndian<quint32>(m_data.constData() + Offset);
    }
    double Double(int Offset) const
    {
        CheckField(Offset, 8);
        const quint64 bits = qFromLittleEndian<quint64>(m_data.constData() + Offset);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
#pragma GCC diagnostic pop

    // The bytes from Position of this record to the end of its CONTINUE chain.
    qint64 BytesLeft(int Position) const { return qint64(DataSize()) - Position + m_chainAfter; }
    // Sets the counts that BytesLeft uses, once the chain is complete.
    void ChainComplete();

    std::function<void(TbiffRecord *)> OnDestroy;

private:
    void CheckField(int Offset, int Size) const
    {
        if (Offset < 0 || Offset > DataSize() - Size)
            ReadError();
    }
    [[noreturn]] static void ReadError();

protected:
    // Raises "Record with ID 0x.. is invalid" unless the data holds Size bytes.
    void RequireSize(int Size) const
    {
        if (DataSize() < Size)
            Invalid();
    }
    [[noreturn]] void Invalid() const;
    QByteArray &MutableData() { return m_data; }
    void SetWord(int Offset, quint16 Value);
    void SetDouble(int Offset, double Value);
    friend class TxlsWorkSheet;

private:
    TxlsSection *m_section;
    QByteArray m_data;
    std::unique_ptr<TbiffContinue> m_continue;
    // The data bytes of the CONTINUE records after this one.
    qint64 m_chainAfter = 0;
    // Last, so that a cell's own small fields fill the space after it.
    quint16 m_id;
};

// Copies Count bytes at Position of Record into Destination (or skips them when it is null),
// going on at the start of the next CONTINUE record when the data ends; Record and Position move
// with it. Past the end of the chain: ExlsFileError "Error reading record".
void ReadMem(const TbiffRecord *&Record, int &Position, int Count, void *Destination);

class TbiffContinue : public TbiffRecord
{
public:
    using TbiffRecord::TbiffRecord;
};

class TbiffBOF : public TbiffRecord
{
public:
    TbiffBOF(TxlsSection *Section, quint16 Id, QByteArray Data);
    quint16 Version() const { return Word(0); }
    quint16 SubstreamType() const { return Word(2); }
};

class TbiffEOF : public TbiffRecord
{
public:
    using TbiffRecord::TbiffRecord;
};

class TbiffBoundSheet : public TbiffRecord
{
public:
    TbiffBoundSheet(TxlsSection *Section, quint16 Id, QByteArray Data);
    const QString &SheetName() const { return m_sheetName; }

private:
    QString m_sheetName;
};

// A formula's text result (read by the worksheet, which hands it to the formula before it).
class TbiffString : public TbiffRecord
{
public:
    using TbiffRecord::TbiffRecord;
    // The text: a string with a 16-bit character count at offset 0, across CONTINUE records.
    QString Text() const;
};

// A formula shared by a range of cells: its tokens stand in for the ptgExp of each cell.
class TbiffShrFmla : public TbiffRecord
{
public:
    TbiffShrFmla(TxlsSection *Section, quint16 Id, QByteArray Data);
    // First column (byte at 4) shifted left by 16, or-ed with the first row (word at 0).
    quint32 Key() const { return (quint32(Byte(4)) << 16) | Word(0); }
};

class TbiffName : public TbiffRecord
{
public:
    using TbiffRecord::TbiffRecord;
};

class TbiffXF : public TbiffRecord
{
public:
    TbiffXF(TxlsSection *Section, quint16 Id, QByteArray Data);
    // The number format as the file gives it.
    quint16 FormatIndex() const { return Word(2); }
    // The number format as the globals renumber it at load: built-in formats 0 to 49 keep their
    // number, the format of the j-th FORMAT record is 50 + j; -1 for an index that no FORMAT
    // record defines.
    int FormatNumber() const { return m_formatNumber; }
    void SetFormatNumber(int Value) { m_formatNumber = Value; }

private:
    int m_formatNumber = -1;
};

class TbiffFormat : public TbiffRecord
{
public:
    TbiffFormat(TxlsSection *Section, quint16 Id, QByteArray Data);
    quint16 FormatIndex() const { return Word(0); }
    const QString &FormatText() const { return m_formatText; }

private:
    QString m_formatText;
};

class TbiffSST : public TbiffRecord
{
public:
    TbiffSST(TxlsSection *Section, quint16 Id, QByteArray Data);
    // The number of unique strings the record announces; only a limit for reading, never a size.
    quint32 Count() const { return DWord(4); }
};

// A record that starts with a row and a column (16 bits each, counted from 0).
class TbiffColRow : public TbiffRecord
{
public:
    TbiffColRow(TxlsSection *Section, quint16 Id, QByteArray Data);
    int Row() const { return Word(0); }
    int Col() const { return Word(2); }
};

// A cell: row, column, cell format (XF) and its value (see the value operations).
class TbiffCell : public TbiffColRow
{
public:
    TbiffCell(TxlsSection *Section, quint16 Id, QByteArray Data, int MinSize);
    int XF() const { return Word(4); }
    // The worksheet that owns the cell, or nothing.
    TxlsWorkSheet *WorkSheet() const;

    // 0 text, 1 boolean, 2 number, 3 date-time, 4 other.
    virtual int CellKind() const { return 4; }
    virtual bool IsFormula() const { return false; }

    // The values: each either answered, or refused with ExlsFileError "Cannot access cell '%s'
    // as type %s". The write operations change the record in memory only.
    virtual QString AsString() const { return QString(); }
    virtual void SetAsString(const QString &Value);
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool Value);
    virtual double AsFloat() const;
    virtual void SetAsFloat(double Value);
    virtual TDateTime AsDateTime() const;
    virtual void SetAsDateTime(TDateTime Value);
    virtual QVariant AsVariant() const { return QVariant(); }
    virtual void SetAsVariant(const QVariant &Value);

    // The cell in A1 notation (column letters, then the row, both counted from 1).
    QString CellName() const;

    // The cell's value as an import takes it, whatever the workbook's or the user's formats:
    // Exact for a typed value, in its exact form (numbers with "." and no grouping, to the 15
    // digits the workbook keeps; dates "yyyy-MM-dd", times "HH:mm:ss[.zzz]", both with a blank
    // between; booleans "true" and "false"); Text for a text; None for no value (a blank, an
    // error, a formula without a result).
    enum class TValueForm { None, Text, Exact };
    TValueForm ExactValue(QString &Text) const;

protected:
    [[noreturn]] void Refuse(const char *TypeName) const;
    [[noreturn]] void InvalidValue(const QString &Text) const;
    // The cell's number format is a date or time format.
    bool HasDateFormat() const;
    bool Date1904() const;
    // A number as the cell shows it: a date, time or both when its format is one, else the
    // general text, with the workbook's formats.
    QString NumberText(double Value) const;
    // A number text with the workbook's decimal separator; false when it is none.
    bool TextToNumber(const QString &Text, double &Value) const;

    // The workbook's formats: its own, or the user's locale for a cell without a workbook.
    const TFormatSettings &Settings() const;

};

class TbiffBlank : public TbiffCell
{
public:
    TbiffBlank(TxlsSection *Section, quint16 Id, QByteArray Data) : TbiffCell(Section, Id, std::move(Data), 6) {}
};

class TbiffBoolErr : public TbiffCell
{
public:
    TbiffBoolErr(TxlsSection *Section, quint16 Id, QByteArray Data) : TbiffCell(Section, Id, std::move(Data), 8) {}
    bool IsError() const { return Byte(7) != 0; }
    int CellKind() const override { return 1; }
    QString AsString() const override;
    void SetAsString(const QString &Value) override;
    bool AsBoolean() const override;
    void SetAsBoolean(bool Value) override;
    QVariant AsVariant() const override;
    void SetAsVariant(const QVariant &Value) override;
};

// NUMBER and RK: a number, of kind 3 (date-time) when the cell's number format shows a date or a
// time, else 2. They differ in how they keep the number.
class TbiffNumeric : public TbiffCell
{
public:
    using TbiffCell::TbiffCell;
    int CellKind() const override { return HasDateFormat() ? 3 : 2; }
    QString AsString() const override { return NumberText(AsFloat()); }
    // In the workbook's date system.
    TDateTime AsDateTime() const override;
    void SetAsDateTime(TDateTime Value) override;
    // A date-time for kind 3, else the number.
    QVariant AsVariant() const override;
    // A date or date-time, a number, or a text as SetAsString takes it.
    void SetAsVariant(const QVariant &Value) override;
};

class TbiffNumber : public TbiffNumeric
{
public:
    TbiffNumber(TxlsSection *Section, quint16 Id, QByteArray Data) : TbiffNumeric(Section, Id, std::move(Data), 14) {}
    void SetAsString(const QString &Value) override;
    double AsFloat() const override;
    void SetAsFloat(double Value) override;
};

class TbiffRK : public TbiffNumeric
{
public:
    TbiffRK(TxlsSection *Section, quint16 Id, QByteArray Data) : TbiffNumeric(Section, Id, std::move(Data), 10) {}
    // A number text, or a date-time text when the cell is of kind 3.
    void SetAsString(const QString &Value) override;
    double AsFloat() const override;
    // Refused when the number has no RK form.
    void SetAsFloat(double Value) override;
};

class TbiffLabelSST : public TbiffCell
{
public:
    // Takes the shared string at the index (32 bits at offset 6) of the workbook's table as the
    // file lists it.
    TbiffLabelSST(TxlsSection *Section, quint16 Id, QByteArray Data);
    ~TbiffLabelSST() override;
    TxlsSSTEntry *Entry() const { return m_entry; }
    int CellKind() const override { return 0; }
    QString AsString() const override;
    void SetAsString(const QString &Value) override;
    QVariant AsVariant() const override;
    void SetAsVariant(const QVariant &Value) override;

private:
    void SetEntry(TxlsSSTEntry *Entry);
    TxlsSSTEntry *m_entry = nullptr;
};

class TbiffFormula : public TbiffCell
{
public:
    // Takes the cached result into Value and marks the record's own data as not calculated.
    TbiffFormula(TxlsSection *Section, quint16 Id, QByteArray Data);
    // The cached result: a number, a boolean, a text (from the STRING record after it) or empty.
    const QVariant &Value() const { return m_value; }
    // The code of an error result (7 for #DIV/0!, ...), or -1 when the result is no error.
    int ErrorCode() const { return m_errorCode; }
    // The token stream (from offset 22, as long as the word at offset 20 says), for the
    // formula evaluator.
    QByteArray Tokens() const;
    int CellKind() const override { return 4; }
    bool IsFormula() const override { return true; }
    QString AsString() const override;
    void SetAsString(const QString &Value) override { m_value = Value; }
    QVariant AsVariant() const override { return m_value; }
    void SetAsVariant(const QVariant &Value) override { m_value = Value; }

private:
    friend class TxlsWorkSheet;
    QVariant m_value;
    int m_errorCode = -1;
};

// MULBLANK and MULRK: several cells of one row, expanded into single cells at load.
class TbiffMultiple : public TbiffRecord
{
public:
    TbiffMultiple(TxlsSection *Section, quint16 Id, QByteArray Data);
    int Row() const { return Word(0); }
    int FirstCol() const { return Word(2); }
    // How many cells it has produced so far.
    int Index = 0;
    // The next cell, or nothing when all are made.
    virtual std::unique_ptr<TbiffCell> NextCell() = 0;
};

class TbiffMulBlank : public TbiffMultiple
{
public:
    using TbiffMultiple::TbiffMultiple;
    std::unique_ptr<TbiffCell> NextCell() override;
};

class TbiffMulRK : public TbiffMultiple
{
public:
    using TbiffMultiple::TbiffMultiple;
    std::unique_ptr<TbiffCell> NextCell() override;
};

// Makes the record of the identifier's class (a plain TbiffRecord for the others); a record
// whose data is too short for its class raises "Record with ID 0x%x is invalid".
std::unique_ptr<TbiffRecord> CreateRecord(TxlsSection *Section, quint16 Id, QByteArray Data);

// Reads the record whose header has just been read from Stream, with the CONTINUE records that
// follow it as its chain. Data shorter than announced: Exception "Error reading Excel records.
// File invalid"; a STRING record next after a record that cannot have a text result:
// ExlsFileError with the same text.
std::unique_ptr<TbiffRecord> LoadRecord(TxlsSection *Section, TxlsStream &Stream, quint32 Header);

// ---- sections ----

// Raises "Record with ID 0x%x is invalid" for the identifier.
[[noreturn]] void InvalidRecord(quint16 Id);

// One cell of a row as the sheet keeps it: the few bytes of a plain cell's value (BLANK, BOOLERR,
// NUMBER, RK, LABELSST, and each cell of MULBLANK and MULRK), or the cell's record once it is
// made (a formula's at load, any other cell's when a caller asks for its record). A sheet has a
// million cells, and a record for each would be a million allocations of a hundred bytes.
class TxlsCellSlot
{
public:
    int Col() const { return m_col; }
    // The record, when it is made: then it alone holds the cell's value.
    TbiffCell *Record() const { return m_kind == kMade ? m_value.Record : nullptr; }
    // The identifier of the record the cell stands for (RK for a cell of MULRK, BLANK for one of
    // MULBLANK).
    quint16 Id() const;

    // Until the record is made: the cell format; the value of a NUMBER or RK cell; the position
    // of a LABELSST cell's string in the file's shared-string table.
    int XF() const { return m_xf; }
    bool IsNumber() const { return m_kind == kNumber || m_kind == kRK; }
    double NumberValue() const { return m_kind == kRK ? RKToDouble(m_value.RK) : m_value.Number; }
    bool IsLabel() const { return m_kind == kLabelSST; }
    quint32 SSTIndex() const { return m_value.SST; }

private:
    friend class TxlsRow;
    friend class TxlsWorkSheet;
    enum Kind : quint8 { kMade, kBlank, kBoolErr, kNumber, kRK, kLabelSST };
    // The record's data as a file holds it (row, column, cell format, value) written to Out (room
    // for 14 bytes): its size.
    int WriteData(int Row, char *Out) const;

    quint16 m_col = 0;
    quint16 m_xf = 0;
    Kind m_kind = kBlank;
    // BOOLERR's value and its error flag.
    quint8 m_boolErr[2] = {};
    union {
        double Number;
        quint32 RK;
        quint32 SST;
        TbiffCell *Record;
    } m_value = {0.0};
};

// A row's or column's number and the smallest and largest column (of a row) or row (of a
// column) among its cells; all -1 while empty.
class TbiffCellList
{
public:
    int Index = -1;
    int MinIndex = -1;
    int MaxIndex = -1;

protected:
    void Widen(int Number, int Other)
    {
        if (Index < 0)
            Index = Number;
        if (MinIndex < 0 || Other < MinIndex)
            MinIndex = Other;
        if (Other > MaxIndex)
            MaxIndex = Other;
    }
};

// A row: owns its cells; sorted by column on the first search after a change.
class TxlsRow : public TbiffCellList
{
public:
    TxlsRow() = default;
    ~TxlsRow();
    TxlsRow(TxlsRow &&Other) noexcept;
    TxlsRow &operator=(TxlsRow &&Other) noexcept;
    int Count() const { return int(m_slots.size()); }
    // The cell at Position, its record made when it has none yet.
    TbiffCell *Items(int Position) const;
    // The cell at Position as the row keeps it, no record made.
    const TxlsCellSlot &Slots(int Position) const { return m_slots.at(size_t(Position)); }
    // The cell in column Col, or nothing.
    TbiffCell *Find(int Col);
    const TxlsCellSlot *FindSlot(int Col);

private:
    friend class TxlsWorkSheet;
    void Release();
    TxlsWorkSheet *m_sheet = nullptr;
    // (Making a cell's record changes its entry, not the cell.)
    mutable std::vector<TxlsCellSlot> m_slots;
    bool m_sorted = true;
};

// A column: the rows of its cells, which the rows hold.
class TxlsCol : public TbiffCellList
{
public:
    int Count() const { return int(m_rows.size()); }
    // The cell at Position, its record made when it has none yet.
    TbiffCell *Items(int Position) const;
    // The row of the cell at Position.
    int RowOf(int Position) const { return m_rows.at(size_t(Position)); }

private:
    friend class TxlsWorkSheet;
    TxlsWorkSheet *m_sheet = nullptr;
    std::vector<quint16> m_rows;
};

class TxlsSection
{
public:
    explicit TxlsSection(TxlsWorkbook *Workbook) : m_workbook(Workbook) {}
    virtual ~TxlsSection();
    TxlsSection(const TxlsSection &) = delete;
    TxlsSection &operator=(const TxlsSection &) = delete;

    TxlsWorkbook *Workbook() const { return m_workbook; }
    TbiffBOF *BOF() const { return m_bof.get(); }
    // The section as a worksheet, or nothing when it is another kind.
    virtual TxlsWorkSheet *AsWorkSheet() { return nullptr; }
    // (EOF is the C library's macro.)
    TbiffEOF *EOFRecord() const { return m_eof.get(); }
    std::function<void(TxlsSection *)> OnDestroy;

protected:
    // The next record of the section: a short header raises ExlsFileError.
    std::unique_ptr<TbiffRecord> NextRecord(TxlsStream &Stream);
    TxlsWorkbook *m_workbook;
    std::unique_ptr<TbiffBOF> m_bof;
    std::unique_ptr<TbiffEOF> m_eof;
};

using TbiffBoundSheetList = std::vector<std::unique_ptr<TbiffBoundSheet>>;
using TbiffNameList = std::vector<std::unique_ptr<TbiffName>>;
using TbiffSSTList = std::vector<std::unique_ptr<TxlsSSTEntry>>;
using TbiffXFList = std::vector<std::unique_ptr<TbiffXF>>;
using TbiffFormatList = std::vector<std::unique_ptr<TbiffFormat>>;
using TbiffShrFmlaList = std::vector<std::unique_ptr<TbiffShrFmla>>;

// The workbook's globals: sheet names, defined names, shared strings, cell formats and number
// formats, and the date system.
class TxlsGlobals : public TxlsSection
{
public:
    using TxlsSection::TxlsSection;
    ~TxlsGlobals() override;

    const TbiffBoundSheetList &BoundSheets() const { return m_boundSheets; }
    const TbiffNameList &Names() const { return m_names; }
    const TbiffSSTList &SST() const { return m_sst; }
    // The string at Index of the table as the file lists it (SST is sorted after the load), or
    // nothing past its end.
    TxlsSSTEntry *SSTEntryAt(quint32 Index) const
    {
        return Index < m_sstFileOrder.size() ? m_sstFileOrder[Index] : nullptr;
    }
    const TbiffXFList &XFs() const { return m_xfs; }
    const TbiffFormatList &Formats() const { return m_formats; }
    // The workbook counts dates from 1904 (DATEMODE 1).
    bool Date1904() const { return m_date1904; }

    // Reads the records up to EOF; Bof is the section's BOF, already read.
    void LoadFromStream(TxlsStream &Stream, std::unique_ptr<TbiffBOF> Bof);
    void Clear();
    // The number format of cell format XF shows a date or time.
    bool IsDateXF(int XF) const { return XF >= 0 && size_t(XF) < m_dateXF.size() && m_dateXF[size_t(XF)]; }
    // Sorts the shared strings (by character-count width, option byte, text) for lookups by value.
    void SortSST();
    // The shared-string entry of Text, added when there is none.
    TxlsSSTEntry *FindOrAddString(const QString &Text);

private:
    void LoadSST(const TbiffRecord &Record);
    void Renumber();

    TbiffBoundSheetList m_boundSheets;
    TbiffNameList m_names;
    TbiffSSTList m_sst;
    std::vector<TxlsSSTEntry *> m_sstFileOrder;
    TbiffXFList m_xfs;
    TbiffFormatList m_formats;
    std::vector<bool> m_dateXF;
    bool m_date1904 = false;
};

class TxlsSheet : public TxlsSection
{
public:
    using TxlsSection::TxlsSection;
    // Its position in the workbook's sheet list; -1 until added.
    int SheetIndex = -1;
};

using TxlsRowList = std::vector<TxlsRow>;
using TxlsColList = std::vector<TxlsCol>;

class TxlsWorkSheet : public TxlsSheet
{
public:
    using TxlsSheet::TxlsSheet;
    ~TxlsWorkSheet() override;
    TxlsWorkSheet *AsWorkSheet() override { return this; }

    // The name of the BOUNDSHEET record at this sheet's position (empty when there is none).
    QString SheetName() const;
    int RowCount() const { return int(m_rows.size()); }
    int ColCount() const { return m_colCount; }
    // Entry r stands for row r (counted from 0), entry c for column c; empty ones have Index -1.
    TxlsRow &Rows(int Row) { return m_rows.at(size_t(Row)); }
    // (The columns are listed on the first call after a change.)
    const TxlsCol &Cols(int Col) const;
    const TbiffShrFmlaList &SharedFormulas() const { return m_sharedFormulas; }
    // The cell at (Row, Col) counted from 0, or nothing; outside 0..65535 and 0..255
    // ExlsFileError "Invalid Row (%d)", "Invalid Column (%d)".
    TbiffCell *GetCell(int Row, int Col);
    // The same cell as the sheet keeps it, no record made.
    const TxlsCellSlot *FindSlot(int Row, int Col);

    // Calls Use with the record of the cell of Slot in row Row: the one made, or for a cell
    // without one a stand-in on the stack that reads the same (what Use writes to it is lost).
    // Reads a cell without keeping a record for it.
    template <typename F> decltype(auto) ReadCell(int Row, const TxlsCellSlot &Slot, F &&Use)
    {
        if (TbiffCell *record = Slot.Record())
            return Use(*record);
        char data[16];
        const QByteArray bytes = QByteArray::fromRawData(data, Slot.WriteData(Row, data));
        switch (Slot.m_kind) {
        case TxlsCellSlot::kBoolErr:
            return StandIn<TbiffBoolErr>(biffBoolErr, bytes, Use);
        case TxlsCellSlot::kNumber:
            return StandIn<TbiffNumber>(biffNumber, bytes, Use);
        case TxlsCellSlot::kRK:
            return StandIn<TbiffRK>(biffRK, bytes, Use);
        case TxlsCellSlot::kLabelSST:
            return StandIn<TbiffLabelSST>(biffLabelSST, bytes, Use);
        default:
            return StandIn<TbiffBlank>(biffBlank, bytes, Use);
        }
    }

    void LoadFromStream(TxlsStream &Stream, std::unique_ptr<TbiffBOF> Bof);
    void Clear();
    // Adds a cell to its row and column; a cell already at that place is replaced.
    void AddCell(std::unique_ptr<TbiffCell> Cell);

private:
    friend class TxlsRow;
    template <typename Cell, typename F> decltype(auto) StandIn(quint16 Id, const QByteArray &Data, F &Use)
    {
        Cell cell(this, Id, Data);
        return Use(static_cast<TbiffCell &>(cell));
    }
    // A plain cell record, or a MULBLANK or MULRK, whose header has just been read: its cells
    // go into their rows without a record each.
    void LoadCells(TxlsStream &Stream, quint32 Header);
    void AddSlot(int Row, const TxlsCellSlot &Slot);
    // Gives back what the cell holds: its record, or its reference to a shared string.
    void ReleaseSlot(TxlsCellSlot &Slot);
    TbiffCell *MakeRecord(int Row, TxlsCellSlot &Slot);
    void ExpandSharedFormulas();
    void ExpandSharedFormula(TbiffFormula &Formula, const TbiffShrFmla &Shared);

    TxlsRowList m_rows;
    mutable TxlsColList m_cols;
    mutable bool m_colsListed = false;
    int m_colCount = 0;
    TbiffShrFmlaList m_sharedFormulas;
    // The formula that a STRING record gives its text to.
    TbiffFormula *m_lastFormula = nullptr;
    // While loading: how many cells each row's ROW record announces, so that a row's list is
    // allocated once.
    std::vector<quint16> m_rowCellCounts;
};

using TxlsSheetList = std::vector<std::unique_ptr<TxlsSheet>>;
using TxlsWorkSheetList = std::vector<TxlsWorkSheet *>;

class TxlsWorkbook
{
public:
    explicit TxlsWorkbook(TxlsFile *Owner = nullptr);
    ~TxlsWorkbook();
    TxlsWorkbook(const TxlsWorkbook &) = delete;
    TxlsWorkbook &operator=(const TxlsWorkbook &) = delete;

    TxlsFile *Owner() const { return m_owner; }
    TxlsGlobals *Globals() const { return m_globals.get(); }
    const TxlsSheetList &Sheets() const { return m_sheets; }
    int WorkSheetCount() const { return int(m_workSheets.size()); }
    TxlsWorkSheet *WorkSheets(int Index) const { return m_workSheets.at(size_t(Index)); }

    // Date and number texts of the cells: the user's locale unless set (an import sets its run's
    // formats).
    const TFormatSettings &FormatSettings() const { return m_formatSettings; }
    void SetFormatSettings(const TFormatSettings &Value) { m_formatSettings = Value; }

    void LoadFromStream(TxlsStream &Stream);
    void Clear();

private:
    TxlsFile *m_owner;
    TFormatSettings m_formatSettings;
    // The stream the records were read from, whose bytes they view: declared first, so that it
    // goes after every record.
    QByteArray m_streamBytes;
    // Declared before the sheets, so that the cells go before the strings they show.
    std::unique_ptr<TxlsGlobals> m_globals;
    TxlsSheetList m_sheets;
    TxlsWorkSheetList m_workSheets;
};

// The position of the first worksheet whose name equals Name ignoring case, or -1.
int SheetIndexByName(const TxlsWorkbook &Workbook, const QString &Name);

// Computes a worksheet function that the formula evaluator does not know (Name from its table,
// the arguments in call order); a Result left empty shows the unknown-function marker.
using TCalculateFunctionEvent =
    std::function<void(TxlsFile *Sender, const QString &Name, const QVariantList &Arguments, QVariant &Result)>;

// An Excel file: a compound document whose first top-level element named "Workbook" holds the
// workbook stream, or a bare workbook stream.
class TxlsFile
{
public:
    TxlsFile();
    ~TxlsFile();
    TxlsFile(const TxlsFile &) = delete;
    TxlsFile &operator=(const TxlsFile &) = delete;

    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &Value) { m_fileName = Value; }
    TxlsWorkbook *Workbook() const { return m_workbook.get(); }
    bool Loaded() const { return m_loaded; }

    const TFormatSettings &FormatSettings() const { return m_workbook->FormatSettings(); }
    void SetFormatSettings(const TFormatSettings &Value) { m_workbook->SetFormatSettings(Value); }

    // Reads the whole workbook (emptied first). ExlsFileError "File name is not defined",
    // "File %s does not exist", "File %s is not an Excel Workbook", and the reader's failures;
    // a compound document that cannot be read raises ECompoundFileError.
    void Load();
    void Clear();

    // Nothing sets it: functions that could act (file, call, register) must stay unbound.
    TCalculateFunctionEvent OnCalculateFunction;

private:
    QString m_fileName;
    std::unique_ptr<TxlsWorkbook> m_workbook;
    bool m_loaded = false;
};

} // namespace XLSFile
