/*
 * Runs an HTML report from a settings window and shows its progress in a second window. The
 * settings live in fields mirrored by the controls; Generate hands them to a TmyHTMLReport and
 * runs it in the same thread. The report's callbacks become numbered notifications, which the
 * settings window forwards to the progress window before letting pending events run. Those events
 * carry the Abort click, which goes back to the report, and the report asks its question through
 * AbortQuery. A set m_progress marks the run as in hand: it blocks a second start and the closing
 * of the settings window.
 */
#include "editors/reports/HTMLReportF.h"

#include "editors/reports/MyHTMLReport.h"
#include "model/MySQLMeta.h"
#include "platform/Paths.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Application.h"
#include "shell/CommonFuncs.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int kHelpContext = 950;

using localized::msg;

// The report runs in the GUI thread, so between its steps nothing is repainted, no timer tick
// arrives and no click on Abort is seen until this is called. It also lets clicks into the
// settings window, which is why the handlers there test m_progress.
void ProcessPendingEvents()
{
    QApplication::processEvents();
}

// What an aborted or failed run tells: it put no file in place (the report's files go in together
// at its end), so what the folder held is as it was.
const char *const kNotWritten = "The report was not written: the files in %1 are as they were.";

// cleanPath drops the trailing slash that the output path normally carries: "/home/u/HTMLReport/"
// is quoted as "/home/u/HTMLReport", with the platform's own separators.
QString ReportNotWritten(const QString &Folder)
{
    return QString::fromLatin1(kNotWritten).arg(QLatin1Char('"') + QDir::toNativeSeparators(QDir::cleanPath(Folder)) + QLatin1Char('"'));
}

} // namespace

// ---- the progress window ----------------------------------------------------------------------

TfmHTMLReportProgress::TfmHTMLReportProgress(QWidget *Owner, THTMLReport *Report)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_report(Report)
{
    setObjectName(QStringLiteral("fmHTMLReportProgress"));
    setWindowTitle(QStringLiteral("fmHTMLReportProgress"));
    // Only code 10 changes this size later, and then just the height.
    setFixedSize(304, 200);

    laStatus = new QLabel(QStringLiteral("Status"), this);
    laStatus->setObjectName(QStringLiteral("laStatus"));
    laStatusValue = new QLabel(this);
    laStatusValue->setObjectName(QStringLiteral("laStatusValue"));
    laObject = new QLabel(this);
    laObject->setObjectName(QStringLiteral("laObject"));
    // It also says, after an abort, that the report was not written.
    laObject->setWordWrap(true);
    QFont bold = laObject->font();
    bold.setBold(true);
    laObject->setFont(bold);
    laObjectType = new QLabel(this);
    laObjectType->setObjectName(QStringLiteral("laObjectType"));
    gdObjectType = new QProgressBar(this);
    gdObjectType->setObjectName(QStringLiteral("gdObjectType"));
    laTotal = new QLabel(QStringLiteral("Total"), this);
    laTotal->setObjectName(QStringLiteral("laTotal"));
    gdTotal = new QProgressBar(this);
    gdTotal->setObjectName(QStringLiteral("gdTotal"));
    laTime = new QLabel(QStringLiteral("Time"), this);
    laTime->setObjectName(QStringLiteral("laTime"));
    laTimeValue = new QLabel(this);
    laTimeValue->setObjectName(QStringLiteral("laTimeValue"));
    bAbort = new QPushButton(QStringLiteral("Abort"), this);
    bAbort->setObjectName(QStringLiteral("bAbort"));
    // A push button in a dialog is auto-default unless told otherwise, and a stray Enter would
    // then ask to abort the run.
    bAbort->setAutoDefault(false);
    connect(bAbort, &QPushButton::clicked, this, [this] { bAbortClick(); });

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // TimerTick adds one second for each tick, so this interval and that step must change
    // together.
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTick(); });

    auto *layout = new QVBoxLayout(this);
    auto *status = new QHBoxLayout;
    status->addWidget(laStatus);
    status->addWidget(laStatusValue, 1);
    layout->addLayout(status);
    layout->addWidget(laObject);
    layout->addWidget(laObjectType);
    layout->addWidget(gdObjectType);
    layout->addWidget(laTotal);
    layout->addWidget(gdTotal);
    auto *time = new QHBoxLayout;
    time->addWidget(laTime);
    time->addWidget(laTimeValue, 1);
    layout->addLayout(time);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(bAbort);
    bottom->addStretch();
    layout->addLayout(bottom);

    // Puts the window's middle on the middle of the free screen area. With 1920 x 1040 free, the
    // centres are (959, 519) and (151, 99), so the corner goes to (808, 420).
    if (QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Acts as a small state machine: code 1 sets m_running, codes 10, 11 and 12 clear it, and the
// button and close box behave by that flag. A known code updates the window first and is then
// re-emitted, so a listener finds the new state already in place.
void TfmHTMLReportProgress::Notify(int Code, const QVariant &Value)
{
    switch (Code) {
    case 1:
        // Clears what an earlier run may have left, so the same window could be started again. The
        // range of 100 is a placeholder until codes 3 and 5 bring the real counts.
        laStatusValue->clear();
        laObject->clear();
        laObjectType->clear();
        for (QProgressBar *gauge : {gdObjectType, gdTotal}) {
            gauge->setRange(0, 100);
            gauge->setValue(0);
        }
        bAbort->setText(QStringLiteral("Abort"));
        m_running = true;
        m_elapsed = QTime(0, 0);
        laTimeValue->setText(m_elapsed.toString(QStringLiteral("hh:mm:ss")));
        Timer->start();
        show();
        break;
    case 2:
        laStatusValue->setText(QStringLiteral("Preparing..."));
        break;
    case 3:
        // A negative count is raised to 0. With a range of 0 to 0 Qt draws a busy indicator
        // instead of a percentage.
        gdObjectType->setRange(0, std::max(0, Value.toInt()));
        gdObjectType->setValue(0);
        break;
    case 4:
        laObjectType->setText(Value.toString());
        break;
    case 5:
        gdTotal->setRange(0, std::max(0, Value.toInt()));
        gdTotal->setValue(0);
        break;
    case 6:
        laStatusValue->setText(QStringLiteral("Generating..."));
        break;
    case 7:
        laObject->setText(Value.toString());
        // One object is one step in both gauges. With 3 tables and 2 functions the third table
        // brings them to 3 of 3 and 3 of 5; code 3 then restarts the section gauge at 0 of 2 while
        // the total goes on from 3. The cap keeps a surplus step from passing the end.
        for (QProgressBar *gauge : {gdObjectType, gdTotal})
            gauge->setValue(std::min(gauge->maximum(), gauge->value() + 1));
        break;
    case 8:
        // The clock stands still while the abort question is open. The status text is kept because
        // the pause overwrites it and code 9 has to put it back.
        Timer->stop();
        m_savedStatus = laStatusValue->text();
        laStatusValue->setText(QStringLiteral("Pause"));
        break;
    case 9:
        Timer->start();
        laStatusValue->setText(m_savedStatus);
        break;
    case 10:
        // Usually stopped already by code 8, when the abort came through the question; stopping a
        // stopped timer does nothing.
        Timer->stop();
        laStatusValue->setText(QStringLiteral("Aborted"));
        // The progress window is narrow: the folder is the one its report window shows.
        laObject->setText(QString::fromLatin1(kNotWritten).arg(QStringLiteral("the output folder")));
        // The window keeps its width and grows to show the sentence whole.
        if (const int needed = layout()->totalHeightForWidth(width()); needed > height())
            setFixedHeight(needed);
        bAbort->setText(QStringLiteral("Close"));
        m_running = false;
        break;
    case 11:
        Timer->stop();
        laStatusValue->setText(QStringLiteral("Generated"));
        bAbort->setText(QStringLiteral("OK"));
        m_running = false;
        break;
    case 12:
        // Must be cleared before close(): closeEvent refuses to close while the flag is set and
        // would ask the report to abort instead.
        m_running = false;
        Timer->stop();
        close();
        break;
    default:
        // Leaves before the signal below, so an unknown code reaches no listener.
        return;
    }
    emit Notified(Code, Value);
}

void TfmHTMLReportProgress::TimerTick()
{
    // The time is a count of delivered ticks and not a clock reading, so a pause between codes 8
    // and 9 adds nothing to it. QTime wraps at midnight: after 23:59:59 comes 00:00:00.
    m_elapsed = m_elapsed.addSecs(1);
    laTimeValue->setText(m_elapsed.toString(QStringLiteral("hh:mm:ss")));
}

void TfmHTMLReportProgress::bAbortClick()
{
    // During a run the click just passes the wish on; the window stays open and keeps its state
    // until the report answers with a notification.
    if (m_running) {
        if (m_report)
            m_report->QueryAbort();
        return;
    }
    // Hides the window and emits finished, which ends the wait loop in actGenerateExecute.
    accept();
}

void TfmHTMLReportProgress::closeEvent(QCloseEvent *Event)
{
    // While the run lasts the close box asks to abort, as the button does.
    if (m_running) {
        // Without this the window would vanish while the report goes on and still sends its
        // progress here.
        Event->ignore();
        bAbortClick();
        return;
    }
    // The base class ends the dialog through reject, so the close box also emits finished and
    // releases the wait loop.
    QDialog::closeEvent(Event);
}

// ---- the window -------------------------------------------------------------------------------

TfmHTMLReport::TfmHTMLReport(QWidget *Owner) : TfmDBDepend(Owner)
{
    setObjectName(QStringLiteral("fmHTMLReport"));
    setWindowTitle(QStringLiteral("HTML Report"));
    resize(468, 386);

    actGenerate = ObjectActions()->AddAction(QStringLiteral("actGenerate"), QStringLiteral("Generate"), {}, MenuImage::Generate);
    actGenerate->setToolTip(QStringLiteral("Generate HTML Report"));
    actGenerate->OnExecute = [this](TAction *) { actGenerateExecute(); };
    actGenerate->OnUpdate = [this](TAction *) { actGenerateUpdate(); };
    bbRun = bm->AddButton(QStringLiteral("bbRun"), QString());
    bbRun->SetAction(actGenerate);
    // The database list, Generate, the default size, the (hidden) object selector.
    ToolBar->ItemLinks().Clear();
    ToolBar->ItemLinks().Add(bbDBList);
    ToolBar->ItemLinks().Add(bbRun, true);
    ToolBar->ItemLinks().Add(bbDefaultSize, true);
    ToolBar->ItemLinks().Add(bcbObject);

    CreateControls();
}

TfmHTMLReport::~TfmHTMLReport() = default;

// Builds the page, lays it out and wires it. The signals are connected last, so filling the
// charset list sets nothing: m_pageCharset stays empty, though the box shows a text, until
// SetPageCharset is called.
void TfmHTMLReport::CreateControls()
{
    auto *client = new QVBoxLayout(bm->ClientArea());
    client->setContentsMargins(4, 4, 4, 4);
    pcMain = new QTabWidget(bm->ClientArea());
    pcMain->setObjectName(QStringLiteral("pcMain"));
    client->addWidget(pcMain);
    tsGeneral = new QWidget(pcMain);
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    pcMain->addTab(tsGeneral, QStringLiteral("General"));

    laPath = new QLabel(QStringLiteral("Output directory"), tsGeneral);
    laPath->setObjectName(QStringLiteral("laPath"));
    edPath = new QLineEdit(tsGeneral);
    edPath->setObjectName(QStringLiteral("edPath"));
    laPath->setBuddy(edPath);
    buBrowse = new QToolButton(tsGeneral);
    buBrowse->setObjectName(QStringLiteral("buBrowse"));
    buBrowse->setText(QStringLiteral("..."));
    laCharset = new QLabel(QStringLiteral("Charset"), tsGeneral);
    laCharset->setObjectName(QStringLiteral("laCharset"));
    cbCharSet = new QComboBox(tsGeneral);
    cbCharSet->setObjectName(QStringLiteral("cbCharSet"));
    // Editable, so a charset outside the three offered can be typed; it is taken as it stands,
    // without a check.
    cbCharSet->setEditable(true);
    cbCharSet->addItems({QStringLiteral("utf-8"), QStringLiteral("iso-8859-1"), QStringLiteral("windows-1251")});
    laCharset->setBuddy(cbCharSet);
    chShowReport = new QCheckBox(QStringLiteral("Show report after generating"), tsGeneral);
    chShowReport->setObjectName(QStringLiteral("chShowReport"));
    gbReportedObjects = new QGroupBox(QStringLiteral(" Reported Objects "), tsGeneral);
    gbReportedObjects->setObjectName(QStringLiteral("gbReportedObjects"));
    chReportTables = new QCheckBox(QStringLiteral("Tables"), gbReportedObjects);
    chReportTables->setObjectName(QStringLiteral("chReportTables"));
    chReportFunctions = new QCheckBox(QStringLiteral("Functions"), gbReportedObjects);
    chReportFunctions->setObjectName(QStringLiteral("chReportFunctions"));

    auto *page = new QVBoxLayout(tsGeneral);
    page->addWidget(laPath);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edPath, 1);
    pathRow->addWidget(buBrowse);
    page->addLayout(pathRow);
    page->addWidget(laCharset);
    page->addWidget(cbCharSet);
    page->addWidget(chShowReport);
    auto *kinds = new QVBoxLayout(gbReportedObjects);
    kinds->addWidget(chReportTables);
    kinds->addWidget(chReportFunctions);
    page->addWidget(gbReportedObjects);
    page->addStretch();

    // Control and field are bound both ways: an edit calls the setter, and the setter writes the
    // control. The equality test at the top of the setters ends that circle.
    connect(edPath, &QLineEdit::textChanged, this, [this](const QString &Text) { SetPath(Text); });
    connect(cbCharSet, &QComboBox::currentTextChanged, this, [this](const QString &Text) { SetPageCharset(Text); });
    connect(chShowReport, &QCheckBox::toggled, this, [this](bool On) { SetShowReport(On); });
    connect(chReportTables, &QCheckBox::toggled, this, [this](bool On) { SetReportTables(On); });
    connect(chReportFunctions, &QCheckBox::toggled, this, [this](bool On) { SetReportFunctions(On); });
    connect(buBrowse, &QToolButton::clicked, this, [this] { buBrowseClick(); });
}

// ---- the settings ----

void TfmHTMLReport::SetPath(const QString &Value)
{
    if (Value == m_path)
        return;
    // The field is set before the control. setText then emits textChanged, which calls SetPath
    // again with the same value, and that inner call returns at the test above.
    m_path = Value;
    edPath->setText(Value);
}

void TfmHTMLReport::SetPageCharset(const QString &Value)
{
    if (Value == m_pageCharset)
        return;
    m_pageCharset = Value;
    cbCharSet->setCurrentText(Value);
}

// Field and check box both start out false, so they agree before the first call; the same holds
// for the two settings below.
void TfmHTMLReport::SetShowReport(bool Value)
{
    if (Value == m_showReport)
        return;
    m_showReport = Value;
    chShowReport->setChecked(Value);
}

void TfmHTMLReport::SetReportTables(bool Value)
{
    if (Value == m_reportTables)
        return;
    m_reportTables = Value;
    chReportTables->setChecked(Value);
}

void TfmHTMLReport::SetReportFunctions(bool Value)
{
    if (Value == m_reportFunctions)
        return;
    m_reportFunctions = Value;
    chReportFunctions->setChecked(Value);
}

// Example: an HTML folder of "D:/web" and the alias "shop/eu" give "D:/web/shop%2Feu/". The result
// ends in a slash, which matters because the report joins file names to its output folder by plain
// concatenation.
QString TfmHTMLReport::DefaultPath() const
{
    TMyDatabase *database = GetDatabase();
    QString path;
    // The folder is trimmed first, so one made of blanks counts as not named.
    if (database && !database->HTMLDir.trimmed().isEmpty()) {
        path = database->HTMLDir.trimmed();
        if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
            path += QLatin1Char('/');
    } else {
        // The program's folder is not the user's to write in.
        path = QDir(UserDataFolder()).filePath(QStringLiteral("HTMLReport")) + QLatin1Char('/');
    }
    // The alias is the user's free text: one folder name, never a way out of the folder.
    if (database && !database->Alias().isEmpty())
        path += TmyHTMLReport::SafeFileName(database->Alias()) + QLatin1Char('/');
    return path;
}

// ---- the window ----

void TfmHTMLReport::InitHelpContext()
{
    TfmDBDepend::InitHelpContext();
    SetHelpContext(this, kHelpContext);
}

int TfmHTMLReport::GetObjectTypeCode() const
{
    return otHTMLReport;
}

QString TfmHTMLReport::GetStorageKey() const
{
    return QLatin1String(DBFORMS_KEY);
}

QString TfmHTMLReport::GetStorageSection() const
{
    // With no database there is no alias to build the section from, so the result is empty. The
    // alias is part of the section, which keeps the settings of two databases apart.
    if (!GetDatabase() || GetObjectName().isEmpty())
        return QString();
    return GetDatabase()->Alias() + QStringLiteral("\\DBTools\\HTMLReport");
}

QString TfmHTMLReport::GetBarsStorageKey() const
{
    // Unlike the section above, this key holds no alias: the bar layout is common to the report
    // windows of different databases.
    return QLatin1String(FORMS_KEY) + QStringLiteral("\\CommonBars\\HTMLReport");
}

void TfmHTMLReport::UpdateCaption()
{
    // Gives, for example, "HTML Report - shop [shopdb]". The three texts go in with one arg call,
    // so a "%2" inside an alias stays as it is and is not taken for a place marker.
    if (TMyDatabase *database = GetDatabase())
        setWindowTitle(QStringLiteral("%1 - %2 [%3]").arg(GetObjectName(), database->Alias(), database->GetName()));
    else
        setWindowTitle(GetObjectName());
    if (TBar *bar = GetToolBar())
        bar->SetCaption(windowTitle());
}

int TfmHTMLReport::GetPluginObjectKind() const
{
    return 0;
}

// The three commands below are overridden with empty bodies, so calling them in this window has no
// effect.
void TfmHTMLReport::ShowSQLHelp() {}

void TfmHTMLReport::CompileObject() {}

void TfmHTMLReport::PrintObject() {}

void TfmHTMLReport::SetDatabase(TMyDatabase *Database)
{
    TfmDBDepend::SetDatabase(Database);
    // The default folder depends on the database's alias, so a change of database replaces the
    // path, one typed by hand included.
    SetPath(DefaultPath());
}

void TfmHTMLReport::FormCreate()
{
    // The object name has to be set before UpdateCaption at the end, which builds the title from
    // it. The setters in between bring fields and controls to their starting values together.
    TfmDBDepend::FormCreate();
    SetObjectName(msg("sHTMLReport", "HTML Report"));
    SetPath(DefaultPath());
    // The program's text is Unicode: a page in UTF-8 shows every name and comment as it is.
    SetPageCharset(QStringLiteral("utf-8"));
    SetShowReport(true);
    SetReportTables(true);
    SetReportFunctions(true);
    UpdateCaption();
}

void TfmHTMLReport::FormCloseQuery(bool &CanClose)
{
    // The run lives in this window's handler: the window stays until it has ended.
    if (m_progress) {
        // m_progress stays set after the report has ended, for as long as the progress window
        // waits for its button, so closing is refused during that wait too.
        CanClose = false;
        return;
    }
    TfmDBDepend::FormCloseQuery(CanClose);
}

void TfmHTMLReport::FormClose(TCloseAction &Action)
{
    TfmDBDepend::FormClose(Action);
    // Set after the base call, so that this choice is the one that stands.
    Action = caFree;
}

void TfmHTMLReport::buBrowseClick()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Browse"), m_path);
    // A cancelled dialog returns an empty string and leaves the path alone. A drive or file system
    // root already ends in a slash and gets no second one.
    if (!folder.isEmpty())
        SetPath(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// ---- the run ----

void TfmHTMLReport::actGenerateUpdate()
{
    // The last condition matters because events are handled during a run: without it the button
    // could be pressed again in the middle of one.
    actGenerate->setEnabled(GetDatabase() && (m_reportTables || m_reportFunctions) && !m_progress);
}

void TfmHTMLReport::Notify(int Code, const QVariant &Value)
{
    // Shown first, then the events: the repaint belongs to this very step. A click on Abort is
    // handled inside this call, while the report is still in its callback.
    if (m_progress)
        m_progress->Notify(Code, Value);
    ProcessPendingEvents();
}

void TfmHTMLReport::AbortQuery(bool &Continue)
{
    // Stops the clock and shows the pause before the question opens. Nothing here ends the pause:
    // that is done by code 9 or 10, sent by the report's OnContinue or OnAbort.
    Notify(8);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Are you sure"),
                    QStringLiteral("Would you like to abort reporting process?"), QMessageBox::Yes | QMessageBox::No,
                    m_progress ? static_cast<QWidget *>(m_progress.data()) : this);
    box.setObjectName(QStringLiteral("AbortQuestion"));
    box.setDefaultButton(QMessageBox::No);
    // Anything but an explicit Yes carries on, and Enter means No, so a run is not lost by a
    // careless key.
    Continue = box.exec() != QMessageBox::Yes;
}

void TfmHTMLReport::actGenerateExecute()
{
    TMyDatabase *database = GetDatabase();
    // Tested here as well as in actGenerateUpdate, since the method is public and can be called
    // without the action.
    if (!database || m_progress)
        return;
    auto report = std::make_unique<TmyHTMLReport>(database);
    report->OnAbortQuery = [this](THTMLReport *, bool &Continue) { AbortQuery(Continue); };
    report->OnAbort = [this](THTMLReport *) { Notify(10); };
    report->OnContinue = [this](THTMLReport *) { Notify(9); };
    report->OnObject = [this](THTMLReport *, const QString &Name) { Notify(7, Name); };
    // The size goes first, because code 3 sets the section gauge back to 0 before the new
    // section's name appears.
    report->OnSection = [this](THTMLReport *, int Count, const QString &Name) {
        Notify(3, Count);
        Notify(4, Name);
    };
    report->OnStart = [this](THTMLReport *, int Total) { Notify(5, Total); };
    report->OnFinish = [this](THTMLReport *) { Notify(11); };
    report->OnPrepared = [this](THTMLReport *) { Notify(6); };
    // Handed over once, before the run starts; a later edit in the form is not passed on to this
    // report.
    report->OutputDir = m_path;
    report->PageCharset = m_pageCharset;
    report->ShowReport = m_showReport;
    // The pictures are the report's own from its construction.
    report->ReportedKinds = 0;
    // The report's constructor turns both kinds on, hence the 0 above: the bits are then set from
    // the check boxes alone.
    if (m_reportTables)
        report->ReportedKinds |= 1u << hokTables;
    if (m_reportFunctions)
        report->ReportedKinds |= 1u << hokFunctions;

    // The progress window keeps a bare pointer to the report. The report is declared earlier and
    // freeProgress is called on the ways out below, so the window goes first.
    auto *progress = new TfmHTMLReportProgress(this, report.get());
    progress->setWindowTitle(QStringLiteral("Generating HTML Report for %1").arg(report->GetRunningHead()));
    // Must be set before the first Notify, which forwards to it.
    m_progress = progress;
    // Going through the QPointer makes this harmless if the window was already destroyed: the
    // pointer is then null, and deleting null does nothing.
    const auto freeProgress = [this] {
        delete m_progress.data();
        m_progress.clear();
    };

    try {
        Notify(1);
        Notify(2);
        try {
            // An abort leaves Generate as an HTMLReportException. It is caught here, inside the
            // outer try, so it is not reported as an error and the progress window stays up to say
            // "Aborted".
            report->Generate();
        } catch (const HTMLReportException &) {
            // The run was aborted; the progress window says so.
        }
    } catch (Exception &e) {
        // The progress window goes before the error travels on, so it is not left behind looking
        // as if the run still lasted. The exception is caught by reference, so the plain throw
        // carries the extended message: the cause, an empty line, then the sentence about the
        // folder.
        freeProgress();
        e.SetMessage(e.Message() + QStringLiteral("\n\n") + ReportNotWritten(report->OutputDir));
        throw;
    } catch (...) {
        freeProgress();
        throw;
    }

    if (!report->Aborted && m_showReport) {
        Notify(12);
    } else if (m_progress && m_progress->isVisible()) {
        // Until the progress window closes, by its button, its close box or the program's end.
        QEventLoop wait;
        connect(m_progress.data(), &QDialog::finished, &wait, &QEventLoop::quit);
        connect(m_progress.data(), &QObject::destroyed, &wait, &QEventLoop::quit);
        wait.exec();
    }
    freeProgress();
}
