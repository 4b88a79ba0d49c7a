// Reading expressions and conditions into the query model.
//
// An expression that is one column, one literal or one call of columns and literals keeps its
// structure (a field, a typed value, a function with arguments); anything that mixes operators is
// kept as its SQL text, names re-quoted and words in the script format's case. What the model cannot
// hold with its meaning is refused at its first token.
#include "visual/querybuilder/QBParseNodes.h"
#include "visual/querybuilder/QBParser.h"
#include "visual/querybuilder/QBTokenStream.h"
#include "visual/querybuilder/QBUtils.h"

#include "platform/db/DbText.h"

namespace {
bool IsArithmetic(const TQBToken &T)
{
    return !T.Quoted && !T.IsEnd() && T.Has(qtkArithmetic);
}

// Words that may stand inside brackets between operands (IF(a IS NULL, ...), COUNT(DISTINCT a)).
bool IsInnerWord(const TQBToken &T)
{
    static const char *const words[] = {"AND", "OR", "LIKE", "IN", "BETWEEN"};
    for (const char *word : words)
        if (T.IsWord(word))
            return true;
    return false;
}

// The unit words of an interval (INTERVAL 1 DAY, TIMESTAMPDIFF(MONTH, a, b), EXTRACT(YEAR FROM a)):
// the server reads them as words, never as names, so they are written bare.
bool IsIntervalUnit(const TQBToken &T)
{
    static const char *const words[] = {"MICROSECOND",        "SECOND",           "MINUTE",
                                        "HOUR",               "DAY",              "WEEK",
                                        "MONTH",              "QUARTER",          "YEAR",
                                        "SECOND_MICROSECOND", "MINUTE_MICROSECOND", "MINUTE_SECOND",
                                        "HOUR_MICROSECOND",   "HOUR_SECOND",      "HOUR_MINUTE",
                                        "DAY_MICROSECOND",    "DAY_SECOND",       "DAY_MINUTE",
                                        "DAY_HOUR",           "YEAR_MONTH"};
    for (const char *word : words)
        if (T.IsWord(word))
            return true;
    return false;
}

// A string literal that joins the text literal before it: the server reads 'abc' '^' as 'abc^'.
bool IsStringPart(const TQBToken &T)
{
    return T.Quoted && T.Has(qtkString);
}

// A text literal with an introducer (N'x', _utf8mb4'x'), which a following string joins as well;
// the other literals (x'41', b'1', 1e3) take a following string as their output name.
bool IsTextLiteral(const TQBToken &T)
{
    if (T.Quoted || !T.Has(qtkLiteral) || T.Text.isEmpty())
        return false;
    const QChar c = T.Text.at(0);
    return c == QLatin1Char('_') || c == QLatin1Char('N') || c == QLatin1Char('n');
}

// The words that stand for their value without brackets.
bool IsNiladicFunction(const TQBToken &T)
{
    static const char *const words[] = {"CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER",
                                        "CURRENT_ROLE", "LOCALTIME", "LOCALTIMESTAMP", "UTC_DATE", "UTC_TIME",
                                        "UTC_TIMESTAMP"};
    for (const char *word : words)
        if (T.IsWord(word))
            return true;
    return false;
}
} // namespace

QString TQBSelectParser::NameText(const QString &Qualifier, const QString &Name) const
{
    const QString name = Name == QLatin1String("*") ? Name : QuoteName(DotsToTabs(Name));
    return Qualifier.isEmpty() ? name : QuoteName(Qualifier) + QLatin1Char('.') + name;
}

namespace {
// The first qualifier of From becomes To's unless To has one.
void KeepFirstQualifier(TQBExprNode &To, const TQBExprNode &From)
{
    if (!From.HasFirstQualifier || To.HasFirstQualifier)
        return;
    To.HasFirstQualifier = true;
    To.FirstQualifier = From.FirstQualifier;
    To.FirstQualifierToken = From.FirstQualifierToken;
    To.FirstQualifierLine = From.FirstQualifierLine;
    To.FirstQualifierColumn = From.FirstQualifierColumn;
}
} // namespace

void TQBSelectParser::NoteQualifier(TQBExprNode &Node, const QString &Qualifier, const TQBToken &At) const
{
    if (Node.HasFirstQualifier)
        return;
    Node.HasFirstQualifier = true;
    Node.FirstQualifier = Qualifier;
    Node.FirstQualifierToken = At.Text;
    Node.FirstQualifierLine = At.LineNo;
    Node.FirstQualifierColumn = At.LinePos;
}

TQBTableDef *TQBSelectParser::QualifierTable(const QString &Qualifier, const TRefusal &At)
{
    if (TQBTableDef *table = FindQualified(Qualifier))
        return table;
    // Named before FROM: the table def waits for its table, which FROM must give it.
    TQBTableDef *table = TableDefs()->Add();
    table->SetAlias(Qualifier);
    m_qualifierTables.emplace_back(table, At);
    return table;
}

void TQBSelectParser::ParseExpression(TQBFunctionDef *Node, TQBTableDef *&TableDef, TQBExprContext Context)
{
    if (!Node)
        Fail(Cur());
    const TQBExprNode expr = ReadExpression(Context, false);
    FillNode(Node, expr, Context);
    if (Context != qecSelectItem)
        return;
    if (expr.HasFirstQualifier)
        TableDef = QualifierTable(expr.FirstQualifier,
                                  {expr.FirstQualifierToken, expr.FirstQualifierLine, expr.FirstQualifierColumn, 1});
    // The output name: after AS, or a name that ends the entry (SELECT a b).
    QString alias;
    bool hasAlias = false;
    const auto aliasWord = [&](const TQBToken &t) { return IsPlainName(t) || (t.Has(qtkString) && !t.Has(qtkIdentifier) && t.Quoted); };
    if (CurIs("AS")) {
        Next();
        if (!aliasWord(Cur()))
            Fail(Cur());
        hasAlias = true;
    } else if (aliasWord(Cur())) {
        const TQBToken &after = m_tokens->Peek();
        hasAlias = after.IsEnd() || after.IsDelimiter(',') || after.IsPureKeyword();
    }
    if (hasAlias) {
        alias = Cur().Text;
        Next();
        if (auto *field = dynamic_cast<TQBFieldDef *>(Node))
            field->SetAlias(alias);
    }
}

void TQBSelectParser::FillNode(TQBFunctionDef *Node, const TQBExprNode &Expr, TQBExprContext Context) const
{
    Node->Clear();
    switch (Expr.Kind) {
    case qfkField:
        Node->SetKind(qfkField);
        Node->SetName(Expr.Name);
        if (Context == qecSelectItem) {
            // A select-list column is qualified by the table def it goes to, t.* by its own.
            if (Expr.Name == QLatin1String("*"))
                Node->SetQualifier(Expr.Qualifier);
        } else if (Expr.Qualified && Context != qecProcParam) {
            // In conditions and sorting a qualified column is kept as its text.
            Node->SetKind(qfkExpression);
            Node->SetName(Expr.Text);
        } else {
            Node->SetQualifier(Expr.Qualifier);
        }
        break;
    case qfkFunction:
        Node->SetKind(qfkFunction);
        Node->SetName(Expr.Name);
        for (const TQBExprNode &arg : Expr.Args) {
            TQBFunctionDef *item = Node->Args()->Add();
            // An argument keeps the qualifier it was written with, none included.
            FillNode(item, arg, qecValue);
            if (arg.Kind == qfkField) {
                item->SetKind(qfkField);
                item->SetName(arg.Name);
                item->SetQualifier(arg.Qualifier);
            }
        }
        break;
    default:
        Node->SetKind(Expr.Kind);
        Node->SetName(Expr.Name);
        break;
    }
}

TQBExprNode TQBSelectParser::ReadExpression(TQBExprContext Context, bool InBrackets)
{
    TQBExprNode first = ReadOperand(Context, InBrackets);
    if (first.Kind == qfkField && first.Name == QLatin1String("*") && !first.Qualified)
        return first;
    TQBExprNode result;
    QString text = first.Text;
    bool compound = false;
    bool loose = first.Loose;
    const auto take = [&](const TQBExprNode &operand) {
        text += QLatin1Char(' ') + operand.Text;
        loose = loose || operand.Loose;
        KeepFirstQualifier(first, operand);
    };
    const auto word = [&](const char *w) {
        text += QLatin1Char(' ') + FormatKeyword(QString::fromLatin1(w));
        Next();
        compound = loose = true;
    };
    for (;;) {
        const TQBToken &t = Cur();
        if (IsArithmetic(t)) {
            text += QLatin1Char(' ') + t.Text;
            Next();
            // Two operators in a row (a * -1) are refused.
            if (IsArithmetic(Cur()))
                Fail(Cur());
            take(ReadOperand(Context, InBrackets));
            compound = true;
            continue;
        }
        if (!InBrackets)
            break;
        // Inside brackets comparisons and the condition words are part of the text.
        if (!t.Quoted && t.Has(qtkComparison)) {
            text += QLatin1Char(' ') + t.Text;
            Next();
            if (!Cur().Quoted && Cur().Has(qtkComparison) && Cur().Blanks == 0)
                Fail(Cur());
            compound = loose = true;
            take(ReadOperand(Context, InBrackets));
            continue;
        }
        if (t.IsWord("NOT") && (m_tokens->Peek().IsWord("LIKE") || m_tokens->Peek().IsWord("IN") ||
                                m_tokens->Peek().IsWord("BETWEEN"))) {
            word("NOT");
            continue;
        }
        if (t.IsWord("IS")) {
            word("IS");
            if (CurIs("NOT"))
                word("NOT");
            if (!CurIs("NULL"))
                Fail(Cur());
            word("NULL");
            continue;
        }
        if (IsInnerWord(t)) {
            const QString w = t.Text.toUpper();
            word(w.toLatin1().constData());
            take(ReadOperand(Context, InBrackets));
            continue;
        }
        if (t.IsWord("AS") || t.IsWord("USING")) {
            // CAST(a AS SIGNED), CONVERT(a USING utf8mb4): the word after is a type or a character
            // set, kept as written.
            word(t.IsWord("AS") ? "AS" : "USING");
            const TQBToken &type = Cur();
            if (type.Quoted || type.IsEnd() || !(type.Has(qtkIdentifier) || type.Has(qtkKeyword) || type.Has(qtkFunction)))
                Fail(type);
            text += QLatin1Char(' ') + (type.Has(qtkKeyword) ? FormatKeyword(type.Text) : type.Text);
            Next();
            if (CurIsDelimiter('(') && Cur().Blanks == 0) {
                EnterNesting(Cur());
                text += QLatin1Char('(');
                Next();
                for (;;) {
                    if (Cur().Quoted || !Cur().Has(qtkInteger))
                        Fail(Cur());
                    text += Cur().Text;
                    Next();
                    if (!CurIsDelimiter(','))
                        break;
                    text += QStringLiteral(", ");
                    Next();
                }
                if (!CurIsDelimiter(')'))
                    Fail(Cur());
                text += QLatin1Char(')');
                Next();
                --m_nesting;
            }
            continue;
        }
        break;
    }
    if (!compound)
        return first;
    result.Kind = qfkExpression;
    result.Name = text;
    result.Text = text;
    result.Loose = loose;
    KeepFirstQualifier(result, first);
    return result;
}

TQBExprNode TQBSelectParser::ReadOperand(TQBExprContext Context, bool InBrackets)
{
    const TQBToken t = Cur();
    TQBExprNode node;
    const auto literal = [&](TQBFunctionKind kind, const QString &name, const QString &text) {
        node.Kind = kind;
        node.Name = name;
        node.Text = text;
        Next();
        return node;
    };
    if (t.IsEnd())
        Fail(t);
    if (IsArithmetic(t) && (t.Text == QLatin1String("-") || t.Text == QLatin1String("+"))) {
        // A sign before an operand.
        Next();
        if (IsArithmetic(Cur()))
            Fail(Cur());
        TQBExprNode operand = ReadOperand(Context, InBrackets);
        operand.Kind = qfkExpression;
        operand.Text = t.Text + operand.Text;
        operand.Name = operand.Text;
        operand.Args.clear();
        return operand;
    }
    if (t.IsDelimiter('(')) {
        if (m_tokens->Peek().IsWord("SELECT")) {
            // A subquery keeps the text it was written with.
            EnterNesting(t);
            Next();
            const QString sub = ReadSubquery();
            Next();
            --m_nesting;
            node.Kind = qfkExpression;
            node.Text = node.Name = QLatin1Char('(') + sub + QLatin1Char(')');
            return node;
        }
        EnterNesting(t);
        Next();
        TQBExprNode inner = ReadExpression(Context, true);
        QString text = QLatin1Char('(') + inner.Text;
        bool loose = inner.Loose;
        while (CurIsDelimiter(',')) {
            Next();
            const TQBExprNode more = ReadExpression(Context, true);
            text += QStringLiteral(", ") + more.Text;
            loose = loose || more.Loose;
        }
        LeaveBracket();
        inner.Kind = qfkExpression;
        inner.Text = text + QLatin1Char(')');
        inner.Name = inner.Text;
        inner.Args.clear();
        inner.Loose = loose;
        return inner;
    }

    if (t.IsDelimiter(':')) {
        Next();
        if (!IsPlainName(Cur()))
            Fail(Cur());
        const QString name = QLatin1Char(':') + m_scanner->QuoteName(DotsToTabs(Cur().Text));
        return literal(qfkParameter, name, name);
    }
    if (IsStringPart(t)) {
        // Strings side by side are one value.
        QString value = t.Text;
        Next();
        while (IsStringPart(Cur())) {
            value += Cur().Text;
            Next();
        }
        node.Kind = qfkString;
        node.Name = value;
        node.Text = m_scanner->QuoteString(value);
        return node;
    }
    if (IsTextLiteral(t) && IsStringPart(m_tokens->Peek())) {
        // The introducer holds for the strings that follow: the literal is kept as written.
        QString text = t.Text;
        Next();
        while (IsStringPart(Cur())) {
            text += QLatin1Char(' ') + m_scanner->QuoteString(Cur().Text);
            Next();
        }
        node.Kind = qfkExpression;
        node.Name = node.Text = text;
        return node;
    }
    if (t.IsWord("INTERVAL")) {
        // INTERVAL expr unit.
        Next();
        const TQBExprNode amount = ReadExpression(Context, InBrackets);
        if (!IsIntervalUnit(Cur()))
            Fail(Cur());
        node.Kind = qfkExpression;
        node.Text = FormatKeyword(QStringLiteral("INTERVAL")) + QLatin1Char(' ') + amount.Text + QLatin1Char(' ') +
                    FormatKeyword(Cur().Text.toUpper());
        node.Name = node.Text;
        node.Loose = amount.Loose;
        KeepFirstQualifier(node, amount);
        Next();
        return node;
    }
    if (!t.Quoted) {
        if (t.Has(qtkInteger))
            return literal(qfkInteger, t.Text, t.Text);
        if (t.Has(qtkFloat))
            return literal(qfkFloat, t.Text, t.Text);
        if (t.Has(qtkLiteral) || t.Has(qtkBoolean))
            return literal(qfkExpression, t.Text, t.Text);
        if (t.IsWord("NULL")) {
            const QString word = FormatKeyword(QStringLiteral("NULL"));
            return literal(qfkExpression, word, word);
        }
        if (InBrackets && (t.IsWord("NOT") || t.IsWord("DISTINCT"))) {
            Next();
            TQBExprNode operand = ReadExpression(Context, true);
            operand.Kind = qfkExpression;
            operand.Text = FormatKeyword(t.Text.toUpper()) + QLatin1Char(' ') + operand.Text;
            operand.Name = operand.Text;
            operand.Args.clear();
            operand.Loose = true;
            return operand;
        }
        const TQBToken &after = m_tokens->Peek();
        if (after.IsDelimiter('(') && (t.Has(qtkFunction) || (t.Has(qtkIdentifier) && after.Blanks == 0)))
            return ReadCall(Context);
        if (IsNiladicFunction(t) && !(after.IsDelimiter('.') && after.Blanks == 0)) {
            const QString word = FormatFunctionName(t.Text);
            return literal(qfkExpression, word, word);
        }
    }
    return ReadName(Context);
}

TQBExprNode TQBSelectParser::ReadName(TQBExprContext Context)
{
    (void)Context;
    const TQBToken at = Cur();
    const TQBToken &after = m_tokens->Peek();
    const bool dotted = after.IsDelimiter('.') && after.Blanks == 0;
    // A keyword or function word is a name only next to a qualifier's dot.
    if (!(dotted ? IsNameWord(at) : IsPlainName(at)))
        Fail(at);
    // The parts before the last one make the qualifier (a dot inside a part as TAB).
    QString qualifier;
    QString last = at.Text;
    bool qualified = false;
    const auto moveToQualifier = [&] {
        if (qualified)
            qualifier += QLatin1Char('.');
        qualifier += DotsToTabs(last);
        qualified = true;
    };
    Next();
    while (CurIsDelimiter('.') && Cur().Blanks == 0) {
        const TQBToken &part = m_tokens->Peek();
        if (part.Blanks != 0)
            Fail(part);
        if (!part.Quoted && part.Has(qtkArithmetic) && part.Text == QLatin1String("*")) {
            Next();
            Next();
            moveToQualifier();
            last = QStringLiteral("*");
            break;
        }
        if (!IsNameWord(part))
            Fail(part);
        Next();
        moveToQualifier();
        last = Cur().Text;
        Next();
    }
    TQBExprNode node;
    node.Kind = qfkField;
    node.Name = last;
    node.Qualifier = qualifier;
    node.Qualified = qualified;
    node.Text = NameText(node.Qualifier, last);
    if (node.Qualified)
        NoteQualifier(node, node.Qualifier, at);
    return node;
}

TQBExprNode TQBSelectParser::ReadCall(TQBExprContext Context)
{
    TQBExprNode node;
    const TQBToken function = Cur();
    node.Name = FormatFunctionName(function.Text);
    Next();
    EnterNesting(Cur());
    Next();
    QStringList texts;
    bool loose = false;
    const bool extract = function.IsWord("EXTRACT");
    if (extract || function.IsWord("TIMESTAMPDIFF") || function.IsWord("TIMESTAMPADD")) {
        // The unit word comes first: EXTRACT(YEAR FROM a), TIMESTAMPDIFF(MONTH, a, b).
        if (!IsIntervalUnit(Cur()))
            Fail(Cur());
        TQBExprNode unit;
        unit.Kind = qfkExpression;
        unit.Name = unit.Text = FormatKeyword(Cur().Text.toUpper());
        Next();
        if (extract) {
            if (!CurIs("FROM"))
                Fail(Cur());
            Next();
            const TQBExprNode from = ReadExpression(Context, true);
            KeepFirstQualifier(node, from);
            texts << unit.Text + QLatin1Char(' ') + FormatKeyword(QStringLiteral("FROM")) + QLatin1Char(' ') + from.Text;
            loose = true;
        } else {
            texts << unit.Text;
            node.Args.push_back(std::move(unit));
            if (!CurIsDelimiter(','))
                Fail(Cur());
            Next();
        }
    }
    if (extract) {
        // Read whole above.
    } else if (IsArithmetic(Cur()) && Cur().Text == QLatin1String("*") && m_tokens->Peek().IsDelimiter(')')) {
        // COUNT(*): the star of every column, qualified by no table.
        TQBExprNode star;
        star.Kind = qfkField;
        star.Name = star.Text = texts.emplace_back(QStringLiteral("*"));
        star.Qualified = true;
        node.Args.push_back(std::move(star));
        Next();
    } else if (!CurIsDelimiter(')')) {
        for (;;) {
            TQBExprNode arg = ReadExpression(Context, true);
            loose = loose || arg.Loose;
            texts << arg.Text;
            KeepFirstQualifier(node, arg);
            node.Args.push_back(std::move(arg));
            if (!CurIsDelimiter(','))
                break;
            Next();
        }
    }
    LeaveBracket();
    node.Text = node.Name + QLatin1Char('(') + texts.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (loose) {
        // A comparison or a word among the arguments (IF(a > 1, b, c), COUNT(DISTINCT a)): the call
        // is kept as its text.
        node.Kind = qfkExpression;
        node.Name = node.Text;
        node.Args.clear();
    } else {
        node.Kind = qfkFunction;
    }
    return node;
}

QString TQBSelectParser::ReadSubquery()
{
    // The subquery as written, token by token up to its closing bracket: quotes and escapes stay
    // as they are, comments and runs of blanks become one blank.
    QString text;
    int depth = 0;
    const int base = m_nesting;
    for (;;) {
        const TQBToken &t = Cur();
        if (t.IsEnd())
            Fail(t);
        if (t.IsDelimiter(')')) {
            if (depth == 0)
                break;
            --depth;
            --m_nesting;
        } else if (t.IsDelimiter('(')) {
            EnterNesting(t);
            ++depth;
        }
        if (!text.isEmpty() && t.Blanks > 0)
            text += QLatin1Char(' ');
        text += m_tokens->Written(t.Start, t.End);
        Next();
    }
    m_nesting = base;
    return text;
}

// ---- conditions ----

void TQBSelectParser::ParseCriteria(TQBCriterions *Target)
{
    TQBCondNode root = ReadOr();
    const TQBToken &t = Cur();
    if (!t.IsEnd() && !t.IsPureKeyword())
        Fail(t);
    Target->BeginUpdate();
    Target->Clear();
    if (root.Group) {
        Target->SetGroupKind(root.Kind);
        for (TQBCondNode &item : root.Items)
            StoreItem(Target, item);
    } else {
        Target->SetGroupKind(qgkAll);
        StoreItem(Target, root);
    }
    Target->EndUpdate();
}

void TQBSelectParser::StoreItem(TQBCriterions *Target, TQBCondNode &Node)
{
    if (!Node.Group) {
        // The condition moves into the group as it is; the group frees it.
        Node.Condition.release()->SetCollection(Target);
        return;
    }
    TQBCriterion *item = Target->Add();
    item->SetTag(-1);
    item->SubCriteria()->SetGroupKind(Node.Kind);
    for (TQBCondNode &sub : Node.Items)
        StoreItem(item->SubCriteria(), sub);
}

namespace {
// Joins terms by AND or OR: a term that is a group of the same kind gives up its items, so that
// a AND b AND c is one group of three.
TQBCondNode Combine(std::vector<TQBCondNode> Terms, TQBGroupKind Kind)
{
    if (Terms.size() == 1)
        return std::move(Terms.front());
    TQBCondNode group;
    group.Group = true;
    group.Kind = Kind;
    for (TQBCondNode &term : Terms) {
        if (term.Group && term.Kind == Kind && !term.Items.empty()) {
            for (TQBCondNode &item : term.Items)
                group.Items.push_back(std::move(item));
        } else {
            group.Items.push_back(std::move(term));
        }
    }
    return group;
}
} // namespace

TQBCondNode TQBSelectParser::ReadOr()
{
    // Most terms stand alone: no list for them.
    TQBCondNode first = ReadAnd();
    if (!CurIs("OR"))
        return first;
    std::vector<TQBCondNode> terms;
    terms.push_back(std::move(first));
    while (CurIs("OR")) {
        Next();
        terms.push_back(ReadAnd());
    }
    return Combine(std::move(terms), qgkAny);
}

TQBCondNode TQBSelectParser::ReadAnd()
{
    // Most terms stand alone: no list for them.
    TQBCondNode first = ReadNot();
    if (!CurIs("AND"))
        return first;
    std::vector<TQBCondNode> terms;
    terms.push_back(std::move(first));
    while (CurIs("AND")) {
        Next();
        terms.push_back(ReadNot());
    }
    return Combine(std::move(terms), qgkAll);
}

TQBCondNode TQBSelectParser::ReadNot()
{
    int nots = 0;
    while (CurIs("NOT")) {
        EnterNesting(Cur());
        Next();
        ++nots;
    }
    TQBCondNode node;
    if (CurIsDelimiter('(') && !m_tokens->Peek().IsWord("SELECT")) {
        EnterNesting(Cur());
        Next();
        node = ReadOr();
        LeaveBracket();
    } else {
        node = ReadCondition();
    }
    for (int i = 0; i < nots; ++i) {
        TQBCondNode negated;
        negated.Group = true;
        if (node.Group && (node.Kind == qgkAll || node.Kind == qgkAny) && node.Items.size() > 1) {
            // NOT (a AND b) is "not all", NOT (a OR b) is "none".
            negated.Kind = node.Kind == qgkAll ? qgkNotAll : qgkNone;
            negated.Items = std::move(node.Items);
        } else {
            negated.Kind = qgkNot;
            negated.Items.push_back(std::move(node));
        }
        node = std::move(negated);
    }
    m_nesting -= nots;
    return node;
}

TQBCondNode TQBSelectParser::ReadCondition()
{
    TQBCondNode node;
    node.Condition = std::make_unique<TQBCriterion>(nullptr);
    TQBCriterion *c = node.Condition.get();
    c->SetParser(this);
    c->SetTag(-1);
    TQBTableDef *unused = nullptr;
    ParseExpression(c->Expression(), unused, qecOperand);
    ReadOperator(c);
    return node;
}

void TQBSelectParser::ReadOperator(TQBCriterion *C)
{
    // The longest run of words and comparisons that is an operator's caption.
    const TQBToken first = Cur();
    QString words;
    const TQBOperator *op = nullptr;
    bool partial = false;
    for (;;) {
        const TQBToken &t = Cur();
        const bool comparison = !t.Quoted && t.Has(qtkComparison);
        if (!comparison && !t.IsPureKeyword())
            break;
        const QString candidate = words.isEmpty() ? t.Text : words + QLatin1Char(' ') + t.Text;
        bool candidatePartial = false;
        const TQBOperator *match = Operators()->MatchCaption(candidate, candidatePartial);
        if (!match)
            break;
        words = candidate;
        op = match;
        partial = candidatePartial;
        Next();
        // <=> and the like: no caption has two comparisons in a row.
        if (comparison && !Cur().Quoted && Cur().Has(qtkComparison) && Cur().Blanks == 0)
            Fail(first);
    }
    if (!op || partial)
        Fail(Cur());
    C->SetOperator(op->Caption);
    const auto matches = [&](const QString &text) {
        return text.size() == 1 && !text.at(0).isLetter() ? CurIsDelimiter(char(text.at(0).unicode()))
                                                          : CurIs(text.toLatin1().constData());
    };
    TQBTableDef *unused = nullptr;
    for (int i = 0; i < op->Count; ++i) {
        bool bracket = false;
        if (!op->Prefix.isEmpty()) {
            if (!matches(op->Prefix))
                Fail(Cur());
            bracket = op->Prefix == QLatin1String("(");
            if (bracket)
                EnterNesting(Cur());
            Next();
        }
        if (bracket && CurIs("SELECT")) {
            TQBFunctionDef *value = C->Values()->Add();
            value->SetName(ReadSubquery());
            value->SetKind(qfkExpression);
        } else {
            for (;;) {
                ParseExpression(C->Values()->Add(), unused, qecValue);
                if (!op->CommaList || !CurIsDelimiter(','))
                    break;
                Next();
            }
        }
        if (!op->Postfix.isEmpty()) {
            if (!matches(op->Postfix))
                Fail(Cur());
            if (bracket)
                --m_nesting;
            Next();
        }
        if (i < op->Count - 1 && !op->Relate.isEmpty()) {
            if (!matches(op->Relate))
                Fail(Cur());
            Next();
        }
    }
}
