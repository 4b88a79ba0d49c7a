/*
 * Collects a backup folder, a destination and a choice of table files over the wizard's steps,
 * then hands them to the restore service. A registered destination is the base's Database(), kept
 * in step with the two registered lists by SetDatabase, cbRegHostsChange and cbRegDBsChange, which
 * call one another until the list and Database() agree. A typed destination stays in its boxes
 * until SetupService copies it into NewDatabase. The change handlers end in UpdateFinish, which
 * decides whether the run may start.
 */
#include "editors/wizards/RestoreDBF.h"

#include "editors/wizards/ServerDatabaseList.h"
#include "editors/wizards/ServiceWizardParts.h"
#include "kit/MyDualList.h"
#include "kit/SoExpertTree.h"
#include "model/MySQLDatabase.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "shell/BaseF.h"
#include "shell/CommonFuncs.h"
#include "shell/ImagesDm.h"
#include "shell/RegControls.h"
#include "shell/RegisterDB.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 500;
// The place of "Run Restore" in the expert tree and of tsOutput in the page stack, both counted
// from 0; it must follow if a step is put in before it.
constexpr int kRunStep = 2;
// The connection settings taken from the boxes are cut to this length.
constexpr int kMaxConnectionText = 255;

} // namespace

using regcontrols::Named;

TfmRestoreDB::TfmRestoreDB(QWidget *Owner) : TfmServiceExpert(Owner)
{
    setObjectName(QStringLiteral("fmRestoreDB"));
    setWindowTitle(QStringLiteral("Restore Tables Wizard"));
    resize(620, 420);

    // Both objects serve the typed destination. NewTransact is declared after NewDatabase in the
    // class, so it is destroyed before the connection it points to.
    NewDatabase.SetPort(QStringLiteral("3306"));
    NewDatabase.SetLoginPrompt(false);
    NewTransact.SetConnection(&NewDatabase);
    NewTransact.SetAutoCommit(true);
    NewTransact.SetTransactSafe(false);

    pcWizard = AddPageStack();
    tsRestorePath = AddWizardPage(pcWizard, "tsRestorePath");
    tsRestoreTables = AddWizardPage(pcWizard, "tsRestoreTables");
    tsOutput = AddWizardPage(pcWizard, "tsOutput");

    // Restore Path
    edPath = Named(new TBrowseEdit(TBrowseEdit::TKind::Folder, tsRestorePath), "edPath", QRect(8, 26, 420, 22));
    edPath->DialogTitle = QStringLiteral("Browse");
    regcontrols::Label(tsRestorePath, "laPath", QStringLiteral("Restore Directory"), edPath, 8, 8);
    rgRestoreInto = Named(new QGroupBox(QStringLiteral(" Restore into "), tsRestorePath), "rgRestoreInto",
                          QRect(8, 56, 420, 44));
    rbRegistered = Named(new QRadioButton(QStringLiteral("Registered database"), rgRestoreInto), "rbRegistered",
                         QRect(12, 18, 196, 19));
    rbNonRegistered = Named(new QRadioButton(QStringLiteral("Non-registered database"), rgRestoreInto),
                            "rbNonRegistered", QRect(212, 18, 196, 19));
    rbRegistered->setChecked(true);

    // This panel and paNonRegistered start at the same place and rgRestoreIntoClick shows one of
    // them at a time.
    paRegistered = Named(new QWidget(tsRestorePath), "paRegistered", QRect(0, 104, 440, 104));
    cbRegHosts = Named(new QComboBox(paRegistered), "cbRegHosts", QRect(8, 22, 420, 22));
    regcontrols::Label(paRegistered, "laRegHosts", QStringLiteral("Host"), cbRegHosts, 8, 4);
    cbRegDBs = Named(new QComboBox(paRegistered), "cbRegDBs", QRect(8, 70, 420, 22));
    regcontrols::Label(paRegistered, "laRegDBs", QStringLiteral("Database"), cbRegDBs, 8, 52);

    paNonRegistered = Named(new QWidget(tsRestorePath), "paNonRegistered", QRect(0, 104, 440, 150));
    cbNonRegHosts = Named(new QComboBox(paNonRegistered), "cbNonRegHosts", QRect(8, 22, 300, 22));
    cbNonRegHosts->setEditable(true);
    cbNonRegHosts->setInsertPolicy(QComboBox::NoInsert);
    regcontrols::Label(paNonRegistered, "laNonRegHosts", QStringLiteral("Host"), cbNonRegHosts, 8, 4);
    edPort = regcontrols::PortEdit(paNonRegistered, "edPort", QRect(318, 22, 110, 22));
    edPort->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    regcontrols::Label(paNonRegistered, "laPort", QStringLiteral("Port"), edPort, 318, 4, 110);
    edLogin = Named(new QLineEdit(paNonRegistered), "edLogin", QRect(8, 70, 205, 22));
    regcontrols::Label(paNonRegistered, "laLogin", QStringLiteral("Login"), edLogin, 8, 52);
    edPassword = Named(new QLineEdit(paNonRegistered), "edPassword", QRect(223, 70, 205, 22));
    edPassword->setEchoMode(QLineEdit::Password);
    regcontrols::Label(paNonRegistered, "laPassword", QStringLiteral("Password"), edPassword, 223, 52);
    cbNonRegDBs = Named(new TPickEdit(paNonRegistered), "cbNonRegDBs", QRect(8, 118, 420, 22));
    cbNonRegDBs->setEditable(true);
    cbNonRegDBs->setInsertPolicy(QComboBox::NoInsert);
    regcontrols::Label(paNonRegistered, "laNonRegDBs", QStringLiteral("Database"), cbNonRegDBs, 8, 100);
    cbNonRegDBs->OnDropDown = [this] { cbNonRegDBsDropDown(); };

    // Placed under the taller panel, which ends at 104 + 150 = 254, so the text at 258 is clear of
    // both.
    laNotSupported = MakeNotSupportedLabel(tsRestorePath, "laNotSupported", QRect(8, 258, 420, 36));

    // Restore Tables
    auto *tablesLayout = new QVBoxLayout(tsRestoreTables);
    tablesLayout->setContentsMargins(8, 8, 8, 8);
    frmTableFiles = new TFilesDualListFrame(tsRestoreTables);
    frmTableFiles->setObjectName(QStringLiteral("frmTableFiles"));
    frmTableFiles->dlFiles->SetLeftCaption(tr("Available tables"));
    frmTableFiles->dlFiles->SetRightCaption(tr("Selected tables"));
    tablesLayout->addWidget(frmTableFiles);

    // Run Restore
    frmLog = MakeLogPage(tsOutput);

    // The items stand in the order in which the pages were added, since ExpertTreeChange uses the
    // item's index as the page's index.
    ExpertTree->SetItemList({QStringLiteral("Restore Path"), QStringLiteral("Restore Tables"), QStringLiteral("Run Restore")});
    ExpertTree->SetItemIndex(0);
    ExpertTree->OnChange = [this](QObject *) { ExpertTreeChange(); };
    aFinish->setText(QStringLiteral("&Restore"));
    aFinish->OnUpdate = [this](TAction *) { UpdateFinish(); };
    aFinish->OnExecute = [this](TAction *) {
        // The run's step first: the base then leaves only Close enabled.
        ExpertTree->SetItemIndex(kRunStep);
        aFinishExecute();
        FitResultColumns(frmLog->tlResult);
        // A typed server that took the run goes into the recent hosts.
        if (RestoreInto() == riNonRegistered && !m_runFailed && !cbNonRegHosts->currentText().trimmed().isEmpty())
            AddToMRUList(m_hosts, cbNonRegHosts->currentText().trimmed(), QString::fromLatin1(MRU_HOSTS_KEY));
    };
    // Kept by the log frame and called before its own handler.
    Service()->OnBeforeExecute = [this](TMyBaseService *) { m_runFailed = false; };
    // The run's outcome is read from the message text: one that starts with "Failed" marks it as
    // failed, and the host is then kept out of the history. A changed or translated prefix would
    // break this.
    Service()->OnMessage = [this](TMyBaseService *, const QString &Msg) {
        if (Msg.startsWith(QLatin1String("Failed")))
            m_runFailed = true;
    };
    frmLog->SetService(Service());

    // Creation: backup files without their extension, the servers, the host history.
    frmTableFiles->Masks = {QStringLiteral("frm")};
    if (dmImages)
        frmTableFiles->dlFiles->SetImages(dmImages->ImageList);
    frmTableFiles->SetShowExtensions(false);
    frmTableFiles->SetImageIndex(ObjectImage::Table);
    rgRestoreIntoClick();
    {
        const QSignalBlocker blocker(cbRegHosts);
        cbRegHosts->addItems(RegisteredServerAddresses());
        cbRegHosts->setCurrentIndex(cbRegHosts->count() > 0 ? 0 : -1);
    }
    cbRegHostsChange();
    fillHostHistory();

    // Connected after the boxes have their first contents, so filling them above does not run
    // these handlers; the constructor calls the ones it needs itself.
    connect(edPath, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { edPathChange(); }); });
    // The two buttons exclude each other, so the toggling of one reports a switch in either
    // direction, once.
    connect(rbRegistered, &QRadioButton::toggled, this, [this] { rgRestoreIntoClick(); });
    connect(cbRegHosts, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cbRegHostsChange(); }); });
    connect(cbRegDBs, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cbRegDBsChange(); }); });
    // textActivated comes from the user choosing an entry, not from code that sets the text, so
    // refilling the list leaves m_pickedDatabase alone.
    connect(cbNonRegDBs, &QComboBox::textActivated, this, [this](const QString &Text) {
        m_pickedDatabase = Text;
        UpdateFinish();
    });
    connect(cbNonRegDBs, &QComboBox::editTextChanged, this, [this] { UpdateFinish(); });
    // Finish needs at least one chosen file, and files move between the lists without a signal of
    // the wizard's own, so the model of the right list is watched.
    const QAbstractItemModel *chosen = frmTableFiles->dlFiles->RightList()->model();
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(chosen, signal, this, [this] { UpdateFinish(); });
    connect(chosen, &QAbstractItemModel::modelReset, this, [this] { UpdateFinish(); });
    pcWizard->setCurrentWidget(tsRestorePath);
    UpdateFinish();
}

TfmRestoreDB::~TfmRestoreDB()
{
    // The lists are child widgets, deleted by the QWidget destructor after this class's members
    // are gone but before QObject drops its connections. A row removed then would still call
    // UpdateFinish.
    frmTableFiles->dlFiles->RightList()->model()->disconnect(this);
    frmLog->SetService(nullptr);
    // The service is reached through the base and outlives this body, while both handlers capture
    // this wizard.
    Service()->OnBeforeExecute = nullptr;
    Service()->OnMessage = nullptr;
}

void TfmRestoreDB::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

std::unique_ptr<TMyBaseService> TfmRestoreDB::CreateService()
{
    // RestoreService() casts Service() to this type without a check, so nothing else may be
    // returned here.
    return std::make_unique<TMyRestoreService>();
}

void TfmRestoreDB::fillHostHistory()
{
    // An older history file is moved into the recent hosts and deleted.
    LoadHostHistory(m_hosts);
    const QSignalBlocker blocker(cbNonRegHosts);
    cbNonRegHosts->clear();
    cbNonRegHosts->addItems(m_hosts);
    // A combo box selects the first item added to an empty list; the host is to start blank, with
    // the history merely on offer.
    cbNonRegHosts->setCurrentIndex(-1);
    cbNonRegHosts->setEditText(QString());
}

int TfmRestoreDB::RestoreInto() const
{
    return rbNonRegistered->isChecked() ? riNonRegistered : riRegistered;
}

void TfmRestoreDB::SetRestoreInto(int Item)
{
    (Item == riNonRegistered ? rbNonRegistered : rbRegistered)->setChecked(true);
}

// Makes Value the destination and moves the registered lists to it. The early return for an
// unchanged value is what ends the mutual calls with cbRegDBsChange. A database that is not
// nullptr also switches the wizard back to the registered destination.
void TfmRestoreDB::SetDatabase(TMyDatabase *Value)
{
    if (Value == Database())
        return;
    TfmServiceExpert::SetDatabase(Value);
    // The database's server first, so that the database list holds it.
    int host = -1;
    if (Value) {
        SetRestoreInto(riRegistered);
        // Both flags together ask for an exact match; MatchFixedString alone would ignore case.
        host = cbRegHosts->findText(FormatHostAndPort(Value->GetHost(), Value->GetPort()),
                                    Qt::MatchFixedString | Qt::MatchCaseSensitive);
    }
    // A different server needs its own database list, which cbRegHostsChange loads before it looks
    // for Database() in it. With the same server, or one not found, the present list is searched
    // instead. If that list lacks Value, cbRegDBsChange goes back to the entry selected in it.
    if (host >= 0 && host != cbRegHosts->currentIndex()) {
        {
            const QSignalBlocker blocker(cbRegHosts);
            cbRegHosts->setCurrentIndex(host);
        }
        cbRegHostsChange();
    } else {
        ChooseDatabaseItem(cbRegDBs, Value);
        cbRegDBsChange();
    }
    rgRestoreIntoClick();
}

// The path goes to the frame before the refresh, which reads the folder anew.
void TfmRestoreDB::edPathChange()
{
    frmTableFiles->SetPath(edPath->text().trimmed());
    frmTableFiles->RefreshFiles();
    UpdateFinish();
}

// Reloads the databases of the chosen server and prefers the current Database() among them, else
// the first. Signals are blocked meanwhile, so cbRegDBsChange runs once, at the end, on the final
// choice.
void TfmRestoreDB::cbRegHostsChange()
{
    const QString address = cbRegHosts->currentText();
    const QString host = ExtractHostName(address);
    {
        const QSignalBlocker blocker(cbRegDBs);
        FillHostDatabases(cbRegDBs, host, ExtractHostPort(address));
        cbRegDBs->setCurrentIndex(-1);
        if (ChooseDatabaseItem(cbRegDBs, Database()) < 0 && cbRegDBs->count() > 0)
            cbRegDBs->setCurrentIndex(0);
    }
    NewDatabase.SetHost(host.left(kMaxConnectionText));
    cbRegDBsChange();
}

// Takes the list's entry as the destination. If b is picked while Database() is a, SetDatabase(b)
// selects b and calls this method again; now both agree and the calls unwind.
void TfmRestoreDB::cbRegDBsChange()
{
    // A list with entries is not left without a choice, since the entry decides what Database()
    // becomes.
    if (cbRegDBs->count() > 0 && cbRegDBs->currentIndex() < 0) {
        const QSignalBlocker blocker(cbRegDBs);
        cbRegDBs->setCurrentIndex(0);
    }
    TMyDatabase *chosen = DatabaseOfItem(cbRegDBs, cbRegDBs->currentIndex());
    if (chosen != Database())
        SetDatabase(chosen);
    if (chosen) {
        edLogin->setText(chosen->GetLogin());
        edPassword->setText(chosen->GetPassword());
    }
    UpdateFinish();
}

// Shows the panel of the chosen destination. cbRegDBsChange puts the registered database's login
// and password into the typed boxes, so they are emptied here when the typed destination is chosen
// and do not carry over to another server.
void TfmRestoreDB::rgRestoreIntoClick()
{
    const bool registered = RestoreInto() == riRegistered;
    paRegistered->setVisible(registered);
    paNonRegistered->setVisible(!registered);
    if (!registered) {
        edLogin->clear();
        edPassword->clear();
    }
    UpdateFinish();
}

// Asks the typed server for its databases each time the list opens, so it follows the host and
// login as they stand. Clearing and filling would replace the typed name, hence it is saved first
// and put back last, with signals blocked.
void TfmRestoreDB::cbNonRegDBsDropDown()
{
    const QString text = cbNonRegDBs->currentText();
    const QStringList names = ListServerDatabases(NewDatabase, cbNonRegHosts->currentText(), edPort->text(),
                                                  edLogin->text(), edPassword->text());
    const QSignalBlocker blocker(cbNonRegDBs);
    cbNonRegDBs->clear();
    cbNonRegDBs->addItems(names);
    cbNonRegDBs->setCurrentIndex(-1);
    cbNonRegDBs->setEditText(text);
}

// Decides whether the run creates the database. With "sales" in the list, "sales" counts as
// existing, while "Sales" counts as new because the comparison minds case.
bool TfmRestoreDB::NonRegDatabaseTyped() const
{
    const QString text = cbNonRegDBs->currentText();
    // A name the server's list holds exists already, however it got into the box.
    return !text.isEmpty() && text != m_pickedDatabase
           && cbNonRegDBs->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0;
}

void TfmRestoreDB::ExpertTreeChange()
{
    const int step = ExpertTree->ItemIndex();
    if (step >= 0 && step < pcWizard->count())
        pcWizard->setCurrentIndex(step);
    UpdateFinish();
}

// Sets the Finish button from the boxes as they are now. It needs a folder, at least one chosen
// table and a destination: a database object for a registered one, a name for a typed one. The
// host and login of a typed server are not checked here.
void TfmRestoreDB::UpdateFinish()
{
    const bool registered = RestoreInto() == riRegistered;
    // A typed server's version is not known at this point, so the refusal is tested for registered
    // databases alone.
    const bool refused = registered && ServiceRefusedBy(*RestoreService(), Database());
    laNotSupported->setVisible(refused);
    const bool destination = registered ? Database() != nullptr : !cbNonRegDBs->currentText().isEmpty();
    aFinish->setEnabled(!refused && destination && !edPath->text().trimmed().isEmpty()
                        && frmTableFiles->dlFiles->RightList()->topLevelItemCount() > 0);
}

// Copies the wizard's state into the service. The base's setup serves a registered database; a
// typed one gets the wizard's own connection and session, closed again after the run.
void TfmRestoreDB::SetupService()
{
    TMyRestoreService *service = RestoreService();
    const bool registered = RestoreInto() == riRegistered;
    if (registered) {
        // The registered database's connection, with a session of the wizard's own.
        TfmServiceExpert::SetupService();
    } else {
        service->SetConnection(&NewDatabase);
        service->SetTransaction(&NewTransact);
        service->DisconnectAfterRun = true;
    }
    pcWizard->setCurrentWidget(tsOutput);
    service->SetDirectory(edPath->text().trimmed());
    // A registered database is taken to exist, so creation is asked for with a typed name alone.
    service->CreateDatabase = !registered && NonRegDatabaseTyped();
    frmTableFiles->GetSelectedFiles(service->Tables);
    if (!registered) {
        // Set again in full, since the boxes may have changed after the database list was last
        // opened and the database name was not part of that listing.
        NewDatabase.SetDatabase(cbNonRegDBs->currentText().left(kMaxConnectionText));
        NewDatabase.SetHost(cbNonRegHosts->currentText().left(kMaxConnectionText));
        NewDatabase.SetPort(edPort->text().left(kMaxConnectionText));
        NewDatabase.SetLogin(edLogin->text().left(kMaxConnectionText));
        NewDatabase.SetPassword(edPassword->text().left(kMaxConnectionText));
        // ListServerDatabases turns this flag off on the same connection, so it has to be turned
        // on again for the run.
        NewDatabase.SetClientFlag(dbcfConnectWithDb, true);
    }
}

// With nullptr the wizard settles on the database selected in the registered list, if there is
// one, because SetDatabase goes on to cbRegDBsChange.
void ShowRestoreWizard(TMyDatabase *Database)
{
    std::unique_ptr<TfmRestoreDB> wizard(CreateForm<TfmRestoreDB>());
    wizard->SetDatabase(Database);
    wizard->ShowModal();
}
