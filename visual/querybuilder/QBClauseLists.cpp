/*
 * Keeps the entries of ORDER BY and GROUP BY as lines of SQL text and renders each clause through
 * QBClauseText. Edits to the lines go through Changed, which raises OnChange at once or, between
 * BeginUpdate and EndUpdate, only notes that one is due. The order list holds a direction beside
 * each line, so its overrides change both lists together. The group list stores just its own lines
 * and works out the further columns from the parser's tables each time it renders.
 */
#include "visual/querybuilder/QBClauseLists.h"

#include "visual/querybuilder/QBParser.h"
#include "visual/querybuilder/QBUtils.h"

#include <QSet>

namespace {
const QString CRLF = QStringLiteral("\r\n");
} // namespace

QString QBClauseText(const TQBSelectParser *Parser, const QString &Word, const QStringList &Lines)
{
    // Without lines there is no clause at all, so no bare keyword is left in the statement.
    if (Lines.isEmpty())
        return QString();
    const QString by = QStringLiteral("BY");
    const QString head =
        Parser ? Parser->FormatKeyword(Word) + QLatin1Char(' ') + Parser->FormatKeyword(by) : Word + QLatin1Char(' ') + by;
    // Holds the comma, the break and the next line's indent, so Join puts them only between lines:
    // a and b give "  a," CRLF "  b". The first indent is written apart from it.
    const QString gap = QStringLiteral(",") + CRLF + QStringLiteral("  ");
    return head + CRLF + QStringLiteral("  ") + Lines.join(gap) + CRLF;
}

// ---- TQBStringList ----

const QString &TQBStringList::operator[](int Index) const
{
    // SetStrings, Delete and SetDirection read an element through this operator just for its
    // exception, before they touch anything.
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return m_lines[Index];
}

void TQBStringList::SetStrings(int Index, const QString &Value)
{
    (void)(*this)[Index];
    // An equal text ends here, so listeners hear only of real changes.
    if (m_lines[Index] == Value)
        return;
    m_lines[Index] = Value;
    Changed();
}

int TQBStringList::Add(const QString &Text)
{
    m_lines.append(Text);
    Changed();
    return Count() - 1;
}

void TQBStringList::Delete(int Index)
{
    (void)(*this)[Index];
    m_lines.removeAt(Index);
    Changed();
}

void TQBStringList::Clear()
{
    if (m_lines.isEmpty())
        return;
    m_lines.clear();
    Changed();
}

int TQBStringList::IndexOf(const QString &Text) const
{
    for (int i = 0; i < Count(); ++i)
        if (QString::compare(m_lines[i], Text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TQBStringList::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TQBStringList *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // Clear would empty the source before it was copied.
    if (other == this)
        return;
    BeginUpdate();
    Clear();
    for (const QString &line : other->m_lines)
        TQBStringList::Add(line);
    EndUpdate();
}

void TQBStringList::EndUpdate()
{
    // Updates may nest: only the outermost end raises the event, and only when something changed
    // meanwhile. An end without a begin does nothing.
    if (m_updateCount > 0 && --m_updateCount == 0 && m_changedInUpdate) {
        m_changedInUpdate = false;
        Changed();
    }
}

void TQBStringList::Changed()
{
    if (m_updateCount > 0)
        m_changedInUpdate = true;
    else if (OnChange)
        OnChange(this);
}

// ---- TQBOrderByItems ----

int TQBOrderByItems::Add(const QString &Text)
{
    return AddItem(Text, 0);
}

int TQBOrderByItems::AddItem(const QString &Text, int Direction)
{
    // Called with its class name: the virtual Add leads back to AddItem and would never return.
    const int index = TQBStringList::Add(Text);
    m_directions.insert(m_directions.begin() + index, Direction);
    return index;
}

void TQBOrderByItems::Delete(int Index)
{
    // Goes first because it throws on a bad index, which leaves the directions untouched.
    TQBStringList::Delete(Index);
    m_directions.erase(m_directions.begin() + Index);
}

void TQBOrderByItems::Clear()
{
    TQBStringList::Clear();
    m_directions.clear();
}

int TQBOrderByItems::GetDirection(int Index) const
{
    return Index >= 0 && Index < int(m_directions.size()) ? m_directions[size_t(Index)] : 0;
}

void TQBOrderByItems::SetDirection(int Index, int Direction)
{
    (void)(*this)[Index];
    if (m_directions[size_t(Index)] == Direction)
        return;
    m_directions[size_t(Index)] = Direction;
    Changed();
}

void TQBOrderByItems::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TQBOrderByItems *>(Source);
    if (!other) {
        TQBStringList::Assign(Source);
        return;
    }
    if (other == this)
        return;
    // Listeners get a single OnChange, once texts and directions are both complete.
    BeginUpdate();
    Clear();
    for (int i = 0; i < other->Count(); ++i)
        AddItem((*other)[i], other->GetDirection(i));
    EndUpdate();
}

QString TQBOrderByItems::GetSQL() const
{
    QStringList lines;
    for (int i = 0; i < Count(); ++i)
        lines << (GetDirection(i) == 1 ? m_lines[i] + QStringLiteral(" DESC") : m_lines[i]);
    return QBClauseText(Parser(), QStringLiteral("ORDER"), lines);
}

// ---- TQBGroupByItems ----

QStringList TQBGroupByItems::RenderedLines() const
{
    // Works on a copy, so columns added for the text never become stored lines.
    QStringList lines = m_lines;
    const TQBSelectParser *parser = Parser();
    if (!parser)
        return lines;
    // A selection that mixes aggregates with other entries groups by each of its plain columns.
    const TQBTableDefs *tables = parser->TableDefs();
    bool aggregate = false;
    bool plain = false;
    std::vector<const TQBFieldDef *> columns;
    for (int p = 0; p < tables->GetFieldCount(); ++p) {
        const TQBFieldDef *field = tables->FieldByPosition(p);
        // Skips empty positions, input parameters and entries with neither name nor arguments;
        // they make the selection neither aggregate nor plain.
        if (!field || field->IsInputParam() || (field->Name().isEmpty() && field->Args()->Count() == 0))
            continue;
        const bool isAggregate = parser->Aggregates().Find(field->Name());
        if (field->Kind() == qfkFunction && isAggregate) {
            aggregate = true;
            continue;
        }
        // Functions that are no aggregates and the "*" entry count as plain too, yet only named
        // fields can be added as columns.
        plain = true;
        if (field->Kind() == qfkField && !isAggregate && field->Name() != QLatin1String("*"))
            columns.push_back(field);
    }
    if (!aggregate || !plain)
        return lines;
    // A line names a column by its qualified or bare name (column names without regard to case), or
    // by its output name.
    TQBSQLScanner *scanner = parser->Scanner();
    const QChar quote = scanner->IdentQuoteChar();
    QSet<QString> named;
    // The zero character keeps the parts apart, so a with bc differs from ab with c. Only the name
    // is lowered; the qualifier keeps its case.
    const auto key = [](const QString &qualifier, const QString &name) {
        return qualifier + QChar(0) + name.toLower();
    };
    for (const QString &line : std::as_const(m_lines)) {
        const QString name = scanner->NormalizeName(ExtractLastPart(line, quote));
        const QString qualifier = ExtractQualifier(line, quote);
        named.insert(key(qualifier.isEmpty() ? QString() : scanner->NormalizeName(qualifier), name));
    }
    for (const TQBFieldDef *field : columns) {
        const QString name = parser->QuoteName(DotsToTabs(field->Name()));
        const QString qualifier = field->ColumnQualifier();
        const bool byAlias = !field->Alias().isEmpty() &&
                             named.contains(key(QString(), parser->QuoteName(DotsToTabs(field->Alias()))));
        // A bare line covers the column whatever its qualifier: NAME stands for both A.NAME and
        // B.NAME, while A.NAME covers only its own.
        if (byAlias || named.contains(key(QString(), name)) || named.contains(key(qualifier, name)))
            continue;
        lines << (qualifier.isEmpty() ? name : qualifier + QLatin1Char('.') + name);
        // Recorded so that a column selected twice is added once.
        named.insert(key(qualifier, name));
    }
    return lines;
}

QString TQBGroupByItems::GetSQL() const
{
    // May give a clause even when no line is stored, if the selection mixes an aggregate with a
    // named column.
    return QBClauseText(Parser(), QStringLiteral("GROUP"), RenderedLines());
}
