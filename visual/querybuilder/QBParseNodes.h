#pragma once

#include "visual/querybuilder/QBCriteria.h"

#include <memory>
#include <vector>

// What the parser has read of one expression before it goes into the model.
struct TQBExprNode {
    TQBFunctionKind Kind = qfkNone;
    // A column's name, a function's name, a literal's value, or an expression's text.
    QString Name;
    // A column's qualifier as written (parts joined by '.', a dot inside a part as TAB).
    QString Qualifier;
    bool Qualified = false;
    std::vector<TQBExprNode> Args;
    // The expression as SQL text, names quoted and words in their case.
    QString Text;
    // It holds words or comparisons: a call around it is kept as text.
    bool Loose = false;
    // The first qualifier met inside, with where it was written.
    QString FirstQualifier;
    bool HasFirstQualifier = false;
    QString FirstQualifierToken;
    int FirstQualifierLine = 0;
    int FirstQualifierColumn = 0;
};

// A condition, or a group of them, while a WHERE or HAVING clause is read.
struct TQBCondNode {
    bool Group = false;
    TQBGroupKind Kind = qgkAll;
    std::vector<TQBCondNode> Items;
    std::unique_ptr<TQBCriterion> Condition;
};
