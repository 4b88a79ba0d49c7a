#pragma once

#include "import/Zorbin2.h"

#include <memory>
#include <vector>

class TDBFRead;

// Imports the records of a dBASE table (TDBFRead). A Map line's source part is a field name of the
// table, without regard to case; every Map line naming a field gets its value. Dates (D) are
// written with the run's short date format, date-times (T) with the short date and long time
// formats; a date that does not exist gives the empty text. The first SkipFirstRows records, and
// with SkipDeleted the records marked deleted, are passed over. Mapping a field whose type gives
// no text (picture, general, null flags) is refused when the run starts. Settings: the section
// DBF_OPTIONS.
class TZorbin2DBF : public TZorbin2
{
    Q_OBJECT
public:
    explicit TZorbin2DBF(QObject *Owner = nullptr);
    ~TZorbin2DBF() override;

    bool SkipDeleted() const { return m_skipDeleted; }
    void SetSkipDeleted(bool Value) { m_skipDeleted = Value; }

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

private:
    QString FieldValue(int Field);

    bool m_skipDeleted = true;
    std::unique_ptr<TDBFRead> m_table;
    // Per table field: the columns of Row it fills.
    std::vector<std::vector<int>> m_columns;
};
