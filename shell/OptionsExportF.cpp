/*
 * Runs a wizard that writes chosen parts of the user's registry settings to a .reg file. The check
 * boxes decide what is exported, how many steps the tree offers and how long the progress bar is,
 * so the handlers keep all three in agreement. Saving moves to the log page and lets saveTo first
 * bring the registry up to date from memory and then copy it key by key into the stream. An
 * exception thrown on the way ends up as a line in the log and the target file is not replaced.
 * The wizard exports once; afterwards its Save button closes it.
 */
#include "shell/OptionsExportF.h"

#include "kit/SoExpertTree.h"
#include "kit/SohoBtns.h"
#include "platform/classes/Application.h"
#include "model/MySQLRepository.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/Main.h"
#include "shell/OptClasses.h"
#include "shell/RegControls.h"
#include "shell/RegExport.h"
#include "shell/SelectObjectsFr.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>

namespace {

constexpr int kHelpContext = 820;
// The databases step's position in the tree, where chDBRegInfoClick removes and reinserts it. It
// must agree with StepPages, which puts tsDatabases second.
constexpr int kStepDatabases = 1;
// Values a registration may still hold from older versions; they never leave the machine.
const QStringList kSecretValues = {QStringLiteral("Password"), QStringLiteral("SSHPassword")};

using localized::msg;

// Builds a key below the product's own: "MRU" gives PRODUCT_KEY, a backslash and MRU, and no
// argument gives the product key itself.
QString settingsKey(const char *Sub = nullptr)
{
    QString key = QLatin1String(PRODUCT_KEY);
    if (Sub)
        key += QLatin1Char('\\') + QLatin1String(Sub);
    return key;
}

} // namespace

using regcontrols::Named;

TfmOptionsExport::TfmOptionsExport(QWidget *Owner) : TfmExpert(Owner)
{
    setObjectName(QStringLiteral("fmOptionsExport"));
    setWindowTitle(QStringLiteral("Save Settings Wizard"));
    buFinish->setText(QStringLiteral("&Save"));
    ExpertTree->SetItemList({QStringLiteral("Destination & Options"), QStringLiteral("Databases to save"),
                             QStringLiteral("Start Export")});
    ExpertTree->SetItemIndex(0);

    pcWizard = new QStackedWidget;
    pcWizard->setObjectName(QStringLiteral("pcWizard"));
    tsDestination = new QWidget;
    tsDestination->setObjectName(QStringLiteral("tsDestination"));
    tsDatabases = new QWidget;
    tsDatabases->setObjectName(QStringLiteral("tsDatabases"));
    tsStart = new QWidget;
    tsStart->setObjectName(QStringLiteral("tsStart"));
    for (QWidget *page : {tsDestination, tsDatabases, tsStart})
        pcWizard->addWidget(page);
    AddToWorkArea(pcWizard);

    // Destination & Options
    edFileName = Named(new TBrowseEdit(TBrowseEdit::TKind::FileSave, tsDestination), "edFileName", QRect(8, 26, 396, 22));
    edFileName->DialogTitle = QStringLiteral("Select file for export to");
    edFileName->Filter = QStringLiteral("Registry files (*.reg)|*.reg|All files (*.*)|*.*");
    edFileName->DefaultExt = QStringLiteral("reg");
    edFileName->setText(QStringLiteral("Tidewell.reg"));
    regcontrols::Label(tsDestination, "laFileName", QStringLiteral("File name"), edFileName, 8, 8);
    gbSettings = Named(new QGroupBox(QStringLiteral(" Settings to save "), tsDestination), "gbSettings",
                       QRect(8, 58, 396, 206));
    const auto box = [this](const char *Name, const QString &Caption, int Left, int Top) {
        auto *c = Named(new QCheckBox(Caption, gbSettings), Name, QRect(Left, Top, 360, 19));
        c->setChecked(true);
        return c;
    };
    chDBRegInfo = box("chDBRegInfo", QStringLiteral("Database registration infos"), 12, 22);
    chProjects = box("chProjects", QStringLiteral("Database projects"), 32, 42);
    chEnvOptions = box("chEnvOptions", QStringLiteral("Environment options"), 12, 62);
    chEditorOptions = box("chEditorOptions", QStringLiteral("Editor options"), 12, 82);
    chVisualOptions = box("chVisualOptions", QStringLiteral("Visual options"), 12, 102);
    chKeyTemplates = box("chKeyTemplates", QStringLiteral("Keyboard templates"), 12, 122);
    chExtTools = box("chExtTools", QStringLiteral("External tools list"), 12, 142);
    chForms = box("chForms", QStringLiteral("Form placements"), 12, 162);
    chMRU = box("chMRU", QStringLiteral("MRU lists"), 12, 182);

    // Databases to save
    frmSelectDBs = Named(new TSelectObjectsFrame(tsDatabases), "frmSelectDBs", QRect(4, 4, 405, 262));
    frmSelectDBs->OnChange = [this] { UpdateButtons(); };

    // Start Export
    laLog = Named(new QLabel(QStringLiteral("Exporting Log"), tsStart), "laLog", QRect(8, 6, 200, 16));
    meLog = Named(new QPlainTextEdit(tsStart), "meLog", QRect(8, 24, 396, 200));
    meLog->setReadOnly(true);
    meLog->setProperty("Tag", TAG_SYSTEM_FONT_MEMO);
    pbExport = Named(new QProgressBar(tsStart), "pbExport", QRect(8, 234, 396, 18));
    // Eight units for the eight parts that start ticked: the registrations and the seven other
    // boxes apart from the projects. The toggle handlers move the maximum by one, so a new part
    // needs this number raised.
    pbExport->setRange(0, 8);
    pbExport->setValue(0);

    // The signals are connected only after the boxes have been ticked; earlier, each initial tick
    // would have raised the progress maximum.
    connect(chDBRegInfo, &QCheckBox::toggled, this, [this] { chDBRegInfoClick(); });
    for (QCheckBox *c : {chEnvOptions, chEditorOptions, chVisualOptions, chKeyTemplates, chExtTools, chForms, chMRU, chProjects})
        connect(c, &QCheckBox::toggled, this, [this, c] { OptionChange(c); });
    connect(edFileName, &QLineEdit::textChanged, this, [this] { OptionChange(edFileName); });
    ExpertTree->OnChange = [this](QObject *) { ExpertTreeChange(); };
    // The connection is kept so that buFinishClick can cut it when the button turns into Close.
    m_saveClick = connect(buFinish, &QPushButton::clicked, this, [this] { buFinishClick(); });

    pcWizard->setCurrentWidget(tsDestination);
    UpdateButtons();
}

TfmOptionsExport::~TfmOptionsExport()
{
    // The chooser reports its last change while it goes; the wizard is half gone by then.
    frmSelectDBs->OnChange = nullptr;
}

void TfmOptionsExport::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

// The pages in the order of the tree's items. With the registrations unticked the list is
// destination and start, so index 1 then means the start page.
QList<QWidget *> TfmOptionsExport::StepPages() const
{
    QList<QWidget *> pages{tsDestination};
    if (chDBRegInfo->isChecked())
        pages << tsDatabases;
    pages << tsStart;
    return pages;
}

void TfmOptionsExport::ExpertTreeChange()
{
    const QList<QWidget *> pages = StepPages();
    const int index = ExpertTree->ItemIndex();
    // An index outside the list, such as -1 for no item, leaves the current page showing.
    if (index >= 0 && index < pages.size()) {
        pcWizard->setCurrentWidget(pages.at(index));
        if (pages.at(index) == tsDatabases)
            frmSelectDBs->SetObjectType(TSelectObjectsFrame::otRegisteredDatabases);
    }
    UpdateButtons();
}

void TfmOptionsExport::chDBRegInfoClick()
{
    const bool checked = chDBRegInfo->isChecked();
    chProjects->setEnabled(checked);
    TStrings *steps = ExpertTree->Items();
    // The step's caption is kept while the step is out of the tree, and an empty m_databasesStep
    // means it is in place. That keeps a repeated call from inserting it twice.
    if (!checked && steps->Count() > 1) {
        m_databasesStep = steps->Strings(kStepDatabases);
        steps->Delete(kStepDatabases);
    } else if (checked && !m_databasesStep.isEmpty()) {
        steps->Insert(kStepDatabases, m_databasesStep);
        m_databasesStep.clear();
    }
    ExpertTree->update();
    // The maximum moves relative to its present value, for instance from 8 to 7 on unticking, so
    // this must run exactly once for each toggle.
    pbExport->setMaximum(pbExport->maximum() + (checked ? 1 : -1));
    UpdateButtons();
}

void TfmOptionsExport::OptionChange(QObject *Sender)
{
    // The file name edit also arrives here; the cast then gives null and only the buttons are
    // refreshed.
    auto *box = qobject_cast<QCheckBox *>(Sender);
    // The projects go with the registrations: no step of their own.
    if (box && box != chProjects)
        pbExport->setMaximum(pbExport->maximum() + (box->isChecked() ? 1 : -1));
    UpdateButtons();
}

void TfmOptionsExport::UpdateButtons()
{
    // The tree sets the navigation buttons first, so that the rules below have the last word on
    // buNext.
    ExpertTree->UpdateNavButtons();
    const bool hasFile = !edFileName->text().trimmed().isEmpty();
    bool other = false;
    for (QCheckBox *c : {chEnvOptions, chEditorOptions, chVisualOptions, chKeyTemplates, chExtTools, chForms, chMRU})
        other = other || c->isChecked();
    const bool databases = frmSelectDBs->SelectedCount() > 0;
    QWidget *page = pcWizard->currentWidget();
    if (page == tsDestination)
        buNext->setEnabled(hasFile && (chDBRegInfo->isChecked() || other));
    else if (page == tsDatabases)
        buNext->setEnabled(databases);
    else
        buNext->setEnabled(false);
    // Ticked registrations demand at least one selected database, even when other parts are ticked
    // too. With a file name, the environment options and no database selected, Save stays off
    // until a database is chosen or the registrations are unticked.
    buFinish->setEnabled(hasFile && (chDBRegInfo->isChecked() ? databases : other));
}

void TfmOptionsExport::log(const QString &Line)
{
    meLog->appendPlainText(Line);
}

void TfmOptionsExport::logDone()
{
    log(msg("sDone", "Done") + QLatin1Char('!'));
    pbExport->setValue(pbExport->value() + 1);
    // The export runs in the interface thread, so the log and the bar are repainted only if events
    // are handled here. buFinishClick has disabled the buttons by then, which keeps a click from
    // starting a second export.
    QApplication::processEvents();
}

void TfmOptionsExport::saveTo(QIODevice *Stream)
{
    if (chDBRegInfo->isChecked()) {
        // The export reads the registry, so the repository is saved first to include changes still
        // in memory. If that fails, the exception ends the export and buFinishClick logs the
        // repository's error.
        if (dmGlobal && dmGlobal->Repository && !dmGlobal->Repository->Save())
            throw Exception(dmGlobal->Repository->LastError());
        log(msg("sExportingRegInfo", "Saving database registration info and database projects..."));
        QStringList entries;
        frmSelectDBs->GetSelectedObjects(TSelectObjectsFrame::otConnectedDatabases, &entries);
        TDatabaseList databases;
        FillRegisteredDatabases(databases);
        for (const QString &entry : std::as_const(entries)) {
            for (int i = 0; i < databases.size(); ++i) {
                // The selection gives only texts, so each is matched against the registered list
                // and the first hit is used. Its index forms the key name: the third database is
                // read from Item2. The list must therefore be in the order of the stored items.
                if (databases.at(i).Text != entry)
                    continue;
                ExportRegistryKeyToStream(Stream, HKEY_CURRENT_USER,
                                          QLatin1String(REPOSITORY_KEY) + QStringLiteral("\\Databases\\Item%1").arg(i),
                                          true, kSecretValues);
                // Projects are stored under the database's alias, not its number, and are exported
                // only together with their registration.
                if (chProjects->isChecked())
                    ExportRegistryKeyToStream(Stream, HKEY_CURRENT_USER,
                                              QLatin1String(PROJECTS_KEY) + QLatin1Char('\\') + databases.at(i).Database->Alias(),
                                              true);
                break;
            }
        }
        logDone();
    }

    // These five parts are held in memory and must reach the registry before it is read below.
    // Form placements and MRU lists alone do not cause a save.
    if (chEnvOptions->isChecked() || chEditorOptions->isChecked() || chVisualOptions->isChecked() ||
        chExtTools->isChecked() || chKeyTemplates->isChecked()) {
        // Through the main window, so that the tools as edited in this run are the ones saved.
        if (fmMain)
            fmMain->SaveSettings();
        else if (!AppSettings().Save())
            throw Exception(QStringLiteral("Cannot save the settings"));
    }

    // One exportable part: the box that switches it on, the message with its default text for the
    // log, and the registry keys copied with everything below them.
    struct TPart {
        QCheckBox *Box;
        const char *Key;
        const char *Default;
        QStringList Keys;
    };
    const TPart parts[] = {
        {chEnvOptions, "sExportingEnvOptions", "Saving environment options...", {settingsKey("Preferences\\Environment")}},
        {chEditorOptions, "sExportingEditorOptions", "Saving editor options...", {settingsKey("Preferences\\Editor")}},
        {chVisualOptions, "sExportingVisualOptions", "Saving visual options...", {settingsKey("Preferences\\Visual")}},
        {chKeyTemplates, "sExportingKeyTemplates", "Saving keyboard templates...", {settingsKey("KeyTemplates")}},
        {chExtTools, "sExportingExtToolsList", "Saving external tools list...", {settingsKey("Preferences\\ExtTools")}},
        {chForms, "sExportingFormPlacements", "Saving form placements...", {QLatin1String(FORMS_KEY)}},
        {chMRU, "sExportingMRULists", "Saving MRU lists...", {settingsKey("MRU")}},
    };
    for (const TPart &part : parts) {
        if (!part.Box->isChecked())
            continue;
        log(msg(part.Key, part.Default));
        for (const QString &key : part.Keys)
            ExportRegistryKeyToStream(Stream, HKEY_CURRENT_USER, key, true);
        // The settings key's own values (tips, language) travel with the environment.
        if (part.Box == chEnvOptions)
            ExportRegistryKeyToStream(Stream, HKEY_CURRENT_USER, settingsKey(), false);
        logDone();
    }
}

void TfmOptionsExport::buFinishClick()
{
    ExpertTree->SetItemIndex(ExpertTree->Items()->Count() - 1);
    pcWizard->setCurrentWidget(tsStart);
    // The buttons are disabled after the tree has moved, because a tree change ends in
    // UpdateButtons, which could enable them again.
    for (QPushButton *b : {buFirst, buBack, buNext, buFinish})
        b->setEnabled(false);

    // The script is written beside the target and takes its place only when complete, so a
    // failure leaves the file that was there.
    QSaveFile file(edFileName->text().trimmed());
    // Stays empty as long as all goes well; it is both the success flag and the text for the log.
    QString failure;
    if (!file.open(QIODevice::WriteOnly)) {
        failure = file.errorString();
    } else {
        try {
            saveTo(&file);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        // The commit is what puts the new file in place of the old, so it is tried only after
        // saveTo has finished without an exception. It can fail itself, for instance when an
        // earlier write did.
        if (failure.isEmpty() && !file.commit())
            failure = file.errorString();
        if (!failure.isEmpty())
            file.cancelWriting();
    }
    if (!failure.isEmpty())
        log(msg("sFailedEx", "Failed: %s").replace(QLatin1String("%s"), failure));

    // From here the button only closes the wizard, after a failure as well. With the old
    // connection left in place, a click on Close would run the export again.
    disconnect(m_saveClick);
    buFinish->setEnabled(true);
    buFinish->setText(msg("sClose", "Close"));
    SetButtonResult(buFinish, mrOk);
}

// Runs the wizard modally. Its result is not needed, since the export has already taken place
// inside it.
void ShowOptionsExport()
{
    TfmOptionsExport form;
    form.Create();
    form.ShowModal();
}
