/*
 * Shows a window with two lists side by side, one of the tables and functions of a database still
 * available and one of those chosen for a printed report. Moving a row to the right creates a
 * print item in m_printList; moving it back destroys that item. The print rows are just views of
 * those items and hold raw pointers to them, so rows must go before their items. Switching between
 * tables, UDFs and all refills both lists but leaves m_printList alone, and the preview is built
 * from m_printList, not from the rows on screen. A change of database empties it.
 */
#include "editors/reports/PrintMetadataF.h"

#include "editors/FastRep.h"
#include "kit/KitImages.h"
#include "model/MySQLHelpers.h"
#include "model/MySQLMeta.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Application.h"
#include "platform/classes/DragDrop.h"
#include "shell/CommonFuncs.h"
#include "shell/DBDependF.h"
#include "shell/FormControls.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include <algorithm>

namespace {

// The one open window, registered by its constructor. Being a QPointer it turns null when the
// window is destroyed, so ShowPrintMetadata can test it to decide between reusing and creating.
QPointer<TfmPrintMetadata> gPrintMetadata;

constexpr int kHelpContext = 400;
// The kinds are stored in rows and print items and handed on to the icon lookup and the report
// module. ShownKind uses 0, which is neither of them, for the view of both.
constexpr int kTable = 2;
constexpr int kFunction = 3;
// The data of a row: its kind in both lists, its print item in tlPrintObjects.
constexpr int KindRole = Qt::UserRole + 1;
// A raw, non-owning pointer kept as void *. The item is owned by a unique_ptr in m_printList, so
// its address holds while that list grows or shrinks around it.
constexpr int ItemRole = Qt::UserRole + 2;

using localized::msg;

QTreeWidget *ObjectList(QWidget *Parent, const char *Name)
{
    auto *list = new QTreeWidget(Parent);
    list->setObjectName(QLatin1String(Name));
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description")});
    // Each header column carries a key made of the list's name and the column, for example
    // "tlAllObjectsName", so the same column has a different key in each list.
    list->headerItem()->setData(0, Qt::UserRole, QLatin1String(Name) + QStringLiteral("Name"));
    list->headerItem()->setData(1, Qt::UserRole, QLatin1String(Name) + QStringLiteral("Description"));
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With sorting on, a row is moved to its sorted place as it is added. Positions must therefore
    // be asked for with indexOfTopLevelItem and not assumed from the order of adding.
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    list->header()->setSectionResizeMode(QHeaderView::Stretch);
    return list;
}

// A row of either list, sorted by name without regard to case.
class TObjectRow : public QTreeWidgetItem
{
public:
    TObjectRow(const QString &Name, const QString &Description, int Kind) : QTreeWidgetItem({Name, Description})
    {
        setIcon(0, ObjectImageIcon(Kind));
        setData(0, KindRole, Kind);
    }
    // Compares the column the list is sorted by, first without case and then with it, so that
    // names differing in case alone still have a fixed order: "ABC" comes before "abc", since "A"
    // has the lower code.
    bool operator<(const QTreeWidgetItem &Other) const override
    {
        // A row not yet in a list has no tree widget and is compared by its name column.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const int order = text(column).compare(Other.text(column), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : text(column) < Other.text(column);
    }
};

// The sections a newly added object starts with, as a set of bits: a table gets fields, indices
// and description but no DDL, anything else gets the DDL alone.
quint8 DefaultSections(int Kind)
{
    return Kind == kTable ? quint8(psfFields | psfIndices | psfDescription) : quint8(psfDDL);
}

// The rows of a list in the order shown.
QList<QTreeWidgetItem *> Rows(QTreeWidget *List, bool SelectedOnly)
{
    // The result is a separate list of pointers, so AddRows and RemoveRows can delete rows while
    // walking it without upsetting the walk.
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < List->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = List->topLevelItem(i);
        if (!SelectedOnly || row->isSelected())
            rows << row;
    }
    return rows;
}

} // namespace

// The order matters: the bar manager comes first because everything else hangs on it, the actions
// exist before the buttons that link to them, and CreateControls runs last because it places its
// panels in the manager's client area.
TfmPrintMetadata::TfmPrintMetadata(QWidget *Owner) : TfmChild(Owner)
{
    setObjectName(QStringLiteral("fmPrintMetadata"));
    KeepOwnCaption();
    setWindowTitle(QStringLiteral("Print Metadata"));
    resize(620, 420);
    gPrintMetadata = this;

    bm = new TBarManager(this, QStringLiteral("bm"));
    if (dmImages)
        bm->SetImages(dmImages->MenuImages);
    dcTop = bm->AddDockControl(QStringLiteral("dcTop"), dsTop);
    dcBottom = bm->AddDockControl(QStringLiteral("dcBottom"), dsBottom);

    ActionList = new TActionList(this, QStringLiteral("ActionList"));
    if (dmImages)
        ActionList->SetImages(dmImages->MenuImages);
    aShowTables = ActionList->AddAction(QStringLiteral("aShowTables"), QStringLiteral("&Tables"), {}, MenuImage::ShowTables);
    aShowTables->setToolTip(QStringLiteral("Show Tables"));
    aShowTables->OnExecute = [this](TAction *) { aShowTablesExecute(); };
    aShowUDFs = ActionList->AddAction(QStringLiteral("aShowUDFs"), QStringLiteral("&UDFs"), {}, MenuImage::ShowUDFs);
    aShowUDFs->setToolTip(QStringLiteral("Show User-defined functions"));
    aShowUDFs->OnExecute = [this](TAction *) { aShowUDFsExecute(); };
    aPrint = ActionList->AddAction(QStringLiteral("aPrint"), QStringLiteral("Print"), {}, MenuImage::Print);
    aPrint->OnExecute = [this](TAction *) { aPrintExecute(); };
    aPreview = ActionList->AddAction(QStringLiteral("aPreview"), QStringLiteral("Preview"), {}, MenuImage::PrintPreview);
    aPreview->OnExecute = [this](TAction *) { aPreviewExecute(); };
    // Marks every update as handled, since ActionListUpdate sets the state of the commands that
    // change in one go and does not look at which action asked.
    ActionList->OnUpdate = [this](TAction *, bool &Handled) {
        ActionListUpdate();
        Handled = true;
    };

    pmDBList = bm->AddPopupMenu(QStringLiteral("pmDBList"));
    pmDBList->OnPopup = [this](TBarPopupMenu *) { pmDBListPopup(); };
    bbDatabases = bm->AddButton(QStringLiteral("bbDatabases"), QStringLiteral("Databases"), 0, MenuImage::DatabaseConnected);
    bbDatabases->SetButtonStyle(TBarButtonStyle::DropDown);
    bbDatabases->SetDropDownMenu(pmDBList);
    bbDatabases->SetDropDownOnClick(true);
    bbShowTables = bm->AddButton(QStringLiteral("bbShowTables"), QString());
    bbShowTables->SetAction(aShowTables);
    // The three view buttons share group 1, so pressing one releases the others. ShownKind relies
    // on this when it reads the current view from the buttons.
    bbShowTables->SetGroupIndex(1);
    bbShowUDFs = bm->AddButton(QStringLiteral("bbShowUDFs"), QString());
    bbShowUDFs->SetAction(aShowUDFs);
    bbShowUDFs->SetGroupIndex(1);
    bbShowAll = bm->AddButton(QStringLiteral("bbShowAll"), QStringLiteral("All"), 0, MenuImage::ShowAll);
    bbShowAll->SetGroupIndex(1);
    bbShowAll->OnClick = [this](TBarItem *) { bbShowAllClick(); };
    // The tables button starts pressed to agree with FormShow, which fills the lists with tables.
    bbShowTables->SetDown(true);
    bbPrint = bm->AddButton(QStringLiteral("bbPrint"), QString());
    bbPrint->SetAction(aPrint);
    bbPreview = bm->AddButton(QStringLiteral("bbPreview"), QString());
    bbPreview->SetAction(aPreview);

    ToolBar = bm->AddBar(QStringLiteral("ToolBar"), QStringLiteral("ToolBar"), dcTop,
                         {.NotDocking = {dsLeft, dsRight}, .AllowClose = false});
    TBarItemLinks &links = ToolBar->ItemLinks();
    links.Add(bbDatabases);
    links.Add(bbShowTables, true);
    links.Add(bbShowUDFs);
    links.Add(bbShowAll);
    links.Add(bbPrint, true);
    links.Add(bbPreview);
    links.Add(aDefaultSize(), true);

    CreateControls();
}

TfmPrintMetadata::~TfmPrintMetadata()
{
    // Clears the registration only if it still points to this window, so that destroying one
    // window cannot unregister another.
    if (gPrintMetadata == this)
        gPrintMetadata.clear();
    // Rows refer to the items: the lists go first.
    tlPrintObjects->clear();
    // The bars go before the actions they link, which would otherwise rebuild them half freed.
    // Cleared first: handlers that run while the manager goes see no manager.
    delete std::exchange(bm, nullptr);
}

void TfmPrintMetadata::CreateControls()
{
    QWidget *client = bm->ClientArea();
    // The two panels and the four buttons have no common layout. The filter sees the client area
    // resize and has ArrangePanels place them again.
    client->installEventFilter(this);

    paAllObjects = new QWidget(client);
    paAllObjects->setObjectName(QStringLiteral("paAllObjects"));
    auto *leftLayout = new QVBoxLayout(paAllObjects);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    paAllObjectsHeader = formcontrols::captionBar(paAllObjects, "paAllObjectsHeader", QStringLiteral("Available tables"));
    tlAllObjects = ObjectList(paAllObjects, "tlAllObjects");
    leftLayout->addWidget(paAllObjectsHeader);
    leftLayout->addWidget(tlAllObjects);

    paPrintObjects = new QWidget(client);
    paPrintObjects->setObjectName(QStringLiteral("paPrintObjects"));
    auto *rightLayout = new QVBoxLayout(paPrintObjects);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    paPrintObjectsHeader = formcontrols::captionBar(paPrintObjects, "paPrintObjectsHeader", QStringLiteral("Tables for printing"));
    tlPrintObjects = ObjectList(paPrintObjects, "tlPrintObjects");
    paPrintOptions = new QWidget(paPrintObjects);
    paPrintOptions->setObjectName(QStringLiteral("paPrintOptions"));
    auto *optionsLayout = new QVBoxLayout(paPrintOptions);
    optionsLayout->setContentsMargins(0, 2, 0, 2);
    optionsLayout->addWidget(formcontrols::captionBar(paPrintOptions, "paPrintOptionsHeader", QStringLiteral(" Printing Options")));
    auto *boxes = new QGridLayout;
    boxes->setContentsMargins(6, 2, 6, 2);
    chFields = formcontrols::check(paPrintOptions, "chFields", QStringLiteral("&Fields"));
    chIndices = formcontrols::check(paPrintOptions, "chIndices", QStringLiteral("I&ndices"));
    chDDL = formcontrols::check(paPrintOptions, "chDDL", QStringLiteral("DD&L"));
    chDescription = formcontrols::check(paPrintOptions, "chDescription", QStringLiteral("Descr&iption"));
    boxes->addWidget(chFields, 0, 0);
    boxes->addWidget(chIndices, 1, 0);
    boxes->addWidget(chDDL, 0, 1);
    boxes->addWidget(chDescription, 1, 1);
    optionsLayout->addLayout(boxes);
    // The options describe the selected print rows, so the panel stays hidden until
    // PrintSelectionChanged finds a selection.
    paPrintOptions->hide();
    rightLayout->addWidget(paPrintObjectsHeader);
    rightLayout->addWidget(tlPrintObjects);
    rightLayout->addWidget(paPrintOptions);

    const auto button = [client](const char *Name, const QString &Caption) {
        auto *b = new QPushButton(Caption, client);
        b->setObjectName(QLatin1String(Name));
        b->setAutoDefault(false);
        b->resize(75, 25);
        return b;
    };
    buAdd = button("buAdd", QStringLiteral("&Add"));
    buAddAll = button("buAddAll", QStringLiteral("Add all"));
    buRemove = button("buRemove", QStringLiteral("&Remove"));
    buRemoveAll = button("buRemoveAll", QStringLiteral("Remove all"));
    connect(buAdd, &QPushButton::clicked, this, [this] { buAddClick(); });
    connect(buAddAll, &QPushButton::clicked, this, [this] { buAddAllClick(); });
    connect(buRemove, &QPushButton::clicked, this, [this] { buRemoveClick(); });
    connect(buRemoveAll, &QPushButton::clicked, this, [this] { buRemoveAllClick(); });

    // A double click moves the whole selection, through the same path as the Add and Remove
    // buttons.
    connect(tlAllObjects, &QTreeWidget::itemDoubleClicked, this, [this] { AddRows(Rows(tlAllObjects, true)); });
    connect(tlPrintObjects, &QTreeWidget::itemDoubleClicked, this, [this] { RemoveRows(Rows(tlPrintObjects, true)); });
    connect(tlPrintObjects, &QTreeWidget::itemSelectionChanged, this, [this] { PrintSelectionChanged(); });
    connect(tlPrintObjects, &QTreeWidget::currentItemChanged, this, [this] { PrintSelectionChanged(); });

    // Rows are dragged between the two lists only.
    for (QTreeWidget *list : {tlAllObjects, tlPrintObjects}) {
        TDragControl *drag = TDragControl::Attach(list, list->viewport());
        drag->DragAutomatic = true;
        // Accepts a drag only from the opposite list and only with rows selected. The test of
        // "other" comes first so that the cast runs only when Source is known to be one of the two
        // tree widgets.
        drag->OnDragOver = [this](QWidget *Sender, QWidget *Source, const QPoint &, TDragState, bool &Accept) {
            const bool other = (Sender == tlAllObjects && Source == tlPrintObjects) ||
                               (Sender == tlPrintObjects && Source == tlAllObjects);
            Accept = other && !static_cast<QTreeWidget *>(Source)->selectedItems().isEmpty();
        };
        drag->OnDragDrop = [this](QWidget *Sender, QWidget *, const QPoint &) {
            // The list dropped on gives the direction. The rows moved are the selection of the
            // opposite list, and the drop point is ignored because sorting decides where a row
            // lands.
            if (Sender == tlPrintObjects)
                AddRows(Rows(tlAllObjects, true));
            else
                RemoveRows(Rows(tlPrintObjects, true));
        };
    }

    for (auto [check, section] : {std::pair{chFields, psfFields}, std::pair{chIndices, psfIndices},
                                  std::pair{chDescription, psfDescription}, std::pair{chDDL, psfDDL}}) {
        // The clicked signal comes from the user and not from setCheckState, and m_settingOptions
        // guards against the boxes being filled in by PrintSelectionChanged. The init captures
        // give each handler its own copy of the box and its bit.
        connect(check, &QCheckBox::clicked, this, [this, check = check, section = section] {
            if (!m_settingOptions)
                OptionClicked(check, quint8(section));
        });
    }
    // Gives the controls a first position without waiting for a resize event.
    ArrangePanels();
}

// ---- the window ----

void TfmPrintMetadata::InitHelpContext()
{
    TfmChild::InitHelpContext();
    SetHelpContext(this, kHelpContext);
}

int TfmPrintMetadata::GetObjectTypeCode() const
{
    return otPrintMetadata;
}

QString TfmPrintMetadata::GetStorageKey() const
{
    return QLatin1String(FORMS_KEY) + QStringLiteral("\\Tools");
}

QString TfmPrintMetadata::GetStorageSection() const
{
    return QStringLiteral("PrintMetadata");
}

void TfmPrintMetadata::FormCreate()
{
    TfmChild::FormCreate();
    SetObjectName(msg("sPrintMetadata", "Print Metadata"));
    m_printList.clear();
    m_showAll = false;
}

void TfmPrintMetadata::FormShow()
{
    TfmChild::FormShow();
    // FillObjects sets m_filled, even when there is no database, so showing the window again keeps
    // its lists and selection as they were.
    if (m_filled)
        return;
    // The first showing fills the list the database was given for.
    tlAllObjects->clear();
    FillObjects(kTable);
}

void TfmPrintMetadata::FormClose(TCloseAction &Action)
{
    TfmChild::FormClose(Action);
    // Closing destroys the window and the chosen objects with it. The next ShowPrintMetadata then
    // creates a new window with an empty print list.
    Action = caFree;
}

void TfmPrintMetadata::SetDatabase(TMyDatabase *Database)
{
    // The print list belongs to one database: it goes only when the database changes, so that
    // opening the window again for the same database keeps what was chosen.
    const bool changed = Database != GetDatabase() || !m_filled;
    // The comparison above has to come before this call, because it needs the database the window
    // had until now.
    TfmChild::SetDatabase(Database);
    if (Database)
        setWindowTitle(FormatMessage(msg("sPrintMetaCaption", "Print Metadata - [%s]"), {Database->Alias()}));
    else
        setWindowTitle(GetObjectName());
    if (!changed)
        return;
    // Must happen before the refill: FillObjects leaves out objects whose kind and name are in the
    // print list, so an old choice of table "users" would hide the "users" table of the new
    // database.
    ClearPrintList();
    // A window not shown yet is filled when it first shows.
    if (isVisible())
        RefillShownView();
}

// Reads the view from the pressed button: the kind shown, or 0 when both kinds are. Tables are the
// fallback.
int TfmPrintMetadata::ShownKind() const
{
    if (bbShowUDFs->Down())
        return kFunction;
    if (bbShowAll->Down())
        return 0;
    return kTable;
}

// Runs the handler of the current view directly, so a change of database keeps the user on tables,
// UDFs or all.
void TfmPrintMetadata::RefillShownView()
{
    switch (ShownKind()) {
    case kTable:
        aShowTablesExecute();
        break;
    case kFunction:
        aShowUDFsExecute();
        break;
    default:
        bbShowAllClick();
        break;
    }
}

void TfmPrintMetadata::ClearPrintList()
{
    // The rows go before the items, because clearing the list can raise selection signals whose
    // handler reads items through the remaining rows.
    tlPrintObjects->clear();
    m_printList.clear();
    paPrintOptions->hide();
}

// ---- the lists ----

void TfmPrintMetadata::aShowTablesExecute()
{
    tlAllObjects->clear();
    FillObjects(kTable);
}

void TfmPrintMetadata::aShowUDFsExecute()
{
    tlAllObjects->clear();
    FillObjects(kFunction);
}

// Fills both lists with two calls of FillObjects. While m_showAll is set those calls do not clear
// the print rows, otherwise the second would wipe the tables the first had added; the clearing is
// done once here instead.
void TfmPrintMetadata::bbShowAllClick()
{
    m_showAll = true;
    tlAllObjects->clear();
    tlPrintObjects->clear();
    try {
        FillObjects(kTable);
        FillObjects(kFunction);
    } catch (...) {
        // Reading the objects may throw. A flag left set would make the next single view keep the
        // print rows of the view before it, so it is reset before the exception goes on.
        m_showAll = false;
        throw;
    }
    m_showAll = false;
}

// The row is complete before it is added, because the list sorts it on insertion and owns it from
// then on.
QTreeWidgetItem *TfmPrintMetadata::AddAvailableRow(const QString &Name, int Kind, const QString &Description)
{
    auto *row = new TObjectRow(Name, Description, Kind);
    tlAllObjects->addTopLevelItem(row);
    return row;
}

// Adds the objects of one kind to the available list, leaving out those already chosen, and
// rebuilds the print rows of that kind from m_printList. The caller must have cleared
// tlAllObjects, since rows are only appended to it here.
void TfmPrintMetadata::FillObjects(int Kind)
{
    m_filled = true;
    // Matches kind and exact name, so a function may be offered while a table of the same name is
    // chosen.
    const auto chosen = [this, Kind](const QString &Name) {
        return std::any_of(m_printList.begin(), m_printList.end(),
                           [&](const auto &Item) { return Item->Kind == Kind && Item->Name == Name; });
    };
    TMyDatabase *database = GetDatabase();
    if (database && Kind == kTable) {
        TMyTables *tables = database->GetTables(true);
        // The loop condition also covers a null list, which simply adds no rows.
        for (int i = 0; tables && i < tables->Count(); ++i) {
            TMyTable *table = tables->GetItem(i);
            if (!chosen(table->GetName()))
                AddAvailableRow(table->GetName(), Kind, EscapeSQLValue(table->Comment(), DbFieldType::String, false));
        }
    } else if (database && Kind == kFunction) {
        TMyUDFs *functions = database->GetUDFs(true);
        for (int i = 0; functions && i < functions->Count(); ++i)
            if (!chosen(functions->GetItem(i)->GetName()))
                AddAvailableRow(functions->GetItem(i)->GetName(), Kind, QString());
    }

    // Clears rows only. Items of the other kind stay in m_printList, are skipped below and still
    // reach the report, so a table chosen earlier is printed even while the UDFs are shown.
    if (!m_showAll)
        tlPrintObjects->clear();
    for (const auto &item : m_printList) {
        if (item->Kind != Kind)
            continue;
        auto *row = new TObjectRow(item->Name, item->Description, Kind);
        row->setData(0, ItemRole, QVariant::fromValue<void *>(item.get()));
        tlPrintObjects->addTopLevelItem(row);
    }

    if (m_showAll) {
        paAllObjectsHeader->setText(msg("sAvailableObjects", "Available objects"));
        paPrintObjectsHeader->setText(msg("sObjectsForPrinting", "Objects for printing"));
    } else if (Kind == kTable) {
        paAllObjectsHeader->setText(msg("sAvailableTables", "Available tables"));
        paPrintObjectsHeader->setText(msg("sTablesForPrinting", "Tables for printing"));
    } else {
        paAllObjectsHeader->setText(msg("sAvailableUDFs", "Available UDFs"));
        paPrintObjectsHeader->setText(msg("sUDFsForPrinting", "UDFs for printing"));
    }

    // Fields and indices apply to tables. For functions the boxes are disabled and cleared, so
    // that they do not go on showing the state of a table; the stored sections of the items are
    // not touched.
    for (QCheckBox *box : {chFields, chIndices}) {
        box->setEnabled(Kind == kTable);
        if (!box->isEnabled()) {
            QSignalBlocker block(box);
            box->setTristate(false);
            box->setChecked(false);
        }
    }
    // The rows were rebuilt and nothing is selected among them, so there is nothing for the
    // options to describe.
    paPrintOptions->hide();
    FocusRow(tlAllObjects, 0);
}

// Selects one row and makes it current, with the position clamped to the list, so callers may pass
// an index taken before rows were removed. An empty list is left alone.
void TfmPrintMetadata::FocusRow(QTreeWidget *List, int Position)
{
    const int count = List->topLevelItemCount();
    if (count == 0)
        return;
    QTreeWidgetItem *row = List->topLevelItem(std::clamp(Position, 0, count - 1));
    List->clearSelection();
    List->setCurrentItem(row);
    row->setSelected(true);
    // Focus is taken only by a visible list; a fill before the window is on screen just sets the
    // selection.
    if (List->isVisible())
        List->setFocus();
}

// Gives null for a null row and also for a row of tlAllObjects, which has no ItemRole: an empty
// QVariant converts to a null pointer.
TPrintItem *TfmPrintMetadata::RowItem(const QTreeWidgetItem *Row)
{
    return Row ? static_cast<TPrintItem *>(Row->data(0, ItemRole).value<void *>()) : nullptr;
}

// Turns available rows into print items with the default sections. The rows must be in the order
// shown, because the last one decides where the focus goes afterwards.
void TfmPrintMetadata::AddRows(const QList<QTreeWidgetItem *> &Rows)
{
    if (Rows.isEmpty())
        return;
    // Taken before any row is deleted. With rows 1 and 3 of five moved, this is 3; three rows
    // remain, so FocusRow clamps it to 2, the new last row.
    const int last = tlAllObjects->indexOfTopLevelItem(Rows.back());
    for (QTreeWidgetItem *source : Rows) {
        auto item = std::make_unique<TPrintItem>();
        item->Name = source->text(0);
        item->Kind = source->data(0, KindRole).toInt();
        item->Description = source->text(1);
        item->Sections = DefaultSections(item->Kind);
        auto *row = new TObjectRow(item->Name, item->Description, item->Kind);
        // The pointer is taken while the unique_ptr still holds the item. Moving it into
        // m_printList hands over ownership without changing the address.
        row->setData(0, ItemRole, QVariant::fromValue<void *>(item.get()));
        m_printList.push_back(std::move(item));
        tlPrintObjects->addTopLevelItem(row);
        // Deleting a tree item also takes it out of its list.
        delete source;
    }
    FocusRow(tlAllObjects, last);
}

// Moves print rows back to the available list and destroys their items. The sections chosen for
// them are lost, so adding an object again starts from the defaults.
void TfmPrintMetadata::RemoveRows(const QList<QTreeWidgetItem *> &Rows)
{
    if (Rows.isEmpty())
        return;
    int position = 0;
    // Goes from the bottom up, so the last position stored is that of the topmost removed row and
    // is not shifted by the others. With rows 1 and 3 of five removed it ends as 1, where the
    // former row 2 now stands.
    for (auto it = Rows.rbegin(); it != Rows.rend(); ++it) {
        QTreeWidgetItem *row = *it;
        position = tlPrintObjects->indexOfTopLevelItem(row);
        TPrintItem *item = RowItem(row);
        const int kind = row->data(0, KindRole).toInt();
        AddAvailableRow(row->text(0), kind, row->text(1));
        // The row is deleted before its item is erased, so that no row points to a destroyed item.
        // Kind, texts and item pointer are therefore read first.
        delete row;
        // Finds the owner by address, not by name, since a table and a function may share a name.
        const auto found = std::find_if(m_printList.begin(), m_printList.end(),
                                        [item](const auto &Owned) { return Owned.get() == item; });
        if (found != m_printList.end())
            m_printList.erase(found);
    }
    FocusRow(tlPrintObjects, position);
    if (tlPrintObjects->topLevelItemCount() == 0)
        paPrintOptions->hide();
}

void TfmPrintMetadata::buAddClick()
{
    AddRows(Rows(tlAllObjects, true));
}

void TfmPrintMetadata::buAddAllClick()
{
    AddRows(Rows(tlAllObjects, false));
}

void TfmPrintMetadata::buRemoveClick()
{
    RemoveRows(Rows(tlPrintObjects, true));
}

void TfmPrintMetadata::buRemoveAllClick()
{
    RemoveRows(Rows(tlPrintObjects, false));
}

// ---- printing options ----

void TfmPrintMetadata::PrintSelectionChanged()
{
    // Sets the option boxes from the sections of all selected print rows. With nothing selected
    // the panel keeps its last state.
    const QList<QTreeWidgetItem *> selected = Rows(tlPrintObjects, true);
    if (selected.isEmpty())
        return;
    paPrintOptions->show();
    m_settingOptions = true;
    for (auto [box, section] : {std::pair{chFields, psfFields}, std::pair{chIndices, psfIndices},
                                std::pair{chDescription, psfDescription}, std::pair{chDDL, psfDDL}}) {
        if (!box->isEnabled())
            continue;
        // Counts the selected items that have this section. With three rows selected, a count of 0
        // unchecks the box, 3 checks it, and 1 or 2 gives the partly checked state.
        const auto count = std::count_if(selected.begin(), selected.end(), [section = section](const QTreeWidgetItem *Row) {
            const TPrintItem *item = RowItem(Row);
            return item && (item->Sections & section) != 0;
        });
        QSignalBlocker block(box);
        const bool partly = count > 0 && count < selected.size();
        // The third state is allowed only while the selection is mixed, so a box with a clear
        // answer goes straight between on and off when clicked.
        box->setTristate(partly);
        box->setCheckState(count == 0 ? Qt::Unchecked : partly ? Qt::PartiallyChecked : Qt::Checked);
    }
    m_settingOptions = false;
}

// Applies one section to every selected print row. If two of three rows had it, the click on the
// grayed box turns it on for all three.
void TfmPrintMetadata::OptionClicked(QCheckBox *Box, quint8 Section)
{
    // A grayed box clicked becomes checked; from then on it only toggles.
    Box->setTristate(false);
    const bool on = Box->checkState() == Qt::Checked;
    for (QTreeWidgetItem *row : Rows(tlPrintObjects, true)) {
        // Changes just the bit of this section; the other sections of each item stay as they were.
        if (TPrintItem *item = RowItem(row))
            item->Sections = on ? quint8(item->Sections | Section) : quint8(item->Sections & ~Section);
    }
}

// ---- commands ----

void TfmPrintMetadata::ActionListUpdate()
{
    // Looks at m_printList and not at the visible rows, so the commands stay enabled when the
    // chosen objects are all of the kind not shown.
    aPreview->setEnabled(!m_printList.empty());
    aPrint->setEnabled(aPreview->isEnabled());
    TMyDatabases *databases = RegisteredDatabases();
    // With a single registered database there is no other to switch to.
    bbDatabases->setEnabled(databases && databases->Count() > 1);
}

void TfmPrintMetadata::ShowPreview()
{
    // Sorted by name, without regard to case, as the report lists them.
    std::vector<const TPrintItem *> sorted;
    // Collects pointers, so that sorting leaves the order of m_printList itself unchanged.
    for (const auto &item : m_printList)
        sorted.push_back(item.get());
    // The sort is stable: a table and a function with the same name keep the order in which they
    // were chosen.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TPrintItem *A, const TPrintItem *B) {
        return A->Name.compare(B->Name, Qt::CaseInsensitive) < 0;
    });
    TdmFastRep module;
    for (const TPrintItem *item : sorted)
        module.AddObject(item->Name, item->Kind, item->Sections);
    module.ShowMetadataReport(GetDatabase(), this);
}

void TfmPrintMetadata::aPreviewExecute()
{
    ShowPreview();
}

void TfmPrintMetadata::aPrintExecute()
{
    ShowPreview();
}

// ---- the database menu ----

void TfmPrintMetadata::pmDBListPopup()
{
    // The menu is built when it pops up, so it follows the databases registered at that moment.
    // Each entry leads to miSelDBClick.
    BuildDatabaseMenu(bm, pmDBList, m_dbListItems, [this](TMyDatabase *Database) { miSelDBClick(Database); });
}

// Lists the menu entries that stand for databases. Items already destroyed have become null in
// their QPointer and are skipped, as are submenus.
QList<TBarItem *> TfmPrintMetadata::DBListItems() const
{
    QList<TBarItem *> items;
    for (const QPointer<TBarItem> &item : m_dbListItems)
        if (item && !qobject_cast<TBarSubItem *>(item.data()))
            items << item.data();
    return items;
}

void TfmPrintMetadata::miSelDBClick(TMyDatabase *Database)
{
    // The window changes over only if this reports success; otherwise it keeps its database and
    // the chosen objects.
    if (ConnectPickedDatabase(Database))
        SetDatabase(Database);
}

// ---- layout ----

bool TfmPrintMetadata::eventFilter(QObject *Watched, QEvent *Event)
{
    // The destructor sets bm to null before it deletes the manager, and resize events may still
    // arrive during that, so bm is tested first. The event is not consumed but passed on to the
    // base class.
    if (bm && Watched == bm->ClientArea() && Event->type() == QEvent::Resize)
        ArrangePanels();
    return TfmChild::eventFilter(Watched, Event);
}

// Places the panels and buttons by hand. For a client 620 wide and buttons 75 wide, each panel
// gets (620 - 75 - 8) / 2 = 268, the right one starts at 352 and the buttons at 272. The 8 leaves
// 4 pixels on either side of the buttons; a very narrow window gives panels of width 0, never a
// negative one.
void TfmPrintMetadata::ArrangePanels()
{
    const QWidget *client = bm->ClientArea();
    const int width = client->width();
    const int height = client->height();
    // Two equal panels with the buttons between them.
    const int panel = std::max(0, (width - buAdd->width() - 8) / 2);
    paAllObjects->setGeometry(0, 0, panel, height);
    paPrintObjects->setGeometry(width - panel, 0, panel, height);
    int top = 40;
    for (QPushButton *button : {buAdd, buAddAll, buRemove, buRemoveAll}) {
        button->move(panel + 4, top);
        // A larger step after "Add all" separates the adding buttons from the removing ones: their
        // tops are 40, 72, 120 and 152.
        top += button == buAddAll ? 48 : 32;
    }
}

// ---- opening ----

TfmPrintMetadata *ShowPrintMetadata(TMyDatabase *Database)
{
    // An open window is reused. SetDatabase keeps its print list if the database is the same, and
    // a minimized window is restored before it is brought to the front.
    if (gPrintMetadata) {
        gPrintMetadata->SetDatabase(Database);
        if (gPrintMetadata->WindowState() == wsMinimized)
            gPrintMetadata->SetWindowState(wsNormal);
        gPrintMetadata->BringToFront();
        return gPrintMetadata;
    }
    auto *window = CreateForm<TfmPrintMetadata>();
    // Set before the window is shown, so that the lists are filled once, by FormShow, and not a
    // second time by SetDatabase.
    window->SetDatabase(Database);
    window->show();
    return window;
}

// Null while no such window is open.
TfmPrintMetadata *PrintMetadataWindow()
{
    return gPrintMetadata;
}
