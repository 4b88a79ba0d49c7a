/*
 * Reads dBASE and FoxPro tables and turns each stored field into text. Both constructors go
 * through Open, which checks the header, builds the field list and only then marks the reader
 * active; the memo file is attached afterwards, since its kind depends on the version byte.
 * ReadRecord loads one record into a buffer and moves the record counter on, and FieldText cuts
 * fields out of that buffer, following memo fields into the memo file. Errors go through Fail,
 * which closes a table that is not yet active but leaves an active one open.
 */
#include "import/DBFFile.h"

#include "import/CodePage.h"
#include "platform/classes/TextEncodings.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {
// Both the unit in which ".dbt" block numbers count and the size of each read from that file.
constexpr int kDbtBlock = 512;

// The file of that name, or the one in its folder whose name differs only by letter case.
QString FindWithoutCase(const QString &Path)
{
    // An exact match wins; otherwise the first match in name order is taken. When nothing matches,
    // the path comes back unchanged, so the caller's own open or exists check decides what a
    // missing file means.
    const QFileInfo info(Path);
    if (info.exists())
        return Path;
    const QDir dir = info.dir();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return Path;
}

// The path without the extension of its file name.
QString WithoutExtension(const QString &Path)
{
    const qsizetype slash = Path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = Path.lastIndexOf(QLatin1Char('.'));
    // The dot must come after the last slash, or a dot in a folder name would be cut:
    // "/data.v1/people" stays whole, "/data.v1/people.dbf" becomes "/data.v1/people".
    return dot > slash ? Path.left(dot) : Path;
}

// The single-byte code page a table's language-driver mark names; windows-1252 for an unknown
// mark, and for the multi-byte sets of East Asia, which a byte-by-byte page cannot hold.
const TCodePage &CodePageOfMark(quint8 Mark)
{
    const QString name = EncodingOfCodePage(CodePageOfDbfLanguageDriver(Mark));
    if (!name.isEmpty()) {
        const TCodePage &page = TCodePage::ByName(name.toLatin1().constData());
        if (page.IsSingleByte())
            return page;
    }
    return TCodePage::ByName("windows-1252");
}

// The version bytes of the tables with 32-byte field descriptors: dBASE III to V, FoxBASE, FoxPro,
// Visual FoxPro, Clipper and Visual Objects (dBASE 7 lays its descriptors out otherwise).
bool KnownVersion(quint8 Version)
{
    switch (Version) {
    case 0x02: case 0x03: case 0x05: case 0x07: case 0x30: case 0x31: case 0x32: case 0x43: case 0x63:
    case 0x7B: case 0x83: case 0x87: case 0x8B: case 0x8E: case 0xB3: case 0xCB: case 0xE5: case 0xF5:
    case 0xFB:
        return true;
    default:
        return false;
    }
}

// The field types of those tables (upper-cased).
bool KnownFieldType(char Type)
{
    // The test for 0 is needed because strchr also finds the string's closing zero and would
    // accept an empty type byte.
    return Type != 0 && std::strchr("CNFLDMBGPYTIVXOQW@+0", Type) != nullptr;
}

// At must leave room for the whole number within Bytes; Open makes sure of the full 32 header
// bytes before it calls these helpers.
quint16 Le16(const QByteArray &Bytes, int At)
{
    return qFromLittleEndian<quint16>(Bytes.constData() + At);
}
quint32 Le32(const QByteArray &Bytes, int At)
{
    return qFromLittleEndian<quint32>(Bytes.constData() + At);
}

// A currency value (ten-thousandths) as a decimal text without trailing zeros.
QString CurrencyText(qint64 Value)
{
    const bool negative = Value < 0;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose positive value
    // does not fit the signed type.
    const quint64 magnitude = negative ? quint64(0) - quint64(Value) : quint64(Value);
    QString text = QString::number(magnitude / 10000);
    // Padding to four digits keeps the zeros after the point: 10500 gives "1" and "0500", so
    // "1.05". For 20000 all four zeros are chopped and the point is left out, giving "2".
    QString fraction = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return negative ? QLatin1Char('-') + text : text;
}
} // namespace

// ---- opening --------------------------------------------------------------------------------

QString TDBFRead::TableFileName(const QString &FileName)
{
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    // Without any dot both positions are -1, so this also covers a bare name: "people" becomes
    // "people.DBF". A dot in a folder name does not count as an extension.
    if (dot <= slash)
        return FileName + QStringLiteral(".DBF");
    if (FileName.mid(dot).compare(QStringLiteral(".DBF"), Qt::CaseInsensitive) == 0)
        return FileName;
    return FileName.left(dot) + QStringLiteral(".DBF");
}

TDBFRead::TDBFRead(const QString &FileName, const QString &Unmarked) : m_unmarked(Unmarked)
{
    m_fileName = FindWithoutCase(TableFileName(FileName));
    auto table = std::make_unique<QFile>(m_fileName);
    if (!table->open(QIODevice::ReadOnly))
        Fail(dbfOpen);
    m_table = std::move(table);
    Open();
    // An empty file leaves the reader inactive without an exception, and then there is no header
    // to tell the memo kind from.
    if (!m_active)
        return;
    const QString base = WithoutExtension(m_fileName);
    const bool dbt = quint8(m_header.at(0)) == 0x83;
    auto memo = std::make_unique<QFile>(FindWithoutCase(base + (dbt ? QStringLiteral(".dbt") : QStringLiteral(".fpt"))));
    // A memo file that is missing or cannot be opened is no error: the memo kind stays dmkNone and
    // memo fields read as empty.
    if (memo->exists() && memo->open(QIODevice::ReadOnly))
        AttachMemo(std::move(memo));
}

// Takes ownership of both devices but does not open them. Table must already be open, readable and
// at its start, since the header is read from the current position while records are sought by
// absolute position. A memo device that is not open is ignored.
TDBFRead::TDBFRead(std::unique_ptr<QIODevice> Table, std::unique_ptr<QIODevice> Memo, const QString &Unmarked)
    : m_unmarked(Unmarked)
{
    m_table = std::move(Table);
    if (!m_table || !m_table->isOpen() || !m_table->isReadable())
        Fail(dbfOpen);
    Open();
    if (m_active && Memo && Memo->isOpen())
        AttachMemo(std::move(Memo));
}

// Needs m_header, so it may run only after Open has succeeded. A ".fpt" header shorter than 8
// bytes leaves the block size at 0, which ReadFPTMemo reports as damage once a memo is asked for.
void TDBFRead::AttachMemo(std::unique_ptr<QIODevice> Memo)
{
    m_memo = std::move(Memo);
    m_memoKind = quint8(m_header.at(0)) == 0x83 ? dmkDBT : dmkFPT;
    // The memo header: ".dbt" 512 bytes kept; ".fpt" the next free block and the block size.
    m_memoHeader = m_memo->read(m_memoKind == dmkDBT ? kDbtBlock : 8);
    if (m_memoKind == dmkFPT && m_memoHeader.size() >= 8) {
        m_nextFreeBlock = qFromBigEndian<quint32>(m_memoHeader.constData());
        m_blockSize = qFromBigEndian<quint16>(m_memoHeader.constData() + 6);
    }
}

TDBFRead::~TDBFRead() = default;

void TDBFRead::Open()
{
    // Set before anything can return early, because CodePage and Encoding dereference this pointer
    // even when the file turns out to be empty.
    m_codePage = &TCodePage::ByName("windows-1252");
    m_header = m_table->read(32);
    if (m_header.isEmpty()) {
        // Reading nothing from an empty file only sets LastError; reading nothing from a file that
        // has content is a read error.
        if (m_table->atEnd() || m_table->size() == 0) {
            m_lastError = dbfEmpty;
            return;
        }
        Fail(dbfRead);
    }
    if (m_header.size() < 32)
        Fail(dbfInvalid);
    const quint8 mark = quint8(m_header.at(29));
    // The character set must be settled before the descriptors are read, since field names are
    // decoded with it too.
    m_codePage = &CodePageOfMark(mark);
    if (mark == 0 && !m_unmarked.isEmpty()) {
        m_decoder = std::make_unique<TTextDecoder>(m_unmarked);
        if (!m_decoder->IsValid())
            throw EDBFError(dbfInvalid, QStringLiteral("Unknown character set \"%1\"").arg(m_unmarked));
    } else {
        // The table's own mark wins over the caller's set. Clearing the name makes Encoding report
        // the code page in use.
        m_unmarked.clear();
    }
    m_recordCount = Le32(m_header, 4);
    m_headerLength = Le16(m_header, 8);
    m_recordLength = Le16(m_header, 10);
    // A file that only bears a table's name (a text or a picture renamed) is refused by what every
    // writer puts into a header: a known version, a date of last update, a header that fits the
    // file, and field descriptors of known types ending in a carriage return.
    const quint8 version = quint8(m_header.at(0));
    if (!KnownVersion(version))
        Fail(dbfInvalid, QStringLiteral("(version byte 0x%1 is none of a dBASE III to V or FoxPro table)").arg(version, 2, 16, QLatin1Char('0')));
    // Bytes 2 and 3 are the month and the day. Zeros pass, so a header without a date is accepted.
    if (quint8(m_header.at(2)) > 12 || quint8(m_header.at(3)) > 31)
        Fail(dbfInvalid, QStringLiteral("(the date of the last update is no date)"));
    if (m_headerLength < 33)
        Fail(dbfInvalid, QStringLiteral("(a header of %1 bytes holds no field descriptors)").arg(m_headerLength));
    if (m_headerLength > m_table->size())
        Fail(dbfInvalid, QStringLiteral("(the header claims %1 bytes, the file has %2)").arg(m_headerLength).arg(m_table->size()));

    // The 32 bytes of the main header take one share of the length: a header of 97 bytes gives 97
    // / 32 - 1 = 2 descriptors at most, and the byte left over is the terminator.
    const int most = m_headerLength / 32 - 1;
    // Byte 0 of a record is the deletion mark, so the first field starts at 1. Fields of 10 and 5
    // bytes start at 1 and 11 and leave offset at 16, the least record length that holds them.
    int offset = 1;
    bool terminated = false;
    for (int i = 0; i < most; ++i) {
        const QByteArray d = m_table->read(32);
        if (!d.isEmpty() && d.at(0) == '\r') {
            terminated = true;
            break;
        }
        if (d.size() < 32)
            Fail(dbfRead);
        TDescriptor field;
        const char *name = d.constData();
        // The name ends at the first zero byte or after 10 bytes; strnlen keeps a name without a
        // zero from running into the type byte.
        const size_t nameLength = strnlen(name, 10);
        const QByteArrayView nameBytes(name, qsizetype(nameLength));
        field.Name = Decode(nameBytes).trimmed().toUpper();
        // Only ASCII letters are raised, so the result does not depend on a locale and other bytes
        // reach KnownFieldType as they are.
        field.Type = d.at(11) >= 'a' && d.at(11) <= 'z' ? char(d.at(11) - 'a' + 'A') : d.at(11);
        // Control bytes are looked for in the raw name, because trimming the decoded text could
        // already have removed some of them.
        if (field.Name.isEmpty() || std::any_of(nameBytes.begin(), nameBytes.end(), [](char c) { return quint8(c) < 0x20; }))
            Fail(dbfInvalid, QStringLiteral("(field descriptor %1 has no name)").arg(i + 1));
        if (!KnownFieldType(field.Type))
            Fail(dbfInvalid, QStringLiteral("(field %1 has no field type: byte 0x%2)")
                                 .arg(field.Name)
                                 .arg(quint8(d.at(11)), 2, 16, QLatin1Char('0')));
        field.Offset = offset;
        field.Length = quint8(d.at(16));
        field.Decimals = quint8(d.at(17));
        field.Flags = quint8(d.at(31));
        offset += field.Length;
        m_fields.push_back(field);
    }
    // The descriptors end in a carriage return where the header has room for it.
    if (!terminated && 32 + 32 * qint64(m_fields.size()) < m_headerLength) {
        char end = 0;
        if (!m_table->getChar(&end) || end != '\r')
            Fail(dbfInvalid, QStringLiteral("(the field descriptors do not end where the header says)"));
    }
    if (m_fields.empty())
        Fail(dbfInvalid, QStringLiteral("(the table has no fields)"));
    // Fields that do not fit the record would read the next record's bytes.
    if (m_recordLength < offset)
        Fail(dbfInvalid, QStringLiteral("(the fields take %1 bytes of a record of %2)").arg(offset).arg(m_recordLength));

    // Whole records are counted from the file size, so an end mark after the last one is not taken
    // for a record: 158 bytes with a header of 97 and records of 20 give 61 / 20 = 3. The division
    // cannot meet a zero, as the record length is at least offset, which starts at 1. The smaller
    // of this and the header's count is kept.
    const qint64 size = m_table->size();
    const qint64 room = size > m_headerLength ? (size - m_headerLength) / m_recordLength : 0;
    m_storedCount = quint32(qMin<qint64>(room, m_recordCount));
    // The descriptor that brought the terminator was read as 32 bytes and may have run past it, so
    // the position is set anew.
    if (!m_table->seek(m_headerLength))
        Fail(dbfSeek);
    m_current = 1;
    // Set last, because Fail closes the table only while this is still false.
    m_active = true;
}

// ---- errors ---------------------------------------------------------------------------------

QString TDBFRead::ErrorText(int Code)
{
    switch (Code) {
    case dbfEmpty:
        return QStringLiteral("File is empty!");
    case dbfNoName:
        return QStringLiteral("File name not assigned!");
    case dbfNotFound:
        return QStringLiteral("File not found!");
    case dbfCreate:
        return QStringLiteral("File create error!");
    case dbfOpen:
        return QStringLiteral("File open error");
    case dbfSeek:
        return QStringLiteral("File seek error!");
    case dbfRead:
        return QStringLiteral("File read error!");
    case dbfWrite:
        return QStringLiteral("File write error!");
    case dbfMemory:
        return QStringLiteral("Out of memory!");
    case dbfInvalid:
        return QStringLiteral("Table file is invalid!");
    case dbfDescriptors:
        return QStringLiteral("Error creating field descriptor list!");
    case dbfRange:
        return QStringLiteral("Out of range!");
    case dbfMemoDamaged:
        return QStringLiteral("Memo is damaged!");
    case dbfShort:
        return QStringLiteral("File is shorter than its header claims:");
    default:
        return QStringLiteral("Unknown error!");
    }
}

// The detail follows the text after a blank, as in "File read error! (record 3)".
void TDBFRead::RaiseError(int Code, const QString &Detail)
{
    QString message = ErrorText(Code);
    if (!Detail.isEmpty())
        message += QLatin1Char(' ') + Detail;
    throw EDBFError(Code, message);
}

// Never returns. LastError is set before the exception is raised, so it can still be read after an
// error in an open table.
void TDBFRead::Fail(int Code, const QString &Detail)
{
    m_lastError = Code;
    // A table that fails while it is opened is closed again.
    if (!m_active) {
        m_fields.clear();
        m_table.reset();
    }
    RaiseError(Code, Detail);
    // An override that does not raise still must not let the read go on.
    throw EDBFError(Code, ErrorText(Code));
}

// ---- fields ---------------------------------------------------------------------------------

const TDescriptor *TDBFRead::Descriptor(int Index) const
{
    // The one place where an index is checked. The accessors below turn its null into an empty
    // name, a null character, 0 or false.
    return m_active && Index >= 0 && Index < int(m_fields.size()) ? &m_fields[size_t(Index)] : nullptr;
}

QString TDBFRead::FieldName(int Index) const
{
    const TDescriptor *d = Descriptor(Index);
    return d ? d->Name : QString();
}

QChar TDBFRead::FieldType(int Index) const
{
    const TDescriptor *d = Descriptor(Index);
    return d ? QChar(QLatin1Char(d->Type)) : QChar();
}

int TDBFRead::FieldLength(int Index) const
{
    const TDescriptor *d = Descriptor(Index);
    return d ? d->Length : 0;
}

bool TDBFRead::FieldReadable(int Index) const
{
    const TDescriptor *d = Descriptor(Index);
    if (!d)
        return false;
    // The binary types count only in the sizes FieldText can convert. FieldText does not refuse
    // the others but decodes their raw bytes as text, so a caller that wants real values asks here
    // first.
    switch (d->Type) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
    case 'M':
        return true;
    case 'I':
        return d->Length == 4;
    case 'B':
    case 'Y':
    case 'T':
        return d->Length == 8;
    default:
        return false;
    }
}

// ---- records --------------------------------------------------------------------------------

QString TDBFRead::Encoding() const
{
    // m_unmarked is left non-empty only when the table is read in the caller's set.
    return m_unmarked.isEmpty() ? QString::fromLatin1(m_codePage->Name()) : m_unmarked;
}

QString TDBFRead::Decode(QByteArrayView Bytes) const
{
    // Only a set the caller chose is held to its bytes: a marked table reads as it always did.
    return m_decoder ? m_decoder->Decode(Bytes, m_badText) : m_codePage->Decode(Bytes);
}

void TDBFRead::ReadRecord()
{
    // The flag gathers over all fields and memos decoded from one record, so it starts afresh
    // here.
    m_badText = false;
    if (Eof())
        Fail(dbfRead, QStringLiteral("(record %1)").arg(m_current));
    // The records the file holds are read; past them the header's count is what was wrong.
    if (m_current > m_storedCount)
        Fail(dbfShort, QStringLiteral("%1 of %2 records present").arg(m_storedCount).arg(m_recordCount));
    // Records count from 1: with a header of 97 bytes and records of 20, record 3 starts at 97 + 2
    // * 20 = 137.
    const qint64 position = m_headerLength + (m_current - 1) * qint64(m_recordLength);
    // In a sequential read the table already stands at the right place and no seek is made; memo
    // reads do not disturb this, as they use their own device.
    if (m_table->pos() != position && !m_table->seek(position))
        Fail(dbfSeek, QStringLiteral("(record %1)").arg(m_current));
    m_record = m_table->read(m_recordLength);
    if (m_record.size() < m_recordLength)
        Fail(dbfRead, QStringLiteral("(record %1)").arg(m_current));
    // The record has at least one byte here, because Open refuses a record length below 1.
    m_deleted = m_record.at(0) == '*';
    // Moved on only after a full read, so RecNo now names the record in the buffer.
    ++m_current;
}

void TDBFRead::ReadField(int Index, QString &Text)
{
    // Asking for field 0 is what moves to the next record, so a loop over the fields must start
    // with it and ask for it once. FieldText reads field 0 again without moving.
    if (Index == 0)
        ReadRecord();
    Text = FieldText(Index);
}

QString TDBFRead::FieldText(int Index)
{
    const TDescriptor *d = Descriptor(Index);
    // The buffer is empty until the first record is read.
    if (!d || m_record.isEmpty())
        return QString();
    const QByteArray bytes = m_record.mid(d->Offset, d->Length);
    const char *p = bytes.constData();
    switch (d->Type) {
    case 'M':
        // A memo field of 4 bytes holds the block number in binary; other lengths hold it as
        // digits.
        if (d->Length == 4)
            return ReadMemo(qFromLittleEndian<quint32>(p), Index);
        else {
            bool ok = false;
            // Blanks around the digits are dropped, so "        12" is block 12. An all-blank
            // field is no number and means that there is no memo.
            const qint64 block = bytes.trimmed().toLongLong(&ok);
            return ok ? ReadMemo(block, Index) : QString();
        }
    case 'I':
        // A length other than 4 leaves the switch and is decoded as plain text; B, Y and T do the
        // same for lengths other than 8.
        if (d->Length == 4)
            return QString::number(qFromLittleEndian<qint32>(p));
        break;
    case 'B':
        // The shortest form that reads back as the same double, so 0.1 gives "0.1" and no tail of
        // digits.
        if (d->Length == 8)
            return QString::number(qFromLittleEndian<double>(p), 'g', QLocale::FloatingPointShortest);
        break;
    case 'Y':
        if (d->Length == 8)
            return CurrencyText(qFromLittleEndian<qint64>(p));
        break;
    case 'T':
        if (d->Length == 8) {
            // The first four bytes are a Julian day, the last four the milliseconds since
            // midnight. Day 2451545 with 45296000 gives "20000101123456".
            const qint32 day = qFromLittleEndian<qint32>(p);
            const qint32 msecs = qFromLittleEndian<qint32>(p + 4);
            const QDate date = QDate::fromJulianDay(day);
            // Zeros and blanks both end here as an empty value: a zero field has day 0, and eight
            // blanks give day 538976288, far beyond the year 9999. The limit on the year also
            // keeps the text at four year digits.
            if (day <= 0 || !date.isValid() || date.year() < 1 || date.year() > 9999 || msecs < 0 ||
                msecs >= 24 * 3600 * 1000)
                return QString();
            // Parts of a second are cut off, not rounded, so the time cannot spill into the next
            // day.
            const int seconds = msecs / 1000;
            return date.toString(QStringLiteral("yyyyMMdd")) +
                   QStringLiteral("%1%2%3")
                       .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                       .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(seconds % 60, 2, 10, QLatin1Char('0'));
        }
        break;
    case 'L':
        // An unset logical value is stored as "?" or a blank, and both give empty text.
        if (bytes == "?" || bytes.trimmed().isEmpty())
            return QString();
        break;
    default:
        break;
    }
    return Decode(bytes);
}

// ---- memos ----------------------------------------------------------------------------------

void TDBFRead::MemoDamaged(int Index)
{
    // RecNo is the record whose field is being read, since ReadRecord has already moved on. The
    // table stays open after this error, so the caller may go on with the next record.
    Fail(dbfMemoDamaged, QStringLiteral("(record %1, field %2)").arg(RecNo()).arg(FieldName(Index)));
}

QString TDBFRead::ReadMemo(qint64 Block, int Index)
{
    // Block 0 is the memo file's header, so a number below 1 means an empty memo. Without a memo
    // file m_memo is null, and this test keeps the readers below from touching it.
    if (Block < 1 || m_memoKind == dmkNone)
        return QString();
    return m_memoKind == dmkDBT ? ReadDBTMemo(Block, Index) : ReadFPTMemo(Block, Index);
}

QString TDBFRead::ReadDBTMemo(qint64 Block, int Index)
{
    const qint64 size = m_memo->size();
    qint64 position = Block * kDbtBlock;
    // A block that starts at or past the end of the file is damage; running out of file later
    // merely ends the text.
    if (position >= size)
        MemoDamaged(Index);
    QByteArray text;
    for (;;) {
        if (!m_memo->seek(position))
            break;
        const QByteArray block = m_memo->read(kDbtBlock);
        if (block.isEmpty())
            break;
        // Two 0x1A end the memo; else text before a single one counts and the memo goes on.
        const qsizetype pair = block.indexOf("\x1A\x1A");
        if (pair >= 0) {
            text += block.left(pair);
            break;
        }
        const qsizetype end = block.indexOf('\x1A');
        text += end >= 0 ? block.left(end) : block;
        // A short block is the last one in the file, so a memo without its end mark stops here.
        if (block.size() < kDbtBlock)
            break;
        position += kDbtBlock;
    }
    // Soft line breaks of old memo editors.
    text.replace("\x8D\n", "\r\n");
    // Decoding waits until the blocks are joined, so a character of several bytes split by a block
    // edge is read whole. The line breaks are replaced before it, while 0x8D is still a raw byte
    // and not a character of the code page.
    return Decode(text);
}

QString TDBFRead::ReadFPTMemo(qint64 Block, int Index)
{
    // The block size comes from the memo header; at 0 every block number would lead back to the
    // file's start.
    if (m_blockSize == 0)
        MemoDamaged(Index);
    const qint64 size = m_memo->size();
    const qint64 position = Block * qint64(m_blockSize);
    // The 8 bytes before the text must fit as well. With blocks of 64 bytes, block 8 starts at 512
    // and needs a file of at least 520.
    if (position > size - 8 || !m_memo->seek(position))
        MemoDamaged(Index);
    const QByteArray head = m_memo->read(8);
    if (head.size() < 8)
        MemoDamaged(Index);
    // The type and the length are big-endian, unlike the numbers in the table itself.
    const quint32 type = qFromBigEndian<quint32>(head.constData());
    const quint32 length = qFromBigEndian<quint32>(head.constData() + 4);
    // The length is checked against the file before anything is allocated for it.
    if (qint64(length) > size - position - 8)
        MemoDamaged(Index);
    // Pictures give a fixed text in place of their bytes. This comes after the length check, so a
    // picture that is cut off is still reported as damaged.
    if (type == 0)
        return QStringLiteral("(Picture)");
    const QByteArray text = m_memo->read(length);
    if (text.size() < qsizetype(length))
        MemoDamaged(Index);
    return Decode(text);
}
