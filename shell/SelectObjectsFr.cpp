/*
 * Lets the user pick databases, tables or UDFs by moving names between an available and a selected
 * list, with buttons, double clicks or dragging. SetObjectType fills both lists for one kind,
 * while m_selection keeps the picks of all kinds, so switching the kind loses none; SetDatabase
 * with another database drops them. Entries in the selected list point at records that m_selection
 * owns, so an entry has to go before its record. Each move ends by refreshing the buttons and
 * calling OnChange, and GetSelectedObjects reads the result from m_selection, not from the lists.
 */
#include "shell/SelectObjectsFr.h"

#include "kit/KitImages.h"
#include "kit/MyDualList.h"
#include "kit/SohoBtns.h"
#include "kit/SoUtils.h"
#include "model/MySQLDatabase.h"
#include "platform/classes/DragDrop.h"
#include "shell/CommonFuncs.h"
#include "shell/ImagesDm.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QStringList>
#include <QTreeWidget>

namespace {

// The image number doubles as the object kind: moveToSelected copies it into the record's Kind.
constexpr int ImageRole = Qt::UserRole + 1;
// Null for entries of the available list; in the selected list, the address of a record owned by
// m_selection.
constexpr int RecordRole = Qt::UserRole + 2;
constexpr int kStripWidth = 31;

int entryImage(const QTreeWidgetItem *Entry)
{
    return Entry->data(0, ImageRole).toInt();
}

TSelectedObject *entryRecord(const QTreeWidgetItem *Entry)
{
    return static_cast<TSelectedObject *>(Entry->data(0, RecordRole).value<void *>());
}

// The two database kinds ignore Database; tables and UDFs give an empty list without one, as does
// a kind not handled here.
QStringList namesOf(TMyDatabase *Database, int Kind)
{
    TDatabaseList databases;
    switch (Kind) {
    case TSelectObjectsFrame::otConnectedDatabases:
        FillConnectedDatabases(databases);
        break;
    case TSelectObjectsFrame::otRegisteredDatabases:
        FillRegisteredDatabases(databases);
        break;
    case TSelectObjectsFrame::otTables:
    case TSelectObjectsFrame::otUDFs: {
        if (!Database)
            return {};
        TStringList list;
        if (Kind == TSelectObjectsFrame::otTables)
            Database->GetTableNames(&list, true);
        else
            Database->GetUDFNames(&list, true);
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            names << list.Strings(i);
        return names;
    }
    default:
        return {};
    }
    QStringList names;
    for (const TDatabaseListEntry &e : std::as_const(databases))
        names << e.Text;
    return names;
}

} // namespace

TSelectObjectsFrame::TSelectObjectsFrame(QWidget *Parent) : QFrame(Parent)
{
    setObjectName(QStringLiteral("SelectObjectsFrame"));
    // The lists and buttons that resizeEvent places do not exist yet. That is fine here because a
    // widget still hidden gets its resize event only when it is shown.
    resize(405, 222);
    tlAvailable = makeList("tlAvailable", "tlAvailableObjects", QStringLiteral("Available"));
    tlSelected = makeList("tlSelected", "tlSelectedObjects", QStringLiteral("Selected"));

    const auto button = [this](const char *Name, const QString &Hint, int Glyph, void (TSelectObjectsFrame::*Click)()) {
        auto *b = new TsohoSpeedButton(this);
        b->setObjectName(QLatin1String(Name));
        b->setToolTip(Hint);
        b->SetImages(TMyDualList::ButtonGlyphs());
        b->SetImageIndex(Glyph);
        b->resize(25, 25);
        connect(b, &TsohoSpeedButton::clicked, this, Click);
        return b;
    };
    buSelect = button("buSelect", QStringLiteral("Move selected"), 1, &TSelectObjectsFrame::buSelectClick);
    buSelectAll = button("buSelectAll", QStringLiteral("Move all"), 0, &TSelectObjectsFrame::buSelectAllClick);
    buRemove = button("buRemove", QStringLiteral("Restore selected"), 2, &TSelectObjectsFrame::buRemoveClick);
    buRemoveAll = button("buRemoveAll", QStringLiteral("Restore all"), 3, &TSelectObjectsFrame::buRemoveAllClick);
    UpdateButtons();
}

TSelectObjectsFrame::~TSelectObjectsFrame()
{
    // The entries point at the records: they go first.
    tlAvailable->clear();
    tlSelected->clear();
    // Cleared before OnChange, so a handler that calls GetSelectedObjects during destruction gets
    // an empty list. The lists and buttons still exist at that point; the base class deletes them
    // later.
    m_selection.clear();
    if (OnChange)
        OnChange();
}

QTreeWidget *TSelectObjectsFrame::makeList(const char *Name, const char *ColumnName, const QString &Caption)
{
    auto *list = new QTreeWidget(this);
    list->setObjectName(QLatin1String(Name));
    list->setColumnCount(1);
    list->setHeaderLabels({Caption});
    list->headerItem()->setData(0, Qt::UserRole, QLatin1String(ColumnName));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    list->setFrameShape(QFrame::StyledPanel);
    list->installEventFilter(this);
    // The lambdas here and below read tlAvailable and tlSelected when they run, since the members
    // are not yet assigned while makeList builds the first list.
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list] {
        if (list == tlAvailable)
            moveToSelected(false);
        else
            moveToAvailable(false);
    });
    connect(list, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });

    auto *drag = TDragControl::Attach(list, list->viewport());
    drag->DragAutomatic = true;
    drag->OnDragOver = [this](QWidget *Sender, QWidget *Source, const QPoint &, TDragState, bool &Accept) {
        auto *source = qobject_cast<QTreeWidget *>(Source);
        // A drag within one list is turned down, as is one from a foreign widget. For the latter
        // source may be null, but then other is false and source is not touched.
        const bool other = (Sender == tlAvailable && Source == tlSelected) || (Sender == tlSelected && Source == tlAvailable);
        Accept = other && !source->selectedItems().isEmpty();
    };
    drag->OnDragDrop = [this](QWidget *Sender, QWidget *, const QPoint &) {
        if (Sender == tlSelected)
            moveToSelected(false);
        else
            moveToAvailable(false);
    };
    return list;
}

QTreeWidgetItem *TSelectObjectsFrame::addEntry(QTreeWidget *List, const QString &Text, int Image, TSelectedObject *Record)
{
    auto *entry = new QTreeWidgetItem;
    entry->setText(0, Text);
    entry->setData(0, ImageRole, Image);
    entry->setData(0, RecordRole, QVariant::fromValue(static_cast<void *>(Record)));
    // Without the image list the entry just has no icon; its image number is stored all the same,
    // because the kind depends on it.
    if (dmImages && dmImages->ImageList)
        entry->setIcon(0, QIcon(QPixmap::fromImage(dmImages->ImageList->GetImage(Image))));
    List->addTopLevelItem(entry);
    return entry;
}

void TSelectObjectsFrame::SetDatabase(TMyDatabase *Database)
{
    if (Database == m_database)
        return;
    m_database = Database;
    // Entries first, then the records they point at. Both must be gone before SetObjectType, which
    // returns at once when the kind is already otNone and would otherwise leave old picks in
    // place.
    tlSelected->clear();
    m_selection.clear();
    SetObjectType(otNone);
}

void TSelectObjectsFrame::SetObjectType(int ObjectType)
{
    if (ObjectType == m_objectType)
        return;
    TMyDatabase *database = m_database;
    bool connectedHere = false;
    // Names are read over an open connection. connectedHere remembers that this call opened it, so
    // the end of the method closes only that one and leaves a connection the user already had.
    if (database && ObjectType != otNone && !database->GetConnected()) {
        database->Connect();
        connectedHere = database->GetConnected();
    }
    // Set after Connect: if that throws, the old kind stays and the same request can be repeated
    // instead of being taken for no change.
    m_objectType = ObjectType;
    SetScreenCursor(Qt::WaitCursor);
    // Picks from the registered list therefore get the kind otConnectedDatabases.
    // GetSelectedObjects finds them under that kind, not under otRegisteredDatabases.
    const int image = ObjectType == otRegisteredDatabases ? otConnectedDatabases : ObjectType;
    const auto picked = [this](const QString &Name, int Kind) {
        for (const auto &r : m_selection)
            if (r->Kind == Kind && r->Name == Name)
                return true;
        return false;
    };

    tlAvailable->setUpdatesEnabled(false);
    tlSelected->setUpdatesEnabled(false);
    tlAvailable->clear();
    tlSelected->clear();
    const QStringList names = namesOf(database, ObjectType);
    // Database picks are recorded as kind 0 whichever database mode listed them, but a listing of
    // every registered database offers each of them again.
    const bool listAll = ObjectType == otRegisteredDatabases;
    for (const QString &name : names)
        if (ObjectType != otNone && (listAll || !picked(name, ObjectType)))
            addEntry(tlAvailable, name, image, nullptr);
    // Filled from the records, not from the names just read, so a pick stays listed even if the
    // server no longer reports it.
    if (ObjectType != otNone)
        for (const auto &r : m_selection)
            if (r->Kind == ObjectType)
                addEntry(tlSelected, r->Name, ObjectType, r.get());
    tlAvailable->setUpdatesEnabled(true);
    tlSelected->setUpdatesEnabled(true);
    SetScreenCursor(crDefault);
    for (QTreeWidget *list : {tlAvailable, tlSelected})
        list->setColumnWidth(0, std::max(0, list->width() - 25));
    UpdateButtons();
    if (connectedHere)
        database->Disconnect();
}

void TSelectObjectsFrame::GetSelectedObjects(int ObjectType, QStringList *List) const
{
    if (!List)
        return;
    List->clear();
    // The order is that of m_selection, newest batch first, not the sorted order on screen:
    // picking a, then b and c together, gives b, c, a.
    for (const auto &r : m_selection)
        if (r->Kind == ObjectType)
            *List << r->Name;
}

void TSelectObjectsFrame::buSelectClick() { moveToSelected(false); }
void TSelectObjectsFrame::buSelectAllClick() { moveToSelected(true); }
void TSelectObjectsFrame::buRemoveClick() { moveToAvailable(false); }
void TSelectObjectsFrame::buRemoveAllClick() { moveToAvailable(true); }

// Replaces the whole selection with this one entry. A change of the current entry also runs
// UpdateButtons through the list's signal.
void TSelectObjectsFrame::focusEntry(QTreeWidget *List, QTreeWidgetItem *Entry)
{
    List->setCurrentItem(Entry, 0, QItemSelectionModel::ClearAndSelect);
}

// Chooses the entry to focus in the list that lost entries. Index is the topmost removed position,
// now held by the next remaining entry. Moving b and d out of a, b, c, d gives index 1, which is
// now c; moving only d gives index 3, past the end, so the last entry c is taken.
void TSelectObjectsFrame::followUp(QTreeWidget *List, int Index, bool All)
{
    const int count = List->topLevelItemCount();
    if (Index >= 0 && Index < count)
        focusEntry(List, List->topLevelItem(Index));
    else if (!All && count > 0)
        focusEntry(List, List->topLevelItem(count - 1));
}

void TSelectObjectsFrame::moveToSelected(bool All)
{
    int smallest = -1;
    QTreeWidgetItem *first = nullptr;
    std::vector<std::unique_ptr<TSelectedObject>> batch;
    // Runs from the bottom up, so deleting an entry does not shift those still to be visited. As a
    // result smallest and first end at the topmost moved entry.
    for (int i = tlAvailable->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *entry = tlAvailable->topLevelItem(i);
        if (!All && !entry->isSelected())
            continue;
        // The record is made before the entry is deleted, as its name and kind come from there.
        // Its address stays valid when the unique_ptr moves into batch and on into m_selection, so
        // the new entry can already hold it.
        auto record = std::make_unique<TSelectedObject>(TSelectedObject{entry->text(0), entryImage(entry)});
        first = addEntry(tlSelected, record->Name, record->Kind, record.get());
        batch.insert(batch.begin(), std::move(record));
        delete entry;
        smallest = i;
    }
    // The batch goes in front of the earlier picks, in list order.
    m_selection.insert(m_selection.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    if (first)
        focusEntry(tlSelected, first);
    else if (tlSelected->topLevelItemCount() > 0)
        focusEntry(tlSelected, tlSelected->topLevelItem(0));
    if (smallest >= 0)
        followUp(tlAvailable, smallest, All);
    UpdateButtons();
    // Runs even when nothing was selected and nothing moved, so a handler must not take the call
    // as proof of a change.
    fireChange();
}

void TSelectObjectsFrame::moveToAvailable(bool All)
{
    int smallest = -1;
    QTreeWidgetItem *first = nullptr;
    for (int i = tlSelected->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *entry = tlSelected->topLevelItem(i);
        if (!All && !entry->isSelected())
            continue;
        // Read before the entry is deleted, as the pointer is stored there. The record is erased
        // last and found by address, not by name, so another record with the same name stays.
        TSelectedObject *record = entryRecord(entry);
        first = addEntry(tlAvailable, entry->text(0), entryImage(entry), nullptr);
        delete entry;
        std::erase_if(m_selection, [record](const auto &r) { return r.get() == record; });
        smallest = i;
    }
    if (first)
        focusEntry(tlAvailable, first);
    else if (tlAvailable->topLevelItemCount() > 0)
        focusEntry(tlAvailable, tlAvailable->topLevelItem(0));
    if (smallest >= 0)
        followUp(tlSelected, smallest, All);
    UpdateButtons();
    fireChange();
}

// The single-move buttons follow the current entry, not the selection: with a current but
// unselected entry they are enabled, yet a click moves nothing.
void TSelectObjectsFrame::UpdateButtons()
{
    buSelect->setEnabled(tlAvailable->currentItem() != nullptr);
    buSelectAll->setEnabled(tlAvailable->topLevelItemCount() > 0);
    buRemove->setEnabled(tlSelected->currentItem() != nullptr);
    buRemoveAll->setEnabled(tlSelected->topLevelItemCount() > 0);
}

void TSelectObjectsFrame::fireChange()
{
    if (OnChange)
        OnChange();
}

void TSelectObjectsFrame::resizeEvent(QResizeEvent *Event)
{
    QFrame::resizeEvent(Event);
    const int h = std::max(0, height() - 2);
    // At 405 by 222 each list is (405 - 31) / 2 = 187 wide and 220 high, the right one starts at
    // 218, and the 25-pixel buttons stand at 187 + 3 = 190. The upper pair is placed from the top
    // (25 and 53), the lower pair from the bottom (143 and 171), so extra height widens the gap
    // between them.
    const int listWidth = std::max(0, (width() - kStripWidth) / 2);
    tlAvailable->setGeometry(0, 1, listWidth, h);
    tlSelected->setGeometry(width() - listWidth, 1, listWidth, h);
    const int mid = listWidth + (kStripWidth - 25) / 2;
    buSelect->move(mid, 1 + 24);
    buSelectAll->move(mid, 1 + 52);
    buRemoveAll->move(mid, h - 25 - 24);
    buRemove->move(mid, h - 25 - 52);
}

bool TSelectObjectsFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    // A list entered without a current entry gets its first one, which also enables its move
    // button. The event is passed on, so the list still handles its focus itself.
    if (Event->type() == QEvent::FocusIn && (Watched == tlAvailable || Watched == tlSelected)) {
        auto *list = static_cast<QTreeWidget *>(Watched);
        if (!list->currentItem() && list->topLevelItemCount() > 0)
            focusEntry(list, list->topLevelItem(0));
    }
    return QFrame::eventFilter(Watched, Event);
}
