/*
 * Lists the accounts of one chosen MySQL server as rows of check marks and numbers, and adds,
 * edits or deletes them through a host object owned by the window. Choosing an entry in the server
 * combo drives the reading: bcbServersChange drops the old connection, connects, loads the
 * accounts and has FillList build the rows. The commands don't rely on what was loaded then; they
 * connect and load again through ConnectHost, find the account by name and host, and finish with a
 * reloading FillList. The column layout is kept apart from the data, in the list's Columns
 * collection and in ColumnWidths, both stored in the registry. The host is made in FormCreate, so
 * that has to run before SetDatabase or a command.
 */
#include "editors/server/UserManagerF.h"

#include "editors/server/NewUserF.h"
#include "editors/server/ServerHost.h"
#include "kit/KitImages.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "model/StoringClasses.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Application.h"
#include "shell/CommonFuncs.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/RegisterDB.h"

#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>
#include <utility>

namespace {

// Set by the constructor and cleared by the destructor. As a QPointer it also turns null by itself
// once the window object is gone, so ShowUserManager can't pick up a dead window.
QPointer<TfmUserManager> gUserManager;

// Passed to SetHelpContext by InitHelpContext.
constexpr int kHelpContext = 410;
// The notice the explorer passes on when the window closes: any account may have changed.
constexpr int kAccountsType = 6;
constexpr int kAccountsClosed = 5;

using localized::msg;

// Name is the key under which a column's layout is stored and found again, so changing one makes
// ApplyLayout skip what was saved for that column. Caption is display text, used for the header
// and the Columns menu.
struct ColumnInfo {
    const char *Name;
    const char *Caption;
};

// The order is fixed by FillList, which writes privilege p to column 2 + p and the three limits to
// columns 23 to 25. Moving an entry here without changing FillList would put marks under the wrong
// caption. The first 16 entries also supply the items of the Columns menu.
constexpr ColumnInfo kColumns[TfmUserManager::ColumnCount] = {
    {"tlUsersName", "User"},
    {"tlUsersHost", "Host"},
    {"tlUsersSelect", "Select"},
    {"tlUsersInsert", "Insert"},
    {"tlUsersUpdate", "Update"},
    {"tlUsersDelete", "Delete"},
    {"tlUsersCreate", "Create"},
    {"tlUsersDrop", "Drop"},
    {"tlUsersReload", "Reload"},
    {"tlUsersShutdown", "Shutdown"},
    {"tlUsersProcess", "Process"},
    {"tlUsersFile", "File"},
    {"tlUsersGrant", "Grant"},
    {"tlUsersReferences", "References"},
    {"tlUsersIndex", "Index"},
    {"tlUsersAlter", "Alter"},
    {"tlUsersShowDB", "Show Database"},
    {"tlUsersSuper", "Super"},
    {"tlUsersTmpTable", "Create Tmp Table"},
    {"tlUsersLock", "Lock Tables"},
    {"tlUsersExecute", "Execute"},
    {"tlUsersReplSlave", "Replicate Slave"},
    {"tlUsersReplClient", "Replicate Client"},
    {"tlUsersMaxQueries", "Max. Queries"},
    {"tlUsersMaxUpdates", "Max. Updates"},
    {"tlUsersMaxConnect", "Max. Connections"},
};

// True for columns 2 to 22, which show a check mark and have no text to compare.
bool IsCheckColumn(int Column)
{
    return Column >= TfmUserManager::FirstPrivilegeColumn && Column < TfmUserManager::FirstLimitColumn;
}

// An account row: the privilege columns sort by their marks, the limits as numbers.
class TUserRow : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Qt calls this for a sort in either direction and swaps the operands for a descending one, so
    // it expresses ascending order alone.
    bool operator<(const QTreeWidgetItem &Other) const override
    {
        // A row that isn't in a tree has no sort column to ask for and compares by the user name.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        // Unchecked has a lower value than checked, so an ascending sort puts the accounts without
        // the privilege first.
        if (IsCheckColumn(column))
            return checkState(column) < Other.checkState(column);
        // The limits are stored as text; the Number kind makes 9 come before 10, which a plain
        // text comparison would reverse.
        const TTreeColumnKind kind =
            column >= TfmUserManager::FirstLimitColumn ? TTreeColumnKind::Number : TTreeColumnKind::Other;
        return CompareTreeListNodes(kind, this, &Other, column, false) < 0;
    }
};

} // namespace

// ---- the list ---------------------------------------------------------------------------------

TUserList::TUserList(QWidget *Parent) : QTreeWidget(Parent) {}

int TUserList::ColumnWidth(int Column) const
{
    return header()->isSectionHidden(Column) ? 0 : header()->sectionSize(Column);
}

// Width 0 stands for hidden in both directions: what ColumnWidth returns for a hidden column hides
// it again when passed here, so a stored layout needs no separate flag.
void TUserList::SetColumnWidth(int Column, int Width)
{
    if (Width <= 0) {
        header()->setSectionHidden(Column, true);
        return;
    }
    header()->setSectionHidden(Column, false);
    header()->resizeSection(Column, Width);
}

// Rebuilds the collection from the header as it stands, one entry per column in logical order.
// Sorted by Host descending, for example, the Host entry gets SortOrder 2 and the others 0.
void TUserList::StoreLayout()
{
    m_columns.Clear();
    for (int c = 0; c < columnCount(); ++c) {
        TUserListColumn *column = m_columns.Add();
        // A column without a given name is stored under its number, so that it still has a key to
        // be matched by.
        column->Name = c < m_names.size() ? m_names[c] : QString::number(c);
        column->Width = ColumnWidth(c);
        column->Position = header()->visualIndex(c);
        column->SortOrder =
            header()->isSortIndicatorShown() && header()->sortIndicatorSection() == c
                ? (header()->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : 2)
                : 0;
    }
}

// Widths and sorting are set while the entries are read, but the moves wait until all positions
// are known. Columns the stored layout doesn't mention keep their width.
void TUserList::ApplyLayout()
{
    // Columns are matched by name: a layout of another build with other columns is taken as far
    // as it goes.
    QList<std::pair<int, int>> positions;
    for (int i = 0; i < m_columns.Count(); ++i) {
        const TUserListColumn *stored = m_columns.Item(i);
        const int c = int(m_names.indexOf(stored->Name));
        if (c < 0 || c >= columnCount())
            continue;
        // A stored width of 0 hides the column here.
        SetColumnWidth(c, stored->Width);
        positions << std::pair{stored->Position, c};
        if (stored->SortOrder != 0)
            sortByColumn(c, stored->SortOrder == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    // Moving in ascending order fills the header from the left, so with a full set of positions a
    // later move doesn't disturb a column already placed. Stored positions A 2, B 0, C 1 on a
    // header A B C give B A C after the first move and B C A after the second, and A then stands
    // where it belongs.
    std::sort(positions.begin(), positions.end());
    for (const auto &[position, c] : positions)
        if (position >= 0 && position < columnCount())
            header()->moveSection(header()->visualIndex(c), position);
}

// ---- the window -------------------------------------------------------------------------------

TfmUserManager::TfmUserManager(QWidget *Owner) : TfmChild(Owner)
{
    // The controls are made here, but m_host stays null until FormCreate, so handlers that may run
    // in between have to allow for that.
    setObjectName(QStringLiteral("fmUserManager"));
    KeepOwnCaption();
    setWindowTitle(QStringLiteral("User Manager"));
    resize(513, 409);
    gUserManager = this;
    CreateControls();
}

TfmUserManager::~TfmUserManager()
{
    // Cleared at the start of the teardown, so that UserManagerWindow no longer returns a window
    // that is being taken apart.
    if (gUserManager == this)
        gUserManager.clear();
    // Keeps a change signalled during the teardown from reaching bcbServersChange, which would use
    // the list and the host.
    if (bcbServers)
        bcbServers->OnChange = nullptr;
    // Cleared first: handlers that run while the manager goes see no manager.
    delete std::exchange(bm, nullptr);
    m_host.reset();
}

// The actions come first because the bar links, the popup items and their icons are taken from
// them. The list has to exist before the popup's Columns items, whose handlers work on it.
void TfmUserManager::CreateControls()
{
    TActionList *actions = ObjectActions();
    if (dmImages)
        actions->SetImages(dmImages->MenuImages);
    aAdd = actions->AddAction(QStringLiteral("aAdd"), QStringLiteral("Add User..."), {}, MenuImage::AddUser);
    aAdd->setToolTip(QStringLiteral("Add"));
    aAdd->OnExecute = [this](TAction *) { aAddExecute(); };
    // m_host is tested because the action exists from the constructor on, the host only from
    // FormCreate.
    aAdd->OnUpdate = [this](TAction *Sender) { Sender->setEnabled(m_host && m_host->GetConnected()); };
    aEdit = actions->AddAction(QStringLiteral("aEdit"), QStringLiteral("Edit User..."), {}, MenuImage::EditUser);
    aEdit->setToolTip(QStringLiteral("Edit"));
    aEdit->OnExecute = [this](TAction *) { aEditExecute(); };
    aDelete = actions->AddAction(QStringLiteral("aDelete"), QStringLiteral("Delete User"), {}, MenuImage::DeleteUser);
    aDelete->setToolTip(QStringLiteral("Delete"));
    aDelete->OnExecute = [this](TAction *) { aDeleteExecute(); };
    // Edit and Delete need a connection and a focused row. Add is updated first so that its
    // enabled state is current and not left from an earlier update. tlUsers is read when the
    // handler runs, as the list is made further down.
    const auto rowUpdate = [this](TAction *Sender) {
        aAdd->Update();
        Sender->setEnabled(aAdd->isEnabled() && tlUsers->currentItem());
    };
    aEdit->OnUpdate = rowUpdate;
    aDelete->OnUpdate = rowUpdate;

    bm = new TBarManager(this, QStringLiteral("bm"));
    if (dmImages)
        bm->SetImages(dmImages->MenuImages);
    dcTop = bm->AddDockControl(QStringLiteral("dcTop"), dsTop);
    dcBottom = bm->AddDockControl(QStringLiteral("dcBottom"), dsBottom);
    bcbServers = bm->AddItem<TBarCombo>(QStringLiteral("bcbServers"));
    bcbServers->SetCaption(QStringLiteral("Servers"));
    bcbServers->SetWidth(250);
    bcbServers->OnGetItemIcon = [](TBarCombo *, int Index) { return ServerChoiceIcon(Index); };
    bcbServers->OnChange = [this](TBarCombo *) { bcbServersChange(); };
    Tools = bm->AddBar(QStringLiteral("Tools"), QStringLiteral("Tools"), dcTop, {.NotDocking = {dsLeft, dsRight}});
    TBarItemLinks &links = Tools->ItemLinks();
    links.Add(aAdd);
    links.Add(aEdit);
    links.Add(aDelete);
    links.Add(bcbServers, true);
    links.Add(aDefaultSize(), true);

    auto *layout = new QVBoxLayout(bm->ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    tlUsers = new TUserList(bm->ClientArea());
    tlUsers->setObjectName(QStringLiteral("tlUsers"));
    QStringList names, captions;
    for (const ColumnInfo &column : kColumns) {
        names << QLatin1String(column.Name);
        captions << QLatin1String(column.Caption);
    }
    // These names have to be in place before LoadWindowState, since ApplyLayout looks the stored
    // columns up in them.
    tlUsers->SetColumnNames(names);
    // Also gives the tree its 26 columns, on which the header calls below and the columnCount
    // loops elsewhere depend.
    tlUsers->setHeaderLabels(captions);
    tlUsers->setRootIsDecorated(false);
    tlUsers->setAllColumnsShowFocus(true);
    tlUsers->setUniformRowHeights(true);
    tlUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlUsers->setSortingEnabled(true);
    tlUsers->sortByColumn(0, Qt::AscendingOrder);
    tlUsers->header()->setMinimumSectionSize(20);
    tlUsers->header()->resizeSection(0, 110);
    tlUsers->header()->resizeSection(1, 110);
    // Each column gets its width before it may be hidden, so that one shown later has 70 to return
    // to. Columns 16 to 25 start hidden and wait for ShowVersionColumns to learn the server's
    // version.
    for (int c = FirstPrivilegeColumn; c < ColumnCount; ++c) {
        tlUsers->header()->resizeSection(c, 70);
        if (c >= FirstLimitColumn)
            tlUsers->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        if (c >= FirstNewColumn)
            tlUsers->header()->setSectionHidden(c, true);
    }
    tlUsers->setContextMenuPolicy(Qt::CustomContextMenu);
    // Calls the handler directly and not through the action, so the action's enabled state isn't
    // consulted; aEditExecute checks the row and the connection itself.
    connect(tlUsers, &QTreeWidget::itemDoubleClicked, this, [this] { aEditExecute(); });
    layout->addWidget(tlUsers);

    pmUsers = new QMenu(this);
    pmUsers->setObjectName(QStringLiteral("pmUsers"));
    miAddUser = pmUsers->addAction(aAdd->text());
    miAddUser->setObjectName(QStringLiteral("miAddUser"));
    miEditUser = pmUsers->addAction(aEdit->text());
    miEditUser->setObjectName(QStringLiteral("miEditUser"));
    QFont bold = miEditUser->font();
    bold.setBold(true);
    miEditUser->setFont(bold);
    miDeleteUser = pmUsers->addAction(aDelete->text());
    miDeleteUser->setObjectName(QStringLiteral("miDeleteUser"));
    // The popup items are separate from the actions: a click is forwarded through Execute, while
    // the enabled state is copied over each time the menu is about to open.
    for (auto [item, action] : {std::pair{miAddUser, aAdd}, std::pair{miEditUser, aEdit}, std::pair{miDeleteUser, aDelete}}) {
        item->setIcon(action->icon());
        connect(item, &QAction::triggered, action, [action = action] { action->Execute(); });
    }
    pmUsers->addSeparator();
    miColumns = pmUsers->addMenu(QStringLiteral("Columns"));
    miColumns->setObjectName(QStringLiteral("miColumns"));
    // Tags count from 1 and columns from 0: tag 3 is the Select item and works on column 2. On a
    // click on a checked item, Qt unchecks it, the handler checks it again, and ColumnItemClick
    // unchecks it and hides the column. setChecked doesn't emit triggered, so this doesn't loop.
    for (int tag = 1; tag <= MenuColumnCount; ++tag) {
        QAction *item = miColumns->addAction(QLatin1String(kColumns[tag - 1].Caption));
        item->setObjectName(QStringLiteral("miColumn%1").arg(tag));
        item->setCheckable(true);
        item->setChecked(true);
        item->setProperty("Tag", tag);
        // The click toggles the check itself (ColumnItemClick); the menu's own toggle is undone.
        connect(item, &QAction::triggered, this, [this, item, tag] {
            item->setChecked(!item->isChecked());
            ColumnItemClick(tag);
        });
        miColumnItems << item;
    }
    connect(tlUsers, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        // Brings the actions up to date first, because the enabled states copied below would
        // otherwise be those of the last update.
        ObjectActions()->UpdateActions();
        miAddUser->setEnabled(aAdd->isEnabled());
        miEditUser->setEnabled(aEdit->isEnabled());
        miDeleteUser->setEnabled(aDelete->isEnabled());
        pmUsers->popup(tlUsers->viewport()->mapToGlobal(At));
    });
}

void TfmUserManager::FormCreate()
{
    TfmChild::FormCreate();
    // Gives the array one entry per column, so that ColumnItemClick has a valid index even before
    // a layout is loaded.
    ColumnWidths.fill(0, tlUsers->columnCount());
    m_host = std::make_unique<TMyHost>();
    // The registration is looked up through a lambda, so it follows the server chosen and the
    // database set at the time of the call.
    BindServerTunnel(*m_host, [this] { return TunnelRegistration(bcbServers->Text(), GetDatabase()); });
    SetObjectName(msg("sUserManager", "User Manager"));
    // The handler is taken off while the combo is filled, so that filling it can't start a
    // connection.
    const auto change = std::exchange(bcbServers->OnChange, nullptr);
    bcbServers->SetItems(ServerChoiceItems());
    bcbServers->SetItemIndex(0);
    bcbServers->OnChange = change;
}

void TfmUserManager::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

int TfmUserManager::GetObjectTypeCode() const
{
    return otUserManager;
}

QString TfmUserManager::GetStorageKey() const
{
    return QStringLiteral("\\Software\\Korvane\\Tidewell\\Forms\\Tools");
}

QString TfmUserManager::GetStorageSection() const
{
    return QStringLiteral("UserManager");
}

// The columns and the ColWidths array are both loaded from and saved to this key, below the
// window's own section.
QString TfmUserManager::ListViewKey() const
{
    return GetStorageKey() + QLatin1Char('\\') + GetStorageSection() + QStringLiteral("\\ListView");
}

// Action is set after the inherited call so that caFree is what stands: the window is destroyed on
// closing, and the next ShowUserManager builds a new one.
void TfmUserManager::FormClose(TCloseAction &Action)
{
    ScheduleExplorerSync(QString(), kAccountsType, kAccountsClosed);
    TfmChild::FormClose(Action);
    Action = caFree;
}

void TfmUserManager::LoadWindowState()
{
    TfmChild::LoadWindowState();
    LoadColumnsFromRegistry(static_cast<QObject *>(tlUsers), HKEY_CURRENT_USER, ListViewKey());
    // With nothing stored the collection is empty, and the widths and order from CreateControls
    // stay.
    if (tlUsers->Columns()->Count() > 0)
        tlUsers->ApplyLayout();
    // The array is first seeded with the widths now shown, which also give the menu its check
    // marks, and the stored array is read over it last. A hidden column measures 0 here, so the
    // stored value is what still knows its former width.
    ColumnWidths.fill(0, tlUsers->columnCount());
    for (int c = 0; c < tlUsers->columnCount(); ++c) {
        ColumnWidths[c] = tlUsers->ColumnWidth(c);
        if (c < miColumnItems.size())
            miColumnItems[c]->setChecked(ColumnWidths[c] >= 1);
    }
    LoadIntArrayFromRegistry(ColumnWidths, HKEY_CURRENT_USER, ListViewKey(), QStringLiteral("ColWidths"));
}

void TfmUserManager::SaveWindowState()
{
    TfmChild::SaveWindowState();
    // Copies the header into Columns before that is written; without it the layout last loaded or
    // stored would be saved again.
    tlUsers->StoreLayout();
    SaveColumnsToRegistry(static_cast<QObject *>(tlUsers), HKEY_CURRENT_USER, ListViewKey());
    SaveIntArrayToRegistry(ColumnWidths, HKEY_CURRENT_USER, ListViewKey(), QStringLiteral("ColWidths"));
}

// Needs m_host, so FormCreate has to have run. The combo's handler is detached during the changes
// and bcbServersChange is called once at the end, when both the login and the chosen entry are in
// place.
void TfmUserManager::SetDatabase(TMyDatabase *Database)
{
    TfmChild::SetDatabase(Database);
    const auto change = std::exchange(bcbServers->OnChange, nullptr);
    if (!Database) {
        bcbServers->SetItemIndex(0);
    } else {
        const bool connected = m_host->GetConnected();
        CopyLoginToHost(Database, *m_host);
        // The items are the servers registered now (a registration may have come since).
        bcbServers->SetItems(ServerChoiceItems());
        // An address not among the items gives -1, which the next line turns into entry 0, the one
        // that stands for no server.
        const int found = int(bcbServers->Items().indexOf(ServerAddressOf(Database)));
        bcbServers->SetItemIndex(std::max(found, 0));
        if (connected && found > 0) {
            try {
                m_host->Connect();
            } catch (const Exception &e) {
                ShowErrorBox(e.Message());
            }
        }
    }
    bcbServers->OnChange = change;
    bcbServersChange();
}

// ---- the server and the list ------------------------------------------------------------------

void TfmUserManager::SelectFirstServer()
{
    const auto change = std::exchange(bcbServers->OnChange, nullptr);
    bcbServers->SetItemIndex(0);
    bcbServers->OnChange = change;
}

// Starts from an empty list and a closed connection whatever was chosen before. The window ends in
// one of two states: connected with rows shown, or disconnected with an empty list and the first
// entry chosen.
void TfmUserManager::bcbServersChange()
{
    tlUsers->clear();
    m_host->Disconnect();
    if (bcbServers->ItemIndex() >= 1) {
        PointHostAt(*m_host, bcbServers->Text());
        // The login is asked for unless the window's database is registered with this same server
        // and login. The prompt is switched off again after Connect and also in the handler below,
        // so that it isn't left on for the connections made by the commands.
        m_host->SetLoginPrompt(!SameServerLogin(RegisteredOrNull(GetDatabase()), *m_host));
        try {
            const TWaitCursor wait;
            m_host->Connect();
            m_host->SetLoginPrompt(false);
            // Connect returning without an exception isn't taken as success; the state is asked
            // for.
            if (m_host->GetConnected()) {
                m_host->Users()->Load();
                // A server that yields no accounts is treated like a failed connection:
                // disconnecting here makes the last block return to the first entry.
                if (m_host->Users()->Count() == 0)
                    m_host->Disconnect();
                else
                    FillList(false);
            }
        } catch (const Exception &e) {
            m_host->SetLoginPrompt(false);
            ShowErrorBox(e.Message());
            m_host->Disconnect();
        }
    }
    // Reached by every outcome without a connection: no server chosen, a failure, or an empty
    // account list.
    if (!m_host->GetConnected()) {
        tlUsers->clear();
        SelectFirstServer();
    }
}

// Without Reload it shows what the host already holds, so the accounts must have been loaded. If
// the reload fails, it returns before touching the tree and the former rows stay. Rows keep only
// texts and marks, no pointer to an account, which is why the commands look accounts up by name
// and host.
void TfmUserManager::FillList(bool Reload)
{
    if (Reload) {
        try {
            const TWaitCursor wait;
            m_host->Users()->Load();
        } catch (const Exception &e) {
            ShowErrorBox(e.Message());
            return;
        }
    }
    ShowVersionColumns(m_host->GetServerVersion());

    tlUsers->setUpdatesEnabled(false);
    // Sorting is off while rows go in, so they aren't reordered on the way; switching it on again
    // sorts once by the column and direction of the header.
    tlUsers->setSortingEnabled(false);
    tlUsers->clear();
    const TMyUsers *users = m_host->Users();
    const QIcon image = ObjectImageIcon(ObjectImage::User);
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < users->Count(); ++i) {
        const TMyUser *user = users->GetItem(i);
        auto *row = new TUserRow(QStringList{user->GetName(), user->GetHost()});
        // Without this flag the marks are still drawn, but a click can't change them; privileges
        // are edited through the dialog.
        row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
        row->setIcon(0, image);
        const TMyPrivileges privileges = user->GetGlobalPrivileges();
        for (int p = 0; p <= myprReplicationClient; ++p)
            row->setCheckState(FirstPrivilegeColumn + p, privileges.contains(TMyPrivilege(p)) ? Qt::Checked : Qt::Unchecked);
        const TMyGrants *grants = user->Grants();
        // The order has to match the last three entries of kColumns, as the index is added to
        // column 23.
        const int limits[] = {grants->MaxQuestionsPerHour(), grants->MaxUpdatesPerHour(), grants->MaxConnectionsPerHour()};
        for (int l = 0; l < 3; ++l) {
            row->setText(FirstLimitColumn + l, QString::number(limits[l]));
            row->setTextAlignment(FirstLimitColumn + l, Qt::AlignRight | Qt::AlignVCenter);
        }
        rows << row;
    }
    tlUsers->addTopLevelItems(rows);
    tlUsers->setSortingEnabled(true);
    tlUsers->setUpdatesEnabled(true);
    // Taken after sorting is back on, so it is the row at the top of the sorted list and not the
    // first account loaded.
    if (QTreeWidgetItem *first = tlUsers->topLevelItem(0)) {
        tlUsers->setCurrentItem(first);
        first->setSelected(true);
    }
}

// A version of 40007 hides columns 16 to 25 and 40008 shows them. As it runs on each fill, it
// overrides what a stored layout says about hiding these columns; the Columns menu ends at column
// 15 and doesn't compete with it. The add and edit commands hand the same comparison to their
// dialogs, so the limit has to be changed in all three places.
void TfmUserManager::ShowVersionColumns(int ServerVersion)
{
    const bool shown = ServerVersion > 40007;
    for (int c = FirstNewColumn; c < ColumnCount; ++c)
        tlUsers->setColumnHidden(c, !shown);
}

// ---- commands ---------------------------------------------------------------------------------

bool TfmUserManager::ConnectHost()
{
    try {
        const TWaitCursor wait;
        m_host->Connect();
        m_host->Users()->Load();
    } catch (const Exception &e) {
        ShowErrorBox(e.Message());
        return false;
    }
    return m_host->GetConnected();
}

// A refusal ends here and isn't passed on. The callers reload the list in either case, so it shows
// what the server holds.
void TfmUserManager::ApplyUser(TMyUser *User)
{
    try {
        const TWaitCursor wait;
        User->Apply();
    } catch (const Exception &e) {
        ShowErrorBox(e.Message());
    }
}

void TfmUserManager::aAddExecute()
{
    if (!ConnectHost())
        return;
    // The new account joins the host's collection before the dialog opens, so even a cancelled
    // dialog needs the reload below.
    TMyUser *user = m_host->Users()->Add();
    if (AddUserDialog(user, m_host->GetServerVersion() > 40007))
        ApplyUser(user);
    // An account left unapplied goes with the reload.
    FillList(true);
}

void TfmUserManager::aEditExecute()
{
    const QTreeWidgetItem *row = tlUsers->currentItem();
    if (!row)
        return;
    // The key is copied out of the row before anything else runs, because FillList deletes the
    // rows. Columns 0 and 1 are logical numbers, so this holds even when the user has moved the
    // columns.
    const QString name = row->text(0), host = row->text(1);
    if (!ConnectHost())
        return;
    TMyUser *user = m_host->Users()->FindUser(name, host);
    // The account may have gone since the list was filled; the reload below then removes its row
    // as well.
    if (!user) {
        ShowErrorBox(msg("sUserNotFound", "Specified user not found!"));
    } else if (EditUserDialog(user, m_host->GetServerVersion() > 40007)) {
        ApplyUser(user);
    }
    FillList(true);
}

void TfmUserManager::aDeleteExecute()
{
    const QTreeWidgetItem *row = tlUsers->currentItem();
    if (!row)
        return;
    const QString name = row->text(0), host = row->text(1);
    // Asked before connecting, so a refusal leaves both the server and the list untouched.
    if (!ConfirmDestructive(FormatMessage(msg("sDeleteUserNamed", "Do you really want to delete the user '%s'@'%s'?"),
                                          {name, host})))
        return;
    if (!ConnectHost())
        return;
    // An account another client removed meanwhile is passed by.
    const int index = m_host->Users()->IndexOfUser(name, host);
    if (index >= 0) {
        try {
            const TWaitCursor wait;
            m_host->Users()->DeleteUser(index, true);
        } catch (const Exception &e) {
            // The server's refusal: the account stays, and the list shows it again.
            ShowErrorBox(e.Message());
        }
    }
    FillList(true);
}

// Flips the check itself, so the caller has to pass the item in its state before the click. Hiding
// a column 95 wide stores 95 and sets the width to 0; showing it again restores 95, or 70 if no
// width is known.
void TfmUserManager::ColumnItemClick(int Tag)
{
    if (Tag < 1 || Tag > miColumnItems.size())
        return;
    QAction *item = miColumnItems[Tag - 1];
    item->setChecked(!item->isChecked());
    if (Tag > tlUsers->columnCount())
        return;
    const int column = Tag - 1;
    if (item->isChecked()) {
        tlUsers->SetColumnWidth(column, ColumnWidths[column] > 0 ? ColumnWidths[column] : 70);
    } else {
        // Has to come before the column is hidden, as ColumnWidth returns 0 afterwards.
        ColumnWidths[column] = tlUsers->ColumnWidth(column);
        tlUsers->SetColumnWidth(column, 0);
    }
}

// ---- opening ----------------------------------------------------------------------------------

TfmUserManager *ShowUserManager(TMyDatabase *Database)
{
    TfmUserManager *window = gUserManager;
    if (!window)
        window = CreateForm<TfmUserManager>();
    window->SetDatabase(Database);
    // A minimized window is restored first, as otherwise it would stay minimized when shown.
    if (window->WindowState() == wsMinimized)
        window->SetWindowState(wsNormal);
    window->show();
    window->BringToFront();
    return window;
}

TfmUserManager *UserManagerWindow()
{
    return gUserManager;
}
