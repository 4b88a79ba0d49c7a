/*
 * Builds the load wizard's four pages in code and turns what the user enters into settings for one
 * TMyLoadDataService. The constructor copies the service's defaults into the edits and hooks its
 * messages to the log. A database must be set before the table name, because the table lookup goes
 * through it and the server version decides which flag boxes are enabled. UpdateFinish keeps the
 * load action disabled until a file and at least one column are chosen, and SetupService carries
 * the widgets' values back into the service.
 */
#include "editors/LoadDataF.h"

#include "editors/FieldsAddFr.h"
#include "kit/MyDualList.h"
#include "kit/SoExpertTree.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLTables.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/Application.h"
#include "shell/GlobalDm.h"
#include "shell/RegControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using regcontrols::Named;

namespace {

// The help topic that InitHelpContext assigns to the form.
constexpr int kHelpContext = 720;
// The first server versions with LOCAL, LOW_PRIORITY and CONCURRENT.
constexpr int kLocalVersion = 32206;
constexpr int kLowPriorityVersion = 32300;
constexpr int kConcurrentVersion = 32338;
// The position of the "Load Data" step in the tree and of tsOutput in the page stack; it must
// change if a step is added before them.
constexpr int kLogStep = 3;

} // namespace

TfmLoadData::TfmLoadData(QWidget *Owner) : TfmServiceExpert(Owner)
{
    setObjectName(QStringLiteral("fmLoadData"));
    setWindowTitle(QStringLiteral("Load Data Wizard"));
    aFinish->setText(QStringLiteral("&Load"));
    // The captions must stand in the same order as the pages added below, because ExpertTreeChange
    // uses the tree's index directly as the page index.
    ExpertTree->SetItemList(
        {QStringLiteral("General"), QStringLiteral("Fields"), QStringLiteral("Options"), QStringLiteral("Load Data")});
    ExpertTree->SetItemIndex(0);

    pcWizard = AddPageStack();
    tsGeneral = AddWizardPage(pcWizard, "tsGeneral");
    tsFields = AddWizardPage(pcWizard, "tsFields");
    tsOptions = AddWizardPage(pcWizard, "tsOptions");
    tsOutput = AddWizardPage(pcWizard, "tsOutput");

    // General
    edFileName = Named(new TBrowseEdit(TBrowseEdit::TKind::FileOpen, tsGeneral), "edFileName", QRect(8, 26, 396, 22));
    edFileName->DialogTitle = QStringLiteral("Browse");
    edFileName->Filter = QStringLiteral("Text files (*.txt)|*.txt|CSV files (*.csv)|*.csv|All files (*.*)|*.*");
    // Without a current database the dialog gets no starting folder from here.
    if (dmGlobal && dmGlobal->CurrentDatabase())
        edFileName->InitialDir = dmGlobal->CurrentDatabase()->ImportDir;
    laFileName = regcontrols::Label(tsGeneral, "laFileName", QStringLiteral("Filename"), edFileName, 8, 8);
    const auto box = [](QWidget *Parent, const char *Name, const QString &Caption, const QRect &Bounds) {
        return Named(new QCheckBox(Caption, Parent), Name, Bounds);
    };
    chLocal = box(tsGeneral, "chLocal", QStringLiteral("Local"), QRect(8, 62, 200, 19));
    chLowPrior = box(tsGeneral, "chLowPrior", QStringLiteral("Low priority"), QRect(8, 86, 200, 19));
    chConcurrent = box(tsGeneral, "chConcurrent", QStringLiteral("Concurrent"), QRect(8, 110, 200, 19));
    chReplace = box(tsGeneral, "chReplace", QStringLiteral("Replace"), QRect(8, 134, 200, 19));
    chIgnore = box(tsGeneral, "chIgnore", QStringLiteral("Ignore"), QRect(8, 158, 200, 19));

    // Fields
    frmFields = new TfrmFieldsAdd(tsFields);
    frmFields->setObjectName(QStringLiteral("frmFields"));
    frmFields->dlFieldsList->SetVisibleBtns({btAddAll, btAddSelected, btRemoveSelected, btRemoveAll});
    auto *fieldsLayout = new QVBoxLayout(tsFields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->addWidget(frmFields);

    // Options
    const auto option = [this](const char *Name, const char *LabelName, const QString &Caption, int Top) {
        auto *edit = Named(new QLineEdit(tsOptions), Name, QRect(176, Top, 80, 22));
        // The label is 16 high and the edit 22, so an offset of 3 centres the caption on the edit.
        auto *label = Named(new QLabel(Caption, tsOptions), LabelName, QRect(8, Top + 3, 164, 16));
        label->setBuddy(edit);
        return edit;
    };
    edFieldsTerm = option("edFieldsTerm", "laFieldsTerm", QStringLiteral("Fields terminated by"), 10);
    edFieldsEnc = option("edFieldsEnc", "laFieldsEnc", QStringLiteral("Fields enclosed by"), 38);
    edFieldsEsc = option("edFieldsEsc", "laFieldsEsc", QStringLiteral("Fields escaped by"), 66);
    edLinesTerm = option("edLinesTerm", "laLinesTerm", QStringLiteral("Lines terminated by"), 94);
    edIgnoreLines = Named(new QSpinBox(tsOptions), "edIgnoreLines", QRect(176, 122, 80, 22));
    // The upper bound is the largest 32-bit signed int, the widest value a spin box can hold.
    edIgnoreLines->setRange(0, 2147483647);
    Named(new QLabel(QStringLiteral("Ignore lines count"), tsOptions), "laIgnoreLines", QRect(8, 125, 164, 16))
        ->setBuddy(edIgnoreLines);
    chOptionally = box(tsOptions, "chOptionally", QStringLiteral("Optionally"), QRect(266, 40, 130, 19));

    // Load Data
    auto *outputLayout = new QVBoxLayout(tsOutput);
    outputLayout->setContentsMargins(0, 0, 0, 0);
    outputLayout->setSpacing(0);
    paLog = MakeCaptionBar(tsOutput, "paLog", QStringLiteral("Operation log"));
    outputLayout->addWidget(paLog);
    mmOutput = new QPlainTextEdit(tsOutput);
    mmOutput->setObjectName(QStringLiteral("mmOutput"));
    mmOutput->setReadOnly(true);
    mmOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outputLayout->addWidget(mmOutput);

    // Both handlers capture this form, so the destructor has to take them off the service again.
    // Clearing the memo before each run keeps only the latest run in the log.
    TMyLoadDataService *service = LoadService();
    service->OnBeforeExecute = [this](TMyBaseService *) { mmOutput->clear(); };
    service->OnMessage = [this](TMyBaseService *, const QString &Msg) {
        mmOutput->appendPlainText(Msg);
        // The run holds the event loop: the line shows only when painted now.
        mmOutput->viewport()->repaint();
    };
    // The defaults as the service has them, each separator as the two characters typed.
    edFieldsTerm->setText(service->Fields.TerminatedBy);
    edFieldsEnc->setText(service->Fields.EnclosedBy);
    edFieldsEsc->setText(service->Fields.EscapedBy);
    edLinesTerm->setText(service->LinesTerminatedBy);
    edIgnoreLines->setValue(service->IgnoreLines);

    // chLocal is left out because it excludes no other flag. The signal is toggled, so a change
    // made by code updates the partner box as well as a click does.
    for (QCheckBox *c : {chLowPrior, chConcurrent, chReplace, chIgnore})
        connect(c, &QCheckBox::toggled, this, [this, c] { FlagClick(c); });
    connect(edFileName, &QLineEdit::textChanged, this, [this] { UpdateFinish(); });
    // Watching the list's model catches columns added or removed by any route, whether by button
    // or when the table changes. Reordering needs no signal, as only the number of columns matters
    // here.
    const QAbstractItemModel *chosen = frmFields->dlFieldsList->RightList()->model();
    connect(chosen, &QAbstractItemModel::rowsInserted, this, [this] { UpdateFinish(); });
    connect(chosen, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateFinish(); });
    connect(chosen, &QAbstractItemModel::modelReset, this, [this] { UpdateFinish(); });
    ExpertTree->OnChange = [this](QObject *) { ExpertTreeChange(); };
    // The outcome is on the last page: the run shows it first, since the steps stay after it.
    aFinish->OnExecute = [this](TAction *) {
        ExpertTree->SetItemIndex(kLogStep);
        aFinishExecute();
    };

    // Version 0 is below every threshold, so Local, Low priority and Concurrent stay disabled
    // until SetDatabase supplies a real version.
    ApplyServerVersion(0);
    pcWizard->setCurrentWidget(tsGeneral);
    UpdateFinish();
}

TfmLoadData::~TfmLoadData()
{
    // The lists empty themselves while the pages go, after the edits they would read.
    frmFields->dlFieldsList->RightList()->model()->disconnect(this);
    // The service outlives the memo by a moment.
    if (Service()) {
        Service()->OnBeforeExecute = nullptr;
        Service()->OnMessage = nullptr;
    }
}

void TfmLoadData::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

std::unique_ptr<TMyBaseService> TfmLoadData::CreateService()
{
    // LoadService casts the service to this type without a check, so the class created here must
    // stay TMyLoadDataService or derive from it.
    return std::make_unique<TMyLoadDataService>();
}

// The same name again returns at once and leaves the chosen columns alone. For a new name the
// table names are loaded, if needed, before the frame is told, so that the frame can find the
// table.
void TfmLoadData::SetTableName(const QString &Value)
{
    if (Value == m_tableName)
        return;
    m_tableName = Value;
    // A database the wizard connected itself knows no tables yet.
    if (TMyDatabase *db = Database(); db && db->GetConnected() && !db->FindTable(Value, false))
        db->Tables()->LoadNames();
    frmFields->SetTableName(Value);
}

void TfmLoadData::SetDatabase(TMyDatabase *Value)
{
    TfmServiceExpert::SetDatabase(Value);
    frmFields->SetDatabase(Value);
    // Connecting has to come before the version is read below. It happens only when
    // DisconnectOnClose is set, and a database that is already connected is left as it is.
    if (Value && DisconnectOnClose && !Value->GetConnected())
        Value->Connect();
    ApplyServerVersion(Value ? Value->ServerVersion() : 0);
}

// Applies the version limit and the mutual exclusion of the two priority flags together. At
// version 32300 with nothing checked, Local and Low priority are enabled and Concurrent is not.
void TfmLoadData::ApplyServerVersion(int Version)
{
    m_serverVersion = Version;
    chLocal->setEnabled(Version >= kLocalVersion);
    chLowPrior->setEnabled(Version >= kLowPriorityVersion && !chConcurrent->isChecked());
    chConcurrent->setEnabled(Version >= kConcurrentVersion && !chLowPrior->isChecked());
}

// Checking a box disables its partner and unchecking it enables the partner again, for Low
// priority with Concurrent and for Replace with Ignore. For whole numbers "> kConcurrentVersion -
// 1" is the same limit as in ApplyServerVersion: 32338 passes and 32337 does not. Replace and
// Ignore have no version limit.
void TfmLoadData::FlagClick(QCheckBox *Sender)
{
    if (Sender == chLowPrior)
        chConcurrent->setEnabled(!chLowPrior->isChecked() && m_serverVersion > kConcurrentVersion - 1);
    else if (Sender == chConcurrent)
        chLowPrior->setEnabled(!chConcurrent->isChecked() && m_serverVersion > kLowPriorityVersion - 1);
    else if (Sender == chReplace)
        chIgnore->setEnabled(!chReplace->isChecked());
    else if (Sender == chIgnore)
        chReplace->setEnabled(!chIgnore->isChecked());
}

void TfmLoadData::ExpertTreeChange()
{
    const int index = ExpertTree->ItemIndex();
    // An index without a page, such as -1 when no step is selected, leaves the current page
    // showing.
    if (index >= 0 && index < pcWizard->count())
        pcWizard->setCurrentIndex(index);
}

void TfmLoadData::UpdateFinish()
{
    // Only checks that a name is present, not that the file exists; with Local off the path
    // belongs to the server's machine and could not be tested here.
    aFinish->setEnabled(!edFileName->text().isEmpty() && frmFields->dlFieldsList->RightList()->topLevelItemCount() > 0);
}

void TfmLoadData::SetupService()
{
    TfmServiceExpert::SetupService();
    TMyLoadDataService *service = LoadService();
    // The service can be run again from the same wizard, so the lists are emptied before filling.
    // Otherwise a second run would name the table and its columns twice.
    service->Tables.clear();
    service->Tables << m_tableName;
    service->SetFileName(edFileName->text());
    // In this order: with both boxes checked only CONCURRENT, and only IGNORE, remain.
    service->SetLowPriority(chLowPrior->isChecked());
    service->SetConcurrent(chConcurrent->isChecked());
    service->Local = chLocal->isChecked();
    service->SetReplace(chReplace->isChecked());
    service->SetIgnore(chIgnore->isChecked());
    service->Fields.TerminatedBy = edFieldsTerm->text();
    service->Fields.EnclosedBy = edFieldsEnc->text();
    service->Fields.EscapedBy = edFieldsEsc->text();
    service->Fields.Optionally = chOptionally->isChecked();
    service->Fields.Columns.clear();
    const QTreeWidget *right = frmFields->dlFieldsList->RightList();
    // The order of the right-hand list becomes the column list of the statement, so it must match
    // the order of the fields in the file.
    for (int i = 0; i < right->topLevelItemCount(); ++i)
        service->Fields.Columns << right->topLevelItem(i)->text(0);
    service->LinesTerminatedBy = edLinesTerm->text();
    service->IgnoreLines = edIgnoreLines->value();
}

void ShowLoadDataWizard(TMyDatabase *Database, const QString &TableName)
{
    // The wizard lives only for this call; the pointer destroys it on return, also when one of the
    // calls throws.
    std::unique_ptr<TfmLoadData> wizard(CreateForm<TfmLoadData>());
    // The database goes first, because SetTableName looks the table up in it and would return
    // early if given the same name again later.
    wizard->SetDatabase(Database);
    wizard->SetTableName(TableName);
    wizard->ShowModal();
}
