#pragma once

#include "visual/querybuilder/QBClauseLists.h"
#include "visual/querybuilder/QBCriteria.h"
#include "visual/querybuilder/QBModel.h"
#include "visual/querybuilder/QBParserError.h"
#include "visual/querybuilder/QBScanner.h"

#include <memory>

class TQBScriptFormat;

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
