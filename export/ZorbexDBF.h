#pragma once

// The dBASE III table export: a ".dbf" file of fixed-length records and, when a column holds long
// text or bytes, a ".dbt" file of 512-byte memo blocks beside it.
//
// Texts (field names, character fields, text memos) are written in one code page, which the table
// declares in its language-driver byte (UTF-8 has no mark: byte 0); a character the code page lacks
// raises naming its column. Numbers are written with "." whatever the user's locale, float columns
// with the decimals their values need. Only NULL (and empty text) leaves a field blank.

#include "export/Zorbex.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <memory>
#include <vector>

// One field of the table as its 32-byte descriptor gives it.
struct TDBFField {
    QByteArray Name; // upper case, at most 10 bytes, unique in the table
    char Type = 'C'; // C, N, D, L or M
    int Length = 0;
    int Decimals = 0;
    int Offset = 0; // within the record, after the deletion flag
};

class TZorbexDBFWriter : public TZorbexWriter
{
public:
    static constexpr int kMemoBlockSize = 512;

    TZorbexDBFWriter(TZorbex *Owner, QIODevice *Stream);
    ~TZorbexDBFWriter() override;

    // Adds a descriptor after the others; its offset follows theirs.
    void AddField(const QByteArray &Name, char Type, int Length, int Decimals);
    const std::vector<TDBFField> &Fields() const { return m_fields; }
    bool HasMemoFields() const;
    // 1 (the deletion flag) and the lengths of the fields.
    int RecordLength() const;

    // The 32-byte table header: version ($83 with a memo file, else $03), the date bytes of Today,
    // RecordCount, header and record length, the language-driver byte at 29.
    QByteArray BuildHeader(const QDate &Today, quint32 RecordCount, quint8 LanguageDriver) const;
    // The header (record count 0), the descriptors and $0D.
    void WriteHeader(quint8 LanguageDriver);

    // The memo file the writer fills; block 0 (the next free block, 1) is written at once. Not
    // owned. Without one a table with memo fields cannot be written.
    void SetMemoStream(QIODevice *Stream);
    QIODevice *MemoStream() const { return m_memo; }
    // Bytes and $1A $1A in whole blocks from the next free block on; that first block's number.
    quint32 WriteMemo(const QByteArray &Bytes);
    quint32 NextFreeBlock() const { return m_nextFreeBlock; }

    // One record (deletion flag included) after the others.
    void WriteRecord(const QByteArray &Record);
    quint32 RecordCount() const { return m_recordCount; }
    // $1A, the record count into the header, the next free block into the memo header.
    void Finish();

private:
    std::vector<TDBFField> m_fields;
    bool m_withMemo = false;
    QIODevice *m_memo = nullptr;
    QByteArray m_block;
    quint32 m_nextFreeBlock = 1;
    quint32 m_recordCount = 0;
};

class TZorbexDBF : public TZorbexText
{
    Q_OBJECT
    Q_PROPERTY(TStringList *ColumnsLength READ ColumnsLength WRITE SetColumnsLength)
    Q_PROPERTY(int CodePage READ CodePage WRITE SetCodePage)
    // Read by the column-type guess of list views and string grids (the Boolean texts).
    Q_PROPERTY(TZorbexFormats *Formats READ Formats)

public:
    explicit TZorbexDBF(QObject *Owner = nullptr);
    ~TZorbexDBF() override;

    // The code page of the texts; 1252 at first. The table declares it in its language-driver
    // byte; UTF-8 (65001) has none and leaves the byte 0. Any other code page the table cannot
    // declare raises when a run begins. Character fields hold the bytes of their characters.
    int CodePage() const { return m_codePage; }
    void SetCodePage(int Value) { m_codePage = Value; }
    // FileName with its extension replaced by ".dbt".
    QString MemoFileName() const;

    QByteArray TextEncoding() const override;
    TZorbexWriterClass GetWriterClass() const override;
    void BeginExport() override;
    void WriteDataRow() override;
    void EndExport() override;
    void SaveProperties(TMemIniFile &Ini) override;
    void LoadProperties(const TMemIniFile &Ini) override;

private:
    // How a float column is written: its field's length and decimals, and the decimals of the
    // fixed notation its values take (-1: each its own shortest text).
    struct TFloatLayout {
        int Length = 0;
        int Decimals = 0;
        int Fixed = -1;
    };

    TZorbexDBFWriter &DBFWriter() const;
    // The layouts of the float columns, from the values of the records the run will write.
    void ScanFloats();
    // The number of a float column's text: as the source wrote it, or the shortest text of its
    // value when it is in the locale's form; raises for text that is no number.
    QString NumberText(const QString &Text, const TZorbexColumn &Column) const;
    void AddFieldFor(int Index, QList<QByteArray> &Names);
    // The field bytes of cell Index.
    QByteArray FieldBytes(int Index, const TDBFField &Field);
    // The memo bytes of cell Index; empty for NULL.
    QByteArray MemoBytes(int Index, const QString &Text);
    QByteArray Encoded(const QString &Text, const TZorbexColumn &Column);

    int m_codePage = 1252;
    QHash<int, TFloatLayout> m_floats;
};
