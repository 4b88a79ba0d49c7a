#pragma once

#include "platform/classes/EnumSet.h"
#include "visual/querybuilder/QBParser.h"

class TQBMySelectParser;

// The select options of the MySQL dialect.
enum TQBMySQLModifier : quint8 {
    qmoStraightJoin = 0, // STRAIGHT_JOIN
    qmoSmallResult = 1,  // SQL_SMALL_RESULT
    qmoBigResult = 2,    // SQL_BIG_RESULT
    qmoBufferResult = 3, // SQL_BUFFER_RESULT
    qmoHighPriority = 4, // HIGH_PRIORITY
};
using TQBMySQLModifiers = TEnumSet<TQBMySQLModifier>;

// Which of DISTINCT, DISTINCTROW and ALL the statement wrote.
enum TQBMySQLDistinct : quint8 {
    qmdNone = 0,
    qmdDistinct = 1,
    qmdDistinctRow = 2,
    qmdAll = 3,
};

// What a MySQL statement holds beyond the generic model: select options, the DISTINCT word and LIMIT.
class TQBMySQLOptions : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    explicit TQBMySQLOptions(TQBMySelectParser *Parser = nullptr) : m_parser(Parser) {}

    TQBMySelectParser *Parser() const { return m_parser; }
    TQBMySQLModifiers Modifiers;
    TQBMySQLDistinct DistinctKind = qmdNone;

    // Whether the statement has a LIMIT clause; LIMIT 0 is one (no rows).
    bool HasLimit() const { return m_hasLimit; }
    quint64 LimitCount() const { return m_limitCount; }
    quint64 LimitOffset() const { return m_limitOffset; }
    void SetLimit(quint64 Count, quint64 Offset = 0);
    void ClearLimit();

    // No options, no DISTINCT word, no LIMIT.
    void Clear();
    void Assign(const TPersistent *Source) override;

    // The option words in their fixed order, each followed by a blank.
    QString ModifiersText() const;
    // DISTINCT, DISTINCTROW or ALL and a blank; empty for none.
    QString DistinctText() const;
    // LIMIT count or LIMIT offset, count; empty without a LIMIT clause.
    QString LimitText() const;

private:
    QString Keyword(const QString &Word) const;

    TQBMySelectParser *m_parser;
    bool m_hasLimit = false;
    quint64 m_limitCount = 0;
    quint64 m_limitOffset = 0;
};

// The SELECT parser of the MySQL dialect: back-quoted names, the MySQL aggregates, and the options
// record, which every statement text carries until the next parse.
class TQBMySelectParser : public TQBSelectParser
{
    Q_GADGET
    TW_GADGET
public:
    TQBMySelectParser();
    ~TQBMySelectParser() override;

    TQBMySQLOptions *MySQLOptions() const { return m_options.get(); }

    std::unique_ptr<TQBSQLScanner> CreateScanner() const override;
    QString AggregatesText() const override;
    QString GetSQL() const override;
    // True exactly for DISTINCT (DISTINCTROW and ALL read as false).
    bool GetDistinct() const override;
    // Chooses DISTINCT or no word, dropping a DISTINCTROW or ALL.
    void SetDistinct(bool Value) override;
    void Clear() override;
    // The generic copy, and the options.
    void Assign(const TPersistent *Source) override;
    // The select options before the select list, each once.
    virtual void ParseModifiers();
    // DISTINCT, DISTINCTROW or ALL.
    virtual void ParseDistinct();

protected:
    // DISTINCT and the select options.
    void DoSelect() override;
    // LIMIT count, LIMIT offset, count or LIMIT count OFFSET offset, and nothing after it.
    void DoUnexpected() override;

private:
    std::unique_ptr<TQBMySQLOptions> m_options;
};
