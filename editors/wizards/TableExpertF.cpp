/*
 * Drives MySQL table maintenance through one shared three-step wizard and four thin variants of
 * it. The database held by the base expert is the shared state: the host and database boxes, the
 * table picker and the Finish button are all brought into line with it through SetDatabase.
 * Entering the tables step lists the tables from a timer, and Finish moves to the run step before
 * the service executes. A variant supplies its service in CreateService and copies its check boxes
 * into it in SetupService. Its constructor calls InitWizard, since only there does a virtual call
 * reach the variant's own CreateService.
 */
#include "editors/wizards/TableExpertF.h"

#include "editors/wizards/ServiceWizardParts.h"
#include "kit/SoExpertTree.h"
#include "model/MySQLDatabase.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "shell/BaseF.h"
#include "shell/CommonFuncs.h"
#include "shell/LocalizedMessage.h"
#include "shell/RegControls.h"
#include "shell/SelectObjectsFr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Zero-based position in the list InitWizard sets: 0 is the location, 1 the table selection, 2 the
// run.
constexpr int kRunStep = 2;

} // namespace

using regcontrols::Named;

// ---- TfmTableExpert ---------------------------------------------------------------------------

TfmTableExpert::TfmTableExpert(QWidget *Owner) : TfmServiceExpert(Owner)
{
    setObjectName(QStringLiteral("fmTableExpert"));
    resize(620, 400);

    pcWizard = AddPageStack();
    tsOptions = AddWizardPage(pcWizard, "tsOptions");
    tsTables = AddWizardPage(pcWizard, "tsTables");
    tsOutput = AddWizardPage(pcWizard, "tsOutput");

    paRegistered = Named(new QWidget(tsOptions), "paRegistered", QRect(0, 0, 440, 110));
    cbHosts = Named(new QComboBox(paRegistered), "cbHosts", QRect(8, 26, 420, 22));
    regcontrols::Label(paRegistered, "laHosts", QStringLiteral("Host"), cbHosts, 8, 8);
    cbDatabases = Named(new QComboBox(paRegistered), "cbDatabases", QRect(8, 76, 420, 22));
    regcontrols::Label(paRegistered, "laDatabases", QStringLiteral("Database"), cbDatabases, 8, 58);

    auto *tablesLayout = new QVBoxLayout(tsTables);
    tablesLayout->setContentsMargins(8, 8, 8, 8);
    frmSelectTables = new TSelectObjectsFrame(tsTables);
    frmSelectTables->setObjectName(QStringLiteral("frmSelectTables"));
    frmSelectTables->OnChange = [this] { UpdateFinish(); };
    tablesLayout->addWidget(frmSelectTables);

    frmLog = MakeLogPage(tsOutput);

    Timer = MakeTablesTimer(this, [this] { TimerTimer(); });

    connect(cbHosts, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cbHostsChange(); }); });
    connect(cbDatabases, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cbDatabasesChange(); }); });
    ExpertTree->OnChange = [this](QObject *) { ExpertTreeChange(); };
    aFinish->OnUpdate = [this](TAction *) { UpdateFinish(); };
    aFinish->OnExecute = [this](TAction *) {
        // The run's step first: the base then leaves only Close enabled.
        ExpertTree->SetItemIndex(kRunStep);
        aFinishExecute();
        // The rows exist only once the run has returned, so the columns are fitted here and not
        // when the page is built.
        FitResultColumns(frmLog->tlResult);
    };
    pcWizard->setCurrentWidget(tsOptions);
}

TfmTableExpert::~TfmTableExpert()
{
    // The picker reports its last change while it goes; the wizard is half gone by then.
    frmSelectTables->OnChange = nullptr;
    // The log frame is a child widget and outlives this body, so it lets go of the service while
    // the service can still be reached.
    frmLog->SetService(nullptr);
}

// Must run in the variant's constructor: called from TfmTableExpert's own, Service() could only
// get the plain TMyTableService of the CreateService below.
void TfmTableExpert::InitWizard(const QString &Caption, const QString &RunStep, const QString &FinishCaption)
{
    setWindowTitle(Caption);
    ExpertTree->SetItemList({QStringLiteral("Location"), QStringLiteral("Select Tables "), RunStep});
    ExpertTree->SetItemIndex(0);
    aFinish->setText(FinishCaption);
    frmLog->SetService(Service());

    // Creation: the first server and its first database; the entry hands its database in later.
    {
        // Filling an empty combo box selects its first entry and would signal; blocked here,
        // cbHostsChange runs exactly once, from the call below.
        const QSignalBlocker blocker(cbHosts);
        cbHosts->addItems(RegisteredServerAddresses());
        cbHosts->setCurrentIndex(cbHosts->count() > 0 ? 0 : -1);
    }
    cbHostsChange();
}

std::unique_ptr<TMyBaseService> TfmTableExpert::CreateService()
{
    return std::make_unique<TMyTableService>();
}

// Lists the databases of the chosen host and settles on one: the current database if it is in the
// list, else the first entry. Signals stay blocked throughout, so the change is passed on by the
// direct call at the end.
void TfmTableExpert::cbHostsChange()
{
    const QString address = cbHosts->currentText();
    {
        const QSignalBlocker blocker(cbDatabases);
        FillHostDatabases(cbDatabases, ExtractHostName(address), ExtractHostPort(address));
        cbDatabases->setCurrentIndex(-1);
    }
    if (cbDatabases->count() == 0) {
        UpdateFinish();
        return;
    }
    if (ChooseDatabaseItem(cbDatabases, Database()) < 0) {
        const QSignalBlocker blocker(cbDatabases);
        cbDatabases->setCurrentIndex(0);
    }
    cbDatabasesChange();
}

// Works in a loop with SetDatabase, which calls cbHostsChange and so comes back here. The second
// round ends at once: picking a host whose first database is X sets X, refills the list, finds X
// in it and calls SetDatabase(X), which returns because nothing changed.
void TfmTableExpert::cbDatabasesChange()
{
    SetDatabase(DatabaseOfItem(cbDatabases, cbDatabases->currentIndex()));
    UpdateFinish();
}

// Takes a database from the boxes or from the Show functions and moves the host box to its server.
// With nullptr the first host is chosen, and cbHostsChange then settles on its first database if
// it has one.
void TfmTableExpert::SetDatabase(TMyDatabase *Value)
{
    // This test ends the recursion through cbHostsChange and cbDatabasesChange; without it the
    // three would call one another forever.
    if (Value == Database())
        return;
    // The base takes the value before the boxes are touched, because cbHostsChange looks for
    // Database() in the refilled list.
    TfmServiceExpert::SetDatabase(Value);
    if (Value) {
        // The text must be built the same way as the entries from RegisteredServerAddresses, for
        // example "db1" or "db1:3307", or the lookup gives -1 and the host box stays where it is.
        const QString address = FormatHostAndPort(Value->GetHost(), Value->GetPort());
        const int host = cbHosts->findText(address, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (host >= 0 && host != cbHosts->currentIndex()) {
            const QSignalBlocker blocker(cbHosts);
            cbHosts->setCurrentIndex(host);
        }
    } else if (cbHosts->count() > 0) {
        const QSignalBlocker blocker(cbHosts);
        cbHosts->setCurrentIndex(0);
    }
    cbHostsChange();
    // Database() and not Value: cbHostsChange may have settled on another database, as it does for
    // nullptr.
    frmSelectTables->SetDatabase(Database());
    UpdateFinish();
}

void TfmTableExpert::ExpertTreeChange()
{
    ShowStepPage(pcWizard, ExpertTree->ItemIndex(), tsTables, Timer);
    UpdateFinish();
}

// Listing may have to connect to the server, so it happens here, after the step change has
// returned and the page can show, and not inside ExpertTreeChange.
void TfmTableExpert::TimerTimer()
{
    Timer->stop();
    ListDatabaseTables(Database(), frmSelectTables);
    UpdateFinish();
}

// Finish needs a database and at least one picked table. It is worked out afresh from the picker
// on each call, so every path that changes either one ends by calling this.
void TfmTableExpert::UpdateFinish()
{
    QStringList tables;
    frmSelectTables->GetSelectedObjects(TSelectObjectsFrame::otTables, &tables);
    aFinish->setEnabled(Database() && !tables.isEmpty());
}

// The tables are read from the picker at run time, so the service gets the selection as it stands
// when Finish is pressed. Overrides call this first and then add their own options.
void TfmTableExpert::SetupService()
{
    TfmServiceExpert::SetupService();
    pcWizard->setCurrentWidget(tsOutput);
    frmSelectTables->GetSelectedObjects(TSelectObjectsFrame::otTables, &TableService()->Tables);
}

// ---- the four wizards -------------------------------------------------------------------------

TfmTableAnalyze::TfmTableAnalyze(QWidget *Owner) : TfmTableExpert(Owner)
{
    setObjectName(QStringLiteral("fmTableAnalyze"));
    InitWizard(QStringLiteral("Analyze Tables"), QStringLiteral("Analyze Tables"), QStringLiteral("&Analyze"));
}

void TfmTableAnalyze::InitHelpContext()
{
    SetHelpContext(this, 510);
}

// The type made here must agree with AnalyzeService(), whose static_cast is unchecked; the same
// holds for the other three variants.
std::unique_ptr<TMyBaseService> TfmTableAnalyze::CreateService()
{
    return std::make_unique<TMyAnalyzeService>();
}

TfmTableCheck::TfmTableCheck(QWidget *Owner) : TfmTableExpert(Owner)
{
    setObjectName(QStringLiteral("fmTableCheck"));
    gbOptions = Named(new QGroupBox(QStringLiteral(" Options "), tsOptions), "gbOptions", QRect(8, 116, 420, 84));
    // Boxes are 120 wide, so columns at 12, 150 and 288 leave gaps of 18, and the last one ends at
    // 408, inside the 420-wide group.
    const auto box = [this](const char *Name, const QString &Caption, int Left, int Top) {
        return Named(new QCheckBox(Caption, gbOptions), Name, QRect(Left, Top, 120, 19));
    };
    chQuick = box("chQuick", QStringLiteral("Quick"), 12, 22);
    chFast = box("chFast", QStringLiteral("Fast"), 12, 44);
    chMedium = box("chMedium", QStringLiteral("Medium"), 150, 22);
    chExtended = box("chExtended", QStringLiteral("Extended"), 150, 44);
    chChanged = box("chChanged", QStringLiteral("Changed"), 288, 22);
    InitWizard(QStringLiteral("Check Tables"), QStringLiteral("Check Tables"), QStringLiteral("Ch&eck"));
}

void TfmTableCheck::InitHelpContext()
{
    SetHelpContext(this, 520);
}

std::unique_ptr<TMyBaseService> TfmTableCheck::CreateService()
{
    return std::make_unique<TMyCheckService>();
}

void TfmTableCheck::SetupService()
{
    TfmTableExpert::SetupService();
    TMyCheckService *service = CheckService();
    const std::pair<QCheckBox *, TMyCheckOption> boxes[] = {
        {chQuick, coQuick}, {chFast, coFast}, {chMedium, coMedium}, {chExtended, coExtended}, {chChanged, coChanged}};
    // Options are set to false as well as to true, so a second run with the same service does not
    // keep a box that was unticked in between.
    for (const auto &[box, option] : boxes)
        service->SetOption(option, box->isChecked() && box->isEnabled());
}

TfmTableRepair::TfmTableRepair(QWidget *Owner) : TfmTableExpert(Owner)
{
    setObjectName(QStringLiteral("fmTableRepair"));
    chQuick = Named(new QCheckBox(QStringLiteral("Quick"), tsOptions), "chQuick", QRect(8, 120, 200, 19));
    chExtended = Named(new QCheckBox(QStringLiteral("Extended"), tsOptions), "chExtended", QRect(8, 142, 200, 19));
    InitWizard(QStringLiteral("Repair Tables"), QStringLiteral("Repair Tables"), QStringLiteral("&Repair"));
}

void TfmTableRepair::InitHelpContext()
{
    SetHelpContext(this, 530);
}

std::unique_ptr<TMyBaseService> TfmTableRepair::CreateService()
{
    return std::make_unique<TMyRepairService>();
}

// Both flags are written on each run, ticked or not, so the service follows the boxes as they are
// now.
void TfmTableRepair::SetupService()
{
    TfmTableExpert::SetupService();
    RepairService()->Quick = chQuick->isChecked();
    RepairService()->Extended = chExtended->isChecked();
}

TfmTableOptimize::TfmTableOptimize(QWidget *Owner) : TfmTableExpert(Owner)
{
    setObjectName(QStringLiteral("fmTableOptimize"));
    InitWizard(QStringLiteral("Optimize Tables"), QStringLiteral("Optimize Tables"), QStringLiteral("&Optimize"));
}

void TfmTableOptimize::InitHelpContext()
{
    SetHelpContext(this, 540);
}

std::unique_ptr<TMyBaseService> TfmTableOptimize::CreateService()
{
    return std::make_unique<TMyOptimizeService>();
}

// ---- entries ----------------------------------------------------------------------------------

namespace {

// The constructor has already settled on a first database; SetDatabase then replaces it with the
// caller's. The wizard is freed when ShowModal returns, or when an exception passes through.
template <class TWizard>
void ShowTableWizard(TMyDatabase *Database)
{
    std::unique_ptr<TWizard> wizard(CreateForm<TWizard>());
    wizard->SetDatabase(Database);
    wizard->ShowModal();
}

} // namespace

void ShowAnalyzeTablesWizard(TMyDatabase *Database)
{
    ShowTableWizard<TfmTableAnalyze>(Database);
}

void ShowCheckTablesWizard(TMyDatabase *Database)
{
    ShowTableWizard<TfmTableCheck>(Database);
}

void ShowRepairTablesWizard(TMyDatabase *Database)
{
    ShowTableWizard<TfmTableRepair>(Database);
}

void ShowOptimizeTablesWizard(TMyDatabase *Database)
{
    ShowTableWizard<TfmTableOptimize>(Database);
}
