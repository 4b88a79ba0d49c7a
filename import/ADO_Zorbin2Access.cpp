/*
 * Feeds an Access table or query to the import base class row by row. OpenSource runs the
 * statement and notes which query field fills each column; FillRow relies on that list, so it
 * needs OpenSource first. The skip counter set there falls with each NextRow, and CloseSource
 * commits and then frees the query.
 */
#include "import/ADO_Zorbin2Access.h"

TADO_Zorbin2Access::TADO_Zorbin2Access(QObject *Owner) : TZorbin2(Owner) {}

TADO_Zorbin2Access::~TADO_Zorbin2Access() = default;

QString TADO_Zorbin2Access::SourceStatement() const
{
    if (m_sourceType == isTable)
        return MdbTableQuery(m_tableName);
    return m_sql.List().join(QLatin1Char('\n'));
}

void TADO_Zorbin2Access::GetTableNames(TStrings &List) const
{
    const QStringList names = MdbTableNames(FileName());
    for (const QString &name : names)
        List.Add(name);
}

void TADO_Zorbin2Access::GetFieldNames(TStrings &List) const
{
    // A query of its own, so listing the names leaves a running import's m_query alone.
    TMdbQuery query;
    query.Open(FileName(), SourceStatement());
    for (int i = 0; i < query.FieldCount(); ++i)
        List.Add(query.FieldName(i));
}

QString TADO_Zorbin2Access::DateTimeText(TDateTime Value, const TFormatSettings &Settings)
{
    QString text = FormatDateTime(Settings.ShortDateFormat, Value, Settings);
    if (TimePart(Value) != 0)
        text += QLatin1Char(' ') + FormatDateTime(Settings.LongTimeFormat, Value, Settings);
    return text;
}

void TADO_Zorbin2Access::OpenSource()
{
    m_query = std::make_unique<TMdbQuery>();
    m_query->Open(FileName(), SourceStatement());
    // Columns without a map keep -1, which FillRow passes over.
    m_fields.assign(size_t(Row().Count()), -1);
    for (int i = 0; i < Row().Count(); ++i)
        if (IsMapped(Row()[i]))
            m_fields[size_t(i)] = m_query->FieldIndex(Row()[i].Source);
    m_toSkip = qMax(0, SkipFirstRows());
}

bool TADO_Zorbin2Access::HasMoreRows()
{
    return !m_query->Eof();
}

bool TADO_Zorbin2Access::SkipRow()
{
    return m_toSkip > 0;
}

void TADO_Zorbin2Access::FillRow()
{
    Row().ClearValues();
    for (int i = 0; i < Row().Count(); ++i) {
        const int field = m_fields[size_t(i)];
        if (field < 0)
            continue;
        const TMdbFieldKind kind = m_query->FieldKind(field);
        if (kind == TMdbFieldKind::DateTime) {
            const QString text =
                m_query->IsNull(field) ? QString() : DateTimeText(m_query->AsDateTime(field), Formats().Settings());
            Row().SetValue(i, text);
        } else {
            Row().SetValue(i, m_query->AsString(field), KeepsText(kind));
        }
    }
    // A second pass, so every mapped value is set before the first format is applied; unmapped
    // columns get theirs too.
    for (int i = 0; i < Row().Count(); ++i)
        ApplyFieldFormat(Row()[i]);
}

void TADO_Zorbin2Access::NextRow()
{
    m_query->Next();
    // With 2 rows to skip, the counter goes 2, 1, 0 and the third row is the first one not
    // skipped.
    if (m_toSkip >= 1)
        --m_toSkip;
}

void TADO_Zorbin2Access::CloseSource()
{
    // The query is released whether the commit succeeds or throws, and the exception still reaches
    // the caller.
    try {
        CommitAtEnd();
    } catch (...) {
        m_query.reset();
        throw;
    }
    m_query.reset();
}
