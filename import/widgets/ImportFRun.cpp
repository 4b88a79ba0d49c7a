// The import wizard's run: Finish hands the settings to the component of the chosen source type,
// runs it under the progress window and passes every event of the component on to that window.
#include "import/widgets/ImportF.h"


#include "import/ADO_Zorbin2Access.h"
#include "import/XLSMapParser.h"
#include "import/Zorbin2ASCII.h"
#include "import/Zorbin2DBF.h"
#include "import/Zorbin2XLS.h"
#include "import/Zorbin2XML.h"
#include "import/widgets/InfoPanel.h"
#include "import/widgets/fuZorbin2ProgressDlg.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/Paths.h"
#include "platform/bars/FormStorage.h"
#include "platform/classes/Application.h"
#include "platform/classes/RunCommand.h"
#include "platform/db/DbDataSet.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <utility>

namespace {

enum : int { itXLS = 0, itDBF = 1, itTXT = 2, itCSV = 3, itAccess = 4, itXML = 5 };

// How often a run lets its rows' and commits' notices reach the progress window: often enough that
// the counts move smoothly and Cancel answers at once.
constexpr qint64 kRowEventsEveryMs = 30;
// Rows one notice stands for at most (the count travels above the notice's lowest 8 bits).
constexpr int kMaxRowsANotice = 1 << 22;

// A position, size or column text as a number; Missing when it is none.
int NumberOr(const QString &Text, int Missing)
{
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok);
    return ok ? n : Missing;
}

// Takes the destination's post-error handler away for the run and gives it back however the run
// ends, so that a refused row reaches the component as an import error.
class PostErrorHold
{
public:
    explicit PostErrorHold(DbDataSet *DataSet) : m_dataSet(DataSet)
    {
        if (m_dataSet)
            m_saved = std::exchange(m_dataSet->OnPostError, nullptr);
    }
    ~PostErrorHold()
    {
        if (m_dataSet)
            m_dataSet->OnPostError = std::move(m_saved);
    }
    PostErrorHold(const PostErrorHold &) = delete;
    PostErrorHold &operator=(const PostErrorHold &) = delete;

private:
    DbDataSet *m_dataSet;
    decltype(DbDataSet::OnPostError) m_saved;
};

} // namespace

QStringList TfmImportWizard::MemoLines(const QPlainTextEdit *Memo)
{
    QString text = Memo->toPlainText();
    if (text.isEmpty())
        return {};
    // As a memo's lines: a last line end opens no further line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

TZorbin2 *TfmImportWizard::ImporterOf(int Type) const
{
    switch (Type) {
    case itXLS: return impXLS;
    case itDBF: return impDBF;
    case itTXT:
    case itCSV: return impASCII;
    case itAccess: return impAccess;
    case itXML: return impXML;
    default: return nullptr;
    }
}

void TfmImportWizard::BindComponentEvents(TZorbin2 *Component)
{
    Component->OnBeforeImport = [this](TZorbin2 *Sender) { BeforeImport(Sender); };
    Component->OnAfterImport = [this](TZorbin2 *Sender) { AfterImport(Sender); };
    Component->OnImportRecord = [this](TZorbin2 *Sender) { ImportRecord(Sender); };
    Component->OnImportError = [this](TZorbin2 *Sender) { ImportError(Sender); };
    Component->OnNeedCommit = [this](TZorbin2 *Sender) { NeedCommit(Sender); };
    Component->OnImportCancel = [this](TZorbin2 *Sender, bool &Continue) { ImportCancel(Sender, Continue); };
    Component->OnAfterPost = [this](TZorbin2 *Sender, TZorbinRow &Row) { AfterPost(Sender, Row); };
}

// ---- Finish ----------------------------------------------------------------------------

void TfmImportWizard::BuildMap(TZorbin2 *Component) const
{
    TStringList &map = Component->Map();
    map.Clear();
    auto add = [&map](const QString &Field, const QString &Value) {
        if (!Value.isEmpty())
            map.Add(Field + QLatin1Char('=') + Value);
    };
    auto addMapList = [&add](const QTreeWidget *List) {
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            add(List->topLevelItem(i)->text(0), List->topLevelItem(i)->text(2));
    };
    switch (m_importType) {
    case itXLS:
        for (int i = 0; i < lstXLSFields->topLevelItemCount(); ++i)
            if (const XLSFile::TMapRow *ranges = XLSFieldRanges(i))
                add(lstXLSFields->topLevelItem(i)->text(0), ranges->AsString());
        break;
    case itDBF: addMapList(DBFPage.lstMap); break;
    case itXML: addMapList(XMLPage.lstMap); break;
    case itAccess: addMapList(AccessPage.lstMap); break;
    case itTXT:
        for (int i = 0; i < lstTXTFields->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = lstTXTFields->topLevelItem(i);
            if (NumberOr(item->text(2), 0) > 0)
                add(item->text(0), QStringLiteral("%1;%2").arg(item->text(1).trimmed(), item->text(2).trimmed()));
        }
        break;
    case itCSV:
        for (int i = 0; i < lstCSVFields->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = lstCSVFields->topLevelItem(i);
            if (NumberOr(item->text(1), 0) > 0)
                add(item->text(0), QString::number(NumberOr(item->text(1), 0)));
        }
        break;
    default: break;
    }
}

void TfmImportWizard::ApplyRunSettings(TZorbin2 *Component)
{
    Component->SetDataSet(m_dataSet);
    Component->SetFileName(m_fileName);
    if (Component == impASCII) {
        impASCII->SetComma(m_importType == itCSV ? m_csvDelimiter : QChar());
        impASCII->SetQuote(m_csvQuote);
        impASCII->SetEncoding(m_textEncoding);
        impASCII->SetSkipFirstRows(m_importType == itTXT ? m_txtSkipLines : m_csvSkipLines);
    } else if (Component == impXLS) {
        impXLS->SetSkipFirstRows(m_xlsSkipRows);
        impXLS->SetSkipFirstCols(m_xlsSkipCols);
    } else if (Component == impDBF) {
        impDBF->SetSkipDeleted(SkipDeleted);
        impDBF->SetEncoding(m_textEncoding);
    }
    BuildMap(Component);

    TZorbinFormats &formats = Component->Formats();
    formats.SetDecimalSeparator(DecimalSeparator);
    formats.SetThousandSeparator(ThousandSeparator);
    formats.SetShortDateFormat(ShortDateFormat);
    formats.SetLongDateFormat(LongDateFormat);
    formats.SetDateSeparator(DateSeparator);
    formats.SetShortTimeFormat(ShortTimeFormat);
    formats.SetLongTimeFormat(LongTimeFormat);
    formats.SetTimeSeparator(TimeSeparator);
    const auto list = [](const QStringList &Lines, TStringList &Strings) -> TStringList & {
        for (const QString &line : Lines)
            Strings.Add(line);
        return Strings;
    };
    TStringList yes, no, nulls, keys;
    formats.SetBooleanTrue(list(MemoLines(memBoolTrue), yes));
    formats.SetBooleanFalse(list(MemoLines(memBoolFalse), no));
    formats.SetNullValues(list(MemoLines(memNullValues), nulls));
    CopyFieldFormats(Component);

    Component->SetCommitAfterDone(CommitAfterDone);
    Component->SetCommitRecCount(CommitRecCount);
    Component->SetImportRecCount(chImportAllRecords->isChecked() ? 0 : ImportRecCount);
    Component->SetErrorLog(EnableErrorLog);
    Component->SetShowErrorLog(ShowErrorLog);
    Component->SetImportMode(TZorbinMode(ImportMode));
    Component->SetAddType(TZorbinAddType(AddType));
    Component->SetKeyColumns(list(SelectedKeyColumns(), keys));
}

void TfmImportWizard::buFinishClick(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (m_running || m_progress)
        return;
    TZorbin2 *component = ImporterOf(m_importType);
    if (!component || !PrepareDestination())
        return;
    Importer = component;
    // The window goes when the run has ended, however it ended.
    std::unique_ptr<TfmZorbin2ProgressDlg> progress = std::make_unique<TfmZorbin2ProgressDlg>(this, component);
    m_progress = progress.get();
    // Rows' notices reach the window in batches (Post): it draws once a batch.
    m_progress->SetDeferRows(true);
    struct RunEnd {
        TfmImportWizard *W;
        ~RunEnd()
        {
            W->PostHeldRows();
            W->m_progress = nullptr;
            W->Importer = nullptr;
            W->SetRunning(false);
            // The work has been used: closing the wizard now asks nothing.
            W->KeepWork();
        }
    } runEnd{this};
    // Over the wizard and modal to it: the outcome it shows at the end is read and closed before
    // the wizard can be used (or cancelled) again.
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->show();
    Post(m_progress, pkState, zpsPreparing);

    ApplyRunSettings(component);
    // A run refused before its start wrote nothing: no earlier run's figures are told.
    m_written = TRunWritten();
    try {
        PostErrorHold hold(m_dataSet);
        component->Execute();
    } catch (...) {
        // The error says what the run leaves in the destination, and the window with the run's
        // last figures stays under its box until the user has read it.
        std::exception_ptr failure = std::current_exception();
        if (const QString stopped = StoppedRunText(component); !stopped.isEmpty()) {
            try {
                throw;
            } catch (Exception &E) {
                E.SetMessage(E.Message() + QStringLiteral("\n\n") + stopped);
            } catch (const std::exception &E) {
                failure = std::make_exception_ptr(Exception(QString::fromUtf8(E.what()) + QStringLiteral("\n\n") + stopped));
            } catch (...) {
            }
        }
        PostHeldRows();
        QCoreApplication::processEvents();
        if (m_progress)
            m_progress->ShowProgress();
        RunCommand([&failure] { std::rethrow_exception(failure); });
        return;
    }
    // The user reads the outcome and closes the window with its button.
    if (m_progress->ModalResult() != mrOk) {
        QEventLoop wait;
        connect(m_progress, &QDialog::finished, &wait, &QEventLoop::quit);
        if (m_progress->ModalResult() != mrOk)
            wait.exec();
    }
}

// ---- events ----------------------------------------------------------------------------

void TfmImportWizard::Post(TfmZorbin2ProgressDlg *Progress, int Kind, int Value)
{
    if (!Progress)
        return;
    if (Kind == pkRecord && Value >= iaNone && Value <= iaDelete) {
        if (m_rowsWindow != Progress)
            PostHeldRows();
        m_rowsWindow = Progress;
        if (++m_rowsHeld[Value] >= kMaxRowsANotice)
            PostHeldRows();
    } else {
        // Every other notice finds the rows before it counted.
        PostHeldRows();
        PostZorbin2Progress(Progress, Kind, Value);
    }
    if ((Kind == pkRecord || Kind == pkCommit) && m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kRowEventsEveryMs)
        return;
    PostHeldRows();
    QCoreApplication::processEvents();
    // The window may have been closed meanwhile (closing it is Cancel, not its end).
    if (m_progress == Progress)
        Progress->ShowProgress();
    m_sinceEvents.start();
}

void TfmImportWizard::PostHeldRows()
{
    for (int action = iaNone; action <= iaDelete; ++action) {
        const int rows = std::exchange(m_rowsHeld[action], 0);
        if (rows > 0 && m_rowsWindow)
            PostZorbin2Progress(m_rowsWindow, pkRecord, action | (rows << 8));
    }
}

void TfmImportWizard::SetRunning(bool Value)
{
    m_running = Value;
    paClient->setEnabled(!Value);
}

bool TfmImportWizard::IsOwnImporter(const TZorbin2 *Sender) const
{
    return Sender && (Sender == impXLS || Sender == impDBF || Sender == impASCII || Sender == impAccess || Sender == impXML);
}

#define TW_IMPORT_EVENT(Handler, Operation)                                                                           \
    void TfmImportWizard::Handler(TZorbin2 *Sender)                                                                  \
    {                                                                                                                 \
        if (IsOwnImporter(Sender))                                                                                    \
            Operation(m_progress, Sender);                                                                            \
    }
TW_IMPORT_EVENT(BeforeImport, DoBeforeImport)
TW_IMPORT_EVENT(AfterImport, DoAfterImport)
TW_IMPORT_EVENT(ImportRecord, DoImportRecord)
TW_IMPORT_EVENT(ImportError, DoImportError)
TW_IMPORT_EVENT(NeedCommit, DoNeedCommit)
#undef TW_IMPORT_EVENT

void TfmImportWizard::ImportCancel(TZorbin2 *Sender, bool &Continue)
{
    if (IsOwnImporter(Sender))
        DoImportCancel(m_progress, Sender, Continue);
}

void TfmImportWizard::AfterPost(TZorbin2 *Sender, TZorbinRow &Row)
{
    if (IsOwnImporter(Sender))
        DoAfterPost(m_progress, Sender, Row);
}

void TfmImportWizard::DoBeforeImport(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component)
{
    m_runTotal = Component->TotalCount();
    m_written = TRunWritten();
    m_written.HoldsTransaction = Component->HoldsTransaction();
    Post(Progress, pkState, zpsImporting);
    Post(Progress, pkTotal, m_runTotal);
    SetRunning(true);
}

void TfmImportWizard::DoImportRecord(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component)
{
    if (Component->LastAction() != iaNone)
        ++m_written.Changed;
    m_written.LastPlace = Component->CurrentRowPlace();
    m_written.LastFailed = false;
    Post(Progress, pkRecord, Component->LastAction());
}

void TfmImportWizard::DoImportError(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component)
{
    m_written.LastPlace = Component->CurrentRowPlace();
    m_written.LastFailed = true;
    Post(Progress, pkErrors, 1);
}

void TfmImportWizard::DoNeedCommit(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component)
{
    Q_UNUSED(Component)
    // Called once the rows so far are committed (the MySQL wizard commits first).
    m_written.Committed = m_written.Changed;
    m_written.CommittedPlace = m_written.LastPlace;
    Post(Progress, pkCommit, 0);
}

QString TfmImportWizard::StoppedRunText(const TZorbin2 *Component) const
{
    const auto place = [](QString Place) {
        if (!Place.isEmpty())
            Place[0] = Place[0].toLower();
        return Place;
    };
    const TRunWritten &w = m_written;
    if (w.LastPlace.isEmpty())
        return QString();
    // At the row that failed, or after the last row handled (the source or a commit failed).
    QString text = (w.LastFailed ? GetText(QStringLiteral("sImportStoppedAt"), QStringLiteral("The import stopped at %1 of the source."))
                                 : GetText(QStringLiteral("sImportStoppedAfter"),
                                           QStringLiteral("The import stopped after %1 of the source.")))
                       .arg(place(w.LastPlace));
    if (!w.HoldsTransaction)
        return text + QLatin1Char(' ')
               + GetText(QStringLiteral("sImportRowsWritten"), QStringLiteral("%1 rows were written before it and stay."))
                     .arg(w.Changed);
    text += QLatin1Char(' ');
    text += w.Committed == 0 ? GetText(QStringLiteral("sImportNoneCommitted"), QStringLiteral("No row was committed."))
                             : GetText(QStringLiteral("sImportCommittedUpTo"),
                                       QStringLiteral("%1 rows were committed, those of the source up to %2."))
                                   .arg(w.Committed)
                                   .arg(place(w.CommittedPlace));
    if (const int after = w.Changed - w.Committed; after > 0)
        text += QLatin1Char(' ')
                + (Component->TransactionLost()
                       ? GetText(QStringLiteral("sImportUndoneAfterCommit"),
                                 QStringLiteral("The %1 rows imported after the last commit were undone."))
                       : GetText(QStringLiteral("sImportUncommittedAfterCommit"),
                                 QStringLiteral("The %1 rows imported after the last commit are not committed yet.")))
                      .arg(after);
    return text;
}

void TfmImportWizard::DoImportCancel(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component, bool &Continue)
{
    Q_UNUSED(Component)
    Post(Progress, pkState, zpsPaused);
    std::unique_ptr<TMessageForm> box(BuildMessageDialog(
        GetText(QStringLiteral("sAbortImport"), QStringLiteral("Are you sure you want to abort import?")),
        mtConfirmation, TMsgDlgButtons{mbYes, mbNo}));
    box->setWindowTitle(GetText(QStringLiteral("sAreYouSure"), QStringLiteral("Are you sure...")));
    if (auto *no = box->findChild<QPushButton *>(QStringLiteral("No"))) {
        for (QPushButton *b : box->findChildren<QPushButton *>())
            b->setDefault(b == no);
        no->setFocus();
    }
    Continue = box->exec() != mrYes;
    Post(Progress, pkState, Continue ? zpsResumed : zpsAborted);
}

void TfmImportWizard::DoAfterImport(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component)
{
    SetRunning(false);
    Post(Progress, pkFinished, ShowErrorLog ? 1 : 0);
    // A run that an error ended did not finish.
    if (Component->RunFailed())
        Post(Progress, pkState, zpsAborted);
    else if (!Component->Canceled())
        Post(Progress, pkState, zpsFinished);
}

void TfmImportWizard::DoAfterPost(TfmZorbin2ProgressDlg *Progress, TZorbin2 *Component, TZorbinRow &Row)
{
    Q_UNUSED(Progress)
    Q_UNUSED(Component)
    Q_UNUSED(Row)
}

// ---- the window during a run -----------------------------------------------------------

void TfmImportWizard::FormActivate(QObject *Sender)
{
    Q_UNUSED(Sender)
    if (m_progress && m_progress->isVisible() && m_progress->isEnabled()) {
        m_progress->raise();
        m_progress->activateWindow();
        m_progress->setFocus();
    }
}

void TfmImportWizard::changeEvent(QEvent *Event)
{
    TfmExpert::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate(this);
}

void TfmImportWizard::FormShow()
{
    TfmExpert::FormShow();
    if (!m_anchorsRecorded) {
        // The design as the fonts grew it is what the window grows from.
        m_anchorsRecorded = true;
        m_holderAnchors->Record();
        for (int i = 0; i < pcWizard->count(); ++i)
            pcWizard->widget(i)->resize(pcWizard->size());
        m_anchors->Record(pcWizard->size());
        setMinimumSize(minimumSizeHint().expandedTo(size()));
        // The size of the last time, as far as this screen holds it.
        if (m_storage)
            ResizeOnScreen(m_storage->RestoredSize(size()));
    }
    if (!m_keptWork)
        KeepWork();
}

void TfmImportWizard::FormCloseQuery(bool &CanClose)
{
    TfmExpert::FormCloseQuery(CanClose);
    if (!CanClose || m_progress || !WorkChanged())
        return;
    const QString question = GetText(QStringLiteral("sCloseImportWizard"),
                                     QStringLiteral("Close the import wizard? The mapping and options you set in it "
                                                    "will be lost."));
    CanClose = OnConfirm ? OnConfirm(question) : ConfirmDestructive(question);
}

void TfmImportWizard::FormClose(TCloseAction &Action)
{
    TfmExpert::FormClose(Action);
    if (m_storage)
        m_storage->SaveSize();
}

void TfmImportWizard::closeEvent(QCloseEvent *Event)
{
    // While a run or its result is shown, closing is the progress window's button.
    if (m_progress) {
        Event->ignore();
        static_cast<QDialog *>(m_progress)->reject();
        return;
    }
    TfmExpert::closeEvent(Event);
}

void TfmImportWizard::keyPressEvent(QKeyEvent *Event)
{
    // Escape during a run is the progress window's button, not the disabled Cancel.
    if (m_progress && Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        Event->accept();
        static_cast<QDialog *>(m_progress)->reject();
        return;
    }
    TfmExpert::keyPressEvent(Event);
}

void TfmImportWizard::reject()
{
    if (m_progress) {
        static_cast<QDialog *>(m_progress)->reject();
        return;
    }
    TfmExpert::reject();
}

void TfmImportWizard::PlaceInfoPanel(QWidget *Parent, int Left, int Top, int Width, int Height, const QString &Text)
{
    TipPanel->setParent(Parent);
    TipPanel->setGeometry(Left, Top, Width, Height);
    m_tipRightGap = Parent ? Parent->width() - Left - Width : -1;
    TipPanel->SetCaption(Text);
    TipPanel->show();
    TipPanel->raise();
}

void TfmImportWizard::edXLSSkipColsChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    SetXLSSkipCols(edXLSSkipCols->value());
}

void TfmImportWizard::edXLSSkipRowsChange(QObject *Sender)
{
    Q_UNUSED(Sender)
    SetXLSSkipRows(edXLSSkipRows->value());
}

QString TfmImportWizard::SQLLogPath() const
{
    const QString name = SQLLogFileName.trimmed();
    if (name.isEmpty() || QFileInfo(name).isAbsolute())
        return name;
    // A bare or relative name: the program folder is read-only here.
    return QDir(UserDataFolder()).filePath(name);
}

bool TfmImportWizard::MayReplaceSQLLog(const QString &Path)
{
    if (!QFileInfo::exists(Path) || m_templateLogName.isEmpty() || SQLLogFileName != m_templateLogName)
        return true;
    const QString question =
        GetText(QStringLiteral("sReplaceSQLLog"), QStringLiteral("The SQL log file %1 exists already. Replace it?")).arg(Path);
    const bool yes = OnConfirm ? OnConfirm(question) : ConfirmYesNo(question);
    if (yes)
        m_templateLogName.clear(); // asked once for this name
    return yes;
}
