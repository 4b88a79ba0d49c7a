#pragma once

#include "visual/querybuilder/QBClauseLists.h"
#include "visual/querybuilder/QBCriteria.h"
#include "visual/querybuilder/QBModel.h"
#include "visual/querybuilder/QBParserError.h"
#include "visual/querybuilder/QBScanner.h"

#include <memory>
#include <vector>

class TQBScriptFormat;
class TQBTokenStream;
struct TQBToken;
struct TQBExprNode;
struct TQBCondNode;

// Where an expression stands; it decides what ends the expression and how names are kept.
enum TQBExprContext : quint8 {
    qecSelectItem, // an entry of the select list: AS and a trailing name give its alias
    qecProcParam,  // an argument of a procedure in FROM
    qecOperand,    // the left operand of a condition
    qecValue,      // a right operand of a condition
    qecLine,       // a GROUP BY or ORDER BY entry
};

// The SELECT parser as owner of the query model: it holds the scanner, the model's collections, the
// aggregate names, the condition operators and the script format, and renders the statement from
// the model. Every collection is bound to it, so that model items reach its quoting and word case.
class TQBSelectParser : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    TQBSelectParser();
    ~TQBSelectParser() override;

    TQBSQLScanner *Scanner() const { return m_scanner.get(); }
    TQBTableDefs *TableDefs() const { return m_tableDefs.get(); }
    TQBWhereItems *WhereItems() const { return m_whereItems.get(); }
    TQBOrderByItems *OrderByItems() const { return m_orderByItems.get(); }
    TQBGroupByItems *GroupByItems() const { return m_groupByItems.get(); }
    TQBHavingItems *HavingItems() const { return m_havingItems.get(); }
    // The aggregate function names, sorted, looked up without regard to case.
    TQBSortedList &Aggregates() { return m_aggregates; }
    const TQBSortedList &Aggregates() const { return m_aggregates; }
    TQBOperators *Operators() const { return m_operators.get(); }
    TQBScriptFormat *ScriptFormat() const { return m_scriptFormat.get(); }
    // False once a parse has reported an error.
    bool Valid() const { return m_valid; }
    TQBParserErrorEvent OnParserError;

    virtual std::unique_ptr<TQBSQLScanner> CreateScanner() const;
    virtual std::unique_ptr<TQBTableDefs> CreateTableDefs();
    virtual std::unique_ptr<TQBWhereItems> CreateWhereItems();
    virtual std::unique_ptr<TQBHavingItems> CreateHavingItems();
    virtual QString AggregatesText() const;
    // The statement the model means; empty without select list and FROM entries.
    virtual QString GetSQL() const;
    virtual bool IsJoinKeyword(const QString &Word) const;
    virtual void LoadAggregates();
    virtual void LoadOperators();
    virtual bool GetDistinct() const { return m_distinct; }
    virtual void SetDistinct(bool Value) { m_distinct = Value; }
    // The text between a table name and its alias in FROM.
    virtual QString AliasSeparator() const { return QStringLiteral(" "); }
    // Empties the model (the distinct choice stays) and the scanner's text.
    virtual void Clear();
    // From another parser: the model, aggregates, operators, distinct choice, error handler, script
    // format and the scanner's keywords.
    void Assign(const TPersistent *Source) override;

    // Reads one SELECT statement into the model; an empty text (blanks, comments) only clears it.
    // What the model cannot hold with its meaning is refused through RaiseError.
    void SetSQL(const QString &Text);
    // Parses the text the scanner holds.
    virtual void Parse();
    // Reports an error: through OnParserError when it is set, else as EQBParserError. Either way the
    // parse ends there.
    virtual void RaiseError(int Code, const QString &Token, int LineNo, int LinePos);
    quint8 State() const { return m_state; }
    const QString &LastTableName() const { return m_lastTableName; }
    const QString &LastAlias() const { return m_lastAlias; }
    quint8 LastJoinType() const { return m_lastJoinType; }

    QString FormatKeyword(const QString &Text) const;
    QString FormatFunctionName(const QString &Text) const;
    // The scanner's quoting of a dotted name; remembered while a statement is rendered, where the
    // same names come again and again.
    QString QuoteName(const QString &S) const;
    // Copies Value's settings into the parser's own script format, unless it is that very object.
    void SetScriptFormat(const TQBScriptFormat *Value);

protected:
    // While it lives, names quoted once are not quoted again (the scanner's settings cannot change
    // in between).
    class TRenderScope
    {
    public:
        explicit TRenderScope(const TQBSelectParser &Parser);
        ~TRenderScope();
        TRenderScope(const TRenderScope &) = delete;
        TRenderScope &operator=(const TRenderScope &) = delete;

    private:
        const TQBSelectParser &m_parser;
        QHash<QString, QString> m_quoted;
        bool m_owner;
    };

    // The parse states.
    enum : quint8 {
        psStart = 0, psError = 1, psDone = 2, psSelect = 3, psSelectList = 4, psReserved = 5, psFrom = 6,
        psTables = 7, psWhere = 8, psGroupBy = 9, psHaving = 10, psOrderBy = 11, psUnexpected = 12
    };
    // State handlers: each starts on the current token and leaves the stream on the first token it
    // does not take.
    virtual void DoStart();
    virtual void DoSelect();
    virtual void DoReserved();
    virtual void DoSelectList();
    virtual void ParseSelectItem();
    virtual void DoFrom();
    virtual void DoTables();
    virtual void ParseTableRef();
    virtual void ParseProcParams(TQBTableDef *Table);
    virtual void ParseJoin();
    virtual void DoWhere();
    virtual void DoGroupBy();
    virtual void DoHaving();
    virtual void DoOrderBy();
    virtual void DoUnexpected();
    // Fills Node with the expression at the current token. TableDef receives the table def a
    // qualifier of a select-list entry names (made when none has that alias yet).
    virtual void ParseExpression(TQBFunctionDef *Node, TQBTableDef *&TableDef, TQBExprContext Context);
    // Reads a WHERE or HAVING condition into Target.
    virtual void ParseCriteria(TQBCriterions *Target);
    // 1 for a token with text, 2 at the end of the statement.
    virtual int ErrorCodeOf(const TQBToken &Token) const;

    // The stream of the statement's tokens while a parse runs.
    TQBTokenStream &Tokens() const { return *m_tokens; }
    const TQBToken &Cur() const;
    void Next();
    // Ends the parse with an error at Token (code by ErrorCodeOf).
    [[noreturn]] void Fail(const TQBToken &Token);
    // Where a refusal points: the token's text, line and column.
    struct TRefusal {
        QString Token;
        int LineNo = 1;
        int LinePos = 1;
        int Code = 1;
    };
    [[noreturn]] void FailAt(const TRefusal &Refusal);
    // What may start the select list: an operand, a bracket or the star.
    bool StartsSelectList(const TQBToken &T) const;
    // Words the server reads as select options wherever an entry starts.
    virtual bool IsSelectOptionWord(const TQBToken &Token) const;
    // Whether the current token is Word (outside quotes, any letter case).
    bool CurIs(const char *Word) const;
    bool CurIsDelimiter(char C) const;
    // Reads over Word, or fails at the current token.
    void Expect(const char *Word);

    struct TDeferCreate {};
    // For dialects: they call Create from their own constructor, where their overrides answer.
    explicit TQBSelectParser(TDeferCreate);
    void Create();
    // Head (SELECT and the select list with FROM) followed by WHERE, GROUP BY, HAVING, ORDER BY and
    // Tail in that order, each on lines of its own.
    QString JoinClauses(const QString &Head, const QString &Tail) const;

    // Parse state.
    bool m_valid = true;
    quint8 m_state = 0;
    bool m_distinct = false;
    QString m_lastTableName;
    QString m_lastAlias;
    quint8 m_lastJoinType = 0;

private:
    // Expression parts (QBParseExpr.cpp).
    TQBExprNode ReadExpression(TQBExprContext Context, bool InBrackets);
    TQBExprNode ReadOperand(TQBExprContext Context, bool InBrackets);
    TQBExprNode ReadName(TQBExprContext Context);
    TQBExprNode ReadCall(TQBExprContext Context);
    QString ReadSubquery();
    QString NameText(const QString &Qualifier, const QString &Name) const;
    void NoteQualifier(TQBExprNode &Node, const QString &Qualifier, const TQBToken &At) const;
    void EnterClause(quint8 From);
    // Reads name(.name)*; Parts receives the names, the answer is the dotted form.
    QString ReadDottedName(QStringList &Parts);
    bool IsNameWord(const TQBToken &Token) const;
    bool IsPlainName(const TQBToken &Token) const;
    TQBTableDef *FindQualified(const QString &Qualifier) const;
    void ReadJoinTerms(TQBTableDef *Joined, quint8 Type, int Level);
    void ReadJoinTerm(TQBTableDef *Joined, quint8 Type);
    void FillNode(TQBFunctionDef *Node, const TQBExprNode &Expr, TQBExprContext Context) const;
    TQBTableDef *QualifierTable(const QString &Qualifier, const TRefusal &At);
    TQBCondNode ReadOr();
    TQBCondNode ReadAnd();
    TQBCondNode ReadNot();
    TQBCondNode ReadCondition();
    void ReadOperator(TQBCriterion *C);
    void StoreItem(TQBCriterions *Target, TQBCondNode &Node);
    void EnterNesting(const TQBToken &At);
    // Reads over the ")" that closes a bracket EnterNesting counted.
    void LeaveBracket();
    // A GROUP BY or ORDER BY entry as the text it is written with.
    QString ReadLine();
    void CheckTrailing();
    void CheckQualifiers();
    void CheckGrouping();
    void SettleUnqualified();

    std::unique_ptr<TQBTokenStream> m_tokens;
    // Select-list columns written without a qualifier, until FROM tells whose they can be.
    std::vector<TQBFieldDef *> m_unqualified;
    // Table defs made for a qualifier of the select list, with the token that named them.
    std::vector<std::pair<TQBTableDef *, TRefusal>> m_qualifierTables;
    int m_nesting = 0;
    // Set while Parse empties the model: the scanner's text stays.
    bool m_keepText = false;
    int m_selectCount = 0;
    int m_fromCount = 0;
    TRefusal m_failure;
    quint8 m_failState = 0;
    std::unique_ptr<TQBSQLScanner> m_scanner;
    std::unique_ptr<TQBTableDefs> m_tableDefs;
    std::unique_ptr<TQBWhereItems> m_whereItems;
    std::unique_ptr<TQBOrderByItems> m_orderByItems;
    std::unique_ptr<TQBGroupByItems> m_groupByItems;
    std::unique_ptr<TQBHavingItems> m_havingItems;
    TQBSortedList m_aggregates;
    std::unique_ptr<TQBOperators> m_operators;
    std::unique_ptr<TQBScriptFormat> m_scriptFormat;
    mutable QHash<QString, QString> *m_quoted = nullptr;
};

// The caption of a group kind for the criteria panels: "All", "Any", "None", "Not all", "Not";
// empty for any other value.
QString GroupKindCaption(int Kind);
