#pragma once

#include "import/Zorbin2.h"

#include <memory>

namespace XLSFile {
class TxlsFile;
class TMapRowList;
} // namespace XLSFile

// How many source rows a run takes: as many as the field with the most cells, or the fewest.
enum TZorbinRange { zirMax, zirMin };
enum TZorbinSheetIDType { zstNumber, zstName };

// The import component for Excel workbooks. Each Map line's source part is a map text (see
// XLSMapParser.h); source row n holds, for every field, the n-th cell of its ranges (empty for a
// field with fewer cells), its text trimmed. Cell texts use the run's Formats. The whole
// workbook is read and every map text parsed before the first row, so a bad map or a missing
// sheet ends the run before anything is imported.
class TZorbin2XLS : public TZorbin2
{
    Q_OBJECT
public:
    explicit TZorbin2XLS(QObject *Owner = nullptr);
    ~TZorbin2XLS() override;

    // Rows 1 to n and columns 1 to n of every sheet supply no values (SkipFirstRows is the
    // base's property).
    int SkipFirstCols() const { return m_skipFirstCols; }
    void SetSkipFirstCols(int Value) { m_skipFirstCols = Value; }
    TZorbinRange ImportRange() const { return m_importRange; }
    void SetImportRange(TZorbinRange Value) { m_importRange = Value; }
    // Kept for the settings of a form; reading does not use them (a range without a sheet reads
    // the first worksheet).
    TZorbinSheetIDType DefaultSheetIDType() const { return m_defaultSheetIDType; }
    void SetDefaultSheetIDType(TZorbinSheetIDType Value) { m_defaultSheetIDType = Value; }
    int DefaultSheetNumber() const { return m_defaultSheetNumber; }
    void SetDefaultSheetNumber(int Value) { m_defaultSheetNumber = Value; }
    const QString &DefaultSheetName() const { return m_defaultSheetName; }
    void SetDefaultSheetName(const QString &Value) { m_defaultSheetName = Value; }

    // The base's settings and the section XLS_OPTIONS (SkipCols, SkipRows).
    void LoadConfiguration(TMemIniFile &Ini) override;
    void SaveConfiguration(TMemIniFile &Ini) override;

protected:
    void StartImport() override;
    void OpenSource() override;
    bool HasMoreRows() override;
    bool SkipRow() override;
    void FillRow() override;
    void NextRow() override;
    void CloseSource() override;
    void FinishImport() override;

private:
    int m_skipFirstCols = 0;
    TZorbinRange m_importRange = zirMax;
    TZorbinSheetIDType m_defaultSheetIDType = zstNumber;
    int m_defaultSheetNumber = 1;
    QString m_defaultSheetName;

    // The run's workbook and map (the map last: it refers to the workbook).
    std::unique_ptr<XLSFile::TxlsFile> m_xlsFile;
    std::unique_ptr<XLSFile::TMapRowList> m_mapRowList;
    int m_maxCount = 0;
    int m_minCount = 0;
    // Source rows counted from 0.
    int m_lastRow = -1;
    int m_currentRow = 0;
};
