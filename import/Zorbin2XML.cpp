// The import component for XML data packets (the parser is in Zorbin2XMLFile.cpp).
#include "import/Zorbin2XML.h"

#include "platform/ini/IniFile.h"

namespace {
const QString kXmlOptions = QStringLiteral("XML_OPTIONS");
}

TZorbin2XML::TZorbin2XML(QObject *Owner) : TZorbin2(Owner) {}

TZorbin2XML::~TZorbin2XML() = default;

void TZorbin2XML::StartImport()
{
    m_flyRow.reset();
    m_rows = nullptr;
    m_xml = std::make_unique<TXMLFile>();
    m_xml->SetFileName(FileName());
    if (m_writeOnFly) {
        m_xml->Open();
        SetTotalCount(0);
    } else {
        // Parse errors end the run here, before anything is imported.
        m_xml->Load(false);
        m_rows = m_xml->RowList();
        SetTotalCount(m_xml->RowCount());
    }
    TZorbin2::StartImport();
}

void TZorbin2XML::OpenSource()
{
    m_rowIndex = 0;
}

bool TZorbin2XML::HasMoreRows()
{
    if (!m_writeOnFly)
        return m_rows && m_rowIndex < m_rows->Count();
    m_flyRow.reset();
    while (!m_xml->Eof()) {
        std::unique_ptr<TXMLTag> element = m_xml->NextElement();
        if (element && element->Name.toUpper() == QLatin1String("ROW")) {
            m_flyRow = std::move(element);
            return true;
        }
    }
    return false;
}

bool TZorbin2XML::SkipRow()
{
    return SkipFirstRows() >= 1 && m_rowIndex < SkipFirstRows();
}

void TZorbin2XML::FillRow()
{
    Row().ClearValues();
    const TXMLTag *element = m_writeOnFly ? m_flyRow.get() : (m_rows ? m_rows->Items(m_rowIndex) : nullptr);
    if (!element)
        return;
    for (int i = 0; i < Row().Count(); ++i) {
        const TZorbinCol &col = Row()[i];
        if (IsMapped(col))
            Row().SetValue(i, element->Attribute(col.Source));
    }
    m_flyRow.reset();
    for (int i = 0; i < Row().Count(); ++i)
        ApplyFieldFormat(Row()[i]);
}

void TZorbin2XML::NextRow()
{
    ++m_rowIndex;
}

void TZorbin2XML::CloseSource()
{
    CommitAtEnd();
}

void TZorbin2XML::FinishImport()
{
    m_flyRow.reset();
    m_rows = nullptr;
    if (m_xml && m_writeOnFly)
        m_xml->Close();
    m_xml.reset();
    TZorbin2::FinishImport();
}

void TZorbin2XML::LoadConfiguration(TMemIniFile &Ini)
{
    TZorbin2::LoadConfiguration(Ini);
    SetSkipFirstRows(Ini.ReadInteger(kXmlOptions, QStringLiteral("SkipLines"), SkipFirstRows()));
    m_writeOnFly = Ini.ReadBool(kXmlOptions, QStringLiteral("WriteOnFly"), m_writeOnFly);
}

void TZorbin2XML::SaveConfiguration(TMemIniFile &Ini)
{
    TZorbin2::SaveConfiguration(Ini);
    Ini.WriteInteger(kXmlOptions, QStringLiteral("SkipLines"), SkipFirstRows());
    Ini.WriteBool(kXmlOptions, QStringLiteral("WriteOnFly"), m_writeOnFly);
}
