/*
 * Writes trees of conditions as WHERE and HAVING text and keeps the operators those conditions
 * refer to by caption. A group's AppendSQL calls AppendText on its conditions, and a condition
 * with sub-conditions calls AppendSQL on its own group, so the two walk down the tree and append
 * to one string. A leaf writes its left operand, its operator and the right operands in the layout
 * of the operator found under that caption. The parser supplies the operators, the quoting and the
 * keyword format; without one the text is written plainly and every condition is bracketed.
 */
#include "visual/querybuilder/QBCriteria.h"

#include "visual/querybuilder/QBParser.h"
#include "visual/querybuilder/QBUtils.h"

#include "shell/QBStyles.h"

namespace {
const QString CRLF = QStringLiteral("\r\n");

// These kinds put NOT before the group. AppendSQL picks the link apart from this: OR for qgkNone,
// AND for the other two.
bool IsNegated(TQBGroupKind Kind)
{
    return Kind == qgkNone || Kind == qgkNotAll || Kind == qgkNot;
}
} // namespace

// ---- TQBCriterion ----

TQBCriterion::TQBCriterion(TCollection *Collection) : TQBCollectionItem(Collection)
{
    if (TQBSelectParser *parser = Parser())
        TQBCriterion::SetParser(parser);
}

TQBCriterion::~TQBCriterion()
{
    // The children go while the whole condition still stands; after this body m_expression and
    // m_values would be destroyed before the sub-conditions.
    if (m_subCriteria)
        m_subCriteria->Clear();
    m_values.Clear();
}

TQBCriterions *TQBCriterion::SubCriteria() const
{
    // A mere look at a leaf through this getter creates an empty group, which is why the rendering
    // code asks SubCount and SubCriteriaIfAny instead. The new group has this condition as its
    // owner, and AppendSQL relies on that to recognise a nested group.
    if (!m_subCriteria) {
        m_subCriteria = std::make_unique<TQBCriterions>(const_cast<TQBCriterion *>(this));
        m_subCriteria->SetParser(Parser());
    }
    return m_subCriteria.get();
}

int TQBCriterion::SubCount() const
{
    return m_subCriteria ? m_subCriteria->Count() : 0;
}

void TQBCriterion::SetParser(TQBSelectParser *Parser)
{
    TQBCollectionItem::SetParser(Parser);
    m_expression.SetParser(Parser);
    m_values.SetParser(Parser);
    if (m_subCriteria)
        m_subCriteria->SetParser(Parser);
    // The caption must match exactly, case included; otherwise the first operator replaces it.
    // With no parser or an empty operator list the caption stays as it is.
    if (Parser && Parser->Operators() && Parser->Operators()->Count() > 0 &&
        !Parser->Operators()->FindByCaption(m_operator))
        m_operator = Parser->Operators()->Items(0)->Caption;
}

QString TQBCriterion::QuoteIdentifier(const QString &Name) const
{
    if (!Parser())
        return Name;
    const QChar quote = Parser()->Scanner()->IdentQuoteChar();
    const QString qualifier = ExtractQualifier(Name, quote);
    const QString last = ExtractLastPart(Name, quote);
    const bool hasQualifier = !qualifier.trimmed().isEmpty();
    const bool hasLast = !last.trimmed().isEmpty();
    // Each part is quoted alone so that the dot stays outside the quotes; quoted whole, the name
    // would read as a single identifier.
    if (hasQualifier && hasLast)
        return QuoteQualifier(qualifier) + QLatin1Char('.') + TQBCollectionItem::QuoteIdentifier(last);
    if (hasQualifier)
        return QuoteQualifier(qualifier);
    return hasLast ? TQBCollectionItem::QuoteIdentifier(last) : Name;
}

QString TQBCriterion::OperandText(const TQBFunctionDef *Item) const
{
    // Only a plain field goes on to the quoting below; functions, other kinds and fields with
    // arguments write their own text.
    if (Item->Kind() != qfkField || Item->HasArgs())
        return Item->GetText();
    // An operand carries its own qualifier, in its name or set apart.
    return Item->HasQualifier() ? Item->FieldText() : QuoteIdentifier(Item->Name());
}

QString TQBCriterion::GetText() const
{
    QString s;
    AppendText(s, dynamic_cast<const TQBCriterions *>(Collection()) != nullptr);
    return s;
}

void TQBCriterion::AppendText(QString &Out, bool InGroup) const
{
    if (SubCount() > 0) {
        m_subCriteria->AppendSQL(Out);
        return;
    }
    Out += OperandText(&m_expression);
    Out += QLatin1Char(' ');
    Out += FormatKeyword(m_operator);
    // The operands follow after a blank; without any the blank goes again.
    const qsizetype bare = Out.size();
    Out += QLatin1Char(' ');
    const int count = m_values.Count();
    // Outside a group, or without a parser, the value list writes itself. Inside a group the
    // operator decides the layout, and a caption the parser does not know writes no operands.
    if (!Parser() || !InGroup) {
        Out += m_values.GetSQL();
    } else if (const TQBOperator *op = Parser()->Operators()->FindByCaption(m_operator)) {
        Out += op->Prefix;
        // With prefix "(" and postfix ")", the values 1, 2 and 3 give "(1,2,3)".
        if (op->CommaList) {
            for (int i = 0; i < count; ++i) {
                if (i)
                    Out += QLatin1Char(',');
                Out += OperandText(m_values.Items(i));
            }
        } else {
            // One slot for each operand the operator expects, a missing one leaving a blank. With
            // Count 2, Relate AND and the values 1 and 9 the result is "1 AND 9".
            for (int i = 0; i < op->Count; ++i) {
                Out += i < count ? OperandText(m_values.Items(i)) : QStringLiteral(" ");
                if (i < count - 1)
                    Out += QLatin1Char(' ') + FormatKeyword(op->Relate) + QLatin1Char(' ');
            }
        }
        Out += op->Postfix;
    }
    // Nothing came after the blank, as for an operator with Count 0 and no prefix or postfix, so
    // "A IS NULL " loses its last character.
    if (Out.size() == bare + 1)
        Out.truncate(bare);
}

void TQBCriterion::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TQBCriterion *>(Source);
    if (!other) {
        TQBCollectionItem::Assign(Source);
        return;
    }
    TQBCollectionItem::Assign(Source);
    m_expression.Assign(&other->m_expression);
    m_operator = other->m_operator;
    // An absent group is an empty AND group.
    m_values.Assign(&other->m_values);
    // Tests both sides: a group that only this condition has must give way to the source's empty
    // one, while copying leaf to leaf creates no group.
    if (other->m_subCriteria || m_subCriteria)
        SubCriteria()->Assign(other->SubCriteria());
    m_tag = other->m_tag;
}

// ---- TQBCriterions ----

TQBCriterions::TQBCriterions(TPersistent *Owner, ItemFactory Factory) : TQBCollection(std::move(Factory)), m_owner(Owner)
{
}

TQBCriterions::~TQBCriterions()
{
    // Done here because in the base destructor the object is no longer a TQBCriterions, and casts
    // such as the one in GetText would fail.
    Clear();
}

QString TQBCriterions::GetSQL() const
{
    QString s;
    AppendSQL(s);
    return s;
}

void TQBCriterions::AppendSQL(QString &Out) const
{
    // An empty group writes nothing, not even its NOT or the closing line break.
    if (Count() == 0)
        return;
    const TQBSelectParser *parser = Parser();
    const bool always = !parser || parser->ScriptFormat()->AlwaysBracketConditions;
    QString link;
    switch (m_groupKind) {
    case qgkAny:
    case qgkNone:
        link = QStringLiteral(" OR ");
        break;
    default:
        // A negation of several conditions negates them all together.
        link = QStringLiteral(" AND ");
        break;
    }
    if (parser)
        link = parser->FormatKeyword(link);
    // A lone NOT binds to the first condition only: a group after it keeps its brackets.
    const bool negated = IsNegated(m_groupKind);
    const bool loneNot = negated && Count() == 1;
    // Several conditions share one bracket, closed after the loop: qgkNone over a and b gives NOT
    // (a OR b), line breaks aside. A single one gives NOT a.
    if (negated) {
        Out += parser ? parser->FormatKeyword(QStringLiteral("NOT")) : QStringLiteral("NOT");
        Out += Count() > 1 ? QStringLiteral(" (") : QStringLiteral(" ");
    }
    // Written into one text from the outermost group down: nested groups are not copied upwards.
    for (int i = 0; i < Count(); ++i) {
        if (i)
            Out += CRLF + QStringLiteral("  ");
        const TQBCriterion *item = Items(i);
        const TQBCriterions *sub = item->SubCriteriaIfAny();
        const bool group = sub && sub->Count() >= 2;
        // Unless brackets are always wanted, they appear only where precedence needs them: x AND
        // (y OR z), but x OR y AND z. A group of one condition counts as a plain condition.
        const bool bracket = always || (group && (sub->GroupKind() == qgkAny || loneNot));
        if (bracket)
            Out += QLatin1Char('(');
        item->AppendText(Out, true);
        if (bracket)
            Out += QLatin1Char(')');
        if (i < Count() - 1)
            Out += link;
    }
    if (negated && Count() > 1)
        Out += QLatin1Char(')');
    // Only the outermost group ends the line; a nested one is followed by its parent's bracket or
    // link.
    if (!dynamic_cast<const TQBCriterion *>(m_owner))
        Out += CRLF;
}

void TQBCriterions::Assign(const TPersistent *Source)
{
    // A source that is no condition group leaves the kind unchanged.
    if (const auto *other = dynamic_cast<const TQBCriterions *>(Source))
        m_groupKind = other->m_groupKind;
    TQBCollection::Assign(Source);
}

namespace {
QString ConditionClause(const TQBCriterions &Group, const QString &Word)
{
    if (Group.Count() == 0)
        return QString();
    QString s = Group.Parser() ? Group.Parser()->FormatKeyword(Word) : Word;
    s += CRLF + QStringLiteral("  ");
    // Not GetSQL: it is virtual, and the WHERE and HAVING overrides call this function, so it
    // would recurse without end.
    Group.AppendSQL(s);
    return s;
}
} // namespace

QString TQBWhereItems::GetSQL() const
{
    return ConditionClause(*this, QStringLiteral("WHERE"));
}

QString TQBHavingItems::GetSQL() const
{
    return ConditionClause(*this, QStringLiteral("HAVING"));
}

// ---- operators ----

void TQBOperator::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TQBOperator *>(Source);
    if (!other) {
        TCollectionItem::Assign(Source);
        return;
    }
    Count = other->Count;
    Prefix = other->Prefix;
    Relate = other->Relate;
    Caption = other->Caption;
    Name = other->Name;
    Postfix = other->Postfix;
    CommaList = other->CommaList;
}

TQBOperator *TQBOperators::Add(const QString &Caption, int Count, const QString &Prefix, const QString &Relate,
                               const QString &Postfix, bool CommaList)
{
    TQBOperator *op = Add();
    op->Caption = Caption;
    // The name starts out equal to the caption, so both lookups find a new operator by the same
    // text.
    op->Name = Caption;
    op->Count = Count;
    op->Prefix = Prefix;
    op->Relate = Relate;
    op->Postfix = Postfix;
    op->CommaList = CommaList;
    return op;
}

TQBOperator *TQBOperators::FindBy(QString TQBOperator::*Field, const QString &Text) const
{
    // Compares exactly, case included; among duplicates the first in the list wins.
    for (TCollectionItem *item : ItemList())
        if (static_cast<TQBOperator *>(item)->*Field == Text)
            return static_cast<TQBOperator *>(item);
    return nullptr;
}

TQBOperator *TQBOperators::FindByCaption(const QString &Text) const
{
    return FindBy(&TQBOperator::Caption, Text);
}

TQBOperator *TQBOperators::FindByName(const QString &Text) const
{
    return FindBy(&TQBOperator::Name, Text);
}

TQBOperator *TQBOperators::MatchCaption(const QString &Text, bool &Partial) const
{
    // Compared in place: the parser asks this for every word that may begin an operator.
    Partial = false;
    // A full pass for an equal caption comes first, so "not" finds NOT even when NOT LIKE stands
    // before it in the list.
    for (TCollectionItem *item : ItemList())
        if (static_cast<TQBOperator *>(item)->Caption.compare(Text, Qt::CaseInsensitive) == 0)
            return static_cast<TQBOperator *>(item);
    // Partial tells the caller that more words are needed: "is" finds IS NULL this way when no
    // caption is just IS.
    for (TCollectionItem *item : ItemList())
        if (static_cast<TQBOperator *>(item)->Caption.startsWith(Text, Qt::CaseInsensitive)) {
            Partial = true;
            return static_cast<TQBOperator *>(item);
        }
    return nullptr;
}
