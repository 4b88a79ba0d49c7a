/*
 * Runs the dialog that adds, edits or shows a foreign key and writes the result to the server.
 * Setting the database and the table name fills the column lists, the table list and the two rule
 * lists; a prepare method then picks the mode and selects values from those filled lists, so it
 * must come after them. On OK the close query passes control to apply, which copies the controls
 * into the schema model, sees to the indexes on both tables and commits. The free functions at the
 * end wrap that sequence and are handed to the table editor as callbacks.
 */
#include "editors/AddForeignKeyF.h"

#include "editors/TableEditorOpeners.h"
#include "kit/MyDualList.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/classes/Application.h"
#include "platform/classes/Classes.h"
#include "shell/CommonFuncs.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OkCancelFr.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr int kHelpContext = 920;

using localized::msg;

QString Quoted(const QString &Name)
{
    return QLatin1Char('\'') + Name + QLatin1Char('\'');
}

TMyDualList *MakeDualList(QWidget *Parent, const char *Name)
{
    auto *list = new TMyDualList(Parent);
    list->setObjectName(QLatin1String(Name));
    list->SetCenterAlign(true);
    // The image module may not exist yet; the list then works without icons.
    if (dmImages)
        list->SetImages(dmImages->ImageList);
    list->SetVisibleBtns({btAddSelected, btRemoveSelected});
    list->SetLeftCaption(QStringLiteral("Available Fields"));
    list->SetRightCaption(QStringLiteral("Selected Fields"));
    return list;
}

// The parent widget owns the label, so callers keep a plain pointer and delete nothing. The same
// holds for the lists made below.
QLabel *MakeLabel(QWidget *Parent, const char *Name, const QString &Caption, int Left, int Top, int Width)
{
    auto *label = new QLabel(Caption, Parent);
    label->setObjectName(QLatin1String(Name));
    label->setGeometry(Left, Top, Width, 16);
    return label;
}

QComboBox *MakeList(QWidget *Parent, const char *Name, int Left, int Top, int Width)
{
    auto *list = new QComboBox(Parent);
    list->setObjectName(QLatin1String(Name));
    list->setGeometry(Left, Top, Width, 22);
    // Without free text, currentText is either one of the listed entries or empty, which the
    // readers of these lists count on.
    list->setEditable(false);
    return list;
}

// A table's columns into the available side of List, read from the server.
void FillColumns(TMyDualList *List, TMyDatabase *Database, const QString &TableName)
{
    // Clearing comes before the checks, so a missing database, a blank name or an unknown table
    // leaves an empty list, not the columns of the table shown before.
    List->Clear();
    if (!Database || TableName.trimmed().isEmpty() || !Database->FindTable(TableName, false))
        return;
    TMyFields *fields = Database->GetTableFields(TableName, true);
    if (!fields)
        return;
    List->BeginUpdate();
    // Each node carries its column's position in the table, 0 for the first one, beside the name
    // that is shown.
    for (int i = 0; i < fields->Count(); ++i)
        TMyDualList::SetNodeData(List->AddLeftItem(fields->GetItem(i)->GetName(), ObjectImage::Field), i);
    List->EndUpdate();
}

// Reads the selected side from top to bottom. That order matters: a foreign key pairs columns by
// position, so (a, b) against (x, y) ties a to x and b to y.
QStringList RightCaptions(const TMyDualList *List)
{
    QStringList out;
    const QTreeWidget *right = List->RightList();
    for (int i = 0; i < right->topLevelItemCount(); ++i)
        out << right->topLevelItem(i)->text(0);
    return out;
}

QStringList Names(const TStrings &List)
{
    QStringList out;
    for (int i = 0; i < List.Count(); ++i)
        out << List.Strings(i);
    return out;
}

} // namespace

// Offers the actions in the fixed order of the loop, whatever the server's set holds: with cascade
// and restrict on offer, restrict is entry 0 and is preselected. With none on offer the index is
// -1 and the current text is empty, which apply later turns into RESTRICT.
void FillReferenceRules(QComboBox *List, int Rule, const IMyDatabaseTraits *Database)
{
    List->clear();
    const TMyReferenceActions offered = SupportedReferenceActions(Rule, Database);
    List->setEnabled(!offered.isEmpty());
    for (TMyReferenceAction action : {myraRestrict, myraNoAction, myraCascade, myraSetNull, myraSetDefault})
        if (offered.contains(action))
            List->addItem(ReferenceActionName(action));
    List->setCurrentIndex(List->count() > 0 ? 0 : -1);
}

// A null table or an empty column list gives nullptr without a question, so callers can pass the
// result of a table lookup directly. Errors of the first load are not caught here and reach the
// caller; only a failed creation is swallowed.
TMyIndex *EnsureKeyIndex(TMyTable *Table, const QStringList &Columns)
{
    if (!Table || Columns.isEmpty())
        return nullptr;
    TMyIndices *indices = Table->Indices();
    indices->Load();
    // The server uses any index whose first columns are the key's.
    const TStringList wanted(Columns);
    // For the columns (a, b) an index over (a, b, c) will do, but one over (b, a) will not, and
    // the user is then asked about a new one.
    if (TMyIndex *index = indices->FindBeginningWith(&wanted))
        return index;
    if (!ConfirmYesNo(FormatMessage(
            msg("sTableFieldsNotKey", "Selected fields of the `%s` table are not key fields. Create new key?"),
            {Table->GetName()})))
        return nullptr;
    TMyIndex *index = indices->Add();
    // The parts are added in key order, since an index in another order would not begin with the
    // key's columns.
    for (const QString &column : Columns)
        index->Parts()->Add()->SetFieldName(column);
    try {
        index->Commit();
    } catch (const std::exception &) {
        // The key's commit then reports the missing index; the failed item goes with a reload.
        try {
            indices->Load();
        } catch (const std::exception &) {
        }
        return nullptr;
    }
    return index;
}

// Accepts the result of EnsureKeyIndex as it is: a null index, as after a declined question, does
// nothing. Primary, unique, full-text and spatial indexes are left alone.
void KeepKeyIndex(TMyTable *Table, TMyIndex *Index, const TMyForeignKey *Key)
{
    if (!Table || !Index || Index->IsPrimaryKey() || Index->Unique() || Index->FullText() || Index->Spatial())
        return;
    QStringList columns;
    for (int i = 0; i < Index->Parts()->Count(); ++i) {
        const TMyIndexPart *part = Index->Parts()->GetItem(i);
        // A part with a length covers only the start of its column, so the index is not a plain
        // one over whole columns and is left as it is.
        if (part->SubPart() > 0)
            return;
        columns << part->FieldName();
    }
    // All columns of the index are compared, not just the leading ones: an index over (a, b) is
    // not declared again because of another key on (a) alone.
    if (!Table->ForeignKeys()->FindByFields(columns, Key))
        return;
    // One statement drops and adds it (a key needs it meanwhile); the name and columns stay.
    Index->Parts()->SetRearranged(true);
    Index->Commit();
}

TfmAddForeignKey::TfmAddForeignKey(QWidget *Owner) : TfmDialog(Owner)
{
    setObjectName(QStringLiteral("fmAddForeignKey"));
    setWindowTitle(QStringLiteral("Add Foreign Key"));
    // The controls are placed by fixed coordinates, so the size is fixed too. The first column
    // list ends at 26 + 130 = 156, above the table row at 164; the second ends at 212 + 130 = 342,
    // above the rules at 352.
    setFixedSize(440, 420);

    laFields = MakeLabel(this, "laFields", QStringLiteral("Field Names"), 8, 8, 200);
    dlFields = MakeDualList(this, "dlFields");
    dlFields->setGeometry(8, 26, 424, 130);
    laForeignTable = MakeLabel(this, "laForeignTable", QStringLiteral("Foreign Table Name"), 8, 167, 120);
    cbForeignTable = MakeList(this, "cbForeignTable", 132, 164, 200);
    laForeignTable->setBuddy(cbForeignTable);
    laRefFields = MakeLabel(this, "laRefFields", QStringLiteral("Foreign Field Names"), 8, 194, 200);
    dlForeignFields = MakeDualList(this, "dlForeignFields");
    dlForeignFields->setGeometry(8, 212, 424, 130);
    laDeleteRule = MakeLabel(this, "laDeleteRule", QStringLiteral("On Delete Rule"), 8, 355, 90);
    cbDeleteRule = MakeList(this, "cbDeleteRule", 100, 352, 110);
    laDeleteRule->setBuddy(cbDeleteRule);
    laUpdateRule = MakeLabel(this, "laUpdateRule", QStringLiteral("On Update Rule"), 224, 355, 90);
    cbUpdateRule = MakeList(this, "cbUpdateRule", 318, 352, 110);
    laUpdateRule->setBuddy(cbUpdateRule);

    frmOkCancel = new TOkCancelFrame(this);
    frmOkCancel->setObjectName(QStringLiteral("frmOkCancel"));
    frmOkCancel->move(186, 388);

    // Connected last, when dlForeignFields exists, because the handler fills that list.
    connect(cbForeignTable, &QComboBox::currentIndexChanged, this, &TfmAddForeignKey::cbForeignTableChange);
}

TfmAddForeignKey::~TfmAddForeignKey() = default;

void TfmAddForeignKey::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

// ---- database, table and lists ----

void TfmAddForeignKey::SetDatabase(TMyDatabase *Value)
{
    // Setting the same database again returns early and so keeps the columns and rules already
    // chosen.
    if (Value == m_database)
        return;
    m_database = Value;
    fillOwnFields();
    fillForeignTables();
    FillReferenceRules(cbDeleteRule, 0, m_database);
    FillReferenceRules(cbUpdateRule, 1, m_database);
}

// A new name refills the table list as well, which puts the referenced table back to the first
// entry. Set it before choosing any values.
void TfmAddForeignKey::SetTableName(const QString &Value)
{
    if (Value == m_tableName)
        return;
    m_tableName = Value;
    fillOwnFields();
    fillForeignTables();
}

void TfmAddForeignKey::fillOwnFields()
{
    FillColumns(dlFields, m_database, m_tableName);
}

void TfmAddForeignKey::fillForeignTables()
{
    {
        // Clearing and refilling would each fire the change signal and read columns from the
        // server for a passing selection. With signals blocked, the single call below does it
        // once, and also empties the column list when there are no tables.
        const QSignalBlocker detached(cbForeignTable);
        cbForeignTable->clear();
        if (m_database) {
            TStringList names;
            m_database->GetTableNames(&names, true);
            cbForeignTable->addItems(Names(names));
        }
        cbForeignTable->setCurrentIndex(cbForeignTable->count() > 0 ? 0 : -1);
    }
    cbForeignTableChange();
}

void TfmAddForeignKey::cbForeignTableChange()
{
    // With no table selected an empty name is passed, which FillColumns answers with an empty
    // list.
    FillColumns(dlForeignFields, m_database, cbForeignTable->currentIndex() < 0 ? QString() : cbForeignTable->currentText());
}

// An action missing from the list selects the first entry; an empty list keeps its index of -1.
void TfmAddForeignKey::selectRule(QComboBox *List, TMyReferenceAction Action)
{
    if (List->count() == 0)
        return;
    const int at = List->findText(ReferenceActionName(Action));
    List->setCurrentIndex(at < 0 ? 0 : at);
}

void TfmAddForeignKey::moveToSelected(TMyDualList *List, const QStringList &Names)
{
    List->BeginUpdate();
    for (const QString &name : Names)
        List->AddItemByText(name);
    List->EndUpdate();
}

QStringList TfmAddForeignKey::SelectedFields() const
{
    return RightCaptions(dlFields);
}

QStringList TfmAddForeignKey::SelectedForeignFields() const
{
    return RightCaptions(dlForeignFields);
}

// ---- modes ----

bool TfmAddForeignKey::PrepareAdd()
{
    m_mode = TMode::Add;
    KeepOwnCaption();
    setWindowTitle(FormatMessage(msg("sAddForeignKeyFor", "Add Foreign Key For %s"), {Quoted(m_tableName)}));
    return true;
}

// Works on lists that are already filled, so the database and table name must be set first. A
// blank key name is refused at once for editing, while in view mode it goes on to the lookup. On
// False the caller does not show the dialog.
bool TfmAddForeignKey::PrepareEdit(const QString &KeyName, bool ViewOnly)
{
    if (!m_database || m_tableName.trimmed().isEmpty() || (KeyName.trimmed().isEmpty() && !ViewOnly))
        return false;
    m_keyName = KeyName;
    TMyTable *table = m_database->FindTable(m_tableName, false);
    if (!table)
        return false;
    TMyForeignKeys *keys = table->ForeignKeys();
    keys->Load();
    const int at = keys->IndexOfName(KeyName);
    if (at < 0 || at >= keys->Count())
        return false;
    const TMyForeignKey *key = keys->GetItem(at);
    m_mode = ViewOnly ? TMode::View : TMode::Edit;
    KeepOwnCaption();
    setWindowTitle(FormatMessage(ViewOnly ? msg("sViewForeignKeyFor", "View Foreign Key %s For %s")
                                          : msg("sEditForeignKeyFor", "Edit Foreign Key %s For %s"),
                                 {Quoted(KeyName), Quoted(m_tableName)}));
    // View mode leaves only Cancel usable, and FormCloseQuery skips the commit for that mode as
    // well.
    frmOkCancel->buOK->setEnabled(m_mode == TMode::Edit);
    const int table_at = cbForeignTable->findText(key->ReferenceTable());
    if (table_at < 0)
        return false;
    // The order counts: changing the table fires cbForeignTableChange, which loads the referenced
    // columns that the second move below selects from. If the table was already current no signal
    // comes, but its columns were loaded when the table list was filled.
    cbForeignTable->setCurrentIndex(table_at);
    moveToSelected(dlFields, Names(key->Fields()));
    moveToSelected(dlForeignFields, Names(key->ReferenceFields()));
    selectRule(cbDeleteRule, key->OnDelete());
    selectRule(cbUpdateRule, key->OnUpdate());
    return true;
}

// Switches to add mode first, as a preset key is still a new one. It fails when the preset table
// is not among the listed ones.
bool TfmAddForeignKey::PrepareParams(const TForeignKeyParams &Params)
{
    PrepareAdd();
    if (!m_database || m_tableName.trimmed().isEmpty())
        return false;
    const int at = cbForeignTable->findText(Params.ForeignTable);
    if (at < 0)
        return false;
    cbForeignTable->setCurrentIndex(at);
    // The designer writes the names as comma text: a name with a blank or comma comes quoted.
    const auto split = [](const QString &List) {
        QStringList out;
        // Empty pieces are dropped, so "a,,b" selects just a and b.
        for (const QString &name : TStrings::SplitCommaText(List))
            if (!name.isEmpty())
                out << name;
        return out;
    };
    moveToSelected(dlFields, split(Params.Fields));
    moveToSelected(dlForeignFields, split(Params.ForeignFields));
    selectRule(cbDeleteRule, Params.OnDelete);
    selectRule(cbUpdateRule, Params.OnUpdate);
    return true;
}

void TfmAddForeignKey::ReadParams(TForeignKeyParams &Params) const
{
    Params.Fields = SelectedFields().join(QStringLiteral(", "));
    Params.DatabaseName = m_database ? m_database->GetName() : QString();
    Params.ForeignTable = cbForeignTable->currentIndex() < 0 ? QString() : cbForeignTable->currentText();
    Params.ForeignFields = SelectedForeignFields().join(QStringLiteral(", "));
    Params.OnDelete = ReferenceActionFromName(cbDeleteRule->currentText());
    Params.OnUpdate = ReferenceActionFromName(cbUpdateRule->currentText());
}

// ---- OK ----

void TfmAddForeignKey::FormCloseQuery(bool &CanClose)
{
    // The base class decides first, and its refusal stands. Cancel and view mode then close
    // without touching the model.
    TfmDialog::FormCloseQuery(CanClose);
    if (!CanClose || ModalResult() != mrOk || m_mode == TMode::View)
        return;
    CanClose = apply();
}

bool TfmAddForeignKey::apply()
{
    if (!m_database || m_tableName.trimmed().isEmpty())
        return true;
    TMyTable *table = m_database->FindTable(m_tableName, false);
    if (!table)
        return true;
    TMyForeignKeys *keys = table->ForeignKeys();
    try {
        keys->Load();
        // The keys are loaded before Add, because a reload afterwards would discard the
        // uncommitted item. Edit mode looks the key up under the name it had when the dialog was
        // prepared.
        TMyForeignKey *key = m_mode == TMode::Add ? keys->Add() : keys->FindByName(m_keyName);
        if (!key)
            return true;
        const QString foreignTable = cbForeignTable->currentIndex() < 0 ? QString() : cbForeignTable->currentText();
        key->SetFields(SelectedFields());
        // The referenced tables are listed from the dialog's own database, so that is the one
        // named here.
        key->SetReferenceDatabase(m_database->GetName());
        key->SetReferenceTable(foreignTable);
        key->SetReferenceFields(SelectedForeignFields());
        // No rule chosen (the server has none to offer) means RESTRICT.
        key->SetOnDelete(ReferenceActionFromName(cbDeleteRule->currentText()));
        key->SetOnUpdate(ReferenceActionFromName(cbUpdateRule->currentText()));
        // Both indexes are handled before the key's commit, as the storage engine needs them by
        // then. The key is passed along so that it does not count as another key using the same
        // columns. A declined question does not stop the commit; the server then has the last
        // word.
        KeepKeyIndex(table, EnsureKeyIndex(table, SelectedFields()), key);
        EnsureKeyIndex(m_database->FindTable(foreignTable.trimmed(), false), SelectedForeignFields());
        key->Commit();
    } catch (const std::exception &e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
        // The keys as the server has them; the dialog keeps the chosen columns.
        try {
            keys->Load();
        } catch (const std::exception &) {
        }
        // False keeps the dialog open. Another OK starts over with a load and, in add mode, a
        // fresh key, so the failed one is not committed twice.
        return false;
    }
    return true;
}

// ---- entries ----

namespace {

// Takes the preparation as a callable so that adding and editing share one sequence. The dialog is
// shown only if the preparation succeeds, and is destroyed on return in either case.
template <class Prepare>
bool RunForeignKeyDialog(const QString &TableName, TMyDatabase *Database, Prepare prepare)
{
    std::unique_ptr<TfmAddForeignKey> form(CreateForm<TfmAddForeignKey>());
    form->SetDatabase(Database);
    form->SetTableName(TableName);
    return prepare(form.get()) && form->ShowModal() == mrOk;
}

} // namespace

bool AddForeignKey(const QString &TableName, TMyDatabase *Database)
{
    return RunForeignKeyDialog(TableName, Database, [](TfmAddForeignKey *form) { return form->PrepareAdd(); });
}

bool EditForeignKey(const QString &TableName, TMyDatabase *Database, const QString &KeyName, bool ViewOnly)
{
    return RunForeignKeyDialog(TableName, Database,
                               [&](TfmAddForeignKey *form) { return form->PrepareEdit(KeyName, ViewOnly); });
}

// Does not use RunForeignKeyDialog, because the form must outlive ShowModal for its controls to be
// read. Params stays unchanged unless the user confirms.
bool AddForeignKeyWithParams(const QString &TableName, TMyDatabase *Database, QString &KeyName,
                             TForeignKeyParams &Params)
{
    Q_UNUSED(KeyName)
    std::unique_ptr<TfmAddForeignKey> form(CreateForm<TfmAddForeignKey>());
    form->SetDatabase(Database);
    form->SetTableName(TableName);
    if (!form->PrepareParams(Params) || form->ShowModal() != mrOk)
        return false;
    form->ReadParams(Params);
    return true;
}

// Call this before the table editor uses these openers. The lambdas capture nothing, so they
// depend on no object's lifetime.
void InstallForeignKeyDialog()
{
    TableEditorOpeners().AddForeignKey = [](const QString &TableName, TMyDatabase *Database) {
        return AddForeignKey(TableName, Database);
    };
    TableEditorOpeners().EditForeignKey = [](const QString &TableName, TMyDatabase *Database, const QString &KeyName,
                                             bool ViewOnly) { return EditForeignKey(TableName, Database, KeyName, ViewOnly); };
    TableEditorOpeners().AddForeignKeyWithParams = [](const QString &TableName, TMyDatabase *Database, QString &KeyName,
                                                      TForeignKeyParams &Params) {
        return AddForeignKeyWithParams(TableName, Database, KeyName, Params);
    };
}
