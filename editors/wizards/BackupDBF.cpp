/*
 * Builds the wizard that has the server back up tables into a folder, and hands its choices to a
 * TMyBackupService. A database choice passes through SetDatabase to the base form, the table
 * picker and the combo box, and UpdateFinish then decides whether Backup is available. The
 * picker's list is filled from a timer callback. Running the wizard moves it to the last step
 * before the inherited aFinishExecute; SetupService gives the service its folder and table names.
 */
#include "editors/wizards/BackupDBF.h"

#include "editors/wizards/ServiceWizardParts.h"
#include "kit/SoExpertTree.h"
#include "model/MySQLDatabase.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "shell/BaseF.h"
#include "shell/CommonFuncs.h"
#include "shell/RegControls.h"
#include "shell/SelectObjectsFr.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 490;
// Zero-based place of "Run Backup" in the step list the constructor sets, so the two must change
// together.
constexpr int kRunStep = 2;

} // namespace

using regcontrols::Named;

TfmBackupDB::TfmBackupDB(QWidget *Owner) : TfmServiceExpert(Owner)
{
    setObjectName(QStringLiteral("fmBackupDB"));
    setWindowTitle(QStringLiteral("Backup Tables Wizard"));
    resize(620, 400);

    Pages = AddPageStack();
    Pages->setObjectName(QStringLiteral("Pages"));
    tsBackupPath = AddWizardPage(Pages, "tsBackupPath");
    tsBackupTables = AddWizardPage(Pages, "tsBackupTables");
    tsOutput = AddWizardPage(Pages, "tsOutput");

    cbDatabases = Named(new QComboBox(tsBackupPath), "cbDatabases", QRect(8, 26, 420, 22));
    regcontrols::Label(tsBackupPath, "laDatabases", QStringLiteral("Database"), cbDatabases, 8, 8);
    edPath = Named(new TBrowseEdit(TBrowseEdit::TKind::Folder, tsBackupPath), "edPath", QRect(8, 76, 420, 22));
    edPath->DialogTitle = QStringLiteral("Backup Directory");
    regcontrols::Label(tsBackupPath, "laPath", QStringLiteral("Backup Directory"), edPath, 8, 58);
    laNotSupported = MakeNotSupportedLabel(tsBackupPath, "laNotSupported", QRect(8, 112, 420, 36));

    chSelAll = Named(new QCheckBox(QStringLiteral("Backup &all"), tsBackupTables), "chSelAll", QRect(8, 6, 300, 19));
    frmSelectTables = Named(new TSelectObjectsFrame(tsBackupTables), "frmSelectTables", QRect(8, 30, 420, 260));
    frmSelectTables->OnChange = [this] { UpdateFinish(); };

    frmLog = MakeLogPage(tsOutput);

    Timer = MakeTablesTimer(this, [this] { TimerTimer(); });

    ExpertTree->SetItemList({QStringLiteral("Backup Path"), QStringLiteral("Backup Tables"), QStringLiteral("Run Backup")});
    ExpertTree->SetItemIndex(0);
    ExpertTree->OnChange = [this](QObject *) { ExpertTreeChange(); };
    aFinish->setText(QStringLiteral("Back&up"));
    aFinish->OnUpdate = [this](TAction *) { UpdateFinish(); };
    aFinish->OnExecute = [this](TAction *) {
        // The run's step first: the base then leaves only Close enabled.
        ExpertTree->SetItemIndex(kRunStep);
        aFinishExecute();
        FitResultColumns(frmLog->tlResult);
    };
    frmLog->SetService(Service());

    {
        const QSignalBlocker blocker(cbDatabases);
        FillRegisteredDatabases(cbDatabases);
        // Nothing is chosen yet: SetDatabase selects an entry, or cbDatabasesChange falls back to
        // the first one.
        cbDatabases->setCurrentIndex(-1);
    }
    connect(cbDatabases, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cbDatabasesChange(); }); });
    connect(edPath, &QLineEdit::textChanged, this, [this] { UpdateFinish(); });
    connect(chSelAll, &QCheckBox::toggled, this, [this](bool On) {
        // Greying the picker leaves its picks in place, so they count again once the box is
        // cleared.
        frmSelectTables->setEnabled(!On);
        UpdateFinish();
    });
    Pages->setCurrentWidget(tsBackupPath);
    UpdateFinish();
}

TfmBackupDB::~TfmBackupDB()
{
    // The child widgets outlive this body and go with the base widget, so a late callback would
    // reach a form already half destroyed.
    frmSelectTables->OnChange = nullptr;
    frmLog->SetService(nullptr);
}

void TfmBackupDB::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

std::unique_ptr<TMyBaseService> TfmBackupDB::CreateService()
{
    return std::make_unique<TMyBackupService>();
}

void TfmBackupDB::SetDatabase(TMyDatabase *Value)
{
    // This method and cbDatabasesChange call each other, and the comparison with Database() in
    // both ends the exchange. SetDatabase(nullptr) on a new form skips this block;
    // cbDatabasesChange then selects entry 0 and calls back with that entry's database.
    if (Value != Database()) {
        TfmServiceExpert::SetDatabase(Value);
        frmSelectTables->SetDatabase(Value);
        ChooseDatabaseItem(cbDatabases, Value);
    }
    cbDatabasesChange();
}

void TfmBackupDB::cbDatabasesChange()
{
    if (cbDatabases->count() > 0 && cbDatabases->currentIndex() < 0) {
        const QSignalBlocker blocker(cbDatabases);
        cbDatabases->setCurrentIndex(0);
    }
    TMyDatabase *chosen = DatabaseOfItem(cbDatabases, cbDatabases->currentIndex());
    if (chosen != Database())
        SetDatabase(chosen);
    UpdateFinish();
}

void TfmBackupDB::ExpertTreeChange()
{
    ShowStepPage(Pages, ExpertTree->ItemIndex(), tsBackupTables, Timer);
    UpdateFinish();
}

void TfmBackupDB::TimerTimer()
{
    // Stopping before the listing means no further tick comes until something starts the timer
    // again.
    Timer->stop();
    ListDatabaseTables(Database(), frmSelectTables);
    UpdateFinish();
}

void TfmBackupDB::UpdateFinish()
{
    // The server's answer is known once the database is connected.
    const bool refused = ServiceRefusedBy(*BackupService(), Database());
    laNotSupported->setVisible(refused);
    QStringList tables;
    frmSelectTables->GetSelectedObjects(TSelectObjectsFrame::otTables, &tables);
    // A folder name of blanks counts as empty. "Backup all" stands in for picks, so with it ticked
    // an empty picker does not hold the button back.
    aFinish->setEnabled(!refused && !edPath->text().trimmed().isEmpty() && (chSelAll->isChecked() || !tables.isEmpty())
                        && Database());
}

void TfmBackupDB::SetupService()
{
    TfmServiceExpert::SetupService();
    Pages->setCurrentWidget(tsOutput);
    TMyBackupService *service = BackupService();
    // Trimmed just as UpdateFinish tests it, so the service gets the text that was judged.
    service->SetDirectory(edPath->text().trimmed());
    TMyDatabase *database = Database();
    if (!database)
        return;
    if (!chSelAll->isChecked()) {
        frmSelectTables->GetSelectedObjects(TSelectObjectsFrame::otTables, &service->Tables);
        return;
    }
    // Every table the server has at this moment, not those the picker listed earlier.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts the cursor back on every way out below: the return after a failed connect, an exception
    // from the listing, and the normal end.
    struct CursorGuard {
        ~CursorGuard() { QApplication::restoreOverrideCursor(); }
    } cursor;
    const bool wasConnected = database->GetConnected();
    if (!wasConnected && !database->Connect())
        return;
    TStringList names;
    database->GetTableNames(&names, true);
    service->Tables = names.List();
    // A connection that was up before this method stays up, and so does one for which the
    // WasConnected member is set.
    if (!WasConnected && !wasConnected)
        database->Disconnect();
}

void ShowBackupWizard(TMyDatabase *Database)
{
    std::unique_ptr<TfmBackupDB> wizard(CreateForm<TfmBackupDB>());
    // Set before the form is shown, so it opens with a database already chosen; for nullptr that
    // is the first registered one, if there is one.
    wizard->SetDatabase(Database);
    wizard->ShowModal();
}
