// The designer window's answers to gestures on the diagram that change the database: which table
// dialog to open with what presets, or which change to make in the schema model and commit, and
// what to refresh afterwards. No SQL is written here.

#include "visual/designer/VisualDDF.h"

#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLFields.h"
#include "model/MySQLForeignKeys.h"
#include "model/MySQLTables.h"
#include "platform/classes/Classes.h"
#include "shell/CommonFuncs.h"
#include "shell/FormHost.h"
#include "shell/InspF.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/ShellOpeners.h"
#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDTable.h"
#include "visual/designer/VQDWorkArea.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>

namespace {

using localized::msg;

// WorkAreaConstraint hands the selected columns to the key and index dialogs in this form.
QString CommaText(const QStringList &Names)
{
    TStringList list;
    for (const QString &name : Names)
        list.Add(name);
    return list.CommaText();
}

// The table boxes in an order the server can drop them in: a table that another of them refers to
// comes after that one (a cycle keeps the given order for what is left).
QList<TvQDTable *> DropOrder(QList<TvQDTable *> Boxes, const TvQDWorkArea *WorkArea)
{
    // With A referred to by B and the boxes given as A, B, the first round passes over A and takes
    // B, the second takes A. In a cycle no box is free, pick stays 0 and the first one left is
    // taken, so each round removes one box and the loop ends.
    QList<TvQDTable *> ordered;
    while (!Boxes.isEmpty()) {
        int pick = 0;
        for (int i = 0; i < Boxes.size(); ++i) {
            bool referenced = false;
            for (const TvQDTable *other : std::as_const(Boxes)) {
                // A table that refers to itself does not hold up its own drop.
                if (other == Boxes[i])
                    continue;
                // A key into another database is passed over, since a table of the same name there
                // is not the box's table.
                for (const TvQDSchemaForeignKey &key : other->ForeignKeys)
                    if (!key.ForeignDatabase && WorkArea->SameTableName(key.ReferenceTable, Boxes[i]->Name()))
                        referenced = true;
            }
            if (!referenced) {
                pick = i;
                break;
            }
        }
        ordered << Boxes.takeAt(pick);
    }
    return ordered;
}

// The question before a box's table or a link's foreign key is dropped, naming it.
QString DropQuestion(const TvQDFloatObject *Obj, const TMyDatabase *Database)
{
    const QString pattern = msg("sAreYouSureDropObj", "Are you sure to drop %s %s?");
    if (const auto *box = dynamic_cast<const TvQDTable *>(Obj))
        return FormatMessage(pattern, {msg("sTable", "Table").toLower(), QuoteName(box->Name(), Database)});
    if (const auto *link = dynamic_cast<const TvQDLink *>(Obj); link && link->FromTable)
        return FormatMessage(pattern, {msg("sForeignKey", "Foreign Key").toLower(),
                                       QuoteName(link->Name(), Database) + QStringLiteral(" (")
                                           + QuoteName(link->FromTable->Name(), Database) + QLatin1Char(')')});
    return msg("sSureDropObj", "Are you sure to drop object?");
}

} // namespace

// The names come in the order of the list's rows, not in the order of selection. A null Box gives
// an empty list, which WorkAreaConstraint relies on when it has no FkTable.
QStringList TfmVisualDD::SelectedColumns(TvQDTable *Box)
{
    QStringList names;
    if (!Box)
        return names;
    TvQDFieldsList *list = Box->FieldsList();
    for (int i = 0; i < list->Count(); ++i)
        if (auto *row = dynamic_cast<TvQDField *>(list->Item(i)); row && row->Selected())
            names << row->Name();
    return names;
}

// True needs both the engine and a server that supports foreign keys; a missing database, a blank
// name or an unknown table gives false. LoadStatus() must come before TableType(), or the answer
// could be out of date.
bool TfmVisualDD::IsInnoDBTable(const QString &TableName)
{
    TMyDatabase *database = GetDatabase();
    if (!database || TableName.trimmed().isEmpty())
        return false;
    TMyTable *table = database->FindTable(TableName, false);
    if (!table)
        return false;
    // The engine read afresh: "Engine" on current servers, "Type" on old ones.
    table->LoadStatus();
    return database->SupportsForeignKeys() && table->TableType() == myttInnoDB;
}

void TfmVisualDD::NotifyTablesDropped()
{
    RefreshTableList();
    if (TfmDBExplorer *explorer = TfmDBExplorer::Instance())
        explorer->LoadObjectGroup(otTable, GetDatabase(), true);
}

void TfmVisualDD::WorkAreaCreateTable(QObject *, QString &ObjName, bool &Created)
{
    TMyDatabase *database = GetDatabase();
    if (!database || !TableEditorOpeners().RunCreateTableWizard)
        return;
    Created = TableEditorOpeners().RunCreateTableWizard(database, ObjName, false);
    if (Created)
        RefreshTableList();
}

// The key is added to PkTable and refers to FkTable: with customer_id selected in PkTable and id
// in FkTable, Fields is customer_id and ForeignFields is id. A null FkTable asks for a primary key
// on PkTable's selected rows instead. The results go back through LinkName, PkFields, FkFields and
// Created.
void TfmVisualDD::WorkAreaConstraint(QObject *, QString &LinkName, TvQDTable *PkTable, TvQDTable *FkTable,
                                     QString &PkFields, QString &FkFields, bool &Created)
{
    TMyDatabase *database = GetDatabase();
    if (!database || !PkTable)
        return;
    // The engine check applies only when there is a second table; a primary key does not depend on
    // it.
    if (FkTable && (!IsInnoDBTable(PkTable->Name()) || !IsInnoDBTable(FkTable->Name()))) {
        ShowInfoBox(msg("sFKSupportedByInnoDB", "Foreign keys are supported by InnoDB table type only!"));
        return;
    }
    const QStringList l1 = SelectedColumns(FkTable);
    const QStringList l2 = SelectedColumns(PkTable);
    const QString tableName = PkTable->Name();
    // The box shows the server's state afterwards, whether the dialog made the key or not.
    const auto refresh = [this, PkTable, tableName] {
        if (WorkArea->FindBySerial(PkTable->Serial()))
            PkTable->Refresh();
        ScheduleExplorerSync(tableName, otTable, CHANGE_FOREIGN_KEYS);
    };
    // The failing path refreshes as well, and the exception then goes on to the caller.
    try {
        if (FkTable) {
            if (TableEditorOpeners().AddForeignKeyWithParams) {
                TForeignKeyParams params;
                params.Fields = CommaText(l2);
                params.DatabaseName = database->GetName();
                params.ForeignTable = FkTable->Name();
                params.ForeignFields = CommaText(l1);
                params.OnDelete = myraRestrict;
                params.OnUpdate = myraRestrict;
                // A copy, so a cancelled dialog leaves LinkName as it was. After a success the
                // field lists are read back from params, not from the selection.
                QString keyName = LinkName;
                Created = TableEditorOpeners().AddForeignKeyWithParams(tableName, database, keyName, params);
                if (Created) {
                    LinkName = keyName;
                    PkFields = params.Fields;
                    FkFields = params.ForeignFields;
                }
            }
        } else if (TableEditorOpeners().AddIndexWithParams) {
            // Without a second table FkFields stays untouched; the name and PkFields are filled in
            // once the index has been made.
            TIndexParams params;
            params.TableName = tableName;
            params.Fields = CommaText(l2);
            params.Primary = true;
            params.Fulltext = false;
            params.Unique = false;
            QString indexName = LinkName;
            Created = TableEditorOpeners().AddIndexWithParams(indexName, database, params);
            if (Created) {
                LinkName = indexName;
                PkFields = params.Fields;
            }
        }
    } catch (...) {
        refresh();
        throw;
    }
    refresh();
}

// Allowed is false from the start, so a declined question or, for a table, an exception from
// Commit() keeps the object in the diagram.
void TfmVisualDD::WorkAreaDropObject(QObject *, TvQDFloatObject *Obj, bool &Allowed)
{
    Allowed = false;
    TMyDatabase *database = GetDatabase();
    if (!database || !Obj)
        return;
    if (!ConfirmDestructive(DropQuestion(Obj, database)))
        return;
    if (auto *box = dynamic_cast<TvQDTable *>(Obj)) {
        TMyTable *table = database->FindTable(box->Name(), false);
        if (!table) {
            // A table the database no longer knows only leaves the diagram.
            Allowed = true;
            return;
        }
        // DeleteItem() changes the model and Commit() carries the change to the server; Allowed
        // turns true only after both.
        database->Tables()->DeleteItem(table->Index(), true);
        // A refusal (another table refers to this one) keeps the box; the model reloads itself.
        database->Commit();
        Allowed = true;
        NotifyTablesDropped();
        return;
    }
    auto *link = dynamic_cast<TvQDLink *>(Obj);
    if (!link || !database->SupportsDropForeignKey())
        return;
    // A link without a FromTable may leave the diagram with no change to the database.
    Allowed = true;
    TvQDTable *first = link->FromTable;
    if (!first)
        return;
    const QString tableName = first->Name();
    // The box is found again by its serial after Commit(), because it may have left the diagram by
    // then; in that case nothing is reloaded.
    const quint64 serial = first->Serial();
    if (TMyTable *table = database->FindTable(tableName, false)) {
        // The keys are loaded first, so the name is looked up in the current list. A key that is
        // no longer there needs no drop, and the box is reloaded all the same.
        table->LoadForeignKeys();
        if (TMyForeignKey *key = table->ForeignKeys()->FindByName(link->Name())) {
            table->ForeignKeys()->DeleteItem(key->Index(), true);
            table->Commit();
        }
    }
    if (auto *box = dynamic_cast<TvQDTable *>(WorkArea->FindBySerial(serial)))
        WorkArea->PostReloadTable(box);
    ScheduleExplorerSync(tableName, otTable, CHANGE_FOREIGN_KEYS);
}

// One question covers the whole list and one Commit() carries the drops. After a success Allowed
// leaves the removal of the boxes to the caller; after a failure it is false, and the boxes of
// tables that did go are closed here.
void TfmVisualDD::WorkAreaDropObjectList(QObject *, const QList<TvQDPlotObject *> &List, bool &Allowed)
{
    Allowed = false;
    if (List.isEmpty())
        return;
    TMyDatabase *database = GetDatabase();
    QStringList names;
    for (TvQDPlotObject *box : List)
        if (auto *table = dynamic_cast<TvQDTable *>(box))
            names << QuoteName(table->Name(), database);
    Allowed = ConfirmDestructive(msg("sSureDropSelectedObjs", "Are you sure you want to drop selected objects?")
                                 + LinesShown(names));
    if (!Allowed || !database)
        return;
    // Boxes whose table the database does not know are left out of the drop. Allowed stays true
    // for them, even when nothing else is in the list.
    QList<TvQDTable *> known;
    for (TvQDPlotObject *box : List)
        if (auto *table = dynamic_cast<TvQDTable *>(box); table && database->FindTable(table->Name(), false))
            known << table;
    if (known.isEmpty())
        return;
    // Referencing tables go first, so the server can drop a parent selected before its child.
    const QList<TvQDTable *> ordered = DropOrder(known, WorkArea);
    // Each table is looked up again by name just before its delete, so the index is right even if
    // earlier deletes have moved it.
    for (TvQDTable *box : ordered)
        if (TMyTable *table = database->FindTable(box->Name(), false))
            database->Tables()->DeleteItem(table->Index(), true);
    try {
        database->Commit();
    } catch (...) {
        // A script refused part way: the tables it dropped leave the diagram, the others stay.
        Allowed = false;
        // The names are loaded again so that FindTable() below answers from what the server still
        // has, not from the deletes made in the model.
        database->Tables()->LoadNames();
        for (TvQDTable *box : ordered)
            if (!database->FindTable(box->Name(), false))
                WorkArea->PostCloseObject(box);
        NotifyTablesDropped();
        throw;
    }
    NotifyTablesDropped();
}

void TfmVisualDD::WorkAreaEditObject(QObject *, TvQDFloatObject *Obj)
{
    TMyDatabase *database = GetDatabase();
    if (!database || !Obj)
        return;
    if (auto *box = dynamic_cast<TvQDTable *>(Obj)) {
        if (!ShellOpeners().OpenTableEditor)
            return;
        ShellOpeners().OpenTableEditor(box->Name(), database);
        // The editor is taken to be the window active right after the opener ran: the active child
        // window in MDI style, otherwise the application's active window. If that is this designer
        // itself, the box is given none.
        QWidget *editor = nullptr;
        if (AppSettings().GetMDIStyle() && MainFormHost() && MainFormHost()->MdiArea()) {
            if (QMdiSubWindow *sub = MainFormHost()->MdiArea()->activeSubWindow())
                editor = sub->widget();
        } else {
            editor = QApplication::activeWindow();
        }
        if (editor && editor != this)
            box->SetEditorWindow(editor);
        return;
    }
    auto *link = dynamic_cast<TvQDLink *>(Obj);
    if (!link || !link->FromTable || !TableEditorOpeners().EditForeignKey)
        return;
    TvQDTable *first = link->FromTable;
    // The serial is kept because the diagram may change while the dialog is open; if the box is
    // gone by then, nothing is reloaded.
    const quint64 serial = first->Serial();
    if (TableEditorOpeners().EditForeignKey(first->Name(), database, link->Name(), !database->SupportsDropForeignKey()))
        if (auto *box = dynamic_cast<TvQDTable *>(WorkArea->FindBySerial(serial)))
            WorkArea->PostReloadTable(box);
}

// CHANGE_OBJECT renews the table list and the table's box, CHANGE_DROPPED the list alone, and
// other kinds, such as CHANGE_FIELDS, the box alone. A table with no box in the diagram needs no
// refresh there.
void TfmVisualDD::ObjectChanged(const QString &Name, int TypeCode, int ChangeKind)
{
    TfmDBDepend::ObjectChanged(Name, TypeCode, ChangeKind);
    if (TypeCode != otTable || !GetDatabase())
        return;
    if (ChangeKind == CHANGE_OBJECT || ChangeKind == CHANGE_DROPPED)
        RefreshTableList();
    if (ChangeKind == CHANGE_DROPPED)
        return;
    // Columns, key marks and the links the table's own keys draw are read afresh.
    if (TvQDTable *box = WorkArea->FindTable(Name))
        box->Refresh();
}

namespace {

// The table box of a field list the user may change, or nullptr.
TvQDTable *EditableTableOf(TvQDListPlotObject *Obj, TvQDList *List)
{
    // A null Obj or List ends here too, since dynamic_cast turns null into null and IsReadOnly()
    // is reached only with a real list.
    auto *box = dynamic_cast<TvQDTable *>(Obj);
    if (!box || !dynamic_cast<TvQDFieldsList *>(List) || List->IsReadOnly())
        return nullptr;
    return box;
}

} // namespace

void TfmVisualDD::WorkAreaAddItem(QObject *, TvQDListPlotObject *Obj, TvQDList *List, bool &NeedRefresh)
{
    TvQDTable *box = EditableTableOf(Obj, List);
    TMyDatabase *database = GetDatabase();
    if (!box || !database || !TableEditorOpeners().AddTableField)
        return;
    // After the early return above NeedRefresh keeps the caller's value; from here it is the
    // dialog's answer, and a cancelled dialog sends nothing to the explorer.
    NeedRefresh = TableEditorOpeners().AddTableField(box->Name(), database, -1);
    if (NeedRefresh)
        ScheduleExplorerSync(box->Name(), otTable, CHANGE_FIELDS);
}

void TfmVisualDD::WorkAreaEditItem(QObject *, TvQDListPlotObject *Obj, TvQDList *List, bool &NeedRefresh)
{
    TvQDTable *box = EditableTableOf(Obj, List);
    TMyDatabase *database = GetDatabase();
    if (!box || !database || !TableEditorOpeners().EditTableField)
        return;
    // The focused row is edited, however many rows are selected, since the dialog takes a single
    // column.
    auto *row = dynamic_cast<TvQDField *>(List->FocusedItem());
    if (!row)
        return;
    NeedRefresh = TableEditorOpeners().EditTableField(box->Name(), row->Name(), database);
    if (NeedRefresh)
        ScheduleExplorerSync(box->Name(), otTable, CHANGE_FIELDS);
}

void TfmVisualDD::WorkAreaDropItem(QObject *, TvQDListPlotObject *Obj, TvQDList *List, bool &NeedRefresh)
{
    TvQDTable *box = EditableTableOf(Obj, List);
    if (!box)
        return;
    const QStringList columns = SelectedColumns(box);
    if (columns.isEmpty())
        return;
    // The answer stays false until the commit has gone through, so a declined question or an
    // unknown table leads to no refresh.
    NeedRefresh = false;
    TMyDatabase *database = GetDatabase();
    QStringList names;
    for (const QString &name : columns)
        names << QuoteName(box->Name(), database) + QLatin1Char('.') + QuoteName(name, database);
    if (!ConfirmDestructive(msg("sSureDropSelectedFields", "Are you sure you want to drop selected fields?")
                            + LinesShown(names)))
        return;
    if (!database)
        return;
    TMyTable *table = database->FindTable(box->Name(), true);
    if (!table)
        return;
    // The index is read just before each delete, because earlier deletes may shift it. A column
    // the table no longer has is skipped.
    for (const QString &name : columns)
        if (TMyField *field = table->FindField(name))
            table->Fields()->DeleteItem(field->Index(), true);
    // One ALTER TABLE drops them all; a refusal drops none and leaves the box as it was.
    table->Commit();
    NeedRefresh = true;
    ScheduleExplorerSync(box->Name(), otTable, CHANGE_FIELDS);
}
