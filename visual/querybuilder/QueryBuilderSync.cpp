// How the query model follows the picture and the panels: boxes added, removed and renamed, lines
// checked, and the selection grid's and sorting panel's edits.
#include "visual/querybuilder/QBUtils.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <memory>

void TCustomQueryBuilder::TableAdded(TQBTable *Box)
{
    TQBTableDefs *defs = m_parser->TableDefs();
    TQBTableDef *t = defs->FindByAlias(Box->GetName());
    if (!t) {
        t = defs->Add();
        t->SetTableName(Box->TableName());
        t->SetAlias(Box->GetName());
    }
    t->SetTableName(Box->TableName());
    if (auto *proc = dynamic_cast<TQBStoredProc *>(Box)) {
        t->SetIsProcedure(true);
        for (int i = t->FieldDefs()->Count() - 1; i >= 0; --i)
            if (t->FieldDefs()->Items(i)->IsInputParam())
                t->FieldDefs()->Delete(i);
        int param = 0;
        for (const TQBListItem *line : Box->Lines()) {
            if (line->Kind() != TQBListItem::KindParam)
                continue;
            const TQBColumn p = proc->Params().value(param++);
            if (!p.IsInput())
                continue;
            TQBFieldDef *field = t->FieldDefs()->Add();
            field->SetName(line->Name());
            field->SetDataType(quint8(line->DataType()));
            field->SetParamType(p.Kind);
            field->SetValue(line->Value());
        }
    } else {
        t->SetIsProcedure(false);
    }
    RefreshIfSelectionOrSorting();
}

void TCustomQueryBuilder::TableRemoved(TQBTable *Box)
{
    if (TQBTableDef *t = m_parser->TableDefs()->FindByAlias(Box->GetName()))
        t->Free();
    RefreshIfSelectionOrSorting();
}

void TCustomQueryBuilder::TableRenamed(TQBTable *Box, const QString &OldName)
{
    TQBTableDefs *defs = m_parser->TableDefs();
    TQBTableDef *t = OldName != Box->TableName() ? defs->FindByAlias(OldName) : defs->FindByName(Box->TableName());
    if (t)
        t->SetAlias(Box->GetName());
    TQBSQLScanner *scanner = m_parser->Scanner();
    const QString oldQuoted = scanner->QuoteName(OldName);
    const QString newQuoted = scanner->QuoteName(Box->GetName());
    for (int page : {0, 2})
        if (m_panels[page])
            m_panels[page]->ReplaceTableName(oldQuoted, newQuoted);
    if (m_panels[1])
        m_panels[1]->ReplaceTableName(OldName, Box->GetName());
    RefreshActivePage();
}

void TCustomQueryBuilder::FieldChecked(TQBTable *Box, TQBListItem *Line)
{
    TQBTableDef *t = m_parser->TableDefs()->FindByAlias(Box->GetName());
    if (t) {
        // Column names compare as the server compares them: a rebuilt box finds the statement's
        // own spelling.
        TQBFieldDef *existing = FieldNoCase(t, Line->Name());
        if (Line->Checked() && !existing) {
            TQBFieldDef *field = t->FieldDefs()->Add();
            field->SetName(Line->Name());
            field->SetKind(qfkField);
            field->SetDataType(quint8(Line->DataType()));
            field->SetValue(Line->Value());
        } else if (!Line->Checked() && existing) {
            existing->Free();
        }
    }
    RefreshIfSelectionOrSorting();
}

namespace {
// The field a selection row shows under OutputName: its alias, or its name when it has none.
TQBFieldDef *FieldByOutputName(const TQBTableDef *Table, const QString &OutputName)
{
    if (!Table)
        return nullptr;
    if (TQBFieldDef *d = Table->FieldDefs()->FindByAlias(OutputName))
        return d;
    TQBFieldDef *d = Table->FieldDefs()->FindByName(OutputName);
    return d && d->Alias().isEmpty() ? d : nullptr;
}

// A selection-grid source taken apart: its qualifier (a box's name) and its last part.
struct TSourceParts {
    QString Qualifier;
    QString Field;
    bool Expression = false;
};

TSourceParts SplitSource(const TQBSelectParser *Parser, const QString &Source)
{
    const QChar quote = Parser->Scanner()->IdentQuoteChar();
    TSourceParts parts;
    parts.Qualifier = ExtractQualifier(Source, quote);
    parts.Expression = IsExpression(Source);
    parts.Field = parts.Expression ? Source : ExtractLastPart(Source, quote);
    return parts;
}
} // namespace

void TCustomQueryBuilder::FieldSet(const QString &Source, const QString &Aggregate, const QString &OutputName,
                                   bool Flag)
{
    const TSourceParts parts = SplitSource(m_parser.get(), Source);
    TQBTable *box = parts.Qualifier.isEmpty() ? nullptr : m_workArea->FindTable(parts.Qualifier);
    if (!box)
        return;
    TQBListItem *line = nullptr;
    if (!parts.Expression) {
        line = box->FindLine(parts.Field);
        if (line && Flag && Aggregate.isEmpty())
            line->SetChecked(true);
    }
    TQBTableDefs *defs = m_parser->TableDefs();
    TQBTableDef *t = defs->FindByAlias(parts.Qualifier);
    if (!t) {
        t = defs->Add();
        t->SetAlias(box->GetName());
        t->SetTableName(box->TableName());
    }
    TQBFieldDef *d = FieldByOutputName(t, OutputName);
    if (!d)
        d = t->FieldDefs()->Add();
    d->SetAlias(OutputName);
    const TQBFunctionKind kind = parts.Expression ? qfkExpression : qfkField;
    if (!Aggregate.isEmpty()) {
        if (d->Name() != Aggregate)
            d->SetName(Aggregate);
        d->SetKind(qfkFunction);
        d->Args()->Clear();
        TQBFunctionDef *arg = d->Args()->Add();
        arg->SetName(parts.Field);
        arg->SetKind(kind);
    } else {
        if (d->Name() != parts.Field)
            d->SetName(parts.Field);
        d->SetKind(kind);
        if (line) {
            d->SetDataType(quint8(line->DataType()));
            d->SetValue(line->IsNull() ? QBNull() : line->Value());
        } else {
            d->SetDataType(0);
        }
        d->Args()->Clear();
    }
    if (m_panels[1])
        m_panels[1]->ShowOutputName(d->Alias());
}

void TCustomQueryBuilder::FieldChanging(const QString &Source, const QString &Aggregate, const QString &OutputName,
                                        bool Flag)
{
    const QChar quote = m_parser->Scanner()->IdentQuoteChar();
    const QString qualifier = ExtractQualifier(Source, quote);
    const QString field = ExtractLastPart(Source, quote);
    TQBTable *box = qualifier.isEmpty() ? nullptr : m_workArea->FindTable(qualifier);
    if (!box)
        return;
    if (TQBListItem *line = box->FindLine(field); line && Flag)
        line->SetChecked(false);
    TQBTableDef *t = m_parser->TableDefs()->FindByAlias(qualifier);
    TQBFieldDef *d = FieldByOutputName(t, OutputName);
    if (!d)
        return;
    if (d->Kind() == qfkFunction) {
        if (Aggregate == d->Name()) {
            d->Args()->Clear();
            TQBFunctionDef *arg = d->Args()->Add();
            arg->SetName(Source);
            arg->SetKind(qfkExpression);
        } else {
            d->SetName(Aggregate);
        }
    } else if (d->Kind() == qfkField && !Aggregate.isEmpty()) {
        // The plain field becomes the aggregate's argument.
        TQBFunctionDef copy;
        copy.Assign(d);
        d->Args()->Clear();
        d->SetName(Aggregate);
        d->SetKind(qfkFunction);
        d->Args()->Add()->Assign(&copy);
    }
}

void TCustomQueryBuilder::FieldDeleted(const QString &Source, const QString & /*Aggregate*/,
                                       const QString &OutputName, bool Flag)
{
    const QChar quote = m_parser->Scanner()->IdentQuoteChar();
    const QString qualifier = ExtractQualifier(Source, quote);
    if (TQBFieldDef *d = FieldByOutputName(m_parser->TableDefs()->FindByAlias(qualifier), OutputName))
        d->Free();
    if (TQBTable *box = qualifier.isEmpty() ? nullptr : m_workArea->FindTable(qualifier))
        if (TQBListItem *line = box->FindLine(ExtractLastPart(Source, quote)); line && Flag)
            line->SetChecked(false);
}

void TCustomQueryBuilder::OutputNameChange(const QString &Source, const QString &OldName, QString &NewName)
{
    if (Source.isEmpty())
        return;
    const QString qualifier = ExtractQualifier(Source, m_parser->Scanner()->IdentQuoteChar());
    if (TQBFieldDef *d = FieldByOutputName(m_parser->TableDefs()->FindByAlias(qualifier), OldName))
        d->SetAlias(NewName);
}

void TCustomQueryBuilder::GetOutputFields(QStringList &List)
{
    List.clear();
    TQBSQLScanner *scanner = m_parser->Scanner();
    const bool quoteAliases = scanner->QuoteAliases();
    const auto aliasText = [&](const QString &Alias) { return quoteAliases ? scanner->NormalizeName(Alias) : Alias; };
    for (const TQBTable *box : m_workArea->Tables()) {
        if (box->Closing())
            continue;
        const TQBTableDef *t = m_parser->TableDefs()->FindByAlias(box->GetName());
        if (!t)
            continue;
        for (int i = 0; i < t->FieldDefs()->Count(); ++i) {
            const TQBFieldDef *d = t->FieldDefs()->Items(i);
            if (d->Name().trimmed().isEmpty())
                continue;
            if (!d->Alias().trimmed().isEmpty() && d->Alias() != d->Name()) {
                List << aliasText(d->Alias());
            } else {
                const QString q = t->Alias() != t->TableName() ? aliasText(t->Alias()) : t->QuoteIdentifier(t->TableName());
                List << q + QLatin1Char('.') + scanner->NormalizeName(d->Name());
            }
        }
        if (!m_listUnselectedFields)
            continue;
        const QString q = box->GetName() == box->TableName() ? scanner->QuoteName(DotsToTabs(box->TableName()))
                                                             : aliasText(box->GetName());
        for (const TQBListItem *line : box->Lines()) {
            if (line->Checked())
                continue;
            const QString entry = q + QLatin1Char('.') + scanner->NormalizeName(line->Name());
            if (!List.contains(entry))
                List << entry;
        }
    }
}
