/*
 * Holds the columns of the row being imported, with an index sorted by name beside them, and the
 * counters behind generated columns. Columns are added first; the setters then refill them by
 * position or name for each row, replacing text, AsIs and Kind together so that nothing of the row
 * before remains.
 */
#include "import/Zorbin2Row.h"

#include "import/Zorbin2Common.h"

#include <algorithm>

TZorbinCol &TZorbinRow::Add(const QString &Name)
{
    auto col = std::make_unique<TZorbinCol>();
    col->Name = ZorbinTrim(Name);
    const int position = int(m_cols.size());
    // Equal names go after those already there, so IndexOf, which takes the first match, finds the
    // earliest column. The search reads col->Name and must therefore precede the move of col
    // below.
    const auto at = std::upper_bound(m_sorted.begin(), m_sorted.end(), col->Name, [this](const QString &name, int i) {
        return name.compare(m_cols[size_t(i)]->Name, Qt::CaseInsensitive) < 0;
    });
    m_cols.push_back(std::move(col));
    m_sorted.insert(at, position);
    return *m_cols.back();
}

int TZorbinRow::IndexOf(const QString &Name) const
{
    const auto at = std::lower_bound(m_sorted.begin(), m_sorted.end(), Name, [this](int i, const QString &name) {
        return m_cols[size_t(i)]->Name.compare(name, Qt::CaseInsensitive) < 0;
    });
    // lower_bound also stops at the next greater name: with "Id" and "Name" present, "Kind" lands
    // on "Name".
    if (at == m_sorted.end() || m_cols[size_t(*at)]->Name.compare(Name, Qt::CaseInsensitive) != 0)
        return -1;
    return *at;
}

TZorbinCol *TZorbinRow::ColByName(const QString &Name) const
{
    const int i = IndexOf(Name);
    return i < 0 ? nullptr : m_cols[size_t(i)].get();
}

void TZorbinRow::SetValue(const QString &Name, const QString &Text, bool AsIs)
{
    const int i = IndexOf(Name);
    if (i >= 0)
        SetValue(i, Text, AsIs);
}

void TZorbinRow::SetValue(int Index, const QString &Text, bool AsIs)
{
    // Items checks the range, so a bad index, even a negative one, throws std::out_of_range.
    TZorbinCol &col = Items(Index);
    col.Value = AsIs ? Text : ZorbinTrim(Text);
    col.AsIs = AsIs;
    col.Kind = TZorbinValueKind::Text;
}

void TZorbinRow::SetExact(int Index, const QString &Text)
{
    TZorbinCol &col = Items(Index);
    col.Value = Text;
    col.AsIs = false;
    col.Kind = TZorbinValueKind::Exact;
}

void TZorbinRow::SetBytes(int Index, const QString &Hex)
{
    TZorbinCol &col = Items(Index);
    col.Value = Hex;
    col.AsIs = false;
    col.Kind = TZorbinValueKind::Bytes;
}

void TZorbinRow::SetEmpty(int Index)
{
    TZorbinCol &col = Items(Index);
    col.Value.clear();
    col.AsIs = false;
    col.Kind = TZorbinValueKind::Empty;
}

void TZorbinRow::SetBlank(int Index)
{
    SetEmpty(Index);
    // Must follow SetEmpty, which sets the kind to Empty.
    Items(Index).Kind = TZorbinValueKind::Blank;
}

void TZorbinRow::SetLiteral(int Index, const QString &Text)
{
    SetValue(Index, Text, true);
    Items(Index).Kind = TZorbinValueKind::Literal;
}

void TZorbinRow::ClearValues()
{
    // Columns, their positions and the name index stay, so positions kept by readers remain valid.
    for (const auto &col : m_cols) {
        col->Value.clear();
        col->AsIs = false;
        col->Kind = TZorbinValueKind::Text;
    }
}

void TZorbinRow::Clear()
{
    // Both lists go together, as m_sorted holds positions in m_cols. Pointers and references to
    // columns dangle afterwards.
    m_cols.clear();
    m_sorted.clear();
}

TZorbinGenerator::TZorbinGenerator(const QString &FieldName, qint64 Value, qint64 Step)
    : m_fieldName(ZorbinTrim(FieldName)), m_value(Value), m_step(Step)
{
}

// The step is added before the value is given out: a start of 10 with step 5 yields 15 first.
qint64 TZorbinGenerator::NextValue()
{
    // Wraps around instead of overflowing on a run longer than the numbers.
    m_value = qint64(quint64(m_value) + quint64(m_step));
    return m_value;
}

void TZorbinGenerators::Add(const QString &FieldName, qint64 Value, qint64 Step)
{
    m_items.push_back(std::make_unique<TZorbinGenerator>(FieldName, Value, Step));
}

TZorbinGenerator *TZorbinGenerators::Find(const QString &FieldName) const
{
    // Stored names were trimmed by the generator's constructor, so the sought name is trimmed to
    // match.
    const QString name = ZorbinTrim(FieldName);
    for (const auto &g : m_items)
        if (g->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return g.get();
    return nullptr;
}
