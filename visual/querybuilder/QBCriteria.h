#pragma once

#include "visual/querybuilder/QBModel.h"

// The condition side of the query model: WHERE and HAVING as trees of conditions and groups, and
// the condition operators the builder offers.

// How the conditions of a group combine.
enum TQBGroupKind : quint8 {
    qgkAll = 0,    // all hold: AND
    qgkAny = 1,    // any holds: OR
    qgkNone = 2,   // none holds: NOT of the OR
    qgkNotAll = 3, // not all hold: NOT of the AND
    qgkNot = 4,    // the negation of a condition
};

class TQBCriterions;

// One condition, or a group when SubCriteria is not empty (a group renders only its sub-conditions).
class TQBCriterion : public TQBCollectionItem
{
    Q_GADGET
    TW_GADGET
public:
    explicit TQBCriterion(TCollection *Collection = nullptr);
    ~TQBCriterion() override;

    // Made on first use: a large statement has many leaf conditions and few groups.
    TQBCriterions *SubCriteria() const;
    // The caption of one of the parser's operators.
    const QString &Operator() const { return m_operator; }
    void SetOperator(const QString &Value) { m_operator = Value; }
    // The right-hand operands.
    TQBFunctionDefs *Values() const { return &m_values; }
    // The left-hand operand.
    TQBFunctionDef *Expression() const { return &m_expression; }
    // The parser's marker while it builds the tree; the model only copies it.
    qint32 Tag() const { return m_tag; }
    void SetTag(qint32 Value) { m_tag = Value; }

    // Binding to a parser whose operators lack this one's caption falls back to the first operator.
    void SetParser(TQBSelectParser *Parser) override;
    // A qualified name quoted part by part.
    QString QuoteIdentifier(const QString &Name) const override;
    virtual QString GetText() const;
    void Assign(const TPersistent *Source) override;
    // An operand's SQL text as the condition writes it.
    QString OperandText(const TQBFunctionDef *Item) const;

private:
    friend class TQBCriterions;
    // The sub-conditions when there are any, without making the list.
    const TQBCriterions *SubCriteriaIfAny() const { return m_subCriteria.get(); }
    // GetText written at the end of Out; InGroup: the condition stands in a group.
    void AppendText(QString &Out, bool InGroup) const;
    int SubCount() const;

    mutable std::unique_ptr<TQBCriterions> m_subCriteria;
    QString m_operator;
    mutable TQBFunctionDefs m_values{this};
    mutable TQBFunctionDef m_expression;
    qint32 m_tag = 0;
};

class TQBCriterions : public TQBCollection
{
    Q_GADGET
    TW_GADGET
public:
    // Owner: the criterion of a nested group, or the parser for the top-level groups.
    explicit TQBCriterions(TPersistent *Owner, ItemFactory Factory = ItemClass<TQBCriterion>());
    ~TQBCriterions() override;

    TQBGroupKind GroupKind() const { return m_groupKind; }
    void SetGroupKind(TQBGroupKind Value) { m_groupKind = Value; }
    TPersistent *Owner() const { return m_owner; }
    TPersistent *GetOwner() const override { return m_owner; }
    TQBCriterion *Add() { return static_cast<TQBCriterion *>(TCollection::Add()); }
    TQBCriterion *Items(int Index) const { return static_cast<TQBCriterion *>(TCollection::Items(Index)); }

    virtual QString GetSQL() const;
    // This group's own GetSQL written at the end of Out.
    void AppendSQL(QString &Out) const;
    void Assign(const TPersistent *Source) override;

private:
    TQBGroupKind m_groupKind = qgkAll;
    TPersistent *m_owner;
};

class TQBWhereItems : public TQBCriterions
{
    Q_GADGET
    TW_GADGET
public:
    using TQBCriterions::TQBCriterions;
    QString GetSQL() const override;
};

class TQBHavingItems : public TQBCriterions
{
    Q_GADGET
    TW_GADGET
public:
    using TQBCriterions::TQBCriterions;
    QString GetSQL() const override;
};

// ---- operators ----

class TQBOperator : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(QString Prefix MEMBER Prefix)
    Q_PROPERTY(QString Relate MEMBER Relate)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString Postfix MEMBER Postfix)
    Q_PROPERTY(bool CommaList MEMBER CommaList)
public:
    explicit TQBOperator(TCollection *Collection) : TCollectionItem(Collection) {}

    int Count = 1;        // the number of right-hand operands
    QString Prefix;       // written before the operands
    QString Relate;       // the word between two operands
    QString Caption;      // shown to the user; the criterion's Operator
    QString Name;
    QString Postfix;      // written after the operands
    bool CommaList = false; // the operands are a comma list of any length

    void Assign(const TPersistent *Source) override;
};

class TQBOperators : public TCollection
{
    Q_GADGET
    TW_GADGET
public:
    TQBOperators() : TCollection(ItemClass<TQBOperator>()) {}

    TQBOperator *Add() { return static_cast<TQBOperator *>(TCollection::Add()); }
    TQBOperator *Add(const QString &Caption, int Count, const QString &Prefix = QString(),
                     const QString &Relate = QString(), const QString &Postfix = QString(), bool CommaList = false);
    TQBOperator *Items(int Index) const { return static_cast<TQBOperator *>(TCollection::Items(Index)); }
    TQBOperator *FindByCaption(const QString &Text) const;
    TQBOperator *FindByName(const QString &Text) const;
    // The operator whose caption is Text without regard to case; else the first whose caption
    // begins with it (Partial set); nullptr when none does.
    TQBOperator *MatchCaption(const QString &Text, bool &Partial) const;

private:
    TQBOperator *FindBy(QString TQBOperator::*Field, const QString &Text) const;
};
