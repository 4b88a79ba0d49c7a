/*
 * Adds MySQL's own parts of a SELECT to the general parser: the modifier words, the kind of
 * DISTINCT and the LIMIT clause. The parse steps run after or instead of the base steps, store
 * what they read in the options object and set m_state for the step that follows. GetSQL puts the
 * same options back around the select list and the clauses. DISTINCT is held twice, in m_distinct
 * and in DistinctKind, so code that changes one must keep the other in step.
 */
#include "visual/querybuilder/QBMySQLParser.h"

#include "visual/querybuilder/QBMySQLScanner.h"
#include "visual/querybuilder/QBTokenStream.h"

// ---- TQBMySQLOptions ----

void TQBMySQLOptions::SetLimit(quint64 Count, quint64 Offset)
{
    // A separate flag marks the limit as present, because a count of 0 is a real limit and is
    // written as LIMIT 0.
    m_hasLimit = true;
    m_limitCount = Count;
    m_limitOffset = Offset;
}

void TQBMySQLOptions::ClearLimit()
{
    m_hasLimit = false;
    m_limitCount = 0;
    m_limitOffset = 0;
}

void TQBMySQLOptions::Clear()
{
    ClearLimit();
    Modifiers = {};
    DistinctKind = qmdNone;
}

// The parser pointer is not copied: the target goes on taking its word case from its own parser.
void TQBMySQLOptions::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TQBMySQLOptions *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    DistinctKind = other->DistinctKind;
    m_hasLimit = other->m_hasLimit;
    m_limitCount = other->m_limitCount;
    m_limitOffset = other->m_limitOffset;
    Modifiers = other->Modifiers;
}

QString TQBMySQLOptions::Keyword(const QString &Word) const
{
    return m_parser ? m_parser->FormatKeyword(Word) : Word;
}

QString TQBMySQLOptions::ModifiersText() const
{
    // The order here is the order of output, whatever order was parsed: HIGH_PRIORITY
    // STRAIGHT_JOIN comes back as STRAIGHT_JOIN HIGH_PRIORITY. Each word brings its own trailing
    // space, which GetSQL relies on when it joins the pieces.
    static const std::pair<TQBMySQLModifier, const char *> words[] = {
        {qmoStraightJoin, "STRAIGHT_JOIN"}, {qmoSmallResult, "SQL_SMALL_RESULT"}, {qmoBigResult, "SQL_BIG_RESULT"},
        {qmoBufferResult, "SQL_BUFFER_RESULT"}, {qmoHighPriority, "HIGH_PRIORITY"}};
    QString s;
    for (const auto &[member, word] : words)
        if (Modifiers.contains(member))
            s += Keyword(QString::fromLatin1(word)) + QLatin1Char(' ');
    return s;
}

QString TQBMySQLOptions::DistinctText() const
{
    switch (DistinctKind) {
    case qmdDistinct:
        return Keyword(QStringLiteral("DISTINCT")) + QLatin1Char(' ');
    case qmdDistinctRow:
        return Keyword(QStringLiteral("DISTINCTROW")) + QLatin1Char(' ');
    case qmdAll:
        return Keyword(QStringLiteral("ALL")) + QLatin1Char(' ');
    case qmdNone:
        break;
    }
    return QString();
}

QString TQBMySQLOptions::LimitText() const
{
    if (!m_hasLimit)
        return QString();
    const QString k = Keyword(QStringLiteral("LIMIT"));
    // The offset comes first in this form: count 10 with offset 5 gives LIMIT 5, 10. An offset of
    // 0 is dropped.
    if (m_limitOffset > 0)
        return QStringLiteral("%1 %2, %3").arg(k, QString::number(m_limitOffset), QString::number(m_limitCount));
    return QStringLiteral("%1 %2").arg(k, QString::number(m_limitCount));
}

// ---- TQBMySelectParser ----

TQBMySelectParser::TQBMySelectParser() : TQBSelectParser(TDeferCreate{})
{
    // Virtual calls made inside Create reach this class's overrides only from here, not from the
    // base constructor. m_options is still null at this point, so nothing Create calls may use it.
    Create();
    m_options = std::make_unique<TQBMySQLOptions>(this);
}

TQBMySelectParser::~TQBMySelectParser()
{
    m_options.reset();
}

std::unique_ptr<TQBSQLScanner> TQBMySelectParser::CreateScanner() const
{
    return std::make_unique<TQBMySQLScanner>();
}

QString TQBMySelectParser::AggregatesText() const
{
    return QStringLiteral("COUNT,AVG,MIN,MAX,SUM,GROUP_CONCAT,VARIANCE,STD,STDDEV,BIT_OR,BIT_AND");
}

// False does not mean that no word is written: DISTINCTROW and ALL answer false too, and
// SetDistinct(false) removes them.
bool TQBMySelectParser::GetDistinct() const
{
    return m_options->DistinctKind == qmdDistinct;
}

void TQBMySelectParser::SetDistinct(bool Value)
{
    TQBSelectParser::SetDistinct(Value);
    m_options->DistinctKind = Value ? qmdDistinct : qmdNone;
}

void TQBMySelectParser::Clear()
{
    TQBSelectParser::Clear();
    m_options->Clear();
}

void TQBMySelectParser::Assign(const TPersistent *Source)
{
    TQBSelectParser::Assign(Source);
    // Copied after the base step, so the source's DistinctKind, which may be DISTINCTROW or ALL,
    // is the one that stays.
    if (const auto *other = dynamic_cast<const TQBMySelectParser *>(Source); other && other != this)
        m_options->Assign(other->m_options.get());
}

QString TQBMySelectParser::GetSQL() const
{
    const TRenderScope scope(*this);
    const QString list = TableDefs()->GetSQL();
    // Without a select list there is no statement, even when modifiers or a limit are set.
    if (list.isEmpty())
        return QString();
    return JoinClauses(FormatKeyword(QStringLiteral("SELECT")) + QLatin1Char(' ') + m_options->ModifiersText() +
                           m_options->DistinctText() + list,
                       m_options->LimitText());
}

// ---- parse steps ----

namespace {
const std::pair<const char *, TQBMySQLModifier> ModifierWords[] = {
    {"STRAIGHT_JOIN", qmoStraightJoin}, {"SQL_SMALL_RESULT", qmoSmallResult}, {"SQL_BIG_RESULT", qmoBigResult},
    {"SQL_BUFFER_RESULT", qmoBufferResult}, {"HIGH_PRIORITY", qmoHighPriority}};

const TQBMySQLModifier *ModifierOf(const TQBToken &T)
{
    // Bound by reference, since the returned pointer must point into the static table and not at a
    // loop copy.
    for (const auto &[word, member] : ModifierWords)
        if (T.IsWord(word))
            return &member;
    return nullptr;
}

bool IsDistinctWord(const TQBToken &T)
{
    return T.IsWord("DISTINCT") || T.IsWord("DISTINCTROW") || T.IsWord("ALL");
}
} // namespace

void TQBMySelectParser::DoSelect()
{
    TQBSelectParser::DoSelect();
    if (m_distinct)
        m_options->DistinctKind = qmdDistinct;
    if (ModifierOf(Cur()))
        ParseModifiers();
    else if (m_state == psError && IsDistinctWord(Cur()))
        ParseDistinct();
}

void TQBMySelectParser::ParseModifiers()
{
    // Tracks the words of this run alone, so a repeated word fails even though including it in the
    // options set twice would go unnoticed.
    TQBMySQLModifiers read;
    while (const TQBMySQLModifier *member = ModifierOf(Cur())) {
        if (read.contains(*member))
            Fail(Cur());
        read.include(*member);
        m_options->Modifiers.include(*member);
        Next();
    }
    if (IsDistinctWord(Cur()))
        ParseDistinct();
    else
        m_state = StartsSelectList(Cur()) ? psSelectList : psError;
}

void TQBMySelectParser::ParseDistinct()
{
    if (CurIs("DISTINCT"))
        m_options->DistinctKind = qmdDistinct;
    else if (CurIs("DISTINCTROW"))
        m_options->DistinctKind = qmdDistinctRow;
    else if (CurIs("ALL"))
        m_options->DistinctKind = qmdAll;
    else
        Fail(Cur());
    // Only plain DISTINCT sets the base flag, matching GetDistinct.
    m_distinct = m_options->DistinctKind == qmdDistinct;
    Next();
    m_state = StartsSelectList(Cur()) ? psSelectList : psError;
}

void TQBMySelectParser::DoUnexpected()
{
    if (!CurIs("LIMIT")) {
        TQBSelectParser::DoUnexpected();
        return;
    }
    Next();
    // Row counts up to the server's own limit, 2^64 - 1.
    const auto number = [&]() {
        const TQBToken &t = Cur();
        bool ok = false;
        // A quoted token, a non-integer or a number above 2^64 - 1 leaves ok false and fails.
        const quint64 value = t.Quoted || !t.Has(qtkInteger) ? 0 : t.Text.toULongLong(&ok);
        if (!ok)
            Fail(t);
        Next();
        return value;
    };
    // The first number's meaning depends on what follows: LIMIT 5, 10 and LIMIT 10 OFFSET 5 both
    // store count 10 and offset 5.
    const quint64 first = number();
    if (CurIsDelimiter(',')) {
        Next();
        const quint64 count = number();
        m_options->SetLimit(count, first);
    } else if (CurIs("OFFSET")) {
        Next();
        m_options->SetLimit(first, number());
    } else {
        m_options->SetLimit(first);
    }
    // Nothing may follow: a FOR UPDATE or a second statement would otherwise vanish.
    if (!Cur().IsEnd())
        Fail(Cur());
    m_state = psDone;
}
