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
// source text is stored trimmed. Settings: the section ASCII_OPTIONS.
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

    // The base checks, then every Map source part must be a field number (delimited) or "P;S" of
    // two whole numbers (fixed-width): else EZorbinError "Missing definition of map".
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

private:
    bool IsFixedWidth() const { return m_comma.isNull(); }
    void ReleaseSource();

    QChar m_comma;
    QChar m_quote = QLatin1Char('"');

    std::unique_ptr<QFile> m_file;
    std::unique_ptr<TZorbinTextReader> m_reader;
    int m_skipped = 0;
    // The current record's fields (delimited) or line (fixed-width).
    QStringList m_fields;
    QString m_line;
    // Per column of Row: the field index (delimited) or the slice (fixed-width) it takes.
    struct Source {
        qint64 Position = 0;
        qint64 Size = 0;
    };
    std::vector<Source> m_sources;
};
