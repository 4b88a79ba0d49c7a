#pragma once

#include "visual/querybuilder/QBMySQLParser.h"
#include "visual/querybuilder/QBObjects.h"

#include <QString>
#include <QStringList>
#include <initializer_list>

// Short hands that build query models by hand, as the builder's panels do.
namespace tidewell::test {

// Integer result columns of the given names, as a table's columns reach the builder.
inline TQBColumns Columns(const QStringList &Names)
{
    TQBColumns columns;
    for (const QString &n : Names)
        columns.append({n, DbFieldType::Integer, 2, QVariant(), true});
    return columns;
}

// A table def with its table name and, when given, an alias.
inline TQBTableDef *AddTable(TQBSelectParser &p, const QString &name, const QString &alias = QString())
{
    TQBTableDef *t = p.TableDefs()->Add();
    t->SetTableName(name);
    if (!alias.isEmpty())
        t->SetAlias(alias);
    return t;
}

inline TQBFieldDef *AddField(TQBTableDef *t, const QString &name, const QString &alias = QString(),
                             TQBFunctionKind kind = qfkField)
{
    TQBFieldDef *f = t->FieldDefs()->Add();
    f->SetName(name);
    f->SetKind(kind);
    if (!alias.isEmpty())
        f->SetAlias(alias);
    return f;
}

// An expression item: the kind follows the text (a number, 'text' as a string value, * or a plain
// name as a column, anything else as written).
inline void SetItem(TQBFunctionDef *item, const QString &text)
{
    bool isInt = false;
    text.toLongLong(&isInt);
    if (isInt) {
        item->SetName(text);
        item->SetKind(qfkInteger);
    } else if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))) {
        item->SetName(text.mid(1, text.size() - 2));
        item->SetKind(qfkString);
    } else if (text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char('(')) || text.contains(QLatin1Char('.'))) {
        item->SetName(text);
        item->SetKind(qfkExpression);
    } else {
        item->SetName(text);
        item->SetKind(qfkField);
    }
}

// A call of an aggregate or function whose arguments are columns of its table def.
inline TQBFieldDef *AddCall(TQBTableDef *t, const QString &function, std::initializer_list<QString> args,
                            const QString &alias = QString())
{
    TQBFieldDef *f = AddField(t, function, alias, qfkFunction);
    for (const QString &a : args)
        SetItem(f->Args()->Add(), a);
    return f;
}

inline TQBJoinDef *AddJoin(TQBTableDef *owner, const QString &source, const QString &target, const QString &targetField,
                           quint8 type = 0, const QString &op = QStringLiteral("="))
{
    TQBJoinDef *j = owner->JoinDefs()->Add();
    j->SetSourceField(source);
    j->SetTargetTable(target);
    j->SetTargetField(targetField);
    j->SetJoinType(type);
    j->SetOperator(op);
    return j;
}

// A condition: left operand, operator caption and right operands, each read by SetItem.
inline TQBCriterion *AddCondition(TQBCriterions *group, const QString &left, const QString &op,
                                  std::initializer_list<QString> values = {})
{
    TQBCriterion *c = group->Add();
    SetItem(c->Expression(), left);
    c->SetOperator(op);
    for (const QString &v : values)
        SetItem(c->Values()->Add(), v);
    return c;
}

// A nested group of the given kind inside a group.
inline TQBCriterions *AddGroup(TQBCriterions *group, TQBGroupKind kind)
{
    TQBCriterion *c = group->Add();
    c->SubCriteria()->SetGroupKind(kind);
    return c->SubCriteria();
}

// "\r\n" written as "|" so that expected statements read on one line.
inline QString Lines(const char *text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('|'), QStringLiteral("\r\n"));
}

} // namespace tidewell::test
