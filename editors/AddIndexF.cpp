/*
 * Collects an index's name, columns, prefix lengths and kind in a modal dialog and commits them
 * through the schema model. An entry function goes through RunIndexDialog, which sets the
 * database, runs one Prepare method and shows the form; OK leads to FormCloseQuery and from there
 * to apply. The column chooser's callbacks maintain Parts, and apply writes Parts rather than
 * reading the list. Automatic and typed names share one edit box, with TypedName holding the name
 * to fall back on. SetDatabase must come before a Prepare method, which looks up indices in that
 * database.
 */
#include "editors/AddIndexF.h"

#include "editors/FieldsAddFr.h"
#include "editors/TableEditorOpeners.h"
#include "editors/ServiceExpertF.h"
#include "kit/MyDualList.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/classes/Application.h"
#include "platform/classes/Classes.h"
#include "shell/CommonFuncs.h"
#include "shell/InspF.h"
#include "shell/LocalizedMessage.h"
#include "shell/OkCancelFr.h"
#include "shell/ShellOpeners.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

constexpr int kHelpContext = 250;
// The server's limit for an identifier.
constexpr int kNameLength = 64;

using localized::msg;

QString ErrorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Column types that take a prefix length in an index.
bool TakesPrefix(TMyFieldType Type)
{
    // The range test rests on the order of TMyFieldType: whatever is declared from myftTinyBlob to
    // myftLongText counts, so a type inserted between them would get the length box too.
    return Type == myftChar || Type == myftVarChar || (Type >= myftTinyBlob && Type <= myftLongText);
}

void SetBold(QLabel *Label, bool Bold)
{
    QFont font = Label->font();
    // Runs on each focus move in the application, so an unchanged weight returns before setFont
    // makes the label lay out and paint again.
    if (font.bold() == Bold)
        return;
    font.setBold(Bold);
    Label->setFont(font);
}

bool IsInside(const QWidget *Widget, const QWidget *Container)
{
    // isAncestorOf is false for the widget itself, hence the separate comparison. A null on either
    // side gives false.
    return Widget && Container && (Widget == Container || Container->isAncestorOf(Widget));
}

} // namespace

TfmAddIndex::TfmAddIndex(QWidget *Owner) : TfmDialog(Owner)
{
    setObjectName(QStringLiteral("fmAddIndex"));
    setWindowTitle(QStringLiteral("Add Index"));
    setFixedSize(430, 340);

    laIndexName = new QLabel(QStringLiteral("Index Name"), this);
    laIndexName->setObjectName(QStringLiteral("laIndexName"));
    laIndexName->setGeometry(8, 12, 80, 16);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setGeometry(92, 9, 200, 21);
    edName->setMaxLength(kNameLength);
    laIndexName->setBuddy(edName);

    paFields = MakeCaptionBar(this, "paFields", QStringLiteral(" Fields for Index"));
    paFields->setGeometry(8, 38, 414, 18);
    frmIndexFields = new TfrmFieldsAdd(this);
    frmIndexFields->setObjectName(QStringLiteral("frmIndexFields"));
    frmIndexFields->setGeometry(8, 58, 414, 150);

    paOtherProps = MakeCaptionBar(this, "paOtherProps", QStringLiteral(" Other Properties"));
    paOtherProps->setGeometry(8, 214, 414, 18);
    laOrder = new QLabel(QStringLiteral("Order"), this);
    laOrder->setObjectName(QStringLiteral("laOrder"));
    laOrder->setGeometry(8, 243, 50, 16);
    cbOrder = new QComboBox(this);
    cbOrder->setObjectName(QStringLiteral("cbOrder"));
    cbOrder->setGeometry(60, 240, 120, 22);
    cbOrder->addItems({QStringLiteral("Ascending"), QStringLiteral("Not Ordered")});
    cbOrder->setCurrentIndex(0);
    laOrder->setBuddy(cbOrder);
    laLength = new QLabel(QStringLiteral("Length"), this);
    laLength->setObjectName(QStringLiteral("laLength"));
    laLength->setGeometry(200, 243, 50, 16);
    edLength = new QSpinBox(this);
    edLength->setObjectName(QStringLiteral("edLength"));
    edLength->setGeometry(252, 240, 80, 22);
    // Negative input is accepted and made 0, so that a typed minus is not simply swallowed.
    edLength->setRange(-65535, 65535);
    laLength->setBuddy(edLength);
    // No column is current yet; selectIncluded enables the pair once one that takes a prefix is
    // selected.
    laLength->setEnabled(false);
    edLength->setEnabled(false);

    chUnique = new QCheckBox(QStringLiteral("&Unique"), this);
    chUnique->setObjectName(QStringLiteral("chUnique"));
    chUnique->setGeometry(8, 272, 90, 18);
    chFulltext = new QCheckBox(QStringLiteral("&Fulltext"), this);
    chFulltext->setObjectName(QStringLiteral("chFulltext"));
    chFulltext->setGeometry(108, 272, 90, 18);
    chPrimary = new QCheckBox(QStringLiteral("Primary"), this);
    chPrimary->setObjectName(QStringLiteral("chPrimary"));
    chPrimary->setGeometry(208, 272, 90, 18);

    frmOkCancel = new TOkCancelFrame(this);
    frmOkCancel->setObjectName(QStringLiteral("frmOkCancel"));
    frmOkCancel->move(176, 306);

    // Wired before a Prepare method can add columns: includeColumn is where Parts grows, and
    // without it OK would find no columns.
    TMyDualList *list = frmIndexFields->dlFieldsList;
    list->OnAddItem = [this](QObject *, const QString &Item) { includeColumn(Item); };
    list->OnRemoveItem = [this](QObject *, const QString &Item) { excludeColumn(Item); };
    connect(list->RightList(), &QTreeWidget::currentItemChanged, this, [this] { selectIncluded(); });
    connect(edLength, &QSpinBox::valueChanged, this, &TfmAddIndex::lengthChanged);
    // toggled also fires for setChecked, not just for clicks. PrepareParams relies on that;
    // PrepareEdit blocks it.
    connect(chPrimary, &QCheckBox::toggled, this, &TfmAddIndex::chPrimaryClick);
    connect(chUnique, &QCheckBox::toggled, this, &TfmAddIndex::chUniqueClick);
    connect(chFulltext, &QCheckBox::toggled, this, &TfmAddIndex::chFulltextClick);
    // textEdited comes from typing and not from setText, so names the dialog fills in leave
    // NameDirty false and are not mistaken for the user's.
    connect(edName, &QLineEdit::textEdited, this, [this] { NameDirty = true; });
    connect(edName, &QLineEdit::editingFinished, this, [this] {
        if (NameDirty)
            TypedName = edName->text();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *Now) { focusChanged(Now); });
}

TfmAddIndex::~TfmAddIndex()
{
    // Focus moves and lists empty while the controls are destroyed; the handlers must not see
    // them half gone.
    for (QObject *sender : std::initializer_list<QObject *>{qApp, edName, edLength, chPrimary, chUnique, chFulltext,
                                                              frmIndexFields->dlFieldsList->RightList()})
        disconnect(sender, nullptr, this, nullptr);
    // These are plain callbacks, not signal connections, so the disconnect above does not reach
    // them.
    frmIndexFields->dlFieldsList->OnAddItem = nullptr;
    frmIndexFields->dlFieldsList->OnRemoveItem = nullptr;
}

void TfmAddIndex::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

void TfmAddIndex::SetDatabase(TMyDatabase *Value)
{
    m_database = Value;
    frmIndexFields->SetDatabase(Value);
}

// ---- preparing ----

void TfmAddIndex::prepareColumns(const QString &Table)
{
    TableName = Table;
    frmIndexFields->SetTableName(Table);
}

// The name put in the box, passed in or generated, does not go into TypedName. With TypedName
// empty, the first column included therefore still replaces it.
void TfmAddIndex::PrepareAdd(const QString &Table, const QString &IndexName)
{
    IsEdit = false;
    TableName = Table;
    QString name = IndexName;
    if (name.isEmpty() && m_database)
        name = MakeUniqueName(m_database->GetTableIndices(Table, true), QString(), -1);
    edName->setText(name);
    chFulltext->setChecked(false);
    chFulltext->setEnabled(true);
    cbOrder->setCurrentIndex(0);
    edLength->setValue(0);
    KeepOwnCaption();
    setWindowTitle(windowTitle() + QLatin1Char(' ') + msg("sFor", "for") + QLatin1Char(' ') + Table);
    prepareColumns(Table);
}

// False means the index was not found, and RunIndexDialog then never shows the form. TypedName is
// set before the columns are added, because includeColumn would otherwise rename the index after
// its first column.
bool TfmAddIndex::PrepareEdit(const QString &Table, const QString &IndexName)
{
    IsEdit = true;
    TypedName = IndexName;
    KeepOwnCaption();
    setWindowTitle(FormatMessage(msg("sEditIndex", "Edit Index %s..."), {IndexName}));
    prepareColumns(Table);
    TMyIndex *index = m_database ? m_database->FindIndex(Table, IndexName, true) : nullptr;
    if (!index)
        return false;
    // apply looks the index up by OldName, since the user may change the name in the box.
    OldName = index->GetName();
    // Must precede the column loop: includeColumn finds the existing prefix lengths through the
    // index named in this box.
    edName->setText(OldName);
    {
        // The handlers read Parts, which is still empty here; chPrimaryClick would work on a
        // half-filled form. They run once below, when the columns are in.
        const QSignalBlocker primary(chPrimary), unique(chUnique), fulltext(chFulltext);
        chPrimary->setChecked(index->IsPrimaryKey());
        chUnique->setChecked(index->Unique());
        chFulltext->setChecked(index->FullText());
    }
    for (int i = 0; i < index->Parts()->Count(); ++i)
        frmIndexFields->dlFieldsList->AddItemByText(index->Parts()->GetItem(i)->FieldName());
    cbOrder->setCurrentIndex(index->Collation() == icNotSorted ? 1 : 0);
    {
        // Blocked so that showing the first column's length does not make lengthChanged write it
        // into whichever column is current in the list.
        const QSignalBlocker block(edLength);
        edLength->setValue(index->Parts()->Count() > 0 ? index->Parts()->GetItem(0)->SubPart() : 0);
    }
    // Settles the name box and, through chUniqueClick, the full-text box. For an index ix on
    // column a, TypedName is "ix" and Parts is not empty, so "ix" is put back; with no columns the
    // name would be cleared.
    chPrimaryClick();
    // A full-text index keeps the other two kinds off, as a click on it would.
    chFulltextClick();
    return true;
}

void TfmAddIndex::PrepareParams(const QString &IndexName, const TIndexParams &Params)
{
    PrepareAdd(Params.TableName, IndexName);
    TMyDualList *list = frmIndexFields->dlFieldsList;
    list->BeginUpdate();
    // The designer writes the names as comma text: a name with a blank or comma comes quoted.
    for (const QString &name : TStrings::SplitCommaText(Params.Fields))
        if (!name.isEmpty())
            list->AddItemByText(name);
    list->EndUpdate();
    // Each tick runs its handler at once and may disable the boxes still to come, so the enabled
    // state is asked anew each time. With Primary and Fulltext both wanted, ticking Primary
    // disables Fulltext, which is then skipped; with Fulltext and Unique wanted, Fulltext wins.
    if (chPrimary->isEnabled())
        chPrimary->setChecked(Params.Primary);
    if (chFulltext->isEnabled())
        chFulltext->setChecked(Params.Fulltext);
    if (chUnique->isEnabled())
        chUnique->setChecked(Params.Unique);
}

// ---- the kind boxes ----

void TfmAddIndex::chPrimaryClick()
{
    // A MySQL primary key is always named PRIMARY, so the box's text is put aside in TypedName
    // while the tick lasts. With columns present, "ix" becomes "PRIMARY" on ticking and "ix" again
    // on unticking. An empty TypedName gives way to the first column's name, and without columns
    // the box is cleared.
    if (chPrimary->isChecked()) {
        TypedName = edName->text();
        edName->setText(QStringLiteral("PRIMARY"));
    } else {
        edName->setText(TypedName);
        if (Parts.isEmpty())
            edName->clear();
        else if (TypedName.isEmpty())
            edName->setText(Parts.first().Name);
    }
    edName->setEnabled(!chPrimary->isChecked());
    // The full-text rule depends on Primary as well as Unique, so one handler serves both boxes.
    chUniqueClick();
}

void TfmAddIndex::chUniqueClick()
{
    chFulltext->setEnabled(!chUnique->isChecked() && !chPrimary->isChecked());
}

void TfmAddIndex::chFulltextClick()
{
    // The reverse of the rule in chUniqueClick. Disabling a box leaves its tick in place, which is
    // why apply also asks whether it is enabled.
    chUnique->setEnabled(!chFulltext->isChecked());
    chPrimary->setEnabled(!chFulltext->isChecked());
}

// ---- the columns ----

int TfmAddIndex::partIndex(const QString &Name) const
{
    // Compares exactly, case included; -1 when the column is not in Parts.
    for (int i = 0; i < Parts.size(); ++i)
        if (Parts.at(i).Name == Name)
            return i;
    return -1;
}

// While Primary is ticked the box is disabled and holds PRIMARY, which must not be stored as the
// user's name; the enabled test keeps it out.
void TfmAddIndex::syncTypedName()
{
    // A name typed counts as given even when the box has not been left yet: the chooser's
    // buttons do not take the focus.
    if (NameDirty && edName->isEnabled())
        TypedName = edName->text();
}

// Appends, so Parts keeps the order of inclusion, and apply writes the index columns in that
// order.
void TfmAddIndex::includeColumn(const QString &Name)
{
    syncTypedName();
    // An index is named after its first column until the user names it.
    if (!chPrimary->isChecked() && Parts.isEmpty() && TypedName.isEmpty())
        edName->setText(Name);
    // A column that already belongs to the index named in the box takes over its prefix length.
    // Editing an index on title(10) starts title at 10, also after it was removed and added again
    // under the same name; a column new to the index starts at 0, the whole column.
    TPart part{Name, 0};
    if (m_database)
        if (TMyIndex *index = m_database->FindIndex(TableName, edName->text(), false))
            for (int i = 0; i < index->Parts()->Count(); ++i)
                if (index->Parts()->GetItem(i)->FieldName().compare(Name, Qt::CaseInsensitive) == 0)
                    part.Length = index->Parts()->GetItem(i)->SubPart();
    Parts << part;
}

void TfmAddIndex::excludeColumn(const QString &Name)
{
    const int at = partIndex(Name);
    if (at < 0)
        return;
    // Stores a name still being typed before the lines below may overwrite the box.
    syncTypedName();
    if (!chPrimary->isChecked()) {
        // With Parts a, b, removing a shows "b". Removing the last column left goes back to
        // TypedName, which may be empty, and removing a later one leaves the name alone.
        if (Parts.size() > 1 && at == 0)
            edName->setText(Parts.at(1).Name);
        else if (Parts.size() == 1)
            edName->setText(TypedName);
    }
    // Removed last, because the tests above count on the old list: item 1 there is the column
    // about to become first.
    Parts.removeAt(at);
}

// Shows the current column's prefix length. With no current item, or one not in Parts, the box
// shows 0 and is disabled; it is also disabled when the field is not found or its type takes no
// prefix.
void TfmAddIndex::selectIncluded()
{
    QTreeWidgetItem *node = frmIndexFields->dlFieldsList->RightList()->currentItem();
    const int at = node ? partIndex(node->text(0)) : -1;
    bool prefix = false;
    if (at >= 0 && m_database)
        if (TMyField *field = m_database->FindField(TableName, Parts.at(at).Name, false))
            prefix = TakesPrefix(field->FieldType());
    laLength->setEnabled(prefix);
    edLength->setEnabled(prefix);
    // setValue makes the spin box call lengthChanged; the flag marks the value as shown, not
    // entered, so Parts is left alone.
    m_settingLength = true;
    edLength->setValue(at >= 0 ? Parts.at(at).Length : 0);
    m_settingLength = false;
}

void TfmAddIndex::lengthChanged(int Value)
{
    // setValue(0) calls this method again with 0, and that inner call does the storing. Entering
    // -5 thus ends with a length of 0, and the outer call has nothing left to do.
    if (Value < 0) {
        edLength->setValue(0);
        return;
    }
    if (m_settingLength)
        return;
    QTreeWidgetItem *node = frmIndexFields->dlFieldsList->RightList()->currentItem();
    if (const int at = node ? partIndex(node->text(0)) : -1; at >= 0)
        Parts[at].Length = Value;
}

void TfmAddIndex::focusChanged(QWidget *Now)
{
    // Now is null when the application loses the focus; both captions then turn normal.
    SetBold(paFields, IsInside(Now, frmIndexFields));
    SetBold(paOtherProps, Now && (Now == cbOrder || Now == chUnique || Now == chFulltext || Now == chPrimary));
}

// ---- OK ----

void TfmAddIndex::FormCloseQuery(bool &CanClose)
{
    // The base class may refuse first. The checks are for OK alone, so the dialog can be cancelled
    // with an empty name or no columns.
    TfmDialog::FormCloseQuery(CanClose);
    if (!CanClose || ModalResult() != mrOk)
        return;
    if (edName->text().trimmed().isEmpty()) {
        ShowErrorBox(msg("sIndexMustHaveName", "Index must have a Name"));
        CanClose = false;
    } else if (Parts.isEmpty()) {
        ShowErrorBox(msg("sSelectColumn", "You have to add at least one column to the index"));
        CanClose = false;
    } else {
        CanClose = apply();
    }
}

bool TfmAddIndex::apply()
{
    TMyTable *table = m_database ? m_database->FindTable(TableName, false) : nullptr;
    TMyIndices *indices = table ? table->Indices() : nullptr;
    if (!indices)
        return true;
    // Add puts the new item into the table's collection before the server has accepted it, which
    // is why a failed commit reloads the collection.
    TMyIndex *target = IsEdit ? indices->FindByName(OldName) : indices->Add();
    if (!target)
        return true;
    // Taken before the setters below overwrite the old values, and created without an owner, so it
    // stands apart from the collection that is reloaded after a refusal. For a new index it goes
    // unused.
    TItemPtr<TMyIndex> copy(CreateMetaObject<TMyIndex>(nullptr));
    copy->Assign(target);

    target->SetName(edName->text().trimmed());
    // A tick counts only while its box is enabled. The Primary tick itself is not passed on; what
    // reaches the model of it is the name PRIMARY.
    target->SetUnique(chUnique->isChecked() && chUnique->isEnabled());
    target->SetFullText(chFulltext->isChecked() && chFulltext->isEnabled());
    target->SetCollation(cbOrder->currentIndex() == 1 ? icNotSorted : icAscending);
    // Rebuilt from nothing, so that removed columns, a new order and changed lengths all arrive
    // together.
    target->Parts()->Clear();
    for (const TPart &part : std::as_const(Parts)) {
        TMyIndexPart *p = target->Parts()->Add();
        p->SetFieldName(part.Name);
        p->SetCardinality(0);
        p->SetSubPart(part.Length);
    }
    try {
        target->Commit();
    } catch (const std::exception &e) {
        ShowErrorBox(ErrorText(e));
        try {
            // The server's indices again: a refused new index leaves no item behind, and an edit
            // shows whether the old index survived.
            indices->Load();
            // If OldName is missing after the reload, the drop went through and the add was
            // refused. If it is still there, the old index survived and must not be added twice.
            if (IsEdit && !indices->FindByName(OldName))
                restoreOldIndex(copy.get());
        } catch (const std::exception &again) {
            // The reload can fail too, for instance on a lost connection. What the server holds is
            // then unknown, so nothing is restored.
            ShowErrorBox(ErrorText(again));
        }
        // Keeps the dialog open with the user's input, to be corrected and tried again.
        return false;
    }
    if (TfmDBExplorer *explorer = TfmDBExplorer::Instance())
        explorer->RefreshTableSubObjects(TableName, m_database);
    return true;
}

// Reached from apply after it found the table through m_database, so the pointer is not tested
// again. The reload after a failed commit removes the item added here; should that reload throw,
// apply's inner handler shows the error.
void TfmAddIndex::restoreOldIndex(const TMyIndex *Copy)
{
    TMyTable *table = m_database->FindTable(TableName, false);
    if (!table)
        return;
    TMyIndex *index = table->Indices()->Add();
    index->Assign(Copy);
    try {
        index->Commit();
    } catch (const std::exception &e) {
        // The user must know that the table has lost the index.
        table->Indices()->Load();
        ShowErrorBox(FormatMessage(msg("sIndexNotRestored", "The index %s was dropped and could not be created again:\n%s"),
                                   {OldName, ErrorText(e)}));
    }
}

// ---- entries ----

namespace {

// Shows the dialog prepared by Prepare (False: nothing shown); after OK, Done reads it and the
// explorer hears of the table's indices.
template <class Prepare, class Done>
bool RunIndexDialog(TMyDatabase *Database, const QString &TableName, Prepare prepare, Done done)
{
    std::unique_ptr<TfmAddIndex> form(CreateForm<TfmAddIndex>());
    form->SetDatabase(Database);
    // The order matters: when prepare answers false, ShowModal is not called at all.
    if (!prepare(form.get()) || form->ShowModal() != mrOk)
        return false;
    // Runs while the form is still alive, so it can read the controls.
    done(form.get());
    ScheduleExplorerSync(TableName, otTable, CHANGE_INDICES);
    return true;
}

// The Done step for entries that take nothing back from the form.
void Nothing(TfmAddIndex *) {}

} // namespace

bool AddTableIndex(const QString &TableName, const QString &IndexName, TMyDatabase *Database)
{
    return RunIndexDialog(
        Database, TableName,
        [&](TfmAddIndex *form) {
            form->PrepareAdd(TableName, IndexName);
            return true;
        },
        Nothing);
}

bool EditTableIndex(const QString &TableName, const QString &IndexName, TMyDatabase *Database)
{
    return RunIndexDialog(
        Database, TableName, [&](TfmAddIndex *form) { return form->PrepareEdit(TableName, IndexName); }, Nothing);
}

// IndexName is read as the preset and written only after OK; a cancelled dialog leaves it as it
// was.
bool AddIndexWithParams(QString &IndexName, TMyDatabase *Database, const TIndexParams &Params)
{
    return RunIndexDialog(
        Database, Params.TableName,
        [&](TfmAddIndex *form) {
            form->PrepareParams(IndexName, Params);
            return true;
        },
        [&](TfmAddIndex *form) { IndexName = form->edName->text(); });
}

// Fills the opener tables through which the table editor and the shell reach these dialogs; they
// do not lead here until this has run.
void InstallIndexDialog()
{
    TableEditorOpeners().AddTableIndex = [](const QString &TableName, const QString &IndexName, TMyDatabase *Database) {
        return AddTableIndex(TableName, IndexName, Database);
    };
    TableEditorOpeners().EditTableIndex = [](const QString &TableName, const QString &IndexName, TMyDatabase *Database) {
        return EditTableIndex(TableName, IndexName, Database);
    };
    TableEditorOpeners().AddIndexWithParams = [](QString &IndexName, TMyDatabase *Database, const TIndexParams &Params) {
        return AddIndexWithParams(IndexName, Database, Params);
    };
    // The shell's entries run the same dialogs.
    ShellOpeners().AddTableIndex = [](const QString &TableName, const QString &IndexName, TMyDatabase *Database) {
        // The shell's add entry returns nothing, so the answer is dropped; its edit entry passes
        // the answer on.
        AddTableIndex(TableName, IndexName, Database);
    };
    ShellOpeners().EditTableIndex = [](const QString &TableName, const QString &IndexName, TMyDatabase *Database) {
        return EditTableIndex(TableName, IndexName, Database);
    };
}
