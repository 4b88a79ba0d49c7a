#pragma once

#include "import/Zorbin2.h"

#include <QStringList>
#include <memory>
#include <vector>

class QFile;
class TZorbinTextReader;

// Imports a text file, in one of two layouts chosen by Comma:
// - delimited (Comma a character): each record is split at Comma, with Quote quoting fields (code
//   0: no quoting); a Map line's source part is the 1-based number of a field;
// - fixed-width (Comma of code 0): a Map line's source part is "P;S", the S characters from the
//   0-based position P of the line.
// SkipFirstRows lines at the start are passed over, and so is every blank line after them. Each
// source text is stored trimmed, but for a quoted field, which keeps its blanks. An empty
// unquoted field is a Blank (TZorbinValueKind); in a file that quotes every value it holds (as the
// program's own CSV does, leaving only NULL unquoted: nothing, or a null marker of the run's
// formats) it is no value (Empty), and its quoted fields are Literal texts. The file is read
// in Encoding; a row with bytes that are no text in it fails with its line. A row with fewer fields
// than the header (the last line passed over, else the first row) and a quote left open at the
// end of the file go in with a note in the error log. Settings: the section ASCII_OPTIONS.
class TZorbin2ASCII : public TZorbin2
{
    Q_OBJECT
public:
    explicit TZorbin2ASCII(QObject *Owner = nullptr);
    ~TZorbin2ASCII() override;

    // The delimiter; code 0 selects the fixed-width layout. The locale's list separator at first.
    QChar Comma() const { return m_comma; }
    void SetComma(QChar Value) { m_comma = Value; }
    // The quote character of delimited text; code 0 means no quoting. The double quote at first.
    QChar Quote() const { return m_quote; }
    void SetQuote(QChar Value) { m_quote = Value; }
    // The file's character set, a name of ZorbinTextEncodings ("UTF-8" at first); a UTF-8
    // byte-order mark means UTF-8 whatever is set.
    const QString &Encoding() const { return m_encoding; }
    void SetEncoding(const QString &Value) { m_encoding = Value; }

    // The base checks, then every Map source part must be a field number (delimited) or "P;S" of
    // two whole numbers (fixed-width): else EZorbinError "Missing definition of map"; and the
    // encoding one that the reader knows.
    bool CheckProperties() override;
    void LoadConfiguration(TMemIniFile &Ini) override;
    void SaveConfiguration(TMemIniFile &Ini) override;

protected:
    void OpenSource() override;
    bool HasMoreRows() override;
    // Reads the next line (a record for delimited text): true for the first SkipFirstRows lines
    // and for blank ones.
    bool SkipRow() override;
    void FillRow() override;
    void NextRow() override {}
    void CloseSource() override;
    // "Line n": the line where the record begins.
    QString RowPlace() const override;

private:
    bool IsFixedWidth() const { return m_comma.isNull(); }
    void ReleaseSource();

    // Notes and failures of the record just read (FillRow).
    void CheckRecord();
    // Whether the file, after the lines passed over, quotes every value it holds: each field of
    // its records is quoted, empty, or a null marker of the run's formats, and one at least is
    // quoted. Read once before the run.
    bool QuotesEveryValue() const;

    QChar m_comma;
    QChar m_quote = QLatin1Char('"');
    QString m_encoding = QStringLiteral("UTF-8");

    std::unique_ptr<QFile> m_file;
    std::unique_ptr<TZorbinTextReader> m_reader;
    int m_skipped = 0;
    // The current record's fields (delimited) and which were quoted, or line (fixed-width).
    QStringList m_fields;
    std::vector<bool> m_quoted;
    // The run's file quotes every value it holds (QuotesEveryValue).
    bool m_quotesValues = false;
    // The fields of the header (the last line passed over) or of the first row; -1 before it.
    int m_headerFields = -1;
    bool m_headerSkipped = false;
    QString m_line;
    // Per column of Row: the field index (delimited) or the slice (fixed-width) it takes.
    struct Source {
        qint64 Position = 0;
        qint64 Size = 0;
    };
    std::vector<Source> m_sources;
};
