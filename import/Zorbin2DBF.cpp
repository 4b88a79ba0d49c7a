/*
 * Feeds an import run with the records of a dBASE table. StartImport opens the table and checks
 * the mapped fields, and OpenSource turns the map into a list of row columns for each table field.
 * For each record SkipRow does the reading, so FillRow and RowPlace work on the record it read
 * last. FieldValue gives a field's text together with a kind, which decides how FillRow stores it.
 * The table lives from StartImport to FinishImport and the column lists from OpenSource to
 * CloseSource; the steps between rely on both.
 */
#include "import/Zorbin2DBF.h"

#include "import/DBFFile.h"
#include "import/Zorbin2Common.h"
#include "platform/db/DbText.h"
#include "platform/ini/IniFile.h"

#include <QScopeGuard>
#include <limits>

namespace {
const QString kOptions = QStringLiteral("DBF_OPTIONS");

int FindField(const TDBFRead &Table, const QString &Name)
{
    // Only the wanted name is trimmed, and case is ignored. If two fields share a name the first
    // one wins; callers must handle -1 for a name the table lacks.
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
    // A position past the end gives an empty view, which is no number either. So the date text
    // "202401" yields day 0, which TryEncodeDate refuses.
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
    // If opening throws, m_table stays empty because it was reset just before.
    m_table = std::make_unique<TDBFRead>(FileName(), m_encoding);
    for (int i = 0; i < Map().Count(); ++i) {
        // A mapped field the table lacks is not refused here; FillRow treats its column like an
        // unmapped one.
        const int field = FindField(*m_table, Map().ValueFromIndex(i));
        if (field >= 0 && !m_table->FieldReadable(field))
            throw EZorbinError(QStringLiteral("Field %1 of type %2 cannot be imported")
                                   .arg(m_table->FieldName(field), QString(m_table->FieldType(field))));
    }
    // The count is unsigned 32-bit; above 2147483647 it is capped, since a plain cast to int would
    // turn negative.
    SetTotalCount(int(qMin<quint32>(m_table->StoredRecordCount(), quint32(std::numeric_limits<int>::max()))));
    TZorbin2::StartImport();
}

void TZorbin2DBF::OpenSource()
{
    // Inverts the map: if row columns 0 and 2 both name table field 1, m_columns[1] becomes {0,
    // 2}. The assign also drops lists left from an earlier run.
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

QString TZorbin2DBF::RowPlace() const
{
    return QStringLiteral("Record %1").arg(m_table->RecNo());
}

bool TZorbin2DBF::SkipRow()
{
    // The skip tests run as the record is read, so that no destination sees a skipped record.
    m_table->ReadRecord();
    // Compares record numbers, so deleted records count among the first rows: with 2 to skip,
    // record 3 is the first candidate even if record 1 is deleted. A negative setting is raised to
    // 0 before the cast, as -1 would become 4294967295 and skip everything.
    return m_table->RecNo() <= quint32(qMax(SkipFirstRows(), 0)) || (m_skipDeleted && m_table->Deleted());
}

TZorbinValueKind TZorbin2DBF::FieldValue(int Field, QString &Text)
{
    Text = ZorbinTrim(m_table->FieldText(Field));
    const QChar type = m_table->FieldType(Field);
    switch (type.unicode()) {
    case 'C':
    case 'M':
        return TZorbinValueKind::Text;
    case 'L':
        // T, t, Y, y true; F, f, N, n false; "?" and blanks no value.
        if (Text.isEmpty())
            return TZorbinValueKind::Empty;
        // Only the first character decides.
        if (QStringLiteral("TtYy").contains(Text.at(0)))
            Text = QStringLiteral("true");
        else if (QStringLiteral("FfNn").contains(Text.at(0)))
            Text = QStringLiteral("false");
        else
            return TZorbinValueKind::Text;
        return TZorbinValueKind::Exact;
    case 'D':
    case 'T': {
        if (Text.isEmpty())
            return TZorbinValueKind::Empty;
        TDateTime value = 0;
        // The encoded value serves only as a check: "20240229" passes and becomes 2024-02-29,
        // while "20230229" ends as Empty.
        if (!TryEncodeDate(Number(Text, 0, 4), Number(Text, 4, 2), Number(Text, 6, 2), value)) {
            // No date: the field has no value.
            Text.clear();
            return TZorbinValueKind::Empty;
        }
        QString iso = Text.left(4) + QLatin1Char('-') + Text.mid(4, 2) + QLatin1Char('-') + Text.mid(6, 2);
        if (type == QLatin1Char('T')) {
            TDateTime time = 0;
            // For example "20240131153000" becomes "2024-01-31 15:30:00". An impossible time drops
            // the whole value, date included.
            if (!TryEncodeTime(Number(Text, 8, 2), Number(Text, 10, 2), Number(Text, 12, 2), 0, time)) {
                Text.clear();
                return TZorbinValueKind::Empty;
            }
            iso += QLatin1Char(' ') + Text.mid(8, 2) + QLatin1Char(':') + Text.mid(10, 2) + QLatin1Char(':') +
                   Text.mid(12, 2);
        }
        Text = iso;
        return TZorbinValueKind::Exact;
    }
    default:
        // N, F, I, B, Y: numbers as the table writes them ("." and no grouping).
        if (Text.isEmpty())
            return TZorbinValueKind::Empty;
        return DbIsNumberText(Text) ? TZorbinValueKind::Exact : TZorbinValueKind::Text;
    }
}

void TZorbin2DBF::FillRow()
{
    Row().ClearValues();
    // Marks the columns already formatted, so that the last loop does not apply a format to the
    // same column twice.
    std::vector<bool> filled(size_t(Row().Count()), false);
    for (size_t field = 0; field < m_columns.size(); ++field) {
        const std::vector<int> &columns = m_columns[field];
        if (columns.empty())
            continue;
        QString value;
        // The field is read once and its value shared by all its columns, each then applying its
        // own format.
        const TZorbinValueKind kind = FieldValue(int(field), value);
        for (int c : columns) {
            if (kind == TZorbinValueKind::Exact)
                Row().SetExact(c, value);
            else if (kind == TZorbinValueKind::Empty)
                Row().SetEmpty(c);
            else
                Row().SetValue(c, value);
            ApplyFieldFormat(Row()[c]);
            filled[size_t(c)] = true;
        }
    }
    // Generated, constant and default columns, and mapped ones whose field the table lacks.
    for (int c = 0; c < Row().Count(); ++c)
        if (!filled[size_t(c)])
            ApplyFieldFormat(Row()[c]);
    // The message takes the encoding from the table because m_encoding may be empty.
    if (m_table->RecordHadBadText())
        FailRow(QStringLiteral("Record %1: bytes that are not valid %2 text").arg(m_table->RecNo()).arg(m_table->Encoding()));
}

void TZorbin2DBF::CloseSource()
{
    // The guard empties the lists even when CommitAtEnd throws.
    const auto release = qScopeGuard([this] { m_columns.clear(); });
    CommitAtEnd();
}

void TZorbin2DBF::FinishImport()
{
    // From here on RowPlace must not be called, as it reads m_table.
    m_table.reset();
    TZorbin2::FinishImport();
}

void TZorbin2DBF::SaveConfiguration(TMemIniFile &Ini)
{
    // SkipDeleted is not stored, so loading leaves it as set.
    TZorbin2::SaveConfiguration(Ini);
    Ini.WriteInteger(kOptions, QStringLiteral("SkipLines"), SkipFirstRows());
    Ini.WriteString(kOptions, QStringLiteral("Encoding"), m_encoding);
}

void TZorbin2DBF::LoadConfiguration(TMemIniFile &Ini)
{
    TZorbin2::LoadConfiguration(Ini);
    SetSkipFirstRows(Ini.ReadInteger(kOptions, QStringLiteral("SkipLines"), SkipFirstRows()));
    m_encoding = Ini.ReadString(kOptions, QStringLiteral("Encoding"), m_encoding).trimmed();
}
