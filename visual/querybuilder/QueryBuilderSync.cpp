// How the query model follows the picture and the panels: boxes added, removed and renamed, lines
// checked, and the selection grid's and sorting panel's edits.
#include "visual/querybuilder/QBSelectPanel.h"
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

// The name the server gives an entry's column: its alias, else a column's name.
QString ColumnName(const TQBFieldDef *Field)
{
    if (!Field->Alias().isEmpty())
        return Field->Alias();
    return Field->Kind() == qfkField ? Field->Name() : Field->TQBFunctionDef::GetText();
}
} // namespace

TQBFieldDef *TCustomQueryBuilder::SelectionRowField(const QString &Source, const QString &OutputName) const
{
    // The grid reports the row it is about: the entry shown there, or none for a new row.
    if (const TQBSelectGrid *grid = SelectionGrid(); grid && grid->ReportRow() >= 1)
        return QBSelectionField(m_parser->TableDefs(), grid->ReportRow() - 1);
    // Else the first entry whose row would show that source and output name.
    const TQBTableDefs *defs = m_parser->TableDefs();
    for (int pos = 0; pos < defs->GetFieldCount(); ++pos) {
        TQBFieldDef *f = defs->FieldByPosition(pos);
        if (!QBShownInSelection(f))
            continue;
        const TQBSelectionRow row = QBSelectionRowOf(m_parser.get(), f);
        if (row.Source == Source && row.OutputName == OutputName)
            return f;
    }
    return nullptr;
}

bool TCustomQueryBuilder::IsDefaultOutputName(const QString &Source, const QString &OutputName) const
{
    // What a row shows when the user named nothing: its source, the field's name, or a name made
    // for an aggregate (SUM_quantity, SUM_quantity1).
    const TSourceParts parts = SplitSource(m_parser.get(), Source);
    if (OutputName.isEmpty() || OutputName == Source || OutputName == parts.Field)
        return true;
    for (const QString &aggregate : m_parser->Aggregates().List()) {
        const QString base = aggregate + QLatin1Char('_');
        if (!OutputName.startsWith(base, Qt::CaseInsensitive))
            continue;
        QStringView rest = QStringView(OutputName).mid(base.size());
        while (!rest.isEmpty() && rest.back().isDigit())
            rest.chop(1);
        if (rest.isEmpty() || rest == parts.Field)
            return true;
    }
    return false;
}

QString TCustomQueryBuilder::UniqueOutputName(const QString &Base, const TQBFieldDef *Except) const
{
    // Output names compare as the server compares column names.
    QSet<QString> used;
    const TQBTableDefs *defs = m_parser->TableDefs();
    for (int p = 0; p < defs->GetFieldCount(); ++p)
        if (const TQBFieldDef *f = defs->FieldByPosition(p); f && f != Except && !f->IsInputParam())
            used.insert(ColumnName(f).toLower());
    QString name = Base;
    for (int n = 1; used.contains(name.toLower()); ++n)
        name = Base + QString::number(n);
    return name;
}

void TCustomQueryBuilder::SyncCheckMarks()
{
    // A column line is checked while the select list holds that column of its box as it is.
    for (TQBTable *box : m_workArea->Tables()) {
        const TQBTableDef *t = m_parser->TableDefs()->FindByAlias(box->GetName());
        QSet<QString> selected;
        if (t)
            for (int i = 0; i < t->FieldDefs()->Count(); ++i)
                if (const TQBFieldDef *f = t->FieldDefs()->Items(i); f->Kind() == qfkField && !f->IsBareColumn())
                    selected.insert(f->Name().toLower());
        for (TQBListItem *line : box->Lines())
            if (line->Kind() == TQBListItem::KindColumn && line->Checked() != selected.contains(line->Name().toLower()))
                line->UpdateCheck(!line->Checked());
    }
}

void TCustomQueryBuilder::FieldSet(const QString &Source, const QString &Aggregate, const QString &OutputName,
                                   bool /*Flag*/)
{
    const TSourceParts parts = SplitSource(m_parser.get(), Source);
    TQBFieldDef *d = SelectionRowField(Source, OutputName);
    // A new entry needs the box its source names; an expression already in the list stays where
    // it is, whatever it names.
    TQBTable *box = parts.Qualifier.isEmpty() || (parts.Expression && d) ? nullptr : m_workArea->FindTable(parts.Qualifier);
    const bool renamed = std::exchange(m_defaultNameBefore, false);
    TQBTableDefs *defs = m_parser->TableDefs();
    TQBTableDef *t = nullptr;
    if (box) {
        t = defs->FindByAlias(parts.Qualifier);
        if (!t) {
            t = defs->Add();
            t->SetAlias(box->GetName());
            t->SetTableName(box->TableName());
        }
    } else if (d && (parts.Qualifier.isEmpty() || parts.Expression)) {
        // A column kept as written, or an expression: it stays where it is.
        t = d->TableDef();
    }
    if (!t) {
        RefreshIfSelectionOrSorting();
        return;
    }
    if (!d) {
        d = t->FieldDefs()->Add();
    } else if (d->TableDef() != t) {
        // Another box's field in the same row: the entry keeps its place.
        const int place = d->Position();
        TQBFieldDef *moved = t->FieldDefs()->Add();
        moved->Assign(d);
        d->Free();
        moved->SetPosition(place);
        d = moved;
    }
    const TQBFunctionKind kind = parts.Expression ? qfkExpression : qfkField;
    TQBListItem *line = box && !parts.Expression ? box->FindLine(parts.Field) : nullptr;
    if (!Aggregate.isEmpty()) {
        if (d->Name() != Aggregate)
            d->SetName(Aggregate);
        d->SetKind(qfkFunction);
        d->ClearQualifier();
        d->Args()->Clear();
        TQBFunctionDef *arg = d->Args()->Add();
        arg->SetName(parts.Field);
        arg->SetKind(kind);
        if (!box && kind == qfkField)
            arg->SetQualifier(QString());
    } else {
        if (d->Name() != parts.Field)
            d->SetName(parts.Field);
        d->SetKind(kind);
        if (!box && kind == qfkField)
            d->SetQualifier(QString());
        else
            d->ClearQualifier();
        if (line) {
            d->SetDataType(quint8(line->DataType()));
            d->SetValue(line->IsNull() ? QBNull() : line->Value());
        } else {
            d->SetDataType(0);
        }
        d->Args()->Clear();
    }
    // A name the user gave stays; otherwise the entry gets none, or one of its own where another
    // entry has its name already (an aggregate's is made of the function and the field).
    if (renamed || IsDefaultOutputName(Source, OutputName)) {
        const bool plainField = kind == qfkField && parts.Field != QLatin1String("*");
        if (!Aggregate.isEmpty())
            d->SetAlias(UniqueOutputName(plainField ? Aggregate + QLatin1Char('_') + parts.Field : Aggregate, d));
        else {
            d->SetAlias(QString());
            const QString own = ColumnName(d);
            const QString unique = UniqueOutputName(own, d);
            d->SetAlias(unique == own ? QString() : unique);
        }
    } else {
        d->SetAlias(OutputName);
    }
    SyncCheckMarks();
    if (m_panels[1])
        m_panels[1]->ShowOutputName(d->Alias().isEmpty() ? Source : d->Alias());
    RefreshIfSelectionOrSorting();
}

void TCustomQueryBuilder::FieldChanging(const QString &Source, const QString & /*Aggregate*/,
                                        const QString &OutputName, bool /*Flag*/)
{
    // The row's field changes in place when FieldSet comes; a name the row only showed by default
    // is made anew then.
    m_defaultNameBefore = IsDefaultOutputName(Source, OutputName);
}

void TCustomQueryBuilder::FieldDeleted(const QString &Source, const QString & /*Aggregate*/,
                                       const QString &OutputName, bool /*Flag*/)
{
    if (TQBFieldDef *d = SelectionRowField(Source, OutputName))
        d->Free();
    SyncCheckMarks();
    RefreshIfSelectionOrSorting();
}

void TCustomQueryBuilder::OutputNameChange(const QString &Source, const QString &OldName, QString &NewName)
{
    if (Source.isEmpty())
        return;
    if (TQBFieldDef *d = SelectionRowField(Source, OldName))
        d->SetAlias(NewName.trimmed().isEmpty() || NewName == Source ? QString() : NewName);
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
            } else if (d->IsBareColumn()) {
                List << scanner->NormalizeName(d->Name());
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
