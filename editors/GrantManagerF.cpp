/*
 * Runs the window that shows and edits one account's privileges on the databases of a server, the
 * tables of a database or the columns of a table. The node picked in the tree combo sets that
 * level, as 0, 1 or 2, and with it the rows, the columns and the targets of the grants. A pick
 * goes through DatabaseNodeChanged to SetDatabase, which reads the accounts when the server
 * differs, fills the object rows and then has LoadGrants write the cells. The reload mostly comes
 * through a single-shot timer, so quick changes of account or privilege lead to one read. Server
 * reads go through ConnectHost, which must succeed before m_host's accounts are loaded.
 */
#include "editors/GrantManagerF.h"

#include "editors/TableEditorOpeners.h"
#include "kit/KitImages.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Application.h"
#include "shell/CommonFuncs.h"
#include "shell/FormControls.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/RegisterDB.h"
#include "shell/ShellOpeners.h"
#include "sql/SQLScriptF.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

// The one open grant manager. As a QPointer it turns null when the window is destroyed, so the
// functions at the end can test it to decide between reusing and creating.
QPointer<TfmGrantManager> gGrantManager;

// Server nodes carry PortRole and the database nodes below them DatabaseRole. Table nodes carry
// neither and are known by their text.
enum NodeRoles { DatabaseRole = Qt::UserRole + 1, PortRole };

constexpr int kHelpContext = 420;
// Milliseconds of quiet before the grants are read again.
constexpr int kReloadDelay = 400;
// The user manager's notice when it closes.
constexpr int kUserManagerType = 6;
constexpr int kUserManagerClosed = 5;

using localized::msg;

// An image number outside the list, or no image module at all, gives an empty icon, so the nodes
// still appear with their text.
QIcon ObjectIcon(int Image)
{
    if (!dmImages || Image < 0 || Image >= dmImages->ImageList->Count())
        return QIcon();
    return QIcon(QPixmap::fromImage(dmImages->ImageList->GetImage(Image)));
}

// The node holds a bare pointer that does not follow the database's lifetime. RefreshDatabaseTree
// and FindDatabaseNode therefore ask IsRegistered before they read through it.
TMyDatabase *NodeDatabase(const QStandardItem *Node)
{
    return Node ? static_cast<TMyDatabase *>(Node->data(DatabaseRole).value<void *>()) : nullptr;
}

// Compares addresses only and never reads through the pointer asked about, so the question may be
// put for a database that has already been deleted.
bool IsRegistered(const TMyDatabase *Database)
{
    const TMyDatabases *databases = RegisteredDatabases();
    for (int i = 0; databases && i < databases->Count(); ++i)
        if (databases->GetItem(i) == Database)
            return true;
    return false;
}

// This text is the key that ties a database to its server: the tree's top nodes are looked up by
// it, and FillObjectRows compares it with the node's own text.
QString ServerText(const TMyDatabase *Database)
{
    return FormatHostAndPort(Database->GetHost(), Database->GetPort());
}

// Inserts Node among Parent's children before the first whose text is not less than its own
// (ordinal comparison), else last.
void InsertOrdered(QStandardItem *Parent, QStandardItem *Node)
{
    // With children "a" and "c", a new "b" stops at "c" and goes in at 1. The comparison is by
    // character code, so "Zoo" comes before "apple".
    int at = Parent->rowCount();
    for (int i = 0; i < Parent->rowCount(); ++i) {
        if (Parent->child(i)->text().compare(Node->text(), Qt::CaseSensitive) >= 0) {
            at = i;
            break;
        }
    }
    Parent->insertRow(at, Node);
}

// The three pictures of a privilege cell: not granted, granted, granted WITH GRANT OPTION.
void DrawGrantImages(TCustomImageList *List)
{
    // The order of the pictures is the cell's value: 0, 1 and 2 index this list directly in the
    // delegate's paint and in its picker.
    for (int kind = 0; kind < 3; ++kind) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(128, 128, 128));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        if (kind > 0) {
            QPen tick(QColor(0, 128, 0), 2);
            p.setPen(tick);
            p.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 10.5), QPointF(11.5, 5)}));
        }
        if (kind == 2) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 0, 0));
            p.drawEllipse(QRectF(10, 10, 6, 6));
        }
        // The painter must finish before the list takes the image, since it still works on that
        // image until then.
        p.end();
        List->Add(image);
    }
}

// Draws a privilege cell as its picture; its editor picks "0", "1" or "2" from the pictures and
// hands the pick to the window instead of writing the cell.
class TGrantCellDelegate : public QStyledItemDelegate
{
public:
    TGrantCellDelegate(TfmGrantManager *Window, TCustomImageList *Images)
        : QStyledItemDelegate(Window), m_window(Window), m_images(Images)
    {
    }

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        if (GrantColumnField(Index.column()) < 0) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        // The style draws the cell without its text, which keeps the selection and focus look, and
        // the picture goes on top. In a column 44 wide a 16 pixel picture starts 14 pixels in.
        QStyleOptionViewItem option = Option;
        initStyleOption(&option, Index);
        option.text.clear();
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, option.widget);
        // A value outside 0 to 2 is drawn as the nearest picture, so the index always fits the
        // list.
        const int image = std::clamp(Index.data().toInt(), 0, 2);
        const QRect r = Option.rect;
        m_images->Draw(*Painter, r.x() + (r.width() - m_images->Width()) / 2,
                       r.y() + (r.height() - m_images->Height()) / 2, image);
    }

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // Privilege cells ask for at least 16 by 18 pixels, so that the picture is not cut off
        // when sizes follow the contents.
        QSize size = QStyledItemDelegate::sizeHint(Option, Index);
        return GrantColumnField(Index.column()) < 0 ? size : QSize(std::max(16, size.width()), std::max(18, size.height()));
    }

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &, const QModelIndex &Index) const override
    {
        // No editor for the object name, which is not a value the user can change here.
        if (GrantColumnField(Index.column()) < 0)
            return nullptr;
        auto *combo = new QComboBox(Parent);
        combo->setObjectName(QStringLiteral("GrantValuePicker"));
        // The items are added in value order, so the combo's index is the cell value and
        // setModelData can hand it on unchanged.
        for (int v = 0; v < 3; ++v)
            combo->addItem(QIcon(QPixmap::fromImage(m_images->GetImage(v))), QString::number(v));
        // A pick ends the edit at once.
        connect(combo, &QComboBox::activated, combo, [this, combo] {
            // createEditor is const, but the two signals are not, hence the cast. commitData comes
            // first because closing the editor ends the chance to read the pick.
            auto *self = const_cast<TGrantCellDelegate *>(this);
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }

    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override
    {
        // Setting the index from code does not emit activated, so showing the present value does
        // not count as a pick.
        if (auto *combo = qobject_cast<QComboBox *>(Editor))
            combo->setCurrentIndex(std::clamp(Index.data().toInt(), 0, 2));
    }

    void setModelData(QWidget *Editor, QAbstractItemModel *, const QModelIndex &) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(Editor)) {
            // The value is read now because the combo will be gone when the delayed call runs. The
            // model argument is left alone: the cell changes only after the server has accepted
            // the command.
            const int value = combo->currentIndex();
            // The command runs after the editor has gone: it may show an error box.
            QPointer<TfmGrantManager> window(m_window);
            QTimer::singleShot(0, m_window, [window, value] {
                if (window)
                    window->PickCellValue(value);
            });
        }
    }

private:
    TfmGrantManager *m_window;
    TCustomImageList *m_images;
};

} // namespace

// ---- the window -------------------------------------------------------------------------------

TfmGrantManager::TfmGrantManager(QWidget *Owner) : TfmChild(Owner), m_host(std::make_unique<TMyHost>())
{
    setObjectName(QStringLiteral("fmGrantManager"));
    KeepOwnCaption();
    setWindowTitle(msg("sGrantManager", "Grant Manager"));
    resize(764, 399);
    // Set in the constructor, so GrantManagerWindow already finds the window while its first
    // database is being loaded.
    gGrantManager = this;

    ilGrants = new TCustomImageList(16, 16, this);
    ilGrants->setObjectName(QStringLiteral("ilGrants"));
    DrawGrantImages(ilGrants);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // Single shot, so each start puts the reload off by another full delay instead of adding one
    // more.
    Timer->setSingleShot(true);
    Timer->setInterval(kReloadDelay);
    connect(Timer, &QTimer::timeout, this, [this] { LoadGrants(); });

    bm = new TBarManager(this, QStringLiteral("bm"));
    if (dmImages)
        bm->SetImages(dmImages->MenuImages);
    dcTop = bm->AddDockControl(QStringLiteral("dcTop"), dsTop);

    ActionList = new TActionList(this, QStringLiteral("ActionList"));
    if (dmImages)
        ActionList->SetImages(dmImages->MenuImages);
    bbExtractUser = ActionList->AddAction(QStringLiteral("bbExtractUser"), QStringLiteral("Extract User's Grants"), {},
                                          MenuImage::ExtractUserGrants);
    bbExtractUser->OnExecute = [this](TAction *) { bbExtractUserClick(); };
    bbExtractUsers = ActionList->AddAction(QStringLiteral("bbExtractUsers"), QStringLiteral("Extract All Users' Grants"),
                                           {}, MenuImage::ExtractAllGrants);
    bbExtractUsers->OnExecute = [this](TAction *) { bbExtractUsersClick(); };

    btvDatabases = bm->AddItem<TBarTreeCombo>(QStringLiteral("btvDatabases"));
    btvDatabases->SetCaption(QStringLiteral("Databases"));
    btvDatabases->SetWidth(300);
    // The tree is brought up to date on each drop-down, which is how databases connected or closed
    // since then enter or leave it.
    btvDatabases->OnDropDown = [this](TBarTreeCombo *) { RefreshDatabaseTree(); };
    btvDatabases->OnChange = [this](TBarTreeCombo *) { DatabaseNodeChanged(); };

    ToolBar = bm->AddBar(QStringLiteral("ToolBar"), QStringLiteral("ToolBar"), dcTop, {.NotDocking = {dsLeft, dsRight}});
    TBarItemLinks &links = ToolBar->ItemLinks();
    links.Add(btvDatabases);
    links.Add(bbExtractUser, true);
    links.Add(bbExtractUsers);
    links.Add(aDefaultSize(), true);

    // The order matters: the controls sit in bm's client area and their delegate takes ilGrants,
    // the menu hooks onto the grid, and the tree refresh needs btvDatabases.
    CreateControls();
    CreateMenu();
    RefreshDatabaseTree();
}

TfmGrantManager::~TfmGrantManager()
{
    // The pointer is cleared only if it still names this window, so another instance would not be
    // forgotten.
    if (gGrantManager == this)
        gGrantManager.clear();
    // From here no reload may start, and no change of selection during teardown may call
    // DatabaseNodeChanged on a half destroyed window.
    Timer->stop();
    if (btvDatabases)
        btvDatabases->OnChange = nullptr;
    // The bars go before the actions they link, which would otherwise rebuild them half freed.
    // Cleared first: handlers that run while the manager goes see no manager.
    delete std::exchange(bm, nullptr);
}

// Builds the accounts on the left and, on the right, the filter row above the grid. The grid shows
// md through mdFilter, so its row numbers are not md's.
void TfmGrantManager::CreateControls()
{
    auto *layout = new QVBoxLayout(bm->ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    spGrants = new QSplitter(Qt::Horizontal, bm->ClientArea());
    spGrants->setObjectName(QStringLiteral("spGrants"));
    layout->addWidget(spGrants);

    // Makes one side of the splitter: the widget is returned, and its layout comes back through
    // the reference parameter for the caller to fill.
    const auto panel = [this](QVBoxLayout *&Layout) {
        auto *widget = new QWidget(spGrants);
        Layout = new QVBoxLayout(widget);
        Layout->setContentsMargins(0, 0, 0, 0);
        Layout->setSpacing(0);
        return widget;
    };

    QVBoxLayout *leftLayout = nullptr;
    QWidget *left = panel(leftLayout);
    paPrivsFor = formcontrols::captionBar(left, "paPrivsFor", QStringLiteral(" Privileges for"));
    tlUsers = new QTreeWidget(left);
    tlUsers->setObjectName(QStringLiteral("tlUsers"));
    tlUsers->setColumnCount(2);
    tlUsers->setHeaderLabels({QStringLiteral("User"), QStringLiteral("Host")});
    tlUsers->setRootIsDecorated(false);
    tlUsers->setAllColumnsShowFocus(true);
    tlUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlUsers->setSortingEnabled(true);
    tlUsers->sortByColumn(0, Qt::AscendingOrder);
    tlUsers->header()->setSectionResizeMode(QHeaderView::Stretch);
    // The handler only records the account and starts the timer, so moving through the list with
    // the arrow keys does not read the server at each step.
    connect(tlUsers, &QTreeWidget::currentItemChanged, this, [this] { AccountChanged(); });
    leftLayout->addWidget(paPrivsFor);
    leftLayout->addWidget(tlUsers);

    QVBoxLayout *rightLayout = nullptr;
    QWidget *right = panel(rightLayout);
    paGrantsOn = formcontrols::captionBar(right, "paGrantsOn", QStringLiteral(" Grants on"));
    paGrantControl = new QWidget(right);
    paGrantControl->setObjectName(QStringLiteral("paGrantControl"));
    auto *controlLayout = new QHBoxLayout(paGrantControl);
    controlLayout->setContentsMargins(4, 3, 2, 3);
    laFilter = new QLabel(QStringLiteral("&Filter"), paGrantControl);
    laFilter->setObjectName(QStringLiteral("laFilter"));
    edFilter = new QLineEdit(paGrantControl);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    laFilter->setBuddy(edFilter);
    chGrantedOnly = new QCheckBox(QStringLiteral("&Granted only"), paGrantControl);
    chGrantedOnly->setObjectName(QStringLiteral("chGrantedOnly"));
    controlLayout->addWidget(laFilter);
    controlLayout->addWidget(chGrantedOnly);
    controlLayout->addWidget(edFilter, 1);
    connect(edFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(chGrantedOnly, &QCheckBox::toggled, this, [this] { ApplyFilter(); });

    md = new TGrantRows(this);
    md->setObjectName(QStringLiteral("md"));
    mdFilter = new TGrantFilter(this);
    mdFilter->setObjectName(QStringLiteral("mdFilter"));
    // The filter is applied when its terms change and after a load, as the rows are written
    // (a revoked row stays in view until then).
    mdFilter->setDynamicSortFilter(false);
    mdFilter->setSourceModel(md);

    dgGrants = new QTableView(right);
    dgGrants->setObjectName(QStringLiteral("dgGrants"));
    dgGrants->setModel(mdFilter);
    dgGrants->setItemDelegate(new TGrantCellDelegate(this, ilGrants));
    // No trigger opens the editor by itself. It opens only when eventFilter calls edit on Enter,
    // which leaves clicks and Space free for toggling.
    dgGrants->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgGrants->setSelectionMode(QAbstractItemView::SingleSelection);
    dgGrants->setSelectionBehavior(QAbstractItemView::SelectItems);
    dgGrants->setTabKeyNavigation(true);
    dgGrants->verticalHeader()->setVisible(false);
    dgGrants->verticalHeader()->setDefaultSectionSize(20);
    QFont bold = dgGrants->horizontalHeader()->font();
    bold.setBold(true);
    dgGrants->horizontalHeader()->setFont(bold);
    dgGrants->horizontalHeader()->setMinimumSectionSize(16);
    dgGrants->horizontalHeader()->setSectionResizeMode(GrantObjectNameColumn, QHeaderView::Stretch);
    // The privilege columns stay 44 pixels wide, and the object name takes whatever width is left.
    for (int c = 1; c < GrantColumnCount; ++c) {
        dgGrants->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        dgGrants->setColumnWidth(c, 44);
    }
    // Hidden until LoadGrants knows the server's version, which decides whether these two
    // privileges exist there.
    dgGrants->setColumnHidden(GrantFieldColumn(gfTmp), true);
    dgGrants->setColumnHidden(GrantFieldColumn(gfLock), true);
    dgGrants->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both are watched because Qt delivers the keys to the view but the mouse events to its
    // viewport.
    dgGrants->installEventFilter(this);
    dgGrants->viewport()->installEventFilter(this);
    // The selection model comes into being with setModel, so this connection has to follow it. A
    // later setModel would bring a new one and leave this connection behind.
    connect(dgGrants->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { CurrentRowChanged(); });

    rightLayout->addWidget(paGrantsOn);
    rightLayout->addWidget(paGrantControl);
    rightLayout->addWidget(dgGrants);
    spGrants->addWidget(left);
    spGrants->addWidget(right);
    spGrants->setStretchFactor(1, 1);
    // Initial widths that add up to the window's 764. Further growth goes to the right side, the
    // only one with a stretch factor.
    spGrants->setSizes({220, 544});
}

void TfmGrantManager::CreateMenu()
{
    pmObject = new QMenu(this);
    pmObject->setObjectName(QStringLiteral("pmObject"));
    // Captions and names are both indexed by the gm constants, so a new item needs its place in
    // the enumeration and in both arrays.
    static const char *const captions[GrantMenuItemCount] = {
        "Grant",        "Revoke",
        "Grant All",    "Grant All With GRANT OPTION",
        "Revoke All",   "Grant On All",
        "Grant On All With GRANT OPTION", "Revoke On All",
        "Grant All On All", "Grant All On All With GRANT OPTION",
        "Revoke All On All"};
    static const char *const names[GrantMenuItemCount] = {
        "miGrant",          "miRevoke",        "miGrantAll",         "miGrantAllWithOption",
        "miRevokeAll",      "miGrantOnAll",    "miGrantOnAllWithOption", "miRevokeOnAll",
        "miGrantAllOnAll",  "miGrantAllOnAllWithOption", "miRevokeAllOnAll"};
    for (int i = 0; i < GrantMenuItemCount; ++i) {
        if (i == gmGrantAll || i == gmRevokeAll || i == gmGrantOnAll || i == gmRevokeOnAll || i == gmGrantAllOnAll
            || i == gmRevokeAllOnAll)
            pmObject->addSeparator();
        pmItems[std::size_t(i)] = pmObject->addAction(QLatin1String(captions[i]));
        pmItems[std::size_t(i)]->setObjectName(QLatin1String(names[i]));
    }
    // Ties one menu item to its command. Run is moved into the connection, which keeps its own
    // copy for as long as the action lives.
    const auto on = [this](int Item, std::function<void()> Run) {
        connect(pmItems[std::size_t(Item)], &QAction::triggered, this, [Run = std::move(Run)] { Run(); });
    };
    // Ctrl held while picking the item adds the grant option, as it does with Space and with a
    // click in the grid.
    on(gmGrant, [this] { ChangeFocusedPrivilege(true, m_menuCtrl); });
    on(gmRevoke, [this] { ChangeFocusedPrivilege(false, false); });
    // The server comes first and the cells follow only on success, so a refused grant is never
    // shown as given. The other items for all privileges of a row work alike.
    on(gmGrantAll, [this] {
        if (GrantPrivileges(-1, false))
            SetCellValues(-1, false, false);
    });
    on(gmGrantAllWithOption, [this] {
        if (GrantPrivileges(-1, true))
            SetCellValues(-1, true, false);
    });
    on(gmRevokeAll, [this] {
        if (RevokePrivileges(-1))
            SetCellValues(-1, false, true);
    });
    // The commands over all rows write or reload the cells themselves, so nothing is left to do
    // here with their outcome.
    on(gmGrantOnAll, [this] { ApplyToAllRows(true, m_menuCtrl); });
    on(gmGrantOnAllWithOption, [this] { ApplyToAllRows(true, true); });
    on(gmRevokeOnAll, [this] { ApplyToAllRows(false, false); });
    on(gmGrantAllOnAll, [this] { ApplyAllToAllRows(true, false); });
    on(gmGrantAllOnAllWithOption, [this] { ApplyAllToAllRows(true, true); });
    on(gmRevokeAllOnAll, [this] { ApplyAllToAllRows(false, false); });
    connect(pmObject, &QMenu::aboutToShow, this, [this] {
        // Forgets the Ctrl state of the previous use, so an item triggered in some way the filter
        // does not see is taken as without Ctrl.
        m_menuCtrl = false;
        UpdateMenuStates();
    });
    // Whether Ctrl is held comes with the click or key that picks the item.
    pmObject->installEventFilter(this);
    // A scroll area reports this position in viewport coordinates, so it is mapped from the
    // viewport. Mapping from the grid itself would shift the menu by the header's height.
    connect(dgGrants, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        pmObject->popup(dgGrants->viewport()->mapToGlobal(At));
    });
}

void TfmGrantManager::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

int TfmGrantManager::GetObjectTypeCode() const
{
    return otGrantManager;
}

QString TfmGrantManager::GetStorageKey() const
{
    return QStringLiteral("\\Software\\Korvane\\Tidewell\\Forms\\Tools");
}

QString TfmGrantManager::GetStorageSection() const
{
    return QStringLiteral("GrantManager");
}

void TfmGrantManager::FormCloseQuery(bool &CanClose)
{
    TfmChild::FormCloseQuery(CanClose);
    // Overrides whatever the base answered: each privilege change goes to the server when it is
    // made, so no edits wait to be saved.
    CanClose = true;
}

void TfmGrantManager::FormClose(TCloseAction &Action)
{
    // Torn down only once closing is sure: a command that asked the window and was then
    // abandoned leaves it working.
    Timer->stop();
    md->Recreate();
    // Dropped before the base closes the window, so that a change of selection on the way out does
    // not start another load.
    btvDatabases->OnChange = nullptr;
    TfmChild::FormClose(Action);
    // Set after the base call, so its choice cannot win: the window is destroyed, not hidden, and
    // the next opening creates a new one.
    Action = caFree;
}

// ---- the tree combo ---------------------------------------------------------------------------

QStandardItem *TfmGrantManager::SelectedNode() const
{
    return btvDatabases->Selected();
}

// Climbs to the server node. A server node gives itself, and null gives null.
QStandardItem *TfmGrantManager::TopNode(QStandardItem *Node) const
{
    while (Node && Node->parent())
        Node = Node->parent();
    return Node;
}

// Counts the steps up to the server: -1 with nothing picked, 0 for a server, 1 for a database, 2
// for a table. The rows' kind, their targets and the visible columns all follow from this number.
int TfmGrantManager::NodeLevel() const
{
    const QStandardItem *node = SelectedNode();
    if (!node)
        return -1;
    int level = 0;
    for (; node->parent(); node = node->parent())
        ++level;
    return level;
}

// Brings the tree in line with the registered databases by removing what is gone and adding what
// is new. Nodes that still apply are kept, not rebuilt, so the selection and m_usersNode stay
// valid.
void TfmGrantManager::RefreshDatabaseTree()
{
    // Silenced while nodes come and go, since a selection moved by a removal would otherwise load
    // grants in the middle of the rebuild. The last line restores the handler.
    const auto change = std::exchange(btvDatabases->OnChange, nullptr);
    QStandardItemModel *model = btvDatabases->Model();
    TMyDatabases *databases = RegisteredDatabases();
    TStringList servers;
    QList<int> ports;
    if (databases)
        databases->GetServerList(&servers, AppSettings().GetShowDefPort(), &ports);
    QStringList texts;
    for (int i = 0; i < servers.Count(); ++i)
        texts << servers[i];

    // Counted downwards, so removing a row does not shift the ones still to be visited. The loops
    // over databases and tables below do the same.
    for (int h = model->rowCount() - 1; h >= 0; --h) {
        QStandardItem *server = model->item(h);
        // A server that is no longer listed goes only if it has databases below it; an empty
        // server node stays.
        if (server->rowCount() > 0 && !texts.contains(server->text())) {
            model->removeRow(h);
            continue;
        }
        for (int d = server->rowCount() - 1; d >= 0; --d) {
            const TMyDatabase *database = NodeDatabase(server->child(d));
            // The order of the tests matters: the pointer is read for its connection state only
            // once IsRegistered has found it alive.
            if (!database || !IsRegistered(database) || !database->GetConnected())
                server->removeRow(d);
        }
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (btvDatabases->FindTopNode(texts[i]))
            continue;
        auto *server = new QStandardItem(ObjectIcon(ObjectImage::Host), texts[i]);
        server->setEditable(false);
        // The port at the same position in the list belongs to this server; 3306, MySQL's default,
        // stands in when the list is shorter.
        server->setData(i < ports.size() ? ports[i] : 3306, PortRole);
        model->appendRow(server);
    }
    for (int i = 0; databases && i < databases->Count(); ++i) {
        TMyDatabase *database = databases->GetItem(i);
        QStandardItem *server = btvDatabases->FindTopNode(ServerText(database));
        if (!server)
            continue;
        QStandardItem *node = nullptr;
        // Looks for the database by address, so two registrations of the same database on one
        // server get a node each.
        for (int d = 0; d < server->rowCount() && !node; ++d)
            if (NodeDatabase(server->child(d)) == database)
                node = server->child(d);
        // Only connected databases have a node, because the tables below it are taken from the
        // loaded metadata.
        if (!database->GetConnected()) {
            if (node)
                server->removeRow(node->row());
            continue;
        }
        if (!node) {
            node = new QStandardItem(ObjectIcon(ObjectImage::DatabaseConnected), database->Alias());
            node->setEditable(false);
            node->setData(QVariant::fromValue<void *>(database), DatabaseRole);
            InsertOrdered(server, node);
        }
        TMyTables *tables = database->Tables();
        // Table nodes hold no pointer, so old and new are compared by name. With "a" and "b" in
        // the tree and "b" and "c" in the database, "a" is removed, "b" stays and "c" is inserted.
        QSet<QString> existing;
        for (int t = 0; tables && t < tables->Count(); ++t)
            existing.insert(tables->GetItem(t)->GetName());
        // A table dropped meanwhile leaves the tree as a new one enters it.
        QSet<QString> shown;
        for (int t = node->rowCount() - 1; t >= 0; --t) {
            if (existing.contains(node->child(t)->text()))
                shown.insert(node->child(t)->text());
            else
                node->removeRow(t);
        }
        for (int t = 0; tables && t < tables->Count(); ++t) {
            const QString name = tables->GetItem(t)->GetName();
            if (shown.contains(name))
                continue;
            auto *table = new QStandardItem(ObjectIcon(ObjectImage::Table), name);
            table->setEditable(false);
            InsertOrdered(node, table);
            // Recording the name here also keeps a name that occurs twice in the list from getting
            // two nodes.
            shown.insert(name);
        }
    }
    btvDatabases->OnChange = change;
}

// Matches by name, not by pointer, and returns the first registered hit. A database that is not
// connected has no node, so the result is null for it.
QStandardItem *TfmGrantManager::FindDatabaseNode(const QString &ServerText, const QString &DatabaseName) const
{
    QStandardItem *server = btvDatabases->FindTopNode(ServerText);
    for (int d = 0; server && d < server->rowCount(); ++d) {
        const TMyDatabase *database = NodeDatabase(server->child(d));
        if (database && IsRegistered(database) && database->GetName() == DatabaseName)
            return server->child(d);
    }
    return nullptr;
}

// Adapts the title, the name column's heading and the visible privileges to the picked node. It
// reads the selection, so it has to run after each change of it.
void TfmGrantManager::ApplyNodeLook()
{
    QStandardItem *node = SelectedNode();
    if (!node)
        return;
    const int level = NodeLevel();
    // Grows from the server downwards: for table orders in database shop on localhost the title
    // ends in [localhost.shop.orders].
    QString caption = TopNode(node)->text();
    const TMyDatabase *database = level == 1 ? NodeDatabase(node) : level == 2 ? NodeDatabase(node->parent()) : nullptr;
    if (database)
        caption += QLatin1Char('.') + database->GetName();
    if (level == 2)
        caption += QLatin1Char('.') + node->text();
    setWindowTitle(FormatMessage(msg("sGrantManagerCaption", "Grant Manager - [%s]"), {caption}));

    md->SetNameCaption(level == 0 ? msg("sDatabases", "Databases") : level == 1 ? msg("sTables", "Tables")
                                                                                 : msg("sFields", "Fields"));
    for (int f = 0; f < GrantFieldCount; ++f) {
        // These two depend on the server's version as well as the level, so LoadGrants and
        // FillObjectRows decide about them.
        if (f == gfTmp || f == gfLock)
            continue;
        // For a table the rows are its columns, and privileges that cannot be given on a column
        // disappear. At the other levels the same call brings them back.
        dgGrants->setColumnHidden(GrantFieldColumn(f), level == 2 && !FieldAppliesTo(f, gokColumn));
    }
    // Affects only the picker opened with Enter, which asks for the editable flag. Space and
    // clicks go on working on column rows.
    md->SetCellsEditable(level != 2);
}

// Runs when the user picks a node. It sets up the connection for that node first, then the look,
// then the data, as each step relies on the one before.
void TfmGrantManager::DatabaseNodeChanged()
{
    QStandardItem *node = SelectedNode();
    if (!node)
        return;
    // Off by default, since a database brings its own login in ConnectHost. Only the branch for a
    // bare server turns it on.
    m_host->SetLoginPrompt(false);
    const int level = NodeLevel();
    TMyDatabase *database = level == 1 ? NodeDatabase(node) : level == 2 ? NodeDatabase(node->parent()) : nullptr;
    if (level == 0) {
        // A bare server: its address from the node, the login asked for at the next connect.
        m_host->Disconnect();
        // Host and port are taken apart from the node's text, the same text ServerText builds for
        // the databases of that server.
        m_host->SetHost(ExtractHostName(node->text()));
        m_host->SetPort(ExtractHostPort(node->text()));
        m_host->SetLoginPrompt(true);
    }
    ApplyNodeLook();
    // Null for a bare server, which SetDatabase takes as the server level.
    SetDatabase(database);
    ApplyFilter();
    dgGrants->setCurrentIndex(mdFilter->index(0, 0));
    // A filter typed for the former node would hide rows of the new one. If there was text, the
    // change signal runs ApplyFilter once more.
    edFilter->clear();
}

// Serves both the pick in the tree and a call from outside. It first makes the node and the
// database agree, then loads accounts, rows and grants in that order.
void TfmGrantManager::SetDatabase(TMyDatabase *Database)
{
    TfmChild::SetDatabase(Database);
    QStandardItem *selected = SelectedNode();
    // Reached from outside with no node or just a server picked. If a database or table is already
    // picked, that node stays, so a table pick is not moved up to its database.
    if (Database && (!selected || !selected->parent())) {
        if (QStandardItem *node = FindDatabaseNode(ServerText(Database), Database->GetName())) {
            btvDatabases->SetSelected(node, true);
            ApplyNodeLook();
        }
    } else if (!Database && selected && selected->parent()) {
        // Without a database the window falls back to the server that held the former pick.
        btvDatabases->SetSelected(TopNode(selected), true);
        ApplyNodeLook();
    }
    selected = SelectedNode();
    // With nothing picked there is no server to ask, so no account may stay listed.
    if (!selected) {
        tlUsers->clear();
        return;
    }
    QStandardItem *top = TopNode(selected);
    bool usersRead = true;
    // The accounts belong to the server, so they are read again only when the pick moves under
    // another top node. A persistent index keeps naming the same node while others are inserted or
    // removed.
    if (QPersistentModelIndex(top->index()) != m_usersNode) {
        usersRead = LoadUsers();
        m_usersNode = QPersistentModelIndex(top->index());
    }
    FillObjectRows();
    if (tlUsers->topLevelItemCount() > 0) {
        // Picking the first account fires AccountChanged, which fills UserName and UserHost before
        // the timer runs out. Starting the timer below also covers an account that was already
        // current.
        if (!tlUsers->currentItem())
            tlUsers->setCurrentItem(tlUsers->topLevelItem(0));
        Timer->start();
    } else if (usersRead) {
        // The read went well but found no accounts. LoadGrants then still clears the cells and
        // sets the columns for the server's version.
        LoadGrants();
    } else {
        // The refusal was just shown; reading the grants would only meet it again.
        md->ClearCells();
    }
}

// Two notices matter here: a dropped table, and the closing of the user manager, after which the
// list of accounts may differ.
void TfmGrantManager::ObjectChanged(const QString &Name, int TypeCode, int ChangeKind)
{
    TfmChild::ObjectChanged(Name, TypeCode, ChangeKind);
    if (!SelectedNode())
        return;
    if (TypeCode == otTable && ChangeKind == CHANGE_DROPPED) {
        TableDropped(Name);
        return;
    }
    if (TypeCode != kUserManagerType || ChangeKind != kUserManagerClosed)
        return;
    const bool usersRead = LoadUsers();
    FillObjectRows();
    // After a failed read the error has been shown already, and a second connection would probably
    // only repeat it.
    if (usersRead)
        LoadGrants();
}

void TfmGrantManager::TableDropped(const QString &Name)
{
    QStandardItem *node = SelectedNode();
    const int level = NodeLevel();
    // Only the name is compared, since the notice brings no more than that.
    if (level == 2 && node->text() == Name) {
        // The picked table is gone: its database is picked instead, with the rows of its tables.
        btvDatabases->SetSelected(node->parent());
    } else if (level == 1) {
        // At database level the rows are the tables, so they are listed again and their cells,
        // emptied by the refill, are read anew.
        FillObjectRows();
        LoadGrants();
    }
    // Last, because it removes the dropped table's node, and by then the selection has moved off
    // it.
    RefreshDatabaseTree();
}

// ---- loading ----------------------------------------------------------------------------------

bool TfmGrantManager::ConnectHost()
{
    // A registered database hands its connection settings to m_host. At server level there is
    // none, and m_host keeps the address that DatabaseNodeChanged gave it.
    if (TMyDatabase *database = GetDatabase(); database && IsRegistered(database))
        database->AssignToHost(m_host.get());
    try {
        m_host->Connect();
    } catch (const Exception &e) {
        m_host->SetLoginPrompt(false);
        ShowErrorBox(e.Message());
        return false;
    }
    // A cancelled login connects nothing and says nothing.
    if (!m_host->GetConnected())
        return false;
    // Once a login has worked, the reloads that follow connect without asking. A cancelled login
    // returned above, so the prompt stays on for the next attempt.
    m_host->SetLoginPrompt(false);
    // Taken at each connect, because the fitting privileges, the menu states and the two
    // version-dependent columns are worked out from it.
    m_serverVersion = m_host->GetServerVersion();
    return true;
}

// Reads the account list over a connection opened just for that. The result is false after a
// refusal or a cancelled login, and the callers then skip reading grants.
bool TfmGrantManager::LoadUsers()
{
    const TWaitCursor wait;
    bool read = false;
    if (ConnectHost()) {
        try {
            m_host->Users()->Load();
            FillUsers();
            read = true;
        } catch (const Exception &e) {
            ShowErrorBox(e.Message());
        }
        // The loaded accounts stay in m_host after this, and the extraction commands work from
        // them.
        m_host->Disconnect();
    }
    if (!read) {
        // No account of another server stays listed as if it were this one's.
        const QSignalBlocker block(tlUsers);
        tlUsers->clear();
        // With the signals blocked AccountChanged does not run, so the account's name and host are
        // emptied here by hand.
        UserName.clear();
        UserHost.clear();
    }
    return read;
}

// Rebuilds the list and picks the former account again by name and host, as both together identify
// a MySQL account.
void TfmGrantManager::FillUsers()
{
    const QString user = UserName, host = UserHost;
    {
        // Blocked, so that clearing and filling do not pass through AccountChanged, which would
        // empty UserName and start a reload for each step.
        const QSignalBlocker block(tlUsers);
        // With sorting on, every added item would be moved into place at once. Switched on again
        // below, the tree sorts a single time.
        tlUsers->setSortingEnabled(false);
        tlUsers->clear();
        TMyUsers *users = m_host->Users();
        QTreeWidgetItem *focused = nullptr;
        for (int i = 0; i < users->Count(); ++i) {
            const TMyUser *account = users->GetItem(i);
            auto *item = new QTreeWidgetItem(tlUsers, {account->GetName(), account->GetHost()});
            item->setIcon(0, ObjectIcon(ObjectImage::User));
            if (account->GetName() == user && account->GetHost() == host)
                focused = item;
        }
        tlUsers->setSortingEnabled(true);
        if (focused)
            tlUsers->setCurrentItem(focused);
    }
    // The former account no longer exists or none was picked, so its name must not stay behind for
    // LoadGrants or ChangeRow.
    if (!tlUsers->currentItem())
        UserName.clear(), UserHost.clear();
}

void TfmGrantManager::AccountChanged()
{
    const QTreeWidgetItem *item = tlUsers->currentItem();
    UserName = item ? item->text(0) : QString();
    UserHost = item ? item->text(1) : QString();
    // Delayed, so holding an arrow key down in the list reads only the account where it comes to
    // rest.
    Timer->start();
}

// Lists the objects of the picked node without their privileges, which LoadGrants adds later. Its
// callers follow it with a reload or, after a refusal, with empty cells.
void TfmGrantManager::FillObjectRows()
{
    QStandardItem *node = SelectedNode();
    if (!node)
        return;
    const int level = NodeLevel();
    dgGrants->setUpdatesEnabled(false);
    md->Recreate();
    // Every BeginFill needs its EndFill, and the grid its updates back on, so the error path below
    // repeats both before it shows the message.
    md->BeginFill();
    try {
        if (level == 0) {
            // The rows at server level come from the registered databases, not from the server's
            // own list, so an unregistered database does not appear.
            const TMyDatabases *databases = RegisteredDatabases();
            QSet<QString> added;
            for (int i = 0; databases && i < databases->Count(); ++i) {
                const TMyDatabase *database = databases->GetItem(i);
                const QString name = database->GetName();
                // A registration without a database, or a second one of the same, adds no row.
                if (ServerText(database) != node->text() || name.isEmpty() || added.contains(name))
                    continue;
                added.insert(name);
                md->AddRow(gokDatabase, name);
            }
        } else if (TMyDatabase *database = GetDatabase()) {
            if (level == 1) {
                database->Tables()->LoadNames();
                TMyTables *tables = database->Tables();
                for (int i = 0; i < tables->Count(); ++i)
                    md->AddRow(gokTable, tables->GetItem(i)->GetName());
            } else if (TMyFields *fields = database->GetTableFields(node->text(), true)) {
                for (int i = 0; i < fields->Count(); ++i)
                    md->AddRow(gokColumn, fields->GetItem(i)->GetName());
            }
        }
    } catch (const Exception &e) {
        md->EndFill();
        dgGrants->setUpdatesEnabled(true);
        ShowErrorBox(e.Message());
        return;
    }
    md->EndFill();
    // Below the server level these two privileges are hidden whatever the version; LoadGrants
    // touches them only at level 0.
    if (level > 0) {
        dgGrants->setColumnHidden(GrantFieldColumn(gfTmp), true);
        dgGrants->setColumnHidden(GrantFieldColumn(gfLock), true);
    }
    dgGrants->setCurrentIndex(mdFilter->index(0, 0));
    dgGrants->setUpdatesEnabled(true);
}

// Turns a row into the object a grant names. Row id gives column id of table orders in shop when
// that table is picked, and row orders gives table orders when shop is picked. Without a database
// name the target is empty: ChangeRow refuses it and LoadGrants stops there.
TGrantTarget TfmGrantManager::RowTarget(const TGrantRow &Row) const
{
    const int level = NodeLevel();
    if (level == 0)
        return TGrantTarget::OnDatabase(Row.ObjectName);
    const TMyDatabase *database = GetDatabase();
    const QString databaseName = database ? database->GetName() : QString();
    if (databaseName.isEmpty())
        return {};
    if (level == 1)
        return TGrantTarget{databaseName, Row.ObjectName, {}};
    const QStandardItem *node = SelectedNode();
    return TGrantTarget{databaseName, node ? node->text() : QString(), Row.ObjectName};
}

namespace {

// The null character between the parts keeps different targets apart: "ab" with "c" and "a" with
// "bc" would otherwise give the same key.
QString TargetKey(const TGrantTarget &Target)
{
    return Target.Database + QChar(0) + Target.Table + QChar(0) + Target.Column;
}

} // namespace

// Reads the account's grants and writes them into the rows already listed. It adds and removes no
// rows, so FillObjectRows has to come first.
void TfmGrantManager::LoadGrants()
{
    // This call does the work a pending timer was set for, so the timer is stopped to avoid a
    // second read.
    Timer->stop();
    // Row and column in the filtered view, kept because ApplyFilter below puts the focus back on
    // the first row.
    const int remembered = std::max(0, dgGrants->currentIndex().row());
    const int column = std::max(0, dgGrants->currentIndex().column());
    if (!ConnectHost())
        return;
    if (NodeLevel() == 0) {
        const bool later = m_serverVersion >= GrantVersion::TmpAndLock;
        dgGrants->setColumnHidden(GrantFieldColumn(gfTmp), !later);
        dgGrants->setColumnHidden(GrantFieldColumn(gfLock), !later);
    }
    try {
        // After a failure the cells stay as they were, since nothing has been cleared yet.
        m_host->Users()->Load();
    } catch (const Exception &e) {
        ShowErrorBox(e.Message());
        return;
    }
    const TWaitCursor wait;
    dgGrants->setUpdatesEnabled(false);
    // Rows without a grant are skipped below, so emptying everything first is what shows them as
    // not granted.
    md->ClearCells();
    if (const TMyGrants *grants = m_host->Users()->GetUserGrants(UserName, UserHost, false)) {
        // Thousands of rows: each finds its grant by its target in one look-up.
        QHash<QString, const TMyGrant *> byTarget;
        for (int i = 0; i < grants->Count(); ++i) {
            const TMyGrant *grant = grants->Items(i);
            const QString key = TargetKey(grant->TargetParts());
            // If two grants name the same target, the first one counts.
            if (!byTarget.contains(key))
                byTarget.insert(key, grant);
        }
        for (int row = 0; row < md->Count(); ++row) {
            const TGrantTarget target = RowTarget(md->Row(row));
            // Without a database name no row at this level has a target of its own, so the
            // remaining rows need not be tried.
            if (target.Level() == myglGlobal)
                break;
            const TMyGrant *grant = byTarget.value(TargetKey(target));
            if (!grant)
                continue;
            // The option belongs to the whole grant, so it marks each of its privileges: SELECT
            // and INSERT with the option give two cells of 2, and the rest stay 0.
            const int value = grant->Privileges.contains(myprGrant) ? 2 : 1;
            std::array<int, GrantFieldCount> cells{};
            for (int f = 0; f < GrantFieldCount; ++f)
                if (grant->Privileges.contains(GrantFieldPrivilege(f)))
                    cells[std::size_t(f)] = value;
            md->SetCells(row, cells);
        }
    }
    ApplyFilter();
    // If the filter now shows fewer rows than before, the first row keeps the focus that
    // ApplyFilter gave it.
    if (remembered < mdFilter->rowCount())
        dgGrants->setCurrentIndex(mdFilter->index(remembered, column));
    dgGrants->setUpdatesEnabled(true);
}

void TfmGrantManager::ApplyFilter()
{
    mdFilter->SetFilter(edFilter->text(), chGrantedOnly->isChecked());
    // Moves to the first shown row but stays in the same column, so the focused privilege is still
    // the one the user was working on.
    dgGrants->setCurrentIndex(mdFilter->index(0, std::max(0, dgGrants->currentIndex().column())));
    // Called directly because the index may be the same as before while another object now stands
    // in that row, and then no change is signalled.
    CurrentRowChanged();
}

// Compares with the text last set through here, not with what the user has typed since. The new
// text reaches the grid through the edit's change signal.
void TfmGrantManager::SetObjectFilter(const QString &Text)
{
    if (Text == m_objectFilter)
        return;
    m_objectFilter = Text;
    edFilter->setText(Text);
}

// The focused row as an index into md, or -1 without one. Filtering moves rows, so the grid's own
// number would name the wrong object.
int TfmGrantManager::CurrentRow() const
{
    const QModelIndex current = dgGrants->currentIndex();
    return current.isValid() ? mdFilter->mapToSource(current).row() : -1;
}

// Gives -1 without a focused cell and also on the object name, so the commands for one privilege
// do nothing there.
int TfmGrantManager::FocusedField() const
{
    const QModelIndex current = dgGrants->currentIndex();
    return current.isValid() ? GrantColumnField(current.column()) : -1;
}

// Keeps ObjectName and ObjectKind in step with the focused row. With no row the name is empty and
// the kind falls back to a database.
void TfmGrantManager::CurrentRowChanged()
{
    const int row = CurrentRow();
    ObjectName = row >= 0 ? md->Row(row).ObjectName : QString();
    ObjectKind = row >= 0 ? md->Row(row).Kind : gokDatabase;
}

// ---- helpers of the window --------------------------------------------------------------------

TfmGrantManager *ShowGrantManager(TMyDatabase *Database)
{
    // An open window is only brought forward: Database is not passed on, and the node and account
    // the user was working with stay.
    if (gGrantManager) {
        if (gGrantManager->WindowState() == wsMinimized)
            gGrantManager->SetWindowState(wsNormal);
        gGrantManager->BringToFront();
        return gGrantManager;
    }
    auto *window = CreateForm<TfmGrantManager>();
    // Loaded before it is shown, so the window appears with its rows. The grants may follow a
    // moment later through the timer.
    window->SetDatabase(Database);
    window->show();
    return window;
}

TfmGrantManager *ShowObjectGrants(TMyDatabase *Database, const QString &TableName)
{
    // With the window already open the table name is left aside too, so the user's own filter is
    // not replaced.
    if (gGrantManager)
        return ShowGrantManager(Database);
    TfmGrantManager *window = ShowGrantManager(Database);
    // Set after the database has filled the rows, so the filter has the tables to work on.
    window->SetObjectFilter(TableName);
    return window;
}

TfmGrantManager *GrantManagerWindow()
{
    return gGrantManager;
}

// Hooks this window into the program by filling the shared openers, through which other windows
// reach it without including it.
void InstallGrantManagerOpeners()
{
    TShellOpeners &openers = ShellOpeners();
    openers.ShowGrantManager = [](TMyDatabase *Database) { ShowGrantManager(Database); };
    openers.ShowObjectGrants = [](TMyDatabase *Database, const QString &TableName) {
        ShowObjectGrants(Database, TableName);
    };
    openers.GrantManager = WindowClassOf<TfmGrantManager>();
    // The selector text of the other tool windows stays theirs.
    openers.DatabaseSelectorText = [previous = openers.DatabaseSelectorText](const TfmChild *Window) {
        // Answers only for a grant manager and passes any other window to the function that was
        // installed before, captured ahead of the assignment. With none installed the text is
        // empty.
        if (const auto *window = dynamic_cast<const TfmGrantManager *>(Window))
            return window->btvDatabases->Text();
        return previous ? previous(Window) : QString();
    };
    // Copies the opener assigned above, so it has to come after that assignment.
    TableEditorOpeners().ShowObjectGrants = openers.ShowObjectGrants;
}
