/*
 * Flattens a parsed statement into a string, so that a test can compare the whole model with one
 * literal. DumpModel walks the tables first and then the clauses, joining the parts with " | ". It
 * leaves fields to DumpItem and conditions to DumpGroup, which call themselves for function
 * arguments and nested groups. ParseError does the reading, so it has to run before DumpModel on
 * the same parser.
 */
#pragma once

#include "visual/querybuilder/QBMySQLParser.h"

#include <QString>
#include <QStringList>

// The query model as one line of text, and parse results as values, for tables of cases.
namespace tidewell::test {

// name:kind, @qualifier when the item has its own, (arguments), AS alias.
inline QString DumpItem(const TQBFunctionDef *f)
{
    // Indexed by the numeric value of Kind(), so the order must follow that enum, and a new kind
    // needs an entry here to keep the index in range.
    static const char *kinds[] = {"none", "fn", "col", "int", "float", "str", "expr", "param"};
    QString s = f->Name() + QLatin1Char(':') + QString::fromLatin1(kinds[f->Kind()]);
    // An item can have a qualifier of its own that is empty. It then ends in a bare @, so "a:col@"
    // and "a:col" are different models.
    if (f->HasQualifier())
        s += QLatin1Char('@') + f->Qualifier();
    if (f->Args()->Count() > 0) {
        QStringList args;
        for (int i = 0; i < f->Args()->Count(); ++i)
            args << DumpItem(f->Args()->Items(i));
        s += QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    if (const auto *field = dynamic_cast<const TQBFieldDef *>(f); field && !field->Alias().isEmpty())
        s += QStringLiteral(" AS ") + field->Alias();
    return s;
}

inline QString DumpGroup(const TQBCriterions *g)
{
    // Indexed by GroupKind() in the same way; a group of kind qgkAny prints as Any[...].
    static const char *kinds[] = {"All", "Any", "None", "NotAll", "Not"};
    QStringList items;
    for (int i = 0; i < g->Count(); ++i) {
        const TQBCriterion *c = g->Items(i);
        // A criterion with children counts as a group only, and its own expression and operator
        // are not printed. So a = 1 AND b = 2 OR c = 3 becomes Any[All[a..; b..]; c..].
        if (c->SubCriteria()->Count() > 0) {
            items << DumpGroup(c->SubCriteria());
            continue;
        }
        QStringList values;
        for (int v = 0; v < c->Values()->Count(); ++v)
            values << DumpItem(c->Values()->Items(v));
        QString s = DumpItem(c->Expression()) + QLatin1Char(' ') + c->Operator();
        // Operators without operands, such as IS NOT NULL, end the item here with no trailing
        // space.
        if (!values.isEmpty())
            s += QLatin1Char(' ') + values.join(QLatin1Char(','));
        items << s;
    }
    return QString::fromLatin1(kinds[g->GroupKind()]) + QLatin1Char('[') + items.join(QStringLiteral("; ")) +
           QLatin1Char(']');
}

// Table defs as [name alias] with their fields in the order of the select list and their joins as
// {source op target.field type}; then the clauses that are not empty.
inline QString DumpModel(const TQBSelectParser &p)
{
    QStringList parts;
    const TQBTableDefs *tables = p.TableDefs();
    for (int t = 0; t < tables->Count(); ++t) {
        const TQBTableDef *table = tables->Items(t);
        QString s = QLatin1Char('[') + table->TableName() + QLatin1Char(' ') + table->Alias() + QLatin1Char(']');
        if (table->IsProcedure())
            s += QStringLiteral("proc");
        QStringList fields;
        for (int f = 0; f < table->FieldDefs()->Count(); ++f)
            fields << DumpItem(table->FieldDefs()->Items(f));
        if (!fields.isEmpty())
            s += QLatin1Char(' ') + fields.join(QStringLiteral(", "));
        for (int j = 0; j < table->JoinDefs()->Count(); ++j) {
            const TQBJoinDef *join = table->JoinDefs()->Items(j);
            // The join type prints as a number: 0 for an inner join, 1 for a left and 2 for a
            // right one.
            s += QStringLiteral(" {%1 %2 %3.%4 %5}")
                     .arg(join->SourceField(), join->Operator(), join->TargetTable(), join->TargetField())
                     .arg(join->JoinType());
        }
        parts << s;
    }
    if (p.WhereItems()->Count() > 0)
        parts << QStringLiteral("WHERE ") + DumpGroup(p.WhereItems());
    if (p.GroupByItems()->Count() > 0)
        parts << QStringLiteral("GROUP ") + p.GroupByItems()->Lines().join(QStringLiteral(", "));
    if (p.HavingItems()->Count() > 0)
        parts << QStringLiteral("HAVING ") + DumpGroup(p.HavingItems());
    if (p.OrderByItems()->Count() > 0) {
        QStringList lines;
        for (int i = 0; i < p.OrderByItems()->Count(); ++i)
            lines << (*p.OrderByItems())[i] + (p.OrderByItems()->GetDirection(i) ? QStringLiteral(" DESC") : QString());
        parts << QStringLiteral("ORDER ") + lines.join(QStringLiteral(", "));
    }
    if (const auto *my = dynamic_cast<const TQBMySelectParser *>(&p)) {
        const TQBMySQLOptions *o = my->MySQLOptions();
        // Asks for the presence of a limit, not for its count, so that LIMIT 0 still shows.
        if (o->HasLimit())
            parts << QStringLiteral("LIMIT %1 OFFSET %2").arg(o->LimitCount()).arg(o->LimitOffset());
        // The two texts are joined without a separator and bring their own spacing; trimmed()
        // drops what is left at the ends.
        const QString words = (o->ModifiersText() + o->DistinctText()).trimmed();
        if (!words.isEmpty())
            parts << words;
    } else if (p.GetDistinct()) {
        parts << QStringLiteral("DISTINCT");
    }
    return parts.join(QStringLiteral(" | "));
}

// A parse's error as code, token, line and column; empty when there was none.
inline QString ParseError(TQBSelectParser &p, const QString &sql)
{
    // Only parser errors become text. Any other exception passes through and fails the calling
    // test.
    try {
        p.SetSQL(sql);
    } catch (const EQBParserError &e) {
        return QStringLiteral("%1 '%2' %3:%4").arg(e.ErrorCode()).arg(e.Token()).arg(e.LineNo()).arg(e.LinePos());
    }
    return QString();
}

} // namespace tidewell::test
