/*
 * Builds a settings page where the user edits a list of languages and picks the active one. A
 * language is one heap entry in m_entries; its address, stored in both the tree row and the
 * drop-down item, ties the two views together, so sorting the tree never breaks the link. fillPage
 * and addEntry create the three in step, and edits and deletions find their counterparts through
 * that address. Entries must therefore outlive the rows and items that point to them.
 * ApplyLocalization finally walks m_entries, not the widgets, to write the settings and update the
 * language source.
 */
#include "shell/LocalizationFr.h"

#include "kit/SohoMessageDlg.h"
#include "shell/AddLangF.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptGroups.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// One language of the page. The views keep its raw address, so an entry is changed in place and
// never copied or moved to another address while a row or item refers to it.
struct TfrLocalization::TLangEntry {
    QString Name;
    QString FileName;
    bool BuiltIn = false;
};

namespace {

// Rows mark the built-in language; rows and drop-down entries carry their language.
constexpr int BuiltInRole = Qt::UserRole + 1;
// Holds a TLangEntry address as a quintptr. It is a role of its own, next to the flag in
// BuiltInRole, and in the tree only column 0 carries it.
constexpr int PointerRole = Qt::UserRole + 2;

// The built-in row is drawn in grey text, also while selected.
class TBuiltInRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        // The base fills Option from the model first; run later, it could overwrite the colours
        // set below.
        QStyledItemDelegate::initStyleOption(Option, Index);
        if (!Index.data(BuiltInRole).value<bool>())
            return;
        const QColor grey = Option->palette.color(QPalette::Disabled, QPalette::Text);
        // A style takes Text for an unselected row and HighlightedText for a selected one, so both
        // are changed.
        Option->palette.setColor(QPalette::Text, grey);
        Option->palette.setColor(QPalette::HighlightedText,
                                 Option->palette.color(QPalette::Inactive, QPalette::HighlightedText).darker(125));
    }
};

} // namespace

TfrLocalization::TfrLocalization(TEnvLocalization *Settings, TQCustomLanguageSource *Source, QWidget *Parent)
    : QWidget(Parent), m_settings(Settings), m_source(Source)
{
    setObjectName(QStringLiteral("tsLocalization"));
    setWindowTitle(QStringLiteral(" Localization"));

    laActiveLanguage = new QLabel(QStringLiteral("Choose Program Language"), this);
    laActiveLanguage->setObjectName(QStringLiteral("laActiveLanguage"));
    cbActiveLanguage = new QComboBox(this);
    cbActiveLanguage->setObjectName(QStringLiteral("cbActiveLanguage"));
    laActiveLanguage->setBuddy(cbActiveLanguage);

    laLangDefDir = new QLabel(QStringLiteral("Default Directory"), this);
    laLangDefDir->setObjectName(QStringLiteral("laLangDefDir"));
    edLangDefDir = new QLineEdit(this);
    edLangDefDir->setObjectName(QStringLiteral("edLangDefDir"));
    laLangDefDir->setBuddy(edLangDefDir);
    buLangDefDir = new QToolButton(this);
    buLangDefDir->setObjectName(QStringLiteral("buLangDefDir"));
    buLangDefDir->setText(QStringLiteral("..."));
    // Keeps the button out of the tab order and leaves the focus in the edit when it is clicked.
    buLangDefDir->setFocusPolicy(Qt::NoFocus);

    paAvailLangs = new QLabel(QStringLiteral("Available Languages"), this);
    paAvailLangs->setObjectName(QStringLiteral("paAvailLangs"));
    paAvailLangs->setFrameShape(QFrame::StyledPanel);
    paAvailLangs->setAutoFillBackground(true);
    paAvailLangs->setBackgroundRole(QPalette::Button);
    paAvailLangs->setContentsMargins(4, 2, 4, 2);

    tlAvailLangs = new QTreeWidget(this);
    tlAvailLangs->setObjectName(QStringLiteral("tlAvailLangs"));
    tlAvailLangs->setColumnCount(2);
    tlAvailLangs->setHeaderLabels({QStringLiteral("Language Name"), QStringLiteral("Language File")});
    tlAvailLangs->setRootIsDecorated(false);
    tlAvailLangs->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlAvailLangs->setSelectionMode(QAbstractItemView::SingleSelection);
    tlAvailLangs->setAllColumnsShowFocus(true);
    tlAvailLangs->setColumnWidth(0, 140);
    // The view does not take ownership of a delegate, so the tree is also given as its parent.
    tlAvailLangs->setItemDelegate(new TBuiltInRowDelegate(tlAvailLangs));
    // Sorted only when the user clicks a header: the rows start in the order of addition.
    tlAvailLangs->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's indicator, so the indicator has to be cleared
    // before this line.
    tlAvailLangs->setSortingEnabled(true);

    auto makeButton = [this](const char *Name, const QString &Caption) {
        auto *button = new QPushButton(Caption, this);
        button->setObjectName(QLatin1String(Name));
        // In a QDialog push buttons are auto-default, and Enter in the directory edit could then
        // press one of them.
        button->setAutoDefault(false);
        return button;
    };
    buAddDefaults = makeButton("buAddDefaults", QStringLiteral("Add De&faults"));
    buAdd = makeButton("buAdd", QStringLiteral("&Add"));
    buEdit = makeButton("buEdit", QStringLiteral("&Edit"));
    buDelete = makeButton("buDelete", QStringLiteral("&Delete"));
    buEdit->setEnabled(false);
    buDelete->setEnabled(false);

    auto *top = new QGridLayout;
    top->addWidget(laActiveLanguage, 0, 0);
    top->addWidget(cbActiveLanguage, 0, 1, 1, 2);
    top->addWidget(laLangDefDir, 1, 0);
    top->addWidget(edLangDefDir, 1, 1);
    top->addWidget(buLangDefDir, 1, 2);
    top->setColumnStretch(1, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {buAddDefaults, buAdd, buEdit, buDelete})
        buttons->addWidget(button);
    buttons->addStretch();
    auto *list = new QHBoxLayout;
    list->addWidget(tlAvailLangs, 1);
    list->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addWidget(paAvailLangs);
    layout->addLayout(list, 1);

    connect(buAdd, &QPushButton::clicked, this, &TfrLocalization::buAddClick);
    connect(buEdit, &QPushButton::clicked, this, &TfrLocalization::buEditClick);
    connect(buDelete, &QPushButton::clicked, this, &TfrLocalization::buDeleteClick);
    connect(buAddDefaults, &QPushButton::clicked, this, &TfrLocalization::buAddDefaultsClick);
    connect(tlAvailLangs, &QTreeWidget::currentItemChanged, this, &TfrLocalization::tlAvailLangsChangeNode);
    connect(tlAvailLangs, &QTreeWidget::itemDoubleClicked, this, &TfrLocalization::tlAvailLangsDblClick);
    connect(buLangDefDir, &QToolButton::clicked, this, [this] {
        const QString folder =
            QFileDialog::getExistingDirectory(this, QStringLiteral("Default Directory"), edLangDefDir->text());
        // The dialog returns an empty string when it is cancelled; the edit then keeps its text.
        if (!folder.isEmpty())
            edLangDefDir->setText(folder);
    });

    // Filled from the settings.
    fillPage(m_settings->Languages);
    edLangDefDir->setText(m_settings->DefaultDir());
    // The settings count from -1 (built-in) while the drop-down counts from 0, hence the shift by
    // one. With three languages the drop-down has 4 entries: -1 selects entry 0, 2 selects entry
    // 3, and 3 or -2 is out of range and falls back to entry 0.
    const int active = m_settings->ActiveLanguage;
    if (active > -2 && active < cbActiveLanguage->count() - 1)
        cbActiveLanguage->setCurrentIndex(active + 1);
    else if (cbActiveLanguage->count() > 0)
        cbActiveLanguage->setCurrentIndex(0);
}

// Defined here because destroying m_entries needs the complete TLangEntry, which the header only
// declares.
TfrLocalization::~TfrLocalization() = default;

// m_source is a QPointer, so the fallback name also serves once the source has been destroyed.
QString TfrLocalization::builtInName() const
{
    return m_source ? m_source->OriginalName() : QStringLiteral("Default");
}

// Rebuilds both views and m_entries from Languages. The views are emptied before the entries are
// freed, so no row or item is left with a dangling address. Signals are blocked meanwhile, which
// is why the button state is refreshed by an explicit call at the end.
void TfrLocalization::fillPage(const TAppLanguages &Languages)
{
    tlAvailLangs->setUpdatesEnabled(false);
    const QSignalBlocker blockList(tlAvailLangs);
    const QSignalBlocker blockCombo(cbActiveLanguage);
    tlAvailLangs->clear();
    cbActiveLanguage->clear();
    m_entries.clear();
    // The built-in language has to come first: the constructor, buDeleteClick and
    // buAddDefaultsClick rely on it being drop-down entry 0.
    addEntry(builtInName(), GetLocalizedMessage(QStringLiteral("sNone"), QStringLiteral("(none)")), true);
    for (int i = 0; i < Languages.Count(); ++i)
        addEntry(Languages.Items(i)->Name, Languages.Items(i)->FileName, false);
    tlAvailLangs->setUpdatesEnabled(true);
    tlAvailLangsChangeNode();
}

void TfrLocalization::addEntry(const QString &Name, const QString &FileName, bool BuiltIn)
{
    auto entry = std::make_unique<TLangEntry>(TLangEntry{Name, FileName, BuiltIn});
    const QVariant pointer = QVariant::fromValue(quintptr(entry.get()));
    auto *row = new QTreeWidgetItem({Name, FileName});
    // The delegate asks the cell it is painting, so both columns need the flag for the whole row
    // to turn grey.
    for (int column = 0; column < 2; ++column)
        row->setData(column, BuiltInRole, BuiltIn);
    row->setData(0, PointerRole, pointer);
    tlAvailLangs->addTopLevelItem(row);
    cbActiveLanguage->addItem(Name);
    // The data argument of addItem would be stored under Qt::UserRole, where comboIndexOf and
    // chosenEntry do not look.
    cbActiveLanguage->setItemData(cbActiveLanguage->count() - 1, pointer, PointerRole);
    // Moving the unique_ptr, or growing the vector later, leaves the entry itself in place, so the
    // addresses stored above stay valid.
    m_entries.push_back(std::move(entry));
}

// Gives nullptr for a null row, so callers can pass currentItem() unchecked.
TfrLocalization::TLangEntry *TfrLocalization::entryOf(const QTreeWidgetItem *Row) const
{
    return Row ? reinterpret_cast<TLangEntry *>(Row->data(0, PointerRole).value<quintptr>()) : nullptr;
}

bool TfrLocalization::IsBuiltInRow(const QTreeWidgetItem *Row) const
{
    const TLangEntry *entry = entryOf(Row);
    return entry && entry->BuiltIn;
}

TfrLocalization::TLangEntry *TfrLocalization::chosenEntry() const
{
    const int at = cbActiveLanguage->currentIndex();
    return at < 0 ? nullptr : reinterpret_cast<TLangEntry *>(cbActiveLanguage->itemData(at, PointerRole).value<quintptr>());
}

// Gives -1 when no drop-down item carries the entry's address.
int TfrLocalization::comboIndexOf(const TLangEntry *Entry) const
{
    return cbActiveLanguage->findData(QVariant::fromValue(quintptr(Entry)), PointerRole);
}

// Searches by address because a row's position says nothing about its entry once the tree is
// sorted.
QTreeWidgetItem *TfrLocalization::rowOf(const TLangEntry *Entry) const
{
    for (int i = 0; i < tlAvailLangs->topLevelItemCount(); ++i)
        if (entryOf(tlAvailLangs->topLevelItem(i)) == Entry)
            return tlAvailLangs->topLevelItem(i);
    return nullptr;
}

// Collects the names in use for the add and edit dialogs, without the built-in one. With A and B
// on the page, namesExcept(B) gives A, so an edited language does not meet its own name; nullptr
// matches no entry and gives both.
QStringList TfrLocalization::namesExcept(const TLangEntry *Entry) const
{
    QStringList names;
    for (const auto &entry : m_entries)
        if (entry.get() != Entry && !entry->BuiltIn)
            names << entry->Name;
    return names;
}

void TfrLocalization::tlAvailLangsChangeNode()
{
    QTreeWidgetItem *row = tlAvailLangs->currentItem();
    buEdit->setEnabled(row && !IsBuiltInRow(row));
    buDelete->setEnabled(buEdit->isEnabled());
}

// Follows the state of buEdit, so a double click on the built-in row does nothing.
void TfrLocalization::tlAvailLangsDblClick()
{
    if (buEdit->isEnabled())
        buEditClick();
}

void TfrLocalization::buAddClick()
{
    // The dialog works on a temporary item; when it returns false the page is unchanged. An added
    // language does not become the chosen one.
    TAppLanguage item(nullptr);
    if (!AddLanguageDialog(&item, edLangDefDir->text(), namesExcept(nullptr)))
        return;
    addEntry(item.Name, item.FileName, false);
}

void TfrLocalization::buEditClick()
{
    QTreeWidgetItem *row = tlAvailLangs->currentItem();
    TLangEntry *entry = entryOf(row);
    if (!entry || entry->BuiltIn)
        return;
    TAppLanguage item(nullptr);
    item.Name = entry->Name;
    item.FileName = entry->FileName;
    if (EditLanguageDialog(&item, edLangDefDir->text(), namesExcept(entry))) {
        // The entry is changed in place, so its address, and with it the drop-down selection,
        // stays the same.
        entry->Name = item.Name;
        entry->FileName = item.FileName;
        // The row may have moved in a sorted list: find it again by its language.
        if (QTreeWidgetItem *shown = rowOf(entry)) {
            // This may re-sort the tree, but shown points to the item and not to a position, so
            // the next call still reaches the same row.
            shown->setText(0, entry->Name);
            shown->setText(1, entry->FileName);
        }
        const int at = comboIndexOf(entry);
        if (at >= 0)
            cbActiveLanguage->setItemText(at, entry->Name);
    }
    buEdit->setEnabled(false);
    buDelete->setEnabled(false);
}

void TfrLocalization::buDeleteClick()
{
    QTreeWidgetItem *row = tlAvailLangs->currentItem();
    TLangEntry *entry = entryOf(row);
    if (!entry || entry->BuiltIn)
        return;
    const int at = comboIndexOf(entry);
    if (at >= 0) {
        // The deleted language was the chosen one: back to the first entry, not a neighbour.
        const bool wasChosen = at == cbActiveLanguage->currentIndex();
        cbActiveLanguage->removeItem(at);
        if (wasChosen && cbActiveLanguage->count() > 0)
            cbActiveLanguage->setCurrentIndex(0);
    }
    if (cbActiveLanguage->currentIndex() < 0 && cbActiveLanguage->count() > 0)
        cbActiveLanguage->setCurrentIndex(0);
    // The row goes before its entry: deleting it can change the current item and run
    // tlAvailLangsChangeNode, which reads entries through the rows. The item's destructor takes it
    // out of the tree.
    delete row;
    // Frees the entry; the pointer must not be used after this.
    std::erase_if(m_entries, [entry](const std::unique_ptr<TLangEntry> &e) { return e.get() == entry; });
    QTreeWidgetItem *focused = tlAvailLangs->currentItem();
    buDelete->setEnabled(focused && !IsBuiltInRow(focused));
    buEdit->setEnabled(buDelete->isEnabled());
}

void TfrLocalization::buAddDefaultsClick()
{
    // A scan into a list of the page's own: the settings change only when the dialog is confirmed.
    TEnvLocalization scan;
    scan.SetDefaultDir(edLangDefDir->text());
    scan.ScanLanguages();
    if (scan.Languages.Count() == 0) {
        // Only the built-in language is left: say why, so that the list does not just empty.
        const QString folder = scan.DefaultDir().isEmpty() ? QDir::currentPath() : QDir::cleanPath(scan.DefaultDir());
        ShowInfoBox(FormatMessage(GetLocalizedMessage(QStringLiteral("sNoLanguageFiles"),
                                                      QStringLiteral("No language files (*.lng) were found in \"%s\".")),
                                  {QDir::toNativeSeparators(folder)}));
    }
    const TLangEntry *chosen = chosenEntry();
    // The name is copied because fillPage frees the entries, after which chosen dangles.
    const QString chosenName = chosen && !chosen->BuiltIn ? chosen->Name : QString();
    fillPage(scan.Languages);
    // The language chosen before stays chosen when the folder has it; else the built-in one.
    int select = 0;
    // Starts at 1 to skip the built-in entry. If "german" was chosen and the new list is Default,
    // French, German, select becomes 2.
    for (int i = 1; !chosenName.isEmpty() && i < cbActiveLanguage->count(); ++i)
        if (cbActiveLanguage->itemText(i).compare(chosenName, Qt::CaseInsensitive) == 0) {
            select = i;
            break;
        }
    cbActiveLanguage->setCurrentIndex(select);
}

// Positions are counted without the built-in language and without repeats. For A, B, A, C the
// lines are A, B, C: choosing C gives active 2, choosing the second A gives 0, and the built-in
// language leaves -1.
void TfrLocalization::ApplyLocalization()
{
    const TLangEntry *chosen = chosenEntry();
    TStringList lines;
    int active = -1;
    m_settings->Languages.BeginUpdate();
    m_settings->Languages.Clear();
    for (const auto &entry : m_entries) {
        if (entry->BuiltIn)
            continue;
        // The source keys its languages by name: a repeated name (only a folder scan can bring
        // one) stands for its first language, so that both lists keep the same positions.
        int at = lines.IndexOfName(entry->Name);
        if (at < 0) {
            TAppLanguage *language = m_settings->Languages.Add();
            language->Name = entry->Name;
            language->FileName = entry->FileName;
            at = lines.Add(entry->Name + QLatin1Char('=') + entry->FileName);
        }
        if (entry.get() == chosen)
            active = at;
    }
    m_settings->Languages.EndUpdate();
    // Set after the list is refilled, so the index refers to the new languages.
    m_settings->ActiveLanguage = active;

    if (m_source) {
        const int old = m_source->ActiveLanguage();
        // Compared before the source's list is replaced, while its old line can still be read. If
        // position 1 was active and stays so, but its line changes from "B=b.lng" to "B=c.lng",
        // this is true. The count check keeps Strings within the old list.
        const bool activeFileChanged = active > -1 && old == active && old < m_source->Languages()->Count() &&
                                       m_source->Languages()->Strings(old) != lines.Strings(active);
        if (activeFileChanged) {
            // The same position now names another file: going through the built-in language
            // makes the source open it.
            m_source->SetLanguages(&lines);
        } else {
            m_source->Languages()->Assign(&lines);
        }
        m_source->SetActiveLanguage(active);
    }
    m_settings->SetDefaultDir(edLangDefDir->text());
}
