#include "import/Zorbin2DBF.h"

#include "import/DBFFile.h"
#include "import/Zorbin2Common.h"
#include "platform/ini/IniFile.h"

#include <QScopeGuard>
#include <limits>

namespace {
const QString kOptions = QStringLiteral("DBF_OPTIONS");

int FindField(const TDBFRead &Table, const QString &Name)
{
    const QString name = Name.trimmed();
    for (int i = 0; i < Table.FieldCount(); ++i)
        if (Table.FieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The digits of Text from Position as a number; 0 when they are none.
int Number(const QString &Text, int Position, int Length)
{
    bool ok = false;
    const int value = QStringView(Text).mid(Position, Length).toInt(&ok);
    return ok ? value : 0;
}
} // namespace

TZorbin2DBF::TZorbin2DBF(QObject *Owner) : TZorbin2(Owner) {}

TZorbin2DBF::~TZorbin2DBF() = default;

void TZorbin2DBF::StartImport()
{
    // What a run that did not start left behind goes now.
    m_table.reset();
    m_table = std::make_unique<TDBFRead>(FileName());
    for (int i = 0; i < Map().Count(); ++i) {
        const int field = FindField(*m_table, Map().ValueFromIndex(i));
        if (field >= 0 && !m_table->FieldReadable(field))
            throw EZorbinError(QStringLiteral("Field %1 of type %2 cannot be imported")
                                   .arg(m_table->FieldName(field), QString(m_table->FieldType(field))));
    }
    SetTotalCount(int(qMin<quint32>(m_table->StoredRecordCount(), quint32(std::numeric_limits<int>::max()))));
    TZorbin2::StartImport();
}

void TZorbin2DBF::OpenSource()
{
    m_columns.assign(size_t(qMax(m_table->FieldCount(), 0)), {});
    for (int c = 0; c < Row().Count(); ++c) {
        const TZorbinCol &col = Row()[c];
        if (!IsMapped(col))
            continue;
        const int field = FindField(*m_table, col.Source);
        if (field >= 0)
            m_columns[size_t(field)].push_back(c);
    }
}

bool TZorbin2DBF::HasMoreRows()
{
    return !m_table->Eof();
}

bool TZorbin2DBF::SkipRow()
{
    // The skip tests run as the record is read, so that no destination sees a skipped record.
    m_table->ReadRecord();
    return m_table->RecNo() <= quint32(qMax(SkipFirstRows(), 0)) || (m_skipDeleted && m_table->Deleted());
}

QString TZorbin2DBF::FieldValue(int Field)
{
    const QString text = ZorbinTrim(m_table->FieldText(Field));
    const QChar type = m_table->FieldType(Field);
    if (text.isEmpty() || (type != QLatin1Char('D') && type != QLatin1Char('T')))
        return text;
    TDateTime value = 0;
    if (!TryEncodeDate(Number(text, 0, 4), Number(text, 4, 2), Number(text, 6, 2), value))
        return QString();
    QString format = Formats().ShortDateFormat();
    if (type == QLatin1Char('T')) {
        TDateTime time = 0;
        if (!TryEncodeTime(Number(text, 8, 2), Number(text, 10, 2), Number(text, 12, 2), 0, time))
            return QString();
        value = ComposeDateTime(value, time);
        format += QLatin1Char(' ') + Formats().LongTimeFormat();
    }
    return FormatDateTime(format, value, Formats().Settings());
}

void TZorbin2DBF::FillRow()
{
    Row().ClearValues();
    std::vector<bool> filled(size_t(Row().Count()), false);
    for (size_t field = 0; field < m_columns.size(); ++field) {
        const std::vector<int> &columns = m_columns[field];
        if (columns.empty())
            continue;
        const QString value = FieldValue(int(field));
        for (int c : columns) {
            Row().SetValue(c, value);
            ApplyFieldFormat(Row()[c]);
            filled[size_t(c)] = true;
        }
    }
    // Generated, constant and default columns, and mapped ones whose field the table lacks.
    for (int c = 0; c < Row().Count(); ++c)
        if (!filled[size_t(c)])
            ApplyFieldFormat(Row()[c]);
}

void TZorbin2DBF::CloseSource()
{
    const auto release = qScopeGuard([this] { m_columns.clear(); });
    CommitAtEnd();
}

void TZorbin2DBF::FinishImport()
{
    m_table.reset();
    TZorbin2::FinishImport();
}

void TZorbin2DBF::SaveConfiguration(TMemIniFile &Ini)
{
    TZorbin2::SaveConfiguration(Ini);
    Ini.WriteInteger(kOptions, QStringLiteral("SkipLines"), SkipFirstRows());
}

void TZorbin2DBF::LoadConfiguration(TMemIniFile &Ini)
{
    TZorbin2::LoadConfiguration(Ini);
    SetSkipFirstRows(Ini.ReadInteger(kOptions, QStringLiteral("SkipLines"), SkipFirstRows()));
}
