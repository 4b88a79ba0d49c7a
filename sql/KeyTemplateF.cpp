/*
 * A dialog that edits a collection of keyboard templates in place: a list of names with an active
 * mark, an editor for the expansion of the current one, and a choice of letter case. Each row
 * carries a pointer to its template, and changes to names, marks and expansions go straight into
 * the collection, so there is nothing to cancel; just the case choice is written after the dialog
 * closes. Moving to another row loads its expansion into the editor, and typing there stores it.
 * The m_loading flag separates changes made by code from those made by the user, and must be set
 * around code that fills the rows or the editor.
 */
#include "sql/KeyTemplateF.h"

#include "kit/SohoInputQuery.h"
#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/OkCancelFr.h"
#include "shell/OptClasses.h"
#include "shell/QFormLocal.h"
#include "sql/MySQLMemo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kHelpContext = 470;
constexpr int kTemplateRole = Qt::UserRole + 1;

QString yesNo(bool Value)
{
    return Value ? QStringLiteral("Y") : QStringLiteral("N");
}

} // namespace

// Works directly on the collection in the application settings, not on a copy, until SetTemplates
// names another one.
TfmKeyTemplate::TfmKeyTemplate(QWidget *Owner) : TfmDialog(Owner), m_templates(&AppSettings().KeyTemplates)
{
    setObjectName(QStringLiteral("fmKeyTemplate"));
    setWindowTitle(QStringLiteral("Keyboard Templates"));
    resize(560, 400);
    // The expansion is SQL, not a text to translate.
    Localizer()->Excluded()->Add(QStringLiteral("smmExpansion"));

    alMain = new TActionList(this, QStringLiteral("alMain"));
    aAddTemplate = alMain->AddAction(QStringLiteral("aAddTemplate"), QStringLiteral("Add Template..."));
    aEditTemplate = alMain->AddAction(QStringLiteral("aEditTemplate"), QStringLiteral("Edit Template..."));
    aDelTemplate = alMain->AddAction(QStringLiteral("aDelTemplate"), QStringLiteral("Delete Template"));
    aExitFromEdit = alMain->AddAction(QStringLiteral("aExitFromEdit"), QString());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *body = new QHBoxLayout;
    layout->addLayout(body, 1);

    tlTemplates = new QTreeWidget(this);
    tlTemplates->setObjectName(QStringLiteral("tlTemplates"));
    tlTemplates->setColumnCount(2);
    tlTemplates->setHeaderLabels({QStringLiteral("Active"), QStringLiteral("Template")});
    tlTemplates->setRootIsDecorated(false);
    tlTemplates->setAllColumnsShowFocus(true);
    tlTemplates->header()->setSectionsClickable(true);
    tlTemplates->header()->setSortIndicatorShown(false);
    tlTemplates->setColumnWidth(colActive, 50);
    tlTemplates->setFixedWidth(200);
    tlTemplates->setContextMenuPolicy(Qt::CustomContextMenu);
    body->addWidget(tlTemplates);

    auto *right = new QVBoxLayout;
    laExpansion = new QLabel(QStringLiteral(" Expansion"), this);
    laExpansion->setObjectName(QStringLiteral("laExpansion"));
    laExpansion->setFrameShape(QFrame::Panel);
    laExpansion->setFrameShadow(QFrame::Raised);
    right->addWidget(laExpansion);
    smmExpansion = new TMySQLMemo(this);
    smmExpansion->setObjectName(QStringLiteral("smmExpansion"));
    smmExpansion->SetWantTabs(true);
    smmExpansion->installEventFilter(this);
    right->addWidget(smmExpansion, 1);

    auto *buttons = new QHBoxLayout;
    buSymbols = new QToolButton(this);
    buSymbols->setObjectName(QStringLiteral("buSymbols"));
    buSymbols->setText(QStringLiteral("&Symbols"));
    buSymbols->setPopupMode(QToolButton::InstantPopup);
    pmSymbols = new QMenu(buSymbols);
    pmSymbols->setObjectName(QStringLiteral("pmSymbols"));
    const std::pair<const char *, const char *> symbols[] = {{"&Backspace", "^"},
                                                             {"&Cursor Position", "|"},
                                                             {"Move to the &left one word", "["},
                                                             {"Move to the &right one word", "]"}};
    for (const auto &[caption, symbol] : symbols) {
        // The lambda outlives the loop and its table, so it keeps its own copy of the text.
        const QString text = QString::fromLatin1(symbol);
        connect(pmSymbols->addAction(QString::fromLatin1(caption)), &QAction::triggered, this,
                [this, text] { insertText(text); });
    }
    buSymbols->setMenu(pmSymbols);
    buttons->addWidget(buSymbols);
    // The first member is the address of the button field, so that the loop can fill buAuthor,
    // buTime and buDate.
    const std::tuple<QPushButton **, const char *, const char *, const char *> macros[] = {
        {&buAuthor, "buAuthor", "A&uthor", "#Author"},
        {&buTime, "buTime", "&Time", "#Time"},
        {&buDate, "buDate", "&Date", "#Date"}};
    for (const auto &[button, name, caption, macro] : macros) {
        *button = new QPushButton(QString::fromLatin1(caption), this);
        (*button)->setObjectName(QLatin1String(name));
        (*button)->setAutoDefault(false);
        const QString text = QString::fromLatin1(macro);
        connect(*button, &QPushButton::clicked, this, [this, text] { insertText(text); });
        buttons->addWidget(*button);
    }
    buttons->addStretch(1);
    right->addLayout(buttons);
    body->addLayout(right, 1);

    auto *bottom = new QHBoxLayout;
    rgCase = new TRadioGroup(this);
    rgCase->setObjectName(QStringLiteral("rgCase"));
    rgCase->setTitle(QStringLiteral(" Case of Templates "));
    // The position in this list is the value kept in TemplateCase, so Lowercase is stored as 2.
    // Reordering the items would change the meaning of stored settings.
    rgCase->SetItems({QStringLiteral("As is"), QStringLiteral("Uppercase"), QStringLiteral("Lowercase"),
                      QStringLiteral("First upper")});
    rgCase->SetColumns(4);
    bottom->addWidget(rgCase, 1);
    frmClose = new TCloseBtnFrame(this);
    frmClose->setObjectName(QStringLiteral("frmClose"));
    bottom->addWidget(frmClose, 0, Qt::AlignBottom);
    layout->addLayout(bottom);

    pmTemplates = new QMenu(tlTemplates);
    pmTemplates->setObjectName(QStringLiteral("pmTemplates"));
    pmTemplates->addAction(aAddTemplate);
    pmTemplates->addAction(aEditTemplate);
    pmTemplates->addAction(aDelTemplate);
    connect(tlTemplates, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        updateActions();
        // The menu's delete item needs rows only; the action also wants the editor unfocused.
        aDelTemplate->setEnabled(tlTemplates->topLevelItemCount() > 0);
        pmTemplates->exec(tlTemplates->viewport()->mapToGlobal(At));
    });

    // A name that AddTemplate refuses ends the action; the question is not asked again.
    aAddTemplate->OnExecute = [this](TAction *) {
        QString name;
        if (ShowInputQuery(GetLocalizedMessage(QStringLiteral("sAddKeyTemplate"), QStringLiteral("Add Keyboard Template")),
                           GetLocalizedMessage(QStringLiteral("sShortCutName"), QStringLiteral("Shortcut Name")), name))
            AddTemplate(name);
    };
    aEditTemplate->OnExecute = [this](TAction *) {
        QTreeWidgetItem *row = tlTemplates->currentItem();
        if (!row)
            return;
        QString name = row->text(colTemplate);
        if (ShowInputQuery(GetLocalizedMessage(QStringLiteral("sEditKeyTemplate"), QStringLiteral("Edit Keyboard Template")),
                           GetLocalizedMessage(QStringLiteral("sShortCutName"), QStringLiteral("Shortcut Name")), name))
            RenameTemplate(name);
    };
    aDelTemplate->OnExecute = [this](TAction *) { DeleteTemplate(); };
    // The way out of the editor by keyboard: eventFilter runs this action for Escape.
    aExitFromEdit->OnExecute = [this](TAction *) {
        if (frmClose->buOK)
            frmClose->buOK->setFocus();
    };
    // The four states are worked out together, so one routine serves as the update handler of each
    // action.
    for (TAction *action : {aAddTemplate, aEditTemplate, aDelTemplate, aExitFromEdit})
        action->OnUpdate = [this](TAction *) { updateActions(); };

    connect(tlTemplates->header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        // Only a repeated click on an ascending column turns it round; a newly chosen column
        // starts ascending. Clicking Template, Template, Active gives ascending, descending,
        // ascending.
        m_sortOrder = Column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                  : Qt::AscendingOrder;
        m_sortColumn = Column;
        tlTemplates->header()->setSortIndicatorShown(true);
        tlTemplates->header()->setSortIndicator(Column, m_sortOrder);
        resort();
    });
    connect(tlTemplates, &QTreeWidget::currentItemChanged, this, [this] {
        loadExpansion();
        updateActions();
    });
    // This signal comes for any change of a row, also those made by code. The flag and the column
    // test leave the user's click on the check box.
    connect(tlTemplates, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Row, int Column) {
        if (!m_loading && Column == colActive)
            SetRowActive(Row, Row->checkState(colActive) == Qt::Checked);
    });
    smmExpansion->OnChange = [this](QObject *) { storeExpansion(); };
}

TfmKeyTemplate::~TfmKeyTemplate() = default;

void TfmKeyTemplate::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

// The case choice and the rows are read from the collection here, after the base class has done
// its part.
void TfmKeyTemplate::FormCreate()
{
    TfmDialog::FormCreate();
    rgCase->SetItemIndex(m_templates->TemplateCase);
    fillList();
}

void TfmKeyTemplate::FormShow()
{
    TfmDialog::FormShow();
    tlTemplates->setFocus();
    // Making the first row current also loads its expansion through currentItemChanged.
    if (tlTemplates->topLevelItemCount() > 0)
        focusRow(tlTemplates->topLevelItem(0));
    updateActions();
}

// Only the pointer is kept: Value must not be null and must live as long as the dialog uses it.
// Rows of the former collection are thrown away by fillList.
void TfmKeyTemplate::SetTemplates(TKeyTemplates *Value)
{
    m_templates = Value;
    rgCase->SetItemIndex(m_templates->TemplateCase);
    fillList();
}

// Names are compared and stored in this form: " sel " becomes "SEL". A name of blanks only becomes
// empty, which AddTemplate and RenameTemplate refuse.
QString TfmKeyTemplate::NormalizedName(const QString &Name)
{
    return QLocale().toUpper(Name.trimmed());
}

// The row stores the template's address as an integer, which is valid only while the template
// stays in the collection. No row gives null, which the callers test for.
TKeyTemplate *TfmKeyTemplate::TemplateOf(const QTreeWidgetItem *Row)
{
    return Row ? reinterpret_cast<TKeyTemplate *>(Row->data(colTemplate, kTemplateRole).value<quintptr>()) : nullptr;
}

// Rebuilds the rows from the collection. The explicit load at the end is needed because filling
// the list need not change the current row, and an empty collection must empty the editor.
void TfmKeyTemplate::fillList()
{
    m_loading = true;
    tlTemplates->clear();
    for (int i = 0; i < m_templates->Count(); ++i)
        addRow(m_templates->Items(i));
    m_loading = false;
    resort();
    loadExpansion();
}

QTreeWidgetItem *TfmKeyTemplate::addRow(TKeyTemplate *Template)
{
    // The earlier value is put back rather than false, because fillList calls this with the flag
    // already set and still needs it for the next row.
    const bool loading = m_loading;
    m_loading = true;
    auto *row = new QTreeWidgetItem(tlTemplates);
    // The name cannot be edited in the row itself, so a change has to pass the checks in
    // RenameTemplate.
    row->setFlags((row->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    row->setCheckState(colActive, Template->Active ? Qt::Checked : Qt::Unchecked);
    row->setText(colActive, yesNo(Template->Active));
    row->setText(colTemplate, Template->Name);
    row->setData(colTemplate, kTemplateRole, QVariant::fromValue(reinterpret_cast<quintptr>(Template)));
    m_loading = loading;
    return row;
}

void TfmKeyTemplate::resort()
{
    // Until a header has been clicked there is no sort column, and the rows keep the collection's
    // order.
    if (m_sortColumn >= 0)
        tlTemplates->sortItems(m_sortColumn, m_sortOrder);
}

void TfmKeyTemplate::focusRow(QTreeWidgetItem *Row)
{
    tlTemplates->setCurrentItem(Row);
    if (Row)
        Row->setSelected(true);
}

// More than a test: on a match it moves to that row and tells the user, so a caller just gives up
// on true. The search goes through the rows, whose text must equal the normalized name exactly.
bool TfmKeyTemplate::TemplateExists(const QString &Name)
{
    const QString name = NormalizedName(Name);
    for (int i = 0; i < tlTemplates->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = tlTemplates->topLevelItem(i);
        if (row->text(colTemplate) != name)
            continue;
        focusRow(row);
        ShowInfoBox(GetLocalizedMessage(QStringLiteral("sTemplateExists"),
                                        QStringLiteral("Template with the same name already exists!")));
        tlTemplates->setFocus();
        return true;
    }
    return false;
}

bool TfmKeyTemplate::AddTemplate(const QString &Name)
{
    const QString name = NormalizedName(Name);
    if (name.isEmpty() || TemplateExists(name))
        return false;
    TKeyTemplate *item = m_templates->Add();
    item->Name = name;
    item->Active = true;
    item->Value.clear();
    QTreeWidgetItem *row = addRow(item);
    // Making the new row current empties the editor, ready for the expansion. Scrolling comes
    // after the sort, which may have moved the row.
    focusRow(row);
    resort();
    tlTemplates->scrollToItem(row);
    return true;
}

bool TfmKeyTemplate::RenameTemplate(const QString &Name)
{
    QTreeWidgetItem *row = tlTemplates->currentItem();
    TKeyTemplate *item = TemplateOf(row);
    const QString name = NormalizedName(Name);
    if (!item || name.isEmpty() || TemplateExists(name))
        return false;
    // The old text is kept so that the row can be restored if the collection already has the name.
    // These text changes need no m_loading, as the itemChanged handler ignores the name column.
    const QString old = row->text(colTemplate);
    row->setText(colTemplate, name);
    bool renamed = true;
    // Asks the collection as well as the rows; finding the template being renamed is no conflict.
    const int other = m_templates->FindByName(name);
    if (other >= 0 && m_templates->Items(other) != item) {
        ShowInfoBox(GetLocalizedMessage(QStringLiteral("sTemplateExists"),
                                        QStringLiteral("Template with the same name already exists!")));
        row->setText(colTemplate, old);
        renamed = false;
    } else {
        item->Name = name;
    }
    resort();
    return renamed;
}

bool TfmKeyTemplate::DeleteTemplate()
{
    QTreeWidgetItem *row = tlTemplates->currentItem();
    TKeyTemplate *item = TemplateOf(row);
    if (!item)
        return false;
    if (!ConfirmYesNo(FormatMessage(GetLocalizedMessage(QStringLiteral("sDeleteTemplate"),
                                                        QStringLiteral("Remove template \"%s\"?")),
                                    {item->Name})))
        return false;
    // The position is taken while the row still exists; it later picks the neighbour to move to.
    const int position = tlTemplates->indexOfTopLevelItem(row);
    m_loading = true;
    // The row goes before its template, so that no row is left pointing at a deleted one while
    // signals run.
    delete row;
    m_templates->Delete(item->Index());
    m_loading = false;
    const int count = tlTemplates->topLevelItemCount();
    // The row that moved up takes over, or the new last one: deleting position 2 of 3 leaves 2
    // rows, and the smaller of 2 and 1 selects position 1.
    if (count > 0)
        focusRow(tlTemplates->topLevelItem(qMin(position, count - 1)));
    tlTemplates->setFocus();
    // Needed when the last template has gone: no row is current then, and the editor must be
    // emptied.
    loadExpansion();
    return true;
}

// Keeps the check box, the Y or N text and the template's Active in step. Setting them raises
// itemChanged again, and without the flag that would call this method from within itself.
void TfmKeyTemplate::SetRowActive(QTreeWidgetItem *Row, bool Active)
{
    if (TKeyTemplate *item = TemplateOf(Row)) {
        const bool loading = m_loading;
        m_loading = true;
        Row->setCheckState(colActive, Active ? Qt::Checked : Qt::Unchecked);
        Row->setText(colActive, yesNo(Active));
        item->Active = Row->text(colActive) == QLatin1String("Y");
        m_loading = loading;
    }
}

void TfmKeyTemplate::loadExpansion()
{
    const TKeyTemplate *item = TemplateOf(tlTemplates->currentItem());
    const bool loading = m_loading;
    // Setting the text can raise the editor's OnChange; the flag keeps storeExpansion from writing
    // the loaded text back to the template.
    m_loading = true;
    smmExpansion->setText(item ? item->Value : QString());
    m_loading = loading;
}

void TfmKeyTemplate::storeExpansion()
{
    if (m_loading)
        return;
    if (TKeyTemplate *item = TemplateOf(tlTemplates->currentItem())) {
        QString text = smmExpansion->text();
        // Line breaks at the end are dropped from the stored value only, and the editor's text
        // stays as typed: "SELECT 1" followed by two line breaks is stored as "SELECT 1". Blanks
        // at the end are kept.
        while (!text.isEmpty() && (text.back() == QLatin1Char('\r') || text.back() == QLatin1Char('\n')))
            text.chop(1);
        item->Value = text;
    }
}

void TfmKeyTemplate::insertText(const QString &Text)
{
    smmExpansion->ReplaceSelection(Text);
    // The click on a button or menu took the focus, so it is returned and typing can go on after
    // the inserted text.
    smmExpansion->setFocus();
}

// Delete needs a current row and the focus outside the editor, while leaving the editor makes
// sense only with the focus in it. The context menu overrides the delete state after calling this.
void TfmKeyTemplate::updateActions()
{
    const bool focused = tlTemplates->currentItem() != nullptr;
    const bool editing = smmExpansion->hasFocus();
    aEditTemplate->setEnabled(focused);
    aDelTemplate->setEnabled(focused && !editing);
    aExitFromEdit->setEnabled(editing);
}

bool TfmKeyTemplate::eventFilter(QObject *Watched, QEvent *Event)
{
    // Escape in the editor leaves it for the Close button instead of closing the dialog.
    if (Watched == smmExpansion && Event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent *>(Event)->modifiers() == Qt::NoModifier) {
        // The action's state depends on the editor's focus, so it is refreshed before the action
        // runs. Returning true then consumes the key; Escape with a modifier is not caught here.
        updateActions();
        aExitFromEdit->Execute();
        return true;
    }
    if (Watched == smmExpansion && (Event->type() == QEvent::FocusIn || Event->type() == QEvent::FocusOut)) {
        // The bold caption shows that the editor has the focus. The actions are refreshed as well,
        // since two of them depend on it.
        QFont font = laExpansion->font();
        font.setBold(Event->type() == QEvent::FocusIn);
        laExpansion->setFont(font);
        updateActions();
    }
    return TfmDialog::eventFilter(Watched, Event);
}

// Runs the dialog on the settings' own collection and destroys it on return. The other edits are
// already in the collection by then.
void ShowKeyTemplates()
{
    std::unique_ptr<TfmKeyTemplate> dialog(CreateForm<TfmKeyTemplate>());
    dialog->ShowModal();
    // However the dialog closed, the case choice is kept.
    dialog->Templates()->TemplateCase = dialog->rgCase->ItemIndex();
}
