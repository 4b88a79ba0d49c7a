#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;
class TCodePage;
class TTextDecoder;

// A field descriptor of a dBASE table.
struct TDescriptor {
    // At most 10 characters, trimmed, upper case.
    QString Name;
    // The type letter, upper case ("C", "N", "D", "L", "M", ...).
    char Type = 0;
    // Where the field starts in the record: 1 for the first (byte 0 is the deletion mark).
    int Offset = 0;
    int Length = 0;
    int Decimals = 0;
    // Byte 31 of the descriptor.
    quint8 Flags = 0;
};

// A failure of the dBASE reader; Code is one of TDBFRead's error codes.
class EDBFError : public Exception
{
public:
    EDBFError(int Code, const QString &Message) : Exception(Message), m_code(Code) {}
    int Code() const { return m_code; }

private:
    int m_code;
};

enum TDBFMemoKind { dmkNone, dmkDBT, dmkFPT };

// Reads a dBASE table record by record, with the memos of its ".dbt" (version byte 0x83) or
// ".fpt" memo file (any other version byte) when that file exists.
// - Descriptors end at the 0x0D terminator, or after (header length div 32) - 1 of them; record n
//   starts at header length + (n - 1) x record length. A record length shorter than the fields
//   make the table invalid.
// - Text is read in the code page of header byte 29 (0x01 437, 0x02 850, 0x03 and 0x57 1252, 0x64
//   852, 0x65 866, 0xC8 1250, 0xC9 1251; windows-1252 for any other). A table without the mark
//   (byte 29 is 0, as spreadsheet programs write) is read in the character set the caller names,
//   when it names one.
// - The table name gets the extension ".DBF"; it and the memo file are found in their folder
//   without regard to letter case.
class TDBFRead
{
public:
    // Codes of LastError and RaiseError.
    enum {
        dbfEmpty = 100,
        dbfNoName = 101,
        dbfNotFound = 102,
        dbfCreate = 103,
        dbfOpen = 104,
        dbfSeek = 105,
        dbfRead = 106,
        dbfWrite = 107,
        dbfMemory = 108,
        dbfInvalid = 109,
        dbfDescriptors = 110,
        dbfRange = 111,
        dbfMemoDamaged = 112,
    };

    // Opens the table FileName: no extension gets ".DBF", another extension than ".DBF" (any
    // case) is replaced by it. A file that cannot be opened raises "File open error"; one that
    // is too short or inconsistent "Table file is invalid!"; an empty file leaves the reader
    // closed (LastError 100) without an exception.
    // Unmarked: the character set of a table without a code page mark (a name QStringDecoder
    // knows, UTF-8 among them); empty: windows-1252.
    explicit TDBFRead(const QString &FileName, const QString &Unmarked = QString());
    // Reads a table from Table, with Memo as its memo file (may be null).
    TDBFRead(std::unique_ptr<QIODevice> Table, std::unique_ptr<QIODevice> Memo, const QString &Unmarked = QString());
    virtual ~TDBFRead();
    TDBFRead(const TDBFRead &) = delete;
    TDBFRead &operator=(const TDBFRead &) = delete;

    // The table file name that FileName stands for (the extension rule above).
    static QString TableFileName(const QString &FileName);
    static QString ErrorText(int Code);

    const QString &FileName() const { return m_fileName; }
    bool Active() const { return m_active; }
    int LastError() const { return m_lastError; }
    TDBFMemoKind MemoKind() const { return m_memoKind; }
    // The code page of the table's mark (windows-1252 for a table read in the caller's set).
    const TCodePage &CodePage() const { return *m_codePage; }
    // The name of the character set the table's text is read in.
    QString Encoding() const;
    // The record last read held bytes that are no text in that set (they read as U+FFFD).
    bool RecordHadBadText() const { return m_badText; }

    // -1 when the table is not open.
    int FieldCount() const { return m_active ? int(m_fields.size()) : -1; }
    // Empty, code 0 or 0 for an index out of range.
    QString FieldName(int Index) const;
    QChar FieldType(int Index) const;
    int FieldLength(int Index) const;
    const TDescriptor *Descriptor(int Index) const;
    // The field's values read as text or numbers: C, N, F, D, L, M, and I, B, Y, T of their
    // binary sizes. Others (pictures, general fields, null flags) are not read.
    bool FieldReadable(int Index) const;

    // The header's record count, and how many of them the file holds in full.
    quint32 RecordCount() const { return m_recordCount; }
    quint32 StoredRecordCount() const { return m_storedCount; }
    // No record after the last one read.
    bool Eof() const { return !m_active || m_current > m_recordCount; }
    // The deletion mark of the last record read.
    bool Deleted() const { return m_deleted; }
    // The number of the last record read (0 before the first).
    quint32 RecNo() const { return quint32(m_current - 1); }

    // Reads the next record; a record the file does not hold in full raises "File read error!"
    // with its number.
    void ReadRecord();
    // The text of field Index of the record last read; reading field 0 first reads the next
    // record. Character fields keep their blanks. D gives "yyyymmdd" as stored, T
    // "yyyymmddhhnnss" (empty for none), L its letter (empty for "?"), I, B and Y their numbers
    // with a ".", M the memo: empty without a memo file or block; a damaged memo raises
    // "Memo is damaged!" naming the record and the field.
    void ReadField(int Index, QString &Text);
    QString FieldText(int Index);

    // Raises EDBFError with the code's text, and Detail after it.
    virtual void RaiseError(int Code, const QString &Detail = QString());

private:
    void Open();
    // The memo file; its kind follows the version byte.
    void AttachMemo(std::unique_ptr<QIODevice> Memo);
    [[noreturn]] void Fail(int Code, const QString &Detail = QString());
    QString ReadMemo(qint64 Block, int Index);
    QString ReadDBTMemo(qint64 Block, int Index);
    QString ReadFPTMemo(qint64 Block, int Index);
    [[noreturn]] void MemoDamaged(int Index);
    QString Decode(QByteArrayView Bytes) const;

    QString m_fileName;
    bool m_active = false;
    int m_lastError = 0;
    std::unique_ptr<QIODevice> m_table;
    std::unique_ptr<QIODevice> m_memo;
    TDBFMemoKind m_memoKind = dmkNone;
    QByteArray m_header;
    QByteArray m_memoHeader;
    quint32 m_nextFreeBlock = 0;
    quint32 m_blockSize = 0;
    std::vector<TDescriptor> m_fields;
    const TCodePage *m_codePage = nullptr;
    // An unmarked table's character set, and its decoder while the table is read in it.
    QString m_unmarked;
    std::unique_ptr<TTextDecoder> m_decoder;
    mutable bool m_badText = false;
    quint32 m_recordCount = 0;
    quint32 m_storedCount = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    // The number of the next record to read.
    qint64 m_current = 1;
    QByteArray m_record;
    bool m_deleted = false;
};
