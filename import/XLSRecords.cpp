// The workbook reader's records: reading them from the stream with their CONTINUE chains,
// strings across record boundaries, the record classes, and the helpers of the format.
#include "import/XLSFile.h"
#include "import/XLSFileConsts.h"

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

namespace XLSFile {

using namespace XLSFileConsts;

namespace {
// Upper-case hexadecimal, padded on the left to at least two digits: 10 gives "0A", 255 gives
// "FF".
QString hex2(int Value)
{
    return QString::number(Value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Raises the one error for a record or chain that ends before its data does; noreturn, so callers
// need no path after it.
[[noreturn]] void errorReadingRecord()
{
    throw ExlsFileError(QString::fromLatin1(sErrorReadingRecord));
}
} // namespace

ETokenException::ETokenException(int TokenId)
    : Exception(QString::fromLatin1(sTokenNotSupported).arg(hex2(TokenId))), m_tokenId(TokenId)
{
}

// ---- helpers ----

QString ColumnLetters(int N)
{
    // Two letters at most: 26 * 27 = 702 is "ZZ". A number outside 1 to 702 gives a null string,
    // not an error.
    if (N < 1 || N > 26 * 27)
        return QString();
    if (N <= 26)
        return QString(QChar(u'A' + N - 1));
    // The letters have no digit for zero, hence the shift by one before dividing: 28 gives 27 / 26
    // = 1 and 27 % 26 = 1, so "AB"; 52 gives 1 and 25, so "AZ".
    return QString(QChar(u'A' + (N - 1) / 26 - 1)) + QChar(u'A' + (N - 1) % 26);
}

// The reverse of ColumnLetters, but without its upper limit: "AB" gives 1 * 26 + 2 = 28. An empty
// text gives 0.
int ColumnNumber(const QString &Letters)
{
    qint64 n = 0;
    for (const QChar c : Letters) {
        // Only capitals have a value. Another character, a small letter too, counts as 0 but still
        // shifts the digits before it: "A1" gives 26.
        const int digit = c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? c.unicode() - u'A' + 1 : 0;
        // The product is taken in 64 bits and capped each time round, so a long text stays at
        // INT_MAX instead of overflowing.
        n = std::min<qint64>(n * 26 + digit, INT_MAX);
    }
    return int(n);
}

namespace {
struct ErrorCode {
    int code;
    const char *text;
};
// Searched in both directions, so a pair added here serves both conversions. The first entry must
// stay first: ErrorCodeToText uses it for unknown codes.
constexpr ErrorCode kErrorCodes[] = {{0, "#NULL!"},  {7, "#DIV/0!"}, {15, "#VALUE!"}, {23, "#REF!"},
                                     {29, "#NAME?"}, {36, "#NUM!"},  {42, "#N/A"}};
} // namespace

QString ErrorCodeToText(int Code)
{
    for (const ErrorCode &e : kErrorCodes)
        if (e.code == Code)
            return QString::fromLatin1(e.text);
    return QString::fromLatin1(kErrorCodes[0].text);
}

// The match is exact, case included, and a text outside the table raises, where ErrorCodeToText
// falls back on a default.
int ErrorTextToCode(const QString &Text)
{
    for (const ErrorCode &e : kErrorCodes)
        if (Text == QLatin1String(e.text))
            return e.code;
    throw ExlsFileError(QString::fromLatin1(sInvalidErrorCode).arg(Text));
}

// Unpacks a number from 32 bits: bit 1 tells a 30-bit signed integer from the top of a double, bit
// 0 marks a value stored times 100. For example 7 is binary 111: the integer 7 >> 2 = 1, divided
// by 100, so 0.01.
double RKToDouble(quint32 RK)
{
    double value;
    if (RK & 2) {
        // Shifted as a signed number to carry the sign down: 0xFFFFFFFE is -2, and -2 >> 2 gives
        // -1.
        value = double(qint32(RK) >> 2);
    } else {
        // The two flag bits are masked out; the other 30 become the top of the double.
        const quint64 bits = quint64(RK & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return RK & 1 ? value / 100 : value;
}

// Finds an RK form for Value; without one it returns false and leaves RK untouched. 2.5 is no
// integer, but its bits are 0x4004000000000000, so it becomes 0x40040000. 0.01 fits only after the
// multiplication, as the integer 1: (1 << 2) | 2 | 1 = 7.
bool DoubleToRK(double Value, quint32 &RK)
{
    if (!std::isfinite(Value))
        return false;
    // The value as it is, then multiplied by 100; each as a 30-bit integer or as a double whose
    // low 34 bits are 0. A candidate counts only when it reads back as the same number.
    for (const bool hundredths : {false, true}) {
        // A very large value can reach infinity here. Infinity passes the test of the low 34 bits,
        // but reads back as infinity and not as Value, so it is dropped.
        const double v = hundredths ? Value * 100 : Value;
        const quint32 flag = hundredths ? 1 : 0;
        // The limits are -2^29 and 2^29 - 1, the range of 30 signed bits. They are tested before
        // the cast, as a double beyond the range of qint32 has no defined conversion.
        if (v == std::trunc(v) && v >= -536870912.0 && v <= 536870911.0) {
            const quint32 candidate = (quint32(qint32(v)) << 2) | 2 | flag;
            if (RKToDouble(candidate) == Value) {
                RK = candidate;
                return true;
            }
        }
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        if ((bits & 0x3FFFFFFFFull) == 0) {
            const quint32 candidate = quint32(bits >> 32) | flag;
            if (RKToDouble(candidate) == Value) {
                RK = candidate;
                return true;
            }
        }
    }
    return false;
}

namespace {
// Days between the two date systems: serial 0 of the 1904 system is day 1462 of TDateTime.
constexpr double k1904Offset = 1462;
}

TDateTime SerialToDateTime(double Serial, bool Date1904)
{
    // A time of day alone is the same in either system.
    if (Serial > 0 && Serial < 1)
        return Serial;
    if (Date1904)
        return Serial + k1904Offset;
    // The 1900 system counts a 29 February 1900 that never was, as serial 60, so the serials
    // before it lie one behind TDateTime: serial 1, 1 January 1900, is TDateTime 2. Serials 59 and
    // 60 both give 60; from 61 on the two agree.
    return Serial >= 1 && Serial < 60 ? Serial + 1 : Serial;
}

double DateTimeToSerial(TDateTime Value, bool Date1904)
{
    if (Value > 0 && Value < 1)
        return Value;
    if (Date1904)
        return Value - k1904Offset;
    // Undoes the shift for days 2 to 60: 2 gives 1 and 60 gives 59. Serial 60 therefore never
    // comes out of the 1900 system.
    return Value >= 2 && Value < 61 ? Value - 1 : Value;
}

// Looks for the first y, m, d, h or s that is not part of a literal. "0.00" gives false and
// "dd.mm" true; 0 "days" gives false, because the quoted part is skipped.
bool IsDateFormatText(const QString &Format)
{
    const qsizetype n = Format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Format.at(i).toLower();
        if (c == QLatin1Char('"')) {
            const qsizetype close = Format.indexOf(QLatin1Char('"'), i + 1);
            // An unclosed quote takes the rest of the text: i = n ends the loop.
            i = close < 0 ? n : close;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // These three take the next character as their operand, so it is stepped over: the d
            // in \d or _d is no day.
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = Format.indexOf(QLatin1Char(']'), i + 1);
            // A length of -1 makes mid() run to the end when the bracket is not closed. The repeat
            // test below keeps colours out: [Magenta] begins with m, but holds other letters too.
            const QString inner = Format.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            // [h], [mm], [ss]: elapsed time; anything else in brackets is a colour, locale or condition.
            if (!inner.isEmpty() && QStringLiteral("hms").contains(inner.at(0)) &&
                inner.count(inner.at(0)) == inner.size())
                return true;
            i = close < 0 ? n : close;
        } else if (QStringLiteral("ymdhs").contains(c)) {
            return true;
        }
    }
    return false;
}

// ---- stream ----

bool TxlsStream::Read(qint64 Count, QByteArray &Bytes)
{
    // A read that does not fit changes neither the position nor Bytes.
    if (Count < 0 || Count > Remaining())
        return false;
    // With m_shareBytes the array only refers to the bytes of m_data, which must then outlive it
    // unchanged. Qt makes a copy when such an array is first written to.
    Bytes = m_shareBytes ? QByteArray::fromRawData(m_data.constData() + m_position, qsizetype(Count))
                         : m_data.mid(m_position, Count);
    m_position += Count;
    return true;
}

// ---- reading across CONTINUE records ----

void ReadMem(const TbiffRecord *&Record, int &Position, int Count, void *Destination)
{
    // The count is checked against the whole chain before anything is copied, so a failure here
    // leaves the destination unwritten. Position may equal DataSize(): the next byte then comes
    // from the following record.
    if (Position < 0 || Position > Record->DataSize() || Count < 0 || Count > Record->BytesLeft(Position))
        errorReadingRecord();
    // Null is allowed: the bytes are then stepped over without being copied.
    char *out = static_cast<char *>(Destination);
    while (Count > 0) {
        const int available = Record->DataSize() - Position;
        // The step to the next record waits until a byte is needed, so a read that ends exactly at
        // a boundary leaves the caller at the end of the old record. TxlsString relies on this to
        // notice the boundary and read the option byte there. Empty records are passed over by the
        // same branch.
        if (available == 0) {
            Record = Record->Continue();
            Position = 0;
            if (!Record)
                errorReadingRecord();
            continue;
        }
        const int n = std::min(available, Count);
        if (out) {
            std::memcpy(out, Record->Data().constData() + Position, size_t(n));
            out += n;
        }
        Position += n;
        Count -= n;
    }
}

// ---- strings ----

namespace {
// The bytes are collected first and converted afterwards, so a value may lie across two records
// and at any alignment.
template <typename T> T readValue(const TbiffRecord *&Record, int &Position)
{
    uchar bytes[sizeof(T)];
    ReadMem(Record, Position, int(sizeof(T)), bytes);
    return qFromLittleEndian<T>(bytes);
}

// Reads Count bytes into a new array once they are known to be there.
QByteArray readBlock(const TbiffRecord *&Record, int &Position, qint64 Count)
{
    if (Count > Record->BytesLeft(Position))
        errorReadingRecord();
    QByteArray bytes(qsizetype(Count), Qt::Uninitialized);
    ReadMem(Record, Position, int(Count), bytes.data());
    return bytes;
}
} // namespace

// Reads one string and leaves Record and Position just behind it, so strings can be read one after
// another. The order is fixed: a count of one or two bytes, the option byte, the run count and
// phonetic size if flagged, then characters, runs and phonetic block. Bit 0 of the option byte
// means two bytes a character.
TxlsString::TxlsString(const TbiffRecord *&Record, int &Position, int LengthBytes_) : LengthBytes(LengthBytes_)
{
    CharCount = LengthBytes == 1 ? readValue<quint8>(Record, Position) : readValue<quint16>(Record, Position);
    OptionFlags = readValue<quint8>(Record, Position);
    if (OptionFlags & 8)
        RunCount = readValue<quint16>(Record, Position);
    if (OptionFlags & 4)
        PhoneticSize = readValue<quint32>(Record, Position);
    // Every character takes at least one byte: a count beyond what the chain holds is refused
    // before anything is allocated.
    if (CharCount > Record->BytesLeft(Position))
        errorReadingRecord();

    bool wide = IsWide();      // the string as a whole
    bool segmentWide = wide;   // the characters of the current record
    if (wide)
        WideValue.reserve(CharCount);
    else
        NarrowValue.reserve(CharCount);
    int read = 0;
    while (read < CharCount) {
        const int available = Record->DataSize() - Position;
        if (available <= 0) {
            Record = Record->Continue();
            Position = 0;
            if (!Record)
                errorReadingRecord();
            // Characters continued in the next record: it starts with a fresh option byte.
            if (read > 0) {
                // The width may change at each boundary inside the characters. If none was read
                // yet, the characters simply start in the new record and there is no option byte
                // to take.
                segmentWide = readValue<quint8>(Record, Position) & 1;
                if (segmentWide && !wide) {
                    // The characters so far are widened once, and the flag is set so that Value()
                    // takes WideValue. This is not undone later: a narrow segment after a wide one
                    // goes into WideValue with high bytes of 0.
                    WideValue = QString::fromLatin1(NarrowValue);
                    NarrowValue.clear();
                    wide = true;
                    OptionFlags |= 1;
                }
            }
            continue;
        }
        const int width = segmentWide ? 2 : 1;
        if (available < width) {
            // A wide character cut by a record boundary (only in damaged files).
            WideValue.append(QChar(readValue<quint16>(Record, Position)));
            ++read;
            continue;
        }
        // Whole characters only: 5 bytes left at width 2 give 2 characters, and the odd byte is
        // left for the branch above on the next round.
        const int n = std::min(CharCount - read, available / width);
        const uchar *p = reinterpret_cast<const uchar *>(Record->Data().constData()) + Position;
        if (segmentWide) {
            for (int i = 0; i < n; ++i)
                WideValue.append(QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8))));
        } else if (wide) {
            for (int i = 0; i < n; ++i)
                WideValue.append(QChar(char16_t(p[i])));
        } else {
            NarrowValue.append(reinterpret_cast<const char *>(p), n);
        }
        Position += n * width;
        read += n;
    }
    // A run takes 4 bytes. Unlike the characters, these two blocks go on in a next record without
    // an option byte.
    Runs = readBlock(Record, Position, qint64(RunCount) * 4);
    Phonetic = readBlock(Record, Position, qint64(PhoneticSize));
}

QString TxlsString::Value() const
{
    // Narrow bytes are the low halves of UTF-16 units, which is just what Latin-1 decoding makes
    // of them.
    return IsWide() ? WideValue : QString::fromLatin1(NarrowValue);
}

TxlsSSTEntry::~TxlsSSTEntry()
{
    if (OnDestroy)
        OnDestroy(this);
}

// ---- records ----

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false; // the sanitizer must see every record's own allocation
#else
constexpr bool kPooled = true;
#endif

// Slabs carved into blocks of a few sizes (multiples of 8 bytes up to kLargest), each size with
// a list of the blocks given back. All slabs go back to the system when no block is in use, so
// that a closed workbook leaves nothing behind.
class RecordPool
{
public:
    static constexpr std::size_t kLargest = 256;

    void *Allocate(std::size_t Size)
    {
        // The list is chosen by the rounded size: requests of 41 to 48 bytes share list 6.
        const std::size_t size = roundUp(Size);
        const Lock lock(m_busy);
        // Counted before a block is found. The catch below must take it back, or the count would
        // never return to 0 and no slab would be freed.
        ++m_live;
        FreeBlock *&list = m_free[size / 8];
        if (list) {
            FreeBlock *block = list;
            list = block->Next;
            return block;
        }
        // What is left of the old slab, less than the size asked for, is given up.
        if (std::size_t(m_end - m_next) < size) {
            try {
                // Room for the pointer is made first, so that push_back after the allocation
                // cannot throw and lose the new slab.
                m_slabs.reserve(m_slabs.size() + 1);
                m_next = static_cast<char *>(::operator new(kSlabSize));
            } catch (...) {
                --m_live;
                throw;
            }
            m_slabs.push_back(m_next);
            m_end = m_next + kSlabSize;
        }
        void *block = m_next;
        m_next += size;
        return block;
    }

    // Size must be the one given to Allocate, as it picks the list; a wrong one would later hand
    // out a block that is too small.
    void Release(void *Pointer, std::size_t Size)
    {
        const Lock lock(m_busy);
        // With no block in use, the lists, m_next and m_end point only into slabs about to go. All
        // are reset together, since one left over would hand out freed memory.
        if (--m_live == 0) {
            for (char *slab : m_slabs)
                ::operator delete(slab);
            m_slabs.clear();
            m_slabs.shrink_to_fit();
            std::fill(std::begin(m_free), std::end(m_free), nullptr);
            m_next = m_end = nullptr;
            return;
        }
        auto *block = static_cast<FreeBlock *>(Pointer);
        FreeBlock *&list = m_free[roundUp(Size) / 8];
        block->Next = list;
        list = block;
    }

private:
    // Laid over the first bytes of a block given back, so the lists need no memory of their own.
    // This is why roundUp never goes below its size.
    struct FreeBlock {
        FreeBlock *Next;
    };
    // A spin lock: held for a few instructions, where a mutex would cost as much as the block.
    struct Lock {
        explicit Lock(std::atomic_flag &Flag) : m_flag(Flag)
        {
            while (m_flag.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        ~Lock() { m_flag.clear(std::memory_order_release); }
        std::atomic_flag &m_flag;
    };
    static constexpr std::size_t kSlabSize = 2 * 1024 * 1024;

    // Adding 7 and clearing the low three bits goes up to a multiple of 8: 41 gives 48, and 48
    // stays 48.
    static std::size_t roundUp(std::size_t Size) { return (std::max(Size, sizeof(FreeBlock)) + 7) & ~std::size_t(7); }

    std::atomic_flag m_busy;
    std::vector<char *> m_slabs;
    // Indexed by size / 8: blocks of 256 bytes use index 32, hence the extra entry.
    FreeBlock *m_free[kLargest / 8 + 1] = {};
    char *m_next = nullptr;
    char *m_end = nullptr;
    std::size_t m_live = 0;
};

RecordPool &recordPool()
{
    // Never destroyed: records may outlive static destruction order.
    static RecordPool *pool = new RecordPool;
    return *pool;
}
} // namespace

void *TbiffRecord::operator new(std::size_t Size)
{
    // operator delete repeats this test on the same size. The two must change together, or a block
    // would go back to the wrong allocator.
    if (!kPooled || Size > RecordPool::kLargest)
        return ::operator new(Size);
    return recordPool().Allocate(Size);
}

// Given a virtual destructor, the size passed is that of the object's real class, also when it is
// deleted through a base pointer. Release needs exactly that size.
void TbiffRecord::operator delete(void *Pointer, std::size_t Size)
{
    if (!Pointer)
        return;
    if (!kPooled || Size > RecordPool::kLargest) {
        ::operator delete(Pointer);
        return;
    }
    recordPool().Release(Pointer, Size);
}

TbiffRecord::TbiffRecord(TxlsSection *Section, quint16 Id, QByteArray Data)
    : m_section(Section), m_data(std::move(Data)), m_id(Id)
{
}

TbiffRecord::~TbiffRecord()
{
    // A chain may hold any number of records: free it one by one rather than recursively.
    std::unique_ptr<TbiffContinue> next = std::move(m_continue);
    while (next) {
        // Taking the link out first leaves next without a chain, so its destructor has nothing
        // further to free when it is replaced.
        std::unique_ptr<TbiffContinue> after = std::move(static_cast<TbiffRecord *>(next.get())->m_continue);
        next = std::move(after);
    }
    // The chain is gone by now, and so are the parts of derived classes: a handler can use only
    // what TbiffRecord itself holds.
    if (OnDestroy)
        OnDestroy(this);
}

void TbiffRecord::AddContinue(std::unique_ptr<TbiffContinue> Record)
{
    // One link for each record: a longer chain grows by adding to its last record, as LoadRecord
    // does.
    if (m_continue)
        throw ExlsFileError(QString::fromLatin1(sTwoContinues));
    m_continue = std::move(Record);
}

// Notes in each record how many bytes follow it in the chain: sizes of 100, 50 and 20 give 70, 20
// and 0. It must run again if a link is added later, or the new bytes would not be counted.
void TbiffRecord::ChainComplete()
{
    // Nearly every record stands alone.
    if (!m_continue) {
        m_chainAfter = 0;
        return;
    }
    // The links lead only forward, while the sums are built from the end, hence the list of
    // pointers.
    std::vector<TbiffRecord *> chain;
    for (TbiffRecord *r = this; r; r = r->m_continue.get())
        chain.push_back(r);
    qint64 after = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->m_chainAfter = after;
        after += (*it)->DataSize();
    }
}

void TbiffRecord::ReadError()
{
    errorReadingRecord();
}

quint8 TbiffRecord::Byte(int Offset) const
{
    CheckField(Offset, 1);
    return quint8(m_data.at(Offset));
}

void TbiffRecord::SetWord(int Offset, quint16 Value)
{
    // The value read is dropped; the write happens only if the same field could be read. data()
    // then detaches an array that shares the stream's bytes, so only this record changes.
    Word(Offset);
    qToLittleEndian(Value, m_data.data() + Offset);
}

void TbiffRecord::SetDouble(int Offset, double Value)
{
    Double(Offset);
    quint64 bits;
    std::memcpy(&bits, &Value, sizeof bits);
    qToLittleEndian(bits, m_data.data() + Offset);
}

void InvalidRecord(quint16 Id)
{
    throw ExlsFileError(QString::fromLatin1(sRecordInvalid).arg(QString::number(Id, 16).toUpper()));
}

void TbiffRecord::Invalid() const
{
    InvalidRecord(m_id);
}

TbiffBOF::TbiffBOF(TxlsSection *Section, quint16 Id, QByteArray Data) : TbiffRecord(Section, Id, std::move(Data))
{
    RequireSize(4);
}

namespace {
// The string at Offset of the record's own data (its CONTINUE records are not attached yet);
// nothing when it does not fit.
std::optional<QString> ownString(const TbiffRecord &Record, int Offset, int LengthBytes)
{
    // A string that cannot be read becomes an empty result, so that the constructors can raise
    // Invalid(), whose message names the record's id.
    try {
        const TbiffRecord *r = &Record;
        int position = Offset;
        return TxlsString(r, position, LengthBytes).Value();
    } catch (const ExlsFileError &) {
        return std::nullopt;
    }
}
} // namespace

TbiffBoundSheet::TbiffBoundSheet(TxlsSection *Section, quint16 Id, QByteArray Data)
    : TbiffRecord(Section, Id, std::move(Data))
{
    // The name starts at offset 6, and its length byte and option byte are the least it takes: 6 +
    // 1 + 1 = 8.
    RequireSize(8);
    const std::optional<QString> name = ownString(*this, 6, 1);
    if (!name)
        Invalid();
    m_sheetName = *name;
}

QString TbiffString::Text() const
{
    // The string reader moves both variables on through the chain, so it gets copies. The text is
    // decoded anew at each call.
    const TbiffRecord *r = this;
    int position = 0;
    return TxlsString(r, position, 2).Value();
}

TbiffShrFmla::TbiffShrFmla(TxlsSection *Section, quint16 Id, QByteArray Data) : TbiffRecord(Section, Id, std::move(Data))
{
    RequireSize(10);
}

TbiffXF::TbiffXF(TxlsSection *Section, quint16 Id, QByteArray Data) : TbiffRecord(Section, Id, std::move(Data))
{
    RequireSize(4);
}

TbiffFormat::TbiffFormat(TxlsSection *Section, quint16 Id, QByteArray Data) : TbiffRecord(Section, Id, std::move(Data))
{
    // The format's number takes 2 bytes, the text's length 2 and its option byte 1.
    RequireSize(5);
    const std::optional<QString> text = ownString(*this, 2, 2);
    if (!text)
        Invalid();
    m_formatText = *text;
}

TbiffSST::TbiffSST(TxlsSection *Section, quint16 Id, QByteArray Data) : TbiffRecord(Section, Id, std::move(Data))
{
    RequireSize(8);
}

TbiffColRow::TbiffColRow(TxlsSection *Section, quint16 Id, QByteArray Data) : TbiffRecord(Section, Id, std::move(Data))
{
    RequireSize(4);
}

TbiffMultiple::TbiffMultiple(TxlsSection *Section, quint16 Id, QByteArray Data)
    : TbiffRecord(Section, Id, std::move(Data))
{
    RequireSize(6);
}

namespace {
// The single-cell data of one cell of a MUL record: row, column, then Tail (XF and value).
QByteArray cellData(int Row, int Col, const char *Tail, int TailSize)
{
    // Laid out like the data of a single-cell record, so that the ordinary cell classes can read
    // it.
    QByteArray data(4 + TailSize, Qt::Uninitialized);
    qToLittleEndian(quint16(Row), data.data());
    qToLittleEndian(quint16(Col), data.data() + 2);
    std::memcpy(data.data() + 4, Tail, size_t(TailSize));
    return data;
}
} // namespace

std::unique_ptr<TbiffCell> TbiffMulBlank::NextCell()
{
    // Row and first column take 4 bytes in front and 2 more stand at the end, so n cells make 6 +
    // 2n bytes. With 3 cells, 12 bytes, Index 2 gives 10 and passes; Index 3 gives 12 and ends the
    // walk.
    if ((Index + 1) * 2 + 4 >= DataSize())
        return nullptr;
    const int i = Index++;
    return std::make_unique<TbiffBlank>(Section(), biffBlank,
                                        cellData(Row(), FirstCol() + i, Data().constData() + 4 + 2 * i, 2));
}

std::unique_ptr<TbiffCell> TbiffMulRK::NextCell()
{
    // The same test with 6 bytes a cell: 2 cells make 18 bytes, Index 1 gives 16 and passes, Index
    // 2 gives 22 and ends the walk.
    if ((Index + 1) * 6 + 4 >= DataSize())
        return nullptr;
    const int i = Index++;
    return std::make_unique<TbiffRK>(Section(), biffRK, cellData(Row(), FirstCol() + i, Data().constData() + 4 + 6 * i, 6));
}

std::unique_ptr<TbiffRecord> CreateRecord(TxlsSection *Section, quint16 Id, QByteArray Data)
{
    // An id without a class of its own becomes a plain TbiffRecord, so its data is kept and not
    // refused. Constructors that require a size may raise from here.
    switch (Id) {
    case biffFormula:
        return std::make_unique<TbiffFormula>(Section, Id, std::move(Data));
    case biffEOF:
        return std::make_unique<TbiffEOF>(Section, Id, std::move(Data));
    case biffName:
        return std::make_unique<TbiffName>(Section, Id, std::move(Data));
    case biffContinue:
        return std::make_unique<TbiffContinue>(Section, Id, std::move(Data));
    case biffBoundSheet:
        return std::make_unique<TbiffBoundSheet>(Section, Id, std::move(Data));
    case biffMulRK:
        return std::make_unique<TbiffMulRK>(Section, Id, std::move(Data));
    case biffMulBlank:
        return std::make_unique<TbiffMulBlank>(Section, Id, std::move(Data));
    case biffXF:
        return std::make_unique<TbiffXF>(Section, Id, std::move(Data));
    case biffSST:
        return std::make_unique<TbiffSST>(Section, Id, std::move(Data));
    case biffLabelSST:
        return std::make_unique<TbiffLabelSST>(Section, Id, std::move(Data));
    case biffBlank:
        return std::make_unique<TbiffBlank>(Section, Id, std::move(Data));
    case biffNumber:
        return std::make_unique<TbiffNumber>(Section, Id, std::move(Data));
    case biffBoolErr:
        return std::make_unique<TbiffBoolErr>(Section, Id, std::move(Data));
    case biffString:
        return std::make_unique<TbiffString>(Section, Id, std::move(Data));
    case biffBOF:
    case biffBOF2:
        return std::make_unique<TbiffBOF>(Section, Id, std::move(Data));
    case biffRK:
        return std::make_unique<TbiffRK>(Section, Id, std::move(Data));
    case biffFormat:
        return std::make_unique<TbiffFormat>(Section, Id, std::move(Data));
    case biffShrFmla:
        return std::make_unique<TbiffShrFmla>(Section, Id, std::move(Data));
    default:
        return std::make_unique<TbiffRecord>(Section, Id, std::move(Data));
    }
}

namespace {
QByteArray readData(TxlsStream &Stream, quint32 Header)
{
    QByteArray data;
    // The upper half of the header is the data size, the lower half the id: 0x00080006 announces 8
    // bytes for record 6.
    if (!Stream.Read(Header >> 16, data))
        throw Exception(QString::fromLatin1(sFileInvalid));
    return data;
}
} // namespace

std::unique_ptr<TbiffRecord> LoadRecord(TxlsSection *Section, TxlsStream &Stream, quint32 Header)
{
    std::unique_ptr<TbiffRecord> record = CreateRecord(Section, quint16(Header & 0xFFFF), readData(Stream, Header));
    // The CONTINUE records after it form its chain, read one after the other.
    TbiffRecord *last = record.get();
    while (Stream.Remaining() >= 4) {
        const quint32 next = Stream.PeekHeader();
        const quint16 nextId = quint16(next & 0xFFFF);
        if (nextId == biffContinue) {
            // The header was only peeked at; it must be taken from the stream before the data
            // behind it can be read.
            Stream.ReadHeader();
            auto link = std::make_unique<TbiffContinue>(Section, biffContinue, readData(Stream, next));
            TbiffContinue *raw = link.get();
            last->AddContinue(std::move(link));
            last = raw;
            continue;
        }
        // Only a formula has a text result; an array or table formula's range record may stand
        // between the formula and its STRING.
        const quint16 id = record->Id();
        // A STRING that is allowed here is not consumed: it stays in the stream as the next record
        // to load.
        if (nextId == biffString && id != biffFormula && id != biffShrFmla && id != biffArray && id != biffTable)
            throw ExlsFileError(QString::fromLatin1(sFileInvalid));
        break;
    }
    record->ChainComplete();
    return record;
}

} // namespace XLSFile
