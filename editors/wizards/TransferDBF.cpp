/*
 * Copies a database's objects, its rows or both into another database, on a registered server or
 * one typed in by hand. The pages only collect choices; aTransferExecute copies them into the
 * transfer engine, has openDestination connect and check the target, runs the engine and closes
 * what was opened. During a run the engine calls back for log lines, progress and the stop
 * question, and the progress handler pumps events so that a close request can get in. m_running
 * and m_finished gate the buttons, which UpdateNext and aTransferUpdate work out again after each
 * change.
 */
#include "editors/wizards/TransferDBF.h"

#include "editors/wizards/ObjectsLeftOut.h"
#include "editors/wizards/ServerDatabaseList.h"
#include "editors/wizards/TransferEngine.h"
#include "editors/wizards/WizardSteps.h"
#include "kit/SoExpertTree.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbText.h"
#include "platform/registry/Registry.h"
#include "shell/CommonFuncs.h"
#include "shell/FormControls.h"
#include "shell/GlobalDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "shell/RegControls.h"
#include "shell/RegisterDB.h"
#include "shell/SelectObjectsFr.h"

#include <optional>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 1230;
// The progress handlers let the window breathe at most this often.
constexpr int kPumpIntervalMs = 20;
// The typed destination that last answered: host, port, login and database, never the password.
constexpr char kTypedDestinationKey[] = "\\Software\\Korvane\\Tidewell\\Forms\\TransferDB";

} // namespace

using localized::msg;
using regcontrols::Named;

// The session is built on the connection, so m_newDatabase has to be declared before
// m_newTransact: members are initialised in declaration order, whatever the order written here.
TfmTransferDB::TfmTransferDB(QWidget *Owner)
    : TfmExpert(Owner), m_newDatabase(std::make_unique<DbConnection>()),
      m_newTransact(std::make_unique<DbSession>(m_newDatabase.get())), m_engine(std::make_unique<TTransferEngine>())
{
    setObjectName(QStringLiteral("fmTransferDB"));
    setWindowTitle(QStringLiteral("Transfer Database"));
    resize(680, 460);
    buFinish->setText(QStringLiteral("Transfer"));

    // The typed destination: no login prompt, closed until a transfer or a listing opens it.
    m_newDatabase->SetPort(QStringLiteral("3306"));
    m_newDatabase->SetLoginPrompt(false);
    m_newTransact->SetAutoCommit(true);
    m_newTransact->SetTransactSafe(true);
    m_engine->Script().SetSession(m_newTransact.get());

    ActionList = new TActionList(this, QStringLiteral("ActionList"));
    aTransfer = ActionList->AddAction(QStringLiteral("aTransfer"), QStringLiteral("Transfer"));
    aTransfer->OnExecute = [this](TAction *) { aTransferExecute(); };
    aTransfer->OnUpdate = [this](TAction *) { aTransferUpdate(); };

    buildPages();
    buildLeftPanel();

    ExpertTree->SetItemList({QStringLiteral("Databases"), msg("sSelectMetaObjects", "Select Meta Objects"),
                             msg("sSelectDataTables", "Select Data Tables"), QStringLiteral("Options")});
    // The first step is set before OnChange is hooked up, so ExpertTreeChange does not run while
    // the wizard is still being built.
    ExpertTree->SetItemIndex(0);
    ExpertTree->OnChange = [this](QObject *) { ExpertTreeChange(); };

    wizardsteps::FinishRunsAction(buFinish, aTransfer);
}

TfmTransferDB::~TfmTransferDB()
{
    // The pickers are child widgets and go after this body has run; a change reported then would
    // call aTransferUpdate on a wizard already partly destroyed.
    fmSelectExtractObjects->OnChange = nullptr;
    fmSelectDataTables->OnChange = nullptr;
    closeDestination();
}

DbScript &TfmTransferDB::bsScript()
{
    return m_engine->Script();
}

QBuffer &TfmTransferDB::ScriptBuffer()
{
    return m_engine->ScriptBuffer();
}

// Makes the controls with their starting values first and connects most of their signals at the
// end, so that setting those values does not run the handlers.
void TfmTransferDB::buildPages()
{
    pcWizard = AddPageStack();
    tsDatabases = AddWizardPage(pcWizard, "tsDatabases");
    tsMetaObjects = AddWizardPage(pcWizard, "tsMetaObjects");
    tsDataObjects = AddWizardPage(pcWizard, "tsDataObjects");
    tsOptions = AddWizardPage(pcWizard, "tsOptions");

    // Databases
    cbSourceDB = Named(new QComboBox(tsDatabases), "cbSourceDB", QRect(8, 26, 440, 22));
    regcontrols::Label(tsDatabases, "laSourceDB", QStringLiteral("Source database"), cbSourceDB, 8, 8);
    chTransferObjects = Named(new QCheckBox(QStringLiteral("Transfer objects"), tsDatabases), "chTransferObjects",
                              QRect(8, 56, 210, 19));
    chTransferObjects->setChecked(true);
    chTransferData = Named(new QCheckBox(QStringLiteral("Transfer data"), tsDatabases), "chTransferData",
                           QRect(230, 56, 210, 19));
    chTransferData->setChecked(true);
    rgDestination = Named(new TRadioGroup(tsDatabases), "rgDestination", QRect(8, 84, 440, 46));
    rgDestination->setTitle(QStringLiteral(" Destination database "));
    rgDestination->SetColumns(2);
    rgDestination->SetItems({QStringLiteral("Registered database"), QStringLiteral("Non-registered database")});
    rgDestination->SetItemIndex(0);

    paRegistered = Named(new QWidget(tsDatabases), "paRegistered", QRect(8, 136, 440, 160));
    cbRegHosts = Named(new QComboBox(paRegistered), "cbRegHosts", QRect(0, 18, 440, 22));
    regcontrols::Label(paRegistered, "laRegHosts", QStringLiteral("Host"), cbRegHosts, 0, 0);
    cbRegDBs = Named(new QComboBox(paRegistered), "cbRegDBs", QRect(0, 66, 440, 22));
    regcontrols::Label(paRegistered, "laRegDBs", QStringLiteral("Database"), cbRegDBs, 0, 48);

    // Lies on the same rectangle as paRegistered; rgDestinationClick shows one of the two and
    // hides the other.
    paNonRegistered = Named(new QWidget(tsDatabases), "paNonRegistered", QRect(8, 136, 440, 160));
    cbNonRegHosts = Named(new QComboBox(paNonRegistered), "cbNonRegHosts", QRect(0, 18, 330, 22));
    cbNonRegHosts->setEditable(true);
    // Typed text is not added to the list by the box itself; a host enters it through the recent
    // hosts list, after it has answered.
    cbNonRegHosts->setInsertPolicy(QComboBox::NoInsert);
    regcontrols::Label(paNonRegistered, "laNonRegHosts", QStringLiteral("Host"), cbNonRegHosts, 0, 0);
    edPort = regcontrols::PortEdit(paNonRegistered, "edPort", QRect(340, 18, 100, 22));
    regcontrols::Label(paNonRegistered, "laPort", QStringLiteral("Port"), edPort, 340, 0, 100);
    edLogin = Named(new QLineEdit(paNonRegistered), "edLogin", QRect(0, 66, 215, 22));
    regcontrols::Label(paNonRegistered, "laLogin", QStringLiteral("Login"), edLogin, 0, 48, 215);
    edPassword = Named(new QLineEdit(paNonRegistered), "edPassword", QRect(225, 66, 215, 22));
    edPassword->setEchoMode(QLineEdit::Password);
    regcontrols::Label(paNonRegistered, "laPassword", QStringLiteral("Password"), edPassword, 225, 48, 215);
    cbNonRegDBs = Named(new TPickEdit(paNonRegistered), "cbNonRegDBs", QRect(0, 114, 330, 22));
    cbNonRegDBs->setEditable(true);
    cbNonRegDBs->setInsertPolicy(QComboBox::NoInsert);
    regcontrols::Label(paNonRegistered, "laNonRegDBs", QStringLiteral("Database"), cbNonRegDBs, 0, 96);
    chCreateNew = Named(new QCheckBox(QStringLiteral("Create new database"), paNonRegistered), "chCreateNew",
                        QRect(0, 142, 330, 19));
    paNonRegistered->hide();
    // The radio group takes the height its two items need; the panels below move with it.
    formcontrols::growToContents(rgDestination);

    // Select Meta Objects
    chSelAll = Named(new QCheckBox(QStringLiteral("Transfer all"), tsMetaObjects), "chSelAll", QRect(8, 6, 300, 19));
    paObjects = Named(new QWidget(tsMetaObjects), "paObjects", QRect(0, 28, 460, 300));
    cbObjects = Named(new QComboBox(paObjects), "cbObjects", QRect(70, 2, 250, 22));
    cbObjects->addItems({QStringLiteral("Tables"), QStringLiteral("User-definable Functions")});
    // Nothing is chosen yet, so listObjects does nothing until PrepareActivePage picks the first
    // entry when the page is entered.
    cbObjects->setCurrentIndex(-1);
    auto *objectsLabel = Named(new QLabel(QStringLiteral("&Objects"), paObjects), "laObjects", QRect(8, 5, 60, 16));
    objectsLabel->setBuddy(cbObjects);
    fmSelectExtractObjects = Named(new TSelectObjectsFrame(paObjects), "fmSelectExtractObjects", QRect(8, 32, 444, 262));
    fmSelectExtractObjects->OnChange = [this] { aTransferUpdate(); };

    // Select Data Tables
    fmSelectDataTables = Named(new TSelectObjectsFrame(tsDataObjects), "fmSelectDataTables", QRect(8, 8, 444, 316));
    fmSelectDataTables->OnChange = [this] { aTransferUpdate(); };

    // Options
    chDropObjects = Named(new QCheckBox(QStringLiteral("Drop objects if exist"), tsOptions), "chDropObjects",
                          QRect(8, 8, 440, 19));
    chDisableForeignChecks = Named(new QCheckBox(QStringLiteral("Disable foreign key checks"), tsOptions),
                                   "chDisableForeignChecks", QRect(8, 30, 440, 19));
    edRecsInBlock = Named(new QSpinBox(tsOptions), "edRecsInBlock", QRect(8, 74, 120, 22));
    // A block holds at least one record; the upper end is the largest value a 32-bit int can hold.
    edRecsInBlock->setRange(1, 2147483647);
    edRecsInBlock->setValue(500);
    regcontrols::Label(tsOptions, "laRecsInBlock", QStringLiteral("Records in block to transfer"), edRecsInBlock, 8, 56,
                       300);
    chCommit = Named(new QCheckBox(QStringLiteral("Commit each data block"), tsOptions), "chCommit",
                     QRect(8, 102, 440, 19));
    chCommit->setChecked(true);
    mmOutput = Named(new QPlainTextEdit(tsOptions), "mmOutput", QRect(8, 148, 444, 176));
    mmOutput->setReadOnly(true);
    mmOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    regcontrols::Label(tsOptions, "laOutput", QStringLiteral("Operation log"), mmOutput, 8, 130, 300);

    connect(cbSourceDB, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cbSourceDBChange(); }); });
    // clicked and not toggled: it comes only from the user, so the setChecked calls inside
    // TransferTypeClick do not call it again.
    connect(chTransferObjects, &QCheckBox::clicked, this, [this] { TransferTypeClick(chTransferObjects); });
    connect(chTransferData, &QCheckBox::clicked, this, [this] { TransferTypeClick(chTransferData); });
    connect(rgDestination, &TRadioGroup::ItemIndexChanged, this, [this] { rgDestinationClick(); });
    connect(cbRegHosts, &QComboBox::currentIndexChanged, this, [this] { cbRegHostsChange(); });
    connect(cbRegDBs, &QComboBox::currentIndexChanged, this, [this] { cbRegDBsChange(); });
    connect(cbNonRegHosts, &QComboBox::editTextChanged, this, [this] { UpdateNext(); });
    connect(cbNonRegDBs, &QComboBox::editTextChanged, this, [this] { UpdateNext(); });
    cbNonRegDBs->OnDropDown = [this] { cbNonRegDBsDropDown(); };
    // "Transfer all" makes the picks below it meaningless, so they are greyed out but kept;
    // unticking it brings them back as they were.
    connect(chSelAll, &QCheckBox::toggled, this, [this](bool On) {
        paObjects->setEnabled(!On);
        aTransferUpdate();
    });
    connect(cbObjects, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { listObjects(); }); });
}

void TfmTransferDB::buildLeftPanel()
{
    // The run writes the progress lines; the form localizer leaves them alone.
    wizardsteps::StepColumnWithProgress(
        this, {{&laAction, "laAction"}, {&laObjectName, "laObjectName"}, {&laRecCounter, "laRecCounter"}});
}

void TfmTransferDB::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

// Fills the lists with signals blocked and then calls the handlers by hand, each in its turn. The
// source must be settled before the registered destinations, because cbRegHostsChange leaves the
// source out of its list.
void TfmTransferDB::FormCreate()
{
    TfmExpert::FormCreate();
    {
        const QSignalBlocker blocker(cbSourceDB);
        FillConnectedDatabases(cbSourceDB);
        TMyDatabase *current = dmGlobal ? dmGlobal->CurrentDatabase() : nullptr;
        // The first connected database is the fallback; the application's current database
        // replaces it when it is among the connected ones.
        int chosen = cbSourceDB->count() > 0 ? 0 : -1;
        for (int i = 0; i < cbSourceDB->count(); ++i)
            if (current && DatabaseOfItem(cbSourceDB, i) == current)
                chosen = i;
        cbSourceDB->setCurrentIndex(chosen);
    }
    {
        const QSignalBlocker blocker(cbRegHosts);
        cbRegHosts->clear();
        if (TMyDatabases *registered = RegisteredDatabases()) {
            TStringList servers;
            registered->GetServerList(&servers, AppSettings().GetShowDefPort());
            cbRegHosts->addItems(servers.List());
        }
        cbRegHosts->setCurrentIndex(cbRegHosts->count() > 0 ? 0 : -1);
    }
    cbSourceDBChange();
    rgDestinationClick();
    cbRegHostsChange();
    LoadMRUList(m_hosts, QLatin1String(MRU_HOSTS_KEY));
    {
        // The recent hosts are offered but none is filled in; the box stays empty unless
        // loadTypedDestination finds a stored host.
        const QSignalBlocker blocker(cbNonRegHosts);
        cbNonRegHosts->addItems(m_hosts);
        cbNonRegHosts->setCurrentIndex(-1);
        cbNonRegHosts->clearEditText();
    }
    // Comes after the host list is filled, since clearEditText above would wipe the restored host.
    loadTypedDestination();
    pcWizard->setCurrentWidget(tsDatabases);
    UpdateSteps();
    clearProgress();
    UpdateNext();
}

void TfmTransferDB::FormCloseQuery(bool &CanClose)
{
    TfmExpert::FormCloseQuery(CanClose);
    if (m_running) {
        // A close during a run asks it to stop; the run closes the window itself when it ends.
        m_stopRequested = true;
        // Overrides whatever the base answered. The engine notices the request through
        // stopRequested, and aTransferExecute then sets mrCancel once it has cleaned up.
        CanClose = false;
    }
}

TMyDatabase *TfmTransferDB::RegisteredDestination() const
{
    return DatabaseOfItem(cbRegDBs, cbRegDBs->currentIndex());
}

// Entry 0 lists tables, entry 1 user-defined functions. With no entry chosen nothing is listed, so
// a change of source costs no listing here before the page has been visited.
void TfmTransferDB::listObjects()
{
    if (cbObjects->currentIndex() < 0)
        return;
    fmSelectExtractObjects->SetObjectType(cbObjects->currentIndex() == 0 ? TSelectObjectsFrame::otTables
                                                                          : TSelectObjectsFrame::otUDFs);
}

// Resets what depends on the source: the foreign key option, both pickers and the registered
// destinations. Without a connected database in the list it leaves everything as it is.
void TfmTransferDB::cbSourceDBChange()
{
    if (cbSourceDB->count() == 0)
        return;
    if (cbSourceDB->currentIndex() < 0) {
        const QSignalBlocker blocker(cbSourceDB);
        cbSourceDB->setCurrentIndex(0);
    }
    SourceDatabase = DatabaseOfItem(cbSourceDB, cbSourceDB->currentIndex());
    // The option is both allowed and ticked when the source supports foreign keys, and cleared
    // when it does not, so a new source replaces an earlier choice.
    const bool foreignKeys = SourceDatabase && SourceDatabase->SupportsForeignKeys();
    chDisableForeignChecks->setEnabled(foreignKeys);
    chDisableForeignChecks->setChecked(foreignKeys);
    fmSelectExtractObjects->SetDatabase(SourceDatabase);
    fmSelectDataTables->SetDatabase(SourceDatabase);
    listObjects();
    // Only a data page already on show is prepared at once; otherwise ExpertTreeChange does it
    // when the page is entered.
    if (pcWizard->currentWidget() == tsDataObjects)
        PrepareActivePage();
    // The destinations never hold the source.
    if (cbRegHosts->currentIndex() >= 0)
        cbRegHostsChange();
    // No sender: the options are refreshed, but neither transfer box is forced on.
    TransferTypeClick(nullptr);
}

// Lists the databases of the chosen registered host without the source. If the source was the only
// one there, the list ends empty with index -1, and UpdateNext keeps Next disabled.
void TfmTransferDB::cbRegHostsChange()
{
    {
        const QSignalBlocker blocker(cbRegDBs);
        const QString address = cbRegHosts->currentText();
        if (cbRegHosts->currentIndex() < 0) {
            cbRegDBs->clear();
        } else {
            FillHostDatabases(cbRegDBs, ExtractHostName(address), ExtractHostPort(address));
            // Runs from the end because removeItem shifts the later entries down: removing entry 2
            // of four moves entry 3 to 2, and that one has been looked at already.
            for (int i = cbRegDBs->count() - 1; i >= 0; --i)
                if (DatabaseOfItem(cbRegDBs, i) == SourceDatabase)
                    cbRegDBs->removeItem(i);
        }
        cbRegDBs->setCurrentIndex(cbRegDBs->count() > 0 ? 0 : -1);
    }
    cbRegDBsChange();
}

// Holds to the rule that a list with entries has one chosen; the first is taken when the selection
// was cleared.
void TfmTransferDB::cbRegDBsChange()
{
    if (cbRegDBs->count() > 0 && cbRegDBs->currentIndex() < 0) {
        const QSignalBlocker blocker(cbRegDBs);
        cbRegDBs->setCurrentIndex(0);
    }
    UpdateNext();
}

void TfmTransferDB::rgDestinationClick()
{
    // Anything but 1 counts as the registered choice, no selection included. UpdateNext and
    // openDestination test it the same way, so the panel on show is the one that is read.
    const bool registered = rgDestination->ItemIndex() != 1;
    paRegistered->setVisible(registered);
    paNonRegistered->setVisible(!registered);
    UpdateNext();
}

// Decides about Next on the first step only. The registered way needs a host and a database
// chosen; the typed way needs both names to hold more than blanks, while port, login and password
// are not checked.
void TfmTransferDB::UpdateNext()
{
    if (ExpertTree->ItemIndex() != 0)
        return;
    bool complete;
    if (rgDestination->ItemIndex() != 1)
        complete = cbRegHosts->currentIndex() >= 0 && cbRegDBs->currentIndex() >= 0;
    else
        complete = !cbNonRegHosts->currentText().trimmed().isEmpty() && !cbNonRegDBs->currentText().trimmed().isEmpty();
    buNext->setEnabled(complete && !m_running);
}

void TfmTransferDB::cbNonRegDBsDropDown()
{
    // Kept because clear() also empties the edit field; the text goes back once the server's
    // databases are listed.
    const QString typed = cbNonRegDBs->currentText();
    // Without this the cleared field would signal an edit and UpdateNext would switch Next off for
    // a moment.
    const QSignalBlocker blocker(cbNonRegDBs);
    cbNonRegDBs->clear();
    const TWaitCursor wait;
    cbNonRegDBs->addItems(ListServerDatabases(NewDatabase(), cbNonRegHosts->currentText().trimmed(),
                                              QString::number(edPort->value()), edLogin->text(), edPassword->text()));
    cbNonRegDBs->setEditText(typed);
}

// Keeps at least one of the two transfers ticked. With objects off, unticking data ticks data
// again; with data off, unticking objects ticks data. Then the options that belong to an unticked
// transfer are disabled and the steps are rebuilt.
void TfmTransferDB::TransferTypeClick(QCheckBox *Sender)
{
    if (Sender && !chTransferObjects->isChecked() && !chTransferData->isChecked())
        chTransferData->setChecked(true);
    const bool objects = chTransferObjects->isChecked();
    const bool data = chTransferData->isChecked();
    // Dropping applies only to objects that are transferred. Clearing the box as well as disabling
    // it shows that nothing will be dropped in a transfer of data alone.
    chDropObjects->setEnabled(objects);
    if (!objects)
        chDropObjects->setChecked(false);
    edRecsInBlock->setEnabled(data);
    chCommit->setEnabled(data);
    if (!data)
        chCommit->setChecked(false);
    UpdateSteps();
}

// Rebuilds the step list after a change of the transfer boxes and brings index, page and buttons
// back into agreement with it.
void TfmTransferDB::UpdateSteps()
{
    wizardsteps::SetMiddleSteps(ExpertTree, chTransferObjects->isChecked(), chTransferData->isChecked());
    const TStrings *steps = ExpertTree->Items();
    // A shortened list can leave the index past its end: with index 3 and three entries left, the
    // wizard goes to entry 2.
    if (ExpertTree->ItemIndex() >= steps->Count())
        ExpertTree->SetItemIndex(steps->Count() - 1);
    else if (ExpertTree->ItemIndex() > 0)
        ExpertTreeChange();
    else
        UpdateNext();
    aTransferUpdate();
}

// The page behind an index depends on the two transfer boxes, so both go along with it. Preparing
// the page may query the server and is guarded; the buttons are still updated when it fails.
void TfmTransferDB::ExpertTreeChange()
{
    wizardsteps::ShowStepPage(pcWizard, ExpertTree->ItemIndex(), chTransferObjects->isChecked(),
                              chTransferData->isChecked(), tsDatabases, tsMetaObjects, tsDataObjects, tsOptions);
    RunGuarded([this] { PrepareActivePage(); });
    UpdateNext();
    aTransferUpdate();
}

// Puts off listing until a page is first needed. On the objects page, choosing the first entry of
// cbObjects signals and so starts listObjects; on the data page the tables are listed directly.
void TfmTransferDB::PrepareActivePage()
{
    QWidget *page = pcWizard->currentWidget();
    if (page == tsDataObjects) {
        // The source's tables come picked at their first listing: a transfer of data that copies
        // no rows is one the user asks for by taking them out.
        const bool first = fmSelectDataTables->ObjectType() != TSelectObjectsFrame::otTables;
        fmSelectDataTables->SetObjectType(TSelectObjectsFrame::otTables);
        if (first)
            fmSelectDataTables->buSelectAllClick();
    } else if (page == tsMetaObjects && cbObjects->currentIndex() < 0)
        cbObjects->setCurrentIndex(0);
}

// A transfer can start only from the last page, with no run under way and none completed. The
// Finish button follows the action, so both are always set together.
void TfmTransferDB::aTransferUpdate()
{
    aTransfer->setEnabled(!m_running && !m_finished && pcWizard->currentWidget() == tsOptions);
    buFinish->setEnabled(aTransfer->isEnabled());
}

void TfmTransferDB::offerCloseOnly()
{
    // The destination holds the copy now: a second run would only meet its own objects. What is
    // left is to read the log and close.
    m_finished = true;
    buBack->setEnabled(false);
    buNext->setEnabled(false);
    aTransferUpdate();
    buFirst->setText(msg("sClose", "Close"));
    SetDefaultButton(buFirst);
}

// Two ways to stop: a close request caught by FormCloseQuery, or a modal result set while the run
// pumps events. The engine asks this through StopRequested.
bool TfmTransferDB::stopRequested() const
{
    return m_stopRequested || ModalResult() != mrNone;
}

void TfmTransferDB::clearProgress()
{
    laAction->clear();
    laObjectName->clear();
    laRecCounter->clear();
}

// Updates arriving too soon are dropped, not queued. If one is shown and others follow 5 and 25 ms
// later, the first of those is skipped and the second is shown with its own record number. The
// clock starts after the events are handled, so time spent on them does not count.
void TfmTransferDB::showStatus(int Stage, const QString &ObjectName, qint64 RecordNumber)
{
    // The lines are drawn when the window gets its turn: setting them for every row costs more
    // than the row.
    if (m_pump.isValid() && m_pump.elapsed() < kPumpIntervalMs)
        return;
    switch (TTransferEngine::TStage(Stage)) {
    case TTransferEngine::TStage::Transferring:
        laAction->setText(msg("sTransferring", "Transferring..."));
        break;
    case TTransferEngine::TStage::Metadata:
        laAction->setText(msg("sExtractingMetadata", "Extracting metadata..."));
        laObjectName->setText(FormatMessage(msg("sObjectName", "Object name : %s"), {ObjectName}));
        laRecCounter->clear();
        break;
    case TTransferEngine::TStage::Data:
        laAction->setText(msg("sExtractingData", "Extracting data..."));
        laObjectName->setText(FormatMessage(msg("sObjectName", "Object name : %s"), {ObjectName}));
        laRecCounter->setText(FormatMessage(msg("sRecordNumber", "Record number : %d"), {QString::number(RecordNumber)}));
        break;
    }
    // Besides drawing the lines, this lets clicks through during the run. That is how a close
    // reaches FormCloseQuery, and why m_running has to keep the buttons disabled.
    QApplication::processEvents();
    m_pump.start();
}

namespace {

// The names a statement's first column gives, in order.
QStringList FirstColumn(DbSession &Session, const QString &Sql)
{
    QStringList names;
    DbQuery q(&Session);
    q.Open(Sql);
    for (bool row = q.First(); row && !q.Eof(); row = q.Next())
        names << q.AsString(0);
    return names;
}

// The tables and views of a database as a session of its server sees them; nullopt when there is
// no database of that name.
std::optional<QStringList> DestinationTables(DbSession &Session, const QString &Database)
{
    const QString name = DbQuoteString(Database, &Session);
    // Asked first because an empty table list alone cannot tell a database without tables from one
    // that does not exist; openDestination treats the two differently.
    if (FirstColumn(Session, QStringLiteral("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = %1").arg(name))
            .isEmpty())
        return std::nullopt;
    return FirstColumn(Session, QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = %1").arg(name));
}

} // namespace

// Makes sure that each table whose rows are to be copied will exist, either made by this run or
// already there. With data for a, b and c, a among the tables to transfer and b in Existing, only
// c is missing. Yes adds c to the tables to transfer; any other answer logs the reason and returns
// false.
bool TfmTransferDB::dataTablesHaveTables(const QStringList &Existing)
{
    TTransferEngine &engine = *m_engine;
    QStringList missing;
    for (const QString &table : std::as_const(engine.DataTables))
        if (!engine.TableNames.contains(table) && !Existing.contains(table))
            missing << table;
    if (missing.isEmpty())
        return true;
    // Their rows could only be refused: the user adds their tables, or the run does not start.
    if (SohoMessageDlg(FormatMessage(msg("sTransferDataWithoutTable",
                                         "The data of these tables would have no table on the destination: %s.\n\n"
                                         "Transfer their tables too?"),
                                     {missing.join(QStringLiteral(", "))}),
                       mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0)
        != mrYes) {
        mmOutput->appendPlainText(FormatMessage(
            msg("sTransferNotStarted", "Not started: the data of %s would have no table on the destination."),
            {missing.join(QStringLiteral(", "))}));
        return false;
    }
    engine.TableNames += missing;
    // With objects unticked the engine was told to skip them all. Now that some tables are made,
    // the mode becomes the one that picked tables use.
    if (engine.DatabaseObjects == TMyMetaData::TObjects::Skip)
        engine.DatabaseObjects = TMyMetaData::TObjects::LeaveOut;
    return true;
}

// Gives a connected session for the chosen destination. It returns nullptr when no registered
// database is chosen or when the user declines in dataTablesHaveTables, and throws on a failed
// login or check. It may have opened connections in any of these cases, so the caller has to call
// closeDestination each time.
DbSession *TfmTransferDB::openDestination()
{
    if (rgDestination->ItemIndex() != 1) {
        TMyDatabase *destination = RegisteredDestination();
        if (!destination)
            return nullptr;
        if (!destination->GetConnected()) {
            if (!destination->Connect())
                throw EDatabaseError(QStringLiteral("The login was cancelled"));
            // Remembered only when this run opened the connection, so closeDestination leaves
            // alone a database the user already had open.
            m_connectedDestination = destination;
        }
        // A session of its own: what the script sets stays off the registration's shared one.
        m_destinationSession = std::make_unique<DbSession>(&destination->Connection());
        m_destinationSession->SetAutoCommit(true);
        m_destinationSession->SetTransactSafe(chCommit->isChecked());
        if (!m_destinationSession->Connect())
            throw EDatabaseError(QStringLiteral("The login was cancelled"));
        // Checked once the session is up and before the engine sends anything, since copying a
        // database onto itself, above all with dropping on, would destroy the source.
        CheckDestinationIsNotSource(*SourceDatabase, *m_destinationSession, destination->GetName());
        if (!dataTablesHaveTables(DestinationTables(*m_destinationSession, destination->GetName()).value_or(QStringList())))
            return nullptr;
        return m_destinationSession.get();
    }

    const QString name = cbNonRegDBs->currentText().trimmed();
    DbConnection &connection = NewDatabase();
    connection.SetHost(cbNonRegHosts->currentText().trimmed());
    connection.SetPort(QString::number(edPort->value()));
    connection.SetLogin(edLogin->text());
    connection.SetPassword(edPassword->text());
    // First without a database: the server is compared with the source's, and the new database
    // made, before anything else is sent.
    connection.SetDatabase(QString());
    // The connection must not ask for a current database yet: the one named may not exist, and the
    // server would refuse the login.
    connection.SetClientFlag(dbcfConnectWithDb, false);
    NewTransact().SetAutoCommit(true);
    NewTransact().SetTransactSafe(chCommit->isChecked());
    NewTransact().Connect();
    // Set as soon as the server has answered, so the typed destination is remembered even when a
    // later check or the transfer itself fails.
    m_typedHostConnected = true;
    CheckDestinationIsNotSource(*SourceDatabase, NewTransact(), name);
    // Three outcomes matter below: nullopt for no such database, an empty list for one without
    // tables, and a filled list.
    const std::optional<QStringList> existing = DestinationTables(NewTransact(), name);
    // A database made by an earlier run that failed is taken when it is still empty; one that
    // holds tables is refused before anything is sent.
    if (chCreateNew->isChecked() && existing && !existing->isEmpty())
        throw EDatabaseError(FormatMessage(msg("sTransferDatabaseExists",
                                               "The database %s exists already and holds tables: choose another name, "
                                               "or untick \"Create new database\" to transfer into it."),
                                           {name}));
    // Asked before the database is created, so that a "no" leaves nothing new on the server.
    if (!dataTablesHaveTables(existing.value_or(QStringList())))
        return nullptr;
    if (chCreateNew->isChecked() && existing)
        mmOutput->appendPlainText(FormatMessage(
            msg("sTransferDatabaseTaken", "The database %s exists and is empty: the transfer fills it."), {name}));
    else if (chCreateNew->isChecked()) {
        createNewDatabase(name);
        // Recorded only after creation succeeded; the failure message in aTransferExecute names a
        // left database only when this run made it.
        m_createdDatabase = name;
    }
    // Connects again, this time with the database as the current one, so that statements without a
    // database name go to it.
    connection.Disconnect();
    connection.SetDatabase(name);
    connection.SetClientFlag(dbcfConnectWithDb, true);
    NewTransact().Connect();
    return &NewTransact();
}

// Tries the source's character set first and falls back to a plain CREATE DATABASE when the server
// does not know it. Other errors, such as missing rights, go on to the caller.
void TfmTransferDB::createNewDatabase(const QString &Name)
{
    // The new database takes the source's defaults, so that its tables and columns made without a
    // character set of their own get the source's, whatever the destination server's default is.
    const QString create = QStringLiteral("CREATE DATABASE %1").arg(DbQuoteIdentifier(Name));
    const QString charset =
        SourceDatabase->GetConnected() ? DatabaseCharsetClause(*SourceDatabase, SourceDatabase->Transaction()) : QString();
    // An empty clause means the source is not connected or gave none, so there is nothing to pass
    // on and the server's default stands.
    if (charset.isEmpty()) {
        DbQuery(&NewTransact()).Execute(create);
        return;
    }
    try {
        // The clause sits in a version-conditional comment: MySQL servers from 4.1.0 on carry it
        // out, older ones skip it and use their default.
        DbQuery(&NewTransact()).Execute(create + QStringLiteral(" /*!40100 %1 */").arg(charset));
    } catch (const EDatabaseError &e) {
        // A server of another kind or age may lack the source's collation (1273) or character set
        // (1115): the database is made with the server's default, and the log says so.
        if (e.ErrorCode() != 1273 && e.ErrorCode() != 1115)
            throw;
        DbQuery(&NewTransact()).Execute(create);
        mmOutput->appendPlainText(FormatMessage(msg("sTransferDefaultCharset",
                                                    "The new database has the destination server's default character "
                                                    "set: %s"),
                                                {e.Message()}));
    }
}

// Closes whatever openDestination or a database listing left open. Each part is tested first, so
// it can be called after a partial opening and again from the destructor.
void TfmTransferDB::closeDestination()
{
    if (m_destinationSession) {
        // The session goes before the registered connection it was built on.
        m_destinationSession->Disconnect();
        m_destinationSession.reset();
    }
    if (TMyDatabase *destination = m_connectedDestination) {
        // Forgotten before disconnecting, so that if Disconnect throws, a later call does not try
        // the same database again.
        m_connectedDestination = nullptr;
        destination->Disconnect();
    }
    if (m_newDatabase && m_newDatabase->Connected())
        m_newDatabase->Disconnect();
}

// Runs one transfer from start to end on the window's own thread. Whether it completes, is
// interrupted, fails or is declined, it comes down to the same tail, which remembers the typed
// host, clears m_running and sets the buttons again.
void TfmTransferDB::aTransferExecute()
{
    if (!SourceDatabase || m_running)
        return;
    laAction->setText(msg("sPreparing", "Preparing..."));
    QApplication::processEvents();

    m_running = true;
    m_stopRequested = false;
    m_typedHostConnected = false;
    m_createdDatabase.clear();
    // An invalid timer makes showStatus draw the first progress line of this run, however soon
    // after the last run it comes.
    m_pump.invalidate();
    aTransferUpdate();
    buBack->setEnabled(false);
    buNext->setEnabled(false);
    mmOutput->clear();

    TTransferEngine &engine = *m_engine;
    engine.OnLog = [this](const QString &Line) { mmOutput->appendPlainText(Line); };
    engine.OnStatus = [this](TTransferEngine::TStage Stage, const QString &Name, qint64 Record) {
        showStatus(int(Stage), Name, Record);
    };
    engine.StopRequested = [this] { return stopRequested(); };

    // Both stay false when the run never starts or fails, so the wizard remains open for another
    // try.
    bool interrupted = false;
    bool finished = false;
    try {
        try {
            // What the pages picked, known before the destination is touched.
            engine.Source = SourceDatabase;
            // The engine lives as long as the wizard, so the picks of an earlier run have to be
            // removed first.
            engine.TableNames.clear();
            engine.UDFNames.clear();
            engine.DataTables.clear();
            // The value for a transfer of data only; it is replaced when objects are transferred.
            engine.DatabaseObjects = TMyMetaData::TObjects::Skip;
            {
                if (chTransferObjects->isChecked()) {
                    // The views, routines, triggers and events come with "all"; picks leave them
                    // out, and the log says which.
                    engine.DatabaseObjects =
                        chSelAll->isChecked() ? TMyMetaData::TObjects::Write : TMyMetaData::TObjects::LeaveOut;
                    if (chSelAll->isChecked()) {
                        const TWaitCursor wait;
                        TStringList names;
                        SourceDatabase->GetTableNames(&names, true);
                        // Copied out before the next call reuses the same list for the functions.
                        engine.TableNames = names.List();
                        SourceDatabase->GetUDFNames(&names, true);
                        engine.UDFNames = names.List();
                    } else {
                        fmSelectExtractObjects->GetSelectedObjects(TSelectObjectsFrame::otTables, &engine.TableNames);
                        fmSelectExtractObjects->GetSelectedObjects(TSelectObjectsFrame::otUDFs, &engine.UDFNames);
                    }
                }
                if (chTransferData->isChecked())
                    fmSelectDataTables->GetSelectedObjects(TSelectObjectsFrame::otTables, &engine.DataTables);
            }
            // No session means there is no destination or the user declined. The engine is then
            // not run, and no message box follows from an abort.
            DbSession *destination = openDestination();
            if (destination) {
                engine.Destination = destination;
                engine.DisableForeignKeyChecks = chDisableForeignChecks->isChecked();
                engine.DropObjects = chDropObjects->isEnabled() && chDropObjects->isChecked();
                engine.RecordsInBlock = edRecsInBlock->value();
                engine.CommitAfterBlock = chCommit->isChecked();
                engine.Execute();
                // An abort is a normal return, not an exception, so it is asked for here; only a
                // run that went to its end counts as finished.
                interrupted = engine.Aborted();
                finished = !interrupted;
            }
        } catch (...) {
            // An error while closing is swallowed so that the transfer's own error, thrown on
            // below, is the one the user sees.
            try {
                closeDestination();
            } catch (...) {
            }
            throw;
        }
        // Closed before the messages, so no connection is held while a box waits for an answer. An
        // error here is reported by the outer handler.
        closeDestination();
        // One message at most: an interruption outranks left out or refused objects, and missing
        // definers get a box of their own only when nothing else was incomplete, otherwise they
        // are added to that text.
        if (interrupted)
            ShowInfoBox(msg("sInterrupted", "Interrupted by user!"));
        else if (engine.Incomplete())
            SohoMessageDlg(IncompleteMessage(msg("sTransferIncomplete",
                                                 "Incomplete: %d of the database's objects were left out or refused!"),
                                             engine.LeftOut(), engine.Refused())
                               + (engine.DefinerMissing().isEmpty()
                                      ? QString()
                                      : QStringLiteral("\n\n") + DefinerMissingMessage(engine.DefinerMissing())),
                           mtWarning, TMsgDlgButtons{mbOK}, 0);
        else if (!engine.DefinerMissing().isEmpty())
            SohoMessageDlg(DefinerMissingMessage(engine.DefinerMissing()), mtWarning, TMsgDlgButtons{mbOK}, 0);
    } catch (const std::exception &e) {
        QString text = QString::fromUtf8(e.what());
        mmOutput->appendPlainText(FormatMessage(msg("sFailedEx", "Failed: %s"), {text}));
        // What the failed run leaves: the database it made stays, and a second run may fill it.
        if (!m_createdDatabase.isEmpty()) {
            // Kept in a variable because the same sentence goes to the log and into the error box.
            const QString left = FormatMessage(msg("sTransferDatabaseLeft",
                                                   "The database %s that this run created is left on the server."),
                                               {m_createdDatabase});
            mmOutput->appendPlainText(left);
            text += QStringLiteral("\n\n") + left;
        }
        ShowErrorBox(text);
    }
    // A typed host that answered is one the user will type again.
    if (m_typedHostConnected) {
        const QString host = cbNonRegHosts->currentText().trimmed();
        AddToMRUList(m_hosts, host, QLatin1String(MRU_HOSTS_KEY));
        // Must come before the box is cleared below, because it reads the host from there.
        saveTypedDestination();
        // Refilling would signal edits; the list is renewed quietly and the typed host put back as
        // text.
        const QSignalBlocker blocker(cbNonRegHosts);
        cbNonRegHosts->clear();
        cbNonRegHosts->addItems(m_hosts);
        cbNonRegHosts->setCurrentIndex(-1);
        cbNonRegHosts->setEditText(host);
    }
    // Cleared before the buttons are worked out, since aTransferUpdate keeps Transfer disabled
    // while it is set.
    m_running = false;
    clearProgress();
    buBack->setEnabled(ExpertTree->ItemIndex() > 0);
    aTransferUpdate();
    // After the general button update, because offerCloseOnly disables Back again, which the lines
    // above have just enabled.
    if (finished)
        offerCloseOnly();
    // Ends the modal loop, which completes the close that FormCloseQuery held back during the run.
    if (interrupted)
        SetModalResult(mrCancel);
}

// Restores each value on its own: one that is missing leaves its control as it was, and a missing
// key leaves them all. The password field stays empty and has to be typed again.
void TfmTransferDB::loadTypedDestination()
{
    Registry reg;
    if (!reg.openKey(QLatin1String(kTypedDestinationKey), false))
        return;
    if (const std::optional<QString> host = reg.tryReadString(QStringLiteral("Host")); host && !host->isEmpty()) {
        // No signals are needed while restoring, as FormCreate calls UpdateNext itself at its end.
        const QSignalBlocker blocker(cbNonRegHosts);
        cbNonRegHosts->setEditText(*host);
    }
    if (const std::optional<qint32> port = reg.tryReadInteger(QStringLiteral("Port")))
        edPort->setValue(*port);
    if (const std::optional<QString> login = reg.tryReadString(QStringLiteral("Login")))
        edLogin->setText(*login);
    if (const std::optional<QString> database = reg.tryReadString(QStringLiteral("Database"))) {
        const QSignalBlocker blocker(cbNonRegDBs);
        cbNonRegDBs->setEditText(*database);
    }
}

// Called only after the typed server has answered, so a mistyped host does not replace the last
// one that worked. Host and database are stored without surrounding blanks, as openDestination
// uses them.
void TfmTransferDB::saveTypedDestination()
{
    Registry reg;
    if (!reg.openKey(QLatin1String(kTypedDestinationKey), true))
        return;
    reg.writeString(QStringLiteral("Host"), cbNonRegHosts->currentText().trimmed());
    reg.writeInteger(QStringLiteral("Port"), edPort->value());
    reg.writeString(QStringLiteral("Login"), edLogin->text());
    reg.writeString(QStringLiteral("Database"), cbNonRegDBs->currentText().trimmed());
}

void ShowTransferDatabaseWizard()
{
    // Lives on the stack, so it is destroyed when ShowModal returns, and its destructor closes a
    // destination still open, such as one left from listing databases.
    TfmTransferDB form;
    form.Create();
    form.ShowModal();
}
