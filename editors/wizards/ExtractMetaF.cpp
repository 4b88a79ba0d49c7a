/*
 * Runs the wizard that writes a database's definitions, its rows or both into an SQL script. The
 * check boxes and pickers hold the settings of a run, and templates save and restore them. Step
 * changes prepare the page being shown, and aExtractUpdate decides whether a run may start.
 * extract() copies the settings into a TMyMetaData, which writes into a QSaveFile and calls back
 * to the progress handlers. Those handle window events, so closing the window can stop a run,
 * while m_running holds off a second one.
 */
#include "editors/wizards/ExtractMetaF.h"

#include "editors/wizards/ObjectsLeftOut.h"
#include "editors/wizards/WizardSteps.h"

#include "kit/SoExpertTree.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLMetaData.h"
#include "model/MySQLUDFs.h"
#include "platform/bars/ActionList.h"
#include "platform/Exception.h"
#include "platform/classes/Application.h"
#include "platform/files/StagedFiles.h"
#include "platform/db/DbText.h"
#include "platform/ini/IniFile.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/RegControls.h"
#include "shell/SelectObjectsFr.h"
#include "shell/SplashF.h"
#include "sql/SQLScriptF.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kHelpContext = 390;
// Each change of object kind or database starts this wait afresh, so several quick changes end in
// a single reload of the picker.
constexpr int kTimerInterval = 400;
// The progress handlers let the window breathe at most this often.
constexpr int kPumpIntervalMs = 20;
// Between two pumps, rows between two looks for a stop.
constexpr qint64 kRowsPerStopCheck = 64;
// A fixed name is enough, because each run that uses it has a temporary folder of its own.
const QString kTemporaryName = QStringLiteral("extract.sql");

using localized::msg;

// What the end message adds when the script creates user-defined functions: their libraries must be
// in the target server's plugin folder, or the server refuses them (and a client run of the script
// stops there). Empty when it creates none.
QString FunctionLibrariesNote(TMyDatabase &Database, const QStringList &Names)
{
    QStringList functions;
    // Names for which FindUDF finds nothing are passed over. Each of the others adds its quoted
    // name and its library, as in f (lib.so), and the entries are joined with commas.
    for (const QString &name : Names)
        if (const TMyUDF *udf = Database.FindUDF(name, false))
            functions << DbQuoteIdentifier(udf->GetName()) + QStringLiteral(" (") + udf->LibName() + QLatin1Char(')');
    if (functions.isEmpty())
        return QString();
    return QStringLiteral("\n\n")
           + FormatMessage(msg("sExtractFunctionLibraries",
                               "The script creates user-defined functions whose libraries the target server must have "
                               "in its plugin folder: %s."),
                           {functions.join(QStringLiteral(", "))});
}

// Shows the wait cursor for the length of a scope, also when an exception ends it. Qt keeps
// override cursors on a stack, so a copy of this object would take off a cursor it never put on;
// copying is therefore ruled out.
struct TOverrideCursor {
    TOverrideCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TOverrideCursor() { QApplication::restoreOverrideCursor(); }
    TOverrideCursor(const TOverrideCursor &) = delete;
    TOverrideCursor &operator=(const TOverrideCursor &) = delete;
};

} // namespace

using regcontrols::Named;

TfmExtractMeta::TfmExtractMeta(QWidget *Owner) : TfmExpert(Owner)
{
    setObjectName(QStringLiteral("fmExtractMeta"));
    setWindowTitle(QStringLiteral("Extract Metadata"));
    resize(660, 420);
    buFinish->setText(QStringLiteral("&Extract"));

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kTimerInterval);
    // One timeout for each start; calling start() again while it waits begins the interval anew.
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, [this] { RunGuarded([this] { TimerTimer(); }); });

    ActionList = new TActionList(this, QStringLiteral("ActionList"));
    aSelectObject = ActionList->AddAction(QStringLiteral("aSelectObject"), QStringLiteral("Select Object"),
                                          QKeySequence(Qt::ALT | Qt::Key_O));
    aSelectObject->OnExecute = [this](TAction *) { cbObjects->setFocus(); };
    aSelectObject->OnUpdate = [this](TAction *Sender) { Sender->setEnabled(pcWizard->currentWidget() == tsMetaObjects); };
    // Qt reacts to an action's shortcut only when the action belongs to a widget, so Alt+O needs
    // this besides the action list.
    addAction(aSelectObject);
    aExtract = ActionList->AddAction(QStringLiteral("aExtract"), QStringLiteral("&Extract"));
    aExtract->OnExecute = [this](TAction *) { aExtractExecute(); };
    aExtract->OnUpdate = [this](TAction *) { aExtractUpdate(); };
    aLoadTemplate = ActionList->AddAction(QStringLiteral("aLoadTemplate"), QStringLiteral("&Load Template"));
    aSaveTemplate = ActionList->AddAction(QStringLiteral("aSaveTemplate"), QStringLiteral("&Save Template"));
    // Answers the chosen file, or an empty string when the dialog is cancelled, which both callers
    // take as nothing to do.
    const auto templateDialog = [this](bool Save) {
        QFileDialog dialog(this, Save ? QStringLiteral("Save Template") : QStringLiteral("Load Template"));
        dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("emt"));
        dialog.setNameFilters({QStringLiteral("Extract Metadata Templates (*.emt)"), QStringLiteral("All Files (*)")});
        if (Database && !Database->MetaDir.isEmpty())
            dialog.setDirectory(Database->MetaDir);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
    // The lambda is captured by value: the local templateDialog is gone once the constructor
    // returns, while the action keeps its handler.
    aLoadTemplate->OnExecute = [this, templateDialog](TAction *) {
        const QString file = templateDialog(false);
        if (!file.isEmpty())
            LoadTemplate(file);
    };
    aSaveTemplate->OnExecute = [this, templateDialog](TAction *) {
        const QString file = templateDialog(true);
        if (!file.isEmpty())
            SaveTemplate(file);
    };

    // The actions exist by now, because the left panel's buttons take their captions and handlers
    // from them. The pages must in turn exist before the step list gets its OnChange, whose
    // handler shows them.
    buildPages();
    buildLeftPanel();

    ExpertTree->SetItemList({QStringLiteral("Select Extract Type"), msg("sSelectMetaObjects", "Select Meta Objects"),
                             msg("sSelectDataTables", "Select Data Tables"), QStringLiteral("Set Extract Options")});
    ExpertTree->SetItemIndex(0);
    ExpertTree->OnChange = [this](QObject *) { ExpertTreeChange(); };

    // The finish button is the extract action's.
    wizardsteps::FinishRunsAction(buFinish, aExtract);
}

TfmExtractMeta::~TfmExtractMeta()
{
    // The pickers report their last change while they go; the wizard is half gone by then.
    fmSelectExtractObjects->OnChange = nullptr;
    fmSelectDataTables->OnChange = nullptr;
}

void TfmExtractMeta::buildPages()
{
    pcWizard = AddPageStack();
    tsExtractType = AddWizardPage(pcWizard, "tsExtractType");
    tsMetaObjects = AddWizardPage(pcWizard, "tsMetaObjects");
    tsDataObjects = AddWizardPage(pcWizard, "tsDataObjects");
    tsExtractOptions = AddWizardPage(pcWizard, "tsExtractOptions");

    // Select Extract Type
    cbDatabases = Named(new QComboBox(tsExtractType), "cbDatabases", QRect(8, 26, 440, 22));
    regcontrols::Label(tsExtractType, "laDatabases", QStringLiteral("Extract From"), cbDatabases, 8, 8);
    chExtractMeta = Named(new QCheckBox(QStringLiteral("Extract &Metadata"), tsExtractType), "chExtractMeta",
                          QRect(8, 60, 300, 19));
    chExtractMeta->setChecked(true);
    chExtractData = Named(new QCheckBox(QStringLiteral("Extract &Data"), tsExtractType), "chExtractData",
                          QRect(8, 82, 300, 19));
    rgScript = Named(new QGroupBox(QStringLiteral(" Script Options "), tsExtractType), "rgScript", QRect(8, 112, 440, 68));
    rbAutoLoad = Named(new QRadioButton(QStringLiteral("Automatically load to Script Editor"), rgScript), "rbAutoLoad",
                       QRect(12, 20, 400, 19));
    rbSaveToFile = Named(new QRadioButton(QStringLiteral("Save to file"), rgScript), "rbSaveToFile", QRect(12, 42, 400, 19));
    rbSaveToFile->setChecked(true);
    edFileName = Named(new TBrowseEdit(TBrowseEdit::TKind::FileSave, tsExtractType), "edFileName", QRect(8, 208, 440, 22));
    edFileName->DialogTitle = QStringLiteral("Browse");
    edFileName->DefaultExt = QStringLiteral("sql");
    edFileName->Filter = QStringLiteral("SQL Scripts (*.sql)|*.sql");
    laFileName = regcontrols::Label(tsExtractType, "laFileName", QStringLiteral("File Name"), edFileName, 8, 190);

    // Select Meta Objects
    chSelAll = Named(new QCheckBox(QStringLiteral("Extract &all"), tsMetaObjects), "chSelAll", QRect(8, 6, 300, 19));
    paObjects = Named(new QWidget(tsMetaObjects), "paObjects", QRect(0, 28, 460, 270));
    cbObjects = Named(new QComboBox(paObjects), "cbObjects", QRect(70, 2, 250, 22));
    cbObjects->addItems({QStringLiteral("Tables"), QStringLiteral("User-definable Functions")});
    // No kind is chosen until the page is first shown: PrepareActivePage then selects "Tables",
    // and that change starts the timer that loads the picker. A user who never opens the page
    // causes no such listing.
    cbObjects->setCurrentIndex(-1);
    auto *objectsLabel = Named(new QLabel(QStringLiteral("&Objects"), paObjects), "laObjects", QRect(8, 5, 60, 16));
    objectsLabel->setBuddy(cbObjects);
    fmSelectExtractObjects = Named(new TSelectObjectsFrame(paObjects), "fmSelectExtractObjects", QRect(8, 32, 444, 232));
    fmSelectExtractObjects->OnChange = [this] { aExtractUpdate(); };

    // Select Data Tables
    fmSelectDataTables = Named(new TSelectObjectsFrame(tsDataObjects), "fmSelectDataTables", QRect(8, 8, 444, 286));
    fmSelectDataTables->OnChange = [this] { aExtractUpdate(); };

    // Set Extract Options
    const auto box = [this](const char *Name, const QString &Caption, int Top, bool Checked) {
        auto *c = Named(new QCheckBox(Caption, tsExtractOptions), Name, QRect(8, Top, 440, 19));
        c->setChecked(Checked);
        return c;
    };
    chAddCreate = box("chAddCreate", QStringLiteral("Generate CREATE DATABASE statement"), 8, true);
    chUseDropDB = box("chUseDropDB", QStringLiteral("Generate DROP DATABASE IF EXISTS statement"), 30, false);
    chUseDropObjects = box("chUseDropObjects", QStringLiteral("Generate DROP IF EXISTS statements for objects"), 52, false);
    chDisableForeignChecks = box("chDisableForeignChecks", QStringLiteral("Disable foreign key checks"), 74, true);
    edRecsInBlock = Named(new QSpinBox(tsExtractOptions), "edRecsInBlock", QRect(8, 120, 120, 22));
    // The lower bound keeps a block from holding no records; the upper one is the largest value of
    // a 32-bit int.
    edRecsInBlock->setRange(1, 2147483647);
    edRecsInBlock->setValue(500);
    regcontrols::Label(tsExtractOptions, "laRecsInBlock", QStringLiteral("Records in a block"), edRecsInBlock, 8, 102);
    chInsertCommit = box("chInsertCommit", QStringLiteral("Insert COMMIT after each block"), 150, true);
    chDataAfterDef = box("chDataAfterDef", QStringLiteral("Extract table data just after its definition"), 172, false);
    chLoadToEditor = box("chLoadToEditor", QStringLiteral("&Load script to Script Editor"), 194, true);

    connect(cbDatabases, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cbDatabasesChange(); }); });
    // Uses clicked and not toggled: setChecked() in LoadTemplate or in ExtractTypeClick itself
    // then does not bring this handler in again.
    connect(chExtractMeta, &QCheckBox::clicked, this, [this] { ExtractTypeClick(chExtractMeta); });
    connect(chExtractData, &QCheckBox::clicked, this, [this] { ExtractTypeClick(chExtractData); });
    // The two radio buttons exclude each other, so a switch either way toggles this one and a
    // single connection covers both.
    connect(rbAutoLoad, &QRadioButton::toggled, this, [this] { rgScriptChange(); });
    connect(edFileName, &QLineEdit::textChanged, this, [this] { rgScriptChange(); });
    connect(chSelAll, &QCheckBox::toggled, this, [this](bool On) {
        paObjects->setEnabled(!On);
        aExtractUpdate();
    });
    connect(cbObjects, &QComboBox::currentIndexChanged, this, [this] { Timer->start(); });
    connect(chAddCreate, &QCheckBox::toggled, this, [this](bool On) {
        // DROP DATABASE is offered only together with CREATE DATABASE. Unticking the create box
        // therefore disables the drop box and clears it; ticking it again enables the drop box but
        // leaves it unticked.
        chUseDropDB->setEnabled(On && chAddCreate->isEnabled());
        if (!chUseDropDB->isEnabled())
            chUseDropDB->setChecked(false);
    });
}

void TfmExtractMeta::buildLeftPanel()
{
    QVBoxLayout *leftLayout = wizardsteps::StepColumnWithProgress(
        this, {{&laExtracting, "laExtracting"}, {&laObjectName, "laObjectName"}, {&laRecCounter, "laRecCounter"}});
    QWidget *paLeft = leftLayout->parentWidget();
    // The label pointers are filled in by the call above, so the panel can be reached through one
    // of them only after it.
    paProgress = laExtracting->parentWidget();

    const auto button = [this, paLeft, leftLayout](const char *Name, TAction *Action) {
        auto *b = new QPushButton(Action->text(), paLeft);
        b->setObjectName(QLatin1String(Name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [Action] { RunGuarded([Action] { Action->Execute(); }); });
        // The button follows the action's enabled state. With the button as the connection's
        // context, Qt drops the connection when the button is destroyed.
        connect(Action, &QAction::changed, b, [b, Action] { b->setEnabled(Action->isEnabled()); });
        leftLayout->addWidget(b);
        return b;
    };
    buLoadTemplate = button("buLoadTemplate", aLoadTemplate);
    buSaveTemplate = button("buSaveTemplate", aSaveTemplate);
}

void TfmExtractMeta::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

void TfmExtractMeta::FormCreate()
{
    TfmExpert::FormCreate();
    {
        // The combo box has been connected since the constructor, so filling it with signals on
        // would run cbDatabasesChange for a list still being built. It is called once below
        // instead.
        const QSignalBlocker blocker(cbDatabases);
        FillConnectedDatabases(cbDatabases);
        TMyDatabase *current = dmGlobal ? dmGlobal->CurrentDatabase() : nullptr;
        int chosen = -1;
        // Stops at the first entry that is the current database. Without a match the index stays
        // -1, which cbDatabasesChange turns into the first entry.
        for (int i = 0; i < cbDatabases->count() && chosen < 0; ++i)
            if (DatabaseOfItem(cbDatabases, i) == current)
                chosen = i;
        cbDatabases->setCurrentIndex(chosen);
    }
    cbDatabasesChange();
    pcWizard->setCurrentWidget(tsExtractType);
    UpdateSteps();
    rgScriptChange();
    clearProgress();
    aExtractUpdate();
}

void TfmExtractMeta::FormCloseQuery(bool &CanClose)
{
    TfmExpert::FormCloseQuery(CanClose);
    if (m_running) {
        // A close during a run asks it to stop; the run closes the window itself when it ends.
        m_stopRequested = true;
        CanClose = false;
    }
}

int TfmExtractMeta::ScriptOption() const
{
    // 0 stands for the Script Editor and 1 for a file. Templates store the same numbers, so
    // changing them would change what saved templates mean.
    return rbAutoLoad->isChecked() ? 0 : 1;
}

void TfmExtractMeta::SetScriptOption(int Item)
{
    (Item == 0 ? rbAutoLoad : rbSaveToFile)->setChecked(true);
}

void TfmExtractMeta::cbDatabasesChange()
{
    // With nothing to choose from, Database, the option boxes and the pickers stay as they are.
    if (cbDatabases->count() == 0)
        return;
    if (cbDatabases->currentIndex() < 0) {
        const QSignalBlocker blocker(cbDatabases);
        cbDatabases->setCurrentIndex(0);
    }
    Database = DatabaseOfItem(cbDatabases, cbDatabases->currentIndex());
    // A new choice of database sets both boxes afresh: ticked where the server has the feature,
    // cleared and greyed where it has not. An earlier tick or untick by the user is not carried
    // over.
    const bool foreignKeys = Database && Database->SupportsForeignKeys();
    chDisableForeignChecks->setChecked(foreignKeys);
    chDisableForeignChecks->setEnabled(foreignKeys);
    const bool transactions = Database && Database->SupportsTransactions();
    chInsertCommit->setChecked(transactions);
    chInsertCommit->setEnabled(transactions);
    edFileName->InitialDir = Database ? Database->MetaDir : QString();
    fmSelectExtractObjects->SetDatabase(Database);
    fmSelectDataTables->SetDatabase(Database);
    // The object picker is given its kind again from the timer; while no kind has been chosen,
    // TimerTimer returns without listing anything.
    Timer->start();
}

void TfmExtractMeta::TimerTimer()
{
    Timer->stop();
    if (cbObjects->currentIndex() < 0)
        return;
    // Relies on the order in which buildPages adds the captions: entry 0 is tables, and the other
    // one is the functions.
    fmSelectExtractObjects->SetObjectType(cbObjects->currentIndex() == 0 ? TSelectObjectsFrame::otTables
                                                                          : TSelectObjectsFrame::otUDFs);
}

void TfmExtractMeta::UpdateSteps()
{
    wizardsteps::SetMiddleSteps(ExpertTree, chExtractMeta->isChecked(), chExtractData->isChecked());
    // Read after the middle steps were set, so the count is the new one. If four steps shrink to
    // three while the last one, index 3, is current, 3 >= 3 moves the list to index 2.
    const TStrings *steps = ExpertTree->Items();
    // A template loaded on a later step may take that step away, or change what it shows.
    if (ExpertTree->ItemIndex() >= steps->Count())
        ExpertTree->SetItemIndex(steps->Count() - 1);
    else if (ExpertTree->ItemIndex() > 0)
        ExpertTreeChange();
    else
        rgScriptChange();
}

void TfmExtractMeta::ExtractTypeClick(QCheckBox *Sender)
{
    // Keeps at least one of the two boxes on: unticking Metadata while Data is off ticks Data, and
    // the other way round. The steps are rebuilt only after that, so they see the final pair.
    QCheckBox *other = Sender == chExtractMeta ? chExtractData : chExtractMeta;
    if (!Sender->isChecked() && !other->isChecked())
        other->setChecked(true);
    UpdateSteps();
    aExtractUpdate();
}

void TfmExtractMeta::ExpertTreeChange()
{
    wizardsteps::ShowStepPage(pcWizard, ExpertTree->ItemIndex(), chExtractMeta->isChecked(), chExtractData->isChecked(),
                              tsExtractType, tsMetaObjects, tsDataObjects, tsExtractOptions);
    // Comes after the page switch, because PrepareActivePage goes by the stack's current widget.
    RunGuarded([this] { PrepareActivePage(); });
    if (ExpertTree->ItemIndex() == 0)
        rgScriptChange();
    aExtractUpdate();
}

void TfmExtractMeta::PrepareActivePage()
{
    QWidget *page = pcWizard->currentWidget();
    const bool meta = chExtractMeta->isChecked();
    if (page == tsDataObjects) {
        listDataTables();
    } else if (page == tsExtractOptions) {
        chAddCreate->setEnabled(meta);
        chAddCreate->setChecked(meta);
        // Worked out after the create box has its state, since it depends on it. The box's toggled
        // handler does the same work, but it does not run when the tick stays as it was.
        chUseDropDB->setEnabled(meta && chAddCreate->isChecked());
        chUseDropObjects->setEnabled(meta);
        // A data-only script carries no database or drop statements: the boxes show so.
        for (QCheckBox *box : {chUseDropDB, chUseDropObjects})
            if (!box->isEnabled())
                box->setChecked(false);
    } else if (page == tsMetaObjects && cbObjects->currentIndex() < 0) {
        // The change of index starts the timer, and the picker is filled when that fires. On later
        // visits the index is no longer negative, so the user's kind stays selected.
        cbObjects->setCurrentIndex(0);
    }
}

void TfmExtractMeta::rgScriptChange()
{
    const bool toFile = ScriptOption() == 1;
    laFileName->setEnabled(toFile);
    edFileName->setEnabled(toFile);
    // The first step alone asks for the target, so only there does a missing file name hold back
    // Next. The name is judged trimmed, so blanks count as missing.
    if (ExpertTree->ItemIndex() == 0)
        buNext->setEnabled(!toFile || !edFileName->text().trimmed().isEmpty());
    aExtractUpdate();
}

void TfmExtractMeta::aExtractUpdate()
{
    // Events handled during a run can still bring picker and text changes here; without this test
    // they would switch Extract back on in the middle of it.
    if (m_running) {
        aExtract->setEnabled(false);
        return;
    }
    // The Script Editor needs no file name, while a file target needs one that is not blank.
    const bool target = ScriptOption() == 0 || !edFileName->text().trimmed().isEmpty();
    // One pick in either picker is enough, and so is "Extract all". Whether the data picker on its
    // own is empty is left to confirmDataTables at the start of the run.
    const bool picks = fmSelectExtractObjects->SelectedCount() > 0 || fmSelectDataTables->SelectedCount() > 0 ||
                       chSelAll->isChecked();
    aExtract->setEnabled(target && picks);
    buFinish->setEnabled(aExtract->isEnabled());
}

void TfmExtractMeta::listDataTables()
{
    // The database's tables come picked at their first listing, as in the transfer: a script of
    // data without rows is one the user asks for by taking them out.
    const bool first = fmSelectDataTables->ObjectType() != TSelectObjectsFrame::otTables;
    // The type is compared before this call, which would otherwise make the first listing look
    // like a later one. Loading a template sets the type too, so the picks it brings are not
    // replaced by the full list.
    fmSelectDataTables->SetObjectType(TSelectObjectsFrame::otTables);
    if (first)
        fmSelectDataTables->buSelectAllClick();
    aExtractUpdate();
}

// Answers whether the run may go on. Without data extraction, or with at least one table picked,
// it may. With no table picked, a data-only run is refused with a warning, and a run that also
// extracts definitions goes on if the user agrees to a script without rows.
bool TfmExtractMeta::confirmDataTables()
{
    if (!chExtractData->isChecked())
        return true;
    // The tables' page may not have been shown: its picks are then every table.
    listDataTables();
    if (fmSelectDataTables->SelectedCount() > 0)
        return true;
    if (!chExtractMeta->isChecked()) {
        SohoMessageDlg(msg("sExtractNoDataTables", "Extract Data is on, but no table is picked on the \"Select Data "
                                                   "Tables\" page: the script would hold nothing."),
                       mtWarning, TMsgDlgButtons{mbOK}, 0);
        return false;
    }
    return SohoMessageDlg(msg("sExtractNoDataTablesAsk", "Extract Data is on, but no table is picked on the \"Select "
                                                         "Data Tables\" page: the script will hold no rows.\n"
                                                         "Extract the definitions without rows?"),
                          mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0)
           == mrYes;
}

bool TfmExtractMeta::stopRequested() const
{
    // A stop shows in either of two ways: FormCloseQuery sets the flag when the window is asked to
    // close during a run, or something handled meanwhile gives the form a modal result.
    return m_stopRequested || ModalResult() != mrNone;
}

void TfmExtractMeta::pumpEvents(bool Force)
{
    // A timer that is not valid, as at the start of each run, counts as due, so the first unforced
    // call handles events at once.
    if (!Force && m_pump.isValid() && m_pump.elapsed() < kPumpIntervalMs)
        return;
    QApplication::processEvents();
    // Started after the events are handled, so the interval measures work alone. If handling them
    // takes 30 ms, the next turn still comes 20 ms after it ended.
    m_pump.start();
}

void TfmExtractMeta::clearProgress()
{
    laExtracting->clear();
    laObjectName->clear();
    laRecCounter->clear();
}

void TfmExtractMeta::ExtractMetadataProgress(const QString &ObjectName, bool &Abort)
{
    laExtracting->setText(msg("sExtractingMetadata", "Extracting metadata..."));
    laObjectName->setText(msg("sObjectName", "Object name : %s").replace(QLatin1String("%s"), ObjectName));
    // Rows and definitions may alternate when data follows each definition; the last table's row
    // number must not stay beside the next object's name.
    laRecCounter->clear();
    pumpEvents(false);
    // Asked after the pump, because handling the events is what lets a close request set the flag.
    Abort = stopRequested();
}

void TfmExtractMeta::ExtractDataProgress(const QString &TableName, qint64 RecordNumber, bool &Abort)
{
    // The texts are shown when the window gets its turn: setting them for every row costs more
    // than the row. So does the window's result (a property lookup): a user's stop arrives with the
    // events handled here, one set by a handler inside the run within a few rows.
    if (!m_pump.isValid() || m_pump.elapsed() >= kPumpIntervalMs) {
        laExtracting->setText(msg("sExtractingData", "Extracting data..."));
        laObjectName->setText(msg("sObjectName", "Object name : %s").replace(QLatin1String("%s"), TableName));
        laRecCounter->setText(msg("sRecordNumber", "Record number : %d").replace(QLatin1String("%d"), QString::number(RecordNumber)));
        // Forced, since the condition above has already found the pump due; a second look at the
        // clock would add nothing.
        pumpEvents(true);
        Abort = stopRequested();
    } else if (RecordNumber % kRowsPerStopCheck == 0) {
        // Between two pumps only rows 64, 128, 192 and so on look for a stop. For the rows in
        // between, Abort keeps the value the caller passed in.
        Abort = stopRequested();
    }
}

void TfmExtractMeta::aExtractExecute()
{
    // The run handles window events, so the action could be triggered again while it is under way;
    // m_running turns that second call away.
    if (!Database || m_running)
        return;
    if (extract())
        // The run reached its end (completed or interrupted): the wizard is done.
        SetModalResult(mrOk);
}

bool TfmExtractMeta::extract()
{
    // Asked before any state changes, so a refusal leaves the wizard just as it was.
    if (!confirmDataTables())
        return false;
    const bool toFile = ScriptOption() == 1;
    QString fileName;
    // The script for the SQL Script window goes through a file of a folder of the run's own,
    // readable by the user only (a file of the shared temporary folder could be a link planted by
    // someone else); the window takes the text without the file, and the folder goes with the run.
    std::unique_ptr<QTemporaryDir> folder;
    if (toFile) {
        fileName = edFileName->text().trimmed();
        // A name the save dialog did not confirm (typed, or from a template) replaces a file only
        // when the user says so.
        if (QFileInfo::exists(fileName) && !edFileName->ChosenInDialog() &&
            !ConfirmYesNo(msg("sFileExistsReplace", "The file \"%s\" already exists.\nDo you want to replace it?")
                              .replace(QLatin1String("%s"), fileName)))
            return false;
    }

    laExtracting->setText(msg("sPreparing", "Preparing..."));
    QApplication::processEvents();
    buBack->setEnabled(false);

    // From here on finish() has to be called on the way out: while the flag stays set, Extract
    // remains disabled and FormCloseQuery keeps refusing to close the window.
    m_running = true;
    m_stopRequested = false;
    // Makes the first progress call due at once, whatever the clock held from an earlier run.
    m_pump.invalidate();
    aExtract->setEnabled(false);
    buFinish->setEnabled(false);
    const auto finish = [this] {
        // Cleared before aExtractUpdate, which would otherwise see a run in progress and leave
        // Extract disabled.
        m_running = false;
        aExtractUpdate();
        buBack->setEnabled(ExpertTree->ItemIndex() > 0);
    };

    TMyMetaData meta;
    meta.Database = Database;
    // Abort is a reference, so what the handler stores in it goes straight back to the writer as
    // its signal to stop.
    meta.OnProgress = [this](TMyMetaData *, const QString &Name, bool &Abort) { ExtractMetadataProgress(Name, Abort); };
    meta.OnDataProgress = [this](TMyMetaData *, const QString &Name, qint64 Row, bool &Abort) {
        ExtractDataProgress(Name, Row, Abort);
    };
    // What the messages of a run that wrote no file add, once the file is open.
    QString notWritten;


    try {
        if (chExtractMeta->isChecked()) {
            // The views, routines, triggers and events come with "all"; picks leave them out, and
            // the end says which.
            meta.DatabaseObjects = chSelAll->isChecked() ? TMyMetaData::TObjects::Write : TMyMetaData::TObjects::LeaveOut;
            if (chSelAll->isChecked()) {
                // Lives only for this branch, so the wait cursor covers reading the names and is
                // gone before the script is written.
                const TOverrideCursor cursor;
                // The names come from the database object at the start of the run and not from the
                // picker, which may never have been opened.
                Database->GetTableNames(&meta.TableNames(), true);
                Database->GetUDFNames(&meta.UDFNames(), true);
            } else {
                QStringList names;
                // The picks of both kinds are taken, not just those of the kind the combo box
                // shows at the moment.
                fmSelectExtractObjects->GetSelectedObjects(TSelectObjectsFrame::otTables, &names);
                meta.TableNames().SetList(names);
                fmSelectExtractObjects->GetSelectedObjects(TSelectObjectsFrame::otUDFs, &names);
                meta.UDFNames().SetList(names);
            }
        }
        if (chExtractData->isChecked()) {
            // "Extract all" has no say here: it covers the definitions, while the rows come from
            // the tables picked on the data page.
            QStringList tables;
            fmSelectDataTables->GetSelectedObjects(TSelectObjectsFrame::otTables, &tables);
            for (const QString &table : std::as_const(tables))
                meta.DataTables().Add()->TableName = table;
        }

        if (!toFile) {
            // Qt replaces the XXXXXX with characters that make the folder's name unique. The
            // owning pointer is declared outside the try block because the script is still needed
            // at the end, when it is handed to the Script window.
            folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tidewell-extract-XXXXXX"));
            if (!folder->isValid())
                throw Exception(msg("sFileWriteError", "File write error!") + QLatin1Char(' ') + folder->errorString());
            fileName = folder->filePath(kTemporaryName);
        }
        m_scriptFile = fileName;
        // The script takes the file's place only when it is written whole: a failed or stopped run
        // leaves the old one.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw Exception(file.errorString() + QStringLiteral(": ") + fileName);
        // For a temporary script the text stays empty, so the messages below can add it without
        // asking which kind of run it was. Whether an older file exists is looked up now, before
        // the commit could create one.
        if (toFile)
            notWritten = QStringLiteral("\n\n") + FileNotWrittenText(fileName, QFileInfo::exists(fileName));

        // MySQL takes lines that start with # as comments, so the header does not affect the
        // script when it is run.
        const QString header = QStringLiteral("# Korvane Tidewell ") + GetAppFileVersion() + QStringLiteral("\r\n") +
                               QStringLiteral("# ") + QString(39, QLatin1Char('-')) + QStringLiteral("\r\n") +
                               QStringLiteral("# Host     : ") + Database->GetHost() + QStringLiteral("\r\n") +
                               QStringLiteral("# Port     : ") + Database->GetPort() + QStringLiteral("\r\n") +
                               QStringLiteral("# Database : ") + Database->GetName() + QStringLiteral("\r\n\r\n\r\n");
        file.write(header.toUtf8());

        // For this box and the three like it below, a disabled box counts as off even if it is
        // ticked.
        meta.DisableForeignKeyChecks = chDisableForeignChecks->isEnabled() && chDisableForeignChecks->isChecked();
        meta.CreateDatabase = chAddCreate->isEnabled() && chAddCreate->isChecked();
        // Without CREATE DATABASE the script names no database: it loads into the one the user
        // chooses.
        meta.UseDatabase = meta.CreateDatabase;
        meta.DropDatabase = chUseDropDB->isEnabled() && chUseDropDB->isChecked();
        meta.DropObjects = chUseDropObjects->isEnabled() && chUseDropObjects->isChecked();
        meta.Comments = true;
        // The spin box starts at 1, so the writer never gets a block size of zero.
        meta.BlockSize = edRecsInBlock->value();
        // Asks the database itself about transactions, so the box alone cannot bring COMMIT into
        // the script of a server without them.
        meta.AddCommit = Database->SupportsTransactions() && chInsertCommit->isChecked();
        meta.DataAfterDefinition = chDataAfterDef->isChecked();


        try {
            meta.WriteScript(&file);
        } catch (Exception &e) {
            clearProgress();
            // After cancelWriting a QSaveFile can no longer be committed, so whatever stood under
            // that name stays untouched.
            file.cancelWriting();
            // The exception is caught by reference and passed on with a bare throw, so the outer
            // handler shows the longer message and the type is kept. Exceptions of other types
            // take the branch below and keep their text.
            e.SetMessage(e.Message() + notWritten);
            throw;
        } catch (...) {
            clearProgress();
            file.cancelWriting();
            throw;
        }
        // Reached by completed and stopped runs alike; the failing ones clear the labels in their
        // own handlers above.
        clearProgress();
        // A stopped script is not the file the user asked for; for the Script window it is what
        // was extracted so far.
        if (toFile && meta.Aborted)
            file.cancelWriting();
        else if (!file.commit())
            throw Exception(file.errorString() + QStringLiteral(": ") + fileName + notWritten);
    } catch (const std::exception &e) {

        // Comes before the message, so the buttons are usable again by the time the user has read
        // it.
        finish();
        ApplicationShowException(e);
        // False keeps the wizard open with its settings, ready for another try.
        return false;
    }

    // A stop is reported alone, without the list of what is missing. A finished script gets a
    // warning when objects were left out and a plain success otherwise, both with the notes on
    // function libraries and definers.
    if (meta.Aborted)
        ShowInfoBox(msg("sInterrupted", "Interrupted by user!") + notWritten);
    else if (!meta.LeftOut().isEmpty())
        SohoMessageDlg(IncompleteMessage(msg("sExtractIncomplete", "Extracting completed, but the script is incomplete: "
                                                                   "%d of the database's objects are not in it."),
                                         meta.LeftOut())
                           + FunctionLibrariesNote(*Database, meta.UDFNames().List()) + DefinersNote(meta.Definers()),
                       mtWarning, TMsgDlgButtons{mbOK}, 0);
    else
        ShowInfoBox(msg("sSuccess", "Extracting completed successfully!")
                    + FunctionLibrariesNote(*Database, meta.UDFNames().List()) + DefinersNote(meta.Definers()));
    // Called after the message box: its own event loop runs while m_running is still set, so no
    // second run can start from it.
    finish();
    // A temporary script is always opened, even after a stop, since the window is its only
    // destination. A named file is opened when the box is ticked and the run was not stopped;
    // after a stop that name holds either nothing or the older file.
    if ((chLoadToEditor->isChecked() && !(toFile && meta.Aborted)) || !toFile)
        ShowSQLScriptFile(fileName, !toFile,
                          toFile ? QString() : FormatMessage(msg("sExtractScriptTitle", "Extract of %s"), {Database->GetName()}));
    return true;
}

// ---- templates ----

void TfmExtractMeta::SaveTemplate(const QString &FileName)
{
    // Starting without the old file keeps its entries from mixing with the new ones. If a list
    // went from five names to two, the entries numbered 2 to 4 would otherwise be left over.
    if (QFileInfo::exists(FileName) && !QFile::remove(FileName))
        throw Exception(msg("sFileWriteError", "File write error!"));
    TMemIniFile ini(FileName);
    ini.WriteBool(QStringLiteral("General"), QStringLiteral("ExtractMetadata"), chExtractMeta->isChecked());
    ini.WriteBool(QStringLiteral("General"), QStringLiteral("ExtractData"), chExtractData->isChecked());
    ini.WriteBool(QStringLiteral("General"), QStringLiteral("ExtractAll"), chSelAll->isChecked());
    ini.WriteInteger(QStringLiteral("General"), QStringLiteral("ScriptOptions"), ScriptOption());
    ini.WriteString(QStringLiteral("General"), QStringLiteral("FileName"), edFileName->text());
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("GenerateCreateDB"), chAddCreate->isChecked());
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("GenerateDropStatements"), chUseDropObjects->isChecked());
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("GenerateDropDBStatements"),
                  chUseDropDB->isChecked() && chUseDropDB->isEnabled());
    // The block size is stored under the key CommitAfter, whether or not COMMIT is to be inserted;
    // LoadTemplate reads it back by the same name.
    ini.WriteInteger(QStringLiteral("Options"), QStringLiteral("CommitAfter"), edRecsInBlock->value());
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("InsertCommit"),
                  chInsertCommit->isChecked() && chInsertCommit->isEnabled());
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("DataAfterDefinition"), chDataAfterDef->isChecked());
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("LoadToEditor"), chLoadToEditor->isChecked());

    const auto writeList = [&ini](const QString &Section, const QString &Prefix, const QStringList &Names) {
        // The count tells loadPicks how far to read. Two names a and b under the prefix DataTable
        // become Count=2, DataTable_0=a and DataTable_1=b.
        ini.WriteInteger(Section, QStringLiteral("Count"), int(Names.size()));
        for (int i = 0; i < Names.size(); ++i)
            ini.WriteString(Section, QStringLiteral("%1_%2").arg(Prefix).arg(i), Names.at(i));
    };
    QStringList names;
    for (int kind : {int(TSelectObjectsFrame::otTables), int(TSelectObjectsFrame::otUDFs)}) {
        const QString caption = GetObjectGroupCaption(kind);
        fmSelectExtractObjects->GetSelectedObjects(kind, &names);
        // The key prefix is the caption without its last character, so a caption "Tables" would
        // give Table_0, Table_1 and so on. LoadTemplate derives it in the same way, and the two
        // must stay alike.
        writeList(caption, caption.left(caption.size() - 1), names);
    }
    fmSelectDataTables->GetSelectedObjects(TSelectObjectsFrame::otTables, &names);
    writeList(QStringLiteral("DataTables"), QStringLiteral("DataTable"), names);
    // The values are only held in memory until this call writes them to the file.
    ini.UpdateFile();
}

void TfmExtractMeta::loadPicks(TSelectObjectsFrame *Frame, int Kind, const QString &Section, const QString &Prefix,
                               const TMemIniFile &Ini)
{
    // The kind is set before the available list is searched, so that the names of this kind are
    // the ones looked through.
    Frame->SetObjectType(Kind);
    QTreeWidget *available = Frame->tlAvailable;
    // Repainting is held back in both lists, as the loop may move many entries one at a time.
    available->setUpdatesEnabled(false);
    Frame->tlSelected->setUpdatesEnabled(false);
    // Earlier picks go back first, so the result is the template's list and not a mixture of both.
    Frame->buRemoveAllClick();
    // A missing section or count reads as 0, which leaves nothing picked for this kind.
    const int count = Ini.ReadInteger(Section, QStringLiteral("Count"), 0);
    for (int i = 0; i < count; ++i) {
        const QString name = Ini.ReadString(Section, QStringLiteral("%1_%2").arg(Prefix).arg(i), QString());
        // A gap in the numbering is skipped and does not end the list.
        if (name.isEmpty())
            continue;
        // Names are matched exactly, letter case counting.
        QTreeWidgetItem *entry = nullptr;
        for (int row = 0; row < available->topLevelItemCount() && !entry; ++row)
            if (available->topLevelItem(row)->text(0) == name)
                entry = available->topLevelItem(row);
        // A name the chosen database does not have is passed over without a message, so a template
        // made for another database still loads as far as it fits.
        if (!entry)
            continue;
        // buSelectClick works on the list's selection, so this entry has to be the only one
        // selected. The row is looked up afresh for each name, because every move can shift the
        // rows.
        available->clearSelection();
        available->setCurrentItem(entry);
        entry->setSelected(true);
        Frame->buSelectClick();
    }
    available->setUpdatesEnabled(true);
    Frame->tlSelected->setUpdatesEnabled(true);
}

void TfmExtractMeta::LoadTemplate(const QString &FileName)
{
    // Also refuses a folder of that name, not just a missing file. It is checked before any box is
    // touched, so the wizard keeps its settings.
    if (!QFileInfo(FileName).isFile())
        throw Exception(msg("sCouldNotFindTemplate", "Could not find the template file %s!")
                            .replace(QLatin1String("%s"), FileName));
    const TMemIniFile ini(FileName);
    const QString general = QStringLiteral("General");
    // Here and below, the present state is the default, so a key the template lacks leaves its
    // control unchanged.
    chExtractMeta->setChecked(ini.ReadBool(general, QStringLiteral("ExtractMetadata"), chExtractMeta->isChecked()));
    chExtractData->setChecked(ini.ReadBool(general, QStringLiteral("ExtractData"), chExtractData->isChecked()));
    // A template that turns both off leaves the metadata on, as the boxes themselves do.
    if (!chExtractMeta->isChecked() && !chExtractData->isChecked())
        chExtractMeta->setChecked(true);
    chSelAll->setChecked(ini.ReadBool(general, QStringLiteral("ExtractAll"), chSelAll->isChecked()));
    // Any number other than 0 is taken as the file target.
    SetScriptOption(ini.ReadInteger(general, QStringLiteral("ScriptOptions"), ScriptOption()) == 0 ? 0 : 1);
    edFileName->setText(ini.ReadString(general, QStringLiteral("FileName"), edFileName->text()));

    const QString options = QStringLiteral("Options");
    const auto readEnabled = [&](QCheckBox *Box, const char *Key) {
        // A box disabled for this database or this kind of run is cleared, whatever the template
        // says; an enabled one takes the stored value.
        Box->setChecked(Box->isEnabled() && ini.ReadBool(options, QLatin1String(Key), Box->isChecked()));
    };
    // Must come before the DROP DATABASE box: ticking this one enables that box through its
    // toggled handler. With both off at first and both on in the template, the reverse order would
    // find the drop box disabled and leave it cleared.
    readEnabled(chAddCreate, "GenerateCreateDB");
    readEnabled(chUseDropObjects, "GenerateDropStatements");
    readEnabled(chUseDropDB, "GenerateDropDBStatements");
    readEnabled(chInsertCommit, "InsertCommit");
    // The spin box limits the value to its range, so a stored 0 becomes 1.
    edRecsInBlock->setValue(ini.ReadInteger(options, QStringLiteral("CommitAfter"), edRecsInBlock->value()));
    chDataAfterDef->setChecked(ini.ReadBool(options, QStringLiteral("DataAfterDefinition"), chDataAfterDef->isChecked()));
    chLoadToEditor->setChecked(ini.ReadBool(options, QStringLiteral("LoadToEditor"), chLoadToEditor->isChecked()));
    // setChecked does not emit clicked, so ExtractTypeClick has not run and the steps must be
    // matched to the two boxes here.
    UpdateSteps();

    // The picks are loaded after cbDatabasesChange has long given the pickers their database, and
    // each pass replaces the picks of one kind only.
    for (int kind : {int(TSelectObjectsFrame::otTables), int(TSelectObjectsFrame::otUDFs)}) {
        const QString caption = GetObjectGroupCaption(kind);
        loadPicks(fmSelectExtractObjects, kind, caption, caption.left(caption.size() - 1), ini);
    }
    loadPicks(fmSelectDataTables, TSelectObjectsFrame::otTables, QStringLiteral("DataTables"), QStringLiteral("DataTable"),
              ini);
    // The loop above leaves the object picker on functions; the timer puts it back to the kind the
    // combo box shows.
    Timer->start();
    aExtractUpdate();
}

void ShowExtractMetadataWizard()
{
    TfmExtractMeta form;
    // Runs FormCreate, which fills the database list and the first page, before the window is
    // shown.
    form.Create();
    form.ShowModal();
}
