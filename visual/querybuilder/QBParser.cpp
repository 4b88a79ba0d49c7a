/*
 * Builds and owns the parts of a SELECT query model, and renders that model back into SQL text.
 * Create makes the parts through virtual factories and ties the collections to the parser, so that
 * their items can come back to it for quoting and word case. GetSQL puts together the select list
 * and FROM, and JoinClauses appends what the other collections render. While that runs, a render
 * scope lends the parser a cache of quoted names that QuoteName fills and reads.
 */
#include "visual/querybuilder/QBParser.h"

#include "visual/querybuilder/QBTokenStream.h"
#include "visual/querybuilder/QBUtils.h"

#include "shell/QBStyles.h"

TQBSelectParser::TQBSelectParser() : TQBSelectParser(TDeferCreate{})
{
    // Virtual calls made during construction stop at the class being constructed, so from here
    // Create uses this class's factories and lists, not a dialect's.
    Create();
}

// Leaves the scanner and the collections null; Create must run before nearly any other method is
// called.
TQBSelectParser::TQBSelectParser(TDeferCreate) {}

void TQBSelectParser::Create()
{
    // The scanner marks the work as done: a second call changes nothing.
    if (m_scanner)
        return;
    m_scanner = CreateScanner();
    m_operators = std::make_unique<TQBOperators>();
    m_scriptFormat = std::make_unique<TQBScriptFormat>();
    m_orderByItems = std::make_unique<TQBOrderByItems>(this);
    m_groupByItems = std::make_unique<TQBGroupByItems>(this);
    m_tableDefs = CreateTableDefs();
    m_tableDefs->SetParser(this);
    m_whereItems = CreateWhereItems();
    m_whereItems->SetParser(this);
    m_havingItems = CreateHavingItems();
    m_havingItems->SetParser(this);
    LoadAggregates();
    LoadOperators();
    m_valid = true;
}

TQBSelectParser::~TQBSelectParser()
{
    // Emptied before they go, while everything the items reach is still there.
    if (m_havingItems)
        m_havingItems->Clear();
    // The pointers are null if Create never ran, hence the checks.
    if (m_tableDefs)
        m_tableDefs->Clear();
    if (m_whereItems)
        m_whereItems->Clear();
    // Left to member order, the script format and the operators would be destroyed before the
    // collections. Here the collections go first and the scanner last.
    m_havingItems.reset();
    m_tableDefs.reset();
    m_orderByItems.reset();
    m_groupByItems.reset();
    m_whereItems.reset();
    m_scriptFormat.reset();
    m_operators.reset();
    m_scanner.reset();
}

std::unique_ptr<TQBSQLScanner> TQBSelectParser::CreateScanner() const
{
    return std::make_unique<TQBSQLScanner>();
}

std::unique_ptr<TQBTableDefs> TQBSelectParser::CreateTableDefs()
{
    return std::make_unique<TQBTableDefs>();
}

std::unique_ptr<TQBWhereItems> TQBSelectParser::CreateWhereItems()
{
    return std::make_unique<TQBWhereItems>(this);
}

std::unique_ptr<TQBHavingItems> TQBSelectParser::CreateHavingItems()
{
    return std::make_unique<TQBHavingItems>(this);
}

QString TQBSelectParser::AggregatesText() const
{
    return QStringLiteral("SUM,MIN,MAX,AVG,COUNT");
}

bool TQBSelectParser::IsJoinKeyword(const QString &Word) const
{
    static const QStringList words = {QStringLiteral("INNER"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"),
                                      QStringLiteral("FULL"), QStringLiteral("JOIN")};
    return words.contains(Word, Qt::CaseInsensitive);
}

void TQBSelectParser::LoadAggregates()
{
    m_aggregates.Clear();
    m_aggregates.SetCommaText(AggregatesText());
}

void TQBSelectParser::LoadOperators()
{
    TQBOperators &ops = *m_operators;
    ops.BeginUpdate();
    // Emptying first lets the list be loaded again without doubling entries.
    ops.Clear();
    for (const char *caption : {"=", "<>", "<", ">", "<=", ">=", "LIKE", "NOT LIKE"})
        ops.Add(QString::fromLatin1(caption), 1);
    ops.Add(QStringLiteral("IN"), 1, QStringLiteral("("), QString(), QStringLiteral(")"), true);
    ops.Add(QStringLiteral("NOT IN"), 1, QStringLiteral("("), QString(), QStringLiteral(")"), true);
    // The number counts the right operands: BETWEEN takes 2 with AND between them, LIKE takes 1,
    // IS NULL takes 0.
    ops.Add(QStringLiteral("BETWEEN"), 2, QString(), QStringLiteral("AND"));
    ops.Add(QStringLiteral("NOT BETWEEN"), 2, QString(), QStringLiteral("AND"));
    ops.Add(QStringLiteral("IS NULL"), 0);
    ops.Add(QStringLiteral("IS NOT NULL"), 0);
    ops.EndUpdate();
}

void TQBSelectParser::Clear()
{
    m_tableDefs->Clear();
    m_whereItems->Clear();
    m_whereItems->SetGroupKind(qgkAll);
    m_groupByItems->Clear();
    m_havingItems->Clear();
    m_havingItems->SetGroupKind(qgkAll);
    m_orderByItems->Clear();
    // Parse empties the model just before reading the scanner's text, so m_keepText must spare the
    // text then.
    if (!m_keepText)
        m_scanner->SetText(QString());
    m_valid = true;
}

void TQBSelectParser::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TQBSelectParser *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    if (other == this)
        return;
    // Contents are copied into the existing objects, so pointers handed out by the accessors stay
    // good. The scanner's text and m_valid are not taken over.
    m_tableDefs->Assign(other->m_tableDefs.get());
    m_whereItems->Assign(other->m_whereItems.get());
    m_havingItems->Assign(other->m_havingItems.get());
    m_groupByItems->Assign(other->m_groupByItems.get());
    m_orderByItems->Assign(other->m_orderByItems.get());
    m_aggregates.SetList(other->m_aggregates.List());
    m_operators->Assign(other->m_operators.get());
    SetDistinct(other->GetDistinct());
    OnParserError = other->OnParserError;
    m_scriptFormat->Assign(other->m_scriptFormat.get());
    m_scanner->Keywords().SetList(other->m_scanner->Keywords().List());
}

QString TQBSelectParser::FormatKeyword(const QString &Text) const
{
    return FormatWordCase(Text, m_scriptFormat->KeywordsFormat);
}

QString TQBSelectParser::FormatFunctionName(const QString &Text) const
{
    return FormatWordCase(Text, m_scriptFormat->FunctionsFormat);
}

void TQBSelectParser::SetScriptFormat(const TQBScriptFormat *Value)
{
    if (Value && Value != m_scriptFormat.get())
        m_scriptFormat->Assign(Value);
}

QString TQBSelectParser::QuoteName(const QString &S) const
{
    // Without a render scope there is no cache, and each call asks the scanner afresh.
    if (!m_quoted)
        return m_scanner->QuoteName(S);
    const auto it = m_quoted->constFind(S);
    if (it != m_quoted->cend())
        return it.value();
    return *m_quoted->insert(S, m_scanner->QuoteName(S));
}

// Only the outermost scope lends its hash. A nested one finds m_quoted set, shares that cache and
// leaves the pointer alone when it ends.
TQBSelectParser::TRenderScope::TRenderScope(const TQBSelectParser &Parser)
    : m_parser(Parser), m_owner(Parser.m_quoted == nullptr)
{
    if (m_owner)
        m_parser.m_quoted = &m_quoted;
}

TQBSelectParser::TRenderScope::~TRenderScope()
{
    if (m_owner)
        m_parser.m_quoted = nullptr;
}

QString TQBSelectParser::JoinClauses(const QString &Head, const QString &Tail) const
{
    const QString clauses[] = {m_whereItems->GetSQL(), m_groupByItems->GetSQL(), m_havingItems->GetSQL(),
                               m_orderByItems->GetSQL(), Tail};
    // One buffer of the final size: a big statement is copied once.
    qsizetype size = Head.size();
    // The 2 allows for a line break before each clause, making the sum an upper bound. A head of 8
    // characters, one clause of 10 and four empty ones reserve 8 + 12 + 8 = 28, of which at most
    // 20 are used.
    for (const QString &clause : clauses)
        size += clause.size() + 2;
    QString s;
    s.reserve(size);
    s += Head;
    for (const QString &clause : clauses) {
        if (clause.isEmpty())
            continue;
        // Without FROM the select list ends without a line break; a clause still starts a line of its own.
        if (!s.endsWith(QLatin1Char('\n')))
            s += QStringLiteral("\r\n");
        s += clause;
    }
    return s;
}

QString TQBSelectParser::GetSQL() const
{
    // Opened before the first collection renders, so all clauses share one cache.
    const TRenderScope scope(*this);
    const QString list = m_tableDefs->GetSQL();
    // With no list the result is empty, even if conditions or sort entries exist.
    if (list.isEmpty())
        return QString();
    QString head = FormatKeyword(QStringLiteral("SELECT")) + QLatin1Char(' ');
    if (m_distinct)
        head += FormatKeyword(QStringLiteral("DISTINCT")) + QLatin1Char(' ');
    return JoinClauses(head + list, QString());
}

QString GroupKindCaption(int Kind)
{
    switch (Kind) {
    case qgkAll:
        return QStringLiteral("All");
    case qgkAny:
        return QStringLiteral("Any");
    case qgkNone:
        return QStringLiteral("None");
    case qgkNotAll:
        return QStringLiteral("Not all");
    case qgkNot:
        return QStringLiteral("Not");
    default:
        return QString();
    }
}
