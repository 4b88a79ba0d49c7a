/*
 * Shows one server's variables, process list and uptime in a window that works through its own
 * TMyHost. Choosing a server, by hand or through SetDatabase, ends in bcbHostsChange, which
 * connects once, fills both lists, closes the connection and starts a timer that counts the uptime
 * on locally. Later refreshes and kills open a connection just for the call. FormCreate must run
 * before SetDatabase, because it creates the host object and fills the server list.
 */
#include "editors/server/ServerPropsF.h"

#include "editors/server/ServerHost.h"
#include "editors/server/UserManagerF.h"
#include "kit/KitImages.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/bars/FormStorage.h"
#include "platform/classes/Application.h"
#include "platform/classes/DateTime.h"
#include "platform/classes/PageControl.h"
#include "platform/classes/StatusBar.h"
#include "shell/CommonFuncs.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/RegisterDB.h"
#include "shell/ShellOpeners.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

constexpr int kHelpContext = 560;
constexpr int kProcIdColumn = 0;
constexpr int kProcUserColumn = 1;
constexpr int kProcHostColumn = 2;
constexpr int kProcTimeColumn = 5;

using localized::msg;

// A process row: ID and Time sort as numbers.
class TProcessRow : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The tree calls this while sorting. A row that is in no tree yet is compared by column 0.
    bool operator<(const QTreeWidgetItem &Other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        // As text "10" would sort before "9", so the two numeric columns are compared as numbers.
        const TTreeColumnKind kind = column == kProcIdColumn || column == kProcTimeColumn ? TTreeColumnKind::Number
                                                                                           : TTreeColumnKind::Other;
        return CompareTreeListNodes(kind, this, &Other, column, false) < 0;
    }
};

QTreeWidget *MakeList(QWidget *Parent, const char *Name, const QStringList &Captions)
{
    auto *list = new QTreeWidget(Parent);
    list->setObjectName(QLatin1String(Name));
    list->setHeaderLabels(Captions);
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    // With this policy Qt emits customContextMenuRequested instead of handling the click itself;
    // CreateControls connects that signal to the popup menus.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

// Every row of a list, its cells joined by tabs.
QString ListText(const QTreeWidget *List)
{
    // Rows come in the order shown, without the column captions. An empty list gives an empty
    // string.
    QStringList rows;
    for (int i = 0; i < List->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = List->topLevelItem(i);
        QStringList cells;
        for (int c = 0; c < List->columnCount(); ++c)
            cells << row->text(c);
        rows << cells.join(QLatin1Char('\t'));
    }
    return rows.join(QLatin1Char('\n'));
}

} // namespace

// ---- the window -------------------------------------------------------------------------------

TfmServerProps::TfmServerProps(QWidget *Owner) : TfmChild(Owner)
{
    setObjectName(QStringLiteral("fmServerProps"));
    KeepOwnCaption();
    setWindowTitle(msg("sServerProps", "Server Properties"));
    resize(560, 420);

    UpTimer = new QTimer(this);
    UpTimer->setObjectName(QStringLiteral("UpTimer"));
    UpTimer->setInterval(1000);
    connect(UpTimer, &QTimer::timeout, this, [this] { UpTimerTimer(); });

    // The order matters: CreateActions also makes the two lists, and CreateControls puts both the
    // actions and the lists into the bars, pages and menus.
    CreateActions();
    CreateControls();
}

TfmServerProps::~TfmServerProps()
{
    UpTimer->stop();
    // Taking the bars down must not call back into bcbHostsChange, which would use the lists and
    // the host of a window that is going away.
    if (bcbHosts)
        bcbHosts->OnChange = nullptr;
    // The bars go before the actions they link, which would otherwise rebuild them half freed.
    // Cleared first: handlers that run while the manager goes see no manager.
    delete std::exchange(bm, nullptr);
    m_host.reset();
}

void TfmServerProps::CreateActions()
{
    TActionList *actions = ObjectActions();
    if (dmImages)
        actions->SetImages(dmImages->MenuImages);
    aRefresh = actions->AddAction(QStringLiteral("aRefresh"), QStringLiteral("&Refresh"), {}, MenuImage::Refresh);
    aRefresh->OnExecute = [this](TAction *) { aRefreshExecute(); };
    aRefresh->OnUpdate = [this](TAction *Sender) { Sender->setEnabled(ServerChosen()); };
    aKillProcess = actions->AddAction(QStringLiteral("aKillProcess"), QStringLiteral("&Kill process"));
    aKillProcess->OnExecute = [this](TAction *) { aKillProcessExecute(); };
    aKillProcess->OnUpdate = [this](TAction *Sender) {
        Sender->setEnabled(tlProcs->topLevelItemCount() > 0 && tlProcs->currentItem());
    };
    // These two helpers build an update handler for a given list. The list pointer is copied when
    // the helper is called, so they are called only after MakeList has run. Export also needs the
    // shell's ExportTreeList hook, which may be unset.
    const auto exportUpdate = [](QTreeWidget *List) {
        return [List](TAction *Sender) {
            Sender->setEnabled(Sender->isVisible() && List->topLevelItemCount() > 0 && ShellOpeners().ExportTreeList);
        };
    };
    const auto copyUpdate = [](QTreeWidget *List) {
        return [List](TAction *Sender) { Sender->setEnabled(List->topLevelItemCount() > 0); };
    };
    aExportVars = actions->AddAction(QStringLiteral("aExportVars"), QStringLiteral("E&xport variables..."));
    aExportVars->OnExecute = [this](TAction *) { aExportVarsExecute(); };
    aCopyVars = actions->AddAction(QStringLiteral("aCopyVars"), QStringLiteral("&Copy variables to Clipboard"));
    aCopyVars->OnExecute = [this](TAction *) { aCopyVarsExecute(); };
    aExportProcs = actions->AddAction(QStringLiteral("aExportProcs"), QStringLiteral("E&xport process list..."));
    aExportProcs->OnExecute = [this](TAction *) { aExportProcsExecute(); };
    aCopyProcs = actions->AddAction(QStringLiteral("aCopyProcs"), QStringLiteral("&Copy process list to Clipboard"));
    aCopyProcs->OnExecute = [this](TAction *) { aCopyProcsExecute(); };

    // The lists exist before the update handlers first run.
    tlVars = MakeList(this, "tlVars", {QStringLiteral("Name"), QStringLiteral("Value")});
    tlProcs = MakeList(this, "tlProcs",
                       {QStringLiteral("ID"), QStringLiteral("User"), QStringLiteral("Host"), QStringLiteral("DB"),
                        QStringLiteral("Command"), QStringLiteral("Time"), QStringLiteral("State"), QStringLiteral("Info")});
    aExportVars->OnUpdate = exportUpdate(tlVars);
    aCopyVars->OnUpdate = copyUpdate(tlVars);
    aExportProcs->OnUpdate = exportUpdate(tlProcs);
    aCopyProcs->OnUpdate = copyUpdate(tlProcs);
}

void TfmServerProps::CreateControls()
{
    bm = new TBarManager(this, QStringLiteral("bm"));
    if (dmImages)
        bm->SetImages(dmImages->MenuImages);
    dcTop = bm->AddDockControl(QStringLiteral("dcTop"), dsTop);
    dcBottom = bm->AddDockControl(QStringLiteral("dcBottom"), dsBottom);

    bcbHosts = bm->AddItem<TBarCombo>(QStringLiteral("bcbHosts"));
    bcbHosts->SetCaption(QStringLiteral("Hosts"));
    bcbHosts->SetWidth(250);
    // The index decides the picture, so the prompt at index 0 gets an empty icon.
    bcbHosts->OnGetItemIcon = [](TBarCombo *, int Index) { return ServerChoiceIcon(Index); };
    bcbHosts->OnChange = [this](TBarCombo *) { bcbHostsChange(); };

    ToolBar = bm->AddBar(QStringLiteral("ToolBar"), QStringLiteral("ToolBar"), dcTop, {.NotDocking = {dsLeft, dsRight}});
    TBarItemLinks &links = ToolBar->ItemLinks();
    links.Add(aRefresh);
    links.Add(bcbHosts, true);
    links.Add(aDefaultSize(), true);

    auto *layout = new QVBoxLayout(bm->ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Pages = new TPageControl(bm->ClientArea());
    Pages->setObjectName(QStringLiteral("Pages"));
    tsVar = new QWidget(Pages);
    tsVar->setObjectName(QStringLiteral("tsVar"));
    tsProc = new QWidget(Pages);
    tsProc->setObjectName(QStringLiteral("tsProc"));
    for (auto [page, list] : {std::pair{tsVar, tlVars}, std::pair{tsProc, tlProcs}}) {
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        // The lists were created as children of the window and move to their pages here. Changing
        // the parent hides a widget in Qt, hence the show() below.
        list->setParent(page);
        pageLayout->addWidget(list);
        list->show();
    }
    Pages->addTab(tsVar, QStringLiteral("&Variables"));
    Pages->addTab(tsProc, QStringLiteral("&Process List"));
    tlVars->header()->resizeSection(0, 220);
    // One width for each caption given to tlProcs in CreateActions, in the same order. A new
    // column needs a width here and a higher loop limit.
    const int widths[] = {50, 80, 120, 90, 70, 50, 90, 200};
    for (int c = 0; c < 8; ++c)
        tlProcs->header()->resizeSection(c, widths[c]);

    stServer = new TStatusBar(bm->ClientArea());
    stServer->setObjectName(QStringLiteral("stServer"));
    // Wide enough for a current server's whole version text.
    stServer->AddPanel(320);
    stServer->AddPanel(150);
    stServer->AddPanel(50);
    layout->addWidget(Pages);
    layout->addWidget(stServer);

    pmVar = new QMenu(this);
    pmVar->setObjectName(QStringLiteral("pmVar"));
    pmVar->addAction(aRefresh);
    pmVar->addSeparator();
    pmVar->addAction(aExportVars);
    pmVar->addAction(aCopyVars);
    pmProcess = new QMenu(this);
    pmProcess->setObjectName(QStringLiteral("pmProcess"));
    pmProcess->addAction(aKillProcess);
    pmProcess->addSeparator();
    pmProcess->addAction(aRefresh);
    pmProcess->addSeparator();
    pmProcess->addAction(aExportProcs);
    pmProcess->addAction(aCopyProcs);
    for (auto [list, menu] : {std::pair{tlVars, pmVar}, std::pair{tlProcs, pmProcess}}) {
        // The loop's names are structured bindings, so they are captured through copies. The
        // position arrives in the coordinates of the list's viewport, and mapping it from the list
        // itself would shift the menu by the header's height.
        connect(list, &QWidget::customContextMenuRequested, this, [this, list = list, menu = menu](const QPoint &At) {
            // Brings the enabled states up to date with the current rows and selection before the
            // menu shows them.
            ObjectActions()->UpdateActions();
            menu->popup(list->viewport()->mapToGlobal(At));
        });
    }
    // Set last, so that adding the pages above cannot start a load before FormCreate has made the
    // host object.
    Pages->OnChange = [this](QObject *) { LoadShownPage(); };
}

void TfmServerProps::FormCreate()
{
    TfmChild::FormCreate();
    // The host object must exist before the tunnel is bound to its connection and before a page is
    // loaded or a database set.
    m_host = std::make_unique<TMyHost>();
    // The registration of the chosen server decides at each connect whether a tunnel is needed.
    BindServerTunnel(*m_host, [this] { return TunnelRegistration(bcbHosts->Text(), GetDatabase()); });
    FormStorage()->AddStoredProp(QStringLiteral("Pages.ActivePage"));
    // The Variables page unless the stored state names the other one.
    Pages->setCurrentWidget(tsVar);
    SetObjectName(msg("sServerProps", "Server Properties"));
    // The handler is taken out while the list is filled, so that no change notice runs
    // bcbHostsChange halfway. Index 0 is the prompt, so the load below finds no server chosen and
    // returns at once.
    const auto change = std::exchange(bcbHosts->OnChange, nullptr);
    bcbHosts->SetItems(ServerChoiceItems());
    bcbHosts->SetItemIndex(0);
    bcbHosts->OnChange = change;
    LoadShownPage();
}

void TfmServerProps::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

int TfmServerProps::GetObjectTypeCode() const
{
    return otServerProperties;
}

QString TfmServerProps::GetStorageKey() const
{
    return QStringLiteral("\\Software\\Korvane\\Tidewell\\Forms\\Tools");
}

QString TfmServerProps::GetStorageSection() const
{
    return QStringLiteral("ServerProps");
}

void TfmServerProps::FormClose(TCloseAction &Action)
{
    UpTimer->stop();
    TfmChild::FormClose(Action);
    // Set after the inherited call so that it overrides whatever action that chose: closing frees
    // the window.
    Action = caFree;
}

void TfmServerProps::SetDatabase(TMyDatabase *Database)
{
    TfmChild::SetDatabase(Database);
    int index = 0;
    if (Database) {
        // The login has to be copied first, because bcbHostsChange replaces only host and port and
        // then compares the result with the registration.
        CopyLoginToHost(Database, *m_host);
        // A missing address gives -1, and 0 is the prompt; both end as index 0, with no server
        // chosen.
        const int found = int(bcbHosts->Items().indexOf(ServerAddressOf(Database)));
        index = found > 0 ? found : 0;
    }
    // The index is set with the handler detached and bcbHostsChange is then called directly, so it
    // runs exactly once, even when the index stays the same. Without a database this only clears
    // the display.
    const auto change = std::exchange(bcbHosts->OnChange, nullptr);
    bcbHosts->SetItemIndex(index);
    bcbHosts->OnChange = change;
    bcbHostsChange();
}

bool TfmServerProps::ServerChosen() const
{
    return bcbHosts->ItemIndex() > 0;
}

// ---- reading ----------------------------------------------------------------------------------

void TfmServerProps::bcbHostsChange()
{
    (Pages->currentWidget() == tsProc ? tlProcs : tlVars)->clear();
    // The old server's timer, uptime and version go first, so nothing of them remains when no
    // server is chosen or the connection fails.
    UpTimer->stop();
    Uptime = 0;
    ServerVersion.clear();
    stServer->SetPanelText(0, QString());
    stServer->SetPanelText(1, QString());
    if (!ServerChosen())
        return;

    // The old connection closes before the address changes, which also gives back a tunnel share
    // it held.
    m_host->Disconnect();
    PointHostAt(*m_host, bcbHosts->Text());
    // The window can outlive its registration, so the pointer is checked before SameServerLogin
    // reads through it.
    TMyDatabase *database = RegisteredOrNull(GetDatabase());
    const bool known = SameServerLogin(database, *m_host);
    // The user is asked for a login unless the one held belongs to exactly this server's
    // registration. Choosing another server from the list therefore prompts, and the old password
    // is not sent there unasked.
    m_host->SetLoginPrompt(!known);
    try {
        const TWaitCursor wait;
        m_host->Connect();
    } catch (const Exception &e) {
        ShowErrorBox(e.Message());
    }
    // Tested apart from the exception, since Connect may also return without a connection. In both
    // cases the choice falls back to the prompt entry, with the handler detached so that this
    // function does not run again.
    if (!m_host->GetConnected()) {
        m_host->SetLoginPrompt(false);
        const auto change = std::exchange(bcbHosts->OnChange, nullptr);
        bcbHosts->SetItemIndex(0);
        bcbHosts->OnChange = change;
        return;
    }
    // Keeps one connection open for both loads below and closes it however the function ends.
    // RefillList finds it open and so leaves it alone.
    const auto disconnect = qScopeGuard([this] { m_host->Disconnect(); });
    // From here on the host holds a login that worked, so later connects for a refresh or a kill
    // go without asking.
    m_host->SetLoginPrompt(false);
    // Must run before the status texts are set, since it also stores ServerVersion and Uptime. If
    // it fails, they keep the empty text and 0 set above.
    LoadVariables();
    LoadProcesses();
    stServer->SetPanelText(0, FormatMessage(msg("sServerVer", "Server Version: %s"), {ServerVersion}));
    ShowUptime();
    UpTimer->start();
}

// The result says whether the host can be used; Connected says whether this call opened the
// connection, in which case the caller must close it. On a connection that was already open the
// result is true and Connected false, so nested calls do not close it too early.
bool TfmServerProps::ConnectHost(bool &Connected)
{
    Connected = false;
    if (m_host->GetConnected())
        return true;
    try {
        const TWaitCursor wait;
        m_host->Connect();
    } catch (const Exception &e) {
        ShowErrorBox(e.Message());
        return false;
    }
    // Connect may return without raising and still leave the host unconnected, so the state is
    // read back.
    Connected = m_host->GetConnected();
    return Connected;
}

// Loads one of the server's lists (Load makes its rows) on a connection opened for the call when
// the window had none, and puts the rows into Tree in one step; errors go to the error box.
void TfmServerProps::RefillList(QTreeWidget *Tree, const std::function<QList<QTreeWidgetItem *>()> &Load)
{
    if (!ServerChosen())
        return;
    bool connected = false;
    if (!ConnectHost(connected))
        return;
    const auto disconnect = qScopeGuard([this, connected] {
        if (connected)
            m_host->Disconnect();
    });
    // Declared after the disconnect guard and so run before it. Turning sorting on again sorts the
    // new rows by the column the user had chosen, and this happens after an error too.
    const auto restore = qScopeGuard([Tree] {
        Tree->setSortingEnabled(true);
        Tree->setUpdatesEnabled(true);
    });
    try {
        const TWaitCursor wait;
        // The rows are fetched before the tree is touched, so an exception from the server leaves
        // the old list standing.
        const QList<QTreeWidgetItem *> rows = Load();
        Tree->setUpdatesEnabled(false);
        // With sorting on, rows would be moved while they are being added; they are sorted once at
        // the end instead.
        Tree->setSortingEnabled(false);
        Tree->clear();
        Tree->addTopLevelItems(rows);
    } catch (const Exception &e) {
        ShowErrorBox(e.Message());
    }
}

void TfmServerProps::LoadVariables()
{
    RefillList(tlVars, [this] {
        TMyVariables *variables = m_host->Variables();
        variables->Load();
        QList<QTreeWidgetItem *> rows;
        rows.reserve(variables->Count());
        for (int i = 0; i < variables->Count(); ++i) {
            const TMyVariable *v = variables->Items(i);
            rows << new QTreeWidgetItem(QStringList{v->Name, v->Value});
            // Besides making the rows, the loop picks out the two values for the status bar,
            // whatever the case of their names. A refresh of this page thus also corrects the
            // uptime counted by the timer.
            const QString name = v->Name.toUpper();
            if (name == QLatin1String("UPTIME"))
                Uptime = v->Value.trimmed().toLongLong();
            else if (name == QLatin1String("VERSION"))
                ServerVersion = v->Value;
        }
        return rows;
    });
}

void TfmServerProps::LoadProcesses()
{
    RefillList(tlProcs, [this] {
        TMyProcesses *processes = m_host->Processes();
        processes->Load();
        QList<QTreeWidgetItem *> rows;
        rows.reserve(processes->Count());
        for (int i = 0; i < processes->Count(); ++i) {
            const TMyProcess *p = processes->Items(i);
            // The cells follow the caption order given in CreateActions. Id and Time are written
            // as plain digits, which TProcessRow compares as numbers again.
            rows << new TProcessRow(QStringList{QString::number(p->Id), p->User, p->Host, p->Db, p->Command,
                                                QString::number(p->Time), p->State, p->Info});
        }
        return rows;
    });
}

// Also runs on each page change, so a page is read afresh from the server when the user turns to
// it.
void TfmServerProps::LoadShownPage()
{
    if (Pages->currentWidget() == tsProc)
        LoadProcesses();
    else
        LoadVariables();
}

void TfmServerProps::ShowUptime()
{
    stServer->SetPanelText(1, FormatMessage(msg("sUptime", "Uptime: %s"), {FormatUptime(Uptime)}));
}

// ---- commands ---------------------------------------------------------------------------------

void TfmServerProps::aRefreshExecute()
{
    // A refresh connects with the login the host already holds and must not ask for it again.
    m_host->SetLoginPrompt(false);
    LoadShownPage();
}

void TfmServerProps::aKillProcessExecute()
{
    const QTreeWidgetItem *row = tlProcs->currentItem();
    if (!row)
        return;
    // A kill ends another session's work (its transaction rolled back): the user says which.
    const QString id = row->text(kProcIdColumn);
    const QString question = msg("sKillProcessNamed", "Are you sure you want to kill process %s (user %s, host %s)?");
    if (!ConfirmDestructive(FormatMessage(question, {id, row->text(kProcUserColumn), row->text(kProcHostColumn)})))
        return;
    bool connected = false;
    if (!ConnectHost(connected))
        return;
    // Closes only a connection opened by this call. It stays open through the reload at the end,
    // where RefillList uses it as already connected.
    const auto disconnect = qScopeGuard([this, connected] {
        if (connected)
            m_host->Disconnect();
    });
    try {
        const TWaitCursor wait;
        // The id went into the cell as decimal digits, so this conversion gives back the number
        // the server reported.
        m_host->KillProcess(id.toLongLong());
    } catch (const Exception &e) {
        // The lists stay as they were.
        ShowErrorBox(e.Message());
        return;
    }
    // Reached only after a kill without an error; the list is read again from the server rather
    // than the row being removed by hand.
    LoadProcesses();
}

void TfmServerProps::ExportList(QTreeWidget *List, const QString &Suffix, const char *TitleKey, const char *Title)
{
    if (!ShellOpeners().ExportTreeList)
        return;
    // The host alone, without the port, goes into the suggested name and the title: for host db1
    // the variables get the name "db1_vars".
    const QString host = m_host->GetHost();
    ShellOpeners().ExportTreeList(List, List->topLevelItemCount(), host + Suffix,
                                  FormatMessage(msg(TitleKey, Title), {host}));
}

void TfmServerProps::aExportVarsExecute()
{
    ExportList(tlVars, QStringLiteral("_vars"), "sExportVars", "Export variables from [%s]");
}

void TfmServerProps::aExportProcsExecute()
{
    ExportList(tlProcs, QStringLiteral("_proclist"), "sExportProcs", "Export process list from [%s]");
}

void TfmServerProps::aCopyVarsExecute()
{
    QApplication::clipboard()->setText(ListText(tlVars));
}

void TfmServerProps::aCopyProcsExecute()
{
    QApplication::clipboard()->setText(ListText(tlProcs));
}

void TfmServerProps::UpTimerTimer()
{
    // Counts one second per tick without asking the server. The value is exact again after the
    // variables are next loaded.
    ++Uptime;
    ShowUptime();
}

// ---- helpers ----------------------------------------------------------------------------------

QString FormatUptime(qint64 Seconds, const QString &Separator)
{
    // A negative count is shown as zero.
    Seconds = std::max<qint64>(Seconds, 0);
    // Hours are not split into days, while minutes and seconds are padded to two digits: with ":"
    // 93784 seconds give 26 hours, 3 minutes and 4 seconds, written "26:03:04".
    const qint64 hours = Seconds / 3600;
    const qint64 minutes = Seconds / 60 % 60;
    const qint64 seconds = Seconds % 60;
    return QString::number(hours) + Separator + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0')) + Separator
           + QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

QString LocaleTimeSeparator()
{
    return QString(FormatSeparator(TFormatSettings::Current().ShortTimeFormat, QLatin1Char(':')));
}

QString FormatUptime(qint64 Seconds)
{
    return FormatUptime(Seconds, LocaleTimeSeparator());
}

TfmServerProps *ShowServerProperties(TMyDatabase *Database)
{
    auto *window = CreateForm<TfmServerProps>();
    // SetDatabase uses the host object made in FormCreate, so creation must have got that far. It
    // also connects and loads, so errors or a login prompt can appear before the window does.
    window->SetDatabase(Database);
    window->show();
    // The window frees itself when closed, so the caller must not delete it or rely on the pointer
    // after that.
    return window;
}

void InstallServerToolOpeners()
{
    // Fills the shell's hooks, through which these windows can be opened without including their
    // headers. This has to run before anything calls the hooks.
    TShellOpeners &openers = ShellOpeners();
    openers.ShowServerProperties = [](TMyDatabase *Database) { ShowServerProperties(Database); };
    openers.ShowUserManager = [](TMyDatabase *Database) { ShowUserManager(Database); };
}
