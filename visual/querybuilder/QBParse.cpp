// Reading a SELECT statement into the query model: the clause states, table references and joins.
// Expressions and conditions are read in QBParseExpr.cpp.
#include "visual/querybuilder/QBParseNodes.h"
#include "visual/querybuilder/QBParser.h"
#include "visual/querybuilder/QBTokenStream.h"
#include "visual/querybuilder/QBUtils.h"

#include "platform/db/DbText.h"

namespace {
// Thrown inside a parse once the failing token is known; Parse turns it into the report.
struct TParseStop {
};
} // namespace

const TQBToken &TQBSelectParser::Cur() const
{
    return m_tokens->Cur();
}

void TQBSelectParser::Next()
{
    m_tokens->Next();
}

bool TQBSelectParser::CurIs(const char *Word) const
{
    return Cur().IsWord(Word);
}

bool TQBSelectParser::CurIsDelimiter(char C) const
{
    return Cur().IsDelimiter(C);
}

void TQBSelectParser::Expect(const char *Word)
{
    if (!CurIs(Word))
        Fail(Cur());
    Next();
}

int TQBSelectParser::ErrorCodeOf(const TQBToken &Token) const
{
    return Token.IsEnd() ? 2 : 1;
}

void TQBSelectParser::Fail(const TQBToken &Token)
{
    FailAt({Token.Text, Token.LineNo, Token.LinePos, ErrorCodeOf(Token)});
}

void TQBSelectParser::FailAt(const TRefusal &Refusal)
{
    m_failure = Refusal;
    m_failState = m_state;
    m_state = psError;
    throw TParseStop{};
}

void TQBSelectParser::EnterNesting(const TQBToken &At)
{
    // Deeper statements are refused rather than read with ever deeper recursion.
    if (++m_nesting > 1000)
        Fail(At);
}

void TQBSelectParser::LeaveBracket()
{
    if (!CurIsDelimiter(')'))
        Fail(Cur());
    Next();
    --m_nesting;
}

QString TQBSelectParser::ReadLine()
{
    TQBFunctionDef line;
    line.SetParser(this);
    TQBTableDef *unused = nullptr;
    ParseExpression(&line, unused, qecLine);
    return line.GetText();
}

void TQBSelectParser::RaiseError(int Code, const QString &Token, int LineNo, int LinePos)
{
    m_valid = false;
    const EQBParserError error(Code, Token, LineNo, LinePos);
    if (OnParserError) {
        OnParserError(this, error.Message(), Token, LineNo, LinePos);
        return;
    }
    throw error;
}

void TQBSelectParser::SetSQL(const QString &Text)
{
    m_scanner->SetText(Text);
    const bool empty = m_scanner->Kind().contains(qtkEnd) && m_scanner->Token() != QLatin1String(";");
    if (empty)
        Clear();
    else
        Parse();
    m_scanner->Reset();
}

void TQBSelectParser::Parse()
{
    m_valid = true;
    {
        // The scanner keeps its text and what it found in it: setting it again would scan it twice.
        m_keepText = true;
        struct TKeep {
            bool &Flag;
            ~TKeep() { Flag = false; }
        } keep{m_keepText};
        Clear();
    }
    m_state = psStart;
    m_lastTableName.clear();
    m_lastAlias.clear();
    m_lastJoinType = 0;
    m_unqualified.clear();
    m_qualifierTables.clear();
    m_nesting = 0;
    m_selectCount = 0;
    m_fromCount = 0;
    bool failed = false;
    try {
        // Names are quoted once each while the statement is read (the scanner's settings cannot change).
        const TRenderScope names(*this);
        QString first;
        m_scanner->First(first);
        m_tokens = std::make_unique<TQBTokenStream>(m_scanner.get());
        if (Cur().IsEnd())
            CheckTrailing(); // nothing but a ";" may stand before the statement ends
        while (m_state != psError && m_state != psDone) {
            switch (m_state) {
            case psStart: DoStart(); break;
            case psSelect: DoSelect(); break;
            case psSelectList: DoSelectList(); break;
            case psReserved: DoReserved(); break;
            case psFrom: DoFrom(); break;
            case psTables: DoTables(); break;
            case psWhere: DoWhere(); break;
            case psGroupBy: DoGroupBy(); break;
            case psHaving: DoHaving(); break;
            case psOrderBy: DoOrderBy(); break;
            case psUnexpected: DoUnexpected(); break;
            default: m_state = psError; break;
            }
            if (m_state == psError)
                Fail(Cur());
        }
        CheckQualifiers();
        CheckGrouping();
        CheckTrailing();
    } catch (const TParseStop &) {
        failed = true;
    } catch (...) {
        // The scanner's own errors (an unterminated string or comment) are raised as they are.
        m_tokens.reset();
        m_valid = false;
        m_state = psError;
        throw;
    }
    m_tokens.reset();
    m_unqualified.clear();
    if (!failed)
        return;
    // An error in the select list or the FROM list leaves no tables.
    if (m_failState >= psSelect && m_failState <= psTables)
        TableDefs()->Clear();
    RaiseError(m_failure.Code, m_failure.Token, m_failure.LineNo, m_failure.LinePos);
}

void TQBSelectParser::CheckTrailing()
{
    const TQBToken &end = Cur();
    if (!end.IsEnd() || !end.EndsWithSemicolon)
        return;
    // One statement only: whatever follows the ";" would otherwise be dropped without a word.
    const QString rest = m_scanner->Text().mid(end.Start);
    std::unique_ptr<TQBSQLScanner> scanner = CreateScanner();
    scanner->SetText(rest);
    if (scanner->Kind().contains(qtkEnd) && scanner->Token() != QLatin1String(";"))
        return;
    const int line = scanner->TokenLineNo();
    const int column = scanner->TokenLinePos();
    FailAt({scanner->Token(), end.LineNo + line - 1, line == 1 ? end.LinePos + column : column, 1});
}

void TQBSelectParser::CheckGrouping()
{
    // The statement groups by the plain columns of a selection that holds aggregates as well; one
    // that groups by fewer (or not at all) would be written with another meaning.
    if (GroupByItems()->RenderedLines() != GroupByItems()->Lines())
        Fail(Cur());
}

void TQBSelectParser::CheckQualifiers()
{
    // A qualifier of the select list must name a table of FROM.
    for (const auto &[table, at] : m_qualifierTables)
        if (table->TableName().isEmpty())
            FailAt(at);
    m_qualifierTables.clear();
}

// ---- states ----

void TQBSelectParser::DoStart()
{
    if (!CurIs("SELECT")) {
        m_state = psError;
        return;
    }
    Next();
    m_state = psSelect;
}

void TQBSelectParser::DoSelect()
{
    m_distinct = CurIs("DISTINCT");
    if (m_distinct)
        Next();
    m_state = StartsSelectList(Cur()) ? psSelectList : psError;
}

bool TQBSelectParser::StartsSelectList(const TQBToken &T) const
{
    if (T.IsEnd())
        return false;
    if (T.Has(qtkFunction) || T.Has(qtkInteger) || T.Has(qtkFloat) || T.Has(qtkString) || T.Has(qtkIdentifier) ||
        T.Has(qtkBoolean) || T.Has(qtkLiteral) || T.IsWord("NULL"))
        return true;
    return !T.Quoted && (T.IsDelimiter('(') || (T.Has(qtkArithmetic) && T.Text == QLatin1String("*")));
}

void TQBSelectParser::DoReserved()
{
    m_state = psError;
}

void TQBSelectParser::DoSelectList()
{
    for (;;) {
        const TQBToken &t = Cur();
        if (t.IsEnd()) {
            m_state = psDone;
            return;
        }
        if (t.IsPureKeyword() && !t.IsWord("NULL")) {
            if (!t.IsWord("FROM"))
                Fail(t);
            Next();
            m_state = psFrom;
            return;
        }
        ParseSelectItem();
        if (CurIsDelimiter(',')) {
            Next();
            // A comma ends an entry only when another one follows.
            if (Cur().IsEnd() || (Cur().IsPureKeyword() && !CurIs("NULL")))
                Fail(Cur());
        } else if (!Cur().IsEnd() && !Cur().IsPureKeyword()) {
            Fail(Cur());
        }
    }
}

void TQBSelectParser::ParseSelectItem()
{
    const bool first = m_selectCount++ == 0;
    TQBFieldDef field;
    field.SetParser(this);
    TQBTableDef *table = nullptr;
    bool star = false;
    if (!Cur().Quoted && Cur().Has(qtkArithmetic) && Cur().Text == QLatin1String("*")) {
        // A bare star: alone it leaves an empty entry, which the statement writes as *; beside other
        // entries it is the entry * itself, qualified by no table.
        Next();
        if (!first || !(Cur().IsEnd() || CurIs("FROM"))) {
            field.SetName(QStringLiteral("*"));
            field.SetKind(qfkField);
            field.SetQualifier(QString());
        }
        star = true;
    } else {
        if (IsSelectOptionWord(Cur()))
            Fail(Cur());
        ParseExpression(&field, table, qecSelectItem);
    }
    TQBTableDefs *tables = TableDefs();
    const bool unqualified = !star && !table && field.Kind() == qfkField;
    // Entries without a qualifier wait in the table def without alias, which the first table of
    // FROM takes; which table a plain column is of is settled once FROM is read.
    if (!table)
        table = tables->FindByAlias(QString());
    if (!table && (unqualified || tables->Count() == 0))
        table = tables->Add();
    if (!table)
        table = tables->Items(0);
    TQBFieldDef *entry = table->FieldDefs()->Add();
    entry->Assign(&field);
    if (unqualified)
        m_unqualified.push_back(entry);
}

void TQBSelectParser::SettleUnqualified()
{
    // With one table in FROM a column written without a qualifier is that table's; with several it
    // stays as written, for the server (or the builder, which knows the tables' columns) to resolve.
    // Entries no table of FROM took join the first one.
    TQBTableDefs *tables = TableDefs();
    int named = 0;
    for (int i = 0; i < tables->Count(); ++i)
        named += tables->Items(i)->TableName().isEmpty() ? 0 : 1;
    const std::vector<TQBFieldDef *> unqualified = std::exchange(m_unqualified, {});
    if (named == 0)
        return;
    if (named > 1)
        for (TQBFieldDef *field : unqualified)
            field->SetQualifier(QString());
    TQBTableDef *first = tables->Items(0);
    for (int i = tables->Count() - 1; i >= 0; --i) {
        TQBTableDef *waiting = tables->Items(i);
        if (!waiting->TableName().isEmpty())
            continue;
        TQBFieldDefs *fields = waiting->FieldDefs();
        while (fields->Count() > 0) {
            TQBFieldDef *field = fields->Items(0);
            const int place = field->Position();
            TQBFieldDef *moved = first->FieldDefs()->Add();
            moved->Assign(field);
            field->Free();
            moved->SetPosition(place);
        }
        waiting->Free();
    }
}

bool TQBSelectParser::IsSelectOptionWord(const TQBToken &Token) const
{
    // Words that the server reads as select options, never as a column, wherever an entry starts.
    static const char *const words[] = {"ALL", "DISTINCT", "DISTINCTROW", "HIGH_PRIORITY", "STRAIGHT_JOIN",
                                        "SQL_SMALL_RESULT", "SQL_BIG_RESULT", "SQL_BUFFER_RESULT", "SQL_CACHE",
                                        "SQL_NO_CACHE", "SQL_CALC_FOUND_ROWS"};
    for (const char *word : words)
        if (Token.IsWord(word))
            return true;
    return false;
}

void TQBSelectParser::DoFrom()
{
    ParseTableRef();
    m_state = psTables;
}

void TQBSelectParser::DoTables()
{
    for (;;) {
        const TQBToken &t = Cur();
        if (t.IsEnd()) {
            CheckQualifiers();
            SettleUnqualified();
            m_state = psDone;
            return;
        }
        if (t.IsDelimiter(',')) {
            Next();
            ParseTableRef();
            continue;
        }
        if (!t.IsKeyword())
            Fail(t);
        if (t.IsWord("CROSS")) {
            // CROSS JOIN is a comma.
            Next();
            Expect("JOIN");
            ParseTableRef();
            continue;
        }
        if (IsJoinKeyword(t.Text)) {
            ParseJoin();
            continue;
        }
        CheckQualifiers();
        SettleUnqualified();
        EnterClause(psWhere);
        return;
    }
}

void TQBSelectParser::EnterClause(quint8 From)
{
    // The clauses that may follow the one read last, in their order.
    const TQBToken &t = Cur();
    if (t.IsEnd()) {
        m_state = psDone;
        return;
    }
    const auto twoWords = [&](const char *second, quint8 state) {
        Next();
        Expect(second);
        m_state = state;
    };
    if (From <= psWhere && t.IsWord("WHERE")) {
        Next();
        m_state = psWhere;
    } else if (From <= psGroupBy && t.IsWord("GROUP")) {
        twoWords("BY", psGroupBy);
    } else if (From <= psHaving && t.IsWord("HAVING")) {
        Next();
        m_state = psHaving;
    } else if (From <= psOrderBy && t.IsWord("ORDER")) {
        twoWords("BY", psOrderBy);
    } else if (t.IsPureKeyword()) {
        m_state = psUnexpected;
    } else {
        Fail(t);
    }
}

QString TQBSelectParser::ReadDottedName(QStringList &Parts)
{
    // name(.name)*: inside a dotted name every word is a name, keywords included.
    Parts << Cur().Text;
    Next();
    while (CurIsDelimiter('.') && Cur().Blanks == 0) {
        const TQBToken &part = m_tokens->Peek();
        if (part.Blanks != 0 || !IsNameWord(part))
            Fail(part);
        Next();
        Parts << Cur().Text;
        Next();
    }
    QStringList tabbed;
    for (const QString &part : std::as_const(Parts))
        tabbed << DotsToTabs(part);
    return tabbed.join(QLatin1Char('.'));
}

bool TQBSelectParser::IsNameWord(const TQBToken &Token) const
{
    // An empty name in quotes names nothing.
    if (Token.IsEnd() || Token.Text.isEmpty())
        return false;
    return Token.Has(qtkIdentifier) || (!Token.Quoted && (Token.Has(qtkKeyword) || Token.Has(qtkFunction)));
}

bool TQBSelectParser::IsPlainName(const TQBToken &Token) const
{
    // A name standing alone: an identifier, or a function word that is no keyword (FROM user); an
    // unquoted word the server reserves is no name there.
    if (Token.IsEnd() || Token.Text.isEmpty())
        return false;
    if (Token.Quoted)
        return Token.Has(qtkIdentifier);
    // A keyword is no name, unless it is a function word too that the server does not reserve
    // (a column named month).
    if (Token.Has(qtkKeyword) && !Token.Has(qtkFunction))
        return false;
    if (!Token.Has(qtkIdentifier) && !Token.Has(qtkFunction))
        return false;
    return !DbIsReservedWord(Token.Text);
}

void TQBSelectParser::ParseTableRef()
{
    const TQBToken first = Cur();
    if (!IsPlainName(first))
        Fail(first);
    QStringList parts;
    const QString name = ReadDottedName(parts);
    TQBTableDefs *tables = TableDefs();
    TQBTableDef *table = nullptr;
    if (CurIsDelimiter('(')) {
        table = tables->FindByName(name);
        if (!table)
            table = tables->Add();
        table->SetTableName(name);
        table->SetIsProcedure(true);
        m_lastTableName = name;
        m_lastAlias = table->Alias();
        ParseProcParams(table);
    }
    QString alias;
    TQBToken aliasAt;
    if (CurIs("AS")) {
        Next();
        if (!IsPlainName(Cur()))
            Fail(Cur());
        aliasAt = Cur();
        alias = Cur().Text;
        Next();
    } else if (IsPlainName(Cur())) {
        aliasAt = Cur();
        alias = Cur().Text;
        Next();
    }
    // An alias equal to the name is no alias: FROM t t is FROM t.
    if (alias == name)
        alias.clear();
    if (table) {
        if (!alias.isEmpty())
            table->SetAlias(alias);
        table->SetIndex(m_fromCount++);
        m_lastAlias = table->Alias();
        return;
    }
    if (alias.isEmpty()) {
        table = tables->FindByAlias(name);
        if (!table)
            table = tables->FindByAlias(QString());
    } else {
        table = tables->FindByAlias(alias);
        if (!table)
            if (TQBTableDef *waiting = tables->FindByAlias(QString()); waiting && waiting->TableName().isEmpty())
                table = waiting;
    }
    // The same name twice in one FROM list names no table the statement could mean.
    if (table && !table->TableName().isEmpty())
        Fail(alias.isEmpty() ? first : aliasAt);
    if (!table)
        table = tables->Add();
    table->SetTableName(name);
    if (!alias.isEmpty())
        table->SetAlias(alias);
    // Table defs stand in the order of FROM, whatever order the select list named them in.
    table->SetIndex(m_fromCount++);
    m_lastTableName = name;
    m_lastAlias = table->Alias();
}

void TQBSelectParser::ParseProcParams(TQBTableDef *Table)
{
    EnterNesting(Cur());
    Next();
    while (!CurIsDelimiter(')')) {
        TQBFieldDef *param = Table->FieldDefs()->Add();
        const bool reference = CurIsDelimiter(':');
        if (reference)
            Next();
        const TQBToken at = Cur();
        TQBTableDef *unused = nullptr;
        ParseExpression(param, unused, qecProcParam);
        // A value is written back by its type: a parameter reference, NULL, a number or a string;
        // nothing else has a form there.
        bool ok = true;
        if (reference)
            param->SetValue(QVariant());
        else if (at.IsWord("NULL") && param->Kind() == qfkExpression)
            param->SetValue(QBNull());
        else if (param->Kind() == qfkString)
            param->SetValue(param->Name());
        else if (param->Kind() == qfkInteger)
            param->SetValue(param->Name().toLongLong(&ok));
        else if (param->Kind() == qfkFloat)
            param->SetValue(param->Name().toDouble(&ok));
        else
            ok = false;
        if (!ok)
            Fail(at);
        param->SetParamType(1);
        if (!CurIsDelimiter(','))
            break;
        Next();
    }
    LeaveBracket();
}

TQBTableDef *TQBSelectParser::FindQualified(const QString &Qualifier) const
{
    TQBTableDef *table = TableDefs()->FindByAlias(Qualifier);
    if (!table && !Qualifier.contains(QLatin1Char('.')))
        table = TableDefs()->FindByAlias(TabsToDots(Qualifier));
    return table;
}

void TQBSelectParser::ParseJoin()
{
    const TQBToken &t = Cur();
    quint8 type = 0;
    if (t.IsWord("LEFT") || t.IsWord("RIGHT")) {
        type = t.IsWord("LEFT") ? 1 : 2;
        Next();
        if (CurIs("OUTER"))
            Next();
    } else if (t.IsWord("INNER")) {
        Next();
    } else if (!t.IsWord("JOIN")) {
        // FULL [OUTER] JOIN has no form on the server: it would read FULL as an alias.
        Fail(t);
    }
    Expect("JOIN");
    if (m_lastAlias.isEmpty() || !TableDefs()->FindByAlias(m_lastAlias))
        Fail(Cur());
    ParseTableRef();
    TQBTableDef *joined = TableDefs()->FindByAlias(m_lastAlias);
    if (!CurIs("ON"))
        Fail(Cur());
    Next();
    ReadJoinTerms(joined, type, 0);
    m_lastJoinType = type;
}

void TQBSelectParser::ReadJoinTerms(TQBTableDef *Joined, quint8 Type, int Level)
{
    // Terms joined by AND, in brackets at any level; each compares a column of the joined table
    // with a column of a table read before it.
    for (;;) {
        if (CurIsDelimiter('(')) {
            EnterNesting(Cur());
            Next();
            ReadJoinTerms(Joined, Type, Level + 1);
            LeaveBracket();
        } else {
            ReadJoinTerm(Joined, Type);
        }
        if (!CurIs("AND"))
            break;
        Next();
    }
    (void)Level;
}

void TQBSelectParser::ReadJoinTerm(TQBTableDef *Joined, quint8 Type)
{
    const TQBToken at = Cur();
    const auto column = [&](QString &field) -> TQBTableDef * {
        if (!IsNameWord(Cur()))
            Fail(Cur());
        QStringList parts;
        ReadDottedName(parts);
        if (parts.size() < 2)
            Fail(at);
        field = parts.takeLast();
        QStringList tabbed;
        for (const QString &part : std::as_const(parts))
            tabbed << DotsToTabs(part);
        return FindQualified(tabbed.join(QLatin1Char('.')));
    };
    QString leftField, rightField;
    TQBTableDef *left = column(leftField);
    const TQBToken op = Cur();
    static const QStringList comparisons = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                                            QStringLiteral(">"),  QStringLiteral("<="), QStringLiteral(">=")};
    if (op.Quoted || !op.Has(qtkComparison) || !comparisons.contains(op.Text))
        Fail(op);
    Next();
    if (Cur().Has(qtkComparison) && Cur().Blanks == 0)
        Fail(op);
    TQBTableDef *right = column(rightField);
    const auto earlier = [&](const TQBTableDef *table) {
        return table && table != Joined && !table->TableName().isEmpty();
    };
    QString text = op.Text;
    TQBTableDef *owner = nullptr;
    QString source, target;
    if (right == Joined && earlier(left)) {
        owner = left;
        source = leftField;
        target = rightField;
    } else if (left == Joined && earlier(right)) {
        // Written with the joined table first: the comparison turns round with the sides.
        owner = right;
        source = rightField;
        target = leftField;
        if (text.startsWith(QLatin1Char('<')) && text != QLatin1String("<>"))
            text.replace(0, 1, QLatin1Char('>'));
        else if (text.startsWith(QLatin1Char('>')))
            text.replace(0, 1, QLatin1Char('<'));
    } else {
        Fail(at);
    }
    TQBJoinDef *join = owner->JoinDefs()->Add();
    join->SetSourceField(source);
    join->SetTargetTable(Joined->Alias());
    join->SetTargetField(target);
    join->SetOperator(text);
    join->SetJoinType(Type);
}

void TQBSelectParser::DoWhere()
{
    ParseCriteria(WhereItems());
    EnterClause(psGroupBy);
}

void TQBSelectParser::DoGroupBy()
{
    TQBGroupByItems *lines = GroupByItems();
    for (;;) {
        const QString text = ReadLine();
        if (lines->IndexOf(text) < 0)
            lines->Add(text);
        if (!CurIsDelimiter(','))
            break;
        Next();
    }
    EnterClause(psHaving);
}

void TQBSelectParser::DoHaving()
{
    ParseCriteria(HavingItems());
    EnterClause(psOrderBy);
}

void TQBSelectParser::DoOrderBy()
{
    TQBOrderByItems *lines = OrderByItems();
    for (;;) {
        const QString text = ReadLine();
        int direction = 0;
        if (CurIs("ASC")) {
            Next();
        } else if (CurIs("DESC")) {
            direction = 1;
            Next();
        }
        if (lines->IndexOf(text) < 0)
            lines->AddItem(text, direction);
        if (!CurIsDelimiter(','))
            break;
        Next();
    }
    EnterClause(psUnexpected);
}

void TQBSelectParser::DoUnexpected()
{
    m_state = psError;
}
