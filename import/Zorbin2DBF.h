#pragma once

#include "import/Zorbin2.h"

#include <memory>
#include <vector>

class TDBFRead;

// Imports the records of a dBASE table (TDBFRead). A Map line's source part is a field name of the
// table, without regard to case; every Map line naming a field gets its value. Typed fields go in
// as their values (TZorbinValueKind::Exact): dates (D), date-times (T), numbers (N, F, I, B, Y)
// and logicals (L); such a field that is blank ("?" for a logical, a date that does not exist)
// has no value. Character and memo fields are texts, trimmed. The first SkipFirstRows records, and
// with SkipDeleted the records marked deleted, are passed over. Mapping a field whose type gives
// no text (picture, general, null flags) is refused when the run starts. Settings: the section
// DBF_OPTIONS (SkipLines, Encoding).
class TZorbin2DBF : public TZorbin2
{
    Q_OBJECT
public:
    explicit TZorbin2DBF(QObject *Owner = nullptr);
    ~TZorbin2DBF() override;

    bool SkipDeleted() const { return m_skipDeleted; }
    void SetSkipDeleted(bool Value) { m_skipDeleted = Value; }
    // The character set of a table without a code page mark (TDBFRead); empty: windows-1252. A
    // record whose text is no text in it fails with its number.
    const QString &Encoding() const { return m_encoding; }
    void SetEncoding(const QString &Value) { m_encoding = Value; }

    void LoadConfiguration(TMemIniFile &Ini) override;
    void SaveConfiguration(TMemIniFile &Ini) override;

protected:
    // Opens the table (its errors end the run before anything else) and counts what it holds.
    void StartImport() override;
    void OpenSource() override;
    bool HasMoreRows() override;
    // Reads the next record: true for the first SkipFirstRows and, with SkipDeleted, deleted ones.
    bool SkipRow() override;
    void FillRow() override;
    void NextRow() override {}
    void CloseSource() override;
    void FinishImport() override;
    // "Record n": the record's number in the table.
    QString RowPlace() const override;

private:
    // The field's text of the current record, and what it stands for.
    TZorbinValueKind FieldValue(int Field, QString &Text);

    bool m_skipDeleted = true;
    QString m_encoding;
    std::unique_ptr<TDBFRead> m_table;
    // Per table field: the columns of Row it fills.
    std::vector<std::vector<int>> m_columns;
};
