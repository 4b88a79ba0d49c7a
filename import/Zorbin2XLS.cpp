// The import component for Excel workbooks: the workbook reader and the import map as a source.
#include "import/Zorbin2XLS.h"

#include "import/XLSFile.h"
#include "import/XLSMapParser.h"
#include "platform/ini/IniFile.h"

using namespace XLSFile;

namespace {
const QString kXlsOptions = QStringLiteral("XLS_OPTIONS");
}

TZorbin2XLS::TZorbin2XLS(QObject *Owner) : TZorbin2(Owner) {}

TZorbin2XLS::~TZorbin2XLS()
{
    // The map before the workbook it refers to.
    m_mapRowList.reset();
    m_xlsFile.reset();
}

void TZorbin2XLS::StartImport()
{
    // What an earlier run that did not start left.
    m_mapRowList.reset();
    m_xlsFile = std::make_unique<TxlsFile>();
    m_xlsFile->SetFormatSettings(Formats().Settings());
    m_xlsFile->SetFileName(FileName());
    m_xlsFile->Load();

    m_mapRowList = std::make_unique<TMapRowList>(m_xlsFile.get());
    m_mapRowList->SkipFirstRows = SkipFirstRows();
    m_mapRowList->SkipFirstCols = m_skipFirstCols;
    for (int i = 0; i < Map().Count(); ++i) {
        // A map text that does not parse ends the run here, before any row.
        auto row = std::make_unique<TMapRow>(m_mapRowList.get());
        ParseMap(Map().ValueFromIndex(i), *row);
        row->CalcCount();
        m_mapRowList->Add(std::move(row));
    }
    m_mapRowList->CalcMinMax();
    m_maxCount = m_mapRowList->MaxIndex >= 0 ? m_mapRowList->Items(m_mapRowList->MaxIndex)->Count() : 0;
    m_minCount = m_mapRowList->MinIndex >= 0 ? m_mapRowList->Items(m_mapRowList->MinIndex)->Count() : 0;
    SetTotalCount(m_importRange == zirMax ? m_maxCount : m_minCount);
    TZorbin2::StartImport();
}

void TZorbin2XLS::OpenSource()
{
    m_lastRow = (m_importRange == zirMax ? m_maxCount : m_minCount) - 1;
    if (ImportRecCount() > 0)
        m_lastRow = std::min(m_lastRow, ImportRecCount() - 1);
    m_currentRow = 0;
}

bool TZorbin2XLS::HasMoreRows()
{
    return m_currentRow <= m_lastRow;
}

bool TZorbin2XLS::SkipRow()
{
    return false;
}

void TZorbin2XLS::FillRow()
{
    Row().ClearValues();
    for (int i = 0; i < Row().Count(); ++i) {
        const TZorbinCol &col = Row()[i];
        // One map row per Map line, in order. Typed cells go in as their values, whatever the
        // formats; a text cell is trimmed.
        if (!IsMapped(col) || col.MapIndex >= m_mapRowList->Count())
            continue;
        QString text;
        switch (m_mapRowList->Items(col.MapIndex)->GetCellValue(m_currentRow + 1, text)) {
        case TbiffCell::TValueForm::Exact: Row().SetExact(i, text); break;
        case TbiffCell::TValueForm::Text: Row().SetValue(i, text); break;
        case TbiffCell::TValueForm::None: Row().SetEmpty(i); break;
        }
    }
    for (int i = 0; i < Row().Count(); ++i)
        ApplyFieldFormat(Row()[i]);
}

void TZorbin2XLS::NextRow()
{
    ++m_currentRow;
}

void TZorbin2XLS::CloseSource()
{
    CommitAtEnd();
}

void TZorbin2XLS::FinishImport()
{
    struct Release {
        TZorbin2XLS *self;
        ~Release()
        {
            self->m_mapRowList.reset();
            self->m_xlsFile.reset();
        }
    } release{this};
    TZorbin2::FinishImport();
}

void TZorbin2XLS::LoadConfiguration(TMemIniFile &Ini)
{
    TZorbin2::LoadConfiguration(Ini);
    m_skipFirstCols = Ini.ReadInteger(kXlsOptions, QStringLiteral("SkipCols"), m_skipFirstCols);
    SetSkipFirstRows(Ini.ReadInteger(kXlsOptions, QStringLiteral("SkipRows"), SkipFirstRows()));
}

void TZorbin2XLS::SaveConfiguration(TMemIniFile &Ini)
{
    TZorbin2::SaveConfiguration(Ini);
    Ini.WriteInteger(kXlsOptions, QStringLiteral("SkipCols"), m_skipFirstCols);
    Ini.WriteInteger(kXlsOptions, QStringLiteral("SkipRows"), SkipFirstRows());
}
